// The busy overlay and the multi-account picker of the older views, driven as a user would: the spinner's
// steps, and presses on the rows of the picker's drop-down.

#include <MulAccountListDelegate.h>
#include <MulAccountListModel.h>
#include <VexLoadingWidget.h>

#include <QAbstractItemModelTester>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWidgetAction>
#include <QtTest>

class tst_ReusePickers : public QObject
{
    Q_OBJECT

private slots:
    void overlayTurnsThirtyDegreesAStep();
    void overlayLeavesWhatLiesUnderIt();
    void accountModel();
    void pressesToggleRows();
};

// The timer is stopped before any event loop runs, so no step of its own mixes with those made by
// hand. The slot is invoked by name on the same thread, which runs it directly, and the angle can
// be read at once.
void tst_ReusePickers::overlayTurnsThirtyDegreesAStep()
{
    QWidget host;
    auto *overlay = new VexLoadingWidget(&host);
    QCOMPARE(overlay->stepTimer()->interval(), 50);
    QVERIFY(overlay->stepTimer()->isActive());
    overlay->stepTimer()->stop();
    QCOMPARE(overlay->currentAngle(), 0);
    // Eleven steps of 30 degrees make 330; the twelfth would reach 360 and wraps to 0.
    for (int step = 0; step < 11; ++step)
        QVERIFY(QMetaObject::invokeMethod(overlay, "slotTimeout"));
    QCOMPARE(overlay->currentAngle(), 330);
    QVERIFY(QMetaObject::invokeMethod(overlay, "slotTimeout"));
    QCOMPARE(overlay->currentAngle(), 0);
    // Hidden and shown again, it goes on from where it was.
    QVERIFY(QMetaObject::invokeMethod(overlay, "slotTimeout"));
    overlay->hide();
    overlay->show();
    QCOMPARE(overlay->currentAngle(), 30);
}

void tst_ReusePickers::overlayLeavesWhatLiesUnderIt()
{
    QWidget host;
    // The host paints itself red, so a pixel in the grab that is not red was painted by the
    // overlay, which covers the whole host.
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::red);
    host.setPalette(palette);
    host.resize(300, 200);
    auto *overlay = new VexLoadingWidget(&host);
    overlay->setGeometry(host.rect());
    overlay->stepTimer()->stop();
    const QImage picture = host.grab().toImage();
    // Points near two opposite corners, far from the spinner, show that the overlay fills no
    // background of its own.
    QCOMPARE(picture.pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(picture.pixelColor(295, 195), QColor(Qt::red));
    // The spinner is drawn in the middle, 120 by 120.
    bool drawn = false;
    // The spinner's square is centred on (150, 100) and spans 90 to 210 across and 40 to 160 down;
    // the scan stays 5 px inside it. One pixel that is not red is enough.
    for (int x = 95; x < 205 && !drawn; ++x)
        for (int y = 45; y < 155 && !drawn; ++y)
            drawn = picture.pixelColor(x, y) != QColor(Qt::red);
    QVERIFY(drawn);
}

void tst_ReusePickers::accountModel()
{
    MulAccountListModel model;
    // The tester watches the model through the changes below and reports a broken model contract
    // as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFundAccounts({ "10880001", "10880002", "10880003" });
    QCOMPARE(model.rowCount(), 3);
    // Newly set accounts all start selected, and the selection is listed in the order they were
    // set.
    QCOMPARE(model.selectedFundAccounts(), (QStringList { "10880001", "10880002", "10880003" }));
    QCOMPARE(model.index(1).data().toString(), QStringLiteral("10880002"));
    QCOMPARE(model.index(1).data(Qt::UserRole), QVariant(true));
    QVERIFY(!model.index(1).data(Qt::ToolTipRole).isValid());
    // Selection is written only under UserRole and on a valid index; other attempts return false
    // and change nothing.
    QVERIFY(!model.setData(model.index(1), false, Qt::EditRole));
    QVERIFY(!model.setData(QModelIndex(), false, Qt::UserRole));
    QVERIFY(model.setData(model.index(1), false, Qt::UserRole));
    QCOMPARE(model.selectedFundAccounts(), (QStringList { "10880001", "10880003" }));
    QVERIFY(model.setData(model.index(0), false, Qt::UserRole));
    QVERIFY(model.setData(model.index(2), false, Qt::UserRole));
    QVERIFY(model.selectedFundAccounts().isEmpty());
}

void tst_ReusePickers::pressesToggleRows()
{
    QWidget view;
    auto *button = new QPushButton(QStringLiteral("选择账户"), &view);
    button->setFixedSize(180, 30);
    MulAccountListModel model;
    model.setFundAccounts({ "10880001", "10880002" });
    // Builds the drop-down on the button: a menu whose first action holds the list view. The
    // delegate comes back so that its click signal can be watched.
    MulAccountListDelegate *delegate = legacy::initUIAccountComboBox(button, &model);
    QVERIFY(delegate);
    QSignalSpy clicks(delegate, &MulAccountListDelegate::onMouseClicked);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, vextest::waitBound()));

    QVERIFY(button->menu());
    auto *action = qobject_cast<QWidgetAction *>(button->menu()->actions().value(0));
    QVERIFY(action);
    auto *list = qobject_cast<QListView *>(action->defaultWidget());
    QVERIFY(list);
    QCOMPARE(list->width(), 180);
    QCOMPARE(list->height(), 150);
    QCOMPARE(list->itemDelegate(), delegate);
    // popup returns at once, whereas exec would hold the test in the menu's own event loop.
    button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->visualRect(model.index(0)).height(), 40);

    // A press on the text, then one in the left margin of the same row, then the other row.
    const QRect first = list->visualRect(model.index(0));
    // Both accounts start selected, so the first press takes 10880001 out.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(model.selectedFundAccounts(), QStringList { "10880002" });
    // Only the press toggles; if the release did too, each click would undo itself.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(model.selectedFundAccounts(), QStringList { "10880002" });
    // 2 px from the edge lies left of the check mark, so this shows that the whole row reacts and
    // not just the mark.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 2, first.center().y()));
    QCOMPARE(model.selectedFundAccounts(), (QStringList { "10880001", "10880002" }));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(1)).center());
    QCOMPARE(model.selectedFundAccounts(), QStringList { "10880001" });
    // Three presses give three signals; the release adds none.
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(clicks.last().first().value<QModelIndex>().row(), 1);
    QCOMPARE(button->text(), QStringLiteral("选择账户"));

    // The host's check mark on the selected row only, 15 px from the left and centred in the row.
    const QImage picture = list->viewport()->grab().toImage();
    // Searches the 16 by 16 square of the mark: in a row 40 high it starts (40 - 16) / 2 = 12 px
    // from the top. One pixel of the exact colour is enough, as smoothed edges may blend with the
    // background.
    const auto marked = [&](int row) {
        const QRect rect = list->visualRect(model.index(row));
        for (int x = rect.left() + 15; x < rect.left() + 31; ++x)
            for (int y = rect.top() + 12; y < rect.top() + 28; ++y)
                if (picture.pixelColor(x, y) == QColor(0x3c, 0xd2, 0x7a))
                    return true;
        return false;
    };
    QVERIFY(marked(0));
    QVERIFY(!marked(1));
    button->menu()->close();
}

QTEST_MAIN(tst_ReusePickers)
#include "tst_reusepickers.moc"
