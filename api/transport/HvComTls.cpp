// TLS over memory buffers: OpenSSL reads from and writes to memory BIOs, the loop thread moves the bytes.

#include "HvComAttempt.h"
#include "HvComModuleImp.h"

#include <HvLogModule.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace {

// A full TLS record: smaller pieces would each pay a record's header, MAC and write.
constexpr int kTlsPieceSize = 16384;
constexpr int kTlsReadSize = 16384;
// Records go to the socket in writes of about this size while a batch is being encrypted.
constexpr std::size_t kTlsFlushThreshold = 64 * 1024;

spdlog::logger &logger()
{
    return *HvLogModule::getInstance()->logger;
}

// SSL_get_error reads the thread's error queue, so it tells the outcome of a call only if the queue was empty
// before it: a receive callback on this thread, or an earlier call, may have left entries there. A look costs far
// less than a clear, and the queue is nearly always empty.
void emptyErrorQueue()
{
    if (ERR_peek_error() != 0)
        ERR_clear_error();
}

std::string lastSslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (!code)
        return "no detail";
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

} // namespace

// Loop thread. Attempts of one object never overlap, so the context made by one is seen by the later ones (their
// threads start after its thread was joined), and Release frees it only once no loop thread can reach it.
bool HvComModuleImp::ensureTlsContext(const std::string &caFile)
{
    if (m_sslCtx)
        return true;
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        logger().error("[HvComModuleImp][Connect] SSL_CTX_new failed: {}", lastSslError());
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_AUTO_RETRY);
    // SSL_MODE_RELEASE_BUFFERS is left off on purpose: it frees and allocates the record buffers around every
    // write, which halves the rate of large frames for about 34 KiB saved per idle connection.
    if (SSL_CTX_set_default_verify_paths(ctx) != 1)
        logger().warn("[HvComModuleImp][Connect] default trusted certificates not loaded: {}", lastSslError());
    if (!caFile.empty() && SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr) != 1) {
        // Go on with the defaults: a server they don't trust fails the handshake and the client hears 14.
        logger().error("[HvComModuleImp][Connect] CA file {} not loaded: {}", caFile, lastSslError());
    }
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    m_sslCtx = ctx;
    return true;
}

void HvComModuleImp::freeTls(Attempt *a)
{
    if (a->ssl) {
        SSL_free(a->ssl); // frees both memory BIOs with it
        a->ssl = nullptr;
        a->netToTls = nullptr;
        a->tlsToNet = nullptr;
    }
    // Each byte counts against the sender's budget until TLS has taken it.
    std::size_t bytes = a->tlsStage.size() - a->tlsStageOffset;
    a->tlsStage.clear();
    a->tlsStageOffset = 0;
    for (const Attempt::Pending &pending : a->tlsBacklog)
        bytes += pending.frame.size() - pending.offset;
    a->tlsBacklog.clear();
    a->module->releaseCredit(bytes);
}

// Tells the server that the connection ends on purpose. Written at once when nothing waits before it; the
// socket closes right after, so bytes still queued behind a stalled peer are not waited for.
void HvComModuleImp::tlsCloseNotify(Attempt *a)
{
    if (!a->ssl || !a->tlsConnected || !a->socketOpen || uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket)))
        return;
    SSL_shutdown(a->ssl);
    const std::size_t pending = BIO_ctrl_pending(a->tlsToNet);
    if (pending == 0)
        return;
    hvcom::Frame bytes(pending);
    const int n = BIO_read(a->tlsToNet, bytes.data(), static_cast<int>(pending));
    auto *stream = reinterpret_cast<uv_stream_t *>(&a->socket);
    if (n <= 0 || uv_stream_get_write_queue_size(stream) != 0) {
        logger().warn("[ssl] close notification not sent: earlier bytes still wait for the socket");
        return;
    }
    const uv_buf_t buffer = uv_buf_init(bytes.data(), static_cast<unsigned>(n));
    uv_try_write(stream, &buffer, 1);
}

