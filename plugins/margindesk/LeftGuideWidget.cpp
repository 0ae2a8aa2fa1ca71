/*
 * Builds the trading navigation tree and turns a clicked leaf into a number. The constructor fills
 * the tree from literal texts, and a click looks the clicked text up in a fixed table and emits
 * the number found there. The text is the only link between the two, so a leaf's wording must be
 * identical in the constructor and in the table.
 */
#include "LeftGuideWidget.h"

#include <TransationBackstage.h>

#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace margindesk {

namespace {

// The numbers follow neither the tree order nor a sequence: "撤单" is 13 but stands before "担保品划入"
// with 9. A leaf added to the tree without a row here would be shown, yet its click would emit
// nothing.
const std::pair<const char *, int> kLeaves[] = {
    { "担保品买入", 1 },
    { "担保品卖出", 2 },
    { "融资买入", 3 },
    { "融券卖出", 4 },
    { "买券还券", 5 },
    { "卖券还款", 6 },
    { "直接还券", 7 },
    { "直接还款", 8 },
    { "撤单", 13 },
    { "担保品划入", 9 },
    { "担保品划出", 10 },
    { "一键划入", 11 },
    { "一键划出", 12 },
    { "担保品委托", 22 },
    { "持仓", 16 },
    { "委托", 14 },
    { "成交", 15 },
    { "融资负债明细", 17 },
    { "融券负债明细", 18 },
    { "可融券清单", 19 },
    { "标的清单", 20 },
    { "算法订单", 21 },
    { "新股申购委托", 23 },
};

QTreeWidgetItem *item(const char *text)
{
    return new QTreeWidgetItem(QStringList { QString::fromUtf8(text) });
}

} // namespace

LeftGuideWidget::LeftGuideWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LeftGuideWidget"));
    resize(313, 676);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget_trade"));
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree);

    connect(m_tree, &QTreeWidget::itemClicked, this, &LeftGuideWidget::slotTradeTreeItemClicked);
    for (const char *text : { "担保品买入", "担保品卖出", "融资买入", "融券卖出", "买券还券", "卖券还款", "直接还券",
             "直接还款", "撤单" }) {
        QTreeWidgetItem *leaf = item(text);
        m_tree->addTopLevelItem(leaf);
        // The first two texts of the loop become the buy and sell items, so those two must stay at
        // the front of the list.
        if (!m_collateralBuyItem)
            m_collateralBuyItem = leaf;
        else if (!m_collateralSellItem)
            m_collateralSellItem = leaf;
    }
    QTreeWidgetItem *transfer = item("担保品划转");
    for (const char *text : { "担保品划入", "担保品划出", "一键划入", "一键划出", "担保品委托" })
        transfer->addChild(item(text));
    m_tree->addTopLevelItem(transfer);
    QTreeWidgetItem *queries = item("查询");
    for (const char *text : { "持仓", "委托", "成交", "融资负债明细", "融券负债明细", "可融券清单", "标的清单" })
        queries->addChild(item(text));
    if (TransationBackstage::GetInstance()->hasMenuRight(QStringLiteral("算法交易")))
        queries->addChild(item("算法订单"));
    queries->addChild(item("新股申购委托"));
    m_tree->addTopLevelItem(queries);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // This moves the selection without a click, so no index is emitted for the initial item.
    m_tree->setCurrentItem(m_collateralBuyItem);
}

int LeftGuideWidget::guideIndex(const QString &text)
{
    // The whole text must match, which keeps "委托" (14) apart from "担保品委托" (22).
    for (const auto &leaf : kLeaves)
        if (text == QString::fromUtf8(leaf.first))
            return leaf.second;
    return 0;
}

void LeftGuideWidget::slotTradeTreeItemClicked(QTreeWidgetItem *clicked, int column)
{
    if (!clicked)
        return;
    // Group texts such as "查询" have no row in the table, give 0 and are dropped below.
    const int index = guideIndex(clicked->text(column));
    if (index > 0)
        emit sigItemClicked(index);
}

void LeftGuideWidget::selectTradeSide(const QString &side)
{
    if (side == QStringLiteral("买入"))
        m_tree->setCurrentItem(m_collateralBuyItem);
    else if (side == QStringLiteral("卖出"))
        m_tree->setCurrentItem(m_collateralSellItem);
}

} // namespace margindesk
