/*
 * Keeps the client's in-memory picture of orders, executions, positions, funds, credit data, algo
 * tasks, new-share lists and reference lists, mostly keyed by account. Incoming records are turned
 * into text keys and then stored, either replacing the old record or, for orders and algo tasks,
 * merged only when judged newer, because messages about one order can arrive out of order. A
 * stored order or task then updates an index of unfinished numbers, and a newly inserted execution
 * feeds running totals per order. The plain maps are guarded by read-write locks, and lookups copy
 * records out, so a caller holds no reference into a map once the lock is gone.
 */
#include "internal/BusinessDataCache.h"

#include "internal/FieldText.h"

#include <QDateTime>
#include <QReadLocker>
#include <QWriteLocker>

#include <cstring>

namespace {

// Amounts closer than this count as equal, as everywhere in the client.
constexpr double kAmountEpsilon = 0.0001;

// "%1.%2" and "%1_%2" in one pass, so that a '%' inside a record text is never taken for a place marker.
QString joinKey(const QString &first, QChar separator, const QString &second)
{
    return first + separator + second;
}

// Builds the key of the per-security records: code 600000 in market 1 gives "600000.1". The number
// after the last dot holds no dot itself, so two different pairs cannot produce the same key.
QString securityKey(const QString &code, int market)
{
    return joinKey(code, QLatin1Char('.'), QString::number(market));
}

// One fund account can hold a fund record for each system type, so both go into the key: account
// F01 with system type 2 gives "F01_2". Every access to the fund map and its timestamps must build
// the key here, or it will miss the entry.
QString fundKey(const QString &fundAccount, int systemType)
{
    return joinKey(fundAccount, QLatin1Char('_'), QString::number(systemType));
}

// Merge step for families where the last writer wins. It returns true in every case, so a record
// identical to the stored one still counts as taken over.
template <typename Record> bool replaceRecord(Record &stored, const Record &incoming)
{
    stored = incoming;
    return true;
}

// Takes over only what changes during an order's life; fields not named here keep the value of the
// first record stored. Call it only after orderIsNewer has accepted the incoming record, as it
// does not compare anything itself.
void mergeOrder(TSEntrustEntityField &stored, const TSEntrustEntityField &incoming)
{
    stored.ordStatus = incoming.ordStatus;
    stored.cumQty = incoming.cumQty;
    stored.leftQty = incoming.leftQty;
    stored.algoTaskNo = incoming.algoTaskNo;
    stored.dealAmount = incoming.dealAmount;
    // An update without a price must not wipe out the price already known, so only a positive one
    // is taken.
    if (incoming.dealPrice > 0)
        stored.dealPrice = incoming.dealPrice;
    // A reason code of 0 likewise leaves an earlier code standing.
    if (incoming.rejectReasonCode != 0)
        stored.rejectReasonCode = incoming.rejectReasonCode;
    copyRecordText(stored.ordRejReason, incoming.ordRejReason);
    // The stock account is filled in once, from the first update that follows an empty one, and is
    // not replaced later.
    if (stored.stockAcc[0] == '\0')
        copyRecordText(stored.stockAcc, incoming.stockAcc);
}

// Counterpart of mergeOrder for algo tasks, to be called after algoTaskIsNewer has agreed. Unlike
// there, average price, remark and reject reason are overwritten even when the incoming ones are
// zero or empty; only the two time texts below are protected.
void mergeAlgoTask(TSAlgoTaskEntityField &stored, const TSAlgoTaskEntityField &incoming)
{
    stored.taskStatus = incoming.taskStatus;
    // An empty entrust or stop time means the update carries none, so the stored one stays.
    if (incoming.entrustTime[0] != '\0')
        std::memcpy(stored.entrustTime, incoming.entrustTime, sizeof stored.entrustTime);
    if (incoming.instanceStopTime[0] != '\0')
        std::memcpy(stored.instanceStopTime, incoming.instanceStopTime, sizeof stored.instanceStopTime);
    stored.timeStart = incoming.timeStart;
    stored.timeEnd = incoming.timeEnd;
    stored.leftQty = incoming.leftQty;
    stored.cumQty = incoming.cumQty;
    stored.avgPrice = incoming.avgPrice;
    stored.transactTime = incoming.transactTime;
    std::memcpy(stored.remark, incoming.remark, sizeof stored.remark);
    stored.rejectReasonCode = incoming.rejectReasonCode;
    std::memcpy(stored.ordRejReason, incoming.ordRejReason, sizeof stored.ordRejReason);
}

// Decides whether a new credit balance is worth announcing: one listed amount moving by more than
// kAmountEpsilon is enough. Available going from 100.0 to 100.00005 is no change, while 100.0 to
// 100.01 is one. An amount missing from this list can change without being reported, so a new
// field that matters has to be added here.
bool creditFundChanged(const TSCreditBalanceInfoField &a, const TSCreditBalanceInfoField &b)
{
#define VEX_DIFFERS(field) (qAbs(a.field - b.field) > kAmountEpsilon)
    // CreditTotalValue is left out on purpose: a change in it alone is not announced.
    return VEX_DIFFERS(Available) || VEX_DIFFERS(CashAssets) || VEX_DIFFERS(totalAssets) || VEX_DIFFERS(netAssets)
        || VEX_DIFFERS(totalDebt) || VEX_DIFFERS(NonLiquidAvailable) || VEX_DIFFERS(WithdrawQuota)
        || VEX_DIFFERS(CreditFundDebt) || VEX_DIFFERS(CreditFund) || VEX_DIFFERS(CreditFundFrozen)
        || VEX_DIFFERS(CreditStockDebt) || VEX_DIFFERS(CreditStock) || VEX_DIFFERS(CreditStockFrozen)
        || VEX_DIFFERS(CreditStockUsed) || VEX_DIFFERS(CreditStockAvailable) || VEX_DIFFERS(CreditInterestProcess)
        || VEX_DIFFERS(CreditInterestUnpay) || VEX_DIFFERS(TotalLimit) || VEX_DIFFERS(TotalAvailableQuota)
        || VEX_DIFFERS(StockLimit) || VEX_DIFFERS(StockAvailableQuota) || VEX_DIFFERS(FundLimit)
        || VEX_DIFFERS(FundAvailableQuota) || VEX_DIFFERS(CreditAvailable) || VEX_DIFFERS(GuaranteeRate);
#undef VEX_DIFFERS
}

} // namespace

