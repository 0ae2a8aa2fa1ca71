#include "ReplyHarness.h"

#include "VexBusinessData.h"

#include <QDate>
#include <QTime>

using namespace replytest;

namespace {

// The account every request names; its counter type lets it subscribe to new issues.
const char kAccount[] = "N01";

VexBusinessData *store()
{
    return VexBusinessData::GetInstance();
}

QList<Posted> posted(const QString &type)
{
    return recorder().of(type);
}

template <typename Request> Request request()
{
    Request r {};
    setText(r.requestParams.fundAccount, kAccount);
    return r;
}

void sendPurchase(VexBizLogic *logic)
{
    logic->sendNewSharesPurchaseReq(request<TSNewSharesPurchaseField>());
}
void sendInfo(VexBizLogic *logic)
{
    logic->sendNewSharesInfoReq(request<TSQueryNewSharesInfoField>());
}
void sendQuota(VexBizLogic *logic)
{
    logic->sendNewSharesPurchaseQuotaReq(request<TSQueryNewSharesPurchaseQuotaField>());
}
void sendMatching(VexBizLogic *logic)
{
    logic->sendNewSharesMatchingNoReq(request<TSQueryNewSharesMatchingNoField>());
}
void sendWinning(VexBizLogic *logic)
{
    logic->sendNewSharesWinningLotReq(request<TSQueryNewSharesWinningLotField>());
}

TSEntrustEntityField storedOrder(bool credit, const QString &custId, const QString &entrustNo)
{
    TSEntrustEntityField out {};
    if (credit)
        store()->GetKalCreditOrderByOrderID(QString(), custId, entrustNo, out);
    else
        store()->GetKalOrderByOrderID(QString(), custId, entrustNo, out);
    return out;
}

int sideOf(const TSEntrustEntityField &order)
{
    return static_cast<int>(order.side);
}

} // namespace

class tst_VexBizLogicNewShares : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void replies_data();
    void replies();
    void purchaseWithoutNumberTakesThePlaceholder();
    void purchaseNeverMergesIntoAnotherOrder();
    void quotaRecordsPostOnePerRecord();
    void matchingPagesAppend();
};

void tst_VexBizLogicNewShares::initTestCase()
{
    TSFundAccountField account {};
    setText(account.FundAccount, kAccount);
    setText(account.AssetProp, "0");
    account.counterType = static_cast<TSCounterTypeEnum>(5);
    store()->AddFundAccount(account);
    QVERIFY2(
        openFamily(QStringList { MSG_NEW_SHARES_PURCHASE_REPLY, MSG_NEW_SHARES_INFO_REPLY, MSG_NEW_SHARES_QUOTA_REPLY,
            MSG_NEW_SHARES_MATCHING_NO_REPLY, MSG_NEW_SHARES_WINNING_LOT_REPLY, MSG_TRANSFER_QUERY_REPLY }),
        "the session did not connect to the loopback gateway");
}

void tst_VexBizLogicNewShares::cleanupTestCase()
{
    closeFamily();
}

