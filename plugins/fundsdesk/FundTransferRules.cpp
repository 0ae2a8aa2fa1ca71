/*
 * Decides what an allocation between counters may look like, using plain functions without stored
 * state. The counter names from countersFor are the keys: the other functions recognise a side by
 * comparing or searching these texts, so a changed name must be changed in each of them.
 * checkAmount takes the available sum, which sourceAvailable can supply, and on success hands the
 * amount to amountToChinese for display.
 */
#include "FundTransferRules.h"

#include <VexBusinessRecords.h>

#include <cmath>

namespace FundTransferRules {

namespace {

const QString kFast = QStringLiteral("极速柜台");
const QString kCentral = QStringLiteral("集中柜台");
const QString kShanghai = QStringLiteral("极速上海");
const QString kShenzhen = QStringLiteral("极速深圳");

QString digitText(QChar digit)
{
    static const QStringList digits { QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"),
        QStringLiteral("叁"), QStringLiteral("肆"), QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"),
        QStringLiteral("捌"), QStringLiteral("玖") };
    // digitValue() gives -1 for a character that is no digit, which then adds no text.
    const int value = digit.digitValue();
    return value >= 0 && value <= 9 ? digits.at(value) : QString();
}

QString unitText(int position)
{
    // Indexed by the distance from the ones place: 0 has no unit, 4 is 万 and 8 is 亿. The twelve
    // entries are the reason amountToChinese stops at twelve integer digits.
    static const QStringList units { QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"),
        QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("亿"),
        QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟") };
    return position >= 0 && position < units.size() ? units.at(position) : QString();
}

} // namespace

QStringList countersFor(int partitionType)
{
    if (partitionType == 1)
        return { kFast, kCentral };
    if (partitionType == 2)
        return { kShanghai, kShenzhen, kCentral };
    return {};
}

int transferCategoryOf(const QString &out, const QString &in)
{
    // Matching on the shared prefix lets 极速柜台, 极速上海 and 极速深圳 all count as fast. Centralised to
    // centralised matches nothing and gives 0.
    const QString fast = QStringLiteral("极速");
    const QString central = QStringLiteral("集中");
    if (out.contains(fast) && in.contains(fast))
        return 5;
    if (out.contains(fast) && in.contains(central))
        return 4;
    if (out.contains(central) && in.contains(fast))
        return 3;
    return 0;
}

int marketCodeOf(const QString &out, const QString &in)
{
    // With a partitioned counter, the exchange part facing 集中柜台 sets the code in both directions:
    // 101 for 极速上海, 102 for 极速深圳. Between the two parts the giving side decides, so 极速上海 to 极速深圳
    // is 101. For 极速柜台 the direction alone decides.
    static const struct
    {
        const char *out;
        const char *in;
        int market;
    } pairs[] = { { "极速柜台", "集中柜台", 101 }, { "集中柜台", "极速柜台", 102 }, { "极速上海", "极速深圳", 101 },
        { "极速上海", "集中柜台", 101 }, { "极速深圳", "极速上海", 102 }, { "极速深圳", "集中柜台", 102 },
        { "集中柜台", "极速上海", 101 }, { "集中柜台", "极速深圳", 102 } };
    for (const auto &pair : pairs) {
        if (out.contains(QString::fromUtf8(pair.out)) && in.contains(QString::fromUtf8(pair.in)))
            return pair.market;
    }
    return 0;
}

double sourceAvailable(int partitionType, const QString &out, const VexKalFund &fast, const VexKalFund &central)
{
    if (out == kCentral && (partitionType == 1 || partitionType == 2))
        return central.available;
    if (partitionType == 1 && out == kFast)
        return fast.available;
    // A partitioned fast counter gives only what the named exchange part holds.
    if (partitionType == 2 && out == kShanghai)
        return fast.shAvailable;
    if (partitionType == 2 && out == kShenzhen)
        return fast.szAvailable;
    return 0.0;
}

// The checks run in order and the first that fails supplies the message. On success `valid` is
// true and the text returned is the amount in capital numerals, so callers must go by `valid`, not
// by whether the text is empty.
QString checkAmount(const QString &out, const QString &in, const QString &amountText, double available, bool *valid)
{
    *valid = false;
    if (out == in)
        return QStringLiteral("调出系统和调入系统一致，无需划拨资金");
    if (amountText.isEmpty())
        return QString();
    const double amount = amountText.toDouble();
    // Written as a negation so that NaN is refused too; text that is no number converts to 0 and
    // also ends here.
    if (!(amount > 0))
        return QStringLiteral("调拨资金应大于0");
    if (available < 0.00001)
        return QStringLiteral("系统%1可调拨资金余额为0").arg(out);
    // The small tolerance absorbs floating-point error, so the whole available sum can be moved.
    if (available - amount < -0.00001)
        return QStringLiteral("系统%1可调拨资金余额不足。").arg(out);
    *valid = true;
    QString chinese = amountToChinese(amountText);
    // A 万 group of only zeros still writes its unit: 100000000 comes back as 壹亿万元 and becomes 壹亿元
    // here.
    chinese.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
    return chinese;
}

QString amountToChinese(const QString &amountText)
{
    const double value = amountText.toDouble();
    if (std::fabs(value) < 0.01)
        return QStringLiteral("零");
    const QString written = QString::number(std::fabs(value), 'f', 2);
    const int n = written.indexOf(QLatin1Char('.'));
    if (n > 12)
        return QStringLiteral("输入的数值超过范围！");

    const QString zero = QStringLiteral("零");
    QString integer;
    for (int i = 0; i < n; ++i) {
        // Places count from the right: in 1001 the first digit has position 3 and reads 壹仟.
        const int position = n - 1 - i;
        const QChar digit = written.at(i);
        if (digit != QLatin1Char('0')) {
            integer += digitText(digit) + unitText(position);
        } else if (position % 4 != 0) {
            // A zero writes 零 only if a nonzero digit or the end of the number comes within the
            // next three places. 1001 first gives 壹仟零零壹, which the clean-up below shortens to
            // 壹仟零壹.
            bool restZero = true;
            for (int k = 1; k <= 3; ++k) {
                // A place past the last integer digit counts as not 0.
                if (i + k >= n || written.at(i + k) != QLatin1Char('0')) {
                    restZero = false;
                    break;
                }
            }
            if (!restZero)
                integer += zero;
        } else {
            // A zero in the ones place of a group still writes the group's unit, or 100000 would
            // lose its 万 and read 壹拾.
            integer += unitText(position);
        }
    }
    // One 零 stands for any run of zero places, and never right before 万 or 亿.
    while (integer.contains(zero + zero))
        integer.replace(zero + zero, zero);
    // 1002000 arrives here as 壹佰零万贰仟零 and becomes 壹佰万贰仟 after this step and the trimming below.
    integer.replace(zero + QStringLiteral("万"), QStringLiteral("万"));
    integer.replace(zero + QStringLiteral("亿"), QStringLiteral("亿"));
    while (integer.endsWith(zero))
        integer.chop(1);
    if (integer.isEmpty())
        integer = zero;

    const QString yuan = integer + QStringLiteral("元");
    const int point = amountText.indexOf(QLatin1Char('.'));
    if (point < 0)
        return yuan;
    // Decimals are read from the typed text, and only the first two count. "12.5" has no second
    // digit, so fen is taken as 0 and the result is 壹拾贰元伍角.
    const QString fraction = amountText.mid(point + 1);
    if (fraction.isEmpty())
        return QStringLiteral("错误");
    const QChar jiao = fraction.at(0);
    const QChar fen = fraction.size() > 1 ? fraction.at(1) : QLatin1Char('0');
    QString out = yuan;
    if (jiao != QLatin1Char('0'))
        out += digitText(jiao) + QStringLiteral("角");
    if (fen != QLatin1Char('0'))
        out += digitText(fen) + QStringLiteral("分");
    return out;
}

} // namespace FundTransferRules
