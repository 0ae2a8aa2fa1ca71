#pragma once

#include <TradeRecords.h>

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>

// Filling of the desk's request records. Every record starts all-zero; texts are copied as UTF-8 and cut on a
// character boundary to the field width less one, so they stay terminated.
namespace FundsdeskRequests {

// A fresh client sequence id in decimal.
QString newSeqId();

// The login user's name as the trade session keeps it (its password blanked there).
QString userName();

// "7" for a credit account, "0" for a spot one, empty otherwise.
QString assetPropOf(const QString &fundAccount);

// custId and fundAccount = the account, clientFeatureCode, traderName = the user name and assetProp; clientSeqId
// only when `seqId` is not empty.
void fillCommon(TSCommonRequestParamsField &common, const QString &fundAccount, const QString &seqId);

void setText(char *member, std::size_t size, const QString &text);
template <std::size_t N> void setText(char (&member)[N], const QString &text)
{
    setText(member, N, text);
}

// Runs one send of the business logic; an empty text when it went out, else why the trade client refused it.
QString trySend(const std::function<void()> &send);

// Overwrites memory that held a secret, in a way the optimiser keeps.
void wipe(void *data, std::size_t size);
template <typename Record> void wipe(Record &record)
{
    wipe(&record, sizeof record);
}

// "hhmmss…" padded on the left with "0" to nine characters; its first six read as a time and written "hh:mm:ss";
// empty when that is no valid time.
QString timeText(const QString &stored);

// A date in the form "yyyyMMdd" and a time in the form "hhmmss" or "hh:mm:ss", read as QDate::fromString and
// QTime::fromString read them. Texts of plain digits are read directly: Qt's parser looks up the time zone on
// every call, which made a history of ten thousand rows take half a second.
QDate dateOf(const QString &yyyyMMdd);
QTime timeOf(const QString &text, bool colons);
// A time in the form "hhmmsszzz" (hours to milliseconds), read as QTime::fromString reads it.
QTime millisTimeOf(const QString &hhmmsszzz);

} // namespace FundsdeskRequests
