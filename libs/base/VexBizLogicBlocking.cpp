#include "StoredReplies.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"
#include "VexComUtils.h"
#include "VexReplyChecks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QThread>

#include <cstring>
#include <limits>

// Blocking requests. The wait is armed (stale permits dropped, waiting flag set) before the request goes out,
// so a reply that overtakes the caller is not lost; a per-kind mutex keeps one request of a kind outstanding,
// so two callers never take each other's replies.

using namespace StoredReplies;

namespace {

const char kLoginTimeout[] = "超时，未获取到登录响应！";
const char kMiddleTimeout[] = "超时，未获取到中台响应！";
const char kRequestTimeout[] = "超时，未收到请求响应！";
const char kLinkDropped[] = "交易网关断链，未收到应答！";

// The wire type of the reply that answers a blocking request of the code, as the handlers store it.
int awaitedReplyType(int code)
{
    switch (code) {
    case 2013:
        return 2035; // fund-account login result
    case 2025:
        return 2029; // trader update reply
    case 2029:
        return 2033; // fund-account password check result
    case 3224:
        return 3225; // instance query reply
    case 3202:
    case 3204:
    case 3206:
    case 3208:
    case 3212:
    case 3214:
    case 3216:
    case 3218:
        return code + 1; // the basket and basket detail replies follow their requests
    default:
        return code; // login, function list and security info: the reply's own type
    }
}

// A caller on the GUI thread freezes the screen for as long as it waits.
bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

template <typename Holder> const Holder &holder(const std::shared_ptr<void> &stored)
{
    return *static_cast<const Holder *>(stored.get());
}

// A fresh client sequence id into a request's member.
template <std::size_t N> void fillSeqId(char (&member)[N])
{
    const QByteArray id = QByteArray::number(qulonglong(VexComUtils::GetInstance()->GetClientSeqID()));
    RecordText::fill(member, id.constData(), std::size_t(id.size()), N - 1);
}

void dropPermits(QSemaphore &semaphore)
{
    const int stale = semaphore.available();
    if (stale > 0)
        semaphore.tryAcquire(stale);
}

// A caller-owned copy of instances with their detail lists.
TSPortfolioInstanceField *newInstances(const PortfolioInstance &stored)
{
    TSPortfolioInstanceField *instances = newArray(stored.instances);
    for (std::size_t i = 0; instances && i < stored.instances.size(); ++i) {
        instances[i].PortfolioInstanceDetail = newArray(stored.details[i]);
        instances[i].count = static_cast<int32_t>(stored.details[i].size());
    }
    return instances;
}

} // namespace

