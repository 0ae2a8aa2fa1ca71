#pragma once

// The messages logged while a capture lives, from any thread, for a test that expects lines the gateway clients log
// on their own threads. QTest::ignoreMessage is no way to expect them: QtTest keeps its ignored messages in a list it
// changes without a lock, from the test's thread as it adds one and from whichever thread logs a line that matches,
// so a line logged on another thread while the test adds or meets one can crash the test program.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <utility>
#include <vector>

namespace vextest {

class QtLogCapture
{
public:
    QtLogCapture()
    {
        std::lock_guard<std::mutex> lock(mutex());
        current() = this;
        previous() = qInstallMessageHandler(&QtLogCapture::handle);
    }
    ~QtLogCapture()
    {
        qInstallMessageHandler(previous());
        // A thread may still be inside `handle` with this capture: it holds the lock until it is done.
        std::lock_guard<std::mutex> lock(mutex());
        current() = nullptr;
    }
    QtLogCapture(const QtLogCapture &) = delete;
    QtLogCapture &operator=(const QtLogCapture &) = delete;

    // Messages of `type` whose whole text matches `pattern` are kept here and not passed on.
    void expect(QtMsgType type, const QString &pattern)
    {
        std::lock_guard<std::mutex> lock(mutex());
        m_expected.emplace_back(type, QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
    }
    // How many of the messages kept match `pattern`.
    int count(QtMsgType type, const QString &pattern) const
    {
        const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
        std::lock_guard<std::mutex> lock(mutex());
        int n = 0;
        for (const auto &kept : m_kept)
            n += kept.first == type && whole.match(kept.second).hasMatch();
        return n;
    }

private:
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QtLogCapture *&current()
    {
        static QtLogCapture *c = nullptr;
        return c;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // One message at a time: what is passed on reaches QtTest from one thread at a time too.
        std::lock_guard<std::mutex> lock(mutex());
        if (QtLogCapture *capture = current()) {
            for (const auto &expected : capture->m_expected) {
                if (expected.first == type && expected.second.match(text).hasMatch()) {
                    capture->m_kept.emplace_back(type, text);
                    return;
                }
            }
        }
        if (QtMessageHandler next = previous())
            next(type, context, text);
    }

    std::vector<std::pair<QtMsgType, QRegularExpression>> m_expected;
    std::vector<std::pair<QtMsgType, QString>> m_kept;
};

} // namespace vextest
