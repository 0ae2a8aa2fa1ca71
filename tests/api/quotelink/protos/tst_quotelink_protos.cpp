// Wire schemas of quotelink: byte images, round trips, hostile input and the schema tables.
#include <QtTest>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "KalMDGateway.pb.h"
#include "quant.pb.h"

namespace gp = google::protobuf;

namespace {

// Short package prefixes keep the tables readable.
std::string fullName(const QString &shortName)
{
    // A prefix that is not in this map gives an empty package, so the name starts with a dot, no
    // descriptor matches it, and newMessage() returns null.
    static const QMap<QString, QString> packages = {
        {"kal", "com.halvanesec.trellon.kal.model"},   {"qzt", "com.halvanesec.trellon.qzt.model"},
        {"mdc", "com.halvanesec.mdc.model"},           {"query", "com.halvanesec.mdc.query.protobuf"},
        {"data", "com.halvanesec.mdc.data.query.protobuf"}, {"vardo", "com.halvanesec.vardo.model"},
    };
    // "kal:MDMessage" has its colon at 3: left(3) picks the package and mid(4) the type, giving
    // "com.halvanesec.trellon.kal.model.MDMessage".
    const int colon = shortName.indexOf(':');
    return (packages.value(shortName.left(colon)) + '.' + shortName.mid(colon + 1)).toStdString();
}

// Makes an empty message of a type known only by its short name, so that one test body can serve
// the rows of many types. The caller owns the result. An unknown name gives null, which callers
// must check before use.
std::unique_ptr<gp::Message> newMessage(const QString &type)
{
    // The generated pool holds the schemas whose generated code is linked into this program;
    // nothing is read from .proto files here.
    const gp::Descriptor *d = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(fullName(type));
    if (!d)
        return nullptr;
    // The prototype belongs to the factory and is shared and immutable. New() makes the separate,
    // writable instance that is handed out.
    const gp::Message *prototype = gp::MessageFactory::generated_factory()->GetPrototype(d);
    return std::unique_ptr<gp::Message>(prototype ? prototype->New() : nullptr);
}

// fromHex() skips characters that are not hex digits, so the tables may put spaces between bytes.
// The length is passed on because wire data holds zero bytes: built from the pointer alone, the
// string for "0A 00" would end after its first byte.
std::string bytes(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::string(raw.constData(), size_t(raw.size()));
}

// Gives both sides of a comparison one spelling (upper case, one space between bytes), so a failed
// QCOMPARE shows readable bytes whatever spacing the table row uses.
QByteArray hexOf(const std::string &s)
{
    return QByteArray(s.data(), int(s.size())).toHex(' ').toUpper();
}

// Splits the comma-separated macro into file names. schemaMatchesTable() compares by position, so
// the order made here must be the order of the files in the expected table.
QStringList protoFiles()
{
    QStringList files = QString(QUOTELINK_PROTO_FILES).split(',', Qt::SkipEmptyParts);
    // Compares UTF-8 bytes, which does not depend on the locale: upper-case letters sort before
    // lower-case ones.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return files;
}

// Names a field's type the way the table does: a message or enum of the field's own package by its
// short name, one of another package by its full name, and a scalar by its protobuf keyword, such
// as "double".
QString typeText(const gp::FieldDescriptor *f)
{
    const gp::FileDescriptor *file = f->containing_type()->file();
    auto named = [file](const std::string &package, const std::string &name, const std::string &full) {
        return QString::fromStdString(package == file->package() ? name : full);
    };
    // message_type() and enum_type() are null unless the field is of that sort, so a field that
    // passes both checks is a scalar.
    if (f->message_type())
        return named(f->message_type()->file()->package(), f->message_type()->name(), f->message_type()->full_name());
    if (f->enum_type())
        return named(f->enum_type()->file()->package(), f->enum_type()->name(), f->enum_type()->full_name());
    return QString::fromLatin1(f->type_name());
}

// Turns one file option into text. The reflection getters accept only a field of their own C++
// type and abort on another, so the switch must choose the getter. Option types without a case
// come out as "?".
QString optionValue(const gp::Message &options, const gp::FieldDescriptor *f)
{
    const gp::Reflection *r = options.GetReflection();
    switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_STRING:
        return QString::fromStdString(r->GetString(options, f));
    case gp::FieldDescriptor::CPPTYPE_BOOL:
        return r->GetBool(options, f) ? "true" : "false";
    case gp::FieldDescriptor::CPPTYPE_ENUM:
        return QString::fromStdString(r->GetEnum(options, f)->name());
    default:
        return "?";
    }
}

