#include "BusFixture.h"

#include <QAtomicInt>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QtTest>

#include <atomic>

class tst_MsgCenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void posting_data();
    void posting();
    void deliveredRecords_data() { posting_data(); }
    void deliveredRecords();
    void consumeFromEmptyQueue();
    void routing_data();
    void routing();
    void registrationLifecycle();
    void laterSubscriberSeesEarlierChange();
    void handlerPublishesWhileAnotherThreadSubscribes();
    void handlerPostsAreDeliveredInTheSameRun();
};

enum Op { Msg, Event, Quote };

// Every Start logs that its dispatcher runs; keep the test output readable.
void tst_MsgCenter::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
}

void tst_MsgCenter::posting_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QVariantMap>("expected");

    const QString src = QStringLiteral("source-1");
    const QString type = QStringLiteral("TYPE_A");
    QVariantMap payload { { QStringLiteral("10005"), QStringLiteral("F001") } };

    QTest::newRow("message keeps payload and adds bus keys")
        << int(Msg) << QVariant(payload)
        << QVariantMap { { "10005", "F001" }, { "10001", src }, { "10002", type }, { "10003", 0 } };
    QTest::newRow("event marks 10003 with 1")
        << int(Event) << QVariant(payload)
        << QVariantMap { { "10005", "F001" }, { "10001", src }, { "10002", type }, { "10003", 1 } };

    QVariantMap forged { { "10001", "forged" }, { "10002", "FORGED" }, { "10003", 1 }, { "10005", "F001" } };
    QTest::newRow("payload bus keys are replaced by the bus values")
        << int(Msg) << QVariant(forged)
        << QVariantMap { { "10005", "F001" }, { "10001", src }, { "10002", type }, { "10003", 0 } };

    QTest::newRow("data that is no map posts only the bus keys")
        << int(Msg) << QVariant(42) << QVariantMap { { "10001", src }, { "10002", type }, { "10003", 0 } };
    QTest::newRow("invalid data posts only the bus keys")
        << int(Event) << QVariant() << QVariantMap { { "10001", src }, { "10002", type }, { "10003", 1 } };

    QTest::newRow("quote carries 10004 and neither 10001 nor 10003")
        << int(Quote) << QVariant(payload) << QVariantMap { { "10005", "F001" }, { "10004", src }, { "10002", type } };
    QVariantMap forgedQuote { { "10004", "forged" }, { "10002", "FORGED" } };
    QTest::newRow("quote payload keys 10002 and 10004 are replaced")
        << int(Quote) << QVariant(forgedQuote) << QVariantMap { { "10004", src }, { "10002", type } };

    // Keys that sort before, between and right after the bus keys, and only some bus keys present: the bus keys
    // land beside them whatever the order.
    QVariantMap around { { "", "empty" }, { "0", "zero" }, { "10000", "a" }, { "100010", "b" }, { "10002a", "c" },
        { "10003", 7 }, { "VEX_X", "d" } };
    QTest::newRow("keys around the bus keys stay")
        << int(Msg) << QVariant(around)
        << QVariantMap { { "", "empty" }, { "0", "zero" }, { "10000", "a" }, { "100010", "b" }, { "10002a", "c" },
               { "VEX_X", "d" }, { "10001", src }, { "10002", type }, { "10003", 0 } };
    QTest::newRow("quote keys around 10002 and 10004 stay")
        << int(Quote) << QVariant(around)
        << QVariantMap { { "", "empty" }, { "0", "zero" }, { "10000", "a" }, { "100010", "b" }, { "10002a", "c" },
               { "10003", 7 }, { "VEX_X", "d" }, { "10004", src }, { "10002", type } };
    QVariantMap onlyType { { "10002", "FORGED" }, { "10005", "F001" } };
    QTest::newRow("a payload with 10002 alone")
        << int(Event) << QVariant(onlyType)
        << QVariantMap { { "10005", "F001" }, { "10001", src }, { "10002", type }, { "10003", 1 } };
}

