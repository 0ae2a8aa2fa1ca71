// The desk's bus endpoint with its backstage: type -> signal, teardown, the worker's coalescing tick, the
// lending-limit table and the quote subscription items.

#include "MargindeskFixture.h"

#include <BusProbe.h>
#include <MargindeskBackstage.h>
#include <MargindeskControllor.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <QuoteApiRecords.h>
#include <credit/CreditQueries.h>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent/QtConcurrent>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace margindesk;

using bustest::Heard;

// All tests share the one backstage and the one probe, whose listeners are connected once in
// initTestCase(). Tests that need the bus create their own endpoint, and tests of the coalescing
// mostly create their own worker and call tick() by hand.
class tst_MargindeskBackstage : public QObject
{
    Q_OBJECT

    bustest::BusProbe<MargindeskBackstage> m_bus { { EVT_CREDIT_SUBJECTS_UPDATED, MSG_PRIVATE_CONTRACT_REPLY,
        QUOTE_SNAPSHOT_UPDATED, false } };
    // A reference into m_bus, so it has to stay declared after it: members are initialised in
    // declaration order.
    QList<Heard> &m_heard = m_bus.heard;

private slots:
    void initTestCase()
    {
        // The bus must run before any test publishes to it.
        MsgCenter::GetInstance()->Start();
        MargindeskBackstage *hub = MargindeskBackstage::GetInstance();
        // The text given with each signal is the name that the "expected" column is compared with,
        // so the two have to be spelled alike.
        m_bus.listen(&MargindeskBackstage::fundUpdated, "fundUpdated");
        m_bus.listen(&MargindeskBackstage::creditFundUpdated, "creditFundUpdated");
        m_bus.listen(&MargindeskBackstage::sigShareUpdate, "sigShareUpdate");
        m_bus.listen(&MargindeskBackstage::stockQuoteUpdated, "stockQuoteUpdated");
        m_bus.listen(&MargindeskBackstage::entrustResult, "entrustResult");
        m_bus.listen(&MargindeskBackstage::creditEntrustResult, "creditEntrustResult");
        m_bus.listen(&MargindeskBackstage::contractInfoUpdated, "contractInfoUpdated");
        m_bus.listen(&MargindeskBackstage::marginSymbolUpdate, "marginSymbolUpdate");
        m_bus.listen(&MargindeskBackstage::subjectInfoUpdate, "subjectInfoUpdate");
        m_bus.listen(&MargindeskBackstage::updatePrivateContractRecord, "updatePrivateContractRecord");
        m_bus.listen(&MargindeskBackstage::sigMaxOrderUpdate, "sigMaxOrderUpdate");
        m_bus.listen(&MargindeskBackstage::sigCreditCashPositionUpdate, "sigCreditCashPositionUpdate");
        m_bus.listen(&MargindeskBackstage::signalCreateAlgoInstanceResult, "signalCreateAlgoInstanceResult");
        m_bus.listen(&MargindeskBackstage::sigFundAccountLogin, "sigFundAccountLogin");
        QVERIFY(hub->worker());
        // The shared worker lives on another thread. A test that wants to step through ticks in a
        // fixed order therefore uses a worker of its own.
        QVERIFY(hub->worker()->thread() != QThread::currentThread());
        // The worker's timer follows it to its thread by a queued call: let that thread take the call before a
        // short function ends the program and leaves it undelivered.
        QVERIFY(QMetaObject::invokeMethod(
            hub->worker(), [] {}, Qt::BlockingQueuedConnection));
    }

    // Runs after every test function and every data row, so accounts and limits stored by one do
    // not show up in the next.
    void cleanup() { VexBusinessData::GetInstance()->ClearAll(); }

