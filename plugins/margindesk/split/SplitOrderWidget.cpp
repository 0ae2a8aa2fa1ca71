/*
 * Splits an order quantity over the ticked credit accounts and shows it beside each account's
 * balances and maximum order quantity. The setters store what the page chose, and
 * refreshMaxOrderQty sends one numbered query per account, whose reply comes back through the hub
 * and is matched in m_pending. Row state lives in m_accounts, keyed by fund account, while
 * m_rowOrder translates a table row into that key. A change of quantity, weight, split type or
 * ticks recalculates the allocation from the maxima already held, without asking the gateway.
 * Signals then tell the pages to read the totals through the getters.
 */
#include "SplitOrderWidget.h"

#include "MargindeskBackstage.h"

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
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QtDebug>

#include <cstring>

namespace margindesk {

namespace {

// Written to the settings file only while its key is absent, so a list already stored there takes
// precedence over this one.
const char kDefaultNoQueryCodes[] = "204001,204002,204003,204004,204007,204014,204028,204091,204182,131810,131811,"
                                    "131800,131809,131801,131802,131803,131805,131806";

using vexentry::fillMember;
using vexentry::memberText;

} // namespace

// The order matters: initWidget creates the columns and reads the digit grouping, and
// initWidgetData then fills rows that depend on both. The hub is connected last, when its slots
// have rows to look up.
SplitOrderWidget::SplitOrderWidget(QWidget *parent)
    : QWidget(parent)
{
    // The record must be zeroed here because calculateAllocateQty and refreshMaxOrderQty can read
    // it before the first setSecurityId.
    std::memset(&m_security, 0, sizeof m_security);
    setObjectName(QStringLiteral("SplitOrderWidget"));
    resize(412, 300);
    setWindowTitle(QStringLiteral("Form"));

    const vexentry::SplitTableFrame frame = vexentry::buildSplitTableFrame(this);
    m_splitType = frame.splitType;
    m_selectAll = frame.selectAll;
    m_unselectAll = frame.unselectAll;
    m_table = frame.table;

    initWidget();
    initWidgetData();

    MargindeskBackstage *hub = MargindeskBackstage::GetInstance();
    connect(hub, &MargindeskBackstage::fundUpdated, this, &SplitOrderWidget::slotUpdateFund);
    connect(hub, &MargindeskBackstage::creditFundUpdated, this, &SplitOrderWidget::slotUpdateMarginFund);
    connect(hub, &MargindeskBackstage::sigMaxOrderUpdate, this, &SplitOrderWidget::slotMaxOrderUpdate);
}

SplitOrderWidget::~SplitOrderWidget() = default;

void SplitOrderWidget::initWidget()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("Login/splitUnit")))
        settings.setValue(QStringLiteral("Login/splitUnit"), 4);
    m_splitUnit = settings.value(QStringLiteral("Login/splitUnit")).toString().toInt();
    if (!settings.contains(QStringLiteral("t0para/nhgdm")))
        settings.setValue(QStringLiteral("t0para/nhgdm"), QString::fromLatin1(kDefaultNoQueryCodes));
    // A list value (a comma in an unquoted INI value) reads back as a string list; join it again.
    const QVariant codes = settings.value(QStringLiteral("t0para/nhgdm"));
    const QString codeText
        = codes.type() == QVariant::StringList ? codes.toStringList().join(QLatin1Char(',')) : codes.toString();
    // Empty parts are kept: a text of "204001,,204002" gives three entries, the middle one empty.
    m_noQueryCodes = codeText.split(QLatin1Char(','), Qt::KeepEmptyParts);
    settings.sync();

    // The combo is filled before its signal is connected below, so the index change caused by the
    // first entry does not start an allocation on an unbuilt table.
    initSplitTypeCombo();
    initTable();
    connect(m_selectAll, &QPushButton::clicked, this, &SplitOrderWidget::slotSelectAllBtnClicked);
    connect(m_unselectAll, &QPushButton::clicked, this, &SplitOrderWidget::slotUnselectAllBtnClicked);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &SplitOrderWidget::slotTableItemDoubleClicked);
    connect(m_splitType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SplitOrderWidget::slotComboSplitTypeChanged);
}

