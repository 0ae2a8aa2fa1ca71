/*
 * Turns the inputs of the margin order page into gateway records and keeps track of what still
 * waits for a reply. The build functions zero a record, fill the common request part and then add
 * what the side and offer type call for; the split variants repeat this for each account row. Two
 * kinds of state outlive a call: the order numbers of algo tasks, used to recognise their results,
 * and the maximum-quantity queries, keyed by client sequence id. An entry of either kind leaves
 * its store when its reply is taken.
 */
#include "MarginOrderRequests.h"

#include "ParamSettingWidget1.h"

#include <RecordText.h>
#include <RecordTextQt.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDateTime>

#include <cstring>

namespace margindesk {

namespace {

// The bound counts UTF-8 bytes, not characters, so Chinese text fills a member sooner than its
// length suggests. The byte array is held in a local because the copy reads through a pointer into
// it.
template <std::size_t N> void fill(char (&member)[N], const QString &value, std::size_t bound)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()), bound);
}

// Takes the part before the first dot: "600000.101" gives "600000", and marketOf gives 101 for the
// same id.
QString codeOf(const QString &securityId)
{
    return securityId.section(QLatin1Char('.'), 0, 0);
}

// Reads the part after the last dot; an empty id or a part that is no number gives 0.
int marketOf(const QString &securityId)
{
    return securityId.section(QLatin1Char('.'), -1).toInt();
}

// Each call draws a new number, so a caller that needs the same one twice has to keep the text.
QString seqText()
{
    return QStringLiteral("%1").arg(VexComUtils::GetInstance()->GetClientSeqID());
}

// The common request part; userName fills traderName.
void fillCommon(TSCommonRequestParamsField &common, const QString &fundAccount, int market, const QString &userName)
{
    // The fund account also serves as the customer id, there with the shorter bound of 15 bytes.
    fill(common.custId, fundAccount, 15);
    fill(common.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode(), 255);
    fill(common.fundAccount, fundAccount, 63);
    fill(common.traderName, userName, 63);
    const QList<TSStockAccountField> accounts = VexBusinessData::GetInstance()->GetStockAccounts(fundAccount, market);
    // The first stock account found for this market is used. With none, stockAcc stays empty, as
    // the caller has zeroed the record.
    if (!accounts.isEmpty())
        fill(common.stockAcc, RecordText::toQString(accounts.first().StockAccount), 63);
    fill(common.assetProp, QStringLiteral("7"), 127);
}

QString loginUser()
{
    return RecordText::toQString(VexBusinessData::GetInstance()->GetLoginAccount().UserName);
}

} // namespace

void MarginOrderInputs::takeAlgoParams(ParamSettingWidget1 &header)
{
    algoCode = header.getAlgoCode();
    algoAgentCode = header.getAlgoAgentCode();
    algoStartTime = header.getAlgoStartTime();
    algoEndTime = header.getAlgoEndTime();
    paramText = header.getParamText();
}

