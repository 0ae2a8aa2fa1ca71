// hvmdapi against its loopback gateway over real TCP on 127.0.0.1: the lifecycle and its misuse, the requests
// on the wire, every kind of received frame, the records and their arrays, delivery order, a dropped link, TLS
// and the bound of the callback queue.

#include "CQuotelink.h"
#include "HeapSampler.h"
#include "HostileBodies.h"
#include "HvLogModule.h"
#include "LegacyMdGateway.h"
#include "LogCapture.h"
#include "RecordingMdSpi.h"

#include <spdlog/sinks/base_sink.h>

#include <QtTest>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

using vextest::LegacyMdGateway;
using vextest::WirePiece;

namespace {

struct ClientDeleter
{
    void operator()(CQuotelink *client) const { destroyQuotelink(client); }
};
using Client = std::unique_ptr<CQuotelink, ClientDeleter>;

Client newClient()
{
    return Client(CQuotelink::createQuotelink());
}

using vextest::linesWith;

// A client connected to `gw` with `spi` registered and the callback queue's bound set (0: the default); null when
// it did not connect.
Client connectedClient(LegacyMdGateway &gw, RecordingMdSpi &spi, quint64 bound = 0)
{
    Client client = newClient();
    setQuotelinkQueueBound(client.get(), bound);
    client->registerSpi(&spi);
    client->init("127.0.0.1", gw.port());
    client->connect(false, false);
    if (!QTest::qWaitFor([&] { return spi.count("connected") == 1; }, vextest::waitBound()))
        return nullptr;
    return client;
}

// A subscription reply to "r<tag>" with `items` empty entries in its list of granted types: within the limits,
// two bytes each on the wire and many times that once parsed.
QByteArray subscribeReply(int tag, int items)
{
    const int kReply = 104; // MDMessage.MDGwSubscribeReply, its .authSubscribe 5
    return vextest::wire::body(
        LegacyMdGateway::envelope(
            QString("MessageType: MDGwSubscribeReplyMsg MDGwSubscribeReply { userId: \"r%1\" }").arg(tag)),
        { WirePiece { { kReply }, 5, true, 2 * items } });
}

QByteArray sentinel()
{
    return LegacyMdGateway::envelope(
        QStringLiteral("MessageType: MDGwLogoutReplyMsg MDGwLogoutReply { userId: \"end\" }"));
}

SMDGwLoginReq loginReq(const char *user, const char *password)
{
    SMDGwLoginReq req;
    std::memset(&req, 0, sizeof req);
    std::strncpy(req.userId, user, sizeof req.userId - 1);
    std::strncpy(req.password, password, sizeof req.password - 1);
    return req;
}

// The message of `kind` the gateway received as its n-th, parsed.
std::unique_ptr<google::protobuf::Message> request(LegacyMdGateway &gw, int kind, int index = 0)
{
    const QList<QByteArray> bodies = gw.received(kind);
    return index < bodies.size() ? LegacyMdGateway::parse(bodies.at(index)) : nullptr;
}

QByteArray payloadHex(const google::protobuf::Message &envelope, const char *field)
{
    const auto *f = envelope.GetDescriptor()->FindFieldByName(field);
    const std::string bytes = envelope.GetReflection()->GetMessage(envelope, f).SerializeAsString();
    return QByteArray(bytes.data(), int(bytes.size())).toHex(' ').toUpper();
}

} // namespace

class tst_mdapiclient : public QObject
{
    Q_OBJECT

private:
    // A client connected to `gw` with `spi` registered.
    Client connected(LegacyMdGateway &gw, RecordingMdSpi &spi, bool tls = false)
    {
        Client client = newClient();
        if (tls) {
            SMDGwSettings settings {};
            std::strncpy(settings.caFile, gw.caFile().toLocal8Bit().constData(), sizeof settings.caFile - 1);
            setQuotelinkSettings(client.get(), &settings);
        }
        client->registerSpi(&spi);
        client->init("127.0.0.1", gw.port());
        client->connect(false, tls);
        if (!QTest::qWaitFor([&] { return spi.count("connected") == 1; }, vextest::waitBound()))
            return nullptr;
        return client;
    }

    // Sends `body` and then the sentinel, and waits for the sentinel: whatever `body` causes has happened.
    bool deliver(LegacyMdGateway &gw, RecordingMdSpi &spi, const QByteArray &body, int frameType = -1)
    {
        const int before = spi.count("logout:end");
        if (frameType >= 0 || !body.isEmpty())
            gw.send(body, frameType);
        gw.send(sentinel());
        return QTest::qWaitFor([&] { return spi.count("logout:end") == before + 1; }, vextest::waitBound());
    }

private slots:
    void addresses_data();
    void addresses();
    void lifecycle();
    void missingCallbackObject();
    void subscriptionFilter_data();
    void subscriptionFilter();
    void requestsOnTheWire();
    void loginCipher_data();
    void loginCipher();
    void receive_data();
    void receive();
    void records();
    void orderAndRequestsFromCallbacks();
    void droppedLink();
    void tls();
    void untrustedCertificate();
    void boundedQueue();
    void queueBoundCountsParsedSize();
    void replyFloodsWaitWithinTheQueueBound_data();
    void replyFloodsWaitWithinTheQueueBound();
    void releaseWhileTheReadingIsHeldBack();
    void requestsFromACallbackWhileTheReadingIsHeldBack();
    void requestDroppedByTheTransportIsNotReportedSent();
    void hostileFrames_data();
    void hostileFrames();
};

