/*
 * Exercises a board of quote cards: adding, closing, floating and docking them, resizing their
 * panels, and bringing quotes to the right ones. Each test builds its own board, adds cards
 * through the board's button and gives them a security through the card's slot. Prices go into the
 * VexBusinessData store first; the notice that follows carries just the security key, and the
 * cards showing that key draw from the store. A repaint tick per card holds back drawing when
 * notices come quickly. The store, the signal hub and the skin are shared by all tests in the
 * process, so a value set in one is still there in the next.
 */
#include "QuickorderFixture.h"
#include "QuoteBoardFixture.h"

#include <ClientConfig.h>
#include <MultiMarketShowWidget.h>
#include <QuickorderSignalCenter.h>
#include <RepaintTick.h>
#include <SingleStockShow.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtConcurrent>
#include <QtTest>

using namespace qbtest;

class tst_QuoteBoard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The click is handled before it returns, so lastCardId already names the new card. When the
    // board refuses a card, the id of the last accepted one comes back.
    static int add(MultiMarketShowWidget &board)
    {
        board.ui.pushButton_addLineOne->click();
        return board.lastCardId;
    }
    // The docked cards come first, then the add button, then the spacer. With n docked cards the
    // count is n + 2, the button sits at count - 2 and the last card at count - 3.
    static QHBoxLayout *row(MultiMarketShowWidget &board) { return board.ui.horizontalLayout; }
    // Presses the right button and moves by (40, 30) without a release. Local and global positions
    // shift by the same amount, so the card may use either. A move event has no triggering button,
    // hence NoButton, with the held one in the last button argument.
    static void drag(SingleStockShow *card)
    {
        const QPoint from = card->mapToGlobal(QPoint(150, 15));
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(150, 15), from, Qt::RightButton, Qt::RightButton, {});
        QApplication::sendEvent(card, &press);
        QMouseEvent move(QEvent::MouseMove, QPoint(190, 45), from + QPoint(40, 30), Qt::NoButton, Qt::RightButton, {});
        QApplication::sendEvent(card, &move);
    }
    // The triggering button is the left one in both uses; the argument changes just the set of
    // held buttons, and that is what the card has to judge by.
    static void doubleClick(SingleStockShow *card, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent click(QEvent::MouseButtonDblClick, QPoint(150, 15), card->mapToGlobal(QPoint(150, 15)),
            Qt::LeftButton, buttons, {});
        QApplication::sendEvent(card, &click);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before any board exists, so settings are read and written in the temporary folder,
        // which is removed with the test object.
        ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config/config.ini")));
        qotest::fillStore();
    }

    void twentyCardsAndFreshIds();
    void closedCardIsReleasedAfterItsHandler();
    void quotesReachExactlyTheCardsOfTheirSecurity();
    void snapshotsWithinATickShowTheNewestOnce();
    void skinChangeRecoloursTheBookAtOnce();
    void undockAndDockAgain();
    void panelTogglesFixTheWidth();
    void addingScrollsToTheEndOnce();
};

void tst_QuoteBoard::twentyCardsAndFreshIds()
{
    MultiMarketShowWidget board;
    QCOMPARE(row(board)->count(), 2); // the add button and the spacer only
    for (int i = 0; i < 20; ++i)
        add(board);
    QCOMPARE(board.count(), 20);
    QCOMPARE(board.cardsShowing(QString()).size(), std::size_t(20));
    // A floating card counts too: the 21st is refused.
    drag(board.card(5));
    QVERIFY(!board.isDocked(5));
    add(board);
    QCOMPARE(board.count(), 20);
    QCOMPARE(board.lastCardId, 20);
    // Card 5 floats and has left the row, so 19 of the 20 cards are docked, plus button and
    // spacer.
    QCOMPARE(row(board)->count(), 19 + 2);
    QCOMPARE(row(board)->indexOf(board.ui.pushButton_addLineOne), row(board)->count() - 2);

    // The slot is called by name. A wrong name would merely make invokeMethod return false, and
    // the count below would catch it.
    QMetaObject::invokeMethod(board.card(3), "on_pushButton_close_clicked");
    QCOMPARE(board.count(), 19);
    QCOMPARE(add(board), 21); // ids are never reused
    QVERIFY(!board.card(3));
    QCOMPARE(board.count(), 20);
    // Card 3 is closed and card 5 floats, which leaves 19 docked cards and 21 layout items: the
    // new card is at index 18, just before the button at 19.
    QCOMPARE(row(board)->indexOf(board.card(21)), row(board)->count() - 3);
    // Closing has to take the id out of the set of cards without a security as well, not just out
    // of the row.
    QVERIFY(!board.cardsShowing(QString()).count(3));
}

