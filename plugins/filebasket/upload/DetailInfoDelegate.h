#pragma once

// Paints the file table's cells and, in the details column of order and cancel files, a "详情" text button whose
// click reports the file's name.

#include <QStyledItemDelegate>

namespace filebasket {

class DetailInfoDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kDetailsColumn = 10;

    explicit DetailInfoDelegate(QObject *parent = nullptr);
    ~DetailInfoDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // The rectangle of the given size centred in a cell.
    static QRect centred(const QRect &cell, int width, int height);

signals:
    void signalOnItemClicked(QString fileName);
};

} // namespace filebasket
