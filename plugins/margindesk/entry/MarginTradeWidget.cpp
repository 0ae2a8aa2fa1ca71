/*
 * Runs the margin order page: it follows the side, security, offer type and mode the user picks,
 * and turns them into orders or algo tasks shown for confirmation. Most slots update one shared
 * set of members (m_tradeSide, m_securityId, m_orderType, m_modelType, m_basePrice, m_orderQty),
 * then the split table, then the edits. Split sides take maxima and allocated quantities from the
 * split table, while the others query the maximum for the account in the combo. Placing runs from
 * the code check through the input check and record building to a confirmation dialog.
 */
#include "MarginTradeWidget.h"

#include "ParamSettingWidget1.h"
#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"
#include "split/SplitOrderWidget.h"

#include <HVMessageBox.h>
#include <MessageIdentifiers.h>
#include <OrderEntryKit.h>
#include <SingleQuoteShow.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace margindesk {

namespace {

// Gives "101" for "600000.101" and empty text for an id without a dot.
QString marketTextOf(const QString &securityId)
{
    return securityId.section(QLatin1Char('.'), 1);
}

qint64 qtyOf(const QString &text)
{
    return vexentry::typedQty(text, 0);
}

struct SideLook
{
    int side;
    const char *buttonText;
    const char *styleKey;
    const char *maxText;
};

// Side 21 has no row because applyTradeSide handles it before the lookup. The texts are UTF-8 and
// must be decoded as such.
const SideLook sideLooks[] = {
    { 14, "买入", "pushButtonBuyStyle", "最大可融" },
    { 13, "卖出", "pushButtonSellStyle", "最大可卖" },
    { 16, "还券", "pushButtonBuyStyle", "最大可买" },
    { 15, "还款", "pushButtonSellStyle", "最大可卖" },
    { 20, "还券", "pushButtonBuyStyle", "最大可还" },
};

} // namespace

MarginTradeWidget::MarginTradeWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    initWidget();
}

MarginTradeWidget::~MarginTradeWidget()
{
    // The children outlive this part of the object: a focus leaving an edit while they go must not reach it.
    for (QObject *watched :
        std::initializer_list<QObject *> { m_priceEdit, m_qtyEdit, m_entrust, m_repayMoneyEdit, m_repayButton }) {
        watched->removeEventFilter(this);
        watched->disconnect(this);
    }
    // Either pointer may be null, which delete accepts. A dialog deleted here also leaves the
    // child list, so QWidget does not delete it a second time.
    delete m_orderDialog;
    delete m_algoOrderDialog;
}

OrderMessageWidget *MarginTradeWidget::orderDialog() const
{
    return m_orderDialog;
}

AlgoOrderMessageWidget *MarginTradeWidget::algoOrderDialog() const
{
    return m_algoOrderDialog;
}

// Doubles as the test whether the current security is known; info should be read only after a true
// result.
bool MarginTradeWidget::securityInfo(TSMdcSecurityInfoField &info) const
{
    return VexBusinessData::GetInstance()->GetSecurityInfoByID(m_securityId, info) == 1;
}

QString MarginTradeWidget::currentCreditAccount() const
{
    return m_creditAccountCombo->currentData().toString();
}

// Sends for the side, security and price the page holds at this moment, so callers update those
// first. The reply arrives later in slotMaxOrderUpdate.
void MarginTradeWidget::queryMaxOrderQty(const QString &fundAccount)
{
    if (fundAccount.isEmpty())
        return;
    m_maxQty.queryMaxOrderQty(fundAccount, m_tradeSide, m_securityId, m_basePrice);
}

// ---- Sides ----

void MarginTradeWidget::setSide(int side)
{
    // Kept because applyTradeSide has to know whether side 20 is being left, as that side uses a
    // code edit of its own.
    const int oldSide = m_tradeSide;
    m_tradeSide = side;
    applyTradeSide(oldSide);
    // Has to follow the change of m_tradeSide, because buying and selling sides take different
    // prices.
    calculateBasePrice();
    showBasePrice();
    if (side >= 13 && side <= 16) {
        m_header->setSecurity(m_securityId);
        m_header->setTradeSide(side);
    }
    if (isSplitSide()) {
        m_split->setSide(side);
        if (m_singleMode)
            m_split->setSingleFundAccount(currentCreditAccount());
    }
    // Reuses the account slot to refresh what depends on the account: the maximum, and on side 15
    // also the debt.
    if ((side == 15 || side == 16 || side == 20) && !currentCreditAccount().isEmpty())
        slotCreditFundAccountComboCurrentIndexChanged(m_creditAccountCombo->currentIndex());
    if (side == 21)
        showRepayAccount();
}

