/*
 * Turns today's bus messages into the older types and payloads. Each translate function matches
 * the bus type and hands a Kind to deliver(), and build() then picks the keys to copy; an
 * unmatched type gives a default Delivery before the store is asked for anything. The functions
 * share no state of their own, but build() calls the installed LegacyBusinessData for the trade
 * account. The type lists must stay in step with the translate functions beside them.
 */
#include "LegacyPayload.h"

#include "LegacyBusinessData.h"
#include "LegacyIdentifiers.h"

#include <MessageIdentifiers.h>

#include <climits>

namespace legacy {

namespace {

// Names the payload's shape, not its type: plain and Kal messages of the same shape share one
// Kind.
enum class Kind { Position, Entrust, Deal, EntrustReply, CancelReply };

// Falls back to the customer id when the account is missing or empty; with neither, the result is
// empty.
QString fundAccountOf(const QVariantMap &bus)
{
    const QString account = bus.value(KEY_FUND_ACCOUNT).toString();
    return account.isEmpty() ? bus.value(KEY_CUST_ID).toString() : account;
}

// Position events name the security by code and market in two keys; the library wants "code.market".
QString securityIdOf(const QVariantMap &bus)
{
    const QString code = bus.value(KEY_SECURITY).toString();
    const QString market = bus.value(KEY_MARKET_CODE).toString();
    // Code "600000" with market "1" gives "600000.1". A code that already has a dot stays whole,
    // and one without a market stays bare.
    if (code.contains(QLatin1Char('.')) || code.isEmpty() || market.isEmpty())
        return code;
    return code + QLatin1Char('.') + market;
}

// A refused reply reads negative under the library's result key: the gateway's code with the sign turned
// negative, or the negative result code itself.
int resultCodeOf(const QVariantMap &bus)
{
    // A missing or non-numeric value reads as 0 and so falls through to the error code.
    const qlonglong result = bus.value(KEY_RESULT_CODE).toLongLong();
    // A negative result wins over the error code. The clamp comes before the cast because int may
    // not hold the value.
    if (result < 0)
        return result < INT_MIN ? INT_MIN : int(result);
    const qlonglong error = bus.value(KEY_ERROR_CODE).toLongLong();
    if (error == 0)
        return 0;
    if (error < 0)
        return error < INT_MIN ? INT_MIN : int(error);
    // Error 1234 becomes -1234. Above INT_MAX, 3000000000 becomes -2147483647, so the sign
    // survives the narrowing.
    return error > INT_MAX ? -INT_MAX : -int(error);
}

QVariantMap build(Kind kind, const QVariantMap &bus)
{
    const QString fundAccount = fundAccountOf(bus);
    QVariantMap out;
    out.insert(LEGACY_KEY_FUND_ACCOUNT, fundAccount);
    out.insert(LEGACY_KEY_TRADE_ACCOUNT, LegacyBusinessData::GetInstance()->GetTradeAccountByFundAccount(fundAccount));
    // Without a default branch, a compiler can warn when a new Kind is not handled here.
    switch (kind) {
    case Kind::Position:
        out.insert(LEGACY_KEY_SECURITY, securityIdOf(bus));
        break;
    case Kind::Deal:
        out.insert(LEGACY_KEY_EXECUTION_ID, bus.value(KEY_DEAL_NO).toString());
        out.insert(LEGACY_KEY_ORDER_ID, bus.value(KEY_ENTRUST_NO).toString());
        out.insert(LEGACY_KEY_10004, bus.value(KEY_ORDER_NO).toString());
        break;
    case Kind::Entrust:
    case Kind::EntrustReply:
        out.insert(LEGACY_KEY_ORDER_ID, bus.value(KEY_ENTRUST_NO).toString());
        out.insert(LEGACY_KEY_10004, bus.value(KEY_ORDER_NO).toString());
        out.insert(LEGACY_KEY_10037, bus.value(KEY_CLIENT_SEQ_ID).toString());
        // The same keys serve an order event and its reply; only the reply has a result.
        if (kind == Kind::EntrustReply)
            out.insert(LEGACY_KEY_RESULT_CODE, resultCodeOf(bus));
        break;
    case Kind::CancelReply:
        out.insert(LEGACY_KEY_ORDER_ID, bus.value(KEY_ENTRUST_NO).toString());
        out.insert(LEGACY_KEY_10004, bus.value(KEY_ORDER_NO).toString());
        out.insert(LEGACY_KEY_RESULT_CODE, resultCodeOf(bus));
        break;
    }
    return out;
}

Delivery deliver(const QString &type, Kind kind, const QVariantMap &bus)
{
    return Delivery { type, build(kind, bus) };
}

} // namespace

Delivery translateOmsEvent(const QString &busType, const QVariantMap &bus)
{
    if (busType == EVT_OMS_POSITION_UPDATED)
        return deliver(LEGACY_EVT_OMS_POSITION_UPDATED, Kind::Position, bus);
    if (busType == EVT_OMS_ENTRUST_UPDATED)
        return deliver(LEGACY_EVT_OMS_ENTRUST_UPDATED, Kind::Entrust, bus);
    if (busType == EVT_OMS_DEAL_UPDATED)
        return deliver(LEGACY_EVT_OMS_DEAL_UPDATED, Kind::Deal, bus);
    return Delivery();
}

Delivery translateOmsMessage(const QString &busType, const QVariantMap &bus)
{
    if (busType == MSG_OMS_ENTRUST_REPLY)
        return deliver(LEGACY_MSG_OMS_ENTRUST_REPLY, Kind::EntrustReply, bus);
    if (busType == MSG_OMS_CANCEL_REPLY)
        return deliver(LEGACY_MSG_OMS_CANCEL_REPLY, Kind::CancelReply, bus);
    return Delivery();
}

// Bypasses build(), so a quote costs no account look-up. A quote that names no security is
// dropped.
Delivery translateQuote(const QString &busType, const QVariantMap &bus)
{
    const QString security = bus.value(KEY_SECURITY).toString();
    if (busType != QUOTE_SNAPSHOT_UPDATED || security.isEmpty())
        return Delivery();
    return Delivery { LEGACY_QUOTE_SNAPSHOT_UPDATED, QVariantMap { { LEGACY_KEY_SECURITY, security } } };
}

// Lists exactly the types that translateOmsEvent accepts; add a new event in both places.
QStringList omsEventTypes()
{
    return { EVT_OMS_POSITION_UPDATED, EVT_OMS_ENTRUST_UPDATED, EVT_OMS_DEAL_UPDATED };
}

QStringList omsMessageTypes()
{
    return { MSG_OMS_ENTRUST_REPLY, MSG_OMS_CANCEL_REPLY };
}

// Both bus families lead to the plain types. Each bus message is translated by itself; no
// duplicates are merged here.
Delivery translatePlainEvent(const QString &busType, const QVariantMap &bus)
{
    if (busType == EVT_POSITION_UPDATED || busType == EVT_OMS_POSITION_UPDATED)
        return deliver(LEGACY_EVT_POSITION_UPDATED, Kind::Position, bus);
    if (busType == EVT_ENTRUST_UPDATED || busType == EVT_OMS_ENTRUST_UPDATED)
        return deliver(LEGACY_EVT_ENTRUST_UPDATED, Kind::Entrust, bus);
    if (busType == EVT_DEAL_UPDATED || busType == EVT_OMS_DEAL_UPDATED)
        return deliver(LEGACY_EVT_DEAL_UPDATED, Kind::Deal, bus);
    return Delivery();
}

// Order replies have no plain translation and come back as a default Delivery.
Delivery translatePlainMessage(const QString &busType, const QVariantMap &bus)
{
    if (busType == MSG_CANCEL_REPLY || busType == MSG_OMS_CANCEL_REPLY)
        return deliver(LEGACY_MSG_CANCEL_REPLY, Kind::CancelReply, bus);
    return Delivery();
}

QStringList plainEventTypes()
{
    return { EVT_POSITION_UPDATED, EVT_ENTRUST_UPDATED, EVT_DEAL_UPDATED, EVT_OMS_POSITION_UPDATED,
        EVT_OMS_ENTRUST_UPDATED, EVT_OMS_DEAL_UPDATED };
}

// Matches the two types tested in translatePlainMessage.
QStringList plainMessageTypes()
{
    return { MSG_CANCEL_REPLY, MSG_OMS_CANCEL_REPLY };
}

} // namespace legacy