// Seeds the batch counter with the seconds passed since local midnight, so that a restart later on
// the same day normally begins above the numbers of an earlier run. Started at 09:30:00 on a day
// without a clock change, the seed is 9 * 3600 + 30 * 60 = 34200.
BusinessDataCache::BusinessDataCache()
    : m_strategyConfig {}
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight(now.date(), QTime(0, 0));
    // The clamp to 0 comes before the cast: a negative difference turned into an unsigned number
    // would become a huge seed.
    m_algoBatchNo = static_cast<quint64>(qMax<qint64>(0, now.toSecsSinceEpoch() - midnight.toSecsSinceEpoch()));
}

BusinessDataCache &BusinessDataCache::instance()
{
    // Built on the first call, and the language guarantees that concurrent first calls create just
    // one object. The batch number seed therefore dates from first use, not from program start.
    static BusinessDataCache cache;
    return cache;
}

// Empties the order, execution, position, contract, margin and algo task families. Fund records,
// new-share lists and reference lists are not touched.
void BusinessDataCache::clearPagedFamilies()
{
    m_deals.clear();
    m_orders.clear();
    m_shares.clear();
    m_fContracts.clear();
    m_sContracts.clear();
    m_marginLimits.clear();
    m_marginSubjects.clear();
    m_creditDeals.clear();
    m_creditOrders.clear();
    m_algoTasks.clear();
}

// Increments before returning, so the seed itself is not handed out: after a seed of 34200 the
// first batch number is 34201.
quint64 BusinessDataCache::nextAlgoBatchNo()
{
    return ++m_algoBatchNo;
}

// Lists the statuses in which an order is still open; a code not listed, including an unknown one,
// counts as finished. addOrder uses the answer to drop an order from the unfinished index, so a
// new open status must be added here or its orders vanish from that list.
bool BusinessDataCache::isFinishStatus(int orderStatus)
{
    switch (orderStatus) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
        return false;
    default:
        return true;
    }
}

