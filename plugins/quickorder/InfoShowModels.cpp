/*
 * Supplies the rows and cell texts of three flat tables: an ordinary fund row, a credit fund row
 * and the positions of an account. Each updateModelData reads the business data store inside a
 * model reset and replaces the former rows. The position table computes its value and profit texts
 * during that update, from the quote where there is one and otherwise mostly from the position
 * record. Its profit ratio is instead worked out from the quote whenever the cell is asked for.
 * Position rows are stored by a key of code and market, and a separate key list gives their order.
 */
#include "InfoShowModels.h"

#include <RecordTextQt.h>
#include <VexBusinessData.h>

#include <cmath>
#include <cstring>

namespace {

// Keeps three decimals, so 12.5 becomes 12.500.
QString printf3(double value)
{
    return QString::asprintf("%.3f", value);
}

QString fixed3(double value)
{
    return QString::number(value, 'f', 3);
}

// A quantity of a gateway record as a whole number, truncated toward zero; a value outside the 64-bit range (or
// not a number) cannot be a real holding and shows as 0 rather than an undefined conversion.
int64_t wholeQuantity(double quantity)
{
    // The test is negated so that NaN, which fails every ordering comparison, is caught too. The
    // limit lies just below 2^63, about 9.223e18.
    if (!(std::fabs(quantity) < 9.2e18))
        return 0;
    // The cast drops the fraction: 100.9 gives 100 and -2.7 gives -2.
    return int64_t(quantity);
}

// The price a position is valued at: the quote's last price, or the previous close before the first trade.
// False when the store holds no quote of that kind.
bool quotePrice(const QString &key, int securityType, double &price)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    double last = 0;
    double previous = 0;
    if (securityType == 2) {
        VexStockQuote quote;
        if (store->GetStockQuote(key, quote) != 1)
            return false;
        last = quote.StockRecord.LastPx;
        previous = quote.StockRecord.PreClosePx;
    } else if (securityType == 3) {
        VexFundQuote quote;
        if (store->GetFundQuote(key, quote) != 1)
            return false;
        last = quote.FundRecord.LastPx;
        previous = quote.FundRecord.PreClosePx;
    } else if (securityType == 4) {
        VexBondQuote quote;
        if (store->GetBondQuote(key, quote) != 1)
            return false;
        last = quote.BondRecord.LastPx;
        previous = quote.BondRecord.PreClosePx;
    } else {
        // Only types 2, 3 and 4 have a quote lookup here; on each false return the caller's price
        // is left as it was.
        return false;
    }
    // A last price of 0 with a previous close of 10.50 yields 10.50. If both are 0 the result is
    // still true, with a price of 0.
    price = last > 0.00001 ? last : previous;
    return true;
}

// The default values double as the answer for an unknown security: type 0 matches no valuation
// case, so callers use their fallback.
struct SecurityKind
{
    int type = 0; // 0 when the store does not know the security
    bool repo = false; // bond sub-type "05001"
    QString name;
};

// The key is the security code, a dot and the market number, as in 131990.102. A failed lookup is
// not reported separately; it shows as type 0 and an empty name.
SecurityKind securityKind(const QString &key)
{
    SecurityKind kind;
    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) == 1) {
        kind.type = info.SecurityType;
        kind.repo = RecordText::toQString(info.SecuritySubType) == QLatin1String("05001");
        kind.name = RecordText::toQString(info.StockName);
    }
    return kind;
}

} // namespace

// ---- Ordinary fund row ------------------------------------------------------------------------------------

InfoShowDataModel::InfoShowDataModel(QObject *parent)
    : PopupTableModel({ QStringLiteral("资金账户"), QStringLiteral("沪市可用金额"), QStringLiteral("深市可用金额"),
                          QStringLiteral("总可用金额"), QStringLiteral("总市值"), QStringLiteral("总资产") },
        parent)
{
}

// The table is flat, so a valid parent, meaning a cell, has no child rows.
int InfoShowDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

// Leaves exactly one row, even when the fund lookup fails.
void InfoShowDataModel::updateModelData(const QString &fundId)
{
    beginResetModel();
    rows.clear();
    VexBusinessData *store = VexBusinessData::GetInstance();
    const TSFundAccountField account = store->GetFundAccountById(fundId);
    VexKalFund fund {};
    // A failed lookup puts back an empty record, so nothing the call may have written reaches the
    // row.
    if (store->GetKalFundByFundAccount(RecordText::toQString(account.FundAccount), 0, fund) != 1)
        fund = VexKalFund {};
    rows.append(qMakePair(account, fund));
    endResetModel();
}

