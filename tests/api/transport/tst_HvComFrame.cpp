/*
 * Checks how frames are built and cut back out of a byte stream. A frame is a 20-byte head (magic,
 * length, type, a four-byte field, flags and extension length), an optional extension, a body and
 * a CRC-32, with numbers in big-endian order. The length field counts what follows the first 16
 * bytes, so a whole frame takes 16 + length bytes. Building is compared with hand-written bytes
 * and with the test peer's encoder; FrameAssembler is fed frames in chunks, and what it delivers
 * and its count of missing bytes are checked.
 */
#include <HvComFrame.h>
#include <transport/TestPeer.h>

#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <cstring>

using hvcom::FrameAssembler;

namespace {

struct Delivered
{
    qint32 type;
    quint16 flags;
    QByteArray body;
};

// Feeds the stream in chunks of the given sizes (the last size repeats) and collects what is delivered.
QList<Delivered> feedInChunks(
    FrameAssembler &assembler, const QByteArray &stream, const QList<int> &chunks, bool *tooLong = nullptr)
{
    QList<Delivered> out;
    int offset = 0;
    int index = 0;
    while (offset < stream.size()) {
        // The list must not be empty, as its last entry serves all remaining chunks. Sizes are cut
        // to what is left: 99 and 1000 over a 163-byte stream feed 99, then 64.
        const int n = qMin(chunks.at(qMin(index++, chunks.size() - 1)), stream.size() - offset);
        // f.body is a bare pointer, so the bytes are copied here; they need not stay the same once
        // the callback returns.
        const auto status = assembler.feed(stream.constData() + offset, size_t(n), [&](const hvcom::ReceivedFrame &f) {
            out.append({ f.type, f.flags, QByteArray(f.body, int(f.bodyLength)) });
        });
        if (status == FrameAssembler::Status::TooLong) {
            if (tooLong)
                *tooLong = true;
            break;
        }
        offset += n;
    }
    return out;
}

// A frame of type 100 whose length field is below 8: 16 + length bytes, no room for flags or a body.
QByteArray shortFrame(quint32 length)
{
    QByteArray frame(int(16 + length), '\0');
    std::memcpy(frame.data(), "KPMR", 4);
    qToBigEndian<quint32>(length, reinterpret_cast<uchar *>(frame.data()) + 4);
    qToBigEndian<qint32>(100, reinterpret_cast<uchar *>(frame.data()) + 8);
    return frame;
}

// Overwrites bytes 4 to 7 only, so the checksum no longer fits if the length changes. The frame is
// taken by value, so the caller's array is untouched.
QByteArray withLength(QByteArray frame, quint32 length)
{
    qToBigEndian<quint32>(length, reinterpret_cast<uchar *>(frame.data()) + 4);
    return frame;
}

} // namespace

class tst_HvComFrame : public QObject
{
    Q_OBJECT

private slots:
    void goldenFrame();
    void emptyBodyGivesTwentyFourBytes();
    void builtFrameMatchesPeerEncoding();
    void restOfAFrameFromAnyOffset();
    void reassembly_data();
    void reassembly();
    void oversizedLengthIsRefused_data();
    void oversizedLengthIsRefused();
    void checksumIsZlibCrc32_data();
    void checksumIsZlibCrc32();
};

void tst_HvComFrame::goldenFrame()
{
    const QByteArray body("0123456789");
    const hvcom::Frame frame = hvcom::buildFrame(3005, 2, nullptr, 0, body.constData(), body.size());
    // 0x12 is 18: 8 for flags, extension length and checksum, plus the 10 body bytes.
    QByteArray expected = QByteArray::fromHex("4b504d52"
                                              "00000012"
                                              "00000bbd"
                                              "00000001"
                                              "0002"
                                              "0000")
        + body;
    // The checksum covers all that stands before it, 20 head bytes plus 10 of body, and is stored
    // at offset 30.
    const quint32 crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(expected.constData()), 30));
    expected.append(4, '\0');
    qToBigEndian<quint32>(crc, reinterpret_cast<uchar *>(expected.data()) + 30);
    QCOMPARE(QByteArray(frame.data(), int(frame.size())), expected);
}

