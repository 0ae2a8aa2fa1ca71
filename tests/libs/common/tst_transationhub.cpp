#include "CommonRecords.h"
#include "QueuedSignalSpy.h"

#include <CQuotelinkImp.h>
#include <HVToolTips.h>
#include <HVToolTipsThread.h>
#include <MessageIdentifiers.h>
#include <QuoteApiRecords.h>
#include <QuoteGateway.h>
#include <TransationBackstage.h>
#include <TransationControllor.h>
#include <TransationThread.h>
#include <VexBusinessData.h>
#include <VexCommonMetaTypes.h>
#include <VexQuoteLogic.h>

#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <memory>

using namespace CommonRecords;

namespace {

struct SentItem
{
    QString code;
    int market;
};

// Every subscription request the workers hand to the quote session, copied out while its items live.
struct QuoteRequests
{
    QMutex mutex;
    QList<QList<SentItem>> requests;
    QList<QString> users;

    void install()
    {
        TransationThread::setQuoteSender([this](const SMDSubscribeReq &request) {
            QList<SentItem> items;
            for (int i = 0; i < request.count; ++i)
                items.append({ QString::fromUtf8(request.items[i].security_id), request.items[i].security_source });
            QMutexLocker lock(&mutex);
            requests.append(items);
            users.append(QString::fromUtf8(request.userName, static_cast<int>(qstrnlen(request.userName, 64))));
            return true;
        });
    }
    ~QuoteRequests() { TransationThread::setQuoteSender({}); }
    int count()
    {
        QMutexLocker lock(&mutex);
        return requests.size();
    }
    QList<SentItem> at(int i)
    {
        QMutexLocker lock(&mutex);
        return requests.at(i);
    }
};

QVariantMap payload(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap map;
    for (const auto &entry : entries)
        map.insert(entry.first, entry.second);
    return map;
}

struct Route
{
    int accountKind = -1;
    int dataKind = -1;
    const char *signal = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Route)

class TestTransationHub : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void workerFoldsAWindowIntoOneSignal();
    void workerReloadsPeriodically();
    void positionWorkerSubscribesEachSymbolOnce();
    void positionSubscriptionReachesTheQuoteGateway();

    void endpointRoutesDeliveries_data();
    void endpointRoutesDeliveries();
    void endpointIgnoresDeliveriesBeforeInit();
    void endpointLeavesTheBusBeforeItsWorkersStop();
    void plainOrderEventReportsProgress();
    void entrustProgressByKeys();

    void runInfoPagesCloseAtTheKeyLimit();
    void runInfoReadersKeepNewestFirst();
    void runInfoFromBusDeliveries();

    void orderReplyToastsOnTheRegisteredWidget_data();
    void orderReplyToastsOnTheRegisteredWidget();
    void algoReplyToastsOnce();
    void algoRefusalsDoNotToastAsSuccess_data();
    void algoRefusalsDoNotToastAsSuccess();
    void menuRightsAreLoadedOnceTheStoreHasThem();

private:
    TransationBackstage *hub = nullptr;
    // Lives to the end: the process quote session stays connected to it.
    std::unique_ptr<vextest::QuoteGateway> quoteGateway;
};

void TestTransationHub::initTestCase()
{
    VexCommon::registerMetaTypes();
    HVToolTipsThread::instance()->setTickInterval(1);
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddFundAccounts({ fundAccount("A0", "0"), fundAccount("C7", "7") });
    TSTradingUserInfoField user;
    std::memset(&user, 0, sizeof user);
    COMMON_SET(user, UserName, "trader1");
    store->SetLoginAccount(user);
    hub = TransationBackstage::GetInstance();
}

void TestTransationHub::cleanupTestCase()
{
    // Toasts left on screen would outlive the application object.
    HVToolTips::setTiming(HVToolTipsTiming { 1, 1, 1, 1 });
    HVToolTipsThread *queue = HVToolTipsThread::instance();
    auto drained = [queue] {
        for (HVToolTips *toast : queue->stackedToasts()) {
            if (toast)
                toast->slotUserForceClose();
        }
        return queue->stackedToasts().isEmpty() && queue->pendingCommands() == 0;
    };
    QTRY_VERIFY(drained());
    QCoreApplication::processEvents();
    QTRY_VERIFY(drained());
    queue->stop();
}

