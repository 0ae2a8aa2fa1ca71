/*
 * Runs the trade session's life cycle and carries its requests and bus posts between callers, the
 * gateway client and the bus. init() registers the session as callback receiver before connect()
 * may be used, and shutdown() ends what init() and the constructor set up. A request goes through
 * sendOrRefuse(), which checks the link, hands over and answers a failure itself, while a
 * per-thread counter lets handsOver() learn of it. Bus posts pass through post(), which sends them
 * at once or gathers them per thread. Small mutexes guard the login records and the failure
 * reporter.
 */
#include "VexBizLogic.h"
#include "VexReplyChecks.h"

#include "CalculateTotalAssets.h"
#include "KalDataInit.h"
#include "MsgCenter.h"
#include "VexBusinessData.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

Q_LOGGING_CATEGORY(vexBase, "vex.base")

namespace {

// One entry per blocking request kind (the session's own keys, not always the wire reply types).
const int kReplyCodes[] = { 2003, 2013, 2021, 2025, 2027, 2029, 3202, 3204, 3206, 3208, 3212, 3214, 3216, 3218, 3224 };

// The name is passed as text because the meta-type system finds a type by the exact string it was
// registered under.
template <typename T> void registerListType(const char *listName)
{
    qRegisterMetaType<QList<T>>(listName);
}

void postNow(const QString &source, const QString &type, QVariantMap &&payload, bool event)
{
    if (event)
        MsgCenter::GetInstance()->AddEvent(source, QVariant(type), std::move(payload));
    else
        MsgCenter::GetInstance()->AddMsg(source, QVariant(type), std::move(payload));
}

// The bus posts of the gateway client's dispatcher thread, once it has said it tells when it idles: a stream of
// pushes hands its records over in runs, so that the bus dispatcher, asleep between two records otherwise, is
// woken once per run instead of once per record. They go in the order they were made, when the client's queue
// runs dry and whenever a run is full, so none waits longer than the callbacks queued behind it take.
struct HeldPosts
{
    // Holds its own strings and payload, since the references given to post() may be gone by the
    // time the run is flushed.
    struct Post
    {
        QString source;
        QString type;
        QVariantMap payload;
        bool event;
    };
    // With 31 posts held, the next one makes 32 and post() flushes them together without waiting
    // for the idle call.
    static constexpr std::size_t kRun = 32;

    // Stays false on a thread until onCallbacksIdle() runs there, so a thread that never idles
    // that way posts directly and cannot strand anything in the buffer.
    bool holding = false;
    std::vector<Post> posts;

    void flush()
    {
        if (posts.empty())
            return;
        std::vector<Post> run;
        // The run is taken out before it is posted, so a post made on this thread during the loop
        // goes into the emptied vector and does not invalidate the iteration.
        run.swap(posts);
        for (Post &post : run)
            postNow(post.source, post.type, std::move(post.payload), post.event);
        run.clear();
        // Swapping back is right only when nothing was added during the loop; otherwise the new
        // posts would end up in run and be destroyed unsent.
        if (posts.empty())
            posts.swap(run); // keeps the buffer for the next run
    }
    // A thread that ends with posts still held hands them on here, when its thread-local object is
    // destroyed.
    ~HeldPosts() { flush(); }
};

// One buffer per thread needs no lock; the order of posts is therefore kept within a thread, not
// between threads.
thread_local HeldPosts heldPosts;

void post(const QString &source, const QString &type, QVariantMap &&payload, bool event)
{
    HeldPosts &held = heldPosts;
    if (!held.holding) {
        postNow(source, type, std::move(payload), event);
        return;
    }
    held.posts.push_back(HeldPosts::Post { source, type, std::move(payload), event });
    if (held.posts.size() >= HeldPosts::kRun)
        held.flush();
}

} // namespace

VexBizLogic *VexBizLogic::GetInstance()
{
    // Never destroyed: callbacks and worker threads that outlive main still find a valid object.
    static VexBizLogic *instance = new VexBizLogic();
    return instance;
}

