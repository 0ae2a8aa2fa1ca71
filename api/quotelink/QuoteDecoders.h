#pragma once

// Decoding of the quote gateway's replies and pushes into the plain records, and the rules that turn a
// request item into its wire form. Decoders run on the dispatcher thread; each takes the spi to call
// (null: the record is built and dropped).

#include "CQuotesCenterSpi.h"
#include "ReplyLimits.h"

#include <QString>

#include <string>

namespace com::halvanesec::trellon::kal::model {
class MDMessage;
class SecurityInfo;
} // namespace com::halvanesec::trellon::kal::model
namespace com::halvanesec::mdc::model {
class SecurityRecord;
}

namespace quotelink {

using MDMessage = com::halvanesec::trellon::kal::model::MDMessage;
using SecurityInfo = com::halvanesec::trellon::kal::model::SecurityInfo;
using SecurityRecord = com::halvanesec::mdc::model::SecurityRecord;

// Item rule of subscriptions and records queries: a filter of 0 becomes 1 in the caller's item; the
// source is sent only when it is 101, 102 or 103 and the filter only when it is 1, 2, 3, 8 or 9.
void applyItemRule(SMDSecurityItem &item, SecurityInfo &info);
// "id.source.filter", the id as Latin-1 text; call after the filter rewrite.
QString subscriptionKey(const SMDSecurityItem &item);
// The item a held key stands for (the id may itself contain dots). False for a malformed key.
bool itemFromKey(const QString &key, SMDSecurityItem &item);

// Market-data time gate: MDTime read as "hhmmsszzz" must be a valid time at or after 08:40:00.000.
bool passesTimeGate(const std::string &mdTime);

// Fill a record from one SecurityRecord, units converted.
void fillSnapshot(const SecurityRecord &source, SSnapshotRecord &record);
void fillOnebyone(const SecurityRecord &source, SOnebyoneRecord &record);
void fillQueryRecord(const SecurityRecord &source, SMDSecurityRecord &record);

// Bytes of records and nested arrays that filling one record would allocate, counted into the budget.
void countRecord(const SecurityRecord &source, vex::ReplyBudget &budget);

// Message types that have a decoder (202, 204, 205, 207, 208, 210, 212, 230, 231).
bool hasDecoder(int messageType);
// Runs the decoder of the message's type; does nothing for types without one. A records reply (207,
// 212) that would expand past the limits reaches its callback with no records and the refusal in its
// result fields (ret_value 0 and the refusal text); a push past them is dropped. Either is logged. A check that
// carries a refusal (found on the wire before the parse) refuses or drops them so, whatever their lists hold now.
void decodeMessage(const MDMessage &message, CQuotesCenterSpi *spi, const vex::ReplyCheck &check = {});

void decodeLoginReply(const MDMessage &message, CQuotesCenterSpi *spi);
void decodeSubReply(const MDMessage &message, CQuotesCenterSpi *spi);
void decodeRecordPush(const MDMessage &message, CQuotesCenterSpi *spi, const vex::ReplyCheck &check = {});
void decodeRecordsQueryReply(const MDMessage &message, CQuotesCenterSpi *spi, const vex::ReplyCheck &check = {});
void decodeHeartbeat(const MDMessage &message, CQuotesCenterSpi *spi);
void decodeIssueConstantReply(const MDMessage &message, CQuotesCenterSpi *spi);
void decodeIssueConstantsReply(const MDMessage &message, CQuotesCenterSpi *spi, const vex::ReplyCheck &check = {});
void decodeQztSubscribeReply(const MDMessage &message, CQuotesCenterSpi *spi);
void decodeQztDataReply(const MDMessage &message, CQuotesCenterSpi *spi);

} // namespace quotelink
