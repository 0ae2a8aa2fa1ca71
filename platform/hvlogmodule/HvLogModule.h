#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <string>

// Process-wide logging module. Every writer shares one levelled logger that is safe to call from any
// thread; the printf-style helpers write one line each at their level. The file takes info and above unless
// HVLOG_LEVEL (read once, beside HVLOG_DIR) names another level: debug or trace for a closer look. After destory() the
// logger stays valid but writes nothing, so late writers on other threads cannot crash.
class HvLogModule
{
public:
    // First member on purpose: callers write to it directly with a level, a source location and a text.
    std::shared_ptr<spdlog::logger> logger;

    static HvLogModule *getInstance();

    void loginfo(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void logwarn(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void logerror(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void logdebug(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // Flushes and stops all output of the process.
    void destory();

    // Directory of the rotating log file; by default "log" beside the program.
    std::string logDirectory() const;

    HvLogModule(const HvLogModule &) = delete;
    HvLogModule &operator=(const HvLogModule &) = delete;

private:
    HvLogModule();
    ~HvLogModule();
    void write(spdlog::level::level_enum level, const char *format, va_list args);

    struct Private;
    std::unique_ptr<Private> d;
};
