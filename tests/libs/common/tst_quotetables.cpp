/*
 * Feeds hand-built price levels and trades to the quote table models, and keyed labels to the
 * title rows, then checks text, colour, signals and return values. Small builders turn number
 * pairs and trade details into the structures the models accept, and the model checks read results
 * back through data(), as a view would. Each test makes its own models and widgets, so tests can
 * run alone or in any order. What they share is the skin service singleton: expected colours are
 * looked up in it, and one test switches its skin and puts it back.
 */
#include "MarketDataLayout.h"
#include "MarketTableView.h"
#include "QuoteModels.h"
#include "QuotesTitle.h"

#include <SkinChangeInterface.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QtTest>

#include <cstring>

namespace {

// Looks the colour up in the skin active at the moment of the call, so expectations hold under
// whichever skin is current and no colour values are fixed in the tests.
QColor skin(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

// Builds one side of the book, best price first: the pair at index 0 gets SeqNum 1. Entry picks
// the bid or ask structure, and both need SeqNum, Price and OrderQty.
template <typename Entry> StructArray<Entry> levels(const QList<QPair<double, double>> &priceAndQty)
{
    StructArray<Entry> array(int32_t(priceAndQty.size()));
    for (int i = 0; i < priceAndQty.size(); ++i) {
        array[i].SeqNum = i + 1;
        array[i].Price = priceAndQty.at(i).first;
        array[i].OrderQty = priceAndQty.at(i).second;
    }
    return array;
}

VexSecurityTransaction tick(const char *time, qint64 received, double price, double qty)
{
    // The zeroed structure supplies the terminator: strncpy writes at most size minus one
    // characters, so the last byte of MDTime stays 0 even when the time is cut short.
    VexSecurityTransaction t {};
    std::strncpy(t.MDTime, time, sizeof t.MDTime - 1);
    t.ReceiveDateTime = received;
    t.TradePrice = price;
    t.TradeQty = qty;
    return t;
}

// Collects a column from the top row down. A cell with no value for the role yields an empty
// string and still takes its place, so list positions match row numbers.
QStringList column(const QAbstractItemModel &model, int col, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, col), role).toString();
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it
// supplies the rows for the slot of the same name without the suffix, so rename such pairs
// together.
class tst_QuoteTables : public QObject
{
    Q_OBJECT

private slots:
    void sellModelShowsThreeLevelsBestAtTheBottom();
    void purchaseModelShowsFiveOfTenLevels();
    void zeroPricesShowPlaceholders_data();
    void zeroPricesShowPlaceholders();
    void decimalsFollowTheSecurityType_data();
    void decimalsFollowTheSecurityType();
    void levelCopiesOwnTheirOrderLists();
    void tickModelSortsNewestFirstAndColours();
    void levelUpdatesChangeOnlyTheCellsThatChanged();
    void tickUpdatesGrowAndShrinkInPlace();
    void skinChangeRecoloursTheCells();
    void rowsPlaceKeysInOrderAndRefuseMissingKeys();
    void titlesForwardEachKeyToItsRow();
    void priceTextAndDoubleClick();
};

// Asks are shown upside down: in a five-row model, level i sits in row 4 - i. Of three levels,
// 10.01 lands in row 4 and 10.03 in row 2, leaving rows 0 and 1 to placeholders.
void tst_QuoteTables::sellModelShowsThreeLevelsBestAtTheBottom()
{
    CommonSellModel model(1);
    // Attached before the first update, so the tester also watches the signals that setLevels
    // emits and reports a broken model contract as a failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto three = levels<SSellEntry>({ { 10.01, 100 }, { 10.02, 200 }, { 10.03, 300 } });
    model.setLevels(&three, 10.02, 2);

    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(column(model, 0), QStringList({ "卖五", "卖四", "卖三", "卖二", "卖一" }));
    QCOMPARE(column(model, 1), QStringList({ "--:--", "--:--", "10.03", "10.02", "10.01" }));
    QCOMPARE(column(model, 2), QStringList({ "--", "--", "300", "200", "100" }));
    // Above, equal to and below the previous close; absent levels in the ordinary text colour.
    QCOMPARE(model.data(model.index(2, 1), Qt::ForegroundRole).value<QColor>(), skin("tableTextRed"));
    QCOMPARE(model.data(model.index(3, 1), Qt::ForegroundRole).value<QColor>(), skin("SecurityTools_word"));
    QCOMPARE(model.data(model.index(4, 1), Qt::ForegroundRole).value<QColor>(), skin("tableTextGreen"));
    QCOMPARE(model.data(model.index(0, 1), Qt::ForegroundRole).value<QColor>(), skin("SecurityTools_word"));
    QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
    // 129 is AlignLeft (1) plus AlignVCenter (128), and 130 is AlignRight (2) plus AlignVCenter.
    QCOMPARE(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), 129);
    QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(), 130);
    // UserRole gives the number of levels held, not the row count: 3 here, although five rows are
    // shown and row 0 has no level.
    QCOMPARE(model.data(model.index(0, 1), Qt::UserRole).toUInt(), 3u);
    QVERIFY(!model.data(model.index(0, 1), Qt::DecorationRole).isValid());

    // A null array clears the levels, but the five rows stay and fall back to placeholders.
    model.setLevels(nullptr, 0, 2);
    QCOMPARE(column(model, 1), QStringList({ "--:--", "--:--", "--:--", "--:--", "--:--" }));
}

