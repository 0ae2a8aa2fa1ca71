/*
 * Runs the client's frameless main window: title bar, work area, status bar, skin menu and the
 * ways out of the program. A timer compares the state of the trade and quote links with the status
 * lamps and, on a drop, signals reconnect workers that live on their own threads. Pushes from the
 * login controller feed the ticker, the toasts and the kick-off dialog. An application-wide event
 * filter handles function keys and edge resizing, while the window's own mouse handlers move it by
 * the title bar. Closing asks first unless quitWithoutAsking was set, and the destructor brings
 * the workers back before it ends their threads.
 */
#include "MainWindow.h"

#include "CheckWindowFrame.h"
#include "FundAccountCheckingView.h"
#include "ScrollLineEdit.h"
#include "SliderWindow.h"
#include "lock/ScreenLockService.h"
#include "session/KickedOffDialog.h"
#include "session/LoginModuleControllor.h"
#include "session/QCReconnectService.h"
#include "session/StatusLabel.h"
#include "session/TCReconnectService.h"
#include "session/VexPickThread.h"
#include "settings/SettingWidget.h"

#include <ClientConfig.h>
#include <HVMessageBox.h>
#include <HVToolTips.h>
#include <MessageIdentifiers.h>
#include <SkinChangeInterface.h>
#include <VexBizLogic.h>
#include <VexQuoteLogic.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

Q_LOGGING_CATEGORY(lcMainWindow, "vex.client.mainwindow")

namespace {

// These two paths are also the values stored under Login/skin in the configuration file.
const QString kDarkSkin = QStringLiteral(":/resource/qss/client.qss");
const QString kLightSkin = QStringLiteral(":/resource/qss/skin_white.qss");
const QString kSeparator = QStringLiteral("        ");

// A missing key gives an invalid variant, which cannot convert; the result is then an empty map,
// and callers treat that as nothing to show.
QMap<qlonglong, QString> stampMap(const QVariant &value)
{
    if (value.canConvert<QMap<qlonglong, QString>>())
        return value.value<QMap<qlonglong, QString>>();
    return {};
}

// Only an object's own thread may move it. The reconnect workers are process-wide and may have been made on
// another thread (the login's); that thread then hands them over while its event loop runs.
void moveWorker(QObject *worker, QThread *target)
{
    QThread *own = worker->thread();
    if (own == target)
        return;
    if (own == QThread::currentThread()) {
        // Covers the plain case of a worker made on the calling thread. The target may still be
        // unstarted: events for the worker wait until its loop runs.
        worker->moveToThread(target);
    } else if (own != nullptr && own->isRunning()) {
        // Blocks until the owning thread has run the move, so on return the worker belongs to the
        // target. Using it for the current thread would deadlock, which the branch above rules
        // out.
        QMetaObject::invokeMethod(
            worker, [worker, target] { worker->moveToThread(target); }, Qt::BlockingQueuedConnection);
    } else {
        qCWarning(lcMainWindow) << "cannot hand" << worker->metaObject()->className() << "to its thread";
    }
}

void registerMonitorTypes()
{
    // The static makes the registration happen once, though the constructor calls this for each
    // window.
    static const int id = qRegisterMetaType<QMap<qlonglong, QString>>();
    Q_UNUSED(id);
}

} // namespace

