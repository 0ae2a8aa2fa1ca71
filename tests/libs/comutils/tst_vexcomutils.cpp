/*
 * Checks the 64-bit ids that VexComUtils hands out, the seed in their top bits, and its
 * digit-grouping and Chinese number texts. The id cases compute their expected values with
 * layout() and drive a private Utils through a ManualClock, so milliseconds, set-backs and
 * midnight are chosen rather than waited for; the thread case keeps the default clock. Qt Test
 * runs a slot once per row of its _data partner. Utils and clock are locals of each test, so no
 * case depends on what an earlier one left behind.
 */
#include "VexComUtils.h"

#include <QSet>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>

namespace {

// A private instance per test, so that the process-wide one keeps the wall clock.
class Utils : public VexComUtils
{
};

// A clock whose readings the test sets.
struct ManualClock
{
    // Held by shared pointer because the closure from fn() lives on inside a Utils that may be
    // declared before the clock and so destroyed after it. It is atomic so that a reading may be
    // taken on another thread than the one calling set().
    std::shared_ptr<std::atomic<qint64>> now = std::make_shared<std::atomic<qint64>>(0);
    VexComUtils::MsecClock fn() const
    {
        // Copied to a local so that the lambda captures the pointer itself and not this; the
        // closure then stays valid without the ManualClock.
        auto shared = now;
        return [shared] { return shared->load(); };
    }
    void set(qint64 ms) { now->store(ms); }
};

// Seed in bits 63-40, milliseconds from bit 12 up, counter in bits 11-0. The shift drops whatever
// the seed has above 24 bits. The parts are added, not or-ed, so a counter of 4096 carries:
// layout(0, 500, 4096) equals layout(0, 501, 0).
quint64 layout(quint64 seedBits, quint64 ms, quint64 counter)
{
    return (seedBits << 40) + (ms << 12) + counter;
}

} // namespace

class tst_VexComUtils : public QObject
{
    Q_OBJECT

private slots:
    void singleton();
    void idLayout_data();
    void idLayout();
    void idSequence_data();
    void idSequence();
    void idsNeverRepeatAcrossOverflowAndSetBack();
    void idsUniqueAcrossThreads();
    void seedSignExtends();
    void seedFromFundAccount_data();
    void seedFromFundAccount();
    void addSpaceToIntStr_data();
    void addSpaceToIntStr();
    void addSpaceToDoubleStr_data();
    void addSpaceToDoubleStr();
    void convertQtyToChinese_data();
    void convertQtyToChinese();
};

void tst_VexComUtils::singleton()
{
    QCOMPARE(VexComUtils::GetInstance(), VexComUtils::GetInstance());
    QVERIFY(VexComUtils::GetInstance()->GetClientSeqID() != VexComUtils::GetInstance()->GetClientSeqID());
}

void tst_VexComUtils::idLayout_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<quint64>("expected");

    QTest::newRow("seed 0 carries 0 on top") << 0 << qint64(1000) << layout(0, 1000, 0);
    QTest::newRow("seed in bits 63-40") << 0x123456 << qint64(1) << layout(0x123456, 1, 0);
    QTest::newRow("seed above 2^24 keeps its low 24 bits")
        << (0x7F000000 | 0xABCDEF) << qint64(5) << layout(0xABCDEF, 5, 0);
    // Converted to 64 bits, -1 is all ones, and the shift by 40 leaves 0xFFFFFF on top with zeros
    // below.
    QTest::newRow("seed -1 fills bits 63-40") << -1 << qint64(0) << layout(0xFFFFFF, 0, 0);
    // 86399999 is below 2^27, so shifted by 12 it ends at bit 38 at the latest. Bit 39 therefore
    // stays clear between time and seed for each time of day.
    QTest::newRow("last millisecond of the day leaves bit 39 clear") << 1 << qint64(86399999) << layout(1, 86399999, 0);
}

void tst_VexComUtils::idLayout()
{
    QFETCH(int, seed);
    QFETCH(qint64, ms);
    QFETCH(quint64, expected);

    Utils utils;
    ManualClock clock;
    clock.set(ms);
    utils.setClock(clock.fn());
    utils.Init(seed);
    const quint64 id = utils.GetClientSeqID();
    QCOMPARE(id, expected);
    QCOMPARE(id & (quint64(1) << 39), quint64(0));
}

