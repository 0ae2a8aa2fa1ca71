/*
 * Lets the user tick positions, set a quantity for each and move them as collateral into or out of
 * credit accounts in one batch. Two structures hold the table: m_rows keeps position, tick and
 * quantity by key, and m_rowKeys lists the keys now shown, in display order. Loading merges
 * positions from the store or from query answers into both, and refreshTable() rebuilds the
 * widgets from them. The transfer button turns ticked rows into orders and opens a confirmation
 * dialog. Once confirmed, the orders go by queued signal to a sender on its own thread, which
 * spaces them out with pauses.
 */
#include "BatchCollateralWidget.h"

#include "MargindeskBackstage.h"
#include "confirm/OrderMessageWidget.h"
#include "split/SplitOrderWidget.h"

#include <CheckBoxWidget.h>
#include <ClientConfig.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableWidget.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <cstring>

namespace margindesk {

namespace {

// Passes the byte array as pointer and length. The member is taken by reference to its array, so
// its size N stays part of the type.
template <std::size_t N> void fill(char (&member)[N], const QByteArray &bytes, std::size_t bound)
{
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()), bound);
}

// Builds the row key, such as A1.600000.101 for account A1. Other methods depend on this layout:
// refreshTable() cuts the account out before the first dot, slotShareRemoved() puts the same key
// together from a message, and dropVanishedCashRows() uses the part behind the account as the
// symbol.
QString keyOf(const QString &account, const TSShareEntityField &position)
{
    return account + QLatin1Char('.') + QString::fromUtf8(RecordText::toByteArray(position.securityCode))
        + QLatin1Char('.') + QString::number(int(position.marketCode));
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment alignment)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(int(alignment));
    return item;
}

} // namespace

// ---- The paced sender ----

SendThread::SendThread(QObject *parent)
    : QObject(parent)
{
}

void SendThread::setPauses(int shanghaiMs, int otherMs)
{
    m_shanghaiMs = shanghaiMs;
    m_otherMs = otherMs;
}

// Market 101 is Shanghai and has its own pause; every other market shares the second one.
int SendThread::pauseAfter(const TSSingleEntrustField &order) const
{
    return int(order.marketCode) == 101 ? m_shanghaiMs : m_otherMs;
}

// Runs on the worker thread. While a batch is under way a new one only joins the queue, and
// sendNext() reaches it later, so batches never overlap. m_running stays true through the pauses,
// which is how a waiting sender is told from an idle one.
void SendThread::slotReceiveEntrust(QList<TSSingleEntrustField> entrustList)
{
    m_batches.push_back(entrustList);
    if (m_running)
        return;
    // A child object must be made on the thread its parent lives in, and the sender has been moved
    // to the worker by the time this slot runs.
    if (!m_timer) { // made here, on the worker's own thread
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &SendThread::sendNext);
    }
    m_running = true;
    sendNext();
}

// Sends the next order with a quantity and arms the timer for the pause after it.
void SendThread::sendNext()
{
    // Each call sends at most one order and leaves the rest to the timer, so the thread's event
    // loop stays free during the pauses. With quantities 100, 0 and 200 the first call sends 100;
    // the next, after the pause, skips the 0 and sends 200; the third finds the batch used up,
    // reports it finished and goes on to the next batch or stops.
    while (!m_batches.empty()) {
        QList<TSSingleEntrustField> &batch = m_batches.front();
        while (m_next < batch.size()) {
            // A copy, so setting the order source leaves the queued batch untouched. m_next moves
            // on before the quantity is checked, otherwise an order with quantity 0 would be met
            // again and again.
            TSSingleEntrustField order = batch.at(m_next++);
            if (order.entrustQuantity == 0)
                continue;
            order.orderSource = TSOrderSourceEnum(1);
            VexBizLogic::GetInstance()->sendEntrustReq(order);
            const int pause = pauseAfter(order);
            emit orderSent(RecordText::toQString(order.kalOrderNo), pause);
            m_timer->start(pause);
            return;
        }
        // The reference batch ends with this call, so nothing below may use it. m_next has to
        // return to 0 before the next batch is looked at.
        m_batches.pop_front();
        m_next = 0;
        emit batchFinished();
    }
    m_running = false;
}

