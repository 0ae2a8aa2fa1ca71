/*
 * Tests a container that keeps records per account under an id and splits them into numbered
 * groups. Once a group has taken 256 records it is closed, and new ids go into the open group that
 * follows. The tests fill an account with predictable ids and check what the reads return: one
 * group, one record, all records or the list of ids. Storing takes two callbacks, one that merges
 * an incoming record into the stored one and one that runs afterwards with the outcome; the
 * helpers supply a plain version of both.
 */
#include "internal/PagedFamily.h"

#include <QtTest>

namespace {

struct Rec
{
    QString id;
    int value;
};

// Merge callback for store. For an id already present, returning true leads to the outcome Updated
// and returning false to Kept.
bool replace(Rec &stored, const Rec &incoming)
{
    stored = incoming;
    return true;
}

void noIndex(const Rec &, StoreOutcome) { }

// Padded to four digits, so 7 becomes id0007.
QString idOf(int n)
{
    return QStringLiteral("id%1").arg(n, 4, 10, QLatin1Char('0'));
}

// The ids start from 0 on each call. In a fresh family with the default limit, record n therefore
// lands in group n / 256 at index n % 256: record 299 is in group 1 at index 43. A second call for
// the same account meets ids that are already stored and updates them.
void fill(PagedFamily<Rec> &family, const QString &account, int count, int value = 0)
{
    for (int i = 0; i < count; ++i)
        family.store(account, idOf(i), Rec { idOf(i), value }, replace, noIndex);
}

QStringList idsOf(const QList<Rec> &records)
{
    QStringList ids;
    for (const Rec &r : records)
        ids << r.id;
    return ids;
}

} // namespace

class tst_PagedFamily : public QObject
{
    Q_OBJECT

private slots:
    void groupBoundaries_data();
    void groupBoundaries();
    void openGroupServedEvenWhenEmpty();
    void idsListOpenGroupFirst();
    void updateInClosedGroupStaysInPlace();
    void removeFromEitherGroup();
    void clearedOpenGroupForgetsOnlyItsIds();
    void unknownAccountGivesNothing();
    void familyWithoutGroupLimit();
    void afterRunsWithTheStoredRecord();
};

// The open group is counted only while it holds something. 256 records make one closed group and
// an empty open one, reported as 1; the next record raises the count to 2.
void tst_PagedFamily::groupBoundaries_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("openSize");

    QTest::newRow("255 records stay open") << 255 << 1 << 255;
    QTest::newRow("the 256th closes group 0") << 256 << 1 << 0;
    QTest::newRow("the 257th opens a second group") << 257 << 2 << 1;
    QTest::newRow("513 records: two closed, one open") << 513 << 3 << 1;
}

void tst_PagedFamily::groupBoundaries()
{
    QFETCH(int, records);
    QFETCH(int, groups);
    QFETCH(int, openSize);

    PagedFamily<Rec> family;
    fill(family, QStringLiteral("A"), records);

    QCOMPARE(family.groupCount(QStringLiteral("A")), groups);
    QCOMPARE(family.count(QStringLiteral("A")), records);

    // Integer division gives the number of full groups, 513 / 256 = 2. As groups are numbered from
    // 0, the same value is the index of the open group.
    const unsigned int closedGroups = static_cast<unsigned int>(records / 256);
    for (unsigned int g = 0; g < closedGroups; ++g) {
        QList<Rec> out;
        QVERIFY(family.groupData(QStringLiteral("A"), g, out));
        QCOMPARE(out.size(), 256);
        QCOMPARE(out.first().id, idOf(int(g) * 256));
        QCOMPARE(out.last().id, idOf(int(g) * 256 + 255));
    }
    QList<Rec> open;
    QVERIFY(family.groupData(QStringLiteral("A"), closedGroups, open));
    QCOMPARE(open.size(), openSize);

    // Asking for a group beyond the open one fails and must leave the caller's list alone, whereas
    // a successful call replaces its contents.
    QList<Rec> untouched { Rec { QStringLiteral("keep"), 7 } };
    QVERIFY(!family.groupData(QStringLiteral("A"), closedGroups + 1, untouched));
    QCOMPARE(untouched.size(), 1);
    QCOMPARE(untouched.first().id, QStringLiteral("keep"));
}