void tst_mdapiclient::addresses_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("outcome"); // connected, disconnected or refused

    QTest::newRow("host:port connects") << QStringList { "127.0.0.1:%1" } << "connected";
    QTest::newRow("host::port connects (empty piece dropped)") << QStringList { "127.0.0.1::%1" } << "connected";
    QTest::newRow(":port refused") << QStringList { ":%1" } << "refused";
    QTest::newRow("host alone refused") << QStringList { "127.0.0.1" } << "refused";
    QTest::newRow("three pieces refused") << QStringList { "a:b:c" } << "refused";
    QTest::newRow("port x gives 0 and fails") << QStringList { "127.0.0.1:x" } << "disconnected";
    QTest::newRow("empty list gives an empty address") << QStringList {} << "disconnected";
}

void tst_mdapiclient::addresses()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, outcome);
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = newClient();
    client->registerSpi(&spi);
    std::vector<std::string> list;
    for (const QString &e : entries)
        list.push_back(e.contains("%1") ? e.arg(gw.port()).toStdString() : e.toStdString());
    client->init(list);
    if (outcome == "refused") {
        try {
            client->connect(false, false);
            QFAIL("connect accepted a malformed entry");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QString(e.what()), QString("invalid of argument : address or port"));
        }
        return;
    }
    client->connect(false, false);
    QTRY_COMPARE(spi.count(outcome), 1);
    QCOMPARE(spi.events().size(), 1);
}

void tst_mdapiclient::lifecycle()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = newClient();
    const SMDGwLoginReq req = loginReq("u1", "pw");
    SMDGwSubscribeReq sub {};

    auto expectDomain = [&](const std::function<void()> &call) {
        try {
            call();
            return false;
        } catch (const std::domain_error &e) {
            return QString(e.what()) == "netHandle is nullptr";
        }
    };
    auto allRefused = [&] {
        return expectDomain([&] { client->connect(false, false); }) && expectDomain([&] { client->login(&req); })
            && expectDomain([&] { client->logout("u1"); }) && expectDomain([&] { client->subscribe(&sub); })
            && expectDomain([&] { client->cancelSubscribe("u1"); });
    };
    QVERIFY(allRefused()); // before init
    QVERIFY_EXCEPTION_THROWN(client->registerSpi(nullptr), std::invalid_argument);
    client->release(); // never initialised: no effect
    QVERIFY_EXCEPTION_THROWN(client->init("", 7000), std::invalid_argument);

    client->registerSpi(&spi);
    client->init("127.0.0.1", 0); // port 0 is accepted: its text is not empty
    client->init("127.0.0.1", gw.port()); // a second init keeps the transport and the callback thread
    client->connect(false, false);
    QTRY_COMPARE(spi.count("connected"), 1);
    QCOMPARE(client->login(&req), 0);
    QVERIFY(gw.waitForRequest(301));
    QTRY_COMPARE(spi.count("login:u1"), 1);

    client->release();
    client->release();
    QVERIFY(allRefused()); // after release

    // init starts over, with the address still held.
    client->registerSpi(&spi);
    client->init("127.0.0.1", gw.port());
    client->connect(false, false);
    QTRY_COMPARE(spi.count("connected"), 2);
    destroyQuotelink(nullptr);
}

void tst_mdapiclient::missingCallbackObject()
{
    LegacyMdGateway gw;
    Client client = newClient();
    client->init("127.0.0.1", gw.port());
    client->connect(false, false);
    QVERIFY(gw.peer().waitForConnections(1));
    gw.send(LegacyMdGateway::snapshot("600000", 1, 1));
    SMDGwDropCounts counts {};
    // onConnected and the snapshot had nobody to go to: dropped and counted, the client stays up.
    QTRY_VERIFY(getQuotelinkDropCounts(client.get(), &counts) == 1 && counts.noSpi == 2);
    QCOMPARE(getQuotelinkDropCounts(nullptr, &counts), 0);
}

void tst_mdapiclient::subscriptionFilter_data()
{
    QTest::addColumn<QList<QList<int>>>("items");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QByteArray>("expected"); // MDGwSubscribeReq as written

    QTest::newRow("nothing but userId") << QList<QList<int>> {} << QStringList {} << QByteArray("0A 02 75 31");
    QTest::newRow("XSHE snapshot level two stock copied") << QList<QList<int>> { { 102, 1, 2, 2 } } << QStringList {}
                                                          << QByteArray("0A 02 75 31 12 08 08 66 10 01 18 02 20 02");
    QTest::newRow("source 103, record 4, level 3, type 5 give an empty entry")
        << QList<QList<int>> { { 103, 4, 3, 5 } } << QStringList {} << QByteArray("0A 02 75 31 12 00");
    QTest::newRow("each field filtered alone")
        << QList<QList<int>> { { 101, 4, 1, 5 } } << QStringList {} << QByteArray("0A 02 75 31 12 04 08 65 18 01");
    QTest::newRow("ids in order, an empty one kept")
        << QList<QList<int>> {} << QStringList { "600000", "", "1" }
        << QByteArray("0A 02 75 31 1A 06 36 30 30 30 30 30 1A 00 1A 01 31");
}

