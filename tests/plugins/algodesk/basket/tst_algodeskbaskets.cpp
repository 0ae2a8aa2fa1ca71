// The basket worker against the loopback trade gateway: the terminal fields of the list query, the basket
// requests and their outcomes, the rows cache, late answers after a time-out, and the worker's thread.

#include "AlgodeskFixture.h"

#include <AlgodeskSignalCenter.h>
#include <FakeSystemInfo.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <basket/AlgoDataManagementThread.h>
#include <basket/PortfolioQueryHelper.h>

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

using algodesk::AlgoDataManagementThread;
using algodesk::InterfaceSummary;
using algodesk::PortfolioQueryHelper;
using algodesk::SubjectInfo;
using algodesk::SubjectInfoTrade;
namespace pb = com::halvanesec::trellon::plenwise::model;
namespace pm = com::halvanesec::trellon::PortfolioManager::protobuf;

// Lets QVariant hold the type, which addColumn and QFETCH need for the lists of interfaces. The
// macro must stand at global scope and before the first use.
Q_DECLARE_METATYPE(algodesk::InterfaceSummary)

namespace {

// Reads up to the terminating zero, so the field must have one.
QString text(const char *field)
{
    return QString::fromUtf8(field);
}

QVector<vexgateway::BasketRow> threeRows()
{
    return { { "600000", "浦发银行", 101, 1000, 2.5, 0.5 }, { "000001", "平安银行", 102, 2000, -2.5, 0.25 },
        { "600036", "招商银行", 101, 300, 1.4, 0.25 } };
}

} // namespace

// A test emits a request on AlgodeskSignalCenter, the worker takes it on its own thread and sends
// it through the VexBizLogic session to m_gateway, and the outcome comes back as a signal that a
// spy records. Hence the QTRY_ waits before results are looked at. Session, worker and m_book are
// shared by all tests, so baskets pile up and checks must not count on an empty book. A test that
// scripts an answer or shortens the time-out puts the normal state back at its end.
class tst_AlgodeskBaskets : public QObject
{
    Q_OBJECT

