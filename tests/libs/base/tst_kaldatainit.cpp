#include "KalDataInit.h"
#include "SqliteInterface.h"
#include "TradeSessionFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

using namespace tradetest;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// The body of an envelope: its one message field that is set.
const Message *bodyOf(const KalMessage &envelope)
{
    std::vector<const FieldDescriptor *> fields;
    envelope.GetReflection()->ListFields(envelope, &fields);
    for (const FieldDescriptor *field : fields)
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            return &envelope.GetReflection()->GetMessage(envelope, field);
    return nullptr;
}

QString textOf(const Message *message, const char *name)
{
    const FieldDescriptor *field = message ? message->GetDescriptor()->FindFieldByName(name) : nullptr;
    if (!field || field->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
        return QString();
    return QString::fromStdString(message->GetReflection()->GetString(*message, field));
}

int numberOf(const Message *message, const char *name)
{
    const FieldDescriptor *field = message ? message->GetDescriptor()->FindFieldByName(name) : nullptr;
    if (!field)
        return -1;
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_ENUM)
        return message->GetReflection()->GetEnumValue(*message, field);
    return message->GetReflection()->GetInt32(*message, field);
}

const Message *subMessage(const Message *message, const char *name)
{
    const FieldDescriptor *field = message ? message->GetDescriptor()->FindFieldByName(name) : nullptr;
    return field ? &message->GetReflection()->GetMessage(*message, field) : nullptr;
}

// One request as the gateway received it.
struct Sent
{
    int type;
    QString account;
    const Message *body;
    const Message *params;
};

class Requests
{
public:
    explicit Requests(const QList<vextest::ReceivedMessage> &received)
        : m_received(received)
    {
        for (const vextest::ReceivedMessage &m : m_received) {
            const Message *body = bodyOf(m.envelope);
            const Message *params = subMessage(body, "requestParams");
            m_sent.append({ int(m.envelope.messagetype()), textOf(params, "fundAccount"), body, params });
        }
    }
    QList<Sent> of(const QString &account) const
    {
        QList<Sent> out;
        for (const Sent &s : m_sent)
            if (s.account == account)
                out << s;
        return out;
    }
    QList<Sent> ofType(int type) const
    {
        QList<Sent> out;
        for (const Sent &s : m_sent)
            if (s.type == type)
                out << s;
        return out;
    }
    static QList<int> types(const QList<Sent> &sent)
    {
        QList<int> out;
        for (const Sent &s : sent)
            out << s.type;
        return out;
    }

private:
    QList<vextest::ReceivedMessage> m_received; // owns the messages the pointers point into
    QList<Sent> m_sent;
};

const QList<int> kCommon { 3015, 3015, 3021, 3023, 3029, 3027, 3405, 2519, 2519 };

} // namespace

class tst_KalDataInit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initialQueriesPerAccount();
    void accountNotLoggedInWaitsForItsLogin();
    void lostMessageRuns();
    void initAllBizDataTwice();
    void dayReadTakesEveryPage_data();
    void dayReadTakesEveryPage();
    void reloginSettlesWhatTheDropLeftPending_data();
    void reloginSettlesWhatTheDropLeftPending();
    void completeReadDropsWhatTheGatewayNoLongerReports_data();
    void completeReadDropsWhatTheGatewayNoLongerReports();
    void reloginSettlesAlgoAndTransfersOfTheDrop();
    void resetMidFloodLeavesEveryOrderToldOnce();
    void loginCashAnswerDropsWhatItNoLongerLists();
    void loginAfterALinkDropReadsAgainOnce(); // last: its accounts would join the runs of the tests above
    void cleanupTestCase();

private:
    // Lets what the gateway answered be handled and what that handed to the worker be done, round after round,
    // until a round sends the gateway nothing new.
    void settle()
    {
        QDeadlineTimer deadline(vextest::waitBound());
        int before = requestsIn();
        while (!deadline.hasExpired()) {
            if (!m_session->sync())
                return;
            auto fenced = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(
                m_worker, [fenced] { *fenced = true; }, Qt::QueuedConnection);
            if (!QTest::qWaitFor([&] { return fenced->load(); }, vextest::waitBound()))
                return;
            // What the round sent is in at the gateway before it is counted.
            if (!m_session->fence())
                return;
            const int now = requestsIn();
            if (now == before)
                return;
            before = now;
        }
    }

    // The requests at the gateway, without the fences' heartbeats.
    int requestsIn() const
    {
        int n = 0;
        for (const vextest::ReceivedMessage &m : m_session->gateway.received())
            n += m.envelope.messagetype() != model::BizHeartbeatMsg;
        return n;
    }

    // Waits until the gateway holds n requests of the account; the requests the gateway holds.
    bool waitForRequests(const QString &account, int n)
    {
        QDeadlineTimer deadline(vextest::waitBound());
        while (!deadline.hasExpired()) {
            if (Requests(fresh()).of(account).size() >= n)
                return true;
            QTest::qWait(5);
        }
        return false;
    }

    // What the gateway received since the last mark.
    QList<vextest::ReceivedMessage> fresh() const { return m_session->gateway.received().mid(m_mark); }

    std::unique_ptr<TradeSession> m_session;
    int m_mark = 0;
    QTemporaryDir m_dir;
    KalDataInit *m_worker = nullptr;
};

void tst_KalDataInit::initTestCase()
{
    m_session = std::make_unique<TradeSession>(QStringList { MSG_OMS_ENTRUST_REPLY, MSG_OMS_CANCEL_REPLY,
        EVT_OMS_ENTRUST_UPDATED, EVT_OMS_POSITION_UPDATED, MSG_ALGO_TASK_REPLY, MSG_ALGO_OPERATE_REPLY,
        MSG_BANK_TRANSFER_REPLY, MSG_TRANSFER_REPLY, MSG_CREDIT_CASH_STOCK_REPLY });
    QVERIFY(m_session->start());
    TSTradingUserInfoField user {};
    qstrncpy(user.UserName, "trader1", sizeof user.UserName);
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->SetLoginAccount(user);
    addAccount(QStringLiteral("S1"), "0");
    addAccount(QStringLiteral("C1"), "7");
    addAccount(QStringLiteral("C2"), "7");
    addAccount(QStringLiteral("P2"), "0");
    addAccount(QStringLiteral("N1"), "0", 5, false);
    addAccount(QStringLiteral("N2"), "0", 5, false);
    store->setFundAccountProp(QStringLiteral("P2"), 2);
    TSStockAccountField stocks[2] {};
    qstrncpy(stocks[0].StockAccount, "A101", sizeof stocks[0].StockAccount);
    stocks[0].ExchangeType = 101;
    qstrncpy(stocks[1].StockAccount, "B102", sizeof stocks[1].StockAccount);
    stocks[1].ExchangeType = 102;
    store->AddStockAccounts(QStringLiteral("P2"), stocks, 2);
    // Unfinished orders of S1 for the page walk of the re-query runs.
    for (int i = 1; i <= 45; ++i) {
        TSEntrustEntityField order {};
        qstrncpy(order.custId, "S1", sizeof order.custId);
        qstrncpy(order.entrustNo, QByteArray("E").append(QByteArray::number(i).rightJustified(2, '0')).constData(),
            sizeof order.entrustNo);
        order.ordStatus = TSOrderStatusEnum(2);
        order.externFlag = 1; // listed among the unfinished orders
        store->AddKalOrder(order);
    }

    SqliteInterface::GetInstance()->setDatabasePath(m_dir.filePath(QStringLiteral("HalvaneKal.db")));
    m_worker = KalDataInit::GetInstance();
    m_worker->setQuerySpacing(1);
}

