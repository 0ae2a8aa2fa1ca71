#pragma once

#include "VexBusinessRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// The process-wide in-memory store of everything the terminal knows about the logged-in user: accounts, orders,
// executions, positions, funds, credit data, algo tasks, reference lists, quotes and security information.
// Every container has a read-write lock of its own, so any operation may be called from any thread; records are
// copied in and out by value. Where an operation takes (tradeAccount, fundAccount), the fund account is the key
// and the trade account is not read.
class VexBusinessData
{
public:
    static VexBusinessData *GetInstance();

    VexBusinessData &operator=(const VexBusinessData &);
    VexBusinessData &operator=(VexBusinessData &&);

    void start();
    // Drops the fund accounts, the login functions and every paged family. Safe against concurrent readers, but
    // meant for a moment when nothing else uses the store.
    void ClearAll();
    unsigned long long getAlgoBatchNo();
    bool isFinishStatus(TSOrderStatusEnum status);
    // Whether `incoming` is a later state of the order than `stored`, by the rule the store merges an order's
    // answers with.
    static bool isNewerOrderState(const TSEntrustEntityField &incoming, const TSEntrustEntityField &stored);

    // Fund accounts, stock accounts, login user and functions.
    void AddFundAccount(const TSFundAccountField &account);
    void AddFundAccounts(const QList<TSFundAccountField> &accounts);
    QStringList GetAllFundAccounts();
    QStringList GetFundAccounts();
    QStringList GetCreditFundAccounts();
    QStringList GetIPOFundAccounts();
    TSFundAccountField GetFundAccountById(const QString &fundAccount);
    TSFundAccountType GetFundAccountType(const QString &fundAccount);
    bool IsExistFundAccount(const QString &fundAccount);
    QString GetTradeAccountByFundAccount(QString fundAccount);
    void setFundAccountInfo(const QString &fundAccount, const std::string &assetProp, TSCounterTypeEnum counterType);
    void setFundAccountLoginStatus(const QString &fundAccount, bool loggedIn, const QString &info);
    void setFundAccountProp(const QString &fundAccount, int prop);
    bool getFundAccountProp(const QString &fundAccount, int *prop);
    void AddStockAccounts(const QString &fundAccount, TSStockAccountField *accounts, int count);
    QList<TSStockAccountField> GetStockAccounts(const QString &fundAccount, int market);
    int GetStockAccountMarkid(const QString &fundAccount, const QString &stockAccount);
    void SetLoginAccount(const TSTradingUserInfoField &user);
    const TSTradingUserInfoField &GetLoginAccount();
    void AddUserFuncs(const QList<TSFuncField> &funcs);
    void GetUserFuncs(QList<TSFuncField> &out);
    void AddUserFuncList(const QList<TSFuncField> &funcs);
    void GetUserFuncList(QList<TSFuncField> &out);

    // Orders of ordinary accounts.
    int AddKalOrder(const TSEntrustEntityField &order);
    // The same, for a caller that holds the texts of order.custId and order.entrustNo already (a stream of
    // pushes, where each conversion counts); the credit form likewise.
    int AddKalOrder(const TSEntrustEntityField &order, const QString &fundAccount, const QString &entrustNo);
    int AddKalCreditOrder(const TSEntrustEntityField &order, const QString &fundAccount, const QString &entrustNo);
    // Takes an order the gateway no longer reports out of the store (and of the unfinished orders); 1 when it
    // was held. The credit form does the same for the orders of credit accounts.
    int RemoveKalOrder(const QString &fundAccount, const QString &entrustNo);
    int RemoveKalCreditOrder(const QString &fundAccount, const QString &entrustNo);
    int GetKalNormalOrderGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalNormalOrderGroupDataByAccount(
        const QString &tradeAccount, const QString &fundAccount, unsigned int group, QList<TSEntrustEntityField> &out);
    QStringList GetKalNormalOrderIdsByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalOrderCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalOrdersByAccount(
        const QString &tradeAccount, const QString &fundAccount, QList<TSEntrustEntityField> &out);
    // The accounts orders are filed under, as their callers filed them (the session files them without a gateway's
    // padding); credit: those of the orders of credit accounts.
    QStringList GetKalOrderAccounts(bool credit);
    // Hands each order GetKalOrdersByAccount would append, in the same order, to `visit` without copying it; the
    // records of one group are read under that group's read lock, so `visit` must not call the store. Returns
    // how many it visited.
    int VisitKalOrdersByAccount(const QString &tradeAccount, const QString &fundAccount,
        const std::function<void(const TSEntrustEntityField &)> &visit);
    int GetKalOrderByOrderID(
        const QString &tradeAccount, const QString &fundAccount, const QString &entrustNo, TSEntrustEntityField &out);
    int GetKalOrdersBySecurityCode(const QString &fundAccount, TSMarketCodeEnum market, const QString &securityCode,
        QList<TSEntrustEntityField> &out);
    int GetKalOrderUnfinishPosition(const QString &tradeAccount, QString fundAccount, QList<QString> &out);
    // One page of the unfinished orders, cycling over the pages; 0 for a page size of 0.
    int GetKalOrderUnfinishPosition(
        QString fundAccount, unsigned int pageNo, unsigned int pageSize, QList<QString> &out);

