/*
 * Runs serialized protobuf envelopes through the client's receive path and checks the callback,
 * the plain C record and the item arrays that reach a recording callback object. Data-driven tests
 * build an envelope, feed it to CTradelinkImp::onRecData, feed a known reply behind it as a
 * sentinel, wait for that one and then inspect the recorded events. Further tests call the
 * handlers directly on the test thread, or cover size limits, blocking and throwing callbacks, and
 * release followed by a new init. One API instance and one recorder serve the whole run, so a test
 * that alters the API, the registered callback object, the hook or the site code has to put it
 * back.
 */
#include "CTradelinkImp.h"
#include "IHvComModule.h"
#include "RecordingSpi.h"
#include "ReplyHandlers.h"
#include "algo.pb.h"
#include "mgr/PortfolioManager.pb.h"
#include "trade.pb.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <functional>

using namespace com::halvanesec::trellon::plenwise::model;
namespace pm = com::halvanesec::trellon::PortfolioManager::protobuf;

using EnvelopeMaker = std::function<KalMessage()>;
using RecordCheck = std::function<void(const SpiEvent &)>;
// QFETCH and addColumn carry these function objects through QVariant, which needs the metatype
// declared at global scope before the first use below.
Q_DECLARE_METATYPE(EnvelopeMaker)
Q_DECLARE_METATYPE(RecordCheck)

namespace {

// Takes raw bytes, so that a test can send a body that no envelope would serialize to. The message
// struct borrows the buffer of body for the length of the call, and the memset keeps its remaining
// fields from holding stack garbage.
bool feed(const QByteArray &body)
{
    tagRecDataMessage message;
    std::memset(&message, 0, sizeof message);
    message.data = const_cast<char *>(body.constData());
    message.length = body.size();
    return CTradelinkImp::onRecData(message);
}

// The serialized bytes die when this returns, while the callback comes later on another thread, so
// onRecData has to be done with the buffer by then. The result says whether the frame was
// accepted, not whether a callback followed: several rows below expect true and no callback.
bool feed(const KalMessage &envelope, const vex::ReplyLimits &limits = vex::ReplyLimits())
{
    const std::string bytes = envelope.SerializeAsString();
    tagRecDataMessage message;
    std::memset(&message, 0, sizeof message);
    message.data = const_cast<char *>(bytes.data());
    message.length = int(bytes.size());
    return CTradelinkImp::onRecData(message, limits);
}

// Sets the type and leaves the body absent. Callers add a body through a mutable_ accessor, which
// creates it on first use, so typed() alone stands for a reply that arrived without one.
KalMessage typed(KalMessageType type)
{
    KalMessage e;
    e.set_messagetype(type);
    return e;
}

// Setting the kind creates the push part, but no entity inside it. That differs from
// typed(TrellonTransactionPushMsg), where the push part itself is absent.
KalMessage push(PushMessageType kind)
{
    KalMessage e = typed(TrellonTransactionPushMsg);
    e.mutable_trellontransactionpush()->set_messagetype(kind);
    return e;
}

// A sentinel after the envelope under test: FIFO order means that once it has arrived, anything the
// first one caused has arrived too.
const char kSentinel[] = "onSingleEntrustReply";

} // namespace

// The slots share the API and the recorder and run in declaration order. A failing QCOMPARE or
// QVERIFY returns from its function at once, so restoring shared state has to come before the
// checks wherever that is possible.
class tst_ReplyHandlers : public QObject
{
    Q_OBJECT

    std::unique_ptr<CTradelink> m_api;
    // Declared after m_api and therefore destroyed before it. The API holds a pointer to this
    // object, which is why cleanupTestCase() releases the API explicitly instead of leaving it to
    // the destructors.
    RecordingSpi m_spi;

private slots:
    // Runs once before the first test. The callback object is registered before init, so it is in
    // place before anything can be delivered. The tests hand their frames straight to onRecData
    // and do not need a server to answer at the address.
    void initTestCase()
    {
        m_api.reset(CTradelink::createTradeApi());
        m_api->registerSpi(&m_spi);
        m_api->init("127.0.0.1", 1, "");
    }
    // release() comes before reset(), so that callbacks have ended while both the API object and
    // the recorder still exist.
    void cleanupTestCase()
    {
        m_api->release();
        m_api.reset();
    }
    // Runs before each test function and before each data row. It drops recorded events, lets
    // blocked callbacks go and, with a null name, turns off the throwing left by
    // aThrowingCallbackDoesNotStopLaterOnes(). It does not touch the hook, so a test that sets one
    // has to remove it itself.
    void init()
    {
        m_spi.clear();
        m_spi.unblock();
        m_spi.throwIn(QString());
    }

