/*
 * Resolves the settings path on each call, letting a non-empty override win over the default
 * beside the program.
 */
#include "ClientConfig.h"

#include <QCoreApplication>

namespace {
QString g_filePath;
}

namespace ClientConfig {

QString filePath()
{
    if (!g_filePath.isEmpty())
        return g_filePath;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/config.ini");
}

void setFilePath(const QString &path)
{
    g_filePath = path;
}

} // namespace ClientConfig
