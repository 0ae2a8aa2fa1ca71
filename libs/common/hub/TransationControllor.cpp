/*
 * Takes each bus delivery on the calling thread, reads its type and payload and passes it on in up
 * to three ways: as a task for an update worker, as a signal of the hub, or as records for the
 * hub's run-info store. The constructor creates the workers, startThreads() sets them going and
 * init() subscribes and then opens the gate that the three Proc methods test first. Tasks lead to
 * a delayed change signal, while results, fees and quotes are emitted at once. Payloads of an
 * unlisted type are ignored.
 */
#include "TransationControllor.h"

#include "TransationBackstage.h"
#include "TransationThread.h"
#include "VexCommonMetaTypes.h"

#include <MessageIdentifiers.h>
#include <RecordTextQt.h>
#include <VexBusinessData.h>

#include <cstring>

namespace {

// Row i gives the account kind and data kind of workers[i], so the table needs as many rows as the
// array has slots. The constructor and worker() both rely on this shared order.
constexpr int workerKinds[10][2]
    = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 0 }, { 1, 1 }, { 1, 2 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 3, 3 } };

// A missing key reads as 0, and so counts as success.
bool codeNotNegative(const QVariantMap &payload, const QString &key)
{
    return payload.value(key).toLongLong() >= 0;
}

} // namespace

// The account list is copied once here and decides later which position events count as ordinary,
// so the business data must know the accounts before the endpoint is built. The workers are only
// created; nothing runs until startThreads().
TransationControllor::TransationControllor(const QString &pluginId, QObject *parent)
    : ModuleController(pluginId, parent)
    , ordinaryAccounts(VexBusinessData::GetInstance()->GetFundAccounts())
{
    VexCommon::registerMetaTypes();
    for (std::size_t i = 0; i < workers.size(); ++i)
        workers[i] = new TransationThread(workerKinds[i][0], workerKinds[i][1], nullptr);
}

TransationControllor::~TransationControllor()
{
    // Clearing the flag first makes new deliveries return at the top of the Proc methods while the
    // unregistration is still under way.
    ready = false;
    // After UnReg returns the bus delivers nothing more to us, so the workers can go.
    UnReg(GetPluginID(), this);
    // Each delete stops its worker and blocks until the thread has ended, so a worker in the
    // middle of a batch delays this loop. A null slot is one that giveTask() skips.
    for (TransationThread *&worker : workers) {
        delete worker;
        worker = nullptr;
    }
}

void TransationControllor::startThreads()
{
    for (TransationThread *worker : workers) {
        if (worker)
            worker->startThread();
    }
}

void TransationControllor::init()
{
    const QString id = GetPluginID();
    Reg(id, this);
    SubEvent(id, EVT_POSITION_UPDATED, 1);
    SubMsg(id, MSG_ENTRUST_REPLY, 1);
    SubEvent(id, EVT_ENTRUST_UPDATED, 1);
    SubEvent(id, EVT_DEAL_UPDATED, 1);
    SubMsg(id, MSG_CANCEL_REPLY, 1);
    SubEvent(id, EVT_OMS_POSITION_UPDATED, 1);
    SubEvent(id, EVT_OMS_ENTRUST_UPDATED, 1);
    SubEvent(id, EVT_OMS_DEAL_UPDATED, 1);
    SubMsg(id, MSG_OMS_ENTRUST_REPLY, 1);
    SubMsg(id, MSG_OMS_CANCEL_REPLY, 1);
    SubMsg(id, MSG_NEW_SHARES_PURCHASE_REPLY, 1);
    SubEvent(id, EVT_ENTRUST_FEE_UPDATED, 1);
    SubEvent(id, EVT_CREDIT_POSITION_UPDATED, 1);
    SubEvent(id, EVT_CREDIT_ENTRUST_UPDATED, 1);
    SubEvent(id, EVT_CREDIT_DEAL_UPDATED, 1);
    SubMsg(id, MSG_CREDIT_ENTRUST_REPLY, 1);
    SubMsg(id, MSG_MARGIN_ENTRUST_REPLY, 1);
    SubMsg(id, MSG_CREDIT_CANCEL_REPLY, 1);
    SubMsg(id, MSG_ALGO_TASK_REPLY, 1);
    SubMsg(id, MSG_ALGO_OPERATE_REPLY, 1);
    SubEvent(id, EVT_ALGO_TASK_UPDATED, 1);
    SubMsg(id, MSG_ALGO_TASK_RUN_INFO_REPLY, 1);
    SubEvent(id, EVT_ALGO_TASK_RUN_INFO_UPDATED, 1);
    SubMsg(id, MSG_ALGO_STRATEGY_TYPE_REPLY, 1);
    SubMsg(id, MSG_ALGO_TASK_QUERY_REPLY, 1);
    SubQuoteMsg(id, QUOTE_SNAPSHOT_UPDATED, 1);
    SubMsg(id, MSG_KAL_RESPONSE_1385, 1);
    // Set last, so a delivery that arrives while the subscriptions are still being made is
    // dropped. For missed changes the workers' full passes make up.
    ready = true;
}

