// What the parse of a scanned body takes against what the scan said it would take, on the trade and the quote
// schemas: bodies of entries that set every singular field (texts empty, of one byte, past the short-string
// buffer; records nested), lists near the limits, and the largest pages real gateways send. A body that passes
// may take at most half again its estimate at its peak; one refused is parsed without what it was stripped of,
// and that parse is held to the same bound against the limit.

#include "HeapPeak.h"
#include "KalMDGateway.pb.h"
#include "ParseCostRows.h"
#include "ReplyScan.h"
#include "WireRecords.h"
#include "trade.pb.h"

#include <QtTest>

#include <google/protobuf/arena.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

using KalMessage = com::halvanesec::trellon::plenwise::model::KalMessage;
using MDMessage = com::halvanesec::trellon::kal::model::MDMessage;
using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
namespace wr = vextest::wirerecords;

namespace {

enum class Schema { Trade, Quote };

using vextest::parsecostrows::BodyMaker;
using vextest::parsecostrows::kBytes;
using vextest::parsecostrows::kItems;
using vextest::parsecostrows::kManyItems;

const Descriptor *rootOf(Schema schema)
{
    return schema == Schema::Trade ? KalMessage::descriptor() : MDMessage::descriptor();
}

// The size of the message a body of the schema is parsed into, as the clients give it to the arena.
std::uint64_t rootBytes(Schema schema)
{
    return google::protobuf::MessageFactory::generated_factory()->GetPrototype(rootOf(schema))->SpaceUsedLong();
}

const vex::ReplySchema &replySchema(Schema schema)
{
    static const vex::ReplySchema trade(KalMessage::descriptor());
    static const vex::ReplySchema quote(MDMessage::descriptor());
    return schema == Schema::Trade ? trade : quote;
}

// A list of entries that set every singular field, in the reply of type `reply` of the root.
BodyMaker everySingularList(Schema schema, const char *reply, const char *entryType, int text, int depth)
{
    return [=](int count) { return wr::everySingularList(rootOf(schema), reply, entryType, text, depth, count); };
}

// The trade schema's twelve lists of the shortest entries, texts empty.
BodyMaker twelveLists()
{
    return [](int count) { return wr::shortestLists(KalMessage::descriptor(), 12, count); };
}

// Records whose five sub-records of a security kind are present and empty.
BodyMaker recordsWithEmptySubRecords()
{
    return [](int count) {
        return wr::emptyRecordsList(MDMessage::descriptor(), "MDRecordsQueryReply", "SecurityRecord",
            { "StockRecord", "BondRecord", "FundRecord", "IndexRecord", "OptionRecord" }, count);
    };
}

BodyMaker undeclared(int text)
{
    return [=](int count) { return wr::undeclaredFields(text, count); };
}

// The heap the receive path of `body` takes at its peak, as the client reads it: the scan (and the stripping of a
// refused body) and the parse, in the arena the client parses it into.
std::int64_t parsePeak(Schema schema, const std::string &body, const vex::ReplyLimits &limits)
{
    vextest::HeapPeak peak;
    const char *data = body.data();
    int length = int(body.size());
    std::string kept;
    vex::ReplyCheck check;
    vex::ParseEstimate estimate;
    if (!vex::readBeforeParse(replySchema(schema), limits, data, length, kept, check, &estimate))
        return -1;
    google::protobuf::Arena arena(vex::frameArena(length, estimate, rootBytes(schema)));
    const bool parsed = google::protobuf::MessageFactory::generated_factory()
                            ->GetPrototype(rootOf(schema))
                            ->New(&arena)
                            ->ParseFromArray(data, length);
    return parsed ? peak.growth() : -1;
}

std::uint64_t estimateOf(Schema schema, const vex::ReplyLimits &limits, const std::string &body)
{
    vex::ReplyScan scan(replySchema(schema), limits);
    scan.read(body.data(), int(body.size()));
    return scan.estimate();
}

} // namespace

Q_DECLARE_METATYPE(Schema)
Q_DECLARE_METATYPE(std::string)