    void typesBecomeBackstageSignals_data();
    void typesBecomeBackstageSignals();
    void deliveriesKeepTheirOrder();
    void withdrawnEndpointHearsNothing();
    void firstCallsFromManyThreadsShareOneInstance();
    void burstWithinATickRebuildsOnce();
    void financingRefreshOnlyForFinancingContracts_data();
    void financingRefreshOnlyForFinancingContracts();
    void limitTableKeysByAccount();
    void workerRebuildsOnItsOwnThread();
    void subscriptionItems_data();
    void subscriptionItems();
    void subQuoteBySymbolsRecordsAndRecovers();
    void creditQueriesWithoutSessionAreReported_data();
    void creditQueriesWithoutSessionAreReported();
};

void tst_MargindeskBackstage::typesBecomeBackstageSignals_data()
{
    // "queue" selects the bus queue that publish() uses, and "expected" lists every backstage
    // signal the type may cause. An empty list means that the type must stay unheard.
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");

    // Two different events lead to fundUpdated, while the credit balance has a signal of its own.
    QTest::newRow("credit fund event -> fundUpdated")
        << "event" << EVT_CREDIT_FUND_UPDATED << QStringList { "fundUpdated" };
    QTest::newRow("fund assets event -> fundUpdated")
        << "event" << EVT_FUND_ASSETS_UPDATED << QStringList { "fundUpdated" };
    QTest::newRow("credit balance -> creditFundUpdated, not fundUpdated")
        << "event" << EVT_CREDIT_BALANCE_UPDATED << QStringList { "creditFundUpdated" };
    QTest::newRow("credit position") << "event" << EVT_CREDIT_POSITION_UPDATED << QStringList { "sigShareUpdate" };
    QTest::newRow("credit contract") << "event" << EVT_CREDIT_CONTRACT_UPDATED << QStringList { "contractInfoUpdated" };
    QTest::newRow("lending limit") << "event" << EVT_MARGIN_LENDING_LIMIT_UPDATED
                                   << QStringList { "marginSymbolUpdate" };
    QTest::newRow("credit subjects") << "event" << EVT_CREDIT_SUBJECTS_UPDATED << QStringList { "subjectInfoUpdate" };
    QTest::newRow("margin entrust reply") << "msg" << MSG_MARGIN_ENTRUST_REPLY << QStringList { "creditEntrustResult" };
    QTest::newRow("credit entrust reply") << "msg" << MSG_CREDIT_ENTRUST_REPLY << QStringList { "entrustResult" };
    QTest::newRow("private contract") << "msg" << MSG_PRIVATE_CONTRACT_REPLY
                                      << QStringList { "updatePrivateContractRecord" };
    QTest::newRow("max quantity") << "msg" << MSG_MAX_ORDER_QTY_REPLY << QStringList { "sigMaxOrderUpdate" };
    QTest::newRow("algo task reply") << "msg" << MSG_ALGO_TASK_REPLY
                                     << QStringList { "signalCreateAlgoInstanceResult" };
    QTest::newRow("fund account login") << "msg" << MSG_FUND_ACC_LOGIN_REPLY << QStringList { "sigFundAccountLogin" };
    QTest::newRow("credit cash and stock")
        << "msg" << MSG_CREDIT_CASH_STOCK_REPLY << QStringList { "sigCreditCashPositionUpdate" };
    QTest::newRow("snapshot") << "quote" << QUOTE_SNAPSHOT_UPDATED << QStringList { "stockQuoteUpdated" };
    // The last three rows, one for each queue, publish types the endpoint does not subscribe, so a
    // subscription that is too wide fails here.
    QTest::newRow("tick is not subscribed") << "quote" << QUOTE_TICK_UPDATED << QStringList();
    QTest::newRow("spot entrust reply is not subscribed") << "msg" << MSG_OMS_ENTRUST_REPLY << QStringList();
    QTest::newRow("spot fund event is not subscribed") << "event" << EVT_OMS_FUND_UPDATED << QStringList();
}

