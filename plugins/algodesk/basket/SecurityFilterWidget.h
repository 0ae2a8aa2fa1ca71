#pragma once

#include <HVCommonDialog.h>
#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariantMap>

class HVHorizontalHeaderView;
class HVTableView;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace algodesk {

// The securities proposed for a margin basket: key "code.market" to quantity, rows in key order, ticks kept in
// the order they were made.
class SecurityFilterModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int CheckedRole = 256;
    explicit SecurityFilterModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setFilterData(const QVariantMap &map);
    void clearFilterData();
    void checkedFilterData(QVariantMap &out) const;

signals:
    void globalCheckstateChanged(int state);

public slots:
    void slotGlobalCheckstateChanged(int state);

private:
    QVariantMap m_mapFilterData;
    QStringList m_lstCheckedKeys;
};

// Draws the proposal rows: inset text, the row's check box in column 0 (toggled by a left-button release inside
// it) and grid lines.
class SecurityFilterDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SecurityFilterDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    static QRect checkRect(const QRect &cell);
};

// The basket manager's "融券组合" dialog: for one credit account, the securities it may still borrow (limit less
// reserve) or owes from securities-lending contracts, ticked and handed to the open basket. It sends nothing; it
// reads what the store holds.
class SecurityFilterWidget : public HVCommonDialog
{
    Q_OBJECT

public:
    explicit SecurityFilterWidget(QWidget *parent);
    ~SecurityFilterWidget() override;

    bool closeDialog() override;
    SecurityFilterModel *model() const { return m_pModel; }
    HVHorizontalHeaderView *header() const { return m_pHeaderView; }

    // Borrow mode: each security's lendable quantity (volumn - reserveVolumn) when above 1e-7; a later record of
    // a security replaces an earlier one.
    static QVariantMap borrowQuantities(const QList<TSMarginSecuritiesLendingMinLimitInfoField> &limits);
    // Return mode: the opening quantities of the securities-lending contracts, summed per security.
    static QVariantMap returnQuantities(const QList<TSContractInfoField> &contracts);

signals:
    void signalClose();
    void signalFilterData(QVariantMap data);

public slots:
    void onBtnCalculateClick();
    void slotBtnCancelClicked();
    void slotBtnCommitClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    SecurityFilterModel *m_pModel = nullptr;
    SecurityFilterDelegate *m_pDelegate = nullptr;
    HVHorizontalHeaderView *m_pHeaderView = nullptr;
    QComboBox *m_account = nullptr;
    QRadioButton *m_borrow = nullptr;
    QRadioButton *m_return = nullptr;
    QPushButton *m_commit = nullptr;
    HVTableView *m_table = nullptr;
};

} // namespace algodesk
