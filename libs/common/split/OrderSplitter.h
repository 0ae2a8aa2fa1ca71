#pragma once

#include "VexCommonGlobal.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The allocation of one order quantity over several accounts, shared by the desks that split orders. A desk
// describes its rules once (SplitPolicy) and hands over its rows in its own visiting order; the engine writes
// only the allocated quantities (and, for desks whose maxima follow the price, the maxima).
//
// Shares are computed in exact integer arithmetic: an account of weight w gets (w * base) / (sum * unit) * unit
// shares, so large weights never lose a trading unit to rounding.
namespace vexsplit {

enum class SplitType {
    Even = 0, // the same share for every account
    Weight = 1, // in proportion to each row's weight
    Available = 2, // in proportion to each row's available amount
};

struct SplitRow
{
    bool ticked = true;
    qint64 weight = 1;
    // The amount that the Available split weighs by (whole units of money); below 0 counts as 0.
    qint64 available = 0;
    qint64 maxQty = 0;
    qint64 allocated = 0;
};

struct SplitSecurity
{
    QString securityId; // code, ".", market code
    int securityType = 0; // 4: bond
    int marketCode = 0; // 101 Shanghai, 102 Shenzhen
};

struct SplitOrder
{
    SplitSecurity security;
    double price = 0;
    bool ratioMode = false;
    double ratio = 1.0;
    double totalQty = 0;
    int splitType = 0; // a SplitType value; any other value allocates nothing
};

// A desk's rules.
struct SplitPolicy
{
    // The trading unit of a security (shares per lot).
    std::function<qint64(const SplitSecurity &)> tradingUnit;
    // Codes that follow the STAR rules: unit 1 and at least starMinimum shares per account.
    QStringList starPrefixes;
    qint64 starMinimum = 200;
    // Maxima that were queried for a price are void without one: a price below the threshold clears them.
    bool maximaFollowPrice = true;

    // The margin desk's rules: unit 100, Shanghai bonds 1, Shenzhen bonds 10; STAR codes 688, 689, 785.
    static VEXCOMMON_EXPORT SplitPolicy marginDesk();
    // The multi-account desk's rules: the same units and STAR codes, but its maxima are its own to clear (a
    // sell page's available quantity holds whatever the price).
    static VEXCOMMON_EXPORT SplitPolicy multiAccountDesk();
};

// 100, or the bond units of the margin desk (Shanghai 1, Shenzhen 10).
VEXCOMMON_EXPORT qint64 marginTradingUnit(const SplitSecurity &security);

VEXCOMMON_EXPORT bool isStarCode(const QString &securityId, const QStringList &prefixes);

// Recomputes every row's allocated quantity. Rows are visited in vector order; ticked flags and weights are
// never changed. Sum of the allocations <= the total; with two or more ticked rows each allocation <= its
// maximum and is whole trading units (STAR: 0 or at least the minimum). One ticked row takes the whole total.
// In ratio mode every ticked row takes whole units of its maximum times the ratio, never more than its maximum.
VEXCOMMON_EXPORT void allocate(std::vector<SplitRow> &rows, const SplitOrder &order, const SplitPolicy &policy);

} // namespace vexsplit
