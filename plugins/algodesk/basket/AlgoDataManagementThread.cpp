/*
 * Turns queued hub signals into blocking gateway calls, handled one after another on the worker
 * thread; the row cache and the last basket list carry no lock and rely on that. A change fills a
 * zeroed request with the logged-in user, sends it and then reads the gateway's state back to
 * settle the result, while a refusal stands as a failure. Changes to the list are checked through
 * publishList(), saved rows through readRows(). Reads of rows are answered from the cache once the
 * basket is in it.
 */
#include "AlgoDataManagementThread.h"

#include "AlgodeskSignalCenter.h"
#include "PortfolioQueryHelper.h"

#include <RecordText.h>
#include <RecordTextQt.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace algodesk {

namespace {

// The length passed on counts UTF-8 bytes, not characters: a name of three CJK characters hands
// nine bytes to fill().
template <std::size_t N> void setUtf8(char (&member)[N], const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()));
}

// The business logic presets a request's reply with code 2 and answers it so when nothing came in time.
constexpr int64_t kNoAnswer = 2;

// True only for an explicit refusal. Codes 0 and 2 both give false, so a request that got no
// answer still goes on to be checked against what the gateway holds.
bool refused(const TSPMReply &reply)
{
    return reply.RetCode != 0 && reply.RetCode != kNoAnswer;
}

// Compares position by position on code, market and quantity. Names and weights are left out, so a
// difference there alone is no mismatch, but the same rows in another order are.
bool sameRows(const QList<SubjectInfo> &a, const QList<SubjectInfo> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::strcmp(a[i].securityCode, b[i].securityCode) != 0 || a[i].market != b[i].market
            || a[i].basketQuantity != b[i].basketQuantity)
            return false;
    }
    return true;
}

} // namespace

AlgoDataManagementThread::AlgoDataManagementThread()
    : QObject(nullptr)
{
    // Queued signals copy their arguments through the meta-type system, which must know these
    // types by name before a delivery across threads can work.
    qRegisterMetaType<SubjectInfo>("SubjectInfo");
    qRegisterMetaType<QList<SubjectInfo>>("QList<SubjectInfo>");
    qRegisterMetaType<SubjectInfoTrade>("SubjectInfoTrade");
    qRegisterMetaType<QList<SubjectInfoTrade>>("QList<SubjectInfoTrade>");
    qRegisterMetaType<TSPortfolioInfoField>("TSPortfolioInfoField");
    qRegisterMetaType<QList<TSPortfolioInfoField>>("QList<TSPortfolioInfoField>");
}

