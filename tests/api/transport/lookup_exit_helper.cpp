// Connects to a host whose name lookup never returns, releases the transport and ends the process: it must end
// at once (exit code 0) rather than wait for the resolver. The test names the folder for the log in HVLOG_DIR.

#include <IHvComModule.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <unistd.h>

namespace {
int g_asked[2] = { -1, -1 }; // the resolver writes one byte here once it has been asked
} // namespace

// Stands in for the system resolver: every lookup hangs for good.
extern "C" int getaddrinfo(const char *, const char *, const addrinfo *, addrinfo **)
{
    const char byte = 1;
    if (write(g_asked[1], &byte, 1) != 1)
        return EAI_AGAIN;
    for (;;)
        pause();
}

int main()
{
    const char *logDir = std::getenv("HVLOG_DIR");
    if (!logDir || !*logDir) {
        std::fputs("lookup_exit_helper: HVLOG_DIR must name a folder for the log\n", stderr);
        return 4;
    }
    if (pipe(g_asked) != 0)
        return 2;
    IHvComModule *module = NewHvComObj();
    module->Init([](const tagRecDataMessage &) {}, [](const tagNotifyMessage &) {});
    tagServerAddress address {};
    std::strcpy(address.host, "gateway.hang.test");
    address.port = 4;
    module->Connect(&address, false, false);
    char byte = 0;
    if (read(g_asked[0], &byte, 1) != 1)
        return 3;
    FreeHvComObj(module);
    return 0;
}