void HvComModuleImp::tlsStart(Attempt *a)
{
    if (!a->ssl) {
        a->ssl = SSL_new(m_sslCtx);
        if (!a->ssl) {
            logger().error("[ssl] SSL_new failed: {}", lastSslError());
            loseConnection(a);
            return;
        }
        a->netToTls = BIO_new(BIO_s_mem());
        a->tlsToNet = BIO_new(BIO_s_mem());
        if (!a->netToTls || !a->tlsToNet) {
            BIO_free(a->netToTls);
            BIO_free(a->tlsToNet);
            a->netToTls = a->tlsToNet = nullptr;
            logger().error("[ssl] BIO_new failed");
            loseConnection(a);
            return;
        }
        SSL_set_bio(a->ssl, a->netToTls, a->tlsToNet);
        SSL_set_connect_state(a->ssl);
        // The certificate must name the host we asked for: its IP address for a dotted address, else its name.
        in_addr ip {};
        bool hostSet = false;
        if (inet_pton(AF_INET, m_host.c_str(), &ip) == 1) {
            hostSet = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(a->ssl), m_host.c_str()) == 1;
        } else {
            hostSet = SSL_set1_host(a->ssl, m_host.c_str()) == 1;
            SSL_set_tlsext_host_name(a->ssl, m_host.c_str());
        }
        if (!hostSet) {
            logger().error("[ssl] cannot set the host {} to verify: {}", m_host, lastSslError());
            loseConnection(a);
            return;
        }
    }
    emptyErrorQueue();
    const int ret = SSL_connect(a->ssl);
    if (ret != 1 && SSL_get_error(a->ssl, ret) == SSL_ERROR_WANT_WRITE)
        tlsFlush(a);
    tlsFlush(a);
}

void HvComModuleImp::tlsIncoming(Attempt *a, const char *data, std::size_t size)
{
    if (!a->ssl)
        return;
    if (BIO_write(a->netToTls, data, static_cast<int>(size)) != static_cast<int>(size)) {
        logger().error("[ssl] BIO_write failed");
        if (!endAfterHeld(a, UV_EPROTO, false))
            loseConnection(a);
        return;
    }
    // Once connected, SSL_read also drives any later handshake (a renegotiation the server asks for);
    // SSL_is_init_finished alone would take that for the first handshake and report code 0 again.
    if (a->tlsConnected) {
        tlsReadAppData(a);
        tlsPump(a);
        return;
    }
    emptyErrorQueue();
    const int ret = SSL_connect(a->ssl);
    tlsFlush(a);
    if (!linkUsable(a))
        return; // the handshake's write met a hard error
    if (ret == 1) {
        stopGuard(a);
        a->tlsConnected = true;
        m_connected = true;
        applyReadPause(a); // the handshake read regardless of a pause
        post(HVCOM_NOTIFY_CONNECTED, "socket connect success.", true);
        logger().info("connect sucess, ip: {} port: {}", m_host, m_port);
        // Frames may have come in the same read as the end of the handshake.
        tlsReadAppData(a);
        return;
    }
    switch (SSL_get_error(a->ssl, ret)) {
    case SSL_ERROR_WANT_READ:
        return;
    case SSL_ERROR_WANT_WRITE:
        tlsFlush(a);
        return;
    default: {
        const long verify = SSL_get_verify_result(a->ssl);
        logger().error(
            "[ssl] handshake failed: {} (verify: {})", lastSslError(), X509_verify_cert_error_string(verify));
        loseConnection(a);
        return;
    }
    }
}

void HvComModuleImp::tlsReadAppData(Attempt *a)
{
    char buffer[kTlsReadSize];
    while (a->ssl && !a->stopping) {
        emptyErrorQueue(); // the frames handed on last time round ran the receive callback on this thread
        const int n = SSL_read(a->ssl, buffer, sizeof(buffer));
        if (n > 0) {
            if (!assemble(a, buffer, static_cast<std::size_t>(n), true))
                return;
            if (a->assembler.missingBytes() > 0)
                logger().trace("[read_data_after_handshake]read part message, module->m_nBodyLength: {}, ret: {}",
                    a->assembler.missingBytes(), n);
            continue;
        }
        const int error = SSL_get_error(a->ssl, n);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_ZERO_RETURN)
            break; // need more bytes; or the server's close_notify, whose end of stream follows
        if (error == SSL_ERROR_WANT_WRITE) {
            logger().warn("[read_data_after_handshake] SSL_ERROR_WANT_WRITE");
            tlsFlush(a);
            break;
        }
        // A broken record leaves the stream unusable: end the connection rather than stall on it.
        // A fatal alert of a later handshake (a server that asks for a certificate the client has none of, say)
        // too; frames read before it and held by a pause are still handed on first.
        logger().error("[read_data_after_handshake] ssl error: {} ({})", error, lastSslError());
        if (!endAfterHeld(a, UV_EPROTO, false))
            loseConnection(a);
        return;
    }
    if (a->ssl)
        tlsFlush(a); // post-handshake messages may want an answer
}

