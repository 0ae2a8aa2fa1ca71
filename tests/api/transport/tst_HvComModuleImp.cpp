#include <HvComModuleImp.h>
#include <HvLogModule.h>
#include <IHvComModule.h>
#include <transport/TestPeer.h>

#include <spdlog/sinks/base_sink.h>

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using vextest::TestPeer;

namespace {

// Counts log lines, so a test can see the transport retry or wait without timing it.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex>
{
public:
    int count(const std::string &needle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const std::string &line : m_lines)
            n += line.find(needle) != std::string::npos;
        return n;
    }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        m_lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override { }

private:
    std::vector<std::string> m_lines;
};

std::shared_ptr<CaptureSink> g_log;

// Holds the thread that writes a chosen log line, so that a test can stop the loop thread at a known step: armed
// with two texts, it lets the thread go on past lines until one holds the first, then holds the thread that writes
// the next line holding the second, until letGo (edge-triggered: a later arm never shuts in a thread held before).
class LineGate : public spdlog::sinks::sink
{
public:
    void arm(const std::string &after, const std::string &at)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_after = after;
        m_at = at;
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(vextest::waitBound()), [this] { return m_held > 0; });
    }
    void letGo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_after.clear();
            m_at.clear();
            m_held = 0;
            ++m_generation;
        }
        m_changed.notify_all();
    }

    void log(const spdlog::details::log_msg &msg) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_at.empty())
            return;
        const std::string line(msg.payload.data(), msg.payload.size());
        if (!m_after.empty()) {
            if (line.find(m_after) != std::string::npos)
                m_after.clear();
            return;
        }
        if (line.find(m_at) == std::string::npos)
            return;
        m_at.clear();
        ++m_held;
        const std::uint64_t entered = m_generation;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_generation != entered; });
    }
    void flush() override { }
    void set_pattern(const std::string &) override { }
    void set_formatter(std::unique_ptr<spdlog::formatter>) override { }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_after;
    std::string m_at;
    int m_held = 0;
    std::uint64_t m_generation = 0;
};

std::shared_ptr<LineGate> g_gate;

// Stands in for the system resolver, so no test ever asks a name server. Names ending in ".slow.test" wait
// until the test lets them go and then fail, like a resolver running into its time-outs; any other name is
// answered only if it is a numeric address.
class Resolver
{
public:
    static Resolver &instance()
    {
        static Resolver resolver;
        return resolver;
    }
    int lookup(const char *node, const char *service, const addrinfo *hints, addrinfo **res)
    {
        const QByteArray name(node ? node : "");
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_asked << name;
            if (name.endsWith(".slow.test")) {
                ++m_waiting;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_holding; });
                --m_waiting;
                return EAI_NONAME;
            }
        }
        using Lookup = int (*)(const char *, const char *, const addrinfo *, addrinfo **);
        static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
        addrinfo numericOnly = hints ? *hints : addrinfo {};
        numericOnly.ai_flags |= AI_NUMERICHOST;
        return next(node, service, &numericOnly, res);
    }
    void hold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = true;
    }
    void letGo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_holding = false;
        }
        m_changed.notify_all();
    }
    int waiting()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting;
    }
    int asked(const QByteArray &name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_asked.count(name));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    int m_waiting = 0;
    QList<QByteArray> m_asked;
};

// Holds slow lookups while it lives, and lets them go however the test ends.
struct SlowLookups
{
    SlowLookups() { Resolver::instance().hold(); }
    ~SlowLookups() { Resolver::instance().letGo(); }
    SlowLookups(const SlowLookups &) = delete;
    SlowLookups &operator=(const SlowLookups &) = delete;
};

// What the callbacks saw, in order.
struct Recorder
{
    std::mutex mutex;
    QList<tagNotifyMessage> notes;
    QList<QByteArray> bodies;
    QList<quint16> flags;

    QList<int> codes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QList<int> out;
        for (const tagNotifyMessage &n : notes)
            out << n.type;
        return out;
    }
    tagNotifyMessage note(int i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return notes.value(i);
    }
    // Deep copies: the callbacks keep appending on their own threads.
    QList<QByteArray> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QList<QByteArray> out;
        for (const QByteArray &body : bodies)
            out << QByteArray(body.constData(), body.size());
        return out;
    }
    quint16 flagsAt(int i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return flags.value(i);
    }
};

// Runs a call that may block on a thread of its own; the test watches it finish.
class Background
{
public:
    explicit Background(std::function<void()> call)
        : m_thread([this, call] {
            call();
            m_done = true;
        })
    {
    }
    ~Background() { m_thread.join(); }
    bool isFinished() const { return m_done; }

private:
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};

// One transport object with recording callbacks, released on destruction.
class Client
{
public:
    explicit Client(const QString &caFile = QString(), quint64 maxFrameSize = 0, int retryMs = 0)
        : Client(settingsFor(caFile, maxFrameSize, retryMs))
    {
    }
    explicit Client(const tagHvComSettings &settings)
    {
        module = NewHvComObj();
        HvComSetSettings(module, &settings);
        module->Init(
            [this](const tagRecDataMessage &m) {
                std::lock_guard<std::mutex> lock(rec.mutex);
                rec.bodies << QByteArray(m.data, m.length);
                rec.flags << m.flags;
                if (onReceive)
                    onReceive(m);
            },
            [this](const tagNotifyMessage &n) {
                std::lock_guard<std::mutex> lock(rec.mutex);
                rec.notes << n;
            });
    }
    ~Client() { release(); }

    static tagHvComSettings settingsFor(const QString &caFile, quint64 maxFrameSize = 0, int retryMs = 0)
    {
        tagHvComSettings settings {};
        std::strncpy(settings.caFile, qPrintable(caFile), sizeof(settings.caFile) - 1);
        settings.maxFrameSize = maxFrameSize;
        settings.retryIntervalMs = retryMs;
        return settings;
    }

    void release()
    {
        if (module)
            FreeHvComObj(module);
        module = nullptr;
    }
    void connect(quint32 port, bool tls = false, bool reconnect = false, const char *host = "127.0.0.1")
    {
        tagServerAddress address {};
        std::strncpy(address.host, host, sizeof(address.host) - 1);
        address.port = qint32(port);
        module->Connect(&address, reconnect, tls);
    }
    int send(qint32 type, const QByteArray &body, quint16 flags = 0)
    {
        tagSendDataMessage record {};
        record.type = type;
        record.flags = flags;
        QByteArray copy = body; // the transport must not keep the caller's buffer
        record.body = copy.data();
        record.bodyLength = copy.size();
        return module->SendData(&record, 0);
    }
    HvComModuleImp *imp() { return static_cast<HvComModuleImp *>(module); }

    IHvComModule *module = nullptr;
    Recorder rec;
    std::function<void(const tagRecDataMessage &)> onReceive; // set before connecting
};

// True once a flooding sender (`sent` counts its returned sends) stays held by a backed-up socket. It is also held
// for a moment whenever it gets ahead of the loop thread, so a single look at the count can't tell, and a second
// look may find it free again.
bool senderStaysHeld(Client &client, const std::atomic<int> &sent, int timeoutMs = vextest::waitBound())
{
    QElapsedTimer sinceLastSend;
    sinceLastSend.start();
    int lastSent = -1;
    return QTest::qWaitFor(
        [&] {
            if (sent != lastSent) {
                lastSent = sent;
                sinceLastSend.restart();
            }
            return client.imp()->waitingSenders() == 1 && sinceLastSend.elapsed() >= 300;
        },
        timeoutMs);
}

// Listens on 127.0.0.1 with a full accept queue: the kernel drops further connection requests unanswered,
// as a gateway behind a dead route would.
class SilentListener
{
public:
    SilentListener()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::listen(m_listen, 0);
        socklen_t length = sizeof(address);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
            m_fillers << fd;
        }
    }
    ~SilentListener()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listen);
    }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    quint16 port = 0;

private:
    int m_listen = -1;
    QList<int> m_fillers;
};

TestPeer::Options tlsOptions(bool tls)
{
    TestPeer::Options options;
    options.tls = tls;
    return options;
}

const QList<int> kConnected { HVCOM_NOTIFY_CONNECTED };

} // namespace

// Takes the place of the C library's resolver for the whole test process, libuv's thread pool included.
extern "C" int getaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **res)
{
    return Resolver::instance().lookup(node, service, hints, res);
}

class tst_HvComModuleImp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void connectNotifiesOnceWithAddress_data();
    void connectNotifiesOnceWithAddress();
    void longHostIsUsedWhole();
    void echo_data();
    void echo();
    void goldenFrameOnTheWire();
    void incomingStreamIsCutIntoFrames_data();
    void incomingStreamIsCutIntoFrames();
    void hostileSendRecordsAreDropped_data();
    void hostileSendRecordsAreDropped();
    void sendBeforeConnectIsDropped();
    void serverCloseGivesFourteen_data();
    void serverCloseGivesFourteen();
    void orderlyCloseIsQuietAndNotifiesTheServer_data();
    void orderlyCloseIsQuietAndNotifiesTheServer();
    void disconnectGivesOneAndConnectWorksAgain_data();
    void disconnectGivesOneAndConnectWorksAgain();
    void frameAboveTheCapCloses_data();
    void frameAboveTheCapCloses();
    void refusedPortGivesOneTen();
    void refusedPortRetriesSilently();
    void failedLookupGivesOneTen_data();
    void failedLookupGivesOneTen();
    void releaseDuringRetryReturns();
    void unansweredConnectTimesOut_data();
    void unansweredConnectTimesOut();
    void tlsHandshakeTimesOut();
    void resetWhileSendingKeepsTheProcess_data();
    void resetWhileSendingKeepsTheProcess();
    void releaseWhileTheLookupHangs();
    void releaseFromACallback_data();
    void releaseFromACallback();
    void fullRingWaitsForTheDrain();
    void fullRingWhenConnectionDrops();
    void receiveCallbackMaySendMoreThanTheRing();
    void queuedFramesOfMixedSizesArriveWholeAndInOrder_data();
    void queuedFramesOfMixedSizesArriveWholeAndInOrder();
    void peerThatStopsReadingHoldsTheSender_data();
    void peerThatStopsReadingHoldsTheSender();
    void sendToADeafPeerGivesUpAfterTheBound_data();
    void sendToADeafPeerGivesUpAfterTheBound();
    void stopSendingLetsAHeldSenderGo();
    void framesHeldUpBySlowReadingArriveWholeAndInOrder_data();
    void framesHeldUpBySlowReadingArriveWholeAndInOrder();
    void concurrentSendersKeepTheirOrderThroughCutWrites_data();
    void concurrentSendersKeepTheirOrderThroughCutWrites();
    void tlsVerificationFailureGivesFourteen_data();
    void tlsVerificationFailureGivesFourteen();
    void connectDoesNotWaitForTheTrustedRoots();
    void tlsHandshakeBytesOneAtATime();
    void tlsConnectedOnlyAfterHandshake();
    void tlsServerClosesDuringHandshake();
    void tlsWriteWaitingForReadKeepsThePiece();
    void tlsRenegotiationDuringAFlood_data();
    void tlsRenegotiationDuringAFlood();
    void macFromInjectedInterfaces();
    void pausedClientReadsNothingButWrites_data();
    void pausedClientReadsNothingButWrites();
    void pauseFromTheReceiveCallback();
    void pauseAcrossAReconnect_data();
    void pauseAcrossAReconnect();
    void pauseFromAnotherThreadHoldsAtTheNextFrame_data();
    void pauseFromAnotherThreadHoldsAtTheNextFrame();
    void renegotiationWhilePausedLetsWritesGo_data();
    void renegotiationWhilePausedLetsWritesGo();
    void peerEndDuringAPausedRenegotiationFollowsItsFrames_data();
    void peerEndDuringAPausedRenegotiationFollowsItsFrames();
    void askingFromAHeldFrameKeepsTheLinkForTheFramesBehindIt_data();
    void askingFromAHeldFrameKeepsTheLinkForTheFramesBehindIt();
    void requestsLeaveWhileAFloodIsRead_data();
    void requestsLeaveWhileAFloodIsRead();
    void resetMidFloodRefusesWhatFollows_data();
    void resetMidFloodRefusesWhatFollows();
    void endMetWhilePausedFollowsTheHeldFrames_data();
    void endMetWhilePausedFollowsTheHeldFrames();

private:
    // The transport's log, this run's own (it grows by megabytes a run), gone when the run ends.
    QTemporaryDir m_logDir;
};

void tst_HvComModuleImp::initTestCase()
{
    QVERIFY(m_logDir.isValid());
    qputenv("HVLOG_DIR", QFile::encodeName(m_logDir.path()));
    qputenv("HVLOG_LEVEL", "trace"); // some cases count the per-read and per-record trace lines
    g_log = std::make_shared<CaptureSink>();
    // Before any transport thread exists, so the sink list is not touched concurrently.
    HvLogModule::getInstance()->logger->sinks().push_back(g_log);
    g_gate = std::make_shared<LineGate>();
    HvLogModule::getInstance()->logger->sinks().push_back(g_gate);
}

void tst_HvComModuleImp::connectNotifiesOnceWithAddress_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<quint32>("portOffset");
    QTest::newRow("plain") << false << 0u;
    QTest::newRow("tls, after the handshake") << true << 0u;
    QTest::newRow("port above 65535 uses its low 16 bits") << false << 65536u;
}