void tst_MargindeskBackstage::typesBecomeBackstageSignals()
{
    QFETCH(QString, queue);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);

    // Has to live for the whole row: once it is destroyed, nothing reaches the backstage.
    MargindeskControllor endpoint(QStringLiteral("Margindesk"), nullptr);
    // Equals the number of rows that expect a signal: seven events, seven messages and one quote
    // type. A type added to the endpoint without a row of its own breaks this check.
    QCOMPARE(MargindeskControllor::eventTypes().size() + MargindeskControllor::messageTypes().size()
            + MargindeskControllor::quoteTypes().size(),
        15);
    const QVariantMap payload { { KEY_FUND_ACCOUNT, QStringLiteral("C700") },
        { KEY_CLIENT_SEQ_ID, QStringLiteral("9") } };
    const QList<Heard> heard = m_bus.publish(queue, type, payload);
    QStringList names;
    for (const Heard &h : heard) {
        names << h.signal;
        // The payload must arrive unchanged, with the bus type added under "10002".
        QCOMPARE(h.data.value(KEY_FUND_ACCOUNT), payload.value(KEY_FUND_ACCOUNT));
        QCOMPARE(h.data.value(QStringLiteral("10002")).toString(), type);
    }
    // Compares the whole list, so a second signal or a repeated one fails as surely as a missing
    // one.
    QCOMPARE(names, expected);
}

void tst_MargindeskBackstage::deliveriesKeepTheirOrder()
{
    MargindeskControllor endpoint(QStringLiteral("Margindesk"), nullptr);
    // The messages go straight to the bus here and are counted in m_heard, so records left by
    // earlier tests have to go first.
    m_heard.clear();
    MsgCenter *bus = MsgCenter::GetInstance();
    for (int i = 0; i < 50; ++i)
        bus->AddMsg(
            QStringLiteral("tst"), MSG_MAX_ORDER_QTY_REPLY, QVariantMap { { KEY_CLIENT_SEQ_ID, QString::number(i) } });
    // Delivery is asynchronous; the macro keeps the event loop running until all 50 have arrived
    // or the wait runs out.
    QTRY_COMPARE(m_heard.size(), 50);
    // The sequence id is the loop counter at sending, so entry 7 must carry "7"; any swap shows up
    // as a mismatch.
    for (int i = 0; i < 50; ++i)
        QCOMPARE(m_heard.at(i).data.value(KEY_CLIENT_SEQ_ID).toString(), QString::number(i));
}

void tst_MargindeskBackstage::withdrawnEndpointHearsNothing()
{
    {
        // The inner block ends the endpoint's life. The same message is heard once before that,
        // which shows that the later silence comes from the withdrawal and not from the message.
        MargindeskControllor endpoint(QStringLiteral("Margindesk"), nullptr);
        QCOMPARE(m_bus.publish("msg", MSG_MAX_ORDER_QTY_REPLY, {}).size(), 1);
    }
    // Not even the marker arrives: nothing reaches the backstage once the endpoint is gone.
    QCOMPARE(m_bus.publish("msg", MSG_MAX_ORDER_QTY_REPLY, {}, 500).first().signal, QStringLiteral("marker lost"));
}

void tst_MargindeskBackstage::firstCallsFromManyThreadsShareOneInstance()
{
    // Eight pool tasks ask for the instance, possibly at the same time. result() waits for its
    // task to finish, and each pointer must equal the one this thread gets.
    QList<QFuture<MargindeskBackstage *>> calls;
    for (int i = 0; i < 8; ++i)
        calls << QtConcurrent::run([] { return MargindeskBackstage::GetInstance(); });
    for (QFuture<MargindeskBackstage *> &call : calls)
        QCOMPARE(call.result(), MargindeskBackstage::GetInstance());
}

