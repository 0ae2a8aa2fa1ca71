#include "UpdateManager.h"

#include "ClientStopper.h"
#include "UpdaterMessages.h"
#include "UpdaterVariant.h"

#include "update/UpdaterStart.h"
#include <ProgramPath.h>

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <fcntl.h>
#include <unistd.h>

namespace {

UpdateManager *&theInstance()
{
    static UpdateManager *manager = nullptr;
    return manager;
}

const QString kDownloadFailed
    = QStringLiteral("HalvaneKalmora终文件下载失败，请检查网络后，尝试手动运行halvaneKalUpdater2.0更新");
const QString kClientStillRuns = QStringLiteral("HalvaneKalmora终端程序仍在运行，可能升级失败。\n"
                                                "请在任务管理器中手动关闭HalvaneKal后，\n"
                                                "尝试手动运行halvaneKalUpdater2.0更新");

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

UpdateManager::UpdateManager(QWidget *parent)
    : QWidget(parent)
{
    setProgramDir(vex::programDirectory());
    buildForm();
    m_networkManager = new QNetworkAccessManager(this);
    connect(this, &UpdateManager::sigOnePackageFinished, this, &UpdateManager::OnePackageFinished);
    connect(this, &UpdateManager::sigAllDownloaded, this, &UpdateManager::on_installUpdate);
    qRegisterMetaType<updater::Installer::Result>();
    connect(this, &UpdateManager::stagingDone, this, &UpdateManager::onStagingDone, Qt::QueuedConnection);
    connect(this, &UpdateManager::installDone, this, &UpdateManager::onInstallDone, Qt::QueuedConnection);
    connect(this, &UpdateManager::sigUpdateFinished, this, &QWidget::close, Qt::QueuedConnection);
}

UpdateManager::~UpdateManager()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    m_writer.discard();
    if (m_part.isOpen()) {
        m_part.close();
        m_part.remove();
    }
}

UpdateManager *UpdateManager::instance()
{
    if (!theInstance())
        theInstance() = new UpdateManager;
    return theInstance();
}

void UpdateManager::destroyInstance()
{
    delete theInstance();
    theInstance() = nullptr;
}

void UpdateManager::setProgramDir(const QString &programDir)
{
    m_programDir = programDir;
    m_downloadPath = programDir + QStringLiteral("/download");
}

void UpdateManager::setInstallEnabled(bool enabled)
{
    m_installEnabled = enabled;
}

void UpdateManager::setCaCertificates(const QList<QSslCertificate> &certificates)
{
    m_caCertificates = certificates;
}

void UpdateManager::setStopIntervals(int pollMs, int termWaitMs, int killWaitMs)
{
    m_pollMs = pollMs;
    m_termWaitMs = termWaitMs;
    m_killWaitMs = killWaitMs;
}

void UpdateManager::setArchiveLimits(const updater::ArchiveLimits &limits)
{
    m_limits = limits;
}

void UpdateManager::setTransferTimeout(int milliseconds)
{
    m_transferTimeoutMs = qMax(1, milliseconds);
}

void UpdateManager::setDownloadsEnabled(bool enabled)
{
    m_downloadsEnabled = enabled;
}

void UpdateManager::buildForm()
{
    setObjectName(QStringLiteral("UpdateManager"));
    resize(452, 164);
    setWindowTitle(QStringLiteral("下载显示框"));
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto *horizontal = new QHBoxLayout(widget);
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSpacing(0);
    horizontal->setContentsMargins(0, 0, 0, 0);
    auto *progressFrame = new QWidget(widget);
    progressFrame->setObjectName(QStringLiteral("progressFrame"));
    auto *progressLayout = new QVBoxLayout(progressFrame);
    progressLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    progressLayout->setSpacing(0);
    m_label = new QLabel(QStringLiteral("下载更新程序"), progressFrame);
    m_label->setObjectName(QStringLiteral("downloadLabel"));
    m_label->setTextFormat(Qt::PlainText);
    QFont bold = m_label->font();
    bold.setWeight(QFont::Bold);
    m_label->setFont(bold);
    m_progress = new QProgressBar(progressFrame);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setMinimumWidth(320);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    auto *timeLabel = new QLabel(QStringLiteral("剩余时间: 0 minutes"), progressFrame);
    timeLabel->setObjectName(QStringLiteral("timeLabel"));
    timeLabel->hide();
    progressLayout->addWidget(m_label);
    progressLayout->addWidget(m_progress);
    progressLayout->addWidget(timeLabel);
    horizontal->addWidget(progressFrame);
    vertical->addWidget(widget);
    auto *buttonFrame = new QWidget(this);
    buttonFrame->setObjectName(QStringLiteral("buttonFrame"));
    auto *buttons = new QHBoxLayout(buttonFrame);
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setContentsMargins(12, 12, 12, 12);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *open = new QPushButton(QStringLiteral("打开"), buttonFrame);
    open->setObjectName(QStringLiteral("openButton"));
    open->hide();
    auto *stop = new QPushButton(QStringLiteral("关闭"), buttonFrame);
    stop->setObjectName(QStringLiteral("stopButton"));
    stop->hide();
    buttons->addWidget(open);
    buttons->addWidget(stop);
    vertical->addWidget(buttonFrame);
}

