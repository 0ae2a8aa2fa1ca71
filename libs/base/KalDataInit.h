#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class QTimer;

// The post-login worker: sends each fund account's initial queries once its fund-account login succeeded, and
// re-queries orders and executions every 60000 ms from the last paging position of each account (and market),
// then one page of the unfinished orders. Lives in a thread of its own.
//
// The queries of one re-query run go out spaced apart (1000 ms) by a timer of the worker, so the worker's event
// loop stays free between them. Both periods can be set before startDataInit.
class KalDataInit : public QObject
{
    Q_OBJECT

public:
    static KalDataInit *GetInstance();
    // Stops the worker's thread when the instance exists; the object itself stays.
    static void shutdownInstance();

    void setFundAccounts(QStringList accounts);
    void startDataInit();
    void reInitFundAccount(QString fundAccount);

    // Period of the re-query runs (60000 ms) and spacing of the queries within one run (1000 ms).
    void setLostMsgInterval(int milliseconds);
    void setQuerySpacing(int milliseconds);
    int lostMsgInterval() const;
    int querySpacing() const;

    // Paging positions of the order and execution re-queries, by position key (the fund account, or for an
    // account of partition type 2 the fund account, "_" and the market of one of its stock accounts).
    QString entrustQuerySeqId(QString key);
    QString executionQuerySeqId(QString key);
    void setEntrustPosition(QString key, QString position);
    void setExecutionPosition(QString key, QString position);
    QString entrustPosition(const QString &key);
    QString executionPosition(const QString &key);
    // Position keys of an account as the stores' partition type and stock accounts give them.
    static QStringList positionKeys(const QString &fundAccount);

    // After each login of an account its day's orders and executions are read page by page (kReadPageSize a page,
    // until an empty page), and only then is the account's read complete: nothing may conclude that the gateway
    // lacks an order of the account before. The query reply handlers hand every page here; a page of another
    // query is ignored. A page the transport dropped on a live link gets no answer: the read stays incomplete and
    // the account is due again, so that its next start (a fund-account login, a refresh) reads the day anew.
    static constexpr int kReadPageSize = 1000;
    // entrustNos: the orders of the page, every one (the account's orders the whole read did not name leave the
    // store once it is complete).
    void entrustPageArrived(
        const QString &key, const QString &seqId, const QStringList &entrustNos, const QString &lastPosition);
    void executionPageArrived(const QString &key, const QString &seqId, int records, const QString &lastPosition);
    void pageRefused(bool entrust, const QString &key, const QString &seqId);
    // Every page of the account's orders and executions is in since its last login.
    bool dayRead(const QString &fundAccount) const;
    // Every logged-in account of the store has its day read (true when none is logged in).
    bool allDaysRead() const;
    // An order reply or push named the order while a read of the account's day is open: the gateway holds it,
    // even when the page of its market was read before it came (accounts read per market).
    // Without creating the worker: a no-op when it does not exist, as then no read is open.
    static void noteOrderReported(const QString &fundAccount, const QString &entrustNo);
    // The trade link dropped: the accounts' sessions ended with it, and each account's next fund-account login
    // (the re-login's) runs its initial queries and reads its day again. A no-op without the worker.
    static void noteLinkDropped();
    void orderReported(const QString &fundAccount, const QString &entrustNo);
    // Whether seqId is the id of the position (algo task, credit cash-and-stock) query sent at the account's last
    // login, whose successful answer is the account's whole list of positions (algo tasks, credit cash
    // positions); true once per query.
    bool takeLoginPositionQuery(const QString &fundAccount, const QString &seqId);
    bool takeLoginAlgoTaskQuery(const QString &fundAccount, const QString &seqId);
    bool takeLoginCashPositionQuery(const QString &fundAccount, const QString &seqId);

signals:
    void fundAccountLogined(QString fundAccount);
    // A re-query run has sent its last query; round is the number of runs completed.
    void lostMsgCheckFinished(int round);
    // The last page of the account's orders and executions is in (emitted on the thread of that reply).
    void dayReadFinished(QString fundAccount);

public slots:
    void kalFundAccountInit(const QString &fundAccount);
    void CheckLostMsg();

private slots:
    void startLostMsgTimer();
    void sendNextQuery();

private:
    KalDataInit();
    ~KalDataInit() override;

    // One step of a re-query run; true when it sent a query (the next one then waits for the spacing).
    using Step = std::function<bool()>;
    bool sendEntrustRequery(const QString &key);
    bool sendExecutionRequery(const QString &key);
    bool expandUnfinishedPass(const QString &fundAccount, int round);
    std::shared_ptr<QReadWriteLock> positionLock(bool entrust, const QString &fundAccount);

    // One key's read of the day's orders or executions.
    struct PageRead
    {
        QString seqId; // of the page asked for last
        QString index; // where that page starts
        bool done = false;
        int refusals = 0;
    };
    void startDayRead(const QString &fundAccount, const QStringList &keys);
    // Asks for the key's next page; returns the client sequence id it went with.
    QString sendPage(bool entrust, const QString &key);
    void pageArrived(bool entrust, const QString &key, const QString &seqId, int records, const QString &lastPosition);
    bool dayReadLocked(const QString &fundAccount) const;

    mutable QMutex mapMutex; // guards every member below but the timers
    QStringList fundAccounts;
    bool strategyTypeQueried = false;
    bool creditSubjectsQueried = false;
    QMap<QString, bool> initedAccounts;
    QMap<QString, QString> entrustPositions;
    QMap<QString, QString> executionPositions;
    QMap<QString, std::shared_ptr<QReadWriteLock>> entrustPositionLocks;
    QMap<QString, std::shared_ptr<QReadWriteLock>> executionPositionLocks;
    QMap<QString, QString> entrustQuerySeqIds;
    QMap<QString, QString> executionQuerySeqIds;
    int checkRound = 0;
    QMap<QString, PageRead> entrustReads; // by position key
    QMap<QString, PageRead> executionReads;
    QMap<QString, QSet<QString>> reportedOrders; // by fund account: the orders the current day read named
    std::atomic<bool> readsOpen { false }; // reportedOrders is not empty: spares the pushes the lock
    QMap<QString, QString> loginQueries; // by kind and fund account: the id of the login's query
    bool takeLoginQuery(const QString &key, const QString &seqId);
    bool strategyConfigQueried = false;
    int lostMsgIntervalMs = 60000;
    int querySpacingMs = 1000;

    // Worker-thread state.
    QTimer *lostMsgTimer = nullptr;
    QTimer *spacingTimer = nullptr;
    QList<Step> pendingSteps;
    bool checkRunning = false;
    QThread *workerThread = nullptr;
};