void tst_MargindeskBackstage::burstWithinATickRebuildsOnce()
{
    // This worker stays on the test's thread and is stepped by calling tick(), so the counts do
    // not depend on timing. Its rebuilds are announced through the shared backstage, which is why
    // the spy watches that object.
    MargindeskRunnable worker(0);
    QSignalSpy rebuilt(MargindeskBackstage::GetInstance(), &MargindeskBackstage::updateMarginSymbolModel);
    // The first tick always builds the table.
    worker.tick();
    QCOMPARE(rebuilt.size(), 1);
    // With no request since the last tick there is nothing to rebuild, so the count stays at 1.
    worker.tick();
    QCOMPARE(rebuilt.size(), 1);
    // The requests only leave a mark for the next tick. Three of them raise the count from 1 to 2,
    // not to 4.
    worker.slotUpdateMarginSymbols();
    worker.slotUpdateMarginSymbols();
    worker.slotUpdateMarginSymbols();
    worker.tick();
    QCOMPARE(rebuilt.size(), 2);
    // The rebuild used up the mark, so a further tick stays quiet.
    worker.tick();
    QCOMPARE(rebuilt.size(), 2);
}

void tst_MargindeskBackstage::financingRefreshOnlyForFinancingContracts_data()
{
    QTest::addColumn<QVariantList>("identifications");
    QTest::addColumn<int>("refreshes");
    // Identification 1 is a financing contract and 2 a lending one; only 1 asks for the refresh.
    QTest::newRow("lending contracts alone: none") << QVariantList { 2 } << 0;
    // The invalid QVariant tells the test to leave the key out of the update altogether.
    QTest::newRow("no identification reads as 0: none") << QVariantList { QVariant() } << 0;
    QTest::newRow("financing: one") << QVariantList { 1 } << 1;
    // The lending contract that follows must not cancel the refresh already pending.
    QTest::newRow("seeded 1 then 2: one") << QVariantList { 1, 2 } << 1;
    QTest::newRow("a burst of financing: one") << QVariantList { 1, 1, 1 } << 1;
}

void tst_MargindeskBackstage::financingRefreshOnlyForFinancingContracts()
{
    QFETCH(QVariantList, identifications);
    QFETCH(int, refreshes);
    MargindeskRunnable worker(0);
    QSignalSpy refreshed(MargindeskBackstage::GetInstance(), &MargindeskBackstage::financeContractInfosUpdated);
    for (const QVariant &id : identifications) {
        QVariantMap data;
        // Inserting an invalid value would still create the key, and the row is about an update
        // without it.
        if (id.isValid())
            data.insert(KEY_CREDIT_IDENTIFICATION, id);
        worker.slotContractInfoUpdated(data);
    }
    // The first tick delivers a pending refresh; the second shows that it is not delivered again.
    worker.tick();
    worker.tick();
    QCOMPARE(refreshed.size(), refreshes);
    // The refresh hands over no contract data: its argument reads as an empty map.
    if (refreshes)
        QCOMPARE(refreshed.first().first().value<QVariant>().toMap(), QVariantMap());
}

