/*
 * Runs the trading client's session and store against a DemoGateway in the same process and checks
 * that what the client shows agrees with what the gateway's market holds. Requests go out through
 * VexBizLogic or VexQuoteLogic over a local socket, answers are picked from the bus by a
 * SessionRecorder, and their effects are polled in VexBusinessData. Several functions share one
 * gateway and one login, and the trades of one are still there for the next, so they mostly
 * measure changes from figures read at their start. The others start a gateway of their own, and
 * most of these talk to it with raw protobuf frames.
 */
#include "../libs/base/SessionRecorder.h"
#include "CQuotelinkImp.h"
#include "DemoGateway.h"
#include "IHvComModule.h"
#include "MessageIdentifiers.h"
#include "RawTradeClient.h"
#include "StringCipher.h"
#include "TestPeer.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"
#include "VexQuoteLogic.h"
#include "trade.pb.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace pb = com::halvanesec::trellon::plenwise::model;
using demo::DemoGateway;

namespace {

// The two accounts most checks use. The store reports type 0 for this one and type 7 for the next,
// which is the one that buys on margin and carries debt.
const QString kCash = QStringLiteral("10880001");
const QString kCredit = QStringLiteral("98800003");

// N is deduced from the member itself, so only a real char array is accepted; a char pointer does
// not compile. The limit handed on is N - 1, which keeps one byte free for the terminator: a
// 16-byte member takes at most 15 bytes of UTF-8, not 15 characters.
template <std::size_t N> void put(char (&member)[N], const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()), N - 1);
}

// The counterpart of put(). The length comes from RecordText::length over the whole array, and the
// bytes are read as UTF-8 because the gateway's names and refusal texts are Chinese.
template <std::size_t N> QString text(const char (&member)[N])
{
    return QString::fromUtf8(member, int(RecordText::length(member)));
}

// Builds a limit order with the account as both custId and fundAccount. `seqId` is what send()
// later finds the answer by, so each order of a session needs its own; callers pass a freshly
// raised m_seq. The price is in yuan, while the gateway's market counts in thousandths: 35.22 here
// is 35,220 there.
TSSingleEntrustField order(
    const QString &account, const char *code, int market, int side, double price, double qty, const QString &seqId)
{
    // Value-initialised, so the members not set below go out as zero or empty text instead of
    // whatever was on the stack.
    TSSingleEntrustField r {};
    put(r.requestParams.custId, account);
    put(r.requestParams.fundAccount, account);
    put(r.requestParams.clientSeqId, seqId);
    put(r.securityCode, QString::fromLatin1(code));
    r.marketCode = TSMarketCodeEnum(market);
    r.side = TSSideEnum(side);
    r.orderType = TSOrderType_LIMIT;
    r.entrustPrice = price;
    r.entrustQuantity = qty;
    r.businessType = TSBusinessTypeEnum(1);
    r.orderSource = TSOrderSourceEnum(1);
    return r;
}

// Returns -1 while the store has no record for the account, a figure no check expects, so a
// polling comparison simply goes on until the client's queries have filled the store. System 0 is
// the fast counter; transfersMoveCashBetweenBankAndCounters reads the centralised one as system 1.
double available(const QString &account)
{
    VexKalFund fund {};
    return VexBusinessData::GetInstance()->GetKalFundByFundAccount(account, 0, fund) == 1 ? fund.available : -1;
}

// Follows the same rule of -1 for a missing record. It is also called from the walker thread in
// clientSeesEveryOrderEndAsTheMarketEndedIt, so it must not come to rely on state of the test
// object.
double marketValue(const QString &account)
{
    VexKalFund fund {};
    return VexBusinessData::GetInstance()->GetKalFundByFundAccount(account, 0, fund) == 1 ? fund.MarketValue : -1;
}

// `key` is the code and the market joined by a dot, such as 600519.101. The -1 keeps a position
// the store does not know apart from one whose quantity is zero.
double held(const QString &account, const QString &key)
{
    TSShareEntityField share {};
    return VexBusinessData::GetInstance()->GetKalShareBySymbol(account, key, share) == 1 ? share.totalQuantity : -1;
}

// Returns -1 while the order has not reached the store, so polling checks keep waiting. The
// account is given twice because order() files the same value as custId and as fundAccount.
int storedStatus(const QString &account, const QString &entrustNo)
{
    TSEntrustEntityField o {};
    if (VexBusinessData::GetInstance()->GetKalOrderByOrderID(account, account, entrustNo, o) != 1)
        return -1;
    // A plain int can be compared both with the client's TSOrderStatus values and with the status
    // numbers of the gateway's own orders; both uses occur below.
    return int(o.ordStatus);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and the functions on the shared
// gateway pass their changes on: after the first buy, kCash no longer has its starting cash. A new
// check placed among them should read its starting figures first and compare against those.
class tst_DemoGateway : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // Must stay the first test function. It checks the starting figures, such as 1,000,000 in
    // cash, which the next function already changes, and init() leaves the login to it.
    void loginAsDemoUser();
    void marketableBuyFillsAndMovesFundsAndPosition();
    void repoFillShowsItsRateAsTheDealPrice();
    void restingOrderFillsWhenReachedOrIsCancelled();
    void fillWhileTheLinkIsDownShowsAfterTheLogin();
    void uncoveredOrdersAreRejectedWithTheGatewayText_data();
    void uncoveredOrdersAreRejectedWithTheGatewayText();
    void clientSeesEveryOrderEndAsTheMarketEndedIt();
    void quotesArriveAtTheSetRate();
    void requestsBeforeLoginAreRefused();
    void hostileRequestsAreAnsweredOrDropped_data();
    void hostileRequestsAreAnsweredOrDropped();
    void fundPasswordIsChecked_data();
    void fundPasswordIsChecked();
    void wrongPasswordsAreSlowed();
    void transfersMoveCashBetweenBankAndCounters();
    void basketsOfTheLoggedInUser();
    void newIssuesQuotasAndSubscriptions();
    void maximumQuantities_data();
    void maximumQuantities();
    // Stays behind maximumQuantities, where the row for a direct repayment expects this credit
    // account to owe nothing; the margin buy here gives it a debt.
    void marginBuyOpensDebtTheCreditBalanceShows();
    void algoStrategiesAndTasksAreAnswered();
    void algoTasksAreWorkedPausedResumedAndStopped();
    void algoTasksGoOnAfterARestart();

private:
    // Sends an order and waits for its answer on the bus; returns the answer's payload.
    QVariantMap send(const TSSingleEntrustField &request);
    // Logs the demo user and every fund account in and fills the store, as loginAsDemoUser leaves the session.
    bool logIn();
    // Asks for the demo user's login with `password`; the caller releases the reply's lists.
    static void askLogin(const QString &password, TSLoginReplyField &reply);
    // Logs the demo user's fund account in; returns the reply's code.
    int logInFundAccount(const QString &account);
    // Asks for the securities the gateway lists; the caller releases the reply's lists.
    static void askSecurities(TSQueryMdcSecurityInfoReplyField &reply);
    static QList<TSMdcSecurityInfoField> securityList(const TSQueryMdcSecurityInfoReplyField &reply);

    // Set once the starting cash and positions have been seen in the store, by loginAsDemoUser or
    // by logIn(). If either stops half-way it stays false, and init() logs in again before the
    // next function.
    bool m_loggedIn = false;

    // Declared before the gateway, so it is destroyed after it: the data folder is still there for
    // as long as a gateway may use it.
    QTemporaryDir m_dir;
    std::unique_ptr<DemoGateway> m_gateway;
    // Keeps the postings of the whole run, as nothing here clears it. Checks therefore search by
    // sequence id, or compare a count taken beforehand, instead of taking the first posting they
    // find.
    std::unique_ptr<SessionRecorder> m_bus;
    // Source of the client sequence ids, raised before use, so the first is 1. Some functions add
    // 93000 or 94000 to it, which gives ids such as 93060 that are easy to tell apart in a log and
    // cannot meet the small ones.
    int m_seq = 0;
};

// The order matters. The gateway has to run before its ports and CA file can be asked for, the
// recorder has to exist before the first message it should keep, and the CA path has to be in the
// environment before the session connects.
void tst_DemoGateway::initTestCase()
{
    DemoGateway::Options options;
    options.dataDir = m_dir.filePath(QStringLiteral("data"));
    options.stepsPerSecond = 0; // the test moves the market itself
    // Puts 1,000 shares at each price level of the book. The arithmetic of
    // marketableBuyFillsAndMovesFundsAndPosition depends on it: 1,500 shares must spill over into
    // the second level.
    options.market.levelQty = 1000;
    m_gateway = std::make_unique<DemoGateway>(options);
    QString error;
    QVERIFY2(m_gateway->start(&error), qPrintable(error));
    QVERIFY(QFile::exists(m_gateway->caFile()));

    // Only the message types named here are kept. A check on a type missing from this list would
    // wait its full time and then fail, so a new check may need a new entry.
    m_bus = std::make_unique<SessionRecorder>(QStringList { MSG_OMS_ENTRUST_REPLY, MSG_OMS_CANCEL_REPLY,
        EVT_OMS_DEAL_UPDATED, EVT_OMS_POSITION_UPDATED, EVT_OMS_FUND_UPDATED, QUOTE_SNAPSHOT_UPDATED,
        QUOTE_TICK_UPDATED, MSG_BANK_TRANSFER_REPLY, MSG_TRANSFER_REPLY, MSG_NEW_SHARES_INFO_REPLY,
        MSG_NEW_SHARES_QUOTA_REPLY, MSG_NEW_SHARES_PURCHASE_REPLY, MSG_NEW_SHARES_MATCHING_NO_REPLY,
        MSG_NEW_SHARES_WINNING_LOT_REPLY, MSG_MAX_ORDER_QTY_REPLY, MSG_CREDIT_ENTRUST_REPLY });
    // The session always asks for TLS; it trusts the CA the gateway made in its data folder.
    qputenv("SSL_CERT_FILE", m_gateway->caFile().toLocal8Bit());
    VexBizLogic *session = VexBizLogic::GetInstance();
    // The session gives up after the same bound the polling waits use, so a request without a
    // reply does not hold the run longer than any other wait.
    session->SetTimeoutMilliseconds(vextest::waitBound());
    // The port is asked of the running gateway, not fixed: later functions start further gateways
    // while this one is still up.
    session->init(QStringLiteral("127.0.0.1"), QString::number(m_gateway->tradePort()), QString());
    session->connect();
    // The functions that follow send requests straight away, so the link has to stand before this
    // one returns.
    QTRY_VERIFY(session->GetConnectStatus());
}

// The client goes first. With the gateway gone before it, the session would see a lost link in the
// middle of its own shutdown.
void tst_DemoGateway::cleanupTestCase()
{
    VexBizLogic::GetInstance()->shutdown();
    m_gateway.reset();
}

// Every function after the first works on the logged-in session the first one leaves; run alone, it logs in first.
void tst_DemoGateway::init()
{
    // Runs before each test function and, where there are data rows, before each row; once
    // m_loggedIn is set it does nothing. loginAsDemoUser is left out because it wants to see a
    // refused login first and then walks through the steps itself. A failure here skips the
    // function, whose figures would mean nothing without the login.
    if (!m_loggedIn && QLatin1String(QTest::currentTestFunction()) != QLatin1String("loginAsDemoUser"))
        QVERIFY2(logIn(), "the demo user could not log in");
}

void tst_DemoGateway::askLogin(const QString &password, TSLoginReplyField &reply)
{
    TSLoginParamField param {};
    put(param.UserName, QStringLiteral("demo"));
    put(param.PassWord, password);
    param.LoginType = 1;
    // The reply is complete when the call returns; callers read RetCode at once, without waiting
    // on the bus.
    VexBizLogic::GetInstance()->LoginReq(param, reply);
}

// No password goes with the request: the account is opened on the strength of the user's login, so
// askLogin must have succeeded on this connection first.
int tst_DemoGateway::logInFundAccount(const QString &account)
{
    TSFundAccLoginField request {};
    put(request.UserName, QStringLiteral("demo"));
    put(request.FundAccount, account);
    put(request.clientSeqId, QString::number(++m_seq));
    TSFundAccLoginReplyField answer {};
    VexBizLogic::GetInstance()->FunAccReq(request, answer);
    return answer.RetCode;
}

// The query names the user but no security, and the gateway answers with its whole list, which
// loginAsDemoUser checks against the market's own count.
void tst_DemoGateway::askSecurities(TSQueryMdcSecurityInfoReplyField &reply)
{
    TSQueryMdcSecurityInfoField query {};
    put(query.UserName, QStringLiteral("demo"));
    VexBizLogic::GetInstance()->SecurityInfoReq(query, reply);
}

