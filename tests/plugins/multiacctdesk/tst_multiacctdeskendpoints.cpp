// The desk's bus endpoint and the chained new-issue endpoint over the real bus: type -> hub signal for both,
// types the desk does not handle reaching the new-issue endpoint, the new-issue relays arriving on the GUI
// thread, one hub per process, and nothing delivered while and after the endpoints are torn down.

#include "MultiacctdeskFixture.h"

#include <MessageIdentifiers.h>
#include <ModuleController.h>
#include <MsgCenter.h>
#include <MulAccountTradeControllor.h>
#include <MulAccountTradeSignalCenter.h>
#include <Multiacctdesk.h>
#include <newissue/NspModuleControllor.h>
#include <newissue/SignalCenter.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace multiacctdesk;

namespace {

// An endpoint of the test's own that marks when a delivery of its type has passed the dispatcher.
class Probe : public ModuleController
{
public:
    // Both atomics have in-class initializers, so they are set before this body registers the
    // object and deliveries can begin.
    Probe()
        : ModuleController(QStringLiteral("tst-probe"))
    {
        // Registers first, then subscribes. The last argument of SubMsg is 1 here and 2 in stop(),
        // where the subscription is taken back.
        Reg(GetPluginID(), this);
        SubMsg(GetPluginID(), QVariant(MSG_OMS_CANCEL_REPLY), 1);
    }
    // Leaves the bus while this is still a whole Probe. Left to the base destructor, a delivery
    // could meet an object whose overrides are already gone.
    ~Probe() override { stop(); }
    void stop()
    {
        // exchange() makes a second call do nothing: the teardown test calls stop() itself, and
        // the destructor calls it again at the end of the scope.
        if (registered.exchange(false)) {
            SubMsg(GetPluginID(), QVariant(MSG_OMS_CANCEL_REPLY), 2);
            UnReg(GetPluginID(), this);
        }
    }
    void ProcMsg(const QString &, const QVariant &type, QVariant &) override
    {
        // Only the marker type counts. It is published behind the deliveries under test, so seen
        // means that the dispatcher has already passed those.
        if (type.toString() == MSG_OMS_CANCEL_REPLY)
            seen = true;
    }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }

    // Atomic because the bus may set it on its own thread while the test polls it on the GUI
    // thread.
    std::atomic<bool> seen { false };
    std::atomic<bool> registered { true };
};

} // namespace

// Signals of both hubs and of the chained endpoint end in note(), which appends to the two lists.
// publish() sends a delivery through the real bus and cuts the list at a marker, so a test can
// tell "nothing came" from "not here yet".
class tst_MultiacctdeskEndpoints : public QObject
{
    Q_OBJECT

    QStringList m_heard; // "signal" or "signal@other-thread"
    // Runs parallel to m_heard: entry i is the payload of signal i. publish() finds the marker
    // here and uses its index in m_heard, so the two must be filled and cleared together.
    QList<QVariantMap> m_payloads;
    // Parent of both endpoints, so resetting it destroys the pair at once.
    std::unique_ptr<QObject> m_page;

    void note(const char *name, const QVariantMap &data)
    {
        // Tells where the slot ran. The suffix makes a signal from another thread differ from the
        // expected name, so the comparison fails.
        const bool gui = QThread::currentThread() == qApp->thread();
        m_heard << (QLatin1String(name) + (gui ? QString() : QStringLiteral("@other-thread")));
        m_payloads << data;
    }
    // Uses the default connection type with this object as context, so a signal from another
    // thread is queued to the GUI thread. Such listeners cannot show "@other-thread"; the direct
    // connections in initTestCase() are there for that.
    template <typename Sender, typename Signal> void listen(Sender *sender, Signal signal, const char *name)
    {
        connect(sender, signal, this, [this, name](const QVariantMap &data) { note(name, data); });
    }

    // Looked up on each call, not cached, because buildPage() replaces the endpoint and an old
    // pointer would dangle. Needs a page to exist.
    NspModuleControllor *nsp() { return m_page->findChild<NspModuleControllor *>(); }

    // Connections to the chained endpoint end when it is destroyed, so they are made again here
    // for every new pair. The hubs outlive the pages and are connected only once.
    void buildPage()
    {
        m_page = std::make_unique<QObject>();
        // Not leaked: the page passed as parent owns it. Constructing it also brings the chained
        // endpoint into being, which nsp() finds right after.
        new MulAccountTradeControllor(QStringLiteral("Multiacctdesk"), m_page.get());
        NspModuleControllor *chained = nsp();
        // This signal is recorded without its data, so its entry in m_payloads is an empty map.
        connect(chained, &NspModuleControllor::signalFundUpdate, this, [this] { note("signalFundUpdate", {}); });
        listen(chained, &NspModuleControllor::signalNewSharesPurchaseMarginReply, "signalNewSharesPurchaseMarginReply");
    }

