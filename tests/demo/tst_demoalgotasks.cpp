#include "DemoAlgoTasks.h"
#include "DemoGateway.h"
#include "DemoMarket.h"
#include "StateJsonEdit.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace demo;

Q_DECLARE_METATYPE(demo::AlgoTaskRequest)

namespace {

const QString kCash = QStringLiteral("10880001");
const qint64 kSlice = 1000;
const qint64 kStart = 1700000000000; // ms; the tasks' windows are set around it

DemoMarket::Options fixedBook()
{
    DemoMarket::Options o;
    o.levelQty = 1000; // five levels take 5,000 shares
    return o;
}

AlgoTaskRequest buy(qint64 qty)
{
    AlgoTaskRequest r;
    r.fundAccount = kCash;
    r.code = QStringLiteral("600036");
    r.market = 101;
    r.side = wire::Buy;
    r.orderType = wire::Market;
    r.qty = qty;
    r.strategy = QStringLiteral("TWAP");
    r.timeStart = kStart / 1000;
    r.timeEnd = kStart / 1000 + 3600;
    r.name = QStringLiteral("TWAP_600036.101");
    return r;
}

QVector<Order> childrenOf(const DemoMarket &market, int taskNo)
{
    QVector<Order> list;
    for (const Order &o : market.orders(kCash)) {
        if (o.algoTaskNo == taskNo)
            list.append(o);
    }
    return list;
}

// A market made again over a saved state, as a restarted gateway makes it.
std::unique_ptr<DemoMarket> restarted(const QByteArray &state, QStringList *refused = nullptr)
{
    auto market = std::make_unique<DemoMarket>(fixedBook());
    QString error;
    QStringList why;
    if (!market->restoreState(state, &error, &why)) {
        qWarning("state refused: %s", qPrintable(error));
        return nullptr;
    }
    if (refused)
        *refused = why;
    return market;
}

// Everything a task keeps, as one line that a failed comparison shows whole.
QString recordOf(const AlgoTask &t)
{
    const AlgoTaskRequest &r = t.request;
    return QStringList { QString::number(t.taskNo), r.fundAccount, r.code, QString::number(r.market),
        QString::number(r.side), QString::number(r.orderType), QString::number(r.price), QString::number(r.qty),
        r.strategy, r.agent, r.params, QString::number(r.timeStart), QString::number(r.timeEnd), r.kalOrderNo, r.name,
        QString::number(r.batchNo), t.stockAcc, t.assetProp, QString::number(t.status), QString::number(t.cumQty),
        QString::number(t.cumAmount), t.remark, QString::number(t.createdMs), QString::number(t.slicesSent),
        QString::number(t.lastSliceSent), t.workingChild, t.children.join(QLatin1Char(',')) }
        .join(QLatin1Char('|'));
}

QStringList recordsOf(const QVector<AlgoTask> &tasks)
{
    QStringList list;
    for (const AlgoTask &t : tasks)
        list << recordOf(t);
    return list;
}

// Ticks until every running task has ended (at most `limit` ticks); returns the ticks taken.
int tickToTheEnd(DemoAlgoTasks &tasks, int firstTick, int limit = 20)
{
    int tick = firstTick;
    const auto working = [&] {
        for (const AlgoTask &t : tasks.tasks(kCash))
            if (t.status == algo::Running)
                return true;
        return false;
    };
    while (working() && tick < firstTick + limit)
        tasks.tick(kStart + tick++ * kSlice);
    return tick - firstTick;
}

} // namespace

class tst_DemoAlgoTasks : public QObject
{
    Q_OBJECT

private slots:
    void strategiesDeclareTheirWindow();
    void slicing_data();
    void slicing();
    void pauseResumeAndStop();
    void pauseWithChildOrders();
    void limitTaskCancelsWhatEachSliceLeft();
    void refusals_data();
    void refusals();
    void aRestartNumbersAfterTheEarlierTasks();
    void aRestartKeepsEveryTask();
    void aRunningTaskGoesOnAfterARestart_data();
    void aRunningTaskGoesOnAfterARestart();
    void damagedTaskRecordsAreRefusedAlone_data();
    void damagedTaskRecordsAreRefusedAlone();
    void gatewayKeepsTheStateItRefusedRecordsOf();
};

