#include "HalvaneUpdateService.h"

#include "UpdaterStart.h"

#include <SingleInstanceLock.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

const QString kDescription = QStringLiteral("/updateConfig.json");
// Written by the updater while it replaces the program's files; its staged files and this journal lie in the
// download folder until the updater's next run finishes or rolls back the interrupted installation.
const QString kInstallJournal = QStringLiteral("/install.journal");
const QString kInstallWaits = QStringLiteral(
    "update check skipped: an interrupted installation (download/install.journal) waits for the updater");
const QString kUpdaterRuns
    = QStringLiteral("update check skipped: an updater of this install runs (HalvaneUpdaterTool.lock is held); "
                     "download/ left to it");

// The description as one JSON object; null when the text is not one.
QJsonObject readDescription(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = false;
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    *ok = true;
    return document.object();
}

} // namespace

HalvaneUpdateService::HalvaneUpdateService(QObject *parent, const QString &programDir)
    : QObject(parent)
{
    const QString base = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    programFolder = base;
    downloadDir = base + QStringLiteral("/download");
    installDir = base + QStringLiteral("/");
    configPath = base + QStringLiteral("/config/config.ini");
}

void HalvaneUpdateService::setTransferTimeout(int milliseconds)
{
    transferTimeoutMs = qMax(1, milliseconds);
}

void HalvaneUpdateService::readFromConfig()
{
    QSettings settings(configPath, QSettings::IniFormat);
    serverIp = settings.value(QStringLiteral("Update/ip")).toString();
    serverPort = settings.value(QStringLiteral("Update/port")).toString();
    relativePath = settings.value(QStringLiteral("Update/relativePath")).toString();
    // A private update server's CA, trusted besides the system's: its address is verified, never left unchecked.
    caCertificates.clear();
    const QString caFile = settings.value(QStringLiteral("Update/caFile")).toString();
    if (!caFile.isEmpty()) {
        caCertificates = QSslCertificate::fromPath(
            QDir(installDir).absoluteFilePath(caFile), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (caCertificates.isEmpty())
            qWarning().noquote() << "HalvaneUpdateService:: Update/caFile" << caFile << "holds no readable certificate";
    }
    bool sizeOk = false;
    const qint64 size = settings.value(QStringLiteral("Update/maxDescriptionBytes")).toLongLong(&sizeOk);
    maxDescriptionBytes = sizeOk && size > 0 ? size : kDefaultMaxDescriptionBytes;
    // Verified HTTPS unless the settings name plain HTTP explicitly; an unknown value stays on HTTPS.
    const QString proto = settings.value(QStringLiteral("Update/proto"), QStringLiteral("https")).toString().toLower();
    useTls = proto != QLatin1String("http");
    if (!useTls)
        qWarning() << "HalvaneUpdateService:: Update/proto=http: the update description is fetched over plain HTTP, "
                      "unverified";
    else if (proto != QLatin1String("https"))
        qWarning().noquote() << "HalvaneUpdateService:: unknown Update/proto" << proto << "- using https";
    qDebug() << "HalvaneUpdateService:: "
             << "ip: " << serverIp << " 端口:" << serverPort << " isSsl:" << (useTls ? 1 : 0);
}

void HalvaneUpdateService::startDownload()
{
    qDebug() << "startDownload, pid:" << QThread::currentThreadId();
    if (QFileInfo::exists(downloadDir + kInstallJournal)) {
        leaveToUpdater();
        return;
    }
    readFromConfig();
    if (!manager) {
        manager = new QNetworkAccessManager(this);
        connect(manager, &QNetworkAccessManager::finished, this, &HalvaneUpdateService::onUpdateConfigReply);
    }
    const QString pattern = useTls ? QStringLiteral("https://%1:%2/%3/download?filename=updateConfig.json")
                                   : QStringLiteral("http://%1:%2/%3/download?filename=updateConfig.json");
    QNetworkRequest request(QUrl(pattern.arg(serverIp, serverPort, relativePath)));
    request.setTransferTimeout(transferTimeoutMs);
    // A redirect could lead from HTTPS to plain HTTP; the server is asked for one fixed address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (useTls) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2);
        tls.setCiphers({ QSslCipher(QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256")),
            QSslCipher(QStringLiteral("ECDHE-RSA-AES128-SHA")) });
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!caCertificates.isEmpty())
            tls.setCaCertificates(tls.caCertificates() + caCertificates);
        request.setSslConfiguration(tls);
    }
    received.clear();
    abortReason.clear();
    QNetworkReply *reply = manager->get(request);
    // Read as it comes, so that Qt buffers little and the size can be checked on the way.
    reply->setReadBufferSize(64 * 1024);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > maxDescriptionBytes && abortReason.isEmpty()) {
            abortReason
                = QStringLiteral("onUpdateConfigReply 升级描述文件过大(%1 字节，上限 %2)，下次重启后更新检查...")
                      .arg(announced)
                      .arg(maxDescriptionBytes);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { takeReplyBytes(reply); });
    // One deadline for the whole check: a server that trickles a byte now and then never trips the time-out
    // of inactivity.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, reply] {
        if (abortReason.isEmpty()) {
            qWarning().noquote() << "update check: no complete answer within" << transferTimeoutMs << "ms";
            abortReason = QStringLiteral("onUpdateConfigReply 升级服务器返回失败，下次重启后更新检查...");
        }
        reply->abort();
    });
    deadline->start(transferTimeoutMs);
}

