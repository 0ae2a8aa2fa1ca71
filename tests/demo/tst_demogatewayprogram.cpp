// The demogateway program as scripts/run starts it: its command line, the files it writes and its stop.

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class tst_DemoGatewayProgram : public QObject
{
    Q_OBJECT

private slots:
    void startsWritesItsFilesAndStopsOnSignal();
    void refusesBadArguments_data();
    void refusesBadArguments();
};

void tst_DemoGatewayProgram::startsWritesItsFilesAndStopsOnSignal()
{
    QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("ready"));
    const QString config = dir.filePath(QStringLiteral("bin/config/config.ini"));
    {
        // A client's settings file: the gateway changes its addresses and keeps the rest.
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Login/skin"), QStringLiteral(":/resource/qss/client.qss"));
        settings.setValue(QStringLiteral("Login/port"), QStringLiteral("18092"));
    }
    QProcess gateway;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEMO_GATEWAY_PASSWORD"), QStringLiteral("s3cret-from-env"));
    gateway.setProcessEnvironment(env);
    gateway.start(QStringLiteral(VEX_DEMO_GATEWAY),
        { QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")), QStringLiteral("--trade-port"),
            QStringLiteral("0"), QStringLiteral("--quote-port"), QStringLiteral("0"), QStringLiteral("--rate"),
            QStringLiteral("20"), QStringLiteral("--ready-file"), ready, QStringLiteral("--client-config"), config });
    QVERIFY(gateway.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 10000);

    QFile readyFile(ready);
    QVERIFY(readyFile.open(QIODevice::ReadOnly));
    QMap<QString, QString> values;
    for (const QByteArray &line : readyFile.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    QVERIFY(values.value(QStringLiteral("trade_port")).toInt() > 0);
    QVERIFY(values.value(QStringLiteral("quote_port")).toInt() > 0);
    QCOMPARE(values.value(QStringLiteral("ca_file")), dir.filePath(QStringLiteral("data/demo-ca.pem")));
    QVERIFY(QFile::exists(values.value(QStringLiteral("ca_file"))));

    QSettings settings(config, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Login/ip")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(settings.value(QStringLiteral("Login/port")).toString(), values.value(QStringLiteral("trade_port")));
    QCOMPARE(settings.value(QStringLiteral("Quote/port")).toString(), values.value(QStringLiteral("quote_port")));
    QCOMPARE(settings.value(QStringLiteral("Login/skin")).toString(), QStringLiteral(":/resource/qss/client.qss"));

    ::kill(pid_t(gateway.processId()), SIGTERM);
    QVERIFY(gateway.waitForFinished(10000));
    QCOMPARE(gateway.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gateway.exitCode(), 0);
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
    gateway.start(QStringLiteral(VEX_DEMO_GATEWAY),
        arguments + QStringList { QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--plain") });
    QVERIFY(gateway.waitForFinished(10000));
    QVERIFY(gateway.exitCode() != 0);
    QVERIFY(!gateway.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(tst_DemoGatewayProgram)
#include "tst_demogatewayprogram.moc"
