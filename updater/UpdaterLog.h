#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The updater's log file "halvaneupdate.log": every Qt log message of the process, one line each, ended by CRLF.
namespace updater {

// "(yyyy-MM-dd hh:mm:ss) Debug: File:(<file>) Line:(<line>) <message>"; the severity is empty for information
// messages, the file empty and the line 0 where the message carries no place.
QString formatLogLine(const QDateTime &time, QtMsgType type, const char *file, int line, const QString &message);

// Routes every Qt log message of the process into the file, under one lock, so that lines of the GUI thread and
// the installation worker never interleave. A file that cannot be opened loses the line and nothing else.
void installLogHandler(const QString &logFilePath);
void removeLogHandler();

} // namespace updater
