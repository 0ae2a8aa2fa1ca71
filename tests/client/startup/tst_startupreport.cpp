#include "startup/StartupReport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Started while the program loads, before main(): the report's clock must count at least this long.
QElapsedTimer startedBeforeMain = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
}();

QStringList reportLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_StartupReport : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void writesOneLinePerMilestone();
    void nothingWithoutTheVariable();
    void startTicks_data();
    void startTicks();
    void windowAndFundsMilestones();

private:
    QTemporaryDir m_dir;
};

void tst_StartupReport::cleanup()
{
    qunsetenv("HALVANEKAL_STARTUP_REPORT");
    startupReportFromEnvironment();
}

void tst_StartupReport::writesOneLinePerMilestone()
{
    const QString path = m_dir.filePath(QStringLiteral("lines.txt"));
    qputenv("HALVANEKAL_STARTUP_REPORT", path.toLocal8Bit());
    startupReportFromEnvironment();
    QVERIFY(qgetenv("HALVANEKAL_STARTUP_REPORT").isEmpty()); // started programs do not inherit it
    QVERIFY(startupReportActive());

    const qint64 sinceLoad = startedBeforeMain.elapsed();
    startupMilestone("first");
    startupMilestone("second", QStringLiteral("账户 a\nb\r\nc"));
    const qint64 sinceLoadAfter = startedBeforeMain.elapsed();

    const QStringList lines = reportLines(path);
    QCOMPARE(lines.size(), 2);
    const QRegularExpression shape(QStringLiteral("^(\\d+) (\\S+)(?: (.*))?$"));
    const auto first = shape.match(lines.at(0));
    const auto second = shape.match(lines.at(1));
    QVERIFY2(first.hasMatch(), qPrintable(lines.at(0)));
    QVERIFY2(second.hasMatch(), qPrintable(lines.at(1)));
    QCOMPARE(first.captured(2), QStringLiteral("first"));
    QVERIFY(first.captured(3).isEmpty());
    QCOMPARE(second.captured(2), QStringLiteral("second"));
    // A detail with line breaks stays on its line.
    QCOMPARE(second.captured(3), QStringLiteral("账户 a b  c"));

    // Milliseconds from the process start: at least the time since loading (less the kernel's 10 ms tick), and
    // not far beyond it (a loaded machine can take seconds from the start to loading).
    const qint64 ms1 = first.captured(1).toLongLong();
    const qint64 ms2 = second.captured(1).toLongLong();
    QVERIFY2(ms1 >= sinceLoad - 10, qPrintable(QStringLiteral("%1 < %2").arg(ms1).arg(sinceLoad)));
    QVERIFY2(ms2 <= sinceLoadAfter + 30000, qPrintable(QStringLiteral("%1 >> %2").arg(ms2).arg(sinceLoadAfter)));
    QVERIFY(ms2 >= ms1);

    startupReportFromEnvironment(); // the variable is gone: reporting stops
    startupMilestone("third");
    QCOMPARE(reportLines(path).size(), 2);
}

void tst_StartupReport::nothingWithoutTheVariable()
{
    const QString path = m_dir.filePath(QStringLiteral("never.txt"));
    startupReportFromEnvironment();
    QVERIFY(!startupReportActive());
    startupMilestone("ignored");
    QWidget window;
    startupMilestoneWhenPainted(&window, "ignored");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.findChildren<QObject *>().isEmpty()); // no watcher left behind
    QVERIFY(!QFile::exists(path));

    // An unwritable report file is not fatal.
    qputenv("HALVANEKAL_STARTUP_REPORT", m_dir.filePath(QStringLiteral("no/such/folder/r.txt")).toLocal8Bit());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("start-up report not written")));
    startupReportFromEnvironment();
    QVERIFY(!startupReportActive());
    startupMilestone("ignored");
}

void tst_StartupReport::startTicks_data()
{
    QTest::addColumn<QByteArray>("stat");
    QTest::addColumn<qint64>("ticks");
    const QByteArray tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 20 21 22";
    QTest::newRow("plain name") << QByteArray("4242 (HalvaneKal)" + tail) << qint64(987654);
    QTest::newRow("name with spaces and parentheses") << QByteArray("7 (a) b (c) d)" + tail) << qint64(987654);
    QTest::newRow("trailing newline") << QByteArray("7 (x)" + tail + "\n") << qint64(987654);
    QTest::newRow("too few fields") << QByteArray("7 (x) S 1 2 3") << qint64(-1);
    QTest::newRow("no name") << QByteArray("7 x" + tail) << qint64(-1);
    QTest::newRow("not a number") << QByteArray("7 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 later 20")
                                  << qint64(-1);
    QTest::newRow("negative") << QByteArray("7 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 -5 20") << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
}

void tst_StartupReport::startTicks()
{
    QFETCH(QByteArray, stat);
    QFETCH(qint64, ticks);
    QCOMPARE(startup_report::startTicksFromStat(stat), ticks);
}

void tst_StartupReport::windowAndFundsMilestones()
{
    const QString path = m_dir.filePath(QStringLiteral("windows.txt"));
    qputenv("HALVANEKAL_STARTUP_REPORT", path.toLocal8Bit());
    startupReportFromEnvironment();

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *funds = new QLabel(&window);
    funds->setObjectName(QStringLiteral("label_shFund"));
    layout->addWidget(funds);
    // A label of the same name outside the window is not its data.
    QLabel stranger(QStringLiteral("1.000"));
    stranger.setObjectName(QStringLiteral("label_shFund"));

    int thenCalls = 0;
    startupMilestoneWhenPainted(&window, "window-shown", [&thenCalls] { ++thenCalls; });
    startupMilestoneWhenFundsShown(&window);
    QVERIFY(reportLines(path).isEmpty()); // show() has not been called: nothing is on the screen
    window.show();
    stranger.show();
    QTRY_COMPARE(thenCalls, 1);
    funds->repaint(); // the empty funds label is painted
    QCoreApplication::processEvents();
    QStringList lines = reportLines(path);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.at(0).endsWith(QLatin1String(" window-shown")), qPrintable(lines.at(0)));

    // What the desk shows before any figure of the account arrived.
    for (const char *before : { "--", "0.000" }) {
        funds->setText(QString::fromLatin1(before));
        funds->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(reportLines(path).size(), 1);
    }

    funds->setText(QStringLiteral("1234567.890"));
    QTRY_COMPARE(reportLines(path).size(), 2);
    QVERIFY2(reportLines(path).at(1).endsWith(QLatin1String(" main-window-data funds 1234567.890")),
        qPrintable(reportLines(path).at(1)));

    // Each milestone once: later exposures and figures add nothing.
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    funds->setText(QStringLiteral("5.000"));
    funds->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(reportLines(path).size(), 2);
    QCOMPARE(thenCalls, 1);

    // A window already on the screen is reported from the event loop, so that `then` may end the loop.
    startupMilestoneWhenPainted(&window, "already-shown", [&thenCalls] { ++thenCalls; });
    QCOMPARE(thenCalls, 1);
    QTRY_COMPARE(thenCalls, 2);
    QVERIFY(reportLines(path).last().endsWith(QLatin1String(" already-shown")));
}

QTEST_MAIN(tst_StartupReport)
#include "tst_startupreport.moc"
