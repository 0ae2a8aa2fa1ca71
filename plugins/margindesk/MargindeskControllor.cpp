/*
 * Bridges the client's message bus to the desk's signal hub. The constructor registers the
 * controller and subscribes it to three lists of types: events, messages and quotes. Each delivery
 * then arrives in the matching Proc method, which compares the type text and re-emits the payload
 * as a map on the hub. A type therefore needs both an entry in its list and a branch in its Proc
 * method to reach the widgets.
 */
#include "MargindeskControllor.h"

#include "MargindeskBackstage.h"

#include <MessageIdentifiers.h>

namespace margindesk {

const QStringList &MargindeskControllor::eventTypes()
{
    static const QStringList types { EVT_CREDIT_FUND_UPDATED, EVT_CREDIT_BALANCE_UPDATED, EVT_CREDIT_POSITION_UPDATED,
        EVT_CREDIT_CONTRACT_UPDATED, EVT_MARGIN_LENDING_LIMIT_UPDATED, EVT_CREDIT_SUBJECTS_UPDATED,
        EVT_FUND_ASSETS_UPDATED };
    return types;
}

const QStringList &MargindeskControllor::messageTypes()
{
    static const QStringList types { MSG_PRIVATE_CONTRACT_REPLY, MSG_MAX_ORDER_QTY_REPLY, MSG_MARGIN_ENTRUST_REPLY,
        MSG_CREDIT_ENTRUST_REPLY, MSG_ALGO_TASK_REPLY, MSG_FUND_ACC_LOGIN_REPLY, MSG_CREDIT_CASH_STOCK_REPLY };
    return types;
}

const QStringList &MargindeskControllor::quoteTypes()
{
    static const QStringList types { QUOTE_SNAPSHOT_UPDATED };
    return types;
}

MargindeskControllor::MargindeskControllor(const QString &pluginId, QObject *parent)
    : ModuleController(pluginId, parent)
{
    // Registration comes first and the subscriptions follow under the same plugin id; the
    // destructor runs the two steps in reverse.
    Reg(GetPluginID(), this);
    subscribeAll(1);
}

MargindeskControllor::~MargindeskControllor()
{
    // The bus keeps subscriptions for good; repeating them marks the teardown, UnReg stops the deliveries
    // (it waits for a delivery in progress).
    subscribeAll(2);
    UnReg(GetPluginID(), this);
}

void MargindeskControllor::subscribeAll(int flag)
{
    // One pass covers all three channels, so setup and teardown differ only in the flag and name
    // exactly the same types.
    const QString id = GetPluginID();
    for (const QString &type : eventTypes())
        SubEvent(id, QVariant(type), flag);
    for (const QString &type : messageTypes())
        SubMsg(id, QVariant(type), flag);
    for (const QString &type : quoteTypes())
        SubQuoteMsg(id, QVariant(type), flag);
}

void MargindeskControllor::ProcEvent(const QString &, const QVariant &type, QVariant &data)
{
    MargindeskBackstage *hub = MargindeskBackstage::GetInstance();
    const QString kind = type.toString();
    // Two event types share one signal, so a listener to fundUpdated cannot tell from the signal
    // alone which of them came. An unlisted type falls through the chain and is dropped without a
    // log line.
    if (kind == EVT_CREDIT_FUND_UPDATED || kind == EVT_FUND_ASSETS_UPDATED)
        emit hub->fundUpdated(data.toMap());
    else if (kind == EVT_CREDIT_BALANCE_UPDATED)
        emit hub->creditFundUpdated(data.toMap());
    else if (kind == EVT_CREDIT_POSITION_UPDATED)
        emit hub->sigShareUpdate(data.toMap());
    else if (kind == EVT_CREDIT_CONTRACT_UPDATED)
        emit hub->contractInfoUpdated(data.toMap());
    else if (kind == EVT_MARGIN_LENDING_LIMIT_UPDATED)
        emit hub->marginSymbolUpdate(data.toMap());
    else if (kind == EVT_CREDIT_SUBJECTS_UPDATED)
        emit hub->subjectInfoUpdate(data.toMap());
}

void MargindeskControllor::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    MargindeskBackstage *hub = MargindeskBackstage::GetInstance();
    const QString kind = type.toString();
    // The names cross over here: the margin entrust reply feeds creditEntrustResult, while the
    // credit entrust reply feeds entrustResult. Keep the pairing in mind when connecting to
    // either.
    if (kind == MSG_MARGIN_ENTRUST_REPLY)
        emit hub->creditEntrustResult(data.toMap());
    else if (kind == MSG_CREDIT_ENTRUST_REPLY)
        emit hub->entrustResult(data.toMap());
    else if (kind == MSG_PRIVATE_CONTRACT_REPLY)
        emit hub->updatePrivateContractRecord(data.toMap());
    else if (kind == MSG_MAX_ORDER_QTY_REPLY)
        emit hub->sigMaxOrderUpdate(data.toMap());
    else if (kind == MSG_ALGO_TASK_REPLY)
        emit hub->signalCreateAlgoInstanceResult(data.toMap());
    else if (kind == MSG_FUND_ACC_LOGIN_REPLY)
        emit hub->sigFundAccountLogin(data.toMap());
    else if (kind == MSG_CREDIT_CASH_STOCK_REPLY)
        emit hub->sigCreditCashPositionUpdate(data.toMap());
}

void MargindeskControllor::ProcQuote(const QString &, const QVariant &type, QVariant &data)
{
    // The signal is emitted on the thread that delivers the quote. A payload that does not convert
    // to a map reaches the listeners as an empty one.
    if (type.toString() == QUOTE_SNAPSHOT_UPDATED)
        emit MargindeskBackstage::GetInstance()->stockQuoteUpdated(data.toMap());
}

} // namespace margindesk