// Copies the rows out of the reply's array, so the list can still be used after releaseLists has
// freed the reply; logIn() does exactly that.
QList<TSMdcSecurityInfoField> tst_DemoGateway::securityList(const TSQueryMdcSecurityInfoReplyField &reply)
{
    QList<TSMdcSecurityInfoField> list;
    for (int i = 0; i < reply.count; ++i)
        list << reply.mdcSecurityInfo[i];
    return list;
}

// Goes through the same steps as loginAsDemoUser but reports failure through its result, as init()
// needs. The order is fixed: the user's login brings the fund accounts into the store, these are
// then opened one by one, and the queries of InitAllBizData come last. The first step that fails
// ends it with m_loggedIn still false.
bool tst_DemoGateway::logIn()
{
    TSLoginReplyField reply {};
    askLogin(QStringLiteral("demo123"), reply);
    // The code is taken out before the lists are released, so that the refused and the accepted
    // reply are both freed on one path.
    const bool loggedIn = reply.RetCode == 0;
    VexBizLogic::releaseLists(reply);
    if (!loggedIn)
        return false;
    // The account list needs no query of its own, as the user's login has already put it into the
    // store.
    for (const QString &account : VexBusinessData::GetInstance()->GetAllFundAccounts()) {
        if (logInFundAccount(account) != 0)
            return false;
    }
    TSQueryMdcSecurityInfoReplyField securities {};
    askSecurities(securities);
    const QList<TSMdcSecurityInfoField> list = securityList(securities);
    const bool listed = securities.RetCode == 0 && !list.isEmpty();
    VexBizLogic::releaseLists(securities);
    if (!listed)
        return false;
    VexBusinessData::GetInstance()->AddSecurityInfo(list);
    VexBizLogic::GetInstance()->InitAllBizData();
    // Waits for the figures of a freshly started market, so it can only succeed while nothing has
    // traded on it. The market value of kCash adds up to 498,500. Comparing doubles with == works
    // here because the amounts are whole numbers, which a double holds exactly.
    m_loggedIn = QTest::qWaitFor(
        [] {
            return available(kCash) == 1000000.0 && held(kCash, QStringLiteral("600519.101")) == 100.0
                && held(kCredit, QStringLiteral("601318.101")) == 2000.0 && available(kCredit) == 800000.0
                && held(kCash, QStringLiteral("019740.101")) == 200.0
                && marketValue(kCash) == 165000.0 + 54000.0 + 77000.0 + 202500.0;
        },
        vextest::waitBound());
    return m_loggedIn;
}

// A refused login must leave the connection usable: the accepted one follows on the same link,
// without a new connect.
void tst_DemoGateway::loginAsDemoUser()
{
    TSLoginReplyField refused {};
    askLogin(QStringLiteral("wrong"), refused);
    QVERIFY(refused.RetCode != 0);
    QCOMPARE(text(refused.RetErrorInfo), QStringLiteral("用户名或密码错误"));
    VexBizLogic::releaseLists(refused);

    TSLoginReplyField reply {};
    askLogin(QStringLiteral("demo123"), reply);
    QCOMPARE(reply.RetCode, 0);
    QCOMPARE(text(reply.UserInfo.UserName), QStringLiteral("demo"));
    QCOMPARE(reply.fundAccountCount, 6);
    QVERIFY(reply.funcListCount > 0);
    VexBizLogic::releaseLists(reply);

    VexBusinessData *store = VexBusinessData::GetInstance();
    QStringList accounts = store->GetAllFundAccounts();
    // Sorted because the check is about which accounts there are, not about the order the store
    // returns them in.
    accounts.sort();
    QCOMPARE(accounts,
        (QStringList { kCash, QStringLiteral("10880002"), QStringLiteral("10880003"), QStringLiteral("10880004"),
            kCredit, QStringLiteral("98800004") }));
    for (const QString &account : accounts)
        QCOMPARE(logInFundAccount(account), 0);
    QCOMPARE(int(store->GetFundAccountType(kCash)), 0);
    QCOMPARE(int(store->GetFundAccountType(kCredit)), 7);

    TSQueryMdcSecurityInfoReplyField securities {};
    askSecurities(securities);
    QCOMPARE(securities.RetCode, 0);
    QCOMPARE(securities.count, m_gateway->market().securities().size());
    // One row is enough to show two things: that STAR board codes are part of the list, and that a
    // Chinese name comes through the fixed-size UTF-8 members whole.
    bool star = false;
    for (int i = 0; i < securities.count; ++i)
        star |= text(securities.mdcSecurityInfo[i].StockCode) == QLatin1String("688981")
            && text(securities.mdcSecurityInfo[i].StockName) == QStringLiteral("中芯国际");
    QVERIFY(star);
    // The store keeps stocks, funds and bonds only: the repo must come as a bond, known by its sub type.
    VexBusinessData::GetInstance()->AddSecurityInfo(securityList(securities));
    TSMdcSecurityInfoField repo {};
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("204001.101"), repo), 1);
    QCOMPARE(int(repo.SecurityType), 4);
    QCOMPARE(text(repo.SecuritySubType), QStringLiteral("05001"));
    TSMdcSecurityInfoField bond {};
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("019740.101"), bond), 1);
    QCOMPARE(int(bond.SecurityType), 4);
    // The sub type is all that separates the two, as both have security type 4; an ordinary bond
    // with the repo's sub type would be taken for one.
    QVERIFY(text(bond.SecuritySubType) != QLatin1String("05001"));
    // Released only now, since the loop and securityList() above still read the reply's array.
    VexBizLogic::releaseLists(securities);

    // The queries after login fill the store with each account's cash and positions.
    VexBizLogic::GetInstance()->InitAllBizData();
    QTRY_COMPARE(available(kCash), 1000000.0);
    QTRY_COMPARE(held(kCash, QStringLiteral("600519.101")), 100.0);
    QTRY_COMPARE(held(kCredit, QStringLiteral("601318.101")), 2000.0);
    QTRY_COMPARE(available(kCredit), 800000.0);
    // Shanghai bonds are held in hands of ten pieces, priced per piece: 200 hands at 101.250 are worth 202,500.
    TSShareEntityField bondHeld {};
    // The macro calls the store again at each poll, and each call writes into bondHeld, so after
    // success it holds the record that was found.
    QTRY_COMPARE(VexBusinessData::GetInstance()->GetKalShareBySymbol(kCash, QStringLiteral("019740.101"), bondHeld), 1);
    // The record is packed: its figures are read by value.
    const double bondQty = bondHeld.totalQuantity, bondValue = bondHeld.marketValue, bondCost = bondHeld.costPrice;
    QCOMPARE(bondQty, 200.0);
    QCOMPARE(bondValue, 202500.0);
    // 100.8 has no exact binary form, so the cost is compared within a small tolerance, while the
    // two whole figures above are compared exactly.
    QVERIFY(qAbs(bondCost - 100.8) < 1e-9);
    // The account's market value is what the client's own valuation makes of the same holdings at the same prices:
    // 100 x 1,650 + 5,000 x 10.80 + 20,000 x 3.850 + 200 x 101.250 x 10.
    QTRY_COMPARE(marketValue(kCash), 165000.0 + 54000.0 + 77000.0 + 202500.0);
    m_loggedIn = true;
}

// Finds the answer by sequence id, so answers to other orders in the recorder do not matter. It
// looks only at MSG_OMS_ENTRUST_REPLY; a credit account's answer comes under another message,
// which is why the margin buy below sends and waits by itself.
QVariantMap tst_DemoGateway::send(const TSSingleEntrustField &request)
{
    const QString seq = text(request.requestParams.clientSeqId);
    VexBizLogic::GetInstance()->sendEntrustReq(request);
    QVariantMap found;
    (void)QTest::qWaitFor(
        [&] {
            for (const Posting &p : m_bus->of(MSG_OMS_ENTRUST_REPLY))
                if (p.payload.value(KEY_CLIENT_SEQ_ID).toString() == seq)
                    found = p.payload;
            return !found.isEmpty();
        },
        vextest::waitBound());
    // Empty when the time ran out. The result of the wait is dropped because the empty map says
    // the same, and callers that need an answer test for it.
    return found;
}

// Follows one fill through every place it must reach: order status, position, cash, the list of
// deals, the update events and the account's valuation.
void tst_DemoGateway::marketableBuyFillsAndMovesFundsAndPosition()
{
    // 600036 stands at 35.20 with 1,000 shares at each ask from 35.21: 1,500 at 35.22 takes two levels.
    const double cashBefore = available(kCash);
    const QVariantMap answer = send(order(kCash, "600036", 101, 1, 35.22, 1500, QString::number(++m_seq)));
    QVERIFY(!answer.isEmpty());
    QCOMPARE(answer.value(KEY_ERROR_CODE).toInt(), 0);
    const QString entrustNo = answer.value(KEY_ENTRUST_NO).toString();
    QVERIFY(!entrustNo.isEmpty());

    // The answer only says that the order was taken. The fills arrive as pushes of their own,
    // hence the polling from here on.
    QTRY_COMPARE(storedStatus(kCash, entrustNo), int(TSOrderStatus_FILLED));
    QTRY_COMPARE(held(kCash, QStringLiteral("600036.101")), 1500.0);
    // 1,000 shares at 35.21 are 35,210 and 500 at 35.22 are 17,610, so 52,820 together. With the
    // fees of 10.563 and 5.283 the cash must fall by 52,835.846.
    const double amount = 35.21 * 1000 + 35.22 * 500;
    const double fees = 10.563 + 5.283; // 0.03% of each fill
    QTRY_VERIFY(qAbs(available(kCash) - (cashBefore - amount - fees)) < 0.005);
    // The order desk shows the cash per exchange: one pool, so the same figure for both.
    VexKalFund fund {};
    QCOMPARE(VexBusinessData::GetInstance()->GetKalFundByFundAccount(kCash, 0, fund), 1);
    QCOMPARE(fund.shAvailable, fund.available);
    QCOMPARE(fund.szAvailable, fund.available);
    QList<TSExecutionEntityField> deals;
    VexBusinessData::GetInstance()->GetKalDealsByAccount(kCash, kCash, deals);
    // The order fills in two parts, one for each price level, so its deals are added up. The
    // filter on the order number keeps deals of other orders on the account out of the sum.
    double dealt = 0;
    for (const TSExecutionEntityField &d : deals)
        dealt += text(d.entrustNo) == entrustNo ? d.dealQuantity : 0;
    QCOMPARE(dealt, 1500.0);
    QTRY_VERIFY(!m_bus->of(EVT_OMS_DEAL_UPDATED).isEmpty());
    QTRY_VERIFY(!m_bus->of(EVT_OMS_POSITION_UPDATED).isEmpty());

    // Market value and total assets follow the buy, and then the walk, not only the login's query.
    const auto assetsShown = [this] {
        // Both sides are read anew at each call, as QTRY_VERIFY polls this until they agree. The
        // market counts in thousandths of a yuan, hence the division. The optional is used without
        // a test because kCash is one of the gateway's own accounts.
        const demo::DemoMarket::Assets assets = *m_gateway->market().assets(kCash);
        VexKalFund f {};
        VexBusinessData::GetInstance()->GetKalFundByFundAccount(kCash, 0, f);
        return qAbs(f.MarketValue - assets.marketValue / 1000.0) < 0.005
            && qAbs(f.TotalAssets - assets.total / 1000.0) < 0.005;
    };
    QTRY_VERIFY(assetsShown());
    VexKalFund before {};
    VexBusinessData::GetInstance()->GetKalFundByFundAccount(kCash, 0, before);
    const int moutai = m_gateway->market().indexOf(QStringLiteral("600519"), 101);
    // 5,000 thousandths are 5 yuan. The account holds 100 shares of 600519 and nothing else moves,
    // as the shared gateway has no ticker, so its market value must rise by exactly 500.
    m_gateway->moveTo(moutai, m_gateway->market().quote(moutai).last + 5000);
    QTRY_VERIFY(assetsShown());
    VexKalFund after {};
    VexBusinessData::GetInstance()->GetKalFundByFundAccount(kCash, 0, after);
    QVERIFY(qAbs(after.MarketValue - before.MarketValue - 100 * 5.0) < 0.005);
}

