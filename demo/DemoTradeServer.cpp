/*
 * Answers trade clients of the demo market: a frame from the peer is parsed, checked for login and
 * dispatched by message type to a handler that echoes the request, resolves the account, asks the
 * market and queues a reply. Orders, cancels and algo work hold one order lock until their answer
 * and pushes are queued, so a client sees them in the order the market made them. A single sending
 * thread drains that queue once the journal lines behind the frames are committed. A second thread
 * ticks the algo tasks under the same order lock. Shutdown goes from the producers of frames to
 * their sender.
 */
#include "DemoTradeServer.h"

#include "DemoJournal.h"

#include "FrameServer.h"
#include "TradeBaskets.h"
#include "TradeLogins.h"
#include "TradeProtocol.h"
#include "trade.pb.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QMap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <thread>

Q_LOGGING_CATEGORY(lcDemoTrade, "vex.demo.trade")

namespace demo {

namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// Turns the market's whole thousandths into the double the wire carries: 12345 becomes 12.345.
// Sums and differences are best formed in thousandths first and converted once here, so that
// rounding does not build up.
double money(qint64 thousandths)
{
    return double(thousandths) / 1000.0;
}

// QString::toStdString gives UTF-8, which protobuf string fields require; the Chinese names and
// error texts pass through here.
std::string s(const QString &text)
{
    return text.toStdString();
}

// The inverse of s(): reads the bytes as UTF-8, so text that came from a client compares equal to
// the market's own QStrings.
QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// The local date as one integer, year * 10000 + month * 100 + day, so that comparing two of them
// as numbers compares the days.
int today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt();
}

// Fund timestamps only ever grow, as the client drops a balance older than the one it holds.
qint64 nextTimestamp()
{
    // Shared by all balance, position and contract messages and by the threads that fill them,
    // hence atomic. Starting from zero lets the first call take the clock's value.
    static std::atomic<qint64> last { 0 };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 seen = last.load();
    qint64 next;
    do {
        // The clock alone could repeat within a millisecond or be set back. With 1000 stored, a
        // call at clock 1000 gives 1001, and one after the clock fell to 900 gives 1002. If
        // another thread stores first, the failed exchange reloads `seen` and the loop computes
        // again, so two callers cannot get the same value.
        next = std::max(now, seen + 1);
    } while (!last.compare_exchange_weak(seen, next));
    return next;
}

// Wire numbers are doubles from outside: anything not finite or out of range becomes -1, which every order rule
// refuses, instead of an undefined conversion.
qint64 thousandths(double price)
{
    // The finite test is needed on its own, as both comparisons are false for NaN. The bound of
    // 1e9 yuan keeps the product at 1e12, well inside a qint64.
    if (!std::isfinite(price) || price < -1e9 || price > 1e9)
        return -1;
    // Rounds because a decimal price is seldom exact in binary: its product with 1000 may lie a
    // hair below the whole number, and a cut would lose a thousandth. Rounding also turns 1.7701
    // into 1770, which is why callers ask finerThanThousandths() about the same price.
    return qRound64(price * 1000.0);
}

// Gives the quantity as an integer, or -1 when it is not a whole number within the wire's range. A
// client's own -1.0 comes back as -1 too, so callers that must tell the cases apart compare with
// the number entered.
qint64 wholeQuantity(double qty)
{
    const double most = double(kMaxWireQuantity);
    // The range is tested before the cast, since casting a double that does not fit is undefined;
    // the order of the conditions matters. The cast back then finds fractions: 100.5 becomes 100,
    // which differs from 100.5.
    if (!std::isfinite(qty) || qty < -most || qty > most || double(qint64(qty)) != qty)
        return -1; // fractions of a share too
    return qint64(qty);
}

// Looks through the list for a match on both code and market. The result points into the list
// itself and is null for a security that is not listed, which callers must expect.
const SecurityDef *findDef(const QString &code, int market)
{
    for (const SecurityDef &def : demoSecurities()) {
        if (def.code == code && def.market == market)
            return &def;
    }
    return nullptr;
}

// Pieces in one counted quantity of a security (ten a hand of Shanghai bonds); 1 for an order naming none.
qint64 piecesOf(const QString &code, int market)
{
    const SecurityDef *def = findDef(code, market);
    return def ? def->piecesPerQty() : 1;
}

// A price on the wire that a thousandth of a yuan cannot hold exactly (1.7701) is off every step.
bool finerThanThousandths(double price)
{
    // The tolerance separates binary noise from real digits: 1.77 times 1000 misses a whole number
    // by far less than 1e-6, while 1.7701 gives 1770.1 and misses by a tenth. Numbers that are not
    // finite answer false and are left to thousandths(), which makes them -1.
    return std::isfinite(price) && std::abs(price * 1000.0 - std::round(price * 1000.0)) > 1e-6;
}

// Writes an order's whole state, not a difference, so that pushes and query answers show the same
// order alike. The market's integer codes for market, side, type and status are cast straight to
// the wire's enums, so their numbers must stay equal.
void fillEntrust(pb::EntrustEntity &m, const Order &o)
{
    m.set_custid(s(o.fundAccount));
    m.set_marketcode(pb::MarketCode(o.market));
    m.set_securitycode(s(o.code));
    m.set_side(pb::Side(o.side));
    m.set_ordertype(pb::OrderType(o.orderType));
    // A cash repayment counts thousandths of a yuan where other orders count shares: a stored
    // 50000 goes out as 50.0 yuan for a repayment and as 50000 shares otherwise. The filled
    // quantity below follows the same rule.
    m.set_entrustquantity(o.side == wire::RepayCash ? money(o.qty) : double(o.qty));
    // Market order types show what was entered (usually 0), not their protective limit.
    const bool marketType = o.orderType == wire::Market || o.orderType == wire::SzRestCancel
        || o.orderType == wire::Best5Cancel || o.orderType == wire::SzFillOrKill
        || o.orderType == wire::ShBest5ThenLimit;
    // Limit orders and the market types show the price as entered; the remaining order types show
    // the price the market works with.
    m.set_entrustprice(money(o.orderType == wire::Limit || marketType ? o.enteredPrice : o.price));
    m.set_entrustno(s(o.entrustNo));
    m.set_stockacc(s(o.stockAcc));
    m.set_ordstatus(pb::OrderStatus(o.status));
    // Orders that carry no business type go out as type 1.
    m.set_businesstype(pb::BusinessType(o.businessType > 0 ? o.businessType : 1));
    // Nothing is left of a finished order, even a partly filled one: 1000 shares cancelled after
    // 300 were dealt show 0 left and 300 filled, not 700 left.
    m.set_leftqty(double(o.isFinal() ? 0 : o.qty - o.cumQty));
    m.set_cumqty(o.side == wire::RepayCash ? money(o.cumQty) : double(o.cumQty));
    m.set_sequenceno(std::to_string(o.sequence));
    // The fills' own prices (a repo's rate, not its nominal amount); a direct move has no fills but its amount.
    const double dealPrice = o.cumPriceQty > 0 ? money(o.cumPriceQty) / double(o.cumQty)
                                               : money(o.cumAmount) / double(o.cumQty * piecesOf(o.code, o.market));
    // The average was computed before this test, and with no fills it is a floating division by
    // zero, so it must not go out. With fills of 100 at 10.000 and 200 at 10.300 the price times
    // quantity sum is 3060 yuan, and over 300 shares that shows 10.2.
    m.set_dealprice(o.cumQty > 0 ? dealPrice : 0.0);
    m.set_dealamount(money(o.cumAmount));
    m.set_ordersource(pb::OrderSource(o.orderSource));
    m.set_kalorderno(s(o.kalOrderNo));
    m.set_remark(s(o.remark));
    m.set_ordersysid(s(o.entrustNo));
    m.set_tradingday(today());
    m.set_inserttime(o.insertTime);
    m.set_canceltime(o.cancelTime);
    m.set_assetprop(s(o.assetProp));
    m.set_clientseqid(s(o.clientSeqId));
    m.set_algotaskno(o.algoTaskNo);
    // The reason fields stay unset for other statuses, so a client can take their presence as a
    // refusal.
    if (o.status == wire::Rejected) {
        m.set_rejectreasoncode(-1);
        m.set_ordrejreason(s(o.rejectText));
    }
}

// Writes one fill. The amount comes from the record and is not recomputed as price times quantity,
// which would be ten times too small for Shanghai bonds counted in hands.
void fillExecution(pb::ExecutionEntity &m, const Execution &e)
{
    m.set_custid(s(e.fundAccount));
    m.set_side(pb::Side(e.side));
    m.set_marketcode(pb::MarketCode(e.market));
    m.set_securitycode(s(e.code));
    m.set_dealno(s(e.dealNo));
    m.set_entrustno(s(e.entrustNo));
    m.set_stockacc(s(e.stockAcc));
    m.set_dealprice(money(e.price));
    m.set_dealquantity(double(e.qty));
    m.set_dealamount(money(e.amount));
    m.set_dealdate(today());
    m.set_dealtime(e.time);
    m.set_sequenceno(std::to_string(e.sequence));
    m.set_kalorderno(s(e.kalOrderNo));
}

// A template because the position push and the position query use different messages with the same
// setters. The quote is handed in by the caller, so value and profit are those of the moment the
// message is filled.
template <typename Share> void fillShare(Share &m, const Position &p, const Quote &quote)
{
    const SecurityDef *def = findDef(p.code, p.market);
    const qint64 pieces = def ? def->piecesPerQty() : 1;
    // A position whose security is not listed is still shown, valued as one piece per unit;
    // amountOf() needs the definition.
    const qint64 value = def ? DemoMarket::amountOf(*def, quote.last, p.total) : p.total * quote.last;
    m.set_securitycode(s(p.code));
    m.set_securityname(s(p.name));
    m.set_stockacc(s(p.stockAcc));
    m.set_marketcode(pb::MarketCode(p.market));
    m.set_totalquantity(double(p.total));
    m.set_availablequantity(double(p.available));
    m.set_marketvalue(money(value));
    m.set_floatpl(money(value - p.cost));
    m.set_positioncost(money(p.cost));
    // Cost per priced piece, to stand beside the quoted price: 5 hands of a Shanghai bond that
    // cost 5000 yuan are 50 pieces, so 100.0 each. An empty position shows 0 instead of dividing
    // by zero.
    m.set_costprice(p.total > 0 ? money(p.cost) / double(p.total * pieces) : 0.0);
    m.set_initialquantity(double(p.initial));
    m.set_fundaccount(s(p.fundAccount));
}

