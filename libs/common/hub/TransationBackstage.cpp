/*
 * Matches asynchronous order and algo replies to the widgets waiting for them, shows the outcomes
 * as toasts, and keeps the run info of algo tasks per fund account. A wait is registered under the
 * order number, announced once the request is handed over, and removed by the queued slot that
 * toasts the reply. Run info enters through writeRunInfo and is read by page or by task, guarded
 * by separate locks for the account map, each account's store and each closed page. The worker
 * endpoint and the security look-up are made on demand until shutdown, which is final.
 */
#include "TransationBackstage.h"

#include "SecurityTools.h"
#include "TransationControllor.h"
#include "VexCommonMetaTypes.h"

#include <HVToolTips.h>
#include <MessageIdentifiers.h>
#include <RecordTextQt.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QCoreApplication>
#include <QMutexLocker>
#include <QReadLocker>
#include <QStringList>
#include <QWriteLocker>

#include <cstring>

namespace {

// A page closes when its 256th task number arrives.
constexpr int kPageKeys = 256;

using RunInfoPage = QMap<QString, QList<TSAlgoTaskEntityField>>;

} // namespace

// A closed page. Its set of task numbers no longer changes, only the lists stored under them, and
// `lock` guards those lists.
struct TransationBackstage::DataGroup
{
    QReadWriteLock lock;
    RunInfoPage records;
};

// One account's run info. New tasks enter openPage; when it is full, its map moves to `pages` and
// keyIndex records the page number of each task in it. A task is therefore in openPage or in
// keyIndex, never in both. `lock` guards these three members but not the records inside a closed
// page.
struct TransationBackstage::AccountGroupStore
{
    QReadWriteLock lock;
    RunInfoPage openPage;
    QMap<QString, int> keyIndex;
    QList<DataGroup *> pages;
};

TransationBackstage *TransationBackstage::m_pInstance = nullptr;
QMutex TransationBackstage::m_mutex;

TransationBackstage::Garbo::~Garbo()
{
    if (TransationBackstage::m_pInstance) {
        delete TransationBackstage::m_pInstance;
        TransationBackstage::m_pInstance = nullptr;
    }
}

TransationBackstage *TransationBackstage::GetInstance()
{
    if (m_pInstance)
        return m_pInstance;
    QMutexLocker lock(&m_mutex);
    // Tested again under the mutex: a thread that had to wait for it finds the instance another
    // thread has just made.
    if (!m_pInstance) {
        // The look-up thread and the workers read the store until they are stopped. Statics end in the reverse
        // order of their making, so the store is made first and the guard that stops them after it: at process
        // exit (a program whose event loop never ran sees no aboutToQuit) they stop before the store goes.
        VexBusinessData::GetInstance();
        m_pInstance = new TransationBackstage();
        static Garbo garbo;
    }
    return m_pInstance;
}

TransationBackstage::TransationBackstage()
    : QObject(nullptr)
{
    VexCommon::registerMetaTypes();
    // The object lives in the thread of the first GetInstance call. Queued delivery runs the
    // result slots in that thread's event loop, whichever thread emits, so that thread needs a
    // running loop.
    connect(
        this, &TransationBackstage::entrustResult, this, &TransationBackstage::slotEntrustResult, Qt::QueuedConnection);
    connect(this, &TransationBackstage::algoTaskResult, this, &TransationBackstage::slotAlgoTaskResult,
        Qt::QueuedConnection);
    connect(this, &TransationBackstage::algoTaskOptionResult, this, &TransationBackstage::slotAlgoTaskResult,
        Qt::QueuedConnection);
    // The workers and the look-up thread must be gone before the application object is: the process-exit
    // guard runs far too late for threads that use Qt.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TransationBackstage::shutdown, Qt::DirectConnection);
}

TransationBackstage::~TransationBackstage()
{
    // After aboutToQuit this is a second run; both pointers are null by then and deleting null
    // does nothing.
    shutdown();
    // Run-info stores live as long as the process; what they hold is plain memory.
    for (AccountGroupStore *store : qAsConst(runInfoStores)) {
        qDeleteAll(store->pages);
        delete store;
    }
}

void TransationBackstage::shutdown()
{
    // Set before the deletions and never reset, so neither startTransationThreads nor
    // securityTools makes a new object from here on.
    shutDown = true;
    delete endpoint;
    endpoint = nullptr;
    delete securityService;
    securityService = nullptr;
}

