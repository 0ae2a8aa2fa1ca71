// libFuzzer entry for the transport's frame reassembly. The first input byte picks the chunk size, the rest
// is the byte stream. Chunked and whole feeding must deliver the same frames, and every delivered frame must
// obey the filter rules.

#include <HvComFrame.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kFuzzMaxFrameSize = 1 << 20; // keeps allocations small; the cap path is still reached

struct Seen
{
    std::int32_t type;
    std::uint16_t flags;
    std::string body;
    bool operator==(const Seen &o) const { return type == o.type && flags == o.flags && body == o.body; }
};

std::vector<Seen> run(const char *data, std::size_t size, std::size_t chunk, bool *tooLong)
{
    hvcom::FrameAssembler assembler(kFuzzMaxFrameSize);
    std::vector<Seen> seen;
    auto deliver = [&](const hvcom::ReceivedFrame &f) {
        if (f.type < 100 || f.bodyLength == 0 || !f.body)
            std::abort();
        seen.push_back({ f.type, f.flags, std::string(f.body, f.bodyLength) });
    };
    *tooLong = false;
    for (std::size_t offset = 0; offset < size; offset += chunk) {
        const std::size_t n = std::min(chunk, size - offset);
        if (assembler.feed(data + offset, n, deliver) == hvcom::FrameAssembler::Status::TooLong) {
            *tooLong = true;
            break;
        }
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = std::size_t(data[0] % 64) + 1;
    const char *stream = reinterpret_cast<const char *>(data + 1);
    bool tooLongChunked = false, tooLongWhole = false;
    const std::vector<Seen> chunked = run(stream, size - 1, chunk, &tooLongChunked);
    const std::vector<Seen> whole = run(stream, size - 1, size, &tooLongWhole);
    if (!(chunked == whole) || tooLongChunked != tooLongWhole)
        std::abort();

    // Whatever was delivered must survive a round trip through the builder.
    for (const Seen &s : whole) {
        const hvcom::Frame frame
            = hvcom::buildFrame(s.type, s.flags, nullptr, 0, s.body.data(), static_cast<std::int32_t>(s.body.size()));
        hvcom::ReceivedFrame back;
        if (!hvcom::FrameAssembler::parseFrame(frame.data(), frame.size(), back)
            || std::string(back.body, back.bodyLength) != s.body || back.type != s.type || back.flags != s.flags)
            std::abort();
    }
    return 0;
}
