/*
 * Turns one position record into what a table cell shows, for three column layouts. cell is the
 * entry point: it checks the column, then passes text to orgText or kalText and answers alignment,
 * colour and row identity itself. The text functions share helpers that work out value and profit
 * from the store's current quote, falling back to the record's figures or a dash. No results are
 * kept between calls, so each read asks the store again.
 */
#include "PositionDetailDataSet.h"

#include <DetailViewSupport.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

using namespace DetailView;

// headerList is called before the base class exists and without an outer object, so it has to stay
// static. The same holds for the other two layouts.
PositionDetailDataSet::KalDataSet::KalDataSet()
    : DetailScheme(headerList(Kal))
{
}

PositionDetailDataSet::CreditDataSet::CreditDataSet()
    : DetailScheme(headerList(Credit))
{
}

PositionDetailDataSet::OrgDataSet::OrgDataSet()
    : DetailScheme(headerList(Org))
{
}

// The position of each title is the column number used in orgText, kalText and cell, so they must
// change together. Org lacks the account kind at column 2, which moves its later columns one to
// the left: the security code is column 3 there and 4 elsewhere.
QStringList PositionDetailDataSet::headerList(Scheme scheme)
{
    if (scheme == Org)
        return { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("产品名称"),
            QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("市场类别"),
            QStringLiteral("持仓数量"), QStringLiteral("可用数量"), QStringLiteral("成本价"), QStringLiteral("市值"),
            QStringLiteral("浮动盈亏"), QStringLiteral("盈亏比例"), QString() };
    return { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("资产属性"), QStringLiteral("产品名称"),
        QStringLiteral("证券代码"), QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("持仓数量"),
        QStringLiteral("可用数量"), QStringLiteral("成本价"), QStringLiteral("市值"), QStringLiteral("浮动盈亏"),
        QStringLiteral("盈亏比例"), QString() };
}

// Types 2, 3 and 4 read the stock, fund and bond quotes. With another type, or when the store does
// not return 1, the result is false and price keeps its old value.
bool PositionDetailDataSet::quotePrice(const QString &key, int securityType, double &price)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    double last = 0;
    double preClose = 0;
    if (securityType == 2) {
        VexStockQuote quote;
        if (store->GetStockQuote(key, quote) != 1)
            return false;
        last = quote.StockRecord.LastPx;
        preClose = quote.StockRecord.PreClosePx;
    } else if (securityType == 3) {
        VexFundQuote quote;
        if (store->GetFundQuote(key, quote) != 1)
            return false;
        last = quote.FundRecord.LastPx;
        preClose = quote.FundRecord.PreClosePx;
    } else if (securityType == 4) {
        VexBondQuote quote;
        if (store->GetBondQuote(key, quote) != 1)
            return false;
        last = quote.BondRecord.LastPx;
        preClose = quote.BondRecord.PreClosePx;
    } else {
        return false;
    }
    // Without a last price the previous close stands in: last 0 and close 10.25 give 10.25.
    price = last > 0.00001 ? last : preClose;
    return true;
}

namespace {

// The code occurs with and without the "RR" prefix; both spellings must match.
bool shanghaiStandard(const QString &key)
{
    return key == QLatin1String("RR888880.101") || key == QLatin1String("888880.101");
}

bool shenzhenStandard(const QString &key)
{
    return key == QLatin1String("RR131990.102") || key == QLatin1String("131990.102");
}

bool standardBond(const QString &key)
{
    return shanghaiStandard(key) || shenzhenStandard(key);
}

struct Security
{
    int type = 0;
    QString subType;
};

// The lookup result is not checked. The record starts zeroed, so if nothing is filled in, the type
// is 0, which matches no pricing branch, and callers use their fallback.
Security securityOf(const QString &key)
{
    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info);
    return { info.SecurityType, utf8(info.SecuritySubType) };
}

// Two decimals; NaN and infinity are shown as 0.00.
QString money(double value)
{
    return QString::asprintf("%.2f", qIsFinite(value) ? value : 0.0);
}