// With exactly 256 records groupCount says 1, yet group 1 can be read and is empty. A reader that
// asks for the next group after a full one gets a normal answer with no records.
void tst_PagedFamily::openGroupServedEvenWhenEmpty()
{
    PagedFamily<Rec> family;
    fill(family, QStringLiteral("A"), 256);
    QList<Rec> out { Rec { QStringLiteral("stale"), 0 } };
    QVERIFY(family.groupData(QStringLiteral("A"), 1, out));
    QVERIFY2(out.isEmpty(), "group data replaces the caller's list");

    // Reading all records appends instead.
    QList<Rec> all { Rec { QStringLiteral("mine"), 0 } };
    family.allRecords(QStringLiteral("A"), all);
    QCOMPARE(all.size(), 257);
    QCOMPARE(all.first().id, QStringLiteral("mine"));
}

// 300 records are 256 closed and 300 - 256 = 44 open. The open ones come first, id0256 to id0299
// at positions 0 to 43, and group 0 follows at 44 to 299. allRecords has to use the same order, so
// that both results can be matched by index.
void tst_PagedFamily::idsListOpenGroupFirst()
{
    PagedFamily<Rec> family;
    fill(family, QStringLiteral("A"), 300);
    const QStringList ids = family.ids(QStringLiteral("A"));
    QCOMPARE(ids.size(), 300);
    QCOMPARE(ids.at(0), idOf(256));
    QCOMPARE(ids.at(43), idOf(299));
    QCOMPARE(ids.at(44), idOf(0));
    QCOMPARE(ids.at(299), idOf(255));

    QList<Rec> all;
    family.allRecords(QStringLiteral("A"), all);
    QCOMPARE(idsOf(all), ids);
}

// A closed group takes no new ids, but its records can still change. id0010 keeps index 10 in
// group 0 and position 44 + 10 = 54 among all records.
void tst_PagedFamily::updateInClosedGroupStaysInPlace()
{
    PagedFamily<Rec> family;
    fill(family, QStringLiteral("A"), 300);

    const StoreOutcome outcome = family.store(QStringLiteral("A"), idOf(10), Rec { idOf(10), 42 }, replace, noIndex);
    QCOMPARE(outcome, StoreOutcome::Updated);
    QCOMPARE(family.count(QStringLiteral("A")), 300);

    QList<Rec> group0;
    QVERIFY(family.groupData(QStringLiteral("A"), 0, group0));
    QCOMPARE(group0.at(10).value, 42);

    Rec one { QString(), 0 };
    QVERIFY(family.record(QStringLiteral("A"), idOf(10), one));
    QCOMPARE(one.value, 42);

    QList<Rec> all;
    family.allRecords(QStringLiteral("A"), all);
    QCOMPARE(all.at(44 + 10).id, idOf(10));
    QCOMPARE(all.at(44 + 10).value, 42);
}

// A record leaves the open group or a closed one alike; the groups keep their numbers, and the id may come back.
void tst_PagedFamily::removeFromEitherGroup()
{
    PagedFamily<Rec> family;
    const QString a = QStringLiteral("A");
    fill(family, a, 300); // group 0 closed with 256 records, 44 open
    QVERIFY(family.remove(a, idOf(10)));
    QVERIFY(family.remove(a, idOf(290)));
    // A repeated removal, an unknown id and an unknown account all report false and change
    // nothing, so 300 - 2 = 298 records remain.
    QVERIFY(!family.remove(a, idOf(10)));
    QVERIFY(!family.remove(a, idOf(999)));
    QVERIFY(!family.remove(QStringLiteral("B"), idOf(1)));

    QCOMPARE(family.count(a), 298);
    QCOMPARE(family.groupCount(a), 2);
    QVERIFY(!family.ids(a).contains(idOf(10)));
    QVERIFY(!family.ids(a).contains(idOf(290)));
    Rec one { QString(), 0 };
    QVERIFY(!family.record(a, idOf(10), one));
    QList<Rec> group0;
    QVERIFY(family.groupData(a, 0, group0));
    // Group 0 shrinks to 255 and takes no record over from the open group, which keeps 43.
    QCOMPARE(group0.size(), 255);
    QVERIFY(!idsOf(group0).contains(idOf(10)));
    QList<Rec> all;
    family.allRecords(a, all);
    QCOMPARE(all.size(), 298);

    // Inserted, not Updated, shows that the id was forgotten together with its record.
    QCOMPARE(family.store(a, idOf(10), Rec { idOf(10), 7 }, replace, noIndex), StoreOutcome::Inserted);
    QVERIFY(family.record(a, idOf(10), one));
    QCOMPARE(one.value, 7);
    QCOMPARE(family.count(a), 299);
}