// A repo's amount is valued at the nominal 100 a piece: the order still shows the rate it was lent at.
void tst_DemoGateway::repoFillShowsItsRateAsTheDealPrice()
{
    demo::DemoMarket &market = m_gateway->market();
    // A sale at the best bid fills at once, and at that very price. The rate sent is therefore
    // also the rate the deal has to show, whatever the book stands at.
    const qint64 rate = market.quote(market.indexOf(QStringLiteral("204001"), 101)).bids[0].price;
    const QVariantMap answer = send(order(kCash, "204001", 101, 2, rate / 1000.0, 1, QString::number(++m_seq)));
    QCOMPARE(answer.value(KEY_ERROR_CODE).toInt(), 0);
    const QString entrustNo = answer.value(KEY_ENTRUST_NO).toString();
    QTRY_COMPARE(storedStatus(kCash, entrustNo), int(TSOrderStatus_FILLED));
    TSEntrustEntityField stored {};
    QCOMPARE(VexBusinessData::GetInstance()->GetKalOrderByOrderID(kCash, kCash, entrustNo, stored), 1);
    // Copied into a local first: QCOMPARE takes references, and a member of a packed record may
    // lie at an address a reference to double does not allow. The loop below does the same with
    // the deal's price.
    const double dealPrice = stored.dealPrice;
    QCOMPARE(dealPrice, rate / 1000.0);
    QList<TSExecutionEntityField> deals;
    VexBusinessData::GetInstance()->GetKalDealsByAccount(kCash, kCash, deals);
    // Without the flag an empty list of deals would pass, since the comparison in the loop would
    // not run at all.
    bool found = false;
    for (const TSExecutionEntityField &d : deals) {
        if (text(d.entrustNo) == entrustNo) {
            const double executed = d.dealPrice;
            QCOMPARE(executed, dealPrice);
            found = true;
        }
    }
    QVERIFY(found);
}

void tst_DemoGateway::restingOrderFillsWhenReachedOrIsCancelled()
{
    demo::DemoMarket &market = m_gateway->market();
    const int cmb = market.indexOf(QStringLiteral("600036"), 101);
    // The prices below are set from the last price, not written as fixed figures, because other
    // functions may have moved this security before.
    const qint64 last = market.quote(cmb).last;
    const double cashBefore = available(kCash);

    // Below the asks: it rests until the book comes down to it.
    const QVariantMap resting
        = send(order(kCash, "600036", 101, 1, (last - 100) / 1000.0, 500, QString::number(++m_seq)));
    // The order stands 0.10 under the last price. From a last price of 35.20 that is 35.10, and
    // 500 shares at 35.10 tie up 17,550 yuan, which is why the check on frozen cash can ask for
    // more than 17,000.
    QCOMPARE(resting.value(KEY_ERROR_CODE).toInt(), 0);
    const QString restingNo = resting.value(KEY_ENTRUST_NO).toString();
    QTRY_COMPARE(storedStatus(kCash, restingNo), int(TSOrderStatus_NEW));
    // Its cash is frozen while it rests.
    QTRY_VERIFY(available(kCash) < cashBefore - 17000);
    // The best ask stands one tick, 10 thousandths, above the last price. Moving the last price to
    // 110 below its start brings the best ask to 100 below, which is exactly the order's limit,
    // and one level of 1,000 shares covers its 500.
    m_gateway->moveTo(cmb, last - 110);
    QTRY_COMPARE(storedStatus(kCash, restingNo), int(TSOrderStatus_FILLED));

    // Far below: cancelled, and its cash comes back.
    const double beforeCancel = available(kCash);
    const QVariantMap far
        = send(order(kCash, "600036", 101, 1, (last - 1000) / 1000.0, 1000, QString::number(++m_seq)));
    const QString farNo = far.value(KEY_ENTRUST_NO).toString();
    QTRY_COMPARE(storedStatus(kCash, farNo), int(TSOrderStatus_NEW));
    // The order to cancel is named by origEntrustNo. The sequence id belongs to the cancel request
    // itself and has nothing to do with the one the order was sent under.
    TSSingleCancellationField cancel {};
    put(cancel.requestParams.custId, kCash);
    put(cancel.requestParams.fundAccount, kCash);
    put(cancel.requestParams.clientSeqId, QString::number(++m_seq));
    put(cancel.origEntrustNo, farNo);
    cancel.marketCode = TSMarketCode_XSHG;
    VexBizLogic::GetInstance()->sendSingleCancellationReq(cancel);
    QTRY_COMPARE(storedStatus(kCash, farNo), int(TSOrderStatus_CANCELED));
    QTRY_VERIFY(qAbs(available(kCash) - beforeCancel) < 0.005);
    QTRY_VERIFY(!m_bus->of(MSG_OMS_CANCEL_REPLY).isEmpty());
    QCOMPARE(m_bus->of(MSG_OMS_CANCEL_REPLY).last().payload.value(KEY_ERROR_CODE).toInt(), 0);

    // A second cancel of the finished order is refused with the gateway's text.
    put(cancel.requestParams.clientSeqId, QString::number(++m_seq));
    // Counted before sending, so that the wait below ends with a new reply. Otherwise last() could
    // still be the accepted cancel from before.
    const int replies = m_bus->of(MSG_OMS_CANCEL_REPLY).size();
    VexBizLogic::GetInstance()->sendSingleCancellationReq(cancel);
    QTRY_COMPARE(m_bus->of(MSG_OMS_CANCEL_REPLY).size(), replies + 1);
    const QVariantMap refused = m_bus->of(MSG_OMS_CANCEL_REPLY).last().payload;
    QVERIFY(refused.value(KEY_ERROR_CODE).toInt() != 0);
    QCOMPARE(refused.value(KEY_ERROR_MESSAGE).toString(), QStringLiteral("委托已是最终状态，不能撤单"));
    // The refusal must not touch the order either: it still shows as cancelled.
    QCOMPARE(storedStatus(kCash, farNo), int(TSOrderStatus_CANCELED));
}

// What the client does after its own re-login: user and fund-account logins, then each account refreshed at
// once. An order that filled while the link was down shows filled straight away, not at the next lost-message
// check a minute later.
void tst_DemoGateway::fillWhileTheLinkIsDownShowsAfterTheLogin()
{
    demo::DemoMarket &market = m_gateway->market();
    const int cmb = market.indexOf(QStringLiteral("600036"), 101);
    const qint64 last = market.quote(cmb).last;
    const QVariantMap resting
        = send(order(kCash, "600036", 101, 1, (last - 200) / 1000.0, 300, QString::number(++m_seq)));
    QCOMPARE(resting.value(KEY_ERROR_CODE).toInt(), 0);
    const QString restingNo = resting.value(KEY_ENTRUST_NO).toString();
    QTRY_COMPARE(storedStatus(kCash, restingNo), int(TSOrderStatus_NEW));

    VexBizLogic *session = VexBizLogic::GetInstance();
    // The cut comes from the gateway's side, as a lost link would, so the client has to notice it
    // by itself; the next line waits until it has.
    m_gateway->dropConnections();
    QTRY_VERIFY(!session->GetConnectStatus());
    // Filled while nobody listens: its pushes reach no one.
    m_gateway->moveTo(cmb, last - 210);
    // moveTo works through the book before it returns, so the market's side needs no wait. At this
    // point market and client must disagree, filled against new; if the client already knew, the
    // checks after the login would prove nothing.
    QCOMPARE(market.order(kCash, restingNo)->status, int(demo::wire::Filled));
    QCOMPARE(storedStatus(kCash, restingNo), int(TSOrderStatus_NEW));
    // What the market holds now, the earlier functions' fills included when they ran.
    const std::optional<demo::Account> filledAccount = market.account(kCash);
    QVERIFY(filledAccount);
    // Taken from the market because the figure depends on what ran before: 1,500, 500 and 300
    // shares make 2,300 in a full run, while this function alone leaves 300.
    const double marketHeld = double(filledAccount->positions.value(QStringLiteral("600036.101")).total);

    session->connect();
    QTRY_VERIFY(session->GetConnectStatus());
    TSLoginParamField param {};
    put(param.UserName, QStringLiteral("demo"));
    put(param.PassWord, QStringLiteral("demo123"));
    param.LoginType = 1;
    TSLoginReplyField reply {};
    session->LoginReq(param, reply);
    QCOMPARE(reply.RetCode, 0);
    VexBizLogic::releaseLists(reply);
    TSFundAccLoginField request {};
    put(request.UserName, QStringLiteral("demo"));
    put(request.FundAccount, kCash);
    put(request.clientSeqId, QString::number(++m_seq));
    TSFundAccLoginReplyField answer {};
    session->FunAccReq(request, answer);
    QCOMPARE(answer.RetCode, 0);
    // Both figures checked below belong to kCash, so it is the one account that is logged in and
    // refreshed here. The refresh has to follow its login on the new link.
    session->reInitFundAccount(kCash);
    QTRY_COMPARE(storedStatus(kCash, restingNo), int(TSOrderStatus_FILLED));
    QTRY_COMPARE(held(kCash, QStringLiteral("600036.101")), marketHeld);
}

// The last column is the beginning of the refusal: the check uses startsWith, so a gateway text
// may go on with details after it.
void tst_DemoGateway::uncoveredOrdersAreRejectedWithTheGatewayText_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("text");
    // 1,000 shares at 1,650 are 1,650,000 yuan, more than the 1,000,000 the account starts with.
    QTest::newRow("cash does not cover") << kCash << "600519" << 1 << 1650.0 << 1000.0
                                         << QStringLiteral("可用资金不足");
    // 601318 is held by the credit account, not by this one.
    QTest::newRow("shares not held") << kCash << "601318" << 2 << 45.6 << 100.0 << QStringLiteral("可用股份不足");
    QTest::newRow("another user's account")
        << QStringLiteral("10889999") << "600036" << 1 << 35.2 << 100.0 << QStringLiteral("资金账号不属于当前用户");
    // Off the tick, finer than a thousandth or not, is refused as a price of 0 is: never rounded onto it.
    const QString offTick = QStringLiteral("委托价格不是最小价格变动单位的整数倍");
    // 3.8501 is 3,850.1 thousandths. Rounded to the market's unit it would become 3.850, a price
    // on the tick, and the order would go through at a price nobody entered.
    QTest::newRow("fund price finer than a thousandth") << kCash << "510300" << 1 << 3.8501 << 100.0 << offTick;
    QTest::newRow("share price finer than a thousandth") << kCash << "600036" << 1 << 35.2001 << 100.0 << offTick;
    // 35.205 is a whole number of thousandths, 35,205, but shares move in steps of 10, so a test
    // for whole thousandths alone would not catch it.
    QTest::newRow("share price between cents") << kCash << "600036" << 1 << 35.205 << 100.0 << offTick;
    QTest::newRow("limit price 0") << kCash << "600036" << 1 << 0.0 << 100.0 << offTick;
}

void tst_DemoGateway::uncoveredOrdersAreRejectedWithTheGatewayText()
{
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(int, side);
    QFETCH(double, price);
    QFETCH(double, qty);
    // This name hides the text() helper inside the function, so fixed-size members cannot be read
    // with it here; hostileRequestsAreAnsweredOrDropped has the same column name.
    QFETCH(QString, text);
    const int ordersBefore = m_gateway->market().orders(account).size();
    TSSingleEntrustField request
        = order(account, code.toLatin1().constData(), 101, side, price, qty, QString::number(++m_seq));
    // The session fills the account kind itself; for a stranger's account there is none to fill.
    put(request.requestParams.assetProp, QStringLiteral("0"));
    const QVariantMap answer = send(request);
    QVERIFY(!answer.isEmpty());
    QVERIFY(answer.value(KEY_ERROR_CODE).toInt() != 0);
    // The second argument puts the gateway's actual words into the failure output, which the bare
    // condition would not show.
    QVERIFY2(answer.value(KEY_ERROR_MESSAGE).toString().startsWith(text),
        qPrintable(answer.value(KEY_ERROR_MESSAGE).toString()));
    const QVector<demo::Order> after = m_gateway->market().orders(account);
    // An account the market does not know has no list of orders to keep the refusal in, so for the
    // stranger's account nothing may have been added.
    if (!m_gateway->market().account(account)) {
        QCOMPARE(after.size(), ordersBefore);
        return;
    }
    // The market's refusal stays in the day's list with its reason, as a counter keeps it.
    QCOMPARE(after.size(), ordersBefore + 1);
    // 14 is the status the market files a refused order under. The text kept with it must be the
    // very one the client was given.
    QCOMPARE(after.last().status, 14);
    QCOMPARE(after.last().rejectText, answer.value(KEY_ERROR_MESSAGE).toString());
}

