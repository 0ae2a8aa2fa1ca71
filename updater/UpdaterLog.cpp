#include "UpdaterLog.h"

#include <QFile>

#include <mutex>

namespace updater {

namespace {

std::mutex &logMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString &logPath()
{
    static QString path;
    return path;
}

QString severityText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug:");
    case QtWarningMsg:
        return QStringLiteral("Warning:");
    case QtCriticalMsg:
        return QStringLiteral("Critical:");
    case QtFatalMsg:
        return QStringLiteral("Fatal:");
    case QtInfoMsg:
        break;
    }
    return QString();
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = formatLogLine(QDateTime::currentDateTime(), type, context.file, context.line, message);
    std::lock_guard<std::mutex> lock(logMutex());
    QFile file(logPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8() + "\r\n");
    file.close();
}

} // namespace

QString formatLogLine(const QDateTime &time, QtMsgType type, const char *file, int line, const QString &message)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QStringLiteral("(%1)").arg(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))), severityText(type),
            QStringLiteral("File:(%1) Line:(%2)").arg(QString::fromUtf8(file ? file : "")).arg(line), message);
}

void installLogHandler(const QString &logFilePath)
{
    {
        std::lock_guard<std::mutex> lock(logMutex());
        logPath() = logFilePath;
    }
    qInstallMessageHandler(handleMessage);
}

void removeLogHandler()
{
    qInstallMessageHandler(nullptr);
}

} // namespace updater