void TestTransationHub::workerFoldsAWindowIntoOneSignal()
{
    QueuedSignalSpy changed(hub, &TransationBackstage::omsEntrustSourceDataChanged);
    TransationThread worker(1, 1, nullptr);
    worker.setIntervals(100, 60000);
    worker.startThread();
    QTRY_COMPARE(changed.count(), 1); // the first pass, even with nothing to do

    for (int i = 0; i < 5; ++i)
        worker.addUpdateTask(payload({ { KEY_FUND_ACCOUNT, "A0" } }));
    QTRY_COMPARE(changed.count(), 2);
    worker.addUpdateTask(payload({ { KEY_FUND_ACCOUNT, "A0" } }));
    // Five tasks gave one signal: had they given five, the count would already be past 3.
    QTRY_COMPARE(changed.count(), 3);
    QCOMPARE(worker.pendingTaskCount(), 0);
}

void TestTransationHub::workerReloadsPeriodically()
{
    QueuedSignalSpy changed(hub, &TransationBackstage::creditDealSourceDataChanged);
    TransationThread worker(2, 2, nullptr);
    worker.setIntervals(20, 100);
    worker.startThread();
    QTRY_VERIFY(changed.count() >= 3);
    worker.stop();
    QVERIFY(worker.wait(vextest::waitBound()));
}

void TestTransationHub::positionWorkerSubscribesEachSymbolOnce()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSShareEntityField share;
    std::memset(&share, 0, sizeof share);
    COMMON_SET(share, fundAccount, "A0");
    COMMON_SET(share, securityCode, "600000");
    share.marketCode = static_cast<TSMarketCodeEnum>(101);
    store->AddKalShare(share);
    COMMON_SET(share, securityCode, "000001");
    share.marketCode = static_cast<TSMarketCodeEnum>(102);
    store->AddKalShare(share);

    QuoteRequests sent;
    sent.install();
    QueuedSignalSpy changed(hub, &TransationBackstage::omsPositionSourceDataChanged);
    TransationThread worker(1, 0, nullptr);
    worker.setIntervals(50, 60000);
    // The bus names the security by code and market apart; a known symbol costs no request, a new one named
    // twice in a batch is sent twice, and an over-long one is skipped without holding back the others. Queued
    // before the start, the five are one batch, taken after the first load of the positions.
    worker.addUpdateTask(payload({ { KEY_SECURITY, "600000" }, { KEY_MARKET_CODE, "101" } }));
    worker.addUpdateTask(payload({ { KEY_SECURITY, "600036" }, { KEY_MARKET_CODE, "101" } }));
    worker.addUpdateTask(payload({ { KEY_SECURITY, "600036.101" } }));
    worker.addUpdateTask(payload({ { KEY_SECURITY, "60003612345" } }));
    // A position the gateway no longer reports redraws the views but wants no quotes.
    worker.addUpdateTask(payload({ { KEY_SECURITY, "601988" }, { KEY_MARKET_CODE, "101" }, { KEY_REMOVED, true } }));
    worker.startThread();
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(sent.count(), 2);
    QCOMPARE(sent.at(0).size(), 2);
    QCOMPARE(sent.users.value(0), QStringLiteral("trader1"));
    const QList<SentItem> items = sent.at(1);
    QCOMPARE(items.size(), 2);
    for (const SentItem &item : items) {
        QCOMPARE(item.code, QStringLiteral("600036"));
        QCOMPARE(item.market, 101);
    }

    worker.addUpdateTask(payload({ { KEY_SECURITY, "600036.101" } }));
    QTRY_COMPARE(changed.count(), 3);
    QCOMPARE(sent.count(), 2);
}

