#pragma once

#include "SubjectInfoTrade.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

struct TSMdcSecurityInfoField;

namespace algodesk {

// The rows of the algo desk's basket editor: one security each, with its quote, side, algorithm and the order
// quantity derived from a percentage of the basket or a share of an amount. rowKeys are the visible rows;
// rowMap holds every row, including those hidden at their limit price.
class OperatorDetailModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColCheck, ColNo, ColCode, ColName, ColQuantity, ColWeight, ColLast, ColLimitPrice, ColChange, ColSide,
        ColBasketQuantity, ColAlgo, ColOperate, ColumnCount
    };
    static constexpr int CheckedRole = Qt::UserRole;
    static constexpr int KeyRole = Qt::UserRole + 1;
    // The largest quantity one row may carry: a task's quantity is a 32-bit field.
    static constexpr uint64_t MaxQuantity = 0x7fffffffULL;

    explicit OperatorDetailModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool addRow(const SubjectInfoTrade &record);
    void appendRow(const SubjectInfoTrade &record);
    void loadSubjects(QList<SubjectInfoTrade> subjects, int side, QString algoId);
    void setTradeValue(QString value, int mode, int side);
    void setPositionVolumeMode(int mode);
    void updateWeightsFromOrder();
    void updateTotalAmount();
    bool subscribeQuote(QString key, TSMdcSecurityInfoField &info);
    void excludeLimitUp(bool exclude);
    void excludeLimitDown(bool exclude);
    void updateGlobalCheckState();
    QList<SubjectInfoTrade> checkedRows();
    void removeCheckedRows();
    void clearRows();
    void setPortfolioName(QString portfolioName);
    void setAlgoId(QString algoId);
    void setSide(int side);
    void emitCurrentRowEntrust(int row);
    int securityType(QString key) const;
    bool readQuote(QString key, SubjectInfoTrade &record) const;
    void rebuildRowIndex();

    // Value factor and trading unit of a key: Shanghai bonds 10 and 1, other bonds 1 and 10, the rest 1 and 100.
    void unitRule(const QString &key, int &factor, int &unit) const;
    int checkedCountValue() const { return checkedCount; }
    SubjectInfoTrade record(const QString &key) const { return rowMap.value(key); }
    // Weight of a row from a quantity and a price: 64-bit arithmetic, capped at the 32-bit maximum, 0 for a
    // value at or below 0 or not a number.
    static int32_t weightOf(double quantity, double price);

signals:
    void globalCheckstateChanged(int state);
    void signalCurrentRowEntrust(algodesk::SubjectInfoTrade subjectInfoTrade);
    void signalTotalAmount(double totalAmount);

public slots:
    void stockQuoteUpdate(QVariantMap data);
    void slotGlobalCheckstateChanged(int checkstate);

private:
    void excludeAtLimit(bool exclude, bool up);
    int checkStateValue() const;
    // Sums the amount once the events in hand are done, once however many prices changed meanwhile.
    void scheduleTotalAmount();

    QStringList headers;
    QStringList rowKeys;
    QMap<QString, SubjectInfoTrade> rowMap;
    int checkedCount = 0;
    QHash<QString, int> rowIndex;
    QList<SubjectInfoTrade> checkedList;
    bool totalPending = false; // a sum is due after the quotes in hand
};

} // namespace algodesk
