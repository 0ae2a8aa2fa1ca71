/*
 * Record values become the texts and colours that list cells show. Names, security types and last
 * prices are looked up in the LegacyBusinessData singleton on each call, with nothing cached here,
 * while code texts come from constant tables and branches. The two families number their codes
 * differently, so a code must go to the function of its own namespace. They also differ on unknown
 * codes: the kal functions return a visible "未识别", whereas the plain ones return a null QVariant,
 * apart from orderTypeText, which always gives a text.
 */
#include "ModelTexts.h"

#include "LegacyBusinessData.h"
#include "LegacyText.h"

#include <VexBusinessRecords.h>

#include <QHash>
#include <QStringList>

#include <cmath>

namespace legacy {

// NaN, which a deal price may hold, is shown as "0.000". asprintf ignores the user's locale, so
// the separator is always a point: 2.5 gives "2.500".
QString price3(double value)
{
    if (std::isnan(value))
        value = 0;
    return QString::asprintf("%.3f", value);
}

QString quantity0(double value)
{
    if (std::isnan(value))
        value = 0;
    // The 'f' format avoids exponents: 1000000 stays "1000000", where the default format would
    // give "1e+06". Fractions are rounded away, so 99.6 reads "100".
    return QString::number(value, 'f', 0);
}

// The time starts after the eight date digits: "093015" at positions 8 to 13 gives "09:30:15", and
// later digits are ignored. Short input is not rejected; mid() past the end is empty, so an empty
// text gives "::".
QString clockText(const QString &digits)
{
    return digits.mid(8, 2) + QLatin1Char(':') + digits.mid(10, 2) + QLatin1Char(':') + digits.mid(12, 2);
}

// It takes two look-ups, from the fund account to its product id and from that id to the product.
// A zero-filled product record gives an empty name.
QString productName(const QString &fundAccount)
{
    LegacyBusinessData *store = LegacyBusinessData::GetInstance();
    const TCFundAccount account = store->GetFundAccountById(fundAccount);
    const TCProduct product = store->GetProductAccountById(text(account.ProductId));
    return text(product.ProductName);
}

QVariant securityName(const QString &securityId)
{
    TCSecurityInfo info {};
    // A null QVariant keeps an unknown security distinct from a known one whose name is empty.
    if (!LegacyBusinessData::GetInstance()->GetSecurityInfoByID(securityId, info))
        return QVariant();
    return text(info.StockName);
}

// `securityType` decides which kind of quote is asked for. On false `price` is left as it was, so
// the caller must have its own fallback ready. On true it is whatever the quote holds, zero
// included.
bool lastPrice(const QString &securityId, int securityType, double &price)
{
    LegacyBusinessData *store = LegacyBusinessData::GetInstance();
    switch (securityType) {
    case 2: {
        VexStockQuote quote;
        // Only an answer of 1 counts as found; the quote is not read otherwise.
        if (store->GetStockQuote(securityId, quote) != 1)
            return false;
        price = quote.StockRecord.LastPx;
        return true;
    }
    case 3: {
        VexFundQuote quote;
        if (store->GetFundQuote(securityId, quote) != 1)
            return false;
        price = quote.FundRecord.LastPx;
        return true;
    }
    case 4: {
        VexBondQuote quote;
        if (store->GetBondQuote(securityId, quote) != 1)
            return false;
        price = quote.BondRecord.LastPx;
        return true;
    }
    default:
        return false;
    }
}

int securityType(const QString &securityId)
{
    // The look-up's result is not needed: the record starts zeroed, so if the look-up leaves it
    // alone the type is 0, for which lastPrice returns false.
    TCSecurityInfo info {};
    LegacyBusinessData::GetInstance()->GetSecurityInfoByID(securityId, info);
    return info.SecurityType;
}

// As in the other colour functions, the text is parsed once, on the first call, and the reference
// stays valid until the program's statics are destroyed.
const QColor &accountColour()
{
    static const QColor colour(QStringLiteral("#FFED35"));
    return colour;
}

const QColor &plainColour()
{
    static const QColor colour(QStringLiteral("#FFFFFF"));
    return colour;
}

const QColor &buyColour()
{
    static const QColor colour(QStringLiteral("#E35260"));
    return colour;
}

const QColor &sellColour()
{
    static const QColor colour(QStringLiteral("#76AEFF"));
    return colour;
}

const QColor &alertColour()
{
    static const QColor colour(QStringLiteral("#ff0000"));
    return colour;
}

namespace {

const QString &unknownText()
{
    static const QString text = QStringLiteral("未识别");
    return text;
}

// `first` is the code of the list's first entry. An empty entry marks a code without a text and is
// treated like one out of range: side 0 meets the empty entry and side 13 lies past the end, so
// both give "未识别".
QString fromList(const QStringList &texts, int code, int first = 0)
{
    const int at = code - first;
    return at >= 0 && at < texts.size() && !texts.at(at).isEmpty() ? texts.at(at) : unknownText();
}

} // namespace

namespace kal {

QString marketText(int market)
{
    // A hash suits these codes because they have gaps: 7 is absent and so gives "未识别", and the
    // numbers jump from 10 to 100.
    static const QHash<int, QString> texts {
        { 0, QStringLiteral("无") },
        { 1, QStringLiteral("上海A股") },
        { 2, QStringLiteral("深圳A股") },
        { 3, QStringLiteral("上海B股") },
        { 4, QStringLiteral("深圳B股") },
        { 5, QStringLiteral("三板A") },
        { 6, QStringLiteral("三板B") },
        { 8, QStringLiteral("沪港股") },
        { 9, QStringLiteral("OTC") },
        { 10, QStringLiteral("深港股") },
        { 100, QStringLiteral("全部") },
        { 101, QStringLiteral("上交所") },
        { 102, QStringLiteral("深交所") },
    };
    return texts.value(market, unknownText());
}

QString sideText(int side)
{
    // The position in the list is the side code, so an entry inserted in the middle would shift
    // the text of every later code.
    static const QStringList texts { QString(), QStringLiteral("买入"), QStringLiteral("卖出"),
        QStringLiteral("正回购"), QStringLiteral("逆回购"), QStringLiteral("转股"), QStringLiteral("回售"),
        QStringLiteral("预买"), QStringLiteral("预卖"), QStringLiteral("D申购"), QStringLiteral("E赎回"),
        QStringLiteral("F出借"), QStringLiteral("G借入") };
    // 99 lies far beyond the list and has to be caught before the range check turns it into "未识别".
    if (side == 99)
        return QStringLiteral("全部");
    return fromList(texts, side);
}

QString orderStatusText(int status)
{
    // Entries follow VexKal::OrderStatus from 0 to 18 and must stay in that order. The plain
    // family's numbers differ: 2 is "已申报" here but "全部成交" there.
    static const QStringList texts { QStringLiteral("未申报"), QStringLiteral("待报"), QStringLiteral("已申报"),
        QStringLiteral("待撤销"), QStringLiteral("部分成交待撤销"), QStringLiteral("部分撤销"),
        QStringLiteral("场外撤单"), QStringLiteral("部分成交"), QStringLiteral("全部成交"), QStringLiteral("废单"),
        QStringLiteral("场内撤单"), QStringLiteral("部撤未成"), QStringLiteral("部撤待撤"), QStringLiteral("已确认"),
        QStringLiteral("已否决"), QStringLiteral("待审核"), QStringLiteral("已受理"),
        QStringLiteral("部分成交部分撤销"), QStringLiteral("已撤销") };
    return fromList(texts, status);
}

QString orderTypeText(int orderType)
{
    if (orderType == 2)
        return QStringLiteral("限价");
    // Every priced-by-market variant shares one text, including 10, which turns into a limit
    // order. 0 is left out and ends as "未识别".
    if (orderType == 1 || (orderType >= 3 && orderType <= 10))
        return QStringLiteral("市价");
    return unknownText();
}

QString execTypeText(int execType)
{
    // These numbers are not the plain family's texts: a cancel is 3 here and "4" there, a fill 9
    // here and "F" there.
    switch (execType) {
    case 1:
        return QStringLiteral("新订单");
    case 2:
        return QStringLiteral("内部执行");
    case 3:
        return QStringLiteral("已撤销");
    case 8:
        return QStringLiteral("已拒绝");
    case 9:
        return QStringLiteral("已成交");
    default:
        return unknownText();
    }
}

} // namespace kal

namespace plain {

QVariant marketText(uint32_t market)
{
    if (market == 101)
        return QStringLiteral("上交所");
    if (market == 102)
        return QStringLiteral("深交所");
    return QVariant();
}

QVariant sideText(const QString &side)
{
    bool ok = false;
    // toInt gives 0 for empty or non-numeric text, and 0 has no case, so such a side ends in the
    // null value.
    switch (side.toInt(&ok)) {
    case 1:
        return QStringLiteral("买入");
    case 2:
        return QStringLiteral("卖出");
    case 3:
        return QStringLiteral("正回购");
    case 4:
        return QStringLiteral("逆回购");
    default:
        return QVariant();
    }
}

QVariant orderStatusText(int status)
{
    static const QHash<int, QString> texts {
        { 0, QStringLiteral("已申报") },
        { 1, QStringLiteral("部分成交") },
        { 2, QStringLiteral("全部成交") },
        { 3, QStringLiteral("部分成交部分撤销") },
        { 4, QStringLiteral("已撤销") },
        { 5, QStringLiteral("部分撤销") },
        { 8, QStringLiteral("废单") },
        { 9, QStringLiteral("未申报") },
        { 10, QStringLiteral("待报") },
        { 11, QStringLiteral("待撤销") },
        { 12, QStringLiteral("部分成交待撤销") },
    };
    // Looking up with constFind tells a missing code from a present one; value() would return an
    // empty string, and the QVariant made from it would not be null. Codes 6 and 7 take this path.
    const auto at = texts.constFind(status);
    return at == texts.constEnd() ? QVariant() : QVariant(at.value());
}

QString orderTypeText(const QString &orderType)
{
    // The text is compared exactly, so anything but "2", an empty text included, reads as "市价".
    return orderType == QLatin1String("2") ? QStringLiteral("限价") : QStringLiteral("市价");
}

QVariant execTypeText(const QString &execType)
{
    // Keys are texts because "F" is not a number. They match case-sensitively, so "f" gives null.
    static const QHash<QString, QString> texts {
        { QStringLiteral("0"), QStringLiteral("新订单") },
        { QStringLiteral("1"), QStringLiteral("内部执行") },
        { QStringLiteral("4"), QStringLiteral("已撤销") },
        { QStringLiteral("8"), QStringLiteral("已拒绝") },
        { QStringLiteral("F"), QStringLiteral("已成交") },
    };
    const auto at = texts.constFind(execType);
    return at == texts.constEnd() ? QVariant() : QVariant(at.value());
}

QVariant rejectReasonText(int code)
{
    // The position is the reject code, from 0 to 68. Repeated texts hold places, such as "价格错误" at
    // both 7 and 8; merging them would shift every later reason.
    static const QStringList texts { QStringLiteral("正常"), QStringLiteral("证券不存在"),
        QStringLiteral("业务开关关闭"), QStringLiteral("交易单元权限不存在"), QStringLiteral("无效账户"),
        QStringLiteral("网上发行重复认购"), QStringLiteral("限制交易"), QStringLiteral("价格错误"),
        QStringLiteral("价格错误"), QStringLiteral("数量错误"), QStringLiteral("数量错误"), QStringLiteral("资金不足"),
        QStringLiteral("资金不足"), QStringLiteral("资金不足"), QStringLiteral("客户持仓超限"),
        QStringLiteral("券商持仓超限"), QStringLiteral("客户交易量超限"), QStringLiteral("券商交易量超限"),
        QStringLiteral("可平量不足"), QStringLiteral("股份不足"), QStringLiteral("交易禁止"),
        QStringLiteral("营业部无权限"), QStringLiteral("无法撤销"), QStringLiteral("交易无权限"),
        QStringLiteral("买开仓超限"), QStringLiteral("账户无权限"), QStringLiteral("无效账户"),
        QStringLiteral("资金不足"), QStringLiteral("股份不足"), QStringLiteral("市场不一致"),
        QStringLiteral("业务限制"), QStringLiteral("业务限制"), QStringLiteral("级别不足"),
        QStringLiteral("适当性不足"), QStringLiteral("认购超限"), QStringLiteral("无法认购"),
        QStringLiteral("权限不足"), QStringLiteral("无法转托管"), QStringLiteral("业务开关表中不存在"),
        QStringLiteral("证券账户业务或产品表中不存在"), QStringLiteral("不允许指定交易"),
        QStringLiteral("不允许撤销指定交易"), QStringLiteral("指定交易信息错误"), QStringLiteral("无法交易"),
        QStringLiteral("交易单元证券权限不足"), QStringLiteral("业务不支持的指令"), QStringLiteral("无效指令"),
        QStringLiteral("无效指令"), QStringLiteral("无效指令"), QStringLiteral("不允许交易"),
        QStringLiteral("行权日期错误"), QStringLiteral("无法指定交易"), QStringLiteral("无效账户"),
        QStringLiteral("无法行权"), QStringLiteral("无法交易"), QStringLiteral("无法交易"), QStringLiteral("已闭市"),
        QStringLiteral("无法交易"), QStringLiteral("无法交易"), QStringLiteral("无法交易"), QStringLiteral("无法撤销"),
        QStringLiteral("无法转托管"), QStringLiteral("无法交易"), QStringLiteral("无效指令"),
        QStringLiteral("无效指令"), QStringLiteral("申赎超限"), QStringLiteral("净申赎超限"),
        QStringLiteral("证券代码非配售代码"), QStringLiteral("当前日期非配售日期") };
    // The lower bound matters as well, because at() must not be given a negative index.
    if (code >= 0 && code < texts.size())
        return texts.at(code);
    // 99 and 100 stand apart from the list, so 69 to 98 give null. A list grown past 99 entries
    // would answer for them first.
    if (code == 99)
        return QStringLiteral("接口格式错误");
    if (code == 100)
        return QStringLiteral("交易所拒绝");
    return QVariant();
}

} // namespace plain

} // namespace legacy