// Fills the trading counter's view of an account (system type 0). It is a template so that the
// balance answer and the fund push, which are different messages, cannot drift apart.
template <typename Fund> void fillBalance(Fund &m, const Account &a)
{
    m.set_systemtype(0);
    m.set_partitiontype(a.partitionType);
    m.set_fundbalance(money(a.balance));
    m.set_available(money(a.available()));
    // Partition type 2 keeps separate cash for each exchange. Only the Shanghai part is stored and
    // Shenzhen has the rest: a balance of 100,000 with 60,000 in Shanghai leaves 40,000. Should
    // the Shanghai part exceed the balance, Shenzhen shows 0 rather than a negative sum.
    if (a.partitionType == 2) {
        m.set_shfundbalance(money(std::max<qint64>(0, a.shanghaiPart)));
        m.set_szfundbalance(money(std::max<qint64>(0, a.balance - a.shanghaiPart)));
        m.set_shavailable(money(a.shanghaiAvailable()));
        m.set_szavailable(money(a.shenzhenAvailable()));
    } else {
        // One cash pool serves both exchanges; the client's order desk shows the per-exchange figures.
        m.set_shfundbalance(money(a.balance));
        m.set_szfundbalance(money(a.balance));
        m.set_shavailable(money(a.available()));
        m.set_szavailable(money(a.available()));
    }
    // The available cash goes out as it is, but the sum that may be withdrawn stops at zero.
    m.set_withdrawquota(money(std::max<qint64>(0, a.available())));
    m.set_frozencash(money(a.frozen));
    // Stamped while filling, so two balances of an account rank by the order in which they were
    // filled, not by the order in which they are sent.
    m.set_timestamp(nextTimestamp());
}

// The centralised counter (system type 1): cash only, no per-exchange parts.
template <typename Fund> void fillCentral(Fund &m, const Account &a)
{
    m.set_systemtype(1);
    m.set_partitiontype(a.partitionType);
    // Nothing is frozen on this side, so one figure serves as balance, available cash and
    // withdrawal quota.
    m.set_fundbalance(money(a.central));
    m.set_available(money(a.central));
    m.set_withdrawquota(money(a.central));
    m.set_timestamp(nextTimestamp());
}

// Bank transfers and moves between the counters share one record type but have two wire messages;
// the overload is picked by the message that the caller adds to its reply. This one carries the
// bank's details.
void fillTransferRecord(pb::BankSecTransferRecord &m, const TransferRecord &r)
{
    m.set_custno(s(r.fundAccount));
    m.set_transfercategory(pb::TransferCategory(r.category));
    m.set_transferamount(money(r.amount));
    m.set_bankcode(s(r.bankCode));
    m.set_bankname(s(r.bankName));
    m.set_bankaccount(s(r.bankAccount));
    m.set_transferstatus(pb::TransferStatus(r.status));
    m.set_transfererrormsg(s(r.errorText));
    m.set_serialno(s(r.serialNo));
    m.set_transfertime(s(r.time));
    m.set_transferdate(s(r.date));
}

void fillTransferRecord(pb::TransferRecord &m, const TransferRecord &r)
{
    m.set_transferdate(s(r.date));
    m.set_transfertime(s(r.time));
    m.set_transferamount(money(r.amount));
    m.set_transfercategory(pb::TransferCategory(r.category));
    m.set_serialno(s(r.serialNo));
    // This message has an error code besides the status: status 3 gives -1, other statuses give 0.
    m.set_transfererrorcode(r.status == 3 ? -1 : 0);
    m.set_transfererrormsg(s(r.errorText));
    m.set_transferstatus(pb::TransferStatus(r.status));
    m.set_custno(s(r.fundAccount));
    m.set_marketcode(pb::MarketCode(r.market));
}

} // namespace

// Locks are taken in one direction: orderMutex may be held while outMutex is taken, not the
// reverse. The sending thread lets go of outMutex before it touches the journal or the peer, and
// the algo thread lets go of algoMutex before it takes orderMutex. None of them is recursive, so
// the publish methods take no order lock themselves and can run in handlers that hold it.
struct DemoTradeServer::Private
{
    // Members are built in the order of their declaration, whatever the order here: the algo tasks
    // before the peer, which comes last. The threads are not started yet; the server's constructor
    // does that once the whole struct exists.
    Private(DemoMarket &m, const Options &o)
        : market(m)
        , options(o)
        , algoTasks(m, o.algo)
        , peer(serverOptionsOf(o))
    {
        baskets.addDemoBasket(o.user);
    }

    // A reference, so the market must outlive the server and its threads.
    DemoMarket &market;
    Options options;
    vexgateway::TradeLogins logins; // connections logged in as the demo user
    // The demo user's baskets, from one demo basket of ten securities; served to the logged-in user only,
    // whatever user name a request carries.
    vexgateway::TradeBaskets baskets;
    // Held from a market operation until its answer and pushes are in the outbox.
    std::mutex orderMutex;
    // Every frame leaves through the outbox, in the order it was put there. The peer writes at once what its own
    // thread sends but queues what other threads send; one sending thread keeps both kinds in one order. Each frame
    // carries the last journal line of the market when it was put there: it leaves once that line is on the disk,
    // so that nothing is answered or pushed that a kill could take back.
    struct Outgoing
    {
        // The number of the connection, not a pointer to it, so an entry can wait here while its
        // connection closes.
        int connection;
        QByteArray frame;
        // Zero when the market keeps no journal, and the frame then waits for nothing.
        quint64 lsn;
    };
    // Guards the outbox and outStop. It is held just long enough to add or take entries, not
    // during disk or network work.
    std::mutex outMutex;
    std::condition_variable outWake;
    std::deque<Outgoing> outbox;
    bool outStop = false;
    std::thread outThread;
    // Algo tasks, worked under the order lock by their own ticking thread.
    DemoAlgoTasks algoTasks;
    // Guards algoStop alone; the tasks themselves are under orderMutex.
    std::mutex algoMutex;
    std::condition_variable algoWake;
    bool algoStop = false;
    std::thread algoThread;
    // Last, so that it goes first: its thread, which runs the handlers, ends before the members they use.
    vexgateway::FrameServer peer;

    // Queues a message and returns at once; the caller cannot learn whether it was delivered.
    // Messages queued by one thread keep their order. Callers that need their messages unmixed
    // with those of other operations hold orderMutex over the calls.
    void send(const pb::KalMessage &m, int connection)
    {
        // Serialised before the lock is taken, so a large reply does not hold up other senders.
        const QByteArray frame = vexgateway::tradeFrame(m);
        const DemoJournal *journal = market.journal();
        // Read after the market operation that the message reports, so it covers that operation's
        // lines. It may also count lines another operation has just added; the frame then waits a
        // little longer, but does not leave too early.
        const quint64 lsn = journal ? journal->appended() : 0;
        {
            std::lock_guard<std::mutex> lock(outMutex);
            outbox.push_back({ connection, frame, lsn });
        }
        // Notified after the lock is released, so that the woken thread does not run straight into
        // it.
        outWake.notify_one();
    }

    // The sending thread's loop: wait, take over what is queued, commit the journal, write the
    // frames, repeat. As the only place that calls sendRaw(), it fixes the order of the frames on
    // the wire.
    void runOutbox()
    {
        std::unique_lock<std::mutex> lock(outMutex);
        for (;;) {
            // The condition is tested under the lock before sleeping, so a frame queued while the
            // last batch was being sent is not missed, and a wake-up without cause goes back to
            // sleep.
            outWake.wait(lock, [this] { return outStop || !outbox.empty(); });
            // Tests the queue and not outStop: a stop request with frames still waiting goes round
            // again until they are sent.
            if (outbox.empty())
                return; // stopping, and everything sent
            std::deque<Outgoing> batch;
            // The swap takes the whole queue in one step, and handlers can fill the empty one
            // while this batch waits for the disk.
            batch.swap(outbox);
            lock.unlock();
            // One sync for the whole batch: what piles up meanwhile goes with the next one.
            if (DemoJournal *journal = market.journal()) {
                quint64 lsn = 0;
                // The highest number covers the batch: frames with 41, 43 and 42 need one commit
                // up to 43. The commit must come before the sends below, or a client could see an
                // order that a crash then takes back.
                for (const Outgoing &out : batch)
                    lsn = std::max(lsn, out.lsn);
                journal->commit(lsn);
            }
            for (const Outgoing &out : batch)
                peer.sendRaw(out.frame, out.connection);
            // Taken again before the loop returns to the wait, which needs the lock held to look
            // at the queue.
            lock.lock();
        }
    }

    // Ends the sending thread after it has emptied the queue. Whatever still queues frames must be
    // stopped before, as a frame added later has no thread to send it.
    void stopOutbox()
    {
        {
            // The flag is set under the mutex. Otherwise the thread could test it, find it false,
            // and fall asleep just after the notification had passed.
            std::lock_guard<std::mutex> lock(outMutex);
            outStop = true;
        }
        outWake.notify_all();
        // False once the thread has been joined, which makes a second call harmless.
        if (outThread.joinable())
            outThread.join();
    }

    // The demo user may be logged in on several connections, and each gets the push. With nobody
    // logged in the message is simply not sent; a client that logs in later catches up through the
    // queries.
    void sendToUser(const pb::KalMessage &m)
    {
        for (int connection : logins.loggedIn())
            send(m, connection);
    }

    // The peer's handler for a received frame. Frames with a wrong magic or checksum, and bodies
    // that do not parse, are dropped without an answer, since there is no request in them that a
    // reply could be paired with.
    void onFrame(const vexgateway::ReceivedFrame &frame)
    {
        if (!frame.magicOk || !frame.checksumOk)
            return;
        pb::KalMessage request;
        if (!request.ParseFromArray(frame.body.constData(), frame.body.size())) {
            qCWarning(lcDemoTrade) << "unreadable trade request of type" << frame.type << "dropped";
            return;
        }
        try {
            // An exception leaves the handler through its lock guards, so the order lock is
            // released before the catch below logs the failure. No answer is made up for such a
            // request.
            handle(request, frame.connection);
        } catch (const std::exception &e) {
            // One bad request never takes the gateway down.
            qCWarning(lcDemoTrade) << "request" << int(request.messagetype()) << "failed:" << e.what();
        }
    }

