#include "SingleTradeWidget.h"

#include "MargindeskBackstage.h"
#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"
#include "entry/ParamSettingWidget1.h"
#include "split/SplitOrderWidget.h"

#include <ClientConfig.h>
#include <HVMessageBox.h>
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

namespace margindesk {

namespace {

const char *defaultRepoCodes = "204001,204002,204003,204004,204007,204014,204028,204091,204182,131810,131811,131800,"
                               "131809,131801,131802,131803,131805,131806";

QString codeOf(const QString &securityId)
{
    return securityId.section(QLatin1Char('.'), 0, 0);
}

QWidget *row(QWidget *parent, const QString &objectName, const QString &caption, QList<QWidget *> widgets,
    QLabel **captionOut = nullptr)
{
    auto *label = new QLabel(caption);
    if (captionOut)
        *captionOut = label;
    return vexentry::captionRow(parent, objectName, label, widgets);
}

// A unit label at the right end inside an edit.
QLabel *unitLabel(QLineEdit *edit)
{
    return vexentry::addUnitLabel(edit, QStringLiteral("股"));
}

} // namespace

SingleTradeWidget::SingleTradeWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    readSettings();
    m_singleModeSpacer.setLayout(m_topLayout, 1);
    m_quotePanel = new SingleQuoteShow(m_quoteBox, QStringLiteral("MargindeskWidget"));

    connect(m_quotePanel, &SingleQuoteShow::signalOnItemClicked, this, &SingleTradeWidget::slotOnQuotesCommonClicked);
    connect(m_entrust, &QPushButton::clicked, this, &SingleTradeWidget::slotEntrustClicked);
    MargindeskBackstage *backstage = MargindeskBackstage::GetInstance();
    connect(backstage, &MargindeskBackstage::stockQuoteUpdated, this, &SingleTradeWidget::slotQuoteUpdate);
    connect(backstage, &MargindeskBackstage::signalCreateAlgoInstanceResult, this,
        &SingleTradeWidget::slotCreateAlgoInstanceResult);
    // The quote panel takes the new security first: the page's price is read from it.
    connect(m_header, &ParamSettingWidget1::securityCodeChanged, m_quotePanel, &SingleQuoteShow::securityCodeChanged);
    connect(m_header, &ParamSettingWidget1::securityCodeChanged, this, &SingleTradeWidget::slotSecurityIdChanged);
    connect(m_header, &ParamSettingWidget1::securityTextChanged, this, &SingleTradeWidget::slotSecurityTextChanged);
    connect(m_header, &ParamSettingWidget1::sigCommonOfferTypeChange, this, &SingleTradeWidget::slotOrderTypeChanged);
    connect(m_header, &ParamSettingWidget1::sigCommonOverPriceChange, this, &SingleTradeWidget::slotOverPriceChanged);
    connect(m_header, &ParamSettingWidget1::sigModeTypeChanged, this, &SingleTradeWidget::slotModelTypeChanged);
    connect(m_header, &ParamSettingWidget1::sigIsSingleMode, this, &SingleTradeWidget::slotSingleModeStateChanged);
    connect(m_header, &ParamSettingWidget1::sigKeyChanged, this, &SingleTradeWidget::slotSecurityLineEditEnterKey);
    connect(m_split, &SplitOrderWidget::sigFundChanged, this, &SingleTradeWidget::slotFundChanged);
    connect(m_split, &SplitOrderWidget::sigMarginFundChanged, this, &SingleTradeWidget::slotMarginFundChanged);
    connect(m_split, &SplitOrderWidget::sigCheckedFundAccountChanged, this,
        &SingleTradeWidget::slotSplitOrderCheckFundAccoutChanged);
    connect(
        m_split, &SplitOrderWidget::sigMaxOrderQtyChanged, this, &SingleTradeWidget::slotSplitOrderMaxOrderQtyChanged);