void tst_VexBizLogicNewShares::replies_data()
{
    QTest::addColumn<Action>("act");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("expect");
    QTest::addColumn<Check>("check");
    QTest::addColumn<QStringList>("absent"); // keys the last post must not carry

    const Check none = [] {};

    QTest::newRow("purchase of a spot account is entered among the ordinary orders")
        << ask(2515,
               "MessageType: NewSharesPurchaseReplyMsg NewSharesPurchaseReply { responseParams { fundAccount: 'N01' "
               "custId: 'N01' assetProp: '0' stockAcc: 'A1' clientFeatureCode: 'PC' } marketCode: XSHG securityCode: "
               "'732001' entrustNo: 'E501' entrustPrice: 10.5 entrustQuantity: 1000 kalOrderNo: 'K501' }",
               sendPurchase)
        << 1 << MSG_NEW_SHARES_PURCHASE_REPLY
        << QVariantMap { { KEY_REPLY_ENTRUST_NO, "E501" }, { KEY_SECURITY_CODE, "732001" }, { KEY_MARKET_CODE, 101 },
               { KEY_FUND_ACCOUNT, "N01" }, { KEY_CLIENT_FEATURE_CODE, "PC" } }
        << Check([] {
               const TSEntrustEntityField order = storedOrder(false, "N01", "E501");
               QCOMPARE(sideOf(order), 9);
               QCOMPARE(int(order.ordStatus), 2);
               QCOMPARE(int(order.TradingDay), QDate::currentDate().toString("yyyyMMdd").toInt());
               // InsertTime is the local time of day as HHmmsszzz.
               const QTime inserted
                   = QTime::fromString(QStringLiteral("%1").arg(int(order.InsertTime), 9, 10, QLatin1Char('0')),
                       QStringLiteral("HHmmsszzz"));
               QVERIFY(inserted.isValid());
               QVERIFY(qAbs(inserted.msecsTo(QTime::currentTime())) < 60000);
               QCOMPARE(textOf(order.kalOrderNo), QStringLiteral("K501"));
           })
        << QStringList { KEY_ERROR_CODE, KEY_ERROR_MESSAGE };
    QTest::newRow("failed purchase of a credit account is entered expired among the credit orders")
        << ask(2515,
               "MessageType: NewSharesPurchaseReplyMsg NewSharesPurchaseReply { responseParams { fundAccount: 'N01' "
               "custId: 'N01' assetProp: '7' errorCode: 31 errorMessage: 'quota' } marketCode: XSHE securityCode: "
               "'301001' entrustNo: 'E502' }",
               sendPurchase)
        << 1 << MSG_NEW_SHARES_PURCHASE_REPLY
        << QVariantMap { { KEY_ERROR_CODE, 31 }, { KEY_ERROR_MESSAGE, "quota" }, { KEY_REPLY_ENTRUST_NO, "E502" } }
        << Check([] {
               const TSEntrustEntityField order = storedOrder(true, "N01", "E502");
               QCOMPARE(int(order.ordStatus), 9);
               QCOMPARE(int(order.rejectReasonCode), 31);
               QCOMPARE(textOf(order.ordRejReason), QStringLiteral("quota"));
               QCOMPARE(storedOrder(false, "N01", "E502").entrustNo[0], '\0');
           })
        << QStringList();
    QTest::newRow("purchase without an account kind stores nothing")
        << ask(2515,
               "MessageType: NewSharesPurchaseReplyMsg NewSharesPurchaseReply { responseParams { fundAccount: 'N01' "
               "custId: 'N01' } securityCode: '732002' entrustNo: 'E503' }",
               sendPurchase)
        << 1 << MSG_NEW_SHARES_PURCHASE_REPLY << QVariantMap { { KEY_REPLY_ENTRUST_NO, "E503" } } << Check([] {
               QCOMPARE(storedOrder(false, "N01", "E503").entrustNo[0], '\0');
               QCOMPARE(storedOrder(true, "N01", "E503").entrustNo[0], '\0');
           })
        << QStringList { KEY_ERROR_CODE };
    QTest::newRow("purchase reply without a body is a failure")
        << ask(2515, "MessageType: NewSharesPurchaseReplyMsg NewSharesPurchaseReply { }", sendPurchase) << 1
        << MSG_NEW_SHARES_PURCHASE_REPLY << QVariantMap { { KEY_ERROR_CODE, -1 } } << none << QStringList();

    QTest::newRow("issue reply stores each issue once and posts the count")
        << ask(2519,
               "MessageType: NewSharesInfoReplyMsg NewSharesInfoReply { responseParams { fundAccount: 'N01' } "
               "securityType: Stock NewSharesInfoItem { marketCode: XSHG securityCode: '780001' securityType: Stock "
               "Price: 9 } NewSharesInfoItem { marketCode: XSHG securityCode: '780001' securityType: Stock Price: 9 } "
               "}",
               sendInfo)
        << 1 << MSG_NEW_SHARES_INFO_REPLY << QVariantMap { { KEY_RECORD_NUM, 2 }, { KEY_SECURITY_TYPE, 2 } }
        << Check([] {
               QList<TSNewSharesInfoField> out;
               store()->GetVexHrNewSharesInfo("N01", TSSecurityType_Stock, out);
               QCOMPARE(out.size(), 1);
           })
        << QStringList { KEY_ERROR_CODE };
    QTest::newRow("issue reply with an error stores nothing")
        << ask(2519,
               "MessageType: NewSharesInfoReplyMsg NewSharesInfoReply { responseParams { fundAccount: 'N01' "
               "errorCode: 6 } securityType: Bond NewSharesInfoItem { marketCode: XSHG securityCode: '783001' "
               "securityType: Bond } }",
               sendInfo)
        << 1 << MSG_NEW_SHARES_INFO_REPLY << QVariantMap { { KEY_ERROR_CODE, 6 }, { KEY_SECURITY_TYPE, 4 } }
        << Check([] {
               QList<TSNewSharesInfoField> out;
               store()->GetVexHrNewSharesInfo("N01", TSSecurityType_Bond, out);
               QCOMPARE(out.size(), 0);
           })
        << QStringList { KEY_RECORD_NUM };
    QTest::newRow("issue reply without a body is a failure")
        << ask(2519, "MessageType: NewSharesInfoReplyMsg NewSharesInfoReply { }", sendInfo) << 1
        << MSG_NEW_SHARES_INFO_REPLY << QVariantMap { { KEY_ERROR_CODE, -1 } } << none << QStringList();

    QTest::newRow("quota reply with an error and records posts only the failure") << ask(2521,
        "MessageType: NewSharesPurchaseQuotaReplyMsg NewSharesPurchaseQuotaReply { responseParams { "
        "fundAccount: 'N01' errorCode: 8 } PurchaseQuotaItems { appQuota: 1000 } }",
        sendQuota) << 1 << MSG_NEW_SHARES_QUOTA_REPLY << QVariantMap { { KEY_ERROR_CODE, 8 } }
                                                                                  << none
                                                                                  << QStringList { KEY_APP_QUOTA };
    QTest::newRow("quota reply without records is a failure with code 0") << ask(2521,
        "MessageType: NewSharesPurchaseQuotaReplyMsg NewSharesPurchaseQuotaReply { responseParams { "
        "fundAccount: 'N01' } }",
        sendQuota) << 1 << MSG_NEW_SHARES_QUOTA_REPLY << QVariantMap { { KEY_ERROR_CODE, 0 } }
                                                                          << none << QStringList();
    QTest::newRow("quota reply without a body is a failure")
        << ask(2521, "MessageType: NewSharesPurchaseQuotaReplyMsg NewSharesPurchaseQuotaReply { }", sendQuota) << 1
        << MSG_NEW_SHARES_QUOTA_REPLY << QVariantMap { { KEY_ERROR_CODE, -1 } } << none << QStringList();

    QTest::newRow("matching numbers are stored and counted")
        << ask(2511,
               "MessageType: NewSharesMatchingNoReplyMsg NewSharesMatchingNoReply { responseParams { fundAccount: "
               "'N02' } innerSignItems { securityCode: '732001' startSignNumber: '1000' signNumberNum: 5 } }",
               sendMatching)
        << 1 << MSG_NEW_SHARES_MATCHING_NO_REPLY << QVariantMap { { KEY_RECORD_NUM, 1 } } << Check([] {
               QList<TSNewSharesMatchingNoInfoField> out;
               store()->GetVexHrNewSharesMatchingNoInfo("N02", out);
               QCOMPARE(out.size(), 1);
           })
        << QStringList { KEY_RESULT_CODE };
    QTest::newRow("matching numbers: none found is a success with result code 0")
        << ask(2511,
               "MessageType: NewSharesMatchingNoReplyMsg NewSharesMatchingNoReply { responseParams { fundAccount: "
               "'N03' errorMessage: 'none' } }",
               sendMatching)
        << 1 << MSG_NEW_SHARES_MATCHING_NO_REPLY << QVariantMap { { KEY_RESULT_CODE, 0 }, { KEY_RESULT_TEXT, "none" } }
        << none << QStringList { KEY_ERROR_CODE };
    QTest::newRow("matching numbers with an error store nothing")
        << ask(2511,
               "MessageType: NewSharesMatchingNoReplyMsg NewSharesMatchingNoReply { responseParams { fundAccount: "
               "'N04' errorCode: 2 } innerSignItems { securityCode: '732001' } }",
               sendMatching)
        << 1 << MSG_NEW_SHARES_MATCHING_NO_REPLY << QVariantMap { { KEY_ERROR_CODE, 2 } } << Check([] {
               QList<TSNewSharesMatchingNoInfoField> out;
               store()->GetVexHrNewSharesMatchingNoInfo("N04", out);
               QCOMPARE(out.size(), 0);
           })
        << QStringList { KEY_RESULT_CODE };
    QTest::newRow("matching numbers without a body are a failure, not none found")
        << ask(2511, "MessageType: NewSharesMatchingNoReplyMsg NewSharesMatchingNoReply { }", sendMatching) << 1
        << MSG_NEW_SHARES_MATCHING_NO_REPLY << QVariantMap { { KEY_ERROR_CODE, -1 } } << none
        << QStringList { KEY_RESULT_CODE };
    QTest::newRow("winning lots are stored and counted") << ask(2513,
        "MessageType: NewSharesWinningLotReplyMsg NewSharesWinningLotReply { responseParams { fundAccount: "
        "'N05' } innerWinningLotItems { securityCode: '732001' biddAmount: 500 } innerWinningLotItems { "
        "securityCode: '732002' } }",
        sendWinning) << 1 << MSG_NEW_SHARES_WINNING_LOT_REPLY
                                                         << QVariantMap { { KEY_RECORD_NUM, 2 } } << Check([] {
                                                                QList<TSNewWinningLotInfoField> out;
                                                                store()->GetVexHrNewSharesWinningLotInfo("N05", out);
                                                                QCOMPARE(out.size(), 2);
                                                            })
                                                         << QStringList { KEY_RESULT_CODE };
    QTest::newRow("winning lots without a body are a failure")
        << ask(2513, "MessageType: NewSharesWinningLotReplyMsg NewSharesWinningLotReply { }", sendWinning) << 1
        << MSG_NEW_SHARES_WINNING_LOT_REPLY << QVariantMap { { KEY_ERROR_CODE, -1 } } << none
        << QStringList { KEY_RESULT_CODE };
}

