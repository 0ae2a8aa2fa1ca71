#pragma once

// The models of the fund and position pop-up: the fund row of an ordinary account, the fund row of a credit
// account, and the account's positions valued at the stored quotes.

#include "PopupFrame.h"

#include <VexBusinessRecords.h>

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The fund row of an ordinary account: a copy of the account record and of its fund record.
class InfoShowDataModel : public PopupTableModel
{
    Q_OBJECT

public:
    explicit InfoShowDataModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // One row for `fundId`; an account the store does not hold gives an empty account and zeros.
    void updateModelData(const QString &fundId);

protected:
    QString cellText(int row, int column) const override;
    void clearRows() override;

private:
    QList<QPair<TSFundAccountField, VexKalFund>> rows;
};

// The fund row of a credit account, six texts.
class CreditInfoData : public PopupTableModel
{
    Q_OBJECT

public:
    explicit CreditInfoData(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    void updateModelData(const QString &fundAccount);

protected:
    QString cellText(int row, int column) const override;
    void clearRows() override;

private:
    QList<QStringList> rows;
};

// One line of the position table.
struct PositionRow
{
    QString fundAccount;
    QString securityCode;
    QString securityName;
    QString holdingQuantity;
    QString availableQuantity;
    double costPrice = 0;
    QString marketValue;
    QString floatPl;
    QString marketCode;
};

// The positions of one account, one row per "code.market" key in ascending key order (a later record of a key
// replaces the earlier one). Market values and floating P/L are taken at the refresh, the profit ratio at every
// request, both from the stored quotes.
class PositionDataModel : public PopupTableModel
{
    Q_OBJECT

public:
    explicit PositionDataModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Re-reads the bond units and the account's positions.
    void updateModelData(const QString &strFund);

    // The Shanghai and the Shenzhen standard bond, which the counter values by rules of their own.
    static bool isShanghaiStandardBond(const QString &key);
    static bool isShenzhenStandardBond(const QString &key);

protected:
    QString cellText(int row, int column) const override;
    Qt::Alignment cellAlignment(int row, int column) const override;
    QString cellColourKey(int row, int column) const override;
    void clearRows() override;

private:
    QString marketValueText(const QString &key, const TSShareEntityField &share) const;
    QString floatPlText(const QString &key, const TSShareEntityField &share) const;
    QString profitRatioText(const QString &key, const PositionRow &row) const;

    QMap<QString, PositionRow> rows;
    QStringList keys; // the map's keys in order, so that a row is found without walking the map
    BondUnits units;
};
