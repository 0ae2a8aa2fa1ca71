/*
 * Starts the trading client, runs its event loop and takes it down in reverse. Control first
 * settles the working folder, crash handler and log handler, then the screen scaling, and after
 * that builds the application object with its skin and translations. A lock file decides whether a
 * second client from the same folder turns back with a notice. Plug-ins are loaded next and the
 * event loop runs. Its exit code then decides whether a new client process is launched as this one
 * ends.
 */
#include "Application.h"
#include "ClientSettings.h"
#include "ClientStartup.h"
#include "LogMessageHandler.h"
#include "PluginListMgr.h"

#include <CrashHandler.h>
#include <DisplayInfo.h>
#include <HVMessageBox.h>
#include <HvLogModule.h>
#include <PluginManager.h>
#include <PluginSpec.h>
#include <ProgramPath.h>
#include <SingleInstanceLock.h>
#include <SkinChangeInterface.h>

#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QProcess>
#include <QTimer>
#include <QTranslator>

namespace {

// An event loop that ends with this value makes main start a new client; the process itself then
// still reports 0.
constexpr int kRestartCode = 773;

void writeToLog(spdlog::level::level_enum level, const char *text)
{
    // The string-view overload logs the text as it stands, so braces in it are not taken as format
    // fields. The text must be non-null and zero-terminated.
    HvLogModule::getInstance()->logger->log(spdlog::source_loc {}, level, spdlog::string_view_t(text));
}

void loadPlugins()
{
    // The IID and the search folder are set first because loading works from them. Errors are
    // logged and start-up goes on with the plug-ins that did load.
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths(
        { QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1String("/plugins")) });
    PluginManager::loadPlugins();
    if (PluginManager::hasError()) {
        qDebug() << "error loading plugins.";
        for (const QString &error : PluginManager::errorStrings())
            qWarning().noquote() << error;
    }
    for (const PluginSpec *spec : PluginManager::plugins())
        qInfo().noquote() << "plug-in" << spec->name() << spec->version() << (spec->plugin() ? "loaded" : "not loaded");
}

} // namespace

int main(int argc, char *argv[])
{
    // Every relative path ("config/config.ini", the lock file, the logs) names the same file whichever folder the
    // client was started from.
    const QString programFolder = vex::programDirectory();
    if (!programFolder.isEmpty())
        QDir::setCurrent(programFolder);

    vex::installCrashHandler();
    qInstallMessageHandler(logMessageHandler);

    // Scaling must be settled before the application object exists, as Qt reads these settings
    // when it is built.
    ClientStartup::applyHighDpi(vex::primaryScreenSize());

    Application app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/resource/image/LOGO_EXE.ico")));
    // Ends the program where the login window would be shown: for checks of a build and for tests.
    const bool quitAfterStartup = app.arguments().contains(QStringLiteral("--quit-after-startup"));

    const QString skin = ClientStartup::readSkinSetting(ClientSettings::startupConfigPath());
    const int skinKind = ClientStartup::skinKindFor(skin);
    // Set before any window is built: MainWindow reads skinKind to choose its picture folder and
    // bar colours.
    SkinChangeInterface::getInstance()->skinKind = skinKind;
    const QString styleSheet = ClientStartup::loadStyleSheets(ClientStartup::styleFolderFor(skinKind));
    if (!styleSheet.isEmpty())
        app.setStyleSheet(styleSheet);

    // installTranslator takes no ownership, so both translators live in main's scope and outlast
    // the event loop. Qt searches the one installed last first, so widgets.qm wins where both
    // translate a text.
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
        // The zero timer fires once box.exec() runs its loop, so an unattended run does not wait
        // at the notice for a click.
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
    // The login window loads the plug-ins as it is built; until it exists, start-up does.
    loadPlugins();

    qInfo() << "HalvaneKal start-up finished";
    // exit() has no effect before a loop runs, hence the timer: it fires in the first pass of
    // app.exec().
    if (quitAfterStartup)
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });

    int code = app.exec();

    // The handler goes first, so that a late Qt message cannot reach it once the log module is
    // gone. The next line therefore writes to the logger directly.
    qInstallMessageHandler(nullptr);
    writeToLog(spdlog::level::info, "close hvlog handle");
    pluginManager.shutdown();
    HvLogModule::getInstance()->destory();

    if (code == kRestartCode) {
        // The next client must find the lock free.
        instanceLock.release();
        // Started without arguments, so a switch such as --quit-after-startup does not carry over
        // to the new client.
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
        code = 0;
    }
    return code;
}
