/*
 * Tests the editing of an algorithm's parameters at three levels: the table model's rows, the
 * delegate's editors and the dialog's commit checks. Parameters travel as a map from name to a
 * small map with paramValue and paramText. The model takes that map through setParams, the
 * delegate writes edits back into the model, and the dialog takes it in and hands it out under
 * AlgoContent.
 */
#include "AlgoTaskParamCfgDelegate.h"
#include "AlgoTaskParamCfgDialog.h"
#include "AlgoTaskParamCfgModel.h"

#include <HVMessageBox.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

QVariantMap param(const QString &value, const QString &text = QString())
{
    return { { "paramValue", value }, { "paramText", text } };
}

// QMap sorts by key, so this iterates as MinAmount, PartRate, TimeEnd, TimeStart. The model must
// show a different order, so a model that merely followed the map would fail the order test.
QMap<QString, QVariant> standard(const QString &start = "09:30:00", const QString &end = "14:00:00")
{
    return { { "MinAmount", param("100", "最小金额") }, { "PartRate", param("0.5", "参与率") },
        { "TimeEnd", param(end, "结束") }, { "TimeStart", param(start, "开始") } };
}

// Closes the next message box and hands back its text.

} // namespace

class tst_AlgoTaskParamCfgDialog : public QObject
{
    Q_OBJECT

private slots:
    void rowsPutTheStandardNamesFirst();
    void valuesAreFormattedAndEdited();
    void commitChecksNoteAndTimes_data();
    void commitChecksNoteAndTimes();
};

void tst_AlgoTaskParamCfgDialog::rowsPutTheStandardNamesFirst()
{
    AlgoTaskParamCfgModel model;
    // The tester watches the model's signals and turns an inconsistent row or index into a test
    // failure, so it has to exist before setParams is called.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QMap<QString, QVariant> params = standard();
    params.insert("beta", param("b"));
    // Alpha sorts before MinAmount in the map, yet it is expected behind the four standard names.
    params.insert("Alpha", param("a"));
    model.setParams(params);
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 1).data(Qt::UserRole).toString();
    QCOMPARE(names, QStringList({ "TimeStart", "TimeEnd", "PartRate", "MinAmount", "Alpha", "beta" }));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("参数值"));
    QCOMPARE(model.flags(model.index(0, 1)), Qt::ItemIsEnabled | Qt::ItemIsEditable);
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsEnabled);

    // A map lacking a standard name shows no empty row for it.
    params.remove("PartRate");
    model.setParams(params);
    QCOMPARE(model.rowCount(), 5);
    // Row 2 held PartRate before; the rows below a missing name move up by one.
    QCOMPARE(model.index(2, 1).data(Qt::UserRole).toString(), QString("MinAmount"));
}

void tst_AlgoTaskParamCfgDialog::valuesAreFormattedAndEdited()
{
    AlgoTaskParamCfgModel model;
    model.setParams(standard());
    const QModelIndex rate = model.index(2, 1);
    // Display text is padded to three decimals, while the edit role still gives the text that was
    // loaded.
    QCOMPARE(rate.data().toString(), QString("0.500"));
    QCOMPARE(rate.data(Qt::EditRole).toString(), QString("0.5"));
    // A true result does not mean that a value was stored: a write with the display role is
    // accepted and changes nothing.
    QVERIFY(model.setData(rate, "9", Qt::DisplayRole));
    QCOMPARE(rate.data(Qt::EditRole).toString(), QString("0.5"));

    QWidget parent;
    AlgoTaskParamCfgDelegate delegate;
    QStyleOptionViewItem option;
    auto *rateEdit = qobject_cast<QLineEdit *>(delegate.createEditor(&parent, option, rate));
    QVERIFY(rateEdit && rateEdit->validator());
    delegate.setEditorData(rateEdit, rate);
    QCOMPARE(rateEdit->text(), QString("0.500"));
    rateEdit->clear();
    // Keys are sent one by one because setText would bypass the validator.
    QTest::keyClicks(rateEdit, ".25");
    delegate.setModelData(rateEdit, &model, rate);
    // After an edit the three-decimal form is what gets stored, so ".25" becomes "0.250" in the
    // edit role too.
    QCOMPARE(rate.data(Qt::EditRole).toString(), QString("0.250"));
    rateEdit->clear();
    QTest::keyClicks(rateEdit, "2");
    // A validator may let an out-of-range text stand while typing, so the test asks for
    // acceptability and not for the text.
    QVERIFY(!rateEdit->hasAcceptableInput());

    const QModelIndex amount = model.index(3, 1);
    auto *amountEdit = qobject_cast<QLineEdit *>(delegate.createEditor(&parent, option, amount));
    amountEdit->clear();
    QTest::keyClicks(amountEdit, "1,000");
    // The comma is refused as a single key and the digits around it stay, which lets "1,000" be
    // typed as 1000.
    QCOMPARE(amountEdit->text(), QString("1000"));
    delegate.setModelData(amountEdit, &model, amount);
    QCOMPARE(amount.data(Qt::EditRole).toString(), QString("1000"));

    auto *timeEdit = qobject_cast<QTimeEdit *>(delegate.createEditor(&parent, option, model.index(0, 1)));
    QVERIFY(timeEdit);
    // Row 0 is TimeStart; its editor limits the choice to 09:30 through 16:30.
    QCOMPARE(timeEdit->minimumTime(), QTime(9, 30));
    QCOMPARE(timeEdit->maximumTime(), QTime(16, 30));
}