void tst_mdapiclient::subscriptionFilter()
{
    QFETCH(QList<QList<int>>, items);
    QFETCH(QStringList, ids);
    QFETCH(QByteArray, expected);
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connected(gw, spi);
    QVERIFY(client);

    std::vector<SMDGwSubscribeItem> entries;
    for (const QList<int> &i : items)
        entries.push_back({ i.at(0), i.at(1), i.at(2), i.at(3) });
    std::vector<char[64]> securityIds(size_t(ids.size()));
    for (int i = 0; i < ids.size(); ++i) {
        std::memset(securityIds[size_t(i)], 0, 64);
        std::strncpy(securityIds[size_t(i)], ids.at(i).toLatin1().constData(), 63);
    }
    SMDGwSubscribeReq req {};
    std::strcpy(req.userId, "u1");
    req.subscribeTypeCount = uint32_t(entries.size());
    req.subscribeTypes = entries.data();
    req.securityIdCount = uint32_t(securityIds.size());
    req.securityIds = securityIds.data();
    QCOMPARE(client->subscribe(&req), 0);
    QVERIFY(gw.waitForRequest(303));
    auto envelope = request(gw, 303);
    QVERIFY(envelope);
    QCOMPARE(payloadHex(*envelope, "MDGwSubscribeReq"), expected);
    QTRY_COMPARE(spi.count("subscribe:u1"), 1);
}

void tst_mdapiclient::requestsOnTheWire()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connected(gw, spi);
    QVERIFY(client);
    client->cancelSubscribe("abc");
    client->logout("abc");
    QVERIFY(gw.waitForRequest(305) && gw.waitForRequest(307));
    // One envelope each: the kind and the one payload field, no terminal information.
    QCOMPARE(gw.received(305).at(0).toHex(' ').toUpper(), QByteArray("08 B1 02 CA 06 05 0A 03 61 62 63"));
    QCOMPARE(gw.received(307).at(0).toHex(' ').toUpper(), QByteArray("08 B3 02 DA 06 05 0A 03 61 62 63"));
    const QList<vextest::PeerFrame> frames = gw.peer().frames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).type, 305);
    QCOMPARE(frames.at(1).type, 307);
    QTRY_COMPARE(spi.count("logout:abc"), 1);
    QCOMPARE(spi.count("cancel:abc"), 1);
    QCOMPARE(spi.replies.at(0).sysDate, "20260105");
}

void tst_mdapiclient::loginCipher_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("key"); // empty: the default
    QTest::addColumn<QString>("sent");

    QTest::newRow("demo password") << QByteArray("demo123") << QByteArray() << "hTiMbxZu0Sf0rlZYbYr8Rw==";
    QTest::newRow("empty password gives a whole pad block")
        << QByteArray() << QByteArray() << "tBz1qPxJdOIoECo+vSp23A==";
    QTest::newRow("sixteen characters take two blocks")
        << QByteArray("0123456789abcdef") << QByteArray() << "vPFz9r79KlI9pR3yRc7yyJcz+6zXmLQVXDzgV3LvMAs=";
    QTest::newRow("a key from the settings") << QByteArray("demo123") << QByteArray("0000000000000000") << "";
}

void tst_mdapiclient::loginCipher()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, key);
    QFETCH(QString, sent);
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connected(gw, spi);
    QVERIFY(client);
    if (!key.isEmpty()) {
        SMDGwSettings settings {};
        std::memcpy(settings.cipherKey, key.constData(), 16);
        std::memcpy(settings.cipherIv, "5B3D7F19E2C4A680", 16);
        QCOMPARE(setQuotelinkSettings(client.get(), &settings), 1);
        std::memcpy(settings.cipherKey, "short", 6);
        QCOMPARE(setQuotelinkSettings(client.get(), &settings), 0); // refused, the applied key stays
    }
    const SMDGwLoginReq req = loginReq("trader", password.constData());
    QCOMPARE(client->login(&req), 0);
    QVERIFY(gw.waitForRequest(301));
    auto envelope = request(gw, 301);
    QVERIFY(envelope);
    QCOMPARE(LegacyMdGateway::field(*envelope, "MDGwLoginReq.userId"), QString("trader"));
    const QString cipher = LegacyMdGateway::field(*envelope, "MDGwLoginReq.password");
    if (sent.isEmpty())
        QVERIFY(cipher != "hTiMbxZu0Sf0rlZYbYr8Rw==" && !cipher.isEmpty());
    else
        QCOMPARE(cipher, sent);
    QVERIFY(!gw.received(301).at(0).contains(password.isEmpty() ? QByteArray("\x01\x02") : password));
    QVERIFY(LegacyMdGateway::field(*envelope, "MDGwLoginReq.TermiParam.ClientType").isEmpty());
    QTRY_COMPARE(spi.count("login:trader"), 1);
}

