// A host of the older views on today's services: the business logic, connected to the loopback trade gateway,
// files orders, executions and positions in today's store and announces them on today's bus; both namespaces'
// source data fill from the store through the adapter and follow the pushes.

#include "LegacyFakes.h"
#include "TradeSessionFixture.h"

#include <oms/EntrustDetailModel.h>
#include <oms/TransationControllor.h>
#include <oms/TransationSourceData.h>
#include <preoms/EntrustDetailModel.h>
#include <preoms/TransationControllor.h>
#include <preoms/TransationSourceData.h>

#include <QtTest>

using namespace tradetest;
namespace oms = TransationMoudle_OMS;
namespace pre = TransationMoudle_PRE_OMS;

namespace {

const QString kAccount = QStringLiteral("10880001");

model::EntrustEntity order(const char *entrustNo, int status)
{
    model::EntrustEntity push;
    push.set_custid(kAccount.toStdString());
    push.set_entrustno(entrustNo);
    push.set_ordstatus(static_cast<model::OrderStatus>(status));
    push.set_side(model::BUY);
    push.set_ordertype(model::LIMIT);
    push.set_inserttime(93000000);
    push.set_securitycode("600000");
    push.set_marketcode(model::XSHG);
    push.set_entrustquantity(1000);
    push.set_entrustprice(10.5);
    push.set_kalorderno(std::string("K") + entrustNo);
    return push;
}

KalMessage sharePush(const char *code)
{
    KalMessage m;
    m.set_messagetype(model::TrellonTransactionPushMsg);
    m.mutable_trellontransactionpush()->set_messagetype(model::SharePush);
    auto *s = m.mutable_trellontransactionpush()->mutable_shareentity();
    s->set_securitycode(code);
    s->set_marketcode(model::XSHG);
    s->set_totalquantity(300);
    s->set_availablequantity(300);
    s->set_fundaccount(kAccount.toStdString());
    s->set_timestamp(1);
    s->set_assetprop("0");
    return m;
}

bool stored(const char *entrustNo)
{
    TSEntrustEntityField out {};
    return VexBusinessData::GetInstance()->GetKalOrderByOrderID(kAccount, kAccount, entrustNo, out);
}

// Ticks the order in a fresh model of the namespace and cancels the ticked orders; returns the counts signalled.
template <class Model, class Filter>
QPair<int, int> tickAndRepeal(const char *entrustNo, int countWithinMs = vextest::waitBound())
{
    auto *filter = new Filter;
    filter->setAcceptFundAccounts({ kAccount });
    Model model(filter);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.updateModelData();
    if (!reset.wait(vextest::waitBound()))
        return { -1, -1 };
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 4).data().toString() == QLatin1String(entrustNo))
            model.setData(model.index(row, 0), Qt::Checked, Qt::UserRole);
    }
    // The counts are signalled from the model's worker thread, possibly before this thread would start waiting:
    // they are taken over to this thread by queued connections and waited for by condition, never by a spy's
    // wait, which misses a signal emitted before it begins.
    QObject here;
    int sent = -1;
    int skipped = 0;
    QObject::connect(
        &model, &Model::repealSkipped, &here, [&skipped](int n) { skipped = n; }, Qt::QueuedConnection);
    QObject::connect(
        &model, &Model::repealCount, &here, [&sent](int n) { sent = n; }, Qt::QueuedConnection);
    model.repealSelectEntrusts();
    if (!QTest::qWaitFor([&sent] { return sent >= 0; }, countWithinMs))
        return { -1, -1 };
    return { sent, skipped };
}

} // namespace

class tst_ReuseLoopback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bothNamespacesFillAndFollow();
    void repealsReachTheGatewayAsSingleCancels();
    void quitTearsTheServicesDown();

private:
    std::unique_ptr<TradeSession> session;
    std::unique_ptr<reusetest::QuoteRecorder> quotes;
};