void TestTransationHub::positionSubscriptionReachesTheQuoteGateway()
{
    namespace md = com::halvanesec::trellon::kal::model;
    // No sender set: the workers hand their requests to the process quote session.
    QueuedSignalSpy changed(hub, &TransationBackstage::omsPositionSourceDataChanged);
    TransationThread worker(1, 0, nullptr);
    worker.setIntervals(20, 60000);
    worker.startThread();
    QTRY_VERIFY(changed.count() >= 1);

    // Before the session is set up its client refuses the request; the symbol must not count as subscribed.
    const int before = changed.count();
    worker.addUpdateTask(payload({ { KEY_SECURITY, "600519" }, { KEY_MARKET_CODE, "101" } }));
    QTRY_COMPARE(changed.count(), before + 1);

    quoteGateway = std::make_unique<vextest::QuoteGateway>();
    auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
    QVERIFY(link);
    link->setUseTls(false);
    VexQuoteLogic::GetInstance()->init("127.0.0.1", QString::number(quoteGateway->port()), QString());
    VexQuoteLogic::GetInstance()->connect();
    QVERIFY(quoteGateway->waitForConnections(1));
    // Frames handed over before the link reports itself up would be lost to this one-shot check.
    QTRY_VERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());

    worker.addUpdateTask(payload({ { KEY_SECURITY, "600519" }, { KEY_MARKET_CODE, "101" } }));
    QTRY_COMPARE(changed.count(), before + 2);
    const auto received = quoteGateway->waitForMessage(md::MDSubscribeReqMsg, 1);
    QVERIFY(received);
    const auto &request = received->envelope.mdsubscribereq();
    QCOMPARE(request.subscribetype(), 1u);
    QCOMPARE(request.security_info_size(), 1);
    QCOMPARE(QString::fromStdString(request.security_info(0).security_id()), QStringLiteral("600519"));
    QCOMPARE(int(request.security_info(0).security_source()), 101);

    // Taken once, the symbol costs no further request.
    const int sent = changed.count();
    worker.addUpdateTask(payload({ { KEY_SECURITY, "600519.101" } }));
    QTRY_COMPARE(changed.count(), sent + 1);
    VexQuoteLogic::GetInstance()->sendBizHeartBeatReq(SMDHeartbeat {});
    QVERIFY(quoteGateway->waitForMessage(md::MDHeartbeatMsg, 1));
    QCOMPARE(quoteGateway->receivedCount(md::MDSubscribeReqMsg), 1);
}

