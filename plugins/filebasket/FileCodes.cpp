/*
 * Translates between the program's numeric order values and the short codes used in files. Sides
 * go both ways through one table, while status and order type are only translated outwards, by
 * fixed cases.
 */
#include "FileCodes.h"

#include <TradeRecords.h>

namespace filebasket {

namespace {

// The one side table: the code written for a side and read back from request files. Margin order files accept
// only the rows marked for them.
struct SideCode
{
    const char *code;
    int side;
    bool marginFile;
};

constexpr SideCode kSides[] = {
    { "1", TSSide_BUY, true },
    { "2", TSSide_SELL, true },
    { "3", TSSide_SELL_REPO, true },
    { "4", TSSide_ANTI_REPO, true },
    { "5", TSSide_CONVERT, false },
    { "6", TSSide_SELL_BACK, false },
    { "D", TSSide_SUBSCRIBE, false },
    { "E", TSSide_REDEEM, false },
    { "F", TSSide_LEND, false },
    { "G", TSSide_BORROW, false },
    { "S", TSSide_SHORT_SELL, true },
    { "B", TSSide_MARGIN_BUY, true },
    { "N", TSSide_SELL_SEC_REPAY, true },
    { "U", TSSide_BUY_SEC_REPAY, true },
    { "T", TSSide_SECURITY_REPAY, true },
};

// Zero stands for refused: text that is not exactly one character, an unknown code, or a row
// closed to margin files. "5" gives TSSide_CONVERT, but 0 when marginOnly is set; "b" is unknown,
// as case counts.
int lookUpSide(const QString &text, bool marginOnly)
{
    if (text.size() != 1)
        return 0;
    const QChar c = text.at(0);
    for (const SideCode &entry : kSides) {
        if (c == QLatin1Char(entry.code[0]))
            return marginOnly && !entry.marginFile ? 0 : entry.side;
    }
    return 0;
}

} // namespace

// Code 0 is a real result, for status 2; statuses without a code, such as 5, give -1.
int orderStatusToFileCode(int status)
{
    switch (status) {
    case 0:
        return 9;
    case 1:
        return 10;
    case 2:
        return 0;
    case 3:
        return 11;
    case 7:
        return 1;
    case 8:
        return 2;
    case 9:
        return 8;
    case 12:
        return 12;
    case 17:
        return 3;
    case 18:
        return 4;
    default:
        return -1;
    }
}

// Status 8 must be tested first, as it also lies in the range 3 to 16 below. So 7 gives '1', while
// 5 and 0 give '0'.
char orderStatusToExecType(int status)
{
    if (status == 8)
        return 'F';
    if (status == 17 || status == 18)
        return '4';
    if (status >= 3 && status <= 16 && status != 5)
        return '1';
    return '0';
}

// Several types share "1", so the code cannot be turned back into a type. Unlisted types give an
// empty string.
QString orderTypeToFileCode(int orderType)
{
    switch (orderType) {
    case TSOrderType_MARKET:
    case TSOrderType_OP_OPTIMAL:
    case TSOrderType_SZ_REST_CANCEL:
    case TSOrderType_MAX_LVL5_CANCEL:
    case TSOrderType_SZ_FULL_DEAL_CANCEL:
    case TSOrderType_MARKET2LIMIT:
        return QStringLiteral("1");
    case TSOrderType_LIMIT:
        return QStringLiteral("2");
    case TSOrderType_SH_MAX_LVL5_LIMIT:
        return QStringLiteral("11");
    case TSOrderType_OPTIMAL:
        return QStringLiteral("9");
    default:
        return QString();
    }
}

// "0" marks an unknown side; no table row uses it.
QString sideToFileCode(int side)
{
    for (const SideCode &entry : kSides) {
        if (entry.side == side)
            return QString::fromLatin1(entry.code);
    }
    return QStringLiteral("0");
}

// The stricter of the two parsers: only rows marked for margin files pass.
int parseFileSide(QString text)
{
    return lookUpSide(text, true);
}

int parseOrderFileSide(const QString &text)
{
    return lookUpSide(text, false);
}

} // namespace filebasket
