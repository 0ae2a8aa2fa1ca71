#include "OrderFileValidator.h"

#include "FileCodes.h"

#include <RecordText.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDebug>

#include <charconv>
#include <cmath>
#include <cstring>

namespace filebasket {

namespace {

// Positions of the fields in a split line. The order must be that of orderFileColumns() and
// marginOrderFileColumns(), because a field and its name are fetched with the same index. The last
// two exist only in margin files and may be read only after the line was found to have 16 fields.
enum Column {
    ColCustId,
    ColFundAccount,
    ColAccountId,
    ColSecurityId,
    ColMarketId,
    ColSide,
    ColOrderType,
    ColPrice,
    ColOrderQty,
    ColMinQty,
    ColMaxPriceLevels,
    ColTimeInForce,
    ColClientOrderId,
    ColBusinessType,
    ColAssetProp,
    ColCashMargin,
};

constexpr int kOrderColumns = 14;
constexpr int kMarginColumns = 16;
// The columns from the first up to order_qty must be filled: ColOrderQty is 8, so 9 columns. Those
// from min_qty on may be empty.
constexpr int kRequiredColumns = ColOrderQty + 1;

// As text.toLatin1() would give it ('?' for what Latin-1 lacks), without a buffer on the heap: every line fills a
// handful of these.
template <std::size_t N> void fillLatin1(char (&member)[N], const QString &text)
{
    char bytes[N];
    const int length = qMin(text.size(), int(N));
    const QChar *chars = text.constData();
    for (int i = 0; i < length; ++i) {
        const ushort c = chars[i].unicode();
        // Works per UTF-16 unit, so a character outside the basic plane becomes two question
        // marks. For the columns that unsendableText checks, such a line is refused before the
        // record could go out altered.
        bytes[i] = c > 0xff ? '?' : char(c);
    }
    RecordText::fill(member, bytes, std::size_t(length));
}

template <std::size_t N> void fillNumber(char (&member)[N], quint64 value)
{
    // As wide as the member: the fill may look at the byte where it cuts.
    char digits[N < 24 ? 24 : N];
    // to_chars writes no terminating zero, so the length comes from end.ptr. A quint64 has at most
    // 20 digits, so the buffer of at least 24 bytes holds any value and the conversion cannot
    // fail.
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    RecordText::fill(member, digits, std::size_t(end.ptr - digits));
}

QString recordText(const char *text, std::size_t width)
{
    // A member filled to its full width may have no terminating zero; strnlen keeps the read
    // inside it.
    return QString::fromUtf8(text, int(strnlen(text, width)));
}

// The names must match exactly, in order, case and blanks. A trailing comma already refuses the
// header, since it adds an empty field: 15 instead of 14. The count is checked first, so that the
// loop can index both lists.
bool checkHeader(
    const QStringList &fields, const QStringList &expected, OrderResultRecord &result, FileRequestRecord &record)
{
    if (fields.size() != expected.size()) {
        rejectWith(
            result, record, QStringLiteral("标题数量有误，应有%1，实际为%2").arg(expected.size()).arg(fields.size()));
        return false;
    }
    for (int i = 0; i < expected.size(); ++i) {
        if (fields.at(i) != expected.at(i)) {
            rejectWith(result, record,
                QStringLiteral("标题有误，应为") + expected.at(i) + QStringLiteral("，实际为") + fields.at(i));
            return false;
        }
    }
    return true;
}

// Asks the store and scans the whole list on each call; the line check goes through
// hasStockAccount, which remembers the answer.
bool accountHasStockAccount(const QString &fundAccount, const QString &stockAccount)
{
    const QList<TSStockAccountField> accounts = VexBusinessData::GetInstance()->GetStockAccounts(fundAccount, -1);
    for (const TSStockAccountField &account : accounts) {
        if (recordText(account.StockAccount, sizeof account.StockAccount) == stockAccount)
            return true;
    }
    return false;
}

QString rangeMessage(const QString &column, const QString &text)
{
    return column + QStringLiteral("取值不在规定范围内") + text;
}

// The numbers a line must carry as plain decimals: a quantity above 0, a price and a minimum quantity not below
// 0. A text that is no such number is refused rather than sent as 0.
struct LineNumbers
{
    // A text that could not be parsed leaves its value at 0, so the flag must be read along with
    // the value.
    double price = 0;
    double quantity = 0;
    double minQty = 0;
    bool priceOk = false;
    bool quantityOk = false;
    bool minQtyOk = false;
};

// Judges numbers parsed earlier. A price of 0 passes, a quantity of 0 does not. No test for
// negative values is needed for price and min_qty, because the parser takes no minus sign. An
// empty min_qty also fails to parse, but is allowed and stands for 0.
bool checkNumbers(
    const QStringList &fields, const LineNumbers &numbers, OrderResultRecord &result, FileRequestRecord &record)
{
    if (!numbers.quantityOk || numbers.quantity <= 0) {
        rejectWith(result, record, rangeMessage(QStringLiteral("order_qty"), fields.at(ColOrderQty)));
        return false;
    }
    if (!numbers.priceOk) {
        rejectWith(result, record, rangeMessage(QStringLiteral("price"), fields.at(ColPrice)));
        return false;
    }
    if (!fields.at(ColMinQty).isEmpty() && !numbers.minQtyOk) {
        rejectWith(result, record, rangeMessage(QStringLiteral("min_qty"), fields.at(ColMinQty)));
        return false;
    }
    return true;
}

// What a refused line still lets us read goes into its row, so that the row can be matched to its line: the
// client order id only when it is the line's own valid number. Columns are taken by position, so only from a line
// with the header's number of fields: where one is missing or added, no position is certain, and a shifted column
// would put another column's text (or another line's id) into the row. Every data line gets its sequence id.
void fillReadable(const QStringList &fields, int expectedCount, OrderResultRecord &result, FileRequestRecord &record)
{
    TSCommonRequestParamsField &params = record.payload.entrust.requestParams;
    // Given before the field count is checked, so that a line with too few or too many fields has
    // its id as well.
    fillNumber(params.clientSeqId, VexComUtils::GetInstance()->GetClientSeqID());
    if (fields.size() != expectedCount)
        return;
    result.custId = fields.at(ColCustId);
    result.fundAccount = fields.at(ColFundAccount);
    result.securityCode = fields.at(ColSecurityId);
    // A text that is no number gives 0 here; the market check in checkLine refuses it later.
    result.marketId = int32_t(fields.at(ColMarketId).toUInt());
    bool ok = false;
    const qulonglong clientOrderId = fields.at(ColClientOrderId).toULongLong(&ok);
    // 0 stands for no usable id, whether the field is empty, malformed or too large for 64 bits.
    result.clientOrderId = ok ? clientOrderId : 0;
    fillLatin1(params.custId, result.custId);
    fillLatin1(params.fundAccount, result.fundAccount);
    // The line's detail shows what its row shows, for a refused line too.
    TSSingleEntrustField &entrust = record.payload.entrust;
    const QByteArray security = result.securityCode.toUtf8();
    RecordText::fill(entrust.securityCode, security.constData(), std::size_t(security.size()));
    entrust.marketCode = TSMarketCodeEnum(result.marketId);
    if (result.clientOrderId != 0)
        fillNumber(entrust.kalOrderNo, result.clientOrderId);
}

const OrderFileContext::Account &accountOf(OrderFileContext &context, const QString &fundAccount)
{
    // Existence and type are kept as they were when the first line named the account, for as long
    // as the context lives. An unknown account is remembered too, so a file full of lines for it
    // asks the store once.
    auto found = context.accounts.find(fundAccount);
    if (found == context.accounts.end()) {
        VexBusinessData *store = VexBusinessData::GetInstance();
        OrderFileContext::Account account;
        account.exists = store->IsExistFundAccount(fundAccount);
        if (account.exists)
            account.type = store->GetFundAccountType(fundAccount);
        found = context.accounts.insert(fundAccount, account);
    }
    return *found;
}

bool hasStockAccount(OrderFileContext &context, const QString &fundAccount, const QString &stockAccount)
{
    // accountOf must have run for this account before. Otherwise operator[] would insert a default
    // entry here, and accountOf would later take it as already looked up.
    QHash<QString, bool> &known = context.accounts[fundAccount].stockAccounts;
    auto found = known.constFind(stockAccount);
    if (found == known.cend())
        found = known.insert(stockAccount, accountHasStockAccount(fundAccount, stockAccount));
    return *found;
}

// Returns true when the line may go on; on false, rejectWith has filled the texts of both the row
// and the record. The header returns true without producing an order. The order of the checks
// decides which message a line with several mistakes gets.
bool checkLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, OrderResultRecord &result,
    FileRequestRecord &record, int kind, bool margin, OrderFileContext *shared)
{
    OrderFileContext own;
    // Without a shared context, a temporary one serves this line alone and everything is looked up
    // anew.
    OrderFileContext &context = shared ? *shared : own;
    // The name is taken from the first line only, so a context must not be carried over to another
    // file: its rows would show the first file's name.
    if (!context.named) {
        context.fileName = fileInfo.completeBaseName();
        context.named = true;
    }
    result.fileName = context.fileName;
    result.type = margin ? ResultTypeMarginOrder : ResultTypeOrder;
    const int expectedKind = margin ? FileKindMarginOrder : FileKindOrder;
    // Clears whatever the record held before. Later steps count on it: assetProp has only its
    // first character written, and an order number not filled in must read as empty.
    std::memset(&record.payload, 0, sizeof record.payload);
    record.errorText[0] = 0;
    if (kind != expectedKind) {
        rejectWith(result, record, QStringLiteral("资金账户属性错误，filetype:%1").arg(kind));
        return false;
    }
    record.kind = expectedKind;

    const QStringList &columns = margin ? marginOrderFileColumns() : orderFileColumns();
    // Empty parts are kept, so an empty optional column still counts as a field. There is no
    // quoting: a comma inside a value makes one field more, and the line is refused by its count.
    const QStringList fields = line.split(QLatin1Char(','));
    if (lineIndex == 0)
        return checkHeader(fields, columns, result, record);

    const int expected = margin ? kMarginColumns : kOrderColumns;
    fillReadable(fields, expected, result, record);
    if (fields.size() != expected) {
        rejectWith(result, record,
            QStringLiteral("第%3行内容数量有误，应有%1，实际为%2").arg(expected).arg(fields.size()).arg(lineIndex));
        return false;
    }
    for (int i = 0; i < kRequiredColumns; ++i) {
        if (fields.at(i).isEmpty()) {
            rejectWith(
                result, record, QStringLiteral("第%1行 ").arg(lineIndex) + columns.at(i) + QStringLiteral("为空"));
            return false;
        }
    }
    // Must come before the fields are written as Latin-1 below, which would turn some characters
    // into question marks and send a different id from the one in the file.
    const QString unsendable = unsendableText(
        fields, columns, { ColCustId, ColFundAccount, ColAccountId, ColSecurityId, ColTimeInForce }, lineIndex);
    if (!unsendable.isEmpty()) {
        rejectWith(result, record, unsendable);
        return false;
    }

    TSSingleEntrustField &req = record.payload.entrust;
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString &fundAccount = fields.at(ColFundAccount);
    fillLatin1(req.requestParams.custId, fields.at(ColCustId));
    fillLatin1(req.requestParams.fundAccount, fundAccount);
    fillLatin1(req.requestParams.stockAcc, fields.at(ColAccountId));
    fillLatin1(req.securityCode, fields.at(ColSecurityId));
    req.marketCode = TSMarketCodeEnum(fields.at(ColMarketId).toUInt());
    const QString &sideText = fields.at(ColSide);
    req.side = TSSideEnum(margin ? parseFileSide(sideText) : parseOrderFileSide(sideText));
    LineNumbers numbers;
    // Only parsed here. Whether the numbers are acceptable is decided by checkNumbers further
    // down, after the account checks, so an account mistake is reported first.
    numbers.priceOk = parseFileDecimal(fields.at(ColPrice), &numbers.price);
    numbers.quantityOk = parseFileDecimal(fields.at(ColOrderQty), &numbers.quantity);
    numbers.minQtyOk = parseFileDecimal(fields.at(ColMinQty), &numbers.minQty);
    const double quantity = numbers.quantity;
    const double minQty = numbers.minQty;
    req.entrustPrice = numbers.price;
    req.entrustQuantity = quantity;
    req.minQty = minQty;
    const unsigned maxPriceLevels = fields.at(ColMaxPriceLevels).toUInt();
    req.maxPriceLevels = int32_t(maxPriceLevels);
    fillLatin1(req.timeInForce, fields.at(ColTimeInForce));
    // An empty column means 1. The values 100 and 101 are folded into 99, so the margin check
    // below needs to list only 1, 2 and 99.
    unsigned businessType = fields.at(ColBusinessType).isEmpty() ? 1u : fields.at(ColBusinessType).toUInt();
    if (businessType == 99 || businessType == 100 || businessType == 101)
        businessType = 99;
    req.businessType = TSBusinessTypeEnum(businessType);
    // A margin repayment by selling securities goes out as a market order whatever the columns
    // would map to, so the mapping check cannot refuse it. Its order_type must still be one of the
    // known texts.
    const bool marketSell = margin && req.side == TSSide_SECURITY_REPAY;
    req.orderType = marketSell ? TSOrderType_MARKET
                               : TSOrderTypeEnum(mapFileOrderType(fields.at(ColOrderType), fields.at(ColTimeInForce),
                                   maxPriceLevels, qint64(minQty), quantity));
    if (!context.featured) {
        context.featureCode = VexBizLogic::GetInstance()->getClientFeatureCode().toUtf8();
        context.featured = true;
    }
    RecordText::fill(
        req.requestParams.clientFeatureCode, context.featureCode.constData(), std::size_t(context.featureCode.size()));
    {
        const TSTradingUserInfoField &user = store->GetLoginAccount();
        RecordText::fill(req.requestParams.traderName, user.UserName, strnlen(user.UserName, sizeof user.UserName));
    }
    req.requestParams.assetProp[0] = margin ? '7' : '0'; // the payload was zeroed above
    req.orderSource = TSOrderSource_TSI;

    // Read back from the record rather than taken from the fields, so that the row shows what the
    // record really carries after the fills.
    result.custId = recordText(req.requestParams.custId, sizeof req.requestParams.custId);
    result.fundAccount = recordText(req.requestParams.fundAccount, sizeof req.requestParams.fundAccount);
    result.securityCode = recordText(req.securityCode, sizeof req.securityCode);
    result.marketId = req.marketCode;

    const QString &clientOrderId = fields.at(ColClientOrderId);
    if (!clientOrderId.isEmpty()) {
        bool ok = false;
        const qulonglong value = clientOrderId.toULongLong(&ok);
        // A sign, other text or a value beyond 64 bits clears ok. 0 is refused as well, since it
        // stands for no id elsewhere in this code.
        if (!ok || value == 0) {
            rejectWith(result, record,
                QStringLiteral("client_order_id应为不超过uint64(即18446744073709551616)的正整数。现在为：")
                    + clientOrderId);
            return false;
        }
        fillNumber(req.kalOrderNo, value);
    } else {
        // A line without its own id gets a generated order number, so each accepted order carries
        // one. The row's clientOrderId stays 0, as the file named none.
        fillNumber(req.kalOrderNo, VexComUtils::GetInstance()->GetClientSeqID());
    }

    // Has to precede hasStockAccount, which relies on the entry made here.
    const OrderFileContext::Account &account = accountOf(context, fundAccount);
    if (!account.exists) {
        rejectWith(result, record, QStringLiteral("资金账户与用户登录不符，账号为") + fundAccount);
        return false;
    }
    const int accountType = account.type;
    if (!margin && accountType != TSFundAccountType_SPOT) {
        rejectWith(result, record, QStringLiteral("资金账户不是现货账户，账号为") + fundAccount);
        return false;
    }
    if (margin && accountType != TSFundAccountType_CREDIT) {
        rejectWith(result, record, QStringLiteral("资金账户不是信用账户，账号为") + fundAccount);
        return false;
    }
    if (!hasStockAccount(context, fundAccount, fields.at(ColAccountId))) {
        rejectWith(result, record,
            QStringLiteral("股东账户: %1,与资金账户: %2 不匹配").arg(fields.at(ColAccountId), fundAccount));
        return false;
    }

    const QString &orderType = fields.at(ColOrderType);
    const bool knownOrderType = orderType == QLatin1String("1") || orderType == QLatin1String("2")
        || orderType == QLatin1String("U") || orderType == QLatin1String("11");
    const bool knownMarket = req.marketCode == TSMarketCode_XSHG || req.marketCode == TSMarketCode_XSHE;
    const QString mappingMessage = QStringLiteral("委托方式不在字典范围内，无法确定该委托为限价或市价委托。");
    // Ordinary and margin lines run similar checks in a different order, and so can give different
    // messages. An order_type of "9" is reported here as a mapping failure, because the mapping is
    // tested first; in a margin file it is reported as an order_type out of range.
    if (!margin) {
        // Only a side of one character is accepted here, even if the parser recognised a longer
        // text.
        if (sideText.size() > 1 || req.side == TSSide_INVALID_SIDE) {
            rejectWith(result, record, QStringLiteral("side取值不在规定范围内") + sideText);
            return false;
        }
        if (req.orderType == TSOrderType_NULL_TYPE) {
            rejectWith(result, record, mappingMessage);
            return false;
        }
        if (!knownMarket) {
            rejectWith(result, record, rangeMessage(QStringLiteral("market_id"), fields.at(ColMarketId)));
            return false;
        }
        if (!knownOrderType) {
            rejectWith(result, record, rangeMessage(QStringLiteral("order_type"), orderType));
            return false;
        }
        if (!checkNumbers(fields, numbers, result, record))
            return false;
        if (req.businessType != TSBusinessType_CASH_AUCTION && req.businessType != TSBusinessType_REPO) {
            rejectWith(result, record, rangeMessage(QStringLiteral("business_type"), fields.at(ColBusinessType)));
            return false;
        }
        return true;
    }

    if (!knownMarket) {
        rejectWith(result, record, rangeMessage(QStringLiteral("market_id"), fields.at(ColMarketId)));
        return false;
    }
    if (!knownOrderType) {
        rejectWith(result, record, rangeMessage(QStringLiteral("order_type"), orderType));
        return false;
    }
    if (!checkNumbers(fields, numbers, result, record))
        return false;
    if (businessType != 1 && businessType != 2 && businessType != 99) {
        rejectWith(result, record, rangeMessage(QStringLiteral("business_type"), fields.at(ColBusinessType)));
        return false;
    }
    if (req.side == TSSide_INVALID_SIDE) {
        rejectWith(result, record, QStringLiteral("side取值不在规定范围内") + sideText);
        return false;
    }
    if (req.orderType == TSOrderType_NULL_TYPE) {
        rejectWith(result, record, mappingMessage);
        return false;
    }
    const QString &assetProp = fields.at(ColAssetProp);
    // Only checked, not copied: the record already carries '7' from above, so any other value
    // would contradict it.
    if (!assetProp.isEmpty() && assetProp.toInt() != 7) {
        rejectWith(result, record, QStringLiteral("资产账户属性字段不正确：") + assetProp);
        return false;
    }
    const QString &cashMargin = fields.at(ColCashMargin);
    if (!cashMargin.isEmpty()) {
        const int flag = cashMargin.toInt();
        // toInt gives 0 for a text that is no number, so such a text is refused together with the
        // values outside 1 to 3.
        if (flag < 1 || flag > 3) {
            rejectWith(result, record, QStringLiteral("信用账户标识字段不正确：") + cashMargin);
            return false;
        }
    }
    return true;
}

} // namespace

