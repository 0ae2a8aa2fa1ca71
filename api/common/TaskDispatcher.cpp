#include "TaskDispatcher.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>

namespace vex {

TaskDispatcher::TaskDispatcher(std::string name)
    : m_state(std::make_shared<State>())
{
    m_state->name = std::move(name);
    m_worker = std::thread(&TaskDispatcher::run, m_state);
    m_workerId = m_worker.get_id();
}

TaskDispatcher::~TaskDispatcher()
{
    stop();
}

bool TaskDispatcher::post(Task task, std::size_t bytes)
{
    if (!task)
        return false;
    bytes += kTaskSlotBytes;
    bool wake = false;
    std::size_t now = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->stopping)
            return false;
        m_state->tasks.push_back(State::Queued { std::move(task), bytes });
        wake = m_state->sleeping;
        now = m_state->held += bytes;
    }
    // A busy worker finds the task when it next looks; only a sleeping one costs a wake-up.
    if (wake)
        m_state->wake.notify_one();
    if (!m_state->holding && now > m_state->holdAbove())
        m_state->settle();
    return true;
}

void TaskDispatcher::setIdleHook(Task hook)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->idle = std::move(hook);
}

void TaskDispatcher::stop()
{
    std::deque<State::Queued> dropped;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->tasks);
    }
    m_state->wake.notify_all();
    const std::size_t bytes = State::bytesOf(dropped);
    dropped.clear(); // outside the lock: a task's captures may take locks of their own when freed
    m_state->release(bytes);
    if (!m_worker.joinable())
        return;
    if (isWorkerThread()) {
        m_worker.detach(); // the loop ends after this task; a thread cannot wait for itself
        return;
    }
    m_worker.join();
}

bool TaskDispatcher::isWorkerThread() const
{
    return std::this_thread::get_id() == m_workerId;
}

std::size_t TaskDispatcher::pending() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // What a stop left in the worker's batch is dropped, not pending.
    return m_state->tasks.size() + (m_state->stopping ? 0 : m_state->taken.load());
}

void TaskDispatcher::setBound(std::size_t bytes)
{
    m_state->bound = bytes;
    m_state->settle();
}

std::size_t TaskDispatcher::bound() const
{
    return m_state->bound;
}

std::size_t TaskDispatcher::heldBytes() const
{
    return m_state->held;
}

bool TaskDispatcher::holdingBack() const
{
    return m_state->told;
}

void TaskDispatcher::holdOpen(int delta)
{
    m_state->openers += delta;
    m_state->settle();
}

bool TaskDispatcher::heldOpen() const
{
    return m_state->openers > 0;
}

void TaskDispatcher::addHoldListener(const void *key, HoldListener listener)
{
    if (!listener)
        return;
    std::lock_guard<std::mutex> lock(m_state->holdMutex);
    if (m_state->holding)
        listener(true);
    m_state->listeners.emplace_back(key, std::move(listener));
}

void TaskDispatcher::removeHoldListener(const void *key)
{
    std::lock_guard<std::mutex> lock(m_state->holdMutex);
    auto &listeners = m_state->listeners;
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(), [key](const auto &l) { return l.first == key; }),
        listeners.end());
}

std::size_t TaskDispatcher::State::holdAbove() const
{
    const std::size_t limit = bound;
    if (limit == 0)
        return std::size_t(-1);
    return openers > 0 ? 2 * limit : limit;
}

std::size_t TaskDispatcher::State::goOnAtOrBelow() const
{
    const std::size_t limit = bound;
    if (limit == 0)
        return std::size_t(-1);
    // Half a bound below where holding back starts, so that a stream of small tasks does not flip it per task.
    return openers > 0 ? 2 * limit - limit / 2 : limit / 2;
}

void TaskDispatcher::State::settle()
{
    std::lock_guard<std::mutex> lock(holdMutex);
    // Read again after each change: a count that moved meanwhile, on a thread that still saw the old state, is
    // answered here.
    for (;;) {
        const bool was = holding;
        const std::size_t now = held;
        const bool hold = was ? now > goOnAtOrBelow() : now > holdAbove();
        if (hold == was)
            return;
        holding = hold;
        for (const auto &listener : listeners)
            listener.second(hold);
        told = hold;
    }
}

std::size_t TaskDispatcher::State::bytesOf(const std::deque<Queued> &tasks)
{
    std::size_t bytes = 0;
    for (const Queued &queued : tasks)
        bytes += queued.bytes;
    return bytes;
}

void TaskDispatcher::State::release(std::size_t bytes)
{
    if (bytes == 0)
        return;
    const std::size_t now = held -= bytes;
    if (holding && now <= goOnAtOrBelow())
        settle();
}

void HoldListening::follow(
    const std::shared_ptr<TaskDispatcher> &dispatcher, std::size_t bound, TaskDispatcher::HoldListener listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    leave();
    dispatcher->setBound(bound);
    auto told = std::make_shared<Told>();
    told->listener = std::move(listener);
    if (told->listener)
        dispatcher->addHoldListener(this, [told](bool hold) { told->forward(hold); });
    m_dispatcher = dispatcher;
    m_told = std::move(told);
}

void HoldListening::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    leave();
}

void HoldListening::Told::forward(bool hold)
{
    std::lock_guard<std::mutex> lock(mutex);
    held = hold;
    listener(hold);
}

void HoldListening::leave()
{
    if (const std::shared_ptr<TaskDispatcher> dispatcher = m_dispatcher.lock())
        dispatcher->removeHoldListener(this);
    m_dispatcher.reset();
    const std::shared_ptr<Told> told = std::move(m_told);
    if (!told)
        return;
    // No call of the dispatcher's runs any more; a client left held would never hear that it may go on (its
    // heartbeat watch would stop counting for good, its transport stay paused).
    std::lock_guard<std::mutex> lock(told->mutex);
    if (told->held) {
        told->held = false;
        told->listener(false);
    }
}

void TaskDispatcher::run(std::shared_ptr<State> state)
{
    // Everything queued is taken at once, so that a stream of tasks costs one lock per batch, not per task.
    std::deque<State::Queued> batch;
    Task idle;
    // One failing callback must not end the worker, and with it every later reply or quote.
    const auto guarded = [&state](const Task &task) {
        try {
            task();
        } catch (const std::exception &e) {
            qWarning("%s: a task failed: %s", state->name.c_str(), e.what());
        } catch (...) {
            qWarning("%s: a task failed", state->name.c_str());
        }
    };
    bool ran = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            if (ran && !state->stopping && state->tasks.empty()) {
                // Handed on before the worker sleeps, so nothing a task left for it waits through the sleep.
                lock.unlock();
                ran = false;
                if (idle)
                    guarded(idle);
                lock.lock();
            }
            state->sleeping = true;
            state->wake.wait(lock, [&state] { return state->stopping || !state->tasks.empty(); });
            state->sleeping = false;
            if (!state->stopping) {
                batch.swap(state->tasks);
                state->taken = batch.size();
            }
            idle = state->idle;
        }
        while (!batch.empty() && !state->stopping) {
            State::Queued queued = std::move(batch.front());
            batch.pop_front();
            --state->taken;
            guarded(queued.task);
            queued.task = nullptr; // what the task holds is freed before it stops being counted
            state->release(queued.bytes);
            ran = true;
        }
        if (state->stopping) {
            const std::size_t bytes = State::bytesOf(batch);
            batch.clear();
            state->release(bytes);
            // The rest of the batch is dropped, as the queue is; what the tasks that ran left is handed on.
            if (ran && idle)
                guarded(idle);
            return;
        }
    }
}

} // namespace vex