void tst_MargindeskBackstage::limitTableKeysByAccount()
{
    // C703 gets no limit, so it must not appear among the keys.
    mdtest::addCreditAccount("C701", "one");
    mdtest::addCreditAccount("C702", "two");
    mdtest::addCreditAccount("C703", "none");
    VexBusinessData *store = VexBusinessData::GetInstance();
    // One record is edited and stored three times. Each call has to keep the values of that
    // moment, otherwise the later edits would change the entries stored before.
    TSMarginSecuritiesLendingMinLimitInfoField limit {};
    mdtest::setText(limit.securityCode, "600000");
    limit.marketCode = TSMarketCodeEnum(101);
    limit.stockCreditType = TSStockCreditTypeEnum(2);
    limit.volumn = 1000;
    store->AddKalCreditMarginLimitAmount(QStringLiteral("C701"), QStringLiteral("C701"), limit);
    limit.volumn = 2000;
    // The same security as for C701. Without the account in the key, the two limits would fall on
    // one entry.
    store->AddKalCreditMarginLimitAmount(QStringLiteral("C702"), QStringLiteral("C702"), limit);
    limit.stockCreditType = TSStockCreditTypeEnum(1);
    mdtest::setText(limit.securityCode, "000001");
    limit.marketCode = TSMarketCodeEnum(102);
    store->AddKalCreditMarginLimitAmount(QStringLiteral("C702"), QStringLiteral("C702"), limit);

    const MarginLimitTable table = MargindeskRunnable::buildLimitTable();
    // A key is account, security code, market and credit type joined by points: C701, 600000, 101
    // and 2 give "C701.600000.101.2". The keys come out sorted, so C702.000001 precedes
    // C702.600000 although it was stored later.
    QCOMPARE(table.keys(), (QStringList { "C701.600000.101.2", "C702.000001.102.1", "C702.600000.101.2" }));
    // The gateway records are packed: read the members into aligned values.
    const double first = table.value("C701.600000.101.2").volumn;
    const double second = table.value("C702.600000.101.2").volumn;
    // Still 1000 after the record was changed to 2000 for the second account, so the entries are
    // independent.
    QCOMPARE(first, 1000.0);
    QCOMPARE(second, 2000.0);

    // It travels in a QVariant and iterates as an associative container.
    const QVariant wrapped = QVariant::fromValue(table);
    const QAssociativeIterable entries = wrapped.value<QAssociativeIterable>();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.begin().key().toString(), QStringLiteral("C701.600000.101.2"));
    QCOMPARE(wrapped.value<MarginLimitTable>().size(), 3);
}

void tst_MargindeskBackstage::workerRebuildsOnItsOwnThread()
{
    MargindeskBackstage *hub = MargindeskBackstage::GetInstance();
    MargindeskRunnable *worker = hub->worker();
    // The worker's thread waits at a gate while the burst is put, so that the burst is queued whole before the
    // worker takes any of it, however this thread is scheduled meanwhile. Let go, it first rebuilds what an earlier
    // update left for its next tick: the rebuilds counted from then on are the burst's.
    struct Gate
    {
        // Guards generation and is the lock the worker waits with. The atomics below are also read
        // without it, from the other thread.
        std::mutex lock;
        std::condition_variable changed;
        // Any change from the armed value opens the gate, so letting go twice does no harm.
        int generation = 0;
        std::atomic<bool> held { false };
        std::atomic<bool> counting { false };
        std::atomic<int> rebuilds { 0 };
        std::atomic<bool> offTheWorker { false };
        // Counts up under the lock, so that the change cannot fall between the worker's check and
        // its going to sleep, where the wake-up would be lost.
        void letGo()
        {
            {
                std::lock_guard<std::mutex> guard(lock);
                ++generation;
            }
            changed.notify_all();
        }
    };
    // Shared with the lambdas, because the one queued to the worker may still be running, or not
    // yet started, when the test function returns.
    const auto gate = std::make_shared<Gate>();
    // The direct connection runs the lambda on the thread that emits, which is what makes the
    // thread check meaningful. With the default connection it would run on the thread of the test
    // object, and every rebuild would look off the worker.
    const QMetaObject::Connection c = connect(
        hub, &MargindeskBackstage::updateMarginSymbolModel, this,
        [gate, worker] {
            // Ignores rebuilds from before the burst, including the one made by the tick in the
            // gate call.
            if (!gate->counting)
                return;
            // Recorded before the count goes up, so whoever sees a rebuild counted also sees
            // whether it ran on the wrong thread.
            if (QThread::currentThread() != worker->thread())
                gate->offTheWorker = true;
            ++gate->rebuilds;
        },
        Qt::DirectConnection);
    // The checks below return from the function when they fail. Without this guard such an exit
    // would leave the worker's thread blocked at the gate and the lambda connected.
    const auto release = qScopeGuard([&] {
        gate->letGo();
        disconnect(c);
    });
    // Armed here rather than as the worker comes in: a release before it does (a test that fails early) holds.
    const int armed = gate->generation;
    // Queued, so the call runs on the worker's thread and this thread goes on at once.
    QMetaObject::invokeMethod(
        worker,
        [gate, worker, armed] {
            // Held from here until the wait, which gives it up while sleeping. The predicate is
            // checked before the first sleep too, so a gate already let go does not block.
            std::unique_lock<std::mutex> guard(gate->lock);
            gate->held = true;
            gate->changed.wait(guard, [&] { return gate->generation != armed; });
            // The tick needs nothing from the gate, so the lock is not kept during the rebuild.
            guard.unlock();
            worker->tick();
            // Set only after the tick has returned, so that the rebuild it may make is not
            // counted.
            gate->counting = true;
        },
        Qt::QueuedConnection);
    // The burst may start only when the worker is inside the gate; sent earlier, part of it could
    // be handled before the rest is put.
    QTRY_VERIFY(gate->held);
    for (int i = 0; i < 3; ++i)
        emit hub->marginSymbolUpdate({});
    gate->letGo();

    // The burst is served by a later tick of the worker's own timer, hence a wait and not a plain
    // check.
    QTRY_VERIFY(gate->rebuilds.load() >= 1);
    QVERIFY(!gate->offTheWorker);
    // Three events in one burst: the following ticks stay quiet.
    QTest::qWait(450);
    QCOMPARE(gate->rebuilds.load(), 1);
}