// Finds the slot by searching the table: (2, 1) matches row 7 and returns workers[7]. A pair
// without a row, such as (3, 0), gives null.
TransationThread *TransationControllor::worker(int accountKind, int dataKind) const
{
    for (std::size_t i = 0; i < workers.size(); ++i) {
        if (workerKinds[i][0] == accountKind && workerKinds[i][1] == dataKind)
            return workers[i];
    }
    return nullptr;
}

// A payload for a pair that has no worker is dropped without a message.
void TransationControllor::giveTask(int accountKind, int dataKind, const QVariantMap &payload)
{
    if (TransationThread *target = worker(accountKind, dataKind))
        target->addUpdateTask(payload);
}

// Position events are sorted by account: the plain and OMS branches take accounts on the ordinary
// list, the credit branch takes those that are not on it. Order and execution events go to their
// worker whatever the account.
void TransationControllor::ProcEvent(const QString &, const QVariant &type, QVariant &data)
{
    if (!ready)
        return;
    const QString id = type.toString();
    const QVariantMap payload = data.toMap();
    const QString account = payload.value(KEY_FUND_ACCOUNT).toString();
    TransationBackstage *hub = TransationBackstage::GetInstance();

    if (id == EVT_POSITION_UPDATED) {
        if (ordinaryAccounts.contains(account))
            giveTask(0, 0, payload);
    } else if (id == EVT_ENTRUST_UPDATED) {
        giveTask(0, 1, payload);
        // The task above only reaches the views when the worker's flush window closes; this signal
        // carries the figures of the one order straight away.
        emitEntrustUpdated(payload);
    } else if (id == EVT_DEAL_UPDATED) {
        giveTask(0, 2, payload);
    } else if (id == EVT_OMS_POSITION_UPDATED) {
        if (ordinaryAccounts.contains(account))
            giveTask(1, 0, payload);
    } else if (id == EVT_OMS_ENTRUST_UPDATED) {
        giveTask(1, 1, payload);
    } else if (id == EVT_OMS_DEAL_UPDATED) {
        giveTask(1, 2, payload);
    } else if (id == EVT_CREDIT_POSITION_UPDATED) {
        if (!ordinaryAccounts.contains(account))
            giveTask(2, 0, payload);
    } else if (id == EVT_CREDIT_ENTRUST_UPDATED) {
        giveTask(2, 1, payload);
    } else if (id == EVT_CREDIT_DEAL_UPDATED) {
        giveTask(2, 2, payload);
    } else if (id == EVT_ENTRUST_FEE_UPDATED) {
        emit hub->entrustFeeUpdated(payload);
    } else if (id == EVT_ALGO_TASK_UPDATED) {
        giveTask(3, 3, payload);
    } else if (id == EVT_ALGO_TASK_RUN_INFO_UPDATED) {
        storeRunInfo(payload);
    }
}