void tst_HvComModuleImp::connectNotifiesOnceWithAddress()
{
    QFETCH(bool, tls);
    QFETCH(quint32, portOffset);
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile());

    char local[16] = {};
    QCOMPARE(client.module->GetLocalAddress(local), quint16(0)); // not connected yet
    const int lookupsBefore = Resolver::instance().asked("127.0.0.1");
    client.connect(peer.port() + portOffset, tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    QCOMPARE(Resolver::instance().asked("127.0.0.1"), lookupsBefore); // a dotted address needs no lookup
    const tagNotifyMessage note = client.rec.note(0);
    QCOMPARE(QByteArray(note.ip), QByteArray("127.0.0.1"));
    QCOMPARE(note.port, int(peer.port()));
    QCOMPARE(QByteArray(note.text), QByteArray("socket connect success."));

    QVERIFY(client.module->GetLocalAddress(local) != 0);
    QCOMPARE(QByteArray(local), QByteArray("127.0.0.1"));
    char mac[24];
    std::memset(mac, 'z', sizeof(mac));
    QCOMPARE(client.module->GetMac(mac, sizeof(mac)), 1);
    QCOMPARE(QByteArray(mac), QByteArray()); // loopback is internal: no MAC
    if (tls) {
        // The client is through once the server's flight is in; the peer counts the handshake when the
        // client's last flight reaches it.
        QVERIFY(peer.waitForHandshakes(1));
        QCOMPARE(peer.handshakeCount(), 1);
    }

    client.release(); // raises no notification
    QCOMPARE(client.rec.codes(), kConnected);
    QVERIFY(peer.waitForNoOpenConnections());
}

void tst_HvComModuleImp::longHostIsUsedWhole()
{
    // 127.0.0.1 written with leading zeros: a numeric address well past 63 characters.
    const QByteArray host = QByteArray(70, '0') + "177.0.0.1";
    TestPeer peer;
    Client client;
    client.connect(peer.port(), false, false, host.constData());
    QTRY_COMPARE(client.rec.codes(), kConnected);
    QCOMPARE(QByteArray(client.rec.note(0).ip), host);
}

void tst_HvComModuleImp::echo_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("size");
    QTest::newRow("plain, small") << false << 200;
    QTest::newRow("plain, 10000 bytes") << false << 10000;
    QTest::newRow("tls, small") << true << 200;
    QTest::newRow("tls, 10000 bytes") << true << 10000;
}

void tst_HvComModuleImp::echo()
{
    QFETCH(bool, tls);
    QFETCH(int, size);
    TestPeer::Options options = tlsOptions(tls);
    options.echo = true;
    TestPeer peer(options);
    Client client(peer.caFile());
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);

    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = char(i * 7 + 3);
    client.send(3005, body, 2);
    client.send(3006, "second");
    QVERIFY(peer.waitForFrames(2));
    const vextest::PeerFrame frame = peer.frames().at(0);
    QCOMPARE(frame.type, 3005);
    QCOMPARE(frame.version, 1u);
    QCOMPARE(frame.flags, quint16(2));
    QVERIFY(frame.checksumOk);
    QCOMPARE(frame.body, body);
    QTRY_COMPARE(client.rec.received(), (QList<QByteArray> { body, "second" }));
    QCOMPARE(client.rec.flagsAt(0), quint16(2));
}

void tst_HvComModuleImp::goldenFrameOnTheWire()
{
    TestPeer peer;
    Client client;
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), kConnected);
    client.send(3005, "0123456789", 2);
    QVERIFY(peer.waitForReceivedBytes(34));
    const QByteArray wire = peer.receivedBytes();
    QCOMPARE(wire.size(), 34);
    QCOMPARE(wire.left(20).toHex(), QByteArray("4b504d520000001200000bbd0000000100020000"));
    QCOMPARE(wire, vextest::encodeFrame(3005, "0123456789", 2));
}

void tst_HvComModuleImp::incomingStreamIsCutIntoFrames_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("dribble");
    QTest::newRow("plain, one chunk") << false << false;
    QTest::newRow("plain, one byte at a time") << false << true;
    QTest::newRow("tls, frames across records") << true << false;
}

void tst_HvComModuleImp::incomingStreamIsCutIntoFrames()
{
    using vextest::encodeFrame;
    QFETCH(bool, tls);
    QFETCH(bool, dribble);
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile());
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);

    QByteArray badMagic = encodeFrame(100, "bad magic");
    badMagic[3] = 'Q';
    QByteArray badCrc = encodeFrame(101, "bad checksum");
    badCrc[badCrc.size() - 2] = char(badCrc.at(badCrc.size() - 2) ^ 1);
    const QByteArray stream = encodeFrame(99, "type 99") + encodeFrame(100, "type 100", 7)
        + encodeFrame(102, "after ext", 0, "12345") + encodeFrame(103, "no body", 0, QByteArray(), 0xFFFF) + badMagic
        + encodeFrame(104, "after bad magic") + badCrc + encodeFrame(105, QByteArray());
    peer.setDribble(dribble);
    // Three writes at odd places: under TLS, frames straddle records.
    peer.sendRaw(stream.left(7));
    peer.sendRaw(stream.mid(7, 50));
    peer.sendRaw(stream.mid(57));
    peer.sendFrame(200, "last");
    QTRY_COMPARE(client.rec.received(),
        (QList<QByteArray> { "type 100", "after ext", "after bad magic", "bad checksum", "last" }));
    QCOMPARE(client.rec.flagsAt(0), quint16(7));
    QCOMPARE(client.rec.codes(), kConnected);
}

void tst_HvComModuleImp::hostileSendRecordsAreDropped_data()
{
    QTest::addColumn<int>("bodyLength");
    QTest::addColumn<bool>("nullBody");
    QTest::addColumn<int>("extLength");
    QTest::addColumn<bool>("nullExt");
    QTest::newRow("negative body length") << -1 << false << 0 << false;
    QTest::newRow("body length without a body") << 16 << true << 0 << false;
    QTest::newRow("extension length without an extension") << 4 << false << 8 << true;
}

void tst_HvComModuleImp::hostileSendRecordsAreDropped()
{
    QFETCH(int, bodyLength);
    QFETCH(bool, nullBody);
    QFETCH(int, extLength);
    QFETCH(bool, nullExt);
    TestPeer peer;
    Client client;
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), kConnected);

    QByteArray body(qMax(bodyLength, 0), 'b'), ext(qMax(extLength, 0), 'e');
    tagSendDataMessage record {};
    record.type = 3001;
    record.body = nullBody ? nullptr : body.data();
    record.bodyLength = bodyLength;
    record.ext = nullExt ? nullptr : ext.data();
    record.extLength = qint16(extLength);
    QCOMPARE(client.module->SendData(&record, 0), 0);
    QCOMPARE(client.module->SendData(nullptr, 0), 0);
    QCOMPARE(client.send(3002, "fine"), 1);
    vextest::PeerFrame frame;
    QVERIFY(peer.waitForFrame([](const vextest::PeerFrame &f) { return f.type == 3002; }, &frame));
    QCOMPARE(frame.body, QByteArray("fine"));
    QCOMPARE(peer.frames().size(), 1);
    QCOMPARE(client.rec.codes(), kConnected);
}

void tst_HvComModuleImp::sendBeforeConnectIsDropped()
{
    TestPeer peer;
    Client client;
    QCOMPARE(client.send(3001, "too early"), 0);
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), kConnected);
    QCOMPARE(client.send(3002, "in time"), 1);
    QVERIFY(peer.waitForFrames(1));
    QCOMPARE(peer.frames().size(), 1);
    QCOMPARE(peer.frames().at(0).body, QByteArray("in time"));
}

void tst_HvComModuleImp::serverCloseGivesFourteen_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("abort");
    QTest::newRow("plain, end of stream") << false << false;
    QTest::newRow("plain, reset") << false << true;
    QTest::newRow("tls, end of stream") << true << false;
}

void tst_HvComModuleImp::serverCloseGivesFourteen()
{
    QFETCH(bool, tls);
    QFETCH(bool, abort);
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile(), 0, 10);
    client.connect(peer.port(), tls, /*reconnect*/ true);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    peer.closeConnections(abort);
    QTRY_COMPARE(client.rec.codes(), (QList<int> { 0, 14 }));
    const tagNotifyMessage note = client.rec.note(1);
    QCOMPARE(QByteArray(note.text), QByteArray("socket disconnect."));
    QCOMPARE(QByteArray(note.ip), QByteArray("127.0.0.1"));
    QCOMPARE(note.port, int(peer.port()));
    char local[16] = {};
    QCOMPARE(client.module->GetLocalAddress(local), quint16(0));
    QCOMPARE(client.module->GetAllMacs(local, sizeof(local)), 0);
    QCOMPARE(QByteArray(local), QByteArray());
}

void tst_HvComModuleImp::orderlyCloseIsQuietAndNotifiesTheServer_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("disconnect");
    QTest::addColumn<bool>("release");
    QTest::newRow("tls, Disconnect") << true << true << false;
    QTest::newRow("tls, Release") << true << false << true;
    QTest::newRow("tls, Disconnect then Release at once") << true << true << true;
    QTest::newRow("plain, Disconnect then Release at once") << false << true << true;
}

// Ending a connection on purpose sends the TLS close notification first and is never logged as a socket error
// (a Release right after Disconnect used to race the close and log one now and then).
void tst_HvComModuleImp::orderlyCloseIsQuietAndNotifiesTheServer()
{
    QFETCH(bool, tls);
    QFETCH(bool, disconnect);
    QFETCH(bool, release);
    TestPeer peer(tlsOptions(tls));
    const int errorsBefore = g_log->count("socket error in on_close");
    constexpr int kRounds = 15;
    for (int round = 1; round <= kRounds; ++round) {
        Client client(peer.caFile());
        client.connect(peer.port(), tls);
        QTRY_COMPARE(client.rec.codes(), kConnected);
        if (disconnect)
            client.module->Disconnect();
        if (release)
            client.release();
        else
            QTRY_COMPARE(client.rec.codes(), (QList<int> { 0, 1 }));
        QVERIFY(peer.waitForNoOpenConnections());
        if (tls)
            QTRY_COMPARE(peer.closeNotifyCount(), round);
    }
    QCOMPARE(g_log->count("socket error in on_close"), errorsBefore);
}

void tst_HvComModuleImp::disconnectGivesOneAndConnectWorksAgain_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("tls, second connection reuses the context") << true;
}

void tst_HvComModuleImp::disconnectGivesOneAndConnectWorksAgain()
{
    QFETCH(bool, tls);
    TestPeer::Options options = tlsOptions(tls);
    options.echo = true;
    TestPeer peer(options);
    Client client(peer.caFile());
    client.module->Disconnect(); // not connected: nothing happens
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    client.module->Disconnect();
    QTRY_COMPARE(client.rec.codes(), (QList<int> { 0, 1 }));
    const tagNotifyMessage note = client.rec.note(1);
    QCOMPARE(QByteArray(note.text), QByteArray("disconnect success."));
    QCOMPARE(QByteArray(note.ip), QByteArray("127.0.0.1"));
    QCOMPARE(note.port, int(peer.port()));
    client.module->Disconnect();

    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), (QList<int> { 0, 1, 0 }));
    client.send(3001, "again");
    QTRY_COMPARE(client.rec.received(), QList<QByteArray> { "again" });
    QCOMPARE(peer.connectionCount(), 2);
}

void tst_HvComModuleImp::frameAboveTheCapCloses_data()
{
    QTest::addColumn<quint64>("cap");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<bool>("tls");
    QTest::newRow("above a configured cap of 1 KiB") << quint64(1024) << 5000u << false;
    QTest::newRow("length near 2^32 under the default cap") << quint64(0) << 0xFFFFFFFCu << false;
    QTest::newRow("tls, length near 2^32") << quint64(0) << 0xFFFFFFFCu << true;
}

void tst_HvComModuleImp::frameAboveTheCapCloses()
{
    QFETCH(quint64, cap);
    QFETCH(quint32, length);
    QFETCH(bool, tls);
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile(), cap);
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    QByteArray header = vextest::encodeFrame(100, "ok").left(12);
    qToBigEndian<quint32>(length, reinterpret_cast<uchar *>(header.data()) + 4);
    peer.sendFrame(100, "before");
    peer.sendRaw(header + QByteArray(64, 'x'));
    QTRY_COMPARE(client.rec.codes(), (QList<int> { 0, 14 }));
    QCOMPARE(client.rec.received(), QList<QByteArray> { "before" });
    QVERIFY(peer.waitForNoOpenConnections());
}

void tst_HvComModuleImp::refusedPortGivesOneTen()
{
    const quint16 port = TestPeer::unusedPort();
    Client client;
    client.connect(port, false, false);
    QTRY_COMPARE(client.rec.codes(), QList<int> { HVCOM_NOTIFY_CONNECT_ERROR });
    const tagNotifyMessage note = client.rec.note(0);
    QCOMPARE(QByteArray(note.text), QByteArray("socket connect error."));
    QCOMPARE(QByteArray(note.ip), QByteArray("127.0.0.1"));
    QCOMPARE(note.port, int(port));
    // The attempt is over: a new Connect is taken.
    client.connect(port, false, false);
    QTRY_COMPARE(client.rec.codes(), (QList<int> { 10, 10 }));
}

