/*
 * Fills the order panel's trading parameters and hot keys from the t0para group of the client's
 * settings. The constructor builds the fixed table from Qt key to key index, and load() builds the
 * one from key index to action, so a key press is resolved through both. load() may run again
 * after a settings change: it writes missing defaults, reads every value back as text and then
 * converts it.
 */
#include "EntrustParams.h"

#include "EntrustRules.h"

#include <ClientConfig.h>

#include <QDebug>
#include <QSettings>
#include <QVariant>

namespace {

// The t0para keys with the defaults written when they are missing, in the order they are read.
struct ParamDefault
{
    const char *key;
    const char *value;
};
// The hot-key values are indexes into hotKeyCodes(), not Qt codes: 9 is F9 and 39 is Q (A is 23,
// plus 16).
const ParamDefault kParamDefaults[] = { { "maxwtsl", "2000" }, { "zdsxjg", "0" }, { "tradeTip", "1" },
    { "cancelLock", "0" }, { "yxmmgp", "1" }, { "zdsxkwtsl", "1" }, { "swjgzjfswt", "1" }, { "bljgxsws", "2" },
    { "mrgdje", "0" }, { "mrgdsl", "500" }, { "mcgdsl", "500" }, { "mrgdslShen", "500" }, { "mcgdslShen", "500" },
    { "stepprice", "0.01" }, { "huBondUnit", "0" }, { "shenBondUnit", "1" },
    { "nhgdm",
        "204001,204002,204003,204004,204007,204014,204028,204091,204182,131810,131811,131800,131809,131801,131802,"
        "131803,131805,131806" },
    { "refreshFund", "5" }, { "changeBuyAndSell", "9" }, { "checkOrder", "6" }, { "cancelNewestOrder", "3" },
    { "cancelAllOrder", "4" }, { "getSellInfo", "2" }, { "getBuyInfo", "1" },
    { "switchUnfinishedTableAndBuySecurity", "50" }, { "changeBuySide", "39" }, { "changeSellSide", "45" },
    { "positionShow", "8" }, { "dealShow", "11" } };

// Hot-key index -> Qt key, the index list the client's settings page offers: F1-F12 (1-12), digits 1-9 and 0
// (13-22), A-Z (23-48), then the symbols. 77 and 78 belong to no key; 79 and 80 are Ctrl+Q and Ctrl+L.
const QList<int> &hotKeyCodes()
{
    // An entry's position is the index saved in the settings, so inserting or reordering entries
    // would change the meaning of saved hot keys. The leading 0 fills index 0, which stands for no
    // key.
    static const QList<int> codes = [] {
        QList<int> list { 0 };
        for (int f = Qt::Key_F1; f <= Qt::Key_F12; ++f)
            list << f;
        for (int d = Qt::Key_1; d <= Qt::Key_9; ++d)
            list << d;
        list << Qt::Key_0;
        for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
            list << k;
        list << Qt::Key_AsciiTilde << Qt::Key_QuoteLeft << Qt::Key_Exclam << Qt::Key_At << Qt::Key_NumberSign
             << Qt::Key_Dollar << Qt::Key_Percent << Qt::Key_AsciiCircum << Qt::Key_Ampersand << Qt::Key_Asterisk
             << Qt::Key_ParenLeft << Qt::Key_ParenRight;
        list << Qt::Key_BraceLeft << Qt::Key_BraceRight << Qt::Key_Bar << Qt::Key_BracketLeft << Qt::Key_BracketRight
             << Qt::Key_Backslash;
        list << Qt::Key_Colon << Qt::Key_QuoteDbl << Qt::Key_Semicolon << Qt::Key_Apostrophe << Qt::Key_Less
             << Qt::Key_Greater << Qt::Key_Question << Qt::Key_Comma << Qt::Key_Period << Qt::Key_Underscore;
        return list;
    }();
    return codes;
}

} // namespace

EntrustParams::EntrustParams()
{
    const QList<int> &codes = hotKeyCodes();
    // Starts at 1 to leave the filler out. A Qt key that is not listed gets no entry, so value()
    // gives 0 for it, the index for no key.
    for (int index = 1; index < codes.size(); ++index)
        keyIndexByKeyCode.insert(codes.at(index), index);
}