void tst_MsgCenter::posting()
{
    QFETCH(int, op);
    QFETCH(QVariant, data);
    QFETCH(QVariantMap, expected);

    // Through the entry point that shares the caller's map and through the one that takes it over: the same record,
    // and the caller's own map never changes.
    for (const bool handedOver : { false, true }) {
        TestHub hub;
        const QString src = QStringLiteral("source-1");
        const QVariant type(QStringLiteral("TYPE_A"));
        // Lists of their own: a copy of the map would share, and change with, what the bus might touch.
        const QStringList keysBefore = data.toMap().keys();
        const QVariantList valuesBefore = data.toMap().values();
        QVariant gotType;
        QVariant record;
        if (op == Quote) {
            if (handedOver)
                hub.AddQuoteMsg(src, type, data.toMap());
            else
                hub.AddQuoteMsg(src, type, data);
            QVERIFY(!hub.ConsumeMsg(gotType, record));
            QVERIFY(hub.ConsumeQuoteMsg(gotType, record));
        } else if (handedOver) {
            QVERIFY(op == Msg ? hub.AddMsg(src, type, data.toMap()) : hub.AddEvent(src, type, data.toMap()));
            QVERIFY(hub.ConsumeMsg(gotType, record));
        } else {
            QVERIFY(op == Msg ? hub.AddMsg(src, type, data) : hub.AddEvent(src, type, data));
            QVERIFY(!hub.ConsumeQuoteMsg(gotType, record));
            QVERIFY(hub.ConsumeMsg(gotType, record));
        }
        QCOMPARE(gotType, type);
        QCOMPARE(record.toMap(), expected);
        QCOMPARE(data.toMap().keys(), keysBefore);
        QCOMPARE(data.toMap().values(), valuesBefore);
    }
}

// The dispatcher writes the bus keys into the record just before delivery: every subscriber gets them, and neither
// that nor a subscriber writing into the record in place reaches the publisher's map.
void tst_MsgCenter::deliveredRecords()
{
    QFETCH(int, op);
    QFETCH(QVariant, data);
    QFETCH(QVariantMap, expected);

    for (const bool handedOver : { false, true }) {
        TestHub hub;
        const QString src = QStringLiteral("source-1");
        const QVariant type(QStringLiteral("TYPE_A"));
        const QStringList keysBefore = data.toMap().keys();
        const QVariantList valuesBefore = data.toMap().values();
        Recorder a;
        Recorder b;
        const auto scribble = [](const QString &mark) {
            return [mark](const QString &, const QString &, const QVariant &, QVariant &record) {
                static_cast<QVariantMap *>(record.data())->insert(mark, true);
            };
        };
        a.hook = scribble(QStringLiteral("seen-a"));
        b.hook = scribble(QStringLiteral("seen-b"));
        for (const QString &id : { QStringLiteral("a"), QStringLiteral("b") }) {
            hub.Reg(id, id == QLatin1String("a") ? &a : &b);
            if (op == Quote)
                hub.SubQuoteMsg(id, type, 1);
            else if (op == Event)
                hub.SubEvent(id, type, 1);
            else
                hub.SubMsg(id, type, 1);
        }
        hub.Start();
        // Posted twice: the second record must not carry what the subscribers wrote into the first.
        for (int i = 0; i < 2; ++i) {
            if (op == Quote)
                handedOver ? hub.AddQuoteMsg(src, type, data.toMap()) : hub.AddQuoteMsg(src, type, data);
            else if (op == Event)
                handedOver ? hub.AddEvent(src, type, data.toMap()) : hub.AddEvent(src, type, data);
            else
                handedOver ? hub.AddMsg(src, type, data.toMap()) : hub.AddMsg(src, type, data);
        }
        QVERIFY(a.waitForCount(2));
        QVERIFY(b.waitForCount(2));
        for (const Recorder *endpoint : { &a, &b }) {
            const QString own = endpoint == &a ? QStringLiteral("seen-a") : QStringLiteral("seen-b");
            for (const Delivery &got : endpoint->deliveries()) {
                QCOMPARE(got.source, src);
                QCOMPARE(got.type, type.toString());
                QVERIFY(got.record.contains(own));
                QVariantMap bare = got.record;
                bare.remove(QStringLiteral("seen-a"));
                bare.remove(QStringLiteral("seen-b"));
                QCOMPARE(bare, expected);
            }
        }
        hub.Stop();
        hub.UnReg(QStringLiteral("a"), &a);
        hub.UnReg(QStringLiteral("b"), &b);
        QCOMPARE(data.toMap().keys(), keysBefore);
        QCOMPARE(data.toMap().values(), valuesBefore);
    }
}