void TransationBackstage::startTransationThreads()
{
    // A repeated call or one after shutdown does nothing. controllor() is null before the first
    // start and again after shutdown.
    if (threadsStarted || shutDown)
        return;
    endpoint = new TransationControllor(QStringLiteral("TransationBackstage"), nullptr);
    endpoint->startThreads();
    endpoint->init();
    threadsStarted = true;
}

TransationControllor *TransationBackstage::controllor() const
{
    return endpoint;
}

SecurityTools *TransationBackstage::securityTools()
{
    // Made at the first request. After shutdown the result is null, so callers have to check it.
    if (!securityService && !shutDown)
        securityService = new SecurityTools(nullptr);
    return securityService;
}

void TransationBackstage::registerWaitEntrust(const QString &orderNo, const QString &moduleName, QWidget *widget)
{
    // A second registration under the same order number replaces the first, and the reply then
    // goes to the newer target.
    entrustWaits.insert(orderNo, WaitTarget { moduleName, widget });
}

void TransationBackstage::registerWaitAlgoTask(
    const QString &orderNo, const QString &operationName, const QString &moduleName, QWidget *widget)
{
    algoTaskWaits.insert(orderNo, WaitTarget { moduleName, widget });
    // The name sits in a second map under the same key; whoever removes the wait must remove both
    // entries, as slotAlgoTaskResult does.
    algoTaskOperationNames.insert(orderNo, operationName);
}

void TransationBackstage::toast(
    const QString &orderNo, const WaitTarget &target, const QString &title, const QString &content)
{
    emit toastShown(orderNo, title, content);
    HVToolTips::popup1(orderNo, target.widget.data(), target.moduleName, title, content);
}

void TransationBackstage::announceHandedOver(const QString &orderNo)
{
    const QString content = QStringLiteral("客户订单号：%1！").arg(orderNo);
    // Looked up without removing, because the reply still needs the entry. Orders come first: a
    // number present in both maps is announced as an order only.
    const auto order = entrustWaits.constFind(orderNo);
    if (order != entrustWaits.constEnd()) {
        toast(orderNo, order.value(), QStringLiteral("已发送下单请求！"), content);
        return;
    }
    const auto algo = algoTaskWaits.constFind(orderNo);
    if (algo != algoTaskWaits.constEnd())
        toast(orderNo, algo.value(),
            QStringLiteral("已发送%1算法实例请求！").arg(algoTaskOperationNames.value(orderNo)), content);
}

bool TransationBackstage::sendAlgoOperation(
    const TSAlgoOperateFiled &request, const QString &moduleName, QWidget *widget)
{
    // Another option leaves the action empty, and the toasts then simply lack the verb:
    // "已发送算法实例请求！".
    const int option = int(request.operateType);
    const QString action = option == 1 || option == 4 ? QStringLiteral("启动")
        : option == 2                                 ? QStringLiteral("停止")
        : option == 5                                 ? QStringLiteral("暂停")
                                                      : QString();
    const QString orderNo = RecordText::toQString(request.kalOrderNo);
    // Registered before the send, since announceHandedOver takes the target and the action from
    // this entry and stays silent without it.
    registerWaitAlgoTask(orderNo, action, moduleName, widget);
    return sendAwaited(orderNo, [&request] { VexBizLogic::GetInstance()->sendAlgoOperateReq(request); });
}

bool TransationBackstage::sendAwaited(const QString &orderNo, const std::function<void()> &send)
{
    // The result of handsOver decides: on false no toast appears here and the caller learns of it
    // from the return value.
    const bool handedOver = VexBizLogic::handsOver(send);
    if (handedOver)
        announceHandedOver(orderNo);
    return handedOver;
}

