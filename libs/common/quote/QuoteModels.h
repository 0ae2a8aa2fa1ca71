#pragma once

#include <QuoteRecords.h>
#include <VexBusinessRecords.h>

#include <QAbstractTableModel>
#include <QList>
#include <QMap>

// Rows of the quote panels' level and tick tables. Each model keeps its own copy of what the panel hands it
// and computes every cell's text, colour and alignment on request; every update is a full reset.

// Sell levels, best level in the bottom row (five rows, or ten in level mode 2).
class CommonSellModel : public QAbstractTableModel
{
public:
    explicit CommonSellModel(int levelMode, QObject *parent = nullptr);
    ~CommonSellModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setLevels(const StructArray<SSellEntry> *levels, double preClose, int securityType);

private:
    StructArray<SSellEntry> m_levels;
    double m_preClose = 0;
    int m_securityType = 2;
    QMap<int, QString> m_captions;
    int m_levelMode;
    int m_rowCount;
};

// Buy levels, best level in the top row.
class CommonPurchaseModel : public QAbstractTableModel
{
public:
    explicit CommonPurchaseModel(int levelMode, QObject *parent = nullptr);
    ~CommonPurchaseModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setLevels(const StructArray<SBuyEntry> *levels, double preClose, int securityType);

private:
    StructArray<SBuyEntry> m_levels;
    double m_preClose = 0;
    int m_securityType = 2;
    QMap<int, QString> m_captions;
    int m_levelMode;
    int m_rowCount;
};

// The latest ticks, newest first.
class CommonBargainModel : public QAbstractTableModel
{
public:
    explicit CommonBargainModel(QObject *parent = nullptr);
    ~CommonBargainModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setTicks(double preClose, QList<VexSecurityTransaction> ticks, int securityType);

private:
    QList<VexSecurityTransaction> m_ticks;
    double m_preClose = 0;
    int m_securityType = 2;
};

namespace QuoteFormat {
// "%.2f" for stocks and any other type, "%.3f" for funds (3) and bonds (4).
QString priceFormat(int securityType);
QString price(double value, int securityType);
// Colour of a skin key, looked up at each call so that a skin change shows at the next repaint.
QColor skinColor(const QString &key);
} // namespace QuoteFormat
