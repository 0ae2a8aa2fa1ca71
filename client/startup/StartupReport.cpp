#include "StartupReport.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <mutex>
#include <utility>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

struct Report
{
    std::mutex mutex;
    int fd = -1;
    qint64 startMs = -1; // boot clock of the process start
};

Report &report()
{
    // Never destroyed: milestones may come from threads still running while statics are torn down.
    static Report *const instance = new Report;
    return *instance;
}

qint64 bootClockMs()
{
    timespec now {};
    // /proc/<pid>/stat counts from boot, suspended time included.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

qint64 processStartMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const qint64 ticks = startup_report::startTicksFromStat(stat.readAll());
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticks < 0 || ticksPerSecond <= 0)
        return -1;
    return ticks * 1000 / ticksPerSecond;
}

// Waits for the first exposure of a window; the milestone follows the painting and flushing that the exposure
// starts, on the next turn of the event loop.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *window, const char *name, std::function<void()> then)
        : QObject(window)
        , m_window(window)
        , m_name(name)
        , m_then(std::move(then))
    {
    }

    void attach()
    {
        if (QWindow *handle = m_window->windowHandle()) {
            if (handle->isExposed()) {
                // Already on the screen; still from the event loop, where `then` may end it.
                QTimer::singleShot(0, this, [this] { report(); });
                return;
            }
            handle->installEventFilter(this);
        } else {
            // Not yet created: the native window exists once the widget is shown.
            m_window->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { attach(); });
        } else if (watched != m_window && event->type() == QEvent::Expose) {
            if (auto *handle = qobject_cast<QWindow *>(watched); handle != nullptr && handle->isExposed()) {
                handle->removeEventFilter(this);
                QTimer::singleShot(0, this, [this] { report(); });
            }
        }
        return false;
    }

private:
    void report()
    {
        startupMilestone(m_name);
        deleteLater();
        if (m_then)
            m_then();
    }

    QWidget *m_window;
    const char *m_name;
    std::function<void()> m_then;
};

// Watches every paint until the desk's available-funds label is painted with a number in it.
class FundsWatch : public QObject
{
public:
    explicit FundsWatch(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_done || event->type() != QEvent::Paint)
            return false;
        auto *label = qobject_cast<QLabel *>(watched);
        if (label == nullptr || label->objectName() != QLatin1String("label_shFund") || !m_window->isAncestorOf(label))
            return false;
        // The desk shows 0 until the gateway's reply is stored, so only another figure is the account's.
        bool number = false;
        const double figure = label->text().toDouble(&number);
        if (!number || figure == 0)
            return false;
        m_done = true;
        QTimer::singleShot(0, this, [this, text = label->text()] {
            startupMilestone("main-window-data", QStringLiteral("funds ") + text);
            deleteLater();
        });
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_done = false;
};

} // namespace

namespace startup_report {

qint64 startTicksFromStat(const QByteArray &stat)
{
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so the fields are counted from its
    // last closing parenthesis; the start time is the 22nd field, the 20th after the name.
    const int nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    if (fields.size() < 20)
        return -1;
    bool ok = false;
    const qint64 ticks = fields.at(19).toLongLong(&ok);
    return ok && ticks >= 0 ? ticks : -1;
}

qint64 processAgeMs()
{
    Report &r = report();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.startMs < 0 ? 0 : bootClockMs() - r.startMs;
}

} // namespace startup_report

void startupReportFromEnvironment()
{
    const QByteArray file = qgetenv("HALVANEKAL_STARTUP_REPORT");
    qunsetenv("HALVANEKAL_STARTUP_REPORT");
    Report &r = report();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.fd >= 0) {
        ::close(r.fd);
        r.fd = -1;
    }
    if (file.isEmpty())
        return;
    r.fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (r.fd < 0) {
        qWarning("start-up report not written: cannot open %s", file.constData());
        return;
    }
    r.startMs = processStartMs();
    if (r.startMs < 0)
        r.startMs = bootClockMs();
}

bool startupReportActive()
{
    Report &r = report();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.fd >= 0;
}

void startupMilestone(const char *name, const QString &detail)
{
    Report &r = report();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.fd < 0)
        return;
    QByteArray line = QByteArray::number(bootClockMs() - r.startMs) + ' ' + QByteArray(name);
    if (!detail.isEmpty()) {
        QByteArray text = detail.toUtf8();
        text.replace('\n', ' ').replace('\r', ' ');
        line += ' ' + text;
    }
    line += '\n';
    // One write per line with O_APPEND: lines of several threads never interleave.
    if (::write(r.fd, line.constData(), size_t(line.size())) != line.size())
        qWarning("start-up report: a milestone was not written");
}

void startupMilestoneWhenPainted(QWidget *window, const char *name, std::function<void()> then)
{
    if (window == nullptr || !startupReportActive())
        return;
    (new PaintWatch(window, name, std::move(then)))->attach();
}

void startupMilestoneWhenFundsShown(QWidget *window)
{
    if (window == nullptr || qApp == nullptr || !startupReportActive())
        return;
    qApp->installEventFilter(new FundsWatch(window));
}
