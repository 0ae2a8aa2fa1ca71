/*
 * Runs one buy or sell page: it joins the parameter strip, the quote display and the split table,
 * and keeps the price, total and security they share. A chosen security sets units, price row and
 * first price; from then on quotes, clicks, steps and typing change m_price, which goes to the
 * split table and the price field. m_awaitingPrice marks a price still to come from the first
 * usable quote, and user input ends it. The total runs from the quantity field to the table,
 * except in ratio mode, where the table's allocation sets the field.
 */
#include "SingleTradeWidget.h"

#include "MulAccountTradeSignalCenter.h"
#include "OrderEntryRules.h"
#include "ParamSettingWidget1.h"
#include "split/SplitOrderWidget.h"

#include <ClientConfig.h>
#include <MessageIdentifiers.h>
#include <OrderEntryKit.h>
#include <RecordTextQt.h>
#include <SingleQuoteShow.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#include <cmath>

namespace multiacctdesk {

namespace {

QWidget *row(QWidget *parent, const QString &objectName, QLabel *caption, const QList<QWidget *> &widgets)
{
    return vexentry::captionRow(parent, objectName, caption, widgets);
}

QLabel *label(const QString &objectName, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(objectName);
    return l;
}

} // namespace

SingleTradeWidget::SingleTradeWidget(QWidget *parent)
    : QWidget(parent)
{
    // The form comes first, since all that follows uses its widgets. The settings come next
    // because the quantity and estimate texts group their digits by m_splitUnit.
    buildForm();
    readSettings();
    m_singleModeSpacer.setLayout(m_topLayout, 1);
    m_maxQtyEdit->setEnabled(false);
    m_fundAccountRow->hide();
    // This replaces the name pushButton_refresh given in buildForm, so a style sheet or findChild
    // has to use btnCommon.
    m_refresh->setObjectName(QStringLiteral("btnCommon"));

    m_qtyUnitLabel = vexentry::addUnitLabel(m_qtyEdit, QStringLiteral("股"));

    m_quoteShow = new SingleQuoteShow(m_quoteBox, QStringLiteral("Multiacctdesk"));
    connect(m_quoteShow, &SingleQuoteShow::signalOnItemClicked, this, &SingleTradeWidget::slotOnQuotesCommonClicked);
    MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
    connect(hub, &MulAccountTradeSignalCenter::signalQuoteUpdated, this, &SingleTradeWidget::slotQuoteUpdate);
    connect(hub, &MulAccountTradeSignalCenter::signalCreateAlgoInstanceResult, this,
        &SingleTradeWidget::slotCreateAlgoInstanceResult);
    connect(m_params, &ParamSettingWidget1::sigCommonOfferTypeChange, this, &SingleTradeWidget::slotOrderTypeChanged);
    connect(m_params, &ParamSettingWidget1::sigCommonOverPriceChange, this, &SingleTradeWidget::slotOverPriceChanged);
    connect(m_params, &ParamSettingWidget1::sigModeTypeChanged, this, &SingleTradeWidget::slotModelTypeChanged);
    connect(m_params, &ParamSettingWidget1::sigIsSingleMode, this, &SingleTradeWidget::slotSingleModeStateChanged);
    // Slots run in the order they were connected. The quote display must switch to the new
    // security first, because slotSecurityIdChanged then reads its prices through quotePrice; the
    // other way round it would take the old security's.
    connect(m_params, &ParamSettingWidget1::securityCodeChanged, m_quoteShow, &SingleQuoteShow::securityCodeChanged);
    connect(m_params, &ParamSettingWidget1::securityCodeChanged, this, &SingleTradeWidget::slotSecurityIdChanged);
    connect(m_params, &ParamSettingWidget1::securityTextChanged, this, &SingleTradeWidget::slotSecurityTextChanged);
    connect(m_params, &ParamSettingWidget1::sigKeyChanged, this, &SingleTradeWidget::slotSecurityLineEditEnterKey);
    connect(m_entrust, &QPushButton::clicked, this, &SingleTradeWidget::slotEntrustClicked);

    fillFundAccountCombo();

    connect(m_split, &SplitOrderWidget::sigFundChanged, this, &SingleTradeWidget::slotFundChanged);
    connect(m_split, &SplitOrderWidget::sigMaxOrderQtyChanged, this, &SingleTradeWidget::slotPositionChanged);
    connect(m_split, &SplitOrderWidget::sigCheckedFundAccountChanged, this,
        &SingleTradeWidget::slotSplitOrderCheckFundAccoutChanged);
    // The table was built before these connections, so its present state is fetched by hand here;
    // later changes arrive through its signals.
    syncRatioTotal();
    if (m_modeType == 2)
        m_params->setAlgoFundAccounts(m_split->checkedFundAccounts());
    slotFundChanged();

    // leaveRatioMode works on this group, so it has to exist before the quantity controls are
    // connected.
    m_availableGroup = vexentry::ratioGroup(this);
    const vexentry::EntryControls controls { m_availableGroup, m_refresh, m_priceUp, m_priceDown, m_qtyUp, m_qtyDown,
        m_priceEdit, m_qtyEdit, m_fundAccountCombo };
    vexentry::connectEntryControls(this, controls);

    vexentry::finishEntryForm(this, m_splitter, controls, m_entrust, QStringLiteral("Multiacctdesk/singleMode"));
}

SingleTradeWidget::~SingleTradeWidget()
{
    delete m_orderDialog;
    delete m_algoOrderDialog;
}

void SingleTradeWidget::buildForm()
{
    setObjectName(QStringLiteral("SingleTradeWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(683, 743);
    const auto [layout, splitter, top, topLayout, left, leftLayout] = vexentry::buildEntryFrame(this);
    m_topLayout = layout;
    m_splitter = splitter;

    m_params = new ParamSettingWidget1(left);
    m_params->setObjectName(QStringLiteral("widget_setting"));
    leftLayout->addWidget(m_params);

    auto *fundDisplay = new QWidget(left);
    fundDisplay->setObjectName(QStringLiteral("widget_fundDisplay"));
    auto *grid = new QGridLayout(fundDisplay);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    // A full-width space widens the two-character captions to the three-character width of the
    // others.
    const QChar gap(0x3000);
    m_buyAvailable = label(QStringLiteral("label_buyVolumeAvailable"), QStringLiteral("0"));
    m_sellAvailable = label(QStringLiteral("label_sellVolumeAvailable"), QStringLiteral("0"));
    m_fund = label(QStringLiteral("label_fund"), QStringLiteral("0.00"));
    m_totalMarket = label(QStringLiteral("label_totalMarket"), QStringLiteral("0.00"));
    m_totalAsset = label(QStringLiteral("label_totalAsset"), QStringLiteral("0.00"));
    const QList<QPair<QLabel *, QLabel *>> pairs {
        { label(QStringLiteral("label_2"), QStringLiteral("可") + gap + QStringLiteral("买")), m_buyAvailable },
        { label(QStringLiteral("label_4"), QStringLiteral("可") + gap + QStringLiteral("卖")), m_sellAvailable },
        { label(QStringLiteral("label_6"), QStringLiteral("资") + gap + QStringLiteral("金")), m_fund },
        { label(QStringLiteral("label_8"), QStringLiteral("总市值")), m_totalMarket },
        { label(QStringLiteral("label_10"), QStringLiteral("总资产")), m_totalAsset },
    };
    for (int i = 0; i < pairs.size(); ++i) {
        pairs.at(i).first->setFixedWidth(56);
        grid->addWidget(pairs.at(i).first, i, 0);
        grid->addWidget(pairs.at(i).second, i, 1);
    }
    grid->setColumnStretch(1, 1);
    leftLayout->addWidget(fundDisplay);

    m_fundAccountCombo = new QComboBox;
    m_fundAccountCombo->setObjectName(QStringLiteral("comboBox_fundAccount"));
    m_fundAccountRow = row(left, QStringLiteral("widget_fundAccount"),
        label(QStringLiteral("label_3"), QStringLiteral("资金账号")), { m_fundAccountCombo });
    leftLayout->addWidget(m_fundAccountRow);

    m_priceEdit = new QLineEdit;
    m_priceEdit->setObjectName(QStringLiteral("lineEdit_price"));
    vexentry::stepButtons(QStringLiteral("price"), m_priceDown, m_priceUp);
    m_priceText = label(QStringLiteral("label_priceText"), QStringLiteral("委托价格"));
    leftLayout->addWidget(
        row(left, QStringLiteral("widget_price"), m_priceText, { m_priceEdit, m_priceDown, m_priceUp }));

    auto *maxBox = new QWidget;
    maxBox->setObjectName(QStringLiteral("widget_maxOrderQty"));
    auto *maxLayout = new QHBoxLayout(maxBox);
    maxLayout->setContentsMargins(0, 0, 0, 0);
    maxLayout->setSpacing(2);
    m_maxQtyEdit = new QLineEdit;
    m_maxQtyEdit->setObjectName(QStringLiteral("lineEdit_maxOrderQty"));
    m_maxQtyUnit = label(QStringLiteral("label_maxQtyUnit"), QStringLiteral("股"));
    maxLayout->addWidget(m_maxQtyEdit);
    maxLayout->addWidget(m_maxQtyUnit);
    m_refresh = new QPushButton(QStringLiteral("刷新"));
    m_refresh->setObjectName(QStringLiteral("pushButton_refresh"));
    m_maxQtyText = label(QStringLiteral("label_maxOrderQty"), QStringLiteral("最大可买"));
    leftLayout->addWidget(row(left, QStringLiteral("widget_maxOrderRow"), m_maxQtyText, { maxBox, m_refresh }));

    const QList<QWidget *> radios = vexentry::ratioRadios();
    leftLayout->addWidget(row(
        left, QStringLiteral("widget_available"), label(QStringLiteral("label_17"), QStringLiteral("可用")), radios));

    auto *qtyBox = new QWidget;
    qtyBox->setObjectName(QStringLiteral("widget_allQty"));
    auto *qtyLayout = new QHBoxLayout(qtyBox);
    qtyLayout->setContentsMargins(0, 0, 0, 0);
    qtyLayout->setSpacing(4);
    m_qtyEdit = new QLineEdit;
    m_qtyEdit->setObjectName(QStringLiteral("lineEdit_orderQty"));
    vexentry::stepButtons(QStringLiteral("qty"), m_qtyDown, m_qtyUp);
    qtyLayout->addWidget(m_qtyEdit);
    qtyLayout->addWidget(m_qtyDown);
    qtyLayout->addWidget(m_qtyUp);
    leftLayout->addWidget(row(
        left, QStringLiteral("widget_qtyRow"), label(QStringLiteral("label_14"), QStringLiteral("总量")), { qtyBox }));
    m_chineseQty = label(QStringLiteral("label_chineseQty"), QString());
    m_chineseQty->setContentsMargins(64, 0, 0, 0);
    leftLayout->addWidget(m_chineseQty);
    m_estimate = label(QStringLiteral("label_estimateValue"), QStringLiteral("0.00元"));
    leftLayout->addWidget(row(left, QStringLiteral("widget_estimate"),
        label(QStringLiteral("label"), QStringLiteral("预估金额")), { m_estimate }));
    leftLayout->addStretch();
    topLayout->addWidget(left);

    QWidget *right = vexentry::quoteColumn(top, m_quoteBox, m_entrust);
    right->layout()->setContentsMargins(4, 0, 0, 0);
    m_entrust->setMinimumHeight(30);
    topLayout->addWidget(right);
    topLayout->addStretch();
    m_splitter->addWidget(top);

    m_split = new SplitOrderWidget;
    vexentry::addSplitTable(m_splitter, m_split);
}

void SingleTradeWidget::readSettings()
{
    const EntrySettings settings = readEntrySettings();
    m_splitUnit = settings.splitUnit;
    m_repoCodes = settings.repoCodes;
}

void SingleTradeWidget::fillFundAccountCombo()
{
    m_fundAccountCombo->setView(new QListView(m_fundAccountCombo));
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : store->GetFundAccounts()) {
        const TSFundAccountField record = store->GetFundAccountById(account);
        // The account number travels as item data, since the visible text has the product name in
        // front; the single-mode slots read it back from there.
        m_fundAccountCombo->addItem(RecordText::toQString(record.ProductName) + QLatin1Char(' ') + account, account);
    }
    if (m_fundAccountCombo->count() > 0)
        m_fundAccountCombo->setCurrentIndex(0);
}

bool SingleTradeWidget::securityInfo(TSMdcSecurityInfoField &info) const
{
    return VexBusinessData::GetInstance()->GetSecurityInfoByID(m_securityId, info) >= 1;
}

bool SingleTradeWidget::isRepo() const
{
    return isRepoSecurity(m_repoCodes, m_securityId);
}

void SingleTradeWidget::setSide(int side)
{
    // quotePrice and slotPositionChanged read m_side too, to choose the limit price and between
    // buyable and sellable quantity; they use the new side from their next call.
    m_side = side;
    const bool buy = side == 1;
    m_maxQtyText->setText(buy ? QStringLiteral("最大可买") : QStringLiteral("最大可卖"));
    m_entrust->setText(entrustButtonText(side, isRepo()));
    m_entrust->setStyleSheet(SkinChangeInterface::getInstance()->getSkinValue(
        buy ? QStringLiteral("pushButtonBuyStyle") : QStringLiteral("pushButtonSellStyle")));
    m_split->setSide(side);
}

void SingleTradeWidget::selectSecurity(QString fundAccount, QString securityId, QString sideText, double price)
{
    Q_UNUSED(sideText)
    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(securityId, info) != 1)
        return;
    // The order matters: the quote display before the slot that reads its prices, then offer type
    // 2, whose price is the user's to set. Each of these can overwrite m_price, so the price
    // passed in is set last.
    m_quoteShow->securityCodeChanged(securityId);
    slotSecurityIdChanged(securityId);
    m_params->setOfferType(2);
    // The field shows the code without its market. Its text change reaches
    // slotSecurityTextChanged, which compares it with m_securityId, so that has to be the new
    // security by now.
    m_params->setSecurityCode(securityId.section(QLatin1Char('.'), 0, 0));
    m_split->selectFundAccount(fundAccount);
    m_price = price < 0.001 ? 0 : price;
    m_split->setPrice(m_price);
    showPrice();
}

void SingleTradeWidget::reloadFundAccounts()
{
    m_split->reloadFundAccounts();
}

void SingleTradeWidget::setAlgoModeAvailable(bool available)
{
    m_params->setAlgoButtonVisible(available);
}

// ---- Price ----

double SingleTradeWidget::quotePrice() const
{
    QuotePrices quote;
    quote.last = m_quoteShow->getLastPrice();
    quote.limitUp = m_quoteShow->getUpPrice();
    quote.limitDown = m_quoteShow->getDownPrice();
    quote.previousClose = m_quoteShow->getYesterdayPrice();
    // In common mode with offer type 12, a last price of 10.00 and an over-price of 0.05, a buy
    // gets 10.05 and a sell 9.95. slotSecurityIdChanged reads a result of 0.0001 or less as no
    // price yet.
    return priceFromQuote(m_modeType, m_offerType, m_side, quote, m_overPrice);
}

void SingleTradeWidget::pushAndShowPrice()
{
    // The table gets the price first, since showPrice ends in the estimate, which reads the
    // table's allocation.
    m_split->setPrice(m_price);
    showPrice();
}

void SingleTradeWidget::showPrice()
{
    m_priceEdit->setText(QString::number(m_price, 'f', m_priceDecimals));
    refreshEstimate();
}

void SingleTradeWidget::setPriceEditable(bool enabled)
{
    m_priceEdit->setEnabled(enabled);
    m_priceUp->setEnabled(enabled);
    m_priceDown->setEnabled(enabled);
}

void SingleTradeWidget::slotSecurityIdChanged(QString symbol)
{
    // A code without a market is not complete, and handling the same security again would wipe a
    // price already entered.
    if (!symbol.contains(QLatin1Char('.')) || symbol == m_securityId)
        return;
    m_securityId = symbol;
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info))
        return;
    m_entrust->setText(entrustButtonText(m_side, isRepo()));
    m_price = 0;
    m_maxQtyEdit->clear();
    m_split->setSecurityId(symbol);
    // This can emit an offer-type or over-price change, whose slots run at once and look up
    // m_securityId, so the id is stored above. The price they set is computed again below, once
    // units and precision are known.
    m_params->setSecurityInfo(info);
    // In algo mode the price row keeps its limit caption and its lock.
    if (m_modeType == 1)
        applyPriceRow(info);
    const SecurityUnits units = unitsFor(info.SecurityType, symbol.section(QLatin1Char('.'), 1));
    vexentry::applyUnits(units, m_priceEdit, this, m_priceDecimals, m_tradeUnit, { m_qtyUnitLabel, m_maxQtyUnit });
    m_price = quotePrice();
    // A security just chosen may have no quote yet. The flag then lets slotQuoteUpdate set the
    // price once, from the first usable quote.
    if (m_price > 0.0001) {
        m_awaitingPrice = false;
    } else {
        m_awaitingPrice = true;
        m_price = 0;
    }
    m_split->setPrice(m_price);
    // The total is taken over after the table has the security and the price, and before showPrice
    // works out the estimate.
    syncRatioTotal();
    showPrice();
    slotFundChanged();
}