void TransationBackstage::slotEntrustResult(QVariantMap data)
{
    const QString orderNo = data.value(KEY_ORDER_NO).toString();
    const auto found = entrustWaits.find(orderNo);
    // Replies nobody waits for end here, and so does a second reply to the same order, because the
    // first one erased the wait.
    if (found == entrustWaits.end())
        return;
    // Copied before the erase, which invalidates the iterator and the value behind it.
    const WaitTarget target = found.value();
    entrustWaits.erase(found);

    QString title;
    QString content;
    // Order replies carry the gateway's reason as the error message; older replies only the result text.
    QString resultText = data.value(KEY_ERROR_MESSAGE).toString();
    if (resultText.isEmpty())
        resultText = data.value(KEY_RESULT_TEXT).toString();
    if (data.value(KEY_RESULT_CODE).toLongLong() != 0) {
        title = QStringLiteral("下单失败！");
        content = QStringLiteral("客户订单号：%1\n：%2").arg(orderNo, resultText);
    } else {
        QString entrustLine = QStringLiteral("委托编号：") + data.value(KEY_ENTRUST_NO).toString();
        // For the value 21 the entrust number is left out: the invalid-order text drops the line,
        // the success text keeps an empty one.
        if (data.value(KEY_SECURITY).toInt() == 21)
            entrustLine.clear();
        // The result code was 0 here, so a non-zero error code marks an invalid order as distinct
        // from a failed request.
        if (data.value(KEY_ERROR_CODE).toLongLong() != 0) {
            title = QStringLiteral("无效订单！");
            // The reason right under the title: the box shows two lines before it scrolls, and below the order's
            // numbers the reason was out of sight.
            QStringList lines;
            if (!resultText.isEmpty())
                lines << resultText;
            lines << QStringLiteral("客户订单号：") + orderNo;
            if (!entrustLine.isEmpty())
                lines << entrustLine;
            content = lines.join(QLatin1Char('\n'));
        } else {
            title = QStringLiteral("下单成功！");
            content = QStringLiteral("客户订单号：%1\n%2\n").arg(orderNo, entrustLine);
        }
    }
    toast(orderNo, target, title, content);
}

void TransationBackstage::slotAlgoTaskResult(QVariantMap data)
{
    const QString orderNo = data.value(KEY_ORDER_NO).toString();
    const auto found = algoTaskWaits.find(orderNo);
    if (found == algoTaskWaits.end())
        return;
    const WaitTarget target = found.value();
    algoTaskWaits.erase(found);
    const QString operationName = algoTaskOperationNames.take(orderNo);
    const QString taskNo = data.value(KEY_ALGO_TASK_NO).toString();

    // The algo replies carry their outcome as KEY_ERROR_CODE and the gateway's reject code, not as
    // KEY_RESULT_CODE: read by the result code alone, a refused task would toast as a success.
    qlonglong code = data.value(KEY_RESULT_CODE).toLongLong();
    QString reason = data.value(KEY_RESULT_TEXT).toString();
    // The first non-zero code wins and brings its own reason. With result code 0, error code 0 and
    // reject code 12, `code` ends as 12 with the text of KEY_REJECT_REASON, and the toast reports
    // a failure.
    if (code == 0) {
        code = data.value(KEY_ERROR_CODE).toLongLong();
        reason = data.value(KEY_ERROR_MESSAGE).toString();
    }
    if (code == 0) {
        code = data.value(KEY_REJECT_REASON_CODE).toLongLong();
        reason = data.value(KEY_REJECT_REASON).toString();
    }
    QString title;
    QString content = QStringLiteral("算法母单编号：%1").arg(taskNo);
    // Tested ahead of the general non-zero case, which would otherwise report this code as a plain
    // failure.
    if (code == -2) {
        // The session's code for a request in flight when the link dropped, whose outcome no read can show.
        title = QStringLiteral("%1算法实例结果未知！").arg(operationName);
        content += QStringLiteral("\n：") + reason;
    } else if (code != 0) {
        title = QStringLiteral("%1算法实例失败！").arg(operationName);
        content += QStringLiteral("\n：") + reason;
    } else {
        title = QStringLiteral("%1算法实例成功！").arg(operationName);
    }
    toast(orderNo, target, title, content);
}

bool TransationBackstage::hasMenuRight(const QString &menuText)
{
    // Once a non-empty list has been read the table is kept for good, so functions that change
    // later are not noticed.
    if (!menuRightsLoaded) {
        QList<TSFuncField> funcs;
        VexBusinessData::GetInstance()->GetUserFuncs(funcs);
        for (const TSFuncField &func : qAsConst(funcs))
            menuRights.insert(RecordText::toQString(func.FuncName), func.FuncId);
        // Asked before the login stored the functions: look again next time instead of keeping an empty table.
        menuRightsLoaded = !funcs.isEmpty();
    }
    return menuRights.contains(menuText);
}

