#include "ReplyHarness.h"

using namespace replytest;

namespace {

void sendBankTransfer(VexBizLogic *logic)
{
    logic->sendBankSecTransferReq(TSBankSecTransferReqField {});
}
void sendBankQuery(VexBizLogic *logic)
{
    logic->sendBankSecTransferCustBankQueryReq(TSBankSecTransferCustBankQueryReqField {});
}
void sendBankHistory(VexBizLogic *logic)
{
    logic->sendBankSecTransferQueryReq(TSBankSecTransferQueryReqField {});
}
void sendTransfer(VexBizLogic *logic)
{
    logic->sendTransferReq(TSTransferReqField {});
}
void sendTransferHistory(VexBizLogic *logic)
{
    logic->sendTransferQueryReq(TSTransferQueryReqField {});
}

template <typename Item> int listSize(const QString &type, const QString &key)
{
    const QVariant value = recorder().last(type).payload.value(key);
    if (!value.canConvert<QList<Item>>())
        return -1;
    return value.value<QList<Item>>().size();
}

QMutex g_logMutex;
QStringList g_log;

void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append(message);
}

} // namespace

class tst_VexBizLogicTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void replies_data();
    void replies();
    void passwordsNeverReachTheLog();
};

void tst_VexBizLogicTransfer::initTestCase()
{
    QVERIFY2(
        openFamily(QStringList { MSG_BANK_TRANSFER_REPLY, MSG_BANK_TRANSFER_CUST_BANK_REPLY,
            MSG_BANK_TRANSFER_QUERY_REPLY, MSG_TRANSFER_REPLY, MSG_TRANSFER_QUERY_REPLY, MSG_FUND_ACC_RELATION_REPLY }),
        "the session did not connect to the loopback gateway");
}

void tst_VexBizLogicTransfer::cleanupTestCase()
{
    closeFamily();
}

