// The demo quote server under a client that stops reading, over real TCP on 127.0.0.1: the slow connection is
// held back with a bounded backlog while another keeps up, gets the newest snapshots once it reads again, and is
// closed when it stays stuck.

#include "DemoMarket.h"
#include "DemoQuoteServer.h"
#include "KalMDGateway.pb.h"
#include "TestPeer.h"

#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace md = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;
using demo::DemoMarket;
using demo::DemoQuoteServer;

namespace {

// A plain quote client on a raw socket that subscribes to every security's snapshots and reads on its own thread
// while told to; it keeps the trade count of the newest snapshot of each security (the test stamps the publish
// round there).
class Reader
{
public:
    ~Reader()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // A small receive buffer keeps what the kernel holds for a reader that stops small. One that reads from the
    // start keeps the kernel's own, which takes a whole round: a moment off the processor never puts what waits
    // for it over the server's bound.
    bool open(quint16 port, const QVector<demo::SecurityDef> &securities, bool reading)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        if (!reading)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0)
            return false;
        md::MDMessage m;
        m.set_messagetype(md::MDSubscribeReqMsg);
        md::MDSubscribeReq *r = m.mutable_mdsubscribereq();
        r->set_subscribetype(1);
        for (const demo::SecurityDef &def : securities) {
            md::SecurityInfo *info = r->add_security_info();
            info->set_security_id(def.code.toStdString());
            info->set_security_source(mdc::ESecurityIDSource(def.market));
            info->set_datafilter(md::Snapshot);
        }
        const std::string body = m.SerializeAsString();
        const QByteArray frame = vextest::encodeFrame(m.messagetype(), QByteArray(body.data(), int(body.size())));
        if (::send(m_fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
            return false;
        m_reading = reading;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void setReading(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reading = on;
        }
        m_changed.notify_all();
    }

    // Waits until every one of `count` securities has a snapshot of `round` or newer.
    bool waitForRound(qint64 round, int count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            if (m_newest.size() < count)
                return false;
            for (qint64 seen : m_newest)
                if (seen < round)
                    return false;
            return true;
        });
    }
    bool waitForClose(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_closed; });
    }
    qint64 snapshots() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_snapshots;
    }
    QSet<qint64> roundsSeen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_rounds;
    }

private:
    void run()
    {
        QByteArray in;
        char buffer[65536];
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_reading; });
                if (m_stop)
                    return;
            }
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_closed = true;
                m_changed.notify_all();
                return;
            }
            in.append(buffer, int(n));
            cut(in);
        }
    }

    void cut(QByteArray &in)
    {
        while (in.size() >= 24) {
            const int total = int(qFromBigEndian<quint32>(in.constData() + 4)) + 16;
            if (in.size() < total)
                return;
            const int ext = qFromBigEndian<quint16>(in.constData() + 18);
            md::MDMessage m;
            const bool ok = m.ParseFromArray(in.constData() + 20 + ext, total - 24 - ext);
            in.remove(0, total);
            if (!ok || m.messagetype() != md::MDRecordPushMsg)
                continue;
            const mdc::SecurityRecord &r = m.mdrecordpush().record();
            if (r.recordtype() != mdc::Snapshot)
                continue;
            const qint64 round = r.has_stockrecord() ? qint64(r.stockrecord().numtrades())
                : r.has_fundrecord()                 ? qint64(r.fundrecord().numtrades())
                                                     : qint64(r.bondrecord().numtrades());
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_snapshots;
            m_rounds.insert(round);
            qint64 &newest = m_newest[QString::fromStdString(r.securityid()) + QString::number(r.securityidsource())];
            newest = qMax(newest, round);
            m_changed.notify_all();
        }
    }

    int m_fd = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reading = true;
    bool m_stop = false;
    bool m_closed = false;
    QHash<QString, qint64> m_newest;
    QSet<qint64> m_rounds;
    qint64 m_snapshots = 0;
};

// Counts the quote server's warnings about slow connections, by their start.
struct LogCount
{
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static std::atomic<int> &stalls()
    {
        static std::atomic<int> n { 0 };
        return n;
    }
    static std::atomic<int> &closes()
    {
        static std::atomic<int> n { 0 };
        return n;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, "vex.demo.quote") == 0) {
            if (text.contains(QLatin1String("reads too slowly")))
                ++stalls();
            if (text.contains(QLatin1String("closed:")))
                ++closes();
        }
        previous()(type, context, text);
    }
};

const qint64 kBound = 64 * 1024;

} // namespace

class tst_DemoQuoteBackPressure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void slowReaderIsHeldBackWhileAnotherKeepsUp();
    void stuckReaderIsClosed();