// Outside Org the standard bonds get fixed names before the store is asked. Then the security list
// is tried, then the issue constants, whose symbol serves as the name; if both fail the cell stays
// empty.
QVariant nameText(PositionDetailDataSet::Scheme scheme, const QString &key)
{
    if (scheme != PositionDetailDataSet::Org) {
        if (shanghaiStandard(key))
            return QStringLiteral("上证标准券");
        if (shenzhenStandard(key))
            return QStringLiteral("深证标准券");
    }
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSMdcSecurityInfoField info {};
    if (store->GetSecurityInfoByID(key, info))
        return utf8(info.StockName);
    QCIssue issue {};
    if (store->GetIssueContantsBySymbol(key, issue))
        return utf8(issue.Symbol);
    return QVariant();
}

// Org values have three decimals, the others go through money with two. Where a quote is needed
// but not found, the record's own market value is shown.
QString marketValue(PositionDetailDataSet::Scheme scheme, const TSShareEntityField &record, const QString &key)
{
    const bool org = scheme == PositionDetailDataSet::Org;
    const auto out = [org](double value) { return org ? QString::asprintf("%.3f", value) : money(value); };
    if (scheme == PositionDetailDataSet::Kal && standardBond(key)) {
        const TSFundAccountField account = VexBusinessData::GetInstance()->GetFundAccountById(utf8(record.fundAccount));
        // For these accounts a standard bond counts 100 per unit, ten times that for Shanghai:
        // quantity 5 gives 5000.00 in Shanghai and 500.00 in Shenzhen. Other accounts go on to the
        // general rules below.
        if (int(account.counterType) == 7)
            return money(record.totalQuantity * 100 * (shanghaiStandard(key) ? 10 : 1));
    }
    const Security security = securityOf(key);
    const double shanghai = int(record.marketCode) == 101 ? 10 : 1;
    double price = 0;
    // The condition is evaluated completely before either branch, so price is already set when the
    // first branch reads it.
    if (security.type == 2 || security.type == 3)
        return PositionDetailDataSet::quotePrice(key, security.type, price) ? out(record.totalQuantity * price)
                                                                            : out(record.marketValue);
    if (security.type == 4) {
        // Outside Org this subtype is valued at a fixed 100 without a quote. Other bonds use the
        // quote: 20 units at 101.5 with market code 101 give 20 * 101.5 * 10 = 20300.00.
        if (!org && security.subType == QLatin1String("05001"))
            return money(record.totalQuantity * 100 * shanghai);
        return PositionDetailDataSet::quotePrice(key, 4, price) ? out(record.totalQuantity * price * shanghai)
                                                                : out(record.marketValue);
    }
    return out(record.marketValue);
}

// Profit is quoted price minus cost, times quantity: 10.5 against 10 for 200 units gives 100.00.
// Standard bonds and bonds of subtype 05001 show a dash.
QString floatProfit(const TSShareEntityField &record, const QString &key)
{
    if (standardBond(key))
        return QStringLiteral("--");
    // With nothing held there is no quantity to multiply by, so the record's own profit is shown.
    if (record.totalQuantity <= 0)
        return money(record.floatPl);
    const Security security = securityOf(key);
    double price = 0;
    if (security.type == 2 || security.type == 3)
        return PositionDetailDataSet::quotePrice(key, security.type, price)
            ? money((price - record.costPrice) * record.totalQuantity)
            : money(record.floatPl);
    if (security.type == 4) {
        if (security.subType == QLatin1String("05001"))
            return QStringLiteral("--");
        // The same factor as in marketValue, so that value and profit of a bond are on one scale.
        const double shanghai = int(record.marketCode) == 101 ? 10 : 1;
        return PositionDetailDataSet::quotePrice(key, 4, price)
            ? money((price - record.costPrice) * record.totalQuantity * shanghai)
            : money(record.floatPl);
    }
    return money(record.floatPl);
}

// Price against cost in percent: cost 10 and price 10.5 give "5.00%". Quantity and the Shanghai
// factor would cancel out, so neither appears. Unlike floatProfit, a missing quote gives a dash,
// not a figure from the record.
QString profitRatio(const TSShareEntityField &record, const QString &key)
{
    const QString dash = QStringLiteral("--");
    // The cost limit also protects the division below from a zero divisor.
    if (standardBond(key) || record.costPrice < 0.0001 || record.totalQuantity <= 0)
        return dash;
    const Security security = securityOf(key);
    const bool priced = security.type == 2 || security.type == 3
        || (security.type == 4 && security.subType != QLatin1String("05001"));
    double price = 0;
    if (!priced || !PositionDetailDataSet::quotePrice(key, security.type, price))
        return dash;
    return money((price - record.costPrice) / record.costPrice * 100) + QLatin1Char('%');
}