void tst_VexComUtils::idSequence_data()
{
    QTest::addColumn<QList<qint64>>("readings");
    QTest::addColumn<QList<quint64>>("expected"); // millisecond field << 12 + counter

    QTest::newRow("same millisecond counts up by one") << QList<qint64> { 500, 500,
        500 } << QList<quint64> { layout(0, 500, 0), layout(0, 500, 1), layout(0, 500, 2) };
    QTest::newRow("next millisecond restarts the counter") << QList<qint64> { 500, 500,
        501 } << QList<quint64> { layout(0, 500, 0), layout(0, 500, 1), layout(0, 501, 0) };
    // 400 lies behind the last id's 500, so the reading is ignored and the counter goes on to 1
    // and 2. Once the clock passes 500 again, its reading counts and the counter restarts.
    QTest::newRow("clock set back keeps counting from the last id") << QList<qint64> { 500, 400, 400,
        501 } << QList<quint64> { layout(0, 500, 0), layout(0, 500, 1), layout(0, 500, 2), layout(0, 501, 0) };
    // The drop from 86399999 to 0 is handled like a clock set back: the ids stay in the old day's
    // last millisecond and count up.
    QTest::newRow("midnight does not repeat the day's ids") << QList<qint64> { 86399999, 0,
        1 } << QList<quint64> { layout(0, 86399999, 0), layout(0, 86399999, 1), layout(0, 86399999, 2) };
    // The expected first id is the number 0 itself, so an implementation may not treat "last id is
    // 0" as an id already given out.
    QTest::newRow("first id at midnight sharp has counter 0")
        << QList<qint64> { 0, 0 } << QList<quint64> { layout(0, 0, 0), layout(0, 0, 1) };
}

void tst_VexComUtils::idSequence()
{
    QFETCH(QList<qint64>, readings);
    QFETCH(QList<quint64>, expected);

    // Without a call to Init the seed is 0, which is why the expected values have nothing in their
    // top bits.
    Utils utils;
    ManualClock clock;
    utils.setClock(clock.fn());
    for (int i = 0; i < readings.size(); ++i) {
        clock.set(readings.at(i));
        QCOMPARE(utils.GetClientSeqID(), expected.at(i));
    }
}

// Walks one generator through a full counter, a clock set back and a jump ahead. Ids must rise
// strictly, which is stronger than being unique, and the seed must survive the carries.
void tst_VexComUtils::idsNeverRepeatAcrossOverflowAndSetBack()
{
    Utils utils;
    utils.Init(7);
    ManualClock clock;
    utils.setClock(clock.fn());

    QSet<quint64> seen;
    // The first id must already exceed this 0; the seed 7 in its top bits sees to that.
    quint64 previous = 0;
    auto take = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const quint64 id = utils.GetClientSeqID();
            QVERIFY2(!seen.contains(id), qPrintable(QString::number(id)));
            QVERIFY(id > previous);
            QCOMPARE(id >> 40, quint64(7));
            seen.insert(id);
            previous = id;
        }
    };

    clock.set(1000);
    // Uses up counters 0 to 4095 of millisecond 1000.
    take(4096);
    // The 4097th id of a millisecond carries into the next one instead of taking its first id.
    QCOMPARE(utils.GetClientSeqID(), layout(7, 1001, 0));
    // This id was drawn outside take(), so it is recorded by hand; otherwise a repeat of it in the
    // next round would go unnoticed.
    previous = layout(7, 1001, 0);
    seen.insert(previous);
    clock.set(1001);
    // The clock has now reached the millisecond the carry had borrowed, so these ids must continue
    // at 1001 with counters 1 to 10 and not start again at 0.
    take(10);
    clock.set(900); // set back
    // Counting goes on from 1001/10 with the clock behind. 5000 more ids carry once more: 10 +
    // 5000 - 4096 leaves the last one at 1002/914.
    take(5000);
    // 5000 is ahead of the borrowed 1002, so the clock takes over again and the counter restarts
    // at 0.
    clock.set(5000);
    QCOMPARE(utils.GetClientSeqID(), layout(7, 5000, 0));
}

