// The quote panel's parts: depth models with their placeholders and colours, the trade model's order and
// times, the label rows, and the panel composed in both variants with its style sheet.

#include <QuotePanelWidgets.h>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QtTest>

#include <cstring>

namespace {

// Sequence numbers start at 1 while the array starts at 0. The pairs are price and quantity, best
// level first, and asks() below numbers its levels in the same way.
StructArray<SBuyEntry> bids(const QList<QPair<double, double>> &levels)
{
    StructArray<SBuyEntry> out(levels.size());
    for (int i = 0; i < levels.size(); ++i) {
        out.items[i].SeqNum = i + 1;
        out.items[i].Price = levels.at(i).first;
        out.items[i].OrderQty = levels.at(i).second;
    }
    return out;
}

StructArray<SSellEntry> asks(const QList<QPair<double, double>> &levels)
{
    StructArray<SSellEntry> out(levels.size());
    for (int i = 0; i < levels.size(); ++i) {
        out.items[i].SeqNum = i + 1;
        out.items[i].Price = levels.at(i).first;
        out.items[i].OrderQty = levels.at(i).second;
    }
    return out;
}

// The record is zeroed first, so fields a test does not name are 0, ExecType among them. The time
// is text of nine digits, such as "093015000" for 09:30:15, and qstrncpy keeps it terminated.
VexSecurityTransaction trade(const char *time, qint64 received, double price, double quantity)
{
    VexSecurityTransaction out;
    std::memset(&out, 0, sizeof out);
    qstrncpy(out.MDTime, time, sizeof out.MDTime);
    out.ReceiveDateTime = received;
    out.TradePrice = price;
    out.TradeQty = quantity;
    return out;
}

// QColor::name() gives lower-case digits, hence the conversion before comparing with the
// constants. If a cell has no colour, the result is "#000000", so a missing role fails the
// comparison instead of passing unseen.
QString colour(const QAbstractItemModel &model, int row, int column)
{
    return model.index(row, column).data(Qt::ForegroundRole).value<QColor>().name().toUpper();
}

} // namespace

class tst_ReuseQuotePanel : public QObject
{
    Q_OBJECT

private slots:
    void bidLevels();
    void askLevels();
    void trades();
    void labelRows();
    void composedPanel_data();
    void composedPanel();
};

void tst_ReuseQuotePanel::bidLevels()
{
    CommonPurchaseModel model;
    // The tester listens to the model's signals and checks its consistency on each change, so a
    // wrong reset or row signal in setLevels() fails the test even when the texts are right.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("--:--"));
    // The arguments after the levels are the previous close and the security type. Against a close
    // of 10.0 the first level is red, the second neutral and without a quantity, and the third has
    // a quantity but no price.
    model.setLevels(bids({ { 10.5, 300 }, { 10.0, 0 }, { 0, 100 } }), 10.0, 2);
    // The model keeps ten rows however many levels it gets. Missing ones are filled with
    // placeholders in the neutral colour.
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("10.50"));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("300"));
    QCOMPARE(colour(model, 0, 1), QStringLiteral("#F95966"));
    QCOMPARE(colour(model, 1, 1), QStringLiteral("#C6C6E0")); // at the close
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("--")); // no quantity
    QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("--:--")); // no price
    QCOMPARE(colour(model, 2, 1), QStringLiteral("#C6C6E0"));
    for (int row = 3; row < 10; ++row) {
        QCOMPARE(model.index(row, 1).data().toString(), QStringLiteral("--:--"));
        QCOMPARE(model.index(row, 2).data().toString(), QStringLiteral("--"));
        QCOMPARE(colour(model, row, 1), QStringLiteral("#C6C6E0"));
    }
    QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());
    // The user role tells how many levels were last set, here 3, and answers the same on a row
    // that holds a placeholder.
    QCOMPARE(model.index(5, 0).data(Qt::UserRole), QVariant(3u));
    QCOMPARE(model.index(5, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // Funds and bonds show three decimals; below the close is green.
    model.setLevels(bids({ { 0.999, 5 } }), 1.0, 3);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("0.999"));
    QCOMPARE(colour(model, 0, 1), QStringLiteral("#15EEC3"));
}

void tst_ReuseQuotePanel::askLevels()
{
    CommonSellModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Level n goes to row 10 - n, so the table is filled from the bottom: level 1 in row 9, level
    // 3 in row 7. Type 4 also uses three decimals, which makes 10.1 read "10.100".
    model.setLevels(asks({ { 10.1, 100 }, { 10.2, 200 }, { 10.3, 300 } }), 10.0, 4);
    // The best ask in the last row, the third level in row 7, placeholders above.
    QCOMPARE(model.index(9, 1).data().toString(), QStringLiteral("10.100"));
    QCOMPARE(model.index(7, 1).data().toString(), QStringLiteral("10.300"));
    QCOMPARE(model.index(7, 2).data().toString(), QStringLiteral("300"));
    QCOMPARE(model.index(6, 1).data().toString(), QStringLiteral("--:--"));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("--"));
}

