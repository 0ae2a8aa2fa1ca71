#include "DemoAlgoTasks.h"

#include "DemoStateJson.h"

#include <QTime>

#include <algorithm>

namespace demo {

namespace {

// Parameters as the client's algo panel reads them: the window comes from "timeStart"/"timeEnd", the rest are
// rows of the panel and travel back in the task's parameter text.
const char *const kTwapParams = R"json([
{"paramName":"timeStart","paramText":"开始时间","parametersType":"Time","paramValue":"09:30:00","parametersRequired":true},
{"paramName":"timeEnd","paramText":"结束时间","parametersType":"Time","paramValue":"14:57:00","parametersRequired":true},
{"paramName":"limitAction","paramText":"涨跌停后","parametersType":"Option","paramValue":"0","paramRange":[{"optionCode":"0","optionDesc":"继续交易"},{"optionCode":"1","optionDesc":"暂停交易"}]},
{"paramName":"afterEnd","paramText":"过期后不交易","parametersType":"Bool","paramValue":"1"}
])json";

const char *const kVwapParams = R"json([
{"paramName":"timeStart","paramText":"开始时间","parametersType":"Time","paramValue":"09:30:00","parametersRequired":true},
{"paramName":"timeEnd","paramText":"结束时间","parametersType":"Time","paramValue":"14:57:00","parametersRequired":true},
{"paramName":"maxPercent","paramText":"最大参与率(%)","parametersType":"Number","paramValue":"20","parametersRequired":true},
{"paramName":"afterEnd","paramText":"过期后不交易","parametersType":"Bool","paramValue":"1"}
])json";

} // namespace

DemoAlgoTasks::DemoAlgoTasks(DemoMarket &market, const Options &options)
    : m_market(market)
    , m_options(options)
{
    m_options.sliceMs = std::max(1, m_options.sliceMs);
    m_options.slices = std::max(1, m_options.slices);
    m_nextTask
        = m_options.firstTaskNo > 0 ? m_options.firstTaskNo : 100000000 + QTime::currentTime().msecsSinceStartOfDay();
}

QVector<AlgoStrategy> DemoAlgoTasks::strategies()
{
    return { { QStringLiteral("TWAP"), QStringLiteral("时间加权平均"), QString::fromUtf8(kTwapParams) },
        { QStringLiteral("VWAP"), QStringLiteral("成交量加权平均"), QString::fromUtf8(kVwapParams) } };
}

DemoAlgoTasks::Result DemoAlgoTasks::create(const AlgoTaskRequest &request, qint64 nowMs)
{
    Result result;
    const std::optional<Account> account = m_market.account(request.fundAccount);
    const int index = m_market.indexOf(request.code, request.market);
    const bool buying
        = request.side == wire::Buy || request.side == wire::MarginBuy || request.side == wire::BuyToReturn;
    bool known = false;
    for (const AlgoStrategy &s : strategies())
        known = known || s.code == request.strategy;
    if (!account)
        result.errorText = QStringLiteral("资金账号不属于当前用户：%1").arg(request.fundAccount);
    else if (index < 0)
        result.errorText = QStringLiteral("证券代码不存在：%1").arg(request.code);
    else if (!known)
        result.errorText = QStringLiteral("不支持的算法：%1").arg(request.strategy);
    else if (request.qtyNotWhole)
        result.errorText = quantityNotWholeText();
    else if (request.qty <= 0)
        result.errorText = QStringLiteral("委托数量必须大于零");
    else if (buying && request.qty % m_market.securities()[index].lot != 0)
        result.errorText = QStringLiteral("委托数量必须为%1的整数倍").arg(m_market.securities()[index].lot);
    else if (request.orderType != 0 && request.orderType != wire::Market && request.orderType != wire::Limit)
        result.errorText = QStringLiteral("不支持的委托类型：%1").arg(request.orderType);
    else if (request.orderType == wire::Limit && request.price <= 0)
        result.errorText = QStringLiteral("委托价格必须大于零");
    else if (request.orderType == wire::Limit && request.price % m_market.securities()[index].step != 0)
        result.errorText = QStringLiteral("委托价格不是最小价格变动单位的整数倍");
    else if (request.timeEnd > 0 && request.timeEnd <= request.timeStart)
        result.errorText = QStringLiteral("结束时间必须晚于开始时间");
    // A window that has closed leaves no time to slice in: the first slice would take everything at once.
    else if (request.timeEnd > 0 && request.timeEnd * 1000 <= nowMs)
        result.errorText = QStringLiteral("结束时间已过");
    // The task's record keeps these texts: one that it could not read back is refused here.
    else if (request.agent.size() > statejson::kMaxText || request.kalOrderNo.size() > statejson::kMaxText
        || request.name.size() > statejson::kMaxText || request.params.size() > statejson::kMaxParams)
        result.errorText = QStringLiteral("算法任务信息过长");
    if (!result.errorText.isEmpty()) {
        result.task.request = request;
        result.task.status = algo::Rejected;
        return result;
    }
    AlgoTask task;
    // Numbers go on above those of the tasks a restart found.
    task.taskNo = int(std::max<qint64>(m_nextTask, m_market.nextAlgoTaskNo()));
    m_nextTask = task.taskNo + 1;
    task.request = request;
    task.assetProp = account->assetProp;
    task.stockAcc = request.market == 101 ? account->shanghaiAccount : account->shenzhenAccount;
    task.createdMs = nowMs;
    m_market.keepAlgoTask(task);
    result.accepted = true;
    result.task = task;
    return result;
}

