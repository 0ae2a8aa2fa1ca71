#include "FundTransfer.h"

#include "FundTransferDetailModel.h"
#include "FundTransferRules.h"
#include "FundsdeskRequests.h"
#include "FundsdeskSignalCenter.h"

#include <ClientConfig.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <HVToolTips.h>
#include <MessageIdentifiers.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

Q_LOGGING_CATEGORY(lcAllocation, "fundsdesk.allocation")

using namespace FundsdeskRequests;

namespace {

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

FundTransfer::FundTransfer(QWidget *parent)
    : QWidget(parent)
    , ask([](QWidget *owner, const QString &title, const QString &text) {
        return HVMessageBox::warnig(owner, title, text, 1, 0);
    })
{
    model = new FundTransferDetailModel(this);
    buildForm();

    connect(lineAmount, &QLineEdit::textEdited, this, &FundTransfer::on_lineEdit_transAmount_textEdited);
    connect(comboOut, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int) { on_comboBox_out_currentIndexChanged(comboOut->currentText()); });
    connect(comboIn, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int) { on_comboBox_in_currentIndexChanged(comboIn->currentText()); });
    connect(comboAccount, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int) { on_comboBox_account_currentIndexChanged(comboAccount->currentText()); });
    connect(buttonTransfer, &QPushButton::clicked, this, &FundTransfer::on_pushButton_transfer_clicked);
    connect(buttonUpdate, &QPushButton::clicked, this, &FundTransfer::on_pushButton_update_clicked);
    connect(buttonSearch, &QPushButton::clicked, this, &FundTransfer::on_pushButton_search_clicked);

    FundsdeskSignalCenter *hub = FundsdeskSignalCenter::GetInstance();
    connect(
        hub, &FundsdeskSignalCenter::signalTransferReply, this, &FundTransfer::onTransferReply, Qt::QueuedConnection);
    connect(hub, &FundsdeskSignalCenter::signalTransferRecordReply, this, &FundTransfer::onTransferRecordReply,
        Qt::QueuedConnection);
    connect(hub, &FundsdeskSignalCenter::signalAllFundReply, this, &FundTransfer::onAllFundReply);
    connect(hub, &FundsdeskSignalCenter::sigAccountLogin, this, &FundTransfer::slotFundAccountLogin);

    initInputs();
    initAccountList();
}

FundTransfer::~FundTransfer() = default;

