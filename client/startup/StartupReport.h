#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

// Opt-in start-up timing. When the environment variable HALVANEKAL_STARTUP_REPORT names a file, every milestone
// appends one line to it:
//     <milliseconds since the process started> <milestone> [detail]
// The clock starts when the kernel created the process (/proc/self/stat), so the loading before main() counts.
// Each line is written at once (no buffering), so a report survives a client that is killed. Without the
// variable nothing is written and nothing is watched.
//
// Milestones of the client:
//   login-window-shown   the login window has been exposed and painted on the screen for the first time
//   login-started        an unattended login (HalvaneKalDriven, HALVANEKAL_AUTOLOGIN_FILE) sends its request
//   logged-in            the login succeeded and the main window is about to open
//   main-window-shown    the main window has been exposed and painted for the first time
//   main-window-data     the first figure received from the gateway is painted in the main window: the available
//                        funds of the quick order desk show a figure other than 0 (the desk shows 0 until the
//                        reply to its fund query is stored, so an account without cash never reaches it)

// Reads (and removes from the environment, so that programs the client starts do not write into it) the report
// file's name. Call once, early in main().
void startupReportFromEnvironment();

// Appends a milestone to the report; does nothing when no report was asked for. Any thread. Line breaks in the
// detail become spaces, so that one call is always one line.
void startupMilestone(const char *name, const QString &detail = {});

// Whether a report is being written (to skip work that only feeds it).
bool startupReportActive();

// Reports `name` once, after `window` has first been exposed on the screen and painted, then calls `then`.
void startupMilestoneWhenPainted(QWidget *window, const char *name, std::function<void()> then = {});

// Reports "main-window-data" once, when a label named "label_shFund" inside `window` (the desk's available funds)
// is painted showing a number other than 0.
void startupMilestoneWhenFundsShown(QWidget *window);

namespace startup_report {
// The process start field (clock ticks since boot) of a /proc/<pid>/stat text, or -1 when it cannot be read.
qint64 startTicksFromStat(const QByteArray &stat);
// Milliseconds since this process started (since startupReportFromEnvironment() when /proc cannot tell).
qint64 processAgeMs();
} // namespace startup_report