void tst_mdapiclient::receive_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("frameType"); // -1: the body's MessageType
    QTest::addColumn<QString>("event"); // what reaches the callbacks; empty: nothing

    const QString push = "MessageType: MDRecordPushMsg MDRecordPush { record { RecordType: %1 SecurityID: \"s\" } }";
    QTest::newRow("205 snapshot") << LegacyMdGateway::envelope(push.arg(1)) << -1 << "snapshot:s";
    QTest::newRow("205 transaction") << LegacyMdGateway::envelope(push.arg(2)) << -1 << "tick2:s";
    QTest::newRow("205 commission") << LegacyMdGateway::envelope(push.arg(3)) << -1 << "tick3:s";
    QTest::newRow("205 KLine record dropped") << LegacyMdGateway::envelope(push.arg(4)) << -1 << "";
    QTest::newRow("205 record type 0 dropped") << LegacyMdGateway::envelope(push.arg(0)) << -1 << "";
    QTest::newRow("205 without record dropped")
        << LegacyMdGateway::envelope("MessageType: MDRecordPushMsg MDRecordPush { }") << -1 << "";
    QTest::newRow("205 without payload dropped")
        << LegacyMdGateway::envelope("MessageType: MDRecordPushMsg") << -1 << "";
    QTest::newRow("208 heartbeat reaches nobody") << LegacyMdGateway::heartbeat() << -1 << "";
    QTest::newRow("202 dropped") << LegacyMdGateway::envelope("MessageType: MDLoginReplyMsg MDLoginReply { }") << -1
                                 << "";
    QTest::newRow("204 dropped") << LegacyMdGateway::envelope("MessageType: MDSubscribeReplyMsg") << -1 << "";
    QTest::newRow("302 without payload") << LegacyMdGateway::envelope("MessageType: MDGwLoginReplyMsg") << -1
                                         << "login:";
    QTest::newRow("304 without payload") << LegacyMdGateway::envelope("MessageType: MDGwSubscribeReplyMsg") << -1
                                         << "subscribe:";
    QTest::newRow("306 without payload") << LegacyMdGateway::envelope("MessageType: MDGwCancelSubscribeReplyMsg") << -1
                                         << "cancel:";
    QTest::newRow("308 without payload") << LegacyMdGateway::envelope("MessageType: MDGwLogoutReplyMsg") << -1
                                         << "logout:";
    QTest::newRow("kind 209 dropped") << QByteArray::fromHex("08D101") << 209 << "";
    QTest::newRow("kind -1 dropped") << QByteArray::fromHex("08FFFFFFFFFFFFFFFFFF01") << 301 << "";
    QTest::newRow("empty body dropped") << QByteArray() << 302 << "";
    QTest::newRow("garbage dropped") << QByteArray("\xff\xff\xff", 3) << 302 << "";
    QTest::newRow("kind sent by the client itself dropped")
        << LegacyMdGateway::envelope("MessageType: MDGwLoginReqMsg MDGwLoginReq { userId: \"x\" }") << -1 << "";
    QTest::newRow("invalid UTF-8 in the push result dropped") << LegacyMdGateway::envelope(
        "MessageType: MDRecordPushMsg MDRecordPush { result { err_message: \"\\377\" }"
        " record { RecordType: Snapshot } }") << -1 << "";
}

void tst_mdapiclient::receive()
{
    QFETCH(QByteArray, body);
    QFETCH(int, frameType);
    QFETCH(QString, event);
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connected(gw, spi);
    QVERIFY(client);
    QVERIFY(deliver(gw, spi, body, frameType));
    QStringList expected { "connected" };
    if (!event.isEmpty())
        expected << event;
    expected << "logout:end";
    QCOMPARE(spi.events(), expected);
    if (event == "login:") {
        const SMDGwLoginReply &r = spi.loginReplies.at(0);
        QVERIFY(r.sysDate[0] == 0 && r.userId[0] == 0 && r.errMsg[0] == 0 && r.retValue == 0 && r.loginStatus == 0);
    }
}

void tst_mdapiclient::records()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connected(gw, spi);
    QVERIFY(client);
    const QString longId(70, 'A');
    const QString longError(3000, 'e');
    gw.send(LegacyMdGateway::snapshot(longId, 10, 5, 7));
    gw.send(LegacyMdGateway::envelope("MessageType: MDRecordPushMsg MDRecordPush { record { RecordType: Snapshot"
                                      " TradingPhaseCode: \"ABCDEFGH\" SecuritySwitch { Key: 3 Value: true }"
                                      " SecuritySwitch { Key: 9 } IndexRecord { LastPx: 3000.5 } } }"));
    gw.send(
        LegacyMdGateway::envelope("MessageType: MDRecordPushMsg MDRecordPush { record { RecordType: Commission"
                                  " CommissionRecord { Price: 10.4 OrderQty: 500 Side: \"1\" OrdType: \"2\" } } }"));
    gw.send(LegacyMdGateway::envelope(QString("MessageType: MDGwLoginReplyMsg MDGwLoginReply { userId: \"u\""
                                              " retValue: 5 loginStatus: 2 sysDate: \"20260105\" errMsg: \"%1\" }")
                                          .arg(longError)));
    QVERIFY(deliver(gw, spi, QByteArray()));

    QCOMPARE(spi.snapshots.size(), 2);
    const CopiedSnapshot &book = spi.snapshots.at(0);
    QCOMPARE(QByteArray(book.record.SecurityID), QByteArray(63, 'A'));
    QCOMPARE(book.record.ret_value, 7u);
    QCOMPARE(int(book.bids.size()), 10);
    QCOMPARE(int(book.asks.size()), 10);
    QCOMPARE(book.bids.at(0).details, (std::vector<double> { 100, 200, 300, 400, 500 }));
    QCOMPARE(book.asks.at(9).details, (std::vector<double> { 200, 400, 600, 800, 1000 }));
    QCOMPARE(book.bids.at(9).price, 10.0 - 0.09);
    QCOMPARE(book.record.stock.LastPx, 10.0);
    QCOMPARE(book.record.bond.bidCount, 0); // a stock: bond, fund and index blocks stay zero
    QCOMPARE(book.record.fund.LastPx, 0.0);
    QCOMPARE(book.record.index.LastPx, 0.0);
    QCOMPARE(book.record.SecurityType, 2);

    const CopiedSnapshot &other = spi.snapshots.at(1);
    QCOMPARE(QByteArray(other.record.TradingPhaseCode), QByteArray("ABC"));
    QCOMPARE(other.record.switchCount, 2);
    QCOMPARE(other.record.index.LastPx, 3000.5);
    QCOMPARE(other.record.stock.bidCount, 0);

    QCOMPARE(spi.ticks.size(), 1);
    const SMDGwTickRecord &tick = spi.ticks.at(0);
    QCOMPARE(tick.RecordType, 3);
    QCOMPARE(tick.commission.OrderQty, 500.0);
    QCOMPARE(QByteArray(tick.commission.OrdType), QByteArray("2"));
    QCOMPARE(tick.transaction.ApplSeqNum, 0); // no transaction: its block is zero
    QCOMPARE(tick.transaction.TradePrice, 0.0);

    const SMDGwLoginReply &login = spi.loginReplies.at(0);
    QCOMPARE(int(std::strlen(login.errMsg)), 2047);
    QCOMPARE(login.retValue, 5u);
    QCOMPARE(login.loginStatus, 2u);
}

