/*
 * Shows the login window and steers a login from typed input to the hidden window after success.
 * The constructor builds the form, reads the configuration and starts four services on threads of
 * their own, which it reaches mostly through queued signals. A press of the login button checks
 * the input and asks for the link; on_underlyingLinkConnectSucceed then sends the login request,
 * and on_replyLogin handles success and failure alike. The fields show their hints as ordinary
 * text, so code that reads a field has to compare it with the hint. The prf setting switches
 * between two forms of the window and decides which rows are visible.
 */
#include "UserLoginView.h"

#include "CodeArea.h"
#include "LoginInputRules.h"
#include "QuoteService.h"
#include "RememberedPassword.h"
#include "SecurityInfoCachingService.h"
#include "UserLoginService.h"
#include "lock/PasswordService.h"
#include "lock/ScreenLockService.h"
#include "startup/ClientConstants.h"
#include "startup/ClientResources.h"
#include "startup/ClientSettings.h"
#include "update/HalvaneUpdateService.h"
#include "update/UpdaterStart.h"

#include <HVMessageBox.h>
#include <PluginManager.h>
#include <PluginSpec.h>
#include <VexBusinessData.h>
#include <VexPluginGlobal.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// Grey marks a hint and black marks real input; showPrompt and eventFilter switch a field between
// the two.
const QString kGrey = QStringLiteral("color:rgb(99,99,99)");
const QString kBlack = QStringLiteral("color:black");
const QString kBuiltInTradePort = QStringLiteral("18092");

// The login window keeps its own look whichever skin the client wears.
const char kStyle[] = R"(
QWidget { background: transparent; color: #323232; }
QComboBox QAbstractItemView { background: white; color: #323232; selection-background-color: #F2F2F2;
    selection-color: #DC0C1B; }
#frame_backgroundPic { border-image: url(:/resource/image/login/login.png); border-top-left-radius: 15px;
    border-bottom-left-radius: 15px; }
#label_softwareName { color: white; font-size: 24px; font-weight: bold; }
#labelVersionType, #labelVersionID { color: rgba(255,255,255,220); font-size: 14px; }
#separator { background: rgba(255,255,255,150); }
#widget { background-color: #F5F5F5; border-top-right-radius: 15px; border-bottom-right-radius: 15px; }
#label_title { color: #323232; font-size: 20px; }
QLineEdit { background-color: #F5F5F5; border: none; border-bottom: 2px solid #E8E8E8; color: #323232;
    padding-left: 4px; }
QLineEdit:focus { border-bottom-color: #DC0C1B; }
#pushButton_sure { background-color: qlineargradient(x1: 0, y1: 0.5, x2: 1, y2: 0.5,stop: 0 rgba(220,12,27,255),
    stop: 1.0 rgba(255,122,103,255)); border-radius: 20px; color: white; font-size: 16px; }
#pushButton_reset { background: transparent; border: none; color: #646464; font-size: 14px; }
#pushButton_reset:hover { color: #DC0C1B; }
#pushButton_close { background: transparent; border: none; }
#widget_codeArea { background: white; border: 1px solid #F2F2F2; }
#label_trade_LI { color: rgba(50, 50, 50, 50); font-size: 12px; }
QCheckBox { color: #646464; font-size: 13px; }
QCheckBox::indicator { width: 14px; height: 14px; }
QCheckBox::indicator:unchecked { border: 1px solid #B4B4B4; border-radius: 2px; background: white; width: 12px;
    height: 12px; }
QCheckBox::indicator:checked { image: url(:/resource/image/login/checked.png); }
QCheckBox::indicator:disabled:checked { image: url(:/resource/image/login/checked.png); }
QComboBox { background: #F5F5F5; border: none; border-bottom: 2px solid #E8E8E8; color: #323232; padding-left: 6px; }
QComboBox::drop-down { border: none; width: 0px; }
)";

QLineEdit *makeField(QWidget *parent, const char *name, const QString &icon)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFixedHeight(40);
    field->addAction(QIcon(icon), QLineEdit::LeadingPosition);
    // With input methods off, composed text such as Chinese characters does not reach the field;
    // it takes plain key input.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    return field;
}

} // namespace

