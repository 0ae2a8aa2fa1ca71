// The order panel's proposals: the chosen security in both columns, the prices of its first quote, the maximum
// quantities the counter answers and the quantity proposed from them.

#include "EntrustWidget.h"

#include "AgwEntrust.h"
#include "EntrustRules.h"

#include <MessageIdentifiers.h>
#include <QuoteApiRecords.h>
#include <RecordTextQt.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <SingleQuoteShow.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Must cover the sides SlotBuyRadioButtonToggled can set (1, 14 and 16). An answer whose side is
// in neither this list nor the sell one belongs to no column and is not shown.
bool isBuyColumnSide(int side)
{
    return side == 1 || side == 3 || side == 14 || side == 16;
}

bool isSellColumnSide(int side)
{
    return side == 2 || side == 4 || side == 13 || side == 15;
}

} // namespace

void EntrustWidget::SlotSecurityIdBuyChanged(QString security_id)
{
    securityChosen(0, security_id);
}

void EntrustWidget::SlotSecurityIdSellChanged(QString security_id)
{
    securityChosen(1, security_id);
}

// Puts one security into both columns. The key is code and market joined by a point, as in
// "600000.101". A new key resets prices, quantities and maxima; the current key chosen again
// leaves them alone and at most moves the focus on.
void EntrustWidget::securityChosen(int side, const QString &key)
{
    if (!key.contains(QLatin1Char('.')))
        return;
    const QString code = key.section(QLatin1Char('.'), 0, 0);
    SecurityTools *lookUp = TransationBackstage::GetInstance()->securityTools();
    SecurityTool *other = side == 0 ? sellSecurityTool : buySecurityTool;
    for (int s : { 0, 1 }) {
        // The look-up is switched off around setText and on again afterwards, so the written code
        // is not handled as typed input. The other column's tool gets the code directly.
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
            // Runs only after the look-up has confirmed the security; an unknown one is cleared by
            // forgetSecurity instead.
            clearEntryFields();
            // Must stay ahead of the assignment to currentSecurity: subscribeQuote reads that
            // member, so this call concerns the previous security and the one further down the new
            // one.
            if (!useStandardQuote)
                subscribeQuote(8, 2);
            isReverseRepo = RecordText::toQString(info.SecuritySubType) == QLatin1String("05001");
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
                // Market 101 follows huBondUnit, any other market shenBondUnit, the same two
                // settings toDisplayQuantity uses. Label and numbers therefore have to change
                // together.
                const bool sheets = (marketId == 101 && huBondUnit != 0) || (marketId != 101 && shenBondUnit != 0);
                unit = sheets ? QStringLiteral("张") : QStringLiteral("手");
            } else {
                priceDecimals = 3;
            }
            if (!unit.isEmpty()) {
                ui.label_buyPice->setText(unit);
                ui.label_sellPice->setText(unit);
            }
            // The point and at least one decimal are required. At two decimals "12.34" is
            // complete, "12" counts as unfinished and "12.345" is refused.
            const QString pattern = priceDecimals == 2 ? QStringLiteral("^[0-9]{1,12}[.][0-9]{1,2}$")
                                                       : QStringLiteral("^[0-9]{1,12}[.][0-9]{1,3}$");
            auto *validator = new QRegularExpressionValidator(QRegularExpression(pattern), this);
            ui.lineEdit_wtjg->setValidator(validator);
            ui.lineEdit_wtjg2->setValidator(validator);
            subscribeQuote(useStandardQuote ? 1 : 8, 1);
            // Lowering the flags lets the first quote of the new security write its price, and
            // zeroing the memory keeps the old security's price from being proposed.
            buyPriceFilled = false;
            sellPriceFilled = false;
            buyPriceMemory = 0;
            sellPriceMemory = 0;
            for (int s : { 0, 1 }) {
                quantityField(s)->setText(QStringLiteral("0"));
                maxLabel(s)->setText(QStringLiteral("0"));
                // The label now reads "0" without any answer behind it; this flag tells that apart
                // from a real maximum of 0.
                maxAnswered[s] = false;
            }
            if (quotePanel)
                quotePanel->securityCodeChanged(key);
        } else {
            // A code the look-up does not know: nothing of the previous security may stay on screen, nor its
            // market go out with an order.
            forgetSecurity(key);
            return;
        }
        // Uses a quote the store may already hold instead of waiting for the next push. The map
        // carries just the key, which is what the slot checks.
        SlotUpdateQuoteInfo(QVariantMap { { KEY_SECURITY, currentSecurity } });
        // Also writes the security's name. Without a quote the price shows as zero, and the two
        // requests below then send nothing.
        fillPriceFromMemory(0);
        fillPriceFromMemory(1);
        requestMaxQuantity(0, true);
        requestMaxQuantity(1, true);
    }

    // The focus moves on only when the trader is in this column's code field; otherwise it is left
    // alone.
    if (codeField(side)->hasFocus()) {
        priceField(side)->setFocus(Qt::OtherFocusReason);
        if (!priceField(side)->text().isEmpty())
            selectPricePart(side);
    }
}

