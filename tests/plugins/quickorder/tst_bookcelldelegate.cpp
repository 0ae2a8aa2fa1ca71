// The quote card's cell painter must leave every picture as the style's own item painting draws it: the same
// table is grabbed once with QStyledItemDelegate and once with BookCellDelegate, and the images must be equal.

#include "CellPictures.h"

#include <BookCellDelegate.h>

#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

using SetUp = std::function<void(QTableWidget &)>;

namespace {

// The card tables' style: the skins' rules for the books (font, colour, background, selection).
const char *const kCardSheet = "QTableWidget { font-size: 14px; color: #F2F2F2; background-color: #181A1F;"
                               " border: none; selection-background-color: #434759; }";

const QColor kRising(QStringLiteral("#FF4F3F"));
const QColor kFalling(QStringLiteral("#21A663"));
const QColor kNeutral(QStringLiteral("#F2F2F2"));

QTableWidgetItem *cell(QTableWidget &table, int row, int column, const QString &text, Qt::Alignment alignment,
    const QColor &colour = QColor())
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(int(alignment));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (colour.isValid())
        item->setForeground(colour);
    table.setItem(row, column, item);
    return item;
}

// A book-like table: level names, prices rising and falling, volumes, change marks, empty cells, texts too long
// for their column, Chinese text, a bold cell, a cell with its own background and one with a check box.
void fillBook(QTableWidget &table)
{
    table.setRowCount(8);
    table.setColumnCount(4);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.setShowGrid(false);
    table.setColumnWidth(0, 40);
    table.setColumnWidth(1, 65);
    table.setColumnWidth(2, 65);
    table.horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const char *names[] = { "卖二", "卖一", "买一", "买二", "买三", "买四", "买五", "买六" };
    for (int row = 0; row < 8; ++row)
        cell(table, row, 0, QString::fromUtf8(names[row]), left, QColor(QStringLiteral("#ACB0BF")));
    cell(table, 0, 1, QStringLiteral("10.23"), right, kRising);
    cell(table, 0, 2, QStringLiteral("1200"), right, kNeutral);
    cell(table, 0, 3, QStringLiteral("+300"), right, kRising);
    cell(table, 1, 1, QStringLiteral("9.87"), right, kFalling);
    cell(table, 1, 2, QStringLiteral("98765"), right, kNeutral);
    cell(table, 1, 3, QStringLiteral("-1200"), right, kFalling);
    cell(table, 2, 1, QStringLiteral("--:--"), right, kNeutral);
    cell(table, 2, 2, QString(), right, kNeutral);
    cell(table, 2, 3, QString(), right);
    cell(table, 3, 1, QStringLiteral("123456789.012"), right, kRising);
    cell(table, 3, 2, QStringLiteral("9999999999"), left, kNeutral);
    cell(table, 3, 3, QStringLiteral("1.2万"), Qt::AlignCenter);
    cell(table, 4, 0, QStringLiteral("浦发银行股份有限公司"), left, kNeutral);
    cell(table, 4, 1, QStringLiteral("12.5万"), Qt::AlignHCenter | Qt::AlignTop, kFalling);
    cell(table, 4, 2, QStringLiteral("77"), Qt::AlignRight | Qt::AlignBottom, kRising);
    QTableWidgetItem *bold = cell(table, 4, 3, QStringLiteral("3.456"), right, kRising);
    QFont font = table.font();
    font.setBold(true);
    bold->setFont(font);
    QTableWidgetItem *shaded = cell(table, 5, 1, QStringLiteral("5.67"), right, kFalling);
    shaded->setBackground(QColor(QStringLiteral("#3A3D4A")));
    cell(table, 5, 2, QStringLiteral("  12 "), right, kNeutral);
    cell(table, 5, 3, QStringLiteral("+12345678901234567890"), right, kRising);
    cell(table, 6, 1, QStringLiteral("0.001"), Qt::AlignLeft | Qt::AlignTop, kRising);
    cell(table, 6, 2, QStringLiteral("100"), Qt::AlignLeft | Qt::AlignBottom);
    cell(table, 6, 3, QStringLiteral("中文与1234混排很长的文字"), Qt::AlignCenter, kFalling);
    cell(table, 7, 1, QStringLiteral("A"), right);
    cell(table, 7, 2, QStringLiteral("W"), Qt::AlignCenter);
    cell(table, 7, 3, QStringLiteral("-0.5"), left, kFalling);
    cell(table, 7, 0, QStringLiteral("选"), left)->setCheckState(Qt::Checked);
}

