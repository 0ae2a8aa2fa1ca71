/*
 * Collects account updates in pending lists, one per kind, and drains them from two sides: a
 * writer thread that loops over order and execution passes, and timers that trigger the other
 * work. The update slots only append; a pass later takes a whole list at once, working on its own
 * copy of the options. Reset flags ask for a full rewrite after an option change or when a new day
 * or directory is loaded. The writer thread uses the members throughout, so it has to be joined
 * before they are destroyed.
 */
#include "FileDownloadService.h"

#include "DownloadFormat.h"
#include "FileOrderVocabulary.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QTimer>

namespace filebasket {

namespace {

constexpr unsigned int kMinRefreshMs = 10;
constexpr int kContractDetailMs = 180000;
constexpr int kUpdateTimeMs = 1000;

unsigned int floored(unsigned int ms, const char *where)
{
    if (ms < kMinRefreshMs) {
        qDebug().noquote() << where << "刷新时间小于10ms";
        return kMinRefreshMs;
    }
    return ms;
}

} // namespace

FileDownloadService::FileDownloadService()
    : FileDownloadService(Options {})
{
}

FileDownloadService::FileDownloadService(Options options)
    : QObject(nullptr)
    , m_clock(options.clock ? std::move(options.clock) : [] { return QDateTime::currentDateTime(); })
    , m_state(options.state ? options.state : DownloadFileState::GetInstance())
{
    for (auto &flag : m_reset)
        flag.store(false);
    // Passing 0 through floored makes the interval start at 10 ms; with a plain 0 the writer loop
    // would never reach its wait. This and the reset flags must be set before the writer thread
    // starts, because its first pass may read them at once.
    m_refreshMs.store(floored(0, Q_FUNC_INFO));
    // Queued connections copy signal arguments through the meta-type system, so these types must
    // be registered under the names used in the signal signatures.
    qRegisterMetaType<MinuteCounts>("filebasket::MinuteCounts");
    qRegisterMetaType<AccountUpdateTimes>("filebasket::AccountUpdateTimes");
    qRegisterMetaType<AccountOptions>("filebasket::AccountOptions");
    if (options.startWriterThread)
        m_writer = std::thread([this] { runOrderExecutionLoop(); });
    if (!options.startTimers)
        return;
    // The timers have no parent, so moving the service to another thread leaves them on the
    // creating thread and their timeouts then arrive as queued calls. Starting before connecting
    // loses nothing, since a timeout is only delivered from the event loop.
    const auto makeTimer = [this](int ms, void (FileDownloadService::*slot)()) {
        auto *timer = new QTimer;
        timer->start(ms);
        connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    m_fundPositionTimer = makeTimer(int(m_refreshMs.load()), &FileDownloadService::onTimerFundPositionTimeout);
    m_contractQuotaTimer = makeTimer(int(m_refreshMs.load()), &FileDownloadService::onTimerBanlanceContractTimeout);
    m_contractDetailTimer = makeTimer(kContractDetailMs, &FileDownloadService::onTimerContractDetailTimeout);
    m_updateTimeTimer = makeTimer(kUpdateTimeMs, &FileDownloadService::onTimerUpdateAccountInfoTimeTimeout);
    m_algoTimer = makeTimer(int(m_refreshMs.load()), &FileDownloadService::onTimerAlgoStatusTimeout);
}

FileDownloadService::~FileDownloadService()
{
    shutdown();
}

// Must run on the thread that owns the timers. Nulled pointers and the joinable test let a second
// call, such as the one from the destructor, pass through without effect.
void FileDownloadService::shutdown()
{
    for (QTimer **timer :
        { &m_fundPositionTimer, &m_contractQuotaTimer, &m_contractDetailTimer, &m_updateTimeTimer, &m_algoTimer }) {
        delete *timer;
        *timer = nullptr;
    }
    {
        // Clearing the flag under the wake mutex keeps it from falling between the writer's
        // predicate check and its sleep. Otherwise the notification could be missed and the join
        // would last until the wait timed out.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_running.store(false);
    }
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

// The first caller starts the writer thread, and its thread becomes the owner of the timers, so it
// needs a running event loop.
FileDownloadService *FileDownloadService::GetInstance()
{
    static FileDownloadService instance;
    return &instance;
}

void FileDownloadService::setDownloadDir(const QString &dir)
{
    QMutexLocker lock(&m_optionLock);
    m_dir = dir;
}

QString FileDownloadService::downloadDir() const
{
    QMutexLocker lock(&m_optionLock);
    return m_dir;
}

void FileDownloadService::setOrderExcutionRefreshTime(unsigned int ms)
{
    m_refreshMs.store(floored(ms, Q_FUNC_INFO));
    if (m_fundPositionTimer) {
        m_fundPositionTimer->stop();
        m_fundPositionTimer->start(int(m_refreshMs.load()));
    }
    m_wake.notify_all();
}

// Besides returning the accounts, this remembers them for ensureResumeState, which loads the
// states of these accounts as well as of those in the options.
QStringList FileDownloadService::getAccountList()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    QStringList accounts = store->GetFundAccounts() + store->GetCreditFundAccounts();
    QMutexLocker lock(&m_optionLock);
    m_accounts = accounts;
    return accounts;
}

// An unknown account gives an empty map; value() does not insert an entry.
QMap<int, int> FileDownloadService::getOrderNumData(const QString &fundAccount) const
{
    QMutexLocker lock(&m_countLock);
    return m_orderCounts.value(fundAccount);
}

QMap<int, int> FileDownloadService::getDealNumData(const QString &fundAccount) const
{
    QMutexLocker lock(&m_countLock);
    return m_dealCounts.value(fundAccount);
}

QDateTime FileDownloadService::now() const
{
    return m_clock();
}

QString FileDownloadService::today() const
{
    return now().date().toString(FMT_DAY);
}

// Account and day are filled in by one arg call, so a percent sign inside the account is not taken
// for a placeholder.
QString FileDownloadService::filePath(const QString &dir, const QString &pattern, const QString &account) const
{
    return dir + QLatin1Char('/') + pattern.arg(account, today());
}

void FileDownloadService::append(Pending &pending, QVariantMap &&update)
{
    QMutexLocker lock(&pending.lock);
    pending.list.append(std::move(update));
}

// The swap keeps the lock short and the updates in arrival order; anything appended afterwards
// belongs to the next pass.
QList<QVariantMap> FileDownloadService::take(Pending &pending)
{
    QMutexLocker lock(&pending.lock);
    QList<QVariantMap> taken;
    taken.swap(pending.list);
    return taken;
}

void FileDownloadService::copyOptions(AccountOptions &options, QString &dir) const
{
    QMutexLocker lock(&m_optionLock);
    options = m_options;
    dir = m_dir;
}

void FileDownloadService::stampTime(const QString &account, Kind kind)
{
    const QTime time = now().time();
    QMutexLocker lock(&m_timeLock);
    AccountInfoUpdateTime &entry = m_updateTimes[account];
    // Indexed by Kind, so this order must follow the enum: Fund is 0 and selects fundTime, Quota
    // is 6 and selects quotaTime. A new kind needs a field here at the same position.
    QTime *fields[] = { &entry.fundTime, &entry.positionTime, &entry.orderTime, &entry.executionTime,
        &entry.algoStatusTime, &entry.contractTime, &entry.quotaTime };
    *fields[kind] = time;
}

// The journals of a new day, or of another directory, start from what that day's files say: the remembered
// states are reloaded and the initial writes run again so the new files are complete.
void FileDownloadService::ensureResumeState(const AccountOptions &options, const QString &dir)
{
    if (dir.isEmpty())
        return;
    const QDate day = now().date();
    if (m_state->isLoaded(dir, day))
        return;
    QStringList accounts;
    {
        QMutexLocker lock(&m_optionLock);
        accounts = m_accounts;
    }
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        if (!accounts.contains(it.key()))
            accounts.append(it.key());
    }
    m_state->init(dir, accounts, day);
    // Raised only after init, so the full writes they trigger are compared with the newly loaded
    // states.
    m_reset[Order].store(true);
    m_reset[Execution].store(true);
    m_reset[AlgoStatus].store(true);
}

void FileDownloadService::onOrderStatusUpdated(QVariantMap orderUpdate)
{
    const QString account = orderUpdate.value(KEY_FUND_ACCOUNT).toString();
    const QString entrustNo = orderUpdate.value(KEY_ENTRUST_NO).toString();
    const int status = orderUpdate.value(KEY_ORDER_STATUS).toInt();
    // The update goes to two lists with different readers: the order pass, and the contract
    // re-query that runs every three minutes. The copy is made before the original is moved away.
    QVariantMap copy = orderUpdate;
    append(m_pending[Order], std::move(orderUpdate));
    append(m_pendingContractOrders, std::move(copy));
    qDebug().noquote() << "onOrderStatusUpdated, fundacc: " << account << " entrustNo: " << entrustNo
                       << " orderstatus: " << status;
}

void FileDownloadService::onExecutionUpdated(QVariantMap executionUpdate)
{
    append(m_pending[Execution], std::move(executionUpdate));
}

void FileDownloadService::onFundUpdated(QVariantMap fundUpdate)
{
    append(m_pending[Fund], std::move(fundUpdate));
}

void FileDownloadService::onPositionUpdated(QVariantMap positionUpdate)
{
    append(m_pending[Position], std::move(positionUpdate));
}

void FileDownloadService::onAlgoStatusUpdate(QVariantMap algoStatus)
{
    append(m_pending[AlgoStatus], std::move(algoStatus));
}

void FileDownloadService::onContractUpdate(QVariantMap contract)
{
    append(m_pending[Contract], std::move(contract));
}

void FileDownloadService::onQuotaUpdate(QVariantMap quota)
{
    append(m_pending[Quota], std::move(quota));
}

void FileDownloadService::onAccountOptionChanged(AccountOptions map)
{
    qDebug() << "====onAccountOptionChanged print for test";
    {
        // The options are stored before the flags are raised. A pass clears its flag first and
        // copies the options afterwards, so it can't use up the request while still seeing the old
        // options.
        QMutexLocker lock(&m_optionLock);
        m_options = std::move(map);
    }
    for (auto &flag : m_reset)
        flag.store(true);
}

void FileDownloadService::runOrderExecutionLoop()
{
    while (m_running.load()) {
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        orderExecutionPass();
        const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - t0;
        const qint64 interval = qint64(m_refreshMs.load());
        // The interval runs from pass start to pass start: with 10 ms, a pass of 4 ms is followed
        // by a wait of 6, and one of 12 ms by the next pass at once.
        if (elapsed >= interval)
            continue;
        std::unique_lock<std::mutex> lock(m_wakeLock);
        m_wake.wait_for(lock, std::chrono::milliseconds(interval - elapsed), [this] { return !m_running.load(); });
    }
}

void FileDownloadService::onTimerOrderExcutionTimeout()
{
    orderExecutionPass();
}

void FileDownloadService::orderExecutionPass()
{
    const qint64 t1 = QDateTime::currentMSecsSinceEpoch();
    const qint64 gap = t1 - m_previousPassStart;
    if (gap > 2 * qint64(m_refreshMs.load()))
        qDebug().noquote() << "====onTimerOrderExcutionTimeout: " << gap;
    m_previousPassStart = t1;
    updateOrder();
    updateExecution();
}

void FileDownloadService::updateNumData()
{
    MinuteCounts orders;
    MinuteCounts deals;
    bool emitOrders = false;
    bool emitDeals = false;
    {
        QMutexLocker lock(&m_countLock);
        const int index = minuteIndex(now().time());
        m_lastMinuteIndex = index;
        // Valid indexes are 0 to 420, the minutes from 8:30 to 15:30. Outside them the new counts
        // are kept and are booked to the minute of the first later call that falls in range.
        if (index < 0 || index > 420) {
            qDebug().noquote() << "时间不在规定范围（8：30-15：30）！";
            return;
        }
        // New counts add to the current minute: 2 orders already at index 5 and 3 new ones give 5.
        // The signal then carries the full maps of all accounts, not just the increase.
        for (auto it = m_newOrderCounts.constBegin(); it != m_newOrderCounts.constEnd(); ++it)
            m_orderCounts[it.key()][index] += it.value();
        if (!m_newOrderCounts.isEmpty()) {
            orders = m_orderCounts;
            emitOrders = true;
            m_newOrderCounts.clear();
        }
        for (auto it = m_newDealCounts.constBegin(); it != m_newDealCounts.constEnd(); ++it)
            m_dealCounts[it.key()][index] += it.value();
        if (!m_newDealCounts.isEmpty()) {
            deals = m_dealCounts;
            emitDeals = true;
            m_newDealCounts.clear();
        }
    }
    // Emitted after the lock is released, so a directly connected slot may call getOrderNumData or
    // getDealNumData without deadlocking.
    if (emitOrders)
        emit signalOrderNumData(orders);
    if (emitDeals)
        emit signalDealNumData(deals);
}

void FileDownloadService::onTimerUpdateAccountInfoTimeTimeout()
{
    AccountUpdateTimes times;
    {
        QMutexLocker lock(&m_timeLock);
        if (m_updateTimes.isEmpty())
            return;
        // Swapping empties the shared map, so each signal holds only the accounts stamped since
        // the previous one.
        times.swap(m_updateTimes);
    }
    emit signalAccountTimeInfo(times);
}

// Must be constructed on the thread the service currently lives on, because Qt only lets an object
// be pushed away from its own thread.
DownloadServiceThread::DownloadServiceThread(FileDownloadService *service)
    : m_service(service)
    , m_home(QThread::currentThread())
    , m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("download service"));
    service->moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

DownloadServiceThread::~DownloadServiceThread()
{
    FileDownloadService *service = m_service;
    QThread *home = m_home;
    // The move back has to run on the worker, the service's current thread, and must finish before
    // quit ends the event loop that executes it. The blocking call would deadlock if this
    // destructor ran on the worker itself.
    QMetaObject::invokeMethod(
        service, [service, home] { service->moveToThread(home); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

} // namespace filebasket
