/*
 * Passes bus traffic to the desk's signal hub. One subscription list drives both the constructor,
 * which registers and then subscribes, and the destructor, which withdraws before it unregisters.
 * The three handlers choose a hub signal by comparing the text of the delivered type, so a type
 * added to the list also needs a branch in its handler, or its deliveries have no effect.
 */
#include "AlgodeskControllor.h"

#include "AlgodeskSignalCenter.h"

#include <MessageIdentifiers.h>

namespace algodesk {

// Built once, on the first call, and returned by reference. The queue texts must match the
// comparisons in subscribeAll, where anything other than "event" or "msg" is treated as a quote.
const QList<QPair<QString, QString>> &AlgodeskControllor::subscriptions()
{
    static const QList<QPair<QString, QString>> list {
        { QStringLiteral("quote"), QUOTE_SNAPSHOT_UPDATED },
        { QStringLiteral("event"), EVT_FUND_ASSETS_UPDATED },
        { QStringLiteral("event"), EVT_ALGO_TASK_UPDATED },
        { QStringLiteral("msg"), MSG_PORTFOLIO_INSTANCE_UPDATE_REPLY },
        { QStringLiteral("msg"), MSG_PORTFOLIO_INSTANCE_ADD_REPLY },
        { QStringLiteral("msg"), MSG_PRODUCT_COMMAND },
        { QStringLiteral("msg"), MSG_CONTRACT_INFOS_QUERY_REPLY },
        { QStringLiteral("msg"), MSG_OMS_ENTRUST_REPLY },
        { QStringLiteral("msg"), MSG_CREDIT_ENTRUST_REPLY },
        { QStringLiteral("msg"), MSG_ALGO_TASK_QUERY_REPLY },
        { QStringLiteral("msg"), MSG_ALGO_TASK_REPLY },
        { QStringLiteral("msg"), MSG_ALGO_OPERATE_REPLY },
    };
    return list;
}

AlgodeskControllor::AlgodeskControllor(const QString &pluginId, QObject *parent)
    : ModuleController(pluginId, parent)
{
    Reg(GetPluginID(), this);
    subscribeAll(1);
}

AlgodeskControllor::~AlgodeskControllor()
{
    // UnReg waits for a delivery in progress; nothing reaches this endpoint afterwards.
    subscribeAll(2);
    UnReg(GetPluginID(), this);
}

// The flag goes to the bus unchanged: the constructor passes 1 to subscribe, the destructor 2 to
// withdraw.
void AlgodeskControllor::subscribeAll(int flag)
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

// Runs on a dispatcher thread and therefore touches no widget: an automatic connection queues the
// hub's signal to a receiver that lives in another thread.
void AlgodeskControllor::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    AlgodeskSignalCenter *hub = AlgodeskSignalCenter::GetInstance();
    const QString kind = type.toString();
    if (kind == MSG_PORTFOLIO_INSTANCE_UPDATE_REPLY) {
        // Subscribed but dropped here: no hub signal follows an update reply.
        return;
    } else if (kind == MSG_PORTFOLIO_INSTANCE_ADD_REPLY) {
        // The business logic reports the gateway's return code, 0 for success; a reply without it failed.
        const QVariantMap reply = data.toMap();
        bool ok = false;
        // The conversion sets ok to false for a missing or non-numeric value. A code of 0 gives
        // true with the instance id; -1, "abc" or no code gives false with an empty id.
        const qlonglong code = reply.value(KEY_ERROR_CODE).toLongLong(&ok);
        const bool success = reply.contains(KEY_ERROR_CODE) && ok && code == 0;
        emit hub->signalServiceFinished(success, success ? reply.value(KEY_INSTANCE_ID).toString() : QString());
    } else if (kind == MSG_PRODUCT_COMMAND) {
        emit hub->productCommand(data.toMap());
    } else if (kind == MSG_CONTRACT_INFOS_QUERY_REPLY) {
        emit hub->queryAllContractInfosResult(data.toMap());
    } else if (kind == MSG_ALGO_TASK_REPLY) {
        // One reply feeds two signals, first with the raw value, then with its map form, which is
        // empty when the value cannot be converted to a map.
        emit hub->sigAlgoTaskUpdate(data);
        emit hub->createAlgoInstanceResult(data.toMap());
    } else if (kind == MSG_OMS_ENTRUST_REPLY || kind == MSG_CREDIT_ENTRUST_REPLY) {
        emit hub->signalOmsOrderStatusUpdate(data.toMap());
    } else if (kind == MSG_ALGO_TASK_QUERY_REPLY) {
        emit hub->sigAlgoTaskUpdate(data);
    }
}

void AlgodeskControllor::ProcEvent(const QString &, const QVariant &type, QVariant &data)
{
    AlgodeskSignalCenter *hub = AlgodeskSignalCenter::GetInstance();
    const QString kind = type.toString();
    // The payload of the funds event ends here; receivers only learn that something changed.
    if (kind == EVT_FUND_ASSETS_UPDATED)
        emit hub->signalFundUpdated();
    else if (kind == EVT_ALGO_TASK_UPDATED)
        emit hub->sigAlgoTaskUpdate(data);
}

void AlgodeskControllor::ProcQuote(const QString &, const QVariant &type, QVariant &data)
{
    if (type.toString() == QUOTE_SNAPSHOT_UPDATED)
        emit AlgodeskSignalCenter::GetInstance()->signalQuoteUpdated(data.toMap());
}

} // namespace algodesk
