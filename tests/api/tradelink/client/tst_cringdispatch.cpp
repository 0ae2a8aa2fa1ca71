#include "CRingDispatch.h"
#include "SlowCallbacks.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

using vextest::Gate;

namespace {

// Opens the gates a function holds the worker or a helper thread behind when the function returns, a failing
// check's early return too, and then joins its helper thread: left held, the dispatcher's stop would wait for
// ever; left joinable, the thread would abort the whole program before the other functions report.
class LetGoOnExit
{
public:
    explicit LetGoOnExit(std::initializer_list<Gate *> gates)
        : m_gates(gates)
    {
    }
    ~LetGoOnExit()
    {
        for (Gate *gate : m_gates)
            gate->open();
        if (m_thread.joinable())
            m_thread.join();
    }
    LetGoOnExit(const LetGoOnExit &) = delete;
    LetGoOnExit &operator=(const LetGoOnExit &) = delete;

    template <typename F> void start(F &&body) { m_thread = std::thread(std::forward<F>(body)); }
    void join() { m_thread.join(); }

private:
    std::vector<Gate *> m_gates;
    std::thread m_thread;
};

} // namespace

class tst_CRingDispatch : public QObject
{
    Q_OBJECT

private slots:
    void runsInPostOrderOnOneThread()
    {
        CRingDispatch dispatch;
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
        for (int i = 0; i < 200; ++i) {
            dispatch.post([&, i] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
        QTRY_COMPARE(
            [&] {
                std::lock_guard<std::mutex> l(mutex);
                return order.size();
            }(),
            std::size_t(200));
        for (int i = 0; i < 200; ++i)
            QCOMPARE(order[i], i);
        QVERIFY(threads.front() != std::this_thread::get_id());
        QVERIFY(std::all_of(threads.begin(), threads.end(), [&](auto id) { return id == threads.front(); }));
    }

    void aThrowingTaskDoesNotStopTheNext()
    {
        CRingDispatch dispatch;
        std::atomic<int> ran { 0 };
        dispatch.post([] { throw std::domain_error("spiHanle is nullptr"); });
        dispatch.post([] { throw 42; });
        dispatch.post([&] { ++ran; });
        QTRY_COMPARE(ran.load(), 1);
    }

    void stopFinishesTheRunningTaskAndDropsTheQueue()
    {
        CRingDispatch dispatch;
        Gate started, release;
        std::atomic<int> finished { 0 }, dropped { 0 };
        dispatch.post([&] {
            started.open();
            release.wait();
            ++finished;
        });
        for (int i = 0; i < 5; ++i)
            dispatch.post([&] { ++dropped; });
        LetGoOnExit stopper({ &release });
        started.wait();
        QCOMPARE(dispatch.pending(), std::size_t(5));
        stopper.start([&] { dispatch.stop(); });
        // The stop drops the queue before it waits for the running task.
        QTRY_COMPARE(dispatch.pending(), std::size_t(0));
        release.open();
        stopper.join();
        QCOMPARE(finished.load(), 1);
        QCOMPARE(dropped.load(), 0);
        dispatch.post([&] { ++dropped; }); // after the stop: dropped
        QCOMPARE(dispatch.pending(), std::size_t(0));
    }

    // Tasks queued behind a busy worker are taken together; a stop while the first of them runs still drops
    // the others and counts none of them as pending.
    void stopDropsTheRestOfATakenBatch()
    {
        CRingDispatch dispatch;
        Gate firstStarted, releaseFirst, secondStarted, releaseSecond;
        std::atomic<int> later { 0 };
        LetGoOnExit stopper({ &releaseFirst, &releaseSecond });
        dispatch.post([&] {
            firstStarted.open();
            releaseFirst.wait();
        });
        firstStarted.wait();
        dispatch.post([&] {
            secondStarted.open();
            releaseSecond.wait();
        });
        for (int i = 0; i < 4; ++i)
            dispatch.post([&] { ++later; });
        QCOMPARE(dispatch.pending(), std::size_t(5));
        releaseFirst.open();
        secondStarted.wait();
        QCOMPARE(dispatch.pending(), std::size_t(4)); // taken with the second, not yet started
        stopper.start([&] { dispatch.stop(); });
        QTRY_COMPARE(dispatch.pending(), std::size_t(0));
        releaseSecond.open();
        stopper.join();
        QCOMPARE(later.load(), 0);
    }

    void stopFromInsideATaskDoesNotJoinItself()
    {
        auto dispatch = std::make_unique<CRingDispatch>();
        CRingDispatch *raw = dispatch.get();
        std::atomic<bool> after { false };
        Gate done;
        raw->post([&] {
            raw->stop(); // a callback releasing the client
            after = true;
            done.open();
        });
        done.wait();
        QVERIFY(after.load());
        dispatch.reset(); // the worker ends on its own; nothing waits for it here
    }

    void idleStopIsPrompt()
    {
        CRingDispatch dispatch;
        dispatch.stop();
        dispatch.stop(); // twice is harmless
    }

    // The idle hook runs on the worker once a run of tasks has drained the queue, not between the tasks of the
    // run, and again after the next run; it sees every task of its run done.
    void idleHookRunsWhenTheQueueRunsDry()
    {
        vex::TaskDispatcher dispatch("test");
        std::mutex mutex;
        int ran = 0;
        std::vector<int> seenByHook;
        std::vector<std::thread::id> hookThreads;
        std::thread::id worker;
        dispatch.setIdleHook([&] {
            std::lock_guard<std::mutex> lock(mutex);
            seenByHook.push_back(ran);
            hookThreads.push_back(std::this_thread::get_id());
        });
        const auto hookCalls = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return seenByHook.size();
        };
        Gate started, release;
        dispatch.post([&] {
            started.open();
            release.wait();
            std::lock_guard<std::mutex> lock(mutex);
            worker = std::this_thread::get_id();
            ++ran;
        });
        started.wait();
        for (int i = 0; i < 3; ++i)
            dispatch.post([&] {
                std::lock_guard<std::mutex> lock(mutex);
                ++ran;
            });
        release.open();
        QTRY_COMPARE(hookCalls(), std::size_t(1));
        dispatch.post([&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++ran;
        });
        QTRY_COMPARE(hookCalls(), std::size_t(2));
        dispatch.stop(); // idle already: no further call
        std::lock_guard<std::mutex> lock(mutex);
        QCOMPARE(seenByHook, (std::vector<int> { 4, 5 }));
        QVERIFY(std::all_of(hookThreads.begin(), hookThreads.end(), [&](auto id) { return id == worker; }));
    }

    // A stop in the middle of a run still lets the hook hand on what the tasks that ran left; a throwing hook
    // does not end the worker.
    void idleHookRunsWhenAStopEndsARun()
    {
        vex::TaskDispatcher dispatch("test");
        std::atomic<int> ran { 0 }, hookCalls { 0 }, seen { -1 };
        dispatch.setIdleHook([&] {
            seen = ran.load();
            ++hookCalls;
            throw std::runtime_error("hook");
        });
        dispatch.post([&] { ++ran; });
        QTRY_COMPARE(hookCalls.load(), 1);
        Gate started, release;
        LetGoOnExit stopper({ &release });
        dispatch.post([&] {
            started.open();
            release.wait();
            ++ran;
        });
        started.wait();
        dispatch.post([&] { ++ran; }); // dropped by the stop
        stopper.start([&] { dispatch.stop(); });
        QTRY_COMPARE(dispatch.pending(), std::size_t(0));
        release.open();
        stopper.join();
        QCOMPARE(ran.load(), 2);
        QCOMPARE(hookCalls.load(), 2);
        QCOMPARE(seen.load(), 2);
    }

    // What the queue holds is counted per task, its slot included, and given back as each task has run; past the
    // bound the listener is told to hold back once, and to go on once, at half the bound; while a caller waits for
    // a reply the mark is twice the bound.
    void holdsBackByWhatTheQueueHolds_data()
    {
        QTest::addColumn<int>("openers");
        QTest::addColumn<int>("tasksBeforeHold"); // 1000 bytes each, against a bound of 4096 bytes
        QTest::newRow("no caller waits: past the bound") << 0 << 5;
        QTest::newRow("a caller waits: past twice the bound") << 1 << 9;
    }
    void holdsBackByWhatTheQueueHolds()
    {
        QFETCH(int, openers);
        QFETCH(int, tasksBeforeHold);
        vex::TaskDispatcher dispatch("test");
        const std::size_t each = 1000 - vex::TaskDispatcher::kTaskSlotBytes;
        dispatch.setBound(4096);
        dispatch.holdOpen(openers);
        std::mutex mutex;
        std::vector<bool> told;
        dispatch.addHoldListener(this, [&](bool hold) {
            std::lock_guard<std::mutex> lock(mutex);
            told.push_back(hold);
        });
        const auto calls = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return told;
        };
        Gate started, release;
        const LetGoOnExit letGo({ &release });
        dispatch.post(
            [&] {
                started.open();
                release.wait();
            },
            each);
        started.wait(); // a running task still holds what it holds
        for (int i = 1; i < tasksBeforeHold - 1; ++i)
            dispatch.post([] {}, each);
        QCOMPARE(dispatch.heldBytes(), std::size_t(1000) * (tasksBeforeHold - 1));
        QVERIFY(calls().empty());
        dispatch.post([] {}, each);
        QVERIFY(dispatch.holdingBack());
        dispatch.post([] {}, each); // told once only
        QCOMPARE(calls(), std::vector<bool> { true });
        release.open();
        QTRY_COMPARE(dispatch.heldBytes(), std::size_t(0));
        QCOMPARE(calls(), (std::vector<bool> { true, false }));
        dispatch.removeHoldListener(this);
        for (int i = 0; i < 20; ++i)
            dispatch.post([] {}, each);
        QTRY_COMPARE(dispatch.heldBytes(), std::size_t(0));
        QCOMPARE(calls().size(), std::size_t(2)); // not told once removed
    }