// For order replies the result signal goes out first and whatever the code, so a refusal reaches
// its listeners too. A worker is given a task only when the code is not negative: -5 gives the
// signal alone, 0 or 12 gives both.
void TransationControllor::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    if (!ready)
        return;
    const QString id = type.toString();
    const QVariantMap payload = data.toMap();
    TransationBackstage *hub = TransationBackstage::GetInstance();

    if (id == MSG_CANCEL_REPLY) {
        emit hub->repealResult(payload);
    } else if (id == MSG_OMS_CANCEL_REPLY) {
        emit hub->omsRepealResult(payload);
    } else if (id == MSG_CREDIT_CANCEL_REPLY) {
        emit hub->creditRepealResult(payload);
    } else if (id == MSG_ENTRUST_REPLY) {
        // No task is queued here; the order worker of this family is fed by the order event in
        // ProcEvent().
        emit hub->entrustResult(payload);
    } else if (id == MSG_NEW_SHARES_PURCHASE_REPLY) {
        // This reply is judged by KEY_ERROR_CODE, where the other order replies use
        // KEY_RESULT_CODE. Account type 7 refreshes the credit orders, worker (2, 1); other types
        // refresh worker (1, 1).
        const TSFundAccountType kind
            = VexBusinessData::GetInstance()->GetFundAccountType(payload.value(KEY_FUND_ACCOUNT).toString());
        emit hub->entrustResult(payload);
        if (codeNotNegative(payload, KEY_ERROR_CODE))
            giveTask(static_cast<int>(kind) == 7 ? 2 : 1, 1, payload);
    } else if (id == MSG_OMS_ENTRUST_REPLY || id == MSG_KAL_RESPONSE_1385) {
        emit hub->entrustResult(payload);
        if (codeNotNegative(payload, KEY_RESULT_CODE))
            giveTask(1, 1, payload);
    } else if (id == MSG_CREDIT_ENTRUST_REPLY || id == MSG_MARGIN_ENTRUST_REPLY) {
        emit hub->entrustResult(payload);
        if (codeNotNegative(payload, KEY_RESULT_CODE))
            giveTask(2, 1, payload);
    } else if (id == MSG_ALGO_TASK_REPLY) {
        // Queued whatever the reply's code, unlike the order replies above.
        giveTask(3, 3, payload);
        emit hub->algoTaskResult(payload);
    } else if (id == MSG_ALGO_OPERATE_REPLY) {
        emit hub->algoTaskOptionResult(payload);
    } else if (id == MSG_ALGO_TASK_RUN_INFO_REPLY) {
        storeRunInfoList(payload);
    } else if (id == MSG_ALGO_STRATEGY_TYPE_REPLY) {
        emit hub->sigAlgoStrategyTypeFinished();
    } else if (id == MSG_ALGO_TASK_QUERY_REPLY) {
        giveTask(3, 3, payload);
    }
}

// Quotes bypass the workers and their flush window, so directly connected slots run on the thread
// that delivers the quote.
void TransationControllor::ProcQuote(const QString &, const QVariant &type, QVariant &data)
{
    if (!ready)
        return;
    if (type.toString() == QUOTE_SNAPSHOT_UPDATED)
        emit TransationBackstage::GetInstance()->quoteUpdated(data.toMap());
}

void TransationControllor::emitEntrustUpdated(const QVariantMap &payload)
{
    const QString account = payload.value(KEY_FUND_ACCOUNT).toString();
    const QString entrustNo = payload.value(KEY_ENTRUST_NO).toString();
    // Zeroed because the result of the look-up is not checked: when the store fills in nothing,
    // the progress is worked out from an empty order instead of stray memory.
    TSEntrustEntityField order;
    std::memset(&order, 0, sizeof order);
    VexBusinessData::GetInstance()->GetKalOrderByOrderID(account, account, entrustNo, order);
    double amount = 0;
    int quantity = 0;
    const bool adequate = TransationBackstage::entrustProgress(order, amount, quantity);
    // The id has the same form as the keys of getEntrustProgressByKeys(): account 1001 and order
    // 55 give "1001.55".
    emit TransationBackstage::GetInstance()->entrustUpdated(
        account + QLatin1Char('.') + entrustNo, amount, quantity, adequate);
}

void TransationControllor::storeRunInfo(const QVariantMap &payload)
{
    TSAlgoTaskEntityField record;
    std::memset(&record, 0, sizeof record);
    const QVariant value = payload.value(KEY_ALGO_RECORD);
    if (value.canConvert<TSAlgoTaskEntityField>())
        record = value.value<TSAlgoTaskEntityField>();
    TransationBackstage *hub = TransationBackstage::GetInstance();
    // Stored before the signal is emitted, so a slot that reads the hub's store finds this record
    // already there. The task number becomes decimal text because the store is keyed by strings.
    hub->addAlgoTaskRunInfo(RecordText::toQString(record.fundAccount), QString::number(record.algoTaskNo), record);
    emit hub->algoTaskRunInfoUpdated(payload);
}

void TransationControllor::storeRunInfoList(const QVariantMap &payload)
{
    // Only a reply with a non-zero result code carries records to store.
    if (payload.value(KEY_RESULT_CODE).toLongLong() == 0)
        return;
    // A value that does not convert to this list type comes out as an empty list, and the method
    // then returns without storing or signalling.
    const QList<TSAlgoTaskEntityField> list = payload.value(KEY_ALGO_RECORD).value<QList<TSAlgoTaskEntityField>>();
    if (list.isEmpty())
        return;
    // The first record names the account and task for the whole list, so a reply must hold the
    // records of a single task.
    const TSAlgoTaskEntityField &first = list.first();
    TransationBackstage *hub = TransationBackstage::GetInstance();
    hub->addAlgoTaskRunInfos(RecordText::toQString(first.fundAccount), QString::number(first.algoTaskNo), list);
    emit hub->algoTaskRunInfoUpdated(payload);
}
