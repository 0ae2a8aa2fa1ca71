// The confirmation dialog of the quick order panel: what it shows and how each key and button answers.

#include <TradeConfirmForm.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Each test gives the form a parent on the stack, which deletes it at the end of the function.
class tst_TradeConfirmForm : public QObject
{
    Q_OBJECT

private slots:
    void showsTheOrderAndAnswersOk_data();
    void showsTheOrderAndAnswersOk();
    void keysAndButtons_data();
    void keysAndButtons();
};

// The expected side is 1 for buys (1 and 14), 0 for sells (2 and 15) and -1 for the repo sides 3
// and 4. tipAgain is the reverse of the tick: a ticked box means do not ask again.
void tst_TradeConfirmForm::showsTheOrderAndAnswersOk_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("sideText");
    QTest::addColumn<bool>("tipAgain");
    QTest::addColumn<int>("buySellSide");

    QTest::newRow("plain buy") << 1 << false << "买入" << true << 1;
    QTest::newRow("plain sell") << 2 << false << "卖出" << true << 0;
    QTest::newRow("margin buy, do not ask again") << 14 << true << "融资买入" << false << 1;
    QTest::newRow("repay sell") << 15 << false << "卖券还款" << true << 0;
    QTest::newRow("repo buy has no column") << 3 << false << "正回购" << true << -1;
    QTest::newRow("reverse repo has no column") << 4 << false << "逆回购" << true << -1;
}

void tst_TradeConfirmForm::showsTheOrderAndAnswersOk()
{
    QFETCH(int, side);
    QFETCH(bool, ticked);
    QFETCH(QString, sideText);
    QFETCH(bool, tipAgain);
    QFETCH(int, buySellSide);

    QWidget panel;
    auto *form = new TradeConfirmForm(&panel);
    // Quantity comes before price. Both are strings, so swapped arguments would still compile and
    // only the label checks below would notice.
    form->setOrderInfo(
        side, QStringLiteral("600000"), QStringLiteral("F100"), QStringLiteral("300"), QStringLiteral("10.50"));
    QCOMPARE(form->objectName(), QStringLiteral("TradeConfirmForm"));
    QCOMPARE(form->ui->label_sideText->text(), sideText);
    QCOMPARE(form->ui->label_securityText->text(), QStringLiteral("600000"));
    QCOMPARE(form->ui->label_accountNameText->text(), QStringLiteral("F100"));
    QCOMPARE(form->ui->label_priceText->text(), QStringLiteral("10.50"));
    QCOMPARE(form->ui->label_quantityText->text(), QStringLiteral("300"));
    QVERIFY(!form->ui->checkBox_confirm->isChecked());
    form->show();
    // Ticked only after setOrderInfo and show(), so neither can overwrite the choice before OK
    // reads it.
    form->ui->checkBox_confirm->setChecked(ticked);
    QSignalSpy sure(form, &TradeConfirmForm::sigSure);
    form->ui->pushButton_OK->click();
    QCOMPARE(sure.count(), 1);
    QCOMPARE(sure.at(0).at(0).toBool(), tipAgain);
    QCOMPARE(sure.at(0).at(1).toInt(), buySellSide);
    // Answering hides the form but must not delete it on the spot, since it is still used here.
    QVERIFY(form->isHidden());
}

// Return and Enter depend on the widget that gets them: on the check box they mean OK, on
// btnCommon they cancel. Escape cancels from either place tried here. The last three columns are
// signal counts.
void tst_TradeConfirmForm::keysAndButtons_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("sure");
    QTest::addColumn<int>("cancel");
    QTest::addColumn<int>("closed");

    QTest::newRow("Return on the check box is OK") << "checkBox_confirm" << int(Qt::Key_Return) << 1 << 0 << 0;
    QTest::newRow("Enter on OK") << "btnCommon1" << int(Qt::Key_Enter) << 1 << 0 << 0;
    QTest::newRow("Return on Cancel cancels") << "btnCommon" << int(Qt::Key_Return) << 0 << 1 << 0;
    QTest::newRow("Escape on OK cancels") << "btnCommon1" << int(Qt::Key_Escape) << 0 << 1 << 0;
    QTest::newRow("Escape on the check box cancels") << "checkBox_confirm" << int(Qt::Key_Escape) << 0 << 1 << 0;
    QTest::newRow("other keys do nothing") << "checkBox_confirm" << int(Qt::Key_A) << 0 << 0 << 0;
    // An empty target stands for the close button, and its key is not used.
    QTest::newRow("the close button") << "" << 0 << 0 << 0 << 1;
}

void tst_TradeConfirmForm::keysAndButtons()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, sure);
    QFETCH(int, cancel);
    QFETCH(int, closed);

    QWidget panel;
    auto *form = new TradeConfirmForm(&panel);
    form->setOrderInfo(
        1, QStringLiteral("600000"), QStringLiteral("F100"), QStringLiteral("300"), QStringLiteral("10.50"));
    form->show();
    QSignalSpy sureSpy(form, &TradeConfirmForm::sigSure);
    QSignalSpy cancelSpy(form, &TradeConfirmForm::sigCancle);
    QSignalSpy closeSpy(form, &TradeConfirmForm::sigCloseUi);
    if (target.isEmpty()) {
        form->slotBtnCloseClicked();
    } else {
        // Found by object name, so renaming a widget in the form makes the QVERIFY below fail.
        QWidget *widget = form->findChild<QWidget *>(target);
        QVERIFY(widget);
        // The event goes straight to the widget, whichever one has the focus.
        QTest::keyClick(widget, Qt::Key(key));
    }
    QCOMPARE(sureSpy.count(), sure);
    QCOMPARE(cancelSpy.count(), cancel);
    QCOMPARE(closeSpy.count(), closed);
    // Any of the three answers hides the form. For Key_A the sum is 0, and the form must stay
    // open.
    QCOMPARE(form->isHidden(), sure + cancel + closed > 0);
}

QTEST_MAIN(tst_TradeConfirmForm)
#include "tst_tradeconfirmform.moc"