void tst_KalDataInit::initialQueriesPerAccount()
{
    m_mark = m_session->gateway.received().size();
    // The first account reached asks for the strategy-API configuration; a spot account for its fund assets.
    emit m_worker->fundAccountLogined(QStringLiteral("S1"));
    const QList<int> spot = kCommon + QList<int> { 2038, 3019 };
    QVERIFY(waitForRequests(QStringLiteral("S1"), spot.size()));
    // The first credit account asks for the credit subjects, the second does not.
    emit m_worker->fundAccountLogined(QStringLiteral("C1"));
    const QList<int> credit = kCommon + QList<int> { 3031, 3017, 3138, 3138, 3140, 3142, 3136 };
    QVERIFY(waitForRequests(QStringLiteral("C1"), credit.size() + 1));
    emit m_worker->fundAccountLogined(QStringLiteral("C2"));
    QVERIFY(waitForRequests(QStringLiteral("C2"), credit.size()));
    // A second login of an initialised account sends nothing; P2's requests show the worker went past it.
    emit m_worker->fundAccountLogined(QStringLiteral("S1"));
    emit m_worker->fundAccountLogined(QStringLiteral("P2"));
    // P2 is read per market: orders and executions of each of its two stock accounts.
    const QList<int> perMarket { 3015, 3015, 3021, 3023, 3023, 3029, 3027, 3027, 3405, 2519, 2519, 3019 };
    QVERIFY(waitForRequests(QStringLiteral("P2"), perMarket.size()));

    const Requests sent(fresh());
    QCOMPARE(Requests::types(sent.of(QStringLiteral("S1"))), spot);
    QCOMPARE(Requests::types(sent.of(QStringLiteral("C1"))), credit + QList<int> { 3134 });
    QCOMPARE(Requests::types(sent.of(QStringLiteral("C2"))), credit);
    QCOMPARE(Requests::types(sent.of(QStringLiteral("P2"))), perMarket);
    const QList<Sent> p2 = sent.of(QStringLiteral("P2"));
    QCOMPARE(numberOf(p2[3].body, "marketCode"), 101);
    QCOMPARE(numberOf(p2[4].body, "marketCode"), 102);

    const QList<Sent> s1 = sent.of(QStringLiteral("S1"));
    // The usual fields, and a fresh client sequence id for the second balance query.
    QCOMPARE(textOf(s1[0].params, "custId"), QStringLiteral("S1"));
    QCOMPARE(textOf(s1[0].params, "traderName"), QStringLiteral("trader1"));
    QCOMPARE(numberOf(s1[0].body, "SystemType"), 0);
    QCOMPARE(numberOf(s1[1].body, "SystemType"), 1);
    QVERIFY(textOf(s1[0].params, "clientSeqId") != textOf(s1[1].params, "clientSeqId"));
    // Orders and counter orders go with one id; new issues ask for stocks, then bonds, with one id.
    QCOMPARE(textOf(s1[3].params, "clientSeqId"), textOf(s1[4].params, "clientSeqId"));
    QCOMPARE(numberOf(s1[7].body, "securityType"), 2);
    QCOMPARE(numberOf(s1[8].body, "securityType"), 4);
    QCOMPARE(textOf(s1[8].params, "assetProp"), QStringLiteral("0"));

    const QList<Sent> c1 = sent.of(QStringLiteral("C1"));
    QCOMPARE(textOf(c1[6].params, "assetProp"), QStringLiteral("7")); // algo tasks
    QCOMPARE(numberOf(c1[11].body, "creditIdentification"), 1);
    QCOMPARE(numberOf(c1[12].body, "creditIdentification"), 2);
    QVERIFY(textOf(c1[11].params, "clientSeqId") != textOf(c1[12].params, "clientSeqId"));
    QCOMPARE(numberOf(c1[13].body, "stockCreditType"), 2);
}

void tst_KalDataInit::accountNotLoggedInWaitsForItsLogin()
{
    m_mark = m_session->gateway.received().size();
    emit m_worker->fundAccountLogined(QStringLiteral("N1"));
    emit m_worker->fundAccountLogined(QStringLiteral("N2")); // stays logged out: keys, but no queries
    // The worker handles its events in order: once a later account's queries are out, N1's turn is over.
    addAccount(QStringLiteral("S3"), "0");
    emit m_worker->fundAccountLogined(QStringLiteral("S3"));
    QVERIFY(waitForRequests(QStringLiteral("S3"), kCommon.size() + 1));
    QVERIFY(Requests(fresh()).of(QStringLiteral("N1")).isEmpty());

    // Logged in later, a refresh of the account sends its queries at once, on the caller's thread.
    VexBusinessData::GetInstance()->setFundAccountLoginStatus(QStringLiteral("N1"), true, QStringLiteral("ok"));
    m_worker->reInitFundAccount(QStringLiteral("N1"));
    QVERIFY(waitForRequests(QStringLiteral("N1"), kCommon.size() + 1));
    QCOMPARE(Requests::types(Requests(fresh()).of(QStringLiteral("N1"))), kCommon + QList<int> { 3019 });
}

// A login answer of an account read before reads nothing again, unless the link dropped since: the re-login's
// answer then reads the account once more, and only once.
void tst_KalDataInit::loginAfterALinkDropReadsAgainOnce()
{
    const QList<int> spot = kCommon + QList<int> { 3019 };
    addAccount(QStringLiteral("D0"), "0");
    addAccount(QStringLiteral("D1"), "0");
    m_mark = m_session->gateway.received().size();
    // The first account read also asks for the strategy-API configuration: D0 takes that turn when this
    // function runs by itself, and the worker takes its events in order.
    emit m_worker->fundAccountLogined(QStringLiteral("D0"));
    emit m_worker->fundAccountLogined(QStringLiteral("D1"));
    QVERIFY(waitForRequests(QStringLiteral("D1"), spot.size()));

    VexBizLogic *session = VexBizLogic::GetInstance();
    m_session->gateway.dropConnections();
    QTRY_VERIFY(!session->GetConnectStatus());
    session->connect();
    QTRY_VERIFY(session->GetConnectStatus());
    emit m_worker->fundAccountLogined(QStringLiteral("D1"));
    emit m_worker->fundAccountLogined(QStringLiteral("D1"));
    // The worker takes its events in order: once a later account's queries are out, D1's turns are over.
    addAccount(QStringLiteral("D2"), "0");
    emit m_worker->fundAccountLogined(QStringLiteral("D2"));
    QVERIFY(waitForRequests(QStringLiteral("D2"), spot.size()));
    QCOMPARE(Requests::types(Requests(fresh()).of(QStringLiteral("D1"))), spot + spot);
}

// No thread of the session may log once QtTest has torn its loggers down, after the last function: the session's
// work settles and the session lets go of its link while the test is still running.
void tst_KalDataInit::cleanupTestCase()
{
    if (!m_session)
        return;
    settle();
    m_session.reset();
}

