/*
 * Loads an account's business data after login and then looks for missed orders and executions at
 * intervals. A login starts one batch of queries, in which the day's orders and executions are
 * read page by page, each answer leading to the next request. When the last page is in, the store
 * is reconciled with the reported orders and the end is announced. The timed runs continue from
 * the saved positions and space their queries out. Callers on other threads share the maps, so
 * mapMutex guards them and is released before a request is sent.
 */
#include "KalDataInit.h"

#include "RecordText.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"
#include "VexComUtils.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QReadLocker>
#include <QThread>
#include <QTimer>
#include <QWriteLocker>
#include <RecordTextQt.h>

#include <atomic>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcDataInit, "vex.base.datainit")

std::atomic<KalDataInit *> g_instance { nullptr };

// The limit counts UTF-8 bytes, not characters, and by default leaves one byte of the array free.
template <std::size_t N> void fillText(char (&member)[N], const QString &value, std::size_t maxBytes = N - 1)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), static_cast<std::size_t>(bytes.size()), maxBytes);
}

template <std::size_t N> QString text(const char (&member)[N])
{
    return RecordText::toQString(member);
}

// A request's own id is what later ties an answer to it, as in pageArrived() and takeLoginQuery().
QString freshSeqId()
{
    return QString::number(VexComUtils::GetInstance()->GetClientSeqID());
}

QString loginUserName()
{
    return text(VexBusinessData::GetInstance()->GetLoginAccount().UserName);
}

// The usual request fields: account, feature code, a fresh client sequence id and the logged-in user.
void fillUsual(TSCommonRequestParamsField &params, const QString &fundAccount, bool withFeatureCode = true)
{
    // The fund account also serves as customer id, with a limit of 15 bytes there against 63 in
    // its own field.
    fillText(params.custId, fundAccount, 15);
    if (withFeatureCode)
        fillText(params.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode(), 255);
    fillText(params.fundAccount, fundAccount, 63);
    fillText(params.clientSeqId, freshSeqId(), 31);
    fillText(params.traderName, loginUserName(), 63);
}

bool isLoggedIn(const QString &fundAccount)
{
    const TSFundAccountField account = VexBusinessData::GetInstance()->GetFundAccountById(fundAccount);
    return account.loginStatus;
}

// A key is the fund account, optionally followed by "_" and a market code.
void splitKey(const QString &key, QString &fundAccount, int &market)
{
    // "12345_101" gives account 12345 and market 101. A plain "12345" gives market 0, and so does
    // a suffix that is not a number, because toInt() returns 0 on failure.
    const int at = key.indexOf(QLatin1Char('_'));
    fundAccount = at < 0 ? key : key.left(at);
    market = at < 0 ? 0 : key.mid(at + 1).toInt();
}

// Requests of the worker must not end its thread: a gateway client without a connection raises, and the failure
// is reported instead.
template <typename Send> void sendGuarded(const char *where, Send &&send)
{
    VexBizLogic::GetInstance()->guarded(where, std::forward<Send>(send));
}

} // namespace

// The static initialiser runs once even when threads race for it. Since the worker lives on its
// own thread, a login signal emitted from another thread is queued and handled there. g_instance
// is kept beside the static so that shutdownInstance(), noteLinkDropped() and noteOrderReported()
// can find the worker without creating one.
KalDataInit *KalDataInit::GetInstance()
{
    static KalDataInit *instance = [] {
        auto *worker = new KalDataInit();
        worker->workerThread = new QThread();
        worker->workerThread->setObjectName(QStringLiteral("KalDataInit"));
        worker->moveToThread(worker->workerThread);
        QObject::connect(worker, &KalDataInit::fundAccountLogined, worker, &KalDataInit::kalFundAccountInit);
        worker->workerThread->start(QThread::InheritPriority);
        g_instance.store(worker);
        return worker;
    }();
    return instance;
}

// Ends the event loop and waits for a slot that is still running, so it has to be called from
// another thread than the worker's. The object itself is not deleted, and pointers from
// GetInstance() stay valid.
void KalDataInit::shutdownInstance()
{
    KalDataInit *worker = g_instance.load();
    if (!worker || !worker->workerThread)
        return;
    worker->workerThread->quit();
    worker->workerThread->wait();
}

KalDataInit::KalDataInit()
    : spacingTimer(new QTimer(this))
{
    // As a child of this object the timer moves along with it to the worker thread; a timer
    // without a parent would stay behind on the creating thread.
    spacingTimer->setSingleShot(true);
    connect(spacingTimer, &QTimer::timeout, this, &KalDataInit::sendNextQuery);
}

KalDataInit::~KalDataInit() = default;

// The accounts are added to those already listed. CheckLostMsg() uses this list only for
// unfinished orders; the order and execution re-queries go by the keys of the position maps.
void KalDataInit::setFundAccounts(QStringList accounts)
{
    QMutexLocker lock(&mapMutex);
    fundAccounts.append(accounts);
}