void FundTransfer::buildForm()
{
    setObjectName(QStringLiteral("FundTransfer"));
    setWindowTitle(QStringLiteral("Form"));
    auto *page = new QVBoxLayout(this);
    page->setObjectName(QStringLiteral("verticalLayout"));

    auto *areas = new QFrame(this);
    areas->setObjectName(QStringLiteral("frameAreas"));
    auto *areasLayout = new QVBoxLayout(areas);
    auto *accountRow = new QHBoxLayout();
    accountRow->addWidget(makeLabel(areas, QStringLiteral("label_12_1"), QStringLiteral("资金账户")));
    comboAccount = new QComboBox(areas);
    comboAccount->setObjectName(QStringLiteral("comboBox_account"));
    comboAccount->setMinimumWidth(160);
    accountRow->addWidget(comboAccount);
    buttonUpdate = new QPushButton(QStringLiteral("刷新"), areas);
    buttonUpdate->setObjectName(QStringLiteral("pushButton_update_FT"));
    buttonUpdate->setShortcut(QKeySequence(QStringLiteral("F5")));
    accountRow->addWidget(buttonUpdate);
    accountRow->addStretch();
    areasLayout->addLayout(accountRow);
    auto *grid = new QWidget(areas);
    grid->setObjectName(QStringLiteral("groupBox_showdata"));
    grid->setMaximumHeight(190);
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(15, 15, 15, 15);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            const int number = column * 3 + row + 1;
            QLabel *name = makeLabel(grid, QStringLiteral("label_%1").arg(number), QString());
            QLabel *value = makeLabel(grid, QStringLiteral("label_data_%1").arg(number), QString());
            name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            gridLayout->addWidget(name, row, column * 2);
            gridLayout->addWidget(value, row, column * 2 + 1);
            nameLabels[number - 1] = name;
            valueLabels[number - 1] = value;
        }
    }
    areasLayout->addWidget(grid);
    page->addWidget(areas);

    auto *lower = new QHBoxLayout();
    lower->setObjectName(QStringLiteral("horizontalLayout"));
    auto *transfer = new QFrame(this);
    transfer->setObjectName(QStringLiteral("frameTransfer"));
    transfer->setFixedWidth(550);
    auto *transferLayout = new QVBoxLayout(transfer);
    auto *doTransfer = new QWidget(transfer);
    doTransfer->setObjectName(QStringLiteral("widget_dotransfer"));
    transferLayout->addWidget(doTransfer);
    transferLayout->addStretch();
    auto *doLayout = new QVBoxLayout(doTransfer);
    QLabel *title = makeLabel(doTransfer, QStringLiteral("label_title_FT"), QStringLiteral("资金调拨"));
    title->setAlignment(Qt::AlignCenter);
    doLayout->addWidget(title);
    auto *directions = new QGridLayout();
    directions->addWidget(
        makeLabel(doTransfer, QStringLiteral("label_12_FT"), QStringLiteral("       调出系统 ")), 0, 1);
    directions->addWidget(makeLabel(doTransfer, QStringLiteral("label_12_4"), QStringLiteral("调入系统  ")), 0, 3);
    directions->addWidget(makeLabel(doTransfer, QStringLiteral("label_12_2"), QStringLiteral("调拨方向")), 1, 0);
    comboOut = new QComboBox(doTransfer);
    comboOut->setObjectName(QStringLiteral("comboBox_out"));
    comboOut->setFixedSize(180, 26);
    directions->addWidget(comboOut, 1, 1);
    QLabel *arrow = makeLabel(doTransfer, QStringLiteral("pic_jiantou"), QString());
    arrow->setPixmap(QPixmap(QStringLiteral(":/source/pic_jiantou.png")));
    arrow->setAttribute(Qt::WA_TranslucentBackground);
    directions->addWidget(arrow, 1, 2);
    comboIn = new QComboBox(doTransfer);
    comboIn->setObjectName(QStringLiteral("comboBox_in"));
    comboIn->setFixedWidth(180);
    directions->addWidget(comboIn, 1, 3);
    directions->addWidget(makeLabel(doTransfer, QStringLiteral("label_12_5"), QStringLiteral("调拨金额")), 2, 0);
    lineAmount = new QLineEdit(doTransfer);
    lineAmount->setObjectName(QStringLiteral("lineEdit_transAmount"));
    lineAmount->setAlignment(Qt::AlignCenter);
    directions->addWidget(lineAmount, 2, 1, 1, 3);
    doLayout->addLayout(directions);
    labelChinese = makeLabel(doTransfer, QStringLiteral("label_chinShow"), QString());
    labelChinese->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    labelChinese->setMinimumHeight(30);
    doLayout->addWidget(labelChinese);
    buttonTransfer = new QPushButton(QStringLiteral("调拨"), doTransfer);
    buttonTransfer->setObjectName(QStringLiteral("pushButton_transfer"));
    buttonTransfer->setFixedSize(58, 26);
    doLayout->addWidget(buttonTransfer, 0, Qt::AlignHCenter);
    lower->addWidget(transfer);

    auto *records = new QFrame(this);
    records->setObjectName(QStringLiteral("frameRecords"));
    auto *recordsLayout = new QVBoxLayout(records);
    auto *recordsTools = new QHBoxLayout();
    recordsTools->addWidget(makeLabel(records, QStringLiteral("label"), QStringLiteral("调拨流水")));
    recordsTools->addStretch();
    buttonSearch = new QPushButton(QStringLiteral("查询"), records);
    buttonSearch->setObjectName(QStringLiteral("pushButton_search_FT"));
    recordsTools->addWidget(buttonSearch);
    recordsLayout->addLayout(recordsTools);
    tableView = new HVTableView(records);
    tableView->setObjectName(QStringLiteral("tableView"));
    recordsLayout->addWidget(tableView);
    lower->addWidget(records, 1);
    page->addLayout(lower, 1);

    buttonTransfer->setObjectName(QStringLiteral("btnCommon1"));
    for (QFrame *frame : { areas, transfer, records })
        frame->setObjectName(QStringLiteral("frameCommon"));

    QFont font = tableView->font();
    font.setFamily(QStringLiteral("宋体"));
    tableView->setFont(font);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setDropIndicatorShown(false);
    tableView->setDragEnabled(true);
    tableView->setDragDropOverwriteMode(false);
    tableView->setAlternatingRowColors(true);
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    tableView->setShowGrid(false);
    tableView->verticalHeader()->hide();
    auto *header = new HVHorizontalHeaderView(-1, tableView);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, int(Qt::AlignCenter));
    header->setColumnAlignment(2, int(Qt::AlignRight | Qt::AlignVCenter));
    header->setColumnAlignment(3, int(Qt::AlignRight | Qt::AlignVCenter));
    tableView->setHorizontalHeader(header);
    tableView->setItemDelegate(new HVCommonDelegate(-1, tableView));
    tableView->setModel(model);
    tableView->setColumnWidth(0, 50);
    tableView->setColumnWidth(4, 150);
}