QString InfoShowDataModel::cellText(int row, int column) const
{
    const TSFundAccountField &account = rows.at(row).first;
    const VexKalFund &fund = rows.at(row).second;
    // The account's partition is read anew: a later fund-account login may change it.
    const bool partitioned
        = VexBusinessData::GetInstance()->GetFundAccountById(RecordText::toQString(account.FundAccount)).fundAccountProp
        == 2;
    // With partitioned funds of 300 in Shanghai, 200 in Shenzhen and 500 available, columns 1 to 3
    // show 300, 200 and 500. Without a partition all three show 500.
    switch (column) {
    case 0:
        return RecordText::toQString(account.FundAccount);
    case 1:
        return printf3(partitioned ? fund.shAvailable : fund.available);
    case 2:
        return printf3(partitioned ? fund.szAvailable : fund.available);
    case 3:
        return printf3(fund.available);
    case 4:
        return printf3(fund.MarketValue);
    case 5:
        return printf3(fund.TotalAssets);
    default:
        return {};
    }
}

void InfoShowDataModel::clearRows()
{
    rows.clear();
}

// ---- Credit fund row --------------------------------------------------------------------------------------

CreditInfoData::CreditInfoData(QObject *parent)
    : PopupTableModel({ QStringLiteral("资金账户"), QStringLiteral("可用金额"), QStringLiteral("可用保证金"),
                          QStringLiteral("融券冻结金额"), QStringLiteral("总市值"), QStringLiteral("总资产") },
        parent)
{
}

int CreditInfoData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

// Joins two store records: available cash comes from the fund record, the other amounts from the
// credit balance. Each lookup can fail alone and then empties only its own columns.
void CreditInfoData::updateModelData(const QString &fundAccount)
{
    beginResetModel();
    rows.clear();
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSCreditBalanceInfoField balance {};
    if (store->GetKalCreditFundByFundAccount(fundAccount, balance) != 1)
        balance = TSCreditBalanceInfoField {};
    VexKalFund fund {};
    if (store->GetKalFundByFundAccount(fundAccount, 0, fund) != 1)
        fund = VexKalFund {};
    // The texts are formatted here once, and their order must match the titles given in the
    // constructor, since cellText picks them by column number.
    rows.append({ fundAccount, fixed3(fund.available), fixed3(balance.CreditAvailable),
        fixed3(balance.CreditStockFrozen), fixed3(balance.CreditTotalValue), fixed3(balance.totalAssets) });
    endResetModel();
}

QString CreditInfoData::cellText(int row, int column) const
{
    // An out-of-range column gives an empty string through value(), whereas the row has to exist.
    return rows.at(row).value(column);
}

void CreditInfoData::clearRows()
{
    rows.clear();
}

// ---- Positions --------------------------------------------------------------------------------------------

PositionDataModel::PositionDataModel(QObject *parent)
    : PopupTableModel(
        { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
            QStringLiteral("持仓数量"), QStringLiteral("可用数量"), QStringLiteral("成本价"), QStringLiteral("市值"),
            QStringLiteral("浮动盈亏"), QStringLiteral("盈亏比例") },
        parent)
{
}

// Accepts the code with or without the RR prefix; the market suffix is required.
bool PositionDataModel::isShanghaiStandardBond(const QString &key)
{
    return key == QLatin1String("RR888880.101") || key == QLatin1String("888880.101");
}

bool PositionDataModel::isShenzhenStandardBond(const QString &key)
{
    return key == QLatin1String("RR131990.102") || key == QLatin1String("131990.102");
}

int PositionDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : keys.size();
}

// Rebuilds rows, keys and bond units together. The units are loaded on each refresh, before any
// quantity is converted for display.
void PositionDataModel::updateModelData(const QString &strFund)
{
    beginResetModel();
    rows.clear();
    keys.clear();
    units = BondUnits::load();
    QList<TSShareEntityField> shares;
    VexBusinessData::GetInstance()->GetKalShareByAccount(strFund, shares);
    for (const TSShareEntityField &share : shares) {
        const QString key
            = RecordText::toQString(share.securityCode) + QLatin1Char('.') + QString::number(int(share.marketCode));
        PositionRow row;
        if (isShanghaiStandardBond(key))
            row.securityName = QStringLiteral("上证标准券");
        else if (isShenzhenStandardBond(key))
            row.securityName = QStringLiteral("深证标准券");
        else
            row.securityName = securityKind(key).name;
        row.fundAccount = strFund;
        row.securityCode = RecordText::toQString(share.securityCode);
        row.holdingQuantity
            = QString::number(qlonglong(units.displayQuantity(key, wholeQuantity(share.totalQuantity))));
        row.availableQuantity
            = QString::number(qlonglong(units.displayQuantity(key, wholeQuantity(share.availableQuantity))));
        // Kept as a number, unlike the texts around it, because profitRatioText still calculates
        // with it.
        row.costPrice = share.costPrice;
        row.marketValue = marketValueText(key, share);
        row.floatPl = floatPlText(key, share);
        row.marketCode = QString::number(int(share.marketCode));
        // Records with the same code and market share a key, so a later one replaces the earlier
        // row.
        rows.insert(key, row);
    }
    // This list ties row numbers to keys, so it is taken only after the last insert.
    keys = rows.keys();
    endResetModel();
}

