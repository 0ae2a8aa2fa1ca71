/*
 * Builds a quote panel with a fixed-width price column and, for one sub type, a second column
 * listing single trades. The constructor creates the widgets, then styles them, and registers the
 * panel under its name. Once a security is shown, a timer polls the business data for its latest
 * trades and refills the trade table. The parts of the second column exist only for that sub type,
 * so code that touches them checks hasTickColumn() first.
 */
#include "CommonQuotes.h"

#include "MarketDataLayout.h"
#include "MarketTableView.h"
#include "QuotesTitle.h"
#include "ToolsUtils.h"

#include <VexBusinessData.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace QuotaCommon;
namespace support = QuotePanelSupport;

// The order matters: initStyleSheet() works on tables and headers that initWidget() creates. The
// timer is only connected here and starts in securityShown().
CommonQuotes::CommonQuotes(QWidget *parent, QString name, const QuotaCommon::QuotesSubType &subType)
    : QuotePanelBase(parent, 10)
    , m_quoteColumn(new QWidget())
    , m_tickColumn(new QWidget())
    , m_tickHeaderBar(new QWidget())
    , m_subType(subType)
{
    connect(&m_tickTimer, &QTimer::timeout, this, &CommonQuotes::tickUpdate);
    initWidget();
    initStyleSheet();
    finishSetup();
    ToolsUtils::getInstance()->AddQuoteTools(name, this);
}

CommonQuotes::~CommonQuotes()
{
    // Stopped first so that no further tick is due while the tables go away.
    m_tickTimer.stop();
    // The columns take their tables, bars and layouts with them; what the host already deleted is null here.
    delete m_quoteColumn.data();
    // Without a trade column this widget and its header bar were never put in a layout and have no
    // parent, so nothing else would delete them.
    delete m_tickColumn.data();
    delete m_tickHeaderBar.data();
    delete m_mainLayout.data();
}

bool CommonQuotes::hasTickColumn() const
{
    return m_subType == QuotesAndOneByOne;
}

int CommonQuotes::dataKind() const
{
    // Sub types other than these two ask for no data and yield 0.
    return m_subType == QuotesOnly ? Snapshot : m_subType == QuotesAndOneByOne ? AllBaseData : 0;
}

bool CommonQuotes::hasSideTitle() const
{
    return hasTickColumn();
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
    // The fixed heights override the stretch factors of the title and the middle bar. The two
    // tables have equal factors and share the rest: a column 495 high leaves 400, so 200 each.
    m_title->setFixedHeight(65);
    m_newestBar->setFixedHeight(30);
    m_quoteColumn->setMinimumWidth(270);
    m_quoteColumn->setMaximumWidth(270);
    m_mainLayout->addWidget(m_quoteColumn);

    // For the other sub types the side title, trade header and trade table are not created.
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

// A missing label is skipped, and the default width of -1 leaves the label's width to its layout.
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
    styleSharedLabels();
    if (!hasTickColumn())
        return;
    m_tickTable->setObjectName(QuoteWidgetNames::bargainTableView);
    m_tickColumn->setObjectName(QuoteWidgetNames::OneByOneWidget);
    m_tickHeader->setLabelObjectName(IndexTime, QuoteWidgetNames::IndexTime);
    m_tickHeader->setLabelObjectName(IndexPrice, QuoteWidgetNames::IndexTime);
    m_tickHeader->setLabelObjectName(IndexCount, QuoteWidgetNames::Count);
    // Time and price get fixed widths of 60 and 90; the count label takes what remains of the 250
    // wide column.
    placeLabel(m_tickHeader->label(IndexTime), left, 60);
    placeLabel(m_tickHeader->label(IndexPrice), right, 90);
    placeLabel(m_tickHeader->label(IndexCount), right);
}

void CommonQuotes::clearForNewSecurity()
{
    // Empties the table so that trades of the previous security do not stay visible under the new
    // one.
    if (hasTickColumn())
        m_tickTable->setTicks(0.0, {}, 2);
}

void CommonQuotes::securityShown()
{
    if (!hasTickColumn())
        return;
    // The direct call fills the table at once instead of after the first 100 ms. Starting a timer
    // that already runs just restarts it.
    tickUpdate();
    m_tickTimer.start(100);
}

void CommonQuotes::tickUpdate()
{
    TSMdcSecurityInfoField info {};
    VexBusinessData::GetInstance()->GetSecurityInfoByID(m_symbol, info);
    VexSecurityTransaction buffer[30];
    const int count = VexBusinessData::GetInstance()->GetSecurityTransaction(m_symbol, buffer, 30);
    QList<VexSecurityTransaction> ticks;
    // Only the first count entries are filled, so the rest of the buffer must not be read. Records
    // with ExecType 1 are left out: 30 records with 4 of these give 26 rows.
    for (int i = 0; i < count; ++i) {
        if (buffer[i].ExecType != 1)
            ticks.append(buffer[i]);
    }
    if (!hasTickColumn() || !m_tickTable)
        return;
    bool ok = false;
    // The previous close is read back from the title's label text. "12.34" gives 12.34, while text
    // that is no number falls back to 0.0, the value clearForNewSecurity() also passes.
    double preClose = m_sideTitle->labelText(YesterdayPrice).toDouble(&ok);
    if (!ok)
        preClose = 0.0;
    m_tickTable->setTicks(preClose, ticks, info.SecurityType);
}