void SingleTradeWidget::slotSecurityTextChanged(const QString &text)
{
    if (vexentry::dropsSecurity(text, m_securityId))
        forgetSecurity(text.trimmed());
}

void SingleTradeWidget::forgetSecurity(const QString &code)
{
    // With the id empty, slotQuoteUpdate ignores later quotes of the old security, and choosing
    // that security again is not taken for a repeat in slotSecurityIdChanged.
    m_securityId.clear();
    m_quoteShow->securityCodeChanged(code + QStringLiteral(".0"));
    m_quoteShow->clearUi();
    m_price = 0;
    m_awaitingPrice = false;
    m_priceEdit->clear();
    m_maxQtyEdit->clear();
    m_split->setSecurityId(QString());
    refreshEstimate();
}

void SingleTradeWidget::slotQuoteUpdate(QVariantMap data)
{
    // The map is used only to tell whose quote came; the prices themselves are read from
    // m_quoteShow.
    if (data.value(KEY_SECURITY).toString() != m_securityId)
        return;
    if (m_modeType == 1) {
        // Offer type 12 follows the last price with each quote. The others take one price and then
        // keep it, so a later quote does not overwrite what the user typed.
        if (m_offerType == 12) {
            m_price = quotePrice();
            pushAndShowPrice();
        } else if (m_awaitingPrice) {
            const double last = m_quoteShow->getLastPrice();
            qDebug() << "multi-account entry waits for a first price:" << m_securityId << last;
            // The last price decides whether the quote is usable even where another price is
            // taken, such as the previous close for type 25.
            if (last > 0.0001) {
                m_price = quotePrice();
                m_awaitingPrice = false;
                pushAndShowPrice();
            }
        }
    } else if (m_modeType == 2 && m_awaitingPrice) {
        // Algo mode waits for the limit price of its side instead of the last price.
        const double price = quotePrice();
        if (price > 0.0001) {
            m_price = price;
            m_awaitingPrice = false;
            pushAndShowPrice();
        } else {
            m_price = 0;
        }
    }
}

