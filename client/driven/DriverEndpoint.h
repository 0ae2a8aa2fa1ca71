#pragma once

#include <IMsgProcInterface.h>

#include <QStringList>
#include <QVariantMap>

// A desk driver's ears on the bus: the messages and events it subscribes when made (and withdraws when it goes),
// passed on with their type. Deliveries come on the bus's dispatcher threads: connect to the signals queued.
class DriverEndpoint : public IMsgProcInterface
{
    Q_OBJECT

public:
    DriverEndpoint(const QString &id, const QStringList &messages, const QStringList &events);
    ~DriverEndpoint() override;

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

signals:
    void messageArrived(QString type, QVariantMap data);
    void eventArrived(QString type, QVariantMap data);

private:
    void subscribe(int flag);

    const QString id;
    const QStringList messages;
    const QStringList events;
};
