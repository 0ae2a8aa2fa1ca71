// The picture runs of the program of unattended runs, offscreen against the demo gateway program: a run ends with 0
// only when it did what it was asked (an order taken and resting at the market counts, on the quick order,
// multi-account and margin desks alike). One whose values are refused, whose security the desk does not know, or whose
// order, transfer or allocation the desk or the gateway refuses, still takes its picture, ends with 3 and says on the
// standard error what it did not do. An algo run's picture shows its own tasks, after those of an earlier run.

#include "ClientProgramFolder.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class tst_DrivenRunProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The algo runs' tasks fill from their first seconds on.
        m_gateway.extraArguments = QStringList { QStringLiteral("--algo-slice-ms"), QStringLiteral("200") };
        QVERIFY(m_gateway.start());
        QVERIFY(prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway));
    }

    void cleanupTestCase() { m_gateway.stop(); }

    void exitSaysWhatWasNotDone_data()
    {
        QTest::addColumn<int>("desk"); // the function id the main window opens on; 0: the quick order desk
        QTest::addColumn<QByteArray>("bankPassword"); // of the login file
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // on the standard error, a pattern after "did not do what it was asked: "
        QTest::addColumn<QString>("milestone"); // the last of these in the report ...
        QTest::addColumn<QString>("detail"); // ... matches this pattern

        const int quick = 0, margin = 102, multi = 103, funds = 108, algodesk = 104;
        const QByteArray bank = "73194628";
        const QString sec = QStringLiteral("--desk-security");
        const QString qty = QStringLiteral("--place-order");
        const QString price = QStringLiteral("--order-price");
        const QString algo = QStringLiteral("--place-algo-basket");
        QTest::newRow("a security the desk takes: saved")
            << quick << bank << QStringList { sec, QStringLiteral("600036") } << 0 << QString() << QString()
            << QString();
        QTest::newRow("a quantity past the limit")
            << quick << bank << QStringList { sec, QStringLiteral("600036"), qty, QStringLiteral("99999999") } << 3
            << QStringLiteral("plan-refused quick order desk: the quantity") << QString() << QString();
        QTest::newRow("an algo share of 0 %") << quick << bank << QStringList { algo, QStringLiteral("0") } << 3
                                              << QStringLiteral("plan-refused algo desk") << QString() << QString();
        QTest::newRow("an algo share of 101 %") << quick << bank << QStringList { algo, QStringLiteral("101") } << 3
                                                << QStringLiteral("plan-refused algo desk") << QString() << QString();
        QTest::newRow("an order for a code the desk does not know")
            << quick << bank << QStringList { sec, QStringLiteral("999999"), qty, QStringLiteral("100") } << 3
            << QStringLiteral("desk-security-not-taken 999999") << QString() << QString();
        // More than the desk lets one order be (past its maximum, or in more parts than it splits into): a toast,
        // nothing sent, and the toast's text is the run's reason at once.
        QTest::newRow("an order the desk refuses itself")
            << quick << bank << QStringList { sec, QStringLiteral("600036"), qty, QStringLiteral("9999900") } << 3
            << QStringLiteral("order-refused-by-desk 委托数量9999900") << QString() << QString();
        // 600036 starts at 35.20: a buy at 32.00 is taken and rests, which is what was asked.
        QTest::newRow("an order resting at the market: done")
            << quick << bank
            << QStringList { sec, QStringLiteral("600036"), qty, QStringLiteral("100"), price, QStringLiteral("32.00") }
            << 0 << QString() << QStringLiteral("order-resting") << QStringLiteral("^\\d+ 2 0$");
        // A buy at 31.68 split over the multi-account desk's first three accounts, or over the margin desk's two
        // credit accounts: every order taken and resting, which is what was asked, as on the quick desk.
        QTest::newRow("orders resting on the multi-account desk: done")
            << multi << bank
            << QStringList { sec, QStringLiteral("600036"), qty, QStringLiteral("300"), price, QStringLiteral("31.68") }
            << 0 << QString() << QStringLiteral("order-resting") << QStringLiteral("^\\d+ 2 0$");
        QTest::newRow("orders resting on the margin desk: done")
            << margin << bank
            << QStringList { sec, QStringLiteral("600036"), qty, QStringLiteral("200"), price, QStringLiteral("31.68") }
            << 0 << QString() << QStringLiteral("order-resting") << QStringLiteral("^\\d+ 2 0$");
        QTest::newRow("a bank transfer the gateway refuses")
            << funds << QByteArray("11111111")
            << QStringList { QStringLiteral("--bank-transfer"), QStringLiteral("100") } << 3
            << QStringLiteral("transfer-refused -?[1-9][0-9]* 银行密码错误") << QStringLiteral("transfer-answered")
            << QStringLiteral("^-?[1-9]");
        QTest::newRow("an allocation past what the counter holds")
            << funds << bank << QStringList { QStringLiteral("--allocate-funds"), QStringLiteral("999999999") } << 3
            << QStringLiteral("allocation-refused-by-desk 系统集中柜台可调拨资金余额不足") << QString() << QString();
        // Each algo run's picture shows its own tasks, the second's too, below the first's in the table's order.
        for (const char *run : { "a first algo run shows its tasks", "a second algo run shows its tasks" })
            QTest::newRow(run) << algodesk << bank << QStringList { algo, QStringLiteral("1") } << 0 << QString()
                               << QStringLiteral("algo-tasks-in-view") << QStringLiteral("own rows in view");
    }

    void exitSaysWhatWasNotDone()
    {
        QFETCH(int, desk);
        QFETCH(QByteArray, bankPassword);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QString, milestone);
        QFETCH(QString, detail);
        const QString picture = path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".png");
        const QString report = path(QStringLiteral("report"));
        QFile::remove(report);
        {
            QSettings settings(path(QStringLiteral("bin/config/config.ini")), QSettings::IniFormat);
            if (desk > 0)
                settings.setValue(QStringLiteral("Login/defaultModule"), desk);
            else
                settings.remove(QStringLiteral("Login/defaultModule"));
        }
        const QString login = path(QStringLiteral("autologin"));
        QFile::remove(login);
        QVERIFY(writeOwnerOnly(login, "user=demo\npassword=demo123\nbank_password=" + bankPassword + "\n"));
        // The exit code is the run's own: the leak check's at the end would replace it. (It takes the quote levels
        // the desk still shows at the end, held in packed records, for lost.)
        QMap<QString, QString> environment;
        const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            QString::fromLatin1(sanitizer) + QLatin1String(sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
        QProcess client;
        QVERIFY(startClient(client, path(QStringLiteral("bin")), m_gateway, login, report,
            QStringList { QStringLiteral("--screenshot"), picture } + arguments, environment,
            QProcess::SeparateChannels));
        const bool ended = client.waitForFinished(vextest::waitBound());
        const QString errors = QString::fromUtf8(client.readAllStandardError());
        if (!ended)
            endClient(client, report);
        QVERIFY2(ended, qPrintable(errors.right(2000)));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QVERIFY2(client.exitCode() == exitCode,
            qPrintable(QStringLiteral("ended with %1: %2").arg(client.exitCode()).arg(errors.right(2000))));
        QVERIFY2(QFileInfo(picture).size() > 0, qPrintable(picture));
        if (said.isEmpty())
            QVERIFY2(!errors.contains(QLatin1String("did not do what it was asked")), qPrintable(errors.right(2000)));
        else
            QVERIFY2(
                errors.contains(QRegularExpression(QStringLiteral("the run did not do what it was asked: ") + said)),
                qPrintable(errors.right(2000)));
        if (milestone.isEmpty())
            return;
        const QStringList reached = milestones(report, milestone);
        QVERIFY2(!reached.isEmpty(), qPrintable(milestone + QStringLiteral(" not reached")));
        const QString last = reached.last();
        if (milestone != QLatin1String("algo-tasks-in-view")) {
            QVERIFY2(last.contains(QRegularExpression(detail)), qPrintable(milestone + QLatin1Char(' ') + last));
            // Every order the desk split the buy into rests, not only the last one answered.
            if (milestone == QLatin1String("order-resting"))
                QCOMPARE(reached.size(), milestones(report, QStringLiteral("order-sent")).size());
            return;
        }
        // SHOWN OWN OTHERS as the picture was taken: every task of the run in view, or as many as the table has
        // room for from its top row down.
        const QStringList counts = last.split(QLatin1Char(' '));
        QCOMPARE(counts.size(), 3);
        const int shown = counts.at(0).toInt(), own = counts.at(1).toInt(), others = counts.at(2).toInt();
        QVERIFY2(
            own > 0 && shown > 0 && (shown == own || others == 0), qPrintable(milestone + QLatin1Char(' ') + last));
        QVERIFY2(milestones(report, QStringLiteral("algo-task-created")).size() == own, qPrintable(last));
    }
};

QTEST_GUILESS_MAIN(tst_DrivenRunProgram)
#include "tst_drivenrunprogram.moc"
