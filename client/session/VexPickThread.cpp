/*
 * Runs repeating background work, heartbeats and account queries, on a thread of its own.
 * VexPickTask queues the heartbeat task and starts the thread; each cycle takes the whole queue,
 * handles the tasks, waits, and puts the repeating ones back. Two locks keep this apart:
 * queueMutex guards the task list, waitMutex the stop signal that cuts a wait short.
 */
#include "VexPickThread.h"

#include "LinkEvents.h"

#include <RecordText.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDebug>

namespace {

// The limit counts UTF-8 bytes, not characters: 15 bytes hold 15 ASCII characters but only five
// Chinese ones of three bytes each.
template <std::size_t N> void fillText(char (&member)[N], const QString &value, std::size_t maxBytes = N - 1)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), static_cast<std::size_t>(bytes.size()), maxBytes);
}

// Asks for a client sequence id at each call, so the balance and the position request of one cycle
// each ask for their own.
void fillCommon(TSCommonRequestParamsField &common, const PickTaskItem &item)
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
    fillText(common.custId, item.custId, 15);
    fillText(common.clientFeatureCode, session->getClientFeatureCode(), 255);
    RecordText::fill(common.traderName, user.UserName, RecordText::length(user.UserName), 63);
    fillText(common.fundAccount, item.fundAccount, 63);
    fillText(common.clientSeqId, QString::number(VexComUtils::GetInstance()->GetClientSeqID()));
}

} // namespace

// Seconds become milliseconds here: a period of 4 gives 4000, and 0 gives 30000.
VexPickThread::VexPickThread(int periodSeconds, QObject *parent)
    : QThread(parent)
    , cycleMs((periodSeconds > 0 ? periodSeconds : 30) * 1000)
{
}

// Waits without a time limit, because a QThread must not be destroyed while it still runs.
VexPickThread::~VexPickThread()
{
    setRunning(false);
    wait();
}

void VexPickThread::addTask(const PickTaskItem &item)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    queue.append(item);
}

// The flag changes under waitMutex so that a stop cannot slip in between the test in pause and the
// start of its wait; the wake-up would be lost and the full time waited out.
void VexPickThread::setRunning(bool on)
{
    {
        std::lock_guard<std::mutex> lock(waitMutex);
        running = on;
    }
    if (!on)
        wake.notify_all();
}

void VexPickThread::setCycleMilliseconds(int ms)
{
    cycleMs = ms > 0 ? ms : 30000;
}

void VexPickThread::setStartDelayMilliseconds(int ms)
{
    startDelayMs = qMax(0, ms);
}

// The condition is tested before waiting and after each wake-up, so a stopped thread returns at
// once and a spurious wake-up does not shorten the wait.
bool VexPickThread::pause(int ms)
{
    std::unique_lock<std::mutex> lock(waitMutex);
    return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running.load(); });
}

void VexPickThread::run()
{
    while (running) {
        // Swapping the queue out lets addTask append while the requests of this batch are being
        // sent.
        QList<PickTaskItem> batch;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            batch.swap(queue);
        }
        QList<PickTaskItem> kept;
        for (const PickTaskItem &item : qAsConst(batch))
            handle(item, kept);
        pause(cycleMs);
        // Tasks added during the cycle run after the kept ones of this cycle.
        std::lock_guard<std::mutex> lock(queueMutex);
        // With A kept and B added meanwhile, the next batch is A, B. This also happens after a
        // stop, so the repeating tasks stay in the queue.
        queue = kept + queue;
    }
}

void VexPickThread::handle(const PickTaskItem &item, QList<PickTaskItem> &kept)
{
    switch (item.kind) {
    case 3:
        queryFundsAndPositions(item);
        kept.append(item);
        break;
    case 4:
        // The task stays in the queue, but the flag lets later cycles pass it without the delay.
        if (!startDelayDone) {
            startDelayDone = true;
            pause(startDelayMs);
        }
        kept.append(item);
        break;
    case 5:
        LinkEvents::sendTradeHeartbeat(false);
        kept.append(item);
        LinkEvents::sendQuoteHeartbeat();
        break;
    default:
        break; // kind 1 and unknown kinds run once: they are dropped
    }
}

void VexPickThread::queryFundsAndPositions(const PickTaskItem &item)
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    session->guarded("VexPickThread::queryFunds", [&] {
        TSQueryBalanceField balance {};
        fillCommon(balance.requestParams, item);
        session->sendBalanceQryReq(balance);
        // A credit account gets a second query from the same record, so no further sequence id is
        // requested for it.
        if (VexBusinessData::GetInstance()->GetFundAccountType(item.fundAccount) == TSFundAccountType_CREDIT)
            session->sendQueryCreditBalanceReq(balance);
        qDebug() << "kal fund query pick."
                 << " fundAccount: " << item.fundAccount << " custId: " << item.custId;
    });
    session->guarded("VexPickThread::queryPositions", [&] {
        TSQueryStockField positions {};
        fillCommon(positions.requestParams, item);
        session->sendQueryStockReq(positions);
        qDebug() << "kal share query pick. "
                 << " fundAccount: " << item.fundAccount << " custId: " << item.custId;
    });
}

VexPickTask *VexPickTask::GetInstance()
{
    static VexPickTask instance;
    return &instance;
}

void VexPickTask::startPick(const PickIntervals &given)
{
    intervals = given;
    if (!pickThread)
        pickThread = std::make_unique<VexPickThread>(intervals.heartbeat);
    PickTaskItem heartbeat;
    heartbeat.kind = 5;
    // The task and the running flag come before start: run tests the flag first and would end at
    // once if it were still false.
    pickThread->addTask(heartbeat);
    pickThread->setRunning(true);
    pickThread->start(QThread::InheritPriority);
}

void VexPickTask::stopPick()
{
    if (!pickThread)
        return;
    pickThread->setRunning(false);
    // A send held by a gateway that reads nothing ends only with its wait for room, or when the links are
    // released, which exit does right after; the thread then ends on its own and touches nothing of the window.
    if (!pickThread->wait(kStopWaitMs))
        qWarning() << "heartbeat thread still sending at stop; it ends once the gateway links are released";
}