// The same line format as the expected table: what the generated pool really holds.
QStringList describe(const gp::FileDescriptor *file)
{
    // The order of the lines is part of the format: file, imports, options, enums, messages with
    // their fields, then services. Only top-level enums and messages are walked; a nested type
    // shows up just as the type of a field that uses it.
    QStringList out;
    out << QString("file %1 %2").arg(QString::fromStdString(file->name()), QString::fromStdString(file->package()));
    for (int i = 0; i < file->dependency_count(); ++i)
        out << "import " + QString::fromStdString(file->dependency(i)->name());
    std::vector<const gp::FieldDescriptor *> set;
    // ListFields() returns the options that are set, by field number, so an option left unset adds
    // no line.
    file->options().GetReflection()->ListFields(file->options(), &set);
    for (const gp::FieldDescriptor *f : set)
        out << QString("option %1=%2").arg(QString::fromStdString(f->name()), optionValue(file->options(), f));
    for (int i = 0; i < file->enum_type_count(); ++i) {
        const gp::EnumDescriptor *e = file->enum_type(i);
        QString line = "enum " + QString::fromStdString(e->name());
        // Values follow in declaration order on the enum's own line, each as name=number, for
        // example " MDLoginReplyMsg=202".
        for (int v = 0; v < e->value_count(); ++v)
            line += QString(" %1=%2").arg(QString::fromStdString(e->value(v)->name())).arg(e->value(v)->number());
        out << line;
    }
    for (int i = 0; i < file->message_type_count(); ++i) {
        const gp::Descriptor *m = file->message_type(i);
        out << "message " + QString::fromStdString(m->name());
        // field(k) goes by declaration order, not by number. Moving a field within its message
        // changes the output even though the wire format stays the same.
        for (int k = 0; k < m->field_count(); ++k) {
            const gp::FieldDescriptor *f = m->field(k);
            // Examples of finished lines: "TickMsg.LastPx 6 double" and
            // "SellEntry.Sell1OrderDetail 11 repeated double packed".
            QString line = QString("%1.%2 %3 ").arg(QString::fromStdString(m->name()), QString::fromStdString(f->name()))
                                   .arg(f->number());
            if (f->is_repeated())
                line += "repeated ";
            line += typeText(f);
            // is_packed() tells the effective encoding. In proto3 a repeated number is packed
            // unless its option says otherwise, so the word appears without any option in the
            // .proto file.
            if (f->is_packed())
                line += " packed";
            out << line;
        }
    }
    for (int i = 0; i < file->service_count(); ++i) {
        const gp::ServiceDescriptor *s = file->service(i);
        for (int k = 0; k < s->method_count(); ++k) {
            const gp::MethodDescriptor *md = s->method(k);
            // The same rule as in typeText(): a short name within the file's package, the full
            // name outside it.
            auto typeOf = [file](const gp::Descriptor *d) {
                return QString::fromStdString(d->file()->package() == file->package() ? d->name() : d->full_name());
            };
            out << QString("rpc %1.%2 %3 %4")
                       .arg(QString::fromStdString(s->name()), QString::fromStdString(md->name()),
                            typeOf(md->input_type()), typeOf(md->output_type()));
        }
    }
    return out;
}

// Collects what the protobuf runtime logs while alive.
class LogCapture
{
public:
    // The handler is global to the process, so the one in place is kept for the destructor to
    // restore. Clearing the lines keeps the messages of an earlier capture out of this one.
    LogCapture() { previous = gp::SetLogHandler(&LogCapture::handle); lines().clear(); }
    ~LogCapture() { gp::SetLogHandler(previous); }
    // Static because the runtime takes a plain function pointer and passes no object to it, so
    // handle() could not reach an instance. All captures therefore share one list; use one at a
    // time.
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    // Keeps the text alone; level, source file and line are dropped. Called by the protobuf
    // runtime, in place of its usual output, while a capture is installed.
    static void handle(gp::LogLevel, const char *, int, const std::string &message)
    {
        lines() << QString::fromStdString(message);
    }
    gp::LogHandler *previous = nullptr;
};

} // namespace

// Two tests check the descriptors themselves, the others push bytes through the generated code. Qt
// Test runs the private slots in turn and calls a slot once per row of the slot with the same name
// plus "_data". The two names must stay paired, and the columns must keep the names and types that
// QFETCH asks for.
class TestQuotelinkProtos : public QObject
{
    Q_OBJECT

private slots:
    void schemaMatchesTable();
    void everyFileLoadsIntoOnePool();
    void encodes_data();
    void encodes();
    void decodes_data();
    void decodes();
    void keepsUnknownFieldsAndEnumValues_data();
    void keepsUnknownFieldsAndEnumValues();
    void rejectsHostileInput_data();
    void rejectsHostileInput();
    void invalidUtf8IsReportedByFieldName();
    void minusZeroReadsAsZero();
    void envelopeKindValidity_data();
    void envelopeKindValidity();
};

// Flattens the linked schemas into lines with describe() and compares them in order with a text
// table, so a changed field number, type, name or order shows up as a changed line.
void TestQuotelinkProtos::schemaMatchesTable()
{
    QFile table(QUOTELINK_SCHEMA_TABLE);
    QVERIFY2(table.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(table.errorString()));
    QStringList expected;
    for (const QByteArray &raw : table.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Blank lines and lines starting with '#' are layout of the table. trimmed() has already
        // removed indentation and a trailing carriage return.
        if (!line.isEmpty() && !line.startsWith('#'))
            expected << line;
    }

    QStringList actual;
    for (const QString &name : protoFiles()) {
        // The lookup needs the name under which the file was registered, directory included, so
        // the names in the macro must be spelled that way.
        const gp::FileDescriptor *file = gp::DescriptorPool::generated_pool()->FindFileByName(name.toStdString());
        QVERIFY2(file, qPrintable(name));
        // The other tests rest on proto3 rules: defaults are not written, strings must be UTF-8,
        // and enum fields keep numbers that are not listed.
        QCOMPARE(file->syntax(), gp::FileDescriptor::SYNTAX_PROTO3);
        actual << describe(file);
    }

    // Comparing the common part first makes the failure show the first line that differs rather
    // than a mere difference in count. The number printed counts the lines kept from the table,
    // not its blank or comment lines.
    for (int i = 0; i < std::min(expected.size(), actual.size()); ++i)
        QVERIFY2(expected.at(i) == actual.at(i),
                 qPrintable(QString("line %1:\n expected: %2\n actual:   %3").arg(i + 1).arg(expected.at(i), actual.at(i))));
    // Catches the case the loop cannot see, where one list is the beginning of the other.
    QCOMPARE(actual.size(), expected.size());
}

