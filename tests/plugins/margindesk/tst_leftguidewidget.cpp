// The desk's navigation tree: every leaf's guide index by a mouse click, groups and keys that emit nothing,
// the algo item by the user's right, and the side presets.

#include "MargindeskFixture.h"

#include <LeftGuideWidget.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace margindesk;

namespace {

// Searches every level of the tree for the exact text. A partial match would be ambiguous: "委托" is
// also the end of "担保品委托" and "新股申购委托". The result is null when nothing matches, so check it
// before passing it to click() or childTexts().
QTreeWidgetItem *find(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Sends a real mouse click to the item, which must not be null. Its ancestors are expanded and the
// view scrolled first, because an item under a collapsed parent has no rectangle to aim at. The
// rectangle is in viewport coordinates, so the viewport receives the click, not the tree.
void click(QTreeWidget *tree, QTreeWidgetItem *item)
{
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree->scrollToItem(item);
    const QRect box = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
}

QStringList childTexts(QTreeWidgetItem *group)
{
    // Reads direct children only, in display order, so a comparison with the result checks order
    // as well as content.
    QStringList texts;
    for (int i = 0; i < group->childCount(); ++i)
        texts << group->child(i)->text(0);
    return texts;
}

void grantAlgoRight()
{
    TSFuncField right {};
    mdtest::setText(right.FuncName, "算法交易");
    right.FuncId = 7;
    VexBusinessData::GetInstance()->AddUserFuncs({ right });
}

} // namespace

class tst_LeftGuideWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Set before the first guide is constructed, so that ClientConfig works on a file that
        // goes away with the temporary directory.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        VexBusinessData::GetInstance()->ClearAll();
    }

    void withoutAlgoRight();
    void clicks_data();
    void clicks();
    void sidesAndKeys();
};

// First, while the user's functions are not stored: the rights are read once they exist.
void tst_LeftGuideWidget::withoutAlgoRight()
{
    LeftGuideWidget guide;
    QTreeWidgetItem *queries = find(guide.tree(), "查询");
    QCOMPARE(childTexts(queries),
        QStringList(
            { "持仓", "委托", "成交", "融资负债明细", "融券负债明细", "可融券清单", "标的清单", "新股申购委托" }));
    // The right is granted between two constructions, and only the guide built afterwards is
    // expected to list the item.
    grantAlgoRight();
    LeftGuideWidget granted;
    QVERIFY(find(granted.tree(), "算法订单"));
}

void tst_LeftGuideWidget::clicks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    // Index 0 marks a group row, which must emit nothing; the other numbers are the values the
    // signal has to carry.
    const QList<QPair<QString, int>> leaves { { "担保品买入", 1 }, { "担保品卖出", 2 }, { "融资买入", 3 },
        { "融券卖出", 4 }, { "买券还券", 5 }, { "卖券还款", 6 }, { "直接还券", 7 }, { "直接还款", 8 }, { "撤单", 13 },
        { "担保品划入", 9 }, { "担保品划出", 10 }, { "一键划入", 11 }, { "一键划出", 12 }, { "担保品委托", 22 },
        { "持仓", 16 }, { "委托", 14 }, { "成交", 15 }, { "融资负债明细", 17 }, { "融券负债明细", 18 },
        { "可融券清单", 19 }, { "标的清单", 20 }, { "算法订单", 21 }, { "新股申购委托", 23 }, { "担保品划转", 0 },
        { "查询", 0 } };
    for (const auto &leaf : leaves)
        QTest::newRow(qPrintable(leaf.first)) << leaf.first << leaf.second;
}

void tst_LeftGuideWidget::clicks()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    grantAlgoRight(); // the algo item is listed by the user's right
    LeftGuideWidget guide;
    guide.resize(313, 900);
    guide.show();
    // Item rectangles and mouse events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&guide, vextest::waitBound()));
    QSignalSpy clicked(&guide, &LeftGuideWidget::sigItemClicked);
    QTreeWidgetItem *item = find(guide.tree(), text);
    QVERIFY(item);
    click(guide.tree(), item);
    click(guide.tree(), item);
    if (index == 0) {
        QVERIFY(clicked.isEmpty());
        return;
    }
    QCOMPARE(clicked.size(), 2); // repeats are not suppressed
    QCOMPARE(clicked.at(0).first().toInt(), index);
    QCOMPARE(clicked.at(1).first().toInt(), index);
}

void tst_LeftGuideWidget::sidesAndKeys()
{
    LeftGuideWidget guide;
    guide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&guide, vextest::waitBound()));
    QSignalSpy clicked(&guide, &LeftGuideWidget::sigItemClicked);
    // A new guide already has a current item, before any click or preset.
    QCOMPARE(guide.tree()->currentItem()->text(0), QStringLiteral("担保品买入"));
    guide.selectTradeSide("卖出");
    QCOMPARE(guide.tree()->currentItem()->text(0), QStringLiteral("担保品卖出"));
    // Neither an empty side nor "融资买入" is a preset this call acts on, so the selection stays on
    // the sell item.
    guide.selectTradeSide("");
    guide.selectTradeSide("融资买入");
    QCOMPARE(guide.tree()->currentItem()->text(0), QStringLiteral("担保品卖出"));
    guide.selectTradeSide("买入");
    QCOMPARE(guide.tree()->currentItem()->text(0), QStringLiteral("担保品买入"));
    guide.tree()->setFocus();
    // Five steps down from "担保品买入" pass 担保品卖出, 融资买入, 融券卖出 and 买券还券 and end on 卖券还款.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(guide.tree(), Qt::Key_Down);
    QTest::keyClick(guide.tree(), Qt::Key_Return);
    QCOMPARE(guide.tree()->currentItem()->text(0), QStringLiteral("卖券还款"));
    // The spy was attached before the presets, so this covers selectTradeSide() as well as the
    // keys.
    QVERIFY(clicked.isEmpty());
}

QTEST_MAIN(tst_LeftGuideWidget)
#include "tst_leftguidewidget.moc"
