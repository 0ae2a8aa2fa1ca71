#pragma once

#include <ModuleController.h>

#include <QVariantMap>

// The client's own bus endpoint "mainForm": turns the kick-off notice, the trade and quote link states and the
// two monitoring replies into signals. Handlers run on the bus's dispatcher thread; receivers on the GUI thread
// connect queued.
class LoginModuleControllor : public ModuleController
{
    Q_OBJECT

public:
    static LoginModuleControllor *GetInstance();

    void registerOnBus();
    void unregisterFromBus();

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

signals:
    void signalOnKickOff(QVariantMap data);
    void signalTCConnectionStatusUpdated(QVariantMap data);
    void signalQCConnectionStatusUpdated(QVariantMap data);
    void signalLynxoRaiseCutPriceReply(QVariantMap data);
    void signalLynxoAiOnlineReply(QVariantMap data);

private:
    LoginModuleControllor();
};