// Emptying the open group forgets its ids and nothing else: they come back as new records, while the closed group's
// records are still found and updated where they sit.
void tst_PagedFamily::clearedOpenGroupForgetsOnlyItsIds()
{
    PagedFamily<Rec> family;
    const QString a = QStringLiteral("A");
    fill(family, a, 300); // group 0 closed with 256 records, 44 open
    family.clearOpenGroup(a);
    QCOMPARE(family.count(a), 256);
    Rec one { QString(), 0 };
    QVERIFY(!family.record(a, idOf(290), one));
    QVERIFY(!family.remove(a, idOf(290)));

    QCOMPARE(family.store(a, idOf(290), Rec { idOf(290), 5 }, replace, noIndex), StoreOutcome::Inserted);
    // id0003 sits in the closed group, so its entry must have survived the clearing; otherwise it
    // would be inserted a second time and the count would be 258.
    QCOMPARE(family.store(a, idOf(3), Rec { idOf(3), 9 }, replace, noIndex), StoreOutcome::Updated);
    QCOMPARE(family.count(a), 257);
    QList<Rec> open;
    QVERIFY(family.groupData(a, 1, open));
    QCOMPARE(idsOf(open), QStringList { idOf(290) });
    QList<Rec> group0;
    QVERIFY(family.groupData(a, 0, group0));
    QCOMPARE(group0.size(), 256);
    QCOMPARE(group0.at(3).value, 9);
    const QStringList ids = family.ids(a);
    QCOMPARE(ids.size(), 257);
    QCOMPARE(ids.first(), idOf(290));
    QCOMPARE(ids.at(1), idOf(0));
    QCOMPARE(ids.last(), idOf(255));
}

void tst_PagedFamily::unknownAccountGivesNothing()
{
    PagedFamily<Rec> family;
    fill(family, QStringLiteral("A"), 3);
    const QString other = QStringLiteral("B");
    QCOMPARE(family.groupCount(other), 0);
    QCOMPARE(family.count(other), 0);
    QVERIFY(family.ids(other).isEmpty());
    QList<Rec> out { Rec { QStringLiteral("keep"), 1 } };
    QVERIFY(!family.groupData(other, 0, out));
    // allRecords appends, so an account without records leaves the list at its one entry.
    family.allRecords(other, out);
    QCOMPARE(out.size(), 1);
    Rec one { QStringLiteral("keep"), 1 };
    QVERIFY(!family.record(other, idOf(0), one));
    QVERIFY(!family.record(QStringLiteral("A"), QStringLiteral("nope"), one));
    QCOMPARE(one.id, QStringLiteral("keep"));
}

// With a limit of 0 no group is closed, and all 300 records stay in group 0.
void tst_PagedFamily::familyWithoutGroupLimit()
{
    PagedFamily<Rec> family(0);
    fill(family, QStringLiteral("A"), 300);
    QCOMPARE(family.groupCount(QStringLiteral("A")), 1);
    QList<Rec> out;
    QVERIFY(family.groupData(QStringLiteral("A"), 0, out));
    QCOMPARE(out.size(), 300);

    // The open group held everything here, so clearing it leaves no records and no groups. The
    // account itself stays known, which means hasAccount can be true while count is 0.
    family.clearOpenGroup(QStringLiteral("A"));
    QCOMPARE(family.count(QStringLiteral("A")), 0);
    QCOMPARE(family.groupCount(QStringLiteral("A")), 0);
    QVERIFY(family.hasAccount(QStringLiteral("A")));
}

// Stores the values 1, 2 and 3 under one id. The first is new, the second is refused by keepOdd
// because it is even, and the third replaces the first. The second callback runs all three times,
// also after a refusal.
void tst_PagedFamily::afterRunsWithTheStoredRecord()
{
    PagedFamily<Rec> family;
    QList<StoreOutcome> outcomes;
    const auto keepOdd = [](Rec &stored, const Rec &incoming) {
        if (incoming.value % 2 == 0)
            return false;
        stored = incoming;
        return true;
    };
    // A failing QCOMPARE returns from the lambda only. The failure is recorded all the same, and
    // the test goes on to the next store.
    const auto record = [&](const Rec &stored, StoreOutcome outcome) {
        outcomes << outcome;
        QCOMPARE(stored.id, idOf(1));
    };
    family.store(QStringLiteral("A"), idOf(1), Rec { idOf(1), 1 }, keepOdd, record);
    family.store(QStringLiteral("A"), idOf(1), Rec { idOf(1), 2 }, keepOdd, record);
    family.store(QStringLiteral("A"), idOf(1), Rec { idOf(1), 3 }, keepOdd, record);
    QCOMPARE(outcomes, (QList<StoreOutcome> { StoreOutcome::Inserted, StoreOutcome::Kept, StoreOutcome::Updated }));
}

QTEST_GUILESS_MAIN(tst_PagedFamily)
#include "tst_pagedfamily.moc"