void TestQuotelinkProtos::everyFileLoadsIntoOnePool()
{
    // Rebuild every file from its descriptor into one fresh pool: no symbol may clash across files.
    gp::DescriptorPool pool;
    // Names of files already handed to the pool. A file imported by several others must be built
    // once.
    std::set<std::string> added;
    // Adds a file after the files it imports, since BuildFile() fails on an import the pool does
    // not yet hold. It is a std::function because a lambda held by auto could not call itself by
    // name.
    std::function<bool(const gp::FileDescriptor *)> add = [&](const gp::FileDescriptor *file) {
        if (added.count(file->name()))
            return true;
        for (int i = 0; i < file->dependency_count(); ++i)
            if (!add(file->dependency(i)))
                return false;
        gp::FileDescriptorProto proto;
        file->CopyTo(&proto);
        added.insert(file->name());
        // A null result means the pool refused the file, for instance because a symbol is already
        // defined by another one. The caller's QVERIFY2 then ends the test.
        return pool.BuildFile(proto) != nullptr;
    };

    // Protobuf registers generated files in one pool per process, and two files with the same name
    // or a clashing symbol are a fatal error there. These lists hold the names that must stay free
    // for the trade side.
    const QStringList tradeFiles = {"common.proto", "trade.proto", "algo.proto", "mgr/PortfolioManager.proto"};
    const QStringList tradePackages = {"com.halvanesec.trellon.plenwise.model",
                                       "com.halvanesec.trellon.PortfolioManager.protobuf"};
    int messages = 0;
    for (const QString &name : protoFiles()) {
        const gp::FileDescriptor *file = gp::DescriptorPool::generated_pool()->FindFileByName(name.toStdString());
        QVERIFY2(file, qPrintable(name));
        QVERIFY2(add(file), qPrintable(name));
        // The trade schemas share the process: neither their file names nor their packages may reappear here.
        QVERIFY2(!tradeFiles.contains(name), qPrintable(name));
        QVERIFY2(!tradePackages.contains(QString::fromStdString(file->package())), qPrintable(name));
        // Each top-level message must also have generated code, not just a descriptor. The same
        // loop counts them for the total below.
        for (int i = 0; i < file->message_type_count(); ++i, ++messages)
            QVERIFY2(gp::MessageFactory::generated_factory()->GetPrototype(file->message_type(i)),
                     file->message_type(i)->full_name().c_str());
    }
    // The terms add up to 157 top-level messages; nested ones are not counted. Adding or removing
    // a message in a schema means changing this sum too.
    QCOMPARE(messages, 17 + 44 + 35 + 16 + 8 + 16 + 2 + 11 + 8);
}

