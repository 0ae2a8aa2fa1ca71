#pragma once

// Internal to hvcommodule and its tests: the one implementation of IHvComModule.

#include "CSendQueue.h"
#include "HvComFrame.h"
#include "IHvComModule.h"
#include "LocalIdentity.h"

#include <uv.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
struct HvComWriteReq;

class HvComModuleImp final : public IHvComModule
{
public:
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr std::uint64_t kDefaultMaxSendBytes = 16ull * 1024 * 1024;
    static constexpr int kDefaultSendWaitMs = 3000;

    HvComModuleImp();

    void Init(HvRecvCallback onReceive, HvNotifyCallback onNotify) override;
    void Connect(const tagServerAddress *address, bool reconnect, bool ssl) override;
    void Disconnect() override;
    int SendData(const tagSendDataMessage *record, int reserved) override;
    void Release() override;
    int GetMac(char *out, int size) override;
    int GetAllMacs(char *out, int size) override;
    unsigned short GetLocalAddress(char *out) override;

    void applySettings(const tagHvComSettings &settings);
    void stopSending();
    void pauseReading(bool paused);
    bool isConnected() const { return m_connected.load(); }

    // Test hooks. The provider replaces the system's interface list when the local identity is taken.
    using InterfaceProvider = std::function<std::vector<hvcom::InterfaceAddress>()>;
    void setInterfaceProvider(InterfaceProvider provider);
    // While paused the loop thread leaves queued frames in the ring, so a test can fill it.
    void setDrainPaused(bool paused);
    std::size_t queuedFrames();
    // Callers of SendData waiting for room.
    int waitingSenders();
    // The loop thread reads the socket (not paused, or a TLS handshake under way).
    bool isReading() const { return m_socketReading.load(); }
    // The most bytes a TLS connection of this object held read and not yet handed on after a read while reading was
    // paused or frames were held (plaintext a pause held back and records not yet decrypted), the frame being
    // assembled not counted.
    std::size_t mostHeld() const { return m_mostHeld.load(); }
    static constexpr std::size_t kReadSize = 256 * 1024; // one full read
    // Transport objects created and not yet destroyed, so a test can see a deferred teardown finish.
    static int liveObjects();
    // Connection attempts not yet destroyed; one that Release left waiting for a name lookup ends on its own.
    static int liveAttempts();

    struct Attempt; // one connection attempt and the connection that follows it, owned by its loop thread

private:
    ~HvComModuleImp();

