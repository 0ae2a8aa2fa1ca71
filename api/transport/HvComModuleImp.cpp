#include "HvComModuleImp.h"

#include "HvComAttempt.h"

#include <HvLogModule.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t kStackSize = 2 * 1024 * 1024;
// Large enough that most frames of 64 KiB arrive whole in one read and need no copy.
constexpr std::size_t kReadBufferSize = HvComModuleImp::kReadSize;
// Buffers up to this size are kept for reuse, up to kSpareLimit bytes in all per transport object.
constexpr std::size_t kKeptFrameSize = 1024 * 1024;
constexpr std::size_t kSpareLimit = 4 * 1024 * 1024;
// Frames sent closer together than this count as one burst (a round trip over loopback takes longer).
constexpr auto kBurstGap = std::chrono::microseconds(10);
// The longest the loop thread reads and delivers frames while frames wait to be written: libuv reads on for as long
// as the socket has bytes (32 reads of a full buffer in a row), and a slow receive callback makes each frame long, so
// behind a flood the queued frames (every frame over TLS) leave between two frames instead of at the end of the turn.
// Frames queued closer together than this still leave together.
constexpr auto kLongestReadWithoutWrite = std::chrono::milliseconds(1);
constexpr unsigned kKeepAliveDelay = 60;

spdlog::logger &logger()
{
    return *HvLogModule::getInstance()->logger;
}

// The attempt whose loop thread is the current thread, if any.
thread_local HvComModuleImp::Attempt *t_attempt = nullptr;
// The object whose notification thread is the current thread, if any.
thread_local const HvComModuleImp *t_notifyOwner = nullptr;

// A peer that resets the connection makes the next write raise SIGPIPE, whose default action ends the
// process. Blocked on the transport's own threads, the write fails with EPIPE instead and is reported.
void blockSigpipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// A socket write that fails with one of these waits for room and is tried again; any other error means the connection
// is gone (reset by the peer, no route, timed out) and ends it at once.
bool mustWaitForRoom(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ENOBUFS;
}

std::atomic<int> g_liveObjects { 0 };
std::atomic<int> g_liveAttempts { 0 };

void copyText(char *dst, std::size_t capacity, const std::string &src)
{
    const std::size_t n = std::min(src.size(), capacity - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

} // namespace

HvComModuleImp::HvComModuleImp()
{
    ++g_liveObjects;
}

HvComModuleImp::~HvComModuleImp()
{
    --g_liveObjects;
}

int HvComModuleImp::liveObjects()
{
    return g_liveObjects.load();
}

int HvComModuleImp::liveAttempts()
{
    return g_liveAttempts.load();
}

HvComModuleImp::Attempt::Attempt(HvComModuleImp *owner, std::uint64_t maxFrameSize)
    : module(owner)
    , assembler(maxFrameSize)
{
    ++g_liveAttempts;
}

HvComModuleImp::Attempt::~Attempt()
{
    --g_liveAttempts;
}

// Marks a callback as running on its thread for as long as it lives; open() is false once Release has begun.
class HvComModuleImp::CallbackScope
{
public:
    CallbackScope(HvComModuleImp *module, CallbackThread thread)
        : m_module(module)
        , m_running(thread == CallbackThread::Loop ? &module->m_receiveRunning : &module->m_notifyRunning)
    {
        std::lock_guard<std::mutex> lock(module->m_callbackMutex);
        m_open = !module->m_callbacksClosed;
        if (m_open)
            *m_running = true;
    }
    ~CallbackScope()
    {
        if (!m_open)
            return;
        {
            std::lock_guard<std::mutex> lock(m_module->m_callbackMutex);
            *m_running = false;
        }
        m_module->m_callbackIdle.notify_all();
    }
    CallbackScope(const CallbackScope &) = delete;
    CallbackScope &operator=(const CallbackScope &) = delete;

    bool open() const { return m_open; }

private:
    HvComModuleImp *m_module;
    bool *m_running;
    bool m_open = false;
};

void HvComModuleImp::applySettings(const tagHvComSettings &settings)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_caFile.assign(settings.caFile, strnlen(settings.caFile, sizeof(settings.caFile)));
    m_maxFrameSize = settings.maxFrameSize ? settings.maxFrameSize : hvcom::kDefaultMaxFrameSize;
    // A body must still fit the receive record's 32-bit length.
    m_maxFrameSize = std::min<std::uint64_t>(m_maxFrameSize, std::uint64_t(INT32_MAX) + hvcom::kFrameOverhead);
    m_retryIntervalMs = settings.retryIntervalMs > 0 ? settings.retryIntervalMs : 2000;
    m_connectTimeoutMs = settings.connectTimeoutMs > 0 ? settings.connectTimeoutMs : kDefaultTimeoutMs;
    m_handshakeTimeoutMs = settings.handshakeTimeoutMs > 0 ? settings.handshakeTimeoutMs : kDefaultTimeoutMs;
    m_maxSendBytes = settings.maxSendBytes ? settings.maxSendBytes : kDefaultMaxSendBytes;
    std::lock_guard<std::mutex> ring(m_ringMutex);
    m_sendWaitMs = settings.sendWaitMs > 0 ? settings.sendWaitMs : kDefaultSendWaitMs;
}

void HvComModuleImp::stopSending()
{
    {
        std::lock_guard<std::mutex> lock(m_ringMutex);
        m_sendStopped = true;
    }
    m_ringSpace.notify_all();
}

std::uint64_t HvComModuleImp::endStall(std::chrono::milliseconds *lasted)
{
    if (!m_stalled)
        return 0;
    *lasted = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_stallStart);
    const std::uint64_t dropped = m_stallDropped;
    m_stalled = false;
    m_stallDropped = 0;
    return dropped;
}

void HvComModuleImp::logStall(std::uint64_t dropped, std::chrono::milliseconds lasted, const char *why)
{
    if (dropped > 0)
        logger().error("[HvComModuleImp][SendData] peer took no data, send stalled for {} ms: {} message(s) dropped "
                       "({})",
            lasted.count(), dropped, why);
}

void HvComModuleImp::pauseReading(bool paused)
{
    m_readPaused = paused;
    if (onLoopThread()) {
        applyReadPause(t_attempt);
        return;
    }
    // The loop thread reads the flag when the wake-up runs, so of several calls the last one wins.
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    if (m_live)
        uv_async_send(&m_live->readAsync);
}

void HvComModuleImp::onReadWakeup(uv_async_t *handle)
{
    auto *a = static_cast<Attempt *>(handle->data);
    a->module->applyReadPause(a);
}

void HvComModuleImp::applyReadPause(Attempt *a)
{
    const auto closed = [a] {
        return a->stopping || !a->socketConnected || !a->socketOpen
            || uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket));
    };
    if (closed())
        return;
    if (!a->heldBytes.empty() && !m_readPaused) {
        feedHeld(a);
        if (closed())
            return;
    }
    bool wanted = false;
    if (a->heldEnd != 0) {
        // The connection ends once the frames read before its end are handed on. A pause or resume asked from a
        // callback of the feed under way finds them taken out for that feed, not handed on: the call that started
        // the feed goes on once the last is, or the next resume if a pause held the rest back again.
        const bool framesWait = !a->heldBytes.empty() || a->feedingHeld;
        if (!framesWait && a->heldEndUnread == 0) {
            tellHeldEnd(a);
            return;
        }
        // A write met the end: what the peer sent before it still waits in the kernel. It is read and handed on
        // first, as ever only while no pause is in force; the end is told once it is, or when a read meets the end
        // of the stream.
        wanted = !framesWait && !m_readPaused;
    } else {
        // A TLS handshake reads what it needs whatever the pause: a held first handshake would only end in its
        // time-out, and a later one the server asks for holds every write until it is done. Application data read
        // meanwhile is held like any other, and a later handshake reads only while that stays within the bound.
        const bool handshake = m_ssl && (!a->tlsConnected || (a->ssl && SSL_in_init(a->ssl) && heldRoom(a) > 0));
        wanted = (!m_readPaused && a->heldBytes.empty()) || handshake;
    }
    auto *stream = reinterpret_cast<uv_stream_t *>(&a->socket);
    if (wanted && !a->reading) {
        const int rc = uv_read_start(
            stream,
            [](uv_handle_t *h, size_t, uv_buf_t *buf) {
                auto *at = static_cast<Attempt *>(h->data);
                *buf = uv_buf_init(at->readBuffer.data(), static_cast<unsigned>(at->module->readSize(at)));
            },
            &HvComModuleImp::onRead);
        a->reading = rc == 0;
        m_socketReading = a->reading;
        if (rc != 0) {
            logger().error("[on_read] cannot read the socket: {}", uv_err_name(rc));
            loseConnection(a);
        }
    } else if (!wanted && a->reading) {
        uv_read_stop(stream);
        a->reading = false;
        m_socketReading = false;
        logger().debug("[on_read] reading paused");
    }
}