void tst_HvComModuleImp::refusedPortRetriesSilently()
{
    TestPeer peer;
    peer.stopListening();
    Client client(QString(), 0, 20);
    const int failuresBefore = g_log->count("[commoduleuv][on_connect] failed");
    client.connect(peer.port(), false, true);
    QTRY_VERIFY(g_log->count("[commoduleuv][on_connect] failed") >= failuresBefore + 3);
    QCOMPARE(client.rec.codes(), QList<int>());
    QVERIFY(peer.resumeListening());
    QTRY_COMPARE(client.rec.codes(), kConnected);
}

void tst_HvComModuleImp::failedLookupGivesOneTen_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("slow");
    QTest::newRow("lookup that fails after a while") << QByteArray("gateway.slow.test") << true;
    // The record has room for 1023 characters and a terminator; one filled to the last byte is read no further.
    QTest::newRow("host filling the whole field, reported as 1023 characters") << QByteArray(1024, 'a') << false;
}

void tst_HvComModuleImp::failedLookupGivesOneTen()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, slow);
    SlowLookups held;
    Client client;
    tagServerAddress address {};
    std::memcpy(address.host, host.constData(), std::min<std::size_t>(host.size(), sizeof(address.host)));
    address.port = 4;
    client.module->Connect(&address, false, false);
    if (slow) {
        QTRY_COMPARE(Resolver::instance().waiting(), 1);
        QCOMPARE(client.rec.codes(), QList<int>());
        Resolver::instance().letGo();
    }
    QTRY_COMPARE(client.rec.codes(), QList<int> { HVCOM_NOTIFY_CONNECT_ERROR });
    const tagNotifyMessage note = client.rec.note(0);
    QCOMPARE(QByteArray(note.text), QByteArray("socket connect error."));
    QCOMPARE(QByteArray(note.ip), host.left(sizeof(note.ip) - 1));
    QCOMPARE(note.port, 4);
}

void tst_HvComModuleImp::releaseDuringRetryReturns()
{
    const quint16 port = TestPeer::unusedPort();
    auto *client = new Client(QString(), 0, 60 * 60 * 1000);
    const int failuresBefore = g_log->count("[commoduleuv][on_connect] failed");
    client->connect(port, false, true);
    QTRY_VERIFY(g_log->count("[commoduleuv][on_connect] failed") > failuresBefore);
    // The pending retry waits an hour; Release must not.
    Background release([client] { client->release(); });
    QTRY_VERIFY(release.isFinished());
    QCOMPARE(client->rec.codes(), QList<int>());
    QCOMPARE(g_log->count("[commoduleuv][on_connect] failed"), failuresBefore + 1);
    delete client;
}

void tst_HvComModuleImp::unansweredConnectTimesOut_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<bool>("tls");
    QTest::newRow("one 10 after the time-out") << false << false;
    QTest::newRow("with reconnect, retried without a notification") << true << false;
    // The first TLS attempt makes its context while the connection is under way.
    QTest::newRow("tls, one 10 after the time-out") << false << true;
}

void tst_HvComModuleImp::unansweredConnectTimesOut()
{
    QFETCH(bool, reconnect);
    QFETCH(bool, tls);
    SilentListener silent;
    tagHvComSettings settings = Client::settingsFor(QString(), 0, 20);
    settings.connectTimeoutMs = 150;
    Client client(settings);
    const int timeoutsBefore = g_log->count("no answer from 127.0.0.1");
    QElapsedTimer timer;
    timer.start();
    client.connect(silent.port, tls, reconnect);
    if (reconnect) {
        QTRY_VERIFY(g_log->count("no answer from 127.0.0.1") >= timeoutsBefore + 2);
        QCOMPARE(client.rec.codes(), QList<int>());
        return;
    }
    QTRY_COMPARE(client.rec.codes(), QList<int> { HVCOM_NOTIFY_CONNECT_ERROR });
    QVERIFY(timer.elapsed() >= 150); // not before the time-out; load only makes it later
    QCOMPARE(g_log->count("no answer from 127.0.0.1"), timeoutsBefore + 1);
    QCOMPARE(int(client.rec.note(0).port), int(silent.port));
}

void tst_HvComModuleImp::tlsHandshakeTimesOut()
{
    TestPeer peer(tlsOptions(true));
    peer.setHoldHandshake(true);
    tagHvComSettings settings = Client::settingsFor(peer.caFile());
    settings.handshakeTimeoutMs = 150;
    Client client(settings);
    client.connect(peer.port(), true);
    QVERIFY(peer.waitForConnections(1));
    QTRY_COMPARE(client.rec.codes(), QList<int> { HVCOM_NOTIFY_SOCKET_CLOSED });
    QCOMPARE(g_log->count("not finished within 150 ms"), 1);
    QCOMPARE(peer.handshakeCount(), 0);
}

void tst_HvComModuleImp::resetWhileSendingKeepsTheProcess_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("tls") << true;
}

// A peer that stops reading and then resets the connection leaves writes waiting; without care the first
// of them to meet the reset ends the whole process (SIGPIPE).
void tst_HvComModuleImp::resetWhileSendingKeepsTheProcess()
{
    QFETCH(bool, tls);
    TestPeer peer(tlsOptions(tls));
    tagHvComSettings settings = Client::settingsFor(peer.caFile());
    settings.maxSendBytes = 64 * 1024; // the sender stalls as soon as the socket is full
    Client client(settings);
    const QByteArray body(4 * 1024, 'p');
    for (int cycle = 0; cycle < 5; ++cycle) {
        const int before = client.rec.codes().size();
        peer.setReading(true);
        client.connect(peer.port(), tls);
        QTRY_COMPARE(client.rec.codes().size(), before + 1);
        QCOMPARE(client.rec.codes().last(), int(HVCOM_NOTIFY_CONNECTED));
        peer.setReading(false);
        std::atomic<bool> stop { false };
        std::atomic<int> sent { 0 };
        Background flood([&] {
            while (!stop) {
                client.send(4000, body);
                ++sent;
            }
        });
        struct StopFlood
        {
            std::atomic<bool> &stop;
            TestPeer &peer;
            ~StopFlood()
            {
                stop = true;
                peer.setReading(true); // a sender still held by the full socket gets out
            }
        } stopFlood { stop, peer }; // before the thread is joined, however the checks below end
        QVERIFY(senderStaysHeld(client, sent)); // the socket is backed up
        peer.closeConnections(true);
        QTRY_COMPARE(client.rec.codes().last(), int(HVCOM_NOTIFY_SOCKET_CLOSED));
        const QList<int> codes = client.rec.codes().mid(before);
        QVERIFY2(codes == (QList<int> { 0, 14 }) || codes == (QList<int> { 0, 11, 14 }),
            qPrintable(QString::number(codes.size())));
    }
}

void tst_HvComModuleImp::releaseWhileTheLookupHangs()
{
    const int objectsBefore = HvComModuleImp::liveObjects();
    const int attemptsBefore = HvComModuleImp::liveAttempts();
    auto client = std::make_unique<Client>();
    std::unique_ptr<Background> release;
    SlowLookups held; // let go before the release thread is joined, should Release be stuck in the lookup
    client->connect(4, false, false, "gateway.slow.test");
    QTRY_COMPARE(Resolver::instance().waiting(), 1);

    release = std::make_unique<Background>([&client] { client->release(); });
    // The lookup hangs until the test lets it go below: a Release that waited for the resolver would not finish.
    QTRY_VERIFY(release->isFinished());
    QCOMPARE(Resolver::instance().waiting(), 1);
    QCOMPARE(HvComModuleImp::liveObjects(), objectsBefore);
    // Only the lookup's own thread still waits; the attempt is gone with the object.
    QCOMPARE(HvComModuleImp::liveAttempts(), attemptsBefore);

    // The lookup ends after the object is gone: its answer is thrown away and nothing reaches the client.
    Resolver::instance().letGo();
    QTRY_COMPARE(Resolver::instance().waiting(), 0);
    QCOMPARE(client->rec.codes(), QList<int>());

    // Nor does a lookup that never returns hold up the end of the process.
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HVLOG_DIR"), m_logDir.path());
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(VEX_LOOKUP_EXIT_HELPER), QStringList());
    QVERIFY(helper.waitForFinished(vextest::waitBound()));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
}

namespace {

constexpr int kReleaseInReceive = -1;
constexpr int kReleaseOutside = -2;

// Shared with the callbacks, so a failed check can't leave them pointing at a dead stack frame.
struct ReleaseProbe
{
    IHvComModule *module = nullptr;
    std::atomic<bool> released { false }; // FreeHvComObj has returned
    std::atomic<int> late { 0 }; // callbacks that started after that
    std::atomic<int> received { 0 };
    std::mutex mutex;
    QList<int> codes;

    QList<int> seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }
    void release()
    {
        FreeHvComObj(module);
        released = true;
    }
};

} // namespace

void tst_HvComModuleImp::releaseFromACallback_data()
{
    QTest::addColumn<int>("releaseOn"); // notification code, or where else Release is called
    QTest::addColumn<bool>("tls");
    QTest::newRow("notification 0, right after a send") << int(HVCOM_NOTIFY_CONNECTED) << false;
    QTest::newRow("notification 0 after the tls handshake") << int(HVCOM_NOTIFY_CONNECTED) << true;
    QTest::newRow("notification 14 after the peer closes") << int(HVCOM_NOTIFY_SOCKET_CLOSED) << false;
    QTest::newRow("notification 10 after a refused connection") << int(HVCOM_NOTIFY_CONNECT_ERROR) << false;
    QTest::newRow("receive callback, first of two frames in one read") << kReleaseInReceive << false;
    QTest::newRow("receive callback, tls") << kReleaseInReceive << true;
    QTest::newRow("outside thread: returns with everything freed") << kReleaseOutside << false;
}

void tst_HvComModuleImp::releaseFromACallback()
{
    QFETCH(int, releaseOn);
    QFETCH(bool, tls);
    TestPeer::Options options = tlsOptions(tls);
    options.echo = true;
    TestPeer peer(options);
    const int liveBefore = HvComModuleImp::liveObjects();

    auto probe = std::make_shared<ReleaseProbe>();
    probe->module = NewHvComObj();
    tagHvComSettings settings {};
    std::strncpy(settings.caFile, qPrintable(peer.caFile()), sizeof(settings.caFile) - 1);
    HvComSetSettings(probe->module, &settings);
    probe->module->Init(
        [probe, releaseOn](const tagRecDataMessage &) {
            if (probe->released) {
                ++probe->late;
                return;
            }
            ++probe->received;
            if (releaseOn == kReleaseInReceive)
                probe->release();
        },
        [probe, releaseOn](const tagNotifyMessage &n) {
            if (probe->released) {
                ++probe->late;
                return;
            }
            {
                std::lock_guard<std::mutex> lock(probe->mutex);
                probe->codes << n.type;
            }
            if (n.type != releaseOn)
                return;
            if (n.type == HVCOM_NOTIFY_CONNECTED) {
                // The echo may come back while Release runs: it must not be delivered.
                tagSendDataMessage record {};
                record.type = 3001;
                char body[] = "echo me";
                record.body = body;
                record.bodyLength = sizeof(body);
                probe->module->SendData(&record, 0);
            }
            probe->release();
        });

    const bool refused = releaseOn == HVCOM_NOTIFY_CONNECT_ERROR;
    tagServerAddress address {};
    std::strcpy(address.host, "127.0.0.1");
    address.port = refused ? TestPeer::unusedPort() : peer.port();
    probe->module->Connect(&address, false, tls);

    if (!refused && releaseOn != HVCOM_NOTIFY_CONNECTED) {
        QTRY_COMPARE(probe->seen(), kConnected);
        if (releaseOn == HVCOM_NOTIFY_SOCKET_CLOSED)
            peer.closeConnections();
        else if (releaseOn == kReleaseInReceive)
            peer.sendRaw(vextest::encodeFrame(100, "first") + vextest::encodeFrame(101, "second"));
        else
            probe->release();
    }
    QTRY_VERIFY(probe->released);
    if (releaseOn == kReleaseOutside)
        QCOMPARE(HvComModuleImp::liveObjects(), liveBefore); // joined and freed before returning
    else
        QTRY_COMPARE(HvComModuleImp::liveObjects(), liveBefore); // finished by the transport's own thread
    QVERIFY(peer.waitForNoOpenConnections());
    QCOMPARE(probe->late.load(), 0);
    if (releaseOn == kReleaseInReceive)
        QCOMPARE(probe->received.load(), 1);
}

void tst_HvComModuleImp::fullRingWaitsForTheDrain()
{
    TestPeer peer;
    Client client;
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), kConnected);

    client.imp()->setDrainPaused(true);
    for (int i = 0; i < CSendQueue::kDefaultCapacity; ++i)
        client.send(4000, QByteArray::number(i));
    const int stallsBefore = g_log->count("send quene is full");
    Background blocked([&client] { client.send(4000, "last"); });
    QTRY_COMPARE(client.imp()->waitingSenders(), 1);
    client.imp()->setDrainPaused(false);
    QTRY_VERIFY(blocked.isFinished());
    QCOMPARE(g_log->count("send quene is full"), stallsBefore + 1); // one line for the whole stall
    QVERIFY(peer.waitForFrames(CSendQueue::kDefaultCapacity + 1));
    const QList<vextest::PeerFrame> frames = peer.frames();
    QCOMPARE(frames.at(0).body, QByteArray("0"));
    QCOMPARE(frames.at(CSendQueue::kDefaultCapacity - 1).body, QByteArray::number(CSendQueue::kDefaultCapacity - 1));
    QCOMPARE(frames.last().body, QByteArray("last"));
}

