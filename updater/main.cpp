// The updater program: one per install, started by the client with one argument per package ("name;path"), or
// by hand without arguments to install the whole application. Built twice: halvaneKalUpdater2.0, and the older
// halvaneKalUpdater with VEX_UPDATER_OLDER_VARIANT (UpdaterVariant.h says how the two differ).

#include "ClientStopper.h"
#include "Installer.h"
#include "UpdateCheck.h"
#include "UpdateManager.h"
#include "UpdaterLog.h"
#include "UpdaterMessages.h"
#include "UpdaterVariant.h"
#include "Window.h"

#include "update/UpdaterStart.h"

#include <CrashHandler.h>
#include <ProgramPath.h>
#include <SingleInstanceLock.h>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// Another updater of this install runs; the first one is left alone.
constexpr int kExitAlreadyRunning = 2;

bool unattended()
{
    return qEnvironmentVariable("HALVANE_UPDATER_UNATTENDED") == QLatin1String("1");
}

// Unattended runs (the demo) may keep pictures of the progress window and of the result window.
void picture(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("HALVANE_UPDATER_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QApplication::processEvents();
    if (!widget->grab().save(folder + QLatin1Char('/') + name))
        qWarning().noquote() << "cannot save" << name;
}

// One update run: the check, the download and the installation, or first of all the finishing of an
// installation that a kill interrupted; each ends in the result window, a box or the failed end.
int run(QApplication &app, const QMap<QString, QString> &packages)
{
    const bool resuming = updater::Installer(QDir::currentPath()).hasJournal();
    Window window(resuming ? QMap<QString, QString>() : packages);
    UpdateManager *manager = UpdateManager::instance();
    QObject::connect(
        &window, &Window::runEnded, &app, [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    if (auto *bar = manager->findChild<QProgressBar *>(QStringLiteral("progressBar"))) {
        QObject::connect(bar, &QProgressBar::valueChanged, &app, [manager, taken = false](int value) mutable {
            // Once the label under the bar tells the same progress.
            if (!taken && value >= 30 && value < 100 && !manager->isInstalling()) {
                taken = true;
                QTimer::singleShot(
                    0, manager, [manager] { picture(manager, QStringLiteral("updater-downloading.png")); });
            }
        });
    }
    QObject::connect(
        manager, &UpdateManager::stagingDone, &app,
        [manager] {
            if (manager->isInstalling())
                picture(manager, QStringLiteral("updater-installing.png"));
        },
        Qt::QueuedConnection);
    if (unattended()) {
        // Nobody is there to press a button: the result is logged, and the client started when asked for.
        QObject::connect(
            &window, &Window::resultShown, &app,
            [&window] {
                picture(&window, QStringLiteral("updater-result.png"));
                if (qEnvironmentVariable("HALVANE_UPDATER_START_CLIENT") == QLatin1String("1"))
                    window.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
                else
                    window.close();
            },
            Qt::QueuedConnection);
    }
    if (resuming) {
        QObject::connect(manager, &UpdateManager::sigResumeFinished, &window, &Window::showResumedInstall);
        QTimer::singleShot(0, manager, &UpdateManager::resumeInstall);
    } else {
        QTimer::singleShot(0, &window, &Window::start);
    }
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The window stays hidden during the run: closing a message box must not end the program.
    app.setQuitOnLastWindowClosed(false);
    const QString programDir = vex::programDirectory();
    if (!programDir.isEmpty())
        QDir::setCurrent(programDir);
    vex::installCrashHandler();

#ifdef VEX_UPDATER_OLDER_VARIANT
    updater::setVariant(updater::Variant::Older);
#endif

    // The locks come first: a second start must not touch the running updater's log.
    // The updater's guard keeps the client's update check from emptying download/ under this run; the older
    // variant also holds the client's own lock, so it does not run beside this install's client.
    vex::SingleInstanceLock lock(UpdaterStart::lockPath(QDir::currentPath()));
    std::unique_ptr<vex::SingleInstanceLock> clientLock;
    if (updater::isOlderVariant())
        clientLock = std::make_unique<vex::SingleInstanceLock>(ClientStopper::lockPath(QDir::currentPath()));
    for (vex::SingleInstanceLock *guard : { &lock, clientLock.get() }) {
        if (!guard)
            continue;
        switch (guard->tryLock()) {
        case vex::SingleInstanceLock::Acquired:
            break;
        case vex::SingleInstanceLock::HeldElsewhere:
            updater::showMessage(
                nullptr, QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("halvaneKalUpdater软件已运行"));
            return kExitAlreadyRunning;
        case vex::SingleInstanceLock::Unavailable:
            updater::showMessage(nullptr, QMessageBox::Warning, QStringLiteral("提示"),
                QStringLiteral("无法创建升级程序的锁文件：%1").arg(guard->errorString()));
            return Window::Failed;
        }
    }

    const QString logPath = QDir::currentPath() + QStringLiteral("/halvaneupdate.log");
    QFile::remove(logPath);
    updater::installLogHandler(logPath);
    qDebug() << "HalvaneKal Update application is runing";

    const QMap<QString, QString> packages = updater::parseArguments(app.arguments().mid(1));
    const int exitCode = run(app, packages);
    UpdateManager::destroyInstance();
    qDebug() << "halvaneUpdater ends with exit code" << exitCode;
    updater::removeLogHandler();
    if (clientLock)
        clientLock->release();
    lock.release();
    return exitCode;
}