// Bids run downwards from the best in row 0. The constructor argument 1 gives five rows and 2
// gives ten. Both models get the same ten levels, so the smaller one must cut off the rest.
void tst_QuoteTables::purchaseModelShowsFiveOfTenLevels()
{
    CommonPurchaseModel five(1);
    CommonPurchaseModel ten(2);
    QAbstractItemModelTester tester5(&five, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester tester10(&ten, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<QPair<double, double>> prices;
    for (int i = 0; i < 10; ++i)
        prices << qMakePair(9.99 - 0.01 * i, 100.0 * (i + 1));
    const auto all = levels<SBuyEntry>(prices);
    five.setLevels(&all, 0, 2);
    ten.setLevels(&all, 0, 2);

    QCOMPARE(five.rowCount(), 5);
    // The held count is 10 even though only five rows are visible.
    QCOMPARE(five.data(five.index(0, 1), Qt::UserRole).toUInt(), 10u);
    QCOMPARE(column(five, 0), QStringList({ "买一", "买二", "买三", "买四", "买五" }));
    QCOMPARE(column(five, 1), QStringList({ "9.99", "9.98", "9.97", "9.96", "9.95" }));
    QCOMPARE(ten.rowCount(), 10);
    QCOMPARE(ten.data(ten.index(9, 0)).toString(), QString("买十"));
    QCOMPARE(ten.data(ten.index(9, 2)).toString(), QString("1000"));
    // A previous close of 0 makes every positive price red.
    QCOMPARE(ten.data(ten.index(9, 1), Qt::ForegroundRole).value<QColor>(), skin("tableTextRed"));
}

// The two sides treat tiny prices differently. A bid of 0.0000005 still counts as a price and
// rounds to 0.00, while an ask that close to zero, on either side of it, counts as absent.
void tst_QuoteTables::zeroPricesShowPlaceholders_data()
{
    QTest::addColumn<bool>("sell");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("text");
    QTest::newRow("bid of 0") << false << 0.0 << "--:--";
    QTest::newRow("bid of 0.0000005 is a price") << false << 0.0000005 << "0.00";
    QTest::newRow("ask of 0") << true << 0.0 << "--:--";
    QTest::newRow("ask of 0.0000005 counts as none") << true << 0.0000005 << "--:--";
    QTest::newRow("ask of -0.0000005 counts as none") << true << -0.0000005 << "--:--";
}

void tst_QuoteTables::zeroPricesShowPlaceholders()
{
    QFETCH(bool, sell);
    QFETCH(double, price);
    QFETCH(QString, text);
    // The single level is the best one, so it is read from the bottom row (4) for asks and the top
    // row (0) for bids. Its quantity of 0 shows as "--" even where the price counts as present.
    if (sell) {
        CommonSellModel model(1);
        const auto one = levels<SSellEntry>({ { price, 0 } });
        model.setLevels(&one, 10, 2);
        QCOMPARE(model.data(model.index(4, 1)).toString(), text);
        QCOMPARE(model.data(model.index(4, 2)).toString(), QString("--"));
    } else {
        CommonPurchaseModel model(1);
        const auto one = levels<SBuyEntry>({ { price, 0 } });
        model.setLevels(&one, 10, 2);
        QCOMPARE(model.data(model.index(0, 1)).toString(), text);
        QCOMPARE(model.data(model.index(0, 2)).toString(), QString("--"));
        // An absent bid keeps the ordinary text colour, although 0 is numerically below the
        // previous close of 10.
        if (price == 0)
            QCOMPARE(model.data(model.index(0, 1), Qt::ForegroundRole).value<QColor>(), skin("SecurityTools_word"));
    }
}

// Types 3 and 4 show three decimals, so 1.2346 becomes 1.235. Type 2 shows two, giving 1.23, and 9
// checks that a type without a rule of its own does the same.
void tst_QuoteTables::decimalsFollowTheSecurityType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("price");
    QTest::newRow("stock") << 2 << "1.23";
    QTest::newRow("fund") << 3 << "1.235";
    QTest::newRow("bond") << 4 << "1.235";
    QTest::newRow("other type") << 9 << "1.23";
}

void tst_QuoteTables::decimalsFollowTheSecurityType()
{
    QFETCH(int, type);
    QFETCH(QString, price);
    CommonPurchaseModel buys(1);
    const auto one = levels<SBuyEntry>({ { 1.2346, 1 } });
    buys.setLevels(&one, 0, type);
    QCOMPARE(buys.data(buys.index(0, 1)).toString(), price);
    CommonBargainModel ticks;
    // The same type must give the same decimals in the trade list as in the levels. Mind the
    // argument order: setTicks takes the previous close first, setLevels takes it second.
    ticks.setTicks(0, { tick("093000000", 1, 1.2346, 5) }, type);
    QCOMPARE(ticks.data(ticks.index(0, 1)).toString(), price);
}

void tst_QuoteTables::levelCopiesOwnTheirOrderLists()
{
    // Argument 2 gives ten rows, so the best ask is in row 9.
    CommonSellModel model(2);
    {
        auto given = levels<SSellEntry>({ { 10.5, 700 } });
        // The nested list gives the entry storage of its own. Once the block ends and the caller's
        // array is destroyed, a model that merely shared that storage would be left pointing at
        // freed memory.
        given[0].Sell1OrderDetail.reset(3);
        given[0].Sell1OrderDetail[2] = 42;
        model.setLevels(&given, 10, 2);
        given[0].Price = -1; // the caller's array changes and goes away
    }
    QCOMPARE(model.data(model.index(9, 1)).toString(), QString("10.50"));
    QCOMPARE(model.data(model.index(9, 2)).toString(), QString("700"));
}

// Order comes from ReceiveDateTime compared as unsigned, not from the time text: -1 becomes the
// largest 64-bit value and sorts first, then 3, 2 and 1. The trade with an empty time therefore
// still stands above the one at 0930. Time text is cut into pairs of digits with the colons always
// present, so "0930" gives "09:30:" and an empty time gives "::".
void tst_QuoteTables::tickModelSortsNewestFirstAndColours()
{
    CommonBargainModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<VexSecurityTransaction> oldestFirst { tick("093015120", 1, 9.9, 100), tick("0930", 2, 10.0, 200),
        tick("", 3, 10.1, 300), tick("101500000", -1, 10.2, 400) };
    model.setTicks(10.0, oldestFirst, 2);

    QCOMPARE(model.rowCount(), 4);
    // -1 read unsigned is the latest receive time.
    QCOMPARE(column(model, 0), QStringList({ "10:15:00", "::", "09:30:", "09:30:15" }));
    QCOMPARE(column(model, 2), QStringList({ "400", "300", "200", "100" }));
    QCOMPARE(model.data(model.index(0, 1), Qt::ForegroundRole).value<QColor>(), skin("tableTextRed"));
    QCOMPARE(model.data(model.index(2, 1), Qt::ForegroundRole).value<QColor>(), skin("SecurityTools_word"));
    QCOMPARE(model.data(model.index(3, 1), Qt::ForegroundRole).value<QColor>(), skin("tableTextGreen"));
    // Only the price carries the comparison colour: the time cell of this row stays ordinary while
    // its price is green.
    QCOMPARE(model.data(model.index(3, 0), Qt::ForegroundRole).value<QColor>(), skin("SecurityTools_word"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("价格"));
    QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(model.index(0, 1), Qt::UserRole).isValid());

    // An empty list leaves no rows at all, unlike the level models, which keep a fixed number of
    // rows.
    model.setTicks(0, {}, 2);
    QCOMPARE(model.rowCount(), 0);
}

namespace {

// The cells reported changed, as "row,column".
QStringList changedCells(const QSignalSpy &spy)
{
    // Expands each dataChanged range into single cells, in the order of the signals and row by row
    // within a range. Cells reported twice are listed twice, so an exact comparison also catches
    // redundant signals.
    QStringList cells;
    for (const QList<QVariant> &signal : spy) {
        const QModelIndex from = signal.at(0).value<QModelIndex>();
        const QModelIndex to = signal.at(1).value<QModelIndex>();
        for (int row = from.row(); row <= to.row(); ++row) {
            for (int col = from.column(); col <= to.column(); ++col)
                cells << QStringLiteral("%1,%2").arg(row).arg(col);
        }
    }
    return cells;
}

} // namespace

void tst_QuoteTables::levelUpdatesChangeOnlyTheCellsThatChanged()
{
    CommonPurchaseModel model(2);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Updates must never reset the model, because a reset makes attached views drop their
    // selection and current cell.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    auto three = levels<SBuyEntry>({ { 10.5, 100 }, { 10.4, 200 }, { 10.3, 300 } });
    model.setLevels(&three, 10.0, 2);
    // Three levels appear: their prices and volumes, and every cell's count of held levels (a range, UserRole).
    QCOMPARE(changes.size(), 1 + 6);
    // The spy accumulates, so it is emptied between steps to let each check see only its own
    // update.
    changes.clear();

    // One volume moves: one cell.
    three[1].OrderQty = 250;
    model.setLevels(&three, 10.0, 2);
    // The number of held levels is still 3, so the range signal for UserRole must not come again.
    QCOMPARE(changedCells(changes), QStringList { "1,2" });
    QCOMPARE(model.data(model.index(1, 2)).toString(), QString("250"));
    changes.clear();

    // The same snapshot again: nothing.
    model.setLevels(&three, 10.0, 2);
    QCOMPARE(changes.size(), 0);

    // A previous close above the best bid turns every shown price green: the price column only.
    model.setLevels(&three, 11.0, 2);
    // 10.5, 10.4 and 10.3 were above the old close of 10.0 and are all below 11.0, so three
    // colours flip while the text stays the same. Rows 3 to 9 hold no price and must stay silent.
    QCOMPARE(changedCells(changes), QStringList({ "0,1", "1,1", "2,1" }));
    QCOMPARE(model.data(model.index(0, 1), Qt::ForegroundRole).value<QColor>(), skin("tableTextGreen"));
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(resets.size(), 0);
}

void tst_QuoteTables::tickUpdatesGrowAndShrinkInPlace()
{
    CommonBargainModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setTicks(10.0, { tick("093000000", 1, 10.0, 100), tick("093001000", 2, 10.1, 200) }, 2);
    // Both rows arrive in one insertion, hence one signal for two rows.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.rowCount(), 2);

    // A new trade on top: the two rows shift down a row each, the third row is new.
    model.setTicks(
        10.0, { tick("093000000", 1, 10.0, 100), tick("093001000", 2, 10.1, 200), tick("093002000", 3, 9.9, 300) }, 2);
    // This spy is not cleared, so 2 means one further insertion. The rows already there take over
    // the shifted contents and report them through dataChanged.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(column(model, 2), QStringList({ "300", "200", "100" }));
    QVERIFY(changedCells(changes).contains("0,2"));
    QVERIFY(changedCells(changes).contains("1,2"));
    changes.clear();

    // The same list: no signal at all.
    model.setTicks(
        10.0, { tick("093000000", 1, 10.0, 100), tick("093001000", 2, 10.1, 200), tick("093002000", 3, 9.9, 300) }, 2);
    QCOMPARE(changes.size(), 0);

    // Going from three trades to one must take the two surplus rows away in a single removal.
    model.setTicks(10.0, { tick("093002000", 3, 9.9, 300) }, 2);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(column(model, 2), QStringList({ "300" }));
    QCOMPARE(resets.size(), 0);
}

void tst_QuoteTables::skinChangeRecoloursTheCells()
{
    SkinChangeInterface *skinService = SkinChangeInterface::getInstance();
    const int saved = skinService->skinKind;
    CommonSellModel model(1);
    auto one = levels<SSellEntry>({ { 10.5, 100 } });
    model.setLevels(&one, 10.0, 2);
    // The best ask, in the bottom row; 10.5 is above the close of 10.0, so its colour key is
    // tableTextRed.
    const QModelIndex price = model.index(model.rowCount() - 1, 1);
    skinService->skinKind = 0;
    const QColor dark = model.data(price, Qt::ForegroundRole).value<QColor>();
    QCOMPARE(dark, QColor(skinService->skinValue(0, "tableTextRed")));
    // No setLevels call follows the switch, so the new colour can only appear if the model looks
    // it up when asked instead of storing it with the levels.
    skinService->skinKind = 1;
    QCOMPARE(model.data(price, Qt::ForegroundRole).value<QColor>(), QColor(skinService->skinValue(1, "tableTextRed")));
    skinService->skinKind = saved;
}

void tst_QuoteTables::rowsPlaceKeysInOrderAndRefuseMissingKeys()
{
    QWidget host;
    // Keys are given as 5, 4, 6 but end up in columns 0 to 2 as 4, 5, 6: position follows the key,
    // not the order of the list. The row gets host as its parent, so it is not deleted here.
    auto *row = new MarketDataLayout({ { 5, "--:--" }, { 4, "-.--" }, { 6, "-.--%" } }, &host);
    QCOMPARE(row->itemAtPosition(0, 0)->widget(), row->label(4));
    QCOMPARE(row->itemAtPosition(0, 1)->widget(), row->label(5));
    QCOMPARE(row->itemAtPosition(0, 2)->widget(), row->label(6));
    QCOMPARE(row->label(4)->objectName(), QString("quotesLabel"));
    QCOMPARE(row->labelText(6), QString("-.--%"));

    // For an unknown key the setters return false, labelText gives an empty string and label gives
    // null, so a caller must check label before using it. The fusion tip is refused too, as this
    // row has no key 3, the label that receives it in a title.
    QVERIFY(!row->setLabelText(7, "x"));
    QVERIFY(!row->setLabelStyleSheet(7, "color:red;"));
    QVERIFY(!row->setLabelObjectName(7, "x"));
    QVERIFY(!row->setFusionToolTip("tip"));
    QCOMPARE(row->labelText(7), QString());
    QVERIFY(row->label(7) == nullptr);
    QVERIFY(row->setLabelText(4, "10.00"));
    QCOMPARE(row->labelText(4), QString("10.00"));
}

void tst_QuoteTables::titlesForwardEachKeyToItsRow()
{
    QuotesTitle title({ { 1, "--" }, { 2, "--" }, { 3, "" } }, { { 4, "-.--" }, { 5, "--:--" }, { 6, "-.--%" } });
    QVERIFY(title.setLabelText(3, "R"));
    QVERIFY(title.setFusionToolTip("融资标的"));
    QCOMPARE(title.label(3)->toolTip(), QString("融资标的"));
    QVERIFY(title.setLabelText(4, "9.99"));
    QCOMPARE(title.labelText(4), QString("9.99"));
    QVERIFY(!title.setLabelText(7, "x"));
    QCOMPARE(title.maximumHeight(), 55);

    // The rows hold keys 10 to 13, 14 to 17 and 18 to 21. The loop tries keys at the row
    // boundaries, where a wrong forwarding range would show, and 22 lies just past the last row.
    QuotesOneByoneTitle side({ { 10, "a" }, { 11, "b" }, { 12, "c" }, { 13, "d" } },
        { { 14, "e" }, { 15, "f" }, { 16, "g" }, { 17, "h" } }, { { 18, "i" }, { 19, "j" }, { 20, "k" }, { 21, "l" } });
    for (int key : { 13, 14, 17, 18 })
        QVERIFY(side.setLabelText(key, QString::number(key)));
    QCOMPARE(side.labelText(13), QString("13"));
    QCOMPARE(side.labelText(17), QString("17"));
    QCOMPARE(side.labelText(18), QString("18"));
    QVERIFY(!side.setLabelText(22, "x"));
    QCOMPARE(side.labelText(22), QString());
    QCOMPARE(side.maximumHeight(), 89);

    // The same style twice is applied once: Qt re-polishes on every setStyleSheet.
    title.show();
    QVERIFY(QTest::qWaitForWindowExposed(&title));
    // Set before the event filter is installed, so this first application is not counted.
    QVERIFY(title.setLabelStyleSheet(4, "color:#FF0000;"));
    QLabel *last = title.label(4);
    int polishes = 0;
    struct Counter : QObject
    {
        int *count;
        explicit Counter(int *c)
            : count(c)
        {
        }
        // Counts style changes and returns false, so the label still receives the event.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::StyleChange)
                ++*count;
            return false;
        }
    } counter(&polishes);
    last->installEventFilter(&counter);
    QVERIFY(title.setLabelStyleSheet(4, "color:#FF0000;"));
    QCOMPARE(polishes, 0);
    QVERIFY(title.setLabelStyleSheet(4, "color:#00FF00;"));
    // Shows that the counter does react to a real change; without this, the zero above could come
    // from a filter that sees nothing. The exact number of events is left to Qt.
    QVERIFY(polishes > 0);
}