void tst_VexBizLogicTransfer::replies_data()
{
    QTest::addColumn<Action>("act");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("expect");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<Check>("check");

    const Check none = [] {};

    QTest::newRow("bank transfer that succeeds posts code 0 and the order number")
        << ask(3466,
               "MessageType: BankSecTransferReplyMsg BankSecTransferReply { responseParams { fundAccount: 'B01' "
               "clientSeqId: 'q1' } kalOrderNo: 'K1' }",
               sendBankTransfer)
        << MSG_BANK_TRANSFER_REPLY
        << QVariantMap { { KEY_ERROR_CODE, 0 }, { KEY_FUND_ACCOUNT, "B01" }, { KEY_ORDER_NO, "K1" } } << QStringList()
        << Check([] { QCOMPARE(recorder().last(MSG_BANK_TRANSFER_REPLY).source, QStringLiteral("q1")); });
    QTest::newRow("bank transfer refused posts the gateway's code and text")
        << ask(3466,
               "MessageType: BankSecTransferReplyMsg BankSecTransferReply { responseParams { fundAccount: 'B01' "
               "errorCode: 21 errorMessage: 'bank closed' } }",
               sendBankTransfer)
        << MSG_BANK_TRANSFER_REPLY << QVariantMap { { KEY_ERROR_CODE, 21 }, { KEY_ERROR_MESSAGE, "bank closed" } }
        << QStringList() << none;
    QTest::newRow("bank transfer reply without a body is no success")
        << ask(3466, "MessageType: BankSecTransferReplyMsg BankSecTransferReply { }", sendBankTransfer)
        << MSG_BANK_TRANSFER_REPLY << QVariantMap { { KEY_ERROR_CODE, -1 } } << QStringList() << none;
    QTest::newRow("bank accounts travel as a list")
        << ask(3468,
               "MessageType: BankSecTransferCustBankQueryReplyMsg BankSecTransferCustBankQueryReply { responseParams "
               "{ fundAccount: 'B01' } bankAccount { BankCode: '01' BankAccount: '6222' } bankAccount { BankCode: "
               "'02' } }",
               sendBankQuery)
        << MSG_BANK_TRANSFER_CUST_BANK_REPLY << QVariantMap { { KEY_ERROR_CODE, 0 } } << QStringList() << Check([] {
               QCOMPARE(listSize<TSBankAccountField>(MSG_BANK_TRANSFER_CUST_BANK_REPLY, KEY_BANK_ACCOUNT_LIST), 2);
           });
    QTest::newRow("no bank accounts: an empty list")
        << ask(3468,
               "MessageType: BankSecTransferCustBankQueryReplyMsg BankSecTransferCustBankQueryReply { responseParams "
               "{ fundAccount: 'B01' } }",
               sendBankQuery)
        << MSG_BANK_TRANSFER_CUST_BANK_REPLY << QVariantMap { { KEY_ERROR_CODE, 0 } } << QStringList() << Check([] {
               QCOMPARE(listSize<TSBankAccountField>(MSG_BANK_TRANSFER_CUST_BANK_REPLY, KEY_BANK_ACCOUNT_LIST), 0);
           });
    QTest::newRow("bank history with an error still carries its (empty) list")
        << ask(3470,
               "MessageType: BankSecTransferQueryReplyMsg BankSecTransferQueryReply { responseParams { fundAccount: "
               "'B01' errorCode: 3 clientSeqId: 'q2' } }",
               sendBankHistory)
        << MSG_BANK_TRANSFER_QUERY_REPLY << QVariantMap { { KEY_ERROR_CODE, 3 }, { KEY_CLIENT_SEQ_ID, "q2" } }
        << QStringList() << Check([] {
               QCOMPARE(
                   listSize<TSBankSecTransferRecordField>(MSG_BANK_TRANSFER_QUERY_REPLY, KEY_BANK_TRANSFER_RECORD_LIST),
                   0);
           });
    QTest::newRow("bank history records in reply order")
        << ask(3470,
               "MessageType: BankSecTransferQueryReplyMsg BankSecTransferQueryReply { responseParams { fundAccount: "
               "'B01' } transferRecord { serialNo: 's1' } transferRecord { serialNo: 's2' } }",
               sendBankHistory)
        << MSG_BANK_TRANSFER_QUERY_REPLY << QVariantMap { { KEY_ERROR_CODE, 0 } } << QStringList() << Check([] {
               const auto list = recorder()
                                     .last(MSG_BANK_TRANSFER_QUERY_REPLY)
                                     .payload.value(KEY_BANK_TRANSFER_RECORD_LIST)
                                     .value<QList<TSBankSecTransferRecordField>>();
               QCOMPARE(list.size(), 2);
               QCOMPARE(textOf(list[1].serialNo), QStringLiteral("s2"));
           });
    QTest::newRow("fund allocation that succeeds carries no error keys")
        << ask(2503,
               "MessageType: TransferReplyMsg TransferReply { responseParams { fundAccount: 'B02' clientFeatureCode: "
               "'PC' } kalOrderNo: 'T1' }",
               sendTransfer)
        << MSG_TRANSFER_REPLY
        << QVariantMap { { KEY_FUND_ACCOUNT, "B02" }, { KEY_CLIENT_FEATURE_CODE, "PC" },
               { KEY_MSG_TYPE, MSG_TRANSFER_REPLY } }
        << QStringList { KEY_ERROR_CODE, KEY_ERROR_MESSAGE } << none;
    QTest::newRow("fund allocation refused carries the error") << ask(2503,
        "MessageType: TransferReplyMsg TransferReply { responseParams { fundAccount: 'B02' errorCode: 5 "
        "errorMessage: 'no cash' } }",
        sendTransfer) << MSG_TRANSFER_REPLY << QVariantMap { { KEY_ERROR_CODE, 5 }, { KEY_ERROR_MESSAGE, "no cash" } }
                                                               << QStringList() << none;
    QTest::newRow("fund allocation reply without a body is no success")
        << ask(2503, "MessageType: TransferReplyMsg TransferReply { }", sendTransfer) << MSG_TRANSFER_REPLY
        << QVariantMap { { KEY_ERROR_CODE, -1 } } << QStringList() << none;
    QTest::newRow("allocation history of zero records: count 0 and an empty list")
        << ask(2505, "MessageType: TransferQueryReplyMsg TransferQueryReply { responseParams { fundAccount: 'B02' } }",
               sendTransferHistory)
        << MSG_TRANSFER_QUERY_REPLY << QVariantMap { { KEY_RECORD_NUM, 0 } } << QStringList { KEY_ERROR_CODE }
        << Check([] {
               QCOMPARE(listSize<TSTransferRecordField>(MSG_TRANSFER_QUERY_REPLY, KEY_TRANSFER_RECORD_LIST), 0);
           });
    QTest::newRow("allocation history with records")
        << ask(2505,
               "MessageType: TransferQueryReplyMsg TransferQueryReply { responseParams { fundAccount: 'B02' } record "
               "{ serialNo: 'a' } record { serialNo: 'b' } record { serialNo: 'c' } }",
               sendTransferHistory)
        << MSG_TRANSFER_QUERY_REPLY << QVariantMap { { KEY_RECORD_NUM, 3 } } << QStringList { KEY_ERROR_CODE }
        << Check([] {
               QCOMPARE(listSize<TSTransferRecordField>(MSG_TRANSFER_QUERY_REPLY, KEY_TRANSFER_RECORD_LIST), 3);
           });
    QTest::newRow("allocation history with an error carries no list and no count")
        << ask(2505,
               "MessageType: TransferQueryReplyMsg TransferQueryReply { responseParams { fundAccount: 'B02' "
               "errorCode: 9 } record { serialNo: 'a' } }",
               sendTransferHistory)
        << MSG_TRANSFER_QUERY_REPLY << QVariantMap { { KEY_ERROR_CODE, 9 } }
        << QStringList { KEY_TRANSFER_RECORD_LIST, KEY_RECORD_NUM } << none;
    QTest::newRow("allocation history without a body is no success")
        << ask(2505, "MessageType: TransferQueryReplyMsg TransferQueryReply { }", sendTransferHistory)
        << MSG_TRANSFER_QUERY_REPLY << QVariantMap { { KEY_ERROR_CODE, -1 } }
        << QStringList { KEY_TRANSFER_RECORD_LIST } << none;
}

