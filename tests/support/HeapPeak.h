#pragma once

// The heap a piece of code takes at its peak, counted by replacing the global operator new and delete: every
// allocation of the process (the protobuf parser's messages, strings and arenas among them) is counted at the
// block the system allocator gives it, its header and rounding included, whichever allocator the build runs on.
// Resident size would not do: under AddressSanitizer it holds shadow memory, redzones and freed blocks.
//
// The replacements are definitions, not inline functions: include this header in exactly one source file of a
// test program.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace vextest {

namespace heappeak {

inline std::atomic<std::int64_t> &current()
{
    static std::atomic<std::int64_t> bytes { 0 };
    return bytes;
}

inline std::atomic<std::int64_t> &peak()
{
    static std::atomic<std::int64_t> bytes { 0 };
    return bytes;
}

// What the allocator of the C library takes for a block that offers `usable` bytes: eight bytes of header,
// rounded up to sixteen, thirty-two at the least. Under a sanitizer `usable` is the size asked for, so the
// figure is the one the plain allocator would take.
inline std::int64_t blockBytes(void *p)
{
    const std::int64_t usable = std::int64_t(malloc_usable_size(p));
    return std::max<std::int64_t>(32, (usable + 8 + 15) & ~std::int64_t(15));
}

inline void *counted(void *p)
{
    if (!p)
        return p;
    const std::int64_t bytes = blockBytes(p);
    const std::int64_t now = current().fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::int64_t seen = peak().load(std::memory_order_relaxed);
    while (now > seen && !peak().compare_exchange_weak(seen, now, std::memory_order_relaxed)) { }
    return p;
}

inline void release(void *p)
{
    if (!p)
        return;
    current().fetch_sub(blockBytes(p), std::memory_order_relaxed);
    std::free(p);
}

inline void *allocate(std::size_t size, std::size_t alignment = 0)
{
    if (size == 0)
        size = 1;
    void *p = nullptr;
    if (alignment > alignof(std::max_align_t)) {
        if (posix_memalign(&p, alignment, size) != 0)
            p = nullptr;
    } else {
        p = std::malloc(size);
    }
    return counted(p);
}

} // namespace heappeak

// The growth of the heap at its peak, from construction to growth().
class HeapPeak
{
public:
    HeapPeak()
        : m_base(heappeak::current().load())
    {
        heappeak::peak().store(m_base);
    }
    std::int64_t growth() const { return heappeak::peak().load() - m_base; }
    // What is still held of it now.
    std::int64_t held() const { return heappeak::current().load() - m_base; }

private:
    std::int64_t m_base;
};

} // namespace vextest

void *operator new(std::size_t size)
{
    if (void *p = vextest::heappeak::allocate(size))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return vextest::heappeak::allocate(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return vextest::heappeak::allocate(size);
}
void *operator new(std::size_t size, std::align_val_t alignment)
{
    if (void *p = vextest::heappeak::allocate(size, std::size_t(alignment)))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void *p) noexcept
{
    vextest::heappeak::release(p);
}
void operator delete[](void *p) noexcept
{
    vextest::heappeak::release(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    vextest::heappeak::release(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    vextest::heappeak::release(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    vextest::heappeak::release(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    vextest::heappeak::release(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept
{
    vextest::heappeak::release(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept
{
    vextest::heappeak::release(p);
}