void tst_mdapiclient::orderAndRequestsFromCallbacks()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connected(gw, spi);
    QVERIFY(client);
    CQuotelink *raw = client.get();
    spi.afterLogin = [raw] {
        SMDGwSubscribeReq req {};
        std::strcpy(req.userId, "from-callback");
        raw->subscribe(&req);
    };
    QStringList expected { "connected" };
    for (int i = 0; i < 30; ++i) {
        gw.send(LegacyMdGateway::tick(QString::number(i), 2 + i % 2, i));
        expected << QString("tick%1:%2").arg(2 + i % 2).arg(i);
        if (i == 10) {
            const SMDGwLoginReq req = loginReq("u9", "p");
            client->login(&req);
            QVERIFY(gw.waitForRequest(301));
            expected << "login:u9";
        }
    }
    QVERIFY(deliver(gw, spi, QByteArray()));
    QVERIFY(gw.waitForRequest(303)); // sent from inside onMDGwLoginReply
    QTRY_COMPARE(spi.count("subscribe:from-callback"), 1);
    QStringList events = spi.events();
    events.removeAll("subscribe:from-callback");
    events.removeAll("logout:end");
    QCOMPARE(events.size(), expected.size());
    // Ticks in frame order; the login reply somewhere after the request.
    QStringList ticksOnly = events;
    ticksOnly.removeAll("login:u9");
    QStringList expectedTicks = expected;
    expectedTicks.removeAll("login:u9");
    QCOMPARE(ticksOnly, expectedTicks);
    const QList<Qt::HANDLE> threads = spi.threadList();
    for (Qt::HANDLE t : threads) {
        QCOMPARE(t, threads.first());
        QVERIFY(t != QThread::currentThreadId());
    }
}

void tst_mdapiclient::droppedLink()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connected(gw, spi);
    QVERIFY(client);
    // The client's connect completes in the kernel before the gateway's thread has accepted; the gateway must
    // hold the connection before it drops it (closing the port first would reset it unaccepted).
    QVERIFY(gw.peer().waitForConnections(1));
    gw.peer().stopListening();
    gw.drop();
    QTRY_COMPARE(spi.count("disconnected"), 1);
    QTest::qWait(500); // nothing retries: the transport runs without reconnection
    QCOMPARE(spi.count("disconnected"), 1);
    QCOMPARE(gw.peer().connectionCount(), 1);

    QVERIFY(gw.peer().resumeListening());
    client->connect(false, false);
    QTRY_COMPARE(spi.count("connected"), 2);
    const SMDGwLoginReq req = loginReq("again", "pw");
    client->login(&req);
    SMDGwSubscribeReq sub {};
    std::strcpy(sub.userId, "again");
    client->subscribe(&sub);
    QVERIFY(gw.waitForRequest(303));
    gw.send(LegacyMdGateway::snapshot("600036", 5, 1));
    QTRY_COMPARE(spi.count("snapshot:600036"), 1);
    QCOMPARE(spi.events().mid(0, 3), (QStringList { "connected", "disconnected", "connected" }));
}

void tst_mdapiclient::tls()
{
    LegacyMdGateway::Options options;
    options.tls = true;
    LegacyMdGateway gw(options);
    RecordingMdSpi spi;
    Client client = connected(gw, spi, true);
    QVERIFY(client);
    // The client may see its handshake done before the gateway's thread has counted its side.
    QTRY_COMPARE(gw.peer().handshakeCount(), 1);
    const SMDGwLoginReq req = loginReq("secure", "demo123");
    client->login(&req);
    QVERIFY(gw.waitForRequest(301));
    QTRY_COMPARE(spi.count("login:secure"), 1);
    QCOMPARE(LegacyMdGateway::field(*request(gw, 301), "MDGwLoginReq.password"), QString("hTiMbxZu0Sf0rlZYbYr8Rw=="));
}

void tst_mdapiclient::untrustedCertificate()
{
    LegacyMdGateway::Options options;
    options.tls = true;
    LegacyMdGateway gw(options);
    RecordingMdSpi spi;
    Client client = newClient();
    client->registerSpi(&spi);
    client->init("127.0.0.1", gw.port());
    client->connect(false, true); // the test CA is not trusted: no settings call
    QTRY_COMPARE(spi.count("disconnected"), 1);
    const SMDGwLoginReq req = loginReq("secure", "demo123");
    client->login(&req);
    QCOMPARE(spi.count("connected"), 0);
    QCOMPARE(gw.peer().handshakeCount(), 0);
    QVERIFY(gw.peer().frames().isEmpty());
}

