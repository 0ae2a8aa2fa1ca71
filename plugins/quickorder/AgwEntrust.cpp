/*
 * Sends orders, cancels and maximum-quantity queries for one fund account and keeps that account's
 * desk orders in two books, unfinished and finished. Requests are completed by fillCommon and
 * leave through handOver. Pushes come in through QuickorderSignalCenter; SlotTradePush reads the
 * order from the store again and applyStatusRule files it, with orderRowCache remembering the key
 * it was filed under. SlotChangeFundAccountId sets the account the other slots work on and empties
 * the books. Pushes mark the books dirty, and once SlotNewTimer has run, the timer turns that into
 * a single update signal per interval.
 */
#include "AgwEntrust.h"

#include "QuickorderSignalCenter.h"

#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <TradeApiConvert.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDebug>
#include <QLoggingCategory>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

// Guards both books, orderRowCache, maxQtyRequests and queriesOnTheWay. It is not recursive, so
// cancelOne, eraseKey and applyStatusRule, which are called with it held, must not lock it.
std::mutex agwOrderMutex;

namespace {

Q_LOGGING_CATEGORY(lcEngine, "vex.quickorder.engine")

QString newSeqId()
{
    return QString::number(VexComUtils::GetInstance()->GetClientSeqID());
}

// Takes the array by reference so that its size is known; a plain pointer does not compile. The
// text becomes UTF-8, where a Chinese character usually needs three bytes, so a member holds fewer
// characters than N.
template <std::size_t N> void fillText(char (&member)[N], const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    RecordText::fill(member, utf8.constData(), std::size_t(utf8.size()));
}

// A request the gateway client refuses (link down, bad record) is logged; it must not end the engine's thread.
// True only when the session handed the request over: one refused or dropped on a down link gets no answer.
template <typename Request, typename Send> bool handOver(const Request &request, Send send, const char *what)
{
    try {
        // The member pointer lets one wrapper serve orders, cancels and queries alike.
        return VexBizLogic::handsOver([&] { (VexBizLogic::GetInstance()->*send)(request); });
    } catch (const std::exception &error) {
        qCWarning(lcEngine).noquote() << what << "not sent:" << error.what();
    } catch (...) {
        qCWarning(lcEngine).noquote() << what << "not sent";
    }
    return false;
}

// A quantity the counter reports, as a whole number. Values that are not numbers or beyond any real order (the
// peer is outside the client) become 0 or the bound instead of an undefined conversion.
int64_t counterQuantity(const QVariant &value)
{
    bool ok = false;
    const double quantity = value.toDouble(&ok);
    // Text that is not a number, NaN, infinity, zero and negative values all end as 0; 1200.7 is
    // cut to 1200.
    if (!ok || !std::isfinite(quantity) || quantity <= 0)
        return 0;
    // Small enough for a double to hold exactly and far inside the range of int64_t, so the cast
    // is defined.
    constexpr double kBound = 99999999999999.0;
    return int64_t(std::min(quantity, kBound));
}

// Steers two places: the business type of an order in SlotSingleEntrustReq and the choice of
// quantity in SlotMaxOrderUpdated.
bool isCreditSide(int side)
{
    return side == 13 || side == 14 || side == 15 || side == 16;
}

QString marketTextOf(int market)
{
    if (market == 101)
        return QStringLiteral("上海");
    if (market == 102)
        return QStringLiteral("深圳");
    return QString();
}

} // namespace

AgwEntrust::AgwEntrust()
    : orderRowCache(8)
{
    orderRowCache.max_load_factor(1.0f);
    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    // One slot can serve all six because it uses the data as a notice and reads the order itself
    // from the store. The list compiles only while these signals share one signature.
    for (auto signal : { &QuickorderSignalCenter::sig_orderPush, &QuickorderSignalCenter::sig_tradePush,
             &QuickorderSignalCenter::sig_creditOrderPush, &QuickorderSignalCenter::sig_margindeskPush,
             &QuickorderSignalCenter::sig_newOrderReply, &QuickorderSignalCenter::sig_cancelOrderReply })
        connect(hub, signal, this, &AgwEntrust::SlotTradePush);
    connect(hub, &QuickorderSignalCenter::sig_fundPush, this, &AgwEntrust::SlotFundPush);
    connect(hub, &QuickorderSignalCenter::sig_maxOrderUpdate, this, &AgwEntrust::SlotMaxOrderUpdated);
    connect(hub, &QuickorderSignalCenter::sig_tradeLinkStatus, this, &AgwEntrust::SlotTradeLinkStatus);
}