// startLostMsgTimer() reads the interval once, so a value set after the timer has started does not
// change its pace. Zero and negative values are ignored.
void KalDataInit::setLostMsgInterval(int milliseconds)
{
    QMutexLocker lock(&mapMutex);
    if (milliseconds > 0)
        lostMsgIntervalMs = milliseconds;
}

// Unlike the interval, the spacing is read again before each gap, so a change also reaches a run
// in progress. Zero is allowed and leaves no gap beyond a pass through the event loop.
void KalDataInit::setQuerySpacing(int milliseconds)
{
    QMutexLocker lock(&mapMutex);
    if (milliseconds >= 0)
        querySpacingMs = milliseconds;
}

int KalDataInit::lostMsgInterval() const
{
    QMutexLocker lock(&mapMutex);
    return lostMsgIntervalMs;
}

int KalDataInit::querySpacing() const
{
    QMutexLocker lock(&mapMutex);
    return querySpacingMs;
}

void KalDataInit::startDataInit()
{
    {
        QMutexLocker lock(&mapMutex);
        // Testing and setting the flag under one lock lets a single caller through. The flag is
        // not reset, so the strategy types are requested once however many accounts log in.
        if (strategyTypeQueried)
            return;
        strategyTypeQueried = true;
    }
    // The timer lives on the worker's thread, so it runs whatever the caller's thread does.
    QMetaObject::invokeMethod(this, &KalDataInit::startLostMsgTimer, Qt::QueuedConnection);

    TSQueryAlgoStrategyTypeField request;
    // The request records are cleared before they are filled, so that fields not set here go out
    // as zero instead of stack garbage.
    std::memset(&request, 0, sizeof request);
    fillText(request.UserName, loginUserName(), 63);
    fillText(request.TermiParam.ClFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode(), 255);
    fillText(request.TermiParam.ServerId, QStringLiteral("HalvaneKal"), 63);
    const auto seconds = static_cast<qint32>(QDateTime::currentSecsSinceEpoch() & 0xffffffff);
    fillText(request.TermiParam.ConnectionId, QString::number(seconds));
    request.TermiParam.ClientType = 1;
    sendGuarded(
        "KalDataInit::startDataInit", [&] { VexBizLogic::GetInstance()->sendQueryAlgoStrategyTypeReq(request); });
}

void KalDataInit::startLostMsgTimer()
{
    // Keeps a timer that is already running instead of adding a second one.
    if (lostMsgTimer)
        return;
    lostMsgTimer = new QTimer(this);
    connect(lostMsgTimer, &QTimer::timeout, this, &KalDataInit::CheckLostMsg);
    lostMsgTimer->start(lostMsgInterval());
}

// Clearing the mark first is what makes the start below run in full; otherwise it would skip an
// account already loaded. The start is a direct call and runs on the caller's thread.
void KalDataInit::reInitFundAccount(QString fundAccount)
{
    {
        QMutexLocker lock(&mapMutex);
        initedAccounts[fundAccount] = false;
    }
    kalFundAccountInit(fundAccount);
}

// One key stands for one separately paged list. An account of partition 2 has a list for each
// stock account: 12345 with exchange types 101 and 102 gives 12345_101 and 12345_102. Others have
// a single list under the plain account. An account of partition 2 without stock accounts gives no
// keys, and so no page reads.
QStringList KalDataInit::positionKeys(const QString &fundAccount)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    int partition = 1;
    store->getFundAccountProp(fundAccount, &partition);
    if (partition != 2)
        return { fundAccount };
    QStringList keys;
    for (const TSStockAccountField &stock : store->GetStockAccounts(fundAccount, -1))
        keys << QStringLiteral("%1_%2").arg(fundAccount).arg(int(stock.ExchangeType));
    return keys;
}

