#pragma once

#include "HvComFrame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Bounded ring of frames waiting for the loop thread. Not locked itself: the transport guards it.
class CSendQueue
{
public:
    static constexpr int kDefaultCapacity = 1000;

    explicit CSendQueue(int capacity = kDefaultCapacity);

    int capacity() const { return m_capacity; }
    std::size_t size() const { return static_cast<std::size_t>(m_write - m_read); }
    bool empty() const { return m_write == m_read; }
    bool full() const { return size() >= static_cast<std::size_t>(m_capacity); }

    // False (and the frame untouched) when full.
    bool push(hvcom::Frame &&frame);
    // False when empty.
    bool pop(hvcom::Frame &frame);
    // Frees every queued frame; returns how many there were.
    std::size_t clear();

private:
    // 64-bit counters: at a million frames a second they would take half a million years to wrap.
    std::uint64_t m_read = 0;
    std::uint64_t m_write = 0;
    int m_capacity;
    std::vector<hvcom::Frame> m_entries;
};
