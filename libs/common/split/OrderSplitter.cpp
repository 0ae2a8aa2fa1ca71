/*
 * Splits an order quantity over accounts. allocate first clears the rows or, in ratio mode, fills
 * each ticked one from its own maximum. After that a single ticked row takes the total, while
 * several are copied by workCopy and go to one of four sweep functions, chosen by split type and
 * STAR prefix. A sweep visits the rows in order and offers shares of what was left at its start; a
 * row that reaches its maximum drops out. The sweeps change the copies, and only the quantities
 * are written back.
 */
#include "OrderSplitter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexsplit {

namespace {

// The comparison with it is strict, so a price equal to it, 0 or NaN counts as no price.
constexpr double kMinPrice = 0.0001;

// A double quantity as a 64-bit integer toward zero; NaN gives 0 and values beyond the range saturate.
qint64 truncQty(double value)
{
    if (std::isnan(value))
        return 0;
    // Just under 2^63 (about 9.22e18): casting a double outside the integer's range is undefined
    // behaviour.
    constexpr double bound = 9.0e18;
    if (value >= bound)
        return qint64(bound);
    if (value <= -bound)
        return -qint64(bound);
    return qint64(value);
}

// Whole trading units in x.
qint64 wholeUnits(qint64 x, qint64 unit)
{
    return x / unit * unit;
}

// Weights summed over every account: 2^63 each would overflow 64 bits with two of them.
using WeightSum = __int128;

// (w * base) / (sum * unit) * unit without overflow or rounding: w <= sum, so the quotient fits 64 bits.
qint64 weightedShare(qint64 w, qint64 base, WeightSum sum, qint64 unit)
{
    // Dividing twice gives the same result as dividing by sum * unit. With w 1, base 1000, sum 3
    // and unit 100, 1000 / 3 is 333 and 333 / 100 is 3, so the share is 300. sum must be above 0,
    // which the callers' loop conditions ensure.
    const WeightSum numerator = static_cast<WeightSum>(w) * base;
    return static_cast<qint64>(numerator / sum / unit) * unit;
}

struct Work
{
    bool ticked;
    bool out; // takes no share in the sweeps
    qint64 w;
    qint64 max;
    qint64 alloc;
};

std::vector<Work> workCopy(const std::vector<SplitRow> &rows, SplitType type)
{
    std::vector<Work> work;
    work.reserve(rows.size());
    for (const SplitRow &row : rows) {
        qint64 w = 0;
        if (type == SplitType::Weight)
            w = row.weight;
        else if (type == SplitType::Available)
            w = row.available;
        // A negative weight would let the others' shares exceed the whole: it weighs nothing and, as a weight
        // of 0 does, leaves the split.
        const bool out = type == SplitType::Weight ? w <= 0 : w < 0;
        // In the Available split a weight of 0 stays in: its proportional share is 0, but a
        // catch-up sweep may still offer it the remainder. alloc starts at 0, because allocate has
        // just cleared it.
        work.push_back({ row.ticked, out, std::max<qint64>(w, 0), row.maxQty, row.allocated });
    }
    return work;
}

// With 1000 over three accounts, ample maxima and unit 100, the first sweep rounds 333 down to 300
// each. In the second, 100 / 3 rounds to 0, so the first account is offered the whole remaining
// 100. The result is 400, 300, 300.
void averageSplit(std::vector<Work> &rows, qint64 remaining, qint64 unit)
{
    qint64 n = 0;
    for (Work &row : rows) {
        if (!row.ticked)
            continue;
        // An account that cannot take one whole unit must not count in n, or it would shrink the
        // others' shares.
        if (row.max >= unit) {
            ++n;
        } else {
            row.alloc = 0;
            row.ticked = false;
        }
    }
    if (remaining < unit)
        return;
    bool done = false;
    while (!done) {
        done = true;
        const qint64 base = remaining;
        const qint64 count = n;
        if (count <= 0)
            return;
        for (Work &row : rows) {
            if (!row.ticked || row.alloc >= row.max)
                continue;
            if (remaining < unit)
                return;
            qint64 share = wholeUnits(base / count, unit);
            if (share < unit)
                share = wholeUnits(remaining, unit);
            share = std::min(share, wholeUnits(remaining, unit));
            if (row.alloc + share < row.max) {
                row.alloc += share;
                remaining -= share;
                done = false;
            } else {
                // A maximum of 200 against a share of 300 uses up only 200; the other 100 stays in
                // remaining for the next sweep, which divides by the lower n.
                const qint64 capped = wholeUnits(row.max, unit);
                remaining -= capped - row.alloc;
                row.alloc = capped;
                row.ticked = false;
                --n;
            }
        }
        if (remaining < unit)
            return;
    }
}

// Weight and available split of ordinary codes: rows weigh w; only rows of positive weight take part.
void weightedSplit(std::vector<Work> &rows, qint64 remaining, qint64 unit)
{
    WeightSum sum = 0;
    for (Work &row : rows) {
        if (!row.ticked)
            continue;
        if (row.max >= unit) {
            sum += row.w;
        } else {
            row.alloc = 0;
            row.ticked = false;
        }
    }
    if (remaining < unit)
        return;
    bool catchUp = false;
    bool done = false;
    while (!done && sum > 0) {
        // Proportional shares are measured on the state at the sweep's start; a cap changes sum
        // for the next sweep only.
        const qint64 base = remaining;
        const WeightSum baseSum = sum;
        bool progress = false;
        bool took = false;
        for (Work &row : rows) {
            if (!row.ticked || row.out || row.alloc >= row.max)
                continue;
            if (remaining < unit)
                break;
            qint64 share = weightedShare(row.w, base, baseSum, unit);
            // Set after a sweep that handed out nothing. With 1000, weights 3 and 1, ample maxima
            // and unit 100, the shares 750 and 250 become 700 and 200. The next ones, 75 and 25,
            // become 0, so catch-up offers the last 100 to the first row: 800 and 200.
            if (catchUp) {
                share = wholeUnits(remaining, unit);
                progress = true;
            }
            share = std::min(share, wholeUnits(remaining, unit));
            if (share <= 0)
                continue;
            if (row.alloc + share < row.max) {
                row.alloc += share;
                remaining -= share;
                took = true;
                progress = true;
            } else {
                const qint64 capped = wholeUnits(row.max, unit);
                const qint64 increase = capped - row.alloc;
                row.alloc = capped;
                sum -= row.w;
                remaining -= increase;
                row.ticked = false;
                row.out = true;
                if (increase > 0)
                    progress = true;
            }
        }
        if (!progress)
            catchUp = true;
        done = progress && !took;
        if (remaining < unit)
            return;
    }
}

// Works in single shares, with a minimum per account. Take 500 over three accounts, a minimum of
// 200 and a first maximum of 300: 500 / 3 is 166, too small, so the first is offered all 500 and
// capped at 300. The second gets the remaining 200 and the third nothing.
void starAverageSplit(std::vector<Work> &rows, qint64 remaining, qint64 minimum)
{
    qint64 n = 0;
    for (Work &row : rows) {
        if (!row.ticked)
            continue;
        if (row.max < minimum || remaining < minimum) {
            row.alloc = 0;
            row.ticked = false;
        } else {
            ++n;
        }
    }
    if (remaining < 1)
        return;
    bool done = false;
    while (!done) {
        // Another sweep is needed only after a row took a share and still has room. Rows passed
        // over as too small stay so, because remaining only shrinks.
        done = true;
        const qint64 base = remaining;
        const qint64 count = n;
        if (count <= 0)
            return;
        for (Work &row : rows) {
            if (!row.ticked || row.alloc >= row.max)
                continue;
            if (remaining <= 0)
                return;
            qint64 share = base / count;
            if (row.alloc + share < minimum || share <= 0)
                share = remaining;
            share = std::min(share, remaining);
            // Even what remains would leave this account below the minimum: it is no order of its own.
            if (row.alloc + share < minimum)
                continue;
            if (row.alloc + share < row.max) {
                row.alloc += share;
                remaining -= share;
                done = false;
            } else {
                remaining -= row.max - row.alloc;
                row.alloc = row.max;
                row.ticked = false;
                --n;
            }
        }
        if (remaining <= 0)
            return;
    }
}

// With 1000, weights 9 and 1, a minimum of 200 and ample maxima, the first row gets 900 and the
// second's 100 is passed over as too small. Later sweeps raise the first to 999, where its share
// rounds to 0, and catch-up gives it the last 1: 1000 and 0.
void starWeightedSplit(std::vector<Work> &rows, qint64 remaining, qint64 minimum)
{
    WeightSum sum = 0;
    for (Work &row : rows) {
        if (!row.ticked)
            continue;
        if (row.max < minimum || remaining < minimum) {
            row.alloc = 0;
            row.ticked = false;
        } else {
            sum += row.w;
        }
    }
    if (remaining < 1)
        return;
    bool catchUp = false;
    bool done = false;
    while (!done && sum > 0) {
        const qint64 base = remaining;
        const WeightSum baseSum = sum;
        bool progress = false;
        bool took = false;
        for (Work &row : rows) {
            if (!row.ticked || row.out || row.alloc >= row.max)
                continue;
            if (remaining <= 0)
                break;
            qint64 share = weightedShare(row.w, base, baseSum, 1);
            if (catchUp) {
                share = remaining;
                progress = true;
            }
            share = std::min(share, remaining);
            if (row.alloc + share < minimum)
                continue;
            if (row.alloc + share < row.max) {
                row.alloc += share;
                remaining -= share;
                took = true;
                // A row that already holds the minimum gets here with a share of 0 too. Counting
                // that as progress would repeat the same sweep without end instead of starting the
                // catch-up.
                if (share > 0)
                    progress = true;
            } else {
                const qint64 increase = row.max - row.alloc;
                row.alloc = row.max;
                sum -= row.w;
                remaining -= increase;
                row.ticked = false;
                if (increase > 0)
                    progress = true;
            }
        }
        // A catch-up sweep in which no account could take what remains would repeat itself unchanged.
        if (catchUp && !progress)
            return;
        if (!progress)
            catchUp = true;
        done = progress && !took;
        if (remaining <= 0)
            return;
    }
}

} // namespace

