#include "SessionFixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <cstdio>

// Two terminals logged in as one user against one gateway: the session of this process and the session of a
// second process (this program started as a terminal), each on its own connection to the loopback trade gateway,
// which answers a request on its connection and pushes every order of the account to every connection. The client
// sequence id is made of the fund account and the millisecond, so the two draw the same ids when they send at the
// same moment; each must announce its own orders only.
namespace {

const char kAccount[] = "100200300400";
const char kTerminalPort[] = "VEX_TST_TERMINAL_PORT"; // set: this program runs as the second terminal

QString announcement(const QVariantMap &data)
{
    return QStringLiteral("%1 %2 push=%3 %4")
        .arg(data.value(KEY_ORDER_NO).toString(), data.value(KEY_ENTRUST_NO).toString())
        .arg(data.value(KEY_FROM_PUSH).toInt())
        .arg(data.value(KEY_SECURITY_CODE).toString());
}

// The second terminal: connects, sends the one order its environment names, then prints each order announcement
// ("ANNOUNCED <order no> <entrust no> push=<0|1> <security>") and each fence reply ("FENCE <id>") until the fence
// "quit".
int runTerminal()
{
    VexBusinessData::GetInstance()->AddFundAccount(fundAccount(kAccount, "0"));
    BusRecorder bus({ MSG_OMS_ENTRUST_REPLY, MSG_MAX_ORDER_QTY_REPLY }, {});
    VexBizLogic *session = VexBizLogic::GetInstance();
    session->init(QStringLiteral("127.0.0.1"), qEnvironmentVariable(kTerminalPort), QString());
    session->connect();
    if (!QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound()))
        return 2;
    TSSingleEntrustField request {};
    setText(request.requestParams.fundAccount, kAccount);
    setText(request.requestParams.clientSeqId, qgetenv("VEX_TST_TERMINAL_SEQ").constData());
    setText(request.securityCode, qgetenv("VEX_TST_TERMINAL_SECURITY").constData());
    setText(request.kalOrderNo, qgetenv("VEX_TST_TERMINAL_ORDER").constData());
    request.marketCode = TSMarketCode_XSHG;
    request.entrustQuantity = 100;
    session->sendEntrustReq(request);
    int told = 0;
    QDeadlineTimer deadline(vextest::waitBound());
    while (!deadline.hasExpired()) {
        const QList<BusPost> posts = bus.posts();
        for (; told < posts.size(); ++told) {
            const BusPost &post = posts.at(told);
            const QString seqId = post.data.value(KEY_CLIENT_SEQ_ID).toString();
            if (post.type == MSG_MAX_ORDER_QTY_REPLY && seqId == QLatin1String("quit")) {
                session->shutdown();
                return 0;
            }
            const QString line = post.type == MSG_MAX_ORDER_QTY_REPLY
                ? QStringLiteral("FENCE ") + seqId
                : QStringLiteral("ANNOUNCED ") + announcement(post.data);
            std::printf("%s\n", line.toUtf8().constData());
            std::fflush(stdout);
        }
        QTest::qWait(5);
    }
    session->shutdown();
    return 3;
}

vextest::KalMessage replyTo(const pb::EntrustRequest &request, const QString &entrustNo)
{
    vextest::KalMessage reply;
    reply.set_messagetype(pb::EntrustResponseMsg);
    pb::EntrustResponse *body = reply.mutable_entrustresponse();
    pb::CommonResponseParams *header = body->mutable_responseparams();
    header->set_clientseqid(request.requestparams().clientseqid());
    header->set_custid(request.requestparams().fundaccount());
    header->set_fundaccount(request.requestparams().fundaccount());
    header->set_assetprop("0");
    body->set_entrustno(entrustNo.toStdString());
    body->set_ordstatus(pb::NEW);
    body->set_marketcode(request.marketcode());
    body->set_securitycode(request.securitycode());
    body->set_entrustquantity(request.entrustquantity());
    body->set_kalorderno(request.kalorderno());
    return reply;
}

