#pragma once

#include "NewPurchaseRecords.h"

#include <TradeRecords.h>

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QThread;
class QTimer;

namespace multiacctdesk {

// The worker behind the new stock and new bond pages, on a thread of its own: it queries the quotas and the
// day's new issues of every logged-in subscription account, builds per account the issues with the quantity to
// subscribe, hands them to the pages at most once per 100 ms tick, sends the subscriptions and reports one
// summary per batch. Everything goes through SignalCenter. The new-issue endpoint owns it; its destructor
// quits and joins the thread.
class NewPurchaseBackstage : public QObject
{
    Q_OBJECT

public:
    // batchTimeoutMs: how long a batch of subscriptions waits for its replies before its summary names the
    // unanswered rows.
    explicit NewPurchaseBackstage(int batchTimeoutMs = 30000);
    ~NewPurchaseBackstage() override;

    QThread *workerThread() const { return m_thread.get(); }

public slots:
    void slotQueryAllFundsQuoto();
    void slotOnQueryAllFundsQuoto(QVariantMap data);
    void slotQueryAllStockInfo(TSSecurityTypeEnum type);
    void slotOnQueryStockInfo(QVariantMap data);
    void onTimeOut();
    void slotStartTimer();
    void slotSendStockNewPurchase(QMap<QString, QList<QString>> checked);
    void slotSendBondNewPurchase(QMap<QString, QList<QString>> checked);
    void slotBondResetFirstTime();
    void slotStockResetFirstTime();
    void slotStockCountChanged(QString key, int count);
    void slotBondCountChanged(QString key, int count);
    void slotOnNewSharePurchase(QVariantMap data);
    void slotFundAccountLogin(QVariantMap data);
    // The account's day is read again (a login, a re-login): its subscription orders are back in the store.
    void slotDayRead(QString fundAccount);

private:
    // One batch of subscriptions: the rows still unanswered (sequence id -> "account code") and its counts.
    struct Batch
    {
        int id = 0;
        int securityType = 2;
        QMap<QString, QString> pending;
        int sent = 0;
        int successes = 0;
        int failures = 0;
        QStringList notSent; // ticked rows the batch did not send, each with its reason
        QTimer *timeout = nullptr; // a child of the backstage, on its thread
    };

    // One subscription sent and not answered yet.
    struct Awaited
    {
        QString fundAccount;
        QString securityCode;
        int securityType = 2;
        int quantity = 0;
    };

    // The newest round of issue queries of one kind (stocks, bonds): the sequence ids still unanswered, the
    // failures told so far and the accounts whose lists its answers build anew. A reply of an older round is not
    // one of them: it must not complete this round. The kinds' rounds run side by side (both pages open one after
    // the other), so each awaits its own answers.
    struct InfoRound
    {
        QSet<QString> awaited;
        QStringList errorTexts;
        // Filled only for a round sent while its kind's lists were to be built anew (the page's first showing, a
        // refresh); an account leaves it with its answer, or with an answer to a query sent later. A round replaced
        // by the next one hands over the accounts no answer has come for since it went out; the others' lists were
        // filled meanwhile, and are the trader's.
        QSet<QString> rebuild;
        // The accounts an answer of the kind (of any query) has come for since the round went out.
        QSet<QString> answered;
        // The largest id of the round's queries: an answer of a larger one answers a query sent later.
        quint64 lastSeq = 0;
    };

    void sendPurchases(const QMap<QString, QList<QString>> &checked, QMap<QString, QList<StockInfo>> &rows, int type);
    QString refusalOf(const StockInfo &row) const;
    bool inFlight(const QString &fundAccount, const QString &securityCode) const;
    void sendOne(const StockInfo &row, Batch &batch);
    void markPurchased(const Awaited &sent);
    bool &firstTime(int securityType);
    void takeIssues(const QString &fundAccount, int securityType, bool newestData);
    void buildLists(const QString &fundAccount, int securityType, bool afresh);
    void noteShown(int securityType);
    void reclamp(const QString &fundAccount, const StockFundAccountInfo &held, const StockFundAccountInfo &quota,
        const QString &marketName);
    void addPending(int kind);
    void finishBatch(int batchId, bool timedOut);
    bool loggedIn(const QString &fundAccount) const;
    template <typename Request> void fillCommon(Request &request, const QString &fundAccount, QString &seq) const;

    std::unique_ptr<QThread> m_thread;
    QStringList m_ipoFundAccounts;
    QTimer *m_timer = nullptr;
    QMap<QString, StockFundAccountInfo> m_mapFundAccountInfo;
    QMap<QString, QList<StockInfo>> m_mapStockInfo;
    QMap<QString, QList<StockInfo>> m_mapBondInfo;
    QMap<int, InfoRound> m_infoRounds; // by security type
    // The kind's lists are to be built anew (at the start, and again on a refresh): every answer builds its
    // account's list anew until the next round of the kind, when it is sent, takes the rebuilding with it.
    bool m_stockFirstTime = true;
    bool m_bondFirstTime = true;
    // By security type, the accounts whose rows went out to the page: from then on their lists are the trader's.
    QMap<int, QSet<QString>> m_shownLists;
    QList<int> m_pendingUpdates;
    // Sequence id -> subscription, from its sending to its reply (a reply after its batch's time-out included).
    QMap<QString, Awaited> m_mapSeqIdToCode;
    QMap<int, Batch> m_batches;
    int m_nextBatch = 1;
    int m_batchTimeoutMs;
};

} // namespace multiacctdesk
