#pragma once

#include <VexBusinessRecords.h>

#include <QString>

#include <cstdint>
#include <vector>

// One price level of a card's book.
struct CardPriceLevel
{
    double price = 0;
    qint64 volume = 0;
};

// The order queue waiting at the best level of one side.
struct CardBestLevel
{
    qint64 totalVolume = 0;
    quint64 orderCount = 0;
    double averageVolume = 0;
    std::vector<qint32> queue;
};

// One trade of the card's trade list, ready to be shown.
struct CardTick
{
    double price = 0;
    qint64 volume = 0;
    qint32 direction = 0;
    QString time;
};

// A quote card's own copy of one security's market picture. The store keeps stocks, funds and bonds in three
// record layouts with different units; the card turns whichever applies into this one structure and draws from it.
class CardQuoteSnapshot
{
public:
    double upperLimit = 0;
    double lowerLimit = 0;
    double high = 0;
    double low = 0;
    double open = 0;
    double preClose = 0;
    double last = 0;
    double change = 0;
    double changeRatio = 0;
    std::vector<CardPriceLevel> bids;
    std::vector<CardPriceLevel> asks;
    CardBestLevel bestBid;
    CardBestLevel bestAsk;
    std::vector<CardTick> ticks;

    void reset();
    void fillFromStockQuote(const VexStockQuote &quote);
    void fillFromFundQuote(const VexFundQuote &quote);
    // `market` decides the unit of the bond's single-order quantities (101 or 102; other markets show no queue).
    void fillFromBondQuote(const VexBondQuote &quote, int market);
    // Replaces the trade list; a count below 1 leaves it empty.
    void setTicks(const VexSecurityTransaction *records, int count);
};

// "HHMMSSmmm" as "HH:MM:SS"; any other length gives an empty text.
QString formatTickTime(const QString &text);
