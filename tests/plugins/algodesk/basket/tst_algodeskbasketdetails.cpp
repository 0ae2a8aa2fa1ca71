// The basket detail table of the basket manager: relative weights, checks with the header state, add, delete,
// load and clear, the number editor, and checked rows read from the live rows.

#include "AlgodeskFixture.h"

#include <AlgodeskSignalCenter.h>
#include <HVHorizontalHeaderView.h>
#include <basket/SubjectDetailsModel.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using algodesk::SubjectDetailsDelegate;
using algodesk::SubjectDetailsModel;
using algodesk::SubjectInfo;

namespace {

// Makes a row without a name; the tests tell rows apart by code, market and numbers.
SubjectInfo subject(const char *code, int market, int qty, int weight, bool checked = false)
{
    SubjectInfo s;
    qstrncpy(s.securityCode, code, sizeof s.securityCode);
    s.market = market;
    s.basketQuantity = qty;
    s.weight = weight;
    s.checked = checked;
    return s;
}

// The quantity stands beside the key, as in "000001.102 200", so that two rows of one security can
// be told apart and an edited quantity shows.
QStringList keys(const QList<SubjectInfo> &rows)
{
    QStringList out;
    for (const SubjectInfo &r : rows)
        out << QStringLiteral("%1.%2 %3").arg(QString::fromUtf8(r.securityCode)).arg(r.market).arg(r.basketQuantity);
    return out;
}

} // namespace

// Each test drives a fresh model the way the window would: load() hands over a basket as a
// variant, check() sets a row's mark through setData(), and results are read from cells, the
// checked lists or a header view connected to the model's signal. The model keeps its checked
// securities apart from the marks painted in the rows, and several tests turn on that difference.
class tst_AlgodeskBasketDetails : public QObject
{
    Q_OBJECT

    std::unique_ptr<SubjectDetailsModel> m_model;
    SubjectDetailsModel &model() { return *m_model; }
    void load(const QList<SubjectInfo> &rows) { model().openABasketDetails(QVariant::fromValue(rows)); }
    void check(int row, bool on) { model().setData(model().index(row, 0), on, SubjectDetailsModel::CheckedRole); }

private slots:
    // QtTest calls init() before every test function, data rows included, so checks left by one
    // test do not reach the next. model() may be used only after it.
    void init() { m_model = std::make_unique<SubjectDetailsModel>(); }
    void modelTester();
    void relativeWeights_data();
    void relativeWeights();
    void checksAndHeaderState();
    void addReplacesTheSameSecurity();
    void deleteRemovesCheckedSecurities();
    void clearClearsTheChecks();
    void checkedRowsAreReadLive();
    void numberEditor();
};

// The tester follows the model's signals through load, check and delete, and reports a broken
// begin/end pair or a bad index as a failure of this test.
void tst_AlgodeskBasketDetails::modelTester()
{
    QAbstractItemModelTester tester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    load({ subject("600000", 101, 100, 3), subject("000001", 102, 200, 1) });
    model().setCheckAll(true);
    model().deleteSubjectOutBasket();
    QCOMPARE(model().rowCount(), 0);
}

// The share is weight over the sum of weights with four decimals: 3 / (3 + 1) gives 0.7500. A sum
// of zero, also from 2 and -2, shows 0.0000 instead of dividing. The last case sums to 4000000000,
// more than a 32-bit int holds.
void tst_AlgodeskBasketDetails::relativeWeights_data()
{
    QTest::addColumn<QList<int>>("weights");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("3 and 1") << QList<int> { 3, 1 } << QStringList { "0.7500", "0.2500" };
    QTest::newRow("all zero") << QList<int> { 0, 0 } << QStringList { "0.0000", "0.0000" };
    QTest::newRow("weights that sum to zero") << QList<int> { 2, -2 } << QStringList { "0.0000", "0.0000" };
    QTest::newRow("large weights in 64 bits")
        << QList<int> { 2000000000, 2000000000 } << QStringList { "0.5000", "0.5000" };
}

