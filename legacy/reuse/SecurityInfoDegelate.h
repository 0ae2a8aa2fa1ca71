#pragma once

#include "VexReuseGlobal.h"

#include <QStyledItemDelegate>

// Paints one row of the look-up's pop-up: code, name and a market or kind tag of the security whose
// identifier ("code.market") the row holds, looked up in the store.
class VEXREUSE_EXPORT SecurityInfoDegelate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SecurityInfoDegelate(QObject *parent = nullptr);
    ~SecurityInfoDegelate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // The tag of the third column: "  沪A" or "  深A" for a stock of either exchange, "基金", "债券", else empty.
    static QString tagOf(int securityType, int marketCode);

signals:
    void textChanged(QString text);
};