void TestTransationHub::endpointRoutesDeliveries_data()
{
    QTest::addColumn<bool>("event");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<Route>("route");

    auto row = [](const char *name, bool event, const QString &type, const QVariantMap &data, Route route) {
        QTest::newRow(name) << event << type << data << route;
    };
    row("ordinary position event", true, EVT_OMS_POSITION_UPDATED, payload({ { KEY_FUND_ACCOUNT, "A0" } }), { 1, 0 });
    row("ordinary position event of a credit account is dropped", true, EVT_OMS_POSITION_UPDATED,
        payload({ { KEY_FUND_ACCOUNT, "C7" } }), {});
    row("credit position event of an ordinary account is dropped", true, EVT_CREDIT_POSITION_UPDATED,
        payload({ { KEY_FUND_ACCOUNT, "A0" } }), {});
    row("credit position event without account", true, EVT_CREDIT_POSITION_UPDATED, {}, { 2, 0 });
    row("plain position event", true, EVT_POSITION_UPDATED, payload({ { KEY_FUND_ACCOUNT, "A0" } }), { 0, 0 });
    row("ordinary order event", true, EVT_OMS_ENTRUST_UPDATED, {}, { 1, 1 });
    row("credit execution event", true, EVT_CREDIT_DEAL_UPDATED, {}, { 2, 2 });
    row("algo task event", true, EVT_ALGO_TASK_UPDATED, {}, { 3, 3 });
    row("fee event", true, EVT_ENTRUST_FEE_UPDATED, {}, { -1, -1, SIGNAL(entrustFeeUpdated(QVariantMap)) });
    row("unknown event", true, QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_999"), {}, {});
    row("ordinary order reply without result code", false, MSG_OMS_ENTRUST_REPLY, {},
        { 1, 1, SIGNAL(entrustResult(QVariantMap)) });
    row("ordinary order reply with result -1", false, MSG_OMS_ENTRUST_REPLY, payload({ { KEY_RESULT_CODE, -1 } }),
        { -1, -1, SIGNAL(entrustResult(QVariantMap)) });
    row("reply 1385 is an ordinary order reply", false, MSG_KAL_RESPONSE_1385, {},
        { 1, 1, SIGNAL(entrustResult(QVariantMap)) });
    row("new-share reply of a credit account", false, MSG_NEW_SHARES_PURCHASE_REPLY,
        payload({ { KEY_FUND_ACCOUNT, "C7" }, { KEY_ERROR_CODE, 0 } }), { 2, 1, SIGNAL(entrustResult(QVariantMap)) });
    row("new-share reply with error -1", false, MSG_NEW_SHARES_PURCHASE_REPLY,
        payload({ { KEY_FUND_ACCOUNT, "C7" }, { KEY_ERROR_CODE, -1 } }),
        { -1, -1, SIGNAL(entrustResult(QVariantMap)) });
    row("new-share reply of an ordinary account", false, MSG_NEW_SHARES_PURCHASE_REPLY,
        payload({ { KEY_FUND_ACCOUNT, "A0" } }), { 1, 1, SIGNAL(entrustResult(QVariantMap)) });
    row("credit order reply", false, MSG_CREDIT_ENTRUST_REPLY, {}, { 2, 1, SIGNAL(entrustResult(QVariantMap)) });
    row("margin order reply with result -5", false, MSG_MARGIN_ENTRUST_REPLY, payload({ { KEY_RESULT_CODE, -5 } }),
        { -1, -1, SIGNAL(entrustResult(QVariantMap)) });
    row("plain order reply", false, MSG_ENTRUST_REPLY, {}, { -1, -1, SIGNAL(entrustResult(QVariantMap)) });
    row("algo task reply", false, MSG_ALGO_TASK_REPLY, {}, { 3, 3, SIGNAL(algoTaskResult(QVariantMap)) });
    row("algo task query reply", false, MSG_ALGO_TASK_QUERY_REPLY, {}, { 3, 3 });
    row("algo operation reply", false, MSG_ALGO_OPERATE_REPLY, {},
        { -1, -1, SIGNAL(algoTaskOptionResult(QVariantMap)) });
    row("ordinary cancel reply", false, MSG_OMS_CANCEL_REPLY, {}, { -1, -1, SIGNAL(omsRepealResult(QVariantMap)) });
    row("credit cancel reply", false, MSG_CREDIT_CANCEL_REPLY, {}, { -1, -1, SIGNAL(creditRepealResult(QVariantMap)) });
    row("plain cancel reply", false, MSG_CANCEL_REPLY, {}, { -1, -1, SIGNAL(repealResult(QVariantMap)) });
    row("strategy types", false, MSG_ALGO_STRATEGY_TYPE_REPLY, {}, { -1, -1, SIGNAL(sigAlgoStrategyTypeFinished()) });
}

void TestTransationHub::endpointRoutesDeliveries()
{
    QFETCH(bool, event);
    QFETCH(QString, type);
    QFETCH(QVariantMap, data);
    QFETCH(Route, route);

    // Workers that are never started keep what they are given, so the queues show the routing.
    TransationControllor endpoint(QStringLiteral("HubRoutingTest"), nullptr);
    endpoint.init();
    std::unique_ptr<QSignalSpy> spy;
    if (route.signal)
        spy = std::make_unique<QSignalSpy>(hub, route.signal);
    QSignalSpy results(hub, &TransationBackstage::entrustResult);

    QVariant typeValue(type);
    QVariant value(data);
    if (event)
        endpoint.ProcEvent(QString(), typeValue, value);
    else
        endpoint.ProcMsg(QString(), typeValue, value);

    int queued = 0;
    for (int a = 0; a <= 3; ++a) {
        for (int d = 0; d <= 3; ++d) {
            TransationThread *worker = endpoint.worker(a, d);
            if (!worker)
                continue;
            const int expected = (a == route.accountKind && d == route.dataKind) ? 1 : 0;
            QCOMPARE(worker->pendingTaskCount(), expected);
            queued += worker->pendingTaskCount();
        }
    }
    QCOMPARE(queued, route.accountKind >= 0 ? 1 : 0);
    if (spy)
        QCOMPARE(spy->count(), 1);
    if (!route.signal || QByteArray(route.signal) != QByteArray(SIGNAL(entrustResult(QVariantMap))))
        QCOMPARE(results.count(), 0);
}

void TestTransationHub::endpointIgnoresDeliveriesBeforeInit()
{
    TransationControllor endpoint(QStringLiteral("HubEarlyTest"), nullptr);
    QSignalSpy results(hub, &TransationBackstage::entrustResult);
    QVariant type(MSG_OMS_ENTRUST_REPLY);
    QVariant value(QVariantMap {});
    endpoint.ProcMsg(QString(), type, value);
    QVariant eventType(EVT_OMS_ENTRUST_UPDATED);
    endpoint.ProcEvent(QString(), eventType, value);
    QCOMPARE(results.count(), 0);
    QCOMPARE(endpoint.worker(1, 1)->pendingTaskCount(), 0);
}

void TestTransationHub::endpointLeavesTheBusBeforeItsWorkersStop()
{
    QueuedSignalSpy changed(hub, &TransationBackstage::omsEntrustSourceDataChanged);
    auto *endpoint = new TransationControllor(QStringLiteral("HubShutdownTest"), nullptr);
    endpoint->startThreads();
    endpoint->init();
    QTRY_VERIFY(changed.count() >= 1);
    QVariant value(payload({ { KEY_FUND_ACCOUNT, "A0" } }));
    IMsgProcInterface::PubEvent(QStringLiteral("test"), EVT_OMS_ENTRUST_UPDATED, value);
    delete endpoint;
    // Published after the endpoint left: nothing may reach the freed workers (the sanitizers watch this).
    IMsgProcInterface::PubEvent(QStringLiteral("test"), EVT_OMS_ENTRUST_UPDATED, value);
}

void TestTransationHub::plainOrderEventReportsProgress()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddKalOrder(order("A0", "P1", 7, 100, 30, 10.5));
    TransationControllor endpoint(QStringLiteral("HubProgressTest"), nullptr);
    endpoint.init();
    QSignalSpy updated(hub, &TransationBackstage::entrustUpdated);

    QVariant type(EVT_ENTRUST_UPDATED);
    QVariant known(payload({ { KEY_FUND_ACCOUNT, "A0" }, { KEY_ENTRUST_NO, "P1" } }));
    endpoint.ProcEvent(QString(), type, known);
    QVariant missing(payload({ { KEY_FUND_ACCOUNT, "A0" }, { KEY_ENTRUST_NO, "NOPE" } }));
    endpoint.ProcEvent(QString(), type, missing);

    QCOMPARE(updated.count(), 2);
    QCOMPARE(updated.at(0).at(0).toString(), QStringLiteral("A0.P1"));
    QCOMPARE(updated.at(0).at(1).toDouble(), 315.0);
    QCOMPARE(updated.at(0).at(2).toInt(), 30);
    QCOMPARE(updated.at(0).at(3).toBool(), true);
    QCOMPARE(updated.at(1).at(1).toDouble(), 0.0);
    QCOMPARE(updated.at(1).at(3).toBool(), true);
    QCOMPARE(endpoint.worker(0, 1)->pendingTaskCount(), 2);
}

