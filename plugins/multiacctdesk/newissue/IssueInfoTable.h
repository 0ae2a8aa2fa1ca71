#pragma once

#include "NewPurchaseRecords.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMap>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

namespace multiacctdesk {

// The new stock and new bond tables are twins: one row per issue and fund account, a tick per row, an editable
// quantity, a select-all box in the header. They differ in their columns, the quantity step and the hub
// signals they speak; everything else lives here once. Model, delegate and header never hold pointers to each
// other, to the page or to the backstage: they talk through SignalCenter, each on its own kind's signals.
enum class IssueKind { Stock, Bond };

// The tick of a row (column 0): 2 ticked, 0 not; and the row key "account_code".
constexpr int IssueCheckRole = Qt::UserRole;
constexpr int IssueKeyRole = Qt::UserRole + 1;

class IssueInfoModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    IssueInfoModel(IssueKind kind, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    IssueKind kind() const { return m_kind; }
    // Per account, the codes of its ticked rows: what a purchase sends.
    QMap<QString, QList<QString>> checkedCodes() const { return m_mapCheckInfo; }
    QStringList checkedKeys() const { return m_checkKeyList; }
    const QList<StockInfo> &rows() const { return m_infoList; }

    static QString rowKey(const StockInfo &row);

public slots:
    // A new map from the backstage: rows rebuilt, every row not yet purchased ticked.
    void slotUpdateInfo(QMap<QString, QList<StockInfo>> info);
    // Quantities re-clamped by the backstage: rows replaced, ticks kept.
    void slotUpdateCountRealInfo(QMap<QString, QList<StockInfo>> info);
    void slotValidFundChanged(QString fundAccount);
    void slotAllCheckStateChanged(QString fundAccount, int state, bool isPushed);
    void slotCheckStateChanged(QString key, int state);
    void slotSendNewPurchaseModel();

private:
    void refreshModel();
    void rebuildRows();
    void tick(const StockInfo &row);
    bool isChecked(int row) const;

    IssueKind m_kind;
    QStringList m_headers;
    QList<StockInfo> m_infoList;
    QMap<QString, QList<StockInfo>> m_mapInfo;
    QString m_validFundAccount;
    QStringList m_checkKeyList;
    QMap<QString, QList<QString>> m_mapCheckInfo;
};

class IssueInfoDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    IssueInfoDelegate(IssueKind kind, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The 13 x 13 box centred in a cell.
    static QRect checkBoxRect(const QRect &cell);
    // Shenzhen quantities move in tens, all others in ones.
    static int roundingUnit(const QString &marketName);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    void emitCursor(int type) const;
    IssueKind m_kind;
};

class IssueInfoHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    IssueInfoHeaderView(IssueKind kind, Qt::Orientation orientation, QWidget *parent);

    void setColumnEditable(int column);
    void setColumnAlignment(int column, int alignment);
    int checkState() const { return m_checkState; }
    QRect checkRect() const { return m_checkRect; }
    QString fundAccount() const { return m_fundAccount; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void slotSetAllCheck(int state, bool isPush);
    void slotValidFundChanged(QString fundAccount);

private:
    void emitAllCheck(int state, bool isPushed);

    IssueKind m_kind;
    mutable QRect m_checkRect;
    int m_checkState = 0;
    QString m_fundAccount;
    QVector<int> m_editableColumns;
    QMap<int, int> m_columnAlignments;
};

// The named twins the pages build.
class StockInfoModel : public IssueInfoModel
{
    Q_OBJECT
public:
    explicit StockInfoModel(QObject *parent = nullptr)
        : IssueInfoModel(IssueKind::Stock, parent)
    {
    }
};

class BondInfoModel : public IssueInfoModel
{
    Q_OBJECT
public:
    explicit BondInfoModel(QObject *parent = nullptr)
        : IssueInfoModel(IssueKind::Bond, parent)
    {
    }
};

class StockInfoDelegate : public IssueInfoDelegate
{
    Q_OBJECT
public:
    explicit StockInfoDelegate(QObject *parent = nullptr)
        : IssueInfoDelegate(IssueKind::Stock, parent)
    {
    }
};

class BondInfoDelegate : public IssueInfoDelegate
{
    Q_OBJECT
public:
    explicit BondInfoDelegate(QObject *parent = nullptr)
        : IssueInfoDelegate(IssueKind::Bond, parent)
    {
    }
};

class StockInfoHeaderView : public IssueInfoHeaderView
{
    Q_OBJECT
public:
    explicit StockInfoHeaderView(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr)
        : IssueInfoHeaderView(IssueKind::Stock, orientation, parent)
    {
    }
};

class BondInfoHeaderView : public IssueInfoHeaderView
{
    Q_OBJECT
public:
    explicit BondInfoHeaderView(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr)
        : IssueInfoHeaderView(IssueKind::Bond, orientation, parent)
    {
    }
};

} // namespace multiacctdesk