void tst_DemoGateway::clientSeesEveryOrderEndAsTheMarketEndedIt()
{
    // The walk runs flat out on its own thread while orders come in and half of them are cancelled at once: fills
    // of the walk and answers to requests race, yet the client must see each order's changes in market order.
    const QString account = QStringLiteral("10880002");
    demo::DemoMarket &market = m_gateway->market();
    const int smic = market.indexOf(QStringLiteral("688981"), 101);
    // Flat out, but never more than a step ahead of the client. Each step sends every account's assets, and a walk
    // that outruns the client queues thousands of pushes in front of each answer on a loaded machine, so the
    // answers come later than any wait allows. The worth of 10880001's holdings moves with nearly every step and
    // nothing else changes it here: once the client shows the step's figure, it has taken in all the step sent.
    const QString paced = QStringLiteral("10880001");
    // Atomic because the test thread clears it while the walker reads it in both of its loops.
    std::atomic<bool> walking { true };
    // The lambda takes everything by reference, so the thread must have ended before any of these
    // locals goes out of scope.
    std::thread walker([&] {
        while (walking) {
            m_gateway->stepOnce();
            // Empty only for an account the market does not know; then there is no figure to wait
            // for and the thread ends.
            const std::optional<demo::DemoMarket::Assets> assets = market.assets(paced);
            if (!assets)
                return;
            // The tolerance is half a thousandth, less than the market's smallest unit, so only
            // the figure of this very step ends the wait. The flag is tested here too, otherwise
            // the thread could hang on a client that no longer takes in pushes.
            while (walking && qAbs(marketValue(paced) - assets->marketValue / 1000.0) > 0.0005)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // A failed check ends the test early: the walk must stop first.
    struct StopWalk
    {
        // Only references are held. The object is declared after the thread and the flag, so it is
        // destroyed before them, on an early return as well.
        std::atomic<bool> &walking;
        std::thread &walker;
        ~StopWalk()
        {
            // The flag is cleared before the join, since the walker leaves its loops only when it
            // sees that. The join is needed because destroying a thread that is still joinable
            // ends the program; the test for joinable() covers the normal path, where the function
            // has already joined it.
            walking = false;
            if (walker.joinable())
                walker.join();
        }
    } stopWalk { walking, walker };
    // Asks the market, not the client's store. An order the market does not know counts as not
    // final.
    const auto isFinal = [&](const QString &no) {
        const std::optional<demo::Order> o = market.order(account, no);
        return o && o->isFinal();
    };
    QStringList numbers;
    for (int i = 0; i < 30; ++i) {
        const qint64 last = market.quote(smic).last;
        // Spreads the prices from three ticks below the last price to three above: i = 0 gives -30
        // thousandths, i = 3 the last price itself and i = 6 gives +30. Some orders thus fill at
        // once, while others rest and meet the walk. Every third order, starting with the first,
        // is a sale.
        const double price = (last + (i % 7 - 3) * 10) / 1000.0;
        const QVariantMap answer
            = send(order(account, "688981", 101, i % 3 == 0 ? 2 : 1, price, 100, QString::number(++m_seq)));
        QVERIFY2(!answer.isEmpty(), qPrintable(QStringLiteral("no answer to order %1").arg(m_seq)));
        const QString entrustNo = answer.value(KEY_ENTRUST_NO).toString();
        if (answer.value(KEY_ERROR_CODE).toInt() != 0)
            continue; // a sale once the holding is used up
        QVERIFY(market.order(account, entrustNo));
        numbers << entrustNo;
        // Every second order is cancelled without waiting for the outcome. The cancel may find the
        // order working or already filled, so its reply is not checked; what counts is that market
        // and client agree in the end.
        if (i % 2 == 0) {
            TSSingleCancellationField cancel {};
            put(cancel.requestParams.custId, account);
            put(cancel.requestParams.fundAccount, account);
            put(cancel.requestParams.clientSeqId, QString::number(++m_seq));
            put(cancel.origEntrustNo, entrustNo);
            cancel.marketCode = TSMarketCode_XSHG;
            VexBizLogic::GetInstance()->sendSingleCancellationReq(cancel);
        }
    }
    // Leaves the walk some time to reach orders still resting. qWait keeps the event loop going
    // meanwhile, so the client goes on taking in pushes.
    QTest::qWait(200);
    // The walk is stopped before the remaining orders are cancelled, so from the join on no step
    // of it can fill them.
    walking = false;
    walker.join();
    // Whatever is still working ends by cancel, so every order is final in the market.
    for (const QString &no : numbers) {
        if (!isFinal(no)) {
            TSSingleCancellationField cancel {};
            put(cancel.requestParams.custId, account);
            put(cancel.requestParams.fundAccount, account);
            put(cancel.requestParams.clientSeqId, QString::number(++m_seq));
            put(cancel.origEntrustNo, no);
            cancel.marketCode = TSMarketCode_XSHG;
            VexBizLogic::GetInstance()->sendSingleCancellationReq(cancel);
        }
    }
    // Twenty of the thirty orders are buys, so this holds even if every sale was refused. It makes
    // sure the loop below has something to compare.
    QVERIFY(numbers.size() >= 20);
    for (const QString &no : numbers) {
        QTRY_VERIFY(isFinal(no));
        // Copied once the order is final, when neither its status nor its filled quantity can
        // change any more, so the client can be polled against a fixed target.
        const demo::Order ended = *market.order(account, no);
        QTRY_COMPARE(storedStatus(account, no), ended.status);
        TSEntrustEntityField stored {};
        VexBusinessData::GetInstance()->GetKalOrderByOrderID(account, account, no, stored);
        // The status alone would not show a fill that got lost on the way to an order later
        // cancelled; the filled quantity does.
        QCOMPARE(qint64(stored.cumQty), ended.cumQty);
    }
    QTRY_VERIFY(qAbs(available(account) - market.account(account)->available() / 1000.0) < 0.005);
}

// The quote side has a session and link of its own, but it posts to the same bus recorder and
// writes into the same store as the trade session.
void tst_DemoGateway::quotesArriveAtTheSetRate()
{
    // A second gateway whose own ticker moves the market fifty times a second.
    DemoGateway::Options options;
    options.dataDir = m_dir.filePath(QStringLiteral("data")); // the same certificates, made once
    options.stepsPerSecond = 50;
    DemoGateway ticking(options);
    QString error;
    QVERIFY2(ticking.start(&error), qPrintable(error));
    // Both gateways must use the same CA file, as they work on the same data folder.
    QCOMPARE(ticking.caFile(), m_gateway->caFile());

    auto link = std::make_unique<CQuotelinkImp>();
    // Whatever address is looked up, the link is told the local host.
    link->setIpLookup([](const QString &) { return QStringLiteral("127.0.0.1"); });
    tagHvComSettings settings;
    std::memset(&settings, 0, sizeof settings);
    const QByteArray ca = ticking.caFile().toLocal8Bit();
    // Copies at most one byte less than the member holds, so the zeros from the memset above keep
    // the path terminated.
    std::memcpy(settings.caFile, ca.constData(), std::min<std::size_t>(ca.size(), sizeof settings.caFile - 1));
    link->setTransportSettings(settings);
    {
        // The session works on the link through a plain pointer and must not outlive it. The block
        // ends the session while `link` still exists, before the gateway's counter is read at the
        // end.
        VexQuoteLogic session(link.get());
        session.init(QStringLiteral("127.0.0.1"), QString::number(ticking.quotePort()), QString());
        session.connect();
        QTRY_VERIFY(session.GetConnectStatus());
        SMDLoginReq login {};
        std::strcpy(login.userId, "demo");
        session.sendLoginReq(login);

        SMDSecurityItem items[3] {};
        std::strcpy(items[0].security_id, "600519");
        items[0].security_source = 101;
        items[0].dataFilter = 3; // snapshots and ticks
        std::strcpy(items[1].security_id, "510300");
        items[1].security_source = 101;
        // Only snapshots are counted for this fund and for the bond below, so neither asks for
        // ticks.
        items[1].dataFilter = 1;
        std::strcpy(items[2].security_id, "019740");
        items[2].security_source = 101;
        items[2].dataFilter = 1;
        SMDSubscribeReq sub {};
        // The request only points at the local array, which therefore has to live until it has
        // been sent.
        sub.items = items;
        sub.count = 3;
        sub.subscribeType = 1;
        session.sendSubReq(sub);

        // A posting's source is the security's key, and a comparison adds 0 or 1 to the sum.
        auto count = [&](const QString &type, const QString &key) {
            int n = 0;
            for (const Posting &p : m_bus->of(type))
                n += p.source == key;
            return n;
        };
        QTRY_VERIFY(count(QUOTE_SNAPSHOT_UPDATED, QStringLiteral("600519.101")) >= 25);
        QTRY_VERIFY(count(QUOTE_TICK_UPDATED, QStringLiteral("600519.101")) >= 10);
        QTRY_VERIFY(count(QUOTE_SNAPSHOT_UPDATED, QStringLiteral("510300.101")) >= 10);
        QTRY_VERIFY(count(QUOTE_SNAPSHOT_UPDATED, QStringLiteral("019740.101")) >= 10);

        const demo::SecurityDef &moutai
            = ticking.market().securities()[ticking.market().indexOf(QStringLiteral("600519"), 101)];
        VexStockQuote stored;
        QCOMPARE(VexBusinessData::GetInstance()->GetStockQuote(QStringLiteral("600519.101"), stored), 1);
        // The ticker walks at random, so no fixed price can be expected; the day's limits, kept in
        // thousandths by the market, bound it. The previous close does not move with the walk and
        // can be checked exactly.
        QVERIFY(stored.StockRecord.LastPx >= moutai.downLimit() / 1000.0);
        QVERIFY(stored.StockRecord.LastPx <= moutai.upLimit() / 1000.0);
        QCOMPARE(double(stored.StockRecord.PreClosePx), 1650.0);
        QCOMPARE(stored.StockRecord.BuyEntry.size(), 10);
        QCOMPARE(stored.StockRecord.SellEntry.size(), 10);
        // Entry 0 is the best price on either side, and a best bid at or above the best ask would
        // be a crossed book.
        QVERIFY(stored.StockRecord.BuyEntry[0].Price < stored.StockRecord.SellEntry[0].Price);
        VexFundQuote etf;
        QCOMPARE(VexBusinessData::GetInstance()->GetFundQuote(QStringLiteral("510300.101"), etf), 1);
        QCOMPARE(etf.FundRecord.BuyEntry.size(), 10);
        session.destroy();
    }
    // 45 is the sum of the snapshots awaited above, 25 + 10 + 10: the gateway cannot have sent
    // fewer than have arrived.
    QVERIFY(ticking.snapshotsSent() >= 45);
}

void tst_DemoGateway::requestsBeforeLoginAreRefused()
{
    // Plain mode, and a raw socket that skips the login: an order gets the "not logged in" notice, not an answer.
    DemoGateway::Options options;
    // Without TLS a bare QTcpSocket can write frames directly, and the gateway has no CA file to
    // name.
    options.tls = false;
    options.stepsPerSecond = 0;
    DemoGateway plain(options);
    QString error;
    QVERIFY2(plain.start(&error), qPrintable(error));
    QVERIFY(plain.caFile().isEmpty());

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), plain.tradePort());
    QVERIFY(socket.waitForConnected(vextest::waitBound()));
    pb::KalMessage request;
    request.set_messagetype(pb::EntrustRequestMsg);
    // Apart from the login the order is in order: an own account, a known code, a price on the
    // tick and enough cash. So the missing login is the only reason left to turn it down.
    pb::EntrustRequest *entrust = request.mutable_entrustrequest();
    entrust->mutable_requestparams()->set_fundaccount(kCash.toStdString());
    entrust->set_securitycode("600036");
    entrust->set_marketcode(pb::XSHG);
    entrust->set_side(pb::BUY);
    entrust->set_ordertype(pb::LIMIT);
    entrust->set_entrustprice(35.3);
    entrust->set_entrustquantity(100);
    const std::string body = request.SerializeAsString();
    socket.write(vextest::encodeFrame(pb::EntrustRequestMsg, QByteArray(body.data(), int(body.size())), 2));
    QByteArray in;
    // Each poll appends what has arrived, as a reply may come in several pieces. The type is a
    // big-endian 32-bit number at offset 8, so it must not be read before enough bytes are there.
    QTRY_VERIFY((in += socket.readAll()).size() >= 24);
    QCOMPARE(qFromBigEndian<qint32>(in.constData() + 8), int(pb::NoLoginMsg));
    // The notice alone is not enough: the order must not have reached the market either.
    QVERIFY(plain.market().orders(kCash).isEmpty());
}

namespace {

using demotest::RawClient;

pb::KalMessage heartbeat()
{
    pb::KalMessage m;
    m.set_messagetype(pb::BizHeartbeatMsg);
    m.mutable_bizheartbeat()->set_username("demo");
    return m;
}

} // namespace

// A row has either raw bytes, sent as they are, or a price and a quantity for an otherwise good
// order. In the raw rows the two numbers are mere fillers.
void tst_DemoGateway::hostileRequestsAreAnsweredOrDropped_data()
{
    QTest::addColumn<QByteArray>("raw"); // sent as it stands when set
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("text"); // the refusal of the order; empty: no answer at all

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In a protobuf varint the top bit says that another byte follows. Three bytes of 0xff thus
    // begin a field tag that does not end, and parsing has to fail.
    QTest::newRow("body that is no envelope")
        << vextest::encodeFrame(pb::EntrustRequestMsg, "\xff\xff\xff", 2) << 0.0 << 0.0 << QString();
    QByteArray badChecksum = vextest::encodeFrame(pb::BizHeartbeatMsg, QByteArray(), 2);
    // XOR with a value other than zero changes the byte whatever it was, so the frame cannot match
    // by chance.
    badChecksum[badChecksum.size() - 1] = char(badChecksum.at(badChecksum.size() - 1) ^ 0x55);
    QTest::newRow("checksum wrong") << badChecksum << 0.0 << 0.0 << QString();
    // Comparisons such as less than or equal to zero are false for a value that is not a number,
    // so a test written that way would let it pass.
    QTest::newRow("price not a number") << QByteArray() << nan << 100.0
                                        << QStringLiteral("委托价格不是最小价格变动单位的整数倍");
    QTest::newRow("price infinite") << QByteArray() << inf << 100.0
                                    << QStringLiteral("委托价格不是最小价格变动单位的整数倍");
    // A quantity that cannot be counted is told as such, not as one below zero.
    const QString notWhole = QStringLiteral("委托数量须为整数且不超过1000000000000");
    QTest::newRow("quantity infinite") << QByteArray() << 35.2 << inf << notWhole;
    QTest::newRow("quantity not a number") << QByteArray() << 35.2 << nan << notWhole;
    // Converting a double this large to a 64-bit integer is undefined in C++, so the range has to
    // be tested while the quantity is still a double. The twenty nines in the next row, about
    // 1e20, are also past the 64-bit limit of some 9.2e18.
    QTest::newRow("quantity beyond any account") << QByteArray() << 35.2 << 1e300 << notWhole;
    QTest::newRow("quantity of twenty nines") << QByteArray() << 35.2 << 99999999999999999999.0 << notWhole;
    QTest::newRow("fraction of a share") << QByteArray() << 35.2 << 100.5 << notWhole;
    QTest::newRow("fraction of a lot") << QByteArray() << 35.2 << 100.7 << notWhole;
    // Cut to a whole number this would be 0 and be refused with the text for zero; the expected
    // text shows that the fraction is looked at first.
    QTest::newRow("half a share") << QByteArray() << 35.2 << 0.5 << notWhole;
    QTest::newRow("quantity zero") << QByteArray() << 35.2 << 0.0 << QStringLiteral("委托数量必须大于零");
}

void tst_DemoGateway::hostileRequestsAreAnsweredOrDropped()
{
    QFETCH(QByteArray, raw);
    QFETCH(double, price);
    QFETCH(double, qty);
    QFETCH(QString, text);

    // Each row gets a gateway of its own, as the end of the function counts the account's orders
    // and a refusal from an earlier row would add to them.
    DemoGateway::Options options;
    options.tls = false;
    options.stepsPerSecond = 0;
    DemoGateway plain(options);
    QString error;
    QVERIFY2(plain.start(&error), qPrintable(error));
    RawClient client;
    QVERIFY(client.open(plain.tradePort()));

    // A password that the cipher did not write is no password.
    pb::KalMessage login;
    login.set_messagetype(pb::LoginMsg);
    login.mutable_loginrequest()->set_username("demo");
    login.mutable_loginrequest()->set_password("demo123");
    client.send(login);
    pb::KalMessage answer;
    QVERIFY(client.next(&answer));
    QCOMPARE(int(answer.messagetype()), int(pb::LoginReplyMsg));
    QVERIFY(answer.loginreply().retcode() != 0);
    // The right password, encrypted this time. One refusal comes before it, fewer than the five
    // after which wrongPasswordsAreSlowed finds logins paused.
    login.mutable_loginrequest()->set_password(StringCipher().encryptText("demo123").toStdString());
    client.send(login);
    QVERIFY(client.next(&answer));
    QCOMPARE(answer.loginreply().retcode(), 0);

    if (!raw.isEmpty()) {
        client.socket.write(raw);
    } else {
        pb::KalMessage request;
        request.set_messagetype(pb::EntrustRequestMsg);
        pb::EntrustRequest *entrust = request.mutable_entrustrequest();
        entrust->mutable_requestparams()->set_fundaccount(kCash.toStdString());
        entrust->mutable_requestparams()->set_clientseqid("77");
        entrust->set_securitycode("600036");
        entrust->set_marketcode(pb::XSHG);
        entrust->set_side(pb::BUY);
        entrust->set_ordertype(pb::LIMIT);
        entrust->set_entrustprice(price);
        entrust->set_entrustquantity(qty);
        client.send(request);
    }
    // A heartbeat behind it: whatever the gateway answers to the hostile frame comes before the heartbeat's echo.
    client.send(heartbeat());
    // For an order this is its refusal. For raw bytes it must already be the echo, which also
    // shows that the connection outlived the bad frame.
    QVERIFY(client.next(&answer));
    if (!text.isEmpty()) {
        QCOMPARE(int(answer.messagetype()), int(pb::EntrustResponseMsg));
        QVERIFY(answer.entrustresponse().responseparams().errorcode() != 0);
        QCOMPARE(answer.entrustresponse().responseparams().clientseqid(), std::string("77"));
        QVERIFY2(QString::fromStdString(answer.entrustresponse().ordrejreason()).startsWith(text),
            answer.entrustresponse().ordrejreason().c_str());
        // A time of day, HHmmsszzz: the client keeps it as the order's entry time.
        QVERIFY(answer.entrustresponse().transacttime() < 240000000);
        // Moves on from the refusal to the echo, so that both kinds of row meet in the same check
        // below.
        QVERIFY(client.next(&answer));
    }
    QCOMPARE(int(answer.messagetype()), int(pb::BizHeartbeatMsg));
    // Nothing works in the market: a refused order stays in the day's list only as the refusal it was.
    const QVector<demo::Order> orders = plain.market().orders(kCash);
    // Raw bytes leave no order at all, because the gateway does not get as far as an order it
    // could file.
    QCOMPARE(orders.size(), text.isEmpty() ? 0 : 1);
    for (const demo::Order &o : orders) {
        QCOMPARE(o.status, 14);
        QVERIFY2(o.rejectText.startsWith(text), qPrintable(o.rejectText));
        QVERIFY(o.qty >= 0 && o.price >= 0);
    }
    // A refused order must not hold back cash, whatever price or quantity it named.
    QCOMPARE(plain.market().account(kCash)->frozen, 0);
}

namespace {

// The gateway takes only passwords written by the cipher, so even the wrong ones of the checks
// below are encrypted. They are then refused for what they say, not for their form.
pb::KalMessage loginRequest(const QByteArray &password)
{
    pb::KalMessage login;
    login.set_messagetype(pb::LoginMsg);
    login.mutable_loginrequest()->set_username("demo");
    login.mutable_loginrequest()->set_password(StringCipher().encryptText(password).toStdString());
    return login;
}

// A TWAP buy of 600036 for the cash account, its window starting `startIn` seconds from now and lasting an hour.
pb::KalMessage algoBuyRequest(pb::OrderType type, double price, double qty, qint64 startIn)
{
    pb::KalMessage m;
    m.set_messagetype(pb::AlgoTaskRequestMsg);
    pb::AlgoTaskRequest *r = m.mutable_algotaskrequest();
    r->mutable_requestparams()->set_fundaccount(kCash.toStdString());
    r->set_securitycode("600036");
    r->set_marketcode(pb::XSHG);
    r->set_side(pb::BUY);
    r->set_ordertype(type);
    r->set_entrustprice(price);
    r->set_entrustquantity(qty);
    r->set_strategyname("TWAP");
    // A negative startIn puts the start into the past, so the task may begin at once; a positive
    // one keeps it waiting.
    r->set_timestart(QDateTime::currentSecsSinceEpoch() + startIn);
    // The end counts from now, not from the start: with startIn at 1800 the window is 30 minutes
    // long, with -60 it is 61 minutes.
    r->set_timeend(QDateTime::currentSecsSinceEpoch() + 3600);
    return m;
}

} // namespace

// An empty refusal stands for a password that is accepted; it decides the expected return code as
// well as the expected text.
void tst_DemoGateway::fundPasswordIsChecked_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("own account, right password") << kCash << QByteArray("demo123") << "";
    QTest::newRow("own account, wrong password") << kCash << QByteArray("guess") << "资金密码错误";
    QTest::newRow("own account, empty password") << kCash << QByteArray() << "资金密码错误";
    // The password is the demo user's own, so the account is the only possible reason for the
    // refusal.
    QTest::newRow("another user's account") << "F999" << QByteArray("demo123") << "资金账号不属于当前用户";
}

