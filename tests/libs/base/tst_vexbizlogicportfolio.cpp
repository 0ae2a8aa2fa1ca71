#include "ReplyHarness.h"

using namespace replytest;

// Blocking request of one kind: sends, waits for the answer and hands back its result code and text.
using Blocking = std::function<QPair<qint64, QString>(VexBizLogic *)>;
Q_DECLARE_METATYPE(Blocking)

namespace {

template <typename Reply> QPair<qint64, QString> result(const Reply &reply)
{
    const qint64 code = reply.RetCode;
    return { code, textOf(reply.RetErrorInfo) };
}

Action instance(int operation, const char *reply)
{
    return [=](Session &s) {
        s.answer(operation == 0 ? 3220 : 3222, envelope(reply));
        TSPortfolioInstanceParamField param {};
        s.logic()->sendPortfolioInstanceManagerReq(param, static_cast<TSProtfolioOperaterEnum>(operation));
    };
}

} // namespace

class tst_VexBizLogicPortfolio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void instanceReplies_data();
    void instanceReplies();
    void blockingReplies_data();
    void blockingReplies();
    void queryListsAreCopied();
    void replyNobodyWaitsForIsNotTakenLater();
};

void tst_VexBizLogicPortfolio::initTestCase()
{
    QVERIFY2(openFamily(QStringList {
                 MSG_PORTFOLIO_INSTANCE_ADD_REPLY, MSG_PORTFOLIO_INSTANCE_UPDATE_REPLY, MSG_TRANSFER_QUERY_REPLY }),
        "the session did not connect to the loopback gateway");
    Session::instance().logic()->SetTimeoutSeconds(5);
}

void tst_VexBizLogicPortfolio::cleanupTestCase()
{
    closeFamily();
}

void tst_VexBizLogicPortfolio::instanceReplies_data()
{
    QTest::addColumn<Action>("act");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("expect");

    QTest::newRow("created instance: code 0 and the first of two ids")
        << instance(0,
               "MessageType: PortfolioInstanceReplyAddMsg PortfolioInstanceReply { instanceId: 'I1' "
               "instanceId: 'I2' }")
        << MSG_PORTFOLIO_INSTANCE_ADD_REPLY
        << QVariantMap { { KEY_ERROR_CODE, quint64(0) }, { KEY_INSTANCE_ID, "I1" } };
    QTest::newRow("refused instance: the gateway's code and no id") << instance(0,
        "MessageType: PortfolioInstanceReplyAddMsg PortfolioInstanceReply { RetCode: 5 RetErrorInfo: "
        "'no basket' }") << MSG_PORTFOLIO_INSTANCE_ADD_REPLY
                                                                    << QVariantMap { { KEY_ERROR_CODE, quint64(5) },
                                                                           { KEY_INSTANCE_ID, QString() },
                                                                           { KEY_ERROR_MESSAGE, "no basket" } };
    QTest::newRow("add reply without a body is no success")
        << instance(0, "MessageType: PortfolioInstanceReplyAddMsg PortfolioInstanceReply { }")
        << MSG_PORTFOLIO_INSTANCE_ADD_REPLY
        << QVariantMap { { KEY_ERROR_CODE, quint64(-1) }, { KEY_INSTANCE_ID, QString() } };
    QTest::newRow("update reply code -1 travels as its unsigned value")
        << instance(1, "MessageType: PortfolioInstanceReplyUpdateMsg PortfolioReply { RetCode: -1 }")
        << MSG_PORTFOLIO_INSTANCE_UPDATE_REPLY << QVariantMap { { KEY_ERROR_CODE, quint64(-1) } };
    QTest::newRow("update reply code 0") << instance(
        1, "MessageType: PortfolioInstanceReplyUpdateMsg PortfolioReply { }")
                                         << MSG_PORTFOLIO_INSTANCE_UPDATE_REPLY
                                         << QVariantMap { { KEY_ERROR_CODE, quint64(0) } };
}

void tst_VexBizLogicPortfolio::instanceReplies()
{
    QFETCH(Action, act);
    QFETCH(QString, type);
    QFETCH(QVariantMap, expect);
    runRow(
        recorder(), [] {}, act, 1, type, expect,
        [this] {
            const QList<Posted> posted = recorder().all();
            QCOMPARE(posted.first().source, QString());
            QCOMPARE(posted.first().payload.value(KEY_ERROR_CODE).userType(), int(QMetaType::ULongLong));
        });
}

void tst_VexBizLogicPortfolio::blockingReplies_data()
{
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Blocking>("call");

    const auto info = [](void (VexBizLogic::*op)(const TSPortfolioInfoParamField &, TSPMReply &)) {
        return Blocking([op](VexBizLogic *logic) {
            TSPMReply reply {};
            (logic->*op)(TSPortfolioInfoParamField {}, reply);
            return result(reply);
        });
    };
    const auto detail = [](void (VexBizLogic::*op)(TSPortfolioDetailParamField &, TSPMReply &)) {
        return Blocking([op](VexBizLogic *logic) {
            TSPMReply reply {};
            TSPortfolioDetailParamField param {};
            (logic->*op)(param, reply);
            return result(reply);
        });
    };
    QTest::newRow("add info") << 3202
                              << QByteArray("MessageType: PortfolioInfoReplyAddMsg PortfolioReply { RetCode: 7 "
                                            "RetErrorInfo: 'add' }")
                              << info(&VexBizLogic::addPortfolioInfo);
    QTest::newRow("update info") << 3204
                                 << QByteArray("MessageType: PortfolioInfoReplyUpdateMsg PortfolioReply { RetCode: 8 "
                                               "RetErrorInfo: 'update' }")
                                 << info(&VexBizLogic::updatePortfolioInfo);
    QTest::newRow("delete info") << 3206
                                 << QByteArray("MessageType: PortfolioInfoReplyDelMsg PortfolioReply { RetCode: 9 "
                                               "RetErrorInfo: 'delete' }")
                                 << info(&VexBizLogic::delPortfolioInfo);
    QTest::newRow("add detail") << 3212
                                << QByteArray("MessageType: PortfolioDetailReplyAddMsg PortfolioReply { RetCode: 10 "
                                              "RetErrorInfo: 'add detail' }")
                                << detail(&VexBizLogic::addPortfolioDetail);
    QTest::newRow("update detail") << 3214
                                   << QByteArray("MessageType: PortfolioDetailReplyUpdateMsg PortfolioReply { RetCode: "
                                                 "11 RetErrorInfo: 'update detail' }")
                                   << detail(&VexBizLogic::updatePortfolioDetail);
    QTest::newRow("delete detail") << 3216
                                   << QByteArray("MessageType: PortfolioDetailReplyDelMsg PortfolioReply { RetCode: 12 "
                                                 "RetErrorInfo: 'delete detail' }")
                                   << detail(&VexBizLogic::delPortfolioDetail);
}

