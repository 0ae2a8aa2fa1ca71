#include <Installer.h>

#include <QByteArray>
#include <QDebug>

#include <csignal>

// Linked into the test-only updater: it ends itself with SIGKILL at the step HALVANE_UPDATER_KILL_AT names, so the
// tests can look at an installation cut short at each step.
namespace {

void killAtNamedStep(const char *step)
{
    if (qgetenv("HALVANE_UPDATER_KILL_AT") == step) {
        qWarning() << "killed at" << step << "by the test hook";
        ::raise(SIGKILL);
    }
}

const bool g_installed = [] {
    updater::setKillPointHook(&killAtNamedStep);
    return true;
}();

} // namespace
