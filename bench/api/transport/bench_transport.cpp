// Loopback echo through the transport, each figure beside the same measure taken in the same run with plain
// sockets (TCP_NODELAY) and, for TLS, with OpenSSL's own SSL_write/SSL_read on a raw socket: the round trip of one
// 200-byte frame, and a sliding window of 64 frames of 200 bytes or of 64 KiB in flight (the next frame leaves as
// soon as an echo makes room), plain and TLS. The yardsticks write one frame per call and, as the transport gathers
// what waits to be sent, all the frames there is room for in one call ("batched"). The peer is a raw-socket echo
// server of its own (blocking sockets, one thread), so neither side of the comparison pays for a Qt event loop.
//
// Every ratio is this transport over its yardstick, as the goals are stated: rt_vs_raw_p50/p99 = transport delay /
// raw delay (goal <= 1.5); vs_raw = transport frames per second / raw frames per second (goal >= 1 for 200-byte
// frames, >= 0.9 for 64 KiB), vs_raw_batched the same against the batched raw client; tls_vs_plain = TLS frames per
// second / plain transport frames per second (>= 0.8); tls_vs_openssl(_batched) and rt_vs_openssl_p50/p99 the TLS
// rows against the OpenSSL client.

#include <HvComFrame.h>
#include <HvLogModule.h>
#include <IHvComModule.h>
#include <transport/TestPeer.h>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "BenchLatency.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kInFlight = 64;
constexpr std::size_t kFrameOverhead = 24;

void setNoDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Server certificate and CA of a throw-away authority, shared by every TLS peer of the run.
struct Certificates
{
    Certificates()
    {
        certs = vextest::TestCertificates::make({ QStringLiteral("localhost") }, { QStringLiteral("127.0.0.1") });
        caPath = QFile::encodeName(dir.filePath(QStringLiteral("ca.pem"))).toStdString();
        if (FILE *f = std::fopen(caPath.c_str(), "wb")) {
            std::fwrite(certs.caPem.constData(), 1, std::size_t(certs.caPem.size()), f);
            std::fclose(f);
        }
    }
    static Certificates &get()
    {
        static Certificates instance;
        return instance;
    }
    QTemporaryDir dir; // the run's own, gone with it
    vextest::TestCertificates certs;
    std::string caPath;
};

// Echoes every byte back on the connection it came on. One connection at a time, blocking sockets.
class RawEchoPeer
{
public:
    explicit RawEchoPeer(bool tls)
    {
        if (tls)
            m_ctx = serverContext();
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::listen(m_listen, 4);
        socklen_t length = sizeof(address);
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawEchoPeer()
    {
        m_stopping = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
        SSL_CTX_free(m_ctx);
    }
    int port() const { return m_port; }

private:
    static SSL_CTX *serverContext()
    {
        const vextest::TestCertificates &certs = Certificates::get().certs;
        SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
        BIO *certBio = BIO_new_mem_buf(certs.certPem.constData(), certs.certPem.size());
        X509 *cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        BIO *keyBio = BIO_new_mem_buf(certs.keyPem.constData(), certs.keyPem.size());
        EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        SSL_CTX_use_certificate(ctx, cert);
        SSL_CTX_use_PrivateKey(ctx, key);
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(certBio);
        BIO_free(keyBio);
        return ctx;
    }
    void serve()
    {
        std::vector<char> buffer(256 * 1024);
        while (!m_stopping) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            setNoDelay(fd);
            SSL *ssl = nullptr;
            if (m_ctx) {
                ssl = SSL_new(m_ctx);
                SSL_set_fd(ssl, fd);
                // Whole socket reads, as the plain peer does, instead of two reads per record.
                SSL_set_read_ahead(ssl, 1);
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    ::close(fd);
                    continue;
                }
            }
            for (;;) {
                if (ssl) {
                    // Everything already decrypted goes back in one call, as the plain peer echoes a whole read.
                    int n = SSL_read(ssl, buffer.data(), int(buffer.size()));
                    if (n <= 0)
                        break;
                    while (SSL_has_pending(ssl) && std::size_t(n) < buffer.size()) {
                        const int more = SSL_read(ssl, buffer.data() + n, int(buffer.size()) - n);
                        if (more <= 0)
                            break;
                        n += more;
                    }
                    if (SSL_write(ssl, buffer.data(), n) != n)
                        break;
                } else {
                    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
                    if (n <= 0 || !writeAll(fd, buffer.data(), std::size_t(n)))
                        break;
                }
            }
            SSL_free(ssl);
            ::close(fd);
        }
    }

    SSL_CTX *m_ctx = nullptr;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
};

