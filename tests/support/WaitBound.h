#pragma once

// The one bound of every wait for an event in the tests: the gateway's answer, a signal, a thread reaching a
// gate. It only ends a test that is stuck, so it is far past anything load can make of a wait that will end: a
// sanitizer build on a machine loaded to twice its cores runs many times slower than an idle optimised one.
// A check that something does not happen is not such a wait: it keeps its own short window, which can only make
// it pass late, never fail for load.

namespace vextest {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXTEST_SLOW_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEXTEST_SLOW_BUILD 1
#endif
#endif

#ifdef VEXTEST_SLOW_BUILD
constexpr int kWaitBoundMs = 300000;
#else
constexpr int kWaitBoundMs = 120000;
#endif

// In milliseconds, for QSignalSpy::wait, QTest::qWaitFor and the test gateways' waits.
constexpr int waitBound()
{
    return kWaitBoundMs;
}

} // namespace vextest