void tst_AlgodeskBasketDetails::relativeWeights()
{
    QFETCH(QList<int>, weights);
    QFETCH(QStringList, shown);
    load({ subject("600000", 101, 100, weights[0]), subject("000001", 102, 200, weights[1]) });
    // Column 7 is the relative weight; the weight itself is in column 6 and the quantity in column
    // 5.
    QCOMPARE(model().index(0, 7).data().toString(), shown[0]);
    QCOMPARE(model().index(1, 7).data().toString(), shown[1]);
}

void tst_AlgodeskBasketDetails::checksAndHeaderState()
{
    HVHorizontalHeaderView header(0);
    // Connected before the first check, since the header learns the state only from this signal: 0
    // for no row checked, 1 for some, 2 for all.
    connect(m_model.get(), &SubjectDetailsModel::globalCheckstateChanged, &header,
        &HVHorizontalHeaderView::slotGlobalCheckstateChanged);
    load({ subject("600000", 101, 100, 1), subject("000001", 102, 200, 1) });
    check(0, true);
    QCOMPARE(header.checkState(), 1);
    check(1, true);
    QCOMPARE(header.checkState(), 2);
    check(0, false);
    QCOMPARE(header.checkState(), 1);
    check(1, false);
    QCOMPARE(header.checkState(), 0);
    // The other direction, as from a click on the header: state 2 checks every row, and the
    // model's signal brings the header to 2 as well.
    model().slotGlobalCheckstateChanged(2);
    QCOMPARE(header.checkState(), 2);
    QCOMPARE(model().checkedKeys(), QStringList({ "600000.101", "000001.102" }));
    QCOMPARE(model().index(0, 0).data(SubjectDetailsModel::KeyRole).toString(), QStringLiteral("600000.101"));
    QVERIFY(model().headerData(0, Qt::Horizontal).toString().isEmpty());
    // The two spaces at the end belong to the heading.
    QCOMPARE(model().headerData(5, Qt::Horizontal).toString(), QStringLiteral("数量  "));
}

void tst_AlgodeskBasketDetails::addReplacesTheSameSecurity()
{
    load({ subject("600000", 101, 100, 1) });
    // Same code and market, so the row is replaced in place: still one row, now with quantity 900.
    model().addSubjectInBasket(subject("600000", 101, 900, 2, true));
    QCOMPARE(model().rowCount(), 1);
    QCOMPARE(model().index(0, 5).data().toString(), QStringLiteral("900"));
    QVERIFY(model().index(0, 0).data(SubjectDetailsModel::CheckedRole).toBool());
    QVERIFY(model().checkedKeys().isEmpty()); // painted checked, not in the lists until a click
    // The same code in another market is another security and gets its own row, yet subjectCodes()
    // names the code once.
    model().addSubjectInBasket(subject("600000", 103, 50, 1));
    QCOMPARE(model().rowCount(), 2);
    QCOMPARE(model().subjectCodes(), QStringList({ "600000" }));
    // Market 103 has no name to show, so its cell stays empty, while 101 shows its own.
    QCOMPARE(model().index(1, 4).data().toString(), QString());
    QCOMPARE(model().index(0, 4).data().toString(), QStringLiteral("上交所"));
}

// Rows 0 and 2 are the same security with different quantities. Only row 0 is checked, but the
// delete goes by security, so both leave and 000001 stays. The header must fall back to 0 as well,
// or it would show a check that no row has.
void tst_AlgodeskBasketDetails::deleteRemovesCheckedSecurities()
{
    HVHorizontalHeaderView header(0);
    connect(m_model.get(), &SubjectDetailsModel::globalCheckstateChanged, &header,
        &HVHorizontalHeaderView::slotGlobalCheckstateChanged);
    load({ subject("600000", 101, 100, 1), subject("000001", 102, 200, 1), subject("600000", 101, 300, 1) });
    check(0, true);
    model().deleteSubjectOutBasket();
    QCOMPARE(keys(model().subjects()), QStringList({ "000001.102 200" }));
    QVERIFY(model().checkedKeys().isEmpty());
    QCOMPARE(header.checkState(), 0);
}