void tst_KalDataInit::lostMessageRuns()
{
    // The keys of the accounts the tests above read (N1 logged in late, N2 never): read here when this function
    // runs by itself, nothing new after them.
    if (!VexBusinessData::GetInstance()->GetAllFundAccounts().contains(QStringLiteral("S3")))
        addAccount(QStringLiteral("S3"), "0");
    VexBusinessData::GetInstance()->setFundAccountLoginStatus(QStringLiteral("N1"), true, QStringLiteral("ok"));
    for (const char *account : { "S1", "C1", "C2", "P2", "N1", "N2", "S3" })
        emit m_worker->fundAccountLogined(QString::fromLatin1(account));
    settle();

    m_worker->setFundAccounts({ QStringLiteral("S1"), QStringLiteral("C1"), QStringLiteral("P2") });
    QSignalSpy finished(m_worker, &KalDataInit::lostMsgCheckFinished);

    // The run's requests; none when the run did not finish, the premise of every check on it.
    auto run = [&](int round) -> std::optional<Requests> {
        m_mark = m_session->gateway.received().size();
        m_worker->CheckLostMsg();
        if (!QTest::qWaitFor([&] { return finished.count() >= round; }, vextest::waitBound()))
            return std::optional<Requests>();
        // Its answers handled, and every query of the run in at the gateway.
        if (!m_session->sync() || !m_session->fence())
            return std::optional<Requests>();
        return std::optional<Requests>(Requests(fresh()));
    };

    // Order pass over every position key in key order (N2 is logged out), then the execution pass, then one page
    // of S1's unfinished orders.
    const QStringList keys { "C1", "C2", "N1", "P2_101", "P2_102", "S1", "S3" };
    const std::optional<Requests> first = run(1);
    QVERIFY2(first, "re-query run 1 did not finish");
    QList<Sent> paged;
    for (const Sent &s : first->ofType(3023))
        if (numberOf(subMessage(s.body, "pageParams"), "number") == 500)
            paged << s;
    QStringList pagedKeys;
    for (const Sent &s : paged) {
        const int market = numberOf(s.body, "marketCode");
        pagedKeys << (market ? QStringLiteral("%1_%2").arg(s.account).arg(market) : s.account);
        QCOMPARE(textOf(subMessage(s.body, "pageParams"), "index"), QString());
    }
    QCOMPARE(pagedKeys, keys);
    QCOMPARE(first->ofType(3027).size(), keys.size());
    QStringList unfinished;
    for (const Sent &s : first->ofType(3023))
        if (!textOf(s.body, "entrustNo").isEmpty())
            unfinished << textOf(s.body, "entrustNo");
    QCOMPARE(unfinished.size(), 20);
    QCOMPARE(unfinished.first(), QStringLiteral("E01"));
    QCOMPARE(unfinished.last(), QStringLiteral("E20"));
    // The id of each key's last re-query is kept for its reply.
    const Sent s1 = paged[keys.indexOf(QStringLiteral("S1"))];
    QCOMPARE(m_worker->entrustQuerySeqId(QStringLiteral("S1")), textOf(s1.params, "clientSeqId"));

    // A reply stored a paging position: the next run starts from it.
    m_worker->setEntrustPosition(QStringLiteral("S1"), QStringLiteral("pos-77"));
    m_worker->setExecutionPosition(QStringLiteral("P2_102"), QStringLiteral("exe-5"));
    const std::optional<Requests> second = run(2);
    QVERIFY2(second, "re-query run 2 did not finish");
    QStringList indexes;
    for (const Sent &s : second->ofType(3023))
        if (s.account == QLatin1String("S1") && numberOf(subMessage(s.body, "pageParams"), "number") == 500)
            indexes << textOf(subMessage(s.body, "pageParams"), "index");
    QCOMPARE(indexes, QStringList { "pos-77" });
    bool executionFromPosition = false;
    for (const Sent &s : second->ofType(3027))
        if (s.account == QLatin1String("P2") && numberOf(s.body, "marketCode") == 102)
            executionFromPosition = textOf(subMessage(s.body, "pageParams"), "index") == QLatin1String("exe-5");
    QVERIFY(executionFromPosition);

    // Successive runs walk the unfinished orders page by page and start over: 21-40, 41-45, 1-20.
    auto walked = [](const Requests &requests) {
        QStringList numbers;
        for (const Sent &s : requests.ofType(3023))
            if (!textOf(s.body, "entrustNo").isEmpty())
                numbers << textOf(s.body, "entrustNo");
        return numbers;
    };
    QCOMPARE(walked(*second).size(), 20);
    QCOMPARE(walked(*second).first(), QStringLiteral("E21"));
    const std::optional<Requests> thirdRun = run(3);
    QVERIFY2(thirdRun, "re-query run 3 did not finish");
    const QStringList third = walked(*thirdRun);
    QCOMPARE(third, QStringList({ "E41", "E42", "E43", "E44", "E45" }));
    const std::optional<Requests> fourthRun = run(4);
    QVERIFY2(fourthRun, "re-query run 4 did not finish");
    const QStringList fourth = walked(*fourthRun);
    QCOMPARE(fourth.size(), 20);
    QCOMPARE(fourth.first(), QStringLiteral("E01"));
}

void tst_KalDataInit::initAllBizDataTwice()
{
    m_mark = m_session->gateway.received().size();
    VexBizLogic::GetInstance()->InitAllBizData();
    VexBizLogic::GetInstance()->InitAllBizData();
    QVERIFY(m_session->sync());
    QVERIFY(m_session->fence());
    const QList<vextest::ReceivedMessage> strategy = fresh();
    QCOMPARE(Requests(strategy).ofType(3411).size(), 1);
    for (const vextest::ReceivedMessage &m : strategy) {
        if (m.envelope.messagetype() != 3411)
            continue;
        const Message *body = bodyOf(m.envelope);
        QCOMPARE(textOf(body, "UserName"), QStringLiteral("trader1"));
        QCOMPARE(textOf(subMessage(body, "TermiParam"), "ServerId"), QStringLiteral("HalvaneKal"));
    }
    // The message store is opened on the way.
    QVERIFY(SqliteInterface::GetInstance()->isAvailable());
}

namespace {

// The day of one account as a paging gateway holds it: answers from the page index (the SequenceNo after which
// the page starts), at most 1000 records a page.
struct PagedDay
{
    QString account;
    int orders = 0;
    int executions = 0;
    std::vector<model::EntrustEntity> held; // orders of the account after the numbered ones
    std::string recordAccount; // the account as the records name it (a gateway may pad it); empty: as asked
    bool paddedHeader = false; // the answers' header names the account as the records do, and the id padded
    bool refuseLaterPages = false; // every order page after the first is refused
    std::mutex mutex;

    template <typename Make> static int page(const std::string &index, int total, Make &&make)
    {
        const int after = QString::fromStdString(index).toInt();
        int n = 0;
        for (int sequence = after + 1; sequence <= total && n < 1000; ++sequence, ++n)
            make(sequence);
        return n;
    }

    std::optional<KalMessage> answer(const KalMessage &request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        KalMessage reply;
        const bool orderQuery = request.messagetype() == 3023;
        const auto &params = orderQuery ? request.queryentrustrequest().requestparams()
                                        : request.queryexecutionrequest().requestparams();
        if (QString::fromStdString(params.fundaccount()) != account)
            return vextest::TradeGateway::defaultReply(request);
        const std::string account8 = account.toStdString();
        const std::string named = recordAccount.empty() ? account8 : recordAccount;
        const std::string headerAccount = paddedHeader ? named : account8;
        const std::string headerId = paddedHeader ? " " + params.clientseqid() + "\t" : params.clientseqid();
        if (orderQuery) {
            reply.set_messagetype(model::QueryEntrustResponseMsg);
            model::QueryEntrustResponse *body = reply.mutable_queryentrustresponse();
            body->mutable_responseparams()->set_clientseqid(headerId);
            body->mutable_responseparams()->set_fundaccount(headerAccount);
            if (refuseLaterPages && !request.queryentrustrequest().pageparams().index().empty()) {
                body->mutable_responseparams()->set_errorcode(1);
                body->mutable_responseparams()->set_errormessage("busy");
                return reply;
            }
            const int total = orders + int(held.size());
            const int n = page(request.queryentrustrequest().pageparams().index(), total, [&](int sequence) {
                model::EntrustEntity *order = body->add_innerentrustresponse();
                if (sequence > orders)
                    *order = held.at(std::size_t(sequence - orders - 1));
                order->set_custid(named);
                if (order->entrustno().empty())
                    order->set_entrustno("P" + std::to_string(sequence));
                order->set_sequenceno(std::to_string(sequence));
                if (sequence <= orders)
                    order->set_ordstatus(model::NEW);
                order->set_entrustquantity(100);
            });
            body->mutable_pageparams()->set_returnnum(n);
        } else {
            reply.set_messagetype(model::QueryExecutionResponseMsg);
            model::QueryExecutionResponse *body = reply.mutable_queryexecutionresponse();
            body->mutable_responseparams()->set_clientseqid(headerId);
            body->mutable_responseparams()->set_fundaccount(headerAccount);
            const int n = page(request.queryexecutionrequest().pageparams().index(), executions, [&](int sequence) {
                model::ExecutionEntity *deal = body->add_innerexecutionresponse();
                deal->set_custid(named);
                deal->set_dealno("D" + std::to_string(sequence));
                deal->set_entrustno("X" + std::to_string(sequence));
                deal->set_sequenceno(std::to_string(sequence));
                deal->set_dealquantity(100);
            });
            body->mutable_pagerepparams()->set_returnnum(n);
        }
        return reply;
    }
};

} // namespace

void tst_KalDataInit::dayReadTakesEveryPage_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("orders");
    QTest::addColumn<int>("executions");
    QTest::addColumn<int>("ordersAtRelogin");

    QTest::newRow("one short page") << "G1" << 10 << 4 << 12;
    QTest::newRow("several pages") << "G2" << 2345 << 1234 << 3045;
    QTest::newRow("whole pages") << "G3" << 2000 << 1000 << 2000;
}

