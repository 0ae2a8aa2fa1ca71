// The file and account tables of the file upload page: what each column shows, and how merged rows replace or join
// the shown ones, checked under QAbstractItemModelTester.

#include "FilebasketFixture.h"

#include <upload/StatisticsModels.h>

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace filebasket;
using namespace fbtest;

namespace {

// The counts and start time are fixed, so two rows built from the same four arguments agree in
// every field. The reload test relies on this: only a row given another status or progress counts
// as changed.
FileStatistic file(const QString &name, int type, int status, int progress)
{
    FileStatistic f;
    f.fileName = name;
    f.fileType = type;
    f.status = status;
    f.progress = progress;
    f.totalCount = 3;
    f.successCount = 2;
    f.failCount = 1;
    f.startTime = QStringLiteral("09:30:00");
    return f;
}

// Processed stays one behind total, so the two columns can't be mistaken for each other: 9 orders
// show as 9 and 8. Pass at least 1, as 0 would give -1 processed.
AccountStatisticRow account(const QString &fundAccount, int orders)
{
    AccountStatisticRow a;
    a.fundAccount = fundAccount;
    a.orderTotal = orders;
    a.orderProcessed = orders - 1;
    a.updateTime = QStringLiteral("10:00:01");
    return a;
}

} // namespace

