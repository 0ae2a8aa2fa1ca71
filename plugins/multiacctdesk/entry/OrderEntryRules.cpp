/*
 * Turns a quote, side and offer type into an order price and supplies the texts, cap and settings
 * the order entry needs, with no widget and no stored state. Callers pass mode, side and prices in
 * and get plain values back, with 0 as the price when there is none to offer. Only
 * readEntrySettings reaches beyond its arguments: it reads the client's INI file and writes
 * missing defaults into it.
 */
#include "OrderEntryRules.h"

#include <ClientConfig.h>

#include <QSettings>

namespace multiacctdesk {

namespace {
const char kDefaultRepoCodes[] = "204001,204002,204003,204004,204007,204014,204028,204091,204182,131810,131811,"
                                 "131800,131809,131801,131802,131803,131805,131806";

// A price cut by the over-price must not go below zero: a last price of 0.50 less 0.60 gives 0,
// and a remainder up to 0.00001 counts as 0 too.
double floorAtZero(double v)
{
    return v > 0.00001 ? v : 0;
}
} // namespace

double priceFromQuote(int modeType, int offerType, int side, const QuotePrices &q, double overPrice)
{
    const bool buy = side == 1;
    // Algo mode is tested first because it ignores the offer type and the over-price.
    if (modeType == 2)
        return buy ? q.limitUp : q.limitDown;
    if (offerType == 2)
        return q.last;
    if (offerType >= 3 && offerType <= 11)
        return buy ? q.limitUp : q.limitDown;
    if (offerType == 12)
        return buy ? q.last + overPrice : floorAtZero(q.last - overPrice);
    if (offerType == 25)
        return buy ? q.previousClose + overPrice : floorAtZero(q.previousClose - overPrice);
    return 0;
}

qint64 clampTotalQty(qint64 total)
{
    return total > kMaxTotalQty ? kMaxTotalQty : total;
}

bool isRepoSecurity(const QStringList &repoCodes, const QString &securityId)
{
    // The codes are listed without a market, so "204001.101" is looked up as "204001".
    return repoCodes.contains(securityId.section(QLatin1Char('.'), 0, 0));
}

QString entrustButtonText(int side, bool repo)
{
    if (side == 2)
        return repo ? QStringLiteral("逆回购") : QStringLiteral("卖出");
    return repo ? QStringLiteral("正回购") : QStringLiteral("买入");
}

PriceRow priceRowFor(int marketCode, int offerType)
{
    const QString entrust = QStringLiteral("委托价格");
    if (marketCode == 101) {
        if (offerType == 2)
            return { true, entrust, true };
        if (offerType == 12 || offerType == 25)
            return { true, entrust, false };
        return { true, QStringLiteral("保护限价"), true };
    }
    if (marketCode == 102)
        return { true, entrust, offerType == 2 };
    return {};
}

EntrySettings readEntrySettings()
{
    EntrySettings out;
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    // The default is stored before the read below, which therefore finds a value on a first start
    // too.
    if (!settings.contains(QStringLiteral("Login/splitUnit")))
        settings.setValue(QStringLiteral("Login/splitUnit"), 4);
    out.splitUnit = settings.value(QStringLiteral("Login/splitUnit")).toString().toInt();
    if (out.splitUnit <= 0) // a group width of 0 or less would group nothing sensibly
        out.splitUnit = 4;
    if (!settings.contains(QStringLiteral("t0para/nhgdm")))
        settings.setValue(QStringLiteral("t0para/nhgdm"), QString::fromLatin1(kDefaultRepoCodes));
    // An unquoted INI value with commas reads back as a list; join it again.
    const QVariant codes = settings.value(QStringLiteral("t0para/nhgdm"));
    const QString text
        = codes.type() == QVariant::StringList ? codes.toStringList().join(QLatin1Char(',')) : codes.toString();
    out.repoCodes = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    settings.sync();
    return out;
}

} // namespace multiacctdesk
