// The algo tasks as the demo market keeps them: the records of the state file, checked one by one on the way in
// and set right against the orders they sent.

#include "DemoMarket.h"

#include "DemoStateJson.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace demo {

namespace {

using statejson::num;
using statejson::Reader;

bool isFinalStatus(int status)
{
    return status == algo::Filled || status == algo::Expired || status == algo::Rejected || status == algo::Canceled;
}

// What a task may be in once accepted; refused tasks are never kept.
bool isKeptStatus(int status)
{
    return status == algo::Running || status == algo::Suspended || status == algo::SuspendedWithChild
        || status == algo::Filled || status == algo::Expired || status == algo::Canceled;
}

} // namespace

bool AlgoTask::isFinal() const
{
    return isFinalStatus(status);
}

double AlgoTask::averagePrice() const
{
    qint64 pieces = 1;
    for (const SecurityDef &def : demoSecurities()) {
        if (def.code == request.code && def.market == request.market)
            pieces = def.piecesPerQty();
    }
    return cumQty > 0 ? double(cumAmount) / 1000.0 / double(cumQty * pieces) : 0.0;
}

QVector<AlgoTask> DemoMarket::algoTasks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_algoTasks;
}

void DemoMarket::keepAlgoTask(const AlgoTask &task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const JournalScope journal { *this };
    if (m_journal)
        m_touchedTasks.insert(task.taskNo);
    const auto found = std::find_if(
        m_algoTasks.begin(), m_algoTasks.end(), [&](const AlgoTask &t) { return t.taskNo == task.taskNo; });
    if (found == m_algoTasks.end())
        m_algoTasks.append(task);
    else
        *found = task;
    m_nextAlgoTask = std::max<qint64>(m_nextAlgoTask, qint64(task.taskNo) + 1);
    ++m_revision;
}

qint64 DemoMarket::nextAlgoTaskNo() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nextAlgoTask;
}

QJsonArray DemoMarket::saveAlgoTasks() const
{
    QJsonArray records;
    for (const AlgoTask &t : m_algoTasks)
        records.append(algoTaskRecord(t));
    return records;
}

QJsonObject DemoMarket::algoTaskRecord(const AlgoTask &t)
{
    const AlgoTaskRequest &r = t.request;
    return QJsonObject { { QStringLiteral("taskNo"), num(t.taskNo) }, { QStringLiteral("fundAccount"), r.fundAccount },
        { QStringLiteral("code"), r.code }, { QStringLiteral("market"), num(r.market) },
        { QStringLiteral("side"), num(r.side) }, { QStringLiteral("orderType"), num(r.orderType) },
        { QStringLiteral("price"), num(r.price) }, { QStringLiteral("qty"), num(r.qty) },
        { QStringLiteral("strategy"), r.strategy }, { QStringLiteral("agent"), r.agent },
        { QStringLiteral("params"), r.params }, { QStringLiteral("timeStart"), num(r.timeStart) },
        { QStringLiteral("timeEnd"), num(r.timeEnd) }, { QStringLiteral("kalOrderNo"), r.kalOrderNo },
        { QStringLiteral("name"), r.name }, { QStringLiteral("batchNo"), num(r.batchNo) },
        { QStringLiteral("status"), num(t.status) }, { QStringLiteral("cumQty"), num(t.cumQty) },
        { QStringLiteral("cumAmount"), num(t.cumAmount) }, { QStringLiteral("remark"), t.remark },
        { QStringLiteral("createdMs"), num(t.createdMs) }, { QStringLiteral("slicesSent"), num(t.slicesSent) },
        { QStringLiteral("lastSliceSent"), t.lastSliceSent },
        { QStringLiteral("children"), QJsonArray::fromStringList(t.children) } };
}