void HalvaneUpdateService::takeReplyBytes(QNetworkReply *reply)
{
    if (!abortReason.isEmpty())
        return;
    const qint64 room = maxDescriptionBytes - received.size();
    const qint64 available = reply->bytesAvailable();
    if (available > room) {
        abortReason = QStringLiteral("onUpdateConfigReply 升级描述文件过大(超过 %1 字节)，下次重启后更新检查...")
                          .arg(maxDescriptionBytes);
        reply->abort();
        return;
    }
    received.append(reply->read(available));
}

void HalvaneUpdateService::endCheck(const QString &reason)
{
    qDebug().noquote() << reason;
    emit sigCheckEnded(reason);
}

void HalvaneUpdateService::leaveToUpdater()
{
    if (UpdaterStart::isUpdaterRunning(programFolder)) {
        endCheck(kUpdaterRuns);
        return;
    }
    qDebug().noquote() << kInstallWaits + QStringLiteral("; asking to start it");
    emit sigFinishInterruptedUpdate();
}

void HalvaneUpdateService::onUpdateConfigReply(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->isOpen())
        takeReplyBytes(reply);
    if (!abortReason.isEmpty()) {
        received.clear();
        qWarning().noquote() << abortReason;
        endCheck(abortReason);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
        qDebug().noquote() << "update server:" << reply->errorString() << "HTTP" << status;
        endCheck(QStringLiteral("onUpdateConfigReply 升级服务器返回失败，下次重启后更新检查..."));
        return;
    }
    // Held from the emptying to the hand-over: an updater that starts meanwhile finds it taken and waits for the
    // next start, and one that runs already keeps its downloads.
    vex::SingleInstanceLock updaterGuard(UpdaterStart::lockPath(programFolder));
    switch (updaterGuard.tryLock()) {
    case vex::SingleInstanceLock::Acquired:
        break;
    case vex::SingleInstanceLock::HeldElsewhere:
        received.clear();
        endCheck(kUpdaterRuns);
        return;
    case vex::SingleInstanceLock::Unavailable:
        // No updater could run in this folder either; nothing is emptied on a guess.
        received.clear();
        qWarning().noquote() << "update check:" << updaterGuard.errorString();
        endCheck(QStringLiteral("update check skipped: the updater's lock cannot be taken; download/ left as it is"));
        return;
    }
    // Emptying the folder would take the interrupted installation's journal and staged files: its program
    // folder could then be neither finished nor put back.
    if (QFileInfo::exists(downloadDir + kInstallJournal)) {
        received.clear();
        updaterGuard.release();
        leaveToUpdater();
        return;
    }
    if (QFileInfo(downloadDir).exists() || QFileInfo(downloadDir).isSymLink()) {
        if (!removeDirectory(downloadDir))
            qDebug() << "Window::onUpdateConfigReply 删除下载文件夹失败!";
    }
    QDir().mkpath(downloadDir);

    const QString text = QString::fromUtf8(received);
    received.clear();
    if (text.isEmpty()) {
        endCheck(QStringLiteral("onUpdateConfigReply 升级服务器返回文件为空，下次重启后更新检查..."));
        return;
    }
    saveFile(downloadDir + kDescription, text.toUtf8());

    latestVersion.clear();
    updateAvailable = false;
    applicationUrl.clear();
    applicationMd5.clear();
    updateAll = false;
    newPackages.clear();
    parseNewUpdateConfig();
    currentVersion.clear();
    installedApplicationMd5.clear();
    installedPackages.clear();
    if (!parseOriginUpdateConfig()) {
        currentVersion = QStringLiteral("0.0");
        updateAll = true;
    }

    if (currentVersion.isEmpty()) {
        endCheck(QStringLiteral("Window::onUpdateConfigReply  当前版本号为空!"));
        return;
    }
    if (!isNewerVersion(latestVersion, currentVersion)) {
        endCheck(QStringLiteral("当前版本已经是最新"));
        return;
    }
    if (!updateAvailable) {
        endCheck(QStringLiteral("当前更新不可用"));
        return;
    }

    QStringList packages;
    if (updateAll) {
        if (installedApplicationMd5 != applicationMd5)
            packages << QStringLiteral("halvaneKal;") + applicationUrl;
    } else {
        comparePackageDigests();
        for (auto it = changedPackages.cbegin(); it != changedPackages.cend(); ++it)
            packages << it.key() + QLatin1Char(';') + it.value();
    }
    if (packages.isEmpty()) {
        endCheck(QStringLiteral("比较各包的MD5码，皆为最新"));
        return;
    }
    const QString problem = packageListProblem(packages);
    if (!problem.isEmpty()) {
        qWarning().noquote() << "update refused:" << problem;
        endCheck(QStringLiteral("update refused: ") + problem);
        return;
    }
    // The updater that the hand-over starts takes the guard itself.
    updaterGuard.release();
    emit sigTerminateHalvaneKal(packages);
}