void MarginTradeWidget::clearInputs()
{
    m_needReturnEdit->setText(QStringLiteral("0.00"));
    m_repayAvailableEdit->setText(QStringLiteral("0.00"));
    m_directNeedReturnEdit->setText(QStringLiteral("0.00"));
    m_repayMoneyEdit->setText(QStringLiteral("0.00"));
    m_maxQtyEdit->setText(QStringLiteral("0"));
    m_qtyEdit->setText(QStringLiteral("0"));
    m_chineseQty->clear();
    m_estimate->setText(QStringLiteral("0.00元"));
    // The quantity lives in the edit, in this member and in the split table, so all of them are
    // reset together.
    m_orderQty = 0;
    if (isSplitSide()) {
        leaveRatioMode(true);
        m_split->setOrderQty(0);
    }
}

void MarginTradeWidget::applyTradeSide(int oldSide)
{
    clearInputs();
    const int side = m_tradeSide;
    // Direct repayment has its own page in both stacks and needs none of the order rows set up
    // below.
    if (side == 21) {
        m_repayButton->setStyleSheet(
            SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("pushButtonNormalStyle")));
        m_paramStack->setCurrentIndex(1);
        m_lowerStack->setCurrentIndex(1);
        return;
    }
    const SideLook *look = nullptr;
    for (const SideLook &candidate : sideLooks) {
        if (candidate.side == side)
            look = &candidate;
    }
    m_paramStack->setCurrentIndex(0);
    // A side without a table row keeps the button, labels and rows of the side before it.
    if (!look)
        return;
    m_entrust->setText(QString::fromUtf8(look->buttonText));
    m_entrust->setStyleSheet(SkinChangeInterface::getInstance()->getSkinValue(QString::fromLatin1(look->styleKey)));
    m_maxQtyText->setText(QString::fromUtf8(look->maxText));

    // Two code edits exist, one in the header and one for side 20. The text is carried across when
    // the side changes, so the user does not have to type the code again.
    if (oldSide == 20 && side != 20)
        m_header->setSecurityCode(m_securityEdit->text());
    if (side == 20)
        m_securityEdit->setText(m_header->getSecurityCode());

    const bool split = isSplitSide();
    m_header->setVisible(side != 20);
    m_securityRow->setVisible(side == 20);
    m_stockCreditTypeRow->setVisible(side == 13);
    m_needReturnRow->setVisible(side == 15);
    m_priceRow->setVisible(side != 20);
    m_ratioRow->setVisible(split);
    if (split) {
        // In single mode the account row replaces the split table. The table is hidden but stays
        // in use, as quantities and maxima of a split side are still read from it.
        m_header->setSingleModeVisible(true);
        m_lowerStack->setCurrentIndex(0);
        m_creditAccountRow->setVisible(m_singleMode);
        m_split->setVisible(!m_singleMode);
        m_lowerStack->setVisible(!m_singleMode);
    } else {
        m_header->setSingleModeVisible(false);
        m_creditAccountRow->show();
        m_lowerStack->show();
        // Side 15 shows page 1, the same page as direct repayment; the other sides that do not
        // split show page 2.
        m_lowerStack->setCurrentIndex(side == 15 ? 1 : 2);
    }
}

void MarginTradeWidget::setAlgoEnabled(bool enabled)
{
    m_header->setAlgoButtonVisible(enabled);
}

// ---- Security and price ----

void MarginTradeWidget::slotSecurityIdChanged(QString symbol)
{
    // An id without a market part is not complete yet, and a repeated one would needlessly clear
    // the maximum and reset the price.
    if (!symbol.contains(QLatin1Char('.')) || symbol == m_securityId)
        return;
    // Set before the lookup, because securityInfo searches by this member.
    m_securityId = symbol;
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info))
        return;
    m_maxQtyEdit->clear();
    m_basePrice = 0;
    m_split->setSecurityId(symbol);
    if (m_tradeSide != 20)
        m_header->setSecurity(m_securityId);
    if (m_modelType == 1)
        applyPriceRow(info);
    // Done before showBasePrice, which prints with m_priceDecimals.
    vexentry::applyUnits(vexentry::unitsFor(info.SecurityType, marketTextOf(symbol)), m_priceEdit, this,
        m_priceDecimals, m_tradeUnit, { m_qtyUnitLabel, m_maxQtyUnitLabel });

    calculateBasePrice();
    // The quote may not have arrived yet. In that case the price is 0 and slotQuoteUpdate fills it
    // in with the first usable quote.
    if (m_basePrice > 0.0001) {
        m_awaitingFirstPrice = false;
    } else {
        m_basePrice = 0;
        m_awaitingFirstPrice = true;
    }
    takeSplitRatioQty();
    showBasePrice();
    // Split sides hand the price to the table; the repay sides ask for the maximum of the selected
    // account directly.
    if (isSplitSide())
        m_split->setPrice(m_basePrice);
    else if (m_tradeSide == 15 || m_tradeSide == 16 || m_tradeSide == 20)
        queryMaxOrderQty(currentCreditAccount());
}