void tst_VexBizLogicPortfolio::blockingReplies()
{
    QFETCH(int, requestType);
    QFETCH(QByteArray, reply);
    QFETCH(Blocking, call);
    const KalMessage message = envelope(reply.constData());
    Session::instance().answer(requestType, message);
    const QPair<qint64, QString> answer = call(Session::instance().logic());
    QCOMPARE(answer.first, qint64(message.portfolioreply().retcode()));
    QCOMPARE(answer.second, QString::fromStdString(message.portfolioreply().reterrorinfo()));
}

void tst_VexBizLogicPortfolio::queryListsAreCopied()
{
    Session &session = Session::instance();
    VexBizLogic *logic = session.logic();

    session.answer(3208,
        envelope("MessageType: PortfolioInfoReplyQueryMsg PortfolioInfoReply { portfolioInfo { PortfolioId: 'P1' } "
                 "portfolioInfo { PortfolioId: 'P2' } }"));
    TSPortfolioInfoReplyField infos {};
    logic->queryPortfolioInfo(TSPortfolioInfoParamField {}, infos);
    QCOMPARE(int(infos.count), 2);
    QVERIFY(infos.portfolioInfo);
    QCOMPARE(textOf(infos.portfolioInfo[1].PortfolioId), QStringLiteral("P2"));

    session.answer(3208, envelope("MessageType: PortfolioInfoReplyQueryMsg PortfolioInfoReply { }"));
    TSPortfolioInfoReplyField empty {};
    logic->queryPortfolioInfo(TSPortfolioInfoParamField {}, empty);
    QCOMPARE(int(empty.count), 0);
    // The list handed out before stays readable after a later reply replaced the stored copy.
    QCOMPARE(textOf(infos.portfolioInfo[0].PortfolioId), QStringLiteral("P1"));

    session.answer(3218,
        envelope("MessageType: PortfolioDetailReplyQueryMsg PortfolioDetailReply { portfolioDetail { SecurityId: "
                 "'600000' qty: 100 } }"));
    TSPortfolioDetailReplyField details {};
    TSPortfolioDetailParamField detailParam {};
    logic->queryPortfolioDetail(detailParam, details);
    QCOMPARE(int(details.count), 1);
    QCOMPARE(textOf(details.portfolioDetail[0].SecurityId), QStringLiteral("600000"));

    session.answer(3224,
        envelope("MessageType: PortfolioInstanceReplyQueryMsg PortfolioInstanceReply { portfolioInstance { "
                 "portfolioInstanceId: 'I1' PortfolioInstanceDetail { securityId: 'a' } PortfolioInstanceDetail { "
                 "securityId: 'b' } PortfolioInstanceDetail { securityId: 'c' } } portfolioInstance { "
                 "portfolioInstanceId: 'I2' } instanceId: 'I1' }"));
    TSPortfolioInstanceReplyField instances {};
    TSPortfolioInstanceParamField instanceParam {};
    logic->queryPortfolioInstance(instanceParam, instances);
    QCOMPARE(int(instances.portfolioInstanceCount), 2);
    QCOMPARE(int(instances.portfolioInstance[0].count), 3);
    QCOMPARE(textOf(instances.portfolioInstance[0].PortfolioInstanceDetail[2].securityId), QStringLiteral("c"));
    QCOMPARE(int(instances.portfolioInstance[1].count), 0);
    QVERIFY(!instances.portfolioInstance[1].PortfolioInstanceDetail);
    QCOMPARE(int(instances.instanceIdCount), 1);
    QCOMPARE(textOf(instances.instanceId[0]), QStringLiteral("I1"));

    VexBizLogic::releaseLists(infos);
    VexBizLogic::releaseLists(empty);
    VexBizLogic::releaseLists(details);
    VexBizLogic::releaseLists(instances);
}

void tst_VexBizLogicPortfolio::replyNobodyWaitsForIsNotTakenLater()
{
    Session &session = Session::instance();
    session.gateway().send(envelope("MessageType: PortfolioInfoReplyAddMsg PortfolioReply { RetCode: 99 }"));
    QVERIFY(session.fence(recorder()));
    session.answer(3202, envelope("MessageType: PortfolioInfoReplyAddMsg PortfolioReply { RetCode: 0 }"));
    TSPMReply reply {};
    session.logic()->addPortfolioInfo(TSPortfolioInfoParamField {}, reply);
    const qint64 code = reply.RetCode;
    QCOMPARE(code, qint64(0));
}

QTEST_GUILESS_MAIN(tst_VexBizLogicPortfolio)
#include "tst_vexbizlogicportfolio.moc"
