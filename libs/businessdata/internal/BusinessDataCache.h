/*
 * Holds a user's trading data in memory: the larger record sets in PagedFamily members, the rest
 * in maps, lists and single records. References to the families are handed out, so callers page
 * through, store or remove records directly, while the other containers are reached only through
 * the methods here. The ids of unfinished orders and algo tasks sit in separate indexes beside the
 * families that hold the records. Since the containers lock independently, reading two of them one
 * after the other gives no common snapshot.
 */
#pragma once

#include "VexBusinessRecords.h"
#include "internal/PagedFamily.h"

#include <QList>
#include <QMap>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <atomic>

// Per-account lists that only grow until cleared, under one lock. Clearing empties each list but keeps the
// account, so a later read still finds it.
template <typename Record> class AccountLists
{
public:
    // The first record of an account also creates its list, which is what makes the account known
    // to read(). Nothing is compared with the records already stored, so appending the same record
    // twice keeps it twice.
    void append(const QString &fundAccount, const Record &record)
    {
        QWriteLocker lock(&m_lock);
        m_lists[fundAccount].append(record);
    }

    // Appends the account's records to out; 1 when the account is known, else 0.
    int read(const QString &fundAccount, QList<Record> &out) const
    {
        QReadLocker lock(&m_lock);
        // The search tells an unknown account from one whose list was cleared: the first returns
        // 0, the second adds nothing to out but still returns 1.
        auto it = m_lists.constFind(fundAccount);
        if (it == m_lists.constEnd())
            return 0;
        // The list is extended, not replaced: with two records in out and three stored, the caller
        // gets five back. Pass an empty list to receive this account's records alone.
        out += it.value();
        return 1;
    }

    void clear()
    {
        QWriteLocker lock(&m_lock);
        // The reference is needed: a loop variable held by value would be a copy, and the stored
        // lists would stay full.
        for (auto &list : m_lists)
            list.clear();
    }

private:
    // Mutable because read() is const and still has to take the lock.
    mutable QReadWriteLock m_lock;
    QMap<QString, QList<Record>> m_lists;
};

// Account data of the logged-in user: orders, executions, positions, funds, credit data, algo tasks and the
// reference lists, each container under a read-write lock of its own.
class BusinessDataCache
{
public:
    BusinessDataCache();
    ~BusinessDataCache() = default;
    // The locks and the atomic counter cannot be copied, and the family references handed out
    // below point into this one object.
    BusinessDataCache(const BusinessDataCache &) = delete;
    BusinessDataCache &operator=(const BusinessDataCache &) = delete;

    // The constructor is public too, so code can build further caches, each with containers of its
    // own.
    static BusinessDataCache &instance();

    // Drops every container of the paged families; everything else stays.
    void clearPagedFamilies();
    quint64 nextAlgoBatchNo();

    // Orders.
    int addOrder(const TSEntrustEntityField &order, bool credit);
    // account and entrustNo: the texts of order.custId and order.entrustNo, as the caller already has them.
    int addOrder(const TSEntrustEntityField &order, bool credit, const QString &account, const QString &entrustNo);
    // Takes the order out of the store and of the unfinished index; 1 when it was held.
    int removeOrder(const QString &fundAccount, const QString &entrustNo, bool credit);
    // The flag picks one of two separate families, so the same account and order number can be
    // held in both; store and read with the same flag. A store() or remove() made through the
    // reference changes the family alone: the unfinished index follows only if the caller updates
    // it, for a store() best in its after callback.
    PagedFamily<TSEntrustEntityField> &orders(bool credit) { return credit ? m_creditOrders : m_orders; }
    int ordersBySecurityCode(bool credit, const QString &fundAccount, int market, const QString &securityCode,
        QList<TSEntrustEntityField> &out) const;
    // Takes no credit flag, unlike orders(): there is a single index of order ids, and its entries
    // are plain strings that do not name the family holding the order.
    int unfinishedOrders(const QString &fundAccount, QList<QString> &out) const;
    int unfinishedOrdersPage(
        const QString &fundAccount, unsigned int pageNo, unsigned int pageSize, QList<QString> &out) const;

    // Executions and their totals per order.
    int addDeal(const TSExecutionEntityField &deal, bool credit);
    // Split by the flag in the same way as orders(), so an id is unique only within one account of
    // one of the two families.
    PagedFamily<TSExecutionEntityField> &deals(bool credit) { return credit ? m_creditDeals : m_deals; }
    void addEntrustAmountByDeal(const TSExecutionEntityField &deal);
    bool entrustAmountByDeal(const QString &account, const QString &entrustNo, TSEntrustAmountByDealField &out) const;

