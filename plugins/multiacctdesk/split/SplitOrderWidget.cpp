/*
 * Keeps one row per spot fund account in m_rows, has a total quantity split over the rows and
 * shows the result in a table. Setters and slots store an input, calculateAllocateQty passes the
 * inputs to allocateRows, refreshTable writes the cells, and the signals announce new figures.
 * Maximum quantities come from the funds or from gateway queries: requestMaxOrderQty files a
 * sequence number in m_pending, and slotMaxOrderUpdate matches the reply against it. The cells
 * must have been built by fillTable before refreshTable runs, because it uses them without a
 * check.
 */
#include "SplitOrderWidget.h"

#include "MulAccountTradeSignalCenter.h"
#include "entry/OrderEntryRules.h"

#include <CheckBoxWidget.h>
#include <ClientConfig.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableWidget.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <SplitTableKit.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QtDebug>

#include <cmath>
#include <cstring>

namespace multiacctdesk {

namespace {

using vexentry::fillMember;
using vexentry::memberText;

// Cuts toward zero, so 250.9 becomes 250 and -0.5 becomes 0. NaN and infinity become 0, since
// converting them to an integer is undefined.
qint64 wholeShares(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Lies just below the qint64 limit of about 9.22e18, so the clamped value converts without
    // overflow.
    constexpr double bound = 9.0e18;
    return qint64(std::max(-bound, std::min(bound, std::trunc(value))));
}

} // namespace

SplitOrderWidget::SplitOrderWidget(QWidget *parent)
    : QWidget(parent)
{
    // The record has no initializer of its own. Until a security is set its market code is 0,
    // which makes rowFunds take the Shenzhen funds.
    std::memset(&m_security, 0, sizeof m_security);
    setObjectName(QStringLiteral("SplitOrderWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(412, 300);

    const vexentry::SplitTableFrame frame = vexentry::buildSplitTableFrame(this);
    m_splitType = frame.splitType;
    m_selectAll = frame.selectAll;
    m_unselectAll = frame.unselectAll;
    m_table = frame.table;
    frame.headRow->setContentsMargins(0, -1, -1, 0);

    // Read first, because reloadFundAccounts below ends in refreshTable, which formats numbers
    // with m_splitUnit.
    readSettings();
    // Filled before currentIndexChanged is connected, so that filling it does not start a
    // recalculation on a table that has no rows yet.
    vexentry::fillSplitTypes(m_splitType);
    initTable();
    connect(m_selectAll, &QPushButton::clicked, this, &SplitOrderWidget::slotSelectAllBtnClicked);
    connect(m_unselectAll, &QPushButton::clicked, this, &SplitOrderWidget::slotUnselectAllBtnClicked);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &SplitOrderWidget::slotTableItemDoubleClicked);
    connect(m_splitType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SplitOrderWidget::slotComboSplitTypeChanged);
    reloadFundAccounts();

    // Connected last, when the rows and cells exist for a push to update.
    MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
    connect(hub, &MulAccountTradeSignalCenter::signalFundUpdated, this, &SplitOrderWidget::slotUpdateFund);
    connect(hub, &MulAccountTradeSignalCenter::signalPositionUpdated, this, &SplitOrderWidget::slotUpdatePosition);
    connect(hub, &MulAccountTradeSignalCenter::sigMaxOrderUpdate, this, &SplitOrderWidget::slotMaxOrderUpdate);
}

SplitOrderWidget::~SplitOrderWidget() = default;

void SplitOrderWidget::readSettings()
{
    const EntrySettings settings = readEntrySettings();
    m_splitUnit = settings.splitUnit;
    m_reverseRepoCodes = settings.repoCodes;
}

void SplitOrderWidget::initTable()
{
    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels({ QStringLiteral("选择"), QStringLiteral("序号"), QStringLiteral("产品名称"),
        QStringLiteral("可用资金"), QStringLiteral("分配量"), QStringLiteral("可用量"), QStringLiteral("权重") });
    auto *header = new HVHorizontalHeaderView(-1, m_table);
    header->setColumnEditable(ColWeight);
    header->setColumnAlignment(ColIndex, Qt::AlignCenter);
    header->setColumnAlignment(ColProduct, Qt::AlignLeft | Qt::AlignVCenter);
    // Relies on the columns from ColFunds to ColWeight being consecutive in the enum; fillTable
    // loops over the same range.
    for (int column = ColFunds; column <= ColWeight; ++column)
        header->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    m_table->setHorizontalHeader(header);
    vexentry::styleSplitTable(m_table);
    // One width per Column value, in enum order. A column added to the enum without a width here
    // would get 0, as missing array values are zero.
    const int widths[ColumnCount] = { 50, 50, 120, 120, 120, 120, 80 };
    for (int column = 0; column < ColumnCount; ++column)
        m_table->setColumnWidth(column, widths[column]);
}

// Asks for the security in m_securityId, so that must be assigned before the call. An account
// without a position and a negative quantity both give 0.
qint64 SplitOrderWidget::positionQty(const QString &fundAccount) const
{
    TSShareEntityField share;
    std::memset(&share, 0, sizeof share);
    if (VexBusinessData::GetInstance()->GetKalShareBySymbol(fundAccount, m_securityId, share) != 1)
        return 0;
    return std::max<qint64>(0, wholeShares(share.availableQuantity));
}

// Builds the rows anew from the store, so ticks, weights and allocations return to the defaults of
// SplitAccountRow: ticked, weight 1, nothing allocated.
void SplitOrderWidget::reloadFundAccounts()
{
    m_rowOrder.clear();
    m_rows.clear();
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &fa : store->GetFundAccounts()) {
        qInfo("initWidgetData %s", qUtf8Printable(fa));
        SplitAccountRow row;
        row.fundAccount = store->GetFundAccountById(fa);
        // An account without a fund record stays in the table with zero funds.
        if (store->GetKalFundByFundAccount(fa, 0, row.fund) == 0)
            std::memset(&row.fund, 0, sizeof row.fund);
        row.availableQty = positionQty(fa);
        // An account listed twice gets one place in the order and its later data wins. Otherwise
        // m_rowOrder would be longer than m_rows, and the row count below would cut off the last
        // accounts.
        if (m_rows.find(fa) == m_rows.end())
            m_rowOrder.push_back(fa);
        m_rows[fa] = row;
    }
    m_rowCount = int(m_rows.size());
    fillTable();
}

// Creates the items and check boxes for all rows. Each column that refreshTable writes must get
// its item here, as item() returns null for an empty cell.
void SplitOrderWidget::fillTable()
{
    m_table->setRowCount(m_rowCount);
    m_checkBoxes.assign(std::size_t(m_rowCount), nullptr);
    for (int i = 0; i < m_rowCount; ++i) {
        const SplitAccountRow &row = m_rows[m_rowOrder[std::size_t(i)]];
        vexentry::putItem(m_table, i, ColCheck, QString(), Qt::AlignCenter);
        auto *box = new CheckBoxWidget(i, m_table);
        // Set before the connection, so that the initial tick does not come back through
        // slotCheckBoxStageChanged.
        box->setChecked(row.ticked);
        connect(box, &CheckBoxWidget::checkStatusChanged, this, &SplitOrderWidget::slotCheckBoxStageChanged);
        m_table->setCellWidget(i, ColCheck, box);
        m_checkBoxes[std::size_t(i)] = box;
        vexentry::putItem(m_table, i, ColIndex, QString::number(i + 1), Qt::AlignCenter);
        vexentry::putItem(
            m_table, i, ColProduct, memberText(row.fundAccount.ProductName), Qt::AlignLeft | Qt::AlignVCenter)
            ->setToolTip(m_rowOrder[std::size_t(i)]);
        for (int column = ColFunds; column <= ColWeight; ++column)
            vexentry::putItem(m_table, i, column, QString(), Qt::AlignRight | Qt::AlignVCenter);
    }
    refreshTable();
}

// Shows what m_rows holds and computes nothing. A caller that changed an input of the split runs
// calculateAllocateQty first, or the old allocation is shown.
void SplitOrderWidget::refreshTable()
{
    const int market = int(m_security.MarketCode);
    for (int i = 0; i < m_rowCount; ++i) {
        // The table keeps the store's account order while m_rows is sorted by account, so a table
        // row is always translated through m_rowOrder.
        const SplitAccountRow &row = m_rows[m_rowOrder[std::size_t(i)]];
        m_table->item(i, ColFunds)
            ->setText(VexComUtils::addSpaceToDoubleStr(QString::number(rowFunds(row, market), 'f', 2), m_splitUnit));
        m_table->item(i, ColAllocated)
            ->setText(VexComUtils::addSpaceToIntStr(QString::number(row.allocatedQty), m_splitUnit));
        QTableWidgetItem *available = m_table->item(i, ColAvailable);
        // The column has two meanings: the most the account can buy on the buy page, the quantity
        // it can sell on the sell page.
        if (m_side == 1 || m_side == 2) {
            const qint64 qty = m_side == 1 ? row.maxBuyQty : row.availableQty;
            available->setText(VexComUtils::addSpaceToIntStr(QString::number(qty), m_splitUnit));
        }
        // A refused query shows 0 with the gateway's reason.
        available->setToolTip(row.maxQtyError);
        // While a weight editor sits in the cell, its text is left alone; a push arriving during
        // typing must not write beneath it.
        if (!m_table->cellWidget(i, ColWeight))
            m_table->item(i, ColWeight)->setText(QString::number(row.weight));
    }
}

// Compares the code alone, without the market, against the list from the settings.
bool SplitOrderWidget::isReverseRepo() const
{
    return m_reverseRepoCodes.contains(memberText(m_security.StockCode), Qt::CaseSensitive);
}

// Decides between the two sources of maxima. A reverse-repo code goes to the gateway whatever its
// type, and so does a security not found, whose zeroed record has type 0.
bool SplitOrderWidget::computesMaxQtyLocally() const
{
    if (isReverseRepo())
        return false;
    const int type = m_security.SecurityType;
    return type == 2 || type == 3 || type == 4;
}

// Gathers the current state into one SplitInputs and lets allocateRows change m_rows in place. It
// neither repaints nor signals; callers do that afterwards.
void SplitOrderWidget::calculateAllocateQty()
{
    SplitInputs inputs;
    inputs.securityId = m_securityId;
    inputs.securityType = m_security.SecurityType;
    inputs.marketCode = int(m_security.MarketCode);
    inputs.side = m_side;
    inputs.price = m_price;
    inputs.ratioMode = m_ratioMode;
    inputs.ratio = m_ratio;
    inputs.totalQty = m_totalQty;
    // The combo's index is used as the split type itself, so its entries must stay in the order
    // even, by weight, by available funds.
    inputs.splitType = m_splitType->currentIndex();
    inputs.localMaxima = computesMaxQtyLocally();
    allocateRows(m_rows, inputs);
}

void SplitOrderWidget::setSide(int side)
{
    m_side = side;
}

// Starts the rows afresh for the new security, keeping ticks and weights. Allocations stay 0 until
// a price, a total or another input triggers a recalculation.
void SplitOrderWidget::setSecurityId(const QString &id)
{
    m_securityId = id;
    std::memset(&m_security, 0, sizeof m_security);
    // A miss leaves a zeroed record, so nothing of the former security can steer the choice of
    // market or maxima.
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(id, m_security) == 0)
        std::memset(&m_security, 0, sizeof m_security);
    for (auto &entry : m_rows) {
        entry.second.allocatedQty = 0;
        entry.second.maxBuyQty = 0;
        entry.second.availableQty = 0;
        entry.second.maxQtyError.clear();
    }
    // Replies still on their way belong to the former security; without their entry
    // slotMaxOrderUpdate ignores them.
    m_pending.clear();
    // For other securities the sellable quantity is not read here; it arrives with the replies to
    // the gateway queries.
    if (computesMaxQtyLocally()) {
        for (auto &entry : m_rows)
            entry.second.availableQty = positionQty(entry.first);
    }
    refreshTable();
    emit sigMaxOrderQtyChanged();
}

