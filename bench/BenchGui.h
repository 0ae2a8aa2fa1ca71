#pragma once

// What the benchmarks of widgets share: an off-screen platform unless one is named, a real event loop run for a
// while or pumped busily, the CPU time of the calling thread, paced pushes against the GUI thread and the run of
// the benchmarks the command line names, and the probes of the GUI thread's longest stall and longest work.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <utility>

namespace vexbench {

// Call before the application object exists.
inline void offscreenUnlessNamed()
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
}

// A real event loop, so an idle GUI thread sleeps and its CPU time is the widgets' work.
inline void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Handles events without ever sleeping for `ms`, as a thread does that waits for a reply off the event loop.
inline void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline qint64 threadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// `count` pushes (`push(n)`) from a thread named "bench-pusher" at `perSecond` while this thread runs its event loop,
// then a second for the last ones to show. Sets "gui_busy_pct", the share of the wall time this thread spent working.
inline void pacedPushes(benchmark::State &state, int count, int perSecond, const std::function<void(int n)> &push)
{
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> done { false };
    const qint64 cpuStart = threadCpuNs();
    const auto start = Clock::now();
    std::thread pusher([&] {
        pthread_setname_np(pthread_self(), "bench-pusher");
        auto next = Clock::now();
        const auto step = std::chrono::nanoseconds(1000000000 / perSecond);
        for (int n = 0; n < count; ++n) {
            push(n);
            next += step;
            std::this_thread::sleep_until(next);
        }
        done = true;
    });
    while (!done.load())
        runLoop(20);
    pusher.join();
    runLoop(1000);
    const double wallNs = double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    state.counters["gui_busy_pct"] = 100.0 * double(threadCpuNs() - cpuStart) / wallNs;
}

// Calls `painted(widget)` as each watched widget gets a paint event, before it paints: what the widget holds then is
// what that paint puts on the screen. Install it on the viewports or widgets whose pixels the user reads.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(std::function<void(QObject *)> painted)
        : m_painted(std::move(painted))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted(watched);
        return false;
    }

private:
    std::function<void(QObject *)> m_painted;
};

// The longest time the GUI thread could not serve a 1 ms heartbeat timer: its longest stall.
class StallProbe
{
public:
    StallProbe()
    {
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (last > 0) {
                longestNs = std::max(longestNs, now - last - 1000000);
                over16 += now - last - 1000000 > 16000000 ? 1 : 0;
            }
            last = now;
        });
    }
    void start()
    {
        longestNs = 0;
        over16 = 0;
        last = 0;
        clock.start();
        heartbeat.start();
    }
    void stop() { heartbeat.stop(); }

    QTimer heartbeat;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestNs = 0;
    int over16 = 0;
};

// The stall probe counts wall time, which on a loaded machine includes the time the thread waited for a
// processor. This one counts the GUI thread's own processor time between two beats of a 1 ms timer: the longest
// stretch of work it did at once.
class WorkProbe
{
public:
    WorkProbe()
    {
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [this] {
            const qint64 now = threadCpuNs();
            longestNs = std::max(longestNs, now - last);
            last = now;
        });
        last = threadCpuNs();
        heartbeat.start();
    }

    QTimer heartbeat;
    qint64 last = 0;
    qint64 longestNs = 0;
};

// `count` pushes (`push(n)`) from a thread at `perSecond` (none for a rate of 0: `idleMs` of quiet instead) while
// this thread runs its event loop, then `settleMs` for the last ones to show. Sets the manual iteration time and
// "busy_pct" (the share of the wall time this thread spent working), "longest_stall_ms" and "stalls_over_16ms".
inline void measurePaced(
    benchmark::State &state, int count, int perSecond, int idleMs, int settleMs, const std::function<void(int n)> &push)
{
    using Clock = std::chrono::steady_clock;
    StallProbe probe;
    probe.start();
    std::atomic<bool> done { false };
    const qint64 cpuStart = threadCpuNs();
    QElapsedTimer wall;
    wall.start();
    std::thread pusher([&] {
        pthread_setname_np(pthread_self(), "bench-pusher");
        if (perSecond <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
        auto next = Clock::now();
        const auto step = std::chrono::nanoseconds(1000000000 / std::max(perSecond, 1));
        for (int n = 0; perSecond > 0 && n < count; ++n) {
            push(n);
            next += step;
            std::this_thread::sleep_until(next);
        }
        done = true;
    });
    while (!done.load())
        runLoop(20);
    pusher.join();
    runLoop(settleMs);
    probe.stop();
    const qint64 busyNs = threadCpuNs() - cpuStart;
    state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    state.counters["busy_pct"] = 100.0 * double(busyNs) / double(wall.nsecsElapsed());
    state.counters["longest_stall_ms"] = double(probe.longestNs) / 1e6;
    state.counters["stalls_over_16ms"] = probe.over16;
}

// Runs the benchmarks the command line names; 1 for an argument it does not know.
inline int runSpecified(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vexbench
