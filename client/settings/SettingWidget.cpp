/*
 * Builds the settings dialog with its four pages, fills the controls from the lock service, the
 * INI file and the session, and writes a change to the file as soon as it is made. Controls are
 * loaded before their saving slots are connected, so opening the dialog does not run those slots.
 * Beside this runs the daily restart monitor: a timer polls towards a target time and emits
 * sig_restartApp when it is reached, leaving the restart itself to the receiver.
 */
#include "SettingWidget.h"

#include "SwitchButton.h"
#include "T0ParamWidget.h"
#include "T0WorkParamWidget.h"
#include "VersionWidget.h"
#include "lock/ScreenLockService.h"
#include "mainwindow/PasswordChangingView.h"
#include "startup/PluginListMgr.h"

#include <ClientConfig.h>
#include <SkinChangeInterface.h>
#include <ToolsUtils.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shared by all instances of the dialog; while it is empty, the system clock is used.
std::function<QDateTime()> g_clock;

QDateTime now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

// Gives "1" or "0", the form in which the constructor reads the switches back with toInt() == 1.
QString flag(bool on)
{
    return QStringLiteral("%1").arg(on ? 1 : 0);
}

// Opens the settings for one value only; the local QSettings object writes it out when it is
// destroyed at the end of the call.
void writeSetting(const QString &key, const QVariant &value)
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

// The texts are escaped because the result is shown as rich text. Position 0 is red, so a note
// that should begin plain needs an empty first run.
QString redNote(const QStringList &runs)
{
    // Runs alternate between red (even positions) and plain (odd positions).
    QString html;
    for (int i = 0; i < runs.size(); ++i) {
        html += i % 2 == 0 ? QStringLiteral("<span style=\"color:#ff0000;\">%1</span>").arg(runs.at(i).toHtmlEscaped())
                           : runs.at(i).toHtmlEscaped();
    }
    return html;
}

// The format is set explicitly; by default a QLabel guesses from the text whether it is rich text.
QLabel *noteLabel(const QString &html, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    return label;
}

// The switch comes in without a parent and belongs to the holder afterwards. The stretch behind it
// keeps it at the left edge when the grid cell is wider.
QWidget *switchHolder(SwitchButton *button, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    layout->addStretch();
    button->setParent(holder);
    return holder;
}

QLabel *rightLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// An empty function brings the system clock back. A running monitor keeps its current interval and
// sees the new clock at its next timeout.
void SettingWidget::setClock(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}