VexBizLogic::VexBizLogic()
{
    // Gives every code its full set of entries up front. The semaphore starts without a permit, so
    // a waiter blocks until one is released, and the null pointer means that no reply is stored
    // yet.
    for (int code : kReplyCodes) {
        replyCodes.append(code);
        replySemaphores.emplace(code, std::make_unique<QSemaphore>(0));
        storedReplies.emplace(code, nullptr);
        waitingFlags.emplace(code, false);
        kindMutexes.emplace(code, std::make_unique<QMutex>());
    }

    qRegisterMetaType<TSAlgoOperateReplyField>("TSAlgoOperateReplyField");
    qRegisterMetaType<TSAlgoStrategyTypeField>("TSAlgoStrategyTypeField");
    qRegisterMetaType<TSBankAccountField>("TSBankAccountField");
    qRegisterMetaType<TSBankSecTransferRecordField>("TSBankSecTransferRecordField");
    qRegisterMetaType<TSFundAccRelationField>("TSFundAccRelationField");
    qRegisterMetaType<TSTransferRecordField>("TSTransferRecordField");
    registerListType<TSAlgoStrategyTypeField>("QList<TSAlgoStrategyTypeField>");
    registerListType<TSBankAccountField>("QList<TSBankAccountField>");
    registerListType<TSBankSecTransferRecordField>("QList<TSBankSecTransferRecordField>");
    registerListType<TSFundAccRelationField>("QList<TSFundAccRelationField>");
    registerListType<TSTransferRecordField>("QList<TSTransferRecordField>");

    // The methods below use tradeApi without a null check, so it is set before GetInstance() can
    // hand the object out.
    tradeApi = CTradelink::createTradeApi();
    assetCalculator = new CalculateTotalAssets();
}

// Never runs (the instance is never deleted); declared for the protected destructor of the base.
VexBizLogic::~VexBizLogic() = default;

void VexBizLogic::init(const QString &address, const QString &port, const QString &ipLookupUrl)
{
    if (inited)
        return;
    tradeApi->registerSpi(this);
    // The UTF-8 buffers live only until the end of this statement, so the pointers are valid just
    // for the call. A port that is not a plain decimal number becomes 0: "8080" gives 8080, "80x"
    // gives 0.
    tradeApi->init(address.toUtf8().constData(), port.toInt(nullptr, 10), ipLookupUrl.toUtf8().constData());
    MsgCenter::GetInstance()->Start();
    // Set last: if the client raises an exception above, inited stays false and init() can be
    // tried again.
    inited = true;
}

void VexBizLogic::connect()
{
    if (connected)
        return;
    tradeApi->connect(true, true);
}

void VexBizLogic::destroy()
{
    // Both flags fall before the release, so the status queries already answer no while the client
    // is being torn down. Clearing inited is also what lets init() run again.
    inited = false;
    connected = false;
    tradeApi->release();
}

void VexBizLogic::shutdown()
{
    // exchange() returns the previous value, so of several concurrent callers only the first goes
    // on.
    if (shutDown.exchange(true))
        return;
    destroy();
    KalDataInit::shutdownInstance();
    if (assetCalculator)
        assetCalculator->stop();
}

bool VexBizLogic::GetConnectStatus() const
{
    return connected && inited;
}

void VexBizLogic::SetTimeoutSeconds(int seconds)
{
    if (seconds > 0)
        waitMilliseconds = seconds * 1000;
}

// Writes the same bound as SetTimeoutSeconds(), so the later of the two calls wins.
void VexBizLogic::SetTimeoutMilliseconds(int milliseconds)
{
    if (milliseconds > 0)
        waitMilliseconds = milliseconds;
}

void VexBizLogic::SetReadReplyGraceMilliseconds(int milliseconds)
{
    // Negative values are stored as 0, which leaves readers a single value that stands for the
    // default.
    readReplyGraceMilliseconds = std::max(milliseconds, 0);
}

void VexBizLogic::setUserParam(const TSLoginParamField &param)
{
    QMutexLocker lock(&paramMutex);
    userParam = param;
}

void VexBizLogic::getUserParam(TSLoginParamField &param) const
{
    QMutexLocker lock(&paramMutex);
    param = userParam;
}

