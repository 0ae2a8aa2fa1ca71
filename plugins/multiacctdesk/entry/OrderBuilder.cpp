/*
 * Turns the text of the order panel into records for the trading interface, one account at a time.
 * The validate functions come first, since the make functions build a record from whatever they
 * get and report no error. Both kinds of record start zeroed and share fillCommon() and
 * orderSide(), so a field left unset is 0 or empty. PendingAlgoOrders then keeps the order numbers
 * that still await a result.
 */
#include "OrderBuilder.h"

#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cstring>

namespace multiacctdesk {

namespace {

// Always leaves a terminating zero and cuts text that is too long, counted in bytes: ten bytes
// into a char[8] keep the first seven.
template <std::size_t N> void copyText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min<std::size_t>(N - 1, std::size_t(text.size())));
}

// The same three codes form the limit branch of makeEntrustRecord(); the two lists have to stay in
// step.
bool isLimitOffer(int offerType)
{
    return offerType == 2 || offerType == 12 || offerType == 25;
}

// Blanks are dropped, so "1 000" gives 1000, and text that is no number gives 0. A negative number
// comes back as it is, so callers must test for > 0. The empty flag looks at the raw text: a lone
// blank is not empty but yields 0.
double positiveValue(const QString &text, bool &empty)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    empty = text.isEmpty();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

// Takes what follows the last dot, so "600000.101" gives 101. Without a dot the whole text is
// converted, and text that is no number gives 0.
int marketOf(const QString &securityId)
{
    return securityId.mid(securityId.lastIndexOf(QLatin1Char('.')) + 1).toInt();
}

QString codeOf(const QString &securityId)
{
    return securityId.section(QLatin1Char('.'), 0, 0);
}

void fillCommon(
    TSCommonRequestParamsField &p, const OrderContext &ctx, const QString &fundAccount, const QString &stockAccount)
{
    // The customer id and the fund account field both carry the fund account.
    copyText(p.custId, fundAccount.toUtf8());
    copyText(p.clientFeatureCode, ctx.clientFeatureCode.toUtf8());
    copyText(p.fundAccount, fundAccount.toUtf8());
    copyText(p.traderName, ctx.traderName.toUtf8());
    copyText(p.stockAcc, stockAccount.toUtf8());
    copyText(p.assetProp, "0");
}

} // namespace

// Reports the first failure only, in the order security, quantity, price, allocation.
int validateOrder(const OrderInput &in)
{
    if (!in.securityKnown)
        return CheckSecurity;
    bool empty = false;
    // Written as a negated comparison so that a NaN is refused too.
    if (!(positiveValue(in.quantityText, empty) > 0) || empty)
        return CheckQuantity;
    // An empty price passes only for a non-limit offer outside Shanghai. A price that was typed
    // must be above 0 for every offer type.
    if (in.priceText.isEmpty()) {
        if (isLimitOffer(in.offerType))
            return CheckPrice;
        if (marketOf(in.securityId) == TSMarketCode_XSHG)
            return CheckProtectivePrice;
    } else if (!(positiveValue(in.priceText, empty) > 0)) {
        return CheckPrice;
    }
    if (in.allocatedAccounts < 1)
        return CheckAllocation;
    return CheckPassed;
}

QString orderCheckMessage(int code)
{
    switch (code) {
    case CheckSecurity:
        return QStringLiteral("请输入需要交易的证券标的！");
    case CheckQuantity:
        return QStringLiteral("委托总金额或委托总数量应大于0，请确认并重新输入！");
    case CheckPrice:
        return QStringLiteral("委托价格应大于0，请确认并重新输入！");
    case CheckProtectivePrice:
        return QStringLiteral("保护限价应大于0，请确认并重新输入！");
    case CheckAllocation:
        return QStringLiteral("请选择分配量大于0的资金账户！");
    // CheckPassed and unknown codes give an empty string.
    default:
        return QString();
    }
}

QString algoTimeMessage()
{
    return QStringLiteral("算法开始时间或结束时间无效，请按时:分:秒重新输入！");
}

// Returns the message itself, empty when the input passes. The price is not looked at, because
// makeAlgoTaskRecord() builds a market order and copies no price.
QString validateAlgoOrder(const OrderInput &in)
{
    if (!in.securityId.contains(QLatin1Char('.')))
        return orderCheckMessage(CheckSecurity);
    bool empty = false;
    if (!(positiveValue(in.quantityText, empty) > 0) || empty)
        return QStringLiteral("委托总数量应大于0，请确认并重新输入！");
    if (in.allocatedAccounts < 1)
        return orderCheckMessage(CheckAllocation);
    // The seconds are thrown away; only whether both times parse matters here.
    qint64 s = 0;
    if (!algoTimeSeconds(QDate::currentDate(), in.algoStartTime, s)
        || !algoTimeSeconds(QDate::currentDate(), in.algoEndTime, s))
        return algoTimeMessage();
    return QString();
}

// Reads the time as local time on the given day, so "09:30:00" works and "25:00:00" fails. On
// failure seconds keeps its old value.
bool algoTimeSeconds(const QDate &day, const QString &time, qint64 &seconds)
{
    const QDateTime dt = QDateTime::fromString(
        day.toString(QStringLiteral("yyyy-MM-dd ")) + time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid())
        return false;
    seconds = dt.toSecsSinceEpoch();
    return true;
}

