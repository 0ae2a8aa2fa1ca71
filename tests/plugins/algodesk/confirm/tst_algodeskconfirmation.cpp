// The algo desk's confirmation: tasks with quantity 0 and, on a spot account, credit sides dropped; the summary
// line; the commit sending what is listed once; the opener releasing the dialog after its notification.

#include "AlgodeskFixture.h"

#include <confirm/AlgoOrderMessageWidget.h>

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using algodesk::AlgoOrderMessageWidget;

namespace {

// Only code, side and quantity matter to the filter and the summary; the other fields stay zero.
TSAlgoTaskField task(const QByteArray &code, int side, double quantity)
{
    TSAlgoTaskField t {};
    adtest::setText(t.securityCode, code);
    t.side = TSSideEnum(side);
    t.entrustQuantity = quantity;
    return t;
}

// The asset property decides the filter: "0" is the spot account, "7" the credit account.
void addAccount(const QByteArray &account, const QByteArray &assetProp)
{
    TSFundAccountField record {};
    adtest::setText(record.FundAccount, account);
    adtest::setText(record.AssetProp, assetProp);
    VexBusinessData::GetInstance()->AddFundAccount(record);
}

} // namespace

class tst_AlgodeskConfirmation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // 99999999 is left out on purpose, for the row about an unknown account.
        addAccount("10880001", "0");
        addAccount("10880007", "7");
    }
    void filterAndSummary_data();
    void filterAndSummary();
    void commitSendsOnceAndOpenerReleases();
};

void tst_AlgodeskConfirmation::filterAndSummary_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QList<int>>("sides");
    QTest::addColumn<QList<int>>("quantities");
    // "listed" holds positions in the task list, not codes or quantities.
    QTest::addColumn<QList<int>>("listed");
    QTest::addColumn<QString>("summary");

    // Five tasks come in and position 1 has quantity 0. Of the four left, positions 0, 2 and 4 buy
    // and position 3 sells, hence 3 and 1.
    QTest::newRow("spot drops quantity 0")
        << "10880001" << QList<int> { 1, 1, 1, 2, 1 } << QList<int> { 100, 0, 200, 300, 400 }
        << QList<int> { 0, 2, 3, 4 } << QStringLiteral("共5笔委托，有效委托4笔，买入3笔，卖出1笔");
    // Sides 13 to 16 go although each has quantity 100; the plain buy at position 1 is the one
    // left.
    QTest::newRow("spot drops credit sides")
        << "10880001" << QList<int> { 14, 1, 13, 15, 16 } << QList<int> { 100, 100, 100, 100, 100 } << QList<int> { 1 }
        << QStringLiteral("共5笔委托，有效委托1笔，买入1笔，卖出0笔");
    // The same four sides stay on a credit account and are counted as two buys and two sells.
    QTest::newRow("credit keeps credit sides")
        << "10880007" << QList<int> { 14, 13, 15, 16 } << QList<int> { 100, 100, 100, 100 } << QList<int> { 0, 1, 2, 3 }
        << QStringLiteral("共4笔委托，有效委托4笔，买入2笔，卖出2笔");
    // Credit sides are dropped only for an account known to be spot; here 14 counts as a buy and 2
    // as a sell.
    QTest::newRow("unknown account keeps credit sides")
        << "99999999" << QList<int> { 14, 2 } << QList<int> { 100, 100 } << QList<int> { 0, 1 }
        << QStringLiteral("共2笔委托，有效委托2笔，买入1笔，卖出1笔");
    // The valid count is buys plus sells, not rows: two tasks are listed but the summary says one.
    QTest::newRow("side 3 listed, counted in neither")
        << "10880001" << QList<int> { 3, 1 } << QList<int> { 100, 100 } << QList<int> { 0, 1 }
        << QStringLiteral("共2笔委托，有效委托1笔，买入1笔，卖出0笔");
    // Nothing is left to list, yet the commit at the end of the test must still close the dialog,
    // having sent nothing.
    QTest::newRow("all quantities 0") << "10880007" << QList<int> { 1, 2, 14 } << QList<int> { 0, 0, 0 }
                                      << QList<int> {} << QStringLiteral("共3笔委托，有效委托0笔，买入0笔，卖出0笔");
}

void tst_AlgodeskConfirmation::filterAndSummary()
{
    QFETCH(QString, account);
    QFETCH(QList<int>, sides);
    QFETCH(QList<int>, quantities);
    QFETCH(QList<int>, listed);
    QFETCH(QString, summary);
    QList<TSAlgoTaskField> tasks;
    // The position is coded into the security code: task 3 becomes 600003, which is turned back
    // into 3 when the model is read.
    for (int i = 0; i < sides.size(); ++i)
        tasks << task(QByteArray::number(600000 + i), sides.at(i), quantities.at(i));
    AlgoOrderMessageWidget dialog(tasks, account, nullptr);
    QCOMPARE(dialog.summary(), summary);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label_neirong"))->text(), summary);
    QList<int> shown;
    for (const TSAlgoTaskField &t : dialog.model()->algoTaskList())
        shown << QByteArray(t.securityCode).toInt() - 600000;
    QCOMPARE(shown, listed);
    QCOMPARE(dialog.model()->rowCount(), listed.size());

    QList<QByteArray> sent;
    // The sender is replaced before the commit, so the tasks land in this list.
    dialog.setSender([&](const TSAlgoTaskField &t) { sent << QByteArray(t.securityCode); });
    QSignalSpy closed(&dialog, &AlgoOrderMessageWidget::orderClose);
    dialog.slotBtnCommitClicked();
    QCOMPARE(sent.size(), listed.size());
    QCOMPARE(closed.size(), 1);
    QVERIFY(dialog.isCommitted());
}

void tst_AlgodeskConfirmation::commitSendsOnceAndOpenerReleases()
{
    QWidget opener;
    // The QPointer becomes null when the dialog is destroyed, which is how the release is seen at
    // the end.
    QPointer<AlgoOrderMessageWidget> dialog = new AlgoOrderMessageWidget(
        { task("600000", 1, 100), task("000001", 2, 200) }, QStringLiteral("10880001"), &opener);
    int sent = 0;
    dialog->setSender([&](const TSAlgoTaskField &) { ++sent; });
    bool committedSeen = false;
    // The opener's way: read the outcome, close, and release once the notification has returned.
    connect(dialog, &AlgoOrderMessageWidget::orderClose, &opener, [&] {
        // Read inside the notification: the dialog must have set its outcome before it emits
        // orderClose.
        committedSeen = dialog->isCommitted();
        dialog->close();
        // The notification comes from within the dialog's own commit, so deleting it directly
        // would destroy an object whose method is still running.
        dialog->deleteLater();
    });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, vextest::waitBound()));
    dialog->slotBtnCommitClicked();
    // The deferred delete has not run yet, so the dialog still exists; this second commit must
    // send nothing, leaving 2 tasks sent and not 4.
    dialog->slotBtnCommitClicked();
    QCOMPARE(sent, 2);
    QVERIFY(committedSeen);
    // The deferred delete needs the event loop, which the retry keeps running.
    QTRY_VERIFY(dialog.isNull());
}

QTEST_MAIN(tst_AlgodeskConfirmation)
#include "tst_algodeskconfirmation.moc"
