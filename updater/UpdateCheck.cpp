/*
 * Turns the command line, the ini file and the downloaded description into the packages to fetch.
 * readDescription() only copies values; hostileEntry() judges names and paths, and
 * choosePackages() compares versions and digests and builds the addresses through packageUrl(). An
 * address that can't be built is an invalid QUrl. removeTree() stands apart and also serves
 * unpackArchive().
 */
#include "UpdateCheck.h"

#include "update/UpdaterStart.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace updater {

QMap<QString, QString> parseArguments(const QStringList &arguments)
{
    QMap<QString, QString> packages;
    for (const QString &argument : arguments) {
        // Keeping empty parts makes "core;" two parts, a name with an empty path, while "a;b;c"
        // has three and is skipped.
        const QStringList parts = argument.split(QLatin1Char(';'), Qt::KeepEmptyParts);
        if (parts.size() == 2)
            packages.insert(parts.at(0), parts.at(1));
        else
            qWarning() << "download info error!";
    }
    return packages;
}

// A missing ip or port reads as an empty string, which serverUrl() later refuses.
ServerSettings readServerSettings(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ServerSettings settings;
    settings.ip = ini.value(QStringLiteral("Update/ip")).toString();
    settings.port = ini.value(QStringLiteral("Update/port")).toString();
    settings.relativePath = ini.value(QStringLiteral("Update/relativePath")).toString();
    settings.caFile = ini.value(QStringLiteral("Update/caFile")).toString();
    const QString proto = ini.value(QStringLiteral("Update/proto"), QStringLiteral("https")).toString().toLower();
    // Only the exact word "http" turns HTTPS off; a typing error such as "htps" stays on HTTPS and
    // is logged.
    settings.useHttps = proto != QLatin1String("http");
    if (!settings.useHttps)
        qWarning() << "halvaneUpdater:: Update/proto=http: the update comes over plain HTTP, unverified";
    else if (proto != QLatin1String("https"))
        qWarning().noquote() << "halvaneUpdater:: unknown Update/proto" << proto << "- using https";
    qDebug() << "halvaneUpdater:: "
             << "ip" << settings.ip << "端口" << settings.port;
    return settings;
}

namespace {

// Returns an invalid QUrl for an empty host, a port that is not a number from 1 to 65535, or parts
// that strict parsing rejects. `path` must begin with a slash, as none is put before it.
QUrl serverUrl(const ServerSettings &settings, const QString &path)
{
    bool portOk = false;
    const int port = settings.port.toInt(&portOk);
    if (settings.ip.isEmpty() || !portOk || port <= 0 || port > 65535)
        return QUrl();
    QUrl url;
    url.setScheme(settings.useHttps ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(settings.ip, QUrl::StrictMode);
    url.setPort(port);
    QString prefix = settings.relativePath;
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    // A prefix of "base/" and the path "/download" give "/base/download"; an empty prefix gives
    // "/download".
    url.setPath((prefix.isEmpty() ? QString() : QLatin1Char('/') + prefix) + path, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

// Missing stands for any file that can't be opened, even one that exists. NotJson also covers
// valid JSON whose top level is an array.
QJsonObject readObject(const QString &path, ReadResult *result)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *result = ReadResult::Missing;
        return {};
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *result = ReadResult::NotJson;
        return {};
    }
    *result = ReadResult::Ok;
    return document.object();
}

} // namespace

QUrl descriptionUrl(const ServerSettings &settings)
{
    QUrl url = serverUrl(settings, QStringLiteral("/download"));
    // Set on an empty QUrl, the query alone would make a relative address that counts as valid.
    if (url.isValid())
        url.setQuery(QStringLiteral("filename=updateConfig.json"));
    return url;
}

QUrl packageUrl(const ServerSettings &settings, const QString &path)
{
    // The path is tested here too, so no package address is built from one that hostileEntry()
    // would refuse.
    if (!UpdaterStart::isSafeDownloadPath(path))
        return QUrl();
    return serverUrl(settings, path);
}

// `description` is written only when the result is Ok.
ReadResult readDescription(const QString &path, UpdateDescription *description)
{
    ReadResult result = ReadResult::Ok;
    const QJsonObject root = readObject(path, &result);
    if (result != ReadResult::Ok)
        return result;
    // An absent member, or one of another type, reads as empty or false. A file without "all" is
    // therefore still Ok, with no version and no update available.
    const QJsonObject all = root.value(QStringLiteral("all")).toObject();
    *description = UpdateDescription();
    description->latestVersion = all.value(QStringLiteral("latest_version")).toString();
    // Only a JSON true counts; the string "true" reads as false.
    description->updateAvailable = all.value(QStringLiteral("update_available")).toBool();
    description->updateAll = all.value(QStringLiteral("update_all")).toBool();
    description->applicationPath = all.value(QStringLiteral("application_url")).toString();
    description->applicationMd5 = all.value(QStringLiteral("application_MD5")).toString();
    description->applicationSha256 = all.value(QStringLiteral("application_SHA256")).toString();
    description->updateInfo = all.value(QStringLiteral("update_info")).toString();
    const QJsonObject parts = root.value(QStringLiteral("part")).toObject();
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it) {
        const QJsonObject part = it.value().toObject();
        description->parts.insert(it.key(),
            { part.value(QStringLiteral("MD5")).toString(), part.value(QStringLiteral("SHA256")).toString(),
                part.value(QStringLiteral("download-url")).toString() });
    }
    return ReadResult::Ok;
}

