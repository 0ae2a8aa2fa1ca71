/*
 * Builds a two-pane page for moving money between a bank and a securities account, and carries a
 * transfer from the typed form to its reported result. Requests go out through VexBizLogic;
 * answers and account events come back as QVariantMaps from FundsdeskSignalCenter. Two containers
 * tie the halves together: bankAccounts caches the banks of each fund account for the form, and
 * pending holds sent transfers by order number until they are answered. An answer is matched to
 * its transfer by that number, while a timer reports transfers that stay silent. Widgets must
 * exist before signals are connected, and signals must be connected before the first queries.
 */
#include "BankTransferWidget.h"

#include "BankTransferDetailModel.h"
#include "FundsdeskRequests.h"
#include "FundsdeskSignalCenter.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <HVToolTips.h>
#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

Q_LOGGING_CATEGORY(lcBankTransfer, "fundsdesk.banktransfer")

using namespace FundsdeskRequests;

namespace {

// Reads a fixed-size record member as UTF-8. The strnlen bound matters for a member that fills its
// array with no terminator: an 8-byte array holding 8 characters gives 8 characters instead of
// reading on into the next member.
QString bytesText(const char *member, std::size_t size)
{
    return QString::fromUtf8(member, int(strnlen(member, size)));
}

void registerPayloadTypes()
{
    // The initialiser of a function-local static runs once per process, so creating several
    // widgets registers the types a single time.
    static const bool once = [] {
        qRegisterMetaType<TSBankAccountField>("TSBankAccountField");
        qRegisterMetaType<QList<TSBankAccountField>>("QList<TSBankAccountField>");
        qRegisterMetaType<TSBankSecTransferRecordField>("TSBankSecTransferRecordField");
        qRegisterMetaType<QList<TSBankSecTransferRecordField>>("QList<TSBankSecTransferRecordField>");
        return true;
    }();
    Q_UNUSED(once)
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QComboBox *makeCombo(QWidget *parent, const char *name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setFixedSize(160, 26);
    combo->setView(new QListView(combo));
    return combo;
}

// Copies a typed secret into a record field; the temporary bytes are overwritten before they go.
template <std::size_t N> void copySecret(char (&member)[N], const QLineEdit *field)
{
    // toUtf8 returns a fresh array with no other owner, so data() at the wipe reaches these same
    // bytes. Keeping a second QByteArray copy would make data() detach, and the wipe would then
    // miss the original.
    QByteArray bytes = field->text().toUtf8();
    setText(member, bytes.size() > 0 ? QString::fromUtf8(bytes) : QString());
    wipe(bytes.data(), std::size_t(bytes.size()));
}

} // namespace

// The default ask returns the button code of the message box, and on_transferBtn_clicked sends
// only on 3. A replacement for ask has to keep that meaning.
BankTransferWidget::BankTransferWidget(QWidget *parent)
    : QWidget(parent)
    , ask([](QWidget *owner, const QString &title, const QString &text) {
        return HVMessageBox::warnig(owner, title, text, 3, 2);
    })
{
    // The order counts: buildForm creates the widgets that the lines below dereference, exportBtn
    // among them.
    registerPayloadTypes();
    buildForm();
    setUpHistoryTable();
    exportBtn->setEnabled(false);

    // The slot takes a string while the chosen overload delivers an index, so a lambda bridges the
    // two. The connections come before the combos are filled because the first item added to an
    // empty combo becomes current, and that signal does the first fill of the form.
    connect(comboFundAccTrade, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int) { on_comboFundAccTrade_currentIndexChanged(comboFundAccTrade->currentText()); });
    connect(comboDirection, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &BankTransferWidget::on_comboDirection_currentIndexChanged);
    connect(comboBank, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &BankTransferWidget::on_comboBank_currentIndexChanged);
    connect(transferBtn, &QPushButton::clicked, this, &BankTransferWidget::on_transferBtn_clicked);
    connect(searchBtn, &QPushButton::clicked, this, &BankTransferWidget::on_searchBtn_clicked);
    connect(exportBtn, &QPushButton::clicked, this, &BankTransferWidget::on_exportBtn_clicked);

