/*
 * Each case lets the loopback gateway answer a request, or push a message, and checks what the
 * session then posts and what it leaves in VexBusinessData. Replies are written as protobuf text,
 * so a case shows exactly which fields the gateway sent. Data rows pass through replies() to
 * runRow(); the two longer tests set an answer, send a request and wait at a fence before the next
 * step. Session and store are shared by the whole run, so cases use account numbers of their own,
 * and the strategy rows build on one another.
 */
#include "ReplyHarness.h"

#include "VexBusinessData.h"

using namespace replytest;

namespace {

VexBusinessData *store()
{
    return VexBusinessData::GetInstance();
}

// The request stays zeroed because the gateway's prepared answer, not the request, decides these
// cases.
void sendCreate(VexBizLogic *logic)
{
    logic->sendAlgoTaskReq(TSAlgoTaskField {});
}
void sendOperate(VexBizLogic *logic)
{
    logic->sendAlgoOperateReq(TSAlgoOperateFiled {});
}
// The requests under an id of their own, which the gateway's answer pads.
void sendCreateAs(VexBizLogic *logic, const char *seqId)
{
    TSAlgoTaskField request {};
    setText(request.requestParams.clientSeqId, seqId);
    logic->sendAlgoTaskReq(request);
}
// The id is sent clean; the padding is added in the gateway's answer. That way a test can tell
// whether the posted id is the request's or the raw text of the reply.
void sendOperateAs(VexBizLogic *logic, const char *seqId)
{
    TSAlgoOperateFiled request {};
    setText(request.requestParams.clientSeqId, seqId);
    logic->sendAlgoOperateReq(request);
}
void sendQuery(VexBizLogic *logic)
{
    logic->sendQueryAlgoTaskReq(TSQueryAlgoTaskField {});
}
void sendStrategies(VexBizLogic *logic)
{
    logic->sendQueryAlgoStrategyTypeReq(TSQueryAlgoStrategyTypeField {});
}

// Gives the stored tasks of one account as a fresh list, so its size can be compared directly.
QList<TSAlgoTaskEntityField> tasksOf(const QString &account)
{
    QList<TSAlgoTaskEntityField> out;
    store()->GetKalAlgTasksByAccount(QString(), account, out);
    return out;
}

// Apart from account, number and status everything is zero. The record therefore equals what a
// push with just an account and a number produces, which the "posts nothing" row needs.
TSAlgoTaskEntityField task(const QByteArray &account, int taskNo, int status)
{
    TSAlgoTaskEntityField t {};
    setText(t.fundAccount, account);
    t.algoTaskNo = taskNo;
    t.taskStatus = static_cast<TSAlgoTaskStatusEnum>(status);
    return t;
}

// Counts the stored catalogue, not the list carried in a reply, so it shows whether a reply
// changed the store.
int strategyCount()
{
    QList<TSAlgoStrategyTypeField> out;
    store()->GetAllAlgoInfos(out);
    return out.size();
}

} // namespace

class tst_VexBizLogicAlgo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void replies_data();
    void replies();
    void placeholdersStepDown();
    void taskQueryPagesAccumulate();
};

void tst_VexBizLogicAlgo::initTestCase()
{
    // The session has to be connected before the first case. A failure here makes Qt Test skip the
    // test functions.
    QVERIFY2(openFamily(QStringList { MSG_ALGO_TASK_REPLY, MSG_ALGO_OPERATE_REPLY, MSG_ALGO_TASK_QUERY_REPLY,
                            MSG_ALGO_STRATEGY_TYPE_REPLY, MSG_TRANSFER_QUERY_REPLY },
                 QStringList { EVT_ALGO_TASK_UPDATED }),
        "the session did not connect to the loopback gateway");
}

void tst_VexBizLogicAlgo::cleanupTestCase()
{
    closeFamily();
}

