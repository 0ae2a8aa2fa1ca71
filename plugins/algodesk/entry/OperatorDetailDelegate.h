#pragma once

#include <QStyledItemDelegate>

namespace algodesk {

// Draws and edits the basket rows of OperatorDetailModel: the row check box (column 0), the order button
// (column 12), padded text cells with grid lines, and line editors for the quantity (column 4, whole numbers in
// the 32-bit range) and the limit price (column 7, not negative, the security's decimals).
class OperatorDetailDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit OperatorDetailDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

signals:
    void ChackedStateChanged(QModelIndex index, bool isChacked);
    // An entry the row cannot take (a quantity beyond the 32-bit range); the row keeps its value.
    void inputRefused(QString message);
};

} // namespace algodesk
