#pragma once

#include <QString>

// The client's settings file "config/config.ini" and the defaults written when it is missing.
namespace ClientSettings {

inline const QString RelativeConfigPath = QStringLiteral("config/config.ini");
inline const QString DefaultSkin = QStringLiteral(":/resource/qss/client.qss");

// QDir::currentPath() + "/config/config.ini"; the client makes its folder the working directory first, so this
// is the same file as the application-folder form that the windows use.
QString startupConfigPath();

// Writes the twelve default keys, all as text, into the INI file at `path` (its folder is created). An existing
// file is not read and keeps its other keys; the client calls this only when there is no file. Returns false
// when the file could not be written; the readers' own defaults then apply.
bool writeDefaultConfig(const QString &path = startupConfigPath());

// Host names written as defaults; chosen when the client is built (VEX_TRADE_HOST and siblings).
QString defaultTradeHost();
QString defaultQuoteHost();
QString defaultUpdateHost();

} // namespace ClientSettings
