/*
 * Exercises the two abstract bases through minimal subclasses: the bar turns its state into a
 * condition map, and the filter uses that map to accept or reject rows. One test checks the
 * constructor value and the default answers, while the other connects the bar's signal to the
 * filter and follows a choice through to a rejected row.
 */
#include <AbstractFilter.h>
#include <AbstractFilterBar.h>
#include <TradeRecords.h>
#include <VexCommonMetaTypes.h>

#include <QSignalSpy>
#include <QTest>

#include <cstring>

namespace {

// The smallest concrete pair: one condition key, "fundAccount".
class AccountFilter : public AbstractFilter
{
public:
    using AbstractFilter::AbstractFilter;
    void setFilterConditions(const QVariantMap &conditions) override
    {
        // A map without the key gives an empty string, which filterAcceptRows treats as no
        // restriction.
        account = conditions.value("fundAccount").toString();
    }
    bool filterAcceptRows(const QVariant &row) const override
    {
        const TSAlgoTaskEntityField task = row.value<TSAlgoTaskEntityField>();
        return account.isEmpty() || QString::fromUtf8(task.fundAccount) == account;
    }
    QString account;
};

class AccountBar : public AbstractFilterBar
{
public:
    using AbstractFilterBar::AbstractFilterBar;
    QVariantMap filterConditions() const override { return { { "fundAccount", account } }; }
    void choose(const QString &value)
    {
        account = value;
        // Emit only after the assignment, because a directly connected slot reads
        // filterConditions() during the emit and would otherwise get the previous account.
        emit filterConditionsChanged();
    }
    QString account;
};

} // namespace

class TestFilterBases : public QObject
{
    Q_OBJECT

private slots:
    void basesKeepTheirKindAndAnswerEmpty_data();
    void basesKeepTheirKindAndAnswerEmpty();
    void barConditionsReachTheFilter();
};

void TestFilterBases::basesKeepTheirKindAndAnswerEmpty_data()
{
    QTest::addColumn<int>("api");
    QTest::newRow("plain family") << 0;
    QTest::newRow("both account kinds") << 3;
    QTest::newRow("outside the known kinds") << 42;
    QTest::newRow("negative") << -1;
}

void TestFilterBases::basesKeepTheirKindAndAnswerEmpty()
{
    QFETCH(int, api);
    AccountFilter filter(api, nullptr);
    AccountBar bar(api, nullptr);
    QCOMPARE(filter.api(), api);
    QCOMPARE(bar.api(), api);
    // A null QString also counts as empty, so both checks are needed to require an empty but
    // non-null answer.
    QVERIFY(!filter.currentFundAccount().isNull());
    QVERIFY(filter.currentFundAccount().isEmpty());
    QVERIFY(!filter.currentSecurityCode().isNull());
    QVERIFY(filter.currentSecurityCode().isEmpty());
}

void TestFilterBases::barConditionsReachTheFilter()
{
    VexCommon::registerMetaTypes();
    AccountFilter filter(3, nullptr);
    AccountBar bar(3, nullptr);
    QSignalSpy changed(&bar, &AbstractFilterBar::filterConditionsChanged);
    // Both objects live in one thread, so the lambda runs inside choose() and no event loop is
    // needed.
    QObject::connect(&bar, &AbstractFilterBar::filterConditionsChanged, &filter,
        [&] { filter.setFilterConditions(bar.filterConditions()); });

    TSAlgoTaskEntityField task;
    std::memset(&task, 0, sizeof task);
    std::strcpy(task.fundAccount, "A1");
    const QVariant row = QVariant::fromValue(task);
    QVERIFY(filter.filterAcceptRows(row));
    bar.choose(QStringLiteral("B2"));
    QCOMPARE(changed.count(), 1);
    // "A1" passed while account was empty; now account is "B2", so the same row is refused.
    QVERIFY(!filter.filterAcceptRows(row));
}

QTEST_MAIN(TestFilterBases)
#include "tst_filterbases.moc"
