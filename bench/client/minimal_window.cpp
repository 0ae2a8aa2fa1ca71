// The yardstick of the start-up benchmark: the least a Qt Widgets program does to put a window on the screen, with
// the same Qt and the same start-up report as the client (HALVANEKAL_STARTUP_REPORT, milestone "window-shown" once
// the window is exposed and painted; "main-entered" as main() starts). It stays open until it is ended, so that its
// memory can be read. Built twice: bench_minimal_window with Qt Widgets alone, and bench_linked_window, the same
// window in a program linked with every library the client's program is (none of their code is called), so that
// the loading of those libraries, apart from the client's own start-up work, is measured beside it.

#include "StartupReport.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    startupReportFromEnvironment();
    startupMilestone("main-entered");
    QApplication app(argc, argv);
    QWidget window;
    // The login window's size, so that both paint as many pixels.
    window.resize(830, 350);
    window.show();
    startupMilestoneWhenPainted(&window, "window-shown");
    return app.exec();
}
