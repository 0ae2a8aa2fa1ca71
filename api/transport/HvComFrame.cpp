/*
 * Writes and reads the wire form of a frame: a fixed head with big-endian numbers, an optional
 * extension, the body and a CRC-32. prepareFrame encodes the head and the checksum and leaves the
 * body where it is; flatten joins the pieces into one buffer. In the other direction
 * FrameAssembler::feed takes chunks cut at any point, checks whole frames with parseFrame and
 * hands the accepted ones to the callback. Between feeds the assembler keeps an unfinished header
 * or an unfinished frame.
 */
#include "HvComFrame.h"

#include <isa-l/crc.h>

#include <algorithm>
#include <cstring>

namespace hvcom {

namespace {

constexpr char kMagic[4] = { 'K', 'P', 'M', 'R' };
// Receive buffers up to this size are kept from one frame to the next; larger ones go back to the system.
constexpr std::size_t kKeptBufferSize = 1024 * 1024;

void putU32(char *p, std::uint32_t v)
{
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

void putU16(char *p, std::uint16_t v)
{
    p[0] = static_cast<char>(v >> 8);
    p[1] = static_cast<char>(v);
}

// The bytes are read as unsigned char because a signed char of 0xFF would spread its sign over the
// higher bits.
std::uint32_t getU32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

std::uint16_t getU16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<std::uint16_t>((u[0] << 8) | u[1]);
}

} // namespace

std::uint32_t frameCrc32(std::uint32_t crc, const char *data, std::size_t size)
{
    // The same polynomial, reflection and inversions as zlib's, several times faster on large bodies.
    return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char *>(data), size);
}

Frame buildFrame(std::int32_t type, std::uint16_t flags, const char *ext, std::int16_t extLength, const char *body,
    std::int32_t bodyLength)
{
    FrameParts parts;
    prepareFrame(parts, type, flags, ext, extLength, body, bodyLength);
    return parts.flatten();
}

// parts.body only borrows the caller's buffer, which must stay alive and unchanged until the parts
// have been used. Negative lengths count as 0.
void prepareFrame(FrameParts &parts, std::int32_t type, std::uint16_t flags, const char *ext, std::int16_t extLength,
    const char *body, std::int32_t bodyLength)
{
    const std::size_t e = extLength > 0 ? static_cast<std::size_t>(extLength) : 0;
    const std::size_t b = bodyLength > 0 ? static_cast<std::size_t>(bodyLength) : 0;
    parts.head.resize(20 + e);
    char *p = parts.head.data();
    std::memcpy(p, kMagic, 4);
    // The length counts 8 bytes of the head, the extension and the body, so a whole frame takes
    // length + 16. With e = 4 and b = 10 it is 22, and the frame has 38 bytes.
    putU32(p + 4, static_cast<std::uint32_t>(8 + e + b));
    putU32(p + 8, static_cast<std::uint32_t>(type));
    putU32(p + 12, 1);
    putU16(p + 16, flags);
    putU16(p + 18, static_cast<std::uint16_t>(e));
    if (e)
        std::memcpy(p + 20, ext, e);
    parts.body = b ? body : nullptr;
    parts.bodyLength = b;
    // The checksum runs from the magic to the end of the body, so the head must be complete by
    // now; the second call continues from the first one's result.
    std::uint32_t crc = frameCrc32(0, p, 20 + e);
    if (b)
        crc = frameCrc32(crc, body, b);
    putU32(parts.tail, crc);
}

Frame FrameParts::flatten(std::size_t offset) const
{
    Frame frame;
    flattenInto(frame, offset);
    return frame;
}

void FrameParts::flattenInto(Frame &frame, std::size_t offset) const
{
    frame.resize(size() - std::min(offset, size()));
    char *out = frame.data();
    // offset is what is still to be skipped. With a 20-byte head, a 10-byte body and offset 25,
    // the head uses up 20, the body gives its last 5 bytes and the tail follows whole.
    const auto copy = [&](const char *data, std::size_t length) {
        if (offset >= length) {
            offset -= length;
            return;
        }
        std::memcpy(out, data + offset, length - offset);
        out += length - offset;
        offset = 0;
    };
    copy(head.data(), head.size());
    if (bodyLength)
        copy(body, bodyLength);
    copy(tail, sizeof(tail));
}

FrameAssembler::FrameAssembler(std::uint64_t maxFrameSize)
    : m_maxFrameSize(maxFrameSize)
{
}

// m_refusedLength is left alone, so the length stays known after a refusal.
void FrameAssembler::reset()
{
    m_headerCount = 0;
    m_frame = Frame();
    m_nBodyLength = 0;
}

