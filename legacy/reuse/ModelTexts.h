#pragma once

// Cell texts of the detail models, per record family. Private to the library.

#include <QColor>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace legacy {

// "%.3f"; NaN shows as 0.000.
QString price3(double value);
// Whole numbers ("%.0f"); NaN shows as 0.
QString quantity0(double value);
// Characters 8-9, 10-11 and 12-13 of a yyyyMMddhhmmss... text as hh:mm:ss (a short text gives a partial one).
QString clockText(const QString &digits);

inline QVariant alignRight()
{
    return int(Qt::AlignRight | Qt::AlignVCenter);
}
inline QVariant alignCenter()
{
    return int(Qt::AlignCenter);
}

// The product name of a fund account, as the store gives it (the store's fund account, then its product).
QString productName(const QString &fundAccount);
// The store's name of the security "code.market"; invalid when the store does not know it.
QVariant securityName(const QString &securityId);

// The last price of "code.market" from the store's quote of the security's type (2 stock, 3 fund, 4 bond);
// false when the type is another or the store holds no quote.
bool lastPrice(const QString &securityId, int securityType, double &price);
// The security's type as the store knows it; 0 when unknown.
int securityType(const QString &securityId);

const QColor &accountColour(); // "#FFED35"
const QColor &plainColour(); // "#FFFFFF"
const QColor &buyColour(); // "#E35260"
const QColor &sellColour(); // "#76AEFF"
const QColor &alertColour(); // "#ff0000"

namespace kal {
QString marketText(int market); // every unknown code "未识别"
QString sideText(int side);
QString orderStatusText(int status);
QString orderTypeText(int orderType); // 2 limit, 1 and 3-10 market, else "未识别"
QString execTypeText(int execType);
} // namespace kal

namespace plain {
QVariant marketText(uint32_t market); // 101 and 102 only
QVariant sideText(const QString &side); // "1"-"4" only
QVariant orderStatusText(int status);
QString orderTypeText(const QString &orderType); // "2" limit, anything else market
QVariant execTypeText(const QString &execType);
QVariant rejectReasonText(int code);
} // namespace plain

} // namespace legacy
