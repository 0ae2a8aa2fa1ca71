#pragma once

// What the standalone clients' receive path takes for a body against what their scan estimated: the scan when
// the body needs one, the body stripped of what the scan refused, the parse on the heap, as the clients read a
// frame. A body that passes may take at most half again its estimate at its peak; one refused is parsed without
// what it was stripped of, and that parse is held to the same bound against its own estimate.

#include "HeapPeak.h"
#include "WireScan.h"

#include <QtTest>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace vextest {

template <typename Message> std::int64_t receivePeak(const std::string &body, const vex::ReplyLimits &limits)
{
    const google::protobuf::Descriptor *type = Message::descriptor();
    HeapPeak peak;
    auto message = std::make_shared<Message>();
    bool parsed = false;
    if (hvlegacy::WireScan::needsScan(type, int(body.size()), limits)) {
        hvlegacy::WireScan scan(limits);
        if (!scan.within(type, body.data(), int(body.size()))) {
            const std::string rest = scan.stripped(type, body.data(), int(body.size()));
            parsed = message->ParseFromString(rest);
            return parsed ? peak.growth() : -1;
        }
    }
    parsed = message->ParseFromArray(body.data(), int(body.size()));
    return parsed ? peak.growth() : -1;
}

// Entries that take `fill` of the memory limit by the scan's own estimate of an entry made by `make`.
template <typename Message, typename Make>
int entriesFilling(const Make &make, const vex::ReplyLimits &limits, double fill)
{
    vex::ReplyLimits open;
    open.maxRecordBytes = std::numeric_limits<std::uint64_t>::max() / 2;
    open.maxListItems = std::numeric_limits<std::int64_t>::max() / 2;
    const auto estimate = [&](int count) {
        const std::string body = make(count);
        hvlegacy::WireScan scan(open);
        scan.within(Message::descriptor(), body.data(), int(body.size()));
        return scan.estimate();
    };
    const std::uint64_t base = estimate(1);
    const std::uint64_t perEntry = (estimate(1001) - base) / 1000;
    return int(fill * double(limits.maxRecordBytes - base) / double(perEntry));
}

// The scan's verdict on `body` is `passes`, and what the client parses of it stays within the bound.
template <typename Message>
void checkParseWithinEstimate(const std::string &body, const vex::ReplyLimits &limits, bool passes)
{
    const google::protobuf::Descriptor *type = Message::descriptor();
    hvlegacy::WireScan scan(limits);
    QCOMPARE(scan.within(type, body.data(), int(body.size())), passes);
    QVERIFY(!scan.malformed());
    const std::string parsed = passes ? body : scan.stripped(type, body.data(), int(body.size()));
    hvlegacy::WireScan again(limits);
    QVERIFY(again.within(type, parsed.data(), int(parsed.size())));
    const std::int64_t peak = receivePeak<Message>(body, limits);
    QVERIFY(peak >= 0);
    // Besides, whatever the body: the scan's own few hundred bytes.
    constexpr double kFixed = 4096;
    QVERIFY2(double(peak) <= 1.5 * double(again.estimate()) + kFixed,
        qPrintable(QStringLiteral("a body of %1 bytes parses to %2 bytes at its peak, estimated %3")
                       .arg(parsed.size())
                       .arg(peak)
                       .arg(again.estimate())));
}

} // namespace vextest