SettingWidget::SettingWidget(QWidget *parent)
    : HVCommonDialog(QStringLiteral("系统设置"), true, parent)
{
    // Has to come first: it creates the widgets behind the member pointers that the rest of the
    // constructor uses.
    QWidget *content = buildForm();
    const bool dark = SkinChangeInterface::getInstance()->skinKind == 0;
    // The rules select by object name, so they apply only as long as buildForm sets the same
    // names. All three colours go in with one arg call, and %1 is used twice, for the navigation
    // border and the separator line.
    content->setStyleSheet(QStringLiteral(
        "QScrollArea#scrollAreaSettingTabar { border: none; border-right: 1px solid %1; }"
        "QScrollArea#scrollAreaSettingTabar QPushButton { border: none; background: transparent; font-size: 14px; }"
        "QScrollArea#scrollAreaSettingTabar QPushButton:checked { background-color: %2; color: #FFFFFF; }"
        "QLabel#labelT0Setting_title { font-size: 14px; font-weight: bold; }"
        "QLabel#labelT0Setting_Small { color: %3; }"
        "QFrame#frameLine { background-color: %1; border: none; }")
                               .arg(dark ? QStringLiteral("#3A3E4D") : QStringLiteral("#C9D6EA"),
                                   dark ? QStringLiteral("#3D7FD9") : QStringLiteral("#2F6DC4"),
                                   dark ? QStringLiteral("#8A8D99") : QStringLiteral("#666666")));
    setContentWidget(content);
    connect(pushButton_swiftdesk, &QPushButton::clicked, this, &SettingWidget::on_pushButton_topSpeed_clicked);
    connect(pushButton_t0Work, &QPushButton::clicked, this, &SettingWidget::on_pushButton_t0Work_clicked);

    comboBox_defaultModule->setView(new QListView(comboBox_defaultModule));
    pushButton_t0Work->hide();
    stackedWidgetSettingContent->setCurrentIndex(0);
    stackedWidget_T0Param->setCurrentIndex(0);

    navigationGroup = new QButtonGroup(this);
    // The group only keeps one navigation button checked at a time; the page is changed by the
    // slots connected further down.
    navigationGroup->setExclusive(true);
    for (QPushButton *button : { btnSettingUser, btnSettingLockScreen, btnT0ParamSet, btnSettingAbout })
        navigationGroup->addButton(button);
    t0Group = new QButtonGroup(this);
    t0Group->addButton(pushButton_swiftdesk);

    // These three switches show the state held by the service, not the stored value. Their slots
    // therefore update both.
    ScreenLockService *lock = ScreenLockService::GetInstance();
    lockSwitch->setChecked(lock->isLockScreen());
    lynxeSwitch->setChecked(lock->isLynxe());
    quoteSwitch->setChecked(lock->isQuote());
    connect(lockSwitch, &SwitchButton::clicked, this, &SettingWidget::slotSwitchLockScreenClicked);
    connect(lynxeSwitch, &SwitchButton::clicked, this, &SettingWidget::slotSwitchLynxeClicked);
    connect(quoteSwitch, &SwitchButton::clicked, this, &SettingWidget::slotSwitchQuoteClicked);
    showPriceCombos(false);

    // Setting the range moves the editor's initial midnight to 08:55, so restartTime starts as
    // 32,100,000 ms when nothing is stored.
    timeEdit_autoRestart->setTimeRange(QTime(8, 55, 0), QTime(23, 59, 0));
    restartTime = timeEdit_autoRestart->time().msecsSinceStartOfDay();
    timeEdit_autoRestart->setEnabled(false);
    monitorTimer = new QTimer(this);
    // Aimed at the restart time itself: a coarse timer may come late by more than the window it must hit.
    monitorTimer->setTimerType(Qt::PreciseTimer);
    connect(monitorTimer, &QTimer::timeout, this, &SettingWidget::slotMonitorRestartTimeout);

    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        const QString quoteSetting = QStringLiteral("Login/quoteSetting");
        // A missing key is created as "0", which matches the switch being off and the price boxes
        // being hidden above.
        if (!settings.contains(quoteSetting)) {
            settings.setValue(quoteSetting, QStringLiteral("0"));
        } else {
            const bool on = settings.value(quoteSetting).toInt() == 1;
            quoteSettingSwitch->setChecked(on);
            showPriceCombos(on);
        }
        // The position in the list is what gets stored, so reordering the entries would change the
        // meaning of existing settings. Buying offers the sell side's five levels and selling the
        // buy side's; in both lists 0 is the latest price.
        comboBox_quoteBuy->addItems({ QStringLiteral("最新价"), QStringLiteral("卖一价"), QStringLiteral("卖二价"),
            QStringLiteral("卖三价"), QStringLiteral("卖四价"), QStringLiteral("卖五价") });
        comboBox_quoteSell->addItems({ QStringLiteral("最新价"), QStringLiteral("买一价"), QStringLiteral("买二价"),
            QStringLiteral("买三价"), QStringLiteral("买四价"), QStringLiteral("买五价") });
        // Without a stored value both boxes start at 1, the first price level of the other side,
        // and that default is written. A stored text that is not a number reads as 0, the latest
        // price.
        for (auto pair : { qMakePair(comboBox_quoteBuy, QStringLiteral("Login/quoteSettingBuyPric")),
                 qMakePair(comboBox_quoteSell, QStringLiteral("Login/quoteSettingSellPric")) }) {
            if (!settings.contains(pair.second)) {
                settings.setValue(pair.second, QStringLiteral("1"));
                pair.first->setCurrentIndex(1);
            } else {
                pair.first->setCurrentIndex(settings.value(pair.second).toInt());
            }
        }
        // Unlike the quote keys, the login and restart keys get no default written: when they are
        // missing, the controls keep their initial state.
        if (settings.contains(QStringLiteral("Login/autoLogin")))
            autoLoginSwitch->setChecked(settings.value(QStringLiteral("Login/autoLogin")).toInt() == 1);
        if (settings.contains(QStringLiteral("Login/autoRestart"))) {
            autoRestart = settings.value(QStringLiteral("Login/autoRestart")).toInt() == 1;
            autoRestartSwitch->setChecked(autoRestart);
            timeEdit_autoRestart->setEnabled(autoRestart);
        }
        // A stored 25,200,000 (07:00) lies before the range and is shown and used as 08:55. The
        // file keeps the old number until the time is edited.
        if (settings.contains(QStringLiteral("Login/restartTime"))) {
            timeEdit_autoRestart->setTime(
                QTime::fromMSecsSinceStartOfDay(settings.value(QStringLiteral("Login/restartTime")).toInt()));
            // The editor keeps the time inside the allowed range; the monitor uses what the user sees.
            restartTime = timeEdit_autoRestart->time().msecsSinceStartOfDay();
        }
    }

    // Connected only now that both boxes hold their stored values. Earlier, loading the buy price
    // would have run the shared slot and overwritten the stored sell price with a box not yet
    // loaded.
    connect(quoteSettingSwitch, &SwitchButton::clicked, this, &SettingWidget::slotSwitchQuoteSettingClicked);
    connect(comboBox_quoteBuy, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SettingWidget::slotQuoteSettingPriceChange);
    connect(comboBox_quoteSell, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SettingWidget::slotQuoteSettingPriceChange);
    connect(autoLoginSwitch, &SwitchButton::clicked, this, &SettingWidget::slotSwitchAutoLoginClicked);
    connect(autoRestartSwitch, &SwitchButton::clicked, this, &SettingWidget::slotSwitchAutoRestartClicked);
    // editingFinished comes on Enter or when the focus leaves, so a half-typed time neither
    // re-arms the monitor nor reaches the file.
    connect(timeEdit_autoRestart, &QTimeEdit::editingFinished, this, &SettingWidget::slotRestartTimeChanged);

    // Waits until the flag and the time have both been read; armed any earlier, the monitor would
    // aim at the default time.
    if (autoRestart)
        armRestartMonitor();

    // Created without a parent; adding it to the layout hands it to the widget that the layout
    // belongs to.
    versionWidget = new VersionWidget;
    vLayoutVersion->addWidget(versionWidget);

    // The password can be changed only with login type 1. For other types the button stays visible
    // but is disabled and has no slot.
    if (VexBizLogic::GetInstance()->getLoginType() == 1)
        connect(btnPasswordSetting, &QPushButton::clicked, this, &SettingWidget::slotBtnPasswordSettingClicked);
    else
        btnPasswordSetting->setEnabled(false);

    connect(btnSettingUser, &QPushButton::clicked, this, &SettingWidget::slotBtnSettingUserClicked);
    connect(btnSettingLockScreen, &QPushButton::clicked, this, &SettingWidget::slotBtnSettingLockScreenClicked);
    connect(btnT0ParamSet, &QPushButton::clicked, this, &SettingWidget::slotT0ParamSet);
    connect(btnSettingAbout, &QPushButton::clicked, this, &SettingWidget::slotBtnSettingAboutClicked);

    QMap<QString, QString> versions;
    lock->versionInfos(versions);
    // A QMap is sorted by key, so walking it backwards hands the entries over in descending order:
    // keys A, B, C arrive as C, B, A. The iterator starts behind the last entry and must step back
    // before it is read; an empty map skips the loop.
    for (auto it = versions.cend(); it != versions.cbegin();) {
        --it;
        versionWidget->addVersionInfo(it.key(), it.value());
    }

    QString userName;
    QString mac;
    QString internetIp;
    VexBizLogic::GetInstance()->getUserCfgInfo(userName, mac, internetIp);
    lineEditSettingUsername->setText(userName);
    lineEditSettingMac->setText(mac);
    lineEditSettingIP->setText(internetIp);

    // Queued, so the dialog's own signal goes out from the event loop, after the page's code that
    // reported the change has returned.
    connect(t0Param, &T0ParamWidget::sig_paramChanged, this, &SettingWidget::sig_paramChanged, Qt::QueuedConnection);
    connect(t0WorkParam, &T0WorkParamWidget::sig_T0WorkParamChanged, this, &SettingWidget::sig_t0WorkParamChanged,
        Qt::QueuedConnection);

    buildDefaultModuleList();
}

