// The algo desk's bus endpoint and hub over the real bus: type -> hub signal, the algo task reply's two signals
// in order, the portfolio-add reply's success, one hub per process, nothing delivered during and after
// teardown, and the page's wiring to the host.

#include <Algodesk.h>
#include <AlgodeskControllor.h>
#include <AlgodeskSignalCenter.h>
#include <AlgodeskWidget.h>
#include <HVMessageBox.h>
#include <MessageIdentifiers.h>
#include <ModuleController.h>
#include <MsgCenter.h>
#include <VexBusinessData.h>

#include <cstring>

#include <QApplication>
#include <QLayout>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace algodesk;

namespace {

// An endpoint of the test's own that marks when a delivery of its type has passed the dispatcher.
class Probe : public ModuleController
{
public:
    // The two types it subscribes to are ones the desk leaves alone, as the dispatch table's rows
    // expect, so a hit here comes from the dispatcher and not by way of the desk. Registering
    // comes before the subscriptions, and the destructor undoes both in the opposite order.
    Probe() : ModuleController(QStringLiteral("tst-algodesk-probe"))
    {
        Reg(GetPluginID(), this);
        SubMsg(GetPluginID(), QVariant(MSG_OMS_CANCEL_REPLY), 1);
        SubQuoteMsg(GetPluginID(), QVariant(QUOTE_TICK_UPDATED), 1);
    }
    ~Probe() override
    {
        SubMsg(GetPluginID(), QVariant(MSG_OMS_CANCEL_REPLY), 2);
        SubQuoteMsg(GetPluginID(), QVariant(QUOTE_TICK_UPDATED), 2);
        UnReg(GetPluginID(), this);
    }
    // The type is compared before the flag is set, so another message reaching this endpoint can't
    // pass for the awaited one.
    void ProcMsg(const QString &, const QVariant &type, QVariant &) override
    {
        if (type.toString() == MSG_OMS_CANCEL_REPLY)
            seen = true;
    }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &, const QVariant &type, QVariant &) override
    {
        if (type.toString() == QUOTE_TICK_UPDATED)
            quoteSeen = true;
    }

    // Atomic because the test thread polls the flags while a delivery may set them from another
    // thread.
    std::atomic<bool> seen { false };
    std::atomic<bool> quoteSeen { false };
};

// Used as a map key: publish() looks for the key and ignores its value, so no payload under test
// may contain it.
const QString Marker = QStringLiteral("tst-marker");

} // namespace

class tst_AlgodeskEndpoint : public QObject
{
    Q_OBJECT

    QStringList m_heard;
    // Runs parallel to m_heard: note() appends to both and publish() clears both, so index i names
    // a signal in one and holds its data in the other.
    QList<QVariant> m_payloads;
    std::unique_ptr<QObject> m_page;

    // Reached through connections that have this object as context, so a signal emitted on another
    // thread is queued to the test's thread. That is why the two lists need no lock, and why they
    // fill only while events are processed.
    void note(const QString &name, const QVariant &data)
    {
        m_heard << name;
        m_payloads << data;
    }

    // The assignment destroys the old page, and its controller with it, before the new controller
    // is constructed, so two controllers made here don't overlap.
    void buildPage()
    {
        m_page = std::make_unique<QObject>();
        new AlgodeskControllor(QStringLiteral("Algodesk"), m_page.get());
    }