void tst_HvComFrame::emptyBodyGivesTwentyFourBytes()
{
    const hvcom::Frame frame = hvcom::buildFrame(100, 0, nullptr, 0, nullptr, 0);
    QCOMPARE(frame.size(), size_t(24));
    QCOMPARE(qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(frame.data()) + 4), 8u);
}

void tst_HvComFrame::builtFrameMatchesPeerEncoding()
{
    // The test peer encodes independently; both must agree, extension included.
    const QByteArray ext("EXT42"), body(300, 'b');
    // The values test sign and width: a negative type, flags with the top bit set, and a length of
    // 8 + 5 + 300 = 313, which needs more than one byte.
    const hvcom::Frame frame
        = hvcom::buildFrame(-7, 0x8002, ext.constData(), qint16(ext.size()), body.constData(), body.size());
    QCOMPARE(QByteArray(frame.data(), int(frame.size())), vextest::encodeFrame(-7, body, 0x8002, ext));
}

// What is left after the socket took part of a frame: the head, the body and the checksum may each be cut.
void tst_HvComFrame::restOfAFrameFromAnyOffset()
{
    const QByteArray body = "a body of some length";
    const QByteArray ext = "xyz";
    hvcom::FrameParts parts;
    hvcom::prepareFrame(parts, 3005, 2, ext.constData(), qint16(ext.size()), body.constData(), body.size());
    const QByteArray whole = vextest::encodeFrame(3005, body, 2, ext);
    QCOMPARE(parts.size(), size_t(whole.size()));
    // The loop runs one past the end: at 48 and 49 nothing is left, and both flatten() and mid()
    // must give an empty result.
    for (int offset = 0; offset <= whole.size() + 1; ++offset) {
        const hvcom::Frame rest = parts.flatten(size_t(offset));
        QVERIFY2(QByteArray(rest.data(), int(rest.size())) == whole.mid(offset), qPrintable(QString::number(offset)));
    }

    // Reuses the same parts object, so leftovers of the previous frame's extension or body would
    // show up here.
    hvcom::prepareFrame(parts, 3006, 0, nullptr, 0, nullptr, 0); // no body: head and checksum only
    const QByteArray empty = vextest::encodeFrame(3006, QByteArray(), 0);
    for (int offset = 0; offset <= empty.size(); ++offset) {
        const hvcom::Frame rest = parts.flatten(size_t(offset));
        QVERIFY2(QByteArray(rest.data(), int(rest.size())) == empty.mid(offset), qPrintable(QString::number(offset)));
    }
}