    // Publishes on the queue, then a marker behind it, and returns what was heard before the marker.
    QStringList publish(const QString &queue, const QString &type, const QVariantMap &data)
    {
        // Both lists are cleared, as leftovers of an earlier call, its marker above all, would end
        // the wait at once.
        m_heard.clear();
        m_payloads.clear();
        MsgCenter *bus = MsgCenter::GetInstance();
        const QVariantMap marker { { QStringLiteral("marker"), true } };
        if (queue == QLatin1String("event")) {
            // The marker goes through the same queue as the delivery so that it comes behind it.
            // Its type must be one that raises a hub signal, otherwise it would never show up in
            // the lists.
            bus->AddEvent(QStringLiteral("tst"), type, data);
            bus->AddEvent(QStringLiteral("tst"), EVT_OMS_POSITION_UPDATED, marker);
        } else if (queue == QLatin1String("msg")) {
            bus->AddMsg(QStringLiteral("tst"), type, data);
            bus->AddMsg(QStringLiteral("tst"), MSG_USER_ALGO_LIST_REPLY, marker);
        } else {
            // Any queue name other than "event" and "msg" ends up here. Quote messages take a
            // security id as first argument, not a sender's name.
            bus->AddQuoteMsg(QStringLiteral("600000.101"), type, data);
            bus->AddQuoteMsg(QStringLiteral("600000.101"), QUOTE_TICK_UPDATED, marker);
        }
        int at = -1;
        const bool arrived = QTest::qWaitFor(
            [&] {
                // The marker is known by its key and not by its signal name, since the delivery
                // under test may raise the same signal.
                for (int i = 0; i < m_payloads.size(); ++i)
                    if (m_payloads.at(i).contains(QStringLiteral("marker"))) {
                        at = i;
                        return true;
                    }
                return false;
            },
            vextest::waitBound());
        // Returns a text and not an empty list, because an empty list would satisfy the rows that
        // expect no signal.
        if (!arrived)
            return { QStringLiteral("marker lost") };
        // For a position update the list holds signalPositionUpdated twice, the second from the
        // marker at index 1, and mid(0, 1) keeps the first. If only the marker came, the index is
        // 0 and the result is empty.
        return m_heard.mid(0, at);
    }

private slots:
    void initTestCase()
    {
        // The bus has to run before anything is published; the hubs are connected next and the
        // endpoints are built last, so no relay is missed.
        MsgCenter::GetInstance()->Start();
        MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
        listen(hub, &MulAccountTradeSignalCenter::signalFundUpdated, "signalFundUpdated");
        listen(hub, &MulAccountTradeSignalCenter::signalPositionUpdated, "signalPositionUpdated");
        listen(hub, &MulAccountTradeSignalCenter::signalTickUpdated, "signalTickUpdated");
        listen(hub, &MulAccountTradeSignalCenter::signalQuoteUpdated, "signalQuoteUpdated");
        listen(hub, &MulAccountTradeSignalCenter::signalOrderReply, "signalOrderReply");
        listen(hub, &MulAccountTradeSignalCenter::signalUserAlgoListResult, "signalUserAlgoListResult");
        listen(hub, &MulAccountTradeSignalCenter::signalCreateAlgoInstanceResult, "signalCreateAlgoInstanceResult");
        listen(hub, &MulAccountTradeSignalCenter::signAlgoParamBeEditor, "signAlgoParamBeEditor");
        listen(hub, &MulAccountTradeSignalCenter::sigMaxOrderUpdate, "sigMaxOrderUpdate");
        listen(hub, &MulAccountTradeSignalCenter::sigFundAccountLogin, "sigFundAccountLogin");
        // The new-issue hub's relays are direct here: they must already run on the GUI thread.
        SignalCenter *issues = SignalCenter::GetInstance();
        // A direct connection runs the slot on the thread that emits, so note() sees the relay's
        // real thread. The signal is a generic parameter so that one lambda serves all the relays.
        const auto direct = [this, issues](auto signal, const char *name) {
            connect(
                issues, signal, this, [this, name](const QVariantMap &data) { note(name, data); },
                Qt::DirectConnection);
        };
        direct(&SignalCenter::signalOnQueryAllStockInfo, "signalOnQueryAllStockInfo");
        direct(&SignalCenter::signalOnQueryAllFundsQuoto, "signalOnQueryAllFundsQuoto");
        direct(&SignalCenter::signalOnNewSharePurchase, "signalOnNewSharePurchase");
        direct(&SignalCenter::onDistuibuteNumSerReply, "onDistuibuteNumSerReply");
        direct(&SignalCenter::onLotterySerReply, "onLotterySerReply");
        buildPage();
    }
    void cleanupTestCase() { m_page.reset(); }

