/*
 * One shared object, made at the first call, holds the flags and version texts; setting a version
 * again replaces its text, and "1.9" sorts after "1.10".
 */
#include "ScreenLockService.h"

ScreenLockService *ScreenLockService::GetInstance()
{
    static ScreenLockService *instance = new ScreenLockService;
    return instance;
}

void ScreenLockService::stopLock()
{
    lockScreen = false;
}

void ScreenLockService::setVersionInfo(const QString &version, const QString &info)
{
    versions.insert(version, info);
}

void ScreenLockService::versionInfos(QMap<QString, QString> &out) const
{
    out = versions;
}

QString ScreenLockService::latestVersionKey() const
{
    return versions.isEmpty() ? QString() : versions.lastKey();
}