    fillFundAccounts();
    if (m_tradeSide == 1)
        slotMarginFundChanged();

    m_ratioButtons = vexentry::ratioGroup(this);
    const vexentry::EntryControls controls { m_ratioButtons, m_refresh, m_priceUp, m_priceDown, m_qtyUp, m_qtyDown,
        m_priceEdit, m_qtyEdit, m_fundAccountCombo };
    vexentry::connectEntryControls(this, controls);

    vexentry::finishEntryForm(this, m_splitter, controls, m_entrust, QStringLiteral("Margindesk/singleMode"));
}

SingleTradeWidget::~SingleTradeWidget()
{
    delete m_orderDialog;
    delete m_algoOrderDialog;
}

void SingleTradeWidget::buildForm()
{
    setObjectName(QStringLiteral("SingleTradeWidget"));
    resize(688, 743);
    const auto [layout, splitter, top, topLayout, left, leftLayout] = vexentry::buildEntryFrame(this);
    m_topLayout = layout;
    m_splitter = splitter;

    m_header = new ParamSettingWidget1(left);
    m_header->setObjectName(QStringLiteral("widget_setting"));
    m_header->setMinimumHeight(30);
    leftLayout->addWidget(m_header);

    m_fundAccountCombo = new QComboBox;
    m_fundAccountCombo->setObjectName(QStringLiteral("comboBox_fundAccount"));
    m_fundAccountRow
        = row(left, QStringLiteral("widget_fundAccount"), QStringLiteral("资金账号"), { m_fundAccountCombo });
    leftLayout->addWidget(m_fundAccountRow);

    m_priceEdit = new QLineEdit;
    m_priceEdit->setObjectName(QStringLiteral("lineEdit_price"));
    vexentry::stepButtons(QStringLiteral("price"), m_priceDown, m_priceUp);
    leftLayout->addWidget(row(left, QStringLiteral("widget_price"), QStringLiteral("委托价格"),
        { m_priceEdit, m_priceDown, m_priceUp }, &m_priceText));
    m_priceText->setObjectName(QStringLiteral("label_priceText"));

    m_availableEdit = new QLineEdit;
    m_availableEdit->setObjectName(QStringLiteral("lineEdit_available"));
    m_availableRow
        = row(left, QStringLiteral("widget_available"), QStringLiteral("非高流\n通可用"), { m_availableEdit });
    leftLayout->addWidget(m_availableRow);
    m_quotaEdit = new QLineEdit;
    m_quotaEdit->setObjectName(QStringLiteral("lineEdit_stockAvailableQuota"));
    m_quotaRow
        = row(left, QStringLiteral("widget_stockAvailableQuota"), QStringLiteral("融券可\n用额度"), { m_quotaEdit });
    leftLayout->addWidget(m_quotaRow);

    m_maxQtyEdit = new QLineEdit;
    m_maxQtyEdit->setObjectName(QStringLiteral("lineEdit_maxOrderQty"));
    m_refresh = new QPushButton(QStringLiteral("刷新"));
    m_refresh->setObjectName(QStringLiteral("btnCommon"));
    leftLayout->addWidget(row(left, QStringLiteral("widget_maxOrderQty"), QStringLiteral("最大可买"),
        { m_maxQtyEdit, m_refresh }, &m_maxQtyText));
    m_maxQtyText->setObjectName(QStringLiteral("label_maxOrderQty"));

    const QList<QWidget *> radios = vexentry::ratioRadios();
    leftLayout->addWidget(row(left, QStringLiteral("widget_ratio"), QStringLiteral("可用"), radios));

    m_qtyEdit = new QLineEdit;
    m_qtyEdit->setObjectName(QStringLiteral("lineEdit_orderQty"));
    vexentry::stepButtons(QStringLiteral("qty"), m_qtyDown, m_qtyUp);
    leftLayout->addWidget(
        row(left, QStringLiteral("widget_orderQty"), QStringLiteral("总量"), { m_qtyEdit, m_qtyDown, m_qtyUp }));
    m_chineseQty = new QLabel(left);
    m_chineseQty->setObjectName(QStringLiteral("label_chineseQty"));
    m_chineseQty->setContentsMargins(70, 0, 0, 0);
    leftLayout->addWidget(m_chineseQty);
    m_estimate = new QLabel(QStringLiteral("0.00元"));
    m_estimate->setObjectName(QStringLiteral("label_estimateValue"));
    leftLayout->addWidget(row(left, QStringLiteral("widget_estimate"), QStringLiteral("预估金额"), { m_estimate }));
    leftLayout->addStretch();
    topLayout->addWidget(left);

    topLayout->addWidget(vexentry::quoteColumn(top, m_quoteBox, m_entrust));
    m_splitter->addWidget(top);

    m_split = new SplitOrderWidget;
    vexentry::addSplitTable(m_splitter, m_split);

    m_maxQtyEdit->setEnabled(false);
    m_availableEdit->setEnabled(false);
    m_quotaEdit->setEnabled(false);
    m_fundAccountRow->hide();
    m_qtyUnitLabel = unitLabel(m_qtyEdit);
    m_maxQtyUnitLabel = unitLabel(m_maxQtyEdit);
}

