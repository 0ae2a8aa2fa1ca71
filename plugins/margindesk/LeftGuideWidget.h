#pragma once

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace margindesk {

// The desk's navigation tree. A mouse click on a leaf emits its guide index (the fixed numbers the desk page
// routes by); group items, keyboard moves and selectTradeSide emit nothing. "算法订单" is present only for a user
// with the right "算法交易".
class LeftGuideWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LeftGuideWidget(QWidget *parent = nullptr);

    // "买入" makes collateral buy current, "卖出" collateral sell; any other text changes nothing.
    void selectTradeSide(const QString &side);
    // The guide index of a leaf text, 0 for any other text.
    static int guideIndex(const QString &text);
    QTreeWidget *tree() const { return m_tree; }

signals:
    void sigItemClicked(int index);

private slots:
    void slotTradeTreeItemClicked(QTreeWidgetItem *item, int column);

private:
    QTreeWidgetItem *m_collateralSellItem = nullptr;
    QTreeWidgetItem *m_collateralBuyItem = nullptr;
    QTreeWidget *m_tree = nullptr;
};

} // namespace margindesk
