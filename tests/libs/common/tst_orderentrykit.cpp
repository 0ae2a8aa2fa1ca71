// The order entry kit's rules the desks' forms rely on: typed quantities and their cap, ratio radios, clicked
// prices and quantity steps; the single-account spacer; the confirmation's close outcome; the split table's
// weight editor with hostile editors.

#include <OrderEntryKit.h>
#include <SplitTableKit.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A stand-in confirmation: the kit needs isCommitted(), close() and deleteLater().
class Confirmation : public QWidget
{
public:
    bool committed = false;
    bool isCommitted() const { return committed; }
};

} // namespace

// The cases call the vexentry functions directly on bare Qt widgets, so no order form is needed to
// check a rule.
class tst_OrderEntryKit : public QObject
{
    Q_OBJECT

private slots:
    void typedQty_data();
    void typedQty();
    void capAndSteps();
    void ratiosAndClickedPrices();
    void singleModeSpacer();
    void closeConfirmationOnce();
    void weightEditor_data();
    void weightEditor();
};

// notANumber is what the caller wants back for text that does not read as a 64-bit number. Values
// such as 7 and -5 differ from the 0 given for empty text, so a mix-up of the two cases shows.
void tst_OrderEntryKit::typedQty_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("notANumber");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("grouped digits lose their blanks") << "1 000 000" << qint64(0) << qint64(1000000);
    QTest::newRow("empty is 0") << "" << qint64(7) << qint64(0);
    QTest::newRow("blanks only are empty, so 0") << "   " << qint64(7) << qint64(0);
    QTest::newRow("20 digits are no 64-bit number") << "99999999999999999999" << qint64(-5) << qint64(-5);
    QTest::newRow("beyond the cap still reads") << "100000000001" << qint64(0) << qint64(100000000001LL);
}

void tst_OrderEntryKit::typedQty()
{
    QFETCH(QString, text);
    QFETCH(qint64, notANumber);
    // QTEST compares with the column of that name in the current data row, so "expected" needs no
    // QFETCH.
    QTEST(vexentry::typedQty(text, notANumber), "expected");
}

void tst_OrderEntryKit::capAndSteps()
{
    qint64 qty = vexentry::maxOrderQty + 1;
    // Changes its argument in place and returns true only when it had to lower it. One above the
    // cap comes back as the cap; the cap itself is allowed, so the second call returns false.
    QVERIFY(vexentry::capOrderQty(qty));
    QCOMPARE(qty, vexentry::maxOrderQty);
    QVERIFY(!vexentry::capOrderQty(qty));
    QCOMPARE(vexentry::steppedQty(250, 100, true), qint64(350));
    // 50 - 100 would be -50; a step down stops at 0.
    QCOMPARE(vexentry::steppedQty(50, 100, false), qint64(0));
    QCOMPARE(vexentry::steppedQty(0, 100, false), qint64(0));
}

void tst_OrderEntryKit::ratiosAndClickedPrices()
{
    // The order of the radios matters: whole, half, third, quarter. They come without a parent, so
    // this case deletes them itself.
    const QList<QWidget *> radios = vexentry::ratioRadios();
    const QList<double> ratios { 1, 0.5, 1.0 / 3, 0.25 };
    for (int i = 0; i < radios.size(); ++i)
        QCOMPARE(vexentry::availableRatio(qobject_cast<QRadioButton *>(radios.at(i))), ratios.at(i));
    qDeleteAll(radios);
    QRadioButton stranger;
    // A radio that is not one of the kit's counts as the whole available quantity, not as nothing.
    QCOMPARE(vexentry::availableRatio(&stranger), 1.0);

    QCOMPARE(vexentry::clickedPrice(QStringLiteral("10.52"), 0), 10.52);
    QCOMPARE(vexentry::clickedPrice(QStringLiteral("-1"), 0), 0.0);
    // The second argument is the smallest price that counts: 0.000001 lies below 0.00001 and so
    // reads as no price, 0.
    QCOMPARE(vexentry::clickedPrice(QStringLiteral("0.000001"), 0.00001), 0.0);
    QCOMPARE(vexentry::clickedPrice(QStringLiteral("not a price"), 0), 0.0);
}

void tst_OrderEntryKit::singleModeSpacer()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *split = new QLabel(QStringLiteral("split"));
    auto *row = new QLabel(QStringLiteral("row"));
    layout->addWidget(row);
    layout->addWidget(split);
    form.show();
    {
        // The inner block ends the spacer's life before that of the form and layout, so the check
        // after it sees what its destructor leaves behind.
        vexentry::SingleModeSpacer spacer;
        spacer.setLayout(layout, 1);
        // Single mode hides the split widget, shows the row and puts the spacer at index 1: two
        // widgets plus one spacer make a count of 3.
        spacer.apply(true, split, row);
        spacer.apply(true, split, row); // a second switch does not add the spacer twice
        QVERIFY(spacer.inLayout());
        QCOMPARE(layout->count(), 3);
        // isHidden() tells whether the widget itself was hidden, whatever the state of its form.
        QVERIFY(split->isHidden());
        QVERIFY(!row->isHidden());
        spacer.apply(false, split, row);
        QCOMPARE(layout->count(), 2);
        QVERIFY(!split->isHidden());
        QVERIFY(row->isHidden());
        // Put in once more, so that the destructor has a spacer to take out.
        spacer.apply(true, split, row);
    }
    // Gone with the form still there: the layout no longer holds it.
    QCOMPARE(layout->count(), 2);
}

