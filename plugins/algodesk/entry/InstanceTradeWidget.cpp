/*
 * Runs the order entry form: the user picks an account, an algorithm and either a basket or an
 * instance file, and the checked rows become algo tasks. Choices go out as signals, and rows come
 * back from the operator widget through getEntrustItems or slotCurrentRowEntrust. Both order paths
 * check the inputs, build tasks through AlgoTaskBuilder and open one confirmation window. The
 * order numbers of built tasks wait in m_pending until a create reply arrives or the window closes
 * uncommitted. setOperatorWidget has to be called before a batch order can be sent, and
 * initFundAccounts before an account can be picked.
 */
#include "InstanceTradeWidget.h"

#include "AlgodeskSignalCenter.h"
#include "CommonInfo.h"
#include "InstanceTradeOperatorWidget.h"
#include "OperatorDetailModel.h"
#include "basket/AlgoDataManagementThread.h"
#include "basket/PortfolioManagement.h"
#include "confirm/AlgoOrderMessageWidget.h"

#include <AlgoTaskParamWidget.h>
#include <ClientConfig.h>
#include <HVCommonDialog.h>
#include <HVMessageBox.h>
#include <HVToolTips.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <limits>

namespace algodesk {

namespace {

// The array reference lets the compiler deduce N, so the size of the record's member travels with
// the call and can't be mistyped. A char pointer doesn't compile here.
template <std::size_t N> void fill(char (&member)[N], const QString &value)
{
    // The length passed on counts UTF-8 bytes, not characters: a two-character Chinese name takes
    // six. The named local keeps the buffer alive while RecordText::fill reads it.
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()));
}

QLabel *formLabel(const char *name, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(70, 20);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Returns the widget with its own type, so a combo box or line edit can be created, named and
// stored in its member in a single expression.
template <class W> W *input(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    widget->setMinimumSize(100, 26);
    return widget;
}

// The layout starts without a parent; the grid takes ownership when addLayout receives it. A
// margin of -1 leaves that side to Qt's default instead of fixing a value.
QHBoxLayout *row(const char *name)
{
    auto *layout = new QHBoxLayout;
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(5);
    layout->setContentsMargins(-1, 0, -1, -1);
    return layout;
}

QString desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// Joins day and time into one text, such as "2024-05-06 " plus "09:30:00", and reads it as local
// time. The time therefore needs two digits in each part, the same pattern checkOrderInputs tests
// before an order is built.
qint64 secondsOf(const QDate &day, const QString &time)
{
    return QDateTime::fromString(
        day.toString(QStringLiteral("yyyy-MM-dd ")) + time, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        .toSecsSinceEpoch();
}

} // namespace

// loadInstanceFile compares a file's whole first line with this text, so one extra space or a
// reordered column gets the file refused. The template file offered for download has to start with
// the same line.
QString instanceFileHeader()
{
    return QStringLiteral("证券代码,市场类别,数量,委托方向,限价");
}

// Returns false for a file that can't be opened or has no bytes, and then leaves firstLine
// untouched. A file holding just a line break returns true with an empty text, which later fails
// the header comparison.
bool readInstanceFileFirstLine(const QString &path, QString &firstLine)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() == 0)
        return false;
    QTextStream stream(&file);
    // Without a byte-order mark the text is decoded as GBK, so a UTF-8 file lacking the mark
    // yields garbled Chinese and doesn't match the header.
    stream.setCodec(QTextCodec::codecForName("GBK"));
    stream.setAutoDetectUnicode(true); // a UTF-8 or UTF-16 byte-order mark takes precedence
    firstLine = stream.readLine();
    return true;
}