SettingWidget::~SettingWidget() = default;

// Creates the widgets and sets the member pointers, but loads no stored values. The form has no
// parent yet; the constructor hands it to setContentWidget.
QWidget *SettingWidget::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("SettingWidget"));
    form->setFixedWidth(1000);
    form->setMaximumHeight(800);
    form->setMinimumHeight(640);
    auto *row = new QHBoxLayout(form);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *navigation = new QScrollArea(form);
    navigation->setObjectName(QStringLiteral("scrollAreaSettingTabar"));
    navigation->setFixedWidth(180);
    navigation->setFrameShape(QFrame::Box);
    navigation->setFrameShadow(QFrame::Plain);
    navigation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navigation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navigation->setWidgetResizable(true);
    auto *navContent = new QWidget(navigation);
    navContent->setObjectName(QStringLiteral("scrollAreaSettingTabarContents"));
    auto *navLayout = new QVBoxLayout(navContent);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    // The buttons appear in the order of the calls. They have to be checkable, both for the
    // exclusive group and for the :checked rule of the style sheet.
    auto navButton = [navContent, navLayout](const QString &name, const QString &text) {
        auto *button = new QPushButton(text, navContent);
        button->setObjectName(name);
        button->setFixedHeight(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCheckable(true);
        navLayout->addWidget(button);
        return button;
    };
    btnSettingUser = navButton(QStringLiteral("btnSettingUser"), QStringLiteral("用户信息"));
    btnSettingLockScreen = navButton(QStringLiteral("btnSettingLockScreen"), QStringLiteral("参数设置"));
    btnT0ParamSet = navButton(QStringLiteral("btnT0ParamSet"), QStringLiteral("快手设置"));
    btnSettingAbout = navButton(QStringLiteral("btnSettingAbout"), QStringLiteral("关于"));
    // Matches page 0, which the constructor shows first.
    btnSettingUser->setChecked(true);
    navLayout->addStretch();
    navigation->setWidget(navContent);
    row->addWidget(navigation);

    // The page numbers come from the order of the addWidget calls below: 0 user, 1 parameters, 2
    // T0, 3 about. The navigation slots use these numbers directly, so a page inserted in between
    // means changing them too.
    stackedWidgetSettingContent = new QStackedWidget(form);
    stackedWidgetSettingContent->setObjectName(QStringLiteral("stackedWidgetSettingContent"));
    stackedWidgetSettingContent->setFrameShape(QFrame::NoFrame);
    row->addWidget(stackedWidgetSettingContent);

    // Page 0: user information.
    auto *pageUser = new QWidget(stackedWidgetSettingContent);
    pageUser->setObjectName(QStringLiteral("pageUserSetting"));
    auto *userGrid = new QGridLayout(pageUser);
    userGrid->setContentsMargins(40, 40, 40, 40);
    userGrid->setHorizontalSpacing(16);
    userGrid->setVerticalSpacing(16);
    // Read-only edits rather than labels, so the user can still select and copy the values.
    auto readOnly = [pageUser](const QString &name) {
        auto *edit = new QLineEdit(pageUser);
        edit->setObjectName(name);
        edit->setFixedSize(140, 26);
        edit->setReadOnly(true);
        return edit;
    };
    lineEditSettingUsername = readOnly(QStringLiteral("lineEditSettingUsername"));
    lineEditSettingMac = readOnly(QStringLiteral("lineEditSettingMac"));
    lineEditSettingIP = readOnly(QStringLiteral("lineEditSettingIP"));
    btnPasswordSetting = new QPushButton(QStringLiteral("修改密码"), pageUser);
    btnPasswordSetting->setObjectName(QStringLiteral("btnPasswordSetting"));
    btnPasswordSetting->setFixedSize(70, 26);
    userGrid->addWidget(rightLabel(QStringLiteral("用户名"), pageUser), 0, 0);
    userGrid->addWidget(lineEditSettingUsername, 0, 1);
    userGrid->addWidget(btnPasswordSetting, 0, 2);
    userGrid->addWidget(rightLabel(QStringLiteral("Mac地址"), pageUser), 1, 0);
    userGrid->addWidget(lineEditSettingMac, 1, 1);
    userGrid->addWidget(rightLabel(QStringLiteral("互联网IP"), pageUser), 2, 0);
    userGrid->addWidget(lineEditSettingIP, 2, 1);
    // Column 3 and row 3 hold no widgets; they take up the spare space and keep the fields
    // together at the top left.
    userGrid->setColumnStretch(3, 1);
    userGrid->setRowStretch(3, 1);
    stackedWidgetSettingContent->addWidget(pageUser);

    // Page 1: client parameters.
    auto *pageLock = new QWidget(stackedWidgetSettingContent);
    pageLock->setObjectName(QStringLiteral("pageLockScreenSetting"));
    auto *lockColumn = new QVBoxLayout(pageLock);
    lockColumn->setContentsMargins(40, 20, 40, 20);
    auto *firstGrid = new QGridLayout;
    firstGrid->setHorizontalSpacing(16);
    lockSwitch = new SwitchButton(false);
    lynxeSwitch = new SwitchButton(false);
    quoteSwitch = new SwitchButton(false);
    lockScreenHolder = switchHolder(lockSwitch, pageLock);
    lynxeHolder = switchHolder(lynxeSwitch, pageLock);
    quoteHolder = switchHolder(quoteSwitch, pageLock);
    firstGrid->addWidget(rightLabel(QStringLiteral("锁屏"), pageLock), 0, 0);
    firstGrid->addWidget(lockScreenHolder, 0, 1);
    firstGrid->addWidget(rightLabel(QStringLiteral("Lynxo告警自动弹窗"), pageLock), 1, 0);
    firstGrid->addWidget(lynxeHolder, 1, 1);
    firstGrid->addWidget(rightLabel(QStringLiteral("是否使用构建行情"), pageLock), 2, 0);
    firstGrid->addWidget(quoteHolder, 2, 1);
    // The runs at positions 0, 2, 4 and 6 are red: the note mark, the two module names and the
    // hint that a restart is needed.
    firstGrid->addWidget(noteLabel(redNote({ QStringLiteral("注"), QStringLiteral("：当前配置只针对"),
                                       QStringLiteral("多股同列"), QStringLiteral("及"), QStringLiteral("单股交易"),
                                       QStringLiteral("，需"), QStringLiteral("重启后生效") }),
                             pageLock),
        2, 2);
    firstGrid->setColumnStretch(3, 1);
    lockColumn->addLayout(firstGrid);

    auto *secondGrid = new QGridLayout;
    secondGrid->setHorizontalSpacing(16);
    secondGrid->setVerticalSpacing(8);
    auto *heading = new QLabel(QStringLiteral("行情参数设置"), pageLock);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(12);
    heading->setFont(bold);
    secondGrid->addWidget(heading, 0, 0, 1, 3);
    quoteSettingSwitch = new SwitchButton(false);
    autoLoginSwitch = new SwitchButton(false);
    autoRestartSwitch = new SwitchButton(false);
    quoteSettingHolder = switchHolder(quoteSettingSwitch, pageLock);
    autoLoginHolder = switchHolder(autoLoginSwitch, pageLock);
    autoRestartHolder = switchHolder(autoRestartSwitch, pageLock);
    secondGrid->addWidget(new QLabel(QStringLiteral("委托价格是否跟随买卖盘变化："), pageLock), 1, 0);
    secondGrid->addWidget(quoteSettingHolder, 1, 1);
    auto *followNote = noteLabel(redNote({ QStringLiteral("注"), QStringLiteral("：当前配置只作用于"),
                                     QStringLiteral("多账户交易 多账户增强 科创板交易 信用交易"), QStringLiteral("及"),
                                     QStringLiteral("国债逆回购"), QStringLiteral("模块") }),
        pageLock);
    // Lets the long list of modules break into several lines instead of widening the form.
    followNote->setWordWrap(true);
    secondGrid->addWidget(followNote, 1, 2, 1, 3);
    // The boxes are created empty. The constructor fills the two price boxes, and
    // buildDefaultModuleList the module box.
    auto combo = [pageLock](const QString &name) {
        auto *box = new QComboBox(pageLock);
        box->setObjectName(name);
        box->setFixedWidth(200);
        box->setMinimumHeight(35);
        // An explicit QListView lets style sheet rules for list items take effect in the popup.
        box->setView(new QListView(box));
        return box;
    };
    label_buyPrice = new QLabel(QStringLiteral("默认买入价格:"), pageLock);
    label_buyPrice->setObjectName(QStringLiteral("label_buyPrice"));
    label_sellPrice = new QLabel(QStringLiteral("默认卖出价格:"), pageLock);
    label_sellPrice->setObjectName(QStringLiteral("label_sellPrice"));
    comboBox_quoteBuy = combo(QStringLiteral("comboBox_quoteBuy"));
    comboBox_quoteSell = combo(QStringLiteral("comboBox_quoteSell"));
    comboBox_defaultModule = combo(QStringLiteral("comboBox_defaultModule"));
    secondGrid->addWidget(label_buyPrice, 2, 0);
    secondGrid->addWidget(comboBox_quoteBuy, 2, 1, 1, 2);
    secondGrid->addWidget(label_sellPrice, 3, 0);
    secondGrid->addWidget(comboBox_quoteSell, 3, 1, 1, 2);
    secondGrid->addWidget(new QLabel(QStringLiteral("默认模块:"), pageLock), 4, 0);
    secondGrid->addWidget(comboBox_defaultModule, 4, 1, 1, 2);
    secondGrid->addWidget(new QLabel(QStringLiteral("自动登录:"), pageLock), 5, 0);
    secondGrid->addWidget(autoLoginHolder, 5, 1);
    secondGrid->addWidget(new QLabel(QStringLiteral("自动重启:"), pageLock), 6, 0);
    secondGrid->addWidget(autoRestartHolder, 6, 1);
    auto *restartRow = new QHBoxLayout;
    restartRow->addWidget(new QLabel(QStringLiteral("启动时间:"), pageLock));
    timeEdit_autoRestart = new QTimeEdit(pageLock);
    timeEdit_autoRestart->setObjectName(QStringLiteral("timeEdit_autoRestart"));
    timeEdit_autoRestart->setFixedHeight(26);
    timeEdit_autoRestart->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    restartRow->addWidget(timeEdit_autoRestart);
    restartRow->addWidget(noteLabel(
        redNote({ QStringLiteral("注"), QStringLiteral("：时间范围 "), QStringLiteral("8:55 - 23:59") }), pageLock));
    restartRow->addStretch();
    // Shares row 6 with the restart switch, since the time can be edited only while that switch is
    // on.
    secondGrid->addLayout(restartRow, 6, 2, 1, 3);
    secondGrid->setColumnStretch(4, 1);
    lockColumn->addLayout(secondGrid);
    lockColumn->addStretch();
    stackedWidgetSettingContent->addWidget(pageLock);

    // Page 2: the T0 parameter pages.
    auto *pageT0 = new QWidget(stackedWidgetSettingContent);
    pageT0->setObjectName(QStringLiteral("pageT0Param"));
    auto *t0Column = new QVBoxLayout(pageT0);
    auto *t0Buttons = new QHBoxLayout;
    pushButton_t0Work = new QPushButton(QStringLiteral("多股交易"), pageT0);
    pushButton_t0Work->setObjectName(QStringLiteral("pushButton_t0Work"));
    pushButton_t0Work->setCheckable(true);
    pushButton_t0Work->setChecked(true);
    pushButton_swiftdesk = new QPushButton(QStringLiteral("单股交易"), pageT0);
    pushButton_swiftdesk->setObjectName(QStringLiteral("pushButton_swiftdesk"));
    pushButton_swiftdesk->setCheckable(true);
    t0Buttons->addWidget(pushButton_t0Work);
    t0Buttons->addWidget(pushButton_swiftdesk);
    t0Buttons->addStretch();
    t0Column->addLayout(t0Buttons);
    stackedWidget_T0Param = new QStackedWidget(pageT0);
    stackedWidget_T0Param->setObjectName(QStringLiteral("stackedWidget_T0Param"));
    t0Param = new T0ParamWidget;
    t0Param->setObjectName(QStringLiteral("tabSwiftdeskParam"));
    t0WorkParam = new T0WorkParamWidget;
    t0WorkParam->setObjectName(QStringLiteral("tabT0WorkParam"));
    // Index 0 is t0Param and index 1 is t0WorkParam; the two button slots depend on this order.
    stackedWidget_T0Param->addWidget(t0Param);
    stackedWidget_T0Param->addWidget(t0WorkParam);
    t0Column->addWidget(stackedWidget_T0Param);
    stackedWidgetSettingContent->addWidget(pageT0);

    // Page 3: about.
    auto *pageAbout = new QWidget(stackedWidgetSettingContent);
    pageAbout->setObjectName(QStringLiteral("pageAboutSetting"));
    auto *aboutLayout = new QVBoxLayout(pageAbout);
    auto *versionArea = new QScrollArea(pageAbout);
    versionArea->setObjectName(QStringLiteral("scrollAreaVersion"));
    versionArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    versionArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget is still empty when it is set. Being resizable, it follows the area and
    // grows with the version rows added later.
    versionArea->setWidgetResizable(true);
    versionArea->setFrameShape(QFrame::NoFrame);
    auto *versionContent = new QWidget(versionArea);
    vLayoutVersion = new QVBoxLayout(versionContent);
    vLayoutVersion->setObjectName(QStringLiteral("vLayoutVersion"));
    versionArea->setWidget(versionContent);
    aboutLayout->addWidget(versionArea);
    stackedWidgetSettingContent->addWidget(pageAbout);
    return form;
}

