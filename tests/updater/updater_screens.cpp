// updater_screens <folder>: pictures of the updater's progress window during a download, of its result window
// after an update, after an interrupted installation it finished and after one it put back, and of two failure
// boxes (updater-progress.png, updater-result.png, updater-resumed.png, updater-restored.png, updater-failure.png,
// updater-digest.png), taken offscreen or under Xvfb.

#include "UpdateManager.h"
#include "UpdaterMessages.h"
#include "Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Fourteen digits, the form Installer accepts in its journal. The same value names the backup file
// and goes into the Result, so the two have to agree.
const QString kStamp = QStringLiteral("20261219080000");

// Handling the pending events after show() gives the layout and the first paint a chance to run
// before grab() renders the widget. False means the picture could not be written; the widget stays
// shown either way.
bool save(QWidget *widget, const QString &file)
{
    widget->show();
    QApplication::processEvents();
    return widget->grab().save(file);
}

} // namespace

int main(int argc, char *argv[])
{
    // QApplication takes argc by reference and removes the options it knows, such as -platform
    // offscreen, so the folder is read from argv only after this line.
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: updater_screens <folder>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    // Deleted with its contents when main returns. It is declared before the windows that get its
    // path, so it outlives them.
    QTemporaryDir install;
    QDir(install.path()).mkpath(QStringLiteral("download"));
    QDir(install.path()).mkpath(QStringLiteral("config"));
    QFile settings(install.filePath(QStringLiteral("config/config.ini")));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("[Update]\nip=127.0.0.1\nport=8443\nrelativePath=upd\n");
    settings.close();
    QFile installed(install.filePath(QStringLiteral("updateConfig.json")));
    if (!installed.open(QIODevice::WriteOnly))
        return 1;
    installed.write(R"({"all": {"latest_version": "2.0"}, "part": {"HalvaneKal": {"MD5": "A"}}})");
    installed.close();
    QFile left(install.filePath(QStringLiteral("download/updateConfig.json")));
    if (!left.open(QIODevice::WriteOnly))
        return 1;
    // In a raw string `\\n` stays two backslashes and an n, which JSON decodes to a backslash
    // followed by an n, not to a line break.
    left.write(
        R"({"all": {"latest_version": "2.0.1", "update_available": true, "application_url": "/halvaneKal.zip",)"
        R"( "update_info": "1. 快速下单支持分笔委托\\n2. 修复行情断线后未重连的问题\\n3. 更新说明 <img src=\"x.png\"> 以文本显示"},)"
        R"( "part": {"HalvaneKal": {"MD5": "B", "download-url": "/HalvaneKal.zip"}}})");
    left.close();

    // The check hands its packages on; nothing may wait for a click here.
    updater::setMessageHook([](const updater::MessageBoxRecord &) {});
    UpdateManager::instance()->setDownloadsEnabled(false);
    Window window({ { QStringLiteral("HalvaneKal"), QStringLiteral("/HalvaneKal.zip") } }, nullptr, install.path());
    window.start();
    // The signal is emitted by hand because downloads are switched off above; start() has to come
    // before it.
    emit UpdateManager::instance()->sigUpdateFinished();
    bool ok = save(&window, folder + QStringLiteral("/updater-result.png"));

    // An interrupted installation of 2.0.1 over 2.0: finished (the old description in its backup), then the same
    // put back.
    const QString installedPath = install.filePath(QStringLiteral("updateConfig.json"));
    const QString backupPath = updater::Installer::backupName(installedPath, kStamp);
    // QFile::copy() does not overwrite, hence the remove() first. `finished` sets both flags: true
    // gives ok without rolledBack, false gives rolledBack without ok.
    auto resumed = [&](const QString &description, bool finished, const QString &file) {
        QFile::remove(installedPath);
        QFile::copy(description, installedPath);
        updater::Installer::Result result;
        result.ok = finished;
        result.rolledBack = !finished;
        result.stamp = kStamp;
        Window end({}, nullptr, install.path());
        end.showResumedInstall(result);
        return save(&end, folder + QLatin1Char('/') + file);
    };
    // The backup has to exist before the first resumed() call, which replaces the installed
    // description with the downloaded one; the second call copies this backup over it again.
    QFile::copy(installedPath, backupPath);
    // The call stands left of `&&`, so an earlier failure does not skip it: the remaining pictures
    // are still taken and the exit code is 1.
    ok = resumed(install.filePath(QStringLiteral("download/updateConfig.json")), true,
             QStringLiteral("updater-resumed.png"))
        && ok;
    ok = resumed(backupPath, false, QStringLiteral("updater-restored.png")) && ok;

    UpdateManager *progress = UpdateManager::instance();
    // 1,536,000 and 2,097,152 bytes, a ratio of about 73 %.
    progress->updateProgress(1500 * 1024, 2048 * 1024);
    ok = save(progress, folder + QStringLiteral("/updater-progress.png")) && ok;
    progress->hide();

    // save() uses show() and not exec(), so the box does not wait for an answer.
    QMessageBox digest(QMessageBox::Information, QStringLiteral("升级失败"),
        QStringLiteral("升级包HalvaneKal校验失败，已取消升级"), QMessageBox::Ok);
    ok = save(&digest, folder + QStringLiteral("/updater-digest.png")) && ok;

    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("文件下载失败，请稍后重试！！"), QMessageBox::Ok);
    ok = save(&box, folder + QStringLiteral("/updater-failure.png")) && ok;
    // The manager is a widget and must be gone before the QApplication is destroyed at the end of
    // main.
    UpdateManager::destroyInstance();
    return ok ? 0 : 1;
}