bool HvComModuleImp::endAfterHeld(Attempt *a, int uvError, bool byWrite, bool metWhilePaused)
{
    if (a->stopping)
        return false;
    if (a->heldEnd != 0) {
        // The first end is the one told. One that a read meets (or TLS) after a write's ends the reading on for
        // what the kernel still had: there is nothing more to read.
        if (!byWrite && a->heldEndUnread > 0) {
            a->heldEndUnread = 0;
            if (a->heldBytes.empty() && !a->feedingHeld)
                tellHeldEnd(a);
            else
                applyReadPause(a);
        }
        return true;
    }
    // Frames read while a pause held them (or being handed on after it) come before the end, however it was met: a
    // read of a handshake the client answers while paused, a write (its own, a sender's, the last flight of a
    // handshake), a TLS failure. A plain pause reads nothing more and meets the peer's end after the resume, behind
    // those frames, and so does this. A write that meets the end while paused may leave the peer's last frames in
    // the kernel, unread: they too are read at the resume, before the end is told.
    const bool framesWait = !a->heldBytes.empty() || a->feedingHeld;
    const bool wasUp = m_ssl ? a->tlsConnected : a->socketConnected;
    std::size_t unread = 0;
    if (byWrite && wasUp && (framesWait || metWhilePaused || m_readPaused.load())) {
        // Counted now, so that reading on ends even if the read side never meets the end of the stream.
        uv_os_fd_t fd = -1;
        int pending = 0;
        if (uv_fileno(reinterpret_cast<uv_handle_t *>(&a->socket), &fd) == 0 && ::ioctl(fd, FIONREAD, &pending) == 0
            && pending > 0)
            unread = static_cast<std::size_t>(pending);
    }
    if (!framesWait && unread == 0)
        return false;
    a->heldEnd = uvError;
    a->heldEndByWrite = byWrite;
    a->heldEndUnread = unread;
    // Down from now on for the senders: a frame handed over now would go into a dead socket, or wait for a
    // connection that ends as soon as the frames before it are handed on.
    {
        std::lock_guard<std::mutex> lock(m_ringMutex);
        m_connected = false;
        m_directFd = -1;
    }
    m_ringSpace.notify_all();
    if (a->reading) {
        uv_read_stop(reinterpret_cast<uv_stream_t *>(&a->socket));
        a->reading = false;
        m_socketReading = false;
    }
    // A resume asked meanwhile is on its way as a wake-up: applyReadPause hands them on and then ends the link.
    logger().warn("[on_read] the connection ended ({}) while reading was paused: told once what was received before "
                  "is handed on",
        uv_err_name(uvError));
    return true;
}

void HvComModuleImp::tellHeldEnd(Attempt *a)
{
    const int end = a->heldEnd;
    a->heldEnd = 0;
    a->heldEndUnread = 0;
    if (a->heldEndByWrite)
        endAfterWriteError(a, end);
    else
        loseConnection(a);
}

std::size_t HvComModuleImp::heldRoom(Attempt *a) const
{
    // Each byte still to be decrypted (a record cut by the last read) may yet join the held plaintext.
    const std::size_t held = a->heldBytes.size() + (a->netToTls ? BIO_ctrl_pending(a->netToTls) : 0);
    return held < a->readBuffer.size() ? a->readBuffer.size() - held : 0;
}

std::size_t HvComModuleImp::readSize(Attempt *a) const
{
    // Paused, a TLS connection reads on only for a handshake, in reads that keep what it holds within one full read
    // (a frame being assembled takes its bytes into its own buffer and is not counted).
    // Never empty: libuv takes an empty buffer for a failure to allocate.
    if (!m_ssl || !a->tlsConnected || !m_readPaused.load(std::memory_order_relaxed))
        return a->readBuffer.size();
    return std::max<std::size_t>(heldRoom(a), 1);
}

void HvComModuleImp::feedHeld(Attempt *a)
{
    // A resume from inside a callback of this feed leaves the rest to the feed under way.
    if (a->feedingHeld)
        return;
    a->feedingHeld = true;
    while (!a->heldBytes.empty() && !m_readPaused && !a->stopping) {
        std::vector<char> bytes;
        bytes.swap(a->heldBytes);
        if (!assemble(a, bytes.data(), bytes.size(), m_ssl))
            break;
    }
    a->feedingHeld = false;
}

void HvComModuleImp::setInterfaceProvider(InterfaceProvider provider)
{
    std::lock_guard<std::mutex> lock(m_identityMutex);
    m_interfaceProvider = std::move(provider);
}

void HvComModuleImp::setDrainPaused(bool paused)
{
    m_drainPaused = paused;
    if (!paused) {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        if (m_live)
            uv_async_send(&m_live->writeAsync);
    }
}

std::size_t HvComModuleImp::queuedFrames()
{
    std::lock_guard<std::mutex> lock(m_ringMutex);
    return m_ring.size();
}

int HvComModuleImp::waitingSenders()
{
    std::lock_guard<std::mutex> lock(m_ringMutex);
    return m_waitingSenders;
}

// ---- caller threads -------------------------------------------------------------------------------------------

void HvComModuleImp::Init(HvRecvCallback onReceive, HvNotifyCallback onNotify)
{
    if (m_initialised) {
        logger().warn("[HvComModuleImp][Init] already initialised, call ignored");
        return;
    }
    m_onReceive = std::move(onReceive);
    m_onNotify = std::move(onNotify);
    logger().debug("CSendQueue init, sizeof {}", m_ring.capacity());

    uv_loop_init(&m_notifyLoop);
    m_notifyLoop.data = this;
    uv_async_init(&m_notifyLoop, &m_notifyAsync, &HvComModuleImp::onNotifyWakeup);
    m_notifyAsync.data = this;
    uv_timer_init(&m_notifyLoop, &m_retryTimer);
    m_retryTimer.data = this;
    uv_thread_options_t options;
    options.flags = UV_THREAD_HAS_STACK_SIZE;
    options.stack_size = kStackSize;
    if (uv_thread_create_ex(&m_notifyThread, &options, &HvComModuleImp::notifyThreadMain, this) != 0) {
        logger().error("[HvComModuleImp][Init] cannot start the notification thread");
        uv_close(reinterpret_cast<uv_handle_t *>(&m_notifyAsync), nullptr);
        uv_close(reinterpret_cast<uv_handle_t *>(&m_retryTimer), nullptr);
        uv_run(&m_notifyLoop, UV_RUN_DEFAULT);
        uv_loop_close(&m_notifyLoop);
        return;
    }
    m_notifyStarted = true;
    m_initialised = true;
}