// Turns one order item and the form's inputs into a complete task record. It reads nothing from
// the widgets, but it takes a new client sequence number on each call, so two builds of the same
// item are two different orders.
TSAlgoTaskField AlgoTaskBuilder::build(const AlgoTaskInputs &in, const BasketEntrustItem &item, int batchNo)
{
    TSAlgoTaskField task;
    // Zeroing first gives a defined value to the fields that are filled conditionally further
    // down, such as the stock account, the asset property and the limit price.
    std::memset(&task, 0, sizeof task);
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSCommonRequestParamsField &common = task.requestParams;
    fill(common.custId, in.fundAccount);
    fill(common.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode());
    fill(common.fundAccount, in.fundAccount);
    TSLoginParamField user;
    std::memset(&user, 0, sizeof user);
    VexBizLogic::GetInstance()->getUserParam(user);
    fill(common.traderName, RecordText::toQString(user.UserName));
    // The first stock account listed for this fund account and market is used. With none listed,
    // the field stays empty and the task is still built.
    const QList<TSStockAccountField> accounts = store->GetStockAccounts(in.fundAccount, item.market);
    if (!accounts.isEmpty())
        fill(common.stockAcc, RecordText::toQString(accounts.first().StockAccount));
    // The asset property is written for account types 0 and 7 alone; for other types it keeps the
    // zeroed, empty text.
    const int type = int(store->GetFundAccountType(in.fundAccount));
    if (type == 7 || type == 0)
        fill(common.assetProp, QString::number(type));
    task.marketCode = TSMarketCodeEnum(item.market);
    const QString code = RecordText::toQString(item.securityCode);
    fill(task.securityCode, code);
    task.entrustQuantity = double(item.orderQuantity);
    // A price too small to be one (zero, rounding dust, a negative entry) never becomes a limit.
    if (item.limitPrice < MinLimitPrice) {
        // entrustPrice isn't touched on this branch, so it stays at the 0 set by memset.
        task.orderType = TSOrderTypeEnum(1);
    } else {
        task.orderType = TSOrderTypeEnum(2);
        task.entrustPrice = item.limitPrice;
    }
    task.side = TSSideEnum(item.side);
    fill(task.strategyAgentID, in.agentCode);
    fill(task.strategyName, in.algoCode);
    // A caller may leave the day unset: a default-constructed QDate is invalid and falls back to
    // today. Start and end share this one day, so a task can't run past midnight.
    const QDate day = in.day.isValid() ? in.day : QDate::currentDate();
    task.timeStart = secondsOf(day, in.startTime);
    task.timeEnd = secondsOf(day, in.endTime);
    fill(task.strategyParam, in.paramText);
    // This number identifies the task from here on: the form keeps it in m_pending and finds it
    // again in the create reply.
    fill(task.kalOrderNo, QString::number(VexComUtils::GetInstance()->GetClientSeqID()));
    // Algorithm "TWAP", code "600000" and market 1 give the name "TWAP_600000.1". The two texts
    // are inserted in a single pass, so a percent sign in the algorithm code isn't taken for a
    // placeholder of the security code.
    fill(task.algoTaskName, QStringLiteral("%1_%2.%3").arg(in.algoCode, code).arg(item.market));
    task.batchNo = batchNo;
    return task;
}

// The form is built first because the connections below need m_param to exist.
InstanceTradeWidget::InstanceTradeWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    // Writes the default of 4 into the settings file when the key is missing, so the value is
    // there to be edited. slotTotalAmount uses it to format the estimate.
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("Login/splitUnit")))
        settings.setValue(QStringLiteral("Login/splitUnit"), 4);
    m_splitUnit = settings.value(QStringLiteral("Login/splitUnit"), 4).toInt();

    m_maintainDialog = new HVCommonDialog(QStringLiteral("维护篮子"), true, this);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The 800-pixel dialog would not fit a low screen: a height of 768 gives 650, a height of 1080
    // gives 800. If no screen is reported, the larger size is used.
    const bool small = screen && screen->geometry().isValid() && screen->geometry().height() < 900;
    m_maintainDialog->setFixedSize(1000, small ? 650 : 800);
    m_portfolio = new PortfolioManagement(this);
    m_portfolio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_maintainDialog->setContentWidget(m_portfolio);
    connect(m_maintainDialog, &HVCommonDialog::sigCloseUi, m_portfolio, &PortfolioManagement::closeUi);

    // The basket worker has one thread for the whole process; the desk's pages share it.
    // The basket manager takes the worker's results through its own connection.
    AlgoDataManagementThread::start();

    AlgodeskSignalCenter *hub = AlgodeskSignalCenter::GetInstance();
    // The signal concerns the size of the parameter area, so the slot may run without a new
    // algorithm; it simply sends the current code again.
    connect(m_param, &AlgoTaskParamWidget::sigExtraItemSizeChanged, this, &InstanceTradeWidget::slotAlgoCodeChanged);
    connect(
        hub, &AlgodeskSignalCenter::createAlgoInstanceResult, this, &InstanceTradeWidget::slotCreateAlgoInstanceResult);
}

InstanceTradeWidget::~InstanceTradeWidget() = default;