void FundTransfer::initInputs()
{
    lineAmount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^((0|(1|([0-9]{1,11}))|([1-9]{1,11}))(\\.\\d{0,2})?)$")), lineAmount));
    for (QComboBox *combo : { comboAccount, comboOut, comboIn })
        combo->setView(new QListView(combo));
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("Login/splitUnit")))
        settings.setValue(QStringLiteral("Login/splitUnit"), 4);
    splitUnit = settings.value(QStringLiteral("Login/splitUnit")).toString().toInt();
}

QStringList FundTransfer::allocationAccounts()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    QStringList accounts;
    for (const QString &account : store->GetAllFundAccounts()) {
        const int type = int(store->GetFundAccountById(account).counterType);
        if (type >= 5 && type <= 8)
            accounts << account;
    }
    return accounts;
}

void FundTransfer::initAccountList()
{
    accountList = allocationAccounts();
    if (accountList.isEmpty())
        return;
    comboAccount->clear();
    comboAccount->addItems(accountList);
    comboAccount->setCurrentIndex(0);
}

QString FundTransfer::selectedAccount() const
{
    return comboAccount->currentText();
}

int FundTransfer::partitionType() const
{
    int partition = 0;
    VexBusinessData::GetInstance()->getFundAccountProp(selectedAccount(), &partition);
    return partition;
}

QString FundTransfer::tradeAccountOf(const QString &fundAccount)
{
    return VexBusinessData::GetInstance()->GetTradeAccountByFundAccount(fundAccount);
}

void FundTransfer::on_comboBox_account_currentIndexChanged(const QString &)
{
    queryAllFunds();
    model->clearRecords();
    queryTransferRecords();
    fillCounterLists();
}

void FundTransfer::fillCounterLists()
{
    comboIn->clear();
    comboOut->clear();
    VexKalFund fast {};
    if (VexBusinessData::GetInstance()->GetKalFundByFundAccount(selectedAccount(), 0, fast) != 1)
        return;
    const QStringList counters = FundTransferRules::countersFor(partitionType());
    comboIn->addItems(counters);
    comboOut->addItems(counters);
    if (comboOut->count() > 1)
        comboOut->setCurrentIndex(1);
}

void FundTransfer::on_comboBox_out_currentIndexChanged(const QString &)
{
    lineAmount->clear();
    labelChinese->clear();
}

void FundTransfer::on_comboBox_in_currentIndexChanged(const QString &)
{
    lineAmount->clear();
    labelChinese->clear();
}

void FundTransfer::queryAllFunds()
{
    pendingBalanceSeqIds.clear();
    const QString account = selectedAccount();
    if (account.isEmpty())
        return;
    for (int system : { 0, 1 }) {
        TSQueryBalanceField request {};
        const QString seqId = newSeqId();
        setText(request.requestParams.custId, account);
        setText(request.requestParams.fundAccount, account);
        setText(request.requestParams.traderName,
            QString::fromUtf8(VexBusinessData::GetInstance()->GetLoginAccount().UserName));
        setText(request.requestParams.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode());
        setText(request.requestParams.clientSeqId, seqId);
        request.SystemType = system;
        trySend([&request] { VexBizLogic::GetInstance()->sendBalanceQryReq(request); });
        pendingBalanceSeqIds.insert(seqId);
    }
    qCDebug(lcAllocation) << "send all fund request success in fundtransfer";
}