void tst_MsgCenter::consumeFromEmptyQueue()
{
    TestHub hub;
    QVariant type(QStringLiteral("untouched"));
    QVariant record;
    QVERIFY(!hub.ConsumeMsg(type, record));
    QVERIFY(!hub.ConsumeQuoteMsg(type, record));
    QCOMPARE(type.toString(), QStringLiteral("untouched"));

    hub.AddMsg(QStringLiteral("s"), QStringLiteral("A"), QVariant());
    hub.AddEvent(QStringLiteral("s"), QStringLiteral("B"), QVariant());
    QVERIFY(hub.ConsumeMsg(type, record));
    QCOMPARE(type.toString(), QStringLiteral("A"));
    QVERIFY(hub.ConsumeMsg(type, record));
    QCOMPARE(type.toString(), QStringLiteral("B"));
    QVERIFY(!hub.ConsumeMsg(type, record));
}

void tst_MsgCenter::routing_data()
{
    QTest::addColumn<int>("subscribeAs");
    QTest::addColumn<QVariant>("subscribedType");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<int>("postAs");
    QTest::addColumn<QVariant>("postedType");
    QTest::addColumn<QString>("handler"); // expected handler, empty for no delivery

    const QVariant t(QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1320"));
    QTest::newRow("message reaches its message subscriber")
        << int(Msg) << t << QList<int> { 1 } << int(Msg) << t << QStringLiteral("msg");
    QTest::newRow("event reaches its event subscriber")
        << int(Event) << t << QList<int> { 1 } << int(Event) << t << QStringLiteral("event");
    QTest::newRow("quote reaches its quote subscriber")
        << int(Quote) << t << QList<int> { 1 } << int(Quote) << t << QStringLiteral("quote");
    QTest::newRow("two subscriptions give one delivery")
        << int(Msg) << t << QList<int> { 1, 1 } << int(Msg) << t << QStringLiteral("msg");
    QTest::newRow("flag 2 subscribes like flag 1")
        << int(Event) << t << QList<int> { 2 } << int(Event) << t << QStringLiteral("event");
    QTest::newRow("event never reaches a message subscriber")
        << int(Msg) << t << QList<int> { 1 } << int(Event) << t << QString();
    QTest::newRow("message never reaches an event subscriber")
        << int(Event) << t << QList<int> { 1 } << int(Msg) << t << QString();
    QTest::newRow("quote never reaches a message subscriber")
        << int(Msg) << t << QList<int> { 1 } << int(Quote) << t << QString();
    QTest::newRow("other letter case matches nothing")
        << int(Msg) << t << QList<int> { 1 } << int(Msg)
        << QVariant(QStringLiteral("vex_common_msgtype_kal_response_received_1320")) << QString();
    QTest::newRow("surrounding blank matches nothing")
        << int(Msg) << t << QList<int> { 1 } << int(Msg)
        << QVariant(QStringLiteral(" VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1320")) << QString();
    QTest::newRow("type nobody subscribed to is dropped")
        << int(Msg) << t << QList<int> { 1 } << int(Msg)
        << QVariant(QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1323")) << QString();
    QTest::newRow("a number type routes by its text")
        << int(Msg) << QVariant(QStringLiteral("1320")) << QList<int> { 1 } << int(Msg) << QVariant(1320)
        << QStringLiteral("msg");
}

void tst_MsgCenter::routing()
{
    QFETCH(int, subscribeAs);
    QFETCH(QVariant, subscribedType);
    QFETCH(QList<int>, flags);
    QFETCH(int, postAs);
    QFETCH(QVariant, postedType);
    QFETCH(QString, handler);

    TestHub hub;
    Recorder endpoint;
    hub.Reg(QStringLiteral("desk"), &endpoint);
    for (int flag : flags) {
        if (subscribeAs == Msg)
            hub.SubMsg(QStringLiteral("desk"), subscribedType, flag);
        else if (subscribeAs == Event)
            hub.SubEvent(QStringLiteral("desk"), subscribedType, flag);
        else
            hub.SubQuoteMsg(QStringLiteral("desk"), subscribedType, flag);
    }
    Drain drain(hub);
    hub.Start();

    const QVariantMap payload { { QStringLiteral("10005"), QStringLiteral("F001") } };
    if (postAs == Msg)
        hub.AddMsg(QStringLiteral("src"), postedType, payload);
    else if (postAs == Event)
        hub.AddEvent(QStringLiteral("src"), postedType, payload);
    else
        hub.AddQuoteMsg(QStringLiteral("600000.101"), postedType, payload);
    QVERIFY(drain.trade());
    QVERIFY(drain.quote());

    const QList<Delivery> got = endpoint.deliveries();
    if (handler.isEmpty()) {
        QCOMPARE(got.size(), 0);
        return;
    }
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].handler, handler);
    QCOMPARE(got[0].type, postedType.toString());
    QCOMPARE(got[0].record.value(QStringLiteral("10005")).toString(), QStringLiteral("F001"));
    if (postAs == Quote) {
        QCOMPARE(got[0].source, QStringLiteral("600000.101"));
        QCOMPARE(got[0].record.value(QStringLiteral("10004")).toString(), QStringLiteral("600000.101"));
    } else {
        QCOMPARE(got[0].source, QStringLiteral("src"));
    }
}