DemoAlgoTasks::Result DemoAlgoTasks::operate(const QString &fundAccount, int taskNo, int operation, qint64 nowMs)
{
    Q_UNUSED(nowMs)
    Result result;
    QVector<AlgoTask> kept = m_market.algoTasks();
    const auto found = std::find_if(kept.begin(), kept.end(),
        [&](const AlgoTask &t) { return t.taskNo == taskNo && t.request.fundAccount == fundAccount; });
    if (found == kept.end()) {
        result.errorText = QStringLiteral("算法任务不存在：%1").arg(taskNo);
        return result;
    }
    AlgoTask &task = *found;
    result.task = task;
    if (task.isFinal()) {
        result.errorText = QStringLiteral("算法任务已结束，不能再操作");
        return result;
    }
    switch (operation) {
    case algo::Cancel:
        settleChild(task, result.changes);
        task.status = task.cumQty >= task.request.qty ? int(algo::Filled) : int(algo::Canceled);
        break;
    case algo::Suspend:
    case algo::SuspendWithChild:
        if (task.status != algo::Running) {
            result.errorText = QStringLiteral("算法任务未在运行，不能暂停");
            return result;
        }
        // A plain pause only stops the slices: the working child stays in the market until the task resumes.
        if (operation == algo::SuspendWithChild)
            settleChild(task, result.changes);
        else
            refreshFills(task);
        task.status = operation == algo::SuspendWithChild ? int(algo::SuspendedWithChild) : int(algo::Suspended);
        break;
    case algo::Resume:
        if (task.status != algo::Suspended && task.status != algo::SuspendedWithChild) {
            result.errorText = QStringLiteral("算法任务未暂停，不能恢复");
            return result;
        }
        task.status = algo::Running;
        break;
    default:
        result.errorText = QStringLiteral("不支持的操作类型：%1").arg(operation);
        return result;
    }
    m_market.keepAlgoTask(task);
    result.accepted = true;
    result.task = task;
    return result;
}

QVector<AlgoTask> DemoAlgoTasks::tasks(const QString &fundAccount, int taskNo) const
{
    QVector<AlgoTask> list;
    for (const AlgoTask &t : m_market.algoTasks()) {
        if (t.request.fundAccount == fundAccount && (taskNo == 0 || t.taskNo == taskNo))
            list.append(t);
    }
    return list;
}

void DemoAlgoTasks::refreshFills(AlgoTask &task) const
{
    qint64 qty = 0;
    qint64 amount = 0;
    for (const QString &entrustNo : task.children) {
        if (const std::optional<Order> o = m_market.order(task.request.fundAccount, entrustNo)) {
            qty += o->cumQty;
            amount += o->cumAmount;
        }
    }
    task.cumQty = qty;
    task.cumAmount = amount;
}

