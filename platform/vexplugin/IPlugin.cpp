#include "IPlugin.h"

#include "PluginManager.h"

IPlugin::IPlugin() = default;

IPlugin::~IPlugin()
{
    releaseObjects();
}

bool IPlugin::delayedInitialize()
{
    return false;
}

void IPlugin::aboutToShutdown() { }

QObject *IPlugin::remoteCommand(const QStringList &, const QString &, const QStringList &)
{
    return nullptr;
}

QVector<QObject *> IPlugin::createTestObjects() const
{
    return {};
}

void IPlugin::addAutoReleasedObject(QObject *object)
{
    if (!object || m_autoReleased.contains(object))
        return;
    m_autoReleased.append(object);
    PluginManager::addObject(object);
}

void IPlugin::addObject(QObject *object)
{
    PluginManager::addObject(object);
}

void IPlugin::removeObject(QObject *object)
{
    m_autoReleased.removeAll(object);
    PluginManager::removeObject(object);
}

PluginSpec *IPlugin::pluginSpec() const
{
    return m_spec;
}

void IPlugin::releaseObjects()
{
    while (!m_autoReleased.isEmpty()) {
        QObject *object = m_autoReleased.takeLast();
        PluginManager::removeObject(object);
        delete object;
    }
}
