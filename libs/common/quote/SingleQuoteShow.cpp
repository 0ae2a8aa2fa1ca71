/*
 * Builds a one-column quote panel on the host widget that the base class supplies, and registers
 * it by name so that a change of preferences reaches it. Blank texts go through a plan before they
 * reach the labels. The numeric price getters pass the labels by and read the store anew on each
 * call, with 0 standing for no price.
 */
#include "SingleQuoteShow.h"

#include "MarketDataLayout.h"
#include "MarketTableView.h"
#include "QuotesTitle.h"
#include "ToolsUtils.h"

#include <VexBusinessData.h>

#include <QVBoxLayout>
#include <QWidget>

using namespace QuotaCommon;
namespace support = QuotePanelSupport;

SingleQuoteShow::SingleQuoteShow(QWidget *parent, QString name)
    : QuotePanelBase(parent, 5)
{
    if (m_host)
        m_host->setObjectName(QStringLiteral("singleQuoteShowWidget"));
    initWidget();
    styleSharedLabels();
    finishSetup();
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
}

QString SingleQuoteShow::limitStyle(int securityType) const
{
    // Limits carry a semicolon for stocks only, as the skin's style sheets expect.
    return securityType == 2 ? QStringLiteral("color:%1;") : QStringLiteral("color:%1");
}

void SingleQuoteShow::initWidget()
{
    m_layout = new QVBoxLayout(m_host);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addStretch(0);
    m_layout->setSpacing(0);
    // The title, tables and side title are created without a parent; adding them to the layout
    // hands them to the host widget.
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
    // Fixed heights override the stretch factors of title and bar, so the factors share out the
    // remaining height, with 18 for each table against 3 for the side title.
    m_title->setFixedHeight(65);
    m_newestBar->setFixedHeight(30);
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

QString SingleQuoteShow::getYesterdayPriceText()
{
    return m_sideTitle ? m_sideTitle->labelText(YesterdayPrice) : QString();
}

double SingleQuoteShow::getPrice(QuotaCommon::Quotes key)
{
    TSMdcSecurityInfoField info {};
    // Only a result of exactly 1 counts as found; an unknown symbol gives 0.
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
    // Other keys yield 0, the same value as a failed lookup, so a caller cannot tell the two
    // apart.
    default:
        return 0;
    }
}

namespace {
double positiveOrZero(double value)
{
    // Values up to 0.0001 become 0, negative ones and NaN included, since the comparison fails for
    // them: 0.00005 gives 0, while 0.001 stays as it is.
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
