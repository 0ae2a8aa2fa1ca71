#include "Window.h"

#include "UpdateManager.h"
#include "UpdaterMessages.h"
#include "UpdaterVariant.h"

#include <ProgramPath.h>

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QSpacerItem>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kDescriptionFile = QStringLiteral("updateConfig.json");
// The client's program in this install, started by its absolute path only.
const QString kClientProgram = QStringLiteral("HalvaneKal");

} // namespace

Window::Window(const QMap<QString, QString> &packages, QWidget *parent, const QString &programDir)
    : QMainWindow(parent)
    , m_updateManager(UpdateManager::instance())
    , m_programDir(programDir.isEmpty() ? vex::programDirectory() : programDir)
    , m_packageMode(!packages.isEmpty())
{
    m_downloadPath = m_programDir + QStringLiteral("/download");
    m_updateManager->setProgramDir(m_programDir);
    buildForm();
    setWindowFlags(windowFlags() | Qt::Dialog);
    setWindowModality(Qt::WindowModal);
    connect(m_updateManager, &UpdateManager::sigUpdateFinished, this, &Window::showUpdateInfo);
    connect(m_updateManager, &UpdateManager::sigUpdateFailed, this, &Window::failRun);
}

Window::~Window() = default;

void Window::setTransferTimeout(int milliseconds)
{
    m_transferTimeoutMs = qMax(1, milliseconds);
}

