#pragma once

#include "VexCommonGlobal.h"

#include <ModuleController.h>

#include <QStringList>

#include <array>
#include <atomic>

class TransationThread;

// The bus endpoint of the transaction hub. It subscribes to the order, execution, position, algo-task and quote
// message types of the views and routes each delivery: most become an update task of one of the ten workers,
// replies become signals of the hub, and algo run infos go into the hub's run-info store.
class VEXCOMMON_EXPORT TransationControllor : public ModuleController
{
    Q_OBJECT

public:
    TransationControllor(const QString &pluginId, QObject *parent);
    // Leaves the bus first, so no delivery reaches a worker that is being stopped, then stops and joins the
    // workers.
    ~TransationControllor() override;

    void startThreads();
    void init();

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    // The worker of (account kind, data kind), or null; for the hub's own use and for tests.
    TransationThread *worker(int accountKind, int dataKind) const;

private:
    void giveTask(int accountKind, int dataKind, const QVariantMap &payload);
    void emitEntrustUpdated(const QVariantMap &payload);
    void storeRunInfo(const QVariantMap &payload);
    void storeRunInfoList(const QVariantMap &payload);

    std::array<TransationThread *, 10> workers {};
    std::atomic<bool> ready { false };
    QStringList ordinaryAccounts;
};
