#pragma once

#include "MargindeskBackstage.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

namespace margindesk {

// The securities each credit fund account may borrow, keyed "account.code.market.credit type", optionally
// narrowed to one account.
class MarginSymbolModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit MarginSymbolModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void loadFromStore();
    // A variant that does not hold the table empties the model.
    void setMarginSymbols(QVariant data);
    void setFundAccountFilter(const QString &fundAccount);

private:
    void rebuildRows();

    QStringList m_headers;
    QStringList m_rowKeys;
    QString m_filter;
    MarginLimitTable m_symbols;
};

} // namespace margindesk