    void dispatch_data();
    void dispatch();
    void payloadReachesTheHubUnchanged();
    void unhandledTypesGoToTheNewIssueEndpoint();
    void oneHubPerProcess();
    void nothingDeliveredDuringAndAfterTeardown();
    void pageRelaysTheOverviewRequests();
};

void tst_MultiacctdeskEndpoints::dispatch_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("type");
    // Compared as a whole list, so a signal raised twice or an extra one from the other endpoint
    // fails the row just as a missing one does.
    QTest::addColumn<QStringList>("heard");

    QTest::newRow("fund update") << "event" << EVT_OMS_FUND_UPDATED << QStringList { "signalFundUpdated" };
    QTest::newRow("fund assets: the same signal")
        << "event" << EVT_FUND_ASSETS_UPDATED << QStringList { "signalFundUpdated" };
    QTest::newRow("position") << "event" << EVT_OMS_POSITION_UPDATED << QStringList { "signalPositionUpdated" };
    QTest::newRow("algo parameters edited")
        << "event" << EVT_ALGO_PARAM_EDITED << QStringList { "signAlgoParamBeEditor" };
    QTest::newRow("common event 12: subscribed, no signal") << "event" << EVT_COMMON_12 << QStringList {};
    QTest::newRow("common event 15: subscribed, no signal") << "event" << EVT_COMMON_15 << QStringList {};
    // Differs from the first row only in the type: this one must not raise the desk's own
    // signalFundUpdated.
    QTest::newRow("plain fund update: the new-issue endpoint")
        << "event" << EVT_FUND_UPDATED << QStringList { "signalFundUpdate" };
    QTest::newRow("order reply") << "msg" << MSG_OMS_ENTRUST_REPLY << QStringList { "signalOrderReply" };
    QTest::newRow("algo list") << "msg" << MSG_USER_ALGO_LIST_REPLY << QStringList { "signalUserAlgoListResult" };
    QTest::newRow("algo task reply") << "msg" << MSG_ALGO_TASK_REPLY
                                     << QStringList { "signalCreateAlgoInstanceResult" };
    QTest::newRow("maximum quantity") << "msg" << MSG_MAX_ORDER_QTY_REPLY << QStringList { "sigMaxOrderUpdate" };
    QTest::newRow("fund-account login") << "msg" << MSG_FUND_ACC_LOGIN_REPLY << QStringList { "sigFundAccountLogin" };
    QTest::newRow("new shares: relayed once")
        << "msg" << MSG_NEW_SHARES_INFO_REPLY << QStringList { "signalOnQueryAllStockInfo" };
    QTest::newRow("quota") << "msg" << MSG_NEW_SHARES_QUOTA_REPLY << QStringList { "signalOnQueryAllFundsQuoto" };
    QTest::newRow("subscription") << "msg" << MSG_NEW_SHARES_PURCHASE_REPLY
                                  << QStringList { "signalOnNewSharePurchase" };
    QTest::newRow("allotment numbers") << "msg" << MSG_NEW_SHARES_MATCHING_NO_REPLY
                                       << QStringList { "onDistuibuteNumSerReply" };
    QTest::newRow("winning lots") << "msg" << MSG_NEW_SHARES_WINNING_LOT_REPLY << QStringList { "onLotterySerReply" };
    QTest::newRow("margin order reply: new-issue signal only")
        << "msg" << MSG_MARGIN_ENTRUST_REPLY << QStringList { "signalNewSharesPurchaseMarginReply" };
    // Only the marker comes through here, which proves that the bus was working and the type
    // itself was not delivered.
    QTest::newRow("an order push nobody subscribed") << "event" << EVT_OMS_ENTRUST_UPDATED << QStringList {};
    QTest::newRow("snapshot") << "quote" << QUOTE_SNAPSHOT_UPDATED << QStringList { "signalQuoteUpdated" };
    QTest::newRow("tick") << "quote" << QUOTE_TICK_UPDATED << QStringList { "signalTickUpdated" };
}