// Each test builds its own models, so the only state they share is the data store, from which the
// account table takes its account kinds.
class tst_StatisticsModels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and again before each data row, so the accounts
    // are seeded before any model looks up their kind.
    void init() { seedStore(); }

    void fileRowTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("statusText");
        QTest::newRow("order not started") << 1 << 0 << "报单"
                                           << "未开始";
        QTest::newRow("cancel finished") << 2 << 1 << "撤单"
                                         << "完成";
        QTest::newRow("algo running") << 3 << 2 << "算法报单"
                                      << "进行中";
        QTest::newRow("algo command") << 4 << 1 << "算法管控"
                                      << "完成";
        QTest::newRow("order changed after it was taken") << 1 << 3 << "报单"
                                                          << "取走后被改写";
        // Neither 9 nor 7 has a text, and both cells must then stay empty rather than borrow the
        // text of another code.
        QTest::newRow("unknown kind shows nothing") << 9 << 7 << ""
                                                    << "";
    }
    void fileRowTexts()
    {
        QFETCH(int, type);
        QFETCH(int, status);
        QFETCH(QString, typeText);
        QFETCH(QString, statusText);
        ProcessResultModel model;
        // Attached while the model is still empty, so the tester also follows the signals of the
        // setRows call below; in QtTest mode a broken model rule fails the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({ file("order_a_1", type, status, 33) });
        QCOMPARE(model.columnCount(), 11);
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 1);
        QCOMPARE(model.data(model.index(0, 2)).toString(), typeText);
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("33%"));
        QCOMPARE(model.data(model.index(0, 4)).toString(), statusText);
        QCOMPARE(model.data(model.index(0, 10)).toString(), QString());
        // The details column displays no text but carries the file's name and type in two user
        // roles, so a click on it can be traced to its file.
        QCOMPARE(model.data(model.index(0, 10), Qt::UserRole).toString(), QStringLiteral("order_a_1"));
        QCOMPARE(model.data(model.index(0, 10), Qt::UserRole + 1).toInt(), type);
        // Column 1 stands for the ordinary columns here: it must not answer the user role.
        QVERIFY(!model.data(model.index(0, 1), Qt::UserRole).isValid());
        QCOMPARE(model.data(model.index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model.headerData(10, Qt::Horizontal).toString(), QStringLiteral("详情"));
    }

    void updateReplacesByKeyAndAppendsUnknown()
    {
        ProcessResultModel files;
        QAbstractItemModelTester fileTester(&files, QAbstractItemModelTester::FailureReportingMode::QtTest);
        files.setRows({ file("order_a_1", 1, 2, 10), file("cancel_b_2", 2, 2, 50) });
        FileStatistic done = file("cancel_b_2", 2, 1, 100);
        // Rows are matched by file name: cancel_b_2 is found and goes from 50% to 100% in place,
        // while order_c_3 is not found and joins at the end.
        files.updateRows({ done, file("order_c_3", 1, 0, 0) });
        QCOMPARE(files.rowCount(), 3);
        QCOMPARE(files.data(files.index(0, 3)).toString(), QStringLiteral("10%"));
        QCOMPARE(files.data(files.index(1, 3)).toString(), QStringLiteral("100%"));
        QCOMPARE(files.data(files.index(2, 1)).toString(), QStringLiteral("order_c_3"));
        // The first column is a running number counted from 1, so the row appended at index 2
        // shows 3.
        QCOMPARE(files.data(files.index(2, 0)).toInt(), 3);

        BillStatisticsModel accounts;
        QAbstractItemModelTester accountTester(&accounts, QAbstractItemModelTester::FailureReportingMode::QtTest);
        accounts.setRows({ account(kSpot, 5), account(kCredit, 2) });
        // Here the fund account is the key: kCredit goes from 2 orders to 9 in row 1, and 55500001
        // becomes a third row.
        accounts.updateRows({ account(kCredit, 9), account("55500001", 1) });
        QCOMPARE(accounts.rowCount(), 3);
        QCOMPARE(accounts.columnCount(), 10);
        QCOMPARE(accounts.data(accounts.index(0, 3)).toInt(), 5);
        QCOMPARE(accounts.data(accounts.index(1, 3)).toInt(), 9);
        QCOMPARE(accounts.data(accounts.index(1, 4)).toInt(), 8);
        // The account kind follows the data store.
        QCOMPARE(accounts.data(accounts.index(0, 2)).toString(), QStringLiteral("现货账户"));
        QCOMPARE(accounts.data(accounts.index(1, 2)).toString(), QStringLiteral("信用账户"));
        // An account without a known kind still gets a readable text instead of an empty cell.
        QCOMPARE(accounts.data(accounts.index(2, 2)).toString(), QStringLiteral("未知账户类型"));
        QVERIFY(accounts.headerData(4, Qt::Horizontal, Qt::ForegroundRole).isValid());
        QVERIFY(!accounts.headerData(3, Qt::Horizontal, Qt::ForegroundRole).isValid());

        files.setRows({});
        QCOMPARE(files.rowCount(), 0);
    }

    // A full reload of the files shown repaints what changed; new files, a file gone or another order rebuild it.
    void reloadChangesRowsInPlace_data()
    {
        // Names are listed in their new order; a trailing * marks a file that is now finished at
        // 100%. The changed column holds the expected row ranges as first-last, so 1-1 is the
        // middle row alone.
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<int>("resets");
        QTest::addColumn<QString>("changed");
        QTest::newRow("the same files, the middle one answered") << QStringList { "c", "b*", "a" } << 0 << "1-1";
        QTest::newRow("nothing changed") << QStringList { "c", "b", "a" } << 0 << "";
        // The last file changes too, but the reset already covers it, so no range is expected.
        QTest::newRow("two new files in front") << QStringList { "e", "d", "c", "b", "a*" } << 1 << "";
        QTest::newRow("a file gone") << QStringList { "c", "a" } << 1 << "";
        QTest::newRow("another order") << QStringList { "a", "b", "c" } << 1 << "";
    }
    void reloadChangesRowsInPlace()
    {
        QFETCH(QStringList, next);
        QFETCH(int, resets);
        QFETCH(QString, changed);
        ProcessResultModel files;
        QAbstractItemModelTester tester(&files, QAbstractItemModelTester::FailureReportingMode::QtTest);
        files.setRows({ file("c", 1, 2, 10), file("b", 1, 2, 10), file("a", 1, 2, 10) });
        // Both spies start after the first fill, so its signals are not counted.
        QSignalSpy reset(&files, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&files, &QAbstractItemModel::dataChanged);
        QList<FileStatistic> rows;
        // Taken by value because the marker is stripped from the name below.
        for (QString name : next) {
            const bool answered = name.endsWith('*');
            name.remove('*');
            rows << file(name, 1, answered ? 1 : 2, answered ? 100 : 10);
        }
        files.setRows(rows);
        QCOMPARE(reset.count(), resets);
        QStringList ranges;
        // The first two arguments of dataChanged are the top left and bottom right index; only
        // their rows are compared here.
        for (const QList<QVariant> &change : changes)
            ranges << QStringLiteral("%1-%2")
                          .arg(change.at(0).toModelIndex().row())
                          .arg(change.at(1).toModelIndex().row());
        // After a reset a view reads everything again, so ranges matter only when none took place.
        if (resets == 0)
            QCOMPARE(ranges.join(','), changed);
        QCOMPARE(files.rowCount(), rows.size());
        // Whichever way the model took, it must end up showing exactly the new rows in the new
        // order.
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(files.index(i, 1).data().toString(), rows.at(i).fileName);
            // Only %1 is a placeholder; the last percent sign stays, so 10 becomes 10%.
            QCOMPARE(files.index(i, 3).data().toString(), QStringLiteral("%1%").arg(rows.at(i).progress));
        }
    }

    void accountReloadAnnouncesChangedRowsAndKinds()
    {
        BillStatisticsModel accounts;
        QAbstractItemModelTester tester(&accounts, QAbstractItemModelTester::FailureReportingMode::QtTest);
        accounts.setRows({ account(kSpot, 5), account(kCredit, 2) });
        QSignalSpy reset(&accounts, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&accounts, &QAbstractItemModel::dataChanged);
        // Only the credit account differs, 3 orders instead of 2, so exactly one change is
        // expected, for row 1, and no reset.
        accounts.setRows({ account(kSpot, 5), account(kCredit, 3) });
        QCOMPARE(reset.count(), 0);
        QCOMPARE(accounts.index(1, 3).data().toInt(), 3);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 1);
        // The data store now knows the spot account as a credit one: its kind cell is announced.
        addFundAccount(kSpot, "7");
        // Without this the change announced above would be counted again below.
        changes.clear();
        // These rows equal the ones already shown, so comparing rows alone would find nothing to
        // announce; the model must also notice that the kind it looks up has changed.
        accounts.setRows({ account(kSpot, 5), account(kCredit, 3) });
        QCOMPARE(changes.count(), 1);
        // The top left index must be the kind cell itself, not the start of the row.
        QCOMPARE(changes.at(0).at(0).toModelIndex(), accounts.index(0, 2));
        QCOMPARE(accounts.index(0, 2).data().toString(), QStringLiteral("信用账户"));
    }
};

// The moc include after it is needed because the Q_OBJECT class is defined in this source and not
// in a header.
QTEST_MAIN(tst_StatisticsModels)
#include "tst_statisticsmodels.moc"
