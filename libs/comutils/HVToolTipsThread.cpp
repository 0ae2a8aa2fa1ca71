#include "HVToolTipsThread.h"

#include "HVToolTips.h"
#include "VexComUtils.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>

#include <atomic>

namespace {

// Neither is ever destroyed: the queue thread may still wait on the instance's members while the process exits.
QBasicMutex creationMutex;
std::atomic<HVToolTipsThread *> theInstance { nullptr };

const QString kAddPrefix = QStringLiteral("ADD-");
const QString kDelPrefix = QStringLiteral("DEL-");

QSize availableSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

} // namespace

HVToolTipsThread::HVToolTipsThread()
{
    monotonic.start();
}

HVToolTipsThread::~HVToolTipsThread() = default;

HVToolTipsThread *HVToolTipsThread::instance()
{
    if (HVToolTipsThread *existing = theInstance.load(std::memory_order_acquire))
        return existing;
    QMutexLocker locker(&creationMutex);
    HVToolTipsThread *created = theInstance.load(std::memory_order_relaxed);
    if (!created) {
        created = new HVToolTipsThread;
        // The queued slot must run on the GUI thread, whichever thread raised the first toast.
        if (QCoreApplication *app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        connect(created, &HVToolTipsThread::resetTooltipsPos, created, &HVToolTipsThread::slotResetTooltipsPos,
            Qt::QueuedConnection);
        created->start(QThread::InheritPriority);
        theInstance.store(created, std::memory_order_release);
    }
    return created;
}

HVToolTipsThread *HVToolTipsThread::existingInstance()
{
    return theInstance.load(std::memory_order_acquire);
}

void HVToolTipsThread::enqueue(const QString &command, const QVariantMap &map, const QString &taskId, QWidget *parent)
{
    QMutexLocker locker(&queueMutex);
    if (!taskId.isEmpty())
        parents.insert(taskId, QPointer<QWidget>(parent));
    params.append(map);
    commands.append(command);
    wakeUp.wakeAll();
}

namespace {

// The fields that one- and two-button requests share.
QVariantMap toastRequest(const QString &msgId, const QString &moduleName, const QString &title, const QString &content,
    const char *method, int showtime, const QVariantMap &userData, const QString &taskId, int btnType)
{
    QVariantMap map;
    map.insert(QStringLiteral("msgId"), msgId);
    map.insert(QStringLiteral("moduleName"), moduleName);
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("content"), content);
    map.insert(QStringLiteral("method"), method ? QString::fromUtf8(method) : QString(""));
    map.insert(QStringLiteral("showtime"), showtime);
    map.insert(QStringLiteral("userData"), userData);
    map.insert(QStringLiteral("addTaskId"), taskId);
    map.insert(QStringLiteral("btnType"), btnType);
    return map;
}

} // namespace

void HVToolTipsThread::addTask(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn, const QVariantMap &userData)
{
    const QString taskId = QString::number(VexComUtils::GetInstance()->GetClientSeqID());
    QVariantMap map = toastRequest(msgId, moduleName, title, content, method, showtime, userData, taskId, 1);
    map.insert(QStringLiteral("btn"), btn);
    enqueue(QStringLiteral("ADD-%1").arg(msgId), map, taskId, parent);
}

void HVToolTipsThread::addTask(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2,
    const QVariantMap &userData)
{
    const QString taskId = QString::number(VexComUtils::GetInstance()->GetClientSeqID());
    QVariantMap map = toastRequest(msgId, moduleName, title, content, method, showtime, userData, taskId, 2);
    map.insert(QStringLiteral("btn1"), btn1);
    map.insert(QStringLiteral("btn2"), btn2);
    enqueue(QStringLiteral("ADD-%1").arg(msgId), map, taskId, parent);
}

bool HVToolTipsThread::removeTask(const QString &msgId, bool release)
{
    const int index = indexOf(msgId);
    if (index < 0)
        return false;
    return removeTask(msgId, stack.at(index).taskId, release);
}

bool HVToolTipsThread::removeTask(const QString &msgId, const QString &addTaskId, bool release)
{
    const int index = indexOf(msgId);
    if (index < 0 || stack.at(index).taskId != addTaskId)
        return false;
    QVariantMap map;
    map.insert(QStringLiteral("msgId"), msgId);
    map.insert(QStringLiteral("addTaskId"), addTaskId);
    map.insert(QStringLiteral("release"), release);
    enqueue(QStringLiteral("DEL-%1").arg(msgId), map, QString(), nullptr);
    return true;
}

void HVToolTipsThread::setTickInterval(int ms)
{
    QMutexLocker locker(&queueMutex);
    interval = qMax(0, ms);
    wakeUp.wakeAll();
}

int HVToolTipsThread::tickInterval()
{
    QMutexLocker locker(&queueMutex);
    return interval;
}

int HVToolTipsThread::pendingCommands()
{
    QMutexLocker locker(&queueMutex);
    return commands.size();
}

QList<HVToolTips *> HVToolTipsThread::stackedToasts() const
{
    QList<HVToolTips *> toasts;
    for (const Entry &entry : stack)
        toasts.append(entry.toast.data());
    return toasts;
}

HVToolTips *HVToolTipsThread::toastFor(const QString &msgId) const
{
    const int index = indexOf(msgId);
    return index < 0 ? nullptr : stack.at(index).toast.data();
}

void HVToolTipsThread::stop()
{
    {
        QMutexLocker locker(&queueMutex);
        running = false;
        wakeUp.wakeAll();
    }
    wait();
}