template <typename Reply, typename Send, typename Take>
void VexBizLogic::blockingRequest(int code, Reply &reply, const char *timeoutText, Send &&send, Take &&take,
    bool endsWithLink, const std::string &seqId)
{
    QSemaphore *semaphore = nullptr;
    QMutex *kindMutex = nullptr;
    {
        QMutexLocker lock(&waitMutex);
        const auto it = replySemaphores.find(code);
        if (it == replySemaphores.end())
            return;
        semaphore = it->second.get();
        kindMutex = kindMutexes.at(code).get();
    }
    QMutexLocker kindLock(kindMutex);

    reply.RetCode = 2;
    RecordText::fill(reply.RetErrorInfo, timeoutText, std::strlen(timeoutText), 255);
    // The link the request goes out on: a wait that ends with it is woken by the drop (endWaitsOnDrop), and one
    // armed when the drop was already noticed sends nothing at all.
    quint64 link = 0;
    bool dropped = false;
    {
        QMutexLocker lock(&waitMutex);
        dropPermits(*semaphore);
        waitingFlags[code] = true;
        awaitedSeqIds[code] = seqId;
        // Until the request goes out, no reply read off the link is its answer.
        awaitedReadMarks[code] = std::numeric_limits<quint64>::max();
        link = linkGeneration.load();
        if (endsWithLink) {
            linkBoundCodes.insert(code);
            dropped = !connected;
        }
    }

    bool taken = false;
    bool notSent = false;
    // How many answers earlier requests of the code were owed as this one went out (owedAnswers).
    int answersOwedBefore = 0;
    // Kept until the wait's end is recorded, so that whether its reply was read by then is known.
    std::shared_ptr<CTradelinkReplyWait> wait;
    try {
        if (!dropped) {
            // The reply comes behind whatever the callbacks still have to take: reading must not stop for it, nor
            // may the reply be refused for the room those take.
            wait = api().keepReadingForReply(awaitedReplyType(code), seqId);
            {
                // A reply of the kind read before now (the late answer to an earlier request, already queued) is not
                // this request's: without an id to tell them apart, when it was read does.
                QMutexLocker lock(&waitMutex);
                awaitedReadMarks[code] = wait ? wait->readMark() : 0;
                const auto owed = owedAnswers.find(code);
                if (owed != owedAnswers.end() && owed->second.link == link)
                    answersOwedBefore = owed->second.count;
            }
            // Refused on the spot, the transport dropped it: no reply will come to wait for. Its hand-over may have
            // met the link's failure (its own write found the connection reset), which took the link down under it:
            // a wait that ends with the link ends with that drop, which its caller tells from a refusal; any other
            // is refused at once rather than waiting out its bound.
            const bool handedOver = handsOver(send);
            notSent = !handedOver && (!endsWithLink || transportUp());
            const int bound = waitMilliseconds.load();
            taken = !notSent && semaphore->tryAcquire(1, bound);
            if (!taken && !notSent && wait && wait->replyRead() && wait->repliesReadSince() > answersOwedBefore
                && !onGuiThread()) {
                // Read in time, it waits only for the callbacks queued before it: the answer is there, let it run.
                // Not past a drop of the link, though: the session the answer was for is gone with it. Nor on the
                // GUI thread, whose wait keeps its bound: there the reply still to be called back counts as not come,
                // and is stored when its callback runs, as any late reply is. Nor when no more replies of the kind
                // were read than earlier requests were owed as this one went out: those are their answers (the gateway
                // answers in order), which their callbacks keep as such, so this one ends at its bound. (An owed
                // answer read before this one went out, its callback still queued, counts as owed here too: the own
                // answer read behind it gets no grace then.)
                bool linkGone = false;
                {
                    QMutexLocker lock(&waitMutex);
                    linkGone = linkGeneration.load() != link;
                    if (linkGone)
                        endedByDrop.insert(code);
                    else
                        graceCodes.insert(code);
                }
                if (!linkGone) {
                    const int grace = readReplyGraceMilliseconds.load();
                    qCInfo(vexBase).noquote() << "blocking request" << code
                                              << "read its reply in time; waiting on for the callbacks before it";
                    taken = semaphore->tryAcquire(1, grace > 0 ? grace : bound);
                }
            }
        }
    } catch (const CTradelinkNotSent &drop) {
        noteNotSent(drop);
        notSent = true;
    } catch (const std::exception &e) {
        // Reported through the reply, which the caller shows; the exception does not cross into its worker.
        qCCritical(vexBase).noquote() << "blocking request" << code << "not sent:" << e.what();
        reply.RetCode = -1;
        RecordText::fill(reply.RetErrorInfo, e.what());
    }

    if (notSent) {
        // Dropped by the transport: refused at once, and with what happened rather than the transport's own words.
        reply.RetCode = -1;
        const QString what = QStringLiteral("请求");
        // The connection, not the session on it: a login is sent while the session is not yet logged in.
        const QByteArray why = (transportUp() ? vexbase::notSentText(what) : vexbase::linkDownText(what)).toUtf8();
        RecordText::fill(reply.RetErrorInfo, why.constData(), std::size_t(why.size()), 255);
    }

    std::shared_ptr<void> stored;
    {
        QMutexLocker lock(&waitMutex);
        waitingFlags[code] = false;
        awaitedSeqIds.erase(code);
        awaitedReadMarks.erase(code);
        graceCodes.erase(code);
        // A wait that the drop of the link ended has no answer, whatever came since.
        dropped = endedByDrop.erase(code) != 0 || dropped;
        if (endsWithLink) {
            linkBoundCodes.erase(code);
            // A reply that came on a link that has died since answers for a session that is gone with it.
            dropped = dropped || linkGeneration.load() != link;
        }
        // A reply that came between the end of the wait and here must not serve the next request.
        dropPermits(*semaphore);
        if (taken && !dropped)
            stored = storedReplies[code];
        // Gone out and ended before its answer was even read off the link: the gateway answers in order, so the next
        // reply of the kind read on this link is that answer, not the next request's. Replies that echo the
        // request's id are told apart by it. A gateway that answers later than the bound still gets past this: a
        // request sent while an answer is owed counts the owed one, read during its wait, as its own reply read, so
        // when its own answer is not read by its bound it is not owed in turn, and that answer, read later, is taken
        // by a third request of the kind.
        if (!taken && reply.RetCode == 2 && !dropped && seqId.empty() && wait && !wait->replyRead()
            && linkGeneration.load() == link) {
            OwedAnswers &owed = owedAnswers[code];
            if (owed.link != link)
                owed = OwedAnswers { link, 0 };
            ++owed.count;
        }
    }
    wait.reset();
    if (dropped) {
        qCWarning(vexBase).noquote() << "blocking request" << code << "ended: the trade link dropped";
        if (reply.RetCode == 2)
            RecordText::fill(reply.RetErrorInfo, kLinkDropped, std::strlen(kLinkDropped), 255);
        return;
    }
    if (taken && stored)
        take(stored);
}

