#pragma once

#include "TradeRecords.h"

#include <QList>
#include <QObject>
#include <QString>

class QThread;
class QTimer;

// Values the positions of every fund account on a timer (3000 ms), on a thread of its own, and keeps the
// valuation fields of the account's fund record up to date.
class TimerThread : public QObject
{
    Q_OBJECT

public:
    explicit TimerThread(int intervalMilliseconds = 3000);
    ~TimerThread() override;

    int interval() const { return intervalMs; }

    // The value of positions at current quotes, by kind of security. An account of counter type 7 values its
    // repo positions (888880 on 101, 131990 on 102) at their nominal amounts.
    struct Valuation
    {
        double stock = 0;
        double bond = 0;
        double fund = 0;
        double total() const { return bond + stock + fund; }
    };
    static Valuation valuePositions(const QList<TSShareEntityField> &positions, bool agwCashCounter);

public slots:
    void slotInit();
    void slotCalMarketValue();

private:
    QTimer *valuationTimer = nullptr;
    int intervalMs;
};

class CalculateTotalAssets : public QObject
{
    Q_OBJECT

public:
    explicit CalculateTotalAssets(int intervalMilliseconds = 3000);
    ~CalculateTotalAssets() override;

    // Stops the valuation thread and waits for it; nothing is valued afterwards.
    void stop();

signals:
    void sigInitTimer();

private:
    TimerThread *valuationWorker = nullptr;
    QThread *valuationThread = nullptr;
};
