#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <QWaitCondition>
#include <QWidget>

class HVToolTips;

// The process-wide toast queue. Requests come from any thread; the queue thread hands at most one command per
// tick to the GUI thread, collapsing runs of identical commands, and the GUI thread creates, refreshes, stacks
// and removes the toasts in the bottom-right corner of the screen.
class HVToolTipsThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kDefaultTickInterval = 201; // ms between two commands at least
    static constexpr int kToastWidth = 300;
    static constexpr int kSlotHeight = 120;

    static HVToolTipsThread *instance();
    // The instance if it exists, without creating it (for destructors).
    static HVToolTipsThread *existingInstance();

    void addTask(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn, const QVariantMap &userData);
    void addTask(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2,
        const QVariantMap &userData);
    // GUI thread. Queues the removal of the toast registered for msgId; false when there is none.
    bool removeTask(const QString &msgId, bool release);
    // GUI thread. As above, but only while the registered toast is the one holding addTaskId: a toast that was
    // replaced must not take its successor down with it.
    bool removeTask(const QString &msgId, const QString &addTaskId, bool release);

    // GUI thread. Registers and stacks a toast that its caller built itself (the older toast form).
    void adoptToast(HVToolTips *toast, bool slideIn);

    void setTickInterval(int ms);
    int tickInterval();
    int pendingCommands();
    // GUI thread. The toasts from the bottom slot upward; a toast destroyed before its removal shows as null.
    QList<HVToolTips *> stackedToasts() const;
    HVToolTips *toastFor(const QString &msgId) const;

    // Ends the queue thread; the system never does, tests may.
    void stop();

signals:
    void resetTooltipsPos(QString taskId, QVariantMap data);

public slots:
    void slotResetTooltipsPos(QString taskId, QVariantMap data);

protected:
    void run() override;

private:
    struct Entry
    {
        QString msgId;
        QString taskId;
        QPointer<HVToolTips> toast;
    };

    HVToolTipsThread();
    ~HVToolTipsThread() override;
    void enqueue(const QString &command, const QVariantMap &map, const QString &taskId, QWidget *parent);
    int indexOf(const QString &msgId) const;
    void restack(int from, int height);
    void handleAdd(const QVariantMap &data, int width, int height);
    void handleDel(const QVariantMap &data, int height);

    bool running = true;
    QStringList commands;
    QList<QVariantMap> params;
    QMap<QString, QPointer<QWidget>> parents;
    QList<Entry> stack; // index 0 is the bottom slot
    QMutex queueMutex;
    QWaitCondition wakeUp;
    QElapsedTimer monotonic;
    int interval = kDefaultTickInterval;
};
