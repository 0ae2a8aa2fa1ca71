#include "EntrustWidget.h"

#include "AgwEntrust.h"
#include "DealShowWidget.h"
#include "EntrustRules.h"
#include "InfoShow.h"
#include "QuickorderSignalCenter.h"
#include "SwiftdeskCustomTableWidgetItem.h"
#include "TradeConfirmForm.h"

#include <ClientConfig.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVToolTips.h>

#include <MessageIdentifiers.h>
#include <QDebug>
#include <QuoteApiRecords.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <SingleQuoteShow.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace {

const QString kSource = QStringLiteral("单股交易");
// Rows of each order table: the desk shows the newest orders only.
constexpr size_t kTableRows = 10;
const QString kKind = QStringLiteral("提示");

template <std::size_t N> QString textOf(const char (&member)[N])
{
    return QString::fromUtf8(member, int(qstrnlen(member, N)));
}

bool isBuyColumnSide(int side)
{
    return side == 1 || side == 3 || side == 14 || side == 16;
}

bool isSellColumnSide(int side)
{
    return side == 2 || side == 4 || side == 13 || side == 15;
}

// The t0para keys with the defaults written when they are missing, in the order they are read.
struct ParamDefault
{
    const char *key;
    const char *value;
};
const ParamDefault kParamDefaults[] = { { "maxwtsl", "2000" }, { "zdsxjg", "0" }, { "tradeTip", "1" },
    { "cancelLock", "0" }, { "yxmmgp", "1" }, { "zdsxkwtsl", "1" }, { "swjgzjfswt", "1" }, { "bljgxsws", "2" },
    { "mrgdje", "0" }, { "mrgdsl", "500" }, { "mcgdsl", "500" }, { "mrgdslShen", "500" }, { "mcgdslShen", "500" },
    { "stepprice", "0.01" }, { "huBondUnit", "0" }, { "shenBondUnit", "1" },
    { "nhgdm",
        "204001,204002,204003,204004,204007,204014,204028,204091,204182,131810,131811,131800,131809,131801,131802,"
        "131803,131805,131806" },
    { "refreshFund", "5" }, { "changeBuyAndSell", "9" }, { "checkOrder", "6" }, { "cancelNewestOrder", "3" },
    { "cancelAllOrder", "4" }, { "getSellInfo", "2" }, { "getBuyInfo", "1" },
    { "switchUnfinishedTableAndBuySecurity", "50" }, { "changeBuySide", "39" }, { "changeSellSide", "45" },
    { "positionShow", "8" }, { "dealShow", "11" } };

// Hot-key index -> Qt key, the index list the client's settings page offers: F1-F12 (1-12), digits 1-9 and 0
// (13-22), A-Z (23-48), then the symbols. 77 and 78 belong to no key; 79 and 80 are Ctrl+Q and Ctrl+L.
const QList<int> &hotKeyCodes()
{
    static const QList<int> codes = [] {
        QList<int> list { 0 };
        for (int f = Qt::Key_F1; f <= Qt::Key_F12; ++f)
            list << f;
        for (int d = Qt::Key_1; d <= Qt::Key_9; ++d)
            list << d;
        list << Qt::Key_0;
        for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
            list << k;
        list << Qt::Key_AsciiTilde << Qt::Key_QuoteLeft << Qt::Key_Exclam << Qt::Key_At << Qt::Key_NumberSign
             << Qt::Key_Dollar << Qt::Key_Percent << Qt::Key_AsciiCircum << Qt::Key_Ampersand << Qt::Key_Asterisk
             << Qt::Key_ParenLeft << Qt::Key_ParenRight;
        list << Qt::Key_BraceLeft << Qt::Key_BraceRight << Qt::Key_Bar << Qt::Key_BracketLeft << Qt::Key_BracketRight
             << Qt::Key_Backslash;
        list << Qt::Key_Colon << Qt::Key_QuoteDbl << Qt::Key_Semicolon << Qt::Key_Apostrophe << Qt::Key_Less
             << Qt::Key_Greater << Qt::Key_Question << Qt::Key_Comma << Qt::Key_Period << Qt::Key_Underscore;
        return list;
    }();
    return codes;
}