// The read is complete only once the last page is in, after the first login and after a re-login alike; the
// store then holds every order and execution of the day.
void tst_KalDataInit::dayReadTakesEveryPage()
{
    QFETCH(QString, account);
    QFETCH(int, orders);
    QFETCH(int, executions);
    QFETCH(int, ordersAtRelogin);

    auto day = std::make_shared<PagedDay>();
    day->account = account;
    day->orders = orders;
    day->executions = executions;
    for (int type : { 3023, 3027 })
        m_session->gateway.setScript(type, [day](const KalMessage &request) { return day->answer(request); });
    addAccount(account, "0");
    VexBusinessData *store = VexBusinessData::GetInstance();

    // What the store held when the read was declared complete.
    QList<QPair<int, int>> heldAtEnd;
    const QMetaObject::Connection watch = connect(
        m_worker, &KalDataInit::dayReadFinished, this,
        [&](const QString &finished) {
            if (finished == account)
                heldAtEnd << qMakePair(store->GetKalOrderCountByAccount(QString(), account),
                    store->GetKalDealCountByAccount(QString(), account));
        },
        Qt::DirectConnection);

    m_mark = m_session->gateway.received().size();
    emit m_worker->fundAccountLogined(account);
    QTRY_COMPARE(heldAtEnd.size(), 1);
    QCOMPARE(heldAtEnd.last(), qMakePair(orders, executions));
    QVERIFY(m_worker->dayRead(account));
    // Pages from the start of the day, each from the last record of the one before, until an empty one.
    QStringList indexes;
    const Requests sent(fresh());
    for (const Sent &s : sent.of(account))
        if (s.type == 3023)
            indexes << textOf(subMessage(s.body, "pageParams"), "index");
    QStringList expected { QString() };
    for (int at = 1000; at < orders; at += 1000)
        expected << QString::number(at);
    expected << QString::number(orders);
    QCOMPARE(indexes, expected);

    // The login after a reconnect reads the whole day again, orders placed meanwhile included.
    {
        std::lock_guard<std::mutex> lock(day->mutex);
        day->orders = ordersAtRelogin;
    }
    m_worker->reInitFundAccount(account);
    QTRY_COMPARE(heldAtEnd.size(), 2);
    QCOMPARE(heldAtEnd.last(), qMakePair(ordersAtRelogin, executions));
    disconnect(watch);
    for (int type : { 3023, 3027 })
        m_session->gateway.setScript(
            type, [](const KalMessage &request) { return vextest::TradeGateway::defaultReply(request); });
}

// Orders and cancels unanswered when the link dropped are settled once the re-read after the new login has its last
// page: by what the gateway holds, never by sending anything again; what was sent after the drop stays pending.
void tst_KalDataInit::reloginSettlesWhatTheDropLeftPending_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("recordAccount"); // as the day's records name it; empty: as asked
    QTest::addColumn<bool>("paddedHeader"); // the answers' header names it so too, and the read's id padded

    QTest::newRow("the records name the account as asked") << "H1" << QByteArray() << false;
    // The store files the records under the account as they name it.
    QTest::newRow("the records name the account padded") << "H3" << QByteArray(" H3\t ") << false;
    QTest::newRow("the answers name the account and the id padded") << "H4" << QByteArray("H4  ") << true;
}

void tst_KalDataInit::reloginSettlesWhatTheDropLeftPending()
{
    QFETCH(QString, account);
    QFETCH(QByteArray, recordAccount);
    QFETCH(bool, paddedHeader);
    const QByteArray account8 = account.toUtf8();
    addAccount(account, "0");
    VexBizLogic *session = VexBizLogic::GetInstance();
    vextest::TradeGateway &gateway = m_session->gateway;
    auto day = std::make_shared<PagedDay>();
    day->account = account;
    day->recordAccount = recordAccount.toStdString();
    day->paddedHeader = paddedHeader;
    day->orders = 1500; // what the gateway holds of the requests is on the second page
    for (int type : { 3023, 3027 })
        gateway.setScript(type, [day](const KalMessage &request) { return day->answer(request); });
    // Lost on the way: the gateway takes the requests and never answers them.
    for (int type : { 3005, 3013 })
        gateway.setScript(type, [](const KalMessage &) { return std::optional<KalMessage>(); });

    struct Row
    {
        const char *orderNo;
        int heldStatus; // -1: the gateway does not hold it
        bool heldBySeqId; // found by its client sequence id, else by its client order number
        QString reply; // what the order's one answer says
        // Held under the order's client sequence id: an order of this number, entered at another terminal of the
        // account (which draws the same ids at the same moment).
        const char *otherTerminalOrderNo = nullptr;
        // The held order's number and security as the gateway writes them (padded, with the market's suffix);
        // null: the order's own number, no security.
        const char *heldOrderNo = nullptr;
        const char *heldSecurity = nullptr;
        // The id the order held under the order's number carries, that of another request; null: none.
        const char *heldSeqId = nullptr;
    };
    // An order the gateway holds something else under (its id or its number) may have arrived: never not sent.
    const QString unknown
        = QStringLiteral("-2 14 状态未知：交易网关断链，无法确认柜台是否收到该委托，请查询核实，不会自动重发");
    const QList<Row> rows {
        { "K1", 8, true, QStringLiteral("0 8 push") },
        { "K2", -1, false,
            QStringLiteral("-1 14 ") + QStringLiteral("未发送：交易网关断链，柜台未收到该委托，不会自动重发") },
        { "K3", 2, false, QStringLiteral("0 2 push") },
        { "K4", 14, true, QStringLiteral("0 14 push") },
        { "K6", -1, false, unknown, "X6" },
        { "K7", 8, true, QStringLiteral("0 8 push"), nullptr, "K7 ", "600000.SH" },
        { "K8", 8, false, QStringLiteral("0 8 push"), nullptr, "\tK8", "600000 " },
        { "K9", 8, false, unknown, nullptr, nullptr, "600036" },
        { "KA", 8, false, unknown, nullptr, nullptr, "600000", "999999999999" },
    };
    QStringList seqIds;
    const int before = gateway.receivedCount(3005);
    const int cancelsBefore = gateway.receivedCount(3013);
    for (const Row &row : rows) {
        TSSingleEntrustField order {};
        qstrncpy(order.requestParams.fundAccount, account8.constData(), sizeof order.requestParams.fundAccount);
        qstrncpy(order.securityCode, "600000", sizeof order.securityCode);
        qstrncpy(order.kalOrderNo, row.orderNo, sizeof order.kalOrderNo);
        order.marketCode = TSMarketCode_XSHG;
        order.entrustQuantity = 100;
        session->sendEntrustReq(order);
        seqIds << QString::fromLatin1(order.requestParams.clientSeqId);
    }
    // Three cancels: of an order the gateway has cancelled meanwhile, of one it still works, and of one cancelled
    // that it holds under its number padded.
    const QStringList cancelled { QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3") };
    QStringList cancelIds;
    for (const QString &entrustNo : cancelled) {
        TSSingleCancellationField cancel {};
        qstrncpy(cancel.requestParams.fundAccount, account8.constData(), sizeof cancel.requestParams.fundAccount);
        qstrncpy(cancel.origEntrustNo, entrustNo.toLatin1().constData(), sizeof cancel.origEntrustNo);
        session->sendSingleCancellationReq(cancel);
        cancelIds << QString::fromLatin1(cancel.requestParams.clientSeqId);
    }
    QVERIFY(gateway.waitForMessage(3005, before + rows.size()));
    QVERIFY(gateway.waitForMessage(3013, cancelsBefore + 3));
    // An answer before the drop filed the first cancel's order, still open, under the account as asked; the day's
    // read lists it cancelled.
    TSEntrustEntityField open {};
    qstrncpy(open.custId, account8.constData(), sizeof open.custId);
    qstrncpy(open.entrustNo, "Q1", sizeof open.entrustNo);
    open.ordStatus = TSOrderStatusEnum(2);
    VexBusinessData::GetInstance()->AddKalOrder(open);

    {
        std::lock_guard<std::mutex> lock(day->mutex);
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].otherTerminalOrderNo) {
                model::EntrustEntity order;
                order.set_entrustno("HX" + std::to_string(i));
                order.set_ordstatus(model::FILLED);
                order.set_kalorderno(rows[i].otherTerminalOrderNo);
                order.set_securitycode("600000");
                order.set_clientseqid(seqIds[i].toStdString());
                day->held.push_back(order);
            }
            if (rows[i].heldStatus < 0)
                continue;
            model::EntrustEntity order;
            order.set_entrustno("H" + std::to_string(i));
            order.set_ordstatus(model::OrderStatus(rows[i].heldStatus));
            order.set_kalorderno(rows[i].heldOrderNo ? rows[i].heldOrderNo : rows[i].orderNo);
            if (rows[i].heldSecurity)
                order.set_securitycode(rows[i].heldSecurity);
            if (rows[i].heldBySeqId)
                order.set_clientseqid(seqIds[i].toStdString());
            else if (rows[i].heldSeqId)
                order.set_clientseqid(rows[i].heldSeqId);
            day->held.push_back(order);
        }
        for (const QString &entrustNo : cancelled) {
            model::EntrustEntity order;
            order.set_entrustno(entrustNo == QLatin1String("Q3") ? "Q3 " : entrustNo.toStdString());
            order.set_ordstatus(entrustNo == QLatin1String("Q2") ? model::NEW : model::CANCELED);
            day->held.push_back(order);
        }
    }

    // The link drops and comes back; an order sent on the new link is not the drop's to settle.
    gateway.dropConnections();
    QTRY_VERIFY(!session->GetConnectStatus());
    session->connect();
    QTRY_VERIFY(session->GetConnectStatus());
    TSSingleEntrustField later {};
    qstrncpy(later.requestParams.fundAccount, account8.constData(), sizeof later.requestParams.fundAccount);
    qstrncpy(later.kalOrderNo, "K5", sizeof later.kalOrderNo);
    session->sendEntrustReq(later);
    const QString laterId = QString::fromLatin1(later.requestParams.clientSeqId);
    QVERIFY(gateway.waitForMessage(3005, before + rows.size() + 1));
    QVERIFY(m_session->sync());
    for (const QString &id : seqIds + QStringList { laterId })
        for (const Posting &p : m_session->bus.of(MSG_OMS_ENTRUST_REPLY))
            QVERIFY2(p.payload.value(KEY_CLIENT_SEQ_ID).toString() != id, "answered before the re-read");

    const int ordersSent = gateway.receivedCount(3005);
    m_worker->reInitFundAccount(account);
    const auto answersOf = [&](const QString &type, const QString &id) {
        QStringList out;
        for (const Posting &p : m_session->bus.of(type)) {
            if (p.payload.value(KEY_CLIENT_SEQ_ID).toString() != id)
                continue;
            out << QStringLiteral("%1 %2 %3")
                       .arg(p.payload.value(KEY_ERROR_CODE).toInt())
                       .arg(p.payload.value(KEY_ORDER_STATUS).toInt())
                       .arg(p.payload.value(KEY_ERROR_CODE).toInt() == 0
                               ? (p.payload.value(KEY_FROM_PUSH).toInt() == 1 ? QStringLiteral("push") : QString())
                               : p.payload.value(KEY_ERROR_MESSAGE).toString());
        }
        return out;
    };
    QTRY_VERIFY(m_worker->dayRead(account));
    QVERIFY(m_session->sync());
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(answersOf(MSG_OMS_ENTRUST_REPLY, seqIds[i]), QStringList { rows[i].reply });
    QCOMPARE(answersOf(MSG_OMS_CANCEL_REPLY, cancelIds[0]), QStringList { QStringLiteral("0 18 ") });
    QCOMPARE(answersOf(MSG_OMS_CANCEL_REPLY, cancelIds[1]),
        QStringList {
            QStringLiteral("-1 2 ") + QStringLiteral("撤单未生效：交易网关断链，柜台未撤销该委托，不会自动重发") });
    QCOMPARE(answersOf(MSG_OMS_CANCEL_REPLY, cancelIds[2]), QStringList { QStringLiteral("0 18 ") });
    QVERIFY(answersOf(MSG_OMS_ENTRUST_REPLY, laterId).isEmpty());
    // The order the gateway never got is listed as refused; nothing went out again.
    QCOMPARE(gateway.receivedCount(3005), ordersSent);
    QCOMPARE(gateway.receivedCount(3013), cancelsBefore + 3);

    for (int type : { 3023, 3027, 3005, 3013 })
        gateway.setScript(type, [](const KalMessage &request) { return vextest::TradeGateway::defaultReply(request); });
}

