#pragma once

#include "VexReuseGlobal.h"

#include <ModuleController.h>

#include <QVariantMap>

// The process's one bus endpoint for quote snapshots, under the id "QuotesControllor". Each of today's snapshot
// messages becomes the library's "205" with the security id under "10009" and goes out as signalQuoteUpdated,
// unfiltered; every panel picks the messages of its own security. Made by the first panel, taken off the bus and
// deleted when the application is about to quit.
class VEXREUSE_EXPORT QuotesControllor : public ModuleController
{
    Q_OBJECT

public:
    // The endpoint, made on first call; null once the application has begun to quit (or before the application
    // exists on a thread other than the one that will run it).
    static QuotesControllor *instance();

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    // On the bus's quote dispatcher thread; only translates and emits.
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

    // The library's handler behind the translating step: "205" is passed on, every other type dropped.
    void handleQuote(const QString &type, const QVariantMap &payload);

signals:
    void signalQuoteUpdated(QVariantMap data);

private:
    QuotesControllor();
    // Off the bus first: once UnReg returns nothing more is delivered here.
    ~QuotesControllor() override;
    static void shutdown();
};
