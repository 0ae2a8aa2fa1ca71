#pragma once

// Hostile bodies for the standalone clients' tests and fuzz seeds, written byte by byte on the protobuf wire so
// that nothing on the sending side parses (or builds) the lists they hold: runs of empty list entries or of
// fields the schema does not declare, nested in the messages along a path of field numbers, and cut tails. And
// the process's peak resident size, which shows what receiving one took.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMetaType>

namespace vextest {

struct WirePiece
{
    QList<int> path; // the length-delimited fields around the run, outermost first
    int entry = 0; // the field number every entry of the run carries
    bool messages = true; // entries are empty messages (two bytes each); else undeclared varint fields of 0
    int bytes = 0; // of entries: the run holds bytes / 2 of them
    int group = 0; // non-zero: the run is wrapped in an undeclared group of this number inside the path
};

namespace wire {

inline void putVarint(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

inline QByteArray tag(int field, int wireType)
{
    QByteArray out;
    putVarint(out, quint64(field) << 3 | quint64(wireType));
    return out;
}

inline QByteArray lengthDelimited(int field, const QByteArray &content)
{
    QByteArray out = tag(field, 2);
    putVarint(out, quint64(content.size()));
    return out + content;
}

// The run alone, without the fields around it. Entry fields below 16 take one byte of tag.
inline QByteArray run(const WirePiece &piece)
{
    const QByteArray entry = tag(piece.entry, piece.messages ? 2 : 0) + QByteArray(1, '\0');
    QByteArray out = entry.repeated(piece.bytes / entry.size());
    if (piece.group)
        out = tag(piece.group, 3) + out + tag(piece.group, 4);
    return out;
}

inline QByteArray build(const WirePiece &piece)
{
    QByteArray out = run(piece);
    for (int i = piece.path.size() - 1; i >= 0; --i)
        out = lengthDelimited(piece.path.at(i), out);
    return out;
}

// `head` (a well-formed body) followed by every piece and then `tail`.
inline QByteArray body(const QByteArray &head, const QList<WirePiece> &pieces, const QByteArray &tail = {})
{
    QByteArray out = head;
    for (const WirePiece &piece : pieces)
        out += build(piece);
    return out + tail;
}

} // namespace wire

// The process's peak resident size in MiB since the last resetPeakResident(); -1 when it cannot be read.
inline long peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

inline void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace vextest

Q_DECLARE_METATYPE(vextest::WirePiece)
Q_DECLARE_METATYPE(QList<vextest::WirePiece>)