// Hides the two price boxes together with their labels. Hidden boxes keep their selection, so
// switching back on shows the same prices.
void SettingWidget::showPriceCombos(bool visible)
{
    // The element type is spelled out because a list mixing QComboBox and QLabel pointers has no
    // common type to deduce.
    for (QWidget *w :
        std::initializer_list<QWidget *> { comboBox_quoteBuy, comboBox_quoteSell, label_buyPrice, label_sellPrice })
        w->setVisible(visible);
}

// Offers the functions that the user holds and the menu also contains, in Order_No order. The
// stored value is the function id, not the position, so it survives a changed order.
void SettingWidget::buildDefaultModuleList()
{
    const QList<int> menuIds = PluginListMgr::GetInstance()->getMenuItemIds();
    QList<TSFuncField> funcs;
    VexBusinessData::GetInstance()->GetUserFuncs(funcs);
    // std::sort is not stable: functions with the same Order_No may appear in either order.
    std::sort(
        funcs.begin(), funcs.end(), [](const TSFuncField &a, const TSFuncField &b) { return a.Order_No < b.Order_No; });
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("Login/defaultModule")))
        settings.setValue(QStringLiteral("Login/defaultModule"), 0);
    const int stored = settings.value(QStringLiteral("Login/defaultModule")).toInt();
    // Stays at the first entry when the stored id is not offered. With the ids 5, 7, 9 and a
    // stored 7 it becomes 1; with a stored 8 it stays 0.
    int selected = 0;
    for (const TSFuncField &func : funcs) {
        if (!menuIds.contains(func.FuncId))
            continue;
        const PluginMenuItem item = PluginListMgr::GetInstance()->getMenuItem(func.FuncId);
        comboBox_defaultModule->addItem(QString::number(func.FuncId) + QLatin1Char(' ') + item.Caption, func.FuncId);
        if (func.FuncId == stored)
            selected = comboBox_defaultModule->count() - 1;
    }
    // An empty list has no valid position, hence -1.
    comboBox_defaultModule->setCurrentIndex(comboBox_defaultModule->count() > 0 ? selected : -1);
    // Connected after filling and selecting, as the first addItem already changes the current
    // index and would run the saving slot.
    connect(comboBox_defaultModule, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SettingWidget::slotDefaultModuleChanged);
    // Writes back what is really selected: a stored id no longer offered is replaced by the first
    // entry's id. With an empty list currentData is invalid and 0 is stored.
    settings.setValue(QStringLiteral("Login/defaultModule"), comboBox_defaultModule->currentData().toInt());
}