UserLoginView::UserLoginView(QWidget *parent, const QString &dir, const QString &tradeHost)
    : QMainWindow(parent)
    , programDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir)
    , builtInTradeHost(tradeHost.isEmpty() ? ClientSettings::defaultTradeHost() : tradeHost)
{
    // Comes first because buildForm loads pictures from the resource paths.
    ensureClientResources();
    // The window's kind first: changing the flags of a window that has children re-polishes all of them
    // through the style sheet, pictures and fonts included.
    setWindowFlag(Qt::FramelessWindowHint, true);
    setObjectName(QStringLiteral("loginView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Must come before readFromConfig, which writes to the version labels built here.
    buildForm();

    // Has no parent, since Qt refuses to move an object that has one to another thread.
    // startWorker arranges its deletion instead.
    loginService = new UserLoginService;
    // Connected ahead of the other signals because readFromConfig below already emits this one; a
    // later connection would miss it and the service would keep its default, false.
    connect(this, &UserLoginView::sigSecurityInfoUpdated, loginService, &UserLoginService::onSecurityInfoUpdated,
        Qt::QueuedConnection);
    startWorker(loginThread, loginService);

    readFromConfig();

    font.setPixelSize(14);
    // The box shows which kind of login is in force but is disabled, so the user cannot change it.
    // The row is hidden altogether when prf is off.
    if (prf) {
        comboBoxLoginWay->setView(new QListView(comboBoxLoginWay));
        comboBoxLoginWay->addItem(QStringLiteral("资金账号登录"), 0);
        comboBoxLoginWay->addItem(QStringLiteral("用户名登录"), 1);
        comboBoxLoginWay->setCurrentIndex(fundAccountMode ? 0 : 1);
        comboBoxLoginWay->setFont(font);
        comboBoxLoginWay->setEnabled(false);
        label->setStyleSheet(QStringLiteral("border-image: url(:/resource/image/login/loginWay.png);"));
    } else {
        widget_loginWay->hide();
    }

    // Direct connections run the slot on the emitting thread, here the window's, although the
    // service lives on loginThread. The slots that wait for the gateway are connected as queued
    // below, so that the window is not held up by them.
    connect(this, &UserLoginView::sigInitLogin, loginService, &UserLoginService::initLogin, Qt::DirectConnection);
    connect(this, &UserLoginView::sigConnect, loginService, &UserLoginService::connect, Qt::DirectConnection);
    connect(this, &UserLoginView::sigUnderLinkConnectStatus, loginService, &UserLoginService::on_UnderLinkConnectStatus,
        Qt::QueuedConnection);
    connect(this, &UserLoginView::sigRequestLogin, loginService, &UserLoginService::requestLogin, Qt::QueuedConnection);
    connect(loginService, &UserLoginService::sigUnderlyingLinkConnectSucceed, this,
        &UserLoginView::on_underlyingLinkConnectSucceed, Qt::QueuedConnection);
    connect(loginService, &UserLoginService::sigReplyLogin, this, &UserLoginView::on_replyLogin, Qt::QueuedConnection);
    connect(loginService, &UserLoginService::sigConnectLinkStatus, this, &UserLoginView::on_linkStatueUpdate,
        Qt::QueuedConnection);

    // Both direct: the session is set up and its connection started before the window goes on.
    emit sigInitLogin(serverIp, serverPort, serverUrl);
    emit sigConnect();

    pushButton_close->setIcon(QIcon(QStringLiteral(":/resource/image/login/closeTip.png")));
    pushButton_close->setIconSize(QSize(20, 20));

    // The event filter takes the hint out of a field when the user enters it. The destructor
    // removes it from the same three fields.
    for (QLineEdit *field : { lineEdit_userName, lineEdit_password, lineEdit_identifyCode }) {
        field->setFont(font);
        field->installEventFilter(this);
    }
    connect(lineEdit_userName, &QLineEdit::editingFinished, this, &UserLoginView::on_userNameEdittingFinished);
    // textEdited fires for the user's typing but not for setText, so putting a hint or a saved
    // value into a field does not start the input checks.
    connect(lineEdit_userName, &QLineEdit::textEdited, this, &UserLoginView::on_userNameEditting);
    // Hints must be readable, so the password field starts unmasked; it is masked once real input
    // is expected.
    lineEdit_password->setEchoMode(QLineEdit::Normal);
    connect(lineEdit_password, &QLineEdit::editingFinished, this, &UserLoginView::on_passwordEdittingFinished);
    connect(lineEdit_password, &QLineEdit::textEdited, this, &UserLoginView::on_passwordEditting);
    lineEdit_identifyCode->setEchoMode(QLineEdit::Normal);
    showPrompt(lineEdit_identifyCode, LoginConstants::CodeHint);
    connect(widget_codeArea, &CodeArea::clicked, this, &UserLoginView::on_codeArea_clicked);
    connect(lineEdit_identifyCode, &QLineEdit::editingFinished, this, &UserLoginView::on_identifyCodeEdittingFinished);
    connect(lineEdit_identifyCode, &QLineEdit::textEdited, this, &UserLoginView::on_identifyCodeEditting);

    QFont tipFont = label_loginTip->font();
    tipFont.setPixelSize(12);
    label_loginTip->setFont(tipFont);
    label_loginTip->setStyleSheet(QStringLiteral("color:red"));
    label_loginTip->setWordWrap(true);
    label_loginTip->setAlignment(Qt::AlignTop);
    label_loginTip->hide();
    label_loginTipPic->hide();
    // Stands until the service's first status report, which on_linkStatueUpdate turns into text.
    label_trade_LI->setText(QStringLiteral("网关连接中... "));

    // Queued signals copy their arguments by registered type, so the types have to be known before
    // the first such signal is sent.
    UserLoginService::registerMetaTypes();
    qRegisterMetaType<SMDLoginReq>("SMDLoginReq");
    qRegisterMetaType<QStringList>("QStringList");

    updateCheck = new HalvaneUpdateService(nullptr, programDir);
    startWorker(updateThread, updateCheck);
    qDebug() << "userloginView, pid:" << QThread::currentThreadId();
    connect(
        this, &UserLoginView::sigUpdateCheck, updateCheck, &HalvaneUpdateService::startDownload, Qt::QueuedConnection);
    connect(updateCheck, &HalvaneUpdateService::sigTerminateHalvaneKal, this, &UserLoginView::terminateHalvaneKal,
        Qt::QueuedConnection);
    connect(updateCheck, &HalvaneUpdateService::sigFinishInterruptedUpdate, this,
        &UserLoginView::finishInterruptedUpdate, Qt::QueuedConnection);

    quoteService = new QuoteService;
    startWorker(quoteThread, quoteService);
    connect(this, &UserLoginView::sigInitQuote, quoteService, &QuoteService::initQuote, Qt::QueuedConnection);
    connect(
        this, &UserLoginView::sigQuoteRequestLogin, quoteService, &QuoteService::requestLogin, Qt::QueuedConnection);

    // The path is the one checkSecurityInfoUpdated examines; the check and the service must agree
    // on the file.
    cacheService = new SecurityInfoCachingService(programDir + LoginConstants::SecurityInfoFile);
    startWorker(cacheThread, cacheService);
    // Carries the record array from the login thread to the cache thread. The receiving slot frees
    // it, so a second receiver must not be connected without giving it a copy of its own.
    connect(loginService, &UserLoginService::sigCachingSecurityInfo, cacheService,
        &SecurityInfoCachingService::onCachingSecurityInfo, Qt::QueuedConnection);
    connect(loginService, &UserLoginService::sigReadSecurityInfo, cacheService,
        &SecurityInfoCachingService::onReadSecurityInfo, Qt::QueuedConnection);
    // Closes the daily cycle: after the file is stored the window notes the day, and the next
    // start can use the file.
    connect(cacheService, &SecurityInfoCachingService::sigSecurityInfoCachingSucceeded, this,
        &UserLoginView::onSecurityInfoCachingSucceeded, Qt::QueuedConnection);

    if (!savedUserName.isEmpty()) {
        lineEdit_userName->setStyleSheet(kBlack);
        lineEdit_userName->setText(savedUserName);
    } else {
        showPrompt(lineEdit_userName, LoginConstants::UserNameHint);
    }
    // The saved password fills the field masked. With prf on, or when the stored text could not be
    // deciphered, savedPassword is empty and the hint is shown instead.
    if (rememberPassword && !savedPassword.isEmpty()) {
        lineEdit_password->setEchoMode(QLineEdit::Password);
        lineEdit_password->setStyleSheet(kBlack);
        lineEdit_password->setText(savedPassword);
    } else {
        showPrompt(lineEdit_password, LoginConstants::PasswordHint);
    }
    // From here on the password is taken from the field, so the member is no longer needed.
    wipeSecret(savedPassword);

    // Sent after the connections above are made; a signal emitted earlier would reach no one.
    emit sigUpdateCheck();
    emit sigInitQuote(quoteIp, quotePort, serverUrl);

    if (prf) {
        widget_loginSetting->hide();
    } else {
        // The code row starts hidden in this mode and appears after the first error, through
        // showLoginTip. With prf on it is visible from the start.
        widget_identifyCode->hide();
        checkBox_rememberPassword->setChecked(rememberPassword);
        connect(checkBox_rememberPassword, &QCheckBox::clicked, this, &UserLoginView::on_rememberPassword_clicked);
        checkBox_autoLogin->setChecked(autoLogin);
        connect(checkBox_autoLogin, &QCheckBox::clicked, this, &UserLoginView::on_autoLogin_clicked);
        // setChecked does not emit clicked, so the slot is called by hand to tie the remember box
        // to the restored state. It also writes the setting back to the file.
        on_autoLogin_clicked(autoLogin);
        label_loginTipPic->setPixmap(QPixmap(QStringLiteral(":/resource/image/login/LoginTip.png")));
        // Runs before the window is shown. The attempt still takes the same path as a press of the
        // button, with the same input checks.
        if (autoLogin && rememberPassword)
            on_pushButton_sure_clicked();
    }
}

UserLoginView::~UserLoginView()
{
    // The fields lose their focus while the base class tears them down; their signals must not reach this
    // half-destroyed window.
    for (QLineEdit *field : { lineEdit_userName, lineEdit_password, lineEdit_identifyCode }) {
        // Both ways into the window are cut: the event filter and the signals connected to its
        // slots.
        field->removeEventFilter(this);
        field->disconnect(this);
    }
    // Each worker finishes what it is doing, then goes with its thread; nothing runs on after the window.
    for (QThread *thread : { loginThread, quoteThread, cacheThread, updateThread }) {
        if (!thread)
            continue;
        thread->quit();
        // A QThread must not be deleted while it runs. quit() ends the event loop after the
        // current event, so a blocking gateway request holds the window's destruction up until it
        // returns.
        thread->wait();
        delete thread;
    }
}

// Takes the thread pointer by reference and fills it, so that the destructor finds each thread in
// its member. The service must be parentless and must not be used directly by the window
// afterwards, except through connections or calls meant for this thread.
void UserLoginView::startWorker(QThread *&thread, QObject *service)
{
    thread = new QThread;
    service->moveToThread(thread);
    // The service is deleted on its own thread as that thread ends, so no one else may delete it.
    connect(thread, &QThread::finished, service, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void UserLoginView::buildForm()
{
    // The window is 830 wide: a picture panel of 430 placed by hand, and an input panel of 400
    // with a column layout. mousePressEvent computes its drag area from these two widths, so a
    // change of layout moves that area too.
    setWindowTitle(QStringLiteral("userLoginView"));
    resize(830, 350);
    setMinimumSize(830, 350);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    frame_backgroundPic = new QFrame(central);
    frame_backgroundPic->setObjectName(QStringLiteral("frame_backgroundPic"));
    frame_backgroundPic->setGeometry(0, 0, 430, 350);
    label_companyLogo = new QLabel(frame_backgroundPic);
    label_companyLogo->setObjectName(QStringLiteral("label_companyLogo"));
    label_companyLogo->setPixmap(QPixmap(QStringLiteral(":/resource/image/common/logo.png")));
    label_companyLogo->setGeometry(40, 40, 48, 48);
    label_softwareName = new QLabel(QStringLiteral("专业投资交易系统"), frame_backgroundPic);
    label_softwareName->setObjectName(QStringLiteral("label_softwareName"));
    label_softwareName->setGeometry(100, 40, 300, 48);
    auto *line = new QFrame(frame_backgroundPic);
    line->setObjectName(QStringLiteral("separator"));
    line->setGeometry(40, 100, 240, 1);
    labelVersionType = new QLabel(frame_backgroundPic);
    labelVersionType->setObjectName(QStringLiteral("labelVersionType"));
    labelVersionType->setGeometry(40, 110, 80, 24);
    labelVersionID = new QLabel(QStringLiteral("v3.4.4"), frame_backgroundPic);
    labelVersionID->setObjectName(QStringLiteral("labelVersionID"));
    labelVersionID->setGeometry(120, 110, 160, 24);

    widget = new QWidget(central);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setGeometry(430, 0, 400, 350);
    pushButton_close = new QPushButton(widget);
    pushButton_close->setObjectName(QStringLiteral("pushButton_close"));
    pushButton_close->setGeometry(362, 10, 28, 28);
    // Without focus of its own, a click on the button does not take the focus from a field, so it
    // does not set off that field's editingFinished check.
    pushButton_close->setFocusPolicy(Qt::NoFocus);

    // The close button above is placed by hand and is not part of this column, so rows may appear
    // or vanish without moving it.
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(50, 40, 50, 8);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("账号登录"), widget);
    title->setObjectName(QStringLiteral("label_title"));
    column->addWidget(title);
    column->addSpacing(6);

    lineEdit_userName = makeField(widget, "lineEdit_userName", QStringLiteral(":/resource/image/login/userName.png"));
    column->addWidget(lineEdit_userName);
    lineEdit_password = makeField(widget, "lineEdit_password", QStringLiteral(":/resource/image/login/password.png"));
    column->addWidget(lineEdit_password);

    widget_identifyCode = new QWidget(widget);
    widget_identifyCode->setObjectName(QStringLiteral("widget_identifyCode"));
    auto *codeRow = new QHBoxLayout(widget_identifyCode);
    codeRow->setContentsMargins(0, 0, 0, 0);
    lineEdit_identifyCode = makeField(
        widget_identifyCode, "lineEdit_identifyCode", QStringLiteral(":/resource/image/login/verifyingCode.png"));
    codeRow->addWidget(lineEdit_identifyCode);
    widget_codeArea = new CodeArea(widget_identifyCode);
    widget_codeArea->setObjectName(QStringLiteral("widget_codeArea"));
    widget_codeArea->setFixedSize(70, 25);
    // As with the close button, a click for a new code leaves the focus, and with it the field
    // checks, alone.
    widget_codeArea->setFocusPolicy(Qt::NoFocus);
    codeRow->addWidget(widget_codeArea);
    column->addWidget(widget_identifyCode);

    // This row and the next are alternatives: the constructor hides widget_loginWay when prf is
    // off and widget_loginSetting when it is on.
    widget_loginWay = new QWidget(widget);
    widget_loginWay->setObjectName(QStringLiteral("widget_loginWay"));
    auto *wayRow = new QHBoxLayout(widget_loginWay);
    wayRow->setContentsMargins(4, 0, 0, 0);
    label = new QLabel(widget_loginWay);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedSize(18, 18);
    wayRow->addWidget(label);
    comboBoxLoginWay = new QComboBox(widget_loginWay);
    comboBoxLoginWay->setObjectName(QStringLiteral("comboBoxLoginWay"));
    comboBoxLoginWay->setFixedHeight(32);
    wayRow->addWidget(comboBoxLoginWay, 1);
    label_2 = new QLabel(widget_loginWay);
    label_2->setObjectName(QStringLiteral("label_2"));
    wayRow->addWidget(label_2);
    column->addWidget(widget_loginWay);

    widget_loginSetting = new QWidget(widget);
    widget_loginSetting->setObjectName(QStringLiteral("widget_loginSetting"));
    auto *settingRow = new QHBoxLayout(widget_loginSetting);
    settingRow->setContentsMargins(0, 0, 0, 0);
    checkBox_rememberPassword = new QCheckBox(QStringLiteral("记住密码"), widget_loginSetting);
    checkBox_rememberPassword->setObjectName(QStringLiteral("checkBox_rememberPassword"));
    settingRow->addWidget(checkBox_rememberPassword);
    settingRow->addStretch();
    checkBox_autoLogin = new QCheckBox(QStringLiteral("自动登录"), widget_loginSetting);
    checkBox_autoLogin->setObjectName(QStringLiteral("checkBox_autoLogin"));
    settingRow->addWidget(checkBox_autoLogin);
    column->addWidget(widget_loginSetting);

    // The tip line keeps its height, so that the buttons do not jump when it appears.
    auto *tipRow = new QWidget(widget);
    tipRow->setFixedHeight(30);
    label_loginTipPic = new QLabel(tipRow);
    label_loginTipPic->setObjectName(QStringLiteral("label_loginTipPic"));
    label_loginTipPic->setGeometry(0, 2, 14, 14);
    // This text is a placeholder; showTip replaces it before the label is shown.
    label_loginTip = new QLabel(QStringLiteral("用户名或密码错误"), tipRow);
    label_loginTip->setObjectName(QStringLiteral("label_loginTip"));
    label_loginTip->setGeometry(20, 1, 280, 29);
    column->addWidget(tipRow);

    auto *buttons = new QHBoxLayout;
    pushButton_sure = new QPushButton(QStringLiteral("确定"), widget);
    pushButton_sure->setObjectName(QStringLiteral("pushButton_sure"));
    pushButton_sure->setFixedHeight(40);
    pushButton_sure->setAutoDefault(false);
    pushButton_sure->setDefault(false);
    buttons->addWidget(pushButton_sure, 1);
    pushButton_reset = new QPushButton(QStringLiteral("重置"), widget);
    pushButton_reset->setObjectName(QStringLiteral("pushButton_reset"));
    pushButton_reset->setFixedSize(60, 40);
    pushButton_reset->setAutoDefault(false);
    buttons->addWidget(pushButton_reset);
    column->addLayout(buttons);
    column->addStretch(1);

    widget_3 = new QWidget(widget);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    auto *statusRow = new QHBoxLayout(widget_3);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->addStretch();
    label_trade_LI = new QLabel(QStringLiteral("..."), widget_3);
    label_trade_LI->setObjectName(QStringLiteral("label_trade_LI"));
    label_trade_LI->setMinimumHeight(15);
    statusRow->addWidget(label_trade_LI);
    column->addWidget(widget_3);

    // Tab goes from the name to the password, then to the login button and to reset.
    setTabOrder(lineEdit_userName, lineEdit_password);
    setTabOrder(lineEdit_password, pushButton_sure);
    setTabOrder(pushButton_sure, pushButton_reset);
    // Set after the widgets exist and have their object names, because rules such as
    // #pushButton_sure find their widget by name. Renaming a widget means changing kStyle as well.
    setStyleSheet(QString::fromUtf8(kStyle));
    connect(pushButton_sure, &QPushButton::clicked, this, &UserLoginView::on_pushButton_sure_clicked);
    connect(pushButton_reset, &QPushButton::clicked, this, &UserLoginView::on_pushButton_reset_clicked);
    connect(pushButton_close, &QPushButton::clicked, this, &UserLoginView::on_pushButton_close_clicked);
}

void UserLoginView::readFromConfig()
{
    // Reading may also write: a corrected port and absent switches go back into the same file
    // through this object.
    QSettings settings(programDir + LoginConstants::ConfigFile, QSettings::IniFormat);
    version = settings.value(QStringLiteral("Login/version")).toString();
    serverIp = settings.value(QStringLiteral("Login/ip")).toString();
    serverPort = settings.value(QStringLiteral("Login/port")).toString();
    // A file that names the built-in host but another port is corrected and saved: a stored 9000
    // becomes 18092. For a different host the port stays as configured.
    if (serverIp == builtInTradeHost && serverPort != kBuiltInTradePort) {
        serverPort = kBuiltInTradePort;
        settings.setValue(QStringLiteral("Login/port"), serverPort);
    }

    // An absent switch is written with its default, so the file shows it from then on. A present
    // one counts as on if its integer value is not 0: "1" and "2" are on, while "yes" converts to
    // 0 and is off.
    const auto flag = [&settings](const QString &key, bool absentValue) {
        if (!settings.contains(key)) {
            settings.setValue(key, absentValue ? QStringLiteral("1") : QStringLiteral("0"));
            return absentValue;
        }
        return settings.value(key).toInt() != 0;
    };
    lockScreen = flag(QStringLiteral("Login/lockScreen"), true);
    lynxe = flag(QStringLiteral("Login/lynxe"), false);
    quote = flag(QStringLiteral("Login/quote"), false);
    prf = flag(QStringLiteral("Login/prf"), false);

    if (prf) {
        labelVersionType->setText(QStringLiteral("普通版"));
        fundAccountMode = true;
    } else {
        labelVersionType->setText(QStringLiteral("专业版"));
        fundAccountMode = false;
        // Absent values read as false here and, unlike the switches above, are not written back.
        // toBool also differs from the integer test: "yes" counts as true.
        rememberPassword = settings.value(QStringLiteral("Login/rememberPassword")).toBool();
        autoLogin = settings.value(QStringLiteral("Login/autoLogin")).toBool();
        const QString stored = settings.value(QStringLiteral("Login/password")).toString();
        if (rememberPassword && !stored.isEmpty()) {
            const RememberedPassword::Result result
                = RememberedPassword(programDir + LoginConstants::ConfigFile).decipher(stored);
            // On failure savedPassword stays empty, so the constructor shows the hint and the user
            // types the password again.
            if (result.ok)
                savedPassword = result.password;
            else
                qWarning().noquote() << result.error;
        }
    }

    // The lock service gets its copy of the switches here; it is not told about later edits of the
    // file by this class.
    ScreenLockService *lock = ScreenLockService::GetInstance();
    lock->setPrf(prf);
    lock->setLockScreen(lockScreen);
    lock->setLynxe(lynxe);
    lock->setQuote(quote);

    serverUrl = settings.value(QStringLiteral("Login/url")).toString();
    savedUserName = settings.value(QStringLiteral("Login/userName")).toString();
    // The file check runs now, on the window's thread, and the answer is queued to the login
    // service. Events from one thread to the same receiver keep their order, so the answer arrives
    // before any login request.
    emit sigSecurityInfoUpdated(
        checkSecurityInfoUpdated(settings.value(QStringLiteral("Login/SecurityInfoUpdateTime")).toString()));
    quoteIp = settings.value(QStringLiteral("Quote/ip")).toString();
    quotePort = settings.value(QStringLiteral("Quote/port")).toString();

    QFile installed(programDir + QStringLiteral("/updateConfig.json"));
    if (installed.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Text that is no JSON, or has no "all" object, gives empty values instead of a failure,
        // and the label then shows just "v". A missing file blanks the label.
        const QJsonObject all
            = QJsonDocument::fromJson(installed.readAll()).object().value(QStringLiteral("all")).toObject();
        const QString versionText = QStringLiteral("v") + all.value(QStringLiteral("latest_version")).toString();
        lock->setVersionInfo(versionText, all.value(QStringLiteral("update_info")).toString());
        labelVersionID->setText(versionText);
    } else {
        labelVersionID->setText(QString());
    }

    qDebug() << "UserLoginView:: "
             << "ip" << serverIp << "端口" << serverPort << "版本" << version << "URL" << serverUrl;
    qDebug() << "UserLoginView:: "
             << "行情ip" << quoteIp << "行情端口" << quotePort;

    // A second settings file, apart from the login configuration. Its prefixes go into
    // LoginInputRules::loginType with the typed name.
    QSettings prefixes(programDir + QStringLiteral("/settings"), QSettings::IniFormat);
    creditPrefixes = prefixes.value(QStringLiteral("creditprefix"), QStringLiteral("988")).toString();
    qDebug() << "credit prefix: " << creditPrefixes;
}

bool UserLoginView::checkSecurityInfoUpdated(const QString &updateTime)
{
    const QDate date = QDate::fromString(updateTime, LoginConstants::SecurityInfoDayFormat);
    const QFileInfo file(programDir + LoginConstants::SecurityInfoFile);
    const QDate today = QDate::currentDate();
    // Four conditions must hold: a readable day, that day being today, an existing file, and a
    // file that is not empty. A file noted yesterday is therefore turned down without being
    // opened, and requestLogin asks the gateway for the list. The last step can rename or delete
    // the file, so this method is more than a query.
    if (date.isValid() && date == today && file.exists() && file.size() > 0)
        return SecurityInfoCachingService::keepOnlyWholeCache(file.filePath());
    // A day in the future, as after the clock was set back, is warned about and treated like an
    // old one.
    if (date.isValid() && date > today)
        qWarning() << "SecurityUpdateTime should not be after today!";
    return false;
}

void UserLoginView::writeConfig(const QString &key, const QString &value)
{
    // The settings object lives for this one call, and its destructor writes the change out, so
    // the value does not wait for the window to close.
    QSettings settings(programDir + LoginConstants::ConfigFile, QSettings::IniFormat);
    settings.setValue(key, value);
}

void UserLoginView::onSecurityInfoCachingSucceeded()
{
    // Stored after the file was committed, never before. A day noted too early would make the next
    // start trust an older file.
    writeConfig(QStringLiteral("Login/SecurityInfoUpdateTime"),
        QDate::currentDate().toString(LoginConstants::SecurityInfoDayFormat));
}

void UserLoginView::ensurePluginsLoaded()
{
    if (pluginsDone)
        return;
    // Set before the loading starts, so a call that arrives while it is under way returns at once.
    // There are two callers: the timer from paintEvent and on_underlyingLinkConnectSucceed,
    // whichever comes first.
    pluginsDone = true;
    loadPlugins();
}

void UserLoginView::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The plug-ins (and the libraries only they need) load once this first picture is on the screen.
    if (!pluginsDone && !pluginsQueued) {
        // Painting happens many times; the flag lets just the first one queue the loading. The
        // zero timer fires after control is back in the event loop, not inside this paint.
        pluginsQueued = true;
        QTimer::singleShot(0, this, &UserLoginView::ensurePluginsLoaded);
    }
}

void UserLoginView::loadPlugins()
{
    // The identifier and the folder have to be set before loadPlugins, which searches by them.
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths({ QDir::cleanPath(programDir + QStringLiteral("/plugins")) });
    PluginManager::loadPlugins();
    if (PluginManager::hasError()) {
        qDebug() << "error loading plugins.";
        // A failed plug-in is logged and the login window carries on; the list below tells which
        // plug-ins have an instance.
        for (const QString &error : PluginManager::errorStrings())
            qWarning().noquote() << error;
    }
    for (const PluginSpec *spec : PluginManager::plugins())
        qInfo().noquote() << "plug-in" << spec->name() << spec->version() << (spec->plugin() ? "loaded" : "not loaded");
}

// --- updater start ---

int UserLoginView::askUpdate(const QString &text)
{
    HVMessageBox box(HVMessageBox::Information, QStringLiteral("提示"), text, 3, 0);
    box.setClosable(false);
    box.setWindowFlags(box.windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    // Blocks input to the other windows of the program until the question is answered. The callers
    // take the result 3 as consent and anything else as no.
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

void UserLoginView::endForUpdate()
{
    close();
    QCoreApplication::exit(0);
}

void UserLoginView::terminateHalvaneKal(QStringList list)
{
    // Without consent nothing changes and the client goes on with its present version.
    if (askUpdate(QStringLiteral("检查到新版本，点击将启动升级服务")) != 3)
        return;
    startUpdater(list);
}

void UserLoginView::finishInterruptedUpdate()
{
    if (askUpdate(QStringLiteral("上次升级未完成，点击将启动升级服务完成安装")) != 3)
        return;
    // Without arguments: the updater finds the journal and finishes (or rolls back) that installation first.
    startUpdater({});
}

void UserLoginView::startUpdater(const QStringList &arguments)
{
    // One updater per install: one that started since the check does the work and stops this client.
    if (UpdaterStart::isUpdaterRunning(programDir)) {
        qInfo() << "an updater of this install runs already; the client ends for it";
        // The client ends here without starting anything, just as it does after a successful start
        // below.
        endForUpdate();
        return;
    }
    QString error;
    if (UpdaterStart::start(arguments, programDir, &error)) {
        endForUpdate();
        return;
    }
    qWarning().noquote() << error;
    // If the start fails the user decides: consent ends the client so that the updater can be run
    // by hand, any other answer leaves the window in use.
    if (askUpdate(QStringLiteral("打开更新程序失败，请尝试手动运行%1更新").arg(UpdaterStart::programName())) == 3)
        endForUpdate();
}

// --- small window operations ---

void UserLoginView::on_pushButton_close_clicked()
{
    // Puts Qt's default message handler back before the window closes, so messages logged from
    // here on no longer go to an installed one.
    qInstallMessageHandler(nullptr);
    close();
}

void UserLoginView::on_rememberPassword_clicked(bool bChecked)
{
    rememberPassword = bChecked;
    writeConfig(QStringLiteral("Login/rememberPassword"), bChecked ? QStringLiteral("1") : QStringLiteral("0"));
}

void UserLoginView::on_autoLogin_clicked(bool bChecked)
{
    autoLogin = bChecked;
    writeConfig(QStringLiteral("Login/autoLogin"), bChecked ? QStringLiteral("1") : QStringLiteral("0"));
    // Automatic login needs a stored password, so it forces the remember box on and locks it.
    // setChecked does not emit clicked, hence the direct call that stores the setting. When
    // automatic login is switched off the box is unlocked but keeps its tick.
    if (bChecked) {
        checkBox_rememberPassword->setChecked(true);
        on_rememberPassword_clicked(true);
        checkBox_rememberPassword->setEnabled(false);
    } else {
        checkBox_rememberPassword->setEnabled(true);
    }
}

void UserLoginView::showPrompt(QLineEdit *field, const QString &prompt)
{
    // The hint would show as dots in a masked field. eventFilter masks the field again when it
    // removes the hint.
    if (field == lineEdit_password)
        field->setEchoMode(QLineEdit::Normal);
    field->setText(prompt);
    field->setStyleSheet(kGrey);
}

void UserLoginView::on_pushButton_reset_clicked()
{
    // The fields get their hints back instead of being emptied, because the hint is what marks a
    // field as not filled in.
    showPrompt(lineEdit_userName, LoginConstants::UserNameHint);
    showPrompt(lineEdit_password, LoginConstants::PasswordHint);
    label_loginTip->hide();
    label_loginTipPic->hide();
    showPrompt(lineEdit_identifyCode, LoginConstants::CodeHint);
    widget_codeArea->refreshCode();
}

void UserLoginView::on_codeArea_clicked()
{
    widget_codeArea->refreshCode();
}

void UserLoginView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->globalPos() - frameGeometry().topLeft();
        if (rect().contains(p)) {
            // The area where a press does not drag. At the built size it starts at x = 430 + 0 +
            // 40 = 470 and y = 40 and measures 320 by 270, so it covers the fields and buttons. A
            // press at (100, 100) drags the window, one at (500, 100) does not.
            const QRect interior(frame_backgroundPic->width() + rect().left() + 40, rect().top() + 40,
                widget->width() - 80, widget->height() - 80);
            if (!interior.contains(p)) {
                // The point inside the window that stays under the cursor. With an offset of (100,
                // 50) and the cursor at (520, 310), mouseMoveEvent puts the window at (420, 260).
                dragOffset = event->pos();
                dragging = true;
            }
        }
    }
    QMainWindow::mousePressEvent(event);
}

void UserLoginView::mouseMoveEvent(QMouseEvent *event)
{
    // The button state is tested as well as the flag, so a release that never reached this window
    // ends the drag at the next move.
    if (dragging && (event->buttons() & Qt::LeftButton))
        move(QCursor::pos() - dragOffset);
    else
        dragging = false;
    QMainWindow::mouseMoveEvent(event);
}

void UserLoginView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QMainWindow::mouseReleaseEvent(event);
}

// --- input checks and the login attempt ---

bool UserLoginView::isUserNameValid() const
{
    return LoginInputRules::isUserNameValid(lineEdit_userName->text());
}

bool UserLoginView::isPasswordValid() const
{
    return LoginInputRules::isPasswordValid(lineEdit_password->text());
}

void UserLoginView::setLoginButtonEnabled(bool enabled)
{
    // State and style change together: each state has its own style sheet, and a bare setEnabled
    // would leave the old look. Go through this method instead of enabling the button directly.
    pushButton_sure->setEnabled(enabled);
    pushButton_sure->setStyleSheet(
        enabled ? LoginConstants::LoginButtonEnabledStyle : LoginConstants::LoginButtonDisabledStyle);
}

void UserLoginView::accept()
{
    // Takes the tip away and allows a login. The input checks end either here or in reject, so the
    // tip and the button always agree after a check.
    label_loginTip->hide();
    label_loginTipPic->hide();
    setLoginButtonEnabled(true);
}

void UserLoginView::reject(const QString &text)
{
    label_loginTip->setText(text);
    showTip(text, true);
    // The button stays off until a later check accepts the input or on_replyLogin turns it back
    // on.
    setLoginButtonEnabled(false);
}

void UserLoginView::showTip(const QString &text, bool isError)
{
    label_loginTip->setText(text);
    label_loginTip->show();
    if (isError) {
        label_loginTip->setStyleSheet(QStringLiteral("color:red"));
        label_loginTipPic->show();
    } else {
        label_loginTip->setStyleSheet(QStringLiteral("color:green"));
        label_loginTipPic->hide();
    }
    // repaint draws at once instead of waiting for the event loop, so the text is visible even if
    // the caller keeps the thread busy afterwards.
    label_loginTip->repaint();
    label_loginTipPic->repaint();
}

void UserLoginView::showLoginTip(const QString &text, bool isError)
{
    qDebug().noquote() << "UserLoginView:showLoginTip:" << text;
    showTip(text, isError);
    if (isError) {
        // An error invalidates the code shown, so the next attempt needs the new one. In user-name
        // mode the code row also becomes visible here, which means that from the second attempt on
        // the code is checked as well.
        widget_codeArea->refreshCode();
        if (!fundAccountMode)
            widget_identifyCode->show();
    }
}

void UserLoginView::on_userNameEditting()
{
    // While the name is being typed the password alone is judged; the name may still be incomplete
    // and is checked when editing finishes. A password field that still shows its hint has not
    // been filled in yet and is no reason to complain.
    if (isPasswordValid() || lineEdit_password->text() == LoginConstants::PasswordHint)
        accept();
    else
        reject(QStringLiteral("密码不符合规范"));
}

void UserLoginView::on_userNameEdittingFinished()
{
    // There is no accept here: a valid name leaves the tip and the button as the last check set
    // them.
    if (!isUserNameValid())
        reject(QStringLiteral("用户名不符合规范"));
}

void UserLoginView::on_passwordEditting()
{
    if (isUserNameValid())
        accept();
    else
        reject(QStringLiteral("用户名不符合规范"));
    if (isPasswordValid())
        accept();
    else
        reject(QStringLiteral("密码不符合规范"));
}

void UserLoginView::on_passwordEdittingFinished()
{
    if (!isPasswordValid())
        reject(QStringLiteral("密码不符合规范"));
}

void UserLoginView::on_identifyCodeEditting()
{
    // Typing the code repeats the checks of the other two fields, name first, and shows one tip
    // for the first that fails. The code itself is compared when the button is pressed.
    if (!isUserNameValid())
        reject(QStringLiteral("用户名不符合规范"));
    else if (isPasswordValid())
        accept();
    else
        reject(QStringLiteral("密码不符合规范"));
}

void UserLoginView::on_identifyCodeEdittingFinished()
{
    // Leaving the field empty brings the hint back, which eventFilter removes again on the next
    // visit.
    if (lineEdit_identifyCode->text().isEmpty())
        showPrompt(lineEdit_identifyCode, LoginConstants::CodeHint);
}

bool UserLoginView::eventFilter(QObject *watched, QEvent *event)
{
    // Both events are needed: a field reached with Tab gets no mouse press, and a field that
    // already has the focus, as after a reset, gets no new FocusIn when clicked. Text other than
    // the hint is left alone.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        if (watched == lineEdit_userName && lineEdit_userName->text() == LoginConstants::UserNameHint) {
            lineEdit_userName->clear();
            lineEdit_userName->setStyleSheet(kBlack);
        } else if (watched == lineEdit_password && lineEdit_password->text() == LoginConstants::PasswordHint) {
            lineEdit_password->clear();
            // Masking starts before the first character is typed, so the password is not shown in
            // plain text.
            lineEdit_password->setEchoMode(QLineEdit::Password);
            lineEdit_password->setStyleSheet(kBlack);
        } else if (watched == lineEdit_identifyCode && lineEdit_identifyCode->text() == LoginConstants::CodeHint) {
            lineEdit_identifyCode->clear();
            lineEdit_identifyCode->setStyleSheet(kBlack);
        }
    } else if (event->type() == QEvent::KeyPress && watched == lineEdit_identifyCode && pushButton_sure->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            on_pushButton_sure_clicked();
    }
    // The event is passed on, so the field still handles the press, focus or key itself.
    return QMainWindow::eventFilter(watched, event);
}

