#pragma once

#include "VexReuseGlobal.h"

#include <QStyledItemDelegate>

class MulAccountListModel;
class QPushButton;

// A row of the multi-account picker: a check mark (":/images/duihaoxuanze.png", from the host's resources) when
// the account is selected, then the account. A press anywhere on a row toggles it.
class VEXREUSE_EXPORT MulAccountListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MulAccountListDelegate(QObject *parent = nullptr);
    ~MulAccountListDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Every row is 40 px high.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

signals:
    void onMouseClicked(QModelIndex index);
};

namespace legacy {

// The drop-down of a view's account button: a menu on the button holding a 150 px high list of the accounts, as
// wide as the button. Returns the list's delegate, whose onMouseClicked tells the view to refilter.
VEXREUSE_EXPORT MulAccountListDelegate *initUIAccountComboBox(QPushButton *button, MulAccountListModel *model);

} // namespace legacy