// Keys the entry fields never receive: in every watched widget they are hot keys or panel keys.
bool isPanelKey(int key)
{
    return (key >= 32 && key <= 45) || key == 47 || (key >= 58 && key <= 96) || (key >= 123 && key <= 126)
        || key == Qt::Key_Tab || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

EntrustWidget::EntrustWidget(QWidget *parent)
    : QWidget(parent)
{
    ui.setupUi(this);

    for (QFrame *f : { ui.frame_buyTitle, ui.frame_sellTitle, ui.frame_finishedTitle, ui.frame_unfinishedTitle })
        f->setObjectName(QStringLiteral("frameTitle"));
    for (QFrame *f : { ui.frame_buyInfo, ui.frame_sellInfo, ui.frame_finishedInfo, ui.frame_unfinishedInfo })
        f->setObjectName(QStringLiteral("frameContent"));
    for (QLabel *l :
        { ui.labelSecurityCode_buy, ui.labelSecurityCode_sell, ui.labelAvaliable_buy, ui.labelAvaliable_sell })
        l->setObjectName(QStringLiteral("labelT0Value"));

    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        useStandardQuote = settings.value(QStringLiteral("Login/quote"), 0).toInt() == 0;
    }

    ui.comboBox_fundAccountId->setView(new QListView(ui.comboBox_fundAccountId));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    setSizePolicy(policy);

    for (QObject *watched : std::initializer_list<QObject *> { ui.lineEdit_zqdm, ui.lineEdit_zqdm2, ui.lineEdit_wtjg,
             ui.lineEdit_wtjg2, ui.lineEdit_wtsl, ui.lineEdit_wtsl2, ui.tableWidget_entrust, ui.tableWidget_tran,
             ui.tableWidget_entrust->viewport(), ui.tableWidget_tran->viewport(), ui.comboBox_fundAccountId,
             ui.radioButton_buy, ui.radioButton_marginBuy, ui.radioButton_repayBuy, ui.radioButton_sell,
             ui.radioButton_marginSell, ui.radioButton_repaySell })
        watched->installEventFilter(this);

    ui.tableWidget_entrust->setContextMenuPolicy(Qt::CustomContextMenu);
    tableMenu = new QMenu(ui.tableWidget_entrust);

    // A one-digit quantity is a valid order; the leading digit only keeps zeros out.
    const QRegularExpression quantity(QStringLiteral("^[1-9][0-9]*$"));
    ui.lineEdit_wtsl->setValidator(new QRegularExpressionValidator(quantity, ui.lineEdit_wtsl));
    ui.lineEdit_wtsl2->setValidator(new QRegularExpressionValidator(quantity, ui.lineEdit_wtsl2));
    const QRegularExpression price(QStringLiteral("^[0-9]{1,12}[.][0-9]{1,4}$"));
    ui.lineEdit_wtjg->setValidator(new QRegularExpressionValidator(price, ui.lineEdit_wtjg));
    ui.lineEdit_wtjg2->setValidator(new QRegularExpressionValidator(price, ui.lineEdit_wtjg2));
    const QRegularExpression code(QStringLiteral("[0-9]+$"));
    ui.lineEdit_zqdm->setValidator(new QRegularExpressionValidator(code, ui.lineEdit_zqdm));
    ui.lineEdit_zqdm2->setValidator(new QRegularExpressionValidator(code, ui.lineEdit_zqdm2));

    for (QLabel *l :
        { ui.labelSecurityCode_buy, ui.labelSecurityCode_sell, ui.labelAvaliable_buy, ui.labelAvaliable_sell }) {
        l->setFocusPolicy(Qt::NoFocus);
        l->setEnabled(false);
    }
    ui.radioButton_buy->setChecked(true);
    ui.radioButton_sell->setChecked(true);

    buySideGroup = new QButtonGroup();
    buySideGroup->addButton(ui.radioButton_buy, 1);
    buySideGroup->addButton(ui.radioButton_marginBuy, 2);
    buySideGroup->addButton(ui.radioButton_repayBuy, 3);
    sellSideGroup = new QButtonGroup();
    sellSideGroup->addButton(ui.radioButton_sell, 4);
    sellSideGroup->addButton(ui.radioButton_marginSell, 5);
    sellSideGroup->addButton(ui.radioButton_repaySell, 6);
    connect(buySideGroup, &QButtonGroup::idToggled, this, &EntrustWidget::SlotBuyRadioButtonToggled);
    connect(sellSideGroup, &QButtonGroup::idToggled, this, &EntrustWidget::SlotSellRadioButtonToggled);

    // Tables: the open orders and the finished ones of this desk.
    setupOrderTable();
    setupDealTable();
    const QString labelColour
        = SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("MultiMarketShow_LABEL"));
    QList<QLabel *> coloured { ui.label_6, ui.label_fundName1, ui.label_fundName2, ui.label_fundName3, ui.label_shFund,
        ui.label_szFund, ui.label_fund3, ui.label_8, ui.label_9 };
    for (int row : { 0, 1, 3, 4, 5 })
        coloured << ui.buyRowLabels[row] << ui.sellRowLabels[row];
    for (QLabel *l : coloured) {
        QPalette palette = l->palette();
        palette.setColor(QPalette::All, QPalette::WindowText, QColor(labelColour));
        l->setPalette(palette);
    }

    for (QWidget *w : std::initializer_list<QWidget *> { ui.lineEdit_zqdm, ui.lineEdit_zqdm2, ui.lineEdit_wtjg,
             ui.lineEdit_wtjg2, ui.lineEdit_wtsl, ui.lineEdit_wtsl2, ui.tableWidget_entrust, ui.tableWidget_tran })
        w->setAttribute(Qt::WA_InputMethodEnabled, false);

    // The engine and its thread.
    worker = new AgwEntrust();
    workerThread = new QThread();
    worker->moveToThread(workerThread);
    // Deleted in its own thread once the loop has ended, so no slot of it runs on a freed object.
    connect(workerThread, &QThread::finished, worker, &QObject::deleteLater);
    qRegisterMetaType<int64_t>("int64_t");
    connect(this, &EntrustWidget::sig_SingleEntrustReq, worker, &AgwEntrust::SlotSingleEntrustReq);
    connect(this, &EntrustWidget::sig_cancelOrder, worker, &AgwEntrust::SlotCancelOrder);
    connect(this, &EntrustWidget::sig_cancelAllOrder, worker, &AgwEntrust::SlotCancelAllOrder);
    connect(this, &EntrustWidget::sig_reqMaxEntrust, worker, &AgwEntrust::SlotReqMaxEntrust);
    connect(this, &EntrustWidget::sig_queryFund, worker, &AgwEntrust::SlotFundUpdate);
    connect(this, &EntrustWidget::sig_changeFundAccountId, worker, &AgwEntrust::SlotChangeFundAccountId);
    connect(this, &EntrustWidget::sig_queryAllOrder, worker, &AgwEntrust::SlotQueryAllOrder);
    connect(this, &EntrustWidget::sig_agwNewTimer, worker, &AgwEntrust::SlotNewTimer);
    connect(worker, &AgwEntrust::sig_orderUpdate, this, &EntrustWidget::SlotTradePush);
    connect(worker, &AgwEntrust::sig_fundUpdate, this, &EntrustWidget::SlotFundUpdate);
    connect(worker, &AgwEntrust::sig_creditFundUpdate, this, &EntrustWidget::SlotCreditFundUpdate);
    connect(worker, &AgwEntrust::sig_maxOrderUpdate, this, &EntrustWidget::SlotMaxOrderUpdated);
    connect(worker, &AgwEntrust::sig_allOrderUpdate, this, &EntrustWidget::SlotAllOrderUpdate);
    connect(worker, &AgwEntrust::sig_accountChanged, this, &EntrustWidget::SlotAgwAccountChanged);
    workerThread->start();

    SecurityTools *lookUp = TransationBackstage::GetInstance()->securityTools();
    buySecurityTool = new SecurityTool(this);
    connect(buySecurityTool, &SecurityTool::securityChanged, this, &EntrustWidget::SlotSecurityIdBuyChanged);
    lookUp->setLineEditForSecurityCode(ui.lineEdit_zqdm, buySecurityTool);
    sellSecurityTool = new SecurityTool(this);
    connect(sellSecurityTool, &SecurityTool::securityChanged, this, &EntrustWidget::SlotSecurityIdSellChanged);
    lookUp->setLineEditForSecurityCode(ui.lineEdit_zqdm2, sellSecurityTool);

    loadT0Params();
    const QList<int> &codes = hotKeyCodes();
    for (int index = 1; index < codes.size(); ++index)
        keyIndexByKeyCode.insert(codes.at(index), index);
    ui.lineEdit_zqdm->setFocus();

    VexBusinessData *store = VexBusinessData::GetInstance();
    ui.comboBox_fundAccountId->addItems(store->GetFundAccounts());
    ui.comboBox_fundAccountId->addItems(store->GetCreditFundAccounts());
    fundAccount = ui.comboBox_fundAccountId->currentText();
    emit sig_changeFundAccountId(fundAccount);
    updateAccountTypeView();
    emit sig_queryAllOrder();
    emit sig_queryFund();
    emit sig_agwNewTimer();

    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, QOverload<>::of(&EntrustWidget::SlotShareUpdateData));
    connect(refreshTimer, &QTimer::timeout, this, QOverload<>::of(&EntrustWidget::SlotDealUpdateData));
    refreshTimer->start(2000);

    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    connect(hub, &QuickorderSignalCenter::sig_shareUpdate, this,
        QOverload<QVariantMap>::of(&EntrustWidget::SlotShareUpdateData));
    connect(hub, &QuickorderSignalCenter::sig_quoteUpdate, this, &EntrustWidget::SlotUpdateQuoteInfo);
    connect(hub, &QuickorderSignalCenter::sig_tradePush, this,
        QOverload<QVariantMap>::of(&EntrustWidget::SlotDealUpdateData));
    connect(hub, &QuickorderSignalCenter::sig_T0ParamChanged, this, &EntrustWidget::SlotParamChanged);

    // The book of the chosen security beside the columns; the panel lays itself out in its host.
    quotePanel = new SingleQuoteShow(ui.widget_quote, QStringLiteral("Quickorder"));
}

EntrustWidget::~EntrustWidget()
{
    if (worker) {
        // The stop is queued behind what the engine was already asked, so an order or a cancel-all requested just
        // before the desk closes still goes out; then wait, so the engine never dies in the middle of a request.
        QThread *thread = workerThread;
        QMetaObject::invokeMethod(
            worker, [thread] { thread->quit(); }, Qt::QueuedConnection);
        workerThread->wait();
        delete workerThread;
        worker = nullptr;
    }
    delete quotePanel;
    delete buySecurityTool;
    delete sellSecurityTool;
    delete buySideGroup;
    delete sellSideGroup;
}

QLineEdit *EntrustWidget::codeField(int side) const
{
    return side == 0 ? ui.lineEdit_zqdm : ui.lineEdit_zqdm2;
}

QLineEdit *EntrustWidget::priceField(int side) const
{
    return side == 0 ? ui.lineEdit_wtjg : ui.lineEdit_wtjg2;
}

QLineEdit *EntrustWidget::quantityField(int side) const
{
    return side == 0 ? ui.lineEdit_wtsl : ui.lineEdit_wtsl2;
}

QLabel *EntrustWidget::maxLabel(int side) const
{
    return side == 0 ? ui.labelAvaliable_buy : ui.labelAvaliable_sell;
}

void EntrustWidget::loadT0Params()
{
    reverseRepoCodes.clear();
    hotKeyActions.clear();
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    QHash<QString, QString> values;
    for (const ParamDefault &p : kParamDefaults) {
        const QString key = QStringLiteral("t0para/") + QLatin1String(p.key);
        if (!settings.contains(key))
            settings.setValue(key, QString::fromUtf8(p.value));
        // A comma-separated text comes back from the INI as a list.
        const QVariant value = settings.value(key);
        values.insert(QLatin1String(p.key),
            value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(',')) : value.toString());
    }
    settings.sync();
    auto asInt = [&](const char *key) { return values.value(QLatin1String(key)).toInt(); };
    maxwtsl = values.value(QStringLiteral("maxwtsl")).toLongLong();
    zdsxjg = asInt("zdsxjg");
    tradeTip = asInt("tradeTip");
    cancelLock = asInt("cancelLock");
    yxmmgp = asInt("yxmmgp");
    zdsxkwtsl = asInt("zdsxkwtsl");
    swjgzjfswt = asInt("swjgzjfswt");
    bljgxsws = asInt("bljgxsws");
    mrgdje = values.value(QStringLiteral("mrgdje")).toDouble();
    mrgdsl = asInt("mrgdsl");
    mcgdsl = asInt("mcgdsl");
    mrgdslShen = asInt("mrgdslShen");
    mcgdslShen = asInt("mcgdslShen");
    stepprice = values.value(QStringLiteral("stepprice")).toDouble();
    previousHuBondUnit = huBondUnit;
    huBondUnit = asInt("huBondUnit");
    shenBondUnit = asInt("shenBondUnit");
    // Not written with the defaults: only a desk that needs more parts per order sets it.
    maxSplitCount = settings.value(QStringLiteral("t0para/maxSplitCount"), 50).toInt();
    if (maxSplitCount < 1)
        maxSplitCount = 50;
    for (const QString &piece : values.value(QStringLiteral("nhgdm")).split(QLatin1Char(',')))
        reverseRepoCodes << piece.toInt();

    struct HotKey
    {
        const char *key;
        int *member;
        int action;
    };
    const HotKey hotKeys[] = { { "refreshFund", &refreshFund, 0 }, { "changeBuyAndSell", &changeBuyAndSell, 2 },
        { "checkOrder", &checkOrder, 3 }, { "cancelNewestOrder", &cancelNewestOrder, 4 },
        { "cancelAllOrder", &cancelAllOrder, 5 }, { "getSellInfo", &getSellInfo, 8 }, { "getBuyInfo", &getBuyInfo, 9 },
        { "switchUnfinishedTableAndBuySecurity", &switchUnfinishedTableAndBuySecurity, 13 },
        { "changeBuySide", &changeBuySide, 14 }, { "changeSellSide", &changeSellSide, 15 },
        { "positionShow", &positionShow, 16 }, { "dealShow", &dealShow, 17 } };
    for (const HotKey &h : hotKeys) {
        *h.member = asInt(h.key);
        if (*h.member != 0)
            hotKeyActions.insert(*h.member, h.action);
    }
    EntrustRules::parseSecurityQuantities(settings.value(QStringLiteral("t0para/securityBSInfo")).toString(),
        buyQuantityBySecurity, sellQuantityBySecurity);
}