    // Each row pairs a function that builds the envelope with the expected callback name and an
    // optional check of the record. A default-constructed RecordCheck() converts to false, and
    // replies() then compares the name alone.
    void replies_data()
    {
        QTest::addColumn<EnvelopeMaker>("make");
        QTest::addColumn<QString>("callback"); // empty: the envelope makes no callback
        // A check is a lambda, so a failing QCOMPARE inside it leaves the lambda and not the test
        // function. The failure is still recorded against the row.
        QTest::addColumn<RecordCheck>("check");

        // An empty page must still tell the caller where it stands: the paging index, the page
        // size and the filters of the query come back although count is 0. Enumerations are
        // translated on the way, so XSHG arrives as 101 and FILLED as 8.
        QTest::newRow("order query with an empty list keeps paging and echo") << EnvelopeMaker([] {
            KalMessage e = typed(QueryEntrustResponseMsg);
            auto *r = e.mutable_queryentrustresponse();
            r->mutable_pageparams()->set_index("42");
            r->mutable_pageparams()->set_number(20);
            r->mutable_pageparams()->set_returnnum(0);
            r->set_securitycode("600000");
            r->set_marketcode(XSHG);
            r->set_ordstatus(FILLED);
            return e;
        }) << "onQueryEntrustReply" << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSQueryEntrustReplyField>();
            QCOMPARE(int(r.count), 0);
            QVERIFY(ev.items.isEmpty());
            QCOMPARE(QByteArray(r.index), QByteArray("42"));
            QCOMPARE(int(r.number), 20);
            QCOMPARE(QByteArray(r.securityCode), QByteArray("600000"));
            QCOMPARE(int(r.marketCode), 101);
            QCOMPARE(int(r.ordStatus), 8);
        });

        // A nonzero error code does not suppress the list. Both the error and the two items reach
        // the callback, the items in the order they were added to the envelope.
        QTest::newRow("an error reply still carries its items in order") << EnvelopeMaker([] {
            KalMessage e = typed(QueryEntrustResponseMsg);
            auto *r = e.mutable_queryentrustresponse();
            r->mutable_responseparams()->set_errorcode(5);
            r->mutable_responseparams()->set_errormessage("partly failed");
            r->mutable_responseparams()->set_countertype(OST_CREDIT);
            r->add_innerentrustresponse()->set_entrustno("first");
            r->add_innerentrustresponse()->set_entrustno("second");
            return e;
        }) << "onQueryEntrustReply" << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSQueryEntrustReplyField>();
            QCOMPARE(int(r.responseParams.errorCode), 5);
            QCOMPARE(QByteArray(r.responseParams.errorMessage), QByteArray("partly failed"));
            QCOMPARE(int(r.responseParams.counterType), 6); // wire 7 is record 6
            QCOMPARE(ev.items.size(), 2);
            QCOMPARE(QByteArray(ev.item<TSEntrustEntityField>(0).entrustNo), QByteArray("first"));
            QCOMPARE(QByteArray(ev.item<TSEntrustEntityField>(1).entrustNo), QByteArray("second"));
        });

        // Compares the raw bytes of the whole struct, padding included, so the record has to be
        // zeroed as memory and not merely field by field. The same envelope serves as the sentinel
        // in the other tests.
        QTest::newRow("a reply without its body is an all-zero record")
            << EnvelopeMaker([] { return typed(EntrustResponseMsg); }) << "onSingleEntrustReply"
            << RecordCheck([](const SpiEvent &ev) {
                   QCOMPARE(ev.record, QByteArray(int(sizeof(TSSingleEntrustReplyField)), '\0'));
               });

        // The numbers on the wire and in the record are separate sets. Source 12 becomes 11, order
        // type 4 has no counterpart and becomes 0, status 8 stays 8, and the negative order
        // reference keeps its sign.
        QTest::newRow("order entry reply converts from the wire: ETF source 12 is 11") << EnvelopeMaker([] {
            KalMessage e = typed(EntrustResponseMsg);
            auto *r = e.mutable_entrustresponse();
            r->mutable_responseparams()->set_clientseqid("seq-9");
            r->set_entrustno("E-1");
            r->set_kalorderno("K-1");
            r->set_ordersource(static_cast<OrderSource>(12));
            r->set_ordertype(static_cast<OrderType>(4));
            r->set_ordstatus(static_cast<OrderStatus>(8));
            r->set_orderref(-7);
            return e;
        }) << "onSingleEntrustReply" << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSSingleEntrustReplyField>();
            QCOMPARE(QByteArray(r.responseParams.clientSeqId), QByteArray("seq-9"));
            QCOMPARE(QByteArray(r.entrustNo), QByteArray("E-1"));
            QCOMPARE(QByteArray(r.kalOrderNo), QByteArray("K-1"));
            QCOMPARE(int(r.orderSource), 11);
            QCOMPARE(int(r.orderType), 0);
            QCOMPARE(int(r.ordStatus), 8);
            QCOMPARE(qint64(r.OrderRef), qint64(-7));
        });
        // This reply uses the same body as the plain order query, so the message type decides the
        // callback. The flag is set to 1 on the wire to show that it is left out here, while the
        // order number beside it is still copied.
        QTest::newRow("counter-order query leaves externFlag 0") << EnvelopeMaker([] {
            KalMessage e = typed(QueryCounterEntrustResponseMessage);
            auto *item = e.mutable_queryentrustresponse()->add_innerentrustresponse();
            item->set_externflag(1);
            item->set_entrustno("x");
            return e;
        }) << "onQueryCounterEntrustReply" << RecordCheck([](const SpiEvent &ev) {
            QCOMPARE(ev.items.size(), 1);
            QCOMPARE(int(ev.item<TSEntrustEntityField>(0).externFlag), 0);
            QCOMPARE(QByteArray(ev.item<TSEntrustEntityField>(0).entrustNo), QByteArray("x"));
        });

        // Each of these characters takes 3 bytes in UTF-8. Ten of them, 30 bytes, are kept; an
        // eleventh would need 33. A cut at a plain byte count could end inside a character and
        // leave text that does not decode.
        QTest::newRow("text is cut at width - 1 on a character boundary") << EnvelopeMaker([] {
            KalMessage e = push(SharePush);
            e.mutable_trellontransactionpush()->mutable_shareentity()->set_securityname(
                QStringLiteral("中华人民共和国证券交易所名称").toStdString()); // 14 characters, 42 bytes
            return e;
        }) << "onSharePush" << RecordCheck([](const SpiEvent &ev) {
            QCOMPARE(
                QString::fromUtf8(ev.as<TSShareEntityField>().securityName), QStringLiteral("中华人民共和国证券交"));
        });

        // 77 and 55 have no entry in the conversion, and passing them through would give callers a
        // number outside the record's own set. They get 0 instead, and the push is still
        // delivered.
        QTest::newRow("unknown wire enumerations become 0") << EnvelopeMaker([] {
            KalMessage e = push(Entrust);
            auto *o = e.mutable_trellontransactionpush()->mutable_entrustentity();
            o->set_side(static_cast<Side>(77));
            o->set_marketcode(static_cast<MarketCode>(55));
            o->set_ordstatus(static_cast<OrderStatus>(5));
            return e;
        }) << "onEntrustPush" << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSEntrustEntityField>();
            QCOMPARE(int(r.side), 0);
            QCOMPARE(int(r.marketCode), 0);
        });

        // The order number is what decides: a deal number alone does not get the push delivered.
        // The empty callback name makes replies() expect the sentinel and nothing else.
        QTest::newRow("execution push without an order number is dropped") << EnvelopeMaker([] {
            KalMessage e = push(Execution);
            e.mutable_trellontransactionpush()->mutable_executionentity()->set_dealno("d1");
            return e;
        }) << "" << RecordCheck();
        QTest::newRow("execution push with an order number arrives") << EnvelopeMaker([] {
            KalMessage e = push(Execution);
            e.mutable_trellontransactionpush()->mutable_executionentity()->set_entrustno("E1");
            e.mutable_trellontransactionpush()->mutable_executionentity()->set_dealquantity(300);
            return e;
        }) << "onExecutionPush" << RecordCheck([](const SpiEvent &ev) {
            QCOMPARE(QByteArray(ev.as<TSExecutionEntityField>().entrustNo), QByteArray("E1"));
            QCOMPARE(double(ev.as<TSExecutionEntityField>().dealQuantity), 300.0);
        });
        // push() sets the kind but adds no fund entity, so the account is missing along with the
        // entity itself.
        QTest::newRow("fund push without an account is dropped")
            << EnvelopeMaker([] { return push(FundPush); }) << "" << RecordCheck();
        // Unlike the fund push above, this kind reaches its callback even with no entity set. Only
        // the callback name is compared here.
        QTest::newRow("push type 13 is the cash asset push")
            << EnvelopeMaker([] { return push(MarketAssetPush); }) << "onCashFundAssetPush" << RecordCheck();
        QTest::newRow("push type 14 is the credit balance push")
            << EnvelopeMaker([] { return push(CreditAssetPush); }) << "onCreditBalanceInfoPush" << RecordCheck();
        // The frame itself is accepted, since replies() requires feed() to return true. The drop
        // happens later, when the kind of push is looked at.
        QTest::newRow("push type 6 is dropped")
            << EnvelopeMaker([] { return push(static_cast<PushMessageType>(6)); }) << "" << RecordCheck();
        QTest::newRow("a push envelope without the push is dropped")
            << EnvelopeMaker([] { return typed(TrellonTransactionPushMsg); }) << "" << RecordCheck();

        // Sets the claimed number of tasks and the real length of the list independently, so that
        // the two can disagree. Tasks are numbered from 1, which lets a check tell which ones were
        // kept.
        auto algoQuery = [](int recordNum, int listed) {
            return EnvelopeMaker([=] {
                KalMessage e = typed(QueryAlgoTaskResponseMsg);
                e.mutable_queryalgotaskresponse()->set_recordnum(recordNum);
                for (int i = 0; i < listed; ++i)
                    e.mutable_queryalgotaskresponse()->add_inneralgotaskresponse()->set_algotaskno(i + 1);
                return e;
            });
        };
        // The smaller of the claimed and the listed number wins: of tasks 1 to 4 the first two are
        // delivered, so the item at index 1 carries task number 2.
        QTest::newRow("algo query with recordNum 2 of 4 delivers 2")
            << algoQuery(2, 4) << "onQueryAlgoTaskReply" << RecordCheck([](const SpiEvent &ev) {
                   QCOMPARE(int(ev.as<TSQueryAlgoTaskReplyField>().recordNum), 2);
                   QCOMPARE(ev.items.size(), 2);
                   QCOMPARE(int(ev.item<TSAlgoTaskEntityField>(1).algoTaskNo), 2);
               });
        // recordNum is lowered to the 3 tasks present, not passed on as received. A callback that
        // loops up to recordNum therefore stays inside the array.
        QTest::newRow("algo query claiming a million tasks delivers what the list holds")
            << algoQuery(1000000, 3) << "onQueryAlgoTaskReply" << RecordCheck([](const SpiEvent &ev) {
                   QCOMPARE(int(ev.as<TSQueryAlgoTaskReplyField>().recordNum), 3);
                   QCOMPARE(ev.items.size(), 3);
               });
        // With nothing to deliver the array pointer is null and not a pointer to zero elements,
        // although two tasks were on the wire.
        QTest::newRow("algo query with recordNum 0 has no array")
            << algoQuery(0, 2) << "onQueryAlgoTaskReply" << RecordCheck([](const SpiEvent &ev) {
                   QVERIFY(ev.as<TSQueryAlgoTaskReplyField>().innerAlgoTaskResponse == nullptr);
               });

        // A refused login carries no account or function list. Both counts have to be 0 and both
        // pointers null, so that a callback can test either one.
        QTest::newRow("failed login without lists") << EnvelopeMaker([] {
            KalMessage e = typed(LoginReplyMsg);
            e.mutable_loginreply()->set_retcode(1);
            e.mutable_loginreply()->set_reterrorinfo("bad password");
            return e;
        }) << "onLoginReply" << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSLoginReplyField>();
            QCOMPARE(qint64(r.RetCode), qint64(1));
            QCOMPARE(QByteArray(r.RetErrorInfo), QByteArray("bad password"));
            QCOMPARE(int(r.fundAccountCount), 0);
            QCOMPARE(int(r.funcListCount), 0);
            QVERIFY(r.fundAccounts == nullptr && r.funcList == nullptr);
        });
        // Reading the field as a C string yields exactly 127 of the 200 characters, which also
        // shows that a terminator follows the last one kept.
        QTest::newRow("user update reply keeps 127 bytes of its text") << EnvelopeMaker([] {
            KalMessage e = typed(TradingUserInfoUpdateReplyMsg);
            e.mutable_tradinguserinfoupdatereply()->set_retcode(-2);
            e.mutable_tradinguserinfoupdatereply()->set_reterrorinfo(std::string(200, 'e'));
            return e;
        }) << "onTradingUserInfoUpdateReply" << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSTradingUserInfoUpdateReplyField>();
            QCOMPARE(int(r.RetCode), -2);
            QCOMPARE(QByteArray(r.RetErrorInfo), QByteArray(127, 'e'));
        });
        // Searches the raw bytes of the record and of the account item, so a password copied into
        // any field would be found, not just one in the field meant for it. The lock date and the
        // account number show that the data around the passwords is still converted.
        QTest::newRow("login keeps no password, user's or accounts'") << EnvelopeMaker([] {
            KalMessage e = typed(LoginReplyMsg);
            e.mutable_loginreply()->mutable_userinfo()->set_password("userSecret");
            e.mutable_loginreply()->mutable_userinfo()->mutable_lockdate()->set_seconds(1700000000);
            auto *account = e.mutable_loginreply()->add_fundaccounts();
            account->set_fundaccount("A1");
            account->set_password("accountSecret");
            return e;
        }) << "onLoginReply" << RecordCheck([](const SpiEvent &ev) {
            QVERIFY(!ev.record.contains("userSecret"));
            QCOMPARE(qint64(ev.as<TSLoginReplyField>().UserInfo.LockDate), qint64(1700000000));
            QCOMPARE(ev.items.size(), 1);
            QCOMPARE(QByteArray(ev.item<TSFundAccountField>(0).FundAccount), QByteArray("A1"));
            QVERIFY(!ev.items.at(0).contains("accountSecret"));
        });

        // Several portfolio types share this one reply body. The rows below differ in the message
        // type alone, so they show that the type and not the content selects the callback.
        auto portfolio = [](KalMessageType type) {
            return EnvelopeMaker([=] {
                KalMessage e = typed(type);
                e.mutable_portfolioreply()->set_retcode(-3);
                return e;
            });
        };
        QTest::newRow("portfolio 3205 is an info update")
            << portfolio(PortfolioInfoReplyUpdateMsg) << "onPortfolioInfoReplyUpdate"
            << RecordCheck([](const SpiEvent &ev) { QCOMPARE(qint64(ev.as<TSPMReply>().RetCode), qint64(-3)); });
        QTest::newRow("portfolio 3223 is an instance update")
            << portfolio(PortfolioInstanceReplyUpdateMsg) << "onPortfolioInstanceReplyUpdate" << RecordCheck();
        // The type has a handler but makes no callback. missingCallbackObject() shows that the
        // same handler still reports an absent callback object.
        QTest::newRow("portfolio 3201 has no callback") << portfolio(PortfolioReplyMsg) << "" << RecordCheck();

        // The two instances get lists of different length, 3 and 2, so a count taken from the
        // wrong instance would show. Their order numbers, 30 to 32 and 20 to 21, do not overlap
        // either.
        QTest::newRow("instance query with nested lists and a long id") << EnvelopeMaker([] {
            KalMessage e = typed(PortfolioInstanceReplyQueryMsg);
            auto *r = e.mutable_portfolioinstancereply();
            for (int lines : { 3, 2 }) {
                auto *instance = r->add_portfolioinstance();
                for (int i = 0; i < lines; ++i)
                    instance->add_portfolioinstancedetail()->set_entrustno(lines * 10 + i);
            }
            r->add_instanceid(std::string(70, 'i'));
            return e;
        }) << "onPortfolioInstanceReplyQuery" << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSPortfolioInstanceReplyField>();
            QCOMPARE(int(r.portfolioInstanceCount), 2);
            QCOMPARE(int(r.instanceIdCount), 1);
            QCOMPARE(int(ev.item<TSPortfolioInstanceField>(0).count), 3);
            QCOMPARE(int(ev.item<TSPortfolioInstanceField>(1).count), 2);
        });

        // The name is derived from the market code and is in GBK, unlike the UTF-8 security name
        // checked above, so the expected text is spelled out in bytes. A code that stands for no
        // single exchange leaves the name empty.
        QTest::newRow("matching numbers name the exchange in GBK") << EnvelopeMaker([] {
            KalMessage e = typed(NewSharesMatchingNoReplyMsg);
            e.mutable_newsharesmatchingnoreply()->add_innersignitems()->set_marketcode(XSHG);
            e.mutable_newsharesmatchingnoreply()->add_innersignitems()->set_marketcode(XSHE);
            e.mutable_newsharesmatchingnoreply()->add_innersignitems()->set_marketcode(ALL_MARKET);
            return e;
        }) << "onQueryNewSharesMatchingNoReply" << RecordCheck([](const SpiEvent &ev) {
            QCOMPARE(QByteArray(ev.item<TSNewSharesMatchingNoInfoField>(0).marketName),
                QByteArray("\xC9\xCF\xBD\xBB\xCB\xF9"));
            QCOMPARE(QByteArray(ev.item<TSNewSharesMatchingNoInfoField>(1).marketName),
                QByteArray("\xC9\xEE\xBD\xBB\xCB\xF9"));
            QCOMPARE(QByteArray(ev.item<TSNewSharesMatchingNoInfoField>(2).marketName), QByteArray());
        });

        // replies() feeds with default limits, so those have to let 5000 entries through. Looking
        // at index 4999 shows that the array is filled to its end and arrives in one piece.
        QTest::newRow("security list of 5000 in one callback") << EnvelopeMaker([] {
            KalMessage e = typed(MdcSecurityInfoReplyMsg);
            for (int i = 0; i < 5000; ++i)
                e.mutable_mdcsecurityinforeply()->add_mdcsecurityinfo()->set_stockcode(std::to_string(i));
            return e;
        }) << "onQueryMDCSecurityInfoReply" << RecordCheck([](const SpiEvent &ev) {
            QCOMPARE(int(ev.as<TSQueryMdcSecurityInfoReplyField>().count), 5000);
            QCOMPARE(QByteArray(ev.item<TSMdcSecurityInfoField>(4999).StockCode), QByteArray("4999"));
        });

        QTest::newRow("credit contracts keep a 64-bit count") << EnvelopeMaker([] {
            KalMessage e = typed(CreditContractInfoQueryResponseMsg);
            e.mutable_creditcontractinfoqueryresponse()->add_contractinfos();
            e.mutable_creditcontractinfoqueryresponse()->add_contractinfos();
            return e;
        }) << "onQueryCreditContractInfoReply" << RecordCheck([](const SpiEvent &ev) {
            QCOMPARE(qint64(ev.as<TSQueryCreditContractInfoReplyField>().count), qint64(2));
        });

        // Account and asset property sit in the common response part on the wire but in the nested
        // fund entity of the record. The quota comes from the body itself, so the entity is put
        // together from two places.
        QTest::newRow("balance takes account and asset property from the common part") << EnvelopeMaker([] {
            KalMessage e = typed(QueryBalanceResponseMsg);
            e.mutable_querybalanceresponse()->mutable_responseparams()->set_fundaccount("F-9");
            e.mutable_querybalanceresponse()->mutable_responseparams()->set_assetprop("0");
            e.mutable_querybalanceresponse()->set_shwithdrawquota(12.5);
            return e;
        }) << "onQueryBalanceReply" << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSQueryBalanceReplyField>();
            QCOMPARE(QByteArray(r.fundEntity.fundAccount), QByteArray("F-9"));
            QCOMPARE(QByteArray(r.fundEntity.assetProp), QByteArray("0"));
            QCOMPARE(double(r.fundEntity.shwithdrawQuota), 12.5);
        });
        // Known values are translated, here to category 5 and status 3. The second record has
        // status 42, which becomes 0 without costing the caller the record or its neighbour.
        QTest::newRow("transfer records convert category and status") << EnvelopeMaker([] {
            KalMessage e = typed(TransferQueryReplyMsg);
            auto *record = e.mutable_transferqueryreply()->add_record();
            record->set_transfercategory(Minor_To_Minor);
            record->set_transferstatus(TFSTATUS_REJECT);
            record->set_serialno("S1");
            e.mutable_transferqueryreply()->add_record()->set_transferstatus(static_cast<TransferStatus>(42));
            return e;
        }) << "onTransferQueryReply" << RecordCheck([](const SpiEvent &ev) {
            QCOMPARE(ev.items.size(), 2);
            QCOMPARE(int(ev.item<TSTransferRecordField>(0).TransferCategory), 5);
            QCOMPARE(int(ev.item<TSTransferRecordField>(0).transferStatus), 3);
            QCOMPARE(int(ev.item<TSTransferRecordField>(1).transferStatus), 0);
        });
        // The flags get through and the token does not. As with the passwords, the search covers
        // the bytes of the whole record.
        QTest::newRow("strategy configuration keeps no token") << EnvelopeMaker([] {
            KalMessage e = typed(StrategyApiConfigReplyMsg);
            e.mutable_strategyapiconfigqryreply()->set_isexists(true);
            e.mutable_strategyapiconfigqryreply()->set_allowtoken(true);
            e.mutable_strategyapiconfigqryreply()->set_token("tok-secret");
            return e;
        }) << "onQueryStrategyApiConfigReply" << RecordCheck([](const SpiEvent &ev) {
            QVERIFY(bool(ev.as<TSQueryStrategyApiConfigReplyField>().isExists));
            QVERIFY(!ev.record.contains("tok-secret"));
        });

        // The asset property is set once on the reply and has to be copied into the positions,
        // since a position in this reply does not bring its own. The timestamp stays 0.
        QTest::newRow("positions take the reply's asset property and no timestamp") << EnvelopeMaker([] {
            KalMessage e = typed(QueryStockResponseMsg);
            e.mutable_querystockresponse()->mutable_responseparams()->set_assetprop("7");
            e.mutable_querystockresponse()->add_innerquerystockresponse()->set_securitycode("000001");
            return e;
        }) << "onQueryStockReply" << RecordCheck([](const SpiEvent &ev) {
            QCOMPARE(QByteArray(ev.item<TSShareEntityField>(0).assetProp), QByteArray("7"));
            QCOMPARE(quint64(ev.item<TSShareEntityField>(0).timestamp), quint64(0));
        });
    }
    // Sends the envelope under test and then the sentinel, waits for the sentinel, and only then
    // looks at what came first. Without the wait a row that expects no callback would pass simply
    // because delivery had not happened yet.
    void replies()
    {
        QFETCH(EnvelopeMaker, make);
        QFETCH(QString, callback);
        QFETCH(RecordCheck, check);
        QVERIFY(feed(make()));
        QVERIFY(feed(typed(EntrustResponseMsg)));
        // Callbacks arrive on another thread, so the count is polled until it fits or the time
        // runs out. A row whose own callback is the sentinel's has to wait for 2 of them; the
        // others wait for 1.
        QTRY_COMPARE(m_spi.count(kSentinel), callback == kSentinel ? 2 : 1);
        const QList<SpiEvent> events = m_spi.events();
        // No expected callback leaves one event, the sentinel. A row that itself expects
        // onSingleEntrustReply leaves two events of the same name, and the first is the one to
        // check because delivery keeps the order of the frames.
        if (callback.isEmpty() || callback == kSentinel) {
            QCOMPARE(events.size(), callback.isEmpty() ? 1 : 2);
            if (check && callback == kSentinel)
                check(events.first());
            return;
        }
        // Exactly two events: the expected callback and the sentinel. A callback made twice for
        // one envelope would raise the size to 3.
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.first().name, callback);
        if (check)
            check(events.first());
    }

    // A list reply past the limits reaches its callback once, with no items, the reply's echo and the
    // refusal in its result fields; one item fewer passes. Limits here: 4 items a list, and 64 KiB of
    // records unless the row says otherwise.
    void oversizedListsAreRefusedWhole_data()
    {
        // The limit on bytes is a column because one row has to trip it alone; the limit on items
        // is the same for the rows and is set in the test function.
        QTest::addColumn<EnvelopeMaker>("make");
        QTest::addColumn<QString>("callback");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<RecordCheck>("check");
        QTest::addColumn<quint64>("maxBytes");
        const quint64 kBytes = 64 * 1024;

        // Fills in what a refusal should keep, the client sequence id, and what it should lose,
        // the success flag and the paging index. The orders themselves stay empty, so their number
        // is what matters.
        auto orders = [](KalMessageType type, int n) {
            return EnvelopeMaker([type, n] {
                KalMessage e = typed(type);
                auto *r = e.mutable_queryentrustresponse();
                r->mutable_responseparams()->set_clientseqid("seq-7");
                r->mutable_responseparams()->set_successflag("true");
                r->mutable_pageparams()->set_index("9");
                for (int i = 0; i < n; ++i)
                    r->add_innerentrustresponse();
                return e;
            });
        };
        // Shared by both order queries, since they use the same record. The old success flag has
        // to be gone: a record with an error code and the flag "true" would contradict itself.
        const RecordCheck refusedOrders([](const SpiEvent &ev) {
            const auto &r = ev.as<TSQueryEntrustReplyField>();
            QCOMPARE(int(r.count), 0);
            QVERIFY(!r.innerEntrustResponse);
            QCOMPARE(int(r.responseParams.errorCode), vex::kReplyRefusedCode);
            QCOMPARE(QByteArray(r.responseParams.errorMessage), QByteArray(vex::kReplyRefusedText));
            QCOMPARE(QByteArray(r.responseParams.clientSeqId), QByteArray("seq-7"));
            QCOMPARE(QByteArray(r.responseParams.successFlag), QByteArray());
            QCOMPARE(QByteArray(r.index), QByteArray()); // nothing but the echo and the refusal
        });
        // The limit is inclusive: 4 items with a maximum of 4 pass, and the paging index that a
        // refusal would clear is still there.
        QTest::newRow("order query of 4 orders passes") << orders(QueryEntrustResponseMsg,
            4) << "onQueryEntrustReply" << false << RecordCheck([](const SpiEvent &ev) {
            QCOMPARE(ev.items.size(), 4);
            QCOMPARE(QByteArray(ev.as<TSQueryEntrustReplyField>().index), QByteArray("9"));
        }) << kBytes;
        // An empty order takes very few bytes on the wire but a full record once converted, so the
        // limit has to count items and not the size of the frame.
        QTest::newRow("order query of 5 empty orders")
            << orders(QueryEntrustResponseMsg, 5) << "onQueryEntrustReply" << true << refusedOrders << kBytes;
        QTest::newRow("counter order query of 5 empty orders")
            << orders(QueryCounterEntrustResponseMessage, 5) << "onQueryCounterEntrustReply" << true << refusedOrders
            << kBytes;

        // This reply has no common response part. The refusal goes into its own RetCode and
        // RetErrorInfo instead.
        QTest::newRow("security list of 5 entries") << EnvelopeMaker([] {
            KalMessage e = typed(MdcSecurityInfoReplyMsg);
            for (int i = 0; i < 5; ++i)
                e.mutable_mdcsecurityinforeply()->add_mdcsecurityinfo();
            return e;
        }) << "onQueryMDCSecurityInfoReply" << true << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSQueryMdcSecurityInfoReplyField>();
            QCOMPARE(int(r.count), 0);
            QVERIFY(!r.mdcSecurityInfo);
            QCOMPARE(int(r.RetCode), vex::kReplyRefusedCode);
            QCOMPARE(QByteArray(r.RetErrorInfo), QByteArray(vex::kReplyRefusedText));
        }) << kBytes;

        // The function list has one entry and is within the limit; the 5 accounts are not. The
        // refusal covers the reply as a whole and not just the list that was too long.
        QTest::newRow("login with 5 fund accounts") << EnvelopeMaker([] {
            KalMessage e = typed(LoginReplyMsg);
            e.mutable_loginreply()->add_funclist();
            for (int i = 0; i < 5; ++i)
                e.mutable_loginreply()->add_fundaccounts();
            return e;
        }) << "onLoginReply" << true << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSLoginReplyField>();
            QCOMPARE(int(r.funcListCount), 0); // the list that fitted is gone too
            QVERIFY(!r.funcList && !r.fundAccounts);
            QCOMPARE(qint64(r.RetCode), qint64(vex::kReplyRefusedCode));
        }) << kBytes;

        // 4 instances of 4 details each fit every list, but not the bytes of all of them together.
        QTest::newRow("portfolio instances whose nested details pass the byte limit") << EnvelopeMaker([] {
            // The row's byte limit is one byte below what 4 instance records and 16 detail records
            // take together. No list exceeds 4 items, so the refusal can come only from a sum that
            // includes the nested records.
            KalMessage e = typed(PortfolioInstanceReplyQueryMsg);
            for (int i = 0; i < 4; ++i) {
                auto *instance = e.mutable_portfolioinstancereply()->add_portfolioinstance();
                for (int j = 0; j < 4; ++j)
                    instance->add_portfolioinstancedetail();
            }
            return e;
        }) << "onPortfolioInstanceReplyQuery" << true << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSPortfolioInstanceReplyField>();
            QCOMPARE(int(r.portfolioInstanceCount), 0);
            QVERIFY(!r.portfolioInstance);
            QCOMPARE(qint64(r.RetCode), qint64(vex::kReplyRefusedCode));
        }) << quint64(4 * sizeof(TSPortfolioInstanceField) + 16 * sizeof(TSPortfolioInstanceDetailField) - 1);

        // recordNum has to be 5 as well as the list: the smaller of the two is what would be
        // delivered, so a lower claim would bring the reply back under the limit.
        QTest::newRow("algo task query of 5 tasks") << EnvelopeMaker([] {
            KalMessage e = typed(QueryAlgoTaskResponseMsg);
            e.mutable_queryalgotaskresponse()->set_recordnum(5);
            for (int i = 0; i < 5; ++i)
                e.mutable_queryalgotaskresponse()->add_inneralgotaskresponse();
            return e;
        }) << "onQueryAlgoTaskReply" << true << RecordCheck([](const SpiEvent &ev) {
            const auto &r = ev.as<TSQueryAlgoTaskReplyField>();
            QCOMPARE(int(r.recordNum), 0);
            QCOMPARE(int(r.responseParams.errorCode), vex::kReplyRefusedCode);
        }) << kBytes;
    }
    // Same pattern as replies(), with tightened limits for the envelope under test and the
    // defaults for the sentinel.
    void oversizedListsAreRefusedWhole()
    {
        QFETCH(EnvelopeMaker, make);
        QFETCH(QString, callback);
        QFETCH(bool, refused);
        QFETCH(RecordCheck, check);
        QFETCH(quint64, maxBytes);
        vex::ReplyLimits limits;
        limits.maxListItems = 4;
        limits.maxRecordBytes = maxBytes;
        // Has to be registered before the frame is fed. QtTest fails a test whose expected message
        // does not come, so this also requires that a refusal is logged. Rows that pass register
        // nothing.
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^reply \\d+ refused: ")));
        // A refused reply still counts as accepted by the receive path, and the caller learns of
        // the refusal through the callback.
        QVERIFY(feed(make(), limits));
        QVERIFY(feed(typed(EntrustResponseMsg)));
        QTRY_COMPARE(m_spi.count(kSentinel), 1);
        const QList<SpiEvent> events = m_spi.events();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.first().name, callback);
        // Works in both directions: refused rows must have no items, and the passing row must have
        // some.
        QCOMPARE(events.first().items.isEmpty(), refused);
        if (check)
            check(events.first());
    }

    void receiveDrops_data()
    {
        // The expected result of onRecData. False is for bytes that do not make an envelope of a
        // defined type; true covers envelopes that were understood but lead to no callback.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        auto bytesOf = [](const KalMessage &e) {
            const std::string s = e.SerializeAsString();
            return QByteArray(s.data(), int(s.size()));
        };
        QTest::newRow("empty body") << QByteArray() << false;
        QTest::newRow("not an envelope") << QByteArray("\xff\xff\xff\xff\x0f", 5) << false;
        QTest::newRow("type 9999 is not defined") << bytesOf(typed(static_cast<KalMessageType>(9999))) << false;
        QTest::newRow("a request type is logged and dropped") << bytesOf(typed(EntrustRequestMsg)) << true;
        // A zero enumeration may take no bytes when serialized, which would make this the same as
        // the empty body above. The order reply body keeps the frame from being empty and shows
        // that a filled body is not delivered on its own account.
        KalMessage zeroType = typed(DefaultMessage);
        zeroType.mutable_entrustresponse()->set_entrustno("1");
        QTest::newRow("type 0 is dropped") << bytesOf(zeroType) << true;
        QTest::newRow("3211 has no handler") << bytesOf(typed(PortfolioInfoReplyQueryByIdMsg)) << true;
    }
    void receiveDrops()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        // The count below could reach 1 through an unwanted callback just before the sentinel
        // arrives. Delivery is in order, so the comparison of the name catches that case.
        QCOMPARE(feed(body), accepted);
        QVERIFY(feed(typed(EntrustResponseMsg)));
        QTRY_COMPARE(m_spi.count(), 1);
        QCOMPARE(m_spi.events().first().name, QString(kSentinel));
    }

    // Without a callback object a handler raises its own text and calls nothing.
    void missingCallbackObject_data()
    {
        // The rows expect the exact text, and it is spelled differently from handler to handler.
        // Changing the text in a handler means changing its row here.
        QTest::addColumn<EnvelopeMaker>("make");
        QTest::addColumn<QByteArray>("text"); // empty: the envelope is dropped before the check

        QTest::newRow("login reply") << EnvelopeMaker([] { return typed(LoginReplyMsg); })
                                     << QByteArray("spiHanle is nullptr");
        QTest::newRow("bank-securities transfer reply")
            << EnvelopeMaker([] { return typed(BankSecTransferReplyMsg); }) << QByteArray("spiHanle is nullptr");
        QTest::newRow("customer-bank query reply")
            << EnvelopeMaker([] { return typed(BankSecTransferCustBankQueryReplyMsg); })
            << QByteArray("spiHandle is nullptr");
        QTest::newRow("bank transfer history reply")
            << EnvelopeMaker([] { return typed(BankSecTransferQueryReplyMsg); }) << QByteArray("spiHandle is nullptr");
        QTest::newRow("counter transfer reply")
            << EnvelopeMaker([] { return typed(TransferReplyMsg); }) << QByteArray("spiHandle is nullptr");
        QTest::newRow("counter transfer history reply")
            << EnvelopeMaker([] { return typed(TransferQueryReplyMsg); }) << QByteArray("spiHandle is nullptr");
        QTest::newRow("portfolio result without a callback still reports")
            << EnvelopeMaker([] { return typed(PortfolioReplyMsg); }) << QByteArray("spiHanle is nullptr");
        QTest::newRow("execution push with an order number") << EnvelopeMaker([] {
            KalMessage e = push(Execution);
            e.mutable_trellontransactionpush()->mutable_executionentity()->set_entrustno("E1");
            return e;
        }) << QByteArray("spiHanle is nullptr");
        // Pairs with the row above: the missing order number is noticed before the callback object
        // is looked at, so nothing is raised.
        QTest::newRow("execution push without an order number reports nothing")
            << EnvelopeMaker([] { return push(Execution); }) << QByteArray();
    }
    // Calls the handler directly instead of through feed(), so that it runs on this thread and its
    // exception can be caught here.
    void missingCallbackObject()
    {
        QFETCH(EnvelopeMaker, make);
        QFETCH(QByteArray, text);
        const KalMessage envelope = make();
        const tradelink::detail::Handler handler = tradelink::detail::handlerFor(envelope);
        QVERIFY(handler);
        QByteArray raised;
        // The registered object is shared by the whole run. It is put back right after the call
        // and before the comparisons, because a failing QCOMPARE returns and would leave the later
        // tests without a recorder.
        tradelink::detail::setRegisteredSpi(nullptr);
        try {
            handler(envelope, vex::ReplyLimits());
        } catch (const std::domain_error &e) {
            raised = e.what();
        }
        tradelink::detail::setRegisteredSpi(&m_spi);
        QCOMPARE(raised, text);
        QCOMPARE(m_spi.count(), 0);
    }

    // Order and execution push records are made over and over in the same memory: the record of a push that
    // names little is, byte for byte, the one made afresh for it, whatever full push was handled before.
    void aBarePushCarriesNothingOfAnEarlierOne()
    {
        // The full pushes set many fields, including a reject reason of 100 characters, so that
        // anything left behind in reused memory would differ visibly from a zeroed record.
        KalMessage order = push(Entrust);
        auto *o = order.mutable_trellontransactionpush()->mutable_entrustentity();
        o->set_custid("100200300400");
        o->set_entrustno("E1");
        o->set_securitycode("600000");
        o->set_kalorderno("K1");
        o->set_ordrejreason(std::string(100, 'x'));
        o->set_cumqty(500);
        KalMessage deal = push(Execution);
        auto *d = deal.mutable_trellontransactionpush()->mutable_executionentity();
        d->set_custid("100200300400");
        d->set_entrustno("E1");
        d->set_dealno("D1");
        d->set_securitycode("600000");
        d->set_dealquantity(300);
        // The bare pushes still need an order number, because an execution push without one is
        // dropped and there would be no record to compare.
        KalMessage bareOrder = push(Entrust);
        bareOrder.mutable_trellontransactionpush()->mutable_entrustentity()->set_entrustno("E2");
        KalMessage bareDeal = push(Execution);
        bareDeal.mutable_trellontransactionpush()->mutable_executionentity()->set_entrustno("E2");

        // Made afresh: the plain handlers fill a new record and call back on this thread.
        for (const KalMessage *envelope : { &bareOrder, &bareDeal })
            tradelink::detail::handlerFor (*envelope)(*envelope, vex::ReplyLimits());
        // Holds the reference records, the order at index 0 and the deal at index 1. The recorder
        // is then cleared, so that the indexes below start from the first frame fed.
        const QList<SpiEvent> fresh = m_spi.events();
        QCOMPARE(fresh.size(), 2);
        m_spi.clear();

        for (int round = 0; round < 3; ++round) {
            for (const KalMessage *envelope : { &order, &deal, &bareOrder, &bareDeal })
                QVERIFY(feed(*envelope));
        }
        QVERIFY(feed(typed(EntrustResponseMsg)));
        QTRY_COMPARE(m_spi.count(kSentinel), 1);
        const QList<SpiEvent> events = m_spi.events();
        // 3 rounds of 4 pushes and the sentinel make 13. In each round the bare order is at offset
        // 2 and the bare deal at offset 3, so the loop compares events 2 and 3, 6 and 7, and 10
        // and 11.
        QCOMPARE(events.size(), 13);
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(events[4 * round + 2].name, fresh[0].name);
            QCOMPARE(events[4 * round + 2].record, fresh[0].record);
            QCOMPARE(events[4 * round + 3].name, fresh[1].name);
            QCOMPARE(events[4 * round + 3].record, fresh[1].record);
        }
    }

    // Shows that replies wait behind a callback that does not return, while a connection notice
    // takes another path and gets through. feed() returning during the block also shows that
    // receiving does not wait for callbacks.
    void aBlockedCallbackHoldsRepliesButNotNotices()
    {
        m_spi.block();
        KalMessage order = push(Entrust);
        for (int i = 0; i < 3; ++i) {
            order.mutable_trellontransactionpush()->mutable_entrustentity()->set_entrustno(std::to_string(i));
            QVERIFY(feed(order));
        }
        tagNotifyMessage notice;
        std::memset(&notice, 0, sizeof notice);
        notice.type = 14;
        std::strcpy(notice.ip, "127.0.0.1");
        std::strcpy(notice.text, "socket disconnect.");
        QVERIFY(CTradelinkImp::onNotify(notice));
        // Compared without polling, so the notice has to be recorded by the time onNotify returns.
        // The three order pushes are not counted yet, as they are held behind the block.
        QCOMPARE(m_spi.count(), 1);
        QCOMPARE(int(m_spi.events().first().as<TSMessageNotifyField>().msgType), 14);
        m_spi.unblock();
        QTRY_COMPARE(m_spi.count(QStringLiteral("onEntrustPush")), 3);
        const QList<SpiEvent> events = m_spi.events();
        // Event 0 is the notice, so push i is event i + 1. The pushes keep their order and share
        // one thread.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QByteArray(events.at(i + 1).as<TSEntrustEntityField>().entrustNo), QByteArray::number(i));
            QCOMPARE(events.at(i + 1).thread, events.at(1).thread);
        }
        // That thread is not the one that fed the frames. A callback made on the receiving thread
        // would have hung this test at the block.
        QVERIFY(events.at(1).thread != std::this_thread::get_id());
    }

    // The exception must not end the thread that delivers callbacks. The sentinel queued behind
    // the throwing callback arrives only if that thread carries on.
    void aThrowingCallbackDoesNotStopLaterOnes()
    {
        m_spi.throwIn(QStringLiteral("onQueryBalanceReply"));
        QVERIFY(feed(typed(QueryBalanceResponseMsg)));
        QVERIFY(feed(typed(EntrustResponseMsg)));
        QTRY_COMPARE(m_spi.count(kSentinel), 1);
    }

    // The client keeps the site code in full, while the record has room for the first 5
    // characters: "ABCDEFGHI" is stored and the callback sees "ABCDE".
    void heartbeatReplacesTheSiteCodeBeforeItsCallback()
    {
        KalMessage beat = typed(BizHeartbeatMsg);
        beat.mutable_bizheartbeat()->set_kpmrsiteno("ABCDEFGHI");
        QVERIFY(feed(beat));
        QTRY_COMPARE(m_spi.count(QStringLiteral("onBizHeartbeatReply")), 1);
        // Read as soon as the callback has been recorded and without polling, so the code has to
        // be stored before the callback is made.
        QCOMPARE(CTradelinkImp::currentSiteCode(), QStringLiteral("ABCDEFGHI"));
        QCOMPARE(QByteArray(m_spi.events().first().as<TSBizHeartbeatField>().kpmrSiteNo), QByteArray("ABCDE"));
        // The site code is static and init() does not reset it, so the test leaves a different
        // value behind than the one from its heartbeat.
        CTradelinkImp::updateSiteCode(QStringLiteral("HKb0"));
    }

    // A client may call release() from within a callback, on the very thread that release() shuts
    // down. The test then checks that the released API refuses requests and that init() brings it
    // back.
    void releaseFromInsideACallback()
    {
        // Written on the callback thread and polled on this one, hence atomic. The hook refers to
        // this local variable and therefore has to be removed before the function ends.
        std::atomic<bool> released { false };
        m_spi.setHook([&](const QString &name) {
            if (name == QLatin1String("onQueryFundAssetsReply")) {
                m_api->release(); // must not wait for its own thread
                released = true;
            }
        });
        QVERIFY(feed(typed(QueryFundAssetsResponseMsg)));
        QTRY_VERIFY(released.load());
        m_spi.setHook(nullptr);
        // A request after release() raises an error at the caller and is not silently lost.
        QVERIFY_EXCEPTION_THROWN(m_api->sendFundAssetsQryReq(TSQueryFundAssetsField()), std::domain_error);
        // The callback object is not registered again, so the registration has to outlast
        // release(). The sentinel below arrives only if both it and the delivery thread are
        // working.
        m_api->init("127.0.0.1", 1, "");
        m_spi.clear();
        QVERIFY(feed(typed(EntrustResponseMsg)));
        QTRY_COMPARE(m_spi.count(kSentinel), 1);
    }

    // A frame that arrives between release() and the next init() is discarded, not kept for the
    // new session.
    void framesAfterReleaseAreDropped()
    {
        m_api->release();
        QVERIFY(feed(typed(EntrustResponseMsg))); // no dispatcher: nothing is posted
        m_api->init("127.0.0.1", 1, "");
        QVERIFY(feed(typed(QueryBalanceResponseMsg)));
        // Had the earlier order reply been kept, it would come first, so the name of the first
        // event settles the matter even if the count is read early.
        QTRY_COMPARE(m_spi.count(), 1);
        QCOMPARE(m_spi.events().first().name, QStringLiteral("onQueryBalanceReply"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ReplyHandlers)
#include "tst_replyhandlers.moc"