    // Publishes on the queue, then a marker behind it, and returns what was heard before the marker.
    QStringList publish(const QString &queue, const QString &type, const QVariantMap &data)
    {
        // Emptied before anything is posted, so that indexes found below count from this call
        // alone.
        m_heard.clear();
        m_payloads.clear();
        MsgCenter *bus = MsgCenter::GetInstance();
        const QVariantMap marker { { Marker, true } };
        // The marker goes on the same queue as the type under test, since only there does its
        // place say that the first delivery is over. Its type must be one the desk forwards along
        // with its payload; the fund assets event would not do, as its signal is noted without
        // data.
        if (queue == QLatin1String("event")) {
            bus->AddEvent(QStringLiteral("tst"), type, data);
            bus->AddEvent(QStringLiteral("tst"), EVT_ALGO_TASK_UPDATED, marker);
        } else if (queue == QLatin1String("msg")) {
            bus->AddMsg(QStringLiteral("tst"), type, data);
            bus->AddMsg(QStringLiteral("tst"), MSG_PRODUCT_COMMAND, marker);
        } else {
            bus->AddQuoteMsg(QStringLiteral("600000.101"), type, data);
            bus->AddQuoteMsg(QStringLiteral("600000.101"), QUOTE_SNAPSHOT_UPDATED, marker);
        }
        // The marker is found by its payload and not by its signal's name, because both may be the
        // same. For the snapshot row m_heard is signalQuoteUpdated twice, the marker sits at 1,
        // and one name is returned.
        int at = -1;
        const bool arrived = QTest::qWaitFor(
            [&] {
                for (int i = 0; i < m_payloads.size(); ++i)
                    if (m_payloads.at(i).toMap().contains(Marker)) {
                        at = i;
                        return true;
                    }
                return false;
            },
            vextest::waitBound());
        // A text that no expected list contains. An empty list here would let the rows that expect
        // silence pass although nothing had been delivered.
        if (!arrived)
            return { QStringLiteral("marker lost") };
        // Leaves the marker out: an algo task reply puts it at 2 and gives two names, an ignored
        // type puts it at 0 and gives an empty list.
        return m_heard.mid(0, at);
    }

private slots:
    void initTestCase()
    {
        MsgCenter::GetInstance()->Start();
        // The desk's first load tells a user without fund accounts so in a modal box: give the user one.
        TSFundAccountField account {};
        // Three bytes take in the terminating zero of "S1".
        std::memcpy(account.FundAccount, "S1", 3);
        VexBusinessData::GetInstance()->AddFundAccount(account);
        // The hub is connected once for the whole run, apart from the page. The connections
        // therefore outlast each rebuilt page and can still hear a delivery after teardown.
        AlgodeskSignalCenter *hub = AlgodeskSignalCenter::GetInstance();
        // Serves the signals that carry a QVariantMap. The inner lambda keeps only the name's
        // pointer, which stays valid because each caller passes a string literal.
        const auto map = [this, hub](auto signal, const char *name) {
            connect(hub, signal, this, [this, name](const QVariantMap &data) { note(QLatin1String(name), data); });
        };
        map(&AlgodeskSignalCenter::signalQuoteUpdated, "signalQuoteUpdated");
        map(&AlgodeskSignalCenter::signalOmsOrderStatusUpdate, "signalOmsOrderStatusUpdate");
        map(&AlgodeskSignalCenter::productCommand, "productCommand");
        map(&AlgodeskSignalCenter::queryAllContractInfosResult, "queryAllContractInfosResult");
        map(&AlgodeskSignalCenter::createAlgoInstanceResult, "createAlgoInstanceResult");
        connect(hub, &AlgodeskSignalCenter::sigAlgoTaskUpdate, this,
            [this](const QVariant &data) { note(QStringLiteral("sigAlgoTaskUpdate"), data); });
        // Notes an invalid QVariant, which dispatch() takes as the sign that there is no payload
        // to compare.
        connect(hub, &AlgodeskSignalCenter::signalFundUpdated, this,
            [this] { note(QStringLiteral("signalFundUpdated"), QVariant()); });
        // Both arguments are folded into the noted name, so one string comparison checks them:
        // true with PI-9 reads "signalServiceFinished:1:PI-9".
        connect(hub, &AlgodeskSignalCenter::signalServiceFinished, this, [this](bool success, const QString &id) {
            note(QStringLiteral("signalServiceFinished:%1:%2").arg(success).arg(id), QVariant());
        });
        buildPage();
    }
    void cleanupTestCase() { m_page.reset(); }

    void dispatch_data();
    void dispatch();
    void algoTaskReplyUpdatesBeforeItReports();
    void portfolioAddReply_data();
    void portfolioAddReply();
    void oneHubPerProcess();
    void nothingDeliveredDuringAndAfterTeardown();
    void pageWiresTheHostAndAsksForBaskets();
};