QString MarginTradeWidget::typedCode() const
{
    return m_tradeSide == 20 ? m_securityEdit->text() : m_header->getSecurityCode();
}

void MarginTradeWidget::slotSecurityTextChanged(const QString &)
{
    // Both code edits report here; only the one the side shows names the security.
    const QString text = typedCode();
    if (vexentry::dropsSecurity(text, m_securityId))
        forgetSecurity(text.trimmed());
}

void MarginTradeWidget::forgetSecurity(const QString &code)
{
    m_securityId.clear();
    // The quote panel is given an id in the usual form with market 0, so "600000" becomes
    // "600000.0".
    m_quotePanel->securityCodeChanged(code + QStringLiteral(".0"));
    m_quotePanel->clearUi();
    m_basePrice = 0;
    // Without a security there is no first price to wait for.
    m_awaitingFirstPrice = false;
    m_priceEdit->clear();
    m_maxQtyEdit->clear();
    m_split->setSecurityId(QString());
}

// Derives the price from mode, offer type and side. In mode 1, offer type 2 takes the last price
// on any side, types 3 to 11 take the up price for buys and the down price for sells, and type 12
// shifts the last price. Mode 2 uses the up or down price. Sides 20 and 21 are neither buy nor
// sell, so outside offer type 2 those branches leave m_basePrice as it was.
void MarginTradeWidget::calculateBasePrice()
{
    const bool buy = m_tradeSide == 14 || m_tradeSide == 16;
    const bool sell = m_tradeSide == 13 || m_tradeSide == 15;
    if (m_modelType == 1) {
        if (m_orderType == 2) {
            m_basePrice = m_quotePanel->getLastPrice();
        } else if (m_orderType >= 3 && m_orderType <= 11) {
            if (buy)
                m_basePrice = m_quotePanel->getUpPrice();
            else if (sell)
                m_basePrice = m_quotePanel->getDownPrice();
        } else if (m_orderType == 12) {
            // With a last price of 10.00 and an over-price of 0.02, a buy gets 10.02 and a sell
            // 9.98. A sell at a last price of 0.01 would give -0.01 and is set to 0.
            const double last = m_quotePanel->getLastPrice();
            if (buy) {
                m_basePrice = last + m_overPrice;
            } else if (sell) {
                m_basePrice = last - m_overPrice;
                if (!(m_basePrice > 0.00001))
                    m_basePrice = 0;
            }
        } else {
            m_basePrice = 0;
        }
    } else if (m_modelType == 2) {
        if (buy)
            m_basePrice = m_quotePanel->getUpPrice();
        else if (sell)
            m_basePrice = m_quotePanel->getDownPrice();
    }
}

// Writes the edit and the estimate only; callers pass the price to the split table themselves.
void MarginTradeWidget::showBasePrice()
{
    m_priceEdit->setText(QString::number(m_basePrice, 'f', m_priceDecimals));
    updateEstimateValue();
}

// These two prices do not move the order price; slotQuoteUpdate does that.
void MarginTradeWidget::slotOnQuotesChanged(QString buyPrice, QString sellPrice)
{
    Q_UNUSED(buyPrice)
    Q_UNUSED(sellPrice)
}

