/*
 * Tests the rate limiter for log lines on a hand-driven clock, then the whole path from a failing
 * protobuf parse through the installed handler to the application's logger. admit() returns 0 for
 * a line to hold back, otherwise 1 plus the lines of that kind held since the last one written.
 * The last test reads the logger's output through a capturing sink that initTestCase() adds before
 * any test runs.
 */
#include "HvLogModule.h"
#include "ProtobufLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <google/protobuf/wrappers.pb.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

class CaptureSink : public spdlog::sinks::base_sink<std::mutex>
{
public:
    // Returns a copy made under the mutex that base_sink holds while it calls sink_it_, so the
    // caller can walk it while other threads log.
    QStringList lines()
    {
        std::lock_guard<std::mutex> lock(base_sink<std::mutex>::mutex_);
        return m_lines;
    }

protected:
    // Called with the mutex already held; locking it again here would deadlock, as std::mutex is
    // not recursive.
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        m_lines << QString::fromUtf8(msg.payload.data(), int(msg.payload.size()));
    }
    void flush_() override { }

private:
    QStringList m_lines;
};

} // namespace

class tst_ProtobufLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_logDir.isValid());
        // Set before getInstance() is called here, so the variable is in place by the time the
        // logger is used.
        qputenv("HVLOG_DIR", QFile::encodeName(m_logDir.path()));
        m_sink = std::make_shared<CaptureSink>();
        // Added before the tests log anything, because spdlog does not guard the sink list against
        // logging going on at the same time.
        HvLogModule::getInstance()->logger->sinks().push_back(m_sink);
    }

    void limiterCountsWhatItHolds_data()
    {
        QTest::addColumn<QList<int>>("atMs"); // when each line of one kind comes
        QTest::addColumn<QList<int>>("admitted"); // what admit says for each
        QTest::newRow("first line of a kind passes") << QList<int> { 0 } << QList<int> { 1 };
        QTest::newRow("burst: one line, the rest held") << QList<int> { 0, 1, 2, 999 } << QList<int> { 1, 0, 0, 0 };
        // The line at 1000 ms stands for itself and the two held at 10 and 20, hence 3. An age of
        // exactly one interval already passes.
        QTest::newRow("next line after the interval carries the held ones")
            << QList<int> { 0, 10, 20, 1000 } << QList<int> { 1, 0, 0, 3 };
        QTest::newRow("quiet kind: nothing held, count 1 again")
            << QList<int> { 0, 5000, 9000 } << QList<int> { 1, 1, 1 };
        // 1900 is held because it comes 900 ms after the line written at 1000; measured from the
        // line held at 900 it would have passed.
        QTest::newRow("interval measured from the last written line")
            << QList<int> { 0, 900, 1000, 1900, 2000 } << QList<int> { 1, 0, 2, 0, 2 };
    }
    void limiterCountsWhatItHolds()
    {
        QFETCH(QList<int>, atMs);
        QFETCH(QList<int>, admitted);
        std::chrono::steady_clock::time_point now {};
        // The limiter reads now through a reference, so moving the variable moves its clock; now
        // is declared first and therefore outlives it.
        vex::LogRateLimiter limiter(1s, [&now] { return now; });
        QList<int> got;
        for (int ms : atMs) {
            now = std::chrono::steady_clock::time_point {} + std::chrono::milliseconds(ms);
            got << int(limiter.admit("wire_format_lite.cc:581"));
        }
        QCOMPARE(got, admitted);
    }

    void kindsAreLimitedApart()
    {
        std::chrono::steady_clock::time_point now {};
        vex::LogRateLimiter limiter(1s, [&now] { return now; });
        QCOMPARE(limiter.admit("a"), 1u);
        QCOMPARE(limiter.admit("b"), 1u);
        QCOMPARE(limiter.admit("a"), 0u);
        now += 1s;
        // Nothing of kind "b" was held, so it counts 1, while "a" below carries its one held line
        // and counts 2.
        QCOMPARE(limiter.admit("b"), 1u);
        QCOMPARE(limiter.admit("a"), 2u);
    }

    // A flood of bodies with a string that is not UTF-8: the parse fails each time, and the runtime's
    // complaint reaches the log once, not once a frame.
    void runtimeLinesReachTheLogRateLimited()
    {
        vex::installProtobufLogHandler();
        vex::installProtobufLogHandler(); // twice changes nothing
        google::protobuf::StringValue bad;
        // A length-delimited field 1 of two bytes, neither of which can occur in UTF-8.
        const std::string body = std::string("\x0a\x02\xff\xfe", 4);
        QElapsedTimer clock;
        clock.start();
        int failed = 0;
        for (int i = 0; i < 2000; ++i)
            failed += bad.ParseFromString(body) ? 0 : 1;
        QCOMPARE(failed, 2000);
        QStringList logged;
        // The sink sees everything the logger writes, so lines from elsewhere are left out of the
        // count.
        for (const QString &line : m_sink->lines())
            if (line.startsWith(QLatin1String("[protobuf]")))
                logged << line;
        QVERIFY(!logged.isEmpty());
        QVERIFY2(logged.first().contains(QLatin1String("UTF-8")), qPrintable(logged.first()));
        // One a second at most (the loop may straddle a second or two on a loaded machine).
        QVERIFY2(logged.size() <= 1 + clock.elapsed() / 1000, qPrintable(logged.join(QLatin1Char('\n'))));
    }

private:
    QTemporaryDir m_logDir; // the log file of this run alone
    std::shared_ptr<CaptureSink> m_sink;
};

QTEST_GUILESS_MAIN(tst_ProtobufLog)
#include "tst_protobuflog.moc"
