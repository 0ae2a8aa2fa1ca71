/*
 * Gives endpoints and other callers a static route to the process hub, which the first such call
 * creates, and drops a destroyed endpoint from its registry.
 */
#include "IMsgProcInterface.h"

#include "MsgCenter.h"

IMsgProcInterface::IMsgProcInterface(QObject *parent)
    : QObject(parent)
{
}

IMsgProcInterface::~IMsgProcInterface()
{
    // Looks the hub up without creating it; forgetEndpoint then matches by pointer, so an endpoint
    // registered under two ids loses both.
    if (MsgCenter *hub = MsgCenter::existingInstance())
        hub->forgetEndpoint(this);
}

// A second registration under the same id replaces the first.
void IMsgProcInterface::Reg(const QString &id, IMsgProcInterface *endpoint)
{
    MsgCenter::GetInstance()->Reg(id, endpoint);
}

void IMsgProcInterface::UnReg(const QString &id, IMsgProcInterface *endpoint)
{
    MsgCenter::GetInstance()->UnReg(id, endpoint);
}

// May precede Reg, because ids are resolved to endpoints at delivery.
void IMsgProcInterface::SubMsg(const QString &id, const QVariant &type, int flag)
{
    MsgCenter::GetInstance()->SubMsg(id, type, flag);
}

void IMsgProcInterface::SubEvent(const QString &id, const QVariant &type, int flag)
{
    MsgCenter::GetInstance()->SubEvent(id, type, flag);
}

void IMsgProcInterface::SubQuoteMsg(const QString &id, const QVariant &type, int flag)
{
    MsgCenter::GetInstance()->SubQuoteMsg(id, type, flag);
}

// Handlers finish before this returns, and the record carries no bus keys, which only queued
// records get.
void IMsgProcInterface::PubMsg(const QString &source, const QVariant &type, QVariant &record)
{
    MsgCenter::GetInstance()->PubMsg(source, type, record);
}

void IMsgProcInterface::PubEvent(const QString &source, const QVariant &type, QVariant &record)
{
    MsgCenter::GetInstance()->PubEvent(source, type, record);
}

void IMsgProcInterface::PubQuoteMsg(const QString &source, const QVariant &type, QVariant &record)
{
    MsgCenter::GetInstance()->PubQuoteMsg(source, type, record);
}