bool TransationBackstage::entrustProgress(const TSEntrustEntityField &order, double &amount, int &quantity)
{
    // Status 2 counts the full entrusted quantity, any other status the cumulated one. At a deal
    // price of 10.5 with status 2 and 300 entrusted, amount grows by 3150 and quantity by 300.
    // Both are added to what the caller passes in, so they must be initialised.
    const double q = order.ordStatus == 2 ? order.entrustQuantity : order.cumQty;
    amount += order.dealPrice * q;
    quantity = static_cast<int>(quantity + q);
    // These reasons turn the result to false, but the order's figures have already been added.
    const int reason = order.rejectReasonCode;
    return !(reason == 27 || reason == 28 || reason == 56);
}

bool TransationBackstage::getEntrustProgressByKeys(const QStringList &keys, double &amount, int &quantity)
{
    amount = 0;
    quantity = 0;
    bool result = true;
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &key : keys) {
        const QStringList parts = key.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        // "A.B" is taken; "A" and "A.B.C" are skipped. Skipped keys and orders the store does not
        // find leave the result untouched, so an empty list yields true with both totals at zero.
        if (parts.size() != 2)
            continue;
        TSEntrustEntityField order;
        std::memset(&order, 0, sizeof order);
        if (!store->GetKalOrderByOrderID(parts.at(0), parts.at(0), parts.at(1), order))
            continue;
        // The loop goes on after a false, so the totals still cover the remaining keys.
        if (!entrustProgress(order, amount, quantity))
            result = false;
    }
    return result;
}

TransationBackstage::AccountGroupStore *TransationBackstage::runInfoStore(const QString &fundAccount)
{
    QReadLocker lock(&runInfoLock);
    // The pointer stays usable after the lock is released, because stores are deleted only in the
    // destructor. Null means nothing was written for the account yet.
    return runInfoStores.value(fundAccount, nullptr);
}

// A new task is stored as `fresh`; for a known one `update` edits its list in place. The three
// locks are taken one after another, never nested, which rules out a deadlock through lock order;
// keep it so.
template <typename Update>
void TransationBackstage::writeRunInfo(
    const QString &fundAccount, const QString &taskNo, const QList<TSAlgoTaskEntityField> &fresh, Update update)
{
    AccountGroupStore *store = nullptr;
    {
        QWriteLocker lock(&runInfoLock);
        store = runInfoStores.value(fundAccount, nullptr);
        // Look-up and creation share one write lock, so two writers cannot both create a store. It
        // receives its first task before it enters the map, which is why the method is done here.
        if (!store) {
            store = new AccountGroupStore;
            store->openPage.insert(taskNo, fresh);
            runInfoStores.insert(fundAccount, store);
            return;
        }
    }
    DataGroup *closed = nullptr;
    {
        QWriteLocker lock(&store->lock);
        auto open = store->openPage.find(taskNo);
        if (open != store->openPage.end()) {
            update(open.value());
        } else if (store->keyIndex.contains(taskNo)) {
            // Only noted here and updated after the store's lock is released, so that a change to
            // a closed page does not hold up the rest of the account.
            closed = store->pages.at(store->keyIndex.value(taskNo));
        } else {
            store->openPage.insert(taskNo, fresh);
            if (store->openPage.size() >= kPageKeys) {
                auto *page = new DataGroup;
                // The swap moves the map without copying and leaves openPage empty. For the first
                // page the index is 0, and all its 256 tasks get 0 in keyIndex. The page's own
                // lock is not needed, as others can reach the page only through the store, still
                // locked here.
                page->records.swap(store->openPage);
                const int index = store->pages.size();
                store->pages.append(page);
                for (auto it = page->records.cbegin(); it != page->records.cend(); ++it)
                    store->keyIndex.insert(it.key(), index);
            }
        }
    }
    if (closed) {
        QWriteLocker lock(&closed->lock);
        auto it = closed->records.find(taskNo);
        if (it != closed->records.end())
            update(it.value());
    }
}

