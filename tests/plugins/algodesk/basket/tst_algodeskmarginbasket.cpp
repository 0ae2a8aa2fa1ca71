// The margin basket dialog: borrowable (limit less reserve) and owed (summed contracts) quantities, the ticks
// with the header box, the hand-over and the warnings, over the real store.

#include "AlgodeskFixture.h"

#include <GuiTestKit.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <basket/SecurityFilterWidget.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using algodesk::SecurityFilterModel;
using algodesk::SecurityFilterWidget;

// Test columns travel as QVariant values, so both list types are declared as meta-types before
// addColumn and QFETCH use them.
Q_DECLARE_METATYPE(QList<TSMarginSecuritiesLendingMinLimitInfoField>)
Q_DECLARE_METATYPE(QList<TSContractInfoField>)

namespace {

// A limit record holding just the key and the two amounts that borrowQuantities subtracts; the
// fields not set here stay zero.
TSMarginSecuritiesLendingMinLimitInfoField limit(const char *code, int market, double volume, double reserve)
{
    TSMarginSecuritiesLendingMinLimitInfoField l {};
    adtest::setText(l.securityCode, code);
    l.marketCode = TSMarketCodeEnum(market);
    l.volumn = volume;
    l.reserveVolumn = reserve;
    return l;
}

// In the tables below kind 2 is a contract that counts as owed and kind 1 is a financing contract,
// which returnQuantities leaves out.
TSContractInfoField contract(const char *serial, const char *code, int market, int kind, double qty)
{
    TSContractInfoField c {};
    adtest::setText(c.openingSerialNum, serial);
    adtest::setText(c.securityCode, code);
    c.marketCode = TSMarketCodeEnum(market);
    c.creditIdentification = TSCreditIdentificationEnum(kind);
    c.openingQty = qty;
    return c;
}

} // namespace

// The store is one object for the whole program, so records added by one test are still there in
// the next. Qt Test runs the slots in the order they are declared: the limits added in
// calculateTickAndHandOver are present in emptyResultsAndNothingTicked, the contracts are not.
class tst_AlgodeskMarginBasket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void borrow_data();
    void borrow();
    void returns_data();
    void returns();
    void calculateTickAndHandOver();
    void emptyResultsAndNothingTicked();
};

void tst_AlgodeskMarginBasket::initTestCase()
{
    adtest::addSecurities();
    TSFundAccountField credit {};
    adtest::setText(credit.FundAccount, "C001");
    adtest::setText(credit.AssetProp, "7");
    VexBusinessData::GetInstance()->AddFundAccounts({ credit });
}

void tst_AlgodeskMarginBasket::borrow_data()
{
    using Limits = QList<TSMarginSecuritiesLendingMinLimitInfoField>;
    QTest::addColumn<Limits>("limits");
    QTest::addColumn<QVariantMap>("expected");
    // 500 less 200 leaves 300, under the key code.market.
    QTest::newRow("limit less reserve") << Limits { limit("600000", 101, 500, 200) }
                                        << QVariantMap { { "600000.101", 300.0 } };
    // 500 less 500 is 0 and 1 less 2 is -1: neither zero nor a negative remainder makes an entry.
    QTest::newRow("nothing left gives no row")
        << Limits { limit("600000", 101, 500, 500), limit("000001", 102, 1, 2) } << QVariantMap();
    // The first record alone would give 500 and the second gives 800 less 100, so the result is
    // 700 and not the sum 1200.
    QTest::newRow("a later record replaces") << Limits { limit("600000", 101, 500, 0), limit("600000", 101, 800, 100) }
                                             << QVariantMap { { "600000.101", 700.0 } };
    QTest::newRow("blanks dropped from the key")
        << Limits { limit("6000 ", 101, 10, 0) } << QVariantMap { { "6000.101", 10.0 } };
}

void tst_AlgodeskMarginBasket::borrow()
{
    QFETCH(QList<TSMarginSecuritiesLendingMinLimitInfoField>, limits);
    QFETCH(QVariantMap, expected);
    QCOMPARE(SecurityFilterWidget::borrowQuantities(limits), expected);
}

void tst_AlgodeskMarginBasket::returns_data()
{
    using Contracts = QList<TSContractInfoField>;
    QTest::addColumn<Contracts>("contracts");
    QTest::addColumn<QVariantMap>("expected");
    // Same security, different serial numbers: 100 and 200 make one entry of 300.
    QTest::newRow("contracts of one security add up") << Contracts { contract("1", "600000", 101, 2, 100),
        contract("2", "600000", 101, 2, 200) } << QVariantMap { { "600000.101", 300.0 } };
    // The first contract is dropped for its kind although its quantity is 100, the second for its
    // quantity 0 although its kind counts.
    QTest::newRow("financing and empty contracts give no row")
        << Contracts { contract("1", "600000", 101, 1, 100), contract("2", "000001", 102, 2, 0) } << QVariantMap();
    // QVariantMap sorts by key, so 000001.102 comes first although its contract arrives second.
    QTest::newRow("securities in key order") << Contracts { contract("1", "600036", 101, 2, 5),
        contract("2", "000001", 102, 2, 7) } << QVariantMap { { "000001.102", 7.0 }, { "600036.101", 5.0 } };
}

