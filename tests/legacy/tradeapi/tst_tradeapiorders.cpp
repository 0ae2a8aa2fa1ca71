// hvtradeapi's orders, queries, pushes and counter transfers against its loopback gateway over real TCP on
// 127.0.0.1: the requests on the wire, the list replies sized by what arrived and bounded by the reply limits, the
// split of pushes and its order, the transfer's bounded and matched wait, and no password of a push in the log.

#include "CTradelink.h"
#include "HeapSampler.h"
#include "HostileBodies.h"
#include "HvLogModule.h"
#include "LegacyTradeGateway.h"
#include "LogCapture.h"
#include "RecordingTradeSpi.h"

#include <spdlog/sinks/base_sink.h>

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using vextest::LegacyTradeGateway;
using vextest::WirePiece;

namespace {

struct ApiDeleter
{
    void operator()(CTradelink *api) const { destroyTradeApi(api); }
};
using Api = std::unique_ptr<CTradelink, ApiDeleter>;

using vextest::capture;
using vextest::linesWith;
using vextest::wire::putVarint;

QByteArray orderPush(int entrustNo)
{
    return LegacyTradeGateway::envelope(QString("MessageType: TrellonTransactionPushMsg TrellonTransactionPush {"
                                                " messageType: 2 EntrustPush { entrustNo: %1 fundAccount: \"F001\" } }")
                                            .arg(entrustNo));
}

// An order query reply tagged `tag` (its custId "R<tag>", its clientSeqId "<tag>") with `items` empty orders: two
// bytes each on the wire, far more once parsed. Within the reply limits.
QByteArray entrustsReply(int tag, int items)
{
    const int kReply = 54; // KalMessage.QueryEntrustResponse, its .innerEntrustResponse 3
    return vextest::wire::body(
        LegacyTradeGateway::envelope(QString("MessageType: QueryEntrustResponseMsg QueryEntrustResponse {"
                                             " recordNum: %2 responseParams { errorCode: 0 custId: \"R%1\""
                                             " clientSeqId: \"%1\" } }")
                                         .arg(tag)
                                         .arg(items)),
        { WirePiece { { kReply }, 3, true, 2 * items } });
}

// An order push (type 2) of `parts` empty orders, each its own callback.
QByteArray ordersPush(int parts)
{
    const int kPush = 57; // KalMessage.TrellonTransactionPush, its .EntrustPush 3
    return vextest::wire::body(LegacyTradeGateway::envelope(
                                   "MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: 2 }"),
        { WirePiece { { kPush }, 3, true, 2 * parts } });
}

// What one frame costs once queued, by the queue's own count: each task counts what it holds parsed and its own
// cost (128 bytes). An order push is split, each of its orders a task of its own; anything else is one task.
quint64 queuedCost(const QByteArray &body)
{
    constexpr quint64 kTaskCost = 128;
    const std::unique_ptr<google::protobuf::Message> envelope = LegacyTradeGateway::parse(body);
    const google::protobuf::Reflection *r = envelope->GetReflection();
    const google::protobuf::FieldDescriptor *pushField = envelope->GetDescriptor()->FindFieldByNumber(57);
    if (!pushField || !r->HasField(*envelope, pushField))
        return quint64(envelope->SpaceUsedLong()) + kTaskCost;
    const google::protobuf::Message &push = r->GetMessage(*envelope, pushField);
    const google::protobuf::FieldDescriptor *orders = push.GetDescriptor()->FindFieldByNumber(3);
    quint64 cost = 0;
    for (int i = 0; i < push.GetReflection()->FieldSize(push, orders); ++i)
        cost += quint64(push.GetReflection()->GetRepeatedMessage(push, orders, i).SpaceUsedLong()) + kTaskCost;
    return cost;
}

// Opens the gate of a held callback thread and joins a thread left running, however the test ends.
struct Unblock
{
    RecordingTradeSpi &spi;
    std::thread *thread = nullptr;
    ~Unblock()
    {
        spi.open();
        if (thread && thread->joinable())
            thread->join();
    }
};

QString at(const LegacyTradeGateway &gw, int kind, const QString &path, int index = 0)
{
    const QList<QByteArray> bodies = gw.received(kind);
    if (index >= bodies.size())
        return QStringLiteral("<none>");
    std::unique_ptr<google::protobuf::Message> m = LegacyTradeGateway::parse(bodies.at(index));
    return m ? LegacyTradeGateway::field(*m, path) : QStringLiteral("<bad>");
}

QByteArray sentinel()
{
    return LegacyTradeGateway::envelope(
        QStringLiteral("MessageType: BizHeartbeatMsg bizHeartbeat { UserName: \"end\" }"));
}

TCEntrustReq order(int side, const char *kalOrderNo = "K1")
{
    TCEntrustReq req {};
    std::strcpy(req.head.fundAccount, "F001");
    std::strcpy(req.head.custId, "C001");
    std::strcpy(req.securityCode, "600000");
    req.marketCode = 1;
    req.entrustPrice = 10.5;
    req.entrustQuantity = 300;
    req.orderType = 2;
    req.side = side;
    req.businessType = 1;
    std::strcpy(req.kalOrderNo, kalOrderNo);
    return req;
}

TCTransferReq transferReq(uint64_t seq)
{
    TCTransferReq req {};
    req.clientSeqId = seq;
    std::strcpy(req.tradeAccount, "T001");
    std::strcpy(req.custId, "C001");
    std::strcpy(req.partitionTypeFrom, "A");
    std::strcpy(req.partitionTypeTo, "B");
    req.partitionIdTo = 2;
    req.transferAmount = 1000.5;
    return req;
}

} // namespace

class tst_tradeapiorders : public QObject
{
    Q_OBJECT

private:
    // A client logged in at `gw`, with `spi` registered.
    Api loggedIn(LegacyTradeGateway &gw, RecordingTradeSpi &spi, bool tls = false, bool reconnect = false)
    {
        Api api(CTradelink::createTradeApi());
        if (tls) {
            TCTradeApiSettings settings {};
            std::strncpy(settings.caFile, gw.caFile().toLocal8Bit().constData(), sizeof settings.caFile - 1);
            setTradeApiSettings(api.get(), &settings);
        }
        api->init("127.0.0.1", gw.port());
        api->registerSpi(&spi);
        api->connect(reconnect, tls);
        if (!QTest::qWaitFor([&] { return spi.count("notify:0") >= 1; }, vextest::waitBound()))
            return nullptr;
        TCLoginReq req {};
        std::strcpy(req.userName, "trader1");
        std::strcpy(req.password, "123456");
        TCLoginAccountInfo out {};
        const int32_t rc = api->login(req, &out);
        freeLoginAccountInfo(&out);
        return rc == 0 ? std::move(api) : nullptr;
    }

    bool deliver(LegacyTradeGateway &gw, RecordingTradeSpi &spi, const QByteArray &body)
    {
        const int before = spi.count("heartbeat:end");
        if (!body.isNull())
            gw.send(body);
        gw.send(sentinel());
        return QTest::qWaitFor([&] { return spi.count("heartbeat:end") == before + 1; }, vextest::waitBound());
    }

    // The callbacks `body` caused, without the sentinel's.
    QStringList eventsOf(LegacyTradeGateway &gw, RecordingTradeSpi &spi, const QByteArray &body)
    {
        const int before = spi.events().size();
        if (!deliver(gw, spi, body))
            return { "<timeout>" };
        QStringList out = spi.events().mid(before);
        out.removeAll("heartbeat:end");
        return out;
    }

private slots:
    void cashMarginBySide_data();
    void cashMarginBySide();
    void requestsOnTheWire();
    void listSizes_data();
    void listSizes();
    void fundReply();
    void replyLimits();
    void hostileReplyRefusedBeforeParsing();
    void hostileBodiesScannedWhole_data();
    void hostileBodiesScannedWhole();
    void slowCallbacksHoldNothingElse();
    void floodsWaitWithinTheQueueBound_data();
    void floodsWaitWithinTheQueueBound();
    void ordersFromACallbackWhileTheReadingIsHeldBack();
    void blockingRequestFromACallbackWhileTheQueueIsFull_data();
    void blockingRequestFromACallbackWhileTheQueueIsFull();
    void ordersLeaveWhileAFloodIsReadOverTls();
    void requestDroppedByTheTransportIsNotReportedSent();
    void destroyWhileTheReadingIsHeldBack();
    void pushSplit_data();
    void pushSplit();
    void pushRecords();
    void transfer_data();
    void transfer();
    void transferLateAndConcurrent();
    void endToEndOverTls();
};