void Window::buildForm()
{
    setObjectName(QStringLiteral("Window"));
    resize(500, 400);
    setMinimumSize(500, 400);
    setWindowTitle(QStringLiteral("HalvaneKal升级程序"));
    setStyleSheet(
        QStringLiteral("QMainWindow#Window { border-radius: 15px; }"
                       "QPushButton { outline: none; color: #80B2FF; padding-bottom: 4px; border: 1px solid #80B2FF;"
                       " border-radius: 6px; font-size: 16px; }"
                       "QPushButton:hover { background: #EAF2FF; }"
                       "QPushButton:pressed { background: #D5E5FF; }"
                       "QLabel { color: grey; font-weight: bold; font-size: 20px; }"));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *vertical = new QVBoxLayout(central);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(20);

    auto *header = new QFrame(central);
    header->setObjectName(QStringLiteral("frame_2"));
    header->setFrameShape(QFrame::NoFrame);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto *icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("label_2"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(64, 64));
    headerLayout->addWidget(icon);
    headerLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *titleFrame = new QFrame(header);
    titleFrame->setObjectName(QStringLiteral("frame_3"));
    titleFrame->setFrameShape(QFrame::NoFrame);
    auto *titleLayout = new QVBoxLayout(titleFrame);
    titleLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    auto *title = new QLabel(titleFrame);
    title->setObjectName(QStringLiteral("label_3"));
    title->setTextFormat(Qt::PlainText);
    title->setText(QStringLiteral("HalvaneKal升级"));
    titleLayout->addWidget(title);
    headerLayout->addWidget(titleFrame);
    headerLayout->addItem(new QSpacerItem(37, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addWidget(header);

    // The notes come from the server: plain text, never rich text or links.
    m_changelog = new QTextBrowser(central);
    m_changelog->setObjectName(QStringLiteral("changelogText"));
    m_changelog->setReadOnly(true);
    m_changelog->setAcceptRichText(false);
    m_changelog->setOpenLinks(false);
    m_changelog->setOpenExternalLinks(false);
    vertical->addWidget(m_changelog);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *startButton = new QPushButton(QStringLiteral("启动"), central);
    startButton->setObjectName(QStringLiteral("pushButton"));
    startButton->setFixedSize(100, 45);
    auto *quitButton = new QPushButton(QStringLiteral("退出"), central);
    quitButton->setObjectName(QStringLiteral("pushButton_2"));
    quitButton->setFixedSize(100, 45);
    buttons->addWidget(startButton);
    buttons->addWidget(quitButton);
    vertical->addLayout(buttons);
    setCentralWidget(central);
    QMetaObject::connectSlotsByName(this);
}

bool Window::readSettings()
{
    m_settings = updater::readServerSettings(m_programDir + QStringLiteral("/config/config.ini"));
    if (!m_settings.caFile.isEmpty()) {
        const QString caPath = QDir(m_programDir).absoluteFilePath(m_settings.caFile);
        m_caCertificates = QSslCertificate::fromPath(caPath, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (m_caCertificates.isEmpty()) {
            fail(QStringLiteral("升级服务器的CA证书文件无法读取：%1").arg(m_settings.caFile),
                QStringLiteral("Update/caFile %1 holds no readable PEM certificate").arg(caPath));
            return false;
        }
        m_updateManager->setCaCertificates(m_caCertificates);
    }
    return true;
}

void Window::start()
{
    if (!readSettings())
        return;
    if (m_packageMode) {
        m_updateWholePackage = false;
        checkUpdate();
    } else {
        // The installed description stays: a failed fetch must not leave the install without it.
        m_updateWholePackage = true;
        requestUpdateConfig();
    }
}

void Window::startManualUpdate()
{
    if (!updater::askMessage(this, QMessageBox::Information, QString(), QStringLiteral("确认进行整包更新？"))) {
        close();
        endRun(Success);
        return;
    }
    m_packageMode = false;
    m_updateWholePackage = true;
    if (readSettings())
        requestUpdateConfig();
}

void Window::requestUpdateConfig()
{
    const QUrl url = updater::descriptionUrl(m_settings);
    if (!url.isValid()) {
        fail(QStringLiteral("文件下载失败，请稍后重试！！"),
            QStringLiteral("the update server's address in config/config.ini (Update/ip, Update/port) is not usable"));
        return;
    }
    qDebug().noquote() << "download url: " << url.toString();
    if (!m_networkManager) {
        m_networkManager = new QNetworkAccessManager(this);
        connect(m_networkManager, &QNetworkAccessManager::finished, this, &Window::onUpdateConfigReply);
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeoutMs);
    // A redirect could lead to plain HTTP or another host: the description is asked for at one fixed address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_settings.useHttps) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2);
        tls.setCiphers({ QSslCipher(QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256")),
            QSslCipher(QStringLiteral("ECDHE-RSA-AES128-SHA")) });
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!m_caCertificates.isEmpty())
            tls.setCaCertificates(tls.caCertificates() + m_caCertificates);
        request.setSslConfiguration(tls);
    }
    m_received.clear();
    m_abortReason.clear();
    QNetworkReply *reply = m_networkManager->get(request);
    reply->setReadBufferSize(64 * 1024);
    auto take = [this, reply] {
        if (!m_abortReason.isEmpty())
            return;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > kMaxDescriptionBytes || m_received.size() + reply->bytesAvailable() > kMaxDescriptionBytes) {
            m_abortReason = QStringLiteral("the update description exceeds %1 bytes").arg(kMaxDescriptionBytes);
            reply->abort();
            return;
        }
        m_received.append(reply->readAll());
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, take);
    connect(reply, &QNetworkReply::readyRead, this, take);
    // One deadline for the whole request: a server trickling a byte now and then never trips the silence bound.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, reply] {
        if (m_abortReason.isEmpty())
            m_abortReason = QStringLiteral("no complete answer within %1 ms").arg(m_transferTimeoutMs);
        reply->abort();
    });
    deadline->start(m_transferTimeoutMs);
}

