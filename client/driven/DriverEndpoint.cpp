/*
 * Registers one endpoint on the bus and turns deliveries whose type is on its lists into Qt
 * signals, dropping the others.
 */
#include "DriverEndpoint.h"

DriverEndpoint::DriverEndpoint(const QString &id, const QStringList &messages, const QStringList &events)
    : id(id)
    , messages(messages)
    , events(events)
{
    Reg(id, this);
    // Flag 1 subscribes. The destructor goes through the same lists with flag 2 and gives up the
    // id only after that, the reverse of the order here.
    subscribe(1);
}

DriverEndpoint::~DriverEndpoint()
{
    subscribe(2);
    UnReg(id, this);
}

void DriverEndpoint::ProcMsg(const QString &, const QVariant &type, QVariant &data)
{
    const QString kind = type.toString();
    if (messages.contains(kind))
        emit messageArrived(kind, data.toMap());
}

void DriverEndpoint::ProcEvent(const QString &, const QVariant &type, QVariant &data)
{
    const QString kind = type.toString();
    if (events.contains(kind))
        emit eventArrived(kind, data.toMap());
}

void DriverEndpoint::ProcQuote(const QString &, const QVariant &, QVariant &) { }

void DriverEndpoint::subscribe(int flag)
{
    for (const QString &type : messages)
        SubMsg(id, QVariant(type), flag);
    for (const QString &type : events)
        SubEvent(id, QVariant(type), flag);
}
