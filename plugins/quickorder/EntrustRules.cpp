/*
 * Computes what the order panel selects and proposes, from its arguments alone and without any
 * state. proposeQuantity() works in counter units while it rounds to lots and passes bond results
 * through toDisplay(), so that they compare with a maximum already in the panel's unit.
 */
#include "EntrustRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace EntrustRules {

// For "12.34", -1 selects "2", -2 selects "12", 0 selects "34" and 1 selects "4"; 2 selects
// nothing and puts the cursor at the end, as no third decimal exists.
QPair<int, int> pricePartRange(const QString &price, int c)
{
    const int L = price.size();
    const int point = price.indexOf(QLatin1Char('.'));
    const int a = point < 0 ? 0 : L - point - 1;
    const int b = point < 0 ? L : point;
    const bool decimals = a > 0;
    if (c < -4)
        return { 0, b };
    if (c <= -2) {
        if (b < -c)
            return { 0, b };
        return decimals ? qMakePair(L - a - 1 + c, -c) : qMakePair(L + c, -c);
    }
    if (c == -1)
        return decimals ? qMakePair(L - a - 2, 1) : qMakePair(L - 1, 1);
    if (c == 0)
        return decimals ? qMakePair(L - a, a) : qMakePair(L, 0);
    if (c <= 2) {
        if (!decimals || a < c)
            return { L, 0 };
        return { L - a + c, a - c };
    }
    return decimals ? qMakePair(L - 1, 1) : qMakePair(L, 0);
}

int64_t toDisplay(int securityType, int market, int64_t quantity, int huBondUnit, int shenBondUnit)
{
    if (securityType != 4)
        return quantity;
    if (market == 101 && huBondUnit != 0)
        return quantity * 10;
    if (market == 102 && shenBondUnit != 1)
        return quantity / 10;
    return quantity;
}

// Whole division drops the rest: with the Shanghai unit set, 125 typed becomes 12 for the counter.
int64_t toCounter(int securityType, int market, int64_t quantity, int huBondUnit, int shenBondUnit)
{
    if (securityType != 4)
        return quantity;
    if (market == 101 && huBondUnit != 0)
        return quantity / 10;
    if (market == 102 && shenBondUnit != 1)
        return quantity * 10;
    return quantity;
}

// The first rule that applies wins: the security's own quantity, then the fixed amount, then the
// default; none exceeds the maximum.
int64_t proposeQuantity(const QuantityInputs &in)
{
    const int64_t M = in.maximum;
    if (in.hasPreset)
        return std::min<int64_t>(M, in.preset);
    // An amount of 10000 at 12.34 gives 810, cut to 800. For a Shanghai bond at 102.5 it gives 97,
    // cut to 9 counter units, shown as 90 when huBondUnit is set.
    if (in.fixedAmount > 0.005) {
        bool ok = false;
        const double price = in.priceText.toDouble(&ok);
        // Without a usable price the amount says nothing about a quantity: fall through to the default rule.
        if (ok && price > 0 && std::isfinite(price)) {
            // Bounded before the conversion: a tiny price must not overflow the integer.
            const double raw = std::min(std::floor(in.fixedAmount / price), 1e15);
            int64_t x = int64_t(raw);
            if (in.securityType == 4) {
                if (in.market == 101)
                    x = x / 10;
                else if (in.market == 102)
                    x = x / 10 * 10;
                else
                    x = x / 100 * 100;
                x = toDisplay(in.securityType, in.market, x, in.huBondUnit, in.shenBondUnit);
            } else {
                x = x / 100 * 100;
            }
            return std::min<int64_t>(M, x);
        }
    }
    const int64_t d = in.defaultQuantity;
    return (d > 0 && d < M) ? d : M;
}

void parseSecurityQuantities(const QString &text, QHash<QString, int> &buy, QHash<QString, int> &sell)
{
    buy.clear();
    sell.clear();
    for (const QString &piece : text.split(QStringLiteral("__"))) {
        const QStringList parts = piece.split(QStringLiteral("yxt"));
        if (parts.size() != 4)
            continue;
        // Infinity and NaN become 0 and large values are clamped first, because converting a
        // double outside the int range is undefined. A repeated key keeps its last quantity.
        const double value = parts.at(2).toDouble();
        const int quantity = std::isfinite(value) ? int(std::clamp(value, -2147483648.0, 2147483647.0)) : 0;
        if (parts.at(3) == QLatin1String("b"))
            buy.insert(parts.at(1), quantity);
        else if (parts.at(3) == QLatin1String("s"))
            sell.insert(parts.at(1), quantity);
    }
}

} // namespace EntrustRules
