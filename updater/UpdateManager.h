#pragma once

#include "Installer.h"
#include "PackageDigest.h"
#include "UpdateCheck.h"

#include <QFile>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>
#include <QWidget>

class ClientStopper;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

// The updater's download engine and its progress window, one per process. It downloads the packages the update
// check chose, one after the other in name order, into <program folder>/download: each arrives as "<name>.part",
// is checked against the description's SHA-256 and MD5 (both where given, at least one required) and only then
// becomes "<name>.zip". Any failure ends the run with a box before anything is installed.
//
// Then it installs them (Installer): unpacks this run's archives into download/ on a worker thread, stops this
// install's client and holds its lock (ClientStopper), places the files with their dated backups on the worker,
// and reports the end by queued signal. Closing the window is refused while the installation runs.
//
// Packages come over verified HTTPS (TLS 1.2, the chain and the host name checked) unless the address says
// plain HTTP, which the settings allow only when written out. Redirects are followed by hand: resolved against
// the answering address, at most 5 hops, never to another scheme or host.
class UpdateManager : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateManager(QWidget *parent = nullptr);
    ~UpdateManager() override;

    // The process-wide engine, created on first use; destroyInstance() before the application object goes.
    static UpdateManager *instance();
    static void destroyInstance();

    void setProgramDir(const QString &programDir);
    // Bound of silence on a package request; a stalled server ends the run.
    void setTransferTimeout(int milliseconds);
    // Tests of the update check stop at the hand-over: the packages are kept, nothing is requested.
    void setDownloadsEnabled(bool enabled);
    // Tests of the download stop once the packages are verified: nothing is installed.
    void setInstallEnabled(bool enabled);
    // CA certificates trusted for the packages besides the system's (Update/caFile).
    void setCaCertificates(const QList<QSslCertificate> &certificates);
    // The client stop's timers: how often its lock is tried, the waits after SIGTERM and after SIGKILL.
    void setStopIntervals(int pollMs, int termWaitMs, int killWaitMs);
    void setArchiveLimits(const updater::ArchiveLimits &limits);
    bool isInstalling() const { return m_installing; }

    // Finishes (or rolls back) an installation that a kill interrupted: stops the client, then sigResumeFinished.
    void resumeInstall();

    static constexpr int kMaxRedirects = 5;

    void setPackages(const QList<updater::UpdatePackage> &packages);
    QList<updater::UpdatePackage> packages() const;
    // The archives this run downloaded and verified, in download order.
    QStringList downloadedArchives() const;

    // "%1 bytes" below 1 KiB, "%1 KB" below 1 MiB, else "%1 MB", truncated.
    static QString sizeText(qint64 bytes);

signals:
    // The packages were handed over.
    void packagesSet();
    void sigOnePackageFinished();
    // Every package is downloaded and verified; the installation takes over.
    void sigAllDownloaded();
    // Every package is installed; the result window shows the version change.
    void sigUpdateFinished();
    // The run failed after the user was told why.
    void sigUpdateFailed(const QString &reason);
    // resumeInstall() ended; the result is for the log and the box.
    void sigResumeFinished(const updater::Installer::Result &result);
    // From the installation's worker to the GUI thread (queued).
    void stagingDone(const QString &error);
    void installDone(const updater::Installer::Result &result);

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    // The bar and the label of the package arriving: percent and "下载<name> (1 KB of 2 KB)", or a busy bar
    // and the name alone when the size is not known.
    void updateProgress(qint64 received, qint64 total);

private slots:
    void OnePackageFinished();
    void on_installUpdate();

private:
    void buildForm();
    void startNext();
    void startDownload(const QUrl &address, int hop);
    void onReadyRead();
    void onFinished();
    bool storeAvailable(QNetworkReply *reply);
    void failWrite();
    bool writeChunk(const QByteArray &chunk);
    void restartWriter();
    QString verify();
    void failPackage(const QString &logLine, const QString &boxText = QString());
    void dropPartial();
    QString archivePath(const QString &name) const;
    QString partPath(const QString &name) const;
    void onStagingDone(const QString &error);
    void onClientStopped();
    void onClientStopFailed(const QString &reason);
    void onInstallDone(const updater::Installer::Result &result);
    void failInstall(const QString &logLine, const QString &boxText);
    void setBusy(const QString &text);

    QNetworkAccessManager *m_networkManager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
    QString m_downloadPath;
    int m_transferTimeoutMs = 30000;
    bool m_downloadsEnabled = true;
    QList<updater::UpdatePackage> m_packages;
    QList<updater::UpdatePackage> m_pending;
    updater::UpdatePackage m_current;
    QFile m_part;
    updater::PackageDigest m_digest;
    // What the writer put into m_part and how much of it the disk was asked to take already (writer's own).
    qint64 m_written = 0;
    qint64 m_writebackFrom = 0;
    // Writes the package into m_part beside the network; the file is the GUI thread's only after drain/discard.
    updater::ChunkWorker m_writer { [this](const QByteArray &chunk) { return writeChunk(chunk); } };
    qint64 m_stored = 0;
    QStringList m_downloaded;
    bool m_failed = false;
    QString m_programDir;
    bool m_installEnabled = true;
    bool m_installing = false;
    bool m_resuming = false;
    QList<QSslCertificate> m_caCertificates;
    updater::ArchiveLimits m_limits;
    ClientStopper *m_stopper = nullptr;
    int m_pollMs = 200;
    int m_termWaitMs = 5000;
    int m_killWaitMs = 5000;
};

Q_DECLARE_METATYPE(updater::Installer::Result)
