/*
 * Carries desk signals between threads and merges bursts of updates. Contract and lending-limit
 * signals emitted on the hub are queued to a worker object on its own thread, where they only set
 * flags. A timer tick there checks the flags and emits the refreshed result back through the hub.
 * Quote subscriptions take a separate path: they run on the caller's thread under a mutex and go
 * straight to the quote client. The hub is created on first use and torn down by a Qt post
 * routine.
 */
#include "MargindeskBackstage.h"

#include <MessageIdentifiers.h>
#include <QuoteApiRecords.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>
#include <QTimerEvent>
#include <QtDebug>

#include <cstring>
#include <exception>

namespace margindesk {

std::atomic<MargindeskBackstage *> MargindeskBackstage::s_instance { nullptr };
QMutex MargindeskBackstage::s_creationLock;

namespace {

void registerTypes()
{
    qRegisterMetaType<TSMarginSecuritiesLendingMinLimitInfoField>();
    qRegisterMetaType<MarginLimitTable>();
}

} // namespace

MargindeskBackstage *MargindeskBackstage::GetInstance()
{
    MargindeskBackstage *instance = s_instance.load(std::memory_order_acquire);
    if (instance)
        return instance;
    QMutexLocker locker(&s_creationLock);
    // Look again under the lock: another thread may have created the instance between the first
    // load and the lock. The relaxed load is enough because the mutex already orders it.
    instance = s_instance.load(std::memory_order_relaxed);
    if (!instance) {
        registerTypes();
        instance = new MargindeskBackstage();
        // Publish only the finished object: another thread reads the pointer without the lock.
        s_instance.store(instance, std::memory_order_release);
        // Registered once, with the creation, so the teardown runs when the application object is
        // destroyed.
        qAddPostRoutine(&MargindeskBackstage::destroyAtExit);
    }
    return instance;
}

MargindeskBackstage::MargindeskBackstage()
{
    // The worker gets no parent, because Qt refuses to move an object that has one. Its timer is
    // started in the constructor on this thread, and moveToThread carries it over to the new one.
    m_worker = new MargindeskRunnable(200);
    m_workerThread = new QThread(this);
    m_worker->moveToThread(m_workerThread);
    // finished() comes on the worker thread itself, so the deferred delete lands there and runs as it ends.
    connect(m_workerThread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Queued delivery makes the slots run on the worker thread whichever thread emits, so the
    // flags they set need no lock.
    connect(this, &MargindeskBackstage::contractInfoUpdated, m_worker, &MargindeskRunnable::slotContractInfoUpdated,
        Qt::QueuedConnection);
    connect(this, &MargindeskBackstage::marginSymbolUpdate, m_worker, &MargindeskRunnable::slotUpdateMarginSymbols,
        Qt::QueuedConnection);
    m_workerThread->start(QThread::InheritPriority);
}

MargindeskBackstage::~MargindeskBackstage()
{
    // Join the worker before its thread object goes with this one; the worker is freed as the thread ends.
    m_workerThread->quit();
    m_workerThread->wait();
}

// The application is going away: stop the worker thread while Qt can still join it.
void MargindeskBackstage::destroyAtExit()
{
    // The worker's tick emits through GetInstance(): join it first, while the instance is still published and the
    // creation lock is free, or a tick under way would wait for that lock (or make a second instance) for ever.
    if (MargindeskBackstage *instance = s_instance.load(std::memory_order_acquire)) {
        // The destructor repeats quit and wait; on a thread that has already finished both return
        // at once.
        instance->m_workerThread->quit();
        instance->m_workerThread->wait();
    }
    QMutexLocker locker(&s_creationLock);
    delete s_instance.exchange(nullptr);
}

bool MargindeskBackstage::subscriptionItems(
    const QStringList &symbols, std::vector<SMDSecurityItem> &items, QStringList &accepted, QString &rejected)
{
    // One blank item per text is made up front, so positions match the input. For "600000.1" and
    // "abc", two items result: the first is filled, the second stays blank, and only "600000.1" is
    // added to accepted.
    items.assign(std::size_t(symbols.size()), SMDSecurityItem {});
    for (int i = 0; i < symbols.size(); ++i) {
        const QString &symbol = symbols.at(i);
        if (symbol.size() > 10) {
            rejected = symbol;
            return false;
        }
        const QStringList parts = symbol.split(QLatin1Char('.'), Qt::KeepEmptyParts);
        if (parts.size() < 2)
            continue;
        const QByteArray code = parts.at(0).toUtf8();
        SMDSecurityItem &item = items[std::size_t(i)];
        RecordText::fill(item.security_id, code.constData(), std::size_t(code.size()));
        // Text after the dot that is not a number gives 0. Parts after a second dot are ignored.
        item.security_source = parts.at(1).toInt();
        accepted << symbol;
    }
    return true;
}

void MargindeskBackstage::subQuoteBySymbols(const QStringList &symbols)
{
    // The lock is held until the send has returned, so batches from several threads go out one
    // after another.
    QMutexLocker locker(&m_subscriptionLock);
    if (symbols.isEmpty())
        return;
    std::vector<SMDSecurityItem> items;
    QStringList accepted;
    QString rejected;
    const bool ok = subscriptionItems(symbols, items, accepted, rejected);
    m_symbols << accepted;
    if (!ok) {
        qInfo("subQuoteBySymbols: %s error!", qUtf8Printable(rejected));
        return;
    }
    SMDSubscribeReq request;
    std::memset(&request, 0, sizeof request);
    request.count = int32_t(items.size());
    // The request only borrows the vector's buffer, so items must not be resized or destroyed
    // before the send returns.
    request.items = items.data();
    const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
    RecordText::fill(request.userName, user.UserName, RecordText::length(user.UserName));
    request.subscribeType = 1;
    // Before the quote session has its transport the client refuses with an exception; the contract views
    // then show what the store has.
    try {
        VexQuoteLogic::GetInstance()->sendSubReq(request);
    } catch (const std::exception &error) {
        qWarning("subQuoteBySymbols: %d securities not subscribed: %s", request.count, error.what());
    }
}

QStringList MargindeskBackstage::subscribedSymbols() const
{
    QMutexLocker locker(&m_subscriptionLock);
    return m_symbols;
}

MargindeskRunnable::MargindeskRunnable(int intervalMs, QObject *parent)
    : QObject(parent)
{
    // Without a timer the id stays 0, which the destructor takes as nothing to kill.
    if (intervalMs > 0)
        m_timerId = startTimer(intervalMs, Qt::CoarseTimer);
}

MargindeskRunnable::~MargindeskRunnable()
{
    if (m_timerId != 0)
        killTimer(m_timerId);
}

void MargindeskRunnable::slotContractInfoUpdated(QVariantMap data)
{
    // A map without the key yields 0 and is ignored, as is any other value than 1.
    if (data.value(KEY_CREDIT_IDENTIFICATION).toInt() == 1)
        m_financingChanged = true;
}

void MargindeskRunnable::slotUpdateMarginSymbols()
{
    m_marginSymbolsDirty = true;
}

void MargindeskRunnable::slotCheckContractInfosHasChanged()
{
    if (!m_financingChanged)
        return;
    m_financingChanged = false;
    // The empty map carries no contract data; the signal only tells that something changed.
    emit MargindeskBackstage::GetInstance()->financeContractInfosUpdated(QVariant(QVariantMap()));
}

MarginLimitTable MargindeskRunnable::buildLimitTable()
{
    MarginLimitTable table;
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QStringList accounts = store->GetCreditFundAccounts();
    for (const QString &fundAccount : accounts) {
        const QString tradeAccount = store->GetTradeAccountByFundAccount(fundAccount);
        QList<TSMarginSecuritiesLendingMinLimitInfoField> limits;
        store->GetKalCreditMarginLimitAmountsByAccount(tradeAccount, fundAccount, limits);
        qInfo("slotMarginSymbolUpdate: %s get %d mla from cache", qUtf8Printable(fundAccount), int(limits.size()));
        for (const TSMarginSecuritiesLendingMinLimitInfoField &limit : qAsConst(limits)) {
            const QString code = RecordText::toQString(limit.securityCode);
            // Account "1001", code "600000", market 1 and credit type 2 give "1001.600000.1.2".
            // Account and code are filled in by one call, so a percent sign in the account text is
            // not taken for a placeholder. If two limits share a key, the later one replaces the
            // earlier.
            const QString key = QStringLiteral("%1.%2.%3.%4")
                                    .arg(fundAccount, code)
                                    .arg(int(limit.marketCode))
                                    .arg(int(limit.stockCreditType));
            table.insert(key, limit);
        }
    }
    return table;
}

void MargindeskRunnable::slotMarginSymbolUpdate()
{
    emit MargindeskBackstage::GetInstance()->updateMarginSymbolModel(QVariant::fromValue(buildLimitTable()));
}

void MargindeskRunnable::tick()
{
    slotCheckContractInfosHasChanged();
    // The flag starts as true, so the first tick builds the table even if no update has arrived.
    // Ten updates between two ticks still cause one rebuild.
    if (m_marginSymbolsDirty) {
        qInfo("MargindeskBackstage: margin symbol updated");
        slotMarginSymbolUpdate();
        // Clearing after the rebuild loses nothing: an update that arrives meanwhile waits in this
        // thread's queue and sets the flag again once the tick has returned.
        m_marginSymbolsDirty = false;
    }
}

void MargindeskRunnable::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        tick();
    else
        QObject::timerEvent(event);
}

} // namespace margindesk