// The values a moment later: some cells change text or colour, one empties, one fills.
void changeBook(QTableWidget &table)
{
    table.item(0, 1)->setText(QStringLiteral("10.24"));
    table.item(0, 3)->setText(QStringLiteral("-100"));
    table.item(0, 3)->setForeground(kFalling);
    table.item(1, 2)->setText(QString());
    table.item(2, 2)->setText(QStringLiteral("4500"));
    table.item(3, 1)->setText(QStringLiteral("10.23"));
    table.item(5, 3)->setForeground(kNeutral);
}

QImage picture(QTableWidget &table, QAbstractItemDelegate *delegate)
{
    table.setItemDelegate(delegate);
    return table.grab().toImage();
}

} // namespace

Q_DECLARE_METATYPE(SetUp)

using qbtest::differingPixels;

class tst_BookCellDelegate : public QObject
{
    Q_OBJECT

private slots:
    void samePictureAsTheStyle_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<SetUp>("setUp");
        const auto nothing = [](QTableWidget &) {};
        QTest::newRow("plain style") << QString() << SetUp(nothing);
        QTest::newRow("card sheet") << QString::fromLatin1(kCardSheet) << SetUp(nothing);
        QTest::newRow("rows shorter than the text") << QString::fromLatin1(kCardSheet) << SetUp([](QTableWidget &t) {
            t.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            t.verticalHeader()->setDefaultSectionSize(11);
        });
        QTest::newRow("elided on the left")
            << QString::fromLatin1(kCardSheet) << SetUp([](QTableWidget &t) { t.setTextElideMode(Qt::ElideLeft); });
        QTest::newRow("elided in the middle")
            << QString() << SetUp([](QTableWidget &t) { t.setTextElideMode(Qt::ElideMiddle); });
        QTest::newRow("selected rows") << QString::fromLatin1(kCardSheet) << SetUp([](QTableWidget &t) {
            t.setSelectionBehavior(QAbstractItemView::SelectRows);
            t.setSelectionMode(QAbstractItemView::ExtendedSelection);
            t.selectRow(1);
            t.selectRow(3);
            t.item(5, 1)->setSelected(true);
        });
        QTest::newRow("focused cell") << QString() << SetUp([](QTableWidget &t) {
            t.setFocus();
            t.setCurrentCell(1, 1);
        });
        QTest::newRow("disabled table") << QString::fromLatin1(kCardSheet)
                                        << SetUp([](QTableWidget &t) { t.setEnabled(false); });
        QTest::newRow("right to left") << QString()
                                       << SetUp([](QTableWidget &t) { t.setLayoutDirection(Qt::RightToLeft); });
    }

    // Before and after the values change: a text laid out once must never be shown for another value.
    void samePictureAsTheStyle()
    {
        QFETCH(QString, sheet);
        QFETCH(SetUp, setUp);
        QTableWidget table;
        table.setStyleSheet(sheet);
        table.resize(300, 260);
        fillBook(table);
        setUp(table);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table, vextest::waitBound()));
        table.activateWindow();

        QStyledItemDelegate standard;
        BookCellDelegate cells;
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(differingPixels(picture(table, &standard), picture(table, &cells), name), 0);
        changeBook(table);
        QCOMPARE(
            differingPixels(picture(table, &standard), picture(table, &cells), name + QStringLiteral(" changed")), 0);
        // The same cells painted again from what was laid out before.
        QCOMPARE(
            differingPixels(picture(table, &standard), picture(table, &cells), name + QStringLiteral(" again")), 0);
    }

    // The font and the word wrap are part of what a text is laid out with: a new font (a skin change) or wrapping
    // switched on must not reuse the old layout.
    void fontAndWrapChangesLayTheTextOutAgain()
    {
        QTableWidget table;
        table.resize(300, 420); // rows tall enough for two wrapped lines
        fillBook(table);
        table.setWordWrap(false);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table, vextest::waitBound()));
        QStyledItemDelegate standard;
        BookCellDelegate cells;
        QCOMPARE(differingPixels(picture(table, &standard), picture(table, &cells), QStringLiteral("no wrap")), 0);
        table.setWordWrap(true);
        QCOMPARE(differingPixels(picture(table, &standard), picture(table, &cells), QStringLiteral("wrap")), 0);
        table.setStyleSheet(QStringLiteral("QTableWidget { font-size: 20px; }"));
        QCOMPARE(differingPixels(picture(table, &standard), picture(table, &cells), QStringLiteral("new font")), 0);
    }
};

QTEST_MAIN(tst_BookCellDelegate)
#include "tst_bookcelldelegate.moc"
