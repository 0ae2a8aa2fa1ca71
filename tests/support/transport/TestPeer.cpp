#include "TestPeer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace vextest {

QByteArray encodeFrame(
    qint32 type, const QByteArray &body, quint16 flags, const QByteArray &extension, int extLengthField)
{
    QByteArray frame = vexgateway::encodeFrame(type, body, flags, extension);
    if (extLengthField < 0)
        return frame;
    // A lying extension length, with a checksum that still matches the bytes sent.
    uchar *p = reinterpret_cast<uchar *>(frame.data());
    qToBigEndian<quint16>(quint16(extLengthField), p + 18);
    const int covered = frame.size() - 4;
    qToBigEndian<quint32>(quint32(crc32(crc32(0, nullptr, 0), p, uInt(covered))), p + covered);
    return frame;
}

TestCertificates TestCertificates::make(
    const QStringList &dnsNames, const QStringList &ipAddresses, KeyKind serverKey, int validDays)
{
    TestCertificates made;
    static_cast<vexgateway::ServerCertificates &>(made) = vexgateway::ServerCertificates::make(
        QStringLiteral("Vex throw-away test CA"), dnsNames, ipAddresses, serverKey, validDays);
    return made;
}

// What the server reports, kept and counted for the tests; the switches the server asks for.
struct TestPeer::Private : vexgateway::FrameServer::Hooks
{
    Options options;
    QTemporaryDir dir;
    QString caFile;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::atomic<bool> echo { false };
    int acceptedCount = 0;
    int openCount = 0;
    std::set<int> openIds;
    int handshakeTotal = 0;
    int renegotiationTotal = 0;
    int closeNotifyTotal = 0;
    QList<PeerFrame> frames;
    QByteArray received;

    std::atomic<bool> dribble { false };
    std::atomic<bool> holdHandshake { false };

    // trickle(): one byte at a time from a thread of its own.
    std::mutex trickleMutex;
    std::condition_variable trickleWake;
    bool trickleStop = false;
    std::thread trickler;
    std::atomic<int> trickled { 0 };

    void stopTrickle()
    {
        {
            std::lock_guard<std::mutex> lock(trickleMutex);
            trickleStop = true;
        }
        trickleWake.notify_all();
        if (trickler.joinable())
            trickler.join();
        trickleStop = false;
    }

    // Last: its I/O thread, which calls the hooks above, ends first.
    std::unique_ptr<vexgateway::FrameServer> server;

    void accepted(int connection) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++acceptedCount;
        ++openCount;
        openIds.insert(connection);
        changed.notify_all();
    }
    void handshakeCompleted(int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++handshakeTotal;
        changed.notify_all();
    }
    void renegotiated(int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++renegotiationTotal;
        changed.notify_all();
    }
    void closeNotifyReceived(int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++closeNotifyTotal;
        changed.notify_all();
    }
    void closed(int connection) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        --openCount;
        openIds.erase(connection);
        changed.notify_all();
    }
    void plainReceived(int, const char *data, int size) override
    {
        if (!options.keepRecord)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        received.append(data, size);
        changed.notify_all();
    }
    void frameCut(const PeerFrame &frame) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (options.keepRecord)
            frames.append(frame);
        changed.notify_all();
    }
    int writeChunk() const override { return dribble ? 1 : 0; }
    bool holdHandshakes() const override { return holdHandshake; }
};

TestPeer::TestPeer()
    : TestPeer(Options())
{
}

TestPeer::TestPeer(const Options &options)
    : d(std::make_unique<Private>())
{
    d->options = options;
    d->echo = options.echo;
    vexgateway::FrameServer::Options server;
    server.tls = options.tls;
    server.tls12Only = options.tls12Only;
    server.port = options.port;
    server.hooks = d.get();
    if (options.tls) {
        if (!options.certPem.isEmpty()) {
            server.certPem = options.certPem;
            server.keyPem = options.keyPem;
        } else {
            const TestCertificates certs = TestCertificates::make(options.certDnsNames, options.certIpAddresses);
            server.certPem = certs.certPem;
            server.keyPem = certs.keyPem;
            d->caFile = d->dir.filePath(QStringLiteral("test-ca.pem"));
            QFile file(d->caFile);
            if (file.open(QIODevice::WriteOnly))
                file.write(certs.caPem);
            file.close();
        }
    }
    d->server = std::make_unique<vexgateway::FrameServer>(server);
    setFrameHandler(nullptr);
}

TestPeer::~TestPeer()
{
    // No handler runs while the server ends (each setter waits for a call under way): one that sends would find
    // the server half gone.
    d->server->setFrameHandler(nullptr);
    d->server->setCloseHandler(nullptr);
    d->server->setDrainHandler(nullptr);
    d->stopTrickle();
    d->server.reset();
}