void tst_DemoAlgoTasks::strategiesDeclareTheirWindow()
{
    const QVector<AlgoStrategy> list = DemoAlgoTasks::strategies();
    QCOMPARE(list.size(), 2);
    for (const AlgoStrategy &s : list) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(s.params.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QStringList names;
        for (const QJsonValue &v : doc.array())
            names << v.toObject().value(QStringLiteral("paramName")).toString();
        QVERIFY2(names.contains(QStringLiteral("timeStart")) && names.contains(QStringLiteral("timeEnd")),
            qPrintable(s.code));
        QVERIFY(names.size() > 2);
    }
}

void tst_DemoAlgoTasks::slicing_data()
{
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<qint64>("windowMs"); // from kStart; 0: no end
    QTest::addColumn<qint64>("startAfterMs");
    QTest::addColumn<QList<qint64>>("children"); // quantities, in order
    QTest::addColumn<int>("ticksToEnd");

    QTest::newRow("four even slices") << qint64(2000) << qint64(3600000) << qint64(0)
                                      << QList<qint64> { 500, 500, 500, 500 } << 4;
    QTest::newRow("slices rounded up to whole lots")
        << qint64(1000) << qint64(0) << qint64(0) << QList<qint64> { 300, 300, 200, 200 } << 4;
    QTest::newRow("a closing window takes the rest at once")
        << qint64(2000) << qint64(kSlice + kSlice / 2) << qint64(0) << QList<qint64> { 2000 } << 1;
    QTest::newRow("nothing before the start")
        << qint64(800) << qint64(3600000) << qint64(2 * kSlice) << QList<qint64> { 200, 200, 200, 200 } << 5;
}

void tst_DemoAlgoTasks::slicing()
{
    QFETCH(qint64, qty);
    QFETCH(qint64, windowMs);
    QFETCH(qint64, startAfterMs);
    QFETCH(QList<qint64>, children);
    QFETCH(int, ticksToEnd);

    DemoMarket market(fixedBook());
    DemoAlgoTasks tasks(market, { int(kSlice), 4 });
    AlgoTaskRequest r = buy(qty);
    r.timeStart = (kStart + startAfterMs) / 1000;
    r.timeEnd = windowMs > 0 ? (kStart + windowMs) / 1000 : 0;
    const DemoAlgoTasks::Result created = tasks.create(r, kStart);
    QVERIFY2(created.accepted, qPrintable(created.errorText));
    const int taskNo = created.task.taskNo;

    int ticks = 0;
    qint64 lastCum = 0;
    while (!tasks.tasks(kCash, taskNo).first().isFinal() && ticks < 20) {
        const DemoAlgoTasks::Worked worked = tasks.tick(kStart + ++ticks * kSlice);
        for (const Change &c : worked.changes) {
            if (c.kind == Change::OrderChanged)
                QCOMPARE(c.order.algoTaskNo, qint64(taskNo));
        }
        // Filled quantity only grows, and every change of it is reported.
        const AlgoTask now = tasks.tasks(kCash, taskNo).first();
        QVERIFY(now.cumQty >= lastCum);
        if (now.cumQty != lastCum)
            QVERIFY(!worked.tasks.isEmpty() && worked.tasks.last().cumQty == now.cumQty);
        lastCum = now.cumQty;
    }
    QCOMPARE(ticks, ticksToEnd);
    const AlgoTask done = tasks.tasks(kCash, taskNo).first();
    QCOMPARE(done.status, int(algo::Filled));
    QCOMPARE(done.cumQty, qty);
    QCOMPARE(done.leftQty(), qint64(0));
    QVERIFY(done.averagePrice() > 0);
    QList<qint64> sent;
    for (const Order &o : childrenOf(market, taskNo)) {
        sent << o.qty;
        QCOMPARE(o.status, int(wire::Filled));
    }
    QCOMPARE(sent, children);
}

