#include "CommonQuotes.h"

#include "LegacyBusinessData.h"
#include "LegacyIdentifiers.h"
#include "LegacyText.h"
#include "QuoteSubscription.h"
#include "QuotesControllor.h"

#include <VexBusinessRecords.h>

#include <QLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const QString kNoValue = QStringLiteral("--:--");
constexpr int kMaxTrades = 30;

QString priceText(double value)
{
    return QString::asprintf("%.2f", value);
}

QString colourOf(double value, double preClose)
{
    if (value > preClose)
        return QStringLiteral("#F95966");
    if (value < preClose)
        return QStringLiteral("#15EEC3");
    return QStringLiteral("#C6C6E0");
}

// Best level first, whatever order the levels arrived in (a stable order by the unsigned level number).
template <class Entry> StructArray<Entry> byLevel(const StructArray<Entry> &levels)
{
    StructArray<Entry> sorted(levels);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry &a, const Entry &b) {
        return static_cast<uint32_t>(a.SeqNum) < static_cast<uint32_t>(b.SeqNum);
    });
    return sorted;
}

int dataTypeOf(QuotesSubType subType)
{
    return subType == SnapshotOnly ? 1 : subType == SnapshotAndTicks ? 3 : 0;
}

} // namespace

CommonQuotes::CommonQuotes(QWidget *parent, const QuotesSubType &subType)
    : hostWidget(parent)
    , subType(subType)
{
    controller = QuotesControllor::instance();
    if (controller)
        connect(controller, &QuotesControllor::signalQuoteUpdated, this, &CommonQuotes::quoteArrived);
    connect(&tickTimer, &QTimer::timeout, this, &CommonQuotes::tickUpdate);
    refreshTimer.setSingleShot(true);
    refreshTimer.setInterval(40);
    connect(&refreshTimer, &QTimer::timeout, this, [this] {
        quotesUpdate(QVariantMap { { LEGACY_KEY_SECURITY, currentSecurity } });
    });

    parts = legacy::buildQuotePanel(hostWidget, subType);
    hostBox = hostWidget->layout();
    snapshotColumn = parts.title->parentWidget();
    if (parts.tickTitle)
        tickColumn = parts.tickTitle->parentWidget();
}

CommonQuotes::~CommonQuotes()
{
    tickTimer.stop();
    refreshTimer.stop();
    delete tickColumn.data();
    delete snapshotColumn.data();
    delete hostBox.data();
}

QString CommonQuotes::getUpPriceText()
{
    return parts.tickTitle && tickColumn ? parts.tickTitle->labelText(15) : QString();
}

QString CommonQuotes::getDownPriceText()
{
    return parts.tickTitle && tickColumn ? parts.tickTitle->labelText(17) : QString();
}

void CommonQuotes::securityCodeChanged(const QString &symbol)
{
    if (!snapshotColumn || !symbol.contains(QLatin1Char('.')) || symbol == currentSecurity)
        return;
    parts.title->setLabelText(2, symbol.section(QLatin1Char('.'), 0, 0));
    currentSecurity = symbol;

    TCSecurityInfo info {};
    if (LegacyBusinessData::GetInstance()->GetSecurityInfoByID(symbol, info) == 0)
        return;
    parts.title->setLabelText(1, legacy::text(info.StockName));
    legacy::subscribeQuotes(
        { legacy::text(info.StockCode) + QLatin1Char('.') + QString::number(info.MarketCode) }, dataTypeOf(subType));

    const bool margin = info.FinStatus == 0 && info.SloStatus == 0;
    parts.title->setLabelText(3, margin ? QStringLiteral("R") : QString());
    parts.title->setFusionToolTip(margin ? QStringLiteral("融资融券标的") : QString());

    parts.sellTable->setSellLevels({}, 0, 2);
    parts.purchaseTable->setPurchaseLevels({}, 0, 2);
    if (subType == SnapshotAndTicks && tickColumn) {
        parts.tradeTable->setTicks(0, {}, 2);
        shownTrades.clear();
        shownClose = 0;
        shownType = 2;
        for (int key : { 11, 13, 15, 17, 19, 21 })
            parts.tickTitle->setLabelText(key, kNoValue);
    }

    quotesUpdate(QVariantMap { { LEGACY_KEY_SECURITY, symbol } });
    if (subType == SnapshotAndTicks) {
        tickUpdate();
        tickTimer.start(100);
    }
}

void CommonQuotes::quoteArrived(const QVariantMap &data)
{
    // Only the shown security's messages cost anything; a burst within one frame makes one refresh.
    if (currentSecurity.isEmpty() || data.value(LEGACY_KEY_SECURITY).toString() != currentSecurity)
        return;
    if (!refreshTimer.isActive())
        refreshTimer.start();
}