void tst_tradeapiorders::cashMarginBySide_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("cashMargin");
    QTest::addColumn<QString>("wireSide");

    QTest::newRow("buy: none") << 1 << "0"
                               << "1";
    QTest::newRow("short sell: open") << 13 << "2"
                                      << "13";
    QTest::newRow("margin buy: open") << 14 << "2"
                                      << "14";
    QTest::newRow("sell to repay: close") << 15 << "3"
                                          << "15";
    QTest::newRow("buy to repay: close") << 16 << "3"
                                         << "16";
    QTest::newRow("security repay: close") << 20 << "3"
                                           << "20";
    QTest::newRow("direct repay: close") << 21 << "3"
                                         << "21";
    QTest::newRow("unknown side goes out as 0") << 26 << "0"
                                                << "0";
}

void tst_tradeapiorders::cashMarginBySide()
{
    QFETCH(int, side);
    QFETCH(QString, cashMargin);
    QFETCH(QString, wireSide);
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    QCOMPARE(api->sendKalEntrustReq(order(side)), int32_t(TC_OK));
    TCCreditEntrustReq credit {};
    credit.side = side;
    credit.enforceFlag = 2; // a flag of 2 goes out as 0
    QCOMPARE(api->sendKalCreditEntrustReq(credit), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(3005));
    QVERIFY(gw.waitForRequest(3132));
    QCOMPARE(at(gw, 3005, "EntrustRequest.cashMargin"), cashMargin);
    QCOMPARE(at(gw, 3005, "EntrustRequest.side"), wireSide);
    QCOMPARE(at(gw, 3005, "EntrustRequest.orderSource"), QString("8"));
    QCOMPARE(at(gw, 3132, "CreditEntrustRequest.cashMargin"), cashMargin);
    QCOMPARE(at(gw, 3132, "CreditEntrustRequest.orderSource"), QString("8"));
    QCOMPARE(at(gw, 3132, "CreditEntrustRequest.enforceFlag"), QString("0"));
}

void tst_tradeapiorders::requestsOnTheWire()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    TCEntrustReq entrust = order(1);
    entrust.marketCode = 7; // undefined on the wire
    entrust.tradeCurrency = 1;
    QCOMPARE(api->sendKalEntrustReq(entrust), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(3005));
    QCOMPARE(at(gw, 3005, "EntrustRequest.marketCode"), QString("0"));
    QCOMPARE(at(gw, 3005, "EntrustRequest.securityCode"), QString("600000"));
    QCOMPARE(at(gw, 3005, "EntrustRequest.entrustPrice"), QString("10.5"));
    QCOMPARE(at(gw, 3005, "EntrustRequest.kalOrderNo"), QString("K1"));
    QCOMPARE(at(gw, 3005, "EntrustRequest.requestParams.fundAccount"), QString("F001"));
    QCOMPARE(at(gw, 3005, "EntrustRequest.requestParams.reqAddress"), QString("127.0.0.1"));
    QVERIFY(at(gw, 3005, "EntrustRequest.requestParams.clientFeatureCode").startsWith("#HK03PC;IIP=127.0.0.1;IPORT="));
    QVERIFY(at(gw, 3005, "EntrustRequest.requestParams.clientFeatureCode").endsWith("@HVKTRADEAPI;V1.0.12"));
    // fields the client leaves unset do not go out
    std::unique_ptr<google::protobuf::Message> sent = LegacyTradeGateway::parse(gw.received(3005).at(0));
    QVERIFY(sent);
    const auto &r = sent->GetReflection()->GetMessage(*sent, sent->GetDescriptor()->FindFieldByName("EntrustRequest"));
    for (const char *unset : { "initDate", "batchNo", "timeInForce", "minQty", "maxPriceLevels", "algoTaskNo" })
        QVERIFY2(!r.GetReflection()->HasField(r, r.GetDescriptor()->FindFieldByName(unset)), unset);

    TCQueryEntrustReq query {};
    query.positionNum = 3;
    query.positions[0] = 7;
    query.positions[1] = 8;
    query.positions[2] = 9;
    QCOMPARE(api->sendKalQueryEntrustReq(query), int32_t(TC_OK));
    query.positionNum = 0;
    QCOMPARE(api->sendKalQueryEntrustReq(query), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(3023, 2));
    QCOMPARE(at(gw, 3023, "QueryEntrustRequest.position[2]"), QString("9"));
    QCOMPARE(at(gw, 3023, "QueryEntrustRequest.position[0]", 1), QString());

    TCSingleCancellationReq cancel {};
    cancel.entrustNo = 1000;
    QCOMPARE(api->sendKalSingleCancellationReq(cancel), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(3013));
    QCOMPARE(at(gw, 3013, "SingleCancellationRequest.origEntrustNo"), QString("1000"));

    TCAllFundReq all {};
    all.clientSeqId = 77;
    QCOMPARE(api->sendAllFundReq(all), int32_t(TC_OK));
    QVERIFY(gw.waitForRequest(2507));
    QCOMPARE(at(gw, 2507, "AllFundRequest.client_seq_id"), QString("77"));
    QVERIFY(at(gw, 2507, "AllFundRequest.client_feature_code").startsWith("#HK03PC;"));
}

void tst_tradeapiorders::listSizes_data()
{
    QTest::addColumn<QString>("recordNum");
    QTest::addColumn<QString>("event");

    QTest::newRow("count smaller: 1 of 2") << "1"
                                           << "stock:1:items";
    QTest::newRow("count equal") << "2"
                                 << "stock:2:items";
    QTest::newRow("count larger: the 2 that came") << "3"
                                                   << "stock:2:items";
    QTest::newRow("negative count: none") << "-5"
                                          << "stock:0:null";
    QTest::newRow("2^31-1: the 2 that came") << "2147483647"
                                             << "stock:2:items";
    QTest::newRow("count 0: none") << "0"
                                   << "stock:0:null";
}

void tst_tradeapiorders::listSizes()
{
    QFETCH(QString, recordNum);
    QFETCH(QString, event);
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    const QByteArray reply = LegacyTradeGateway::envelope(
        QString("MessageType: StockQueryResponseMsg QueryStockResponse { recordNum: %1"
                " innerQueryStockResponse { securityCode: \"600000\" marketCode: SH sharesLiabilityInfo {"
                " realTimeQty: 5 } } innerQueryStockResponse { securityCode: \"000001\" marketCode: 7 } }")
            .arg(recordNum));
    QCOMPARE(eventsOf(gw, spi, reply), QStringList { event });
    const std::vector<TCQueryStockField> items = spi.copyOf(spi.stockItems);
    if (items.size() >= 1) {
        QCOMPARE(QByteArray(items[0].securityCode), QByteArray("600000"));
        QCOMPARE(double(items[0].sharesLiabilityInfo.realTimeQty), 5.0);
    }
    if (items.size() == 2) {
        QCOMPARE(int(items[1].marketCode), 0); // market 7 is unknown: 0
        QCOMPARE(double(items[1].sharesLiabilityInfo.realTimeQty), 0.0);
    }
    // a contract reply with 0 and the other list replies
    QCOMPARE(eventsOf(gw, spi,
                 LegacyTradeGateway::envelope("MessageType: CreditContractInfoQueryResponseMsg"
                                              " CreditContractInfoQueryResponse { recordNum: 0 contractInfos { } }")),
        QStringList { "contracts:0:null" });
}

