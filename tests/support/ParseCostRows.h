#pragma once

// The table the tests of what a body's parse takes against its scan's estimate share: how the body is made and of
// how many entries, the limits it is read against, the scan's verdict; and the bound the parse is held to. A body
// that passes may take at most half again its estimate at its peak; one refused is parsed without what it was
// stripped of, and that parse is held to the same bound against its own estimate.

#include "ReplyLimits.h"

#include <QMetaType>
#include <QString>
#include <QtTest>

#include <cstdint>
#include <functional>
#include <string>

namespace vextest::parsecostrows {

// A body of `count` entries.
using BodyMaker = std::function<std::string(int count)>;

// Limits an eighth of the clients' own, so that a body near them parses in a few tens of megabytes: what an entry
// takes against its estimate does not depend on how many there are. kManyItems for lists that reach the memory
// limit first.
constexpr qint64 kBytes = qint64(32) << 20;
constexpr qint64 kItems = 25000;
constexpr qint64 kManyItems = 200000;

struct Row
{
    BodyMaker make;
    int count = 0; // entries; 0: as many as fill the memory limit to `fill` by the scan's estimate
    double fill = 0;
    vex::ReplyLimits limits;
    bool passes = true;
};

} // namespace vextest::parsecostrows

Q_DECLARE_METATYPE(vextest::parsecostrows::BodyMaker)

namespace vextest::parsecostrows {

inline void addColumns()
{
    QTest::addColumn<BodyMaker>("make");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("fill");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<qint64>("maxItems");
    QTest::addColumn<bool>("passes");
}

template <typename T> T fetch(const char *column)
{
    return *static_cast<T *>(QTest::qData(column, qMetaTypeId<T>()));
}

inline Row currentRow()
{
    Row row;
    row.make = fetch<BodyMaker>("make");
    row.count = fetch<int>("count");
    row.fill = fetch<double>("fill");
    row.limits.maxRecordBytes = quint64(fetch<qint64>("maxBytes"));
    row.limits.maxListItems = fetch<qint64>("maxItems");
    row.passes = fetch<bool>("passes");
    return row;
}

// Entries that take `fill` of the memory limit, given the estimate of a body of so many entries.
template <typename Estimate> int entriesFilling(const Estimate &estimate, const vex::ReplyLimits &limits, double fill)
{
    const std::uint64_t base = estimate(1);
    const std::uint64_t perEntry = (estimate(1001) - base) / 1000;
    return int(fill * double(limits.maxRecordBytes - base) / double(perEntry));
}

// Limits that let every body through, for estimating what one takes.
inline vex::ReplyLimits open()
{
    vex::ReplyLimits limits;
    limits.maxRecordBytes = std::numeric_limits<std::uint64_t>::max() / 2;
    limits.maxListItems = std::numeric_limits<std::int64_t>::max() / 2;
    return limits;
}

// Empty when a parse of `peak` bytes is within the bound for `estimate`; else what it took. Besides the bound, any
// body may take the scan's own few hundred bytes and the first block of an arena.
inline QString pastEstimate(std::int64_t peak, std::uint64_t estimate, std::size_t parsedBytes)
{
    constexpr double kFixed = 4096;
    if (peak >= 0 && double(peak) <= 1.5 * double(estimate) + kFixed)
        return QString();
    return QStringLiteral("a body of %1 bytes parses to %2 bytes at its peak, estimated %3")
        .arg(parsedBytes)
        .arg(peak)
        .arg(estimate);
}

} // namespace vextest::parsecostrows
