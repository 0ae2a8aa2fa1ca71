#include "FrameServer.h"

#include <QtEndian>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vexgateway {

QByteArray encodeFrame(qint32 type, const QByteArray &body, quint16 flags, const QByteArray &extension)
{
    QByteArray frame(24 + extension.size() + body.size(), '\0');
    uchar *p = reinterpret_cast<uchar *>(frame.data());
    std::memcpy(p, "KPMR", 4);
    qToBigEndian<quint32>(quint32(8 + extension.size() + body.size()), p + 4);
    qToBigEndian<qint32>(type, p + 8);
    qToBigEndian<quint32>(1, p + 12);
    qToBigEndian<quint16>(flags, p + 16);
    qToBigEndian<quint16>(quint16(extension.size()), p + 18);
    std::memcpy(p + 20, extension.constData(), size_t(extension.size()));
    std::memcpy(p + 20 + extension.size(), body.constData(), size_t(body.size()));
    const int covered = 20 + extension.size() + body.size();
    qToBigEndian<quint32>(quint32(crc32(crc32(0, nullptr, 0), p, uInt(covered))), p + covered);
    return frame;
}

namespace {

using Clock = std::chrono::steady_clock;

// Bytes consumed from the front without moving the rest each time (large echoes would go quadratic).
struct ByteQueue
{
    QByteArray data;
    int offset = 0;

    bool isEmpty() const { return offset >= data.size(); }
    int size() const { return data.size() - offset; }
    const char *constData() const { return data.constData() + offset; }
    void append(const char *bytes, int n) { data.append(bytes, n); }
    void append(const QByteArray &bytes) { data.append(bytes); }
    void clear()
    {
        data.clear();
        offset = 0;
    }
    void consume(int n)
    {
        offset += n;
        if (offset >= data.size())
            clear();
        else if (offset > 65536 && offset > data.size() / 2) {
            data.remove(0, offset);
            offset = 0;
        }
    }
};

struct Connection
{
    int id = 0;
    int fd = -1;
    SSL *ssl = nullptr;
    BIO *rbio = nullptr;
    BIO *wbio = nullptr;
    bool handshakeDone = false; // the first handshake
    bool renegotiating = false; // a later handshake is under way
    QByteArray heldIn; // TLS bytes received while the handshake is held
    QByteArray pendingPlain; // plaintext to send once the handshake (the first or a later one) is done
    ByteQueue out; // bytes on their way to the socket
    ByteQueue in; // plaintext not yet cut into frames
    bool closeWhenFlushed = false;
    bool closeNotifySeen = false;
};

// A handler that callers set and the I/O thread calls. Each call is counted under the generation of the handler
// it runs, so that a setter can wait for the calls of the handlers it replaced without waiting for the calls of
// its own (which a busy connection could keep starting).
template <typename Fn> struct Callback
{
    Fn fn;
    quint64 generation = 0;
    std::map<quint64, int> running; // generation -> calls under way
};

} // namespace

struct FrameServer::Private
{
    Options options;
    Hooks noHooks;
    Hooks *hooks = &noHooks;
    SSL_CTX *ctx = nullptr;

    int listenFd = -1;
    // While new connections are refused, a bound socket that does not listen keeps the port: connections to it
    // are refused, and no other program is given the port meanwhile, so taking connections again gets it back.
    int holdFd = -1;
    quint16 port = 0;
    int wakeFd = -1;
    quint64 maxFrameSize = 0;
    // Out of descriptors, accept() fails at once while the listener stays readable: poll it again only after a
    // pause that grows while the shortage lasts. The spare descriptor, given up for a moment, lets the listener
    // refuse the waiting client instead of leaving it to time out.
    int spareFd = -1;
    int acceptPauseMs = 0;
    Clock::time_point acceptPausedUntil {};
    std::thread thread;

    // Shared with callers, under mutex.
    mutable std::mutex mutex;
    std::condition_variable callbackDone;
    bool quit = false;
    std::deque<std::function<void()>> commands;
    bool reading = true;
    // setReading's asks, and the last one the I/O thread has taken in (it reads no more after taking in an off).
    quint64 readingAsked = 0;
    quint64 readingTaken = 0;
    Callback<FrameHandler> frameHandler;
    Callback<CloseHandler> closeHandler;
    Callback<DrainHandler> drainHandler;
    // Bytes handed over for a connection and not yet taken by its socket: those still in the command queue,
    // and those in the connection's own buffers.
    std::map<int, qint64> postedBytes;
    std::map<int, qint64> bufferedBytes;