    // A caller that begins to wait while the queue is held back between the two marks lets reading go on at once:
    // its reply would otherwise wait for the whole queue to drain first. When it is done the queue holds back again.
    void aWaitingCallerLetsAHeldQueueGoOn()
    {
        vex::TaskDispatcher dispatch("test");
        dispatch.setBound(4000);
        Gate started, release;
        const LetGoOnExit letGo({ &release });
        dispatch.post(
            [&] {
                started.open();
                release.wait();
            },
            4500);
        started.wait();
        QVERIFY(dispatch.holdingBack());
        dispatch.holdOpen(1);
        QVERIFY(!dispatch.holdingBack());
        dispatch.holdOpen(-1);
        QVERIFY(dispatch.holdingBack());
        release.open();
        QTRY_VERIFY(!dispatch.holdingBack());
    }

    // Holding back reads as such only once every listener has heard it: whoever sees it may count on what the
    // listeners do (a transport paused, a heartbeat watch told that answers wait behind the queue) being done.
    void holdingBackReadsOnlyOnceEveryListenerHeardIt()
    {
        vex::TaskDispatcher dispatch("test");
        dispatch.setBound(1000);
        Gate inListener, listenerGoesOn, started, release;
        LetGoOnExit producer({ &listenerGoesOn, &release });
        dispatch.addHoldListener(this, [&](bool hold) {
            if (!hold)
                return;
            inListener.open();
            listenerGoesOn.wait();
        });
        dispatch.post(
            [&] {
                started.open();
                release.wait();
            },
            500);
        started.wait();
        producer.start([&] { dispatch.post([] {}, 1000); }); // past the bound: the listener is told
        inListener.wait();
        QVERIFY(!dispatch.holdingBack());
        listenerGoesOn.open();
        producer.join();
        QVERIFY(dispatch.holdingBack());
        release.open();
        QTRY_VERIFY(!dispatch.holdingBack());
        dispatch.removeHoldListener(this);
    }