void tst_HvComModuleImp::fullRingWhenConnectionDrops()
{
    TestPeer peer;
    Client client;
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), kConnected);

    client.imp()->setDrainPaused(true);
    for (int i = 0; i < CSendQueue::kDefaultCapacity; ++i)
        client.send(4000 + i, "stale");
    QCOMPARE(client.imp()->queuedFrames(), size_t(CSendQueue::kDefaultCapacity));
    Background blocked([&client] { client.send(5000, "waiting"); });
    QTRY_COMPARE(client.imp()->waitingSenders(), 1);
    QVERIFY(!blocked.isFinished());

    peer.closeConnections();
    QTRY_COMPARE(client.rec.codes(), (QList<int> { 0, 14 }));
    QTRY_VERIFY(blocked.isFinished()); // gave up instead of hanging
    QCOMPARE(client.imp()->queuedFrames(), size_t(0)); // purged with the connection

    // Nothing of the old connection goes out on the next one.
    client.imp()->setDrainPaused(false);
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), (QList<int> { 0, 14, 0 }));
    client.send(6000, "fresh");
    QVERIFY(peer.waitForFrames(1));
    client.send(6001, "fresh too");
    QVERIFY(peer.waitForFrames(2));
    const QList<vextest::PeerFrame> frames = peer.frames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).type, 6000);
    QCOMPARE(frames.at(1).type, 6001);
    QCOMPARE(frames.at(0).connection, 2);
}

void tst_HvComModuleImp::receiveCallbackMaySendMoreThanTheRing()
{
    TestPeer peer;
    Client client;
    static constexpr int burst = CSendQueue::kDefaultCapacity + 500;
    client.onReceive = [&client](const tagRecDataMessage &) {
        for (int i = 0; i < burst; ++i)
            client.send(7000, QByteArray::number(i));
    };
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), kConnected);
    peer.sendFrame(100, "go");
    QVERIFY(peer.waitForFrames(burst));
    const QList<vextest::PeerFrame> frames = peer.frames();
    QCOMPARE(frames.size(), burst);
    QCOMPARE(frames.first().body, QByteArray("0"));
    QCOMPARE(frames.last().body, QByteArray::number(burst - 1));
}

void tst_HvComModuleImp::queuedFramesOfMixedSizesArriveWholeAndInOrder_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("tls") << true;
}

// Frames that wait together leave together: small ones share writes (and, over TLS, records), and a frame may
// start in one chunk and end in the next. Sizes around the 16 KiB of a record, queued at once and then sent from
// inside the receive callback while the loop thread is busy: every frame arrives whole, in order.
void tst_HvComModuleImp::queuedFramesOfMixedSizesArriveWholeAndInOrder()
{
    QFETCH(bool, tls);
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile());
    const QList<int> sizes { 1, 200, 16359, 16360, 16361, 3, 40000, 200, 70000, 16384, 5, 16383, 200, 200, 9000 };
    const auto bodyOf = [](int i, int size) {
        QByteArray body(size, '\0');
        for (int k = 0; k < size; ++k)
            body[k] = char(i * 31 + k * 7);
        return body;
    };
    int sent = 0;
    const auto sendAll = [&] {
        for (int round = 0; round < 3; ++round) {
            for (int size : sizes) {
                client.send(4000 + sent, bodyOf(sent, size));
                ++sent;
            }
        }
    };
    client.onReceive = [&](const tagRecDataMessage &) { sendAll(); };
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);

    client.imp()->setDrainPaused(true);
    sendAll();
    client.imp()->setDrainPaused(false);
    QVERIFY(peer.waitForFrames(sent));
    peer.sendFrame(100, "go");
    const int total = 2 * sizes.size() * 3;
    QVERIFY(peer.waitForFrames(total));
    const QList<vextest::PeerFrame> frames = peer.frames();
    QCOMPARE(frames.size(), total);
    for (int i = 0; i < total; ++i) {
        QVERIFY2(frames[i].checksumOk, qPrintable(QString::number(i)));
        QCOMPARE(frames[i].type, 4000 + i);
        QVERIFY2(frames[i].body == bodyOf(i, sizes[i % sizes.size()]), qPrintable(QString::number(i)));
    }
    QCOMPARE(client.rec.codes(), kConnected);
}

void tst_HvComModuleImp::peerThatStopsReadingHoldsTheSender_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("tls") << true;
}

// Bytes handed to the socket and not yet written count against the budget: a peer that stops reading stops the
// sender instead of growing the process, and the sender gives up when the connection drops.
void tst_HvComModuleImp::peerThatStopsReadingHoldsTheSender()
{
    QFETCH(bool, tls);
    TestPeer peer(tlsOptions(tls));
    tagHvComSettings settings = Client::settingsFor(peer.caFile());
    settings.maxSendBytes = 256 * 1024;
    settings.sendWaitMs = 600000; // held until the connection drops, not until the wait runs out
    Client client(settings);
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    peer.setReading(false);

    const QByteArray body(64 * 1024, 'b');
    constexpr int kFrames = 900; // about 58 MB, far beyond what the socket buffers hold
    std::atomic<int> accepted { 0 };
    Background flood([&] {
        for (int i = 0; i < kFrames; ++i) {
            client.send(4000, body);
            ++accepted;
        }
    });
    QVERIFY(senderStaysHeld(client, accepted));
    QVERIFY2(accepted.load() < 300, qPrintable(QString::number(accepted.load())));

    peer.closeConnections(true);
    QTRY_VERIFY(flood.isFinished()); // every later send is dropped at once
    // The sender may see the link down before the end is told: a write that met the reset tells 11 first, and 14
    // comes once the loop thread has closed the socket.
    QTRY_VERIFY(client.rec.codes().contains(int(HVCOM_NOTIFY_SOCKET_CLOSED)));
    QCOMPARE(client.rec.codes().last(), int(HVCOM_NOTIFY_SOCKET_CLOSED));
}

void tst_HvComModuleImp::sendToADeafPeerGivesUpAfterTheBound_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("tls") << true;
}

// A peer that keeps its socket open and reads nothing: the sender waits for room at most the set time, then the
// frame is dropped, and so is every frame after it at once until the peer reads again. One log line tells the
// stall and how many frames it cost; the link stays up and carries frames again afterwards.
void tst_HvComModuleImp::sendToADeafPeerGivesUpAfterTheBound()
{
    QFETCH(bool, tls);
    // Long enough that four sends dropped at once can't take as long, however loaded the machine: a sanitizer build
    // descheduled for a second or two must not read as a second wait.
    constexpr int kWaitMs = 5000;
    TestPeer peer(tlsOptions(tls));
    tagHvComSettings settings = Client::settingsFor(peer.caFile());
    settings.maxSendBytes = 64 * 1024;
    settings.sendWaitMs = kWaitMs;
    Client client(settings);
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    peer.setReading(false);

    const QByteArray body(16 * 1024, 'd');
    QElapsedTimer took;
    qint64 longest = 0;
    int calls = 0;
    int result = 1;
    // Until the first drop, which only the wait running out can cause here: a send slowed by load still returns 1.
    for (; calls < 20000 && result != 0; ++calls) {
        took.start();
        result = client.send(4000, body);
        longest = took.elapsed();
    }
    QCOMPARE(result, 0); // the frame that waited out the bound was dropped, and the caller is told
    // Given up after the bound: not before it, and not held for ever (a loaded machine may be late to wake it).
    QVERIFY2(longest >= kWaitMs && longest < kWaitMs + vextest::waitBound(), qPrintable(QString::number(longest)));
    QCOMPARE(client.imp()->waitingSenders(), 0);
    const int stallLines = g_log->count("send stalled");
    const char *const fiveDropped = ": 5 message(s) dropped (the peer reads again)";
    const int fiveBefore = g_log->count(fiveDropped);
    {
        // No second wait: a sender that waited for room again would be in sight for the whole bound, as a waiting
        // sender, while the test watches the four sends to their end.
        std::atomic<int> dropped { 0 };
        bool waitedAgain = false;
        Background four([&] {
            for (int i = 0; i < 4; ++i)
                dropped += client.send(4000, body) == 0;
        });
        QVERIFY(QTest::qWaitFor(
            [&] {
                waitedAgain = waitedAgain || client.imp()->waitingSenders() > 0;
                return four.isFinished();
            },
            vextest::waitBound()));
        QVERIFY(!waitedAgain);
        QCOMPARE(dropped.load(), 4);
    }
    QCOMPARE(g_log->count("send stalled"), stallLines); // logged when the stall ends, not per frame

    peer.setReading(true);
    const auto after = [](const vextest::PeerFrame &f) { return f.type == 4001; };
    if (!tls) {
        QTRY_COMPARE(g_log->count("send stalled"), stallLines + 1);
        QCOMPARE(g_log->count("send stalled for"), stallLines + 1);
        QCOMPARE(g_log->count(fiveDropped), fiveBefore + 1);
        client.send(4001, "after");
        QVERIFY(peer.waitForFrame(after));
    } else {
        // Under TLS the frames first turn into records, whose credit moves on its own: every record may have
        // left for the socket before the peer reads again, and then the stall ends with the next write. Frames
        // sent until then are dropped at once; one of them gets through, and the stall is logged once.
        QVERIFY(QTest::qWaitFor(
            [&] {
                client.send(4001, "after");
                return peer.waitForFrame(after, nullptr, 50);
            },
            vextest::waitBound()));
        QTRY_COMPARE(g_log->count("send stalled"), stallLines + 1);
        QCOMPARE(g_log->count("send stalled for"), stallLines + 1);
    }
    QCOMPARE(client.rec.codes(), kConnected);
    client.release();
}

// However long the wait is set, the stop that the clients make before they release lets a sender held by a deaf
// peer go at once, and every frame after it is dropped without waiting.
void tst_HvComModuleImp::stopSendingLetsAHeldSenderGo()
{
    TestPeer peer;
    tagHvComSettings settings = Client::settingsFor(QString());
    settings.maxSendBytes = 64 * 1024;
    // Longer than the tests' bound: a sender held until its wait ran out would end the waits below as stuck.
    constexpr int kSendWaitMs = 600000;
    static_assert(vextest::waitBound() < kSendWaitMs, "the send wait must outlast the tests' bound");
    settings.sendWaitMs = kSendWaitMs;
    Client client(settings);
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), kConnected);
    peer.setReading(false);

    const QByteArray body(16 * 1024, 'h');
    std::atomic<int> sent { 0 };
    std::atomic<bool> stop { false };
    auto flood = std::make_unique<Background>([&] {
        while (!stop) {
            client.send(4000, body);
            ++sent;
        }
    });
    // A failed check below must not leave the flood running while its thread is joined.
    const auto endFlood = qScopeGuard([&] { stop = true; });
    QVERIFY(senderStaysHeld(client, sent));
    QCOMPARE(HvComStopSending(client.module), 1);
    // Each wait below ends within the tests' bound only if no send waits out the send wait: the held sender is let
    // go by the stop, and the hundred sends after it are dropped without waiting.
    QTRY_VERIFY(client.imp()->waitingSenders() == 0);
    const int before = sent;
    QTRY_VERIFY(sent > before + 100);
    stop = true;
    QCOMPARE(client.send(4001, "after the stop"), 0);
    QTRY_VERIFY(flood->isFinished());
    flood.reset();
    // Nor does the release wait for the socket the peer does not read.
    Background releasing([&] { client.release(); });
    QTRY_VERIFY(releasing.isFinished());
    QCOMPARE(HvComStopSending(nullptr), 0);
}

void tst_HvComModuleImp::framesHeldUpBySlowReadingArriveWholeAndInOrder_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("spaced");
    QTest::newRow("plain, frames one by one") << false << true;
    QTest::newRow("plain, frames in bursts") << false << false;
    QTest::newRow("tls, frames one by one") << true << true;
}

