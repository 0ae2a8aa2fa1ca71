#include "SplitAccountRow.h"

#include <MessageIdentifiers.h>
#include <OrderSplitter.h>

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace multiacctdesk {

SplitAccountRow::SplitAccountRow()
{
    std::memset(&fundAccount, 0, sizeof fundAccount);
    std::memset(&fund, 0, sizeof fund);
}

namespace {

// A double as a 64-bit integer toward zero; NaN gives 0 and values beyond the range saturate.
qint64 truncated(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double bound = 9.0e18;
    return qint64(std::max(-bound, std::min(bound, std::trunc(value))));
}

// Money in thousandths, rounded to the nearest: the decimal value that the double stands for.
qint64 milli(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double bound = 9.0e15;
    return std::llround(std::max(-bound, std::min(bound, value)) * 1000.0);
}

} // namespace

qint64 tradingUnit(int securityType, int marketCode)
{
    return vexsplit::marginTradingUnit(vexsplit::SplitSecurity { QString(), securityType, marketCode });
}

double rowFunds(const SplitAccountRow &row, int marketCode)
{
    return marketCode == 101 ? row.fund.shAvailable : row.fund.szAvailable;
}

qint64 localMaxBuyQty(double funds, double price, int securityType, int marketCode)
{
    if (!(price > kMinSplitPrice))
        return 0;
    const qint64 fundsMilli = milli(funds);
    // Shanghai bonds are priced per 10 of face value.
    const qint64 factor = (securityType == 4 && marketCode == 101) ? 10 : 1;
    const qint64 priceMilli = milli(price) * factor;
    if (fundsMilli <= 0 || priceMilli <= 0)
        return 0;
    const qint64 unit = tradingUnit(securityType, marketCode);
    return fundsMilli / priceMilli / unit * unit;
}

void allocateRows(std::map<QString, SplitAccountRow> &rows, const SplitInputs &inputs)
{
    static const vexsplit::SplitPolicy policy = vexsplit::SplitPolicy::multiAccountDesk();
    const bool priced = inputs.price > kMinSplitPrice;
    std::vector<vexsplit::SplitRow> work;
    work.reserve(rows.size());
    for (auto &entry : rows) {
        SplitAccountRow &row = entry.second;
        const double funds = rowFunds(row, inputs.marketCode);
        if (!priced)
            row.maxBuyQty = 0;
        else if (inputs.localMaxima)
            row.maxBuyQty = localMaxBuyQty(funds, inputs.price, inputs.securityType, inputs.marketCode);
        vexsplit::SplitRow split;
        split.ticked = row.ticked;
        split.weight = row.weight;
        split.available = truncated(funds);
        split.maxQty = inputs.side == 1 ? row.maxBuyQty : inputs.side == 2 ? row.availableQty : 0;
        split.allocated = row.allocatedQty;
        work.push_back(split);
    }
    vexsplit::SplitOrder order;
    order.security = { inputs.securityId, inputs.securityType, inputs.marketCode };
    order.price = inputs.price;
    order.ratioMode = inputs.ratioMode;
    order.ratio = inputs.ratio;
    order.totalQty = inputs.totalQty;
    order.splitType = inputs.splitType;
    vexsplit::allocate(work, order, policy);
    std::size_t i = 0;
    for (auto &entry : rows)
        entry.second.allocatedQty = work[i++].allocated;
}

MaxQtyReply MaxQtyReply::parse(const QVariantMap &data)
{
    MaxQtyReply reply;
    reply.fundAccount = data.value(KEY_FUND_ACCOUNT).toString();
    reply.seq = data.value(KEY_CLIENT_SEQ_ID).toString().toULongLong(&reply.seqOk, 10);
    const int error = data.value(KEY_ERROR_CODE).toInt();
    if (error != 0) {
        // A refused query allows nothing: no stale or made-up figure, and the gateway's reason for the trader.
        reply.failed = true;
        reply.errorText = data.value(KEY_ERROR_MESSAGE).toString();
        if (reply.errorText.isEmpty())
            reply.errorText = QStringLiteral("查询最大可委托数量失败(%1)").arg(error);
        qInfo("maximum quantity query %s of %s failed (%d): %s",
            qUtf8Printable(data.value(KEY_CLIENT_SEQ_ID).toString()), qUtf8Printable(reply.fundAccount), error,
            qUtf8Printable(reply.errorText));
        return reply;
    }
    // Cut toward zero: a fraction of a share is never rounded up to a quantity the gateway did not allow.
    reply.quantity = std::max<qint64>(0, truncated(data.value(KEY_MAX_ORDER_QTY).toDouble()));
    return reply;
}

} // namespace multiacctdesk