    // A stop drops the queue and with it what the queue held: a client held back by it is let go.
    void stopLetsAHeldQueueGo()
    {
        vex::TaskDispatcher dispatch("test");
        dispatch.setBound(100);
        std::atomic<bool> held { false };
        dispatch.addHoldListener(this, [&](bool hold) { held = hold; });
        Gate started, release;
        LetGoOnExit stopper({ &release });
        dispatch.post([&] {
            started.open();
            release.wait();
        });
        started.wait();
        for (int i = 0; i < 10; ++i)
            dispatch.post([] {}, 100);
        QVERIFY(held.load());
        stopper.start([&] { dispatch.stop(); });
        QTRY_VERIFY(!held.load());
        release.open();
        stopper.join();
        QCOMPARE(dispatch.heldBytes(), std::size_t(0));
    }

    // A producer and the worker cross the marks at the same time over and over: the state the listener was told
    // last is the queue's, and once every task has run nothing is left held back (a lost "go on" would leave a
    // client that never reads again).
    void holdingBackSettlesUnderRacingProducersAndWorker()
    {
        vex::TaskDispatcher dispatch("test");
        dispatch.setBound(64 * 1024);
        std::atomic<bool> told { false };
        std::atomic<int> changes { 0 };
        dispatch.addHoldListener(this, [&](bool hold) {
            told = hold;
            ++changes;
        });
        std::atomic<int> ran { 0 };
        constexpr int kPerThread = 20000;
        const auto produce = [&](unsigned seed) {
            for (int i = 0; i < kPerThread; ++i) {
                seed = seed * 1103515245u + 12345u;
                dispatch.post([&] { ++ran; }, (seed >> 16) % 8192);
            }
        };
        std::thread a(produce, 1u), b(produce, 7u);
        a.join();
        b.join();
        QTRY_COMPARE(ran.load(), 2 * kPerThread);
        QTRY_COMPARE(dispatch.heldBytes(), std::size_t(0));
        QVERIFY(!dispatch.holdingBack());
        QVERIFY(!told.load());
        QVERIFY(changes.load() > 1);
    }
};

QTEST_GUILESS_MAIN(tst_CRingDispatch)
#include "tst_cringdispatch.moc"