// Creates the controls, puts the form into basket mode and wires the signals, in that order. The
// grid has a fixed row for each control, and the basket and file controls are shown or hidden by
// mode rather than rebuilt.
void InstanceTradeWidget::buildForm()
{
    setObjectName(QStringLiteral("InstanceTradeWidget"));
    resize(288, 527);
    setWindowTitle(QStringLiteral("Form"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("widget_tradeWidget"));
    auto *grid = new QGridLayout(m_form);
    grid->setObjectName(QStringLiteral("gridLayout"));
    outer->addWidget(m_form);

    QLabel *accountLabel = formLabel("label", QStringLiteral("资金账号"), m_form);
    accountLabel->setLayoutDirection(Qt::LeftToRight);
    grid->addWidget(accountLabel, 0, 0);
    m_account = input(new QComboBox(m_form), "comboBox_zijinzhanghao");
    grid->addWidget(m_account, 0, 1);

    grid->addWidget(formLabel("label_2", QStringLiteral("操作类型"), m_form), 1, 0);
    QHBoxLayout *modes = row("horizontalLayout");
    m_basketRadio = new QRadioButton(QStringLiteral("导入组合"), m_form);
    m_basketRadio->setObjectName(QStringLiteral("radioButton_daoruzuhe"));
    m_fileRadio = new QRadioButton(QStringLiteral("导入CSV"), m_form);
    m_fileRadio->setObjectName(QStringLiteral("radioButton_daoruCSV"));
    for (QRadioButton *radio : { m_basketRadio, m_fileRadio }) {
        radio->setMinimumSize(50, 26);
        modes->addWidget(radio);
    }
    grid->addLayout(modes, 1, 1);

    m_basketLabel = formLabel("label_xuanzezuhe", QStringLiteral("选择组合"), m_form);
    grid->addWidget(m_basketLabel, 2, 0);
    QHBoxLayout *basketRow = row("horizontalLayout_2");
    m_basket = new QComboBox(m_form);
    m_basket->setObjectName(QStringLiteral("comboBox_xuanzezuhe"));
    m_basket->setMinimumSize(90, 26);
    m_maintain = new QPushButton(QStringLiteral("维护篮子"), m_form);
    m_maintain->setObjectName(QStringLiteral("pushButton_weihulanzi"));
    m_maintain->setMinimumSize(50, 26);
    basketRow->addWidget(m_basket, 6);
    basketRow->addWidget(m_maintain, 4);
    grid->addLayout(basketRow, 2, 1);

    m_fileLabel = formLabel("label_xuanzewenjian", QStringLiteral("选择文件"), m_form);
    grid->addWidget(m_fileLabel, 3, 0);
    m_file = input(new QLineEdit(m_form), "lineEdit_xuanzewenjian");
    grid->addWidget(m_file, 3, 1);
    QHBoxLayout *fileRow = row("horizontalLayout_3");
    m_chooseFile = new QPushButton(QStringLiteral("选择文件"), m_form);
    m_chooseFile->setObjectName(QStringLiteral("pushButton_xuanzewenjian"));
    m_template = new QPushButton(QStringLiteral("样例下载"), m_form);
    m_template->setObjectName(QStringLiteral("pushButton_yanglixiazai"));
    for (QPushButton *button : { m_chooseFile, m_template }) {
        button->setMinimumSize(50, 26);
        fileRow->addWidget(button);
    }
    grid->addLayout(fileRow, 4, 1);

    m_volumeLabel = formLabel("label_jiaoyizongliang", QStringLiteral("交易总量"), m_form);
    grid->addWidget(m_volumeLabel, 5, 0);
    m_volume = input(new QComboBox(m_form), "comboBox_jiaoyizongliang");
    grid->addWidget(m_volume, 5, 1);
    m_quantityLabel = formLabel("label_shuliang", QStringLiteral("数量"), m_form);
    grid->addWidget(m_quantityLabel, 6, 0);
    m_quantity = input(new QLineEdit(m_form), "lineEdit_shuliang");
    grid->addWidget(m_quantity, 6, 1);
    m_amountLabel = formLabel("label_jine", QStringLiteral("金额"), m_form);
    grid->addWidget(m_amountLabel, 7, 0);
    m_amount = input(new QLineEdit(m_form), "lineEdit_jine");
    grid->addWidget(m_amount, 7, 1);
    m_sideLabel = formLabel("label_weituofangxiang", QStringLiteral("委托方向"), m_form);
    grid->addWidget(m_sideLabel, 8, 0);
    m_side = input(new QComboBox(m_form), "comboBox_weituofangxiang");
    grid->addWidget(m_side, 8, 1);

    auto *paramRow = new QHBoxLayout;
    paramRow->setObjectName(QStringLiteral("verticalLayout_suanfacanshu"));
    paramRow->setSpacing(10);
    paramRow->setContentsMargins(-1, 0, -1, 0);
    grid->addLayout(paramRow, 9, 0, 1, 2);

    QLabel *estimateLabel = formLabel("label_4", QStringLiteral("预估金额"), m_form);
    estimateLabel->setFixedSize(70, 26);
    grid->addWidget(estimateLabel, 11, 0);
    m_estimate = new QLabel(QStringLiteral("0.00元"), m_form);
    m_estimate->setObjectName(QStringLiteral("label_yugujine"));
    m_estimate->setMinimumSize(100, 26);
    grid->addWidget(m_estimate, 11, 1);
    m_orderButton = new QPushButton(QStringLiteral("一键下单"), m_form);
    m_orderButton->setObjectName(QStringLiteral("btnCommon1"));
    grid->addWidget(m_orderButton, 12, 0, 1, 2);
    grid->addItem(new QSpacerItem(20, 140, QSizePolicy::Minimum, QSizePolicy::Expanding), 13, 0);

    m_param = new AlgoTaskParamWidget(this);
    paramRow->addWidget(m_param);

    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    m_modeGroup->addButton(m_basketRadio);
    m_modeGroup->addButton(m_fileRadio);
    // setChecked doesn't raise the group's buttonClicked signal, so the initial state has to be
    // matched by hand: the file controls are hidden here without going through applyBasketMode.
    m_basketRadio->setChecked(true);
    m_file->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *> { m_fileLabel, m_file, m_chooseFile, m_template })
        w->hide();

    // The "%" marker sits inside the quantity input at its right edge.
    auto *marker = new QPushButton(QStringLiteral("%"), m_quantity);
    marker->setObjectName(QStringLiteral("pushButton_percent"));
    marker->setFlat(true);
    marker->setStyleSheet(QStringLiteral("border-style:solid;"));
    // The marker is a child of the quantity input and is hidden and shown along with it. The
    // stretch pushes it right, and the 13-pixel margin keeps it off the edge.
    auto *markerRow = new QHBoxLayout(m_quantity);
    markerRow->addStretch();
    markerRow->setSpacing(0);
    markerRow->setContentsMargins(0, 0, 13, 0);
    markerRow->addWidget(marker);

    // The handlers for account and basket work with the text. When the selection is cleared the
    // index is -1 and itemText gives an empty string, so they also run with an empty name.
    connect(m_account, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { on_comboBox_zijinzhanghao_currentIndexChanged(m_account->itemText(index)); });
    connect(m_basket, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int index) { on_comboBox_xuanzezuhe_currentIndexChanged(m_basket->itemText(index)); });
    connect(m_volume, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &InstanceTradeWidget::on_comboBox_jiaoyizongliang_currentIndexChanged);
    connect(m_quantity, &QLineEdit::textChanged, this, &InstanceTradeWidget::on_lineEdit_shuliang_textChanged);
    connect(m_amount, &QLineEdit::textChanged, this, &InstanceTradeWidget::on_lineEdit_jine_textChanged);
    connect(m_side, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &InstanceTradeWidget::on_comboBox_weituofangxiang_currentIndexChanged);
    connect(m_modeGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
        &InstanceTradeWidget::slotBtnGroupClicked);
    connect(m_chooseFile, &QPushButton::clicked, this, &InstanceTradeWidget::on_pushButton_xuanzewenjian);
    connect(m_template, &QPushButton::clicked, this, &InstanceTradeWidget::on_pushButton_yanglixiazai);
    connect(m_maintain, &QPushButton::clicked, this, &InstanceTradeWidget::slotPushButtonWeiHuLanZi);
    connect(m_orderButton, &QPushButton::clicked, this, &InstanceTradeWidget::slotPushButtonYiJianXiaDan);

    // Filled after the connections on purpose: the first item added to an empty combo becomes
    // current, which runs the volume handler with index 0. That installs the quantity validator
    // and hides the amount input.
    m_volume->addItem(QStringLiteral("按照组合数量"));
    m_volume->addItem(QStringLiteral("按照权重分配金额"));
}