void HvComModuleImp::Connect(const tagServerAddress *address, bool reconnect, bool ssl)
{
    if (!address)
        return;
    if (!m_initialised) {
        logger().error("[HvComModuleImp][Connect] Init was not called, connect ignored");
        return;
    }
    if (m_connected)
        return;
    std::unique_lock<std::mutex> lock(m_stateMutex);
    if (m_releasing)
        return;
    if (m_busy) {
        logger().warn("[HvComModuleImp][Connect] an attempt is still in progress, connect ignored");
        return;
    }
    joinAttempt();
    m_ssl = ssl;
    m_reconnect = reconnect;
    m_host.assign(address->host, strnlen(address->host, sizeof(address->host)));
    m_port = static_cast<std::uint16_t>(address->port);
    m_busy = true;
    if (!startAttempt()) {
        m_busy = false;
        return;
    }
    logger().info(
        "HvComModuleByUv::Connect conect to ip: {}, port: {}, reconnect: {}, ssl: {}", m_host, m_port, reconnect, ssl);
}

void HvComModuleImp::Disconnect()
{
    if (!m_connected)
        return;
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    if (m_live)
        uv_async_send(&m_live->disconnectAsync);
}

int HvComModuleImp::SendData(const tagSendDataMessage *record, int)
{
    if (!record) {
        logger().error("[HvComModuleImp][SendData] null record, dropped");
        return 0;
    }
    // Generation first: if the connection seen as up is replaced meanwhile, the frame is not sent on the new one.
    const std::uint64_t generation = m_generation.load();
    if (!m_connected) {
        const std::uint64_t dropped = ++m_droppedWhileDown;
        const std::int64_t nowMs
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
        std::int64_t last = m_lastDownLogMs.load();
        if ((last == 0 || nowMs - last >= 1000) && m_lastDownLogMs.compare_exchange_strong(last, nowMs)) {
            m_droppedWhileDown -= dropped;
            logger().warn("[HvComModuleImp][SendData] not connected, {} message(s) dropped (the last of type {})",
                dropped, record->type);
        }
        return 0;
    }
    if (record->bodyLength < 0 || (record->bodyLength > 0 && !record->body)
        || (record->extLength > 0 && !record->ext)) {
        logger().error("[HvComModuleImp][SendData] invalid record (type {}, body length {}), dropped", record->type,
            record->bodyLength);
        return 0;
    }
    // Prepared outside the lock (the checksum reads the whole body); copied into a buffer of its own only when
    // it has to wait in the ring.
    thread_local hvcom::FrameParts t_parts;
    hvcom::FrameParts &parts = t_parts;
    hvcom::prepareFrame(
        parts, record->type, record->flags, record->ext, record->extLength, record->body, record->bodyLength);
    const std::size_t size = parts.size();

    std::unique_lock<std::mutex> lock(m_ringMutex);
    int waits = 0;
    const auto stallStart = std::chrono::steady_clock::now();
    // Bounded, so that a peer that keeps its socket open but reads nothing can't hold the caller for ever.
    const auto deadline = stallStart + std::chrono::milliseconds(m_sendWaitMs);
    bool lost = false;
    bool timedOut = false;
    for (;;) {
        if (!m_connected || m_generation.load() != generation || m_releasing || m_sendStopped) {
            lost = true;
            break;
        }
        // Bytes the socket has not taken yet count too, so a peer that stops reading holds the sender here
        // instead of letting the process grow. The receive callback can't wait for its own thread: for it only
        // the ring counts, and it drains the ring itself.
        const bool overBudget = m_pendingBytes > 0 && m_pendingBytes + size > m_maxSendBytes;
        if (!m_ring.full() && (!overBudget || onLoopThread()))
            break;
        if (onLoopThread() && !m_drainPaused) {
            lock.unlock();
            drain(t_attempt);
            lock.lock();
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_stalled || now >= deadline) {
            // Dropped as a lost connection drops its frames; the stall is logged once, when it ends.
            if (!m_stalled) {
                m_stalled = true;
                m_stallStart = stallStart;
            }
            ++m_stallDropped;
            timedOut = true;
            break;
        }
        ++waits;
        ++m_waitingSenders;
        m_ringSpace.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(100)));
        --m_waitingSenders;
    }
    bool written = false;
    bool loopWillWrite = false;
    int writeError = 0;
    if (!lost && !timedOut) {
        loopWillWrite = m_loopAwake;
        const std::size_t sent = writeDirect(parts);
        if (sent == kDirectWriteFailed) {
            writeError = m_directWriteError.load();
            lost = true;
        }
        written = sent == size;
        if (!written && !lost) {
            hvcom::Frame rest = takeSpare();
            parts.flattenInto(rest, sent);
            m_pendingBytes += rest.size();
            m_ring.push(std::move(rest));
            m_framesWaiting.store(true, std::memory_order_relaxed);
        }
    }
    lock.unlock();
    parts.body = nullptr; // the caller's buffer is not ours beyond this call
    if (timedOut)
        return 0; // counted, and logged once when the stall ends
    if (waits > 0) {
        const auto waited
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stallStart);
        logger().warn("[HvComModuleImp][SendData] send quene is full! waited {} times, {} ms", waits, waited.count());
    }
    if (writeError != 0) {
        // Not handed over: the caller tells it unsent. The loop thread ends the connection at its next step.
        logger().error("[HvComModuleImp][SendData] write failed ({}), message type {} not sent, the connection ends",
            uv_err_name(writeError), record->type);
        std::lock_guard<std::mutex> wake(m_wakeMutex);
        if (m_live)
            uv_async_send(&m_live->writeAsync);
        return 0;
    }
    if (lost) {
        logger().warn("[HvComModuleImp][SendData] connection lost, message type {} dropped", record->type);
        return 0;
    }
    logger().debug("[SendData]message type: {}, len: {}", record->type, size);
    // A lone frame that went straight to the socket may still be the first of a burst: the loop thread is woken
    // now, after the frame has left, so that the frames that follow find it awake and leave together, instead of
    // the first of them waking it only once this write is done.
    if (loopWillWrite)
        return 1;
    std::lock_guard<std::mutex> wake(m_wakeMutex);
    if (m_live)
        uv_async_send(&m_live->writeAsync);
    return 1;
}

// Caller holds m_ringMutex. Writes the frame at once when the socket is plain and nothing queued or unwritten
// is ahead of it, so the order holds and the socket has one writer at a time. Even while the loop thread is busy
// delivering a long read: a lone frame, an order say, does not wait for the end of it. Returns how many of its
// bytes went; the loop thread writes the rest. A hard error returns kDirectWriteFailed with the link marked down.
std::size_t HvComModuleImp::writeDirect(const hvcom::FrameParts &parts)
{
    // A frame that follows the previous one closely is taken for part of a burst: it waits in the ring, and the
    // loop thread sends the burst in one write instead of one system call per frame.
    const auto now = std::chrono::steady_clock::now();
    const bool burst = now - m_lastSend < kBurstGap;
    m_lastSend = now;
    if (burst || m_directFd < 0 || !m_ring.empty() || m_pendingBytes != 0 || m_drainPaused)
        return 0;
    iovec pieces[3];
    int count = 0;
    pieces[count++] = { const_cast<char *>(parts.head.data()), parts.head.size() };
    if (parts.bodyLength)
        pieces[count++] = { const_cast<char *>(parts.body), parts.bodyLength };
    pieces[count++] = { const_cast<char *>(parts.tail), sizeof(parts.tail) };
    msghdr message {};
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t n = ::sendmsg(m_directFd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    // The gap that tells a burst is the caller's pause between frames, so it counts from the end of this write:
    // on loopback the kernel runs the peer's receive inside it, tens of microseconds on a busy machine, and a
    // frame sent right after it would otherwise count as lone and cost a system call of its own too.
    m_lastSend = std::chrono::steady_clock::now();
    if (n >= 0)
        return static_cast<std::size_t>(n);
    const int error = errno;
    if (mustWaitForRoom(error))
        return 0; // queued: the loop thread writes it once the socket has room
    // The kernel already knows the connection is gone. Queued, the frame would be told handed over and lost, and so
    // would every frame sent until the loop thread is done with its reads: the link is down from now on, no other
    // sender writes to this socket, and the loop thread closes it.
    m_connected = false;
    m_directFd = -1;
    m_directWriteError = -error;
    m_directWriteWhilePaused = m_readPaused.load();
    m_ringSpace.notify_all();
    return kDirectWriteFailed;
}

void HvComModuleImp::stopDirectWrites()
{
    std::lock_guard<std::mutex> lock(m_ringMutex);
    m_directFd = -1;
    m_loopAwake = false; // the next connection's loop starts out waiting
}

void HvComModuleImp::Release()
{
    const bool ownThread = onLoopThread() || onNotifyThread();
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_releasing = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        if (m_live)
            uv_async_send(&m_live->stopAsync);
    }
    // Before waiting on the gate: a callback blocked in SendData on a full ring gives up on these.
    m_connected = false;
    m_ringSpace.notify_all();
    closeCallbacks();

    if (ownThread) {
        // Called from a callback, on a thread that cannot join itself. Both threads stop on their own once the
        // callback returns; the notification thread then joins the loop thread and destroys the object.
        m_finishOnNotifyThread = true;
        post(HVCOM_NOTIFY_STOP, "", false);
        return;
    }

    stopLoopThread();
    if (m_notifyStarted) {
        post(HVCOM_NOTIFY_STOP, "", false);
        uv_thread_join(&m_notifyThread);
        uv_loop_close(&m_notifyLoop);
        m_notifyStarted = false;
        logger().info("[~HvComModuleImp] close notify loop");
    }
    destroy();
}