// Ignores a move of up to kMinSplitPrice, which spares a round of queries: from 10.00, a price of
// 10.00005 is dropped and 10.01 is taken. The comparison is with the last price taken, so small
// steps add up until they pass the limit.
void SplitOrderWidget::setPrice(double price)
{
    if (std::fabs(m_price - price) <= kMinSplitPrice)
        return;
    m_price = price;
    if (computesMaxQtyLocally()) {
        calculateAllocateQty();
        refreshTable();
        emit sigMaxOrderQtyChanged();
    } else {
        // No recalculation here: the allocation follows as the replies reach slotMaxOrderUpdate.
        requestAllMaxOrderQty();
    }
}

void SplitOrderWidget::setTotalQty(qint64 qty)
{
    m_totalQty = double(qty);
    calculateAllocateQty();
    refreshTable();
}

void SplitOrderWidget::setRatioMode(bool on)
{
    vexentry::switchRatioMode(m_ratioMode, on, m_splitType);
}

// Giving a ratio implies ratio mode, so the mode is switched on even if setRatioMode was not
// called before.
void SplitOrderWidget::setAvailableRatio(double ratio)
{
    m_ratio = ratio;
    vexentry::switchRatioMode(m_ratioMode, true, m_splitType);
    calculateAllocateQty();
    refreshTable();
}

