#pragma once

#include <QStringList>

class MainWindow;
class UserLoginView;

// What a program built on the client adds to its run. The shipped program passes none; the program of unattended
// runs (client/driven) logs in by itself and drives the desks through them. Every hook runs on the GUI thread.
class ClientHooks
{
public:
    virtual ~ClientHooks() = default;

    // The application exists and the log is open. True when the hooks end the run themselves (a picture, an
    // unattended login): --quit-after-startup then leaves the end to them.
    virtual bool prepare(const QStringList &arguments) = 0;
    // The login window is shown and the screen lock knows it.
    virtual void loginWindowShown(UserLoginView *view) = 0;
    // The login succeeded and the main window has just opened.
    virtual void loggedIn(MainWindow *window) = 0;
    // The event loop has ended; what the hooks made goes before the sessions and the login window.
    virtual void finished() = 0;
};

// The client from start to end: the program folder, the log, the skin, the single-instance lock, the login window,
// the main window after login and the shut-down, with a restart when the main window asks for one. Returns the
// process's exit code.
int clientMain(int argc, char *argv[], ClientHooks *hooks = nullptr);
