#pragma once

#include <QString>

// The client's settings file, "config/config.ini" beside the program (INI format).
namespace ClientConfig {
QString filePath();
// Points the views at another file (tests); an empty path restores the default.
void setFilePath(const QString &path);
} // namespace ClientConfig
