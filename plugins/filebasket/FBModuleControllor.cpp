/*
 * Connects the message bus to the file-order code. Init registers the endpoint and subscribes the
 * types in subscriptions(); ProcEvent and ProcMsg then compare the type of each delivery and pass
 * its map on, either through a function in m_targets or as a signal. Entrust updates and the order
 * and cancel replies take the first way, the remaining types the second. Ordinary and credit types
 * of the same sort share one route.
 */
#include "FBModuleControllor.h"

#include "download/FileDownloadService.h"
#include "upload/CancelResult.h"
#include "upload/OrderResult.h"

#include <MessageIdentifiers.h>

#include <QDebug>

namespace filebasket {

namespace {

// The lambdas look up their service when a reply or update arrives, so constructing the endpoint
// touches none of them.
FBModuleControllor::Targets defaultTargets()
{
    FBModuleControllor::Targets targets;
    targets.orderReply = [](const QVariantMap &reply) { OrderResult::getInstance()->addOrderReply(reply); };
    targets.cancelReply = [](const QVariantMap &reply) { CancelResult::getInstance()->addCancelReply(reply); };
    targets.orderUpdate
        = [](const QVariantMap &update) { FileDownloadService::GetInstance()->onOrderStatusUpdated(update); };
    return targets;
}

} // namespace

// The flag picks SubEvent or SubMsg in Init. A new type needs an entry here and a branch in
// ProcEvent or ProcMsg to match, since a type without a branch is dropped there silently.
const QList<QPair<QString, bool>> &FBModuleControllor::subscriptions()
{
    static const QList<QPair<QString, bool>> types { { EVT_OMS_DEAL_UPDATED, true }, { EVT_OMS_ENTRUST_UPDATED, true },
        { EVT_OMS_FUND_UPDATED, true }, { EVT_OMS_POSITION_UPDATED, true }, { MSG_OMS_ENTRUST_REPLY, false },
        { MSG_OMS_CANCEL_REPLY, false }, { EVT_CREDIT_DEAL_UPDATED, true }, { EVT_CREDIT_ENTRUST_UPDATED, true },
        { EVT_CREDIT_FUND_UPDATED, true }, { EVT_CREDIT_BALANCE_UPDATED, true }, { EVT_CREDIT_POSITION_UPDATED, true },
        { MSG_CREDIT_ENTRUST_REPLY, false }, { MSG_CREDIT_CANCEL_REPLY, false }, { EVT_CREDIT_CONTRACT_UPDATED, true },
        { EVT_MARGIN_LENDING_LIMIT_UPDATED, true }, { MSG_ALGO_TASK_REPLY, false }, { MSG_ALGO_OPERATE_REPLY, false },
        { EVT_ALGO_TASK_UPDATED, true }, { EVT_FUND_ASSETS_UPDATED, true } };
    return types;
}

FBModuleControllor::FBModuleControllor(const QString &pluginId, QObject *parent)
    : FBModuleControllor(pluginId, defaultTargets(), parent)
{
}

FBModuleControllor::FBModuleControllor(const QString &pluginId, Targets targets, QObject *parent)
    : ModuleController(pluginId, parent)
    , m_targets(std::move(targets))
{
}

// Only an endpoint that went through Init is taken off the bus, so one that was constructed but
// never initialised can be destroyed without an UnReg call.
FBModuleControllor::~FBModuleControllor()
{
    if (m_registered)
        UnReg(GetPluginID(), this);
}

void FBModuleControllor::Init()
{
    Reg(GetPluginID(), this);
    m_registered = true;
    for (const auto &type : subscriptions()) {
        if (type.second)
            SubEvent(GetPluginID(), QVariant(type.first), 1);
        else
            SubMsg(GetPluginID(), QVariant(type.first), 1);
    }
}

// Data that does not hold a map turns into an empty map and is still passed on. An empty target is
// skipped, because calling an empty std::function throws.
void FBModuleControllor::ProcEvent(const QString &, const QVariant &type, QVariant &data)
{
    const QString kind = type.toString();
    const QVariantMap payload = data.toMap();
    if (kind == EVT_OMS_ENTRUST_UPDATED) {
        qDebug().noquote() << "ProcEvent, fundacc: " << payload.value(KEY_FUND_ACCOUNT).toString()
                           << " entrustNo: " << payload.value(KEY_ENTRUST_NO).toString()
                           << " orderstatus: " << payload.value(KEY_ORDER_STATUS).toInt();
        if (m_targets.orderUpdate)
            m_targets.orderUpdate(payload);
    } else if (kind == EVT_OMS_DEAL_UPDATED || kind == EVT_CREDIT_DEAL_UPDATED) {
        // Ordinary and credit deals leave through the same signal, which does not carry the type;
        // a receiver can tell them apart only by what is in the map.
        emit signalExecutionUpdated(payload);
    } else if (kind == EVT_OMS_FUND_UPDATED || kind == EVT_FUND_ASSETS_UPDATED || kind == EVT_CREDIT_FUND_UPDATED
        || kind == EVT_CREDIT_BALANCE_UPDATED) {
        emit signalFundUpdated(payload);
    } else if (kind == EVT_OMS_POSITION_UPDATED || kind == EVT_CREDIT_POSITION_UPDATED) {
        emit signalPositionUpdated(payload);
    } else if (kind == EVT_CREDIT_ENTRUST_UPDATED) {
        if (m_targets.orderUpdate)
            m_targets.orderUpdate(payload);
    } else if (kind == EVT_ALGO_TASK_UPDATED) {
        emit signalAlgoTaskUpdated(payload);
    } else if (kind == EVT_MARGIN_LENDING_LIMIT_UPDATED) {
        emit signalQuotaReply(payload);
    } else if (kind == EVT_CREDIT_CONTRACT_UPDATED) {
        emit signalContractReply(payload);
    }
}

// Replies are told apart by type alone; whether an order or cancel succeeded is not looked at here
// but left to the receiver of the map.
void FBModuleControllor::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    const QString kind = type.toString();
    const QVariantMap payload = data.toMap();
    if (kind == MSG_OMS_ENTRUST_REPLY || kind == MSG_CREDIT_ENTRUST_REPLY) {
        qDebug().noquote() << "FBModuleControllor::ProcMsg signalOrderReply ";
        if (m_targets.orderReply)
            m_targets.orderReply(payload);
    } else if (kind == MSG_OMS_CANCEL_REPLY || kind == MSG_CREDIT_CANCEL_REPLY) {
        qDebug().noquote() << "FBModuleControllor::ProcMsg signalCancelOrderReply ";
        if (m_targets.cancelReply)
            m_targets.cancelReply(payload);
    } else if (kind == MSG_ALGO_TASK_REPLY) {
        qDebug().noquote() << "FBModuleControllor::ProcMsg algoTaskReply ";
        emit signalAlgoTaskReply(payload);
    } else if (kind == MSG_ALGO_OPERATE_REPLY) {
        qDebug().noquote() << "FBModuleControllor::ProcMsg algoOperateReply ";
        emit signalAlgoOperateReply(payload);
    }
}

// No quote type is subscribed, so this override has nothing to do.
void FBModuleControllor::ProcQuote(const QString &, const QVariant &, QVariant &) { }

} // namespace filebasket
