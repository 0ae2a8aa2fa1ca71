/*
 * Supplies the order list from the shared source data: a row holds an index into that source, and
 * cells, keys and sorting go back to the source through it. Account and order number form the key
 * that check marks are stored under, which does not depend on the index. Cancelling walks the
 * given rows, picks the checked orders that can still be cancelled and sends one request for each.
 * The model's worker starts once the filter is set and is stopped before the filter is deleted.
 */
#include "oms/EntrustDetailModel.h"

#include "LegacyBizLogic.h"
#include "LegacyBusinessData.h"
#include "LegacyText.h"
#include "ModelTexts.h"
#include "oms/TransationSourceData.h"

#include <VexComUtils.h>

#include <QLoggingCategory>

#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcReuseModel)

namespace TransationMoudle_OMS {

namespace {

legacy::DetailModel::Layout entrustLayout()
{
    legacy::DetailModel::Layout layout;
    // The position of a header is its column number, and display(), cellData() and the lists below
    // use the same numbers, so inserting a column means renumbering them all. Column 0 has no
    // title; it carries the check mark.
    layout.headers = QStringList { QString(), QStringLiteral("序号"), QStringLiteral("资金账户"),
        QStringLiteral("产品名称"), QStringLiteral("委托编号"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
        QStringLiteral("市场类别"), QStringLiteral("委托数量"), QStringLiteral("委托价格"), QStringLiteral("委托方向"),
        QStringLiteral("委托时间"), QStringLiteral("成交数量"), QStringLiteral("成交价格"), QStringLiteral("委托状态"),
        QStringLiteral("委托类型"), QStringLiteral("客户订单编号"), QStringLiteral("交易员"), QStringLiteral("实例ID"),
        QStringLiteral("备注") };
    layout.sortableColumns = { 2, 11 };
    layout.sortColumn = 11;
    layout.exportTask = 8;
    // Leaves out column 0, the check mark, and column 17, which shows the same fixed text in each
    // row.
    layout.exportColumns = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19 };
    layout.numericColumns = { 1, 4, 8, 9, 12, 13 };
    return layout;
}

// Account "A1" with order number 1005 gives "A1.1005". The check states are looked up by this
// text, so changing its form loses the match with states already stored.
QString keyOf(const VexKalOrder &order)
{
    const uint64_t entrustNo = order.entrustNo;
    return legacy::text(order.fundAccount) + QLatin1Char('.') + QString::number(entrustNo);
}

QVariant display(const VexKalOrder &order, int viewRow, int column)
{
    switch (column) {
    case 1:
        // Counts the rows as shown, from 1, so the number belongs to the place in the view and not
        // to the order.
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
        // The name is looked up by code and market together: code "600000" in market 1 is asked
        // for as "600000.1".
        return legacy::securityName(
            legacy::text(order.securityCode) + QLatin1Char('.') + QString::number(order.marketCode));
    case 7:
        return legacy::kal::marketText(order.marketCode);
    case 8:
        return legacy::quantity0(order.entrustQuantity);
    case 9:
        return legacy::price3(order.entrustPrice);
    case 10:
        return legacy::kal::sideText(order.side);
    case 11:
        return legacy::clockText(QString::number(qulonglong(order.transactTime)));
    case 12:
        return QString::number(order.cumQty, 'g', 6);
    case 13:
        return legacy::price3(order.dealPrice);
    case 14:
        return legacy::kal::orderStatusText(order.ordStatus);
    case 15:
        return legacy::kal::orderTypeText(order.orderType);
    case 16:
        return legacy::text(order.clientSeqId);
    case 17:
        return QStringLiteral("交易员");
    case 18:
        return legacy::text(order.instanceId);
    case 19:
        return legacy::text(order.ordRejReason);
    default:
        return QVariant();
    }
}

} // namespace

EntrustDetailModel::EntrustDetailModel(AbstractEntrustFilter *filter, QObject *parent)
    : EntrustModelBase(entrustLayout(), parent)
    , filter(filter)
{
    // Started in the body, when the filter member is already set, since the reload reads it.
    startWorker();
}

// The filter gets no parent, because the destructor deletes it.
EntrustDetailModel::EntrustDetailModel(QObject *parent)
    : EntrustDetailModel(new EntrustDetailFilter(nullptr), parent)
{
}

EntrustDetailModel::~EntrustDetailModel()
{
    // A reload on the worker may still be using the filter, so the worker has to end before the
    // delete. The model owns the filter even when the caller supplied it.
    stopWorker();
    delete filter;
}

QVariant EntrustDetailModel::cellData(int sourceIndex, int viewRow, int column, int role) const
{
    VexKalOrder order {};
    int accountIndex = -1;
    // An index the source can't resolve yields an empty cell. The order is fetched into a local
    // copy, so the rest of the method works on that one record.
    if (!TransationSourceData::GetInstance()->getEntrustDataByIndex(sourceIndex, order, accountIndex))
        return QVariant();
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
            return order.side == VexKal::BUY ? legacy::buyColour() : legacy::sellColour();
        if ((column == 14 || column == 19)
            && (order.ordStatus == VexKal::EXPIRED || order.ordStatus == VexKal::REJECTED))
            return legacy::alertColour();
        return legacy::plainColour();
    // Gives the values behind the displayed texts: the check state, the account's index, the
    // transaction time as a number and the status as a number.
    case Qt::UserRole:
        if (column == 0)
            return checkStateOf(keyOf(order));
        if (column == 2)
            return accountIndex;
        if (column == 11)
            return qulonglong(order.transactTime);
        if (column == 14)
            return int(order.ordStatus);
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
    VexKalOrder order {};
    int accountIndex = -1;
    if (!TransationSourceData::GetInstance()->getEntrustDataByIndex(sourceIndex, order, accountIndex))
        return QString();
    return keyOf(order);
}

// Counts in two steps: kept is the number of checked orders found, sent the number whose request
// call returned true. With three checked orders, one already filled and one without a stock
// account, kept is 3 and sent at most 1.
legacy::EntrustModelBase::RepealOutcome EntrustDetailModel::repealOrders(
    const QVector<int> &rows, const QMap<QString, int> &states)
{
    TransationSourceData *source = TransationSourceData::GetInstance();
    LegacyBusinessData *store = LegacyBusinessData::GetInstance();
    RepealOutcome outcome;
    for (int index : rows) {
        VexKalOrder order {};
        int accountIndex = -1;
        // A key absent from states reads as 0, which is Qt::Unchecked, so orders never marked are
        // passed over.
        if (!source->getEntrustDataByIndex(index, order, accountIndex) || states.value(keyOf(order)) != Qt::Checked)
            continue;
        ++outcome.kept;
        // Filled or cancelled since the last reload: a cancel would only be refused.
        if (!EntrustDetailFilter::isCancellable(order.ordStatus))
            continue;
        const QString fundAccount = legacy::text(order.fundAccount);
        // The order record is not the source of the stock account; it is looked up by fund account
        // and market, and the first match is used. Without a match this order is logged and
        // skipped, and the loop goes on with the next.
        const QList<TCStockAccount> stockAccounts = store->GetStockAccounts(fundAccount, order.marketCode);
        if (stockAccounts.isEmpty()) {
            qCCritical(lcReuseModel).noquote() << "get stockacc failed!" << fundAccount << order.marketCode;
            continue;
        }
        OmsCancelRequest request;
        // Clears the whole struct, so fields not filled in below go out as zero and the text
        // fields start empty.
        std::memset(&request, 0, sizeof request);
        legacy::copyText(request.fundAccount, order.fundAccount);
        legacy::copyText(request.custFundAccount, order.fundAccount);
        legacy::copyText(request.tradeAccount, order.tradeAccount);
        legacy::copyText(request.userName, store->GetLoginAccount().UserName);
        legacy::copyText(request.stockAccount, stockAccounts.first().StockAccount);
        request.entrustNo = order.entrustNo;
        // A fresh sequence id is drawn for each request; the order being cancelled is identified
        // by entrustNo.
        legacy::setText(request.clientSeqId, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()));
        if (LegacyBizLogic::GetInstance()->sendOmsCancelReq(request))
            ++outcome.sent;
    }
    return outcome;
}

} // namespace TransationMoudle_OMS