// Opens the window and returns it. WA_DeleteOnClose makes it delete itself after an accepted
// close, so the caller must not delete it and must not use the pointer after that. The warning
// comes after the window is shown, so it has a visible parent.
MainWindow *MainWindow::openAfterLogin(const QString &name, const QStringList &uncheckedFundAccounts)
{
    auto *window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setUserName(name);
    window->showMaximized();
    window->warnUncheckedFundAccounts(uncheckedFundAccounts);
    return window;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // Has to precede buildForm() and the icon calls, which take their pictures from these
    // resources.
    initMainWindowResources();
    registerMonitorTypes();
    // Creates the widgets; nearly everything below uses pointers that are set in it.
    buildForm();
    toolButton_switchSkin->hide();
    applySkinStyle();
    setAttribute(Qt::WA_TranslucentBackground);
    // Without the system frame, moving, edge resizing and the three window buttons are handled by
    // this class.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);

    // The button shows window.png while the window is maximized and full_screen.png while it is
    // not. It starts with the first because openAfterLogin() shows the window maximized.
    btnMaximize->setIcon(QIcon(skinImage(QStringLiteral("window.png"))));
    btnMaximize->setIconSize(QSize(10, 10));
    btnClose->setIcon(QIcon(skinImage(QStringLiteral("close.png"))));
    btnClose->setIconSize(QSize(10, 10));
    btnMinimize->setIcon(QIcon(skinImage(QStringLiteral("minimize.png"))));
    btnMinimize->setIconSize(QSize(10, 10));
    label_TitleLogo->setPixmap(QPixmap(skinImage(QStringLiteral("logo.png"))));
    toolButton_switchSkin->setIcon(QIcon(skinImage(QStringLiteral("skin.png"))));
    toolButton_switchSkin->setIconSize(QSize(14, 14));
    toolButton_changingPassword->setIcon(QIcon(skinImage(QStringLiteral("setting.png"))));
    toolButton_changingPassword->setIconSize(QSize(14, 14));
    toolButton_fundAccountCheck->setIcon(QIcon(skinImage(QStringLiteral("account.png"))));
    toolButton_fundAccountCheck->setIconSize(QSize(14, 14));

    quitWithoutAsking = false;
    // Replaces the texts buildForm() gave the two version labels.
    labelVersionType->setText(
        ScreenLockService::GetInstance()->isPrf() ? QStringLiteral("普通版") : QStringLiteral("专业版"));
    labelVersionID->setText(ScreenLockService::GetInstance()->latestVersionKey());

    m_settingWidget = new SettingWidget(this);
    m_settingWidget->hide();
    connect(m_settingWidget, &SettingWidget::sig_paramChanged, widget_main, &SliderWindow::sigT0ParamChanged);
    connect(m_settingWidget, &SettingWidget::sig_t0WorkParamChanged, widget_main, &SliderWindow::sigT0WorkParamChanged);
    connect(m_settingWidget, &SettingWidget::sig_restartApp, this, &MainWindow::slotRestartApp);

    connect(widget_main, &SliderWindow::sigOpenfundAccountLogin, this, &MainWindow::slotOpenFundAccountLoginDialog);
    // Direct, so what hangs on widget_main's signal through direct connections has finished when
    // the emit returns and close() follows.
    connect(this, &MainWindow::sigT0WorkShutDown, widget_main, &SliderWindow::sigT0WorkShutDown, Qt::DirectConnection);
    // The signal carries a bare QKeyEvent pointer that is valid just while the event is being
    // handled. The connection must therefore stay direct, as it is between objects of one thread.
    connect(this, &MainWindow::sigKeyEvent, widget_main, &SliderWindow::sigKeyEvent);

    widget_TitleBar->installEventFilter(this);
    comboBox_UserName->setView(new QListView(comboBox_UserName));

    VexPickTask::GetInstance()->startPick(PickIntervals { 2, 2, 15, 15, 4, 15 });

    // Has no parent, so the destructor deletes it. The links are looked at every two seconds.
    m_lampTimer = new QTimer;
    m_lampTimer->start(2000);
    connect(m_lampTimer, &QTimer::timeout, this, &MainWindow::upDateConnectStatus);

    // The worker moves before the thread starts. Since it then lives on another thread than this
    // window, the default connection below is queued: the reconnect runs there and the window
    // stays responsive, and the failure signal comes back to the window's thread the same way.
    tradeReconnectThread = new QThread;
    moveWorker(TCReconnectService::GetInstance(), tradeReconnectThread);
    tradeReconnectThread->start(QThread::InheritPriority);
    connect(this, &MainWindow::sigTradeGateDisconnected, TCReconnectService::GetInstance(),
        &TCReconnectService::reconnectTradeGate);
    connect(TCReconnectService::GetInstance(), &TCReconnectService::sigTradeGateReconnectedFailed, this,
        &MainWindow::onTradeGateReconnectedFailed);

    quoteReconnectThread = new QThread;
    moveWorker(QCReconnectService::GetInstance(), quoteReconnectThread);
    quoteReconnectThread->start(QThread::InheritPriority);
    // Queued explicitly, though the differing threads would lead to the same.
    connect(this, &MainWindow::sigQuoteGateDisconnected, QCReconnectService::GetInstance(),
        &QCReconnectService::reconnectQuoteGate, Qt::QueuedConnection);
    connect(QCReconnectService::GetInstance(), &QCReconnectService::sigQuoteGateReconnectedFailed, this,
        &MainWindow::onQuoteGateReconnectedFailed, Qt::QueuedConnection);

    loginController = LoginModuleControllor::GetInstance();
    loginController->registerOnBus();
    // Queued because the slot runs a modal dialog: the emitter returns at once and does not wait
    // until the user has answered.
    connect(loginController, &LoginModuleControllor::signalOnKickOff, this, &MainWindow::on_kickedOff,
        Qt::QueuedConnection);
    // Direct on purpose here: the slot runs on the emitting thread, so a status change gets
    // through even while the worker's own thread is busy in a reconnect. A queued call would wait
    // for that to end. The slot must therefore cope with being called from a thread other than the
    // worker's.
    connect(loginController, &LoginModuleControllor::signalTCConnectionStatusUpdated, TCReconnectService::GetInstance(),
        &TCReconnectService::onTCConnectStatusUpdated, Qt::DirectConnection);
    connect(loginController, &LoginModuleControllor::signalQCConnectionStatusUpdated, QCReconnectService::GetInstance(),
        &QCReconnectService::onQCConnectStatusUpdated, Qt::DirectConnection);
    connect(
        loginController, &LoginModuleControllor::signalLynxoAiOnlineReply, this, &MainWindow::slotRecvLynxoAiOnline);
    connect(loginController, &LoginModuleControllor::signalLynxoRaiseCutPriceReply, this,
        &MainWindow::slotRecvLynxoRaiseCutPrice);

    lineEdit_yuliuxinxi->setScrollText(QString());
    // Gives both lamps their first state; upDateConnectStatus() reacts to changes against it, not
    // to the state as such.
    label_status_jiaoyizhandian->setConnected(VexBizLogic::GetInstance()->GetConnectStatus());
    label_status_hangqing->setConnected(VexQuoteLogic::GetInstance()->GetConnectStatus());

    connect(toolButton_switchSkin, &QToolButton::clicked, this, &MainWindow::slotToolbtnSwitchSkinClicked);
    initSkinMenu(toolButton_switchSkin);

    widget_statusBar->installEventFilter(this);
    widget_TitleBar->installEventFilter(this);
    // F1 to F12 and the frame's mouse handling need the events of every child of this window.
    qApp->installEventFilter(this);
}