// Builds one order for one account. The quantity is a parameter and not part of the inputs,
// because a split order shares the inputs between rows with different quantities.
TSSingleEntrustField MarginOrderRequests::buildEntrustField(
    const MarginOrderInputs &in, const QString &fundAccount, double quantity)
{
    TSSingleEntrustField order;
    std::memset(&order, 0, sizeof order);
    const int side = in.tradeSide;
    // Side 21 names no security, so there is no id to read a market from and 101 is used.
    const int market = side == 21 ? 101 : marketOf(in.securityId);
    fillCommon(order.requestParams, fundAccount, market, loginUser());
    fill(order.kalOrderNo, seqText(), 63);
    if (side != 21) {
        fill(order.securityCode, codeOf(in.securityId), 15);
        order.marketCode = TSMarketCodeEnum(market);
    } else {
        order.marketCode = TSMarketCodeEnum(101);
    }
    order.side = TSSideEnum(side);
    order.entrustQuantity = quantity;
    order.businessType = TSBusinessTypeEnum(in.businessType);
    // The lending kind belongs to side 13 alone; on other sides the field stays zero.
    if (side == 13)
        order.stockCreditType = TSStockCreditTypeEnum(in.lendingKind);
    const double price = in.priceText.toDouble();
    // On Shanghai the price of a market order is its protection price; Shenzhen takes none.
    const double protection = market == 101 ? price : 0;
    // These two sides carry no price: time in force, price levels, minimum quantity and entrust
    // price keep the zeros of the memset.
    if (side == 20 || side == 21) {
        order.orderType = TSOrderTypeEnum(2);
    } else {
        // These are the values of a plain limit order; each case below overrides just what
        // differs.
        int orderType = 2;
        const char *timeInForce = "0";
        int levels = 0;
        double minQty = 0;
        double entrustPrice = 0;
        // For example, offer type 8 with price text "10.50" becomes order type 6, time in force
        // "3" and five levels. Its entrust price is 10.5 on market 101 and 0 on any other market.
        switch (in.offerType) {
        case 3:
        case 11:
            orderType = 3;
            levels = 1;
            entrustPrice = protection;
            break;
        case 4:
        case 10:
            orderType = 9;
            entrustPrice = protection;
            break;
        case 5:
            orderType = 5;
            timeInForce = "3";
            break;
        case 6:
        case 8:
            orderType = 6;
            timeInForce = "3";
            levels = 5;
            entrustPrice = protection;
            break;
        case 7:
            orderType = 7;
            timeInForce = "3";
            // The minimum equals the full quantity, so this type accepts no partial fill.
            minQty = quantity;
            break;
        case 9:
            orderType = 8;
            levels = 5;
            entrustPrice = protection;
            break;
        default: // 2 limit, 12 latest price plus over-price: the page's price
            entrustPrice = price;
            break;
        }
        order.orderType = TSOrderTypeEnum(orderType);
        fill(order.timeInForce, QString::fromLatin1(timeInForce), 15);
        order.maxPriceLevels = levels;
        order.minQty = minQty;
        order.entrustPrice = entrustPrice;
    }
    order.orderSource = TSOrderSourceEnum(1);
    return order;
}

// The repaid amount travels in entrustQuantity, and the security code stays empty. The market is
// fixed at 101, which also decides the stock account that fillCommon picks.
TSSingleEntrustField MarginOrderRequests::buildRepayEntrustField(
    const MarginOrderInputs &in, const QString &fundAccount, double amount)
{
    TSSingleEntrustField order;
    std::memset(&order, 0, sizeof order);
    fillCommon(order.requestParams, fundAccount, 101, loginUser());
    fill(order.kalOrderNo, seqText(), 63);
    order.marketCode = TSMarketCodeEnum(101);
    order.side = TSSideEnum(in.tradeSide);
    order.businessType = TSBusinessTypeEnum(99);
    order.entrustQuantity = amount;
    order.orderType = TSOrderTypeEnum(2);
    order.orderSource = TSOrderSourceEnum(1);
    return order;
}