void tst_tradeapiorders::fundReply()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    deliver(gw, spi,
        LegacyTradeGateway::envelope("MessageType: QueryBalanceResponseMsg QueryBalanceResponse { responseParams {"
                                     " fundAccount: \"F001\" counterType: 9 errorCode: 0 } availableT1: 5 }"));
    deliver(gw, spi,
        LegacyTradeGateway::envelope("MessageType: QueryBalanceResponseMsg QueryBalanceResponse { responseParams {"
                                     " counterType: 3 } creditBalanceInfo { totalAssets: 12 securityRequiredAmount: 34"
                                     " } }"));
    const std::vector<TCQueryFundReply> replies = spi.copyOf(spi.fundReplies);
    QCOMPARE(int(replies.size()), 2);
    QCOMPARE(bool(replies[0].hasCreditBalanceInfo), false);
    QCOMPARE(double(replies[0].creditBalanceInfo.totalAssets), 0.0);
    QCOMPARE(int(replies[0].head.counterType), 0); // 9 is unknown
    QCOMPARE(double(replies[0].availableT1), 5.0);
    QCOMPARE(bool(replies[1].hasCreditBalanceInfo), true);
    QCOMPARE(double(replies[1].creditBalanceInfo.totalAssets), 12.0);
    QCOMPARE(double(replies[1].creditBalanceInfo.securityRequiredAmount), 34.0);
    QCOMPARE(int(replies[1].head.counterType), 3);
    // a reply without its body field reads zeros
    QCOMPARE(eventsOf(gw, spi, LegacyTradeGateway::envelope("MessageType: QueryEntrustResponseMsg")),
        QStringList { "entrusts:0:null" });
    // credit and cancel replies keep their reasons as received
    QCOMPARE(eventsOf(gw, spi,
                 LegacyTradeGateway::envelope("MessageType: CreditEntrustResponseMsg CreditEntrustResponse {"
                                              " ordRejReason: \"额度不足\" }")),
        QStringList { QString("creditentrust:额度不足") });
}

void tst_tradeapiorders::replyLimits()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api(CTradelink::createTradeApi());
    TCTradeApiSettings settings {};
    settings.maxListItems = 3;
    setTradeApiSettings(api.get(), &settings);
    api->init("127.0.0.1", gw.port());
    api->registerSpi(&spi);
    api->connect(false, false);
    QTRY_COMPARE(spi.count("notify:0"), 1);
    QString four;
    for (int i = 0; i < 4; ++i)
        four += QString(" innerQueryStockResponse { securityCode: \"%1\" }").arg(i);
    QCOMPARE(eventsOf(gw, spi,
                 LegacyTradeGateway::envelope(
                     QString("MessageType: StockQueryResponseMsg QueryStockResponse { recordNum: 4%1 }").arg(four))),
        QStringList { "stock:0:null" });
    QCOMPARE(int(spi.stockHead.errorCode), -1);
    QCOMPARE(QString::fromUtf8(spi.stockHead.errorMessage), QString("应答数据超出客户端上限，已拒收"));
    // four on the wire are refused even when only three are announced: the parsed list alone is past the limit
    QCOMPARE(eventsOf(gw, spi,
                 LegacyTradeGateway::envelope(
                     QString("MessageType: StockQueryResponseMsg QueryStockResponse { recordNum: 3%1 }").arg(four))),
        QStringList { "stock:0:null" });
    QCOMPARE(int(spi.stockHead.errorCode), -1);
    // three pass, however many are announced
    const QString three = four.section(" innerQueryStockResponse", 0, 3);
    QCOMPARE(eventsOf(gw, spi,
                 LegacyTradeGateway::envelope(
                     QString("MessageType: StockQueryResponseMsg QueryStockResponse { recordNum: 4%1 }").arg(three))),
        QStringList { "stock:3:items" });
    QCOMPARE(int(spi.stockHead.errorCode), 0);
}

void tst_tradeapiorders::hostileReplyRefusedBeforeParsing()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api(CTradelink::createTradeApi());
    api->init("127.0.0.1", gw.port());
    api->registerSpi(&spi);
    api->connect(false, false);
    QTRY_COMPARE(spi.count("notify:0"), 1);
    capture();
    // An order query reply announcing 2^31-1 orders, followed by 60 MiB of empty entries (two bytes each, about
    // 31 million): parsed, each would be a whole order message.
    const int kReply = 54; // KalMessage.QueryEntrustResponse
    const int kEntries = 3; // QueryEntrustResponse.innerEntrustResponse
    QByteArray body = LegacyTradeGateway::envelope("MessageType: QueryEntrustResponseMsg QueryEntrustResponse {"
                                                   " recordNum: 2147483647 responseParams { errorCode: 0 } }");
    QVERIFY(!body.isEmpty());
    const int entryBytes = 60 << 20;
    putVarint(body, quint64(kReply) << 3 | 2);
    putVarint(body, quint64(entryBytes));
    const int head = body.size();
    body.resize(head + entryBytes);
    for (int i = head; i < body.size(); i += 2) {
        body[i] = char(kEntries << 3 | 2);
        body[i + 1] = 0;
    }
    vextest::resetPeakResident();
    const long before = vextest::peakResidentMiB();
    gw.send(body, 3024);
    body.clear();
    // 60 MiB to carry and scan: on a loaded machine in a sanitised build that took 106 s once; the bound only ends
    // a stuck test.
    QTRY_COMPARE(spi.countPrefix("entrusts:"), 1);
    QCOMPARE(spi.events().filter("entrusts:").value(0), QString("entrusts:0:null"));
    QCOMPARE(int(spi.entrustsHead.errorCode), -1);
    QCOMPARE(QString::fromUtf8(spi.entrustsHead.errorMessage), QString("应答数据超出客户端上限，已拒收"));
    QCOMPARE(linesWith("[decodeKalQueryEntrustReplyMsg]reply refused: a list of more than 200000 items"), 1);
    // the frame's own copies (the gateway's and the client's) and nothing like the parsed list
    const long peak = vextest::peakResidentMiB();
    QVERIFY2(peak - before < 300, qPrintable(QString("peak %1 MiB, %2 MiB before").arg(peak).arg(before)));
    // the session goes on
    QVERIFY(deliver(gw, spi, QByteArray()));
}

void tst_tradeapiorders::hostileBodiesScannedWhole_data()
{
    // Order query replies (type 3024) with lists of empty entries (two bytes each) and runs of fields the schema
    // does not declare: parsed, 32 MiB of them would be some 16 million messages or fields. The reply is refused
    // whole, or dropped when the body does not parse; nothing is built of the lists either way.
    QTest::addColumn<QList<WirePiece>>("pieces");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("refused");
    const int kQueryEntrust = 54; // KalMessage.QueryEntrustResponse, its .innerEntrustResponse 3
    const int kQueryStock = 52; // KalMessage.QueryStockResponse, its .innerQueryStockResponse 3
    const int kUndeclared = 4; // no field of KalMessage
    const int huge = 32 << 20;
    QTest::newRow("a small oversized list hides no huge one behind it")
        << QList<WirePiece> { { { kQueryEntrust }, 3, true, 2 * 200001 }, { { kQueryStock }, 3, true, huge } }
        << QByteArray() << true;
    QTest::newRow("two huge lists in one body")
        << QList<WirePiece> { { { kQueryEntrust }, 3, true, huge / 2 }, { { kQueryStock }, 3, true, huge / 2 } }
        << QByteArray() << true;
    QTest::newRow("undeclared fields by the tens of millions")
        << QList<WirePiece> { { {}, kUndeclared, false, huge } } << QByteArray() << true;
    QTest::newRow("undeclared fields inside an undeclared group")
        << QList<WirePiece> { { {}, 1, false, huge, kUndeclared } } << QByteArray() << true;
    QTest::newRow("undeclared fields inside the reply's own message")
        << QList<WirePiece> { { { kQueryEntrust }, 99, false, huge } } << QByteArray() << true;
    QTest::newRow("a huge list before a cut tail is dropped")
        << QList<WirePiece> { { { kQueryEntrust }, 3, true, huge } } << QByteArray("\x0a", 1) << false;
}

