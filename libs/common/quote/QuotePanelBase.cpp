/*
 * Keeps the labels and tables of a quote panel in step with one security. securityCodeChanged sets
 * m_symbol, subscribes and draws a first time; later, quoteArrived asks m_repaint for a refresh,
 * whose callback runs quotesUpdate. A refresh fills the tables directly but collects label texts
 * and styles in m_plan, which applyPlan then writes out together. With automatic prices on, the
 * refresh can end by emitting a buy and a sell price. A derived panel must create its tables and
 * label rows first and then call finishSetup.
 */
#include "QuotePanelBase.h"

#include "MarketDataLayout.h"
#include "MarketTableView.h"
#include "QuotesControllor.h"
#include "QuotesTitle.h"
#include "RepaintTick.h"

#include <MessageIdentifiers.h>
#include <RecordTextQt.h>
#include <VexBusinessData.h>

#include <QEvent>
#include <QLabel>
#include <QWidget>

using namespace QuotaCommon;
namespace support = QuotePanelSupport;

QuotePanelBase::QuotePanelBase(QWidget *host, int levels)
    : m_newestBar(new QWidget())
    , m_host(host)
    , m_levels(levels)
{
    m_controllor = QuotesControllor::getInstance();
    // Reads m_symbol when it runs, not when it is requested, so a request left over from the
    // former security refreshes the current one.
    m_repaint = new RepaintTick([this] { quotesUpdate({ { KEY_SECURITY, m_symbol } }); }, this);
    connect(m_controllor, &QuotesControllor::signalQuoteUpdated, this, &QuotePanelBase::quoteArrived);
}

QuotePanelBase::~QuotePanelBase()
{
    // The panel freed its own widgets first; what the host already deleted is null here.
    delete m_newestBar.data();
}

void QuotePanelBase::finishSetup()
{
    connect(m_buyTable, &MarketTableView::signalOnTableItemClicked, this, &QuotePanelBase::signalOnItemClicked);
    connect(m_sellTable, &MarketTableView::signalOnTableItemClicked, this, &QuotePanelBase::signalOnItemClicked);
    getQuoteSetting();
    if (m_host)
        m_host->installEventFilter(this);
}

void QuotePanelBase::styleSharedLabels()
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
    if (!m_sideTitle)
        return;
    for (int key = YesterdayTitle; key <= LowPrice; ++key) {
        m_sideTitle->setLabelObjectName(
            key, key % 2 == 0 ? QuoteWidgetNames::oneByOneTitleLabelWidget : QuoteWidgetNames::oneByOneTitleTextWidget);
    }
    m_sideTitle->setObjectName(QuoteWidgetNames::oneByOneTitleWidget);
}

int QuotePanelBase::dataKind() const
{
    return Snapshot;
}

// A panel that keeps this answer must have created m_sideTitle before the first security is set;
// one without a side row has to answer false.
bool QuotePanelBase::hasSideTitle() const
{
    return true;
}

// showQuote uses this pattern for the two limit prices alone and puts the colour in at %1.
QString QuotePanelBase::limitStyle(int) const
{
    return QStringLiteral("color:%1");
}

QMap<int, QString> QuotePanelBase::initSecurityLayoutMap()
{
    m_securityMap = support::securityLayoutMap();
    return m_securityMap;
}

QMap<int, QString> QuotePanelBase::initMarketDataLayoutMap()
{
    m_marketDataMap = support::marketDataLayoutMap();
    return m_marketDataMap;
}

QMap<int, QString> QuotePanelBase::initNewestMarketMap()
{
    m_newestMap = support::newestMarketMap();
    return m_newestMap;
}

QMap<int, QString> QuotePanelBase::initYesterdayAndOpenMap()
{
    m_yesterdayAndOpenMap = support::yesterdayAndOpenMap();
    return m_yesterdayAndOpenMap;
}

QMap<int, QString> QuotePanelBase::initUpAndDownMap()
{
    m_upAndDownMap = support::upAndDownMap();
    return m_upAndDownMap;
}

QMap<int, QString> QuotePanelBase::initHighAndLowMap()
{
    m_highAndLowMap = support::highAndLowMap();
    return m_highAndLowMap;
}

void QuotePanelBase::securityCodeChanged(const QString &symbol)
{
    // A symbol must have a dot, as in 123456.SZ, whose part before the dot becomes the title's
    // code. The same symbol again changes nothing.
    if (!symbol.contains(QLatin1Char('.')) || symbol == m_symbol)
        return;
    m_title->setLabelText(SecurityCode, symbol.section(QLatin1Char('.'), 0, 0));
    m_symbol = symbol;
    // Nothing of the security shown before stays beside a code the look-up does not know.
    m_sellTable->setSellLevels(nullptr, 0.0, 2);
    m_buyTable->setBuyLevels(nullptr, 0.0, 2);

    TSMdcSecurityInfoField info {};
    // Only 1 counts as found. Otherwise this call subscribes to nothing and draws no quote, but
    // the derived panel still gets clearForNewSecurity.
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(symbol, info) != 1) {
        clearForNewSecurity();
        return;
    }
    m_title->setLabelText(SecurityName, RecordText::toQString(info.StockName));
    support::subscribe(info, dataKind());

    QString mark;
    QString tip;
    support::fusionMark(info.FinStatus, info.SloStatus, mark, tip);
    m_title->setLabelText(SecurityFusion, mark);
    m_title->setFusionToolTip(tip);

    clearForNewSecurity();
    if (hasSideTitle()) {
        for (int key : { YesterdayPrice, OpenPrice, UpPrice, DownPrice, HighPrice, LowPrice })
            m_sideTitle->setLabelText(key, kNoChange);
    }

    // Draws at once from whatever snapshot can be read, without waiting for the next message;
    // securityShown follows when the labels are filled.
    quotesUpdate({ { KEY_SECURITY, symbol } });
    securityShown();
}