// Same scheme as isFinishStatus, with the algo task's own status numbers: the open ones are listed
// and an unknown code counts as finished. The two number sets differ, for example 19 is open here
// and finished there.
bool BusinessDataCache::isAlgoTaskFinished(int taskStatus)
{
    switch (taskStatus) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 19:
    case 20: // paused with its child orders cancelled: it may still be resumed
        return false;
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Orders

bool BusinessDataCache::orderIsNewer(const TSEntrustEntityField &incoming, const TSEntrustEntityField &stored)
{
    // The filled quantity can only grow, so a larger one proves the message is later whatever its
    // status says. With 300 filled in the store, a message with 500 wins even over a closing
    // status.
    if (incoming.cumQty > stored.cumQty)
        return true;
    // From here on the filled quantity gives no proof and the status numbers decide. An equal
    // status brings nothing new.
    const int in = static_cast<int>(incoming.ordStatus);
    const int st = static_cast<int>(stored.ordStatus);
    if (in == st)
        return false;
    // Statuses 0 and 1 are the starting ones: stored, they give way to any different status, and
    // below, incoming, they cannot push back an order that has moved on.
    if (st == 0 || st == 1)
        return true;
    if (in == 0 || in == 1)
        return false;
    // These statuses end the order, so once stored they stay, and when incoming they win over the
    // remaining ones. Testing the stored side first means that of two different closing statuses
    // the first one is kept.
    const auto closing = [](int status) { return status == 8 || status == 14 || status == 17 || status == 18; };
    if (closing(st))
        return false;
    if (closing(in))
        return true;
    // Among the rest the higher number counts as later: stored 2 and incoming 3 is newer, stored 3
    // and incoming 2 is not.
    return in > st;
}

// Derives the two keys from the record and hands over to the overload below; use this one when the
// caller has not converted the texts already.
int BusinessDataCache::addOrder(const TSEntrustEntityField &order, bool credit)
{
    return addOrder(order, credit, recordText(order.custId), recordText(order.entrustNo));
}

// Stores or merges an order and returns 1 when the stored state changed by a newer record, 0 when
// the old state was kept. Account and order number are passed in to spare a second conversion, and
// they must equal the texts in the record, since they serve as keys for both the family and the
// index.
int BusinessDataCache::addOrder(
    const TSEntrustEntityField &order, bool credit, const QString &account, const QString &entrustNo)
{
    // Checked in debug builds only; in a release build a mismatch would file the order under the
    // wrong key.
    Q_ASSERT(account == recordText(order.custId) && entrustNo == recordText(order.entrustNo));
    // An order enters the unfinished index only if it has a number and the lowest bit of
    // externFlag is set: 3 passes, 2 does not. Order source 11 keeps ordinary orders out, but not
    // credit ones. Orders that fail the test are still stored.
    const bool indexed
        = (credit || static_cast<int>(order.orderSource) != 11) && !entrustNo.isEmpty() && (order.externFlag & 1) != 0;

    const auto merge = [](TSEntrustEntityField &stored, const TSEntrustEntityField &incoming) {
        // The decision is taken before any field is changed, because mergeOrder overwrites the
        // quantity and status that orderIsNewer compares.
        const bool newer = orderIsNewer(incoming, stored);
        if (newer)
            mergeOrder(stored, incoming);
        // A missing order type is filled in even from a record that is not newer. The lambda still
        // answers false then, so this addition alone is not reported as an update.
        if (static_cast<int>(stored.orderType) == 0)
            stored.orderType = incoming.orderType;
        return newer;
    };
    // The index follows the stored record under the record's own lock, so two writers racing on one order
    // leave it listed exactly when the state that won is unfinished.
    const auto index = [&](const TSEntrustEntityField &stored, StoreOutcome outcome) {
        // The finished state is read from the stored record, not the incoming one, since after a
        // merge it is the stored status that counts.
        if (indexed && outcome != StoreOutcome::Kept)
            m_unfinishedOrders.update(account, entrustNo, isFinishStatus(static_cast<int>(stored.ordStatus)));
    };
    const StoreOutcome outcome = orders(credit).store(account, entrustNo, order, merge, index);
    return outcome == StoreOutcome::Kept ? 0 : 1;
}

// Passing true as the finished state takes the number off the unfinished list. Ordinary and credit
// orders share that one index, so the same call serves both. Nothing is done to the index when no
// such order was stored.
int BusinessDataCache::removeOrder(const QString &fundAccount, const QString &entrustNo, bool credit)
{
    if (!orders(credit).remove(fundAccount, entrustNo))
        return 0;
    m_unfinishedOrders.update(fundAccount, entrustNo, true);
    return 1;
}

// Walks the account's orders and appends the matches to out without clearing it. The result is 1
// even when nothing matches, so callers must look at the list.
int BusinessDataCache::ordersBySecurityCode(bool credit, const QString &fundAccount, int market,
    const QString &securityCode, QList<TSEntrustEntityField> &out) const
{
    // Converted once before the walk, so each order needs only a byte comparison.
    const QByteArray code = securityCode.toUtf8();
    const auto &family = credit ? m_creditOrders : m_orders;
    family.forEach(fundAccount, [&](const TSEntrustEntityField &order) {
        if (static_cast<int>(order.marketCode) == market && recordBytes(order.securityCode) == code)
            out.append(order);
    });
    return 1;
}

// Delivers order numbers, not records; the records themselves have to be looked up in the order
// family.
int BusinessDataCache::unfinishedOrders(const QString &fundAccount, QList<QString> &out) const
{
    return m_unfinishedOrders.all(fundAccount, out) ? 1 : 0;
}

int BusinessDataCache::unfinishedOrdersPage(
    const QString &fundAccount, unsigned int pageNo, unsigned int pageSize, QList<QString> &out) const
{
    return m_unfinishedOrders.page(fundAccount, pageNo, pageSize, out) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Executions

int BusinessDataCache::addDeal(const TSExecutionEntityField &deal, bool credit)
{
    const StoreOutcome outcome = deals(credit).store(recordText(deal.custId), recordText(deal.dealNo), deal,
        replaceRecord<TSExecutionEntityField>, [](const TSExecutionEntityField &, StoreOutcome) {});
    if (outcome != StoreOutcome::Inserted)
        return 0;
    addEntrustAmountByDeal(deal);
    return 1;
}

// Keeps the running quantity, amount and average price of one order across its executions. It adds
// whatever it is given, so the caller must filter out repeats first, as addDeal does.
void BusinessDataCache::addEntrustAmountByDeal(const TSExecutionEntityField &deal)
{
    const QString key = joinKey(recordText(deal.custId), QLatin1Char('_'), recordText(deal.entrustNo));
    QWriteLocker lock(&m_entrustAmountLock);
    auto it = m_entrustAmounts.find(key);
    // The first execution of an order starts from an all-zero total, which makes the average below
    // come out as that execution's own price.
    if (it == m_entrustAmounts.end())
        it = m_entrustAmounts.insert(key, TSEntrustAmountByDealField {});
    TSEntrustAmountByDealField &total = it.value();
    // The old quantity and price are held in locals because both are needed for the new average.
    // The average is weighted by quantity: 100 at 10.00 followed by 300 at 12.00 gives (12 * 300 +
    // 10 * 100) / 400 = 11.50.
    const double quantity = total.totalDealQty;
    const double price = total.avgDealPrice;
    const double dealQuantity = deal.dealQuantity;
    const double sumQuantity = quantity + dealQuantity;
    // Executions of quantity 0 leave the average as it was instead of turning it into NaN.
    if (sumQuantity != 0)
        total.avgDealPrice = (deal.dealPrice * dealQuantity + price * quantity) / sumQuantity;
    total.totalDealQty = sumQuantity;
    total.totalDealAmount = total.totalDealAmount + deal.dealAmount;
}

// Must build the key the same way as addEntrustAmountByDeal. False means no execution was counted
// for the order, and out is left as it was.
bool BusinessDataCache::entrustAmountByDeal(
    const QString &account, const QString &entrustNo, TSEntrustAmountByDealField &out) const
{
    const QString key = joinKey(account, QLatin1Char('_'), entrustNo);
    QReadLocker lock(&m_entrustAmountLock);
    auto it = m_entrustAmounts.constFind(key);
    if (it == m_entrustAmounts.constEnd())
        return false;
    out = it.value();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Positions

void BusinessDataCache::addShare(const TSShareEntityField &share)
{
    // Positions are kept per account and "code.market" key, so the same code in two markets makes
    // two positions.
    m_shares.store(recordText(share.fundAccount),
        securityKey(recordText(share.securityCode), static_cast<int>(share.marketCode)), share,
        replaceRecord<TSShareEntityField>, [](const TSShareEntityField &, StoreOutcome) {});
}

// The symbol has to be in the "code.market" form that addShare stores under, such as "600000.1"; a
// bare security code finds nothing.
int BusinessDataCache::removeShare(const QString &fundAccount, const QString &symbol)
{
    return m_shares.remove(fundAccount, symbol) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Funds

void BusinessDataCache::addFund(const VexKalFund &fund)
{
    const QString key = fundKey(recordText(fund.fundAccount), fund.SystemType);
    QWriteLocker lock(&m_fundLock);
    m_funds.insert(key, fund);
}

int BusinessDataCache::fund(const QString &fundAccount, int systemType, VexKalFund &out) const
{
    const QString key = fundKey(fundAccount, systemType);
    QReadLocker lock(&m_fundLock);
    auto it = m_funds.constFind(key);
    if (it == m_funds.constEnd())
        return 0;
    out = it.value();
    return 1;
}

// Appends to the list and returns 1 even when no fund is stored.
int BusinessDataCache::funds(QList<VexKalFund> &out) const
{
    QReadLocker lock(&m_fundLock);
    out += m_funds.values();
    return 1;
}

// Lets callers drop fund data that is out of date. With 100 stored, 99 is refused and leaves 100
// in place, while 100 again or 101 is accepted. The first timestamp of a key is accepted whatever
// its value.
bool BusinessDataCache::updateFundTimestamp(const QString &fundAccount, int systemType, unsigned long long timestamp)
{
    const QString key = fundKey(fundAccount, systemType);
    QWriteLocker lock(&m_fundLock);
    auto it = m_fundTimestamps.find(key);
    if (it != m_fundTimestamps.end() && it.value() > timestamp)
        return false;
    m_fundTimestamps.insert(key, timestamp);
    return true;
}

// Writes the balance side of a fund record and creates the record if needed. The market values,
// TotalAssets and CashAssets are left out, so a balance update does not wipe a valuation made
// earlier.
int BusinessDataCache::updateFundBalance(const VexKalFund &fund, VexKalFund *stored)
{
    const QString key = fundKey(recordText(fund.fundAccount), fund.SystemType);
    QWriteLocker lock(&m_fundLock);
    auto it = m_funds.find(key);
    if (it == m_funds.end())
        it = m_funds.insert(key, VexKalFund {});
    VexKalFund &record = it.value();
    std::memcpy(record.fundAccount, fund.fundAccount, sizeof record.fundAccount);
    std::memcpy(record.tradeAccount, fund.tradeAccount, sizeof record.tradeAccount);
    record.SystemType = fund.SystemType;
    record.PartitionType = fund.PartitionType;
    record.fundBalance = fund.fundBalance;
    record.shFundBalance = fund.shFundBalance;
    record.szFundBalance = fund.szFundBalance;
    record.available = fund.available;
    record.shAvailable = fund.shAvailable;
    record.szAvailable = fund.szAvailable;
    record.withdrawQuota = fund.withdrawQuota;
    record.shwithdrawQuota = fund.shwithdrawQuota;
    record.szwithdrawQuota = fund.szwithdrawQuota;
    record.frozenCash = fund.frozenCash;
    record.hkAvailableAmount = fund.hkAvailableAmount;
    // The copy is made under the same lock as the change, so the caller sees exactly the state
    // this update left, including the fields it did not write. The other update methods do the
    // same.
    if (stored)
        *stored = record;
    return 1;
}

// Updates an existing record only: for an unknown fund it returns 0 and creates nothing. The
// account texts and the two per-market withdraw quotas keep their stored values, which is where it
// differs from updateFundBalance.
int BusinessDataCache::updateFundBalanceFromPush(const VexKalFund &fund, VexKalFund *stored)
{
    const QString key = fundKey(recordText(fund.fundAccount), fund.SystemType);
    QWriteLocker lock(&m_fundLock);
    auto it = m_funds.find(key);
    if (it == m_funds.end())
        return 0;
    VexKalFund &record = it.value();
    record.SystemType = fund.SystemType;
    record.PartitionType = fund.PartitionType;
    record.fundBalance = fund.fundBalance;
    record.shFundBalance = fund.shFundBalance;
    record.szFundBalance = fund.szFundBalance;
    record.available = fund.available;
    record.shAvailable = fund.shAvailable;
    record.szAvailable = fund.szAvailable;
    record.withdrawQuota = fund.withdrawQuota;
    record.frozenCash = fund.frozenCash;
    record.hkAvailableAmount = fund.hkAvailableAmount;
    if (stored)
        *stored = record;
    return 1;
}

// Writes only the three asset totals, leaving balances and the stock, bond and fund values alone.
// With createIfMissing false an unknown fund gives 0 and stays unknown.
int BusinessDataCache::updateFundAssets(const VexKalFund &fund, bool createIfMissing, VexKalFund *stored)
{
    const QString key = fundKey(recordText(fund.fundAccount), fund.SystemType);
    QWriteLocker lock(&m_fundLock);
    auto it = m_funds.find(key);
    if (it == m_funds.end()) {
        if (!createIfMissing)
            return 0;
        // A record created here carries just its identity and the asset totals; its balances read
        // as 0 until a balance update fills them in.
        VexKalFund created {};
        std::memcpy(created.fundAccount, fund.fundAccount, sizeof created.fundAccount);
        std::memcpy(created.tradeAccount, fund.tradeAccount, sizeof created.tradeAccount);
        created.SystemType = fund.SystemType;
        it = m_funds.insert(key, created);
    }
    VexKalFund &record = it.value();
    record.MarketValue = fund.MarketValue;
    record.TotalAssets = fund.TotalAssets;
    record.CashAssets = fund.CashAssets;
    if (stored)
        *stored = record;
    return 1;
}

// Stores the stock, bond and fund values worked out by the caller. It returns 0 for an unknown
// fund, because there would be no balance to add them to.
int BusinessDataCache::updateFundMarketValues(const QString &fundAccount, int systemType, double stockValue,
    double bondValue, double fundValue, bool creditAccount, VexKalFund *stored)
{
    const QString key = fundKey(fundAccount, systemType);
    QWriteLocker lock(&m_fundLock);
    auto it = m_funds.find(key);
    if (it == m_funds.end())
        return 0;
    VexKalFund &record = it.value();
    // Only credit accounts get their totals computed here. Stock 5000, bonds 1000 and funds 500
    // make a MarketValue of 6500, and with a balance of 2000 TotalAssets becomes 8500. For other
    // accounts both totals keep what was stored, for instance by updateFundAssets.
    if (creditAccount) {
        const double total = bondValue + stockValue + fundValue;
        record.MarketValue = total;
        // Uses the balance stored now, not the one the valuation started from.
        record.TotalAssets = record.fundBalance + total;
    }
    record.StockMarketValue = stockValue;
    record.BondMarketValue = bondValue;
    record.FundMarketValue = fundValue;
    if (stored)
        *stored = record;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Credit data

int BusinessDataCache::addCreditFund(const TSCreditBalanceInfoField &info)
{
    const QString key = recordText(info.fundAccount);
    QWriteLocker lock(&m_creditFundLock);
    auto it = m_creditFunds.find(key);
    // Compared before the insert below, which overwrites the old values. The new record is stored
    // even when it counts as unchanged, so the next comparison is against the latest amounts.
    const int changed = (it == m_creditFunds.end() || creditFundChanged(it.value(), info)) ? 1 : 0;
    m_creditFunds.insert(key, info);
    return changed;
}

int BusinessDataCache::creditFund(const QString &fundAccount, TSCreditBalanceInfoField &out) const
{
    QReadLocker lock(&m_creditFundLock);
    auto it = m_creditFunds.constFind(fundAccount);
    if (it == m_creditFunds.constEnd())
        return 0;
    out = it.value();
    return 1;
}

void BusinessDataCache::addCustCreditInfo(const VexKalCustCreditInfo &info)
{
    const QString key = recordText(info.fundAccount);
    QWriteLocker lock(&m_custCreditLock);
    m_custCredit.insert(key, info);
}

int BusinessDataCache::custCreditInfo(const QString &fundAccount, VexKalCustCreditInfo &out) const
{
    QReadLocker lock(&m_custCreditLock);
    auto it = m_custCredit.constFind(fundAccount);
    if (it == m_custCredit.constEnd())
        return 0;
    out = it.value();
    return 1;
}

// The account comes from the caller and not from the record, unlike in addShare; the key within
// the account has the same "code.market" form.
void BusinessDataCache::addCreditCashPosition(const QString &fundAccount, const TSShareEntityField &share)
{
    m_creditCashPositions.store(fundAccount,
        securityKey(recordText(share.securityCode), static_cast<int>(share.marketCode)), share,
        replaceRecord<TSShareEntityField>, [](const TSShareEntityField &, StoreOutcome) {});
}

// The financing flag selects one of two contract families, and within it the opening serial number
// identifies the contract. Sending the same contract again replaces it and counts as a change,
// since replaceRecord does not compare.
int BusinessDataCache::addContract(bool financing, const QString &fundAccount, const TSContractInfoField &contract)
{
    const StoreOutcome outcome = contracts(financing).store(fundAccount, recordText(contract.openingSerialNum),
        contract, replaceRecord<TSContractInfoField>, [](const TSContractInfoField &, StoreOutcome) {});
    return outcome == StoreOutcome::Kept ? 0 : 1;
}

void BusinessDataCache::addMarginLimitAmount(
    const QString &fundAccount, const TSMarginSecuritiesLendingMinLimitInfoField &limit)
{
    m_marginLimits.store(fundAccount, securityKey(recordText(limit.securityCode), static_cast<int>(limit.marketCode)),
        limit, replaceRecord<TSMarginSecuritiesLendingMinLimitInfoField>,
        [](const TSMarginSecuritiesLendingMinLimitInfoField &, StoreOutcome) {});
}

void BusinessDataCache::addMarginSubjectInfo(const QString &fundAccount, const TSSubjectInfoField &subject)
{
    m_marginSubjects.store(fundAccount,
        securityKey(recordText(subject.securityCode), static_cast<int>(subject.marketCode)), subject,
        replaceRecord<TSSubjectInfoField>, [](const TSSubjectInfoField &, StoreOutcome) {});
}

// ---------------------------------------------------------------------------------------------------------------
// Algo tasks, strategies and configuration

bool BusinessDataCache::algoTaskIsNewer(const TSAlgoTaskEntityField &incoming, const TSAlgoTaskEntityField &stored)
{
    const int in = static_cast<int>(incoming.taskStatus);
    const int st = static_cast<int>(stored.taskStatus);
    if (in == st) {
        // With an unchanged status, only a task that is running or paused in one of these four
        // states can still bring news.
        if (in != 2 && in != 4 && in != 19 && in != 20)
            return false;
        if (incoming.cumQty > stored.cumQty)
            return true;
        // With equal quantities a changed remark is enough for an update. The bytes are compared
        // raw, and the limit never goes beyond the field's own size.
        return incoming.cumQty == stored.cumQty
            && std::memcmp(incoming.remark, stored.remark, qMin<std::size_t>(128, sizeof stored.remark)) != 0;
    }
    if (incoming.cumQty > stored.cumQty)
        return true;
    if (static_cast<quint64>(incoming.transactTime) > static_cast<quint64>(stored.transactTime))
        return true;
    // These statuses end a task and win over any different stored status, even without progress in
    // quantity or time.
    if (in == 8 || in == 9 || in == 14 || in == 18)
        return true;
    // A pause (19, or 20 with the child orders cancelled) and the resume after it.
    if (((in == 19 || in == 20) && st == 2) || (in == 2 && (st == 19 || st == 20)))
        return true;
    // The remaining rules allow only forward steps along 0, 1, 2, 4: stored 2 and incoming 4 is
    // newer, stored 4 and incoming 2 is not. Any other stored status gives way only to the rules
    // above.
    if (st == 0)
        return true;
    if (st == 1 && in != 0)
        return true;
    if (st == 2 && in != 0 && in != 1)
        return true;
    return st == 4 && in != 0 && in != 1 && in != 2;
}

// Works like addOrder: merge if newer, then bring the unfinished index in line with the stored
// status. The result is 1 when the stored task changed and 0 when it was kept.
int BusinessDataCache::addAlgoTask(const TSAlgoTaskEntityField &task)
{
    const QString account = recordText(task.fundAccount);
    const qint64 taskNo = task.algoTaskNo;
    const auto merge = [](TSAlgoTaskEntityField &stored, const TSAlgoTaskEntityField &incoming) {
        if (!algoTaskIsNewer(incoming, stored))
            return false;
        mergeAlgoTask(stored, incoming);
        return true;
    };
    const auto index = [&](const TSAlgoTaskEntityField &stored, StoreOutcome outcome) {
        // A task without a number is stored, but has nothing by which the index could list it.
        if (taskNo != 0 && outcome != StoreOutcome::Kept)
            m_unfinishedAlgoTasks.update(
                account, static_cast<int>(taskNo), isAlgoTaskFinished(static_cast<int>(stored.taskStatus)));
    };
    const StoreOutcome outcome = m_algoTasks.store(account, QString::number(taskNo), task, merge, index);
    return outcome == StoreOutcome::Kept ? 0 : 1;
}

// Counts finished tasks too, and the name must match exactly, including upper and lower case.
int BusinessDataCache::algoTaskCountByName(const QString &fundAccount, const QString &algoName) const
{
    int count = 0;
    m_algoTasks.forEach(fundAccount, [&](const TSAlgoTaskEntityField &task) {
        if (recordText(task.strategyName) == algoName)
            ++count;
    });
    return count;
}

int BusinessDataCache::unfinishedAlgoTasks(const QString &fundAccount, QList<int> &out) const
{
    return m_unfinishedAlgoTasks.all(fundAccount, out) ? 1 : 0;
}

void BusinessDataCache::addAlgoInfo(const QList<TSAlgoStrategyTypeField> &infos)
{
    // An empty list is ignored and does not erase the strategies already known.
    if (infos.isEmpty())
        return;
    QWriteLocker lock(&m_algoInfoLock);
    // Clearing and refilling happen under one write lock, so readers see either the old set or the
    // complete new one. Entries with the same code are collected in one list in the order they
    // arrive.
    m_algoInfos.clear();
    for (const TSAlgoStrategyTypeField &info : infos)
        m_algoInfos[recordText(info.Code)].append(info);
}

// When several entries share the code, the first one received is returned.
int BusinessDataCache::algoInfoByName(const QString &code, TSAlgoStrategyTypeField &out) const
{
    QReadLocker lock(&m_algoInfoLock);
    auto it = m_algoInfos.constFind(code);
    if (it == m_algoInfos.constEnd() || it->isEmpty())
        return 0;
    out = it->first();
    return 1;
}

// With all set, every entry is appended; otherwise just the first of each code, the same one
// algoInfoByName would give. The list is not cleared beforehand.
int BusinessDataCache::algoInfos(QList<TSAlgoStrategyTypeField> &out, bool all) const
{
    QReadLocker lock(&m_algoInfoLock);
    for (const auto &list : m_algoInfos) {
        if (all)
            out += list;
        else if (!list.isEmpty())
            out.append(list.first());
    }
    return 1;
}

void BusinessDataCache::addStrategyApiConfig(const TSQueryStrategyApiConfigReplyField &config)
{
    QWriteLocker lock(&m_strategyConfigLock);
    m_strategyConfig = config;
}

// Copies the configuration out in either case and tells by the result whether it is a real one.
// Before the first addStrategyApiConfig the constructor's zeroed record is delivered together with
// 0.
int BusinessDataCache::strategyApiConfig(TSQueryStrategyApiConfigReplyField &out) const
{
    QReadLocker lock(&m_strategyConfigLock);
    out = m_strategyConfig;
    return m_strategyConfig.isExists ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// New-share lists

void BusinessDataCache::updateNewSharesInfo(const QString &fundAccount, const TSNewSharesInfoField &info)
{
    QWriteLocker lock(&m_newSharesLock);
    QList<TSNewSharesInfoField> &list = m_newShares[fundAccount];
    const QByteArray code = recordBytes(info.securityCode);
    for (TSNewSharesInfoField &stored : list) {
        if (static_cast<int>(stored.marketCode) == static_cast<int>(info.marketCode)
            && static_cast<int>(stored.securityType) == static_cast<int>(info.securityType)
            && recordBytes(stored.securityCode) == code) {
            stored.IssueDate = info.IssueDate;
            stored.MaxVolume = info.MaxVolume;
            stored.MinVolume = info.MinVolume;
            stored.Price = info.Price;
            return;
        }
    }
    list.append(info);
}

// Returns 0 only when the account has no list at all; 1 with nothing appended means that no entry
// has this type. newSharesInfoByMarket answers in the same way.
int BusinessDataCache::newSharesInfoBySecurityType(
    const QString &fundAccount, int securityType, QList<TSNewSharesInfoField> &out) const
{
    QReadLocker lock(&m_newSharesLock);
    auto it = m_newShares.constFind(fundAccount);
    if (it == m_newShares.constEnd())
        return 0;
    for (const TSNewSharesInfoField &info : it.value()) {
        if (static_cast<int>(info.securityType) == securityType)
            out.append(info);
    }
    return 1;
}

int BusinessDataCache::newSharesInfoByMarket(
    const QString &fundAccount, int marketCode, QList<TSNewSharesInfoField> &out) const
{
    QReadLocker lock(&m_newSharesLock);
    auto it = m_newShares.constFind(fundAccount);
    if (it == m_newShares.constEnd())
        return 0;
    for (const TSNewSharesInfoField &info : it.value()) {
        if (static_cast<int>(info.marketCode) == marketCode)
            out.append(info);
    }
    return 1;
}

// The security type is not part of this search, so if two entries differ only in it, the one added
// first is returned.
int BusinessDataCache::newShareInfo(
    const QString &fundAccount, int marketCode, const QString &securityCode, TSNewSharesInfoField &out) const
{
    const QByteArray code = securityCode.toUtf8();
    QReadLocker lock(&m_newSharesLock);
    auto it = m_newShares.constFind(fundAccount);
    if (it == m_newShares.constEnd())
        return 0;
    for (const TSNewSharesInfoField &info : it.value()) {
        if (static_cast<int>(info.marketCode) == marketCode && recordBytes(info.securityCode) == code) {
            out = info;
            return 1;
        }
    }
    return 0;
}

void BusinessDataCache::addNewSharesMatchingNo(const QString &fundAccount, const TSNewSharesMatchingNoInfoField &info)
{
    m_matchingNos.append(fundAccount, info);
}

int BusinessDataCache::newSharesMatchingNo(const QString &fundAccount, QList<TSNewSharesMatchingNoInfoField> &out) const
{
    return m_matchingNos.read(fundAccount, out);
}

// Names no account, so it applies to the numbers of all accounts, unlike the add and read methods.
void BusinessDataCache::clearNewSharesMatchingNo()
{
    m_matchingNos.clear();
}

void BusinessDataCache::addNewSharesWinningLot(const QString &fundAccount, const TSNewWinningLotInfoField &info)
{
    m_winningLots.append(fundAccount, info);
}

int BusinessDataCache::newSharesWinningLot(const QString &fundAccount, QList<TSNewWinningLotInfoField> &out) const
{
    return m_winningLots.read(fundAccount, out);
}

void BusinessDataCache::clearNewSharesWinningLot()
{
    m_winningLots.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Reference lists

int BusinessDataCache::addIssueConstants(const QList<QCIssue> &issues)
{
    QWriteLocker lock(&m_issueLock);
    for (const QCIssue &issue : issues) {
        const QString key = joinKey(recordText(issue.SecurityID), QLatin1Char('.'), recordText(issue.SecurityIDSource));
        if (!m_issues.contains(key))
            m_issues.insert(key, issue);
    }
    return 1;
}

// Returns the number of records and replaces the caller's list. With nothing stored it returns 0
// and leaves that list as it was, so old contents may remain in it.
int BusinessDataCache::issueConstants(QList<QCIssue> &out) const
{
    QReadLocker lock(&m_issueLock);
    if (m_issues.isEmpty())
        return 0;
    out = m_issues.values();
    return out.size();
}

// Expects the joined key used by addIssueConstants, security ID and ID source with a dot between
// them. The parameter hides the helper function of the same name.
int BusinessDataCache::issueConstantBySymbol(const QString &securityKey, QCIssue &out) const
{
    QReadLocker lock(&m_issueLock);
    auto it = m_issues.constFind(securityKey);
    if (it == m_issues.constEnd())
        return 0;
    out = it.value();
    return 1;
}

// Keeps the pair in both directions so that either code can be looked up directly. Each direction
// is checked by itself and its first entry stays: after P1 with B1, adding P1 with B2 leaves P1
// leading to B1, yet makes B2 lead to P1.
void BusinessDataCache::addEtfSecurityInfo(const QString &purchaseRedemptionCode, const QString &buySellCode)
{
    QWriteLocker lock(&m_etfLock);
    if (!m_etfPurToBuy.contains(purchaseRedemptionCode))
        m_etfPurToBuy.insert(purchaseRedemptionCode, buySellCode);
    if (!m_etfBuyToPur.contains(buySellCode))
        m_etfBuyToPur.insert(buySellCode, purchaseRedemptionCode);
}

// Accepts either code of a fund. For the pair P1 and B1, P1 is translated to B1 and B1 comes back
// unchanged; a code in neither map gives a null string. etfPurchaseAndRedemptionCode is the mirror
// image.
QString BusinessDataCache::etfBuyAndSellCode(const QString &code) const
{
    QReadLocker lock(&m_etfLock);
    auto it = m_etfPurToBuy.constFind(code);
    if (it != m_etfPurToBuy.constEnd())
        return it.value();
    return m_etfBuyToPur.contains(code) ? code : QString();
}

QString BusinessDataCache::etfPurchaseAndRedemptionCode(const QString &code) const
{
    QReadLocker lock(&m_etfLock);
    auto it = m_etfBuyToPur.constFind(code);
    if (it != m_etfBuyToPur.constEnd())
        return it.value();
    return m_etfPurToBuy.contains(code) ? code : QString();
}

// Fund account and stock account together identify a relation; a match gets its market and related
// accounts refreshed, anything else is appended. Entries absent from the new list are not removed.
// The lock is the one that also guards the customer credit limits.
void BusinessDataCache::addFundAccRelation(const QList<TSFundAccRelationField> &relations)
{
    QWriteLocker lock(&m_custCreditLock);
    for (const TSFundAccRelationField &relation : relations) {
        bool found = false;
        for (TSFundAccRelationField &stored : m_fundAccRelations) {
            if (sameRecordText(stored.FundAccount, relation.FundAccount)
                && sameRecordText(stored.StockAccount, relation.StockAccount)) {
                stored.marketCode = relation.marketCode;
                std::memcpy(
                    stored.RelativeStockAccount, relation.RelativeStockAccount, sizeof stored.RelativeStockAccount);
                std::memcpy(
                    stored.RelativeFundAccount, relation.RelativeFundAccount, sizeof stored.RelativeFundAccount);
                found = true;
                break;
            }
        }
        if (!found)
            m_fundAccRelations.append(relation);
    }
}

// Clears the caller's list first, so an empty list afterwards means the account has no relation.
void BusinessDataCache::fundAccRelations(const QString &fundAccount, QList<TSFundAccRelationField> &out) const
{
    out.clear();
    QReadLocker lock(&m_custCreditLock);
    for (const TSFundAccRelationField &relation : m_fundAccRelations) {
        if (recordText(relation.FundAccount) == fundAccount)
            out.append(relation);
    }
}