void tst_MargindeskBackstage::subscriptionItems_data()
{
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("accepted");

    // Each symbol is split at the point: "600000.101" becomes security id 600000 and source 101,
    // written as "600000:101" in the expected items.
    QTest::newRow("two markets") << QStringList { "600000.101", "000001.102" } << true
                                 << QStringList { "600000:101", "000001:102" }
                                 << QStringList { "600000.101", "000001.102" };
    // The symbol without a point still takes a place in the batch, as an empty id with source 0.
    // So two items are built but only one symbol is recorded.
    QTest::newRow("no point: a blank item, not recorded")
        << QStringList { "600000", "000001.102" } << true << QStringList { ":0", "000001:102" }
        << QStringList { "000001.102" };
    // "600000.101" has ten characters and "6000000.101" has eleven. The symbol accepted before the
    // refused one stays recorded, although the call as a whole returns false.
    QTest::newRow("eleven characters reject the batch")
        << QStringList { "600000.101", "6000000.101" } << false << QStringList() << QStringList { "600000.101" };
    // The limit is on the whole symbol and not on its parts: five digits, the point and four
    // digits make ten.
    QTest::newRow("ten characters pass") << QStringList { "60000.1011" } << true << QStringList { "60000:1011" }
                                         << QStringList { "60000.1011" };
    // An empty id before the point is passed on and recorded, unlike a symbol that has no point at
    // all.
    QTest::newRow("empty parts kept") << QStringList { ".101" } << true << QStringList { ":101" }
                                      << QStringList { ".101" };
}

void tst_MargindeskBackstage::subscriptionItems()
{
    QFETCH(QStringList, symbols);
    QFETCH(bool, ok);
    QFETCH(QStringList, items);
    QFETCH(QStringList, accepted);
    // The call fills three results: the items to send, the symbols to remember and the symbol it
    // refused.
    std::vector<SMDSecurityItem> built;
    QStringList recorded;
    QString rejected;
    QCOMPARE(MargindeskBackstage::subscriptionItems(symbols, built, recorded, rejected), ok);
    // Checked before the early return, so a rejected batch also has to record exactly the symbols
    // that preceded the refusal.
    QCOMPARE(recorded, accepted);
    // The items of a refused batch are not compared; that row's list is empty only because the
    // column needs a value.
    if (!ok)
        return;
    QStringList got;
    // Joining both fields into one text lets a single list comparison check id, source and order.
    for (const SMDSecurityItem &item : built)
        got << QStringLiteral("%1:%2").arg(QString::fromUtf8(item.security_id)).arg(item.security_source);
    QCOMPARE(got, items);
}

