#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

// The update decision without any window: the command line, the server settings, the update description and
// the choice of packages.
namespace updater {

// One package argument per package: "name;path" split at every ";" keeping empty parts; exactly two parts count
// (an empty path included), anything else is logged as "download info error!" and ignored. A repeated name keeps
// the last path. Non-empty result: package mode; empty: whole-package mode.
QMap<QString, QString> parseArguments(const QStringList &arguments);

// The group Update of config/config.ini.
struct ServerSettings
{
    QString ip;
    QString port;
    QString relativePath;
    // Verified HTTPS unless Update/proto says "http" (any case); plain HTTP is logged as a warning.
    bool useHttps = true;
    // Update/caFile: a PEM file of CA certificates trusted for the update server besides the system's (a path
    // relative to the program folder, or absolute); empty when not set.
    QString caFile;
};
ServerSettings readServerSettings(const QString &iniPath);

// "https://ip:port/relativePath/download?filename=updateConfig.json" (or http://); invalid when the host or
// port is unusable.
QUrl descriptionUrl(const ServerSettings &settings);
// The server's address, its prefix and a description path ("/..."), built part by part.
QUrl packageUrl(const ServerSettings &settings, const QString &path);

struct PackageEntry
{
    QString md5;
    QString sha256;
    QString path; // "download-url" as the description gives it
};

// updateConfig.json, the members the updater reads.
struct UpdateDescription
{
    QString latestVersion;
    bool updateAvailable = false;
    bool updateAll = false;
    QString applicationPath;
    QString applicationMd5;
    QString applicationSha256;
    QString updateInfo;
    QMap<QString, PackageEntry> parts;
};

enum class ReadResult { Ok, Missing, NotJson };
ReadResult readDescription(const QString &path, UpdateDescription *description);

// True when the new version is higher: dot-separated parts compared as base-10 numbers (a part that is not one
// counts as 0); with all compared parts equal, the one with more parts is higher.
bool compareVersion(const QString &newVersion, const QString &installedVersion);

// Why an entry of the description may not be used (a package name that is not a plain file name, a path that is
// not a path on the update server), or empty when every entry is fine.
QString hostileEntry(const UpdateDescription &description);

// A package to download: the name it is installed under, its address and the digests it must match.
struct UpdatePackage
{
    QString name;
    QUrl url;
    QString md5;
    QString sha256;
};

// What the check decided.
struct UpdateChoice
{
    enum Outcome { Packages, NotNewer, NotAvailable, NothingChanged };
    Outcome outcome = NothingChanged;
    QList<UpdatePackage> packages; // ordered by name
};

// The packages to install. `installed` holds the installed description's package digests (empty when none is
// installed or it is not read); `installedVersion` is "0.0" when there is none. The whole application
// ("halvaneKal") is taken when the description says update_all or `wholePackage` is set; otherwise every
// installed package whose MD5 text differs, or every new package when nothing is installed.
UpdateChoice choosePackages(const UpdateDescription &description, const QString &installedVersion,
    const QMap<QString, QString> &installed, bool wholePackage, const ServerSettings &settings);

// The change notes for the result window: a backslash followed by "n" is a line break.
QString notesText(const QString &updateInfo);

// Empties and removes a folder without following links: a link is removed itself, never what it names.
bool removeTree(const QString &path);

} // namespace updater