void tst_HvComFrame::reassembly_data()
{
    using vextest::encodeFrame;
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<int>>("chunks");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<QByteArray>>("bodies");
    QTest::addColumn<quint64>("missingAfter");

    const QByteArray a = encodeFrame(100, "alpha", 2), b = encodeFrame(200, "bravo"), c = encodeFrame(300, "charlie");
    const QByteArray d = encodeFrame(400, QByteArray(50, 'd'));

    QTest::newRow("one byte per chunk delivers once, whole")
        << a << QList<int> { 1 } << QList<int> { 100 } << QList<QByteArray> { "alpha" } << quint64(0);
    // The first chunk is 29 + 29 + 31 + 10 = 99 bytes, three whole frames and ten bytes of the
    // fourth's head. The body of d starts at 20, hence mid(20, 50).
    QTest::newRow("three frames in one chunk, the fourth completes in the next")
        << a + b + c + d << QList<int> { a.size() + b.size() + c.size() + 10, 1000 }
        << QList<int> { 100, 200, 300, 400 } << QList<QByteArray> { "alpha", "bravo", "charlie", d.mid(20, 50) }
        << quint64(0);
    // Seven bytes end inside the length field, so the frame size is still unknown and the missing
    // count stays 0.
    QTest::newRow("chunk ending inside the header waits")
        << a.left(7) << QList<int> { 7 } << QList<int> {} << QList<QByteArray> {} << quint64(0);
    // a is 16 + 8 + 5 = 29 bytes, so 14 are missing after the first 15.
    QTest::newRow("chunk ending inside a frame keeps the missing count")
        << a.left(15) << QList<int> { 15 } << QList<int> {} << QList<QByteArray> {} << quint64(a.size() - 15);
    QTest::newRow("extension of 5 bytes is skipped")
        << encodeFrame(100, "body", 0, "12345") << QList<int> { 3 } << QList<int> { 100 }
        << QList<QByteArray> { "body" } << quint64(0);
    QTest::newRow("type 99 is dropped, 100 delivered")
        << encodeFrame(99, "x") + encodeFrame(100, "y") << QList<int> { 64 } << QList<int> { 100 }
        << QList<QByteArray> { "y" } << quint64(0);
    QTest::newRow("negative type is dropped")
        << encodeFrame(-5, "x") << QList<int> { 64 } << QList<int> {} << QList<QByteArray> {} << quint64(0);
    // The fifth argument writes this extension length into the head although no extension is
    // given. 0xFFFF is -1 as a signed 16-bit number and 65535 as an unsigned one, and under
    // neither reading may a body be delivered.
    QTest::newRow("extension length 0xFFFF drops a frame with room for a body")
        << encodeFrame(100, "body", 0, QByteArray(), 0xFFFF) + b << QList<int> { 64 } << QList<int> { 200 }
        << QList<QByteArray> { "bravo" } << quint64(0);
    // Only the fourth magic byte differs, which catches a check of just the first three. The
    // length field is intact, so the next frame's start can still be found.
    QByteArray badMagic = a;
    badMagic[3] = 'X';
    QTest::newRow("wrong last magic byte is dropped, the next frame still delivered")
        << badMagic + b << QList<int> { 1000 } << QList<int> { 200 } << QList<QByteArray> { "bravo" } << quint64(0);
    QByteArray badCrc = a;
    // XOR with a non-zero value always changes the byte, so the checksum surely differs; delivery
    // must not depend on it.
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x55);
    QTest::newRow("wrong checksum is still delivered")
        << badCrc << QList<int> { 1000 } << QList<int> { 100 } << QList<QByteArray> { "alpha" } << quint64(0);
    QTest::newRow("empty body is dropped") << encodeFrame(100, QByteArray()) + c << QList<int> { 1000 }
                                           << QList<int> { 300 } << QList<QByteArray> { "charlie" } << quint64(0);
    // These take 16, 19 and 23 bytes and arrive five at a time. Each must be skipped by exactly 16
    // + length, or the start of b is missed.
    QTest::newRow("length below 8 is consumed and dropped")
        << shortFrame(0) + shortFrame(3) + shortFrame(7) + b << QList<int> { 5 } << QList<int> { 200 }
        << QList<QByteArray> { "bravo" } << quint64(0);
    QTest::newRow("extension that fills the whole length leaves no body")
        << withLength(encodeFrame(100, QByteArray(), 0, "xyz"), 8 + 3) + b << QList<int> { 1000 } << QList<int> { 200 }
        << QList<QByteArray> { "bravo" } << quint64(0);
    const QByteArray big = encodeFrame(500, QByteArray(3000, 'e')), small = encodeFrame(600, "f");
    const QByteArray bigger = encodeFrame(700, QByteArray(5000, 'g'));
    QTest::newRow("a buffer kept from a longer frame shows none of its bytes")
        << big + small + bigger + small << QList<int> { 7 } << QList<int> { 500, 600, 700, 600 }
        << QList<QByteArray> { QByteArray(3000, 'e'), "f", QByteArray(5000, 'g'), "f" } << quint64(0);
    // The first chunk holds a and 100 bytes of big. The second ends big, holds b and small whole,
    // and has room for the first 100 bytes of bigger, so whole and cut frames alternate.
    QTest::newRow("whole frames read in place between frames cut by chunks")
        << a + big + b + small + bigger << QList<int> { a.size() + 100, big.size() + b.size() + small.size(), 1000 }
        << QList<int> { 100, 500, 200, 600, 700 }
        << QList<QByteArray> { "alpha", QByteArray(3000, 'e'), "bravo", "f", QByteArray(5000, 'g') } << quint64(0);
    QTest::newRow("extension length beyond the frame is dropped, stream goes on")
        << encodeFrame(100, "abc", 0, QByteArray(), 500) + b << QList<int> { 2 } << QList<int> { 200 }
        << QList<QByteArray> { "bravo" } << quint64(0);
}

