#include "CrashHandler.h"

#include "ProgramPath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace vex {

namespace {

constexpr int kFatalSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT };
constexpr std::size_t kReserveStackSize = 128 * 1024;
constexpr int kMaxFrames = 128;

// Everything the handler touches is prepared beforehand: it may neither allocate nor take locks.
alignas(16) char g_reserveStack[kReserveStackSize];
char g_reportPrefix[4096]; // "<folder>/<program>."
char g_exceptionText[1024];
std::atomic_flag g_crashing = ATOMIC_FLAG_INIT;
std::atomic<void (*)()> g_crashFlush { nullptr };

// Async-signal-safe text helpers: no stdio, no allocation.
struct Line
{
    char text[1200];
    std::size_t size = 0;

    Line &add(const char *s)
    {
        while (*s && size < sizeof text - 1)
            text[size++] = *s++;
        return *this;
    }
    Line &addDecimal(unsigned long value)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && n < 24);
        while (n && size < sizeof text - 1)
            text[size++] = digits[--n];
        return *this;
    }
    Line &addHex(unsigned long value, int width)
    {
        static const char hex[] = "0123456789ABCDEF";
        for (int shift = (width - 1) * 4; shift >= 0 && size < sizeof text - 1; shift -= 4)
            text[size++] = hex[(value >> shift) & 0xF];
        return *this;
    }
    void writeTo(int fd) const
    {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd, text + done, size - done);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }
};

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void onFatalSignal(int signal, siginfo_t *info, void *)
{
    // A second crashing thread waits here; the first one ends the process.
    if (g_crashing.test_and_set()) {
        for (;;)
            ::pause();
    }

    Line path;
    path.add(g_reportPrefix).addDecimal(static_cast<unsigned long>(::time(nullptr))).add(".dmp");
    path.text[path.size] = '\0';
    Line().add("Start to create dump file ").add(path.text).add("\n").writeTo(STDERR_FILENO);

    int fd = ::open(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool toFile = fd >= 0;
    if (!toFile) {
        Line()
            .add("Failed to create the crash report '")
            .add(path.text)
            .add("' (error ")
            .addDecimal(static_cast<unsigned long>(errno))
            .add("); writing it here\n")
            .writeTo(STDERR_FILENO);
        fd = STDERR_FILENO;
    }

    Line()
        .add("Signal: ")
        .addDecimal(static_cast<unsigned long>(signal))
        .add(" (")
        .add(signalName(signal))
        .add(")\n")
        .writeTo(fd);
    Line().add("ErrorCode: ").addHex(static_cast<unsigned long>(signal), 8).add("\n").writeTo(fd);
    Line()
        .add("Address: ")
        .addHex(reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr), 16)
        .add("\n")
        .writeTo(fd);
    Line().add("Flags: ").addHex(static_cast<unsigned long>(info ? info->si_code : 0), 8).add("\n").writeTo(fd);
    if (g_exceptionText[0])
        Line().add("Exception: ").add(g_exceptionText).add("\n").writeTo(fd);
    Line().add("CallStack: \n").writeTo(fd);
    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);

    if (toFile) {
        ::fsync(fd);
        ::close(fd);
        Line().add("Dump process info complete!\n").writeTo(STDERR_FILENO);
    }
    if (void (*flush)() = g_crashFlush.load()) {
        ::alarm(2);
        flush();
    }
    ::_exit(128 + signal);
}

// An exception that nothing caught: keep its text for the report, then abort into the signal handler.
void onTerminate()
{
    if (std::exception_ptr pending = std::current_exception()) {
        try {
            std::rethrow_exception(pending);
        } catch (const std::exception &e) {
            std::strncpy(g_exceptionText, e.what(), sizeof g_exceptionText - 1);
        } catch (...) {
            std::strncpy(g_exceptionText, "unknown exception", sizeof g_exceptionText - 1);
        }
        qCritical("Unhandled exception: %s", g_exceptionText);
    }
    std::abort();
}

} // namespace

void setCrashFlush(void (*flush)())
{
    g_crashFlush.store(flush);
}

QString crashReportPath(const QString &reportFolder, long secondsSinceEpoch)
{
    const QString program = QFileInfo(programFilePath()).fileName();
    return QDir(reportFolder).filePath(QStringLiteral("%1.%2.dmp").arg(program).arg(secondsSinceEpoch));
}

void installCrashHandler(const QString &reportFolder)
{
    const QString folder = reportFolder.isEmpty() ? programDirectory() : reportFolder;
    const QByteArray prefix
        = QFile::encodeName(QDir(folder).filePath(QFileInfo(programFilePath()).fileName() + QLatin1Char('.')));
    std::memset(g_reportPrefix, 0, sizeof g_reportPrefix);
    std::memcpy(g_reportPrefix, prefix.constData(), qMin<std::size_t>(prefix.size(), sizeof g_reportPrefix - 1));

    // The first backtrace() loads its unwinder; do it now, not inside the handler.
    void *warmUp[4];
    ::backtrace(warmUp, 4);

    stack_t reserve {};
    reserve.ss_sp = g_reserveStack;
    reserve.ss_size = sizeof g_reserveStack;
    reserve.ss_flags = 0;
    ::sigaltstack(&reserve, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);

    std::set_terminate(onTerminate);
}

} // namespace vex
