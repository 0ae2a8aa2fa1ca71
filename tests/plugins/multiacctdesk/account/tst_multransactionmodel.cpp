// The account overview: its columns under the model tester, zeros without a fund record, fund pushes and login
// replies changing only their own row (and nothing for accounts outside the table), the last shareholder account
// of an exchange shown, and the delegate's two halves of column 3 sending a re-login or a refresh.

#include "MultiacctdeskFixture.h"

#include <MessageIdentifiers.h>
#include <MulAccountTradeSignalCenter.h>
#include <account/MulTransactionModel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace multiacctdesk;

namespace {

// One shareholder record; the fields not set here stay zero. The exchange decides the column the
// account lands in: 101 shows in column 14, 102 in column 15.
TSStockAccountField stockAccount(const QByteArray &fundAccount, const QByteArray &account, int exchange)
{
    TSStockAccountField record {};
    matest::setText(record.StockAccount, account);
    matest::setText(record.FundAccount, fundAccount);
    record.ExchangeType = exchange;
    return record;
}

} // namespace

class tst_MulTransactionModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The tests play the trade session themselves: they emit this hub's signals, to which the
    // model listens, and spy on the ones the delegate sends.
    MulAccountTradeSignalCenter *hub() { return MulAccountTradeSignalCenter::GetInstance(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings go to the temporary directory, which is removed with the test object, so a run
        // leaves the user's own configuration alone.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
    }
    void init()
    {
        // Runs before each test function. The store is shared by the whole process, so without the
        // clearing the third account added by updatesTouchTheirOwnRow would give later tests an
        // extra row.
        VexBusinessData::GetInstance()->ClearAll();
        matest::addSpotAccount("10880001", "稳健一号", 125000, 30000);
        // Registered as an account but never given a fund record: the row that has to show zeros.
        TSFundAccountField bare {};
        matest::setText(bare.FundAccount, "10880002");
        matest::setText(bare.AssetProp, "0");
        VexBusinessData::GetInstance()->AddFundAccount(bare);
    }

    void columns();
    void updatesTouchTheirOwnRow();
    void shareholderAccounts();
    void buttonHalves();
};

