/*
 * Puts the order page together and turns clicks into cancel, refresh and export requests.
 * Constructors run construct, which settles filter and bar, and then init, which builds the model
 * and connects it to the header, the buttons and the shared hub. A cancel travels through the
 * model; its notices and the hub's answer come back to slots here. These slots meet in three maps:
 * requests by client order number, and the growing toast text by batch.
 */
#include "EntrustDetailWidget.h"

#include "EntrustDetailDataSet.h"
#include "EntrustDetailFilter.h"
#include "EntrustDetailModel.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <MessageIdentifiers.h>
#include <SecurityTool.h>
#include <TransationBackstage.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>

using namespace DetailView;

EntrustDetailWidget::EntrustDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent)
    : DetailPage(parent)
{
    // The filter is created here, so the page owns it and the destructor deletes it.
    construct(new EntrustDetailFilter(api), true, bar, false);
    init(name);
}

EntrustDetailWidget::EntrustDetailWidget(const QString &name, int api, QWidget *parent, bool allEtfCodes)
    : DetailPage(parent)
{
    construct(new EntrustDetailFilter(api), true, nullptr, allEtfCodes);
    init(name);
}

EntrustDetailWidget::EntrustDetailWidget(
    const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent)
    : DetailPage(parent)
{
    // This filter stays the caller's: the destructor leaves it alone, so it has to outlive the
    // page, whose model reads it.
    construct(filter, false, bar, false);
    init(name);
}

EntrustDetailWidget::EntrustDetailWidget(const QString &name, AbstractFilter *filter, QWidget *parent, bool allEtfCodes)
    : DetailPage(parent)
{
    construct(filter, false, nullptr, allEtfCodes);
    init(name);
}

EntrustDetailWidget::~EntrustDetailWidget()
{
    // The model's worker reads the filter and the hub reaches the model: the model goes first, stopping both.
    releasePage();
    if (ownsFilter)
        delete filter;
}

void EntrustDetailWidget::construct(AbstractFilter *theFilter, bool owns, AbstractFilterBar *theBar, bool allEtfCodes)
{
    // The order of this list matters: the buttons are fetched by position just below, so a new one
    // put in front would shift all three pointers.
    form.setup(this, QStringLiteral("EntrustDetailWidget"), QSize(889, 472),
        { { QStringLiteral("btnRepeal"), QStringLiteral("撤销") },
            { QStringLiteral("pushButton_refresh"), QStringLiteral("刷新") },
            { QStringLiteral("btnRecord"), QStringLiteral("导出") } });
    btnRepeal = form.buttons.at(0);
    btnRefresh = form.buttons.at(1);
    btnRecord = form.buttons.at(2);
    btnRefresh->setContextMenuPolicy(Qt::DefaultContextMenu);
    form.table->setFocusPolicy(Qt::ClickFocus);
    filter = theFilter;
    ownsFilter = owns;
    api = filter->api();
    // Without a bar from the caller a default one is built. It gets a SecurityTool only when all
    // ETF codes are wanted, otherwise a null pointer.
    if (!theBar) {
        SecurityTool *tool = nullptr;
        if (allEtfCodes) {
            tool = new SecurityTool(this);
            tool->setEnableAllEtfCode(true);
        }
        theBar = new EntrustDetailFilterBar(api, tool, nullptr);
    }
    bar = theBar;
    form.topBar->insertWidget(0, bar);
    connect(bar, &AbstractFilterBar::filterConditionsChanged, this, &EntrustDetailWidget::slotFilterConditionsChanged);
}

