/*
 * Connects the message bus to the desk's pages: the constructor subscribes to fixed lists of
 * types, and each delivery is turned into one signal of FundsdeskSignalCenter chosen by its type.
 * A new type needs both an entry in a list and a branch in ProcEvent or ProcMsg.
 */
#include "FundsdeskControllor.h"

#include "FundsdeskSignalCenter.h"

#include <MessageIdentifiers.h>

const QStringList &FundsdeskControllor::eventTypes()
{
    // Built once and shared by the subscribing and the teardown pass, so both cover the same
    // types.
    static const QStringList types { EVT_OMS_FUND_UPDATED, EVT_CREDIT_FUND_UPDATED, EVT_CREDIT_BALANCE_UPDATED };
    return types;
}

const QStringList &FundsdeskControllor::messageTypes()
{
    static const QStringList types { MSG_FUND_ACC_LOGIN_REPLY, MSG_BANK_TRANSFER_REPLY, MSG_BANK_TRANSFER_QUERY_REPLY,
        MSG_BANK_TRANSFER_CUST_BANK_REPLY, MSG_TRANSFER_REPLY, MSG_TRANSFER_QUERY_REPLY, MSG_BALANCE_QUERY_REPLY };
    return types;
}

FundsdeskControllor::FundsdeskControllor(const QString &pluginId, QObject *parent)
    : ModuleController(pluginId, parent)
{
    // Registers under the plugin id before subscribing with that same id.
    Reg(GetPluginID(), this);
    subscribeAll(1);
}

FundsdeskControllor::~FundsdeskControllor()
{
    // The bus keeps subscriptions for good; repeating them marks the teardown, UnReg stops the deliveries.
    subscribeAll(2);
    UnReg(GetPluginID(), this);
}

void FundsdeskControllor::subscribeAll(int flag)
{
    const QString id = GetPluginID();
    for (const QString &type : eventTypes())
        SubEvent(id, QVariant(type), flag);
    for (const QString &type : messageTypes())
        SubMsg(id, QVariant(type), flag);
}

void FundsdeskControllor::ProcEvent(const QString &, const QVariant &type, QVariant &data)
{
    FundsdeskSignalCenter *hub = FundsdeskSignalCenter::GetInstance();
    const QString kind = type.toString();
    // Credit balances have a signal of their own, while the two fund updates share sigFundUpdate,
    // so listeners can't tell those two apart by the signal. Other types are dropped silently.
    if (kind == EVT_CREDIT_BALANCE_UPDATED)
        emit hub->signalMarginFundUpdate(data.toMap());
    else if (kind == EVT_OMS_FUND_UPDATED || kind == EVT_CREDIT_FUND_UPDATED)
        emit hub->sigFundUpdate(data.toMap());
}

void FundsdeskControllor::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    FundsdeskSignalCenter *hub = FundsdeskSignalCenter::GetInstance();
    const QString kind = type.toString();
    // The payload is passed on as a map by value, so a listener in another thread gets its own
    // copy; a payload that is no map arrives empty.
    if (kind == MSG_BANK_TRANSFER_REPLY)
        emit hub->signalSecTransferResponse(data.toMap());
    else if (kind == MSG_BANK_TRANSFER_QUERY_REPLY)
        emit hub->signalSecTransferHistoryResponse(data.toMap());
    else if (kind == MSG_BANK_TRANSFER_CUST_BANK_REPLY)
        emit hub->signalSecTransferCustBankResponse(data.toMap());
    else if (kind == MSG_TRANSFER_REPLY)
        emit hub->signalTransferReply(data.toMap());
    else if (kind == MSG_TRANSFER_QUERY_REPLY)
        emit hub->signalTransferRecordReply(data.toMap());
    else if (kind == MSG_BALANCE_QUERY_REPLY)
        emit hub->signalAllFundReply(data.toMap());
    else if (kind == MSG_FUND_ACC_LOGIN_REPLY)
        emit hub->sigAccountLogin(data.toMap());
}

// Empty because no quotes are subscribed.
void FundsdeskControllor::ProcQuote(const QString &, const QVariant &, QVariant &) { }