void MarginTradeWidget::slotQuoteUpdate(QVariantMap data)
{
    if (data.value(KEY_SECURITY).toString() != m_securityId)
        return;
    if (m_modelType == 1) {
        // Offer type 12 follows each quote. The other types take a quote just once, while the
        // first price is still awaited, so that later quotes do not overwrite a price the user has
        // typed.
        if (m_orderType == 12) {
            calculateBasePrice();
        } else if (m_awaitingFirstPrice && m_quotePanel->getLastPrice() > 0.0001) {
            calculateBasePrice();
            m_awaitingFirstPrice = false;
        } else {
            return;
        }
    } else if (m_modelType == 2 && m_awaitingFirstPrice) {
        calculateBasePrice();
        // A quote that yields no price leaves m_awaitingFirstPrice set, so the next one is tried.
        if (!(m_basePrice > 0.0001)) {
            m_basePrice = 0;
            return;
        }
        m_awaitingFirstPrice = false;
    } else {
        return;
    }
    if (isSplitSide())
        m_split->setPrice(m_basePrice);
    showBasePrice();
}

// After the user set the price (a quote click or a step): the split table or the maximum, then the edit.
void MarginTradeWidget::priceChangedByUser()
{
    if (isSplitSide())
        m_split->setPrice(m_basePrice);
    else
        queryMaxOrderQty(currentCreditAccount());
    showBasePrice();
    vexentry::focusAndSelect(m_priceEdit);
}

void MarginTradeWidget::slotOnQuotesCommonClicked(QString price)
{
    if (m_priceRow->isHidden())
        return;
    // A clicked price is a fixed price, so the order becomes a limit order. The price is stored
    // after this call, so a recalculation set off by the change of type cannot replace it.
    if (m_orderType != 2)
        m_header->setOfferType(2);
    m_awaitingFirstPrice = false;
    m_basePrice = vexentry::clickedPrice(price, 0);
    priceChangedByUser();
}

void MarginTradeWidget::slotPriceUpClicked()
{
    // Stepping counts as the user's own price, so a first quote arriving later must not overwrite
    // it.
    m_awaitingFirstPrice = false;
    m_basePrice = vexentry::priceTickUp(m_basePrice, m_priceDecimals);
    priceChangedByUser();
}

void MarginTradeWidget::slotPriceDownClicked()
{
    m_awaitingFirstPrice = false;
    m_basePrice = vexentry::priceTickDown(m_basePrice, m_priceDecimals);
    priceChangedByUser();
}

// The first keystroke already claims the price; the value itself is taken over in
// slotPriceLineEditFinished.
void MarginTradeWidget::slotPriceLineEdit(QString text)
{
    Q_UNUSED(text)
    m_awaitingFirstPrice = false;
}

void MarginTradeWidget::slotPriceLineEditFinished()
{
    const double value = m_priceEdit->text().toDouble();
    // Leaving the edit without a real change sends no new query. The tolerance is needed because
    // the text is rounded to m_priceDecimals while m_basePrice may not be.
    if (qAbs(value - m_basePrice) <= 0.00001)
        return;
    m_basePrice = value;
    if (isSplitSide()) {
        m_split->setPrice(value);
    } else {
        queryMaxOrderQty(currentCreditAccount());
        updateEstimateValue();
    }
}

void MarginTradeWidget::setPriceEditable(bool enabled)
{
    m_priceEdit->setEnabled(enabled);
    m_priceUp->setEnabled(enabled);
    m_priceDown->setEnabled(enabled);
}

void MarginTradeWidget::slotOrderTypeChanged(int orderType)
{
    m_orderType = orderType;
    // The over-price means something for type 12 alone and must not survive into a later choice of
    // that type.
    if (orderType != 12)
        m_overPrice = 0;
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info)) {
        // The proper label depends on the market, which is unknown without a security, so the
        // neutral one is shown.
        m_priceText->setText(QStringLiteral("委托价格"));
        return;
    }
    applyPriceRow(info);
    calculateBasePrice();
    m_split->setPrice(m_basePrice);
    showBasePrice();
}

// On market 101 the price of types other than 2 and 12 is a protection price, which the user may
// edit; only type 12 is locked. On market 102 just type 2 can be edited. Any other market leaves
// the row as it is.
void MarginTradeWidget::applyPriceRow(const TSMdcSecurityInfoField &info)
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

void MarginTradeWidget::slotOverPriceChanged(double overPrice)
{
    m_overPrice = overPrice;
    calculateBasePrice();
    m_split->setPrice(m_basePrice);
    showBasePrice();
}

