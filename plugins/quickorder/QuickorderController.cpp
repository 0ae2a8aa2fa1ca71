/*
 * Bridges the message bus to the desk. The constructor registers the endpoint and subscribes three
 * lists of types, one per queue. The bus then calls ProcEvent, ProcMsg or ProcQuote, which compare
 * the type text and emit the matching signal of QuickorderSignalCenter with the payload as a map.
 * Nothing is stored or answered here, and a type without a branch is dropped silently, so a new
 * type needs both a list entry and a branch.
 */
#include "QuickorderController.h"

#include "QuickorderSignalCenter.h"

#include <MessageIdentifiers.h>

const QStringList &QuickorderController::eventTypes()
{
    static const QStringList types { EVT_OMS_DEAL_UPDATED, EVT_OMS_ENTRUST_UPDATED, EVT_CREDIT_ENTRUST_UPDATED,
        EVT_FUND_ASSETS_UPDATED, EVT_OMS_POSITION_UPDATED, EVT_CREDIT_POSITION_UPDATED, EVT_CREDIT_DEAL_UPDATED,
        EVT_OMS_FUND_UPDATED, EVT_CREDIT_FUND_UPDATED, EVT_CREDIT_BALANCE_UPDATED, EVT_TRADE_CONNECTION_STATUS };
    return types;
}

const QStringList &QuickorderController::messageTypes()
{
    static const QStringList types { MSG_OMS_ENTRUST_REPLY, MSG_OMS_CANCEL_REPLY, MSG_CREDIT_ENTRUST_REPLY,
        MSG_CREDIT_CANCEL_REPLY, MSG_MARGIN_ENTRUST_REPLY, MSG_ENTRUST_QUERY_REPLY, MSG_MAX_ORDER_QTY_REPLY };
    return types;
}

const QStringList &QuickorderController::quoteTypes()
{
    static const QStringList types { QUOTE_SNAPSHOT_PLUS_UPDATED, QUOTE_SNAPSHOT_UPDATED, QUOTE_TICK_UPDATED };
    return types;
}

QuickorderController::QuickorderController(const QString &pluginId, QObject *parent)
    : ModuleController(pluginId, parent)
{
    // The endpoint is registered under its plugin ID before the first subscription names that ID.
    Reg(GetPluginID(), this);
    subscribeAll(1, false);
}

QuickorderController::~QuickorderController()
{
    // The bus keeps subscriptions for good; repeating them marks the teardown, UnReg stops the deliveries.
    subscribeAll(2, true);
    UnReg(GetPluginID(), this);
}

// The flag is passed on unchanged with each subscription: 1 from the constructor, 2 from the
// destructor.
void QuickorderController::subscribeAll(int flag, bool teardownOrder)
{
    QStringList events = eventTypes();
    // The teardown list holds the same eleven events as eventTypes(), but with the credit deal
    // moved up to fourth place, ahead of the fund assets. A type added to one list has to be added
    // to the other as well.
    if (teardownOrder) {
        events = QStringList { EVT_OMS_DEAL_UPDATED, EVT_OMS_ENTRUST_UPDATED, EVT_CREDIT_ENTRUST_UPDATED,
            EVT_CREDIT_DEAL_UPDATED, EVT_FUND_ASSETS_UPDATED, EVT_OMS_POSITION_UPDATED, EVT_CREDIT_POSITION_UPDATED,
            EVT_OMS_FUND_UPDATED, EVT_CREDIT_FUND_UPDATED, EVT_CREDIT_BALANCE_UPDATED, EVT_TRADE_CONNECTION_STATUS };
    }
    const QString id = GetPluginID();
    for (const QString &type : events)
        SubEvent(id, QVariant(type), flag);
    for (const QString &type : messageTypes())
        SubMsg(id, QVariant(type), flag);
    for (const QString &type : quoteTypes())
        SubQuoteMsg(id, QVariant(type), flag);
}

// The signals are emitted on the calling thread, so a receiver living in another thread gets them
// queued under Qt's automatic connection. A payload that is not a map arrives as an empty map.
// Four fund and balance types share sig_fundPush and two position types share sig_shareUpdate; the
// signal itself does not tell which type it was.
void QuickorderController::ProcEvent(const QString &, const QVariant &type, QVariant &data)
{
    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    const QString kind = type.toString();
    if (kind == EVT_OMS_ENTRUST_UPDATED)
        emit hub->sig_orderPush(data.toMap());
    else if (kind == EVT_OMS_DEAL_UPDATED)
        emit hub->sig_tradePush(data.toMap());
    else if (kind == EVT_CREDIT_ENTRUST_UPDATED)
        emit hub->sig_creditOrderPush(data.toMap());
    else if (kind == EVT_CREDIT_DEAL_UPDATED)
        emit hub->sig_margindeskPush(data.toMap());
    else if (kind == EVT_OMS_FUND_UPDATED || kind == EVT_FUND_ASSETS_UPDATED || kind == EVT_CREDIT_FUND_UPDATED
        || kind == EVT_CREDIT_BALANCE_UPDATED)
        emit hub->sig_fundPush(data.toMap());
    else if (kind == EVT_OMS_POSITION_UPDATED || kind == EVT_CREDIT_POSITION_UPDATED)
        emit hub->sig_shareUpdate(data.toMap());
    else if (kind == EVT_TRADE_CONNECTION_STATUS)
        emit hub->sig_tradeLinkStatus(data.toMap());
}

// Ordinary, credit and margin order replies all end in sig_newOrderReply, and both kinds of cancel
// reply in sig_cancelOrderReply.
void QuickorderController::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    const QString kind = type.toString();
    if (kind == MSG_OMS_ENTRUST_REPLY || kind == MSG_CREDIT_ENTRUST_REPLY || kind == MSG_MARGIN_ENTRUST_REPLY)
        emit hub->sig_newOrderReply(data.toMap());
    else if (kind == MSG_OMS_CANCEL_REPLY || kind == MSG_CREDIT_CANCEL_REPLY)
        emit hub->sig_cancelOrderReply(data.toMap());
    else if (kind == MSG_ENTRUST_QUERY_REPLY)
        emit hub->sig_orderQueryReply(data.toMap());
    else if (kind == MSG_MAX_ORDER_QTY_REPLY)
        emit hub->sig_maxOrderUpdate(data.toMap());
}

void QuickorderController::ProcQuote(const QString &, const QVariant &type, QVariant &data)
{
    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    const QString kind = type.toString();
    // Each snapshot goes out twice, first as sig_quoteUpdate and then as sig_quoteUpdateStock; a
    // slot connected to both would handle it twice.
    if (kind == QUOTE_SNAPSHOT_PLUS_UPDATED || kind == QUOTE_SNAPSHOT_UPDATED) {
        emit hub->sig_quoteUpdate(data.toMap());
        emit hub->sig_quoteUpdateStock(data.toMap());
    }
    if (kind == QUOTE_TICK_UPDATED)
        emit hub->sig_quoteTickUpdate(data.toMap());
}