// Built once and shared by all callers. The same list serves as the expected header and as the
// names used in messages, so a change here must be matched in the Column enum and in the column
// counts.
const QStringList &orderFileColumns()
{
    static const QStringList columns { QStringLiteral("cust_id"), QStringLiteral("fund_account_id"),
        QStringLiteral("account_id"), QStringLiteral("security_id"), QStringLiteral("market_id"),
        QStringLiteral("side"), QStringLiteral("order_type"), QStringLiteral("price"), QStringLiteral("order_qty"),
        QStringLiteral("min_qty"), QStringLiteral("max_price_levels"), QStringLiteral("time_in_force"),
        QStringLiteral("client_order_id"), QStringLiteral("business_type") };
    return columns;
}

// The 14 order columns followed by 2 more, which lets both kinds of file share the same positions.
const QStringList &marginOrderFileColumns()
{
    static const QStringList columns
        = orderFileColumns() + QStringList { QStringLiteral("asset_prop"), QStringLiteral("cash_margin") };
    return columns;
}

// Maps the combination of columns to one order type; a combination not listed gives
// TSOrderType_NULL_TYPE, which the caller refuses. With order_type "1" and 5 price levels, a time
// in force of "3" gives the cancelling type and an empty one or "0" the limit type. The market is
// not looked at.
int mapFileOrderType(
    const QString &orderType, const QString &timeInForce, unsigned maxPriceLevels, qint64 minQty, double quantity)
{
    const bool plainTif = timeInForce.isEmpty() || timeInForce == QLatin1String("0");
    const bool iocTif = timeInForce == QLatin1String("3");
    const bool one = orderType == QLatin1String("1");
    if (orderType == QLatin1String("2") && plainTif && maxPriceLevels == 0 && minQty == 0)
        return TSOrderType_LIMIT;
    if (orderType == QLatin1String("U") && plainTif && maxPriceLevels == 0 && minQty == 0)
        return TSOrderType_OPTIMAL;
    if (one && plainTif && maxPriceLevels == 1 && minQty == 0)
        return TSOrderType_OP_OPTIMAL;
    if (one && iocTif && maxPriceLevels == 0 && minQty == 0)
        return TSOrderType_SZ_REST_CANCEL;
    // The minimum must equal the whole quantity, rounded to the nearest integer so that a tiny
    // floating-point shortfall does no harm: a quantity of 100 needs a minimum of 100, while 50
    // matches nothing and the line is refused. The test for a minimum of 0 has to stay ahead of
    // this one.
    if (one && iocTif && maxPriceLevels == 0 && minQty == qint64(quantity + 0.5))
        return TSOrderType_SZ_FULL_DEAL_CANCEL;
    if (one && iocTif && maxPriceLevels == 5 && minQty == 0)
        return TSOrderType_MAX_LVL5_CANCEL;
    if ((one || orderType == QLatin1String("11")) && plainTif && maxPriceLevels == 5 && minQty == 0)
        return TSOrderType_SH_MAX_LVL5_LIMIT;
    return TSOrderType_NULL_TYPE;
}