void tst_AlgoTaskParamCfgDialog::commitChecksNoteAndTimes_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("result"); // 0: stays open
    QTest::addColumn<QString>("warning");
    QTest::newRow("equal times refused") << "n"
                                         << "09:30:00"
                                         << "09:30:00" << 0 << "终止时间不能早于或等于起始时间！";
    QTest::newRow("one second later accepted") << "n"
                                               << "09:30:00"
                                               << "09:30:01" << 1 << "";
    // An empty start passes but an empty end does not, as if empty text sorted before every time.
    QTest::newRow("missing start accepted") << "n"
                                            << ""
                                            << "09:30:01" << 1 << "";
    QTest::newRow("missing end refused") << "n"
                                         << "09:30:00"
                                         << "" << 0 << "终止时间不能早于或等于起始时间！";
    // Both the note and the times are bad here, so the expected text shows that the note is
    // checked first.
    QTest::newRow("empty note refused first") << ""
                                              << "09:30:00"
                                              << "09:30:00" << 0 << "算法备注不可为空！";
}

void tst_AlgoTaskParamCfgDialog::commitChecksNoteAndTimes()
{
    QFETCH(QString, note);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, result);
    QFETCH(QString, warning);

    const QMap<QString, QVariant> entry { { "AlgoContent", standard(start, end) }, { "Remark", "说明" },
        { "AlgoName", "TWAP" } };
    AlgoTaskParamCfgDialog dialog(entry, QString());
    auto *noteEdit = dialog.findChild<QLineEdit *>("lineEdit_note");
    // The prefilled note comes from AlgoName with "_1" added, not from Remark.
    QCOMPARE(noteEdit->text(), QString("TWAP_1"));
    noteEdit->setText(note);

    QString shown;
    // The timer has to be queued before the commit call: the warning box runs its own event loop,
    // and the call returns after the box is closed.
    QTimer::singleShot(0, [&shown] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        for (QLabel *label : box->findChildren<QLabel *>())
            shown += label->text();
        box->close();
    });
    dialog.slotBtnCommitClicked();
    // 1 is QDialog::Accepted; 0 is also the result of a dialog that nobody has finished.
    QCOMPARE(dialog.result(), result);
    if (!warning.isEmpty())
        QVERIFY2(shown.contains(warning), qPrintable(shown));

    // This part runs for refused rows too: the parameters come back as they went in, and keys
    // already in the target map survive.
    QMap<QString, QVariant> out { { "keep", 1 } };
    dialog.getAlgoData(out);
    QCOMPARE(out.value("keep").toInt(), 1);
    QCOMPARE(out.value("AlgoContent").toMap(), standard(start, end));
}

QTEST_MAIN(tst_AlgoTaskParamCfgDialog)
#include "tst_algotaskparamcfg.moc"
