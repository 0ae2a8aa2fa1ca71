/*
 * Shows the lending limit table as a flat, read-only list of texts. The records sit in m_symbols,
 * and m_rowKeys holds the keys of the rows that pass the account filter, so data() goes from row
 * number to key to record. Loading from the store, taking a new table and changing the filter each
 * rebuild m_rowKeys inside a model reset. The filter outlives a change of table.
 */
#include "MarginSymbolModel.h"

#include "CreditQueries.h"

#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QColor>

#include <cmath>

namespace margindesk {

// The number of titles is the column count, and their order must match the cases in data(). The
// last title is empty and its cells are blank.
MarginSymbolModel::MarginSymbolModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("序号"), QStringLiteral("资金账号"), QStringLiteral("证券代码"),
        QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("可融券数量"),
        QStringLiteral("含到期可融券数量"), QStringLiteral("开始日期"), QStringLiteral("结束日期"),
        QStringLiteral("融券卖出头寸类型"), QString() }
{
}

int MarginSymbolModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowKeys.size();
}

int MarginSymbolModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant MarginSymbolModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

bool MarginSymbolModel::setData(const QModelIndex &index, const QVariant &, int)
{
    return index.isValid();
}

QVariant MarginSymbolModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowKeys.size() || index.column() >= m_headers.size())
        return QVariant();
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == 0               ? int(Qt::AlignHCenter | Qt::AlignVCenter)
            : column == 5 || column == 6 ? int(Qt::AlignRight | Qt::AlignVCenter)
                                         : int(Qt::AlignLeft | Qt::AlignVCenter);
    // The account column has a skin colour of its own; the other columns share the basic font
    // colour.
    if (role == Qt::ForegroundRole)
        return QColor(SkinChangeInterface::getInstance()->getSkinValue(
            column == 1 ? QStringLiteral("OrderConfirmModel_pt_fa") : QStringLiteral("basicFontColor")));
    if (role != Qt::DisplayRole)
        return QVariant();
    const QString &key = m_rowKeys.at(index.row());
    // The record is looked up by key, so m_rowKeys must be rebuilt whenever m_symbols changes. A
    // key that is no longer in the table would give a default record instead of an error.
    const TSMarginSecuritiesLendingMinLimitInfoField record = m_symbols.value(key);
    switch (column) {
    case 0:
        return QString::number(index.row() + 1);
    case 1:
        // The account comes from the key and not from the record: "2345.600000.1.2" gives "2345".
        return key.section(QLatin1Char('.'), 0, 0);
    case 2:
        return credit::utf8(record.securityCode);
    case 3: {
        TSMdcSecurityInfoField info {};
        // The security store is asked by code and numeric market, such as "600000.1". If it has no
        // entry the name cell stays blank and the rest of the row still shows.
        const QString security
            = QStringLiteral("%1.%2").arg(credit::utf8(record.securityCode)).arg(int(record.marketCode));
        if (VexBusinessData::GetInstance()->GetSecurityInfoByID(security, info) <= 0)
            return QString();
        return credit::utf8(info.StockName);
    }
    case 4:
        return TradeApiConvert::convertTSMarketCodeEnumToString(record.marketCode);
    case 5:
        // The fraction is dropped, not rounded: 1250.9 shows as "1250". Going through qint64 also
        // avoids the exponent form, since QString::number(1234567.0) would give "1.23457e+06".
        return QString::number(qint64(std::trunc(record.volumn)));
    case 6:
        return QString::number(qint64(std::trunc(record.reserveVolumn)));
    case 7:
        return QString::number(record.beginDate);
    case 8:
        return QString::number(record.endDate);
    case 9:
        return TradeApiConvert::convertTSStockCreditTypeEnumToString(record.stockCreditType);
    default:
        return QString();
    }
}

void MarginSymbolModel::loadFromStore()
{
    beginResetModel();
    m_symbols = MargindeskRunnable::buildLimitTable();
    rebuildRows();
    endResetModel();
}

void MarginSymbolModel::setMarginSymbols(QVariant data)
{
    beginResetModel();
    // The type is checked first because the table arrives as a plain QVariant.
    m_symbols = data.canConvert<MarginLimitTable>() ? data.value<MarginLimitTable>() : MarginLimitTable();
    rebuildRows();
    endResetModel();
}

void MarginSymbolModel::setFundAccountFilter(const QString &fundAccount)
{
    beginResetModel();
    m_filter = fundAccount;
    rebuildRows();
    endResetModel();
}

// Must run between beginResetModel and endResetModel, because it changes the row count without
// telling the views. Rows come in the iteration order of m_symbols.
void MarginSymbolModel::rebuildRows()
{
    m_rowKeys.clear();
    // The account part of the key is compared whole: a prefix would let 2345 list the rows of 23456.
    for (auto it = m_symbols.constBegin(); it != m_symbols.constEnd(); ++it)
        if (m_filter.isEmpty() || it.key().section(QLatin1Char('.'), 0, 0) == m_filter)
            m_rowKeys << it.key();
}

} // namespace margindesk