void tst_DemoGateway::fundPasswordIsChecked()
{
    QFETCH(QString, account);
    QFETCH(QByteArray, password);
    QFETCH(QString, refusal);

    DemoGateway::Options options;
    options.tls = false;
    options.stepsPerSecond = 0;
    DemoGateway plain(options);
    QString error;
    QVERIFY2(plain.start(&error), qPrintable(error));
    RawClient client;
    QVERIFY(client.open(plain.tradePort()));
    client.send(loginRequest("demo123"));
    pb::KalMessage answer;
    QVERIFY(client.next(&answer));
    QCOMPARE(answer.loginreply().retcode(), 0);

    pb::KalMessage check;
    check.set_messagetype(pb::ValidateFundAccPwdMsg);
    check.mutable_validatefundaccpwdrequest()->set_fundaccount(account.toStdString());
    check.mutable_validatefundaccpwdrequest()->set_password(StringCipher().encryptText(password).toStdString());
    // The reply must carry this id back, as that is how a client matches it to its question.
    check.mutable_validatefundaccpwdrequest()->set_clientseqid("5");
    client.send(check);
    QVERIFY(client.next(&answer));
    QCOMPARE(int(answer.messagetype()), int(pb::ValidateFundAccPwdResultMsg));
    QCOMPARE(answer.validatefundaccpwdreply().retcode(), refusal.isEmpty() ? 0 : -1);
    QCOMPARE(QString::fromStdString(answer.validatefundaccpwdreply().reterrorinfo()), refusal);
    QCOMPARE(answer.validatefundaccpwdreply().clientseqid(), std::string("5"));
}

void tst_DemoGateway::wrongPasswordsAreSlowed()
{
    DemoGateway::Options options;
    options.tls = false;
    options.stepsPerSecond = 0;
    DemoGateway plain(options);
    QString error;
    QVERIFY2(plain.start(&error), qPrintable(error));
    RawClient client;
    QVERIFY(client.open(plain.tradePort()));
    pb::KalMessage answer;
    for (int i = 0; i < 5; ++i) {
        // Each reply is read before the next try, so the gateway has judged all five by the time
        // the second connection is opened.
        client.send(loginRequest("guess" + QByteArray::number(i)));
        QVERIFY(client.next(&answer));
        QVERIFY(answer.loginreply().retcode() != 0);
    }
    // Paused: even the right password is refused unchecked, on any connection.
    RawClient other;
    QVERIFY(other.open(plain.tradePort()));
    other.send(loginRequest("demo123"));
    QVERIFY(other.next(&answer));
    QVERIFY(answer.loginreply().retcode() != 0);
    // Once the pause has passed the right password is taken again.
    const auto logsIn = [&] {
        // Each poll sends a new login and reads its reply, which keeps the two paired on this
        // connection. Tries made during the pause must not prolong it, or the polling would keep
        // it alive for good.
        client.send(loginRequest("demo123"));
        return client.next(&answer) && answer.loginreply().retcode() == 0;
    };
    QTRY_VERIFY(logsIn());
}

