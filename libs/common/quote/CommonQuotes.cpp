#include "CommonQuotes.h"

#include "MarketDataLayout.h"
#include "MarketTableView.h"
#include "QuotePanelSupport.h"
#include "QuotesControllor.h"
#include "QuotesTitle.h"
#include "RepaintTick.h"
#include "ToolsUtils.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace QuotaCommon;
namespace support = QuotePanelSupport;

CommonQuotes::CommonQuotes(QWidget *parent, QString name, const QuotaCommon::QuotesSubType &subType)
    : m_quoteColumn(new QWidget())
    , m_tickColumn(new QWidget())
    , m_newestBar(new QWidget())
    , m_tickHeaderBar(new QWidget())
    , m_host(parent)
    , m_subType(subType)
{
    m_controllor = QuotesControllor::getInstance();
    m_repaint = new RepaintTick([this] { quotesUpdate({ { KEY_SECURITY, m_symbol } }); }, this);
    connect(m_controllor, &QuotesControllor::signalQuoteUpdated, this, &CommonQuotes::quoteArrived);
    connect(&m_tickTimer, &QTimer::timeout, this, &CommonQuotes::tickUpdate);
    initWidget();
    initStyleSheet();
    connect(m_buyTable, &MarketTableView::signalOnTableItemClicked, this, &CommonQuotes::signalOnItemClicked);
    connect(m_sellTable, &MarketTableView::signalOnTableItemClicked, this, &CommonQuotes::signalOnItemClicked);
    getQuoteSetting();
    if (m_host)
        m_host->installEventFilter(this);
    ToolsUtils::getInstance()->AddQuoteTools(name, this);
}

CommonQuotes::~CommonQuotes()
{
    m_tickTimer.stop();
    // The columns take their tables, bars and layouts with them; what the host already deleted is null here.
    delete m_quoteColumn.data();
    delete m_tickColumn.data();
    delete m_newestBar.data();
    delete m_tickHeaderBar.data();
    delete m_mainLayout.data();
}

bool CommonQuotes::hasTickColumn() const
{
    return m_subType == QuotesAndOneByOne;
}

QMap<int, QString> CommonQuotes::initSecurityLayoutMap()
{
    m_securityMap = support::securityLayoutMap();
    return m_securityMap;
}

QMap<int, QString> CommonQuotes::initMarketDataLayoutMap()
{
    m_marketDataMap = support::marketDataLayoutMap();
    return m_marketDataMap;
}

QMap<int, QString> CommonQuotes::initNewestMarketMap()
{
    m_newestMap = support::newestMarketMap();
    return m_newestMap;
}

QMap<int, QString> CommonQuotes::initYesterdayAndOpenMap()
{
    m_yesterdayAndOpenMap = support::yesterdayAndOpenMap();
    return m_yesterdayAndOpenMap;
}

QMap<int, QString> CommonQuotes::initUpAndDownMap()
{
    m_upAndDownMap = support::upAndDownMap();
    return m_upAndDownMap;
}

QMap<int, QString> CommonQuotes::initHighAndLowMap()
{
    m_highAndLowMap = support::highAndLowMap();
    return m_highAndLowMap;
}

QMap<int, QString> CommonQuotes::initOneByOneDataMap()
{
    m_oneByOneMap = support::oneByOneDataMap();
    return m_oneByOneMap;
}

void CommonQuotes::initWidget()
{
    m_mainLayout = new QHBoxLayout(m_host);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(4);

    m_quoteLayout = new QVBoxLayout(m_quoteColumn);
    m_quoteLayout->setContentsMargins(0, 0, 0, 0);
    m_quoteLayout->addStretch(0);
    m_quoteLayout->setSpacing(0);
    m_title = new QuotesTitle(initSecurityLayoutMap(), initMarketDataLayoutMap());
    m_sellTable = new MarketTableView(1, 2);
    m_newestLayout = new MarketDataLayout(initNewestMarketMap(), m_newestBar);
    m_buyTable = new MarketTableView(2, 2);
    m_quoteLayout->addWidget(m_title, 4);
    m_quoteLayout->addWidget(m_sellTable, 18);
    m_quoteLayout->addWidget(m_newestBar, 2);
    m_quoteLayout->addWidget(m_buyTable, 18);
    m_title->setFixedHeight(65);
    m_newestBar->setFixedHeight(30);
    m_quoteColumn->setMinimumWidth(270);
    m_quoteColumn->setMaximumWidth(270);
    m_mainLayout->addWidget(m_quoteColumn);

    if (!hasTickColumn())
        return;
    m_tickLayout = new QVBoxLayout(m_tickColumn);
    m_tickLayout->setContentsMargins(0, 0, 0, 0);
    m_tickLayout->setSpacing(0);
    m_sideTitle = new QuotesOneByoneTitle(initYesterdayAndOpenMap(), initUpAndDownMap(), initHighAndLowMap());
    m_tickHeader = new MarketDataLayout(initOneByOneDataMap(), m_tickHeaderBar);
    m_tickTable = new MarketTableView(3, 2);
    m_tickLayout->addWidget(m_sideTitle, 3);
    m_tickLayout->addWidget(m_tickHeaderBar, 0);
    m_tickLayout->addWidget(m_tickTable, 20);
    m_tickHeaderBar->setFixedHeight(30);
    m_tickColumn->setMinimumWidth(250);
    m_tickColumn->setMaximumWidth(250);
    m_mainLayout->addWidget(m_tickColumn);
}

