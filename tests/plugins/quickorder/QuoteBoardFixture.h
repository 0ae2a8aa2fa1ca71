/*
 * Builds filled quote and trade records from a few plain numbers. The stock, fund and bond
 * builders each set the data level on a fresh quote and hand its inner record to one shared
 * template, which copies the prices and both sides of the book. Trades take a separate path and
 * share nothing with the quotes. Everything is returned by value, so no state is kept between
 * calls.
 */
#pragma once

// Store records for the quote board's tests: snapshots with books and order queues, and trades.

#include <VexBusinessRecords.h>

#include <QByteArray>
#include <QList>
#include <QPair>

#include <cstring>

namespace qbtest {

// One price step of the book; queue holds the quantities of single orders and is copied for
// whichever level carries it, not just the best one.
struct Level
{
    double price = 0;
    double volume = 0;
    qint64 orders = 0;
    QList<double> queue;
};

struct Prices
{
    double upper = 0;
    double lower = 0;
    double high = 0;
    double low = 0;
    double open = 0;
    double preClose = 0;
    double last = 0;
};

// A template because the three record types are unrelated but use the same field names. Each array
// is sized with reset before it is indexed, and an empty list leaves that side with no entries.
template <typename Part> void fillPart(Part &part, const Prices &p, const QList<Level> &bids, const QList<Level> &asks)
{
    part.UpperLimit = p.upper;
    part.LowerLimit = p.lower;
    part.HighPx = p.high;
    part.LowPx = p.low;
    part.OpenPx = p.open;
    part.PreClosePx = p.preClose;
    part.LastPx = p.last;
    part.BuyEntry.reset(bids.size());
    for (int i = 0; i < bids.size(); ++i) {
        SBuyEntry &e = part.BuyEntry[i];
        e.Price = bids[i].price;
        e.OrderQty = bids[i].volume;
        e.NumberOfOrders = bids[i].orders;
        e.Buy1OrderDetail.reset(bids[i].queue.size());
        for (int q = 0; q < bids[i].queue.size(); ++q)
            e.Buy1OrderDetail[q] = bids[i].queue[q];
    }
    part.SellEntry.reset(asks.size());
    for (int i = 0; i < asks.size(); ++i) {
        SSellEntry &e = part.SellEntry[i];
        e.Price = asks[i].price;
        e.OrderQty = asks[i].volume;
        e.NumberOfOrders = asks[i].orders;
        e.Sell1OrderDetail.reset(asks[i].queue.size());
        for (int q = 0; q < asks[i].queue.size(); ++q)
            e.Sell1OrderDetail[q] = asks[i].queue[q];
    }
}

inline VexStockQuote stock(const Prices &p, const QList<Level> &bids, const QList<Level> &asks, int level = 2)
{
    VexStockQuote q;
    q.DataLevel = level;
    fillPart(q.StockRecord, p, bids, asks);
    return q;
}

inline VexFundQuote fund(const Prices &p, const QList<Level> &bids, const QList<Level> &asks, int level = 2)
{
    VexFundQuote q;
    q.DataLevel = level;
    fillPart(q.FundRecord, p, bids, asks);
    return q;
}

inline VexBondQuote bond(const Prices &p, const QList<Level> &bids, const QList<Level> &asks, int level = 2)
{
    VexBondQuote q;
    q.DataLevel = level;
    fillPart(q.BondRecord, p, bids, asks);
    return q;
}

inline VexSecurityTransaction trade(const char *time, double price, double volume, int direction)
{
    VexSecurityTransaction t {};
    // Copies at most one byte less than the field, so the zero from the initialiser stays as
    // terminator and a longer time is cut.
    std::strncpy(t.MDTime, time, sizeof t.MDTime - 1);
    t.TradePrice = price;
    t.TradeQty = volume;
    t.TradeBSFlag = direction;
    return t;
}

} // namespace qbtest