// Does the work of setPrice without its price comparison, for a refresh at an unchanged price.
void SplitOrderWidget::refreshMaxOrderQty()
{
    if (computesMaxQtyLocally()) {
        calculateAllocateQty();
        refreshTable();
        emit sigMaxOrderQtyChanged();
    } else {
        requestAllMaxOrderQty();
    }
}

void SplitOrderWidget::requestAllMaxOrderQty()
{
    // Reverse repo needs a single query per account, with side 4. Its reply lands in availableQty,
    // where slotMaxOrderUpdate puts each side other than 1.
    if (isReverseRepo()) {
        for (const auto &entry : m_rows)
            requestMaxOrderQty(entry.first, 4);
        // On the buy page a side 4 reply starts no recalculation, so it is done here at once.
        if (m_side == 1) {
            calculateAllocateQty();
            refreshTable();
        }
        return;
    }
    // Both sides are asked whichever page is shown, because checkedTotals reports both sums. Three
    // accounts make six queries.
    for (const auto &entry : m_rows) {
        requestMaxOrderQty(entry.first, 1);
        requestMaxOrderQty(entry.first, 2);
    }
}

void SplitOrderWidget::requestMaxOrderQty(const QString &fundAccount, int querySide)
{
    // The parsed reply carries this number but not the side, so the pending entry has to remember
    // which quantity was asked for.
    const quint64 seq = VexComUtils::GetInstance()->GetClientSeqID();
    TSQueryMaxOrderQtyField query = vexentry::maxQtyQuery(seq, fundAccount, m_securityId, m_price);
    fillMember(query.requestParams.assetProp, QStringLiteral("0"), sizeof query.requestParams.assetProp - 1);
    query.businessType = TSBusinessTypeEnum(1);
    query.side = TSSideEnum(querySide);
    // Pending before the send: a reply may come back before the send returns.
    m_pending[seq] = PendingMaxQtyQuery { querySide, m_securityId };
    // A query dropped on a down link (the transport drops it without a word) or a frozen one is never answered:
    // it is not waited for.
    if (!VexBizLogic::GetInstance()->isTradeLinkUp()
        || !VexBizLogic::handsOver([&query] { VexBizLogic::GetInstance()->sendQueryMaxOrderQtyReq(query); }))
        m_pending.erase(seq);
}

