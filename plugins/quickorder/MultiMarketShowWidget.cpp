#include "MultiMarketShowWidget.h"

#include "QuickorderSignalCenter.h"
#include "SingleStockShow.h"

#include <HVToolTips.h>
#include <RepaintTick.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <utility>

void MultiMarketShowForm::setupUi(QWidget *board)
{
    board->resize(1500, 800);
    board->setMinimumSize(1500, 800);
    board->setStyleSheet(QString());
    board->setWindowTitle(QStringLiteral("Form"));
    gridLayout = new QGridLayout(board);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(board);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(0, 0, 1498, 798);
    gridLayout_2 = new QGridLayout(scrollAreaWidgetContents);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(3);
    gridLayout_2->setContentsMargins(1, 1, 1, 1);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    pushButton_addLineOne = new QPushButton(scrollAreaWidgetContents);
    pushButton_addLineOne->setObjectName(QStringLiteral("pushButton_addLineOne"));
    pushButton_addLineOne->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    pushButton_addLineOne->setMinimumSize(18, 18);
    pushButton_addLineOne->setMaximumSize(18, 18);
    horizontalLayout->addWidget(pushButton_addLineOne);
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout_2->addLayout(horizontalLayout, 0, 0);
    scrollArea->setWidget(scrollAreaWidgetContents);
    gridLayout->addWidget(scrollArea, 0, 0);
}

MultiMarketShowWidget::MultiMarketShowWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MultiMarketShowWidget"));
    ui.setupUi(this);
    QMetaObject::connectSlotsByName(this);
    QScrollBar *bar = ui.scrollArea->horizontalScrollBar();
    lastScrollMaximum = bar->maximum();
    connect(bar, &QScrollBar::rangeChanged, this, &MultiMarketShowWidget::SlotSlideToEnd);
    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    connect(hub, &QuickorderSignalCenter::sig_quoteUpdateStock, this, &MultiMarketShowWidget::SlotUpdateQuoteInfo);
    connect(hub, &QuickorderSignalCenter::sig_quoteTickUpdate, this, &MultiMarketShowWidget::SlotUpdateTickInfo);
}

MultiMarketShowWidget::~MultiMarketShowWidget() = default;

bool MultiMarketShowWidget::isDocked(int id) const
{
    SingleStockShow *show = cards.value(id, nullptr);
    return show && ui.horizontalLayout->indexOf(show) >= 0;
}

SingleStockShow *MultiMarketShowWidget::createCard()
{
    ++lastCardId;
    auto *show = new SingleStockShow(lastCardId, this);
    cards.insert(lastCardId, show);
    const int id = lastCardId;
    paces.insert(id, CardPace { new RepaintTick([this, id] { redrawCard(id); }, show) });
    cardsBySecurity[QString()].insert(lastCardId);
    connect(show, &SingleStockShow::sig_securityIdChanged, this, &MultiMarketShowWidget::SlotSecurityIdChanged);
    connect(show, &SingleStockShow::sig_closeUi, this, &MultiMarketShowWidget::SlotDeleteSingleUi);
    connect(show, &SingleStockShow::sigDoubleClick, this, &MultiMarketShowWidget::slotAddWindow);
    connect(show, &SingleStockShow::sigWindowMove, this, &MultiMarketShowWidget::slotRemoveWindow);
    return show;
}

void MultiMarketShowWidget::on_pushButton_addLineOne_clicked()
{
    if (cardCount >= kMaxCards) {
        HVToolTips::popup1(
            this, QStringLiteral("多股同列"), QStringLiteral("警告"), QStringLiteral("行情展示单行不能超过20个"));
        return;
    }
    SingleStockShow *show = createCard();
    ui.horizontalLayout->insertWidget(ui.horizontalLayout->count() - 2, show);
    show->show();
    ++cardCount;
    scrollToEndPending = true;
}

void MultiMarketShowWidget::SlotSlideToEnd(int min_len, int max_len)
{
    Q_UNUSED(min_len)
    if (max_len > lastScrollMaximum && scrollToEndPending) {
        ui.scrollArea->horizontalScrollBar()->setValue(max_len);
        scrollToEndPending = false;
    }
    lastScrollMaximum = max_len;
}

void MultiMarketShowWidget::SlotSecurityIdChanged(int id, QString old_stock, QString new_stock)
{
    auto old = cardsBySecurity.find(old_stock);
    if (old != cardsBySecurity.end())
        old->erase(id);
    cardsBySecurity[new_stock].insert(id);
}

void MultiMarketShowWidget::SlotDeleteSingleUi(QString security_id, int id)
{
    auto shown = cardsBySecurity.find(security_id);
    if (shown != cardsBySecurity.end())
        shown->erase(id);
    paces.remove(id);
    SingleStockShow *show = cards.take(id);
    if (!show)
        return;
    ui.horizontalLayout->removeWidget(show);
    show->hide();
    // The card is still inside its close button's handler: it is released once control is back in the event loop.
    show->deleteLater();
    --cardCount;
}

void MultiMarketShowWidget::SlotUpdateQuoteInfo(QVariantMap quote_info)
{
    markDue(quote_info.value(QStringLiteral("10004")).toString(), true);
}

void MultiMarketShowWidget::SlotUpdateTickInfo(QVariantMap tick_info)
{
    markDue(tick_info.value(QStringLiteral("10004")).toString(), false);
}

void MultiMarketShowWidget::markDue(const QString &key, bool quote)
{
    const auto shown = cardsBySecurity.constFind(key);
    if (shown == cardsBySecurity.constEnd())
        return;
    for (int id : *shown) {
        const auto pace = paces.find(id);
        if (pace == paces.end())
            continue;
        (quote ? pace->quoteDue : pace->ticksDue) = true;
        pace->tick->request();
    }
}

void MultiMarketShowWidget::redrawCard(int id)
{
    const auto pace = paces.find(id);
    SingleStockShow *show = cards.value(id, nullptr);
    if (pace == paces.end() || !show)
        return;
    const bool quote = std::exchange(pace->quoteDue, false);
    const bool ticks = std::exchange(pace->ticksDue, false);
    // The quote first: the trade list colours its prices against the previous close the quote brings.
    if (quote)
        show->updateQuote(show->security());
    if (ticks)
        show->updateTicks(show->security());
}

void MultiMarketShowWidget::slotRemoveWindow(int id)
{
    SingleStockShow *show = cards.value(id, nullptr);
    if (!show || ui.horizontalLayout->indexOf(show) < 0)
        return;
    ui.horizontalLayout->removeWidget(show);
    const QPoint at = show->mapToGlobal(QPoint(0, 0));
    show->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    show->setMinimumSize(310, 500);
    show->setMaximumWidth(821);
    show->move(at);
    show->show();
}

void MultiMarketShowWidget::slotAddWindow(int id)
{
    SingleStockShow *show = cards.value(id, nullptr);
    if (!show || ui.horizontalLayout->indexOf(show) >= 0)
        return;
    show->setWindowFlags(Qt::FramelessWindowHint);
    ui.horizontalLayout->insertWidget(qMax(0, ui.horizontalLayout->count() - 2), show);
    show->show();
}