void tst_DemoGateway::transfersMoveCashBetweenBankAndCounters()
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    VexBusinessData *store = VexBusinessData::GetInstance();
    // Same query as available(), but for either counter: system 0 is the fast one, 1 the
    // centralised one.
    const auto counter = [store](int system) {
        VexKalFund fund {};
        store->GetKalFundByFundAccount(kCash, system, fund);
        return fund.available;
    };
    // Waits for the posting whose payload holds `value` under `key`. The key is an argument
    // because the two kinds of transfer are answered differently: bank transfers by order number,
    // transfers between counters by sequence id.
    const auto reply = [this](const QString &type, const QString &key, const QString &value) {
        QVariantMap found;
        (void)QTest::qWaitFor(
            [&] {
                for (const Posting &p : m_bus->of(type))
                    if (p.payload.value(key).toString() == value)
                        found = p.payload;
                return !found.isEmpty();
            },
            vextest::waitBound());
        return found;
    };
    // The password is an argument so that the same transfer can be tried right and wrong. The
    // right one comes from the market's default options, which initTestCase leaves as they are.
    const auto bankTransfer = [&](const QString &orderNo, const QString &password) {
        TSBankSecTransferReqField r {};
        put(r.requestParams.custId, kCash);
        put(r.requestParams.fundAccount, kCash);
        r.transferCategory = TSTransferCategoryEnum(1);
        put(r.bankCode, QStringLiteral("0102"));
        r.transferAmount = 10000;
        put(r.bankPwd, password);
        put(r.kalOrderNo, orderNo);
        session->sendBankSecTransferReq(r);
        return reply(MSG_BANK_TRANSFER_REPLY, KEY_ORDER_NO, orderNo);
    };
    // The login waits only for figures of system 0, so the centralised counter may not be in the
    // store yet, and reading it now would give 0 as the starting figure.
    QTRY_VERIFY(counter(1) > 0);
    const double central = counter(1);
    const double fast = counter(0);

    // Into the centralised counter from the bank, over the encrypted link, with the bank password.
    const QVariantMap accepted = bankTransfer(QStringLiteral("91001"), demo::DemoMarket::Options().bankPassword);
    QCOMPARE(accepted.value(KEY_ERROR_CODE).toInt(), 0);
    QTRY_COMPARE(counter(1), central + 10000);
    const QVariantMap refused = bankTransfer(QStringLiteral("91002"), QStringLiteral("000000"));
    QVERIFY(refused.value(KEY_ERROR_CODE).toInt() != 0);
    QCOMPARE(refused.value(KEY_ERROR_MESSAGE).toString(), QStringLiteral("银行密码错误"));

    // Then 1,000 from the centralised to the fast counter: the reply carries the request's sequence id.
    TSTransferReqField allocation {};
    put(allocation.requestParams.custId, kCash);
    put(allocation.requestParams.fundAccount, kCash);
    put(allocation.requestParams.clientSeqId, QStringLiteral("92001"));
    allocation.TransferCategory = TSTransferCategoryEnum(3);
    allocation.marketCode = TSMarketCodeEnum(102);
    allocation.transferAmount = 1000;
    session->sendTransferReq(allocation);
    const QVariantMap done = reply(MSG_TRANSFER_REPLY, KEY_CLIENT_SEQ_ID, QStringLiteral("92001"));
    QVERIFY(!done.isEmpty());
    // An accepted transfer of this kind has no error entry at all, unlike the answers to orders,
    // which carry a code of 0. The line before rules out the empty map of a timeout, which would
    // lack the entry too.
    QVERIFY(!done.contains(KEY_ERROR_CODE));
    QTRY_COMPARE(counter(0), fast + 1000);
    // 10,000 came in and 1,000 went out. The figure also shows that the transfer with the wrong
    // password moved nothing.
    QTRY_COMPARE(counter(1), central + 9000);
}

// The demo user starts with one basket of ten securities; a basket added under another user's name in the
// request still belongs to the logged-in user.
void tst_DemoGateway::basketsOfTheLoggedInUser()
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    TSPortfolioInfoParamField listRequest {};
    put(listRequest.userParam.UserName, QStringLiteral("demo"));
    TSPortfolioInfoReplyField list {};
    session->queryPortfolioInfo(listRequest, list);
    QCOMPARE(list.RetCode, 0);
    // True only the first time on a gateway, as the function itself adds a second basket further
    // down.
    QCOMPARE(list.count, 1);
    QCOMPARE(text(list.portfolioInfo[0].portfolioName), QStringLiteral("演示组合"));
    // Copied out before the reply is released, because the next query needs it.
    const QString id = text(list.portfolioInfo[0].PortfolioId);
    VexBizLogic::releaseLists(list);

    TSPortfolioDetailParamField rowsRequest {};
    put(rowsRequest.portfolioId, id);
    TSPortfolioDetailReplyField rows {};
    session->queryPortfolioDetail(rowsRequest, rows);
    QCOMPARE(rows.RetCode, 0);
    QCOMPARE(rows.count, 10);
    double total = 0;
    for (int i = 0; i < rows.count; ++i) {
        TSMdcSecurityInfoField info {};
        const QString key = QStringLiteral("%1.%2")
                                .arg(text(rows.portfolioDetail[i].SecurityId))
                                .arg(rows.portfolioDetail[i].marketId);
        // A basket is of use to the client only if it can look up each security in it, so each
        // row's key has to be known to the store from the login's security list.
        QVERIFY2(VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) == 1, qPrintable(key));
        QCOMPARE(text(rows.portfolioDetail[i].portfolioId), id);
        total += rows.portfolioDetail[i].relativeWeight;
    }
    // The weights are fractions of one. A sum of ten binary fractions can miss 1 by a rounding
    // error, hence the tolerance.
    QVERIFY(qAbs(total - 1) < 1e-9);
    VexBizLogic::releaseLists(rows);

    TSPortfolioInfoParamField add {};
    put(add.userParam.UserName, QStringLiteral("somebody-else"));
    put(add.portfolioInfo.portfolioName, QStringLiteral("新组合"));
    TSPMReply added {};
    session->addPortfolioInfo(add, added);
    QCOMPARE(added.RetCode, 0);
    TSPortfolioInfoReplyField after {};
    session->queryPortfolioInfo(listRequest, after);
    // Asked for under the demo user's name, the new basket is there: it went to the user of the
    // session, not to the name in the request. It stands behind the one that was there before.
    QCOMPARE(after.count, 2);
    QCOMPARE(text(after.portfolioInfo[1].portfolioName), QStringLiteral("新组合"));
    VexBizLogic::releaseLists(after);
}

void tst_DemoGateway::newIssuesQuotasAndSubscriptions()
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    VexBusinessData *store = VexBusinessData::GetInstance();
    QVERIFY(store->GetIPOFundAccounts().contains(kCash));
    const auto reply = [this](const QString &type, const QString &seq) {
        QVariantMap found;
        (void)QTest::qWaitFor(
            [&] {
                for (const Posting &p : m_bus->of(type))
                    if (p.payload.value(KEY_CLIENT_SEQ_ID).toString() == seq)
                        found = p.payload;
                return !found.isEmpty();
            },
            vextest::waitBound());
        return found;
    };
    const auto common = [this](TSCommonRequestParamsField &r, const QString &account) {
        // A new id for each request, returned to the caller, who finds the reply by it.
        const QString seq = QString::number(++m_seq + 93000);
        put(r.custId, account);
        put(r.fundAccount, account);
        put(r.clientSeqId, seq);
        // The same numbers the store reports as account types: 7 for the credit account, 0 for the
        // ordinary one.
        put(r.assetProp, account == kCredit ? QStringLiteral("7") : QStringLiteral("0"));
        return seq;
    };

    // The day's new shares, STAR among them, and new bonds reach the store.
    TSQueryNewSharesInfoField shares {};
    QString seq = common(shares.requestParams, kCash);
    shares.securityType = TSSecurityTypeEnum(2);
    session->sendNewSharesInfoReq(shares);
    QCOMPARE(reply(MSG_NEW_SHARES_INFO_REPLY, seq).value(KEY_RECORD_NUM).toInt(), 4);
    QList<TSNewSharesInfoField> issues;
    store->GetVexHrNewSharesInfo(kCash, TSSecurityTypeEnum(2), issues);
    QStringList codes;
    for (const TSNewSharesInfoField &i : issues)
        codes << text(i.securityCode);
    // On failure the output lists the codes that did arrive.
    QVERIFY2(codes.contains(QStringLiteral("787518")), qPrintable(codes.join(',')));
    TSQueryNewSharesInfoField bonds {};
    seq = common(bonds.requestParams, kCash);
    bonds.securityType = TSSecurityTypeEnum(4);
    session->sendNewSharesInfoReq(bonds);
    QCOMPARE(reply(MSG_NEW_SHARES_INFO_REPLY, seq).value(KEY_RECORD_NUM).toInt(), 2);

    // Quotas: one message per exchange, the STAR quota with Shanghai's.
    TSQueryNewSharesPurchaseQuotaField quota {};
    seq = common(quota.requestParams, kCash);
    session->sendNewSharesPurchaseQuotaReq(quota);
    // Counts the postings of the whole run, so it holds only as long as nothing else on this
    // session asks for quotas.
    QTRY_COMPARE(m_bus->of(MSG_NEW_SHARES_QUOTA_REPLY).size(), 2);
    // Keyed by market, so it does not matter which exchange's message comes first.
    QMap<int, QPair<double, double>> quotas;
    for (const Posting &p : m_bus->of(MSG_NEW_SHARES_QUOTA_REPLY))
        quotas.insert(p.payload.value(KEY_MARKET_CODE).toInt(),
            { p.payload.value(KEY_APP_QUOTA).toDouble(), p.payload.value(KEY_STAR_QUOTA).toDouble() });
    QCOMPARE(quotas.value(101), qMakePair(5000.0, 1500.0));
    QCOMPARE(quotas.value(102).first, 3000.0);

    // A subscription within the quota is accepted and filed as a subscription order; one beyond it is refused
    // with the gateway's text and filed under a placeholder number.
    const auto subscribe = [&](const QString &account, const char *code, int market, double qty) {
        TSNewSharesPurchaseField r {};
        const QString s = common(r.requestParams, account);
        put(r.securityCode, QString::fromLatin1(code));
        r.marketCode = TSMarketCodeEnum(market);
        r.entrustQuantity = uint64_t(qty);
        r.entrustPrice = 18.62;
        put(r.kalOrderNo, s);
        session->sendNewSharesPurchaseReq(r);
        return reply(MSG_NEW_SHARES_PURCHASE_REPLY, s);
    };
    // 5,000 is exactly the quota for Shanghai: the limit itself must still be accepted.
    const QVariantMap accepted = subscribe(kCash, "732168", 101, 5000);
    // Needed before the next line, as the empty map of a timeout has no error code either.
    QVERIFY(!accepted.isEmpty());
    QVERIFY(!accepted.contains(KEY_ERROR_CODE));
    const QString entrustNo = accepted.value(KEY_REPLY_ENTRUST_NO).toString();
    QVERIFY(!entrustNo.isEmpty());
    TSEntrustEntityField filed {};
    QCOMPARE(store->GetKalOrderByOrderID(kCash, kCash, entrustNo, filed), 1);
    QCOMPARE(int(filed.side), 9);
    QCOMPARE(int(filed.ordStatus), 2);
    QCOMPARE(text(filed.stockAcc), QStringLiteral("A100000001"));
    // 2,000 is within Shanghai's 5,000 but above the 1,500 for STAR, so the refusal shows that
    // this code is measured against the STAR quota.
    const QVariantMap refused = subscribe(kCash, "787518", 101, 2000);
    QVERIFY(refused.contains(KEY_ERROR_CODE));
    QCOMPARE(refused.value(KEY_ERROR_MESSAGE).toString(), QStringLiteral("申购数量超过可申购额度1500"));
    QVERIFY(refused.value(KEY_REPLY_ENTRUST_NO).toString().isEmpty());
    // The refusal brought no order number to look for, so the filed order is found by its
    // security. It nevertheless has a number in the store, the placeholder.
    QList<TSEntrustEntityField> starOrders;
    store->GetKalOrdersBySecurityCode(kCash, TSMarketCodeEnum(101), QStringLiteral("787518"), starOrders);
    QCOMPARE(starOrders.size(), 1);
    QCOMPARE(int(starOrders.first().side), 9);
    QVERIFY(!text(starOrders.first().entrustNo).isEmpty());
    QCOMPARE(subscribe(kCash, "732168", 101, 5000).value(KEY_ERROR_MESSAGE).toString(),
        QStringLiteral("该证券今日已申购，不可重复申购"));

    // Allotment numbers and winning lots of earlier days, by date range.
    const QDate today = QDate::currentDate();
    TSQueryNewSharesMatchingNoField numbers {};
    seq = common(numbers.requestParams, kCash);
    put(numbers.startDate, today.addDays(-7).toString("yyyyMMdd"));
    put(numbers.endDate, today.toString("yyyyMMdd"));
    session->sendNewSharesMatchingNoReq(numbers);
    QCOMPARE(reply(MSG_NEW_SHARES_MATCHING_NO_REPLY, seq).value(KEY_RECORD_NUM).toInt(), 3);
    QList<TSNewSharesMatchingNoInfoField> allotted;
    store->GetVexHrNewSharesMatchingNoInfo(kCash, allotted);
    QCOMPARE(allotted.size(), 3);
    TSQueryNewSharesWinningLotField lots {};
    seq = common(lots.requestParams, kCash);
    put(lots.start_date, today.toString("yyyyMMdd"));
    put(lots.end_date, today.toString("yyyyMMdd"));
    session->sendNewSharesWinningLotReq(lots);
    // The range is today alone, and the check asks only for a reply that has a result, not for any
    // rows. A timeout fails here, as the empty map has no such entry.
    QVERIFY(reply(MSG_NEW_SHARES_WINNING_LOT_REPLY, seq).contains(KEY_RESULT_CODE));
}

