#pragma once

#include <ModuleController.h>

#include <QVariantMap>

// The one bus endpoint for quote snapshots: every snapshot message becomes signalQuoteUpdated, to which each
// quote panel connects and picks the messages of its own security. Created by the first panel, never deleted.
class QuotesControllor : public ModuleController
{
    Q_OBJECT

public:
    static QuotesControllor *getInstance();

    void ProcMsg(const QString &source, const QVariant &type, QVariant &data) override;
    void ProcEvent(const QString &source, const QVariant &type, QVariant &data) override;
    // Runs on the bus's quote dispatcher thread; only emits.
    void ProcQuote(const QString &source, const QVariant &type, QVariant &data) override;

signals:
    void signalQuoteUpdated(QVariantMap data);

private:
    QuotesControllor();
    ~QuotesControllor() override;
};
