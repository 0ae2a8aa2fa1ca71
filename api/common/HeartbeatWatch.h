#pragma once

#include <chrono>
#include <mutex>

namespace vex {

// Counts the heartbeats of one gateway link that went out without an answer. TCP keep-alive is answered by the
// peer's kernel, so a gateway process that hangs with its socket open, or a peer that trickles bytes that never
// make a frame, keeps a link "up" for ever; its heartbeats going unanswered is what tells. Heartbeats go out on
// the callers' threads, answers and notices come on the transport's.
class HeartbeatWatch
{
public:
    static constexpr int kDefaultMissLimit = 3;
    // Heartbeats sent closer together than this count as one: the gateway had no time to answer the first.
    static constexpr int kDefaultMinGapMs = 1000;

    explicit HeartbeatWatch(int missLimit = kDefaultMissLimit, int minGapMs = kDefaultMinGapMs)
    {
        setMissLimit(missLimit, minGapMs);
    }

    // A limit of 0 or less: the default; a negative gap: the default.
    void setMissLimit(int limit, int minGapMs = kDefaultMinGapMs)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_limit = limit > 0 ? limit : kDefaultMissLimit;
        m_minGap = std::chrono::milliseconds(minGapMs >= 0 ? minGapMs : kDefaultMinGapMs);
    }
    int missLimit() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_limit;
    }

    // A heartbeat is about to go out. True when the ones before it went unanswered missLimit() times in a row:
    // the link is then to be treated as dropped, and the count starts again. While the link is down the
    // transport drops heartbeats unsent: they owe no answer and are not counted.
    bool beforeSend()
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_up || m_heldBack)
            return false;
        if (m_unanswered >= m_limit) {
            m_unanswered = 0;
            return true;
        }
        if (m_unanswered == 0 || now - m_lastCounted >= m_minGap) {
            ++m_unanswered;
            m_lastCounted = now;
        }
        return false;
    }
    // A heartbeat answer arrived (whatever it says: the gateway is alive).
    void answered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_unanswered = 0;
    }
    // The transport's notice codes: 0 and 2 bring a new connection up, on which nothing is owed yet; 1, 3, 10,
    // 14 and 15 take the link down.
    void notice(int code)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (code == 0 || code == 2)
            m_up = true;
        else if (code == 1 || code == 3 || code == 10 || code == 14 || code == 15)
            m_up = false;
        else
            return;
        m_unanswered = 0;
    }
    // The client holds back reading the link (its callback queue is full): answers wait unread in the socket
    // meanwhile, so heartbeats sent then are not counted, and the count starts again either way.
    void holdBack(bool held)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heldBack = held;
        m_unanswered = 0;
    }
    int unanswered() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_unanswered;
    }

private:
    mutable std::mutex m_mutex;
    bool m_up = false;
    bool m_heldBack = false;
    int m_limit = kDefaultMissLimit;
    std::chrono::milliseconds m_minGap { kDefaultMinGapMs };
    int m_unanswered = 0;
    std::chrono::steady_clock::time_point m_lastCounted;
};

} // namespace vex
