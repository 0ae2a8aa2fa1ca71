#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The updater's log file "halvaneupdate.log": every Qt log message of the process, one line each, ended by CRLF.
namespace updater {

// "(yyyy-MM-dd hh:mm:ss) Debug: File:(<file>) Line:(<line>) <message>"; the severity is empty for information
// messages, the file empty and the line 0 where the message carries no place. The message goes through
// escapeControls: a package name or a server's text with a line break in it can't start a line of its own.
QString formatLogLine(const QDateTime &time, QtMsgType type, const char *file, int line, const QString &message);

// The text with every control character written out: line feed, carriage return and tab as \n, \r and \t, other
// C0 controls and DEL as \xHH, C1 controls and the Unicode line and paragraph separators as \uHHHH. Anything else,
// Chinese text included, stays as it is.
QString escapeControls(const QString &text);

// Routes every Qt log message of the process into the file, under one lock, so that lines of the GUI thread and
// the installation worker never interleave. A file that cannot be opened loses the line and nothing else.
void installLogHandler(const QString &logFilePath);
void removeLogHandler();

} // namespace updater