void EntrustWidget::SlotParamChanged()
{
    loadT0Params();
    refillTables();
    convertBondUnits();
    SlotShareUpdateData();
    if (confirmForm) {
        confirmForm->deleteLater();
        confirmForm = nullptr;
    }
}

void EntrustWidget::convertBondUnits()
{
    if (securityType != 4 || previousHuBondUnit == huBondUnit || marketId != 101)
        return;
    if (previousHuBondUnit == 0) {
        for (int side : { 0, 1 }) {
            quantityField(side)->setText(QString::number(qint64(quantityField(side)->text().toInt()) * 10));
            maxLabel(side)->setText(QString::number(qint64(maxLabel(side)->text().toInt()) * 10));
        }
        ui.label_buyPice->setText(QStringLiteral("张"));
        ui.label_sellPice->setText(QStringLiteral("张"));
    } else if (previousHuBondUnit == 1) {
        for (int side : { 0, 1 }) {
            const int quantity = quantityField(side)->text().toInt();
            if (quantity > 0)
                quantityField(side)->setText(QString::number(quantity / 10));
            maxLabel(side)->setText(QString::number(maxLabel(side)->text().toInt() / 10));
        }
        ui.label_buyPice->setText(QStringLiteral("手"));
        ui.label_sellPice->setText(QStringLiteral("手"));
    }
}

void EntrustWidget::SlotSecurityIdBuyChanged(QString security_id)
{
    securityChosen(0, security_id);
}

void EntrustWidget::SlotSecurityIdSellChanged(QString security_id)
{
    securityChosen(1, security_id);
}

void EntrustWidget::securityChosen(int side, const QString &key)
{
    if (!key.contains(QLatin1Char('.')))
        return;
    const QString code = key.section(QLatin1Char('.'), 0, 0);
    SecurityTools *lookUp = TransationBackstage::GetInstance()->securityTools();
    SecurityTool *other = side == 0 ? sellSecurityTool : buySecurityTool;
    for (int s : { 0, 1 }) {
        lookUp->setLineEditForSecurityCodeActive(codeField(s), false);
        codeField(s)->setText(code);
        if (s != side) {
            other->changedSymbol() = code;
            other->editedSymbol() = code;
        }
        lookUp->setLineEditForSecurityCodeActive(codeField(s), true);
    }

    if (key != currentSecurity) {
        TSMdcSecurityInfoField info {};
        if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) == 1) {
            clearEntryFields();
            if (!useStandardQuote)
                subscribeQuote(8, 2);
            isReverseRepo = textOf(info.SecuritySubType) == QLatin1String("05001");
            currentSecurity = key;
            securityType = info.SecurityType;
            const QStringList parts = key.split(QLatin1Char('.'));
            if (parts.size() == 2)
                marketId = parts.at(1).toUInt();
            QString unit;
            if (securityType == 2) {
                priceDecimals = 2;
                unit = QStringLiteral("股");
            } else if (securityType == 3) {
                priceDecimals = 3;
                unit = QStringLiteral("份");
            } else if (securityType == 4) {
                priceDecimals = 3;
                const bool sheets = (marketId == 101 && huBondUnit != 0) || (marketId != 101 && shenBondUnit != 0);
                unit = sheets ? QStringLiteral("张") : QStringLiteral("手");
            } else {
                priceDecimals = 3;
            }
            if (!unit.isEmpty()) {
                ui.label_buyPice->setText(unit);
                ui.label_sellPice->setText(unit);
            }
            const QString pattern = priceDecimals == 2 ? QStringLiteral("^[0-9]{1,12}[.][0-9]{1,2}$")
                                                       : QStringLiteral("^[0-9]{1,12}[.][0-9]{1,3}$");
            auto *validator = new QRegularExpressionValidator(QRegularExpression(pattern), this);
            ui.lineEdit_wtjg->setValidator(validator);
            ui.lineEdit_wtjg2->setValidator(validator);
            subscribeQuote(useStandardQuote ? 1 : 8, 1);
            buyPriceFilled = false;
            sellPriceFilled = false;
            buyPriceMemory = 0;
            sellPriceMemory = 0;
            for (int s : { 0, 1 }) {
                quantityField(s)->setText(QStringLiteral("0"));
                maxLabel(s)->setText(QStringLiteral("0"));
                maxAnswered[s] = false;
            }
            if (quotePanel)
                quotePanel->securityCodeChanged(key);
        }
        SlotUpdateQuoteInfo(QVariantMap { { KEY_SECURITY, currentSecurity } });
        fillPriceFromMemory(0);
        fillPriceFromMemory(1);
        requestMaxQuantity(0, true);
        requestMaxQuantity(1, true);
    }

    if (codeField(side)->hasFocus()) {
        priceField(side)->setFocus(Qt::OtherFocusReason);
        if (!priceField(side)->text().isEmpty())
            selectPricePart(side);
    }
}

void EntrustWidget::subscribeQuote(int dataKind, int subscriptionType)
{
    TSMdcSecurityInfoField info {};
    if (currentSecurity.isEmpty() || VexBusinessData::GetInstance()->GetSecurityInfoByID(currentSecurity, info) != 1)
        return;
    SMDSubscribeReq request;
    std::memset(&request, 0, sizeof request);
    auto *item = new SMDSecurityItem[1];
    std::memset(item, 0, sizeof(SMDSecurityItem));
    qstrncpy(item->security_id, info.StockCode, std::min<size_t>(sizeof item->security_id, sizeof info.StockCode));
    item->security_source = int32_t(info.MarketCode);
    item->dataFilter = dataKind;
    request.count = 1;
    request.items = item;
    qstrncpy(request.userName, VexBusinessData::GetInstance()->GetLoginAccount().UserName, sizeof request.userName);
    request.subscribeType = subscriptionType;
    VexQuoteLogic::GetInstance()->sendSubReq(request);
    delete[] item;
}

void EntrustWidget::clearEntryFields()
{
    for (int side : { 0, 1 }) {
        priceField(side)->clear();
        quantityField(side)->clear();
        maxLabel(side)->clear();
        maxAnswered[side] = false;
    }
    ui.labelSecurityCode_buy->clear();
    ui.labelSecurityCode_sell->clear();
}

void EntrustWidget::SlotUpdateQuoteInfo(QVariantMap quote_info)
{
    if (currentSecurity.isEmpty() || quote_info.value(KEY_SECURITY).toString() != currentSecurity)
        return;
    VexBusinessData *store = VexBusinessData::GetInstance();
    const int level = useStandardQuote ? 2 : 3;
    int found = 0;
    int dataLevel = 0;
    const StructArray<SBuyEntry> *buys = nullptr;
    const StructArray<SSellEntry> *sells = nullptr;
    if (securityType == 2) {
        found = useStandardQuote ? store->GetStockQuote(currentSecurity, stockQuote)
                                 : store->GetStockQuotePlus(currentSecurity, stockQuote);
        dataLevel = stockQuote.DataLevel;
        buys = &stockQuote.StockRecord.BuyEntry;
        sells = &stockQuote.StockRecord.SellEntry;
    } else if (securityType == 3) {
        found = useStandardQuote ? store->GetFundQuote(currentSecurity, fundQuote)
                                 : store->GetFundQuotePlus(currentSecurity, fundQuote);
        dataLevel = fundQuote.DataLevel;
        buys = &fundQuote.FundRecord.BuyEntry;
        sells = &fundQuote.FundRecord.SellEntry;
    } else if (securityType == 4) {
        found = useStandardQuote ? store->GetBondQuote(currentSecurity, bondQuote)
                                 : store->GetBondQuotePlus(currentSecurity, bondQuote);
        dataLevel = bondQuote.DataLevel;
        buys = &bondQuote.BondRecord.BuyEntry;
        sells = &bondQuote.BondRecord.SellEntry;
    } else {
        return;
    }
    if (found != 1 || dataLevel != level)
        return;
    if (buys->count > 0 && buys->items) {
        buyPriceMemory = buys->items[0].Price;
        if (!buyPriceFilled) {
            fillPriceFromMemory(0);
            requestMaxQuantity(0, true);
            if (ui.lineEdit_wtjg->hasFocus())
                selectPricePart(0);
        }
        buyPriceFilled = true;
    }
    if (sells->count > 0 && sells->items) {
        sellPriceMemory = sells->items[0].Price;
        if (!sellPriceFilled) {
            fillPriceFromMemory(1);
            requestMaxQuantity(1, true);
            if (ui.lineEdit_wtjg2->hasFocus())
                selectPricePart(1);
        }
        sellPriceFilled = true;
    }
}