void tst_tradeapiorders::hostileBodiesScannedWhole()
{
    QFETCH(QList<WirePiece>, pieces);
    QFETCH(QByteArray, tail);
    QFETCH(bool, refused);
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api(CTradelink::createTradeApi());
    api->init("127.0.0.1", gw.port());
    api->registerSpi(&spi);
    api->connect(false, false);
    QTRY_COMPARE(spi.count("notify:0"), 1);
    QByteArray body = vextest::wire::body(
        LegacyTradeGateway::envelope("MessageType: QueryEntrustResponseMsg QueryEntrustResponse { recordNum: 1"
                                     " responseParams { errorCode: 0 } }"),
        pieces, tail);
    vextest::resetPeakResident();
    const long before = vextest::peakResidentMiB();
    gw.send(body, 3024);
    body.clear();
    if (refused) {
        QTRY_COMPARE(spi.countPrefix("entrusts:"), 1);
        QCOMPARE(spi.events().filter("entrusts:").value(0), QString("entrusts:0:null"));
        QCOMPARE(int(spi.entrustsHead.errorCode), -1);
        QCOMPARE(QString::fromUtf8(spi.entrustsHead.errorMessage), QString("应答数据超出客户端上限，已拒收"));
    }
    // the session goes on behind it
    gw.send(sentinel());
    QTRY_COMPARE(spi.count("heartbeat:end"), 1);
    QCOMPARE(spi.countPrefix("entrusts:"), refused ? 1 : 0);
    // the frame's own copies (the gateway's and the client's) and nothing like the parsed lists
    const long peak = vextest::peakResidentMiB();
    QVERIFY2(peak - before < 300, qPrintable(QString("peak %1 MiB, %2 MiB before").arg(peak).arg(before)));
}

void tst_tradeapiorders::slowCallbacksHoldNothingElse()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api(CTradelink::createTradeApi());
    TCTradeApiSettings settings {};
    settings.callbackQueueReport = 100;
    setTradeApiSettings(api.get(), &settings);
    api->init("127.0.0.1", gw.port());
    api->registerSpi(&spi);
    api->connect(false, false);
    QTRY_COMPARE(spi.count("notify:0"), 1);
    capture();
    const QString sizeLine = "[hv_asyn_thd]callback queue holds 101 tasks";
    const int linesBefore = linesWith("callback queue holds");
    // The caller's callback blocks (for as long as the gate stays shut) while the gateway pushes 1000 orders.
    spi.closeGate();
    gw.send(LegacyTradeGateway::envelope("MessageType: BizHeartbeatMsg bizHeartbeat { UserName: \"slow\" }"));
    QTRY_VERIFY(spi.holding());
    for (int i = 1; i <= 500; ++i)
        gw.send(orderPush(i));
    // login and transfer still get their replies
    TCLoginReq req {};
    std::strcpy(req.userName, "trader1");
    std::strcpy(req.password, "123456");
    TCLoginAccountInfo out {};
    QCOMPARE(api->login(req, &out), int32_t(TC_OK));
    freeLoginAccountInfo(&out);
    TCTransferReply transferred {};
    QCOMPARE(api->transfer(transferReq(77), &transferred), int32_t(TC_OK));
    QCOMPARE(uint64_t(transferred.clientSeqId), uint64_t(77));
    for (int i = 501; i <= 1000; ++i)
        gw.send(orderPush(i));
    QTRY_COMPARE(linesWith(sizeLine), 1);
    QVERIFY(spi.holding());
    QCOMPARE(spi.countPrefix("entrustpush:"), 0);
    // once it resumes, every push arrives, in order, and the size was said once
    spi.open();
    QVERIFY(deliver(gw, spi, QByteArray()));
    const auto pushes = spi.copyOf(spi.entrustPushes);
    QCOMPARE(int(pushes.size()), 1000);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(pushes[std::size_t(i)].entrustNo, decltype(pushes[0].entrustNo)(i + 1));
    QCOMPARE(linesWith("callback queue holds") - linesBefore, 1);
}

void tst_tradeapiorders::floodsWaitWithinTheQueueBound_data()
{
    // Frames each within the reply limits whose parsed lists, queued, would be many times the bound. Over it the
    // session stops reading until the callbacks make room: nothing is dropped, the queue and the process stay
    // bounded, and every frame arrives in order.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("callbackMs");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("items");
    QTest::addColumn<quint64>("bound");
    const quint64 small = 4u << 20;
    QTest::newRow("order query replies to a held callback thread wait on the wire")
        << "replies" << true << 0 << 200 << 2000 << small;
    QTest::newRow("order query replies to callbacks that return at once")
        << "replies" << false << 0 << 200 << 2000 << small;
    QTest::newRow("order query replies to callbacks that take 1 ms") << "replies" << false << 1 << 200 << 2000 << small;
    QTest::newRow("order pushes to a held callback thread wait on the wire")
        << "pushes" << true << 0 << 100 << 2000 << small;
    QTest::newRow("order pushes to callbacks that return at once") << "pushes" << false << 0 << 100 << 2000 << small;
    QTest::newRow("one-order pushes to callbacks that take 1 ms")
        << "pushes" << false << 1 << 3000 << 1 << quint64(256u << 10);
    // They hold nothing received, but each costs what its task takes.
    QTest::newRow("not-logged-in notices to a held callback thread wait on the wire")
        << "notices" << true << 0 << 60000 << 0 << quint64(1u << 20);
}

