#include "CalculateTotalAssets.h"

#include <QThread>
#include <QTimer>

CalculateTotalAssets::CalculateTotalAssets()
{
    valuationWorker = new TimerThread();
    valuationThread = new QThread();
    valuationWorker->moveToThread(valuationThread);
    connect(this, &CalculateTotalAssets::sigInitTimer, valuationWorker, &TimerThread::slotInit, Qt::QueuedConnection);
    // The worker goes with its thread: deleteLater runs on the worker thread before its loop ends.
    connect(valuationThread, &QThread::finished, valuationWorker, &QObject::deleteLater);
    valuationThread->start(QThread::InheritPriority);
    emit sigInitTimer();
}

CalculateTotalAssets::~CalculateTotalAssets()
{
    stop();
    valuationThread->deleteLater();
}

void CalculateTotalAssets::stop()
{
    if (valuationThread && valuationThread->isRunning()) {
        valuationThread->quit();
        valuationThread->wait();
    }
}

TimerThread::~TimerThread()
{
    if (valuationTimer) {
        valuationTimer->stop();
        delete valuationTimer;
    }
}

void TimerThread::slotInit()
{
    valuationTimer = new QTimer();
    connect(valuationTimer, &QTimer::timeout, this, &TimerThread::slotCalMarketValue);
    valuationTimer->start(3000);
    slotCalMarketValue();
}

void TimerThread::slotCalMarketValue() { }