int InstanceTradeWidget::warn(const QString &title, const QString &text, int button)
{
    return HVMessageBox::warnig(this, title, text, button, 0);
}

// Keeps a plain reference for later calls. It may still be null when a button is pressed, which
// slotBtnGroupClicked and slotEntrust check for.
void InstanceTradeWidget::setOperatorWidget(InstanceTradeOperatorWidget *widget)
{
    m_operator = widget;
}

// Call it once, before the named baskets arrive: entries are appended, and the two position
// baskets have to land at indexes 0 and 1, where the basket handler and slotPortfolioInfoChanged
// expect them. Without accounts it warns and leaves both combos as they are.
void InstanceTradeWidget::initFundAccounts()
{
    CommonInfo::GetInstance()->init();
    const QStringList accounts = VexBusinessData::GetInstance()->GetAllFundAccounts();
    if (accounts.isEmpty()) {
        warn(QStringLiteral("警告"), QStringLiteral("当前账户下没有绑定任何资金账户！"));
        return;
    }
    {
        // A combo selects its first item by itself when filled. Blocking the signals keeps that
        // from choosing an account for the user, and index -1 makes checkOrderInputs refuse orders
        // until one is picked.
        const QSignalBlocker blocker(m_account);
        m_account->addItems(accounts);
        m_account->setCurrentIndex(-1);
    }
    {
        const QSignalBlocker blocker(m_basket);
        m_basket->addItem(QStringLiteral("我的持仓"));
        m_basket->addItem(QStringLiteral("我的可用持仓"));
        m_basket->setCurrentIndex(-1);
    }
    // The same handler already ran during construction, before anything outside could connect to
    // the form. Running it again lets listeners connected since then learn the volume mode.
    on_comboBox_jiaoyizongliang_currentIndexChanged(0);
}

// Refills the directions the account type allows, then announces the account, drops the basket
// choice and resends the algorithm. An account that isn't logged in raises a warning but is still
// selected.
void InstanceTradeWidget::on_comboBox_zijinzhanghao_currentIndexChanged(const QString &fundAccount)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (!store->GetFundAccountById(fundAccount).loginStatus)
        warn(QStringLiteral("提示"), QStringLiteral("当前账户未登录"));
    const int type = int(store->GetFundAccountType(fundAccount));
    QList<int> sides;
    if (type == 0)
        sides = { 1, 2 };
    else if (type == 7)
        sides = { 1, 2, 13, 14, 15, 16 };
    // An account type without a list leaves the direction combo as it was.
    if (!sides.isEmpty()) {
        // Outside file mode the refill reaches listeners: clearing a combo that had a selection
        // reports direction 0, then the first item added becomes current and reports 1. Both come
        // before the new account is announced.
        m_side->clear();
        for (int side : sides)
            m_side->addItem(CommonInfo::GetInstance()->getSideText(side), side);
    }
    m_fundAccount = fundAccount;
    emit signal_zijinzhanghao_indexChanged(fundAccount);
    // The position baskets are read for one account, so a choice made under the previous account
    // no longer applies. If a basket was selected, this runs the basket handler with an empty
    // name, which also empties quantity, amount and estimate.
    m_basket->setCurrentIndex(-1);
    m_param->setFundAccountList({ fundAccount });
    emit signal_xuanzesuanfa_indexChanged(m_param->getAlgoCode());
}