// No callback starts after this returns, and none runs on a thread other than the caller's.
void HvComModuleImp::closeCallbacks()
{
    const bool onLoop = onLoopThread();
    const bool onNotify = onNotifyThread();
    std::unique_lock<std::mutex> lock(m_callbackMutex);
    m_callbacksClosed = true;
    m_callbackIdle.wait(lock, [&] { return (onLoop || !m_receiveRunning) && (onNotify || !m_notifyRunning); });
}

// The stop wake-up has been sent. A thread still waiting for a name lookup is let go rather than joined: the
// lookup may take as long as the resolver's time-outs, and the thread no longer touches this object.
void HvComModuleImp::stopLoopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (m_loopThreadStarted) {
            Attempt *a = m_attempt.get();
            std::unique_lock<std::mutex> exitLock(a->exitMutex);
            a->exitChanged.wait(exitLock, [a] { return a->exit != Attempt::Exit::Running; });
            const bool leftBehind = a->exit == Attempt::Exit::AwaitingLookup;
            exitLock.unlock();
            if (leftBehind) {
                pthread_detach(m_loopThread);
                m_loopThreadStarted = false;
                logger().warn("[~HvComModuleImp] name lookup of {} still running, left to finish on its own", m_host);
            }
        }
        joinAttempt();
    }
    logger().info("[~HvComModuleImp] close main loop");
}

// Both threads have been joined.
void HvComModuleImp::destroy()
{
    if (m_sslCtx) {
        SSL_CTX_free(m_sslCtx);
        m_sslCtx = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_ringMutex);
        m_ring.clear();
        m_framesWaiting.store(false, std::memory_order_relaxed);
        m_pendingBytes = 0;
        std::chrono::milliseconds lasted {};
        logStall(endStall(&lasted), lasted, "released");
    }
    logger().info("[~HvComModuleImp] relese ssl res");
    m_onReceive = nullptr;
    m_onNotify = nullptr;
    delete this;
}

int HvComModuleImp::GetMac(char *out, int size)
{
    if (!m_connected || !out)
        return 0;
    std::lock_guard<std::mutex> lock(m_identityMutex);
    const std::size_t n = std::min<std::size_t>(size > 0 ? std::size_t(size) : 0, m_identity.mac.size());
    std::memcpy(out, m_identity.mac.data(), n);
    return 1;
}

int HvComModuleImp::GetAllMacs(char *out, int size)
{
    if (!m_connected || !out)
        return 0;
    std::lock_guard<std::mutex> lock(m_identityMutex);
    const std::size_t n = std::min<std::size_t>(size > 0 ? std::size_t(size) : 0, m_identity.macList.size());
    std::memcpy(out, m_identity.macList.data(), n);
    return 1;
}

unsigned short HvComModuleImp::GetLocalAddress(char *out)
{
    if (!m_connected || !out)
        return 0;
    std::lock_guard<std::mutex> lock(m_identityMutex);
    std::memcpy(out, m_localAddress.data(), m_localAddress.size());
    return m_localPort;
}

// ---- attempts ---------------------------------------------------------------------------------------------------

// Caller holds m_stateMutex.
bool HvComModuleImp::startAttempt()
{
    if (m_releasing)
        return false;
    joinAttempt();
    m_attempt = std::make_shared<Attempt>(this, m_maxFrameSize);
    m_attempt->caFile = m_caFile;
    uv_thread_options_t options;
    options.flags = UV_THREAD_HAS_STACK_SIZE;
    options.stack_size = kStackSize;
    auto *threadShare = new std::shared_ptr<Attempt>(m_attempt);
    if (uv_thread_create_ex(&m_loopThread, &options, &HvComModuleImp::loopThreadMain, threadShare) != 0) {
        logger().error("[HvComModuleImp] cannot start the loop thread");
        delete threadShare;
        m_attempt.reset();
        return false;
    }
    m_loopThreadStarted = true;
    return true;
}

// Caller holds m_stateMutex. The loop thread never takes that mutex, so the join can't deadlock.
void HvComModuleImp::joinAttempt()
{
    if (m_loopThreadStarted) {
        uv_thread_join(&m_loopThread);
        m_loopThreadStarted = false;
    }
    m_attempt.reset();
}

bool HvComModuleImp::onLoopThread() const
{
    return t_attempt && t_attempt->module == this;
}

bool HvComModuleImp::onNotifyThread() const
{
    return t_notifyOwner == this;
}