    // Works in stages whose order matters: login and logout first, as they must work without a
    // login; then the login gate; then the baskets; last the requests to the market. A request
    // type added to the lower switch is covered by the gate only if needsLogin() says so.
    void handle(const pb::KalMessage &request, int connection)
    {
        const int type = request.messagetype();
        switch (type) {
        case pb::LoginMsg:
            return login(request.loginrequest(), connection);
        case pb::LogoutMsg:
            return send(logins.logOut(connection), connection);
        default:
            // The refusal is built from the request type, so that the client gets the kind of
            // answer it is waiting for.
            if (vexgateway::TradeLogins::needsLogin(type) && !logins.isLoggedIn(connection))
                return send(vexgateway::TradeLogins::noLoginReply(type), connection);
        }
        if (vexgateway::TradeBaskets::handles(type)) {
            // A basket request ends here even when there is no reply to it; it must not go on to
            // the switch below.
            if (std::optional<pb::KalMessage> reply = baskets.answer(request, options.user))
                send(*reply, connection);
            return;
        }
        switch (type) {
        case pb::MdcSecurityInfoQueryMsg:
            return securityList(connection);
        case pb::FuncListQueryMsg: {
            pb::KalMessage reply;
            reply.set_messagetype(pb::FuncListReplyMsg);
            fillFuncs(*reply.mutable_funclistqryreply()->mutable_funcs());
            return send(reply, connection);
        }
        case pb::FundAccLoginReqMsg:
            return fundAccountLogin(request.fundaccloginrequest(), connection);
        case pb::ValidateFundAccPwdMsg: {
            const pb::ValidateFundAccPwdRequest &r = request.validatefundaccpwdrequest();
            pb::KalMessage reply;
            reply.set_messagetype(pb::ValidateFundAccPwdResultMsg);
            auto *m = reply.mutable_validatefundaccpwdreply();
            // The connection is logged in as the demo user, whose accounts share the user's password.
            const bool own = market.account(q(r.fundaccount())).has_value();
            // The password is tested only for an account of the user: for a foreign one the &&
            // stops first and the answer names the account, not the password, as the reason.
            const bool right
                = own && logins.checkPassword(options.user.toStdString(), r.password(), options.user, options.password);
            m->set_retcode(right ? 0 : -1);
            if (!own)
                m->set_reterrorinfo(s(QStringLiteral("资金账号不属于当前用户")));
            else if (!right)
                m->set_reterrorinfo(s(QStringLiteral("资金密码错误")));
            m->set_fundaccount(r.fundaccount());
            m->set_clientseqid(r.clientseqid());
            return send(reply, connection);
        }
        case pb::EntrustRequestMsg:
            return entrust(request.entrustrequest(), connection);
        case pb::SingleCancellationRequestMsg:
            return cancel(request.singlecancellationrequest(), connection);
        case pb::QueryBalanceRequestMsg:
            return balance(request.querybalancerequest(), connection);
        case pb::QueryFundAssetsRequestMsg:
            return fundAssets(request.queryfundassetsrequest(), connection);
        case pb::QueryStockRequestMsg:
            // This request and the credit cash one below share request and response bodies; the
            // reply type and the last argument make the difference.
            return positions(pb::QueryStockResponseMsg, request.querystockrequest(), connection);
        case pb::QueryCreditCashStockRequestMessage:
            return positions(pb::QueryCreditCashStockResponseMessage, request.querystockrequest(), connection, true);
        case pb::CreditSubjectsQueryRequestMsg:
            return subjects(request.creditsubjectsqueryrequest(), connection);
        case pb::CreditContractInfoQueryRequestMsg:
            return contracts(request.creditcontractinfoqueryrequest(), connection);
        case pb::MarginSecuritiesLendingMinLimitQueryRequestMsg:
            return lendingLimits(request.marginsecuritieslendingminlimitqueryrequest(), connection);
        case pb::QueryFundAccRelationRequestMsg:
            return relations(request.queryfundaccrelationrequest(), connection);
        case pb::QueryAlgoStrategyTypeRequestMsg:
            return algoStrategies(connection);
        case pb::AlgoTaskRequestMsg:
            return algoTask(request.algotaskrequest(), connection);
        case pb::AlgoOperateRequestMsg:
            return algoOperate(request.algooperaterequest(), connection);
        case pb::QueryAlgoTaskRequestMsg:
            return algoTaskQuery(request.queryalgotaskrequest(), connection);
        case pb::QueryEntrustRequestMsg:
            // Both order queries use the same bodies as well. The last argument asks for
            // unfinished orders only, which is what the counter query wants.
            return orders(pb::QueryEntrustResponseMsg, request.queryentrustrequest(), connection, false);
        case pb::QueryCounterEntrustRequestMessage:
            return orders(pb::QueryCounterEntrustResponseMessage, request.queryentrustrequest(), connection, true);
        case pb::QueryExecutionRequestMsg:
            return executions(request.queryexecutionrequest(), connection);
        case pb::QueryCreditBalanceMsg:
            return creditBalance(request.querycreditbalance(), connection);
        case pb::MaxOrderQtyQueryRequestMsg:
            return maxQty(request.maxorderqtyqueryreq(), connection);
        case pb::BankSecTransferCustBankQueryRequestMsg:
            return customerBanks(request.banksectransfercustbankquery(), connection);
        case pb::BankSecTransferRequestMsg:
            return bankTransfer(request.banksectransferrequest(), connection);
        case pb::BankSecTransferQueryMsg:
            return bankTransferHistory(request.banksectransferquery(), connection);
        case pb::TransferRequestMsg:
            return allocate(request.transferrequest(), connection);
        case pb::TransferQueryRequestMsg:
            return allocationRecords(request.transferqueryrequest(), connection);
        case pb::NewSharesInfoQueryMsg:
            return newIssues(request.newsharesinfoquery(), connection);
        case pb::NewSharesPurchaseQuotaQueryMsg:
            return ipoQuotas(request.newsharespurchasequotaquery(), connection);
        case pb::NewSharesPurchaseRequestMsg:
            return subscribe(request.newsharespurchaserequest(), connection);
        case pb::NewSharesMatchingNoQueryMsg:
            return allotments(request.newsharesmatchingnoquery(), connection);
        case pb::NewSharesWinningLotQueryMsg:
            return winningLots(request.newshareswinninglotquery(), connection);
        default:
            // Types without a handler get the protocol's stock answer where it has one, and
            // silence otherwise.
            if (const std::optional<pb::KalMessage> reply = vexgateway::defaultTradeReply(request))
                send(*reply, connection);
        }
    }

    // ---- Session --------------------------------------------------------------------------------------------

    static void fillFuncs(google::protobuf::RepeatedPtrField<pb::FuncList> &funcs)
    {
        // Id, parent id and name of each function right; parent 0 marks the root, and 260 hangs
        // below 104 rather than directly below the root. The login answer and the function query
        // both read this list, so they agree.
        const struct
        {
            int id;
            int parent;
            const char *name;
        } list[]
            = { { 100, 0, "交易" }, { 101, 100, "Kalmora快手" }, { 102, 100, "信用交易" }, { 103, 100, "多账户交易" },
                  { 104, 100, "算法交易" }, { 107, 100, "文件组合交易" }, { 108, 100, "资金划转" },
                  // The algo right: the file-order desk takes algo files only with it. No menu item.
                  { 260, 104, "算法权限" } };
        int order = 0;
        for (const auto &f : list) {
            pb::FuncList *m = funcs.Add();
            m->set_funcid(f.id);
            m->set_parentid(f.parent);
            m->set_funcname(f.name);
            // Numbered by position from 1, so moving a row changes its order number.
            m->set_order_no(++order);
        }
    }

    // Ties the connection to the demo user and answers with the user's profile, accounts and
    // function rights. A refusal leaves before any of these is filled in.
    void login(const pb::LoginRequest &r, int connection)
    {
        if (!logins.logIn(connection, r.username(), r.password(), options.user, options.password)) {
            qCInfo(lcDemoTrade) << "login refused for" << q(r.username());
            return send(vexgateway::TradeLogins::loginRefusedReply(), connection);
        }
        pb::KalMessage reply;
        reply.set_messagetype(pb::LoginReplyMsg);
        pb::LoginReply *m = reply.mutable_loginreply();
        qCInfo(lcDemoTrade) << "user" << options.user << "logged in on connection" << connection;
        m->set_retcode(0);
        pb::TradingUserInfo *user = m->mutable_userinfo();
        user->set_username(s(options.user));
        user->set_employeename(s(QStringLiteral("演示用户")));
        user->set_companyid("1");
        user->set_companyname(s(QStringLiteral("演示证券")));
        user->set_userenablestatus(1);
        user->set_roletype(4);
        user->set_roleid(4);
        user->set_rolename(s(QStringLiteral("交易员")));
        user->set_userid(1);
        user->mutable_logintime()->set_seconds(QDateTime::currentSecsSinceEpoch());
        for (const QString &id : market.accountIds()) {
            // Dereferenced without a test: the ids come from the same market just before, so each
            // is taken to have an account.
            const Account a = *market.account(id);
            pb::FundAccountInfo *info = m->add_fundaccounts();
            info->set_fundaccount(s(a.fundAccount));
            info->set_branchno(1);
            info->set_productname(s(a.name));
            info->set_enablestatus(1);
            info->set_assetprop(s(a.assetProp));
            info->set_enableentruststatus(1);
            info->set_enablealgostatus(1);
        }
        fillFuncs(*m->mutable_funclist());
        send(reply, connection);
    }