// Each row gives a message in protobuf text format and its exact bytes. A key on the wire is the
// field number times 8 plus the wire type (0 varint, 1 eight bytes, 2 length-delimited, 5 four
// bytes). In "08 F2 07", 08 is field 1 as a varint, and F2 07 is 0x72 + 7 * 128 = 1010.
void TestQuotelinkProtos::encodes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("hex");

    // Historical-task service.
    QTest::newRow("kind 1010 alone") << "vardo:VardoMessage" << "MessageType: TaskAcceptReplyMsg" << QByteArray("08 F2 07");
    // Field 20 with wire type 2 gives the key 20 * 8 + 2 = 162, which does not fit in seven bits
    // and is written as A2 01. The 00 after it is the length of the empty body.
    QTest::newRow("empty accept body takes a two-byte key")
        << "vardo:VardoMessage" << "MessageType: TaskAcceptReplyMsg TaskAcceptReply {}" << QByteArray("08 F2 07 A2 01 00");
    // The bodies are separate fields, so setting one does not clear the other. They are written by
    // field number: QueryTaskReq (2, key 12) comes before TaskRefusedReply (10, key 52), against
    // the order of the text.
    QTest::newRow("two bodies are both written")
        << "vardo:VardoMessage" << "TaskRefusedReply {} QueryTaskReq { requestId: 'a' }"
        << QByteArray("12 03 0A 01 61 52 00");
    QTest::newRow("all defaults are zero bytes") << "vardo:QueryTaskReq" << "recordType: 0 queryDate: ''" << QByteArray();
    // The two types give the same bytes, so a bare body does not tell which one it is; the
    // envelope has to.
    QTest::newRow("accept and refuse share bytes (accept)") << "vardo:TaskAcceptReply" << "errMsg: 'x'" << QByteArray("1A 01 78");
    QTest::newRow("accept and refuse share bytes (refuse)") << "vardo:TaskRefusedReply" << "errMsg: 'x'" << QByteArray("1A 01 78");
    // NaN is not a default value, so it is written. It is also not equal to itself, which is why
    // encodes() compares bytes on the way back.
    QTest::newRow("NaN double is written") << "vardo:TickMsg" << "LastPx: nan" << QByteArray("31 00 00 00 00 00 00 F8 7F");
    // BuyEntry is field 20 (A2 01) and SellEntry field 21 (AA 01), so the entry with price 2 comes
    // first although the text names it second.
    QTest::newRow("bids are written before asks")
        << "vardo:TickMsg" << "SellEntry { Price: 1 } BuyEntry { Price: 2 }"
        << QByteArray("A2 01 09 09 00 00 00 00 00 00 00 40 AA 01 09 09 00 00 00 00 00 00 F0 3F");

    // Quant protocol.
    QTest::newRow("clientSeqId is field 5") << "vardo:CommonRequestParam" << "clientSeqId: '1'" << QByteArray("2A 01 31");
    QTest::newRow("fundAccount is field 3") << "vardo:CommonRequestParam" << "fundAccount: 'A'" << QByteArray("1A 01 41");
    // A message field knows whether it is set, even when it is empty: a key and a zero length
    // here, nothing at all in the next row.
    QTest::newRow("set empty param is written") << "vardo:KalInitResp" << "param {}" << QByteArray("0A 00");
    QTest::newRow("unset param is not") << "vardo:KalInitResp" << "" << QByteArray();
    QTest::newRow("run time date is field 3") << "vardo:QueryRunTimeReply" << "MDDate: 1 MDTime: ''" << QByteArray("18 01");
    QTest::newRow("trading days are packed") << "vardo:QueryTradeDayReply" << "tradeDayList: [1, 2]" << QByteArray("12 02 01 02");
    QTest::newRow("no trading days write nothing") << "vardo:QueryTradeDayReply" << "tradeDayList: []" << QByteArray();
    // A negative number is widened to 64 bits before it becomes a varint, so -1 takes nine FF and
    // one 01: ten bytes, hence the length 0A.
    QTest::newRow("negative trading day takes ten bytes")
        << "vardo:QueryTradeDayReply" << "tradeDayList: -1" << QByteArray("12 0A FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("subscribe reply without result") << "vardo:MDSubscribeReply" << "" << QByteArray();
    QTest::newRow("subscribe reply with empty result") << "vardo:MDSubscribeReply" << "result {}" << QByteArray("0A 00");
    // One field name, several wire forms: here entrustQuantity is a varint in field 5. In the
    // reply and the order record it is a double in field 19 (99 01), in the trade record a double
    // in field 34 (91 02 = 273 = 34 * 8 + 1). Code that copies between these messages has to
    // convert.
    QTest::newRow("order request quantity is a varint") << "vardo:EntrustReq" << "entrustQuantity: 5" << QByteArray("28 05");
    QTest::newRow("order reply quantity is a double")
        << "vardo:EntrustReply" << "entrustQuantity: 1" << QByteArray("99 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("order record quantity is a double")
        << "vardo:EntrustMsg" << "entrustQuantity: 1" << QByteArray("99 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("trade record order quantity is field 34")
        << "vardo:TradeMsg" << "entrustQuantity: 1" << QByteArray("91 02 00 00 00 00 00 00 F0 3F");
    QTest::newRow("client order number in order request") << "vardo:EntrustReq" << "kalOrderNo: 7" << QByteArray("48 07");
    QTest::newRow("client order number in cancel") << "vardo:CancelEntrustReq" << "kalOrderNo: 7" << QByteArray("48 07");
    QTest::newRow("client order number in order reply") << "vardo:EntrustReply" << "kalOrderNo: 7" << QByteArray("80 02 07");
    QTest::newRow("client order number in order record") << "vardo:EntrustMsg" << "kalOrderNo: 7" << QByteArray("80 02 07");
    // In proto3 false is the default and is not written, so a reader cannot tell an explicit false
    // from a field never set.
    QTest::newRow("allUnfinish true") << "vardo:QueryEntrustReq" << "allUnfinish: true" << QByteArray("28 01");
    QTest::newRow("allUnfinish false") << "vardo:QueryEntrustReq" << "allUnfinish: false" << QByteArray();
    QTest::newRow("quant error kind alone") << "vardo:KalQuantMsg" << "MessageType: ErrorMsg" << QByteArray("08 E7 07");
    QTest::newRow("quant cancel-timer reply")
        << "vardo:KalQuantMsg" << "MessageType: CancelTimerReplyMsg CancelTimerResponse {}"
        << QByteArray("08 87 01 A2 02 00");
    QTest::newRow("quant body without kind") << "vardo:KalQuantMsg" << "MDSubscribeRequest {}" << QByteArray("2A 00");
    QTest::newRow("quant tick before bar") << "vardo:KalQuantMsg" << "barMsg {} tickMsg {}" << QByteArray("72 00 7A 00");

    // Quote gateway envelope and bodies.
    QTest::newRow("empty envelope is zero bytes") << "kal:MDMessage" << "MessageType: DefaultMessage" << QByteArray();
    // Lengths nest from the inside out: three letters, with key and length, make 5 bytes of param;
    // those with their own key and length make the 7 bytes of the body in field 9 (4A). The kind
    // D0 01 is 80 + 128 = 208.
    QTest::newRow("heartbeat envelope")
        << "kal:MDMessage" << "MessageType: MDHeartbeatMsg MDHeartbeat { param { user_id: 'abc' } }"
        << QByteArray("08 D0 01 4A 07 0A 05 0A 03 61 62 63");
    // The body's length 14 is 20 in decimal: 7 bytes of param, 11 of security_info and 2 of
    // subscribeType. subscribeType is field 3 (key 18), so it comes last although the text sets it
    // before the security.
    QTest::newRow("subscribe envelope")
        << "kal:MDMessage"
        << "MessageType: MDSubscribeReqMsg MDSubscribeReq { param { user_id: 'abc' } subscribeType: 1"
           " security_info { security_source: XSHG security_id: 'abc' dataFilter: Snapshot } }"
        << QByteArray("08 CB 01 22 14 0A 05 0A 03 61 62 63 12 09 08 65 12 03 61 62 63 20 01 18 01");
    QTest::newRow("login reply envelope writes both bodies")
        << "kal:MDMessage" << "MessageType: MDLoginReplyMsg MDLoginReply {} MDLoginRequest {}"
        << QByteArray("08 CA 01 12 00 1A 00");
    // Field 16 is the first to need two key bytes: 16 * 8 + 2 = 130, written 82 01. Field 15 still
    // fits in one.
    QTest::newRow("field 16 takes a two-byte key") << "kal:MDMessage" << "MDGwQueryTaskReq {}" << QByteArray("82 01 00");
    QTest::newRow("field 32 takes a two-byte key") << "kal:MDMessage" << "QZTSubscribeDataReply {}" << QByteArray("82 02 00");
    QTest::newRow("subscribe with no securities")
        << "kal:MDSubscribeReq" << "param { user_id: 'abc' } subscribeType: 1" << QByteArray("0A 05 0A 03 61 62 63 18 01");
    QTest::newRow("security with defaults but its code") << "kal:SecurityInfo" << "security_id: 'abc'" << QByteArray("12 03 61 62 63");
    QTest::newRow("empty security is still a list element") << "kal:MDSubscribeReq" << "security_info {}" << QByteArray("12 00");
    // Elements of a repeated field are written even when empty, since leaving one out would shift
    // those after it. A singular string with this value would vanish.
    QTest::newRow("empty trade date keeps its place")
        << "kal:MDGwTradeDateQueryReply" << "TradingDate: '' TradingDate: '20240102'"
        << QByteArray("12 00 12 08 32 30 32 34 30 31 30 32");
    QTest::newRow("issue-constant envelope")
        << "kal:MDMessage"
        << "MessageType: QueryIssueConstantReqMsg QueryIssueConstantRequest { param { user_id: 'abc' }"
           " issueParam { KPMRSecurityID: 'abc' MDDate: 'abc' } }"
        << QByteArray("08 D1 01 52 13 0A 05 0A 03 61 62 63 12 0A 0A 03 61 62 63 12 03 61 62 63");

    // Market-data query messages: fields by number, not declaration order.
    QTest::newRow("issue reply in number order")
        << "query:IssueReply" << "Issue { SecurityID: 'abc' } replyCode: 1 errMsg: ''"
        << QByteArray("08 01 1A 05 1A 03 61 62 63");
    QTest::newRow("issue reply with only an issue") << "query:IssueReply" << "Issue {}" << QByteArray("1A 00");
    QTest::newRow("issue reply at defaults") << "query:IssueReply" << "replyCode: 0" << QByteArray();
    QTest::newRow("trading date at defaults") << "query:TradingDate" << "isTradingDate: false Date: ''" << QByteArray();
    // Only numbers, bools and enums can be packed. Repeated messages carry a key each, here 52
    // twice.
    QTest::newRow("security constants one key per element")
        << "query:SecurityConstant4TrellonReply" << "SecurityConstant {} SecurityConstant {}" << QByteArray("52 00 52 00");

    // Market-data records.
    QTest::newRow("default record type is not written") << "mdc:SecurityRecord" << "RecordType: DefaultRecordType" << QByteArray();
    QTest::newRow("XSHE is 102") << "mdc:SecurityRecord" << "SecurityIDSource: XSHE" << QByteArray("B0 03 66");
    // Field 24 as a double has the key 24 * 8 + 1 = 193, written C1 01: two bytes of key and eight
    // of value.
    QTest::newRow("stock last price alone is ten bytes")
        << "mdc:StockRecord" << "LastPx: 1" << QByteArray("C1 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("index volume is field 21")
        << "mdc:IndexRecord" << "TotalVolumeTrade: 1" << QByteArray("A9 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("stock volume is field 22")
        << "mdc:StockRecord" << "TotalVolumeTrade: 1" << QByteArray("B1 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("level without orders writes no list") << "mdc:BuyEntry" << "Buy1OrderDetail: []" << QByteArray();
    // One key (5A) and one length, 18 hex = 24 bytes, which is three doubles of eight bytes each.
    QTest::newRow("three orders are one packed entry")
        << "mdc:SellEntry" << "Sell1OrderDetail: [1, 2, 3]"
        << QByteArray("5A 18 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 08 40");
    QTest::newRow("trade channel of a trade is field 20") << "mdc:TransactionRecord" << "TradeChannel: 1" << QByteArray("A0 01 01");
    QTest::newRow("trade channel of an order is field 19") << "mdc:CommissionRecord" << "TradeChannel: 1" << QByteArray("98 01 01");

    // Limit-up snatch, quote-side common parameters, query results.
    QTest::newRow("snatch subscribe without securities")
        << "qzt:QZTSubscribeRequest" << "QZTSubscribeOpType: QZT_OP_SUBSCRIBE" << QByteArray("08 01");
    QTest::newRow("invalid snatch op writes nothing")
        << "qzt:QZTSubscribeRequest" << "QZTSubscribeOpType: INVALID_QZT_SUBSCRIBE_OP" << QByteArray();
    QTest::newRow("common response at defaults")
        << "kal:CommonResponseParams" << "errorCode: 0 counterType: INVALID_TYPE site: 0" << QByteArray();
    QTest::newRow("day kline reply at defaults") << "data:QueryDayKlineReply" << "ReplyCode: 0 ErrMsg: ''" << QByteArray();
    QTest::newRow("data param with security only") << "data:DataParam" << "SecurityId: 'a'" << QByteArray("12 01 61");
}

// Checks a row in both directions: text to bytes, then those bytes through the parser and out
// again.
void TestQuotelinkProtos::encodes()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QByteArray, hex);

    std::unique_ptr<gp::Message> message = newMessage(type);
    QVERIFY2(message, qPrintable(type));
    // The text parser refuses a field or enum name the schema does not have, so a renamed field
    // fails its row here, before any bytes are compared.
    QVERIFY2(gp::TextFormat::ParseFromString(text.toStdString(), message.get()), qPrintable(text));
    QCOMPARE(hexOf(message->SerializeAsString()), hexOf(bytes(hex)));

    // And back: the bytes parse and write again unchanged (NaN included, hence bytes, not equality).
    std::unique_ptr<gp::Message> parsed = newMessage(type);
    QVERIFY(parsed->ParseFromString(bytes(hex)));
    QCOMPARE(hexOf(parsed->SerializeAsString()), hexOf(bytes(hex)));
}

// Here the bytes are the input and the text is the expected message. The rows hold input that the
// serializer itself would write differently, or that reads in a way worth pinning down.
void TestQuotelinkProtos::decodes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("text");

    // Key 10 is field 2 as a single varint, key 12 the same field as a packed run. The parser
    // takes both forms and appends in the order they arrive.
    QTest::newRow("single and packed days mix in input order")
        << "vardo:QueryTradeDayReply" << QByteArray("10 01 12 01 02") << "tradeDayList: [1, 2]";
    // A singular message field that arrives twice is merged, not replaced: the second record holds
    // only the account, so the balance of 1 from the first one stays.
    QTest::newRow("second fund record overwrites what it holds")
        << "vardo:QueryFundReply"
        << QByteArray("1A 0C 09 00 00 00 00 00 00 F0 3F 52 01 61 1A 03 52 01 62")
        << "fundMsg { fundBalance: 1 fundAccount: 'b' }";
    // The same merge for both sorts of field: the scalar LastPx takes the later value 2, while the
    // repeated BuyEntry collects the entries of both ticks.
    QTest::newRow("second tick overwrites and appends its levels")
        << "vardo:QueryTickReply"
        << QByteArray("12 15 31 00 00 00 00 00 00 F0 3F A2 01 09 09 00 00 00 00 00 00 F0 3F"
                      " 12 15 31 00 00 00 00 00 00 00 40 A2 01 09 09 00 00 00 00 00 00 00 40")
        << "tickMsg { LastPx: 2 BuyEntry { Price: 1 } BuyEntry { Price: 2 } }";
    QTest::newRow("unpacked order list reads the same")
        << "mdc:BuyEntry" << QByteArray("59 00 00 00 00 00 00 F0 3F 59 00 00 00 00 00 00 00 40")
        << "Buy1OrderDetail: [1, 2]";
    // The parser does not relate the kind to the body: kind 205 arrives here with field 6 set.
    // Code that picks a body by kind must be ready to find it unset.
    QTest::newRow("record push kind with only a query body")
        << "kal:MDMessage" << QByteArray("08 CD 01 32 00") << "MessageType: MDRecordPushMsg MDRecordsQueryReq {}";
    // This row and the next feed the same four bytes to two types, and both accept them, since
    // fields 1 and 2 are messages in each.
    QTest::newRow("records reply reads as last-snapshot reply")
        << "kal:MDGwQueryLastSnapshotByIdReply" << QByteArray("0A 00 12 00") << "result {} SecurityRecord {}";
    QTest::newRow("last-snapshot reply reads as records reply")
        << "kal:MDRecordsQueryReply" << QByteArray("0A 00 12 00") << "result {} record {}";
    QTest::newRow("snatch data without record") << "qzt:QZTSubscribeDataReply" << QByteArray() << "";
    QTest::newRow("task body decoded without its kind") << "vardo:VardoMessage" << QByteArray("12 00") << "QueryTaskReq {}";
    QTest::newRow("issue reply fields in any order") << "query:IssueReply" << QByteArray("1A 00 08 01") << "replyCode: 1 Issue {}";
    QTest::newRow("snapshot record with a trade too")
        << "mdc:SecurityRecord" << QByteArray("08 01 AA 06 00 CA 06 00")
        << "RecordType: Snapshot StockRecord {} TransactionRecord {}";
    QTest::newRow("day kline reply with results and an error code")
        << "data:QueryDayKlineReply" << QByteArray("08 05 1A 03 12 01 61")
        << "ReplyCode: 5 DayKlineDataResult { SecurityId: 'a' }";
}

void TestQuotelinkProtos::decodes()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, hex);
    QFETCH(QString, text);

    std::unique_ptr<gp::Message> parsed = newMessage(type);
    std::unique_ptr<gp::Message> expected = newMessage(type);
    QVERIFY2(parsed && expected, qPrintable(type));
    QVERIFY(parsed->ParseFromString(bytes(hex)));
    QVERIFY2(gp::TextFormat::ParseFromString(text.toStdString(), expected.get()), qPrintable(text));
    // The comparison also covers which message fields are set, so an expected "result {}" does not
    // match a message without a result. On failure the decoded message is printed.
    QVERIFY2(gp::util::MessageDifferencer::Equals(*parsed, *expected), parsed->ShortDebugString().c_str());
}

