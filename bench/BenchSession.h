#pragma once

// What the benchmarks of the client's pages set up around them: the application on an off-screen platform (unless
// one is named) with a quiet log, a settings file of their own in a temporary folder, the bus, and the record texts
// they fill.

#include "BenchGui.h"

#include <ClientConfig.h>
#include <MsgCenter.h>
#include <RecordText.h>

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstddef>

namespace vexbench {

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

// The page's own work is measured, not the debug log lines of the session.
inline const QString kQuietLog = QStringLiteral("*.debug=false\ndefault.info=false");

class Session
{
public:
    // The settings file is "config/config.ini" in a folder of the session's own.
    Session(int &argc, char **argv, const QString &logRules = kQuietLog)
        : app(argc, argv)
    {
        QLoggingCategory::setFilterRules(logRules);
        ClientConfig::setFilePath(dir.filePath(QStringLiteral("config/config.ini")));
    }
    ~Session()
    {
        if (busStarted)
            MsgCenter::GetInstance()->Stop();
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Once the store holds what the pages read at their start.
    void startBus()
    {
        MsgCenter::GetInstance()->Start();
        busStarted = true;
    }

private:
    struct Platform
    {
        Platform() { offscreenUnlessNamed(); }
    } platform; // before the application
    QApplication app;
    QTemporaryDir dir;
    bool busStarted = false;
};

} // namespace vexbench
