/*
 * Turns market quotes into framed protobuf records and sends each connection those it subscribed
 * to. Requests enter through onFrame, which updates the subscriptions or answers from the market
 * directly, while publish pushes every new set of quotes. A connection with too much waiting moves
 * into the stalls, where only the kinds of snapshot it is owed are noted, until its socket drains,
 * a later publish finds it caught up, or it is closed. Subscriptions, stalls and the latest quotes
 * are shared under one mutex; they are copied out or changed briefly, and encoding and sending
 * happen after it is released.
 */
#include "DemoQuoteServer.h"

#include "FrameServer.h"
#include "KalMDGateway.pb.h"
#include "QuoteProtocol.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QLoggingCategory>
#include <QTime>

#include <chrono>
#include <mutex>

Q_LOGGING_CATEGORY(lcDemoQuote, "vex.demo.quote")

namespace demo {

namespace md = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;

namespace {

// What one connection asked for one security.
enum Want { WantSnapshot = 1, WantPlus = 2, WantTicks = 4 };

// Gives a set of bits that can be joined and taken apart: AllBaseData is 1 | 4 = 5,
// LevelTwoPlusAndTransaction is 2 | 4 = 6. A filter not listed counts as a plain snapshot request.
int wantsOf(int filter)
{
    switch (filter) {
    case md::Snapshot:
        return WantSnapshot;
    case md::Transaction:
        return WantTicks;
    case md::AllBaseData:
        return WantSnapshot | WantTicks;
    case md::LevelTwoPlus:
        return WantPlus;
    case md::LevelTwoPlusAndTransaction:
        return WantPlus | WantTicks;
    default:
        return WantSnapshot;
    }
}

// Prices and amounts stay whole thousandths until they go on the wire: 18620 becomes 18.62.
double px(qint64 thousandths)
{
    return double(thousandths) / 1000.0;
}

// A template because stock, fund and bond records are separate generated types that share these
// setters.
template <typename Block> void fillBlock(Block &b, const SecurityDef &def, const Quote &q)
{
    b.set_preclosepx(px(def.prevClose));
    b.set_numtrades(q.trades);
    b.set_totalvolumetrade(double(q.volume));
    b.set_totalvaluetrade(px(q.turnover));
    b.set_lastpx(px(q.last));
    b.set_openpx(px(q.open));
    b.set_highpx(px(q.high));
    b.set_lowpx(px(q.low));
    b.set_upperlimit(px(def.upLimit()));
    b.set_lowerlimit(px(def.downLimit()));
    double bidQty = 0, askQty = 0;
    for (int i = 0; i < 10; ++i) {
        // A price of 0 marks an empty level. It is left out, so a side may have fewer than ten
        // entries, and the totals cover only the levels sent.
        if (q.bids[i].price > 0) {
            auto *e = b.add_buyentry();
            e->set_price(px(q.bids[i].price));
            e->set_orderqty(double(q.bids[i].qty));
            // The order count is derived from the quantity, one more for every five depth units:
            // with a unit of 100, a quantity of 2300 gives 1 + 2300 / 500 = 5. It is at least 1
            // for a quantity of 0 or more, and depthUnit() is never under 100, so the divisor
            // cannot be 0.
            e->set_numberoforders(1 + q.bids[i].qty / (def.depthUnit() * 5));
            bidQty += double(q.bids[i].qty);
        }
        if (q.asks[i].price > 0) {
            auto *e = b.add_sellentry();
            e->set_price(px(q.asks[i].price));
            e->set_orderqty(double(q.asks[i].qty));
            e->set_numberoforders(1 + q.asks[i].qty / (def.depthUnit() * 5));
            askQty += double(q.asks[i].qty);
        }
    }
    b.set_totalbidqty(bidQty);
    b.set_totalofferqty(askQty);
}

void fillHeader(
    mdc::SecurityRecord &r, const SecurityDef &def, const QByteArray &date, const QByteArray &time, qint64 sent = 0)
{
    // With 0 the field is left unset; only publish passes a stamp, and only when the option asks
    // for it.
    if (sent != 0)
        r.set_receivedatetime(sent);
    r.set_mddate(date.constData());
    r.set_mdtime(time.constData());
    // The client knows stock, fund and bond records; the repo's book travels as a bond record.
    r.set_securitytype(def.kind == SecurityKind::Repo ? mdc::Bond : mdc::ESecurityType(int(def.kind)));
    r.set_securityid(def.code.toStdString());
    r.set_symbol(def.name.toStdString());
    r.set_securitysubtype(def.subType.toStdString());
    // The market number is cast straight to the wire's source enum, so the two must keep the same
    // values.
    r.set_securityidsource(mdc::ESecurityIDSource(def.market));
    r.set_tradingphasecode("T");
}

void fillSnapshot(mdc::SecurityRecord &r, const SecurityDef &def, const Quote &q, bool plus)
{
    r.set_recordtype(mdc::Snapshot);
    // The data level is the only difference between the two snapshot kinds; the block below is
    // filled alike for both.
    r.set_datalevel(plus ? mdc::EDataLevel(3) : mdc::EDataLevel(2));
    // The sub-record chosen here must agree with the security type set in fillHeader: a repo is
    // labelled a bond there and fills the bond record here.
    switch (def.kind) {
    case SecurityKind::Stock:
        fillBlock(*r.mutable_stockrecord(), def, q);
        break;
    case SecurityKind::Fund:
        fillBlock(*r.mutable_fundrecord(), def, q);
        break;
    case SecurityKind::Bond:
    case SecurityKind::Repo:
        fillBlock(*r.mutable_bondrecord(), def, q);
        break;
    }
}

// A quote carries one tick, so a publish yields one transaction record per security. Its price is
// the quote's last price, and its money is worked out from that price and the tick's quantity.
void fillTick(mdc::SecurityRecord &r, const SecurityDef &def, const Quote &q)
{
    r.set_recordtype(mdc::Transaction);
    mdc::TransactionRecord *t = r.mutable_transactionrecord();
    t->set_exectype(2);
    t->set_tradechannel(1);
    t->set_applseqnum(q.tickSeq);
    t->set_tradebsflag(q.tickSide);
    t->set_tradeprice(px(q.last));
    t->set_tradeqty(double(q.tickQty));
    t->set_trademoney(px(DemoMarket::amountOf(def, q.last, q.tickQty)));
}

using Clock = std::chrono::steady_clock;

// A connection held back for reading too slowly: since when, and the securities whose newest snapshot it is
// owed (with the snapshot kinds it wants).
struct Stall
{
    // Set when the connection is first held back and not moved while it stays so, since the
    // closing time is measured from it.
    Clock::time_point since;
    // Security index -> WantSnapshot and WantPlus bits. Tick bits never enter, and repeated
    // publishes only join bits, so the map has at most one entry per security however long the
    // stall lasts.
    QHash<int, int> owed;
};

} // namespace

// Maps running time to a trading clock: 0 gives 093000000, 5,400,000 ms gives 110000000, and
// 14,400,000 ms is a full session and starts over at 093000000.
QByteArray DemoQuoteServer::marketTime(qint64 elapsedMs)
{
    // Morning and afternoon sessions of 4 h together, then round again from the opening.
    const qint64 session = 4 * 3600 * 1000;
    qint64 at = elapsedMs % session;
    qint64 clock = 9 * 3600 * 1000 + 30 * 60 * 1000 + at;
    // Skips the midday break: the last morning stamp is 112959999, and exactly two hours in the
    // clock reads 130000000.
    if (at >= 2 * 3600 * 1000)
        clock = 13 * 3600 * 1000 + (at - 2 * 3600 * 1000);
    // The C locale: the digits are ASCII whatever the machine's language.
    return QLocale::c()
        .toString(QTime::fromMSecsSinceStartOfDay(static_cast<int>(clock)), QStringLiteral("hhmmsszzz"))
        .toLatin1();
}

struct DemoQuoteServer::Private
{
    Private(DemoMarket &m, const Options &o)
        : market(m)
        , stampSendClock(o.stampSendClock)
        , maxQueuedBytes(o.maxQueuedBytes)
        , stallClose(std::chrono::milliseconds(o.stallCloseMs))
        , peer(serverOptionsOf(o))
    {
        // The outer constructor attaches the handlers only after this one has finished, so the
        // timer already runs when the first request asks for now().
        clock.start();
    }