    // Confirms a fund account and tells the client its partition type, counter type and stock
    // accounts. The account and the client's sequence id are echoed before the look-up, so that a
    // refusal can be paired with its request too.
    void fundAccountLogin(const pb::FundAccLoginRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::FundAccLoginResultMsg);
        pb::FundAccLoginResult *m = reply.mutable_fundaccloginresult();
        m->set_fundaccount(r.fundaccount());
        m->set_clientseqid(r.clientseqid());
        const std::optional<Account> a = market.account(q(r.fundaccount()));
        if (!a) {
            m->set_retcode(-1);
            m->set_reterrorinfo(s(QStringLiteral("资金账号不属于当前用户")));
            return send(reply, connection);
        }
        m->set_retcode(0);
        m->set_connectstatus(1);
        m->set_partitiontype(a->partitionType);
        m->set_assetprop(s(a->assetProp));
        m->set_countertype(pb::CounterType(a->counterType));
        // One entry for each exchange, 101 Shanghai and 102 Shenzhen. The first element spells out
        // the pair type because the second, a bare braced list, cannot supply one.
        for (const auto &[account, exchange] : { std::pair { a->shanghaiAccount, 101 }, { a->shenzhenAccount, 102 } }) {
            pb::StockAccountInfo *stock = m->add_stockaccount();
            stock->set_stockaccount(s(account));
            stock->set_fundaccount(s(a->fundAccount));
            stock->set_exchangetype(exchange);
        }
        send(reply, connection);
    }

    // Sends the security list in one message. It is the same for all accounts, so there is no
    // account check.
    void securityList(int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::MdcSecurityInfoReplyMsg);
        pb::MdcSecurityInfoReply *m = reply.mutable_mdcsecurityinforeply();
        m->set_retcode(0);
        for (const SecurityDef &def : market.securities()) {
            pb::MdcSecurityInfo *info = m->add_mdcsecurityinfo();
            // wireType() and not the kind: a repo goes out as a bond, and the sub type set next
            // tells it from one.
            info->set_securitytype(def.wireType());
            info->set_securitysubtype(s(def.subType));
            info->set_marketcode(pb::MarketCode(def.market));
            info->set_stockcode(s(def.code));
            info->set_stockname(s(def.name));
            info->set_pinyinsymbol(s(def.pinyin));
            // Both flags follow from the kind alone: 1 for stocks, 0 for funds, bonds and repos.
            info->set_finstatus(def.kind == SecurityKind::Stock ? 1 : 0);
            info->set_slostatus(def.kind == SecurityKind::Stock ? 1 : 0);
        }
        send(reply, connection);
    }

    // ---- Account checks ---------------------------------------------------------------------------------------

    // The answer header for a request: its echo, and the refusal when the account is not the user's.
    std::optional<Account> header(const pb::CommonRequestParams &r, pb::CommonResponseParams &h)
    {
        // Echoed before the account is looked up, so that a refused request carries the fields by
        // which the client finds it. A handler that gets no account back only has to send its
        // reply; the refusal is already in it.
        h.set_reqaddress(r.reqaddress());
        h.set_custid(r.custid());
        h.set_clientseqid(r.clientseqid());
        h.set_clientfeaturecode(r.clientfeaturecode());
        h.set_fundaccount(r.fundaccount());
        h.set_stockacc(r.stockacc());
        h.set_tradername(r.tradername());
        h.set_countertype(r.countertype());
        // Some requests name the account only by customer id, which is used when the fund account
        // is empty.
        const QString id = q(r.fundaccount().empty() ? r.custid() : r.fundaccount());
        std::optional<Account> a = market.account(id);
        if (!a) {
            h.set_successflag("0");
            h.set_errorcode(-1);
            h.set_errormessage(s(QStringLiteral("资金账号不属于当前用户：%1").arg(id)));
            return std::nullopt;
        }
        // Replaces the echo with the account's own number, which matters when the request gave
        // just the customer id.
        h.set_fundaccount(s(a->fundAccount));
        h.set_assetprop(s(a->assetProp));
        // Success is assumed here. A handler whose market call is refused later must set flag,
        // code and text again.
        h.set_successflag("1");
        // The caller gets its own copy of the account as it was at this moment; later changes in
        // the market do not show in it.
        return a;
    }

    // ---- Orders -----------------------------------------------------------------------------------------------

    void entrust(const pb::EntrustRequest &r, int connection)
    {
        // Places an order. The request is copied into the answer before anything is checked, so
        // that a refused order comes back with its security, price and quantity too.
        pb::KalMessage reply;
        reply.set_messagetype(pb::EntrustResponseMsg);
        pb::EntrustResponse *m = reply.mutable_entrustresponse();
        m->set_initdate(today());
        m->set_marketcode(r.marketcode());
        m->set_securitycode(r.securitycode());
        m->set_entrustprice(r.entrustprice());
        m->set_entrustquantity(r.entrustquantity());
        m->set_ordertype(r.ordertype());
        m->set_side(r.side());
        m->set_businesstype(r.businesstype());
        m->set_timeinforce(r.timeinforce());
        m->set_ordersource(r.ordersource());
        m->set_kalorderno(r.kalorderno());
        m->set_algotaskno(r.algotaskno());
        m->set_remark(r.remark());
        // The client keeps the low 32 bits of an order answer's time as the order's entry time (HHmmsszzz).
        m->set_transacttime(DemoMarket::timeOfDay());
        const std::optional<Account> account = header(r.requestparams(), *m->mutable_responseparams());
        if (!account) {
            // The client reads an order's refusal from the order fields, so the header's error
            // text is repeated there.
            m->set_ordstatus(pb::REJECTED);
            m->set_rejectreasoncode(-1);
            m->set_ordrejreason(m->responseparams().errormessage());
            return send(reply, connection);
        }

        OrderRequest o;
        // The resolved account's number, as the request may have named the account in another way.
        o.fundAccount = account->fundAccount;
        o.code = q(r.securitycode());
        o.market = r.marketcode();
        o.side = r.side();
        o.orderType = r.ordertype();
        o.price = thousandths(r.entrustprice());
        // The price above is already rounded, so the fault has to travel beside it: 1.7701 arrives
        // as 1770 with this flag set, which the market could not find out from 1770 alone.
        o.priceOffTick = finerThanThousandths(r.entrustprice());
        // A direct cash repayment carries its amount in yuan where other orders carry shares.
        o.qty = r.side() == pb::DIRECT_REPAY ? thousandths(r.entrustquantity()) : wholeQuantity(r.entrustquantity());
        // Tells a quantity that could not be converted from one that was entered as -1: 100.5
        // gives -1 and sets the flag, while -1.0 gives -1 and leaves it clear. Repayments are
        // amounts, for which fractions are normal.
        o.qtyNotWhole = r.side() != pb::DIRECT_REPAY && o.qty == -1 && r.entrustquantity() != -1.0;
        o.kalOrderNo = q(r.kalorderno());
        o.clientSeqId = q(r.requestparams().clientseqid());
        o.remark = q(r.remark());
        o.orderSource = r.ordersource();
        o.businessType = r.businesstype();
        // Held to the end of the method. If it were released after placeOrder(), an algo tick
        // could queue its pushes between this order's answer and its own pushes.
        std::lock_guard<std::mutex> order(orderMutex);
        const PlaceResult placed = market.placeOrder(o);

        m->set_entrustno(s(placed.order.entrustNo));
        m->set_ordstatus(pb::OrderStatus(placed.order.status));
        m->set_sequenceno(std::to_string(placed.order.sequence));
        // The answer shows the full quantity as open, even if part was dealt at once; the fills
        // follow in the pushes, which bring the figure down.
        m->set_leftqty(placed.accepted ? double(placed.order.qty) : 0.0);
        if (!placed.accepted) {
            qCInfo(lcDemoTrade).noquote() << "order rejected:" << placed.errorText;
            pb::CommonResponseParams *h = m->mutable_responseparams();
            // Overwrites the success that header() noted when it found the account.
            h->set_successflag("0");
            h->set_errorcode(-1);
            h->set_errormessage(s(placed.errorText));
            m->set_rejectreasoncode(-1);
            m->set_ordrejreason(s(placed.errorText));
        } else {
            m->set_frozentradevalue(money(placed.order.frozen));
        }
        // The answer first, so that the client pairs it with its request before the pushes arrive.
        send(reply, connection);
        // Also reached for refused orders, so whatever changes the market lists for them are
        // pushed as well.
        publish(placed.changes);
    }

    // Cancels an order by its entrust number within the request's account. As in entrust(), the
    // order lock covers the market call, the answer and the pushes.
    void cancel(const pb::SingleCancellationRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::SingleCancellationResponseMsg);
        pb::SingleCancellationResponse *m = reply.mutable_singlecancellationresponse();
        m->set_origentrustno(r.origentrustno());
        m->set_kalorderno(r.kalorderno());
        const std::optional<Account> account = header(r.requestparams(), *m->mutable_responseparams());
        if (!account)
            return send(reply, connection);
        std::lock_guard<std::mutex> order(orderMutex);
        const CancelResult done = market.cancelOrder(account->fundAccount, q(r.origentrustno()));
        if (!done.accepted) {
            pb::CommonResponseParams *h = m->mutable_responseparams();
            h->set_successflag("0");
            h->set_errorcode(-1);
            h->set_errormessage(s(done.errorText));
        } else {
            // The cancellation has a number of its own, different in meaning from the original
            // order's number echoed above.
            m->set_entrustno(s(done.cancelNo));
        }
        send(reply, connection);
        publish(done.changes);
    }

    // Market value and total assets at the walk's prices: the fund pushes carry cash only.
    void publishAssets(const QString &fundAccount)
    {
        // Without figures for the account there is nothing to push, and the method ends quietly.
        const std::optional<DemoMarket::Assets> a = market.assets(fundAccount);
        if (!a)
            return;
        pb::KalMessage push;
        push.set_messagetype(pb::TrellonTransactionPushMsg);
        pb::TrellonTransactionPush *p = push.mutable_trellontransactionpush();
        p->set_messagetype(pb::MarketAssetPush);
        pb::CashFundAsset *m = p->mutable_cashfundasset();
        m->set_fundaccount(s(fundAccount));
        m->set_marketvalue(money(a->marketValue));
        m->set_cashassets(money(a->cash));
        m->set_totalassets(money(a->total));
        sendToUser(push);
        // Credit accounts: the balances the margin desk's panels show, with debts and quotas.
        const std::optional<Account> account = market.account(fundAccount);
        // A second message for credit accounts, built by the same method as the credit balance
        // query, so that pushed and queried figures match.
        if (account && account->isCredit()) {
            pb::KalMessage credit;
            credit.set_messagetype(pb::TrellonTransactionPushMsg);
            pb::TrellonTransactionPush *c = credit.mutable_trellontransactionpush();
            c->set_messagetype(pb::CreditAssetPush);
            fillCreditBalance(*c->mutable_creditbalanceinfo(), *account);
            sendToUser(credit);
        }
    }

    void publishChanges(const Changes &changes)
    {
        // Accounts whose cash or positions changed, each noted once. Their total assets are pushed
        // after the loop, so that an order with several changes does not send the totals several
        // times.
        QStringList touched;
        for (const Change &c : changes) {
            if (c.kind == Change::FundChanged && !touched.contains(c.account.fundAccount))
                touched << c.account.fundAccount;
            if (c.kind == Change::PositionChanged && !touched.contains(c.position.fundAccount))
                touched << c.position.fundAccount;
            // One push for each change, in the order the market listed them. A filled order with
            // an order, a fill, a cash and a position change gives four pushes, followed by the
            // account's asset push.
            pb::KalMessage push;
            push.set_messagetype(pb::TrellonTransactionPushMsg);
            pb::TrellonTransactionPush *p = push.mutable_trellontransactionpush();
            // The push's own message type tells the client which of its parts is filled, so both
            // must be set together.
            switch (c.kind) {
            case Change::OrderChanged:
                p->set_messagetype(pb::Entrust);
                fillEntrust(*p->mutable_entrustentity(), c.order);
                break;
            case Change::Filled:
                p->set_messagetype(pb::Execution);
                fillExecution(*p->mutable_executionentity(), c.execution);
                break;
            case Change::FundChanged: {
                p->set_messagetype(pb::FundPush);
                pb::FundEntity *f = p->mutable_fundentity();
                f->set_fundaccount(s(c.account.fundAccount));
                f->set_assetprop(s(c.account.assetProp));
                fillBalance(*f, c.account);
                break;
            }
            case Change::PositionChanged: {
                p->set_messagetype(pb::SharePush);
                pb::ShareEntity *share = p->mutable_shareentity();
                // A change carries no quote, so the position is valued at the price of this
                // moment.
                fillShare(*share, c.position, market.quote(market.indexOf(c.position.code, c.position.market)));
                share->set_timestamp(nextTimestamp());
                share->set_assetprop(s(c.position.assetProp));
                break;
            }
            }
            sendToUser(push);
        }
        // Read from the market after the whole list, so the totals include the last of the
        // changes.
        for (const QString &account : touched)
            publishAssets(account);
    }

    void publish(const Changes &changes) { publishChanges(changes); }

    // ---- Queries ----------------------------------------------------------------------------------------------

    void balance(const pb::QueryBalanceRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::QueryBalanceResponseMsg);
        pb::QueryBalanceResponse *m = reply.mutable_querybalanceresponse();
        const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams());
        if (a) {
            // System type 0 is the trading counter; any other number gets the figures of the
            // centralised one.
            if (r.systemtype() == 0)
                fillBalance(*m, *a);
            else
                fillCentral(*m, *a);
            // The fill method has set its own type, which the requested one replaces, so that the
            // client finds the number it asked for.
            m->set_systemtype(r.systemtype());
        }
        send(reply, connection);
    }

    // ---- Transfers ----------------------------------------------------------------------------------------------

    // Both counters' balances of an account whose cash moved between them or to the bank.
    void publishCounters(const Account &a)
    {
        // Two fund pushes for the same account, told apart by the system type that the fill
        // methods set: 0 for the trading counter, 1 for the centralised one. A move between them
        // changes both sums, and sending one alone would leave the client with a wrong total.
        for (int system : { 0, 1 }) {
            pb::KalMessage push;
            push.set_messagetype(pb::TrellonTransactionPushMsg);
            pb::TrellonTransactionPush *p = push.mutable_trellontransactionpush();
            p->set_messagetype(pb::FundPush);
            pb::FundEntity *f = p->mutable_fundentity();
            f->set_fundaccount(s(a.fundAccount));
            f->set_assetprop(s(a.assetProp));
            if (system == 0)
                fillBalance(*f, a);
            else
                fillCentral(*f, a);
            sendToUser(push);
        }
        // Last, so that the totals follow the balances they are made of.
        publishAssets(a.fundAccount);
    }

    void customerBanks(const pb::BankSecTransferCustBankQuery &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::BankSecTransferCustBankQueryReplyMsg);
        pb::BankSecTransferCustBankQueryReply *m = reply.mutable_banksectransfercustbankqueryreply();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // An account without banks gets a successful answer with an empty list.
            for (const BankAccount &bank : a->banks) {
                pb::BankAccount *item = m->add_bankaccount();
                item->set_bankcode(s(bank.code));
                item->set_bankname(s(bank.name));
                item->set_bankaccount(s(bank.account));
            }
        }
        send(reply, connection);
    }

    // Moves cash between an account and a bank, with the passwords passed on for the market to
    // check. The result carries the account as it stands after the transfer, which the pushes use.
    void bankTransfer(const pb::BankSecTransferRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::BankSecTransferReplyMsg);
        pb::BankSecTransferReply *m = reply.mutable_banksectransferreply();
        m->set_kalorderno(r.kalorderno());
        const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams());
        if (!a)
            return send(reply, connection);
        BankTransferRequest request;
        request.fundAccount = a->fundAccount;
        request.category = r.transfercategory();
        request.bankCode = q(r.bankcode());
        request.amount = thousandths(r.transferamount());
        request.bankPassword = q(r.bankpwd());
        request.fundPassword = q(r.fundpwd());
        const TransferResult result = market.bankTransfer(request);
        if (!result.accepted) {
            pb::CommonResponseParams *h = m->mutable_responseparams();
            h->set_successflag("0");
            h->set_errorcode(-1);
            h->set_errormessage(s(result.errorText));
        }
        // The market can ask for the answer to be withheld. The two tests are independent: an
        // accepted transfer still pushes its balances, by which the client can see that it went
        // through.
        if (!result.unanswered)
            send(reply, connection);
        if (result.accepted)
            publishCounters(result.account);
    }

    void bankTransferHistory(const pb::BankSecTransferQuery &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::BankSecTransferQueryReplyMsg);
        pb::BankSecTransferQueryReply *m = reply.mutable_banksectransferqueryreply();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // The record message added here selects the overload with the bank details;
            // allocationRecords() gets the other one in the same way.
            for (const TransferRecord &record : market.bankTransfers(a->fundAccount))
                fillTransferRecord(*m->add_transferrecord(), record);
        }
        send(reply, connection);
    }

    // Moves cash inside the house, without a bank or passwords. The amount is echoed as entered,
    // while the market gets it in thousandths.
    void allocate(const pb::TransferReq &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::TransferReplyMsg);
        pb::TransferReply *m = reply.mutable_transferreply();
        m->set_kalorderno(r.kalorderno());
        m->set_marketcode(r.marketcode());
        m->set_transferamount(r.transferamount());
        const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams());
        if (!a)
            return send(reply, connection);
        const TransferResult result
            = market.allocate(a->fundAccount, r.transfercategory(), r.marketcode(), thousandths(r.transferamount()));
        if (!result.accepted) {
            pb::CommonResponseParams *h = m->mutable_responseparams();
            h->set_successflag("0");
            h->set_errorcode(-1);
            h->set_errormessage(s(result.errorText));
        }
        send(reply, connection);
        // The balances change only on success, and the answer is queued before their pushes.
        if (result.accepted)
            publishCounters(result.account);
    }

    void allocationRecords(const pb::TransferQueryReq &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::TransferQueryReplyMsg);
        pb::TransferQueryReply *m = reply.mutable_transferqueryreply();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            for (const TransferRecord &record : market.allocations(a->fundAccount))
                fillTransferRecord(*m->add_record(), record);
        }
        send(reply, connection);
    }

    qint64 marketValue(const Account &a)
    {
        const std::optional<DemoMarket::Assets> assets = market.assets(a.fundAccount);
        return assets ? assets->marketValue : 0;
    }

    void fundAssets(const pb::QueryFundAssetsRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::QueryFundAssetsResponseMsg);
        pb::QueryFundAssetsResponse *m = reply.mutable_queryfundassetsresponse();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // Read once, so that the market value and the total below cannot come from two
            // different prices.
            const qint64 value = marketValue(*a);
            m->set_marketvalue(money(value));
            m->set_cashassets(money(a->balance));
            m->set_totalassets(money(value + a->balance));
        }
        send(reply, connection);
    }

    // The queried form of what publishAssets() pushes for credit accounts; fillCreditBalance()
    // serves both.
    void creditBalance(const pb::QueryCreditBalance &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::QueryCreditBalanceResponseMsg);
        pb::QueryCreditBalanceResponse *m = reply.mutable_querycreditbalanceresponse();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            fillCreditBalance(*m->mutable_creditbalanceinfo(), *a);
        }
        send(reply, connection);
    }

    void fillCreditBalance(pb::CreditBalanceInfo &info, const Account &a)
    {
        // Debts, quotas and totals come from the market, and cash and limits from the account
        // passed in. An account without credit figures is filled from default ones instead of
        // failing.
        const DemoMarket::CreditFigures f = market.creditFigures(a.fundAccount).value_or(DemoMarket::CreditFigures {});
        const qint64 value = f.marketValue;
        const qint64 fundDebt = f.financingDebt;
        const qint64 stockDebt = f.shortDebt;
        const qint64 shortProceeds = f.shortProceeds;
        const qint64 total = f.total;
        const qint64 debt = f.debt();
        // What may still be borrowed: with a limit of 1,000,000, a debt of 300,000 and 50,000
        // frozen for open orders, 650,000 is left. A debt and frozen sum above the limit would
        // give a negative quota, so it stops at zero.
        const qint64 fundQuota = std::max<qint64>(0, a.fundLimit - fundDebt - a.creditFrozen);
        // Taken as the market computed it; the financing quota above is the one worked out here.
        const qint64 stockQuota = f.lendingQuota;
        info.set_fundaccount(s(a.fundAccount));
        info.set_totalassets(money(total));
        info.set_netassets(money(total - debt));
        info.set_totaldebt(money(debt));
        info.set_credittotalvalue(money(value));
        info.set_cashassets(money(a.balance));
        info.set_available(money(a.available()));
        info.set_nonliquidavailable(money(a.available()));
        info.set_withdrawquota(money(std::max<qint64>(0, a.available())));
        // One debt figure fills this field and the next, as the message has two names for it.
        info.set_creditfunddebt(money(fundDebt));
        info.set_creditfund(money(fundDebt));
        info.set_creditfundfrozen(money(a.creditFrozen));
        info.set_creditstockdebt(money(stockDebt));
        info.set_creditstock(money(shortProceeds));
        info.set_creditstockused(money(stockDebt));
        info.set_creditstockavailable(money(stockQuota));
        info.set_totallimit(money(a.fundLimit + a.stockLimit));
        // The sum of the two remaining quotas, not the total limit less the debt: a quota that
        // stopped at zero does not eat into the other one.
        info.set_totalavailablequota(money(fundQuota + stockQuota));
        info.set_stocklimit(money(a.stockLimit));
        info.set_stockavailablequota(money(stockQuota));
        info.set_fundlimit(money(a.fundLimit));
        info.set_fundavailablequota(money(fundQuota));
        info.set_creditavailable(money(fundQuota));
        // Assets over debt; the counters show a large figure when there is no debt.
        info.set_guaranteerate(f.ratio());
    }

    void subjects(const pb::CreditSubjectsQueryRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::CreditSubjectsQueryResponseMsg);
        pb::CreditSubjectsQueryResponse *m = reply.mutable_creditsubjectsqueryresponse();
        // The account is needed only for the check; the list of subjects is the same for whoever
        // asks. A refused request gets the header and no list.
        if (header(r.requestparams(), *m->mutable_responseparams())) {
            for (int index : market.creditSubjects()) {
                const SecurityDef &def = market.securities()[index];
                // An empty code, like the market NONE below, means no filter.
                if (!r.securitycode().empty() && q(r.securitycode()) != def.code)
                    continue;
                if (r.marketcode() != pb::NONE && int(r.marketcode()) != def.market)
                    continue;
                pb::SubjectInfo *info = m->add_subjectinfolist();
                info->set_marketcode(pb::MarketCode(def.market));
                info->set_securitycode(s(def.code));
                info->set_convertrate(DemoMarket::kConvertRate);
                info->set_iscreditfund(true);
                info->set_iscreditstock(true);
                info->set_isguarantee(true);
                info->set_isliquid(true);
                info->set_assetprice(money(market.quote(index).last));
                info->set_assetpricecreditstock(money(market.quote(index).last));
            }
        }
        send(reply, connection);
    }

    void contracts(const pb::CreditContractInfoQueryRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::CreditContractInfoQueryResponseMsg);
        pb::CreditContractInfoQueryResponse *m = reply.mutable_creditcontractinfoqueryresponse();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // Taken once before the loop, so that all contracts of an answer are reckoned to the
            // same day, even around midnight.
            const int day = today();
            for (const Contract &c : a->contracts) {
                // CREDIT_ALL lists both financing and lending contracts; otherwise the
                // identification must equal the contract's kind.
                if (r.creditidentification() != pb::CREDIT_ALL && int(r.creditidentification()) != c.kind)
                    continue;
                pb::ContractInfo *info = m->add_contractinfos();
                info->set_openingserialnum(s(c.serial));
                info->set_marketcode(pb::MarketCode(c.market));
                info->set_securitycode(s(c.code));
                info->set_creditidentification(pb::CreditIdentification(c.kind));
                info->set_openingamt(money(c.openingAmount));
                info->set_openingqty(double(c.openingQty));
                info->set_repaidamt(money(c.repaidAmount));
                info->set_repaidqty(double(c.repaidQty));
                info->set_openingdate(c.openingDate);
                // The term is six calendar months from the opening. QDate keeps the day of the
                // month where it exists and otherwise takes the month's last day, so a contract
                // opened on a 31st may end on a 30th or earlier.
                info->set_expirationdate(QDate::fromString(QString::number(c.openingDate), QStringLiteral("yyyyMMdd"))
                                             .addMonths(6)
                                             .toString(QStringLiteral("yyyyMMdd"))
                                             .toLongLong());
                info->set_commission(money(c.commission));
                // What has been paid back so far depends on the way of repaying, so the contract
                // gives two figures, both as of the same day.
                info->set_creditamountpayback(money(c.repaidBySale(day)));
                info->set_fundamountpayback(money(c.repaidInCash(day)));
                info->set_timestamp(nextTimestamp());
            }
        }
        send(reply, connection);
    }

    // Lists for each credit subject how many shares the account can still borrow.
    void lendingLimits(const pb::MarginSecuritiesLendingMinLimitQueryRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::MarginSecuritiesLendingMinLimitQueryResponseMsg);
        pb::MarginSecuritiesLendingMinLimitQueryResponse *m
            = reply.mutable_marginsecuritieslendingminlimitqueryresponsemsg();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            const int day = today();
            for (int index : market.creditSubjects()) {
                const SecurityDef &def = market.securities()[index];
                qint64 lent = 0;
                for (const Contract &c : a->contracts) {
                    // Counts the open part of the lending contracts (kind 2) in this security,
                    // matched on code and market. Two contracts with 1,000 and 2,000 shares left
                    // give 3,000, and the volume below is the limit less 3,000.
                    if (c.kind == 2 && c.code == def.code && c.market == def.market)
                        lent += c.qtyLeft();
                }
                pb::MarginSecuritiesLendingMinLimitInfo *info = m->add_marginsecuritieslendingminlimitinfos();
                info->set_marketcode(pb::MarketCode(def.market));
                info->set_securitycode(s(def.code));
                info->set_volumn(double(DemoMarket::kLendingLimit - lent));
                info->set_reservevolumn(double(DemoMarket::kLendingLimit));
                // The figures hold for today, so the range begins and ends on the same day.
                info->set_begindate(day);
                info->set_enddate(day);
                // A request that names no credit type is answered as the public one; otherwise the
                // type asked for is echoed.
                info->set_stockcredittype(r.stockcredittype() == pb::INVALID_STOCK_CREDIT_TYPE ? pb::PUBLIC_CREDIT_TYPE
                                                                                               : r.stockcredittype());
            }
        }
        send(reply, connection);
    }

    // ---- Algo tasks -------------------------------------------------------------------------------------------

    void algoStrategies(int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::QueryAlgoStrategyTypeResponseMsg);
        pb::QueryAlgoStrategyTypeResponse *m = reply.mutable_queryalgostrategytyperesponse();
        m->set_retcode(0);
        // Strategies are offered per fund account: one record of each for every account of the user.
        for (const QString &account : market.accountIds()) {
            // Two accounts and three strategies give six records. The client looks strategies up
            // by account, so each record must name one.
            for (const AlgoStrategy &strategy : DemoAlgoTasks::strategies()) {
                pb::AlgoStrategyType *type = m->add_algostrategytype();
                type->set_code(s(strategy.code));
                type->set_desc(s(strategy.name));
                type->set_algoparam(s(strategy.params));
                type->set_agentcode("DEMO");
                type->set_agentname(s(QStringLiteral("演示算法")));
                type->set_feerate(0.0);
                type->set_fundaccount(s(account));
            }
        }
        send(reply, connection);
    }

    // Describes a task for pushes, query answers and the first report alike: the request as the
    // client made it, and the progress so far. It needs nothing from the server, so it is static.
    static void fillAlgoTask(pb::AlgoTaskEntity &m, const AlgoTask &t)
    {
        const AlgoTaskRequest &r = t.request;
        m.set_tradedate(today());
        m.set_marketcode(pb::MarketCode(r.market));
        m.set_securitycode(s(r.code));
        m.set_entrustprice(money(r.price));
        m.set_entrustquantity(double(r.qty));
        m.set_ordertype(pb::OrderType(r.orderType));
        m.set_side(pb::Side(r.side));
        m.set_algotaskno(t.taskNo);
        // Local time of day as digits: a task created at 09:30:01.250 shows 093001250.
        m.set_entrusttime(s(QDateTime::fromMSecsSinceEpoch(t.createdMs).toString(QStringLiteral("hhmmsszzz"))));
        // The time at which this message is built, in milliseconds since the epoch, and thus not a
        // property of the task.
        m.set_transacttime(QDateTime::currentMSecsSinceEpoch());
        m.set_taskstatus(pb::AlgoTaskStatus(t.status));
        m.set_strategyagentid(s(r.agent));
        m.set_strategyname(s(r.strategy));
        m.set_timestart(r.timeStart);
        m.set_timeend(r.timeEnd);
        m.set_strategyparam(s(r.params));
        m.set_leftqty(double(t.leftQty()));
        m.set_cumqty(double(t.cumQty));
        m.set_avgprice(t.averagePrice());
        m.set_kalorderno(s(r.kalOrderNo));
        m.set_custid(s(r.fundAccount));
        m.set_stockacc(s(t.stockAcc));
        m.set_fundaccount(s(r.fundAccount));
        m.set_remark(s(t.remark));
        m.set_algotaskname(s(r.name));
        m.set_batchno(r.batchNo);
    }

    // Pushes each task's full state, so that a client can replace what it holds and needs no
    // earlier push.
    void publishAlgoTasks(const QVector<AlgoTask> &tasks)
    {
        for (const AlgoTask &t : tasks) {
            pb::KalMessage push;
            push.set_messagetype(pb::TrellonTransactionPushMsg);
            pb::TrellonTransactionPush *p = push.mutable_trellontransactionpush();
            p->set_messagetype(pb::AlgoTaskEntityPush);
            fillAlgoTask(*p->mutable_algotaskentity(), t);
            sendToUser(push);
        }
    }

    // Creates an algo task. Requests that fail the account check and tasks that the algo service
    // refuses meet in one refusal branch, which fills header and task fields alike.
    void algoTask(const pb::AlgoTaskRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::AlgoTaskResponseMsg);
        pb::AlgoTaskResponse *m = reply.mutable_algotaskresponse();
        m->set_tradedate(today());
        m->set_marketcode(r.marketcode());
        m->set_securitycode(r.securitycode());
        m->set_entrustprice(r.entrustprice());
        m->set_entrustquantity(r.entrustquantity());
        m->set_ordertype(r.ordertype());
        m->set_side(r.side());
        m->set_strategyagentid(r.strategyagentid());
        m->set_strategyname(r.strategyname());
        m->set_timestart(r.timestart());
        m->set_timeend(r.timeend());
        m->set_strategyparam(r.strategyparam());
        m->set_kalorderno(r.kalorderno());
        m->set_algotaskname(r.algotaskname());
        m->set_batchno(r.batchno());
        m->set_transacttime(QDateTime::currentMSecsSinceEpoch());
        const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams());
        // Declared here but not locked, so that it outlives the block below and stays held through
        // the answer and the push. A request without a valid account does not take it at all.
        std::unique_lock<std::mutex> order(orderMutex, std::defer_lock);
        DemoAlgoTasks::Result created;
        if (a) {
            AlgoTaskRequest task;
            task.fundAccount = a->fundAccount;
            task.code = q(r.securitycode());
            task.market = r.marketcode();
            task.side = r.side();
            task.orderType = r.ordertype();
            task.price = thousandths(r.entrustprice());
            task.qty = wholeQuantity(r.entrustquantity());
            // As for plain orders, set when the quantity could not be converted, but not when -1
            // itself was entered.
            task.qtyNotWhole = task.qty == -1 && r.entrustquantity() != -1.0;
            task.strategy = q(r.strategyname());
            task.agent = q(r.strategyagentid());
            task.params = q(r.strategyparam());
            task.timeStart = r.timestart();
            task.timeEnd = r.timeend();
            task.kalOrderNo = q(r.kalorderno());
            task.name = q(r.algotaskname());
            task.batchNo = r.batchno();
            // Held until the answer and the first push are in the outbox: no slice's push goes before them.
            order.lock();
            // Tested on the entered price, since task.price is rounded and no longer shows the
            // extra digits. Other order types are let through. `created` is otherwise left as
            // constructed and takes the refusal branch below.
            if (task.orderType == wire::Limit && finerThanThousandths(r.entrustprice()))
                created.errorText = QStringLiteral("委托价格不是最小价格变动单位的整数倍");
            else
                created = algoTasks.create(task, QDateTime::currentMSecsSinceEpoch());
        }
        if (!a || !created.accepted) {
            // The reason comes from the header if the account was refused, else from the service
            // or the price test above.
            const QString why = !a ? q(m->responseparams().errormessage()) : created.errorText;
            qCInfo(lcDemoTrade).noquote() << "algo task refused:" << why;
            pb::CommonResponseParams *h = m->mutable_responseparams();
            h->set_successflag("0");
            h->set_errorcode(-1);
            h->set_errormessage(s(why));
            m->set_taskstatus(pb::TASK_REJECTED);
            m->set_rejectreasoncode(-1);
            m->set_ordrejreason(s(why));
            return send(reply, connection);
        }
        m->set_algotaskno(created.task.taskNo);
        m->set_taskstatus(pb::AlgoTaskStatus(created.task.status));
        m->set_leftqty(double(created.task.leftQty()));
        m->set_entrusttime(
            s(QDateTime::fromMSecsSinceEpoch(created.task.createdMs).toString(QStringLiteral("hhmmsszzz"))));
        send(reply, connection);
        // The first push repeats the new task to all of the user's connections, including those
        // that did not ask for it. It follows the answer, from which the requester learns the task
        // number.
        publishAlgoTasks({ created.task });
    }

    // Applies an operation to a task that is already known. The task number and the operation type
    // are what operate() is given; price, quantity, times and parameters are echoed in the answer.
    void algoOperate(const pb::AlgoOperateRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::AlgoOperateResponseMsg);
        pb::AlgoOperateResponse *m = reply.mutable_algooperateresponse();
        m->set_tradedate(today());
        m->set_algotaskno(r.algotaskno());
        m->set_operatetype(r.operatetype());
        m->set_entrustprice(r.entrustprice());
        m->set_entrustquantity(r.entrustquantity());
        m->set_timestart(r.timestart());
        m->set_timeend(r.timeend());
        m->set_strategyparam(r.strategyparam());
        m->set_kalorderno(r.kalorderno());
        const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams());
        if (!a)
            return send(reply, connection);
        std::lock_guard<std::mutex> order(orderMutex);
        const DemoAlgoTasks::Result done
            = algoTasks.operate(a->fundAccount, r.algotaskno(), r.operatetype(), QDateTime::currentMSecsSinceEpoch());
        // The request has no security code, so it is taken from the task that operate() returns,
        // and this is done before acceptance is tested.
        m->set_securitycode(s(done.task.request.code));
        if (!done.accepted) {
            pb::CommonResponseParams *h = m->mutable_responseparams();
            h->set_successflag("0");
            h->set_errorcode(-1);
            h->set_errormessage(s(done.errorText));
            m->set_rejectreasoncode(-1);
            m->set_ordrejreason(s(done.errorText));
            return send(reply, connection);
        }
        send(reply, connection);
        // Order changes go out before the task's new state, so that a client sees, say, the
        // cancelled slices first and then the task that owned them.
        publish(done.changes);
        publishAlgoTasks({ done.task });
    }

    void algoTaskQuery(const pb::QueryAlgoTaskRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::QueryAlgoTaskResponseMsg);
        pb::QueryAlgoTaskResponse *m = reply.mutable_queryalgotaskresponse();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // The algo thread changes tasks under this lock, so the list has to be read under it
            // too. The guard ends with the block, before the reply is queued.
            std::lock_guard<std::mutex> order(orderMutex);
            for (const AlgoTask &t : algoTasks.tasks(a->fundAccount, r.algotaskno())) {
                if (!r.securitycode().empty() && q(r.securitycode()) != t.request.code)
                    continue;
                fillAlgoTask(*m->add_inneralgotaskresponse(), t);
            }
            // Counted after the code filter, so it equals the number of records in the answer.
            m->set_recordnum(m->inneralgotaskresponse_size());
        }
        send(reply, connection);
    }

    // The algo service's clock: one tick every slice interval until the server stops.
    void runAlgo()
    {
        // Held whenever algoStop is read; wait_for() gives it up while the thread sleeps.
        std::unique_lock<std::mutex> lock(algoMutex);
        while (!algoStop) {
            // True means that a stop was asked for, false that the interval ran out and a tick is
            // due. The interval starts anew after each tick, so a slow tick delays the next one
            // instead of letting them pile up.
            if (algoWake.wait_for(lock, std::chrono::milliseconds(algoTasks.sliceMs()), [this] { return algoStop; }))
                return;
            // Released before the order lock is taken, so that stopAlgo() can set its flag while a
            // tick is running.
            lock.unlock();
            {
                std::lock_guard<std::mutex> order(orderMutex);
                // The slices' orders and the task reports are queued before the order lock is
                // released, and therefore do not mix with the answer to a client's order.
                const DemoAlgoTasks::Worked worked = algoTasks.tick(QDateTime::currentMSecsSinceEpoch());
                publish(worked.changes);
                publishAlgoTasks(worked.tasks);
            }
            lock.lock();
        }
    }

    // Ends the algo thread. A tick under way completes and queues its pushes first, so this must
    // happen while the outbox still runs.
    void stopAlgo()
    {
        {
            // Under the mutex for the same reason as in stopOutbox(): the wake-up must not fall
            // between the thread's test and its sleep.
            std::lock_guard<std::mutex> lock(algoMutex);
            algoStop = true;
        }
        algoWake.notify_all();
        if (algoThread.joinable())
            algoThread.join();
    }

    void relations(const pb::QueryFundAccRelationRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::QueryFundAccRelationResponseMsg);
        pb::QueryFundAccRelationResponse *m = reply.mutable_queryfundaccrelationresponse();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // An account without a related one gets a successful answer with no relations.
            const std::optional<Account> related = market.account(a->relatedAccount);
            if (related) {
                // One row for each exchange, pairing the stock accounts of the same market:
                // Shanghai with Shanghai, Shenzhen with Shenzhen.
                for (int exchange : { 101, 102 }) {
                    pb::FundAccRelation *item = m->add_fundrelations();
                    item->set_marketcode(pb::MarketCode(exchange));
                    item->set_fundaccount(s(a->fundAccount));
                    item->set_stockaccount(s(exchange == 101 ? a->shanghaiAccount : a->shenzhenAccount));
                    item->set_relativefundaccount(s(related->fundAccount));
                    item->set_relativestockaccount(
                        s(exchange == 101 ? related->shanghaiAccount : related->shenzhenAccount));
                }
            }
        }
        send(reply, connection);
    }

    // Credit cash positions of a credit account are the holdings of its related ordinary account, which
    // collateral transfers pledge in.
    void positions(int replyType, const pb::QueryStockRequest &r, int connection, bool creditCash = false)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::KalMessageType(replyType));
        pb::QueryStockResponse *m = reply.mutable_querystockresponse();
        if (std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // Swaps the positions in the local copy of the account, so the market's own record is
            // untouched. Ordinary accounts keep their own positions, and a credit account without
            // a related one shows none.
            if (creditCash && a->isCredit()) {
                const std::optional<Account> related = market.account(a->relatedAccount);
                a->positions = related ? related->positions : QMap<QString, Position> {};
            }
            for (const Position &p : a->positions) {
                if (!r.securitycode().empty() && q(r.securitycode()) != p.code)
                    continue;
                if (r.marketcode() != pb::NONE && int(r.marketcode()) != p.market)
                    continue;
                // The add must stay after both filters, as it puts an entry into the reply at
                // once.
                fillShare(*m->add_innerquerystockresponse(), p, market.quote(market.indexOf(p.code, p.market)));
            }
        }
        send(reply, connection);
    }

    // Paged lists: the page index is the SequenceNo after which the page starts ("" or "0" from the start).
    template <typename Record> static QVector<Record> page(QVector<Record> all, const pb::PageParams &params)
    {
        // Paging needs a fixed order, and the sequence numbers give one. The list was passed by
        // value, so the caller's is not rearranged.
        std::sort(all.begin(), all.end(), [](const Record &a, const Record &b) { return a.sequence < b.sequence; });
        // Text that is not a number converts to 0, so an empty or unreadable index starts from the
        // beginning.
        const qint64 after = q(params.index()).toLongLong();
        // A page holds at most 1000 records: 50 asked gives 50, 5000 gives 1000, and 0 or a
        // negative number gives 1000.
        const int limit = params.number() > 0 ? std::min(params.number(), 1000) : 1000;
        QVector<Record> out;
        for (const Record &r : all) {
            // With sequences 3, 7, 9 and 12, index 7 and a size of 1 give the record 9; asking
            // again with 9 gives 12. This relies on distinct, positive sequences: a second record
            // with the number that ends a page would be skipped.
            if (r.sequence > after && out.size() < limit)
                out << r;
        }
        return out;
    }

    // The size is echoed as asked, while returnnum says how many records came. The index is where
    // the next page begins.
    template <typename Params> static void pageAnswer(Params &p, int count, const QString &last, int asked)
    {
        p.set_index(s(last));
        p.set_number(asked);
        p.set_returnnum(count);
    }

    // The filters run before the paging, so that a page is filled with matching orders rather than
    // being thinned out afterwards.
    void orders(int replyType, const pb::QueryEntrustRequest &r, int connection, bool unfinishedOnly)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::KalMessageType(replyType));
        pb::QueryEntrustResponse *m = reply.mutable_queryentrustresponse();
        m->set_entrustno(r.entrustno());
        m->set_securitycode(r.securitycode());
        m->set_marketcode(r.marketcode());
        m->set_ordstatus(r.ordstatus());
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            QVector<Order> all;
            for (const Order &o : market.orders(a->fundAccount)) {
                if (unfinishedOnly && o.isFinal())
                    continue;
                if (!r.entrustno().empty() && q(r.entrustno()) != o.entrustNo)
                    continue;
                if (!r.securitycode().empty() && q(r.securitycode()) != o.code)
                    continue;
                all << o;
            }
            const QVector<Order> list = page(all, r.pageparams());
            for (const Order &o : list)
                fillEntrust(*m->add_innerentrustresponse(), o);
            // The last record's sequence becomes the next index. An empty page returns the
            // client's own index, so that it can ask again later from the same place and get just
            // what is new.
            pageAnswer(*m->mutable_pageparams(), list.size(),
                list.isEmpty() ? q(r.pageparams().index()) : QString::number(list.last().sequence),
                r.pageparams().number());
        }
        send(reply, connection);
    }

    // Works like orders(), but pages by the sequence numbers of the fills, which must not be mixed
    // with indexes from the order query.
    void executions(const pb::QueryExecutionRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::QueryExecutionResponseMsg);
        pb::QueryExecutionResponse *m = reply.mutable_queryexecutionresponse();
        m->set_entrustno(r.entrustno());
        m->set_securitycode(r.securitycode());
        m->set_marketcode(r.marketcode());
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            QVector<Execution> all;
            for (const Execution &e : market.executions(a->fundAccount)) {
                if (!r.entrustno().empty() && q(r.entrustno()) != e.entrustNo)
                    continue;
                if (!r.securitycode().empty() && q(r.securitycode()) != e.code)
                    continue;
                all << e;
            }
            const QVector<Execution> list = page(all, r.pageparams());
            for (const Execution &e : list)
                fillExecution(*m->add_innerexecutionresponse(), e);
            pageAnswer(*m->mutable_pagerepparams(), list.size(),
                list.isEmpty() ? q(r.pageparams().index()) : QString::number(list.last().sequence),
                r.pageparams().number());
        }
        send(reply, connection);
    }

    // ---- New shares and bonds ----------------------------------------------------------------------------------

    void newIssues(const pb::NewSharesInfoQuery &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::NewSharesInfoReplyMsg);
        pb::NewSharesInfoReply *m = reply.mutable_newsharesinforeply();
        m->set_cust_id(r.cust_id());
        m->set_securitytype(r.securitytype());
        if (header(r.requestparams(), *m->mutable_responseparams())) {
            // The type filter is left to the market, and the list does not depend on the account,
            // which is only checked.
            for (const NewIssue &i : market.newIssues(int(r.securitytype()))) {
                pb::NewSharesInfoItem *item = m->add_newsharesinfoitem();
                item->set_marketcode(pb::MarketCode(i.market));
                item->set_securitycode(s(i.code));
                item->set_securityname(s(i.name));
                item->set_issuedate(i.issueDate);
                item->set_maxvolume(double(i.maxVolume));
                item->set_minvolume(double(i.minVolume));
                item->set_price(double(i.price) / 1000.0);
                item->set_securitytype(pb::SecurityType(i.securityType));
            }
        }
        send(reply, connection);
    }

    void ipoQuotas(const pb::NewSharesPurchaseQuotaQuery &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::NewSharesPurchaseQuotaReplyMsg);
        pb::NewSharesPurchaseQuotaReply *m = reply.mutable_newsharespurchasequotareply();
        m->set_cust_id(r.custid());
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // Each row names its own stock account and market, so an account can have a quota on
            // both exchanges.
            for (const IpoQuota &quota : market.ipoQuotas(a->fundAccount)) {
                pb::NewSharesPurchaseQuotaItem *item = m->add_purchasequotaitems();
                item->set_cust_id(s(a->fundAccount));
                item->set_stockaccount(s(quota.stockAccount));
                item->set_marketcode(pb::MarketCode(quota.market));
                item->set_appquota(double(quota.quota));
                item->set_kcbpurchasequota(double(quota.starQuota));
            }
        }
        send(reply, connection);
    }

    // Accepted subscriptions carry their entrust number; refused ones none, so the client files them under a
    // placeholder number of its own.
    void subscribe(const pb::NewSharesPurchaseRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::NewSharesPurchaseReplyMsg);
        pb::NewSharesPurchaseReply *m = reply.mutable_newsharespurchasereply();
        m->set_marketcode(r.marketcode());
        m->set_securitycode(r.securitycode());
        m->set_entrustprice(r.entrustprice());
        m->set_entrustquantity(r.entrustquantity());
        m->set_kalorderno(r.kalorderno());
        // Kept as a pointer because the verdict may be written twice: header() notes success for a
        // known account, and the market's refusal replaces it below.
        pb::CommonResponseParams *h = m->mutable_responseparams();
        if (const std::optional<Account> a = header(r.requestparams(), *h)) {
            const SubscribeResult result = market.subscribe(a->fundAccount, q(r.securitycode()), int(r.marketcode()),
                qint64(r.entrustquantity()), q(r.kalorderno()));
            // Set before the result is tested, so that a refusal names the stock account as well.
            h->set_stockacc(s(result.stockAccount));
            if (result.accepted) {
                m->set_entrustno(s(result.entrustNo));
            } else {
                h->set_successflag("0");
                // A refusal by the market carries -2, and one for a foreign account keeps the -1
                // of header(), so the two can be told apart by number.
                h->set_errorcode(-2);
                h->set_errormessage(s(result.errorText));
            }
        }
        send(reply, connection);
    }

    void allotments(const pb::NewSharesMatchingNoQuery &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::NewSharesMatchingNoReplyMsg);
        pb::NewSharesMatchingNoReply *m = reply.mutable_newsharesmatchingnoreply();
        m->set_custid(r.custid());
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // The date range goes to the market as the text the client sent, and an empty result
            // is a successful answer.
            for (const Allotment &x : market.allotments(a->fundAccount, q(r.startdate()), q(r.enddate()))) {
                pb::NewSharesMatchingNoItem *item = m->add_innersignitems();
                item->set_custid(s(a->fundAccount));
                item->set_securitycode(s(x.code));
                item->set_securityname(s(x.name));
                item->set_signdate(s(x.date));
                item->set_startsignnumber(s(x.startNumber));
                item->set_signnumbernum(uint32_t(x.count));
                item->set_marketcode(pb::MarketCode(x.market));
                item->set_stockaccount(s(x.stockAccount));
            }
        }
        send(reply, connection);
    }

    void winningLots(const pb::NewSharesWinningLotQuery &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::NewSharesWinningLotReplyMsg);
        pb::NewSharesWinningLotReply *m = reply.mutable_newshareswinninglotreply();
        m->set_custid(r.custid());
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            for (const WinningLot &x : market.winningLots(a->fundAccount, q(r.start_date()), q(r.end_date()))) {
                pb::NewSharesWinningLotItem *item = m->add_innerwinninglotitems();
                item->set_date(s(x.date));
                item->set_stock_account(s(x.stockAccount));
                item->set_marketcode(pb::MarketCode(x.market));
                item->set_securitycode(s(x.code));
                item->set_securityname(s(x.name));
                item->set_biddnum(uint32_t(x.qty));
                item->set_optbusinessprice(double(x.price) / 1000.0);
                // Multiplied in thousandths and divided once: 500 at 12.340 yuan are 12340 * 500 =
                // 6,170,000 thousandths, so 6170.0 yuan, without the error of multiplying a
                // rounded double.
                item->set_businessbalance(double(x.price * x.qty) / 1000.0);
                // The quantity won stands in two fields of the message, and both get the same
                // number.
                item->set_biddamount(uint32_t(x.qty));
                item->set_deductiondate(s(x.deductionDate));
            }
        }
        send(reply, connection);
    }

    void maxQty(const pb::MaxOrderQtyQueryRequest &r, int connection)
    {
        pb::KalMessage reply;
        reply.set_messagetype(pb::MaxOrderQtyQueryResponseMsg);
        pb::MaxOrderQtyQueryReply *m = reply.mutable_maxorderqtyqueryreply();
        if (const std::optional<Account> a = header(r.requestparams(), *m->mutable_responseparams())) {
            // A missing, negative or unreadable price is handed on as 0, so that the market sees a
            // single value for "no price".
            const qint64 price = thousandths(r.price());
            const qint64 most = market.maxOrderQty(
                a->fundAccount, q(r.securitycode()), r.marketcode(), r.side(), price > 0 ? price : 0);
            // A cash repayment's answer is an amount in yuan, as its order's quantity is.
            const double answer = r.side() == pb::DIRECT_REPAY ? money(most) : double(most);
            m->set_maxorderqty(answer);
            // The demo market makes no difference between the theoretical and the actual maximum.
            m->set_theoreticalorderqty(answer);
        }
        send(reply, connection);
    }
};