private:
    // A server on a free port with the test's bound, and a reader that keeps up: it paces the publishes, so
    // what waits for a connection is what its reader left, not what the server's thread has yet to write.
    std::unique_ptr<DemoQuoteServer> start(int stallCloseMs)
    {
        DemoQuoteServer::Options options;
        options.tls = false;
        options.maxQueuedBytes = kBound;
        options.stallCloseMs = stallCloseMs;
        auto server = std::make_unique<DemoQuoteServer>(m_market, options);
        return server->isListening() ? std::move(server) : nullptr;
    }

    // Publishes the next round; true when the fast reader got all of it and no connection has more than the
    // bound and one round waiting.
    bool publishRound(DemoQuoteServer &server, Reader &fast)
    {
        publishNext(server);
        if (!fast.waitForRound(m_round, m_market.securities().size(), vextest::waitBound())) {
            qWarning("the fast reader missed round %lld", m_round);
            return false;
        }
        if (server.mostQueuedBytes() > 2 * kBound) {
            qWarning("%lld bytes wait for the slow reader", server.mostQueuedBytes());
            return false;
        }
        return true;
    }

    // Publishes the next round; returns the number of snapshots sent.
    qint64 publishNext(DemoQuoteServer &server)
    {
        QVector<demo::Quote> quotes = m_market.quotes();
        ++m_round;
        for (demo::Quote &q : quotes)
            q.trades = m_round;
        return server.publish(quotes);
    }

    // Opens the fast reader, then the slow one (not reading), and publishes until a round reaches both (the server
    // has taken both subscriptions) and the fast one gets a round. Each round waits for the fast one to have the
    // one before, and the slow one subscribes last: until the server takes its subscription nothing piles up for
    // either, and the first round it is owed is the one that ends the wait.
    bool connect(DemoQuoteServer &server, Reader &slow, Reader &fast)
    {
        const QVector<demo::SecurityDef> &defs = m_market.securities();
        const qint64 count = defs.size();
        const auto reach = [&](qint64 readers) {
            const QDeadlineTimer subscribed(vextest::waitBound());
            for (;;) {
                const qint64 sent = publishNext(server);
                if (sent >= readers * count)
                    return true;
                if (sent >= count && !fast.waitForRound(m_round, int(count), vextest::waitBound()))
                    return false;
                if (subscribed.hasExpired())
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        if (!fast.open(server.port(), defs, true) || !reach(1))
            return false;
        if (!slow.open(server.port(), defs, false) || !reach(2))
            return false;
        return publishRound(server, fast);
    }

    DemoMarket m_market;
    qint64 m_round = 0;
};

void tst_DemoQuoteBackPressure::initTestCase()
{
    LogCount::previous() = qInstallMessageHandler(&LogCount::handle);
}

void tst_DemoQuoteBackPressure::init()
{
    LogCount::stalls() = 0;
    LogCount::closes() = 0;
}

void tst_DemoQuoteBackPressure::slowReaderIsHeldBackWhileAnotherKeepsUp()
{
    const std::unique_ptr<DemoQuoteServer> server = start(600000);
    QVERIFY(server);
    const int count = m_market.securities().size();
    Reader slow, fast;
    QVERIFY(connect(*server, slow, fast));

    // Until the slow one is held back, and a good while after, the fast one gets every round at once and what
    // waits for the slow one stays bounded, and the hold is told once. A hold that began while the server's own
    // thread was slow to write, before the slow reader's buffers were full, ends rightly once the kernel takes
    // what waited: the 200 rounds are then counted again from the next hold.
    qint64 heldFrom = 0;
    int stallsTold = 0;
    bool held = false;
    for (int attempt = 0; attempt < 20 && !held; ++attempt) {
        for (int i = 0; server->stalledConnections() == 0 && i < 5000; ++i)
            QVERIFY(publishRound(*server, fast));
        QCOMPARE(server->stalledConnections(), 1);
        heldFrom = m_round;
        stallsTold = LogCount::stalls().load();
        held = true;
        for (int i = 0; i < 200 && held; ++i) {
            QVERIFY(publishRound(*server, fast));
            held = server->stalledConnections() == 1 && LogCount::stalls().load() == stallsTold;
        }
    }
    QVERIFY2(held, "the slow reader was never held back, and told once, for 200 rounds");

    // Reading again, the slow one ends on the newest round of every security, having skipped the held rounds.
    slow.setReading(true);
    QVERIFY(slow.waitForRound(m_round, count, vextest::waitBound()));
    QTRY_COMPARE(server->stalledConnections(), 0);
    QVERIFY2(slow.snapshots() <= heldFrom * count, qPrintable(QString::number(slow.snapshots())));
    QVERIFY(!slow.roundsSeen().contains(heldFrom + 100));

    // And then takes every round again.
    QVERIFY(publishRound(*server, fast));
    QVERIFY(slow.waitForRound(m_round, count, vextest::waitBound()));
    QCOMPARE(LogCount::stalls().load(), stallsTold);
    QCOMPARE(LogCount::closes().load(), 0);
}

void tst_DemoQuoteBackPressure::stuckReaderIsClosed()
{
    const std::unique_ptr<DemoQuoteServer> server = start(200);
    QVERIFY(server);
    Reader stuck, fast;
    QVERIFY(connect(*server, stuck, fast));

    while (server->stalledConnections() == 0 && m_round < 20000)
        QVERIFY(publishRound(*server, fast));
    QCOMPARE(server->stalledConnections(), 1);
    // Held back, it is closed by the first publish after the set time that finds it still over the bound.
    QDeadlineTimer deadline(vextest::waitBound());
    while (LogCount::closes() == 0 && !deadline.hasExpired())
        QVERIFY(publishRound(*server, fast));
    QCOMPARE(LogCount::closes().load(), 1);
    QCOMPARE(LogCount::stalls().load(), 1);
    QCOMPARE(server->stalledConnections(), 0);
    stuck.setReading(true);
    QVERIFY(stuck.waitForClose(vextest::waitBound()));
    // The fast one is served on.
    QVERIFY(publishRound(*server, fast));
    QCOMPARE(LogCount::closes().load(), 1);
}

QTEST_GUILESS_MAIN(tst_DemoQuoteBackPressure)
#include "tst_demoquotebackpressure.moc"