void MarginTradeWidget::slotModelTypeChanged(int modelType)
{
    m_modelType = modelType;
    if (modelType == 1) {
        // The algo mode locked the price; a security not known yet must not keep it locked once one is.
        setPriceEditable(true);
        slotOrderTypeChanged(m_orderType);
        return;
    }
    // Algo mode applies to sides 13 to 16; elsewhere the mode is stored but the price row stays
    // unchanged.
    if (modelType != 2 || m_tradeSide < 13 || m_tradeSide > 16)
        return;
    // The header needs the accounts the tasks will run for: the checked rows of the split table,
    // or the one in the combo.
    if (isSplitSide())
        m_header->setFundAccountList(m_split->getCheckedFundAccounts());
    else
        m_header->setFundAccountList({ currentCreditAccount() });
    m_priceText->setText(QStringLiteral("限价"));
    setPriceEditable(false);
    calculateBasePrice();
    if (isSplitSide())
        m_split->setPrice(m_basePrice);
    showBasePrice();
}

void MarginTradeWidget::slotSingleModeStateChanged(int state)
{
    // Stored even when the side does not split, because applyTradeSide reads it on the next change
    // to one that does.
    m_singleMode = state != 0;
    if (!isSplitSide())
        return;
    if (m_singleMode) {
        m_lowerStack->hide();
        m_creditAccountRow->show();
        m_split->setSingleFundAccount(currentCreditAccount());
    } else {
        m_lowerStack->show();
        m_split->show();
        m_creditAccountRow->hide();
        // The table was narrowed to one account in single mode, so leaving it selects all accounts
        // again.
        m_split->slotSelectAllBtnClicked();
    }
}

void MarginTradeWidget::slotSecurityLineEditEnterKey()
{
    // A disabled edit cannot take the focus, so with a locked price the cursor goes straight to
    // the quantity.
    if (m_priceEdit->isEnabled())
        m_priceEdit->setFocus(Qt::OtherFocusReason);
    else
        m_qtyEdit->setFocus(Qt::OtherFocusReason);
}

// ---- Quantity ----

void MarginTradeWidget::leaveRatioMode(bool touchSplitTable)
{
    // With touchSplitTable false only the ratio buttons are cleared and the table keeps its mode.
    vexentry::clearExclusiveChoice(m_ratioButtons);
    if (touchSplitTable)
        m_split->setRatioMode(false);
}

void MarginTradeWidget::stepQty(bool up)
{
    // A stepped quantity is an absolute number, so the ratio choice has to go first; otherwise
    // takeSplitRatioQty would replace it at the next change of the maxima.
    leaveRatioMode(true);
    m_orderQty = vexentry::steppedQty(m_orderQty, m_tradeUnit, up);
    m_split->setOrderQty(m_orderQty);
    showOrderQty();
    vexentry::focusAndSelect(m_qtyEdit);
}

void MarginTradeWidget::slotQtyUpClicked()
{
    stepQty(true);
}

void MarginTradeWidget::slotQtyDownClicked()
{
    stepQty(false);
}

void MarginTradeWidget::slotQtyLineEditTextChanged(QString text)
{
    leaveRatioMode(true);
    const qint64 qty = qtyOf(text);
    // Text that stands for the quantity already held ends here and is not pushed to the split
    // table again.
    if (qty == m_orderQty)
        return;
    m_orderQty = qty;
    m_split->setOrderQty(qty);
    showOrderQty();
    // showOrderQty has rewritten the text, so the cursor is put back at its end for the user to go
    // on typing.
    m_qtyEdit->setFocus(Qt::OtherFocusReason);
    m_qtyEdit->end(false);
}

void MarginTradeWidget::slotAvailableRadioClicked(QAbstractButton *button)
{
    m_split->setMaxQtyRatio(vexentry::availableRatio(button));
    // The table works out each account's share from the ratio, and the total it allocated becomes
    // the order quantity.
    m_orderQty = m_split->getAllocatedQty();
    showOrderQty();
}

void MarginTradeWidget::showOrderQty()
{
    // If the cap took effect, the split table still holds the larger number and must be given the
    // reduced one.
    if (vexentry::capOrderQty(m_orderQty))
        m_split->setOrderQty(m_orderQty);
    vexentry::showQty(m_orderQty, m_qtyEdit, m_chineseQty, m_splitUnit);
    updateEstimateValue();
}

// In ratio mode the quantity depends on the accounts' maxima, so it is fetched again whenever
// those or the checked accounts change. A typed quantity is left alone.
void MarginTradeWidget::takeSplitRatioQty()
{
    if (!isSplitSide() || !m_split->ratioMode)
        return;
    m_orderQty = m_split->getAllocatedQty();
    showOrderQty();
}

