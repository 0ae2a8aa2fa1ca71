#pragma once

#include "VexPluginGlobal.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVector>

class PluginSpec;

// Base of each plug-in's main class. The manager creates the class through Qt's plug-in loader, then calls
// initialize() on every plug-in in load order, extensionsInitialized() in reverse order, delayedInitialize()
// once the event loop runs, and aboutToShutdown() in reverse order when it shuts down.
class VEXPLUGIN_EXPORT IPlugin : public QObject
{
    Q_OBJECT

public:
    IPlugin();
    ~IPlugin() override;

    // `dllname` is the file name of the plug-in library. Return false and fill `errorString` on failure:
    // the plug-in then counts as not loaded and the objects it published are released.
    virtual bool initialize(const QStringList &arguments, QString *errorString, const QString &dllname) = 0;
    virtual void extensionsInitialized() = 0;
    virtual bool delayedInitialize();
    virtual void aboutToShutdown();
    virtual QObject *remoteCommand(
        const QStringList &options, const QString &workingDirectory, const QStringList &arguments);
    virtual QVector<QObject *> createTestObjects() const;

    // Publishes `object` under its object name (PluginManager::getObjectByName). The manager owns it from now
    // on and deletes it when the plug-in shuts down, the last published first.
    void addAutoReleasedObject(QObject *object);
    // Publishes an object that stays owned by the caller; remove it with removeObject before deleting it.
    void addObject(QObject *object);
    void removeObject(QObject *object);

    PluginSpec *pluginSpec() const;

private:
    friend class PluginManager;
    // Deletes the auto-released objects, newest first; called by the manager at shut-down.
    void releaseObjects();

    PluginSpec *m_spec = nullptr;
    QList<QObject *> m_autoReleased;
};
