#pragma once

#include "VexReuseGlobal.h"
#include "WorkerGate.h"

#include <QObject>
#include <QVariantMap>

namespace TransationMoudle_OMS {

// One update worker of the Kal side, on a thread of its own; the controller's signals decide which kind it
// serves. A read rereads the kind from the store; an update applies the records a batch of bus payloads names
// ("positions", "entrusts" or "deals": a QList<QVariantMap>). Either ends with sourceDataChanged().
class VEXREUSE_EXPORT TransationUpdateRunnable : public QObject
{
    Q_OBJECT

public:
    explicit TransationUpdateRunnable(QObject *parent = nullptr);
    ~TransationUpdateRunnable() override;

    // The controller's word on rereads it queued and on stopping (any thread).
    legacy::WorkerGate &gate() { return workGate; }

signals:
    void readCacheStarted();
    void sourceDataChanged();

public slots:
    void slotReadPositionFromCache();
    void slotReadEntrustFromCache();
    void slotReadDealFromCache();
    void slotUpdatePosition(QVariantMap data);
    void slotUpdateEntrust(QVariantMap data);
    void slotUpdateDeal(QVariantMap data);

private:
    legacy::WorkerGate workGate;
};

} // namespace TransationMoudle_OMS
