#pragma once

#include "VexReuseGlobal.h"

#include <QAbstractListModel>
#include <QStringList>

// One account of the multi-account picker; every account starts selected.
struct AccountCheckItem
{
    QString fundAccount;
    bool selected = true;
};

// The accounts of a detail view's picker: the account as the display text, its selection under Qt::UserRole.
class VEXREUSE_EXPORT MulAccountListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit MulAccountListModel(QObject *parent = nullptr);
    ~MulAccountListModel() override;

    // Appends the accounts, all selected (the views call it once, on the empty model).
    void setFundAccounts(const QStringList &accounts);
    QStringList selectedFundAccounts() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Qt::UserRole only: the selection of the row.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QList<AccountCheckItem> accountList;
};