void tst_DemoGateway::maximumQuantities_data()
{
    // 10880003 holds 1,000 of 600036 and 100 hands of the one-day repo 204001, with 300,000 yuan; 98800003 owes
    // nothing. A cash repayment names no security and is answered in yuan.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("exactly"); // -1: a positive whole number of lots from the cash
    QTest::newRow("buy: from the cash") << "10880003"
                                        << "600036" << 1 << -1.0;
    // Shares held by this account limit a sale, not its cash.
    QTest::newRow("sell: what is held") << "10880003"
                                        << "600036" << 2 << 1000.0;
    // Another account, which holds none of this code: the answer is a plain zero and not an error.
    QTest::newRow("sell of a code not held") << "10880004"
                                             << "600036" << 2 << 0.0;
    // 300,000 yuan at 1,000 a hand make 300. The 100 hands the account already holds do not count,
    // since lending takes cash.
    QTest::newRow("repo lending (side 4): 1,000 yuan a hand") << "10880003"
                                                              << "204001" << 4 << 300.0;
    QTest::newRow("direct repayment without debt") << "98800003"
                                                   << "" << 21 << 0.0;
}

void tst_DemoGateway::maximumQuantities()
{
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(int, side);
    QFETCH(double, exactly);
    TSQueryMaxOrderQtyField r {};
    const QString seq = QString::number(++m_seq + 94000);
    put(r.requestParams.custId, account);
    put(r.requestParams.fundAccount, account);
    put(r.requestParams.clientSeqId, seq);
    put(r.custId, account);
    put(r.securityCode, code);
    r.marketCode = TSMarketCodeEnum(101);
    r.side = TSSideEnum(side);
    r.orderType = TSOrderType_LIMIT;
    VexBizLogic::GetInstance()->sendQueryMaxOrderQtyReq(r);
    QVariantMap found;
    // The wait is verified by itself, as a missing answer would read as quantity 0 and error code
    // 0, and two of the rows expect exactly that.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const Posting &p : m_bus->of(MSG_MAX_ORDER_QTY_REPLY))
                if (p.payload.value(KEY_CLIENT_SEQ_ID).toString() == seq)
                    found = p.payload;
            return !found.isEmpty();
        },
        vextest::waitBound()));
    QCOMPARE(found.value(KEY_ERROR_CODE).toInt(), 0);
    const double most = found.value(KEY_MAX_ORDER_QTY).toDouble();
    if (exactly >= 0) {
        QCOMPARE(most, exactly);
    } else {
        QVERIFY2(most > 0 && std::fmod(most, 10) == 0, qPrintable(QString::number(most)));
    }
}

void tst_DemoGateway::marginBuyOpensDebtTheCreditBalanceShows()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    // The login's credit queries: the related ordinary account and the credit balance with its limits.
    const auto relatedTo = [store](const QString &account) {
        // Gives an empty text while the store has no relation, so that it can be polled.
        QList<TSFundAccRelationField> relations;
        store->GetFundAccRelationByFundAccount(account, relations);
        return relations.isEmpty() ? QString() : text(relations.first().RelativeFundAccount);
    };
    QTRY_COMPARE(relatedTo(kCredit), QStringLiteral("10880002"));
    const auto credit = [store] {
        TSCreditBalanceInfoField info {};
        store->GetKalCreditFundByFundAccount(kCredit, info);
        return info;
    };
    // Until the balance has arrived the record is all zeros, so the limit of 2,000,000 is the sign
    // that the store has it.
    QTRY_COMPARE(credit().FundLimit, 2000000.0);
    const double cashBefore = available(kCredit);

    // A margin buy fills without spending cash; the pushed credit balance shows the new debt.
    const double upLimit
        = m_gateway->market().securities()[m_gateway->market().indexOf(QStringLiteral("600036"), 101)].upLimit()
        / 1000.0;
    // The upper limit is the highest price allowed for the day, so the buy reaches the asks
    // wherever earlier functions have left the price. It still pays the asks' prices, which is why
    // the debt below is read from the market and not worked out from this limit.
    TSSingleEntrustField buy = order(kCredit, "600036", 101, 14, upLimit, 100, QString::number(++m_seq));
    // Replaces the business type 1 that order() gives an ordinary order.
    buy.businessType = TSBusinessTypeEnum(99);
    // Credit accounts' answers come under their own message.
    const QString seq = text(buy.requestParams.clientSeqId);
    VexBizLogic::GetInstance()->sendEntrustReq(buy);
    QVariantMap answer;
    QTRY_VERIFY([&] {
        for (const Posting &p : m_bus->of(MSG_CREDIT_ENTRUST_REPLY))
            if (p.payload.value(KEY_CLIENT_SEQ_ID).toString() == seq)
                answer = p.payload;
        return !answer.isEmpty();
    }());
    QCOMPARE(answer.value(KEY_ERROR_CODE).toInt(), 0);
    const QString entrustNo = answer.value(KEY_ENTRUST_NO).toString();
    QTRY_COMPARE(m_gateway->market().order(kCredit, entrustNo)->status, 8);
    // Read after the wait for the fill, when the debt of this order is complete. The account owed
    // nothing before it, so the whole debt is this order's.
    const double debt = m_gateway->market().account(kCredit)->financingDebt() / 1000.0;
    QVERIFY(debt > 0);
    QTRY_VERIFY(qAbs(credit().CreditFundDebt - debt) < 0.005);
    QCOMPARE(available(kCredit), cashBefore);

    // Its contract owes the whole debt; nothing of it was repaid today, by a sale or in cash.
    TSQueryCreditContractInfoField query {};
    put(query.requestParams.custId, kCredit);
    put(query.requestParams.fundAccount, kCredit);
    put(query.requestParams.clientSeqId, QString::number(++m_seq));
    put(query.requestParams.assetProp, QStringLiteral("7"));
    query.creditIdentification = TSCreditIdentificationEnum(1);
    VexBizLogic::GetInstance()->sendQueryCreditContractInfoReq(query);
    // The contract is known by the order that opened it. While the store has none that fits, a
    // blank record comes back, so callers can poll.
    const auto contract = [store, &entrustNo] {
        QList<TSContractInfoField> contracts;
        store->GetKalFContractInfosByAccount(QString(), kCredit, contracts);
        for (const TSContractInfoField &c : qAsConst(contracts))
            if (text(c.openingSerialNum) == entrustNo)
                return c;
        return TSContractInfoField {};
    };
    // Has to come before the two checks for zero repayments: a blank record would pass them as
    // well.
    QTRY_VERIFY(contract().openingAmt > 0);
    QVERIFY(qAbs(contract().openingAmt - debt) < 0.005);
    QCOMPARE(contract().creditAmountPayBack, 0.0);
    QCOMPARE(contract().fundAmountPayBack, 0.0);
}

void tst_DemoGateway::algoStrategiesAndTasksAreAnswered()
{
    DemoGateway::Options options;
    options.tls = false;
    options.stepsPerSecond = 0;
    DemoGateway plain(options);
    QString error;
    QVERIFY2(plain.start(&error), qPrintable(error));
    RawClient client;
    QVERIFY(client.open(plain.tradePort()));
    client.send(loginRequest("demo123"));
    pb::KalMessage answer;
    QVERIFY(client.next(&answer));
    QCOMPARE(answer.loginreply().retcode(), 0);

    pb::KalMessage query;
    query.set_messagetype(pb::QueryAlgoStrategyTypeRequestMsg);
    query.mutable_queryalgostrategytyperequest()->set_username("demo");
    client.send(query);
    QVERIFY(client.next(&answer));
    QCOMPARE(int(answer.messagetype()), int(pb::QueryAlgoStrategyTypeResponseMsg));
    // Two strategies, offered to each of the user's accounts.
    const pb::QueryAlgoStrategyTypeResponse &strategies = answer.queryalgostrategytyperesponse();
    // Six accounts with two strategies each make twelve rows.
    QCOMPARE(strategies.algostrategytype_size(), 2 * plain.market().accountIds().size());
    QSet<QString> offered;
    for (const pb::AlgoStrategyType &type : strategies.algostrategytype())
        offered << QString::fromStdString(type.fundaccount() + "/" + type.code());
    QVERIFY(offered.contains(kCash + QStringLiteral("/TWAP")) && offered.contains(kCredit + QStringLiteral("/VWAP")));

    // A task of a known security is taken and numbered; one of an unknown security is refused with the reason.
    const auto task = [&](const char *code) {
        pb::KalMessage m;
        m.set_messagetype(pb::AlgoTaskRequestMsg);
        pb::AlgoTaskRequest *r = m.mutable_algotaskrequest();
        r->mutable_requestparams()->set_fundaccount(kCredit.toStdString());
        r->set_securitycode(code);
        r->set_marketcode(pb::XSHG);
        r->set_side(pb::MARGIN_BUY);
        r->set_entrustquantity(1000);
        r->set_strategyname("TWAP");
        // The code doubles as the client's order number, which lets the check below see that the
        // reply carries that number back.
        r->set_kalorderno(code);
        client.send(m);
        pb::KalMessage reply;
        client.nextOf(pb::AlgoTaskResponseMsg, &reply);
        return reply;
    };
    answer = task("600036");
    QCOMPARE(int(answer.messagetype()), int(pb::AlgoTaskResponseMsg));
    QCOMPARE(answer.algotaskresponse().responseparams().errorcode(), 0);
    QCOMPARE(int(answer.algotaskresponse().taskstatus()), int(pb::TASK_RUNNING));
    QVERIFY(answer.algotaskresponse().algotaskno() > 0);
    QCOMPARE(answer.algotaskresponse().kalorderno(), std::string("600036"));
    answer = task("999999");
    QCOMPARE(int(answer.algotaskresponse().taskstatus()), int(pb::TASK_REJECTED));
    QVERIFY(
        QString::fromStdString(answer.algotaskresponse().ordrejreason()).startsWith(QStringLiteral("证券代码不存在")));

    // The relation of each credit account with its ordinary account, one per exchange.
    pb::KalMessage relations;
    relations.set_messagetype(pb::QueryFundAccRelationRequestMsg);
    relations.mutable_queryfundaccrelationrequest()->mutable_requestparams()->set_fundaccount("98800004");
    client.send(relations);
    QVERIFY(client.nextOf(pb::QueryFundAccRelationResponseMsg, &answer));
    const pb::QueryFundAccRelationResponse &found = answer.queryfundaccrelationresponse();
    // The two rows are the same pair of accounts for the two exchanges, so the first is used to
    // check the fund account and the second the stock account.
    QCOMPARE(found.fundrelations_size(), 2);
    QCOMPARE(found.fundrelations(0).relativefundaccount(), std::string("10880001"));
    QCOMPARE(found.fundrelations(1).relativestockaccount(), std::string("0100000001"));
}

