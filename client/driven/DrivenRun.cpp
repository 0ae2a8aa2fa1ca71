#include "DrivenRun.h"

#include "FilebasketWatch.h"
#include "RunOutcome.h"

#include "lock/PasswordService.h"
#include "lock/ScreenLockDialog.h"
#include "login/UserLoginView.h"
#include "mainwindow/MainWindow.h"
#include "startup/ClientSettings.h"
#include "startup/PluginListMgr.h"
#include "startup/StartupReport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A run that did not do what it was asked ends with 3 (its picture, of what there was, taken all the same); a
// picture that could not be saved with 1.
int endOfRun(bool saved, const QString &file)
{
    qInfo().noquote() << (saved ? "screenshot saved:" : "screenshot NOT saved:") << file;
    const QString failure = RunOutcome::firstFailure();
    if (failure.isEmpty())
        return saved ? 0 : 1;
    qWarning().noquote() << "the run did not do what it was asked:" << failure;
    std::fprintf(stderr, "HalvaneKalDriven: the run did not do what it was asked: %s\n", failure.toUtf8().constData());
    return saved ? 3 : 1;
}

// Saves a picture of the window once it has been painted, then ends the client.
void saveScreenshotAndQuit(QWidget *window, const QString &file, int delayMs = 800)
{
    QTimer::singleShot(
        delayMs, window, [window, file] { QCoreApplication::exit(endOfRun(window->grab().save(file), file)); });
}

// The whole screen, for a picture that shows a box over the main window.
void saveScreenAndQuit(QWidget *window, const QString &file, int delayMs)
{
    QTimer::singleShot(delayMs, window, [window, file] {
        QScreen *screen = window->screen();
        QCoreApplication::exit(endOfRun(screen && screen->grabWindow(0).save(file), file));
    });
}

// The picture of the main window, taken at the first of the moments a run waits for (a desk settled, a time-out),
// after that moment's delay; the later moments find it taken. A time-out that comes first is a run that did not
// finish what it was asked.
std::function<void(int, bool)> pictureOnce(QWidget *window, const QString &file)
{
    auto taken = std::make_shared<bool>(false);
    return [window, file, taken](int delayMs, bool timedOut) {
        if (*taken)
            return;
        if (timedOut)
            RunOutcome::failed("run-timed-out");
        saveScreenshotAndQuit(window, file, delayMs);
        *taken = true;
    };
}

// The plug-in name of the desk the main window opens on (empty when the setting names none of the list).
QString firstDeskName()
{
    QSettings settings(ClientSettings::startupConfigPath(), QSettings::IniFormat);
    return PluginListMgr::GetInstance()
        ->getMenuItem(settings.value(QStringLiteral("Login/defaultModule")).toInt())
        .Name;
}

void reportMilestone(const char *name, const QString &detail)
{
    startupMilestone(name, detail);
}

} // namespace

DrivenRun::DrivenRun() = default;

DrivenRun::~DrivenRun()
{
    wipeSecret(bankPassword);
}

