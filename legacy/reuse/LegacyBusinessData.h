#pragma once

#include "LegacyRecords.h"
#include "VexReuseGlobal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TSEntrustEntityField;
struct TSExecutionEntityField;
struct TSShareEntityField;
struct VexStockQuote;
struct VexFundQuote;
struct VexBondQuote;
struct VexSecurityTransaction;

// The store as the older views ask for it: the eighteen getters of the earlier store interface, answered from
// today's VexBusinessData. Kal-family records are copies of the store's order, execution and position records;
// the older plain family, which today's store does not keep, is made from the same records through one mapping
// table (plainOrderStatus and its sisters). Account records never carry a password.
//
// Every operation may be called from any thread at the same time; the default object keeps no state of its own.
// A test puts a fake behind the library with setInstance (derive and override what it needs).
class VEXREUSE_EXPORT LegacyBusinessData
{
public:
    LegacyBusinessData() = default;
    virtual ~LegacyBusinessData();
    LegacyBusinessData(const LegacyBusinessData &) = delete;
    LegacyBusinessData &operator=(const LegacyBusinessData &) = delete;

    // The object installed with setInstance, else the adapter over today's store; never null.
    static LegacyBusinessData *GetInstance();
    // Installs a store for the whole process (nullptr: back to today's store). Not owned; it must outlive its use.
    static void setInstance(LegacyBusinessData *store);

    // Operations of today's interface, passed through.
    virtual QStringList GetFundAccounts();
    virtual QString GetTradeAccountByFundAccount(const QString &fundAccount);

    // Account and security records.
    virtual TCTradingUserInfo GetLoginAccount();
    virtual TCFundAccount GetFundAccountById(const QString &fundAccount);
    virtual TCProduct GetProductAccountById(const QString &productId);
    virtual int GetSecurityInfo(QList<TCSecurityInfo> &out);
    virtual int GetSecurityInfoByID(const QString &securityId, TCSecurityInfo &out);
    virtual QList<TCStockAccount> GetStockAccounts(const QString &fundAccount, int market);

    // Today's quote cache, passed through: 1 and a copy when a snapshot is stored under "code.market", else 0.
    virtual int GetStockQuote(const QString &securityId, VexStockQuote &out);
    virtual int GetFundQuote(const QString &securityId, VexFundQuote &out);
    virtual int GetBondQuote(const QString &securityId, VexBondQuote &out);
    // At most n of the security's latest trades into `out`; returns how many were filled.
    virtual int GetSecurityTransaction(const QString &securityId, VexSecurityTransaction *out, int n);

    // Lists: each appends the fund account's records to `out` and returns how many it appended.
    virtual int GetKalOrdersByAccount(const QString &tradeAccount, const QString &fundAccount, QList<VexKalOrder> &out);
    virtual int GetKalDealsByAccount(const QString &tradeAccount, const QString &fundAccount, QList<VexKalDeal> &out);
    virtual int GetKalShareByAccount(const QString &fundAccount, QList<VexKalShare> &out);
    virtual int GetOrderByAccount(const QString &tradeAccount, const QString &fundAccount, QList<VexOrder> &out);
    virtual int GetDealsByTradeAccount(const QString &tradeAccount, const QString &fundAccount, QList<VexDeal> &out);
    virtual int GetPositionByAccount(const QString &tradeAccount, const QString &fundAccount, QList<VexPosition> &out);
    // The records GetKalOrdersByAccount and GetOrderByAccount would append, handed to `visit` one at a time in the
    // same order; returns how many. Today's store is read in place, without a copy of its list; a store installed
    // with setInstance is read through its list getter. `visit` must not call the store.
    int VisitKalOrdersByAccount(
        const QString &tradeAccount, const QString &fundAccount, const std::function<void(const VexKalOrder &)> &visit);
    int VisitOrdersByAccount(
        const QString &tradeAccount, const QString &fundAccount, const std::function<void(const VexOrder &)> &visit);

    // Single records: fill `out` and return non-zero when the store holds the record, else return 0 and leave
    // `out` as it was. Order and execution numbers are decimal texts; a security is "code.market".
    virtual int GetKalOrderByOrderID(
        const QString &tradeAccount, const QString &fundAccount, const QString &entrustNo, VexKalOrder &out);
    virtual int GetKalDealsByExcuteID(
        const QString &tradeAccount, const QString &fundAccount, const QString &dealNo, VexKalDeal &out);
    virtual int GetKalShareBySymbol(const QString &fundAccount, const QString &securityId, VexKalShare &out);
    virtual int GetOrderByOrderID(
        const QString &tradeAccount, const QString &fundAccount, const QString &entrustNo, VexOrder &out);
    virtual int GetDealsByExcuteID(
        const QString &tradeAccount, const QString &fundAccount, const QString &dealNo, VexDeal &out);
    virtual int GetPositionBySymbol(
        const QString &tradeAccount, const QString &fundAccount, const QString &securityId, VexPosition &out);

    // The mapping table from today's codes to the older plain family's.
    static int plainOrderStatus(int status); // an unknown status becomes 6, which means nothing and never cancels
    static QByteArray plainSide(int side); // "1"-"4", else empty
    static char plainSideDigit(int side); // plainSide's digit, else NUL
    static QByteArray plainOrderType(int orderType); // "2" limit, "1" any market kind, else empty
    static uint32_t plainMarket(int market); // 1 and 101 Shanghai -> 101, 2 and 102 Shenzhen -> 102, else as is

    // Record copies (also used by tests to build expectations). The order type of an execution comes from its
    // order, which the caller looks up.
    static VexKalOrder kalOrder(const TSEntrustEntityField &order, const QString &tradeAccount);
    static VexOrder plainOrder(const TSEntrustEntityField &order, const QString &tradeAccount);
    static VexKalDeal kalDeal(const TSExecutionEntityField &deal, const QString &tradeAccount, int orderType);
    static VexDeal plainDeal(const TSExecutionEntityField &deal, const QString &tradeAccount, int orderType);
    static VexKalShare kalShare(
        const TSShareEntityField &share, const QString &tradeAccount, const QString &fundAccount);
    static VexPosition plainPosition(
        const TSShareEntityField &share, const QString &tradeAccount, const QString &fundAccount);
    // yyyyMMdd and hhmmssSSS as one number of digits: 20261218 and 93015000 give 20261218093015000.
    static uint64_t timeDigits(int date, int time);
};
