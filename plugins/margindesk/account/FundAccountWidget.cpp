/*
 * Displays one credit account's balance as a grid of disabled line edits under a combo box that
 * chooses the account. A constant table drives the grid: it gives the place, caption and record
 * member of each figure, and the edits are kept in the same order. Choosing an account clears the
 * grid and fills it from the business data store, without asking the server. The refresh button
 * only sends a query; the new figures appear once the backstage reports that the shown account's
 * balance was updated.
 */
#include "FundAccountWidget.h"

#include "MargindeskBackstage.h"
#include "credit/CreditQueries.h"

#include <HVToolTips.h>
#include <MessageIdentifiers.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace margindesk {

namespace {

// One figure of the grid. The caption sits at row and column and its edit one column further
// right, which is why the column values go up in steps of two. The strings label and edit are
// object names for the two widgets, text is the caption, and the member pointer tells
// showCreditFundInfo() which value to print.
struct Field
{
    int row;
    int column;
    const char *label;
    const char *text;
    const char *edit;
    double TSCreditBalanceInfoField::*member;
};

// The grid in the record's member order; the guarantee ratio is shown as a percentage.
const Field kFields[] = {
    { 0, 0, "label_2", "总资产", "lineEdit_totalAssets", &TSCreditBalanceInfoField::totalAssets },
    { 0, 2, "label_3", "净资产", "lineEdit_netAssets", &TSCreditBalanceInfoField::netAssets },
    { 0, 4, "label", "总负债", "lineEdit_totalDebt", &TSCreditBalanceInfoField::totalDebt },
    { 0, 6, "label_4", "证券市值", "lineEdit_creditTotalValue", &TSCreditBalanceInfoField::CreditTotalValue },
    { 2, 0, "label_5", "现金资产", "lineEdit_cashAssets", &TSCreditBalanceInfoField::CashAssets },
    { 2, 2, "label_6", "非高流通可用", "lineEdit_available", &TSCreditBalanceInfoField::NonLiquidAvailable },
    { 2, 4, "label_10", "可取资金", "lineEdit_withdrawQuota", &TSCreditBalanceInfoField::WithdrawQuota },
    { 2, 6, "label_24", "保证金可用余额", "lineEdit_creditAvailable", &TSCreditBalanceInfoField::CreditAvailable },
    { 3, 0, "label_11", "融资负债", "lineEdit_creditFundDebt", &TSCreditBalanceInfoField::CreditFundDebt },
    { 3, 2, "label_12", "融资金额", "lineEdit_creditFund", &TSCreditBalanceInfoField::CreditFund },
    { 3, 4, "label_23", "融资可用额度", "lineEdit_fundAvailableQuota", &TSCreditBalanceInfoField::FundAvailableQuota },
    { 3, 6, "label_13", "冻结融资金额", "lineEdit_creditFundFrozen", &TSCreditBalanceInfoField::CreditFundFrozen },
    { 5, 0, "label_7", "融券负债", "lineEdit_creditStockDebt", &TSCreditBalanceInfoField::CreditStockDebt },
    { 5, 2, "label_14", "融券金额", "lineEdit_creditStock", &TSCreditBalanceInfoField::CreditStock },
    { 5, 4, "label_9", "融券可用额度", "lineEdit_stockAvailableQuota", &TSCreditBalanceInfoField::StockAvailableQuota },
    { 5, 6, "label_15", "冻结融券金额", "lineEdit_creditStockFrozen", &TSCreditBalanceInfoField::CreditStockFrozen },
    { 7, 0, "label_16", "已用融券金额", "lineEdit_creditStockUsed", &TSCreditBalanceInfoField::CreditStockUsed },
    { 7, 2, "label_17", "可用融券金额", "lineEdit_creditStockAvailable",
        &TSCreditBalanceInfoField::CreditStockAvailable },
    { 7, 4, "label_20", "融资融券可用总额度", "lineEdit_totalAvailableQuota",
        &TSCreditBalanceInfoField::TotalAvailableQuota },
    { 7, 6, "label_19", "融资融券总额度", "lineEdit_totalLimit", &TSCreditBalanceInfoField::TotalLimit },
    { 8, 0, "label_8", "未结利息费用", "lineEdit_creditInterestProcess",
        &TSCreditBalanceInfoField::CreditInterestProcess },
    { 8, 2, "label_18", "已结未还利息费用", "lineEdit_creditInterestUnpay",
        &TSCreditBalanceInfoField::CreditInterestUnpay },
    { 8, 4, "label_25", "维持担保率", "lineEdit_guaranteeRate", &TSCreditBalanceInfoField::GuaranteeRate },
};

} // namespace

