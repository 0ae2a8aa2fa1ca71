#include "HvLogModule.h"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxFileSize = 20 * 1024 * 1024;
constexpr std::size_t kMaxFiles = 10;

// HVLOG_LEVEL names the lowest level written; info when unset, so that the transport's line per TLS record and the
// debug messages reach the file only when someone asks for them. `unknown` is set when the text names no level.
spdlog::level::level_enum levelFromEnvironment(bool *unknown)
{
    *unknown = false;
    const char *text = std::getenv("HVLOG_LEVEL");
    if (!text || !*text)
        return spdlog::level::info;
    std::string name(text);
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char *, spdlog::level::level_enum> levels[] = {
        { "trace", spdlog::level::trace },
        { "debug", spdlog::level::debug },
        { "info", spdlog::level::info },
        { "warning", spdlog::level::warn },
        { "warn", spdlog::level::warn },
        { "error", spdlog::level::err },
        { "critical", spdlog::level::critical },
        { "off", spdlog::level::off },
    };
    for (const auto &level : levels)
        if (name == level.first)
            return level.second;
    *unknown = true;
    return spdlog::level::info;
}

fs::path programPath()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}

} // namespace

struct HvLogModule::Private
{
    std::shared_ptr<spdlog::sinks::dist_sink_mt> fanout = std::make_shared<spdlog::sinks::dist_sink_mt>();
    std::string directory;
};

HvLogModule::HvLogModule()
    : d(std::make_unique<Private>())
{
    const fs::path exe = programPath();
    const char *overrideDir = std::getenv("HVLOG_DIR");
    fs::path dir = overrideDir && *overrideDir ? fs::path(overrideDir) : exe.parent_path() / "log";
    d->directory = dir.string();
    const std::string stem = exe.empty() ? std::string("hvlog") : exe.stem().string();

    std::error_code ec;
    fs::create_directories(dir, ec);
    try {
        d->fanout->add_sink(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            (dir / (stem + ".log")).string(), kMaxFileSize, kMaxFiles));
    } catch (const spdlog::spdlog_ex &) {
        // No writable place for the file: logging stays silent rather than failing the program.
    }
    logger = std::make_shared<spdlog::logger>("hvlog", d->fanout);
    bool unknownLevel = false;
    logger->set_level(levelFromEnvironment(&unknownLevel));
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] [%l] %v");
    if (unknownLevel)
        logger->warn("HVLOG_LEVEL \"{}\" is none of trace, debug, info, warning, error, critical, off: info is used",
            std::getenv("HVLOG_LEVEL"));
    logger->flush_on(spdlog::level::warn);
    // A crash or a kill must not take the last seconds of the log with it: flushed each second as well.
    try {
        spdlog::register_logger(logger);
        spdlog::flush_every(std::chrono::seconds(1));
    } catch (const spdlog::spdlog_ex &) {
        // A logger of that name is registered already: its buffers are flushed at warnings and at the end only.
    }
}

HvLogModule::~HvLogModule() = default;

HvLogModule *HvLogModule::getInstance()
{
    // Never destroyed: threads that outlive main may still log.
    static HvLogModule *instance = new HvLogModule;
    return instance;
}

void HvLogModule::write(spdlog::level::level_enum level, const char *format, va_list args)
{
    if (!format || !logger->should_log(level))
        return;
    // Formatted once into a buffer on the stack; only a longer line is formatted a second time, into the heap.
    char line[1024];
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    if (needed < 0)
        return;
    if (static_cast<std::size_t>(needed) < sizeof line) {
        logger->log(level, spdlog::string_view_t(line, static_cast<std::size_t>(needed)));
        return;
    }
    std::vector<char> text(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    logger->log(level, spdlog::string_view_t(text.data(), static_cast<std::size_t>(needed)));
}

#define HV_LOG_PRINTF(name, level)                                                                                     \
    void HvLogModule::name(const char *format, ...)                                                                    \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        write(level, format, args);                                                                                    \
        va_end(args);                                                                                                  \
    }

HV_LOG_PRINTF(loginfo, spdlog::level::info)
HV_LOG_PRINTF(logwarn, spdlog::level::warn)
HV_LOG_PRINTF(logerror, spdlog::level::err)
HV_LOG_PRINTF(logdebug, spdlog::level::debug)

#undef HV_LOG_PRINTF

void HvLogModule::destory()
{
    logger->flush();
    d->fanout->set_sinks({});
}

std::string HvLogModule::logDirectory() const
{
    return d->directory;
}