void UserLoginView::on_pushButton_sure_clicked()
{
    const QString userName = lineEdit_userName->text();
    const QString password = lineEdit_password->text();
    // The hint counts as empty, as does a field with no text. These tests come before the code
    // test, so a missing name is reported even if the code is wrong too.
    if (userName.isEmpty() || userName == LoginConstants::UserNameHint) {
        showLoginTip(QStringLiteral("用户名为空"), true);
        return;
    }
    if (password.isEmpty() || password == LoginConstants::PasswordHint) {
        showLoginTip(QStringLiteral("密码为空"), true);
        return;
    }
    // isVisibleTo tells whether the row would be visible once the window is shown. isVisible would
    // be false during the automatic login from the constructor, where the window is not on the
    // screen yet. A hidden code row is not checked.
    if (lineEdit_identifyCode->isVisibleTo(this) && !widget_codeArea->checkCode(lineEdit_identifyCode->text())) {
        showLoginTip(QStringLiteral("验证码错误"), true);
        return;
    }
    showLoginTip(QStringLiteral("登录中..."), false);
    // Both buttons stay off until on_replyLogin turns them on. The link timeout ends there too, so
    // an attempt that is answered does not leave them locked.
    setLoginButtonEnabled(false);
    pushButton_reset->setEnabled(false);
    // Starts the chain: the service answers with on_underlyingLinkConnectSucceed, from where the
    // login request is sent.
    emit sigUnderLinkConnectStatus();
}

