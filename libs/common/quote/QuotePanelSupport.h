#pragma once

// Parts shared by the two quote panels: label texts, the colour rule, the margin mark, the snapshot read from
// the store and the subscription request. Private to the views library.

#include <QuoteRecords.h>
#include <VexBusinessData.h>

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace QuotePanelSupport {

QMap<int, QString> securityLayoutMap(); // keys 1-3
QMap<int, QString> marketDataLayoutMap(); // keys 4-6
QMap<int, QString> newestMarketMap(); // keys 7-9
QMap<int, QString> yesterdayAndOpenMap(); // keys 10-13
QMap<int, QString> upAndDownMap(); // keys 14-17
QMap<int, QString> highAndLowMap(); // keys 18-21
QMap<int, QString> oneByOneDataMap(); // keys 22-24

// "price_high" above the base, "price_lower" below it, "PurchaseModel_base" when equal.
QString resultColorByCompareData(double value, double base);
// "color:%1;" with the skin's ordinary text colour.
QString baseStyle();

// Label 3 and its tooltip from the margin flags (0 = the security is a subject).
void fusionMark(int finStatus, int sloStatus, QString &mark, QString &tip);

// The parts of a level-two snapshot that the panels show, levels sorted by level number.
struct Snapshot
{
    double last = 0;
    double preClose = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double upperLimit = 0;
    double lowerLimit = 0;
    StructArray<SSellEntry> sells;
    StructArray<SBuyEntry> buys;
};

// The texts and styles one update gives the labels, applied in one go at its end: clearing and then filling a
// label would otherwise set its text and style sheet twice per snapshot (and a style sheet change re-polishes).
struct LabelPlan
{
    struct Label
    {
        QString text;
        std::optional<QString> style; // none: the style stays
    };
    QMap<int, Label> labels;

    void set(int key, const QString &text, std::optional<QString> style = std::nullopt)
    {
        labels.insert(key, Label { text, std::move(style) });
    }
};

// Applies a plan through the label rows, each key to the row that holds it (title 1-6, middle bar 7-9, side
// 10-21); a missing row is skipped.
template <typename Title, typename Newest, typename Side>
void applyPlan(const LabelPlan &plan, Title *title, Newest *newest, Side *side)
{
    for (auto it = plan.labels.constBegin(); it != plan.labels.constEnd(); ++it) {
        const int key = it.key();
        const auto apply = [&](auto *row) {
            if (!row)
                return;
            row->setLabelText(key, it->text);
            if (it->style)
                row->setLabelStyleSheet(key, *it->style);
        };
        if (key <= 6)
            apply(title);
        else if (key <= 9)
            apply(newest);
        else
            apply(side);
    }
}

// Plans the last price, change and percentage labels of a snapshot; prices with two decimals for stocks (type 2),
// three otherwise. Returns the price formatter the side labels use.
std::function<QString(double)> planNewest(const Snapshot &quote, int securityType, LabelPlan &plan);
// Plans the placeholders of the last price, change and percentage labels.
void planNoSnapshot(LabelPlan &plan);
// Plans the placeholders of the side labels (previous close, open, limits, high, low).
void planNoSides(LabelPlan &plan);

// Reads the plain (level-two) quote of the key for a security type of 2, 3 or 4; false when the store holds
// none, the record is not level two, or the type is another.
bool readSnapshot(const QString &key, int securityType, Snapshot &out);

// Subscribes one security at the quote gateway with the given data kind, for the logged-in user.
void subscribe(const TSMdcSecurityInfoField &info, int dataKind);

// The automatic order price preferences ("Login/quoteSetting", "Login/quoteSettingBuyPric",
// "Login/quoteSettingSellPric"); absent preference keys keep the values passed in.
void readPriceSetting(bool &autoPrice, int &buyPref, int &sellPref);

// The automatic buy and sell texts from the level prices: a text that is no positive number falls back to the
// last price text. False when neither is a positive number (nothing to offer).
bool autoPrices(const QString &buyLevelText, const QString &sellLevelText, const QString &lastText, int buyPref,
    int sellPref, QString &buyText, QString &sellText);

} // namespace QuotePanelSupport