    // Orders of credit accounts.
    int AddKalCreditOrder(const TSEntrustEntityField &order);
    int GetKalCreditNormalOrderGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditNormalOrderGroupDataByAccount(
        const QString &tradeAccount, const QString &fundAccount, unsigned int group, QList<TSEntrustEntityField> &out);
    QStringList GetKalCreditNormalOrderIdsByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditOrderCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditOrdersByAccount(
        const QString &tradeAccount, const QString &fundAccount, QList<TSEntrustEntityField> &out);
    int GetKalCreditOrderByOrderID(
        const QString &tradeAccount, const QString &fundAccount, const QString &entrustNo, TSEntrustEntityField &out);
    int GetKalCreditOrdersBySecurityCode(const QString &fundAccount, TSMarketCodeEnum market,
        const QString &securityCode, QList<TSEntrustEntityField> &out);

    // Executions.
    int AddKalDeal(const TSExecutionEntityField &deal);
    int GetKalDealGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalDealGroupDataByAccount(const QString &tradeAccount, const QString &fundAccount, unsigned int group,
        QList<TSExecutionEntityField> &out);
    QStringList GetKalDealIdsByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalDealCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalDealsByAccount(
        const QString &tradeAccount, const QString &fundAccount, QList<TSExecutionEntityField> &out);
    int GetKalDealsByExcuteID(
        const QString &tradeAccount, const QString &fundAccount, const QString &dealNo, TSExecutionEntityField &out);
    int AddKalCreditDeal(const TSExecutionEntityField &deal);
    int GetKalCreditDealGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditDealGroupDataByAccount(const QString &tradeAccount, const QString &fundAccount, unsigned int group,
        QList<TSExecutionEntityField> &out);
    QStringList GetKalCreditDealIdsByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditDealCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditDealsByAccount(
        const QString &tradeAccount, const QString &fundAccount, QList<TSExecutionEntityField> &out);
    int GetKalCreditDealsByExcuteID(
        const QString &tradeAccount, const QString &fundAccount, const QString &dealNo, TSExecutionEntityField &out);
    void AddEntrustAmountByDealField(const TSExecutionEntityField &deal);
    bool getEntrustAmountByDeal(const QString &account, const QString &entrustNo, TSEntrustAmountByDealField &out);