void tst_MsgCenter::registrationLifecycle()
{
    TestHub hub;
    Recorder first;
    Recorder second;
    Recorder other;
    const QVariant type(QStringLiteral("TYPE_R"));
    hub.Reg(QStringLiteral("desk"), &first);
    hub.Reg(QStringLiteral("other"), &other);
    hub.SubMsg(QStringLiteral("desk"), type, 1);
    hub.SubMsg(QStringLiteral("other"), type, 1);
    Drain drain(hub);
    hub.Start();

    hub.AddMsg(QStringLiteral("s"), type, QVariant());
    QVERIFY(drain.trade());
    QCOMPARE(first.count(), 1);
    QCOMPARE(other.count(), 1);

    // Unregistered: the record is still consumed and reaches the other subscriber.
    hub.UnReg(QStringLiteral("desk"), nullptr);
    hub.AddMsg(QStringLiteral("s"), type, QVariant());
    QVERIFY(drain.trade());
    QCOMPARE(first.count(), 1);
    QCOMPARE(other.count(), 2);

    // Registering the id again is enough: its subscription stayed.
    hub.Reg(QStringLiteral("desk"), &first);
    hub.AddMsg(QStringLiteral("s"), type, QVariant());
    QVERIFY(drain.trade());
    QCOMPARE(first.count(), 2);

    // A second endpoint under the same id replaces the first.
    hub.Reg(QStringLiteral("desk"), &second);
    hub.AddMsg(QStringLiteral("s"), type, QVariant());
    QVERIFY(drain.trade());
    QCOMPARE(first.count(), 2);
    QCOMPARE(second.count(), 1);
    QCOMPARE(other.count(), 4);

    // Subscribing again with flag 2 at teardown removes nothing; only UnReg stops deliveries.
    hub.SubMsg(QStringLiteral("desk"), type, 2);
    hub.AddMsg(QStringLiteral("s"), type, QVariant());
    QVERIFY(drain.trade());
    QCOMPARE(second.count(), 2);
}

void tst_MsgCenter::laterSubscriberSeesEarlierChange()
{
    TestHub hub;
    Recorder a;
    Recorder b;
    QList<int> seen;
    QMutex seenMutex;
    auto bump = [&](const QString &, const QString &, const QVariant &, QVariant &record) {
        QVariantMap map = record.toMap();
        const int hits = map.value(QStringLiteral("hits")).toInt();
        {
            QMutexLocker lock(&seenMutex);
            seen.append(hits);
        }
        map.insert(QStringLiteral("hits"), hits + 1);
        record = map;
    };
    a.hook = bump;
    b.hook = bump;
    hub.Reg(QStringLiteral("a"), &a);
    hub.Reg(QStringLiteral("b"), &b);
    hub.SubEvent(QStringLiteral("a"), QStringLiteral("T"), 1);
    hub.SubEvent(QStringLiteral("b"), QStringLiteral("T"), 1);

    // Synchronous delivery on the calling thread, then through the dispatcher.
    QVariant record = QVariantMap();
    hub.PubEvent(QStringLiteral("s"), QStringLiteral("T"), record);
    QCOMPARE(record.toMap().value(QStringLiteral("hits")).toInt(), 2);
    QCOMPARE(a.deliveries().value(0).thread, QThread::currentThread());

    Drain drain(hub);
    hub.Start();
    hub.AddEvent(QStringLiteral("s"), QStringLiteral("T"), QVariantMap());
    QVERIFY(drain.trade());
    QMutexLocker lock(&seenMutex);
    QCOMPARE(seen, (QList<int> { 0, 1, 0, 1 }));
}

