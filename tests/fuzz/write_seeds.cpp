// Writes the seed corpora of the client fuzz targets from real messages: every reply the loopback gateways give,
// and every push, with each field of its body filled (lists with two items); and hostile bodies past the fuzz
// targets' tight limits (lists, lists split over two occurrences of a reply, lists inside list entries, fields the
// schema does not declare, a cut tail). Run it again when a schema changes:
//   fuzz_seed_writer tests/fuzz/corpus
// A seed is the fuzz input: one byte that picks the message type, then the frame body.

#include "HostileBodies.h"
#include "KalMDGateway.pb.h"
#include "QuoteGateway.h"
#include "TradeGateway.h"
#include "trade.pb.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <string>

namespace {

namespace pb = google::protobuf;
namespace trade = com::halvanesec::trellon::plenwise::model;
namespace quote = com::halvanesec::trellon::kal::model;

// Chooses text by fragments of the field name, so that strings look like times, dates, amounts or
// codes. The tests run in order and the first match wins: a name like UpdateTime holds both "ime"
// and "ate" and gets a time. The fragments leave off the first letter, so Time and time both
// match. k is the item's place in a list, 0 for a single field.
std::string textFor(const pb::FieldDescriptor *field, int k)
{
    const std::string name = field->name();
    if (name.find("ime") != std::string::npos)
        return k == 0 ? "093015000" : "145959500";
    if (name.find("ate") != std::string::npos || name.find("Day") != std::string::npos)
        return "20260105";
    if (name.find("rice") != std::string::npos || name.find("mount") != std::string::npos
        || name.find("Qty") != std::string::npos)
        return k == 0 ? "10.25" : "3";
    if (name.find("ecurity") != std::string::npos || name.find("ode") != std::string::npos)
        return k == 0 ? "600000" : "000001";
    // At most six characters of the name, then k: orderRef with k = 1 gives "orderR1". A shorter
    // name is kept whole.
    return name.substr(0, 6) + std::to_string(k);
}

// Walks the schema by reflection, so a newly declared field is filled without a change here.
// Single fields are overwritten, while lists are appended to: items already in the message stay
// and two more follow. Members of a oneof clear one another, so the last one declared remains.
void fill(pb::Message &message, int depth)
{
    const pb::Descriptor *type = message.GetDescriptor();
    const pb::Reflection *r = message.GetReflection();
    for (int i = 0; i < type->field_count(); ++i) {
        const pb::FieldDescriptor *f = type->field(i);
        const int count = f->is_repeated() ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            const bool add = f->is_repeated();
            switch (f->cpp_type()) {
            case pb::FieldDescriptor::CPPTYPE_INT32:
                add ? r->AddInt32(&message, f, 7 + k) : r->SetInt32(&message, f, 7 + k);
                break;
            case pb::FieldDescriptor::CPPTYPE_INT64:
                add ? r->AddInt64(&message, f, 1000 + k) : r->SetInt64(&message, f, 1000 + k);
                break;
            case pb::FieldDescriptor::CPPTYPE_UINT32:
                add ? r->AddUInt32(&message, f, 3 + k) : r->SetUInt32(&message, f, 3 + k);
                break;
            case pb::FieldDescriptor::CPPTYPE_UINT64:
                add ? r->AddUInt64(&message, f, 30000 + k) : r->SetUInt64(&message, f, 30000 + k);
                break;
            case pb::FieldDescriptor::CPPTYPE_DOUBLE:
                add ? r->AddDouble(&message, f, 10.5 + k) : r->SetDouble(&message, f, 10.5 + k);
                break;
            case pb::FieldDescriptor::CPPTYPE_FLOAT:
                add ? r->AddFloat(&message, f, 1.5f + k) : r->SetFloat(&message, f, 1.5f + k);
                break;
            case pb::FieldDescriptor::CPPTYPE_BOOL:
                // A single bool is set to true because a proto3 field without presence is left out
                // of the bytes when it is false.
                add ? r->AddBool(&message, f, k == 0) : r->SetBool(&message, f, true);
                break;
            case pb::FieldDescriptor::CPPTYPE_ENUM: {
                const pb::EnumDescriptor *e = f->enum_type();
                // Picks by position, not by number, and starts at the second value, since a proto3
                // enum's first value is the default. The clamp keeps short enums in range: with
                // two values, k = 0 and k = 1 both give position 1; with one value, both give
                // position 0.
                const pb::EnumValueDescriptor *v = e->value(std::min(k + 1, e->value_count() - 1));
                add ? r->AddEnum(&message, f, v) : r->SetEnum(&message, f, v);
                break;
            }
            case pb::FieldDescriptor::CPPTYPE_STRING:
                add ? r->AddString(&message, f, textFor(f, k)) : r->SetString(&message, f, textFor(f, k));
                break;
            case pb::FieldDescriptor::CPPTYPE_MESSAGE:
                // Ends the recursion for message types that contain themselves. Callers start at
                // depth 0, so messages at depth 4 still get their plain fields, but their message
                // fields stay unset.
                if (depth < 4)
                    fill(add ? *r->AddMessage(&message, f) : *r->MutableMessage(&message, f), depth + 1);
                break;
            }
        }
    }
}

