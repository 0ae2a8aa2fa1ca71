/*
 * Puts test doubles where the library looks up its store, its business logic and its quote sender,
 * and builds the records they serve. FakeStore, CancelRecorder and QuoteRecorder each install
 * themselves when constructed and take themselves out when destroyed, so a test needs only to keep
 * them in scope. A test fills the store's lists, partly with the record builders near the end, and
 * the library reads them back through the overridden getters, which mostly go through appendOf and
 * findOf. The recorders work the other way: they keep what the library sends for the test to read
 * later. Worker threads may call in while a test runs, so the shared lists are used under each
 * object's own mutex.
 */
#pragma once

// A fake store behind the library's store adapter: records by fund account, answered under a lock so that
// workers may read while a test changes it.

#include <LegacyBusinessData.h>
#include <LegacyText.h>
#include <QuoteApiRecords.h>
#include <QuoteSubscription.h>

#include <LegacyBizLogic.h>
#include <oms/TransationControllor.h>
#include <oms/TransationSourceData.h>
#include <oms/TransationUpdateRunnable.h>
#include <preoms/TransationControllor.h>
#include <preoms/TransationSourceData.h>
#include <preoms/TransationUpdateRunnable.h>

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <functional>

namespace reusetest {

// Waits until the update workers of both namespaces, where they run, have finished what they were handed, so that a
// reread under way does not reach a test store that is going away.
inline void finishSourceWork()
{
    // Generic, because the two namespaces have unrelated source classes with the same member
    // names. A source or controller that does not exist has no work to wait for and is skipped.
    const auto finish = [](auto *source) {
        const auto *controller = source ? source->controllor() : nullptr;
        if (!controller)
            return;
        const QObject *workers[] = { controller->positionThreadRunnable(), controller->entrustThreadRunnable(),
            controller->dealThreadRunnable() };
        // A blocking queued call to an empty function returns once the worker's event loop has
        // reached it, that is, after the events queued before it. The thread must be running, or
        // nothing would ever take the call and the wait would not end. For the same reason this
        // must not be called from one of the worker threads.
        for (const QObject *worker : workers)
            if (worker && worker->thread()->isRunning())
                QMetaObject::invokeMethod(
                    const_cast<QObject *>(worker), [] {}, Qt::BlockingQueuedConnection);
    };
    finish(TransationMoudle_OMS::TransationSourceData::existing());
    finish(TransationMoudle_PRE_OMS::TransationSourceData::existing());
}

// Serves the lists below as the library's store. The lists are public so that a test can fill them
// directly before workers start reading; after that, edits belong inside change().
class FakeStore : public LegacyBusinessData
{
public:
    FakeStore() { LegacyBusinessData::setInstance(this); }
    ~FakeStore() override
    {
        // Unregisters first, so that work begun from here on no longer gets this object, then
        // waits for work that already holds it. The members are still alive while this body runs,
        // so a getter under way can finish reading them.
        LegacyBusinessData::setInstance(nullptr);
        finishSourceWork();
    }

    QStringList accounts;
    QList<VexKalOrder> kalOrders;
    QList<VexKalDeal> kalDeals;
    QList<VexKalShare> kalShares;
    QList<VexOrder> orders;
    QList<VexDeal> deals;
    QList<VexPosition> positions;
    QList<TCSecurityInfo> securities;
    QByteArray userName = "trader01";
    QMap<QString, QByteArray> stockAccounts; // fund account -> its stock account on every market
    QMap<QString, QByteArray> productNames; // fund account -> the name of its product
    mutable QMutex mutex;

    // Runs a test's edit under the lock the getters take, so a worker sees the lists either before
    // or after the whole edit. The mutex is not recursive: calling one of the locking getters from
    // inside the edit would deadlock.
    template <class Change> void change(Change &&c)
    {
        QMutexLocker lock(&mutex);
        c();
    }

