/*
 * Turns one security's stored quote into label texts and styles, and handles the subscription and
 * order price preferences around it. readSnapshot copies the record out of the store into a
 * Snapshot, planNewest writes texts and colours from it into a LabelPlan, and the header's
 * applyPlan hands the plan to the label rows. The functions keep no state between calls; data
 * passes through their arguments. When placeholders and real values go into one plan, the
 * placeholders must come first, because a later set of the same key replaces the earlier one.
 */
#include "QuotePanelSupport.h"

#include "ClientConfig.h"
#include "QuotaCommon.h"

#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <VexQuoteLogic.h>

#include <QSettings>

#include <cstring>
#include <utility>

namespace QuotePanelSupport {

void readPriceSetting(bool &autoPrice, int &buyPref, int &sellPref)
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    const QVariant flag = settings.value(QStringLiteral("Login/quoteSetting"));
    bool ok = false;
    // A missing flag, a text that is no number and any number but 1 all switch automatic prices
    // off. The two preferences are then left as the caller passed them.
    if (!flag.isValid() || flag.toInt(&ok) != 1 || !ok) {
        autoPrice = false;
        return;
    }
    autoPrice = true;
    // A stored value that is no number reads as 0, which autoPrices takes as the last price.
    if (settings.contains(QStringLiteral("Login/quoteSettingBuyPric")))
        buyPref = settings.value(QStringLiteral("Login/quoteSettingBuyPric")).toInt();
    if (settings.contains(QStringLiteral("Login/quoteSettingSellPric")))
        sellPref = settings.value(QStringLiteral("Login/quoteSettingSellPric")).toInt();
}

// A preference of 0 picks the last price and 1 to 5 the level text. The caller must already have
// fetched the text of the preferred level, as the number does not select among levels here. With
// buyPref 2, buyLevelText "0.00" and lastText "10.50", the level text is not positive, so buyText
// becomes "10.50".
bool autoPrices(const QString &buyLevelText, const QString &sellLevelText, const QString &lastText, int buyPref,
    int sellPref, QString &buyText, QString &sellText)
{
    // A preference outside 0 to 5 gives an empty text, which converts to 0 and so falls back to
    // the last price below.
    buyText = buyPref == 0 ? lastText : (buyPref >= 1 && buyPref <= 5 ? buyLevelText : QString());
    sellText = sellPref == 0 ? lastText : (sellPref >= 1 && sellPref <= 5 ? sellLevelText : QString());
    if (!(buyText.toDouble() > 0))
        buyText = lastText;
    if (!(sellText.toDouble() > 0))
        sellText = lastText;
    // One usable side is enough for true, so the caller may still get a text that is no positive
    // number for the other side.
    return sellText.toDouble() > 0 || buyText.toDouble() > 0;
}

// The keys of these maps decide which row a label belongs to: applyPlan and the title widgets
// route by fixed key ranges, so renumbering a key means changing those ranges too.
QMap<int, QString> securityLayoutMap()
{
    return { { QuotaCommon::SecurityName, QuotaCommon::kNoText }, { QuotaCommon::SecurityCode, QuotaCommon::kNoText },
        { QuotaCommon::SecurityFusion, QString() } };
}

QMap<int, QString> marketDataLayoutMap()
{
    return { { QuotaCommon::LastPrice, QuotaCommon::kNoPrice }, { QuotaCommon::Increase, QuotaCommon::kNoChange },
        { QuotaCommon::Ratio, QuotaCommon::kNoPercent } };
}

QMap<int, QString> newestMarketMap()
{
    return { { QuotaCommon::Newest, QStringLiteral("最新") }, { QuotaCommon::NewestLastPrice, QuotaCommon::kNoPrice },
        { QuotaCommon::NewestIncrease, QuotaCommon::kNoChange } };
}

QMap<int, QString> yesterdayAndOpenMap()
{
    return { { QuotaCommon::YesterdayTitle, QStringLiteral("昨收价") },
        { QuotaCommon::YesterdayPrice, QuotaCommon::kNoChange }, { QuotaCommon::OpenTitle, QStringLiteral("开盘价") },
        { QuotaCommon::OpenPrice, QuotaCommon::kNoChange } };
}