void CommonQuotes::quotesUpdate(const QVariantMap &data)
{
    if (!snapshotColumn || currentSecurity.isEmpty() || data.value(LEGACY_KEY_SECURITY).toString() != currentSecurity)
        return;
    TCSecurityInfo info {};
    LegacyBusinessData::GetInstance()->GetSecurityInfoByID(currentSecurity, info);
    LegacyBusinessData *store = LegacyBusinessData::GetInstance();
    switch (info.SecurityType) {
    case 2: {
        VexStockQuote quote;
        if (store->GetStockQuote(currentSecurity, quote) == 1)
            showQuote(quote, &VexStockQuote::StockRecord, 2);
        break;
    }
    case 3: {
        VexFundQuote quote;
        if (store->GetFundQuote(currentSecurity, quote) == 1)
            showQuote(quote, &VexFundQuote::FundRecord, 3);
        break;
    }
    case 4: {
        VexBondQuote quote;
        if (store->GetBondQuote(currentSecurity, quote) == 1)
            showQuote(quote, &VexBondQuote::BondRecord, 4);
        break;
    }
    default:
        break;
    }
}

template <class Quote, class Part> void CommonQuotes::showQuote(Quote &quote, Part Quote::*part, int securityType)
{
    if (quote.DataLevel != 2)
        return;
    const Part &record = quote.*part;
    const double last = record.LastPx;
    const double preClose = record.PreClosePx;
    parts.sellTable->setSellLevels(byLevel(record.SellEntry), preClose, securityType);
    parts.purchaseTable->setPurchaseLevels(byLevel(record.BuyEntry), preClose, securityType);

    const QString style = QStringLiteral("color:%1;").arg(colourOf(last, preClose));
    if (last != 0) {
        parts.title->setLabelText(4, priceText(last));
        parts.title->setLabelStyleSheet(4, style);
        parts.latestRow->setLabelText(8, priceText(last));
        parts.latestRow->setLabelStyleSheet(8, style);
    }
    const QString sign = last - preClose > 0 ? QStringLiteral("+") : QString();
    if (last != 0 && preClose != 0) {
        parts.title->setLabelText(5, sign + priceText(last - preClose));
        parts.title->setLabelStyleSheet(5, style);
        parts.latestRow->setLabelText(9, sign + priceText(last - preClose));
        parts.latestRow->setLabelStyleSheet(9, style);
        // The percentage needs a close to divide by (and a last price to mean anything); the open says
        // nothing about either.
        parts.title->setLabelText(6, sign + priceText((last - preClose) / preClose * 100) + QLatin1Char('%'));
        parts.title->setLabelStyleSheet(6, style);
    }

    if (subType != SnapshotAndTicks || !tickColumn)
        return;
    QuotesOneByoneTitle *side = parts.tickTitle;
    const auto show = [&](int key, double value) {
        side->setLabelText(key, priceText(value));
        side->setLabelStyleSheet(key, QStringLiteral("color:%1").arg(colourOf(value, preClose)));
    };
    if (preClose != 0)
        side->setLabelText(11, priceText(preClose));
    if (record.OpenPx != 0)
        show(13, record.OpenPx);
    if (record.UpperLimit > 0 && record.UpperLimit < 999999999.0)
        show(15, record.UpperLimit);
    if (record.LowerLimit > 0.001)
        show(17, record.LowerLimit);
    if (record.HighPx != 0)
        show(19, record.HighPx);
    if (record.LowPx != 0)
        show(21, record.LowPx);
}

void CommonQuotes::tickUpdate()
{
    if (!snapshotColumn)
        return;
    LegacyBusinessData *store = LegacyBusinessData::GetInstance();
    TCSecurityInfo info {};
    store->GetSecurityInfoByID(currentSecurity, info);
    std::vector<VexSecurityTransaction> read(kMaxTrades, VexSecurityTransaction {});
    const int filled
        = std::clamp(store->GetSecurityTransaction(currentSecurity, read.data(), kMaxTrades), 0, kMaxTrades);
    QList<VexSecurityTransaction> kept;
    for (int i = 0; i < filled; ++i) {
        if (read[static_cast<std::size_t>(i)].ExecType != 1)
            kept.append(read[static_cast<std::size_t>(i)]);
    }
    if (subType != SnapshotAndTicks || !tickColumn)
        return;
    const QString closeText = parts.tickTitle->labelText(11);
    const double close = closeText == kNoValue ? 0 : closeText.toDouble();
    // Ten rereads a second mostly find what is shown; only a change costs a reset and a repaint.
    const bool same = close == shownClose && info.SecurityType == shownType && kept.size() == shownTrades.size()
        && std::equal(kept.cbegin(), kept.cend(), shownTrades.cbegin(),
            [](const VexSecurityTransaction &a, const VexSecurityTransaction &b) {
                return std::memcmp(&a, &b, sizeof a) == 0;
            });
    if (same)
        return;
    shownClose = close;
    shownType = info.SecurityType;
    shownTrades = kept;
    parts.tradeTable->setTicks(close, kept, info.SecurityType);
}