void SettingWidget::reloadT0Params()
{
    t0Param->reloadParams();
    t0WorkParam->reloadParams();
}

namespace {

// How late a poll may come and still restart: beyond it the client is in use again (a machine that wakes at
// 09:30 must not restart for an 08:55 setting in the middle of trading), and that day's restart is skipped.
constexpr qint64 kRestartLateWindowMs = 1000;

} // namespace

// Returns the milliseconds until the next look at the clock, 0 meaning that the restart is due.
// The steps get shorter towards the target: with 300,000 ms left it gives 120,000, at 180,000
// again 120,000, at 60,000 it gives 1,000 for each of the last seconds, and at 400 exactly 400.
int SettingWidget::restartCheckInterval() const
{
    const qint64 remaining = now().msecsTo(target);
    if (remaining < -kRestartLateWindowMs)
        return 120000;
    // Covers a remaining time from -1000 to 0: a poll that comes up to one second late still
    // restarts.
    if (remaining <= 0)
        return 0;
    // A timer counts elapsed time, not the time of day. Looking again after two minutes at most
    // lets the monitor notice a clock that has been set forward or back.
    if (remaining > 120000)
        return 120000;
    if (remaining > 60000)
        return 60000;
    if (remaining >= 1000)
        return 1000;
    // Only 1 to 999 is left here, so the conversion to int loses nothing.
    return int(remaining);
}