// Has to run on the worker thread, since it stops the timer and waits there. It sends what is left
// of the current batch with the usual pauses, and the caller is held up for that long.
void SendThread::finishRunningBatch()
{
    if (!m_running || m_batches.empty())
        return;
    // Only the batch under way is completed; those not yet begun are dropped, as a quitting loop drops them.
    while (m_batches.size() > 1)
        m_batches.pop_back();
    while (m_running) {
        // The timer is stopped so that it cannot call sendNext() a second time, and the rest of
        // its pause is waited out in a local event loop. If 120 ms of a 300 ms pause are left, the
        // wait is 120 ms. The loop ends when sendNext() clears m_running, so the pause after the
        // last order is kept as well.
        const int remaining = m_timer->isActive() ? m_timer->remainingTime() : 0;
        m_timer->stop();
        if (remaining > 0) {
            QEventLoop loop;
            QTimer::singleShot(remaining, &loop, &QEventLoop::quit);
            loop.exec();
        }
        sendNext();
    }
}

// ---- The page ----

BatchCollateralWidget::BatchCollateralWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    // A queued connection copies its arguments into an event and needs the list type registered by
    // name for that.
    qRegisterMetaType<QList<TSSingleEntrustField>>("QList<TSSingleEntrustField>");
    // Made without a parent, because an object with a parent cannot be moved to another thread.
    // The destructor therefore has to delete it.
    m_sender = new SendThread;
    m_senderThread = new QThread;
    m_senderThread->setObjectName(QStringLiteral("collateralSender"));
    m_sender->moveToThread(m_senderThread);
    connect(
        this, &BatchCollateralWidget::sigSendEntrust, m_sender, &SendThread::slotReceiveEntrust, Qt::QueuedConnection);
    m_senderThread->start(QThread::InheritPriority);
    initWidget();
}

// Destruction can take as long as the remaining orders and their pauses. Posted events are handled
// in order, so a batch emitted just before this reaches the sender ahead of the finishing call; if
// the sender is idle it is started and completed, if another batch is running it is dropped. The
// blocking call needs the worker's event loop to be running, so it must come before quit().
BatchCollateralWidget::~BatchCollateralWidget()
{
    delete m_confirmDialog;
    // The batch under way is completed, then the thread is quit and joined before the sender goes.
    QMetaObject::invokeMethod(m_sender, &SendThread::finishRunningBatch, Qt::BlockingQueuedConnection);
    m_senderThread->quit();
    m_senderThread->wait();
    delete m_sender;
    delete m_senderThread;
}

OrderMessageWidget *BatchCollateralWidget::confirmDialog() const
{
    return m_confirmDialog;
}

void BatchCollateralWidget::buildForm()
{
    setObjectName(QStringLiteral("BatchCollateralWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(544, 609);
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_7"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(9, 9, 9, 0);
    outer->addLayout(column);
    outer->addStretch();

    auto *accountBox = new QWidget(this);
    accountBox->setObjectName(QStringLiteral("widget_batchAccount"));
    auto *accountLayout = new QHBoxLayout(accountBox);
    accountLayout->setContentsMargins(1, 1, 1, 1);
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    accountLayout->addLayout(rows);
    accountLayout->addStretch();
    // Adds a caption and a combo box as one line. The widgets have no parent here; they get one
    // when the layouts are installed on their box.
    const auto addRow = [&](const QString &labelName, const QString &text, QComboBox *combo) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(text);
        label->setObjectName(labelName);
        label->setFixedWidth(70);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        combo->setFixedSize(160, 26);
        row->addWidget(label);
        row->addWidget(combo);
        rows->addLayout(row);
    };
    m_creditAccountCombo = new QComboBox;
    m_creditAccountCombo->setObjectName(QStringLiteral("comboBox_creditFundAccount"));
    addRow(QStringLiteral("label"), QStringLiteral("信用账号"), m_creditAccountCombo);
    m_fundAccountCombo = new QComboBox;
    m_fundAccountCombo->setObjectName(QStringLiteral("comboBox_fundAccount"));
    addRow(QStringLiteral("label_2"), QStringLiteral("证券账号"), m_fundAccountCombo);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(10, 8, 10, 8);
    m_transfer = new QPushButton(QStringLiteral("划入"));
    m_transfer->setObjectName(QStringLiteral("pushButton_transfer"));
    m_transfer->setFixedHeight(26);
    buttonRow->addWidget(m_transfer);
    rows->addLayout(buttonRow);
    column->addWidget(accountBox);

    auto *tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("widget_paranHeader"));
    tools->setMinimumHeight(32);
    auto *toolLayout = new QHBoxLayout(tools);
    toolLayout->setContentsMargins(6, 0, 0, 0);
    const auto button = [&](const QString &name, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(name);
        b->setMinimumSize(60, 26);
        toolLayout->addWidget(b);
        return b;
    };
    m_selectAll = button(QStringLiteral("pushButton_selectAll"), QStringLiteral("全选"));
    m_reverseSelect = button(QStringLiteral("pushButton_reverseSelect"), QStringLiteral("反选"));
    m_refresh = button(QStringLiteral("pushButton_refresh"), QStringLiteral("刷新"));
    const auto radio = [&](const QString &name, const QString &text) {
        auto *r = new QRadioButton(text);
        r->setObjectName(name);
        toolLayout->addWidget(r);
        return r;
    };
    m_zero = radio(QStringLiteral("radioButton_zero"), QStringLiteral("默认0"));
    m_half = radio(QStringLiteral("radioButton_half"), QStringLiteral("1/2当前拥股"));
    m_all = radio(QStringLiteral("radioButton_all"), QStringLiteral("全部当前拥股"));
    toolLayout->addStretch();
    column->addWidget(tools);

    m_table = new HVTableWidget(this);
    m_table->setObjectName(QStringLiteral("tableWidget_position"));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(m_table, 1);
}