// In each row, seed prepares the store, act makes the message arrive, and count is the number of
// posts expected. Type and expect describe the post to look at, and check inspects whatever the
// payload does not show. A count of 0 goes with an empty type.
void tst_VexBizLogicAlgo::replies_data()
{
    QTest::addColumn<Check>("seed");
    QTest::addColumn<Action>("act");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("expect");
    QTest::addColumn<Check>("check");

    // Stands for "nothing to do" in both the seed and the check column.
    const Check none = [] {};

    // The reply's fields go two ways: into a stored task, found again under number 77, and into
    // the payload. The market arrives as XSHG and is posted as 101.
    QTest::newRow("creation reply stores the task and posts its number")
        << none
        << ask(3401,
               "MessageType: AlgoTaskResponseMsg AlgoTaskResponse { responseParams { fundAccount: 'A01' custId: 'U01' "
               "} algoTaskNo: 77 kalOrderNo: 'K77' securityCode: '600000' marketCode: XSHG algoTaskName: 'twap' }",
               sendCreate)
        << 1 << MSG_ALGO_TASK_REPLY
        << QVariantMap { { KEY_ALGO_TASK_NO, "77" }, { KEY_FUND_ACCOUNT, "A01" }, { KEY_CUST_ID, "U01" },
               { KEY_ERROR_CODE, 0 }, { KEY_ORDER_NO, "K77" }, { KEY_MARKET_CODE, 101 } }
        << Check([] {
               TSAlgoTaskEntityField out {};
               QCOMPARE(store()->GetKalAlgTaskByTaskNo(QString(), "A01", "77", out), 1);
               QCOMPARE(textOf(out.custId), QStringLiteral("U01"));
           });
    // The gateway gave no task number, so the post says "0", while the stored task gets a negative
    // number that cannot collide with a real one. Its remark is the order's reject reason "no
    // quota", not the general error message "refused".
    QTest::newRow("rejected creation keeps its reason in a task under a placeholder number")
        << none
        << ask(3401,
               "MessageType: AlgoTaskResponseMsg AlgoTaskResponse { responseParams { fundAccount: 'A02' errorCode: 12 "
               "errorMessage: 'refused' } rejectReasonCode: 4 ordRejReason: 'no quota' }",
               sendCreate)
        << 1 << MSG_ALGO_TASK_REPLY
        << QVariantMap { { KEY_ALGO_TASK_NO, "0" }, { KEY_ERROR_CODE, 12 }, { KEY_ERROR_MESSAGE, "refused" },
               { KEY_REJECT_REASON_CODE, 4 }, { KEY_REJECT_REASON, "no quota" } }
        << Check([] {
               const QList<TSAlgoTaskEntityField> tasks = tasksOf("A02");
               QCOMPARE(tasks.size(), 1);
               const int number = tasks.first().algoTaskNo;
               QVERIFY(number < 0);
               QCOMPARE(textOf(tasks.first().remark), QStringLiteral("no quota"));
           });
    // An answer without its parameters must not pass for success with error code 0. It is posted
    // with error -1, and no task appears, not even under a placeholder number.
    QTest::newRow("creation reply without a body is a failure and stores nothing")
        << none << ask(3401, "MessageType: AlgoTaskResponseMsg AlgoTaskResponse { }", sendCreate) << 1
        << MSG_ALGO_TASK_REPLY << QVariantMap { { KEY_ERROR_CODE, -1 }, { KEY_ALGO_TASK_NO, "0" } }
        << Check([] { QCOMPARE(tasksOf(QString()).size(), 0); });
    // Here the task number is posted as a number, while the creation reply posts it as text. The
    // full reply travels in the payload as a record, because nothing is stored from which a
    // receiver could fetch it later.
    QTest::newRow("operate reply posts the whole record and stores nothing")
        << none
        << ask(3403,
               "MessageType: AlgoOperateResponseMsg AlgoOperateResponse { responseParams { fundAccount: 'A03' } "
               "algoTaskNo: 78 uniqSeqId: 'op1' kalOrderNo: 'K78' }",
               sendOperate)
        << 1 << MSG_ALGO_OPERATE_REPLY
        << QVariantMap { { KEY_ALGO_TASK_NO, 78 }, { KEY_ERROR_CODE, 0 }, { KEY_ORDER_NO, "K78" } } << Check([] {
               const QVariant record = recorder().last(MSG_ALGO_OPERATE_REPLY).payload.value(KEY_ALGO_RECORD);
               QVERIFY(record.canConvert<TSAlgoOperateReplyField>());
               QCOMPARE(textOf(record.value<TSAlgoOperateReplyField>().uniqSeqId), QStringLiteral("op1"));
               QCOMPARE(tasksOf("A03").size(), 0);
           });
    // A gateway pads the id as it pads other texts: the desk finds the answer's line by the request's id.
    QTest::newRow("creation reply with a padded id posts the request's id")
        << none
        << ask(3401,
               "MessageType: AlgoTaskResponseMsg AlgoTaskResponse { responseParams { fundAccount: 'A10' "
               "clientSeqId: 'PADC1  ' } algoTaskNo: 79 kalOrderNo: 'K79' }",
               [](VexBizLogic *logic) { sendCreateAs(logic, "PADC1"); })
        << 1 << MSG_ALGO_TASK_REPLY
        << QVariantMap { { KEY_CLIENT_SEQ_ID, "PADC1" }, { KEY_ALGO_TASK_NO, "79" }, { KEY_ERROR_CODE, 0 } } << none;
    // Padding is removed on both sides: the answer carries a leading blank and a trailing carriage
    // return, and the posted id is plain "PADO1".
    QTest::newRow("operate reply with a padded id posts the request's id")
        << none
        << ask(3403,
               "MessageType: AlgoOperateResponseMsg AlgoOperateResponse { responseParams { fundAccount: 'A10' "
               "clientSeqId: ' PADO1\\r' } algoTaskNo: 79 kalOrderNo: 'K80' }",
               [](VexBizLogic *logic) { sendOperateAs(logic, "PADO1"); })
        << 1 << MSG_ALGO_OPERATE_REPLY
        << QVariantMap { { KEY_CLIENT_SEQ_ID, "PADO1" }, { KEY_ALGO_TASK_NO, 79 }, { KEY_ERROR_CODE, 0 } } << none;
    QTest::newRow("operate reply without a body is a failure")
        << none << ask(3403, "MessageType: AlgoOperateResponseMsg AlgoOperateResponse { }", sendOperate) << 1
        << MSG_ALGO_OPERATE_REPLY << QVariantMap { { KEY_ERROR_CODE, -1 } } << none;
    // The event's source is the fund account, so receivers can tell whose task changed without
    // opening the payload.
    QTest::newRow("task push is stored and announced under its account")
        << none
        << push("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: AlgoTaskEntityPush "
                "AlgoTaskEntity { fundAccount: 'A04' stockAcc: 'S04' algoTaskNo: 9 kalOrderNo: 'K9' } }")
        << 1 << EVT_ALGO_TASK_UPDATED
        << QVariantMap { { KEY_FUND_ACCOUNT, "A04" }, { KEY_STOCK_ACCOUNT, "S04" }, { KEY_ALGO_TASK_NO, 9 } }
        << Check([] { QCOMPARE(recorder().last(EVT_ALGO_TASK_UPDATED).source, QStringLiteral("A04")); });
    // The seeded task and the pushed one agree in every field, so the push is no change and no
    // event goes out.
    QTest::newRow("task push equal to the stored task posts nothing")
        << Check([] { store()->AddKalAlgTask(task("A05", 10, 0)); })
        << push("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: AlgoTaskEntityPush "
                "AlgoTaskEntity { fundAccount: 'A05' algoTaskNo: 10 } }")
        << 0 << QString() << QVariantMap() << none;
    // Without an account the task could not be filed under anyone, so it is neither stored nor
    // announced.
    QTest::newRow("task push naming no account is dropped")
        << none
        << push("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: AlgoTaskEntityPush "
                "AlgoTaskEntity { } }")
        << 0 << QString() << QVariantMap() << Check([] { QCOMPARE(tasksOf(QString()).size(), 0); });
    // Task 1 is already stored unchanged, so of the two returned tasks just number 2 is announced.
    // One event and the reply make the expected count of 2.
    QTest::newRow("task query announces only new tasks, then the reply")
        << Check([] { store()->AddKalAlgTask(task("A06", 1, 0)); })
        << ask(3405,
               "MessageType: QueryAlgoTaskResponseMsg QueryAlgoTaskResponse { responseParams { fundAccount: 'A06' } "
               "recordNum: 2 lastIndex: 2 innerAlgoTaskResponse { fundAccount: 'A06' algoTaskNo: 1 } "
               "innerAlgoTaskResponse { fundAccount: 'A06' algoTaskNo: 2 algoTaskName: 'vwap' } }",
               sendQuery)
        << 2 << MSG_ALGO_TASK_QUERY_REPLY << QVariantMap { { KEY_ALGO_RECORD_NUM, 2 }, { KEY_LAST_INDEX, qint64(2) } }
        << Check([] {
               const Posted event = recorder().last(EVT_ALGO_TASK_UPDATED);
               QCOMPARE(event.payload.value(KEY_ALGO_TASK_NO).toInt(), 2);
               // The event of a query carries error code 1 although the query succeeded; receivers
               // must not read it as a failure of the request.
               QCOMPARE(event.payload.value(KEY_ERROR_CODE).toInt(), 1);
               QCOMPARE(tasksOf("A06").size(), 2);
           });
    QTest::newRow("task query without tasks posts only the reply")
        << none
        << ask(3405,
               "MessageType: QueryAlgoTaskResponseMsg QueryAlgoTaskResponse { responseParams { fundAccount: 'A07' } }",
               sendQuery)
        << 1 << MSG_ALGO_TASK_QUERY_REPLY << QVariantMap { { KEY_ALGO_RECORD_NUM, 0 } } << none;
    // Leaves two strategies in the store, which the next two rows rely on. Moving or removing this
    // row changes what they find.
    QTest::newRow("strategy reply replaces the catalogue")
        << none
        << ask(3411,
               "MessageType: QueryAlgoStrategyTypeResponseMsg QueryAlgoStrategyTypeResponse { AlgoStrategyType { "
               "Code: 'TWAP' } AlgoStrategyType { Code: 'VWAP' } }",
               sendStrategies)
        << 1 << MSG_ALGO_STRATEGY_TYPE_REPLY
        << QVariantMap { { KEY_ALGO_RECORD_NUM, 2 }, { KEY_ERROR_CODE, qint64(0) } } << Check([] {
               QCOMPARE(strategyCount(), 2);
               const auto list = recorder()
                                     .last(MSG_ALGO_STRATEGY_TYPE_REPLY)
                                     .payload.value(KEY_ALGO_RECORD)
                                     .value<QList<TSAlgoStrategyTypeField>>();
               QCOMPARE(list.size(), 2);
           });
    // The reply does bring a strategy, but with return code 3 its list counts as incomplete. The
    // error is posted and the two strategies of the row before stay.
    QTest::newRow("strategy reply with an error keeps the catalogue")
        << none
        << ask(3411,
               "MessageType: QueryAlgoStrategyTypeResponseMsg QueryAlgoStrategyTypeResponse { RetCode: 3 "
               "RetErrorInfo: 'partial' AlgoStrategyType { Code: 'POV' } }",
               sendStrategies)
        << 1 << MSG_ALGO_STRATEGY_TYPE_REPLY
        << QVariantMap { { KEY_ERROR_CODE, qint64(3) }, { KEY_ERROR_MESSAGE, "partial" } }
        << Check([] { QCOMPARE(strategyCount(), 2); });
    // An empty answer without an error is posted with count 0, yet it does not wipe the catalogue
    // either.
    QTest::newRow("empty strategy reply keeps the catalogue and posts count 0")
        << none
        << ask(3411, "MessageType: QueryAlgoStrategyTypeResponseMsg QueryAlgoStrategyTypeResponse { }", sendStrategies)
        << 1 << MSG_ALGO_STRATEGY_TYPE_REPLY << QVariantMap { { KEY_ALGO_RECORD_NUM, 0 } }
        << Check([] { QCOMPARE(strategyCount(), 2); });
}

