#pragma once

#include <ModuleController.h>

// The desk's one bus endpoint: subscribes the twenty message types the desk needs and re-emits each delivery as
// a signal of QuickorderSignalCenter. Called on the bus's dispatcher threads; holds no state.
class QuickorderController : public ModuleController
{
    Q_OBJECT

public:
    QuickorderController(const QString &pluginId, QObject *parent = nullptr);
    ~QuickorderController() override;

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    // The subscribed types per queue, in subscription order.
    static const QStringList &eventTypes();
    static const QStringList &messageTypes();
    static const QStringList &quoteTypes();

private:
    void subscribeAll(int flag, bool teardownOrder);
};
