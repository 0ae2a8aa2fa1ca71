#include "VexBasePolicy.h"

#include "RecordText.h"
#include "VexBusinessData.h"

#include <QDebug>
#include <QString>
#include <RecordTextQt.h>

#include <cmath>
#include <limits>

namespace {

struct Band
{
    double limit = 0.0;
    double lots = 0.0;
};

// The band over one side of the book: `base` is the best level (sequence 1), the limit lies 2 % beyond it
// (above for asks, below for bids), and `lots` sums the levels priced inside, both ends included.
template <typename Entries> Band bandOf(const Entries &entries, bool buy)
{
    Band band;
    double base = 0.0;
    for (const auto &entry : entries) {
        if (entry.SeqNum == 1) {
            base = entry.Price;
            band.limit = buy ? base * 1.02 : base * 0.98;
            break;
        }
    }
    for (const auto &entry : entries) {
        const double price = entry.Price;
        const bool inside = buy ? (base <= price && price <= band.limit) : (band.limit <= price && price <= base);
        if (inside)
            band.lots += entry.OrderQty;
    }
    return band;
}

// Truncates toward zero; a value the int cannot hold is clamped instead of being undefined.
int32_t truncatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace

VexBasePolicy *VexBasePolicy::GetInstance()
{
    static VexBasePolicy instance;
    return &instance;
}

int VexBasePolicy::getStarMarketPolicy(const PolicyStarMarketReq &req, PolicyStarMarketResp &resp)
{
    const QString symbol = RecordText::toQString(req.symbol);
    const double orderPrice = req.price;
    if (symbol.isEmpty() || orderPrice == 0.0) {
        qWarning().noquote() << "[getStarMarketPolicy]input parameter error in function getStartMarketPolicy";
        return 0;
    }

    const QString key = QStringLiteral("%1.%2").arg(symbol).arg(req.market);
    VexStockQuote quote;
    if (VexBusinessData::GetInstance()->GetStockQuote(key, quote) != 1) {
        qWarning().noquote() << "[getStarMarketPolicy]stock quote not subscription or not receive quote snapshot msg!";
        return 0;
    }

    const bool buy = req.isBuy != 0;
    const Band band = buy ? bandOf(quote.StockRecord.SellEntry, true) : bandOf(quote.StockRecord.BuyEntry, false);
    // Level quantities are stored in lots of 100.
    const int32_t orderQty = truncatedInt(band.lots * 100.0 * orderPrice);
    resp.price = band.limit;
    resp.orderQty = orderQty;
    qDebug().noquote() << "****************[getStarMarketPolicy]getStartMarketPolicy, price:" << band.limit
                       << "order qty:" << orderQty << "isBuy:" << req.isBuy;
    return 1;
}