void tst_tradeapiorders::floodsWaitWithinTheQueueBound()
{
    QFETCH(QString, kind);
    QFETCH(bool, held);
    QFETCH(int, callbackMs);
    QFETCH(int, frames);
    QFETCH(int, items);
    QFETCH(quint64, bound);
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    spi.countPushesOnly = true;
    Api api(CTradelink::createTradeApi());
    QVERIFY(setTradeApiQueueBound(api.get(), bound));
    api->init("127.0.0.1", gw.port());
    api->registerSpi(&spi);
    api->connect(false, false);
    QTRY_COMPARE(spi.count("notify:0"), 1);
    const QByteArray notice = LegacyTradeGateway::envelope("MessageType: NoLoginMsg");
    const QByteArray sample = kind == "pushes" ? ordersPush(items)
        : kind == "notices"                    ? notice
                                               : entrustsReply(1, items);
    // what a task of this kind counts at least, beside what it holds
    const quint64 parsed = quint64(LegacyTradeGateway::parse(sample)->SpaceUsedLong()) + 128;
    QVERIFY2(parsed < bound / 2 && parsed * quint64(frames) > 10 * bound, qPrintable(QString::number(parsed)));
    // The frame read while the queue was still under its bound is queued whole: for a push, every order of it is a
    // task with its own cost.
    const quint64 oneFrame = std::max(parsed, queuedCost(sample));
    Unblock unblock { spi };
    if (held) {
        spi.closeGate();
        gw.send(LegacyTradeGateway::envelope("MessageType: BizHeartbeatMsg bizHeartbeat { UserName: \"slow\" }"));
        QTRY_VERIFY(spi.holding());
    }
    spi.callbackMs = callbackMs;
    vextest::resetPeakResident();
    const long before = vextest::peakResidentMiB();
    const vextest::WarningsOnly quiet;
    vextest::HeapSampler heap;
    // the frame type given: the gateway parses nothing itself
    const int frameType = kind == "pushes" ? 3130 : kind == "notices" ? 3004 : 3024;
    for (int i = 1; i <= frames; ++i)
        gw.send(kind == "replies" ? entrustsReply(i, items) : sample, frameType);
    TCQueueState state {};
    // Frames the transport had read already when the bound was passed wait as they came, unparsed: at most one
    // read's worth (256 KiB of frames of 24 bytes beside their bodies), each counted with what its task costs.
    const quint64 perRead = (256u << 10) / quint64(sample.size() + 24) + 2;
    const quint64 keptAtMost = perRead * quint64(sample.size() + 128);
    if (held) {
        QTRY_VERIFY(getTradeApiQueueState(api.get(), &state) && state.heldBack >= 1);
        QVERIFY2(state.queuedBytes <= bound + oneFrame + keptAtMost, qPrintable(QString::number(state.queuedBytes)));
        spi.open();
    }
    if (kind == "pushes") {
        QTRY_COMPARE(spi.pushCount.load(), frames * items);
    } else if (kind == "notices") {
        QTRY_COMPARE(spi.noLoginCount.load(), frames);
    } else {
        QTRY_COMPARE(spi.countPrefix("entrusts:"), frames);
        const QStringList tags = spi.tags();
        for (int i = 0; i < frames; ++i)
            QCOMPARE(tags.at(i), QString("R%1:0:%2:items").arg(i + 1).arg(items));
    }
    // an unbounded queue would hold every frame parsed: ten times the bound and more
    qInfo("%s: heap grew by %ld MiB at most; peak resident %ld MiB, %ld MiB before", qPrintable(kind), heap.growthMiB(),
        vextest::peakResidentMiB(), before);
    QVERIFY2(heap.growthMiB() < 48, qPrintable(QString("heap grew by %1 MiB").arg(heap.growthMiB())));
    QVERIFY(getTradeApiQueueState(api.get(), &state));
    QVERIFY2(state.peakQueuedBytes <= bound + oneFrame + keptAtMost,
        qPrintable(QString("%1 queued at the peak, over %2 and one frame of %3 and %4 kept")
                       .arg(state.peakQueuedBytes)
                       .arg(bound)
                       .arg(oneFrame)
                       .arg(keptAtMost)));
    QCOMPARE(state.refusedReplies, quint64(0));
    QCOMPARE(state.droppedPushes, quint64(0));
    spi.callbackMs = 0;
    QVERIFY(deliver(gw, spi, QByteArray()));
}