void VexBizLogic::endWaitsOnDrop()
{
    QMutexLocker lock(&waitMutex);
    // The answers owed came on the connection that is gone.
    owedAnswers.clear();
    for (int code : linkBoundCodes) {
        if (isWaitingLocked(code))
            replySemaphores.at(code)->release();
    }
    // An answer comes only on the connection its request went out on: every other wait whose request has gone out
    // (in its grace or not) ends now rather than at its bound. One whose answer has come already keeps it.
    for (const auto &awaited : awaitedReadMarks) {
        const int code = awaited.first;
        if (awaited.second == std::numeric_limits<quint64>::max() || linkBoundCodes.count(code) != 0)
            continue;
        QSemaphore &semaphore = *replySemaphores.at(code);
        if (!isWaitingLocked(code) || semaphore.available() > 0 || endedByDrop.count(code) != 0)
            continue;
        endedByDrop.insert(code);
        semaphore.release();
    }
}

bool VexBizLogic::isWaitingLocked(int code) const
{
    const auto it = waitingFlags.find(code);
    return it != waitingFlags.end() && it->second;
}

bool VexBizLogic::answersWaitLocked(int code, const char *seqId) const
{
    if (!isWaitingLocked(code))
        return false;
    const auto it = awaitedSeqIds.find(code);
    if (it == awaitedSeqIds.end() || it->second.empty() || seqId[0] == '\0' || it->second == seqId)
        return true;
    qCWarning(vexBase).noquote() << "reply" << code << "of client sequence id" << seqId
                                 << "dropped: not the answer to the request waiting, of id"
                                 << QString::fromStdString(it->second);
    return false;
}

bool VexBizLogic::readAfterRequestLocked(int code) const
{
    const quint64 mark = CTradelink::calledBackReadMark();
    const auto it = awaitedReadMarks.find(code);
    if (mark == 0 || it == awaitedReadMarks.end() || mark > it->second)
        return true;
    qCInfo(vexBase).noquote() << "reply" << code
                              << "read before the request waiting for one went out: kept, not taken as its answer";
    return false;
}

void VexBizLogic::keepReply(int code, std::shared_ptr<void> copy)
{
    QMutexLocker lock(&waitMutex);
    keepReplyLocked(code, std::move(copy));
}

void VexBizLogic::keepReplyLocked(int code, std::shared_ptr<void> copy)
{
    const auto semaphore = replySemaphores.find(code);
    if (semaphore == replySemaphores.end())
        return;
    storedReplies[code] = std::move(copy);
    if (!takesOwedAnswerLocked(code) && isWaitingLocked(code) && readAfterRequestLocked(code))
        semaphore->second->release();
}

int VexBizLogic::answersOwed(int code) const
{
    QMutexLocker lock(&waitMutex);
    const auto it = owedAnswers.find(code);
    return it == owedAnswers.end() || it->second.link != linkGeneration.load() ? 0 : it->second.count;
}

