#pragma once

#include "UpdateCheck.h"

#include <QList>
#include <QObject>

// The download and installation engine of the updater, one per process. It receives the packages the update
// check chose, in name order.
class UpdateManager : public QObject
{
    Q_OBJECT

public:
    static UpdateManager *instance();

    void setPackages(const QList<updater::UpdatePackage> &packages);
    QList<updater::UpdatePackage> packages() const;

signals:
    // The packages were handed over.
    void packagesSet();
    // Every package is installed; the result window shows the version change.
    void sigUpdateFinished();
    // The run failed after the user was told why; the updater ends with a non-zero exit code.
    void sigUpdateFailed(const QString &reason);

private:
    QList<updater::UpdatePackage> m_packages;
};