namespace {

void placeLabel(QLabel *label, Qt::Alignment alignment, int width = -1)
{
    if (!label)
        return;
    label->setAlignment(alignment);
    if (width > 0)
        label->setFixedWidth(width);
}

} // namespace

void CommonQuotes::initStyleSheet()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_quoteColumn->setObjectName(QuoteWidgetNames::snapshotWidget);
    m_sellTable->setObjectName(QuoteWidgetNames::quotesSellTable);
    m_buyTable->setObjectName(QuoteWidgetNames::quotesPurchaseTable);

    m_title->setLabelObjectName(SecurityName, QuoteWidgetNames::securityNameLabel);
    m_title->setLabelObjectName(SecurityCode, QuoteWidgetNames::securityCodeLabel);
    m_title->setLabelObjectName(SecurityFusion, QuoteWidgetNames::securityFusionLabel);
    m_title->setLabelObjectName(LastPrice, QuoteWidgetNames::LastPrice);
    m_title->setLabelObjectName(Increase, QuoteWidgetNames::Increase);
    m_title->setLabelObjectName(Ratio, QuoteWidgetNames::Ratio);
    m_newestLayout->setLabelObjectName(Newest, QuoteWidgetNames::Newest);
    m_newestLayout->setLabelObjectName(NewestLastPrice, QuoteWidgetNames::NewestLastPrice);
    m_newestLayout->setLabelObjectName(NewestIncrease, QuoteWidgetNames::NewestIncrease);
    placeLabel(m_title->label(SecurityName), left, 100);
    placeLabel(m_title->label(SecurityCode), left, 65);
    placeLabel(m_title->label(SecurityFusion), Qt::AlignCenter);
    placeLabel(m_title->label(LastPrice), left, 70);
    placeLabel(m_title->label(Increase), right, 65);
    placeLabel(m_title->label(Ratio), right);
    placeLabel(m_newestLayout->label(Newest), left, 60);
    placeLabel(m_newestLayout->label(NewestLastPrice), right, 80);
    placeLabel(m_newestLayout->label(NewestIncrease), right);

    if (!hasTickColumn())
        return;
    for (int key = YesterdayTitle; key <= LowPrice; ++key) {
        m_sideTitle->setLabelObjectName(
            key, key % 2 == 0 ? QuoteWidgetNames::oneByOneTitleLabelWidget : QuoteWidgetNames::oneByOneTitleTextWidget);
    }
    m_sideTitle->setObjectName(QuoteWidgetNames::oneByOneTitleWidget);
    m_tickTable->setObjectName(QuoteWidgetNames::bargainTableView);
    m_tickColumn->setObjectName(QuoteWidgetNames::OneByOneWidget);
    m_tickHeader->setLabelObjectName(IndexTime, QuoteWidgetNames::IndexTime);
    m_tickHeader->setLabelObjectName(IndexPrice, QuoteWidgetNames::IndexTime);
    m_tickHeader->setLabelObjectName(IndexCount, QuoteWidgetNames::Count);
    placeLabel(m_tickHeader->label(IndexTime), left, 60);
    placeLabel(m_tickHeader->label(IndexPrice), right, 90);
    placeLabel(m_tickHeader->label(IndexCount), right);
}

void CommonQuotes::securityCodeChanged(const QString &symbol)
{
    if (!symbol.contains(QLatin1Char('.')) || symbol == m_symbol)
        return;
    m_title->setLabelText(SecurityCode, symbol.section(QLatin1Char('.'), 0, 0));
    m_symbol = symbol;

    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(symbol, info) != 1)
        return;
    m_title->setLabelText(SecurityName, support::fieldText(info.StockName, sizeof info.StockName));
    const int dataKind = m_subType == QuotesOnly ? Snapshot : m_subType == QuotesAndOneByOne ? AllBaseData : 0;
    support::subscribe(info, dataKind);

    QString mark;
    QString tip;
    support::fusionMark(info.FinStatus, info.SloStatus, mark, tip);
    m_title->setLabelText(SecurityFusion, mark);
    m_title->setFusionToolTip(tip);

    m_sellTable->setSellLevels(nullptr, 0.0, 2);
    m_buyTable->setBuyLevels(nullptr, 0.0, 2);
    if (hasTickColumn()) {
        m_tickTable->setTicks(0.0, {}, 2);
        for (int key : { YesterdayPrice, OpenPrice, UpPrice, DownPrice, HighPrice, LowPrice })
            m_sideTitle->setLabelText(key, kNoChange);
    }

    quotesUpdate({ { KEY_SECURITY, symbol } });
    if (hasTickColumn()) {
        tickUpdate();
        m_tickTimer.start(100);
    }
}

