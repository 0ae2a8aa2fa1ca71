// The demogateway program as scripts/run starts it: its command line, the files it writes, its stop and a kill.

#include "RawTradeClient.h"
#include "StringCipher.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <set>

using demotest::pb::KalMessage;
namespace pb = demotest::pb;

// Runs the built gateway executable as a child process, so that the command line, the files, the
// signals and the exit code are tested and not just the classes behind them. The free functions
// below start it, log in and build orders for the kill test; the other two tests start the program
// themselves because they need other arguments.
class tst_DemoGatewayProgram : public QObject
{
    Q_OBJECT

private slots:
    void startsWritesItsFilesAndStopsOnSignal();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void answeredOrdersSurviveAKill();
};

namespace {

// The program on free ports in `dataDir`, plain, its market still; its ports from the ready file.
bool startGateway(QProcess &gateway, const QString &dataDir, quint16 *tradePort)
{
    // The ready file lies beside the data directory and carries the time in its name. The kill
    // test starts the program twice on the same data, and the second start must wait for its own
    // file instead of finding the first one's with the old port.
    const QString ready = QFileInfo(dataDir).absolutePath() + QStringLiteral("/ready-")
        + QString::number(QDateTime::currentMSecsSinceEpoch());
    // The program's error output goes straight to the test's own, where a failed start can be
    // read; its standard output is still captured.
    gateway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gateway.start(QStringLiteral(VEX_DEMO_GATEWAY),
        { QStringLiteral("--plain"), QStringLiteral("--data-dir"), dataDir, QStringLiteral("--trade-port"),
            QStringLiteral("0"), QStringLiteral("--quote-port"), QStringLiteral("0"), QStringLiteral("--rate"),
            QStringLiteral("0.1"), QStringLiteral("--ready-file"), ready });
    if (!gateway.waitForStarted(vextest::waitBound()))
        return false;
    // Waits for the ready file in slices of 20 ms. waitForFinished() serves as the pause because
    // it also notices an early exit, upon which the state is no longer Running and the loop ends
    // before the deadline.
    QDeadlineTimer deadline(vextest::waitBound());
    while (!QFile::exists(ready) && !deadline.hasExpired() && gateway.state() == QProcess::Running)
        gateway.waitForFinished(20);
    QFile file(ready);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file holds key=value lines. "trade_port=" is 11 characters long, so mid(11) is the
    // number; text that is no number gives 0.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("trade_port="))
            *tradePort = quint16(line.mid(11).toUInt());
    }
    return *tradePort > 0;
}

// Opens the connection and sends a login; true only when a login reply comes back with return code
// 0. The client keeps the connection afterwards, so the caller goes on with the same object.
bool logIn(demotest::RawClient &client, quint16 port)
{
    if (!client.open(port))
        return false;
    KalMessage login;
    login.set_messagetype(pb::LoginMsg);
    login.mutable_loginrequest()->set_username("demo");
    // The password field carries cipher text from StringCipher, not the plain password.
    login.mutable_loginrequest()->set_password(StringCipher().encryptText("demo123").toStdString());
    client.send(login);
    KalMessage answer;
    return client.nextOf(pb::LoginReplyMsg, &answer) && answer.loginreply().retcode() == 0;
}

// Builds a limit buy whose sequence number stands in it twice: seq 17 gives the client sequence id
// "17" and the client order number "K17". The kill test relies on this to derive one from the
// other after the restart.
KalMessage entrust(const char *account, const char *code, int market, double price, int qty, int seq)
{
    KalMessage m;
    m.set_messagetype(pb::EntrustRequestMsg);
    pb::EntrustRequest *r = m.mutable_entrustrequest();
    r->mutable_requestparams()->set_fundaccount(account);
    r->mutable_requestparams()->set_clientseqid(std::to_string(seq));
    r->set_securitycode(code);
    r->set_marketcode(pb::MarketCode(market));
    r->set_side(pb::BUY);
    r->set_ordertype(pb::LIMIT);
    r->set_entrustprice(price);
    r->set_entrustquantity(qty);
    r->set_kalorderno("K" + std::to_string(seq));
    return m;
}

} // namespace

