#include "SingleQuoteShow.h"

#include "MarketDataLayout.h"
#include "MarketTableView.h"
#include "QuotesControllor.h"
#include "QuotesTitle.h"
#include "RepaintTick.h"
#include "ToolsUtils.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace QuotaCommon;
namespace support = QuotePanelSupport;

SingleQuoteShow::SingleQuoteShow(QWidget *parent, QString name)
    : m_newestBar(new QWidget())
    , m_host(parent)
{
    if (m_host)
        m_host->setObjectName(QStringLiteral("singleQuoteShowWidget"));
    m_controllor = QuotesControllor::getInstance();
    m_repaint = new RepaintTick([this] { quotesUpdate({ { KEY_SECURITY, m_symbol } }); }, this);
    connect(m_controllor, &QuotesControllor::signalQuoteUpdated, this, &SingleQuoteShow::quoteArrived);
    initWidget();
    initStyleSheet();
    connect(m_buyTable, &MarketTableView::signalOnTableItemClicked, this, &SingleQuoteShow::signalOnItemClicked);
    connect(m_sellTable, &MarketTableView::signalOnTableItemClicked, this, &SingleQuoteShow::signalOnItemClicked);
    getQuoteSetting();
    if (m_host)
        m_host->installEventFilter(this);
    ToolsUtils::getInstance()->AddSingleQuoteShow(name, this);
}

SingleQuoteShow::~SingleQuoteShow()
{
    // The side title stays with the host; what the host already deleted is null here.
    delete m_newestLayout.data();
    delete m_title.data();
    delete m_sellTable.data();
    delete m_buyTable.data();
    delete m_layout.data();
    delete m_newestBar.data();
}

QMap<int, QString> SingleQuoteShow::initSecurityLayoutMap()
{
    m_securityMap = support::securityLayoutMap();
    return m_securityMap;
}

QMap<int, QString> SingleQuoteShow::initMarketDataLayoutMap()
{
    m_marketDataMap = support::marketDataLayoutMap();
    return m_marketDataMap;
}

QMap<int, QString> SingleQuoteShow::initNewestMarketMap()
{
    m_newestMap = support::newestMarketMap();
    return m_newestMap;
}

QMap<int, QString> SingleQuoteShow::initYesterdayAndOpenMap()
{
    m_yesterdayAndOpenMap = support::yesterdayAndOpenMap();
    return m_yesterdayAndOpenMap;
}

QMap<int, QString> SingleQuoteShow::initUpAndDownMap()
{
    m_upAndDownMap = support::upAndDownMap();
    return m_upAndDownMap;
}

QMap<int, QString> SingleQuoteShow::initHighAndLowMap()
{
    m_highAndLowMap = support::highAndLowMap();
    return m_highAndLowMap;
}

void SingleQuoteShow::initWidget()
{
    m_layout = new QVBoxLayout(m_host);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addStretch(0);
    m_layout->setSpacing(0);
    m_title = new QuotesTitle(initSecurityLayoutMap(), initMarketDataLayoutMap());
    m_sellTable = new MarketTableView(1, 1);
    m_newestLayout = new MarketDataLayout(initNewestMarketMap(), m_newestBar);
    m_buyTable = new MarketTableView(2, 1);
    m_sideTitle = new QuotesOneByoneTitle(initYesterdayAndOpenMap(), initUpAndDownMap(), initHighAndLowMap());
    m_layout->addWidget(m_title, 4);
    m_layout->addWidget(m_sellTable, 18);
    m_layout->addWidget(m_newestBar, 2);
    m_layout->addWidget(m_buyTable, 18);
    m_layout->addWidget(m_sideTitle, 3);
    m_title->setFixedHeight(65);
    m_newestBar->setFixedHeight(30);
}