void VexBizLogic::setLoginParam(const TSLoginParamField &param)
{
    QMutexLocker lock(&paramMutex);
    loginParam = param;
    // Blanks the stored copy only; the caller's record keeps its password.
    std::memset(loginParam.PassWord, 0, sizeof loginParam.PassWord);
}

void VexBizLogic::getLoginParam(TSLoginParamField &param) const
{
    QMutexLocker lock(&paramMutex);
    param = loginParam;
}

int VexBizLogic::getLoginType() const
{
    QMutexLocker lock(&paramMutex);
    return loginParam.LoginType;
}

void VexBizLogic::getUserCfgInfo(QString &userName, QString &mac, QString &internetIp)
{
    tradeApi->getUserCfgInfo(userName, mac, internetIp);
    // Must follow the client's call, since it replaces the user name filled in there with the one
    // from the stored login account.
    userName = text(VexBusinessData::GetInstance()->GetLoginAccount().UserName);
}

QString VexBizLogic::getClientFeatureCode()
{
    return tradeApi->getClientFeatureCode();
}

QString VexBizLogic::getEncryt(QString value)
{
    return tradeApi->getEncryt(value);
}

QString VexBizLogic::getDecryt(QString value)
{
    return tradeApi->getDecryt(value);
}

QString VexBizLogic::getInternetIpAddress() const
{
    return tradeApi->getInternetIpAddress();
}

CTradelink &VexBizLogic::api() const
{
    return *tradeApi;
}

bool VexBizLogic::linkUp() const
{
    // A live connection is not enough: after a drop it may be renewed while the new login is still
    // outstanding, and requests must not go out in between.
    return api().isLinkUp() && !awaitingLogin;
}

namespace {
// Per thread: a caller reads it around its own send, so another thread's refusals never count for it.
thread_local quint64 t_spotRefusals = 0;
} // namespace

// Counts a refusal because the sends return nothing; handsOver() reads the counter to find out.
// The counter is not a member, so the method can be const.
bool VexBizLogic::handOver() const
{
    const bool up = linkUp();
    if (!up)
        ++t_spotRefusals;
    return up;
}

void VexBizLogic::noteNotSent(const CTradelinkNotSent &drop)
{
    qCWarning(vexBase).noquote() << "request" << drop.messageType()
                                 << "dropped by the transport on a live link (the gateway took no data in time, or "
                                    "the connection failed under it)";
    ++t_spotRefusals;
}

// Runs send at most once and refuse at most once. A failure other than CTradelinkNotSent passes
// through to the caller without refuse being called, so callers must not count on an answer in
// that case.
bool VexBizLogic::sendOrRefuse(const char *what, const TSCommonRequestParamsField &params, const QString &name,
    const std::function<void()> &send, const std::function<void(const QString &why)> &refuse)
{
    if (!handOver()) {
        qCWarning(vexBase).noquote() << "trade link down," << what
                                     << "not sent. clientSeqId:" << text(params.clientSeqId);
        refuse(vexbase::linkDownText(name));
        return false;
    }
    if (deliver(send))
        return true;
    qCWarning(vexBase).noquote() << what << "not sent, refused. clientSeqId:" << text(params.clientSeqId);
    // Its own write may have found the connection reset, which took the link down under it: told as a down link.
    refuse(isTradeLinkUp() ? vexbase::notSentText(name) : vexbase::linkDownText(name));
    return false;
}

// Compares the thread's counter around the call: 7 before and 7 after means handed over, 8 after
// means refused or dropped. The send must run on this thread, or its refusal would be counted
// elsewhere.
bool VexBizLogic::handsOver(const std::function<void()> &send)
{
    const quint64 before = t_spotRefusals;
    send();
    return t_spotRefusals == before;
}

// Unlike linkUp(), turns a standard exception from the client into a plain false, so it can be
// asked at any point of the session.
bool VexBizLogic::isTradeLinkUp() const
{
    if (!inited)
        return false;
    try {
        return linkUp();
    } catch (const std::exception &) {
        return false; // no transport: destroyed
    }
}

// Differs from isTradeLinkUp() between a renewed connection and the new login: there this gives
// true and the other false.
bool VexBizLogic::transportUp() const
{
    if (!inited)
        return false;
    try {
        return api().isLinkUp();
    } catch (const std::exception &) {
        return false;
    }
}