QString UpdateManager::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return tr("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return tr("%1 KB").arg(bytes / 1024);
    return tr("%1 MB").arg(bytes / (1024 * 1024));
}

void UpdateManager::setPackages(const QList<updater::UpdatePackage> &packages)
{
    m_packages = packages;
    for (const updater::UpdatePackage &package : packages)
        qDebug().noquote() << "UpdateManager:: package" << package.name << package.url.toString();
    emit packagesSet();
    if (!m_downloadsEnabled) {
        m_current = packages.value(0);
        return;
    }
    m_failed = false;
    m_downloaded.clear();
    if (packages.isEmpty()) {
        qDebug() << "UpdateManager::setPackages  mapUpdatingPackageName_URL size is 0";
        failPackage(QStringLiteral("no package to install"), QStringLiteral("没有可安装的升级包"));
        return;
    }
    QDir().mkpath(m_downloadPath);
    m_pending.clear();
    for (const updater::UpdatePackage &package : packages) {
        const QString &name = package.name;
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
            || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
            failPackage(QStringLiteral("package name %1 is not a plain file name").arg(name.left(80)));
            return;
        }
        if (UpdaterStart::isReservedDownloadName(name)) {
            failPackage(QStringLiteral("package name %1 is reserved in download/").arg(name.left(80)));
            return;
        }
        // Nothing of an earlier run may pass for this run's download.
        QFile::remove(archivePath(name));
        QFile::remove(partPath(name));
        m_pending << package;
    }
    std::sort(m_pending.begin(), m_pending.end(),
        [](const updater::UpdatePackage &a, const updater::UpdatePackage &b) { return a.name < b.name; });
    startNext();
}

QList<updater::UpdatePackage> UpdateManager::packages() const
{
    return m_packages;
}

QStringList UpdateManager::downloadedArchives() const
{
    return m_downloaded;
}

QString UpdateManager::archivePath(const QString &name) const
{
    return m_downloadPath + QLatin1Char('/') + name + QStringLiteral(".zip");
}

QString UpdateManager::partPath(const QString &name) const
{
    return m_downloadPath + QLatin1Char('/') + name + QStringLiteral(".part");
}

void UpdateManager::startNext()
{
    m_current = m_pending.takeFirst();
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_label->setText(QStringLiteral("下载") + m_current.name);
    restartWriter();
    m_part.setFileName(partPath(m_current.name));
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failPackage(QStringLiteral("cannot write %1: %2").arg(m_part.fileName(), m_part.errorString()));
        return;
    }
    m_digest.reset();
    m_stored = 0;
    startDownload(m_current.url, 0);
    showNormal();
}

void UpdateManager::startDownload(const QUrl &address, int hop)
{
    qDebug().noquote() << "start download, key:" << m_current.name << " url:" << address.toString();
    QNetworkRequest request(address);
    request.setTransferTimeout(m_transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (address.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2);
        tls.setCiphers({ QSslCipher(QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256")),
            QSslCipher(QStringLiteral("ECDHE-RSA-AES128-SHA")) });
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!m_caCertificates.isEmpty())
            tls.setCaCertificates(tls.caCertificates() + m_caCertificates);
        request.setSslConfiguration(tls);
    }
    QNetworkReply *reply = m_networkManager->get(request);
    reply->setProperty("hop", hop);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &UpdateManager::updateProgress);
    connect(reply, &QNetworkReply::readyRead, this, &UpdateManager::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &UpdateManager::onFinished);
}

void UpdateManager::updateProgress(qint64 received, qint64 total)
{
    if (sender() && sender() != m_reply)
        return;
    if (total > 0) {
        m_progress->setRange(0, 100);
        m_progress->setValue(int(received * 100 / total));
        const QString text = QStringLiteral("下载") + m_current.name + QStringLiteral(" (") + sizeText(received)
            + QLatin1Char(' ') + tr("of") + QLatin1Char(' ') + sizeText(total) + QLatin1Char(')');
        // Progress arrives per network chunk; the label is laid out again only when its text changes.
        if (m_label->text() != text)
            m_label->setText(text);
    } else {
        m_progress->setRange(0, 0);
        m_label->setText(QStringLiteral("下载") + m_current.name);
    }
}