void tst_DemoAlgoTasks::pauseResumeAndStop()
{
    DemoMarket market(fixedBook());
    DemoAlgoTasks tasks(market, { int(kSlice), 4 });
    const int taskNo = tasks.create(buy(2000), kStart).task.taskNo;
    tasks.tick(kStart + kSlice);
    QCOMPARE(tasks.tasks(kCash).first().cumQty, qint64(500));

    DemoAlgoTasks::Result paused = tasks.operate(kCash, taskNo, algo::Suspend, kStart + kSlice);
    QVERIFY(paused.accepted);
    QCOMPARE(paused.task.status, int(algo::Suspended));
    QVERIFY(tasks.tick(kStart + 2 * kSlice).tasks.isEmpty());
    QCOMPARE(childrenOf(market, taskNo).size(), 1);
    QVERIFY(!tasks.operate(kCash, taskNo, algo::Suspend, kStart).accepted);

    QCOMPARE(tasks.operate(kCash, taskNo, algo::Resume, kStart).task.status, int(algo::Running));
    QVERIFY(!tasks.operate(kCash, taskNo, algo::Resume, kStart).accepted);
    tasks.tick(kStart + 3 * kSlice);
    QCOMPARE(childrenOf(market, taskNo).size(), 2);

    // Stopped, the task keeps what it filled and takes no more operations.
    const DemoAlgoTasks::Result stopped = tasks.operate(kCash, taskNo, algo::Cancel, kStart);
    QVERIFY(stopped.accepted);
    QCOMPARE(stopped.task.status, int(algo::Canceled));
    QCOMPARE(stopped.task.cumQty, qint64(1000));
    QVERIFY(tasks.tick(kStart + 4 * kSlice).tasks.isEmpty());
    QCOMPARE(childrenOf(market, taskNo).size(), 2);
    QVERIFY(!tasks.operate(kCash, taskNo, algo::Resume, kStart).accepted);
    QVERIFY(!tasks.operate(kCash, taskNo + 1, algo::Cancel, kStart).accepted);
    QVERIFY(!tasks.operate(QStringLiteral("10880002"), taskNo, algo::Cancel, kStart).accepted);
}

// A pause with the child orders (operation 6) cancels the working child and leaves the task SUSPEND_WITH_CHILD (20),
// as the status table has it, also across a restart; it resumes as a pause does, and is not paused again.
void tst_DemoAlgoTasks::pauseWithChildOrders()
{
    DemoMarket market(fixedBook());
    DemoAlgoTasks tasks(market, { int(kSlice), 4 });
    AlgoTaskRequest limit = buy(1000);
    limit.orderType = wire::Limit;
    limit.price = market.securities()[market.indexOf(limit.code, limit.market)].downLimit(); // never fills
    const int taskNo = tasks.create(limit, kStart).task.taskNo;
    tasks.tick(kStart + kSlice);
    const QString child = tasks.tasks(kCash).first().workingChild;
    QVERIFY(!child.isEmpty());

    const DemoAlgoTasks::Result paused = tasks.operate(kCash, taskNo, algo::SuspendWithChild, kStart + kSlice);
    QVERIFY(paused.accepted);
    QCOMPARE(paused.task.status, 20);
    QVERIFY(market.order(kCash, child)->isFinal());
    QVERIFY(tasks.tick(kStart + 2 * kSlice).tasks.isEmpty());
    QVERIFY(!tasks.operate(kCash, taskNo, algo::Suspend, kStart).accepted);

    std::unique_ptr<DemoMarket> second = restarted(market.saveState());
    QVERIFY(second);
    DemoAlgoTasks after(*second, { int(kSlice), 4 });
    QCOMPARE(after.tasks(kCash).first().status, 20);
    QCOMPARE(after.operate(kCash, taskNo, algo::Resume, kStart).task.status, int(algo::Running));
}

