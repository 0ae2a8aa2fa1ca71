#include "EntrustOrderManager.h"

#include <RecordText.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QDebug>

#include <cstring>
#include <system_error>
#include <thread>

namespace filebasket {

namespace {

QString recordText(const char *text, std::size_t width)
{
    return QString::fromUtf8(text, int(strnlen(text, width)));
}

template <std::size_t N, std::size_t M> void copyText(char (&to)[N], const char (&from)[M])
{
    RecordText::fill(to, from, strnlen(from, M));
}

// The common part of both algo requests.
void fillAlgoCommon(TSCommonRequestParamsField &params, const FileAlgoRequest &algo, bool lastStockAccount)
{
    // The line's own sequence number: the answer carries it back to the line that sent it, where several lines
    // share a task client number.
    if (algo.clientSeqNo != 0) {
        const QByteArray seqId = QByteArray::number(quint64(algo.clientSeqNo));
        RecordText::fill(params.clientSeqId, seqId.constData(), std::size_t(seqId.size()));
    }
    copyText(params.custId, algo.custId);
    copyText(params.fundAccount, algo.fundAccount);
    TSLoginParamField login {};
    VexBizLogic::GetInstance()->getUserParam(login);
    copyText(params.traderName, login.UserName);
    const QList<TSStockAccountField> accounts = VexBusinessData::GetInstance()->GetStockAccounts(
        recordText(algo.fundAccount, sizeof algo.fundAccount), algo.marketId);
    if (!accounts.isEmpty())
        copyText(params.stockAcc, (lastStockAccount ? accounts.last() : accounts.first()).StockAccount);
    copyText(params.assetProp, algo.assetProp);
}

} // namespace

EntrustOrderThread::EntrustOrderThread(EntrustOrderManager *manager)
    : m_manager(manager)
{
}

void EntrustOrderThread::run()
{
    QVector<FileRequestRecord> batch;
    QString account;
    while (m_manager->waitForBatch(this, batch, &account)) {
        m_manager->sendHeld(this, batch, account);
        batch = QVector<FileRequestRecord>();
        m_manager->finishBatch(account);
    }
}

EntrustOrderManager *EntrustOrderManager::instance()
{
    static EntrustOrderManager manager;
    return &manager;
}

EntrustOrderManager::EntrustOrderManager(int batchLimit)
    : m_batchLimit(batchLimit)
{
}

EntrustOrderManager::~EntrustOrderManager()
{
    stopSenders();
    // What is still queued is dropped unsent.
}

void EntrustOrderManager::stopSenders()
{
    for (auto &sender : m_senders)
        sender->setStop(true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_work.notify_all();
    for (auto &sender : m_senders)
        sender->wait();
}

void EntrustOrderManager::createThreads(int count)
{
    stopSenders();
    m_senders.clear();
    for (int i = 0; i < count; ++i)
        m_senders.push_back(std::make_unique<EntrustOrderThread>(this));
}

void EntrustOrderManager::start()
{
    for (auto &sender : m_senders) {
        if (sender->isRunning())
            continue;
        sender->setStop(false);
        sender->start(QThread::InheritPriority);
    }
}

void EntrustOrderManager::stop()
{
    stopSenders();
}

void EntrustOrderManager::setJournal(FileOrderJournal *journal, FileOrderJournal::Side side)
{
    m_journal = journal;
    m_side = side;
}

// A batch once taken is sent to its end. It is journalled as taken before its first send, so that after a crash
// the requests of a batch are known to be in doubt rather than unsent; each send is marked after it.
bool EntrustOrderManager::journalTaken(const QVector<FileRequestRecord> &batch)
{
    if (!m_journal)
        return true;
    if (!m_journal->taking(m_side, batch)) {
        // Sending what could not be journalled would risk sending it twice after a crash.
        qCritical() << "文件委托日志写入失败，本批" << batch.size() << "笔请求未发送";
        if (m_unsent)
            m_unsent(batch, QStringLiteral("未发送：文件委托日志写入失败"));
        return false;
    }
    return true;
}

void EntrustOrderManager::sendTaken(const QVector<FileRequestRecord> &batch)
{
    if (!m_journal) {
        for (const FileRequestRecord &record : batch)
            send(record);
        return;
    }
    // Sends are marked a run at a time: a mark lost to a crash leaves its request in doubt, which the start-up
    // settles from what the gateway holds, so a mark need not cost a write of its own.
    constexpr int kMarkRun = 256;
    int marked = 0;
    for (int i = 0; i < batch.size(); ++i) {
        send(batch.at(i));
        m_journal->point("sent");
        if (i + 1 - marked == kMarkRun) {
            m_journal->sent(m_side, batch, marked, i + 1 - marked);
            marked = i + 1;
        }
    }
    if (marked < batch.size())
        m_journal->sent(m_side, batch, marked, batch.size() - marked);
}

// The sync of a batch taken waits for the disk, and an account's batches go out one after another: while one is
// being sent, what its account queues meanwhile is taken (the account stays held) and journalled as taken on a
// helper thread, so that the next batch's first send does not wait behind its sync. Each batch is still synced
// before its first send, and what was taken is sent to its end even when the sender is told to stop.
void EntrustOrderManager::sendHeld(
    EntrustOrderThread *sender, QVector<FileRequestRecord> &batch, const QString &account)
{
    bool journalled = journalTaken(batch);
    for (;;) {
        QVector<FileRequestRecord> next;
        bool nextTaken = false;
        bool nextJournalled = false;
        bool done = false;
        std::thread ahead;
        // A cancel manager takes one request at a time so that accounts interleave: it does not look ahead.
        if (m_batchLimit == 0 && m_journal) {
            try {
                ahead = std::thread([&] {
                    nextTaken = waitForMore(sender, account, done, next);
                    if (nextTaken)
                        nextJournalled = journalTaken(next);
                });
            } catch (const std::system_error &) {
                // No thread to spare: the next batch is taken and synced once this one is sent.
            }
        }
        if (journalled)
            sendTaken(batch);
        if (ahead.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                done = true;
            }
            m_work.notify_all();
            ahead.join();
        }
        recycle(std::move(batch));
        if (!nextTaken)
            return;
        batch = std::move(next);
        journalled = nextJournalled;
    }
}

bool EntrustOrderManager::waitForMore(
    EntrustOrderThread *sender, const QString &account, const bool &done, QVector<FileRequestRecord> &out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto otherWaiting = [&] {
        // An account with work that no sender holds is served first: holding on would keep it waiting.
        for (auto it = m_queues.cbegin(); it != m_queues.cend(); ++it) {
            if (it.key() != account && !it->isEmpty() && !m_held.contains(it.key()))
                return true;
        }
        return false;
    };
    bool taken = false;
    m_work.wait(lock, [&] {
        if (sender->stopRequested() || otherWaiting())
            return true;
        auto found = m_queues.find(account);
        if (found != m_queues.end() && !found->isEmpty()) {
            takeFrom(*found, out);
            taken = true;
            return true;
        }
        return done;
    });
    return taken;
}

QString EntrustOrderManager::queueKey(const FileRequestRecord &record) const
{
    switch (record.kind) {
    case FileKindOrder:
    case FileKindMarginOrder:
        return recordText(
            record.payload.entrust.requestParams.fundAccount, sizeof record.payload.entrust.requestParams.fundAccount);
    case FileKindAlgoCreate:
    case FileKindAlgoCmd:
        return recordText(record.payload.algo.fundAccount, sizeof record.payload.algo.fundAccount);
    default:
        return QString();
    }
}

void EntrustOrderManager::enqueue(const QVector<FileRequestRecord> &records)
{
    if (records.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const FileRequestRecord &record : records) {
            const QString key = queueKey(record);
            auto found = m_queues.find(key);
            if (found == m_queues.end()) {
                found = m_queues.insert(key, {});
                m_accountOrder.append(key);
            }
            found->append(record);
        }
    }
    m_work.notify_all();
}