    // Positions.
    void AddKalShare(const TSShareEntityField &share);
    // Takes a position ("code.market") the gateway no longer reports out of the store; 1 when it was held.
    int RemoveKalShare(const QString &fundAccount, const QString &securityKey);
    int GetKalShareByAccount(const QString &fundAccount, QList<TSShareEntityField> &out);
    int GetKalShareBySymbol(const QString &fundAccount, const QString &securityKey, TSShareEntityField &out);
    int GetKalShareCountByAccount(const QString &fundAccount);
    int GetKalShareGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalShareGroupDataByAccount(
        const QString &tradeAccount, const QString &fundAccount, unsigned int group, QList<TSShareEntityField> &out);
    QStringList GetKalShareSymbolsByAccount(const QString &fundAccount);
    int GetPositionByAccount(const QString &tradeAccount, const QString &fundAccount, QList<TSShareEntityField> &out);
    int GetPositionBySymbol(
        const QString &tradeAccount, const QString &fundAccount, const QString &securityKey, TSShareEntityField &out);
    int GetPositionCountByTradeAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetPositionGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetPositionGroupDataByAccount(
        const QString &tradeAccount, const QString &fundAccount, unsigned int group, QList<TSShareEntityField> &out);
    QStringList GetPositionSymbolsByTradeAccount(const QString &tradeAccount, const QString &fundAccount);

    // Funds. AddKalFund replaces the whole record; the Update operations change one group of fields of the
    // stored record under the fund lock, so writers of different groups (balance replies and pushes, asset
    // replies, the total-asset valuation) never overwrite each other's newer values. They return 1 when a record
    // was written and, when `stored` is given, copy the record as it now stands.
    void AddKalFund(const VexKalFund &fund);
    int GetKalFundByFundAccount(const QString &fundAccount, int systemType, VexKalFund &out);
    int GetKalFunds(QList<VexKalFund> &out);
    bool updateKalFundTimestamp(const QString &fundAccount, int systemType, unsigned long long timestamp);
    // The two account texts, SystemType, PartitionType and the eleven balance amounts; creates the record.
    int UpdateKalFundBalance(const VexKalFund &fund, VexKalFund *stored = nullptr);
    // The balance amounts of a fund push (not the per-exchange withdraw quotas); only an existing record.
    int UpdateKalFundBalanceFromPush(const VexKalFund &fund, VexKalFund *stored = nullptr);
    // MarketValue, TotalAssets and CashAssets; creates the record (with the account texts) when asked to.
    int UpdateKalFundAssets(const VexKalFund &fund, bool createIfMissing, VexKalFund *stored = nullptr);
    // The valuation of the positions; a credit account also gets MarketValue = the sum and TotalAssets = the
    // stored fundBalance + the sum. Only an existing record.
    int UpdateKalFundMarketValues(const QString &fundAccount, int systemType, double stockValue, double bondValue,
        double fundValue, bool creditAccount, VexKalFund *stored = nullptr);

    // Credit data.
    int AddKalCreditFund(const TSCreditBalanceInfoField &info);
    int GetKalCreditFundByFundAccount(const QString &fundAccount, TSCreditBalanceInfoField &out);
    void AddCustCreditInfo(const VexKalCustCreditInfo &info);
    int GetCustCreditInfoByFundAccount(const QString &fundAccount, VexKalCustCreditInfo &out);
    void AddKalCreditCashPosition(QString fundAccount, const TSShareEntityField &share);
    // Takes a credit cash position ("code.market") the gateway no longer reports out; 1 when it was held.
    int RemoveKalCreditCashPosition(const QString &fundAccount, const QString &securityKey);
    int GetKalCreditCashPositionByAccount(const QString &fundAccount, QList<TSShareEntityField> &out);
    int GetKalCreditCashPositionBySymbol(
        const QString &fundAccount, const QString &securityKey, TSShareEntityField &out);
    int GetKalCreditCashPositionCountByAccount(const QString &fundAccount);

    int AddKalFContractInfo(
        const QString &tradeAccount, const QString &fundAccount, const TSContractInfoField &contract);
    int GetKalFContractInfoByContractNo(
        const QString &tradeAccount, const QString &fundAccount, const QString &contractNo, TSContractInfoField &out);
    int GetKalFContractInfoCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalFContractInfoGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalFContractInfoGroupDataByAccount(
        const QString &tradeAccount, const QString &fundAccount, unsigned int group, QList<TSContractInfoField> &out);
    QStringList GetKalFContractInfoIdsByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalFContractInfosByAccount(
        const QString &tradeAccount, const QString &fundAccount, QList<TSContractInfoField> &out);
    int AddKalSContractInfo(
        const QString &tradeAccount, const QString &fundAccount, const TSContractInfoField &contract);
    int GetKalSContractInfoByContractNo(
        const QString &tradeAccount, const QString &fundAccount, const QString &contractNo, TSContractInfoField &out);
    int GetKalSContractInfoCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalSContractInfoGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalSContractInfoGroupDataByAccount(
        const QString &tradeAccount, const QString &fundAccount, unsigned int group, QList<TSContractInfoField> &out);
    QStringList GetKalSContractInfoIdsByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalSContractInfosByAccount(
        const QString &tradeAccount, const QString &fundAccount, QList<TSContractInfoField> &out);

