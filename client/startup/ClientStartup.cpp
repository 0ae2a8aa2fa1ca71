/*
 * Makes the start-up choices for scaling, skin and file modes, and carries them out. For the skin,
 * the text from readSkinSetting() goes through skinKindFor() and styleFolderFor() to give the
 * folder that loadStyleSheets() joins into one sheet. File protection has two halves: the umask
 * covers files still to be created, and keepFilesOwnerOnly() repairs those already there. The
 * functions keep no state of their own between calls.
 */
#include "ClientStartup.h"

#include "ClientConstants.h"

#include <sys/stat.h>

#include "ClientSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

#include <unistd.h>

namespace ClientStartup {

HighDpi highDpiFor(const std::optional<QSize> &screen)
{
    HighDpi result;
    // Both sides must exceed the limit: 2560 by 1080 sets neither flag, 2560 by 1440 sets both.
    result.setScaleFactorVariable = !screen || (screen->width() > 1920 && screen->height() > 1080);
    result.setAttributes = screen && screen->width() > 1920 && screen->height() > 1080;
    return result;
}

void applyHighDpi(const std::optional<QSize> &screen)
{
    if (!screen)
        qDebug() << "获取分辨率失败, 默认开启缩放";
    else
        qDebug() << "分辨率" << screen->width() << screen->height();
    const HighDpi decision = highDpiFor(screen);
    if (decision.setScaleFactorVariable)
        qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    if (decision.setAttributes) {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        qDebug() << "开启缩放模式";
    }
}

int skinKindFor(const QString &skinSetting)
{
    // The slash and the case count: ":/resource/qss/client.qss" gives 0, a bare "client.qss" gives
    // 1.
    return skinSetting.endsWith(QLatin1String("/client.qss"), Qt::CaseSensitive) ? 0 : 1;
}

QString styleFolderFor(int skinKind)
{
    return skinKind == 0 ? QStringLiteral(":/resource/style/darkblue") : QStringLiteral(":/resource/style/lightblue");
}

QString loadStyleSheets(const QString &folder)
{
    QString sheet;
    const QDir dir(folder);
    const QStringList files = dir.entryList({ QStringLiteral("*.qss") }, QDir::Files, QDir::Unsorted);
    for (const QString &name : files) {
        const QString path = dir.filePath(name);
        qDebug().noquote() << "STYLESHEET FILE:" << path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream stream(&file);
        stream.setCodec("utf-8");
        // Nothing is put between two files. Where rules are equally specific the later one wins in
        // Qt, so the folder's order can decide the look.
        sheet += stream.readAll();
    }
    return sheet;
}

QString readSkinSetting(const QString &configPath)
{
    if (!QFile::exists(configPath)) {
        if (!ClientSettings::writeDefaultConfig(configPath))
            qWarning().noquote() << "cannot write the default settings to" << configPath;
        // The default is returned whether or not the write succeeded, so a read-only folder does
        // not stop the start.
        return ClientSettings::DefaultSkin;
    }
    QSettings settings(configPath, QSettings::IniFormat);
    return settings.value(QStringLiteral("Login/skin"), ClientSettings::DefaultSkin).toString();
}

} // namespace ClientStartup

// The mask clears the group and other bits: a file requested with 0666 gets 0600, a folder with
// 0777 gets 0700. It holds for the whole process and only for later creations.
void ClientStartup::makeNewFilesOwnerOnly()
{
    ::umask(077);
}

int ClientStartup::keepFilesOwnerOnly(const QString &programFolder, const QString &logFolder)
{
    const QDir program(programFolder);
    int changed = 0;
    const auto restrict = [&changed](const QString &path, QFileDevice::Permissions wanted) {
        const QFileInfo info(path);
        // Changing the mode through a symbolic link would alter its target, which may lie outside
        // these folders, so links are left alone.
        if (!info.exists() || info.isSymLink())
            return;
        // QFile::permissions() also reports the current user's rights as separate flags. Without
        // this mask the comparison would fail even for a file that is already 0600.
        const QFileDevice::Permissions mask = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        if ((QFile::permissions(path) & mask) == wanted)
            return;
        if (QFile::setPermissions(path, wanted))
            ++changed;
        else
            qWarning().noquote() << "cannot make" << path << "owner-only";
    };
    const QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A folder needs the execute bit, or its owner could not open anything inside it.
    const QFileDevice::Permissions folder = file | QFileDevice::ExeOwner;
    restrict(program.filePath(QStringLiteral("config")), folder);
    restrict(program.filePath(QStringLiteral("config/config.ini")), file);
    // mid(1) removes the constant's first character. QDir::filePath() returns an absolute path
    // unchanged, so a leading slash would bypass the program folder.
    restrict(program.filePath(LoginConstants::SecurityInfoFile.mid(1)), file);
    for (const char *name : { "HalvaneKal.db", "HalvaneKal.db-journal" })
        restrict(program.filePath(QLatin1String(name)), file);
    if (!logFolder.isEmpty()) {
        restrict(logFolder, folder);
        // Hidden files must be asked for explicitly. Subfolders of the log folder are not entered.
        for (const QFileInfo &entry : QDir(logFolder).entryInfoList(QDir::Files | QDir::Hidden))
            restrict(entry.filePath(), file);
    }
    if (changed > 0)
        qInfo() << "made" << changed << "files and folders owner-only";
    return changed;
}