AgwEntrust::~AgwEntrust() = default;

// Fills the part shared by all requests. An order takes branch, customer and asset property from
// the account record and gets no clientSeqId here; cancels and queries get a fresh one, which
// SlotReqMaxEntrust later uses as its key. The caller passes a zeroed record, since members
// without a value are left alone.
void AgwEntrust::fillCommon(TSCommonRequestParamsField &params, int market, bool forOrder)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString account = QString::fromStdString(fundAccountId);
    if (forOrder) {
        const TSFundAccountField record = store->GetFundAccountById(account);
        fillText(params.branchCode, QString::number(record.BranchNo));
        fillText(params.custId, RecordText::toQString(record.FundAccount));
        fillText(params.assetProp, RecordText::toQString(record.AssetProp));
    } else {
        fillText(params.custId, account);
        fillText(params.clientSeqId, newSeqId());
        fillText(params.assetProp,
            store->GetFundAccountType(account) != TSFundAccountType(0) ? QStringLiteral("7") : QStringLiteral("0"));
    }
    fillText(params.fundAccount, account);
    fillText(params.traderName, RecordText::toQString(store->GetLoginAccount().UserName));
    // The first stock account of the market is used; without one the member stays empty.
    const QList<TSStockAccountField> stockAccounts = store->GetStockAccounts(account, market);
    if (!stockAccounts.isEmpty())
        fillText(params.stockAcc, RecordText::toQString(stockAccounts.first().StockAccount));
}

void AgwEntrust::SlotSingleEntrustReq(int market_id, int mmfx, QString zqdm, QString wtjg, QString wtsl)
{
    TSSingleEntrustField request {};
    fillCommon(request.requestParams, market_id, true);
    request.marketCode = TSMarketCodeEnum(market_id);
    fillText(request.securityCode, zqdm);
    request.entrustPrice = wtjg.toDouble();
    request.entrustQuantity = wtsl.toDouble();
    request.orderType = TSOrderTypeEnum(2);
    request.side = TSSideEnum(mmfx);
    // Side 4 goes out as business type 2, the credit sides as 99, the rest as 1.
    int businessType = 1;
    if (mmfx == 4)
        businessType = 2;
    else if (isCreditSide(mmfx))
        businessType = 99;
    request.businessType = TSBusinessTypeEnum(businessType);
    fillText(request.timeInForce, QStringLiteral("0"));
    // Marks the order as the desk's own. SlotQueryAllOrder and SlotTradePush keep orders with this
    // source and pass over the rest.
    request.orderSource = TSOrderSourceEnum(kDeskOrderSource);
    fillText(request.kalOrderNo, newSeqId());
    handOver(request, &VexBizLogic::sendEntrustReq, "order");
}

void AgwEntrust::SlotCancelOrder(int market_id, QString orderNo)
{
    cancelOne(market_id, orderNo);
}

// Reads the order from the store and copies its market, side and business type into the cancel. It
// runs with agwOrderMutex held when called from SlotCancelAllOrder and without it from
// SlotCancelOrder.
void AgwEntrust::cancelOne(int market, const QString &orderNo)
{
    TSSingleCancellationField request {};
    fillCommon(request.requestParams, market, false);
    fillText(request.requestParams.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode());

    TSEntrustEntityField order {};
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString account = QString::fromStdString(fundAccountId);
    if (store->GetFundAccountType(account) != TSFundAccountType(0))
        store->GetKalCreditOrderByOrderID(account, account, orderNo, order);
    else
        store->GetKalOrderByOrderID(account, account, orderNo, order);
    // Taken from the stored order; the market passed in serves to pick the stock account in
    // fillCommon.
    request.marketCode = order.marketCode;
    request.side = order.side;
    request.businessType = TSBusinessTypeEnum(order.businessType);
    fillText(request.origEntrustNo, orderNo);
    fillText(request.kalOrderNo, newSeqId());
    handOver(request, &VexBizLogic::sendSingleCancellationReq, "cancel");
}

