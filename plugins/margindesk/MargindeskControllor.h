#pragma once

#include <ModuleController.h>

#include <QStringList>

namespace margindesk {

// The margin desk's one bus endpoint: subscribes the fifteen types the desk needs and re-emits each delivery as
// one signal of MargindeskBackstage. Called on the bus's dispatcher threads; holds no state.
class MargindeskControllor : public ModuleController
{
    Q_OBJECT

public:
    MargindeskControllor(const QString &pluginId, QObject *parent = nullptr);
    ~MargindeskControllor() override;

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    // The subscribed types per queue, in subscription order.
    static const QStringList &eventTypes();
    static const QStringList &messageTypes();
    static const QStringList &quoteTypes();

private:
    void subscribeAll(int flag);
};

} // namespace margindesk