// The order matters: the threads start after Private is complete, and the frame handler is set
// once the outbox is being drained, so the first request finds both at work. Threads and handlers
// keep a pointer to this object, which must therefore stay where it is.
DemoTradeServer::DemoTradeServer(DemoMarket &market, const Options &options)
    : d(std::make_unique<Private>(market, options))
{
    d->outThread = std::thread([this] { d->runOutbox(); });
    d->algoThread = std::thread([this] { d->runAlgo(); });
    d->peer.setFrameHandler(
        [this](vexgateway::FrameServer &, const vexgateway::ReceivedFrame &frame) { d->onFrame(frame); });
    // Forgets the login of a closed connection, so that pushes no longer go to its number.
    d->peer.setCloseHandler([this](int connection) { d->logins.forget(connection); });
}

DemoTradeServer::~DemoTradeServer()
{
    // Frames first (the setter waits for one under way), so that the answers and pushes of the last one are in
    // the outbox before it sends what it holds and ends.
    d->peer.setFrameHandler(nullptr);
    d->peer.setCloseHandler(nullptr);
    // Next after the handlers, because its last tick still queues pushes; the outbox, which sends
    // them, stops after it. The peer is a member of Private and is still there while the outbox
    // drains.
    d->stopAlgo();
    d->stopOutbox();
}