    // At this point comboDirection is still empty, so the account handler reaches
    // updatePasswordFields and returns there without a direction. Adding the first direction item
    // then fires its own handler, which settles the visible password field.
    fillAccountCombos();
    // The item data 1 and 2 are more than labels: updatePasswordFields and on_transferBtn_clicked
    // test them, and they are cast straight into the request's transferCategory. Changing them
    // changes what is sent.
    comboDirection->addItem(QStringLiteral("银行转证券(转入)"), 1);
    comboDirection->addItem(QStringLiteral("证券转银行(转出)"), 2);

    // Connected ahead of the queries at the end of the constructor, so that their answers find a
    // listener.
    FundsdeskSignalCenter *hub = FundsdeskSignalCenter::GetInstance();
    connect(hub, &FundsdeskSignalCenter::sigAccountLogin, this, &BankTransferWidget::slotFundAccountLogin);
    connect(hub, &FundsdeskSignalCenter::sigFundUpdate, this, &BankTransferWidget::slotFundUpdate);
    connect(hub, &FundsdeskSignalCenter::signalMarginFundUpdate, this, &BankTransferWidget::slotMarginFundUpdate);
    connect(hub, &FundsdeskSignalCenter::signalSecTransferResponse, this, &BankTransferWidget::slotSecTransferResponse);
    connect(hub, &FundsdeskSignalCenter::signalSecTransferHistoryResponse, this,
        &BankTransferWidget::slotSecTransferHistoryResponse);
    connect(hub, &FundsdeskSignalCenter::signalSecTransferCustBankResponse, this,
        &BankTransferWidget::slotSecTransferCustBankResponse);

    // Accounts present in the store before this widget was created get their bank query here;
    // later ones get it from slotFundAccountLogin.
    for (const QString &account : transferAccounts())
        queryCustomerBanks(account);
    on_searchBtn_clicked();
}

BankTransferWidget::~BankTransferWidget() = default;

