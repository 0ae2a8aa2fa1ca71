#include "FrozenTradeLink.h"
#include "KalDataInit.h"
#include "SessionFixture.h"
#include "VexReplyChecks.h"

#include <QTimer>
#include <QtTest>

#include <functional>
#include <thread>
#include <vector>

// Requests the transport drops on a live link (FrozenTradeLink.h): the loopback gateway keeps the connection but
// reads nothing, so that every request behind the one waiting to go out is dropped. Nothing may leave the session as
// an exception (from a slot or a sender thread that would end the terminal); a request the session refuses on a down
// link is refused the same way, with what happened, and none passes for sent.
namespace {

const char kSpot[] = "100200300400";
const char kCredit[] = "988000000001";
// A spot account whose counter takes new-issue subscriptions.
const char kIpo[] = "100200300455";
const char kDay[] = "100200300466";

template <typename Record> std::function<void()> zeroSend(void (VexBizLogic::*send)(const Record &))
{
    return [send] {
        Record record {};
        (VexBizLogic::GetInstance()->*send)(record);
    };
}

// The new-issue requests go out only for an account that may subscribe.
template <typename Record> std::function<void()> ipoSend(void (VexBizLogic::*send)(const Record &))
{
    return [send] {
        Record record {};
        setText(record.requestParams.fundAccount, kIpo);
        (VexBizLogic::GetInstance()->*send)(record);
    };
}

template <typename Record>
std::function<void()> portfolioSend(void (VexBizLogic::*send)(const Record &, TSProtfolioOperaterEnum))
{
    return [send] {
        Record record {};
        (VexBizLogic::GetInstance()->*send)(record, TSProtfolioOperaterEnum(3));
    };
}

// The requests the session does not answer itself: dropped as on a down link.
const std::vector<std::pair<const char *, std::function<void()>>> &quietSenders()
{
    using S = VexBizLogic;
    static const std::vector<std::pair<const char *, std::function<void()>>> senders {
        { "login", zeroSend(&S::sendLoginReq) },
        { "logout", zeroSend(&S::sendLogoutReq) },
        { "heartbeat", zeroSend(&S::sendBizHeartBeatReq) },
        { "function list", zeroSend(&S::sendFuncListReq) },
        { "trading user update", zeroSend(&S::sendTradingUserInfoUpdateReq) },
        { "fund account login", zeroSend(&S::sendFundAccLoginReq) },
        { "fund account password check", zeroSend(&S::sendValidateFundAccPwdReq) },
        { "strategy api config", zeroSend(&S::sendQueryStrategyApiConfigReq) },
        { "new share matching numbers", ipoSend(&S::sendNewSharesMatchingNoReq) },
        { "new share winning lots", ipoSend(&S::sendNewSharesWinningLotReq) },
        { "new share info", ipoSend(&S::sendNewSharesInfoReq) },
        { "new share quota", ipoSend(&S::sendNewSharesPurchaseQuotaReq) },
        { "security info", zeroSend(&S::sendMDCSecurityInfo) },
        { "maximum order quantity", zeroSend(&S::sendQueryMaxOrderQtyReq) },
        { "balance", zeroSend(&S::sendBalanceQryReq) },
        { "fund assets", zeroSend(&S::sendFundAssetsQryReq) },
        { "credit balance", zeroSend(&S::sendQueryCreditBalanceReq) },
        { "positions", zeroSend(&S::sendQueryStockReq) },
        { "orders", zeroSend(&S::sendQueryEntrustReq) },
        { "executions", zeroSend(&S::sendQueryExecutionReq) },
        { "counter orders", zeroSend(&S::sendQueryCounterEntrustReq) },
        { "credit cash positions", zeroSend(&S::sendQueryCreditCashStockReq) },
        { "credit subjects", zeroSend(&S::sendQueryCreditSubjectsReq) },
        { "customer credit", zeroSend(&S::sendQueryCustCreditInfoReq) },
        { "credit contracts", zeroSend(&S::sendQueryCreditContractInfoReq) },
        { "lending limits", zeroSend(&S::sendQueryMarginSecuritiesLendingMinLimitInfoReq) },
        { "account relations", zeroSend(&S::sendQueryFundAccRelationReq) },
        { "algo tasks", zeroSend(&S::sendQueryAlgoTaskReq) },
        { "algo strategy types", zeroSend(&S::sendQueryAlgoStrategyTypeReq) },
        { "portfolio info", portfolioSend(&S::sendPortfolioInfoManagerReq) },
        { "portfolio detail", portfolioSend(&S::sendPortfolioDetailManagerReq) },
        { "portfolio instance", portfolioSend(&S::sendPortfolioInstanceManagerReq) },
        { "customer banks", zeroSend(&S::sendBankSecTransferCustBankQueryReq) },
        { "transfer history", zeroSend(&S::sendTransferQueryReq) },
    };
    return senders;
}

} // namespace

