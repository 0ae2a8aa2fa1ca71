#pragma once

// The item models and row-label delegates of the quote panel: ten bid levels, ten ask levels (the best ask in
// the last row) and the latest trades. Each model holds deep copies and is replaced whole by its setter.

#include "VexReuseGlobal.h"

#include <QuoteRecords.h>
#include <VexBusinessRecords.h>

#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>

namespace legacy {
// "#F95966" above the previous close, "#15EEC3" below it, "#C6C6E0" equal.
QColor quotePriceColour(double price, double preClosePrice);
// "%.2f" for stocks (type 2), "%.3f" for funds and bonds (3, 4), "%.2f" otherwise.
QString quotePriceText(double price, int securityType);
} // namespace legacy

class VEXREUSE_EXPORT CommonPurchaseModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CommonPurchaseModel(QObject *parent = nullptr);
    ~CommonPurchaseModel() override;

    void setLevels(const StructArray<SBuyEntry> &levels, double preClosePrice, int securityType);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    StructArray<SBuyEntry> levels;
    double preClosePrice = 0;
    int securityType = 0;
};

class VEXREUSE_EXPORT CommonSellModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CommonSellModel(QObject *parent = nullptr);
    ~CommonSellModel() override;

    void setLevels(const StructArray<SSellEntry> &levels, double preClosePrice, int securityType);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    StructArray<SSellEntry> levels;
    double preClosePrice = 0;
    int securityType = 0;
};

class VEXREUSE_EXPORT CommonBargainModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CommonBargainModel(QObject *parent = nullptr);
    ~CommonBargainModel() override;

    // The trades, newest ReceiveDateTime first.
    void setTicks(double preClosePrice, const QList<VexSecurityTransaction> &ticks, int securityType);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<VexSecurityTransaction> ticks;
    double preClosePrice = 0;
    int securityType = 0;
};

// Column 0 of the bid table: "买" and the level number on a red tag.
class VEXREUSE_EXPORT CommonPurchaseDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CommonPurchaseDelegate(QObject *parent = nullptr);
    ~CommonPurchaseDelegate() override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Column 0 of the ask table: "卖" and the level number (10 at the top) on a blue tag.
class VEXREUSE_EXPORT CommonSellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CommonSellDelegate(QObject *parent = nullptr);
    ~CommonSellDelegate() override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
