#include "MulAccountTransWidget.h"

#include "LeftGuideWidget.h"
#include "MulAccountTradeSignalCenter.h"
#include "account/MulTransactionModel.h"
#include "entry/TradeWidget.h"
#include "newissue/DistributeNumberSearchForm.h"
#include "newissue/LottertSearchForm.h"
#include "newissue/NewBond.h"
#include "newissue/NewStock.h"
#include "newissue/SignalCenter.h"

#include <AlgoTaskDetailFilter.h>
#include <AlgoTaskDetailWidget.h>
#include <DealDetailWidget.h>
#include <EntrustDetailFilter.h>
#include <EntrustDetailWidget.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <HVToolTips.h>
#include <PositionDetailWidget.h>
#include <TransationBackstage.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace multiacctdesk {

MulAccountTransWidget::MulAccountTransWidget(QWidget *parent)
    : QWidget(parent)
    , m_overview(std::make_unique<MulTransactionModel>())
{
    const bool algo = TransationBackstage::GetInstance()->hasMenuRight(QStringLiteral("算法交易"));
    setObjectName(QStringLiteral("MulAccountTransWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1065, 865);
    setMinimumSize(600, 400);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *outer = new QSplitter(Qt::Horizontal, this);
    outer->setObjectName(QStringLiteral("splitter_3"));
    layout->addWidget(outer);

    auto *guideManage = new QWidget(outer);
    guideManage->setObjectName(QStringLiteral("widget_guideManage"));
    guideManage->setMinimumWidth(24);
    guideManage->setMaximumWidth(182);
    auto *guideLayout = new QVBoxLayout(guideManage);
    guideLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    guideLayout->setSpacing(0);
    guideLayout->setContentsMargins(0, 0, 0, 0);
    auto *guideTitle = new QWidget(guideManage);
    guideTitle->setObjectName(QStringLiteral("widget_leftGuideTitle"));
    guideTitle->setMinimumWidth(24);
    guideTitle->setMaximumWidth(180);
    auto *titleLayout = new QHBoxLayout(guideTitle);
    titleLayout->setContentsMargins(0, 3, 6, 3);
    titleLayout->addStretch();
    auto *hide = new QToolButton(guideTitle);
    hide->setObjectName(QStringLiteral("toolButton_hide"));
    hide->setFixedSize(18, 18);
    titleLayout->addWidget(hide);
    guideLayout->addWidget(guideTitle);
    m_guide = new LeftGuideWidget(guideManage, algo);
    m_guide->setObjectName(QStringLiteral("widget_leftGuide"));
    m_guide->setMinimumWidth(24);
    m_guide->setMaximumWidth(180);
    m_guide->setContextMenuPolicy(Qt::NoContextMenu);
    guideLayout->addWidget(m_guide);
    outer->addWidget(guideManage);

    m_stack = new QStackedWidget(outer);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setMinimumWidth(100);
    outer->addWidget(m_stack);
    m_tradePage = new QWidget(m_stack);
    m_tradePage->setObjectName(QStringLiteral("pageTrade"));
    auto *tradeLayout = new QHBoxLayout(m_tradePage);
    tradeLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    tradeLayout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, m_tradePage);
    splitter->setObjectName(QStringLiteral("splitter"));
    tradeLayout->addWidget(splitter);
    const auto scrollArea = [splitter](const QString &name, const QString &contentsName, const QString &layoutName) {
        auto *area = new QScrollArea(splitter);
        area->setObjectName(name);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidgetResizable(true);
        auto *contents = new QWidget;
        contents->setObjectName(contentsName);
        auto *contentsLayout = new QVBoxLayout(contents);
        contentsLayout->setObjectName(layoutName);
        contentsLayout->setContentsMargins(0, 0, 0, 0);
        area->setWidget(contents);
        splitter->addWidget(area);
        return contentsLayout;
    };
    QVBoxLayout *left = scrollArea(
        QStringLiteral("scrollArea"), QStringLiteral("scrollAreaWidgetContents"), QStringLiteral("verticalLayout"));
    m_trade = new TradeWidget;
    m_trade->setObjectName(QStringLiteral("widget_trade"));
    left->addWidget(m_trade);
    QVBoxLayout *right = scrollArea(QStringLiteral("scrollArea_2"), QStringLiteral("scrollAreaWidgetContents_2"),
        QStringLiteral("verticalLayout_2"));
    auto *accountInfo = new QWidget;
    accountInfo->setObjectName(QStringLiteral("accountInfoWidget"));
    accountInfo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    accountInfo->setContextMenuPolicy(Qt::NoContextMenu);
    auto *infoLayout = new QVBoxLayout(accountInfo);
    infoLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    infoLayout->setContentsMargins(0, 0, 0, 0);
    auto *infoSplitter = new QSplitter(Qt::Vertical, accountInfo);
    infoSplitter->setObjectName(QStringLiteral("splitter_2"));
    infoLayout->addWidget(infoSplitter);
    right->addWidget(accountInfo);
    m_tabs = new QTabWidget(infoSplitter);
    m_tabs->setObjectName(QStringLiteral("accountInfoTab"));
    QFont tabFont = m_tabs->font();
    tabFont.setPointSize(10);
    m_tabs->setFont(tabFont);
    m_tabs->setContextMenuPolicy(Qt::NoContextMenu);
    infoSplitter->addWidget(m_tabs);
    m_overviewTable = new HVTableView(infoSplitter);
    m_overviewTable->setObjectName(QStringLiteral("mulTransactionTableView"));
    m_overviewTable->setFont(QFont(QStringLiteral("宋体")));
    m_overviewTable->setMouseTracking(true);
    m_overviewTable->setFocusPolicy(Qt::NoFocus);
    m_overviewTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_overviewTable->setFrameShadow(QFrame::Raised);
    m_overviewTable->setAutoScroll(true);
    m_overviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_overviewTable->setAlternatingRowColors(true);
    m_overviewTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_overviewTable->setShowGrid(false);
    m_overviewTable->verticalHeader()->hide();
    m_overviewTable->verticalHeader()->setMinimumSectionSize(35);
    m_overviewTable->verticalHeader()->setDefaultSectionSize(35);
    infoSplitter->addWidget(m_overviewTable);
    m_stack->addWidget(m_tradePage);
    guideTitle->hide();

    QScreen *screen = QGuiApplication::primaryScreen();
    int width = 1920;
    if (screen && screen->geometry().width() > 0 && screen->geometry().height() > 0)
        width = screen->geometry().width();
    const int guideWidth = width < 1600 ? 142 : 182;
    splitter->setSizes({ 555, width - guideWidth - 567 });
    m_trade->setMinimumWidth(555);
    infoSplitter->setSizes({ 600, 368 });
    outer->setSizes({ guideWidth, width - guideWidth - 6 });
    m_tabs->setObjectName(QStringLiteral("OptTabWidget"));
    m_tabs->setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);

    m_overviewTable->setModel(m_overview.get());
    auto *header = new HVHorizontalHeaderView(true, -1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column : { 0, 2, 3 })
        header->setColumnAlignment(column, Qt::AlignCenter);
    header->setColumnAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 4; column <= 13; ++column)
        header->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    m_overviewTable->setHorizontalHeader(header);
    m_overviewTable->setItemDelegate(new MulTransactionDelegate(m_overviewTable));
    for (int column = 0; column < 17; ++column)
        m_overviewTable->setColumnWidth(column, column == 0 || column == 2 || column == 3 || column == 16 ? 120 : 150);
    header->setStretchLastSection(true);

    m_tabs->setCurrentIndex(0);
    m_tabs->clear();
    const QString name = QStringLiteral("现货交易");
    m_positions = new PositionDetailWidget(name, 1, static_cast<QWidget *>(nullptr));
    m_orderBar = new EntrustDetailFilterBar(1, nullptr, nullptr);
    m_orders = new EntrustDetailWidget(name, 1, m_orderBar, m_tabs);
    m_deals = new DealDetailWidget(name, 1, nullptr, true, true);
    m_tabs->addTab(m_positions, QStringLiteral("持仓"));
    m_tabs->addTab(m_orders, QStringLiteral("委托"));
    m_tabs->addTab(m_deals, QStringLiteral("成交"));
    if (algo) {
        m_algoFilter = new AlgoTaskDetailFilter(1, nullptr);
        m_algoTasks = new AlgoTaskDetailWidget(
            name, static_cast<AbstractFilter *>(m_algoFilter), static_cast<QWidget *>(nullptr));
        m_tabs->addTab(m_algoTasks, QStringLiteral("算法订单"));
    }
    m_trade->setAlgoEnabled(algo);

    connect(m_guide, &LeftGuideWidget::sigItemClicked, this, &MulAccountTransWidget::slotGuideTypeChanged);
    m_stack->setCurrentIndex(0);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 3);
    connect(m_positions, &PositionDetailWidget::symbolSelected, this, &MulAccountTransWidget::slotSecurityIdSelected);
    connect(MulAccountTradeSignalCenter::GetInstance(), &MulAccountTradeSignalCenter::sigQueryFund, this,
        &MulAccountTransWidget::slotQueryFund);
}