void tst_HvComFrame::reassembly()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<int>, chunks);
    QFETCH(QList<int>, types);
    QFETCH(QList<QByteArray>, bodies);
    QFETCH(quint64, missingAfter);

    FrameAssembler assembler;
    const QList<Delivered> got = feedInChunks(assembler, stream, chunks);
    QList<int> gotTypes;
    QList<QByteArray> gotBodies;
    for (const Delivered &f : got) {
        gotTypes << f.type;
        gotBodies << f.body;
    }
    QCOMPARE(gotTypes, types);
    QCOMPARE(gotBodies, bodies);
    QCOMPARE(quint64(assembler.missingBytes()), missingAfter);
    if (!got.isEmpty() && got.first().type == 100 && got.first().body == "alpha")
        QCOMPARE(got.first().flags, quint16(2));
}

void tst_HvComFrame::oversizedLengthIsRefused_data()
{
    QTest::addColumn<quint64>("cap");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<bool>("refused");

    QTest::newRow("length near 2^32 with the default cap")
        << quint64(hvcom::kDefaultMaxFrameSize) << 0xFFFFFFF0u << true;
    // 0xFFFFFFFF + 16 would wrap to 15 in 32 bits and slip under the cap.
    QTest::newRow("length 2^32 - 1 does not wrap") << quint64(hvcom::kDefaultMaxFrameSize) << 0xFFFFFFFFu << true;
    // The cap applies to the whole frame, not to the length field: 16 + 1009 = 1025 is refused, 16
    // + 1008 = 1024 is accepted.
    QTest::newRow("just above a small cap") << quint64(1024) << quint32(1024 - 16 + 1) << true;
    QTest::newRow("exactly the cap is accepted") << quint64(1024) << quint32(1024 - 16) << false;
}

void tst_HvComFrame::oversizedLengthIsRefused()
{
    QFETCH(quint64, cap);
    QFETCH(quint32, length);
    QFETCH(bool, refused);

    FrameAssembler assembler(cap);
    // Twelve bytes reach to the end of the type field, enough to judge the length before any body
    // has arrived.
    const QByteArray header = withLength(vextest::encodeFrame(100, "x").left(12), length);
    bool tooLong = false;
    feedInChunks(assembler, header, { 12 }, &tooLong);
    QCOMPARE(tooLong, refused);
    if (refused) {
        QCOMPARE(quint64(assembler.refusedLength()), quint64(length));
        QCOMPARE(quint64(assembler.missingBytes()), quint64(0));
    } else {
        // The whole frame is 16 + length bytes; less the 12 already fed, length + 4 remain, here
        // 1012.
        QCOMPARE(quint64(assembler.missingBytes()), quint64(length) + 4);
    }
}

// The frame checksum must stay zlib's CRC-32 whatever computes it: lengths around the widths the fast paths fold
// at, random bytes, a start that is not aligned, and a value carried over from an earlier piece.
void tst_HvComFrame::checksumIsZlibCrc32_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("offset"); // of the data in its buffer
    QTest::addColumn<int>("split"); // first piece's length, the rest continues from its value; -1: one piece
    for (const int length : { 0, 1, 15, 16, 63, 64, 4095, 65537 }) {
        QTest::addRow("%d bytes", length) << length << 0 << -1;
        QTest::addRow("%d bytes unaligned", length) << length << 3 << -1;
        // Lengths 0 and 1 give a split of 0, an empty first piece; that is why one piece is marked
        // by -1 and not by 0.
        QTest::addRow("%d bytes in two pieces", length) << length << 1 << length / 3;
    }
}

void tst_HvComFrame::checksumIsZlibCrc32()
{
    QFETCH(int, length);
    QFETCH(int, offset);
    QFETCH(int, split);

    QByteArray buffer(offset + length, Qt::Uninitialized);
    // Seeded from the row's own numbers, so a failing row sees the same bytes in each run.
    QRandomGenerator random(quint32(length * 7 + offset));
    for (char &c : buffer)
        c = char(random.bounded(256));
    const char *data = buffer.constData() + offset;
    const auto zlibCrc = quint32(crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data), size_t(length)));

    quint32 crc = 0;
    if (split < 0) {
        crc = hvcom::frameCrc32(0, data, size_t(length));
    } else {
        crc = hvcom::frameCrc32(0, data, size_t(split));
        crc = hvcom::frameCrc32(crc, data + split, size_t(length - split));
    }
    QCOMPARE(crc, zlibCrc);
}

QTEST_GUILESS_MAIN(tst_HvComFrame)
#include "tst_HvComFrame.moc"
