/*
 * Supplies the settings path and the values that a new settings file starts with. Each host comes
 * from a macro that the build may define beforehand, with loopback as the fallback. The default
 * functions turn these macros into strings, and writeDefaultConfig() stores them.
 */
#include "ClientSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#ifndef VEX_TRADE_HOST
#define VEX_TRADE_HOST "127.0.0.1"
#endif
#ifndef VEX_QUOTE_HOST
#define VEX_QUOTE_HOST "127.0.0.1"
#endif
#ifndef VEX_UPDATE_HOST
#define VEX_UPDATE_HOST "127.0.0.1"
#endif

namespace ClientSettings {

QString startupConfigPath()
{
    return QDir::currentPath() + QLatin1Char('/') + RelativeConfigPath;
}

QString defaultTradeHost()
{
    return QStringLiteral(VEX_TRADE_HOST);
}

QString defaultQuoteHost()
{
    return QStringLiteral(VEX_QUOTE_HOST);
}

QString defaultUpdateHost()
{
    return QStringLiteral(VEX_UPDATE_HOST);
}

bool writeDefaultConfig(const QString &path)
{
    // absolutePath() drops the file name, so only the folder and its missing parents are created.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Login/ip"), defaultTradeHost());
    settings.setValue(QStringLiteral("Login/port"), QStringLiteral("18092"));
    settings.setValue(QStringLiteral("Login/version"), QStringLiteral("1.0.0.0"));
    settings.setValue(QStringLiteral("Login/lockScreen"), QStringLiteral("1"));
    settings.setValue(QStringLiteral("Login/prf"), QStringLiteral("0"));
    settings.setValue(QStringLiteral("Login/url"), QStringLiteral("http://%1:5000/ip").arg(defaultTradeHost()));
    settings.setValue(QStringLiteral("Login/skin"), DefaultSkin);
    settings.setValue(QStringLiteral("Quote/ip"), defaultQuoteHost());
    settings.setValue(QStringLiteral("Quote/port"), QStringLiteral("7092"));
    settings.setValue(QStringLiteral("Update/ip"), defaultUpdateHost());
    settings.setValue(QStringLiteral("Update/port"), QStringLiteral("443"));
    settings.setValue(QStringLiteral("Update/proto"), QStringLiteral("https"));
    // setValue() changes only the copy in memory. sync() writes the file now, so the status read
    // next covers the write as well.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace ClientSettings