void tst_MultiacctdeskEndpoints::dispatch()
{
    QFETCH(QString, queue);
    QFETCH(QString, type);
    QFETCH(QStringList, heard);
    // The new-issue hub is heard directly: a relay that ran on the bus's thread would show "@other-thread".
    QCOMPARE(publish(queue, type, { { KEY_FUND_ACCOUNT, QStringLiteral("10880001") } }), heard);
}

void tst_MultiacctdeskEndpoints::payloadReachesTheHubUnchanged()
{
    const QVariantMap login { { KEY_FUND_ACCOUNT, QStringLiteral("10880002") }, { KEY_ERROR_CODE, 0 },
        { KEY_ERROR_MESSAGE, QStringLiteral("登录成功") } };
    // publish() leaves the lists filled, so the login payload can be read below as the first
    // entry, ahead of the marker.
    QCOMPARE(publish("msg", MSG_FUND_ACC_LOGIN_REPLY, login), QStringList { "sigFundAccountLogin" });
    // The hub passes the delivery on as it came (the bus may add keys of its own).
    for (auto it = login.begin(); it != login.end(); ++it)
        QCOMPARE(m_payloads.first().value(it.key()), it.value());
    // A payload that is not a map reaches the hub as an empty map.
    m_heard.clear();
    // Removes the login delivery and its marker, so that first() below belongs to the next call.
    m_payloads.clear();
    QVariant notAMap(42);
    // Calls the endpoint directly, because publish() accepts only maps. The data needs a named
    // variable, as ProcMsg takes it by non-const reference.
    nsp()->ProcMsg(QStringLiteral("tst"), QVariant(MSG_NEW_SHARES_MATCHING_NO_REPLY), notAMap);
    QTRY_COMPARE(m_heard, QStringList { "onDistuibuteNumSerReply" });
    QVERIFY(m_payloads.first().isEmpty());
}

void tst_MultiacctdeskEndpoints::unhandledTypesGoToTheNewIssueEndpoint()
{
    auto *desk = m_page->findChild<MulAccountTradeControllor *>();
    QVERIFY(desk);
    QCOMPARE(desk->newIssueControllor(), nsp());
    QCOMPARE(nsp()->GetPluginID(), QStringLiteral("NewSecuritiesPurchase"));
    // The chained endpoint is a child of the page, beside the desk's endpoint and not below it.
    QCOMPARE(nsp()->parent(), m_page.get());
    QSignalSpy info(nsp(), &NspModuleControllor::signalNewSharesInfoReply);
    QSignalSpy fund(nsp(), &NspModuleControllor::signalFundUpdate);
    // Watches the desk's own hub, which must stay silent although a fund event goes through the
    // desk's endpoint.
    QSignalSpy deskFund(MulAccountTradeSignalCenter::GetInstance(), &MulAccountTradeSignalCenter::signalFundUpdated);
    QVariant data = QVariantMap { { KEY_SECURITY, QStringLiteral("787001") } };
    // Four direct calls, of which two must get through: the new-shares reply and the plain fund
    // update. Common event 12 raises neither signal, and the message type handed to ProcQuote must
    // not count as a second reply.
    desk->ProcMsg(QStringLiteral("tst"), QVariant(MSG_NEW_SHARES_INFO_REPLY), data);
    desk->ProcEvent(QStringLiteral("tst"), QVariant(EVT_FUND_UPDATED), data);
    desk->ProcEvent(QStringLiteral("tst"), QVariant(EVT_COMMON_12), data);
    desk->ProcQuote(QStringLiteral("tst"), QVariant(MSG_NEW_SHARES_INFO_REPLY), data);
    // Read without running the event loop, so the desk has to hand the call on, and the chained
    // endpoint has to emit, within the calls above.
    QCOMPARE(info.size(), 1);
    QCOMPARE(info.first().first().toMap().value(KEY_SECURITY).toString(), QStringLiteral("787001"));
    QCOMPARE(fund.size(), 1);
    QCOMPARE(deskFund.size(), 0);
}

void tst_MultiacctdeskEndpoints::oneHubPerProcess()
{
    MulAccountTradeSignalCenter *first = nullptr;
    SignalCenter *firstIssues = nullptr;
    // Asks for both hubs from a second thread, where a hub kept per thread would give another
    // address.
    std::thread other([&] {
        first = MulAccountTradeSignalCenter::GetInstance();
        firstIssues = SignalCenter::GetInstance();
    });
    // The pointers are written by the other thread, so they may be read only after the join.
    other.join();
    QCOMPARE(first, MulAccountTradeSignalCenter::GetInstance());
    QCOMPARE(firstIssues, SignalCenter::GetInstance());
}