    // I/O thread only.
    std::map<int, Connection> connections;
    int nextId = 1;
    // Read by every thread: post() and the setters behave differently when called on the I/O thread.
    std::atomic<std::thread::id> ioThread {};
    FrameServer *owner = nullptr;

    bool openListener(quint16 wanted);
    void holdPort();
    void releaseHold();
    void run();
    void wake();
    void post(std::function<void()> command);
    void runCommands();
    void acceptAll();
    bool acceptPaused() const;
    void readFrom(Connection &c);
    void feedTls(Connection &c, const char *data, int size);
    void tryHandshake(Connection &c);
    void releaseHeldHandshakes();
    void readPlain(Connection &c);
    void cutFrames(Connection &c);
    void flushTls(Connection &c, bool write = true);
    void queuePlain(Connection &c, const QByteArray &bytes);
    void writeOut(Connection &c);
    void noteBuffered(const Connection &c);
    void drained(int id);
    void drop(int id, bool abort);
    Connection *target(int id);
    template <typename Fn, typename... Args> void call(Callback<Fn> &callback, Args &&...args);
    template <typename Fn> void set(Callback<Fn> &callback, Fn fn);
};

// Runs on the I/O thread only.
template <typename Fn, typename... Args> void FrameServer::Private::call(Callback<Fn> &callback, Args &&...args)
{
    Fn fn;
    quint64 generation;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!callback.fn)
            return;
        fn = callback.fn;
        generation = callback.generation;
        ++callback.running[generation];
    }
    fn(std::forward<Args>(args)...);
    fn = nullptr; // what the handler holds goes before a waiting setter is told the call is over
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = callback.running.find(generation);
    if (--it->second == 0)
        callback.running.erase(it);
    callbackDone.notify_all();
}

template <typename Fn> void FrameServer::Private::set(Callback<Fn> &callback, Fn fn)
{
    std::unique_lock<std::mutex> lock(mutex);
    std::swap(callback.fn, fn);
    const quint64 generation = ++callback.generation;
    // On the I/O thread a call under way is the caller itself, or one it runs inside: waiting would never end.
    if (std::this_thread::get_id() != ioThread.load()) {
        callbackDone.wait(
            lock, [&] { return callback.running.empty() || callback.running.begin()->first >= generation; });
    }
    lock.unlock();
    fn = nullptr; // the old handler, outside the lock: what it holds may call the server as it goes
}

namespace {

// A socket bound to the loopback address at `port` (0: any free one) with address reuse on, or -1.
int boundSocket(int type, quint16 port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool FrameServer::Private::openListener(quint16 wanted)
{
    listenFd = boundSocket(SOCK_STREAM | SOCK_NONBLOCK, wanted);
    if (listenFd < 0)
        return false;
    if (::listen(listenFd, 16) != 0) {
        ::close(listenFd);
        listenFd = -1;
        return false;
    }
    sockaddr_in addr {};
    socklen_t len = sizeof(addr);
    ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    port = ntohs(addr.sin_port);
    return true;
}

void FrameServer::Private::holdPort()
{
    // Address reuse on both sockets lets the listener bind beside the hold later, which a socket that
    // listens would not allow.
    holdFd = boundSocket(SOCK_STREAM, port);
}

void FrameServer::Private::releaseHold()
{
    if (holdFd >= 0)
        ::close(holdFd);
    holdFd = -1;
}

void FrameServer::Private::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof(one));
}

void FrameServer::Private::post(std::function<void()> command)
{
    if (std::this_thread::get_id() == ioThread.load()) {
        command();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        commands.push_back(std::move(command));
    }
    wake();
}

// Runs what callers asked for so far, in the order they asked.
void FrameServer::Private::runCommands()
{
    std::deque<std::function<void()>> todo;
    {
        std::lock_guard<std::mutex> lock(mutex);
        todo.swap(commands);
    }
    for (auto &command : todo)
        command();
}

Connection *FrameServer::Private::target(int id)
{
    if (id > 0) {
        auto it = connections.find(id);
        return it == connections.end() ? nullptr : &it->second;
    }
    // A client told it is connected may still wait in the listen queue; it is the newest connection all the same.
    if (listenFd >= 0)
        acceptAll();
    return connections.empty() ? nullptr : &connections.rbegin()->second;
}