// Undoes the constructor in a fixed order: sources of calls into this window first, then the
// workers, then their threads. The services are singletons that outlive the window, so they are
// disconnected and not deleted.
MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    VexPickTask::GetInstance()->stopPick();
    if (loginController != nullptr) {
        disconnect(loginController, nullptr, this, nullptr);
        loginController->unregisterFromBus();
        loginController = nullptr;
    }
    delete m_lampTimer;
    disconnect(TCReconnectService::GetInstance(), nullptr, this, nullptr);
    disconnect(QCReconnectService::GetInstance(), nullptr, this, nullptr);
    // The reconnect workers are process-wide: they come back to this thread before their threads end.
    moveWorker(TCReconnectService::GetInstance(), QThread::currentThread());
    // The workers' threads still run here, so moveWorker() takes its blocking path. A worker in
    // the middle of a reconnect holds up the destructor until that call is done.
    moveWorker(QCReconnectService::GetInstance(), QThread::currentThread());
    for (QThread *thread : { tradeReconnectThread, quoteReconnectThread }) {
        // quit() merely asks the loop to end; wait() makes sure it has, as deleting a QThread that
        // still runs aborts the program.
        thread->quit();
        thread->wait();
    }
    delete tradeReconnectThread;
    delete quoteReconnectThread;
}

// Kind 0 takes the dark folder, any other value the light one. With kind 0, close.png becomes
// ":/resource/image/darkblue/close.png".
QString MainWindow::skinImage(const QString &file) const
{
    const QString folder
        = SkinChangeInterface::getInstance()->skinKind != 0 ? QStringLiteral("lightblue") : QStringLiteral("darkblue");
    return QStringLiteral(":/resource/image/%1/%2").arg(folder, file);
}