    // Held by reference: the market must outlive the server.
    DemoMarket &market;
    bool stampSendClock;
    qint64 maxQueuedBytes;
    Clock::duration stallClose;
    QElapsedTimer clock;
    // Guards the three containers that follow. The close handler takes it as well, so it must not
    // be held while asking the peer to close connections.
    std::mutex mutex;
    QHash<int, QHash<int, int>> subscriptions; // connection -> security index -> wants
    QHash<int, Stall> stalls; // connections held back
    QVector<Quote> latest; // the quotes of the newest publish
    vexgateway::FrameServer peer; // last: its thread ends before the members the handler uses go

    QByteArray now() const { return marketTime(clock.elapsed()); }
    static QByteArray date() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1(); }

    void send(const md::MDMessage &m, int connection) { peer.sendRaw(vexgateway::quoteFrame(m), connection); }

    void onFrame(const vexgateway::ReceivedFrame &frame)
    {
        // A damaged frame is dropped without an answer or a log line, before its body is parsed.
        if (!frame.magicOk || !frame.checksumOk)
            return;
        md::MDMessage request;
        if (!request.ParseFromArray(frame.body.constData(), frame.body.size())) {
            qCWarning(lcDemoQuote) << "unreadable quote request of type" << frame.type << "dropped";
            return;
        }
        const int connection = frame.connection;
        switch (request.messagetype()) {
        case md::MDSubscribeReqMsg:
            return subscribe(request.mdsubscribereq(), connection);
        case md::MDRecordsQueryReqMsg:
            return records(request.mdrecordsqueryreq(), connection);
        case md::MDLoginReqMsg: {
            // The general login reply is kept except for its date, which is set to the machine's
            // own.
            std::optional<md::MDMessage> reply = vexgateway::defaultQuoteReply(request);
            reply->mutable_mdloginreply()->set_sys_date(date().constData());
            return send(*reply, connection);
        }
        default:
            if (const std::optional<md::MDMessage> reply = vexgateway::defaultQuoteReply(request))
                send(*reply, connection);
        }
    }