class TestBizLogicDrops : public QObject
{
    Q_OBJECT

    GatewaySession m_net;
    BusRecorder m_bus { { MSG_OMS_ENTRUST_REPLY, MSG_CREDIT_ENTRUST_REPLY, MSG_OMS_CANCEL_REPLY,
                            MSG_CREDIT_CANCEL_REPLY, MSG_ALGO_TASK_REPLY, MSG_ALGO_OPERATE_REPLY, MSG_TRANSFER_REPLY,
                            MSG_BANK_TRANSFER_REPLY, MSG_BANK_TRANSFER_QUERY_REPLY, MSG_NEW_SHARES_PURCHASE_REPLY },
        {} };
    quint64 m_drops = 0;
    int m_fills = 0;

    VexBizLogic *session() { return VexBizLogic::GetInstance(); }

    // Runs send as a desk would: in a slot of the event loop, or on a sender thread of its own (as the file-order
    // sender does). Returns whether the session told it as handed over.
    bool sendFrom(const QString &from, const std::function<void()> &send)
    {
        bool handedOver = true;
        if (from == QLatin1String("thread")) {
            std::thread sender([&] { handedOver = VexBizLogic::handsOver(send); });
            sender.join();
            return handedOver;
        }
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            handedOver = VexBizLogic::handsOver(send);
            ran = true;
        });
        [&] { QTRY_VERIFY(ran); }();
        return handedOver;
    }

    static void addFroms(const char *name)
    {
        for (const char *from : { "slot", "thread" })
            QTest::newRow(qPrintable(QStringLiteral("%1 from a %2").arg(QLatin1String(name), QLatin1String(from))))
                << QString::fromLatin1(name) << QString::fromLatin1(from);
    }

