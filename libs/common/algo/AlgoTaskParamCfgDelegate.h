#pragma once

#include <QStyledItemDelegate>

// Value editors of the algo parameter table, chosen by the parameter name: time edits limited to the trading
// window for "TimeStart" and "TimeEnd", a 0 to 1 rate with three decimals for "PartRate", a whole amount for
// "MinAmount" and a plain line edit otherwise.
class AlgoTaskParamCfgDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit AlgoTaskParamCfgDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
