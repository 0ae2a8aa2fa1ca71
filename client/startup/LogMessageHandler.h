#pragma once

#include <QString>
#include <QtGlobal>

// Routes every Qt log line of the process (client, libraries, plug-ins) into the logging module.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// "<file>(<line>).<function>.<message>"; an absent file or function gives an empty text.
QString formatLogLine(const QMessageLogContext &context, const QString &message);
// Level of the logging module: 1 debug, 2 info, 3 warning, 4 error, 5 fatal.
int logLevelFor(QtMsgType type);