void tst_DemoAlgoTasks::limitTaskCancelsWhatEachSliceLeft()
{
    DemoMarket market(fixedBook());
    DemoAlgoTasks tasks(market, { int(kSlice), 2 });
    const int index = market.indexOf(QStringLiteral("600036"), 101);
    AlgoTaskRequest r = buy(1000);
    r.orderType = wire::Limit;
    r.price = market.securities()[index].downLimit(); // below the book: nothing fills
    const int taskNo = tasks.create(r, kStart).task.taskNo;
    const qint64 cashBefore = market.account(kCash)->available();

    tasks.tick(kStart + kSlice);
    QCOMPARE(childrenOf(market, taskNo).size(), 1);
    QCOMPARE(childrenOf(market, taskNo).first().status, int(wire::New));
    // A plain pause sends no more slices and leaves the working child in the market, its cash frozen, across the
    // ticks of the pause (only a pause with the child orders cancels it).
    QVERIFY(tasks.operate(kCash, taskNo, algo::Suspend, kStart).accepted);
    QVERIFY(tasks.tick(kStart + 2 * kSlice).tasks.isEmpty());
    QCOMPARE(childrenOf(market, taskNo).size(), 1);
    QCOMPARE(childrenOf(market, taskNo).first().status, int(wire::New));
    QCOMPARE(tasks.tasks(kCash).first().workingChild, childrenOf(market, taskNo).first().entrustNo);
    QVERIFY(market.account(kCash)->available() < cashBefore);
    QVERIFY(tasks.operate(kCash, taskNo, algo::Resume, kStart).accepted);

    tasks.tick(kStart + 3 * kSlice); // the first slice's rest cancelled, then the last slice: all that is left
    QCOMPARE(childrenOf(market, taskNo).first().status, int(wire::Canceled));
    QCOMPARE(childrenOf(market, taskNo).last().qty, qint64(1000));
    QCOMPARE(childrenOf(market, taskNo).last().price, r.price);
    const DemoAlgoTasks::Worked ended = tasks.tick(kStart + 4 * kSlice);
    QCOMPARE(ended.tasks.size(), 1);
    QCOMPARE(ended.tasks.first().status, int(algo::Expired));
    QCOMPARE(ended.tasks.first().cumQty, qint64(0));
    for (const Order &o : childrenOf(market, taskNo))
        QVERIFY(o.isFinal());
    QCOMPARE(market.account(kCash)->available(), cashBefore);
}

void tst_DemoAlgoTasks::refusals_data()
{
    QTest::addColumn<AlgoTaskRequest>("request");
    QTest::addColumn<QString>("reason");

    AlgoTaskRequest r = buy(1000);
    r.fundAccount = QStringLiteral("77777777");
    QTest::newRow("account of another user") << r << QStringLiteral("资金账号不属于当前用户");
    r = buy(1000);
    r.code = QStringLiteral("999999");
    QTest::newRow("unknown security") << r << QStringLiteral("证券代码不存在");
    r = buy(1000);
    r.strategy = QStringLiteral("ICEBERG");
    QTest::newRow("unknown strategy") << r << QStringLiteral("不支持的算法");
    QTest::newRow("no quantity") << buy(0) << QStringLiteral("委托数量必须大于零");
    QTest::newRow("negative quantity") << buy(-100) << QStringLiteral("委托数量必须大于零");
    r = buy(-1);
    r.qtyNotWhole = true;
    QTest::newRow("quantity with a fraction") << r << QStringLiteral("委托数量须为整数且不超过1000000000000");
    QTest::newRow("odd lot buy") << buy(150) << QStringLiteral("委托数量必须为100的整数倍");
    r = buy(1000);
    r.orderType = wire::Limit;
    r.price = 0;
    QTest::newRow("limit without price") << r << QStringLiteral("委托价格必须大于零");
    r.price = 35205; // between two cents of 600036
    QTest::newRow("limit price off the step") << r << QStringLiteral("委托价格不是最小价格变动单位的整数倍");
    r = buy(1000);
    r.orderType = wire::SzFillOrKill;
    QTest::newRow("order type of no algo") << r << QStringLiteral("不支持的委托类型");
    r = buy(1000);
    r.timeEnd = r.timeStart;
    QTest::newRow("end not after start") << r << QStringLiteral("结束时间必须晚于开始时间");
    // Created at kStart: a window that closed by then would go out whole in its first slice.
    r = buy(1000);
    r.timeStart = kStart / 1000 - 3600;
    r.timeEnd = kStart / 1000 - 60;
    QTest::newRow("window closed before the task came") << r << QStringLiteral("结束时间已过");
    r.timeEnd = kStart / 1000;
    QTest::newRow("window closing as the task comes") << r << QStringLiteral("结束时间已过");
}

