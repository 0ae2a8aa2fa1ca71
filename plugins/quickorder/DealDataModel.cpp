/*
 * Turns the store's executions of one fund account into finished display rows and serves them to a
 * table view. updateModelData does the work: it picks the ordinary or credit queries by account
 * type, looks up the order behind each execution, drops those not sent by this desk and sorts the
 * rest through a map. The cell methods then read m_rows by index and convert only the enum columns
 * to text. m_rows changes as a whole inside a model reset, so a view does not see a half-built
 * list.
 */
#include "DealDataModel.h"

#include <RecordTextQt.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <cmath>
#include <map>

namespace {

constexpr int kDeskOrderSource = 14;

// Used for colour only: cellColourKey paints these four side codes red and every other code green.
bool isBuySide(int side)
{
    return side == 1 || side == 9 || side == 14 || side == 16;
}

// Whole units toward zero; a value no 64-bit integer holds (or not a number) reads as 0 instead of wrapping.
int64_t wholeQuantity(double quantity)
{
    // Truncation leaves NaN and infinity as they are, so the finite test has to come before the
    // cast. The limit 9.2e18 lies just under the int64_t maximum of about 9.223e18, which keeps
    // the cast in range. 1234.9 gives 1234 and -7.8 gives -7.
    const double whole = std::trunc(quantity);
    if (!std::isfinite(whole) || std::fabs(whole) >= 9.2e18)
        return 0;
    return int64_t(whole);
}

} // namespace

DealDataModel::DealDataModel(const QString &fundAccount, QObject *parent)
    : PopupTableModel({ QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("证券代码"),
                          QStringLiteral("证券名称"), QStringLiteral("成交数量"), QStringLiteral("成交价格"),
                          QStringLiteral("委托方向"), QStringLiteral("成交时间"), QStringLiteral("报价类型"),
                          QStringLiteral("成交编号"), QStringLiteral("委托编号"), QStringLiteral("成交类型") },
        parent)
    , m_fundAccount(fundAccount)
{
}

DealDataModel::~DealDataModel() = default;

QString DealDataModel::timeText(int dealTime)
{
    // Morning times lose their leading zero as integers, so padding to nine digits comes first:
    // 93005123 becomes "093005123" and then "09:30:05". The milliseconds are dropped.
    const QString padded = QStringLiteral("%1").arg(dealTime, 9, 10, QLatin1Char('0'));
    return padded.mid(0, 2) + QLatin1Char(':') + padded.mid(2, 2) + QLatin1Char(':') + padded.mid(4, 2);
}

void DealDataModel::updateModelData(const QString &strFund)
{
    // The reset must open before m_rows is cleared and close at the end. An early return in
    // between would leave attached views waiting for endResetModel.
    beginResetModel();
    m_fundAccount = strFund;
    m_rows.clear();
    m_units = BondUnits::load();

    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString tradeAccount = store->GetTradeAccountByFundAccount(strFund);
    // The account type selects both the execution query here and the order lookup in the loop. The
    // two have to agree, since an execution is kept only if its order is found.
    const bool ordinary = store->GetFundAccountType(strFund) == TSFundAccountType_SPOT;
    QList<TSExecutionEntityField> deals;
    if (ordinary)
        store->GetKalDealsByAccount(tradeAccount, strFund, deals);
    else
        store->GetKalCreditDealsByAccount(tradeAccount, strFund, deals);

    // Collects the rows sorted and without duplicates, since the store's list is not assumed to
    // have any order.
    std::map<QString, DealRow> byKey;
    for (const TSExecutionEntityField &deal : deals) {
        const QString entrustNo = RecordText::toQString(deal.entrustNo);
        TSEntrustEntityField order {};
        const int found = ordinary ? store->GetKalOrderByOrderID(strFund, strFund, entrustNo, order)
                                   : store->GetKalCreditOrderByOrderID(strFund, strFund, entrustNo, order);
        // Only what this desk sent: executions of other desks' and tools' orders stay out.
        if (!found || int(order.orderSource) != kDeskOrderSource)
            continue;

        DealRow row;
        row.fundAccount = strFund;
        row.securityCode = RecordText::toQString(deal.securityCode);
        // The security key is the code, a dot and the market as a number, so code 600000 with
        // market value 1 gives "600000.1". The same key serves the name lookup and the unit
        // conversion.
        const QString key = row.securityCode + QLatin1Char('.') + QString::number(int(deal.marketCode));
        TSMdcSecurityInfoField info {};
        // Without a matching security the name stays empty and the row is still shown.
        if (store->GetSecurityInfoByID(key, info) == 1)
            row.securityName = RecordText::toQString(info.StockName);
        row.quantity = QString::number(m_units.displayQuantity(key, wholeQuantity(deal.dealQuantity)));
        row.price = QString::number(deal.dealPrice, 'f', 3);
        row.time = timeText(deal.dealTime);
        row.side = int(deal.side);
        row.orderType = int(order.orderType);
        row.orderStatus = int(order.ordStatus);
        row.dealNo = RecordText::toQString(deal.dealNo);
        row.entrustNo = entrustNo;
        // A later execution under the same second and deal number replaces the earlier one.
        const QString padded = QStringLiteral("%1").arg(deal.dealTime, 9, 10, QLatin1Char('0'));
        // Time 93005123 with deal number 77 gives the key "09300577". The padding makes text order
        // equal time order; without it 9 o'clock would sort after 10 o'clock.
        byKey[padded.left(6) + row.dealNo] = row;
    }
    m_rows.reserve(int(byKey.size()));
    for (auto it = byKey.crbegin(); it != byKey.crend(); ++it)
        m_rows.append(it->second);
    endResetModel();
}

int DealDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QString DealDataModel::cellText(int r, int column) const
{
    const DealRow &row = m_rows.at(r);
    switch (column) {
    case 0:
        // The sequence number is the position in the list, so it is not stored and restarts at 1
        // after a refresh.
        return QString::number(r + 1);
    case 1:
        return row.fundAccount;
    case 2:
        return row.securityCode;
    case 3:
        return row.securityName;
    case 4:
        return row.quantity;
    case 5:
        return row.price;
    case 6:
        return TradeApiConvert::convertTSSideEnumToString(TSSideEnum(row.side));
    case 7:
        return row.time;
    case 8:
        return TradeApiConvert::convertTSOrderTypeEnumToString(TSOrderTypeEnum(row.orderType));
    case 9:
        return row.dealNo;
    case 10:
        return row.entrustNo;
    case 11:
        return TradeApiConvert::convertTSOrderStatusEnumToString(TSOrderStatusEnum(row.orderStatus));
    default:
        return QString();
    }
}

Qt::Alignment DealDataModel::cellAlignment(int, int column) const
{
    if (column == 0)
        return Qt::AlignCenter;
    // Quantity, price and deal number. DealShowWidget aligns the header over the same columns, so
    // change both together.
    if (column == 4 || column == 5 || column == 9)
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QString DealDataModel::cellColourKey(int row, int column) const
{
    if (column == 1)
        return QLatin1String(kAccountColourKey);
    if (column == 6)
        return isBuySide(m_rows.at(row).side) ? QStringLiteral("tableTextRed") : QStringLiteral("tableTextGreen");
    return QLatin1String(kTextColourKey);
}

void DealDataModel::clearRows()
{
    // Emits no model signals itself, so views learn of the change only if the caller announces it.
    // The account and the units stay.
    m_rows.clear();
}
