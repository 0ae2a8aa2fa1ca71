/*
 * Assembles the desk page in two steps: buildForm creates and nests the widgets, then the
 * constructor sizes them, fills the tabs and wires the signals. Guide entries arrive as numbers
 * and go either to the trade widget or to a tab index, so the tab order set in the constructor is
 * shared by the two slots that switch on it. Changing the tab runs, within the same call, the slot
 * that puts a view into that tab's empty page. Picking a position sends its side to the guide and
 * its details to the trade widget.
 */
#include "MargindeskWidget.h"

#include "LeftGuideWidget.h"
#include "MargindeskBackstage.h"
#include "account/FundAccountModel.h"
#include "account/FundAccountWidget.h"
#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"
#include "credit/CreditContractWidget.h"
#include "credit/MarginSymbolWidget.h"
#include "credit/SubjectInfoWidget.h"
#include "entry/TradeWidget.h"

#include <AlgoTaskDetailFilter.h>
#include <AlgoTaskDetailWidget.h>
#include <DealDetailFilter.h>
#include <DealDetailWidget.h>
#include <EntrustDetailFilter.h>
#include <EntrustDetailWidget.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <HVToolTips.h>
#include <PositionDetailFilter.h>
#include <PositionDetailWidget.h>
#include <TransationBackstage.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace margindesk {