void tst_DemoAlgoTasks::refusals()
{
    QFETCH(AlgoTaskRequest, request);
    QFETCH(QString, reason);
    DemoMarket market(fixedBook());
    DemoAlgoTasks tasks(market, { int(kSlice), 4 });
    const DemoAlgoTasks::Result result = tasks.create(request, kStart);
    QVERIFY(!result.accepted);
    QVERIFY2(result.errorText.startsWith(reason), qPrintable(result.errorText));
    QCOMPARE(result.task.status, int(algo::Rejected));
    QVERIFY(tasks.tasks(kCash).isEmpty());
    QVERIFY(tasks.tick(kStart + kSlice).changes.isEmpty());
    QVERIFY(market.orders(kCash).isEmpty());
}

void tst_DemoAlgoTasks::aRestartNumbersAfterTheEarlierTasks()
{
    DemoMarket market(fixedBook());
    DemoAlgoTasks before(market, { int(kSlice), 4 });
    const int first = before.create(buy(100), kStart).task.taskNo;
    const int second = before.create(buy(100), kStart).task.taskNo;
    QCOMPARE(second, first + 1);
    const int startedAt = QTime::currentTime().msecsSinceStartOfDay();
    // Two tasks were numbered from the earlier start: the next start is later by more than that.
    QTRY_VERIFY(qAbs(QTime::currentTime().msecsSinceStartOfDay() - startedAt) > 2);
    DemoAlgoTasks after(market, { int(kSlice), 4 });
    QVERIFY(after.create(buy(100), kStart).task.taskNo > second);
}