// Turns the account's positions into table rows and appends to keys in step with them, so key i
// belongs to row i. Pass an empty key list, since it isn't cleared here.
QList<SubjectInfoTrade> InstanceTradeWidget::loadPositionRows(
    const QString &fundAccount, bool availableOnly, QStringList &keys)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    QList<TSShareEntityField> positions;
    store->GetPositionByAccount(QString(), fundAccount, positions);
    QList<SubjectInfoTrade> rows;
    for (const TSShareEntityField &position : positions) {
        // With 1000 shares held and 0 available, the full basket gives a row of 1000, while the
        // available basket gives no row. The full basket keeps positions of 0 too.
        const double quantity = availableOnly ? position.availableQuantity : position.totalQuantity;
        if (availableOnly && quantity <= 0)
            continue;
        SubjectInfoTrade r;
        SubjectInfoTrade::setText(
            r.securityCode, sizeof r.securityCode, RecordText::toQString(position.securityCode).toUtf8());
        SubjectInfoTrade::setText(
            r.securityName, sizeof r.securityName, RecordText::toQString(position.securityName).toUtf8());
        r.market = int(position.marketCode);
        r.checked = true;
        r.side = -1;
        // The conversion drops a fraction: 100.7 becomes 100.
        r.basketQuantity = int(quantity);
        // Code and market together make the key, for example "600000.1", because the same code can
        // exist in two markets.
        const QString key = QStringLiteral("%1.%2").arg(RecordText::toQString(position.securityCode)).arg(r.market);
        // A position may come without a name; the security table is then asked by key. The record
        // is zeroed beforehand, so a lookup that fills nothing leaves the name empty.
        if (r.securityName[0] == 0) {
            TSMdcSecurityInfoField info;
            std::memset(&info, 0, sizeof info);
            store->GetSecurityInfoByID(key, info);
            SubjectInfoTrade::setText(
                r.securityName, sizeof r.securityName, RecordText::toQString(info.StockName).toUtf8());
        }
        keys << key;
        rows << r;
    }
    return rows;
}

// Remembers the name, gets the basket's rows and resets the volume inputs. Positions are at hand
// and are published straight away, while a named basket is asked for through the hub by its id.
// Index -1 does neither but still resets the inputs.
void InstanceTradeWidget::on_comboBox_xuanzezuhe_currentIndexChanged(const QString &portfolioName)
{
    m_basketName = portfolioName;
    emit signalXuanzezuheCurrentIndexChanged(portfolioName);
    const int index = m_basket->currentIndex();
    AlgodeskSignalCenter *hub = AlgodeskSignalCenter::GetInstance();
    if (index == 0 || index == 1) {
        QStringList keys;
        const QList<SubjectInfoTrade> rows = loadPositionRows(m_account->currentText(), index == 1, keys);
        emit hub->sigPortfolioDetailsChanged(keys, QVariant::fromValue(rows));
    } else if (index >= 2) {
        emit hub->sigQueryPortfolioDetails(m_basketIds.value(portfolioName), 1);
    }
    // A quantity or amount typed for the previous basket must not carry over. Returning to index 0
    // runs the volume handler only when the other mode was active, so both inputs are also cleared
    // here.
    m_volume->setCurrentIndex(0);
    m_quantity->clear();
    m_amount->clear();
    m_estimate->setText(QStringLiteral("0.00元"));
}

// Index 0 means a quantity, other indexes an amount of money. The matching input gets its
// validator and the other one is hidden; in file mode nothing is shown, since these controls
// belong to the basket mode. Listeners hear of the mode last, when both inputs are empty.
void InstanceTradeWidget::on_comboBox_jiaoyizongliang_currentIndexChanged(int index)
{
    m_quantity->clear();
    m_amount->clear();
    if (index != 0) {
        // Accepts up to nine digits before the point and two after it, so at most 999999999.99.
        // "0.5" and "12." pass, "007" and "1.234" don't.
        m_amount->setValidator(
            new QRegExpValidator(QRegExp(QStringLiteral("^((0|([1-9]\\d{0,8}))(\\.\\d{0,2})?)$")), m_amount));
        m_quantity->hide();
        m_quantityLabel->hide();
        if (!m_fileMode) {
            m_amount->show();
            m_amountLabel->show();
        }
    } else {
        // Accepts whole numbers from 0 to 9999999 without leading zeros.
        m_quantity->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^(0|([1-9]\\d{0,6}))$")), m_quantity));
        if (!m_fileMode) {
            m_quantity->show();
            m_quantityLabel->show();
        }
        m_amount->hide();
        m_amountLabel->hide();
    }
    emit signalJiaoYiZongLiangChanged(index);
}

// The mode index goes along because the same signal carries amounts, and the receiver can't tell
// "500" shares from "500" yuan. Clearing the input reports an empty text.
void InstanceTradeWidget::on_lineEdit_shuliang_textChanged(const QString &count)
{
    emit signalChangedOrderCount(count, m_volume->currentIndex());
}

void InstanceTradeWidget::on_lineEdit_jine_textChanged(const QString &amount)
{
    emit signalChangedOrderCount(amount, m_volume->currentIndex());
}