void tst_KalDataInit::completeReadDropsWhatTheGatewayNoLongerReports_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("complete");

    QTest::newRow("every page in, position list answered") << "R1" << true;
    QTest::newRow("a page refused for good, position query failed") << "R2" << false;
}

// A gateway that restarted from its set-up no longer reports what the store still holds: once the whole day has
// been read again (and only then), the store drops those open orders and positions and says so on their update
// events; finished orders (the day's record: fills, refusals, cancels), what the session itself numbered, what the
// counter order query lists, the counter's own orders and orders still waiting for their answer stay.
void tst_KalDataInit::completeReadDropsWhatTheGatewayNoLongerReports()
{
    QFETCH(QString, account);
    QFETCH(bool, complete);
    addAccount(account, "0");
    VexBusinessData *store = VexBusinessData::GetInstance();
    vextest::TradeGateway &gateway = m_session->gateway;
    const QByteArray account8 = account.toUtf8();

    // An order sent now and never answered: the store has a record of it under the request's id.
    gateway.setScript(3005, [](const KalMessage &) { return std::optional<KalMessage>(); });
    TSSingleEntrustField waiting {};
    qstrncpy(waiting.requestParams.fundAccount, account8.constData(), sizeof waiting.requestParams.fundAccount);
    qstrncpy(waiting.kalOrderNo, "KW", sizeof waiting.kalOrderNo);
    const int ordersBefore = gateway.receivedCount(3005);
    VexBizLogic::GetInstance()->sendEntrustReq(waiting);
    QVERIFY(gateway.waitForMessage(3005, ordersBefore + 1));

    const auto keep = [&](const char *entrustNo, int status, int source, const char *seqId) {
        TSEntrustEntityField order {};
        qstrncpy(order.custId, account8.constData(), sizeof order.custId);
        qstrncpy(order.entrustNo, entrustNo, sizeof order.entrustNo);
        qstrncpy(order.clientSeqId, seqId, sizeof order.clientSeqId);
        order.ordStatus = TSOrderStatusEnum(status);
        order.orderSource = TSOrderSourceEnum(source);
        order.externFlag = 1;
        store->AddKalOrder(order);
    };
    keep("P7", 2, 0, ""); // the gateway still has it
    keep("OLD1", 2, 0, ""); // open, and gone from the gateway
    keep("OLD6", 7, 0, ""); // partly filled, still working, gone
    keep("OLD2", 8, 0, ""); // finished ones, gone from the gateway's list: the day's record
    keep("OLD3", 14, 0, "");
    keep("OLD4", 18, 0, "");
    keep("OLD5", 17, 0, "");
    keep("OLD7", 9, 0, "");
    keep("CNT1", 2, 0, ""); // listed by the counter order query only
    keep("-9", 9, 0, ""); // refused by the session itself
    keep("CTR1", 2, 11, ""); // the counter's own
    keep("WAIT", 0, 0, waiting.requestParams.clientSeqId);
    for (const char *code : { "600000", "600036" }) {
        TSShareEntityField share {};
        qstrncpy(share.fundAccount, account8.constData(), sizeof share.fundAccount);
        qstrncpy(share.securityCode, code, sizeof share.securityCode);
        share.marketCode = TSMarketCodeEnum(101);
        share.totalQuantity = 100;
        store->AddKalShare(share);
    }

    auto day = std::make_shared<PagedDay>();
    day->account = account;
    day->orders = 1200;
    day->refuseLaterPages = !complete;
    for (int type : { 3023, 3027 })
        gateway.setScript(type, [day](const KalMessage &request) { return day->answer(request); });
    gateway.setScript(3029, [account8](const KalMessage &request) {
        std::optional<KalMessage> reply = vextest::TradeGateway::defaultReply(request);
        const auto &params = request.queryentrustrequest().requestparams();
        if (params.fundaccount() != account8.toStdString())
            return reply;
        model::QueryEntrustResponse *body = reply->mutable_queryentrustresponse();
        body->mutable_responseparams()->set_fundaccount(params.fundaccount());
        model::EntrustEntity *order = body->add_innerentrustresponse();
        order->set_custid(params.fundaccount());
        order->set_entrustno("CNT1");
        order->set_ordstatus(model::NEW);
        return reply;
    });
    gateway.setScript(3021, [account8, complete](const KalMessage &request) {
        const auto &params = request.querystockrequest().requestparams();
        if (params.fundaccount() != account8.toStdString())
            return vextest::TradeGateway::defaultReply(request);
        KalMessage reply;
        reply.set_messagetype(model::QueryStockResponseMsg);
        model::QueryStockResponse *body = reply.mutable_querystockresponse();
        body->mutable_responseparams()->set_clientseqid(params.clientseqid());
        body->mutable_responseparams()->set_fundaccount(params.fundaccount());
        if (!complete) {
            body->mutable_responseparams()->set_errorcode(7);
            return std::optional<KalMessage>(reply);
        }
        model::InnerQueryStockResponse *share = body->add_innerquerystockresponse();
        share->set_securitycode("600000");
        share->set_marketcode(model::XSHG);
        share->set_fundaccount(params.fundaccount());
        share->set_totalquantity(100);
        return std::optional<KalMessage>(reply);
    });

    m_mark = gateway.received().size();
    m_worker->reInitFundAccount(account);
    // An order pushed while the read is still on its first pages, after the page that would have named it.
    model::EntrustEntity pushed;
    pushed.set_custid(account8.toStdString());
    pushed.set_entrustno("PUSHED");
    pushed.set_ordstatus(model::NEW);
    gateway.pushEntrust(pushed);
    if (complete) {
        QTRY_VERIFY(m_worker->dayRead(account));
    } else {
        // The first page and the later page with its three retries, all refused.
        QTRY_VERIFY(Requests(fresh()).ofType(3023).size() >= 5);
        QVERIFY(gateway.waitForMessage(3021, 1));
    }
    QVERIFY(m_session->sync());
    QVERIFY(m_session->bus.drain());
    QVERIFY(!m_worker->dayRead(account) == !complete);

    TSEntrustEntityField found {};
    for (const char *kept : { "P7", "OLD2", "OLD3", "OLD4", "OLD5", "OLD7", "CNT1", "-9", "CTR1", "WAIT", "PUSHED" })
        QVERIFY2(store->GetKalOrderByOrderID(account, account, QString::fromLatin1(kept), found) == 1, kept);
    QStringList removed;
    for (const Posting &p : m_session->bus.of(EVT_OMS_ENTRUST_UPDATED))
        if (p.payload.value(KEY_FUND_ACCOUNT).toString() == account && p.payload.value(KEY_REMOVED).toBool())
            removed << p.payload.value(KEY_ENTRUST_NO).toString();
    removed.sort();
    QList<QString> unfinished;
    store->GetKalOrderUnfinishPosition(account, account, unfinished);
    TSShareEntityField share {};
    QStringList positionsRemoved;
    for (const Posting &p : m_session->bus.of(EVT_OMS_POSITION_UPDATED))
        if (p.payload.value(KEY_FUND_ACCOUNT).toString() == account && p.payload.value(KEY_REMOVED).toBool())
            positionsRemoved << p.payload.value(KEY_SECURITY).toString();
    QCOMPARE(store->GetKalShareBySymbol(account, QStringLiteral("600000.101"), share), 1);
    if (complete) {
        QCOMPARE(removed, (QStringList { QStringLiteral("OLD1"), QStringLiteral("OLD6") }));
        QCOMPARE(store->GetKalOrderByOrderID(account, account, QStringLiteral("OLD1"), found), 0);
        QVERIFY(!unfinished.contains(QStringLiteral("OLD1")));
        QCOMPARE(store->GetKalOrderCountByAccount(account, account), 1200 + 10);
        QCOMPARE(store->GetKalShareBySymbol(account, QStringLiteral("600036.101"), share), 0);
        QCOMPARE(positionsRemoved, QStringList { QStringLiteral("600036") });
    } else {
        QVERIFY(removed.isEmpty());
        QVERIFY(unfinished.contains(QStringLiteral("OLD1")));
        QCOMPARE(store->GetKalOrderByOrderID(account, account, QStringLiteral("OLD6"), found), 1);
        QCOMPARE(store->GetKalShareBySymbol(account, QStringLiteral("600036.101"), share), 1);
        QVERIFY(positionsRemoved.isEmpty());
    }

    for (int type : { 3023, 3027, 3029, 3005, 3021 })
        gateway.setScript(type, [](const KalMessage &request) { return vextest::TradeGateway::defaultReply(request); });
}