// The grid has to be complete before initWidgets() runs, because that styles and fills the edits
// collected in m_fields. The signals are connected last: adding the first account already changes
// the combo box's current index, and initFundAccounts() takes care of the first display itself.
FundAccountWidget::FundAccountWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FundAccountWidget"));
    resize(935, 262);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QScrollArea(this);
    bar->setObjectName(QStringLiteral("scrollArea"));
    bar->setFixedHeight(35);
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setWidgetResizable(true);
    // Created without a parent, since setWidget() below hands it to the scroll area, which then
    // owns it.
    auto *strip = new QWidget();
    strip->setObjectName(QStringLiteral("widget_fundAccountFilter"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 9, 0);
    auto *accountLabel = new QLabel(QStringLiteral("资金账号"), strip);
    accountLabel->setObjectName(QStringLiteral("label_26"));
    accountLabel->setFixedWidth(70);
    accountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_accounts = new QComboBox(strip);
    m_accounts->setObjectName(QStringLiteral("comboBox_fundAccount"));
    m_accounts->setMinimumSize(160, 26);
    m_accounts->setMaximumWidth(160);
    m_refresh = new QPushButton(QStringLiteral("刷新"), strip);
    m_refresh->setObjectName(QStringLiteral("pushButton_refreshCreditFundInfo"));
    m_refresh->setMinimumSize(70, 26);
    m_refresh->setMaximumWidth(70);
    row->addWidget(accountLabel);
    row->addWidget(m_accounts);
    row->addStretch();
    row->addWidget(m_refresh);
    bar->setWidget(strip);
    layout->addWidget(bar);

    auto *grid = new QScrollArea(this);
    grid->setObjectName(QStringLiteral("scrollArea_fundAccount"));
    grid->setWidgetResizable(true);
    auto *cells = new QWidget();
    cells->setObjectName(QStringLiteral("scrollAreaWidget_fundAccount"));
    auto *gridLayout = new QGridLayout(cells);
    // Edits are appended in table order, so m_fields[i] belongs to kFields[i];
    // showCreditFundInfo() depends on that pairing. The fourth entry, for example, has row 0 and
    // column 6, so its caption goes to column 6 and its edit to column 7.
    for (const Field &field : kFields) {
        auto *label = new QLabel(QString::fromUtf8(field.text), cells);
        label->setObjectName(QLatin1String(field.label));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *edit = new QLineEdit(cells);
        edit->setObjectName(QLatin1String(field.edit));
        if (field.row == 0)
            edit->setMinimumWidth(120);
        gridLayout->addWidget(label, field.row, field.column);
        gridLayout->addWidget(edit, field.row, field.column + 1);
        m_fields << edit;
    }
    // The last row of figures is 8. The expanding spacer in row 10 takes up spare height, so the
    // figures stay together at the top instead of spreading out.
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 10, 0);
    grid->setWidget(cells);
    layout->addWidget(grid);

    initWidgets();
    connect(m_accounts, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &FundAccountWidget::slotFundAcountComboBoxChanged);
    connect(m_refresh, &QPushButton::clicked, this, &FundAccountWidget::slotRefreshBtnClicked);
    connect(MargindeskBackstage::GetInstance(), &MargindeskBackstage::creditFundUpdated, this,
        &FundAccountWidget::slotUpdateCreditFundInfos);
}