void InstanceTradeWidget::on_comboBox_weituofangxiang_currentIndexChanged()
{
    // The lines of an instance file have a direction column of their own, so the combo must not
    // override them.
    if (m_fileMode)
        return;
    emit signalWeituofangxiangChanged(m_side->currentData().toInt());
}

// The mode flag has to change first, because the volume handler called at the end shows the
// quantity input only outside file mode. That call also hides the amount input, which the loop has
// just shown.
void InstanceTradeWidget::applyBasketMode()
{
    m_fileMode = false;
    for (QWidget *w : std::initializer_list<QWidget *> { m_basketLabel, m_basket, m_maintain, m_volumeLabel, m_volume,
             m_quantityLabel, m_quantity, m_amountLabel, m_amount, m_sideLabel, m_side })
        w->show();
    for (QWidget *w : std::initializer_list<QWidget *> { m_fileLabel, m_file, m_chooseFile, m_template })
        w->hide();
    on_comboBox_jiaoyizongliang_currentIndexChanged(0);
}

void InstanceTradeWidget::applyFileMode()
{
    // Set before the basket is cleared: clearing may run the volume handler, which would otherwise
    // show an input that file mode hides.
    m_fileMode = true;
    m_basket->setCurrentIndex(-1);
    for (QWidget *w : std::initializer_list<QWidget *> { m_fileLabel, m_file, m_chooseFile, m_template })
        w->show();
    m_file->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *> { m_basketLabel, m_basket, m_maintain, m_volumeLabel, m_volume,
             m_quantityLabel, m_quantity, m_amountLabel, m_amount, m_sideLabel, m_side })
        w->hide();
}

// Switches between basket and file mode, asking first when the table has rows, because they are
// lost. The group has already moved the check mark when this runs.
void InstanceTradeWidget::slotBtnGroupClicked(QAbstractButton *button)
{
    const bool toFile = button == m_fileRadio;
    if (toFile == m_fileMode)
        return; // a click on the mode already shown changes nothing
    if (m_operator && m_operator->model()->rowCount() > 0) {
        const int answer = HVMessageBox::question(
            this, QStringLiteral("是否清除"), QStringLiteral("当前显示的数据将被清除，请选择?"), 3, 2);
        // Any answer but 3 keeps the rows, so the check mark goes back to the mode still shown.
        // setChecked raises no click, so this slot isn't entered again.
        if (answer != 3) {
            (toFile ? m_basketRadio : m_fileRadio)->setChecked(true);
            return;
        }
        m_operator->clearRows();
    }
    if (toFile)
        applyFileMode();
    else
        applyBasketMode();
    if (!m_file->text().isEmpty())
        m_file->clear();
}

void InstanceTradeWidget::on_pushButton_xuanzewenjian()
{
    const QString start = m_location.isEmpty() ? desktop() : m_location;
    const QString path
        = QFileDialog::getOpenFileName(this, QStringLiteral("选择文件"), start, QStringLiteral("Csv files(*.csv)"));
    if (path.isEmpty())
        return;
    loadInstanceFile(path);
}

// Remembers the folder for the next dialog, even if the file is then refused. For "C:/data/a.csv"
// the folder is "C:/data" and the name shown is "a.csv". Only the header is read here; the rows
// are left to whoever receives signalLoadCsvFile.
void InstanceTradeWidget::loadInstanceFile(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    m_location = path.left(slash);
    const QString name = path.mid(slash + 1);
    QString first;
    if (!readInstanceFileFirstLine(path, first)) {
        warn(QStringLiteral("警告"), QStringLiteral("此文件为空！"));
        return;
    }
    if (first == instanceFileHeader()) {
        emit signalLoadCsvFile(path);
        m_file->setText(name);
        return;
    }
    // The line that was found is quoted so the user can compare it with the template. Both texts
    // are inserted in one pass, so a "%2" within the file name stays as it is.
    warn(QStringLiteral("错误"),
        QStringLiteral("文件%1，文件首行文字不正确，无法导入！现在的首行文字为%2").arg(name, first));
}

void InstanceTradeWidget::on_pushButton_yanglixiazai()
{
    const QString source = QCoreApplication::applicationDirPath() + QStringLiteral("/config/portfolioTrade.csv");
    if (!QFile::exists(source)) {
        warn(QStringLiteral("提示"), QStringLiteral("样例文件不存在！"));
        return;
    }
    const QString suggested = (m_location.isEmpty() ? desktop() : m_location) + QStringLiteral("/portfolioTrade");
    // The dialog's own overwrite question is turned off because saveTemplateTo asks it; otherwise
    // the user would be asked twice.
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("保存文件"), suggested,
        QStringLiteral("Csv files(*.csv)"), nullptr, QFileDialog::DontConfirmOverwrite);
    m_location = target;
    if (target.isEmpty())
        return;
    saveTemplateTo(target);
}

