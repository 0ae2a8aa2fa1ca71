#include "CQuotelinkImp.h"
#include "FakeSystemInfo.h"
#include "IHvComModule.h"
#include "MessageIdentifiers.h"
#include "QuoteGateway.h"
#include "SessionRecorder.h"
#include "VexBusinessData.h"
#include "VexQuoteLogic.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace model = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;
using vextest::QuoteGateway;

namespace {

const QStringList kQuoteTypes { QUOTE_SNAPSHOT_UPDATED, QUOTE_SNAPSHOT_PLUS_UPDATED, QUOTE_TICK_UPDATED,
    QUOTE_ISSUE_CONSTANT_REPLY, MSG_PUSH_QZT_RECORD, MSG_QZT_SUBSCRIBE_REPLY, EVT_QUOTE_CONNECTION_STATUS };

// A quote client on the loopback gateway: plain TCP, fixed machine values, no internet look-up.
std::unique_ptr<CQuotelinkImp> loopbackClient()
{
    auto link = std::make_unique<CQuotelinkImp>();
    auto info = std::make_shared<vex::FakeSystemInfo>();
    info->cpu = QStringLiteral("BFEBFBFF000906EA");
    info->diskSerial = QStringLiteral("S3Z9NB0K123456");
    link->setSystemInfo(info);
    link->setUseTls(false);
    link->setIpLookup([](const QString &) { return QStringLiteral("10.0.0.1"); });
    tagHvComSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.retryIntervalMs = 50;
    link->setTransportSettings(settings);
    return link;
}

mdc::SecurityRecord wireSnapshot(const char *id, int market, mdc::ESecurityType type, int level, double lastPx)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(static_cast<mdc::EDataLevel>(level));
    r.set_securitytype(type);
    r.set_securityidsource(static_cast<mdc::ESecurityIDSource>(market));
    r.set_securityid(id);
    r.set_mdtime("093000000");
    r.set_tradingphasecode("T1");
    auto *stock = r.mutable_stockrecord();
    stock->set_lastpx(lastPx);
    auto *bid = stock->add_buyentry();
    bid->set_price(lastPx - 0.01);
    bid->set_orderqty(1200);
    bid->add_buy1orderdetail(500);
    bid->add_buy1orderdetail(700);
    return r;
}

// A snapshot record as the client hands it over, for the handler table.
SSnapshotRecord snapshotRecord(const char *id, int market, int securityType, int level, unsigned pushResult, double px)
{
    SSnapshotRecord r {};
    std::strncpy(r.header.SecurityID, id, sizeof r.header.SecurityID - 1);
    std::strncpy(r.header.Symbol, id, sizeof r.header.Symbol - 1);
    r.header.SecurityIDSource = market;
    r.header.SecurityType = securityType;
    r.header.DataLevel = level;
    std::strcpy(r.header.MDTime, "093000000");
    r.pushResult = pushResult;
    r.stock.LastPx = px;
    r.bond.LastPx = px;
    r.fund.LastPx = px;
    r.stock.BuyEntry.reset(1);
    r.stock.BuyEntry[0].Price = px;
    r.stock.BuyEntry[0].Buy1OrderDetail.reset(2);
    r.stock.BuyEntry[0].Buy1OrderDetail[1] = 42;
    return r;
}

// The last price the store holds for the key in the given table ("stock", "stock+", "bond", ...); -1 when none.
double storedLastPx(const QString &table, const QString &key)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (table == QLatin1String("stock") || table == QLatin1String("stock+")) {
        VexStockQuote q;
        const int found
            = table == QLatin1String("stock") ? store->GetStockQuote(key, q) : store->GetStockQuotePlus(key, q);
        return found ? q.StockRecord.LastPx : -1;
    }
    if (table == QLatin1String("bond") || table == QLatin1String("bond+")) {
        VexBondQuote q;
        const int found
            = table == QLatin1String("bond") ? store->GetBondQuote(key, q) : store->GetBondQuotePlus(key, q);
        return found ? q.BondRecord.LastPx : -1;
    }
    VexFundQuote q;
    const int found = table == QLatin1String("fund") ? store->GetFundQuote(key, q) : store->GetFundQuotePlus(key, q);
    return found ? q.FundRecord.LastPx : -1;
}

} // namespace