AlgoDataManagementThread::~AlgoDataManagementThread()
{
    // m_thread is destroyed right after this body, and destroying a QThread that still runs ends
    // the process, hence the wait.
    if (m_thread && m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
}

AlgoDataManagementThread *AlgoDataManagementThread::GetInstance()
{
    static AlgoDataManagementThread worker;
    return &worker;
}

QThread *AlgoDataManagementThread::workerThread()
{
    return GetInstance()->m_thread.get();
}

bool AlgoDataManagementThread::isRunning()
{
    QThread *thread = workerThread();
    return thread && thread->isRunning();
}

void AlgoDataManagementThread::start()
{
    AlgoDataManagementThread *worker = GetInstance();
    if (isRunning())
        return;
    if (!worker->m_thread) {
        worker->m_thread = std::make_unique<QThread>();
        worker->m_thread->setObjectName(QStringLiteral("algodesk-baskets"));
    }
    // Qt moves an object only from the thread it lives on, so start() belongs on the thread that
    // created the worker or, after a stop(), on the one that called stop().
    worker->moveToThread(worker->m_thread.get());
    // The connections survive a stop(). Without the flag a restart would connect again and each
    // request would run twice.
    if (!worker->m_wired) {
        worker->m_wired = true;
        AlgodeskSignalCenter *hub = AlgodeskSignalCenter::GetInstance();
        // Queued delivery runs the slots on the worker's thread whichever thread emits, so the
        // emitter does not wait for the gateway.
        connect(hub, &AlgodeskSignalCenter::sigQueryPortfolioInfo, worker,
            &AlgoDataManagementThread::sendqueryPortfolioInfoReq, Qt::QueuedConnection);
        connect(hub, &AlgodeskSignalCenter::signalsendaddPortfolioInfoReq, worker,
            &AlgoDataManagementThread::sendaddPortfolioInfoReq, Qt::QueuedConnection);
        connect(hub, &AlgodeskSignalCenter::signalsenddelPortfolioInfoReq, worker,
            &AlgoDataManagementThread::senddelPortfolioInfoReq, Qt::QueuedConnection);
        connect(hub, &AlgodeskSignalCenter::signalsendupdatePortfolioInfoReq, worker,
            &AlgoDataManagementThread::sendupdatePortfolioInfoReq, Qt::QueuedConnection);
        connect(hub, &AlgodeskSignalCenter::sigQueryPortfolioDetails, worker,
            &AlgoDataManagementThread::sendqueryPortfolioDetailReq, Qt::QueuedConnection);
        connect(hub, &AlgodeskSignalCenter::signalsendupdatePortfolioDetailReq, worker,
            &AlgoDataManagementThread::sendupdatePortfolioDetailReq, Qt::QueuedConnection);
        // With the application as context object, stop() runs on the application's thread. On the
        // worker's own thread its blocking call would wait for itself.
        if (QCoreApplication *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, app, &AlgoDataManagementThread::stop);
    }
    worker->m_thread->start(QThread::InheritPriority);
}

void AlgoDataManagementThread::stop()
{
    AlgoDataManagementThread *worker = GetInstance();
    // The blocking call below needs a running event loop to answer it; with the thread already
    // ended it would never return.
    if (!isRunning())
        return;
    // Taken here because inside the lambda the current thread is the worker's. The move itself has
    // to run there, since only the thread an object lives on can move it away.
    QThread *caller = QThread::currentThread();
    // Queued behind the request in flight; the worker hands itself back before its thread ends.
    QMetaObject::invokeMethod(
        worker, [worker, caller] { worker->moveToThread(caller); }, Qt::BlockingQueuedConnection);
    worker->m_thread->quit();
    worker->m_thread->wait();
}

SubjectInfo AlgoDataManagementThread::fromDetail(const TSPortfolioDetailField &detail)
{
    SubjectInfo row;
    RecordText::fill(row.securityCode, detail.SecurityId, RecordText::length(detail.SecurityId));
    RecordText::fill(row.securityName, detail.SecurityName, RecordText::length(detail.SecurityName));
    // The row carries the id of its basket in extraInfo.
    RecordText::fill(row.extraInfo, detail.portfolioId, RecordText::length(detail.portfolioId));
    row.market = detail.marketId;
    row.basketQuantity = detail.qty;
    // Values beyond int32_t are clamped before the cast, which would be undefined for them: 2.5
    // becomes 3, 3e9 becomes 2147483647, and NaN or an infinity becomes 0.
    const double weight = std::round(detail.absoluteWeight);
    row.weight = !std::isfinite(weight)                         ? 0
        : weight >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
        : weight <= double(std::numeric_limits<int32_t>::min()) ? std::numeric_limits<int32_t>::min()
                                                                : int32_t(weight);
    row.relativeWeight = detail.relativeWeight;
    row.checked = false;
    return row;
}

void AlgoDataManagementThread::fillUser(TSUserParamField &user) const
{
    // The login account is asked for anew on every request instead of being kept from an earlier
    // one.
    const TSTradingUserInfoField login = VexBusinessData::GetInstance()->GetLoginAccount();
    RecordText::fill(user.UserName, login.UserName, RecordText::length(login.UserName));
}

// When the read fails, m_lastList keeps its earlier content and nothing is emitted; the callers
// then fall back on the reply code alone.
bool AlgoDataManagementThread::publishList(QList<TSPortfolioInfoField> &list)
{
    if (!PortfolioQueryHelper::instance()->queryPortfolioInfo(list))
        return false;
    m_lastList = list;
    const QVariant value = QVariant::fromValue(list);
    emit AlgodeskSignalCenter::GetInstance()->basketTreeChanged(value);
    emit AlgodeskSignalCenter::GetInstance()->sigPortfolioInfoChanged(value);
    return true;
}

void AlgoDataManagementThread::sendqueryPortfolioInfoReq()
{
    QList<TSPortfolioInfoField> list;
    publishList(list);
}

bool AlgoDataManagementThread::sendaddPortfolioInfoReq(QString basketName)
{
    TSPortfolioInfoParamField request {};
    fillUser(request.userParam);
    request.portfolioInfo.typeId = 1;
    RecordText::fill(request.portfolioInfo.parentId, "0");
    setUtf8(request.portfolioInfo.portfolioName, basketName);
    // The name is taken back out of the request field, so the comparison uses the text as it was
    // sent, even if the field could not hold all of it.
    const QString sentName = RecordText::toQString(request.portfolioInfo.portfolioName);
    auto namesLike = [&sentName](const QList<TSPortfolioInfoField> &list) {
        return std::count_if(list.begin(), list.end(),
            [&sentName](const TSPortfolioInfoField &b) { return RecordText::toQString(b.portfolioName) == sentName; });
    };
    // Must be counted before publishList(), which overwrites m_lastList. Counts are compared
    // because the name may have existed already: one before and two after is a success, one before
    // and one after is not.
    const auto before = namesLike(m_lastList);
    TSPMReply reply {};
    VexBizLogic::GetInstance()->addPortfolioInfo(request, reply);
    // This value stands only when the list is not read back: code 0 is then a success, code 2 a
    // failure.
    bool judge = reply.RetCode == 0;
    QList<TSPortfolioInfoField> list;
    // A refusal stands; a success or a time-out is judged by a basket of that name having come.
    if (!refused(reply) && publishList(list))
        judge = namesLike(list) > before;
    // The first argument tells the requests apart: 3 is an add, 4 a rename, 5 a delete and 1 a
    // save of rows.
    emit dataManagementResult(3, judge);
    return judge;
}

bool AlgoDataManagementThread::sendupdatePortfolioInfoReq(QString basketName, QString m_currBasketId)
{
    TSPortfolioInfoParamField request {};
    fillUser(request.userParam);
    request.portfolioInfo.typeId = 1;
    RecordText::fill(request.portfolioInfo.parentId, "0");
    setUtf8(request.portfolioInfo.PortfolioId, m_currBasketId);
    setUtf8(request.portfolioInfo.portfolioName, basketName);
    const QString sentName = RecordText::toQString(request.portfolioInfo.portfolioName);
    TSPMReply reply {};
    VexBizLogic::GetInstance()->updatePortfolioInfo(request, reply);
    bool judge = reply.RetCode == 0;
    QList<TSPortfolioInfoField> list;
    if (!refused(reply) && publishList(list)) {
        // Once the list is here the reply code no longer counts: one basket must hold both the id
        // and the new name. A late code 0 from an earlier rename therefore cannot pass for this
        // one.
        judge = false;
        for (const TSPortfolioInfoField &b : list) {
            judge = judge
                || (RecordText::toQString(b.PortfolioId) == m_currBasketId
                    && RecordText::toQString(b.portfolioName) == sentName);
        }
    }
    emit dataManagementResult(4, judge);
    return judge;
}

bool AlgoDataManagementThread::senddelPortfolioInfoReq(QString basketId)
{
    TSPortfolioInfoParamField request {};
    fillUser(request.userParam);
    setUtf8(request.PortfolioId, basketId);
    TSPMReply reply {};
    VexBizLogic::GetInstance()->delPortfolioInfo(request, reply);
    bool judge = reply.RetCode == 0;
    QList<TSPortfolioInfoField> list;
    if (!refused(reply) && publishList(list)) {
        // Starts at true and falls if a basket still has the id, so an empty list confirms the
        // delete.
        judge = true;
        for (const TSPortfolioInfoField &b : list)
            judge = judge && RecordText::toQString(b.PortfolioId) != basketId;
    }
    // Cached rows go only with a successful delete; after a failed one they keep answering reads.
    if (judge)
        m_mapBasketDetails.remove(basketId);
    emit dataManagementResult(5, judge);
    return judge;
}

// Writes to rows only when it returns Ok. An error code ends the read at once, without the second
// attempt that a foreign reply gets.
AlgoDataManagementThread::Read AlgoDataManagementThread::readRows(const QString &basketId, QList<SubjectInfo> &rows)
{
    // A late answer to an earlier read carries another basket's id: it is dropped and the read asked once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TSPortfolioDetailParamField request {};
        fillUser(request.userParam);
        setUtf8(request.portfolioId, basketId);
        TSPortfolioDetailReplyField reply {};
        PortfolioQueryHelper::instance()->queryPortfolioDetail(request, reply);
        if (reply.RetCode != 0) {
            VexBizLogic::releaseLists(reply);
            return Read::Failed;
        }
        bool foreign = false;
        QList<SubjectInfo> read;
        for (int i = 0; reply.portfolioDetail && i < reply.count; ++i) {
            const TSPortfolioDetailField &d = reply.portfolioDetail[i];
            // A single row with another basket's id spoils the whole reply. A reply without rows
            // carries no id to check and passes as an empty basket.
            foreign = foreign || RecordText::toQString(d.portfolioId) != basketId;
            read.append(fromDetail(d));
        }
        // fromDetail() has copied what is needed, so the reply's lists can go before the return or
        // the next attempt.
        VexBizLogic::releaseLists(reply);
        if (!foreign) {
            rows = read;
            return Read::Ok;
        }
    }
    return Read::Foreign;
}