// Creates the member widgets that the other methods use without null checks, so it must run once
// and before any of them. Everything is parented, directly or through a layout, so Qt deletes it
// along with the page.
void BankTransferWidget::buildForm()
{
    setObjectName(QStringLiteral("BankTransferWidget"));
    resize(1000, 745);
    setWindowTitle(QStringLiteral("Form"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    // A widget created with the splitter as parent joins it in creation order: the form becomes
    // index 0 and the history index 1, which the stretch factors at the end rely on.
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setOpaqueResize(true);
    splitter->setChildrenCollapsible(false);
    grid->addWidget(splitter, 0, 0);

    // Left pane: the transfer form.
    auto *top = new QWidget(splitter);
    top->setObjectName(QStringLiteral("topWidget"));
    QSizePolicy topPolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    topPolicy.setHorizontalStretch(1);
    top->setSizePolicy(topPolicy);
    top->setMaximumWidth(300);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    topLayout->setSpacing(0);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QFrame(top);
    title->setObjectName(QStringLiteral("frameTitle"));
    title->setFixedHeight(30);
    title->setFrameShape(QFrame::StyledPanel);
    title->setFrameShadow(QFrame::Raised);
    auto *titleLayout = new QHBoxLayout(title);
    titleLayout->setSpacing(20);
    titleLayout->setContentsMargins(10, 0, 0, 0);
    titleLayout->addWidget(makeLabel(title, "label_9", QStringLiteral("银证转账")));
    titleLayout->addStretch();
    topLayout->addWidget(title);
    auto *content = new QFrame(top);
    content->setObjectName(QStringLiteral("frameContent"));
    auto *contentLayout = new QHBoxLayout(content);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFrame(content);
    form->setObjectName(QStringLiteral("leftTradeFrame"));
    form->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    form->setMinimumHeight(350);
    contentLayout->addWidget(form);
    topLayout->addWidget(content, 1);
    auto *formGrid = new QGridLayout(form);
    formGrid->setObjectName(QStringLiteral("gridLayout_2"));
    formGrid->setHorizontalSpacing(20);
    formGrid->setVerticalSpacing(10);
    formGrid->setContentsMargins(20, 20, 20, 20);

    comboFundAccTrade = makeCombo(form, "comboFundAccTrade");
    comboDirection = makeCombo(form, "comboDirection");
    comboBank = makeCombo(form, "comboBank");
    comboCurrency = makeCombo(form, "comboCurrency");
    comboCurrency->addItem(QStringLiteral("人民币"));
    lineEditPasswordFund = new QLineEdit(form);
    lineEditPasswordFund->setObjectName(QStringLiteral("lineEditPassword_fund"));
    lineEditPasswordBank = new QLineEdit(form);
    lineEditPasswordBank->setObjectName(QStringLiteral("lineEditPassword_bank"));
    lineEditPasswordBank->setPlaceholderText(QStringLiteral("可选"));
    // Both password fields share one validator, so it is parented to the page and not to either
    // field. It lets in digits only, 15 at most; one to five digits count as unfinished input.
    auto *passwordRule = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{6,15}$")), this);
    for (QLineEdit *field : { lineEditPasswordFund, lineEditPasswordBank }) {
        field->setEchoMode(QLineEdit::Password);
        field->setFixedSize(160, 26);
        field->setValidator(passwordRule);
    }
    labelFundPassword = makeLabel(form, "label_fundPassword", QStringLiteral("资金密码"));
    labelBankPassword = makeLabel(form, "label_bankPassword", QStringLiteral("银行密码"));
    labelAdvisable = makeLabel(form, "label_advisable", QStringLiteral("0.00"));
    labelAvailable = makeLabel(form, "label_available", QStringLiteral("0.00"));
    for (QLabel *figure : { labelAdvisable, labelAvailable }) {
        figure->setFixedHeight(26);
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    lineEditMoney = new QLineEdit(form);
    lineEditMoney->setObjectName(QStringLiteral("lineEditMoney"));
    lineEditMoney->setFixedHeight(26);
    // Accepts up to 12 digits before the point, with no leading zeros, and up to two after it:
    // 0.05, 12. and 999999999999.99 pass, 007 and 1.234 do not. The largest amount has 14
    // significant digits, which a double keeps accurate to the cent.
    lineEditMoney->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^((0|([1-9]\\d{0,11}))(\\.\\d{0,2})?)$")), lineEditMoney));
    auto *moneyUnit = makeLabel(lineEditMoney, "label_moneyUnit", QStringLiteral("元"));
    moneyUnit->setFixedWidth(18);
    auto *moneyLayout = new QHBoxLayout(lineEditMoney);
    moneyLayout->setContentsMargins(0, 0, 4, 0);
    moneyLayout->addStretch();
    moneyLayout->addWidget(moneyUnit);
    // The unit label lies inside the line edit, 18 pixels wide with a margin of 4 on its right.
    // The text margin of 18 + 4 = 22 keeps long amounts from running under it; change the three
    // numbers together.
    lineEditMoney->setTextMargins(0, 0, 22, 0);
    transferBtn = new QPushButton(QStringLiteral("转账"), form);
    transferBtn->setObjectName(QStringLiteral("transferBtn"));
    transferBtn->setFixedSize(58, 26);

    const auto unit = [form](const char *name) {
        QLabel *label = makeLabel(form, name, QStringLiteral("元"));
        label->setFixedSize(18, 26);
        return label;
    };
    formGrid->addWidget(makeLabel(form, "label_5", QStringLiteral("资金账户")), 0, 0);
    formGrid->addWidget(comboFundAccTrade, 0, 1, 1, 2);
    formGrid->addWidget(makeLabel(form, "label_6", QStringLiteral("转账方向")), 1, 0);
    formGrid->addWidget(comboDirection, 1, 1, 1, 2);
    formGrid->addWidget(makeLabel(form, "label_7", QStringLiteral("银行")), 2, 0);
    formGrid->addWidget(comboBank, 2, 1, 1, 2);
    formGrid->addWidget(labelFundPassword, 3, 0);
    formGrid->addWidget(lineEditPasswordFund, 3, 1, 1, 2);
    formGrid->addWidget(labelBankPassword, 4, 0);
    formGrid->addWidget(lineEditPasswordBank, 4, 1, 1, 2);
    formGrid->addWidget(makeLabel(form, "label_10", QStringLiteral("证券可取")), 6, 0);
    formGrid->addWidget(labelAdvisable, 6, 1);
    formGrid->addWidget(unit("label_14"), 6, 2);
    formGrid->addWidget(makeLabel(form, "label_12", QStringLiteral("证券可用")), 8, 0);
    formGrid->addWidget(labelAvailable, 8, 1);
    formGrid->addWidget(unit("label_15"), 8, 2);
    formGrid->addWidget(makeLabel(form, "label_17", QStringLiteral("选择币种")), 9, 0);
    formGrid->addWidget(comboCurrency, 9, 1, 1, 2);
    formGrid->addWidget(makeLabel(form, "label_18", QStringLiteral("转账金额")), 10, 0);
    formGrid->addWidget(lineEditMoney, 10, 1, 1, 2);
    formGrid->addWidget(transferBtn, 11, 2);
    formGrid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 12, 1);

    // Right pane: the history.
    auto *bottom = new QWidget(splitter);
    bottom->setObjectName(QStringLiteral("bottomWidget"));
    QSizePolicy bottomPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bottomPolicy.setHorizontalStretch(10);
    bottom->setSizePolicy(bottomPolicy);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    bottomLayout->setSpacing(0);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto *detailTitle = new QFrame(bottom);
    detailTitle->setObjectName(QStringLiteral("frameTitleDetail"));
    detailTitle->setFixedHeight(30);
    detailTitle->setFrameShape(QFrame::StyledPanel);
    detailTitle->setFrameShadow(QFrame::Raised);
    auto *detailTitleLayout = new QHBoxLayout(detailTitle);
    detailTitleLayout->setSpacing(20);
    detailTitleLayout->setContentsMargins(10, 0, 0, 0);
    detailTitleLayout->addWidget(makeLabel(detailTitle, "label_8", QStringLiteral("转账流水")));
    detailTitleLayout->addStretch();
    bottomLayout->addWidget(detailTitle);
    auto *detail = new QFrame(bottom);
    detail->setObjectName(QStringLiteral("frameContentDetail"));
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setSpacing(0);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QHBoxLayout();
    tools->setSpacing(20);
    tools->setContentsMargins(10, 10, 10, 10);
    auto *accountRow = new QHBoxLayout();
    accountRow->setSpacing(10);
    accountRow->addWidget(makeLabel(detail, "label", QStringLiteral("资金账户")));
    comboFundAccDetail = makeCombo(detail, "comboFundAccDetail");
    accountRow->addWidget(comboFundAccDetail);
    tools->addLayout(accountRow);
    tools->addStretch();
    searchBtn = new QPushButton(QStringLiteral("查询"), detail);
    searchBtn->setObjectName(QStringLiteral("searchBtn"));
    exportBtn = new QPushButton(QStringLiteral("导出"), detail);
    exportBtn->setObjectName(QStringLiteral("exportBtn"));
    for (QPushButton *button : { searchBtn, exportBtn })
        button->setFixedSize(58, 26);
    tools->addWidget(searchBtn);
    tools->addWidget(exportBtn);
    detailLayout->addLayout(tools);
    tableViewDetail = new HVTableView(detail);
    tableViewDetail->setObjectName(QStringLiteral("tableViewDetail"));
    detailLayout->addWidget(tableViewDetail, 1);
    bottomLayout->addWidget(detail, 1);

    // QSplitter stores these factors in the panes' size policies, so the stretch values 1 and 10
    // set above give way to 1 and 2. The form still stops growing at its maximum width of 300.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    setTabOrder(comboFundAccTrade, comboDirection);
    setTabOrder(comboDirection, comboBank);
    setTabOrder(comboBank, lineEditPasswordFund);
    setTabOrder(lineEditPasswordFund, lineEditPasswordBank);
    setTabOrder(lineEditPasswordBank, comboCurrency);
    setTabOrder(comboCurrency, transferBtn);
    setTabOrder(transferBtn, comboFundAccDetail);
    setTabOrder(comboFundAccDetail, searchBtn);
    setTabOrder(searchBtn, exportBtn);

    // The skin's style sheet knows these objects by their shared names.
    transferBtn->setObjectName(QStringLiteral("btnCommon1"));
    detailTitle->setObjectName(QStringLiteral("frameTitle"));
    detail->setObjectName(QStringLiteral("frameContent"));
}

// Picks the store's accounts whose counterType is 7, 9 or 10. The store is read afresh on each
// call, so a newly logged-in account shows up in the next result.
QStringList BankTransferWidget::transferAccounts()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    QStringList accounts;
    for (const QString &account : store->GetAllFundAccounts()) {
        const int type = int(store->GetFundAccountById(account).counterType);
        if (type == 7 || type == 9 || type == 10)
            accounts << account;
    }
    return accounts;
}

// Refills both account combos. Signals of the history combo are blocked, but those of the trade
// combo are not: clearing it and adding the first item can run the account handler, which empties
// the form. A caller that wants typed input to survive must block comboFundAccTrade itself, as
// slotFundAccountLogin does.
void BankTransferWidget::fillAccountCombos()
{
    const QSignalBlocker detailBlock(comboFundAccDetail);
    comboFundAccDetail->clear();
    comboFundAccTrade->clear();
    for (const QString &account : transferAccounts()) {
        comboFundAccDetail->addItem(account, account);
        comboFundAccTrade->addItem(account, account);
    }
}

// Ignores its argument and reads the account from the current item's data, so it can also be
// called directly to redraw the form after the bank cache changes.
void BankTransferWidget::on_comboFundAccTrade_currentIndexChanged(const QString &)
{
    const QString account = comboFundAccTrade->currentData().toString();
    {
        // Without the blocker, clearing and refilling would run the bank handler midway; the
        // single clearForm at the end does that work once. An account with no cached banks yields
        // an empty map and so an empty combo, which the transfer button refuses.
        const QSignalBlocker block(comboBank);
        comboBank->clear();
        const QMap<QString, TSBankAccountField> banks = bankAccounts.value(account);
        for (auto it = banks.cbegin(); it != banks.cend(); ++it)
            comboBank->addItem(bytesText(it->BankName, sizeof it->BankName), it.key());
    }
    showFund(account);
    clearForm();
}

void BankTransferWidget::on_comboDirection_currentIndexChanged(int)
{
    clearForm();
}

void BankTransferWidget::on_comboBank_currentIndexChanged(int)
{
    clearForm();
}

// Runs on every change of account, direction or bank, so that an amount or password typed for one
// transfer is not carried over into a different one.
void BankTransferWidget::clearForm()
{
    lineEditPasswordFund->clear();
    lineEditPasswordBank->clear();
    lineEditMoney->clear();
    updatePasswordFields();
}

// Direction 1 asks for the bank password, any other for the fund password. With direction 2, in is
// false, so the bank pair is hidden and the fund pair shown. An empty combo has no valid data, and
// visibility then stays as it was.
void BankTransferWidget::updatePasswordFields()
{
    const QVariant direction = comboDirection->currentData();
    if (!direction.isValid())
        return;
    const bool in = direction.toInt() == 1;
    labelBankPassword->setVisible(in);
    lineEditPasswordBank->setVisible(in);
    labelFundPassword->setVisible(!in);
    lineEditPasswordFund->setVisible(!in);
}

void BankTransferWidget::showFund(const QString &fundAccount)
{
    // Zero-initialised, so a lookup that fills nothing shows 0.00 instead of stray values. A quota
    // of 1234.5 is shown as 1234.50.
    VexKalFund record {};
    VexBusinessData::GetInstance()->GetKalFundByFundAccount(fundAccount, 1, record);
    labelAdvisable->setText(QString::number(record.withdrawQuota, 'f', 2));
    labelAvailable->setText(QString::number(record.available, 'f', 2));
}

void BankTransferWidget::toast(const QString &title, const QString &text)
{
    HVToolTips::popup1(this, QStringLiteral("银证转账"), title, text);
    emit noticeShown(title, text);
}

// Emits the notice before calling ask, so directly connected listeners get the text without
// waiting for an answer. The return value matters only for the transfer question; the input checks
// ignore it.
int BankTransferWidget::warn(const QString &title, const QString &text)
{
    emit noticeShown(title, text);
    return ask(this, title, text);
}

// Asks for the account's banks without waiting. The answer arrives in
// slotSecTransferCustBankResponse, and until then the cached list stays in use.
void BankTransferWidget::queryCustomerBanks(const QString &fundAccount)
{
    TSBankSecTransferCustBankQueryReqField request {};
    fillCommon(request.requestParams, fundAccount, newSeqId());
    trySend([&request] { VexBizLogic::GetInstance()->sendBankSecTransferCustBankQueryReq(request); });
}

// Sends a balance query and reruns the history search. The displayed figures do not change here;
// slotFundUpdate or slotMarginFundUpdate redraws them when the hub announces new data.
void BankTransferWidget::refreshBalance(const QString &fundAccount)
{
    TSQueryBalanceField request {};
    fillCommon(request.requestParams, fundAccount, newSeqId());
    request.SystemType = 1;
    trySend([&request] { VexBizLogic::GetInstance()->sendBalanceQryReq(request); });
    on_searchBtn_clicked();
}

void BankTransferWidget::selectDetailAccount(const QString &fundAccount)
{
    // An unknown account gives findData's -1, which leaves the combo with no selection.
    comboFundAccDetail->setCurrentIndex(comboFundAccDetail->findData(fundAccount));
}

// Checks the form, asks for confirmation, builds and sends the request, then records it as
// pending. Account, direction, bank and amount are read before the question, so what is sent
// matches what was confirmed.
void BankTransferWidget::on_transferBtn_clicked()
{
    const QString amountText = lineEditMoney->text();
    const double amount = amountText.toDouble();
    const QString bankCode = comboBank->currentData().toString();
    const QString account = comboFundAccTrade->currentData().toString();
    const int direction = comboDirection->currentData().toInt();
    // Tested before the zero check because an empty text also converts to 0 and would get the
    // wrong message.
    if (amountText.isEmpty()) {
        warn(QStringLiteral("提示"), QStringLiteral("转账金额不能为空！"));
        lineEditMoney->setFocus();
        return;
    }
    // The field allows two decimals, so the smallest real amount is 0.01. The threshold of 0.001
    // catches 0, 0. and 0.00 without comparing a double for equality.
    if (amount < 0.001) {
        warn(QStringLiteral("提示"), QStringLiteral("转账金额不能为零！"));
        lineEditMoney->setFocus();
        return;
    }
    if (comboBank->currentText().isEmpty()) {
        warn(QStringLiteral("提示"), QStringLiteral("未选择转账银行！"));
        comboBank->setFocus();
        return;
    }
    const TSBankAccountField bank = bankAccounts.value(account).value(bankCode, TSBankAccountField {});
    const QString question
        = QStringLiteral("你确定要%1%2元资金吗？")
              .arg(direction == 1 ? QStringLiteral("转入") : QStringLiteral("转出"), QString::number(amount, 'f', 2));
    // Any answer but 3 leaves the form as typed, passwords included, so the user can correct it
    // and try again.
    if (warn(QStringLiteral("提示"), question) != 3)
        return;

    // The record is made only now, so that a cancelled question leaves no copy of a password behind.
    TSBankSecTransferReqField request {};
    // The id argument that the queries fill with newSeqId() is empty here; the transfer carries
    // its number in kalOrderNo, set below.
    fillCommon(request.requestParams, account, QString());
    request.transferCategory = TSTransferCategoryEnum(direction);
    // The two structs may size these arrays differently, so the smaller size limits the copy and
    // the last byte is then forced to zero. A 4-byte target, for example, would receive three
    // characters and a terminator, never an open-ended string.
    std::memcpy(request.bankCode, bank.BankCode, std::min(sizeof request.bankCode, sizeof bank.BankCode));
    request.bankCode[sizeof request.bankCode - 1] = 0;
    std::memcpy(request.bankAcc, bank.BankAccount, std::min(sizeof request.bankAcc, sizeof bank.BankAccount));
    request.bankAcc[sizeof request.bankAcc - 1] = 0;
    request.transferAmount = amount;
    // Just the password that belongs to the direction is copied; the other member keeps its
    // initial zeros.
    if (direction == 1)
        copySecret(request.bankPwd, lineEditPasswordBank);
    else if (direction == 2)
        copySecret(request.fundPwd, lineEditPasswordFund);
    const QString orderNo = newSeqId();
    setText(request.kalOrderNo, orderNo);

    // Refused on the spot (link down), the transfer's refusal comes as its answer and shows alone.
    bool handedOver = false;
    const QString refusal = trySend([&] {
        handedOver
            = VexBizLogic::handsOver([&request] { VexBizLogic::GetInstance()->sendBankSecTransferReq(request); });
    });
    // Placed ahead of the refusal test so that the record and both password fields are emptied on
    // either outcome. The amount stays in the form, and after a refusal only the password has to
    // be typed again.
    wipe(request);
    lineEditPasswordFund->clear();
    lineEditPasswordBank->clear();
    if (!refusal.isEmpty()) {
        qCWarning(lcBankTransfer).noquote() << "transfer of" << account << "not sent:" << refusal;
        toast(QStringLiteral("转账失败"), QStringLiteral("资金账号:%1\n错误原因:%2").arg(account, refusal));
        return;
    }
    // With no refusal text but handedOver still false, no success notice appears, yet the transfer
    // is still recorded as pending so that its answer can be matched. The log line carries
    // account, amount and order number, but neither password.
    if (handedOver) {
        qCInfo(lcBankTransfer).noquote() << "transfer sent, account" << account << "direction" << direction << "amount"
                                         << QString::number(amount, 'f', 2) << "kalOrderNo" << orderNo;
        toast(direction == 1 ? QStringLiteral("资金转入") : QStringLiteral("资金转出"), QStringLiteral("发送请求成功"));
    }
    selectDetailAccount(account);
    // The entry is added after the send, so the code counts on the answer arriving later through
    // the event loop; one delivered during the call would find no entry and be ignored.
    pending.insert(orderNo, PendingTransfer { account, direction, amount, false });
    // Each transfer has its own timer. It captures the order number, not an iterator, since the
    // entry may be gone when it fires, and the context object cancels the callback if the page is
    // destroyed first.
    QTimer::singleShot(replyTimeoutMsec, this, [this, orderNo] { transferTimedOut(orderNo); });
}

// Marks the entry instead of removing it, so a late answer is still recognised and reported. If
// the answer came in time the entry is gone and nothing happens.
void BankTransferWidget::transferTimedOut(const QString &orderNo)
{
    auto it = pending.find(orderNo);
    if (it == pending.end() || it->timedOut)
        return;
    it->timedOut = true;
    const QString account = it->fundAccount;
    qCWarning(lcBankTransfer).noquote() << "no reply to transfer" << orderNo << "of" << account;
    toast(QStringLiteral("结果未知"), QStringLiteral("资金账号:%1\n结果未知，请查询转账流水").arg(account));
    refreshBalance(account);
}

void BankTransferWidget::slotSecTransferResponse(QVariantMap data)
{
    const QString orderNo = data.value(KEY_ORDER_NO).toString();
    const auto it = pending.constFind(orderNo);
    // Another page's or another account's transfer: not ours to end.
    if (orderNo.isEmpty() || it == pending.constEnd())
        return;
    // Copied because the erase on the next line invalidates the iterator, while the account is
    // still needed for the refresh below.
    const PendingTransfer transfer = *it;
    pending.erase(it);
    // With two transfers under way, the first answer leaves the form alone and the second clears
    // it. This happens before the code is examined, so failures clear the form too.
    if (pending.isEmpty())
        clearForm();
    // An answer must carry its code: a missing key converts to 0, which counts as success here.
    const int code = data.value(KEY_ERROR_CODE).toInt();
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    qCInfo(lcBankTransfer).noquote() << "transfer reply" << orderNo << "code" << code;
    // The session's answer for a transfer in flight when the link dropped: it may have been carried out.
    if (code == -2) {
        toast(QStringLiteral("结果未知"),
            QStringLiteral("资金账号:%1\n%2").arg(account, data.value(KEY_ERROR_MESSAGE).toString()));
        refreshBalance(transfer.fundAccount);
        return;
    }
    // A plain failure only shows its reason; balance and history are refreshed just for success
    // and for the unknown result above.
    if (code != 0) {
        toast(QStringLiteral("转账失败"),
            QStringLiteral("资金账号:%1\n错误原因:%2").arg(account, data.value(KEY_ERROR_MESSAGE).toString()));
        return;
    }
    toast(QStringLiteral("转账成功"), QStringLiteral("资金账号:%1转账成功").arg(transfer.fundAccount));
    refreshBalance(transfer.fundAccount);
}

void BankTransferWidget::slotSecTransferCustBankResponse(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    if (data.value(KEY_ERROR_CODE).toInt() != 0) {
        toast(QStringLiteral("银行代码查询"),
            QStringLiteral("资金账号:%1\n错误原因:%2").arg(account, data.value(KEY_ERROR_MESSAGE).toString()));
        return;
    }
    // Keyed by bank code, so of two records with the same code the later one wins. The finished
    // map replaces the account's whole earlier list, dropping banks no longer reported; an error
    // answer returns above and leaves the old list in place.
    QMap<QString, TSBankAccountField> banks;
    for (const TSBankAccountField &bank : data.value(KEY_BANK_ACCOUNT_LIST).value<QList<TSBankAccountField>>())
        banks.insert(bytesText(bank.BankCode, sizeof bank.BankCode), bank);
    bankAccounts.insert(account, banks);
    // The account selection has not changed, so no signal would redraw the bank combo; the handler
    // is called by hand. This also clears the form. Banks of an account not on display are just
    // cached.
    if (account == comboFundAccTrade->currentData().toString())
        on_comboFundAccTrade_currentIndexChanged(account);
}

void BankTransferWidget::slotFundUpdate(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    // The message only names the account; the figures are read again from the store. The empty
    // test is needed because, with no account selected, the current data also converts to an empty
    // string and would match.
    if (!account.isEmpty() && account == comboFundAccTrade->currentData().toString())
        showFund(account);
}

void BankTransferWidget::slotMarginFundUpdate(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    if (account.isEmpty() || account != comboFundAccTrade->currentData().toString())
        return;
    // Does the work of showFund for credit accounts, which keep their figures in a different
    // record. It too starts from zeros, so an unfilled record shows 0.00.
    TSCreditBalanceInfoField record {};
    VexBusinessData::GetInstance()->GetKalCreditFundByFundAccount(account, record);
    labelAdvisable->setText(QString::number(record.WithdrawQuota, 'f', 2));
    labelAvailable->setText(QString::number(record.Available, 'f', 2));
}

void BankTransferWidget::slotFundAccountLogin(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    // The account must already be in the store when the hub announces the login, since
    // transferAccounts reads it from there. Failed logins and other counter types are ignored.
    if (data.value(KEY_ERROR_CODE).toInt() != 0 || !transferAccounts().contains(account))
        return;
    queryCustomerBanks(account);
    const QString tradeText = comboFundAccTrade->currentText();
    const QString detailText = comboFundAccDetail->currentText();
    {
        // Refilling makes the first account current. With A and B listed and B selected, a login
        // of C would jump to A and empty the form; blocked signals and the restored selection keep
        // B and whatever was typed.
        const QSignalBlocker block(comboFundAccTrade);
        fillAccountCombos();
        if (!tradeText.isEmpty() && comboFundAccTrade->findText(tradeText) >= 0)
            comboFundAccTrade->setCurrentIndex(comboFundAccTrade->findText(tradeText));
    }
    if (!detailText.isEmpty() && comboFundAccDetail->findText(detailText) >= 0) {
        // The blocker inside fillAccountCombos ended with that call, so restoring the history
        // selection quietly needs one of its own.
        const QSignalBlocker block(comboFundAccDetail);
        comboFundAccDetail->setCurrentIndex(comboFundAccDetail->findText(detailText));
    }
    // With no account selected before, the refill has just chosen the first one while signals were
    // blocked, so the handler is run here to load its banks and balance.
    if (tradeText.isEmpty())
        on_comboFundAccTrade_currentIndexChanged(comboFundAccTrade->currentText());
}