void tst_DemoAlgoTasks::aRestartKeepsEveryTask()
{
    DemoMarket first(fixedBook());
    DemoAlgoTasks before(first, { int(kSlice), 4, 5000 });
    AlgoTaskRequest described = buy(2000);
    described.agent = QStringLiteral("A7");
    described.params = QStringLiteral("{\"limitAction\":\"1\",\"afterEnd\":\"1\"}");
    described.kalOrderNo = QStringLiteral("K-20");
    described.batchNo = 3;
    const int running = before.create(described, kStart).task.taskNo;
    AlgoTaskRequest closing = buy(400);
    closing.timeEnd = (kStart + kSlice + kSlice / 2) / 1000; // its first slice takes it all
    const int filled = before.create(closing, kStart).task.taskNo;
    const int paused = before.create(buy(800), kStart).task.taskNo;
    AlgoTaskRequest limit = buy(1000);
    limit.orderType = wire::Limit;
    limit.price = first.securities()[first.indexOf(limit.code, limit.market)].downLimit(); // never fills
    const int resting = before.create(limit, kStart).task.taskNo;
    before.tick(kStart + kSlice);
    QVERIFY(before.operate(kCash, paused, algo::Suspend, kStart + kSlice).accepted);
    before.tick(kStart + 2 * kSlice);
    const QVector<AlgoTask> was = before.tasks(kCash);
    QCOMPARE(was[0].cumQty, qint64(1000));
    QCOMPARE(was[1].status, int(algo::Filled));
    QCOMPARE(was[2].status, int(algo::Suspended));
    QVERIFY(!was[3].workingChild.isEmpty());

    // Made again over the saved state, the service finds every task as it was, child orders and all.
    std::unique_ptr<DemoMarket> second = restarted(first.saveState());
    QVERIFY(second);
    DemoAlgoTasks after(*second, { int(kSlice), 4, 5000 });
    QCOMPARE(recordsOf(after.tasks(kCash)), recordsOf(was));
    QCOMPARE(second->order(kCash, was[3].workingChild)->status, int(wire::New));

    // The finished task stays finished and the paused one paused; the others go on to their end.
    tickToTheEnd(after, 3);
    const QVector<AlgoTask> is = after.tasks(kCash);
    QCOMPARE(is[0].status, int(algo::Filled));
    QCOMPARE(is[0].cumQty, qint64(2000));
    QCOMPARE(recordOf(is[1]), recordOf(was[1]));
    QCOMPARE(recordOf(is[2]), recordOf(was[2]));
    QCOMPARE(is[3].status, int(algo::Expired));
    QCOMPARE(second->account(kCash)->frozen, qint64(0));
    QVERIFY(after.operate(kCash, paused, algo::Resume, kStart).accepted);
    tickToTheEnd(after, 10);
    QCOMPARE(after.tasks(kCash, paused).first().status, int(algo::Filled));
    QCOMPARE(after.tasks(kCash, paused).first().cumQty, qint64(800));
    QVERIFY(!after.operate(kCash, filled, algo::Cancel, kStart).accepted);
    Q_UNUSED(running)
    Q_UNUSED(resting)

    // New tasks are numbered above the restored ones, even by a service told to start lower.
    QCOMPARE(after.create(buy(100), kStart).task.taskNo, resting + 1);

    // With a state of an earlier day the tasks end with that day's orders; their numbers are not given again.
    QJsonObject root = QJsonDocument::fromJson(first.saveState()).object();
    root.insert(QStringLiteral("day"), QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    std::unique_ptr<DemoMarket> nextDay = restarted(QJsonDocument(root).toJson());
    QVERIFY(nextDay);
    DemoAlgoTasks fresh(*nextDay, { int(kSlice), 4, 5000 });
    QVERIFY(fresh.tasks(kCash).isEmpty());
    QVERIFY(fresh.create(buy(100), kStart).task.taskNo > resting);
}

void tst_DemoAlgoTasks::aRunningTaskGoesOnAfterARestart_data()
{
    QTest::addColumn<bool>("limit"); // a limit task whose slice still works when the state is saved
    QTest::addColumn<bool>("behind"); // the task's record saved before it knew of its newest slice

    QTest::newRow("market task saved between two slices") << false << false;
    QTest::newRow("market task saved before its record knew of its slice") << false << true;
    QTest::newRow("limit task saved while its slice works") << true << false;
    QTest::newRow("limit task saved while its slice works, record behind") << true << true;
}

void tst_DemoAlgoTasks::aRunningTaskGoesOnAfterARestart()
{
    QFETCH(bool, limit);
    QFETCH(bool, behind);
    DemoMarket first(fixedBook());
    DemoAlgoTasks before(first, { int(kSlice), 4 });
    const int index = first.indexOf(QStringLiteral("600036"), 101);
    AlgoTaskRequest r = buy(2000);
    if (limit) {
        r.orderType = wire::Limit;
        r.price = first.quote(index).bids[0].price; // rests below the asks
    }
    const int taskNo = before.create(r, kStart).task.taskNo;
    const int sent = limit ? 1 : 2;
    for (int tick = 1; tick <= sent; ++tick)
        before.tick(kStart + tick * kSlice);
    const AlgoTask was = before.tasks(kCash, taskNo).first();
    QCOMPARE(was.slicesSent, sent);
    QCOMPARE(was.workingChild.isEmpty(), !limit);

    QByteArray state = first.saveState();
    if (behind) {
        QStringList known = was.children;
        known.removeLast();
        state = demotest::edited(state, QStringLiteral("algoTasks/0/children"), QJsonArray::fromStringList(known));
        state = demotest::edited(state, QStringLiteral("algoTasks/0/slicesSent"), QString::number(sent - 1));
        state = demotest::edited(state, QStringLiteral("algoTasks/0/cumQty"), QStringLiteral("0"));
    }
    QStringList refused;
    std::unique_ptr<DemoMarket> second = restarted(state, &refused);
    QVERIFY(second);
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join('\n')));
    DemoAlgoTasks after(*second, { int(kSlice), 4 });
    // The slice the record missed is counted, filled or still working.
    QCOMPARE(recordOf(after.tasks(kCash, taskNo).first()), recordOf(was));
    if (limit)
        second->moveTo(index, r.price - 500); // the working slice fills, and so will the next ones

    QVERIFY(tickToTheEnd(after, sent + 1) < 20);
    const AlgoTask done = after.tasks(kCash, taskNo).first();
    QCOMPARE(done.status, int(algo::Filled));
    QCOMPARE(done.cumQty, qint64(2000));
    // Four slices in all, none sent twice: what the children filled is exactly the task's quantity.
    QList<qint64> quantities;
    qint64 filledByChildren = 0;
    for (const Order &o : childrenOf(*second, taskNo)) {
        quantities << o.qty;
        filledByChildren += o.cumQty;
        QVERIFY(o.isFinal());
    }
    QCOMPARE(quantities, (QList<qint64> { 500, 500, 500, 500 }));
    QCOMPARE(filledByChildren, qint64(2000));
}