void SingleTradeWidget::readSettings()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("Login/splitUnit")))
        settings.setValue(QStringLiteral("Login/splitUnit"), 4);
    m_splitUnit = settings.value(QStringLiteral("Login/splitUnit"), 4).toInt();
    if (m_splitUnit <= 0)
        m_splitUnit = 4;
    if (!settings.contains(QStringLiteral("/t0para/nhgdm")))
        settings.setValue(QStringLiteral("/t0para/nhgdm"), QString::fromLatin1(defaultRepoCodes));
    const QVariant codes = settings.value(QStringLiteral("/t0para/nhgdm"));
    // A comma list comes back from the INI file as a string list.
    m_reverseRepoCodes
        = codes.type() == QVariant::StringList ? codes.toStringList() : codes.toString().split(QLatin1Char(','));
    for (QString &code : m_reverseRepoCodes)
        code = code.trimmed();
}

void SingleTradeWidget::fillFundAccounts()
{
    m_fundAccountCombo->setView(new QListView(m_fundAccountCombo));
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : store->GetCreditFundAccounts()) {
        const TSFundAccountField record = store->GetFundAccountById(account);
        m_fundAccountCombo->addItem(RecordText::toQString(record.ProductName) + QLatin1Char(' ') + account, account);
    }
    if (m_fundAccountCombo->count() > 0)
        m_fundAccountCombo->setCurrentIndex(0);
}

bool SingleTradeWidget::securityInfo(TSMdcSecurityInfoField &info) const
{
    return VexBusinessData::GetInstance()->GetSecurityInfoByID(m_securityId, info) == 1;
}

void SingleTradeWidget::setSide(int side)
{
    m_tradeSide = side;
    m_priceEdit->setText(QStringLiteral("0.00"));
    m_maxQtyEdit->setText(QStringLiteral("0"));
    m_qtyEdit->setText(QStringLiteral("0"));
    leaveRatioMode(false);
    if (side == 1) {
        m_availableRow->show();
        m_quotaRow->show();
        m_maxQtyText->setText(QStringLiteral("最大可买"));
        m_entrust->setText(QStringLiteral("买入"));
        m_entrust->setStyleSheet(
            SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("pushButtonBuyStyle")));
    } else if (side == 2) {
        m_availableRow->hide();
        m_quotaRow->hide();
        m_maxQtyText->setText(QStringLiteral("最大可卖"));
        m_entrust->setText(QStringLiteral("卖出"));
        m_entrust->setStyleSheet(
            SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("pushButtonSellStyle")));
    }
    m_split->setSide(side);
}

