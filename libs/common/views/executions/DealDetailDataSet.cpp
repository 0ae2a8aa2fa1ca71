/*
 * Turns one execution record, a column number and a Qt item role into the value a table view
 * shows. The nested scheme classes pass their `data` calls to `cell`, which handles alignment and
 * colours itself and sends text requests to `orgText` or `kalText`. Some texts are not in the
 * record and are fetched from `VexBusinessData` on every call: the product name, and the order
 * behind the execution. Column numbers are positions in `headerList`, so the header lists, the
 * switch cases and the column constants in `cell` have to change together.
 */
#include "DealDetailDataSet.h"

#include <DetailViewSupport.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

using namespace DetailView;

DealDetailDataSet::KalDataSet::KalDataSet()
    : DetailScheme(headerList(Kal))
{
}

DealDetailDataSet::CreditDataSet::CreditDataSet()
    : DetailScheme(headerList(Credit))
{
}

DealDetailDataSet::OrgDataSet::OrgDataSet()
    : DetailScheme(headerList(Org))
{
}

QStringList DealDetailDataSet::headerList(Scheme scheme)
{
    // 16 entries here and 18 below; the longer list adds 资产属性 at 2 and 母单编号 at 15. That shifts the
    // side column from 8 to 9 and the time column from 9 to 10. The last header is empty in both
    // lists.
    if (scheme == Org)
        return { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("产品名称"),
            QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("市场类别"),
            QStringLiteral("成交数量"), QStringLiteral("成交价格"), QStringLiteral("委托方向"),
            QStringLiteral("成交时间"), QStringLiteral("报价类型"), QStringLiteral("成交编号"),
            QStringLiteral("委托编号"), QStringLiteral("客户订单号"), QStringLiteral("成交类型"), QString() };
    return { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("资产属性"), QStringLiteral("产品名称"),
        QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("成交数量"),
        QStringLiteral("成交价格"), QStringLiteral("委托方向"), QStringLiteral("成交时间"), QStringLiteral("报价类型"),
        QStringLiteral("成交编号"), QStringLiteral("委托编号"), QStringLiteral("客户订单号"),
        QStringLiteral("母单编号"), QStringLiteral("成交类型"), QString() };
}

namespace {

// Codes without a case, such as 5 or 10, give an invalid QVariant, so the cell stays blank instead
// of showing "--".
QVariant statusText(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("未报");
    case 1:
        return QStringLiteral("待报");
    case 2:
        return QStringLiteral("已报");
    case 3:
        return QStringLiteral("待撤");
    case 4:
        return QStringLiteral("部成待撤");
    case 7:
        return QStringLiteral("部分成交");
    case 8:
        return QStringLiteral("已成交");
    case 9:
        return QStringLiteral("废单");
    case 17:
        return QStringLiteral("部成部撤");
    case 18:
        return QStringLiteral("已撤");
    default:
        return QVariant();
    }
}

QString creditSide(int side)
{
    return side == 22 ? QStringLiteral("担保品划入") : TradeApiConvert::convertTSSideEnumToString(TSSideEnum(side));
}

QString orgSide(int side)
{
    static const char *const texts[]
        = { "买入", "卖出", "正回购", "逆回购", "转股", "回售", "预买", "预卖", "申购", "赎回", "出借", "借入" };
    // Sides count from 1, so side 1 reads texts[0] (买入) and side 12 reads texts[11] (借入); 0 and 13
    // give "--". The upper bound must follow the length of the array.
    return side >= 1 && side <= 12 ? QString::fromUtf8(texts[side - 1]) : QStringLiteral("--");
}

// Fetches the order an execution belongs to, by account and order number, and returns false when
// the store reports none. Only Credit uses the credit lookup; Org and Kal share the other one.
bool findOrder(DealDetailDataSet::Scheme scheme, const TSExecutionEntityField &record, TSEntrustEntityField &order)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString account = utf8(record.custId);
    if (scheme == DealDetailDataSet::Credit)
        return store->GetKalCreditOrderByOrderID(account, account, utf8(record.entrustNo), order) != 0;
    return store->GetKalOrderByOrderID(account, account, utf8(record.entrustNo), order) != 0;
}

QVariant name(const TSExecutionEntityField &record)
{
    QString text;
    // Without a known name the result is an invalid QVariant, which shows as a blank cell.
    if (securityName(utf8(record.securityCode), int(record.marketCode), text))
        return text;
    return QVariant();
}

