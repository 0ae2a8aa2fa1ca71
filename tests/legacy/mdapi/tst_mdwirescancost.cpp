// What the market-data library's receive path takes for a body against what its scan estimated: records that set
// every singular field, records holding only empty sub-records, lists near the limits, and the largest records
// reply a gateway sends.

#include "MDGateway.pb.h"
#include "WireRecords.h"
#include "WireScanCost.h"

#include <QtTest>

#include <functional>

using MDMessage = com::halvanesec::mdc::model::gateway::MDMessage;
namespace wr = vextest::wirerecords;

namespace {

using vextest::parsecostrows::BodyMaker;
using vextest::parsecostrows::kBytes;
using vextest::parsecostrows::kItems;
using vextest::parsecostrows::kManyItems;

BodyMaker records(int text, int depth)
{
    return [=](int count) {
        return wr::everySingularList(
            MDMessage::descriptor(), "MDRecordsQueryReply", "SecurityRecord", text, depth, count);
    };
}

} // namespace

class tst_MdWireScanCost : public QObject
{
    Q_OBJECT

private slots:
    void parseTakesAtMostItsEstimate_data();
    void parseTakesAtMostItsEstimate();
};

void tst_MdWireScanCost::parseTakesAtMostItsEstimate_data()
{
    vextest::parsecostrows::addColumns();

    QTest::newRow("records, texts empty, near the memory limit")
        << records(0, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("records, texts just past the short-string buffer")
        << records(16, 2) << 0 << 0.95 << kBytes << kManyItems << true;
    QTest::newRow("records past the memory limit, refused")
        << records(1, 2) << 0 << 1.3 << kBytes << kManyItems << false;
    QTest::newRow("records with five empty sub-records") << BodyMaker([](int count) {
        return wr::emptyRecordsList(MDMessage::descriptor(), "MDRecordsQueryReply", "SecurityRecord",
            { "StockRecord", "BondRecord", "FundRecord", "IndexRecord", "OptionRecord" }, count);
    }) << int(kItems * 160000 / 200000) << 0.0 << kBytes << kItems
                                                         << false;

    // The largest records reply a gateway sends passes the library's own limits.
    QTest::newRow("20000 records, every field set")
        << records(32, 2) << 20000 << 0.0 << qint64(vex::ReplyLimits().maxRecordBytes)
        << qint64(vex::ReplyLimits().maxListItems) << true;
}

void tst_MdWireScanCost::parseTakesAtMostItsEstimate()
{
    vextest::checkCurrentRow<MDMessage>();
}

QTEST_GUILESS_MAIN(tst_MdWireScanCost)
#include "tst_mdwirescancost.moc"