// Sends a cancel for each unfinished order. With cancelLock above 0 the locked orders are
// included, otherwise the entrust numbers in lockEntrust are skipped: of A, B and C with B locked,
// 0 cancels A and C, 1 cancels all three.
void AgwEntrust::SlotCancelAllOrder(QVariant lockEntrust, int cancelLock)
{
    qCDebug(lcEngine).noquote() << "start AgwEntrust::CancelAllOrder, lock: " << cancelLock;
    // Held over the whole loop, sends included, because a push filed meanwhile could change the
    // book being walked.
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    // A cancel leaves the book as it is: its reply and the pushes move the rows later.
    const QSet<QString> locked = cancelLock > 0 ? QSet<QString>() : lockEntrust.value<QSet<QString>>();
    for (const auto &byTime : unfinishedOrders)
        for (const auto &entry : byTime.second)
            if (!locked.contains(entry.second.entrustNo))
                cancelOne(entry.second.marketCode, entry.second.entrustNo);
    if (cancelLock > 0)
        qCDebug(lcEngine) << "end AgwEntrust::CancelAllOrder.";
    else
        qCDebug(lcEngine) << "end AgwEntrust::CancelAllOrder";
}

// Asks the gateway for the largest quantity of one security and remembers the query by its
// sequence number, so that SlotMaxOrderUpdated can attach the answer. The security becomes the
// current securityKey even if the query is not sent.
void AgwEntrust::SlotReqMaxEntrust(
    int market_id, int mmfx, QString zqdm, QString wtjg, int bussiness_type, bool labelsOnly)
{
    securityKey = zqdm + QLatin1Char('.') + QString::number(market_id);
    TSQueryMaxOrderQtyField request {};
    fillCommon(request.requestParams, market_id, false);
    request.marketCode = TSMarketCodeEnum(market_id);
    request.orderType = TSOrderTypeEnum(2);
    fillText(request.securityCode, zqdm);

    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(securityKey, info);
    if (mmfx == 2 && RecordText::toQString(info.SecuritySubType) == QLatin1String("05001")) {
        // Selling a reverse-repo code lends money: the counter asks for the repo side at the nominal price.
        request.businessType = TSBusinessTypeEnum(2);
        request.side = TSSideEnum(4);
        request.price = market_id == 101 ? 1000.0 : 100.0;
    } else {
        request.businessType = TSBusinessTypeEnum(bussiness_type);
        request.side = TSSideEnum(mmfx);
        request.price = wtjg.toDouble();
    }
    // On a down link the transport drops the query without a word, and on a frozen one the session drops it: no
    // answer comes to either, so it is not waited for. One out when the link drops is forgotten on its notice.
    const bool handedOver = VexBizLogic::GetInstance()->isTradeLinkUp()
        && handOver(request, &VexBizLogic::sendQueryMaxOrderQtyReq, "maximum-quantity query");
    MaxQtyRequest entry;
    // Taken from the finished request, not from the arguments: a reverse-repo sale passed in as
    // side 2 is remembered, and reported as unanswered, with side 4.
    entry.side = int(request.side);
    entry.securityCode = RecordText::toStdString(request.securityCode);
    entry.marketCode = market_id;
    entry.labelsOnly = labelsOnly;
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        // Counted down whether or not the query went out, and held at 0.
        queriesOnTheWay = std::max(0, queriesOnTheWay - 1);
        // The key is the clientSeqId that fillCommon wrote as text, read back as a number;
        // SlotMaxOrderUpdated searches for the same number.
        if (handedOver)
            maxQtyRequests[QByteArray(request.requestParams.clientSeqId).toULongLong()] = entry;
    }
    // A Return in the price field may be waiting for this answer: it goes on without one.
    if (!handedOver && !labelsOnly)
        emit sig_maxOrderUnanswered(entry.side, QString::fromStdString(entry.securityCode), entry.marketCode);
}