void SplitOrderWidget::initSplitTypeCombo()
{
    vexentry::fillSplitTypes(m_splitType);
}

void SplitOrderWidget::initTable()
{
    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels({ QStringLiteral("选择"), QStringLiteral("序号"), QStringLiteral("产品名称"),
        QStringLiteral("总资产"), QStringLiteral("非高流通可用"), QStringLiteral("可用保证金"),
        QStringLiteral("分配量"), QStringLiteral("可用量"), QStringLiteral("权重"), QStringLiteral("资金账户") });
    auto *header = new HVHorizontalHeaderView(-1, m_table);
    header->setColumnAlignment(ColIndex, Qt::AlignCenter);
    header->setColumnAlignment(ColProduct, Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(ColFundAccount, Qt::AlignLeft | Qt::AlignVCenter);
    // The number columns are addressed as one run from ColTotalAssets to ColWeight, so a text
    // column placed between them would be right-aligned too.
    for (int column = ColTotalAssets; column <= ColWeight; ++column)
        header->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    header->setColumnEditable(ColWeight);
    m_table->setHorizontalHeader(header);
    vexentry::styleSplitTable(m_table);
    // Nine widths for the nine columns before ColFundAccount, which stretches over the remaining
    // space. A column added before it needs a width here, or the loop reads past the array.
    const int widths[] = { 50, 50, 120, 120, 120, 120, 120, 120, 80 };
    for (int column = 0; column < ColFundAccount; ++column)
        m_table->setColumnWidth(column, widths[column]);
    header->setStretchLastSection(true);
}

// Builds the rows from the accounts the store knows at this moment; the two containers are cleared
// together because each name in m_rowOrder must have its entry in m_accounts.
void SplitOrderWidget::initWidgetData()
{
    m_rowOrder.clear();
    m_accounts.clear();
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QStringList accounts = store->GetCreditFundAccounts();
    for (const QString &account : accounts) {
        qInfo("initWidgetData %s", qUtf8Printable(account));
        SplitAccountInfo info;
        info.fundAccount = store->GetFundAccountById(account);
        store->GetKalFundByFundAccount(account, 0, info.fund);
        store->GetKalCreditFundByFundAccount(account, info.creditBalance);
        // Taken before the push, so it equals the position in m_rowOrder: 0 for the first account,
        // 2 for the third.
        info.rowIndex = int(m_rowOrder.size());
        m_accounts[account] = info;
        m_rowOrder.push_back(account);
    }
    m_rowCount = int(m_rowOrder.size());
    fillTable();
}

// Creates an item for every cell. updateTable only changes texts and dereferences the items
// unchecked, so this has to run first whenever the row count changes.
void SplitOrderWidget::fillTable()
{
    m_table->setRowCount(m_rowCount);
    m_checkBoxes.assign(std::size_t(m_rowCount), nullptr);
    for (int i = 0; i < m_rowCount; ++i) {
        const SplitAccountInfo &info = m_accounts[m_rowOrder[std::size_t(i)]];
        vexentry::putItem(m_table, i, ColCheck, QString(), Qt::AlignCenter);
        auto *box = new CheckBoxWidget(i, m_table);
        // Ticked before the signal is connected: otherwise the initial state would reach
        // slotCheckBoxStageChanged, which updates the whole table while later rows still have no
        // items.
        box->setChecked(info.ticked);
        connect(box, &CheckBoxWidget::checkStatusChanged, this, &SplitOrderWidget::slotCheckBoxStageChanged);
        m_table->setCellWidget(i, ColCheck, box);
        m_checkBoxes[std::size_t(i)] = box;
        vexentry::putItem(m_table, i, ColIndex, QString::number(i + 1), Qt::AlignCenter);
        vexentry::putItem(
            m_table, i, ColProduct, memberText(info.fundAccount.ProductName), Qt::AlignLeft | Qt::AlignVCenter);
        vexentry::putItem(m_table, i, ColFundAccount, m_rowOrder[std::size_t(i)], Qt::AlignLeft | Qt::AlignVCenter);
        for (int column = ColTotalAssets; column <= ColWeight; ++column)
            vexentry::putItem(m_table, i, column, QString(), Qt::AlignRight | Qt::AlignVCenter);
    }
    updateTable();
}

// Rewrites the number cells from m_accounts and selects the current row again. It calculates
// nothing, so callers that change inputs run calculateAllocateQty first.
void SplitOrderWidget::updateTable()
{
    QString current;
    // With no current row, currentRow() is -1 and item() returns null; the name stays empty and no
    // row gets selected below.
    if (const QTableWidgetItem *item = m_table->item(m_table->currentRow(), ColFundAccount))
        current = item->text();
    int select = -1;
    for (int i = 0; i < m_rowCount; ++i) {
        const QString &account = m_rowOrder[std::size_t(i)];
        const SplitAccountInfo &info = m_accounts[account];
        // Amounts get two fixed decimals before grouping, so 1234.5 is passed on as "1234.50";
        // quantities are passed as plain integers.
        const auto amount = [this](double value) {
            return VexComUtils::addSpaceToDoubleStr(QString::number(value, 'f', 2), m_splitUnit);
        };
        const auto quantity
            = [this](qint64 value) { return VexComUtils::addSpaceToIntStr(QString::number(value), m_splitUnit); };
        m_table->item(i, ColTotalAssets)->setText(amount(info.creditBalance.totalAssets));
        m_table->item(i, ColNonLiquid)->setText(amount(info.creditBalance.NonLiquidAvailable));
        m_table->item(i, ColCreditAvailable)->setText(amount(info.creditBalance.CreditAvailable));
        m_table->item(i, ColAllocated)->setText(quantity(info.allocatedQty));
        m_table->item(i, ColMaxQty)->setText(quantity(info.maxOrderQty));
        m_table->item(i, ColWeight)->setText(QString::number(info.weight));
        if (!current.isEmpty() && account == current)
            select = i;
    }
    if (select >= 0)
        m_table->selectRow(select);
}

// Gathers the page's choices and lets allocateSplit write the quantities into the rows in place.
// The cells still show the old figures until updateTable runs.
void SplitOrderWidget::calculateAllocateQty()
{
    SplitInputs inputs;
    inputs.securityId = m_securityId;
    inputs.securityType = m_security.SecurityType;
    inputs.marketCode = int(m_security.MarketCode);
    inputs.price = m_price;
    inputs.ratioMode = ratioMode;
    inputs.ratio = m_ratio;
    inputs.totalQty = m_totalQty;
    // The combo index is used directly as the split type, so the order of the entries must stay
    // even, by weight, by available amount.
    inputs.splitType = m_splitType->currentIndex();
    allocateSplit(m_accounts, inputs);
}

// Sends no query itself: the maxima stay 0 until a later price, side or credit type change, or
// refresh(), asks for them.
void SplitOrderWidget::setSecurityId(const QString &securityId)
{
    // Setting the same security again keeps the maxima already received and the queries still
    // outstanding.
    if (securityId == m_securityId)
        return;
    m_securityId = securityId;
    std::memset(&m_security, 0, sizeof m_security);
    // A result of 0 means the security was not found; the record is zeroed again so that nothing
    // the lookup left in it is used.
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(securityId, m_security) == 0)
        std::memset(&m_security, 0, sizeof m_security);
    // Quantities belong to the previous security and would otherwise still be shown and added to
    // the totals.
    for (auto &entry : m_accounts) {
        entry.second.allocatedQty = 0;
        entry.second.maxOrderQty = 0;
    }
    updateTable();
    emit sigMaxOrderQtyChanged();
    // Replies to queries sent for the previous security now find no entry here and are ignored.
    m_pending.clear();
}