// The lists are compared in order, so the algo task reply's row also fixes which of its two
// signals comes first. An empty list means that nothing was heard before the marker.
void tst_AlgodeskEndpoint::dispatch_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("heard");

    QTest::newRow("snapshot") << "quote" << QUOTE_SNAPSHOT_UPDATED << QStringList { "signalQuoteUpdated" };
    QTest::newRow("tick: not subscribed") << "quote" << QUOTE_TICK_UPDATED << QStringList {};
    QTest::newRow("fund assets") << "event" << EVT_FUND_ASSETS_UPDATED << QStringList { "signalFundUpdated" };
    QTest::newRow("algo task push") << "event" << EVT_ALGO_TASK_UPDATED << QStringList { "sigAlgoTaskUpdate" };
    QTest::newRow("oms fund update: not subscribed") << "event" << EVT_OMS_FUND_UPDATED << QStringList {};
    QTest::newRow("instance update reply: ignored") << "msg" << MSG_PORTFOLIO_INSTANCE_UPDATE_REPLY
                                                    << QStringList {};
    QTest::newRow("product command") << "msg" << MSG_PRODUCT_COMMAND << QStringList { "productCommand" };
    QTest::newRow("contract infos") << "msg" << MSG_CONTRACT_INFOS_QUERY_REPLY
                                    << QStringList { "queryAllContractInfosResult" };
    QTest::newRow("order reply") << "msg" << MSG_OMS_ENTRUST_REPLY << QStringList { "signalOmsOrderStatusUpdate" };
    QTest::newRow("credit order reply: the same signal") << "msg" << MSG_CREDIT_ENTRUST_REPLY
                                                         << QStringList { "signalOmsOrderStatusUpdate" };
    QTest::newRow("algo task query") << "msg" << MSG_ALGO_TASK_QUERY_REPLY << QStringList { "sigAlgoTaskUpdate" };
    QTest::newRow("algo task reply") << "msg" << MSG_ALGO_TASK_REPLY
                                     << QStringList { "sigAlgoTaskUpdate", "createAlgoInstanceResult" };
    QTest::newRow("algo operate reply: ignored") << "msg" << MSG_ALGO_OPERATE_REPLY << QStringList {};
    QTest::newRow("cancel reply: not subscribed") << "msg" << MSG_OMS_CANCEL_REPLY << QStringList {};
}

void tst_AlgodeskEndpoint::dispatch()
{
    QFETCH(QString, queue);
    QFETCH(QString, type);
    QFETCH(QStringList, heard);
    const QVariantMap payload { { KEY_FUND_ACCOUNT, QStringLiteral("10880001") } };
    // A mismatch returns from the test here, so the loop below can rely on m_payloads holding at
    // least heard.size() entries. The marker's own entry lies behind them and is not looked at.
    QCOMPARE(publish(queue, type, payload), heard);
    // Map signals carry the delivery as it came.
    for (int i = 0; i < heard.size(); ++i) {
        if (m_payloads.at(i).isValid())
            QCOMPARE(m_payloads.at(i).toMap().value(KEY_FUND_ACCOUNT).toString(), QStringLiteral("10880001"));
    }
}

void tst_AlgodeskEndpoint::algoTaskReplyUpdatesBeforeItReports()
{
    auto *endpoint = m_page->findChild<AlgodeskControllor *>();
    QVERIFY(endpoint);
    AlgodeskSignalCenter *hub = AlgodeskSignalCenter::GetInstance();
    QStringList order;
    QList<QVariant> seen;
    // Direct connections run inside the emit, so both lists are complete when ProcMsg returns,
    // without the bus or an event loop.
    const auto a = connect(hub, &AlgodeskSignalCenter::sigAlgoTaskUpdate, this, [&](const QVariant &data) {
        order << "update";
        seen << data;
    }, Qt::DirectConnection);
    const auto b = connect(hub, &AlgodeskSignalCenter::createAlgoInstanceResult, this, [&](const QVariantMap &data) {
        order << "result";
        seen << data;
    }, Qt::DirectConnection);
    QVariant payload = QVariantMap { { KEY_ORDER_NO, QStringLiteral("77") } };
    endpoint->ProcMsg(QStringLiteral("tst"), QVariant(MSG_ALGO_TASK_REPLY), payload);
    // A payload that is not a map reaches the map signal as an empty map.
    QVariant notAMap(42);
    endpoint->ProcMsg(QStringLiteral("tst"), QVariant(MSG_ALGO_TASK_REPLY), notAMap);
    // The lambdas hold references to local lists, so they are disconnected before the first
    // comparison, which may leave the function early.
    disconnect(a);
    disconnect(b);
    // Two entries for each call: 0 and 1 come from the map payload, 2 and 3 from the number 42.
    // The update signal passes 42 on unchanged, while the result signal can carry only a map.
    QCOMPARE(order, (QStringList { "update", "result", "update", "result" }));
    QCOMPARE(seen.at(0), payload);
    QCOMPARE(seen.at(1).toMap(), payload.toMap());
    QCOMPARE(seen.at(2), QVariant(42));
    QVERIFY(seen.at(3).toMap().isEmpty());
    QCoreApplication::processEvents();
}