void FrameServer::Private::run()
{
    ioThread = std::this_thread::get_id();
    for (;;) {
        bool readingNow;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (quit)
                break;
            readingNow = reading;
            if (readingTaken != readingAsked) {
                readingTaken = readingAsked;
                callbackDone.notify_all();
            }
        }
        const bool pacedNow = hooks->writeChunk() > 0;
        runCommands();
        if (!hooks->holdHandshakes())
            releaseHeldHandshakes();
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->second.closeWhenFlushed && it->second.out.isEmpty()) {
                const int id = (it++)->first;
                drop(id, false);
            } else {
                ++it;
            }
        }

        std::vector<pollfd> fds;
        std::vector<int> ids;
        fds.push_back({ wakeFd, POLLIN, 0 });
        ids.push_back(0);
        const bool paused = acceptPaused();
        if (listenFd >= 0 && !paused) {
            fds.push_back({ listenFd, POLLIN, 0 });
            ids.push_back(-1);
        }
        bool pacing = false;
        for (auto &[id, c] : connections) {
            short events = readingNow ? POLLIN : 0;
            if (!c.out.isEmpty()) {
                if (pacedNow)
                    pacing = true;
                else
                    events |= POLLOUT;
            }
            fds.push_back({ c.fd, events, 0 });
            ids.push_back(id);
        }
        int timeout = pacing ? 1 : -1;
        if (listenFd >= 0 && paused) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(acceptPausedUntil - Clock::now()).count();
            const int wait = int(std::max<long long>(1, left + 1));
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        ::poll(fds.data(), fds.size(), timeout);

        if (fds[0].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] ssize_t n = ::read(wakeFd, &value, sizeof(value));
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (ids[i] == -1) {
                if (fds[i].revents & POLLIN)
                    acceptAll();
                continue;
            }
            auto it = connections.find(ids[i]);
            if (it == connections.end())
                continue;
            Connection &c = it->second;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                readFrom(c);
            if (connections.count(ids[i]) && !c.out.isEmpty() && (pacedNow || (fds[i].revents & POLLOUT))) {
                writeOut(c);
                if (c.out.isEmpty())
                    drained(ids[i]);
            }
        }
    }
    std::vector<int> ids;
    for (auto &entry : connections)
        ids.push_back(entry.first);
    for (int id : ids)
        drop(id, false);
}

bool FrameServer::Private::acceptPaused() const
{
    return acceptPauseMs > 0 && Clock::now() < acceptPausedUntil;
}

void FrameServer::Private::acceptAll()
{
    if (acceptPaused())
        return;
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                if (spareFd >= 0) {
                    ::close(spareFd);
                    const int refused = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (refused >= 0)
                        ::close(refused);
                    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                }
                acceptPauseMs = acceptPauseMs == 0 ? 50 : std::min(acceptPauseMs * 2, 1000);
                acceptPausedUntil = Clock::now() + std::chrono::milliseconds(acceptPauseMs);
                hooks->acceptFailed(error, acceptPauseMs);
            } else if (error == EINTR || error == ECONNABORTED || error == EPROTO) {
                continue;
            }
            return;
        }
        acceptPauseMs = 0;
        if (spareFd < 0)
            spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        Connection c;
        c.id = nextId++;
        c.fd = fd;
        if (ctx) {
            c.ssl = SSL_new(ctx);
            c.rbio = BIO_new(BIO_s_mem());
            c.wbio = BIO_new(BIO_s_mem());
            SSL_set_bio(c.ssl, c.rbio, c.wbio);
            SSL_set_accept_state(c.ssl);
        }
        const int id = c.id;
        connections.emplace(id, std::move(c));
        hooks->accepted(id);
    }
}

void FrameServer::Private::readFrom(Connection &c)
{
    char buffer[65536];
    const int id = c.id;
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            if (c.ssl)
                feedTls(c, buffer, int(n));
            else {
                c.in.append(buffer, int(n));
                hooks->plainReceived(id, buffer, int(n));
                cutFrames(c);
            }
            if (!connections.count(id))
                return;
            // A sender that keeps pace would otherwise keep this loop reading long after reading was turned off,
            // and its socket would never back up.
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!reading)
                    return;
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0 && errno == EINTR)
            continue;
        drop(id, false); // end of stream or error
        return;
    }
}