// The order of the steps counts: the setting and the account relations decide which positions are
// loaded, and the table needs its columns before the combo box set-up triggers the first load.
void BatchCollateralWidget::initWidget()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("Login/isUseLocalCashPosition")))
        settings.setValue(QStringLiteral("Login/isUseLocalCashPosition"), 0);
    // The value is read as a number, so 1 switches the option on, while 0 or text that is not a
    // number switches it off.
    m_useLocalCashPosition = settings.value(QStringLiteral("Login/isUseLocalCashPosition")).toString().toInt() != 0;

    m_fundAccountCombo->setEnabled(false);
    m_creditAccountCombo->setView(new QListView(m_creditAccountCombo));
    m_transfer->setStyleSheet(
        SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("pushButtonNormalStyle")));
    initAccountRelation();
    initTable();
    m_table->setFixedWidth(552);
    initCreditAccountCombo();

    m_quantityGroup = new QButtonGroup(this);
    m_quantityGroup->setExclusive(true);
    m_quantityGroup->addButton(m_zero);
    m_quantityGroup->addButton(m_half);
    m_quantityGroup->addButton(m_all);

    // Connected after the combo box has been filled, so adding the items does not start a load for
    // each change of index.
    connect(m_creditAccountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &BatchCollateralWidget::slotComboCreditAccountChanged);
    connect(m_table, &QTableWidget::cellClicked, this, &BatchCollateralWidget::slotTableItemClicked);
    connect(m_refresh, &QPushButton::clicked, this, &BatchCollateralWidget::slotRefreshBtnClicked);
    connect(m_selectAll, &QPushButton::clicked, this, &BatchCollateralWidget::slotSelectAllBtnClicked);
    connect(m_reverseSelect, &QPushButton::clicked, this, &BatchCollateralWidget::slotReverseAllBtnClicked);
    connect(m_transfer, &QPushButton::clicked, this, &BatchCollateralWidget::slotTransferBtnClicked);
    connect(m_quantityGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
        &BatchCollateralWidget::slotRadioButtonClicked);
    connect(MargindeskBackstage::GetInstance(), &MargindeskBackstage::sigCreditCashPositionUpdate, this,
        &BatchCollateralWidget::slotCreditCashPositionChanged);
    connect(MargindeskBackstage::GetInstance(), &MargindeskBackstage::sigShareUpdate, this,
        &BatchCollateralWidget::slotShareRemoved);
}

// A credit position taken out of the store leaves the transfer-out table (side 19 lists the credit accounts' own
// positions).
void BatchCollateralWidget::slotShareRemoved(QVariantMap data)
{
    if (m_transferSide != 19 || !data.value(KEY_REMOVED).toBool())
        return;
    // Put together in the same form as the tail of keyOf(), so that it serves both as the store's
    // symbol and as part of the row key.
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    const QString symbol
        = data.value(KEY_SECURITY).toString() + QLatin1Char('.') + data.value(KEY_MARKET_CODE).toString();
    TSShareEntityField held {};
    // The store is asked again because the position may be back by the time the message arrives;
    // the row then stays with its tick and quantity.
    if (VexBusinessData::GetInstance()->GetKalShareBySymbol(account, symbol, held) == 1)
        return;
    const QString key = account + QLatin1Char('.') + symbol;
    m_rows.erase(key);
    if (m_rowKeys.removeAll(key) > 0)
        refreshTable();
}

// Keeps the link between credit and ordinary accounts in both directions. If a credit account has
// several relations, m_creditToRelative holds the last one, while m_relativeToCredit can lead from
// each ordinary account back to it.
void BatchCollateralWidget::initAccountRelation()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &credit : store->GetCreditFundAccounts()) {
        QList<TSFundAccRelationField> relations;
        store->GetFundAccRelationByFundAccount(credit, relations);
        for (const TSFundAccRelationField &relation : qAsConst(relations)) {
            const QString from = QString::fromLocal8Bit(RecordText::toByteArray(relation.FundAccount));
            const QString to = QString::fromLocal8Bit(RecordText::toByteArray(relation.RelativeFundAccount));
            m_creditToRelative[from] = to;
            m_relativeToCredit[to] = from;
        }
    }
}

