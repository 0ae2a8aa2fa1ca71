#include "ClientMain.h"

#include "Application.h"
#include "ClientResources.h"
#include "ClientSettings.h"
#include "ClientStartup.h"
#include "LogMessageHandler.h"
#include "PluginListMgr.h"
#include "StartupReport.h"
#include "lock/ScreenLockService.h"
#include "login/UserLoginView.h"
#include "mainwindow/MainWindow.h"

#include <CrashHandler.h>
#include <DisplayInfo.h>
#include <HVMessageBox.h>
#include <HvLogModule.h>
#include <PluginManager.h>
#include <ProgramPath.h>
#include <SingleInstanceLock.h>
#include <SkinChangeInterface.h>
#include <VexBizLogic.h>
#include <VexQuoteLogic.h>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

constexpr int kRestartCode = 773;

void writeToLog(spdlog::level::level_enum level, const char *text)
{
    HvLogModule::getInstance()->logger->log(spdlog::source_loc {}, level, spdlog::string_view_t(text));
}

// Where the login hands over: the main window opens here.
MainWindow *handOverToMainWindow(const QString &userName, const QStringList &uncheckedFundAccounts)
{
    qInfo().noquote() << "login done" << userName;
    // Frees itself when closed; closing it, the last window, ends the program.
    return MainWindow::openAfterLogin(userName, uncheckedFundAccounts);
}

} // namespace

int clientMain(int argc, char *argv[], ClientHooks *hooks)
{
    // First, so that the report splits the start at main(): before it, the loading of the libraries.
    startupReportFromEnvironment();
    startupMilestone("main-entered");
    // Every relative path ("config/config.ini", the lock file, the logs) names the same file whichever folder the
    // client was started from.
    const QString programFolder = vex::programDirectory();
    if (!programFolder.isEmpty())
        QDir::setCurrent(programFolder);
    // The settings (with the remembered password), logs, message store and security cache are the user's alone.
    ClientStartup::makeNewFilesOwnerOnly();
    ClientStartup::keepFilesOwnerOnly(
        QDir::currentPath(), QString::fromStdString(HvLogModule::getInstance()->logDirectory()));

    vex::installCrashHandler();
    vex::setCrashFlush([] { HvLogModule::getInstance()->logger->flush(); });
    qInstallMessageHandler(logMessageHandler);

    ClientStartup::applyHighDpi(vex::primaryScreenSize());

    Application app(argc, argv);
    // Only when the program carries its icon: an icon of a missing file searches Qt's image plug-ins for nothing.
    ensureClientResources();
    const QString iconFile = QStringLiteral(":/resource/image/LOGO_EXE.ico");
    if (QFile::exists(iconFile))
        app.setWindowIcon(QIcon(iconFile));
    // Ends the program once the login window has been built: for checks of a build and for tests.
    const bool quitAfterStartup = app.arguments().contains(QStringLiteral("--quit-after-startup"));
    const bool hooksEndTheRun = hooks != nullptr && hooks->prepare(app.arguments());

    // The idle countdown starts with the application; real input restarts it.
    ScreenLockService *screenLock = ScreenLockService::GetInstance();
    QObject::connect(&app, &Application::userActivity, screenLock, &ScreenLockService::restartTimer);

    const QString skin = ClientStartup::readSkinSetting(ClientSettings::startupConfigPath());
    const int skinKind = ClientStartup::skinKindFor(skin);
    SkinChangeInterface::getInstance()->skinKind = skinKind;
    const QString styleSheet = ClientStartup::loadStyleSheets(ClientStartup::styleFolderFor(skinKind));
    if (!styleSheet.isEmpty())
        app.setStyleSheet(styleSheet);

    QTranslator qtTranslator;
    QTranslator widgetsTranslator;
    qtTranslator.load(QStringLiteral(":/resource/translations/qt_zh_CN.qm"));
    QCoreApplication::installTranslator(&qtTranslator);
    widgetsTranslator.load(QStringLiteral(":/resource/translations/widgets.qm"));
    QCoreApplication::installTranslator(&widgetsTranslator);

    vex::SingleInstanceLock instanceLock(QDir::currentPath() + QLatin1String("/HalvaneKal.lock"));
    switch (instanceLock.tryLock()) {
    case vex::SingleInstanceLock::Acquired:
        break;
    case vex::SingleInstanceLock::HeldElsewhere: {
        qInfo() << "another client runs from this folder";
        HVMessageBox box(
            HVMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("该路径下的HalvaneKal已运行"), 3, 0);
        if (quitAfterStartup)
            QTimer::singleShot(0, &box, [&box] { box.done(0); });
        box.exec();
        qInstallMessageHandler(nullptr);
        HvLogModule::getInstance()->destory();
        return 0;
    }
    case vex::SingleInstanceLock::Unavailable:
        // A read-only program folder must not keep the trader out; only the second-instance check is lost.
        qWarning().noquote() << "single-instance lock not available:" << instanceLock.errorString();
        break;
    }

    QString pluginList = QCoreApplication::applicationDirPath() + QLatin1String("/pluginlist.json");
    pluginList.replace(QLatin1String("//"), QLatin1String("/"));
    if (PluginListMgr::GetInstance()->FillContentByCfgFile(pluginList) != QLatin1String("1"))
        qDebug() << "error in loading plugin's config files.";

    PluginManager pluginManager;
    // Builds the services and connects the trade session; the plug-ins follow its first painting.
    auto loginView = std::make_unique<UserLoginView>();
    QObject::connect(loginView.get(), &UserLoginView::sigLoginDone,
        [hooks](const QString &userName, const QStringList &uncheckedFundAccounts) {
            startupMilestone("logged-in");
            MainWindow *window = handOverToMainWindow(userName, uncheckedFundAccounts);
            startupMilestoneWhenPainted(window, "main-window-shown");
            startupMilestoneWhenFundsShown(window);
            if (hooks)
                hooks->loggedIn(window);
        });
    loginView->show();
    // A timed start-up check that ends at the login window ends once the window is on the screen.
    const bool quitWhenLoginShown = quitAfterStartup && !hooksEndTheRun && startupReportActive();
    UserLoginView *login = loginView.get();
    startupMilestoneWhenPainted(login, "login-window-shown", [quitWhenLoginShown, login] {
        if (quitWhenLoginShown) {
            // Start-up is done with the plug-ins, which follow the painting.
            login->ensurePluginsLoaded();
            QCoreApplication::exit(0);
        }
    });
    screenLock->setLoginView(loginView.get());

    qInfo() << "HalvaneKal start-up finished";
    if (hooks)
        hooks->loginWindowShown(loginView.get());
    if (quitAfterStartup && !quitWhenLoginShown && !hooksEndTheRun)
        QTimer::singleShot(0, &app, [login] {
            login->ensurePluginsLoaded();
            QCoreApplication::exit(0);
        });

    int code = app.exec();

    // The workers end before the sessions they use.
    if (hooks)
        hooks->finished();
    loginView.reset();
    VexQuoteLogic::GetInstance()->destroy();
    VexBizLogic::GetInstance()->shutdown();
    qInstallMessageHandler(nullptr);
    writeToLog(spdlog::level::info, "close hvlog handle");
    pluginManager.shutdown();
    HvLogModule::getInstance()->destory();

    if (code == kRestartCode) {
        // The next client must find the lock free.
        instanceLock.release();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
        code = 0;
    }
    return code;
}