// A connected transport whose echoes are counted.
class EchoClient
{
public:
    EchoClient(int port, bool tls)
    {
        m_module = NewHvComObj();
        tagHvComSettings settings {};
        std::strncpy(settings.caFile, Certificates::get().caPath.c_str(), sizeof(settings.caFile) - 1);
        HvComSetSettings(m_module, &settings);
        m_module->Init(
            [this](const tagRecDataMessage &) {
                const auto now = Clock::now();
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lastReceived = now;
                if (++m_received >= m_wanted)
                    m_changed.notify_all();
            },
            [this](const tagNotifyMessage &n) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_connected = n.type == HVCOM_NOTIFY_CONNECTED;
                m_changed.notify_all();
            });
        tagServerAddress address {};
        std::strcpy(address.host, "127.0.0.1");
        address.port = port;
        m_module->Connect(&address, false, tls);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_connected; });
    }
    ~EchoClient() { FreeHvComObj(m_module); }

    bool connected()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connected;
    }
    // Sends `frames` frames, each as soon as fewer than kInFlight sent ones are unanswered; false when an echo
    // did not come in time.
    bool sendInWindow(std::vector<char> &body, std::uint64_t frames)
    {
        for (std::uint64_t i = 0; i < frames; ++i) {
            if (m_sent >= kInFlight && !waitFor(m_sent - kInFlight + 1))
                return false;
            send(body);
        }
        return true;
    }
    std::uint64_t sent() const { return m_sent; }
    void send(std::vector<char> &body)
    {
        ++m_sent;
        tagSendDataMessage record {};
        record.type = 3005;
        record.flags = 2;
        record.body = body.data();
        record.bodyLength = static_cast<int32_t>(body.size());
        m_module->SendData(&record, 0);
    }
    bool waitFor(std::uint64_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wanted = count;
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_received >= count; });
    }
    std::uint64_t received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // When the receive callback last ran: where a client's code gets the frame.
    Clock::time_point lastReceived()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastReceived;
    }

private:
    IHvComModule *m_module = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_connected = false;
    std::uint64_t m_received = 0;
    std::uint64_t m_wanted = ~std::uint64_t(0);
    std::uint64_t m_sent = 0; // this thread's
    Clock::time_point m_lastReceived;
};

// The same frames over a plain blocking socket: one write call per frame, a reader thread counting echoes.
class RawClient
{
public:
    RawClient(int port, std::size_t bodySize)
        : m_frame(vextest::encodeFrame(3005, QByteArray(int(bodySize), 'x'), 2))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        setNoDelay(m_fd);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(port));
        m_ok = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    }
    ~RawClient()
    {
        stopReader();
        ::close(m_fd);
    }
    bool ok() const { return m_ok; }

    // One frame out, its echo back, on this thread; microseconds.
    double roundTrip()
    {
        std::vector<char> back(std::size_t(m_frame.size()));
        const auto start = Clock::now();
        if (!writeAll(m_fd, m_frame.constData(), std::size_t(m_frame.size()))
            || !readAll(m_fd, back.data(), back.size()))
            return -1;
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }

    // Seconds for `frames` frames through a sliding window of kInFlight and all echoes read back: the next frame
    // is written as soon as an echo makes room, one per call, or, with `batched`, all there is room for in one
    // call, as a transport that gathers what waits does.
    double window(std::uint64_t frames, bool batched = false)
    {
        startReader();
        const std::uint64_t frameSize = std::uint64_t(m_frame.size());
        const QByteArray frames64 = m_frame.repeated(kInFlight);
        const auto start = Clock::now();
        std::uint64_t sent = 0;
        while (sent < frames) {
            std::uint64_t room = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Room once the echo of the frame kInFlight back has come.
                m_wanted = sent >= kInFlight ? (sent - kInFlight + 1) * frameSize : 0;
                if (!m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_bytes >= m_wanted; }))
                    return -1;
                room = kInFlight - (sent - m_bytes / frameSize);
            }
            const std::uint64_t n = std::min(batched ? room : 1, frames - sent);
            if (!writeAll(m_fd, frames64.constData(), std::size_t(n * frameSize)))
                return -1;
            sent += n;
        }
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wanted = frames * frameSize;
            if (!m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_bytes >= m_wanted; }))
                return -1;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stopReader();
        return seconds;
    }