pb::EntrustEntity pushOf(const pb::EntrustRequest &request, const QString &entrustNo)
{
    pb::EntrustEntity push;
    push.set_custid(request.requestparams().fundaccount());
    push.set_clientseqid(request.requestparams().clientseqid());
    push.set_entrustno(entrustNo.toStdString());
    push.set_ordstatus(pb::NEW);
    push.set_marketcode(request.marketcode());
    push.set_securitycode(request.securitycode());
    push.set_entrustquantity(request.entrustquantity());
    push.set_leftqty(request.entrustquantity());
    push.set_kalorderno(request.kalorderno());
    return push;
}

} // namespace

class TestBizLogicTerminals : public QObject
{
    Q_OBJECT

    GatewaySession m_net;
    BusRecorder m_bus { { MSG_OMS_ENTRUST_REPLY, MSG_MAX_ORDER_QTY_REPLY }, {} };
    int m_fences = 0;

    vextest::KalMessage fenceReply(const QString &marker)
    {
        vextest::KalMessage reply;
        reply.set_messagetype(pb::MaxOrderQtyQueryResponseMsg);
        reply.mutable_maxorderqtyqueryreply()->mutable_responseparams()->set_clientseqid(marker.toStdString());
        return reply;
    }

    // Everything the gateway sent this terminal before has been handled once a marker reply sent after it on the
    // terminal's connection is announced: one connection, one dispatcher, one bus queue, all in order.
    bool fence(int connection)
    {
        const QString marker = QStringLiteral("fence-%1").arg(++m_fences);
        m_net.gateway.send(fenceReply(marker), 2, connection);
        return QTest::qWaitFor(
            [&] {
                for (const BusPost &post : m_bus.posts(MSG_MAX_ORDER_QTY_REPLY))
                    if (post.data.value(KEY_CLIENT_SEQ_ID).toString() == marker)
                        return true;
                return false;
            },
            vextest::waitBound());
    }

private slots:
    void initTestCase()
    {
        VexBusinessData::GetInstance()->AddFundAccount(fundAccount(kAccount, "0"));
        QVERIFY(m_net.start(VexBizLogic::GetInstance()));
    }

    void init() { m_bus.clear(); }

    // Both terminals send an order under one client sequence id. The gateway pushes the second terminal's order
    // to both before it answers either, then answers each on its own connection, then pushes the first one's.
    void eachTerminalAnnouncesItsOwnOrder_data()
    {
        QTest::addColumn<QString>("firstNo");
        QTest::addColumn<QString>("firstSecurity");
        QTest::addColumn<QString>("secondNo");
        QTest::addColumn<QString>("secondSecurity");
        // Two copies of one file: the id falls on different lines of the two.
        QTest::newRow("copies of one file, lines of two securities") << "1"
                                                                     << "600000"
                                                                     << "2"
                                                                     << "000001";
        QTest::newRow("copies of one file, lines of one security") << "3"
                                                                   << "600000"
                                                                   << "4"
                                                                   << "600000";
        QTest::newRow("files of distinct client order numbers") << "1001"
                                                                << "600000"
                                                                << "2001"
                                                                << "600000";
    }