// Frames go straight to the socket while nothing waits, are cut where the socket stops taking bytes, and wait in
// the ring behind the cut piece: whatever the mix, the server gets every frame whole and in order.
void tst_HvComModuleImp::framesHeldUpBySlowReadingArriveWholeAndInOrder()
{
    QFETCH(bool, tls);
    QFETCH(bool, spaced);
    TestPeer peer(tlsOptions(tls));
    tagHvComSettings settings = Client::settingsFor(peer.caFile());
    settings.sendWaitMs = 600000; // the peer reads again later: nothing may be dropped meanwhile
    Client client(settings);
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    peer.setReading(false);

    constexpr int kFrames = 300; // about 20 MB: beyond the socket buffers and the 16 MiB send budget
    const auto bodyOf = [](int i) {
        QByteArray body(64 * 1024 + i, char('a' + i % 26));
        body.replace(0, 4, QByteArray::number(i).rightJustified(4, '0'));
        return body;
    };
    Background flood([&] {
        for (int i = 0; i < kFrames; ++i) {
            if (spaced) {
                // Apart enough that each frame is written by the caller when nothing waits before it.
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
                while (std::chrono::steady_clock::now() < until) { }
            }
            client.send(4000 + i, bodyOf(i));
        }
    });
    // Held up either way: frames wait in the ring, or the sender waits for the send budget because the socket
    // itself holds the unread bytes (loopback buffers can grow to the whole budget).
    // Both come and go while the socket still takes bytes (the loop thread empties the ring, the sender leaves its
    // wait), and QTRY tests its condition once more after the loop: a condition true in the loop and false at that
    // second look fails at once. So what is waited for is that the hold-up was seen at least once.
    bool heldUp = false;
    const auto seenHeldUp = [&] {
        heldUp = heldUp || client.imp()->queuedFrames() > 0 || client.imp()->waitingSenders() > 0 || flood.isFinished();
        return heldUp;
    };
    QTRY_VERIFY(seenHeldUp());
    peer.setReading(true);
    QTRY_VERIFY(flood.isFinished());
    QTRY_COMPARE(peer.frames().size(), kFrames);
    const QList<vextest::PeerFrame> frames = peer.frames();
    for (int i = 0; i < kFrames; ++i) {
        QVERIFY2(frames[i].checksumOk, qPrintable(QString::number(i)));
        QCOMPARE(frames[i].type, 4000 + i);
        QVERIFY2(frames[i].body == bodyOf(i), qPrintable(QString::number(i)));
    }
    QCOMPARE(client.rec.codes(), kConnected);
}

void tst_HvComModuleImp::concurrentSendersKeepTheirOrderThroughCutWrites_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("tls") << true;
}

// Several threads send at once, some frame by frame (each may go straight to the socket), some in bursts (which
// wait in the ring), while the socket backs up and takes frames only in part: every frame arrives whole and each
// thread's frames in the order it sent them.
void tst_HvComModuleImp::concurrentSendersKeepTheirOrderThroughCutWrites()
{
    QFETCH(bool, tls);
    TestPeer peer(tlsOptions(tls));
    tagHvComSettings settings = Client::settingsFor(peer.caFile());
    settings.sendWaitMs = 600000; // the peer reads again later: nothing may be dropped meanwhile
    Client client(settings);
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    peer.setReading(false);

    constexpr int kSenders = 4;
    constexpr int kFrames = 180; // about 20 MB in all: beyond the socket buffers and the 16 MiB send budget
    const QList<int> sizes { 200, 1, 70000, 200, 65536, 16384, 5, 200, 131072, 200 };
    const auto bodyOf = [&](int sender, int i) {
        QByteArray body(std::max(sizes[(i + sender) % sizes.size()], 8), char('a' + (i * 7 + sender) % 26));
        body.replace(0, 8, QByteArray::number(sender * 10000 + i).rightJustified(8, '0'));
        return body;
    };
    std::vector<std::unique_ptr<Background>> senders;
    for (int sender = 0; sender < kSenders; ++sender) {
        senders.push_back(std::make_unique<Background>([&, sender] {
            for (int i = 0; i < kFrames; ++i) {
                if (sender % 2 == 0) {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
                    while (std::chrono::steady_clock::now() < until) { }
                }
                client.send(4000 + sender, bodyOf(sender, i));
            }
        }));
    }
    const auto allFinished
        = [&] { return std::all_of(senders.begin(), senders.end(), [](const auto &b) { return b->isFinished(); }); };
    bool heldUp = false;
    const auto seenHeldUp = [&] {
        heldUp = heldUp || client.imp()->queuedFrames() > 0 || client.imp()->waitingSenders() > 0 || allFinished();
        return heldUp;
    };
    QTRY_VERIFY(seenHeldUp());
    peer.setReading(true);
    QTRY_VERIFY(allFinished());
    QTRY_COMPARE(peer.frames().size(), kSenders * kFrames);
    int next[kSenders] = {};
    for (const vextest::PeerFrame &frame : peer.frames()) {
        const int sender = frame.type - 4000;
        QVERIFY2(sender >= 0 && sender < kSenders, qPrintable(QString::number(frame.type)));
        QVERIFY(frame.checksumOk);
        const int i = next[sender]++;
        QVERIFY2(frame.body == bodyOf(sender, i), qPrintable(QStringLiteral("sender %1, frame %2").arg(sender).arg(i)));
    }
    QCOMPARE(client.rec.codes(), kConnected);
}

void tst_HvComModuleImp::tlsVerificationFailureGivesFourteen_data()
{
    QTest::addColumn<QStringList>("dnsNames");
    QTest::addColumn<QStringList>("ips");
    QTest::addColumn<QString>("caFile"); // "peer": the peer's CA; "missing": a file that isn't there
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("certificate for another host name")
        << QStringList { "other.example" } << QStringList() << "peer" << QByteArray("127.0.0.1");
    QTest::newRow("name instead of the dialled address")
        << QStringList { "localhost" } << QStringList() << "peer" << QByteArray("127.0.0.1");
    QTest::newRow("certificate from an untrusted CA")
        << QStringList { "localhost" } << QStringList { "127.0.0.1" } << "" << QByteArray("127.0.0.1");
    QTest::newRow("CA file that cannot be read")
        << QStringList { "localhost" } << QStringList { "127.0.0.1" } << "missing" << QByteArray("127.0.0.1");
}

void tst_HvComModuleImp::tlsVerificationFailureGivesFourteen()
{
    QFETCH(QStringList, dnsNames);
    QFETCH(QStringList, ips);
    QFETCH(QString, caFile);
    QFETCH(QByteArray, host);
    TestPeer::Options options;
    options.tls = true;
    options.certDnsNames = dnsNames;
    options.certIpAddresses = ips;
    TestPeer peer(options);
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone.pem");
    Client client(caFile == "peer" ? peer.caFile() : caFile == "missing" ? missing : QString());
    const std::string notLoaded = "CA file " + missing.toStdString() + " not loaded";
    client.connect(peer.port(), true, false, host.constData());
    QTRY_COMPARE(client.rec.codes(), QList<int> { HVCOM_NOTIFY_SOCKET_CLOSED });
    QCOMPARE(peer.handshakeCount(), 0);
    QCOMPARE(g_log->count(notLoaded), caFile == "missing" ? 1 : 0);
    client.send(3001, "never");
    QCOMPARE(peer.frames().size(), 0);
}

// Reading the trusted roots (the whole system bundle on an installed client) takes tens of milliseconds; Connect's
// caller, the GUI thread at start-up, must not wait for it. A FIFO as the CA file holds whoever reads it until the
// test writes the CA into it.
void tst_HvComModuleImp::connectDoesNotWaitForTheTrustedRoots()
{
    TestPeer peer(tlsOptions(true));
    QFile ca(peer.caFile());
    QVERIFY(ca.open(QIODevice::ReadOnly));
    const QByteArray pem = ca.readAll();
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("ca.pem"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    Client client(QFile::decodeName(fifo));
    Background connecting([&] { client.connect(peer.port(), true); });
    const bool returnedFirst = QTest::qWaitFor([&] { return connecting.isFinished(); }, vextest::waitBound());

    // Whichever thread reads it, it gets the CA and the end of the file.
    int fd = -1;
    QVERIFY(QTest::qWaitFor(
        [&] { return (fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK)) >= 0; }, vextest::waitBound()));
    QCOMPARE(::write(fd, pem.constData(), std::size_t(pem.size())), ssize_t(pem.size()));
    ::close(fd);
    QVERIFY2(returnedFirst, "Connect waited for the CA file");
    QTRY_COMPARE(client.rec.codes(), kConnected);
    QVERIFY(peer.waitForHandshakes(1));
}

void tst_HvComModuleImp::tlsHandshakeBytesOneAtATime()
{
    TestPeer::Options options;
    options.tls = true;
    options.echo = true;
    TestPeer peer(options);
    peer.setDribble(true);
    Client client(peer.caFile());
    client.connect(peer.port(), true);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    QVERIFY(g_log->count("[on_read] recv len: 1") > 100); // the handshake really came byte by byte
    client.send(3001, "hi");
    QTRY_COMPARE(client.rec.received(), QList<QByteArray> { "hi" });
    QCOMPARE(client.rec.codes(), kConnected);
}

void tst_HvComModuleImp::tlsConnectedOnlyAfterHandshake()
{
    TestPeer::Options options;
    options.tls = true;
    options.tls12Only = true; // the server's last flight ends the handshake, so data can ride along with it
    TestPeer peer(options);
    peer.setHoldHandshake(true);
    Client client(peer.caFile());
    client.connect(peer.port(), true);
    QVERIFY(peer.waitForConnections(1));
    client.send(3001, "during handshake"); // not connected yet: dropped
    char local[16] = {};
    QCOMPARE(client.module->GetLocalAddress(local), quint16(0));
    QCOMPARE(client.rec.codes(), QList<int>());

    peer.sendFrame(300, "with the last handshake flight"); // waits for the handshake, then leaves with it
    peer.setHoldHandshake(false);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    QTRY_COMPARE(client.rec.received(), QList<QByteArray> { "with the last handshake flight" });
    client.send(3002, "after handshake");
    QVERIFY(peer.waitForFrames(1));
    QCOMPARE(peer.frames().size(), 1);
    QCOMPARE(peer.frames().at(0).type, 3002);
}

void tst_HvComModuleImp::tlsServerClosesDuringHandshake()
{
    TestPeer peer(tlsOptions(true));
    peer.setHoldHandshake(true);
    Client client(peer.caFile());
    client.connect(peer.port(), true);
    QVERIFY(peer.waitForConnections(1));
    peer.closeConnections();
    QTRY_COMPARE(client.rec.codes(), QList<int> { HVCOM_NOTIFY_SOCKET_CLOSED });
}

void tst_HvComModuleImp::tlsWriteWaitingForReadKeepsThePiece()
{
    TestPeer::Options options;
    options.tls = true;
    options.tls12Only = true;
    TestPeer peer(options);
    Client client(peer.caFile());
    client.connect(peer.port(), true);
    QTRY_COMPARE(client.rec.codes(), kConnected);

    // The server asks for a new handshake but does not read the answer: until it does, TLS can't write.
    peer.setReading(false);
    const int flushesBefore = g_log->count("[write_bio_to_socket]");
    peer.renegotiate();
    QTRY_VERIFY(g_log->count("[write_bio_to_socket]") > flushesBefore); // the client answered
    const int heldBefore = g_log->count("frames wait for it");
    const QByteArray big(10000, 'w');
    client.send(3001, big);
    client.send(3002, "after it");
    QTRY_VERIFY(g_log->count("frames wait for it") > heldBefore);

    peer.setReading(true);
    QVERIFY(peer.waitForFrames(2));
    const QList<vextest::PeerFrame> frames = peer.frames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).body, big);
    QCOMPARE(frames.at(1).body, QByteArray("after it"));
    QCOMPARE(client.rec.codes(), kConnected);
}

void tst_HvComModuleImp::tlsRenegotiationDuringAFlood_data()
{
    QTest::addColumn<int>("renegotiateAfter"); // frames of the flood sent before the server asks
    QTest::addColumn<bool>("clientSends");
    QTest::addColumn<bool>("fromCallback");
    QTest::newRow("client silent, mid-flood") << 16 << false << false;
    QTest::newRow("client sending from a thread, mid-flood") << 16 << true << false;
    QTest::newRow("client sending from the receive callback, mid-flood") << 16 << true << true;
    QTest::newRow("client sending from a thread, early") << 1 << true << false;
}

