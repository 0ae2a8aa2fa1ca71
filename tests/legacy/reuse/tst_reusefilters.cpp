// The detail filters of both namespaces: accounts, codes, cancellable statuses and orders that refer to others.

#include "LegacyFakes.h"

#include <oms/DetailFilters.h>
#include <preoms/DetailFilters.h>

#include <QtTest>

namespace oms = TransationMoudle_OMS;
namespace pre = TransationMoudle_PRE_OMS;

// The class holds no state: each check builds its own filter and record, so rows cannot influence
// one another.
class tst_ReuseFilters : public QObject
{
    Q_OBJECT

private slots:
    void orderFilter_data();
    void orderFilter();
    void dealAndPositionFilters_data();
    void dealAndPositionFilters();
    void settersReplaceAndCopy();
};

// Every row is added twice, once for each namespace, and the name prefix keeps the two apart in
// the results. Each row departs from an accepted record in as few values as possible, so a failure
// points at one rule.
void tst_ReuseFilters::orderFilter_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QStringList>("accounts");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("revocable");
    QTest::addColumn<QByteArray>("recordAccount");
    QTest::addColumn<QByteArray>("recordCode");
    QTest::addColumn<int>("status");
    QTest::addColumn<qulonglong>("origEntrustNo");
    QTest::addColumn<bool>("accepted");

    const QStringList a1 { QStringLiteral("A1") };
    for (const bool plain : { false, true }) {
        const char *ns = plain ? "plain: " : "kal: ";
        // The two namespaces number their statuses differently, and the ranges overlap: 2 is
        // filled on the plain side but reported on the other. A status must therefore be chosen
        // together with plain.
        const int open = plain ? 1 : 7; // partially filled
        const int filled = plain ? 2 : 8;
        // The return type has to be spelled out. Without it the lambda would return by value, and
        // QTestData cannot be copied.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1(ns) + QLatin1String(name)));
        };
        // Values must match the column types exactly, as Qt Test does not convert them. Hence 0ull
        // for the qulonglong column and the explicit QByteArray, since a bare literal is stored as
        // a QString.
        row("no accounts accept nothing") << plain << QStringList() << "" << false << QByteArray("A1")
                                          << QByteArray("600000") << open << 0ull << false;
        row("listed account, any code") << plain << a1 << "" << false << QByteArray("A1") << QByteArray("600000")
                                        << open << 0ull << true;
        row("account case matters") << plain << a1 << "" << false << QByteArray("a1") << QByteArray("600000") << open
                                    << 0ull << false;
        row("code at the start") << plain << a1 << "600" << false << QByteArray("A1") << QByteArray("600036") << open
                                 << 0ull << true;
        // The code is matched anywhere in the record's code: "600" starts at the third character
        // of 016001.
        row("code in the middle") << plain << a1 << "600" << false << QByteArray("A1") << QByteArray("016001")
                                  << open << 0ull << true;
        row("code missing") << plain << a1 << "600" << false << QByteArray("A1") << QByteArray("000001") << open
                            << 0ull << false;
        // The wanted code is not trimmed, so "600 " with its blank is not found in 600000,
        // although "600" would be.
        row("code with a trailing blank") << plain << a1 << "600 " << false << QByteArray("A1")
                                          << QByteArray("600000") << open << 0ull << false;
        row("cancellable status passes") << plain << a1 << "" << true << QByteArray("A1") << QByteArray("600000")
                                         << open << 0ull << true;
        row("reported status passes") << plain << a1 << "" << true << QByteArray("A1") << QByteArray("600000")
                                      << (plain ? 0 : 2) << 0ull << true;
        // This row and the next use the same filled order and differ in the revocable flag alone,
        // which shows that status counts only when cancellable orders are asked for.
        row("filled is not cancellable") << plain << a1 << "" << true << QByteArray("A1") << QByteArray("600000")
                                         << filled << 0ull << false;
        row("filled passes without the cancellable wish")
            << plain << a1 << "" << false << QByteArray("A1") << QByteArray("600000") << filled << 0ull << true;
        // Account, code and status would all pass here. The non-zero origEntrustNo alone rejects
        // the order, even with the cancellable wish off.
        row("an order referring to another never passes")
            << plain << a1 << "" << false << QByteArray("A1") << QByteArray("600000") << open << 58ull << false;
    }
}

// The record is taken by value, so the caller can pass an empty one and the fields under test are
// filled in here. Everything else keeps its zero value from the braces at the call.
template <class Filter, class Record>
bool runOrderFilter(Record record, const QStringList &accounts, const QString &code, bool revocable,
    const QByteArray &account, const QByteArray &recordCode, int status, qulonglong orig)
{
    legacy::setText(record.fundAccount, account);
    legacy::setText(record.securityCode, recordCode);
    record.ordStatus = status;
    record.origEntrustNo = orig;
    Filter filter;
    filter.setAcceptFundAccounts(accounts);
    filter.setAcceptSecurityCode(code);
    filter.setAcceptRevocable(revocable);
    const bool viaObject = filter.filterAcceptRow(record);
    // The copy of the conditions the source data takes decides the same.
    if (Filter::accepts(filter.conditions(), record) != viaObject)
        qFatal("conditions copy disagrees with the filter");
    return viaObject;
}

