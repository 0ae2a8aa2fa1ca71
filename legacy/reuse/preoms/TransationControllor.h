#pragma once

#include "VexReuseGlobal.h"

#include <ModuleController.h>

#include <QThread>
#include <QVariantMap>

namespace TransationMoudle_PRE_OMS {

class TransationUpdateRunnable;

// The plain side's bus endpoint. It turns each order, execution and position event into the library's payload
// (LegacyPayload.h) and hands it to its worker at once; an order event also tells the host how far the order
// got (entrustUpdated), and cancel replies go to the host as they come (repealEntrustResult). All three kinds
// are reread from the store every 60 s.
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

    void stopTimer();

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
    int timerId = 0;
};

} // namespace TransationMoudle_PRE_OMS