void tst_ReuseLoopback::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("vexreuse.*.debug=false\nvexbase.*.debug=false"));
    quotes = std::make_unique<reusetest::QuoteRecorder>();
    addAccount(kAccount, "0");
    session = std::make_unique<TradeSession>(QStringList { EVT_OMS_ENTRUST_UPDATED, EVT_OMS_DEAL_UPDATED });
    QVERIFY(session->start());

    session->gateway.pushEntrust(order("58", 2));
    model::ExecutionEntity deal;
    deal.set_custid(kAccount.toStdString());
    deal.set_dealno("D1");
    deal.set_entrustno("58");
    deal.set_side(model::BUY);
    deal.set_dealtime(93015000);
    deal.set_dealquantity(100);
    deal.set_dealprice(10.5);
    deal.set_securitycode("600000");
    deal.set_marketcode(model::XSHG);
    session->gateway.pushExecution(deal);
    QVERIFY(session->deliver(sharePush("600000")));
    QTRY_VERIFY(stored("58"));
    TSExecutionEntityField execution {};
    QTRY_VERIFY(VexBusinessData::GetInstance()->GetKalDealsByExcuteID(kAccount, kAccount, "D1", execution));
}

void tst_ReuseLoopback::bothNamespacesFillAndFollow()
{
    oms::TransationSourceData *kal = oms::TransationSourceData::GetInstance();
    pre::TransationSourceData *plain = pre::TransationSourceData::GetInstance();
    QVERIFY(kal->controllor() && plain->controllor());
    QTRY_COMPARE(kal->entrustCount(), 1);
    QTRY_COMPARE(kal->dealCount(), 1);
    QTRY_COMPARE(kal->positionCount(), 1);
    QTRY_COMPARE(plain->entrustCount(), 1);
    QTRY_COMPARE(plain->dealCount(), 1);
    QTRY_COMPARE(plain->positionCount(), 1);

    VexKalOrder kalOrder {};
    int account = -1;
    QVERIFY(kal->getEntrustDataByIndex(0, kalOrder, account));
    QCOMPARE(account, 0);
    QCOMPARE(kalOrder.entrustNo, 58ull);
    // The execution of 100 made the reported order partly filled.
    QCOMPARE(kalOrder.ordStatus, int(VexKal::PARTIAL_FILLED));
    QCOMPARE(kalOrder.cumQty, 100.0);
    QCOMPARE(legacy::text(kalOrder.fundAccount), kAccount);
    VexOrder plainOrder {};
    QVERIFY(plain->getEntrustDataByIndex(0, plainOrder, account));
    const int plainStatus = plainOrder.ordStatus;
    const uint32_t market = plainOrder.marketCode;
    QCOMPARE(plainStatus, 1);
    QCOMPARE(market, 101u);
    QCOMPARE(legacy::text(plainOrder.side), QStringLiteral("1"));
    QCOMPARE(legacy::text(plainOrder.orderType), QStringLiteral("2"));
    VexDeal plainDeal {};
    QVERIFY(plain->getDealDataByIndex(0, plainDeal, account));
    QCOMPARE(legacy::text(plainDeal.orderType), QStringLiteral("2"));
    const uint64_t dealTime = plainDeal.dealTime;
    QCOMPARE(dealTime % 1000000000ull, 93015000ull);
    QTRY_VERIFY(quotes->taken().contains(QStringList { "600000.101" }));

    // Live: a new order and the first one filled reach both namespaces through the bus.
    session->gateway.pushEntrust(order("59", 2));
    session->gateway.pushEntrust(order("58", 8));
    QTRY_COMPARE(kal->entrustCount(), 2);
    QTRY_COMPARE(plain->entrustCount(), 2);
    QTRY_VERIFY(kal->getEntrustDataByIndex(0, kalOrder, account) && kalOrder.ordStatus == int(VexKal::FILLED));
    QTRY_VERIFY(plain->getEntrustDataByIndex(0, plainOrder, account) && plainOrder.ordStatus == 2);
    int progress = 0;
    QVERIFY(plain->getEntrustProgressByEntrustIds({ kAccount + ".58" }, progress));
    QCOMPARE(progress, 1000);
}