void HVToolTipsThread::run()
{
    QMutexLocker locker(&queueMutex);
    // A monotonic clock: setting the wall clock back must not stall the queue.
    qint64 lastTick = monotonic.elapsed();
    while (running) {
        if (commands.isEmpty()) {
            wakeUp.wait(&queueMutex);
            continue;
        }
        const qint64 now = monotonic.elapsed();
        if (now - lastTick < interval) {
            wakeUp.wait(&queueMutex, static_cast<unsigned long>(interval - (now - lastTick)));
            continue;
        }
        lastTick = now;
        QString command = commands.takeFirst();
        QVariantMap map = params.takeFirst();
        while (!commands.isEmpty() && commands.first() == command) {
            // The older request of a collapsed run is never shown: its parent entry would never be read.
            if (command.startsWith(kAddPrefix))
                parents.remove(map.value(QStringLiteral("addTaskId")).toString());
            commands.removeFirst();
            map = params.takeFirst();
        }
        emit resetTooltipsPos(command, map);
    }
}

int HVToolTipsThread::indexOf(const QString &msgId) const
{
    for (int i = 0; i < stack.size(); ++i) {
        if (stack.at(i).msgId == msgId)
            return i;
    }
    return -1;
}

void HVToolTipsThread::restack(int from, int height)
{
    for (int i = from; i < stack.size(); ++i) {
        HVToolTips *toast = stack.at(i).toast.data();
        // A toast destroyed with its page keeps its slot until its removal arrives, but is never touched.
        if (!toast)
            continue;
        // Compared with where a running slide ends, so that a second restack during a slide is not lost.
        const int y = height - kSlotHeight * (i + 1);
        const QPoint p = toast->pos();
        if (toast->slideTarget().y() != y)
            toast->display(p, QPoint(p.x(), y), true);
    }
}

void HVToolTipsThread::slotResetTooltipsPos(QString taskId, QVariantMap data)
{
    const QSize area = availableSize();
    if (taskId.startsWith(kAddPrefix))
        handleAdd(data, area.width(), area.height());
    else
        handleDel(data, area.height());
}

void HVToolTipsThread::handleAdd(const QVariantMap &data, int width, int height)
{
    const QString msgId = data.value(QStringLiteral("msgId")).toString();
    const QString taskId = data.value(QStringLiteral("addTaskId")).toString();
    const QString title = data.value(QStringLiteral("title")).toString();
    const QString content = data.value(QStringLiteral("content")).toString();
    const QVariantMap userData = data.value(QStringLiteral("userData")).toMap();

    QPointer<QWidget> parent;
    {
        QMutexLocker locker(&queueMutex);
        parent = parents.take(taskId);
    }

    const int existing = indexOf(msgId);
    if (existing >= 0) {
        HVToolTips *toast = stack.at(existing).toast.data();
        if (toast && toast->resetTooltips(title, content, userData)) {
            toast->setAddTaskId(taskId);
            stack[existing].taskId = taskId;
            return;
        }
    }

    const QString moduleName = data.value(QStringLiteral("moduleName")).toString();
    const QByteArray method = data.value(QStringLiteral("method")).toString().toUtf8();
    const char *methodPtr = method.isEmpty() ? nullptr : method.constData();
    const int showtime = data.value(QStringLiteral("showtime")).toInt();
    // A page destroyed while its request waited leaves a null parent: the toast still shows, without owner.
    HVToolTips *toast = nullptr;
    if (data.value(QStringLiteral("btnType")).toInt() == 1) {
        toast = new HVToolTips(msgId, parent.data(), moduleName, title, content, methodPtr, showtime,
            data.value(QStringLiteral("btn")).toString(), userData);
    } else {
        toast = new HVToolTips(msgId, parent.data(), moduleName, title, content, methodPtr, showtime,
            data.value(QStringLiteral("btn1")).toString(), data.value(QStringLiteral("btn2")).toString(), userData);
    }

    const int stale = indexOf(msgId);
    if (stale >= 0) {
        const Entry old = stack.takeAt(stale);
        if (old.toast)
            old.toast->deleteLater();
    }

    stack.insert(0, Entry { msgId, taskId, toast });
    toast->setAddTaskId(taskId);
    toast->move(width - kToastWidth, height);
    restack(0, height);
}

void HVToolTipsThread::handleDel(const QVariantMap &data, int height)
{
    const QString msgId = data.value(QStringLiteral("msgId")).toString();
    const int index = indexOf(msgId);
    // A removal asked for by a toast that has since been replaced leaves the successor alone.
    if (index < 0 || stack.at(index).taskId != data.value(QStringLiteral("addTaskId")).toString())
        return;
    const Entry removed = stack.takeAt(index);
    restack(index, height);
    if (!data.value(QStringLiteral("release")).toBool() && removed.toast)
        removed.toast->deleteLater();
}

void HVToolTipsThread::adoptToast(HVToolTips *toast, bool slideIn)
{
    if (!toast || indexOf(toast->getTooltipsMsgId()) >= 0)
        return;
    const QSize area = availableSize();
    const QString taskId = QString::number(VexComUtils::GetInstance()->GetClientSeqID());
    stack.insert(0, Entry { toast->getTooltipsMsgId(), taskId, toast });
    toast->setAddTaskId(taskId);
    const int x = area.width() - kToastWidth;
    if (slideIn) {
        toast->move(x, area.height());
    } else {
        toast->display(toast->pos(), QPoint(x, area.height() - kSlotHeight), false);
    }
    restack(0, area.height());
}