    void subscribe(const md::MDSubscribeReq &r, int connection)
    {
        QVector<int> replay;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Creates the connection's entry even if no security in the request is known. The
            // entry also stays, empty, after everything is unsubscribed, until the connection
            // closes.
            QHash<int, int> &mine = subscriptions[connection];
            for (const md::SecurityInfo &info : r.security_info()) {
                const int index = market.indexOf(QString::fromStdString(info.security_id()), info.security_source());
                // An unknown security is passed over, and the reply below still reports ret_value
                // 1.
                if (index < 0)
                    continue;
                const int wants = wantsOf(info.datafilter());
                // Type 2 takes kinds away and any other value adds them. Removing ticks (4) from 5
                // leaves 1; when nothing is left the security goes, so no entry with 0 wants is
                // stored. Removing what was never asked for changes nothing.
                if (r.subscribetype() == 2) {
                    const int left = mine.value(index) & ~wants;
                    if (left == 0)
                        mine.remove(index);
                    else
                        mine.insert(index, left);
                } else {
                    mine[index] |= wants;
                    replay << index;
                }
            }
        }
        md::MDMessage reply;
        reply.set_messagetype(md::MDSubscribeReplyMsg);
        reply.mutable_mdsubscribereply()->mutable_result()->set_user_id(r.param().user_id());
        reply.mutable_mdsubscribereply()->mutable_result()->set_ret_value(1);
        reply.mutable_mdsubscribereply()->set_sys_date(date().constData());
        // Sent before any replay, so the client has its answer before the first record arrives.
        send(reply, connection);
        if (r.pushlastsecurityrecord() == 0)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A held-back connection must not be given more bytes. The replay is noted as owed
            // instead and goes out when the socket drains, or is replaced by the first publish the
            // connection takes again.
            const auto stall = stalls.find(connection);
            if (stall != stalls.end()) {
                for (int index : replay)
                    stall->owed[index] |= WantSnapshot;
                return;
            }
        }
        // The last snapshot at once, marked as a replay so that a newer live one is never replaced by it.
        QByteArray bytes;
        const QByteArray today = date(), time = now();
        for (int index : replay) {
            md::MDMessage push;
            push.set_messagetype(md::MDRecordPushMsg);
            push.mutable_mdrecordpush()->mutable_result()->set_ret_value(2);
            mdc::SecurityRecord *rec = push.mutable_mdrecordpush()->mutable_record();
            fillHeader(*rec, market.securities()[index], today, time);
            // The quote comes from the market and not from the latest publish, so there is
            // something to show before the first publish. The replay is a plain snapshot whatever
            // kind was subscribed.
            fillSnapshot(*rec, market.securities()[index], market.quote(index), false);
            bytes += vexgateway::quoteFrame(push);
        }
        if (!bytes.isEmpty())
            peer.sendRaw(bytes, connection);
    }

    // Answers with all records in one message, unlike the pushes, which are one frame per record.
    void records(const md::MDRecordsQueryReq &r, int connection)
    {
        md::MDMessage reply;
        reply.set_messagetype(md::MDRecordsQueryReplyMsg);
        md::MDRecordsQueryReply *m = reply.mutable_mdrecordsqueryreply();
        m->mutable_result()->set_user_id(r.param().user_id());
        m->mutable_result()->set_cl_seq_id(r.param().cl_seq_id());
        m->mutable_result()->set_ret_value(1);
        const QByteArray today = date(), time = now();
        const QVector<SecurityDef> &defs = market.securities();
        // Without a list the whole market answers: the client's security list by the quote road.
        QVector<int> wanted;
        for (const md::SecurityInfo &info : r.security_info()) {
            const int index = market.indexOf(QString::fromStdString(info.security_id()), info.security_source());
            if (index >= 0)
                wanted << index;
        }
        // Tests the request's list and not the indexes found: a list of only unknown securities
        // gets an empty reply, not the whole market.
        if (r.security_info_size() == 0)
            for (int i = 0; i < defs.size(); ++i)
                wanted << i;
        for (int index : wanted) {
            mdc::SecurityRecord *rec = m->add_record();
            fillHeader(*rec, defs[index], today, time);
            fillSnapshot(*rec, defs[index], market.quote(index), false);
        }
        send(reply, connection);
    }

    QByteArray snapshotsOf(const QHash<int, int> &owed, const QVector<Quote> &quotes, qint64 *count) const
    {
        const QVector<SecurityDef> &defs = market.securities();
        const QByteArray today = date(), time = now();
        QByteArray bytes;
        for (auto it = owed.constBegin(); it != owed.constEnd(); ++it) {
            // Indexes are positions in the market's list. A shorter set of quotes, such as the
            // empty one before the first publish, has nothing for the later ones.
            if (it.key() >= quotes.size())
                continue;
            // Each kind is a frame of its own: owed bits of 3 give two frames for the security and
            // add 2 to the count.
            for (const int kind : { int(WantSnapshot), int(WantPlus) }) {
                if (!(it.value() & kind))
                    continue;
                md::MDMessage push;
                push.set_messagetype(md::MDRecordPushMsg);
                mdc::SecurityRecord *rec = push.mutable_mdrecordpush()->mutable_record();
                fillHeader(*rec, defs[it.key()], today, time);
                fillSnapshot(*rec, defs[it.key()], quotes[it.key()], kind == WantPlus);
                bytes += vexgateway::quoteFrame(push);
                ++*count;
            }
        }
        return bytes;
    }

    // The socket of a held-back connection took all that waited: it gets the newest snapshot it is owed of
    // each security, and the live pushes again.
    void onDrained(int connection)
    {
        QHash<int, int> owed;
        QVector<Quote> newest;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto stall = stalls.find(connection);
            if (stall == stalls.end())
                return;
            // The owed map is taken and the stall removed under one lock, so these snapshots are
            // sent once and the next publish sees an ordinary connection. Copying the quotes is
            // cheap, as QVector shares its data.
            owed = stall->owed;
            stalls.erase(stall);
            newest = latest;
        }
        qint64 count = 0;
        const QByteArray bytes = snapshotsOf(owed, newest, &count);
        if (!bytes.isEmpty())
            peer.sendRaw(bytes, connection);
    }

    enum class Outlet { Open, Held, Closed };

    // Whether the connection takes this publish: one over the bound is held back (and owed the newest
    // snapshots of what it wants), one back under half the bound takes it again, one held back too long is
    // closed.
    Outlet outletOf(int connection, const QHash<int, int> &wants, Clock::time_point at)
    {
        // Asked before the lock is taken, so the mutex is not held during a call into the peer.
        const qint64 waiting = peer.queuedBytes(connection);
        std::lock_guard<std::mutex> lock(mutex);
        auto stall = stalls.find(connection);
        if (stall == stalls.end()) {
            // Exactly at the bound still counts as open. With the default of 4,194,304 bytes a
            // connection is held from one byte more and released at 2,097,152; the gap keeps it
            // from switching state at every publish.
            if (waiting <= maxQueuedBytes)
                return Outlet::Open;
            // Runs on to the loop at the end, so the publish that starts the stall is already
            // owed.
            stall = stalls.insert(connection, Stall { at, {} });
            qCWarning(lcDemoQuote).nospace()
                << "quote connection " << connection << " reads too slowly (" << waiting
                << " bytes waiting): it gets only the newest snapshots until it catches up";
        } else if (waiting <= maxQueuedBytes / 2) {
            // This publish carries the newest of everything it wants.
            stalls.erase(stall);
            return Outlet::Open;
        } else if (at - stall->since >= stallClose) {
            // Reached only while more than half the bound still waits. The time is checked by
            // publish alone, so the closing comes with the first publish after it has run out.
            qCWarning(lcDemoQuote).nospace()
                << "quote connection " << connection << " closed: over " << maxQueuedBytes << " bytes waiting for "
                << std::chrono::duration_cast<std::chrono::milliseconds>(at - stall->since).count() << " ms";
            stalls.erase(stall);
            // Removed at once, so the next publish does not meet the connection again, whenever
            // the close handler runs.
            subscriptions.remove(connection);
            return Outlet::Closed;
        }
        // Masks the tick bit out: wants of 6 leave 2 owed, wants of 4 leave nothing, as missed
        // ticks are not made up for.
        for (auto it = wants.constBegin(); it != wants.constEnd(); ++it)
            if (const int snapshots = it.value() & (WantSnapshot | WantPlus))
                stall->owed[it.key()] |= snapshots;
        return Outlet::Held;
    }

    qint64 publish(const QVector<Quote> &quotes)
    {
        QHash<int, QHash<int, int>> subs;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Works on a copy, so a subscription that changes during the publish counts from the
            // next one on. The quotes are stored even if nobody is subscribed.
            subs = subscriptions;
            latest = quotes;
        }
        if (subs.isEmpty())
            return 0;
        const QVector<SecurityDef> &defs = market.securities();
        const QByteArray today = date(), time = now();
        // One stamp for the whole publish, taken before encoding, so a measured delay includes the
        // encoding and the writes to earlier connections.
        const qint64 sentAt = stampSendClock
            ? std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count()
            : 0;
        // Each record is encoded once and copied into the writes of every connection that wants it.
        QHash<int, QByteArray> snapshots, plus, ticks;
        // The reference points into the cache and holds only until the next insert there, so the
        // callers append the bytes at once.
        auto encoded = [&](QHash<int, QByteArray> &cache, int index, int kind) -> const QByteArray & {
            auto it = cache.find(index);
            if (it != cache.end())
                return *it;
            md::MDMessage push;
            push.set_messagetype(md::MDRecordPushMsg);
            mdc::SecurityRecord *rec = push.mutable_mdrecordpush()->mutable_record();
            fillHeader(*rec, defs[index], today, time, sentAt);
            if (kind == WantTicks)
                fillTick(*rec, defs[index], quotes[index]);
            else
                fillSnapshot(*rec, defs[index], quotes[index], kind == WantPlus);
            return *cache.insert(index, vexgateway::quoteFrame(push));
        };
        qint64 sent = 0;
        const Clock::time_point at = Clock::now();
        for (auto c = subs.constBegin(); c != subs.constEnd(); ++c) {
            // outletOf only decides; the close is done here because it holds the mutex that the
            // close handler needs.
            const Outlet outlet = outletOf(c.key(), *c, at);
            if (outlet == Outlet::Closed)
                peer.closeConnection(c.key(), true);
            if (outlet != Outlet::Open)
                continue;
            QByteArray bytes;
            for (auto s = c->constBegin(); s != c->constEnd(); ++s) {
                if (s.key() >= quotes.size())
                    continue;
                // Both snapshot kinds count towards the result, ticks do not. A security with all
                // three wants adds three frames and 2 to the count.
                if (s.value() & WantSnapshot) {
                    bytes += encoded(snapshots, s.key(), WantSnapshot);
                    ++sent;
                }
                if (s.value() & WantPlus) {
                    bytes += encoded(plus, s.key(), WantPlus);
                    ++sent;
                }
                if (s.value() & WantTicks)
                    bytes += encoded(ticks, s.key(), WantTicks);
            }
            if (!bytes.isEmpty())
                peer.sendRaw(bytes, c.key());
        }
        return sent;
    }
};