void SingleQuoteShow::initStyleSheet()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_sellTable->setObjectName(QuoteWidgetNames::quotesSellTable);
    m_buyTable->setObjectName(QuoteWidgetNames::quotesPurchaseTable);
    const struct
    {
        int key;
        QString name;
        Qt::Alignment alignment;
        int width;
    } labels[] = {
        { SecurityName, QuoteWidgetNames::securityNameLabel, left, 100 },
        { SecurityCode, QuoteWidgetNames::securityCodeLabel, left, 65 },
        { SecurityFusion, QuoteWidgetNames::securityFusionLabel, Qt::AlignCenter, -1 },
        { LastPrice, QuoteWidgetNames::LastPrice, left, 70 },
        { Increase, QuoteWidgetNames::Increase, right, 65 },
        { Ratio, QuoteWidgetNames::Ratio, right, -1 },
        { Newest, QuoteWidgetNames::Newest, left, 60 },
        { NewestLastPrice, QuoteWidgetNames::NewestLastPrice, right, 80 },
        { NewestIncrease, QuoteWidgetNames::NewestIncrease, right, -1 },
    };
    for (const auto &entry : labels) {
        QLabel *label = entry.key <= Ratio ? m_title->label(entry.key) : m_newestLayout->label(entry.key);
        if (!label)
            continue;
        label->setObjectName(entry.name);
        label->setAlignment(entry.alignment);
        if (entry.width > 0)
            label->setFixedWidth(entry.width);
    }
    for (int key = YesterdayTitle; key <= LowPrice; ++key) {
        m_sideTitle->setLabelObjectName(
            key, key % 2 == 0 ? QuoteWidgetNames::oneByOneTitleLabelWidget : QuoteWidgetNames::oneByOneTitleTextWidget);
    }
    m_sideTitle->setObjectName(QuoteWidgetNames::oneByOneTitleWidget);
}

void SingleQuoteShow::securityCodeChanged(const QString &symbol)
{
    if (!symbol.contains(QLatin1Char('.')) || symbol == m_symbol)
        return;
    m_title->setLabelText(SecurityCode, symbol.section(QLatin1Char('.'), 0, 0));
    m_symbol = symbol;

    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(symbol, info) != 1)
        return;
    m_title->setLabelText(SecurityName, support::fieldText(info.StockName, sizeof info.StockName));
    support::subscribe(info, Snapshot);

    QString mark;
    QString tip;
    support::fusionMark(info.FinStatus, info.SloStatus, mark, tip);
    m_title->setLabelText(SecurityFusion, mark);
    m_title->setFusionToolTip(tip);

    m_sellTable->setSellLevels(nullptr, 0.0, 2);
    m_buyTable->setBuyLevels(nullptr, 0.0, 2);
    for (int key : { YesterdayPrice, OpenPrice, UpPrice, DownPrice, HighPrice, LowPrice })
        m_sideTitle->setLabelText(key, kNoChange);

    quotesUpdate({ { KEY_SECURITY, symbol } });
}

bool SingleQuoteShow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::StyleChange && !m_symbol.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                quotesUpdate({ { KEY_SECURITY, m_symbol } });
            },
            Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void SingleQuoteShow::quoteArrived(const QVariantMap &data)
{
    if (m_symbol.isEmpty() || data.value(KEY_SECURITY).toString() != m_symbol)
        return;
    m_repaint->request();
}

void SingleQuoteShow::quotesUpdate(const QVariantMap &data)
{
    if (m_symbol.isEmpty() || data.value(KEY_SECURITY).toString() != m_symbol)
        return;
    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(m_symbol, info);
    clearSnapShot();
    clearOneByOne();
    switch (info.SecurityType) {
    case 2:
        updateStockQuotes();
        break;
    case 3:
        updateFundQuotes();
        break;
    case 4:
        updateBondQuotes();
        break;
    default:
        break;
    }
    applyPlan();
    if (!m_autoPrice)
        return;
    const QString buyLevel = m_buyPricePref >= 1 && m_buyPricePref <= 5 && m_sellTable
        ? m_sellTable->priceText(5 - m_buyPricePref)
        : QString();
    const QString sellLevel = m_sellPricePref >= 1 && m_sellPricePref <= 5 && m_buyTable
        ? m_buyTable->priceText(m_sellPricePref - 1)
        : QString();
    QString buyText;
    QString sellText;
    if (support::autoPrices(
            buyLevel, sellLevel, getLastPriceText(), m_buyPricePref, m_sellPricePref, buyText, sellText))
        emit signalPirceUpdated(buyText, sellText);
}

void SingleQuoteShow::updateStockQuotes()
{
    showQuote(2);
}

void SingleQuoteShow::updateFundQuotes()
{
    showQuote(3);
}

void SingleQuoteShow::updateBondQuotes()
{
    showQuote(4);
}

QString SingleQuoteShow::resultColorByCompareData(double value, double base)
{
    return support::resultColorByCompareData(value, base);
}

