#pragma once

#include "VexPluginGlobal.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class IPlugin;
class QPluginLoader;

// What the manager knows about one plug-in file: its metadata, its state and, once loaded, its instance.
class VEXPLUGIN_EXPORT PluginSpec
{
public:
    enum State { Found, Loaded, Initialized, Running, Stopped, Failed };

    ~PluginSpec();

    // "Name" of the metadata; the file's base name when the metadata has none.
    QString name() const;
    QString version() const;
    QString compatVersion() const;
    QString vendor() const;
    QString description() const;
    QStringList dependencies() const;
    // The plug-in's own metadata object (the JSON file it was built with).
    QJsonObject metaData() const;
    QString filePath() const;
    QString fileName() const;

    // The loaded plug-in; null when it did not load or failed to initialise.
    IPlugin *plugin() const;
    State state() const;
    bool hasError() const;
    QString errorString() const;

    PluginSpec(const PluginSpec &) = delete;
    PluginSpec &operator=(const PluginSpec &) = delete;

private:
    friend class PluginManager;
    PluginSpec() = default;
    void fail(const QString &error);

    QString m_filePath;
    QString m_iid;
    QJsonObject m_metaData;
    QString m_name;
    QStringList m_dependencies;
    QPluginLoader *m_loader = nullptr;
    IPlugin *m_plugin = nullptr;
    State m_state = Found;
    QString m_error;
};
