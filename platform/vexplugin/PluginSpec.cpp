/*
 * Answers questions about one plug-in from fields that PluginManager, the class's friend, can fill
 * in. Version, vendor and similar texts are looked up in the stored metadata on each call, so a
 * missing key or a value that is not a string reads as an empty text. The state alone decides
 * whether there is an error.
 */
#include "PluginSpec.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QPluginLoader>

PluginSpec::~PluginSpec()
{
    // Deleting a QPluginLoader does not unload its library.
    delete m_loader;
}

QString PluginSpec::name() const
{
    return m_name;
}

QString PluginSpec::version() const
{
    return m_metaData.value(QLatin1String("Version")).toString();
}

QString PluginSpec::compatVersion() const
{
    return m_metaData.value(QLatin1String("CompatVersion")).toString();
}

QString PluginSpec::vendor() const
{
    return m_metaData.value(QLatin1String("Vendor")).toString();
}

QString PluginSpec::description() const
{
    return m_metaData.value(QLatin1String("Description")).toString();
}

QStringList PluginSpec::dependencies() const
{
    return m_dependencies;
}

QJsonObject PluginSpec::metaData() const
{
    return m_metaData;
}

QString PluginSpec::filePath() const
{
    return m_filePath;
}

QString PluginSpec::fileName() const
{
    return QFileInfo(m_filePath).fileName();
}

IPlugin *PluginSpec::plugin() const
{
    return m_plugin;
}

PluginSpec::State PluginSpec::state() const
{
    return m_state;
}

bool PluginSpec::hasError() const
{
    return m_state == Failed;
}

QString PluginSpec::errorString() const
{
    return m_error;
}

// Leaves m_plugin untouched, so a caller that needs plugin() to be null must clear it.
void PluginSpec::fail(const QString &error)
{
    m_state = Failed;
    m_error = error;
}