FrameAssembler::Status FrameAssembler::feed(
    const char *data, std::size_t size, const Deliver &deliver, const std::atomic<bool> *hold, std::size_t *taken)
{
    const char *const start = data;
    // Ends the feed, telling how much of the chunk it used.
    const auto finish = [&](Status status) {
        if (taken)
            *taken = static_cast<std::size_t>(data - start);
        return status;
    };
    while (size > 0) {
        // m_nBodyLength counts the bytes that the current frame still lacks; 0 means that a header
        // comes next.
        if (m_nBodyLength == 0) {
            // A whole frame inside the chunk is read where it lies: no copy at all.
            if (m_headerCount == 0 && size >= kFrameHeaderSize) {
                const std::uint64_t length = getU32(data + 4);
                if (length + 16 > m_maxFrameSize) {
                    m_refusedLength = length;
                    reset();
                    return Status::TooLong;
                }
                if (length + 16 <= size) {
                    const std::size_t whole = static_cast<std::size_t>(length + 16);
                    ReceivedFrame out;
                    // A whole frame that parseFrame refuses is skipped without a delivery. On a
                    // hold data has not moved past this frame, so *taken leaves it out and it must
                    // be fed again. The body pointer in out leads into the chunk and is valid no
                    // longer than it.
                    if (parseFrame(data, whole, out) && deliver) {
                        if (hold && hold->load(std::memory_order_relaxed))
                            return finish(Status::Held);
                        deliver(out);
                    }
                    data += whole;
                    size -= whole;
                    continue;
                }
            }
            if (m_headerCount + size < kFrameHeaderSize) {
                std::memcpy(m_header + m_headerCount, data, size);
                m_headerCount += size;
                data += size;
                return finish(Status::Ok);
            }
            const std::size_t take = kFrameHeaderSize - m_headerCount;
            std::memcpy(m_header + m_headerCount, data, take);
            data += take;
            size -= take;
            m_headerCount = 0;
            // 64-bit on purpose: a length near 2^32 must not wrap the buffer size.
            const std::uint64_t length = getU32(m_header + 4);
            if (length + 16 > m_maxFrameSize) {
                m_refusedLength = length;
                reset();
                return Status::TooLong;
            }
            m_frame.resize(static_cast<std::size_t>(length + 16));
            std::memcpy(m_frame.data(), m_header, kFrameHeaderSize);
            // What follows the 12 header bytes is length + 4, the checksum included. It is above 0
            // even for a length of 0, so the count can't be mistaken for "no frame begun".
            m_nBodyLength = length + 4;
        }
        if (size == 0)
            return finish(Status::Ok);
        const std::size_t offset = static_cast<std::size_t>(m_frame.size() - m_nBodyLength);
        if (size < m_nBodyLength) {
            std::memcpy(m_frame.data() + offset, data, size);
            m_nBodyLength -= size;
            data += size;
            return finish(Status::Ok);
        }
        // Held before the frame's last bytes are taken: fed again, they complete it then.
        if (hold && hold->load(std::memory_order_relaxed))
            return finish(Status::Held);
        const std::size_t take = static_cast<std::size_t>(m_nBodyLength);
        std::memcpy(m_frame.data() + offset, data, take);
        data += take;
        size -= take;
        m_nBodyLength = 0;
        // The frame leaves the object before delivery, so a callback that feeds again can't disturb it; its
        // buffer comes back afterwards for the next frame unless it is large.
        Frame complete = std::move(m_frame);
        m_frame = Frame();
        ReceivedFrame out;
        if (parseFrame(complete.data(), complete.size(), out) && deliver)
            deliver(out);
        // A callback that fed again may have left an unfinished frame in m_frame, which must not
        // be replaced.
        if (m_frame.empty() && m_nBodyLength == 0 && complete.capacity() <= kKeptBufferSize) {
            complete.clear();
            m_frame.swap(complete);
        }
    }
    return finish(Status::Ok);
}

bool FrameAssembler::parseFrame(const char *frame, std::size_t size, ReceivedFrame &out)
{
    if (size < 16 || std::memcmp(frame, kMagic, 4) != 0)
        return false;
    const std::uint64_t length = getU32(frame + 4);
    if (size != length + 16)
        return false;
    const auto type = static_cast<std::int32_t>(getU32(frame + 8));
    // The signed cast makes a type with the top bit set negative, so it is refused too. The
    // minimum length keeps the reads at offsets 16 and 18 inside the frame.
    if (type < 100 || length < 8)
        return false;
    const std::uint16_t extLength = getU16(frame + 18);
    // At least one body byte must remain: length 22 with an extension of 4 gives a body of 10
    // bytes at offset 24, while length 12 with the same extension is refused.
    if (extLength == kNoBodyExtLength || 8u + extLength >= length)
        return false;
    out.type = type;
    out.flags = getU16(frame + 16);
    out.body = frame + 20 + extLength;
    out.bodyLength = static_cast<std::size_t>(length - 8 - extLength);
    return true;
}

} // namespace hvcom
