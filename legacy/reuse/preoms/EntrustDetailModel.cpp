#include "preoms/EntrustDetailModel.h"

#include "LegacyBizLogic.h"
#include "LegacyBusinessData.h"
#include "LegacyText.h"
#include "ModelTexts.h"
#include "preoms/TransationSourceData.h"

#include <VexComUtils.h>

#include <cstring>
#include <vector>

namespace TransationMoudle_PRE_OMS {

namespace {

legacy::DetailModel::Layout entrustLayout()
{
    legacy::DetailModel::Layout layout;
    layout.headers = QStringList { QString(), QStringLiteral("序号"), QStringLiteral("资金账户"),
        QStringLiteral("产品名称"), QStringLiteral("委托编号"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
        QStringLiteral("市场类别"), QStringLiteral("委托数量"), QStringLiteral("委托价格"), QStringLiteral("委托方向"),
        QStringLiteral("委托时间"), QStringLiteral("成交数量"), QStringLiteral("成交价格"), QStringLiteral("委托状态"),
        QStringLiteral("委托类型"), QStringLiteral("客户订单编号"), QStringLiteral("交易员"), QStringLiteral("备注"),
        QString() };
    layout.sortableColumns = { 2, 11 };
    layout.sortColumn = 11;
    layout.exportTask = 8;
    layout.exportColumns = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19 };
    layout.numericColumns = { 1, 4, 8, 9, 12, 13, 16 };
    return layout;
}

QString keyOf(const VexOrder &order)
{
    const uint64_t entrustNo = order.entrustNo;
    return legacy::text(order.fundAccount) + QLatin1Char('.') + QString::number(entrustNo);
}

bool stillCancellable(const VexOrder &order)
{
    const int status = order.ordStatus;
    return status == 0 || status == 1;
}

QVariant display(const VexOrder &order, int viewRow, int column)
{
    const uint32_t market = order.marketCode;
    switch (column) {
    case 1:
        return viewRow + 1;
    case 2:
        return legacy::text(order.fundAccount);
    case 3:
        return legacy::productName(legacy::text(order.fundAccount));
    case 4:
        return qulonglong(order.entrustNo);
    case 5:
        return legacy::text(order.securityCode);
    case 6:
        return legacy::securityName(legacy::text(order.securityCode) + QLatin1Char('.') + QString::number(market));
    case 7:
        return legacy::plain::marketText(market);
    case 8:
        return legacy::quantity0(order.entrustQuantity);
    case 9:
        return legacy::price3(order.entrustPrice);
    case 10:
        return legacy::plain::sideText(legacy::text(order.side));
    case 11:
        return legacy::clockText(QString::number(qulonglong(order.transactTime)));
    case 12:
        return QString::number(order.cumQty, 'g', 6);
    case 13:
        return legacy::price3(order.dealPrice);
    case 14:
        return legacy::plain::orderStatusText(order.ordStatus);
    case 15:
        return legacy::plain::orderTypeText(legacy::text(order.orderType));
    case 16:
        return qulonglong(order.clientSeqId);
    case 17:
        return QStringLiteral("交易员");
    case 18:
        return legacy::plain::rejectReasonText(order.rejectReasonCode);
    default:
        return QVariant();
    }
}

} // namespace

EntrustDetailModel::EntrustDetailModel(AbstractEntrustFilter *filter, QObject *parent)
    : EntrustModelBase(entrustLayout(), parent)
    , filter(filter)
{
    startWorker();
}

EntrustDetailModel::EntrustDetailModel(QObject *parent)
    : EntrustDetailModel(new EntrustDetailFilter(nullptr), parent)
{
}

EntrustDetailModel::~EntrustDetailModel()
{
    stopWorker();
    delete filter;
}

QVariant EntrustDetailModel::cellData(int sourceIndex, int viewRow, int column, int role) const
{
    VexOrder order {};
    int accountIndex = -1;
    if (!TransationSourceData::GetInstance()->getEntrustDataByIndex(sourceIndex, order, accountIndex))
        return QVariant();
    const int status = order.ordStatus;
    switch (role) {
    case Qt::DisplayRole:
        return display(order, viewRow, column);
    case Qt::TextAlignmentRole:
        return column == 8 || column == 9 || column == 12 || column == 13 ? legacy::alignRight()
                                                                          : legacy::alignCenter();
    case Qt::ForegroundRole:
        if (column == 2)
            return legacy::accountColour();
        if (column == 10)
            return legacy::text(order.side) == QLatin1String("1") ? legacy::buyColour() : legacy::sellColour();
        if ((column == 14 || column == 18) && status == 8)
            return legacy::alertColour();
        return legacy::plainColour();
    case Qt::UserRole:
        if (column == 0)
            return checkStateOf(keyOf(order));
        if (column == 2)
            return accountIndex;
        if (column == 11)
            return qulonglong(order.transactTime);
        if (column == 14)
            return uint(status);
        return QVariant();
    default:
        return QVariant();
    }
}

void EntrustDetailModel::reloadEntrusts(
    QVector<int> &rows, QMap<QString, int> &keys, int sortColumn, legacy::RowChanges &changes)
{
    TransationSourceData::GetInstance()->updateEntrustModel(rows, keys, filter, sortColumn, &changes);
}

void EntrustDetailModel::sortRows(QVector<int> &rows, int column)
{
    TransationSourceData::GetInstance()->sortEntrustModelData(rows, column);
}

QString EntrustDetailModel::keyAt(int sourceIndex) const
{
    VexOrder order {};
    int accountIndex = -1;
    if (!TransationSourceData::GetInstance()->getEntrustDataByIndex(sourceIndex, order, accountIndex))
        return QString();
    return keyOf(order);
}

legacy::EntrustModelBase::RepealOutcome EntrustDetailModel::repealOrders(
    const QVector<int> &rows, const QMap<QString, int> &states)
{
    TransationSourceData *source = TransationSourceData::GetInstance();
    QList<VexOrder> kept;
    for (int index : rows) {
        VexOrder order {};
        int accountIndex = -1;
        if (source->getEntrustDataByIndex(index, order, accountIndex) && states.value(keyOf(order)) == Qt::Checked)
            kept.append(order);
    }
    RepealOutcome outcome;
    outcome.kept = kept.size();
    if (kept.isEmpty())
        return outcome;
    // The batch is ours: it goes when the synchronous call has returned. An order that is no longer
    // cancellable keeps its all-zero slot, which the older interface expects.
    std::vector<CancelRequest> batch(static_cast<std::size_t>(kept.size()));
    std::memset(batch.data(), 0, batch.size() * sizeof(CancelRequest));
    for (int k = 0; k < kept.size(); ++k) {
        const VexOrder &order = kept.at(k);
        if (!stillCancellable(order))
            continue;
        CancelRequest &request = batch[static_cast<std::size_t>(k)];
        request.clientSeqId = static_cast<int64_t>(VexComUtils::GetInstance()->GetClientSeqID());
        legacy::copyText(request.custId, order.custId);
        legacy::copyText(request.fundAccount, order.fundAccount);
        legacy::copyText(request.stockAcc, order.stockAcc);
        request.requestKind = 2;
        legacy::copyText(request.tradeAccount, order.tradeAccount);
        request.sideCode = legacy::text(order.side) == QLatin1String("4") ? 2 : 1;
        legacy::setText(request.flag, QByteArray("2"));
        request.entrustNo = order.entrustNo;
    }
    const CancelRequestList list { kept.size(), batch.data() };
    outcome.sent = LegacyBizLogic::GetInstance()->sendCancelListReq(list);
    return outcome;
}

} // namespace TransationMoudle_PRE_OMS