QString HalvaneUpdateService::packageListProblem(const QStringList &packages) const
{
    for (const QString &entry : packages) {
        if (!UpdaterStart::isSafePackageArgument(entry))
            return QStringLiteral("unsafe package name %1").arg(entry.section(QLatin1Char(';'), 0, 0).left(80));
        // The description gives paths on the update server; the updater appends them to the server's address.
        if (!UpdaterStart::isSafeDownloadPath(entry.mid(entry.indexOf(QLatin1Char(';')) + 1)))
            return QStringLiteral("download path not allowed for %1").arg(entry.section(QLatin1Char(';'), 0, 0));
    }
    return QString();
}

bool HalvaneUpdateService::saveFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        qDebug().noquote() << QStringLiteral("saveFile file: %1 open error!").arg(path);
        return false;
    }
    return true;
}

bool HalvaneUpdateService::parseNewUpdateConfig()
{
    const QString path = downloadDir + kDescription;
    if (!QFile::exists(path)) {
        qDebug().noquote() << "Window::parseNewUpdateConfig() open file failed! filePath is:" << path;
        return false;
    }
    bool ok = false;
    const QJsonObject root = readDescription(path, &ok);
    if (!ok) {
        qDebug() << "解析当前版本的updateConfig文件失败！";
        return false;
    }
    const QJsonObject all = root.value(QStringLiteral("all")).toObject();
    latestVersion = all.value(QStringLiteral("latest_version")).toString();
    updateAvailable = all.value(QStringLiteral("update_available")).toBool();
    applicationUrl = all.value(QStringLiteral("application_url")).toString();
    applicationMd5 = all.value(QStringLiteral("application_MD5")).toString();
    updateAll = all.value(QStringLiteral("update_all")).toBool();
    const QJsonObject parts = root.value(QStringLiteral("part")).toObject();
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it) {
        const QJsonObject part = it.value().toObject();
        newPackages.insert(it.key(),
            { part.value(QStringLiteral("MD5")).toString(), part.value(QStringLiteral("download-url")).toString() });
    }
    return true;
}

bool HalvaneUpdateService::parseOriginUpdateConfig()
{
    const QString path = installDir + kDescription;
    if (!QFile::exists(path)) {
        qWarning() << "Window::parseOriginUpdateConfig() updateConfig.json not exists!!";
        return false;
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Window::parseOriginUpdateConfig() open file failed! filePath is:" << path;
        return false;
    }
    probe.close();
    bool ok = false;
    const QJsonObject root = readDescription(path, &ok);
    if (!ok) {
        qDebug() << "解析当前版本的updateConfig文件失败！";
        return false;
    }
    const QJsonObject all = root.value(QStringLiteral("all")).toObject();
    currentVersion = all.value(QStringLiteral("latest_version")).toString();
    installedApplicationMd5 = all.value(QStringLiteral("application_MD5")).toString();
    const QJsonObject parts = root.value(QStringLiteral("part")).toObject();
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
        installedPackages.insert(it.key(), it.value().toObject().value(QStringLiteral("MD5")).toString());
    return true;
}

bool HalvaneUpdateService::isNewerVersion(const QString &latest, const QString &current)
{
    const QStringList a = latest.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList b = current.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int common = qMin(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        const qlonglong x = a.at(i).toLongLong();
        const qlonglong y = b.at(i).toLongLong();
        if (x != y)
            return x > y;
    }
    return a.size() > b.size();
}

void HalvaneUpdateService::comparePackageDigests()
{
    changedPackages.clear();
    if (installedPackages.isEmpty()) {
        for (auto it = newPackages.cbegin(); it != newPackages.cend(); ++it)
            changedPackages.insert(it.key(), it.value().value(1));
        return;
    }
    for (auto it = installedPackages.cbegin(); it != installedPackages.cend(); ++it) {
        const auto found = newPackages.constFind(it.key());
        if (found != newPackages.cend() && found.value().value(0) != it.value())
            changedPackages.insert(it.key(), found.value().value(1));
    }
}

bool HalvaneUpdateService::removeDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A link in place of a folder goes, what it points at stays.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    bool ok = true;
    const QDir dir(path);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            ok = QFile::remove(entry.filePath()) && ok;
        else
            ok = removeDirectory(entry.filePath()) && ok;
    }
    return QDir().rmdir(path) && ok;
}
