/*
 * Lays out the new-bond subscription page and turns its clicks into signals on SignalCenter,
 * sending no trade request itself. NewPurchaseBackstage, which lives in a thread of its own, takes
 * up the refresh signals through its event queue. In the other direction, a login refills the
 * account box and a cursor signal changes the pointer. The combo's connection is cut and remade
 * around such a refill, so that filling the list does not pass for a choice by the trader.
 */
#include "NewBond.h"

#include "IssueInfoTable.h"
#include "MulAccountTradeSignalCenter.h"
#include "NewStock.h"
#include "SignalCenter.h"

#include <HVMessageBox.h>
#include <HVTableView.h>
#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace multiacctdesk {

NewBond::NewBond(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NewBond"));
    resize(887, 380);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout;
    tools->setObjectName(QStringLiteral("horizontalLayout_2"));
    tools->setSpacing(20);
    tools->setContentsMargins(10, 10, 10, 10);
    auto *inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout"));
    inner->setSpacing(10);
    auto *label = new QLabel(QStringLiteral("资金账号"), this);
    label->setObjectName(QStringLiteral("label_fundAccount"));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    inner->addWidget(label);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("comboBox_fundAccount"));
    m_combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_combo->setFixedSize(140, 26);
    m_combo->setView(new QListView(m_combo));
    inner->addWidget(m_combo);
    tools->addLayout(inner);
    auto *note = new QLabel(QStringLiteral("注：在新债申购页面下，沪市申购单位为手，深市申购单位为张。"), this);
    note->setObjectName(QStringLiteral("label_2_NB"));
    note->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    note->setContextMenuPolicy(Qt::NoContextMenu);
    tools->addWidget(note);
    tools->addStretch(1);
    auto *refresh = new QPushButton(QStringLiteral("额度刷新"), this);
    refresh->setObjectName(QStringLiteral("pushButton_updateAmount_NB"));
    refresh->setFixedSize(86, 26);
    tools->addWidget(refresh);
    auto *purchase = new QPushButton(QStringLiteral("申购"), this);
    purchase->setObjectName(QStringLiteral("pushButton_purchase_NB"));
    purchase->setFixedSize(58, 26);
    tools->addWidget(purchase);
    outer->addLayout(tools);
    m_table = new HVTableView(this);
    m_table->setObjectName(QStringLiteral("tableView_Bond"));
    m_table->setFont(QFont(QStringLiteral("宋体")));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setMouseTracking(true);
    outer->addWidget(m_table);

    connect(refresh, &QPushButton::clicked, this, &NewBond::on_pushButton_updateAmount_NB_clicked);
    connect(purchase, &QPushButton::clicked, this, &NewBond::on_pushButton_purchase_NB_clicked);
    refresh->setObjectName(QStringLiteral("btnCommon"));
    purchase->setObjectName(QStringLiteral("btnCommon1"));

    // Filled before connectCombo(), so index changes during the first fill send no account signal.
    refillIssueAccounts(m_combo, VexBusinessData::GetInstance()->GetIPOFundAccounts());
    connectCombo();

    // The view takes over neither its model nor its delegate, so both have no parent and are
    // deleted in the destructor. The header differs: setHorizontalHeader() gives it to the table.
    m_bondModel = new BondInfoModel(nullptr);
    m_bondDelegate = new BondInfoDelegate(nullptr);
    m_bondHeader = new BondInfoHeaderView(Qt::Horizontal, nullptr);
    m_bondHeader->setColumnEditable(5);
    m_bondHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_bondHeader->setColumnAlignment(1, Qt::AlignCenter);
    m_table->setModel(m_bondModel);
    m_table->setItemDelegate(m_bondDelegate);
    m_table->setHorizontalHeader(m_bondHeader);
    m_bondHeader->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    // This call sets the mode of all columns, so the two Fixed ones have to come after it; the
    // other way round they would stretch as well and ignore the widths below.
    m_bondHeader->setSectionResizeMode(QHeaderView::Stretch);
    m_bondHeader->setSectionResizeMode(0, QHeaderView::Fixed);
    m_bondHeader->setSectionResizeMode(1, QHeaderView::Fixed);
    m_table->setColumnWidth(0, 25);
    m_table->setColumnWidth(1, 60);

    connect(SignalCenter::GetInstance(), &SignalCenter::signalBondCursorChanged, this, &NewBond::slotCursorChanged);
    connect(MulAccountTradeSignalCenter::GetInstance(), &MulAccountTradeSignalCenter::sigFundAccountLogin, this,
        &NewBond::slotFundAccountLogin);
}

NewBond::~NewBond()
{
    // The view goes first, with the header view it adopted; then the model and delegate it used.
    delete m_table;
    delete m_bondModel;
    delete m_bondDelegate;
}

// The slot gets the text rather than the index. Having this page as context lets the disconnect in
// slotFundAccountLogin() remove the lambda too.
void NewBond::connectCombo()
{
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int) { on_comboBox_fundAccount_currentIndexChanged(m_combo->currentText()); });
}

void NewBond::slotCursorChanged(int type)
{
    setCursor(issueCursorShape(type));
}

void NewBond::on_comboBox_fundAccount_currentIndexChanged(const QString &text)
{
    SignalCenter *hub = SignalCenter::GetInstance();
    emit hub->signalBondValidFundChanged(text);
    emit hub->signalSetBondAllCheckState(2, false);
}

// The order matters: the first signal sets the first-time flag in NewPurchaseBackstage, and the
// query round started by the second reads and clears it, so the lists are built anew. The other
// way round, that round would keep a list already shown, with its ticks and quantities.
void NewBond::on_pushButton_updateAmount_NB_clicked()
{
    SignalCenter *hub = SignalCenter::GetInstance();
    emit hub->signalResetBondFirstTime();
    emit hub->signalSendQueryAllStockInfo(TSSecurityTypeEnum(4));
}

// Any answer but 3 sends nothing. The signal names no rows; the ticked codes reach
// NewPurchaseBackstage by another signal, signalBondSendNewSharePurchase.
void NewBond::on_pushButton_purchase_NB_clicked()
{
    if (HVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("是否确认申购？"), 3, 2) == 3)
        emit SignalCenter::GetInstance()->signalBondSendNewSharePurchaseModel();
}

// Data without an error code reads as 0 and so counts as a successful login. Failed logins and
// accounts outside the subscription list leave the box alone.
void NewBond::slotFundAccountLogin(QVariantMap data)
{
    const QStringList accounts = VexBusinessData::GetInstance()->GetIPOFundAccounts();
    if (data.value(KEY_ERROR_CODE).toInt() != 0 || !accounts.contains(data.value(KEY_FUND_ACCOUNT).toString()))
        return;
    // Without this cut, a refill that moves the index would announce an account and send a check
    // state. Reconnect once only, or the slot runs twice per change.
    disconnect(m_combo, nullptr, this, nullptr);
    refillIssueAccounts(m_combo, accounts);
    connectCombo();
}

} // namespace multiacctdesk