void AlgoDataManagementThread::sendqueryPortfolioDetailReq(QString m_currBasketId, int source)
{
    auto cached = m_mapBasketDetails.constFind(m_currBasketId);
    if (cached == m_mapBasketDetails.constEnd()) {
        // A failed read leaves no cache entry behind, so the next request for this basket asks the
        // gateway again.
        QList<SubjectInfo> rows;
        if (readRows(m_currBasketId, rows) != Read::Ok) {
            emit AlgodeskSignalCenter::GetInstance()->showHint_management(7);
            return;
        }
        cached = m_mapBasketDetails.insert(m_currBasketId, rows);
    }
    // The two lists run in parallel: entry i of each comes from row i. A row with code 600000 and
    // market 1 gets the key "600000.1".
    QStringList keys;
    QList<SubjectInfoTrade> trades;
    for (const SubjectInfo &row : *cached) {
        keys << QStringLiteral("%1.%2").arg(RecordText::toQString(row.securityCode)).arg(row.market);
        trades << row.toTrade();
    }
    // The source picks the signal: 0 sends the full rows, 1 the trade rows with their keys. Any
    // other value only makes sure the rows are cached.
    if (source == 0)
        emit AlgodeskSignalCenter::GetInstance()->basketDetailChanged(QVariant::fromValue(*cached));
    else if (source == 1)
        emit AlgodeskSignalCenter::GetInstance()->sigPortfolioDetailsChanged(keys, QVariant::fromValue(trades));
}