    void eachTerminalAnnouncesItsOwnOrder()
    {
        QFETCH(QString, firstNo);
        QFETCH(QString, firstSecurity);
        QFETCH(QString, secondNo);
        QFETCH(QString, secondSecurity);

        static int rows = 0;
        ++rows;
        const QString seqId = QStringLiteral("77000%1").arg(rows); // drawn by both in the same millisecond
        const QString firstEntrustNo = QStringLiteral("F%1").arg(rows);
        const QString secondEntrustNo = QStringLiteral("S%1").arg(rows);
        const int before = m_net.gateway.receivedCount(pb::EntrustRequestMsg);

        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kTerminalPort), QString::number(m_net.gateway.port()));
        environment.insert(QStringLiteral("VEX_TST_TERMINAL_SEQ"), seqId);
        environment.insert(QStringLiteral("VEX_TST_TERMINAL_ORDER"), secondNo);
        environment.insert(QStringLiteral("VEX_TST_TERMINAL_SECURITY"), secondSecurity);
        environment.insert(QStringLiteral("SSL_CERT_FILE"), m_net.gateway.caFile());
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray told;
        connect(&second, &QProcess::readyReadStandardOutput, this, [&] { told += second.readAllStandardOutput(); });
        second.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(second.waitForStarted(vextest::waitBound()));
        const auto stop = qScopeGuard([&] {
            if (second.state() != QProcess::NotRunning) {
                second.kill();
                second.waitForFinished(vextest::waitBound());
            }
        });
        const std::optional<vextest::ReceivedMessage> secondRequest
            = m_net.gateway.waitForMessage(pb::EntrustRequestMsg, before + 1);
        QVERIFY(secondRequest);

        TSSingleEntrustField request {};
        setText(request.requestParams.fundAccount, kAccount);
        setText(request.requestParams.clientSeqId, seqId.toLatin1().constData());
        setText(request.securityCode, firstSecurity.toLatin1().constData());
        setText(request.kalOrderNo, firstNo.toLatin1().constData());
        request.marketCode = TSMarketCode_XSHG;
        request.entrustQuantity = 100;
        VexBizLogic::GetInstance()->sendEntrustReq(request);
        const std::optional<vextest::ReceivedMessage> firstRequest
            = m_net.gateway.waitForMessage(pb::EntrustRequestMsg, before + 2);
        QVERIFY(firstRequest);
        QVERIFY(firstRequest->connection != secondRequest->connection);
        QCOMPARE(firstRequest->envelope.entrustrequest().requestparams().clientseqid(),
            secondRequest->envelope.entrustrequest().requestparams().clientseqid());

        const pb::EntrustRequest &first = firstRequest->envelope.entrustrequest();
        const pb::EntrustRequest &other = secondRequest->envelope.entrustrequest();
        m_net.gateway.pushEntrust(pushOf(other, secondEntrustNo));
        m_net.gateway.send(replyTo(first, firstEntrustNo), 2, firstRequest->connection);
        m_net.gateway.send(replyTo(other, secondEntrustNo), 2, secondRequest->connection);
        m_net.gateway.pushEntrust(pushOf(first, firstEntrustNo));
        QVERIFY(fence(firstRequest->connection));
        m_net.gateway.send(fenceReply(QStringLiteral("done")), 2, secondRequest->connection);
        QTRY_VERIFY(told.contains("FENCE done\n"));
        m_net.gateway.send(fenceReply(QStringLiteral("quit")), 2, secondRequest->connection);
        QVERIFY(second.waitForFinished(vextest::waitBound()));
        QCOMPARE(second.exitCode(), 0);
        told += second.readAllStandardOutput();

        // Each terminal announces its own order once, under the shared id: the first by its reply (the second's
        // push came before it), the second by its push.
        QStringList announcedHere;
        for (const BusPost &post : m_bus.posts(MSG_OMS_ENTRUST_REPLY)) {
            QCOMPARE(post.data.value(KEY_CLIENT_SEQ_ID).toString(), seqId);
            announcedHere << announcement(post.data);
        }
        QCOMPARE(announcedHere,
            QStringList { QStringLiteral("%1 %2 push=0 %3").arg(firstNo, firstEntrustNo, firstSecurity) });
        QStringList announcedThere;
        for (const QByteArray &line : told.split('\n'))
            if (line.startsWith("ANNOUNCED "))
                announcedThere << QString::fromUtf8(line.mid(10));
        QCOMPARE(announcedThere,
            QStringList { QStringLiteral("%1 %2 push=1 %3").arg(secondNo, secondEntrustNo, secondSecurity) });

        // The other terminal's order is held here all the same.
        TSEntrustEntityField held {};
        VexBusinessData::GetInstance()->GetKalOrderByOrderID(kAccount, kAccount, secondEntrustNo, held);
        QCOMPARE(QByteArray(held.kalOrderNo), secondNo.toLatin1());
    }

    void cleanupTestCase() { VexBizLogic::GetInstance()->shutdown(); }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kTerminalPort))
        return runTerminal();
    TestBizLogicTerminals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bizlogicterminals.moc"