// Builds the widget tree: a 32-pixel title bar, the work area and a 32-pixel status bar, stacked
// without gaps. The object names are what the selectors in applySkinStyle() match, so a name
// changed here must change there too.
void MainWindow::buildForm()
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(800, 600);
    setMinimumSize(800, 600);
    setWindowTitle(QStringLiteral("HalvaneKal"));
    setContextMenuPolicy(Qt::NoContextMenu);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *verticalLayout = new QVBoxLayout(central);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widget_TitleBar = new QWidget(central);
    widget_TitleBar->setObjectName(QStringLiteral("widget_TitleBar"));
    widget_TitleBar->setFixedHeight(32);
    widget_TitleBar->setCursor(Qt::ArrowCursor);
    auto *titleRow = new QHBoxLayout(widget_TitleBar);
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(8, 0, 0, 0);
    auto *left = new QHBoxLayout;
    left->setSpacing(10);
    label_TitleLogo = new QLabel(widget_TitleBar);
    label_TitleLogo->setObjectName(QStringLiteral("label_TitleLogo"));
    label_TitleLogo->setFixedSize(97, 20);
    label_TitleLogo->setScaledContents(true);
    label_TitleLogo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    left->addWidget(label_TitleLogo);
    auto *split = new QLabel(widget_TitleBar);
    split->setObjectName(QStringLiteral("label_titleSplitLine"));
    split->setFixedSize(1, 16);
    left->addWidget(split);
    auto label22 = [this](const QString &name, const QString &text) {
        auto *label = new QLabel(text, widget_TitleBar);
        label->setObjectName(name);
        label->setFixedHeight(22);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };
    auto *versions = new QHBoxLayout;
    versions->addWidget(label22(QStringLiteral("label_subTitleText"), QStringLiteral("专业投资交易系统")));
    labelVersionType = label22(QStringLiteral("labelVersionType"), QStringLiteral("普通版"));
    labelVersionID = label22(QStringLiteral("labelVersionID"), QStringLiteral("v3.4.4"));
    versions->addWidget(labelVersionType);
    versions->addWidget(labelVersionID);
    left->addLayout(versions);
    titleRow->addLayout(left);
    titleRow->addStretch();
    auto *right = new QHBoxLayout;
    // These buttons and the window buttons take no keyboard focus, so a click on them leaves it in
    // the work area, where the function-key test in eventFilter() looks for it.
    auto tool = [this](const QString &name) {
        auto *button = new QToolButton(widget_TitleBar);
        button->setObjectName(name);
        button->setFixedWidth(26);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        return button;
    };
    toolButton_switchSkin = tool(QStringLiteral("toolButton_switchSkin"));
    toolButton_fundAccountCheck = tool(QStringLiteral("toolButton_fundAccountCheck"));
    toolButton_fundAccountCheck->setToolTip(QStringLiteral("账号校验"));
    toolButton_changingPassword = tool(QStringLiteral("toolButton_changingPassword"));
    toolButton_changingPassword->setToolTip(QStringLiteral("系统设置"));
    right->addWidget(toolButton_switchSkin);
    right->addWidget(toolButton_fundAccountCheck);
    right->addWidget(toolButton_changingPassword);
    comboBox_UserName = new QComboBox(widget_TitleBar);
    comboBox_UserName->setObjectName(QStringLiteral("comboBox_UserName"));
    comboBox_UserName->setFixedSize(140, 22);
    right->addSpacing(6);
    right->addWidget(comboBox_UserName);
    right->addSpacing(6);
    auto windowButton = [this](const QString &name) {
        auto *button = new QPushButton(widget_TitleBar);
        button->setObjectName(name);
        button->setFixedWidth(40);
        button->setIconSize(QSize(9, 9));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    btnMinimize = windowButton(QStringLiteral("btnMinimize"));
    btnMaximize = windowButton(QStringLiteral("btnMaximize"));
    btnClose = windowButton(QStringLiteral("btnClose"));
    right->addWidget(btnMinimize);
    right->addWidget(btnMaximize);
    right->addWidget(btnClose);
    titleRow->addLayout(right);
    verticalLayout->addWidget(widget_TitleBar);

    widget_main = new SliderWindow(central);
    widget_main->setObjectName(QStringLiteral("widget_main"));
    widget_main->setMinimumSize(0, 0);
    // The stretch of 1 gives this widget the height the bars leave: 536 of 600 pixels at the
    // minimum size.
    verticalLayout->addWidget(widget_main, 1);

    widget_statusBar = new QWidget(central);
    widget_statusBar->setObjectName(QStringLiteral("widget_statusBar"));
    widget_statusBar->setFixedHeight(32);
    auto *statusRow = new QHBoxLayout(widget_statusBar);
    statusRow->setContentsMargins(8, 0, 12, 0);
    auto *reserved = new QHBoxLayout;
    auto *reservedLabel = new QLabel(QStringLiteral("用户预留信息"), widget_statusBar);
    reservedLabel->setObjectName(QStringLiteral("label_yuliuxinxi"));
    reservedLabel->setFixedHeight(24);
    lineEdit_yuliuxinxi = new ScrollLineEdit(widget_statusBar);
    lineEdit_yuliuxinxi->setObjectName(QStringLiteral("lineEdit_yuliuxinxi"));
    lineEdit_yuliuxinxi->setFixedSize(140, 22);
    lineEdit_yuliuxinxi->setReadOnly(true);
    reserved->addWidget(reservedLabel);
    reserved->addWidget(lineEdit_yuliuxinxi);
    statusRow->addLayout(reserved);
    lineEdit_sticker = new ScrollLineEdit(widget_statusBar);
    lineEdit_sticker->setObjectName(QStringLiteral("lineEdit_sticker"));
    lineEdit_sticker->setMaximumHeight(24);
    lineEdit_sticker->setReadOnly(true);
    statusRow->addWidget(lineEdit_sticker, 1);
    auto *quote = new QHBoxLayout;
    quote->setSpacing(10);
    label_status_hangqing = new StatusLabel(widget_statusBar);
    label_status_hangqing->setObjectName(QStringLiteral("label_status_hangqing"));
    label_status_hangqing->setFixedSize(8, 8);
    auto *quoteLabel = new QLabel(QStringLiteral("行情"), widget_statusBar);
    quoteLabel->setObjectName(QStringLiteral("label_hangqing"));
    quoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    quote->addWidget(label_status_hangqing);
    quote->addWidget(quoteLabel);
    statusRow->addLayout(quote);
    auto *trade = new QHBoxLayout;
    label_status_jiaoyizhandian = new StatusLabel(widget_statusBar);
    label_status_jiaoyizhandian->setObjectName(QStringLiteral("label_status_jiaoyizhandian"));
    label_status_jiaoyizhandian->setFixedSize(8, 8);
    auto *tradeLabel = new QLabel(QStringLiteral("交易站点"), widget_statusBar);
    tradeLabel->setObjectName(QStringLiteral("label_jiaoyizhandian"));
    tradeLabel->setMinimumWidth(50);
    trade->addSpacing(12);
    trade->addWidget(label_status_jiaoyizhandian);
    trade->addWidget(tradeLabel);
    statusRow->addLayout(trade);
    verticalLayout->addWidget(widget_statusBar);

    setCentralWidget(central);
    // findChildren() is recursive, so this also reaches what SliderWindow made in its constructor.
    // Widgets added later keep their own policy.
    for (QWidget *w : central->findChildren<QWidget *>())
        w->setContextMenuPolicy(Qt::NoContextMenu);

    // The slots are connected by hand. Their names also fit Qt's connect-by-name scheme, so a call
    // to connectSlotsByName() on top would make each click count twice.
    connect(btnMinimize, &QPushButton::clicked, this, &MainWindow::on_btnMinimize_clicked);
    connect(btnMaximize, &QPushButton::clicked, this, &MainWindow::on_btnMaximize_clicked);
    connect(btnClose, &QPushButton::clicked, this, &MainWindow::on_btnClose_clicked);
    connect(
        toolButton_changingPassword, &QToolButton::clicked, this, &MainWindow::on_toolButton_changingPassword_clicked);
    connect(
        toolButton_fundAccountCheck, &QToolButton::clicked, this, &MainWindow::on_toolButton_fundAccountCheck_clicked);
}

