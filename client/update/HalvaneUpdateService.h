#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the update server once per start whether a newer version exists and which packages changed. Runs on a
// worker thread of its own; every failure only ends the check with a log line, the user sees nothing.
//
// While an interrupted installation's journal lies in the download folder the check is skipped and the folder
// left as it is: the updater's next run needs the journal and the staged files to finish or roll it back. The
// service asks for that run (sigFinishInterruptedUpdate) unless an updater of this install already runs.
//
// download/ is emptied only while the service holds the updater's guard (UpdaterStart::lockPath): an updater
// that runs meanwhile, downloading into that folder, keeps its files and the check ends there.
//
// The description comes over verified HTTPS (TLS 1.2, the server's certificate must chain to a trusted root and
// name the host) unless the settings ask for plain HTTP in so many words (Update/proto=http), which is logged as
// a warning. Package names and download paths ("/..." on the update server) are checked before they are handed on: one
// hostile entry cancels the whole update.
//
// The check is bounded: the description may not exceed Update/maxDescriptionBytes (default 1 MiB; the transfer
// is aborted as soon as more arrives or is announced) and the whole check, not only each silence, ends after the
// transfer time-out.
class HalvaneUpdateService : public QObject
{
    Q_OBJECT

public:
    // `programDir` defaults to the application folder.
    explicit HalvaneUpdateService(QObject *parent = nullptr, const QString &programDir = QString());

    // Bound of the whole request, from the connection to the last byte; tests shorten it.
    void setTransferTimeout(int milliseconds);

    static constexpr qint64 kDefaultMaxDescriptionBytes = 1024 * 1024;

    // Dot-separated decimal components; a component that is not a number counts as 0; with all compared
    // components equal the text with more components is newer.
    static bool isNewerVersion(const QString &latest, const QString &current);
    // Empties and removes the folder without following links: a link is removed itself, never what it names.
    // False for an empty path; true when nothing is there.
    static bool removeDirectory(const QString &path);

public slots:
    void startDownload();
    void onUpdateConfigReply(QNetworkReply *reply);

signals:
    void sigTerminateHalvaneKal(QStringList packages);
    void sigUpdateInfo(QString info);
    // An interrupted installation waits and no updater runs: the updater (without arguments) finishes it.
    void sigFinishInterruptedUpdate();
    // The check ended without an update; `reason` is the line written to the log.
    void sigCheckEnded(QString reason);

private:
    void readFromConfig();
    bool parseNewUpdateConfig();
    bool parseOriginUpdateConfig();
    bool saveFile(const QString &path, const QByteArray &data);
    void comparePackageDigests();
    void endCheck(const QString &reason);
    // The journal of an interrupted installation lies in download/: ask for the updater, or leave it to the one
    // that runs.
    void leaveToUpdater();
    void takeReplyBytes(QNetworkReply *reply);
    // Empty when every entry may be handed to the updater, else why not.
    QString packageListProblem(const QStringList &packages) const;

    QString programFolder;
    QString downloadDir;
    QString installDir;
    QString configPath;
    QNetworkAccessManager *manager = nullptr;
    QString latestVersion;
    QString currentVersion;
    bool updateAvailable = false;
    QString applicationUrl;
    QString applicationMd5;
    QString installedApplicationMd5;
    bool updateAll = false;
    QMap<QString, QString> installedPackages;
    QMap<QString, QStringList> newPackages;
    QMap<QString, QString> changedPackages;
    QString serverIp;
    QString serverPort;
    QString relativePath;
    bool useTls = false;
    QList<QSslCertificate> caCertificates;
    int transferTimeoutMs = 30000;
    qint64 maxDescriptionBytes = kDefaultMaxDescriptionBytes;
    // The description as it arrives, and why the transfer was cut short (empty while it was not).
    QByteArray received;
    QString abortReason;
};
