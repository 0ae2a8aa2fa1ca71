/*
 * Checks a cache that holds two lists, securities and margin subjects, and answers either with a
 * whole list or by key. The small builders make zeroed records with only the fields under test
 * set, and each test loads them into a cache of its own, so no state passes between tests. A key
 * is the security code, a dot and the market number: code 600001 on market 101 is found as
 * 600001.101. The last test shares one cache between a writer thread and a reading loop.
 */
#include "internal/SecurityInfoCache.h"

#include "StoreRecords.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

TSMdcSecurityInfoField security(const QByteArray &code, int market, int type, const QByteArray &name = QByteArray())
{
    TSMdcSecurityInfoField info {};
    setText(info.StockCode, code);
    info.MarketCode = static_cast<TSMarketCodeEnum>(market);
    info.SecurityType = type;
    setText(info.StockName, name);
    return info;
}

TSSubjectInfoField subject(const QByteArray &code, int market, bool fund, bool stock, bool guarantee)
{
    TSSubjectInfoField info {};
    setText(info.securityCode, code);
    info.marketCode = static_cast<TSMarketCodeEnum>(market);
    info.IsCreditFund = fund;
    info.IsCreditStock = stock;
    info.IsGuarantee = guarantee;
    return info;
}

QStringList codes(const QList<TSMdcSecurityInfoField> &list)
{
    QStringList result;
    for (const auto &info : list)
        result << QString::fromUtf8(info.StockCode);
    return result;
}

} // namespace

class tst_SecurityInfoCache : public QObject
{
    Q_OBJECT

private slots:
    void loadReplacesTheWholeList();
    void onlyStocksFundsAndBondsAreKept_data();
    void onlyStocksFundsAndBondsAreKept();
    void marginSubjectFlags_data();
    void marginSubjectFlags();
    void readersSeeWholeLists();
};

void tst_SecurityInfoCache::loadReplacesTheWholeList()
{
    SecurityInfoCache cache;
    QList<TSMdcSecurityInfoField> out { security("stale", 1, 2) };
    QCOMPARE(cache.securityInfo(out), 1);
    QVERIFY2(out.isEmpty(), "the caller's list is replaced even by an empty cache");

    cache.addSecurityInfo({ security("600000", 101, 2), security("600001", 101, 2), security("000001", 102, 2),
        security("510050", 101, 3), security("110001", 101, 4) });
    // An empty load changes nothing: the five records of the load before it are still there.
    cache.addSecurityInfo({});
    QCOMPARE(cache.securityInfo(out), 1);
    QCOMPARE(out.size(), 5);

    // Four records go in and three come out, since two share the key 600001.101 and the later one
    // wins. The list comes back in ascending code order, not load order, and 600000 is gone
    // because this load lacks it.
    cache.addSecurityInfo({ security("600009", 101, 2), security("600001", 101, 2, "first"),
        security("600001", 101, 2, "later"), security("000002", 102, 2) });
    cache.securityInfo(out);
    QCOMPARE(codes(out), (QStringList { "000002", "600001", "600009" }));
    TSMdcSecurityInfoField found {};
    QCOMPARE(cache.securityInfoById(QStringLiteral("600001.101"), found), 1);
    QCOMPARE(QString::fromUtf8(found.StockName), QStringLiteral("later"));
    // Filling the output first shows that a miss returns 0 and leaves the caller's record as it
    // was.
    found = security("untouched", 1, 1);
    QCOMPARE(cache.securityInfoById(QStringLiteral("600000.101"), found), 0);
    QCOMPARE(QString::fromUtf8(found.StockCode), QStringLiteral("untouched"));
}

void tst_SecurityInfoCache::onlyStocksFundsAndBondsAreKept_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("kept");
    QTest::newRow("type 1 is dropped") << 1 << false;
    QTest::newRow("stock") << 2 << true;
    QTest::newRow("fund") << 3 << true;
    QTest::newRow("bond") << 4 << true;
    QTest::newRow("type 5 is dropped") << 5 << false;
    QTest::newRow("negative type is dropped") << -2 << false;
}