void tst_mdapiclient::boundedQueue()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    spi.blockSnapshots = true;
    linesWith(QString());
    const int linesBefore = linesWith("the callback queue is over its bound");
    QElapsedTimer elapsed;
    elapsed.start();
    Client client = newClient();
    const quint64 bound = 1u << 20;
    setQuotelinkQueueBound(client.get(), bound);
    client->registerSpi(&spi);
    client->init("127.0.0.1", gw.port());
    client->connect(false, false);
    QTRY_COMPARE(spi.count("connected"), 1);

    const QByteArray body = LegacyMdGateway::snapshot("600000", 10, 50);
    const int frames = int((64ll << 20) / body.size()); // 64 MiB while the callback is blocked
    for (int i = 0; i < frames; ++i)
        gw.send(body);
    gw.send(LegacyMdGateway::envelope("MessageType: MDGwSubscribeReplyMsg MDGwSubscribeReply { userId: \"late\" }"));
    // Each queued push counts what its parsed message takes; one more is held by the blocked callback.
    const quint64 held = bound / quint64(LegacyMdGateway::parse(body)->SpaceUsedLong()) + 2;
    SMDGwDropCounts counts {};
    QTRY_VERIFY(getQuotelinkDropCounts(client.get(), &counts) && counts.queueFull >= quint64(frames) - held);
    spi.blockSnapshots = false;
    spi.gate.release(1);
    // The reply was never dropped; the snapshots held were at most what the bound allows.
    QTRY_COMPARE(spi.count("subscribe:late"), 1);
    QVERIFY(getQuotelinkDropCounts(client.get(), &counts));
    QVERIFY(quint64(spi.count("snapshot:")) <= held);
    QCOMPARE(quint64(spi.count("snapshot:")) + counts.queueFull, quint64(frames));
    // the drops were said, once a second at most
    const int lines = linesWith("the callback queue is over its bound") - linesBefore;
    QVERIFY(lines >= 1);
    QVERIFY2(lines <= elapsed.elapsed() / 1000 + 1, qPrintable(QString::number(lines)));
}

void tst_mdapiclient::queueBoundCountsParsedSize()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    spi.blockSnapshots = true;
    Client client = newClient();
    const quint64 bound = 16u << 20;
    setQuotelinkQueueBound(client.get(), bound);
    client->registerSpi(&spi);
    client->init("127.0.0.1", gw.port());
    client->connect(false, false);
    QTRY_COMPARE(spi.count("connected"), 1);

    // A push of 20,000 empty bid levels: 40 kB on the wire, many times that once parsed. A hundred of them
    // are a quarter of the bound by their wire length, many times the bound by what the queue holds.
    const QByteArray body = vextest::wire::body(
        LegacyMdGateway::envelope(
            "MessageType: MDRecordPushMsg MDRecordPush { record { RecordType: Snapshot SecurityID: \"600000\" } }"),
        { WirePiece { { 8, 2, 101 }, 80, true, 40000 } });
    const quint64 parsed = quint64(LegacyMdGateway::parse(body)->SpaceUsedLong());
    QVERIFY2(parsed > 10 * quint64(body.size()), qPrintable(QString::number(parsed)));
    const int frames = 100;
    for (int i = 0; i < frames; ++i)
        gw.send(body);
    gw.send(LegacyMdGateway::envelope("MessageType: MDGwSubscribeReplyMsg MDGwSubscribeReply { userId: \"late\" }"));
    // one held by the blocked callback, at most the bound's worth queued behind it
    const quint64 held = bound / parsed + 2;
    SMDGwDropCounts counts {};
    QTRY_VERIFY(getQuotelinkDropCounts(client.get(), &counts) && counts.queueFull >= quint64(frames) - held);
    spi.blockSnapshots = false;
    spi.gate.release(1);
    QTRY_COMPARE(spi.count("subscribe:late"), 1);
    QVERIFY(getQuotelinkDropCounts(client.get(), &counts));
    QVERIFY(quint64(spi.count("snapshot:600000")) <= held);
    QCOMPARE(quint64(spi.count("snapshot:600000")) + counts.queueFull, quint64(frames));
}

void tst_mdapiclient::replyFloodsWaitWithinTheQueueBound_data()
{
    // Subscription replies each within the limits whose parsed lists, queued, would be many times the bound. Over
    // it the client stops reading until the callbacks make room: every reply arrives, in order, and the queue and
    // the process stay bounded.
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("callbackMs");
    QTest::newRow("replies to a held callback thread wait on the wire") << true << 0;
    QTest::newRow("replies to callbacks that return at once") << false << 0;
    QTest::newRow("replies to callbacks that take 1 ms") << false << 1;
}