void MainWindow::applySkinStyle()
{
    // The bars of the frameless window take the skin's header colours; set once, the skin changes on restart.
    const bool dark = SkinChangeInterface::getInstance()->skinKind == 0;
    const QString bar = dark ? QStringLiteral("#181A1F") : QStringLiteral("#2F6DC4");
    const QString barText = dark ? QStringLiteral("#C8CBD6") : QStringLiteral("#FFFFFF");
    const QString line = dark ? QStringLiteral("#3A3E4D") : QStringLiteral("#8DB4EA");
    // %1 is the bar colour, %2 its text and %3 lines, borders and hover. The QToolButton and
    // ScrollLineEdit rules name no object, so they reach such widgets anywhere below this window.
    setStyleSheet(QStringLiteral(
        "QWidget#widget_TitleBar, QWidget#widget_statusBar { background-color: %1; }"
        "QWidget#widget_TitleBar QLabel, QWidget#widget_statusBar QLabel { color: %2; background: transparent; }"
        "QLabel#label_titleSplitLine { background-color: %3; }"
        "QLabel#labelVersionType, QLabel#labelVersionID { color: %2; }"
        "QPushButton#btnMinimize, QPushButton#btnMaximize, QPushButton#btnClose, QToolButton { border: none; "
        "background: transparent; }"
        "QPushButton#btnMinimize:hover, QPushButton#btnMaximize:hover, QToolButton:hover { background-color: %3; }"
        "QPushButton#btnClose:hover { background-color: #E81123; }"
        "QComboBox#comboBox_UserName { background-color: transparent; color: %2; border: 1px solid %3; }"
        "ScrollLineEdit { background-color: transparent; color: %2; border: none; }"
        "ScrollLineEdit#lineEdit_yuliuxinxi { border: 1px solid %3; }")
                      .arg(bar, barText, line));
}

// Inserts at the front and selects the entry; a further call adds a name and does not replace the
// earlier one.
void MainWindow::setUserName(const QString &name)
{
    comboBox_UserName->insertItem(0, QIcon(), name);
    comboBox_UserName->setCurrentIndex(0);
    userName = name;
}

void MainWindow::warnUncheckedFundAccounts(const QStringList &accounts)
{
    if (accounts.isEmpty())
        return;
    HVMessageBox::warnig(this, QStringLiteral("警告"),
        QStringLiteral("资金账号:") + accounts.join(QLatin1Char(','))
            + QStringLiteral("未绑定股东账号，请先进行校验！"),
        3, 0);
}

// When isLynxe() is false neither the toast nor monitorToastShown comes, while the ticker text has
// already been updated by the caller.
void MainWindow::showMonitorToast(const QString &title, const QStringList &lines)
{
    if (!ScreenLockService::GetInstance()->isLynxe())
        return;
    HVToolTips::popup1(title, this, QStringLiteral("HalvaneKal"), title, lines.join(QLatin1Char('\n')));
    emit monitorToastShown(title, lines);
}

// Merges the pushed messages into the ticker and tells whether the push was usable. An error code,
// a zero flag or an empty map gives false, and both callers then drop the rest of the push as
// well.
bool MainWindow::updateSticker(const QVariantMap &data)
{
    const int code = data.value(KEY_RESULT_CODE).toInt();
    const int flag = data.value(KEY_MONITOR_FLAG).toInt();
    const QMap<qlonglong, QString> messages = stampMap(data.value(KEY_MONITOR_VALUE_A));
    if (code != 0 || flag == 0 || messages.isEmpty())
        return false;
    // The map is keyed by stamp, so a message with a known stamp replaces the earlier text and
    // adds no entry.
    for (auto it = messages.cbegin(); it != messages.cend(); ++it)
        m_monitorMessages.insert(it.key(), it.value());
    // QMap is sorted by key, so begin() is the oldest stamp. With 10, 20 and 30 held and 40
    // arriving, 10 goes.
    while (m_monitorMessages.size() > 3)
        m_monitorMessages.erase(m_monitorMessages.begin());
    QString text;
    // Walks backwards for newest first: 40, 30, 20 in that example. cend() points past the last
    // entry, so the step back comes before the read.
    for (auto it = m_monitorMessages.cend(); it != m_monitorMessages.cbegin();) {
        --it;
        text += it.value() + kSeparator;
    }
    // A push that changes nothing leaves the ticker untouched. The function still returns true, so
    // the caller's toast is not affected.
    if (text != m_stickerText) {
        lineEdit_sticker->setScrollText(text);
        m_stickerText = text;
    }
    return true;
}

void MainWindow::slotRecvLynxoAiOnline(QVariantMap data)
{
    if (!updateSticker(data))
        return;
    // Here the list is plain text lines; the raise/cut price push carries a map of stamps under
    // the same key.
    showMonitorToast(QStringLiteral("Lynxo行情"), data.value(KEY_MONITOR_LIST).toStringList());
}