void tst_QuoteBoard::closedCardIsReleasedAfterItsHandler()
{
    MultiMarketShowWidget board;
    const int id = add(board);
    // Turns null by itself when the card is destroyed, so the test can watch the deletion without
    // holding a dangling pointer.
    QPointer<SingleStockShow> card = board.card(id);
    card->SlotSecurityIdChangeed(QStringLiteral("600000.101"));
    QCOMPARE(board.cardsShowing(QStringLiteral("600000.101")), std::set<int> { id });
    // Whoever else listens to the close signal still finds the card alive.
    bool aliveAfterBoard = false;
    // Slots run in the order they were connected. The board connected when it added the card, so
    // this one runs after the board's handler, and a card deleted right there would already be
    // null.
    connect(card.data(), &SingleStockShow::sig_closeUi, this,
        [&] { aliveAfterBoard = !card.isNull() && card->isHidden(); });
    QMetaObject::invokeMethod(card.data(), "on_pushButton_close_clicked");
    QVERIFY(aliveAfterBoard);
    QCOMPARE(board.count(), 0);
    QVERIFY(!board.card(id));
    // The card is out of the board at once, but its deletion waits for the event loop, which this
    // macro runs until the pointer is null.
    QTRY_VERIFY(card.isNull());
    // The emptied entry stays and takes the next card on that security.
    QVERIFY(board.hasSecurityEntry(QStringLiteral("600000.101")));
    QVERIFY(board.cardsShowing(QStringLiteral("600000.101")).empty());
    // The new card has a new id, so the set below holds that id alone and no trace of the closed
    // card.
    const int next = add(board);
    board.card(next)->SlotSecurityIdChangeed(QStringLiteral("600000.101"));
    QCOMPARE(board.cardsShowing(QStringLiteral("600000.101")), std::set<int> { next });
}