void HvComModuleImp::loopThreadMain(void *arg)
{
    std::shared_ptr<Attempt> keep = std::move(*static_cast<std::shared_ptr<Attempt> *>(arg));
    delete static_cast<std::shared_ptr<Attempt> *>(arg);
    Attempt *a = keep.get();
    HvComModuleImp *self = a->module;
    t_attempt = a;
    blockSigpipe();
    logger().info("[on_thread]new hvcom thread create!");
    uv_loop_init(&a->loop);
    a->loop.data = self;
    a->readBuffer.resize(kReadBufferSize);

    // A dotted IPv4 address needs no resolver.
    sockaddr_in numeric {};
    const bool isNumeric = uv_ip4_addr(self->m_host.c_str(), self->m_port, &numeric) == 0;
    int rc = 0;
    if (!isNumeric) {
        a->lookup = std::make_shared<HvComLookup>();
        a->lookup->done = &a->lookupDone;
        a->lookupDone.data = a;
        uv_async_init(&a->loop, &a->lookupDone, &HvComModuleImp::onResolved);
        try {
            std::thread([lookup = a->lookup, host = self->m_host, service = std::to_string(self->m_port)] {
                addrinfo hints {};
                hints.ai_family = AF_INET;
                hints.ai_socktype = SOCK_STREAM;
                hints.ai_protocol = IPPROTO_TCP;
                addrinfo *result = nullptr;
                const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
                std::lock_guard<std::mutex> lock(lookup->mutex);
                if (!lookup->done) {
                    if (result)
                        freeaddrinfo(result);
                    return;
                }
                lookup->status = status;
                lookup->result = result;
                uv_async_send(lookup->done);
            }).detach();
            a->resolving = true;
        } catch (const std::system_error &) {
            rc = UV_EAGAIN;
            a->lookup.reset();
            uv_close(reinterpret_cast<uv_handle_t *>(&a->lookupDone), nullptr);
        }
    }
    if (rc != 0) {
        logger().error("[on_thread]getaddrinfo call error {}", uv_err_name(rc));
        // Every attempt ends in an outcome the client hears of, or in a retry.
        self->connectFailed(a, "[on_thread] re uv_getaddrinfo");
    } else {
        for (uv_async_t *async : { &a->writeAsync, &a->stopAsync, &a->disconnectAsync, &a->readAsync })
            async->data = a;
        uv_async_init(&a->loop, &a->writeAsync, &HvComModuleImp::onWriteWakeup);
        uv_async_init(&a->loop, &a->stopAsync, &HvComModuleImp::onStopWakeup);
        uv_async_init(&a->loop, &a->disconnectAsync, &HvComModuleImp::onDisconnectWakeup);
        uv_async_init(&a->loop, &a->readAsync, &HvComModuleImp::onReadWakeup);
        a->flushPrepare.data = a;
        uv_prepare_init(&a->loop, &a->flushPrepare);
        uv_prepare_start(&a->flushPrepare, &HvComModuleImp::onBeforeWait);
        a->wakeupsOpen = true;
        bool stopNow = false;
        {
            std::lock_guard<std::mutex> lock(self->m_wakeMutex);
            if (self->m_releasing)
                stopNow = true;
            else
                self->m_live = a;
        }
        if (stopNow)
            onStopWakeup(&a->stopAsync);
        else if (isNumeric)
            self->startConnecting(a, reinterpret_cast<const sockaddr *>(&numeric));
        uv_run(&a->loop, UV_RUN_DEFAULT);
        logger().error("[on_thread] uv_close _uv_async");
    }

    // Tear down whatever is left so the loop closes cleanly.
    {
        std::lock_guard<std::mutex> lock(self->m_wakeMutex);
        if (self->m_live == a)
            self->m_live = nullptr;
    }
    a->stopping = true;
    self->stopDirectWrites();
    cancelLookup(a);
    uv_walk(
        &a->loop,
        [](uv_handle_t *handle, void *) {
            if (!uv_is_closing(handle))
                uv_close(handle, nullptr);
        },
        nullptr);
    // A lookup already running holds the loop open until it returns. Nothing is left that uses the object
    // (there is no socket before the lookup ends), so Release may go ahead without this thread.
    const bool awaitingLookup = a->resolving && !a->lookupCancelled;
    if (awaitingLookup) {
        {
            std::lock_guard<std::mutex> lock(a->exitMutex);
            a->exit = Attempt::Exit::AwaitingLookup;
        }
        a->exitChanged.notify_all();
    }
    uv_run(&a->loop, UV_RUN_DEFAULT);
    freeTls(a);
    const int closed = uv_loop_close(&a->loop);
    if (closed != 0 && !awaitingLookup)
        logger().error("[on_thread] event loop still busy at close");
    t_attempt = nullptr;
    {
        std::lock_guard<std::mutex> lock(a->exitMutex);
        a->exit = Attempt::Exit::Done;
    }
    a->exitChanged.notify_all();
}

// The lookup thread can't be interrupted; it is left to finish on its own and its answer is thrown away.
void HvComModuleImp::cancelLookup(Attempt *a)
{
    if (!a->lookup)
        return;
    {
        std::lock_guard<std::mutex> lock(a->lookup->mutex);
        a->lookup->done = nullptr;
        if (a->lookup->result)
            freeaddrinfo(a->lookup->result);
        a->lookup->result = nullptr;
    }
    a->lookup.reset();
    a->lookupCancelled = a->resolving;
    a->resolving = false;
}

void HvComModuleImp::onResolved(uv_async_t *handle)
{
    auto *a = static_cast<Attempt *>(handle->data);
    if (!a->lookup)
        return;
    int status = 0;
    addrinfo *res = nullptr;
    {
        std::lock_guard<std::mutex> lock(a->lookup->mutex);
        status = a->lookup->status;
        res = a->lookup->result;
        a->lookup->result = nullptr;
        a->lookup->done = nullptr;
    }
    a->lookup.reset();
    a->resolving = false;
    uv_close(reinterpret_cast<uv_handle_t *>(&a->lookupDone), nullptr);
    if (a->stopping) {
        if (res)
            freeaddrinfo(res);
        return;
    }
    HvComModuleImp *self = a->module;
    logger().debug("[hvcomuv][on_resolved] start!");
    if (status != 0 || !res) {
        if (res)
            freeaddrinfo(res);
        logger().warn("[hvcomuv][on_resolved] getaddrinfo callback error: {}", status);
        self->connectFailed(a, "[hvcomuv][on_resolved] re uv_getaddrinfo");
        return;
    }
    self->startConnecting(a, res->ai_addr);
    freeaddrinfo(res);
}

void HvComModuleImp::startConnecting(Attempt *a, const sockaddr *address)
{
    uv_tcp_init(&a->loop, &a->socket);
    a->socket.data = a;
    a->socketOpen = true;
    uv_tcp_nodelay(&a->socket, 1);
    uv_tcp_keepalive(&a->socket, 1, kKeepAliveDelay);
    a->connectReq.data = a;
    uv_timer_init(&a->loop, &a->guardTimer);
    a->guardTimer.data = a;
    a->guardOpen = true;
    startGuard(a, m_connectTimeoutMs);
    const int rc = uv_tcp_connect(&a->connectReq, &a->socket, address, &HvComModuleImp::onConnected);
    if (rc != 0) {
        logger().error("[commoduleuv][on_connect] failed, status: {}.", rc);
        connectFailed(a, "[commoduleuv][on_connect] re uv_getaddrinfo");
        return;
    }
    // The first TLS attempt makes the context here, while the kernel carries on with the TCP handshake: reading
    // the trusted roots (the whole system bundle on an installed client) takes tens of milliseconds, which the
    // thread that called Connect, the GUI thread at start-up, must not wait for.
    if (m_ssl && !m_sslCtx) {
        if (!ensureTlsContext(a->caFile)) {
            connectFailed(a, "[ssl] re create the TLS context");
            return;
        }
        uv_update_time(&a->loop);
        startGuard(a, m_connectTimeoutMs); // the time-out counts from the end of that work
    }
}

// Resolution or connection failed: end this attempt and either retry or tell the client.
void HvComModuleImp::connectFailed(Attempt *a, const char *retryLine)
{
    stopGuard(a);
    stopDirectWrites();
    if (a->socketOpen && !uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket)))
        uv_close(reinterpret_cast<uv_handle_t *>(&a->socket), nullptr);
    closeWakeups(a);
    uv_stop(&a->loop);
    if (m_reconnect && !m_releasing) {
        logger().warn(retryLine);
        post(HVCOM_NOTIFY_RETRY, "socket connect error.", true);
    } else {
        m_busy = false;
        post(HVCOM_NOTIFY_CONNECT_ERROR, "socket connect error.", true);
    }
}

void HvComModuleImp::onConnected(uv_connect_t *req, int status)
{
    auto *a = static_cast<Attempt *>(req->data);
    HvComModuleImp *self = a->module;
    if (a->stopping || status == UV_ECANCELED)
        return;
    if (status < 0) {
        logger().error("[commoduleuv][on_connect] failed, status: {}.", status);
        self->connectFailed(a, "[commoduleuv][on_connect] re uv_getaddrinfo");
        return;
    }
    self->stopGuard(a);
    self->recordIdentity(a);
    a->socketConnected = true;
    self->applyReadPause(a);
    if (!a->socketOpen || uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket)))
        return;
    if (self->m_ssl) {
        self->startGuard(a, self->m_handshakeTimeoutMs);
        self->tlsStart(a);
        return;
    }
    uv_os_fd_t fd = -1;
    if (uv_fileno(reinterpret_cast<uv_handle_t *>(&a->socket), &fd) == 0) {
        std::lock_guard<std::mutex> lock(self->m_ringMutex);
        self->m_directFd = fd;
        self->m_loopAwake = false;
    }
    self->m_connected = true;
    self->post(HVCOM_NOTIFY_CONNECTED, "socket connect success.", true);
    logger().info("connect sucess, ip: {} port: {}", self->m_host, self->m_port);
}