// Fetches the columns by name and type, which must match replies_data(), and leaves the running
// and comparing to runRow().
void tst_VexBizLogicAlgo::replies()
{
    QFETCH(Check, seed);
    QFETCH(Action, act);
    QFETCH(int, count);
    QFETCH(QString, type);
    QFETCH(QVariantMap, expect);
    QFETCH(Check, check);
    runRow(recorder(), seed, act, count, type, expect, check);
}

// Two rejected creations on one account must not share a placeholder, or the second would
// overwrite the first. Each new placeholder is one lower than the last, for example -1 and then
// -2.
void tst_VexBizLogicAlgo::placeholdersStepDown()
{
    Session &session = Session::instance();
    const char *rejected = "MessageType: AlgoTaskResponseMsg AlgoTaskResponse { responseParams { fundAccount: 'A08' "
                           "errorCode: 1 } }";
    for (int i = 0; i < 2; ++i) {
        // The answer has to be prepared before the request goes out. The fence then waits until
        // the reply has been handled, so the two rejections are processed one after the other.
        session.answer(3401, envelope(rejected));
        session.logic()->sendAlgoTaskReq(TSAlgoTaskField {});
        QVERIFY(session.fence(recorder()));
    }
    QStringList numbers = store()->GetKalAlgoTaskIdsByAccount(QString(), "A08");
    QCOMPARE(numbers.size(), 2);
    // Sorts by numeric value, highest first, since the store's order is not relied on and
    // comparing the texts would misplace negative numbers. The last entry must then be the first
    // minus one.
    std::sort(numbers.begin(), numbers.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    QVERIFY(numbers.first().toInt() < 0);
    QCOMPARE(numbers.last().toInt(), numbers.first().toInt() - 1);
}

// Each reply brings one task, as a query read page by page does. The second page must add task 32
// beside task 31 rather than replace the account's list.
void tst_VexBizLogicAlgo::taskQueryPagesAccumulate()
{
    Session &session = Session::instance();
    session.answer(3405,
        envelope("MessageType: QueryAlgoTaskResponseMsg QueryAlgoTaskResponse { responseParams { fundAccount: 'A09' } "
                 "recordNum: 1 lastIndex: 1 innerAlgoTaskResponse { fundAccount: 'A09' algoTaskNo: 31 } }"));
    session.logic()->sendQueryAlgoTaskReq(TSQueryAlgoTaskField {});
    QVERIFY(session.fence(recorder()));
    // Sets a new answer for the same message number. The fence above has already seen the first
    // page through, so the pages cannot be mixed up.
    session.answer(3405,
        envelope("MessageType: QueryAlgoTaskResponseMsg QueryAlgoTaskResponse { responseParams { fundAccount: 'A09' } "
                 "recordNum: 1 lastIndex: 2 innerAlgoTaskResponse { fundAccount: 'A09' algoTaskNo: 32 } }"));
    session.logic()->sendQueryAlgoTaskReq(TSQueryAlgoTaskField {});
    QVERIFY(session.fence(recorder()));
    QCOMPARE(tasksOf("A09").size(), 2);
    // The posted index is the one of the latest page, 2, which tells a reader where the next page
    // would continue.
    QCOMPARE(recorder().last(MSG_ALGO_TASK_QUERY_REPLY).payload.value(KEY_LAST_INDEX).toLongLong(), 2);
}

QTEST_GUILESS_MAIN(tst_VexBizLogicAlgo)
#include "tst_vexbizlogicalgo.moc"