void tst_QuoteBoard::quotesReachExactlyTheCardsOfTheirSecurity()
{
    MultiMarketShowWidget board;
    // The declarations run from left to right, so the ids are 1, 2, 3 and 4.
    const int a = add(board), b = add(board), c = add(board), blank = add(board);
    board.card(a)->SlotSecurityIdChangeed(QStringLiteral("600000.101"));
    board.card(b)->SlotSecurityIdChangeed(QStringLiteral("000001.102"));
    board.card(c)->SlotSecurityIdChangeed(QStringLiteral("600000.101"));
    // Cards that have no security yet are filed under the null key; choosing a security moves a
    // card out of this set.
    QCOMPARE(board.cardsShowing(QString()), std::set<int> { blank });
    QCOMPARE(board.cardsShowing(QStringLiteral("600000.101")), (std::set<int> { a, c }));
    // Changing the security has to remove the card from its old set, otherwise quotes for the old
    // one would still reach it.
    board.card(b)->SlotSecurityIdChangeed(QStringLiteral("510300.101"));
    QVERIFY(board.cardsShowing(QStringLiteral("000001.102")).empty());

    Prices p;
    p.preClose = 10;
    p.last = 10.37;
    // The values are stored before the notice goes out, because the notice holds only the key.
    // Card b's fund gets a price as well but no notice, so its label has to stay empty further
    // down.
    VexBusinessData::GetInstance()->UpdateStockQuote(QStringLiteral("600000.101"), stock(p, {}, {}));
    VexBusinessData::GetInstance()->UpdateFundQuote(QStringLiteral("510300.101"), fund(p, {}, {}));
    const VexSecurityTransaction t = trade("101502000", 10.37, 500, 1);
    VexBusinessData::GetInstance()->UpdateSecurityTransaction(QStringLiteral("600000.101"), t);
    // The hub emits on the bus's quote thread; the board takes them on the GUI thread.
    QtConcurrent::run([] {
        QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
        emit hub->sig_quoteUpdateStock({ { QStringLiteral("10004"), QStringLiteral("600000.101") } });
        emit hub->sig_quoteTickUpdate({ { QStringLiteral("10004"), QStringLiteral("600000.101") } });
        // No card shows this security; the board has to pass over the notice without drawing.
        emit hub->sig_quoteUpdateStock({ { QStringLiteral("10004"), QStringLiteral("999999.101") } });
    }).waitForFinished();
    // The worker is finished, but its signals are still queued for this thread. The retrying
    // compare runs the event loop, which delivers them.
    QTRY_COMPARE(board.card(a)->ui.label_newestData->text(), QStringLiteral("10.37"));
    QTRY_COMPARE(board.card(c)->ui.tableWidget_tick->item(0, 0)->text(), QStringLiteral("10:15:02"));
    // Plain compares are enough from here: the snapshot was emitted before the tick that has just
    // appeared, so it has been delivered.
    QCOMPARE(board.card(c)->ui.label_newestData->text(), QStringLiteral("10.37"));
    QCOMPARE(board.card(b)->ui.label_newestData->text(), QStringLiteral("--:--"));
    QCOMPARE(board.card(blank)->ui.label_newestData->text(), QStringLiteral("--:--"));
}

void tst_QuoteBoard::snapshotsWithinATickShowTheNewestOnce()
{
    MultiMarketShowWidget board;
    const int id = add(board);
    RepaintTick *tick = board.repaintTick(id);
    tick->setInterval(60000); // the test ends the tick itself
    SingleStockShow *card = board.card(id);
    const QString key = QStringLiteral("000001.102");
    card->SlotSecurityIdChangeed(key);
    // The table's items write through its model, so this counts changed bid cells and shows
    // whether a redraw took place.
    QSignalSpy cellWrites(card->ui.tableWidget_buy->model(), &QAbstractItemModel::dataChanged);
    // Stores one bid level at 10.0 and calls the board's slot directly on this thread, so the
    // outcome can be checked right after the call without running the event loop.
    const auto snapshot = [&](double last, double bidVolume) {
        Prices p;
        p.preClose = 10;
        p.last = last;
        VexBusinessData::GetInstance()->UpdateStockQuote(key, stock(p, { { 10.0, bidVolume, 3, {} } }, {}));
        board.SlotUpdateQuoteInfo({ { QStringLiteral("10004"), key } });
    };

    // The first snapshot after a quiet spell shows at once.
    snapshot(10.10, 100);
    QCOMPARE(card->ui.label_newestData->text(), QStringLiteral("10.10"));
    // Those within the tick only mark the card due ...
    snapshot(10.20, 200);
    // Overwrites 10.20 in the store, so that price is never drawn.
    snapshot(10.30, 300);
    QCOMPARE(card->ui.label_newestData->text(), QStringLiteral("10.10"));
    QCOMPARE(card->ui.tableWidget_buy->item(0, 2)->text(), QStringLiteral("100"));
    QVERIFY(tick->isDue());
    // Drops the writes of the first snapshot, so the count below belongs to the flush alone.
    cellWrites.clear();
    // ... and the tick draws the newest of them, once.
    tick->flush();
    QCOMPARE(card->ui.label_newestData->text(), QStringLiteral("10.30"));
    QCOMPARE(card->ui.tableWidget_buy->item(0, 1)->text(), QStringLiteral("10.00"));
    QCOMPARE(card->ui.tableWidget_buy->item(0, 2)->text(), QStringLiteral("300"));
    // The change is measured against the last volume drawn, not the last one received: 300 - 100
    // gives +200, while the skipped 200 would have given +100.
    QCOMPARE(card->ui.tableWidget_buy->item(0, 3)->text(), QStringLiteral("+200"));
    const int writes = cellWrites.size();
    QVERIFY(writes > 0);
    QVERIFY(!tick->isDue());
    tick->flush(); // nothing due: nothing drawn
    QCOMPARE(cellWrites.size(), writes);

    // Snapshots of a security no card shows make no card due.
    board.SlotUpdateQuoteInfo({ { QStringLiteral("10004"), QStringLiteral("999999.101") } });
    QVERIFY(!tick->isDue());

    // Each card keeps its own pace: another card's first snapshot shows at once while this card's tick runs.
    const int other = add(board);
    const QString otherKey = QStringLiteral("600000.101");
    board.card(other)->SlotSecurityIdChangeed(otherKey);
    // This card's tick is still running, so 10.35 waits and the label keeps 10.30 while the other
    // card draws at once.
    snapshot(10.35, 350);
    Prices q;
    q.preClose = 20;
    q.last = 20.5;
    VexBusinessData::GetInstance()->UpdateStockQuote(otherKey, stock(q, { { 20.4, 100, 1, {} } }, {}));
    board.SlotUpdateQuoteInfo({ { QStringLiteral("10004"), otherKey } });
    QCOMPARE(board.card(other)->ui.label_newestData->text(), QStringLiteral("20.50"));
    QCOMPARE(card->ui.label_newestData->text(), QStringLiteral("10.30"));
    QVERIFY(tick->isDue());
    QVERIFY(!board.repaintTick(other)->isDue());

    // A real tick: the due card is drawn without anyone flushing.
    tick->setInterval(20);
    // Draws the waiting 10.35 first, so 10.40 is the one price left to appear.
    tick->flush();
    snapshot(10.40, 400);
    QTRY_COMPARE(card->ui.label_newestData->text(), QStringLiteral("10.40"));
}