// Sides 13 and 14 ask for new maxima at once, provided the security is known. Any other side is
// only stored, and replies still under way for the previous side are dropped by
// slotMaxOrderUpdate.
void SplitOrderWidget::setSide(int side)
{
    m_side = side;
    if (side != 13 && side != 14)
        return;
    TSMdcSecurityInfoField info;
    std::memset(&info, 0, sizeof info);
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(m_securityId, info) != 0)
        refreshMaxOrderQty();
}

void SplitOrderWidget::setPrice(double price)
{
    // Compares with a tolerance because prices are doubles: 10.000005 after 10.0 counts as
    // unchanged, 10.01 sends new queries. As m_price starts at 0, a first price of 0 has no
    // effect.
    if (qAbs(price - m_price) <= 0.00001)
        return;
    m_price = price;
    refreshMaxOrderQty();
}

void SplitOrderWidget::setStockCreditType(int type)
{
    m_stockCreditType = type;
    refreshMaxOrderQty();
}

// Needs no query, since the maxima do not depend on the quantity to be split.
void SplitOrderWidget::setOrderQty(qint64 qty)
{
    m_totalQty = double(qty);
    calculateAllocateQty();
    updateTable();
}

void SplitOrderWidget::setRatioMode(bool on)
{
    vexentry::switchRatioMode(ratioMode, on, m_splitType);
}