// Works out the next occasion from restartTime and starts the timer, or restarts it if it is
// running already, so it can be called after any change. With 08:55 set, a call at 08:00 aims at
// today and a call at 09:30 at tomorrow.
void SettingWidget::armRestartMonitor()
{
    // The clock is read once, so the date and the comparison below agree even when midnight falls
    // in between.
    const QDateTime current = now();
    target = QDateTime(current.date(), QTime::fromMSecsSinceStartOfDay(restartTime));
    // A time already past today belongs to tomorrow: a client built after the restart (or a little late) does
    // not restart once more.
    if (target <= current)
        target = target.addDays(1);
    monitorTimer->start(restartCheckInterval());
}

void SettingWidget::slotMonitorRestartTimeout()
{
    // Tested before the interval is asked for, because restartCheckInterval gives 120,000 and not
    // 0 for a missed target.
    if (now().msecsTo(target) < -kRestartLateWindowMs) {
        qInfo().noquote() << QStringLiteral("daily restart of %1 skipped: the monitor looked only at %2")
                                 .arg(target.toString(Qt::ISODateWithMs), now().toString(Qt::ISODateWithMs));
        // Moves on by whole days, however many were missed: a target of Monday 08:55 first looked
        // at on Wednesday at 09:30 becomes Thursday 08:55.
        while (now().msecsTo(target) < -kRestartLateWindowMs)
            target = target.addDays(1);
    }
    const int interval = restartCheckInterval();
    if (interval == 0) {
        // Stopped before the signal goes out, so a receiver that runs an event loop of its own
        // does not get a second timeout.
        monitorTimer->stop();
        // Fires once: the next occasion is the same time tomorrow, even if the restart does not happen.
        target = target.addDays(1);
        emit sig_restartApp();
        return;
    }
    // The timer repeats by itself. It is restarted only when the step changes, for example from
    // 120,000 to 1,000.
    if (interval != monitorTimer->interval())
        monitorTimer->start(interval);
}

