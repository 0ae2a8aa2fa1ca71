// The picture runs of the program of unattended runs, offscreen against the demo gateway program: a run ends with 0
// only when it did what it was asked. One whose values are refused, or whose security the desk does not know, still
// takes its picture, ends with 3 and says on the standard error what it did not do.

#include "ClientProgramFolder.h"

#include <QFileInfo>
#include <QProcess>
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
        QVERIFY(m_gateway.start());
        QVERIFY(prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway));
        QVERIFY(writeOwnerOnly(path(QStringLiteral("autologin")), "user=demo\npassword=demo123\n"));
    }

    void cleanupTestCase() { m_gateway.stop(); }

    void exitSaysWhatWasNotDone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // on the standard error

        const QString sec = QStringLiteral("--desk-security");
        const QString qty = QStringLiteral("--place-order");
        const QString algo = QStringLiteral("--place-algo-basket");
        QTest::newRow("a security the desk takes: saved")
            << QStringList { sec, QStringLiteral("600036") } << 0 << QString();
        QTest::newRow("a quantity past the limit") << QStringList { sec, QStringLiteral("600036"), qty,
            QStringLiteral("99999999") } << 3 << QStringLiteral("plan-refused quick order desk: the quantity");
        QTest::newRow("an algo share of 0 %")
            << QStringList { algo, QStringLiteral("0") } << 3 << QStringLiteral("plan-refused algo desk");
        QTest::newRow("an algo share of 101 %")
            << QStringList { algo, QStringLiteral("101") } << 3 << QStringLiteral("plan-refused algo desk");
        QTest::newRow("an order for a code the desk does not know") << QStringList { sec, QStringLiteral("999999"), qty,
            QStringLiteral("100") } << 3 << QStringLiteral("desk-security-not-taken 999999");
    }

    void exitSaysWhatWasNotDone()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        const QString picture = path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".png");
        const QString report = path(QStringLiteral("report"));
        QFile::remove(report);
        // The exit code is the run's own: the leak check's at the end would replace it. (It takes the quote levels
        // the desk still shows at the end, held in packed records, for lost.)
        QMap<QString, QString> environment;
        const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            QString::fromLatin1(sanitizer) + QLatin1String(sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
        QProcess client;
        QVERIFY(startClient(client, path(QStringLiteral("bin")), m_gateway, path(QStringLiteral("autologin")), report,
            QStringList { QStringLiteral("--screenshot"), picture } + arguments, environment,
            QProcess::SeparateChannels));
        const bool ended = client.waitForFinished(120000);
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
            QVERIFY2(errors.contains(QStringLiteral("the run did not do what it was asked: ") + said),
                qPrintable(errors.right(2000)));
    }
};

QTEST_GUILESS_MAIN(tst_DrivenRunProgram)
#include "tst_drivenrunprogram.moc"