void tst_VexComUtils::idsUniqueAcrossThreads()
{
    Utils utils;
    const int perThread = 20000;
    // Captures utils by reference, so the four runs contend for one generator. Each collects into
    // its own vector, which needs no lock.
    auto draw = [&utils, perThread] {
        QVector<quint64> ids;
        ids.reserve(perThread);
        for (int i = 0; i < perThread; ++i)
            ids.append(utils.GetClientSeqID());
        return ids;
    };
    QList<QFuture<QVector<quint64>>> futures;
    for (int t = 0; t < 4; ++t)
        futures.append(QtConcurrent::run(draw));
    QSet<quint64> all;
    for (auto &future : futures) {
        // result() blocks until that run has finished, so no draw is still using utils when the
        // function returns.
        for (quint64 id : future.result())
            all.insert(id);
    }
    // A set drops duplicates, so one repeated id among the 80000 would make it smaller.
    QCOMPARE(all.size(), 4 * perThread);
}

// GetSeed returns the full 64-bit value after Init, so -5 reads as 0xFFFFFFFFFFFFFFFB; the cut to
// 24 bits shows up in the ids.
void tst_VexComUtils::seedSignExtends()
{
    Utils utils;
    QCOMPARE(utils.GetSeed(), quint64(0));
    utils.Init(-5);
    QCOMPARE(utils.GetSeed(), quint64(0xFFFFFFFFFFFFFFFBull));
    utils.Init(42);
    QCOMPARE(utils.GetSeed(), quint64(42));
}

void tst_VexComUtils::seedFromFundAccount_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<quint64>("seed"); // as GetSeed reads it afterwards; 99 is the seed before

    QTest::newRow("small account") << "12345" << true << quint64(12345);
    // 123456789012 is 0x1CBE991A14, so 0x991A14 remains. Unlike after Init, GetSeed itself already
    // shows the 24-bit value here.
    QTest::newRow("account above 32 bits keeps its low 24 bits")
        << "123456789012" << true << quint64(123456789012ull & 0xFFFFFF);
    // 2^64 - 1 is the largest account accepted, so the text has to be read as unsigned.
    QTest::newRow("account above 63 bits") << "18446744073709551615" << true << quint64(0xFFFFFF);
    QTest::newRow("blanks around are ignored") << " 42 " << true << quint64(42);
    QTest::newRow("empty text is refused") << "" << false << quint64(99);
    QTest::newRow("letters are refused") << "10086abc" << false << quint64(99);
    QTest::newRow("beyond 64 bits is refused") << "123456789012345678901234" << false << quint64(99);
}

void tst_VexComUtils::seedFromFundAccount()
{
    QFETCH(QString, account);
    QFETCH(bool, accepted);
    QFETCH(quint64, seed);

    Utils utils;
    // A known seed set beforehand shows that a refused account leaves the old one in force, in
    // GetSeed and in the ids alike.
    utils.Init(99);
    QCOMPARE(utils.InitFromFundAccount(account), accepted);
    QCOMPARE(utils.GetSeed(), seed);
    ManualClock clock;
    utils.setClock(clock.fn());
    QCOMPARE(utils.GetClientSeqID() >> 40, seed & 0xFFFFFF);
}

void tst_VexComUtils::addSpaceToIntStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("groupSize");
    QTest::addColumn<QString>("expected");

    QTest::newRow("groups of three") << "1234567" << 3 << "1 234 567";
    // The sign is not counted as a digit: 1234567 splits from the right into 4567 and 123, and the
    // minus goes back in front.
    QTest::newRow("negative, groups of four") << "-1234567" << 4 << "-123 4567";
    QTest::newRow("leftmost group holds the rest") << "12345" << 4 << "1 2345";
    // The digits divide evenly here, so no space may appear before the first group.
    QTest::newRow("exact multiple") << "12345678" << 4 << "1234 5678";
    QTest::newRow("no longer than a group") << "1234" << 4 << "1234";
    QTest::newRow("lone minus sign") << "-" << 3 << "-";
    QTest::newRow("empty text") << "" << 3 << "";
    QTest::newRow("group size 0 leaves digits") << "-1234567" << 0 << "-1234567";
    QTest::newRow("negative group size leaves digits") << "1234567" << -2 << "1234567";
    QTest::newRow("group size 1") << "123" << 1 << "1 2 3";
}