bool VexBizLogic::takesOwedAnswerLocked(int code)
{
    if (CTradelink::calledBackReadMark() == 0)
        return false;
    const auto it = owedAnswers.find(code);
    if (it == owedAnswers.end() || it->second.count == 0 || it->second.link != linkGeneration.load())
        return false;
    --it->second.count;
    qCInfo(vexBase).noquote() << "reply" << code
                              << "is the late answer of a request that timed out before it was read: kept, not taken "
                                 "as the answer of the request waiting";
    return true;
}

// ---- Requests ---------------------------------------------------------------------------------------------

void VexBizLogic::LoginReq(const TSLoginParamField &request, TSLoginReplyField &reply)
{
    loginRequest(request, reply, false);
}

void VexBizLogic::LoginReqOnLink(const TSLoginParamField &request, TSLoginReplyField &reply)
{
    loginRequest(request, reply, true);
}

void VexBizLogic::loginRequest(const TSLoginParamField &request, TSLoginReplyField &reply, bool endsWithLink)
{
    blockingRequest(
        2003, reply, kLoginTimeout, [&] { sendLoginReq(request); },
        [&](const std::shared_ptr<void> &stored) {
            const Login &login = holder<Login>(stored);
            reply = login.record;
            reply.fundAccounts = newArray(login.accounts);
            reply.fundAccountCount = static_cast<int32_t>(login.accounts.size());
            reply.funcList = newArray(login.funcs);
            reply.funcListCount = static_cast<int32_t>(login.funcs.size());
            if (login.record.RetCode != 0)
                return;
            VexBusinessData *store = VexBusinessData::GetInstance();
            store->SetLoginAccount(login.record.UserInfo);
            if (login.accounts.empty())
                return;
            for (const TSFundAccountField &account : login.accounts)
                store->AddFundAccount(account);
            store->AddUserFuncs(QList<TSFuncField>(login.funcs.begin(), login.funcs.end()));
        },
        endsWithLink);
}

void VexBizLogic::FuncListReq(const TSQueryFuncListField &request, TSQueryFuncListReplyField &reply)
{
    blockingRequest(
        2021, reply, kMiddleTimeout, [&] { sendFuncListReq(request); },
        [&](const std::shared_ptr<void> &stored) {
            const FuncList &list = holder<FuncList>(stored);
            reply = list.record;
            reply.Funcs = nullptr;
            if (list.record.RetCode == 0 && !list.funcs.empty())
                VexBusinessData::GetInstance()->AddUserFuncList(
                    QList<TSFuncField>(list.funcs.begin(), list.funcs.end()));
        });
}

void VexBizLogic::FunAccReq(const TSFundAccLoginField &request, TSFundAccLoginReplyField &reply)
{
    fundAccLoginRequest(request, reply, false);
}

void VexBizLogic::FunAccReqOnLink(const TSFundAccLoginField &request, TSFundAccLoginReplyField &reply)
{
    fundAccLoginRequest(request, reply, true);
}

void VexBizLogic::fundAccLoginRequest(
    const TSFundAccLoginField &request, TSFundAccLoginReplyField &reply, bool endsWithLink)
{
    // The result echoes the request's client sequence id, which tells it from the late result of an earlier login.
    if (request.clientSeqId[0] == '\0') {
        TSFundAccLoginField numbered = request;
        fillSeqId(numbered.clientSeqId);
        fundAccLoginRequest(numbered, reply, endsWithLink);
        std::memset(numbered.PassWord, 0, sizeof numbered.PassWord);
        return;
    }
    blockingRequest(
        2013, reply, kMiddleTimeout, [&] { sendFundAccLoginReq(request); },
        [&](const std::shared_ptr<void> &stored) {
            reply = holder<FundAccLogin>(stored).record;
            reply.StockAccount = nullptr;
        },
        endsWithLink, RecordText::toStdString(request.clientSeqId));
}

