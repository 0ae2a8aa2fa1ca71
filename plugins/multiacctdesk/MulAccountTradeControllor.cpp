/*
 * Connects the desk to the message bus: it registers under its plugin id, subscribes to a fixed
 * list and re-emits what arrives as signals of MulAccountTradeSignalCenter. Whatever it does not
 * recognise goes on to a chained endpoint for new issues, which therefore sees only the remainder.
 * The destructor ends the subscriptions and the registration before that endpoint is freed.
 */
#include "MulAccountTradeControllor.h"

#include "MulAccountTradeSignalCenter.h"
#include "newissue/NspModuleControllor.h"

#include <MessageIdentifiers.h>

namespace multiacctdesk {

// Pairs of channel and identifier. The channel decides which subscribe call is used, so a new
// entry also needs a branch in the matching Proc method, or it ends up at the chained endpoint.
const QList<QPair<QString, QString>> &MulAccountTradeControllor::subscriptions()
{
    static const QList<QPair<QString, QString>> list {
        { QStringLiteral("event"), EVT_OMS_FUND_UPDATED },
        { QStringLiteral("event"), EVT_OMS_POSITION_UPDATED },
        { QStringLiteral("msg"), MSG_OMS_ENTRUST_REPLY },
        { QStringLiteral("quote"), QUOTE_SNAPSHOT_UPDATED },
        { QStringLiteral("quote"), QUOTE_TICK_UPDATED },
        { QStringLiteral("event"), EVT_COMMON_12 },
        { QStringLiteral("event"), EVT_COMMON_15 },
        { QStringLiteral("event"), EVT_FUND_ASSETS_UPDATED },
        { QStringLiteral("msg"), MSG_USER_ALGO_LIST_REPLY },
        { QStringLiteral("msg"), MSG_ALGO_TASK_REPLY },
        { QStringLiteral("event"), EVT_ALGO_PARAM_EDITED },
        { QStringLiteral("msg"), MSG_MAX_ORDER_QTY_REPLY },
        { QStringLiteral("msg"), MSG_FUND_ACC_LOGIN_REPLY },
    };
    return list;
}

// Registers before subscribing, so the id is known to the bus when the first delivery comes. The
// chained endpoint gets the same parent as this object, not this object itself, which is why the
// destructor has to look at its parent.
MulAccountTradeControllor::MulAccountTradeControllor(const QString &pluginId, QObject *parent)
    : ModuleController(pluginId, parent)
    , m_nsp(new NspModuleControllor(QStringLiteral("NewSecuritiesPurchase"), parent))
{
    Reg(GetPluginID(), this);
    subscribeAll(1);
    m_nsp->init();
}

MulAccountTradeControllor::~MulAccountTradeControllor()
{
    // The bus keeps subscriptions for good; repeating them marks the teardown, UnReg stops the deliveries
    // (it waits for a delivery in progress), so nothing is handed on to the chained endpoint afterwards.
    subscribeAll(2);
    UnReg(GetPluginID(), this);
    // Without a parent nothing else would free the chained endpoint.
    if (m_nsp && !m_nsp->parent())
        delete m_nsp.data();
}

// Walks the same list for setup (flag 1) and teardown (flag 2), so the two cannot drift apart. A
// channel that is neither "event" nor "msg" is treated as a quote.
void MulAccountTradeControllor::subscribeAll(int flag)
{
    const QString id = GetPluginID();
    for (const auto &entry : subscriptions()) {
        const QVariant type(entry.second);
        if (entry.first == QLatin1String("event"))
            SubEvent(id, type, flag);
        else if (entry.first == QLatin1String("msg"))
            SubMsg(id, type, flag);
        else
            SubQuoteMsg(id, type, flag);
    }
}

// Two identifiers, the fund and the fund assets update, lead to the same signal. EVT_COMMON_12 and
// EVT_COMMON_15 are subscribed here but have no branch, so they go to the chained endpoint.
void MulAccountTradeControllor::ProcEvent(const QString &source, const QVariant &type, QVariant &data)
{
    MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
    const QString kind = type.toString();
    if (kind == EVT_OMS_FUND_UPDATED)
        emit hub->signalFundUpdated(data.toMap());
    else if (kind == EVT_OMS_POSITION_UPDATED)
        emit hub->signalPositionUpdated(data.toMap());
    else if (kind == EVT_FUND_ASSETS_UPDATED)
        emit hub->signalFundUpdated(data.toMap());
    else if (kind == EVT_ALGO_PARAM_EDITED)
        emit hub->signAlgoParamBeEditor(data.toMap());
    else if (m_nsp)
        m_nsp->ProcEvent(source, type, data);
}

// Each of the five message types in the list has a branch here, so the chained endpoint gets only
// types from outside that list. A payload that is not a map reaches the slots as an empty one.
void MulAccountTradeControllor::ProcMsg(const QString &source, const QVariant &type, QVariant &data)
{
    MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
    const QString kind = type.toString();
    if (kind == MSG_OMS_ENTRUST_REPLY)
        emit hub->signalOrderReply(data.toMap());
    else if (kind == MSG_USER_ALGO_LIST_REPLY)
        emit hub->signalUserAlgoListResult(data.toMap());
    else if (kind == MSG_ALGO_TASK_REPLY)
        emit hub->signalCreateAlgoInstanceResult(data.toMap());
    else if (kind == MSG_MAX_ORDER_QTY_REPLY)
        emit hub->sigMaxOrderUpdate(data.toMap());
    else if (kind == MSG_FUND_ACC_LOGIN_REPLY)
        emit hub->sigFundAccountLogin(data.toMap());
    else if (m_nsp)
        m_nsp->ProcMsg(source, type, data);
}

// Snapshots and ticks go out as separate signals, so a listener can connect to just the one it
// needs.
void MulAccountTradeControllor::ProcQuote(const QString &source, const QVariant &type, QVariant &data)
{
    MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
    const QString kind = type.toString();
    if (kind == QUOTE_SNAPSHOT_UPDATED)
        emit hub->signalQuoteUpdated(data.toMap());
    else if (kind == QUOTE_TICK_UPDATED)
        emit hub->signalTickUpdated(data.toMap());
    else if (m_nsp)
        m_nsp->ProcQuote(source, type, data);
}

} // namespace multiacctdesk