class tst_ReplyScanCost : public QObject
{
    Q_OBJECT

private slots:
    void parseTakesAtMostItsEstimate_data();
    void parseTakesAtMostItsEstimate();
    void estimateBoundsWhatTheParsedBodyHolds_data();
    void estimateBoundsWhatTheParsedBodyHolds();
    void aBodyTheWalkCannotReadIsCountedAtTheMostItsLengthHolds_data();
    void aBodyTheWalkCannotReadIsCountedAtTheMostItsLengthHolds();
};

void tst_ReplyScanCost::parseTakesAtMostItsEstimate_data()
{
    QTest::addColumn<Schema>("schema");
    vextest::parsecostrows::addColumns();

    const auto orders = [](int text, int depth) {
        return everySingularList(Schema::Trade, "QueryEntrustResponse", "EntrustEntity", text, depth);
    };
    const auto records = [](int text, int depth) {
        return everySingularList(Schema::Quote, "MDRecordsQueryReply", "SecurityRecord", text, depth);
    };
    const auto trade = Schema::Trade;
    const auto quote = Schema::Quote;
    // Every singular field set, the lists near the limits.
    QTest::newRow("orders, texts empty, near the memory limit")
        << trade << orders(0, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders, one-byte texts") << trade << orders(1, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders, texts just past the short-string buffer")
        << trade << orders(16, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders, texts of 40 bytes") << trade << orders(40, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders, records nested four deep")
        << trade << orders(0, 4) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders past the memory limit, refused")
        << trade << orders(0, 2) << 0 << 1.3 << kBytes << kManyItems << false;
    QTest::newRow("quote records, texts empty") << quote << records(0, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("quote records, texts past the short-string buffer")
        << quote << records(16, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("quote records past the memory limit, refused")
        << quote << records(1, 2) << 0 << 1.3 << kBytes << kManyItems << false;
    // What a client took to a gigabyte, at an eighth of the limits: twelve lists each below the item limit.
    QTest::newRow("12 lists of 92% of the item limit, texts empty")
        << trade << twelveLists() << int(kItems * 185790 / 200000) << 0.0 << kBytes << kItems << false;
    QTest::newRow("quote records with five empty sub-records")
        << quote << recordsWithEmptySubRecords() << int(kItems * 160000 / 200000) << 0.0 << kBytes << kItems << false;
    QTest::newRow("undeclared varints below their limit")
        << trade << undeclared(-1) << int(kItems - 1) << 0.0 << kBytes << kItems << true;
    QTest::newRow("undeclared texts below their limit")
        << trade << undeclared(16) << int(kItems - 1) << 0.0 << kBytes << kItems << true;

    // The largest pages the gateways send pass the clients' own limits.
    const qint64 bytes = qint64(vex::ReplyLimits().maxRecordBytes);
    const qint64 items = vex::ReplyLimits().maxListItems;
    QTest::newRow("a page of 1000 orders, every field set")
        << trade << orders(32, 2) << 1000 << 0.0 << bytes << items << true;
    QTest::newRow("a page of 1000 executions, every field set")
        << trade << everySingularList(Schema::Trade, "QueryExecutionResponse", "ExecutionEntity", 32, 2) << 1000 << 0.0
        << bytes << items << true;
    QTest::newRow("a list of 20000 securities, every field set")
        << trade << everySingularList(Schema::Trade, "MdcSecurityInfoReply", "MdcSecurityInfo", 32, 2) << 20000 << 0.0
        << bytes << items << true;
    QTest::newRow("20000 quote records, every field set")
        << quote << records(32, 2) << 20000 << 0.0 << bytes << items << true;
}

void tst_ReplyScanCost::parseTakesAtMostItsEstimate()
{
    QFETCH(Schema, schema);
    const vextest::parsecostrows::Row row = vextest::parsecostrows::currentRow();
    const auto estimate
        = [&](int count) { return estimateOf(schema, vextest::parsecostrows::open(), row.make(count)); };
    const std::string body
        = row.make(row.count ? row.count : vextest::parsecostrows::entriesFilling(estimate, row.limits, row.fill));
    vex::ReplyScan scan(replySchema(schema), row.limits);
    QCOMPARE(scan.read(body.data(), int(body.size())), row.passes);
    QVERIFY(!scan.malformed());
    const std::string parsed = row.passes ? body : scan.stripped(body.data(), int(body.size()));
    vex::ReplyScan again(replySchema(schema), row.limits);
    QVERIFY(again.read(parsed.data(), int(parsed.size())));
    const QString past
        = vextest::parsecostrows::pastEstimate(parsePeak(schema, body, row.limits), again.estimate(), parsed.size());
    QVERIFY2(past.isEmpty(), qPrintable(past));
}

// The estimate must bound what the message holds once parsed, block headers included, and whatever the shape of the
// body: on the heap (and what the message says of itself), and, built in an arena as the clients build it, the
// arena's blocks with what the message keeps outside them, which a queue counts it at. A body that needs no scan
// has that outside part walked on its own, to the same figure.
void tst_ReplyScanCost::estimateBoundsWhatTheParsedBodyHolds_data()
{
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<std::string>("body");
    const auto trade = Schema::Trade;
    const auto quote = Schema::Quote;
    const auto orders = [](int text, int count) {
        return wr::everySingularList(KalMessage::descriptor(), "QueryEntrustResponse", "EntrustEntity", text, 2, count);
    };
    const auto records = [](int text, int count) {
        return wr::everySingularList(MDMessage::descriptor(), "MDRecordsQueryReply", "SecurityRecord", text, 2, count);
    };
    const auto emptyEntries = [](const Descriptor *root, const char *reply, const char *entry, int count) {
        const FieldDescriptor *outer = wr::fieldOfType(root, reply, false);
        const FieldDescriptor *list = wr::fieldOfType(outer->message_type(), entry, true);
        return wr::listBody({ outer->number() }, list->number(), std::string(), count);
    };
    // Every singular text of the body met twice, the second time longer: the string grows past its first block.
    const auto textsTwice = [](const Descriptor *root, int first, int second) {
        return wr::everySingular(root, first, 3) + wr::everySingular(root, second, 3);
    };
    QTest::newRow("a page of 1000 orders, every field set") << trade << orders(32, 1000);
    QTest::newRow("10000 orders, texts empty") << trade << orders(0, 10000);
    QTest::newRow("orders, texts just past the short-string buffer") << trade << orders(16, 5000);
    QTest::newRow("a list of 20000 securities")
        << trade
        << wr::everySingularList(KalMessage::descriptor(), "MdcSecurityInfoReply", "MdcSecurityInfo", 32, 2, 20000);
    QTest::newRow("one order of texts of 100 KB") << trade << orders(100000, 1);
    QTest::newRow("200000 empty orders") << trade
                                         << emptyEntries(KalMessage::descriptor(), "QueryEntrustResponse",
                                                "EntrustEntity", 200000);
    QTest::newRow("12 lists of the shortest entries")
        << trade << wr::shortestLists(KalMessage::descriptor(), 12, 10000);
    QTest::newRow("trade texts met twice, growing") << trade << textsTwice(KalMessage::descriptor(), 20, 31);
    QTest::newRow("trade, 100000 undeclared varints") << trade << wr::undeclaredFields(-1, 100000);
    QTest::newRow("trade, 100000 undeclared empty texts") << trade << wr::undeclaredFields(0, 100000);
    QTest::newRow("trade, undeclared texts of 16 bytes") << trade << wr::undeclaredFields(16, 50000);
    QTest::newRow("trade, undeclared texts of 1 KB") << trade << wr::undeclaredFields(1024, 1000);
    QTest::newRow("20000 quote records, every field set") << quote << records(32, 20000);
    QTest::newRow("quote records, texts just past the short-string buffer") << quote << records(16, 5000);
    QTest::newRow("one quote record of texts of 1 MB") << quote << records(1 << 20, 1);
    QTest::newRow("200000 empty quote records")
        << quote << emptyEntries(MDMessage::descriptor(), "MDRecordsQueryReply", "SecurityRecord", 200000);
    QTest::newRow("quote records with five empty sub-records") << quote << recordsWithEmptySubRecords()(20000);
    QTest::newRow("quote texts met twice, growing") << quote << textsTwice(MDMessage::descriptor(), 20, 31);
    QTest::newRow("quote, 100000 undeclared varints") << quote << wr::undeclaredFields(-1, 100000);
    QTest::newRow("quote, 100000 undeclared empty texts") << quote << wr::undeclaredFields(0, 100000);
    QTest::newRow("quote, undeclared texts of 16 bytes") << quote << wr::undeclaredFields(16, 50000);
    QTest::newRow("quote, undeclared texts of 1 KB") << quote << wr::undeclaredFields(1024, 1000);
    // Tags of five bytes whose last carries bits past 32, which the parser takes: read as it reads them, wherever they
    // are, and what comes after them counted.
    const auto afterOverlongTag
        = [](int count) { return wr::overlongTag(127, 2) + std::string(1, '\0') + wr::undeclaredFields(0, count); };
    std::string group;
    for (int i = 0; i < 20000; ++i)
        group += wr::overlongTag(127, 3) + wr::overlongTag(1, 0) + '\1' + wr::overlongTag(2, 2) + '\0'
            + wr::overlongTag(127, 4);
    QTest::newRow("trade, every tag over-long, 1000 orders")
        << trade << wr::withOverlongTags(KalMessage::descriptor(), orders(32, 1000));
    QTest::newRow("trade, an over-long tag before 100000 undeclared empty texts") << trade << afterOverlongTag(100000);
    QTest::newRow("quote, every tag over-long, records of texts of 40 bytes")
        << quote << wr::withOverlongTags(MDMessage::descriptor(), records(40, 2000));
    QTest::newRow("quote, an over-long tag before 66000 undeclared empty texts and a record")
        << quote << std::string("\x08\xcd\x01", 3) + afterOverlongTag(66000) + records(32, 1);
    QTest::newRow("quote, undeclared groups, every tag in them over-long") << quote << group;
    // Replies of a few bytes, whose arena starts small.
    QTest::newRow("trade, a reply of its type alone") << trade << std::string("\x08\x01", 2);
    QTest::newRow("trade, an empty order query reply")
        << trade << emptyEntries(KalMessage::descriptor(), "QueryEntrustResponse", "EntrustEntity", 0);
    QTest::newRow("trade, ten empty orders")
        << trade << emptyEntries(KalMessage::descriptor(), "QueryEntrustResponse", "EntrustEntity", 10);
    QTest::newRow("trade, one order, every field set") << trade << orders(8, 1);
    QTest::newRow("quote, one record, every field set") << quote << records(8, 1);
}

void tst_ReplyScanCost::estimateBoundsWhatTheParsedBodyHolds()
{
    QFETCH(Schema, schema);
    QFETCH(std::string, body);
    const vex::ReplyLimits limits;
    vex::ReplyScan scan(replySchema(schema), limits);
    QVERIFY(scan.read(body.data(), int(body.size())));
    const std::uint64_t estimate = scan.estimate();
    const std::uint64_t outside = scan.outsideArena();
    QCOMPARE(vex::outsideArena(replySchema(schema), body.data(), int(body.size())), outside);
    const auto report = [&](const char *what, std::int64_t holds, std::uint64_t counted) {
        return QStringLiteral("%1 holds %2 bytes, counted at %3 (a body of %4 bytes)")
            .arg(what)
            .arg(holds)
            .arg(counted)
            .arg(body.size());
    };
    {
        vextest::HeapPeak heap;
        std::unique_ptr<google::protobuf::Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(rootOf(schema))->New());
        QVERIFY(message->ParseFromArray(body.data(), int(body.size())));
        const std::int64_t held = heap.held();
        QVERIFY2(std::int64_t(estimate) >= held, qPrintable(report("the message on the heap", held, estimate)));
        const std::int64_t said = std::int64_t(message->SpaceUsedLong());
        QVERIFY2(std::int64_t(estimate) >= said, qPrintable(report("the message by its own account", said, estimate)));
    }
    {
        // The arena sized as the clients size it (from the body alone when it needs no scan).
        const char *data = body.data();
        int length = int(body.size());
        std::string kept;
        vex::ReplyCheck check;
        vex::ParseEstimate found;
        QVERIFY(vex::readBeforeParse(replySchema(schema), limits, data, length, kept, check, &found));
        vextest::HeapPeak heap;
        google::protobuf::Arena arena(vex::frameArena(length, found, rootBytes(schema)));
        google::protobuf::Message *message
            = google::protobuf::MessageFactory::generated_factory()->GetPrototype(rootOf(schema))->New(&arena);
        QVERIFY(message->ParseFromArray(body.data(), int(body.size())));
        const std::int64_t held = heap.held();
        // Each of the arena's blocks, and each text outside it, takes a header of the allocator besides what is
        // counted: a few bytes each, which differ between builds (a release build's allocator packs otherwise than
        // the sanitizer's). They are allowed for, at a thousandth of what is held beside a fixed 256 bytes.
        const std::uint64_t counted = arena.SpaceAllocated() + outside + 256 + std::uint64_t(held) / 1000;
        QVERIFY2(std::int64_t(counted) >= held, qPrintable(report("the message in an arena", held, counted)));
    }
}

void tst_ReplyScanCost::aBodyTheWalkCannotReadIsCountedAtTheMostItsLengthHolds_data()
{
    QTest::addColumn<Schema>("schema");
    QTest::addColumn<std::string>("body");
    // Undeclared empty texts keep the most outside an arena for each byte on the wire.
    const std::string half = wr::undeclaredFields(0, 25000);
    const std::string wireType7(1, '\x0f');
    // A text whose length runs past the end of the body.
    const std::string pastTheEnd("\xfa\x07\xff\xff\xff\xff\x07", 7);
    for (const Schema schema : { Schema::Trade, Schema::Quote }) {
        const char *name = schema == Schema::Trade ? "trade" : "quote";
        QTest::newRow(qPrintable(QStringLiteral("%1, wire type 7 first").arg(name)))
            << schema << wireType7 + half + half;
        QTest::newRow(qPrintable(QStringLiteral("%1, wire type 7 halfway").arg(name)))
            << schema << half + wireType7 + half;
        QTest::newRow(qPrintable(QStringLiteral("%1, a length past the end halfway").arg(name)))
            << schema << half + pastTheEnd + half;
    }
}

// The walk over what a parse keeps outside its arena reads the wire as the parser does, so what it cannot read the
// parser refuses too. Should they ever part, a body the walk stops in is counted at the most any well-formed body
// of its length keeps outside the arena, never at what came before the fault: the parser would build the rest.
void tst_ReplyScanCost::aBodyTheWalkCannotReadIsCountedAtTheMostItsLengthHolds()
{
    QFETCH(Schema, schema);
    QFETCH(std::string, body);
    // The same length, or less, of what keeps the most outside an arena.
    const std::string worst = wr::undeclaredFields(0, int(body.size()) / 3);
    QVERIFY(worst.size() <= body.size());
    vextest::HeapPeak heap;
    google::protobuf::Arena arena(vex::frameArena(int(worst.size()), vex::ParseEstimate(), rootBytes(schema)));
    QVERIFY(google::protobuf::MessageFactory::generated_factory()
                ->GetPrototype(rootOf(schema))
                ->New(&arena)
                ->ParseFromArray(worst.data(), int(worst.size())));
    const std::int64_t outside = heap.held() - std::int64_t(arena.SpaceAllocated());
    QVERIFY(outside > 0);
    const std::uint64_t counted = vex::outsideArena(replySchema(schema), body.data(), int(body.size()));
    QVERIFY2(std::int64_t(counted) >= outside,
        qPrintable(QStringLiteral("counted at %1, while a body of its length keeps %2 outside the arena")
                       .arg(counted)
                       .arg(outside)));
}

QTEST_GUILESS_MAIN(tst_ReplyScanCost)
#include "tst_replyscancost.moc"