void SplitOrderWidget::slotMaxOrderUpdate(QVariantMap data)
{
    const MaxQtyReply reply = MaxQtyReply::parse(data);
    if (!reply.seqOk)
        return;
    // Each widget of this class hears the same hub, so replies to another widget's queries arrive
    // here too. They have no entry and are dropped, as is a second reply to the same query.
    const auto pending = m_pending.find(reply.seq);
    if (pending == m_pending.end())
        return;
    // Copied, because erasing the entry invalidates the iterator. The entry goes even if the reply
    // is then ignored.
    const PendingMaxQtyQuery query = pending->second;
    m_pending.erase(pending);
    const auto found = m_rows.find(reply.fundAccount);
    if (found == m_rows.end() || query.securityId != m_securityId)
        return;
    SplitAccountRow &row = found->second;
    if (query.querySide == 1)
        row.maxBuyQty = reply.quantity;
    else
        row.availableQty = reply.quantity;
    row.maxQtyError = reply.errorText;
    // A reply serves the page when it fills the quantity that page shows. Side 4 counts with the
    // sell side here.
    const bool servesPage = (query.querySide == 1 && m_side == 1) || (query.querySide != 1 && m_side == 2);
    if (servesPage) {
        // The reply of an unticked account updates its cell but starts no recalculation and
        // changes no total.
        if (row.ticked) {
            calculateAllocateQty();
            emit sigMaxOrderQtyChanged();
        }
        refreshTable();
    } else if (row.ticked) {
        emit sigMaxOrderQtyChanged();
    }
}