void UserLoginView::loginAs(const QString &userName, const QString &password)
{
    // Fills the form as a user would, including the masking and the black text, so the usual
    // checks see no difference.
    lineEdit_userName->setStyleSheet(kBlack);
    lineEdit_userName->setText(userName);
    lineEdit_password->setEchoMode(QLineEdit::Password);
    lineEdit_password->setStyleSheet(kBlack);
    lineEdit_password->setText(password);
    if (widget_identifyCode->isVisibleTo(this))
        lineEdit_identifyCode->setText(widget_codeArea->currentCode());
    // click() does nothing on a disabled button, so a call during a running attempt replaces the
    // fields but starts no second one.
    pushButton_sure->click();
}

void UserLoginView::on_underlyingLinkConnectSucceed(bool ok)
{
    if (!ok) {
        // A failed link takes the same way back as a failed login. The -1 is never used, since the
        // model matters only on success.
        on_replyLogin(false, -1, QStringLiteral("连接失败，请重试！"), {});
        return;
    }
    // What the plug-ins publish must be there before the gateway's answers to a login come in.
    ensurePluginsLoaded();
    // The name and password are read from the fields again rather than passed along from the
    // button press, so the fields must still hold them when the link answer arrives.
    const int type = LoginInputRules::loginType(fundAccountMode, lineEdit_userName->text(), creditPrefixes);
    TSLoginParamField param = LoginInputRules::loginParam(
        lineEdit_userName->text(), lineEdit_password->text(), type, QDateTime::currentSecsSinceEpoch());
    emit sigRequestLogin(param, TSLoginReplyField {});
    // The queued signal has already copied param, so clearing the local password does not touch
    // the one on its way to the service.
    std::memset(param.PassWord, 0, sizeof param.PassWord);
}