// The entry for all accounts must be first, because slotComboCreditAccountChanged() takes index 0
// to mean all. The slot is called by hand since its signal is not connected yet.
void BatchCollateralWidget::initCreditAccountCombo()
{
    m_creditAccountCombo->addItem(QStringLiteral("全部"));
    m_creditAccountCombo->addItems(VexBusinessData::GetInstance()->GetCreditFundAccounts());
    m_creditAccountCombo->setCurrentIndex(0);
    slotComboCreditAccountChanged(0);
}

void BatchCollateralWidget::initTable()
{
    auto *header = new HVHorizontalHeaderView(-1, m_table);
    header->setColumnEditable(7);
    header->setColumnAlignment(1, Qt::AlignCenter);
    m_table->setHorizontalHeader(header);
    auto *delegate = new HVCommonDelegate(-1, m_table);
    delegate->setShowSelectItemColor(true);
    m_table->setItemDelegate(delegate);
    m_table->setColumnCount(8);
    m_table->verticalHeader()->setVisible(false);
    m_table->setAlternatingRowColors(true);
    // The built-in editing is off; quantities are edited through the line edit that
    // slotTableItemClicked() puts into column 7.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    // The labels go to existing columns, so the column count has to be set before.
    m_table->setHorizontalHeaderLabels({ QStringLiteral("选择"), QStringLiteral("序号"), QStringLiteral("资金账户"),
        QStringLiteral("市场"), QStringLiteral("股票代码"), QStringLiteral("股票名称"), QStringLiteral("当前拥股"),
        QStringLiteral("划转数量") });
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setColumnWidth(0, 50);
    m_table->setColumnWidth(1, 50);
    m_table->setColumnWidth(2, 120);
}

// Switches between moving in (22) and moving out (19) and loads the positions for that side. Only
// the list of shown keys is cleared: m_rows keeps ticks and quantities, and a row that comes back
// shows them again.
void BatchCollateralWidget::setTransferSide(int side)
{
    m_transferSide = side;
    m_rowKeys.clear();
    loadPositions(true);
    refreshTable();
    if (side == 22)
        m_transfer->setText(QStringLiteral("划入"));
    else if (side == 19)
        m_transfer->setText(QStringLiteral("划出"));
}

// Shows the ordinary account tied to the chosen credit account, or a placeholder if there is none.
// An index of -1 leaves that box empty. The positions come from what the store already holds,
// without a new query.
void BatchCollateralWidget::slotComboCreditAccountChanged(int index)
{
    m_fundAccountCombo->clear();
    if (index == 0) {
        m_fundAccountCombo->addItem(QStringLiteral("全部"));
    } else if (index > 0) {
        const auto found = m_creditToRelative.find(m_creditAccountCombo->currentText());
        m_fundAccountCombo->addItem(found != m_creditToRelative.end() ? found->second : QStringLiteral("无"));
    }
    m_fundAccountCombo->setCurrentIndex(0);
    m_rowKeys.clear();
    loadPositions(false);
    refreshTable();
}

// For side 22 the rows are holdings of the ordinary accounts tied to the chosen credit accounts,
// and a credit account without a relation adds nothing. For side 19 they are the credit accounts'
// own holdings. Callers clear m_rowKeys first. With query set, cash positions are requested here
// and their rows appear later, through slotCreditCashPositionChanged().
void BatchCollateralWidget::loadPositions(bool query)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const bool all = m_creditAccountCombo->currentText() == QStringLiteral("全部");
    if (m_transferSide == 22) {
        QStringList ordinary;
        const QStringList credits
            = all ? store->GetCreditFundAccounts() : QStringList { m_creditAccountCombo->currentText() };
        for (const QString &credit : credits) {
            const auto found = m_creditToRelative.find(credit);
            if (found != m_creditToRelative.end())
                ordinary << found->second;
        }
        const QStringList loggedIn = store->GetFundAccounts();
        for (const QString &account : qAsConst(ordinary)) {
            // An ordinary account's own positions are used only if the setting allows it and the
            // account is among the store's fund accounts. Otherwise its holdings are obtained by
            // way of its credit account.
            if (m_useLocalCashPosition && loggedIn.contains(account)) {
                loadSharePositions(account);
            } else {
                const QString credit = m_relativeToCredit[account];
                if (query)
                    queryCreditCashPosition(credit);
                else
                    loadCreditCashPositions(credit);
            }
        }
    } else if (m_transferSide == 19) {
        const QStringList credits
            = all ? store->GetCreditFundAccounts() : QStringList { m_creditAccountCombo->currentText() };
        for (const QString &credit : credits)
            loadSharePositions(credit);
    }
}

