#pragma once

// What the tests of the client program share: a copy of the program folder as shipped (its libraries, its plug-in
// list and plug-ins, a settings file pointing at the demo gateway) with the program of unattended runs,
// HalvaneKalDriven (the client with its desk drivers), an owner-only file and the milestones of the program's report.
// The libraries are links to the built ones: the program finds them beside itself as it does when installed, without
// hundreds of megabytes copied for each test.

#include "DemoGatewayProcess.h"
#include "WaitBound.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QVariantMap>

// "localhost" (named by the gateway's certificate) keeps the client from pinning the port of its built-in host;
// nothing listens on the update port, so the update check ends at once. `extra` adds settings of the test.
inline bool writeClientSettings(const QString &bin, const DemoGatewayProcess &gateway, const QVariantMap &extra = {})
{
    if (!QDir().mkpath(bin + QStringLiteral("/config")))
        return false;
    QSettings settings(bin + QStringLiteral("/config/config.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Login/ip"), QStringLiteral("localhost"));
    settings.setValue(QStringLiteral("Login/port"), gateway.tradePort);
    settings.setValue(QStringLiteral("Quote/ip"), QStringLiteral("localhost"));
    settings.setValue(QStringLiteral("Quote/port"), gateway.quotePort);
    settings.setValue(QStringLiteral("Update/ip"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("Update/port"), QStringLiteral("1"));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

inline bool prepareClientFolder(
    const QString &builtBin, const QString &bin, const DemoGatewayProcess &gateway, const QVariantMap &extra)
{
    const QDir built(builtBin);
    if (!QDir().mkpath(bin + QStringLiteral("/plugins")))
        return false;
    if (!QFile::copy(built.filePath(QStringLiteral("HalvaneKalDriven")), bin + QStringLiteral("/HalvaneKalDriven"))
        || !QFile::copy(built.filePath(QStringLiteral("pluginlist.json")), bin + QStringLiteral("/pluginlist.json")))
        return false;
    for (const QString &library :
        built.entryList({ QStringLiteral("lib*.so"), QStringLiteral("lib*.so.*") }, QDir::Files))
        if (!QFile::link(built.filePath(library), bin + QLatin1Char('/') + library))
            return false;
    for (const QString &plugin : QDir(built.filePath(QStringLiteral("plugins"))).entryList(QDir::Files))
        if (!QFile::copy(
                built.filePath(QStringLiteral("plugins/") + plugin), bin + QStringLiteral("/plugins/") + plugin))
            return false;
    return writeClientSettings(bin, gateway, extra);
}

// `defaultModule`: the function id of the desk the main window opens on; 0 leaves the client's default.
inline bool prepareClientFolder(
    const QString &builtBin, const QString &bin, const DemoGatewayProcess &gateway, int defaultModule = 0)
{
    QVariantMap extra;
    if (defaultModule > 0)
        extra.insert(QStringLiteral("Login/defaultModule"), defaultModule);
    return prepareClientFolder(builtBin, bin, gateway, extra);
}

// A file only its owner can read, made so before anything is written into it.
inline bool writeOwnerOnly(const QString &file, const QByteArray &content)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return out.write(content) == content.size();
}

// The details of every milestone of the name in the report, in the order reached; a detail is never a null text.
inline QStringList milestones(const QString &reportFile, const QString &name)
{
    QStringList details;
    QFile report(reportFile);
    if (!report.open(QIODevice::ReadOnly))
        return details;
    for (const QByteArray &raw : report.readAll().split('\n')) {
        const QStringList parts = QString::fromUtf8(raw).trimmed().split(QLatin1Char(' '));
        if (parts.size() >= 2 && parts.at(1) == name)
            details << parts.mid(2).join(QLatin1Char(' ')) + QStringLiteral("");
    }
    return details;
}

// The detail of the first milestone of the name, or a null text while there is none.
inline QString firstMilestone(const QString &reportFile, const QString &name)
{
    const QStringList details = milestones(reportFile, name);
    return details.isEmpty() ? QString() : details.first();
}

// Starts the copied program unattended and offscreen (or as `display` says: QT_QPA_PLATFORM and DISPLAY): logged in
// from `loginFile`, its milestones in `reportFile`; its output passed on, or kept to be read with `channels`.
inline bool startClient(QProcess &client, const QString &bin, const DemoGatewayProcess &gateway,
    const QString &loginFile, const QString &reportFile, const QStringList &arguments,
    const QMap<QString, QString> &display = {}, QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("HVLOG_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = display.cbegin(); it != display.cend(); ++it)
        env.insert(it.key(), it.value());
    env.insert(QStringLiteral("SSL_CERT_FILE"), gateway.caFile);
    env.insert(QStringLiteral("HALVANEKAL_AUTOLOGIN_FILE"), loginFile);
    env.insert(QStringLiteral("HALVANEKAL_STARTUP_REPORT"), reportFile);
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(channels);
    client.start(bin + QStringLiteral("/HalvaneKalDriven"), arguments);
    return client.waitForStarted(vextest::waitBound());
}

// Shows what the program reported, then ends it if it still runs.
inline void endClient(QProcess &client, const QString &reportFile)
{
    QFile report(reportFile);
    if (report.open(QIODevice::ReadOnly))
        qInfo().noquote() << "the client's milestones:\n" + QString::fromUtf8(report.readAll());
    if (client.state() == QProcess::NotRunning)
        return;
    client.terminate();
    if (!client.waitForFinished(vextest::waitBound()))
        client.kill();
    client.waitForFinished(vextest::waitBound());
}
