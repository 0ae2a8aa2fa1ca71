#include "UpdaterLog.h"

#include <QFile>

#include <algorithm>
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
            QStringLiteral("File:(%1) Line:(%2)").arg(QString::fromUtf8(file ? file : "")).arg(line),
            escapeControls(message));
}

QString escapeControls(const QString &text)
{
    const auto isControl
        = [](char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029; };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!isControl(code))
            out += c;
        else if (code == u'\n')
            out += QLatin1String("\\n");
        else if (code == u'\r')
            out += QLatin1String("\\r");
        else if (code == u'\t')
            out += QLatin1String("\\t");
        else if (code <= 0x7f)
            out += QLatin1String("\\x") + QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            out += QLatin1String("\\u") + QString::number(code, 16).rightJustified(4, QLatin1Char('0')).toUpper();
    }
    return out;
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
