/*
 * Checks how RecordText puts text into fixed-width char members and reads it back. The
 * table-driven tests fix the rules for text that does not fit: surrounding blanks go first, then
 * the rest is cut without splitting a UTF-8 character, and a terminating NUL has its place within
 * the width. The single tests cover what surrounds the text: the bytes after it, a null source,
 * and a member that holds no NUL.
 */
#include "RecordText.h"

#include <QByteArray>
#include <QtTest>

#include <cstring>

class tst_RecordText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with the slot of the same name plus _data, and runs the test once for
    // each row added there. Renaming one without the other breaks the pair.
    void fill_data();
    void fill();
    void smallerLimit_data();
    void smallerLimit();
    void tailIsZeroedOverOldContent();
    void nullTextGivesEmptyMember();
    void readingStopsAtTheWidth();
};

namespace {

// Stops at the first NUL, so rows with a NUL inside the text build their QByteArray with an
// explicit length instead.
QByteArray bytes(const char *text)
{
    return QByteArray(text);
}

// U+00E9 (2 bytes), U+4E2D (3 bytes), U+1F600 (4 bytes).
const QByteArray two = QByteArray::fromHex("c3a9");
const QByteArray three = QByteArray::fromHex("e4b8ad");
const QByteArray four = QByteArray::fromHex("f09f9880");

} // namespace

void tst_RecordText::fill_data()
{
    // Every row fills a char[8] member: at most 7 bytes are kept.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty text stays empty") << QByteArray() << QByteArray();
    QTest::newRow("short ASCII is kept whole") << bytes("abc") << bytes("abc");
    QTest::newRow("ASCII of exactly width - 1 fits") << bytes("abcdefg") << bytes("abcdefg");
    QTest::newRow("ASCII one byte too long loses its last byte") << bytes("abcdefgh") << bytes("abcdefg");
    QTest::newRow("long ASCII is cut at width - 1") << bytes("abcdefghijklmnop") << bytes("abcdefg");
    QTest::newRow("text stops at its first NUL") << QByteArray("ab\0cd", 5) << bytes("ab");
    // A gateway pads a text to the width of its own field, which may be wider than the member.
    QTest::newRow("padded on the left past the width keeps the text") << bytes("     abc") << bytes("abc");
    // 9 bytes come in, over the limit of 7, but 6 are left once the blanks are gone, so no letter
    // is lost.
    QTest::newRow("padded on the right past the width keeps the text") << bytes("abcdef   ") << bytes("abcdef");
    QTest::newRow("tabs and blanks on both sides past the width go") << bytes("\t abc \t\t") << bytes("abc");
    // 13 bytes come in and 10 are left after trimming, still over 7, so the cut follows the
    // trimming. Cutting first would keep only "abcde".
    QTest::newRow("a text still too long once its blanks are gone is cut")
        << bytes("  abcdefghij ") << bytes("abcdefg");
    QTest::newRow("blanks of a text that fits stay") << bytes(" ab ") << bytes(" ab ");
    // 11 bytes are passed, but the text ends at the NUL after 4. Whether it fits is judged by
    // those 4, so the blanks are not trimmed.
    QTest::newRow("blanks before the NUL that ends a text that fits stay")
        << QByteArray(" ab \0      ", 11) << bytes(" ab ");

    QTest::newRow("2-byte character ending exactly at the limit is kept")
        << bytes("abcde") + two << bytes("abcde") + two;
    // 6 + 2 = 8 bytes, so the limit of 7 falls inside the character and the result goes back to 6.
    QTest::newRow("2-byte character straddling the limit is dropped whole")
        << bytes("abcdef") + two << bytes("abcdef");
    QTest::newRow("3-byte character ending exactly at the limit is kept")
        << bytes("abcd") + three + bytes("x") << bytes("abcd") + three;
    QTest::newRow("3-byte character with one byte inside is dropped")
        << bytes("abcdef") + three << bytes("abcdef");
    QTest::newRow("3-byte character with two bytes inside is dropped")
        << bytes("abcde") + three << bytes("abcde");
    QTest::newRow("4-byte character with one byte inside is dropped")
        << bytes("abcdef") + four << bytes("abcdef");
    QTest::newRow("4-byte character with two bytes inside is dropped")
        << bytes("abcde") + four << bytes("abcde");
    QTest::newRow("4-byte character with three bytes inside is dropped")
        << bytes("abcd") + four << bytes("abcd");
    QTest::newRow("4-byte character ending exactly at the limit is kept")
        << bytes("abc") + four + bytes("yz") << bytes("abc") + four;
    // 9 bytes: the limit of 7 leaves one byte of the third character, so the result is 6.
    QTest::newRow("only whole Chinese characters are kept")
        << three + three + three << three + three;
    QTest::newRow("second of two 4-byte characters straddles and is dropped") << four + four << four;

    // Stepping back over continuation bytes until another kind of byte is met would lose the "g"
    // here. With no lead byte to complete, the cut stays at 7.
    QTest::newRow("invalid: stray continuation bytes at the cut are cut at the width")
        << bytes("abcdefg") + QByteArray::fromHex("8080") << bytes("abcdefg");
    QTest::newRow("invalid: a run of continuation bytes is cut at the width")
        << QByteArray::fromHex("80808080808080808080") << QByteArray::fromHex("80808080808080");
    // The byte after the cut is a continuation byte, yet the character before it is already
    // complete at 5 + 2 = 7 bytes and must not be dropped.
    QTest::newRow("invalid: complete 2-byte character followed by a stray byte keeps the character")
        << bytes("abcde") + two + QByteArray::fromHex("80") << bytes("abcde") + two;
    QTest::newRow("invalid: 0xFF bytes are copied as they come")
        << QByteArray::fromHex("ffffffffffffffffff") << QByteArray::fromHex("ffffffffffffff");
    // The broken sequence lies well before the cut, which shows that the text is not validated: 7
    // of its 9 bytes are kept.
    QTest::newRow("invalid: a lead byte before ASCII is copied as it comes")
        << bytes("ab") + QByteArray::fromHex("e4") + bytes("cdefgh") << bytes("ab") + QByteArray::fromHex("e4")
               + bytes("cdef");
}

