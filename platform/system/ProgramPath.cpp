#include "ProgramPath.h"

#include <QFileInfo>

namespace vex {

QString programFilePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString programDirectory()
{
    const QString file = programFilePath();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

} // namespace vex