void tst_mdapiclient::replyFloodsWaitWithinTheQueueBound()
{
    QFETCH(bool, held);
    QFETCH(int, callbackMs);
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    spi.blockSnapshots = held;
    Client client = newClient();
    const quint64 bound = 4u << 20;
    setQuotelinkQueueBound(client.get(), bound);
    client->registerSpi(&spi);
    client->init("127.0.0.1", gw.port());
    client->connect(false, false);
    QTRY_COMPARE(spi.count("connected"), 1);
    const int frames = 200;
    const int items = 20000;
    const quint64 parsed = quint64(LegacyMdGateway::parse(subscribeReply(1, items))->SpaceUsedLong());
    QVERIFY2(parsed < bound / 2 && parsed * frames > 10 * bound, qPrintable(QString::number(parsed)));
    struct OpenGate
    {
        RecordingMdSpi &spi;
        ~OpenGate()
        {
            spi.blockSnapshots = false;
            spi.gate.release(1);
        }
    } openGate { spi };
    if (held)
        gw.send(LegacyMdGateway::snapshot("600000", 1, 0)); // its callback holds the thread
    spi.callbackMs = callbackMs;
    vextest::resetPeakResident();
    const long before = vextest::peakResidentMiB();
    const vextest::WarningsOnly quiet;
    vextest::HeapSampler heap;
    // the frame type given: the gateway parses nothing itself
    for (int i = 1; i <= frames; ++i)
        gw.send(subscribeReply(i, items), 304);
    SMDGwQueueState state {};
    if (held) {
        QTRY_VERIFY(getQuotelinkQueueState(client.get(), &state) && state.heldBack >= 1);
        QVERIFY(state.queuedBytes <= bound + parsed);
        // an unbounded queue would hold every reply parsed: ten times the bound and more
        const long peak = vextest::peakResidentMiB();
        QVERIFY2(peak - before < 64, qPrintable(QString("peak %1 MiB, %2 MiB before").arg(peak).arg(before)));
        spi.blockSnapshots = false;
        spi.gate.release(1);
    }
    QTRY_COMPARE(spi.count("subscribe:"), frames);
    const QStringList replies = spi.events().filter("subscribe:");
    for (int i = 0; i < frames; ++i)
        QCOMPARE(replies.at(i), QString("subscribe:r%1").arg(i + 1));
    qInfo("heap grew by %ld MiB at most; peak resident %ld MiB, %ld MiB before", heap.growthMiB(),
        vextest::peakResidentMiB(), before);
    QVERIFY2(heap.growthMiB() < 48, qPrintable(QString("heap grew by %1 MiB").arg(heap.growthMiB())));
    QVERIFY(getQuotelinkQueueState(client.get(), &state));
    // the frames read already when the bound was passed wait as they came, unparsed: at most one read's worth
    const quint64 keptAtMost = 512u << 10;
    QVERIFY2(state.peakQueuedBytes <= bound + parsed + keptAtMost, qPrintable(QString::number(state.peakQueuedBytes)));
    SMDGwDropCounts counts {};
    QVERIFY(getQuotelinkDropCounts(client.get(), &counts));
    QCOMPARE(counts.queueFull, quint64(0));
}

void tst_mdapiclient::releaseWhileTheReadingIsHeldBack()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    spi.blockSnapshots = true;
    Client client = connectedClient(gw, spi, 1u << 20);
    QVERIFY(client);
    gw.send(LegacyMdGateway::snapshot("600000", 1, 0));
    const int frames = 40;
    for (int i = 1; i <= frames; ++i)
        gw.send(subscribeReply(i, 20000), 304);
    SMDGwQueueState state {};
    QTRY_VERIFY(getQuotelinkQueueState(client.get(), &state) && state.heldBack >= 1);
    std::thread releaser([&] { client->release(); });
    struct Unblock
    {
        RecordingMdSpi &spi;
        std::thread &thread;
        ~Unblock()
        {
            spi.blockSnapshots = false;
            spi.gate.release(1);
            if (thread.joinable())
                thread.join();
        }
    } unblock { spi, releaser };
    // The transport stops while the callback still holds its thread: its loop thread waits for room no longer.
    QTRY_COMPARE(gw.peer().openConnections(), 0);
    spi.blockSnapshots = false;
    spi.gate.release(1);
    releaser.join();
    // the callback that ran finished; what was still queued was dropped
    QCOMPARE(spi.count("snapshot:600000"), 1);
    QVERIFY(spi.count("subscribe:") < frames);
}

// The reading is held back while a callback sends 1,500 requests: the loop thread goes on writing, so every one
// is said sent and reaches the gateway; then every reply arrives, in order.
void tst_mdapiclient::requestsFromACallbackWhileTheReadingIsHeldBack()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connectedClient(gw, spi, 1u << 20);
    QVERIFY(client);
    constexpr int kRequests = 1500;
    std::atomic<int> notSent { 0 };
    std::atomic<bool> done { false };
    spi.duringSubscribe = [&](const SMDGwReply &reply) {
        if (std::strcmp(reply.userId, "r1") != 0)
            return;
        // the replies behind this one fill the queue: wait until that holds the reading back
        SMDGwQueueState state {};
        const QDeadlineTimer held(vextest::waitBound());
        while (!(getQuotelinkQueueState(client.get(), &state) && state.heldBack >= 1) && !held.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < kRequests; ++i)
            if (client->cancelSubscribe(QByteArray("c" + QByteArray::number(i)).constData()) != MDGW_OK)
                ++notSent;
        done = true;
    };
    const int frames = 40;
    for (int i = 1; i <= frames; ++i)
        gw.send(subscribeReply(i, 20000), 304);
    QTRY_VERIFY(done);
    gw.waitForRequest(305, kRequests);
    qInfo("requests at the gateway %d of %d", int(gw.received(305).size()), kRequests);
    QCOMPARE(notSent.load(), 0);
    QCOMPARE(int(gw.received(305).size()), kRequests);
    SMDGwQueueState state {};
    QVERIFY(getQuotelinkQueueState(client.get(), &state));
    QVERIFY(state.heldBack >= 1);
    QTRY_COMPARE(spi.count("subscribe:r"), frames);
    const QStringList replies = spi.events().filter("subscribe:r");
    for (int i = 0; i < frames; ++i)
        QCOMPARE(replies.at(i), QString("subscribe:r%1").arg(i + 1));
    spi.duringSubscribe = nullptr;
}

// A gateway that takes no data: once the transport's send budget is used and its wait has run out, the request it
// drops is said not sent (and logged), never MDGW_OK.
void tst_mdapiclient::requestDroppedByTheTransportIsNotReportedSent()
{
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connectedClient(gw, spi);
    QVERIFY(client);
    linesWith(QString());
    const int linesBefore = linesWith("dropped by the transport");
    gw.peer().setReading(false);
    const QByteArray user(60, 'u');
    int32_t rc = MDGW_OK;
    for (int sent = 0; sent < 2000000 && rc == MDGW_OK; ++sent)
        rc = client->cancelSubscribe(user.constData());
    QCOMPARE(rc, int32_t(MDGW_NOT_SENT));
    QCOMPARE(linesWith("dropped by the transport"), linesBefore + 1);
    gw.peer().setReading(true);
}