void tst_VexComUtils::addSpaceToIntStr()
{
    QFETCH(QString, text);
    QFETCH(int, groupSize);
    QFETCH(QString, expected);
    QCOMPARE(VexComUtils::addSpaceToIntStr(text, groupSize), expected);
}

void tst_VexComUtils::addSpaceToDoubleStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("groupSize");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fraction is never grouped") << "1234567.891" << 3 << "1 234 567.891";
    QTest::newRow("empty fraction kept") << "1234." << 3 << "1 234.";
    // The text is split at the dots: the first piece is grouped, the second is kept as it is, the
    // third is lost.
    QTest::newRow("pieces after the second dropped") << "1.2.3" << 3 << "1.2";
    QTest::newRow("lone dot") << "." << 3 << ".";
    QTest::newRow("no dot groups as an integer") << "-1234567" << 4 << "-123 4567";
    QTest::newRow("negative decimal") << "-12345.50" << 4 << "-1 2345.50";
    QTest::newRow("group size 0 returns the text") << "1234567" << 0 << "1234567";
    QTest::newRow("group size below 0 returns the text") << "1234.5678" << -1 << "1234.5678";
}

void tst_VexComUtils::addSpaceToDoubleStr()
{
    QFETCH(QString, text);
    QFETCH(int, groupSize);
    QFETCH(QString, expected);
    QCOMPARE(VexComUtils::addSpaceToDoubleStr(text, groupSize), expected);
}

// The number is read in groups of four digits with the units 万, 亿, 万亿 and 亿亿. For example
// 1234567890123 splits into 1, 2345, 6789 and 0123, and the leading zero of the last group is read
// as 零.
void tst_VexComUtils::convertQtyToChinese_data()
{
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<QString>("expected");

    const QList<QPair<qint64, const char *>> worked = {
        { 0, "零" },
        { 5, "五" },
        { 10, "一十" },
        { 12, "一十二" },
        { 20, "二十" },
        { 105, "一百零五" },
        { 110, "一百一十" },
        { 1001, "一千零一" },
        { 1010, "一千一十" },
        { 1100, "一千一百" },
        { 10001, "一万零一" },
        { 10010, "一万一十" },
        { 100000, "一十万" },
        { 101010, "一十万一千一十" },
        { 100000000, "一亿" },
        { 100010000, "一亿零一万" },
        { 100000001, "一亿零一" },
        { 123456789, "一亿二千三百四十五万六千七百八十九" },
        { 1000000000000, "一万亿" },
        { 1234567890123, "一万亿二千三百四十五亿六千七百八十九万零一百二十三" },
        { 222, "二百二十二" },
    };
    for (const auto &row : worked)
        QTest::newRow(qPrintable(QString::number(row.first))) << row.first << QString::fromUtf8(row.second);

    QTest::newRow("10^16 has a unit for its fifth group") << qint64(10000000000000000) << QStringLiteral("一亿亿");
    QTest::newRow("largest quantity") << std::numeric_limits<qint64>::max()
                                      << QStringLiteral("九百二十二亿亿三千三百七十二万亿零三百六十八亿"
                                                        "五千四百七十七万五千八百零七");
    QTest::newRow("negative reads 负") << qint64(-12) << QStringLiteral("负一十二");
    // The magnitude 9223372036854775808 is one more than a qint64 can hold, so negating the value
    // in that type would overflow. The text ends in 八 where the largest quantity ends in 七.
    QTest::newRow("lowest quantity does not overflow")
        << std::numeric_limits<qint64>::min()
        << QStringLiteral("负九百二十二亿亿三千三百七十二万亿零三百六十八亿五千四百七十七万五千八百零八");
}

void tst_VexComUtils::convertQtyToChinese()
{
    QFETCH(qint64, qty);
    QFETCH(QString, expected);
    QCOMPARE(VexComUtils::convertQtyToChinese(qty), expected);
}

QTEST_GUILESS_MAIN(tst_VexComUtils)
#include "tst_vexcomutils.moc"