void tst_ReuseFilters::orderFilter()
{
    QFETCH(bool, plain);
    QFETCH(QStringList, accounts);
    QFETCH(QString, code);
    QFETCH(bool, revocable);
    QFETCH(QByteArray, recordAccount);
    QFETCH(QByteArray, recordCode);
    QFETCH(int, status);
    QFETCH(qulonglong, origEntrustNo);
    QFETCH(bool, accepted);
    const bool got = plain
        ? runOrderFilter<pre::EntrustDetailFilter>(
            VexOrder {}, accounts, code, revocable, recordAccount, recordCode, status, origEntrustNo)
        : runOrderFilter<oms::EntrustDetailFilter>(
            VexKalOrder {}, accounts, code, revocable, recordAccount, recordCode, status, origEntrustNo);
    QCOMPARE(got, accepted);
}

// These rows have no namespace column, because each is run against all four filters and must give
// the same answer in each.
void tst_ReuseFilters::dealAndPositionFilters_data()
{
    QTest::addColumn<QStringList>("accounts");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("recordAccount");
    QTest::addColumn<QByteArray>("recordCode");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no accounts, matching code") << QStringList() << "600" << QByteArray("A1") << QByteArray("600000")
                                                << false;
    // The matching account stands second in the list, so the row fails if the first entry alone is
    // compared.
    QTest::newRow("account and code") << QStringList { "B", "A1" } << "600" << QByteArray("A1")
                                      << QByteArray("600000") << true;
    QTest::newRow("code missing") << QStringList { "A1" } << "601" << QByteArray("A1") << QByteArray("600000")
                                  << false;
    QTest::newRow("empty code accepts any") << QStringList { "A1" } << "" << QByteArray("A1")
                                            << QByteArray("000001") << true;
    QTest::newRow("lower-case account") << QStringList { "A1" } << "" << QByteArray("a1") << QByteArray("000001")
                                        << false;
}

void tst_ReuseFilters::dealAndPositionFilters()
{
    QFETCH(QStringList, accounts);
    QFETCH(QString, code);
    QFETCH(QByteArray, recordAccount);
    QFETCH(QByteArray, recordCode);
    QFETCH(bool, accepted);
    // The lambda is generic because the filters and records share field and method names but no
    // common type here. It takes over the filter passed in, so the result is stored before the
    // delete.
    const auto check = [&](auto filter, auto record) {
        legacy::setText(record.fundAccount, recordAccount);
        legacy::setText(record.securityCode, recordCode);
        filter->setAcceptFundAccounts(accounts);
        filter->setAcceptSecurityCode(code);
        const bool got = filter->filterAcceptRow(record);
        delete filter;
        return got;
    };
    // QCOMPARE leaves the function at the first mismatch, so a failure here means the filters
    // below it were not tried for that row.
    QCOMPARE(check(new oms::DealDetailFilter, VexKalDeal {}), accepted);
    QCOMPARE(check(new oms::PositionDetailFilter, VexKalShare {}), accepted);
    QCOMPARE(check(new pre::DealDetailFilter, VexDeal {}), accepted);
    QCOMPARE(check(new pre::PositionDetailFilter, VexPosition {}), accepted);
}

void tst_ReuseFilters::settersReplaceAndCopy()
{
    oms::EntrustDetailFilter filter;
    // A new filter starts with a code that is empty but not null. QString comparison treats the
    // two as equal, so isNull() has to be asked separately.
    QVERIFY(filter.getAcceptSecurityCode().isEmpty() && !filter.getAcceptSecurityCode().isNull());
    QVERIFY(!filter.getAcceptRevocable());
    // The duplicate "A" must come back as given, in the same order. Setting the list twice shows
    // that it is replaced: appending would give six entries instead of three.
    const QStringList accounts { "A", "B", "A" };
    filter.setAcceptFundAccounts(accounts);
    filter.setAcceptFundAccounts(accounts);
    QCOMPARE(filter.getAcceptFundAccounts(), accounts);
    // A copy taken before a change keeps the old conditions.
    const legacy::FilterConditions before = filter.conditions();
    filter.setAcceptFundAccounts({ "C" });
    QCOMPARE(before.fundAccounts, accounts);
    QCOMPARE(filter.getAcceptFundAccounts(), QStringList { "C" });
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display. A test
// that creates a widget would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(tst_ReuseFilters)
#include "tst_reusefilters.moc"