void SingleTradeWidget::slotOnQuotesCommonClicked(QString price)
{
    if (m_priceEdit->isHidden())
        return;
    // This has to precede the clicked price: the type change runs slotOrderTypeChanged, which sets
    // m_price to the last price.
    if (m_offerType != 2)
        m_params->setOfferType(2);
    m_awaitingPrice = false;
    m_price = vexentry::clickedPrice(price, 0);
    pushAndShowPrice();
    vexentry::focusAndSelect(m_priceEdit);
}

void SingleTradeWidget::slotOnQuotesChanged(QString buyPrice, QString sellPrice)
{
    if (m_modeType != 1 || !m_quoteShow || !m_priceEdit->isEnabled())
        return;
    const double buy = buyPrice.toDouble();
    const double sell = sellPrice.toDouble();
    if (m_side == 1 && buy > 0)
        m_price = buy;
    else if (m_side == 2 && sell > 0)
        m_price = sell;
    pushAndShowPrice();
}

void SingleTradeWidget::slotPriceUpClicked()
{
    // A stepped price is the user's own, so the next quote must not replace it as a first price.
    m_awaitingPrice = false;
    m_price = vexentry::priceTickUp(m_price, m_priceDecimals);
    pushAndShowPrice();
    vexentry::focusAndSelect(m_priceEdit);
}

