#pragma once

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace multiacctdesk {

// The desk's navigation tree: buy, sell, cancel, the new-issue group and the queries. A click on an entry
// reports its type; the group items report nothing.
class LeftGuideWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LeftGuideWidget(QWidget *parent = nullptr, bool withAlgo = false);

    // The guide type of an entry's text; 0 for the groups and unknown texts.
    static int typeOfText(const QString &text);
    void selectSide(const QString &side);
    QTreeWidget *tree() const { return m_tree; }

signals:
    void sigItemClicked(int type);

public slots:
    void slotTradeTreeItemClicked(QTreeWidgetItem *item, int column);

private:
    QTreeWidget *m_tree = nullptr;
    QTreeWidgetItem *m_buy = nullptr;
    QTreeWidgetItem *m_sell = nullptr;
};

} // namespace multiacctdesk