// The reading is held back while a callback sends 1,500 orders: the loop thread goes on writing, so every order
// leaves (each said sent, each counted at the gateway) and so do the heartbeats of the program's own thread; then
// every reply arrives, in order.
void tst_tradeapiorders::ordersFromACallbackWhileTheReadingIsHeldBack()
{
    // Over TLS, as in production: every frame then leaves through the loop thread.
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi, true);
    QVERIFY(api);
    QVERIFY(setTradeApiQueueBound(api.get(), 1u << 20));
    constexpr int kOrders = 1500;
    std::atomic<int> notSent { 0 };
    std::atomic<int> beatsNotSent { 0 };
    std::atomic<int> beats { 0 };
    std::atomic<bool> heldWhenSending { false };
    std::atomic<bool> beatLeftWhileHeld { false };
    std::atomic<bool> ordersDone { false };
    spi.duringEntrusts = [&](const TCQueryEntrustReply &r) {
        if (std::strcmp(r.head.custId, "R1") != 0)
            return;
        // the replies behind this one fill the queue: wait until that holds the reading back
        TCQueueState state {};
        const QDeadlineTimer held(vextest::waitBound());
        while (!(getTradeApiQueueState(api.get(), &state) && state.heldBack >= 1) && !held.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        heldWhenSending = state.heldBack >= 1;
        for (int i = 0; i < kOrders; ++i) {
            const QByteArray no = "O" + QByteArray::number(i);
            if (api->sendKalEntrustReq(order(1, no.constData())) != TC_OK)
                ++notSent;
        }
        // While this callback runs the queue stays over its bound and the reading held back: a heartbeat that the
        // program's thread sends now must reach the gateway meanwhile. A loop thread kept from writing would leave
        // it, and the orders, behind a full send ring, and the orders would have been dropped already.
        if (heldWhenSending && notSent == 0)
            beatLeftWhileHeld = gw.waitForRequest(2022, beats + 1);
        ordersDone = true;
    };
    std::atomic<bool> stop { false };
    std::thread heart([&] {
        while (!stop) {
            if (api->sendBizHeartBeatReq("beat") == TC_OK)
                ++beats;
            else
                ++beatsNotSent;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    auto joinHeart = qScopeGuard([&] {
        stop = true;
        heart.join();
    });
    const int frames = 40;
    const int items = 2000;
    for (int i = 1; i <= frames; ++i)
        gw.send(entrustsReply(i, items), 3024);
    QTRY_VERIFY(ordersDone);
    QTRY_COMPARE(spi.countPrefix("entrusts:"), frames);
    stop = true;
    joinHeart.dismiss();
    heart.join();
    QVERIFY(heldWhenSending);
    QCOMPARE(notSent.load(), 0);
    QCOMPARE(beatsNotSent.load(), 0);
    QVERIFY(beatLeftWhileHeld);
    // counted once they have come, or once the wait has shown that some never will
    gw.waitForRequest(3005, kOrders);
    gw.waitForRequest(2022, beats);
    qInfo("orders at the gateway %d of %d, heartbeats %d of %d", int(gw.received(3005).size()), kOrders,
        int(gw.received(2022).size()), beats.load());
    QCOMPARE(int(gw.received(3005).size()), kOrders);
    QCOMPARE(int(gw.received(2022).size()), beats.load());
    TCQueueState state {};
    QVERIFY(getTradeApiQueueState(api.get(), &state));
    QVERIFY(state.heldBack >= 1);
    // every reply, in order
    const QStringList tags = spi.tags();
    for (int i = 0; i < frames; ++i)
        QCOMPARE(tags.at(i), QString("R%1:0:%2:items").arg(i + 1).arg(items));
    QTRY_COMPARE(spi.countPrefix("entrust:"), kOrders);
    const auto replies = spi.copyOf(spi.entrustReplies);
    for (int i = 0; i < kOrders; ++i)
        QCOMPARE(QByteArray(replies[std::size_t(i)].kalOrderNo), "O" + QByteArray::number(i));
}

void tst_tradeapiorders::blockingRequestFromACallbackWhileTheQueueIsFull_data()
{
    QTest::addColumn<bool>("login");
    QTest::newRow("transfer") << false;
    QTest::newRow("login") << true;
}

void tst_tradeapiorders::blockingRequestFromACallbackWhileTheQueueIsFull()
{
    // The first reply's callback makes a transfer (or logs in again) and waits for its reply, which comes behind a
    // flood that the queue has no room for. Waiting for room would wait for that very callback: the connection is
    // read on, the queue takes up to twice its bound, and the replies past that reach their callbacks without their
    // lists, refused and logged, their parsed lists freed at once.
    QFETCH(bool, login);
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    capture();
    const quint64 bound = 1u << 20;
    QVERIFY(setTradeApiQueueBound(api.get(), bound));
    // The most the interface allows: the reply is read behind part of the flood, and a loaded machine takes its time.
    QVERIFY(setTradeApiReplyWait(api.get(), 0));
    std::atomic<int> result { 1 };
    std::atomic<qint64> tookMs { -1 };
    std::atomic<bool> queueFull { false };
    spi.duringEntrusts = [&](const TCQueryEntrustReply &r) {
        if (std::strcmp(r.head.custId, "R1") != 0)
            return;
        // The premise: the replies behind this one have filled the queue and the reading is held back. The bound
        // only ends a stuck test.
        TCQueueState state {};
        const QDeadlineTimer waited(vextest::waitBound());
        while (!(getTradeApiQueueState(api.get(), &state) && state.heldBack >= 1) && !waited.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        queueFull = state.heldBack >= 1;
        if (!queueFull)
            return;
        QElapsedTimer took;
        took.start();
        if (login) {
            TCLoginReq req {};
            std::strcpy(req.userName, "trader1");
            std::strcpy(req.password, "123456");
            TCLoginAccountInfo out {};
            result = api->login(req, &out);
            freeLoginAccountInfo(&out);
        } else {
            TCTransferReply out {};
            result = api->transfer(transferReq(91), &out);
        }
        tookMs = took.elapsed();
    };
    // The first replies fill the queue; once the request is at the gateway, the rest of the flood goes out ahead of
    // its reply. So the reply is behind a known part of the flood, far more than the queue has room for, however
    // fast either side is, and the wait reads through no more of it than the test means.
    const int filling = 8;
    const int behind = 36;
    const int frames = filling + behind;
    const int items = 2000;
    const quint64 parsed = quint64(LegacyTradeGateway::parse(entrustsReply(1, items))->SpaceUsedLong());
    // kept with their lists, the replies behind would be twice what the heap may grow by
    const long heapMiB = 12;
    QVERIFY2(parsed < bound && parsed * behind > 2 * (quint64(heapMiB) << 20), qPrintable(QString::number(parsed)));
    QList<QByteArray> rest;
    for (int i = filling + 1; i <= frames; ++i)
        rest << entrustsReply(i, items);
    gw.setScript(login ? 2002 : 2503, [&gw, rest](const google::protobuf::Message &request) {
        for (const QByteArray &reply : rest)
            gw.send(reply, 3024);
        return gw.defaultReply(request);
    });
    const int refusedLines = linesWith("[OnMsgDataReceived]reply 3024 (sequence");
    vextest::resetPeakResident();
    const long before = vextest::peakResidentMiB();
    const vextest::WarningsOnly quiet;
    vextest::HeapSampler heap;
    TCQueueState state {};
    QVERIFY(getTradeApiQueueState(api.get(), &state));
    QCOMPARE(state.heldBack, quint64(0));
    // The filling replies go out as one send: the gateway's thread takes them all before it can read the request
    // that the first one's callback makes, however long this thread is kept from sending after the first ones.
    QByteArray fill;
    for (int i = 1; i <= filling; ++i)
        fill += vextest::encodeFrame(3024, entrustsReply(i, items));
    gw.sendRaw(fill);
    QTRY_COMPARE(spi.countPrefix("entrusts:"), frames);
    QVERIFY2(queueFull, "the queue was not full when the blocking request was to be made");
    qInfo("%s from a callback: %d in %lld ms; heap grew by %ld MiB at most; peak resident %ld MiB, %ld MiB before",
        login ? "login" : "transfer", result.load(), static_cast<long long>(tookMs.load()), heap.growthMiB(),
        vextest::peakResidentMiB(), before);
    QCOMPARE(result.load(), int(TC_OK));
    // every reply reached its callback, in order: whole, or refused without its list
    const QStringList tags = spi.tags();
    int refused = 0;
    for (int i = 0; i < frames; ++i) {
        const QString whole = QString("R%1:0:%2:items").arg(i + 1).arg(items);
        const QString cut = QString("R%1:-1:0:null").arg(i + 1);
        QVERIFY2(tags.at(i) == whole || tags.at(i) == cut, qPrintable(tags.at(i)));
        if (tags.at(i) == cut) {
            ++refused;
            QVERIFY(linesWith(QString("[OnMsgDataReceived]reply 3024 (sequence %1) refused").arg(i + 1)) >= 1);
        }
    }
    QVERIFY2(refused >= behind, qPrintable(QString::number(refused)));
    QCOMPARE(linesWith("[OnMsgDataReceived]reply 3024 (sequence") - refusedLines, refused);
    QVERIFY(getTradeApiQueueState(api.get(), &state));
    QCOMPARE(state.refusedReplies, quint64(refused));
    // twice the bound and one reply past it, the refused replies' heads and the frames read before the wait
    QVERIFY2(
        state.peakQueuedBytes <= 2 * bound + parsed + (1u << 20), qPrintable(QString::number(state.peakQueuedBytes)));
    // what was refused holds nothing of its lists: the process stays near twice the bound, not near the flood
    QVERIFY2(heap.growthMiB() < heapMiB, qPrintable(QString("heap grew by %1 MiB").arg(heap.growthMiB())));
    // the session goes on, held back again as before
    spi.duringEntrusts = nullptr;
    QVERIFY(deliver(gw, spi, QByteArray()));
}

// Over TLS every frame leaves through the loop thread, which also parses every reply it reads. The gateway sends
// 1,000 replies, which the client reads without a break: the socket always has bytes, each reply keeps the loop
// thread a few milliseconds (longer than the transport goes without writing what waits), and the callbacks keep up,
// so nothing holds the reading back. Each of five orders, sent one at a time during the flood, has reached the
// gateway by the time the loop thread hands on the second reply after its send: the loop thread itself waits there
// for it, so the check counts what the client read, not what either side's threads did meanwhile. It used to wait
// for the end of the transport's turn of reads, about a hundred replies later.
void tst_tradeapiorders::ordersLeaveWhileAFloodIsReadOverTls()
{
    constexpr int kOrders = 5;
    const int frames = 1000; // 10 MB, far more than one turn of the transport's reads
    // On the loop thread, as each reply is handed on (its parse is logged there): the reply takes its time, and
    // once an order is due the thread waits for the gateway to have it.
    struct FrameWatch final : spdlog::sinks::base_sink<spdlog::details::null_mutex>
    {
        const LegacyTradeGateway *gw = nullptr;
        std::atomic<int> handedOn { 0 };
        std::mutex mutex;
        int dueOrders = 0; // orders the gateway must have once `dueAt` replies were handed on
        int dueAt = 0;
        QList<bool> arrived; // per order: at the gateway when its reply was handed on

        void expect(int orders, int at)
        {
            std::lock_guard<std::mutex> lock(mutex);
            dueOrders = orders;
            dueAt = at;
        }
        QList<bool> verdicts()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return arrived;
        }

    protected:
        void sink_it_(const spdlog::details::log_msg &msg) override
        {
            if (!QByteArray(msg.payload.data(), int(msg.payload.size())).startsWith("[OnMsgDataReceived]messagetype:"))
                return;
            const int n = ++handedOn;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            int orders = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (dueOrders > arrived.size() && n >= dueAt)
                    orders = dueOrders;
            }
            if (orders == 0)
                return;
            const bool there = gw->waitForRequest(3005, orders);
            std::lock_guard<std::mutex> lock(mutex);
            arrived << there;
        }
        void flush_() override { }
    };
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    // Added while no client of this process logs; taken out once this one is gone.
    const vextest::WarningsOnly quiet;
    auto watch = std::make_shared<FrameWatch>();
    watch->gw = &gw;
    const std::shared_ptr<spdlog::logger> &logger = HvLogModule::getInstance()->logger;
    const spdlog::level::level_enum level = logger->level();
    logger->set_level(spdlog::level::trace);
    logger->sinks().push_back(watch);
    RecordingTradeSpi spi;
    Api api;
    auto unwatch = qScopeGuard([&] {
        api.reset();
        auto &sinks = logger->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), watch), sinks.end());
        logger->set_level(level);
    });
    api = loggedIn(gw, spi, true);
    QVERIFY(api);
    QVERIFY(setTradeApiQueueBound(api.get(), 256u << 20));
    const int before = watch->handedOn;
    for (int i = 1; i <= frames; ++i)
        gw.send(entrustsReply(i, 5000), 3024);
    for (int i = 0; i < kOrders; ++i) {
        QTRY_VERIFY(watch->handedOn >= before + 10 * (i + 1));
        const QByteArray no = "O" + QByteArray::number(i);
        QCOMPARE(api->sendKalEntrustReq(order(1, no.constData())), int32_t(TC_OK));
        // the reply being handed on as the order went out may have passed its chance to write; the next one not
        const int due = watch->handedOn + 2;
        watch->expect(i + 1, due);
        QTRY_COMPARE(watch->verdicts().size(), i + 1);
        QVERIFY2(watch->verdicts().at(i),
            qPrintable(QStringLiteral("order %1 was not at the gateway when reply %2 was handed on").arg(i).arg(due)));
        // while the flood was read, not after it
        QVERIFY(due - before < frames);
    }
}