// The ratio is stored before the mode switch, so a recalculation set off by a combo change during
// the switch already uses it.
void SplitOrderWidget::setMaxQtyRatio(double ratio)
{
    m_ratio = ratio;
    vexentry::switchRatioMode(ratioMode, true, m_splitType);
    calculateAllocateQty();
    updateTable();
}

void SplitOrderWidget::refresh()
{
    refreshMaxOrderQty();
}

// For a listed code the allocation is recalculated immediately, as no reply will come. Otherwise
// it is left to slotMaxOrderUpdate, which recalculates as replies for ticked accounts arrive.
void SplitOrderWidget::refreshMaxOrderQty()
{
    // Compares the bare StockCode, because m_securityId also carries a dot and the market code and
    // would not match a list entry.
    if (m_noQueryCodes.contains(memberText(m_security.StockCode), Qt::CaseSensitive)) {
        calculateAllocateQty();
        updateTable();
        return;
    }
    // Unticked accounts are asked too, so ticking one later can use its maximum without waiting
    // for a reply.
    for (const auto &entry : m_accounts)
        queryMaxOrderQty(entry.first, m_side);
}

void SplitOrderWidget::queryMaxOrderQty(const QString &account, int side)
{
    // The number goes into the request and is also the key in m_pending; it is the only link
    // between a reply and what was asked.
    const quint64 seq = VexComUtils::GetInstance()->GetClientSeqID();
    TSQueryMaxOrderQtyField query = vexentry::maxQtyQuery(seq, account, m_securityId, m_price);
    fillMember(query.requestParams.assetProp, QStringLiteral("7"), 127);
    // Sides 1 and 2 share one business type and sides 13 and 14 another; for any other side the
    // value from maxQtyQuery stays.
    if (side == 1 || side == 2)
        query.businessType = TSBusinessTypeEnum(1);
    else if (side == 13 || side == 14)
        query.businessType = TSBusinessTypeEnum(99);
    query.side = TSSideEnum(side);
    if (side == 13)
        query.stockCreditType = TSStockCreditTypeEnum(m_stockCreditType);
    // A query dropped on a down link (the transport drops it without a word) or a frozen one is never answered:
    // only one handed over is waited for.
    if (VexBizLogic::GetInstance()->isTradeLinkUp()
        && VexBizLogic::handsOver([&query] { VexBizLogic::GetInstance()->sendQueryMaxOrderQtyReq(query); }))
        m_pending[seq] = PendingMaxQtyQuery { side, m_securityId };
}