void tst_VexBizLogicNewShares::replies()
{
    QFETCH(Action, act);
    QFETCH(int, count);
    QFETCH(QString, type);
    QFETCH(QVariantMap, expect);
    QFETCH(Check, check);
    QFETCH(QStringList, absent);
    runRow(
        recorder(), [] {}, act, count, type, expect, check);
    const QList<Posted> all = posted(type);
    QVERIFY(!all.isEmpty());
    for (const QString &key : absent)
        QVERIFY2(!all.last().payload.contains(key), qPrintable(key));
}

void tst_VexBizLogicNewShares::purchaseWithoutNumberTakesThePlaceholder()
{
    Session &session = Session::instance();
    recorder().clear();
    for (int i = 0; i < 2; ++i) {
        session.answer(2515,
            envelope("MessageType: NewSharesPurchaseReplyMsg NewSharesPurchaseReply { responseParams { fundAccount: "
                     "'N06' custId: 'N06' assetProp: '0' } securityCode: '732003' }"));
        sendPurchase(session.logic());
        QVERIFY(session.fence(recorder()));
    }
    QCOMPARE(posted(MSG_NEW_SHARES_PURCHASE_REPLY).last().payload.value(KEY_REPLY_ENTRUST_NO).toString(), QString());
    QList<TSEntrustEntityField> orders;
    store()->GetKalOrdersByAccount(QString(), "N06", orders);
    QCOMPARE(orders.size(), 2);
    QList<int> numbers;
    for (const TSEntrustEntityField &order : orders)
        numbers << textOf(order.entrustNo).toInt();
    std::sort(numbers.begin(), numbers.end());
    QVERIFY(numbers.last() < 0);
    QCOMPARE(numbers.first(), numbers.last() - 1);
}

