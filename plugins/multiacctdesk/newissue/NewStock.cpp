/*
 * Builds the new-stock page and the quota table model at its top, and turns button presses,
 * account choices and logins into signals on SignalCenter. Requests leave through that hub, and
 * published quotas come back through it into StockFundAccountModel, while the account list is read
 * from VexBusinessData. The same list feeds both the account box and the quota rows, so the
 * constructor and the login slot update the two together. The box is refilled only while its
 * change signal is unconnected, which keeps a refill from looking like a choice by the user.
 */
#include "NewStock.h"

#include "IssueInfoTable.h"
#include "MulAccountTradeSignalCenter.h"
#include "SignalCenter.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <MessageIdentifiers.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace multiacctdesk {

Qt::CursorShape issueCursorShape(int type)
{
    switch (type) {
    case 1:
        return Qt::PointingHandCursor;
    case 2:
        return Qt::ForbiddenCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The old text is read before clear() wipes it and is then looked up among the new items. With
// accounts A and B and B chosen, the items are 全部, A, B and index 2 is restored. If B has gone,
// findText gives -1 and the box stays on 全部, which became current as the first item added to an
// empty box.
void refillIssueAccounts(QComboBox *combo, const QStringList &accounts)
{
    const QString current = combo->currentText();
    combo->clear();
    combo->addItem(QStringLiteral("全部"));
    combo->addItems(accounts);
    if (!current.isEmpty()) {
        const int found = combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            combo->setCurrentIndex(found);
    }
}

// ---- Quota table ---------------------------------------------------------------------------------------------

StockFundAccountModel::StockFundAccountModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("资金账户"), QStringLiteral("沪市额度（股）"), QStringLiteral("深市额度（股）"),
        QStringLiteral("科创板额度（股）"), QString() }
{
    // The model listens to the hub itself, so the page has no slot that passes quotas on. Qt drops
    // the connection when the model is destroyed.
    connect(SignalCenter::GetInstance(), &SignalCenter::signalUpdateFundAccount, this,
        &StockFundAccountModel::slotUpdateFundAccount);
}

// Replaces the rows but leaves m_mapInfo alone, so an account that stays in the list keeps the
// quotas it already shows.
void StockFundAccountModel::setFundAccounts(const QStringList &fundAccounts)
{
    beginResetModel();
    m_fundAccounts = fundAccounts;
    endResetModel();
}

// Merges instead of replacing: if A is stored and an update brings only B, A keeps its earlier
// figures. Entries for accounts outside m_fundAccounts are stored too and show up once
// setFundAccounts lists them. The reset makes the view read every cell again.
void StockFundAccountModel::slotUpdateFundAccount(QMap<QString, StockFundAccountInfo> info)
{
    beginResetModel();
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        m_mapInfo.insert(it.key(), it.value());
    endResetModel();
}

int StockFundAccountModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent must report 0; columnCount follows the same
    // rule.
    return parent.isValid() ? 0 : m_fundAccounts.size();
}

int StockFundAccountModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant StockFundAccountModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_fundAccounts.size())
        return QVariant();
    const QString &account = m_fundAccounts.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        // value() gives a default record for an account with no entry, so its three quotas read 0
        // and the map does not grow. Column 4 has no value and no title.
        const StockFundAccountInfo info = m_mapInfo.value(account);
        switch (column) {
        case 0:
            return account;
        case 1:
            return info.shQuota;
        case 2:
            return info.szQuota;
        case 3:
            return info.starQuota;
        default:
            return QVariant();
        }
    }
    case Qt::TextAlignmentRole:
        // Matches the header set up by the page: the quotas in columns 1 to 3 are right-aligned,
        // the account in column 0 is left-aligned.
        return column >= 1 && column <= 3 ? int(Qt::AlignRight | Qt::AlignVCenter)
                                          : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The colour is looked up on each request and not cached here, so a repaint uses whatever
        // the skin then returns.
        return QColor(SkinChangeInterface::getInstance()->getSkinValue(
            column == 0 ? QStringLiteral("MulTransactionModel_FUNDACCOUNT") : QStringLiteral("basicFontColor")));
    default:
        return QVariant();
    }
}

QVariant StockFundAccountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- Page ----------------------------------------------------------------------------------------------------

