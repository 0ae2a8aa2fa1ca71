#pragma once

// The send queues of the order side: one first-in-first-out queue per fund account, emptied by a small pool of
// sender threads through the business logic. One account's requests go out in file order: while a sender holds an
// account's batch, the other senders pass that account by. Senders sleep on a condition until work arrives.

#include "FileOrderJournal.h"
#include "FileOrderRecords.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace filebasket {

class EntrustOrderManager;

class EntrustOrderThread : public QThread
{
public:
    explicit EntrustOrderThread(EntrustOrderManager *manager);
    void setStop(bool stop) { m_stopped = stop; }
    bool stopRequested() const { return m_stopped; }

protected:
    void run() override;

private:
    EntrustOrderManager *m_manager;
    std::atomic<bool> m_stopped { false };
};

class EntrustOrderManager
{
public:
    static EntrustOrderManager *instance();

    // A manager of its own (tests, benchmarks). batchLimit 0 takes an account's whole backlog per batch.
    explicit EntrustOrderManager(int batchLimit = 0);
    virtual ~EntrustOrderManager();
    EntrustOrderManager(const EntrustOrderManager &) = delete;
    EntrustOrderManager &operator=(const EntrustOrderManager &) = delete;

    // Replaces the sender pool by count new, not yet started senders; the old ones are stopped and joined first.
    void createThreads(int count);
    // Appends a copy of each record to its fund account's queue, in the given order.
    void enqueue(const QVector<FileRequestRecord> &records);
    // The same, taking the records over: an account whose queue is empty takes the vector whole, without a copy.
    void enqueue(QVector<FileRequestRecord> &&records);
    // Moves the whole backlog of the next account with work that no other sender holds into out; the account
    // stays held until finishBatch. False when no such account has work.
    bool takeBatch(QVector<FileRequestRecord> &out, QString *account);
    void finishBatch(const QString &account);
    // Starts the senders (inherited priority). Starting a running sender does nothing.
    void start();
    // Tells the senders to stop and waits for them: a sender ends after the batch in its hands, which is finite.
    void stop();
    int queuedCount() const;
    // An empty vector with room for capacity records, whose memory has served a sent batch before if one is spare:
    // records are large, and fresh memory for each part of a file costs a page fault every page.
    QVector<FileRequestRecord> spareBuffer(int capacity);
    // The journal each taken batch (before its first send) and each send are recorded in; none by default.
    void setJournal(FileOrderJournal *journal, FileOrderJournal::Side side);
    // Told of a taken batch that the journal refused and that is therefore never sent, so that each of its
    // requests gets its row at once.
    using UnsentHandler = std::function<void(const QVector<FileRequestRecord> &batch, const QString &why)>;
    void setUnsentHandler(UnsentHandler handler) { m_unsent = std::move(handler); }

    virtual QString queueKey(const FileRequestRecord &record) const;
    // Sends one record through the business logic by its kind.
    virtual void send(const FileRequestRecord &record);

protected:
    void stopSenders();

private:
    friend class EntrustOrderThread;
    // Blocks until a batch is taken (true) or the sender is told to stop (false).
    bool waitForBatch(EntrustOrderThread *sender, QVector<FileRequestRecord> &out, QString *account);
    bool takeLocked(QVector<FileRequestRecord> &out, QString *account);
    // Journals a taken batch as taken (synced); false when the journal refused it: its requests then have their
    // rows and are never sent.
    bool journalTaken(const QVector<FileRequestRecord> &batch);
    void sendTaken(const QVector<FileRequestRecord> &batch);
    // Sends a taken batch of a held account, and the batches the account queues while it goes out.
    void sendHeld(EntrustOrderThread *sender, QVector<FileRequestRecord> &batch, const QString &account);
    // With the account held: waits until more of its requests are queued (moved into out: true), or until done,
    // a stop, or another account with work that no sender holds (false).
    bool waitForMore(
        EntrustOrderThread *sender, const QString &account, const bool &done, QVector<FileRequestRecord> &out);
    void recycle(QVector<FileRequestRecord> &&buffer);

    const int m_batchLimit;
    FileOrderJournal *m_journal = nullptr;
    FileOrderJournal::Side m_side = FileOrderJournal::OrderSide;
    UnsentHandler m_unsent;

    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    // An account's queue: records before head are taken already, so taking one at a time does not move the rest.
    struct Queue
    {
        QVector<FileRequestRecord> records;
        int head = 0;
        int size() const { return records.size() - head; }
        bool isEmpty() const { return size() == 0; }
        void append(const FileRequestRecord &record) { records.append(record); }
    };
    void takeFrom(Queue &queue, QVector<FileRequestRecord> &out);
    QMap<QString, Queue> m_queues;
    QStringList m_accountOrder;
    int m_nextIndex = 0;
    QSet<QString> m_held;
    std::vector<QVector<FileRequestRecord>> m_spare;
    std::vector<std::unique_ptr<EntrustOrderThread>> m_senders;
};

// The cancel side's twin: one cancel per take, so the accounts interleave cancel by cancel, and an account's
// cancels still leave in file order.
class EntrustCancelOrderManager : public EntrustOrderManager
{
public:
    static EntrustCancelOrderManager *instance();
    EntrustCancelOrderManager();
    ~EntrustCancelOrderManager() override;

    QString queueKey(const FileRequestRecord &record) const override;
    void send(const FileRequestRecord &record) override;
};

} // namespace filebasket