void TestTransationHub::entrustProgressByKeys()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddKalOrder(order("A0", "E1", 2, 100, 0, 10));
    store->AddKalOrder(order("A0", "E2", 7, 100, 30, 10));
    store->AddKalOrder(order("A0", "E3", 14, 100, 0, 10, 27));

    double amount = -1;
    int quantity = -1;
    QVERIFY(hub->getEntrustProgressByKeys({ "A0.E1", "A0.E2", "A0.E1.x", ".E1", "A0.NOPE" }, amount, quantity));
    QCOMPARE(quantity, 130);
    QCOMPARE(amount, 1300.0);
    QVERIFY(!hub->getEntrustProgressByKeys({ "A0.E3", "A0.E1" }, amount, quantity));
    QCOMPARE(quantity, 100);
    QVERIFY(hub->getEntrustProgressByKeys({}, amount, quantity));
    QCOMPARE(amount, 0.0);
}

void TestTransationHub::runInfoPagesCloseAtTheKeyLimit()
{
    const QString account = QStringLiteral("PAGED");
    for (int task = 1; task <= 255; ++task)
        hub->addAlgoTaskRunInfo(account, QString::number(task), algoTask(account, task));
    QCOMPARE(hub->getAlgoTaskRunInfoGroupCountByAccount(account), 1);
    hub->addAlgoTaskRunInfo(account, QStringLiteral("256"), algoTask(account, 256));
    QCOMPARE(hub->getAlgoTaskRunInfoGroupCountByAccount(account), 1); // closed, and the new open page is empty

    QMap<QString, QList<TSAlgoTaskEntityField>> page;
    QCOMPARE(hub->getAlgoTaskRunInfoGroupDataByAccount(account, 1, page), 1);
    QVERIFY(page.isEmpty());
    QCOMPARE(hub->getAlgoTaskRunInfoGroupDataByAccount(account, 2, page), 0);
    QCOMPARE(hub->getAlgoTaskRunInfoGroupDataByAccount(account, 0, page), 1);
    QCOMPARE(page.size(), 256);

    hub->addAlgoTaskRunInfo(account, QStringLiteral("257"), algoTask(account, 257));
    QCOMPARE(hub->getAlgoTaskRunInfoGroupCountByAccount(account), 2);
    QCOMPARE(hub->getAlgoTaskRunInfoGroupCountByAccount(QStringLiteral("UNKNOWN")), 0);
}