bool CommonQuotes::eventFilter(QObject *watched, QEvent *event)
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

void CommonQuotes::quoteArrived(const QVariantMap &data)
{
    if (m_symbol.isEmpty() || data.value(KEY_SECURITY).toString() != m_symbol)
        return;
    m_repaint->request();
}

void CommonQuotes::quotesUpdate(const QVariantMap &data)
{
    if (m_symbol.isEmpty() || data.value(KEY_SECURITY).toString() != m_symbol)
        return;
    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(m_symbol, info);
    clearSnapShot();
    if (hasTickColumn())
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
    const QString last = getLastPriceText();
    const QString buyLevel = m_buyPricePref >= 1 && m_buyPricePref <= 5 && m_sellTable
        ? m_sellTable->priceText(10 - m_buyPricePref)
        : QString();
    const QString sellLevel = m_sellPricePref >= 1 && m_sellPricePref <= 5 && m_buyTable
        ? m_buyTable->priceText(m_sellPricePref - 1)
        : QString();
    QString buyText;
    QString sellText;
    if (support::autoPrices(buyLevel, sellLevel, last, m_buyPricePref, m_sellPricePref, buyText, sellText))
        emit signalPirceUpdated(buyText, sellText);
}

void CommonQuotes::updateStockQuotes()
{
    showQuote(2);
}

void CommonQuotes::updateFundQuotes()
{
    showQuote(3);
}

void CommonQuotes::updateBondQuotes()
{
    showQuote(4);
}

QString CommonQuotes::resultColorByCompareData(double value, double base)
{
    return support::resultColorByCompareData(value, base);
}

void CommonQuotes::showQuote(int securityType)
{
    support::Snapshot quote;
    if (!support::readSnapshot(m_symbol, securityType, quote))
        return;
    m_sellTable->setSellLevels(&quote.sells, quote.preClose, securityType);
    m_buyTable->setBuyLevels(&quote.buys, quote.preClose, securityType);

    const auto price = support::planNewest(quote, securityType, m_plan);

    if (!hasTickColumn())
        return;
    const auto side = [&](int key, double value) {
        m_plan.set(key, price(value), QStringLiteral("color:%1").arg(resultColorByCompareData(value, quote.preClose)));
    };
    if (quote.preClose != 0)
        m_plan.set(YesterdayPrice, price(quote.preClose), m_plan.labels.value(YesterdayPrice).style);
    if (quote.open != 0)
        side(OpenPrice, quote.open);
    if (quote.upperLimit > 0 && quote.upperLimit < 999999999.0)
        side(UpPrice, quote.upperLimit);
    if (quote.lowerLimit > 0.001)
        side(DownPrice, quote.lowerLimit);
    if (quote.high != 0)
        side(HighPrice, quote.high);
    if (quote.low != 0)
        side(LowPrice, quote.low);
}

void CommonQuotes::clearSnapShot()
{
    support::planNoSnapshot(m_plan);
}

void CommonQuotes::clearOneByOne()
{
    support::planNoSides(m_plan);
}

void CommonQuotes::applyPlan()
{
    support::applyPlan(m_plan, m_title.data(), m_newestLayout, m_sideTitle.data());
    m_plan.labels.clear();
}

void CommonQuotes::tickUpdate()
{
    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(m_symbol, info);
    VexSecurityTransaction buffer[30];
    const int count = VexBusinessData::GetInstance()->GetSecurityTransaction(m_symbol, buffer, 30);
    QList<VexSecurityTransaction> ticks;
    for (int i = 0; i < count; ++i) {
        if (buffer[i].ExecType != 1)
            ticks.append(buffer[i]);
    }
    if (!hasTickColumn() || !m_tickTable)
        return;
    bool ok = false;
    double preClose = m_sideTitle->labelText(YesterdayPrice).toDouble(&ok);
    if (!ok)
        preClose = 0.0;
    m_tickTable->setTicks(preClose, ticks, info.SecurityType);
}

void CommonQuotes::getQuoteSetting()
{
    support::readPriceSetting(m_autoPrice, m_buyPricePref, m_sellPricePref);
}

QString CommonQuotes::getBuySellPriceText(QuotaCommon::PriceIndexEnum index, QuotaCommon::PriceTypeEnum type)
{
    if (index < Level1 || index > Level5)
        return QString();
    if (type == Buy)
        return m_buyTable ? m_buyTable->priceText(index - 1) : QString();
    if (type == Sell)
        return m_sellTable ? m_sellTable->priceText(10 - index) : QString();
    return QString();
}

QString CommonQuotes::getLastPriceText()
{
    return m_title ? m_title->labelText(LastPrice) : QString();
}

QString CommonQuotes::getUpPriceText()
{
    return m_sideTitle ? m_sideTitle->labelText(UpPrice) : QString();
}

QString CommonQuotes::getDownPriceText()
{
    return m_sideTitle ? m_sideTitle->labelText(DownPrice) : QString();
}
