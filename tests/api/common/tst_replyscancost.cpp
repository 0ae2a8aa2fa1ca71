// What the parse of a scanned body takes against what the scan said it would take, on the trade and the quote
// schemas: bodies of entries that set every singular field (texts empty, of one byte, past the short-string
// buffer; records nested), lists near the limits, and the largest pages real gateways send. A body that passes
// may take at most half again its estimate at its peak; one refused is parsed without what it was stripped of,
// and that parse is held to the same bound against the limit.

#include "CQuotelinkImp.h"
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
// refused body) and the parse, of a trade body on the heap, of a quote body in the arena the client parses it into.
std::int64_t parsePeak(Schema schema, const std::string &body, const vex::ReplyLimits &limits)
{
    vextest::HeapPeak peak;
    const char *data = body.data();
    int length = int(body.size());
    std::string kept;
    vex::ReplyCheck check;
    std::uint64_t estimate = 0;
    if (!vex::readBeforeParse(replySchema(schema), limits, data, length, kept, check, &estimate))
        return -1;
    bool parsed = false;
    if (schema == Schema::Trade) {
        auto message = std::make_shared<KalMessage>();
        parsed = message->ParseFromArray(data, length);
    } else {
        google::protobuf::Arena arena(CQuotelinkImp::frameArena(length, estimate));
        parsed = google::protobuf::Arena::CreateMessage<MDMessage>(&arena)->ParseFromArray(data, length);
    }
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

class tst_ReplyScanCost : public QObject
{
    Q_OBJECT

private slots:
    void parseTakesAtMostItsEstimate_data();
    void parseTakesAtMostItsEstimate();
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

QTEST_GUILESS_MAIN(tst_ReplyScanCost)
#include "tst_replyscancost.moc"