TSCommonResponseParamsField VexBizLogic::refusalHeader(const TSCommonRequestParamsField &request, const QString &why)
{
    // Zeroed first, so members not copied below read as 0 or empty. The copied ids let the
    // receiver match the refusal to its request.
    TSCommonResponseParamsField header {};
    header.errorCode = vexbase::kLinkDownCode;
    fillText(header.errorMessage, why);
    RecordText::fill(header.clientSeqId, request.clientSeqId, sizeof request.clientSeqId);
    RecordText::fill(header.clientFeatureCode, request.clientFeatureCode, sizeof request.clientFeatureCode);
    RecordText::fill(header.custId, request.custId, sizeof request.custId);
    RecordText::fill(header.fundAccount, request.fundAccount, sizeof request.fundAccount);
    RecordText::fill(header.stockAcc, request.stockAcc, sizeof request.stockAcc);
    RecordText::fill(header.traderName, request.traderName, sizeof request.traderName);
    RecordText::fill(header.assetProp, request.assetProp, sizeof request.assetProp);
    header.counterType = request.counterType;
    return header;
}

void VexBizLogic::fillAssetProp(char (&assetProp)[128], const char (&fundAccount)[64])
{
    if (assetProp[0] != '\0')
        return;
    const QString kind = assetPropText(VexBusinessData::GetInstance()->GetFundAccountType(text(fundAccount)));
    if (!kind.isEmpty())
        fillText(assetProp, kind, 127);
}

bool VexBizLogic::isSupportIPO(QString fundAccount)
{
    const TSFundAccountField account = VexBusinessData::GetInstance()->GetFundAccountById(fundAccount);
    switch (static_cast<int>(account.counterType)) {
    case 1:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        return true;
    default:
        return false;
    }
}

qint64 VexBizLogic::getUnsuccessEntrustNo()
{
    // Returns the decremented value in one atomic step: the first call gives -1, the next -2, and
    // no two threads get the same number. The numbers must stay negative, as
    // dropUnreportedOrders() spares placeholder orders by their sign.
    return --unsuccessEntrustNo;
}

QString VexBizLogic::assetPropText(TSFundAccountType type)
{
    switch (static_cast<int>(type)) {
    case 7:
        return QStringLiteral("7");
    case 0:
        return QStringLiteral("0");
    default:
        return QString();
    }
}

void VexBizLogic::postMsg(const QString &source, const QString &type, QVariantMap payload)
{
    post(source, type, std::move(payload), false);
}

void VexBizLogic::postEvent(const QString &source, const QString &type, QVariantMap payload)
{
    post(source, type, std::move(payload), true);
}

void VexBizLogic::onCallbacksIdle()
{
    // Reaches the calling thread's own buffer, so it works only on the thread whose callbacks made
    // the posts. The first call finds nothing held and merely switches gathering on.
    HeldPosts &held = heldPosts;
    held.holding = true;
    held.flush();
}

bool VexBizLogic::acceptFundTimestamp(const QString &fundAccount, int systemType, qint64 timestamp)
{
    // Without this check the cast below would turn -1 into 18446744073709551615, a stamp later
    // than any real one.
    if (timestamp < 0)
        return true;
    return VexBusinessData::GetInstance()->updateKalFundTimestamp(
        fundAccount, systemType, static_cast<unsigned long long>(timestamp));
}

void VexBizLogic::setFailureReporter(FailureReporter reporter)
{
    QMutexLocker lock(&reporterMutex);
    failureReporter = std::move(reporter);
}

// The log entry comes first, so a failure is recorded even when no reporter is set. A reporter
// must not throw: guarded() calls this from its handlers and is noexcept, so an escaping exception
// would end the process.
void VexBizLogic::reportFailure(const QString &where, const QString &what)
{
    qCCritical(vexBase).noquote() << where << "failed:" << what;
    FailureReporter reporter;
    {
        QMutexLocker lock(&reporterMutex);
        // Copied under the lock and called after it is released, so a reporter may itself call
        // setFailureReporter() without deadlock.
        reporter = failureReporter;
    }
    if (reporter)
        reporter(where, what);
}
