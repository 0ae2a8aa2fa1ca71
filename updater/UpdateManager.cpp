#include "UpdateManager.h"

#include <QDebug>

UpdateManager *UpdateManager::instance()
{
    static UpdateManager manager;
    return &manager;
}

void UpdateManager::setPackages(const QList<updater::UpdatePackage> &packages)
{
    m_packages = packages;
    for (const updater::UpdatePackage &package : packages)
        qDebug().noquote() << "UpdateManager:: package" << package.name << package.url.toString();
    emit packagesSet();
}

QList<updater::UpdatePackage> UpdateManager::packages() const
{
    return m_packages;
}
