#include "RecentTexts.h"

#include <QtTest>

#include <cstring>
#include <string>

namespace {

template <std::size_t N> void put(char (&member)[N], const QByteArray &bytes)
{
    std::memset(member, 0, N);
    std::memcpy(member, bytes.constData(), std::min<std::size_t>(N, std::size_t(bytes.size())));
}

} // namespace

class tst_RecentTexts : public QObject
{
    Q_OBJECT

private slots:
    // The shared string is exactly the one the record text makes, whatever was looked up before it.
    void sameAsTheRecordText_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("plain account") << QByteArray("100200300400") << QByteArray("A100000001");
        QTest::newRow("a prefix of the text before it") << QByteArray("1002003004") << QByteArray("100200300400");
        QTest::newRow("full width without a NUL") << QByteArray("1234567890123456") << QByteArray("600000");
        QTest::newRow("Chinese and a cut sequence") << QByteArray("\xe4\xb8\xad\xe6") << QByteArray("\xe6\x96\x87");
        QTest::newRow("longer than a slot") << QByteArray(60, 'x') << QByteArray(47, 'y');
        QTest::newRow("the separator inside a part") << QByteArray("x.y") << QByteArray("z");
    }
    void sameAsTheRecordText()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        char a[64];
        char b[16];
        put(a, first);
        put(b, second);
        for (int round = 0; round < 2; ++round) { // a miss, then a hit
            const QString text = RecentTexts::of(a);
            QCOMPARE(text, RecordText::toQString(a));
            QCOMPARE(text.isNull(), RecordText::toQString(a).isNull());
            QCOMPARE(RecentTexts::of(b), RecordText::toQString(b));
            QCOMPARE(
                RecentTexts::joined(a, '.', b), RecordText::toQString(a) + QLatin1Char('.') + RecordText::toQString(b));
        }
    }

    // Far more texts than slots, looked up over and over in two orders: a slot taken by another text never
    // answers for the one that had it before.
    void manyTextsNeverMixUp()
    {
        char member[16];
        for (int pass = 0; pass < 3; ++pass) {
            for (int i = 0; i < 600; ++i) {
                const int n = pass == 1 ? 599 - i : (i * 7) % 600;
                put(member, QByteArray::number(100200300 + n));
                QCOMPARE(RecentTexts::of(member), QString::number(100200300 + n));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_RecentTexts)
#include "tst_recenttexts.moc"