// A TLS 1.2 server floods the client with large frames and asks for a new handshake partway through, while the
// client keeps sending and each frame's callback takes a while, so that the client's frames are written between
// reads while the records of the handshake wait behind the flood. The link stays up, the handshake completes, the
// flood arrives whole and in order, and so does every frame the client sent.
void tst_HvComModuleImp::tlsRenegotiationDuringAFlood()
{
    QFETCH(int, renegotiateAfter);
    QFETCH(bool, clientSends);
    QFETCH(bool, fromCallback);
    TestPeer::Options options = tlsOptions(true);
    options.tls12Only = true;
    TestPeer peer(options);
    Client client(peer.caFile());
    constexpr int kFlood = 64;
    constexpr int kFloodFrameSize = 128 * 1024;
    const auto floodBody = [](int i) {
        QByteArray body(kFloodFrameSize, char('a' + i % 26));
        body.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        return body;
    };
    std::atomic<int> sent { 0 }; // frames SendData took, in the order of their bodies
    std::mutex sendMutex;
    const auto sendNext = [&] {
        std::lock_guard<std::mutex> lock(sendMutex);
        if (client.send(7000, QByteArray::number(sent.load())) == 1)
            ++sent;
    };
    client.onReceive = [&](const tagRecDataMessage &) {
        if (clientSends && fromCallback)
            sendNext();
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // a busy handler
    };
    client.connect(peer.port(), true);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    std::atomic<bool> stop { false };
    std::thread heart([&] {
        while (clientSends && !fromCallback && !stop) {
            sendNext();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto joinHeart = qScopeGuard([&] {
        stop = true;
        heart.join();
    });
    const int heldBefore = g_log->count("frames wait for it");
    for (int i = 0; i < kFlood; ++i) {
        peer.sendFrame(5000 + i, floodBody(i));
        if (i + 1 == renegotiateAfter)
            peer.renegotiate();
    }
    QTRY_VERIFY(client.rec.received().size() == kFlood || client.rec.codes() != kConnected);
    stop = true;
    joinHeart.dismiss();
    heart.join();
    QCOMPARE(client.rec.codes(), kConnected);
    const QList<QByteArray> got = client.rec.received();
    QCOMPARE(got.size(), kFlood);
    for (int i = 0; i < kFlood; ++i)
        QVERIFY2(got.at(i) == floodBody(i), qPrintable(QString::number(i)));
    QTRY_COMPARE(peer.renegotiationCount(), 1);
    if (clientSends) // some of the client's frames met the handshake under way
        QVERIFY(g_log->count("frames wait for it") > heldBefore);
    QVERIFY(peer.waitForFrames(sent));
    const QList<vextest::PeerFrame> frames = peer.frames();
    QCOMPARE(frames.size(), sent.load());
    for (int i = 0; i < frames.size(); ++i)
        QCOMPARE(frames.at(i).body, QByteArray::number(i));
    QCOMPARE(peer.connectionCount(), 1);
}

void tst_HvComModuleImp::macFromInjectedInterfaces()
{
    TestPeer peer;
    Client client;
    client.imp()->setInterfaceProvider([] {
        hvcom::InterfaceAddress lo, eth, wifi, v6;
        lo.ipv4 = "127.0.0.1";
        lo.internal = true;
        eth.ipv4 = "127.0.0.1"; // pretend the connection runs over an external interface
        eth.phys = { 0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e };
        wifi.ipv4 = "192.168.7.7";
        wifi.phys = { 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff };
        v6.ipv6 = true;
        v6.phys = { 1, 2, 3, 4, 5, 6 };
        return std::vector<hvcom::InterfaceAddress> { lo, eth, wifi, v6 };
    });
    char mac[24] = {};
    QCOMPARE(client.module->GetMac(mac, sizeof(mac)), 0);
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), kConnected);

    QCOMPARE(client.module->GetMac(mac, sizeof(mac)), 1);
    QCOMPARE(QByteArray(mac), QByteArray("001A2B3C4D5E"));
    char list[65] = {};
    QCOMPARE(client.module->GetAllMacs(list, sizeof(list)), 1);
    QCOMPARE(QByteArray(list), QByteArray("AABBCCDDEEFF^001A2B3C4D5E"));
    char shortList[5];
    std::memset(shortList, '#', sizeof(shortList));
    QCOMPARE(client.module->GetAllMacs(shortList, 4), 1); // cut, no terminator, nothing past size
    QCOMPARE(QByteArray(shortList, 5), QByteArray("AABB#"));

    peer.closeConnections();
    QTRY_COMPARE(client.rec.codes(), (QList<int> { 0, 14 }));
    std::memset(mac, '#', sizeof(mac));
    QCOMPARE(client.module->GetMac(mac, sizeof(mac)), 0);
    QCOMPARE(mac[0], '#');
}

namespace {

// Large enough that the kernel's socket buffers can't hold them all: a peer sending them stays with bytes queued
// for as long as the client reads nothing.
constexpr int kPauseFrames = 120;
constexpr int kPauseFrameSize = 128 * 1024;

QByteArray pauseBody(int i)
{
    QByteArray body(kPauseFrameSize, char('a' + i % 26));
    body.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
    return body;
}

void sendPauseFrames(TestPeer &peer, int connection)
{
    for (int i = 0; i < kPauseFrames; ++i)
        peer.sendFrame(5000 + i, pauseBody(i), 0, QByteArray(), connection);
}

// Every frame arrived, whole and in order.
bool allPauseFramesArrived(Client &client)
{
    const QList<QByteArray> got = client.rec.received();
    if (got.size() != kPauseFrames)
        return false;
    for (int i = 0; i < kPauseFrames; ++i) {
        if (got.at(i) != pauseBody(i))
            return false;
    }
    return true;
}

// From another thread, more frames than the send ring holds; all of them must reach the peer.
void sendManyFromAnotherThread(Client &client, int count, std::atomic<int> *refused)
{
    Background sender([&] {
        for (int i = 0; i < count; ++i)
            *refused += client.send(6000, QByteArray::number(i)) == 1 ? 0 : 1;
    });
}

int framesOfType(const TestPeer &peer, qint32 type)
{
    const QList<vextest::PeerFrame> frames = peer.frames();
    return int(
        std::count_if(frames.begin(), frames.end(), [type](const vextest::PeerFrame &f) { return f.type == type; }));
}

} // namespace

void tst_HvComModuleImp::pausedClientReadsNothingButWrites_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("tls") << true;
}

// Paused, the client leaves what the peer sends in the kernel (the peer stays with bytes queued) while its own
// frames, more than the send ring holds, all leave, and a disconnect still runs; resumed, every frame arrives whole
// and in order.
void tst_HvComModuleImp::pausedClientReadsNothingButWrites()
{
    QFETCH(bool, tls);
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile());
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    QCOMPARE(HvComPauseReading(client.module, 1), 1);
    QCOMPARE(HvComPauseReading(nullptr, 1), 0);
    QTRY_VERIFY(!client.imp()->isReading()); // the pause reaches the loop thread by a wake-up
    sendPauseFrames(peer, 1);

    const int burst = CSendQueue::kDefaultCapacity + 500;
    std::atomic<int> refused { 0 };
    sendManyFromAnotherThread(client, burst, &refused);
    QCOMPARE(refused.load(), 0);
    QTRY_COMPARE(framesOfType(peer, 6000), burst);
    QVERIFY(peer.queuedBytes(1) > 0);
    QCOMPARE(client.rec.received().size(), 0);

    QCOMPARE(HvComPauseReading(client.module, 0), 1);
    QTRY_VERIFY(allPauseFramesArrived(client));
    QTRY_COMPARE(peer.queuedBytes(1), 0);

    HvComPauseReading(client.module, 1);
    client.module->Disconnect();
    QTRY_COMPARE(client.rec.codes(), (QList<int> { HVCOM_NOTIFY_CONNECTED, HVCOM_NOTIFY_DISCONNECTED }));
}

// Paused from inside the receive callback at the first frame: nothing later is handed on, not even the rest of the
// same read (two frames and a piece of a third); resumed from another thread, the rest follow in order, none lost or
// doubled.
void tst_HvComModuleImp::pauseFromTheReceiveCallback()
{
    TestPeer peer;
    Client client;
    std::atomic<int> pauses { 0 };
    client.onReceive = [&client, &pauses](const tagRecDataMessage &) {
        if (pauses++ == 0)
            HvComPauseReading(client.module, 1);
    };
    client.connect(peer.port());
    QTRY_COMPARE(client.rec.codes(), kConnected);
    sendPauseFrames(peer, 1);
    QTRY_VERIFY(client.rec.received().size() >= 1);
    // Writes still go while reading waits.
    std::atomic<int> refused { 0 };
    sendManyFromAnotherThread(client, 300, &refused);
    QTRY_COMPARE(framesOfType(peer, 6000), 300);
    QVERIFY(peer.queuedBytes(1) > 0);
    QCOMPARE(client.rec.received().size(), 1);

    // Paused twice and resumed once: the last call wins.
    HvComPauseReading(client.module, 1);
    HvComPauseReading(client.module, 0);
    QTRY_VERIFY(allPauseFramesArrived(client));
}

void tst_HvComModuleImp::pauseAcrossAReconnect_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("resumeWhileDown");
    QTest::newRow("plain, pause kept") << false << false;
    QTest::newRow("tls, pause kept (the handshake still reads)") << true << false;
    QTest::newRow("plain, resumed while disconnected") << false << true;
}

// The pause is the caller's state: a connection made while it is in force reads nothing (a TLS one still completes
// its handshake) until resumed; resumed while disconnected, the next connection reads at once.
void tst_HvComModuleImp::pauseAcrossAReconnect()
{
    QFETCH(bool, tls);
    QFETCH(bool, resumeWhileDown);
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile());
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    HvComPauseReading(client.module, 1);
    QTRY_VERIFY(!client.imp()->isReading());
    client.module->Disconnect();
    QTRY_COMPARE(client.rec.codes(), (QList<int> { HVCOM_NOTIFY_CONNECTED, HVCOM_NOTIFY_DISCONNECTED }));
    if (resumeWhileDown)
        HvComPauseReading(client.module, 0);
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes().size(), 3);
    QCOMPARE(client.rec.codes().last(), int(HVCOM_NOTIFY_CONNECTED));
    QVERIFY(peer.waitForConnections(2));
    sendPauseFrames(peer, 2);
    if (resumeWhileDown) {
        QTRY_VERIFY(allPauseFramesArrived(client));
        return;
    }
    std::atomic<int> refused { 0 };
    sendManyFromAnotherThread(client, 300, &refused);
    QTRY_COMPARE(framesOfType(peer, 6000), 300);
    QVERIFY(peer.queuedBytes(2) > 0);
    QCOMPARE(client.rec.received().size(), 0);
    HvComPauseReading(client.module, 0);
    QTRY_VERIFY(allPauseFramesArrived(client));
}

void tst_HvComModuleImp::pauseFromAnotherThreadHoldsAtTheNextFrame_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("frameSize");
    QTest::addColumn<int>("frames");
    // Many frames whole in each read, or a few with each read ending inside one.
    QTest::newRow("plain, 4 KiB frames") << false << 4096 << 4000;
    QTest::newRow("plain, 128 KiB frames") << false << kPauseFrameSize << kPauseFrames;
    QTest::newRow("tls, 4 KiB frames") << true << 4096 << 4000;
    QTest::newRow("tls, 128 KiB frames") << true << kPauseFrameSize << kPauseFrames;
}

// More than the socket buffers hold waits for the client, which reads full chunks. Paused from another thread while
// the loop thread hands on the third frame, the client hands on nothing more (not the rest of that read, nor a later
// read) and stops reading. Then pauses and resumes from two threads at once, ending resumed: every frame arrives
// whole, in order, once.
void tst_HvComModuleImp::pauseFromAnotherThreadHoldsAtTheNextFrame()
{
    QFETCH(bool, tls);
    QFETCH(int, frameSize);
    QFETCH(int, frames);
    const auto body = [frameSize](int i) {
        QByteArray bytes(frameSize, char('a' + i % 26));
        bytes.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        return bytes;
    };
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile());
    std::atomic<int> seen { 0 };
    client.onReceive = [&client, &seen](const tagRecDataMessage &) {
        if (++seen == 3)
            std::thread([&client] { HvComPauseReading(client.module, 1); }).join();
    };
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    HvComPauseReading(client.module, 1);
    QTRY_VERIFY(!client.imp()->isReading());
    QByteArray wire;
    for (int i = 0; i < frames; ++i)
        wire += vextest::encodeFrame(5000, body(i));
    peer.sendRaw(wire);
    QTRY_VERIFY(peer.queuedBytes(1) > 0);

    HvComPauseReading(client.module, 0);
    QTRY_COMPARE(seen.load(), 3);
    QTRY_VERIFY(!client.imp()->isReading());
    QCOMPARE(client.rec.received().size(), 3);
    QVERIFY(peer.queuedBytes(1) > 0);

    {
        const auto toggle = [&client] {
            for (int i = 0; i < 500; ++i) {
                HvComPauseReading(client.module, 1);
                HvComPauseReading(client.module, 0);
            }
        };
        Background first(toggle);
        Background second(toggle);
    }
    QTRY_COMPARE(client.rec.received().size(), frames);
    const QList<QByteArray> got = client.rec.received();
    for (int i = 0; i < frames; ++i)
        QVERIFY2(got.at(i) == body(i), qPrintable(QStringLiteral("frame %1").arg(i)));
    QVERIFY(client.imp()->isReading());
}

void tst_HvComModuleImp::renegotiationWhilePausedLetsWritesGo_data()
{
    QTest::addColumn<bool>("fromCallback"); // else from another thread while that callback runs
    QTest::addColumn<int>("behind"); // frames the server sends behind its request for a new handshake
    QTest::addColumn<int>("behindSize");
    QTest::newRow("sent from the callback that paused") << true << 3 << 1024;
    QTest::newRow("sent from another thread while it runs") << false << 3 << 1024;
    // More than the held bytes may grow by: reading stops at the bound, and the handshake waits for the resume.
    QTest::newRow("a flood behind the request") << true << kPauseFrames << kPauseFrameSize;
}

