#pragma once

// Whether a client's connection is read, decided by its callback queues and by the requests that wait for a reply.
// A queue over its bound asks for the reading to stop: the transport's loop thread then goes on writing (requests
// and the caller's heartbeats leave on time) while the gateway's sends wait in TCP. A frame the transport was
// handing on as the reading stopped still arrives; while the reading is held back the client keeps such frames as
// they came, unparsed, in its queue (frameKept), and the reading goes on only once they have been handled, so that
// they come first and in order. A request waiting for its reply (login, transfer) keeps the reading going, whatever
// the queues hold: its reply may be behind what they hold, and the callback thread may be the one waiting; only a
// queue past its hard limit (several times its bound) stops the reading then, and the request's wait runs out as it
// would on a silent gateway. Free of Qt; compiled into each standalone client.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace hvlegacy {

class ReadGate
{
public:
    // Called with true to stop reading and false to read again, each time the decision changes and when attached
    // while the reading is held back. Runs under the gate's lock: it must not call back into the gate.
    using Apply = std::function<void(bool paused)>;

    void attach(Apply apply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_apply = std::move(apply);
        if (m_apply && m_paused)
            m_apply(true);
    }
    // From now on the decision reaches nobody: for a transport about to be released.
    void detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_apply = nullptr;
    }

    // A queue went over its bound (true) or back under its low mark (false).
    void queueOver(bool over)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_overQueues += over ? 1 : -1;
        decide();
    }
    // A queue went past its hard limit (true) or back under it (false).
    void queueFull(bool full)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fullQueues += full ? 1 : -1;
        decide();
    }
    // A frame was kept unparsed (true), or handled or dropped (false).
    void frameKept(bool kept)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_keptFrames += kept ? 1 : -1;
        decide();
    }
    bool awaitingReply() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiters > 0;
    }
    // The reading is held back: a frame that arrives now is kept unparsed.
    bool paused() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_paused;
    }

    // While one lives, a request waits for its reply and the connection is read.
    class Waiting
    {
    public:
        explicit Waiting(ReadGate *gate)
            : m_gate(gate)
        {
            if (m_gate)
                m_gate->setWaiting(true);
        }
        ~Waiting()
        {
            if (m_gate)
                m_gate->setWaiting(false);
        }
        Waiting(const Waiting &) = delete;
        Waiting &operator=(const Waiting &) = delete;

    private:
        ReadGate *m_gate;
    };

private:
    void setWaiting(bool waiting)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiters += waiting ? 1 : -1;
        decide();
    }
    void decide()
    {
        const bool paused = ((m_overQueues > 0 || m_keptFrames > 0) && m_waiters == 0) || m_fullQueues > 0;
        if (paused == m_paused)
            return;
        m_paused = paused;
        if (m_apply)
            m_apply(paused);
    }

    mutable std::mutex m_mutex;
    Apply m_apply;
    int m_overQueues = 0;
    int m_fullQueues = 0;
    int m_keptFrames = 0;
    int m_waiters = 0;
    bool m_paused = false;
};

// A frame kept as it came while the reading is held back; the gate counts it for as long as it lives (until it has
// been handled, or dropped with its queue).
class KeptFrame
{
public:
    KeptFrame(ReadGate &gate, const char *data, std::size_t size)
        : m_gate(gate)
        , m_body(data, size)
    {
        m_gate.frameKept(true);
    }
    ~KeptFrame() { m_gate.frameKept(false); }
    KeptFrame(const KeptFrame &) = delete;
    KeptFrame &operator=(const KeptFrame &) = delete;

    const std::string &body() const { return m_body; }

private:
    ReadGate &m_gate;
    const std::string m_body;
};

} // namespace hvlegacy
