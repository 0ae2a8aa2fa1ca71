/*
 * Supplies the cells of the position list from the shared position cache. Rows are kept as indexes
 * into that cache: reloadRows and sortRows hand the index list to TransationSourceData, and
 * cellData fetches one record by its index and answers per role, leaving the shown text to
 * display(). The base class gets its column layout up front and has a worker running from the
 * constructor to the destructor. The filter belongs to the model, which passes it along on each
 * reload.
 */
#include "preoms/PositionDetailModel.h"

#include "LegacyText.h"
#include "ModelTexts.h"
#include "preoms/TransationSourceData.h"

namespace TransationMoudle_PRE_OMS {

namespace {

legacy::DetailModel::Layout positionLayout()
{
    legacy::DetailModel::Layout layout;
    layout.headers = QStringList { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("产品名称"),
        QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("持仓数量"),
        QStringLiteral("可用数量"), QStringLiteral("成本价"), QStringLiteral("市值"), QStringLiteral("浮动盈亏"),
        QString() };
    layout.sortableColumns = { 1 };
    // Not a sortable column: the first reloads keep the source data's order.
    layout.sortColumn = 0;
    layout.exportTask = 5;
    layout.exportColumns = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    layout.numericColumns = { 0, 6, 7, 8, 9, 10 };
    return layout;
}

QVariant display(const VexPosition &share, int viewRow, int column)
{
    const uint32_t market = share.marketCode;
    // The look-up key is the code, a dot and the market number, so code "600000" in market 1 gives
    // "600000.1"; the name, type and last price are all asked for under it.
    const QString securityId = legacy::text(share.securityCode) + QLatin1Char('.') + QString::number(market);
    switch (column) {
    case 0:
        return viewRow + 1;
    case 1:
        return legacy::text(share.fundAccount);
    case 2:
        return legacy::productName(legacy::text(share.fundAccount));
    case 3:
        return legacy::text(share.securityCode);
    case 4:
        return legacy::securityName(securityId);
    case 5:
        return legacy::plain::marketText(market);
    case 6:
        return legacy::quantity0(share.totalQuantity);
    case 7:
        return legacy::quantity0(share.availableQuantity);
    case 8:
        return legacy::price3(share.costPrice);
    case 9:
    case 10: {
        // The plain record holds no value of its own: a priced type without a quote shows "--".
        const int type = legacy::securityType(securityId);
        // Types 2 to 4 are priced; with another type both cells stay blank instead of showing the
        // dashes.
        if (type < 2 || type > 4)
            return QVariant();
        double last = 0;
        if (!legacy::lastPrice(securityId, type, last))
            return QStringLiteral("--");
        const double quantity = share.totalQuantity;
        const double cost = share.costPrice;
        // With 200 held at cost 10 and a last price of 10.5, column 9 gives 2100 and column 10
        // gives 100.
        return legacy::price3(column == 9 ? last * quantity : (last - cost) * quantity);
    }
    default:
        return QVariant();
    }
}

} // namespace

PositionDetailModel::PositionDetailModel(AbstractPositionFilter *filter, QObject *parent)
    : DetailModel(positionLayout(), parent)
    , filter(filter)
{
    // Started in the body, once the filter is set and this class's overrides are in place, since a
    // reload needs both.
    startWorker();
}

PositionDetailModel::PositionDetailModel(QObject *parent)
    : PositionDetailModel(new PositionDetailFilter(nullptr), parent)
{
}

PositionDetailModel::~PositionDetailModel()
{
    // The worker has to end before the filter is deleted, because reloadRows still passes that
    // pointer on.
    stopWorker();
    delete filter;
}

QVariant PositionDetailModel::cellData(int sourceIndex, int viewRow, int column, int role) const
{
    VexPosition share {};
    int accountIndex = -1;
    // An index the cache cannot resolve gives an empty value for every role.
    if (!TransationSourceData::GetInstance()->getPositionDataByIndex(sourceIndex, share, accountIndex))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return display(share, viewRow, column);
    case Qt::TextAlignmentRole:
        return column >= 6 && column <= 10 ? legacy::alignRight() : legacy::alignCenter();
    case Qt::ForegroundRole:
        return column == 1 ? legacy::accountColour() : legacy::plainColour();
    case Qt::UserRole:
        return column == 1 ? QVariant(accountIndex) : QVariant();
    default:
        return QVariant();
    }
}

void PositionDetailModel::reloadRows(QVector<int> &rows, int sortColumn, legacy::RowChanges &changes)
{
    TransationSourceData::GetInstance()->updatePositionModel(rows, filter, sortColumn, &changes);
}

void PositionDetailModel::sortRows(QVector<int> &rows, int column)
{
    TransationSourceData::GetInstance()->sortPositionModelData(rows, column);
}

} // namespace TransationMoudle_PRE_OMS