void EntrustOrderManager::enqueue(QVector<FileRequestRecord> &&records)
{
    if (records.isEmpty())
        return;
    const QString first = queueKey(records.first());
    bool oneAccount = true;
    for (const FileRequestRecord &record : qAsConst(records)) {
        if (queueKey(record) != first) {
            oneAccount = false;
            break;
        }
    }
    if (!oneAccount) {
        enqueue(static_cast<const QVector<FileRequestRecord> &>(records));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_queues.find(first);
        if (found == m_queues.end()) {
            found = m_queues.insert(first, {});
            m_accountOrder.append(first);
        }
        if (found->isEmpty()) {
            found->records.swap(records);
            found->head = 0;
        } else {
            found->records += records;
        }
    }
    m_work.notify_all();
    recycle(std::move(records));
}

QVector<FileRequestRecord> EntrustOrderManager::spareBuffer(int capacity)
{
    QVector<FileRequestRecord> buffer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spare.empty()) {
            buffer.swap(m_spare.back());
            m_spare.pop_back();
        }
    }
    buffer.reserve(capacity);
    return buffer;
}

void EntrustOrderManager::recycle(QVector<FileRequestRecord> &&buffer)
{
    // At most three parts of 2048 records (about 16 MB) are kept; larger vectors (a backlog) go back at once.
    constexpr int kSpareBuffers = 3;
    constexpr int kLargestSpare = 2048;
    if (buffer.capacity() == 0 || buffer.capacity() > kLargestSpare || !buffer.isDetached())
        return;
    buffer.clear(); // keeps its memory
    std::lock_guard<std::mutex> lock(m_mutex);
    if (int(m_spare.size()) < kSpareBuffers)
        m_spare.push_back(std::move(buffer));
}