void tst_VexBizLogicTransfer::replies()
{
    QFETCH(Action, act);
    QFETCH(QString, type);
    QFETCH(QVariantMap, expect);
    QFETCH(QStringList, absent);
    QFETCH(Check, check);
    runRow(
        recorder(), [] {}, act, 1, type, expect, check, false);
    for (const QString &key : absent)
        QVERIFY2(!recorder().last(type).payload.contains(key), qPrintable(key));
}

void tst_VexBizLogicTransfer::passwordsNeverReachTheLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    Session &session = Session::instance();
    session.answer(3466,
        envelope("MessageType: BankSecTransferReplyMsg BankSecTransferReply { responseParams { fundAccount: 'B03' "
                 "errorCode: 1 errorMessage: 'wrong password' } kalOrderNo: 'K3' }"));
    TSBankSecTransferReqField request {};
    setText(request.requestParams.fundAccount, "B03");
    setText(request.fundPwd, "Fund#Secret1");
    setText(request.bankPwd, "Bank#Secret2");
    request.transferAmount = 100;
    session.logic()->sendBankSecTransferReq(request);
    const bool answered = session.fence(recorder(), false);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(answered);

    const auto sent = session.gateway().waitForMessage(3466, session.gateway().receivedCount(3466));
    QVERIFY(sent);
    QCOMPARE(QString::fromStdString(sent->envelope.banksectransferrequest().fundpwd()), QStringLiteral("Fund#Secret1"));
    QMutexLocker lock(&g_logMutex);
    if (vexBase().isDebugEnabled())
        QVERIFY(!g_log.isEmpty());
    for (const QString &line : qAsConst(g_log)) {
        QVERIFY2(!line.contains(QLatin1String("Secret")), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(tst_VexBizLogicTransfer)
#include "tst_vexbizlogictransfer.moc"