void tst_MargindeskBackstage::subQuoteBySymbolsRecordsAndRecovers()
{
    MargindeskBackstage *hub = MargindeskBackstage::GetInstance();
    // The list belongs to the shared backstage and outlives a single test, so the checks look only
    // at what is added after this point.
    const int before = hub->subscribedSymbols().size();
    // Has to be announced before the call that logs it. It is also a check: the test fails if the
    // message never comes. The text shows that the refused symbol is the one named.
    QTest::ignoreMessage(QtInfoMsg, "subQuoteBySymbols: 6000000.101 error!");
    // The valid symbol comes first and is remembered even though the second one stops the batch.
    hub->subQuoteBySymbols({ "600000.101", "6000000.101" });
    QCOMPARE(hub->subscribedSymbols().mid(before), QStringList { "600000.101" });
    // The lock was released: the next call runs (the quote session is not started, which it survives).
    hub->subQuoteBySymbols({ "000001.102" });
    QCOMPARE(hub->subscribedSymbols().mid(before), (QStringList { "600000.101", "000001.102" }));
    // An empty list is accepted and adds nothing.
    hub->subQuoteBySymbols({});
    QCOMPARE(hub->subscribedSymbols().size(), before + 2);
}

void tst_MargindeskBackstage::creditQueriesWithoutSessionAreReported_data()
{
    QTest::addColumn<int>("query");
    QTest::addColumn<QString>("where");
    // Both contract kinds go through one function, so their rows expect the same place in the
    // report.
    QTest::newRow("financing contracts") << 0 << "credit::sendContractQuery";
    QTest::newRow("short-sell contracts") << 1 << "credit::sendContractQuery";
    QTest::newRow("subjects") << 2 << "credit::sendSubjectQuery";
    QTest::newRow("lending limits") << 3 << "credit::sendLendingLimitQuery";
    QTest::newRow("credit balance") << 4 << "credit::sendCreditBalanceQuery";
}

// The pages query from slots and timers; before the login no trade session exists, and a refusal that escaped
// there would end the client.
void tst_MargindeskBackstage::creditQueriesWithoutSessionAreReported()
{
    QFETCH(int, query);
    QFETCH(QString, where);
    QStringList reported;
    // The reporter writes into the local list by reference, so it must not stay installed after
    // this function ends.
    VexBizLogic::GetInstance()->setFailureReporter(
        [&](const QString &at, const QString &what) { reported << at + QLatin1String(": ") + what; });
    // Declared after the list and therefore run before the list is destroyed, also when a check
    // fails and returns early.
    const auto restore = qScopeGuard([] { VexBizLogic::GetInstance()->setFailureReporter(nullptr); });
    const QString account = QStringLiteral("C800001");
    try {
        switch (query) {
        case 0:
        case 1:
            // Turns the row number into the contract kind: query 0 asks for 1 (financing), query 1
            // for 2 (short sell).
            credit::sendContractQuery(account, query + 1);
            break;
        case 2:
            credit::sendSubjectQuery(account);
            break;
        case 3:
            credit::sendLendingLimitQuery(account);
            break;
        default:
            credit::sendCreditBalanceQuery(account);
        }
    } catch (const std::exception &error) {
        // An exception that gets out of a query is the failure this test looks for; its text is
        // put in the result.
        QFAIL(error.what());
    }
    // Exactly one report for each query, made of the place and the reason. For the subjects row it
    // reads "credit::sendSubjectQuery: netHandle is nullptr".
    QCOMPARE(reported, QStringList { where + QLatin1String(": netHandle is nullptr") });
}

// No widget is created here, so an application without a GUI is enough; the waits and queued
// signals still need its event loop.
QTEST_GUILESS_MAIN(tst_MargindeskBackstage)
#include "tst_margindeskbackstage.moc"
