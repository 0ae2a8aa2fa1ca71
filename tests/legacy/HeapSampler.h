#pragma once

// The most heap the process held while one lives, sampled every millisecond on a thread of its own. The heap, not
// the resident size: under AddressSanitizer freed memory waits in a quarantine of hundreds of megabytes that counts
// as resident, so the resident size of a test that parses and frees a flood tells nothing of what is still held.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace vextest {

inline std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

class HeapSampler
{
public:
    HeapSampler()
        : m_start(heapInUse())
        , m_peak(m_start)
        , m_sampler([this] {
            while (!m_stop) {
                const std::size_t now = heapInUse();
                if (now > m_peak)
                    m_peak = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    {
    }
    ~HeapSampler()
    {
        m_stop = true;
        m_sampler.join();
    }
    HeapSampler(const HeapSampler &) = delete;
    HeapSampler &operator=(const HeapSampler &) = delete;

    // Growth over the heap at construction, in MiB.
    long growthMiB() const { return long((m_peak.load() - std::min(m_start, m_peak.load())) >> 20); }

private:
    const std::size_t m_start;
    std::atomic<std::size_t> m_peak;
    std::atomic<bool> m_stop { false };
    std::thread m_sampler;
};

} // namespace vextest