// Opens the template before asking about an existing target, so nobody agrees to a replacement
// that can't happen. Any answer but 3 ends the copy without a message.
void InstanceTradeWidget::saveTemplateTo(const QString &target)
{
    QFile source(QCoreApplication::applicationDirPath() + QStringLiteral("/config/portfolioTrade.csv"));
    if (!source.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("提示"), QStringLiteral("样例文件不存在！"));
        return;
    }
    if (QFile::exists(target)
        && HVMessageBox::question(this, QStringLiteral("提示"), QStringLiteral("样例文件已存在,是否替换?"), 3, 2) != 3)
        return;
    // The copy replaces an existing file only once it is complete.
    QSaveFile out(target);
    // The chain stops at the first failure, and a short write counts as one. Without commit,
    // QSaveFile discards its temporary file and an existing target keeps its content.
    const bool copied = out.open(QIODevice::WriteOnly) && out.write(source.readAll()) == source.size() && out.commit();
    HVMessageBox::information(this, QStringLiteral("提示"),
        copied ? QStringLiteral("样例文件下载成功!") : QStringLiteral("样例文件下载失败!"), 1, 0);
}

void InstanceTradeWidget::slotPushButtonWeiHuLanZi()
{
    m_maintainDialog->show();
}

void InstanceTradeWidget::slotPushButtonYiJianXiaDan()
{
    slotEntrust();
}

// Stops at the first problem and shows one message for it. Both order paths call this before a
// task is built, so the builder can rely on an account, an algorithm and readable times.
bool InstanceTradeWidget::checkOrderInputs()
{
    if (m_account->currentText().isEmpty()) {
        warn(QStringLiteral("错误！"), QStringLiteral("请选择资金账号！"), 3);
        return false;
    }
    if (m_param->getAlgoCode().isEmpty()) {
        warn(QStringLiteral("错误！"), QStringLiteral("请选择算法！"), 3);
        return false;
    }
    const QTime start = QTime::fromString(m_param->getAlgoStartTime(), QStringLiteral("hh:mm:ss"));
    const QTime end = QTime::fromString(m_param->getAlgoEndTime(), QStringLiteral("hh:mm:ss"));
    // The comparison is strict: 09:30:00 to 09:30:00 is refused. A time that can't be parsed is
    // invalid and ends in the same message.
    if (start.isValid() && end.isValid() && start < end)
        return true;
    warn(QStringLiteral("错误！"), QStringLiteral("终止时间不能早于或等于起始时间！"), 3);
    return false;
}

// Reads the controls anew on each call. slotEntrust runs through its items without returning to
// the event loop in between, so its tasks are built from the same form.
AlgoTaskInputs InstanceTradeWidget::currentInputs()
{
    AlgoTaskInputs in;
    in.fundAccount = m_account->currentText();
    in.algoCode = m_param->getAlgoCode();
    in.agentCode = m_param->getAlgoAgentCode();
    in.startTime = m_param->getAlgoStartTime();
    in.endTime = m_param->getAlgoEndTime();
    in.paramText = m_param->getParamText();
    in.day = QDate::currentDate();
    return in;
}

TSAlgoTaskField InstanceTradeWidget::buildAlgoTask(const BasketEntrustItem &item, int batchNo)
{
    const TSAlgoTaskField task = AlgoTaskBuilder::build(currentInputs(), item, batchNo);
    // Recorded while building, before the confirmation window is shown, so a reply is recognised
    // however soon it comes. onConfirmClosed removes the number again if the tasks weren't
    // committed.
    m_pending << RecordText::toQString(task.kalOrderNo);
    return task;
}

// Notes which order numbers belong to this window, so that closing it can tell them from those of
// earlier orders. There is room for one window at a time; both callers return early while
// m_confirm is set.
void InstanceTradeWidget::openConfirmation(const QList<TSAlgoTaskField> &tasks)
{
    m_confirmOrderNos.clear();
    for (const TSAlgoTaskField &task : tasks)
        m_confirmOrderNos << RecordText::toQString(task.kalOrderNo);
    m_confirm = new AlgoOrderMessageWidget(tasks, m_fundAccount, this);
    connect(m_confirm, &AlgoOrderMessageWidget::orderClose, this, &InstanceTradeWidget::onConfirmClosed);
    m_confirm->show();
}

// Sends the checked rows as one batch: all tasks built here share a single batch number.
// getEntrustItems returning false ends the attempt before a task is built or an order number used.
void InstanceTradeWidget::slotEntrust()
{
    if (!checkOrderInputs() || m_confirm)
        return;
    const int batchNo = int(VexBusinessData::GetInstance()->getAlgoBatchNo());
    QList<BasketEntrustItem> items;
    if (!m_operator || !m_operator->getEntrustItems(items))
        return;
    QList<TSAlgoTaskField> tasks;
    for (const BasketEntrustItem &item : items)
        tasks << buildAlgoTask(item, batchNo);
    openConfirmation(tasks);
}

