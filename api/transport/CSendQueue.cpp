/*
 * A ring of frames addressed by two counters that only grow; a counter's remainder by the slot
 * count picks the slot.
 */
#include "CSendQueue.h"

#include <utility>

CSendQueue::CSendQueue(int capacity)
    : m_capacity(capacity > 0 ? capacity : kDefaultCapacity)
    , m_entries(static_cast<std::size_t>(m_capacity))
{
}

bool CSendQueue::push(hvcom::Frame &&frame)
{
    if (full())
        return false;
    m_entries[m_write % m_entries.size()] = std::move(frame);
    ++m_write;
    return true;
}

bool CSendQueue::pop(hvcom::Frame &frame)
{
    if (empty())
        return false;
    hvcom::Frame &slot = m_entries[m_read % m_entries.size()];
    frame = std::move(slot);
    // A moved-from frame need not be empty; the reset keeps the slot from holding memory until its
    // reuse.
    slot = hvcom::Frame();
    ++m_read;
    return true;
}

std::size_t CSendQueue::clear()
{
    const std::size_t count = size();
    hvcom::Frame dropped;
    while (pop(dropped)) { }
    return count;
}
