// One program holding both standalone clients, the way a caller's program would: hvtradeapi and hvmdapi loaded
// together (their message classes, descriptor tables and cipher stay hidden in each), each client against its
// own loopback gateway over real TCP on 127.0.0.1, working side by side and taken down in either order.

#include "CQuotelink.h"
#include "CTradelink.h"
#include "LegacyMdGateway.h"
#include "LegacyTradeGateway.h"
#include "RecordingMdSpi.h"
#include "RecordingTradeSpi.h"

#include <google/protobuf/descriptor.h>

#include <QtTest>

#include <cstring>

using vextest::LegacyMdGateway;
using vextest::LegacyTradeGateway;

namespace {

TCLoginReq tradeLogin()
{
    TCLoginReq req {};
    std::strcpy(req.userName, "trader1");
    std::strcpy(req.password, "123456");
    return req;
}

SMDGwLoginReq mdLogin()
{
    SMDGwLoginReq req;
    std::memset(&req, 0, sizeof req);
    std::strcpy(req.userId, "md1");
    std::strcpy(req.password, "demo123");
    return req;
}

} // namespace

class tst_standalonepair : public QObject
{
    Q_OBJECT

private slots:
    void bothSchemasRegistered();
    void sideBySide_data();
    void sideBySide();
};

void tst_standalonepair::bothSchemasRegistered()
{
    // Each library registered its own schema files under its own names: neither displaced the other.
    const auto *pool = google::protobuf::DescriptorPool::generated_pool();
    QVERIFY(pool->FindMessageTypeByName("com.halvanesec.trellon.kal.model.KalMessage"));
    QVERIFY(pool->FindMessageTypeByName("com.halvanesec.mdc.model.gateway.MDMessage"));
    QVERIFY(LegacyTradeGateway::newMessage("com.halvanesec.trellon.kal.model.KalMessage"));
    QVERIFY(LegacyMdGateway::newMessage("com.halvanesec.mdc.model.gateway.MDMessage"));
}

void tst_standalonepair::sideBySide_data()
{
    QTest::addColumn<bool>("tradeFirst");
    QTest::newRow("trade client released first") << true;
    QTest::newRow("market-data client released first") << false;
}

void tst_standalonepair::sideBySide()
{
    QFETCH(bool, tradeFirst);
    LegacyTradeGateway tradeGw;
    LegacyMdGateway mdGw;
    RecordingTradeSpi tradeSpi;
    RecordingMdSpi mdSpi;

    CTradelink *trade = CTradelink::createTradeApi();
    CQuotelink *md = CQuotelink::createQuotelink();
    trade->init("127.0.0.1", tradeGw.port());
    trade->registerSpi(&tradeSpi);
    md->registerSpi(&mdSpi);
    md->init("127.0.0.1", mdGw.port());
    trade->connect(false, false);
    md->connect(false, false);
    QTRY_COMPARE(tradeSpi.count("notify:0"), 1);
    QTRY_COMPARE(mdSpi.count("connected"), 1);

    // Both logins at once: the trade client's blocking conversation while the market-data client's goes on.
    const SMDGwLoginReq mdReq = mdLogin();
    QCOMPARE(md->login(&mdReq), 0);
    TCLoginAccountInfo out {};
    QCOMPARE(trade->login(tradeLogin(), &out), int32_t(TC_OK));
    QCOMPARE(out.tradeAccountCount, 1);
    freeLoginAccountInfo(&out);
    QTRY_COMPARE(mdSpi.count("login:md1"), 1);

    // Pushes and replies of both, interleaved, each reaching its own callback object in order.
    for (int i = 0; i < 20; ++i) {
        mdGw.send(LegacyMdGateway::snapshot(QString("60000%1").arg(i % 10), 5, 2));
        tradeGw.send(LegacyTradeGateway::envelope(
            QString("MessageType: BizHeartbeatMsg bizHeartbeat { UserName: \"b%1\" }").arg(i)));
    }
    QCOMPARE(trade->sendBizHeartBeatReq("trader1"), int32_t(TC_OK));
    QTRY_COMPARE(mdSpi.count("snapshot:"), 20);
    QTRY_COMPARE(tradeSpi.count("heartbeat:trader1"), 1);
    QStringList beats = tradeSpi.events().filter("heartbeat:b");
    QCOMPARE(beats.size(), 20);
    QCOMPARE(beats.first(), QString("heartbeat:b0"));
    QCOMPARE(beats.last(), QString("heartbeat:b19"));
    QCOMPARE(QByteArray(mdSpi.snapshots.at(19).record.SecurityID), QByteArray("600009"));
    QCOMPARE(int(mdSpi.snapshots.at(19).bids.size()), 5);
    // What each gateway received decodes with its own schema: the login of each went where it belonged.
    QCOMPARE(mdGw.received(301).size(), 1);
    QCOMPARE(tradeGw.received(2002).size(), 1);

    // Either one goes and the other keeps working.
    if (tradeFirst) {
        destroyTradeApi(trade);
        mdGw.send(LegacyMdGateway::envelope("MessageType: MDGwLogoutReplyMsg MDGwLogoutReply { userId: \"end\" }"));
        QTRY_COMPARE(mdSpi.count("logout:end"), 1);
        destroyQuotelink(md);
    } else {
        destroyQuotelink(md);
        QCOMPARE(trade->sendBizHeartBeatReq("after"), int32_t(TC_OK));
        QTRY_COMPARE(tradeSpi.count("heartbeat:after"), 1);
        destroyTradeApi(trade);
    }
}

QTEST_GUILESS_MAIN(tst_standalonepair)
#include "tst_standalonepair.moc"
