/*
 * Divides an order among accounts and reads the replies to maximum quantity queries. allocateSplit
 * copies the account map into rows, lets vexsplit work on them and writes the results back into
 * the same map. Both parts turn floating-point figures into whole numbers with truncated().
 */
#include "SplitAccountInfo.h"

#include <MessageIdentifiers.h>
#include <OrderSplitter.h>

#include <QtDebug>

#include <cmath>
#include <cstring>
#include <vector>

namespace margindesk {

SplitAccountInfo::SplitAccountInfo()
{
    std::memset(&fundAccount, 0, sizeof fundAccount);
    std::memset(&fund, 0, sizeof fund);
    std::memset(&creditBalance, 0, sizeof creditBalance);
    std::memset(&position, 0, sizeof position);
}

namespace {

qint64 truncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the qint64 range is undefined, so the value is held just inside
    // it (the limit is about 9.22e18). NaN and infinity have already become 0, and -3.7 becomes
    // -3.
    constexpr double bound = 9.0e18;
    return qint64(std::max(-bound, std::min(bound, std::trunc(value))));
}

} // namespace

void allocateSplit(std::map<QString, SplitAccountInfo> &accounts, const SplitInputs &inputs)
{
    static const vexsplit::SplitPolicy policy = vexsplit::SplitPolicy::marginDesk();
    std::vector<vexsplit::SplitRow> rows;
    rows.reserve(accounts.size());
    // Rows carry no account key: row i belongs to the i-th account in map order. The write-back
    // loop relies on this, so the map and the order of the rows must not change in between.
    for (const auto &entry : accounts) {
        const SplitAccountInfo &info = entry.second;
        vexsplit::SplitRow row;
        row.ticked = info.ticked;
        row.weight = info.weight;
        // Cut, not rounded, so that 1000.99 counts as 1000 and never as more than the account has.
        row.available = truncated(info.creditBalance.NonLiquidAvailable);
        row.maxQty = info.maxOrderQty;
        row.allocated = info.allocatedQty;
        rows.push_back(row);
    }
    vexsplit::SplitOrder order;
    order.security = { inputs.securityId, inputs.securityType, inputs.marketCode };
    order.price = inputs.price;
    order.ratioMode = inputs.ratioMode;
    order.ratio = inputs.ratio;
    order.totalQty = inputs.totalQty;
    order.splitType = inputs.splitType;
    vexsplit::allocate(rows, order, policy);
    std::size_t i = 0;
    for (auto &entry : accounts) {
        entry.second.allocatedQty = rows[i].allocated;
        // The maximum is taken back from the row as well, not just the allocation.
        entry.second.maxOrderQty = rows[i].maxQty;
        ++i;
    }
}

MaxQtyReply MaxQtyReply::parse(const QVariantMap &data)
{
    MaxQtyReply reply;
    reply.fundAccount = data.value(KEY_FUND_ACCOUNT).toString();
    // seqOk turns false if the text is no decimal number; seq is then 0 and must not be matched
    // with a query.
    reply.seq = data.value(KEY_CLIENT_SEQ_ID).toString().toULongLong(&reply.seqOk, 10);
    const int error = data.value(KEY_ERROR_CODE).toInt();
    if (error != 0) {
        // A refused query is no permission to trade: show nothing available rather than a stale or false figure.
        reply.failed = true;
        qInfo("maximum quantity query %s of %s failed (%d): %s", qUtf8Printable(data.value(KEY_CLIENT_SEQ_ID).toString()),
            qUtf8Printable(reply.fundAccount), error, qUtf8Printable(data.value(KEY_ERROR_MESSAGE).toString()));
        return reply;
    }
    const double value = data.value(KEY_MAX_ORDER_QTY).toDouble();
    // NaN or infinity counts as nothing available.
    reply.value = std::isfinite(value) ? value : 0;
    return reply;
}

qint64 MaxQtyReply::wholeQty() const
{
    // Drops a fraction of a unit: 1234.9 gives 1234.
    return truncated(value);
}

} // namespace margindesk