bool QuotePanelBase::eventFilter(QObject *watched, QEvent *event)
{
    // Queued, so that the refresh runs after the style change has been handled; Qt drops the call
    // if the panel is destroyed first. The event itself is passed on.
    if (watched == m_host && event->type() == QEvent::StyleChange && !m_symbol.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                quotesUpdate({ { KEY_SECURITY, m_symbol } });
            },
            Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void QuotePanelBase::quoteArrived(const QVariantMap &data)
{
    // The controllor is shared, so its signal can carry another symbol. A match only requests a
    // refresh; the drawing happens in the constructor's callback.
    if (m_symbol.isEmpty() || data.value(KEY_SECURITY).toString() != m_symbol)
        return;
    m_repaint->request();
}

void QuotePanelBase::quotesUpdate(const QVariantMap &data)
{
    if (m_symbol.isEmpty() || data.value(KEY_SECURITY).toString() != m_symbol)
        return;
    // Starts zeroed: if the look-up leaves the type unset, the switch matches nothing and the
    // labels show only what the two clear steps planned.
    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(m_symbol, info);
    // The clear steps write to the plan, not to the labels, so a label goes from its old text
    // straight to the new one without an in-between state.
    clearSnapShot();
    if (hasSideTitle())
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
    // Must come before the automatic prices, because getLastPriceText reads the last price back
    // from the title label.
    applyPlan();
    if (!m_autoPrice)
        return;
    // A buy price comes from the sell side and a sell price from the buy side. The sell table has
    // its best level at the bottom: with m_levels 10, preference 1 reads row 9 and preference 2
    // row 8. Preferences outside 1 to 5 leave the text empty.
    const QString buyLevel = m_buyPricePref >= 1 && m_buyPricePref <= 5 && m_sellTable
        ? m_sellTable->priceText(m_levels - m_buyPricePref)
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

void QuotePanelBase::updateStockQuotes()
{
    showQuote(2);
}

void QuotePanelBase::updateFundQuotes()
{
    showQuote(3);
}

void QuotePanelBase::updateBondQuotes()
{
    showQuote(4);
}

QString QuotePanelBase::resultColorByCompareData(double value, double base)
{
    return support::resultColorByCompareData(value, base);
}

void QuotePanelBase::showQuote(int securityType)
{
    support::Snapshot quote;
    // Without a snapshot the tables keep their levels, and the labels get what the clear steps
    // planned.
    if (!support::readSnapshot(m_symbol, securityType, quote))
        return;
    m_sellTable->setSellLevels(&quote.sells, quote.preClose, securityType);
    m_buyTable->setBuyLevels(&quote.buys, quote.preClose, securityType);

    const auto price = support::planNewest(quote, securityType, m_plan);

    if (!hasSideTitle())
        return;
    const QString limit = limitStyle(securityType);
    const QString plain = QStringLiteral("color:%1");
    const auto side = [&](int key, double value, const QString &pattern) {
        m_plan.set(key, price(value), pattern.arg(resultColorByCompareData(value, quote.preClose)));
    };
    // The close is the base of the colour comparison, so it keeps the style the plan already holds
    // for it. A zero close, open, high or low means no value and leaves the planned text.
    if (quote.preClose != 0)
        m_plan.set(YesterdayPrice, price(quote.preClose), m_plan.labels.value(YesterdayPrice).style);
    if (quote.open != 0)
        side(OpenPrice, quote.open, plain);
    // Limits outside these bounds are not shown: 0 or 999999999 for the upper one, 0.001 or less
    // for the lower.
    if (quote.upperLimit > 0 && quote.upperLimit < 999999999.0)
        side(UpPrice, quote.upperLimit, limit);
    if (quote.lowerLimit > 0.001)
        side(DownPrice, quote.lowerLimit, limit);
    if (quote.high != 0)
        side(HighPrice, quote.high, plain);
    if (quote.low != 0)
        side(LowPrice, quote.low, plain);
}

void QuotePanelBase::clearSnapShot()
{
    support::planNoSnapshot(m_plan);
}

void QuotePanelBase::clearOneByOne()
{
    support::planNoSides(m_plan);
}

void QuotePanelBase::applyPlan()
{
    support::applyPlan(m_plan, m_title.data(), m_newestLayout.data(), m_sideTitle.data());
    m_plan.labels.clear();
}

void QuotePanelBase::getQuoteSetting()
{
    support::readPriceSetting(m_autoPrice, m_buyPricePref, m_sellPricePref);
}

QString QuotePanelBase::getBuySellPriceText(QuotaCommon::PriceIndexEnum index, QuotaCommon::PriceTypeEnum type)
{
    if (index < Level1 || index > Level5)
        return QString();
    // Here the type names the table itself: Buy reads the buy table, while the automatic buy price
    // is taken from the sell table. Sell level 1 of ten is row 9.
    if (type == Buy)
        return m_buyTable ? m_buyTable->priceText(index - 1) : QString();
    if (type == Sell)
        return m_sellTable ? m_sellTable->priceText(m_levels - index) : QString();
    return QString();
}

QString QuotePanelBase::getLastPriceText()
{
    // This getter and the two below return the label's shown text, so before data arrives they can
    // give a placeholder, not a number.
    return m_title ? m_title->labelText(LastPrice) : QString();
}

QString QuotePanelBase::getUpPriceText()
{
    return m_sideTitle ? m_sideTitle->labelText(UpPrice) : QString();
}

QString QuotePanelBase::getDownPriceText()
{
    return m_sideTitle ? m_sideTitle->labelText(DownPrice) : QString();
}
