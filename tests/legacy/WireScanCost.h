#pragma once

// What the standalone clients' receive path takes for a body against what their scan estimated: the scan when
// the body needs one, the body stripped of what the scan refused, the parse on the heap, as the clients read a
// frame, held to the bound of ParseCostRows.h.

#include "HeapPeak.h"
#include "ParseCostRows.h"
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
    const QString past
        = parsecostrows::pastEstimate(receivePeak<Message>(body, limits), again.estimate(), parsed.size());
    QVERIFY2(past.isEmpty(), qPrintable(past));
}

// The row of the current test as a body checked by checkParseWithinEstimate.
template <typename Message> void checkCurrentRow()
{
    const parsecostrows::Row row = parsecostrows::currentRow();
    const auto estimate = [&](int count) {
        const std::string body = row.make(count);
        hvlegacy::WireScan scan(parsecostrows::open());
        scan.within(Message::descriptor(), body.data(), int(body.size()));
        return scan.estimate();
    };
    checkParseWithinEstimate<Message>(
        row.make(row.count ? row.count : parsecostrows::entriesFilling(estimate, row.limits, row.fill)), row.limits,
        row.passes);
}

} // namespace vextest