void HvComModuleImp::startGuard(Attempt *a, int timeoutMs)
{
    if (a->guardOpen)
        uv_timer_start(&a->guardTimer, &HvComModuleImp::onGuardTimer, static_cast<std::uint64_t>(timeoutMs), 0);
}

void HvComModuleImp::stopGuard(Attempt *a)
{
    if (a->guardOpen)
        uv_timer_stop(&a->guardTimer);
}

// The connection or the TLS handshake took longer than its time-out.
void HvComModuleImp::onGuardTimer(uv_timer_t *handle)
{
    auto *a = static_cast<Attempt *>(handle->data);
    HvComModuleImp *self = a->module;
    if (a->stopping || self->m_connected)
        return;
    if (self->m_ssl && a->ssl) {
        logger().error("[ssl] handshake with {}:{} not finished within {} ms, closing", self->m_host, self->m_port,
            self->m_handshakeTimeoutMs);
        self->loseConnection(a);
        return;
    }
    logger().error("[commoduleuv][on_connect] failed, no answer from {}:{} within {} ms.", self->m_host, self->m_port,
        self->m_connectTimeoutMs);
    self->connectFailed(a, "[commoduleuv][on_connect] re uv_getaddrinfo");
}

void HvComModuleImp::recordIdentity(Attempt *a)
{
    sockaddr_storage local {};
    int length = sizeof(local);
    char text[64] = {};
    std::uint16_t port = 0;
    if (uv_tcp_getsockname(&a->socket, reinterpret_cast<sockaddr *>(&local), &length) == 0
        && local.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&local);
        uv_ip4_name(in, text, sizeof(text) - 1);
        port = ntohs(in->sin_port);
    }
    InterfaceProvider provider;
    {
        std::lock_guard<std::mutex> lock(m_identityMutex);
        provider = m_interfaceProvider;
    }
    const std::vector<hvcom::InterfaceAddress> entries = provider ? provider() : hvcom::systemInterfaceAddresses();
    logger().debug("Number of interfaces: {}", entries.size());
    const hvcom::LocalIdentity identity = hvcom::computeLocalIdentity(text, entries);
    {
        std::lock_guard<std::mutex> lock(m_identityMutex);
        m_localAddress = text;
        m_localPort = port;
        m_identity = identity;
    }
    logger().debug("all mac: {}, mac: {}", identity.macList.data(), identity.mac.data());
}

void HvComModuleImp::onRead(uv_stream_t *stream, ssize_t nread, const uv_buf_t *buf)
{
    auto *a = static_cast<Attempt *>(stream->data);
    HvComModuleImp *self = a->module;
    logger().trace("[on_read] recv len: {}", nread);
    if (nread < 0) {
        if (nread == UV_EOF)
            logger().warn("[on_read] nread: {}, error: {}", nread, uv_err_name(static_cast<int>(nread)));
        else
            logger().error("[on_read] nread: {}, error: {}", nread, uv_err_name(static_cast<int>(nread)));
        if (!self->endAfterHeld(a, static_cast<int>(nread), false))
            self->loseConnection(a);
        return;
    }
    if (nread == 0 || a->stopping)
        return;
    self->markLoopAwake();
    self->writeBetweenReads(a);
    if (!self->linkUsable(a))
        return; // a write met a hard error: nothing more of this connection is read or handed on
    if (self->m_ssl)
        self->tlsIncoming(a, buf->base, static_cast<std::size_t>(nread));
    else
        self->assemble(a, buf->base, static_cast<std::size_t>(nread), false);
    // Counted once handed on (or held): a pause asked from a callback of these frames must not take them for gone.
    if (a->heldEnd != 0)
        a->heldEndUnread -= std::min(a->heldEndUnread, static_cast<std::size_t>(nread));
    // A pause asked meanwhile, from whatever thread, stops the reads of this turn here.
    if (self->m_readPaused.load(std::memory_order_relaxed) || !a->heldBytes.empty() || a->heldEnd != 0) {
        // Only a pause holds more than a record's piece: the figure is taken here, off the path of every read.
        if (self->m_ssl) {
            const std::size_t held = a->heldBytes.size() + (a->netToTls ? BIO_ctrl_pending(a->netToTls) : 0);
            if (held > self->m_mostHeld.load(std::memory_order_relaxed))
                self->m_mostHeld.store(held, std::memory_order_relaxed);
        }
        self->applyReadPause(a);
    }
}

bool HvComModuleImp::assemble(Attempt *a, const char *data, std::size_t size, bool tlsPath)
{
    // What a pause held back goes first; over TLS the rest of the records already read joins it.
    if (!a->heldBytes.empty()) {
        a->heldBytes.insert(a->heldBytes.end(), data, data + size);
        return true;
    }
    std::size_t taken = size;
    const auto status = a->assembler.feed(
        data, size,
        [this, a, tlsPath](const hvcom::ReceivedFrame &frame) {
            writeBetweenReads(a);
            if (!linkUsable(a))
                return; // ended by a write error: the rest of the read is not handed on
            deliverFrame(frame, tlsPath);
        },
        &m_readPaused, &taken);
    if (status == hvcom::FrameAssembler::Status::Held) {
        a->heldBytes.assign(data + taken, data + size);
        return true;
    }
    if (status == hvcom::FrameAssembler::Status::TooLong) {
        logger().error("[on_read] frame length {} above the limit of {} bytes, closing", a->assembler.refusedLength(),
            m_maxFrameSize);
        loseConnection(a);
        return false;
    }
    if (!tlsPath && a->assembler.missingBytes() > 0)
        logger().trace("[on_read]read part message, module->m_nBodyLength: {}", a->assembler.missingBytes());
    return linkUsable(a);
}

void HvComModuleImp::deliverFrame(const hvcom::ReceivedFrame &frame, bool tlsPath)
{
    if (!m_onReceive)
        return;
    CallbackScope scope(this, CallbackThread::Loop);
    if (!scope.open())
        return;
    // The body is handed over in the frame's own buffer, which is fresh for each frame and freed after the call.
    tagRecDataMessage message {};
    message.data = const_cast<char *>(frame.body);
    message.length = static_cast<std::int32_t>(frame.bodyLength);
    message.flags = frame.flags;
    if (!tlsPath)
        logger().info("[on_read] recv msg type: {}", frame.type);
    try {
        m_onReceive(message);
    } catch (const std::exception &e) {
        logger().error("[on_read] receive callback threw: {}", e.what());
    } catch (...) {
        logger().error("[on_read] receive callback threw");
    }
}

// ---- sending ---------------------------------------------------------------------------------------------------

void HvComModuleImp::onWriteWakeup(uv_async_t *handle)
{
    auto *a = static_cast<Attempt *>(handle->data);
    if (!a->module->linkUsable(a))
        return;
    a->module->markLoopAwake();
    a->module->drain(a);
}

// Frames that senders queue from here until onBeforeWait are written together then, in as few writes as possible.
// Only the loop thread writes the flag (under the mutex, which senders read it under), so the loop thread may read
// it without the mutex.
void HvComModuleImp::markLoopAwake()
{
    if (m_loopAwake || !m_connected)
        return;
    std::lock_guard<std::mutex> lock(m_ringMutex);
    m_loopAwake = true;
}

void HvComModuleImp::onBeforeWait(uv_prepare_t *handle)
{
    auto *a = static_cast<Attempt *>(handle->data);
    HvComModuleImp *self = a->module;
    // Frames queued while one batch is being written go in the next, a few times over; after that the loop
    // reads the socket again first, and wakes itself for the rest.
    constexpr int kRounds = 4;
    if (!self->m_loopAwake)
        return;
    for (int round = 0;; ++round) {
        {
            std::lock_guard<std::mutex> lock(self->m_ringMutex);
            const bool idle = self->m_ring.empty() || self->m_drainPaused || a->stopping;
            if (idle || round == kRounds) {
                self->m_loopAwake = false;
                if (idle)
                    return;
            }
        }
        if (round == kRounds) {
            uv_async_send(&a->writeAsync);
            return;
        }
        self->drain(a);
    }
}