// Algo tasks, algo commands and transfers unanswered when the link dropped are answered after the re-login: a task
// by what the gateway's task list holds (its texts taken as they mean, padded or not), a command and a transfer,
// which no read can confirm, as of unknown outcome (never as not sent). Nothing goes out again.
void tst_KalDataInit::reloginSettlesAlgoAndTransfersOfTheDrop()
{
    const QString account = QStringLiteral("H2");
    addAccount(account, "0");
    VexBizLogic *session = VexBizLogic::GetInstance();
    vextest::TradeGateway &gateway = m_session->gateway;
    auto day = std::make_shared<PagedDay>();
    day->account = account;
    for (int type : { 3023, 3027 })
        gateway.setScript(type, [day](const KalMessage &request) { return day->answer(request); });
    const QList<int> swallowed { 3401, 3403, 3466, 2503 };
    for (int type : swallowed)
        gateway.setScript(type, [](const KalMessage &) { return std::optional<KalMessage>(); });
    // A task and a command answered before the drop, their ids and account padded as some gateways pad them: they
    // are no longer in flight, and the settle tells nothing of them.
    gateway.setScript(3401, [](const KalMessage &request) {
        const auto &asked = request.algotaskrequest();
        if (asked.kalorderno() != "AT3")
            return std::optional<KalMessage>();
        KalMessage reply;
        reply.set_messagetype(model::AlgoTaskResponseMsg);
        auto *body = reply.mutable_algotaskresponse();
        body->mutable_responseparams()->set_clientseqid(asked.requestparams().clientseqid() + "  ");
        body->mutable_responseparams()->set_fundaccount("H2 ");
        body->set_algotaskno(78);
        body->set_kalorderno("AT3");
        return std::optional<KalMessage>(reply);
    });
    gateway.setScript(3403, [](const KalMessage &request) {
        const auto &asked = request.algooperaterequest();
        if (asked.requestparams().clientseqid() != "cmd-2")
            return std::optional<KalMessage>();
        KalMessage reply;
        reply.set_messagetype(model::AlgoOperateResponseMsg);
        auto *body = reply.mutable_algooperateresponse();
        body->mutable_responseparams()->set_clientseqid("\tcmd-2 ");
        body->mutable_responseparams()->set_fundaccount("H2 ");
        body->set_algotaskno(77);
        return std::optional<KalMessage>(reply);
    });
    gateway.setScript(3405, [](const KalMessage &request) {
        const auto &params = request.queryalgotaskrequest().requestparams();
        if (params.fundaccount() != "H2")
            return vextest::TradeGateway::defaultReply(request);
        KalMessage reply;
        reply.set_messagetype(model::QueryAlgoTaskResponseMsg);
        auto *body = reply.mutable_queryalgotaskresponse();
        // The header padded as some gateways pad it.
        body->mutable_responseparams()->set_clientseqid(params.clientseqid() + " ");
        body->mutable_responseparams()->set_fundaccount("\tH2 ");
        auto *task = body->add_inneralgotaskresponse();
        task->set_fundaccount("H2");
        task->set_algotaskno(77);
        task->set_kalorderno("AT1");
        task->set_taskstatus(model::AlgoTaskStatus(2));
        // A task the gateway lists with its number and account padded.
        task = body->add_inneralgotaskresponse();
        task->set_fundaccount(" H2\t");
        task->set_algotaskno(79);
        task->set_kalorderno("AT4 \t");
        task->set_taskstatus(model::AlgoTaskStatus(2));
        body->set_recordnum(2);
        return std::optional<KalMessage>(reply);
    });
    QMap<int, int> sentBefore;
    for (int type : swallowed)
        sentBefore[type] = gateway.receivedCount(type);

    QStringList taskIds;
    for (const char *orderNo : { "AT1", "AT2", "AT3", "AT4" }) {
        TSAlgoTaskField task {};
        qstrncpy(task.requestParams.fundAccount, "H2", sizeof task.requestParams.fundAccount);
        qstrncpy(task.requestParams.clientSeqId, QByteArray("algo-").append(orderNo).constData(),
            sizeof task.requestParams.clientSeqId);
        qstrncpy(task.kalOrderNo, orderNo, sizeof task.kalOrderNo);
        session->sendAlgoTaskReq(task);
        taskIds << QString::fromLatin1(task.requestParams.clientSeqId);
    }
    TSAlgoOperateFiled command {};
    qstrncpy(command.requestParams.fundAccount, "H2", sizeof command.requestParams.fundAccount);
    qstrncpy(command.requestParams.clientSeqId, "cmd-1", sizeof command.requestParams.clientSeqId);
    command.algoTaskNo = 77;
    command.operateType = TSAlgoOperateTypeEnum(2);
    session->sendAlgoOperateReq(command);
    qstrncpy(command.requestParams.clientSeqId, "cmd-2", sizeof command.requestParams.clientSeqId);
    session->sendAlgoOperateReq(command);
    TSBankSecTransferReqField bank {};
    qstrncpy(bank.requestParams.fundAccount, "H2", sizeof bank.requestParams.fundAccount);
    qstrncpy(bank.requestParams.clientSeqId, "bank-1", sizeof bank.requestParams.clientSeqId);
    qstrncpy(bank.kalOrderNo, "bank-1", sizeof bank.kalOrderNo); // the bank reply names the transfer by it
    qstrncpy(bank.fundPwd, "secret", sizeof bank.fundPwd);
    bank.transferAmount = 500;
    session->sendBankSecTransferReq(bank);
    TSTransferReqField move {};
    qstrncpy(move.requestParams.fundAccount, "H2", sizeof move.requestParams.fundAccount);
    qstrncpy(move.requestParams.clientSeqId, "move-1", sizeof move.requestParams.clientSeqId);
    move.transferAmount = 300;
    session->sendTransferReq(move);
    const auto sentOf = [](int type) { return type == 3401 ? 4 : type == 3403 ? 2 : 1; };
    for (int type : swallowed)
        QVERIFY(gateway.waitForMessage(type, sentBefore[type] + sentOf(type)));
    const auto answeredOf = [&](const QString &type, const QString &id) {
        int answers = 0;
        for (const Posting &p : m_session->bus.of(type))
            answers += p.payload.value(KEY_CLIENT_SEQ_ID).toString() == id ? 1 : 0;
        return answers;
    };
    QTRY_COMPARE(answeredOf(MSG_ALGO_TASK_REPLY, taskIds[2]), 1);
    QTRY_COMPARE(answeredOf(MSG_ALGO_OPERATE_REPLY, QStringLiteral("cmd-2")), 1);

    gateway.dropConnections();
    QTRY_VERIFY(!session->GetConnectStatus());
    session->connect();
    QTRY_VERIFY(session->GetConnectStatus());
    QVERIFY(m_session->sync());
    for (const QString &type :
        { MSG_ALGO_TASK_REPLY, MSG_ALGO_OPERATE_REPLY, MSG_BANK_TRANSFER_REPLY, MSG_TRANSFER_REPLY })
        for (const Posting &p : m_session->bus.of(type))
            QVERIFY2(p.payload.value(KEY_FUND_ACCOUNT).toString() != account, "answered before the re-login");

    // Where the re-query runs stood: further than the day of the gateway, which holds no order now.
    m_worker->setEntrustPosition(account, QStringLiteral("5000"));
    m_worker->reInitFundAccount(account);
    QTRY_VERIFY(m_worker->dayRead(account));
    QVERIFY(m_session->sync());
    QCOMPARE(m_worker->entrustPosition(account), QString()); // the runs go on from where the read ended
    const auto answersOf = [&](const QString &type, const QString &id) {
        QStringList out;
        for (const Posting &p : m_session->bus.of(type))
            if (p.payload.value(KEY_CLIENT_SEQ_ID).toString() == id
                || (type == MSG_BANK_TRANSFER_REPLY && p.payload.value(KEY_ORDER_NO).toString() == id))
                out << QStringLiteral("%1 %2")
                           .arg(p.payload.value(KEY_ERROR_CODE).toInt())
                           .arg(p.payload.value(KEY_ERROR_CODE).toInt() == 0
                                   ? p.payload.value(KEY_ALGO_TASK_NO).toString()
                                   : p.payload.value(KEY_ERROR_MESSAGE).toString());
        return out;
    };
    QTRY_COMPARE(answersOf(MSG_ALGO_TASK_REPLY, taskIds[0]), QStringList { QStringLiteral("0 77") });
    QCOMPARE(answersOf(MSG_ALGO_TASK_REPLY, taskIds[1]),
        QStringList { QStringLiteral("-1 未发送：交易网关断链，柜台未收到该算法任务，不会自动重发") });
    const QString unknown
        = QStringLiteral("-2 状态未知：交易网关断链，无法确认柜台是否收到该%1，请查询核实，不会自动重发");
    QCOMPARE(answersOf(MSG_ALGO_OPERATE_REPLY, QStringLiteral("cmd-1")),
        QStringList { unknown.arg(QStringLiteral("算法指令")) });
    QCOMPARE(answersOf(MSG_BANK_TRANSFER_REPLY, QStringLiteral("bank-1")),
        QStringList { unknown.arg(QStringLiteral("银证转账")) });
    QCOMPARE(answersOf(MSG_TRANSFER_REPLY, QStringLiteral("move-1")),
        QStringList { unknown.arg(QStringLiteral("资金调拨")) });
    QCOMPARE(answersOf(MSG_ALGO_TASK_REPLY, taskIds[2]), QStringList { QStringLiteral("0 78") });
    QCOMPARE(answersOf(MSG_ALGO_TASK_REPLY, taskIds[3]), QStringList { QStringLiteral("0 79") });
    QCOMPARE(answersOf(MSG_ALGO_OPERATE_REPLY, QStringLiteral("cmd-2")), QStringList { QStringLiteral("0 77") });
    for (int type : swallowed)
        QCOMPARE(gateway.receivedCount(type), sentBefore[type] + sentOf(type));

    for (int type : swallowed + QList<int> { 3405, 3023, 3027 })
        gateway.setScript(type, [](const KalMessage &request) { return vextest::TradeGateway::defaultReply(request); });
}

