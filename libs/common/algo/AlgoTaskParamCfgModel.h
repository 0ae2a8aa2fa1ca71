#pragma once

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>
#include <QVariant>

// Table of one algorithm's parameters: name, value and description. The standard parameters "TimeStart",
// "TimeEnd", "PartRate" and "MinAmount" come first in that order, the others follow by name. Only the value
// column is editable; the user role of a value cell gives the parameter name.
class AlgoTaskParamCfgModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AlgoTaskParamCfgModel(QObject *parent = nullptr);

    void setParams(const QMap<QString, QVariant> &params);
    void getParams(QMap<QString, QVariant> &out) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QString nameAt(int row) const;

    QStringList headers;
    QMap<QString, QVariant> params;
    // Row order: the standard names present, then the others.
    QStringList m_rows;
};