void SettingWidget::slotBtnPasswordSettingClicked()
{
    auto *view = new PasswordChangingView(this);
    view->show();
}

void SettingWidget::slotBtnSettingUserClicked()
{
    stackedWidgetSettingContent->setCurrentIndex(0);
}

void SettingWidget::slotBtnSettingLockScreenClicked()
{
    stackedWidgetSettingContent->setCurrentIndex(1);
}

void SettingWidget::slotBtnSettingAboutClicked()
{
    stackedWidgetSettingContent->setCurrentIndex(3);
}

// The service gets the state for the running client and the file keeps it. Without the first call,
// a dialog built again in this session would show the old position, because the constructor asks
// the service. The next two slots work the same way.
void SettingWidget::slotSwitchLockScreenClicked(bool checked)
{
    ScreenLockService::GetInstance()->setLockScreen(checked);
    writeSetting(QStringLiteral("Login/lockScreen"), flag(checked));
}

void SettingWidget::slotSwitchLynxeClicked(bool checked)
{
    ScreenLockService::GetInstance()->setLynxe(checked);
    writeSetting(QStringLiteral("Login/lynxe"), flag(checked));
}

void SettingWidget::slotSwitchQuoteClicked(bool checked)
{
    ScreenLockService::GetInstance()->setQuote(checked);
    writeSetting(QStringLiteral("Login/quote"), flag(checked));
}