// priceText gives "0" when there is no price to offer: no model (kind 7), a placeholder row or an
// empty trade list. A row beyond the table gives an empty string instead.
void tst_QuoteTables::priceTextAndDoubleClick()
{
    MarketTableView sells(1, 1);
    MarketTableView ticks(3, 2);
    MarketTableView none(7, 1);
    QVERIFY(none.model() == nullptr);
    QCOMPARE(none.priceText(0), QString("0"));

    const auto three = levels<SSellEntry>({ { 10.01, 100 }, { 10.02, 200 }, { 10.03, 300 } });
    // setSellLevels takes a pointer to non-const, but the array itself is const, so the view must
    // only read through it.
    sells.setSellLevels(const_cast<StructArray<SSellEntry> *>(&three), 10, 2);
    QCOMPARE(sells.priceText(4), QString("10.01"));
    QCOMPARE(sells.priceText(0), QString("0"));
    QCOMPARE(sells.priceText(10), QString());
    QCOMPARE(ticks.priceText(0), QString("0"));
    QVERIFY(sells.horizontalHeader()->isHidden());

    QSignalSpy clicked(&sells, &MarketTableView::signalOnTableItemClicked);
    sells.resize(300, 200);
    sells.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sells));
    // Needs a shown view, since the click point comes from the laid-out cell. The plain click goes
    // first because an item view accepts a double click only on the cell that was last pressed.
    // Events go to the viewport, whose coordinates visualRect uses.
    const auto doubleClick = [&](int row) {
        const QRect cell = sells.visualRect(sells.model()->index(row, 1));
        QTest::mouseClick(sells.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(sells.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    };
    // Row 3 holds the second-best ask, and the signal carries its price as text.
    doubleClick(3);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), QString("10.02"));
    doubleClick(0); // no level there
    QCOMPARE(clicked.count(), 1);

    QSignalSpy tickClicked(&ticks, &MarketTableView::signalOnTableItemClicked);
    ticks.setTicks(0, { tick("093000000", 1, 10, 1) }, 2);
    // Row 0 has a real price of 10, so the missing signal shows that trade tables do not report
    // clicks, not that the row was empty.
    ticks.slotOnTableItemClicked(ticks.model()->index(0, 1));
    QCOMPARE(tickClicked.count(), 0);
}

// Supplies main() with the application object that the widgets need. The moc include below it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_QuoteTables)
#include "tst_quotetables.moc"
