#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace vex {

// Routes what the Protocol Buffers runtime reports (a string field that is not valid UTF-8 and was dropped,
// for example) to the logging module instead of standard error: at most one line per second for each kind
// (the runtime's source location), carrying the count of the lines held back since the last one.
// Process-wide; calling it again changes nothing.
void installProtobufLogHandler();

// Lets one line per kind through per interval; the lines held back meanwhile are counted into the next one.
class LogRateLimiter
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit LogRateLimiter(
        std::chrono::milliseconds interval = std::chrono::seconds(1), Clock clock = &std::chrono::steady_clock::now);

    // 0 when this line is held back; otherwise how many lines the written one stands for (itself and those held
    // back before it).
    std::uint64_t admit(const std::string &kind);

private:
    struct Kind
    {
        std::chrono::steady_clock::time_point last;
        std::uint64_t held = 0;
    };
    const std::chrono::milliseconds m_interval;
    const Clock m_clock;
    std::mutex m_mutex;
    std::map<std::string, Kind> m_kinds; // bounded by the runtime's log sites
};

} // namespace vex
