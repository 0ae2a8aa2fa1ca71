#include "DisplayInfo.h"

#include <QByteArray>

#include <dlfcn.h>

namespace vex {

namespace {

// The X11 client library is loaded at run time: the program must start on machines without it.
struct X11
{
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using DefaultScreen = int (*)(void *);
    using DisplaySize = int (*)(void *, int);

    void *library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    DefaultScreen defaultScreen = nullptr;
    DisplaySize displayWidth = nullptr;
    DisplaySize displayHeight = nullptr;

    X11()
    {
        if (!library)
            return;
        openDisplay = reinterpret_cast<OpenDisplay>(::dlsym(library, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(::dlsym(library, "XCloseDisplay"));
        defaultScreen = reinterpret_cast<DefaultScreen>(::dlsym(library, "XDefaultScreen"));
        displayWidth = reinterpret_cast<DisplaySize>(::dlsym(library, "XDisplayWidth"));
        displayHeight = reinterpret_cast<DisplaySize>(::dlsym(library, "XDisplayHeight"));
    }
    ~X11()
    {
        if (library)
            ::dlclose(library);
    }
    bool usable() const { return openDisplay && closeDisplay && defaultScreen && displayWidth && displayHeight; }
};

} // namespace

std::optional<QSize> primaryScreenSize()
{
    if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::nullopt;
    X11 x11;
    if (!x11.usable())
        return std::nullopt;
    void *display = x11.openDisplay(nullptr);
    if (!display)
        return std::nullopt;
    const int screen = x11.defaultScreen(display);
    const QSize size(x11.displayWidth(display, screen), x11.displayHeight(display, screen));
    x11.closeDisplay(display);
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

} // namespace vex