void tst_OrderEntryKit::closeConfirmationOnce()
{
    QPointer<Confirmation> none;
    QCOMPARE(vexentry::closeConfirmation(none), vexentry::Confirmation::None);

    for (const bool committed : { false, true }) {
        QPointer<Confirmation> slot = new Confirmation;
        slot->committed = committed;
        // A second pointer to the same object, since closeConfirmation clears the one it is given
        // and the object could no longer be followed.
        QPointer<Confirmation> watch = slot;
        QCOMPARE(vexentry::closeConfirmation(slot),
            committed ? vexentry::Confirmation::Committed : vexentry::Confirmation::Cancelled);
        QVERIFY(slot.isNull());
        QVERIFY(!watch.isNull()); // released later, not inside the caller's handler
        // deleteLater() takes effect only when the event loop runs, which QTRY_VERIFY sees to
        // while it waits.
        QTRY_VERIFY(watch.isNull());
    }

    QStringList orderNos { QStringLiteral("A1"), QStringLiteral("A2") };
    QStringList dropped;
    bool focused = false;
    QPointer<Confirmation> algo = new Confirmation;
    vexentry::closeAlgoConfirmation(
        algo, orderNos, [&] { focused = true; }, [&](const QStringList &nos) { dropped = nos; });
    // The confirmation was closed uncommitted, so its order numbers go to the drop callback and
    // the focus callback is not called. The callback gets them before the list is emptied.
    QCOMPARE(dropped, (QStringList { QStringLiteral("A1"), QStringLiteral("A2") }));
    QVERIFY(!focused);
    QVERIFY(orderNos.isEmpty());
    orderNos << QStringLiteral("A3");
    vexentry::closeAlgoConfirmation(
        algo, orderNos, [&] { focused = true; }, [&](const QStringList &) { QFAIL("no dialog was open"); });
    QCOMPARE(orderNos, QStringList { QStringLiteral("A3") }); // nothing open: nothing forgotten
}

void tst_OrderEntryKit::weightEditor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("weight");
    // The editor's object name carries its table row, and the table has rows 0 to 2. That makes
    // "3" one too far, and a name that is no number gives no row.
    QTest::newRow("a weight") << "1"
                              << "7" << true << 7;
    QTest::newRow("empty counts as 1") << "1"
                                       << "" << true << 1;
    QTest::newRow("0 counts as 1") << "0"
                                   << "0" << true << 1;
    QTest::newRow("a name that is no row") << "weight"
                                           << "7" << false << 0;
    QTest::newRow("a negative row") << "-1"
                                    << "7" << false << 0;
    QTest::newRow("a row past the table") << "3"
                                          << "7" << false << 0;
}

void tst_OrderEntryKit::weightEditor()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QTableWidget table(3, 9);
    table.setItem(1, 8, new QTableWidgetItem(QStringLiteral("5")));
    // Moves the cell's text into a line edit placed over the cell and empties the item, so the old
    // weight does not shine through behind the editor.
    QLineEdit *editor = vexentry::openWeightEditor(&table, 1, 8);
    QCOMPARE(editor->text(), QStringLiteral("5"));
    QCOMPARE(table.item(1, 8)->text(), QString());
    QCOMPARE(table.cellWidget(1, 8), editor);
    QVERIFY(editor->validator());
    // Replaces the object name, so finishedWeight has to judge the name of each data row.
    editor->setObjectName(name);
    editor->setText(text);
    int row = -1;
    int weight = 0;
    const bool taken = vexentry::finishedWeight(editor, table.rowCount(), row, weight);
    QTEST(taken, "taken");
    // A refused editor promises nothing about row and weight, so they are compared only when it
    // was taken.
    if (taken) {
        QCOMPARE(row, name.toInt());
        QTEST(weight, "weight");
    }
    QLabel notAnEditor;
    // The function accepts any widget pointer, so one of another class and a null pointer must
    // both be refused and not dereferenced.
    QVERIFY(!vexentry::finishedWeight(&notAnEditor, 3, row, weight));
    QVERIFY(!vexentry::finishedWeight(nullptr, 3, row, weight));
}

QTEST_MAIN(tst_OrderEntryKit)
#include "tst_orderentrykit.moc"