void SingleTradeWidget::setAlgoEnabled(bool enabled)
{
    m_header->setAlgoButtonVisible(enabled);
}

void SingleTradeWidget::selectSecurity(QString fundAccount, QString securityId, QString side, double price)
{
    Q_UNUSED(side)
    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(securityId, info) != 1)
        return;
    m_quotePanel->securityCodeChanged(securityId);
    slotSecurityIdChanged(securityId);
    m_securityId = securityId;
    m_header->setOfferType(2);
    m_header->setSecurityCodeAndFocus(codeOf(securityId));
    m_split->selectFundAccount(fundAccount);
    m_basePrice = price >= 0.001 ? price : 0;
    m_split->setPrice(m_basePrice);
    showBasePrice();
}

void SingleTradeWidget::slotOnQuotesChanged(QString buyPrice, QString sellPrice)
{
    Q_UNUSED(buyPrice)
    Q_UNUSED(sellPrice)
}

void SingleTradeWidget::slotOnQuotesCommonClicked(QString price)
{
    if (m_priceEdit->isHidden())
        return;
    if (m_orderType != 2)
        m_header->setOfferType(2);
    m_awaitingFirstPrice = false;
    m_basePrice = vexentry::clickedPrice(price, 0.00001);
    applyPrice();
    vexentry::focusAndSelect(m_priceEdit);
}

void SingleTradeWidget::slotSecurityTextChanged(const QString &text)
{
    // A code the look-up does not know drops the security: no book, price or maximum of the last one stays.
    if (!vexentry::dropsSecurity(text, m_securityId))
        return;
    m_securityId.clear();
    m_quotePanel->securityCodeChanged(text.trimmed() + QStringLiteral(".0"));
    m_quotePanel->clearUi();
    m_basePrice = 0;
    m_awaitingFirstPrice = false;
    m_priceEdit->clear();
    m_maxQtyEdit->setText(QStringLiteral("0"));
    m_split->setSecurityId(QString());
}

void SingleTradeWidget::slotSecurityIdChanged(QString symbol)
{
    if (!symbol.contains(QLatin1Char('.')) || symbol == m_securityId)
        return;
    m_securityId = symbol;
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info))
        return;
    m_basePrice = 0;
    m_maxQtyEdit->setText(QStringLiteral("0"));
    m_split->setSecurityId(symbol);
    m_header->setSecurity(m_securityId);
    if (m_modelType == 1)
        applyPriceRow(info);
    vexentry::applyUnits(vexentry::unitsFor(info.SecurityType, symbol.section(QLatin1Char('.'), 1)), m_priceEdit, this,
        m_priceDecimals, m_tradeUnit, { m_qtyUnitLabel, m_maxQtyUnitLabel });

    calculateBasePrice();
    if (m_basePrice > 0.0001) {
        m_awaitingFirstPrice = false;
    } else {
        m_awaitingFirstPrice = true;
        m_basePrice = 0;
    }
    m_split->setPrice(m_basePrice);
    takeSplitRatioQty();
    showBasePrice();
}

void SingleTradeWidget::slotQuoteUpdate(QVariantMap data)
{
    if (data.value(KEY_SECURITY).toString() != m_securityId)
        return;
    if (m_modelType == 1) {
        if (m_orderType == 12) {
            calculateBasePrice();
            applyPrice();
        } else if (m_awaitingFirstPrice && m_quotePanel->getLastPrice() > 0.0001) {
            calculateBasePrice();
            m_awaitingFirstPrice = false;
            applyPrice();
        }
    } else if (m_modelType == 2 && m_awaitingFirstPrice) {
        calculateBasePrice();
        if (m_basePrice > 0.0001) {
            m_awaitingFirstPrice = false;
            applyPrice();
        } else {
            m_basePrice = 0;
        }
    }
}

