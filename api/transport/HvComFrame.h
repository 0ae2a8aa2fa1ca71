#pragma once

// Frame layout (big-endian): "KPMR", length, type, version 1, flags, extension length, extension, body, CRC-32.
// The length counts the bytes from offset 12 up to the checksum, so a frame is 16 + length bytes long.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace hvcom {

// Leaves new elements uninitialised: frame buffers are written in full right after they are sized, and zeroing
// 64 KiB first would cost as much as the copy itself.
template <typename T> struct UninitAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <typename U> UninitAllocator(const UninitAllocator<U> &) noexcept { }
    template <typename U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

using Frame = std::vector<char, UninitAllocator<char>>;

constexpr std::size_t kFrameHeaderSize = 12; // magic, length, type: enough to size the frame
constexpr std::size_t kFrameOverhead = 24; // every byte of a frame except extension and body
constexpr std::uint64_t kDefaultMaxFrameSize = 64ull * 1024 * 1024;
constexpr std::uint16_t kNoBodyExtLength = 0xFFFF;

// zlib's CRC-32 (crc32(crc, data, size)) of `size` bytes, continuing from `crc` (0 to start).
std::uint32_t frameCrc32(std::uint32_t crc, const char *data, std::size_t size);

// Builds one frame; extLength <= 0 means no extension. The caller has checked the pointers and lengths.
Frame buildFrame(std::int32_t type, std::uint16_t flags, const char *ext, std::int16_t extLength, const char *body,
    std::int32_t bodyLength);
// A frame as three pieces that point into the caller's body, so that it can be written without being copied:
// head (fixed fields and extension), body, checksum.
struct FrameParts
{
    Frame head; // its capacity is reused from one frame to the next
    const char *body = nullptr;
    std::size_t bodyLength = 0;
    char tail[4] = {};

    std::size_t size() const { return head.size() + bodyLength + sizeof(tail); }
    // The frame's bytes from `offset` on, in one buffer.
    Frame flatten(std::size_t offset = 0) const;
    // The same into `out`, whose capacity is reused.
    void flattenInto(Frame &out, std::size_t offset = 0) const;
};

// Fills `parts` for one frame (same checks and meaning as buildFrame). The body must outlive its use.
void prepareFrame(FrameParts &parts, std::int32_t type, std::uint16_t flags, const char *ext, std::int16_t extLength,
    const char *body, std::int32_t bodyLength);

struct ReceivedFrame
{
    std::int32_t type = 0;
    std::uint16_t flags = 0;
    const char *body = nullptr;
    std::size_t bodyLength = 0;
};

// Cuts a byte stream back into frames and filters them: wrong magic, types below 100 and frames without
// a body are consumed silently. One object per connection; state carries over between chunks.
class FrameAssembler
{
public:
    enum class Status { Ok, TooLong, Held };
    using Deliver = std::function<void(const ReceivedFrame &)>;

    explicit FrameAssembler(std::uint64_t maxFrameSize = kDefaultMaxFrameSize);

    // Runs one chunk through the reassembly, calling deliver for each complete, valid frame. On TooLong
    // (a frame larger than the limit) the rest of the chunk is left unread and the stream can't go on.
    // With `hold`, the flag is read before each frame is completed or handed on; found set, the feed stops there
    // with Held, and `*taken` says how many bytes of the chunk it took: the rest is to be fed again, in order,
    // before anything later.
    Status feed(const char *data, std::size_t size, const Deliver &deliver, const std::atomic<bool> *hold = nullptr,
        std::size_t *taken = nullptr);

    // Bytes still missing from the frame in progress after its first 12; 0 when none is in progress.
    std::uint64_t missingBytes() const { return m_nBodyLength; }
    // Length field of the frame that was refused by the last TooLong.
    std::uint64_t refusedLength() const { return m_refusedLength; }
    void reset();

    // Filters one complete frame; true with out filled when it is to be delivered.
    static bool parseFrame(const char *frame, std::size_t size, ReceivedFrame &out);

private:
    std::uint64_t m_maxFrameSize;
    char m_header[kFrameHeaderSize] = {};
    std::size_t m_headerCount = 0;
    Frame m_frame; // the frame in progress; its buffer is kept for the next one unless it is large
    std::uint64_t m_nBodyLength = 0;
    std::uint64_t m_refusedLength = 0;
};

} // namespace hvcom