QVector<AlgoTask> DemoMarket::readAlgoTasks(const QJsonValue &records, const QMap<QString, Account> &accounts,
    const QVector<Order> &orders, QStringList *refused) const
{
    QVector<AlgoTask> tasks;
    // States written before the algo tasks were kept have none.
    if (records.isUndefined())
        return tasks;
    if (!records.isArray()) {
        refused->append(QStringLiteral("algo task records: not a list; none restored"));
        return tasks;
    }
    // The child orders of each task, in the order they were sent: they, not the record, say what was sent.
    QHash<QString, int> orderAt;
    QHash<QString, QStringList> sentBy; // by "account/task number"
    for (int i = 0; i < orders.size(); ++i) {
        const Order &o = orders[i];
        orderAt.insert(o.fundAccount + QLatin1Char('/') + o.entrustNo, i);
        if (o.algoTaskNo > 0)
            sentBy[o.fundAccount + QLatin1Char('/') + QString::number(o.algoTaskNo)].append(o.entrustNo);
    }
    QSet<int> numbers;
    const QJsonArray list = records.toArray();
    for (int at = 0; at < list.size(); ++at) {
        const QJsonObject o = list[at].toObject();
        bool numbered = true;
        AlgoTask t;
        t.taskNo = Reader { o, numbered }.integer("taskNo", 1);
        bool ok = numbered;
        QString bad = numbered ? QString() : QStringLiteral("taskNo");
        const Reader r { o, ok, &bad };
        AlgoTaskRequest &q = t.request;
        q.fundAccount = r.text("fundAccount");
        q.code = r.text("code");
        q.market = r.integer("market");
        q.side = r.integer("side", statejson::kAnyInt);
        q.orderType = r.integer("orderType");
        q.price = r.num("price", statejson::kAnyNum); // a market task carries the price as sent
        q.qty = r.num("qty", 1);
        q.strategy = r.text("strategy");
        q.agent = r.text("agent");
        q.params = r.text("params", statejson::kMaxParams);
        q.timeStart = r.num("timeStart", statejson::kAnyNum);
        q.timeEnd = r.num("timeEnd", statejson::kAnyNum);
        q.kalOrderNo = r.text("kalOrderNo");
        q.name = r.text("name");
        q.batchNo = r.integer("batchNo", statejson::kAnyInt);
        t.status = r.integer("status");
        t.remark = r.text("remark");
        t.createdMs = r.num("createdMs");
        t.slicesSent = r.integer("slicesSent");
        t.lastSliceSent = r.flag("lastSliceSent");
        const QJsonValue children = o.value(QStringLiteral("children"));
        QStringList listed;
        for (const QJsonValue &c : children.toArray())
            listed.append(c.toString());

        QString why;
        const auto account = accounts.constFind(q.fundAccount);
        if (!list[at].isObject())
            why = QStringLiteral("not a record");
        else if (!ok)
            why = QStringLiteral("field \"%1\" is missing or out of range").arg(bad);
        else if (numbers.contains(t.taskNo))
            why = QStringLiteral("task %1 is already restored from an earlier record").arg(t.taskNo);
        else if (account == accounts.constEnd())
            why = QStringLiteral("fund account %1 is not the demo user's").arg(q.fundAccount);
        else if (indexOf(q.code, q.market) < 0)
            why = QStringLiteral("security %1.%2 is unknown").arg(q.code).arg(q.market);
        else if (q.orderType != 0 && q.orderType != wire::Market && q.orderType != wire::Limit)
            why = QStringLiteral("order type %1 is not one an algo works with").arg(q.orderType);
        else if (q.orderType == wire::Limit && q.price <= 0)
            why = QStringLiteral("a limit task without a price");
        else if (q.timeEnd > 0 && q.timeEnd <= q.timeStart)
            why = QStringLiteral("its window ends before it starts");
        else if (!isKeptStatus(t.status))
            why = QStringLiteral("status %1 is not one a kept task can be in").arg(t.status);
        else if (!children.isArray())
            why = QStringLiteral("field \"children\" is missing or out of range");
        const QStringList sent = sentBy.value(q.fundAccount + QLatin1Char('/') + QString::number(t.taskNo));
        const QSet<QString> sentSet(sent.begin(), sent.end());
        QSet<QString> known;
        for (int i = 0; why.isEmpty() && i < listed.size(); ++i) {
            if (!sentSet.contains(listed[i]) || known.contains(listed[i]))
                why = QStringLiteral("child order \"%1\" is not one the task sent").arg(listed[i]);
            known.insert(listed[i]);
        }
        if (why.isEmpty() && t.slicesSent < listed.size())
            why = QStringLiteral("fewer slices counted than child orders listed");
        if (why.isEmpty()) {
            // A save may have caught a slice in the market before the task's record knew of it: the slice counts.
            t.children = listed;
            for (const QString &entrustNo : sent) {
                if (!known.contains(entrustNo)) {
                    t.children.append(entrustNo);
                    ++t.slicesSent;
                }
            }
            // What they filled, and the one still working, the orders say too.
            t.cumQty = 0;
            t.cumAmount = 0;
            for (const QString &entrustNo : t.children) {
                const Order &child = orders[orderAt.value(q.fundAccount + QLatin1Char('/') + entrustNo)];
                t.cumQty += child.cumQty;
                t.cumAmount += child.cumAmount;
                if (!child.isFinal())
                    t.workingChild = entrustNo;
            }
            if (t.cumQty > q.qty)
                why = QStringLiteral("its child orders filled more than its quantity");
        }
        if (!why.isEmpty()) {
            const QString number = numbered ? QStringLiteral(" (task %1)").arg(t.taskNo) : QString();
            refused->append(QStringLiteral("algo task record %1%2 refused: %3").arg(at + 1).arg(number, why));
            continue;
        }
        t.assetProp = account->assetProp;
        t.stockAcc = q.market == 101 ? account->shanghaiAccount : account->shenzhenAccount;
        numbers.insert(t.taskNo);
        tasks.append(t);
    }
    return tasks;
}

} // namespace demo
