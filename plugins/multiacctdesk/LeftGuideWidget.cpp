/*
 * Builds a navigation tree and turns a click on an entry into a number for the desk. The entry's
 * text is the only link between the two: typeOfText looks it up, so a label changed in the
 * constructor must be changed there as well.
 */
#include "LeftGuideWidget.h"

#include <QHash>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace multiacctdesk {

LeftGuideWidget::LeftGuideWidget(QWidget *parent, bool withAlgo)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LeftGuideWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(313, 676);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget_trade"));
    m_tree->setColumnCount(1);
    m_tree->headerItem()->setText(0, QStringLiteral("1"));
    m_tree->header()->hide();
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemClicked, this, &LeftGuideWidget::slotTradeTreeItemClicked);

    // An item constructed with the tree as parent is appended to it and owned by it, so the
    // pointer may be dropped, as for the cancel entry.
    auto top = [this](const QString &text) {
        auto *item = new QTreeWidgetItem(m_tree, QStringList(text));
        return item;
    };
    m_buy = top(QStringLiteral("买入"));
    m_sell = top(QStringLiteral("卖出"));
    top(QStringLiteral("撤单"));
    QTreeWidgetItem *issues = top(QStringLiteral("新股新债"));
    for (const char *text : { "新股申购", "新债申购", "配号查询", "中签查询", "现货申购委托", "两融申购委托" })
        new QTreeWidgetItem(issues, QStringList(QString::fromUtf8(text)));
    QTreeWidgetItem *queries = top(QStringLiteral("查询"));
    for (const char *text : { "持仓", "委托", "成交" })
        new QTreeWidgetItem(queries, QStringList(QString::fromUtf8(text)));
    // Only the entry is optional; typeOfText knows its text in either case.
    if (withAlgo)
        new QTreeWidgetItem(queries, QStringList(QStringLiteral("算法订单")));
    m_tree->expandAll();
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Selecting by code does not emit itemClicked, so the initial buy entry is highlighted without
    // sigItemClicked being sent.
    m_tree->setCurrentItem(m_buy);
}

// The numbers do not follow the tree order: under the queries, positions give 6, orders 4 and
// trades 5. A group such as "新股新债" is not in the table and gives 0.
int LeftGuideWidget::typeOfText(const QString &text)
{
    static const QHash<QString, int> types { { QStringLiteral("买入"), 1 }, { QStringLiteral("卖出"), 2 },
        { QStringLiteral("撤单"), 3 }, { QStringLiteral("持仓"), 6 }, { QStringLiteral("委托"), 4 },
        { QStringLiteral("成交"), 5 }, { QStringLiteral("算法订单"), 7 }, { QStringLiteral("新股申购"), 8 },
        { QStringLiteral("新债申购"), 9 }, { QStringLiteral("配号查询"), 10 }, { QStringLiteral("中签查询"), 11 },
        { QStringLiteral("现货申购委托"), 12 }, { QStringLiteral("两融申购委托"), 13 } };
    return types.value(text, 0);
}

void LeftGuideWidget::slotTradeTreeItemClicked(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    if (const int type = typeOfText(item->text(column)))
        emit sigItemClicked(type);
}

// Moves the highlight without reporting a type. A text other than buy or sell leaves the selection
// unchanged.
void LeftGuideWidget::selectSide(const QString &side)
{
    if (side == QStringLiteral("买入"))
        m_tree->setCurrentItem(m_buy);
    else if (side == QStringLiteral("卖出"))
        m_tree->setCurrentItem(m_sell);
}

} // namespace multiacctdesk