void tst_AlgodeskEndpoint::portfolioAddReply_data()
{
    QTest::addColumn<QVariantMap>("reply");
    QTest::addColumn<QString>("heard");
    QTest::newRow("success") << QVariantMap { { KEY_ERROR_CODE, 0 }, { KEY_INSTANCE_ID, "PI-9" } }
                             << "signalServiceFinished:1:PI-9";
    QTest::newRow("success without an instance id") << QVariantMap { { KEY_ERROR_CODE, 0 } }
                                                    << "signalServiceFinished:1:";
    QTest::newRow("refused keeps no id") << QVariantMap { { KEY_ERROR_CODE, -3 }, { KEY_INSTANCE_ID, "PI-9" } }
                                         << "signalServiceFinished:0:";
    // A missing code read with toInt() gives 0, the same as success, and so does the text "x" in
    // the next row. Both rows hold the endpoint to checking that a number is really there.
    QTest::newRow("no return code is no success") << QVariantMap { { KEY_INSTANCE_ID, "PI-9" } }
                                                  << "signalServiceFinished:0:";
    QTest::newRow("return code not a number") << QVariantMap { { KEY_ERROR_CODE, "x" }, { KEY_INSTANCE_ID, "PI-9" } }
                                              << "signalServiceFinished:0:";
}

void tst_AlgodeskEndpoint::portfolioAddReply()
{
    QFETCH(QVariantMap, reply);
    QFETCH(QString, heard);
    QCOMPARE(publish("msg", MSG_PORTFOLIO_INSTANCE_ADD_REPLY, reply), QStringList { heard });
}

void tst_AlgodeskEndpoint::oneHubPerProcess()
{
    AlgodeskSignalCenter *first = nullptr;
    AlgodeskSignalCenter *second = nullptr;
    std::thread a([&] { first = AlgodeskSignalCenter::GetInstance(); });
    std::thread b([&] { second = AlgodeskSignalCenter::GetInstance(); });
    a.join();
    b.join();
    // The pointers are plain variables, readable here because join() orders the threads' writes
    // before this line.
    QCOMPARE(first, AlgodeskSignalCenter::GetInstance());
    QCOMPARE(second, first);
}