void tst_MulTransactionModel::columns()
{
    MulTransactionModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 18);
    // The row order is not assumed. The account in column 0 tells which row is which, and with two
    // rows the other one is 1 - first.
    const int first = model.index(0, 0).data().toString() == QLatin1String("10880001") ? 0 : 1;
    const int bare = 1 - first;
    QCOMPARE(model.index(first, 1).data().toString(), QStringLiteral("稳健一号"));
    QCOMPARE(model.index(first, 12).data().toString(), QStringLiteral("125000.00"));
    // Total assets as the fixture computes them: 125000 + 30000 + 1000 of market value = 156000.
    QCOMPARE(model.index(first, 7).data().toString(), QStringLiteral("156000.00"));
    // No fund record: zeros in columns 4 to 13.
    for (int column = 4; column <= 13; ++column)
        QCOMPARE(model.index(bare, column).data().toString(), QStringLiteral("0.00"));
    QCOMPARE(model.index(bare, 2).data().toString(), QStringLiteral("未登录"));
    // Column 3 has no display text, since the delegate fills it with its two halves; the account
    // number is there under UserRole only.
    QCOMPARE(model.index(bare, 3).data(Qt::UserRole).toString(), QStringLiteral("10880002"));
    QVERIFY(!model.index(bare, 3).data().isValid());
    QCOMPARE(model.index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.headerData(16, Qt::Horizontal).toString(), QStringLiteral("交易柜台"));
    QVERIFY(!model.setData(model.index(0, 1), "x"));
    // No ItemIsEditable, in line with the refused setData above.
    QCOMPARE(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void tst_MulTransactionModel::updatesTouchTheirOwnRow()
{
    MulTransactionModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    const int row = model.index(0, 0).data().toString() == QLatin1String("10880002") ? 0 : 1;

    // Accounts outside the table, and failed logins, change nothing.
    emit hub()->signalFundUpdated({ { KEY_FUND_ACCOUNT, "10889999" } });
    emit hub()->sigFundAccountLogin({ { KEY_FUND_ACCOUNT, "10880002" }, { KEY_ERROR_CODE, -1 } });
    // The store says "logged in" before the reply for the foreign account is emitted. A model that
    // refreshed every row on any reply would now turn this row; the state still reading 未登录 shows
    // that it does not.
    VexBusinessData::GetInstance()->setFundAccountLoginStatus("10880002", true, QString());
    emit hub()->sigFundAccountLogin({ { KEY_FUND_ACCOUNT, "10889999" }, { KEY_ERROR_CODE, 0 } });
    // One pass of the event loop, so that an update put off to the loop would be counted too.
    QTest::qWait(0);
    QVERIFY(changed.isEmpty());
    QCOMPARE(model.index(row, 2).data().toString(), QStringLiteral("未登录"));

    // A login turns the state without touching the amounts; a fund push brings new amounts.
    VexKalFund fund {};
    matest::setText(fund.fundAccount, "10880002");
    fund.available = 4321.5;
    // The new amount is in the store before the login reply, so the 0.00 checked after the login
    // proves that a login alone does not fetch amounts. Only the fund push turns column 5 into
    // 4321.50.
    VexBusinessData::GetInstance()->AddKalFund(fund);
    emit hub()->sigFundAccountLogin({ { KEY_FUND_ACCOUNT, "10880002" }, { KEY_ERROR_CODE, 0 } });
    QTRY_COMPARE(model.index(row, 2).data().toString(), QStringLiteral("已登录"));
    QCOMPARE(model.index(row, 5).data().toString(), QStringLiteral("0.00"));
    emit hub()->signalFundUpdated({ { KEY_FUND_ACCOUNT, "10880002" } });
    QTRY_COMPARE(model.index(row, 5).data().toString(), QStringLiteral("4321.50"));
    // One change from the login and one from the fund push. The first two arguments are the
    // top-left and bottom-right index, so both naming the same row means that no other row was
    // repainted.
    QCOMPARE(changed.size(), 2);
    for (const QList<QVariant> &change : changed) {
        QCOMPARE(change.at(0).toModelIndex().row(), row);
        QCOMPARE(change.at(1).toModelIndex().row(), row);
    }
    // A reset would also pass the cell checks, but it would make attached views drop their
    // selection.
    QVERIFY(reset.isEmpty());

    // An account the store learns of later gets no row.
    matest::addSpotAccount("10880003", "量化三号", 1, 1);
    emit hub()->signalFundUpdated({ { KEY_FUND_ACCOUNT, "10880003" } });
    QCOMPARE(model.rowCount(), 2);
}

void tst_MulTransactionModel::shareholderAccounts()
{
    // Two accounts share exchange 101: the later one, A000000009, is the one shown. The single 102
    // account is unaffected by them.
    TSStockAccountField accounts[] = { stockAccount("10880001", "A000000001", 101),
        stockAccount("10880001", "A000000009", 101), stockAccount("10880001", "0100000001", 102) };
    VexBusinessData::GetInstance()->AddStockAccounts("10880001", accounts, 3);
    MulTransactionModel model;
    const int row = model.index(0, 0).data().toString() == QLatin1String("10880001") ? 0 : 1;
    QCOMPARE(model.index(row, 14).data().toString(), QStringLiteral("A000000009"));
    QCOMPARE(model.index(row, 15).data().toString(), QStringLiteral("0100000001"));
}

void tst_MulTransactionModel::buttonHalves()
{
    MulTransactionModel model;
    QTableView view;
    view.setModel(&model);
    // A view does not take ownership of its delegate; the parent given here frees it.
    view.setItemDelegate(new MulTransactionDelegate(&view));
    // At 120 pixels each half is about 60 wide, so clicks 10 pixels in from either edge fall
    // clearly into one half.
    view.setColumnWidth(3, 120);
    view.resize(900, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, vextest::waitBound()));
    QSignalSpy relogin(hub(), &MulAccountTradeSignalCenter::sigReLogin);
    QSignalSpy refresh(hub(), &MulAccountTradeSignalCenter::sigQueryFund);
    // visualRect answers in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the view.
    const QRect cell = view.visualRect(model.index(0, 3));
    const QString account = model.index(0, 0).data().toString();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    QCOMPARE(relogin.size(), 1);
    QCOMPARE(relogin.first().first().toString(), account);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 10, cell.center().y()));
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(refresh.first().first().toString(), account);
    // A press alone, or a click in another column, sends nothing.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(0, 2)).center());
    QCOMPARE(relogin.size(), 1);
    QCOMPARE(refresh.size(), 1);
    // Ends the press begun above, after the counts have been compared.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
}

QTEST_MAIN(tst_MulTransactionModel)
#include "tst_multransactionmodel.moc"