void tst_DemoAlgoTasks::damagedTaskRecordsAreRefusedAlone_data()
{
    QTest::addColumn<QString>("path"); // into the saved state; the first record is task 5000, the second 5001
    QTest::addColumn<QJsonValue>("value"); // undefined: the field removed
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QList<int>>("kept");

    const QString t = QStringLiteral("algoTasks/0/");
    const QList<int> second { 5001 };
    const auto row
        = [&](const char *name, const QString &path, const QJsonValue &value, const char *reason,
              const QList<int> &kept) { QTest::newRow(name) << path << value << QString::fromUtf8(reason) << kept; };
    row("a number, not a record", QStringLiteral("algoTasks/0"), 5, "record 1 refused: not a record", second);
    row("no task number", t + "taskNo", QJsonValue(), "record 1 refused: field \"taskNo\"", second);
    row("task number not a number", t + "taskNo", QStringLiteral("abc"), "field \"taskNo\"", second);
    row("task number zero", t + "taskNo", QStringLiteral("0"), "field \"taskNo\"", second);
    row("task number taken twice", QStringLiteral("algoTasks/1/taskNo"), QStringLiteral("5000"),
        "record 2 (task 5000) refused: task 5000 is already restored", { 5000 });
    row("no quantity field", t + "qty", QJsonValue(), "(task 5000) refused: field \"qty\"", second);
    row("quantity zero", t + "qty", QStringLiteral("0"), "field \"qty\"", second);
    row("quantity past 64 bits", t + "qty", QStringLiteral("99999999999999999999"), "field \"qty\"", second);
    row("quantity as a JSON number", t + "qty", 2000, "field \"qty\"", second);
    row("flag not a flag", t + "lastSliceSent", QStringLiteral("yes"), "field \"lastSliceSent\"", second);
    row("negative slices", t + "slicesSent", QStringLiteral("-1"), "field \"slicesSent\"", second);
    row("parameters of 9,000 characters", t + "params", QString(9000, 'x'), "field \"params\"", second);
    row("name of 300 characters", t + "name", QString(300, 'x'), "field \"name\"", second);
    row("another user's account", t + "fundAccount", QStringLiteral("77777777"), "is not the demo user's", second);
    row("unknown security", t + "code", QStringLiteral("999999"), "security 999999.101 is unknown", second);
    row("order type of no algo", t + "orderType", QStringLiteral("7"), "order type 7", second);
    row("limit without a price", t + "orderType", QStringLiteral("2"), "a limit task without a price", second);
    row("window ending before its start", t + "timeEnd", QStringLiteral("1"), "window ends before", second);
    row("status no kept task has", t + "status", QStringLiteral("14"), "status 14", second);
    row("children not a list", t + "children", QStringLiteral("100001"), "field \"children\"", second);
    row("child of another task", t + "children", QJsonArray { QStringLiteral("100002") },
        "child order \"100002\" is not one the task sent", second);
    row("child of no order", t + "children", QJsonArray { QStringLiteral("999999") }, "child order \"999999\"", second);
    row("the same child twice", t + "children", QJsonArray { QStringLiteral("100001"), QStringLiteral("100001") },
        "child order \"100001\"", second);
    row("fewer slices than children", t + "slicesSent", QStringLiteral("0"), "fewer slices", second);
    row("children filled beyond the quantity", t + "qty", QStringLiteral("100"), "filled more than its quantity",
        second);
    row("tasks not a list", QStringLiteral("algoTasks"), QStringLiteral("x"), "not a list", {});
}