void EntrustWidget::fillPriceFromMemory(int side)
{
    if (codeField(side)->text().isEmpty())
        return;
    priceField(side)->setText(QString::number(side == 0 ? buyPriceMemory : sellPriceMemory, 'f', priceDecimals));
    TSMdcSecurityInfoField info {};
    if (!currentSecurity.isEmpty() && VexBusinessData::GetInstance()->GetSecurityInfoByID(currentSecurity, info) == 1)
        (side == 0 ? ui.labelSecurityCode_buy : ui.labelSecurityCode_sell)->setText(textOf(info.StockName));
}

void EntrustWidget::requestMaxQuantity(int side, bool useMemory)
{
    QString priceText;
    if (useMemory) {
        priceText = QString::number(side == 0 ? buyPriceMemory : sellPriceMemory, 'f', priceDecimals);
    } else {
        priceText = priceField(side)->text();
        if (priceText.isEmpty())
            return;
    }
    if (std::fabs(priceText.toDouble()) < 0.0001)
        return;
    emit sig_reqMaxEntrust(int(marketId), side == 0 ? buySide : sellSide, codeField(side)->text(), priceText,
        side == 0 ? buyBusinessType : sellBusinessType);
}

void EntrustWidget::SlotMaxOrderUpdated(int64_t client_seq_id)
{
    MaxQtyRequest request;
    {
        // Taken out under the lock and released before anything is shown or sent: a confirmation box runs a
        // nested event loop, whose table refills take the same lock.
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        auto it = worker->maxQtyRequests.find(uint64_t(client_seq_id));
        if (it == worker->maxQtyRequests.end())
            return;
        request = it->second;
        worker->maxQtyRequests.erase(it);
    }
    const QString code = currentSecurity.section(QLatin1Char('.'), 0, 0);
    if (QString::fromStdString(request.securityCode) != code || uint32_t(request.marketCode) != marketId)
        return;
    int column = -1;
    if (isBuyColumnSide(request.side))
        column = 0;
    else if (isSellColumnSide(request.side))
        column = 1;
    if (column < 0)
        return;
    showMaxQuantity(column, request.quantity);
    if (swjgzjfswt == 1 && priceField(column)->hasFocus() && sendAfterMaxQuantity)
        sendDecision(column);
    sendAfterMaxQuantity = false;
}

int64_t EntrustWidget::toDisplayQuantity(const QString &key, int64_t quantity) const
{
    TSMdcSecurityInfoField info {};
    if (!key.contains(QLatin1Char('.')) || VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) != 1)
        return quantity;
    return EntrustRules::toDisplay(info.SecurityType, int(info.MarketCode), quantity, huBondUnit, shenBondUnit);
}

void EntrustWidget::showMaxQuantity(int side, int64_t maximum)
{
    EntrustRules::QuantityInputs in;
    in.maximum = toDisplayQuantity(currentSecurity, maximum);
    const QHash<QString, int> &presets = side == 0 ? buyQuantityBySecurity : sellQuantityBySecurity;
    in.hasPreset = presets.contains(currentSecurity);
    in.preset = presets.value(currentSecurity);
    in.fixedAmount = side == 0 ? mrgdje : 0;
    in.priceText = priceField(0)->text();
    in.securityType = securityType;
    in.market = int(marketId);
    if (side == 0)
        in.defaultQuantity = marketId == 101 ? mrgdsl : mrgdslShen;
    else
        in.defaultQuantity = marketId == 101 ? mcgdsl : mcgdslShen;
    in.huBondUnit = huBondUnit;
    in.shenBondUnit = shenBondUnit;
    const int64_t quantity = EntrustRules::proposeQuantity(in);
    maxLabel(side)->setText(QString::number(in.maximum));
    maxAnswered[side] = true;
    // An open confirmation stands for the quantities on screen; an answer must not change them behind it.
    if (confirmForm)
        return;
    quantityField(side)->setText(QString::number(quantity));
    if (quantityField(side)->hasFocus())
        quantityField(side)->selectAll();
}

QPair<int, int> EntrustWidget::pricePartRange(QLineEdit *field) const
{
    return EntrustRules::pricePartRange(field->text(), bljgxsws);
}

void EntrustWidget::selectPricePart(int side)
{
    QLineEdit *field = priceField(side);
    if (field->text().isEmpty())
        return;
    const QPair<int, int> range = pricePartRange(field);
    field->setSelection(range.first, range.second);
}

void EntrustWidget::SlotBuyRadioButtonToggled(int id, bool checked)
{
    if (!checked)
        return;
    if (id == 1) {
        buySide = 1;
        buyBusinessType = 1;
    } else if (id == 2) {
        buySide = 14;
        buyBusinessType = 99;
    } else if (id == 3) {
        buySide = 16;
        buyBusinessType = 99;
    }
    requestMaxQuantity(0, false);
}

void EntrustWidget::SlotSellRadioButtonToggled(int id, bool checked)
{
    if (!checked)
        return;
    if (id == 4) {
        sellSide = 2;
        sellBusinessType = 1;
    } else if (id == 5) {
        sellSide = 13;
        sellBusinessType = 99;
    } else if (id == 6) {
        sellSide = 15;
        sellBusinessType = 99;
    }
    requestMaxQuantity(1, false);
}

void EntrustWidget::updateAccountTypeView()
{
    isCreditAccount = VexBusinessData::GetInstance()->GetFundAccountType(fundAccount) == TSFundAccountType(7);
    const QList<QRadioButton *> creditButtons { ui.radioButton_marginBuy, ui.radioButton_repayBuy,
        ui.radioButton_marginSell, ui.radioButton_repaySell };
    if (isCreditAccount) {
        ui.label_fundName3->setVisible(true);
        ui.label_fund3->setVisible(true);
        ui.label_fund3->setMinimumWidth(120);
        ui.label_fundName1->setText(QStringLiteral("可用资金："));
        ui.label_fundName2->setText(QStringLiteral("可用保证金："));
        ui.label_fundName3->setText(QStringLiteral("融券冻结金额："));
        for (QRadioButton *b : creditButtons)
            b->setEnabled(true);
    } else {
        ui.label_fundName3->setVisible(false);
        ui.label_fund3->setVisible(false);
        ui.label_fundName1->setText(QStringLiteral("上海可用资金："));
        ui.label_fundName2->setText(QStringLiteral("深圳可用资金："));
        ui.radioButton_buy->setChecked(true);
        ui.radioButton_sell->setChecked(true);
        for (QRadioButton *b : creditButtons)
            b->setEnabled(false);
    }
}

void EntrustWidget::SlotFundUpdate(double sh, double sz)
{
    auto bounded = [](double v) { return (v > 99999999999999.0 || v < -99999999999999.0) ? 0.0 : v; };
    ui.label_shFund->setText(QString::number(bounded(sh), 'f', 3));
    ui.label_szFund->setText(QString::number(bounded(sz), 'f', 3));
    if (auto *popup = qobject_cast<InfoShow *>(positionPopup))
        popup->updateFundTable(fundAccount);
}

void EntrustWidget::SlotCreditFundUpdate(double available, double margin, double frozen)
{
    ui.label_shFund->setText(QString::number(available, 'f', 3));
    ui.label_szFund->setText(QString::number(margin, 'f', 3));
    ui.label_fund3->setText(QString::number(frozen, 'f', 3));
    if (auto *popup = qobject_cast<InfoShow *>(positionPopup))
        popup->updateFundTable(fundAccount);
}

void EntrustWidget::on_comboBox_fundAccountId_currentIndexChanged(int)
{
    fundAccount = ui.comboBox_fundAccountId->currentText();
    emit sig_changeFundAccountId(fundAccount);
    updateAccountTypeView();
    emit sig_queryAllOrder();
    emit sig_queryFund();
}