void TestPeer::trickle(const QByteArray &bytes, int intervalMs)
{
    d->stopTrickle();
    d->trickled = 0;
    if (bytes.isEmpty())
        return;
    d->trickler = std::thread([this, bytes, intervalMs] {
        for (int i = 0; i < bytes.size(); ++i) {
            std::unique_lock<std::mutex> lock(d->trickleMutex);
            if (d->trickleWake.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return d->trickleStop; }))
                return;
            lock.unlock();
            d->server->sendRaw(bytes.mid(i, 1), 0);
            ++d->trickled;
        }
    });
}

int TestPeer::trickledBytes() const
{
    return d->trickled;
}

bool TestPeer::isListening() const
{
    return d->server->isListening();
}

quint16 TestPeer::port() const
{
    return d->server->port();
}

QString TestPeer::caFile() const
{
    return d->caFile;
}

void TestPeer::stopListening()
{
    d->server->stopListening();
}

bool TestPeer::resumeListening()
{
    return d->server->resumeListening();
}

void TestPeer::setEcho(bool on)
{
    d->echo = on;
}

void TestPeer::setDribble(bool on)
{
    d->dribble = on;
    d->server->poke();
}

void TestPeer::setHoldHandshake(bool on)
{
    d->holdHandshake = on;
    d->server->poke();
}

void TestPeer::setReading(bool on, bool waitTaken)
{
    d->server->setReading(on, waitTaken);
}

// The server's setter waits for a call of the handler it replaces, and so this one does.
void TestPeer::setFrameHandler(FrameHandler handler)
{
    d->server->setFrameHandler([this, handler = std::move(handler)](vexgateway::FrameServer &s, const PeerFrame &f) {
        if (d->echo && f.magicOk)
            s.sendFrame(f.type, f.body, f.flags, f.extension, f.connection);
        if (handler)
            handler(*this, f);
    });
}

void TestPeer::setCloseHandler(CloseHandler handler)
{
    d->server->setCloseHandler(std::move(handler));
}

void TestPeer::setDrainHandler(DrainHandler handler)
{
    d->server->setDrainHandler(std::move(handler));
}

void TestPeer::sendFrame(
    qint32 type, const QByteArray &body, quint16 flags, const QByteArray &extension, int connection)
{
    d->server->sendFrame(type, body, flags, extension, connection);
}

void TestPeer::sendRaw(const QByteArray &bytes, int connection)
{
    d->server->sendRaw(bytes, connection);
}

void TestPeer::renegotiate(int connection, bool requireClientCertificate)
{
    d->server->renegotiate(connection, requireClientCertificate);
}

void TestPeer::closeConnections(bool abort)
{
    d->server->closeConnections(abort);
}

void TestPeer::closeConnection(int connection, bool abort)
{
    d->server->closeConnection(connection, abort);
}

qint64 TestPeer::queuedBytes(int connection) const
{
    return d->server->queuedBytes(connection);
}

int TestPeer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->acceptedCount;
}

int TestPeer::openConnections() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->openCount;
}

QList<int> TestPeer::openConnectionIds() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return QList<int>(d->openIds.cbegin(), d->openIds.cend());
}

int TestPeer::handshakeCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->handshakeTotal;
}

int TestPeer::renegotiationCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->renegotiationTotal;
}

int TestPeer::closeNotifyCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->closeNotifyTotal;
}

QList<PeerFrame> TestPeer::frames() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->frames;
}

QByteArray TestPeer::receivedBytes() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->received;
}

void TestPeer::clearReceived()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->frames.clear();
    d->received.clear();
}

namespace {
template <typename Pred> bool waitFor(std::mutex &mutex, std::condition_variable &cv, int timeoutMs, Pred pred)
{
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}
} // namespace

bool TestPeer::waitForConnections(int count, int timeoutMs) const
{
    return waitFor(d->mutex, d->changed, timeoutMs, [&] { return d->acceptedCount >= count; });
}

bool TestPeer::waitForHandshakes(int count, int timeoutMs) const
{
    return waitFor(d->mutex, d->changed, timeoutMs, [&] { return d->handshakeTotal >= count; });
}

bool TestPeer::waitForFrames(int count, int timeoutMs) const
{
    return waitFor(d->mutex, d->changed, timeoutMs, [&] { return d->frames.size() >= count; });
}

bool TestPeer::waitForFrame(const std::function<bool(const PeerFrame &)> &match, PeerFrame *found, int timeoutMs) const
{
    return waitFor(d->mutex, d->changed, timeoutMs, [&] {
        for (const PeerFrame &frame : d->frames) {
            if (match(frame)) {
                if (found)
                    *found = frame;
                return true;
            }
        }
        return false;
    });
}

bool TestPeer::waitForReceivedBytes(int count, int timeoutMs) const
{
    return waitFor(d->mutex, d->changed, timeoutMs, [&] { return d->received.size() >= count; });
}

bool TestPeer::waitForNoOpenConnections(int timeoutMs) const
{
    return waitFor(d->mutex, d->changed, timeoutMs, [&] { return d->openCount == 0; });
}

quint16 TestPeer::unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace vextest
