// What the trade library's receive path takes for a body against what its scan estimated: entries that set every
// singular field (texts empty, of one byte, past the short-string buffer; records nested), lists near the limits,
// and the largest pages a gateway sends.

#include "KalApiGateway.pb.h"
#include "WireRecords.h"
#include "WireScanCost.h"

#include <QtTest>

#include <functional>

using KalMessage = com::halvanesec::trellon::kal::model::KalMessage;
namespace wr = vextest::wirerecords;

namespace {

using vextest::parsecostrows::BodyMaker;
using vextest::parsecostrows::kBytes;
using vextest::parsecostrows::kItems;
using vextest::parsecostrows::kManyItems;

BodyMaker list(const char *reply, const char *entry, int text, int depth)
{
    return [=](int count) { return wr::everySingularList(KalMessage::descriptor(), reply, entry, text, depth, count); };
}

BodyMaker orders(int text, int depth)
{
    return list("QueryEntrustResponse", "InnerEntrustResponse", text, depth);
}

} // namespace

class tst_WireScanCost : public QObject
{
    Q_OBJECT

private slots:
    void parseTakesAtMostItsEstimate_data();
    void parseTakesAtMostItsEstimate();
    void laterOccurrencePastTheLimitKeepsTheEcho();
};

void tst_WireScanCost::parseTakesAtMostItsEstimate_data()
{
    vextest::parsecostrows::addColumns();

    QTest::newRow("orders, texts empty, near the memory limit")
        << orders(0, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders, one-byte texts") << orders(1, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders, texts just past the short-string buffer")
        << orders(16, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders, texts of 40 bytes") << orders(40, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders, records nested four deep") << orders(0, 4) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("orders past the memory limit, refused") << orders(0, 2) << 0 << 1.3 << kBytes << kManyItems << false;
    QTest::newRow("12 lists of 92% of the item limit, texts empty")
        << BodyMaker([](int count) { return wr::shortestLists(KalMessage::descriptor(), 12, count); })
        << int(kItems * 185790 / 200000) << 0.0 << kBytes << kItems << false;
    QTest::newRow("undeclared varints below their limit")
        << BodyMaker([](int count) { return wr::undeclaredFields(-1, count); }) << int(kItems - 1) << 0.0 << kBytes
        << kItems << true;
    QTest::newRow("undeclared texts below their limit")
        << BodyMaker([](int count) { return wr::undeclaredFields(16, count); }) << int(kItems - 1) << 0.0 << kBytes
        << kItems << true;

    // The largest pages a gateway sends pass the library's own limits.
    const qint64 bytes = qint64(vex::ReplyLimits().maxRecordBytes);
    const qint64 items = vex::ReplyLimits().maxListItems;
    QTest::newRow("a page of 1000 orders, every field set") << orders(32, 2) << 1000 << 0.0 << bytes << items << true;
    QTest::newRow("a page of 1000 executions, every field set")
        << list("QueryExecutionResponse", "ExecutionResponse", 32, 2) << 1000 << 0.0 << bytes << items << true;
}

void tst_WireScanCost::parseTakesAtMostItsEstimate()
{
    vextest::checkCurrentRow<KalMessage>();
}

// A reply whose records pass the memory limit, then one more occurrence of it (merged into the first by the
// parser): what is left of it still carries the first occurrence's echo of the request.
void tst_WireScanCost::laterOccurrencePastTheLimitKeepsTheEcho()
{
    KalMessage head;
    head.mutable_queryentrustresponse()->mutable_responseparams()->set_clientseqid("seq-7");
    KalMessage later;
    later.mutable_queryentrustresponse();
    const std::string body = head.SerializeAsString() + orders(0, 2)(2000) + later.SerializeAsString();
    vex::ReplyLimits limits;
    limits.maxRecordBytes = 64 << 10;
    hvlegacy::WireScan scan(limits);
    QVERIFY(!scan.within(KalMessage::descriptor(), body.data(), int(body.size())));
    QVERIFY(!scan.malformed());
    KalMessage left;
    QVERIFY(left.ParseFromString(scan.stripped(KalMessage::descriptor(), body.data(), int(body.size()))));
    QCOMPARE(
        QByteArray::fromStdString(left.queryentrustresponse().responseparams().clientseqid()), QByteArray("seq-7"));
    QCOMPARE(left.queryentrustresponse().innerentrustresponse_size(), 0);
}

QTEST_GUILESS_MAIN(tst_WireScanCost)
#include "tst_wirescancost.moc"