void FundTransfer::onAllFundReply(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    if (account != selectedAccount() || !pendingBalanceSeqIds.contains(data.value(KEY_CLIENT_SEQ_ID).toString()))
        return;
    if (data.value(KEY_MSG_TYPE).toString() == MSG_BALANCE_QUERY_REPLY && data.contains(KEY_ERROR_CODE)) {
        qCDebug(lcAllocation).noquote() << "recv AllFund reply. fundAcc:" << account
                                        << "return code:" << data.value(KEY_ERROR_CODE).toString()
                                        << "return info:" << data.value(KEY_ERROR_MESSAGE).toString()
                                        << "msgevent type:" << data.value(KEY_MSG_TYPE).toString();
        const QString text = data.value(KEY_SYSTEM_TYPE).toString().toInt() == 0
            ? QStringLiteral("资金账户%1查询极速柜台资金失败!\n失败原因：%2。")
            : QStringLiteral("资金账户%1查询集中柜台资金失败!\n失败原因：%2。");
        toast(QString(), text.arg(account, data.value(KEY_ERROR_MESSAGE).toString()));
    }
    accountFunds.clear();
    QList<VexKalFund> funds;
    for (int system : { 0, 1 }) {
        VexKalFund record {};
        if (VexBusinessData::GetInstance()->GetKalFundByFundAccount(account, system, record) == 1)
            funds.append(record);
    }
    if (!funds.isEmpty())
        accountFunds.insert(account, funds);
    // The counters are offered once the fast counter's record is known.
    if (comboOut->count() == 0)
        fillCounterLists();
    refreshFundLabels();
}

void FundTransfer::refreshFundLabels()
{
    for (int i = 0; i < 9; ++i) {
        nameLabels[i]->clear();
        valueLabels[i]->clear();
    }
    VexKalFund fast {};
    VexKalFund central {};
    for (const VexKalFund &fund : accountFunds.value(selectedAccount())) {
        if (fund.SystemType == 0)
            fast = fund;
        else if (fund.SystemType == 1)
            central = fund;
    }
    const auto money
        = [this](double value) { return VexComUtils::addSpaceToDoubleStr(QString::number(value, 'f', 2), splitUnit); };
    struct Cell
    {
        QString name;
        double value;
    };
    QVector<QVector<Cell>> rows;
    if (partitionType() == 2) {
        rows = { { { QStringLiteral("极速上海可取"), fast.shAvailable },
                     { QStringLiteral("可用金额(上海)"), fast.shAvailable },
                     { QStringLiteral("资金余额(上海)"), fast.shFundBalance } },
            { { QStringLiteral("极速深圳可取"), fast.szAvailable },
                { QStringLiteral("可用金额(深圳)"), fast.szAvailable },
                { QStringLiteral("资金余额(深圳)"), fast.szFundBalance } },
            { { QStringLiteral("集中柜台可取"), central.available },
                { QStringLiteral("可用金额(集中)"), central.available },
                { QStringLiteral("资金余额(集中)"), central.fundBalance } } };
    } else {
        rows = { { { QStringLiteral("极速柜台可取"), fast.available },
                     { QStringLiteral("可用金额(极速)"), fast.available },
                     { QStringLiteral("资金余额(极速)"), fast.fundBalance } },
            { { QStringLiteral("集中柜台可取"), central.available },
                { QStringLiteral("可用金额(集中)"), central.available },
                { QStringLiteral("资金余额(集中)"), central.fundBalance } } };
    }
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < 3; ++column) {
            const int index = column * 3 + row;
            nameLabels[index]->setText(rows[row][column].name);
            valueLabels[index]->setText(money(rows[row][column].value));
        }
    }
}

void FundTransfer::on_pushButton_update_clicked()
{
    accountFunds.clear();
    queryAllFunds();
}

void FundTransfer::on_lineEdit_transAmount_textEdited(const QString &)
{
    showChinese();
}