void HvComModuleImp::tlsFlush(Attempt *a)
{
    // Once an end waits behind held frames, nothing more goes to the socket.
    if (!a->ssl || a->heldEnd != 0 || !a->socketOpen || uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket)))
        return;
    const std::size_t pending = BIO_ctrl_pending(a->tlsToNet);
    if (pending == 0)
        return;
    auto *w = new HvComWriteReq;
    if (!a->spareRecords.empty()) {
        w->bytes = std::move(a->spareRecords.back());
        a->spareRecords.pop_back();
    }
    w->bytes.resize(pending);
    w->attempt = a;
    w->req.data = w;
    std::size_t taken = 0;
    while (taken < pending) {
        const int n = BIO_read(a->tlsToNet, w->bytes.data() + taken,
            static_cast<int>(std::min<std::size_t>(kTlsPieceSize, pending - taken)));
        if (n <= 0) {
            logger().warn("[write_bio_to_socket] bio read size is: {}", n);
            break;
        }
        logger().trace("[write_bio_to_socket] bio read size is: {}", n);
        taken += static_cast<std::size_t>(n);
    }
    if (taken == 0) {
        delete w;
        return;
    }
    w->bytes.resize(taken);
    // Straight to the socket when no write waits before these records (libuv refuses otherwise): the buffer then
    // goes back to the spares at once and the next flush reuses it while it is still in the cache.
    uv_buf_t buffer = uv_buf_init(w->bytes.data(), static_cast<unsigned>(taken));
    const int written = uv_try_write(reinterpret_cast<uv_stream_t *>(&a->socket), &buffer, 1);
    if (written == static_cast<int>(taken)) {
        if (a->spareRecords.size() < Attempt::kSpareRecordBuffers)
            a->spareRecords.push_back(std::move(w->bytes));
        delete w;
        return;
    }
    // Two kinds of "not written" that must not be confused. UV_EAGAIN: the socket is full, or earlier records wait
    // for it; these wait behind them as a write of libuv, and the link stays up (as a record that TLS cannot make
    // yet waits in tlsPump for the next bytes from the server). Any other error is the socket's own: the peer reset
    // the connection, say. Left to the write's callback it would be told only after the reads of this turn, while
    // senders took the link for up, so the connection ends now.
    if (written < 0 && written != UV_EAGAIN) {
        delete w;
        endAfterWriteError(a, written);
        return;
    }
    if (written > 0) {
        w->bytes.erase(w->bytes.begin(), w->bytes.begin() + written);
        taken -= static_cast<std::size_t>(written);
        buffer = uv_buf_init(w->bytes.data(), static_cast<unsigned>(taken));
    }
    w->credit = taken;
    addCredit(taken);
    submitWrite(a, w, &buffer, 1);
}

