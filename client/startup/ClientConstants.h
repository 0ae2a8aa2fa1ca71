#pragma once

#include <QString>

// Names shared by the client's sources: keys of the plug-in list, files and texts of the login window, and
// the main window's constants. One definition per program (inline), the same text everywhere.

namespace PluginListKeys {
inline const QString FuncID = QStringLiteral("FuncID");
inline const QString Name = QStringLiteral("Name");
inline const QString Caption = QStringLiteral("Caption");
inline const QString SubMenu = QStringLiteral("SubMenu");
inline const QString MenuList = QStringLiteral("MenuList");
} // namespace PluginListKeys

namespace LoginConstants {
// Appended to QCoreApplication::applicationDirPath().
inline const QString ConfigFile = QStringLiteral("/config/config.ini");
inline const QString SecurityInfoFile = QStringLiteral("/config/security_info.csv");
// While an input field still shows its hint, it counts as empty.
inline const QString UserNameHint = QStringLiteral("用户名:");
inline const QString PasswordHint = QStringLiteral("密码:");
inline const QString CodeHint = QStringLiteral("验证码:");
inline const QString LoginButtonEnabledStyle
    = QStringLiteral("background-color: qlineargradient(x1: 0, y1: 0.5, x2: 1, y2: 0.5,stop: 0 rgba(220,12,27,255), "
                     "stop: 1.0 rgba(255,122,103,255))");
inline const QString LoginButtonDisabledStyle
    = QStringLiteral("background-color: qlineargradient(x1: 0, y1: 0.5, x2: 1, y2: 0.5,stop: 0 rgba(220,12,27,128), "
                     "stop: 1.0 rgba(255,122,103,128))");
// Day stored in Login/SecurityInfoUpdateTime when the security-information cache was written.
inline const QString SecurityInfoDayFormat = QStringLiteral("yyyyMMdd");
} // namespace LoginConstants

namespace MainWindowConstants {
// Follows each message of the monitoring notice line.
inline const QString NoticeSeparator = QStringLiteral("        ");
inline const QString MaximizeImage = QStringLiteral(":/resource/image/mainWindow/windowMaxmize.png");
inline const QString RestoreImage = QStringLiteral(":/resource/image/mainWindow/windowZoom.png");
inline const QString CloseFlag = QStringLiteral("CLOSEFLAG");
inline const QString UserData = QStringLiteral("USERDATA");
} // namespace MainWindowConstants
