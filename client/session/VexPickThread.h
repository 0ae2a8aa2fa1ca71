#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// Periods handed over by the main window, in seconds; only heartbeat (the fifth) sets the cycle.
struct PickIntervals
{
    int first = 2;
    int second = 2;
    int third = 15;
    int fourth = 15;
    int heartbeat = 4;
    int sixth = 15;
};

// One queued background task. Kinds: 1 dropped, 3 balance and position query of an account (every cycle),
// 4 a one-time start delay, 5 trade and quote heartbeats (every cycle); anything else is dropped.
struct PickTaskItem
{
    int taskId = 0;
    int kind = 0;
    QString fundAccount;
    QString custId = QStringLiteral("0");
    QString text1;
    QString text2;
    QString text3;
    int marketCode = 101;
    int value1 = 0;
    int value2 = 0;
};

// Works through its task queue once per cycle and keeps the repeating tasks for the next cycle. The queue lock
// is held only while tasks are taken or put back, never across the wait between cycles, so addTask never waits
// for a cycle; the waits end at once when the thread is stopped.
class VexPickThread : public QThread
{
    Q_OBJECT

public:
    // A period of 0 or less means 30 s.
    explicit VexPickThread(int periodSeconds, QObject *parent = nullptr);
    ~VexPickThread() override;

    void addTask(const PickTaskItem &item);
    void setRunning(bool running);
    bool isRunning() const { return running.load(); }

    // Tests shorten the cycle and the one-time start delay of kind 4.
    void setCycleMilliseconds(int ms);
    void setStartDelayMilliseconds(int ms);
    int cycleMilliseconds() const { return cycleMs; }

protected:
    void run() override;

private:
    // Waits up to ms or until stopped; false when stopped.
    bool pause(int ms);
    void handle(const PickTaskItem &item, QList<PickTaskItem> &kept);
    void queryFundsAndPositions(const PickTaskItem &item);

    std::mutex queueMutex;
    QList<PickTaskItem> queue;
    int cycleMs;
    int startDelayMs = 10000;
    bool startDelayDone = false;
    std::atomic<bool> running { false };
    std::mutex waitMutex;
    std::condition_variable wake;
};

// Owns the heartbeat thread for the main window.
class VexPickTask : public QObject
{
    Q_OBJECT

public:
    static VexPickTask *GetInstance();
    static constexpr unsigned long kStopWaitMs = 500;

    void startPick(const PickIntervals &intervals);
    // Stops the thread and waits for it, at most kStopWaitMs: the wait of the current cycle is cut short, and a
    // send held by a deaf gateway is let go when the links are released.
    void stopPick();
    VexPickThread *thread() const { return pickThread.get(); }

private:
    PickIntervals intervals;
    std::unique_ptr<VexPickThread> pickThread;
};