void FundAccountWidget::initWidgets()
{
    initFundAccounts();
    // The fields are disabled: in the light skin their text takes the skin's font colour on the skin's own field
    // background (a dark box would hide it); the dark skin keeps its darker box.
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    const QString look = skin->skinKind == SkinChangeInterface::DarkBlue
        ? QStringLiteral("background:#25272E")
        : QStringLiteral("color:%1").arg(skin->getSkinValue(QStringLiteral("basicFontColor")));
    for (QLineEdit *field : qAsConst(m_fields)) {
        field->setEnabled(false);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setStyleSheet(look);
        // Wide enough for the largest figures shown, so a narrow panel scrolls instead of cutting them.
        field->ensurePolished();
        // Measured after polishing because the style sheet can change the font the width depends
        // on.
        const int figures = field->fontMetrics().horizontalAdvance(QStringLiteral("-9999999999.99")) + 24;
        // Keeps the 120 already set on the edits of the first grid row if the measured width is
        // smaller: a measure of 110 leaves them at 120 and gives the others 110.
        field->setMinimumWidth(std::max(field->minimumWidth(), figures));
    }
}

// Fills the combo box and shows the first account. With no credit account there is a popup,
// m_fundAccount stays empty, and the refresh button then has nothing to ask for.
void FundAccountWidget::initFundAccounts()
{
    m_accounts->setView(new QListView(m_accounts));
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QStringList accounts = store->GetCreditFundAccounts();
    if (accounts.isEmpty()) {
        HVToolTips::popup1(this, QStringLiteral("信用交易"), QStringLiteral("错误！"),
            QStringLiteral("未绑定支持信用交易的资金账号！"));
        return;
    }
    for (const QString &account : accounts) {
        const TSFundAccountField record = store->GetFundAccountById(account);
        // The visible text joins product name and account, so the bare account is stored as item
        // data. The code reads the account back from there and never from the text.
        m_accounts->insertItem(
            m_accounts->count(), credit::utf8(record.ProductName) + QLatin1Char(' ') + account, account);
    }
    m_accounts->setCurrentIndex(0);
    m_fundAccount = m_accounts->currentData().toString();
    clearFields();
    showCreditFundInfo();
}

// Run when the account changes, so that the previous account's figures are gone even if the store
// has none for the new one.
void FundAccountWidget::clearFields()
{
    for (QLineEdit *field : qAsConst(m_fields))
        field->clear();
}

// Prints the stored balance of the current account and returns the store's result. On a result of
// 0 or less the edits are left as they are: empty after a change of account, or still showing the
// last figures after an update.
int FundAccountWidget::showCreditFundInfo()
{
    TSCreditBalanceInfoField record {};
    const int result = VexBusinessData::GetInstance()->GetKalCreditFundByFundAccount(m_fundAccount, record);
    if (result <= 0)
        return result;
    for (int i = 0; i < m_fields.size(); ++i) {
        const double value = record.*(kFields[i].member);
        // The ratio is stored as a plain factor, so 1.5 is shown as 150.00%. Comparing member
        // pointers finds the entry without relying on its position in the table.
        if (kFields[i].member == &TSCreditBalanceInfoField::GuaranteeRate)
            m_fields.at(i)->setText(QString::number(value * 100, 'f', 2) + QLatin1Char('%'));
        else
            m_fields.at(i)->setText(QString::number(value, 'f', 2));
    }
    return result;
}

void FundAccountWidget::slotFundAcountComboBoxChanged(int index)
{
    // The index is -1 when the combo box has no current item; the last account then stays in
    // place.
    if (index < 0)
        return;
    m_fundAccount = m_accounts->currentData(Qt::UserRole).toString();
    clearFields();
    showCreditFundInfo();
}

// Sends the query and changes nothing on screen. The answer comes back through
// slotUpdateCreditFundInfos().
void FundAccountWidget::slotRefreshBtnClicked()
{
    if (!m_fundAccount.isEmpty())
        credit::sendCreditBalanceQuery(m_fundAccount);
}

// Updates arrive for other accounts too and are ignored here. The grid is not cleared first, so
// the old figures stay visible until they are overwritten.
void FundAccountWidget::slotUpdateCreditFundInfos(QVariantMap data)
{
    if (data.value(KEY_FUND_ACCOUNT).toString() == m_fundAccount)
        showCreditFundInfo();
}

} // namespace margindesk