class tst_VexQuoteLogic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { MsgCenter::GetInstance()->Start(); }
    void loopbackSnapshotsReachStoreAndBusAndSurviveReconnect();
    void snapshot_data();
    void snapshot();
    void replayedSnapshotDoesNotReplaceHeldQuote();
    void recordsQueryAndTicks();
    void notices_data();
    void notices();
    void issueConstantAndQztPostings();
    void sessionFlagsAndSettings();
};

void tst_VexQuoteLogic::loopbackSnapshotsReachStoreAndBusAndSurviveReconnect()
{
    QuoteGateway gateway;
    auto link = loopbackClient();
    VexQuoteLogic session(link.get());
    SessionRecorder bus(kQuoteTypes);

    session.init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    session.connect();
    QTRY_VERIFY(session.GetConnectStatus());
    SMDLoginReq login {};
    std::strcpy(login.userId, "u1");
    QCOMPARE(session.sendLoginReq(login), 1);
    QVERIFY(gateway.waitForMessage(model::MDLoginReqMsg, 1).has_value());

    SMDSecurityItem item {};
    std::strcpy(item.security_id, "000001");
    item.security_source = 102;
    item.dataFilter = 1;
    SMDSubscribeReq sub {};
    sub.count = 1;
    sub.items = &item;
    sub.subscribeType = 1;
    QCOMPARE(session.sendSubReq(sub), 1);
    QVERIFY(gateway.waitForMessage(model::MDSubscribeReqMsg, 1).has_value());

    gateway.pushRecord(wireSnapshot("000001", 102, mdc::Stock, 2, 11.25));
    QTRY_COMPARE(bus.of(QUOTE_SNAPSHOT_UPDATED).size(), 1);
    const Posting posted = bus.of(QUOTE_SNAPSHOT_UPDATED).first();
    QCOMPARE(posted.handler, QStringLiteral("quote"));
    QCOMPARE(posted.source, QStringLiteral("000001.102"));
    QCOMPARE(posted.payload.value(KEY_SECURITY).toString(), QStringLiteral("000001.102"));
    QCOMPARE(posted.payload.value(KEY_SECURITY_TYPE).toInt(), 2);
    VexStockQuote stored;
    QCOMPARE(VexBusinessData::GetInstance()->GetStockQuote(QStringLiteral("000001.102"), stored), 1);
    QCOMPARE(stored.RecordType, 1);
    QCOMPARE(double(stored.StockRecord.LastPx), 11.25);
    QCOMPARE(QByteArray(stored.TradingPhaseCode), QByteArray("T1"));
    QCOMPARE(stored.StockRecord.BuyEntry.size(), 1);
    QCOMPARE(stored.StockRecord.BuyEntry[0].Buy1OrderDetail.size(), 2);

    // The link drops and the reconnect service asks for it again: the client logs in again and resubscribes by
    // itself; the session adds nothing, so the gateway sees one subscription on the new connection.
    gateway.dropConnections();
    QTRY_VERIFY(!bus.of(EVT_QUOTE_CONNECTION_STATUS).isEmpty()
            && !bus.of(EVT_QUOTE_CONNECTION_STATUS).last().payload.value(KEY_CONNECTED).toBool());
    QVERIFY(!session.GetConnectStatus());
    session.connect();
    QTRY_VERIFY(session.GetConnectStatus());
    const auto resent = gateway.waitForMessage(model::MDSubscribeReqMsg, 2);
    QVERIFY(resent.has_value());
    gateway.pushRecord(wireSnapshot("000001", 102, mdc::Stock, 2, 11.5));
    QTRY_COMPARE(bus.of(QUOTE_SNAPSHOT_UPDATED).size(), 2);
    // A heartbeat behind everything the session could have sent marks the end of the new connection's frames.
    session.sendBizHeartBeatReq(SMDHeartbeat {});
    const auto marker = gateway.waitForMessage(model::MDHeartbeatMsg, 1);
    QVERIFY(marker.has_value());
    int subscriptionsOnNewLink = 0;
    for (const vextest::ReceivedQuoteMessage &m : gateway.received())
        if (m.connection == marker->connection && m.envelope.messagetype() == model::MDSubscribeReqMsg)
            ++subscriptionsOnNewLink;
    QCOMPARE(subscriptionsOnNewLink, 1);
    session.destroy();
    QVERIFY(!session.GetConnectStatus());
}