QMap<int, QString> upAndDownMap()
{
    return { { QuotaCommon::UpTitle, QStringLiteral("涨停价") }, { QuotaCommon::UpPrice, QuotaCommon::kNoChange },
        { QuotaCommon::DownTitle, QStringLiteral("跌停价") }, { QuotaCommon::DownPrice, QuotaCommon::kNoChange } };
}

QMap<int, QString> highAndLowMap()
{
    return { { QuotaCommon::HighTitle, QStringLiteral("最高价") }, { QuotaCommon::HighPrice, QuotaCommon::kNoChange },
        { QuotaCommon::LowTitle, QStringLiteral("最低价") }, { QuotaCommon::LowPrice, QuotaCommon::kNoChange } };
}

QMap<int, QString> oneByOneDataMap()
{
    return { { QuotaCommon::IndexTime, QStringLiteral("时间") }, { QuotaCommon::IndexPrice, QStringLiteral("价格") },
        { QuotaCommon::IndexCount, QStringLiteral("数量") } };
}

// A value that is not a number fails both comparisons and gets the base colour. The skin is asked
// on each call, so texts styled earlier keep their old colour until they are styled again.
QString resultColorByCompareData(double value, double base)
{
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    if (value > base)
        return skin->getSkinValue(QStringLiteral("price_high"));
    if (value < base)
        return skin->getSkinValue(QStringLiteral("price_lower"));
    return skin->getSkinValue(QStringLiteral("PurchaseModel_base"));
}

QString baseStyle()
{
    return QStringLiteral("color:%1;")
        .arg(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("SecurityTools_word")));
}

// Both flags are tested together first, since either single test would also match a security that
// is a subject for both. With finStatus 0 and sloStatus 1 the mark is "R" with the tip "融资标的".
void fusionMark(int finStatus, int sloStatus, QString &mark, QString &tip)
{
    if (finStatus == 0 && sloStatus == 0) {
        mark = QStringLiteral("R");
        tip = QStringLiteral("融资融券标的");
    } else if (finStatus == 0) {
        mark = QStringLiteral("R");
        tip = QStringLiteral("融资标的");
    } else if (sloStatus == 0) {
        mark = QStringLiteral("R");
        tip = QStringLiteral("融券标的");
    } else {
        // Clearing both outputs keeps the mark of a previously shown security from staying in the
        // caller's strings.
        mark.clear();
        tip.clear();
    }
}

namespace {

// Exchange sort by level number that swaps neighbours only when the left number is greater.
template <typename Entry> void sortByLevel(StructArray<Entry> &levels)
{
    const int n = levels.size();
    // After each pass the greatest remaining number stands at the end, so the inner loop can stop
    // one entry earlier. Written as pass + 1 < n, the test also holds for zero or one entry.
    // Levels 3, 1, 2 become 1, 2, 3 in the first pass.
    for (int pass = 0; pass + 1 < n; ++pass) {
        for (int i = 0; i + 1 < n - pass; ++i) {
            // Numbers are compared as unsigned 32-bit values, and equal ones keep their order.
            if (uint32_t(levels[i].SeqNum) > uint32_t(levels[i + 1].SeqNum))
                std::swap(levels[i], levels[i + 1]);
        }
    }
}

// Works for the stock, fund and bond records alike because they share these field names. The level
// arrays are moved out, so the part must be a copy the caller no longer needs.
template <typename Part> void takeSnapshot(Part &part, Snapshot &out)
{
    out.last = part.LastPx;
    out.preClose = part.PreClosePx;
    out.open = part.OpenPx;
    out.high = part.HighPx;
    out.low = part.LowPx;
    out.upperLimit = part.UpperLimit;
    out.lowerLimit = part.LowerLimit;
    out.sells = std::move(part.SellEntry);
    out.buys = std::move(part.BuyEntry);
    sortByLevel(out.sells);
    sortByLevel(out.buys);
}

} // namespace