// Rows with an empty enumField check the bytes alone, and their enumNumber is not used. Unknown
// fields are written after the known ones of their message, so a row must place them last to come
// back byte for byte.
void TestQuotelinkProtos::keepsUnknownFieldsAndEnumValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("enumField");
    QTest::addColumn<int>("enumNumber");

    // E0 03 is 96 + 3 * 128 = 480 = 60 * 8, field 60 as a varint, with the value 5.
    QTest::newRow("unknown field 60 of a stock record")
        << "mdc:StockRecord" << QByteArray("C1 01 00 00 00 00 00 00 F0 3F E0 03 05") << QString() << 0;
    // The unknown field sits two levels down: field 8 of the envelope, field 2 inside it, then 48
    // 01, a varint in field 9. Each level keeps its own unknown fields.
    QTest::newRow("unknown field inside a pushed record")
        << "kal:MDMessage" << QByteArray("08 CD 01 42 04 12 02 48 01") << "MessageType" << 205;
    QTest::newRow("unknown fixed32 field") << "query:TradingDate" << QByteArray("4D 01 02 03 04") << QString() << 0;
    QTest::newRow("security type 13 is not listed") << "mdc:SecurityRecord" << QByteArray("90 03 0D") << "SecurityType" << 13;
    QTest::newRow("filter LevelTwoPlus") << "kal:SecurityInfo" << QByteArray("20 08") << "dataFilter" << 8;
    QTest::newRow("filter 10 from a peer") << "kal:SecurityInfo" << QByteArray("20 0A") << "dataFilter" << 10;
    QTest::newRow("counter type 10 is not listed") << "kal:CommonResponseParams" << QByteArray("70 0A") << "counterType" << 10;
    QTest::newRow("ALL_SIDE in an order record") << "vardo:EntrustMsg" << QByteArray("A8 01 63") << "side" << 99;
    QTest::newRow("order status 40 is not listed") << "vardo:EntrustReply" << QByteArray("88 01 28") << "ordStatus" << 40;
    QTest::newRow("envelope kind 232 still parses") << "kal:MDMessage" << QByteArray("08 E8 01") << "MessageType" << 232;
    QTest::newRow("quant kind 500 is not listed") << "vardo:KalQuantMsg" << QByteArray("08 F4 03") << "MessageType" << 500;
    QTest::newRow("task kind 1 is not listed") << "vardo:VardoMessage" << QByteArray("08 01") << "MessageType" << 1;
    // Enum values travel as signed numbers, so -1 takes ten bytes here as well, and it is read
    // back as -1.
    QTest::newRow("negative market code") << "qzt:QZTSecurity" << QByteArray("08 FF FF FF FF FF FF FF FF FF 01") << "marketCode" << -1;
    // FF FE is not valid UTF-8, but a bytes field is not checked for it; in a string field the
    // same content makes the parse fail.
    QTest::newRow("task data bytes take any content") << "vardo:QueryTaskDataReply" << QByteArray("1A 02 FF FE") << QString() << 0;
    QTest::newRow("rights issue market text") << "mdc:RightsIssueParams" << QByteArray("12 04 58 53 48 47") << QString() << 0;
}