void tst_DemoAlgoTasks::damagedTaskRecordsAreRefusedAlone()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, reason);
    QFETCH(QList<int>, kept);
    DemoMarket first(fixedBook());
    DemoAlgoTasks before(first, { int(kSlice), 4, 5000 });
    QCOMPARE(before.create(buy(2000), kStart).task.taskNo, 5000);
    QCOMPARE(before.create(buy(1000), kStart).task.taskNo, 5001);
    before.tick(kStart + kSlice); // 5000 sends 100001, 5001 sends 100002
    QCOMPARE(childrenOf(first, 5001).first().entrustNo, QStringLiteral("100002"));

    QStringList refused;
    std::unique_ptr<DemoMarket> second = restarted(demotest::edited(first.saveState(), path, value), &refused);
    QVERIFY(second);
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().startsWith(QStringLiteral("algo task record")) && refused.first().contains(reason),
        qPrintable(refused.first()));
    // The rest loads as it was, child orders of the refused record included.
    DemoAlgoTasks after(*second, { int(kSlice), 4, 5000 });
    QList<int> numbers;
    for (const AlgoTask &task : after.tasks(kCash)) {
        numbers << task.taskNo;
        QCOMPARE(recordOf(task), recordOf(before.tasks(kCash, task.taskNo).first()));
    }
    QCOMPARE(numbers, kept);
    QCOMPARE(second->orders(kCash).size(), 2);
    QCOMPARE(second->account(kCash)->balance, first.account(kCash)->balance);
    // A refused record's number is not given again.
    QCOMPARE(after.create(buy(100), kStart).task.taskNo, 5002);
}

void tst_DemoAlgoTasks::gatewayKeepsTheStateItRefusedRecordsOf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoMarket first(fixedBook());
    DemoAlgoTasks before(first, { int(kSlice), 4, 5000 });
    AlgoTaskRequest later = buy(1000);
    later.timeStart = QDateTime::currentSecsSinceEpoch() + 86400; // nothing to slice while the test runs
    later.timeEnd = 0;
    before.create(later, kStart);
    before.create(later, kStart);
    const QByteArray state
        = demotest::edited(first.saveState(), QStringLiteral("algoTasks/0/qty"), QStringLiteral("-1"));
    const QString stateFile = dir.filePath(QStringLiteral("demo-state.json"));
    QFile file(stateFile);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(state) == state.size());
    file.close();

    DemoGateway::Options options;
    options.tls = false;
    options.stepsPerSecond = 0;
    options.stateFile = stateFile;
    options.stateSaveDelayMs = 10;
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("algo task record 1 \\(task 5000\\) refused: field \"qty\"")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as it was in .*demo-state.json.bad")));
    DemoGateway gateway(options);
    QString error;
    QVERIFY2(gateway.start(&error), qPrintable(error));
    QCOMPARE(gateway.market().algoTasks().size(), 1);
    QCOMPARE(gateway.market().algoTasks().first().taskNo, 5001);
    // The refused record stays in the copy beside the state file, whatever the next save writes.
    QFile copy(stateFile + QStringLiteral(".bad"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), state);
}

QTEST_GUILESS_MAIN(tst_DemoAlgoTasks)
#include "tst_demoalgotasks.moc"