void UserLoginView::on_replyLogin(bool bSucceed, int model, QString strFinalResult, QStringList uncheckedFundAccounts)
{
    if (!bSucceed) {
        // The window stays open with the typed values in place, and the buttons are turned on
        // below for another try.
        showLoginTip(strFinalResult, true);
    } else {
        loggedIn = true;
        QString password = lineEdit_password->text();
        const QString userName = lineEdit_userName->text();
        // The quote login uses the account name from the business data store, which the trade
        // login has filled by now, and not the text of the field.
        SMDLoginReq quoteLogin = LoginInputRules::quoteLoginReq(
            password, QString::fromUtf8(VexBusinessData::GetInstance()->GetLoginAccount().UserName));
        emit sigQuoteRequestLogin(quoteLogin);
        // As with the trade request, the queued copy is independent of this one.
        std::memset(quoteLogin.password, 0, sizeof quoteLogin.password);
        // The slow digest is derived on a pool thread; the screen lock needs it only minutes later.
        QtConcurrent::run([copy = password]() mutable {
            // The lambda holds a copy of its own, because this method wipes password further down,
            // possibly before the pool thread gets to run.
            PasswordService::GetInstance()->setPassword(copy);
            wipeSecret(copy);
        });
        emit sigLoginDone(userName, uncheckedFundAccounts);
        hide();
        // Needs the password, so it has to run before the wipe that follows.
        saveLoginInfo(userName, password, model);
        // Nothing needs the typed password any more: the digest, the session and the reconnect keep their own.
        wipeSecret(password);
        lineEdit_password->clear();
    }
    // Runs after success as well, so the hidden window is ready for use should it be shown again.
    setLoginButtonEnabled(true);
    pushButton_reset->setEnabled(true);
}

void UserLoginView::saveLoginInfo(const QString &userName, const QString &password, int loginType)
{
    writeConfig(QStringLiteral("Login/userName"), userName);
    if (prf) {
        // With prf on, the kind of login is kept and no password is written: 1 is stored as "1",
        // any other type as "0".
        writeConfig(QStringLiteral("Login/loginModle"), loginType == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (rememberPassword) {
        // An empty password leaves the stored one untouched instead of replacing it with an
        // enciphered empty text.
        if (!password.isEmpty())
            writeConfig(QStringLiteral("Login/password"),
                RememberedPassword(programDir + LoginConstants::ConfigFile).encipher(password));
    } else {
        // Overwrites what an earlier login stored, so unticking the box removes the old password
        // at the next successful login.
        writeConfig(QStringLiteral("Login/password"), QString());
    }
}

void UserLoginView::on_linkStatueUpdate(bool bLink)
{
    // Called on each status report, not just on a change, so the label also goes back to
    // "connecting" when an established link is lost.
    label_trade_LI->setText(bLink ? QStringLiteral("网关连接成功  ") : QStringLiteral("网关连接中... "));
}
