/*
 * Keeps the picker's accounts as pairs of account and selection flag, filled by setFundAccounts,
 * changed through setData and collected by selectedFundAccounts in row order.
 */
#include "MulAccountListModel.h"

MulAccountListModel::MulAccountListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

MulAccountListModel::~MulAccountListModel() = default;

void MulAccountListModel::setFundAccounts(const QStringList &accounts)
{
    beginResetModel();
    // Duplicates are not merged: an account given twice gets two rows with separate flags, and it
    // stays in the result until both are cleared.
    for (const QString &account : accounts)
        accountList.append(AccountCheckItem { account, true });
    endResetModel();
}

QStringList MulAccountListModel::selectedFundAccounts() const
{
    QStringList out;
    for (const AccountCheckItem &item : accountList) {
        if (item.selected)
            out << item.fundAccount;
    }
    return out;
}

int MulAccountListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : accountList.size();
}

QVariant MulAccountListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= accountList.size())
        return QVariant();
    const AccountCheckItem &item = accountList.at(index.row());
    if (role == Qt::DisplayRole)
        return item.fundAccount;
    if (role == Qt::UserRole)
        return item.selected;
    return QVariant();
}

bool MulAccountListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The role's default is Qt::EditRole, so a caller that leaves the role out gets false and
    // changes nothing.
    if (!index.isValid() || index.row() < 0 || index.row() >= accountList.size() || role != Qt::UserRole)
        return false;
    accountList[index.row()].selected = value.toBool();
    // An empty role list means that any role may have changed, so views refresh the whole row.
    emit dataChanged(index, index, {});
    return true;
}