void FundTransfer::showChinese()
{
    VexKalFund fast {};
    VexKalFund central {};
    for (const VexKalFund &fund : accountFunds.value(selectedAccount())) {
        if (fund.SystemType == 0)
            fast = fund;
        else if (fund.SystemType == 1)
            central = fund;
    }
    const QString out = comboOut->currentText();
    const double available = FundTransferRules::sourceAvailable(partitionType(), out, fast, central);
    labelChinese->setText(
        FundTransferRules::checkAmount(out, comboIn->currentText(), lineAmount->text(), available, &inputValid));
}

void FundTransfer::on_pushButton_transfer_clicked()
{
    if (lineAmount->text().isEmpty()) {
        labelChinese->setText(QStringLiteral("调拨资金不能为空"));
        return;
    }
    if (comboIn->currentText().isEmpty() || comboOut->currentText().isEmpty())
        return;
    if (!inputValid)
        return;
    doFundTransfer();
}

void FundTransfer::doFundTransfer()
{
    const QString out = comboOut->currentText();
    const QString in = comboIn->currentText();
    const QString amount = lineAmount->text();
    if (out.isEmpty() || in.isEmpty() || amount.isEmpty())
        return;
    sendTransfer(
        FundTransferRules::transferCategoryOf(out, in), FundTransferRules::marketCodeOf(out, in), amount.toDouble());
}

void FundTransfer::sendTransfer(int category, int marketCode, double amount)
{
    const QString account = selectedAccount();
    const TSFundAccountField record = VexBusinessData::GetInstance()->GetFundAccountById(account);
    TSTransferReqField request {};
    const QString seqId = newSeqId();
    setText(request.requestParams.custId, account);
    setText(request.requestParams.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode());
    setText(request.requestParams.fundAccount, tradeAccountOf(account));
    setText(request.requestParams.clientSeqId, seqId);
    setText(request.requestParams.traderName,
        QString::fromUtf8(VexBusinessData::GetInstance()->GetLoginAccount().UserName));
    setText(request.requestParams.assetProp,
        QString::fromUtf8(record.AssetProp, int(strnlen(record.AssetProp, sizeof record.AssetProp))));
    request.TransferCategory = TSTransferCategoryEnum(category);
    request.marketCode = TSMarketCodeEnum(marketCode);
    request.transferAmount = amount;
    setText(request.kalOrderNo, newSeqId());
    const QString refusal = trySend([&request] { VexBizLogic::GetInstance()->sendTransferReq(request); });
    if (!refusal.isEmpty()) {
        warn(QStringLiteral("错误"), QStringLiteral("资金调拨失败!错误原因:") + refusal);
        return;
    }
    qCInfo(lcAllocation).noquote() << "allocation sent, account" << account << "category" << category << "market"
                                   << marketCode << "amount" << QString::number(amount, 'f', 2) << "seq" << seqId;
    pending.insert(seqId, false);
    buttonTransfer->setEnabled(false);
    QTimer::singleShot(replyTimeoutMsec, this, [this, seqId] { allocationTimedOut(seqId); });
}

void FundTransfer::allocationTimedOut(const QString &seqId)
{
    auto it = pending.find(seqId);
    if (it == pending.end() || it.value()) {
        qCDebug(lcAllocation) << "资金调拨响应未超时。";
        return;
    }
    it.value() = true;
    toast(QStringLiteral("结果未知"), QStringLiteral("资金调拨结果未知，请查询调拨流水"));
    queryAllFunds();
    queryTransferRecords();
    lineAmount->clear();
    labelChinese->clear();
    buttonTransfer->setEnabled(true);
}

void FundTransfer::onTransferReply(QVariantMap data)
{
    if (data.value(KEY_MSG_TYPE).toString() != MSG_TRANSFER_REPLY)
        return;
    const QString seqId = data.value(KEY_CLIENT_SEQ_ID).toString();
    const auto it = pending.constFind(seqId);
    // Another page's allocation, or one of another account: not ours to end.
    if (seqId.isEmpty() || it == pending.constEnd())
        return;
    pending.erase(it);
    buttonTransfer->setEnabled(true);
    lineAmount->clear();
    labelChinese->clear();
    if (data.contains(KEY_ERROR_CODE)) {
        qCDebug(lcAllocation).noquote() << "recv Transfer reply. fundAccount:"
                                        << data.value(KEY_FUND_ACCOUNT).toString()
                                        << "error code:" << data.value(KEY_ERROR_CODE).toString()
                                        << "msgevent type:" << data.value(KEY_MSG_TYPE).toString()
                                        << "error info:" << data.value(KEY_ERROR_MESSAGE).toString();
        // The session's answer for an allocation in flight when the link dropped: it may have been carried out.
        if (data.value(KEY_ERROR_CODE).toInt() == -2) {
            warn(QStringLiteral("结果未知"), data.value(KEY_ERROR_MESSAGE).toString());
            queryAllFunds();
            queryTransferRecords();
            return;
        }
        warn(QStringLiteral("错误"),
            QStringLiteral("资金调拨失败!错误原因:") + data.value(KEY_ERROR_MESSAGE).toString());
        return;
    }
    toast(QStringLiteral("成功"), QStringLiteral("资金调拨成功！"));
    queryAllFunds();
    queryTransferRecords();
}