// Accepts a reply only if this widget is waiting for its number. Unreadable, foreign and repeated
// replies all end at the first two checks.
void SplitOrderWidget::slotMaxOrderUpdate(QVariantMap data)
{
    const MaxQtyReply reply = MaxQtyReply::parse(data);
    if (!reply.seqOk)
        return;
    const auto pending = m_pending.find(reply.seq);
    if (pending == m_pending.end())
        return;
    // Copied before the erase, which would leave a reference dangling. The entry goes even if the
    // reply turns out stale, so one number is answered at most once.
    const PendingMaxQtyQuery query = pending->second;
    m_pending.erase(pending);
    // The page may have moved on meanwhile: a maximum asked for side 1 must not appear after a
    // switch to side 2.
    if (query.securityId != m_securityId || query.side != m_side)
        return;
    const auto row = m_accounts.find(reply.fundAccount);
    if (row == m_accounts.end())
        return;
    // A reply carrying an error has the value 0, so it replaces an older maximum with 0.
    row->second.maxOrderQty = reply.wholeQty();
    // An unticked account counts neither in the split nor in the totals, so its new maximum is
    // only stored and shown.
    if (row->second.ticked) {
        calculateAllocateQty();
        emit sigMaxOrderQtyChanged();
    }
    updateTable();
}

// The message is used only for the account name; the figures are read from the store. Accounts
// without a row here are ignored.
void SplitOrderWidget::slotUpdateFund(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    const auto row = m_accounts.find(account);
    if (row == m_accounts.end())
        return;
    // When the store has no record, the row falls back to zeros instead of keeping outdated
    // amounts.
    if (VexBusinessData::GetInstance()->GetKalFundByFundAccount(account, 0, row->second.fund) == 0)
        std::memset(&row->second.fund, 0, sizeof row->second.fund);
    updateTable();
    if (row->second.ticked && m_side == 1)
        emit sigFundChanged();
}

// Same course as slotUpdateFund, but for the credit balance, from which the three amount columns
// and two of the totals are taken.
void SplitOrderWidget::slotUpdateMarginFund(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    const auto row = m_accounts.find(account);
    if (row == m_accounts.end())
        return;
    if (VexBusinessData::GetInstance()->GetKalCreditFundByFundAccount(account, row->second.creditBalance) == 0)
        std::memset(&row->second.creditBalance, 0, sizeof row->second.creditBalance);
    updateTable();
    if (row->second.ticked && m_side == 1)
        emit sigMarginFundChanged();
}

// The index argument can be ignored because calculateAllocateQty reads the combo itself.
void SplitOrderWidget::slotComboSplitTypeChanged(int)
{
    calculateAllocateQty();
    updateTable();
}

// Callers recalculate first, so a page reading the totals from a connected slot gets figures for
// the new set of ticks.
void SplitOrderWidget::emitTickedSetChanged(bool fundSignals)
{
    if (fundSignals) {
        emit sigFundChanged();
        emit sigMarginFundChanged();
    }
    emit sigMaxOrderQtyChanged();
    emit sigCheckedFundAccountChanged();
}

void SplitOrderWidget::setAllTicked(bool ticked)
{
    for (int i = 0; i < m_rowCount; ++i) {
        m_accounts[m_rowOrder[std::size_t(i)]].ticked = ticked;
        // Without the blocker each box would call slotCheckBoxStageChanged, so ten accounts could
        // cause ten recalculations and ten rounds of signals instead of the single one below.
        const QSignalBlocker blocker(m_checkBoxes[std::size_t(i)]);
        m_checkBoxes[std::size_t(i)]->setChecked(ticked);
    }
    calculateAllocateQty();
    updateTable();
    emitTickedSetChanged(m_side == 1);
}

void SplitOrderWidget::slotSelectAllBtnClicked()
{
    setAllTicked(true);
}

void SplitOrderWidget::slotUnselectAllBtnClicked()
{
    setAllTicked(false);
}

// The index is the row number given to the check box in fillTable. Any state other than 0
// (Qt::Unchecked) counts as ticked.
void SplitOrderWidget::slotCheckBoxStageChanged(int index, int state)
{
    if (index < 0 || index >= m_rowCount)
        return;
    m_accounts[m_rowOrder[std::size_t(index)]].ticked = state != 0;
    calculateAllocateQty();
    updateTable();
    emitTickedSetChanged(m_side == 1);
}