void UpdateManager::onReadyRead()
{
    if (sender() != m_reply || m_failed)
        return;
    // The body of a redirect answer is not the package.
    if (isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
        m_reply->readAll();
        return;
    }
    storeAvailable(m_reply);
}

void UpdateManager::restartWriter()
{
    m_writer.discard();
    m_written = 0;
    m_writebackFrom = 0;
    m_writer.restart();
}

bool UpdateManager::writeChunk(const QByteArray &chunk)
{
    if (m_part.write(chunk) != chunk.size())
        return false;
    m_written += chunk.size();
#ifdef Q_OS_LINUX
    // The disk starts on the package while it arrives, so that the sync before its verification has little left
    // to wait for; the sync itself still decides.
    constexpr qint64 kWritebackStep = 8 * 1024 * 1024;
    if (m_written - m_writebackFrom >= kWritebackStep && m_part.flush()) {
        ::sync_file_range(m_part.handle(), m_writebackFrom, m_written - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
        m_writebackFrom = m_written;
    }
#endif
    return true;
}

void UpdateManager::failWrite()
{
    failPackage(QStringLiteral("short write to %1: %2").arg(m_part.fileName(), m_part.errorString()));
}

bool UpdateManager::storeAvailable(QNetworkReply *reply)
{
    const QByteArray data = reply->readAll();
    if (data.isEmpty())
        return true;
    if (m_stored == 0)
        updater::killPoint("download");
    // A failed write shows at the next chunk or at the end, once the writer has reached it.
    if (!m_writer.ok()) {
        failWrite();
        return false;
    }
    m_writer.add(data);
    m_digest.addData(data);
    m_stored += data.size();
    return true;
}

void UpdateManager::onFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply != m_reply || m_failed)
        return;
    reply->disconnect(this);
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && isRedirect(status)) {
        const int hop = reply->property("hop").toInt() + 1;
        // Relative to the answering address; the typed header holds absolute addresses only.
        const QUrl target
            = reply->url().resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")), QUrl::StrictMode));
        const QUrl origin = m_current.url;
        if (hop > kMaxRedirects) {
            failPackage(QStringLiteral("more than %1 redirects for %2").arg(kMaxRedirects).arg(m_current.name));
            return;
        }
        if (!target.isValid() || target.scheme() != origin.scheme() || target.host() != origin.host()
            || target.port() != origin.port()) {
            failPackage(QStringLiteral("redirect of %1 to %2 refused: another scheme or host")
                            .arg(m_current.name, target.toString(QUrl::RemoveUserInfo)));
            return;
        }
        restartWriter();
        m_part.resize(0);
        m_part.seek(0);
        m_digest.reset();
        m_stored = 0;
        startDownload(target, hop);
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        failPackage(QStringLiteral("升级服务器返回失败: %1 (HTTP %2)").arg(reply->errorString()).arg(status));
        return;
    }
    if (!storeAvailable(reply))
        return;
    if (!m_writer.drain()) {
        failWrite();
        return;
    }
    // The last byte is on the disk before the archive takes its final name.
    if (!m_part.flush() || ::fsync(m_part.handle()) != 0) {
        failPackage(QStringLiteral("cannot write %1: %2").arg(m_part.fileName(), m_part.errorString()));
        return;
    }
    m_part.close();
    const QString archive = archivePath(m_current.name);
    if (m_stored == 0) {
        failPackage(archive + QStringLiteral(" 下载文件大小为0！"));
        return;
    }
    updater::killPoint("verify");
    const QString wrong = verify();
    if (!wrong.isEmpty()) {
        failPackage(QStringLiteral("package %1 refused: %2").arg(m_current.name, wrong),
            QStringLiteral("升级包%1校验失败，已取消升级").arg(m_current.name));
        return;
    }
    if (!QFile::rename(m_part.fileName(), archive)) {
        failPackage(QStringLiteral("cannot rename %1 to %2").arg(m_part.fileName(), archive));
        return;
    }
    m_downloaded << archive;
    emit sigOnePackageFinished();
}

QString UpdateManager::verify()
{
    const QString md5 = QString::fromLatin1(m_digest.md5Hex());
    const QString sha256 = QString::fromLatin1(m_digest.sha256Hex());
    if (m_current.md5.isEmpty() && m_current.sha256.isEmpty())
        return QStringLiteral("the description gives no digest");
    if (!m_current.sha256.isEmpty() && m_current.sha256.compare(sha256, Qt::CaseInsensitive) != 0)
        return QStringLiteral("SHA-256 %1, expected %2").arg(sha256, m_current.sha256.left(64));
    if (!m_current.md5.isEmpty() && m_current.md5.compare(md5, Qt::CaseInsensitive) != 0)
        return QStringLiteral("MD5 %1, expected %2").arg(md5, m_current.md5.left(32));
    return QString();
}