// Stores the answer in the remembered query and signals its id alone, so the quantity is to be
// read from maxQtyRequests. Answers for another account or an unknown id are dropped.
void AgwEntrust::SlotMaxOrderUpdated(QVariantMap data)
{
    if (data.value(KEY_FUND_ACCOUNT).toString().toStdString() != fundAccountId)
        return;
    const uint64_t id = data.value(KEY_CLIENT_SEQ_ID).toULongLong();
    const int64_t theoretical = counterQuantity(data.value(KEY_THEORETICAL_ORDER_QTY));
    const int64_t maximum = counterQuantity(data.value(KEY_MAX_ORDER_QTY));
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    auto it = maxQtyRequests.find(id);
    if (it == maxQtyRequests.end())
        return;
    // Credit sides take the maximum, the others the theoretical quantity. With 1000 theoretical
    // and 800 maximum, side 13 gets 800 and side 1 gets 1000.
    it->second.quantity = isCreditSide(it->second.side) ? maximum : theoretical;
    // Sent with agwOrderMutex held, so a receiver called directly must not lock it again.
    emit sig_maxOrderUpdate(int64_t(id));
}

// Looks in the credit or the spot orders according to creditAccount; false means the store has no
// such order.
bool AgwEntrust::readOrder(const QString &entrustNo, TSEntrustEntityField &order) const
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString account = QString::fromStdString(fundAccountId);
    const QString trade = QString::fromStdString(tradeAccount);
    if (creditAccount)
        return store->GetKalCreditOrderByOrderID(trade, account, entrustNo, order) != 0;
    return store->GetKalOrderByOrderID(trade, account, entrustNo, order) != 0;
}

// Overwrites the row with the order's current state. With nameOnlyWhenFound a failed name lookup
// keeps the name already in the row; without it the name is cleared.
void AgwEntrust::fillRowFromOrder(AgwOrderRow &row, const TSEntrustEntityField &order, bool nameOnlyWhenFound) const
{
    row.entrustNo = RecordText::toQString(order.entrustNo);
    row.securityCode = RecordText::toQString(order.securityCode);
    row.stockAcc = RecordText::toQString(order.stockAcc);
    row.marketCode = int(order.marketCode);
    row.ordStatus = int(order.ordStatus);
    row.kalOrderNo = RecordText::toStdString(order.kalOrderNo);
    TSMdcSecurityInfoField info {};
    const QString key = row.securityCode + QLatin1Char('.') + QString::number(row.marketCode);
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) == 1)
        row.securityName = RecordText::toQString(info.StockName);
    else if (!nameOnlyWhenFound)
        row.securityName.clear();
    row.marketText = marketTextOf(row.marketCode);
    row.sideText = TradeApiConvert::convertTSSideEnumToString(order.side);
    row.statusText = TradeApiConvert::convertTSOrderStatusEnumToString(order.ordStatus);
    row.entrustQuantity = int64_t(order.entrustQuantity);
    row.entrustPrice = order.entrustPrice;
    row.cumQty = int64_t(order.cumQty);
    row.dealAmount = order.dealAmount;
    row.dealPrice = order.dealPrice;
    // Starts at 0; applyStatusRule sets it for the statuses that leave a rest.
    row.cancelQuantity = 0;
    // Together with kalOrderNo this is the row's key in the books, so a caller must save the old
    // pair before calling.
    row.insertTime = int64_t(order.InsertTime);
}

// Merges the store's orders into the books; rows that the store does not return stay where they
// are.
void AgwEntrust::SlotQueryAllOrder()
{
    QList<TSEntrustEntityField> orders;
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString account = QString::fromStdString(fundAccountId);
    const QString trade = QString::fromStdString(tradeAccount);
    if (creditAccount)
        store->GetKalCreditOrdersByAccount(trade, account, orders);
    else
        store->GetKalOrdersByAccount(trade, account, orders);

    // Taken after the store has been read, so pushes and readers wait only for the filing.
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    for (const TSEntrustEntityField &order : orders) {
        if (int(order.orderSource) != kDeskOrderSource)
            continue;
        AgwOrderRow row;
        fillRowFromOrder(row, order, false);
        // An order whose side has no text is not shown.
        if (row.sideText.isEmpty())
            continue;
        auto cached = orderRowCache.find(row.entrustNo);
        std::pair<int64_t, std::string> previous;
        const bool known = cached != orderRowCache.end();
        // The old key is copied out before the cache entry is overwritten below; applyStatusRule
        // needs it to remove the row from its former place.
        if (known)
            previous = { cached->second.insertTime, cached->second.kalOrderNo };
        applyStatusRule(row, known ? &previous : nullptr);
        orderRowCache[row.entrustNo] = row;
    }
    emit sig_allOrderUpdate();
}