// Renews and shows the funds of one account. Allocations and maxima stay as they are until the
// next recalculation, such as refreshMaxOrderQty.
void SplitOrderWidget::slotUpdateFund(QVariantMap data)
{
    const QString fa = data.value(KEY_FUND_ACCOUNT).toString();
    const auto found = m_rows.find(fa);
    if (found == m_rows.end())
        return;
    if (VexBusinessData::GetInstance()->GetKalFundByFundAccount(fa, 0, found->second.fund) == 0)
        std::memset(&found->second.fund, 0, sizeof found->second.fund);
    refreshTable();
    if (found->second.ticked)
        emit sigFundChanged();
}

void SplitOrderWidget::slotUpdatePosition(QVariantMap data)
{
    // Built in the form of m_securityId, code, dot, market code, for example 600000.101, so the
    // two compare as text.
    const QString id = data.value(KEY_SECURITY).toString() + QLatin1Char('.') + data.value(KEY_MARKET_CODE).toString();
    if (id != m_securityId)
        return;
    const QString fa = data.value(KEY_FUND_ACCOUNT).toString();
    const auto found = m_rows.find(fa);
    if (found != m_rows.end()) {
        TSShareEntityField share;
        std::memset(&share, 0, sizeof share);
        // A position the store no longer holds (the gateway stopped reporting it) has nothing to sell.
        found->second.availableQty = VexBusinessData::GetInstance()->GetKalShareBySymbol(fa, m_securityId, share) == 1
            ? std::max<qint64>(0, wholeShares(share.availableQuantity))
            : 0;
    }
    calculateAllocateQty();
    refreshTable();
    // The iterator is still valid: the recalculation changes values inside m_rows but neither adds
    // nor removes rows.
    if (found != m_rows.end() && found->second.ticked)
        emit sigMaxOrderQtyChanged();
}

// Ticks decide both the sums and the list of accounts, so all three signals go out. Call it after
// the recalculation, so that receivers reading checkedTotals get the new figures.
void SplitOrderWidget::emitTickSignals()
{
    emit sigFundChanged();
    emit sigMaxOrderQtyChanged();
    emit sigCheckedFundAccountChanged();
}

void SplitOrderWidget::slotCheckBoxStageChanged(int row, int state)
{
    if (row < 0 || row >= int(m_rowOrder.size()))
        return;
    const auto found = m_rows.find(m_rowOrder[std::size_t(row)]);
    if (found == m_rows.end())
        return;
    // Each state other than 0 counts as ticked, a partly checked box included.
    found->second.ticked = state != 0;
    calculateAllocateQty();
    refreshTable();
    emitTickSignals();
}

void SplitOrderWidget::setAllTicked(bool ticked)
{
    // One recalculation for the whole table, not one per box.
    for (CheckBoxWidget *box : m_checkBoxes) {
        const QSignalBlocker blocker(box);
        box->setChecked(ticked);
    }
    // The blocked boxes reported nothing to slotCheckBoxStageChanged, so the ticks are written to
    // the rows here.
    for (auto &entry : m_rows)
        entry.second.ticked = ticked;
    calculateAllocateQty();
    refreshTable();
    emitTickSignals();
}

void SplitOrderWidget::slotSelectAllBtnClicked()
{
    setAllTicked(true);
}

void SplitOrderWidget::slotUnselectAllBtnClicked()
{
    setAllTicked(false);
}

void SplitOrderWidget::slotComboSplitTypeChanged(int)
{
    calculateAllocateQty();
    refreshTable();
}