void SingleTradeWidget::slotPriceDownClicked()
{
    m_awaitingPrice = false;
    m_price = vexentry::priceTickDown(m_price, m_priceDecimals);
    pushAndShowPrice();
    vexentry::focusAndSelect(m_priceEdit);
}

void SingleTradeWidget::slotPriceLineEdit(QString)
{
    // An edit of the text ends the wait for a quote; the number is taken over when editing is
    // finished.
    m_awaitingPrice = false;
}

void SingleTradeWidget::slotPriceLineEditFinished()
{
    const double value = m_priceEdit->text().toDouble();
    if (std::fabs(value - m_price) > 0.0001) {
        m_price = value;
        m_split->setPrice(value);
    }
}

void SingleTradeWidget::slotOrderTypeChanged(int orderType)
{
    m_offerType = orderType;
    m_split->setOfferType(orderType);
    // The parameter strip drops its own over-price for these types too, and the two copies have to
    // agree.
    if (orderType != 12 && orderType != 25)
        m_overPrice = 0;
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info)) {
        m_priceText->setText(QStringLiteral("委托价格"));
        return;
    }
    applyPriceRow(info);
    m_price = quotePrice();
    pushAndShowPrice();
}

void SingleTradeWidget::applyPriceRow(const TSMdcSecurityInfoField &info)
{
    // Market 101 with type 8 shows the protective caption and stays editable, while type 12 locks
    // the field because its price follows the quote.
    const PriceRow row = priceRowFor(int(info.MarketCode), m_offerType);
    if (row.applies) {
        m_priceText->setText(row.label);
        setPriceEditable(row.enabled);
    }
}