void FrameServer::Private::feedTls(Connection &c, const char *data, int size)
{
    if (!c.handshakeDone && hooks->holdHandshakes()) {
        c.heldIn.append(data, size);
        return;
    }
    if (!c.heldIn.isEmpty()) {
        BIO_write(c.rbio, c.heldIn.constData(), c.heldIn.size());
        c.heldIn.clear();
    }
    if (size > 0)
        BIO_write(c.rbio, data, size);
    if (!c.handshakeDone)
        tryHandshake(c);
    if (c.handshakeDone)
        readPlain(c);
}

void FrameServer::Private::tryHandshake(Connection &c)
{
    const int ret = SSL_do_handshake(c.ssl);
    // Held back when the handshake completes, so that waiting data leaves in the same write as its last flight.
    flushTls(c, ret != 1 || c.pendingPlain.isEmpty());
    if (ret == 1) {
        c.handshakeDone = true;
        hooks->handshakeCompleted(c.id);
        if (!c.pendingPlain.isEmpty()) {
            const QByteArray pending = c.pendingPlain;
            c.pendingPlain.clear();
            queuePlain(c, pending);
        }
        return;
    }
    const int error = SSL_get_error(c.ssl, ret);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
        ERR_clear_error();
        c.closeWhenFlushed = true; // the alert goes out first
    }
}