void tst_AlgodeskEndpoint::nothingDeliveredDuringAndAfterTeardown()
{
    // Deliveries keep coming while the endpoint goes: under the sanitizers a delivery to a destroyed endpoint
    // would be caught.
    std::atomic<bool> stop { false };
    // Feeds all three queues, so a teardown can meet a message, an event or a quote. Nothing
    // between here and the join may return early: destroying a joinable std::thread ends the
    // process.
    std::thread flood([&] {
        MsgCenter *bus = MsgCenter::GetInstance();
        while (!stop.load()) {
            bus->AddMsg(QStringLiteral("tst"), MSG_ALGO_TASK_REPLY, QVariantMap {});
            bus->AddEvent(QStringLiteral("tst"), EVT_FUND_ASSETS_UPDATED, QVariantMap {});
            bus->AddQuoteMsg(QStringLiteral("600000.101"), QUOTE_SNAPSHOT_UPDATED, QVariantMap {});
            QThread::yieldCurrentThread();
        }
    });
    for (int i = 0; i < 20; ++i) {
        // Runs the signals queued so far, so that they don't pile up over the twenty rounds.
        QCoreApplication::processEvents();
        m_page.reset();
        buildPage();
    }
    stop = true;
    flood.join();
    // With the flood joined, the last page goes, signals already queued to this object are run
    // off, and the lists are cleared. Whatever is noted from here on was delivered without a page.
    m_page.reset();
    QCoreApplication::processEvents();
    m_heard.clear();
    Probe probe;
    MsgCenter::GetInstance()->AddQuoteMsg(QStringLiteral("600000.101"), QUOTE_SNAPSHOT_UPDATED, QVariantMap {});
    MsgCenter::GetInstance()->AddEvent(QStringLiteral("tst"), EVT_FUND_ASSETS_UPDATED, QVariantMap {});
    MsgCenter::GetInstance()->AddMsg(QStringLiteral("tst"), MSG_ALGO_TASK_REPLY, QVariantMap {});
    // Posted behind the desk's types on the message queue, as the tick is on the quote queue, so
    // the probe's flags show that the dispatcher has gone past them.
    MsgCenter::GetInstance()->AddMsg(QStringLiteral("tst"), MSG_OMS_CANCEL_REPLY, QVariantMap {});
    MsgCenter::GetInstance()->AddQuoteMsg(QStringLiteral("600000.101"), QUOTE_TICK_UPDATED, QVariantMap {});
    QTRY_VERIFY(probe.seen.load());
    QTRY_VERIFY(probe.quoteSeen.load());
    // A hub signal emitted on the dispatcher's thread would still be waiting in this thread's
    // event queue, so it is run before the list is judged empty.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY2(m_heard.isEmpty(), qPrintable(m_heard.join(',')));
    buildPage();
    // A new endpoint hears each delivery once.
    QCOMPARE(publish("msg", MSG_OMS_ENTRUST_REPLY, {}), QStringList { "signalOmsOrderStatusUpdate" });
}

void tst_AlgodeskEndpoint::pageWiresTheHostAndAsksForBaskets()
{
    // Without a session the basket query fails, and its failure box may open while a check below runs the event
    // loop: close it, or the check waits on a modal box no one answers.
    QTimer closer;
    // A modal box runs an event loop of its own, in which this timer keeps firing. With no modal
    // widget open the cast gives null and the tick does nothing.
    connect(&closer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget()))
            box->close();
    });
    closer.start(2);
    Algodesk page;
    QCOMPARE(page.Title(), QStringLiteral("算法交易"));
    // Set up before Initialize, which must send the query before it returns: the count is read
    // without running events.
    QSignalSpy baskets(AlgodeskSignalCenter::GetInstance(), &AlgodeskSignalCenter::sigQueryPortfolioInfo);
    page.Initialize();
    QCOMPARE(baskets.size(), 1);
    QVERIFY(page.controllerObject());
    // Parented to the page, the controller and the desk are destroyed along with it.
    QCOMPARE(page.controllerObject()->parent(), &page);
    QCOMPARE(page.controllerObject()->GetPluginID(), QStringLiteral("Algodesk"));
    QCOMPARE(page.desk()->parent(), &page);
    QCOMPARE(page.layout()->contentsMargins(), QMargins(5, 7, 8, 5));

    QSignalSpy toHost(&page, &VexBaseWidgets::signalSendInfoToModule);
    emit AlgodeskSignalCenter::GetInstance()->signalSendInfoToModule(QStringLiteral("Quickorder"), QStringLiteral("x"));
    // Read straight after the emit, so the way out to the host must be direct, unlike the way in
    // below.
    QCOMPARE(toHost.size(), 1);
    QCOMPARE(toHost.first().at(0).toString(), QStringLiteral("Quickorder"));
    // The host's text reaches the main widget queued.
    emit page.signalReceiveInfoFromModule(QStringLiteral("600000.101"));
    QVERIFY(page.desk()->lastModuleInfo().isEmpty());
    QTRY_COMPARE(page.desk()->lastModuleInfo(), QStringLiteral("600000.101"));
    // A second Initialize builds nothing twice.
    page.Initialize();
    // Searches this page's children only, so the controller under m_page doesn't count.
    QCOMPARE(page.findChildren<AlgodeskControllor *>().size(), 1);
}

QTEST_MAIN(tst_AlgodeskEndpoint)
#include "tst_algodeskendpoint.moc"