bool AlgoDataManagementThread::sendupdatePortfolioDetailReq(QVariant data, QString m_currBasketId)
{
    const QList<SubjectInfo> rows
        = data.canConvert<QList<SubjectInfo>>() ? data.value<QList<SubjectInfo>>() : QList<SubjectInfo>();
    // The request will point into this vector, so it must stay alive and keep its size until
    // updatePortfolioDetail() has returned.
    std::vector<TSPortfolioDetailField> details(std::size_t(rows.size()));
    QList<SubjectInfo> sent;
    for (int i = 0; i < rows.size(); ++i) {
        TSPortfolioDetailField &d = details[std::size_t(i)];
        std::memset(&d, 0, sizeof d);
        const SubjectInfo &row = rows.at(i);
        RecordText::fill(d.SecurityId, row.securityCode, RecordText::length(row.securityCode));
        RecordText::fill(d.SecurityName, row.securityName, RecordText::length(row.securityName));
        d.marketId = row.market;
        d.qty = row.basketQuantity;
        d.absoluteWeight = double(row.weight);
        d.relativeWeight = row.relativeWeight;
        // Built from the record to be sent and not from the incoming row, so that the later
        // comparison sees the texts as the gateway got them.
        SubjectInfo kept;
        std::memcpy(kept.securityCode, d.SecurityId, sizeof kept.securityCode);
        std::memcpy(kept.securityName, d.SecurityName, sizeof kept.securityName);
        kept.market = d.marketId;
        kept.basketQuantity = d.qty;
        kept.weight = int32_t(d.absoluteWeight);
        kept.relativeWeight = d.relativeWeight;
        kept.checked = false;
        sent.append(kept);
    }
    TSPortfolioDetailParamField request {};
    fillUser(request.userParam);
    setUtf8(request.portfolioId, m_currBasketId);
    request.portfolioDetailCount = int32_t(details.size());
    // An empty basket goes out as count 0 with a null pointer.
    request.portfolioDetail = details.empty() ? nullptr : details.data();
    TSPMReply reply {};
    VexBizLogic::GetInstance()->updatePortfolioDetail(request, reply);
    // The answer may be a late one of an earlier save: what the gateway now holds decides.
    QList<SubjectInfo> stored;
    // Asks the gateway directly and passes the cache by, whose rows may date from before this
    // save.
    const Read read = readRows(m_currBasketId, stored);
    // A refusal fails outright. Otherwise rows that could be read decide by comparison, even after
    // code 2; without a usable read only code 0 succeeds. Code 2 with matching rows is thus true,
    // code 2 with a failed read false.
    const bool judge = refused(reply) ? false : read == Read::Ok ? sameRows(stored, sent) : reply.RetCode == 0;
    // Only a save judged successful replaces the cached rows; after a failure the earlier ones
    // stay.
    if (judge)
        m_mapBasketDetails[m_currBasketId] = sent;
    emit dataManagementResult(1, judge);
    return judge;
}

} // namespace algodesk