void MarginTradeWidget::updateEstimateValue()
{
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info)) {
        m_estimate->setText(QStringLiteral("0.00元"));
        return;
    }
    // Security type 4 on market 101 counts tenfold: quantity 5 at 100.50 is estimated at 5025.00,
    // and without the factor it would be 502.50.
    const int factor = info.SecurityType == 4 && marketTextOf(m_securityId) == QLatin1String("101") ? 10 : 1;
    // On split sides the estimate covers what the accounts were really allocated, which can differ
    // from the quantity in the edit.
    const qint64 qty = isSplitSide() ? m_split->getAllocatedQty() : qtyOf(m_qtyEdit->text());
    m_estimate->setText(
        VexComUtils::addSpaceToDoubleStr(QString::number(double(qty) * m_basePrice * factor, 'f', 2), m_splitUnit)
        + QStringLiteral("元"));
}

void MarginTradeWidget::slotSplitOrderMaxOrderQtyChanged()
{
    if (!isSplitSide())
        return;
    m_maxQtyEdit->setText(VexComUtils::addSpaceToIntStr(QString::number(m_split->getTotalMaxOrderQty()), m_splitUnit));
    // The order matters: the quantity is renewed from the new maxima before the estimate is worked
    // out.
    takeSplitRatioQty();
    updateEstimateValue();
}

void MarginTradeWidget::slotSplitOrderCheckFundAccoutChanged()
{
    if (!isSplitSide())
        return;
    takeSplitRatioQty();
    // In algo mode the header's account list has to follow the check marks.
    if (m_modelType == 2)
        m_header->setFundAccountList(m_split->getCheckedFundAccounts());
}

// ---- Accounts and amounts ----

void MarginTradeWidget::showNeedReturn()
{
    TSCreditBalanceInfoField balance {};
    double need = 0;
    // The amount due is the debt plus the unpaid interest, so 1000.00 and 12.50 show as 1 012.50
    // in groups of three. If the account's balance is not found, 0.00 is shown.
    if (VexBusinessData::GetInstance()->GetKalCreditFundByFundAccount(currentCreditAccount(), balance) == 1)
        need = balance.CreditFundDebt + balance.CreditInterestUnpay;
    m_needReturnEdit->setText(VexComUtils::addSpaceToDoubleStr(QString::number(need, 'f', 2), m_splitUnit));
}

void MarginTradeWidget::slotCreditFundAccountComboCurrentIndexChanged(int index)
{
    // A combo that is being cleared reports index -1, which names no account.
    if (index < 0)
        return;
    const QString account = m_creditAccountCombo->itemData(index).toString();
    if (isSplitSide()) {
        m_split->setSingleFundAccount(account);
        return;
    }
    if ((m_tradeSide == 15 || m_tradeSide == 16) && m_modelType == 2)
        m_header->setFundAccountList({ account });
    if (m_tradeSide == 15)
        showNeedReturn();
    queryMaxOrderQty(account);
}

void MarginTradeWidget::slotUpdateMarginFund(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    // Updates for other accounts are skipped, as the edit shows the selected one only. An empty
    // account is ruled out first because it would equal the empty selection.
    if (!account.isEmpty() && account == currentCreditAccount())
        showNeedReturn();
}

// The lending kind is kept in the item data, so the index is not used. The choice matters to the
// short sell side alone.
void MarginTradeWidget::slotStockCreditTypeComboCurrentIndexChanged(int index)
{
    Q_UNUSED(index)
    if (m_tradeSide == 13)
        m_split->setStockCreditType(m_stockCreditTypeCombo->currentData().toInt());
}

void MarginTradeWidget::slotRefreshOrderQtyBtnClicked()
{
    if (isSplitSide())
        m_split->refresh();
    else
        queryMaxOrderQty(currentCreditAccount());
}

void MarginTradeWidget::slotMaxOrderUpdate(QVariantMap data)
{
    // The current side and security are passed along so that a reply to a question the page has
    // moved past comes back with target None and changes no edit.
    const MaxQtyQueryBook::Shown shown = m_maxQty.takeReply(data, m_tradeSide, m_securityId, m_splitUnit);
    if (shown.target == MaxQtyQueryBook::Target::MaxOrderQty)
        m_maxQtyEdit->setText(shown.text);
    else if (shown.target == MaxQtyQueryBook::Target::DirectNeedReturn)
        m_directNeedReturnEdit->setText(shown.text);
}

// ---- Placing an order ----

