#pragma once

// The query requests of the margin desk's query pages and panels.

#include <TradeRecords.h>

#include <RecordTextQt.h>

#include <QString>

namespace margindesk {
namespace credit {

enum class SeqId { Fresh, None };

// The shared request part for a credit fund account: the account as customer and fund account, the client
// feature code, the login user as trader, asset property "7" (none when `assetProp` is empty) and, unless told
// otherwise, a fresh client sequence id.
void fillCommon(TSCommonRequestParamsField &common, const QString &fundAccount, SeqId seqId = SeqId::Fresh,
    const QByteArray &assetProp = "7");
// The trader name of the login parameters; the logged-in user's name when no login parameters were set.
QByteArray traderName();

// A query that cannot be sent (no trade session) goes to the business logic's failure reporter; none throws.
void sendContractQuery(const QString &fundAccount, int creditIdentification);
void sendSubjectQuery(const QString &fundAccount);
void sendLendingLimitQuery(const QString &fundAccount);
void sendCreditBalanceQuery(const QString &fundAccount);

// A record's fixed-width text member up to its terminator, as UTF-8 or Latin-1.
template <std::size_t N> QString utf8(const char (&member)[N])
{
    return RecordText::toQString(member);
}
template <std::size_t N> QString latin1(const char (&member)[N])
{
    return RecordText::toLatin1String(member);
}

} // namespace credit
} // namespace margindesk