// A gateway that takes no data: once the transport's send budget is used and its wait has run out, the order it
// drops is said not sent (and logged), never 0.
void tst_tradeapiorders::requestDroppedByTheTransportIsNotReportedSent()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    capture();
    const int linesBefore = linesWith("[send]request 3005 dropped by the transport");
    gw.peer().setReading(false);
    int32_t rc = TC_OK;
    int sent = 0;
    for (; sent < 2000000 && rc == TC_OK; ++sent)
        rc = api->sendKalEntrustReq(order(1));
    QCOMPARE(rc, int32_t(TC_NOT_CONNECTED));
    QCOMPARE(linesWith("[send]request 3005 dropped by the transport"), linesBefore + 1);
    gw.peer().setReading(true);
}

void tst_tradeapiorders::destroyWhileTheReadingIsHeldBack()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api(CTradelink::createTradeApi());
    QVERIFY(setTradeApiQueueBound(api.get(), 1u << 20));
    api->init("127.0.0.1", gw.port());
    api->registerSpi(&spi);
    api->connect(false, false);
    QTRY_COMPARE(spi.count("notify:0"), 1);
    capture();
    spi.closeGate();
    gw.send(LegacyTradeGateway::envelope("MessageType: BizHeartbeatMsg bizHeartbeat { UserName: \"slow\" }"));
    QTRY_VERIFY(spi.holding());
    const int frames = 40;
    for (int i = 1; i <= frames; ++i)
        gw.send(entrustsReply(i, 2000), 3024);
    TCQueueState state {};
    QTRY_VERIFY(getTradeApiQueueState(api.get(), &state) && state.heldBack >= 1);
    const int released = linesWith("[destroy] release hvcommodule res");
    std::thread stopper([&] { api->destroy(); });
    Unblock unblock { spi, &stopper };
    // The transport stops while the callback still holds its thread: its loop thread waits for room no longer.
    QTRY_COMPARE(linesWith("[destroy] release hvcommodule res"), released + 1);
    QVERIFY(spi.holding());
    QTRY_COMPARE(gw.peer().openConnections(), 0);
    spi.open();
    stopper.join();
    // the callback that ran finished; what was still queued was dropped
    QCOMPARE(spi.count("heartbeat:slow"), 1);
    QVERIFY(spi.countPrefix("entrusts:") < frames);
}

void tst_tradeapiorders::pushSplit_data()
{
    QTest::addColumn<QString>("push");
    QTest::addColumn<QStringList>("events");

    const QString execution = "ExecutionPush { entrustNo: 11 dealNo: \"D1\" }";
    const QString orders = "EntrustPush { entrustNo: 21 } EntrustPush { entrustNo: 22 } EntrustPush { entrustNo: 23 }";
    const QString fund = "FundPush { fundAccount: \"F001\" }";
    const QString positions = "SharePush { securityCode: \"600000\" }";
    QTest::newRow("1: the execution") << "messageType: 1 " + execution << QStringList { "executionpush:11" };
    QTest::newRow("1 without an execution: dropped") << "messageType: 1" << QStringList {};
    QTest::newRow("1 with order number 0: dropped")
        << "messageType: 1 ExecutionPush { dealNo: \"D0\" }" << QStringList {};
    QTest::newRow("2: every order in list order")
        << "messageType: 2 " + orders << QStringList { "entrustpush:21", "entrustpush:22", "entrustpush:23" };
    QTest::newRow("2 with an empty list") << "messageType: 2" << QStringList {};
    QTest::newRow("3: the fund") << "messageType: 3 " + fund << QStringList { "fundpush:F001" };
    QTest::newRow("3 without an account: dropped") << "messageType: 3 FundPush { availableT1: 5 }" << QStringList {};
    QTest::newRow("4: the positions") << "messageType: 4 " + positions + " SharePush { securityCode: \"000001\" }"
                                      << QStringList { "sharepush:600000", "sharepush:000001" };
    QTest::newRow("5: execution, orders, fund, positions")
        << "messageType: 5 " + positions + " " + fund + " EntrustPush { entrustNo: 21 } EntrustPush { entrustNo: 22 } "
            + execution
        << QStringList { "executionpush:11", "entrustpush:21", "entrustpush:22", "fundpush:F001", "sharepush:600000" };
    QTest::newRow("5 without execution and fund") << "messageType: 5 EntrustPush { entrustNo: 21 } " + positions
                                                  << QStringList { "entrustpush:21", "sharepush:600000" };
    QTest::newRow("6: the contract") << "messageType: 6 CreditContractInfoPush { contractInfo { securityCode: \"X\" } }"
                                     << QStringList { "contractpush:X" };
    QTest::newRow("0: nothing") << "messageType: 0 " + execution << QStringList {};
    QTest::newRow("7: nothing") << "messageType: 7 " + execution << QStringList {};
    QTest::newRow("9: nothing") << "messageType: 9 " + orders << QStringList {};
}

void tst_tradeapiorders::pushSplit()
{
    QFETCH(QString, push);
    QFETCH(QStringList, events);
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    const QByteArray body = LegacyTradeGateway::envelope(
        QString("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { %1 }").arg(push));
    QVERIFY(!body.isEmpty());
    QCOMPARE(eventsOf(gw, spi, body), events);
}

void tst_tradeapiorders::pushRecords()
{
    LegacyTradeGateway gw;
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    const QByteArray body = LegacyTradeGateway::envelope(
        "MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: 5"
        " EntrustPush { entrustNo: 31 ordStatus: ACCEPTED fundAccount: \"F001\" password: \"pushsecret\""
        " userInfo: \"userblob\" assetProp: \"0\" }"
        " SharePush { securityCode: \"600000\" last_float_pl: 1.5 sharesLiabilityInfo { publicAmountOccupied: 9 } }"
        " SharePush { securityCode: \"000001\" }"
        " FundPush { fundAccount: \"F001\" creditBalanceInfo { netAssets: 3 } } }");
    QVERIFY(!body.isEmpty());
    QVERIFY(deliver(gw, spi, body));
    const auto orders = spi.copyOf(spi.entrustPushes);
    QCOMPARE(int(orders.size()), 1);
    QCOMPARE(int(orders[0].ordStatus), 0); // ACCEPTED (16) reaches the caller as 0
    QCOMPARE(QByteArray(orders[0].fundAccount), QByteArray("F001"));
    const auto positions = spi.copyOf(spi.sharePushes);
    QCOMPARE(int(positions.size()), 2);
    QCOMPARE(bool(positions[0].hasSharesLiabilityInfo), true);
    QCOMPARE(double(positions[0].sharesLiabilityInfo.publicAmountOccupied), 9.0);
    QCOMPARE(double(positions[0].lastFloatPl), 1.5);
    QCOMPARE(bool(positions[1].hasSharesLiabilityInfo), false);
    const auto funds = spi.copyOf(spi.fundPushes);
    QCOMPARE(int(funds.size()), 1);
    QCOMPARE(bool(funds[0].hasCreditBalanceInfo), true);
    QCOMPARE(double(funds[0].creditBalanceInfo.netAssets), 3.0);
    for (const QString &line : capture()->lines()) {
        QVERIFY2(!line.contains("pushsecret"), qPrintable(line));
        QVERIFY2(!line.contains("userblob"), qPrintable(line));
    }
}