void tst_AlgodeskMarginBasket::returns()
{
    QFETCH(QList<TSContractInfoField>, contracts);
    QFETCH(QVariantMap, expected);
    QCOMPARE(SecurityFilterWidget::returnQuantities(contracts), expected);
}

void tst_AlgodeskMarginBasket::calculateTickAndHandOver()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    // Leaves 1000.6 less 700, that is 300.6, a fraction on purpose: it tells the rounded display
    // from the exact value handed over.
    store->AddKalCreditMarginLimitAmount("C001", "C001", limit("600036", 101, 1000.6, 700));
    store->AddKalCreditMarginLimitAmount("C001", "C001", limit("000001", 102, 900, 0));
    SecurityFilterWidget dialog(nullptr);
    dialog.show();
    QSignalSpy handed(&dialog, &SecurityFilterWidget::signalFilterData);
    QSignalSpy closed(&dialog, &SecurityFilterWidget::signalClose);
    // No radio button is chosen first, so this runs the dialog's starting choice, which works on
    // the limits.
    dialog.onBtnCalculateClick();
    SecurityFilterModel *model = dialog.model();
    QCOMPARE(model->rowCount(), 2);
    // Rows in key order; a quantity of 300.6 shows as 301.
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("000001"));
    QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("上交所"));
    QCOMPARE(model->index(1, 4).data().toLongLong(), 301LL);

    // With one of two rows ticked the header box stays at 0; it has no half state here and goes to
    // 2 only when both are ticked.
    model->setData(model->index(1, 0), true, SecurityFilterModel::CheckedRole);
    QCOMPARE(dialog.header()->checkState(), 0);
    model->setData(model->index(0, 0), true, SecurityFilterModel::CheckedRole);
    QCOMPARE(dialog.header()->checkState(), 2);
    model->setData(model->index(0, 0), false, SecurityFilterModel::CheckedRole);
    QCOMPARE(dialog.header()->checkState(), 0);

    // A second calculation clears the ticks.
    dialog.onBtnCalculateClick();
    QVariantMap none;
    // checkedFilterData puts the ticked rows into the map it is given, so an empty map means no
    // tick survived.
    model->checkedFilterData(none);
    QVERIFY(none.isEmpty());

    // Stands in for a click on the header box: 2 is Qt::Checked and ticks both rows, as the two
    // entries handed over below show.
    emit dialog.header()->globalCheckstateChanged(2);
    // Escape must neither hide the dialog nor announce a close.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(closed.count(), 0);
    dialog.findChild<QPushButton *>(QStringLiteral("btnCommon1"))->click();
    QCOMPARE(handed.count(), 1);
    const QVariantMap data = handed.at(0).at(0).toMap();
    // The quantity handed over is the unrounded difference, not the 301 shown in the table.
    QCOMPARE(data.value("600036.101").toDouble(), 1000.6 - 700);
    QCOMPARE(data.value("000001.102").toDouble(), 900.0);
    QCOMPARE(closed.count(), 1);
}

void tst_AlgodeskMarginBasket::emptyResultsAndNothingTicked()
{
    SecurityFilterWidget dialog(nullptr);
    dialog.show();
    QSignalSpy closed(&dialog, &SecurityFilterWidget::signalClose);
    // Switches the calculation to the owed contracts; the store holds none, so the query comes
    // back empty.
    dialog.findChild<QRadioButton *>(QStringLiteral("radBtn_zhhq"))->setChecked(true);
    QString text;
    // The answer is arranged before the call because the box opens inside it and would otherwise
    // wait for a user.
    guitest::answerNextBox(0, &text);
    dialog.onBtnCalculateClick();
    QCOMPARE(text, QStringLiteral("融券负债合约信息查询结果空！"));
    QCOMPARE(dialog.model()->rowCount(), 0);

    guitest::answerNextBox(0, &text);
    // Nothing is ticked, so the button warns and leaves the dialog open: no close has been
    // announced yet.
    dialog.findChild<QPushButton *>(QStringLiteral("btnCommon1"))->click();
    QCOMPARE(text, QStringLiteral("当前未选择标的！"));
    QCOMPARE(closed.count(), 0);
    QVERIFY(dialog.closeDialog());
    QCOMPARE(closed.count(), 1);
}

// QTEST_MAIN creates the QApplication the widgets need; the moc file is included below because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(tst_AlgodeskMarginBasket)
#include "tst_algodeskmarginbasket.moc"
