/*
 * Runs the loop that turns queued bus payloads into change signals. Bus threads append tasks under
 * a mutex; the worker takes them all when a flush window closes, subscribes quotes for new
 * position symbols and emits one signal for the lot. Between flushes it sleeps, and at longer
 * intervals it makes a full pass over the store. The symbols already subscribed are touched by the
 * worker thread alone, so they need no lock, while the quote sender is shared by all workers and
 * has its own mutex.
 */
#include "TransationThread.h"

#include "HubLog.h"
#include "TransationBackstage.h"

#include <MessageIdentifiers.h>
#include <QuoteApiRecords.h>
#include <RecordText.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// Guards the shared sender and is held while a request is being sent, so position workers send one
// at a time. A sender must not call setQuoteSender() itself, as this mutex is not recursive and
// the call would deadlock.
QMutex senderMutex;
TransationThread::QuoteSender &quoteSender()
{
    static TransationThread::QuoteSender sender;
    return sender;
}

// The process quote session. Its client refuses requests (by exception) until it has been initialised; once it
// holds a key it subscribes it again after every login, so a taken request needs no retry from here.
bool sendToQuoteSession(const SMDSubscribeReq &request)
{
    // The exception has to end here: one that escaped from run() would terminate the program.
    // False makes the caller keep the symbols for a later attempt.
    try {
        VexQuoteLogic::GetInstance()->sendSubReq(request);
        return true;
    } catch (const std::exception &error) {
        qCDebug(lcHub) << "quote session refused a subscription:" << error.what();
        return false;
    }
}

qint64 nowMs()
{
    // This is wall-clock time, which can be set back while the loop runs; run() therefore allows
    // for negative differences.
    return QDateTime::currentMSecsSinceEpoch();
}

// Position events name the security by code and market in two keys; the store's symbol lists join them.
QString taskSymbol(const QVariantMap &task)
{
    // Code "000123" with market "2" gives "000123.2". A security that already contains a dot is
    // returned unchanged, and so is one for which either part is missing.
    const QString security = task.value(KEY_SECURITY).toString();
    if (security.contains(QLatin1Char('.')))
        return security;
    const QString market = task.value(KEY_MARKET_CODE).toString();
    if (security.isEmpty() || market.isEmpty())
        return security;
    return security + QLatin1Char('.') + market;
}

} // namespace

TransationThread::TransationThread(int accountKind, int dataKind, QObject *parent)
    : QThread(parent)
    , dataKind_(dataKind)
    , accountKind_(accountKind)
{
}

// The join must happen here, since run() uses members of this object and Qt aborts the program
// when a running QThread is destroyed. For a thread that was never started wait() returns at once.
TransationThread::~TransationThread()
{
    stop();
    wait();
}

void TransationThread::startThread()
{
    // Starting a running thread has no effect. After stop() a new start ends at once, because the
    // running flag is never set again.
    start(QThread::InheritPriority);
}

// The worker is deliberately left asleep: tasks pile up until the flush, so a burst costs one
// wake-up and not one per task.
void TransationThread::addUpdateTask(QVariantMap task)
{
    QMutexLocker lock(&tasksMutex);
    tasks.append(std::move(task));
}

void TransationThread::stop()
{
    // The flag changes under the mutex that run() holds from its last check until it sleeps.
    // Without the lock the wake-up could fall between the two and be lost, and the worker would
    // sleep out its full wait.
    QMutexLocker lock(&tasksMutex);
    running = false;
    tasksWake.wakeAll();
}

int TransationThread::pendingTaskCount()
{
    QMutexLocker lock(&tasksMutex);
    return tasks.size();
}

qint64 TransationThread::dealtTaskCount() const
{
    return dealtTasks.load();
}

int TransationThread::accountKind() const
{
    return accountKind_;
}

int TransationThread::dataKind() const
{
    return dataKind_;
}