bool EntrustOrderManager::takeLocked(QVector<FileRequestRecord> &out, QString *account)
{
    const int size = m_accountOrder.size();
    for (int tried = 0; tried < size; ++tried) {
        const int idx = m_nextIndex % size;
        m_nextIndex = idx + 1;
        const QString &key = m_accountOrder.at(idx);
        if (m_held.contains(key))
            continue;
        Queue &queue = m_queues[key];
        if (queue.isEmpty())
            continue;
        takeFrom(queue, out);
        m_held.insert(key);
        if (account)
            *account = key;
        return true;
    }
    return false;
}

void EntrustOrderManager::takeFrom(Queue &queue, QVector<FileRequestRecord> &out)
{
    if (m_batchLimit > 0 && queue.size() > m_batchLimit) {
        out = queue.records.mid(queue.head, m_batchLimit);
        queue.head += m_batchLimit;
        // Drop the taken front once it is the larger part, so memory follows the backlog.
        if (queue.head > queue.records.size() / 2) {
            queue.records.erase(queue.records.begin(), queue.records.begin() + queue.head);
            queue.head = 0;
        }
    } else if (queue.head == 0) {
        out.swap(queue.records);
        queue.records.clear();
    } else {
        out = queue.records.mid(queue.head);
        queue.records.clear();
        queue.head = 0;
    }
}

bool EntrustOrderManager::takeBatch(QVector<FileRequestRecord> &out, QString *account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return takeLocked(out, account);
}

void EntrustOrderManager::finishBatch(const QString &account)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.remove(account);
    }
    m_work.notify_all();
}

bool EntrustOrderManager::waitForBatch(EntrustOrderThread *sender, QVector<FileRequestRecord> &out, QString *account)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool taken = false;
    m_work.wait(lock, [&] { return sender->stopRequested() || (taken = takeLocked(out, account)); });
    return taken;
}

int EntrustOrderManager::queuedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const auto &queue : m_queues)
        count += queue.size();
    return count;
}

void EntrustOrderManager::send(const FileRequestRecord &record)
{
    VexBizLogic *logic = VexBizLogic::GetInstance();
    switch (record.kind) {
    case FileKindOrder:
    case FileKindMarginOrder: {
        const TSSingleEntrustField request = record.payload.entrust;
        logic->sendEntrustReq(request);
        break;
    }
    case FileKindAlgoCreate: {
        const FileAlgoRequest &algo = record.payload.algo;
        TSAlgoTaskField task {};
        fillAlgoCommon(task.requestParams, algo, true);
        task.marketCode = TSMarketCodeEnum(algo.marketId);
        copyText(task.securityCode, algo.securityId);
        task.entrustPrice = algo.price;
        task.entrustQuantity = algo.quantity;
        task.orderType = TSOrderTypeEnum(algo.orderType);
        task.side = TSSideEnum(algo.side);
        copyText(task.strategyName, algo.algoName);
        task.timeStart = algo.startTime;
        task.timeEnd = algo.endTime;
        copyText(task.strategyParam, algo.params);
        RecordText::fill(task.kalOrderNo, QByteArray::number(quint64(algo.taskClientNo)).toStdString());
        copyText(task.algoTaskName, algo.taskName);
        logic->sendAlgoTaskReq(task);
        break;
    }
    case FileKindAlgoCmd: {
        const FileAlgoRequest &algo = record.payload.algo;
        TSAlgoOperateFiled operate {};
        fillAlgoCommon(operate.requestParams, algo, false);
        operate.marketCode = TSMarketCodeEnum(algo.marketId);
        operate.algoTaskNo = int32_t(algo.origTaskNo);
        operate.operateType = TSAlgoOperateTypeEnum(algo.opType);
        operate.entrustPrice = algo.price;
        operate.entrustQuantity = algo.quantity;
        operate.timeStart = algo.startTime;
        operate.timeEnd = algo.endTime;
        copyText(operate.strategyParam, algo.params);
        RecordText::fill(operate.kalOrderNo, QByteArray::number(quint64(algo.taskClientNo)).toStdString());
        logic->sendAlgoOperateReq(operate);
        break;
    }
    default:
        qCritical() << "entrust order filetype error: " << record.kind;
        break;
    }
}

EntrustCancelOrderManager *EntrustCancelOrderManager::instance()
{
    static EntrustCancelOrderManager manager;
    return &manager;
}

EntrustCancelOrderManager::EntrustCancelOrderManager()
    : EntrustOrderManager(1)
{
}

EntrustCancelOrderManager::~EntrustCancelOrderManager()
{
    // The senders call send(), which is this class's: they end before it goes.
    stopSenders();
}

QString EntrustCancelOrderManager::queueKey(const FileRequestRecord &record) const
{
    return recordText(
        record.payload.cancel.requestParams.fundAccount, sizeof record.payload.cancel.requestParams.fundAccount);
}

void EntrustCancelOrderManager::send(const FileRequestRecord &record)
{
    const TSSingleCancellationField request = record.payload.cancel;
    VexBizLogic::GetInstance()->sendSingleCancellationReq(request);
}

} // namespace filebasket
