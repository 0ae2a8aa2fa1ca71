#pragma once

#include <TradeRecords.h>
#include <VexBusinessRecords.h>

#include <QString>
#include <QVariantMap>

#include <map>

namespace margindesk {

// One account row of the order split table; the order pages receive copies of the allocated rows.
struct SplitAccountInfo
{
    SplitAccountInfo();

    TSFundAccountField fundAccount;
    VexKalFund fund;
    TSCreditBalanceInfoField creditBalance;
    TSShareEntityField position; // left zero by this desk
    bool ticked = true;
    int rowIndex = -1;
    int weight = 1;
    qint64 allocatedQty = 0;
    qint64 maxOrderQty = 0;
};

// One outstanding maximum-order-quantity query: the side and security at sending.
struct PendingMaxQtyQuery
{
    int side = 0;
    QString securityId;
};

// What the allocation reads besides the rows.
struct SplitInputs
{
    QString securityId; // code, ".", market code
    int securityType = 0;
    int marketCode = 0;
    double price = 0;
    bool ratioMode = false;
    double ratio = 1.0;
    double totalQty = 0;
    int splitType = 0; // 0 even, 1 by weight, 2 by available amount
};

// Recomputes every row's allocation by the margin desk's rules (rows in ascending order of fund account);
// without a price also clears the maxima.
void allocateSplit(std::map<QString, SplitAccountInfo> &accounts, const SplitInputs &inputs);

// A maximum-order-quantity reply as the desk reads it.
struct MaxQtyReply
{
    bool seqOk = false;
    quint64 seq = 0;
    QString fundAccount;
    double value = 0; // 0 when the reply carries an error
    bool failed = false;

    static MaxQtyReply parse(const QVariantMap &data);
    // The value as whole shares, cut toward zero (never rounded up to a quantity the gateway did not allow).
    qint64 wholeQty() const;
};

} // namespace margindesk
