#pragma once

#include "UpdateCheck.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;

// The updater's download engine and its progress window, one per process. It downloads the packages the update
// check chose, one after the other in name order, into <program folder>/download: each arrives as "<name>.part",
// is checked against the description's SHA-256 and MD5 (both where given, at least one required) and only then
// becomes "<name>.zip". Any failure ends the run with a box before anything is installed.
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

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    // The bar and the label of the package arriving: percent and "下载<name> (1 KB of 2 KB)", or a busy bar
    // and the name alone when the size is not known.
    void updateProgress(qint64 received, qint64 total);

private slots:
    void OnePackageFinished();

private:
    void buildForm();
    void startNext();
    void startDownload(const QUrl &address, int hop);
    void onReadyRead();
    void onFinished();
    bool storeAvailable(QNetworkReply *reply);
    QString verify() const;
    void failPackage(const QString &logLine, const QString &boxText = QString());
    void dropPartial();
    QString archivePath(const QString &name) const;
    QString partPath(const QString &name) const;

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
    QCryptographicHash m_md5 { QCryptographicHash::Md5 };
    QCryptographicHash m_sha256 { QCryptographicHash::Sha256 };
    qint64 m_stored = 0;
    QStringList m_downloaded;
    bool m_failed = false;
};