// Sets up the paging state in any case, then sends the login queries if the account is logged in
// and not yet marked. Later steps depend on the order here: page reads need their entries from
// startDayRead(), and re-queries need the positions and locks entered first.
void KalDataInit::kalFundAccountInit(const QString &fundAccount)
{
    {
        QMutexLocker lock(&mapMutex);
        // An early exit only. The mutex is released after it, so the mark is tested again at the
        // point where it is set.
        if (initedAccounts.value(fundAccount)) {
            qCInfo(lcDataInit) << "skip init business data as account has inited before" << fundAccount;
            return;
        }
    }
    qCInfo(lcDataInit) << "begin init fundaccount business data " << fundAccount;

    VexBusinessData *store = VexBusinessData::GetInstance();
    const TSFundAccountField account = store->GetFundAccountById(fundAccount);
    const TSFundAccountType type = store->GetFundAccountType(fundAccount);

    const QStringList keys = positionKeys(fundAccount);
    {
        QMutexLocker lock(&mapMutex);
        for (const QString &key : keys) {
            // Existing entries are kept, so a repeated start does not throw away a position that
            // earlier reads have reached. A new key begins with an empty position.
            if (!entrustPositions.contains(key))
                entrustPositions.insert(key, QString());
            if (!executionPositions.contains(key))
                executionPositions.insert(key, QString());
            if (!entrustQuerySeqIds.contains(key))
                entrustQuerySeqIds.insert(key, QStringLiteral("0"));
            if (!executionQuerySeqIds.contains(key))
                executionQuerySeqIds.insert(key, QStringLiteral("0"));
        }
        // The locks belong to the account, not to the key, and are shared pointers so that a
        // holder keeps its lock alive without mapMutex.
        if (!entrustPositionLocks.contains(fundAccount))
            entrustPositionLocks.insert(fundAccount, std::make_shared<QReadWriteLock>());
        if (!executionPositionLocks.contains(fundAccount))
            executionPositionLocks.insert(fundAccount, std::make_shared<QReadWriteLock>());
    }

    // Placed after the set-up above, so that an account logging in later already has its keys and
    // locks. The re-query steps check the login themselves.
    if (!account.loginStatus) {
        qCInfo(lcDataInit) << "skip init business data as account is not loginIn " << fundAccount;
        return;
    }
    {
        // Taken before the queries go out: a second start meanwhile (a refresh, another login answer) sends
        // nothing twice, and a link drop during the run makes the next login read again.
        QMutexLocker lock(&mapMutex);
        if (initedAccounts.value(fundAccount))
            return;
        initedAccounts[fundAccount] = true;
    }

    VexBizLogic *session = VexBizLogic::GetInstance();
    const char *where = "KalDataInit::kalFundAccountInit";
    // For other account types `kind` stays empty: the algo query then goes out with an empty
    // assetProp and the new-shares query with 999.
    const QString kind = type == TSFundAccountType(7) ? QStringLiteral("7")
        : type == TSFundAccountType(0)                ? QStringLiteral("0")
                                                      : QString();

    // Balances of both counter systems.
    TSQueryBalanceField balance;
    std::memset(&balance, 0, sizeof balance);
    fillUsual(balance.requestParams, fundAccount);
    balance.SystemType = 0;
    sendGuarded(where, [&] { session->sendBalanceQryReq(balance); });
    // The record is reused for the second system, but with a new id, so that the two requests can
    // be told apart.
    fillText(balance.requestParams.clientSeqId, freshSeqId(), 31);
    balance.SystemType = 1;
    sendGuarded(where, [&] { session->sendBalanceQryReq(balance); });

    TSQueryStockField stock;
    std::memset(&stock, 0, sizeof stock);
    fillUsual(stock.requestParams, fundAccount);
    {
        QMutexLocker lock(&mapMutex);
        // Entered before the query goes out, so that even an immediate answer is recognised by
        // takeLoginPositionQuery(). The algo and cash queries below do the same.
        loginQueries.insert(QStringLiteral("stock:") + fundAccount, text(stock.requestParams.clientSeqId));
    }
    sendGuarded(where, [&] { session->sendQueryStockReq(stock); });

    // The day's orders and executions, every page of them (the later pages follow their answers); the counter's
    // orders come in one answer, asked for with the id of the first order page.
    startDayRead(fundAccount, keys);
    QString firstPageId;
    for (const QString &key : keys) {
        // sendPage() finds its read entry only because startDayRead() has already run; for an
        // unknown key it sends nothing and returns an empty id.
        const QString seqId = sendPage(true, key);
        if (firstPageId.isEmpty())
            firstPageId = seqId;
    }
    TSQueryEntrustField entrust;
    std::memset(&entrust, 0, sizeof entrust);
    fillUsual(entrust.requestParams, fundAccount);
    // With no keys there is no page id to share, and the request keeps the fresh one from
    // fillUsual().
    if (!firstPageId.isEmpty())
        fillText(entrust.requestParams.clientSeqId, firstPageId, 31);
    sendGuarded(where, [&] { session->sendQueryCounterEntrustReq(entrust); });
    for (const QString &key : keys)
        sendPage(false, key);

    TSQueryAlgoTaskField algo;
    std::memset(&algo, 0, sizeof algo);
    fillUsual(algo.requestParams, fundAccount);
    fillText(algo.requestParams.assetProp, kind);
    {
        QMutexLocker lock(&mapMutex);
        loginQueries.insert(QStringLiteral("algo:") + fundAccount, text(algo.requestParams.clientSeqId));
    }
    sendGuarded(where, [&] { session->sendQueryAlgoTaskReq(algo); });

    TSQueryNewSharesInfoField issues;
    std::memset(&issues, 0, sizeof issues);
    fillUsual(issues.requestParams, fundAccount, false);
    fillText(issues.requestParams.assetProp, kind.isEmpty() ? QStringLiteral("999") : kind);
    fillText(issues.cust_id, fundAccount, 15);
    issues.securityType = TSSecurityTypeEnum(2);
    sendGuarded(where, [&] { session->sendNewSharesInfoReq(issues); });
    issues.securityType = TSSecurityTypeEnum(4);
    sendGuarded(where, [&] { session->sendNewSharesInfoReq(issues); });

    bool queryStrategyConfig = false;
    {
        QMutexLocker lock(&mapMutex);
        // Asked for by the first account that gets here and by none after it, since the flag stays
        // set. creditSubjectsQueried further down works the same way.
        queryStrategyConfig = !strategyConfigQueried;
        strategyConfigQueried = true;
    }
    if (queryStrategyConfig) {
        TSQueryStrategyApiConfigField config;
        std::memset(&config, 0, sizeof config);
        fillUsual(config.requestParams, fundAccount, false);
        fillText(config.requestParams.assetProp, QStringLiteral("7"));
        sendGuarded(where, [&] { session->sendQueryStrategyApiConfigReq(config); });
    }

    if (type == TSFundAccountType(0)) {
        TSQueryFundAssetsField assets;
        std::memset(&assets, 0, sizeof assets);
        fillUsual(assets.requestParams, fundAccount);
        sendGuarded(where, [&] { session->sendFundAssetsQryReq(assets); });
    } else if (type == TSFundAccountType(7)) {
        TSQueryStockField cash;
        std::memset(&cash, 0, sizeof cash);
        fillUsual(cash.requestParams, fundAccount);
        {
            QMutexLocker lock(&mapMutex);
            loginQueries.insert(QStringLiteral("cash:") + fundAccount, text(cash.requestParams.clientSeqId));
        }
        sendGuarded(where, [&] { session->sendQueryCreditCashStockReq(cash); });

        TSQueryBalanceField creditBalance;
        std::memset(&creditBalance, 0, sizeof creditBalance);
        fillUsual(creditBalance.requestParams, fundAccount);
        sendGuarded(where, [&] { session->sendQueryCreditBalanceReq(creditBalance); });

        TSQueryCreditContractInfoField contracts;
        std::memset(&contracts, 0, sizeof contracts);
        fillUsual(contracts.requestParams, fundAccount);
        fillText(contracts.requestParams.assetProp, QStringLiteral("7"));
        contracts.creditIdentification = TSCreditIdentificationEnum(1);
        sendGuarded(where, [&] { session->sendQueryCreditContractInfoReq(contracts); });
        // The second contract query differs in its id and creditIdentification; everything else is
        // carried over from the first.
        fillText(contracts.requestParams.clientSeqId, freshSeqId(), 31);
        contracts.creditIdentification = TSCreditIdentificationEnum(2);
        sendGuarded(where, [&] { session->sendQueryCreditContractInfoReq(contracts); });

        TSQueryMarginSecuritiesLendingMinLimitField limits;
        std::memset(&limits, 0, sizeof limits);
        fillUsual(limits.requestParams, fundAccount);
        fillText(limits.requestParams.assetProp, QStringLiteral("7"));
        limits.stockCreditType = TSStockCreditTypeEnum(2);
        sendGuarded(where, [&] { session->sendQueryMarginSecuritiesLendingMinLimitInfoReq(limits); });

        TSQueryFundAccRelationField relations;
        std::memset(&relations, 0, sizeof relations);
        fillUsual(relations.requestParams, fundAccount);
        fillText(relations.requestParams.assetProp, QStringLiteral("7"));
        sendGuarded(where, [&] { session->sendQueryFundAccRelationReq(relations); });

        TSQueryCustCreditInfoField custCredit;
        std::memset(&custCredit, 0, sizeof custCredit);
        fillUsual(custCredit.requestParams, fundAccount);
        fillText(custCredit.requestParams.assetProp, QStringLiteral("7"));
        sendGuarded(where, [&] { session->sendQueryCustCreditInfoReq(custCredit); });

        bool querySubjects = false;
        {
            QMutexLocker lock(&mapMutex);
            querySubjects = !creditSubjectsQueried;
            creditSubjectsQueried = true;
        }
        if (querySubjects) {
            TSQueryCreditSubjectsField subjects;
            std::memset(&subjects, 0, sizeof subjects);
            fillUsual(subjects.requestParams, fundAccount);
            fillText(subjects.requestParams.assetProp, QStringLiteral("7"));
            sendGuarded(where, [&] { session->sendQueryCreditSubjectsReq(subjects); });
        }
    }
}