// Handles order, trade and reply notices alike: takes the entrust number from the data, reads the
// order from the store and files its row again. The display follows later through ordersDirty.
void AgwEntrust::SlotTradePush(QVariantMap data)
{
    if (data.value(KEY_FUND_ACCOUNT).toString().toStdString() != fundAccountId)
        return;
    const QString entrustNo = data.value(KEY_ENTRUST_NO).toString();
    if (data.value(KEY_REMOVED).toBool()) {
        // The gateway no longer reports the order: its row leaves both tables.
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        const auto cached = orderRowCache.find(entrustNo);
        if (cached == orderRowCache.end())
            return;
        // The row may be in either book or in both, so both are tried; eraseKey does nothing for a
        // missing key.
        eraseKey(unfinishedOrders, cached->second.insertTime, cached->second.kalOrderNo);
        eraseKey(finishedOrders, cached->second.insertTime, cached->second.kalOrderNo);
        orderRowCache.erase(cached);
        ordersDirty = true;
        return;
    }
    TSEntrustEntityField order {};
    readOrder(entrustNo, order);
    if (entrustNo.isEmpty() || int(order.orderSource) != kDeskOrderSource)
        return;

    std::lock_guard<std::mutex> lock(agwOrderMutex);
    // Must come before the next statement, since operator[] creates the entry and the order would
    // then always look known.
    const bool known = orderRowCache.count(entrustNo) != 0;
    AgwOrderRow &row = orderRowCache[entrustNo];
    row.sideText = TradeApiConvert::convertTSSideEnumToString(order.side);
    row.statusText = TradeApiConvert::convertTSOrderStatusEnumToString(order.ordStatus);
    if (row.sideText.isEmpty())
        return;
    // The key the row was filed under before this push: a changed insert time must move the row, not copy it.
    const std::pair<int64_t, std::string> previous { row.insertTime, row.kalOrderNo };
    fillRowFromOrder(row, order, true);
    applyStatusRule(AgwOrderRow(row), known ? &previous : nullptr);
    ordersDirty = true;
}

// Also removes an insert time that has no orders left, so the book holds no empty groups.
void AgwEntrust::eraseKey(AgwOrderBook &book, int64_t insertTime, const std::string &kalOrderNo)
{
    auto byTime = book.find(insertTime);
    if (byTime == book.end())
        return;
    byTime->second.erase(kalOrderNo);
    if (byTime->second.empty())
        book.erase(byTime);
}

// Files a row in the unfinished book, the finished book or both, by its status. The pointer is
// null for an order seen for the first time; otherwise it names the key of the last filing.
// Callers hold agwOrderMutex.
void AgwEntrust::applyStatusRule(const AgwOrderRow &source, const std::pair<int64_t, std::string> *previous)
{
    AgwOrderRow row = source;
    const int status = row.ordStatus;
    enum Action { None, Unfinished, Both, Finished, FinishedWithRest };
    Action action = None;
    switch (status) {
    case 4:
    case 7:
    case 12:
        action = Both;
        break;
    case 0:
    case 1:
    case 2:
    case 3:
    case 11:
    case 13:
    case 15:
    case 16:
        action = Unfinished;
        break;
    case 6:
    case 8:
    case 10:
    case 17:
    case 18:
        action = FinishedWithRest;
        break;
    case 9:
    case 14:
    case -1:
        action = Finished;
        break;
    // A status not listed above leaves both books as they are.
    default:
        return;
    }
    // The books are keyed by insert time and kalOrderNo. If a row filed under time 0 comes back
    // with 93000, the entry under 0 is removed first, or the order would be listed twice.
    if (previous && (previous->first != row.insertTime || previous->second != row.kalOrderNo)) {
        eraseKey(unfinishedOrders, previous->first, previous->second);
        eraseKey(finishedOrders, previous->first, previous->second);
    }
    switch (action) {
    case Both:
        finishedOrders[row.insertTime][row.kalOrderNo] = row;
        unfinishedOrders[row.insertTime][row.kalOrderNo] = row;
        break;
    case Unfinished:
        unfinishedOrders[row.insertTime][row.kalOrderNo] = row;
        break;
    case FinishedWithRest:
        // What was ordered but not filled counts as cancelled: 1000 ordered with 300 filled gives
        // 700. It is set on the local copy, so the row in orderRowCache keeps 0.
        row.cancelQuantity = row.entrustQuantity - row.cumQty;
        finishedOrders[row.insertTime][row.kalOrderNo] = row;
        eraseKey(unfinishedOrders, row.insertTime, row.kalOrderNo);
        break;
    case Finished:
        finishedOrders[row.insertTime][row.kalOrderNo] = row;
        // A finished order must leave the unfinished book, or SlotCancelAllOrder would go on
        // sending cancels for it.
        eraseKey(unfinishedOrders, row.insertTime, row.kalOrderNo);
        break;
    case None:
        break;
    }
}

