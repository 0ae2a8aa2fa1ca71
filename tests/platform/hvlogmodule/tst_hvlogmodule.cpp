/*
 * Logs through HvLogModule and then reads the log file back to see what arrived. Most cases write
 * to the one singleton that initTestCase starts on a temporary folder, and read through logText(),
 * which flushes first. Their lines pile up in the same file, so each case searches for a text of
 * its own. The level cases instead start a helper process per row with its own folder and
 * environment.
 */
#include <HvLogModule.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

// The module is a process-wide singleton that reads HVLOG_DIR and HVLOG_LEVEL once, so the cases run in order in
// one process: formatting, concurrent writers, then destory (after which the module stays silent for good). The
// level a process starts with is seen in a helper program of its own.
class tst_HvLogModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void levelComesFromTheEnvironment_data();
    void levelComesFromTheEnvironment();
    void infoLinesReachTheFileWithinASecond();
    void printfFormattingLandsInTheFile_data();
    void printfFormattingLandsInTheFile();
    void linesOfAnyLengthArriveWhole_data();
    void linesOfAnyLengthArriveWhole();
    void concurrentWritersKeepWholeLines();
    // Has to stay the last slot, because nothing logged after it reaches the file.
    void loggingAfterDestoryIsSilentAndSafe();

private:
    QString logText();

    // Made with the test object, so the folder exists before initTestCase names it to the logger,
    // and it is removed with the test object.
    QTemporaryDir dir;
    // Points to the module's singleton; the test never deletes it and ends it with destory().
    HvLogModule *log = nullptr;
};

// Qt Test calls this before the other slots. Both variables must be set before the first
// getInstance(), since later changes would no longer be read.
void tst_HvLogModule::initTestCase()
{
    QVERIFY(dir.isValid());
    qputenv("HVLOG_DIR", QFile::encodeName(dir.path()));
    qputenv("HVLOG_LEVEL", "debug"); // the debug row below
    log = HvLogModule::getInstance();
    QCOMPARE(HvLogModule::getInstance(), log);
    QCOMPARE(QString::fromStdString(log->logDirectory()), dir.path());
}

void tst_HvLogModule::levelComesFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("level"); // null: HVLOG_LEVEL not set
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<bool>("complaint");

    const QStringList fromInfo { "info", "warning", "error" };
    QTest::newRow("unset: info and above, no trace per record") << QByteArray() << fromInfo << false;
    // QByteArray("") is empty but not null, so this row sets the variable to an empty value, while
    // the row above leaves it unset. Both must give the default without a complaint.
    QTest::newRow("empty: info and above") << QByteArray("") << fromInfo << false;
    QTest::newRow("trace: every line") << QByteArray("trace")
                                       << QStringList { "trace", "debug", "info", "warning", "error" } << false;
    QTest::newRow("debug: no trace") << QByteArray("debug") << QStringList { "debug", "info", "warning", "error" }
                                     << false;
    QTest::newRow("WARNING in capitals") << QByteArray("WARNING") << QStringList { "warning", "error" } << false;
    QTest::newRow("warn") << QByteArray("warn") << QStringList { "warning", "error" } << false;
    QTest::newRow("error") << QByteArray("error") << QStringList { "error" } << false;
    QTest::newRow("off: nothing") << QByteArray("off") << QStringList() << false;
    // An unknown word falls back to the default level and leaves a line in the log that quotes the
    // word.
    QTest::newRow("no level: info and above, and says so") << QByteArray("verbose") << fromInfo << true;
    QTest::newRow("a number is no level") << QByteArray("0") << fromInfo << true;
}