int orderSide(const OrderContext &ctx)
{
    // For a repo the buy panel becomes TSSide_SELL_REPO, and any other side TSSide_ANTI_REPO.
    if (ctx.repo)
        return ctx.panelSide == TSSide_BUY ? TSSide_SELL_REPO : TSSide_ANTI_REPO;
    return ctx.panelSide;
}

TSSingleEntrustField makeEntrustRecord(const OrderContext &ctx, const QString &fundAccount, const QString &stockAccount,
    double quantity, quint64 clientSeq)
{
    TSSingleEntrustField r;
    std::memset(&r, 0, sizeof r);
    fillCommon(r.requestParams, ctx, fundAccount, stockAccount);
    const int market = marketOf(ctx.securityId);
    r.marketCode = TSMarketCodeEnum(market);
    copyText(r.securityCode, codeOf(ctx.securityId).toUtf8());
    r.entrustQuantity = quantity;
    r.side = TSSideEnum(orderSide(ctx));
    r.businessType = TSBusinessType_CASH_AUCTION;
    r.orderSource = TSOrderSource_Basic;
    copyText(r.kalOrderNo, QByteArray::number(clientSeq));
    // For non-limit offers the price goes out on Shanghai only. Offer type 6 with price 10.5 sends
    // 10.5 there and 0 on another market.
    const double shPrice = market == TSMarketCode_XSHG ? ctx.price : 0;
    const char *tif = "0";
    switch (ctx.offerType) {
    case 2:
    case 12:
    case 25:
        r.orderType = TSOrderType_LIMIT;
        r.entrustPrice = ctx.price;
        break;
    case 3:
    case 11:
        r.orderType = TSOrderType_OP_OPTIMAL;
        r.maxPriceLevels = 1;
        r.entrustPrice = shPrice;
        break;
    case 4:
    case 10:
        r.orderType = TSOrderType_OPTIMAL;
        r.entrustPrice = shPrice;
        break;
    case 5:
        r.orderType = TSOrderType_SZ_REST_CANCEL;
        tif = "3";
        break;
    case 6:
    case 8:
        r.orderType = TSOrderType_MAX_LVL5_CANCEL;
        tif = "3";
        r.maxPriceLevels = 5;
        r.entrustPrice = shPrice;
        break;
    case 7:
        r.orderType = TSOrderType_SZ_FULL_DEAL_CANCEL;
        tif = "3";
        // The minimum equals the full quantity, so a partial fill does not meet it.
        r.minQty = quantity;
        break;
    case 9:
        r.orderType = TSOrderType_SH_MAX_LVL5_LIMIT;
        r.maxPriceLevels = 5;
        r.entrustPrice = shPrice;
        break;
    default:
        // An unknown offer type still yields a record, marked by the null order type and an empty
        // time in force.
        r.orderType = TSOrderType_NULL_TYPE;
        tif = "";
        break;
    }
    copyText(r.timeInForce, tif);
    return r;
}

TSAlgoTaskField makeAlgoTaskRecord(const OrderContext &ctx, const QString &fundAccount, const QString &stockAccount,
    double quantity, int batchNo, quint64 clientSeq)
{
    TSAlgoTaskField t;
    std::memset(&t, 0, sizeof t);
    fillCommon(t.requestParams, ctx, fundAccount, stockAccount);
    const QString market = ctx.securityId.section(QLatin1Char('.'), 1, 1);
    // Exactly "101" after the first dot means Shanghai; anything else, even a missing market,
    // becomes Shenzhen.
    t.marketCode = market == QLatin1String("101") ? TSMarketCode_XSHG : TSMarketCode_XSHE;
    const QString code = codeOf(ctx.securityId);
    copyText(t.securityCode, code.toUtf8());
    t.entrustQuantity = quantity;
    t.orderType = TSOrderType_MARKET;
    t.side = TSSideEnum(orderSide(ctx));
    copyText(t.strategyAgentID, ctx.algoAgentCode.toUtf8());
    copyText(t.strategyName, ctx.algoCode.toUtf8());
    qint64 s = 0;
    // A time that does not parse leaves its field at 0.
    if (algoTimeSeconds(ctx.today, ctx.algoStartTime, s))
        t.timeStart = s;
    if (algoTimeSeconds(ctx.today, ctx.algoEndTime, s))
        t.timeEnd = s;
    copyText(t.strategyParam, ctx.algoParamText.toUtf8());
    copyText(t.kalOrderNo, QByteArray::number(clientSeq));
    // The arguments are filled in before the algo code is put in front, so a percent sign in that
    // code is left alone.
    copyText(t.algoTaskName, (ctx.algoCode + QStringLiteral("_%1.%2").arg(code).arg(int(t.marketCode))).toUtf8());
    t.batchNo = batchNo;
    return t;
}

bool PendingAlgoOrders::takeResult(const QString &orderNo, int errorCode)
{
    // The number is removed on success as well as on error, so true comes back only for a failed
    // order that was still waiting, and a repeated reply gives false.
    const bool waiting = m_numbers.removeOne(orderNo);
    return waiting && errorCode != 0;
}

// A later result for one of these numbers then makes takeResult() return false; numbers not in the
// list are ignored.
void PendingAlgoOrders::dropCancelled(const QStringList &orderNos)
{
    for (const QString &n : orderNos)
        m_numbers.removeOne(n);
}

} // namespace multiacctdesk
