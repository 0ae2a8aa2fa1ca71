/*
 * Builds the desk's screen and wires its parts. A vertical splitter holds the entry form and the
 * row operator side by side above, and four tabs below for algo orders, positions, entrusts and
 * deals. The form and the operator talk through direct connections in both directions, while
 * changes from elsewhere reach them through the signal hub. The constructor emits no query itself;
 * the page calls initialLoad once its bus endpoint exists.
 */
#include "AlgodeskWidget.h"

#include "AlgodeskSignalCenter.h"
#include "entry/InstanceTradeOperatorWidget.h"
#include "entry/InstanceTradeWidget.h"
#include "tasks/AlgodeskEntrustReceiveThread.h"
#include "tasks/AlgodeskFilters.h"
#include "tasks/InstanceTradeManagerWidget.h"

#include <DealDetailWidget.h>
#include <EntrustDetailWidget.h>
#include <PositionDetailFilter.h>
#include <PositionDetailWidget.h>

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace algodesk {

AlgodeskWidget::AlgodeskWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AlgodeskWidget"));
    resize(878, 671);
    setMinimumSize(500, 500);
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    layout->addWidget(m_splitter);
    auto *top = new QWidget(m_splitter);
    top->setObjectName(QStringLiteral("widgetTop"));
    top->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->setMinimumSize(0, 300);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setObjectName(QStringLiteral("hLayoutTop"));
    topLayout->setSpacing(5);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(top);
    m_scroll->setObjectName(QStringLiteral("scrollArea_algoParam"));
    // With this on, the contents follow the viewport's size, so the geometry set below holds only
    // until the first layout.
    m_scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 876, 298);
    auto *entryLayout = new QVBoxLayout(contents);
    entryLayout->setObjectName(QStringLiteral("verticalLayout"));
    entryLayout->setSpacing(0);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    // The contents need their layout before this call, or the scroll area may not show them; from
    // here on the scroll area owns them.
    m_scroll->setWidget(contents);
    topLayout->addWidget(m_scroll);
    m_tabs = new QTabWidget(m_splitter);
    m_tabs->setObjectName(QStringLiteral("tabWidgetBottom"));
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Both widgets already entered the splitter when they were created as its children. Adding
    // them again moves each to the end in turn, which leaves the top part first and the tabs
    // second.
    m_splitter->addWidget(top);
    m_splitter->addWidget(m_tabs);

    // The form, the operator and the manager start as children of the desk; the layouts and the
    // tab widget become responsible for them when they are added.
    m_entry = new InstanceTradeWidget(this);
    m_scroll->setFixedWidth(300);
    m_operator = new InstanceTradeOperatorWidget(this);
    m_manager = new InstanceTradeManagerWidget(this);
    entryLayout->addWidget(m_entry);
    // The top part may shrink to 300 pixels; the form then keeps its 480 and the area scrolls
    // instead of squeezing the fields.
    m_entry->setMinimumHeight(480);
    topLayout->addWidget(m_operator);
    // The heights act as weights: with 800 pixels to share, the parts get about 440 and 360.
    m_splitter->setSizes({ 550, 450 });
    m_entry->setOperatorWidget(m_operator);

    m_positionBar = new PositionDetailFilterBar(3, nullptr, this); // the view does not own its bar
    // The addTab calls below make the tab widget the parent of this view and of the entrust and
    // deal views.
    m_positions = new PositionDetailWidget(QStringLiteral("算法交易"), 3, m_positionBar, nullptr);
    m_groups = new AlgodeskEntrustReceiveThread(this);
    m_entrustBar = new AlgodeskEntrustFilterBar(this);
    m_entrusts
        = new EntrustDetailWidget(QStringLiteral("算法交易"), new AlgodeskEntrustFilter(this), m_entrustBar, nullptr);
    m_entrusts->setColumnVisible(19, true);
    m_dealBar = new AlgodeskDealFilterBar(this);
    m_deals = new DealDetailWidget(QStringLiteral("算法交易"), new AlgodeskDealFilter(this), m_dealBar, nullptr);
    // Replaces the name given when the tabs were created, so a style sheet has to select
    // #OptTabWidget.
    m_tabs->setObjectName(QStringLiteral("OptTabWidget"));
    m_tabs->setAttribute(Qt::WA_StyledBackground, true);
    m_tabs->addTab(m_manager, QStringLiteral("算法订单"));
    m_tabs->addTab(m_positions, QStringLiteral("持仓"));
    m_tabs->addTab(m_entrusts, QStringLiteral("委托"));
    m_tabs->addTab(m_deals, QStringLiteral("成交"));

    // Only connections follow, and they need both ends to exist, so this block has to stay behind
    // the creation of the form and the operator.
    AlgodeskSignalCenter *hub = AlgodeskSignalCenter::GetInstance();
    InstanceTradeWidget *entry = m_entry;
    InstanceTradeOperatorWidget *rows = m_operator;
    connect(hub, &AlgodeskSignalCenter::showHint_management, entry, &InstanceTradeWidget::on_showHint);
    connect(hub, &AlgodeskSignalCenter::sigPortfolioInfoChanged, entry, &InstanceTradeWidget::slotPortfolioInfoChanged);
    // The operator's entrust requests and total amount end in slots of the form; in the opposite
    // direction the form's selections and amounts go to the operator, so a change to either
    // signature affects both classes.
    connect(rows, &InstanceTradeOperatorWidget::signalPiLiangXiaDan, entry, &InstanceTradeWidget::slotEntrust);
    connect(rows, &InstanceTradeOperatorWidget::signalCurrentRowEntrust, entry,
        &InstanceTradeWidget::slotCurrentRowEntrust);
    connect(rows, &InstanceTradeOperatorWidget::signalTotalAmount, entry, &InstanceTradeWidget::slotTotalAmount);
    connect(entry, &InstanceTradeWidget::signal_zijinzhanghao_indexChanged, rows,
        &InstanceTradeOperatorWidget::on_zijinzhanghao_indexChanged);
    connect(entry, &InstanceTradeWidget::signalJiaoYiZongLiangChanged, rows,
        &InstanceTradeOperatorWidget::on_jiaoyizongliang_Changed);
    connect(entry, &InstanceTradeWidget::signalChangedOrderCount, rows,
        &InstanceTradeOperatorWidget::on_shuliang_Or_jineTextChanged);
    connect(entry, &InstanceTradeWidget::signal_xuanzesuanfa_indexChanged, rows,
        &InstanceTradeOperatorWidget::on_xuanzesuanfa_indexChanged);
    connect(entry, &InstanceTradeWidget::signalWeituofangxiangChanged, rows,
        &InstanceTradeOperatorWidget::slotWeituofangxiangChanged);
    connect(entry, &InstanceTradeWidget::signalXuanzezuheCurrentIndexChanged, rows,
        &InstanceTradeOperatorWidget::on_xuanzezuhe_indexChanged);
    connect(hub, &AlgodeskSignalCenter::sigPortfolioDetailsChanged, rows,
        &InstanceTradeOperatorWidget::slotPortfolioDetailsChanged);
    connect(entry, &InstanceTradeWidget::signalLoadCsvFile, rows, &InstanceTradeOperatorWidget::slotLoadCsvFile);
}

AlgodeskWidget::~AlgodeskWidget() = default;

// Kept apart from the constructor so that the page can create the bus endpoint in between. The
// form sets up its fund accounts before the portfolio query goes out.
void AlgodeskWidget::initialLoad()
{
    m_entry->initFundAccounts();
    emit AlgodeskSignalCenter::GetInstance()->sigQueryPortfolioInfo();
}

// Any text from the host, whatever its content, triggers a fresh portfolio query; the text itself
// is just stored.
void AlgodeskWidget::slotOnSendInfoToModule(QString info)
{
    m_lastInfo = info;
    emit AlgodeskSignalCenter::GetInstance()->sigQueryPortfolioInfo();
}

} // namespace algodesk