void tst_DemoGateway::algoTasksAreWorkedPausedResumedAndStopped()
{
    DemoGateway::Options options;
    options.tls = false;
    options.stepsPerSecond = 0;
    options.market.levelQty = 1000;
    options.algo.sliceMs = 20;
    // Three slices are enough to see the task put out several child orders, and at 20 ms they are
    // soon done.
    options.algo.slices = 3;
    DemoGateway plain(options);
    QString error;
    QVERIFY2(plain.start(&error), qPrintable(error));
    RawClient client;
    QVERIFY(client.open(plain.tradePort()));
    client.send(loginRequest("demo123"));
    pb::KalMessage answer;
    QVERIFY(client.nextOf(pb::LoginReplyMsg, &answer));

    const auto create = [&](pb::OrderType type, double price, qint64 startIn) {
        pb::KalMessage m = algoBuyRequest(type, price, 900, startIn);
        m.mutable_algotaskrequest()->set_batchno(7);
        client.send(m);
        pb::KalMessage reply;
        client.nextOf(pb::AlgoTaskResponseMsg, &reply);
        // Without an answer this is protobuf's default of 0, which the caller's check for a number
        // above 0 catches.
        return reply.algotaskresponse().algotaskno();
    };
    // Pushes until the task reaches `status`, or nothing of it comes for a while.
    const auto until = [&](int taskNo, pb::AlgoTaskStatus status, QVector<pb::KalMessage> *seen) {
        pb::KalMessage m;
        while (client.next(&m)) {
            seen->append(m);
            // For a message of another type protobuf returns an empty push here, so taking the
            // reference before the type is tested does no harm.
            const pb::TrellonTransactionPush &p = m.trellontransactionpush();
            if (m.messagetype() == pb::TrellonTransactionPushMsg && p.messagetype() == pb::AlgoTaskEntityPush
                && p.algotaskentity().algotaskno() == taskNo && p.algotaskentity().taskstatus() == status)
                return p.algotaskentity();
        }
        return pb::AlgoTaskEntity();
    };

    // A market task: three slices, each child order and fill pushed with the task number, then FILLED.
    const int filledNo = create(pb::MARKET, 0, -60);
    // A start a minute in the past lets the task begin at once. A refused task would have shown
    // here, before any wait for its pushes.
    QVERIFY(filledNo > 0);
    QVector<pb::KalMessage> seen;
    const pb::AlgoTaskEntity filled = until(filledNo, pb::TASK_FILLED, &seen);
    QCOMPARE(int(filled.taskstatus()), int(pb::TASK_FILLED));
    QCOMPARE(filled.cumqty(), 900.0);
    QCOMPARE(filled.leftqty(), 0.0);
    QCOMPARE(filled.fundaccount(), kCash.toStdString());
    QCOMPARE(filled.batchno(), 7);
    // A set, because the same child order is pushed again when it changes and should be counted
    // once.
    std::set<std::string> children;
    int fills = 0;
    double lastCum = 0;
    for (const pb::KalMessage &m : seen) {
        const pb::TrellonTransactionPush &p = m.trellontransactionpush();
        if (p.messagetype() == pb::Entrust) {
            QCOMPARE(p.entrustentity().algotaskno(), qint64(filledNo));
            children.insert(p.entrustentity().entrustno());
        } else if (p.messagetype() == pb::Execution) {
            ++fills;
            // The order's own push must have come before that of its fill, or a client would get a
            // deal for an order it does not know.
            QVERIFY(children.count(p.executionentity().entrustno()) == 1);
        } else if (p.messagetype() == pb::AlgoTaskEntityPush) {
            // The task's filled quantity may stay the same from push to push but must not go back.
            QVERIFY(p.algotaskentity().cumqty() >= lastCum);
            lastCum = p.algotaskentity().cumqty();
        }
    }
    QCOMPARE(children.size(), 3);
    // Each child fills in at least one piece.
    QVERIFY(fills >= 3);

    // A limit task waiting for its start: paused, resumed and stopped, each answered and pushed.
    const int index = plain.market().indexOf(QStringLiteral("600036"), 101);
    // The start is half an hour away and the price is the lowest of the day, so nothing trades
    // while the task is paused, resumed and stopped, and its state changes only by these requests.
    const int stoppedNo = create(pb::LIMIT, plain.market().securities()[index].downLimit() / 1000.0, 1800);
    const auto operate = [&](pb::AlgoOperateType type) {
        pb::KalMessage m;
        m.set_messagetype(pb::AlgoOperateRequestMsg);
        pb::AlgoOperateRequest *r = m.mutable_algooperaterequest();
        r->mutable_requestparams()->set_fundaccount(kCash.toStdString());
        r->set_algotaskno(stoppedNo);
        r->set_operatetype(type);
        client.send(m);
        pb::KalMessage reply;
        client.nextOf(pb::AlgoOperateResponseMsg, &reply);
        return reply.algooperateresponse();
    };
    QCOMPARE(operate(pb::ALGO_SUSPEND).responseparams().errorcode(), 0);
    // Each step waits for the pushed state before the next request goes out, so resume meets a
    // paused task and cancel a running one.
    QCOMPARE(int(until(stoppedNo, pb::TASK_SUSPEND, &seen).taskstatus()), int(pb::TASK_SUSPEND));
    QCOMPARE(operate(pb::ALGO_RESUME).responseparams().errorcode(), 0);
    QCOMPARE(int(until(stoppedNo, pb::TASK_RUNNING, &seen).taskstatus()), int(pb::TASK_RUNNING));
    QCOMPARE(operate(pb::ALGO_CANCEL).responseparams().errorcode(), 0);
    QCOMPARE(int(until(stoppedNo, pb::TASK_CANCELED, &seen).taskstatus()), int(pb::TASK_CANCELED));
    // A stopped task has ended: it cannot be resumed, and the refusal has to give a reason.
    const pb::AlgoOperateResponse late = operate(pb::ALGO_RESUME);
    QCOMPARE(late.responseparams().errorcode(), -1);
    QVERIFY(!late.ordrejreason().empty());
    // Neither the filled nor the stopped task may leave a child order working in the market.
    for (const demo::Order &o : plain.market().orders(kCash))
        QVERIFY(o.isFinal());

    // The task query, as the client sends it after the login, lists both as they ended.
    pb::KalMessage query;
    query.set_messagetype(pb::QueryAlgoTaskRequestMsg);
    query.mutable_queryalgotaskrequest()->mutable_requestparams()->set_fundaccount(kCash.toStdString());
    client.send(query);
    QVERIFY(client.nextOf(pb::QueryAlgoTaskResponseMsg, &answer));
    const pb::QueryAlgoTaskResponse &list = answer.queryalgotaskresponse();
    // The tasks are listed in the order they were made, the filled one first.
    QCOMPARE(list.recordnum(), 2);
    QCOMPARE(list.inneralgotaskresponse(0).algotaskno(), filledNo);
    QCOMPARE(int(list.inneralgotaskresponse(0).taskstatus()), int(pb::TASK_FILLED));
    QCOMPARE(list.inneralgotaskresponse(0).cumqty(), 900.0);
    QCOMPARE(int(list.inneralgotaskresponse(1).taskstatus()), int(pb::TASK_CANCELED));
    // Another user's account gets no tasks but a refusal.
    query.mutable_queryalgotaskrequest()->mutable_requestparams()->set_fundaccount("77777777");
    client.send(query);
    QVERIFY(client.nextOf(pb::QueryAlgoTaskResponseMsg, &answer));
    // Before this query the same client had got two rows, so the empty list comes from the account
    // asked about.
    QCOMPARE(answer.queryalgotaskresponse().inneralgotaskresponse_size(), 0);
    QCOMPARE(answer.queryalgotaskresponse().responseparams().errorcode(), -1);
}

// The gateway stopped and started again over its data folder: the client's query after the login finds the tasks as
// they were, and a task that was working goes on and ends with exactly its quantity.
void tst_DemoGateway::algoTasksGoOnAfterARestart()
{
    // Its own folder, so no state of another gateway gets in. It is declared before both gateways
    // and thus outlives them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoGateway::Options options;
    options.tls = false;
    options.stepsPerSecond = 0;
    options.market.levelQty = 1000;
    options.algo.sliceMs = 20;
    options.algo.slices = 10000; // slices of one lot, and no end in sight
    // Both gateways below are started with these options, so the second one finds what the first
    // has written here. The short delay for saving keeps the file close behind the market.
    options.stateFile = dir.filePath(QStringLiteral("demo-state.json"));
    options.stateSaveDelayMs = 10;

    // Reports through its result because QVERIFY returns without a value and cannot be used in a
    // lambda that returns bool.
    const auto login = [](RawClient &client, quint16 port) {
        pb::KalMessage answer;
        if (!client.open(port))
            return false;
        client.send(loginRequest("demo123"));
        return client.nextOf(pb::LoginReplyMsg, &answer) && answer.loginreply().retcode() == 0;
    };
    // Reads pushes until one shows the wanted state together with exactly this filled quantity,
    // passing over those in between; false when no more come. The quantities are whole numbers, so
    // == on doubles is exact.
    const auto pushOf = [](RawClient &client, int taskNo, pb::AlgoTaskStatus status, double cum) {
        pb::KalMessage m;
        while (client.next(&m)) {
            const pb::TrellonTransactionPush &p = m.trellontransactionpush();
            if (m.messagetype() == pb::TrellonTransactionPushMsg && p.messagetype() == pb::AlgoTaskEntityPush
                && p.algotaskentity().algotaskno() == taskNo && p.algotaskentity().taskstatus() == status
                && p.algotaskentity().cumqty() == cum)
                return true;
        }
        return false;
    };

    // Declared outside the block, since the checks after the restart need the numbers and the
    // limit of the first run.
    int workingNo = 0;
    int pausedNo = 0;
    qint64 limit = 0;
    {
        // The end of this block is the stop: the client goes first, then the gateway with its
        // market, and only the state file remains.
        DemoGateway gateway(options);
        QString error;
        QVERIFY2(gateway.start(&error), qPrintable(error));
        RawClient client;
        QVERIFY(login(client, gateway.tradePort()));
        // Takes the price in thousandths, as the book gives it, and turns it into yuan for the
        // request.
        const auto create = [&](pb::OrderType type, qint64 price, qint64 startIn) {
            pb::KalMessage m = algoBuyRequest(type, price / 1000.0, 2000, startIn);
            m.mutable_algotaskrequest()->set_algotaskname("TWAP_600036.101");
            client.send(m);
            pb::KalMessage reply;
            client.nextOf(pb::AlgoTaskResponseMsg, &reply);
            return reply.algotaskresponse().algotaskno();
        };
        // A limit at the best ask takes the 1,000 shares there and waits for the market to come down.
        limit = gateway.market().quote(gateway.market().indexOf(QStringLiteral("600036"), 101)).asks[0].price;
        workingNo = create(pb::LIMIT, limit, -60);
        QVERIFY(workingNo > 0);
        // Of the 2,000 wanted, 1,000 are done and the next ask lies above the limit, so the task
        // is stopped half-way, which is what the restart needs.
        QVERIFY(pushOf(client, workingNo, pb::TASK_RUNNING, 1000));
        // Starts in half an hour, so it is certain to have bought nothing when it is paused.
        pausedNo = create(pb::MARKET, 0, 1800);
        QVERIFY(pausedNo > workingNo);
        pb::KalMessage pause;
        pause.set_messagetype(pb::AlgoOperateRequestMsg);
        pause.mutable_algooperaterequest()->mutable_requestparams()->set_fundaccount(kCash.toStdString());
        pause.mutable_algooperaterequest()->set_algotaskno(pausedNo);
        pause.mutable_algooperaterequest()->set_operatetype(pb::ALGO_SUSPEND);
        client.send(pause);
        // Waiting for the push makes sure the pause has taken effect before the block ends and the
        // gateway goes down.
        QVERIFY(pushOf(client, pausedNo, pb::TASK_SUSPEND, 0));
    }

    DemoGateway gateway(options);
    QString error;
    QVERIFY2(gateway.start(&error), qPrintable(error));
    RawClient client;
    QVERIFY(login(client, gateway.tradePort()));
    pb::KalMessage query;
    query.set_messagetype(pb::QueryAlgoTaskRequestMsg);
    query.mutable_queryalgotaskrequest()->mutable_requestparams()->set_fundaccount(kCash.toStdString());
    client.send(query);
    pb::KalMessage answer;
    QVERIFY(client.nextOf(pb::QueryAlgoTaskResponseMsg, &answer));
    const pb::QueryAlgoTaskResponse &list = answer.queryalgotaskresponse();
    QCOMPARE(list.recordnum(), 2);
    QCOMPARE(list.inneralgotaskresponse(0).algotaskno(), workingNo);
    // The working task goes on as soon as the gateway is up, and the book a restart starts from offers shares at its
    // limit again: by the time of the answer it may have bought more than the 1,000 it had, never less.
    const double cum = list.inneralgotaskresponse(0).cumqty();
    QVERIFY2(cum >= 1000.0 && cum <= 2000.0, qPrintable(QString::number(cum)));
    QCOMPARE(int(list.inneralgotaskresponse(0).taskstatus()), int(cum < 2000.0 ? pb::TASK_RUNNING : pb::TASK_FILLED));
    // Filled and left must add up to the whole, whatever the moment: with 1,300 bought, 700 are
    // left.
    QCOMPARE(list.inneralgotaskresponse(0).leftqty(), 2000.0 - cum);
    QCOMPARE(list.inneralgotaskresponse(0).entrustprice(), limit / 1000.0);
    QCOMPARE(list.inneralgotaskresponse(0).algotaskname(), std::string("TWAP_600036.101"));
    QCOMPARE(list.inneralgotaskresponse(1).algotaskno(), pausedNo);
    QCOMPARE(int(list.inneralgotaskresponse(1).taskstatus()), int(pb::TASK_SUSPEND));

    // The market comes down to the limit: the task buys the rest, and not a share more. A task the restart's book
    // already filled went out with its filled push ahead of the answer, or ahead of the login, where this client did
    // not get it: the answer shows the end, and there is no push left to wait for.
    gateway.moveTo(gateway.market().indexOf(QStringLiteral("600036"), 101), limit - 500);
    if (cum < 2000.0)
        QVERIFY(pushOf(client, workingNo, pb::TASK_FILLED, 2000));
    // Adds up the child orders of this task, those from before the restart included, so it shows
    // both that none was lost and that none was bought twice.
    qint64 filledByChildren = 0;
    for (const demo::Order &o : gateway.market().orders(kCash))
        filledByChildren += o.algoTaskNo == workingNo ? o.cumQty : 0;
    QCOMPARE(filledByChildren, qint64(2000));
    // The paused task is the last one made. Neither the restart nor the falling price may have set
    // it going again.
    QCOMPARE(int(gateway.market().algoTasks().last().status), int(demo::algo::Suspended));
}

// Runs with a core application only: there is an event loop for the sockets and the polling, but
// no display is needed. The moc file is included below because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(tst_DemoGateway)
#include "tst_demogateway.moc"
