#pragma once

// The translating step in front of the endpoints' handlers. Today's bus carries the business logic's message
// types and keys, and writes its own record entries ("10001"-"10003": target, type, kind) into every payload it
// delivers; the library's table gives "10001" and "10003" other meanings (fund and trading account). So an
// endpoint never hands a delivered payload to its handlers: it builds the library's payload from today's keys,
// with nothing of the bus's entries in it.

#include "VexReuseGlobal.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace legacy {

struct Delivery
{
    QString type; // the library's type ("207", "320", ...); empty when the bus type is not one of ours
    QVariantMap payload; // library keys only
    bool isValid() const { return !type.isEmpty(); }
};

// Kal side (ordinary accounts): today's EVT_OMS_POSITION/ENTRUST/DEAL_UPDATED become "206"/"207"/"208",
// MSG_OMS_ENTRUST_REPLY "320" and MSG_OMS_CANCEL_REPLY "321".
VEXREUSE_EXPORT Delivery translateOmsEvent(const QString &busType, const QVariantMap &bus);
VEXREUSE_EXPORT Delivery translateOmsMessage(const QString &busType, const QVariantMap &bus);
VEXREUSE_EXPORT QStringList omsEventTypes();
VEXREUSE_EXPORT QStringList omsMessageTypes();

// Plain side: today's EVT_POSITION/ENTRUST/DEAL_UPDATED become "202"/"203"/"204" and MSG_CANCEL_REPLY "302".
// Today's business logic announces the ordinary accounts' records only under the Kal-side types, and the plain
// family is made from the same records, so those count for the plain side too (and MSG_OMS_CANCEL_REPLY is its
// cancel reply).
VEXREUSE_EXPORT Delivery translatePlainEvent(const QString &busType, const QVariantMap &bus);
VEXREUSE_EXPORT Delivery translatePlainMessage(const QString &busType, const QVariantMap &bus);
VEXREUSE_EXPORT QStringList plainEventTypes();
VEXREUSE_EXPORT QStringList plainMessageTypes();

// Quotes: today's QUOTE_SNAPSHOT_UPDATED becomes "205" with the security id ("code.market") under "10009".
VEXREUSE_EXPORT Delivery translateQuote(const QString &busType, const QVariantMap &bus);

} // namespace legacy
