#pragma once

#include <ModuleController.h>

#include <QList>
#include <QPair>

namespace algodesk {

// The algo desk's bus endpoint: subscribes the desk's twelve types when built, turns each delivery it handles
// into a signal of AlgodeskSignalCenter, and withdraws and unregisters when destroyed (after which the bus
// delivers nothing more to it). Called on the bus's dispatcher threads; holds no state.
class AlgodeskControllor : public ModuleController
{
    Q_OBJECT

public:
    AlgodeskControllor(const QString &pluginId, QObject *parent = nullptr);
    ~AlgodeskControllor() override;

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    // The subscriptions in their order: queue ("event", "msg", "quote") and type.
    static const QList<QPair<QString, QString>> &subscriptions();

private:
    void subscribeAll(int flag);
};

} // namespace algodesk