// Gives the position of a type in the enum's declaration, which is what a seed's first byte holds.
// With the numbers 0, 5 and 9, type 9 gives 2. An undeclared type gives -1, which both writers
// refuse.
int indexOf(const pb::EnumDescriptor *types, int type)
{
    for (int i = 0; i < types->value_count(); ++i)
        if (types->value(i)->number() == type)
            return i;
    return -1;
}

// Callers add the result to their count of seeds. The folder must exist already. A seed of the
// same name is replaced, but files from earlier runs under other names are left in place.
bool write(const QString &dir, const QString &name, int index, const pb::Message &message)
{
    QFile file(QDir(dir).filePath(name));
    // The index is tested first, so a refused type neither creates a file nor empties an existing
    // one.
    if (index < 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const std::string body = message.SerializeAsString();
    file.putChar(char(index));
    file.write(body.data(), qint64(body.size()));
    return true;
}

// Takes the body as raw bytes, because a cut tail cannot come from serializing a message object.
bool writeBytes(const QString &dir, const QString &name, int index, const QByteArray &body)
{
    QFile file(QDir(dir).filePath(name));
    if (index < 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.putChar(char(index));
    file.write(body);
    return true;
}

// Looks the number up by name, so the hand-built bodies follow the schema if fields are
// renumbered. The name must match a declared field exactly: the lookup gives null otherwise, and
// the result is used at once.
int number(const pb::Descriptor *type, const char *field)
{
    return type->FindFieldByName(field)->number();
}

// Fills the one body field that a reply of the gateway carries.
void fillBody(pb::Message &envelope)
{
    std::vector<const pb::FieldDescriptor *> set;
    // Lists only the fields that are set, so the envelope's other bodies stay absent. The type
    // test below then passes over plain fields such as the message type.
    envelope.GetReflection()->ListFields(envelope, &set);
    for (const pb::FieldDescriptor *f : set)
        if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE)
            fill(*envelope.GetReflection()->MutableMessage(&envelope, f), 0);
}

// Tries every declared message type as a request and keeps those the gateway answers. The return
// value counts successful writes, not files: two requests answered with the same reply type write
// the same file name and count twice.
int writeTrade(const QString &dir)
{
    const pb::EnumDescriptor *types = trade::KalMessageType_descriptor();
    int written = 0;
    for (int i = 0; i < types->value_count(); ++i) {
        trade::KalMessage request;
        request.set_messagetype(static_cast<trade::KalMessageType>(types->value(i)->number()));
        std::optional<trade::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
        if (!reply)
            continue;
        // Fills inside the body only, so the envelope keeps the message type the gateway gave it,
        // which names the file and gives the index below.
        fillBody(*reply);
        const pb::EnumValueDescriptor *type = types->FindValueByNumber(reply->messagetype());
        written += write(dir, QString::fromStdString(type->name()), indexOf(types, reply->messagetype()), *reply);
    }
    const pb::EnumDescriptor *pushes = trade::PushMessageType_descriptor();
    for (int i = 1; i < pushes->value_count(); ++i) {
        trade::KalMessage push;
        push.set_messagetype(trade::TrellonTransactionPushMsg);
        // Must come before the push type is set: fill also writes that field, with the same enum
        // value each time, and in the other order every push seed would carry that one type.
        fill(*push.mutable_trellontransactionpush(), 0);
        push.mutable_trellontransactionpush()->set_messagetype(
            static_cast<trade::PushMessageType>(pushes->value(i)->number()));
        // All pushes share one envelope type and so the same first byte; the push type is told by
        // the body and the file name.
        written += write(dir, QStringLiteral("Push-%1").arg(QString::fromStdString(pushes->value(i)->name())),
            indexOf(types, trade::TrellonTransactionPushMsg), push);
    }
    // Bodies past the tight limits (16 items), written on the wire: empty order entries (two bytes each) in the
    // order query reply, and fields the envelope does not declare.
    using vextest::WirePiece;
    trade::KalMessage head;
    head.set_messagetype(trade::QueryEntrustResponseMsg);
    // Gives the reply some ordinary content, so the hostile pieces are added to a body that
    // already holds a reply.
    head.mutable_queryentrustresponse()->mutable_responseparams()->set_clientseqid("q-1");
    const QByteArray entrusts = QByteArray::fromStdString(head.SerializeAsString());
    const int reply = number(trade::KalMessage::descriptor(), "QueryEntrustResponse");
    const int orders = number(trade::QueryEntrustResponse::descriptor(), "innerEntrustResponse");
    const int index = indexOf(types, trade::QueryEntrustResponseMsg);
    using vextest::wire::body;
    written += writeBytes(
        dir, QStringLiteral("hostile-list"), index, body(entrusts, { WirePiece { { reply }, orders, true, 64 } }));
    // A protobuf parser merges repeated occurrences of a single message field and joins their
    // lists, so 24 and 24 entries end up as one list of 48.
    written += writeBytes(dir, QStringLiteral("hostile-list-over-two-replies"), index,
        body(entrusts, { WirePiece { { reply }, orders, true, 24 }, WirePiece { { reply }, orders, true, 24 } }));
    // The empty path puts the fields in the envelope itself. Field number 8 has to stay undeclared
    // there, or this seed no longer exercises unknown fields.
    written += writeBytes(
        dir, QStringLiteral("hostile-undeclared-fields"), index, body(entrusts, { WirePiece { {}, 8, false, 64 } }));
    // The byte 0x0a is the tag of field 1 with a length to follow (1 * 8 + 2 = 10). Nothing
    // follows it, so the body ends in the middle of a field.
    written += writeBytes(dir, QStringLiteral("hostile-cut-tail"), index,
        body(entrusts, { WirePiece { { reply }, orders, true, 64 } }, "\x0a"));
    return written;
}

// Works from a fixed table instead of asking a gateway, so a newly decoded kind needs a row here
// to get a seed.
int writeQuote(const QString &dir)
{
    // Each kind the client decodes, with the body field it reads.
    const std::pair<quote::MDGatewayMessageType, const char *> kinds[] = {
        { quote::MDLoginReplyMsg, "MDLoginReply" },
        { quote::MDSubscribeReplyMsg, "MDSubscribeReply" },
        { quote::MDRecordPushMsg, "MDRecordPush" },
        { quote::MDRecordsQueryReplyMsg, "MDRecordsQueryReply" },
        { quote::MDHeartbeatMsg, "MDHeartbeat" },
        { quote::QueryIssueConstantReplyMsg, "QueryIssueConstantReply" },
        { quote::QueryIssueConstantsReplyMsg, "QueryIssueConstantsReply" },
        { quote::MDQZTSubscribeReplyMsg, "MDQZTSubscribeReply" },
        { quote::QZTSubscribeDataReplyMsg, "QZTSubscribeDataReply" },
    };
    const pb::EnumDescriptor *types = quote::MDGatewayMessageType_descriptor();
    int written = 0;
    for (const auto &[type, field] : kinds) {
        quote::MDMessage message;
        message.set_messagetype(type);
        // The body is found by the name in the table, which must be spelled as in the schema. Only
        // the body is filled, so the message type set above stays.
        fill(*message.GetReflection()->MutableMessage(&message, quote::MDMessage::descriptor()->FindFieldByName(field)),
            0);
        written += write(
            dir, QString::fromStdString(types->FindValueByNumber(type)->name()), indexOf(types, type), message);
    }
    // Bodies past the tight limits (16 items), written on the wire: empty records (two bytes each) in the records
    // reply, and empty levels in the book of one record.
    using vextest::WirePiece;
    quote::MDMessage head;
    head.set_messagetype(quote::MDRecordsQueryReplyMsg);
    head.mutable_mdrecordsqueryreply()->mutable_result()->set_user_id("u-1");
    const QByteArray records = QByteArray::fromStdString(head.SerializeAsString());
    const int reply = number(quote::MDMessage::descriptor(), "MDRecordsQueryReply");
    const int record = number(quote::MDRecordsQueryReply::descriptor(), "record");
    const int stock = number(vextest::SecurityRecord::descriptor(), "StockRecord");
    // The levels belong to the message type of the StockRecord field, so their number is looked up
    // there and not in the record itself.
    const int levels
        = number(vextest::SecurityRecord::descriptor()->FindFieldByName("StockRecord")->message_type(), "BuyEntry");
    const int index = indexOf(types, quote::MDRecordsQueryReplyMsg);
    using vextest::wire::body;
    written += writeBytes(
        dir, QStringLiteral("hostile-list"), index, body(records, { WirePiece { { reply }, record, true, 64 } }));
    written += writeBytes(dir, QStringLiteral("hostile-list-over-two-replies"), index,
        body(records, { WirePiece { { reply }, record, true, 24 }, WirePiece { { reply }, record, true, 24 } }));
    // The path leads through the reply and one record to its stock part. The outer list stays
    // short while the inner one gets 64 levels, so a limit on the record count alone would not
    // stop it.
    written += writeBytes(dir, QStringLiteral("hostile-levels-in-one-record"), index,
        body(records, { WirePiece { { reply, record, stock }, levels, true, 64 } }));
    written += writeBytes(dir, QStringLiteral("hostile-cut-tail"), index,
        body(records, { WirePiece { { reply }, record, true, 64 } }, "\x0a"));
    return written;
}

} // namespace

// Exits with 2 for a wrong argument count, and with 1 if a folder cannot be made or either group
// wrote nothing. A single failed seed only lowers the printed count.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // The two groups need separate folders: their first bytes index different enums, and both
    // write names such as hostile-list.
    const QString tradeDir = QDir(root).filePath(QStringLiteral("trade_reply"));
    const QString quoteDir = QDir(root).filePath(QStringLiteral("quote_reply"));
    // Creates missing parent folders too and succeeds if the folder is already there. It has to
    // run before the writers, since opening a QFile does not create folders.
    if (!QDir().mkpath(tradeDir) || !QDir().mkpath(quoteDir))
        return 1;
    const int trades = writeTrade(tradeDir);
    const int quotes = writeQuote(quoteDir);
    std::printf("%d trade seeds, %d quote seeds\n", trades, quotes);
    return trades > 0 && quotes > 0 ? 0 : 1;
}
