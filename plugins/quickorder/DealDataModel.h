#pragma once

#include "PopupFrame.h"

#include <QString>
#include <QVector>

// One execution line of the deal pop-up.
struct DealRow
{
    QString fundAccount;
    QString securityCode;
    QString securityName;
    QString quantity;
    QString price;
    int side = 0;
    QString time; // HH:MM:SS
    int orderType = 0;
    QString dealNo;
    QString entrustNo;
    int orderStatus = -1;
};

// The executions of one fund account that came from orders of this desk, newest first, joined with their orders
// for the order type and status. Rebuilt whole on each refresh from the store.
class DealDataModel : public PopupTableModel
{
    Q_OBJECT

public:
    explicit DealDataModel(const QString &fundAccount = QString(), QObject *parent = nullptr);
    ~DealDataModel() override;

    void updateModelData(const QString &strFund);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    // "HH:MM:SS" of a time HHMMSSmmm.
    static QString timeText(int dealTime);

protected:
    QString cellText(int row, int column) const override;
    Qt::Alignment cellAlignment(int row, int column) const override;
    QString cellColourKey(int row, int column) const override;
    void clearRows() override;

private:
    QString m_fundAccount;
    // Newest first: descending by the deal key (time to the second, then the deal number as text).
    QVector<DealRow> m_rows;
    BondUnits m_units;
};