void UpdateManager::OnePackageFinished()
{
    if (m_pending.isEmpty()) {
        m_label->setText(QStringLiteral("解压文件中"));
        emit sigAllDownloaded();
        return;
    }
    startNext();
}

void UpdateManager::dropPartial()
{
    m_writer.discard();
    if (m_part.isOpen())
        m_part.close();
    if (!m_part.fileName().isEmpty())
        QFile::remove(m_part.fileName());
}

void UpdateManager::failPackage(const QString &logLine, const QString &boxText)
{
    if (m_failed)
        return;
    m_failed = true;
    m_pending.clear();
    qCritical().noquote() << logLine;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    dropPartial();
    updater::showMessage(
        this, QMessageBox::Information, QStringLiteral("升级失败"), boxText.isEmpty() ? kDownloadFailed : boxText);
    hide();
    emit sigUpdateFailed(logLine);
}

void UpdateManager::closeEvent(QCloseEvent *event)
{
    // Program files are being replaced: the run must reach its end.
    if (m_installing) {
        event->ignore();
        qWarning() << "the progress window stays open while the installation runs";
        return;
    }
    event->accept();
    // Closing while a package arrives cancels the run; what arrived so far goes.
    if (m_reply && !m_failed) {
        m_failed = true;
        m_pending.clear();
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        dropPartial();
        qWarning() << "download cancelled: the progress window was closed";
        emit sigUpdateFailed(QStringLiteral("download cancelled"));
    }
}

void UpdateManager::setBusy(const QString &text)
{
    m_label->setText(text);
    m_progress->setRange(0, 0);
}

void UpdateManager::on_installUpdate()
{
    if (!m_installEnabled || m_installing)
        return;
    m_installing = true;
    m_resuming = false;
    setBusy(QStringLiteral("解压文件中"));
    updater::Installer installer(m_programDir);
    installer.setLimits(m_limits);
    const QStringList archives = m_downloaded;
    // Only the archives this run downloaded and verified, never another zip lying in download/.
    QtConcurrent::run([this, installer, archives] { emit stagingDone(installer.stage(archives)); });
}

void UpdateManager::onStagingDone(const QString &error)
{
    if (!error.isEmpty()) {
        failInstall(error, kDownloadFailed);
        return;
    }
    if (updater::isOlderVariant()) {
        // This updater holds the client's lock since its start: no client of this install runs.
        onClientStopped();
        return;
    }
    setBusy(QStringLiteral("关闭HalvaneKal"));
    delete m_stopper;
    m_stopper = new ClientStopper(m_programDir, this);
    m_stopper->setIntervals(m_pollMs, m_termWaitMs, m_killWaitMs);
    connect(m_stopper, &ClientStopper::stopped, this, &UpdateManager::onClientStopped);
    connect(m_stopper, &ClientStopper::failed, this, &UpdateManager::onClientStopFailed);
    m_stopper->start();
}

void UpdateManager::onClientStopFailed(const QString &reason)
{
    failInstall(reason, kClientStillRuns);
}

void UpdateManager::onClientStopped()
{
    setBusy(QStringLiteral("安装更新中"));
    updater::Installer installer(m_programDir);
    const bool resuming = m_resuming;
    const QDateTime now = QDateTime::currentDateTime();
    QtConcurrent::run(
        [this, installer, resuming, now] { emit installDone(resuming ? installer.resume() : installer.install(now)); });
}

void UpdateManager::onInstallDone(const updater::Installer::Result &result)
{
    if (m_stopper)
        m_stopper->release();
    m_installing = false;
    if (m_resuming) {
        m_resuming = false;
        hide();
        emit sigResumeFinished(result);
        return;
    }
    if (!result.ok) {
        // Refused before any file changed, put back, or kept in the backups that the box names.
        const QString kept = result.stamp.isEmpty() ? QStringLiteral("程序文件未改动。")
            : result.rolledBack                     ? QStringLiteral("程序文件已恢复为升级前的版本。")
                                : QStringLiteral("升级前的文件保存在以_%1结尾的备份中。").arg(result.stamp);
        failInstall(result.error, QStringLiteral("安装升级失败：%1\n%2").arg(result.error.left(300), kept));
        return;
    }
    m_label->setText(QStringLiteral("安装完成"));
    m_progress->setRange(0, 100);
    m_progress->setValue(100);
    emit sigUpdateFinished();
}

void UpdateManager::failInstall(const QString &logLine, const QString &boxText)
{
    if (m_stopper)
        m_stopper->release();
    m_installing = false;
    failPackage(logLine, boxText);
}

void UpdateManager::resumeInstall()
{
    m_installing = true;
    m_resuming = true;
    setBusy(QStringLiteral("完成上次中断的升级"));
    showNormal();
    onStagingDone(QString());
}