bool DrivenRun::prepare(const QStringList &arguments)
{
    quitAfterStartup = arguments.contains(QStringLiteral("--quit-after-startup"));
    screenshot = DeskAutomation::optionValue(arguments, QStringLiteral("--screenshot"));
    lockScreenshot = DeskAutomation::optionValue(arguments, QStringLiteral("--screenshot-lock"));
    // What an unattended run types into the quick order desk: a security, and perhaps an order.
    deskPlan = DeskAutomation::planFrom(arguments, &deskPlanError);
    if (!deskPlanError.isEmpty())
        qWarning().noquote() << "desk automation not used:" << deskPlanError;
    // What an unattended run does on the fund transfer desk: a bank transfer and an allocation between counters.
    fundsPlan = FundsdeskDriver::planFrom(arguments, &fundsPlanError);
    if (!fundsPlanError.isEmpty())
        qWarning().noquote() << "fund desk automation not used:" << fundsPlanError;
    // The same plan on the margin desk, with the page of its guide to place it on.
    marginPlan = MargindeskDriver::planFrom(arguments, &marginPlanError);
    // What an unattended run orders on the algo desk: a share of the demo basket as algo tasks.
    algoPlan = AlgodeskDriver::planFrom(arguments, &algoPlanError);
    if (!algoPlanError.isEmpty())
        qWarning().noquote() << "algo desk automation not used:" << algoPlanError;
    newSharePlan = NewShareDriver::planFrom(arguments);
    // A cancel on the order page of the desk the main window opens on.
    cancelPlan = CancelDriver::planFrom(arguments, &cancelPlanError);
    if (!cancelPlanError.isEmpty())
        qWarning().noquote() << "cancel automation not used:" << cancelPlanError;
    // With an unattended login: also a picture of the login window once the login is sent.
    loginScreenshot = DeskAutomation::optionValue(arguments, QStringLiteral("--screenshot-login"));
    const QString autoLoginFile = QString::fromLocal8Bit(qgetenv("HALVANEKAL_AUTOLOGIN_FILE"));
    qunsetenv("HALVANEKAL_AUTOLOGIN_FILE");
    if (!autoLoginFile.isEmpty()) {
        QString error;
        autoLogin = AutoLogin::read(autoLoginFile, &error);
        if (!autoLogin)
            qWarning().noquote() << "unattended login not used:" << autoLoginFile << error;
    }
    return autoLogin || !screenshot.isEmpty() || !lockScreenshot.isEmpty();
}

void DrivenRun::loginWindowShown(UserLoginView *view)
{
    // A desk's plan goes to the driver of the desk the main window opens on; only an unattended run is driven.
    const bool marginFirst = firstDeskName() == QLatin1String("Margindesk");
    if (marginFirst && !marginPlanError.isEmpty())
        qWarning().noquote() << "margin desk automation not used:" << marginPlanError;
    if (autoLogin) {
        // A value refused is an order or a transfer that will not be made: the run says so and ends with failure,
        // its picture taken all the same. (The margin desk reads the quick desk's options with rules of its own.)
        const auto refused = [](const char *what, const QString &error) {
            if (!error.isEmpty())
                RunOutcome::failed("plan-refused", QStringLiteral("%1: %2").arg(QLatin1String(what), error));
        };
        refused(marginFirst ? "margin desk" : "quick order desk", marginFirst ? marginPlanError : deskPlanError);
        refused("fund transfer desk", fundsPlanError);
        refused("algo desk", algoPlanError);
        refused("cancel", cancelPlanError);
    }
    if (!autoLogin || marginFirst)
        deskPlan.reset();
    if (!autoLogin || !marginFirst)
        marginPlan.reset();
    if (!autoLogin) {
        fundsPlan.reset();
        algoPlan.reset();
        newSharePlan.reset();
        cancelPlan.reset();
    }

    if (autoLogin) {
        bankPassword = autoLogin->bankPassword;
        QTimer::singleShot(0, view, [view, login = *autoLogin, file = loginScreenshot]() mutable {
            startupMilestone("login-started");
            view->loginAs(login.userName, login.password);
            wipeSecret(login.password);
            wipeSecret(login.bankPassword);
            // The login window as the trader leaves it: filled in (the password masked), the login under way.
            if (!file.isEmpty() && !view->grab().save(file))
                qWarning().noquote() << "screenshot NOT saved:" << file;
        });
        wipeSecret(autoLogin->password);
        wipeSecret(autoLogin->bankPassword);
    }
    if (autoLogin && !screenshot.isEmpty()) {
        // The picture is taken once the main window is up.
    } else if (!screenshot.isEmpty()) {
        saveScreenshotAndQuit(view, screenshot);
    } else if (!lockScreenshot.isEmpty()) {
        lockPreview = std::make_unique<ScreenLockDialog>(nullptr);
        lockPreview->show();
        saveScreenshotAndQuit(lockPreview.get(), lockScreenshot);
    } else if (quitAfterStartup) {
        QTimer::singleShot(0, view, [view] {
            view->ensurePluginsLoaded();
            QCoreApplication::exit(0);
        });
    }
}

