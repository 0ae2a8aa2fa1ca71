#pragma once

#include <QString>

#include <memory>

namespace vex {

// Identification values of the machine, as the gateways expect them. Every value is read from system
// files or calls; an unknown value is an empty text (or false from volumeInformation).
class ISystemInfo
{
public:
    virtual ~ISystemInfo() = default;

    // Processor signature: the CPUID leaf 1 EDX and EAX words as 16 upper-case hexadecimal digits.
    virtual QString cpuId() const = 0;
    // Serial number of the disk that holds the system (the first disk when that is unknown).
    virtual QString diskSerialNumber() const = 0;
    // Root path, file-system type and total bytes of the system volume; false when not available.
    virtual bool systemVolume(QString &rootPath, QString &fileSystemType, qint64 &totalBytes) const = 0;
    // Label and 32-bit serial number of the volume mounted at rootPath; false when the query fails.
    virtual bool volumeInformation(const QString &rootPath, QString &label, quint32 &serial) const = 0;
    virtual QString hostName() const = 0;
};

// The implementation for this platform.
std::shared_ptr<ISystemInfo> createSystemInfo();

} // namespace vex