void tst_SecurityInfoCache::onlyStocksFundsAndBondsAreKept()
{
    QFETCH(int, type);
    QFETCH(bool, kept);
    SecurityInfoCache cache;
    // The second record is a stock in each row, so the load still has something to keep when the
    // row's type is dropped.
    cache.addSecurityInfo({ security("600000", 101, type), security("600001", 101, 2) });
    TSMdcSecurityInfoField found {};
    QCOMPARE(cache.securityInfoById(QStringLiteral("600000.101"), found), kept ? 1 : 0);
}

void tst_SecurityInfoCache::marginSubjectFlags_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("rz");
    QTest::addColumn<bool>("rq");
    QTest::addColumn<bool>("dbp");
    QTest::newRow("financing only") << QStringLiteral("600000.101") << true << false << false;
    QTest::newRow("lending and collateral") << QStringLiteral("000001.102") << false << true << true;
    QTest::newRow("a known security that is no subject") << QStringLiteral("600001.101") << false << false << false;
    QTest::newRow("unknown key") << QStringLiteral("nothing") << false << false << false;
}

void tst_SecurityInfoCache::marginSubjectFlags()
{
    QFETCH(QString, key);
    QFETCH(bool, rz);
    QFETCH(bool, rq);
    QFETCH(bool, dbp);
    SecurityInfoCache cache;
    cache.addSecurityInfo({ security("600001", 101, 2) });
    // Neither subject is in the security list loaded above, so the flags are shown not to depend
    // on a matching security record.
    cache.addSubjectInfo({ subject("600000", 101, true, false, false), subject("000001", 102, false, true, true) });
    // As with securities, an empty load must not wipe the two subjects.
    cache.addSubjectInfo({});
    QCOMPARE(cache.subjectHas(key, SecurityInfoCache::SubjectFlag::CreditFund), rz);
    QCOMPARE(cache.subjectHas(key, SecurityInfoCache::SubjectFlag::CreditStock), rq);
    QCOMPARE(cache.subjectHas(key, SecurityInfoCache::SubjectFlag::Guarantee), dbp);

    QList<TSSubjectInfoField> all;
    QCOMPARE(cache.subjectInfo(all), 1);
    QCOMPARE(all.size(), 2);
    // 000001 was passed second but is listed first, so subjects come back ordered too.
    QCOMPARE(QString::fromUtf8(all.first().securityCode), QStringLiteral("000001"));
}

void tst_SecurityInfoCache::readersSeeWholeLists()
{
    // A reader during loads sees one whole list or the other, never a mix.
    SecurityInfoCache cache;
    QList<TSMdcSecurityInfoField> small, large;
    for (int i = 0; i < 3; ++i)
        small << security(numberedId("S", i), 101, 2);
    // The sizes 3 and 500 are far apart, so the size alone tells which list a read returned, and a
    // mix would show as some other number.
    for (int i = 0; i < 500; ++i)
        large << security(numberedId("L", i), 101, 2);
    cache.addSecurityInfo(small);

    std::atomic<bool> done { false };
    std::thread writer([&] {
        // Even passes load the large list and odd ones the small, so the content keeps changing
        // under the reader.
        for (int i = 0; i < 200; ++i)
            cache.addSecurityInfo(i % 2 ? small : large);
        done = true;
    });
    int reads = 0;
    // The second condition forces at least one read even if the writer finishes before this loop
    // begins.
    while (!done || reads == 0) {
        QList<TSMdcSecurityInfoField> out;
        cache.securityInfo(out);
        QVERIFY(out.size() == 3 || out.size() == 500);
        ++reads;
    }
    writer.join();
}

QTEST_GUILESS_MAIN(tst_SecurityInfoCache)
#include "tst_securityinfocache.moc"
