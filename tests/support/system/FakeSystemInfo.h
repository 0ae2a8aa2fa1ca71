#pragma once

#include "SystemInfo.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace vex {

// Values set by a test; counts the reads so a test can see that slow sources are asked only once.
class FakeSystemInfo : public ISystemInfo
{
public:
    QString cpu;
    QString diskSerial;
    bool volumeValid = true;
    QString rootPath = QStringLiteral("C:/");
    QString fileSystemType = QStringLiteral("NTFS");
    qint64 totalBytes = 0;
    bool volumeQueryOk = true;
    QString label;
    quint32 serial = 0;
    QString host = QStringLiteral("testhost");
    mutable std::atomic<int> reads { 0 };

    QString cpuId() const override
    {
        ++reads;
        return cpu;
    }
    QString diskSerialNumber() const override
    {
        ++reads;
        return diskSerial;
    }
    bool systemVolume(QString &path, QString &type, qint64 &bytes) const override
    {
        ++reads;
        path = rootPath;
        type = fileSystemType;
        bytes = totalBytes;
        return volumeValid;
    }
    bool volumeInformation(const QString &, QString &outLabel, quint32 &outSerial) const override
    {
        ++reads;
        outLabel = label;
        outSerial = serial;
        return volumeQueryOk;
    }
    QString hostName() const override { return host; }
};

} // namespace vex
