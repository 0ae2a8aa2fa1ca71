/*
 * Receives new-issue messages from the bus and passes them on as Qt signals, most of them relayed
 * to SignalCenter. The constructor only builds the backstage; init() registers, subscribes and
 * wires the signals, and the destructor undoes the registration. In the other direction, message
 * requests raised on the hub are shown here as boxes. m_registered ties the two ends together: it
 * stops a second init() and tells the destructor whether there is anything to withdraw.
 */
#include "NspModuleControllor.h"

#include "NewPurchaseBackstage.h"
#include "SignalCenter.h"

#include <HVMessageBox.h>
#include <MessageIdentifiers.h>

#include <QWidget>
#include <QtDebug>

namespace multiacctdesk {

const QStringList &NspModuleControllor::messageTypes()
{
    // Positions matter: subscribeAll() handles indexes 0 to 3 before the events and the rest after
    // them, so a type inserted near the front shifts that split.
    static const QStringList types { MSG_NEW_SHARES_INFO_REPLY, MSG_NEW_SHARES_QUOTA_REPLY,
        MSG_NEW_SHARES_PURCHASE_REPLY, MSG_MARGIN_ENTRUST_REPLY, MSG_NEW_SHARES_MATCHING_NO_REPLY,
        MSG_NEW_SHARES_WINNING_LOT_REPLY };
    return types;
}

const QStringList &NspModuleControllor::eventTypes()
{
    static const QStringList types { EVT_FUND_UPDATED };
    return types;
}

NspModuleControllor::NspModuleControllor(const QString &moduleId, QObject *parent, int batchTimeoutMs)
    : ModuleController(moduleId, parent)
    , m_backstage(std::make_unique<NewPurchaseBackstage>(batchTimeoutMs))
{
}

NspModuleControllor::~NspModuleControllor()
{
    // The bus base would unregister only after this endpoint is gone; a delivery meanwhile would reach a
    // half-destroyed object. UnReg waits for a delivery in progress.
    if (m_registered) {
        // Uses the same lists as init(), so whatever was subscribed is withdrawn, and does so
        // while the id is still registered.
        subscribeAll(2);
        UnReg(GetPluginID(), this);
    }
    // Its timer stops and its thread is quit and joined.
    m_backstage.reset();
}

// Flag 1 subscribes and flag 2 withdraws, in the same order for both.
void NspModuleControllor::subscribeAll(int flag)
{
    const QString id = GetPluginID();
    const QStringList &messages = messageTypes();
    // Order of the subscriptions: the four replies, the fund update, then the two number queries.
    for (int i = 0; i < 4; ++i)
        SubMsg(id, QVariant(messages.at(i)), flag);
    for (const QString &type : eventTypes())
        SubEvent(id, QVariant(type), flag);
    for (int i = 4; i < messages.size(); ++i)
        SubMsg(id, QVariant(messages.at(i)), flag);
}

void NspModuleControllor::init()
{
    // A repeated call would otherwise duplicate the connections, and every reply would reach the
    // hub twice.
    if (m_registered)
        return;
    Reg(GetPluginID(), this);
    m_registered = true;
    subscribeAll(1);
    SignalCenter *hub = SignalCenter::GetInstance();
    // A queued connection copies the map and returns at once, so ProcMsg does not wait for the
    // pages to handle a reply.
    connect(this, &NspModuleControllor::signalNewSharesPurchaseQuotaReply, hub,
        &SignalCenter::signalOnQueryAllFundsQuoto, Qt::QueuedConnection);
    connect(this, &NspModuleControllor::signalNewSharesInfoReply, hub, &SignalCenter::signalOnQueryAllStockInfo,
        Qt::QueuedConnection);
    connect(this, &NspModuleControllor::signalNewSharesPurchaseReply, hub, &SignalCenter::signalOnNewSharePurchase,
        Qt::QueuedConnection);
    // The default connection type is enough here: a request emitted from another thread is queued
    // to this object's thread, and one from the same thread opens the box directly.
    connect(hub, &SignalCenter::signalNspMessageBox, this, &NspModuleControllor::slotNspMessageBox);
    connect(hub, &SignalCenter::signalHvMessageBox, this, &NspModuleControllor::slotHvMessageBox);
    // The backstage was created in the constructor, so it already exists when this is emitted.
    emit hub->signalStartBackstageTimer();
    connect(this, &NspModuleControllor::signalDistuibuteNumSerReply, hub, &SignalCenter::onDistuibuteNumSerReply,
        Qt::QueuedConnection);
    connect(this, &NspModuleControllor::signalLotterySerReply, hub, &SignalCenter::onLotterySerReply,
        Qt::QueuedConnection);
}

// Picks the signal by message type and leaves data unchanged. toMap() turns a payload that is not
// a map into an empty one, so receivers must cope with missing keys.
void NspModuleControllor::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    const QString kind = type.toString();
    if (kind == MSG_NEW_SHARES_INFO_REPLY) {
        emit signalNewSharesInfoReply(data.toMap());
    } else if (kind == MSG_NEW_SHARES_QUOTA_REPLY) {
        emit signalNewSharesPurchaseQuotaReply(data.toMap());
    } else if (kind == MSG_NEW_SHARES_PURCHASE_REPLY) {
        emit signalNewSharesPurchaseReply(data.toMap());
    } else if (kind == MSG_MARGIN_ENTRUST_REPLY) {
        emit signalNewSharesPurchaseMarginReply(data.toMap());
    } else if (kind == MSG_NEW_SHARES_MATCHING_NO_REPLY) {
        qDebug("DNSModuleControllor::ProcMsg signalDistuibuteNumSerReply ");
        emit signalDistuibuteNumSerReply(data.toMap());
    } else if (kind == MSG_NEW_SHARES_WINNING_LOT_REPLY) {
        qDebug("DNSModuleControllor::ProcMsg signalDistuibuteNumSerReply ");
        emit signalLotterySerReply(data.toMap());
    }
}

// The signal has no arguments: it says that funds changed, not which account or by how much.
void NspModuleControllor::ProcEvent(const QString &, const QVariant &type, QVariant &)
{
    if (type.toString() == EVT_FUND_UPDATED)
        emit signalFundUpdate();
}

// Nothing to do, as subscribeAll() asks for messages and events but no quotes.
void NspModuleControllor::ProcQuote(const QString &, const QVariant &, QVariant &) { }

void NspModuleControllor::slotNspMessageBox(QVariantMap data)
{
    // The cast gives null when the parent is absent or not a widget, and the box is then called
    // without a parent. Missing keys produce an empty title or text.
    HVMessageBox::warnig(qobject_cast<QWidget *>(parent()), data.value(QStringLiteral("title")).toString(),
        data.value(QStringLiteral("info")).toString(), 1, 0);
}

void NspModuleControllor::slotHvMessageBox(QString data)
{
    HVMessageBox::warnig(qobject_cast<QWidget *>(parent()), QStringLiteral("申购结果"), data, 1, 0);
}

} // namespace multiacctdesk
