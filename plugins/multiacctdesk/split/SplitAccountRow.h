#pragma once

#include <TradeRecords.h>
#include <VexBusinessRecords.h>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>

namespace multiacctdesk {

// One spot fund account of the order split table; the order entry receives copies of the allocated rows.
struct SplitAccountRow
{
    SplitAccountRow();

    TSFundAccountField fundAccount;
    VexKalFund fund;
    bool ticked = true;
    int weight = 1;
    qint64 allocatedQty = 0;
    qint64 maxBuyQty = 0;
    qint64 availableQty = 0;
    // The gateway's text when the last maximum query of this account was refused.
    QString maxQtyError;
};

// One outstanding maximum-order-quantity query: the side queried (1, 2 or 4) and the security at sending.
struct PendingMaxQtyQuery
{
    int querySide = 0;
    QString securityId;
};

// What a split reads besides the rows.
struct SplitInputs
{
    QString securityId; // code, ".", market code
    int securityType = 0;
    int marketCode = 0;
    int side = 1; // 1 buy page, 2 sell page
    double price = 0;
    bool ratioMode = false;
    double ratio = 1.0;
    double totalQty = 0;
    int splitType = 0; // 0 even, 1 by weight, 2 by available funds
    bool localMaxima = true; // maximum buy quantities from the funds, not from the gateway
};

// Prices at or below this carry no allocation and no maximum.
constexpr double kMinSplitPrice = 0.0001;

// Shares per trading unit: 100; Shanghai bonds 1, Shenzhen bonds 10.
qint64 tradingUnit(int securityType, int marketCode);
// The available funds of the row's exchange (Shanghai for market 101, Shenzhen otherwise).
double rowFunds(const SplitAccountRow &row, int marketCode);
// The quantity the funds buy at the price, in whole trading units, computed in integer milli-units so that
// funds that exactly cover a quantity buy it (1,070.00 at 1.07 buys 1,000).
qint64 localMaxBuyQty(double funds, double price, int securityType, int marketCode);

// Recomputes the maxima (when local) and the allocation of every row by the desk's rules, rows in ascending
// order of fund account. Only maxBuyQty and allocatedQty change.
void allocateRows(std::map<QString, SplitAccountRow> &rows, const SplitInputs &inputs);

// A maximum-order-quantity reply as the desk reads it.
struct MaxQtyReply
{
    bool seqOk = false;
    quint64 seq = 0;
    QString fundAccount;
    qint64 quantity = 0; // whole shares, cut toward zero; 0 when refused
    bool failed = false;
    QString errorText;

    static MaxQtyReply parse(const QVariantMap &data);
};

} // namespace multiacctdesk