void SettingWidget::slotT0ParamSet()
{
    // Both pages are reloaded before the page is shown, not only the one currently on top.
    reloadT0Params();
    stackedWidgetSettingContent->setCurrentIndex(2);
}

void SettingWidget::on_pushButton_topSpeed_clicked()
{
    stackedWidget_T0Param->setCurrentIndex(0);
}

void SettingWidget::on_pushButton_t0Work_clicked()
{
    stackedWidget_T0Param->setCurrentIndex(1);
}

// Everything is written before QuoteSetingChange is called, so whoever reads the file from then on
// finds the new values. Switching on also stores both price positions; switching off leaves the
// stored ones as they are.
void SettingWidget::slotSwitchQuoteSettingClicked(bool checked)
{
    writeSetting(QStringLiteral("Login/quoteSetting"), flag(checked));
    showPriceCombos(checked);
    if (checked) {
        writeSetting(QStringLiteral("Login/quoteSettingBuyPric"), QString::number(comboBox_quoteBuy->currentIndex()));
        writeSetting(QStringLiteral("Login/quoteSettingSellPric"), QString::number(comboBox_quoteSell->currentIndex()));
    }
    ToolsUtils::getInstance()->QuoteSetingChange();
}

// Serves both boxes, so it ignores the index passed in and writes both positions, whichever box
// changed.
void SettingWidget::slotQuoteSettingPriceChange(int)
{
    writeSetting(QStringLiteral("Login/quoteSettingBuyPric"), QString::number(comboBox_quoteBuy->currentIndex()));
    writeSetting(QStringLiteral("Login/quoteSettingSellPric"), QString::number(comboBox_quoteSell->currentIndex()));
    ToolsUtils::getInstance()->QuoteSetingChange();
}

void SettingWidget::slotDefaultModuleChanged(int)
{
    // Stores the function id kept as item data, the value that buildDefaultModuleList looks for,
    // and not the position.
    writeSetting(QStringLiteral("Login/defaultModule"), QString::number(comboBox_defaultModule->currentData().toInt()));
}

void SettingWidget::slotSwitchAutoLoginClicked(bool checked)
{
    // Only the file is updated; the running session is not touched here.
    writeSetting(QStringLiteral("Login/autoLogin"), flag(checked));
}

// Switching on computes a fresh target from the kept time: at 09:30 with 08:55 set, the first
// restart is tomorrow's. Switching off stops the timer but keeps restartTime for later.
void SettingWidget::slotSwitchAutoRestartClicked(bool checked)
{
    autoRestart = checked;
    if (autoRestart)
        armRestartMonitor();
    else
        monitorTimer->stop();
    timeEdit_autoRestart->setEnabled(autoRestart);
    writeSetting(QStringLiteral("Login/autoRestart"), flag(checked));
}

// Re-arms at once, so the new time can still count today: changing 09:00 to 11:00 at 10:00 moves
// the target from tomorrow to today and stores 39600000. With the monitor off, only the value is
// kept and written.
void SettingWidget::slotRestartTimeChanged()
{
    const QTime time = timeEdit_autoRestart->time();
    restartTime = time.isValid() ? time.msecsSinceStartOfDay() : 0;
    if (autoRestart)
        armRestartMonitor();
    writeSetting(QStringLiteral("Login/restartTime"), QString::number(restartTime));
}