void TestQuotelinkProtos::keepsUnknownFieldsAndEnumValues()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, hex);
    QFETCH(QString, enumField);
    QFETCH(int, enumNumber);

    std::unique_ptr<gp::Message> message = newMessage(type);
    QVERIFY2(message, qPrintable(type));
    QVERIFY(message->ParseFromString(bytes(hex)));
    QCOMPARE(hexOf(message->SerializeAsString()), hexOf(bytes(hex)));
    if (!enumField.isEmpty()) {
        // Looks up the name as written in the schema ("MessageType"), not the lower-case form of
        // the C++ accessors.
        const gp::FieldDescriptor *f = message->GetDescriptor()->FindFieldByName(enumField.toStdString());
        QVERIFY2(f && f->enum_type(), qPrintable(enumField));
        // GetEnumValue() returns the plain number, which suits values that have no name in the
        // enum.
        QCOMPARE(message->GetReflection()->GetEnumValue(*message, f), enumNumber);
    }
}

// Each input must fail as a whole. The rows fall into two groups: text that is not valid UTF-8, at
// several depths, and bytes that break the wire format itself.
void TestQuotelinkProtos::rejectsHostileInput_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("invalid UTF-8 in the heartbeat header") << "kal:MDMessage" << QByteArray("08 D0 01 4A 05 0A 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 deep in an issue reply") << "kal:MDMessage" << QByteArray("5A 07 12 05 1A 03 1A 01 FF");
    // C3 starts a character of two bytes, but 28 is not a continuation byte.
    QTest::newRow("invalid UTF-8 in a password") << "vardo:KalInitReq" << QByteArray("12 02 C3 28");
    // C0 AF would decode to 2F, a character that fits in one byte; UTF-8 allows only the shortest
    // form.
    QTest::newRow("overlong UTF-8 encoding") << "vardo:KalInitReq" << QByteArray("12 02 C0 AF");
    // ED A0 80 would decode to D800, a surrogate, which UTF-8 may not carry.
    QTest::newRow("UTF-8 encoded surrogate") << "vardo:KalInitReq" << QByteArray("12 03 ED A0 80");
    QTest::newRow("invalid UTF-8 in a record time") << "mdc:SecurityRecord" << QByteArray("22 01 80");
    QTest::newRow("invalid UTF-8 in a snatch record") << "qzt:QZTSubscribeDataReply" << QByteArray("0A 03 12 01 FF");
    // The first element is fine and the second is not: one bad element fails the whole message.
    QTest::newRow("invalid UTF-8 in a repeated string") << "kal:MDGwTradeDateQueryReply" << QByteArray("12 01 61 12 01 FE");
    QTest::newRow("length beyond the input") << "kal:MDMessage" << QByteArray("4A 05 0A");
    QTest::newRow("truncated varint") << "kal:MDMessage" << QByteArray("08 80");
    QTest::newRow("truncated double") << "mdc:StockRecord" << QByteArray("C1 01 00 00");
    QTest::newRow("field number zero") << "kal:MDMessage" << QByteArray("00 01");
    // 0C is field 1 with wire type 4, the end of a group that was never opened.
    QTest::newRow("end group without start") << "kal:MDMessage" << QByteArray("0C");
    QTest::newRow("wire type 6") << "kal:MDMessage" << QByteArray("0E 01");
    QTest::newRow("wire type 7") << "kal:MDMessage" << QByteArray("0F 01");
    // Ten bytes with the continuation bit set and an eleventh after them; a varint ends after ten
    // at the latest.
    QTest::newRow("varint of eleven bytes") << "kal:MDMessage" << QByteArray("08 FF FF FF FF FF FF FF FF FF FF 01");
    // The length reads as 2^32 - 1, more than a message can hold, and must be refused without
    // trying to reserve that much.
    QTest::newRow("length of four gigabytes") << "kal:MDMessage" << QByteArray("0A FF FF FF FF 0F");
    QTest::newRow("packed list cut short") << "vardo:QueryTradeDayReply" << QByteArray("12 05 01");
    // Announces nine bytes where eight follow; nine is not a whole number of doubles either.
    QTest::newRow("packed doubles cut short") << "mdc:BuyEntry" << QByteArray("5A 09 00 00 00 00 00 00 F0 3F");
}