// The gateway resets the link in the middle of a flood of 4 KiB replies. Orders and cancels handed over before it
// either reached the gateway or were lost on the way (the gateway had stopped reading); after the re-login the
// settle tells each as the gateway's records show it. An order sent as the reset is met is told unsent once, at
// once or by the settle; one sent once the link is seen down is refused at once and not settled again. Nothing goes
// out twice.
void tst_KalDataInit::resetMidFloodLeavesEveryOrderToldOnce()
{
    const QString account = QStringLiteral("H2");
    addAccount(account, "0");
    VexBizLogic *session = VexBizLogic::GetInstance();
    vextest::TradeGateway &gateway = m_session->gateway;
    auto day = std::make_shared<PagedDay>();
    day->account = account;
    for (int type : { 3023, 3027 })
        gateway.setScript(type, [day](const KalMessage &request) { return day->answer(request); });
    for (int type : { 3005, 3013 })
        gateway.setScript(type, [](const KalMessage &) { return std::optional<KalMessage>(); });
    const auto sendOrder = [&](const char *orderNo) {
        TSSingleEntrustField order {};
        qstrncpy(order.requestParams.fundAccount, "H2", sizeof order.requestParams.fundAccount);
        qstrncpy(order.securityCode, "600000", sizeof order.securityCode);
        qstrncpy(order.kalOrderNo, orderNo, sizeof order.kalOrderNo);
        order.entrustQuantity = 100;
        session->sendEntrustReq(order);
        return QString::fromLatin1(order.requestParams.clientSeqId);
    };
    const auto sendCancel = [&](const char *entrustNo) {
        TSSingleCancellationField cancel {};
        qstrncpy(cancel.requestParams.fundAccount, "H2", sizeof cancel.requestParams.fundAccount);
        qstrncpy(cancel.origEntrustNo, entrustNo, sizeof cancel.origEntrustNo);
        session->sendSingleCancellationReq(cancel);
        return QString::fromLatin1(cancel.requestParams.clientSeqId);
    };

    // Reach the gateway, which keeps them unanswered.
    const int ordersBefore = gateway.receivedCount(3005);
    const int cancelsBefore = gateway.receivedCount(3013);
    const QString arrived = sendOrder("R1");
    const QString cancelArrived = sendCancel("Q3");
    QVERIFY(gateway.waitForMessage(3005, ordersBefore + 1));
    QVERIFY(gateway.waitForMessage(3013, cancelsBefore + 1));
    // Handed over while the gateway reads nothing: lost with the connection.
    gateway.peer().setReading(false, true);
    const QString lost = sendOrder("R2");
    const QString cancelLost = sendCancel("Q4");
    {
        std::lock_guard<std::mutex> lock(day->mutex);
        model::EntrustEntity held;
        held.set_entrustno("HR1");
        held.set_ordstatus(model::NEW);
        held.set_kalorderno("R1");
        held.set_securitycode("600000");
        held.set_clientseqid(arrived.toStdString());
        day->held.push_back(held);
        for (const char *entrustNo : { "Q3", "Q4" }) {
            model::EntrustEntity order;
            order.set_entrustno(entrustNo);
            order.set_ordstatus(entrustNo == QLatin1String("Q3") ? model::CANCELED : model::NEW);
            day->held.push_back(order);
        }
    }

    for (int i = 0; i < 300; ++i) {
        KalMessage reply;
        reply.set_messagetype(model::MaxOrderQtyQueryResponseMsg);
        model::CommonResponseParams *params = reply.mutable_maxorderqtyqueryreply()->mutable_responseparams();
        params->set_clientseqid("flood-" + std::to_string(i));
        params->set_errormessage(std::string(4000, 'f'));
        gateway.send(reply);
    }
    gateway.dropConnections();
    const QString atTheReset = sendOrder("R3");
    QTRY_VERIFY(!session->isTradeLinkUp());
    const QString whileDown = sendOrder("R4");
    QVERIFY(gateway.peer().waitForNoOpenConnections());
    gateway.peer().setReading(true);
    // The session connects again only once it has heard of the drop itself: before that, connect() is a no-op.
    QTRY_VERIFY(!session->GetConnectStatus());
    const int connectionsBefore = gateway.peer().connectionCount();
    session->connect();
    QVERIFY(gateway.peer().waitForConnections(connectionsBefore + 1));
    QTRY_VERIFY(session->GetConnectStatus());
    QVERIFY(m_session->sync());

    m_worker->reInitFundAccount(account);
    QTRY_VERIFY(m_worker->dayRead(account));
    QVERIFY(m_session->sync());
    const auto answersOf = [&](const QString &type, const QString &id) {
        QStringList out;
        for (const Posting &p : m_session->bus.of(type)) {
            if (p.payload.value(KEY_CLIENT_SEQ_ID).toString() != id)
                continue;
            const int code = p.payload.value(KEY_ERROR_CODE).toInt();
            out << QStringLiteral("%1 %2 %3")
                       .arg(code)
                       .arg(p.payload.value(KEY_ORDER_STATUS).toInt())
                       .arg(code == 0
                               ? (p.payload.value(KEY_FROM_PUSH).toInt() == 1 ? QStringLiteral("push") : QString())
                               : p.payload.value(KEY_ERROR_MESSAGE).toString());
        }
        return out;
    };
    QCOMPARE(answersOf(MSG_OMS_ENTRUST_REPLY, arrived), QStringList { QStringLiteral("0 2 push") });
    QCOMPARE(answersOf(MSG_OMS_ENTRUST_REPLY, lost),
        QStringList {
            QStringLiteral("-1 14 ") + QStringLiteral("未发送：交易网关断链，柜台未收到该委托，不会自动重发") });
    QCOMPARE(answersOf(MSG_OMS_CANCEL_REPLY, cancelArrived), QStringList { QStringLiteral("0 18 ") });
    QCOMPARE(answersOf(MSG_OMS_CANCEL_REPLY, cancelLost),
        QStringList {
            QStringLiteral("-1 2 ") + QStringLiteral("撤单未生效：交易网关断链，柜台未撤销该委托，不会自动重发") });
    const QStringList met = answersOf(MSG_OMS_ENTRUST_REPLY, atTheReset);
    QCOMPARE(met.size(), 1);
    QVERIFY2(met.first().startsWith(QLatin1String("-1 ")) && met.first().contains(QStringLiteral("未发送")),
        qPrintable(met.first()));
    QCOMPARE(answersOf(MSG_OMS_ENTRUST_REPLY, whileDown),
        QStringList { QStringLiteral("-1 14 ") + QStringLiteral("未发送：交易网关未连接，委托未发送") });
    QCOMPARE(gateway.receivedCount(3005), ordersBefore + 1);
    QCOMPARE(gateway.receivedCount(3013), cancelsBefore + 1);

    for (int type : { 3023, 3027, 3005, 3013 })
        gateway.setScript(type, [](const KalMessage &request) { return vextest::TradeGateway::defaultReply(request); });
}