void tst_VexBizLogicNewShares::purchaseNeverMergesIntoAnotherOrder()
{
    // A real buy order already holds the number the counter gives the subscription.
    TSEntrustEntityField buy {};
    setText(buy.custId, "N07");
    setText(buy.entrustNo, "E900");
    setText(buy.securityCode, "600000");
    buy.marketCode = static_cast<TSMarketCodeEnum>(101);
    buy.side = TSSide_BUY;
    buy.ordStatus = TSOrderStatus_NEW;
    store()->AddKalOrder(buy);

    Session &session = Session::instance();
    session.answer(2515,
        envelope("MessageType: NewSharesPurchaseReplyMsg NewSharesPurchaseReply { responseParams { fundAccount: 'N07' "
                 "custId: 'N07' assetProp: '0' errorCode: 4 errorMessage: 'closed' } marketCode: XSHG securityCode: "
                 "'732004' entrustNo: 'E900' }"));
    sendPurchase(session.logic());
    QVERIFY(session.fence(recorder()));

    const TSEntrustEntityField kept = storedOrder(false, "N07", "E900");
    QCOMPARE(sideOf(kept), 1);
    QCOMPARE(int(kept.ordStatus), 2);
    QCOMPARE(textOf(kept.securityCode), QStringLiteral("600000"));
    QList<TSEntrustEntityField> orders;
    store()->GetKalOrdersByAccount(QString(), "N07", orders);
    QCOMPARE(orders.size(), 2);
    const TSEntrustEntityField subscription = textOf(orders[0].entrustNo) == "E900" ? orders[1] : orders[0];
    QCOMPARE(sideOf(subscription), 9);
    QVERIFY(textOf(subscription.entrustNo).toInt() < 0);
    QCOMPARE(posted(MSG_NEW_SHARES_PURCHASE_REPLY).last().payload.value(KEY_REPLY_ENTRUST_NO).toString(),
        QStringLiteral("E900"));

    // The same subscription answered again keeps its own record.
    session.answer(2515,
        envelope("MessageType: NewSharesPurchaseReplyMsg NewSharesPurchaseReply { responseParams { fundAccount: 'N07' "
                 "custId: 'N07' assetProp: '0' } marketCode: XSHG securityCode: '732005' entrustNo: 'E901' }"));
    sendPurchase(session.logic());
    QVERIFY(session.fence(recorder()));
    session.answer(2515,
        envelope("MessageType: NewSharesPurchaseReplyMsg NewSharesPurchaseReply { responseParams { fundAccount: 'N07' "
                 "custId: 'N07' assetProp: '0' } marketCode: XSHG securityCode: '732005' entrustNo: 'E901' }"));
    sendPurchase(session.logic());
    QVERIFY(session.fence(recorder()));
    orders.clear();
    store()->GetKalOrdersByAccount(QString(), "N07", orders);
    QCOMPARE(orders.size(), 3);
}