void tst_MultiacctdeskEndpoints::nothingDeliveredDuringAndAfterTeardown()
{
    // Deliveries keep coming while the endpoints go: under the sanitizers a delivery to a destroyed endpoint
    // (the new-issue one included) would be caught.
    std::atomic<bool> stop { false };
    // Publishes without a pause from a second thread, with types for both endpoints, so that some
    // deliveries are under way whenever a pair is destroyed.
    std::thread flood([&] {
        MsgCenter *bus = MsgCenter::GetInstance();
        while (!stop.load()) {
            bus->AddMsg(QStringLiteral("tst"), MSG_NEW_SHARES_INFO_REPLY, QVariantMap {});
            bus->AddEvent(QStringLiteral("tst"), EVT_COMMON_12, QVariantMap {});
            bus->AddEvent(QStringLiteral("tst"), EVT_FUND_UPDATED, QVariantMap {});
            QThread::yieldCurrentThread();
        }
    });
    // Twenty rounds give the race many chances. Each round first lets queued calls run on the GUI
    // thread, then destroys the pair and builds the next one while the flood goes on.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        m_page.reset();
        buildPage();
    }
    stop = true;
    // The flood must have ended before the last pair goes and the list is cleared; it also uses
    // the local stop flag, which has to outlive the thread.
    flood.join();
    m_page.reset();
    // Runs relays already queued for the GUI thread now, so they are not taken for new ones after
    // the list is cleared.
    QCoreApplication::processEvents();
    // With no endpoint left nothing reaches the hubs: a probe behind the two deliveries marks their passing.
    m_heard.clear();
    Probe probe;
    MsgCenter::GetInstance()->AddMsg(QStringLiteral("tst"), MSG_FUND_ACC_LOGIN_REPLY, QVariantMap {});
    MsgCenter::GetInstance()->AddMsg(QStringLiteral("tst"), MSG_NEW_SHARES_INFO_REPLY, QVariantMap {});
    // Sent last and on the same queue, so once the probe has seen it the two deliveries before it
    // have been dealt with.
    MsgCenter::GetInstance()->AddMsg(QStringLiteral("tst"), MSG_OMS_CANCEL_REPLY, QVariantMap {});
    QTRY_VERIFY(probe.seen.load());
    // The probe only shows that the dispatcher is done. A relay could still be waiting in the GUI
    // thread's queue, so that is emptied before the list is judged.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY2(m_heard.isEmpty(), qPrintable(m_heard.join(',')));
    probe.stop();
    // A new pair hears each delivery once.
    buildPage();
    // A subscription left over from one of the destroyed pairs would show here as a second entry.
    QCOMPARE(publish("msg", MSG_NEW_SHARES_QUOTA_REPLY, {}), QStringList { "signalOnQueryAllFundsQuoto" });
}

void tst_MultiacctdeskEndpoints::pageRelaysTheOverviewRequests()
{
    // Declared before the page, so the folder with the settings file is removed only after the
    // page is gone.
    QTemporaryDir dir;
    ClientConfig::setFilePath(dir.filePath("config.ini"));
    Multiacctdesk page;
    QCOMPARE(page.Title(), QStringLiteral("多账户交易"));
    page.Initialize();
    QVERIFY(page.controllerObject());
    // With the page as parent, the controller is destroyed together with it.
    QCOMPARE(page.controllerObject()->parent(), &page);
    QSignalSpy relogin(&page, &VexBaseWidgets::sigOpenfundAccountLogin);
    QSignalSpy refresh(&page, &VexBaseWidgets::sigRefreshFundAccount);
    // The two requests carry different accounts, so relays wired the wrong way round would fail on
    // the text even though both counts are 1.
    emit MulAccountTradeSignalCenter::GetInstance()->sigReLogin(QStringLiteral("10880002"));
    emit MulAccountTradeSignalCenter::GetInstance()->sigQueryFund(QStringLiteral("10880003"));
    QCOMPARE(relogin.size(), 1);
    QCOMPARE(relogin.first().first().toString(), QStringLiteral("10880002"));
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(refresh.first().first().toString(), QStringLiteral("10880003"));
}

QTEST_MAIN(tst_MultiacctdeskEndpoints)
#include "tst_multiacctdeskendpoints.moc"