TSAlgoTaskField MarginOrderRequests::buildAlgoTaskField(
    const MarginOrderInputs &in, const QString &fundAccount, double quantity, int batchNo)
{
    TSAlgoTaskField task;
    std::memset(&task, 0, sizeof task);
    // The pattern ends in a space, so appending "09:30:00" gives text that fits the parse format
    // used further down.
    const QString day = (today.isValid() ? today : QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd "));
    const QString start = day + in.algoStartTime;
    const QString end = day + in.algoEndTime;
    // The record and the task name know two markets: any code other than 101 becomes 102.
    const int market = marketOf(in.securityId) == 101 ? 101 : 102;
    TSLoginParamField user;
    std::memset(&user, 0, sizeof user);
    VexBizLogic::GetInstance()->getUserParam(user);
    fillCommon(task.requestParams, fundAccount, marketOf(in.securityId), RecordText::toQString(user.UserName));
    task.marketCode = TSMarketCodeEnum(market);
    fill(task.securityCode, codeOf(in.securityId), 15);
    task.entrustQuantity = quantity;
    task.orderType = TSOrderTypeEnum(1);
    task.side = TSSideEnum(in.tradeSide);
    fill(task.strategyAgentID, in.algoAgentCode, 63);
    fill(task.strategyName, in.algoCode, 63);
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // The text is read in the client's local time zone and sent as seconds since the epoch.
    task.timeStart = QDateTime::fromString(start, format).toSecsSinceEpoch();
    task.timeEnd = QDateTime::fromString(end, format).toSecsSinceEpoch();
    fill(task.strategyParam, in.paramText, 2047);
    // Drawn once, since the number in the record and the one in the pending list must be equal for
    // takeAlgoResult to match the reply.
    const QString orderNo = seqText();
    fill(task.kalOrderNo, orderNo, 63);
    pendingAlgoOrderNos << orderNo;
    // The code is read back from the record filled above. The algo code is joined outside the
    // pattern, so a percent sign in it is not taken for a placeholder. Algo code X on "600000.101"
    // gives "X_600000.101".
    fill(task.algoTaskName,
        in.algoCode + QStringLiteral("_%1.%2").arg(RecordText::toQString(task.securityCode)).arg(market), 63);
    task.batchNo = batchNo;
    return task;
}

void MarginOrderRequests::buildSplitEntrustFields(
    const MarginOrderInputs &in, const std::vector<SplitAccountInfo> &rows, QList<TSSingleEntrustField> &list)
{
    // Each row becomes an order with its own order number. Rows are not filtered here, so the
    // caller passes only those that have a quantity.
    for (const SplitAccountInfo &row : rows)
        list << buildEntrustField(in, RecordText::toQString(row.fundAccount.FundAccount), double(row.allocatedQty));
}

void MarginOrderRequests::buildSplitAlgoTaskFields(
    const MarginOrderInputs &in, const std::vector<SplitAccountInfo> &rows, QList<TSAlgoTaskField> &list)
{
    // Drawn once before the loop, so that all tasks of one split share the batch number.
    const int batchNo = int(VexBusinessData::GetInstance()->getAlgoBatchNo());
    for (const SplitAccountInfo &row : rows)
        list << buildAlgoTaskField(
            in, RecordText::toQString(row.fundAccount.FundAccount), double(row.allocatedQty), batchNo);
}

bool MarginOrderRequests::takeAlgoResult(const QString &orderNo, int errorCode)
{
    // The number is removed on success as well as on failure, so a second result for the same
    // task, or one for an unknown task, returns false.
    const bool waiting = pendingAlgoOrderNos.removeOne(orderNo);
    return waiting && errorCode != 0;
}

void MarginOrderRequests::dropAlgoOrders(const QStringList &orderNos)
{
    for (const QString &orderNo : orderNos)
        pendingAlgoOrderNos.removeAll(orderNo);
}

quint64 MaxQtyQueryBook::queryMaxOrderQty(
    const QString &fundAccount, int tradeSide, const QString &securityId, double basePrice)
{
    TSQueryMaxOrderQtyField query;
    std::memset(&query, 0, sizeof query);
    const quint64 seq = VexComUtils::GetInstance()->GetClientSeqID();
    const int market = marketOf(securityId);
    // The reply is matched by this number, so the query sets it itself; fillCommon does not touch
    // the field.
    fill(query.requestParams.clientSeqId, QString::number(seq), 31);
    fillCommon(query.requestParams, fundAccount, market, loginUser());
    query.marketCode = TSMarketCodeEnum(market);
    fill(query.securityCode, codeOf(securityId), 15);
    query.businessType = TSBusinessTypeEnum(99);
    query.side = TSSideEnum(tradeSide);
    query.price = basePrice;
    query.orderType = TSOrderTypeEnum(2);
    // A query dropped on a down link (the transport drops it without a word) or a frozen one is never answered:
    // only one handed over is waited for.
    if (VexBizLogic::GetInstance()->isTradeLinkUp()
        && VexBizLogic::handsOver([&query] { VexBizLogic::GetInstance()->sendQueryMaxOrderQtyReq(query); }))
        m_pending[seq] = PendingMaxQtyQuery { tradeSide, securityId };
    // The id is returned even if nothing was sent, so it does not prove that a reply is due;
    // pending() shows that.
    return seq;
}

MaxQtyQueryBook::Shown MaxQtyQueryBook::takeReply(
    const QVariantMap &data, int tradeSide, const QString &securityId, int splitUnit)
{
    Shown shown;
    const MaxQtyReply reply = MaxQtyReply::parse(data);
    if (!reply.seqOk)
        return shown;
    const auto found = m_pending.find(reply.seq);
    if (found == m_pending.end())
        return shown;
    // Copied before the erase, which invalidates the iterator.
    const PendingMaxQtyQuery query = found->second;
    m_pending.erase(found);
    // A query sent for side 14 whose reply comes after the page moved to side 13 ends here, so an
    // old maximum cannot appear under the new side.
    if (query.securityId != securityId || query.side != tradeSide)
        return shown;
    if (tradeSide == 21) {
        shown.target = Target::DirectNeedReturn;
        shown.text = VexComUtils::addSpaceToDoubleStr(QString::number(reply.value, 'f', 3), splitUnit);
    } else {
        shown.target = Target::MaxOrderQty;
        shown.text = VexComUtils::addSpaceToIntStr(QString::number(reply.wholeQty()), splitUnit);
    }
    return shown;
}

} // namespace margindesk