    // Loop thread side (see HvComModuleImp.cpp and HvComTls.cpp).
    static void loopThreadMain(void *arg);
    static void onResolved(uv_async_t *handle);
    void tlsCloseNotify(Attempt *a);
    static void onConnected(uv_connect_t *req, int status);
    static void onRead(uv_stream_t *stream, ssize_t nread, const uv_buf_t *buf);
    static void onWritten(uv_write_t *req, int status);
    static void onSocketClosed(uv_handle_t *handle);
    static void onWriteWakeup(uv_async_t *handle);
    static void onBeforeWait(uv_prepare_t *handle);
    void markLoopAwake();
    static void onStopWakeup(uv_async_t *handle);
    static void onDisconnectWakeup(uv_async_t *handle);
    static void onReadWakeup(uv_async_t *handle);
    // Loop thread: starts or stops reading the connected socket as the caller's pause asks, handing on first what
    // a pause held back.
    void applyReadPause(Attempt *a);
    // Loop thread, TLS: how many more bytes a pause may hold, within one full read, before reading waits too.
    std::size_t heldRoom(Attempt *a) const;
    // Loop thread: an end of the connection (a libuv error met by a read or a write, or a TLS failure) waits while
    // frames read are held by a pause or being handed on after it, and is told once they are; one that a write meets
    // while paused waits too, for what the kernel still holds. The link counts as down from then on. False when it
    // is to be told now.
    bool endAfterHeld(Attempt *a, int uvError, bool byWrite, bool metWhilePaused = false);
    void tellHeldEnd(Attempt *a);
    std::size_t readSize(Attempt *a) const;
    void feedHeld(Attempt *a);
    static void onGuardTimer(uv_timer_t *handle);
    void startGuard(Attempt *a, int timeoutMs);
    void stopGuard(Attempt *a);
    void connectFailed(Attempt *a, const char *retryLine);
    void recordIdentity(Attempt *a);
    bool assemble(Attempt *a, const char *data, std::size_t size, bool tlsPath);
    void deliverFrame(const hvcom::ReceivedFrame &frame, bool tlsPath);
    void drain(Attempt *a);
    void writeBetweenReads(Attempt *a);
    void submitWrite(Attempt *a, HvComWriteReq *w, const uv_buf_t *buffers, unsigned count);
    // Loop thread: a write met a hard socket error (uvError < 0), or a sender's direct write did: the connection ends
    // now, not when the write's callback would run after the reads of this turn.
    void endAfterWriteError(Attempt *a, int uvError, bool metWhilePaused = false);
    // Loop thread, between reads and between frames: false once the connection is ended or ending, after ending it
    // first when a sender's direct write met a hard error meanwhile.
    bool linkUsable(Attempt *a);
    // Also takes back the buffers of frames that are done with, for later frames.
    void releaseCredit(std::size_t bytes, hvcom::Frame *done = nullptr, std::size_t count = 0);
    // Caller holds m_ringMutex: ends a stall, returning how many frames it dropped (0: there was none).
    std::uint64_t endStall(std::chrono::milliseconds *lasted);
    static void logStall(std::uint64_t dropped, std::chrono::milliseconds lasted, const char *why);
    hvcom::Frame takeSpare();
    void addCredit(std::size_t bytes);
    void closeSocket(Attempt *a);
    void stopDirectWrites();
    // Bytes written (the loop thread writes the rest), or kDirectWriteFailed.
    static constexpr std::size_t kDirectWriteFailed = static_cast<std::size_t>(-1);
    std::size_t writeDirect(const hvcom::FrameParts &parts);
    void closeWakeups(Attempt *a);
    void stopLoopThread();
    static void cancelLookup(Attempt *a);
    void startConnecting(Attempt *a, const sockaddr *address);
    void destroy();
    void loseConnection(Attempt *a);
    std::size_t purgeRing(bool *wasConnected);

    // TLS over memory buffers.
    bool ensureTlsContext(const std::string &caFile);
    void tlsStart(Attempt *a);
    void tlsIncoming(Attempt *a, const char *data, std::size_t size);
    void tlsReadAppData(Attempt *a);
    void tlsFlush(Attempt *a);
    void tlsPump(Attempt *a);
    void tlsGather(Attempt *a);
    static void freeTls(Attempt *a);

    // Notification side.
    void post(int code, const char *text, bool withAddress);
    static void notifyThreadMain(void *arg);
    static void onNotifyWakeup(uv_async_t *handle);
    static void onRetryTimer(uv_timer_t *handle);
    bool startAttempt();
    void joinAttempt();
    bool onLoopThread() const;
    bool onNotifyThread() const;

    // Callback gate: once Release closes it no callback starts, and Release waits out one running on another thread.
    class CallbackScope;
    enum class CallbackThread { Loop, Notify };
    void closeCallbacks();

    HvRecvCallback m_onReceive;
    HvNotifyCallback m_onNotify;

    // Settings and the connection target; written by Connect while no attempt runs.
    std::string m_caFile;
    std::uint64_t m_maxFrameSize = hvcom::kDefaultMaxFrameSize;
    std::atomic<int> m_retryIntervalMs { 2000 };
    int m_connectTimeoutMs = kDefaultTimeoutMs;
    int m_handshakeTimeoutMs = kDefaultTimeoutMs;
    std::uint64_t m_maxSendBytes = kDefaultMaxSendBytes;
    int m_sendWaitMs = kDefaultSendWaitMs;
    std::string m_host;
    std::uint16_t m_port = 0;
    bool m_reconnect = false;
    bool m_ssl = false;
    SSL_CTX *m_sslCtx = nullptr; // made by the first TLS attempt's loop thread, kept for the later ones

    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_releasing { false };
    std::atomic<bool> m_busy { false }; // from Connect until the attempt ends in 1, 10 or 14
    std::atomic<bool> m_drainPaused { false };
    // HvComPauseReading: the caller's state, kept across connections. The loop thread reads it before each frame it
    // hands on and after each read, so that a pause asked from any thread holds at once, not when the wake-up runs.
    std::atomic<bool> m_readPaused { false };
    std::atomic<bool> m_socketReading { false }; // what the loop thread last made of it, for tests
    std::atomic<std::size_t> m_mostHeld { 0 }; // for tests
    // Sends dropped while not connected: a caller may send in a loop while the link is down, so they are logged
    // at most once a second, with their count.
    std::atomic<std::uint64_t> m_droppedWhileDown { 0 };
    std::atomic<std::int64_t> m_lastDownLogMs { 0 };
    bool m_initialised = false;
    // Release ran on a transport thread, which cannot join itself: the notification thread ends the teardown.
    std::atomic<bool> m_finishOnNotifyThread { false };

