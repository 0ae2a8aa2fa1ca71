/*
 * Stacks a buy and a sell order panel of the same class and shows one at a time. Account reloads
 * and the algo switch go to both panels, so the hidden one stays current. A security picked
 * elsewhere goes only to the panel its side text names, which is also brought to the front.
 */
#include "TradeWidget.h"

#include "SingleTradeWidget.h"

#include <QHBoxLayout>
#include <QStackedWidget>

namespace multiacctdesk {

TradeWidget::TradeWidget(QWidget *parent)
    : QWidget(parent)
{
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
    m_buy = new SingleTradeWidget;
    m_buy->setObjectName(QStringLiteral("page_buy"));
    m_sell = new SingleTradeWidget;
    m_sell->setObjectName(QStringLiteral("page_sell"));
    // The order of adding fixes the indexes setCurrentPage takes: 0 is buy, 1 is sell. The stack
    // also becomes the parent of both pages, which were created without one.
    m_stack->addWidget(m_buy);
    m_stack->addWidget(m_sell);
    m_buy->setSide(1);
    m_sell->setSide(2);
    m_stack->setCurrentIndex(0);
}

void TradeWidget::setCurrentPage(int index)
{
    m_stack->setCurrentIndex(index);
}

int TradeWidget::currentPage() const
{
    return m_stack->currentIndex();
}

void TradeWidget::reloadAccounts()
{
    m_buy->reloadFundAccounts();
    m_sell->reloadFundAccounts();
}

void TradeWidget::setAlgoEnabled(bool enabled)
{
    m_buy->setAlgoModeAvailable(enabled);
    m_sell->setAlgoModeAvailable(enabled);
}

void TradeWidget::slotSecurityIdSelected(QString fundAccount, QString securityId, QString side, double price)
{
    SingleTradeWidget *page = nullptr;
    if (side == QStringLiteral("买入"))
        page = m_buy;
    else if (side == QStringLiteral("卖出"))
        page = m_sell;
    // Text other than the two side words changes neither the page nor its input.
    if (!page)
        return;
    m_stack->setCurrentWidget(page);
    page->selectSecurity(fundAccount, securityId, side, price);
}

} // namespace multiacctdesk