void TestTransationHub::runInfoReadersKeepNewestFirst()
{
    const QString account = QStringLiteral("HISTORY");
    // Task 1 ends in a closed page, task 300 in the open one; both keep their history, newest first.
    for (int task = 1; task <= 256; ++task)
        hub->addAlgoTaskRunInfo(account, QString::number(task), algoTask(account, task, 1));
    hub->addAlgoTaskRunInfo(account, QStringLiteral("300"), algoTask(account, 300, 1));
    for (const QString &task : { QStringLiteral("1"), QStringLiteral("300") }) {
        hub->addAlgoTaskRunInfo(account, task, algoTask(account, task.toInt(), 2));
        QList<TSAlgoTaskEntityField> list;
        QCOMPARE(hub->getAlgoTaskRunInfosById(account, task, list), 1);
        QCOMPARE(list.size(), 2);
        TSAlgoTaskEntityField last;
        QCOMPARE(hub->getLastAlgoTaskRunInfoById(account, task, last), 1);
        QCOMPARE(last.cumQty, 2.0);
    }
    hub->addAlgoTaskRunInfos(account, QStringLiteral("1"), { algoTask(account, 1, 7) });
    QList<TSAlgoTaskEntityField> replaced;
    QCOMPARE(hub->getAlgoTaskRunInfosById(account, QStringLiteral("1"), replaced), 1);
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(replaced.first().cumQty, 7.0);

    hub->addAlgoTaskRunInfos(account, QStringLiteral("400"), {});
    TSAlgoTaskEntityField none;
    QCOMPARE(hub->getLastAlgoTaskRunInfoById(account, QStringLiteral("400"), none), 0);
    QCOMPARE(hub->getAlgoTaskRunInfosById(account, QStringLiteral("999"), replaced), 0);
}

void TestTransationHub::runInfoFromBusDeliveries()
{
    TransationControllor endpoint(QStringLiteral("HubRunInfoTest"), nullptr);
    endpoint.init();
    QSignalSpy updated(hub, &TransationBackstage::algoTaskRunInfoUpdated);

    QVariant eventType(EVT_ALGO_TASK_RUN_INFO_UPDATED);
    QVariant event(payload({ { KEY_ALGO_RECORD, QVariant::fromValue(algoTask("BUS", 41, 5)) } }));
    endpoint.ProcEvent(QString(), eventType, event);
    QCOMPARE(updated.count(), 1);
    TSAlgoTaskEntityField stored;
    QCOMPARE(hub->getLastAlgoTaskRunInfoById(QStringLiteral("BUS"), QStringLiteral("41"), stored), 1);
    QCOMPARE(stored.cumQty, 5.0);

    QVariant replyType(MSG_ALGO_TASK_RUN_INFO_REPLY);
    const QList<TSAlgoTaskEntityField> list { algoTask("BUS", 42, 9) };
    QVariant empty(
        payload({ { KEY_RESULT_CODE, 1 }, { KEY_ALGO_RECORD, QVariant::fromValue(QList<TSAlgoTaskEntityField> {}) } }));
    endpoint.ProcMsg(QString(), replyType, empty);
    QVariant zeroCode(payload({ { KEY_RESULT_CODE, 0 }, { KEY_ALGO_RECORD, QVariant::fromValue(list) } }));
    endpoint.ProcMsg(QString(), replyType, zeroCode);
    QCOMPARE(updated.count(), 1);
    QVariant carrying(payload({ { KEY_RESULT_CODE, 1 }, { KEY_ALGO_RECORD, QVariant::fromValue(list) } }));
    endpoint.ProcMsg(QString(), replyType, carrying);
    QCOMPARE(updated.count(), 2);
    QCOMPARE(hub->getLastAlgoTaskRunInfoById(QStringLiteral("BUS"), QStringLiteral("42"), stored), 1);
    QCOMPARE(stored.cumQty, 9.0);
}

