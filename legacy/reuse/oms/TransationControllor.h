#pragma once

#include "VexReuseGlobal.h"

#include <ModuleController.h>

#include <QList>
#include <QMutex>
#include <QThread>
#include <QVariantMap>

namespace TransationMoudle_OMS {

class TransationUpdateRunnable;

// The Kal side's bus endpoint. It subscribes today's ordinary-account order, execution and position events and
// the order and cancel replies, turns each delivery into the library's payload (LegacyPayload.h) and queues it
// per kind; every 100 ms (positions every 1000 ms) a queue of at most 200 payloads goes to its worker as one
// batch, a longer one is replaced by a full reread, and every 600 ticks all three kinds are reread with the
// queues dropped. Cancel replies go to the host at once (repealEntrustResult).
class VEXREUSE_EXPORT TransationControllor : public ModuleController
{
    Q_OBJECT

public:
    TransationControllor(const QString &moduleId, QObject *parent = nullptr);
    // Leaves the bus first, then stops and joins the three workers (skipping what they still hold queued).
    ~TransationControllor() override;

    TransationUpdateRunnable *positionThreadRunnable() const;
    TransationUpdateRunnable *entrustThreadRunnable() const;
    TransationUpdateRunnable *dealThreadRunnable() const;

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    // The handlers behind the translating step, on the library's types and payloads.
    void handleEvent(const QString &type, const QVariantMap &payload);
    void handleMessage(const QString &type, const QVariantMap &payload);

    // One 100 ms step of the flush; the timer calls it. A host or test that drives the steps itself stops the
    // timer first.
    void tick();
    void stopTimer();
    int elapsed() const { return elapsedMs; }

signals:
    void readPositionFromCache();
    void readEntrustFromCache();
    void readDealFromCache();
    void updatePosition(QVariantMap data);
    void updateEntrust(QVariantMap data);
    void updateDeal(QVariantMap data);
    void repealEntrustResult(QVariantMap data);
    void entrustUpdated(QString entrustId, int quantity, bool bIsAdequate);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    TransationUpdateRunnable *positionRunnable = nullptr;
    QThread positionThread;
    TransationUpdateRunnable *entrustRunnable = nullptr;
    QThread entrustThread;
    TransationUpdateRunnable *dealRunnable = nullptr;
    QThread dealThread;

    int elapsedMs = 0;
    QMutex positionMutex;
    QList<QVariantMap> positionQueue;
    QMutex entrustMutex;
    QList<QVariantMap> entrustQueue;
    QMutex dealMutex;
    QList<QVariantMap> dealQueue;
    int timerId = 0;
};

} // namespace TransationMoudle_OMS