void tst_VexQuoteLogic::snapshot_data()
{
    QTest::addColumn<int>("securityType");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("messageType");
    QTest::addColumn<int>("result");

    QTest::newRow("level-two stock -> stock table, 213") << 2 << 2 << "stock" << QUOTE_SNAPSHOT_UPDATED << 1;
    QTest::newRow("level-two-plus stock -> plus table, 214") << 2 << 3 << "stock+" << QUOTE_SNAPSHOT_PLUS_UPDATED << 1;
    QTest::newRow("bond -> bond table") << 4 << 2 << "bond" << QUOTE_SNAPSHOT_UPDATED << 1;
    QTest::newRow("plus bond -> plus bond table") << 4 << 3 << "bond+" << QUOTE_SNAPSHOT_PLUS_UPDATED << 1;
    QTest::newRow("fund -> fund table") << 3 << 2 << "fund" << QUOTE_SNAPSHOT_UPDATED << 1;
    QTest::newRow("index is ignored") << 1 << 2 << ""
                                      << "" << 1;
}

void tst_VexQuoteLogic::snapshot()
{
    QFETCH(int, securityType);
    QFETCH(int, level);
    QFETCH(QString, table);
    QFETCH(QString, messageType);
    QFETCH(int, result);

    // A code of its own per row, so rows do not see each other's quotes.
    static int rows = 0;
    const QByteArray code = QByteArray::number(300000 + ++rows);
    const QString key = QString::fromLatin1(code) + QStringLiteral(".102");
    VexQuoteLogic session;
    SessionRecorder bus(kQuoteTypes);

    QCOMPARE(session.onSnapshotRecord(snapshotRecord(code.constData(), 102, securityType, level, 0, 9.87)), result);
    QVERIFY(bus.drain());
    if (table.isEmpty()) {
        QVERIFY(bus.all().isEmpty());
        for (const char *t : { "stock", "stock+", "bond", "bond+", "fund", "fund+" })
            QCOMPARE(storedLastPx(QLatin1String(t), key), -1.0);
        return;
    }
    QCOMPARE(storedLastPx(table, key), 9.87);
    QCOMPARE(bus.types(), QStringList { messageType });
    const Posting p = bus.all().first();
    QCOMPARE(p.source, key);
    QCOMPARE(p.payload.value(KEY_SECURITY).toString(), key);
    QCOMPARE(p.payload.value(KEY_SECURITY_TYPE).toInt(), securityType);
    QCOMPARE(p.payload.value(KEY_MSG_TYPE).toString(), messageType);
}

void tst_VexQuoteLogic::replayedSnapshotDoesNotReplaceHeldQuote()
{
    VexQuoteLogic session;
    SessionRecorder bus(kQuoteTypes);
    const QString key = QStringLiteral("600010.101");
    // Not held yet: a replay is stored like any snapshot.
    QCOMPARE(session.onSnapshotRecord(snapshotRecord("600010", 101, 2, 2, 2, 5.0)), 1);
    QCOMPARE(session.onSnapshotRecord(snapshotRecord("600010", 101, 2, 2, 0, 5.5)), 1);
    // Held now: the replay of the older value is dropped, and so is a plus replay (checked against the plain table).
    QCOMPARE(session.onSnapshotRecord(snapshotRecord("600010", 101, 2, 2, 2, 5.0)), 0);
    QCOMPARE(session.onSnapshotRecord(snapshotRecord("600010", 101, 2, 3, 2, 5.0)), 0);
    QVERIFY(bus.drain());
    QCOMPARE(storedLastPx(QStringLiteral("stock"), key), 5.5);
    QCOMPARE(storedLastPx(QStringLiteral("stock+"), key), -1.0);
    QCOMPARE(bus.of(QUOTE_SNAPSHOT_UPDATED).size(), 2);
    QCOMPARE(bus.all().size(), 2);
}