// Works on the stored quantity, not on the converted one shown in the quantity columns.
QString PositionDataModel::marketValueText(const QString &key, const TSShareEntityField &share) const
{
    const bool shanghaiStandard = isShanghaiStandardBond(key);
    if (shanghaiStandard || isShenzhenStandardBond(key)) {
        const TSFundAccountField account
            = VexBusinessData::GetInstance()->GetFundAccountById(RecordText::toQString(share.fundAccount));
        // A quantity of 5 gives 5000.000 for the Shanghai standard bond and 500.000 for the
        // Shenzhen one. Under other counter types the security kind decides below.
        if (account.counterType == 7)
            return fixed3(share.totalQuantity * 100 * (shanghaiStandard ? 10 : 1));
    }
    const SecurityKind kind = securityKind(key);
    const bool shanghai = share.marketCode == 101;
    double price = 0;
    switch (kind.type) {
    case 2:
    case 3:
        return printf3(quotePrice(key, kind.type, price) ? share.totalQuantity * price : share.marketValue);
    case 4:
        // Repos are valued at 100 per unit without a quote, so this test comes before the bond
        // quote is read.
        if (kind.repo)
            return fixed3(share.totalQuantity * 100 * (shanghai ? 10 : 1));
        // With a quantity of 3 and a price of 101.5, Shanghai gives 3045.000 and Shenzhen 304.500.
        if (quotePrice(key, 4, price))
            return printf3(share.totalQuantity * price * (shanghai ? 10 : 1));
        return printf3(share.marketValue);
    default:
        return printf3(share.marketValue);
    }
}

QString PositionDataModel::floatPlText(const QString &key, const TSShareEntityField &share) const
{
    // Zero, negative and NaN quantities keep the recorded profit. This runs before the standard
    // bond test, so an empty standard bond shows its recorded figure and not the dashes.
    if (!(share.totalQuantity > 0.0001))
        return printf3(share.floatPl);
    if (isShanghaiStandardBond(key) || isShenzhenStandardBond(key))
        return QStringLiteral("--");
    const SecurityKind kind = securityKind(key);
    double price = 0;
    switch (kind.type) {
    case 2:
    case 3:
        // Bought at 10.00 and now at 10.50, 200 units give 100.000.
        if (quotePrice(key, kind.type, price))
            return printf3((price - share.costPrice) * share.totalQuantity);
        return printf3(share.floatPl);
    case 4:
        if (kind.repo)
            return QStringLiteral("--");
        // The Shanghai factor of 10 matches marketValueText, so value and profit stay on the same
        // scale: 3 units from 100 to 101.5 give 45.000.
        if (quotePrice(key, 4, price))
            return printf3((price - share.costPrice) * share.totalQuantity * (share.marketCode == 101 ? 10 : 1));
        return printf3(share.floatPl);
    default:
        return printf3(share.floatPl);
    }
}

// Has no recorded figure to fall back on, so every case without a usable price or cost shows
// dashes.
QString PositionDataModel::profitRatioText(const QString &key, const PositionRow &row) const
{
    const QString none = QStringLiteral("--");
    // Keeps the division below away from a zero cost; negative and NaN costs are turned away as
    // well.
    if (!(row.costPrice > 0.00001) || isShanghaiStandardBond(key) || isShenzhenStandardBond(key))
        return none;
    const SecurityKind kind = securityKind(key);
    if (kind.type < 2 || kind.type > 4 || (kind.type == 4 && kind.repo))
        return none;
    double price = 0;
    if (!quotePrice(key, kind.type, price))
        return none;
    // A cost of 10 and a price of 10.5 give 5.00%. Quantity and the Shanghai factor would cancel
    // out, so neither appears.
    return QString::asprintf("%.2f%%", (price - row.costPrice) / row.costPrice * 100);
}

QString PositionDataModel::cellText(int row, int column) const
{
    const QString &key = keys.at(row);
    // The found entry is used without a check, which holds only while each key in the list has its
    // row; change both containers together.
    const PositionRow &line = rows.constFind(key).value();
    switch (column) {
    case 0:
        return QString::number(row + 1);
    case 1:
        return line.fundAccount;
    case 2:
        return line.securityCode;
    case 3:
        return line.securityName;
    case 4:
        return line.holdingQuantity;
    case 5:
        return line.availableQuantity;
    case 6:
        return fixed3(line.costPrice);
    case 7:
        return line.marketValue;
    case 8:
        return line.floatPl;
    case 9:
        return profitRatioText(key, line);
    default:
        return {};
    }
}

// Follows the header alignment set in the InfoShow constructor: column 0 centred, columns 1 to 3
// left, the rest right. Change both together to keep titles above their values.
Qt::Alignment PositionDataModel::cellAlignment(int, int column) const
{
    if (column == 0)
        return Qt::AlignCenter;
    if (column <= 3)
        return Qt::AlignLeft | Qt::AlignVCenter;
    return Qt::AlignRight | Qt::AlignVCenter;
}

// Only the fund account column gets the account colour.
QString PositionDataModel::cellColourKey(int, int column) const
{
    return QLatin1String(column == 1 ? kAccountColourKey : kTextColourKey);
}

void PositionDataModel::clearRows()
{
    // Both must go: rowCount counts the keys, while cellText looks up the rows. No reset is
    // announced here, so the caller has to do that.
    rows.clear();
    keys.clear();
}
