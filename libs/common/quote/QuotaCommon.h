/*
 * Fixes the numbers and strings that the quote panels' code agrees on: label keys, price levels,
 * data kinds, placeholders and widget names. The key values carry meaning through their order,
 * since rows are laid out and looped over by key, so a renumbered key can move a label or send it
 * to the wrong row. None of the placeholders reads as a number, so a conversion tells them from a
 * price.
 */
#pragma once

#include <QString>

// Enumerations and widget names shared by the quote panels.
namespace QuotaCommon {

enum QuotesSubType {
    QuotesOnly = 1, // snapshot subscription, no tick column
    QuotesAndOneByOne = 2 // snapshot and ticks, with the tick column
};

enum PriceTypeEnum { Sell = 0, Buy = 1 };

// Levels count from 1 while table rows count from 0, so the panel subtracts: buy level 1 is row 0.
enum PriceIndexEnum { Level1 = 1, Level2 = 2, Level3 = 3, Level4 = 4, Level5 = 5 };

// Label keys of the panels' label rows.
enum Quotes {
    // Keys up to Ratio are looked up in the title row, and Newest to NewestIncrease in the newest
    // row.
    SecurityName = 1,
    SecurityCode = 2,
    SecurityFusion = 3,
    LastPrice = 4,
    Increase = 5,
    Ratio = 6,
    Newest = 7,
    NewestLastPrice = 8,
    NewestIncrease = 9,
    // From here to LowPrice the keys must stay consecutive, with even captions and odd prices: the
    // panel loops over 10 to 21 and picks the object name by parity.
    YesterdayTitle = 10,
    YesterdayPrice = 11,
    OpenTitle = 12,
    OpenPrice = 13,
    UpTitle = 14,
    UpPrice = 15,
    DownTitle = 16,
    DownPrice = 17,
    HighTitle = 18,
    HighPrice = 19,
    LowTitle = 20,
    LowPrice = 21,
    IndexTime = 22,
    IndexPrice = 23,
    IndexCount = 24
};

// Data kinds of a quote subscription.
enum DataFilterType {
    // Compare these as whole values, not as bits: AllBaseData is 3, which is 1 + 2, but
    // LevelTwoPlusAndTransaction is 9, not 8 + 2.
    Invalid = 0,
    Snapshot = 1,
    Transaction = 2,
    AllBaseData = 3,
    KLine = 4,
    SnapShotAndKLine = 5,
    TranAndKLine = 6,
    SnapShotTranKLine = 7,
    LevelTwoPlus = 8,
    LevelTwoPlusAndTransaction = 9
};

// Placeholders shown until data arrives.
inline const QString kNoPrice = QStringLiteral("-.--");
inline const QString kNoChange = QStringLiteral("--:--");
inline const QString kNoPercent = QStringLiteral("-.--%");
inline const QString kNoText = QStringLiteral("--");

} // namespace QuotaCommon

// Object names through which the skin's style sheets address the quote panels' widgets.
namespace QuoteWidgetNames {
inline const QString snapshotWidget = QStringLiteral("snapshotWidget");
inline const QString quotesLabel = QStringLiteral("quotesLabel");
inline const QString quotesSellTable = QStringLiteral("quotesSellTable");
inline const QString quotesPurchaseTable = QStringLiteral("quotesPurchaseTable");
inline const QString securityCodeLabel = QStringLiteral("securityCodeLabel");
inline const QString securityNameLabel = QStringLiteral("securityNameLabel");
inline const QString securityFusionLabel = QStringLiteral("securityFusionLabel");
inline const QString bargainTableView = QStringLiteral("bargainTableView");
inline const QString OneByOneWidget = QStringLiteral("OneByOneWidget");
inline const QString oneByOneTitleWidget = QStringLiteral("oneByOneTitleWidget");
inline const QString oneByOneTitleLabelWidget = QStringLiteral("oneByOneTitleLabelWidget");
inline const QString oneByOneTitleTextWidget = QStringLiteral("oneByOneTitleTextWidget");
inline const QString oneByOneDataLabelWidget = QStringLiteral("oneByOneDataLabelWidget");
inline const QString Newest = QStringLiteral("Newest");
inline const QString NewestLastPrice = QStringLiteral("NewestLastPrice");
inline const QString NewestIncrease = QStringLiteral("NewestIncrease");
inline const QString LastPrice = QStringLiteral("LastPrice");
inline const QString Increase = QStringLiteral("Increase");
inline const QString Ratio = QStringLiteral("Ratio");
inline const QString IndexTime = QStringLiteral("IndexTime");
inline const QString Count = QStringLiteral("Count");
} // namespace QuoteWidgetNames
