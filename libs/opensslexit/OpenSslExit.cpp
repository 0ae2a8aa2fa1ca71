// OpenSSL 3 registers a clean-up to run at exit unless the first initialisation of the process asks it not to.
// That clean-up deletes the thread-local key whose destructor frees each thread's own OpenSSL state (error queue,
// random generators): a thread still winding down at exit that used TLS (Qt's network thread is left running when
// it does not stop within 5 s) then leaks that state when it ends, and one still using OpenSSL finds it cleared.
// OPENSSL_thread_stop() at the thread's end does not help: after the clean-up it does nothing. Without the clean-up
// every thread frees its own state when it ends, and what OpenSSL keeps for the process goes with the process.
//
// A static object of the program itself: it runs before main(), ahead of any OpenSSL call of ours or of Qt's.

#include <openssl/crypto.h>

namespace {

struct KeepOpenSslUntilTheEnd
{
    KeepOpenSslUntilTheEnd() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }
} keepOpenSslUntilTheEnd;

} // namespace
