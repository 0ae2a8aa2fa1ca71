// Loopback echo through the transport, each figure beside the same measure taken with plain blocking sockets
// (TCP_NODELAY) in the same run, one write per frame and, as the transport gathers its send window, one write per
// window: the round trip of one 200-byte frame, 64 frames of 200 bytes in flight, 64
// frames of 64 KiB in flight, plain and TLS. The peer is a raw-socket echo server of its own (blocking sockets,
// one thread), so neither side of the comparison pays for a Qt event loop.
//
// Every ratio is this transport over its yardstick, as the goals are stated: rt_vs_raw_p50/p99 = transport delay /
// raw delay (goal <= 1.5); vs_raw = transport frames per second / raw frames per second (goal >= 1 for 200-byte
// frames, >= 0.9 for 64 KiB), vs_raw_batched the same against a raw client writing a window per call; tls_vs_plain =
// TLS frames per second / plain transport frames per second (>= 0.8).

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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
    void send(std::vector<char> &body)
    {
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

    // Seconds for `batches` rounds of kInFlight frames and all echoes read back: written one per call, or, with
    // `batched`, the round's frames in one call, as a transport that gathers its send window does.
    double pipelined(int batches, bool batched = false)
    {
        startReader();
        const std::uint64_t perBatch = std::uint64_t(m_frame.size()) * kInFlight;
        const QByteArray window = m_frame.repeated(kInFlight);
        const auto start = Clock::now();
        std::uint64_t expected = 0;
        for (int b = 0; b < batches; ++b) {
            if (batched) {
                writeAll(m_fd, window.constData(), std::size_t(window.size()));
            } else {
                for (int i = 0; i < kInFlight; ++i)
                    writeAll(m_fd, m_frame.constData(), std::size_t(m_frame.size()));
            }
            expected += perBatch;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wanted = expected;
            if (!m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_bytes >= expected; }))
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

// Seconds for `batches` rounds of kInFlight frames through the transport; negative when echoes went missing.
double transportPipelined(EchoClient &client, std::size_t bodySize, int batches)
{
    std::vector<char> body(bodySize, 'x');
    std::uint64_t expected = client.received();
    const auto start = Clock::now();
    for (int b = 0; b < batches; ++b) {
        for (int i = 0; i < kInFlight; ++i)
            client.send(body);
        expected += kInFlight;
        if (!client.waitFor(expected))
            return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void setThroughput(benchmark::State &state, const char *name, double frames, double seconds, std::size_t bodySize)
{
    state.counters[std::string(name) + "_frames_s"] = frames / seconds;
    state.counters[std::string(name) + "_MB_s"] = frames * double(bodySize + kFrameOverhead) / seconds / 1e6;
}

// kInFlight frames per iteration through the transport; then the same number through raw sockets (plain) or
// through the plain transport (TLS), each on a connection of its own to a fresh echo peer.
void BM_EchoThroughput(benchmark::State &state)
{
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    const bool tls = state.range(1) != 0;
    RawEchoPeer peer(tls);
    double transportSeconds = 0;
    std::int64_t batches = 0;
    {
        EchoClient client(peer.port(), tls);
        if (!client.connected()) {
            state.SkipWithError("not connected");
            return;
        }
        for (auto _ : state) {
            const double seconds = transportPipelined(client, bodySize, 1);
            if (seconds < 0) {
                state.SkipWithError("echo lost");
                return;
            }
            transportSeconds += seconds;
            ++batches;
        }
    }
    const double frames = double(batches) * kInFlight;
    setThroughput(state, tls ? "tls" : "transport", frames, transportSeconds, bodySize);
    if (tls) {
        RawEchoPeer plainPeer(false);
        EchoClient plain(plainPeer.port(), false);
        const double plainSeconds = transportPipelined(plain, bodySize, int(batches));
        if (plainSeconds <= 0) {
            state.SkipWithError("plain transport echo lost");
            return;
        }
        setThroughput(state, "transport", frames, plainSeconds, bodySize);
        state.counters["tls_vs_plain"] = plainSeconds / transportSeconds; // TLS rate / plain rate
        state.SetLabel("tls");
        return;
    }
    double rawSeconds = -1;
    {
        // Closed before the next client: the peer serves one connection at a time.
        RawClient raw(peer.port(), bodySize);
        rawSeconds = raw.ok() ? raw.pipelined(int(batches)) : -1;
    }
    if (rawSeconds <= 0) {
        state.SkipWithError("raw echo lost");
        return;
    }
    setThroughput(state, "raw", frames, rawSeconds, bodySize);
    // Same frame count on both sides, so the rate ratio is the inverse ratio of the times.
    state.counters["vs_raw"] = rawSeconds / transportSeconds;
    // The transport gathers what waits into one write; the fair yardstick for that is a raw client that writes
    // each round's frames in one call too.
    RawClient rawBatched(peer.port(), bodySize);
    const double batchedSeconds = rawBatched.ok() ? rawBatched.pipelined(int(batches), true) : -1;
    if (batchedSeconds <= 0) {
        state.SkipWithError("raw batched echo lost");
        return;
    }
    setThroughput(state, "raw_batched", frames, batchedSeconds, bodySize);
    state.counters["vs_raw_batched"] = batchedSeconds / transportSeconds;
    state.SetLabel("plain");
}

// One 200-byte frame at a time: from SendData to the receive callback that gets the echo, then from write to the
// return of recv on a raw socket.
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
    if (tls)
        return; // the raw side has no TLS of its own; the plain row carries the comparison
    RawEchoPeer rawPeer(false);
    RawClient raw(rawPeer.port(), 200);
    std::vector<double> rawMicros;
    for (std::size_t i = 0; i < micros.size() && raw.ok(); ++i)
        rawMicros.push_back(raw.roundTrip());
    if (rawMicros.empty() || *std::min_element(rawMicros.begin(), rawMicros.end()) < 0) {
        state.SkipWithError("raw echo lost");
        return;
    }
    const double rawP50 = vexbench::percentile(rawMicros, 0.50);
    const double rawP99 = vexbench::percentile(rawMicros, 0.99);
    state.counters["raw_p50_us"] = rawP50;
    state.counters["raw_p99_us"] = rawP99;
    state.counters["rt_vs_raw_p50"] = p50 / rawP50;
    state.counters["rt_vs_raw_p99"] = p99 / rawP99;
}

} // namespace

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
