#include "LinuxSystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vex {

namespace {

// Small system files only; a missing or unreadable file gives an empty text.
QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.read(4096);
    return QString::fromLatin1(bytes.constData(), bytes.size()).trimmed();
}

bool isDiskName(const QString &name)
{
    static const char *const skipped[] = { "loop", "ram", "zram", "dm-", "sr", "md", "nbd", "fd" };
    for (const char *prefix : skipped) {
        if (name.startsWith(QLatin1String(prefix)))
            return false;
    }
    return !name.isEmpty();
}

} // namespace

LinuxSystemInfo::LinuxSystemInfo(const QString &sysRoot)
    : m_sysRoot(sysRoot)
{
}

QString LinuxSystemInfo::cpuId() const
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return QString();
    return QStringLiteral("%1%2").arg(edx, 8, 16, QLatin1Char('0')).arg(eax, 8, 16, QLatin1Char('0')).toUpper();
#else
    // Other processors have no such signature; some kernels show a serial number instead.
    const QString info = readSmallFile(m_sysRoot + QStringLiteral("/proc/cpuinfo"));
    for (const QString &line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Serial")))
            return line.section(QLatin1Char(':'), 1).trimmed().toUpper();
    }
    return QString();
#endif
}

QString LinuxSystemInfo::diskOfDevice(quint32 major, quint32 minor) const
{
    const QString link = m_sysRoot + QStringLiteral("/sys/dev/block/%1:%2").arg(major).arg(minor);
    const QString target = QFileInfo(link).canonicalFilePath();
    if (target.isEmpty())
        return QString();
    QDir dir(target);
    if (QFileInfo::exists(dir.filePath(QStringLiteral("partition"))))
        return QFileInfo(QFileInfo(target).path()).fileName();
    return dir.dirName();
}

QString LinuxSystemInfo::diskSerialOf(const QString &blockName) const
{
    const QString base = m_sysRoot + QStringLiteral("/sys/block/") + blockName;
    for (const char *file : { "/device/serial", "/serial", "/device/vpd_pg80" }) {
        QString value = readSmallFile(base + QLatin1String(file));
        if (QLatin1String(file) == QLatin1String("/device/vpd_pg80") && value.size() > 4)
            value = value.mid(4).trimmed(); // page header before the serial text
        value.remove(QChar(0));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString LinuxSystemInfo::diskSerialNumber() const
{
    QString disk;
    struct stat st
    {
    };
    if (::stat("/", &st) == 0)
        disk = diskOfDevice(major(st.st_dev), minor(st.st_dev));
    if (!disk.isEmpty()) {
        const QString serial = diskSerialOf(disk);
        if (!serial.isEmpty())
            return serial;
    }
    // Root on an overlay or a virtual device: take the first real disk, in name order.
    const QStringList names = QDir(m_sysRoot + QStringLiteral("/sys/block"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (!isDiskName(name))
            continue;
        const QString serial = diskSerialOf(name);
        if (!serial.isEmpty())
            return serial;
    }
    return QString();
}

bool LinuxSystemInfo::systemVolume(QString &rootPath, QString &fileSystemType, qint64 &totalBytes) const
{
    const QStorageInfo root = QStorageInfo::root();
    if (!root.isValid() || !root.isReady() || !root.isRoot())
        return false;
    rootPath = root.rootPath();
    fileSystemType = QString::fromUtf8(root.fileSystemType());
    totalBytes = root.bytesTotal();
    return true;
}

bool LinuxSystemInfo::volumeInformation(const QString &rootPath, QString &label, quint32 &serial) const
{
    // The caller forms a Windows-like root ("/://"); only the mount path before it counts here.
    QString path = rootPath;
    if (path.endsWith(QLatin1String("://")))
        path.chop(3);
    if (path.isEmpty())
        path = QStringLiteral("/");
    const QStorageInfo volume(path);
    if (!volume.isValid())
        return false;
    struct statvfs vfs
    {
    };
    if (::statvfs(QFile::encodeName(path).constData(), &vfs) != 0)
        return false;
    label = volume.name();
    if (label.size() > 11) // a volume label has at most 11 characters; longer ones fail the query
        return false;
    serial = static_cast<quint32>(vfs.f_fsid & 0xffffffffu);
    return true;
}

QString LinuxSystemInfo::hostName() const
{
    return QSysInfo::machineHostName();
}

} // namespace vex