void tst_QuoteBoard::skinChangeRecoloursTheBookAtOnce()
{
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    // The skin kind belongs to the whole process, so the old value is kept and put back at the end
    // for the tests that follow.
    const int saved = skin->skinKind;
    skin->skinKind = 0;
    MultiMarketShowWidget board;
    SingleStockShow *card = board.card(add(board));
    const QString key = QStringLiteral("000001.102");
    card->SlotSecurityIdChangeed(key);
    Prices p;
    p.preClose = 10;
    p.last = 10.5;
    VexBusinessData::GetInstance()->UpdateStockQuote(key, stock(p, { { 10.49, 100, 3, {} } }, {}));
    // Goes straight to the card, past the board and its repaint tick, so the book is filled on
    // return.
    card->updateQuote(key);
    // The same item is checked before and after the change of skin, so recolouring has to keep the
    // item and not replace it.
    QTableWidgetItem *price = card->ui.tableWidget_buy->item(0, 1);
    // The bid of 10.49 lies above the previous close of 10, hence the colour for risen prices.
    QCOMPARE(price->foreground().color(), QColor(skin->skinValue(0, QStringLiteral("price_high"))));

    // The client applies a new style sheet with the new skin; every widget hears of it.
    skin->skinKind = 1;
    QEvent styleChange(QEvent::StyleChange);
    // Delivered before the call returns and with no new quote, so the colours have to be redone
    // from what the card already holds.
    QApplication::sendEvent(card, &styleChange);
    QCOMPARE(price->foreground().color(), QColor(skin->skinValue(1, QStringLiteral("price_high"))));
    QCOMPARE(card->ui.tableWidget_buy->item(0, 2)->foreground().color(), QColor(QStringLiteral("#4D4D4D")));
    skin->skinKind = saved;
}