void EntrustWidget::SlotAgwAccountChanged()
{
    currentSecurity.clear();
    for (int side : { 0, 1 }) {
        codeField(side)->clear();
        priceField(side)->clear();
        quantityField(side)->clear();
        maxLabel(side)->clear();
        maxAnswered[side] = false;
    }
    ui.labelSecurityCode_buy->clear();
    ui.labelSecurityCode_sell->clear();
    ui.label_buyPice->clear();
    ui.label_sellPice->clear();
    ui.tableWidget_entrust->setRowCount(0);
    ui.tableWidget_tran->setRowCount(0);
}

void EntrustWidget::SlotTradePush()
{
    refillTables();
    if (zdsxkwtsl != 1)
        return;
    size_t pending = 0;
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        pending = worker->maxQtyRequests.size();
    }
    // Unanswered queries pile up when the counter is slow; stop adding to them.
    if (pending <= 10) {
        requestMaxQuantity(0, false);
        requestMaxQuantity(1, false);
    }
}

void EntrustWidget::SlotAllOrderUpdate()
{
    refillTables();
}

void EntrustWidget::refillTables()
{
    std::vector<AgwOrderRow> open;
    std::vector<AgwOrderRow> done;
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        // The newest rows only, newest first: latest insert time, then the greatest client order number.
        const auto newest = [](const AgwOrderBook &book, std::vector<AgwOrderRow> &rows) {
            for (auto t = book.rbegin(); t != book.rend() && rows.size() < kTableRows; ++t)
                for (auto e = t->second.rbegin(); e != t->second.rend() && rows.size() < kTableRows; ++e)
                    rows.push_back(e->second);
        };
        newest(worker->unfinishedOrders, open);
        newest(worker->finishedOrders, done);
    }
    const auto put = [](QTableWidget *t, int r, int c, const QString &text, Qt::Alignment horizontal) {
        auto *item = new SwiftdeskCustomTableWidgetItem(text, horizontal, Qt::AlignVCenter);
        t->setItem(r, c, item);
        return item;
    };
    const auto colourSide = [](QTableWidgetItem *item, const QString &side) {
        const bool buy = side == QStringLiteral("买入") || side == QStringLiteral("正回购")
            || side == QStringLiteral("融资买入") || side == QStringLiteral("买券还券");
        SkinChangeInterface *skin = SkinChangeInterface::getInstance();
        item->setForeground(
            QColor(skin->getSkinValue(buy ? QStringLiteral("tableTextRed") : QStringLiteral("tableTextGreen"))));
        item->setBackground(QColor(skin->getSkinValue(
            buy ? QStringLiteral("tableCellBackgroundRed") : QStringLiteral("tableCellBackgroundGreen"))));
    };
    const auto quantityText = [this](const AgwOrderRow &row, int64_t quantity) {
        return QString::number(
            toDisplayQuantity(row.securityCode + QLatin1Char('.') + QString::number(row.marketCode), quantity));
    };

    // Open orders: the selected order stays selected across rebuilds.
    QTableWidget *t = ui.tableWidget_entrust;
    const int currentRow = t->currentRow();
    const QString currentNumber
        = currentRow >= 0 && t->item(currentRow, 1) ? t->item(currentRow, 1)->text() : QString();
    const QSet<QString> locked = lockedOrders.value(ui.comboBox_fundAccountId->currentText());
    t->setUpdatesEnabled(false);
    t->setRowCount(0);
    t->setRowCount(int(open.size()));
    int reselect = -1;
    for (int r = 0; r < int(open.size()); ++r) {
        const AgwOrderRow &row = open[size_t(r)];
        put(t, r, 0, QString::number(r + 1), Qt::AlignHCenter);
        const bool isLocked = locked.contains(row.entrustNo);
        QTableWidgetItem *number = put(t, r, 1, isLocked ? lockMark + row.entrustNo : row.entrustNo, Qt::AlignLeft);
        put(t, r, 2, row.securityName.simplified(), Qt::AlignLeft);
        colourSide(put(t, r, 3, row.sideText, Qt::AlignLeft), row.sideText);
        put(t, r, 4, quantityText(row, row.entrustQuantity), Qt::AlignRight);
        put(t, r, 5, QString::number(row.entrustPrice, 'f', 3), Qt::AlignRight);
        put(t, r, 6, quantityText(row, row.cumQty), Qt::AlignRight);
        put(t, r, 7, QString::number(row.dealPrice, 'f', 3), Qt::AlignRight);
        put(t, r, 8, row.statusText, Qt::AlignLeft);
        put(t, r, 9, row.stockAcc, Qt::AlignLeft);
        put(t, r, 10, row.securityCode, Qt::AlignLeft);
        put(t, r, 11, row.marketText, Qt::AlignLeft);
        if (isLocked)
            number->setBackground(Qt::red);
        if (!currentNumber.isEmpty() && number->text() == currentNumber)
            reselect = r;
    }
    if (reselect >= 0)
        t->selectRow(reselect);
    else if (t->rowCount() > 0 && currentRow > 0 && currentRow <= t->rowCount() - 1)
        t->selectRow(currentRow - 1);
    t->setUpdatesEnabled(true);

    t = ui.tableWidget_tran;
    t->setUpdatesEnabled(false);
    t->setRowCount(0);
    t->setRowCount(int(done.size()));
    for (int r = 0; r < int(done.size()); ++r) {
        const AgwOrderRow &row = done[size_t(r)];
        put(t, r, 0, QString::number(r + 1), Qt::AlignHCenter);
        put(t, r, 1, row.securityName.simplified(), Qt::AlignLeft);
        colourSide(put(t, r, 2, row.sideText, Qt::AlignLeft), row.sideText);
        put(t, r, 3, quantityText(row, row.entrustQuantity), Qt::AlignRight);
        put(t, r, 4, QString::number(row.entrustPrice, 'f', 3), Qt::AlignRight);
        put(t, r, 5, quantityText(row, row.cumQty), Qt::AlignRight);
        put(t, r, 6, QString::number(row.dealPrice, 'f', 3), Qt::AlignRight);
        put(t, r, 7, quantityText(row, row.cancelQuantity), Qt::AlignRight);
        put(t, r, 8, row.statusText, Qt::AlignLeft);
        put(t, r, 9, row.entrustNo, Qt::AlignLeft);
    }
    t->setUpdatesEnabled(true);
}

namespace {

void setupDeskTable(QTableWidget *t, const QStringList &headers, int firstRight, int lastRight, bool showSelection)
{
    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, Qt::AlignCenter);
    for (int c = firstRight; c <= lastRight; ++c)
        header->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    t->setHorizontalHeader(header);
    auto *delegate = new HVCommonDelegate(-1, t);
    delegate->setShowSelectItemColor(showSelection);
    t->setItemDelegate(delegate);
    t->setColumnCount(headers.size());
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setShowGrid(false);
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setColumnWidth(0, 50);
}

} // namespace

void EntrustWidget::setupOrderTable()
{
    QTableWidget *t = ui.tableWidget_entrust;
    setupDeskTable(t,
        { QStringLiteral("序号"), QStringLiteral("委托编号"), QStringLiteral("证券名称"), QStringLiteral("委托方向"),
            QStringLiteral("委托数量"), QStringLiteral("委托价格"), QStringLiteral("成交数量"),
            QStringLiteral("成交价格"), QStringLiteral("委托状态"), QStringLiteral("交易账号"),
            QStringLiteral("证券代码"), QStringLiteral("市场类别"), QString() },
        4, 7, true);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setColumnWidth(1, 150);
}

void EntrustWidget::setupDealTable()
{
    setupDeskTable(ui.tableWidget_tran,
        { QStringLiteral("序号"), QStringLiteral("证券名称"), QStringLiteral("委托方向"), QStringLiteral("委托数量"),
            QStringLiteral("委托价格"), QStringLiteral("成交数量"), QStringLiteral("成交价格"),
            QStringLiteral("撤单数量"), QStringLiteral("成交状态"), QStringLiteral("委托编号"), QString() },
        3, 7, false);
}

void EntrustWidget::focusPriceForSide(const QString &sideText)
{
    const bool buy = sideText == QStringLiteral("买入") || sideText == QStringLiteral("融资买入")
        || sideText == QStringLiteral("买券还券");
    (buy ? ui.lineEdit_wtjg : ui.lineEdit_wtjg2)->setFocus(Qt::OtherFocusReason);
}

void EntrustWidget::cancelOrderAtRow(int row)
{
    QTableWidget *t = ui.tableWidget_entrust;
    if (row < 0 || row >= t->rowCount() || !t->item(row, 1))
        return;
    const QString number = t->item(row, 1)->text();
    const int market = t->item(row, 11)->text() == QStringLiteral("上海") ? 101 : 102;
    focusPriceForSide(t->item(row, 3)->text());
    if (number.contains(lockMark))
        return refuse(QStringLiteral("最新委托已锁定，不支持撤单！"));
    emit sig_cancelOrder(market, number);
}