void FrameServer::Private::readPlain(Connection &c)
{
    char buffer[16384];
    for (;;) {
        const int n = SSL_read(c.ssl, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        c.in.append(buffer, n);
        hooks->plainReceived(c.id, buffer, n);
    }
    if ((SSL_get_shutdown(c.ssl) & SSL_RECEIVED_SHUTDOWN) && !c.closeNotifySeen) {
        c.closeNotifySeen = true;
        hooks->closeNotifyReceived(c.id);
    }
    ERR_clear_error();
    // A renegotiation runs in SSL_read, from the client's hello to its last flight.
    if (SSL_in_init(c.ssl)) {
        c.renegotiating = true;
    } else {
        if (c.renegotiating) {
            c.renegotiating = false;
            hooks->renegotiated(c.id);
        }
        if (!c.pendingPlain.isEmpty()) {
            const QByteArray pending = c.pendingPlain;
            c.pendingPlain.clear();
            queuePlain(c, pending);
        }
    }
    flushTls(c);
    cutFrames(c);
}

void FrameServer::Private::cutFrames(Connection &c)
{
    const int id = c.id;
    while (c.in.size() >= 8) {
        const auto *p = reinterpret_cast<const uchar *>(c.in.constData());
        const quint64 total = quint64(qFromBigEndian<quint32>(p + 4)) + 16;
        if (total > maxFrameSize) {
            hooks->frameTooLong(id, total);
            drop(id, true);
            return;
        }
        if (c.in.size() < 12 || quint64(c.in.size()) < total)
            return;
        ReceivedFrame f;
        f.connection = id;
        f.raw = QByteArray(c.in.constData(), int(total));
        c.in.consume(int(total));
        p = reinterpret_cast<const uchar *>(f.raw.constData());
        f.magicOk = std::memcmp(p, "KPMR", 4) == 0;
        f.length = qFromBigEndian<quint32>(p + 4);
        f.type = qFromBigEndian<qint32>(p + 8);
        f.version = qFromBigEndian<quint32>(p + 12);
        if (total >= 24) {
            f.flags = qFromBigEndian<quint16>(p + 16);
            f.extLength = qFromBigEndian<quint16>(p + 18);
            const int ext = f.extLength == 0xFFFF ? 0 : f.extLength;
            if (20 + ext <= int(total) - 4) {
                f.extension = f.raw.mid(20, ext);
                f.body = f.raw.mid(20 + ext, int(total) - 24 - ext);
            }
            const quint32 crc = quint32(crc32(crc32(0, nullptr, 0), p, uInt(total - 4)));
            f.checksumOk = crc == qFromBigEndian<quint32>(p + total - 4);
        }
        // What a caller asked to send before this frame arrived goes out before the frame's answer: the
        // caller's request may sit in the queue while the frame's bytes are read in the same wake-up.
        runCommands();
        hooks->frameCut(f);
        if (!connections.count(id))
            return;
        call(frameHandler, *owner, f);
        if (!connections.count(id))
            return;
    }
}

void FrameServer::Private::flushTls(Connection &c, bool write)
{
    char buffer[16384];
    int n;
    while ((n = BIO_read(c.wbio, buffer, sizeof(buffer))) > 0)
        c.out.append(buffer, n);
    if (write)
        writeOut(c);
    else
        noteBuffered(c);
}

void FrameServer::Private::queuePlain(Connection &c, const QByteArray &bytes)
{
    if (!c.ssl) {
        c.out.append(bytes);
        writeOut(c);
        return;
    }
    // During a handshake SSL_write would fail (and drop the bytes) until the client's next flight is read: the
    // bytes wait for the end of it, behind any that wait already.
    if (!c.handshakeDone || SSL_in_init(c.ssl) || !c.pendingPlain.isEmpty()) {
        c.pendingPlain.append(bytes);
        noteBuffered(c);
        return;
    }
    if (!bytes.isEmpty() && SSL_write(c.ssl, bytes.constData(), bytes.size()) <= 0)
        ERR_clear_error();
    flushTls(c);
}

void FrameServer::Private::writeOut(Connection &c)
{
    const int limit = hooks->writeChunk();
    while (!c.out.isEmpty()) {
        const int chunk = limit > 0 ? std::min(limit, c.out.size()) : c.out.size();
        const ssize_t n = ::send(c.fd, c.out.constData(), size_t(chunk), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                c.out.clear(); // the reader will see the error
            break;
        }
        c.out.consume(int(n));
        if (limit > 0)
            break; // one chunk per turn of the loop
    }
    noteBuffered(c);
}

// A connection whose socket had been full took all that waited for it.
void FrameServer::Private::drained(int id)
{
    call(drainHandler, id);
}

void FrameServer::Private::noteBuffered(const Connection &c)
{
    std::lock_guard<std::mutex> lock(mutex);
    bufferedBytes[c.id] = qint64(c.out.size()) + c.pendingPlain.size();
}

void FrameServer::Private::drop(int id, bool abort)
{
    auto it = connections.find(id);
    if (it == connections.end())
        return;
    Connection &c = it->second;
    if (abort) {
        linger l { 1, 0 };
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    ::close(c.fd);
    if (c.ssl)
        SSL_free(c.ssl);
    connections.erase(it);
    {
        std::lock_guard<std::mutex> lock(mutex);
        bufferedBytes.erase(id);
    }
    hooks->closed(id);
    call(closeHandler, id);
}

// Feeds the handshakes held back while the hooks held them.
void FrameServer::Private::releaseHeldHandshakes()
{
    std::vector<int> held;
    for (auto &entry : connections) {
        const Connection &c = entry.second;
        if (c.ssl && !c.handshakeDone && !c.heldIn.isEmpty())
            held.push_back(entry.first);
    }
    for (int id : held) {
        auto it = connections.find(id);
        if (it != connections.end())
            feedTls(it->second, nullptr, 0);
    }
}

// ---- public ---------------------------------------------------------------------------------------------------

FrameServer::FrameServer(const Options &options)
    : d(std::make_unique<Private>())
{
    d->options = options;
    d->owner = this;
    if (options.hooks)
        d->hooks = options.hooks;
    if (options.tls) {
        d->ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_min_proto_version(d->ctx, TLS1_2_VERSION);
        if (options.tls12Only)
            SSL_CTX_set_max_proto_version(d->ctx, TLS1_2_VERSION);
        BIO *certBio = BIO_new_mem_buf(options.certPem.constData(), options.certPem.size());
        X509 *cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        BIO *keyBio = BIO_new_mem_buf(options.keyPem.constData(), options.keyPem.size());
        EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        SSL_CTX_use_certificate(d->ctx, cert);
        SSL_CTX_use_PrivateKey(d->ctx, key);
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(certBio);
        BIO_free(keyBio);
    }
    d->maxFrameSize = options.maxFrameSize ? options.maxFrameSize : 64ull * 1024 * 1024;
    d->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    d->spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    d->openListener(options.port);
    d->thread = std::thread([this] { d->run(); });
}

FrameServer::~FrameServer()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->quit = true;
    }
    d->wake();
    d->thread.join();
    if (d->listenFd >= 0)
        ::close(d->listenFd);
    d->releaseHold();
    ::close(d->wakeFd);
    if (d->spareFd >= 0)
        ::close(d->spareFd);
    if (d->ctx)
        SSL_CTX_free(d->ctx);
}