void TestQuotelinkProtos::rejectsHostileInput()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, hex);

    // Takes up the errors the runtime logs for such input, which would otherwise fill the test
    // output.
    LogCapture quiet;
    std::unique_ptr<gp::Message> message = newMessage(type);
    QVERIFY2(message, qPrintable(type));
    QVERIFY(!message->ParseFromString(bytes(hex)));
}

// Covers both directions, which differ: parsing a string that is not UTF-8 fails, while
// serializing one succeeds and only logs. The capture must be in place before the first parse.
void TestQuotelinkProtos::invalidUtf8IsReportedByFieldName()
{
    LogCapture log;
    com::halvanesec::trellon::kal::model::MDMessage envelope;
    QVERIFY(!envelope.ParseFromString(bytes("08 D0 01 4A 05 0A 03 0A 01 FF")));
    QVERIFY2(LogCapture::lines().join('\n').contains("com.halvanesec.trellon.kal.model.CommonParam.user_id"),
             qPrintable(LogCapture::lines().join('\n')));

    // Writing still sends the bytes; the log names the field and never shows the value.
    LogCapture::lines().clear();
    com::halvanesec::vardo::model::KalInitReq init;
    init.set_userpwd("s3cr\xff");
    // Key 12, length 5, then the five characters as set, the FF among them.
    QCOMPARE(hexOf(init.SerializeAsString()), hexOf(bytes("12 05 73 33 63 72 FF")));
    const QString logged = LogCapture::lines().join('\n');
    QVERIFY2(logged.contains("com.halvanesec.vardo.model.KalInitReq.userPwd"), qPrintable(logged));
    QVERIFY(!logged.contains("s3cr"));
}