bool compareVersion(const QString &newVersion, const QString &installedVersion)
{
    const QStringList a = newVersion.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList b = installedVersion.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int common = qMin(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        // Compared as numbers, "1.10" is higher than "1.9". In "1.2-rc" the last part is not a
        // number and counts as 0.
        const qulonglong x = a.at(i).toULongLong();
        const qulonglong y = b.at(i).toULongLong();
        if (x != y)
            return x > y;
    }
    // "1.2.0" is higher than "1.2"; equal versions give false.
    return a.size() > b.size();
}

QString hostileEntry(const UpdateDescription &description)
{
    // The whole application travels under the name "halvaneKal"; its path is checked only when it is given.
    if (!description.applicationPath.isEmpty() && !UpdaterStart::isSafeDownloadPath(description.applicationPath))
        return QStringLiteral("application_url is not a path on the update server");
    // The first bad entry decides. The name comes before the path because it also names the
    // archive and the folder below download/; a refused one is quoted with at most 80 characters.
    for (auto it = description.parts.cbegin(); it != description.parts.cend(); ++it) {
        if (!UpdaterStart::isSafePackageName(it.key()))
            return QStringLiteral("package name %1 is not a plain file name").arg(it.key().left(80));
        if (!UpdaterStart::isSafeDownloadPath(it.value().path))
            return QStringLiteral("download-url of %1 is not a path on the update server").arg(it.key());
    }
    return QString();
}

// The version is tested before update_available, so an older description gives NotNewer whatever
// its flag says. The packages come out ordered by name because QMap iterates by key.
UpdateChoice choosePackages(const UpdateDescription &description, const QString &installedVersion,
    const QMap<QString, QString> &installed, bool wholePackage, const ServerSettings &settings)
{
    UpdateChoice choice;
    // An empty installed version skips the comparison altogether.
    if (!installedVersion.isEmpty() && !compareVersion(description.latestVersion, installedVersion)) {
        choice.outcome = UpdateChoice::NotNewer;
        return choice;
    }
    if (!description.updateAvailable) {
        choice.outcome = UpdateChoice::NotAvailable;
        return choice;
    }
    if (description.updateAll || wholePackage) {
        // Without an application path the list stays empty and the outcome is NothingChanged.
        if (!description.applicationPath.isEmpty()) {
            choice.packages << UpdatePackage { QStringLiteral("halvaneKal"),
                packageUrl(settings, description.applicationPath), description.applicationMd5,
                description.applicationSha256 };
        }
    } else if (installed.isEmpty()) {
        for (auto it = description.parts.cbegin(); it != description.parts.cend(); ++it)
            choice.packages << UpdatePackage { it.key(), packageUrl(settings, it.value().path), it.value().md5,
                it.value().sha256 };
    } else {
        // Walks what is installed, so a part that is new in the description is not added, and an
        // installed one it no longer lists is passed over. With "a" and "b" installed and only the
        // digest of "b" changed, just "b" is chosen.
        for (auto it = installed.cbegin(); it != installed.cend(); ++it) {
            const auto found = description.parts.constFind(it.key());
            if (found != description.parts.cend() && found.value().md5 != it.value())
                choice.packages << UpdatePackage { it.key(), packageUrl(settings, found.value().path),
                    found.value().md5, found.value().sha256 };
        }
    }
    choice.outcome = choice.packages.isEmpty() ? UpdateChoice::NothingChanged : UpdateChoice::Packages;
    return choice;
}

QString notesText(const QString &updateInfo)
{
    QString text = updateInfo;
    // The first literal is two characters, a backslash and an n. Line breaks written as JSON
    // escapes were decoded by the parser and stay as they are.
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

// True when nothing is left at `path`, including when nothing was there.
bool removeTree(const QString &path)
{
    // QDir takes an empty path as the current folder, whose contents would be deleted.
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // The link test comes first: exists() and isDir() follow links, so a dangling link would pass
    // for absent and a link to a folder for a folder.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    bool ok = true;
    // Hidden and System bring in dot files, dangling links and special files; one left behind
    // would make rmdir() fail.
    const QFileInfoList entries
        = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            ok = QFile::remove(entry.filePath()) && ok;
        else
            ok = removeTree(entry.filePath()) && ok;
    }
    return QDir().rmdir(path) && ok;
}

} // namespace updater
