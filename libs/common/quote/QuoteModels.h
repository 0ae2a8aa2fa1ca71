#pragma once

#include <QuoteRecords.h>
#include <VexBusinessRecords.h>

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QVector>

// Rows of the quote panels' level and tick tables. Each model keeps its own copy of what the panel hands it
// and computes every cell's text, colour and alignment on request. An update changes the model in place: the
// level tables keep their rows, and only the cells whose text or colour changed are reported (a view repaints
// just those), so a busy security costs a few cells per refresh rather than a reset of the table.

// What a model showed before an update, to report afterwards only the cells that changed.
class QuoteCellMemo
{
public:
    void take(const QAbstractItemModel &model);
    // Emits dataChanged for each cell whose text or colour differs from what `take` saw.
    void reportChanges(QAbstractItemModel &model);

private:
    QVector<QVariant> m_texts;
    QVector<QVariant> m_colours;
    int m_rows = 0;
    int m_columns = 0;
};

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
// Colour of a skin key in the current skin. The colours are looked up once per skin and kept, so a skin change
// shows at the next repaint.
QColor skinColor(const QString &key);
} // namespace QuoteFormat