    // Positions.
    void addShare(const TSShareEntityField &share);
    int removeShare(const QString &fundAccount, const QString &symbol);
    PagedFamily<TSShareEntityField> &shares() { return m_shares; }

    // Funds.
    void addFund(const VexKalFund &fund);
    int fund(const QString &fundAccount, int systemType, VexKalFund &out) const;
    int funds(QList<VexKalFund> &out) const;
    bool updateFundTimestamp(const QString &fundAccount, int systemType, unsigned long long timestamp);
    int updateFundBalance(const VexKalFund &fund, VexKalFund *stored);
    int updateFundBalanceFromPush(const VexKalFund &fund, VexKalFund *stored);
    int updateFundAssets(const VexKalFund &fund, bool createIfMissing, VexKalFund *stored);
    int updateFundMarketValues(const QString &fundAccount, int systemType, double stockValue, double bondValue,
        double fundValue, bool creditAccount, VexKalFund *stored);

    // Credit data.
    int addCreditFund(const TSCreditBalanceInfoField &info);
    int creditFund(const QString &fundAccount, TSCreditBalanceInfoField &out) const;
    void addCustCreditInfo(const VexKalCustCreditInfo &info);
    int custCreditInfo(const QString &fundAccount, VexKalCustCreditInfo &out) const;
    void addCreditCashPosition(const QString &fundAccount, const TSShareEntityField &share);
    PagedFamily<TSShareEntityField> &creditCashPositions() { return m_creditCashPositions; }
    int addContract(bool financing, const QString &fundAccount, const TSContractInfoField &contract);
    // Financing contracts and the others are separate families; an id found with one flag value
    // says nothing about the other.
    PagedFamily<TSContractInfoField> &contracts(bool financing) { return financing ? m_fContracts : m_sContracts; }
    void addMarginLimitAmount(const QString &fundAccount, const TSMarginSecuritiesLendingMinLimitInfoField &limit);
    PagedFamily<TSMarginSecuritiesLendingMinLimitInfoField> &marginLimits() { return m_marginLimits; }
    void addMarginSubjectInfo(const QString &fundAccount, const TSSubjectInfoField &subject);
    PagedFamily<TSSubjectInfoField> &marginSubjects() { return m_marginSubjects; }

    // Algo tasks, strategies and configuration.
    int addAlgoTask(const TSAlgoTaskEntityField &task);
    PagedFamily<TSAlgoTaskEntityField> &algoTasks() { return m_algoTasks; }
    int algoTaskCountByName(const QString &fundAccount, const QString &algoName) const;
    int unfinishedAlgoTasks(const QString &fundAccount, QList<int> &out) const;
    void addAlgoInfo(const QList<TSAlgoStrategyTypeField> &infos);
    int algoInfoByName(const QString &code, TSAlgoStrategyTypeField &out) const;
    int algoInfos(QList<TSAlgoStrategyTypeField> &out, bool all) const;
    void addStrategyApiConfig(const TSQueryStrategyApiConfigReplyField &config);
    int strategyApiConfig(TSQueryStrategyApiConfigReplyField &out) const;

    // New-share lists.
    void updateNewSharesInfo(const QString &fundAccount, const TSNewSharesInfoField &info);
    int newSharesInfoBySecurityType(
        const QString &fundAccount, int securityType, QList<TSNewSharesInfoField> &out) const;
    int newSharesInfoByMarket(const QString &fundAccount, int marketCode, QList<TSNewSharesInfoField> &out) const;
    int newShareInfo(
        const QString &fundAccount, int marketCode, const QString &securityCode, TSNewSharesInfoField &out) const;
    void addNewSharesMatchingNo(const QString &fundAccount, const TSNewSharesMatchingNoInfoField &info);
    int newSharesMatchingNo(const QString &fundAccount, QList<TSNewSharesMatchingNoInfoField> &out) const;
    void clearNewSharesMatchingNo();
    void addNewSharesWinningLot(const QString &fundAccount, const TSNewWinningLotInfoField &info);
    int newSharesWinningLot(const QString &fundAccount, QList<TSNewWinningLotInfoField> &out) const;
    void clearNewSharesWinningLot();

    // Reference lists.
    int addIssueConstants(const QList<QCIssue> &issues);
    int issueConstants(QList<QCIssue> &out) const;
    int issueConstantBySymbol(const QString &securityKey, QCIssue &out) const;
    void addEtfSecurityInfo(const QString &purchaseRedemptionCode, const QString &buySellCode);
    QString etfBuyAndSellCode(const QString &code) const;
    QString etfPurchaseAndRedemptionCode(const QString &code) const;
    void addFundAccRelation(const QList<TSFundAccRelationField> &relations);
    void fundAccRelations(const QString &fundAccount, QList<TSFundAccRelationField> &out) const;