// Switches to another fund account. Orders and queries of the former one are dropped, and the new
// account's orders appear after SlotQueryAllOrder or a push.
void AgwEntrust::SlotChangeFundAccountId(QString fund_account_id)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    fundAccountId = fund_account_id.toStdString();
    tradeAccount = store->GetTradeAccountByFundAccount(fund_account_id).toStdString();
    creditAccount = store->GetFundAccountType(fund_account_id) == TSFundAccountType(7);
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        unfinishedOrders.clear();
        finishedOrders.clear();
        // A new map starts again with few buckets, where clear() may keep the grown table.
        orderRowCache = std::unordered_map<QString, AgwOrderRow>(8);
        orderRowCache.max_load_factor(1.0f);
        // An answer still to come for an earlier query then finds no entry.
        maxQtyRequests.clear();
    }
    // Sent after the lock is released, so a receiver may lock the books and read them.
    emit sig_accountChanged();
}

void AgwEntrust::SlotTradeLinkStatus(QVariantMap data)
{
    if (data.value(KEY_CONNECTED).toBool())
        return;
    // The answers of the queries out on the dropped link can no longer come; a Return waiting for one goes on.
    std::vector<MaxQtyRequest> lost;
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        // Queries made for labels alone have no Return waiting on them and are dropped without a
        // signal.
        for (const auto &entry : maxQtyRequests)
            if (!entry.second.labelsOnly)
                lost.push_back(entry.second);
        maxQtyRequests.clear();
    }
    // The queries were copied out under the lock and are reported after it, so that receivers may
    // take agwOrderMutex themselves.
    for (const MaxQtyRequest &entry : lost)
        emit sig_maxOrderUnanswered(entry.side, QString::fromStdString(entry.securityCode), entry.marketCode);
}

void AgwEntrust::SlotFundPush(QVariantMap data)
{
    if (data.value(KEY_FUND_ACCOUNT).toString().toStdString() != fundAccountId)
        return;
    // Goes first, so that the new figures are out before sig_fundPushed tells that the cash may
    // have moved.
    SlotFundUpdate();
    // A revaluation of the positions at new prices leaves the cash as it was; it comes with each quote.
    if (data.value(KEY_MSG_TYPE).toString() != EVT_FUND_ASSETS_UPDATED)
        emit sig_fundPushed();
}

// Reads the funds from the store and sends them on. If there is no record, zeros go out, so that
// the figures of a former account do not stay on display.
void AgwEntrust::SlotFundUpdate()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString account = QString::fromStdString(fundAccountId);
    if (creditAccount) {
        if (store->GetKalCreditFundByFundAccount(account, creditFund) == 1)
            emit sig_creditFundUpdate(creditFund.Available, creditFund.CreditAvailable, creditFund.CreditStockFrozen);
        else
            emit sig_creditFundUpdate(0, 0, 0);
    } else {
        if (store->GetKalFundByFundAccount(account, 0, fund) == 1)
            emit sig_fundUpdate(fund.shAvailable, fund.szAvailable);
        else
            emit sig_fundUpdate(0, 0);
    }
}

// A second call changes nothing. The timer becomes a child of this object, so the slot must run in
// the object's own thread, where the timeouts then arrive too.
void AgwEntrust::SlotNewTimer()
{
    if (orderTimer)
        return;
    orderTimer = new QTimer(this);
    connect(orderTimer, &QTimer::timeout, this, &AgwEntrust::SlotOrderTimerTimeout);
    orderTimer->start(m_timerInterval);
}

// Gathers pushes: ten within one interval lead to one sig_orderUpdate, and a quiet interval to
// none.
void AgwEntrust::SlotOrderTimerTimeout()
{
    if (!ordersDirty)
        return;
    // Cleared before the signal, so that a change made while it is being handled is kept for the
    // next timeout.
    ordersDirty = false;
    emit sig_orderUpdate();
}