void Window::onUpdateConfigReply(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->isOpen() && m_abortReason.isEmpty()) {
        if (m_received.size() + reply->bytesAvailable() > kMaxDescriptionBytes)
            m_abortReason = QStringLiteral("the update description exceeds %1 bytes").arg(kMaxDescriptionBytes);
        else
            m_received.append(reply->readAll());
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body shorter than announced ends as an error of the reply as well.
    if (!m_abortReason.isEmpty() || reply->error() != QNetworkReply::NoError || status != 200) {
        const QString why = !m_abortReason.isEmpty()   ? m_abortReason
            : reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                       : QStringLiteral("HTTP status %1").arg(status);
        m_received.clear();
        fail(QStringLiteral("文件下载失败，请稍后重试！！"),
            QStringLiteral("onUpdateConfigReply, update server return error, error code: %1").arg(why));
        return;
    }
    const QByteArray body = m_received;
    m_received.clear();
    if (!updater::removeTree(m_downloadPath)) {
        fail(QStringLiteral("download文件夹中有文件或文件夹被占用，请关闭后重试"));
        return;
    }
    QDir().mkpath(m_downloadPath);
    QSaveFile file(m_downloadPath + QLatin1Char('/') + kDescriptionFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        qDebug().noquote() << QStringLiteral("saveFile file: %1 open error!").arg(file.fileName());
    checkUpdate();
}

void Window::checkUpdate()
{
    const QString newPath = m_downloadPath + QLatin1Char('/') + kDescriptionFile;
    updater::UpdateDescription description;
    switch (updater::readDescription(newPath, &description)) {
    case updater::ReadResult::Missing:
        fail(QStringLiteral("打不开最新版本的updateConfig.json文件！"),
            QStringLiteral("Window::parseNewUpdateConfig() open file failed! filePath is: %1").arg(newPath));
        return;
    case updater::ReadResult::NotJson:
        fail(QStringLiteral("解析最新版本的updateConfig文件失败！"));
        return;
    case updater::ReadResult::Ok:
        break;
    }
    // Names and paths of the description build file names and addresses: one bad entry and nothing is requested.
    const QString hostile = updater::hostileEntry(description);
    if (!hostile.isEmpty()) {
        fail(QStringLiteral("最新版本的updateConfig文件中有不安全的条目，已取消升级！"),
            QStringLiteral("update refused: %1").arg(hostile));
        return;
    }
    m_latestVersion = description.latestVersion;
    m_updateInfo = description.updateInfo;

    const QString installedPath = m_programDir + QLatin1Char('/') + kDescriptionFile;
    updater::UpdateDescription installed;
    QString currentVersion = QStringLiteral("0.0");
    QMap<QString, QString> installedDigests;
    switch (updater::readDescription(installedPath, &installed)) {
    case updater::ReadResult::Missing:
        qDebug().noquote() << "Window::parseOriginUpdateConfig() open file failed! filePath is:" << installedPath;
        break;
    case updater::ReadResult::NotJson:
        updater::showMessage(
            nullptr, QMessageBox::Warning, QString(), QStringLiteral("解析当前版本的updateConfig文件失败！"));
        break;
    case updater::ReadResult::Ok:
        currentVersion = installed.latestVersion;
        for (auto it = installed.parts.cbegin(); it != installed.parts.cend(); ++it)
            installedDigests.insert(it.key(), it.value().md5);
        break;
    }
    m_displayedVersion = currentVersion;
    // Without package arguments the whole application is installed whatever is there: compared against "0.0".
    // The older variant compares with the installed version all the same.
    if (m_updateWholePackage && !updater::isOlderVariant()) {
        currentVersion = QStringLiteral("0.0");
        installedDigests.clear();
    }
    if (currentVersion.isEmpty())
        qDebug() << "Window::onUpdateConfigReply  当前版本号为空!";

    const updater::UpdateChoice choice
        = updater::choosePackages(description, currentVersion, installedDigests, m_updateWholePackage, m_settings);
    switch (choice.outcome) {
    case updater::UpdateChoice::NotNewer:
        updater::showMessage(nullptr, QMessageBox::Information, QString(), QStringLiteral("当前版本已经是最新"));
        endRun(Success);
        return;
    case updater::UpdateChoice::NotAvailable:
        updater::showMessage(nullptr, QMessageBox::Information, QString(), QStringLiteral("当前更新不可用！"));
        endRun(Success);
        return;
    case updater::UpdateChoice::NothingChanged:
        updater::showMessage(nullptr, QMessageBox::Information, QString(), QStringLiteral("当前版本已经是最新"));
        endRun(Success);
        return;
    case updater::UpdateChoice::Packages:
        break;
    }
    for (const updater::UpdatePackage &package : choice.packages) {
        if (!package.url.isValid()) {
            fail(QStringLiteral("文件下载失败，请稍后重试！！"),
                QStringLiteral("no usable address for package %1").arg(package.name));
            return;
        }
    }
    m_updateManager->setPackages(choice.packages);
}

void Window::showUpdateInfo()
{
    qDebug().noquote() << "updated from" << m_displayedVersion << "to" << m_latestVersion;
    showResult(QStringLiteral("已从 ") + m_displayedVersion + QStringLiteral("  更新至 ") + m_latestVersion
        + QStringLiteral("\n\n") + QStringLiteral("更新功能:\n") + updater::notesText(m_updateInfo));
}

void Window::showResumedInstall(const updater::Installer::Result &result)
{
    if (!result.ok && !result.rolledBack) {
        // Some old files could not be put back: no version to start is there.
        qCritical().noquote() << "the interrupted installation could not be finished:" << result.error;
        updater::showMessage(nullptr, QMessageBox::Information, QStringLiteral("升级失败"),
            QStringLiteral("上次中断的升级无法完成：%1").arg(result.error.left(300)));
        endRun(Failed);
        return;
    }
    // The installed description is the one of the version now in the program folder; the one it replaced lies in
    // its dated backup.
    const QString installedPath = m_programDir + QLatin1Char('/') + kDescriptionFile;
    updater::UpdateDescription installed;
    if (updater::readDescription(installedPath, &installed) != updater::ReadResult::Ok)
        installed = updater::UpdateDescription();
    if (!result.ok) {
        qCritical().noquote() << "the interrupted installation could not be finished:" << result.error
                              << "- the old version" << installed.latestVersion << "is back";
        m_resultExitCode = Failed;
        m_displayedVersion = m_latestVersion = installed.latestVersion;
        const QString version
            = installed.latestVersion.isEmpty() ? QString() : QLatin1Char(' ') + installed.latestVersion;
        showResult(QStringLiteral("上次中断的升级无法完成，程序文件已恢复为升级前的版本%1。\n\n"
                                  "点击“启动”运行该版本，或稍后重新运行升级。")
                       .arg(version));
        return;
    }
    updater::UpdateDescription before;
    if (result.stamp.isEmpty()
        || updater::readDescription(updater::Installer::backupName(installedPath, result.stamp), &before)
            != updater::ReadResult::Ok)
        before = updater::UpdateDescription();
    m_displayedVersion = before.latestVersion;
    m_latestVersion = installed.latestVersion;
    m_updateInfo = installed.updateInfo;
    qDebug().noquote() << "finished the interrupted installation: updated from" << m_displayedVersion << "to"
                       << m_latestVersion;
    QString change;
    if (!m_displayedVersion.isEmpty() && !m_latestVersion.isEmpty())
        change = QStringLiteral("已从 ") + m_displayedVersion + QStringLiteral("  更新至 ") + m_latestVersion;
    else if (!m_latestVersion.isEmpty())
        change = QStringLiteral("已更新至 ") + m_latestVersion;
    QString text = QStringLiteral("上次中断的升级已完成安装");
    if (!change.isEmpty())
        text += QStringLiteral("\n\n") + change;
    if (!m_updateInfo.isEmpty())
        text += QStringLiteral("\n\n更新功能:\n") + updater::notesText(m_updateInfo);
    showResult(text);
}

void Window::showResult(const QString &text)
{
    m_changelog->setPlainText(text);
    show();
    emit resultShown();
}

void Window::on_pushButton_clicked()
{
    // This install's client by its absolute path, in its own folder; never a program found on the search path.
    const QString client = QDir(m_programDir).absoluteFilePath(kClientProgram);
    if (QFileInfo(client).isFile() && QFileInfo(client).isExecutable()
        && QProcess::startDetached(client, {}, m_programDir)) {
        qDebug().noquote() << "started" << client;
        endRun(m_resultExitCode);
        return;
    }
    qWarning().noquote() << "cannot start" << client;
    updater::showMessage(this, QMessageBox::Warning, QString(),
        updater::isOlderVariant()
            ? QStringLiteral("启动客户端失败，请手动打开")
            : QStringLiteral("启动客户端失败，请手动打开运行HalvaneKal或手动运行halvaneKalUpdater2.0重新升级"));
}

void Window::on_pushButton_2_clicked()
{
    close();
}

void Window::closeEvent(QCloseEvent *event)
{
    event->accept();
    endRun(m_resultExitCode);
}

void Window::failRun(const QString &reason)
{
    qWarning().noquote() << "update failed:" << reason;
    endRun(Failed);
}

void Window::fail(const QString &boxText, const QString &logLine)
{
    if (!logLine.isEmpty())
        qWarning().noquote() << logLine;
    updater::showMessage(nullptr, QMessageBox::Warning, QString(), boxText);
    endRun(Failed);
}

void Window::endRun(int exitCode)
{
    if (m_ended)
        return;
    m_ended = true;
    emit runEnded(exitCode);
}