void VexBizLogic::SecurityInfoReq(const TSQueryMdcSecurityInfoField &request, TSQueryMdcSecurityInfoReplyField &reply)
{
    blockingRequest(
        2027, reply, kMiddleTimeout, [&] { sendMDCSecurityInfo(request); },
        [&](const std::shared_ptr<void> &stored) {
            const SecurityInfo &info = holder<SecurityInfo>(stored);
            reply = info.record;
            reply.mdcSecurityInfo = nullptr;
            reply.count = 0;
            if (info.record.RetCode != 0 || info.items.empty())
                return;
            QList<TSMdcSecurityInfoField> tradable;
            for (const TSMdcSecurityInfoField &item : info.items) {
                if (item.SecurityType == 2 || item.SecurityType == 3 || item.SecurityType == 4)
                    tradable.append(item);
            }
            VexBusinessData::GetInstance()->AddSecurityInfo(tradable);
            reply.mdcSecurityInfo = newArray(info.items);
            reply.count = static_cast<int32_t>(info.items.size());
        });
}

void VexBizLogic::traderUserUpdatingReq(
    const TSTradingUserInfoUpdateField &request, TSTradingUserInfoUpdateReplyField &reply)
{
    blockingRequest(
        2025, reply, kMiddleTimeout, [&] { sendTradingUserInfoUpdateReq(request); },
        [&](const std::shared_ptr<void> &stored) {
            reply = holder<Plain<TSTradingUserInfoUpdateReplyField>>(stored).record;
        });
}

void VexBizLogic::FundAccValidatePwdReq(const TSValidateFundAccPwdField &request, TSValidateFundAccPwdReplyField &reply)
{
    // As the fund-account login: the result echoes the request's client sequence id.
    if (request.clientSeqId[0] == '\0') {
        TSValidateFundAccPwdField numbered = request;
        fillSeqId(numbered.clientSeqId);
        FundAccValidatePwdReq(numbered, reply);
        std::memset(numbered.password, 0, sizeof numbered.password);
        return;
    }
    blockingRequest(
        2029, reply, kMiddleTimeout, [&] { sendValidateFundAccPwdReq(request); },
        [&](const std::shared_ptr<void> &stored) {
            reply = holder<Plain<TSValidateFundAccPwdReplyField>>(stored).record;
        },
        false, RecordText::toStdString(request.clientSeqId));
}

#define VEX_PM_REQUEST(name, Param, code, sendOp, operation)                                                           \
    void VexBizLogic::name(Param &request, TSPMReply &reply)                                                           \
    {                                                                                                                  \
        blockingRequest(                                                                                               \
            code, reply, kRequestTimeout, [&] { sendOp(request, operation); },                                         \
            [&](const std::shared_ptr<void> &stored) {                                                                 \
                reply = holder<Plain<TSPMReply>>(stored).record;                                                       \
                qCDebug(vexBase) << #name " req: " << waitMilliseconds.load() << " " << false;                         \
            });                                                                                                        \
    }

VEX_PM_REQUEST(addPortfolioInfo, const TSPortfolioInfoParamField, 3202, sendPortfolioInfoManagerReq,
    static_cast<TSProtfolioOperaterEnum>(0))
VEX_PM_REQUEST(updatePortfolioInfo, const TSPortfolioInfoParamField, 3204, sendPortfolioInfoManagerReq,
    static_cast<TSProtfolioOperaterEnum>(1))
VEX_PM_REQUEST(delPortfolioInfo, const TSPortfolioInfoParamField, 3206, sendPortfolioInfoManagerReq,
    static_cast<TSProtfolioOperaterEnum>(2))
VEX_PM_REQUEST(addPortfolioDetail, TSPortfolioDetailParamField, 3212, sendPortfolioDetailManagerReq,
    static_cast<TSProtfolioOperaterEnum>(0))
VEX_PM_REQUEST(updatePortfolioDetail, TSPortfolioDetailParamField, 3214, sendPortfolioDetailManagerReq,
    static_cast<TSProtfolioOperaterEnum>(1))
VEX_PM_REQUEST(delPortfolioDetail, TSPortfolioDetailParamField, 3216, sendPortfolioDetailManagerReq,
    static_cast<TSProtfolioOperaterEnum>(2))

#undef VEX_PM_REQUEST

