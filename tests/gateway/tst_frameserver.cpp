#include "FrameServer.h"

#include <QScopeGuard>
#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using vexgateway::FrameServer;
using vexgateway::ReceivedFrame;

namespace {

struct CountingHooks : FrameServer::Hooks
{
    std::atomic<int> accepts { 0 };
    std::atomic<int> tooLong { 0 };
    std::atomic<quint64> announced { 0 };
    std::atomic<int> acceptFailures { 0 };
    std::atomic<int> lastError { 0 };
    std::atomic<int> cut { 0 };
    std::atomic<int> closes { 0 };
    void accepted(int) override { ++accepts; }
    void frameCut(const ReceivedFrame &) override { ++cut; }
    void closed(int) override { ++closes; }
    void frameTooLong(int, quint64 size) override
    {
        announced = size;
        ++tooLong;
    }
    void acceptFailed(int error, int) override
    {
        lastError = error;
        ++acceptFailures;
    }
};

// A blocking client socket whose reads give up after a few seconds.
int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval tv { 5, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// True when the server closed the connection (end of stream or reset) before the read timed out.
bool closedByPeer(int fd)
{
    char buffer[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n == 0)
            return true;
        if (n < 0)
            return errno == ECONNRESET;
    }
}

QByteArray headerClaiming(quint32 length)
{
    QByteArray header(12, '\0');
    auto *p = reinterpret_cast<uchar *>(header.data());
    std::memcpy(p, "KPMR", 4);
    qToBigEndian<quint32>(length, p + 4);
    qToBigEndian<qint32>(7, p + 8);
    return header;
}

// Holds a handler inside its call until the test lets it go.
struct Gate
{
    std::mutex mutex;
    std::condition_variable cv;
    bool held = false;
    bool open = false;

    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(vextest::waitBound()), [this] { return held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

} // namespace

class tst_FrameServer : public QObject
{
    Q_OBJECT

private slots:
    void refusesFramesAboveTheCap_data();
    void refusesFramesAboveTheCap();
    void backsOffAndRecoversWhenOutOfDescriptors();
    void clearingAHandlerWaitsForItsCallUnderWay_data();
    void clearingAHandlerWaitsForItsCallUnderWay();
    void handlersReplaceThemselvesWithoutWaiting();
    void refusingKeepsThePort();
};

void tst_FrameServer::refusesFramesAboveTheCap_data()
{
    QTest::addColumn<quint64>("cap");
    QTest::addColumn<quint32>("claimed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a header claiming nearly 4 GiB, default cap") << quint64(0) << quint32(0xFFFFFFF0) << true;
    QTest::newRow("one byte above the default cap") << quint64(0) << quint32(64 * 1024 * 1024 - 15) << true;
    QTest::newRow("one byte above a set cap") << quint64(100) << quint32(85) << true;
    QTest::newRow("exactly the set cap is taken") << quint64(100) << quint32(84) << false;
}

void tst_FrameServer::refusesFramesAboveTheCap()
{
    QFETCH(quint64, cap);
    QFETCH(quint32, claimed);
    QFETCH(bool, refused);

    CountingHooks hooks;
    FrameServer::Options options;
    options.maxFrameSize = cap;
    options.hooks = &hooks;
    FrameServer server(options);
    QVERIFY(server.isListening());
    std::atomic<int> frames { 0 };
    server.setFrameHandler([&](FrameServer &s, const ReceivedFrame &f) {
        ++frames;
        s.sendFrame(f.type, f.body, 0, QByteArray(), f.connection);
    });

    const int fd = connectTo(server.port());
    QVERIFY(fd >= 0);
    if (refused) {
        QVERIFY(sendAll(fd, headerClaiming(claimed)));
        QVERIFY(closedByPeer(fd));
        QCOMPARE(hooks.tooLong.load(), 1);
        QCOMPARE(hooks.announced.load(), quint64(claimed) + 16);
    } else {
        QVERIFY(sendAll(fd, vexgateway::encodeFrame(7, QByteArray(int(claimed) - 8, 'x'))));
        QTRY_COMPARE(frames.load(), 1);
        QCOMPARE(hooks.tooLong.load(), 0);
    }
    ::close(fd);

    // The server goes on serving others.
    const int next = connectTo(server.port());
    QVERIFY(next >= 0);
    QVERIFY(sendAll(next, vexgateway::encodeFrame(9, "ok")));
    QTRY_COMPARE(frames.load(), refused ? 1 : 2);
    ::close(next);
}

void tst_FrameServer::backsOffAndRecoversWhenOutOfDescriptors()
{
    CountingHooks hooks;
    FrameServer::Options options;
    options.hooks = &hooks;
    FrameServer server(options);
    QVERIFY(server.isListening());
    std::atomic<int> frames { 0 };
    server.setFrameHandler([&](FrameServer &, const ReceivedFrame &) { ++frames; });

    rlimit saved {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit lowered = saved;
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);

    // Two clients whose connections wait in the listen queue while every descriptor is taken.
    std::vector<int> clients;
    for (int i = 0; i < 2; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        timeval tv { 5, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        clients.push_back(fd);
    }
    std::vector<int> filler;
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        filler.push_back(fd);
    }
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server.port());
    for (int fd : clients)
        QVERIFY(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0);