void EntrustWidget::cancelAllOrders()
{
    const QSet<QString> locked = lockedOrders.value(ui.comboBox_fundAccountId->currentText());
    emit sig_cancelAllOrder(QVariant::fromValue(locked), cancelLock);
    QTableWidget *t = ui.tableWidget_entrust;
    if (t->rowCount() > 0 && t->item(t->rowCount() - 1, 3))
        focusPriceForSide(t->item(t->rowCount() - 1, 3)->text());
}

void EntrustWidget::setRowsLocked(const QList<int> &rows, bool lock)
{
    QStringList numbers;
    for (int row : rows) {
        if (const QTableWidgetItem *item = ui.tableWidget_entrust->item(row, 1))
            numbers << QString(item->text()).remove(lockMark);
    }
    setOrdersLocked(numbers, lock);
}

void EntrustWidget::setOrdersLocked(const QStringList &numbers, bool lock)
{
    QSet<QString> &locked = lockedOrders[ui.comboBox_fundAccountId->currentText()];
    for (const QString &number : numbers) {
        if (lock)
            locked.insert(number);
        else
            locked.remove(number);
    }
    // The rows are matched by number: the table may have been rebuilt since the orders were picked.
    QTableWidget *t = ui.tableWidget_entrust;
    for (int row = 0; row < t->rowCount(); ++row) {
        QTableWidgetItem *item = t->item(row, 1);
        if (!item)
            continue;
        const QString number = QString(item->text()).remove(lockMark);
        if (!numbers.contains(number))
            continue;
        item->setText(lock ? lockMark + number : number);
        item->setBackground(lock ? QColor(Qt::red) : QColor(Qt::transparent));
    }
}

void EntrustWidget::openOrderTableMenu(const QPoint &viewportPos)
{
    QTableWidget *t = ui.tableWidget_entrust;
    const QModelIndex index = t->indexAt(viewportPos);
    if (!index.isValid())
        return;
    if (!t->selectionModel()->isSelected(index))
        t->setCurrentIndex(index);

    // What the menu acts on is read now: a rebuild while it is open must not move the action to other orders.
    // By market, Shanghai first, rows in table order within a market.
    std::multimap<int, QString> unlocked;
    std::multimap<int, QString> locked;
    QStringList numbers;
    for (const QModelIndex &selected : t->selectionModel()->selectedRows(1)) {
        const QTableWidgetItem *number = t->item(selected.row(), 1);
        const QTableWidgetItem *market = t->item(selected.row(), 11);
        if (!number)
            continue;
        const int marketId = market && market->text() == QStringLiteral("上海") ? 101 : 102;
        (number->text().contains(lockMark) ? locked : unlocked).emplace(marketId, number->text());
        numbers << QString(number->text()).remove(lockMark);
    }
    // A selection that mixes locked and unlocked orders gets no menu.
    if (numbers.isEmpty() || (!locked.empty() && !unlocked.empty()))
        return;

    tableMenu->clear();
    tableMenu->setObjectName(QStringLiteral("T0CancelAction"));
    QAction *cancel = tableMenu->addAction(QStringLiteral("   撤单"));
    QAction *lock = tableMenu->addAction(QStringLiteral("   锁定"));
    QAction *unlock = tableMenu->addAction(QStringLiteral("   解锁"));
    const bool lockedSelection = !locked.empty();
    cancel->setEnabled(!lockedSelection);
    lock->setEnabled(!lockedSelection);
    unlock->setEnabled(lockedSelection);

    menuClosed = false;
    QAction *chosen = tableMenu->exec(t->viewport()->mapToGlobal(viewportPos));
    menuClosed = true;
    if (chosen == cancel) {
        for (const auto &order : unlocked)
            emit sig_cancelOrder(order.first, order.second);
        ui.lineEdit_zqdm->setFocus(Qt::OtherFocusReason);
    } else if (chosen == lock) {
        setOrdersLocked(numbers, true);
    } else if (chosen == unlock) {
        setOrdersLocked(numbers, false);
    }
}

void EntrustWidget::SlotShareUpdateData(QVariantMap)
{
    SlotShareUpdateData();
}

void EntrustWidget::SlotShareUpdateData()
{
    // The pop-up follows the panel's account, also after an account change.
    if (auto *popup = qobject_cast<InfoShow *>(positionPopup))
        popup->updatePositionTable(fundAccount);
}

void EntrustWidget::SlotClosePosition()
{
    // Called from the pop-up's own signals: it is released once they have returned.
    if (positionPopup)
        positionPopup->deleteLater();
    positionPopup = nullptr;
}
void EntrustWidget::SlotDealUpdateData(QVariantMap) { }
void EntrustWidget::SlotDealUpdateData()
{
    if (auto *popup = qobject_cast<DealShowWidget *>(dealPopup))
        popup->updateDealTable(fundAccount);
}

void EntrustWidget::openDealPopup()
{
    // One deal pop-up per panel: the hot key brings an open one to the front.
    if (dealPopup) {
        dealPopup->raise();
        dealPopup->activateWindow();
        return;
    }
    auto *popup = new DealShowWidget(fundAccount, this);
    dealPopup = popup;
    connect(popup, &DealShowWidget::sig_windowMinimized, this, &EntrustWidget::SlotCloseDeal);
    connect(popup, &DealShowWidget::sig_windowClosed, this, &EntrustWidget::SlotCloseDeal);
    popup->showNormal();
}

void EntrustWidget::SlotCloseDeal()
{
    if (!dealPopup)
        return;
    dealPopup->deleteLater();
    dealPopup = nullptr;
}

void EntrustWidget::refuse(const QString &text)
{
    lastRefusal = text;
    qInfo().noquote() << "order refused:" << text;
    HVToolTips::popup1(this, kSource, kKind, text);
}

qint64 EntrustWidget::toOrderQuantity(qint64 quantity) const
{
    return EntrustRules::toCounter(securityType, int(marketId), quantity, huBondUnit, shenBondUnit);
}

EntrustWidget::CheckResult EntrustWidget::checkTicket(int column, OrderTicket &ticket)
{
    ticket = OrderTicket();
    ticket.column = column;
    ticket.code = codeField(column)->text();
    ticket.price = priceField(column)->text();
    ticket.shownQuantity = quantityField(column)->text();
    if (ticket.code.isEmpty() || ticket.price.isEmpty() || ticket.shownQuantity.isEmpty())
        return CheckResult::Incomplete;
    if (column == 0 && isReverseRepo) {
        refuse(QStringLiteral("证券[%1]为逆回购，无法进行！").arg(ticket.code));
        return CheckResult::Refused;
    }
    if (yxmmgp == 0) {
        refuse(QStringLiteral("证券[%1]不允许买卖！").arg(ticket.code));
        return CheckResult::Refused;
    }
    if (fundAccount.isEmpty()) {
        refuse(QStringLiteral("请选择资金账户"));
        return CheckResult::Refused;
    }
    // The market goes with the chosen security; a code typed but never chosen would go to the wrong one.
    if (currentSecurity.isEmpty() || ticket.code != currentSecurity.section(QLatin1Char('.'), 0, 0)) {
        refuse(QStringLiteral("请输入正确的证券代码"));
        return CheckResult::Refused;
    }
    bool ok = false;
    const double price = ticket.price.toDouble(&ok);
    if (!ok || !std::isfinite(price) || !(price > 0)) {
        refuse(QStringLiteral("请输入正确的委托价格"));
        return CheckResult::Refused;
    }
    if (column == 0) {
        if (buySide != 1 && buySide != 14 && buySide != 16)
            return CheckResult::NothingToSend;
        ticket.side = buySide;
    } else {
        if (sellSide == 2)
            ticket.side = isReverseRepo ? 4 : 2;
        else if (sellSide == 13 || sellSide == 15)
            ticket.side = sellSide;
        else
            return CheckResult::NothingToSend;
    }
    const qint64 shown = std::max<qint64>(0, ticket.shownQuantity.toLongLong());
    ticket.quantity = toOrderQuantity(shown);
    if (ticket.quantity <= 0)
        return CheckResult::NothingToSend;
    // The maximum the counter answered for this column, in the panel's unit; not known yet -> the counter decides.
    const qint64 maximum = maxLabel(column)->text().toLongLong(&ok);
    if (maxAnswered[column] && ok && shown > maximum) {
        refuse(QStringLiteral("委托数量%1超过最大可委托数量%2").arg(shown).arg(maximum));
        return CheckResult::Refused;
    }
    // A slip of the finger must not become thousands of orders.
    if (maxwtsl > 0) {
        const qint64 parts = ticket.quantity / maxwtsl + (ticket.quantity % maxwtsl != 0 ? 1 : 0);
        if (parts > maxSplitCount) {
            refuse(QStringLiteral("委托数量%1需拆成%2笔，超过拆单上限%3笔").arg(shown).arg(parts).arg(maxSplitCount));
            return CheckResult::Refused;
        }
    }
    return CheckResult::Ready;
}