// A plain decimal: an optional '+', digits with at most one '.', and at least one digit. Checked by hand: every
// line carries three of them, and a pattern match costs more than the rest of the line's checks.
bool isPlainDecimal(const QString &text)
{
    int at = 0;
    if (at < text.size() && text.at(at) == QLatin1Char('+'))
        ++at;
    bool digit = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        const ushort c = text.at(at).unicode();
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // "+" and "." get through the loop without a digit and are refused here, as is an empty text.
    // ".5" and "+1.5" pass; "-1" and "1e5" were refused inside the loop.
    return digit;
}

bool parseFileDecimal(const QString &text, double *value)
{
    *value = 0;
    if (!isPlainDecimal(text))
        return false;
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// The kind passed in must still be that of an order file: a margin file's kind is refused by
// checkLine, not switched over.
bool checkOrderLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, OrderResultRecord &result,
    FileRequestRecord &record, int kind, OrderFileContext *context)
{
    return checkLine(line, lineIndex, fileInfo, result, record, kind, false, context);
}

bool checkMarginOrderLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, OrderResultRecord &result,
    FileRequestRecord &record, int kind, OrderFileContext *context)
{
    return checkLine(line, lineIndex, fileInfo, result, record, kind, true, context);
}

// Looks at the listed columns in the order given and returns the message for the first one holding
// something other than printable ASCII (0x20 to 0x7e), or an empty string when there is none.
QString unsendableText(
    const QStringList &fields, const QStringList &columns, std::initializer_list<int> indexes, int lineIndex)
{
    for (const int index : indexes) {
        // A column the line does not have is skipped, so a short line does no harm here.
        if (index >= fields.size())
            continue;
        const QString &text = fields.at(index);
        bool clean = true;
        for (const QChar c : text)
            clean = clean && c.unicode() >= 0x20 && c.unicode() < 0x7f;
        if (clean)
            continue;
        // Shown with its unprintable characters escaped, so the row stays one plain line.
        QString shown;
        for (const QChar c : text) {
            // A tab is shown as \x09. Characters beyond ASCII are refused too, but are shown as
            // they are, since they can be read.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                shown += c;
        }
        return QStringLiteral("第%1行 ").arg(lineIndex) + columns.at(index)
            + QStringLiteral("含有无法按原样发送的字符：") + shown;
    }
    return QString();
}

// Both places must be filled: the row is what the user gets to read, and a non-empty errorText
// marks the record as rejected for the statistics. The row keeps the whole message, while the
// record's copy is limited to the width of its member.
void rejectWith(OrderResultRecord &result, FileRequestRecord &record, const QString &message)
{
    result.errorInfo = message;
    const QByteArray bytes = message.toUtf8();
    RecordText::fill(record.errorText, bytes.constData(), std::size_t(bytes.size()));
}

} // namespace filebasket
