/*
 * Routes guide items and chosen positions to five stacked pages by index. Pages are switched with
 * showIndex, and the stack's currentChanged signal runs slotStackWidgetCurrentIndexChanged, which
 * builds a missing page before showIndex returns. Code that needs a page must therefore switch to
 * it first and use its pointer afterwards. m_guideItem remembers the current choice for both
 * routes, so that a repeated choice does not switch again.
 */
#include "TradeWidget.h"

#include "MarginTradeWidget.h"
#include "collateral/BatchCollateralWidget.h"
#include "collateral/SingleCollateralWidget.h"
#include "collateral/SingleTradeWidget.h"
#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace margindesk {

namespace {

// Adds a blank page that the stack then owns and returns its layout, into which the real widget
// goes later. The order of calls fixes the index: sell 1, margin 2, single collateral 3, batch
// collateral 4.
QVBoxLayout *emptyPage(QStackedWidget *stack, const QString &name, const QString &layoutName)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setObjectName(layoutName);
    layout->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(page);
    return layout;
}

} // namespace

TradeWidget::TradeWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TradeWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(653, 780);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_stack);
    // Added first, so it has index 0, which matches the initial m_guideItem of 1.
    m_buyPage = new SingleTradeWidget;
    m_buyPage->setObjectName(QStringLiteral("page_buy"));
    m_stack->addWidget(m_buyPage);
    m_sellLayout = emptyPage(m_stack, QStringLiteral("page_sell"), QStringLiteral("vLayout_sell"));
    m_marginLayout = emptyPage(m_stack, QStringLiteral("page_margin"), QStringLiteral("vLayout_margin"));
    m_singleCollateralLayout
        = emptyPage(m_stack, QStringLiteral("page_singleCollateral"), QStringLiteral("vLayout_singleCollateral"));
    m_batchCollateralLayout
        = emptyPage(m_stack, QStringLiteral("page_batchCollateral"), QStringLiteral("vLayout_batchCollateral"));
    m_stack->setCurrentIndex(4);

    m_buyPage->setSide(1);
    m_stack->setCurrentIndex(0);
    // Connected last, so that the two switches above build no page.
    connect(m_stack, &QStackedWidget::currentChanged, this, &TradeWidget::slotStackWidgetCurrentIndexChanged);
}

TradeWidget::~TradeWidget() = default;

int TradeWidget::currentIndex() const
{
    return m_stack->currentIndex();
}

void TradeWidget::showIndex(int index)
{
    m_stack->setCurrentIndex(index);
}

void TradeWidget::setGuideItem(int item)
{
    // A repeated item changes nothing. At start this holds for item 1, whose page is already
    // showing.
    if (item == m_guideItem)
        return;
    m_guideItem = item;
    switch (item) {
    case 1:
        showIndex(0);
        break;
    case 2:
        showIndex(1);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        // Indexed by item - 3: item 3 gives side 14, item 5 gives 16, item 8 gives 21. A new item
        // needs both a case label and an entry at the matching place.
        static const int sides[] = { 14, 13, 16, 15, 20, 21 };
        // Must come before setSide: on the first visit m_marginPage is still null, and this switch
        // creates it. The collateral cases below rely on the same order.
        showIndex(2);
        m_marginPage->setSide(sides[item - 3]);
        break;
    }
    case 9:
    case 10:
        showIndex(3);
        // Items 9 and 10 select transfer sides 22 and 19, as items 11 and 12 do on the batch page.
        m_singleCollateralPage->setTransferSide(item == 9 ? 22 : 19);
        break;
    case 11:
    case 12:
        showIndex(4);
        m_batchCollateralPage->setTransferSide(item == 11 ? 22 : 19);
        break;
    default:
        break;
    }
}

void TradeWidget::setAlgoEnabled(bool enabled)
{
    // Kept for the sell and margin pages, which receive it when they are built.
    m_algoEnabled = enabled;
    m_buyPage->setAlgoEnabled(enabled);
}

void TradeWidget::slotSecurityIdSelected(QString fundAccount, QString securityId, QString side, double price)
{
    if (side == QStringLiteral("买入")) {
        // Sets the guide item directly and switches only if another one was active; a later
        // setGuideItem(1) then finds nothing to do. Sides other than the two texts tested here are
        // ignored.
        if (m_guideItem != 1) {
            m_guideItem = 1;
            showIndex(0);
        }
        m_buyPage->selectSecurity(fundAccount, securityId, side, price);
    } else if (side == QStringLiteral("卖出")) {
        if (m_guideItem != 2) {
            m_guideItem = 2;
            showIndex(1);
        }
        // Normally built by the switch to index 1; the test covers the case that it does not
        // exist.
        if (m_sellPage)
            m_sellPage->selectSecurity(fundAccount, securityId, side, price);
    }
}

void TradeWidget::slotStackWidgetCurrentIndexChanged(int index)
{
    switch (index) {
    case 1:
        // Built on the first visit only, so later visits find the page with its inputs as they
        // were left.
        if (!m_sellPage) {
            m_sellPage = new SingleTradeWidget(m_stack->widget(1));
            m_sellPage->setSide(2);
            m_sellPage->setAlgoEnabled(m_algoEnabled);
            m_sellLayout->addWidget(m_sellPage);
        }
        break;
    case 2:
        if (!m_marginPage) {
            m_marginPage = new MarginTradeWidget(m_stack->widget(2));
            m_marginPage->setAlgoEnabled(m_algoEnabled);
            m_marginLayout->addWidget(m_marginPage);
        }
        break;
    case 3:
        if (!m_singleCollateralPage) {
            m_singleCollateralPage = new SingleCollateralWidget(m_stack->widget(3));
            m_singleCollateralLayout->addWidget(m_singleCollateralPage);
        }
        break;
    case 4:
        if (!m_batchCollateralPage) {
            m_batchCollateralPage = new BatchCollateralWidget(m_stack->widget(4));
            m_batchCollateralLayout->addWidget(m_batchCollateralPage);
        }
        break;
    // Index 0 ends here, since the constructor has already built the buy page.
    default:
        break;
    }
}

} // namespace margindesk