void tst_VexBizLogicNewShares::quotaRecordsPostOnePerRecord()
{
    Session &session = Session::instance();
    recorder().clear();
    session.answer(2521,
        envelope("MessageType: NewSharesPurchaseQuotaReplyMsg NewSharesPurchaseQuotaReply { responseParams { "
                 "fundAccount: 'N01' } PurchaseQuotaItems { marketCode: XSHG StockAccount: 'SH1' appQuota: 5000 "
                 "kcbPurchaseQuota: 1500 } PurchaseQuotaItems { marketCode: XSHE StockAccount: 'SZ1' appQuota: 3000 } "
                 "}"));
    sendQuota(session.logic());
    QVERIFY(session.fence(recorder()));
    const QList<Posted> quotas = posted(MSG_NEW_SHARES_QUOTA_REPLY);
    QCOMPARE(quotas.size(), 2);
    QCOMPARE(quotas[0].payload.value(KEY_STOCK_ACCOUNT).toString(), QStringLiteral("SH1"));
    QCOMPARE(quotas[0].payload.value(KEY_STAR_QUOTA).toDouble(), 1500.0);
    QCOMPARE(quotas[1].payload.value(KEY_STOCK_ACCOUNT).toString(), QStringLiteral("SZ1"));
    QCOMPARE(quotas[1].payload.value(KEY_APP_QUOTA).toDouble(), 3000.0);
    QCOMPARE(quotas[1].payload.value(KEY_MARKET_CODE).toInt(), 102);
    QCOMPARE(quotas[1].payload.value(KEY_RECORD_NUM).toInt(), 2);
    QVERIFY(!quotas[1].payload.contains(KEY_ERROR_CODE));
}

void tst_VexBizLogicNewShares::matchingPagesAppend()
{
    // Two answers without a clear in between leave every record twice (the pages clear before they ask).
    Session &session = Session::instance();
    const char *reply = "MessageType: NewSharesMatchingNoReplyMsg NewSharesMatchingNoReply { responseParams { "
                        "fundAccount: 'N08' } innerSignItems { securityCode: '732001' } }";
    for (int i = 0; i < 2; ++i) {
        session.answer(2511, envelope(reply));
        sendMatching(session.logic());
        QVERIFY(session.fence(recorder()));
    }
    QList<TSNewSharesMatchingNoInfoField> out;
    store()->GetVexHrNewSharesMatchingNoInfo("N08", out);
    QCOMPARE(out.size(), 2);
}

QTEST_GUILESS_MAIN(tst_VexBizLogicNewShares)
#include "tst_vexbizlogicnewshares.moc"