void tst_QuoteBoard::undockAndDockAgain()
{
    MultiMarketShowWidget board;
    board.show();
    const int first = add(board), second = add(board);
    SingleStockShow *card = board.card(first);
    drag(card);
    QVERIFY(card->isWindow());
    QVERIFY(card->isFloating());
    QVERIFY(!board.isDocked(first));
    QCOMPARE(card->minimumSize(), QSize(310, 500));
    QCOMPARE(card->maximumWidth(), 821);
    QVERIFY(card->windowFlags().testFlag(Qt::FramelessWindowHint));
    // One card is still docked, next to button and spacer.
    QCOMPARE(row(board)->count(), 1 + 2);
    drag(card); // dragging a floating card leaves the row alone
    QCOMPARE(row(board)->count(), 1 + 2);

    // A right-button double click does nothing; a left one docks the card at the end of the row.
    doubleClick(card, Qt::RightButton);
    QVERIFY(card->isWindow());
    doubleClick(card);
    QVERIFY(!card->isWindow());
    QVERIFY(!card->isFloating());
    // The other card moved up to index 0 when this one left, so docking at the end gives index 1
    // and not the former place 0.
    QCOMPARE(row(board)->indexOf(card), 1);
    QCOMPARE(row(board)->indexOf(board.card(second)), 0);
    // Equal minimum and maximum fix the docked width at 315, where the floating card could be
    // sized between 310 and 821.
    QCOMPARE(card->minimumWidth(), 310 + 5);
    QCOMPARE(card->maximumWidth(), 310 + 5);
    doubleClick(card); // already docked: the row stays as it is
    QCOMPARE(row(board)->count(), 2 + 2);
    QCOMPARE(row(board)->indexOf(card), 1);
}

void tst_QuoteBoard::panelTogglesFixTheWidth()
{
    MultiMarketShowWidget board;
    board.show();
    SingleStockShow *card = board.card(add(board));
    // Widths are final only after the window has been laid out and shown, and the sums below are
    // built on them.
    QVERIFY(QTest::qWaitForWindowExposed(&board, vextest::waitBound()));
    // Taken while the side panels are closed; it is the base to which the width of each open panel
    // is added.
    const int quote = card->ui.widget_commonQuote->width();
    card->ui.toolButton_showZhuBi->click();
    QCOMPARE(card->ui.toolButton_showZhuBi->property("status").toString(), QStringLiteral("show"));
    const int tick = card->ui.tableWidget_tick->width();
    // Minimum and maximum are set to the same sum, so the row's layout can neither stretch nor
    // squeeze the card.
    QCOMPARE(card->minimumWidth(), quote + tick);
    QCOMPARE(card->maximumWidth(), quote + tick);
    card->ui.toolButton_showEntrustInfo->click();
    QVERIFY(card->ui.widget_entrustInfo->isVisible());
    QCOMPARE(card->maximumWidth(), quote + tick + card->ui.widget_entrustInfo->width());
    card->ui.toolButton_showZhuBi->click();
    QCOMPARE(card->ui.toolButton_showZhuBi->property("status").toString(), QStringLiteral("hide"));
    // Closing the tick panel takes its width out again, while the entrust panel that is still open
    // keeps counting.
    QCOMPARE(card->maximumWidth(), quote + card->ui.widget_entrustInfo->width());
}

void tst_QuoteBoard::addingScrollsToTheEndOnce()
{
    MultiMarketShowWidget board;
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board, vextest::waitBound()));
    for (int i = 0; i < 6; ++i)
        add(board);
    QScrollBar *bar = board.ui.scrollArea->horizontalScrollBar();
    // The scroll range grows when the layout runs in the event loop, after the clicks have
    // returned. The board therefore has to remember the wish to scroll and carry it out later.
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    // The mark has to be cleared after use; left set, the next change of range would pull the view
    // to the end again.
    QVERIFY(!board.scrollToEndPending);
    bar->setValue(0);
    board.resize(board.width() + 200, board.height()); // a resize alone never moves the view
    // Lets the layout work queued by the resize run first, so a wrong jump would have happened by
    // the time the value is read.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(tst_QuoteBoard)
#include "tst_quoteboard.moc"