// Leaves just this account ticked; a name that is not in the table unticks all rows, and the
// totals become 0. Unlike the tick slots, it emits sigFundChanged whatever the side.
void SplitOrderWidget::selectFundAccount(const QString &account)
{
    for (int i = 0; i < m_rowCount; ++i) {
        const bool mine = m_rowOrder[std::size_t(i)] == account;
        m_accounts[m_rowOrder[std::size_t(i)]].ticked = mine;
        const QSignalBlocker blocker(m_checkBoxes[std::size_t(i)]);
        m_checkBoxes[std::size_t(i)]->setChecked(mine);
    }
    calculateAllocateQty();
    updateTable();
    emit sigFundChanged();
    emit sigMaxOrderQtyChanged();
    emit sigCheckedFundAccountChanged();
}

void SplitOrderWidget::setSingleFundAccount(const QString &account)
{
    for (auto &entry : m_accounts)
        entry.second.ticked = entry.first == account;
    calculateAllocateQty();
    emitTickedSetChanged(m_side == 1);
}

// Only the weight cell opens an editor; double clicks in other columns do nothing.
void SplitOrderWidget::slotTableItemDoubleClicked(int row, int column)
{
    if (column != ColWeight || row < 0 || row >= m_rowCount)
        return;
    QLineEdit *editor = vexentry::openWeightEditor(m_table, row, column);
    connect(editor, &QLineEdit::editingFinished, this, &SplitOrderWidget::slotWeightLineEditFinished);
    editor->setFocus(Qt::OtherFocusReason);
}

// The editor is found through sender(), so this works only as a slot of the line edit. If
// finishedWeight rejects the input, the row keeps its former weight.
void SplitOrderWidget::slotWeightLineEditFinished()
{
    int row = -1;
    int weight = 1;
    if (!vexentry::finishedWeight(sender(), m_rowCount, row, weight))
        return;
    m_accounts[m_rowOrder[std::size_t(row)]].weight = weight;
    vexentry::closeWeightEditor(sender(), this, m_table, row, ColWeight);
    calculateAllocateQty();
    updateTable();
}

qint64 SplitOrderWidget::getAllocatedQty() const
{
    qint64 sum = 0;
    for (const auto &entry : m_accounts)
        if (entry.second.ticked)
            sum += entry.second.allocatedQty;
    return sum;
}

// Accounts whose reply has not arrived since the security changed add 0, so the sum grows as
// replies come in.
qint64 SplitOrderWidget::getTotalMaxOrderQty() const
{
    qint64 sum = 0;
    for (const auto &entry : m_accounts)
        if (entry.second.ticked)
            sum += entry.second.maxOrderQty;
    return sum;
}

double SplitOrderWidget::getTotalNonLiquidAvailable() const
{
    double sum = 0;
    for (const auto &entry : m_accounts)
        if (entry.second.ticked)
            sum += entry.second.creditBalance.NonLiquidAvailable;
    return sum;
}

double SplitOrderWidget::getTotalStockAvailableQuota() const
{
    double sum = 0;
    for (const auto &entry : m_accounts)
        if (entry.second.ticked)
            sum += entry.second.creditBalance.StockAvailableQuota;
    return sum;
}

// Uses the same condition as getAllocatedAccounts, so the count equals the number of rows that
// method appends.
int SplitOrderWidget::getAllocatedAccountCount() const
{
    int count = 0;
    for (const auto &entry : m_accounts)
        if (entry.second.ticked && entry.second.allocatedQty > 0)
            ++count;
    return count;
}

// Appends copies without clearing the vector first, in ascending order of fund account rather than
// table order.
void SplitOrderWidget::getAllocatedAccounts(std::vector<SplitAccountInfo> &out) const
{
    for (const auto &entry : m_accounts)
        if (entry.second.ticked && entry.second.allocatedQty > 0)
            out.push_back(entry.second);
}

// Includes ticked accounts with nothing allocated, so the list can be longer than the one from
// getAllocatedAccounts.
QStringList SplitOrderWidget::getCheckedFundAccounts() const
{
    QStringList accounts;
    for (const auto &entry : m_accounts)
        if (entry.second.ticked)
            accounts << entry.first;
    return accounts;
}

} // namespace margindesk