void SingleTradeWidget::slotOverPriceChanged(double overPrice)
{
    m_overPrice = overPrice;
    m_price = quotePrice();
    pushAndShowPrice();
}

void SingleTradeWidget::slotModelTypeChanged(int modelType)
{
    m_modeType = modelType;
    if (modelType == 1) {
        // The algo mode locked the price; a security not known yet must not keep it locked once one is.
        setPriceEditable(true);
        // The offer type is unchanged, but running its slot again restores caption, lock and
        // price; in markets 101 and 102, types 12 and 25 lock the field again.
        slotOrderTypeChanged(m_offerType);
    } else if (modelType == 2) {
        // Account choices made in common mode are not passed on, so the algo page is brought up to
        // date on entry.
        m_params->setAlgoFundAccounts(m_split->checkedFundAccounts());
        m_priceText->setText(QStringLiteral("限价"));
        setPriceEditable(false);
        // In algo mode this is the upper limit for a buy and the lower limit for a sell.
        m_price = quotePrice();
        pushAndShowPrice();
    }
}

// ---- Quantity and accounts ----

void SingleTradeWidget::leaveRatioMode()
{
    // An entered total overrides a ratio. If ratio mode stayed on, the next syncRatioTotal would
    // replace the entered total with the table's.
    vexentry::clearExclusiveChoice(m_availableGroup);
    m_split->setRatioMode(false);
}