void SingleTradeWidget::calculateBasePrice()
{
    const bool buy = m_tradeSide == 1;
    if (m_tradeSide != 1 && m_tradeSide != 2)
        return;
    if (m_modelType == 1) {
        if (m_orderType == 2) {
            m_basePrice = m_quotePanel->getLastPrice();
        } else if (m_orderType >= 3 && m_orderType <= 11) {
            m_basePrice = buy ? m_quotePanel->getUpPrice() : m_quotePanel->getDownPrice();
        } else if (m_orderType == 12) {
            const double last = m_quotePanel->getLastPrice();
            m_basePrice = buy ? last + m_overPrice : last - m_overPrice;
            if (!(m_basePrice > 0.00001))
                m_basePrice = 0;
        } else {
            m_basePrice = 0;
        }
    } else if (m_modelType == 2) {
        m_basePrice = buy ? m_quotePanel->getUpPrice() : m_quotePanel->getDownPrice();
    }
}

void SingleTradeWidget::applyPrice()
{
    m_split->setPrice(m_basePrice);
    showBasePrice();
}

void SingleTradeWidget::showBasePrice()
{
    m_priceEdit->setText(QString::number(m_basePrice, 'f', m_priceDecimals));
    updateEstimateValue();
}

void SingleTradeWidget::slotPriceUpClicked()
{
    m_awaitingFirstPrice = false;
    m_basePrice = vexentry::priceTickUp(m_basePrice, m_priceDecimals);
    qDebug() << " m_price:" << m_basePrice;
    applyPrice();
    vexentry::focusAndSelect(m_priceEdit);
}

void SingleTradeWidget::slotPriceDownClicked()
{
    m_awaitingFirstPrice = false;
    m_basePrice = vexentry::priceTickDown(m_basePrice, m_priceDecimals);
    applyPrice();
    vexentry::focusAndSelect(m_priceEdit);
}

void SingleTradeWidget::leaveRatioMode(bool touchSplitTable)
{
    vexentry::clearExclusiveChoice(m_ratioButtons);
    if (touchSplitTable)
        m_split->setRatioMode(false);
}

void SingleTradeWidget::stepQty(bool up)
{
    leaveRatioMode(true);
    m_orderQty = vexentry::steppedQty(m_orderQty, m_tradeUnit, up);
    m_split->setOrderQty(m_orderQty);
    showOrderQty();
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
    leaveRatioMode(true);
    const qint64 qty = vexentry::typedQty(text, 0);
    if (qty == m_orderQty)
        return;
    m_orderQty = qty;
    m_split->setOrderQty(m_orderQty);
    showOrderQty();
    m_qtyEdit->setFocus(Qt::OtherFocusReason);
    m_qtyEdit->end(false);
}

void SingleTradeWidget::showOrderQty()
{
    if (vexentry::capOrderQty(m_orderQty))
        m_split->setOrderQty(m_orderQty);
    vexentry::showQty(m_orderQty, m_qtyEdit, m_chineseQty, m_splitUnit);
    updateEstimateValue();
}

void SingleTradeWidget::updateEstimateValue()
{
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info)) {
        m_estimate->setText(QStringLiteral("0.00元"));
        return;
    }
    const double amount = vexentry::estimateAmount(m_reverseRepoCodes.contains(codeOf(m_securityId)),
        m_split->getAllocatedQty(), m_basePrice, int(info.SecurityType), int(info.MarketCode));
    m_estimate->setText(
        VexComUtils::addSpaceToDoubleStr(QString::number(amount, 'f', 2), m_splitUnit) + QStringLiteral("元"));
}

void SingleTradeWidget::takeSplitRatioQty()
{
    if (!m_split->ratioMode)
        return;
    m_orderQty = m_split->getAllocatedQty();
    showOrderQty();
}

void SingleTradeWidget::slotAvailableRadioClicked(QAbstractButton *button)
{
    m_split->setMaxQtyRatio(vexentry::availableRatio(button));
    takeSplitRatioQty();
}

