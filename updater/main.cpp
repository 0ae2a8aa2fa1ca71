// The updater program: one per install, started by the client with one argument per package ("name;path"), or
// by hand without arguments to install the whole application.

#include "UpdateCheck.h"
#include "UpdateManager.h"
#include "UpdaterLog.h"
#include "UpdaterMessages.h"
#include "Window.h"

#include <CrashHandler.h>
#include <ProgramPath.h>
#include <SingleInstanceLock.h>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace {

// Another updater of this install runs; the first one is left alone.
constexpr int kExitAlreadyRunning = 2;
// The packages are downloaded and verified, but this build has no installation step to hand them to.
constexpr int kExitNoInstallStep = 3;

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

    // The lock comes first: a second start must not touch the running updater's log.
    vex::SingleInstanceLock lock(QDir::currentPath() + QStringLiteral("/HalvaneUpdaterTool.lock"));
    switch (lock.tryLock()) {
    case vex::SingleInstanceLock::Acquired:
        break;
    case vex::SingleInstanceLock::HeldElsewhere:
        updater::showMessage(
            nullptr, QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("halvaneKalUpdater软件已运行"));
        return kExitAlreadyRunning;
    case vex::SingleInstanceLock::Unavailable:
        updater::showMessage(nullptr, QMessageBox::Warning, QStringLiteral("提示"),
            QStringLiteral("无法创建升级程序的锁文件：%1").arg(lock.errorString()));
        return Window::Failed;
    }

    const QString logPath = QDir::currentPath() + QStringLiteral("/halvaneupdate.log");
    QFile::remove(logPath);
    updater::installLogHandler(logPath);
    qDebug() << "HalvaneKal Update application is runing";

    const QMap<QString, QString> packages = updater::parseArguments(app.arguments().mid(1));
    int exitCode = 0;
    {
        Window window(packages);
        QObject::connect(
            &window, &Window::runEnded, &app, [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        QObject::connect(
            UpdateManager::instance(), &UpdateManager::sigAllDownloaded, &app,
            [] {
                qWarning() << "the packages are downloaded and verified; the installation is not part of this build";
                QCoreApplication::exit(kExitNoInstallStep);
            },
            Qt::QueuedConnection);
        QTimer::singleShot(0, &window, &Window::start);
        exitCode = app.exec();
    }
    UpdateManager::destroyInstance();
    qDebug() << "halvaneUpdater ends with exit code" << exitCode;
    updater::removeLogHandler();
    lock.release();
    return exitCode;
}