void FundTransfer::slotFundAccountLogin(QVariantMap data)
{
    if (data.value(KEY_ERROR_CODE).toInt() == 0 && data.value(KEY_FUND_ACCOUNT).toString() == selectedAccount()) {
        queryAllFunds();
        queryTransferRecords();
    }
}

void FundTransfer::queryTransferRecords()
{
    const QString account = selectedAccount();
    const TSFundAccountField record = VexBusinessData::GetInstance()->GetFundAccountById(account);
    TSTransferQueryReqField request {};
    setText(request.requestParams.custId, account);
    setText(request.requestParams.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode());
    setText(request.requestParams.fundAccount, tradeAccountOf(account));
    setText(request.requestParams.clientSeqId, newSeqId());
    setText(request.requestParams.traderName,
        QString::fromUtf8(VexBusinessData::GetInstance()->GetLoginAccount().UserName));
    setText(request.requestParams.assetProp,
        QString::fromUtf8(record.AssetProp, int(strnlen(record.AssetProp, sizeof record.AssetProp))));
    trySend([&request] { VexBizLogic::GetInstance()->sendTransferQueryReq(request); });
}

void FundTransfer::on_pushButton_search_clicked()
{
    model->clearRecords();
    queryTransferRecords();
}

void FundTransfer::onTransferRecordReply(QVariantMap data)
{
    const bool recordsReply = data.value(KEY_MSG_TYPE).toString() == MSG_TRANSFER_QUERY_REPLY;
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    if (recordsReply && data.contains(KEY_ERROR_CODE)) {
        qCDebug(lcAllocation).noquote() << "recv TransferRecord reply. fundAccount:" << account
                                        << ". cl_feat_id: " << data.value(KEY_CLIENT_FEATURE_CODE).toString()
                                        << ". cl_seq_id: " << data.value(KEY_CLIENT_SEQ_ID).toString()
                                        << "error_code: " << data.value(KEY_ERROR_CODE).toString()
                                        << "error_info: " << data.value(KEY_ERROR_MESSAGE).toString()
                                        << "msgevent type:" << data.value(KEY_MSG_TYPE).toString();
        warn(QStringLiteral("错误"), QStringLiteral("查询调拨记录错误!"));
        return;
    }
    if (recordsReply && data.value(KEY_RECORD_NUM).toInt() <= 0) {
        qCDebug(lcAllocation).noquote() << "recv TransferRecord reply. fundAccount:" << account
                                        << ".cl_seq_id: " << data.value(KEY_CLIENT_SEQ_ID).toString()
                                        << "msgevent type:" << data.value(KEY_MSG_TYPE).toString();
        HVToolTips::popup1(
            this, QStringLiteral("资金划拨"), QStringLiteral("查询划拨记录"), QStringLiteral("查询调拨记录为空!"));
        emit noticeShown(QStringLiteral("查询划拨记录"), QStringLiteral("查询调拨记录为空!"));
        return;
    }
    if (account == selectedAccount())
        model->setRecords(data.value(KEY_TRANSFER_RECORD_LIST).value<QList<TSTransferRecordField>>());
}

void FundTransfer::toast(const QString &title, const QString &text)
{
    HVToolTips::popup1(this, QStringLiteral("资金划拨"), title, text);
    emit noticeShown(title, text);
}

void FundTransfer::warn(const QString &title, const QString &text)
{
    emit noticeShown(title, text);
    ask(this, title, text);
}