NewStock::NewStock(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NewStock"));
    resize(1073, 662);
    setMinimumSize(600, 400);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    outer->addWidget(splitter);

    m_fundTable = new HVTableView(splitter);
    m_fundTable->setObjectName(QStringLiteral("tableView_fundaccount"));
    m_fundTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fundTable->setMinimumSize(0, 0);
    QFont song(QStringLiteral("宋体"));
    m_fundTable->setFont(song);
    m_fundTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_fundTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fundTable->setAlternatingRowColors(true);
    m_fundTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_fundTable->setShowGrid(false);
    m_fundTable->verticalHeader()->setMinimumSectionSize(25);

    auto *bottom = new QWidget(splitter);
    bottom->setObjectName(QStringLiteral("widget_bottom_nsp"));
    bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("verticalLayout"));
    bottomLayout->setSpacing(0);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QWidget(bottom);
    tools->setObjectName(QStringLiteral("widget"));
    auto *toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    toolsLayout->setSpacing(20);
    toolsLayout->setContentsMargins(10, 10, 10, 10);
    auto *group = new QGroupBox(tools);
    group->setObjectName(QStringLiteral("groupbox_choose"));
    group->setStyleSheet(QStringLiteral("border:none;"));
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    groupLayout->setSpacing(0);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout"));
    inner->setSpacing(10);
    groupLayout->addLayout(inner);
    auto *label = new QLabel(QStringLiteral("资金账户"), group);
    label->setObjectName(QStringLiteral("label_fundAccount"));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    label->setMinimumSize(50, 30);
    inner->addWidget(label);
    m_combo = new QComboBox(group);
    m_combo->setObjectName(QStringLiteral("comboBox_fund"));
    m_combo->setFixedSize(140, 26);
    m_combo->setView(new QListView(m_combo));
    inner->addWidget(m_combo);
    m_refresh = new QPushButton(QStringLiteral("额度刷新"), group);
    m_refresh->setObjectName(QStringLiteral("pushButton_updateAmount_NS"));
    m_refresh->setFixedSize(86, 26);
    inner->addWidget(m_refresh);
    m_purchase = new QPushButton(QStringLiteral("申购"), group);
    m_purchase->setObjectName(QStringLiteral("pushButton_purchase_NS"));
    m_purchase->setFixedSize(58, 26);
    inner->addWidget(m_purchase);
    toolsLayout->addWidget(group);
    toolsLayout->addStretch(1);
    bottomLayout->addWidget(tools);
    m_stockTable = new HVTableView(bottom);
    m_stockTable->setObjectName(QStringLiteral("tableView_stock"));
    m_stockTable->setMinimumSize(0, 0);
    QFont bold(QStringLiteral("宋体"));
    bold.setWeight(75);
    m_stockTable->setFont(bold);
    m_stockTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_stockTable->setAlternatingRowColors(true);
    m_stockTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_stockTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_stockTable->setShowGrid(false);
    bottomLayout->addWidget(m_stockTable);

    // These connections use pointers, not object names, so the renaming just below does not affect
    // them.
    connect(m_refresh, &QPushButton::clicked, this, &NewStock::on_pushButton_updateAmount_NS_clicked);
    connect(m_purchase, &QPushButton::clicked, this, &NewStock::on_pushButton_purchase_NS_clicked);
    // The skin styles the buttons by these names.
    m_refresh->setObjectName(QStringLiteral("btnCommon"));
    m_purchase->setObjectName(QStringLiteral("btnCommon1"));

    const QStringList accounts = VexBusinessData::GetInstance()->GetIPOFundAccounts();
    // Filled before connectCombo(), so adding the first item, which changes the current index,
    // does not send a filter change while the models do not exist yet.
    refillIssueAccounts(m_combo, accounts);
    connectCombo();

    m_fundHeader = new HVHorizontalHeaderView(-1, nullptr);
    m_fundHeader->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_fundHeader->setColumnAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    m_fundDelegate = new HVCommonDelegate(-1, nullptr);
    // Models and delegates are created without a parent, and a view does not take ownership of
    // either, so the destructor has to delete them.
    m_fundAccountModel = new StockFundAccountModel(nullptr);
    m_fundAccountModel->setFundAccounts(accounts);
    m_fundTable->setModel(m_fundAccountModel);
    m_fundTable->setHorizontalHeader(m_fundHeader);
    m_fundTable->setItemDelegate(m_fundDelegate);
    m_fundHeader->setStretchLastSection(true);
    m_fundTable->verticalHeader()->hide();
    // Widths are set after the model and header are in place because they are stored in the
    // header's sections. The four columns take 100 + 3 * 150 = 550 pixels, and the untitled fifth
    // column stretches over the rest.
    const int widths[] = { 100, 150, 150, 150 };
    for (int i = 0; i < 4; ++i)
        m_fundTable->setColumnWidth(i, widths[i]);

    m_stockModel = new StockInfoModel(nullptr);
    m_stockDelegate = new StockInfoDelegate(nullptr);
    m_stockHeader = new StockInfoHeaderView(Qt::Horizontal, nullptr);
    m_stockHeader->setColumnEditable(5);
    m_stockHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_stockHeader->setColumnAlignment(1, Qt::AlignCenter);
    m_stockTable->setModel(m_stockModel);
    m_stockTable->setItemDelegate(m_stockDelegate);
    m_stockTable->setHorizontalHeader(m_stockHeader);
    m_stockHeader->setStretchLastSection(true);
    m_stockTable->verticalHeader()->hide();
    // The call without an index sets every section, so the Fixed modes of columns 0 and 1 must
    // come after it or they would be overwritten. Those two calls also need the sections to exist,
    // hence the model and header are set first. Columns 0 and 1 then stay at 25 and 60 pixels
    // while the others share the remaining width.
    m_stockHeader->setSectionResizeMode(QHeaderView::Stretch);
    m_stockHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    m_stockHeader->setSectionResizeMode(1, QHeaderView::Fixed);
    m_stockTable->setColumnWidth(0, 25);
    m_stockTable->setColumnWidth(1, 60);
    // Unlike the quota table, which has editing switched off, cells here that the model reports as
    // editable open on a double click.
    m_stockTable->setEditTriggers(QAbstractItemView::DoubleClicked);
    // Without tracking, the table would get mouse moves only while a button is held down.
    m_stockTable->setMouseTracking(true);

    connect(SignalCenter::GetInstance(), &SignalCenter::signalStockCursorChanged, this, &NewStock::slotCursorChanged);
    connect(MulAccountTradeSignalCenter::GetInstance(), &MulAccountTradeSignalCenter::sigFundAccountLogin, this,
        &NewStock::slotFundAccountLogin);
}

