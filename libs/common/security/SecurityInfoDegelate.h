#pragma once

#include "VexCommonGlobal.h"

#include <QStyledItemDelegate>

// Paints one row of the security completer popup: code, short name and a type label, in the skin's colours.
class VEXCOMMON_EXPORT SecurityInfoDegelate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SecurityInfoDegelate(QObject *parent = nullptr);
    ~SecurityInfoDegelate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // What a row shows; `paint` is false when the row stays blank. Public for tests.
    struct RowText
    {
        bool paint = false;
        QString code;
        QString name;
        QString type;
    };
    static RowText rowText(const QString &candidate);

signals:
    void textChanged(QString text);
};
