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

using BodyMaker = std::function<std::string(int count)>;

BodyMaker records(int text, int depth)
{
    return [=](int count) {
        return wr::everySingularList(
            MDMessage::descriptor(), "MDRecordsQueryReply", "SecurityRecord", text, depth, count);
    };
}

// Limits an eighth of the library's own, so that a body near them parses in a few tens of megabytes.
constexpr qint64 kBytes = qint64(32) << 20;
constexpr qint64 kItems = 25000;
constexpr qint64 kManyItems = 200000;

} // namespace

Q_DECLARE_METATYPE(BodyMaker)

class tst_MdWireScanCost : public QObject
{
    Q_OBJECT

private slots:
    void parseTakesAtMostItsEstimate_data();
    void parseTakesAtMostItsEstimate();
};

void tst_MdWireScanCost::parseTakesAtMostItsEstimate_data()
{
    QTest::addColumn<BodyMaker>("make");
    QTest::addColumn<int>("count"); // entries; 0: as many as fill the memory limit to `fill`
    QTest::addColumn<double>("fill");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<qint64>("maxItems");
    QTest::addColumn<bool>("passes");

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
    QFETCH(BodyMaker, make);
    QFETCH(int, count);
    QFETCH(double, fill);
    QFETCH(qint64, maxBytes);
    QFETCH(qint64, maxItems);
    QFETCH(bool, passes);
    vex::ReplyLimits limits;
    limits.maxRecordBytes = quint64(maxBytes);
    limits.maxListItems = maxItems;
    const std::string body = make(count ? count : vextest::entriesFilling<MDMessage>(make, limits, fill));
    vextest::checkParseWithinEstimate<MDMessage>(body, limits, passes);
}

QTEST_GUILESS_MAIN(tst_MdWireScanCost)
#include "tst_mdwirescancost.moc"
