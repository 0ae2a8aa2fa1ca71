#pragma once

#include "VexCommonGlobal.h"

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <QWaitCondition>

#include <atomic>
#include <functional>

struct SMDSubscribeReq;

// One update worker of the transaction hub, serving one (account kind, data kind). The hub's bus endpoint
// queues payloads with addUpdateTask; the worker folds every task of a flush window (600 ms) into one change
// signal of the hub, and makes a full pass when it starts and then every reload interval (60 s) so that the
// views catch up even when a bus event was missed. Position workers subscribe snapshot quotes for the symbols
// they have not subscribed yet.
//
// Account kinds: 0 plain family, 1 ordinary accounts, 2 credit accounts, 3 algo tasks.
// Data kinds: 0 positions, 1 orders, 2 executions, 3 algo tasks.
class VEXCOMMON_EXPORT TransationThread : public QThread
{
    Q_OBJECT

public:
    // Hands a finished subscription request to the quote session; the request's items live until it returns.
    // Returns whether the session took it: symbols of a refused request are offered again later.
    using QuoteSender = std::function<bool(const SMDSubscribeReq &)>;

    TransationThread(int accountKind, int dataKind, QObject *parent);
    // Stops the loop, wakes it and joins the thread.
    ~TransationThread() override;

    void startThread();
    void addUpdateTask(QVariantMap task);
    // Asks the loop to end without waiting for it; the destructor joins.
    void stop();

    // Tasks queued and not yet taken into a batch.
    int pendingTaskCount();
    // Tasks folded into change signals so far, for tests and benchmarks.
    qint64 dealtTaskCount() const;
    int accountKind() const;
    int dataKind() const;

    // Intervals in milliseconds; set before startThread().
    void setIntervals(int flushMs, int reloadMs);

    // Where quote subscriptions go; an empty sender (the default) means the process quote session. Mainly a
    // seam for tests and benchmarks; set before the workers start.
    static void setQuoteSender(QuoteSender sender);

protected:
    void run() override;

private:
    void dealTasks(const QList<QVariantMap> &batch);
    void reload();
    void subQuoteBySymbols(const QStringList &symbols);
    void queryAlgoTaskRunInfos(const QString &account, const QString &taskNo);
    void emitChanged();

    QList<QVariantMap> tasks;
    QMutex tasksMutex;
    QWaitCondition tasksWake;
    int dataKind_;
    int accountKind_;
    std::atomic<bool> running { true };
    std::atomic<qint64> dealtTasks { 0 };
    QStringList subscribedSymbols;
    QStringList runInfoKeys;
    int flushMs = 600;
    int reloadMs = 60000;
};