DemoQuoteServer::DemoQuoteServer(DemoMarket &market, const Options &options)
    : d(std::make_unique<Private>(market, options))
{
    d->peer.setFrameHandler(
        [this](vexgateway::FrameServer &, const vexgateway::ReceivedFrame &frame) { d->onFrame(frame); });
    // Forgets everything kept for the connection, so that publish stops visiting it and a stall
    // cannot outlive it.
    d->peer.setCloseHandler([this](int connection) {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->subscriptions.remove(connection);
        d->stalls.remove(connection);
    });
    d->peer.setDrainHandler([this](int connection) { d->onDrained(connection); });
}

// The handlers capture this and reach into d, so they are detached before d is destroyed.
DemoQuoteServer::~DemoQuoteServer()
{
    d->peer.setFrameHandler(nullptr);
    d->peer.setCloseHandler(nullptr);
    d->peer.setDrainHandler(nullptr);
}

bool DemoQuoteServer::isListening() const
{
    return d->peer.isListening();
}

quint16 DemoQuoteServer::port() const
{
    return d->peer.port();
}

qint64 DemoQuoteServer::publish(const QVector<Quote> &quotes)
{
    return d->publish(quotes);
}

void DemoQuoteServer::dropConnections()
{
    {
        // The braces end the lock before the connections are closed, because the close handler
        // takes the same mutex.
        std::lock_guard<std::mutex> lock(d->mutex);
        d->subscriptions.clear();
        d->stalls.clear();
    }
    d->peer.closeConnections(true);
}

int DemoQuoteServer::stalledConnections() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->stalls.size();
}

qint64 DemoQuoteServer::mostQueuedBytes() const
{
    QList<int> connections;
    {
        // Only connections with a subscription entry are asked. The ids are copied first, so the
        // peer is queried without the lock; with no entries the result is 0.
        std::lock_guard<std::mutex> lock(d->mutex);
        connections = d->subscriptions.keys();
    }
    qint64 most = 0;
    for (int connection : connections)
        most = qMax(most, d->peer.queuedBytes(connection));
    return most;
}

} // namespace demo
