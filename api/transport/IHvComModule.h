#pragma once

// Public interface of the framed TCP transport shared by the gateway clients.
// Records are plain structures; zero-fill them before filling the fields you use.

#include <cstdint>
#include <functional>

#define HVCOM_EXPORT __attribute__((visibility("default")))

// Notification codes handed to the notification callback (16 and 17 stay inside the transport).
enum HvComNotifyCode : int32_t {
    HVCOM_NOTIFY_CONNECTED = 0,
    HVCOM_NOTIFY_DISCONNECTED = 1,
    HVCOM_NOTIFY_CONNECT_ERROR = 10,
    HVCOM_NOTIFY_SEND_ERROR = 11,
    HVCOM_NOTIFY_SOCKET_CLOSED = 14,
    HVCOM_NOTIFY_RETRY = 16,
    HVCOM_NOTIFY_STOP = 17,
};

// Argument of Connect; read during the call only.
struct tagServerAddress
{
    char host[1024]; // host name or dotted IPv4 address, zero-terminated
    int32_t port; // only the low 16 bits are used
};

// Argument of SendData; the transport copies what it needs during the call.
struct tagSendDataMessage
{
    int32_t reserved0;
    int32_t reserved1;
    int32_t type; // frame type; receivers drop types below 100
    int32_t reserved2;
    uint16_t flags; // copied into the frame, not interpreted
    int16_t extLength; // 0 or less: no extension
    char *ext;
    char *body;
    int32_t bodyLength; // 0: empty body; negative lengths are refused
    int32_t reserved3;
};

// Argument of the receive callback: one frame body, valid only during the call.
struct tagRecDataMessage
{
    char *data;
    int32_t length; // at least 1
    uint16_t flags;
    int32_t reserved;
};

// Argument of the notification callback.
struct tagNotifyMessage
{
    int32_t type; // HvComNotifyCode
    char ip[1024]; // host given to Connect (empty for code 11)
    int32_t port; // port given to Connect (0 for code 11)
    char text[1024];
};

using HvRecvCallback = std::function<void(const tagRecDataMessage &)>;
using HvNotifyCallback = std::function<void(const tagNotifyMessage &)>;

// One framed connection to one server. Destroyed through Release (or FreeHvComObj), never by delete.
class IHvComModule
{
public:
    // Receive callback: loop thread. Notification callback: notification thread. Both must return promptly.
    virtual void Init(HvRecvCallback onReceive, HvNotifyCallback onNotify) = 0;
    // Returns at once; the outcome arrives as a notification. Ignored while connected or still trying.
    virtual void Connect(const tagServerAddress *address, bool reconnect, bool ssl) = 0;
    // Closes an open connection (code 1 follows); does nothing otherwise.
    virtual void Disconnect() = 0;
    // Frames and queues a copy. Returns 1 when the frame was queued or written, 0 when it was dropped (not
    // connected, sending stopped, a null or bad record, the wait for room ran out, or its write found the
    // connection gone, which then counts as down at once and ends with 11 and 14); every drop is logged. The
    // second argument is unused.
    virtual int SendData(const tagSendDataMessage *record, int reserved) = 0;
    // Stops both threads, frees everything and destroys the object; no callback runs after it returns. May be
    // called from inside either callback: it then returns without waiting for that callback's thread, and the
    // transport finishes the teardown on its own threads once the callback has returned.
    virtual void Release() = 0;
    // While connected: copy min(size, 24) bytes of the MAC field and return 1; otherwise 0.
    virtual int GetMac(char *out, int size) = 0;
    // While connected: copy min(size, 240) bytes of the "^"-separated MAC list and return 1; otherwise 0.
    virtual int GetAllMacs(char *out, int size) = 0;
    // While connected: copy the local IPv4 text (no terminating zero) and return the local port; otherwise 0.
    virtual unsigned short GetLocalAddress(char *out) = 0;

protected:
    ~IHvComModule() = default;
};

// Per-object settings. A zero field keeps its default.
struct tagHvComSettings
{
    char caFile[1024]; // PEM file of extra trusted roots, beside the platform's defaults; empty: none
    uint64_t maxFrameSize; // largest accepted incoming frame in bytes, header included; 0: 64 MiB
    int32_t retryIntervalMs; // pause between connection attempts when reconnecting; 0: 2000
    int32_t connectTimeoutMs; // a TCP connection not answered by then fails like a refused one (10 or retry); 0: 10000
    int32_t handshakeTimeoutMs; // a TLS handshake not finished by then closes the connection (14); 0: 10000
    uint64_t maxSendBytes; // bytes sent and not yet written to the socket beyond which SendData waits; 0: 16 MiB
    // How long SendData waits for room within maxSendBytes before it drops the frame; 0: 3000. Once a wait has
    // run out, later frames are dropped without waiting until the peer takes bytes again or the connection ends.
    int32_t sendWaitMs;
};

extern "C" {
HVCOM_EXPORT IHvComModule *NewHvComObj();
HVCOM_EXPORT void FreeHvComObj(IHvComModule *module);
// Call between NewHvComObj and the first Connect. Returns 1 when applied, 0 for a null argument.
HVCOM_EXPORT int HvComSetSettings(IHvComModule *module, const tagHvComSettings *settings);
// For a client about to release the object while other threads may still be sending: from now on SendData drops
// every frame, and callers waiting for room return at once. Returns 1, or 0 for a null module.
HVCOM_EXPORT int HvComStopSending(IHvComModule *module);
// 1 while the connection is up (SendData would queue a frame), 0 when it is not or for a null module. A client
// that must not lose a request silently asks this first and answers the request itself when the link is down.
HVCOM_EXPORT int HvComIsConnected(IHvComModule *module);
// Any thread, the receive callback included. paused != 0: the loop thread stops reading the socket (what the
// kernel holds waits there, and TCP makes the peer wait) while writing, the send ring, timers, connects and
// reconnects go on. It holds from the next frame on, whichever thread asks: frames read and not yet delivered wait,
// and come first, in order, once paused == 0 reads again. The last call wins, and the pause holds across
// reconnects: a new connection reads only while no pause is in force. A TLS connection reads its handshakes
// regardless, the first and any later one the server asks for, so that writing goes on; frames that come meanwhile
// wait with the others, and once these fill about one full read (256 KiB) the later handshake too waits for the
// resume. Not counted in that: the one frame being assembled, which such reads take up to its last bytes (at most
// the frame size cap, its buffer taken when its header came) and which is handed on after the resume. An end of the
// connection met while frames wait (the peer's close or reset, met by such a read or by a write, or a TLS failure)
// is told after them, once they are handed on (11 first when a write met it); a write that meets it while paused
// leaves what the kernel held then to be read and handed on first, at the resume. From then on the link counts as
// down: SendData drops what it is handed and HvComIsConnected gives 0. Nothing is told while the pause lasts;
// Release frees what waits.
// Returns 1, or 0 for a null module.
HVCOM_EXPORT int HvComPauseReading(IHvComModule *module, int paused);
}