// Loop thread, between two frames of a read or two reads: writes the queued frames once the thread has read for
// long enough without writing. Costs one load of a flag while nothing waits. Frames that TLS held back during a new
// handshake wait in the TLS backlog rather than the ring: they leave here too, once the handshake is done.
void HvComModuleImp::writeBetweenReads(Attempt *a)
{
    const bool queued = m_framesWaiting.load(std::memory_order_relaxed);
    if (!queued && a->tlsBacklog.empty() && a->tlsStage.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - a->lastDrain < kLongestReadWithoutWrite)
        return;
    if (queued) {
        drain(a);
        return;
    }
    if (m_drainPaused || a->stopping)
        return;
    a->lastDrain = now;
    tlsPump(a);
}

void HvComModuleImp::drain(Attempt *a)
{
    if (m_drainPaused || a->stopping)
        return;
    a->lastDrain = std::chrono::steady_clock::now();
    std::vector<hvcom::Frame> batch;
    {
        std::lock_guard<std::mutex> lock(m_ringMutex);
        m_framesWaiting.store(false, std::memory_order_relaxed);
        if (m_ring.empty())
            return;
        batch.reserve(m_ring.size());
        hvcom::Frame frame;
        while (m_ring.pop(frame))
            batch.push_back(std::move(frame));
        if (m_waitingSenders > 0)
            m_ringSpace.notify_all();
    }
    if (!m_connected) {
        std::size_t bytes = 0;
        for (const hvcom::Frame &frame : batch) {
            logger().error("[on_async]write2 message error");
            bytes += frame.size();
        }
        releaseCredit(bytes, batch.data(), batch.size());
        return;
    }
    if (m_ssl) {
        for (hvcom::Frame &frame : batch)
            a->tlsBacklog.push_back({ std::move(frame), 0 });
        tlsPump(a);
        return;
    }
    // Every frame that is ready leaves in one write.
    auto *w = new HvComWriteReq;
    w->frames = std::move(batch);
    w->attempt = a;
    w->req.data = w;
    std::vector<uv_buf_t> buffers;
    buffers.reserve(w->frames.size());
    for (hvcom::Frame &frame : w->frames) {
        logger().trace("[on_async]write2 message len: {}", frame.size());
        buffers.push_back(uv_buf_init(frame.data(), static_cast<unsigned>(frame.size())));
        w->credit += frame.size();
    }
    // Tried here rather than left to uv_write, whose failure would be told only by its callback after the reads of
    // this turn, while senders took the link for up. UV_EAGAIN (the socket is full, or writes wait already): the
    // rest waits for room as a write of libuv.
    const int written = uv_try_write(
        reinterpret_cast<uv_stream_t *>(&a->socket), buffers.data(), static_cast<unsigned>(buffers.size()));
    if (written < 0 && written != UV_EAGAIN) {
        onWritten(&w->req, written);
        return;
    }
    std::size_t skip = written > 0 ? static_cast<std::size_t>(written) : 0;
    if (skip == w->credit) {
        onWritten(&w->req, 0);
        return;
    }
    std::size_t first = 0;
    while (skip >= buffers[first].len)
        skip -= buffers[first++].len;
    buffers[first].base += skip;
    buffers[first].len -= skip;
    submitWrite(a, w, buffers.data() + first, static_cast<unsigned>(buffers.size() - first));
}

void HvComModuleImp::submitWrite(Attempt *a, HvComWriteReq *w, const uv_buf_t *buffers, unsigned count)
{
    const int rc
        = uv_write(&w->req, reinterpret_cast<uv_stream_t *>(&a->socket), buffers, count, &HvComModuleImp::onWritten);
    if (rc != 0)
        onWritten(&w->req, rc);
}

void HvComModuleImp::endAfterWriteError(Attempt *a, int uvError, bool metWhilePaused)
{
    if (a->stopping || !a->socketOpen || uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket)))
        return;
    if (endAfterHeld(a, uvError, true, metWhilePaused))
        return;
    logger().error("[commoduleuv][on_write] send messge error: {}, closing", uv_err_name(uvError));
    // 11 for a link that was up; a TLS handshake that fails so ends in 14 alone, as any failed handshake.
    const bool wasUp = m_ssl ? a->tlsConnected : a->socketConnected;
    if (wasUp && !m_releasing)
        post(HVCOM_NOTIFY_SEND_ERROR, "send message error.", false);
    loseConnection(a);
}

bool HvComModuleImp::linkUsable(Attempt *a)
{
    if (m_directWriteError.load(std::memory_order_relaxed) != 0) {
        const int error = m_directWriteError.exchange(0);
        if (error != 0)
            endAfterWriteError(a, error, m_directWriteWhilePaused.load());
    }
    return !a->stopping && a->socketOpen && !uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket));
}

// Bytes that have left the transport (written, or dropped) no longer count against the sender's budget.
void HvComModuleImp::releaseCredit(std::size_t bytes, hvcom::Frame *done, std::size_t count)
{
    if (bytes == 0 && count == 0)
        return;
    std::unique_lock<std::mutex> lock(m_ringMutex);
    m_pendingBytes -= std::min<std::uint64_t>(bytes, m_pendingBytes);
    std::chrono::milliseconds lasted {};
    const std::uint64_t stallDropped = bytes > 0 ? endStall(&lasted) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t capacity = done[i].capacity();
        if (capacity == 0 || capacity > kKeptFrameSize || m_spareBytes + capacity > kSpareLimit)
            continue;
        m_spareBytes += capacity;
        m_spareFrames.push_back(std::move(done[i]));
    }
    if (m_waitingSenders > 0)
        m_ringSpace.notify_all();
    lock.unlock();
    logStall(stallDropped, lasted, "the peer reads again");
}

// Caller holds m_ringMutex.
hvcom::Frame HvComModuleImp::takeSpare()
{
    if (m_spareFrames.empty())
        return hvcom::Frame();
    hvcom::Frame frame = std::move(m_spareFrames.back());
    m_spareFrames.pop_back();
    m_spareBytes -= frame.capacity();
    return frame;
}

void HvComModuleImp::addCredit(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_ringMutex);
    m_pendingBytes += bytes;
}

void HvComModuleImp::onWritten(uv_write_t *req, int status)
{
    std::unique_ptr<HvComWriteReq> w(static_cast<HvComWriteReq *>(req->data));
    Attempt *a = w->attempt;
    HvComModuleImp *self = a->module;
    self->releaseCredit(w->credit, w->frames.data(), w->frames.size());
    if (w->bytes.capacity() > 0 && w->bytes.capacity() <= kKeptFrameSize
        && a->spareRecords.size() < Attempt::kSpareRecordBuffers)
        a->spareRecords.push_back(std::move(w->bytes));
    if (status < 0 && status != UV_ECANCELED && self->m_connected)
        self->endAfterWriteError(a, status);
}

// ---- closing ---------------------------------------------------------------------------------------------------

// An error ends the connection: the close handler will report 14.
void HvComModuleImp::loseConnection(Attempt *a)
{
    m_connected = false;
    m_ringSpace.notify_all();
    closeSocket(a);
}

void HvComModuleImp::closeSocket(Attempt *a)
{
    stopDirectWrites();
    m_socketReading = false;
    if (a->socketOpen && !uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket)))
        uv_close(reinterpret_cast<uv_handle_t *>(&a->socket), &HvComModuleImp::onSocketClosed);
}

void HvComModuleImp::closeWakeups(Attempt *a)
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        if (m_live == a)
            m_live = nullptr;
    }
    if (!a->wakeupsOpen)
        return;
    a->wakeupsOpen = false;
    for (uv_async_t *async : { &a->writeAsync, &a->stopAsync, &a->disconnectAsync, &a->readAsync }) {
        if (!uv_is_closing(reinterpret_cast<uv_handle_t *>(async)))
            uv_close(reinterpret_cast<uv_handle_t *>(async), nullptr);
    }
    if (!uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->flushPrepare)))
        uv_close(reinterpret_cast<uv_handle_t *>(&a->flushPrepare), nullptr);
}