// Needs construct to have run, since it uses the filter, the bar, the account kind and the
// buttons. The first load is requested at the very end, when the slots that take its results are
// connected.
void EntrustDetailWidget::init(const QString &name)
{
    btnRepeal->setObjectName(QStringLiteral("btnCommon1"));
    setModuleName(name);
    // Cancel stays disabled until the model reports a checked row through isHasCheckedItem.
    btnRepeal->setEnabled(false);

    createLoadingOverlay();

    model = new EntrustDetailModel(filter, this);
    form.table->setContextMenuPolicy(Qt::CustomContextMenu);

    // Single shot: each accepted refresh starts it once, and its timeout allows the next refresh a
    // second later.
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &EntrustDetailWidget::slotQueryCounterEntrustUsable);
    refreshTimer->setInterval(1000);
    refreshTimer->setSingleShot(true);

    model->setFilterConditions(bar->filterConditions());

    auto *header = new HVHorizontalHeaderView(0, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnSortable(EntrustDetailDataSet::ColTime, Qt::DescendingOrder);
    header->setColumnSortable(EntrustDetailDataSet::ColProduct, Qt::AscendingOrder);
    header->setColumnAlignment(EntrustDetailDataSet::ColIndex, 132);
    for (int column : { 5, 6, 9, 10, 11 })
        header->setColumnAlignment(column, 130);

    setPageModel(model, header, new HVCommonDelegate(0, nullptr));

    // Hidden after the model is set, because a table header has no sections to hide before that.
    form.table->setColumnHidden(EntrustDetailDataSet::ColFee, true);
    form.table->setColumnHidden(EntrustDetailDataSet::ColTrader, true);
    // On a page of one account kind this column would say the same in each row; only the mixed
    // page keeps it.
    if (api == 1 || api == 2)
        form.table->setColumnHidden(EntrustDetailDataSet::ColAccountKind, true);
    setColumnWidths(
        form.table, { 23, 60, 200, 80, 100, 80, 80, 85, 85, 80, 80, 80, 95, 80, 95, 80, 90, 120, 100, 120, 85, 80 });

    connect(btnRepeal, &QPushButton::clicked, this, &EntrustDetailWidget::slotBtnRepealClicked);
    connect(model, &EntrustDetailModel::beginLoad, this, &EntrustDetailWidget::slotBeginLoad);
    connect(model, &EntrustDetailModel::endLoad, this, &EntrustDetailWidget::slotLoaded);
    // The select-all state goes both ways: a click in the header reaches the model through the
    // page, and the state the model reports goes straight to the header.
    connect(header, &HVHorizontalHeaderView::globalCheckstateChanged, this,
        &EntrustDetailWidget::slotHeaderGlobalCheckstateChanged);
    connect(model, &EntrustDetailModel::globalCheckstateChanged, header,
        &HVHorizontalHeaderView::slotGlobalCheckstateChanged);
    connect(
        model, &EntrustDetailModel::repealResult, this, &EntrustDetailWidget::slotRepealResult, Qt::QueuedConnection);
    connect(model, &EntrustDetailModel::isHasCheckedItem, this, &EntrustDetailWidget::slotIsHasCheckedItem);
    connect(model, &EntrustDetailModel::recordResult, this, &EntrustDetailWidget::slotRecordResult);
    connect(model, &EntrustDetailModel::repealProgressChanged, this, &EntrustDetailWidget::slotRepealProgressChanged);
    connect(model, &EntrustDetailModel::repealHandedOver, this, &EntrustDetailWidget::slotRepealHandedOver);
    connect(btnRecord, &QPushButton::clicked, this, &EntrustDetailWidget::slotBtnRecordClicked);
    connect(form.table, &QTableView::doubleClicked, this, &EntrustDetailWidget::slotOnTableViewItemClick);
    connect(btnRefresh, &QPushButton::clicked, this, &EntrustDetailWidget::slotRefreshBtnClicked);
    TransationBackstage *hub = TransationBackstage::GetInstance();
    // Kind 3 passes both tests and hears ordinary and credit answers alike. Queued delivery runs
    // the slot from the page's own event loop, whichever thread the hub emits on.
    if (api == 1 || api == 3)
        connect(hub, &TransationBackstage::omsRepealResult, this, &EntrustDetailWidget::slotRepealResponsed,
            Qt::QueuedConnection);
    if (api == 2 || api == 3)
        connect(hub, &TransationBackstage::creditRepealResult, this, &EntrustDetailWidget::slotRepealResponsed,
            Qt::QueuedConnection);

    model->slotUpdateData(0);
}

// Used for the double click only; the cancel button sends its batch without asking. A result other
// than 3 leaves the order alone.
bool EntrustDetailWidget::confirmCancel()
{
    return HVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("确定撤销该委托？"), 3, 2) == 3;
}

bool EntrustDetailWidget::isSortableColumn(int column)
{
    return model->isSortableColumn(column);
}

QString EntrustDetailWidget::exportDefaultPath() const
{
    return defaultExportPath(QStringLiteral("entrust"));
}

// Only hands the job to the model; the outcome arrives later through recordResult.
void EntrustDetailWidget::startExport(const QString &fileName)
{
    model->record(fileName);
}

void EntrustDetailWidget::slotHeaderGlobalCheckstateChanged(int state)
{
    model->setGlobalCheckstate(state);
}

void EntrustDetailWidget::slotFilterConditionsChanged()
{
    model->setFilterConditions(bar->filterConditions());
}

void EntrustDetailWidget::slotBtnRepealClicked()
{
    model->repealSelectedEntrusts();
}

void EntrustDetailWidget::slotBeginLoad() { }

void EntrustDetailWidget::slotLoaded()
{
    slotEndLoad();
    emit entrustUpdated();
}

void EntrustDetailWidget::slotIsHasCheckedItem(bool hasChecked)
{
    btnRepeal->setEnabled(hasChecked);
}

// The count is ignored. This toast only says that requests were sent; the outcome of each order
// follows in the toast of its batch.
void EntrustDetailWidget::slotRepealResult(int)
{
    toast(QStringLiteral("撤销"), QStringLiteral("已发送撤单请求！"));
}

void EntrustDetailWidget::slotRepealProgressChanged(
    QString batchId, QString clientSeqId, QString fundAccount, QString entrustId)
{
    // Known before the send, so that its answer finds it; "sent" is told once it went out.
    requestBatches.insert(clientSeqId, batchId);
    // Kept because neither the later "sent" notice nor the answer slot reads account and order
    // again. Account 1001 with order 55 gives "账号1001委托55".
    requestTexts.insert(clientSeqId, QStringLiteral("账号%1委托%2").arg(fundAccount, entrustId));
}

