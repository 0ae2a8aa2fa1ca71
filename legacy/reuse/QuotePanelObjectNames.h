/*
 * Names the widgets that MarketDataLayout and buildQuotePanel create; const at namespace scope
 * gives each including source file its own copies, so there is no clash when linking.
 */
#pragma once

#include <QString>

// Object names of the quote panel's parts; the panel's style sheet selects them.
const QString QUOTE_SNAPSHOT_WIDGET = QStringLiteral("snapshotWidget");
// Every MarketDataLayout label starts with this name, so it does not identify a single label.
const QString QUOTE_QUOTES_LABEL = QStringLiteral("quotesLabel");
const QString QUOTE_SELL_TABLE = QStringLiteral("quotesSellTable");
const QString QUOTE_PURCHASE_TABLE = QStringLiteral("quotesPurchaseTable");
const QString QUOTE_SECURITY_CODE_LABEL = QStringLiteral("securityCodeLabel");
const QString QUOTE_SECURITY_NAME_LABEL = QStringLiteral("securityNameLabel");
const QString QUOTE_SECURITY_FUSION_LABEL = QStringLiteral("securityFusionLabel");
const QString QUOTE_BARGAIN_TABLE = QStringLiteral("bargainTableView");
const QString QUOTE_ONE_BY_ONE_WIDGET = QStringLiteral("OneByOneWidget");
const QString QUOTE_ONE_BY_ONE_TITLE_WIDGET = QStringLiteral("oneByOneTitleWidget");
