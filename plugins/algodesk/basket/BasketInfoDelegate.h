#pragma once

#include <QStyledItemDelegate>

namespace algodesk {

// The basket tree's delegate: reports presses and double clicks on items, and renames a basket in place. A new
// name must not be empty, must fit the gateway's 63 bytes in UTF-8 and must not be another basket's name under
// the same root.
class BasketInfoDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int MaxNameBytes = 63;
    explicit BasketInfoDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Why `name` cannot replace the item's name (empty: it can; "=" when it is the item's own name).
    static QString refusal(const QString &name, const QModelIndex &index);

signals:
    void signalOnMouseDoubleClicked(QString basket_name, QModelIndex index);
    void signalOnMousePressed(QString basket_name, QModelIndex index);
    void signalChangeBasketName(QModelIndex index, QString basketName);

private:
    mutable QString m_strOldName;
};

} // namespace algodesk