void tst_tradeapiorders::transfer_data()
{
    QTest::addColumn<QString>("reply"); // %1: the client sequence id
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("100000 is done") << "error_code: 100000 client_seq_id: %1" << 0 << QByteArray();
    QTest::newRow("0 is -99") << "error_code: 0 client_seq_id: %1" << -99
                              << QByteArray("\xbd\xbb\xd2\xd7\xcd\xf8\xb9\xd8\xb7\xb5\xbb\xd8\xb3\xf6\xb4\xed");
    QTest::newRow("2001 with its text") << "error_code: 2001 error_info: \"余额不足\" client_seq_id: %1" << 2001
                                        << QString("余额不足").toUtf8();
    QTest::newRow("another sequence id times out") << "error_code: 100000 client_seq_id: 999" << -9
                                                   << QByteArray("\xd7\xca\xbd\xf0\xbb\xae\xb2\xa6\xcf\xec\xd3\xa6\xb3"
                                                                 "\xac\xca\xb1\xa3\xac\xc7\xeb\xd6\xd8\xca\xd4");
}

void tst_tradeapiorders::transfer()
{
    QFETCH(QString, reply);
    QFETCH(int, result);
    QFETCH(QByteArray, text);
    LegacyTradeGateway gw;
    gw.setScript(2503, [reply](const google::protobuf::Message &req) {
        const QString seq = LegacyTradeGateway::field(req, "TransferRequest.client_seq_id");
        return LegacyTradeGateway::envelope(QString("MessageType: TransferReplyMsg TransferReply { %1 }")
                                                .arg(reply.contains("%1") ? reply.arg(seq) : reply));
    });
    gw.setCopies(2503, 2); // a second reply with the pending id is ignored
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    if (result == TC_TRANSFER_TIMEOUT)
        setTradeApiReplyWait(api.get(), 300);
    TCTransferReply out {};
    QCOMPARE(api->transfer(transferReq(5), &out), int32_t(result));
    if (result != -9)
        QCOMPARE(uint64_t(out.clientSeqId), uint64_t(5));
    if (!text.isEmpty())
        QCOMPARE(QByteArray(api->getErrorMsg(result)), text);
    QCOMPARE(at(gw, 2503, "TransferRequest.transfer_amount"), QString("1000.5"));
    QCOMPARE(at(gw, 2503, "TransferRequest.partition_id_to"), QString("2"));
    QVERIFY(at(gw, 2503, "TransferRequest.client_feature_code").startsWith("#HK03PC;"));
}

void tst_tradeapiorders::transferLateAndConcurrent()
{
    LegacyTradeGateway gw;
    // not logged in: -2 and nothing sent
    {
        RecordingTradeSpi spi;
        Api api(CTradelink::createTradeApi());
        api->init("127.0.0.1", gw.port());
        api->registerSpi(&spi);
        api->connect(false, false);
        QTRY_COMPARE(spi.count("notify:0"), 1);
        TCTransferReply out {};
        QCOMPARE(api->transfer(transferReq(1), &out), int32_t(TC_NOT_LOGGED_IN));
        QVERIFY(gw.received(2503).isEmpty());
    }
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi);
    QVERIFY(api);
    // the first transfer's reply comes late, while the second waits: it must not answer the second
    gw.setDelay(2503, 600);
    setTradeApiReplyWait(api.get(), 300);
    TCTransferReply out {};
    QCOMPARE(api->transfer(transferReq(41), &out), int32_t(TC_TRANSFER_TIMEOUT));
    setTradeApiReplyWait(api.get(), 0);
    gw.setDelay(2503, 100);
    QCOMPARE(api->transfer(transferReq(42), &out), int32_t(TC_OK));
    QCOMPARE(uint64_t(out.clientSeqId), uint64_t(42));
    // two threads at once: each gets its own answer
    gw.setDelay(2503, 0);
    auto one = std::async(std::launch::async, [&] {
        TCTransferReply r {};
        return api->transfer(transferReq(51), &r) == 0 && r.clientSeqId == 51;
    });
    auto two = std::async(std::launch::async, [&] {
        TCTransferReply r {};
        return api->transfer(transferReq(52), &r) == 0 && r.clientSeqId == 52;
    });
    QVERIFY(one.get());
    QVERIFY(two.get());
}

void tst_tradeapiorders::endToEndOverTls()
{
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    RecordingTradeSpi spi;
    Api api = loggedIn(gw, spi, true, true);
    QVERIFY(api);
    QCOMPARE(api->sendKalEntrustReq(order(1, "E2E-1")), int32_t(TC_OK));
    QTRY_COMPARE(spi.count("entrust:E2E-1"), 1);
    const TCEntrustReply reply = spi.copyOf(spi.entrustReplies).at(0);
    QCOMPARE(int(reply.ordStatus), 2);
    QCOMPARE(QByteArray(reply.head.fundAccount), QByteArray("F001"));
    const long long number = reply.entrustNo;
    gw.send(LegacyTradeGateway::envelope(
        QString("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: 5"
                " ExecutionPush { entrustNo: %1 dealQuantity: 300 } EntrustPush { entrustNo: %1 ordStatus: FILLED }"
                " FundPush { fundAccount: \"F001\" availableT1: 1 } }")
            .arg(number)));
    QTRY_COMPARE(spi.count("fundpush:F001"), 1);
    QCOMPARE(spi.count(QString("executionpush:%1").arg(number)), 1);
    QCOMPARE(spi.count(QString("entrustpush:%1").arg(number)), 1);
    TCSingleCancellationReq cancel {};
    cancel.entrustNo = number;
    QCOMPARE(api->sendKalSingleCancellationReq(cancel), int32_t(TC_OK));
    QTRY_COMPARE(spi.count(QString("cancel:%1").arg(number)), 1);
    TCQueryFundReq fund {};
    QCOMPARE(api->sendKalQueryFundReq(fund), int32_t(TC_OK));
    QTRY_COMPARE(spi.count("fund"), 1);
    // a query of 10,000 orders
    gw.setScript(3023, [](const google::protobuf::Message &) {
        QString list;
        for (int i = 0; i < 10000; ++i)
            list += QString(" innerEntrustResponse { entrustNo: %1 securityCode: \"600000\" }").arg(i + 1);
        return LegacyTradeGateway::envelope(
            QString("MessageType: QueryEntrustResponseMsg QueryEntrustResponse { recordNum: 10000%1 }").arg(list));
    });
    QCOMPARE(api->sendKalQueryEntrustReq(TCQueryEntrustReq {}), int32_t(TC_OK));
    QTRY_COMPARE(spi.count("entrusts:10000:items"), 1);
    // the gateway restarts: the link drops, nothing listens for a while, then the client is back by itself
    gw.peer().stopListening();
    gw.drop();
    QTRY_COMPARE(spi.count("notify:14") + spi.count("notify:1"), 1);
    QCOMPARE(api->sendKalEntrustReq(order(1, "E2E-LOST")), int32_t(TC_NOT_CONNECTED));
    QVERIFY(gw.peer().resumeListening());
    QTRY_COMPARE(spi.count("notify:0"), 2);
    QCOMPARE(api->sendKalEntrustReq(order(2, "E2E-2")), int32_t(TC_OK));
    QTRY_COMPARE(spi.count("entrust:E2E-2"), 1);
    QCOMPARE(spi.count("entrust:E2E-LOST"), 0);
    gw.send(LegacyTradeGateway::envelope("MessageType: TrellonTransactionPushMsg TrellonTransactionPush {"
                                         " messageType: 1 ExecutionPush { entrustNo: 1001 dealQuantity: 100 } }"));
    QTRY_COMPARE(spi.count("executionpush:1001"), 1);
    TCTransferReply out {};
    QCOMPARE(api->transfer(transferReq(9), &out), int32_t(TC_OK));
    TCLoginReq logout {};
    std::strcpy(logout.userName, "trader1");
    QCOMPARE(api->sendLogoutReq(logout), int32_t(TC_OK));
    QTRY_COMPARE(spi.count("logout:1"), 1);
    QCOMPARE(api->sendKalEntrustReq(order(1)), int32_t(TC_NOT_LOGGED_IN));
}

QTEST_GUILESS_MAIN(tst_tradeapiorders)
#include "tst_tradeapiorders.moc"