// Serves Kal and Credit alike; the scheme only matters inside nameText and marketValue. Column 0
// and the last one have no case and return an empty value.
QVariant kalText(PositionDetailDataSet::Scheme scheme, const TSShareEntityField &record, int column)
{
    const QString key = securityKey(record.securityCode, sizeof record.securityCode, int(record.marketCode));
    const QString account = utf8(record.fundAccount);
    switch (column) {
    case 1:
        return account;
    case 2:
        return accountKindText(account);
    case 3:
        return utf8(VexBusinessData::GetInstance()->GetFundAccountById(account).ProductName);
    case 4:
        return utf8(record.securityCode);
    case 5:
        return nameText(scheme, key);
    case 6:
        return TradeApiConvert::convertTSMarketCodeEnumToString(record.marketCode);
    case 7:
        return fixed(record.totalQuantity, 0);
    case 8:
        return fixed(record.availableQuantity, 0);
    case 9:
        return price3(record.costPrice);
    case 10:
        return marketValue(scheme, record, key);
    case 11:
        return floatProfit(record, key);
    case 12:
        return profitRatio(record, key);
    default:
        return QVariant();
    }
}

QVariant orgText(const TSShareEntityField &record, int column)
{
    const QString key = securityKey(record.securityCode, sizeof record.securityCode, int(record.marketCode));
    switch (column) {
    case 1:
        return utf8(record.fundAccount);
    case 2:
        return utf8(VexBusinessData::GetInstance()->GetFundAccountById(utf8(record.fundAccount)).ProductName);
    case 3:
        return utf8(record.securityCode);
    case 4:
        return nameText(PositionDetailDataSet::Org, key);
    case 5:
        // Only these two markets are named in this layout; others leave the cell empty.
        if (int(record.marketCode) == 101)
            return QStringLiteral("上交所");
        if (int(record.marketCode) == 102)
            return QStringLiteral("深交所");
        return QVariant();
    case 6:
        return fixed(record.totalQuantity, 0);
    case 7:
        return fixed(record.availableQuantity, 0);
    case 8:
        return price3(record.costPrice);
    case 9:
        return marketValue(PositionDetailDataSet::Org, record, key);
    case 10:
        // Taken from the record as it is, whereas the market value one column before may come from
        // a quote.
        return price3(record.floatPl);
    case 11:
        return QStringLiteral("--");
    default:
        return QVariant();
    }
}

} // namespace

QVariant PositionDetailDataSet::cell(Scheme scheme, const TSShareEntityField &record, int column, int role)
{
    const bool org = scheme == Org;
    // The limits are the lengths of the header lists; a column added there needs a higher limit
    // here.
    if (column < 0 || column >= (org ? 13 : 14))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return org ? orgText(record, column) : kalText(scheme, record, column);
    case Qt::TextAlignmentRole: {
        // Qt alignment flags as numbers: 132 is centred, 130 right and 129 left, the last two
        // centred vertically.
        if (column == 0)
            return 132;
        // The six figure columns, from quantity to profit ratio, are right-aligned: 6 to 11 in
        // Org, 7 to 12 otherwise.
        const int first = org ? 6 : 7;
        return column >= first && column <= first + 5 ? 130 : 129;
    }
    case Qt::ForegroundRole:
        return skinColor(column == 1 ? "OrderConfirmModel_pt_fa" : "basicFontColor");
    // The same for each column of the row: the account, and the symbol as code and market number,
    // for example "600000.101".
    case Qt::UserRole:
        return QVariantMap { { QStringLiteral("fundAccount"), utf8(record.fundAccount) },
            { QStringLiteral("symbol"),
                QStringLiteral("%1.%2").arg(utf8(record.securityCode)).arg(int(record.marketCode)) } };
    default:
        return QVariant();
    }
}
