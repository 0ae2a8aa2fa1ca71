#pragma once

#include <OrderEntryKit.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace multiacctdesk {

// The order entry's rules that do not need its widgets: units per security type, the price taken from the quote,
// the order amount estimate, the total's cap, repo codes and the price row per market and offer type.

using vexentry::SecurityUnits;
using vexentry::unitsFor;

struct QuotePrices
{
    double last = 0;
    double limitUp = 0;
    double limitDown = 0;
    double previousClose = 0;
};
// modeType 1 common, 2 algo; side 1 buy, 2 sell.
double priceFromQuote(int modeType, int offerType, int side, const QuotePrices &quote, double overPrice);

constexpr qint64 kMaxTotalQty = vexentry::maxOrderQty;
qint64 clampTotalQty(qint64 total);

bool isRepoSecurity(const QStringList &repoCodes, const QString &securityId);
QString entrustButtonText(int side, bool repo);

using vexentry::estimateAmount;

struct PriceRow
{
    bool applies = false; // markets other than 101 and 102 leave the row as it is
    QString label;
    bool enabled = true;
};
PriceRow priceRowFor(int marketCode, int offerType);

// The settings both the order entry and the split table read, their defaults written when absent: the digit-group
// width of quantity and amount texts and the codes traded as repo.
struct EntrySettings
{
    int splitUnit = 4;
    QStringList repoCodes;
};
EntrySettings readEntrySettings();

} // namespace multiacctdesk