// Collects the diagnosis lines that are newer than the last push for the same fund account and
// shows them in one toast together with the earlier lines. The last stamp is kept per account, the
// collected lines are shared by all accounts.
void MainWindow::slotRecvLynxoRaiseCutPrice(QVariantMap data)
{
    const qlonglong stamp = qlonglong(data.value(KEY_MONITOR_VALUE_B).toULongLong());
    const QString fundAccount = data.value(KEY_FUND_ACCOUNT).toString();
    if (!updateSticker(data))
        return;
    const QMap<qlonglong, QString> items = stampMap(data.value(KEY_MONITOR_LIST));
    const qlonglong last = m_lastDiagnosisStamps.value(fundAccount, 0);
    // For an account without a stored stamp the clock serves as the limit, so older entries in its
    // first push are not announced.
    const qlonglong threshold = last != 0 ? last : QDateTime::currentDateTime().toMSecsSinceEpoch();
    QStringList fresh;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        // Strictly newer: with a limit of 1000 and items at 900, 1000 and 1100, just the last one
        // is added.
        if (it.key() > threshold)
            fresh << it.value();
    }
    if (!fresh.isEmpty()) {
        m_diagnosisLines << fresh;
        // A long session would otherwise grow the list, and every toast with it, without end.
        if (m_diagnosisLines.size() > MaxDiagnosisLines)
            m_diagnosisLines.erase(m_diagnosisLines.begin(), m_diagnosisLines.end() - MaxDiagnosisLines);
        showMonitorToast(QStringLiteral("Lynxo诊断"), m_diagnosisLines);
    }
    // Stored even when nothing was fresh. A push without a stamp stores 0, which brings the clock
    // back as the limit next time.
    m_lastDiagnosisStamps.insert(fundAccount, stamp);
}

void MainWindow::slotSendLynxoCompleted()
{
    // The stamps per account stay, so lines already shown are not collected again.
    m_diagnosisLines.clear();
}

void MainWindow::on_btnMinimize_clicked()
{
    showMinimized();
}

void MainWindow::on_btnMaximize_clicked()
{
    // The icon follows the new state here, as it does in the drag and double-click handlers;
    // another way of changing the state would have to set it too.
    if (isMaximized()) {
        showNormal();
        btnMaximize->setIcon(QIcon(skinImage(QStringLiteral("full_screen.png"))));
    } else {
        showMaximized();
        btnMaximize->setIcon(QIcon(skinImage(QStringLiteral("window.png"))));
    }
}

void MainWindow::on_btnClose_clicked()
{
    close();
}

// Shows the kick-off dialog once and closes the window if it returns 1. exec() runs a nested event
// loop in which further kick-off signals can arrive; kickOffShowing turns those away, so it must
// be set before exec().
void MainWindow::on_kickedOff(QVariantMap data)
{
    if (kickOffShowing)
        return;
    const int code = data.value(KEY_RESULT_CODE).toInt();
    auto *notice = new KickedOffDialog(this);
    kickOffShowing = true;
    // This code replaces the dialog's own text with one about faulty connection data; other codes
    // leave it as it is.
    if (code == -99)
        notice->setTipText(QStringLiteral("交易用户连接信息异常，请重新登录终端！"));
    ScreenLockService::GetInstance()->stopLock();
    const int result = notice->exec();
    notice->deleteLater();
    if (result == 1) {
        // Must be set before close(), because closeEvent() reads it to skip the question.
        quitWithoutAsking = true;
        emit sigT0WorkShutDown();
        close();
    }
    // Still valid after close(): WA_DeleteOnClose deletes through deleteLater(), so the object
    // lives until control is back in the event loop.
    kickOffShowing = false;
}

// Called by the lamp timer. Each lamp doubles as the memory of the last seen state, so a drop
// gives one toast and one reconnect signal, and later ticks with the link still down give none.
void MainWindow::upDateConnectStatus()
{
    const bool trade = VexBizLogic::GetInstance()->GetConnectStatus();
    const bool quote = VexQuoteLogic::GetInstance()->GetConnectStatus();
    // Say the trade link goes up, down, down, up. The second look reports the drop, the third does
    // nothing and the fourth just lights the lamp. If the link still needs a login, the fifth look
    // asks for it in the branch below.
    if (label_status_jiaoyizhandian->isConnected() != trade) {
        label_status_jiaoyizhandian->setConnected(trade);
        if (!trade) {
            HVToolTips::popup1(
                this, QStringLiteral("HalvaneKal"), QStringLiteral("重要"), QStringLiteral("交易网关断链！"));
            emit sigTradeGateDisconnected();
        }
    } else if (trade && VexBizLogic::GetInstance()->needsLogin() && !reloginAsked) {
        // The link dropped and came back between two looks of the lamp: it carries no session yet.
        reloginAsked = true;
        emit sigTradeGateDisconnected();
    }
    // Once a session exists again the request flag is cleared, so the next loss of session can be
    // reported. Until then reloginAsked keeps the two-second timer from asking over and over.
    if (!VexBizLogic::GetInstance()->needsLogin())
        reloginAsked = false;
    if (label_status_hangqing->isConnected() != quote) {
        label_status_hangqing->setConnected(quote);
        if (!quote) {
            HVToolTips::popup1(
                this, QStringLiteral("HalvaneKal"), QStringLiteral("重要"), QStringLiteral("行情网关断链！"));
            // The quote link has no login branch: a reconnect is asked for just when its lamp goes
            // out.
            emit sigQuoteGateDisconnected();
        }
    }
}

void MainWindow::onQuoteGateReconnectedFailed()
{
    HVMessageBox::warnig(this, QStringLiteral("警告"), QStringLiteral("行情网关重连失败"), 3, 0);
}