NewStock::~NewStock()
{
    // The views go first, and with them the header views they adopted; then the models and delegates they used.
    delete m_fundTable;
    // Deleting a child widget also removes it from its parent, so the page's own clean-up does not
    // delete the tables a second time.
    delete m_stockTable;
    delete m_fundAccountModel;
    delete m_fundDelegate;
    delete m_stockModel;
    delete m_stockDelegate;
}

// Must be called once after each refill; a second call without a disconnect would run the handler
// twice per change. Passing this as the context object ties the lambda to the page, which is what
// lets slotFundAccountLogin remove it.
void NewStock::connectCombo()
{
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int) { on_comboBox_fund_currentIndexChanged(m_combo->currentText()); });
}

void NewStock::slotCursorChanged(int type)
{
    // Sets the cursor on the whole page; child widgets without a cursor of their own inherit it.
    setCursor(issueCursorShape(type));
}

void NewStock::on_comboBox_fund_currentIndexChanged(const QString &text)
{
    SignalCenter *hub = SignalCenter::GetInstance();
    // The text goes out as shown, so receivers must expect 全部 as well as an account number. The
    // filter is announced before the tick state, so a receiver of both gets the new account first.
    emit hub->signalStockValidFundChanged(text);
    emit hub->signalSetStockAllCheckState(2, false);
}

void NewStock::on_pushButton_updateAmount_NS_clicked()
{
    SignalCenter *hub = SignalCenter::GetInstance();
    // The reset goes out before the two queries, so it is already announced when their replies
    // arrive. The replies do not return here: quotas reach the table through
    // signalUpdateFundAccount.
    emit hub->signalResetStockFirstTime();
    emit hub->signalSendQueryNewShareQuota();
    emit hub->signalSendQueryAllStockInfo(TSSecurityTypeEnum(2));
}

void NewStock::on_pushButton_purchase_NS_clicked()
{
    // Only the return value 3, one of the two button values passed in, goes ahead; any other
    // result sends nothing. The signal carries no account, code or quantity, so its receiver has
    // to supply them.
    if (HVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("是否确认申购？"), 3, 2) == 3)
        emit SignalCenter::GetInstance()->signalStockSendNewSharePurchaseModel();
}

void NewStock::slotFundAccountLogin(QVariantMap data)
{
    const QStringList accounts = VexBusinessData::GetInstance()->GetIPOFundAccounts();
    // Leaves the page untouched after a failed login or one for an account outside the
    // subscription list. A reply without an error code counts as success, since a missing value
    // converts to 0.
    if (data.value(KEY_ERROR_CODE).toInt() != 0 || !accounts.contains(data.value(KEY_FUND_ACCOUNT).toString()))
        return;
    // Removes every connection from the box to this page, the lambda included, so clearing and
    // refilling does not send filter changes. It has to be paired with the connectCombo() call
    // below, or later choices would be ignored.
    disconnect(m_combo, nullptr, this, nullptr);
    refillIssueAccounts(m_combo, accounts);
    connectCombo();
    m_fundAccountModel->setFundAccounts(accounts);
    // A newly listed account shows 0 in its quota columns until this query is answered.
    emit SignalCenter::GetInstance()->signalSendQueryNewShareQuota();
}

} // namespace multiacctdesk