// Requests the cash positions behind one credit account. The sequence number travels with the
// request as text and is remembered, so that slotCreditCashPositionChanged() can tell an answer to
// this page from other updates. The record is zeroed first, as only some of its fields are filled.
void BatchCollateralWidget::queryCreditCashPosition(const QString &creditAccount)
{
    TSQueryStockField query;
    std::memset(&query, 0, sizeof query);
    const quint64 seq = VexComUtils::GetInstance()->GetClientSeqID();
    fill(query.requestParams.clientSeqId, QByteArray::number(seq), 31);
    fill(query.requestParams.custId, creditAccount.toUtf8(), 15);
    const TSTradingUserInfoField user = VexBusinessData::GetInstance()->GetLoginAccount();
    fill(query.requestParams.traderName, RecordText::toByteArray(user.UserName), 63);
    fill(query.requestParams.fundAccount, creditAccount.toUtf8(), 63);
    VexBizLogic::GetInstance()->sendQueryCreditCashStockReq(query);
    m_pendingQueryIds << seq;
}

// Replaces the position and leaves the user's input alone: a ticked row with quantity 300 keeps
// both when its holding changes from 1000 to 800.
void BatchCollateralWidget::merge(const QString &key, const TSShareEntityField &position)
{
    CollateralRow &row = m_rows[key]; // a new row starts unticked with quantity 0
    row.position = position;
}

// Takes the positions the store holds for a credit account but keys them by the related ordinary
// account, which is also what the account column shows. Keys already listed are not added twice,
// and sorting groups the rows by account and then by security code.
void BatchCollateralWidget::loadCreditCashPositions(const QString &creditAccount)
{
    QList<TSShareEntityField> positions;
    VexBusinessData::GetInstance()->GetKalCreditCashPositionByAccount(creditAccount, positions);
    const auto relative = m_creditToRelative.find(creditAccount);
    const QString account = relative != m_creditToRelative.end() ? relative->second : QString();
    for (const TSShareEntityField &position : qAsConst(positions)) {
        const QString key = keyOf(account, position);
        merge(key, position);
        if (!m_rowKeys.contains(key))
            m_rowKeys << key;
    }
    std::sort(m_rowKeys.begin(), m_rowKeys.end());
}

// Appends keys without looking for duplicates, so it relies on the caller having emptied m_rowKeys
// beforehand. The rows keep the order in which the store returns the positions.
void BatchCollateralWidget::loadSharePositions(const QString &account)
{
    QList<TSShareEntityField> positions;
    VexBusinessData::GetInstance()->GetKalShareByAccount(account, positions);
    for (const TSShareEntityField &position : qAsConst(positions)) {
        const QString key = keyOf(account, position);
        merge(key, position);
        m_rowKeys << key;
    }
}

// Rows taken from a credit account's cash positions that the store no longer holds (the login's answer took
// them out) leave the table, ticks and quantities with them, as a vanished position leaves every other view.
bool BatchCollateralWidget::dropVanishedCashRows(const QString &creditAccount)
{
    if (m_transferSide != 22)
        return false;
    VexBusinessData *store = VexBusinessData::GetInstance();
    const auto relative = m_creditToRelative.find(creditAccount);
    const QString account = relative != m_creditToRelative.end() ? relative->second : QString();
    if (m_useLocalCashPosition && store->GetFundAccounts().contains(account))
        return false; // these rows are the ordinary account's own positions
    // The dot belongs to the prefix: without it account A1 would also match the rows of A12.
    const QString prefix = account + QLatin1Char('.');
    bool dropped = false;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        TSShareEntityField held {};
        if (!it->first.startsWith(prefix)
            || store->GetKalCreditCashPositionBySymbol(creditAccount, it->first.mid(prefix.size()), held) == 1) {
            ++it;
            continue;
        }
        // The key leaves the shown list before the map entry goes, because it->first is part of
        // that entry. Rows that are not shown are erased too, but only a shown one makes the
        // caller redraw the table.
        dropped |= m_rowKeys.removeAll(it->first) > 0;
        it = m_rows.erase(it);
    }
    return dropped;
}