void MainWindow::onTradeGateReconnectedFailed()
{
    // Unlike a failed quote reconnect, which ends with the warning, this one goes on to restart
    // the client, as a new login is needed.
    HVMessageBox::warnig(this, QStringLiteral("警告"), QStringLiteral("交易网关重连失败，需重新登录。"), 3, 0);
    slotRestartApp();
}

void MainWindow::on_toolButton_changingPassword_clicked()
{
    if (m_settingWidget->isHidden()) {
        // Reloaded before the panel appears, so it opens with the present parameters and not with
        // those of its last showing.
        m_settingWidget->reloadT0Params();
        m_settingWidget->setVisible(true);
    } else {
        m_settingWidget->setVisible(false);
    }
}

void MainWindow::on_toolButton_fundAccountCheck_clicked()
{
    auto *view = new FundAccountCheckingView(this);
    view->show();
}

void MainWindow::slotToolbtnSwitchSkinClicked()
{
    skinMenu->move(QCursor::pos());
    skinMenu->show();
}

void MainWindow::slotOpenFundAccountLoginDialog(QString fundAccount)
{
    auto *view = new FundAccountCheckingView(this);
    // Done before the window is shown; an account that is not in its list leaves the first entry
    // selected.
    view->selectFundAccount(fundAccount);
    view->show();
}

// Ends the client so that main starts a new one. The flag comes first to keep closeEvent() from
// asking, then the shutdown signal while the widgets still exist, then the close. The exit code is
// what main gets back from the event loop and tells a restart from an ordinary end.
void MainWindow::slotRestartApp()
{
    quitWithoutAsking = true;
    emit sigT0WorkShutDown();
    close();
    QCoreApplication::exit(RestartExitCode);
}

void MainWindow::initSkinMenu(QToolButton *button)
{
    skinMenu = new QMenu(this);
    darkSkinAction = new QAction(QStringLiteral("深蓝风格"), skinMenu);
    darkSkinAction->setCheckable(true);
    lightSkinAction = new QAction(QStringLiteral("浅蓝风格"), skinMenu);
    lightSkinAction->setCheckable(true);
    skinActionGroup = new QActionGroup(this);
    skinActionGroup->setExclusive(true);
    skinActionGroup->addAction(darkSkinAction);
    skinActionGroup->addAction(lightSkinAction);
    skinMenu->addAction(darkSkinAction);
    skinMenu->addSeparator();
    skinMenu->addAction(lightSkinAction);
    button->setMenu(skinMenu);
    connect(skinMenu, &QMenu::triggered, this, &MainWindow::onSkinAction);

    // Dark is the default when the file or the entry is missing. A stored value that does not
    // contain client.qss ticks the light entry.
    QString skin = kDarkSkin;
    if (QFile::exists(ClientConfig::filePath())) {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        skin = settings.value(QStringLiteral("Login/skin"), kDarkSkin).toString();
    }
    (skin.contains(QLatin1String("client.qss")) ? darkSkinAction : lightSkinAction)->setChecked(true);
}

// Stores the chosen skin and offers a restart. QMenu::triggered comes from a user's choice, so the
// setChecked() call in initSkinMenu() does not lead here.
void MainWindow::onSkinAction(QAction *action)
{
    action->setChecked(true);
    // The choice is recognised by the entry's text, so the captions in initSkinMenu() and this
    // test must stay in step.
    const bool dark = action->text().contains(QStringLiteral("深蓝"));
    const QString sheet = dark ? kDarkSkin : kLightSkin;
    const QString name = dark ? QStringLiteral("深蓝风格") : QStringLiteral("浅蓝风格");
    {
        // The inner scope ends the QSettings object, which writes its changes out on destruction.
        // The value is thus stored before the question appears and before a new client could read
        // it.
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Login/skin"), sheet);
    }
    // Answer 1 restarts now; with any other the window keeps its present look and the stored skin
    // counts from the next start.
    const int answer = HVMessageBox::question(
        this, QStringLiteral("换肤"), QStringLiteral("“%1”皮肤已经更换，是否立即重启终端生效。").arg(name), 1, 2);
    if (answer == 1)
        slotRestartApp();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The paths that set this flag have already sent the shutdown signal, so it is not sent again
    // here.
    if (quitWithoutAsking) {
        QMainWindow::closeEvent(event);
        return;
    }
    const int answer
        = HVMessageBox::question(this, QStringLiteral("退出？"), QStringLiteral("您确定要退出当前系统吗？"), 1, 2);
    if (answer == 1) {
        emit sigT0WorkShutDown();
        QMainWindow::closeEvent(event);
    } else {
        // An ignored close event keeps the window open, and with it the object, since
        // WA_DeleteOnClose acts on an accepted close alone.
        event->ignore();
    }
}

