#pragma once

// The panel's pure entry rules: which part of a price the trader retypes, the proposed order quantity and the
// per-security quantities of the settings.

#include <QHash>
#include <QPair>
#include <QString>

#include <cstdint>

namespace EntrustRules {

// (start, length) of the part of `price` to select for the setting `c` ("bljgxsws").
QPair<int, int> pricePartRange(const QString &price, int c);

// Quantity as the panel shows it: Shanghai bonds with `huBondUnit` set count in "张" (ten per counter unit),
// Shenzhen bonds with `shenBondUnit` other than 1 in "手" (a tenth); the rest as the counter counts.
int64_t toDisplay(int securityType, int market, int64_t quantity, int huBondUnit, int shenBondUnit);
// The inverse: what an order carries for a quantity typed in the panel's unit.
int64_t toCounter(int securityType, int market, int64_t quantity, int huBondUnit, int shenBondUnit);

struct QuantityInputs
{
    int64_t maximum = 0; // the answer, already in the panel's unit
    bool hasPreset = false; // the security has a quantity of its own in "securityBSInfo"
    int64_t preset = 0;
    double fixedAmount = 0; // "mrgdje"; buy column only
    QString priceText; // the price field as it reads now
    int securityType = 0;
    int market = 0;
    int64_t defaultQuantity = 0; // "mrgdsl"/"mcgdsl" or the Shenzhen ones, by market
    int huBondUnit = 0;
    int shenBondUnit = 1;
};
// The quantity to propose. The fixed-amount rule applies only with a price above 0.
int64_t proposeQuantity(const QuantityInputs &in);

// "securityBSInfo": pieces joined by "__", each "<any>yxt<quote key>yxt<quantity>yxt<b|s>".
void parseSecurityQuantities(const QString &text, QHash<QString, int> &buy, QHash<QString, int> &sell);

} // namespace EntrustRules