void tst_VexQuoteLogic::recordsQueryAndTicks()
{
    VexQuoteLogic session;
    SessionRecorder bus(kQuoteTypes);

    SMDRecordsQueryReply empty {};
    QCOMPARE(session.onRecordsQryReply(empty), 0);

    SMDRecordsQueryReply reply {};
    reply.records.reset(3);
    std::strcpy(reply.records[0].SecurityID, "510300");
    reply.records[0].SecurityIDSource = 101;
    reply.records[0].SecurityType = 3;
    reply.records[0].DataLevel = 2;
    reply.records[0].fund.LastPx = 4.321;
    std::strcpy(reply.records[1].SecurityID, "000300");
    reply.records[1].SecurityIDSource = 101;
    reply.records[1].SecurityType = 1; // index: skipped
    std::strcpy(reply.records[2].SecurityID, "019547");
    reply.records[2].SecurityIDSource = 101;
    reply.records[2].SecurityType = 4;
    reply.records[2].bond.LastPx = 101.5;
    QCOMPARE(session.onRecordsQryReply(reply), 3);

    VexFundQuote fund;
    QCOMPARE(VexBusinessData::GetInstance()->GetFundQuote(QStringLiteral("510300.101"), fund), 1);
    QCOMPARE(fund.RecordType, 0);
    QCOMPARE(fund.DataLevel, 0);
    QCOMPARE(double(fund.FundRecord.LastPx), 4.321);
    QCOMPARE(storedLastPx(QStringLiteral("bond"), QStringLiteral("019547.101")), 101.5);

    SOnebyoneRecord tick {};
    tick.RecordType = 2;
    std::strcpy(tick.header.SecurityID, "600000");
    tick.header.SecurityIDSource = 101;
    tick.transaction.TradePrice = 10.01;
    tick.transaction.TradeQty = 3;
    QCOMPARE(session.onOnebyoneRecord(tick), 1);
    SOnebyoneRecord commission = tick;
    commission.RecordType = 3;
    commission.transaction.TradePrice = 99;
    QCOMPARE(session.onOnebyoneRecord(commission), 1);

    QVERIFY(bus.drain());
    QCOMPARE(bus.types(), QStringList({ QUOTE_SNAPSHOT_UPDATED, QUOTE_SNAPSHOT_UPDATED, QUOTE_TICK_UPDATED }));
    QCOMPARE(bus.all()[0].payload.value(KEY_SECURITY_TYPE).toInt(), 3);
    QCOMPARE(bus.all()[1].payload.value(KEY_SECURITY_TYPE).toInt(), 4);
    QCOMPARE(bus.all()[2].source, QStringLiteral("600000.101"));
    VexSecurityTransaction ticks[2];
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityTransaction(QStringLiteral("600000.101"), ticks, 2), 1);
    QCOMPARE(ticks[0].TradePrice, 10.01);
}

void tst_VexQuoteLogic::notices_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<bool>>("flags");

    QTest::newRow("connect, then lose") << QList<int> { 0, 1 } << QList<bool> { true, false };
    QTest::newRow("reconnected, then peer closed") << QList<int> { 2, 3 } << QList<bool> { true, false };
    QTest::newRow("other types keep the flag")
        << QList<int> { 0, 11, 10, 11 } << QList<bool> { true, true, false, false };
    QTest::newRow("14 and 15 are losses") << QList<int> { 0, 14, 2, 15 } << QList<bool> { true, false, true, false };
}