void tst_RecordText::fill()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, expected);

    // Left uninitialised, so the comparison below, which reads up to the first NUL, relies on fill
    // having written one.
    char member[8];
    RecordText::fill(member, source.constData(), static_cast<std::size_t>(source.size()));
    QCOMPARE(QByteArray(member), expected);
    QCOMPARE(member[sizeof(member) - 1], '\0');

    // The std::string overload behaves the same.
    char again[8];
    // The explicit size carries an embedded NUL into the string, so that row tests this overload
    // too.
    RecordText::fill(again, std::string(source.constData(), static_cast<std::size_t>(source.size())));
    QCOMPARE(QByteArray(again), expected);
}

void tst_RecordText::smallerLimit_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("expectedLength");

    QTest::newRow("200-byte text keeps 127 bytes") << QByteArray(200, 'e') << 127 << 127;
    QTest::newRow("text shorter than the limit is whole") << QByteArray(100, 'e') << 127 << 100;
    // 180 bytes: the 43rd character would end at 129, past 127, so the text stops at 42 * 3 = 126.
    QTest::newRow("Chinese text is cut below the limit on a boundary")
        << three.repeated(60) << 127 << 126; // 42 whole characters
    QTest::newRow("a character wider than the limit leaves the member empty") << three << 2 << 0;
    // One byte of the 256 is kept for the NUL, hence 255.
    QTest::newRow("a limit above the width is bounded by the width") << QByteArray(300, 'e') << 1000 << 255;
}

void tst_RecordText::smallerLimit()
{
    QFETCH(QByteArray, source);
    QFETCH(int, maxBytes);
    QFETCH(int, expectedLength);

    char member[256];
    RecordText::fill(member, source.constData(), static_cast<std::size_t>(source.size()),
                     static_cast<std::size_t>(maxBytes));
    QCOMPARE(int(RecordText::length(member)), expectedLength);
    // Comparing with a plain prefix works because no row here has blanks to trim or a NUL inside.
    QCOMPARE(QByteArray(member), source.left(expectedLength));
}

void tst_RecordText::tailIsZeroedOverOldContent()
{
    char member[16];
    // The non-zero filling makes any byte that fill leaves alone show up. The comparison takes all
    // 16 bytes, 3 of text and 13 of zero, not just those up to the first NUL.
    std::memset(member, 'Z', sizeof(member));
    RecordText::fill(member, "abc");
    QCOMPARE(QByteArray(member, sizeof(member)), QByteArray("abc") + QByteArray(13, '\0'));
}

void tst_RecordText::nullTextGivesEmptyMember()
{
    char member[4] = {'x', 'y', 'z', 'w'};
    // The cast gives the null a type, so it is passed as a C string.
    RecordText::fill(member, static_cast<const char *>(nullptr));
    QCOMPARE(QByteArray(member, 4), QByteArray(4, '\0'));
}

void tst_RecordText::readingStopsAtTheWidth()
{
    // A member that holds no NUL (written by hand, not by fill) is read up to its width only.
    char member[4] = {'a', 'b', 'c', 'd'};
    // An ordinary C string read would run past the array here, as nothing in it ends the text.
    QCOMPARE(RecordText::toStdString(member), std::string("abcd"));
    // The width is only an upper bound: the first NUL ends the text, so the "c" behind it is not
    // read.
    char shorter[4] = {'a', 0, 'c', 0};
    QCOMPARE(RecordText::toStdString(shorter), std::string("a"));
}

// Runs the tests without a GUI application. The moc file has to be included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_RecordText)
#include "tst_RecordText.moc"
