#pragma once

// Included ahead of every source of a test program (vex_add_test): QtTest's QTRY_ checks wait for their event
// under the one bound of WaitBound.h instead of QtTest's 5 s, and without QtTest's second, doubled wait after a
// failure. The forms that take their own time-out are withdrawn, so that no test program brings a bound of its own.

#include <QtTest/qtestcase.h>

#include "WaitBound.h"

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE_WITH_TIMEOUT

#define VEXTEST_TRY_WAIT(expr)                                                                                         \
    do {                                                                                                               \
        const int qt_test_step = 50;                                                                                   \
        const int qt_test_timeoutValue = vextest::waitBound();                                                         \
        QTRY_LOOP_IMPL((expr), qt_test_timeoutValue, qt_test_step)                                                     \
    } while (false)

#define QTRY_VERIFY(expr)                                                                                              \
    do {                                                                                                               \
        VEXTEST_TRY_WAIT(expr);                                                                                        \
        QVERIFY(expr);                                                                                                 \
    } while (false)

#define QTRY_VERIFY2(expr, messageExpression)                                                                          \
    do {                                                                                                               \
        VEXTEST_TRY_WAIT(expr);                                                                                        \
        QVERIFY2(expr, messageExpression);                                                                             \
    } while (false)

#define QTRY_COMPARE(expr, expected)                                                                                   \
    do {                                                                                                               \
        VEXTEST_TRY_WAIT((expr) == (expected));                                                                        \
        QCOMPARE((expr), expected);                                                                                    \
    } while (false)

#define VEXTEST_OWN_BOUND_WITHDRAWN "a wait takes the tests' one bound (WaitBound.h): use QTRY_VERIFY or QTRY_COMPARE"
#define QTRY_VERIFY_WITH_TIMEOUT(...) static_assert(false, VEXTEST_OWN_BOUND_WITHDRAWN)
#define QTRY_VERIFY2_WITH_TIMEOUT(...) static_assert(false, VEXTEST_OWN_BOUND_WITHDRAWN)
#define QTRY_COMPARE_WITH_TIMEOUT(...) static_assert(false, VEXTEST_OWN_BOUND_WITHDRAWN)
