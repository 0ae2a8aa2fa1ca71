#pragma once

#include <ModuleController.h>

#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace multiacctdesk {

class NewPurchaseBackstage;

// The new-issue pages' bus endpoint, chained behind the desk's endpoint: it subscribes the new-issue replies
// under its own id, re-emits each as a signal that is relayed (queued) to SignalCenter, and shows the message
// boxes that the subscription backstage asks for. Types it does not know, those the desk's endpoint passes on
// included, are ignored.
class NspModuleControllor : public ModuleController
{
    Q_OBJECT

public:
    // Creates the subscription backstage (and starts its thread); batchTimeoutMs is how long a batch of
    // subscriptions waits for its replies.
    NspModuleControllor(const QString &moduleId, QObject *parent = nullptr, int batchTimeoutMs = 30000);
    // Withdraws the subscriptions and unregisters before anything of the endpoint is gone.
    ~NspModuleControllor() override;

    void init();
    NewPurchaseBackstage *backstage() const { return m_backstage.get(); }

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    // The subscribed types, in subscription order.
    static const QStringList &messageTypes();
    static const QStringList &eventTypes();

signals:
    void signalNewSharesInfoReply(QVariantMap data);
    void signalNewSharesPurchaseQuotaReply(QVariantMap data);
    void signalNewSharesPurchaseReply(QVariantMap data);
    void signalNewSharesPurchaseMarginReply(QVariantMap data);
    void signalFundUpdate();
    void signalDistuibuteNumSerReply(QVariantMap data);
    void signalLotterySerReply(QVariantMap data);

public slots:
    void slotNspMessageBox(QVariantMap data);
    void slotHvMessageBox(QString data);

private:
    void subscribeAll(int flag);

    bool m_registered = false;
    std::unique_ptr<NewPurchaseBackstage> m_backstage;
};

} // namespace multiacctdesk