void tst_AlgodeskBasketDetails::clearClearsTheChecks()
{
    load({ subject("600000", 101, 100, 1) });
    // The checks are made first so that the clear has something to forget. If a key stayed behind,
    // the delete further down would remove 600000 from the newly loaded basket.
    model().setCheckAll(true);
    model().clearUIBasketDetails();
    QCOMPARE(model().rowCount(), 0);
    QVERIFY(model().checkedKeys().isEmpty());
    QVERIFY(model().checkedSubjects().isEmpty());
    // A delete after the clear removes nothing of a basket loaded later.
    load({ subject("600000", 101, 100, 1) });
    model().deleteSubjectOutBasket();
    QCOMPARE(model().rowCount(), 1);
}

void tst_AlgodeskBasketDetails::checkedRowsAreReadLive()
{
    load({ subject("600000", 101, 100, 1), subject("000001", 102, 200, 1) });
    // Row 1 is checked before row 0, and the checked rows come back in that order, not in table
    // order.
    check(1, true);
    check(0, true);
    // The edit comes after the check; the 700 in the result shows that the rows are looked up when
    // asked for, not copied when checked.
    model().setData(model().index(1, 5), 700, Qt::EditRole);
    QCOMPARE(keys(model().checkedSubjects()), QStringList({ "000001.102 700", "600000.101 100" }));
}

void tst_AlgodeskBasketDetails::numberEditor()
{
    load({ subject("600000", 101, 100, 3), subject("000001", 102, 200, 1) });
    QTableView view;
    view.setModel(m_model.get());
    SubjectDetailsDelegate delegate;
    // The signal centre is a single object for the whole program; the spy counts only what is sent
    // from here on.
    QSignalSpy edited(algodesk::AlgodeskSignalCenter::GetInstance(), &algodesk::AlgodeskSignalCenter::basketIsEdited);
    const QModelIndex weight = model().index(0, 6);
    // Column 3 cannot be edited and yields no editor, while the weight in column 6 does.
    QVERIFY(!delegate.createEditor(view.viewport(), QStyleOptionViewItem(), model().index(0, 3)));
    // The editor has the viewport as parent and a unique_ptr as owner. Declared after the view, it
    // is deleted first and takes itself off the parent's list, so it is not deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(view.viewport(), QStyleOptionViewItem(), weight));
    auto *edit = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(edit);
    QString negative = QStringLiteral("-5");
    int pos = 0;
    QCOMPARE(edit->validator()->validate(negative, pos), QValidator::Invalid);
    // The unchanged value writes nothing.
    delegate.setModelData(edit, m_model.get(), weight);
    // setEditorData() is not called in this test, so createEditor() alone has to leave the editor
    // in a state that counts as unchanged.
    QCOMPARE(edited.count(), 0);
    // An emptied field is stored as 0.
    editor.reset(delegate.createEditor(view.viewport(), QStyleOptionViewItem(), weight));
    edit = qobject_cast<QLineEdit *>(editor.get());
    edit->clear();
    delegate.setModelData(edit, m_model.get(), weight);
    // One signal for one real change; the unchanged write before added none.
    QCOMPARE(edited.count(), 1);
    QCOMPARE(model().index(0, 6).data().toString(), QStringLiteral("0"));
    // With the first weight at 0 the second holds the whole sum, 1 / (0 + 1), so an edit in one
    // row changes the share shown in another.
    QCOMPARE(model().index(1, 7).data().toString(), QStringLiteral("1.0000"));
}

// QTEST_MAIN creates the QApplication that the header view, table view and line edit need.
QTEST_MAIN(tst_AlgodeskBasketDetails)
#include "tst_algodeskbasketdetails.moc"
