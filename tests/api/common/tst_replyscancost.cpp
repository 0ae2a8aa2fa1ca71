// What the parse of a scanned body takes against what the scan said it would take, on the trade and the quote
// schemas: bodies of entries that set every singular field (texts empty, of one byte, past the short-string
// buffer; records nested), lists near the limits, and the largest pages real gateways send. A body that passes
// may take at most half again its estimate at its peak; one refused is parsed without what it was stripped of,
// and that parse is held to the same bound against the limit.

#include "CQuotelinkImp.h"
#include "HeapPeak.h"
#include "KalMDGateway.pb.h"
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

// A body of `count` entries: the body and the schema it is read with.
using BodyMaker = std::function<std::string(int count)>;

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

vex::ReplyLimits limitsOf(qint64 bytes, qint64 items)
{
    vex::ReplyLimits limits;
    limits.maxRecordBytes = quint64(bytes);
    limits.maxListItems = items;
    return limits;
}

std::uint64_t estimateOf(Schema schema, const vex::ReplyLimits &limits, const std::string &body)
{
    vex::ReplyScan scan(replySchema(schema), limits);
    scan.read(body.data(), int(body.size()));
    return scan.estimate();
}

// Entries that take `fill` of the memory limit by the scan's own estimate of an entry.
int entriesFilling(Schema schema, const BodyMaker &make, const vex::ReplyLimits &limits, double fill)
{
    vex::ReplyLimits open = limits;
    open.maxRecordBytes = std::numeric_limits<std::uint64_t>::max() / 2;
    open.maxListItems = std::numeric_limits<std::int64_t>::max() / 2;
    const std::uint64_t base = estimateOf(schema, open, make(1));
    const std::uint64_t perEntry = (estimateOf(schema, open, make(1001)) - base) / 1000;
    return int(fill * double(limits.maxRecordBytes - base) / double(perEntry));
}

// Limits an eighth of the clients' own, so that a body near them parses in a few tens of megabytes: what an entry
// takes against its estimate does not depend on how many there are.
constexpr qint64 kBytes = qint64(32) << 20;
constexpr qint64 kItems = 25000;
// For lists that reach the memory limit first.
constexpr qint64 kManyItems = 200000;

} // namespace

Q_DECLARE_METATYPE(BodyMaker)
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
    QTest::addColumn<BodyMaker>("make");
    QTest::addColumn<int>("count"); // entries; 0: as many as fill the memory limit to `fill`
    QTest::addColumn<double>("fill");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<qint64>("maxItems");
    QTest::addColumn<bool>("passes");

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
    QFETCH(BodyMaker, make);
    QFETCH(int, count);
    QFETCH(double, fill);
    QFETCH(qint64, maxBytes);
    QFETCH(qint64, maxItems);
    QFETCH(bool, passes);
    const vex::ReplyLimits limits = limitsOf(maxBytes, maxItems);
    const std::string body = make(count ? count : entriesFilling(schema, make, limits, fill));
    vex::ReplyScan scan(replySchema(schema), limits);
    QCOMPARE(scan.read(body.data(), int(body.size())), passes);
    QVERIFY(!scan.malformed());
    // A refused body is parsed without what it was stripped of: that parse is held to its own estimate, within
    // the limits.
    const std::string parsed = passes ? body : scan.stripped(body.data(), int(body.size()));
    vex::ReplyScan again(replySchema(schema), limits);
    QVERIFY(again.read(parsed.data(), int(parsed.size())));
    const std::int64_t peak = parsePeak(schema, body, limits);
    QVERIFY(peak >= 0);
    // Besides, whatever the body: the scan's own few hundred bytes and the first block of an arena.
    constexpr double kFixed = 4096;
    QVERIFY2(double(peak) <= 1.5 * double(again.estimate()) + kFixed,
        qPrintable(QStringLiteral("a body of %1 bytes parses to %2 bytes at its peak, estimated %3")
                       .arg(parsed.size())
                       .arg(peak)
                       .arg(again.estimate())));
}

QTEST_GUILESS_MAIN(tst_ReplyScanCost)
#include "tst_replyscancost.moc"
