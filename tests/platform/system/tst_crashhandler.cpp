#include <CrashHandler.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

// Grows the stack until it overflows; the base case is never reached.
extern "C" Q_DECL_EXPORT Q_NEVER_INLINE int vexRecurse(int depth)
{
    volatile char frame[4096];
    frame[depth % 4096] = static_cast<char>(depth);
    if (depth == 0)
        return frame[0];
    return vexRecurse(depth + 1) + frame[depth % 4096];
}

namespace {

[[noreturn]] void throwUncaught()
{
    throw std::runtime_error("order book out of range");
}

volatile int g_afterFailure = 0;

} // namespace

// The child: installs the handler with the report folder it is given, then fails as asked. Each failure is called
// through a pointer the optimiser cannot see through, and a store follows the calls: in an optimised build none of
// them becomes a tail call or a call known not to return (whose path would be split off into an unnamed cold
// section), so this function's own frame stays on the stack in every build type.
extern "C" Q_DECL_EXPORT Q_NEVER_INLINE void vexCrashInChild(const QByteArray &how)
{
    int (*volatile raiseSignal)(int) = &::raise;
    void (*volatile abortNow)() = &::abort;
    void (*volatile throwNow)() = &throwUncaught;
    if (how == "segv")
        raiseSignal(SIGSEGV);
    else if (how == "fpe")
        raiseSignal(SIGFPE);
    else if (how == "abort")
        abortNow();
    else if (how == "overflow")
        vexRecurse(1);
    else if (how == "exception")
        throwNow();
    g_afterFailure = g_afterFailure + 1;
}

static int runChild()
{
    vex::installCrashHandler(QString::fromLocal8Bit(qgetenv("VEX_CRASH_FOLDER")));
    vexCrashInChild(qgetenv("VEX_CRASH_CHILD"));
    return 0; // not reached when the child crashed
}

class tst_CrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void reportWrittenAndExitCodeNonZero_data();
    void reportWrittenAndExitCodeNonZero();
    void unwritableFolderReportsToStderr();
};

void tst_CrashHandler::reportWrittenAndExitCodeNonZero_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("exceptionLine");
    QTest::addColumn<QString>("frame"); // a function the call stack must name

    QTest::newRow("segmentation fault") << QByteArray("segv") << int(SIGSEGV) << QString() << "vexCrashInChild";
    QTest::newRow("arithmetic fault") << QByteArray("fpe") << int(SIGFPE) << QString() << "vexCrashInChild";
    QTest::newRow("stack overflow") << QByteArray("overflow") << int(SIGSEGV) << QString() << "vexRecurse";
    QTest::newRow("abort") << QByteArray("abort") << int(SIGABRT) << QString() << "vexCrashInChild";
    QTest::newRow("exception nobody caught")
        << QByteArray("exception") << int(SIGABRT) << QStringLiteral("Exception: order book out of range")
        << "vexCrashInChild";
}

void tst_CrashHandler::reportWrittenAndExitCodeNonZero()
{
    QFETCH(QByteArray, how);
    QFETCH(int, signal);
    QFETCH(QString, exceptionLine);
    QFETCH(QString, frame);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEX_CRASH_CHILD"), QString::fromLatin1(how));
    env.insert(QStringLiteral("VEX_CRASH_FOLDER"), dir.path());
    child.setProcessEnvironment(env);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(vextest::waitBound()));
    const QByteArray err = child.readAllStandardError();

    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 128 + signal);

    const QStringList reports = QDir(dir.path()).entryList({ QStringLiteral("tst_crashhandler.*.dmp") });
    QCOMPARE(reports.size(), 1);
    // "<program>.<seconds since the epoch>.dmp", written at the time of the crash.
    const qint64 stamp = reports.first().section(QLatin1Char('.'), 1, 1).toLongLong();
    QVERIFY(stamp >= before && stamp <= QDateTime::currentSecsSinceEpoch());
    QCOMPARE(dir.filePath(reports.first()), vex::crashReportPath(dir.path(), stamp));
    QVERIFY2(err.contains("Start to create dump file " + QFile::encodeName(dir.filePath(reports.first()))), err);

    QFile file(dir.filePath(reports.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromLocal8Bit(file.readAll());
    QVERIFY2(report.contains(QStringLiteral("ErrorCode: %1")
                                 .arg(QString::number(signal, 16).toUpper().rightJustified(8, QLatin1Char('0')))),
        qPrintable(report));
    QVERIFY(report.contains(QLatin1String("Address: ")));
    QVERIFY(report.contains(QLatin1String("Flags: ")));
    QVERIFY(exceptionLine.isEmpty() ? !report.contains(QLatin1String("Exception:")) : report.contains(exceptionLine));
    // The call stack names the function that failed; a stack overflow gets its report from the reserve stack.
    const QString stack = report.section(QStringLiteral("CallStack: \n"), 1);
    QVERIFY2(stack.contains(frame), qPrintable(report));
}

void tst_CrashHandler::unwritableFolderReportsToStderr()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEX_CRASH_CHILD"), QStringLiteral("segv"));
    env.insert(QStringLiteral("VEX_CRASH_FOLDER"), QStringLiteral("/nonexistent/folder"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(vextest::waitBound()));
    const QByteArray err = child.readAllStandardError();
    QCOMPARE(child.exitCode(), 128 + SIGSEGV);
    QVERIFY2(err.contains("Failed to create the crash report '/nonexistent/folder/tst_crashhandler."), err);
    QVERIFY(err.contains("CallStack: "));
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("VEX_CRASH_CHILD"))
        return runChild();
    QCoreApplication app(argc, argv);
    tst_CrashHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashhandler.moc"
