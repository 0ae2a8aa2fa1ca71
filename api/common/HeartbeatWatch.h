#pragma once

#include <atomic>

namespace vex {

// Counts the heartbeats of one gateway link that went out without an answer. TCP keep-alive is answered by the
// peer's kernel, so a gateway process that hangs with its socket open, or a peer that trickles bytes that never
// make a frame, keeps a link "up" for ever; its heartbeats going unanswered is what tells. Lock-free: heartbeats
// go out on the caller's thread, answers come on the transport's.
class HeartbeatWatch
{
public:
    static constexpr int kDefaultMissLimit = 3;

    explicit HeartbeatWatch(int missLimit = kDefaultMissLimit) { setMissLimit(missLimit); }

    // 0 or less: the default.
    void setMissLimit(int limit) { m_limit = limit > 0 ? limit : kDefaultMissLimit; }
    int missLimit() const { return m_limit.load(); }

    // A heartbeat is about to go out. True when the ones before it went unanswered missLimit() times in a row:
    // the link is then to be treated as dropped, and the count starts again.
    bool beforeSend()
    {
        const int limit = m_limit.load();
        int unanswered = m_unanswered.load();
        for (;;) {
            const bool dead = unanswered >= limit;
            if (m_unanswered.compare_exchange_weak(unanswered, dead ? 0 : unanswered + 1))
                return dead;
        }
    }
    // A heartbeat answer arrived (whatever it says: the gateway is alive).
    void answered() { m_unanswered = 0; }
    // A new connection: nothing is owed on it yet.
    void reset() { m_unanswered = 0; }
    int unanswered() const { return m_unanswered.load(); }

private:
    std::atomic<int> m_limit { kDefaultMissLimit };
    std::atomic<int> m_unanswered { 0 };
};

} // namespace vex