// The answer to the login's credit cash-and-stock query lists every cash position of the margin account: one it
// no longer names leaves the store before the reply is posted (the collateral pages re-read it). The answer to any
// other such query (a page's, perhaps for one security) takes nothing out.
void tst_KalDataInit::loginCashAnswerDropsWhatItNoLongerLists()
{
    const QString account = QStringLiteral("R3");
    addAccount(account, "7");
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const char *code : { "600000", "600036" }) {
        TSShareEntityField share {};
        qstrncpy(share.fundAccount, "R3", sizeof share.fundAccount);
        qstrncpy(share.securityCode, code, sizeof share.securityCode);
        share.marketCode = TSMarketCodeEnum(101);
        share.availableQuantity = 500;
        store->AddKalCreditCashPosition(account, share);
    }
    vextest::TradeGateway &gateway = m_session->gateway;
    gateway.setScript(3031, [](const KalMessage &request) {
        std::optional<KalMessage> reply = vextest::TradeGateway::defaultReply(request);
        const auto &params = request.querystockrequest().requestparams();
        model::QueryStockResponse *body = reply->mutable_querystockresponse();
        body->mutable_responseparams()->set_fundaccount(params.fundaccount());
        if (params.fundaccount() != "R3")
            return reply;
        model::InnerQueryStockResponse *share = body->add_innerquerystockresponse();
        share->set_securitycode("600000");
        share->set_marketcode(model::XSHG);
        share->set_fundaccount(params.fundaccount());
        share->set_availablequantity(500);
        return reply;
    });
    const auto replies = [this, account] {
        int n = 0;
        for (const Posting &p : m_session->bus.of(MSG_CREDIT_CASH_STOCK_REPLY))
            n += p.payload.value(KEY_FUND_ACCOUNT).toString() == account ? 1 : 0;
        return n;
    };
    TSShareEntityField held {};

    TSQueryStockField page {};
    qstrncpy(page.requestParams.fundAccount, "R3", sizeof page.requestParams.fundAccount);
    qstrncpy(page.requestParams.clientSeqId, "77001", sizeof page.requestParams.clientSeqId);
    VexBizLogic::GetInstance()->sendQueryCreditCashStockReq(page);
    QTRY_COMPARE(replies(), 1);
    QCOMPARE(store->GetKalCreditCashPositionBySymbol(account, QStringLiteral("600036.101"), held), 1);

    m_worker->reInitFundAccount(account);
    QTRY_COMPARE(replies(), 2);
    QCOMPARE(store->GetKalCreditCashPositionBySymbol(account, QStringLiteral("600036.101"), held), 0);
    QCOMPARE(store->GetKalCreditCashPositionBySymbol(account, QStringLiteral("600000.101"), held), 1);
    QCOMPARE(store->GetKalCreditCashPositionCountByAccount(account), 1);
    gateway.setScript(3031, [](const KalMessage &request) { return vextest::TradeGateway::defaultReply(request); });
}

QTEST_GUILESS_MAIN(tst_KalDataInit)
#include "tst_kaldatainit.moc"