private slots:
    void initTestCase()
    {
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->AddFundAccount(fundAccount(kSpot, "0"));
        store->AddFundAccount(fundAccount(kCredit, "7"));
        TSFundAccountField ipo = fundAccount(kIpo, "0");
        ipo.counterType = static_cast<TSCounterTypeEnum>(5);
        store->AddFundAccount(ipo);
        QVERIFY(m_net.start(session()));
        m_drops = session()->linkDrops();

        // The first request dropped waits for the transport's send wait; the later ones find the stall and drop at
        // once.
        m_fills = vextest::freezeTradeLink(m_net.gateway);
        QVERIFY(session()->isTradeLinkUp());
    }

    void init() { m_bus.clear(); }

    // Each is answered at once on its usual reply as a refusal that says what happened, and none counts as handed
    // over, so no desk tells it as sent beside its refusal.
    void refusedRequestDroppedIsRefused_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("from");
        for (const char *request : { "spot order", "credit order", "cancel", "algo task", "algo operation",
                 "fund transfer", "bank transfer", "bank transfer history", "new share subscription" })
            addFroms(request);
    }

    void refusedRequestDroppedIsRefused()
    {
        QFETCH(QString, request);
        QFETCH(QString, from);

        static int rows = 0;
        const QByteArray seqId = QByteArray("ND") + QByteArray::number(++rows);
        const QString account = QString::fromLatin1(request == QLatin1String("credit order") ? kCredit
                : request == QLatin1String("new share subscription")                         ? kIpo
                                                                                             : kSpot);
        const auto common = [&](TSCommonRequestParamsField &params) {
            setText(params.fundAccount, account.toLatin1().constData());
            setText(params.clientSeqId, seqId.constData());
        };
        QString replyType;
        QString what;
        std::function<void()> send;
        if (request.endsWith(QLatin1String("order"))) {
            replyType = request == QLatin1String("credit order") ? MSG_CREDIT_ENTRUST_REPLY : MSG_OMS_ENTRUST_REPLY;
            what = QStringLiteral("委托");
            send = [&] {
                TSSingleEntrustField order {};
                common(order.requestParams);
                setText(order.securityCode, "600000");
                setText(order.kalOrderNo, "K9");
                order.entrustQuantity = 100;
                session()->sendEntrustReq(order);
            };
        } else if (request == QLatin1String("cancel")) {
            replyType = MSG_OMS_CANCEL_REPLY;
            what = QStringLiteral("撤单");
            send = [&] {
                TSSingleCancellationField cancel {};
                common(cancel.requestParams);
                setText(cancel.origEntrustNo, "E1");
                session()->sendSingleCancellationReq(cancel);
            };
        } else if (request == QLatin1String("algo task")) {
            replyType = MSG_ALGO_TASK_REPLY;
            what = QStringLiteral("算法任务");
            send = [&] {
                TSAlgoTaskField task {};
                common(task.requestParams);
                setText(task.securityCode, "600000");
                setText(task.kalOrderNo, "A9");
                session()->sendAlgoTaskReq(task);
            };
        } else if (request == QLatin1String("algo operation")) {
            replyType = MSG_ALGO_OPERATE_REPLY;
            what = QStringLiteral("算法指令");
            send = [&] {
                TSAlgoOperateFiled operation {};
                common(operation.requestParams);
                operation.algoTaskNo = 7;
                session()->sendAlgoOperateReq(operation);
            };
        } else if (request == QLatin1String("fund transfer")) {
            replyType = MSG_TRANSFER_REPLY;
            what = QStringLiteral("资金调拨");
            send = [&] {
                TSTransferReqField transfer {};
                common(transfer.requestParams);
                transfer.transferAmount = 1000;
                session()->sendTransferReq(transfer);
            };
        } else if (request == QLatin1String("bank transfer")) {
            replyType = MSG_BANK_TRANSFER_REPLY;
            what = QStringLiteral("银证转账");
            send = [&] {
                TSBankSecTransferReqField transfer {};
                common(transfer.requestParams);
                transfer.transferAmount = 1000;
                session()->sendBankSecTransferReq(transfer);
            };
        } else if (request == QLatin1String("bank transfer history")) {
            replyType = MSG_BANK_TRANSFER_QUERY_REPLY;
            what = QStringLiteral("转账流水查询");
            send = [&] {
                TSBankSecTransferQueryReqField query {};
                common(query.requestParams);
                session()->sendBankSecTransferQueryReq(query);
            };
        } else {
            replyType = MSG_NEW_SHARES_PURCHASE_REPLY;
            what = QStringLiteral("申购");
            send = [&] {
                TSNewSharesPurchaseField purchase {};
                common(purchase.requestParams);
                purchase.marketCode = TSMarketCodeEnum(101);
                setText(purchase.securityCode, "732009");
                setText(purchase.kalOrderNo, seqId.constData());
                purchase.entrustQuantity = 1000;
                purchase.entrustPrice = 9.5;
                session()->sendNewSharesPurchaseReq(purchase);
            };
        }

        QVERIFY(!sendFrom(from, send));
        QList<BusPost> replies;
        QTRY_VERIFY(
            [&] {
                replies = m_bus.posts(replyType);
                return !replies.isEmpty();
            }());
        QCOMPARE(replies.size(), 1);
        const QVariantMap &reply = replies.first().data;
        // The bank transfer reply names its request by the message's source.
        QCOMPARE(reply.value(KEY_CLIENT_SEQ_ID, replies.first().source).toString(), QString::fromLatin1(seqId));
        QCOMPARE(reply.value(KEY_ERROR_CODE).toInt(), -1);
        QCOMPARE(reply.value(KEY_ERROR_MESSAGE).toString(),
            QStringLiteral("未发送：交易网关未及时接收数据，%1未发送").arg(what));
        if (request.endsWith(QLatin1String("order")))
            QCOMPARE(reply.value(KEY_ORDER_STATUS).toInt(), int(TSOrderStatus_REJECTED));
        QVERIFY(session()->isTradeLinkUp());
    }

    // Every other request is dropped as on a down link: logged, never thrown, and not told as handed over.
    void otherRequestDroppedIsLetGo_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("from");
        for (const auto &sender : quietSenders())
            addFroms(sender.first);
    }

    void otherRequestDroppedIsLetGo()
    {
        QFETCH(QString, request);
        QFETCH(QString, from);
        for (const auto &sender : quietSenders()) {
            if (request == QLatin1String(sender.first)) {
                QVERIFY(!sendFrom(from, sender.second));
                QVERIFY(session()->isTradeLinkUp());
                return;
            }
        }
        QFAIL("no such sender");
    }

    // A blocking request dropped ends at once with a refusal that says what happened, in the trader's words, and
    // is not told as handed over.
    void blockingRequestDroppedSaysWhatHappened()
    {
        TSQueryFuncListField request {};
        TSQueryFuncListReplyField reply {};
        QVERIFY(!VexBizLogic::handsOver([&] { session()->FuncListReq(request, reply); }));
        QCOMPARE(reply.RetCode, -1);
        QCOMPARE(QString::fromUtf8(reply.RetErrorInfo), vexbase::notSentText(QStringLiteral("请求")));
        QCOMPARE(reply.Funcs, nullptr);
        QVERIFY(session()->isTradeLinkUp());
    }

    // A page of the day's read that was dropped gets no answer: the account is due again, so that its next login
    // reads the day anew instead of skipping an account it takes for read.
    void droppedDayReadPageLeavesTheAccountDue()
    {
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->AddFundAccount(fundAccount(kDay, "0"));
        store->setFundAccountLoginStatus(QString::fromLatin1(kDay), true, QStringLiteral("ok"));
        KalDataInit *worker = KalDataInit::GetInstance();
        worker->kalFundAccountInit(QString::fromLatin1(kDay)); // every query of it dropped
        QVERIFY(!worker->dayRead(QString::fromLatin1(kDay)));

        // The gateway reads again and answers each page of the account empty, which ends its read.
        for (int type : { int(pb::QueryEntrustRequestMsg), int(pb::QueryExecutionRequestMsg) }) {
            m_net.gateway.setScript(type, [](const vextest::KalMessage &request) {
                vextest::KalMessage reply;
                if (request.messagetype() == pb::QueryEntrustRequestMsg) {
                    reply.set_messagetype(pb::QueryEntrustResponseMsg);
                    pb::CommonResponseParams *params = reply.mutable_queryentrustresponse()->mutable_responseparams();
                    params->set_clientseqid(request.queryentrustrequest().requestparams().clientseqid());
                    params->set_fundaccount(request.queryentrustrequest().requestparams().fundaccount());
                } else {
                    reply.set_messagetype(pb::QueryExecutionResponseMsg);
                    pb::CommonResponseParams *params = reply.mutable_queryexecutionresponse()->mutable_responseparams();
                    params->set_clientseqid(request.queryexecutionrequest().requestparams().clientseqid());
                    params->set_fundaccount(request.queryexecutionrequest().requestparams().fundaccount());
                }
                return std::optional<vextest::KalMessage>(reply);
            });
        }
        QVERIFY(vextest::thawTradeLink(m_net.gateway, m_fills));

        emit worker->fundAccountLogined(QString::fromLatin1(kDay));
        QTRY_VERIFY(worker->dayRead(QString::fromLatin1(kDay)));
        // Read on the same link: no drop of it made the account due.
        QCOMPARE(session()->linkDrops(), m_drops);
    }

    void cleanupTestCase()
    {
        m_net.gateway.peer().setReading(true);
        session()->shutdown();
    }
};

QTEST_GUILESS_MAIN(TestBizLogicDrops)
#include "tst_bizlogicdrops.moc"
