/*
 * Turns stock, fund and bond records into one snapshot through a shared template, whose arguments
 * carry what differs: the divisor of the queued orders and whether a queue is kept. A fill
 * replaces prices, levels and best levels but leaves the trade list alone; setTicks replaces only
 * that list, so the two can run in either order.
 */
#include "CardQuoteSnapshot.h"

#include <RecordTextQt.h>

namespace {

// The level quantities are rounded to whole units, never divided; only the queued single orders change unit.
qint64 rounded64(double value)
{
    // The cast truncates, so adding 0.5 first rounds a positive half up: 2.5 becomes 3.
    return static_cast<qint64>(value + 0.5);
}

template <typename Entry> void fillBest(CardBestLevel &best, const Entry &level, qint64 volume)
{
    best.totalVolume = volume;
    best.orderCount = static_cast<quint64>(level.NumberOfOrders);
    // Divides the unrounded quantity; a level that reports no orders gets 0 instead of a division
    // by zero.
    best.averageVolume = level.NumberOfOrders != 0 ? level.OrderQty / double(level.NumberOfOrders) : 0.0;
}

template <typename Part> void fillFromPart(CardQuoteSnapshot &s, const Part &part, double queueDivisor, bool withQueue)
{
    s.bids.clear();
    s.asks.clear();
    // A side without levels (a stock at its limit) shows empty, not the previous snapshot's best level.
    s.bestBid = CardBestLevel {};
    s.bestAsk = CardBestLevel {};
    // A limit outside the open range 0 to 999999999 is stored as 0.
    s.upperLimit = part.UpperLimit > 0 && part.UpperLimit < 999999999 ? part.UpperLimit : 0;
    // The lower limit must exceed about 0.0011 to be kept: 0.001 becomes 0, while 0.01 stays.
    s.lowerLimit = part.LowerLimit - 0.001 > 0.0001 ? part.LowerLimit : 0;
    s.high = part.HighPx;
    s.low = part.LowPx;
    s.open = part.OpenPx;
    s.preClose = part.PreClosePx;
    s.last = part.LastPx;
    s.change = s.last - s.preClose;
    // Without a previous close there is no ratio to show; a non-finite value would print as "nan" or "inf".
    s.changeRatio = s.preClose != 0 ? s.change / s.preClose : 0.0;

    // Appends to the queue, so it relies on the best levels having been reset above. With a
    // divisor of 100, a quantity of 250 gives 2.5 and is stored as 3.
    const auto appendQueue = [&](CardBestLevel &best, const StructArray<double> &orders) {
        if (!withQueue)
            return;
        for (double quantity : orders)
            best.queue.push_back(static_cast<qint32>(quantity / queueDivisor + 0.5));
    };
    // The record's first entry is taken as the best level; nothing here sorts by price.
    bool first = true;
    for (const SBuyEntry &level : part.BuyEntry) {
        const qint64 volume = rounded64(level.OrderQty);
        s.bids.push_back({ level.Price, volume });
        if (first) {
            fillBest(s.bestBid, level, volume);
            appendQueue(s.bestBid, level.Buy1OrderDetail);
            first = false;
        }
    }
    first = true;
    for (const SSellEntry &level : part.SellEntry) {
        const qint64 volume = rounded64(level.OrderQty);
        s.asks.push_back({ level.Price, volume });
        if (first) {
            fillBest(s.bestAsk, level, volume);
            appendQueue(s.bestAsk, level.Sell1OrderDetail);
            first = false;
        }
    }
}

} // namespace

// Unlike a fill, this empties the trade list too.
void CardQuoteSnapshot::reset()
{
    upperLimit = lowerLimit = high = low = open = preClose = last = change = changeRatio = 0;
    bids.clear();
    asks.clear();
    ticks.clear();
    bestBid = CardBestLevel {};
    bestAsk = CardBestLevel {};
}

void CardQuoteSnapshot::fillFromStockQuote(const VexStockQuote &quote)
{
    fillFromPart(*this, quote.StockRecord, 100, true);
}

void CardQuoteSnapshot::fillFromFundQuote(const VexFundQuote &quote)
{
    fillFromPart(*this, quote.FundRecord, 100, true);
}

void CardQuoteSnapshot::fillFromBondQuote(const VexBondQuote &quote, int market)
{
    // A queued quantity of 250 stays 250 in market 101 and becomes 25 in 102. Elsewhere the queue
    // stays empty, but the best level's volume, order count and average are still filled.
    if (market == 101)
        fillFromPart(*this, quote.BondRecord, 1, true);
    else if (market == 102)
        fillFromPart(*this, quote.BondRecord, 10, true);
    else
        fillFromPart(*this, quote.BondRecord, 1, false);
}

void CardQuoteSnapshot::setTicks(const VexSecurityTransaction *records, int count)
{
    // Cleared before the check, so a null pointer also leaves the list empty.
    ticks.clear();
    if (count < 1 || !records)
        return;
    ticks.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const VexSecurityTransaction &r = records[i];
        const QString time = RecordText::toLatin1String(r.MDTime);
        ticks.push_back({ r.TradePrice, rounded64(r.TradeQty), r.TradeBSFlag, formatTickTime(time) });
    }
}

QString formatTickTime(const QString &text)
{
    // Only the length is checked, not that the characters are digits. "093015123" gives
    // "09:30:15", the last three characters being dropped.
    if (text.size() != 9)
        return QString();
    return text.mid(0, 2) + QLatin1Char(':') + text.mid(2, 2) + QLatin1Char(':') + text.mid(4, 2);
}
