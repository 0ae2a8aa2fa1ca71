#include "PluginManager.h"

#include "IPlugin.h"
#include "PluginSpec.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

PluginManager *g_instance = nullptr;

// A dependency is a plain name or an object {"Name": ..., "Version": ...}.
QStringList dependencyNames(const QJsonValue &value)
{
    QStringList names;
    const QJsonArray list = value.toArray();
    for (const QJsonValue &entry : list) {
        const QString name
            = entry.isObject() ? entry.toObject().value(QLatin1String("Name")).toString() : entry.toString();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

} // namespace

PluginManager::PluginManager()
{
    g_instance = this;
}

PluginManager::~PluginManager()
{
    shutdown();
    qDeleteAll(m_specs);
    if (g_instance == this)
        g_instance = nullptr;
}

PluginManager *PluginManager::instance()
{
    return g_instance;
}

void PluginManager::setPluginIID(const QString &iid)
{
    if (g_instance)
        g_instance->m_iid = iid;
}

QString PluginManager::pluginIID()
{
    return g_instance ? g_instance->m_iid : QString();
}

void PluginManager::setPluginPaths(const QStringList &paths)
{
    if (g_instance)
        g_instance->m_paths = paths;
}

QStringList PluginManager::pluginPaths()
{
    return g_instance ? g_instance->m_paths : QStringList();
}

void PluginManager::loadPlugins()
{
    PluginManager *d = g_instance;
    if (!d || d->m_loaded)
        return;
    d->m_loaded = true;

    d->findPlugins();
    d->orderByDependencies();
    for (PluginSpec *spec : qAsConst(d->m_loadOrder))
        d->loadPlugin(spec);
    for (PluginSpec *spec : qAsConst(d->m_loadOrder))
        d->initializePlugin(spec);
    for (auto it = d->m_loadOrder.crbegin(); it != d->m_loadOrder.crend(); ++it) {
        PluginSpec *spec = *it;
        if (spec->m_state != PluginSpec::Initialized)
            continue;
        spec->m_plugin->extensionsInitialized();
        spec->m_state = PluginSpec::Running;
    }
    // Delayed initialisation belongs to the running event loop; the manager may be gone by then.
    QTimer::singleShot(0, d, &PluginManager::runDelayedInitialize);
    emit d->pluginsChanged();
}

bool PluginManager::hasError()
{
    if (!g_instance)
        return false;
    return std::any_of(g_instance->m_specs.cbegin(), g_instance->m_specs.cend(),
        [](const PluginSpec *spec) { return spec->hasError(); });
}

QStringList PluginManager::errorStrings()
{
    QStringList errors;
    if (!g_instance)
        return errors;
    for (const PluginSpec *spec : qAsConst(g_instance->m_specs)) {
        if (spec->hasError())
            errors.append(spec->name() + QLatin1String(": ") + spec->errorString());
    }
    return errors;
}

QList<PluginSpec *> PluginManager::plugins()
{
    return g_instance ? g_instance->m_specs : QList<PluginSpec *>();
}

QObject *PluginManager::getObjectByName(const QString &name)
{
    if (!g_instance)
        return nullptr;
    QReadLocker locker(&g_instance->m_objectLock);
    for (QObject *object : qAsConst(g_instance->m_objects)) {
        if (object->objectName() == name)
            return object;
    }
    return nullptr;
}

QList<QObject *> PluginManager::allObjects()
{
    if (!g_instance)
        return {};
    QReadLocker locker(&g_instance->m_objectLock);
    return g_instance->m_objects;
}

void PluginManager::addObject(QObject *object)
{
    if (!g_instance || !object)
        return;
    QWriteLocker locker(&g_instance->m_objectLock);
    if (!g_instance->m_objects.contains(object))
        g_instance->m_objects.append(object);
}

void PluginManager::removeObject(QObject *object)
{
    if (!g_instance)
        return;
    QWriteLocker locker(&g_instance->m_objectLock);
    g_instance->m_objects.removeAll(object);
}

void PluginManager::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;

    for (auto it = m_loadOrder.crbegin(); it != m_loadOrder.crend(); ++it) {
        PluginSpec *spec = *it;
        if (spec->m_plugin && spec->m_state == PluginSpec::Running)
            spec->m_plugin->aboutToShutdown();
    }
    for (auto it = m_loadOrder.crbegin(); it != m_loadOrder.crend(); ++it) {
        PluginSpec *spec = *it;
        if (!spec->m_plugin)
            continue;
        spec->m_plugin->releaseObjects();
        delete spec->m_plugin;
        spec->m_plugin = nullptr;
        if (spec->m_state != PluginSpec::Failed)
            spec->m_state = PluginSpec::Stopped;
    }
}