void SingleTradeWidget::slotRefreshMaxOrderQtyBtnClicked()
{
    m_split->refresh();
    takeSplitRatioQty();
}

void SingleTradeWidget::slotPriceLineEditFinished()
{
    const double value = m_priceEdit->text().toDouble();
    if (qAbs(value - m_basePrice) > 0.00001) {
        m_basePrice = value;
        m_split->setPrice(value);
    }
}

void SingleTradeWidget::slotPriceLineEdit(QString text)
{
    Q_UNUSED(text)
    m_awaitingFirstPrice = false;
}

void SingleTradeWidget::slotFundAccountComboBoxChanged(int index)
{
    m_split->setSingleFundAccount(m_fundAccountCombo->itemData(index).toString());
}

void SingleTradeWidget::setPriceEditable(bool enabled)
{
    m_priceEdit->setEnabled(enabled);
    m_priceUp->setEnabled(enabled);
    m_priceDown->setEnabled(enabled);
}

void SingleTradeWidget::slotOrderTypeChanged(int orderType)
{
    m_orderType = orderType;
    if (orderType != 12)
        m_overPrice = 0;
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info)) {
        m_priceText->setText(QStringLiteral("委托价格"));
        return;
    }
    applyPriceRow(info);
    calculateBasePrice();
    applyPrice();
}

void SingleTradeWidget::applyPriceRow(const TSMdcSecurityInfoField &info)
{
    if (info.MarketCode == 101) {
        m_priceText->setText(
            m_orderType == 2 || m_orderType == 12 ? QStringLiteral("委托价格") : QStringLiteral("保护限价"));
        setPriceEditable(m_orderType != 12);
    } else if (info.MarketCode == 102) {
        m_priceText->setText(QStringLiteral("委托价格"));
        setPriceEditable(m_orderType == 2);
    }
}

void SingleTradeWidget::slotOverPriceChanged(double overPrice)
{
    m_overPrice = overPrice;
    calculateBasePrice();
    applyPrice();
}

void SingleTradeWidget::slotModelTypeChanged(int modelType)
{
    m_modelType = modelType;
    if (modelType == 1) {
        // The algo mode locked the price; a security not known yet must not keep it locked once one is.
        setPriceEditable(true);
        slotOrderTypeChanged(m_orderType);
    } else if (modelType == 2) {
        m_header->setFundAccountList(m_split->getCheckedFundAccounts());
        m_priceText->setText(QStringLiteral("限价"));
        setPriceEditable(false);
        calculateBasePrice();
        applyPrice();
    }
}

void SingleTradeWidget::slotSingleModeStateChanged(int state)
{
    m_singleModeSpacer.apply(state != 0, m_split, m_fundAccountRow);
    if (state != 0)
        m_split->setSingleFundAccount(m_fundAccountCombo->currentData().toString());
    else
        m_split->slotSelectAllBtnClicked();
}

void SingleTradeWidget::slotSecurityLineEditEnterKey()
{
    if (m_priceEdit->isEnabled())
        m_priceEdit->setFocus(Qt::OtherFocusReason);
    else
        m_qtyEdit->setFocus(Qt::OtherFocusReason);
}

void SingleTradeWidget::slotFundChanged() { }

void SingleTradeWidget::slotMarginFundChanged()
{
    if (m_tradeSide != 1)
        return;
    m_quotaEdit->setText(
        VexComUtils::addSpaceToDoubleStr(QString::number(m_split->getTotalStockAvailableQuota(), 'f', 2), m_splitUnit));
    m_availableEdit->setText(
        VexComUtils::addSpaceToDoubleStr(QString::number(m_split->getTotalNonLiquidAvailable(), 'f', 2), m_splitUnit));
}

void SingleTradeWidget::slotSplitOrderCheckFundAccoutChanged()
{
    takeSplitRatioQty();
    if (m_modelType == 2)
        m_header->setFundAccountList(m_split->getCheckedFundAccounts());
}

