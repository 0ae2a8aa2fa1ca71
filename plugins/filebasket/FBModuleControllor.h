#pragma once

// The file-order desk's bus endpoint. On the bus dispatcher thread it hands order and cancel replies straight to
// the result writers and order updates straight to the download service (each only queues the map), and turns the
// other subscribed types into signals that the page relays, queued, to its forms.

#include <ModuleController.h>

#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace filebasket {

class FBModuleControllor : public ModuleController
{
    Q_OBJECT

public:
    // Where the direct hand-overs go; by default the process-wide result writers and download service.
    struct Targets
    {
        std::function<void(const QVariantMap &)> orderReply;
        std::function<void(const QVariantMap &)> cancelReply;
        std::function<void(const QVariantMap &)> orderUpdate;
    };

    FBModuleControllor(const QString &pluginId, QObject *parent = nullptr);
    FBModuleControllor(const QString &pluginId, Targets targets, QObject *parent = nullptr);
    ~FBModuleControllor() override;

    // Registers the endpoint and subscribes every type below.
    void Init();

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    // The subscribed types, in subscription order; `true` marks an event, `false` a message.
    static const QList<QPair<QString, bool>> &subscriptions();

signals:
    void signalExecutionUpdated(QVariantMap data);
    void signalFundUpdated(QVariantMap data);
    void signalPositionUpdated(QVariantMap data);
    void signalAlgoTaskReply(QVariantMap data);
    void signalAlgoTaskUpdated(QVariantMap data);
    void signalAlgoOperateReply(QVariantMap data);
    void signalContractReply(QVariantMap data);
    void signalQuotaReply(QVariantMap data);

private:
    Targets m_targets;
    bool m_registered = false;
};

} // namespace filebasket