void TransationBackstage::addAlgoTaskRunInfo(
    const QString &fundAccount, const QString &taskNo, const TSAlgoTaskEntityField &info)
{
    // Newest first, with the history behind it, wherever the task's page is.
    writeRunInfo(fundAccount, taskNo, QList<TSAlgoTaskEntityField> { info },
        [&info](QList<TSAlgoTaskEntityField> &list) { list.prepend(info); });
}

// Replaces the whole list of the task. The order is kept as given, so `infos` must be newest first
// for getLastAlgoTaskRunInfoById to return the latest record.
void TransationBackstage::addAlgoTaskRunInfos(
    const QString &fundAccount, const QString &taskNo, const QList<TSAlgoTaskEntityField> &infos)
{
    writeRunInfo(fundAccount, taskNo, infos, [&infos](QList<TSAlgoTaskEntityField> &list) { list = infos; });
}

int TransationBackstage::getAlgoTaskRunInfoGroupCountByAccount(const QString &fundAccount)
{
    AccountGroupStore *store = runInfoStore(fundAccount);
    if (!store)
        return 0;
    QReadLocker lock(&store->lock);
    // Two closed pages and three tasks in the open one make 3; right after a page closes, the
    // empty open page is not counted.
    return store->pages.size() + (store->openPage.isEmpty() ? 0 : 1);
}

int TransationBackstage::getAlgoTaskRunInfoGroupDataByAccount(
    const QString &fundAccount, unsigned int index, QMap<QString, QList<TSAlgoTaskEntityField>> &out)
{
    AccountGroupStore *store = runInfoStore(fundAccount);
    if (!store)
        return 0;
    DataGroup *page = nullptr;
    {
        QReadLocker lock(&store->lock);
        const unsigned int closedPages = static_cast<unsigned int>(store->pages.size());
        if (index > closedPages)
            return 0;
        // The open page follows the closed ones: with two closed pages, 0 and 1 are closed, 2 is
        // open and 3 returns 0. When the open page closes it keeps its index, so a reader walking
        // the pages does not lose its place.
        if (index == closedPages) {
            for (auto it = store->openPage.cbegin(); it != store->openPage.cend(); ++it)
                out.insert(it.key(), it.value());
            return 1;
        }
        page = store->pages.at(static_cast<int>(index));
    }
    // The store's lock is already released, but closed pages are never removed before the
    // destructor, so `page` stays valid. Entries are added to `out` without clearing it, which
    // lets a caller gather several pages in one map.
    QReadLocker lock(&page->lock);
    for (auto it = page->records.cbegin(); it != page->records.cend(); ++it)
        out.insert(it.key(), it.value());
    return 1;
}

bool TransationBackstage::findRunInfos(
    const QString &fundAccount, const QString &taskNo, QList<TSAlgoTaskEntityField> &out)
{
    AccountGroupStore *store = runInfoStore(fundAccount);
    if (!store)
        return false;
    DataGroup *page = nullptr;
    {
        QReadLocker lock(&store->lock);
        auto open = store->openPage.constFind(taskNo);
        // The open page is searched first, then keyIndex leads to the closed one. `out` is written
        // only when the task is found.
        if (open != store->openPage.cend()) {
            out = open.value();
            return true;
        }
        auto index = store->keyIndex.constFind(taskNo);
        if (index == store->keyIndex.cend())
            return false;
        page = store->pages.at(index.value());
    }
    QReadLocker lock(&page->lock);
    auto it = page->records.constFind(taskNo);
    if (it == page->records.cend())
        return false;
    out = it.value();
    return true;
}

int TransationBackstage::getAlgoTaskRunInfosById(
    const QString &fundAccount, const QString &taskNo, QList<TSAlgoTaskEntityField> &out)
{
    QList<TSAlgoTaskEntityField> found;
    if (!findRunInfos(fundAccount, taskNo, found))
        return 0;
    out = found;
    return 1;
}

int TransationBackstage::getLastAlgoTaskRunInfoById(
    const QString &fundAccount, const QString &taskNo, TSAlgoTaskEntityField &out)
{
    QList<TSAlgoTaskEntityField> found;
    // A task can be stored with an empty list, for which first() would be invalid;
    // getAlgoTaskRunInfosById returns 1 in that case, this method 0.
    if (!findRunInfos(fundAccount, taskNo, found) || found.isEmpty())
        return 0;
    out = found.first();
    return 1;
}