    std::mutex m_callbackMutex;
    std::condition_variable m_callbackIdle;
    bool m_callbacksClosed = false;
    bool m_receiveRunning = false;
    bool m_notifyRunning = false;

    // Guards the loop thread handle and the attempt it runs.
    std::mutex m_stateMutex;
    std::shared_ptr<Attempt> m_attempt; // shared with its loop thread, which may outlive the object
    uv_thread_t m_loopThread {};
    bool m_loopThreadStarted = false;

    // Guards m_live: the attempt whose wake-ups other threads may signal.
    std::mutex m_wakeMutex;
    Attempt *m_live = nullptr;

    // Send ring; m_generation changes whenever a connection ends, so a waiting sender can tell.
    std::mutex m_ringMutex;
    std::condition_variable m_ringSpace;
    CSendQueue m_ring;
    int m_waitingSenders = 0;
    bool m_sendStopped = false; // HvComStopSending: every frame is dropped from now on
    // A sender ran out of its wait: frames are dropped at once, and counted, until the peer takes bytes again.
    bool m_stalled = false;
    std::uint64_t m_stallDropped = 0;
    std::chrono::steady_clock::time_point m_stallStart;
    std::uint64_t m_pendingBytes = 0; // queued or handed to the socket and not yet written
    // The connected plain socket, which SendData writes to itself while nothing else waits to go out: no wake-up
    // of the loop thread for a frame that the socket takes at once. Cleared before the socket closes, so a
    // caller never writes to a descriptor that was closed and perhaps reused.
    int m_directFd = -1;
    // A direct write met a hard error (the peer reset the connection): SendData has marked the link down and refused
    // the frame, and the loop thread ends the connection at its next step. Set under m_ringMutex while m_directFd is
    // valid, cleared by the loop thread when it acts on it and whenever a connection ends.
    std::atomic<int> m_directWriteError { 0 };
    // Reading was paused when that write met the error: what the kernel holds is read before the end is told, even
    // if a resume reaches the loop thread first.
    std::atomic<bool> m_directWriteWhilePaused { false };
    std::chrono::steady_clock::time_point m_lastSend; // of the previous frame, for telling bursts
    // The loop thread is handling an event and will write the ring before it waits again: a frame that has to
    // wait is queued without a wake-up, and joins the others in one write.
    bool m_loopAwake = false;
    // Buffers of frames already written, reused for frames that must wait: fresh memory for every large frame
    // costs a page fault per page.
    std::vector<hvcom::Frame> m_spareFrames;
    std::size_t m_spareBytes = 0;
    std::atomic<std::uint64_t> m_generation { 0 };
    // Set when a frame is queued in the ring and cleared when the loop thread takes the ring's frames, so that the
    // reading can tell without the mutex that frames wait; read and written under the mutex except for that look.
    std::atomic<bool> m_framesWaiting { false };

    // Local identity of the current connection.
    std::mutex m_identityMutex;
    std::string m_localAddress;
    std::uint16_t m_localPort = 0;
    hvcom::LocalIdentity m_identity;
    InterfaceProvider m_interfaceProvider;

    // Notification thread.
    uv_loop_t m_notifyLoop {};
    uv_async_t m_notifyAsync {};
    uv_timer_t m_retryTimer {};
    uv_thread_t m_notifyThread {};
    bool m_notifyStarted = false;
    std::mutex m_notifyMutex;
    std::deque<tagNotifyMessage> m_notifications;
    bool m_notifyStopping = false; // stop posted: the wake-up may be closed, later posts are dropped
};
