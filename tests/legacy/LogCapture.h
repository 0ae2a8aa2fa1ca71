#pragma once

// Every log line of the process, kept for the standalone clients' checks of what is logged (and of what may never
// be written): a sink added once to the logging module.

#include "HvLogModule.h"

#include <spdlog/sinks/base_sink.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace vextest {

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_linesMutex);
        return m_lines;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_linesMutex);
        m_lines.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        std::lock_guard<std::mutex> lock(m_linesMutex);
        m_lines << QString::fromUtf8(msg.payload.data(), int(msg.payload.size()));
    }
    void flush_() override { }

private:
    mutable std::mutex m_linesMutex;
    QStringList m_lines;
};

inline std::shared_ptr<CaptureSink> capture()
{
    static std::shared_ptr<CaptureSink> sink = [] {
        auto s = std::make_shared<CaptureSink>();
        HvLogModule::getInstance()->logger->sinks().push_back(s);
        return s;
    }();
    return sink;
}

// While one lives only warnings and errors are kept: the lines of a flood would take more memory than what a test
// measures of the client.
struct WarningsOnly
{
    WarningsOnly() { capture()->set_level(spdlog::level::warn); }
    ~WarningsOnly() { capture()->set_level(spdlog::level::trace); }
    WarningsOnly(const WarningsOnly &) = delete;
    WarningsOnly &operator=(const WarningsOnly &) = delete;
};

// How many of the lines so far contain `text`.
inline int linesWith(const QString &text)
{
    int n = 0;
    for (const QString &line : capture()->lines())
        n += line.contains(text) ? 1 : 0;
    return n;
}

} // namespace vextest