bool FrameServer::isListening() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->listenFd >= 0;
}

quint16 FrameServer::port() const
{
    return d->port;
}

void FrameServer::stopListening()
{
    std::mutex done;
    std::condition_variable cv;
    bool finished = false;
    d->post([&] {
        if (d->listenFd >= 0) {
            std::lock_guard<std::mutex> lock(d->mutex);
            ::close(d->listenFd);
            d->listenFd = -1;
            d->holdPort();
        }
        std::lock_guard<std::mutex> lock(done);
        finished = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(done);
    cv.wait(lock, [&] { return finished; });
}

bool FrameServer::resumeListening()
{
    std::mutex done;
    std::condition_variable cv;
    bool finished = false;
    bool ok = false;
    d->post([&] {
        if (d->listenFd < 0) {
            std::lock_guard<std::mutex> lock(d->mutex);
            ok = d->openListener(d->port);
            if (ok)
                d->releaseHold();
        } else {
            ok = true;
        }
        std::lock_guard<std::mutex> lock(done);
        finished = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(done);
    cv.wait(lock, [&] { return finished; });
    return ok;
}

void FrameServer::setReading(bool on, bool waitTaken)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->reading = on;
    const quint64 asked = ++d->readingAsked;
    lock.unlock();
    d->wake();
    // With waitTaken, returns once the I/O thread took it in: what a caller sends after stopping the reading is
    // then never read. Not by default: a caller may hold the I/O thread in a handler meanwhile.
    if (!waitTaken || std::this_thread::get_id() == d->ioThread.load())
        return;
    lock.lock();
    d->callbackDone.wait(lock, [&] { return d->quit || d->readingTaken >= asked; });
}

void FrameServer::setFrameHandler(FrameHandler handler)
{
    d->set(d->frameHandler, std::move(handler));
}

void FrameServer::setCloseHandler(CloseHandler handler)
{
    d->set(d->closeHandler, std::move(handler));
}

void FrameServer::sendFrame(
    qint32 type, const QByteArray &body, quint16 flags, const QByteArray &extension, int connection)
{
    sendRaw(encodeFrame(type, body, flags, extension), connection);
}

void FrameServer::sendRaw(const QByteArray &bytes, int connection)
{
    if (connection > 0) {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->postedBytes[connection] += bytes.size();
    }
    d->post([this, bytes, connection] {
        if (connection > 0) {
            std::lock_guard<std::mutex> lock(d->mutex);
            if ((d->postedBytes[connection] -= bytes.size()) <= 0)
                d->postedBytes.erase(connection);
        }
        if (Connection *c = d->target(connection))
            d->queuePlain(*c, bytes);
    });
}

qint64 FrameServer::queuedBytes(int connection) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto posted = d->postedBytes.find(connection);
    const auto buffered = d->bufferedBytes.find(connection);
    return (posted == d->postedBytes.end() ? 0 : posted->second)
        + (buffered == d->bufferedBytes.end() ? 0 : buffered->second);
}

void FrameServer::setDrainHandler(DrainHandler handler)
{
    d->set(d->drainHandler, std::move(handler));
}

void FrameServer::closeConnection(int connection, bool abort)
{
    d->post([this, connection, abort] {
        auto it = d->connections.find(connection);
        if (it == d->connections.end())
            return;
        if (abort)
            d->drop(connection, true);
        else
            it->second.closeWhenFlushed = true;
    });
}

void FrameServer::renegotiate(int connection, bool requireClientCertificate)
{
    d->post([this, connection, requireClientCertificate] {
        Connection *c = d->target(connection);
        if (!c || !c->ssl || !c->handshakeDone)
            return;
        if (requireClientCertificate) {
            SSL_set_options(c->ssl, SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
            SSL_set_verify(c->ssl, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        }
        if (SSL_renegotiate(c->ssl) == 1)
            SSL_do_handshake(c->ssl);
        ERR_clear_error();
        d->flushTls(*c);
    });
}

void FrameServer::closeConnections(bool abort)
{
    d->post([this, abort] {
        std::vector<int> ids;
        for (auto &entry : d->connections)
            ids.push_back(entry.first);
        for (int id : ids) {
            if (abort)
                d->drop(id, true);
            else
                d->connections[id].closeWhenFlushed = true;
        }
    });
}

void FrameServer::poke()
{
    d->wake();
}

} // namespace vexgateway