void SingleTradeWidget::slotSplitOrderMaxOrderQtyChanged()
{
    m_maxQtyEdit->setText(VexComUtils::addSpaceToIntStr(QString::number(m_split->getTotalMaxOrderQty()), m_splitUnit));
    takeSplitRatioQty();
    updateEstimateValue();
}

// ---- Placing an order ----

MarginOrderInputs SingleTradeWidget::inputs() const
{
    MarginOrderInputs in;
    in.tradeSide = m_tradeSide;
    in.securityId = m_securityId;
    in.offerType = m_orderType;
    in.priceText = m_priceEdit->text();
    in.businessType = 1;
    in.takeAlgoParams(*m_header);
    return in;
}

void SingleTradeWidget::showMessage(const QString &text)
{
    HVMessageBox::information(this, QStringLiteral("提示"), text, 3, 0);
}

int SingleTradeWidget::entrustInputCode()
{
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info))
        return 7;
    const QString qtyText = m_qtyEdit->text().remove(QLatin1Char(' '));
    if (qtyText.isEmpty() || qtyText.toDouble() <= 0)
        return -1;
    const QString priceText = m_priceEdit->text();
    if (priceText.isEmpty() && (m_orderType == 2 || m_orderType == 12))
        return 3;
    if (priceText.isEmpty() && info.MarketCode == 101)
        return 9;
    if (!priceText.isEmpty() && priceText.toDouble() <= 0)
        return 3;
    if (m_split->getAllocatedAccountCount() == 0)
        return 8;
    return 2;
}

