#include "LogMessageHandler.h"

#include <HvLogModule.h>

QString formatLogLine(const QMessageLogContext &context, const QString &message)
{
    return QStringLiteral("%1(%2).%3.%4")
        .arg(QString::fromLocal8Bit(context.file), QString::number(context.line),
            QString::fromLocal8Bit(context.function), message);
}

int logLevelFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return spdlog::level::debug;
    case QtInfoMsg:
        return spdlog::level::info;
    case QtWarningMsg:
        return spdlog::level::warn;
    case QtCriticalMsg:
        return spdlog::level::err;
    case QtFatalMsg:
        return spdlog::level::critical;
    }
    return spdlog::level::err;
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    auto &logger = HvLogModule::getInstance()->logger;
    const auto level = static_cast<spdlog::level::level_enum>(logLevelFor(type));
    // Below the log's level (debug messages by default) the line is not even formatted.
    if (!logger->should_log(level))
        return;
    const std::string line = formatLogLine(context, message).toStdString();
    logger->log(spdlog::source_loc {}, level, spdlog::string_view_t(line.data(), line.size()));
    // Qt ends the process right after a fatal message: it must reach the file first.
    if (type == QtFatalMsg)
        logger->flush();
}
