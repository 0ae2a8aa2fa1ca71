#include "preoms/DealDetailModel.h"

#include "LegacyText.h"
#include "ModelTexts.h"
#include "preoms/TransationSourceData.h"

namespace TransationMoudle_PRE_OMS {

namespace {

legacy::DetailModel::Layout dealLayout()
{
    legacy::DetailModel::Layout layout;
    layout.headers = QStringList { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("产品名称"),
        QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("成交数量"),
        QStringLiteral("成交价格"), QStringLiteral("成交类型"), QStringLiteral("成交时间"), QStringLiteral("订单类型"),
        QStringLiteral("成交编号"), QStringLiteral("委托编号"), QString() };
    layout.sortableColumns = { 1, 9 };
    layout.sortColumn = 9;
    layout.exportTask = 4;
    layout.exportColumns = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    layout.numericColumns = { 0, 6, 7, 12 };
    return layout;
}

QVariant display(const VexDeal &deal, int viewRow, int column)
{
    const uint32_t market = deal.marketCode;
    switch (column) {
    case 0:
        return viewRow + 1;
    case 1:
        return legacy::text(deal.fundAccount);
    case 2:
        return legacy::productName(legacy::text(deal.fundAccount));
    case 3:
        return legacy::text(deal.securityCode);
    case 4:
        return legacy::securityName(legacy::text(deal.securityCode) + QLatin1Char('.') + QString::number(market));
    case 5:
        return legacy::plain::marketText(market);
    case 6:
        return legacy::quantity0(deal.dealQuantity);
    case 7:
        return legacy::price3(deal.dealPrice);
    case 8:
        return legacy::plain::execTypeText(legacy::latin1Text(deal.execType));
    case 9:
        return legacy::clockText(QString::number(qulonglong(deal.dealTime)));
    case 10:
        return legacy::plain::orderTypeText(legacy::text(deal.orderType));
    case 11:
        return legacy::latin1Text(deal.dealNo);
    case 12:
        return qulonglong(deal.entrustNo);
    default:
        return QVariant();
    }
}

} // namespace

DealDetailModel::DealDetailModel(AbstractDealFilter *filter, QObject *parent)
    : DetailModel(dealLayout(), parent)
    , filter(filter)
{
    startWorker();
}

DealDetailModel::DealDetailModel(QObject *parent)
    : DealDetailModel(new DealDetailFilter(nullptr), parent)
{
}

DealDetailModel::~DealDetailModel()
{
    stopWorker();
    delete filter;
}

QVariant DealDetailModel::cellData(int sourceIndex, int viewRow, int column, int role) const
{
    VexDeal deal {};
    int accountIndex = -1;
    if (!TransationSourceData::GetInstance()->getDealDataByIndex(sourceIndex, deal, accountIndex))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return display(deal, viewRow, column);
    case Qt::TextAlignmentRole:
        return column == 6 || column == 7 || column == 11 ? legacy::alignRight() : legacy::alignCenter();
    case Qt::ForegroundRole:
        return column == 1 ? legacy::accountColour() : legacy::plainColour();
    case Qt::UserRole:
        if (column == 1)
            return accountIndex;
        if (column == 9)
            return qulonglong(deal.dealTime);
        return QVariant();
    default:
        return QVariant();
    }
}

void DealDetailModel::reloadRows(QVector<int> &rows, int sortColumn, legacy::RowChanges &changes)
{
    TransationSourceData::GetInstance()->updateDealModel(rows, filter, sortColumn, &changes);
}

void DealDetailModel::sortRows(QVector<int> &rows, int column)
{
    TransationSourceData::GetInstance()->sortDealModelData(rows, column);
}

} // namespace TransationMoudle_PRE_OMS