    QStringList GetFundAccounts() override
    {
        QMutexLocker lock(&mutex);
        return accounts;
    }
    QString GetTradeAccountByFundAccount(const QString &fundAccount) override
    {
        // Needs no lock, as the answer comes from the argument alone. The record builders below
        // write the same "T" prefix into tradeAccount.
        return QStringLiteral("T") + fundAccount;
    }
    TCTradingUserInfo GetLoginAccount() override
    {
        TCTradingUserInfo user {};
        legacy::setText(user.UserName, userName);
        return user;
    }
    QList<TCStockAccount> GetStockAccounts(const QString &fundAccount, int) override
    {
        QMutexLocker lock(&mutex);
        // An account without an entry gives an empty list, not a blank record. The market argument
        // is ignored, so the same stock account comes back for each market asked about.
        if (!stockAccounts.contains(fundAccount))
            return {};
        TCStockAccount account {};
        legacy::setText(account.StockAccount, stockAccounts.value(fundAccount));
        legacy::setText(account.FundAccount, fundAccount);
        return { account };
    }
    TCFundAccount GetFundAccountById(const QString &fundAccount) override
    {
        TCFundAccount account {};
        legacy::setText(account.Account, fundAccount);
        // The product id is the fund account with "P" in front, which GetProductAccountById takes
        // off again.
        legacy::setText(account.ProductId, QStringLiteral("P") + fundAccount);
        return account;
    }
    TCProduct GetProductAccountById(const QString &productId) override
    {
        QMutexLocker lock(&mutex);
        TCProduct product {};
        legacy::setText(product.ProductId, productId);
        // mid(1) drops the "P": product "P10880001" looks up the name stored under "10880001". An
        // account with no stored name yields an empty product name.
        legacy::setText(product.ProductName, productNames.value(productId.mid(1)));
        return product;
    }
    int GetSecurityInfo(QList<TCSecurityInfo> &out) override
    {
        QMutexLocker lock(&mutex);
        // Appends to what the caller already has, and returns the number added, not the new size
        // of the list.
        out += securities;
        return securities.size();
    }
    int GetSecurityInfoByID(const QString &id, TCSecurityInfo &out) override
    {
        QMutexLocker lock(&mutex);
        for (const TCSecurityInfo &info : qAsConst(securities)) {
            // The id is the code and market joined by a dot, such as "600000.101". On no match the
            // result is 0 and out is left as it was.
            if (legacy::text(info.StockCode) + QLatin1Char('.') + QString::number(info.MarketCode) == id) {
                out = info;
                return 1;
            }
        }
        return 0;
    }

    // Shared body of the getters by account. It appends the fund's records in stored order without
    // clearing out, and returns how many it added. The list is passed by reference and read only
    // after the lock is taken.
    template <class R> int appendOf(const QList<R> &from, const QString &fund, QList<R> &out)
    {
        QMutexLocker lock(&mutex);
        int n = 0;
        for (const R &r : from) {
            if (legacy::text(r.fundAccount) == fund) {
                out.append(r);
                ++n;
            }
        }
        return n;
    }
    // Shared body of the single-record getters. It returns 1 and fills out, or returns 0 and
    // leaves out untouched.
    template <class R, class Match> int findOf(const QList<R> &from, const QString &fund, Match match, R &out)
    {
        QMutexLocker lock(&mutex);
        // Scans from the end so that the latest of several records with one key wins: if order 7
        // was appended with status 2 and again with status 3, the one with status 3 is returned.
        for (int i = from.size() - 1; i >= 0; --i) {
            if (legacy::text(from.at(i).fundAccount) == fund && match(from.at(i))) {
                out = from.at(i);
                return 1;
            }
        }
        return 0;
    }

    int GetKalOrdersByAccount(const QString &, const QString &f, QList<VexKalOrder> &out) override
    {
        return appendOf(kalOrders, f, out);
    }
    int GetKalDealsByAccount(const QString &, const QString &f, QList<VexKalDeal> &out) override
    {
        return appendOf(kalDeals, f, out);
    }
    int GetKalShareByAccount(const QString &f, QList<VexKalShare> &out) override { return appendOf(kalShares, f, out); }
    int GetOrderByAccount(const QString &, const QString &f, QList<VexOrder> &out) override
    {
        return appendOf(orders, f, out);
    }
    int GetDealsByTradeAccount(const QString &, const QString &f, QList<VexDeal> &out) override
    {
        return appendOf(deals, f, out);
    }
    int GetPositionByAccount(const QString &, const QString &f, QList<VexPosition> &out) override
    {
        return appendOf(positions, f, out);
    }
    int GetKalOrderByOrderID(const QString &, const QString &f, const QString &no, VexKalOrder &out) override
    {
        // Numbers are compared as decimal text, so 7 matches "7" but not "007".
        return findOf(
            kalOrders, f, [&](const VexKalOrder &o) { return QString::number(o.entrustNo) == no; }, out);
    }
    int GetKalDealsByExcuteID(const QString &, const QString &f, const QString &no, VexKalDeal &out) override
    {
        return findOf(
            kalDeals, f, [&](const VexKalDeal &d) { return legacy::text(d.dealNo) == no; }, out);
    }
    int GetKalShareBySymbol(const QString &f, const QString &id, VexKalShare &out) override
    {
        return findOf(
            kalShares, f,
            [&](const VexKalShare &s) {
                return legacy::text(s.securityCode) + QLatin1Char('.') + QString::number(s.marketCode) == id;
            },
            out);
    }
    int GetOrderByOrderID(const QString &, const QString &f, const QString &no, VexOrder &out) override
    {
        return findOf(
            orders, f,
            [&](const VexOrder &o) {
                const uint64_t n = o.entrustNo;
                return QString::number(n) == no;
            },
            out);
    }
    int GetDealsByExcuteID(const QString &, const QString &f, const QString &no, VexDeal &out) override
    {
        return findOf(
            deals, f, [&](const VexDeal &d) { return legacy::text(d.dealNo) == no; }, out);
    }
    int GetPositionBySymbol(const QString &, const QString &f, const QString &id, VexPosition &out) override
    {
        return findOf(
            positions, f,
            [&](const VexPosition &p) {
                const uint32_t market = p.marketCode;
                return legacy::text(p.securityCode) + QLatin1Char('.') + QString::number(market) == id;
            },
            out);
    }
};

// Records the cancels the order models send, instead of the business logic.
class CancelRecorder : public LegacyBizLogic
{
public:
    CancelRecorder() { LegacyBizLogic::setInstance(this); }
    ~CancelRecorder() override { LegacyBizLogic::setInstance(nullptr); }