// A TLS 1.2 server's frame and its request for a new handshake come in one read, and the frame's callback pauses
// reading. The frames the client sends meanwhile reach the server while reading is still paused: the client reads
// the handshake regardless, and nothing else of what it reads is handed on before the resume. Resumed, the rest
// follows whole and in order. A flood behind the request is read only up to the bound of what a pause holds.
void tst_HvComModuleImp::renegotiationWhilePausedLetsWritesGo()
{
    QFETCH(bool, fromCallback);
    QFETCH(int, behind);
    QFETCH(int, behindSize);
    const bool flood = behind * behindSize > 4 * 1024 * 1024;
    const auto behindBody = [behindSize](int i) {
        QByteArray body(behindSize, char('a' + i % 26));
        body.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        return body;
    };
    constexpr int kWrites = 20;
    TestPeer::Options options = tlsOptions(true);
    options.tls12Only = true;
    TestPeer peer(options);
    Client client(peer.caFile());
    std::atomic<int> taken { 0 };
    const auto sendAll = [&client, &taken] {
        for (int i = 0; i < kWrites; ++i)
            taken += client.send(7000, QByteArray::number(i));
    };
    std::atomic<int> seen { 0 };
    std::atomic<bool> sendsReturned { false };
    const int waitingBefore = g_log->count("frames wait for it");
    client.onReceive = [&](const tagRecDataMessage &) {
        if (++seen != 1)
            return;
        HvComPauseReading(client.module, 1);
        if (fromCallback)
            sendAll();
        else
            std::thread(sendAll).join();
        sendsReturned = true;
    };
    client.connect(peer.port(), true);
    QTRY_COMPARE(client.rec.codes(), kConnected);

    // Paused first, so that the frame, the request and what follows wait in the kernel for a single read.
    HvComPauseReading(client.module, 1);
    QTRY_VERIFY(!client.imp()->isReading());
    peer.sendFrame(5999, "first");
    peer.renegotiate();
    for (int i = 0; i < behind; ++i)
        peer.sendFrame(5000 + i, behindBody(i));
    // The server runs what it was asked before it takes a frame that came after: once it has this one, the bytes
    // above have left it (those the kernel had room for).
    QCOMPARE(client.send(6999, "mark"), 1);
    QVERIFY(peer.waitForFrames(1));
    QCOMPARE(peer.queuedBytes(1) > 0, flood);

    HvComPauseReading(client.module, 0); // the first frame's callback pauses again and sends
    QTRY_VERIFY(sendsReturned.load()); // the callback is done with its sends
    QCOMPARE(seen.load(), 1);
    QCOMPARE(taken.load(), kWrites);
    if (flood) {
        QTRY_VERIFY(!client.imp()->isReading());
        QVERIFY(peer.queuedBytes(1) > 0);
        QCOMPARE(peer.renegotiationCount(), 0);
    } else {
        QTRY_COMPARE(framesOfType(peer, 7000), kWrites);
        QCOMPARE(peer.renegotiationCount(), 1);
        QTRY_VERIFY(!client.imp()->isReading());
    }
    QTRY_VERIFY(g_log->count("frames wait for it") > waitingBefore); // the frames met the handshake under way
    QCOMPARE(client.rec.received().size(), 1);
    // Each read while paused was cut to the room left, not only the reading stopped once the room was gone. The room
    // can't see the piece of a record that TLS took into its own buffer: one record more at most.
    constexpr std::size_t kOneRecord = 16 * 1024 + 256;
    QVERIFY2(client.imp()->mostHeld() <= HvComModuleImp::kReadSize + kOneRecord,
        qPrintable(QStringLiteral("%1 bytes held").arg(client.imp()->mostHeld())));

    HvComPauseReading(client.module, 0);
    QTRY_COMPARE(client.rec.received().size(), 1 + behind);
    const QList<QByteArray> got = client.rec.received();
    QCOMPARE(got.at(0), QByteArray("first"));
    for (int i = 0; i < behind; ++i)
        QVERIFY2(got.at(1 + i) == behindBody(i), qPrintable(QStringLiteral("frame %1").arg(i)));
    QTRY_COMPARE(peer.renegotiationCount(), 1);
    QTRY_COMPARE(framesOfType(peer, 7000), kWrites);
    QList<QByteArray> written;
    for (const vextest::PeerFrame &f : peer.frames())
        written << f.body;
    QCOMPARE(written.size(), 1 + kWrites);
    for (int i = 0; i < kWrites; ++i)
        QCOMPARE(written.at(1 + i), QByteArray::number(i));
    QCOMPARE(client.rec.codes(), kConnected);
}

namespace {

// A TLS 1.2 link whose server sends a frame, asks for a new handshake and sends kBehind frames more while the client's
// reading is paused. The first frame's callback pauses reading again and sends a request that waits for the
// handshake; `onLater` (set before queue()) is called from the callbacks of the frames behind it, numbered from 2.
struct HeldRenegotiation
{
    static constexpr int kBehind = 3;

    HeldRenegotiation()
        : peer(options())
        , client(peer.caFile())
    {
        client.onReceive = [this](const tagRecDataMessage &) {
            // Called with the recorder's lock held: its lists are read directly.
            for (const tagNotifyMessage &n : client.rec.notes)
                framesAfterTheEnd += n.type != HVCOM_NOTIFY_CONNECTED;
            const int now = ++seen;
            if (now == 1) {
                HvComPauseReading(client.module, 1);
                client.send(7000, "meets the handshake"); // waits for the handshake: shows it under way
            } else if (onLater) {
                onLater(now);
            }
        };
    }

    static TestPeer::Options options()
    {
        TestPeer::Options options = tlsOptions(true);
        options.tls12Only = true;
        return options;
    }

    // The server's frames in the order it sends them.
    static QList<QByteArray> sent()
    {
        QList<QByteArray> frames { "first" };
        for (int i = 0; i < kBehind; ++i)
            frames << QByteArray::number(i);
        return frames;
    }

    // Connects and pauses reading; returns once the server has sent its frames and its request.
    void queue()
    {
        client.connect(peer.port(), true);
        QTRY_COMPARE(client.rec.codes(), kConnected);

        HvComPauseReading(client.module, 1);
        QTRY_VERIFY(!client.imp()->isReading());
        peer.sendFrame(5999, "first");
        peer.renegotiate();
        for (int i = 0; i < kBehind; ++i)
            peer.sendFrame(5000 + i, QByteArray::number(i));
        // The server runs what it was asked before it takes a frame that came after: once it has this one, the bytes
        // above have left it.
        QCOMPARE(client.send(6999, "mark"), 1);
        QVERIFY(peer.waitForFrames(1));
    }

    // Resumes reading: the first frame is handed on, and the client reads on into the new handshake.
    void resumeIntoTheHandshake()
    {
        const int waitingBefore = g_log->count("frames wait for it");
        const int endsBefore = g_log->count("while reading was paused: told once");
        HvComPauseReading(client.module, 0);
        QTRY_COMPARE(seen.load(), 1);
        // The client is inside the new handshake, or met the end already and holds it behind the frames (the request
        // is then dropped with the link), or told the end already, which the check below refuses.
        QTRY_VERIFY(g_log->count("frames wait for it") > waitingBefore
            || g_log->count("while reading was paused: told once") > endsBefore || client.rec.codes().size() > 1);
        QCOMPARE(client.rec.codes(), kConnected);
    }

    // Declared before the link, which calls back into them until it is released.
    std::atomic<int> seen { 0 };
    std::atomic<int> framesAfterTheEnd { 0 };
    std::function<void(int)> onLater;
    TestPeer peer;
    Client client;
};

} // namespace

void tst_HvComModuleImp::peerEndDuringAPausedRenegotiationFollowsItsFrames_data()
{
    QTest::addColumn<bool>("peerReads"); // else the client's hello stays unanswered in the peer's socket
    QTest::addColumn<bool>("reset"); // else an orderly close (FIN)
    QTest::addColumn<QList<int>>("codes");
    const QList<int> closed { HVCOM_NOTIFY_CONNECTED, HVCOM_NOTIFY_SOCKET_CLOSED };
    QTest::newRow("reset while the client's hello waits for an answer") << false << true << closed;
    // The reset is met by the write of the client's hello.
    QTest::newRow("reset right behind the request")
        << true << true << QList<int> { HVCOM_NOTIFY_CONNECTED, HVCOM_NOTIFY_SEND_ERROR, HVCOM_NOTIFY_SOCKET_CLOSED };
    QTest::newRow("closed right behind the request") << true << false << closed;
}

// The server's frame, its request for a new handshake and three more frames come while reading is paused from the
// first frame's callback, and then the server ends the connection. The client reads on for the handshake and so
// meets the end while the frames wait for the resume: they are handed on at the resume, and the end is told after
// them, as it would be had reading not gone on.
void tst_HvComModuleImp::peerEndDuringAPausedRenegotiationFollowsItsFrames()
{
    QFETCH(bool, peerReads);
    QFETCH(bool, reset);
    QFETCH(QList<int>, codes);
    HeldRenegotiation link;
    TestPeer &peer = link.peer;
    Client &client = link.client;
    link.queue();
    if (QTest::currentTestFailed())
        return;
    if (peerReads) {
        peer.closeConnections(reset);
        QVERIFY(peer.waitForNoOpenConnections());
    } else {
        peer.setReading(false, true);
    }

    link.resumeIntoTheHandshake();
    if (QTest::currentTestFailed())
        return;
    if (!peerReads) {
        QVERIFY(client.imp()->isReading()); // for the handshake alone
        peer.closeConnections(true);
    }
    QTRY_VERIFY(!client.imp()->isReading()); // the end was met
    QCOMPARE(client.rec.received().size(), 1);

    HvComPauseReading(client.module, 0);
    QTRY_COMPARE(client.rec.codes().size(), codes.size());
    QCOMPARE(client.rec.codes(), codes);
    QCOMPARE(client.rec.received(), HeldRenegotiation::sent());
    QCOMPARE(link.framesAfterTheEnd.load(), 0);
    QCOMPARE(peer.renegotiationCount(), 0);
}

void tst_HvComModuleImp::askingFromAHeldFrameKeepsTheLinkForTheFramesBehindIt_data()
{
    QTest::addColumn<bool>("reset"); // else an orderly close (FIN)
    QTest::addColumn<bool>("pauseAgain"); // else the callback resumes reading, as a queue that has room again does
    QTest::addColumn<QList<int>>("codes");
    const QList<int> closed { HVCOM_NOTIFY_CONNECTED, HVCOM_NOTIFY_SOCKET_CLOSED };
    const QList<int> reset { HVCOM_NOTIFY_CONNECTED, HVCOM_NOTIFY_SEND_ERROR, HVCOM_NOTIFY_SOCKET_CLOSED };
    QTest::newRow("closed, paused again") << false << true << closed;
    QTest::newRow("closed, resumed") << false << false << closed;
    QTest::newRow("reset, paused again") << true << true << reset;
    QTest::newRow("reset, resumed") << true << false << reset;
}

// As above, but the callback of the first frame handed on at the resume pauses reading again (a full queue holds it,
// as the trade link does) or resumes it. The frames behind that one are on their way to the callback then: the link
// stays open for them (for sends it is down: the end is known), paused again they wait for the next resume, and the
// end is told after the last of them.
void tst_HvComModuleImp::askingFromAHeldFrameKeepsTheLinkForTheFramesBehindIt()
{
    QFETCH(bool, reset);
    QFETCH(bool, pauseAgain);
    QFETCH(QList<int>, codes);
    std::atomic<int> upAfterAsking { -1 };
    HeldRenegotiation link;
    TestPeer &peer = link.peer;
    Client &client = link.client;
    link.onLater = [&](int now) {
        if (now == 2) {
            HvComPauseReading(client.module, pauseAgain ? 1 : 0);
            upAfterAsking = client.imp()->isConnected() || client.send(7001, "after the end") == 1 ? 1 : 0;
        }
    };
    link.queue();
    if (QTest::currentTestFailed())
        return;
    peer.closeConnections(reset);
    QVERIFY(peer.waitForNoOpenConnections());

    link.resumeIntoTheHandshake();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(!client.imp()->isReading()); // the end was met
    QCOMPARE(client.rec.received().size(), 1);

    HvComPauseReading(client.module, 0);
    QTRY_VERIFY(upAfterAsking.load() >= 0);
    QCOMPARE(upAfterAsking.load(), 0);
    const QList<QByteArray> expected = HeldRenegotiation::sent();
    if (pauseAgain) {
        // Nothing more is handed on, nor the end told, until the next resume.
        QCOMPARE(client.rec.received(), expected.mid(0, 2));
        QCOMPARE(client.rec.codes(), kConnected);
        HvComPauseReading(client.module, 0);
    }
    QTRY_COMPARE(client.rec.codes().size(), codes.size());
    QCOMPARE(client.rec.codes(), codes);
    QCOMPARE(client.rec.received(), expected);
    QCOMPARE(link.framesAfterTheEnd.load(), 0);
}

void tst_HvComModuleImp::requestsLeaveWhileAFloodIsRead_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("fromCallback");
    QTest::newRow("tls, heartbeats from a thread of their own") << true << false;
    QTest::newRow("tls, requests from the receive callback") << true << true;
    QTest::newRow("plain, heartbeats from a thread of their own") << false << false;
    QTest::newRow("plain, requests from the receive callback") << false << true;
}