// Frames queued for a connection never go out on a later one. Clears the connected flag under the ring
// mutex, so no sender can slip a frame in between.
std::size_t HvComModuleImp::purgeRing(bool *wasConnected)
{
    std::size_t dropped = 0;
    std::chrono::milliseconds lasted {};
    std::uint64_t stallDropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_ringMutex);
        *wasConnected = m_connected.exchange(false);
        m_directWriteError = 0; // of the connection that ended
        ++m_generation;
        m_loopAwake = false;
        m_framesWaiting.store(false, std::memory_order_relaxed);
        hvcom::Frame frame;
        while (m_ring.pop(frame)) {
            m_pendingBytes -= std::min<std::uint64_t>(frame.size(), m_pendingBytes);
            ++dropped;
        }
        stallDropped = endStall(&lasted);
    }
    m_ringSpace.notify_all();
    logStall(stallDropped, lasted, "connection closed");
    return dropped;
}

void HvComModuleImp::onSocketClosed(uv_handle_t *handle)
{
    auto *a = static_cast<Attempt *>(handle->data);
    HvComModuleImp *self = a->module;
    freeTls(a);
    bool wasConnected = false;
    const std::size_t dropped = self->purgeRing(&wasConnected);
    if (dropped)
        logger().error("[on_close] {} queued message(s) dropped with the connection", dropped);
    self->closeWakeups(a);
    uv_stop(&a->loop);
    if (a->stopping)
        return;
    self->m_busy = false;
    if (wasConnected || a->closingOnPurpose) {
        self->post(HVCOM_NOTIFY_DISCONNECTED, "disconnect success.", true);
        logger().info("[on_close]socket({}, {}) disconnect sucess in on_close.", self->m_host, self->m_port);
    } else if (self->m_releasing) {
        // Release cleared the connected flag before its stop reached this thread: an orderly end, not an error.
        logger().info("[on_close]socket({}, {}) closed while releasing.", self->m_host, self->m_port);
    } else {
        self->post(HVCOM_NOTIFY_SOCKET_CLOSED, "socket disconnect.", true);
        logger().warn("[on_close]socket({}, {}) socket error in on_close.", self->m_host, self->m_port);
    }
}

void HvComModuleImp::onDisconnectWakeup(uv_async_t *handle)
{
    auto *a = static_cast<Attempt *>(handle->data);
    if (!a->socketOpen || uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket)))
        return;
    a->closingOnPurpose = true;
    a->module->tlsCloseNotify(a);
    a->module->closeSocket(a);
}

void HvComModuleImp::onStopWakeup(uv_async_t *handle)
{
    auto *a = static_cast<Attempt *>(handle->data);
    HvComModuleImp *self = a->module;
    self->tlsCloseNotify(a);
    a->stopping = true;
    self->stopDirectWrites();
    freeTls(a);
    cancelLookup(a);
    if (a->socketOpen && !uv_is_closing(reinterpret_cast<uv_handle_t *>(&a->socket)))
        uv_close(reinterpret_cast<uv_handle_t *>(&a->socket), nullptr);
    self->closeWakeups(a);
    uv_stop(&a->loop);
}

// ---- notifications ----------------------------------------------------------------------------------------------

void HvComModuleImp::post(int code, const char *text, bool withAddress)
{
    tagNotifyMessage message {};
    message.type = code;
    std::strncpy(message.text, text, sizeof(message.text) - 1);
    if (withAddress) {
        copyText(message.ip, sizeof(message.ip), m_host);
        message.port = m_port;
    }
    // Queued rather than coalesced: a client must see 11 and the 14 that follows it. The wake-up is signalled
    // under the mutex, so it can't race with the stop closing it.
    std::lock_guard<std::mutex> lock(m_notifyMutex);
    if (m_notifyStopping)
        return;
    m_notifications.push_back(message);
    m_notifyStopping = code == HVCOM_NOTIFY_STOP;
    uv_async_send(&m_notifyAsync);
}

void HvComModuleImp::notifyThreadMain(void *arg)
{
    auto *self = static_cast<HvComModuleImp *>(arg);
    t_notifyOwner = self;
    blockSigpipe();
    logger().info("[on_notify_thread] start");
    uv_run(&self->m_notifyLoop, UV_RUN_DEFAULT);
    logger().error("[on_thread] uv_close _uv_notify_loop");
    t_notifyOwner = nullptr;
    if (!self->m_finishOnNotifyThread)
        return;
    // Release was called from a callback and has returned; nobody will join this thread.
    self->stopLoopThread();
    uv_loop_close(&self->m_notifyLoop);
    self->m_notifyStarted = false;
    logger().info("[~HvComModuleImp] close notify loop");
    pthread_detach(pthread_self());
    self->destroy();
}

void HvComModuleImp::onNotifyWakeup(uv_async_t *handle)
{
    auto *self = static_cast<HvComModuleImp *>(handle->data);
    for (;;) {
        tagNotifyMessage message;
        {
            std::lock_guard<std::mutex> lock(self->m_notifyMutex);
            if (self->m_notifications.empty())
                return;
            message = self->m_notifications.front();
            self->m_notifications.pop_front();
        }
        if (message.type == HVCOM_NOTIFY_RETRY) {
            // A timer rather than a sleep, so that Release need not wait out the pause.
            uv_timer_start(&self->m_retryTimer, &HvComModuleImp::onRetryTimer,
                static_cast<std::uint64_t>(self->m_retryIntervalMs.load()), 0);
            continue;
        }
        if (message.type == HVCOM_NOTIFY_STOP) {
            uv_timer_stop(&self->m_retryTimer);
            uv_close(reinterpret_cast<uv_handle_t *>(&self->m_retryTimer), nullptr);
            uv_close(reinterpret_cast<uv_handle_t *>(&self->m_notifyAsync), nullptr);
            std::lock_guard<std::mutex> lock(self->m_notifyMutex);
            self->m_notifications.clear();
            return;
        }
        if (!self->m_onNotify)
            continue;
        CallbackScope scope(self, CallbackThread::Notify);
        if (!scope.open())
            continue;
        logger().info("[on_notify_async] notify type: {}, msg: {}", message.type, message.text);
        try {
            self->m_onNotify(message);
        } catch (const std::exception &e) {
            logger().error("[on_notify_async] notification callback threw: {}", e.what());
        } catch (...) {
            logger().error("[on_notify_async] notification callback threw");
        }
    }
}

void HvComModuleImp::onRetryTimer(uv_timer_t *handle)
{
    auto *self = static_cast<HvComModuleImp *>(handle->data);
    std::lock_guard<std::mutex> lock(self->m_stateMutex);
    if (self->m_releasing)
        return;
    if (!self->startAttempt())
        self->m_busy = false;
}

// ---- exports ---------------------------------------------------------------------------------------------------

extern "C" {

IHvComModule *NewHvComObj()
{
    return new HvComModuleImp;
}

void FreeHvComObj(IHvComModule *module)
{
    if (module)
        module->Release();
}

int HvComSetSettings(IHvComModule *module, const tagHvComSettings *settings)
{
    if (!module || !settings)
        return 0;
    static_cast<HvComModuleImp *>(module)->applySettings(*settings);
    return 1;
}

int HvComStopSending(IHvComModule *module)
{
    if (!module)
        return 0;
    static_cast<HvComModuleImp *>(module)->stopSending();
    return 1;
}

int HvComIsConnected(IHvComModule *module)
{
    return module && static_cast<HvComModuleImp *>(module)->isConnected() ? 1 : 0;
}

int HvComPauseReading(IHvComModule *module, int paused)
{
    if (!module)
        return 0;
    static_cast<HvComModuleImp *>(module)->pauseReading(paused != 0);
    return 1;
}
}