// Display text; `column` is counted in the 18-column scheme (the Org scheme maps onto it below).
QVariant kalText(DealDetailDataSet::Scheme scheme, const TSExecutionEntityField &record, int column, bool summary)
{
    const QString dash = QStringLiteral("--");
    // A summed record keeps the fields of the last execution added to it, so its time, numbers and
    // order details would describe that one execution only. Columns 10 to 16 therefore show a
    // dash. The side in column 9 stays, because executions are summed per side.
    if (summary && column >= 10 && column <= 16)
        return dash;
    // Zeroed here and filled by `findOrder` only in the cases that need the order, so the other
    // columns cost no lookup.
    TSEntrustEntityField order {};
    switch (column) {
    case 1:
        return utf8(record.custId);
    case 2:
        return accountKindText(utf8(record.custId));
    case 3:
        return utf8(VexBusinessData::GetInstance()->GetFundAccountById(utf8(record.custId)).ProductName);
    case 4:
        return utf8(record.securityCode);
    case 5:
        return name(record);
    case 6:
        return TradeApiConvert::convertTSMarketCodeEnumToString(record.marketCode);
    case 7:
        return fixed(record.dealQuantity, 0);
    case 8:
        return price3(record.dealPrice);
    case 9:
        return scheme == DealDetailDataSet::Credit ? creditSide(int(record.side))
                                                   : TradeApiConvert::convertTSSideEnumToString(record.side);
    case 10:
        return timeText(record.dealTime);
    case 11:
        if (!findOrder(scheme, record, order))
            return dash;
        // The price type belongs to the order, not to the execution: type 2 reads 限价 and every
        // other value 市价.
        return int(order.orderType) == 2 ? QStringLiteral("限价") : QStringLiteral("市价");
    case 12:
        return utf8(record.dealNo);
    case 13:
        return utf8(record.entrustNo);
    case 14:
        return utf8(record.kalOrderNo);
    case 15:
        // A missing order leaves this cell empty, while columns 11 and 16 show a dash for the same
        // situation.
        if (!findOrder(scheme, record, order))
            return QString();
        return QString::number(quint64(order.algoTaskNo));
    case 16:
        if (!findOrder(scheme, record, order))
            return dash;
        return statusText(int(order.ordStatus));
    default:
        return QVariant();
    }
}

QVariant orgText(const TSExecutionEntityField &record, int column, bool summary)
{
    const QString dash = QStringLiteral("--");
    // The same fields as columns 10 to 16 of the longer scheme, less 母单编号, which this scheme does
    // not have.
    if (summary && column >= 9 && column <= 14)
        return dash;
    switch (column) {
    case 1:
        return utf8(record.custId);
    case 2:
        return utf8(VexBusinessData::GetInstance()->GetFundAccountById(utf8(record.custId)).ProductName);
    case 3:
        return utf8(record.securityCode);
    case 4:
        return name(record);
    case 5:
        // Only these two market codes get a text; any other leaves the cell blank.
        if (int(record.marketCode) == 101)
            return QStringLiteral("上交所");
        if (int(record.marketCode) == 102)
            return QStringLiteral("深交所");
        return QVariant();
    case 6:
        // Headed 成交数量: the quantity dealt, as in the other schemes (not the amount).
        return fixed(record.dealQuantity, 0);
    case 7:
        return price3(record.dealPrice);
    case 8:
        return orgSide(int(record.side));
    case 9:
        return timeText(record.dealTime);
    case 10:
        // Borrows column 11 of the longer scheme, which holds the same price type. Passing false
        // for the summary flag is right because summed rows have already returned above.
        return kalText(DealDetailDataSet::Org, record, 11, false);
    case 11:
        return utf8(record.dealNo);
    case 12:
        return utf8(record.entrustNo);
    case 13:
        return utf8(record.kalOrderNo);
    case 14:
        return kalText(DealDetailDataSet::Org, record, 16, false);
    default:
        return QVariant();
    }
}

} // namespace

// Single entry point for all three schemes. An out-of-range column or an unhandled role yields an
// invalid QVariant, and so does the text of column 0, whose row number the caller has to supply.
QVariant DealDetailDataSet::cell(
    Scheme scheme, const TSExecutionEntityField &record, int column, int role, int displayType)
{
    const bool org = scheme == Org;
    // Must equal the length of `headerList` for the scheme, including the empty last header.
    const int count = org ? 16 : 18;
    if (column < 0 || column >= count)
        return QVariant();
    const bool summary = displayType == 1;
    const int sideColumn = org ? 8 : 9;
    const int side = int(record.side);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return org ? orgText(record, column, summary) : kalText(scheme, record, column, summary);
    case Qt::TextAlignmentRole: {
        const int numberColumn = org ? 6 : 7;
        const int noColumn = org ? 11 : 12;
        // These are Qt alignment flags added up: 128 centres vertically, plus 4 for horizontal
        // centre, 2 for right or 1 for left. The execution number is right-aligned on single rows
        // but centred on summed rows, where it is only a dash.
        if (column == 0 || (column == noColumn && summary))
            return 132;
        // numberColumn + 1 is the price, which directly follows the quantity in both schemes.
        if (column == numberColumn || column == numberColumn + 1 || column == noColumn)
            return 130;
        return 129;
    }
    case Qt::BackgroundRole:
        if (column != sideColumn)
            return QVariant();
        return skinColor((org ? side == 1 : (side == 1 || side == 14 || side == 16)) ? "tableCellBackgroundRed"
                                                                                     : "tableCellBackgroundGreen");
    case Qt::ForegroundRole:
        if (column == 1)
            return skinColor("OrderConfirmModel_pt_fa");
        if (column == sideColumn) {
            const bool red = org ? (side == 1 || side == 9) : (side == 1 || side == 9 || side == 14 || side == 16);
            return skinColor(red ? "tableTextRed" : "tableTextGreen");
        }
        return skinColor("basicFontColor");
    case Qt::UserRole:
        // Hands out the raw time as a number next to the formatted display text; the Org scheme
        // offers no such value.
        if (!org && column == 10)
            return int(record.dealTime);
        return QVariant();
    default:
        return QVariant();
    }
}
