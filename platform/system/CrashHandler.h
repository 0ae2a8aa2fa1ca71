#pragma once

#include <QString>

namespace vex {

// Catches the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and exceptions that nothing handles.
// The handler writes a report "<folder>/<program>.<seconds since the epoch>.dmp" with the signal, the fault
// address, the pending exception text and the call stack, then ends the process with exit code 128 + signal.
// It uses only async-signal-safe calls and runs on a reserve stack of 128 KiB in the installing thread, so a
// stack overflow there still gets its report. When the report file cannot be created it goes to stderr.
// `reportFolder` defaults to the program's folder. Call once, early, on the main thread.
void installCrashHandler(const QString &reportFolder = QString());

// Called by the handler once the report is written, before the process ends: to flush a log's buffers. It is
// not async-signal-safe, so it runs last and under an alarm of two seconds: a flush that blocks on a lock the
// crashed thread held ends the process by the alarm instead of hanging it.
void setCrashFlush(void (*flush)());

// The report file name for a given time, as the handler builds it.
QString crashReportPath(const QString &reportFolder, long secondsSinceEpoch);

} // namespace vex