MarginOrderInputs MarginTradeWidget::inputs() const
{
    // Takes one snapshot of the page for all orders of a placing. The quantity is left out because
    // it differs per account, and businessType keeps its default of 99.
    MarginOrderInputs in;
    in.tradeSide = m_tradeSide;
    in.securityId = m_securityId;
    in.offerType = m_orderType;
    in.priceText = m_priceEdit->text();
    in.lendingKind = m_stockCreditTypeCombo->currentData().toInt();
    in.takeAlgoParams(*m_header);
    return in;
}

void MarginTradeWidget::showMessage(const QString &text)
{
    HVMessageBox::information(this, QStringLiteral("提示"), text, 3, 0);
}

// Returns 0 when the order may be placed, otherwise the code that reportCheck turns into a
// message. The first failing check wins, so the order of the checks decides which message the user
// sees.
int MarginTradeWidget::entrustInputCode()
{
    if (m_tradeSide == 21) {
        if (m_repayAccountCombo->currentData().toString().isEmpty())
            return 8;
        // Amounts are displayed with spaces between the digit groups. Unless these are removed, "1
        // 000.00" does not parse and counts as 0.
        if (m_repayMoneyEdit->text().remove(QLatin1Char(' ')).toDouble() < 0.0001)
            return 10;
        return 0;
    }
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info))
        return 7;
    // On a split side one account with an allocated quantity is enough; otherwise an account has
    // to be selected.
    if (isSplitSide() ? m_split->getAllocatedAccountCount() < 1 : currentCreditAccount().isEmpty())
        return 8;
    const QString qtyText = m_qtyEdit->text().remove(QLatin1Char(' '));
    if (qtyText.isEmpty() || qtyText.toLongLong() <= 0)
        return -1;
    // Side 20 has no price row, so the price checks do not apply to it.
    if (m_tradeSide == 20)
        return 0;
    const QString priceText = m_priceEdit->text();
    if (priceText.isEmpty()) {
        // An empty price fails as code 3 for types 2 and 12, which always need one, and as code 9
        // for other types on market 101, which need a protection price. On other markets those
        // types pass, as no price is sent with them.
        if (m_orderType == 2 || m_orderType == 12)
            return 3;
        if (marketTextOf(m_securityId) == QLatin1String("101"))
            return 9;
        return 0;
    }
    if (priceText.toDouble() < 0.0001)
        return 3;
    return 0;
}

// Has no price check, because algo mode fixes the price itself and the task record carries none.
int MarginTradeWidget::algoInputCode()
{
    TSMdcSecurityInfoField info {};
    if (!securityInfo(info))
        return 7;
    const QString qtyText = m_qtyEdit->text().remove(QLatin1Char(' '));
    if (qtyText.isEmpty() || qtyText.toDouble() <= 0)
        return -1;
    if (isSplitSide() ? m_split->getAllocatedAccountCount() < 1 : currentCreditAccount().isEmpty())
        return 8;
    return 0;
}

// Shows the code's message and moves the focus; true when the input passed.
bool MarginTradeWidget::reportCheck(int code, bool algoPath)
{
    switch (code) {
    case 0:
        return true;
    case 7:
        showMessage(QStringLiteral("请输入需要交易的证券标的！"));
        m_header->focusSecurityCode();
        break;
    case 8:
        showMessage(QStringLiteral("请选择分配量大于0的资金账户！"));
        break;
    case -1:
        showMessage(algoPath ? QStringLiteral("委托总数量应大于0，请确认并重新输入！")
                             : QStringLiteral("委托总金额或委托总数量应大于0，请确认并重新输入！"));
        m_qtyEdit->setFocus(Qt::OtherFocusReason);
        break;
    case 3:
        showMessage(QStringLiteral("委托价格应大于0，请确认并重新输入！"));
        m_priceEdit->setFocus(Qt::OtherFocusReason);
        break;
    case 9:
        showMessage(QStringLiteral("保护限价应大于0，请确认并重新输入！"));
        m_priceEdit->setFocus(Qt::OtherFocusReason);
        break;
    case 10:
        showMessage(QStringLiteral("还款金额应大于0！"));
        break;
    // A code without a case counts as passed, so a new failure code needs its own case here.
    default:
        return true;
    }
    return false;
}