private:
    void startReader()
    {
        m_bytes = 0;
        m_reader = std::thread([this] {
            std::vector<char> buffer(256 * 1024);
            for (;;) {
                const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    return;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_bytes += std::uint64_t(n);
                if (m_bytes >= m_wanted)
                    m_changed.notify_all();
                if (m_stop && m_bytes >= m_wanted)
                    return;
            }
        });
    }
    void stopReader()
    {
        if (!m_reader.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        ::shutdown(m_fd, SHUT_RD);
        m_reader.join();
    }

    QByteArray m_frame;
    int m_fd = -1;
    bool m_ok = false;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_wanted = ~std::uint64_t(0);
    bool m_stop = false;
};

// The same frames through OpenSSL's own client on a raw socket, one thread driving both directions with poll() as
// an SSL object serves one thread at a time; the socket is non-blocking after the handshake, so that a full send
// buffer never keeps the echoes unread.
class OpenSslClient
{
public:
    OpenSslClient(int port, std::size_t bodySize)
        : m_frame(vextest::encodeFrame(3005, QByteArray(int(bodySize), 'x'), 2))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        setNoDelay(m_fd);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(port));
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
            return;
        m_ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(m_ctx, Certificates::get().caPath.c_str(), nullptr);
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
        m_ssl = SSL_new(m_ctx);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), "127.0.0.1");
        SSL_set_fd(m_ssl, m_fd);
        SSL_set_read_ahead(m_ssl, 1);
        m_ok = SSL_connect(m_ssl) == 1;
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~OpenSslClient()
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_ctx);
        ::close(m_fd);
    }
    bool ok() const { return m_ok; }

    // As RawClient::window; seconds, or -1 when the connection failed.
    double window(std::uint64_t frames, bool batched = false)
    {
        const std::uint64_t frameSize = std::uint64_t(m_frame.size());
        const QByteArray frames64 = m_frame.repeated(kInFlight);
        std::vector<char> buffer(256 * 1024);
        std::uint64_t sent = 0;
        std::uint64_t readBytes = 0;
        std::size_t outLength = 0; // of the write under way, retried with the same buffer until it is taken
        const auto start = Clock::now();
        while (readBytes < frames * frameSize) {
            if (outLength == 0 && sent < frames) {
                const std::uint64_t room = kInFlight - (sent - readBytes / frameSize);
                const std::uint64_t n = std::min(batched ? room : std::min<std::uint64_t>(room, 1), frames - sent);
                outLength = std::size_t(n * frameSize);
                sent += n;
            }
            bool moved = false;
            short wanted = POLLIN;
            if (outLength > 0) {
                const int n = SSL_write(m_ssl, frames64.constData(), int(outLength));
                if (n > 0) {
                    outLength = 0;
                    moved = true;
                } else if (!retry(n, wanted)) {
                    return -1;
                }
            }
            const int n = SSL_read(m_ssl, buffer.data(), int(buffer.size()));
            if (n > 0) {
                readBytes += std::uint64_t(n);
                moved = true;
            } else if (!retry(n, wanted)) {
                return -1;
            }
            if (!moved) {
                pollfd p { m_fd, short(wanted | (outLength > 0 ? POLLOUT : 0)), 0 };
                if (::poll(&p, 1, 30000) <= 0)
                    return -1;
            }
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    // True when the call only has to be tried again once the socket is ready; adds what it waits for.
    bool retry(int result, short &wanted) const
    {
        const int error = SSL_get_error(m_ssl, result);
        if (error == SSL_ERROR_WANT_READ)
            return true;
        if (error == SSL_ERROR_WANT_WRITE) {
            wanted |= POLLOUT;
            return true;
        }
        return false;
    }

    QByteArray m_frame;
    int m_fd = -1;
    SSL_CTX *m_ctx = nullptr;
    SSL *m_ssl = nullptr;
    bool m_ok = false;
};

// Seconds for `frames` frames through the transport's sliding window; negative when echoes went missing.
double transportWindow(EchoClient &client, std::size_t bodySize, std::uint64_t frames)
{
    std::vector<char> body(bodySize, 'x');
    const auto start = Clock::now();
    if (!client.sendInWindow(body, frames) || !client.waitFor(client.sent()))
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void setThroughput(benchmark::State &state, const char *name, double frames, double seconds, std::size_t bodySize)
{
    state.counters[std::string(name) + "_frames_s"] = frames / seconds;
    state.counters[std::string(name) + "_MB_s"] = frames * double(bodySize + kFrameOverhead) / seconds / 1e6;
}

// kInFlight frames per iteration into the transport's sliding window, which stays full across iterations; then
// the same number through raw sockets (plain) or through the plain transport and the OpenSSL client (TLS), each on
// a connection of its own to a fresh echo peer.
void BM_EchoThroughput(benchmark::State &state)
{
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    const bool tls = state.range(1) != 0;
    RawEchoPeer peer(tls);
    double transportSeconds = 0;
    std::uint64_t frames = 0;
    {
        EchoClient client(peer.port(), tls);
        if (!client.connected()) {
            state.SkipWithError("not connected");
            return;
        }
        std::vector<char> body(bodySize, 'x');
        const auto start = Clock::now();
        for (auto _ : state) {
            if (!client.sendInWindow(body, kInFlight)) {
                state.SkipWithError("echo lost");
                return;
            }
        }
        if (!client.waitFor(client.sent())) {
            state.SkipWithError("echo lost");
            return;
        }
        transportSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        frames = client.sent();
    }
    setThroughput(state, tls ? "tls" : "transport", double(frames), transportSeconds, bodySize);
    if (tls) {
        double plainSeconds = -1;
        {
            RawEchoPeer plainPeer(false);
            EchoClient plain(plainPeer.port(), false);
            plainSeconds = plain.connected() ? transportWindow(plain, bodySize, frames) : -1;
        }
        // Closed before the next client: the peer serves one connection at a time.
        double opensslSeconds = -1;
        {
            OpenSslClient openssl(peer.port(), bodySize);
            opensslSeconds = openssl.ok() ? openssl.window(frames) : -1;
        }
        OpenSslClient opensslBatched(peer.port(), bodySize);
        const double opensslBatchedSeconds = opensslBatched.ok() ? opensslBatched.window(frames, true) : -1;
        if (plainSeconds <= 0 || opensslSeconds <= 0 || opensslBatchedSeconds <= 0) {
            state.SkipWithError("plain transport or OpenSSL echo lost");
            return;
        }
        setThroughput(state, "transport", double(frames), plainSeconds, bodySize);
        setThroughput(state, "openssl", double(frames), opensslSeconds, bodySize);
        setThroughput(state, "openssl_batched", double(frames), opensslBatchedSeconds, bodySize);
        // Same frame count on every side, so each rate ratio is the inverse ratio of the times.
        state.counters["tls_vs_plain"] = plainSeconds / transportSeconds;
        state.counters["tls_vs_openssl"] = opensslSeconds / transportSeconds;
        state.counters["tls_vs_openssl_batched"] = opensslBatchedSeconds / transportSeconds;
        state.SetLabel("tls");
        return;
    }
    double rawSeconds = -1;
    {
        RawClient raw(peer.port(), bodySize);
        rawSeconds = raw.ok() ? raw.window(frames) : -1;
    }
    if (rawSeconds <= 0) {
        state.SkipWithError("raw echo lost");
        return;
    }
    setThroughput(state, "raw", double(frames), rawSeconds, bodySize);
    state.counters["vs_raw"] = rawSeconds / transportSeconds;
    RawClient rawBatched(peer.port(), bodySize);
    const double batchedSeconds = rawBatched.ok() ? rawBatched.window(frames, true) : -1;
    if (batchedSeconds <= 0) {
        state.SkipWithError("raw batched echo lost");
        return;
    }
    setThroughput(state, "raw_batched", double(frames), batchedSeconds, bodySize);
    state.counters["vs_raw_batched"] = batchedSeconds / transportSeconds;
    state.SetLabel("plain");
}

// One 200-byte frame at a time: from SendData to the receive callback that gets the echo, then from write to the
// return of recv on a raw socket (plain) or of SSL_read on the OpenSSL client's (TLS).
void BM_RoundTrip200(benchmark::State &state)
{
    const bool tls = state.range(0) != 0;
    RawEchoPeer peer(tls);
    std::vector<double> micros;
    {
        EchoClient client(peer.port(), tls);
        if (!client.connected()) {
            state.SkipWithError("not connected");
            return;
        }
        std::vector<char> body(200, 'r');
        std::uint64_t expected = client.received();
        for (auto _ : state) {
            const auto start = Clock::now();
            client.send(body);
            if (!client.waitFor(++expected)) {
                state.SkipWithError("echo lost");
                return;
            }
            // Up to the receive callback, as the raw side's figure ends when recv returns on the reading thread;
            // the wake-up of this benchmark thread afterwards is not the transport's.
            micros.push_back(std::chrono::duration<double, std::micro>(client.lastReceived() - start).count());
        }
    }
    const double p50 = vexbench::percentile(micros, 0.50);
    const double p99 = vexbench::percentile(micros, 0.99);
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = p99;
    state.SetLabel(tls ? "tls" : "plain");
    std::vector<double> rawMicros;
    if (tls) {
        OpenSslClient openssl(peer.port(), 200);
        for (std::size_t i = 0; i < micros.size() && openssl.ok(); ++i)
            rawMicros.push_back(openssl.window(1) * 1e6);
    } else {
        RawEchoPeer rawPeer(false);
        RawClient raw(rawPeer.port(), 200);
        for (std::size_t i = 0; i < micros.size() && raw.ok(); ++i)
            rawMicros.push_back(raw.roundTrip());
    }
    if (rawMicros.empty() || *std::min_element(rawMicros.begin(), rawMicros.end()) < 0) {
        state.SkipWithError(tls ? "OpenSSL echo lost" : "raw echo lost");
        return;
    }
    const double rawP50 = vexbench::percentile(rawMicros, 0.50);
    const double rawP99 = vexbench::percentile(rawMicros, 0.99);
    const std::string yardstick = tls ? "openssl" : "raw";
    state.counters[yardstick + "_p50_us"] = rawP50;
    state.counters[yardstick + "_p99_us"] = rawP99;
    state.counters["rt_vs_" + yardstick + "_p50"] = p50 / rawP50;
    state.counters["rt_vs_" + yardstick + "_p99"] = p99 / rawP99;
}

} // namespace

// The checksum of one frame body as the sender computes it (one layer on purpose: the body in memory to its
// CRC-32), beside zlib's crc32_z over the same bytes in the same run: vs_zlib = bytes a second over zlib's.
void BM_FrameCrc32(benchmark::State &state)
{
    const auto length = std::size_t(state.range(0));
    std::vector<char> body(length);
    for (std::size_t i = 0; i < length; ++i)
        body[i] = char(i * 131 + (i >> 7));
    const auto rateOf = [&](auto &&checksum) {
        constexpr int kRounds = 2000;
        std::uint32_t sink = 0;
        const auto start = Clock::now();
        for (int i = 0; i < kRounds; ++i)
            sink ^= checksum();
        benchmark::DoNotOptimize(sink);
        return double(kRounds) * double(length) / std::chrono::duration<double>(Clock::now() - start).count();
    };
    double ours = 0;
    double zlib = 0;
    for (auto _ : state) {
        ours = rateOf([&] { return hvcom::frameCrc32(0, body.data(), length); });
        zlib = rateOf([&] {
            return std::uint32_t(crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(body.data()), length));
        });
    }
    state.counters["MB_per_s"] = ours / 1e6;
    state.counters["zlib_MB_per_s"] = zlib / 1e6;
    state.counters["vs_zlib"] = ours / zlib;
}

// Fixed iteration counts, so that both sides of each comparison move the same number of frames.
BENCHMARK(BM_EchoThroughput)
    ->ArgNames({ "body", "tls" })
    ->Args({ 200, 0 })
    ->Iterations(4000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EchoThroughput)
    ->ArgNames({ "body", "tls" })
    ->Args({ 200, 1 })
    ->Iterations(4000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EchoThroughput)
    ->ArgNames({ "body", "tls" })
    ->Args({ 64 * 1024, 0 })
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EchoThroughput)
    ->ArgNames({ "body", "tls" })
    ->Args({ 64 * 1024, 1 })
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip200)
    ->ArgNames({ "tls" })
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_FrameCrc32)->ArgNames({ "body" })->Arg(200)->Arg(64 * 1024)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    // The run's own log folder unless one is named: two runs at once share nothing.
    QTemporaryDir logDir;
    if (!std::getenv("HVLOG_DIR"))
        setenv("HVLOG_DIR", QFile::encodeName(logDir.path()).constData(), 0);
    // Per-frame trace and info lines would measure the log file, not the transport.
    HvLogModule::getInstance()->logger->set_level(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
