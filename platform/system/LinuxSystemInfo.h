#pragma once

#include "SystemInfo.h"

namespace vex {

// Reads /sys, /proc and the CPUID instruction; runs no outside program. sysRoot lets tests point the
// file reads at a prepared tree.
class LinuxSystemInfo : public ISystemInfo
{
public:
    explicit LinuxSystemInfo(const QString &sysRoot = QString());

    QString cpuId() const override;
    QString diskSerialNumber() const override;
    bool systemVolume(QString &rootPath, QString &fileSystemType, qint64 &totalBytes) const override;
    bool volumeInformation(const QString &rootPath, QString &label, quint32 &serial) const override;
    QString hostName() const override;

    // Serial of the disk device named "sda", "nvme0n1"... read from <sysRoot>/sys/block/<name>/.
    QString diskSerialOf(const QString &blockName) const;
    // The disk (not partition) that holds the device number, or empty.
    QString diskOfDevice(quint32 major, quint32 minor) const;

private:
    QString m_sysRoot;
};

} // namespace vex
