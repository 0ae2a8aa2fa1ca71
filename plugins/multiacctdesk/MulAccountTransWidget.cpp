#include "MulAccountTransWidget.h"

#include "DistributeNumberSearchForm.h"
#include "LeftGuideWidget.h"
#include "LottertSearchForm.h"
#include "MulAccountTradeSignalCenter.h"
#include "MulTransactionModel.h"
#include "NewBond.h"
#include "NewStock.h"
#include "ParamSettingWidget1.h"
#include "SignalCenter.h"
#include "SplitOrderWidget.h"

#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace multiacctdesk {

MulAccountTransWidget::MulAccountTransWidget(QWidget *parent)
    : QWidget(parent)
    , m_overview(std::make_unique<MulTransactionModel>())
{
    setObjectName(QStringLiteral("MulAccountTransWidget"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter_3"));
    layout->addWidget(splitter);
    m_guide = new LeftGuideWidget(splitter);
    m_guide->setObjectName(QStringLiteral("widget_leftGuide"));
    m_guide->setMinimumWidth(24);
    m_guide->setMaximumWidth(180);
    m_guide->setContextMenuPolicy(Qt::NoContextMenu);
    m_stack = new QStackedWidget(splitter);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setMinimumWidth(100);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 142, 1000 });

    m_tradePage = new QWidget(m_stack);
    m_tradePage->setObjectName(QStringLiteral("pageTrade"));
    auto *trade = new QVBoxLayout(m_tradePage);
    trade->setSpacing(0);
    trade->setContentsMargins(0, 0, 0, 0);
    m_params = new ParamSettingWidget1(m_tradePage);
    m_params->setObjectName(QStringLiteral("widget_setting"));
    m_split = new SplitOrderWidget(m_tradePage);
    m_split->setObjectName(QStringLiteral("widget_splitOrder"));
    m_split->setSide(1);
    trade->addWidget(m_params);
    trade->addWidget(m_split, 1);
    m_overviewTable = new HVTableView(m_tradePage);
    m_overviewTable->setObjectName(QStringLiteral("mulTransactionTableView"));
    m_overviewTable->setFont(QFont(QStringLiteral("宋体")));
    m_overviewTable->setMouseTracking(true);
    m_overviewTable->setFocusPolicy(Qt::NoFocus);
    m_overviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_overviewTable->setAlternatingRowColors(true);
    m_overviewTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_overviewTable->setShowGrid(false);
    m_overviewTable->setModel(m_overview.get());
    auto *header = new HVHorizontalHeaderView(true, -1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column : { 0, 2, 3 })
        header->setColumnAlignment(column, Qt::AlignCenter);
    for (int column = 4; column <= 13; ++column)
        header->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    m_overviewTable->setHorizontalHeader(header);
    m_overviewTable->setItemDelegate(new MulTransactionDelegate(m_overviewTable));
    for (int column = 0; column < 17; ++column)
        m_overviewTable->setColumnWidth(column, column == 0 || column == 2 || column == 3 || column == 16 ? 120 : 150);
    header->setStretchLastSection(true);
    m_overviewTable->verticalHeader()->hide();
    m_overviewTable->verticalHeader()->setMinimumSectionSize(35);
    m_overviewTable->verticalHeader()->setDefaultSectionSize(35);
    trade->addWidget(m_overviewTable, 1);
    m_stack->addWidget(m_tradePage);
    m_stack->setCurrentIndex(0);

    connect(m_guide, &LeftGuideWidget::sigItemClicked, this, &MulAccountTransWidget::slotGuideTypeChanged);
    connect(MulAccountTradeSignalCenter::GetInstance(), &MulAccountTradeSignalCenter::sigQueryFund, this,
        &MulAccountTransWidget::slotQueryFund);
}

MulAccountTransWidget::~MulAccountTransWidget()
{
    // The view goes before the model it shows.
    delete m_overviewTable;
}

void MulAccountTransWidget::reloadAccounts()
{
    m_overview->reloadRows();
    m_split->reloadFundAccounts();
}

void MulAccountTransWidget::slotGuideTypeChanged(int type)
{
    SignalCenter *hub = SignalCenter::GetInstance();
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 12:
        m_stack->setCurrentWidget(m_tradePage);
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
    m_split->refreshMaxOrderQty();
}

} // namespace multiacctdesk