// Handles cash position updates, whether asked for by this page or not. Vanished rows are removed
// in either case, but new rows and changed holdings are taken over only if the sequence number is
// one this page is waiting for.
void BatchCollateralWidget::slotCreditCashPositionChanged(QVariantMap data)
{
    bool ok = false;
    quint64 seq = data.value(KEY_CLIENT_SEQ_ID).toString().toULongLong(&ok);
    if (!ok)
        seq = 0;
    const QString credit = data.value(KEY_FUND_ACCOUNT).toString();
    const bool dropped = dropVanishedCashRows(credit);
    if (!m_pendingQueryIds.contains(seq)) {
        if (dropped)
            refreshTable();
        return;
    }
    QList<TSShareEntityField> positions;
    VexBusinessData::GetInstance()->GetKalCreditCashPositionByAccount(credit, positions);
    const auto relative = m_creditToRelative.find(credit);
    const QString account = relative != m_creditToRelative.end() ? relative->second : QString();
    // An answer can arrive after the user has chosen another account. Its positions are still
    // merged into m_rows, but their keys are listed only if the combo box stands on all accounts
    // or on this one.
    const bool shown = m_creditAccountCombo->currentText() == QStringLiteral("全部")
        || m_creditAccountCombo->currentText() == credit;
    for (const TSShareEntityField &position : qAsConst(positions)) {
        const QString key = keyOf(account, position);
        merge(key, position);
        if (shown && !m_rowKeys.contains(key))
            m_rowKeys << key;
    }
    if (shown)
        std::sort(m_rowKeys.begin(), m_rowKeys.end());
    // Each query is answered once; a later update with the same number is treated as one that was
    // not asked for.
    m_pendingQueryIds.removeAll(seq);
    refreshTable();
}

// Rebuilds the whole table from m_rowKeys and m_rows. Table row i always stands for
// m_rowKeys.at(i), and the check boxes and the quantity editor rely on that, so this has to follow
// each change to the key list.
void BatchCollateralWidget::refreshTable()
{
    // Going through 0 rows discards the old items, check boxes and any open quantity editor, so
    // none is left with an outdated row number.
    m_table->setRowCount(0);
    m_table->setRowCount(m_rowKeys.size());
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (int i = 0; i < m_rowKeys.size(); ++i) {
        const QString &key = m_rowKeys.at(i);
        const CollateralRow &row = m_rows[key];
        const int market = int(row.position.marketCode);
        const QString code = QString::fromUtf8(RecordText::toByteArray(row.position.securityCode));
        m_table->setItem(i, 0, new QTableWidgetItem);
        // The box carries its row number and reports it with each change. Its state is set before
        // the signal is connected, so building the table does not call the slot.
        auto *box = new CheckBoxWidget(i);
        box->setChecked(row.ticked);
        connect(box, &CheckBoxWidget::checkStatusChanged, this, &BatchCollateralWidget::slotCheckBoxStageChanged);
        m_table->setCellWidget(i, 0, box);
        m_table->setItem(i, 1, cell(QString::number(i + 1), Qt::AlignHCenter | Qt::AlignVCenter));
        m_table->setItem(i, 2, cell(key.section(QLatin1Char('.'), 0, 0), Qt::AlignLeft | Qt::AlignVCenter));
        const QString marketText = market == 101 ? QStringLiteral("上海")
            : market == 102                      ? QStringLiteral("深圳")
                                                 : QString();
        m_table->setItem(i, 3, cell(marketText, Qt::AlignLeft | Qt::AlignVCenter));
        m_table->setItem(i, 4, cell(code, Qt::AlignLeft | Qt::AlignVCenter));
        TSMdcSecurityInfoField info {};
        // A security the store does not know gets an empty name; the row itself remains usable.
        const QString name = store->GetSecurityInfoByID(code + QLatin1Char('.') + QString::number(market), info) == 1
            ? QString::fromUtf8(RecordText::toByteArray(info.StockName))
            : QString();
        m_table->setItem(i, 5, cell(name, Qt::AlignLeft | Qt::AlignVCenter));
        m_table->setItem(
            i, 6, cell(QString::number(qint64(row.position.totalQuantity)), Qt::AlignRight | Qt::AlignVCenter));
        m_table->setItem(i, 7, cell(QString::number(row.transferQty), Qt::AlignRight | Qt::AlignVCenter));
    }
}