// Encrypts the queued frames a record's worth at a time: a large frame straight from its buffer, small ones joined
// into one chunk. A chunk that TLS can't take yet is kept and tried again after the next bytes from the server, so
// nothing is lost and the order holds. Only a real TLS error ends the link here; an error of the socket itself is
// met by the write of the records.
void HvComModuleImp::tlsPump(Attempt *a)
{
    if (!a->ssl)
        return;
    // A new handshake the server asked for (a TLS 1.2 renegotiation) is under way. SSL_write would drive it itself
    // and take the records waiting in the read buffer, the server's frames among them: OpenSSL then fails the
    // write as SSL_ERROR_SYSCALL with nothing on the error queue. Writes between two reads would meet that
    // whenever frames wait. So the frames wait here instead: SSL_read drives the handshake, and the pump runs
    // again after each read, the first time the handshake is done.
    if (SSL_in_init(a->ssl)) {
        if (!a->tlsBacklog.empty() || !a->tlsStage.empty())
            logger().trace("[send_data_after_handshake] a new handshake is under way, frames wait for it");
        return;
    }
    emptyErrorQueue();
    int wantWrite = 0;
    while (a->ssl && m_connected) {
        if (a->tlsStage.empty()) {
            if (a->tlsBacklog.empty())
                break;
            Attempt::Pending &front = a->tlsBacklog.front();
            if (front.frame.size() - front.offset < std::size_t(kTlsPieceSize) && a->tlsBacklog.size() > 1)
                tlsGather(a);
        }
        const bool staged = !a->tlsStage.empty();
        Attempt::Pending *front = staged ? nullptr : &a->tlsBacklog.front();
        const char *data = staged ? a->tlsStage.data() + a->tlsStageOffset : front->frame.data() + front->offset;
        const int length = static_cast<int>(std::min<std::size_t>(
            kTlsPieceSize, staged ? a->tlsStage.size() - a->tlsStageOffset : front->frame.size() - front->offset));
        const int ret = SSL_write(a->ssl, data, length);
        if (ret > 0) {
            wantWrite = 0;
            if (BIO_ctrl_pending(a->tlsToNet) >= kTlsFlushThreshold)
                tlsFlush(a);
            const auto taken = static_cast<std::size_t>(ret);
            // Those bytes now count as records instead.
            if (staged) {
                a->tlsStageOffset += taken;
                if (a->tlsStageOffset >= a->tlsStage.size()) {
                    a->tlsStage.clear();
                    a->tlsStageOffset = 0;
                }
                releaseCredit(taken);
            } else {
                front->offset += taken;
                if (front->offset >= front->frame.size()) {
                    releaseCredit(taken, &front->frame, 1);
                    a->tlsBacklog.pop_front();
                } else {
                    releaseCredit(taken);
                }
            }
            continue;
        }
        const int error = SSL_get_error(a->ssl, ret);
        if (error == SSL_ERROR_WANT_READ) {
            // TLS needs bytes from the server first. Not an error: the piece stays as it is and is offered again
            // after the next read.
            logger().warn("[send_data_after_handshake] SSL_ERROR_WANT_READ, the frames wait for the next read");
            tlsFlush(a);
            return;
        }
        if (error == SSL_ERROR_WANT_WRITE) {
            // TLS could not place its records yet: once they are flushed it may take the piece. Still refused, the
            // piece waits for the next read or batch, and the link stays up.
            logger().warn("[send_data_after_handshake] SSL_ERROR_WANT_WRITE");
            tlsFlush(a);
            if (++wantWrite <= 2) {
                emptyErrorQueue();
                continue;
            }
            return;
        }
        // A broken TLS state (or the server's close): nothing more can be written on this stream.
        logger().error("[send_data_after_handshake] ssl error: {} ({})", error, lastSslError());
        if (!endAfterHeld(a, UV_EPROTO, false))
            loseConnection(a);
        return;
    }
    tlsFlush(a); // the records of the whole batch leave together
}

// Fills the empty stage with the backlog's leading bytes, up to one record's worth; frames copied whole give their
// buffers back for reuse.
void HvComModuleImp::tlsGather(Attempt *a)
{
    a->tlsStage.resize(kTlsPieceSize);
    std::size_t filled = 0;
    hvcom::Frame done[16];
    std::size_t doneCount = 0;
    while (!a->tlsBacklog.empty() && filled < std::size_t(kTlsPieceSize)) {
        Attempt::Pending &front = a->tlsBacklog.front();
        const std::size_t take = std::min(front.frame.size() - front.offset, std::size_t(kTlsPieceSize) - filled);
        std::memcpy(a->tlsStage.data() + filled, front.frame.data() + front.offset, take);
        filled += take;
        front.offset += take;
        if (front.offset < front.frame.size())
            break;
        if (doneCount == sizeof(done) / sizeof(done[0])) {
            releaseCredit(0, done, doneCount);
            doneCount = 0;
        }
        done[doneCount++] = std::move(front.frame);
        a->tlsBacklog.pop_front();
    }
    a->tlsStage.resize(filled);
    a->tlsStageOffset = 0;
    if (doneCount)
        releaseCredit(0, done, doneCount);
}