// The peer floods the client with large frames, far more than the socket buffers hold, and each frame's callback
// takes a few milliseconds: the socket always has bytes, and libuv would read on for a whole turn. What the client
// sent before one frame's callback ended, from another thread or from that callback, has reached the peer by the
// time the next frame is handed on; the flood arrives whole and in order, and so does every frame sent meanwhile.
void tst_HvComModuleImp::requestsLeaveWhileAFloodIsRead()
{
    QFETCH(bool, tls);
    QFETCH(bool, fromCallback);
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile());
    constexpr int kFlood = 64;
    constexpr int kFloodFrameSize = 256 * 1024; // 16 MiB in all
    const auto floodBody = [](int i) {
        QByteArray body(kFloodFrameSize, char('a' + i % 26));
        body.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        return body;
    };
    std::atomic<int> sent { 0 }; // frames SendData took, in the order of their bodies
    std::mutex sendMutex;
    const auto sendNext = [&] {
        std::lock_guard<std::mutex> lock(sendMutex);
        if (client.send(7000, QByteArray::number(sent.load())) == 1)
            ++sent;
    };
    std::vector<int> sentBefore(kFlood + 1, 0); // sentBefore[i]: frames taken before callback i ended
    int handedOn = 0;
    int lateAt = -1; // the first frame handed on while the peer still missed frames sent before the previous one
    client.onReceive = [&](const tagRecDataMessage &) {
        ++handedOn;
        if (lateAt < 0 && handedOn > 1 && !peer.waitForFrames(sentBefore[handedOn - 1]))
            lateAt = handedOn;
        if (fromCallback)
            sendNext();
        std::this_thread::sleep_for(std::chrono::milliseconds(3)); // a busy handler
        sentBefore[handedOn] = sent;
    };
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    std::atomic<bool> stop { false };
    std::thread heart([&] {
        while (!fromCallback && !stop) {
            sendNext();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto joinHeart = qScopeGuard([&] {
        stop = true;
        heart.join();
    });
    for (int i = 0; i < kFlood; ++i)
        peer.sendFrame(5000 + i, floodBody(i));
    QTRY_COMPARE(client.rec.received().size(), kFlood);
    stop = true;
    joinHeart.dismiss();
    heart.join();
    QVERIFY2(lateAt < 0, qPrintable(QStringLiteral("frame %1 was handed on first").arg(lateAt)));
    QVERIFY(sentBefore[kFlood - 1] >= kFlood - 2);
    const QList<QByteArray> got = client.rec.received();
    for (int i = 0; i < kFlood; ++i)
        QVERIFY2(got.at(i) == floodBody(i), qPrintable(QString::number(i)));
    QVERIFY(peer.waitForFrames(sent));
    const QList<vextest::PeerFrame> frames = peer.frames();
    QCOMPARE(frames.size(), sent.load());
    for (int i = 0; i < frames.size(); ++i)
        QCOMPARE(frames.at(i).body, QByteArray::number(i));
    QCOMPARE(client.rec.codes(), kConnected);
}

void tst_HvComModuleImp::resetMidFloodRefusesWhatFollows_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain: the sender's own write meets the reset") << false;
    QTest::newRow("tls: the loop thread's write meets the reset") << true;
}

// The peer floods 4 KiB replies and resets the connection (SO_LINGER 0) while the loop thread is inside its run of
// reads, held in the first frame's callback with the rest of the flood in the kernel. Orders sent meanwhile: the first
// write that the kernel fails ends the link at once, that send and every later one is refused, and nothing more of
// the old connection is handed on, instead of the link passing for up until the reads are done. On the next
// connection nothing of before goes out again.
void tst_HvComModuleImp::resetMidFloodRefusesWhatFollows()
{
    QFETCH(bool, tls);
    TestPeer peer(tlsOptions(tls));
    Client client(peer.caFile());
    constexpr int kReply = 4096;
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateOpen = false;
    std::atomic<int> replies { 0 };
    std::atomic<int> repliesAfterGate { 0 };
    client.onReceive = [&](const tagRecDataMessage &m) {
        if (m.length != kReply)
            return;
        if (++replies > 1) {
            ++repliesAfterGate;
            return;
        }
        std::unique_lock<std::mutex> lock(gateMutex);
        gateChanged.wait(lock, [&] { return gateOpen; });
    };
    const auto openGate = [&] {
        {
            std::lock_guard<std::mutex> lock(gateMutex);
            gateOpen = true;
        }
        gateChanged.notify_all();
    };
    auto letGo = qScopeGuard(openGate); // before the client is released, however the checks end

    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);
    for (int i = 0; i < 600; ++i)
        peer.sendFrame(5000, QByteArray(kReply, char('a' + i % 26)));
    QTRY_COMPARE(replies.load(), 1);
    peer.closeConnections(true);
    QVERIFY(peer.waitForNoOpenConnections());

    int orders = 0;
    QList<int> handedOver;
    const auto order = [&] {
        const int n = orders++;
        const bool taken = client.send(7000, QByteArray::number(n)) == 1;
        if (taken)
            handedOver << n;
        return taken;
    };
    if (tls) {
        // Over TLS every frame waits for the loop thread, which meets the reset when it writes them.
        for (int i = 0; i < 3; ++i)
            QVERIFY(order());
    } else {
        bool refused = false; // the macro evaluates its condition once more after it held
        QTRY_VERIFY(refused || (refused = !order()));
        QCOMPARE(HvComIsConnected(client.module), 0);
    }
    openGate();
    QTRY_VERIFY(client.rec.codes().size() >= 3);
    QCOMPARE(client.rec.codes().mid(0, 3),
        (QList<int> { HVCOM_NOTIFY_CONNECTED, HVCOM_NOTIFY_SEND_ERROR, HVCOM_NOTIFY_SOCKET_CLOSED }));
    QCOMPARE(repliesAfterGate.load(), 0);
    QVERIFY(!order());

    // Back on a new connection: only what is sent on it arrives there, once.
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes().size(), 4);
    QCOMPARE(client.rec.codes().last(), int(HVCOM_NOTIFY_CONNECTED));
    const int firstAfter = orders;
    for (int i = 0; i < 3; ++i)
        QVERIFY(order());
    QVERIFY(peer.waitForFrame(
        [&](const vextest::PeerFrame &f) { return f.connection == 2 && f.body.toInt() == firstAfter + 2; }));
    QList<int> second;
    for (const vextest::PeerFrame &f : peer.frames()) {
        if (f.connection == 2)
            second << f.body.toInt();
        else
            QVERIFY(handedOver.contains(f.body.toInt())); // nothing refused went out
    }
    QCOMPARE(second, (QList<int> { firstAfter, firstAfter + 1, firstAfter + 2 }));
}

namespace {

// How the end of the connection is met while reading is paused with frames held.
enum class PausedEnd {
    SendMeetsReset, // the peer has reset the connection; the send from the callback that paused meets it
    SenderMeetsReset, // as SendMeetsReset, but a send from another thread meets it before anything is read
    ResetAfterResumedFlight, // the peer resets right after its flight of a resumed later handshake
    FatalAlert, // a later handshake insists on the client's certificate, which the client has none of
    ReleasedWhileHeld, // as SendMeetsReset, and the owner releases the link instead of resuming
};

} // namespace

void tst_HvComModuleImp::endMetWhilePausedFollowsTheHeldFrames_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<int>>("codes");
    const QList<int> sendError { HVCOM_NOTIFY_CONNECTED, HVCOM_NOTIFY_SEND_ERROR, HVCOM_NOTIFY_SOCKET_CLOSED };
    QTest::newRow("plain: the pausing callback's send meets a reset")
        << false << int(PausedEnd::SendMeetsReset) << sendError;
    QTest::newRow("tls: the pausing callback's send meets a reset")
        << true << int(PausedEnd::SendMeetsReset) << sendError;
    // The frames are still in the kernel when the end is met.
    QTest::newRow("plain: another thread's send meets a reset before the frames are read")
        << false << int(PausedEnd::SenderMeetsReset) << sendError;
    QTest::newRow("tls: another thread's send meets a reset before the frames are read")
        << true << int(PausedEnd::SenderMeetsReset) << sendError;
    // The client's last flight, written once the handshake is done, meets the reset.
    QTest::newRow("tls: reset right after the server's flight of a resumed handshake")
        << true << int(PausedEnd::ResetAfterResumedFlight) << sendError;
    QTest::newRow("tls: fatal alert of a handshake that wants a client certificate")
        << true << int(PausedEnd::FatalAlert) << QList<int> { HVCOM_NOTIFY_CONNECTED, HVCOM_NOTIFY_SOCKET_CLOSED };
    QTest::newRow("plain: released while the end waits") << false << int(PausedEnd::ReleasedWhileHeld) << kConnected;
}

// The server's frames wait in the kernel while reading is paused, and the first frame's callback pauses again and
// sends. The end of the connection is met, by a write or by what the client reads for a new handshake, while the
// three frames behind the first wait (or all four, still in the kernel). The link counts as down at once (a send is
// refused), and nothing more is handed on or told before the resume; resumed, every frame comes in order, then the end
// once, with the code it deserves. A new connection carries only what is sent on it. Released instead of resumed, the
// link tells nothing and frees all.
void tst_HvComModuleImp::endMetWhilePausedFollowsTheHeldFrames()
{
    QFETCH(bool, tls);
    QFETCH(int, end);
    QFETCH(QList<int>, codes);
    const auto how = PausedEnd(end);
    const bool renegotiation = how == PausedEnd::ResetAfterResumedFlight || how == PausedEnd::FatalAlert;
    const int objectsBefore = HvComModuleImp::liveObjects();
    const int attemptsBefore = HvComModuleImp::liveAttempts();
    TestPeer::Options options = tlsOptions(tls);
    options.tls12Only = renegotiation;
    std::atomic<int> seen { 0 };
    std::atomic<int> framesAfterTheEnd { 0 };
    TestPeer peer(options);
    Client client(peer.caFile());
    client.onReceive = [&](const tagRecDataMessage &) {
        // Called with the recorder's lock held: its lists are read directly.
        for (const tagNotifyMessage &n : client.rec.notes)
            framesAfterTheEnd += n.type != HVCOM_NOTIFY_CONNECTED;
        if (++seen == 1) {
            HvComPauseReading(client.module, 1);
            client.send(7000, "from the callback that paused");
        }
    };
    auto letGo = qScopeGuard([] { g_gate->letGo(); }); // before the link is released, however the checks end
    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes(), kConnected);

    // Paused first, so that the frames (and the request for a new handshake) wait in the kernel for a single read.
    HvComPauseReading(client.module, 1);
    QTRY_VERIFY(!client.imp()->isReading());
    QList<QByteArray> sent { "first" };
    peer.sendFrame(5999, sent.last());
    if (renegotiation)
        peer.renegotiate(1, how == PausedEnd::FatalAlert);
    for (int i = 0; i < 3; ++i) {
        sent << QByteArray::number(i);
        peer.sendFrame(5000 + i, sent.last());
    }
    // The server runs what it was asked before it takes a frame that came after: once it has this one, the bytes
    // above have left it.
    QCOMPARE(client.send(6999, "mark"), 1);
    QVERIFY(peer.waitForFrames(1));
    if (how == PausedEnd::SendMeetsReset || how == PausedEnd::SenderMeetsReset || how == PausedEnd::ReleasedWhileHeld) {
        peer.closeConnections(true);
        QVERIFY(peer.waitForNoOpenConnections());
    }
    if (how == PausedEnd::SenderMeetsReset) {
        client.send(7003, "from another thread"); // plain: its own write meets the reset; tls: the loop thread's
        QTRY_COMPARE(HvComIsConnected(client.module), 0);
    }
    // Once the request from the first frame's callback waits for the new handshake, the client's hello has gone:
    // the next read is the server's answer.
    if (how == PausedEnd::ResetAfterResumedFlight)
        g_gate->arm("frames wait for it", "[on_read] recv len");
    HvComPauseReading(client.module, 0);
    if (how == PausedEnd::ResetAfterResumedFlight) {
        QVERIFY(g_gate->waitHeld()); // the loop thread has the server's flight and has not taken it in
        peer.closeConnections(true);
        QVERIFY(peer.waitForNoOpenConnections());
        g_gate->letGo();
    }
    QTRY_VERIFY(!HvComIsConnected(client.module) && !client.imp()->isReading()); // the end was met
    QCOMPARE(client.send(7001, "after the end"), 0);
    QTest::qWait(200); // nothing is told before the resume: a short window, as for anything that must not happen
    QCOMPARE(client.rec.codes(), kConnected);
    QCOMPARE(client.rec.received(), sent.mid(0, 1));

    if (how == PausedEnd::ReleasedWhileHeld) {
        client.release();
        QCOMPARE(client.rec.codes(), kConnected);
        QCOMPARE(client.rec.received(), sent.mid(0, 1));
        QVERIFY(HvComModuleImp::liveObjects() <= objectsBefore);
        QVERIFY(HvComModuleImp::liveAttempts() <= attemptsBefore);
        return;
    }
    HvComPauseReading(client.module, 0);
    QTRY_COMPARE(client.rec.codes().size(), codes.size());
    QCOMPARE(client.rec.codes(), codes);
    QCOMPARE(client.rec.received(), sent);
    QCOMPARE(framesAfterTheEnd.load(), 0);

    client.connect(peer.port(), tls);
    QTRY_COMPARE(client.rec.codes().size(), codes.size() + 1);
    QCOMPARE(client.rec.codes().last(), int(HVCOM_NOTIFY_CONNECTED));
    QCOMPARE(client.send(7002, "on the new link"), 1);
    QVERIFY(peer.waitForFrame([](const vextest::PeerFrame &f) { return f.connection == 2; }));
    QList<QByteArray> second;
    for (const vextest::PeerFrame &f : peer.frames()) {
        if (f.connection == 2)
            second << f.body;
    }
    QCOMPARE(second, QList<QByteArray> { "on the new link" });
}

QTEST_GUILESS_MAIN(tst_HvComModuleImp)
#include "tst_HvComModuleImp.moc"