void MarginTradeWidget::slotEntrustClicked()
{
    // Orders go only for the security the code edit names; a direct repayment names none.
    const QString typed = typedCode();
    if (m_tradeSide != 21 && vexentry::namesOtherSecurity(typed, m_securityId)) {
        showMessage(vexentry::wrongCodeMessage());
        if (m_tradeSide == 20)
            m_securityEdit->setFocus(Qt::OtherFocusReason);
        else
            m_header->focusSecurityCode();
        return;
    }
    // Side 20 cannot be run by an algorithm and takes the ordinary path in either mode.
    if (m_modelType == 2 && m_tradeSide != 20)
        placeAlgoTasks();
    else if (m_modelType == 1 || m_tradeSide == 20)
        placeOrders();
}

void MarginTradeWidget::placeAlgoTasks()
{
    if (m_header->getAlgoCode().isEmpty()) {
        showMessage(QStringLiteral("请选择算法类型！"));
        return;
    }
    // The test for an open dialog comes before any task is built, because building adds order
    // numbers to the pending list.
    if (m_tradeSide < 13 || m_tradeSide > 16 || m_algoOrderDialog)
        return;
    if (!reportCheck(algoInputCode(), true))
        return;
    // Remembers where this placing starts in the pending list. With 3 numbers waiting and 2 tasks
    // built, mid(3) gives just the two new ones, which a cancelled dialog can then drop without
    // touching earlier tasks.
    const int before = m_requests.pendingAlgoOrderNos.size();
    QList<TSAlgoTaskField> tasks;
    const MarginOrderInputs in = inputs();
    if (isSplitSide()) {
        std::vector<SplitAccountInfo> rows;
        m_split->getAllocatedAccounts(rows);
        m_requests.buildSplitAlgoTaskFields(in, rows, tasks);
    } else {
        // The batch number is drawn even for a single task; the split variant draws its own.
        const int batchNo = int(VexBusinessData::GetInstance()->getAlgoBatchNo());
        tasks << m_requests.buildAlgoTaskField(
            in, currentCreditAccount(), m_qtyEdit->text().remove(QLatin1Char(' ')).toDouble(), batchNo);
    }
    m_algoDialogOrderNos = m_requests.pendingAlgoOrderNos.mid(before);
    vexentry::openConfirmation(
        m_algoOrderDialog, new AlgoOrderMessageWidget(tasks, this), this, &MarginTradeWidget::onAlgoDialogClosed);
}

void MarginTradeWidget::placeOrders()
{
    if (!reportCheck(entrustInputCode(), false))
        return;
    QList<TSSingleEntrustField> orders;
    const MarginOrderInputs in = inputs();
    // Split rows carry their allocated quantities; a single order takes the number from the edit,
    // with the grouping spaces removed so that it parses.
    if (isSplitSide()) {
        std::vector<SplitAccountInfo> rows;
        m_split->getAllocatedAccounts(rows);
        m_requests.buildSplitEntrustFields(in, rows, orders);
    } else {
        orders << m_requests.buildEntrustField(
            in, currentCreditAccount(), m_qtyEdit->text().remove(QLatin1Char(' ')).toDouble());
    }
    // One confirmation at a time: a second placing while one is open is dropped.
    if (m_orderDialog)
        return;
    vexentry::openConfirmation(
        m_orderDialog, new OrderMessageWidget(orders, this), this, &MarginTradeWidget::onOrderDialogClosed);
}

void MarginTradeWidget::onOrderDialogClosed()
{
    // After a committed order the cursor returns to the security code for the next one. Direct
    // repayment names no security, so the focus stays. Nothing has to be undone on cancel, as
    // building orders leaves no entry in m_requests.
    if (vexentry::closeConfirmation(m_orderDialog) == vexentry::Confirmation::Committed && m_tradeSide != 21)
        m_header->focusSecurityCode();
}

void MarginTradeWidget::onAlgoDialogClosed()
{
    // Only the numbers collected for this dialog are handed over, so tasks confirmed earlier go on
    // waiting for their results.
    vexentry::closeAlgoConfirmation(
        m_algoOrderDialog, m_algoDialogOrderNos, [this] { m_header->focusSecurityCode(); },
        [this](const QStringList &orderNos) { m_requests.dropAlgoOrders(orderNos); });
}

void MarginTradeWidget::slotCreateAlgoInstanceResult(QVariantMap data)
{
    // takeAlgoResult removes the number in any case and returns true just for a failed task this
    // page was waiting for, so successes and results of other pages show nothing.
    if (m_requests.takeAlgoResult(data.value(KEY_ORDER_NO).toString(), data.value(KEY_ERROR_CODE).toInt()))
        vexentry::showAlgoInstanceFailure(this, QStringLiteral("信用交易"), data);
}

} // namespace margindesk
