#pragma once

#include "PackageArchive.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The installation of downloaded, verified packages over the program folder, safe against a kill at any moment.
//
// stage() unpacks every archive of this run into download/<name>/ before anything in the program folder
// changes. install() then writes the journal "download/install.journal" (the time stamp, every file to place and
// whether it existed), writes and syncs a dated backup "<file>_yyyyMMddhhmmss" beside every file it replaces
// (never removed), and places each file by writing a temporary file in its folder and renaming it over the old
// one, the new "updateConfig.json" last. The journal goes once the last file is in place. A run that finds the
// journal (resume()) finishes the same install when its staged files are all there, or else puts the backups
// back and removes what the interrupted run added.
//
// Runs on a worker thread; touches no widget.
namespace updater {

// The steps of an installation a test may end the updater at: "download", "verify", "unpack", "backup", "halfway",
// "last-file". killPoint calls the hook set with setKillPointHook; the updater an install carries sets none, only a
// test-only variant of it does (tests/updater).
using KillPointHook = void (*)(const char *step);
void setKillPointHook(KillPointHook hook);
void killPoint(const char *step);

class Installer
{
public:
    explicit Installer(const QString &programDir);

    struct Result
    {
        bool ok = false;
        QString error; // for the log and the box
        QString stamp; // of the backups, when any were written
        int files = 0; // placed
        bool rolledBack = false; // the program folder holds the old files again
    };

    QString programDir() const { return m_programDir; }
    QString downloadDir() const;
    QString journalPath() const;
    bool hasJournal() const;

    void setLimits(const ArchiveLimits &limits) { m_limits = limits; }

    // Unpacks the archives (download/<name>.zip) into download/<name>/, replacing leftovers of an earlier run.
    // Nothing else of download/ is unpacked.
    QString stage(const QStringList &archives) const;

    // The staged packages and download/updateConfig.json over the program folder. `now` names the backups.
    Result install(const QDateTime &now) const;

    // Finishes or rolls back the install the journal records.
    Result resume() const;

    // The dated backup of `path` that the install stamped `stamp` wrote beside it.
    static QString backupName(const QString &path, const QString &stamp);

private:
    struct Entry
    {
        QString path; // relative to the program folder
        QString staged; // relative to the program folder
        qint64 size = 0;
        bool existed = false;
    };
    struct Journal
    {
        QString stamp;
        QString phase; // "backup" or "replace"
        QList<Entry> entries;
    };

    QString plan(QList<Entry> *entries) const;
    bool writeJournal(const Journal &journal, QString *error) const;
    bool readJournal(Journal *journal, QString *error) const;
    bool stagingComplete(const Journal &journal) const;
    Result run(Journal journal) const;
    Result rollBack(const Journal &journal, const QString &why) const;
    QString absolute(const QString &relative) const;

    QString m_programDir;
    ArchiveLimits m_limits;
};

} // namespace updater