void tst_HvLogModule::levelComesFromTheEnvironment()
{
    QFETCH(QByteArray, level);
    QFETCH(QStringList, written);
    QFETCH(bool, complaint);

    QTemporaryDir logDir;
    QVERIFY(logDir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HVLOG_DIR"), logDir.path());
    // The inherited environment carries the "debug" that initTestCase set in this process. Without
    // the removal the unset row would run at debug level.
    env.remove(QStringLiteral("HVLOG_LEVEL"));
    if (!level.isNull())
        env.insert(QStringLiteral("HVLOG_LEVEL"), QString::fromLatin1(level));
    QProcess helper;
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(QStringLiteral(VEX_HVLOG_LEVEL_HELPER), QStringList());
    QVERIFY(helper.waitForFinished(vextest::waitBound()));
    QCOMPARE(helper.exitCode(), 0);

    QFile file(logDir.filePath(QStringLiteral("hvlog_level_helper.log")));
    // A file that can't be opened counts as empty text, so the "off" row passes whether the helper
    // leaves an empty log or none.
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    QStringList found;
    // The names are tried in a fixed order and the lists are compared as a whole, so the written
    // column must keep the order trace to error.
    for (const char *name : { "trace", "debug", "info", "warning", "error" })
        if (text.contains(QStringLiteral("[%1] line at %1").arg(QLatin1String(name))))
            found << QLatin1String(name);
    QVERIFY2(found == written, qPrintable(text));
    QCOMPARE(text.contains(QStringLiteral("HVLOG_LEVEL \"%1\" is none of").arg(QString::fromLatin1(level))), complaint);
}

QString tst_HvLogModule::logText()
{
    // Lines below warning may still sit in the logger's buffer; without this flush a check right
    // after logging could miss them.
    log->logger->flush();
    const QStringList files = QDir(dir.path()).entryList({ QStringLiteral("*.log") }, QDir::Files);
    // With no log file, or more than one, the result is empty. A check that some text is absent
    // would then pass for nothing, so pair it with one that expects text.
    if (files.size() != 1)
        return QString();
    QFile file(dir.filePath(files.first()));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Lines below warning level are not flushed one by one; a crash or kill must still not lose more than a second.
void tst_HvLogModule::infoLinesReachTheFileWithinASecond()
{
    log->loginfo("unflushed line %d", 7);
    // Reads the file directly because logText() would flush and so hide whether the line gets
    // there by itself. With no file yet, the empty name fails to open and the poll simply tries
    // again.
    const auto inFile = [this] {
        const QStringList files = QDir(dir.path()).entryList({ QStringLiteral("*.log") }, QDir::Files);
        QFile file(files.isEmpty() ? QString() : dir.filePath(files.first()));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("unflushed line 7");
    };
    QTRY_VERIFY(inFile());
}

void tst_HvLogModule::printfFormattingLandsInTheFile_data()
{
    // An index into the switch of the test below, not a level number of the logger.
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expected");

    QTest::newRow("info with text, integer and padding") << 0 << "[info] order 00042 for F001 at 10.50";
    QTest::newRow("warning") << 1 << "[warning] order 00042 for F001 at 10.50";
    QTest::newRow("error") << 2 << "[error] order 00042 for F001 at 10.50";
    // Reaches the file because initTestCase chose the debug level; at the default level this row
    // would fail.
    QTest::newRow("debug") << 3 << "[debug] order 00042 for F001 at 10.50";
}

void tst_HvLogModule::printfFormattingLandsInTheFile()
{
    QFETCH(int, level);
    QFETCH(QString, expected);

    const char *format = "order %05d for %s at %.2f";
    switch (level) {
    case 0:
        log->loginfo(format, 42, "F001", 10.5);
        break;
    case 1:
        log->logwarn(format, 42, "F001", 10.5);
        break;
    case 2:
        log->logerror(format, 42, "F001", 10.5);
        break;
    default:
        log->logdebug(format, 42, "F001", 10.5);
        break;
    }
    QVERIFY2(logText().contains(expected), qPrintable(logText()));
}

void tst_HvLogModule::linesOfAnyLengthArriveWhole_data()
{
    QTest::addColumn<int>("length");
    // Around the buffer a line is formatted into on the stack, and far past it.
    QTest::newRow("1023 characters") << 1023;
    QTest::newRow("1024 characters") << 1024;
    QTest::newRow("5000 characters") << 5000;
}

void tst_HvLogModule::linesOfAnyLengthArriveWhole()
{
    QFETCH(int, length);
    const QByteArray marker = QByteArray::number(length) + ':';
    // Marker and body together have exactly the wanted length: for 1023 the marker "1023:" takes
    // 5, then come 1017 times x and the E. The marker tells the rows apart in the shared file, and
    // the E followed by the line end proves that the tail was not cut.
    const QByteArray body = QByteArray(length - marker.size() - 1, 'x') + 'E';
    log->loginfo("%s%s", marker.constData(), body.constData());
    QVERIFY2(logText().contains(QString::fromLatin1(marker + body + '\n')), qPrintable(QString::number(length)));
}

void tst_HvLogModule::concurrentWritersKeepWholeLines()
{
    const int writers = 8;
    const int lines = 500;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < writers; ++w) {
        // w is captured by value because the loop changes it while earlier threads are already
        // running.
        threads.emplace_back(QThread::create([this, w] {
            for (int i = 0; i < lines; ++i) {
                if (i % 2)
                    log->loginfo("writer %d line %d end", w, i);
                else
                    log->logger->info("writer {} line {} end", w, i); // the transport's "{}" form
            }
        }));
        threads.back()->start();
    }
    // The threads must be finished before the file is read, and before the unique_ptrs delete
    // them, as destroying a running QThread aborts the program.
    for (auto &t : threads)
        QVERIFY(t->wait(vextest::waitBound()));

    const QString text = logText();
    int found = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("writer ")))
            continue;
        // A line torn by another writer would not finish with " end". Two lines run together could
        // still pass here, but they would lower the count checked below, which must reach 8 * 500
        // = 4000.
        QVERIFY2(line.endsWith(QLatin1String(" end")), qPrintable(line));
        ++found;
    }
    QCOMPARE(found, writers * lines);
}

void tst_HvLogModule::loggingAfterDestoryIsSilentAndSafe()
{
    log->loginfo("before destory");
    log->destory();
    QThread *late = QThread::create([this] {
        for (int i = 0; i < 100; ++i)
            log->logerror("late line %d", i);
    });
    late->start();
    // Logs straight to the logger while the other thread may still be using the printf way, so
    // both must be silent and log->logger must remain usable after destory().
    log->logger->error("late {} line", "direct");
    QVERIFY(late->wait(vextest::waitBound()));
    delete late;
    log->destory(); // a second call is harmless

    const QString text = logText();
    // Shows that the file was really read and that destory() kept what was logged before it; on an
    // empty text the next check would mean nothing.
    QVERIFY(text.contains(QLatin1String("before destory")));
    QVERIFY(!text.contains(QLatin1String("late ")));
}

QTEST_GUILESS_MAIN(tst_HvLogModule)
#include "tst_hvlogmodule.moc"
