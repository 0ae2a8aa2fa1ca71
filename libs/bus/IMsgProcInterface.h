#pragma once

#include "VexMsgGlobal.h"

#include <QObject>
#include <QString>
#include <QVariant>

// Base of every bus endpoint. The hub calls the three handlers on its dispatcher threads (ProcMsg and ProcEvent
// on the trade one, ProcQuote on the quote one), never on the GUI thread; an endpoint that must act on the GUI
// thread forwards the delivery there itself, for example through a queued signal.
//
// The bus operations below forward unchanged to MsgCenter::GetInstance() and use nothing of the object, so they
// can be called on an endpoint or on the class alike.
class VEXMSG_EXPORT IMsgProcInterface : public QObject
{
    Q_OBJECT

public:
    explicit IMsgProcInterface(QObject *parent = nullptr);
    // An endpoint that is destroyed while still registered is dropped from the registry, so the hub never
    // calls into freed memory. Unregistering before destruction remains the caller's duty: deliveries that
    // race with the destruction of the derived object are not covered.
    ~IMsgProcInterface() override;

    virtual void ProcMsg(const QString &source, const QVariant &type, QVariant &record) = 0;
    virtual void ProcEvent(const QString &source, const QVariant &type, QVariant &record) = 0;
    virtual void ProcQuote(const QString &source, const QVariant &type, QVariant &record) = 0;

    static void Reg(const QString &id, IMsgProcInterface *endpoint);
    static void UnReg(const QString &id, IMsgProcInterface *endpoint);
    static void SubMsg(const QString &id, const QVariant &type, int flag);
    static void SubEvent(const QString &id, const QVariant &type, int flag);
    static void SubQuoteMsg(const QString &id, const QVariant &type, int flag);
    static void PubMsg(const QString &source, const QVariant &type, QVariant &record);
    static void PubEvent(const QString &source, const QVariant &type, QVariant &record);
    static void PubQuoteMsg(const QString &source, const QVariant &type, QVariant &record);
};