void SingleTradeWidget::stepQty(bool up)
{
    leaveRatioMode();
    m_totalQty = vexentry::steppedQty(m_totalQty, m_tradeUnit, up);
    m_split->setTotalQty(m_totalQty);
    showTotal();
    vexentry::focusAndSelect(m_qtyEdit);
}

void SingleTradeWidget::slotQtyUpClicked()
{
    stepQty(true);
}

void SingleTradeWidget::slotQtyDownClicked()
{
    stepQty(false);
}

void SingleTradeWidget::slotQtyLineEditTextChanged(QString text)
{
    leaveRatioMode();
    // Beyond what a 64-bit number holds is above the cap, which showTotal() applies.
    const qint64 qty = vexentry::typedQty(text, kMaxTotalQty + 1);
    // Text that still yields the same number is left alone, so rewriting the field in showTotal
    // does not start another round.
    if (qty != m_totalQty) {
        m_totalQty = qty;
        m_split->setTotalQty(clampTotalQty(m_totalQty));
        showTotal();
    }
    // showTotal may have rewritten the text, so the cursor goes to the end for the next digit.
    m_qtyEdit->end(false);
}

void SingleTradeWidget::showTotal()
{
    // True means the total was cut to the cap, and the table then needs the reduced value.
    if (vexentry::capOrderQty(m_totalQty))
        m_split->setTotalQty(m_totalQty);
    vexentry::showQty(m_totalQty, m_qtyEdit, m_chineseQty, m_splitUnit);
    refreshEstimate();
}

void SingleTradeWidget::refreshEstimate()
{
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info)) {
        m_estimate->setText(QStringLiteral("0.00元"));
        return;
    }
    // The estimate counts what the table has allotted, which can differ from the total entered.
    const double amount
        = estimateAmount(isRepo(), m_split->totalAllocatedQty(), m_price, int(info.SecurityType), int(info.MarketCode));
    m_estimate->setText(
        VexComUtils::addSpaceToDoubleStr(QString::number(amount, 'f', 2), m_splitUnit) + QStringLiteral("元"));
}

void SingleTradeWidget::syncRatioTotal()
{
    // Outside ratio mode the field leads and the table follows, so nothing may be copied back.
    if (!m_split->isRatioMode())
        return;
    m_totalQty = m_split->totalAllocatedQty();
    showTotal();
}