namespace {

QString toastTitle(const QString &msgId)
{
    HVToolTips *toast = HVToolTipsThread::instance()->toastFor(msgId);
    auto *label = toast ? toast->findChild<QLabel *>(QStringLiteral("labelTitle")) : nullptr;
    return label ? label->text() : QString();
}

QString toastContent(const QString &msgId)
{
    HVToolTips *toast = HVToolTipsThread::instance()->toastFor(msgId);
    auto *content = toast ? toast->findChild<QTextBrowser *>(QStringLiteral("labelContent")) : nullptr;
    return content ? content->toPlainText() : QString();
}

} // namespace

void TestTransationHub::orderReplyToastsOnTheRegisteredWidget_data()
{
    QTest::addColumn<QVariantMap>("reply");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("showsEntrustNo");
    QTest::addColumn<QString>("reason");

    const QString limits = QStringLiteral("委托价格超出涨跌停范围（41.04 - 50.16）");
    QTest::newRow("success") << payload({ { KEY_ENTRUST_NO, "123" } }) << QStringLiteral("下单成功！") << true
                             << QString();
    QTest::newRow("security 21 hides the entrust line")
        << payload({ { KEY_ENTRUST_NO, "123" }, { KEY_SECURITY, "21" } }) << QStringLiteral("下单成功！") << false
        << QString();
    QTest::newRow("error code makes it invalid")
        << payload({ { KEY_ENTRUST_NO, "123" }, { KEY_ERROR_CODE, 3 }, { KEY_RESULT_TEXT, "bad price" } })
        << QStringLiteral("无效订单！") << true << QStringLiteral("bad price");
    QTest::newRow("refusal tells the gateway's error message")
        << payload({ { KEY_ENTRUST_NO, "123" }, { KEY_ERROR_CODE, 3 }, { KEY_ERROR_MESSAGE, limits } })
        << QStringLiteral("无效订单！") << true << limits;
    QTest::newRow("error message wins over the result text")
        << payload({ { KEY_ERROR_CODE, 3 }, { KEY_ERROR_MESSAGE, QStringLiteral("可划转数量不足，委托400，可划300") },
               { KEY_RESULT_TEXT, "generic" } })
        << QStringLiteral("无效订单！") << false << QStringLiteral("可划转数量不足，委托400，可划300");
    QTest::newRow("result code makes it fail") << payload({ { KEY_RESULT_CODE, -2 }, { KEY_RESULT_TEXT, "no funds" } })
                                               << QStringLiteral("下单失败！") << false << QStringLiteral("no funds");
}

void TestTransationHub::orderReplyToastsOnTheRegisteredWidget()
{
    QFETCH(QVariantMap, reply);
    QFETCH(QString, title);
    QFETCH(bool, showsEntrustNo);
    QFETCH(QString, reason);

    static int serial = 0;
    const QString orderNo = QStringLiteral("ORD%1").arg(++serial);
    QWidget first;
    auto *second = new QWidget;
    hub->registerWaitEntrust(orderNo, QStringLiteral("现货交易"), &first);
    hub->registerWaitEntrust(orderNo, QStringLiteral("现货交易"), second);
    // The wait alone tells nothing: "sent" is told once the session has taken the order.
    QCoreApplication::processEvents();
    QCOMPARE(toastTitle(orderNo), QString());
    hub->announceHandedOver(orderNo);
    // The page that waits may close before its reply comes; the result still shows.
    delete second;
    QTRY_COMPARE(toastTitle(orderNo), QStringLiteral("现货交易-已发送下单请求！"));

    reply.insert(KEY_ORDER_NO, orderNo);
    emit hub->entrustResult(reply);
    QTRY_COMPARE(toastTitle(orderNo), QStringLiteral("现货交易-") + title);
    const QString content = toastContent(orderNo);
    // A refusal's reason comes first, under the title, where the box shows it without scrolling.
    const QString numberLine = QStringLiteral("客户订单号：") + orderNo;
    const QString opening
        = title == QStringLiteral("无效订单！") ? reason + QLatin1Char('\n') + numberLine : numberLine;
    QVERIFY2(content.startsWith(opening), qPrintable(content));
    QCOMPARE(content.contains(QStringLiteral("委托编号：123")), showsEntrustNo);
    if (!reason.isEmpty())
        QVERIFY2(content.contains(reason), qPrintable(content));
    QVERIFY2(!content.contains(QLatin1String("generic")), qPrintable(content));

    // The wait is gone: a second reply with the same number changes nothing.
    reply.insert(KEY_RESULT_CODE, -9);
    emit hub->entrustResult(reply);
    QCoreApplication::processEvents();
    QCOMPARE(toastTitle(orderNo), QStringLiteral("现货交易-") + title);
}