    // Each waiting client is refused (it sees the close at once instead of timing out), and the listener does
    // not spin on a queue it cannot take.
    for (int fd : clients)
        QVERIFY(closedByPeer(fd));
    QVERIFY(hooks.acceptFailures.load() >= 1);
    QVERIFY2(hooks.acceptFailures.load() <= 4, qPrintable(QString::number(hooks.acceptFailures.load())));
    QCOMPARE(hooks.lastError.load(), EMFILE);
    QCOMPARE(hooks.accepts.load(), 0);

    for (int fd : filler)
        ::close(fd);
    for (int fd : clients)
        ::close(fd);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);

    // Descriptors free again: a client is served once the pause has run out.
    const int fd = connectTo(server.port());
    QVERIFY(fd >= 0);
    QVERIFY(sendAll(fd, vexgateway::encodeFrame(5, "login")));
    QTRY_COMPARE(frames.load(), 1);
    QCOMPARE(hooks.accepts.load(), 1);
    ::close(fd);
}

void tst_FrameServer::clearingAHandlerWaitsForItsCallUnderWay_data()
{
    QTest::addColumn<bool>("closeHandler");
    QTest::newRow("frame handler, a frame arrives") << false;
    QTest::newRow("close handler, the client closes") << true;
}

// What a handler uses may be freed once clearing it has returned: a call that began with the old handler ends
// before the setter returns.
void tst_FrameServer::clearingAHandlerWaitsForItsCallUnderWay()
{
    QFETCH(bool, closeHandler);

    FrameServer server { FrameServer::Options() };
    Gate gate;
    std::atomic<bool> cleared { false };
    std::atomic<bool> clearedWhileRunning { false };
    const auto held = [&] {
        gate.hold();
        clearedWhileRunning = cleared.load();
    };
    if (closeHandler)
        server.setCloseHandler([&](int) { held(); });
    else
        server.setFrameHandler([&](FrameServer &, const ReceivedFrame &) { held(); });

    const int fd = connectTo(server.port());
    QVERIFY(fd >= 0);
    if (closeHandler)
        ::close(fd);
    else
        QVERIFY(sendAll(fd, vexgateway::encodeFrame(7, "held")));
    QVERIFY(gate.waitHeld());

    std::thread clearer([&] {
        if (closeHandler)
            server.setCloseHandler(nullptr);
        else
            server.setFrameHandler(nullptr);
        cleared = true;
    });
    const auto cleanup = qScopeGuard([&] {
        gate.release();
        clearer.join();
        if (!closeHandler)
            ::close(fd);
    });

    // However long it is given, the setter waits for the call; the handler is then let go and it returns.
    QVERIFY(!QTest::qWaitFor([&] { return cleared.load(); }, 300));
    gate.release();
    QTRY_VERIFY(cleared.load());
    QVERIFY(!clearedWhileRunning.load());
}

// On the I/O thread a setter cannot wait for the call it is made from; it returns at once and the new handler
// takes the next call.
void tst_FrameServer::handlersReplaceThemselvesWithoutWaiting()
{
    CountingHooks hooks;
    FrameServer::Options options;
    options.hooks = &hooks;
    FrameServer server(options);
    std::atomic<int> first { 0 };
    std::atomic<int> second { 0 };
    std::atomic<int> closes { 0 };
    server.setFrameHandler([&](FrameServer &s, const ReceivedFrame &) {
        ++first;
        s.setFrameHandler([&](FrameServer &again, const ReceivedFrame &) {
            ++second;
            again.setFrameHandler(nullptr);
        });
    });
    server.setCloseHandler([&](int) {
        ++closes;
        server.setCloseHandler(nullptr);
    });

    const int fd = connectTo(server.port());
    QVERIFY(fd >= 0);
    QVERIFY(sendAll(
        fd, vexgateway::encodeFrame(1, "a") + vexgateway::encodeFrame(2, "b") + vexgateway::encodeFrame(3, "c")));
    QTRY_COMPARE(hooks.cut.load(), 3);
    QCOMPARE(first.load(), 1);
    QCOMPARE(second.load(), 1);

    const int other = connectTo(server.port());
    QVERIFY(other >= 0);
    ::close(fd);
    ::close(other);
    QTRY_COMPARE(hooks.closes.load(), 2);
    QCOMPARE(closes.load(), 1);
}

// While it refuses connections the server keeps its port: a program that asks for any free port, as another
// test's gateway does, is not given it, and resuming gets the same port back, with or without a connection still
// open from before. A bind without address reuse fails on a port that any socket holds.
void tst_FrameServer::refusingKeepsThePort()
{
    FrameServer server { FrameServer::Options {} };
    const quint16 port = server.port();
    for (const bool connectionOpen : { false, true }) {
        const int open = connectionOpen ? connectTo(port) : -1;
        QCOMPARE(open >= 0, connectionOpen);
        const auto closeOpen = qScopeGuard([open] {
            if (open >= 0)
                ::close(open);
        });
        server.stopListening();
        QVERIFY(!server.isListening());
        QCOMPARE(connectTo(port), -1);
        const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(other >= 0);
        const auto closeOther = qScopeGuard([other] { ::close(other); });
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        QCOMPARE(::bind(other, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), -1);
        QCOMPARE(errno, EADDRINUSE);

        QVERIFY(server.resumeListening());
        QCOMPARE(server.port(), port);
        const int fd = connectTo(port);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
}

QTEST_GUILESS_MAIN(tst_FrameServer)
#include "tst_frameserver.moc"
