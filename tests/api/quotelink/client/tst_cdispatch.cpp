/*
 * Tests CDispatch, a task queue served by one worker thread: order, no overlap, survival of
 * exceptions, and stopping from outside and from within a task. Tasks run on the worker, so they
 * share state with the test through atomics or a mutex, and the QTRY macros poll until the
 * expected state is reached or time runs out.
 */
#include "CDispatch.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

class tst_CDispatch : public QObject
{
    Q_OBJECT

private slots:
    void runsTasksInPostingOrder();
    void tasksFromManyThreadsRunOneAtATime();
    void throwingTaskDoesNotStopTheWorker();
    void stopDropsQueuedTasksAndJoins();
    void stopFromInsideATaskEndsTheWorker();
    void idleWorkerWakesForANewTask();
};

void tst_CDispatch::runsTasksInPostingOrder()
{
    CDispatch dispatch;
    std::mutex mutex;
    std::vector<int> seen;
    for (int i = 0; i < 1000; ++i) {
        // i is captured by value because the task may run after the loop has moved on.
        QVERIFY(dispatch.post([&, i] {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(i);
        }));
    }
    QTRY_COMPARE(([&] {
        std::lock_guard<std::mutex> l(mutex);
        return seen.size();
    })(),
        std::size_t(1000));
    // Read without the mutex: all 1000 tasks have stored their number, so nothing writes to the
    // vector any more.
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(seen[static_cast<std::size_t>(i)], i);
}

void tst_CDispatch::tasksFromManyThreadsRunOneAtATime()
{
    CDispatch dispatch;
    std::atomic<int> running { 0 };
    std::atomic<int> overlaps { 0 };
    std::atomic<int> done { 0 };
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                dispatch.post([&] {
                    // fetch_add returns the value before the addition, so anything but 0 means
                    // another task was still inside.
                    if (running.fetch_add(1) != 0)
                        ++overlaps;
                    running.fetch_sub(1);
                    ++done;
                });
            }
        });
    }
    for (std::thread &t : posters)
        t.join();
    QTRY_COMPARE(done.load(), 1000);
    QCOMPARE(overlaps.load(), 0);
}

void tst_CDispatch::throwingTaskDoesNotStopTheWorker()
{
    CDispatch dispatch;
    std::atomic<bool> after { false };
    dispatch.post([] { throw std::runtime_error("decoder failed"); });
    // Not derived from std::exception, so the worker survives only if it catches every type.
    dispatch.post([] { throw 42; });
    dispatch.post([&] { after = true; });
    QTRY_VERIFY(after.load());
}

void tst_CDispatch::stopDropsQueuedTasksAndJoins()
{
    CDispatch dispatch;
    std::mutex gate;
    std::condition_variable cv;
    bool entered = false;
    bool release = false;
    std::atomic<int> ran { 0 };
    // Occupies the worker until release is set, so the ten tasks posted next must stay queued.
    dispatch.post([&] {
        std::unique_lock<std::mutex> lock(gate);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        ++ran;
    });
    for (int i = 0; i < 10; ++i)
        dispatch.post([&] { ++ran; });
    {
        // Without this wait the first task might still be in the queue, and pending() would give
        // 11 instead of 10.
        std::unique_lock<std::mutex> lock(gate);
        QVERIFY(cv.wait_for(lock, std::chrono::milliseconds(vextest::waitBound()), [&] { return entered; }));
    }
    QCOMPARE(dispatch.pending(), std::size_t(10));

    auto letGo = [&] {
        {
            std::lock_guard<std::mutex> lock(gate);
            release = true;
        }
        cv.notify_all();
    };
    // stop() waits for the held task, so calling it on this thread would block before letGo()
    // could run.
    std::thread stopper([&] { dispatch.stop(); });
    // a failing check lets the task go and the stop end before it returns
    auto joinStopper = qScopeGuard([&] {
        letGo();
        stopper.join();
    });
    // stop() waits for the running task; once it is let go nothing queued runs.
    QTRY_COMPARE(dispatch.pending(), std::size_t(0));
    // The queue was emptied while the first task was still held, so opening the gate cannot start
    // a queued one. The guard is dismissed because joining the same thread twice throws.
    joinStopper.dismiss();
    letGo();
    stopper.join();
    // Only the held task counts; the ten behind it were dropped.
    QCOMPARE(ran.load(), 1);
    QVERIFY(!dispatch.post([&] { ++ran; }));
    dispatch.stop(); // a second stop is harmless
    QCOMPARE(ran.load(), 1);
}

void tst_CDispatch::stopFromInsideATaskEndsTheWorker()
{
    auto dispatch = std::make_unique<CDispatch>();
    std::atomic<bool> stopped { false };
    std::atomic<int> later { 0 };
    // Here stop() runs on the worker itself, which cannot join its own thread. The flag is set
    // after the call returns, so the task no longer uses the dispatcher when the test destroys it.
    dispatch->post([&] {
        dispatch->stop();
        stopped = true;
    });
    // May arrive before or after the stop; dropped from the queue or refused, it must not run in
    // either case.
    dispatch->post([&] { ++later; });
    QTRY_VERIFY(stopped.load());
    dispatch.reset(); // the worker left running finds its queue without the dispatcher
    QCOMPARE(later.load(), 0);
}

void tst_CDispatch::idleWorkerWakesForANewTask()
{
    CDispatch dispatch;
    std::atomic<int> ran { 0 };
    dispatch.post([&] { ++ran; });
    QTRY_COMPARE(ran.load(), 1);
    // The second task is posted only after the queue has drained, so it cannot be taken along with
    // the first.
    QTRY_COMPARE(dispatch.pending(), std::size_t(0));
    dispatch.post([&] { ++ran; });
    QTRY_COMPARE(ran.load(), 2);
}

QTEST_GUILESS_MAIN(tst_CDispatch)
#include "tst_cdispatch.moc"
