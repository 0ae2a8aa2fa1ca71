/*
 * Presents a map of named parameters as a three-column table and takes edits of the value column
 * back into it. The map holds the data, while a separate list of names fixes the row order; a cell
 * is found by going from row to name to map entry. setParams() builds both together, and edits
 * change values but never names, so the two stay in step. getParams() returns the map with the
 * edits applied.
 */
#include "AlgoTaskParamCfgModel.h"

#include <SkinChangeInterface.h>

#include <QColor>

namespace {

// The order here is the display order of these rows. Other names follow in the map's key order:
// "Alpha", "MinAmount" and "TimeStart" appear as TimeStart, MinAmount, Alpha.
const QStringList kStandardNames { QStringLiteral("TimeStart"), QStringLiteral("TimeEnd"), QStringLiteral("PartRate"),
    QStringLiteral("MinAmount") };

} // namespace

AlgoTaskParamCfgModel::AlgoTaskParamCfgModel(QObject *parent)
    : QAbstractTableModel(parent)
    , headers { QStringLiteral("参数名"), QStringLiteral("参数值"), QStringLiteral("参数说明") }
{
}

void AlgoTaskParamCfgModel::setParams(const QMap<QString, QVariant> &newParams)
{
    beginResetModel();
    params = newParams;
    // A map without one of the standard names shows no empty row for it.
    m_rows.clear();
    for (const QString &name : kStandardNames) {
        if (params.contains(name))
            m_rows.append(name);
    }
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        if (!kStandardNames.contains(it.key()))
            m_rows.append(it.key());
    }
    endResetModel();
}

void AlgoTaskParamCfgModel::getParams(QMap<QString, QVariant> &out) const
{
    out = params;
}

int AlgoTaskParamCfgModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int AlgoTaskParamCfgModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

// value() returns an empty name for a row out of range, where at() would assert.
QString AlgoTaskParamCfgModel::nameAt(int row) const
{
    return m_rows.value(row);
}

QVariant AlgoTaskParamCfgModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 || index.column() >= 3)
        return QVariant();
    const QString name = nameAt(index.row());
    const QVariantMap entry = params.value(name).toMap();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 1) {
            const QString value = entry.value(QStringLiteral("paramValue")).toString();
            // Rounds for display alone: a stored "0.5" shows as "0.500", while Qt::EditRole
            // returns it as stored.
            if (name == QLatin1String("PartRate"))
                return QString::asprintf("%.3f", value.toDouble());
            return value;
        }
        return entry.value(QStringLiteral("paramText")).toString();
    case Qt::EditRole:
        return column == 1 ? entry.value(QStringLiteral("paramValue")) : QVariant();
    case Qt::TextAlignmentRole:
        return column == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return QColor(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("basicFontColor")));
    // Tells AlgoTaskParamCfgDelegate which parameter it is editing.
    case Qt::UserRole:
        return column == 1 ? QVariant(name) : QVariant();
    default:
        return QVariant();
    }
}

QVariant AlgoTaskParamCfgModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= headers.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return headers.at(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags AlgoTaskParamCfgModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1)
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled;
}

// Returns false for an invalid index or row; another role or column is ignored but still answered
// with true. The value is stored unchecked, as the delegate has already formatted it.
bool AlgoTaskParamCfgModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    if (role != Qt::EditRole || index.column() != 1)
        return true;
    const QString name = nameAt(index.row());
    auto it = params.find(name);
    if (it == params.end())
        return true;
    // toMap() returns a copy, so the changed entry must be written back. Its other fields, such as
    // "paramText", are kept.
    QVariantMap entry = it.value().toMap();
    entry.insert(QStringLiteral("paramValue"), value.toString());
    it.value() = entry;
    emit dataChanged(index, index);
    return true;
}
