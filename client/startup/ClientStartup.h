#pragma once

#include <QSize>
#include <QString>

#include <optional>

// The decisions of the client's start-up, apart from main() so that they can be checked on their own.
namespace ClientStartup {

// High-DPI scaling from the size of the primary screen, decided before the application object exists.
struct HighDpi
{
    bool setScaleFactorVariable = false; // QT_AUTO_SCREEN_SCALE_FACTOR=1
    bool setAttributes = false; // AA_EnableHighDpiScaling and AA_UseHighDpiPixmaps
};
// Unknown size: the variable only. Larger than 1920 by 1080 in both directions: variable and attributes.
HighDpi highDpiFor(const std::optional<QSize> &screen);
// Applies the decision and logs it; must run before QApplication is constructed.
void applyHighDpi(const std::optional<QSize> &screen);

// 0 (dark blue) when the skin setting ends with "/client.qss", otherwise 1 (light blue).
int skinKindFor(const QString &skinSetting);
// ":/resource/style/darkblue" or ":/resource/style/lightblue".
QString styleFolderFor(int skinKind);
// The "*.qss" files of the folder, read as UTF-8 and joined in the folder's order; unreadable files skipped.
QString loadStyleSheets(const QString &folder);

// The skin setting: Login/skin of the settings file when it exists, else the default after writing the
// defaults (this start does not complete an existing file; later parts of the client write single keys).
QString readSkinSetting(const QString &configPath);

// Files of the program folder that hold the user's password (in its stored form), history and logs are the
// user's alone: new files and folders of the process are made owner-only (umask 077), and the existing settings
// folder and file, security cache, log folder and its files and the message store are set to 0600 (files) and
// 0700 (folders). Returns how many modes were changed.
void makeNewFilesOwnerOnly();
int keepFilesOwnerOnly(const QString &programFolder, const QString &logFolder);

} // namespace ClientStartup