void tst_ReuseLoopback::repealsReachTheGatewayAsSingleCancels()
{
    TSStockAccountField stockAccount {};
    qstrncpy(stockAccount.StockAccount, "A000001", sizeof stockAccount.StockAccount);
    qstrncpy(stockAccount.FundAccount, kAccount.toUtf8().constData(), sizeof stockAccount.FundAccount);
    stockAccount.ExchangeType = 101;
    VexBusinessData::GetInstance()->AddStockAccounts(kAccount, &stockAccount, 1);
    // Order 59 reported and 58 filled in both namespaces, as the live updates leave them.
    session->gateway.pushEntrust(order("59", 2));
    session->gateway.pushEntrust(order("58", 8));
    oms::TransationSourceData *kal = oms::TransationSourceData::GetInstance();
    QTRY_COMPARE(kal->entrustCount(), 2);
    QTRY_COMPARE(pre::TransationSourceData::GetInstance()->entrustCount(), 2);
    VexKalOrder filled {};
    int account = -1;
    QTRY_VERIFY(kal->getEntrustDataByIndex(0, filled, account) && filled.ordStatus == int(VexKal::FILLED));
    const int before = session->gateway.receivedCount(model::SingleCancellationRequestMsg);

    // The Kal side: one cancel for the ticked reported order.
    QCOMPARE((tickAndRepeal<oms::EntrustDetailModel, oms::EntrustDetailFilter>("59")), qMakePair(1, 0));
    auto first = session->gateway.waitForMessage(model::SingleCancellationRequestMsg, before + 1);
    QVERIFY(first);
    const auto &kalCancel = first->envelope.singlecancellationrequest();
    QCOMPARE(kalCancel.origentrustno(), std::string("59"));
    QCOMPARE(kalCancel.requestparams().fundaccount(), kAccount.toStdString());
    QCOMPARE(kalCancel.requestparams().stockacc(), std::string("A000001"));
    QCOMPARE(int(kalCancel.marketcode()), int(model::XSHG));
    QCOMPARE(int(kalCancel.side()), int(model::BUY));
    QVERIFY(!kalCancel.requestparams().clientseqid().empty());

    // The plain side: a batch of one, sent as one single cancel.
    session->gateway.pushEntrust(order("61", 2));
    pre::TransationSourceData *plain = pre::TransationSourceData::GetInstance();
    QTRY_COMPARE(plain->entrustCount(), 3);
    QCOMPARE((tickAndRepeal<pre::EntrustDetailModel, pre::EntrustDetailFilter>("61")), qMakePair(1, 0));
    auto second = session->gateway.waitForMessage(model::SingleCancellationRequestMsg, before + 2);
    QVERIFY(second);
    QCOMPARE(second->envelope.singlecancellationrequest().origentrustno(), std::string("61"));
    QCOMPARE(second->envelope.singlecancellationrequest().requestparams().stockacc(), std::string("A000001"));
    // A filled order is not cancellable: nothing goes out for it, and no count comes (a short window: it can only
    // pass late).
    QCOMPARE((tickAndRepeal<oms::EntrustDetailModel, oms::EntrustDetailFilter>("58", 5000)), qMakePair(-1, -1));
    QCOMPARE(session->gateway.receivedCount(model::SingleCancellationRequestMsg), before + 2);
}

void tst_ReuseLoopback::quitTearsTheServicesDown()
{
    // Both namespaces' services run when the application quits, with orders in the cache.
    oms::TransationSourceData *kal = oms::TransationSourceData::GetInstance();
    QVERIFY(kal->controllor());
    QVERIFY(pre::TransationSourceData::GetInstance()->controllor());
    session->gateway.pushEntrust(order("62", 2));
    QTRY_VERIFY(kal->entrustCount() >= 2);
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    QVERIFY(!kal->controllor());
    QVERIFY(!kal->securityTools());
    QVERIFY(!pre::TransationSourceData::GetInstance()->controllor());
    // The cached data stays readable, and no endpoint comes back.
    QCOMPARE(oms::TransationSourceData::GetInstance(), kal);
    const int before = kal->entrustCount();
    QVERIFY(before >= 2);
    session->gateway.pushEntrust(order("60", 2));
    QTRY_VERIFY(stored("60"));
    QCOMPARE(kal->entrustCount(), before);
}

QTEST_MAIN(tst_ReuseLoopback)
#include "tst_reuseloopback.moc"