void SingleTradeWidget::slotAvailableRadioClicked(QAbstractButton *button)
{
    m_split->setAvailableRatio(vexentry::availableRatio(button));
    syncRatioTotal();
}

void SingleTradeWidget::slotRefreshMaxOrderQtyBtnClicked()
{
    m_split->refreshMaxOrderQty();
    syncRatioTotal();
}

void SingleTradeWidget::slotFundChanged()
{
    double funds = 0, assets = 0, market = 0;
    qint64 maxBuy = 0, available = 0;
    // The order is funds, assets, market: three doubles by reference, so a swap would compile and
    // show the wrong figure.
    m_split->checkedTotals(funds, assets, market, maxBuy, available);
    m_fund->setText(QString::number(funds, 'f', 2));
    m_totalMarket->setText(QString::number(market, 'f', 2));
    m_totalAsset->setText(QString::number(assets, 'f', 2));
}

void SingleTradeWidget::slotPositionChanged()
{
    double funds = 0, assets = 0, market = 0;
    qint64 maxBuy = 0, available = 0;
    m_split->checkedTotals(funds, assets, market, maxBuy, available);
    m_buyAvailable->setText(QString::number(maxBuy));
    m_sellAvailable->setText(QString::number(available));
    // The maximum shown is the one for this page's side, its digits grouped by m_splitUnit.
    m_maxQtyEdit->setText(
        VexComUtils::addSpaceToIntStr(QString::number(m_side == 1 ? maxBuy : available), m_splitUnit));
    syncRatioTotal();
    // Needed besides syncRatioTotal, which returns early outside ratio mode.
    refreshEstimate();
}

void SingleTradeWidget::slotSplitOrderCheckFundAccoutChanged()
{
    syncRatioTotal();
    if (m_modeType == 2)
        m_params->setAlgoFundAccounts(m_split->checkedFundAccounts());
    slotFundChanged();
    slotPositionChanged();
}

void SingleTradeWidget::slotFundAccountComboBoxChanged(int index)
{
    m_split->setSingleFundAccount(m_fundAccountCombo->itemData(index).toString());
}

void SingleTradeWidget::slotSingleModeStateChanged(int state)
{
    m_singleModeSpacer.apply(state != 0, m_split, m_fundAccountRow);
    // Single mode puts the table on the account chosen in the combo. Leaving it calls the table's
    // select-all slot, without recalling an earlier choice here.
    if (state != 0)
        m_split->setSingleFundAccount(m_fundAccountCombo->currentData().toString());
    else
        m_split->slotSelectAllBtnClicked();
}

void SingleTradeWidget::slotSecurityLineEditEnterKey()
{
    // A locked price field is disabled and cannot take the focus, so the quantity is next.
    if (m_priceEdit->isEnabled())
        m_priceEdit->setFocus(Qt::OtherFocusReason);
    else
        m_qtyEdit->setFocus(Qt::OtherFocusReason);
}

// ---- Keyboard and mouse ----

bool SingleTradeWidget::eventFilter(QObject *watched, QEvent *event)
{
    const bool isEdit = watched == m_priceEdit || watched == m_qtyEdit;
    if (vexentry::selectOnFirstFocus(watched, event, isEdit ? static_cast<QLineEdit *>(watched) : nullptr,
            m_lastFocusedEdit, m_lastPressedObject))
        return true;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Tab and Down go forward through this ring and Up goes back. When moveFocusInRing returns
        // false, the key takes its normal way.
        const QList<QWidget *> order { m_priceEdit, m_qtyEdit, m_entrust };
        if ((key == Qt::Key_Tab || key == Qt::Key_Down) && vexentry::moveFocusInRing(order, watched, true))
            return true;
        if (key == Qt::Key_Up && vexentry::moveFocusInRing(order, watched, false))
            return true;
        const bool inOrder = watched == m_priceEdit || watched == m_qtyEdit || watched == m_entrust;
        if (inOrder && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Enter in the price field leaves it, and the loss of focus makes it emit
            // editingFinished even though the key is swallowed. In the quantity field or on the
            // button, Enter starts the entrust.
            if (watched == m_priceEdit)
                m_qtyEdit->setFocus(Qt::OtherFocusReason);
            else
                slotEntrustClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace multiacctdesk