// Sets the quantity of every listed row, ticked or not, and overwrites quantities typed by hand.
// Rows that are not shown keep theirs.
void BatchCollateralWidget::slotRadioButtonClicked(QAbstractButton *button)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &key : qAsConst(m_rowKeys)) {
        CollateralRow &row = m_rows[key];
        const qint64 holding = qint64(row.position.totalQuantity);
        if (button == m_all) {
            row.transferQty = holding;
        } else if (button == m_half) {
            const int market = int(row.position.marketCode);
            TSMdcSecurityInfoField info {};
            // The step to which half a holding is rounded: 100 by default, but for security type 4
            // it is 1 in Shanghai and 10 in Shenzhen.
            int unit = 100;
            if (store->GetSecurityInfoByID(QString::fromUtf8(RecordText::toByteArray(row.position.securityCode))
                        + QLatin1Char('.') + QString::number(market),
                    info)
                    == 1
                && info.SecurityType == 4)
                unit = market == 101 ? 1 : market == 102 ? 10 : 100;
            // The cast cuts off the fraction, so the result is rounded down to a whole step. A
            // holding of 1500 with step 100 gives 750 / 100 = 7.5, then 7, then 700; a holding of
            // 250 with step 10 gives 12.5, then 12, then 120. A holding of 150 with step 100 gives
            // 0.
            row.transferQty = qint64(row.position.totalQuantity * 0.5 / unit) * unit;
        } else if (button == m_zero) {
            row.transferQty = 0;
        }
    }
    refreshTable();
}

// Opens a line edit over the quantity cell. The editor keeps its row as its object name, where
// finishQtyEdit() reads it again.
void BatchCollateralWidget::slotTableItemClicked(int row, int column)
{
    if (column != 7)
        return;
    auto *editor = new QLineEdit;
    // Up to nine digits, so the largest entry is 999999999. Signs and decimals cannot be typed,
    // and an empty field is accepted.
    editor->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^(\\d{0,9})$")), editor));
    QTableWidgetItem *item = m_table->item(row, 7);
    editor->setText(item ? item->text() : QString());
    editor->setObjectName(QString::number(row));
    // Emptied so that the old number does not show behind the editor; finishQtyEdit() writes the
    // new text back.
    if (item)
        item->setText(QString());
    m_table->setCellWidget(row, 7, editor);
    editor->setFocus(Qt::OtherFocusReason);
    editor->end(false);
    connect(editor, &QLineEdit::editingFinished, this, [this, editor] { finishQtyEdit(editor); });
}

void BatchCollateralWidget::slotQtyLineEditFinished()
{
    finishQtyEdit(qobject_cast<QLineEdit *>(sender()));
}

// Stores the typed quantity in the row and closes the editor. An empty field converts to 0, and
// the sender skips orders with quantity 0. If the row number no longer fits the list, nothing is
// stored.
void BatchCollateralWidget::finishQtyEdit(QLineEdit *editor)
{
    if (!editor)
        return;
    bool ok = false;
    const int row = editor->objectName().toInt(&ok);
    if (!ok || row < 0 || row >= m_rowKeys.size())
        return;
    const auto found = m_rows.find(m_rowKeys.at(row));
    if (found != m_rows.end())
        found->second.transferQty = editor->text().toLongLong();
    if (QTableWidgetItem *item = m_table->item(row, 7))
        item->setText(editor->text());
    // The view releases the editor with deleteLater: it is still inside its own signal here.
    disconnect(editor, nullptr, this, nullptr);
    // The connection is cut before this line because removing the editor can take its focus away,
    // and editingFinished would then call this method again.
    m_table->removeCellWidget(row, 7);
}

void BatchCollateralWidget::slotCheckBoxStageChanged(int row, int state)
{
    // The row number comes from the check box, so it is checked against the current list before it
    // is used as an index.
    if (row < 0 || row >= m_rowKeys.size())
        return;
    const auto found = m_rows.find(m_rowKeys.at(row));
    if (found != m_rows.end())
        found->second.ticked = state != 0;
}

// The row is updated before its box. If the box then reports the change,
// slotCheckBoxStageChanged() writes the same value again and does no harm.
void BatchCollateralWidget::slotSelectAllBtnClicked()
{
    for (int i = 0; i < m_rowKeys.size(); ++i) {
        m_rows[m_rowKeys.at(i)].ticked = true;
        if (auto *box = qobject_cast<CheckBoxWidget *>(m_table->cellWidget(i, 0)))
            box->setChecked(true);
    }
}

void BatchCollateralWidget::slotReverseAllBtnClicked()
{
    for (int i = 0; i < m_rowKeys.size(); ++i) {
        // The new state is stored first and the box is set from it, so a signal from the box
        // cannot flip the row back.
        CollateralRow &row = m_rows[m_rowKeys.at(i)];
        row.ticked = !row.ticked;
        if (auto *box = qobject_cast<CheckBoxWidget *>(m_table->cellWidget(i, 0)))
            box->setChecked(row.ticked);
    }
}

void BatchCollateralWidget::slotRefreshBtnClicked()
{
    if (QAbstractButton *checked = m_quantityGroup->checkedButton()) {
        // An exclusive group does not let its checked button be switched off, so exclusivity is
        // lifted for a moment. Afterwards no preset is marked, while the quantities in m_rows stay
        // as they were.
        m_quantityGroup->setExclusive(false);
        checked->setChecked(false);
        m_quantityGroup->setExclusive(true);
    }
    m_rowKeys.clear();
    loadPositions(true);
    refreshTable();
}