void EntrustDetailWidget::slotRepealHandedOver(QString batchId, QString clientSeqId)
{
    // An answer quicker than this notice has already closed the request: its line says more than "sent".
    if (requestBatches.value(clientSeqId) != batchId)
        return;
    // The first notice of a batch creates an empty entry here; later ones add a line, so the toast
    // shows the whole batch so far.
    QString &text = batchTexts[batchId];
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    text += QStringLiteral("发送%1撤单请求！").arg(requestTexts.value(clientSeqId));
    toast(QStringLiteral("撤单！"), text, batchId);
}

void EntrustDetailWidget::slotRepealResponsed(QVariantMap data)
{
    const QString key = data.value(KEY_ORDER_NO).toString();
    const auto batchIt = requestBatches.constFind(key);
    // The hub is shared, so answers to cancels from elsewhere arrive too and are dropped here. A
    // request is removed once answered, which makes a second answer to it drop out as well.
    if (batchIt == requestBatches.constEnd())
        return;
    // Copied, not referenced: the map entry behind the iterator is removed before the batch id is
    // used for the last time.
    const QString batch = batchIt.value();
    const QString description = requestTexts.value(key);
    QString &text = batchTexts[batch];
    // The line break goes in first and the new line in front of it, so outcomes stand on top,
    // newest first, while "sent" lines are added at the bottom.
    if (!text.isEmpty())
        text.prepend(QLatin1Char('\n'));
    // The session's cancel answers, its own refusals among them, carry the outcome as the error code and message;
    // read by the result code alone, every refused cancel would show as submitted.
    qlonglong code = data.value(KEY_RESULT_CODE).toLongLong();
    QString reason = data.value(KEY_RESULT_TEXT).toString();
    // A non-zero result code wins; only a zero one lets the error code decide. Result 0 with error
    // 12 and no message ends as a failure with the reason "错误码12".
    if (code == 0) {
        code = data.value(KEY_ERROR_CODE).toLongLong();
        reason = data.value(KEY_ERROR_MESSAGE).toString();
    }
    if (code != 0 && reason.isEmpty())
        reason = QStringLiteral("错误码%1").arg(code);
    // Both texts go into one arg call, which replaces in a single pass, so a "%1" inside the
    // gateway's message is not taken for a placeholder.
    const QString line = code != 0 ? QStringLiteral("%1撤单请求提交失败！%2").arg(description, reason)
                                   : QStringLiteral("%1撤单请求提交成功！").arg(description);
    text.prepend(line);
    toast(QStringLiteral("撤单！"), text, batch);
    requestTexts.remove(key);
    requestBatches.remove(key);
    // The batch text goes when no request of the batch is waiting any more. Should another request
    // of that batch follow, its text starts anew.
    if (!requestBatches.values().contains(batch))
        batchTexts.remove(batch);
}

void EntrustDetailWidget::slotOnTableViewItemClick(QModelIndex index)
{
    if (!index.isValid())
        return;
    // The check state sits in column 0 whichever cell was clicked; -1 marks an order that cannot
    // be cancelled, so it is turned away before the question is asked.
    const int state = model->data(model->index(index.row(), 0), Qt::UserRole).toInt();
    if (state == -1) {
        toast(QStringLiteral("提示！"), QStringLiteral("该委托不可撤销！"));
        return;
    }
    if (confirmCancel())
        model->repealClickedEntrusts(index.row());
}

// Sends nothing: it only lifts the lock that the last refresh set.
void EntrustDetailWidget::slotQueryCounterEntrustUsable()
{
    refreshAllowed = true;
}

// Clicks during the lock are dropped, not saved up. Otherwise two requests go out for each
// account, a counter query and an order query.
void EntrustDetailWidget::slotRefreshBtnClicked()
{
    if (!refreshAllowed)
        return;
    VexBusinessData *store = VexBusinessData::GetInstance();
    // An account kind other than 1 to 3 gives an empty list: nothing is sent, yet the lock still
    // starts.
    const QStringList accounts = api == 1 ? store->GetFundAccounts()
        : api == 2                        ? store->GetCreditFundAccounts()
        : api == 3                        ? store->GetAllFundAccounts()
                                          : QStringList();
    const QByteArray trader = utf8(store->GetLoginAccount().UserName).toUtf8();
    for (const QString &account : accounts) {
        TSQueryEntrustField request;
        std::memset(&request, 0, sizeof request);
        const QByteArray bytes = account.toUtf8();
        setText(request.requestParams.fundAccount, bytes, 63);
        setText(request.requestParams.custId, bytes, 15);
        setText(request.requestParams.traderName, trader, 63);
        setText(
            request.requestParams.clientSeqId, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()), 31);
        VexBizLogic::GetInstance()->sendQueryCounterEntrustReq(request);
        // The second request reuses the filled structure, but needs a client sequence number of
        // its own.
        setText(
            request.requestParams.clientSeqId, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()), 31);
        VexBizLogic::GetInstance()->sendQueryEntrustReq(request);
    }
    refreshAllowed = false;
    refreshTimer->start();
}
