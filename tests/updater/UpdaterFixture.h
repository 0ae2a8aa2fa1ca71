/*
 * Builds update descriptions as JSON and lays out the temporary folders the updater tests work on.
 * The same bytes from description() can be placed as the installed description, as a new one left
 * in download/, or as the one the server offers. writeSettings() points the install at a server on
 * 127.0.0.1. The folders are removed together with the Install object.
 */
#pragma once

// A temporary install of the updater and a folder for the local update server to serve.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

namespace updatertest {

// One entry of the "part" object, keyed by name; of two parts with the same name the later one
// wins.
struct Part
{
    QString name;
    QString md5;
    QString path;
};

// {"all": {...}, "part": {name: {"MD5", "SHA256", "download-url"}}}
inline QByteArray description(const QString &version, const QList<Part> &parts, bool available = true, bool all = false,
    const QString &info = QStringLiteral("修复若干问题"),
    const QString &applicationPath = QStringLiteral("/halvaneKal.zip"))
{
    // SHA256 is no real digest but is derived from the MD5 text: "AB12" gives "ab12sha".
    QJsonObject part;
    for (const Part &p : parts)
        part.insert(p.name,
            QJsonObject { { "MD5", p.md5 }, { "SHA256", p.md5.toLower() + "sha" }, { "download-url", p.path } });
    return QJsonDocument(
        QJsonObject { { "all",
                          QJsonObject { { "latest_version", version }, { "update_available", available },
                              { "update_all", all }, { "application_url", applicationPath },
                              { "application_MD5", "APPMD5" }, { "update_info", info } } },
            { "part", part } })
        .toJson();
}

struct Install
{
    QTemporaryDir dir;
    QTemporaryDir served;
    QTemporaryDir elsewhere; // a folder of no account to start the updater from

    QString path(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? dir.path() : dir.filePath(relative);
    }

    // config/config.ini, group Update; proto "-" is not written.
    void writeSettings(quint16 port, const QString &proto, const QString &prefix = QStringLiteral("pfx")) const
    {
        QDir(dir.path()).mkpath(QStringLiteral("config"));
        QSettings settings(path(QStringLiteral("config/config.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Update/ip"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Update/port"), QString::number(port));
        settings.setValue(QStringLiteral("Update/relativePath"), prefix);
        // Skipping the key does not remove it: a proto written by an earlier call stays in the
        // file.
        if (proto != QLatin1String("-"))
            settings.setValue(QStringLiteral("Update/proto"), proto);
    }

    // Creates missing parent folders and replaces an existing file; false when opening or writing
    // fails.
    static bool write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }

    // The marker text tells a file that cannot be opened from an empty one.
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    bool installDescription(const QByteArray &bytes) const { return write(path("updateConfig.json"), bytes); }
    bool leaveNewDescription(const QByteArray &bytes) const { return write(path("download/updateConfig.json"), bytes); }
    bool serve(const QByteArray &bytes) const { return write(served.filePath("updateConfig.json"), bytes); }
};

} // namespace updatertest