qint64 marginTradingUnit(const SplitSecurity &security)
{
    if (security.securityType == 4) {
        if (security.marketCode == 101)
            return 1;
        if (security.marketCode == 102)
            return 10;
    }
    return 100;
}

SplitPolicy SplitPolicy::marginDesk()
{
    SplitPolicy policy;
    policy.tradingUnit = marginTradingUnit;
    policy.starPrefixes = QStringList { QStringLiteral("688"), QStringLiteral("689"), QStringLiteral("785") };
    policy.starMinimum = 200;
    policy.maximaFollowPrice = true;
    return policy;
}

SplitPolicy SplitPolicy::multiAccountDesk()
{
    // Built on the margin desk's rules, so a change to those units or STAR codes applies here as
    // well.
    SplitPolicy policy = marginDesk();
    policy.maximaFollowPrice = false;
    return policy;
}

bool isStarCode(const QString &securityId, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        if (securityId.startsWith(prefix))
            return true;
    }
    return false;
}

void allocate(std::vector<SplitRow> &rows, const SplitOrder &order, const SplitPolicy &policy)
{
    // A policy without a function gets 100. A unit below 1 is raised afterwards, because
    // wholeUnits divides by it.
    qint64 unit = policy.tradingUnit ? policy.tradingUnit(order.security) : 100;
    if (unit < 1)
        unit = 1;
    const bool priced = order.price > kMinPrice;
    for (SplitRow &row : rows) {
        if (!priced) {
            row.allocated = 0;
            if (policy.maximaFollowPrice)
                row.maxQty = 0;
        } else if (row.ticked && order.ratioMode) {
            // A ratio above 1 would give more than the maximum.
            const double units = std::trunc(double(row.maxQty) * order.ratio / double(unit));
            // A maximum of 1050 at ratio 0.5 and unit 100 makes 5.25, cut to 5 units, so 500. The
            // cap is the maximum's own whole units, here 1000, and a negative result becomes 0.
            row.allocated = std::min(
                std::max<qint64>(truncQty(units * double(unit)), 0), wholeUnits(std::max<qint64>(row.maxQty, 0), unit));
        } else {
            row.allocated = 0;
        }
    }
    if (!priced || order.ratioMode)
        return;

    SplitRow *single = nullptr;
    int ticked = 0;
    for (SplitRow &row : rows) {
        if (row.ticked) {
            ++ticked;
            single = &row;
        }
    }
    if (ticked == 0)
        return;
    if (ticked == 1) {
        // Neither the unit nor maxQty limits a single account: a total of 150 stays 150 with a
        // unit of 100. A negative total gives 0.
        single->allocated = truncQty(std::max(0.0, order.totalQty));
        return;
    }

    const SplitType type = static_cast<SplitType>(order.splitType);
    if (order.splitType < 0 || order.splitType > 2)
        return;
    std::vector<Work> work = workCopy(rows, type);
    const qint64 remaining = truncQty(order.totalQty);
    const bool star = policy.starMinimum > 0 && isStarCode(order.security.securityId, policy.starPrefixes);
    if (star) {
        if (type == SplitType::Even)
            starAverageSplit(work, remaining, policy.starMinimum);
        else
            starWeightedSplit(work, remaining, policy.starMinimum);
    } else {
        if (type == SplitType::Even)
            averageSplit(work, remaining, unit);
        else
            weightedSplit(work, remaining, unit);
    }
    // work was filled in the order of rows, so the indexes match.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].allocated = work[i].alloc;
}

} // namespace vexsplit