void tst_VexQuoteLogic::notices()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<bool>, flags);
    VexQuoteLogic session;
    SessionRecorder bus(kQuoteTypes);
    QList<bool> posted;
    for (int type : types) {
        QCMessageNotify notice {};
        notice.msgType = type;
        session.onMessageNotify(notice);
    }
    QVERIFY(bus.drain());
    for (const Posting &p : bus.of(EVT_QUOTE_CONNECTION_STATUS)) {
        QCOMPARE(p.handler, QStringLiteral("event"));
        QCOMPARE(p.source, QStringLiteral("-1"));
        posted << p.payload.value(KEY_CONNECTED).toBool();
    }
    QCOMPARE(posted, flags);
}

void tst_VexQuoteLogic::issueConstantAndQztPostings()
{
    VexQuoteLogic session;
    SessionRecorder bus(kQuoteTypes);

    QCQueryIssueConstantReply issue {};
    issue.replyCode = 3;
    std::strcpy(issue.errMsg, "未找到");
    std::strcpy(issue.issue.KPMRSecurityID, "600000.SH");
    issue.issue.Price = 7.5;
    session.onIssueContantQryReply(issue);

    QCQZTSubscribeDataReply qzt {};
    std::strcpy(qzt.record.securityCode, "300750");
    qzt.record.marketCode = 102;
    qzt.record.lastPx = 188.8;
    session.onQztRecordPush(qzt);

    QCMDQZTSubscribeReply qztReply {};
    qztReply.ret_value = 1;
    std::strcpy(qztReply.user_id, "u9");
    session.onSubQztReply(qztReply);

    QVERIFY(bus.drain());
    const Posting i = bus.of(QUOTE_ISSUE_CONSTANT_REPLY).value(0);
    QCOMPARE(i.source, QStringLiteral("600000.SH"));
    QCOMPARE(i.payload.value(KEY_RESULT_CODE).toInt(), 3);
    QCOMPARE(i.payload.value(KEY_RESULT_TEXT).toString(), QStringLiteral("未找到"));
    QCOMPARE(double(i.payload.value(KEY_ISSUE_RECORD).value<QCIssue>().Price), 7.5);
    const Posting q = bus.of(MSG_PUSH_QZT_RECORD).value(0);
    QCOMPARE(q.handler, QStringLiteral("quote"));
    QCOMPARE(q.source, QStringLiteral("300750.102"));
    QCOMPARE(double(q.payload.value(KEY_QZT_RECORD).value<QCMDQZTSecurityRecord>().lastPx), 188.8);
    const Posting r = bus.of(MSG_QZT_SUBSCRIBE_REPLY).value(0);
    QCOMPARE(r.handler, QStringLiteral("msg"));
    QCOMPARE(r.source, QStringLiteral("u9"));
    QCOMPARE(r.payload.value(KEY_RESULT_CODE).toUInt(), 1u);
}

void tst_VexQuoteLogic::sessionFlagsAndSettings()
{
    QuoteGateway gateway;
    auto link = loopbackClient();
    VexQuoteLogic session(link.get());

    QCOMPARE(session.timeoutMilliseconds(), 30000);
    session.SetTimeoutSeconds(0);
    QCOMPARE(session.timeoutMilliseconds(), 30000);
    session.SetTimeoutSeconds(5);
    QCOMPARE(session.timeoutMilliseconds(), 5000);

    // A refused init leaves the session uninitialised, so a later one goes through.
    QVERIFY_EXCEPTION_THROWN(session.init(QString(), QString(), QString()), std::invalid_argument);
    session.init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    // Once initialised, init returns at once and never reaches the client (which would refuse these values).
    session.init(QString(), QString(), QString());
    session.connect();
    QTRY_VERIFY(session.GetConnectStatus());
    QVERIFY(gateway.waitForConnections(1));
    session.destroy();
    QVERIFY(!session.GetConnectStatus());
    QVERIFY_EXCEPTION_THROWN(session.sendBizHeartBeatReq(SMDHeartbeat {}), std::domain_error);
}

QTEST_GUILESS_MAIN(tst_VexQuoteLogic)
#include "tst_vexquotelogic.moc"
