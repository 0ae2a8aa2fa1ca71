/*
 * Turns one order record into what the order table shows, without keeping any state of its own.
 * Both scheme classes pass their calls to cell(), which first picks by role and, for display and
 * tool tip, leaves the choice by column to text(). Security and product names are not in the
 * record, so they are looked up in the business data store each time a cell is asked for. Headers,
 * texts and alignments all rely on the numbering of the Column enum.
 */
#include "EntrustDetailDataSet.h"

#include <DetailViewSupport.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

using namespace DetailView;

// The constructor is private and DetailScheme is a friend, so the object is reached through
// Instance(), as the order table's header does.
EntrustDetailDataSet::KalDataSet::KalDataSet()
    : DetailScheme(headerList())
{
}

EntrustDetailDataSet::CreditDataSet::CreditDataSet()
    : DetailScheme(headerList())
{
}

QStringList EntrustDetailDataSet::headerList()
{
    // The position in this list is the column number, so it must follow the Column enum entry by
    // entry: the empty first text belongs to ColCheck, and the text at position 12 to ColTime.
    return { QString(), QStringLiteral("序号"), QStringLiteral("产品名称"), QStringLiteral("证券代码"),
        QStringLiteral("证券名称"), QStringLiteral("委托数量"), QStringLiteral("委托价格"), QStringLiteral("委托方向"),
        QStringLiteral("委托状态"), QStringLiteral("成交数量"), QStringLiteral("成交价格"), QStringLiteral("成交费用"),
        QStringLiteral("委托时间"), QStringLiteral("市场类别"), QStringLiteral("资金账户"), QStringLiteral("报价类型"),
        QStringLiteral("委托编号"), QStringLiteral("客户订单编号"), QStringLiteral("备注"),
        QStringLiteral("算法母单编号"), QStringLiteral("资产属性"), QStringLiteral("交易员") };
}

bool EntrustDetailDataSet::sortable(int column)
{
    return column == ColProduct || column == ColTime;
}

namespace {

// Side 9, which the order bar lists as subscription, skips the ordinary name lookup and goes
// straight to the new share data. Other sides use that data only when the first lookup leaves the
// name empty. If both find nothing, the result is empty.
QString orderName(const TSEntrustEntityField &record)
{
    const QString code = utf8(record.securityCode);
    QString name;
    if (int(record.side) != 9)
        securityName(code, int(record.marketCode), name);
    if (name.isEmpty()) {
        TSNewSharesInfoField info {};
        if (VexBusinessData::GetInstance()->GetVexNewShareInfo(utf8(record.custId), record.marketCode, code, info))
            name = utf8(info.securityName);
    }
    return name;
}

// Type 2 is a limit order and the listed others are market orders; a value outside the list, such
// as 0, shows as unrecognised.
QString priceType(int orderType)
{
    switch (orderType) {
    case 2:
        return QStringLiteral("限价");
    case 1:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        return QStringLiteral("市价");
    default:
        return QStringLiteral("未识别");
    }
}

QString text(const TSEntrustEntityField &record, int column)
{
    // Side 21, direct repayment in the order bar, shows both quantities with two decimals; other
    // sides show none.
    const int decimals = int(record.side) == 21 ? 2 : 0;
    switch (column) {
    case EntrustDetailDataSet::ColProduct:
        return utf8(VexBusinessData::GetInstance()->GetFundAccountById(utf8(record.custId)).ProductName);
    case EntrustDetailDataSet::ColCode:
        return utf8(record.securityCode);
    case EntrustDetailDataSet::ColName:
        return orderName(record);
    case EntrustDetailDataSet::ColQuantity:
        return fixed(record.entrustQuantity, decimals);
    case EntrustDetailDataSet::ColPrice:
        return price3(record.entrustPrice);
    case EntrustDetailDataSet::ColSide:
        return TradeApiConvert::convertTSSideEnumToString(record.side);
    case EntrustDetailDataSet::ColStatus:
        return TradeApiConvert::convertTSOrderStatusEnumToString(record.ordStatus);
    case EntrustDetailDataSet::ColDealQuantity:
        return fixed(record.cumQty, decimals);
    case EntrustDetailDataSet::ColDealPrice:
        return price3(record.dealPrice);
    case EntrustDetailDataSet::ColFee:
        return QStringLiteral("--");
    case EntrustDetailDataSet::ColTime:
        return timeText(record.InsertTime);
    case EntrustDetailDataSet::ColMarket:
        return TradeApiConvert::convertTSMarketCodeEnumToString(record.marketCode);
    case EntrustDetailDataSet::ColFundAccount:
        return utf8(record.custId);
    case EntrustDetailDataSet::ColPriceType:
        return priceType(int(record.orderType));
    case EntrustDetailDataSet::ColEntrustNo:
        return utf8(record.entrustNo);
    case EntrustDetailDataSet::ColClientOrderNo:
        return utf8(record.kalOrderNo);
    case EntrustDetailDataSet::ColRemark:
        return utf8(record.ordRejReason);
    case EntrustDetailDataSet::ColAlgoTaskNo:
        return QString::number(quint64(record.algoTaskNo));
    case EntrustDetailDataSet::ColAccountKind:
        return accountKindText(utf8(record.custId));
    case EntrustDetailDataSet::ColTrader:
        return QStringLiteral("交易员");
    default:
        return QString();
    }
}

// Decides the red or green colouring: plain buying, margin buying and buying to return borrowed
// stock count as buys, and a side not listed here counts as a sell.
bool buySide(int side)
{
    return side == 1 || side == 14 || side == 16;
}

} // namespace

QVariant EntrustDetailDataSet::cell(const TSEntrustEntityField &record, int column, int role)
{
    if (column < 0 || column >= ColumnCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // A record knows neither its row nor whether it is ticked, so the model has to fill these
        // two columns itself.
        if (column == ColCheck || column == ColIndex)
            return QVariant();
        return text(record, column);
    case Qt::TextAlignmentRole:
        // These are sums of Qt alignment flags with vertical centring (128): 132 adds 4 for
        // centred, 130 adds 2 for right and 129 adds 1 for left.
        if (column == ColIndex)
            return 132;
        if (column == ColQuantity || column == ColPrice || column == ColDealQuantity || column == ColDealPrice
            || column == ColFee)
            return 130;
        return 129;
    case Qt::BackgroundRole:
        if (column != ColSide)
            return QVariant();
        return skinColor(buySide(int(record.side)) ? "tableCellBackgroundRed" : "tableCellBackgroundGreen");
    case Qt::ForegroundRole:
        if (column == ColSide)
            return skinColor(buySide(int(record.side)) || int(record.side) == 9 ? "tableTextRed" : "tableTextGreen");
        if ((column == ColStatus || column == ColRemark) && int(record.ordStatus) == 9)
            return QColor(QStringLiteral("#ff0000"));
        if (column == ColFundAccount)
            return skinColor("OrderConfirmModel_pt_fa");
        return skinColor("basicFontColor");
    // Hands out the raw numbers behind the status and time texts, so callers need not parse them.
    // The check column gets nothing here, although EntrustDetailDelegate reads its box state under
    // this same role; the model must answer that itself.
    case Qt::UserRole:
        if (column == ColStatus)
            return int(record.ordStatus);
        if (column == ColTime)
            return int(record.InsertTime);
        return QVariant();
    default:
        return QVariant();
    }
}