// Fills one order for the given credit account. The caller must hand in a zeroed record, since
// fields not named here are left alone.
void BatchCollateralWidget::fillEntrust(
    const QString &account, const TSShareEntityField &position, qint64 quantity, TSSingleEntrustField &entrust)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    // The order gets a number of its own here, and the sender reports the same number in
    // orderSent.
    fill(entrust.kalOrderNo, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()), 63);
    const QByteArray accountBytes = account.toLocal8Bit();
    fill(entrust.requestParams.custId, accountBytes, 15);
    fill(entrust.requestParams.fundAccount, accountBytes, 63);
    fill(entrust.requestParams.traderName, RecordText::toByteArray(store->GetLoginAccount().UserName), 63);
    // The first stock account for the position's market is used. If there is none, the field stays
    // as the caller zeroed it.
    const QList<TSStockAccountField> stockAccounts = store->GetStockAccounts(account, int(position.marketCode));
    if (!stockAccounts.isEmpty())
        fill(entrust.requestParams.stockAcc, RecordText::toByteArray(stockAccounts.first().StockAccount), 63);
    entrust.businessType = TSBusinessTypeEnum(99);
    fill(entrust.securityCode, RecordText::toByteArray(position.securityCode), 15);
    entrust.marketCode = position.marketCode;
    entrust.side = TSSideEnum(m_transferSide);
    entrust.entrustQuantity = double(quantity);
    entrust.orderType = TSOrderTypeEnum(1);
}

void BatchCollateralWidget::slotTransferBtnClicked()
{
    // One confirmation at a time: further clicks do nothing until onConfirmClosed() has cleared
    // the pointer.
    if (m_confirmDialog)
        return;
    QList<TSSingleEntrustField> orders;
    QStringList leftOut;
    for (const QString &key : qAsConst(m_rowKeys)) {
        const CollateralRow &row = m_rows[key];
        if (!row.ticked)
            continue;
        QString account;
        // Both directions are booked on the credit account. When moving in, the position belongs
        // to the ordinary account and the credit account is looked up from it; when moving out,
        // the position's own account already is the credit account.
        if (m_transferSide == 22) {
            const auto found
                = m_relativeToCredit.find(QString::fromLocal8Bit(RecordText::toByteArray(row.position.fundAccount)));
            if (found != m_relativeToCredit.end())
                account = found->second;
        } else if (m_transferSide == 19) {
            account = QString::fromLocal8Bit(RecordText::toByteArray(row.position.fundAccount));
        }
        // An order without its credit account would be refused or, worse, land on the wrong account.
        if (account.isEmpty()) {
            leftOut << key;
            continue;
        }
        TSSingleEntrustField order;
        std::memset(&order, 0, sizeof order);
        fillEntrust(account, row.position, row.transferQty, order);
        orders << order;
    }
    m_lastWarning.clear();
    if (!leftOut.isEmpty()) {
        // The warning names the rows left out by their keys, and the remaining orders still go on
        // to the confirmation.
        m_lastWarning = QStringLiteral("以下持仓没有对应的信用账号，不会划转：\n") + leftOut.join(QLatin1Char('\n'));
        qWarning().noquote() << "collateral rows without a credit account left out:" << leftOut.join(QLatin1Char(','));
        HVMessageBox::information(this, QStringLiteral("提示"), m_lastWarning, 3, 0);
    }
    m_confirmDialog = new OrderMessageWidget(orders, true, this);
    // Queued: the dialog's notification returns before the dialog is closed and released.
    connect(
        m_confirmDialog, &OrderMessageWidget::orderClose, this, [this, orders] { onConfirmClosed(orders); },
        Qt::QueuedConnection);
    m_confirmDialog->show();
}

// Sends the orders if the user confirmed, then gets rid of the dialog. The list was captured when
// the dialog opened, so changes made to the table since then do not affect it. A repeated close
// notification finds no dialog and returns, so the batch is not sent twice.
void BatchCollateralWidget::onConfirmClosed(const QList<TSSingleEntrustField> &orders)
{
    OrderMessageWidget *dialog = m_confirmDialog;
    if (!dialog)
        return;
    if (dialog->isCommitted())
        emit sigSendEntrust(orders);
    // Cleared before close(), so that the page no longer refers to a dialog on its way out and the
    // transfer button works again. The deletion itself waits for the event loop.
    m_confirmDialog = nullptr;
    dialog->close();
    dialog->deleteLater();
}

} // namespace margindesk
