#pragma once

#include "VexPluginGlobal.h"

#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QStringList>

class IPlugin;
class PluginSpec;

// Loads the Qt plug-ins of the plug-in folders whose interface id matches, runs their initialisation and keeps
// a registry of the objects they publish. One manager object exists while the client runs; the static calls
// act on it and are harmless (empty results) when there is none.
class VEXPLUGIN_EXPORT PluginManager : public QObject
{
    Q_OBJECT

public:
    PluginManager();
    // Shuts the plug-ins down if shutdown() was not called.
    ~PluginManager() override;

    static PluginManager *instance();

    static void setPluginIID(const QString &iid);
    static QString pluginIID();
    static void setPluginPaths(const QStringList &paths);
    static QStringList pluginPaths();

    // Finds the plug-ins of the folders (sorted by file name), loads those with the configured interface id and
    // initialises them. A plug-in that fails is reported by name and the others go on; a second call does
    // nothing.
    static void loadPlugins();
    static bool hasError();
    // One line per failed plug-in: "<name>: <reason>".
    static QStringList errorStrings();
    static QList<PluginSpec *> plugins();

    // The published object with this object name, or null.
    static QObject *getObjectByName(const QString &name);
    static QList<QObject *> allObjects();
    static void addObject(QObject *object);
    static void removeObject(QObject *object);

    // Calls aboutToShutdown() on the running plug-ins in reverse load order, then releases their published
    // objects and instances, also in reverse order. The libraries stay mapped: page types that a plug-in
    // registered with the meta-type system keep pointers into its code. Later calls do nothing.
    void shutdown();

signals:
    void pluginsChanged();

private:
    void findPlugins();
    void orderByDependencies();
    void loadPlugin(PluginSpec *spec);
    void initializePlugin(PluginSpec *spec);
    void failPlugin(PluginSpec *spec, const QString &error);
    void runDelayedInitialize();

    QString m_iid;
    QStringList m_paths;
    QList<PluginSpec *> m_specs;
    QList<PluginSpec *> m_loadOrder;
    bool m_loaded = false;
    bool m_shutDown = false;

    mutable QReadWriteLock m_objectLock;
    QList<QObject *> m_objects;
};