// Unmarks every account, so that the next login runs its full start again. Nothing is sent from
// here, and page reads under way keep their state. Without a worker there is nothing to unmark,
// and none is created.
void KalDataInit::noteLinkDropped()
{
    KalDataInit *worker = g_instance.load();
    if (!worker)
        return;
    QMutexLocker lock(&worker->mapMutex);
    for (auto it = worker->initedAccounts.begin(); it != worker->initedAccounts.end(); ++it)
        it.value() = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Reading the day's orders and executions

void KalDataInit::startDayRead(const QString &fundAccount, const QStringList &keys)
{
    {
        QMutexLocker lock(&mapMutex);
        // Pages still on their way from an earlier read are ignored: their ids are no longer asked for.
        for (auto *reads : { &entrustReads, &executionReads }) {
            // Removes all reads of the account, including keys that are no longer in use. Such a
            // leftover would never be marked done, and dayReadLocked() would go on returning
            // false. erase() returns the next iterator, so the loop survives the removal.
            for (auto it = reads->begin(); it != reads->end();) {
                QString account;
                int market = 0;
                splitKey(it.key(), account, market);
                it = account == fundAccount ? reads->erase(it) : std::next(it);
            }
            for (const QString &key : keys)
                reads->insert(key, PageRead());
        }
        // The set starts empty for each read, so that orders reported to an earlier read do not
        // vouch for this one.
        reportedOrders.insert(fundAccount, QSet<QString>());
        readsOpen.store(true);
    }
}

void KalDataInit::noteOrderReported(const QString &fundAccount, const QString &entrustNo)
{
    if (KalDataInit *worker = g_instance.load())
        worker->orderReported(fundAccount, entrustNo);
}

// Adds an order to the set that a finished read is compared with. An order reported outside the
// pages is then not taken for one the gateway lacks. Outside a read the account has no set, and
// the call changes nothing.
void KalDataInit::orderReported(const QString &fundAccount, const QString &entrustNo)
{
    // A cheap way out while no read is open, which spares the mutex. The lookup under the lock is
    // what decides.
    if (!readsOpen.load(std::memory_order_relaxed))
        return;
    QMutexLocker lock(&mapMutex);
    const auto it = reportedOrders.find(fundAccount);
    if (it != reportedOrders.end())
        it->insert(entrustNo);
}

// Requests the page that follows the index kept for this read; the index is empty for the first
// page and moved on by pageArrived(). Returns the id of the request, also when it could not be
// handed over, or an empty string when the key has no read.
QString KalDataInit::sendPage(bool entrust, const QString &key)
{
    QString fundAccount;
    int market = 0;
    splitKey(key, fundAccount, market);
    QString index;
    {
        QMutexLocker lock(&mapMutex);
        const auto &reads = entrust ? entrustReads : executionReads;
        if (!reads.contains(key))
            return QString();
        // Copied out so that the mutex is not held while the request is built and sent.
        index = reads.value(key).index;
    }
    const char *where = "KalDataInit::readDay";
    VexBizLogic *session = VexBizLogic::GetInstance();
    QString seqId;
    bool handedOver = true;
    if (entrust) {
        TSQueryEntrustField request;
        std::memset(&request, 0, sizeof request);
        fillUsual(request.requestParams, fundAccount);
        request.marketCode = TSMarketCodeEnum(market);
        fillText(request.index, index, 127);
        request.number = kReadPageSize;
        seqId = text(request.requestParams.clientSeqId);
        {
            // Recorded before the send, so that an answer arriving at once finds it.
            QMutexLocker lock(&mapMutex);
            entrustReads[key].seqId = seqId;
        }
        handedOver
            = VexBizLogic::handsOver([&] { sendGuarded(where, [&] { session->sendQueryEntrustReq(request); }); });
    } else {
        TSQueryExecutionField request;
        std::memset(&request, 0, sizeof request);
        fillUsual(request.requestParams, fundAccount);
        request.marketCode = TSMarketCodeEnum(market);
        fillText(request.index, index, 127);
        request.number = kReadPageSize;
        seqId = text(request.requestParams.clientSeqId);
        {
            // Before the send here too: pageArrived() ignores an answer whose id is not the
            // recorded one.
            QMutexLocker lock(&mapMutex);
            executionReads[key].seqId = seqId;
        }
        handedOver
            = VexBizLogic::handsOver([&] { sendGuarded(where, [&] { session->sendQueryExecutionReq(request); }); });
    }
    qCDebug(lcDataInit).nospace() << "read day " << (entrust ? "orders" : "executions") << " key:" << key
                                  << " index:" << index << " clientSeqID:" << seqId;
    if (!handedOver) {
        // Dropped by the transport on a live link: no answer will come, and the read stays incomplete. The account
        // is due again, so that its next start (a login, a refresh) reads its day anew instead of skipping it.
        qCWarning(lcDataInit) << "read day" << (entrust ? "orders" : "executions") << "page not sent for" << key
                              << "- the account's day is read again at its next start";
        QMutexLocker lock(&mapMutex);
        initedAccounts[fundAccount] = false;
    }
    return seqId;
}

// The order numbers have to be in the set before pageArrived() runs, because the last page makes
// it take the set and drop what is not in it. The test is the same as in pageArrived(), so a page
// of a superseded read adds nothing.
void KalDataInit::entrustPageArrived(
    const QString &key, const QString &seqId, const QStringList &entrustNos, const QString &lastPosition)
{
    {
        QString fundAccount;
        int market = 0;
        splitKey(key, fundAccount, market);
        QMutexLocker lock(&mapMutex);
        const auto it = entrustReads.constFind(key);
        if (it != entrustReads.constEnd() && !it->done && it->seqId == seqId) {
            QSet<QString> &reported = reportedOrders[fundAccount];
            for (const QString &entrustNo : entrustNos)
                reported.insert(entrustNo);
        }
    }
    pageArrived(true, key, seqId, entrustNos.size(), lastPosition);
}

// Answers true once for each recorded query, since a match removes the entry. A newer login
// overwrites the id, so the answer to the older query no longer matches. An empty id does not
// match either.
bool KalDataInit::takeLoginQuery(const QString &key, const QString &seqId)
{
    QMutexLocker lock(&mapMutex);
    const auto it = loginQueries.find(key);
    if (it == loginQueries.end() || seqId.isEmpty() || it.value() != seqId)
        return false;
    loginQueries.erase(it);
    return true;
}

bool KalDataInit::takeLoginPositionQuery(const QString &fundAccount, const QString &seqId)
{
    return takeLoginQuery(QStringLiteral("stock:") + fundAccount, seqId);
}

bool KalDataInit::takeLoginAlgoTaskQuery(const QString &fundAccount, const QString &seqId)
{
    return takeLoginQuery(QStringLiteral("algo:") + fundAccount, seqId);
}

bool KalDataInit::takeLoginCashPositionQuery(const QString &fundAccount, const QString &seqId)
{
    return takeLoginQuery(QStringLiteral("cash:") + fundAccount, seqId);
}

void KalDataInit::executionPageArrived(
    const QString &key, const QString &seqId, int records, const QString &lastPosition)
{
    pageArrived(false, key, seqId, records, lastPosition);
}

// Moves a read on by one answer: it either asks for the next page or closes the key, and the key
// that closes last completes the account. State changes under the mutex, while requests, store
// calls and signals follow after its release.
void KalDataInit::pageArrived(
    bool entrust, const QString &key, const QString &seqId, int records, const QString &lastPosition)
{
    QString fundAccount;
    int market = 0;
    splitKey(key, fundAccount, market);
    bool more = false;
    bool finished = false;
    QString readTo;
    {
        QMutexLocker lock(&mapMutex);
        auto &reads = entrust ? entrustReads : executionReads;
        const auto it = reads.find(key);
        // Filters out answers to an earlier read, repeats of a page already handled, and anything
        // that comes after the end.
        if (it == reads.end() || it->done || it->seqId != seqId)
            return;
        // An empty page ends the read; so does a page that does not move on, which would be asked for forever.
        more = records > 0 && !lastPosition.isEmpty() && lastPosition != it->index;
        // With index "200", a page of 50 records ending at "250" leads to a request from "250". A
        // page that ends at "200" again, or has no records, closes the read at "200".
        if (more) {
            it->index = lastPosition;
            // The count applies to one page, so refusals of earlier pages do not use up the
            // attempts of the next.
            it->refusals = 0;
        } else {
            it->done = true;
            readTo = it->index;
            // Evaluated after `done` is set and under the same lock, so that when two last pages
            // arrive together, just one of them sees the account complete.
            finished = dayReadLocked(fundAccount);
        }
    }
    // mapMutex is free from here on, because the position setters and sendPage() take it
    // themselves.
    if (more) {
        // The re-query runs go on from the last page read, not from the start of the day.
        if (entrust)
            setEntrustPosition(key, lastPosition);
        else
            setExecutionPosition(key, lastPosition);
        sendPage(entrust, key);
        return;
    }
    // The re-query runs go on from where this read ended, also when a gateway restarted from its set-up now
    // holds fewer records than an earlier read had reached.
    if (entrust)
        setEntrustPosition(key, readTo);
    else
        setExecutionPosition(key, readTo);
    qCInfo(lcDataInit) << "read day" << (entrust ? "orders" : "executions") << "done for" << key;
    if (!finished)
        return;
    qCInfo(lcDataInit) << "every page of the day's orders and executions is in for" << fundAccount;
    QSet<QString> reported;
    {
        QMutexLocker lock(&mapMutex);
        // take() also closes the set, so orders noted from now on are no longer collected for this
        // account. readsOpen stays true while another account still has a read open.
        reported = reportedOrders.take(fundAccount);
        readsOpen.store(!reportedOrders.isEmpty());
    }
    // Only a complete read may say that the gateway lacks an order; the store then agrees with it before anyone
    // hears that the read is in.
    VexBizLogic::GetInstance()->dropUnreportedOrders(fundAccount, reported);
    emit dayReadFinished(fundAccount);
    VexBizLogic::GetInstance()->settleInFlight(fundAccount);
}

// Sends the refused page again with the same index and a new id. The first three refusals of a
// page lead to another attempt and the fourth gives up, so one page is requested four times at
// most. The entry is then left not done, and dayRead() stays false for the account.
void KalDataInit::pageRefused(bool entrust, const QString &key, const QString &seqId)
{
    {
        QMutexLocker lock(&mapMutex);
        auto &reads = entrust ? entrustReads : executionReads;
        const auto it = reads.find(key);
        if (it == reads.end() || it->done || it->seqId != seqId)
            return;
        // Asked again a few times; then the read stays incomplete until the account's next login.
        if (++it->refusals > 3) {
            qCCritical(lcDataInit) << "read day" << (entrust ? "orders" : "executions") << "refused, left for" << key;
            return;
        }
    }
    sendPage(entrust, key);
}

// The caller must hold mapMutex. Orders and executions of all the account's keys have to be done.
// An account without any read counts as not read, which tells "not started" from "complete".
bool KalDataInit::dayReadLocked(const QString &fundAccount) const
{
    bool any = false;
    for (const auto *reads : { &entrustReads, &executionReads }) {
        for (auto it = reads->cbegin(); it != reads->cend(); ++it) {
            QString account;
            int market = 0;
            splitKey(it.key(), account, market);
            if (account != fundAccount)
                continue;
            any = true;
            if (!it->done)
                return false;
        }
    }
    return any;
}

bool KalDataInit::dayRead(const QString &fundAccount) const
{
    QMutexLocker lock(&mapMutex);
    return dayReadLocked(fundAccount);
}

// Accounts that are not logged in are passed over, so the result is true when none is logged in.
// Each account is tested under a lock of its own, so this is not one snapshot of all of them.
bool KalDataInit::allDaysRead() const
{
    const QStringList accounts = VexBusinessData::GetInstance()->GetAllFundAccounts();
    for (const QString &account : accounts) {
        if (isLoggedIn(account) && !dayRead(account))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Re-query runs

void KalDataInit::CheckLostMsg()
{
    // pendingSteps, checkRunning and spacingTimer have no lock, so they are touched on the worker
    // thread alone.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &KalDataInit::CheckLostMsg, Qt::QueuedConnection);
        return;
    }
    if (checkRunning) {
        // The previous run is still spacing its queries out; it covers what this one would.
        qCDebug(lcDataInit) << "CheckLostMsg skipped: previous run still running";
        return;
    }
    qCDebug(lcDataInit) << "CheckLostMsg start";

    QStringList entrustKeys, executionKeys, accounts;
    int round = 0;
    {
        // The keys are copied, so that the steps can run later without the mutex while answers go
        // on changing the maps.
        QMutexLocker lock(&mapMutex);
        entrustKeys = entrustPositions.keys();
        executionKeys = executionPositions.keys();
        accounts = fundAccounts;
        round = checkRound;
    }
    // A step returns true when it has sent a query, and sendNextQuery() pauses only after such a
    // step. Orders come first, then executions, then the unfinished orders.
    pendingSteps.clear();
    for (const QString &key : entrustKeys)
        pendingSteps << [this, key] { return sendEntrustRequery(key); };
    for (const QString &key : executionKeys)
        pendingSteps << [this, key] { return sendExecutionRequery(key); };
    for (const QString &account : accounts)
        pendingSteps << [this, account, round] { return expandUnfinishedPass(account, round); };
    checkRunning = true;
    sendNextQuery();
}

// Runs steps until one has sent a query, then lets the timer call it again for the rest. If A and
// C are logged in and B is not, A sends and a gap follows, then B is passed over and C sends at
// once. No gap follows the last step.
void KalDataInit::sendNextQuery()
{
    while (!pendingSteps.isEmpty()) {
        // Taken off the list before it runs, because a step may put new ones at the front.
        const Step step = pendingSteps.takeFirst();
        if (step() && !pendingSteps.isEmpty()) {
            spacingTimer->start(querySpacing());
            return;
        }
    }
    // Cleared before the signal, so that a receiver can start the next run straight away.
    checkRunning = false;
    int round = 0;
    {
        QMutexLocker lock(&mapMutex);
        // The number signalled is one above the one this run used, and the next run works with it.
        round = ++checkRound;
    }
    emit lostMsgCheckFinished(round);
}

// Returns a copy of the pointer, null for an account without locks, and lets go of mapMutex before
// the caller locks the result. The order is always the account's lock first and mapMutex second;
// taking them the other way round could deadlock with the position setters.
std::shared_ptr<QReadWriteLock> KalDataInit::positionLock(bool entrust, const QString &fundAccount)
{
    QMutexLocker lock(&mapMutex);
    return (entrust ? entrustPositionLocks : executionPositionLocks).value(fundAccount);
}

// Asks for the orders after the saved position of one key. Returns false without sending when the
// account is logged out or has no lock, so the run goes on without a gap.
bool KalDataInit::sendEntrustRequery(const QString &key)
{
    QString fundAccount;
    int market = 0;
    splitKey(key, fundAccount, market);
    if (!isLoggedIn(fundAccount))
        return false;
    // A key some reply entered for an account never initialised has no lock: only that key is left out.
    const std::shared_ptr<QReadWriteLock> accountLock = positionLock(true, fundAccount);
    if (!accountLock)
        return false;

    TSQueryEntrustField request;
    std::memset(&request, 0, sizeof request);
    fillUsual(request.requestParams, fundAccount);
    request.marketCode = TSMarketCodeEnum(market);
    {
        // Held just while the position is copied, so a writer waits for that and not for the send.
        QReadLocker read(accountLock.get());
        fillText(request.index, entrustPosition(key), 127);
    }
    request.number = 500;
    sendGuarded("KalDataInit::CheckLostMsg", [&] { VexBizLogic::GetInstance()->sendQueryEntrustReq(request); });
    const QString seqId = text(request.requestParams.clientSeqId);
    qCDebug(lcDataInit).nospace() << "CheckLostMsg queryentrust custId:" << text(request.requestParams.custId)
                                  << " fundAccount:" << fundAccount << " clientSeqID:" << seqId
                                  << " index:" << text(request.index) << " marketCode:" << market;
    QMutexLocker lock(&mapMutex);
    // Each run overwrites the id, so entrustQuerySeqId() gives the latest re-query of the key.
    entrustQuerySeqIds[key] = seqId;
    return true;
}

// Works like sendEntrustRequery(), with the locks, positions and ids of the executions, so the two
// lists advance independently.
bool KalDataInit::sendExecutionRequery(const QString &key)
{
    QString fundAccount;
    int market = 0;
    splitKey(key, fundAccount, market);
    if (!isLoggedIn(fundAccount))
        return false;
    const std::shared_ptr<QReadWriteLock> accountLock = positionLock(false, fundAccount);
    if (!accountLock)
        return false;

    TSQueryExecutionField request;
    std::memset(&request, 0, sizeof request);
    fillUsual(request.requestParams, fundAccount);
    request.marketCode = TSMarketCodeEnum(market);
    {
        QReadLocker read(accountLock.get());
        fillText(request.index, executionPosition(key), 127);
    }
    request.number = 500;
    sendGuarded("KalDataInit::CheckLostMsg", [&] { VexBizLogic::GetInstance()->sendQueryExecutionReq(request); });
    const QString seqId = text(request.requestParams.clientSeqId);
    qCDebug(lcDataInit).nospace() << "CheckLostMsg queryexe custId:" << text(request.requestParams.custId)
                                  << " fundAccount:" << fundAccount << " clientSeqID:" << seqId
                                  << " marketCode:" << market << " index:" << text(request.index);
    QMutexLocker lock(&mapMutex);
    executionQuerySeqIds[key] = seqId;
    return true;
}

// Sends nothing itself but turns the account's unfinished orders into one step each. This happens
// during the run, so the orders are those in the store when the account's turn comes. Accounts
// that are logged out or of counter type 1 are left out.
bool KalDataInit::expandUnfinishedPass(const QString &fundAccount, int round)
{
    const TSFundAccountField account = VexBusinessData::GetInstance()->GetFundAccountById(fundAccount);
    if (!account.loginStatus || int(account.counterType) == 1)
        return false;
    QList<QString> page;
    VexBusinessData::GetInstance()->GetKalOrderUnfinishPosition(fundAccount, unsigned(round), 20, page);
    QList<Step> sends;
    for (const QString &entrustNo : page) {
        // Account and order number are captured by value, because the step runs from the timer
        // after this method has returned.
        sends << [fundAccount, entrustNo] {
            TSQueryEntrustField request;
            std::memset(&request, 0, sizeof request);
            fillUsual(request.requestParams, fundAccount);
            fillText(request.entrustNo, entrustNo, 127);
            sendGuarded("KalDataInit::CheckLostMsg", [&] { VexBizLogic::GetInstance()->sendQueryEntrustReq(request); });
            qCDebug(lcDataInit).nospace()
                << "CheckLostMsg queryUnfinish custId:" << text(request.requestParams.custId)
                << " fundAccount:" << fundAccount << " clientSeqID:" << text(request.requestParams.clientSeqId)
                << " originEntrustNo:" << entrustNo;
            return true;
        };
    }
    // Put in front, so the account's queries go out before the next account is expanded: two
    // orders ahead of a waiting step B give order 1, order 2, B. Returning false lets the first of
    // them go without a gap.
    pendingSteps = sends + pendingSteps;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Paging positions

QString KalDataInit::entrustQuerySeqId(QString key)
{
    QMutexLocker lock(&mapMutex);
    // A key not seen before gives an empty id, and the lookup enters it in the map.
    return entrustQuerySeqIds[key];
}

QString KalDataInit::executionQuerySeqId(QString key)
{
    QMutexLocker lock(&mapMutex);
    return executionQuerySeqIds[key];
}

// Stores the position as given, without checking that it lies ahead of the old one; pageArrived()
// relies on this when a read ends earlier than a previous one did. The account's write lock keeps
// a re-query from reading the position meanwhile. A key of an account without a lock is stored
// too, but sendEntrustRequery() leaves it out.
void KalDataInit::setEntrustPosition(QString key, QString position)
{
    QString fundAccount;
    int market = 0;
    splitKey(key, fundAccount, market);
    const std::shared_ptr<QReadWriteLock> accountLock = positionLock(true, fundAccount);
    QWriteLocker write(accountLock.get()); // a null lock guards nothing and locks nothing
    QMutexLocker lock(&mapMutex);
    entrustPositions[key] = position;
}

void KalDataInit::setExecutionPosition(QString key, QString position)
{
    QString fundAccount;
    int market = 0;
    splitKey(key, fundAccount, market);
    const std::shared_ptr<QReadWriteLock> accountLock = positionLock(false, fundAccount);
    // Taken before mapMutex, in the order used throughout; without a lock for the account,
    // mapMutex alone guards the write.
    QWriteLocker write(accountLock.get());
    QMutexLocker lock(&mapMutex);
    executionPositions[key] = position;
}

QString KalDataInit::entrustPosition(const QString &key)
{
    QMutexLocker lock(&mapMutex);
    // An unknown key gives an empty position, the same index a day read begins with, and is not
    // entered in the map.
    return entrustPositions.value(key);
}

QString KalDataInit::executionPosition(const QString &key)
{
    QMutexLocker lock(&mapMutex);
    return executionPositions.value(key);
}