void TransationThread::setIntervals(int flushIntervalMs, int reloadIntervalMs)
{
    // Negative values become 0. The worker reads both fields without a lock, which is why they may
    // not change once it runs.
    flushMs = std::max(0, flushIntervalMs);
    reloadMs = std::max(0, reloadIntervalMs);
}

void TransationThread::setQuoteSender(QuoteSender sender)
{
    QMutexLocker lock(&senderMutex);
    quoteSender() = std::move(sender);
}

void TransationThread::run()
{
    QList<QVariantMap> batch;
    qint64 lastFlush = nowMs();
    // Zero stands for "no pass made yet", so the first turn of the loop reloads at once.
    qint64 lastReload = 0;
    while (running) {
        const qint64 now = nowMs();
        if (lastReload == 0 || now - lastReload > reloadMs) {
            // Noted before the pass, so the interval counts from its start and not from its end.
            lastReload = now;
            reload();
            continue;
        }
        const qint64 sinceFlush = now - lastFlush;
        if (sinceFlush <= flushMs) {
            // Inside the window (or the clock stepped back): sleep until the window closes or the reload is
            // due. Tasks queued meanwhile are taken at the flush, in arrival order; stop() wakes us at once.
            QMutexLocker lock(&tasksMutex);
            if (!running)
                break;
            // The extra millisecond matches the "<=" test above, which needs more than the full
            // window to pass. With 600 ms and 150 gone the wait is 451; if the reload is due in
            // 101 ms, the worker sleeps 101. The lower bound of 1 covers a window of 0 ms after
            // the clock stepped back.
            const qint64 untilFlush = sinceFlush < 0 ? flushMs : flushMs - sinceFlush + 1;
            const qint64 untilReload = lastReload + reloadMs - now + 1;
            const qint64 wait = std::max<qint64>(1, std::min(untilFlush, untilReload));
            tasksWake.wait(&tasksMutex, static_cast<unsigned long>(wait));
            continue;
        }
        // The window restarts even when nothing is queued, so a task that comes after a quiet
        // spell still waits for the current window to end.
        lastFlush = now;
        {
            // Only the hand-over is locked. Sending a quote request may take time, and the bus
            // threads must be able to queue tasks meanwhile.
            QMutexLocker lock(&tasksMutex);
            batch.append(tasks);
            tasks.clear();
        }
        // Tasks taken after a stop() are dropped without a signal.
        if (!batch.isEmpty() && running) {
            dealTasks(batch);
            batch.clear();
        }
    }
}

// Forty tasks in a batch give one change signal and raise the counter by 40. The counter moves
// last, so whoever sees the new total knows the signal has been emitted.
void TransationThread::dealTasks(const QList<QVariantMap> &batch)
{
    if (dataKind_ == 0) {
        QStringList fresh;
        for (const QVariantMap &task : batch) {
            if (task.value(KEY_REMOVED).toBool())
                continue; // a position that is gone needs no quotes
            const QString symbol = taskSymbol(task);
            if (!subscribedSymbols.contains(symbol))
                fresh.append(symbol);
        }
        if (!fresh.isEmpty())
            subQuoteBySymbols(fresh);
    } else if (dataKind_ == 3) {
        for (const QVariantMap &task : batch)
            queryAlgoTaskRunInfos(task.value(KEY_FUND_ACCOUNT).toString(), task.value(KEY_ALGO_TASK_NO).toString());
    }
    emitChanged();
    dealtTasks += batch.size();
}