void PluginManager::findPlugins()
{
    QStringList files;
    for (const QString &path : qAsConst(m_paths)) {
        const QDir dir(path);
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (QLibrary::isLibrary(entry.fileName()))
                files.append(entry.absoluteFilePath());
        }
    }

    for (const QString &file : qAsConst(files)) {
        auto *spec = new PluginSpec;
        spec->m_filePath = file;
        spec->m_loader = new QPluginLoader(file);
        const QJsonObject meta = spec->m_loader->metaData();
        spec->m_iid = meta.value(QLatin1String("IID")).toString();
        spec->m_metaData = meta.value(QLatin1String("MetaData")).toObject();
        spec->m_name = spec->m_metaData.value(QLatin1String("Name")).toString();
        spec->m_dependencies = dependencyNames(spec->m_metaData.value(QLatin1String("Dependencies")));

        // A file without Qt plug-in metadata, or another program's plug-in, is not ours: leave it alone.
        if (meta.isEmpty() || spec->m_iid != m_iid) {
            if (meta.isEmpty() && !m_iid.isEmpty())
                qDebug().noquote() << "vexplugin: skipped" << file << "(no plug-in metadata)";
            delete spec;
            continue;
        }
        if (spec->m_name.isEmpty()) {
            spec->m_name = QFileInfo(file).completeBaseName();
            failPlugin(spec, QStringLiteral("metadata has no \"Name\""));
        }
        for (const PluginSpec *other : qAsConst(m_specs)) {
            if (other->m_name == spec->m_name && !spec->hasError())
                failPlugin(spec,
                    QStringLiteral("another plug-in with this name is already loaded from %1").arg(other->m_filePath));
        }
        m_specs.append(spec);
    }
}

// Dependencies first; a plug-in whose dependency is missing or failed fails itself.
void PluginManager::orderByDependencies()
{
    m_loadOrder.clear();
    QList<PluginSpec *> pending = m_specs;
    bool progress = true;
    while (!pending.isEmpty() && progress) {
        progress = false;
        for (auto it = pending.begin(); it != pending.end();) {
            PluginSpec *spec = *it;
            bool ready = true;
            for (const QString &dependency : qAsConst(spec->m_dependencies)) {
                const auto found = std::find_if(
                    m_specs.cbegin(), m_specs.cend(), [&](const PluginSpec *s) { return s->m_name == dependency; });
                if (found == m_specs.cend()) {
                    failPlugin(spec, QStringLiteral("missing dependency %1").arg(dependency));
                } else if (!m_loadOrder.contains(*found)) {
                    ready = false;
                } else if ((*found)->hasError()) {
                    failPlugin(spec, QStringLiteral("dependency %1 failed").arg(dependency));
                }
            }
            if (ready) {
                m_loadOrder.append(spec);
                it = pending.erase(it);
                progress = true;
            } else {
                ++it;
            }
        }
    }
    for (PluginSpec *spec : qAsConst(pending)) {
        failPlugin(spec, QStringLiteral("circular dependency"));
        m_loadOrder.append(spec);
    }
}

void PluginManager::loadPlugin(PluginSpec *spec)
{
    if (spec->hasError())
        return;
    QObject *root = spec->m_loader->instance();
    if (!root) {
        failPlugin(spec, spec->m_loader->errorString());
        return;
    }
    auto *plugin = qobject_cast<IPlugin *>(root);
    if (!plugin) {
        failPlugin(spec, QStringLiteral("the plug-in class does not derive from IPlugin"));
        return;
    }
    plugin->m_spec = spec;
    spec->m_plugin = plugin;
    spec->m_state = PluginSpec::Loaded;
}

void PluginManager::initializePlugin(PluginSpec *spec)
{
    if (spec->m_state != PluginSpec::Loaded)
        return;
    for (const QString &dependency : qAsConst(spec->m_dependencies)) {
        for (const PluginSpec *other : qAsConst(m_specs)) {
            if (other->m_name == dependency && other->hasError()) {
                failPlugin(spec, QStringLiteral("dependency %1 failed").arg(dependency));
                return;
            }
        }
    }
    QString error;
    if (!spec->m_plugin->initialize(QStringList(), &error, spec->fileName())) {
        failPlugin(spec, error.isEmpty() ? QStringLiteral("initialize() returned false") : error);
        return;
    }
    spec->m_state = PluginSpec::Initialized;
}

void PluginManager::failPlugin(PluginSpec *spec, const QString &error)
{
    spec->fail(error);
    qWarning().noquote()
        << QStringLiteral("vexplugin: plug-in %1 (%2) failed: %3").arg(spec->m_name, spec->m_filePath, error);
    if (spec->m_plugin) {
        spec->m_plugin->releaseObjects();
        delete spec->m_plugin;
        spec->m_plugin = nullptr;
    }
}

void PluginManager::runDelayedInitialize()
{
    for (PluginSpec *spec : qAsConst(m_loadOrder)) {
        if (spec->m_plugin && spec->m_state == PluginSpec::Running)
            spec->m_plugin->delayedInitialize();
    }
}