void VexBizLogic::queryPortfolioInfo(const TSPortfolioInfoParamField &request, TSPortfolioInfoReplyField &reply)
{
    blockingRequest(
        3208, reply, kRequestTimeout,
        [&] { sendPortfolioInfoManagerReq(request, static_cast<TSProtfolioOperaterEnum>(3)); },
        [&](const std::shared_ptr<void> &stored) {
            const PortfolioInfo &info = holder<PortfolioInfo>(stored);
            reply = info.record;
            reply.portfolioInfo = newArray(info.items);
            reply.count = static_cast<int32_t>(info.items.size());
            qCDebug(vexBase) << "queryPortfolioInfo req: " << waitMilliseconds.load() << " " << false;
        });
}

void VexBizLogic::queryPortfolioDetail(TSPortfolioDetailParamField &request, TSPortfolioDetailReplyField &reply)
{
    blockingRequest(
        3218, reply, kRequestTimeout,
        [&] { sendPortfolioDetailManagerReq(request, static_cast<TSProtfolioOperaterEnum>(3)); },
        [&](const std::shared_ptr<void> &stored) {
            const PortfolioDetail &detail = holder<PortfolioDetail>(stored);
            reply = detail.record;
            reply.portfolioDetail = newArray(detail.items);
            reply.count = static_cast<int32_t>(detail.items.size());
            qCDebug(vexBase) << "queryPortfolioDetail req: " << waitMilliseconds.load() << " " << false;
        });
}

void VexBizLogic::queryPortfolioInstance(TSPortfolioInstanceParamField &request, TSPortfolioInstanceReplyField &reply)
{
    blockingRequest(
        3224, reply, kRequestTimeout,
        [&] { sendPortfolioInstanceManagerReq(request, static_cast<TSProtfolioOperaterEnum>(3)); },
        [&](const std::shared_ptr<void> &stored) {
            const PortfolioInstance &instances = holder<PortfolioInstance>(stored);
            reply = instances.record;
            reply.portfolioInstance = newInstances(instances);
            reply.portfolioInstanceCount = static_cast<int32_t>(instances.instances.size());
            reply.instanceId = nullptr;
            reply.instanceIdCount = static_cast<int32_t>(instances.ids.size());
            if (!instances.ids.empty()) {
                reply.instanceId = new TSInstanceIdSlot[instances.ids.size()];
                std::memcpy(reply.instanceId, instances.ids.data(), instances.ids.size() * sizeof(TSInstanceIdSlot));
            }
            qCDebug(vexBase) << "queryPortfolioInstance req: " << waitMilliseconds.load() << " " << false;
        });
}

// ---- Lists handed to callers ------------------------------------------------------------------------------

void VexBizLogic::releaseLists(TSLoginReplyField &reply)
{
    delete[] reply.fundAccounts;
    delete[] reply.funcList;
    reply.fundAccounts = nullptr;
    reply.funcList = nullptr;
    reply.fundAccountCount = 0;
    reply.funcListCount = 0;
}

void VexBizLogic::releaseLists(TSQueryMdcSecurityInfoReplyField &reply)
{
    delete[] reply.mdcSecurityInfo;
    reply.mdcSecurityInfo = nullptr;
    reply.count = 0;
}

void VexBizLogic::releaseLists(TSPortfolioInfoReplyField &reply)
{
    delete[] reply.portfolioInfo;
    reply.portfolioInfo = nullptr;
    reply.count = 0;
}

void VexBizLogic::releaseLists(TSPortfolioDetailReplyField &reply)
{
    delete[] reply.portfolioDetail;
    reply.portfolioDetail = nullptr;
    reply.count = 0;
}

void VexBizLogic::releaseLists(TSPortfolioInstanceReplyField &reply)
{
    for (int32_t i = 0; reply.portfolioInstance && i < reply.portfolioInstanceCount; ++i)
        delete[] reply.portfolioInstance[i].PortfolioInstanceDetail;
    delete[] reply.portfolioInstance;
    delete[] reply.instanceId;
    reply.portfolioInstance = nullptr;
    reply.instanceId = nullptr;
    reply.portfolioInstanceCount = 0;
    reply.instanceIdCount = 0;
}