    // Static, so the check can be called without a cache object, for example from a callback
    // passed to PagedFamily::store().
    static bool isFinishStatus(int orderStatus);
    static bool isAlgoTaskFinished(int taskStatus);
    // Whether `incoming` carries a newer state than `stored` (the precedence rules of pushes and replies).
    static bool orderIsNewer(const TSEntrustEntityField &incoming, const TSEntrustEntityField &stored);
    // The incoming task comes first here, whereas a merge callback of PagedFamily::store()
    // receives the stored record first. Both parameters have the same type, so swapped arguments
    // would compile and reverse the answer.
    static bool algoTaskIsNewer(const TSAlgoTaskEntityField &incoming, const TSAlgoTaskEntityField &stored);

private:
    mutable QReadWriteLock m_fundLock;
    QMap<QString, VexKalFund> m_funds;
    QMap<QString, quint64> m_fundTimestamps;

    mutable QReadWriteLock m_custCreditLock;
    QMap<QString, VexKalCustCreditInfo> m_custCredit;
    // A flat list without an account key, so finding the relations of one account means going
    // through the entries.
    QList<TSFundAccRelationField> m_fundAccRelations;

    mutable QReadWriteLock m_creditFundLock;
    QMap<QString, TSCreditBalanceInfoField> m_creditFunds;

    // Uses the default group size of 256, where the 256th record closes the open group. An account
    // with 600 different ids and no removals has closed groups 0 and 1 with 256 records each and
    // 88 records in the open group, which is read as group 2.
    PagedFamily<TSShareEntityField> m_shares;
    // Shares its record type with m_shares but is a family of its own, so storing an account and
    // id here never touches a position held there.
    PagedFamily<TSShareEntityField> m_creditCashPositions;
    PagedFamily<TSExecutionEntityField> m_deals;
    PagedFamily<TSEntrustEntityField> m_orders;
    PagedFamily<TSContractInfoField> m_fContracts;
    PagedFamily<TSContractInfoField> m_sContracts;
    PagedFamily<TSAlgoTaskEntityField> m_algoTasks;
    PagedFamily<TSEntrustEntityField> m_creditOrders;
    PagedFamily<TSExecutionEntityField> m_creditDeals;
    // With size 0, groupCount() is at most 1 and groupData() with group 0 returns all of an
    // account's records in id order, even when there are thousands.
    PagedFamily<TSMarginSecuritiesLendingMinLimitInfoField> m_marginLimits { 0 };
    PagedFamily<TSSubjectInfoField> m_marginSubjects { 0 };

    // Pages of this index wrap round: 5 ids with a page size of 2 make (5 + 2 - 1) / 2 = 3 pages,
    // page 2 holds the last id alone and page 3 is page 0 again. A loop over page() must therefore
    // count pages rather than wait for an empty one.
    UnfinishedIndex<QString> m_unfinishedOrders;
    // The elements are numbers while m_algoTasks is keyed by strings, so an id taken from here has
    // to become text before the task can be looked up.
    UnfinishedIndex<int> m_unfinishedAlgoTasks;

    mutable QReadWriteLock m_newSharesLock;
    QMap<QString, QList<TSNewSharesInfoField>> m_newShares;
    // AccountLists brings its own lock, so neither this member nor m_winningLots depends on
    // m_newSharesLock.
    AccountLists<TSNewSharesMatchingNoInfoField> m_matchingNos;
    AccountLists<TSNewWinningLotInfoField> m_winningLots;

    mutable QReadWriteLock m_algoInfoLock;
    QMap<QString, QList<TSAlgoStrategyTypeField>> m_algoInfos;

    mutable QReadWriteLock m_issueLock;
    QMap<QString, QCIssue> m_issues;

    mutable QReadWriteLock m_etfLock;
    QMap<QString, QString> m_etfPurToBuy;
    QMap<QString, QString> m_etfBuyToPur;

    mutable QReadWriteLock m_entrustAmountLock;
    QMap<QString, TSEntrustAmountByDealField> m_entrustAmounts;

    mutable QReadWriteLock m_strategyConfigLock;
    // One record without a key: a single configuration is held for the whole cache, not one per
    // account.
    TSQueryStrategyApiConfigReplyField m_strategyConfig;

    // Desks on several threads may take batch numbers; the counter itself needs no lock.
    std::atomic<quint64> m_algoBatchNo;
};