void TransationThread::reload()
{
    if (dataKind_ == 0) {
        VexBusinessData *store = VexBusinessData::GetInstance();
        // Kinds 0 and 1 walk the same accounts but read different symbol lists from the store;
        // kind 2 walks the credit accounts. Nothing is subscribed at the first pass, so it asks
        // for every symbol held.
        const QStringList accounts = accountKind_ == 2 ? store->GetCreditFundAccounts() : store->GetFundAccounts();
        QStringList fresh;
        for (const QString &account : accounts) {
            const QStringList symbols = accountKind_ == 0 ? store->GetPositionSymbolsByTradeAccount(account, account)
                                                          : store->GetKalShareSymbolsByAccount(account);
            for (const QString &symbol : symbols) {
                if (!subscribedSymbols.contains(symbol))
                    fresh.append(symbol);
            }
        }
        if (!fresh.isEmpty())
            subQuoteBySymbols(fresh);
    }
    emitChanged();
}

void TransationThread::subQuoteBySymbols(const QStringList &symbols)
{
    if (symbols.isEmpty())
        return;
    // The request only points into this vector, so the vector must stay unchanged until the sender
    // has returned.
    std::vector<SMDSecurityItem> items;
    items.reserve(static_cast<std::size_t>(symbols.size()));
    QStringList filled;
    for (const QString &symbol : symbols) {
        // An over-long symbol is no security of ours; it must not keep the others from being subscribed.
        if (symbol.size() > 10) {
            qCDebug(lcHub).noquote() << "subQuoteBySymbols: " + symbol + " error!";
            continue;
        }
        SMDSecurityItem item;
        std::memset(&item, 0, sizeof item);
        const QStringList parts = symbol.split(QLatin1Char('.'));
        if (parts.size() >= 2) {
            const QByteArray code = parts.at(0).toUtf8();
            RecordText::fill(item.security_id, code.constData(), static_cast<std::size_t>(code.size()), 63);
            item.security_source = parts.at(1).toInt();
            filled.append(symbol);
        }
        items.push_back(item);
    }
    if (items.empty())
        return;

    SMDSubscribeReq request;
    std::memset(&request, 0, sizeof request);
    request.count = static_cast<int32_t>(items.size());
    request.items = items.data();
    const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
    static_assert(sizeof user.UserName == sizeof request.userName, "the user field takes the user name record");
    std::memcpy(request.userName, user.UserName, sizeof request.userName);
    request.subscribeType = 1;

    bool taken = false;
    {
        QMutexLocker lock(&senderMutex);
        taken = quoteSender() ? quoteSender()(request) : sendToQuoteSession(request);
    }
    // Symbols of a refused request stay unsubscribed, so the next batch naming them or the next reload sends
    // them again instead of leaving the positions without quotes.
    if (taken)
        subscribedSymbols.append(filled);
    else
        qCDebug(lcHub) << "subscription of" << filled.size() << "symbols not taken; offered again later";
}

void TransationThread::queryAlgoTaskRunInfos(const QString &account, const QString &taskNo)
{
    const QString key = account + QLatin1Char('.') + taskNo;
    if (!runInfoKeys.contains(key))
        runInfoKeys.append(key);
}

void TransationThread::emitChanged()
{
    TransationBackstage *hub = TransationBackstage::GetInstance();
    // The two kinds form a two-digit key, so credit (2) orders (1) give 21. This works as long as
    // data kinds stay below 10; a pair without a case emits nothing.
    switch (accountKind_ * 10 + dataKind_) {
    case 0:
        emit hub->positionSourceDataChanged();
        break;
    case 1:
        emit hub->entrustSourceDataChanged();
        break;
    case 2:
        emit hub->dealSourceDataChanged();
        break;
    case 10:
        emit hub->omsPositionSourceDataChanged();
        break;
    case 11:
        emit hub->omsEntrustSourceDataChanged();
        break;
    case 12:
        emit hub->omsDealSourceDataChanged();
        break;
    case 20:
        emit hub->creditPositionSourceDataChanged();
        break;
    case 21:
        emit hub->creditEntrustSourceDataChanged();
        break;
    case 22:
        emit hub->creditDealSourceDataChanged();
        break;
    case 33:
        emit hub->algoTaskSourceDataChanged();
        break;
    default:
        break;
    }
}
