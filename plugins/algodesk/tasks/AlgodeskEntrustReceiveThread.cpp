/*
 * Builds a map from strategy name to algo task numbers on a thread of its own and emits it through
 * the signal center. Each notice of changed task data queues a task of type 0, which the thread
 * turns into one walk over the stored tasks. The mutex guards the queue, the running flag and the
 * rebuild count; the walk itself runs without it.
 */
#include "AlgodeskEntrustReceiveThread.h"

#include "AlgodeskSignalCenter.h"

#include <RecordTextQt.h>
#include <TradeRecords.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

#include <chrono>

namespace algodesk {

AlgodeskEntrustReceiveThread::AlgodeskEntrustReceiveThread(QObject *parent, int intervalMs)
    : QThread(parent)
    , interval(intervalMs)
{
    qRegisterMetaType<QMap<QString, QStringList>>("QMap<QString,QStringList>");
    connect(TransationBackstage::GetInstance(), &TransationBackstage::algoTaskSourceDataChanged, this,
        &AlgodeskEntrustReceiveThread::slotSourceDataChanged, Qt::DirectConnection);
    // Queued before the thread starts, so that a first tree is built even if no notice comes.
    addTask(0, {});
    start(QThread::InheritPriority);
}

AlgodeskEntrustReceiveThread::~AlgodeskEntrustReceiveThread()
{
    // The direct slot goes first, then the flag is cleared under the lock and the thread is
    // awaited, so that it no longer uses the members when they are destroyed.
    disconnect(TransationBackstage::GetInstance(), nullptr, this, nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
    }
    wake.notify_all();
    wait();
}

void AlgodeskEntrustReceiveThread::slotSourceDataChanged()
{
    // Runs on the thread that emits the notice, so it only queues.
    addTask(0, {});
}

void AlgodeskEntrustReceiveThread::addTask(int type, QVariantMap params)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A pending rebuild reads the store when it runs, so one entry covers any number of
        // notices. The types and their parameters are removed in step because they share an index.
        if (type == 0) {
            for (int i = taskTypes.size() - 1; i >= 0; --i) {
                if (taskTypes.at(i) == 0) {
                    taskTypes.removeAt(i);
                    taskParams.removeAt(i);
                }
            }
        }
        taskTypes.append(type);
        taskParams.append(params);
    }
    wake.notify_all();
}

int AlgodeskEntrustReceiveThread::rebuilds() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return m_rebuilds;
}

QMap<QString, QStringList> AlgodeskEntrustReceiveThread::buildTree()
{
    QMap<QString, QStringList> tree;
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &fundAccount : store->GetAllFundAccounts()) {
        const QString tradeAccount = store->GetTradeAccountByFundAccount(fundAccount);
        const int groups = store->GetKalAlgoTaskGroupCountByAccount(tradeAccount, fundAccount);
        for (int g = 0; g < groups; ++g) {
            QList<TSAlgoTaskEntityField> tasks;
            if (!store->GetKalAlgoTaskGroupDataByAccount(tradeAccount, fundAccount, unsigned(g), tasks))
                continue;
            for (const TSAlgoTaskEntityField &task : qAsConst(tasks)) {
                const QString number = QString::number(task.algoTaskNo);
                // The first task of a strategy creates its list here. The test below keeps a
                // number from being listed twice under one name.
                QStringList &list = tree[RecordText::toQString(task.strategyName)];
                if (!list.contains(number))
                    list.append(number);
            }
        }
    }
    return tree;
}

void AlgodeskEntrustReceiveThread::run()
{
    using Clock = std::chrono::steady_clock;
    // The first rebuild waits one interval too, so that the filter bars built after this are connected.
    Clock::time_point last = Clock::now();
    std::unique_lock<std::mutex> lock(mutex);
    while (running) {
        wake.wait(lock, [this] { return !running || !taskTypes.isEmpty(); });
        if (!running)
            break;
        // At most one rebuild per interval; notices meanwhile fold into the one pending.
        if (wake.wait_until(lock, last + std::chrono::milliseconds(interval), [this] { return !running; }))
            break;
        last = Clock::now();
        const int type = taskTypes.takeFirst();
        taskParams.removeFirst();
        if (type != 0)
            continue;
        // Counted while the lock is still held, as rebuilds() reads it from other threads.
        ++m_rebuilds;
        // Built without the lock: a notice during a rebuild neither waits for it nor is lost.
        lock.unlock();
        const QMap<QString, QStringList> tree = buildTree();
        // Emitted on this thread, with the map wrapped in a QVariant that receivers must unpack as
        // the same map type.
        emit AlgodeskSignalCenter::GetInstance()->signalUpdateAlgoInstanceTrees(QVariant::fromValue(tree));
        lock.lock();
    }
}

} // namespace algodesk