void EntrustWidget::sendDecision(int column)
{
    // One confirmation at a time; its order is the one on screen.
    if (confirmForm)
        return;
    if (tradeTip == 1 && quantityField(column)->text().toLongLong() > 0) {
        OrderTicket ticket;
        const CheckResult result = checkTicket(column, ticket);
        if (result == CheckResult::Ready)
            openTradeConfirm(ticket);
        else if (result == CheckResult::NothingToSend)
            moveFocusAfterSend(column);
        return;
    }
    checkAndSendOrder(column);
}

void EntrustWidget::openTradeConfirm(const OrderTicket &ticket)
{
    confirmTicket = ticket;
    confirmForm = new TradeConfirmForm(this);
    connect(confirmForm, &TradeConfirmForm::sigSure, this, &EntrustWidget::slotTradeConfirm);
    connect(confirmForm, &TradeConfirmForm::sigCancle, this, &EntrustWidget::SlotDeleteTradeConfirm);
    connect(confirmForm, &TradeConfirmForm::sigCloseUi, this, &EntrustWidget::SlotDeleteTradeConfirm);
    confirmForm->setOrderInfo(
        ticket.side, ticket.code, ui.comboBox_fundAccountId->currentText(), ticket.shownQuantity, ticket.price);
    confirmForm->show();
}

void EntrustWidget::slotTradeConfirm(bool tipAgain, int buySellSide)
{
    if (!confirmForm)
        return;
    // Released after the dialog's own signal has returned.
    confirmForm->deleteLater();
    confirmForm = nullptr;
    tradeTip = tipAgain ? 1 : 0;
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("t0para/tradeTip"), tradeTip);
    settings.sync();
    buyPriceMemory = ui.lineEdit_wtjg->text().toDouble();
    sellPriceMemory = ui.lineEdit_wtjg2->text().toDouble();
    if (buySellSide == 1)
        ui.lineEdit_wtjg->setFocus(Qt::OtherFocusReason);
    else if (buySellSide == 0)
        ui.lineEdit_wtjg2->setFocus(Qt::OtherFocusReason);
    const OrderTicket ticket = confirmTicket;
    emitOrder(ticket);
    moveFocusAfterSend(ticket.column);
}

void EntrustWidget::SlotDeleteTradeConfirm()
{
    if (!confirmForm)
        return;
    confirmForm->deleteLater();
    confirmForm = nullptr;
}

void EntrustWidget::checkAndSendOrder(int column)
{
    OrderTicket ticket;
    switch (checkTicket(column, ticket)) {
    case CheckResult::Incomplete:
    case CheckResult::Refused:
        return;
    case CheckResult::NothingToSend:
        break;
    case CheckResult::Ready:
        emitOrder(ticket);
        break;
    }
    moveFocusAfterSend(column);
}

void EntrustWidget::emitOrder(const OrderTicket &ticket)
{
    (ticket.column == 0 ? buyPriceMemory : sellPriceMemory) = ticket.price.toDouble();
    if (maxwtsl <= 0) {
        emit sig_SingleEntrustReq(
            int(marketId), ticket.side, ticket.code, ticket.price, QString::number(ticket.quantity));
        return;
    }
    // Parts of maxwtsl each, the remainder last; the engine sends them in this order.
    for (qint64 left = ticket.quantity; left > 0; left -= maxwtsl) {
        emit sig_SingleEntrustReq(
            int(marketId), ticket.side, ticket.code, ticket.price, QString::number(std::min(left, maxwtsl)));
    }
}

void EntrustWidget::moveFocusAfterSend(int column)
{
    const int other = column == 0 ? 1 : 0;
    priceField(other)->setFocus(Qt::OtherFocusReason);
    selectPricePart(other);
}