namespace {

const char *creditName = "信用交易";

QIcon scaledIcon(const QString &path)
{
    const QPixmap pixmap(path);
    if (pixmap.isNull()) // the images are compiled into the client program, not into every test
        return QIcon();
    return QIcon(pixmap.scaled(18, 18, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace

MargindeskWidget::MargindeskWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    m_guideTitle->hide();
    QScreen *screen = QGuiApplication::primaryScreen();
    int width = 1920;
    if (screen && screen->geometry().width() >= 1 && screen->geometry().height() >= 1)
        width = screen->geometry().width();
    // At 1920 wide the guide gets 182, the trade side 555 and the right side 1920 - 182 - 567 =
    // 1171, while the outer splitter gives 1920 - 182 - 6 = 1732 to both together. At 1366 the
    // guide drops to 142 and the right side gets 657.
    m_guideWidth = width < 1600 ? 142 : 182;
    // Stays outside the layout while the guide is shown; slotHideLeftGuide inserts and removes it.
    // A QSpacerItem is no QObject, so no parent would free it.
    m_guideSpacer = new QSpacerItem(40, 20, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_hideButton->setIcon(scaledIcon(QStringLiteral(":/resource/image/darkblue/switch_close.png")));

    m_splitter->setSizes({ 555, width - m_guideWidth - 567 });
    m_trade->setMinimumWidth(555);
    m_rightSplitter->setSizes({ 600, 207, 161 });
    m_outerSplitter->setSizes({ m_guideWidth, width - m_guideWidth - 6 });
    m_tabs->setAttribute(Qt::WA_StyledBackground);

    // The position view is built at once because its tab is current from the start: the first
    // addTab selects index 0 before currentChanged is connected, and the slot has no case for 0.
    m_position = new PositionDetailWidget(
        QString::fromUtf8(creditName), 2, new PositionDetailFilterBar(2, nullptr, nullptr), nullptr);
    m_position->setFocusPolicy(Qt::NoFocus);
    m_tabs->addTab(m_position, QStringLiteral("持仓"));
    // From here on the tab order is a contract: slotLeftGuideChanged and
    // slotTabWidgetCurrentIndexChanged address the tabs by number. A tab inserted in between would
    // put views into the wrong pages and send guide entries to the wrong tab.
    m_tabs->addTab(placeholder(QStringLiteral("orderWidget")), QStringLiteral("委托"));
    m_tabs->addTab(placeholder(QStringLiteral("dealWidget")), QStringLiteral("成交"));
    m_tabs->addTab(placeholder(QStringLiteral("financingLiabilitiesWidget")), QStringLiteral("融资负债明细"));
    m_tabs->addTab(placeholder(QStringLiteral("marginDebtWidget")), QStringLiteral("融券负债明细"));
    m_tabs->addTab(placeholder(QStringLiteral("marginSymbolWidget")), QStringLiteral("可融券清单"));
    m_tabs->addTab(placeholder(QStringLiteral("subjectInfoWidget")), QStringLiteral("标的清单"));
    // One menu right decides both the algo tab and the trade widget's algo setting. The tab goes
    // last so that without the right tabs 0 to 6 keep their numbers.
    const bool algo = TransationBackstage::GetInstance()->hasMenuRight(QStringLiteral("算法交易"));
    if (algo)
        m_tabs->addTab(placeholder(QStringLiteral("algoTaskDetailWidget")), QStringLiteral("算法订单"));
    m_trade->setAlgoEnabled(algo);
    m_splitter->setStretchFactor(0, 12);
    m_splitter->setStretchFactor(1, 1);

    connect(m_position, &PositionDetailWidget::symbolSelected, this, &MargindeskWidget::slotSymbolSelected);
    connect(m_guide, &LeftGuideWidget::sigItemClicked, this, &MargindeskWidget::slotLeftGuideChanged);
    connect(m_tabs, &QTabWidget::currentChanged, this, &MargindeskWidget::slotTabWidgetCurrentIndexChanged);

    // Neither setModel nor setItemDelegate takes ownership, so the table is passed as parent to
    // both the model and the delegate and frees them with itself.
    m_fundTable->setModel(new FundAccountModel(m_fundTable));
    auto *header = new HVHorizontalHeaderView(true, -1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column : { 0, 2, 3 })
        header->setColumnAlignment(column, Qt::AlignCenter);
    header->setColumnAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 4; column <= 13; ++column)
        header->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    m_fundTable->setHorizontalHeader(header);
    m_fundTable->setItemDelegate(new FundAccountDelegate(m_fundTable));
    m_fundTable->setFocusPolicy(Qt::NoFocus);
    // Widths are stored in the header's sections, so they are set once the model is attached and
    // this header installed; set earlier, they would size the header being replaced. Columns 4 to
    // 15 get 150 and the last gets 120, then stretches over what is left.
    const int widths[] = { 120, 150, 120, 120 };
    for (int column = 0; column < 17; ++column)
        m_fundTable->setColumnWidth(column, column < 4 ? widths[column] : column < 16 ? 150 : 120);
    header->setStretchLastSection(true);

    connect(
        MargindeskBackstage::GetInstance(), &MargindeskBackstage::sigQueryFund, this, &MargindeskWidget::slotQueryFund);
    connect(m_hideButton, &QToolButton::clicked, this, &MargindeskWidget::slotHideLeftGuide);
}

MargindeskWidget::~MargindeskWidget()
{
    // The algo view's model reads the filter until the view is gone; the filter is ours.
    delete m_algoTasks;
    delete m_algoFilter;
    // While the guide is hidden the spacer sits in the layout, which deletes its items when it
    // goes. It is taken out first, or it would be freed here and again by the layout.
    if (!m_guideShown)
        m_guideLayout->removeItem(m_guideSpacer);
    delete m_guideSpacer;
}

// Gives a tab an empty page with a borderless layout; slotTabWidgetCurrentIndexChanged fetches
// that layout through the page and adds the real view to it. The page has no parent here because
// addTab adopts it.
QWidget *MargindeskWidget::placeholder(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QHBoxLayout(page);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// Widgets made without a parent here are adopted when they are added to a splitter or set on the
// scroll area. The order of the addWidget calls matters, since the constructor's setSizes and
// setStretchFactor calls go by position.
void MargindeskWidget::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MargindeskWidget"));
    resize(887, 755);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(600, 400);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_outerSplitter = new QSplitter(Qt::Horizontal, this);
    m_outerSplitter->setObjectName(QStringLiteral("splitter_3"));
    layout->addWidget(m_outerSplitter);

    m_guideManage = new QWidget;
    m_guideManage->setObjectName(QStringLiteral("widget_guideManage"));
    m_guideManage->setMinimumSize(24, 0);
    m_guideManage->setMaximumSize(182, 16777215);
    m_guideLayout = new QVBoxLayout(m_guideManage);
    m_guideLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    m_guideLayout->setSpacing(0);
    m_guideLayout->setContentsMargins(0, 0, 0, 0);
    m_guideTitle = new QWidget(m_guideManage);
    m_guideTitle->setObjectName(QStringLiteral("widget_leftGuideTitle"));
    m_guideTitle->setMinimumSize(24, 0);
    m_guideTitle->setMaximumSize(180, 16777215);
    auto *titleLayout = new QHBoxLayout(m_guideTitle);
    titleLayout->setContentsMargins(0, 3, 6, 3);
    titleLayout->addStretch();
    m_hideButton = new QToolButton(m_guideTitle);
    m_hideButton->setObjectName(QStringLiteral("toolButton_hide"));
    m_hideButton->setFixedSize(18, 18);
    titleLayout->addWidget(m_hideButton);
    m_guideLayout->addWidget(m_guideTitle);
    m_guide = new LeftGuideWidget(m_guideManage);
    m_guide->setObjectName(QStringLiteral("widget_leftGuide"));
    m_guide->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_guide->setMinimumSize(24, 0);
    m_guide->setMaximumSize(180, 16777215);
    m_guideLayout->addWidget(m_guide);
    m_outerSplitter->addWidget(m_guideManage);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollArea_trade"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 207, 753);
    auto *contentsLayout = new QVBoxLayout(contents);
    contentsLayout->setObjectName(QStringLiteral("verticalLayout_5"));
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    m_trade = new TradeWidget(contents);
    m_trade->setObjectName(QStringLiteral("widget_trade"));
    m_trade->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_trade->setMinimumSize(100, 0);
    m_trade->setContextMenuPolicy(Qt::NoContextMenu);
    contentsLayout->addWidget(m_trade);
    // Set only after the contents have their layout; a layout added later would leave them
    // invisible.
    scroll->setWidget(contents);
    m_splitter->addWidget(scroll);

    auto *right = new QWidget;
    right->setObjectName(QStringLiteral("widget_tabWidget"));
    right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    right->setContextMenuPolicy(Qt::NoContextMenu);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    rightLayout->setSpacing(0);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightSplitter = new QSplitter(Qt::Vertical, right);
    m_rightSplitter->setObjectName(QStringLiteral("splitter_2"));
    rightLayout->addWidget(m_rightSplitter);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->setContextMenuPolicy(Qt::NoContextMenu);
    m_rightSplitter->addWidget(m_tabs);
    m_fund = new FundAccountWidget;
    m_fund->setObjectName(QStringLiteral("widget_fund"));
    m_fund->setMinimumSize(0, 65);
    m_rightSplitter->addWidget(m_fund);
    m_fundTable = new HVTableView;
    m_fundTable->setObjectName(QStringLiteral("tableView_simpleFund"));
    m_fundTable->setFocusPolicy(Qt::NoFocus);
    m_fundTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_fundTable->setFrameShadow(QFrame::Raised);
    m_fundTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fundTable->setAlternatingRowColors(true);
    m_fundTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_fundTable->setShowGrid(false);
    m_fundTable->verticalHeader()->hide();
    m_fundTable->verticalHeader()->setMinimumSectionSize(35);
    m_fundTable->verticalHeader()->setDefaultSectionSize(35);
    m_rightSplitter->addWidget(m_fundTable);
    m_splitter->addWidget(right);
    m_outerSplitter->addWidget(m_splitter);
}

// Passes only the exact side texts for buy and sell; with any other side, an empty one included,
// neither the guide nor the trade page changes.
void MargindeskWidget::slotSymbolSelected(QString fundAccount, QString symbol, QString side, double price)
{
    if (side != QStringLiteral("买入") && side != QStringLiteral("卖出"))
        return;
    m_guide->selectTradeSide(side);
    m_trade->slotSecurityIdSelected(fundAccount, symbol, side, price);
}

// Turns a guide entry's number into a target: 1 to 12 go to the trade widget, 13 to 23 to a detail
// tab. Numbers outside 1 to 23 do nothing.
void MargindeskWidget::slotLeftGuideChanged(int index)
{
    if (index >= 1 && index <= 12) {
        m_trade->setGuideItem(index);
        return;
    }
    switch (index) {
    case 13:
    case 14:
        m_tabs->setCurrentIndex(1);
        break;
    case 15:
        m_tabs->setCurrentIndex(2);
        break;
    case 16:
        m_tabs->setCurrentIndex(0);
        break;
    case 17:
    case 18:
    case 19:
    case 20:
        // Entries 17 to 20 follow the tabs in order: 17 - 14 gives tab 3, the financing debts, and
        // 20 - 14 gives tab 6, the subject list.
        m_tabs->setCurrentIndex(index - 14);
        break;
    case 21:
        if (m_tabs->count() > 7)
            m_tabs->setCurrentIndex(7);
        break;
    case 22:
    case 23:
        // The switch comes first: on the first visit it runs slotTabWidgetCurrentIndexChanged
        // directly, which creates the filter bar used next. Entry 22 then filters by side 22 and
        // entry 23 by side 9.
        m_tabs->setCurrentIndex(1);
        if (m_entrustFilterBar)
            m_entrustFilterBar->changeTradeSide(TSSideEnum(index == 22 ? 22 : 9));
        break;
    default:
        break;
    }
}

// Runs on each change of tab, including those made by setCurrentIndex. A member pointer that is
// still null marks a view not yet built, so a second visit finds the existing view. Index 0 needs
// no work.
void MargindeskWidget::slotTabWidgetCurrentIndexChanged(int index)
{
    QWidget *page = m_tabs->widget(index);
    QLayout *layout = page ? page->layout() : nullptr;
    const QString name = QString::fromUtf8(creditName);
    switch (index) {
    case 1:
        if (!m_entrust) {
            m_entrustFilterBar = new EntrustDetailFilterBar(2, nullptr, nullptr);
            m_entrust = new EntrustDetailWidget(name, 2, m_entrustFilterBar, nullptr);
            m_entrust->setObjectName(QStringLiteral("tabWidget"));
            m_entrust->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(m_entrust);
        }
        break;
    case 2:
        if (!m_deal) {
            m_deal = new DealDetailWidget(name, 2, new DealDetailFilterBar(2, false, nullptr, nullptr), nullptr);
            m_deal->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(m_deal);
        }
        break;
    case 3:
        if (!m_financing) {
            m_financing = new FinancingLiabilitiesWidget;
            layout->addWidget(m_financing);
        }
        m_financing->slotRefreshBtnClicked();
        break;
    case 4:
        if (!m_marginDebt) {
            m_marginDebt = new MarginDebtWidget;
            layout->addWidget(m_marginDebt);
        }
        m_marginDebt->slotRefreshBtnClicked();
        break;
    case 5:
        if (!m_marginSymbols) {
            m_marginSymbols = new MarginSymbolWidget;
            layout->addWidget(m_marginSymbols);
        }
        break;
    case 6:
        if (!m_subjects) {
            m_subjects = new SubjectInfoWidget;
            layout->addWidget(m_subjects);
        }
        break;
    case 7:
        // The layout is null when the algo tab was not added, because widget(7) then returns null;
        // the test keeps such a call from building a view with no page.
        if (!m_algoTasks && layout) {
            m_algoFilter = new AlgoTaskDetailFilter(2, nullptr);
            m_algoTasks = new AlgoTaskDetailWidget(
                name, static_cast<AbstractFilter *>(m_algoFilter), static_cast<QWidget *>(nullptr));
            layout->addWidget(m_algoTasks);
        }
        break;
    default:
        break;
    }
}

void MargindeskWidget::slotQueryFund(QString fundAccount)
{
    Q_UNUSED(fundAccount)
    HVToolTips::popup1(
        this, QString::fromUtf8(creditName), QString::fromUtf8(creditName), QStringLiteral("账号刷新请求已发送"));
}

void MargindeskWidget::slotHideLeftGuide()
{
    if (m_guideShown) {
        // Position 1 lies between the title and the guide. The expanding spacer takes over the
        // height the hidden guide gives up, so the title row stays at the top.
        m_guideLayout->insertItem(1, m_guideSpacer);
        m_guide->hide();
        m_guideShown = false;
        m_hideButton->setIcon(scaledIcon(QStringLiteral(":/resource/image/darkblue/switch_open.png")));
        m_guideManage->setFixedWidth(24);
    } else {
        m_guideManage->setFixedWidth(182);
        m_guide->show();
        // removeItem does not delete the spacer; it belongs to this class again and can be
        // inserted next time.
        m_guideLayout->removeItem(m_guideSpacer);
        m_guideShown = true;
        m_hideButton->setIcon(scaledIcon(QStringLiteral(":/resource/image/darkblue/switch_close.png")));
    }
}

} // namespace margindesk
