#include "UpdaterStart.h"

#include <SingleInstanceLock.h>

#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace UpdaterStart {

QString programName()
{
    return QStringLiteral("halvaneKalUpdater2.0");
}

QString programPath(const QString &programDir)
{
    return QDir(programDir).absoluteFilePath(programName());
}

QString lockPath(const QString &programDir)
{
    return QDir(programDir).absoluteFilePath(QStringLiteral("HalvaneUpdaterTool.lock"));
}

bool isUpdaterRunning(const QString &programDir)
{
    vex::SingleInstanceLock guard(lockPath(programDir));
    return guard.tryLock() == vex::SingleInstanceLock::HeldElsewhere;
}

bool isSafePackageName(const QString &name)
{
    // A leading "-" would read as an option on the updater's command line.
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name.contains(QLatin1String("..")))
        return false;
    // Letters (any script), digits and the few signs package names use: never the ";" the arguments join with.
    // Anchored as a whole: a "$" would also match before a final line feed.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral(R"([\p{L}\p{N}_.+\-]+)")));
    return plain.match(name).hasMatch() && !isReservedDownloadName(name);
}

bool isSafePackageArgument(const QString &argument)
{
    // The updater reads an argument as exactly one name and one address: any further ";" would give it another.
    const QStringList parts = argument.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    return parts.size() <= 2 && isSafePackageName(parts.first());
}

bool isReservedDownloadName(const QString &name)
{
    if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(".part"), Qt::CaseInsensitive))
        return true;
    for (const QLatin1String entry : { QLatin1String("updateConfig.json"), QLatin1String("install.journal") }) {
        if (name.compare(entry, Qt::CaseInsensitive) == 0
            || name.startsWith(entry + QLatin1Char('.'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isSafeDownloadPath(const QString &path)
{
    // Segments of letters (any script), digits and the signs package paths use; every segment non-empty.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral(R"((/[\p{L}\p{N}_.+~\-]+)+)")));
    if (!plain.match(path).hasMatch())
        return false;
    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment == QLatin1String(".") || segment.contains(QLatin1String("..")))
            return false;
    }
    return true;
}

bool start(const QStringList &packages, const QString &programDir, QString *error)
{
    for (const QString &package : packages) {
        if (!isSafePackageArgument(package)) {
            if (error)
                *error = QStringLiteral("unsafe package name refused: %1").arg(package.left(80));
            qWarning().noquote() << "update refused, unsafe package name:" << package.left(80);
            return false;
        }
    }
    const QString program = programPath(programDir);
    if (!QProcess::startDetached(program, packages)) {
        if (error)
            *error = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    return true;
}

} // namespace UpdaterStart