void TestQuotelinkProtos::minusZeroReadsAsZero()
{
    // This runtime writes a double of -0 as eight bytes where older peers dropped it; both read it as zero.
    com::halvanesec::vardo::model::TickMsg tick;
    // Field 6 as a double; the last byte, 80, holds just the sign bit.
    QVERIFY(tick.ParseFromString(bytes("31 00 00 00 00 00 00 00 80")));
    QCOMPARE(tick.lastpx(), 0.0);
    tick.set_lastpx(-0.0);
    // The bytes are compared because -0.0 == 0.0 holds, so a comparison of values would not notice
    // a lost sign.
    QCOMPARE(hexOf(tick.SerializeAsString()), hexOf(bytes("31 00 00 00 00 00 00 00 80")));
}

// The rows probe both edges of the listed kinds, 200/201 and 231/232, along with zero and a
// negative number.
void TestQuotelinkProtos::envelopeKindValidity_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0 is valid and ignored") << 0 << true;
    QTest::newRow("200 is below the kinds") << 200 << false;
    QTest::newRow("201 login") << 201 << true;
    QTest::newRow("215 task query, schema only") << 215 << true;
    QTest::newRow("231 snatch data") << 231 << true;
    QTest::newRow("232 is above the kinds") << 232 << false;
    QTest::newRow("negative") << -1 << false;
}

void TestQuotelinkProtos::envelopeKindValidity()
{
    QFETCH(int, kind);
    QFETCH(bool, valid);
    // IsValid() asks whether the enum lists the number. Parsing does not ask: kind 232 parses in
    // the rows for unknown values above, so a receiver that wants only listed kinds has to call
    // this itself.
    QCOMPARE(com::halvanesec::trellon::kal::model::MDGatewayMessageType_IsValid(kind), valid);
}

// Runs with a core application and no window system. The moc output is included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestQuotelinkProtos)
#include "tst_quotelink_protos.moc"
