#pragma once

#include <QObject>

class QThread;
class QTimer;

// Values the positions of every fund account every 3000 ms on a thread of its own.
class TimerThread : public QObject
{
    Q_OBJECT

public:
    TimerThread() = default;
    ~TimerThread() override;

public slots:
    void slotInit();
    void slotCalMarketValue();

private:
    QTimer *valuationTimer = nullptr;
};

class CalculateTotalAssets : public QObject
{
    Q_OBJECT

public:
    CalculateTotalAssets();
    ~CalculateTotalAssets() override;

    // Stops the valuation thread and waits for it; nothing is valued afterwards.
    void stop();

signals:
    void sigInitTimer();

private:
    TimerThread *valuationWorker = nullptr;
    QThread *valuationThread = nullptr;
};
