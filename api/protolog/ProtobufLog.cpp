#include "ProtobufLog.h"

#include "HvLogModule.h"

#include <google/protobuf/stubs/logging.h>

#include <string>

namespace vex {

LogRateLimiter::LogRateLimiter(std::chrono::milliseconds interval, Clock clock)
    : m_interval(interval)
    , m_clock(std::move(clock))
{
}

std::uint64_t LogRateLimiter::admit(const std::string &kind)
{
    const auto now = m_clock();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_kinds.find(kind);
    if (found == m_kinds.end()) {
        m_kinds.emplace(kind, Kind { now, 0 });
        return 1;
    }
    Kind &k = found->second;
    if (now - k.last < m_interval) {
        ++k.held;
        return 0;
    }
    const std::uint64_t count = k.held + 1;
    k.last = now;
    k.held = 0;
    return count;
}

namespace {

spdlog::level::level_enum levelOf(google::protobuf::LogLevel level)
{
    switch (level) {
    case google::protobuf::LOGLEVEL_INFO:
        return spdlog::level::info;
    case google::protobuf::LOGLEVEL_WARNING:
        return spdlog::level::warn;
    case google::protobuf::LOGLEVEL_ERROR:
        return spdlog::level::err;
    case google::protobuf::LOGLEVEL_FATAL:
        return spdlog::level::critical;
    }
    return spdlog::level::err;
}

void handle(google::protobuf::LogLevel level, const char *filename, int line, const std::string &message)
{
    // Never destroyed: the runtime may report from any thread until the process is gone.
    static LogRateLimiter *const limiter = new LogRateLimiter();
    const std::string file = filename ? filename : "";
    const std::uint64_t count = limiter->admit(file + ':' + std::to_string(line));
    if (count == 0)
        return;
    spdlog::logger &log = *HvLogModule::getInstance()->logger;
    if (count == 1)
        log.log(levelOf(level), "[protobuf] {} ({}:{})", message, file, line);
    else
        log.log(levelOf(level), "[protobuf] {} ({}:{}; {} such lines since the last one)", message, file, line, count);
}

} // namespace

void installProtobufLogHandler()
{
    static std::once_flag installed;
    std::call_once(installed, [] { google::protobuf::SetLogHandler(&handle); });
}

} // namespace vex
