#include "AlgodeskDriver.h"
#include "Application.h"
#include "ClientSettings.h"
#include "ClientStartup.h"
#include "DeskAutomation.h"
#include "FilebasketWatch.h"
#include "FundsdeskDriver.h"
#include "LogMessageHandler.h"
#include "MargindeskDriver.h"
#include "PluginListMgr.h"
#include "StartupReport.h"
#include "lock/PasswordService.h"
#include "lock/ScreenLockDialog.h"
#include "lock/ScreenLockService.h"
#include "login/UserLoginView.h"
#include "mainwindow/MainWindow.h"

#include <CrashHandler.h>
#include <DisplayInfo.h>
#include <HVMessageBox.h>
#include <HvLogModule.h>
#include <PluginManager.h>
#include <PluginSpec.h>
#include <ProgramPath.h>
#include <SingleInstanceLock.h>
#include <SkinChangeInterface.h>
#include <VexBizLogic.h>
#include <VexQuoteLogic.h>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QProcess>
#include <QScreen>
#include <QSettings>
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

// Saves a picture of the window once it has been painted, then ends the client: for documentation and checks.
void saveScreenshotAndQuit(QWidget *window, const QString &file, int delayMs = 800)
{
    QTimer::singleShot(delayMs, window, [window, file] {
        const bool saved = window->grab().save(file);
        qInfo().noquote() << (saved ? "screenshot saved:" : "screenshot NOT saved:") << file;
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

// The plug-in name of the desk the main window opens on (empty when the setting names none of the list).
QString firstDeskName()
{
    QSettings settings(ClientSettings::startupConfigPath(), QSettings::IniFormat);
    return PluginListMgr::GetInstance()
        ->getMenuItem(settings.value(QStringLiteral("Login/defaultModule")).toInt())
        .Name;
}

} // namespace

int main(int argc, char *argv[])
{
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
    startupReportFromEnvironment();

    ClientStartup::applyHighDpi(vex::primaryScreenSize());

    Application app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/resource/image/LOGO_EXE.ico")));
    // Ends the program once the login window has been built: for checks of a build and for tests.
    const bool quitAfterStartup = app.arguments().contains(QStringLiteral("--quit-after-startup"));
    const QString screenshot = DeskAutomation::optionValue(app.arguments(), QStringLiteral("--screenshot"));
    const QString lockScreenshot = DeskAutomation::optionValue(app.arguments(), QStringLiteral("--screenshot-lock"));
    // What an unattended run types into the quick order desk: a security, and perhaps an order.
    QString planError;
    const std::optional<DeskAutomation::Plan> deskPlan = DeskAutomation::planFrom(app.arguments(), &planError);
    if (!planError.isEmpty())
        qWarning().noquote() << "desk automation not used:" << planError;
    // What an unattended run does on the fund transfer desk: a bank transfer and an allocation between counters.
    QString fundsPlanError;
    const std::optional<FundsdeskDriver::Plan> fundsPlan = FundsdeskDriver::planFrom(app.arguments(), &fundsPlanError);
    if (!fundsPlanError.isEmpty())
        qWarning().noquote() << "fund desk automation not used:" << fundsPlanError;
    // The same plan on the margin desk, with the page of its guide to place it on.
    QString marginPlanError;
    const std::optional<MargindeskDriver::Plan> marginPlan
        = MargindeskDriver::planFrom(app.arguments(), &marginPlanError);
    // What an unattended run orders on the algo desk: a share of the demo basket as algo tasks.
    QString algoPlanError;
    const std::optional<AlgodeskDriver::Plan> algoPlan = AlgodeskDriver::planFrom(app.arguments(), &algoPlanError);
    if (!algoPlanError.isEmpty())
        qWarning().noquote() << "algo desk automation not used:" << algoPlanError;
    // With an unattended login: also a picture of the login window once the login is sent.
    const QString loginScreenshot = DeskAutomation::optionValue(app.arguments(), QStringLiteral("--screenshot-login"));
    // An unattended run logs in by itself from a file only its owner can read; never from the command line,
    // where every user of the machine could see the password.
    std::optional<ClientStartup::AutoLogin> autoLogin;
    const QString autoLoginFile = QString::fromLocal8Bit(qgetenv("HALVANEKAL_AUTOLOGIN_FILE"));
    qunsetenv("HALVANEKAL_AUTOLOGIN_FILE");
    if (!autoLoginFile.isEmpty()) {
        QString error;
        autoLogin = ClientStartup::readAutoLogin(autoLoginFile, &error);
        if (!autoLogin)
            qWarning().noquote() << "unattended login not used:" << autoLoginFile << error;
    }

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
    // Builds the services, connects the trade session and loads the plug-ins.
    auto loginView = std::make_unique<UserLoginView>();
    const bool pictureOfMainWindow = autoLogin && !screenshot.isEmpty();
    // Only an unattended run is driven; a trader's own start never types anything.
    // A desk's plan goes to the driver of the desk the main window opens on.
    const bool marginFirst = firstDeskName() == QLatin1String("Margindesk");
    if (marginFirst && !marginPlanError.isEmpty())
        qWarning().noquote() << "margin desk automation not used:" << marginPlanError;
    const std::optional<DeskAutomation::Plan> drive = autoLogin && !marginFirst ? deskPlan : std::nullopt;
    const std::optional<MargindeskDriver::Plan> driveMargin = autoLogin && marginFirst ? marginPlan : std::nullopt;
    const std::optional<FundsdeskDriver::Plan> driveFunds = autoLogin ? fundsPlan : std::nullopt;
    const std::optional<AlgodeskDriver::Plan> driveAlgo = autoLogin ? algoPlan : std::nullopt;
    // The bank password of an unattended transfer lives until the driver has it.
    auto bankPassword = std::make_shared<QString>(autoLogin ? autoLogin->bankPassword : QString());
    QObject::connect(loginView.get(), &UserLoginView::sigLoginDone,
        [pictureOfMainWindow, screenshot, drive, driveFunds, driveMargin, driveAlgo, bankPassword](
            const QString &userName, const QStringList &uncheckedFundAccounts) {
            startupMilestone("logged-in");
            MainWindow *window = handOverToMainWindow(userName, uncheckedFundAccounts);
            startupMilestoneWhenPainted(window, "main-window-shown");
            startupMilestoneWhenFundsShown(window);
            startupMilestoneWhenFilebasketStarted(window);
            DeskAutomation *automation = nullptr;
            if (drive) {
                automation = new DeskAutomation(
                    window, *drive, [](const char *name, const QString &detail) { startupMilestone(name, detail); },
                    window);
                automation->start();
            }
            FundsdeskDriver *fundsDriver = nullptr;
            if (driveFunds) {
                fundsDriver = new FundsdeskDriver(
                    window, *driveFunds, *bankPassword,
                    [](const char *name, const QString &detail) { startupMilestone(name, detail); }, window);
                fundsDriver->start();
            }
            MargindeskDriver *marginDriver = nullptr;
            if (driveMargin) {
                marginDriver = new MargindeskDriver(
                    window, *driveMargin,
                    [](const char *name, const QString &detail) { startupMilestone(name, detail); }, window);
                marginDriver->start();
            }
            AlgodeskDriver *algoDriver = nullptr;
            if (driveAlgo) {
                algoDriver = new AlgodeskDriver(
                    window, *driveAlgo, [](const char *name, const QString &detail) { startupMilestone(name, detail); },
                    window);
                algoDriver->start();
            }
            wipeSecret(*bankPassword);
            if (!pictureOfMainWindow)
                return;
            // Without a window manager (a virtual display) nothing maximises the window; the picture shows it
            // at the size a trader sees.
            if (QScreen *screen = window->screen())
                window->setGeometry(screen->availableGeometry());
            if (algoDriver) {
                // The picture shows the tasks running (a few slices in), or as they ended, or whatever is there
                // after a minute and a half.
                auto taken = std::make_shared<bool>(false);
                auto takeOnce = [window, screenshot, taken](int delayMs) {
                    if (!*taken)
                        saveScreenshotAndQuit(window, screenshot, delayMs);
                    *taken = true;
                };
                QObject::connect(algoDriver, &AlgodeskDriver::running, window, [takeOnce] { takeOnce(6000); });
                QObject::connect(algoDriver, &AlgodeskDriver::settled, window, [takeOnce] { takeOnce(1500); });
                QTimer::singleShot(90000, window, [takeOnce] { takeOnce(0); });
                return;
            }
            if (fundsDriver || marginDriver) {
                // The picture shows the desk after its last answer, or whatever is there after a minute.
                auto taken = std::make_shared<bool>(false);
                auto takeOnce = [window, screenshot, taken](int delayMs) {
                    if (!*taken)
                        saveScreenshotAndQuit(window, screenshot, delayMs);
                    *taken = true;
                };
                if (fundsDriver)
                    QObject::connect(fundsDriver, &FundsdeskDriver::settled, window, [takeOnce] { takeOnce(1500); });
                if (marginDriver)
                    QObject::connect(marginDriver, &MargindeskDriver::settled, window, [takeOnce] { takeOnce(1500); });
                QTimer::singleShot(60000, window, [takeOnce] { takeOnce(0); });
                return;
            }
            if (automation == nullptr || drive->quantity == 0) {
                // The first desk opens with the window; its quotes need a few pushes of the gateway.
                saveScreenshotAndQuit(window, screenshot, 4500);
                return;
            }
            // An order: the picture shows it final in the desk's lists, or whatever is there after half a minute.
            auto taken = std::make_shared<bool>(false);
            auto takeOnce = [window, screenshot, taken](int delayMs) {
                if (!*taken)
                    saveScreenshotAndQuit(window, screenshot, delayMs);
                *taken = true;
            };
            QObject::connect(automation, &DeskAutomation::settled, window, [takeOnce] { takeOnce(1500); });
            QTimer::singleShot(30000, window, [takeOnce] { takeOnce(0); });
        });
    loginView->show();
    // A timed start-up check that ends at the login window ends once the window is on the screen.
    const bool quitWhenLoginShown
        = quitAfterStartup && !autoLogin && screenshot.isEmpty() && lockScreenshot.isEmpty() && startupReportActive();
    startupMilestoneWhenPainted(loginView.get(), "login-window-shown", [quitWhenLoginShown] {
        if (quitWhenLoginShown)
            QCoreApplication::exit(0);
    });
    screenLock->setLoginView(loginView.get());

    qInfo() << "HalvaneKal start-up finished";
    std::unique_ptr<ScreenLockDialog> lockPreview;
    if (autoLogin) {
        QTimer::singleShot(0, loginView.get(), [view = loginView.get(), login = *autoLogin, loginScreenshot]() mutable {
            startupMilestone("login-started");
            view->loginAs(login.userName, login.password);
            wipeSecret(login.password);
            wipeSecret(login.bankPassword);
            // The login window as the trader leaves it: filled in (the password masked), the login under way.
            if (!loginScreenshot.isEmpty() && !view->grab().save(loginScreenshot))
                qWarning().noquote() << "screenshot NOT saved:" << loginScreenshot;
        });
        wipeSecret(autoLogin->password);
        wipeSecret(autoLogin->bankPassword);
    }
    if (pictureOfMainWindow) {
        // The picture is taken once the main window is up (above).
    } else if (!screenshot.isEmpty()) {
        saveScreenshotAndQuit(loginView.get(), screenshot);
    } else if (!lockScreenshot.isEmpty()) {
        lockPreview = std::make_unique<ScreenLockDialog>(nullptr);
        lockPreview->show();
        saveScreenshotAndQuit(lockPreview.get(), lockScreenshot);
    } else if (quitAfterStartup && !quitWhenLoginShown) {
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    }

    int code = app.exec();

    // The workers end before the sessions they use.
    lockPreview.reset();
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