bool EntrustWidget::eventFilter(QObject *watched, QEvent *event)
{
    trackFocus(watched, event->type());
    if (event->type() == QEvent::MouseButtonPress && watched == ui.tableWidget_entrust->viewport()
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        openOrderTableMenu(static_cast<QMouseEvent *>(event)->pos());
    if (event->type() == QEvent::KeyPress) {
        keyTarget = watched;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        const bool inCode = ui.lineEdit_zqdm->hasFocus() || ui.lineEdit_zqdm2->hasFocus() || watched == ui.lineEdit_zqdm
            || watched == ui.lineEdit_zqdm2;
        if (inCode && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // The code field and its look-up take Return; when it then reaches the panel it moves nothing.
            skipNextReturn = true;
        }
        const bool inPrice = ui.lineEdit_wtjg->hasFocus() || ui.lineEdit_wtjg2->hasFocus()
            || watched == ui.lineEdit_wtjg || watched == ui.lineEdit_wtjg2;
        if (isPanelKey(key) || (key == Qt::Key_Right && inPrice)) {
            keyPressEvent(keyEvent);
            return true;
        }
        bool inEntry = inCode || inPrice;
        for (QLineEdit *field : entryFields())
            inEntry = inEntry || field->hasFocus() || field == watched;
        if (!inEntry && keyIndexByKeyCode.contains(key)) {
            keyPressEvent(keyEvent);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui.lineEdit_wtsl || watched == ui.lineEdit_wtsl2 || watched == ui.lineEdit_wtjg
                || watched == ui.lineEdit_wtjg2 || watched == ui.tableWidget_entrust) {
                keyPressEvent(keyEvent);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EntrustWidget::trackFocus(QObject *watched, QEvent::Type type)
{
    // A field that gets the focus back with no other watched event in between (the window was only deactivated)
    // keeps what the trader typed.
    switch (type) {
    case QEvent::FocusIn:
        sendAfterMaxQuantity = false;
        if (watched == ui.lineEdit_wtjg) {
            if (focusCode != 0x44)
                refreshPriceOnFocus(0);
            focusCode = 0x33;
        } else if (watched == ui.lineEdit_wtjg2) {
            if (focusCode != 0xAA)
                refreshPriceOnFocus(1);
            focusCode = 0x99;
        } else if (watched == ui.lineEdit_wtsl) {
            if (focusCode != 0x66)
                requestMaxQuantity(0, false);
            focusCode = 0x55;
        } else if (watched == ui.lineEdit_wtsl2) {
            if (focusCode != 0xCC)
                requestMaxQuantity(1, false);
            focusCode = 0xBB;
        } else if (watched == ui.lineEdit_zqdm || watched == ui.lineEdit_zqdm2) {
            focusCode = 0x11;
        }
        break;
    case QEvent::FocusOut:
        if (watched == ui.lineEdit_wtsl)
            focusCode = 0x66;
        else if (watched == ui.lineEdit_wtsl2)
            focusCode = 0xCC;
        else if (watched == ui.lineEdit_wtjg)
            focusCode = 0x44;
        else if (watched == ui.lineEdit_wtjg2)
            focusCode = 0xAA;
        else if (watched == ui.lineEdit_zqdm)
            focusCode = 0x22;
        else if (watched == ui.lineEdit_zqdm2)
            focusCode = 0x88;
        else if ((watched == ui.tableWidget_entrust && menuClosed) || watched == ui.tableWidget_tran)
            static_cast<QTableWidget *>(watched)->setCurrentCell(-1, -1);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Resize:
        break;
    default:
        focusCode = 0;
        break;
    }
}

void EntrustWidget::refreshPriceOnFocus(int side)
{
    // No security chosen yet: nothing to take the price from.
    if ((side == 0 ? ui.labelSecurityCode_buy : ui.labelSecurityCode_sell)->text().isEmpty())
        return;
    fillPriceFromMemory(side);
    requestMaxQuantity(side, true);
    selectPricePart(side);
}

QList<QLineEdit *> EntrustWidget::entryFields() const
{
    return { ui.lineEdit_zqdm, ui.lineEdit_wtjg, ui.lineEdit_wtsl, ui.lineEdit_zqdm2, ui.lineEdit_wtjg2,
        ui.lineEdit_wtsl2 };
}

QWidget *EntrustWidget::focusedIn(QObject *watched) const
{
    // The watched widget stands for the focus when the panel is not on screen (key events sent straight to it).
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return focus;
    return qobject_cast<QWidget *>(watched);
}

void EntrustWidget::keyPressEvent(QKeyEvent *event)
{
    QWidget *focus = focusedIn(keyTarget);
    const int key = event->key();
    const Qt::KeyboardModifiers mods
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int side = focus == ui.lineEdit_wtjg ? 0 : (focus == ui.lineEdit_wtjg2 ? 1 : -1);
    switch (key) {
    case Qt::Key_Space:
        if (side >= 0) {
            QString text = priceField(side)->text();
            text.chop(1);
            priceField(side)->setText(text);
        }
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (side >= 0)
            stepPrice(priceField(side), +1);
        return;
    case Qt::Key_Minus:
        if (side >= 0)
            stepPrice(priceField(side), -1);
        return;
    case Qt::Key_Slash:
        cancelAllOrders();
        return;
    case Qt::Key_L:
        if (mods == Qt::NoModifier)
            runHotKeyAction(34);
        else if (mods == Qt::ControlModifier)
            runHotKeyAction(80);
        return;
    case Qt::Key_Q:
        if (mods == Qt::NoModifier)
            runHotKeyAction(39);
        else if (mods == Qt::ControlModifier)
            runHotKeyAction(79);
        return;
    case Qt::Key_Tab:
        focusCycle(focus);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (skipNextReturn) {
            skipNextReturn = false;
            return;
        }
        returnKeyStep(focus);
        return;
    case Qt::Key_Up:
        focusPreviousEntry(focus);
        return;
    case Qt::Key_Down:
        focusNextEntry(focus);
        return;
    case Qt::Key_Right:
        if (side >= 0) {
            QLineEdit *field = priceField(side);
            if (field->cursorPosition() == field->text().size() && !field->hasSelectedText()) {
                const QPair<int, int> range = pricePartRange(field);
                field->setSelection(range.first, range.second);
            } else if (field->cursorPosition() < field->text().size()) {
                field->setCursorPosition(field->cursorPosition() + 1);
            }
        }
        return;
    default:
        break;
    }
    const auto index = keyIndexByKeyCode.constFind(key);
    if (index != keyIndexByKeyCode.constEnd())
        runHotKeyAction(index.value());
}

void EntrustWidget::stepPrice(QLineEdit *field, int direction)
{
    bool ok = false;
    const double price = field->text().toDouble(&ok);
    if (!ok || !std::isfinite(price) || !(stepprice > 0))
        return;
    // Prices keep the security's decimals; going down stops at the smallest tick, never at 0 or below.
    const double tick = std::pow(10.0, -priceDecimals);
    double next = price + direction * stepprice;
    if (direction < 0) {
        if (!(price > tick / 2))
            return;
        next = std::max(next, tick);
    }
    field->setText(QString::number(next, 'f', priceDecimals));
}

void EntrustWidget::returnKeyStep(QWidget *focus)
{
    if (focus == ui.lineEdit_zqdm || focus == ui.lineEdit_zqdm2) {
        ui.lineEdit_wtjg->setFocus(Qt::OtherFocusReason);
        selectPricePart(0);
    } else if (focus == ui.lineEdit_wtjg || focus == ui.lineEdit_wtjg2) {
        const int side = focus == ui.lineEdit_wtjg ? 0 : 1;
        requestMaxQuantity(side, false);
        if (swjgzjfswt == 1) {
            // The order leaves once the answer has filled the quantity.
            sendAfterMaxQuantity = true;
        } else {
            quantityField(side)->setFocus(Qt::OtherFocusReason);
            quantityField(side)->selectAll();
        }
    } else if (focus == ui.lineEdit_wtsl || focus == ui.lineEdit_wtsl2) {
        sendDecision(focus == ui.lineEdit_wtsl ? 0 : 1);
    } else if (focus == ui.tableWidget_entrust && ui.tableWidget_entrust->currentRow() >= 0) {
        cancelOrderAtRow(ui.tableWidget_entrust->currentRow());
    }
}

void EntrustWidget::focusCycle(QWidget *focus)
{
    const QList<QWidget *> cycle { ui.lineEdit_zqdm, ui.lineEdit_wtjg, ui.lineEdit_wtsl, ui.lineEdit_zqdm2,
        ui.lineEdit_wtjg2, ui.lineEdit_wtsl2, ui.comboBox_fundAccountId };
    const int at = cycle.indexOf(focus);
    if (at >= 0)
        cycle.at((at + 1) % cycle.size())->setFocus(Qt::OtherFocusReason);
}

void EntrustWidget::focusEntry(QLineEdit *field)
{
    field->setFocus(Qt::OtherFocusReason);
    if (field == ui.lineEdit_wtjg)
        selectPricePart(0);
    else if (field == ui.lineEdit_wtjg2)
        selectPricePart(1);
    else
        field->selectAll();
}

void EntrustWidget::stepRow(QTableWidget *table, int direction)
{
    const int rows = table->rowCount();
    if (rows == 0)
        return;
    int row = table->currentRow();
    if (direction > 0)
        row = row < 0 || row >= rows - 1 ? 0 : row + 1;
    else
        row = row <= 0 ? rows - 1 : row - 1;
    table->selectRow(row);
}

void EntrustWidget::stepAccount(int direction)
{
    QComboBox *box = ui.comboBox_fundAccountId;
    const int count = box->count();
    if (count == 0)
        return;
    int index = box->currentIndex();
    if (direction > 0)
        index = index < 0 || index >= count - 1 ? 0 : index + 1;
    else
        index = index <= 0 ? count - 1 : index - 1;
    box->setCurrentIndex(index);
}

void EntrustWidget::focusNextEntry(QWidget *focus)
{
    const QList<QLineEdit *> order = entryFields();
    const int at = order.indexOf(qobject_cast<QLineEdit *>(focus));
    if (at >= 0)
        return focusEntry(order.at((at + 1) % order.size()));
    if (focus == ui.tableWidget_entrust || focus == ui.tableWidget_tran)
        return stepRow(static_cast<QTableWidget *>(focus), +1);
    if (focus == ui.comboBox_fundAccountId)
        return stepAccount(+1);
    focusEntry(ui.lineEdit_zqdm);
}

void EntrustWidget::focusPreviousEntry(QWidget *focus)
{
    const QList<QLineEdit *> order = entryFields();
    const int at = order.indexOf(qobject_cast<QLineEdit *>(focus));
    if (at >= 0)
        return focusEntry(order.at((at + order.size() - 1) % order.size()));
    if (focus == ui.tableWidget_entrust || focus == ui.tableWidget_tran)
        return stepRow(static_cast<QTableWidget *>(focus), -1);
    if (focus == ui.comboBox_fundAccountId)
        return stepAccount(-1);
    focusEntry(ui.lineEdit_zqdm);
}

void EntrustWidget::runHotKeyAction(int index)
{
    const auto found = hotKeyActions.constFind(index);
    if (found == hotKeyActions.constEnd())
        return;
    QWidget *focus = focusedIn(keyTarget);
    switch (found.value()) {
    case 0:
        emit sig_queryFund();
        break;
    case 2: {
        QLineEdit *target = focus == ui.lineEdit_zqdm ? ui.lineEdit_zqdm2 : ui.lineEdit_zqdm;
        target->setFocus(Qt::OtherFocusReason);
        target->selectAll();
        break;
    }
    case 3:
        emit sig_queryAllOrder();
        break;
    case 4:
        cancelOrderAtRow(0);
        break;
    case 5:
        cancelAllOrders();
        break;
    case 8:
    case 9: {
        const int side = found.value() == 9 ? 0 : 1;
        fillPriceFromMemory(side);
        priceField(side)->setFocus(Qt::OtherFocusReason);
        selectPricePart(side);
        requestMaxQuantity(side, true);
        break;
    }
    case 13:
        if (focus == ui.tableWidget_entrust) {
            ui.lineEdit_zqdm->setFocus(Qt::OtherFocusReason);
        } else {
            ui.tableWidget_entrust->setFocus(Qt::OtherFocusReason);
            if (ui.tableWidget_entrust->rowCount() > 0)
                ui.tableWidget_entrust->setCurrentCell(0, 0);
        }
        break;
    case 14:
    case 15: {
        if (!isCreditAccount)
            break;
        QButtonGroup *group = found.value() == 14 ? buySideGroup : sellSideGroup;
        const int first = found.value() == 14 ? 1 : 4;
        const int next = group->checkedId() < first || group->checkedId() >= first + 2 ? first : group->checkedId() + 1;
        group->button(next)->setChecked(true);
        break;
    }
    case 16: {
        // One pop-up at a time: the key brings an open one to the front.
        if (positionPopup) {
            positionPopup->raise();
            positionPopup->activateWindow();
            break;
        }
        auto *popup = new InfoShow(fundAccount, this);
        connect(popup, &InfoShow::sig_windowMinimized, this, &EntrustWidget::SlotClosePosition);
        connect(popup, &InfoShow::sig_windowClosed, this, &EntrustWidget::SlotClosePosition);
        positionPopup = popup;
        popup->showNormal();
        break;
    }
    case 17:
        openDealPopup();
        break;
    default:
        break;
    }
}

void EntrustWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ui.lineEdit_zqdm->setFocus(Qt::OtherFocusReason);
}
