/*
 * Presents a list of per-account file times to a Qt view as a read-only table with a column for
 * the account and one for each time. The rows arrive as a whole through setAccountTimeRows, and
 * the view then pulls sizes, texts and colours through the overrides. The header list fixes the
 * column count, so its order has to match the order of the times in data().
 */
#include "FundAccountModel.h"

#include <SkinChangeInterface.h>

#include <QColor>

namespace filebasket {

FundAccountModel::FundAccountModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("资金账户"), QStringLiteral("资金"), QStringLiteral("持仓"), QStringLiteral("委托"),
        QStringLiteral("成交"), QStringLiteral("合约明细"), QStringLiteral("融券额度") }
{
}

FundAccountModel::~FundAccountModel() = default;

void FundAccountModel::setAccountTimeRows(const QVector<AccountTimeRow> &rows)
{
    // The reset pair has to enclose the assignment: views drop their indexes and selection and
    // read the sizes again.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int FundAccountModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int FundAccountModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant FundAccountModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_headers.size())
        return {};
    const AccountTimeRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        if (index.column() == 0)
            return row.fundAccount;
        // Column 0 has returned above, so columns 1 to 6 map to entries 0 to 5; column 3 gives
        // entry 2, orderTime.
        const QTime *times[] = { &row.fundTime, &row.positionTime, &row.orderTime, &row.executionTime,
            &row.contractTime, &row.quotaTime };
        const QTime &time = *times[index.column() - 1];
        return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss:zzz")) : QStringLiteral("00:00:00:000");
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        switch (index.column()) {
        case 0:
            return QColor(QStringLiteral("#CC8A47"));
        case 3:
            return QColor(QStringLiteral("#FF964D"));
        case 4:
            return QColor(QStringLiteral("#65A5FF"));
        default:
            return QColor(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("basicFontColor")));
        }
    default:
        return {};
    }
}

QVariant FundAccountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    if (role == Qt::ForegroundRole)
        return QColor(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("basicFontColor")));
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace filebasket