// Orders a single row, with its own batch number, without asking the operator widget for items.
// The quantity is checked before the form's inputs, so its message comes first.
void InstanceTradeWidget::slotCurrentRowEntrust(SubjectInfoTrade subjectInfoTrade)
{
    if (subjectInfoTrade.orderQuantity == 0) {
        warn(QStringLiteral("提示"), QStringLiteral("请输入委托数量"));
        return;
    }
    // The gateway's quantity is 32 bits wide: a larger one would arrive as a different order.
    if (subjectInfoTrade.orderQuantity > std::numeric_limits<uint32_t>::max()) {
        warn(QStringLiteral("提示"), QStringLiteral("委托数量超出上限"));
        return;
    }
    if (!checkOrderInputs() || m_confirm)
        return;
    BasketEntrustItem item;
    fill(item.fundAccount, m_account->currentText());
    // The copies take the size of the destination, so the row's fields must be at least that
    // large. A text filling the whole field would lack its end mark, which is why the last byte is
    // set to 0 afterwards.
    std::memcpy(item.securityCode, subjectInfoTrade.securityCode, sizeof item.securityCode);
    std::memcpy(item.securityName, subjectInfoTrade.securityName, sizeof item.securityName);
    item.securityCode[sizeof item.securityCode - 1] = 0;
    item.securityName[sizeof item.securityName - 1] = 0;
    item.market = subjectInfoTrade.market;
    item.side = subjectInfoTrade.side;
    // The limit check above keeps this conversion exact: 4294967295 still passes, whereas
    // 4294967296 would turn into 0.
    item.orderQuantity = uint32_t(subjectInfoTrade.orderQuantity);
    item.limitPrice = subjectInfoTrade.limitPrice;
    item.lastPrice = subjectInfoTrade.lastPrice;
    std::memcpy(item.algoId, subjectInfoTrade.algoId, sizeof item.algoId);
    item.algoId[sizeof item.algoId - 1] = 0;
    const int batchNo = int(VexBusinessData::GetInstance()->getAlgoBatchNo());
    openConfirmation({ buildAlgoTask(item, batchNo) });
}

// Runs when the confirmation window reports its end, and frees the form for the next order.
void InstanceTradeWidget::onConfirmClosed()
{
    AlgoOrderMessageWidget *window = m_confirm;
    if (!window)
        return;
    // The answer is read while the window is still in use. m_confirm is emptied before close(), so
    // if closing raises orderClose again, the second run finds null and returns. deleteLater is
    // needed because the window may still be inside the signal that led here.
    const bool committed = window->isCommitted();
    m_confirm = nullptr;
    window->close();
    window->deleteLater();
    // Only the tasks of this window were never sent; earlier committed ones still wait for their replies.
    if (!committed)
        for (const QString &orderNo : qAsConst(m_confirmOrderNos))
            m_pending.removeOne(orderNo);
    m_confirmOrderNos.clear();
}

// Two decimals are fixed before grouping: 1234567.891 becomes "1234567.89", and m_splitUnit then
// controls the spacing.
void InstanceTradeWidget::slotTotalAmount(double totalAmount)
{
    m_estimate->setText(
        VexComUtils::addSpaceToDoubleStr(QString::number(totalAmount, 'f', 2), m_splitUnit) + QStringLiteral("元"));
}

void InstanceTradeWidget::slotAlgoCodeChanged()
{
    emit signal_xuanzesuanfa_indexChanged(m_param->getAlgoCode());
}

// Replaces the named baskets after the two fixed entries and restores the selection by name, since
// indexes may have moved. If two baskets share a name, the later one's id is kept and the name
// appears once.
void InstanceTradeWidget::slotPortfolioInfoChanged(QVariant varlstPortfolio)
{
    const QList<TSPortfolioInfoField> baskets = varlstPortfolio.value<QList<TSPortfolioInfoField>>();
    const QString kept = m_basketName;
    m_basketIds.clear();
    for (const TSPortfolioInfoField &basket : baskets)
        m_basketIds.insert(RecordText::toQString(basket.portfolioName), RecordText::toQString(basket.PortfolioId));
    m_basketNames = m_basketIds.keys();
    // With signals blocked, the rebuild doesn't run the basket handler, so the rows aren't loaded
    // again and a typed quantity survives a refresh of the list.
    const QSignalBlocker blocker(m_basket);
    while (m_basket->count() > 2)
        m_basket->removeItem(2);
    m_basket->addItems(m_basketNames);
    // The kept name may also be one of the two fixed entries. If it's no longer listed, findText
    // gives -1 and nothing is selected.
    m_basket->setCurrentIndex(
        kept.isEmpty() ? -1 : m_basket->findText(kept, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Reports two of the query failures, types 0 and 7; other types pass without a message.
void InstanceTradeWidget::on_showHint(int type)
{
    if (type == 0)
        warn(QStringLiteral("错误"), QStringLiteral("组合查询失败！"));
    else if (type == 7)
        warn(QStringLiteral("错误"), QStringLiteral("组合内容查询失败！"));
}

// Replies come through the shared hub, so this form may also see those for orders it didn't build;
// they aren't in m_pending and are dropped.
void InstanceTradeWidget::slotCreateAlgoInstanceResult(QVariantMap data)
{
    const QString fundAccount = data.value(KEY_FUND_ACCOUNT).toString();
    const int error = data.value(KEY_ERROR_CODE).toInt();
    const QString orderNo = data.value(KEY_ORDER_NO).toString();
    // The order of the two tests matters: the number is removed before the error is looked at, so
    // a success also leaves the list. A second reply for the same order finds no entry and shows
    // nothing.
    if (!m_pending.removeOne(orderNo) || error == 0)
        return;
    HVToolTips::popup1(this, QStringLiteral("算法交易"), QStringLiteral("算法实例创建结果！"),
        QStringLiteral("资金账号:%1\n").arg(fundAccount) + data.value(KEY_ERROR_MESSAGE).toString());
}

} // namespace algodesk
