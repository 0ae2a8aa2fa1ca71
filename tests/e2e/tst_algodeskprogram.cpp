// The client program on the algo desk end to end, offscreen: a copy of HalvaneKalDriven with the plug-ins, set to open
// the desk (function 104) and pointed at the demo gateway program, which slices algo tasks every 200 ms. It logs in as
// the demo user from an owner-only file, takes the demo basket at 10 % as buys with the first algorithm in a two-minute
// window from now, typed into the desk's time edits, and confirms the confirmation only when it lists what the order
// panel built. What happened is read from its milestone report: a task per row, each final with its filled quantity.
// Built with VEX_ON_X_DISPLAY, the same run goes on a virtual X display without a window manager (as xvfb-run gives),
// where no one activates the client's windows.

#include "ClientProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kAccount = QStringLiteral("10880001");

// The demo basket at 10 %, in whole lots: its 200 shares of 600519 give none, and so no task.
const QMap<QString, int> kExpected { { QStringLiteral("600000"), 2000 }, { QStringLiteral("600036"), 600 },
    { QStringLiteral("601318"), 400 }, { QStringLiteral("601398"), 4000 }, { QStringLiteral("000001"), 2000 },
    { QStringLiteral("000002"), 1500 }, { QStringLiteral("000858"), 100 }, { QStringLiteral("300750"), 100 },
    { QStringLiteral("510300"), 5000 } };

} // namespace

class tst_AlgodeskProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    QProcess m_client;
    QProcess m_display;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The main window opens on the algo desk.
    bool prepareClientFolder()
    {
        return ::prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway, 104);
    }

    bool writeAutoLogin(const QString &file) { return writeOwnerOnly(file, "user=demo\npassword=demo123\n"); }

    QStringList all(const QString &name) const { return milestones(path(QStringLiteral("report")), name); }

    QString reached(const QString &name) const { return firstMilestone(path(QStringLiteral("report")), name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QMap<QString, QString> display;
#ifdef VEX_ON_X_DISPLAY
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed");
        m_display.start(xvfb,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        QVERIFY(m_display.waitForStarted(vextest::waitBound()));
        QTRY_VERIFY(m_display.canReadLine());
        display.insert(
            QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(m_display.readLine().trimmed()));
        display.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The X keyboard library hands strndup a name without its closing zero, which the sanitizer's strict string
        // checks take for an overflow: the client on X runs without them.
        const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
        if (!sanitizer.isEmpty())
            display.insert(QStringLiteral("ASAN_OPTIONS"),
                QString::fromLatin1(sanitizer) + QStringLiteral(":strict_string_checks=0"));
#endif
        m_gateway.extraArguments = QStringList { QStringLiteral("--algo-slice-ms"), QStringLiteral("200") };
        QVERIFY(m_gateway.start());
        QVERIFY(prepareClientFolder());
        const QString login = path(QStringLiteral("autologin"));
        QVERIFY(writeAutoLogin(login));

        QVERIFY(startClient(m_client, path(QStringLiteral("bin")), m_gateway, login, path(QStringLiteral("report")),
            { QStringLiteral("--algo-account"), kAccount, QStringLiteral("--place-algo-basket"), QStringLiteral("10"),
                QStringLiteral("--algo-minutes"), QStringLiteral("2") },
            display));
    }

    void cleanupTestCase()
    {
        endClient(m_client, path(QStringLiteral("report")));
        m_gateway.stop();
        if (m_display.state() != QProcess::NotRunning) {
            m_display.terminate();
            m_display.waitForFinished(vextest::waitBound());
        }
    }

    void basketBecomesAlgoTasksThatEndFilled()
    {
        QTRY_VERIFY(!reached(QStringLiteral("logged-in")).isNull());
        QTRY_COMPARE(reached(QStringLiteral("algo-desk-ready")), kAccount);
        QTRY_VERIFY(!reached(QStringLiteral("algo-confirmed")).isNull()
            || !reached(QStringLiteral("algo-confirmation-refused")).isNull()
            || !reached(QStringLiteral("algo-times-not-typed")).isNull()
            || !reached(QStringLiteral("algo-times-not-focused")).isNull()
            || !reached(QStringLiteral("algo-desk-not-ready")).isNull());
        QCOMPARE(reached(QStringLiteral("algo-times-not-focused")), QString());
        QCOMPARE(reached(QStringLiteral("algo-rows")), QString::number(kExpected.size()));
        // The window was typed into the two time edits, digit by digit after a click on the hours, and they show it.
        QVERIFY(reached(QStringLiteral("algo-times-not-typed")).isNull());
        const QStringList window = reached(QStringLiteral("algo-times-typed")).split(QLatin1Char(' '));
        QCOMPARE(window.size(), 2);
        const QTime begin = QTime::fromString(window.at(0), QStringLiteral("hh:mm:ss"));
        const QTime end = QTime::fromString(window.at(1), QStringLiteral("hh:mm:ss"));
        QVERIFY(begin.isValid() && end.isValid());
        QVERIFY2(begin.secsTo(end) == 120 || end == QTime(23, 59, 59), qPrintable(window.join(QLatin1Char(' '))));
        QCOMPARE(reached(QStringLiteral("algo-confirmed")), QString::number(kExpected.size()));

        // One task per row, each answered.
        QTRY_VERIFY(all(QStringLiteral("algo-task-created")).size() + all(QStringLiteral("algo-task-refused")).size()
            >= kExpected.size());
        QCOMPARE(all(QStringLiteral("algo-task-refused")), QStringList());
        QMap<QString, QString> codeOf; // task number -> security
        for (const QString &created : all(QStringLiteral("algo-task-created"))) {
            const QStringList parts = created.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 2);
            QVERIFY2(kExpected.contains(parts.at(1)), qPrintable(created));
            codeOf.insert(parts.at(0), parts.at(1));
        }
        QCOMPARE(QSet<QString>(codeOf.begin(), codeOf.end()).size(), kExpected.size());

        // Each ends filled, with the row's quantity.
        QTRY_VERIFY(all(QStringLiteral("algo-task-final")).size() >= kExpected.size()
            || !reached(QStringLiteral("algo-tasks-not-final")).isNull());
        QVERIFY(!reached(QStringLiteral("algo-tasks-running")).isNull());
        const QStringList finals = all(QStringLiteral("algo-task-final"));
        QCOMPARE(finals.size(), kExpected.size());
        for (const QString &final : finals) {
            const QStringList parts = final.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 3);
            QVERIFY2(codeOf.contains(parts.at(0)), qPrintable(final));
            QCOMPARE(parts.at(1), QStringLiteral("8"));
            QCOMPARE(parts.at(2).toInt(), kExpected.value(codeOf.value(parts.at(0))));
        }
        // Nothing asked the driver anything on the way.
        QCOMPARE(all(QStringLiteral("algo-box")), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_AlgodeskProgram)
#include "tst_algodeskprogram.moc"