    bool sendOmsCancelReq(const OmsCancelRequest &request) override
    {
        QMutexLocker lock(&mutex);
        single.append(request);
        return true;
    }
    // Keeps the list as one batch, so a test can see how the cancels were grouped. Empty slots
    // stay in the batch but are not counted in the result: three requests with one empty give a
    // batch of three and return 2.
    int sendCancelListReq(const CancelRequestList &list) override
    {
        QMutexLocker lock(&mutex);
        QList<CancelRequest> batch;
        int filled = 0;
        for (int i = 0; i < list.count; ++i) {
            batch.append(list.requests[i]);
            filled += LegacyBizLogic::isEmpty(list.requests[i]) ? 0 : 1;
        }
        batches.append(batch);
        return filled;
    }
    // Returns a copy made under the lock, so the caller can go through it while more cancels
    // arrive.
    QList<OmsCancelRequest> singles()
    {
        QMutexLocker lock(&mutex);
        return single;
    }
    QList<QList<CancelRequest>> lists()
    {
        QMutexLocker lock(&mutex);
        return batches;
    }

private:
    QMutex mutex;
    QList<OmsCancelRequest> single;
    QList<QList<CancelRequest>> batches;
};

// Value-initialised, so fields not set here are zero. The security is fixed at 600000 on market
// 101, which GetSecurityInfoByID would look up as "600000.101".
inline VexKalOrder kalOrder(const char *fund, uint64_t no, int status = 2, uint64_t time = 20261218093000000ull)
{
    VexKalOrder o {};
    legacy::setText(o.tradeAccount, QByteArray("T") + fund);
    legacy::setText(o.fundAccount, QByteArray(fund));
    legacy::setText(o.securityCode, QByteArray("600000"));
    o.marketCode = 101;
    o.entrustNo = no;
    o.ordStatus = status;
    o.transactTime = time;
    o.entrustQuantity = 1000;
    return o;
}

inline VexOrder plainOrder(const char *fund, uint64_t no, int status = 0)
{
    VexOrder o {};
    legacy::setText(o.tradeAccount, QByteArray("T") + fund);
    legacy::setText(o.fundAccount, QByteArray(fund));
    legacy::setText(o.securityCode, QByteArray("600000"));
    o.marketCode = 101;
    o.entrustNo = no;
    o.ordStatus = status;
    o.entrustQuantity = 1000;
    return o;
}

inline VexKalDeal kalDeal(const char *fund, const char *no, const char *time = "20261218093015000")
{
    VexKalDeal d {};
    legacy::setText(d.tradeAccount, QByteArray("T") + fund);
    legacy::setText(d.fundAccount, QByteArray(fund));
    legacy::setText(d.securityCode, QByteArray("600000"));
    legacy::setText(d.dealNo, QByteArray(no));
    legacy::setText(d.dealTime, QByteArray(time));
    d.marketCode = 101;
    return d;
}

inline VexKalShare kalShare(const char *fund, const QByteArray &code, int market = 101)
{
    VexKalShare s {};
    legacy::setText(s.tradeAccount, QByteArray("T") + fund);
    legacy::setText(s.fundAccount, QByteArray(fund));
    legacy::setText(s.securityCode, code);
    s.marketCode = market;
    s.totalQuantity = 100;
    return s;
}

// Records the quote subscriptions the library sends, as lists of "code.market".
class QuoteRecorder
{
public:
    QuoteRecorder()
    {
        // The sender captures this object, so the destructor has to replace it with an empty one
        // before the members go.
        legacy::setQuoteSender([this](const SMDSubscribeReq &request) {
            QStringList items;
            for (int i = 0; i < request.count; ++i)
                items << legacy::text(request.items[i].security_id) + QLatin1Char('.')
                        + QString::number(request.items[i].security_source);
            QMutexLocker lock(&mutex);
            requests << items;
            users << legacy::text(request.userName);
            return accept;
        });
    }
    ~QuoteRecorder() { legacy::setQuoteSender({}); }
    // Returns a copy and leaves the record in place, so a second call gives the same requests
    // again, followed by newer ones.
    QList<QStringList> taken()
    {
        QMutexLocker lock(&mutex);
        return requests;
    }
    // What the library is told about the send. A request is recorded even when this is false.
    bool accept = true;
    QStringList users;

private:
    QMutex mutex;
    QList<QStringList> requests;
};

} // namespace reusetest
