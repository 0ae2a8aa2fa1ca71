#pragma once

#include "SubjectInfo.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>

namespace algodesk {

// The open basket of the basket manager: one row per security with its check box, quantity and absolute weight
// (both edited in the table) and the computed relative weight. Two rows are the same security when code and
// market are equal.
class SubjectDetailsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int CheckedRole = 256;
    static constexpr int KeyRole = 257;
    static constexpr int BasketIdRole = 258;

    explicit SubjectDetailsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<SubjectInfo> &subjects() const { return m_lstSubjects; }
    // The checked rows as they stand now, in the order they were checked.
    QList<SubjectInfo> checkedSubjects() const;
    const QStringList &checkedKeys() const { return m_lstCheckedKeys; }
    const QStringList &subjectCodes() const { return m_lstSubjectCodes; }

signals:
    void globalCheckstateChanged(int state);

public slots:
    void addSubjectInBasket(algodesk::SubjectInfo info);
    void deleteSubjectOutBasket();
    void openABasketDetails(QVariant data);
    void clearUIBasketDetails();
    void changeRelativeWeight();
    void setCheckAll(bool checkAll);
    void slotGlobalCheckstateChanged(int checkstate);

private:
    static QString keyOf(const SubjectInfo &row);
    int checkState() const;

    QStringList m_lstHeaders;
    QList<SubjectInfo> m_lstSubjects;
    QStringList m_lstSubjectCodes;
    QStringList m_lstCheckedKeys;
};

// Draws the basket rows (check box in column 0, inset text, grid lines) and edits quantity and absolute weight
// with a whole-number editor; an edit that changes a value announces the basket as edited on the hub.
class SubjectDetailsDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SubjectDetailsDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    mutable int m_nOldValue = 0;
};

} // namespace algodesk