void TestTransationHub::algoReplyToastsOnce()
{
    const QString orderNo = QStringLiteral("ALGO1");
    QWidget page;
    hub->registerWaitAlgoTask(orderNo, QStringLiteral("暂停"), QStringLiteral("算法交易"), &page);
    hub->announceHandedOver(orderNo);
    QTRY_COMPARE(toastTitle(orderNo), QStringLiteral("算法交易-已发送暂停算法实例请求！"));

    emit hub->algoTaskOptionResult(payload({ { KEY_ORDER_NO, orderNo }, { KEY_ALGO_TASK_NO, 77 } }));
    QTRY_COMPARE(toastTitle(orderNo), QStringLiteral("算法交易-暂停算法实例成功！"));
    QCOMPARE(toastContent(orderNo), QStringLiteral("算法母单编号：77"));
    // The task reply that follows finds no wait any more.
    emit hub->algoTaskResult(payload({ { KEY_ORDER_NO, orderNo }, { KEY_RESULT_CODE, 1 } }));
    QCoreApplication::processEvents();
    QCOMPARE(toastTitle(orderNo), QStringLiteral("算法交易-暂停算法实例成功！"));
}

void TestTransationHub::algoRefusalsDoNotToastAsSuccess_data()
{
    QTest::addColumn<QVariantMap>("reply");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("reason");
    QTest::newRow("refused by the session")
        << QVariantMap { { KEY_ERROR_CODE, -1 }, { KEY_ERROR_MESSAGE, "未发送：交易网关未连接，算法任务未发送" } }
        << "创建算法实例失败！"
        << "未发送：交易网关未连接，算法任务未发送";
    QTest::newRow("rejected by the gateway")
        << QVariantMap { { KEY_ERROR_CODE, 0 }, { KEY_REJECT_REASON_CODE, 31 }, { KEY_REJECT_REASON, "no quota" } }
        << "创建算法实例失败！"
        << "no quota";
    QTest::newRow("in flight at a drop") << QVariantMap { { KEY_ERROR_CODE, -2 }, { KEY_ERROR_MESSAGE, "状态未知" } }
                                         << "创建算法实例结果未知！"
                                         << "状态未知";
}

// The algo replies say how they ended by their error and reject codes; none of them may toast as a success.
void TestTransationHub::algoRefusalsDoNotToastAsSuccess()
{
    QFETCH(QVariantMap, reply);
    QFETCH(QString, title);
    QFETCH(QString, reason);
    const QString orderNo = QStringLiteral("ALGO-") + QString::fromLatin1(QTest::currentDataTag());
    QWidget page;
    hub->registerWaitAlgoTask(orderNo, QStringLiteral("创建"), QStringLiteral("算法交易"), &page);
    hub->announceHandedOver(orderNo);
    QTRY_COMPARE(toastTitle(orderNo), QStringLiteral("算法交易-已发送创建算法实例请求！"));
    reply.insert(KEY_ORDER_NO, orderNo);
    reply.insert(KEY_ALGO_TASK_NO, QStringLiteral("0"));
    emit hub->algoTaskResult(reply);
    QTRY_COMPARE(toastTitle(orderNo), QStringLiteral("算法交易-") + title);
    QVERIFY2(toastContent(orderNo).contains(reason), qPrintable(toastContent(orderNo)));
}

void TestTransationHub::menuRightsAreLoadedOnceTheStoreHasThem()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddUserFuncs({});
    QVERIFY(!hub->hasMenuRight(QStringLiteral("算法交易")));
    QVERIFY(!hub->hasMenuRight(QString()));

    TSFuncField func;
    std::memset(&func, 0, sizeof func);
    func.FuncId = 12;
    COMMON_SET(func, FuncName, "算法交易");
    store->AddUserFuncs({ func });
    QVERIFY(hub->hasMenuRight(QStringLiteral("算法交易")));
    QVERIFY(!hub->hasMenuRight(QStringLiteral("算法")));

    // Once loaded, the table reflects the functions of that moment.
    store->AddUserFuncs({});
    QVERIFY(hub->hasMenuRight(QStringLiteral("算法交易")));
}

QTEST_MAIN(TestTransationHub)
#include "tst_transationhub.moc"