// Moves the ticks in the data alone; selectFundAccount moves the check boxes and repaints as well.
// An account that is not in the table leaves all rows unticked.
void SplitOrderWidget::setSingleFundAccount(const QString &fundAccount)
{
    for (auto &entry : m_rows)
        entry.second.ticked = entry.first == fundAccount;
    calculateAllocateQty();
    emitTickSignals();
}

void SplitOrderWidget::selectFundAccount(const QString &fundAccount)
{
    for (int i = 0; i < m_rowCount; ++i) {
        const QString &fa = m_rowOrder[std::size_t(i)];
        const bool mine = fa == fundAccount;
        m_rows[fa].ticked = mine;
        // Unblocked, each box that changes would run its own recalculation and signals while the
        // remaining rows still hold old ticks.
        const QSignalBlocker blocker(m_checkBoxes[std::size_t(i)]);
        m_checkBoxes[std::size_t(i)]->setChecked(mine);
    }
    calculateAllocateQty();
    refreshTable();
    emitTickSignals();
}

void SplitOrderWidget::slotTableItemDoubleClicked(int row, int column)
{
    // A widget already in the cell means the weight is being edited; a second editor would replace
    // it and lose the input.
    if (column != ColWeight || row < 0 || row >= m_rowCount || m_table->cellWidget(row, column))
        return;
    QLineEdit *editor = vexentry::openWeightEditor(m_table, row, column);
    connect(editor, &QLineEdit::editingFinished, this, &SplitOrderWidget::slotWeightLineEditFinished);
    editor->setFocus(Qt::OtherFocusReason);
}

void SplitOrderWidget::slotWeightLineEditFinished()
{
    int row = -1;
    int weight = 1;
    // When the helper reports no finished weight, the row keeps its old one.
    if (!vexentry::finishedWeight(sender(), int(m_rowOrder.size()), row, weight))
        return;
    const auto found = m_rows.find(m_rowOrder[std::size_t(row)]);
    if (found == m_rows.end())
        return;
    found->second.weight = weight;
    // Closed before refreshTable, which skips the weight text as long as a widget sits in the
    // cell.
    vexentry::closeWeightEditor(sender(), this, m_table, row, ColWeight);
    calculateAllocateQty();
    refreshTable();
}

qint64 SplitOrderWidget::totalAllocatedQty() const
{
    qint64 sum = 0;
    for (const auto &entry : m_rows)
        if (entry.second.ticked)
            sum += entry.second.allocatedQty;
    return sum;
}

// Overwrites all five results, so with nothing ticked they are 0. The funds are those of the
// current security's exchange, while assets and market value cover the whole account.
void SplitOrderWidget::checkedTotals(
    double &funds, double &totalAssets, double &marketValue, qint64 &maxBuy, qint64 &available) const
{
    funds = totalAssets = marketValue = 0;
    maxBuy = available = 0;
    const int market = int(m_security.MarketCode);
    for (const auto &entry : m_rows) {
        const SplitAccountRow &row = entry.second;
        if (!row.ticked)
            continue;
        funds += rowFunds(row, market);
        totalAssets += row.fund.TotalAssets;
        marketValue += row.fund.MarketValue;
        maxBuy += row.maxBuyQty;
        available += row.availableQty;
    }
}

// Uses the same condition as allocationRows, so the count equals the length of that list.
int SplitOrderWidget::allocatedAccountCount() const
{
    int count = 0;
    for (const auto &entry : m_rows)
        if (entry.second.ticked && entry.second.allocatedQty > 0)
            ++count;
    return count;
}

// Returns copies in ascending order of fund account, which can differ from the order in the table.
// Ticked accounts that were allocated nothing are left out.
QList<SplitAccountRow> SplitOrderWidget::allocationRows() const
{
    QList<SplitAccountRow> out;
    for (const auto &entry : m_rows)
        if (entry.second.ticked && entry.second.allocatedQty > 0)
            out << entry.second;
    return out;
}

// Includes ticked accounts with no allocation, unlike allocationRows.
QStringList SplitOrderWidget::checkedFundAccounts() const
{
    QStringList out;
    for (const auto &entry : m_rows)
        if (entry.second.ticked)
            out << entry.first;
    return out;
}

} // namespace multiacctdesk
