#include "DemoAlgoTasks.h"
#include "DemoMarket.h"

#include <QtTest>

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

} // namespace

class tst_DemoAlgoTasks : public QObject
{
    Q_OBJECT

private slots:
    void strategiesDeclareTheirWindow();
    void slicing_data();
    void slicing();
    void pauseResumeAndStop();
    void limitTaskCancelsWhatEachSliceLeft();
    void refusals_data();
    void refusals();
    void aRestartNumbersAfterTheEarlierTasks();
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
    // Pausing cancels the working child and frees its cash.
    QVERIFY(tasks.operate(kCash, taskNo, algo::Suspend, kStart).accepted);
    QCOMPARE(childrenOf(market, taskNo).first().status, int(wire::Canceled));
    QCOMPARE(market.account(kCash)->available(), cashBefore);
    QVERIFY(tasks.operate(kCash, taskNo, algo::Resume, kStart).accepted);

    tasks.tick(kStart + 2 * kSlice); // the last slice: all that is left
    QCOMPARE(childrenOf(market, taskNo).last().qty, qint64(1000));
    QCOMPARE(childrenOf(market, taskNo).last().price, r.price);
    const DemoAlgoTasks::Worked ended = tasks.tick(kStart + 3 * kSlice);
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
    QTest::newRow("odd lot buy") << buy(150) << QStringLiteral("委托数量必须为100的整数倍");
    r = buy(1000);
    r.orderType = wire::Limit;
    r.price = 0;
    QTest::newRow("limit without price") << r << QStringLiteral("委托价格必须大于零");
    r = buy(1000);
    r.orderType = wire::SzFillOrKill;
    QTest::newRow("order type of no algo") << r << QStringLiteral("不支持的委托类型");
    r = buy(1000);
    r.timeEnd = r.timeStart;
    QTest::newRow("end not after start") << r << QStringLiteral("结束时间必须晚于开始时间");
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

QTEST_GUILESS_MAIN(tst_DemoAlgoTasks)
#include "tst_demoalgotasks.moc"
