/*
 * Presents a copied list of algo tasks as a table whose cells are worked out on request. A view
 * asks data() for one cell and role at a time; security names come from VexBusinessData and
 * colours from the skin at each call, so none of them is stored here. The column numbers tie
 * columnCount(), the branches of data() and the header titles together, so adding or moving a
 * column means changing all three.
 */
#include "AlgoOrderConfirmModel.h"

#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QColor>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstring>

namespace {

QColor skinColor(const QString &key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(key));
}

bool isBuyLike(int side)
{
    // Every side outside 1, 14 and 16 is coloured green, including values not known here.
    return side == 1 || side == 14 || side == 16;
}

QString localTime(qint64 secs)
{
    // Converts to the machine's time zone and drops the date, so a window crossing midnight shows
    // only its two clock times.
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

AlgoOrderConfirmModel::AlgoOrderConfirmModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void AlgoOrderConfirmModel::setAlgoTaskList(const QList<TSAlgoTaskField> &tasks)
{
    // The list must change between the two reset calls, so that attached views drop their old
    // indexes and read the new rows.
    beginResetModel();
    m_tasks = tasks;
    endResetModel();
}

int AlgoOrderConfirmModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children.
    return parent.isValid() ? 0 : m_tasks.size();
}

int AlgoOrderConfirmModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 10;
}

QString AlgoOrderConfirmModel::paramsAsJson(const QString &paramText)
{
    QJsonObject object;
    for (const QString &part : paramText.split(QStringLiteral("||"), Qt::KeepEmptyParts)) {
        // For "a&&1||b||c&&2&&3" the result is {"a":"1","c":"2"}: b has a single piece and the
        // third piece of c is ignored. Keeping empty parts lets "a&&" through as an empty value.
        // Values are stored as strings, even numeric ones.
        const QStringList pieces = part.split(QStringLiteral("&&"), Qt::KeepEmptyParts);
        if (pieces.size() >= 2)
            object.insert(pieces.at(0), pieces.at(1));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QVariant AlgoOrderConfirmModel::data(const QModelIndex &index, int role) const
{
    // Guards m_tasks.at() below, which requires a row inside the list.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tasks.size())
        return QVariant();
    const TSAlgoTaskField &task = m_tasks.at(index.row());
    const int column = index.column();
    const int side = int(task.side);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (column) {
        case 0:
            return index.row() + 1;
        case 1:
            return RecordText::toQString(task.requestParams.fundAccount);
        case 2:
            return RecordText::toQString(task.securityCode);
        case 3: {
            TSMdcSecurityInfoField info;
            // The lookup's result is not checked, so without the zeroing a call that leaves info
            // untouched would turn uninitialised bytes into a name.
            std::memset(&info, 0, sizeof info);
            VexBusinessData::GetInstance()->GetSecurityInfoByID(
                QStringLiteral("%1.%2").arg(RecordText::toQString(task.securityCode)).arg(int(task.marketCode)), info);
            return RecordText::toQString(info.StockName);
        }
        case 4:
            if (int(task.marketCode) == 101)
                return QStringLiteral("上交所");
            if (int(task.marketCode) == 102)
                return QStringLiteral("深交所");
            return QVariant();
        case 5:
            return TradeApiConvert::convertTSSideEnumToString(task.side);
        case 6:
            // Fixed notation without decimals shows 1500000 in full, where the default format
            // would give "1.5e+06".
            return QString::number(task.entrustQuantity, 'f', 0);
        case 7:
            return RecordText::toQString(task.strategyName);
        case 8:
            return localTime(task.timeStart) + QLatin1Char('-') + localTime(task.timeEnd);
        case 9:
            return paramsAsJson(RecordText::toQString(task.strategyParam));
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (column == 0)
            return int(Qt::AlignCenter);
        if (column == 6)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // The side cell alone has its own background; an empty variant leaves the other cells to
        // the view's default.
        if (column == 5)
            return skinColor(isBuyLike(side) ? QStringLiteral("tableCellBackgroundRed")
                                             : QStringLiteral("tableCellBackgroundGreen"));
        return QVariant();
    case Qt::ForegroundRole:
        if (column == 1)
            return skinColor(QStringLiteral("OrderConfirmModel_pt_fa"));
        if (column == 5)
            return skinColor(isBuyLike(side) ? QStringLiteral("tableTextRed") : QStringLiteral("tableTextGreen"));
        return skinColor(QStringLiteral("basicFontColor"));
    default:
        return QVariant();
    }
}

QVariant AlgoOrderConfirmModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    const QStringList titles { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("证券代码"),
        QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("委托方向"), QStringLiteral("委托数量"),
        QStringLiteral("算法名称"), QStringLiteral("起止时间"), QStringLiteral("其他参数") };
    // A section outside the titles gets an empty variant, as at() must not be called out of range.
    return section >= 0 && section < titles.size() ? QVariant(titles.at(section)) : QVariant();
}