void tst_mdapiclient::hostileFrames_data()
{
    // Frames of 16 to 64 MiB with lists of empty entries (two bytes each) or fields the schema does not declare:
    // parsed, each would be 8 to 32 million messages or fields. The lists are stripped on the wire, before
    // anything is parsed: a reply is handed on without them (its record carries none), a push is dropped and
    // counted, a frame that does not parse is dropped.
    QTest::addColumn<QString>("head");
    QTest::addColumn<QList<WirePiece>>("pieces");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("frameType");
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("overLimit");
    QTest::addColumn<QString>("line"); // said once, or nothing asked
    const int big = (64 << 20) - 4096; // the frame cap, header and envelope aside
    const int small = 2 * 200001; // one past the item limit
    const int large = 16 << 20;
    const QString subscribeReply = "MessageType: MDGwSubscribeReplyMsg MDGwSubscribeReply { userId: \"u\" }";
    const QString loginReply = "MessageType: MDGwLoginReplyMsg MDGwLoginReply { userId: \"u\" }";
    const QString push
        = "MessageType: MDRecordPushMsg MDRecordPush { record { RecordType: Snapshot SecurityID: \"600000\" } }";
    // MDMessage: 104 the subscribe reply (5 and 6 its lists), 8 the push, 2 its record (56 the switches, 101
    // the stock block, 80 its bid levels), 7 the records query reply (2 its records); 10 is not declared.
    const QString stripped = "replies handed on without their lists";
    const QString dropped = "pushes dropped (1 in all): their lists are past the limits";
    QTest::newRow("a 64 MiB reply of empty subscribe types is handed on without them")
        << subscribeReply << QList<WirePiece> { { { 104 }, 5, true, big } } << QByteArray() << 304 << "subscribe:u" << 0
        << stripped;
    QTest::newRow("two oversized lists in one reply")
        << subscribeReply << QList<WirePiece> { { { 104 }, 5, true, small }, { { 104 }, 6, true, large } }
        << QByteArray() << 304 << "subscribe:u" << 0 << stripped;
    QTest::newRow("a 64 MiB push of empty bid levels is dropped")
        << push << QList<WirePiece> { { { 8, 2, 101 }, 80, true, big } } << QByteArray() << 205 << "" << 1 << dropped;
    QTest::newRow("an oversized switch list hides no huge book behind it")
        << push << QList<WirePiece> { { { 8, 2 }, 56, true, small }, { { 8, 2, 101 }, 80, true, large } }
        << QByteArray() << 205 << "" << 1 << dropped;
    QTest::newRow("undeclared fields by the millions in a login reply")
        << loginReply << QList<WirePiece> { { {}, 10, false, large } } << QByteArray() << 302 << "login:u" << 0
        << QString();
    QTest::newRow("undeclared fields inside an undeclared group")
        << loginReply << QList<WirePiece> { { {}, 1, false, large, 10 } } << QByteArray() << 302 << "login:u" << 0
        << QString();
    QTest::newRow("a records query reply, a kind the client does not read")
        << "MessageType: MDRecordsQueryReplyMsg" << QList<WirePiece> { { { 7 }, 2, true, large } } << QByteArray()
        << 207 << "" << 0 << QString();
    QTest::newRow("a huge list before a cut tail is dropped")
        << loginReply << QList<WirePiece> { { { 104 }, 5, true, large } } << QByteArray("\x0a", 1) << 302 << "" << 0
        << QString();
}

void tst_mdapiclient::hostileFrames()
{
    QFETCH(QString, head);
    QFETCH(QList<WirePiece>, pieces);
    QFETCH(QByteArray, tail);
    QFETCH(int, frameType);
    QFETCH(QString, event);
    QFETCH(int, overLimit);
    QFETCH(QString, line);
    const int linesBefore = line.isEmpty() ? 0 : linesWith(line);
    LegacyMdGateway gw;
    RecordingMdSpi spi;
    Client client = connected(gw, spi);
    QVERIFY(client);
    QByteArray body = vextest::wire::body(LegacyMdGateway::envelope(head), pieces, tail);
    QVERIFY(body.size() < (64 << 20) - 12);
    vextest::resetPeakResident();
    const long before = vextest::peakResidentMiB();
    gw.send(body, frameType);
    body.clear();
    gw.send(sentinel());
    // A 64 MiB body takes about a minute to read under the sanitizers on a loaded machine: the bound ends a stuck run.
    QTRY_COMPARE(spi.count("logout:end"), 1);
    QStringList expected { "connected" };
    if (!event.isEmpty())
        expected << event;
    expected << "logout:end";
    QCOMPARE(spi.events(), expected);
    SMDGwDropCounts counts {};
    QVERIFY(getQuotelinkDropCounts(client.get(), &counts));
    QCOMPARE(int(counts.overLimit), overLimit);
    QCOMPARE(int(counts.queueFull), 0);
    if (!line.isEmpty())
        QCOMPARE(linesWith(line) - linesBefore, 1);
    // the frame's own copies (the gateway's and the client's) and nothing like the parsed lists
    const long peak = vextest::peakResidentMiB();
    QVERIFY2(peak - before < 300, qPrintable(QString("peak %1 MiB, %2 MiB before").arg(peak).arg(before)));
}

QTEST_GUILESS_MAIN(tst_mdapiclient)
#include "tst_mdapiclient.moc"