void tst_ReuseQuotePanel::trades()
{
    CommonBargainModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The trades are handed over oldest first and shown in reverse. The second has no price on
    // purpose, to fix how the colour rule treats a zero.
    model.setTicks(10.0, { trade("093015000", 1, 10.5, 200), trade("093016000", 2, 0, 100) }, 2);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("09:30:16")); // newest first
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("09:30:15"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("10.50"));
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("200"));
    QCOMPARE(colour(model, 1, 1), QStringLiteral("#F95966"));
    QCOMPARE(colour(model, 0, 1), QStringLiteral("#15EEC3")); // a zero price is below a positive close
    QCOMPARE(colour(model, 0, 2), QStringLiteral("#C6C6E0"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("价格"));
    QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
    // An empty list has to clear the rows, which is what the panel needs when it switches to a
    // security without trades.
    model.setTicks(10.0, {}, 2);
    QCOMPARE(model.rowCount(), 0);
}

void tst_ReuseQuotePanel::labelRows()
{
    QWidget host;
    // The row is built for keys 7 and 8, a caption and its value. It holds no key 3, and the calls
    // below show what that means: reading gives an empty string and writing returns false, without
    // creating a label.
    auto *row = new MarketDataLayout(legacy::quoteCaptions(7, 9));
    host.setLayout(row);
    QCOMPARE(row->labelText(7), QStringLiteral("最新"));
    QCOMPARE(row->labelText(8), QStringLiteral("-.--"));
    QCOMPARE(row->labelText(3), QString());
    QVERIFY(!row->setLabelText(3, "x"));
    QVERIFY(!row->setFusionToolTip("R"));
    QVERIFY(row->setLabelText(8, "10.50"));
    QCOMPARE(row->label(8)->text(), QStringLiteral("10.50"));
    QCOMPARE(row->label(8)->objectName(), QStringLiteral("quotesLabel"));
}

void tst_ReuseQuotePanel::composedPanel_data()
{
    QTest::addColumn<int>("subType");
    QTest::newRow("snapshot panel") << 1;
    QTest::newRow("panel with trades") << 2;
}

void tst_ReuseQuotePanel::composedPanel()
{
    QFETCH(int, subType);
    QWidget host;
    host.resize(subType == 2 ? 460 : 200, 520);
    const legacy::QuotePanelParts parts = legacy::buildQuotePanel(&host, subType);
    // The style sheet finds its widgets by object name, so the names looked up here are part of
    // the contract. Renaming a widget in the builder without the sheet would silently lose its
    // style.
    QVERIFY(host.styleSheet().contains(QLatin1String("#snapshotWidget")));
    QVERIFY(host.findChild<QWidget *>("snapshotWidget"));
    QCOMPARE(host.findChild<QTableView *>("quotesSellTable"), parts.sellTable);
    QCOMPARE(host.findChild<QTableView *>("quotesPurchaseTable"), parts.purchaseTable);
    QCOMPARE(host.findChild<QLabel *>("securityNameLabel")->text(), QStringLiteral("--"));
    QCOMPARE(parts.title->labelText(6), QStringLiteral("-.--%"));
    QCOMPARE(parts.latestRow->labelText(7), QStringLiteral("最新"));
    QCOMPARE(parts.title->height(), 52);
    QCOMPARE(parts.sellTable->focusPolicy(), Qt::NoFocus);
    QCOMPARE(parts.sellTable->selectionMode(), QAbstractItemView::NoSelection);
    // Trades come with subtype 2 alone. The tick title, trade heading and trade table in parts may
    // be used just in that variant, which is why each later use is guarded.
    const bool ticks = subType == 2;
    QCOMPARE(bool(host.findChild<QWidget *>("OneByOneWidget")), ticks);
    QCOMPARE(bool(host.findChild<QTableView *>("bargainTableView")), ticks);
    if (ticks) {
        QCOMPARE(parts.tickTitle->labelText(10), QStringLiteral("昨收价"));
        QCOMPARE(parts.tickTitle->labelText(20), QStringLiteral("最低价"));
        QCOMPARE(parts.tradeHeading->labelText(24), QStringLiteral("数量"));
        // The two halves may take at most 180 and 260, together 440, and so fit into the host's
        // width of 460.
        QCOMPARE(host.findChild<QWidget *>("snapshotWidget")->maximumWidth(), 180);
        QCOMPARE(host.findChild<QWidget *>("OneByOneWidget")->maximumWidth(), 260);
    }
    parts.purchaseTable->setPurchaseLevels(bids({ { 10.5, 300 } }), 10.0, 2);
    parts.sellTable->setSellLevels(asks({ { 10.6, 100 } }), 10.0, 2);
    parts.sellTable->setPurchaseLevels(bids({ { 1, 1 } }), 1, 2); // not its kind: nothing
    QCOMPARE(parts.purchaseTable->model()->index(0, 1).data().toString(), QStringLiteral("10.50"));
    // Still 10.60 after the call with bids above, which shows that the sell table ignored them.
    QCOMPARE(parts.sellTable->model()->index(9, 1).data().toString(), QStringLiteral("10.60"));
    if (ticks)
        parts.tradeTable->setTicks(10.0, { trade("093015000", 1, 10.5, 200) }, 2);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host, vextest::waitBound()));
}

QTEST_MAIN(tst_ReuseQuotePanel)
#include "tst_reusequotepanel.moc"
