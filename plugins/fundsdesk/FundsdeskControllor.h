#pragma once

#include <ModuleController.h>

// The fund transfer desk's one bus endpoint: subscribes three fund events and seven reply types and re-emits each
// delivery as a signal of FundsdeskSignalCenter. Runs on the bus's dispatcher thread; holds no state and never
// looks into a payload: each page filters what it hears.
class FundsdeskControllor : public ModuleController
{
    Q_OBJECT

public:
    FundsdeskControllor(const QString &pluginId, QObject *parent = nullptr);
    ~FundsdeskControllor() override;

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    // The subscribed types, in subscription order.
    static const QStringList &eventTypes();
    static const QStringList &messageTypes();

private:
    void subscribeAll(int flag);
};
