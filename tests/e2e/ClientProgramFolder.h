#pragma once

// The client's folder as shipped, for the end-to-end tests of the client program: the program, its plug-in list
// and plug-ins copied from the build, and a settings file for the demo gateway. "localhost" (named by the
// gateway's certificate) keeps the client from pinning the port of its built-in host.

#include "DemoGatewayProcess.h"

#include <QDir>
#include <QFile>
#include <QSettings>

// `defaultModule`: the function id of the desk the main window opens on; 0 leaves the client's default.
inline bool prepareClientFolder(
    const QString &builtBin, const QString &bin, const DemoGatewayProcess &gateway, int defaultModule = 0)
{
    const QDir built(builtBin);
    if (!QDir().mkpath(bin + QStringLiteral("/plugins")) || !QDir().mkpath(bin + QStringLiteral("/config")))
        return false;
    if (!QFile::copy(built.filePath(QStringLiteral("HalvaneKal")), bin + QStringLiteral("/HalvaneKal"))
        || !QFile::copy(built.filePath(QStringLiteral("pluginlist.json")), bin + QStringLiteral("/pluginlist.json")))
        return false;
    for (const QString &plugin : QDir(built.filePath(QStringLiteral("plugins"))).entryList(QDir::Files))
        if (!QFile::copy(
                built.filePath(QStringLiteral("plugins/") + plugin), bin + QStringLiteral("/plugins/") + plugin))
            return false;
    QSettings settings(bin + QStringLiteral("/config/config.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Login/ip"), QStringLiteral("localhost"));
    settings.setValue(QStringLiteral("Login/port"), gateway.tradePort);
    settings.setValue(QStringLiteral("Quote/ip"), QStringLiteral("localhost"));
    settings.setValue(QStringLiteral("Quote/port"), gateway.quotePort);
    // Nothing listens there: the update check ends at once.
    settings.setValue(QStringLiteral("Update/ip"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("Update/port"), QStringLiteral("1"));
    if (defaultModule > 0)
        settings.setValue(QStringLiteral("Login/defaultModule"), defaultModule);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