// Gives the edges within borderWidth of a window-relative position, or none when the window cannot
// be resized. Were the border 5 pixels on an 800 by 600 window, x 0 to 4 would be left and 795 to
// 799 right, and (2, 598) would give left and bottom together.
Qt::Edges MainWindow::resizeEdgesAt(const QPoint &pos) const
{
    if (isFullScreen() || isMaximized())
        return {};
    const QScreen *screen = this->screen();
    const QRect frame = frameGeometry();
    if (screen != nullptr) {
        const QRect work = screen->availableGeometry();
        // A window that fills the work area is not resized by its edges.
        if (frame.height() == work.height() && frame.width() == work.width())
            return {};
    }
    const int b = borderWidth;
    const int w = frame.width();
    const int h = frame.height();
    Qt::Edges edges;
    if (pos.x() < b)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= w - b)
        edges |= Qt::RightEdge;
    if (pos.y() < b)
        edges |= Qt::TopEdge;
    else if (pos.y() >= h - b)
        edges |= Qt::BottomEdge;
    return edges;
}

bool MainWindow::inTitleBar(const QPoint &globalPos) const
{
    // The bar sits at the window's top-left corner without margins, so a position relative to the
    // window is also one relative to the bar.
    return widget_TitleBar->rect().contains(globalPos - frameGeometry().topLeft());
}

// Sets the resize cursor and starts edge resizing for the whole window, whichever child the event
// was meant for. True means the press was taken and the child must not see it. The caller passes
// just mouse moves and presses, which the cast to QMouseEvent relies on.
bool MainWindow::handleFrameMouse(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // The application filter also sees other windows, dialogs and objects that are no widgets;
    // those are left alone. The native handle is null until the window has been created.
    if (widget == nullptr || widget->window() != this || windowHandle() == nullptr)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // The event's own position is relative to the watched child, so it is taken by way of global
    // coordinates.
    const QPoint pos = mapFromGlobal(mouse->globalPos());
    const Qt::Edges edges = resizeEdgesAt(pos);
    if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        // The corners are tested by equality first; the single-edge tests further down would match
        // a corner as well and show a straight arrow.
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            setCursor(Qt::SizeFDiagCursor);
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            setCursor(Qt::SizeBDiagCursor);
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            setCursor(Qt::SizeHorCursor);
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        // A hover is not consumed, so the child under the cursor still gets its move.
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges != 0)
        return windowHandle()->startSystemResize(edges);
    return false;
}

// Sees the events of the whole application through the filter on qApp. Function keys are announced
// but not consumed; a press that starts an edge resize is the one event held back here.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == nullptr || event == nullptr)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // One look per key: the application filter sees the event again for each parent it propagates to.
        QWidget *focus = QApplication::focusWidget();
        if (widget != nullptr && widget->window() == this && (widget == focus || (focus == nullptr && widget == this))
            && key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12 && !key->isAutoRepeat()) {
            qCDebug(lcMainWindow) << "f1-f12 key down!!";
            // The F-key codes are consecutive, so the difference gives the number: Key_F3 - Key_F1
            // + 1 is 3, sent as "F3".
            emit widget_main->sigFilebasket(QStringLiteral("F%1").arg(key->key() - Qt::Key_F1 + 1));
        }
        if (watched == widget_TitleBar || watched == widget_statusBar)
            emit sigKeyEvent(key);
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
        if (handleFrameMouse(watched, event))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// A press gets here when the child under it did not accept it, so the title-bar buttons keep their
// clicks and the free area of the bar starts a drag.
void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && inTitleBar(event->globalPos())) {
        dragPos = event->pos();
        dragging = true;
    }
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QMainWindow::mouseReleaseEvent(event);
}

// Moves the window while the title bar is held. A maximized window is first restored, and a later
// move event goes on to the system move or, where the platform offers none, to the manual one.
void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        if (isMaximized()) {
            // Taken before the state changes, since geometry() must still be the maximized one.
            const double ratio = double(normalGeometry().width()) / double(geometry().width());
            setWindowState(Qt::WindowNoState);
            // Scales the grab point to the narrower window so it stays under the cursor. From 1920
            // to a normal width of 960 the ratio is 0.5, and a grab at x 1200 becomes 600.
            dragPos.setX(int(dragPos.x() * ratio));
            btnMaximize->setIcon(QIcon(skinImage(QStringLiteral("full_screen.png"))));
        } else if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
            // The window system moves the window from here on; no release reaches us.
            dragging = false;
        } else {
            // dragPos is the grab point inside the window, so subtracting it from the cursor gives
            // the new top-left corner.
            move(QCursor::pos() - dragPos);
        }
    }
    QMainWindow::mouseMoveEvent(event);
}

// Does the same as the maximize button, icon included, for a double click within the title bar.
void MainWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && inTitleBar(event->globalPos())) {
        if (isMaximized()) {
            setWindowState(Qt::WindowNoState);
            btnMaximize->setIcon(QIcon(skinImage(QStringLiteral("full_screen.png"))));
        } else {
            setWindowState(Qt::WindowMaximized);
            btnMaximize->setIcon(QIcon(skinImage(QStringLiteral("window.png"))));
        }
    }
}

// With WA_TranslucentBackground set, Qt fills no background, so the body is painted here, with
// 4-pixel rounded corners.
void MainWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    painter.setBrush(QColor(QStringLiteral("#101114")));
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 4, 4, Qt::AbsoluteSize);
    // Ended before the base class runs, as two painters must not be active on one widget at the
    // same time.
    painter.end();
    QMainWindow::paintEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Marks the window as mapped on each show, a return from the minimized state included, before
    // the base class handles the event.
    setAttribute(Qt::WA_Mapped, true);
    QMainWindow::showEvent(event);
}