int SingleTradeWidget::checkEntrustInput()
{
    const int code = entrustInputCode();
    switch (code) {
    case 2:
        return 0;
    case -1:
        showMessage(QStringLiteral("委托总金额或委托总数量应大于0，请确认并重新输入！"));
        m_qtyEdit->setFocus(Qt::OtherFocusReason);
        break;
    case 3:
        showMessage(QStringLiteral("委托价格应大于0，请确认并重新输入！"));
        m_priceEdit->setFocus(Qt::OtherFocusReason);
        break;
    case 7:
        showMessage(QStringLiteral("请输入需要交易的证券标的！"));
        m_header->focusSecurityCode();
        break;
    case 8:
        showMessage(QStringLiteral("请选择分配量大于0的资金账户！"));
        break;
    case 9:
        showMessage(QStringLiteral("保护限价应大于0，请确认并重新输入！"));
        m_priceEdit->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
    return -1;
}

int SingleTradeWidget::checkAlgoInput()
{
    if (!m_securityId.contains(QLatin1Char('.'))) {
        showMessage(QStringLiteral("请输入需要交易的证券标的！"));
        m_header->focusSecurityCode();
        return -1;
    }
    const QString qtyText = m_qtyEdit->text().remove(QLatin1Char(' '));
    if (qtyText.isEmpty() || qtyText.toDouble() <= 0) {
        showMessage(QStringLiteral("委托总数量应大于0，请确认并重新输入！"));
        m_qtyEdit->setFocus(Qt::OtherFocusReason);
        return -1;
    }
    if (m_split->getAllocatedAccountCount() == 0) {
        showMessage(QStringLiteral("请选择分配量大于0的资金账户！"));
        return -1;
    }
    return 0;
}

TSSingleEntrustField SingleTradeWidget::buildEntrustField(QString fundAccount, double qty)
{
    return m_requests.buildEntrustField(inputs(), fundAccount, qty);
}

QList<TSSingleEntrustField> SingleTradeWidget::buildSplitEntrustFields()
{
    std::vector<SplitAccountInfo> rows;
    m_split->getAllocatedAccounts(rows);
    QList<TSSingleEntrustField> orders;
    m_requests.buildSplitEntrustFields(inputs(), rows, orders);
    return orders;
}

TSAlgoTaskField SingleTradeWidget::buildAlgoTaskField(QString fundAccount, double qty, int batchNo)
{
    return m_requests.buildAlgoTaskField(inputs(), fundAccount, qty, batchNo);
}

QList<TSAlgoTaskField> SingleTradeWidget::buildSplitAlgoTaskFields()
{
    std::vector<SplitAccountInfo> rows;
    m_split->getAllocatedAccounts(rows);
    QList<TSAlgoTaskField> tasks;
    m_requests.buildSplitAlgoTaskFields(inputs(), rows, tasks);
    return tasks;
}

void SingleTradeWidget::slotEntrustClicked()
{
    // Orders go only for the security the code edit names.
    const QString typed = m_header->getSecurityCode();
    if (vexentry::namesOtherSecurity(typed, m_securityId)) {
        showMessage(vexentry::wrongCodeMessage());
        m_header->focusSecurityCode();
        return;
    }
    if (m_modelType == 1) {
        if (checkEntrustInput() == -1)
            return;
        const QList<TSSingleEntrustField> orders = buildSplitEntrustFields();
        // One confirmation at a time: a second placing while one is open is dropped.
        if (m_orderDialog)
            return;
        vexentry::openConfirmation(
            m_orderDialog, new OrderMessageWidget(orders, this), this, &SingleTradeWidget::onOrderDialogClosed);
    } else if (m_modelType == 2) {
        if (m_header->getAlgoCode().isEmpty()) {
            showMessage(QStringLiteral("请选择算法类型！"));
            return;
        }
        if (m_algoOrderDialog)
            return;
        if (checkAlgoInput() == -1)
            return;
        const int before = m_requests.pendingAlgoOrderNos.size();
        const QList<TSAlgoTaskField> tasks = buildSplitAlgoTaskFields();
        m_algoDialogOrderNos = m_requests.pendingAlgoOrderNos.mid(before);
        vexentry::openConfirmation(
            m_algoOrderDialog, new AlgoOrderMessageWidget(tasks, this), this, &SingleTradeWidget::onAlgoDialogClosed);
    }
}

void SingleTradeWidget::onOrderDialogClosed()
{
    if (vexentry::closeConfirmation(m_orderDialog) == vexentry::Confirmation::Committed)
        m_header->focusSecurityCode();
}

void SingleTradeWidget::onAlgoDialogClosed()
{
    vexentry::closeAlgoConfirmation(
        m_algoOrderDialog, m_algoDialogOrderNos, [this] { m_header->focusSecurityCode(); },
        [this](const QStringList &orderNos) { m_requests.dropAlgoOrders(orderNos); });
}

void SingleTradeWidget::slotCreateAlgoInstanceResult(QVariantMap data)
{
    if (m_requests.takeAlgoResult(data.value(KEY_ORDER_NO).toString(), data.value(KEY_ERROR_CODE).toInt()))
        vexentry::showAlgoInstanceFailure(this, QStringLiteral("信用交易"), data);
}

// ---- Keyboard and focus ----

void SingleTradeWidget::moveFocus(QObject *from, bool forward)
{
    vexentry::moveFocusInRing({ m_priceEdit, m_qtyEdit, m_entrust }, from, forward);
}

bool SingleTradeWidget::eventFilter(QObject *watched, QEvent *event)
{
    const bool isEdit = watched == m_priceEdit || watched == m_qtyEdit;
    if (vexentry::selectOnFirstFocus(watched, event, isEdit ? qobject_cast<QLineEdit *>(watched) : nullptr,
            m_lastFocusedEdit, m_lastPressedEdit))
        return true;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Down) {
            moveFocus(watched, true);
            return true;
        }
        if (key == Qt::Key_Up) {
            moveFocus(watched, false);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_priceEdit)
                m_qtyEdit->setFocus(Qt::OtherFocusReason);
            else if (watched == m_qtyEdit || watched == m_entrust)
                slotEntrustClicked();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace margindesk