// Follows one run from start to stop: the ready file, the client settings, then SIGTERM and the
// banner. It is started without --plain, which is why a CA file is expected and the banner must
// say TLS.
void tst_DemoGatewayProgram::startsWritesItsFilesAndStopsOnSignal()
{
    QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("ready"));
    const QString config = dir.filePath(QStringLiteral("bin/config/config.ini"));
    {
        // A client's settings file: the gateway changes its addresses and keeps the rest.
        QSettings settings(config, QSettings::IniFormat);
        // These values must be on the disk before the gateway starts. The QSettings object lives
        // in its own block, and its destruction at the block's end writes them out.
        settings.setValue(QStringLiteral("Login/skin"), QStringLiteral(":/resource/qss/client.qss"));
        settings.setValue(QStringLiteral("Login/port"), QStringLiteral("18092"));
    }
    QProcess gateway;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // setProcessEnvironment() replaces the whole environment, so the variable is added to a copy
    // of the system's; the program would otherwise start without paths it may need.
    env.insert(QStringLiteral("DEMO_GATEWAY_PASSWORD"), QStringLiteral("s3cret-from-env"));
    gateway.setProcessEnvironment(env);
    gateway.start(QStringLiteral(VEX_DEMO_GATEWAY),
        { QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")), QStringLiteral("--trade-port"),
            QStringLiteral("0"), QStringLiteral("--quote-port"), QStringLiteral("0"), QStringLiteral("--rate"),
            QStringLiteral("20"), QStringLiteral("--ready-file"), ready, QStringLiteral("--client-config"), config });
    QVERIFY(gateway.waitForStarted(vextest::waitBound()));
    QTRY_VERIFY(QFile::exists(ready));

    QFile readyFile(ready);
    QVERIFY(readyFile.open(QIODevice::ReadOnly));
    QMap<QString, QString> values;
    // Splits each line at its first '='. In "trade_port=40123" it stands at 10, so the key is the
    // 10 characters before it and the value the rest; an empty line gives -1 and is skipped.
    for (const QByteArray &line : readyFile.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    QVERIFY(values.value(QStringLiteral("trade_port")).toInt() > 0);
    QVERIFY(values.value(QStringLiteral("quote_port")).toInt() > 0);
    QCOMPARE(values.value(QStringLiteral("ca_file")), dir.filePath(QStringLiteral("data/demo-ca.pem")));
    QVERIFY(QFile::exists(values.value(QStringLiteral("ca_file"))));

    // A new QSettings object reads what the gateway left in the file. The ports are compared as
    // text with the ready file's, so 18092 must have given way to the free port the system chose.
    QSettings settings(config, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Login/ip")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(settings.value(QStringLiteral("Login/port")).toString(), values.value(QStringLiteral("trade_port")));
    QCOMPARE(settings.value(QStringLiteral("Quote/port")).toString(), values.value(QStringLiteral("quote_port")));
    QCOMPARE(settings.value(QStringLiteral("Login/skin")).toString(), QStringLiteral(":/resource/qss/client.qss"));

    ::kill(pid_t(gateway.processId()), SIGTERM);
    QVERIFY(gateway.waitForFinished(vextest::waitBound()));
    // A process ended by the signal itself would report CrashExit. NormalExit with code 0 shows
    // that the program caught SIGTERM and left in its own way.
    QCOMPARE(gateway.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gateway.exitCode(), 0);
    // Read after the exit, so that the whole output is there, whatever was printed while stopping
    // included.
    const QString printed = QString::fromUtf8(gateway.readAllStandardOutput());
    QVERIFY2(printed.contains(QStringLiteral("demo user      demo")), qPrintable(printed));
    // The banner says the password came from the environment, never what it is.
    QVERIFY(!printed.contains(QStringLiteral("s3cret-from-env")));
    QVERIFY2(printed.contains(QStringLiteral("set by DEMO_GATEWAY_PASSWORD (not shown)")), qPrintable(printed));
    QVERIFY(printed.contains(QStringLiteral("10880001")) && printed.contains(QStringLiteral("98800003")));
    QVERIFY(printed.contains(QStringLiteral("127.0.0.1:") + values.value(QStringLiteral("trade_port")) + " (TLS)"));
}

void tst_DemoGatewayProgram::refusesBadArguments_data()
{
    // Each row is one argument list the program must refuse by itself. 70000 is past 65535, the
    // highest port there is.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("port out of range") << QStringList { QStringLiteral("--trade-port"), QStringLiteral("70000") };
    QTest::newRow("port not a number") << QStringList { QStringLiteral("--quote-port"), QStringLiteral("x") };
    QTest::newRow("rate zero") << QStringList { QStringLiteral("--rate"), QStringLiteral("0") };
    QTest::newRow("rate too high") << QStringList { QStringLiteral("--rate"), QStringLiteral("100000") };
    QTest::newRow("seed not a number") << QStringList { QStringLiteral("--seed"), QStringLiteral("-1") };
    QTest::newRow("unknown option") << QStringList { QStringLiteral("--everything") };
}

void tst_DemoGatewayProgram::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QProcess gateway;
    // The data directory and --plain are valid and come after the row's arguments, so the refusal
    // can only be due to the row. A program that accepted them would go on running and fail the
    // wait for its end.
    gateway.start(QStringLiteral(VEX_DEMO_GATEWAY),
        arguments + QStringList { QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--plain") });
    QVERIFY(gateway.waitForFinished(vextest::waitBound()));
    QVERIFY(gateway.exitCode() != 0);
    QVERIFY(!gateway.readAllStandardError().isEmpty());
}

// A burst of orders and cancels, all answered, then SIGKILL at once: after the restart the market holds every order
// it answered as it answered it, every fill it pushed, every cancel it confirmed, and numbers nothing had before.
void tst_DemoGatewayProgram::answeredOrdersSurviveAKill()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QProcess gateway;
    quint16 port = 0;
    QVERIFY(startGateway(gateway, data, &port));
    demotest::RawClient client;
    QVERIFY(logIn(client, port));

    // Resting buys, buys at the upper limit that fill at once, and refusals (an unknown security) between them:
    // a refusal is answered with its number too.
    const int count = 300;
    // All 300 orders are sent before the first answer is read, so the gateway has many in hand at
    // once. By the last digit of i, 30 name an unknown security (3), 30 buy at 38.72 (7) and 240
    // rest at 32.00.
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 3)
            client.send(entrust("10880001", "999999", 101, 10.0, 100, i));
        else if (i % 10 == 7)
            client.send(entrust("10880001", "600036", 101, 38.72, 100, i));
        else
            client.send(entrust("10880001", "600036", 101, 32.0, 100, i));
    }
    QMap<QString, std::string> accepted; // entrust number -> client order number
    QMap<QString, std::string> refused; // entrust number -> the refusal's reason
    std::set<qint64> numbers;
    std::set<qint64> cancelNumbers;
    std::set<std::string> deals;
    // Collects what arrives between the awaited answers. The fills are pushed among them, and the
    // deal numbers to look for after the restart are taken from here.
    QVector<KalMessage> pushes;
    KalMessage answer;
    for (int i = 0; i < count; ++i) {
        QVERIFY(client.nextOf(pb::EntrustResponseMsg, &answer, &pushes));
        const pb::EntrustResponse &r = answer.entrustresponse();
        numbers.insert(QString::fromStdString(r.entrustno()).toLongLong());
        if (r.responseparams().errorcode() == 0)
            accepted.insert(QString::fromStdString(r.entrustno()), r.kalorderno());
        else
            refused.insert(QString::fromStdString(r.entrustno()), r.ordrejreason());
    }
    // The set drops duplicates, so a size of 300 shows that no two answers, accepted or refused,
    // carried the same number.
    QCOMPARE(int(numbers.size()), count);
    // One order in ten names the unknown security: 300 - 30 = 270 are accepted.
    QCOMPARE(accepted.size(), count - count / 10);
    // Every fifth resting order cancelled, the cancels answered too.
    QStringList cancelled;
    // Client order numbers end in the last digit of i. Those ending in 0 or 5 all rest at 32.00,
    // since the fills end in 7 and the refusals in 3, so 60 orders are cancelled and each cancel
    // can succeed.
    for (auto it = accepted.cbegin(); it != accepted.cend(); ++it) {
        if (it.value().back() != '0' && it.value().back() != '5')
            continue;
        KalMessage m;
        m.set_messagetype(pb::SingleCancellationRequestMsg);
        m.mutable_singlecancellationrequest()->mutable_requestparams()->set_fundaccount("10880001");
        m.mutable_singlecancellationrequest()->set_origentrustno(it.key().toStdString());
        client.send(m);
        cancelled << it.key();
    }
    for (int i = 0; i < cancelled.size(); ++i) {
        QVERIFY(client.nextOf(pb::SingleCancellationResponseMsg, &answer, &pushes));
        QCOMPARE(answer.singlecancellationresponse().responseparams().errorcode(), 0);
        cancelNumbers.insert(QString::fromStdString(answer.singlecancellationresponse().entrustno()).toLongLong());
    }
    ::kill(pid_t(gateway.processId()), SIGKILL);
    QVERIFY(gateway.waitForFinished(vextest::waitBound()));
    // Only deals whose push reached this client before the kill are demanded later; these are what
    // the gateway has already told someone.
    for (const KalMessage &push : pushes) {
        if (push.trellontransactionpush().messagetype() == pb::Execution)
            deals.insert(push.trellontransactionpush().executionentity().dealno());
    }
    // Without a single deal the comparison after the restart would pass without checking anything.
    QVERIFY(!deals.empty());

    QProcess again;
    // The same data directory again, so this run must rebuild its market from what the killed one
    // left there. It listens on a new free port.
    QVERIFY(startGateway(again, data, &port));
    demotest::RawClient second;
    QVERIFY(logIn(second, port));
    KalMessage query;
    query.set_messagetype(pb::QueryEntrustRequestMsg);
    query.mutable_queryentrustrequest()->mutable_requestparams()->set_fundaccount("10880001");
    second.send(query);
    QVERIFY(second.nextOf(pb::QueryEntrustResponseMsg, &answer));
    QMap<QString, pb::EntrustEntity> held;
    for (const pb::EntrustEntity &o : answer.queryentrustresponse().innerentrustresponse())
        held.insert(QString::fromStdString(o.entrustno()), o);
    // The refusals are in the day's list too, with their reasons, as a counter keeps them.
    QCOMPARE(held.size(), accepted.size() + refused.size());
    // Orders are matched by entrust number, and the client order number must come back with it. A
    // "K42" without its first letter is "42", the sequence id entrust() sent along.
    for (auto it = accepted.cbegin(); it != accepted.cend(); ++it) {
        QVERIFY2(held.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(held[it.key()].kalorderno(), it.value());
        // The request's sequence id stays on its order, so a restarted client tells repeated client order numbers
        // apart.
        QCOMPARE(held[it.key()].clientseqid(), it.value().substr(1));
    }
    for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
        QVERIFY2(held.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(int(held[it.key()].ordstatus()), int(pb::REJECTED));
        QCOMPARE(held[it.key()].ordrejreason(), it.value());
    }
    for (const QString &no : std::as_const(cancelled))
        QCOMPARE(int(held[no].ordstatus()), int(pb::CANCELED));
    KalMessage executions;
    executions.set_messagetype(pb::QueryExecutionRequestMsg);
    executions.mutable_queryexecutionrequest()->mutable_requestparams()->set_fundaccount("10880001");
    second.send(executions);
    QVERIFY(second.nextOf(pb::QueryExecutionResponseMsg, &answer));
    std::set<std::string> kept;
    for (const pb::ExecutionEntity &e : answer.queryexecutionresponse().innerexecutionresponse())
        kept.insert(e.dealno());
    // The check goes one way: the gateway may know fills whose push the client had not read before
    // the kill, but it may lack none that was read.
    for (const std::string &deal : deals)
        QVERIFY2(kept.count(deal), deal.c_str());

    // New orders and cancels take numbers above every one answered.
    QString fresh;
    // Sequence numbers from 1000 on keep the new client order numbers apart from K0 to K299, which
    // the restored market still holds.
    for (int i = 0; i < 5; ++i)
        second.send(entrust("10880001", "600036", 101, 32.0, 100, 1000 + i));
    for (int i = 0; i < 5; ++i) {
        QVERIFY(second.nextOf(pb::EntrustResponseMsg, &answer));
        QCOMPARE(answer.entrustresponse().responseparams().errorcode(), 0);
        fresh = QString::fromStdString(answer.entrustresponse().entrustno());
        // The last element of a std::set is its greatest, so each new number must exceed all 300
        // given before the kill, the refusals' included.
        QVERIFY2(fresh.toLongLong() > *numbers.rbegin(), qPrintable(fresh));
    }
    KalMessage cancel;
    cancel.set_messagetype(pb::SingleCancellationRequestMsg);
    cancel.mutable_singlecancellationrequest()->mutable_requestparams()->set_fundaccount("10880001");
    // After the loop `fresh` holds the number of the last new order, still resting at 32.00 and so
    // open to a cancel.
    cancel.mutable_singlecancellationrequest()->set_origentrustno(fresh.toStdString());
    second.send(cancel);
    QVERIFY(second.nextOf(pb::SingleCancellationResponseMsg, &answer));
    const qint64 cancelNo = QString::fromStdString(answer.singlecancellationresponse().entrustno()).toLongLong();
    // The cancel's number is held against the greatest cancel number of the first run, which was
    // gathered in a set of its own.
    QVERIFY2(cancelNo > *cancelNumbers.rbegin(), qPrintable(QString::number(cancelNo)));
    ::kill(pid_t(again.processId()), SIGTERM);
    QVERIFY(again.waitForFinished(vextest::waitBound()));
}

// Builds a main() with a QCoreApplication: event loop and processes work, and no display is
// needed.
QTEST_GUILESS_MAIN(tst_DemoGatewayProgram)
#include "tst_demogatewayprogram.moc"