void SingleQuoteShow::showQuote(int securityType)
{
    support::Snapshot quote;
    if (!support::readSnapshot(m_symbol, securityType, quote))
        return;
    m_sellTable->setSellLevels(&quote.sells, quote.preClose, securityType);
    m_buyTable->setBuyLevels(&quote.buys, quote.preClose, securityType);

    const auto price = support::planNewest(quote, securityType, m_plan);

    // Limits carry a semicolon for stocks only, as the skin's style sheets expect.
    const QString limitStyle = securityType == 2 ? QStringLiteral("color:%1;") : QStringLiteral("color:%1");
    const auto side = [&](int key, double value, const QString &pattern) {
        m_plan.set(key, price(value), pattern.arg(resultColorByCompareData(value, quote.preClose)));
    };
    if (quote.preClose != 0)
        m_plan.set(YesterdayPrice, price(quote.preClose), m_plan.labels.value(YesterdayPrice).style);
    if (quote.open != 0)
        side(OpenPrice, quote.open, QStringLiteral("color:%1"));
    if (quote.upperLimit > 0 && quote.upperLimit < 999999999.0)
        side(UpPrice, quote.upperLimit, limitStyle);
    if (quote.lowerLimit > 0.001)
        side(DownPrice, quote.lowerLimit, limitStyle);
    if (quote.high != 0)
        side(HighPrice, quote.high, QStringLiteral("color:%1"));
    if (quote.low != 0)
        side(LowPrice, quote.low, QStringLiteral("color:%1"));
}

void SingleQuoteShow::clearSnapShot()
{
    support::planNoSnapshot(m_plan);
}

void SingleQuoteShow::clearOneByOne()
{
    support::planNoSides(m_plan);
}

void SingleQuoteShow::applyPlan()
{
    support::applyPlan(m_plan, m_title.data(), m_newestLayout.data(), m_sideTitle.data());
    m_plan.labels.clear();
}

void SingleQuoteShow::clearUi()
{
    const QString base = support::baseStyle();
    m_plan.set(SecurityName, kNoText, base);
    m_plan.set(SecurityCode, kNoText, base);
    m_plan.set(SecurityFusion, QString(), base);
    clearSnapShot();
    clearOneByOne();
    applyPlan();
}

void SingleQuoteShow::getQuoteSetting()
{
    support::readPriceSetting(m_autoPrice, m_buyPricePref, m_sellPricePref);
}

QString SingleQuoteShow::getBuySellPriceText(QuotaCommon::PriceIndexEnum index, QuotaCommon::PriceTypeEnum type)
{
    if (index < Level1 || index > Level5)
        return QString();
    if (type == Buy)
        return m_buyTable ? m_buyTable->priceText(index - 1) : QString();
    if (type == Sell)
        return m_sellTable ? m_sellTable->priceText(5 - index) : QString();
    return QString();
}

QString SingleQuoteShow::getLastPriceText()
{
    return m_title ? m_title->labelText(LastPrice) : QString();
}

QString SingleQuoteShow::getUpPriceText()
{
    return m_sideTitle ? m_sideTitle->labelText(UpPrice) : QString();
}

QString SingleQuoteShow::getDownPriceText()
{
    return m_sideTitle ? m_sideTitle->labelText(DownPrice) : QString();
}

QString SingleQuoteShow::getYesterdayPriceText()
{
    return m_sideTitle ? m_sideTitle->labelText(YesterdayPrice) : QString();
}

double SingleQuoteShow::getPrice(QuotaCommon::Quotes key)
{
    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(m_symbol, info) != 1)
        return 0;
    support::Snapshot quote;
    if (!support::readSnapshot(m_symbol, info.SecurityType, quote))
        return 0;
    switch (key) {
    case LastPrice:
        return quote.last;
    case UpPrice:
        return quote.upperLimit;
    case DownPrice:
        return quote.lowerLimit;
    case YesterdayPrice:
        return quote.preClose;
    default:
        return 0;
    }
}

namespace {
double positiveOrZero(double value)
{
    return value > 0.0001 ? value : 0;
}
} // namespace

double SingleQuoteShow::getLastPrice()
{
    return positiveOrZero(getPrice(LastPrice));
}

double SingleQuoteShow::getUpPrice()
{
    return positiveOrZero(getPrice(UpPrice));
}

double SingleQuoteShow::getDownPrice()
{
    return positiveOrZero(getPrice(DownPrice));
}

double SingleQuoteShow::getYesterdayPrice()
{
    return positiveOrZero(getPrice(YesterdayPrice));
}
