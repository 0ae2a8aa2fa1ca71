#pragma once

#include <QString>
#include <QStringList>

// Starting the updater program with the packages to install. Each argument is a package name and its download
// address joined by ";". The updater is started by its absolute path in the program's folder, never looked up
// on the search path, and only with package names that cannot reach outside the program's folder or the shell.
namespace UpdaterStart {

// "halvaneKalUpdater2.0" (the Linux name of the shipped updater).
QString programName();
// The updater beside the client: programDir + "/" + programName().
QString programPath(const QString &programDir);

// The updater's one-per-install guard: "HalvaneUpdaterTool.lock" in the program folder, held by a running updater
// for its whole run. Whoever empties download/ takes it first, so that no updater's files go from under it.
QString lockPath(const QString &programDir);
// Whether an updater of this install runs now (holds the guard). A guard that cannot be tried counts as free: the
// updater started then says itself why it cannot run.
bool isUpdaterRunning(const QString &programDir);

// A package name that is a plain file name, read whole: not empty, no "/" or "\", no ";", no "..", no leading
// "-", no shell or control characters, and not a reserved name of download/ (isReservedDownloadName).
bool isSafePackageName(const QString &name);

// A package argument "name;address" (or a bare name) that the updater reads as the same name: at most one ";",
// and the name before it safe (isSafePackageName).
bool isSafePackageArgument(const QString &argument);

// Whether a package called `name`, downloaded as download/<name>.part, kept as download/<name>.zip and unpacked
// into download/<name>/, would take the place of one of the updater's own entries there: the new description
// "updateConfig.json", the journal "install.journal", their temporary files ("<entry>.<suffix>"), another
// package's download in progress ("*.part") or a hidden temporary (".*").
bool isReservedDownloadName(const QString &name);

// A download path of the update description ("download-url", "application_url"): appended to the server's
// address and prefix, so it must begin with "/" and name a place on that server only: no scheme or host, no
// "//", no "." or ".." segment, no "\\", "%", "?" or "#", no control characters.
bool isSafeDownloadPath(const QString &path);

// Starts the updater detached with the arguments unchanged. Nothing is started when any argument is unsafe;
// error then names it. False also when the process could not be started.
bool start(const QStringList &packages, const QString &programDir, QString *error = nullptr);

} // namespace UpdaterStart