MulAccountTransWidget::~MulAccountTransWidget()
{
    // The views go before the model and the filter they read.
    delete m_overviewTable;
    delete m_algoTasks;
    delete m_algoFilter;
}

void MulAccountTransWidget::reloadAccounts()
{
    m_overview->reloadRows();
    m_trade->reloadAccounts();
}

void MulAccountTransWidget::slotGuideTypeChanged(int type)
{
    SignalCenter *hub = SignalCenter::GetInstance();
    switch (type) {
    case 1:
    case 2:
        m_stack->setCurrentWidget(m_tradePage);
        m_trade->setCurrentPage(type - 1);
        break;
    case 3:
    case 4:
        m_stack->setCurrentWidget(m_tradePage);
        m_tabs->setCurrentIndex(1);
        break;
    case 5:
        m_stack->setCurrentWidget(m_tradePage);
        m_tabs->setCurrentIndex(2);
        break;
    case 6:
        m_stack->setCurrentWidget(m_tradePage);
        m_tabs->setCurrentIndex(0);
        break;
    case 7:
        m_stack->setCurrentWidget(m_tradePage);
        m_tabs->setCurrentIndex(3);
        break;
    case 12:
        m_stack->setCurrentWidget(m_tradePage);
        m_tabs->setCurrentIndex(1);
        m_orderBar->changeTradeSide(TSSideEnum(9));
        break;
    case 8:
        if (!m_newStock) {
            m_newStock = new NewStock(this);
            m_stack->addWidget(m_newStock);
            emit hub->signalSendQueryNewShareQuota();
            emit hub->signalSendQueryAllStockInfo(TSSecurityTypeEnum(2));
        }
        m_stack->setCurrentWidget(m_newStock);
        break;
    case 9:
        if (!m_newBond) {
            m_newBond = new NewBond(this);
            m_stack->addWidget(m_newBond);
            emit hub->signalSendQueryAllStockInfo(TSSecurityTypeEnum(4));
        }
        m_stack->setCurrentWidget(m_newBond);
        break;
    case 10:
        if (!m_distribute) {
            m_distribute = new DistributeNumberSearchForm(this);
            m_stack->addWidget(m_distribute);
            m_distribute->refresh();
        }
        m_stack->setCurrentWidget(m_distribute);
        break;
    case 11:
        if (!m_lottery) {
            m_lottery = new LottertSearchForm(this);
            m_stack->addWidget(m_lottery);
            m_lottery->refresh();
        }
        m_stack->setCurrentWidget(m_lottery);
        break;
    case 13:
        HVMessageBox::information(
            this, QStringLiteral("提示"), QStringLiteral("请转到信用交易功能的委托界面查看两融新股申购委托！"), 3, 0);
        break;
    default:
        break;
    }
}

void MulAccountTransWidget::slotQueryFund(QString)
{
    HVToolTips::popup1(
        this, QStringLiteral("现货交易"), QStringLiteral("现货交易"), QStringLiteral("账号刷新请求已发送"));
}

void MulAccountTransWidget::slotSecurityIdSelected(QString fundAccount, QString securityId, QString side, double price)
{
    m_trade->slotSecurityIdSelected(fundAccount, securityId, side, price);
    m_guide->selectSide(side);
}

} // namespace multiacctdesk