    vextest::TradeGateway m_gateway { vextest::TradeGateway::Options { true, false } };
    // Taken from the reference that serveBaskets() returns; it is not owned here.
    vexgateway::TradeBaskets *m_book = nullptr;
    // Shared with algodesk::setSystemInfo, so the tests can change the serial and count the reads
    // on the very object the code under test uses.
    std::shared_ptr<vex::FakeSystemInfo> m_system = std::make_shared<vex::FakeSystemInfo>();
    AlgoDataManagementThread *worker() { return AlgoDataManagementThread::GetInstance(); }
    // Calls a worker slot on its own thread and waits for its result.
    template <typename F> auto onWorker(F f)
    {
        // The result is created first and assigned on the worker's thread, so the callable must
        // return a default-constructible value and not void. A callable with nothing to report
        // returns true.
        decltype(f()) result {};
        // Capturing by reference works because the caller is blocked until the call is done. For
        // the same reason the worker must live on another, running thread: on the caller's own
        // thread this would deadlock.
        QMetaObject::invokeMethod(
            worker(), [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
    // The count runs on over all tests, so a test notes it beforehand and compares the difference.
    int requests(int type) const { return m_gateway.receivedCount(type); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void macAddress_data();
    void macAddress();
    void listRequestTerminalFields_data();
    void listRequestTerminalFields();
    void listPublishedAndFailureHint();
    void rowsReadCachedAndConverted();
    void rowsReadFailureAndOtherSources();
    void addRenameDeleteChecked();
    void saveKeepsRowsAndReadsThemBack();
    void lateRowsAnswerIsNotTakenForTheNextBasket();
    void timedOutAddJudgedByTheList();
    void threadStartedOnceAndJoinedWithARequestInFlight();
};

void tst_AlgodeskBaskets::initTestCase()
{
    algodesk::setSystemInfo(m_system);
    m_system->diskSerial = QStringLiteral("  WD-WCC4N0XYZ123 ");
    m_book = &m_gateway.serveBaskets();
    TSTradingUserInfoField user {};
    adtest::setText(user.UserName, "trader1");
    VexBusinessData::GetInstance()->SetLoginAccount(user);
    // OpenSSL takes the certificates it verifies against from this file. It must be set before the
    // session connects, or the gateway's own certificate would not be accepted.
    qputenv("SSL_CERT_FILE", m_gateway.caFile().toLocal8Bit());
    VexBizLogic *session = VexBizLogic::GetInstance();
    session->init(QStringLiteral("127.0.0.1"), QString::number(m_gateway.port()), QString());
    session->connect();
    // Connecting goes on after connect() returns, so the test waits for the status before it
    // starts the worker that sends over this session.
    QVERIFY(QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound()));
    // The gateway answers: a request's wait takes the tests' bound. A test of an answer that never comes sets its own.
    session->SetTimeoutMilliseconds(vextest::waitBound());
    AlgoDataManagementThread::start();
    QVERIFY(AlgoDataManagementThread::isRunning());
}

void tst_AlgodeskBaskets::cleanupTestCase()
{
    // Joins the thread while the gateway is still there, since m_gateway goes only with the test
    // object.
    AlgoDataManagementThread::stop();
}

void tst_AlgodeskBaskets::macAddress_data()
{
    QTest::addColumn<QList<InterfaceSummary>>("interfaces");
    QTest::addColumn<QString>("mac");
    // The first flag says whether the interface is valid, the second whether it is a loopback.
    const InterfaceSummary lo { true, true, "00:00:00:00:00:00" };
    const InterfaceSummary eth { true, false, "52:54:00:12:34:56" };
    const InterfaceSummary invalid { false, false, "52:54:00:AA:BB:CC" };
    // Valid and no loopback, but without a hardware address: the choice must go on to the next
    // interface instead of returning an empty one.
    const InterfaceSummary tunnel { true, false, QString() };
    QTest::newRow("no interfaces") << QList<InterfaceSummary>() << QString();
    QTest::newRow("loopback first is skipped") << QList<InterfaceSummary> { lo, eth } << eth.hardwareAddress;
    QTest::newRow("only a loopback") << QList<InterfaceSummary> { lo } << QString();
    QTest::newRow("invalid and address-less skipped")
        << QList<InterfaceSummary> { invalid, tunnel, eth } << eth.hardwareAddress;
}

void tst_AlgodeskBaskets::macAddress()
{
    QFETCH(QList<InterfaceSummary>, interfaces);
    QFETCH(QString, mac);
    QCOMPARE(algodesk::pickMacAddress(interfaces), mac);
}

void tst_AlgodeskBaskets::listRequestTerminalFields_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("sent");
    QTest::newRow("blanks around the serial dropped") << "  WD-WCC4N0XYZ123 "
                                                      << "WD-WCC4N0XYZ123";
    QTest::newRow("unknown serial sent empty") << ""
                                               << "";
    QTest::newRow("serial cut at 127 bytes") << QString(200, QLatin1Char('S')) << QString(127, QLatin1Char('S'));
    // 63 characters are 189 bytes. After 42 of them one byte of the 127 is left, and a 43rd would
    // end at byte 129, so it is dropped whole.
    QTest::newRow("never cut inside a character")
        << QString(63, QChar(0x76D8)) << QString(42, QChar(0x76D8)); // three bytes each: 42 * 3 = 126
}

void tst_AlgodeskBaskets::listRequestTerminalFields()
{
    QFETCH(QString, serial);
    QFETCH(QString, sent);
    m_system->diskSerial = serial;
    // Setting the source again makes the code forget the serial it kept. Without this call every
    // row after the first would be checked against an earlier serial.
    algodesk::setSystemInfo(m_system);
    const int readsBefore = m_system->reads;
    TSPortfolioInfoParamField request;
    PortfolioQueryHelper::fillListRequest(request);
    PortfolioQueryHelper::fillListRequest(request);
    // Read once and kept: a list query never waits for the system again.
    QCOMPARE(m_system->reads - readsBefore, 1);
    QCOMPARE(text(request.userParam.TermiParam.DiskSequence), sent);
    QCOMPARE(text(request.userParam.UserName), QStringLiteral("trader1"));
    QCOMPARE(request.userParam.TermiParam.ClientType, 1);
    // The test does not fix the address, so it can only check that it is short enough and not that
    // of a loopback.
    QVERIFY(qstrlen(request.userParam.TermiParam.MacAddress) <= 63);
    QVERIFY(text(request.userParam.TermiParam.MacAddress) != QStringLiteral("00:00:00:00:00:00"));
    // The connection id is the current time in seconds. Two seconds of tolerance cover a clock
    // that moves on between filling and checking.
    QVERIFY(
        qAbs(text(request.userParam.TermiParam.ConnectionId).toLongLong() - QDateTime::currentSecsSinceEpoch()) <= 2);
    QCOMPARE(text(request.portfolioInfo.parentId), QStringLiteral("0"));
    QCOMPARE(request.portfolioInfo.typeId, 1);
}

void tst_AlgodeskBaskets::listPublishedAndFailureHint()
{
    const QString id = m_book->addBasket("trader1", "蓝筹", threeRows());
    // A basket of another user, to show that the published list holds only those of the logged-in
    // account.
    m_book->addBasket("someone-else", "别人的");
    QSignalSpy tree(algodesk::AlgodeskSignalCenter::GetInstance(), &algodesk::AlgodeskSignalCenter::basketTreeChanged);
    QSignalSpy info(
        algodesk::AlgodeskSignalCenter::GetInstance(), &algodesk::AlgodeskSignalCenter::sigPortfolioInfoChanged);
    QSignalSpy hints(
        algodesk::AlgodeskSignalCenter::GetInstance(), &algodesk::AlgodeskSignalCenter::showHint_management);
    emit algodesk::AlgodeskSignalCenter::GetInstance()->sigQueryPortfolioInfo();
    QTRY_COMPARE(info.count(), 1);
    // Compared without a wait: by the time the order entry's signal is seen, the tree must have
    // had its own.
    QCOMPARE(tree.count(), 1);
    const auto list = info.at(0).at(0).value<QList<TSPortfolioInfoField>>();
    // Looks for the basket instead of comparing the list, since the book may hold baskets of other
    // tests too.
    QVERIFY(std::any_of(
        list.begin(), list.end(), [&](const TSPortfolioInfoField &b) { return text(b.PortfolioId) == id; }));
    QVERIFY(std::none_of(
        list.begin(), list.end(), [](const TSPortfolioInfoField &b) { return text(b.portfolioName) == "别人的"; }));
    // The sent list query carries the terminal.
    const auto sent = m_gateway.waitForMessage(pb::PortfolioInfoParamQueryMsg);
    QVERIFY(sent);
    QCOMPARE(
        QString::fromStdString(sent->envelope.portfolioinfoparam().userparam().username()), QStringLiteral("trader1"));

    // The reply arrives in time but carries a non-zero return code, which must count as a failure
    // although the exchange itself went well.
    m_gateway.setScript(pb::PortfolioInfoParamQueryMsg, [](const vextest::KalMessage &request) {
        auto reply = vextest::TradeGateway::defaultReply(request);
        reply->mutable_portfolioinforeply()->set_retcode(9);
        return reply;
    });
    QList<TSPortfolioInfoField> out;
    // Called directly to see the return value that the signal path hides. It runs on the worker's
    // thread, and writing to the local list is fine because the caller waits.
    QVERIFY(!onWorker([&] { return PortfolioQueryHelper::instance()->queryPortfolioInfo(out); }));
    QVERIFY(out.isEmpty());
    QTRY_COMPARE(hints.count(), 1);
    QCOMPARE(hints.at(0).at(0).toInt(), 0);
    m_gateway.serveBaskets();
}

void tst_AlgodeskBaskets::rowsReadCachedAndConverted()
{
    const QString id = m_book->addBasket("trader1", "缓存", threeRows());
    auto *hub = algodesk::AlgodeskSignalCenter::GetInstance();
    QSignalSpy page(hub, &algodesk::AlgodeskSignalCenter::basketDetailChanged);
    QSignalSpy entry(hub, &algodesk::AlgodeskSignalCenter::sigPortfolioDetailsChanged);
    const int before = requests(pb::PortfolioDetailParamQueryMsg);
    // The second argument names the receiver: 0 publishes the rows through basketDetailChanged for
    // the management page, 1 through sigPortfolioDetailsChanged for the order entry.
    emit hub->sigQueryPortfolioDetails(id, 0);
    QTRY_COMPARE(page.count(), 1);
    const auto rows = page.at(0).at(0).value<QList<SubjectInfo>>();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(text(rows[0].securityCode), QStringLiteral("600000"));
    QCOMPARE(text(rows[0].securityName), QStringLiteral("浦发银行"));
    QCOMPARE(text(rows[0].extraInfo), id);
    QCOMPARE(rows[0].basketQuantity, 1000);
    QCOMPARE(rows[0].weight, 3); // 2.5 rounds away from zero
    QCOMPARE(rows[1].weight, -3); // and so does -2.5
    // 1.4 goes to 1, so fractions are rounded to the nearest integer and not simply away from
    // zero.
    QCOMPARE(rows[2].weight, 1);
    // The relative weight stays a fraction; only the absolute weight becomes an integer.
    QCOMPARE(rows[0].relativeWeight, 0.5);
    QVERIFY(!rows[0].checked);

    // The gateway's basket changes; the second read answers from the cache, for the order entry this time.
    m_book->addBasket("trader1", "其他");
    emit hub->sigQueryPortfolioDetails(id, 1);
    QTRY_COMPARE(entry.count(), 1);
    // Two reads, one request: the one sent by the first read.
    QCOMPARE(requests(pb::PortfolioDetailParamQueryMsg), before + 1);
    // The order entry gets each code joined with its market by a dot, in the order of the basket's
    // rows.
    QCOMPARE(entry.at(0).at(0).toStringList(), QStringList({ "600000.101", "000001.102", "600036.101" }));
    const auto trades = entry.at(0).at(1).value<QList<SubjectInfoTrade>>();
    QCOMPARE(trades.size(), 3);
    // The side is the sign of the weight: this row has -2.5.
    QCOMPARE(trades[1].side, -1);
    QCOMPARE(trades[1].market, 102);
    // The basket's quantity of 2000 is not taken over as an order quantity.
    QCOMPARE(trades[1].orderQuantity, uint64_t(0));
}

void tst_AlgodeskBaskets::rowsReadFailureAndOtherSources()
{
    auto *hub = algodesk::AlgodeskSignalCenter::GetInstance();
    QSignalSpy hints(hub, &algodesk::AlgodeskSignalCenter::showHint_management);
    QSignalSpy page(hub, &algodesk::AlgodeskSignalCenter::basketDetailChanged);
    emit hub->sigQueryPortfolioDetails(QStringLiteral("no-such-basket"), 0);
    QTRY_COMPARE(hints.count(), 1);
    QCOMPARE(hints.at(0).at(0).toInt(), 7);
    // The page must hear nothing. An empty list published here would look like a basket without
    // rows.
    QCOMPARE(page.count(), 0);

    // An empty basket read for another receiver is still cached; a later page read asks nobody.
    const QString id = m_book->addBasket("trader1", "空组合");
    const int before = requests(pb::PortfolioDetailParamQueryMsg);
    // A receiver other than 0 and 1, so neither spy signal is expected from this read. The call
    // blocks until it is done, so the cache is filled before the page asks.
    onWorker([&] {
        worker()->sendqueryPortfolioDetailReq(id, 5);
        return true;
    });
    emit hub->sigQueryPortfolioDetails(id, 0);
    QTRY_COMPARE(page.count(), 1);
    // An empty basket is a success and is published as an empty list. The cache therefore has to
    // tell "read and empty" from "not read yet".
    QCOMPARE(page.at(0).at(0).value<QList<SubjectInfo>>().size(), 0);
    QCOMPARE(requests(pb::PortfolioDetailParamQueryMsg), before + 1);
}

void tst_AlgodeskBaskets::addRenameDeleteChecked()
{
    // The result carries the kind of request and whether it succeeded. In these tests 1 is a save
    // of rows, 3 an add, 4 a rename and 5 a deletion.
    QSignalSpy results(worker(), &AlgoDataManagementThread::dataManagementResult);
    auto *hub = algodesk::AlgodeskSignalCenter::GetInstance();
    // A name past 63 bytes is cut on a character boundary: 30 characters of three bytes keep 21.
    const QString longName = QString(30, QChar(0x7EC4));
    emit hub->signalsendaddPortfolioInfoReq(longName);
    QTRY_COMPARE(results.count(), 1);
    QCOMPARE(results.at(0), QVariantList({ 3, true }));
    // 21 * 3 = 63 bytes fill the limit exactly; the other nine characters are gone.
    QVERIFY(m_book->basketNames("trader1").contains(QString(21, QChar(0x7EC4))));

    // A duplicate name is refused by the gateway.
    emit hub->signalsendaddPortfolioInfoReq(QString(21, QChar(0x7EC4)));
    QTRY_COMPARE(results.count(), 2);
    QCOMPARE(results.at(1), QVariantList({ 3, false }));

    const QString id = m_book->addBasket("trader1", "改名前", threeRows());
    // Puts the rows into the cache first. Otherwise the check after the deletion would pass even
    // if the cache were left untouched.
    emit hub->sigQueryPortfolioDetails(id, 0);
    // The new name comes first and the id second; both are strings, so the compiler does not
    // notice a swap.
    emit hub->signalsendupdatePortfolioInfoReq(QStringLiteral("改名后"), id);
    QTRY_COMPARE(results.count(), 3);
    QCOMPARE(results.at(2), QVariantList({ 4, true }));
    QVERIFY(m_book->basketNames("trader1").contains(QStringLiteral("改名后")));

    emit hub->signalsenddelPortfolioInfoReq(id);
    QTRY_COMPARE(results.count(), 4);
    QCOMPARE(results.at(3), QVariantList({ 5, true }));
    // Deleting the same id again finds no basket, and the refusal must be reported as a failure.
    emit hub->signalsenddelPortfolioInfoReq(id);
    QTRY_COMPARE(results.count(), 5);
    QCOMPARE(results.at(4), QVariantList({ 5, false }));

    // The cache went with the basket: a read asks the gateway again (and finds nothing).
    QSignalSpy hints(hub, &algodesk::AlgodeskSignalCenter::showHint_management);
    const int before = requests(pb::PortfolioDetailParamQueryMsg);
    emit hub->sigQueryPortfolioDetails(id, 0);
    QTRY_COMPARE(hints.count(), 1);
    QVERIFY(requests(pb::PortfolioDetailParamQueryMsg) > before);
}

void tst_AlgodeskBaskets::saveKeepsRowsAndReadsThemBack()
{
    const QString id = m_book->addBasket("trader1", "保存", threeRows());
    QSignalSpy results(worker(), &AlgoDataManagementThread::dataManagementResult);
    auto *hub = algodesk::AlgodeskSignalCenter::GetInstance();
    QList<SubjectInfo> rows;
    for (const auto &r : { adtest::row("601398", 101, 5000, 7), adtest::row("000001", 102, 100, 3) }) {
        SubjectInfo s;
        // Copies the leading fields up to checked from the fixture's row type. This holds only
        // while both structs begin with the same fields in the same order. The casts to void
        // pointers keep the compiler from warning about a raw copy into a class type.
        std::memcpy(static_cast<void *>(&s), static_cast<const void *>(&r), offsetof(SubjectInfo, checked));
        rows << s;
    }
    emit hub->signalsendupdatePortfolioDetailReq(QVariant::fromValue(rows), id);
    QTRY_COMPARE(results.count(), 1);
    QCOMPARE(results.at(0), QVariantList({ 1, true }));
    // A save replaces the whole table: the three rows from before are gone, not added to.
    QCOMPARE(m_book->rows("trader1", id).size(), 2);
    QCOMPARE(m_book->rows("trader1", id).at(0).absoluteWeight, 7.0);

    // Read from the saved rows: no basket id in them, nothing asked.
    QSignalSpy page(hub, &algodesk::AlgodeskSignalCenter::basketDetailChanged);
    const int before = requests(pb::PortfolioDetailParamQueryMsg);
    emit hub->sigQueryPortfolioDetails(id, 0);
    QTRY_COMPARE(page.count(), 1);
    const auto cached = page.at(0).at(0).value<QList<SubjectInfo>>();
    QCOMPARE(cached.size(), 2);
    QCOMPARE(text(cached[0].securityCode), QStringLiteral("601398"));
    QVERIFY(text(cached[0].extraInfo).isEmpty());
    QCOMPARE(requests(pb::PortfolioDetailParamQueryMsg), before);

    // An empty list saves as an empty basket; a value that is no row list counts as one.
    emit hub->signalsendupdatePortfolioDetailReq(QVariant(42), id);
    QTRY_COMPARE(results.count(), 2);
    QCOMPARE(results.at(1), QVariantList({ 1, true }));
    QVERIFY(m_book->rows("trader1", id).isEmpty());
}

// The first read of basket A times out; its late answer arrives while basket B is read and is not taken for B.
void tst_AlgodeskBaskets::lateRowsAnswerIsNotTakenForTheNextBasket()
{
    const QString a = m_book->addBasket("trader1", "甲", threeRows());
    const QString b = m_book->addBasket("trader1", "乙", { { "601398", "工商银行", 101, 800, 1, 1 } });
    // Empty until the first request comes, then holding A's answer. The shared pointer keeps this
    // state alive for the script, which outlives a single call.
    std::shared_ptr<std::optional<vextest::KalMessage>> heldBack
        = std::make_shared<std::optional<vextest::KalMessage>>();
    vexgateway::TradeBaskets *book = m_book;
    vextest::TradeGateway *gateway = &m_gateway;
    m_gateway.setScript(
        pb::PortfolioDetailParamQueryMsg, [book, gateway, heldBack](const vextest::KalMessage &request) {
            // The answer is worked out for every request, also the one that is met with silence,
            // so that there is a real answer for A to send late.
            std::optional<vextest::KalMessage> answer = book->answer(request);
            if (!*heldBack) {
                *heldBack = answer; // silent now: the client times out
                return std::optional<vextest::KalMessage>();
            }
            if (heldBack->has_value()) {
                gateway->send(**heldBack); // the late answer first
                heldBack->value().Clear();
            }
            return answer;
        });
    // Short only for the read that has to fail. It is raised again before B is read, so that a
    // slow machine does not let B time out too.
    VexBizLogic::GetInstance()->SetTimeoutMilliseconds(300);
    auto *hub = algodesk::AlgodeskSignalCenter::GetInstance();
    QSignalSpy entry(hub, &algodesk::AlgodeskSignalCenter::sigPortfolioDetailsChanged);
    QSignalSpy hints(hub, &algodesk::AlgodeskSignalCenter::showHint_management);
    emit hub->sigQueryPortfolioDetails(a, 1);
    // The hint shows that the client has given up on A. Only then may B be asked, or A's answer
    // would not be late.
    QTRY_COMPARE(hints.count(), 1);
    VexBizLogic::GetInstance()->SetTimeoutMilliseconds(vextest::waitBound());
    emit hub->sigQueryPortfolioDetails(b, 1);
    QTRY_COMPARE(entry.count(), 1);
    // B has one row. Pairing answers with requests by order of arrival would give A's three codes
    // here, starting with 600000.101.
    QCOMPARE(entry.at(0).at(0).toStringList(), QStringList({ "601398.101" }));
    m_gateway.serveBaskets();
}

// An add whose answer never comes: the list read afterwards shows whether it went through.
void tst_AlgodeskBaskets::timedOutAddJudgedByTheList()
{
    vexgateway::TradeBaskets *book = m_book;
    // Only the add is scripted. The list query is still answered from the book, which already
    // holds the new basket, and that answer has to come within the short time-out as well.
    m_gateway.setScript(pb::PortfolioInfoParamAddMsg, [book](const vextest::KalMessage &request) {
        book->answer(request); // done, but the answer is lost
        return std::optional<vextest::KalMessage>();
    });
    VexBizLogic::GetInstance()->SetTimeoutMilliseconds(300);
    QSignalSpy results(worker(), &AlgoDataManagementThread::dataManagementResult);
    emit algodesk::AlgodeskSignalCenter::GetInstance()->signalsendaddPortfolioInfoReq(QStringLiteral("丢失的应答"));
    QTRY_COMPARE(results.count(), 1);
    // Reported as a success although the add itself timed out, because its name is in the list.
    QCOMPARE(results.at(0), QVariantList({ 3, true }));
    VexBizLogic::GetInstance()->SetTimeoutMilliseconds(vextest::waitBound());
    m_gateway.serveBaskets();
}

void tst_AlgodeskBaskets::threadStartedOnceAndJoinedWithARequestInFlight()
{
    QThread *thread = AlgoDataManagementThread::workerThread();
    // A second start must leave the running thread as it is: same thread object, and the worker
    // still living on it.
    AlgoDataManagementThread::start(); // a second desk page
    QCOMPARE(AlgoDataManagementThread::workerThread(), thread);
    QCOMPARE(worker()->thread(), thread);

    // The list query gets no answer, which keeps the worker busy until the time-out.
    m_gateway.setScript(pb::PortfolioInfoParamQueryMsg,
        [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
    // Long enough for stop() to fall into the wait, short enough for the join to end soon.
    VexBizLogic::GetInstance()->SetTimeoutMilliseconds(500);
    const int before = requests(pb::PortfolioInfoParamQueryMsg);
    emit algodesk::AlgodeskSignalCenter::GetInstance()->sigQueryPortfolioInfo();
    // Waits until the gateway has the request. Stopping any earlier could hit the worker before it
    // sent anything, and the case would not be tested.
    QTRY_COMPARE(requests(pb::PortfolioInfoParamQueryMsg), before + 1);
    AlgoDataManagementThread::stop();
    QVERIFY(!AlgoDataManagementThread::isRunning());
    // Checked without a wait: stop() may return only once the thread has really ended, even with a
    // request in flight.
    QVERIFY(thread->isFinished());
    // The worker object is back on the caller's thread. Left on the ended one, it would have no
    // event loop to deliver its queued calls.
    QCOMPARE(worker()->thread(), QThread::currentThread());

    AlgoDataManagementThread::start();
    QVERIFY(AlgoDataManagementThread::isRunning());
    // The same QThread object is started again, which Qt allows once it has finished, so a pointer
    // kept from before stays valid.
    QCOMPARE(AlgoDataManagementThread::workerThread(), thread);
    VexBizLogic::GetInstance()->SetTimeoutMilliseconds(vextest::waitBound());
    m_gateway.serveBaskets();
}

QTEST_MAIN(tst_AlgodeskBaskets)
#include "tst_algodeskbaskets.moc"