    void AddKalCreditMarginLimitAmount(const QString &tradeAccount, const QString &fundAccount,
        const TSMarginSecuritiesLendingMinLimitInfoField &limit);
    void RemoveKalCreditMarginLimitAmountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditMarginLimitAmountCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditMarginLimitAmountGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditMarginLimitAmountGroupDataByAccount(const QString &tradeAccount, const QString &fundAccount,
        unsigned int group, QList<TSMarginSecuritiesLendingMinLimitInfoField> &out);
    int GetKalCreditMarginLimitAmountsByAccount(const QString &tradeAccount, const QString &fundAccount,
        QList<TSMarginSecuritiesLendingMinLimitInfoField> &out);
    int GetKalCreditMarginLimitAmountsBySymbol(const QString &tradeAccount, const QString &fundAccount,
        const QString &securityKey, TSMarginSecuritiesLendingMinLimitInfoField &out);
    QStringList GetKalCreditMarginLimitSymbolsByAccount(const QString &tradeAccount, const QString &fundAccount);

    void AddKalCreditMarginSubjectInfo(
        const QString &tradeAccount, const QString &fundAccount, const TSSubjectInfoField &subject);
    void RemoveKalCreditMarginSubjectInfoByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditMarginSubjectInfoCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditMarginSubjectInfoGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalCreditMarginSubjectInfoGroupDataByAccount(
        const QString &tradeAccount, const QString &fundAccount, unsigned int group, QList<TSSubjectInfoField> &out);
    int GetKalCreditMarginSubjectInfosByAccount(
        const QString &tradeAccount, const QString &fundAccount, QList<TSSubjectInfoField> &out);
    int GetKalCreditMarginSubjectInfosBySymbol(
        const QString &tradeAccount, const QString &fundAccount, const QString &securityKey, TSSubjectInfoField &out);
    QStringList GetKalCreditMarginSubjectInfoSymbolsByAccount(const QString &tradeAccount, const QString &fundAccount);

    // Algo tasks, strategies and configuration.
    void AddAlgoInfo(const QList<TSAlgoStrategyTypeField> &infos);
    int GetAlgoInfoByName(const QString &code, TSAlgoStrategyTypeField &out);
    int GetAlgoInfos(QList<TSAlgoStrategyTypeField> &out);
    int GetAllAlgoInfos(QList<TSAlgoStrategyTypeField> &out);
    int AddKalAlgTask(const TSAlgoTaskEntityField &task);
    int GetKalAlgTaskByTaskNo(
        const QString &tradeAccount, const QString &fundAccount, const QString &taskNo, TSAlgoTaskEntityField &out);
    int GetKalAlgTasksByAccount(
        const QString &tradeAccount, const QString &fundAccount, QList<TSAlgoTaskEntityField> &out);
    // The accounts algo tasks are filed under, as the answers named them.
    QStringList GetKalAlgTaskAccounts();
    int GetKalAlgoTaskCountByAlgoName(const QString &tradeAccount, const QString &fundAccount, const QString &algoName);
    int GetKalAlgoTaskGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalAlgoTaskGroupDataByAccount(
        const QString &tradeAccount, const QString &fundAccount, unsigned int group, QList<TSAlgoTaskEntityField> &out);
    QStringList GetKalAlgoTaskIdsByAccount(const QString &tradeAccount, const QString &fundAccount);
    int GetKalAlgoTaskUnfinishPosition(const QString &tradeAccount, QString fundAccount, QList<int> &out);
    void AddStrategyApiConfig(const TSQueryStrategyApiConfigReplyField &config);
    int GetStrategyApiConfig(TSQueryStrategyApiConfigReplyField &out);

