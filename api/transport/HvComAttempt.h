#pragma once

// Internal: the state of one connection attempt, owned by its loop thread.

#include "HvComModuleImp.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;

// Shared by an attempt and the thread that asks the resolver for it.
struct HvComLookup
{
    std::mutex mutex;
    uv_async_t *done = nullptr; // cleared when the attempt stops waiting; the answer is then thrown away
    int status = 0;
    struct addrinfo *result = nullptr;
};
typedef struct bio_st BIO;

struct HvComModuleImp::Attempt
{
    Attempt(HvComModuleImp *owner, std::uint64_t maxFrameSize);
    ~Attempt();
    Attempt(const Attempt &) = delete;
    Attempt &operator=(const Attempt &) = delete;

    HvComModuleImp *module; // not to be used once the thread has reported Exit::AwaitingLookup
    std::string caFile; // the setting when the attempt began: settings may change while the thread reads it
    uv_loop_t loop {};
    // The name lookup runs on a thread of its own, never joined: a resolver that never answers must hold up
    // neither Release nor the end of the process.
    std::shared_ptr<HvComLookup> lookup;
    uv_async_t lookupDone {};
    bool resolving = false; // the lookup's answer is still to come
    bool lookupCancelled = false;
    bool closingOnPurpose = false; // Disconnect closes the socket: an orderly end, code 1
    uv_tcp_t socket {};
    bool socketOpen = false;
    uv_connect_t connectReq {};
    // Bounds the TCP connection and then the TLS handshake; stopped once the transport is connected.
    uv_timer_t guardTimer {};
    bool guardOpen = false;
    uv_async_t writeAsync {};
    uv_async_t stopAsync {};
    uv_async_t disconnectAsync {};
    uv_async_t readAsync {}; // the caller paused or resumed reading
    bool socketConnected = false; // the TCP connection is up: reading may start
    bool reading = false; // uv_read_start is in force
    // Runs each time before the loop waits for the socket: writes what senders queued while the loop was awake.
    uv_prepare_t flushPrepare {};
    bool wakeupsOpen = false;
    bool stopping = false; // Release is taking the loop down: no further step, no notification
    hvcom::FrameAssembler assembler;
    std::vector<char> readBuffer;
    // Bytes read but not yet handed on: the pause came first. At most what one read brings, TLS records it held
    // included (a handshake read while paused reads only within that); handed on first when the pause ends, before
    // the socket is read again.
    std::vector<char> heldBytes;
    bool feedingHeld = false;
    // The end of the connection (a libuv error), met while frames read wait for a resume or are being handed on:
    // by a TLS handshake read while paused, a write, or a TLS failure. It is told once those frames are handed on,
    // as a plain pause would meet a peer's end only at the resume; nothing is read or written meanwhile.
    int heldEnd = 0;
    bool heldEndByWrite = false; // met by a write: told as a send error first
    // Met by a write: the bytes the kernel still held then, read on after the held frames (while no pause is in
    // force) for what the peer sent before its end; the end is told once they are read, or a read meets it.
    std::size_t heldEndUnread = 0;
    std::chrono::steady_clock::time_point lastDrain {}; // the loop thread last took the ring's frames

    SSL *ssl = nullptr;
    BIO *netToTls = nullptr;
    BIO *tlsToNet = nullptr;
    bool tlsConnected = false; // the first handshake has completed
    // Frames waiting for TLS; the front may be partly written. A piece that TLS refuses stays here.
    struct Pending
    {
        hvcom::Frame frame;
        std::size_t offset = 0;
    };
    std::deque<Pending> tlsBacklog;
    // Small frames from the backlog joined into one chunk of up to a record, so that they share one record
    // instead of paying one each. Once offered to TLS the chunk is offered again unchanged until it is taken.
    hvcom::Frame tlsStage;
    std::size_t tlsStageOffset = 0;
    // Buffers of finished writes of records, for the next ones: fresh memory costs a page fault per page. Each
    // holds one flush of about 64 KiB.
    static constexpr std::size_t kSpareRecordBuffers = 32;
    std::vector<hvcom::Frame> spareRecords;

    // How far the loop thread has got in ending; guarded by exitMutex. A name lookup can't be interrupted, so
    // a thread left waiting for one keeps its own attempt alive and is not joined.
    enum class Exit { Running, AwaitingLookup, Done };
    std::mutex exitMutex;
    std::condition_variable exitChanged;
    Exit exit = Exit::Running;
};

// One asynchronous socket write; its buffers live until it completes.
struct HvComWriteReq
{
    uv_write_t req {};
    std::vector<hvcom::Frame> frames; // plain: the frames joined in this write
    hvcom::Frame bytes; // TLS: the records
    std::size_t credit = 0; // bytes released from the sender's budget on completion
    HvComModuleImp::Attempt *attempt = nullptr;
};