void EntrustParams::load()
{
    // Both are added to below: without clearing, a reload would repeat the repo codes and keep
    // actions on keys that are no longer assigned.
    reverseRepoCodes.clear();
    hotKeyActions.clear();
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    QHash<QString, QString> values;
    for (const ParamDefault &p : kParamDefaults) {
        const QString key = QStringLiteral("t0para/") + QLatin1String(p.key);
        if (!settings.contains(key))
            settings.setValue(key, QString::fromUtf8(p.value));
        // A comma-separated text comes back from the INI as a list.
        const QVariant value = settings.value(key);
        values.insert(QLatin1String(p.key),
            value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(',')) : value.toString());
    }
    settings.sync();
    auto asInt = [&](const char *key) { return values.value(QLatin1String(key)).toInt(); };
    maxwtsl = values.value(QStringLiteral("maxwtsl")).toLongLong();
    zdsxjg = asInt("zdsxjg");
    tradeTip = asInt("tradeTip");
    cancelLock = asInt("cancelLock");
    yxmmgp = asInt("yxmmgp");
    zdsxkwtsl = asInt("zdsxkwtsl");
    swjgzjfswt = asInt("swjgzjfswt");
    bljgxsws = asInt("bljgxsws");
    mrgdje = values.value(QStringLiteral("mrgdje")).toDouble();
    mrgdsl = asInt("mrgdsl");
    mcgdsl = asInt("mcgdsl");
    mrgdslShen = asInt("mrgdslShen");
    mcgdslShen = asInt("mcgdslShen");
    stepprice = values.value(QStringLiteral("stepprice")).toDouble();
    // Must come before the next line overwrites the old unit. After the first load it holds the
    // member's initial 0.
    previousHuBondUnit = huBondUnit;
    huBondUnit = asInt("huBondUnit");
    shenBondUnit = asInt("shenBondUnit");
    // Not written with the defaults: only a desk that needs more parts per order sets it.
    // Bounded: one Return must never become thousands of orders.
    const QVariant splitValue = settings.value(QStringLiteral("t0para/maxSplitCount"), kDefaultMaxSplitCount);
    bool splitOk = false;
    const qlonglong split = splitValue.toLongLong(&splitOk);
    maxSplitCount = kDefaultMaxSplitCount;
    // A value outside the range is not moved to the nearest bound: 250 gives 50, not 200.
    if (splitOk && split >= 1 && split <= kMaxSplitCountLimit)
        maxSplitCount = int(split);
    else
        qWarning().noquote() << "t0para/maxSplitCount" << splitValue.toString() << "is outside 1 to"
                             << kMaxSplitCountLimit << "- using" << kDefaultMaxSplitCount;
    for (const QString &piece : values.value(QStringLiteral("nhgdm")).split(QLatin1Char(',')))
        reverseRepoCodes << piece.toInt();

    struct HotKey
    {
        const char *key;
        int *member;
        int action;
    };
    const HotKey hotKeys[] = { { "refreshFund", &refreshFund, 0 }, { "changeBuyAndSell", &changeBuyAndSell, 2 },
        { "checkOrder", &checkOrder, 3 }, { "cancelNewestOrder", &cancelNewestOrder, 4 },
        { "cancelAllOrder", &cancelAllOrder, 5 }, { "getSellInfo", &getSellInfo, 8 }, { "getBuyInfo", &getBuyInfo, 9 },
        { "switchUnfinishedTableAndBuySecurity", &switchUnfinishedTableAndBuySecurity, 13 },
        { "changeBuySide", &changeBuySide, 14 }, { "changeSellSide", &changeSellSide, 15 },
        { "positionShow", &positionShow, 16 }, { "dealShow", &dealShow, 17 } };
    // An index of 0, or text that is no number, leaves the action without a key. When two actions
    // share an index the later row wins: with refreshFund and dealShow both on 11, the key gives
    // action 17. Action 0 is a real action, so a lookup must tell it from a missing entry.
    for (const HotKey &h : hotKeys) {
        *h.member = asInt(h.key);
        if (*h.member != 0)
            hotKeyActions.insert(*h.member, h.action);
    }
    EntrustRules::parseSecurityQuantities(settings.value(QStringLiteral("t0para/securityBSInfo")).toString(),
        buyQuantityBySecurity, sellQuantityBySecurity);
}