void DemoAlgoTasks::settleChild(AlgoTask &task, Changes &changes)
{
    if (!task.workingChild.isEmpty()) {
        // Only the newest child may still work, even in a state restored from a file: none is left behind.
        for (const QString &entrustNo : task.children) {
            const std::optional<Order> o = m_market.order(task.request.fundAccount, entrustNo);
            if (o && !o->isFinal())
                changes += m_market.cancelOrder(task.request.fundAccount, entrustNo).changes;
        }
        task.workingChild.clear();
    }
    refreshFills(task);
}

void DemoAlgoTasks::sendSlice(AlgoTask &task, qint64 nowMs, Changes &changes)
{
    const int index = m_market.indexOf(task.request.code, task.request.market);
    const qint64 lot = std::max<qint64>(1, m_market.securities()[index].lot);
    const qint64 left = task.request.qty - task.cumQty;
    const bool windowCloses = task.request.timeEnd > 0 && nowMs + m_options.sliceMs >= task.request.timeEnd * 1000;
    const bool last = task.slicesSent + 1 >= m_options.slices || windowCloses;
    qint64 qty = left;
    if (!last) {
        const qint64 share = (left + (m_options.slices - task.slicesSent) - 1) / (m_options.slices - task.slicesSent);
        qty = std::min(left, (share + lot - 1) / lot * lot);
    }
    OrderRequest o;
    o.fundAccount = task.request.fundAccount;
    o.code = task.request.code;
    o.market = task.request.market;
    o.side = task.request.side;
    o.orderType = task.request.orderType == wire::Limit ? int(wire::Limit) : int(wire::Best5Cancel);
    o.price = task.request.orderType == wire::Limit ? task.request.price : 0;
    o.qty = qty;
    o.remark = task.request.name;
    o.algoTaskNo = task.taskNo;
    const PlaceResult placed = m_market.placeOrder(o);
    ++task.slicesSent;
    task.lastSliceSent = last;
    changes += placed.changes;
    if (!placed.accepted) {
        task.remark = placed.errorText;
        return;
    }
    task.remark.clear();
    task.children.append(placed.order.entrustNo);
    if (!placed.order.isFinal()) {
        const std::optional<Order> now = m_market.order(o.fundAccount, placed.order.entrustNo);
        if (now && !now->isFinal())
            task.workingChild = placed.order.entrustNo;
    }
    refreshFills(task);
}

DemoAlgoTasks::Worked DemoAlgoTasks::tick(qint64 nowMs)
{
    Worked worked;
    for (AlgoTask task : m_market.algoTasks()) {
        if (task.isFinal())
            continue;
        const qint64 cumBefore = task.cumQty;
        const int statusBefore = task.status;
        const QString remarkBefore = task.remark;
        const int slicesBefore = task.slicesSent;
        const QString workingBefore = task.workingChild;
        if (task.status == algo::Suspended) {
            // Paused with its child working: the child's fills still count, and a task filled by it is done.
            refreshFills(task);
            if (!task.workingChild.isEmpty()) {
                const std::optional<Order> child = m_market.order(task.request.fundAccount, task.workingChild);
                if (!child || child->isFinal())
                    task.workingChild.clear();
            }
            if (task.cumQty >= task.request.qty)
                task.status = algo::Filled;
        } else {
            settleChild(task, worked.changes);
        }
        if (task.status == algo::Running) {
            if (task.cumQty >= task.request.qty)
                task.status = algo::Filled;
            // A restart may have counted slices the record had not caught up with.
            else if (task.lastSliceSent || task.slicesSent >= m_options.slices)
                task.status = algo::Expired;
            else if (nowMs >= task.request.timeStart * 1000) {
                sendSlice(task, nowMs, worked.changes);
                if (task.cumQty >= task.request.qty)
                    task.status = algo::Filled;
                else if (task.lastSliceSent && task.workingChild.isEmpty())
                    task.status = algo::Expired;
            }
        }
        const bool shown = task.cumQty != cumBefore || task.status != statusBefore || task.remark != remarkBefore;
        if (shown || task.slicesSent != slicesBefore || task.workingChild != workingBefore)
            m_market.keepAlgoTask(task);
        if (shown)
            worked.tasks.append(task);
    }
    return worked;
}

} // namespace demo