    // New-share lists.
    void UpdateVexHrNewSharesInfo(const QString &fundAccount, const TSNewSharesInfoField &info);
    int GetVexHrNewSharesInfo(
        const QString &fundAccount, TSSecurityTypeEnum securityType, QList<TSNewSharesInfoField> &out);
    // Selects by the records' market code.
    int GetVexHrNewSharesInfo(
        const QString &fundAccount, TSMarketCodeEnum marketCode, QList<TSNewSharesInfoField> &out);
    int GetVexNewShareInfo(
        const QString &fundAccount, TSMarketCodeEnum marketCode, QString securityCode, TSNewSharesInfoField &out);
    void UpdateVexHrNewSharesMatchingNoInfo(const QString &fundAccount, const TSNewSharesMatchingNoInfoField &info);
    int GetVexHrNewSharesMatchingNoInfo(const QString &fundAccount, QList<TSNewSharesMatchingNoInfoField> &out);
    void ClearNewSharesMatchingNoInfo();
    void UpdateVexHrNewSharesWinningLotInfo(const QString &fundAccount, const TSNewWinningLotInfoField &info);
    int GetVexHrNewSharesWinningLotInfo(const QString &fundAccount, QList<TSNewWinningLotInfoField> &out);
    void ClearNewSharesWinningLotInfo();

    // Reference lists.
    int AddIssueContants(QList<QCIssue> issues);
    int GetIssueContants(QList<QCIssue> &out);
    int GetIssueContantsBySymbol(const QString &securityKey, QCIssue &out);
    void AddEtfSecurityInfo(QString purchaseRedemptionCode, QString buySellCode);
    QString GetEtfBuyAndSellSecurityInfo(QString code);
    QString GetEtfPurAndRedSecurityInfo(QString code);
    void AddFundAccRelation(const QList<TSFundAccRelationField> &relations);
    void GetFundAccRelationByFundAccount(const QString &fundAccount, QList<TSFundAccRelationField> &out);

    // Quotes, keyed by "code.market".
    void UpdateStockQuote(const QString &key, const VexStockQuote &quote);
    int GetStockQuote(const QString &key, VexStockQuote &out);
    bool ContainsStockQuote(const QString &key);
    void UpdateStockQuotePlus(const QString &key, const VexStockQuote &quote);
    int GetStockQuotePlus(const QString &key, VexStockQuote &out);
    void UpdateBondQuote(const QString &key, const VexBondQuote &quote);
    int GetBondQuote(const QString &key, VexBondQuote &out);
    bool ContainsBondQuote(const QString &key);
    void UpdateBondQuotePlus(const QString &key, const VexBondQuote &quote);
    int GetBondQuotePlus(const QString &key, VexBondQuote &out);
    void UpdateFundQuote(const QString &key, const VexFundQuote &quote);
    int GetFundQuote(const QString &key, VexFundQuote &out);
    bool ContainsFundQuote(const QString &key);
    void UpdateFundQuotePlus(const QString &key, const VexFundQuote &quote);
    int GetFundQuotePlus(const QString &key, VexFundQuote &out);
    void UpdateSecurityTransaction(const QString &key, const VexSecurityTransaction &transaction);
    int GetSecurityTransaction(const QString &key, VexSecurityTransaction *out, int n);
    bool ContainsSecurityTransaction(const QString &key);

    // Security information and margin subjects.
    void AddSecurityInfo(const QList<TSMdcSecurityInfoField> &list);
    int GetSecurityInfo(QList<TSMdcSecurityInfoField> &out);
    int GetSecurityInfoByID(const QString &key, TSMdcSecurityInfoField &out);
    void AddSubjectInfo(const QList<TSSubjectInfoField> &list);
    int GetSubjectInfo(QList<TSSubjectInfoField> &out);
    int GetSubjectInfoByID(const QString &key, TSSubjectInfoField &out);
    bool IsRzSecurity(QString key);
    bool IsRQSecurity(QString key);
    bool IsDBPSecurity(QString key);

protected:
    VexBusinessData();
};