// Does nothing without a chosen security the look-up knows, so it can be called before the first
// choice.
void EntrustWidget::subscribeQuote(int dataKind, int subscriptionType)
{
    TSMdcSecurityInfoField info {};
    if (currentSecurity.isEmpty() || VexBusinessData::GetInstance()->GetSecurityInfoByID(currentSecurity, info) != 1)
        return;
    SMDSubscribeReq request;
    std::memset(&request, 0, sizeof request);
    // The item array belongs to this function, which frees it once sendSubReq has returned.
    auto *item = new SMDSecurityItem[1];
    std::memset(item, 0, sizeof(SMDSecurityItem));
    // The smaller of the two sizes bounds both the write and the read, and qstrncpy always ends
    // the copy with a zero.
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

// An empty currentSecurity is what stops the rest: requestMaxQuantity sends nothing, quote pushes
// are ignored and late maximum answers no longer match. The code fields keep their text.
void EntrustWidget::forgetSecurity(const QString &key)
{
    currentSecurity.clear();
    marketId = 0;
    securityType = 0;
    isReverseRepo = false;
    buyPriceMemory = 0;
    sellPriceMemory = 0;
    buyPriceFilled = false;
    sellPriceFilled = false;
    clearEntryFields();
    if (quotePanel) {
        // The panel follows the unknown code (so the old security's quotes no longer reach it) and shows
        // its placeholders.
        quotePanel->securityCodeChanged(key);
        quotePanel->clearUi();
    }
}

void EntrustWidget::onCodeEdited(int side, const QString &text)
{
    // An erased code names no security, as a whole code the look-up does not know; a half-typed one is refused
    // at the send.
    const bool erased = text.isEmpty();
    // One to five characters count as half-typed and change nothing. The second test ends the call
    // when the text is already the current code, or when it was erased with no security chosen.
    if ((!erased && text.size() < 6) || currentSecurity.section(QLatin1Char('.'), 0, 0) == text)
        return;
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSMdcSecurityInfoField info {};
    for (const char *market : { ".101", ".102" }) {
        if (!erased && store->GetSecurityInfoByID(text + QLatin1String(market), info) == 1)
            return; // the look-up offers it; choosing it goes through securityChosen
    }
    SecurityTools *lookUp = TransationBackstage::GetInstance()->securityTools();
    // The other column follows the text, again with its look-up switched off during the write.
    lookUp->setLineEditForSecurityCodeActive(codeField(1 - side), false);
    codeField(1 - side)->setText(text);
    lookUp->setLineEditForSecurityCodeActive(codeField(1 - side), true);
    // Adds market 0, which is neither of the two markets tried above, so the key has the usual
    // form but names no known security.
    forgetSecurity(text + QStringLiteral(".0"));
}

void EntrustWidget::clearEntryFields()
{
    for (int side : { 0, 1 }) {
        priceField(side)->clear();
        quantityField(side)->clear();
        maxLabel(side)->clear();
        maxAnswered[side] = false;
    }
    // Empty name labels are the sign refreshPriceOnFocus reads as no security chosen.
    ui.labelSecurityCode_buy->clear();
    ui.labelSecurityCode_sell->clear();
}

// Remembers the first buy and sell price of each accepted quote, but writes them into the fields
// only once per security, so later pushes do not overwrite what the trader typed.
void EntrustWidget::SlotUpdateQuoteInfo(QVariantMap quote_info)
{
    if (currentSecurity.isEmpty() || quote_info.value(KEY_SECURITY).toString() != currentSecurity)
        return;
    VexBusinessData *store = VexBusinessData::GetInstance();
    // A record of the other level is dropped below even when the store finds one, and the
    // remembered prices stay as they were.
    const int level = useStandardQuote ? 2 : 3;
    int found = 0;
    int dataLevel = 0;
    const StructArray<SBuyEntry> *buys = nullptr;
    const StructArray<SSellEntry> *sells = nullptr;
    if (securityType == 2) {
        found = useStandardQuote ? store->GetStockQuote(currentSecurity, stockQuote)
                                 : store->GetStockQuotePlus(currentSecurity, stockQuote);
        dataLevel = stockQuote.DataLevel;
        // The pointers refer to the member quote, not to a local copy, so they remain valid after
        // this branch.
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
        // Kept per side: a quote with buy entries but no sell entries settles the buy price and
        // leaves the sell price to a later quote.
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
    // Uses the security's decimals, so 12.5 becomes "12.50" for a stock. If nothing is remembered
    // yet, zero is written.
    priceField(side)->setText(QString::number(side == 0 ? buyPriceMemory : sellPriceMemory, 'f', priceDecimals));
    TSMdcSecurityInfoField info {};
    if (!currentSecurity.isEmpty() && VexBusinessData::GetInstance()->GetSecurityInfoByID(currentSecurity, info) == 1)
        (side == 0 ? ui.labelSecurityCode_buy : ui.labelSecurityCode_sell)
            ->setText(RecordText::toQString(info.StockName));
}

// True means a query has gone out. returnKeyStep relies on that: on false it sends at once instead
// of waiting for an answer.
bool EntrustWidget::requestMaxQuantity(int side, bool useMemory, bool labelsOnly)
{
    // No security chosen (an erased or unknown code) has no market to ask in.
    if (currentSecurity.isEmpty())
        return false;
    QString priceText;
    if (useMemory) {
        priceText = QString::number(side == 0 ? buyPriceMemory : sellPriceMemory, 'f', priceDecimals);
    } else {
        priceText = priceField(side)->text();
        if (priceText.isEmpty())
            return false;
    }
    if (std::fabs(priceText.toDouble()) < 0.0001)
        return false;
    {
        // Counted before the signal goes out, so refreshMaxQuantities sees the query even before
        // the engine has registered it. The lock is released before the emit.
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        ++worker->queriesOnTheWay;
    }
    emit sig_reqMaxEntrust(int(marketId), side == 0 ? buySide : sellSide, codeField(side)->text(), priceText,
        side == 0 ? buyBusinessType : sellBusinessType, labelsOnly);
    return true;
}

void EntrustWidget::SlotMaxOrderUpdated(int64_t client_seq_id)
{
    MaxQtyRequest request;
    {
        // Taken out under the lock and released before anything is shown or sent: a confirmation box runs a
        // nested event loop, whose table refills take the same lock.
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        auto it = worker->maxQtyRequests.find(uint64_t(client_seq_id));
        // The entry is erased once read, so a second notice with the same id ends here.
        if (it == worker->maxQtyRequests.end())
            return;
        request = it->second;
        worker->maxQtyRequests.erase(it);
    }
    // An answer for a security chosen earlier is discarded, but its entry is already gone and no
    // longer counts as pending.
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
    // Has to come before the send, which goes by the quantity this call proposes.
    showMaxQuantity(column, request.quantity, request.labelsOnly);
    // Return in the price waits for its column's answer, which proposes the quantity sent. The other column's
    // answer (the security switch asks for both) leaves it waiting: taking it would swallow the key.
    if (request.labelsOnly || !priceField(column)->hasFocus())
        return;
    const bool send = swjgzjfswt == 1 && sendAfterMaxQuantity;
    // Cleared before the send, which may open a box with an event loop of its own: a later answer must not send again.
    sendAfterMaxQuantity = false;
    if (send)
        sendDecision(column);
}

void EntrustWidget::SlotMaxOrderUnanswered(int side, QString securityCode, int marketCode)
{
    // Return in the price waits for the column's answer; when none can come it goes on as on a down link, with
    // the quantity on screen: the send's checks, or the refusal of the link, say what happened.
    const QString code = currentSecurity.section(QLatin1Char('.'), 0, 0);
    if (securityCode != code || uint32_t(marketCode) != marketId)
        return;
    const int column = isBuyColumnSide(side) ? 0 : (isSellColumnSide(side) ? 1 : -1);
    // The same conditions as for an answer: Return is still waiting, the setting is still on and
    // the cursor is still in this column's price field.
    if (column < 0 || !sendAfterMaxQuantity || swjgzjfswt != 1 || !priceField(column)->hasFocus())
        return;
    sendAfterMaxQuantity = false;
    sendDecision(column);
}

int64_t EntrustWidget::toDisplayQuantity(const QString &key, int64_t quantity) const
{
    TSMdcSecurityInfoField info {};
    // A key without a market, or one the look-up does not know, gets its quantity back
    // unconverted.
    if (!key.contains(QLatin1Char('.')) || VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) != 1)
        return quantity;
    return EntrustRules::toDisplay(info.SecurityType, int(info.MarketCode), quantity, huBondUnit, shenBondUnit);
}

void EntrustWidget::showMaxQuantity(int side, int64_t maximum, bool labelsOnly)
{
    EntrustRules::QuantityInputs in;
    // The maximum is converted first, so label and proposal are both in the unit shown beside the
    // field.
    in.maximum = toDisplayQuantity(currentSecurity, maximum);
    const QHash<QString, int> &presets = side == 0 ? buyQuantityBySecurity : sellQuantityBySecurity;
    // Kept apart from the value because value() returns 0 for a missing key; this distinguishes no
    // preset from a preset of 0.
    in.hasPreset = presets.contains(currentSecurity);
    in.preset = presets.value(currentSecurity);
    // The fixed amount applies to buying only; for the sell column it is passed as 0.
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
    // Label and flag are updated even when the quantity field is left alone below.
    maxAnswered[side] = true;
    // An open confirmation stands for the quantities on screen; an answer must not change them behind it. Nor
    // may the answer to a push's re-ask: the trader may be typing the quantity.
    if (confirmForm || labelsOnly)
        return;
    quantityField(side)->setText(QString::number(quantity));
    // Selected again because setText drops the selection; typing then replaces the proposal.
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

// A switch reports both the button going off and the one coming on; only the latter acts. The side
// and business type set here go out with the next maximum query.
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
    // The maximum is asked anew for the new side, at the price in the field rather than the
    // remembered one, so a typed price stands.
    requestMaxQuantity(0, false);
}

// The sell counterpart, with ids 4 to 6. The sides 2, 13 and 15 must stay in isSellColumnSide, or
// their answers would reach no column.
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