// On false, out is untouched and still holds whatever the caller had in it. The checks come before
// takeSnapshot for that reason.
bool readSnapshot(const QString &key, int securityType, Snapshot &out)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    switch (securityType) {
    case 2: {
        VexStockQuote quote;
        if (store->GetStockQuote(key, quote) != 1 || quote.DataLevel != 2)
            return false;
        takeSnapshot(quote.StockRecord, out);
        return true;
    }
    case 3: {
        VexFundQuote quote;
        if (store->GetFundQuote(key, quote) != 1 || quote.DataLevel != 2)
            return false;
        takeSnapshot(quote.FundRecord, out);
        return true;
    }
    case 4: {
        VexBondQuote quote;
        if (store->GetBondQuote(key, quote) != 1 || quote.DataLevel != 2)
            return false;
        takeSnapshot(quote.BondRecord, out);
        return true;
    }
    default:
        return false;
    }
}

void subscribe(const TSMdcSecurityInfoField &info, int dataKind)
{
    SMDSubscribeReq request;
    // Zeroing first gives the fields not set below a defined value.
    std::memset(&request, 0, sizeof request);
    request.count = 1;
    request.items = new SMDSecurityItem[1]();
    // The copy is bounded by the smaller of the two buffers, and the last byte is then overwritten
    // with a terminator. A code that fills the whole target therefore loses its last character.
    std::memcpy(request.items[0].security_id, info.StockCode,
        std::min(sizeof request.items[0].security_id, sizeof info.StockCode));
    request.items[0].security_id[sizeof request.items[0].security_id - 1] = '\0';
    request.items[0].security_source = info.MarketCode;
    request.items[0].dataFilter = dataKind;
    const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
    std::memcpy(request.userName, user.UserName, std::min(sizeof request.userName, sizeof user.UserName));
    request.userName[sizeof request.userName - 1] = '\0';
    request.subscribeType = 1;
    VexQuoteLogic::GetInstance()->sendSubReq(request);
    delete[] request.items;
}

// For a stock with last 10.50 and previous close 10.00 this plans "10.50", "+0.50" and "+5.00%".
// For a fall no sign is added, as the formatted number brings its own minus.
std::function<QString(double)> planNewest(const Snapshot &quote, int securityType, LabelPlan &plan)
{
    using namespace QuotaCommon;
    const QString color = resultColorByCompareData(quote.last, quote.preClose);
    const QString sign = quote.last - quote.preClose > 0 ? QStringLiteral("+") : QString();
    // The lambda captures the type by value, so the returned formatter stays valid after this
    // function ends.
    const auto price
        = [securityType](double value) { return QString::asprintf(securityType == 2 ? "%.2f" : "%.3f", value); };
    const QString style = QStringLiteral("color:%1;").arg(color);
    const QString boldStyle = style + QStringLiteral("font:bold;");

    // Zero counts as no price: the keys are then not set, and what the plan or the label already
    // holds remains.
    if (quote.last != 0) {
        plan.set(LastPrice, price(quote.last), style);
        plan.set(NewestLastPrice, price(quote.last), boldStyle);
    }
    if (quote.last != 0 && quote.preClose != 0) {
        const QString change = sign + price(quote.last - quote.preClose);
        plan.set(Increase, change, style);
        plan.set(NewestIncrease, change, boldStyle);
    }
    // Without a previous close there is no percentage to show: the placeholder stays.
    if (quote.open != 0 && quote.preClose != 0) {
        plan.set(
            Ratio, sign + QString::asprintf("%.2f", (quote.last - quote.preClose) / quote.preClose * 100) + "%", style);
    }
    return price;
}

// The base style is set along with the text, so a rise or fall colour does not linger on a
// placeholder.
void planNoSnapshot(LabelPlan &plan)
{
    using namespace QuotaCommon;
    const QString base = baseStyle();
    plan.set(LastPrice, kNoPrice, base);
    plan.set(Increase, kNoChange, base);
    plan.set(Ratio, kNoPercent, base);
    plan.set(NewestLastPrice, kNoPrice, base + QStringLiteral("font:bold;"));
    plan.set(NewestIncrease, kNoChange, base + QStringLiteral("font:bold;"));
}

// Only the price keys are planned; the caption labels between them keep their text and style.
void planNoSides(LabelPlan &plan)
{
    using namespace QuotaCommon;
    const QString base = baseStyle();
    for (int key : { YesterdayPrice, OpenPrice, UpPrice, DownPrice, HighPrice, LowPrice })
        plan.set(key, kNoChange, base);
}

} // namespace QuotePanelSupport