bool DemoTradeServer::isListening() const
{
    return d->peer.isListening();
}

quint16 DemoTradeServer::port() const
{
    return d->peer.port();
}

// Runs a market operation from outside the wire, and pushes its changes as if a client had caused
// them. The operation runs under the order lock, which is not recursive, so it must not call
// apply(), exclusive() or publishAssets() itself.
void DemoTradeServer::apply(const std::function<Changes()> &operation)
{
    std::lock_guard<std::mutex> order(d->orderMutex);
    d->publish(operation());
}

// Runs work while no order, cancel or algo tick can get in between. Unlike apply() it pushes
// nothing, and the same ban on calling back into the locking methods holds.
void DemoTradeServer::exclusive(const std::function<void()> &work)
{
    std::lock_guard<std::mutex> order(d->orderMutex);
    work();
}

// Moving prices alter market values without leaving a change to publish, so the totals have to be
// pushed on request. The order lock keeps these pushes from falling between an order's answer and
// its own.
void DemoTradeServer::publishAssets()
{
    std::lock_guard<std::mutex> order(d->orderMutex);
    for (const QString &account : d->market.accountIds())
        d->publishAssets(account);
}

void DemoTradeServer::dropConnections()
{
    // The logins go first, so that a push made while the connections are closing finds no one to
    // send to.
    d->logins.forgetAll();
    d->peer.closeConnections(true);
}

} // namespace demo