// A handler that publishes synchronously takes the read locks a second time. A writer waiting meanwhile
// (another thread subscribing or registering) must not make that second read wait behind it.
void tst_MsgCenter::handlerPublishesWhileAnotherThreadSubscribes()
{
    TestHub hub;
    Recorder outer;
    Recorder inner;
    std::atomic<bool> writerStarted { false };
    std::atomic<int> nestedDone { 0 };
    QSemaphore inHandler;

    QThread *writer = QThread::create([&] {
        inHandler.acquire();
        writerStarted = true;
        for (int i = 0; i < 50; ++i) {
            hub.SubMsg(QStringLiteral("late-%1").arg(i), QStringLiteral("OUTER"), 1);
            hub.Reg(QStringLiteral("late-%1").arg(i), nullptr);
        }
    });
    writer->start();

    outer.hook = [&](const QString &, const QString &, const QVariant &type, QVariant &) {
        if (type.toString() != QLatin1String("OUTER"))
            return;
        inHandler.release();
        while (!writerStarted)
            QThread::yieldCurrentThread();
        for (int i = 0; i < 20000; ++i) {
            QVariant nested = QVariantMap();
            hub.PubMsg(QStringLiteral("nested"), QStringLiteral("INNER"), nested);
            hub.PubEvent(QStringLiteral("nested"), QStringLiteral("INNER"), nested);
            ++nestedDone;
        }
    };
    hub.Reg(QStringLiteral("outer"), &outer);
    hub.Reg(QStringLiteral("inner"), &inner);
    hub.SubMsg(QStringLiteral("outer"), QStringLiteral("OUTER"), 1);
    hub.SubMsg(QStringLiteral("inner"), QStringLiteral("INNER"), 1);
    hub.Start();
    hub.AddMsg(QStringLiteral("s"), QStringLiteral("OUTER"), QVariant());

    QTRY_COMPARE(nestedDone.load(), 20000);
    QVERIFY(writer->wait(vextest::waitBound()));
    delete writer;
    QCOMPARE(inner.count(), 20000);
}

void tst_MsgCenter::handlerPostsAreDeliveredInTheSameRun()
{
    TestHub hub;
    Recorder endpoint;
    endpoint.hook = [&](const QString &, const QString &, const QVariant &type, QVariant &) {
        if (type.toString() == QLatin1String("FIRST"))
            hub.AddMsg(QStringLiteral("handler"), QStringLiteral("FOLLOW_UP"), QVariant());
    };
    hub.Reg(QStringLiteral("desk"), &endpoint);
    hub.SubMsg(QStringLiteral("desk"), QStringLiteral("FIRST"), 1);
    hub.SubMsg(QStringLiteral("desk"), QStringLiteral("SECOND"), 1);
    hub.SubMsg(QStringLiteral("desk"), QStringLiteral("FOLLOW_UP"), 1);
    hub.AddMsg(QStringLiteral("s"), QStringLiteral("FIRST"), QVariant());
    hub.AddMsg(QStringLiteral("s"), QStringLiteral("SECOND"), QVariant());
    hub.Start();
    QTRY_COMPARE(endpoint.count(), 3);
    const QList<Delivery> got = endpoint.deliveries();
    QCOMPARE(got[0].type, QStringLiteral("FIRST"));
    QCOMPARE(got[1].type, QStringLiteral("SECOND"));
    QCOMPARE(got[2].type, QStringLiteral("FOLLOW_UP"));
    QCOMPARE(got[2].source, QStringLiteral("handler"));
}

QTEST_GUILESS_MAIN(tst_MsgCenter)
#include "tst_msgcenter.moc"
