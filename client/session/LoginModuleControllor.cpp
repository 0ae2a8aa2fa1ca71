/*
 * Keeps one process-wide endpoint on the plugin bus and turns what arrives there into Qt signals.
 * After registerOnBus has subscribed, the bus delivers to ProcEvent or ProcMsg, which choose the
 * signal by the type text and pass the payload on as a map; other types are ignored.
 * unregisterFromBus mirrors registerOnBus entry by entry, so a new subscription needs a line in
 * both.
 */
#include "LoginModuleControllor.h"

#include <MessageIdentifiers.h>

LoginModuleControllor *LoginModuleControllor::GetInstance()
{
    static LoginModuleControllor instance;
    return &instance;
}

LoginModuleControllor::LoginModuleControllor()
    : ModuleController(QStringLiteral("mainForm"), nullptr)
{
}

void LoginModuleControllor::registerOnBus()
{
    const QString id = GetPluginID();
    Reg(id, this);
    SubEvent(id, EVT_KICKED_OFF, 1);
    SubEvent(id, EVT_TRADE_CONNECTION_STATUS, 1);
    SubEvent(id, EVT_QUOTE_CONNECTION_STATUS, 1);
    SubMsg(id, MSG_LYNXO_RAISE_CUT_PRICE_REPLY, 1);
    SubMsg(id, MSG_LYNXO_AI_ONLINE_REPLY, 1);
}

// Repeats the five subscriptions with 2 instead of 1 as the last argument. The id itself is given
// up last, once nothing is subscribed under it.
void LoginModuleControllor::unregisterFromBus()
{
    const QString id = GetPluginID();
    SubEvent(id, EVT_KICKED_OFF, 2);
    SubEvent(id, EVT_TRADE_CONNECTION_STATUS, 2);
    SubEvent(id, EVT_QUOTE_CONNECTION_STATUS, 2);
    SubMsg(id, MSG_LYNXO_RAISE_CUT_PRICE_REPLY, 2);
    SubMsg(id, MSG_LYNXO_AI_ONLINE_REPLY, 2);
    UnReg(id, this);
}

void LoginModuleControllor::ProcEvent(const QString &, const QVariant &type, QVariant &data)
{
    const QString id = type.toString();
    const QVariantMap map = data.toMap();
    if (id == EVT_KICKED_OFF) {
        // -1: logged in elsewhere; -99: the gateway no longer knows the session.
        const int code = map.value(KEY_RESULT_CODE).toInt();
        // A map without a result code reads as 0 and raises no signal.
        if (code == -1 || code == -99)
            emit signalOnKickOff(map);
    } else if (id == EVT_TRADE_CONNECTION_STATUS) {
        emit signalTCConnectionStatusUpdated(map);
    } else if (id == EVT_QUOTE_CONNECTION_STATUS) {
        emit signalQCConnectionStatusUpdated(map);
    }
}

void LoginModuleControllor::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    const QString id = type.toString();
    if (id == MSG_LYNXO_AI_ONLINE_REPLY)
        emit signalLynxoAiOnlineReply(data.toMap());
    else if (id == MSG_LYNXO_RAISE_CUT_PRICE_REPLY)
        emit signalLynxoRaiseCutPriceReply(data.toMap());
}

void LoginModuleControllor::ProcQuote(const QString &, const QVariant &, QVariant &) { }
