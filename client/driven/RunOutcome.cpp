#include "RunOutcome.h"

#include <mutex>

namespace {

std::mutex g_mutex;
QString g_first;

} // namespace

void RunOutcome::failed(const char *milestone, const QString &detail)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_first.isEmpty())
        g_first = detail.isEmpty() ? QString::fromLatin1(milestone)
                                   : QString::fromLatin1(milestone) + QLatin1Char(' ') + detail;
}

QString RunOutcome::firstFailure()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_first;
}

void RunOutcome::report(
    const std::function<void(const char *, const QString &)> &report, const char *milestone, const QString &detail)
{
    failed(milestone, detail);
    report(milestone, detail);
}