void DrivenRun::loggedIn(MainWindow *window)
{
    startupMilestoneWhenFilebasketStarted(window);
    DeskAutomation *automation = nullptr;
    if (deskPlan) {
        automation = new DeskAutomation(window, *deskPlan, reportMilestone, window);
        automation->start();
    }
    FundsdeskDriver *fundsDriver = nullptr;
    if (fundsPlan) {
        fundsDriver = new FundsdeskDriver(window, *fundsPlan, bankPassword, reportMilestone, window);
        fundsDriver->start();
    }
    MargindeskDriver *marginDriver = nullptr;
    if (marginPlan) {
        marginDriver = new MargindeskDriver(window, *marginPlan, reportMilestone, window);
        marginDriver->start();
    }
    AlgodeskDriver *algoDriver = nullptr;
    if (algoPlan) {
        algoDriver = new AlgodeskDriver(window, *algoPlan, reportMilestone, window);
        algoDriver->start();
    }
    NewShareDriver *newShareDriver = nullptr;
    if (newSharePlan) {
        newShareDriver = new NewShareDriver(window, *newSharePlan, reportMilestone, window);
        newShareDriver->start();
    }
    if (cancelPlan)
        (new CancelDriver(window, *cancelPlan, reportMilestone, window))->start();
    wipeSecret(bankPassword);
    if (!autoLogin || screenshot.isEmpty())
        return;
    // Without a window manager (a virtual display) nothing maximises the window; the picture shows it at the size
    // a trader sees.
    if (QScreen *screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    const std::function<void(int, bool)> takeOnce = pictureOnce(window, screenshot);
    if (newShareDriver) {
        // The summary box over the page, or whatever is there after two minutes.
        const QString file = screenshot;
        auto taken = std::make_shared<bool>(false);
        const auto takeScreen = [window, file, taken](int delayMs, bool timedOut) {
            if (*taken)
                return;
            if (timedOut)
                RunOutcome::failed("run-timed-out");
            saveScreenAndQuit(window, file, delayMs);
            *taken = true;
        };
        QObject::connect(newShareDriver, &NewShareDriver::settled, window, [takeScreen] { takeScreen(1500, false); });
        QTimer::singleShot(120000, window, [takeScreen] { takeScreen(0, true); });
    } else if (algoDriver) {
        // The picture shows the tasks running (a few slices in), or as they ended, or whatever is there after a
        // minute and a half.
        QObject::connect(algoDriver, &AlgodeskDriver::running, window, [takeOnce] { takeOnce(6000, false); });
        QObject::connect(algoDriver, &AlgodeskDriver::settled, window, [takeOnce] { takeOnce(1500, false); });
        QTimer::singleShot(90000, window, [takeOnce] { takeOnce(0, true); });
    } else if (fundsDriver || marginDriver) {
        // The picture shows the desk after its last answer, or whatever is there after a minute.
        if (fundsDriver)
            QObject::connect(fundsDriver, &FundsdeskDriver::settled, window, [takeOnce] { takeOnce(1500, false); });
        if (marginDriver)
            QObject::connect(marginDriver, &MargindeskDriver::settled, window, [takeOnce] { takeOnce(1500, false); });
        QTimer::singleShot(60000, window, [takeOnce] { takeOnce(0, true); });
    } else if (automation == nullptr) {
        // The first desk opens with the window; its quotes need a few pushes of the gateway.
        saveScreenshotAndQuit(window, screenshot, 4500);
    } else if (deskPlan->quantity == 0) {
        // Only a security: the picture as above, and not before the desk has taken it or given up on it (a code
        // it does not know), or whatever is there after half a minute.
        auto waiting = std::make_shared<int>(2);
        const auto oneDone = [takeOnce, waiting] {
            if (--*waiting == 0)
                takeOnce(0, false);
        };
        QObject::connect(automation, &DeskAutomation::settled, window, oneDone);
        QTimer::singleShot(4500, window, oneDone);
        QTimer::singleShot(30000, window, [takeOnce] { takeOnce(0, true); });
    } else {
        // An order: the picture shows it final in the desk's lists, or whatever is there after half a minute.
        QObject::connect(automation, &DeskAutomation::settled, window, [takeOnce] { takeOnce(1500, false); });
        QTimer::singleShot(30000, window, [takeOnce] { takeOnce(0, true); });
    }
}

void DrivenRun::finished()
{
    lockPreview.reset();
}
