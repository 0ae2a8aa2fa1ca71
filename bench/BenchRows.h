#pragma once

// What the benchmarks of big tables share: the delay from an update of a row to the paint that shows it, and the
// watch of the threads behind the view, whose backlog outlasts the updates when they cannot keep up.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPaintEvent>
#include <QString>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vexbench {

inline qint64 steadyNs()
{
    return qint64(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Follows updates of rows, named by the text of one column, to the paints of the view that show them: an update
// that sets a row's value column to `value` (rising per row) is on the screen once a paint of the view covers that
// row's cell and the cell holds `value` or more. Updates of rows off the screen are not followed.
class RowPaintDelays : public QObject
{
public:
    RowPaintDelays(QAbstractItemView *view, const QString &keyHeader, const QString &valueHeader)
        : m_view(view)
    {
        const QAbstractItemModel *model = view->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString header = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            m_keyColumn = header == keyHeader ? c : m_keyColumn;
            m_valueColumn = header == valueHeader ? c : m_valueColumn;
        }
        view->viewport()->installEventFilter(this);
    }
    ~RowPaintDelays() override { m_view->viewport()->removeEventFilter(this); }
    RowPaintDelays(const RowPaintDelays &) = delete;
    RowPaintDelays &operator=(const RowPaintDelays &) = delete;

    bool found() const { return m_keyColumn >= 0 && m_valueColumn >= 0; }

    // The keys of the rows on the screen now.
    QStringList shownKeys() const
    {
        QStringList keys;
        const QAbstractItemModel *model = m_view->model();
        const int first = std::max(0, m_view->indexAt(QPoint(1, 1)).row());
        for (int r = first; r < model->rowCount(); ++r) {
            const QModelIndex key = model->index(r, m_keyColumn);
            if (m_view->visualRect(key).top() >= m_view->viewport()->height())
                break;
            keys << model->data(key).toString();
        }
        return keys;
    }

    // From any thread, as the update leaves for the view.
    void sent(const QString &key, double value)
    {
        const qint64 now = steadyNs();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending[key].push_back({ value, now });
    }

    std::vector<double> delaysUs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delaysUs;
    }
    // When each painted update was sent (steadyNs), in the order of delaysUs().
    std::vector<qint64> paintedSentNs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_paintedSentNs;
    }
    std::size_t unpainted() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t n = 0;
        for (const auto &row : m_pending)
            n += row.second.size();
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.clear();
        m_delaysUs.clear();
        m_paintedSentNs.clear();
    }
    // Runs the event loop until every followed update is painted, at most `capMs`: the threads behind a view may
    // go quiet before the view's last batch (which a hub or a timer holds back) reaches the screen.
    template <class RunLoop> void waitPainted(int capMs, RunLoop runLoop) const
    {
        const qint64 capNs = steadyNs() + qint64(capMs) * 1000000;
        while (unpainted() > 0 && steadyNs() < capNs)
            runLoop(20);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !found())
            return false;
        const qint64 now = steadyNs();
        const QRegion region = static_cast<QPaintEvent *>(event)->region();
        const QAbstractItemModel *model = m_view->model();
        const int first = std::max(0, m_view->indexAt(QPoint(1, 1)).row());
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int r = first; r < model->rowCount(); ++r) {
            const QModelIndex valueCell = model->index(r, m_valueColumn);
            const QRect cell = m_view->visualRect(valueCell);
            if (cell.top() >= m_view->viewport()->height())
                break;
            if (!region.intersects(cell))
                continue;
            const auto row = m_pending.find(model->data(model->index(r, m_keyColumn)).toString());
            if (row == m_pending.end())
                continue;
            QString text = model->data(valueCell).toString();
            text.remove(QLatin1Char(','));
            const double shown = text.toDouble();
            auto &updates = row->second;
            std::size_t done = 0;
            while (done < updates.size() && updates[done].value <= shown) {
                m_delaysUs.push_back(double(now - updates[done].sentNs) / 1000.0);
                m_paintedSentNs.push_back(updates[done].sentNs);
                ++done;
            }
            updates.erase(updates.begin(), updates.begin() + std::ptrdiff_t(done));
        }
        return false;
    }

private:
    struct Update
    {
        double value;
        qint64 sentNs;
    };
    QAbstractItemView *m_view;
    int m_keyColumn = -1;
    int m_valueColumn = -1;
    mutable std::mutex m_mutex;
    std::map<QString, std::vector<Update>> m_pending;
    std::vector<double> m_delaysUs;
    std::vector<qint64> m_paintedSentNs;
};

// The order updates the order-view benchmarks send: update n changes order `index` (numbered `firstNumber` +
// index) to `status` with `filled` done. Every tenth fills a little more of an order on the screen at `rows`,
// whose paint the delays follow; the others keep off those orders, so that the followed values only rise. One
// thread calls next().
class OnScreenOrderUpdates
{
public:
    struct Update
    {
        int index;
        double filled;
        int status;
    };

    OnScreenOrderUpdates(RowPaintDelays &rows, int orders, int firstNumber)
        : m_rows(rows)
        , m_orders(orders)
        , m_firstNumber(firstNumber)
    {
        for (const QString &number : rows.shownKeys())
            m_onScreen.push_back(number.toInt() - firstNumber);
        m_filled.assign(m_onScreen.size(), 0);
    }

    bool empty() const { return m_onScreen.empty(); }

    Update next(int n)
    {
        Update update { (n * 7919) % m_orders, double(n % 1000), n % 2 ? 7 : 2 };
        if (n % 10 == 0) {
            const std::size_t k = std::size_t(n / 10) % m_onScreen.size();
            update = { m_onScreen[k], double(++m_filled[k]), 7 };
            m_rows.sent(QString::number(m_firstNumber + update.index), update.filled);
        } else if (std::find(m_onScreen.begin(), m_onScreen.end(), update.index) != m_onScreen.end()) {
            update.index = (update.index + m_orders / 2) % m_orders;
        }
        return update;
    }

private:
    RowPaintDelays &m_rows;
    int m_orders;
    int m_firstNumber;
    std::vector<int> m_onScreen;
    std::vector<int> m_filled;
};

// The processor time of the process's threads other than the GUI thread, the watch itself and threads named
// "bench-..." (the benchmark's own pushers), sampled every 10 ms from /proc: the workers behind a view.
class WorkerWatch
{
public:
    WorkerWatch()
        : m_guiTid(int(syscall(SYS_gettid)))
    {
        m_thread = std::thread([this] {
            m_ownTid = int(syscall(SYS_gettid));
            while (!m_stop.load()) {
                const qint64 cpu = workersCpuNs();
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_samples.push_back({ steadyNs(), cpu });
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~WorkerWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    WorkerWatch(const WorkerWatch &) = delete;
    WorkerWatch &operator=(const WorkerWatch &) = delete;

    // The workers' processor time between two moments (steadyNs), from the samples nearest to them.
    qint64 cpuBetween(qint64 fromNs, qint64 toNs) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return at(toNs) - at(fromNs);
    }

    // Waits (running the event loop) until the workers used under a tenth of a processor for 200 ms, at most
    // `capMs`; the time from `fromNs` to the start of that quiet spell, or -1 when the cap came first.
    template <class RunLoop> qint64 idleAfterNs(qint64 fromNs, int capMs, RunLoop runLoop) const
    {
        const qint64 capNs = fromNs + qint64(capMs) * 1000000;
        for (;;) {
            runLoop(50);
            const qint64 now = steadyNs();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The first 200 ms window after fromNs with under 20 ms of work.
                for (qint64 start = fromNs; start + 200000000 <= now; start += 10000000) {
                    if (at(start + 200000000) - at(start) < 20000000)
                        return start - fromNs;
                }
            }
            if (now > capNs)
                return -1;
        }
    }

private:
    struct Sample
    {
        qint64 atNs;
        qint64 cpuNs;
    };
    // Under m_mutex: the cumulated time of the last sample at or before `t`.
    qint64 at(qint64 t) const
    {
        auto it = std::upper_bound(
            m_samples.begin(), m_samples.end(), t, [](qint64 v, const Sample &s) { return v < s.atNs; });
        return it == m_samples.begin() ? (m_samples.empty() ? 0 : m_samples.front().cpuNs) : std::prev(it)->cpuNs;
    }
    qint64 workersCpuNs() const
    {
        qint64 total = 0;
        const QStringList tids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &tid : tids) {
            const int id = tid.toInt();
            if (id == m_guiTid || id == m_ownTid)
                continue;
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("bench-"))
                continue;
            QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
            if (stat.open(QIODevice::ReadOnly))
                total += stat.readAll().split(' ').value(0).toLongLong(); // nanoseconds on a processor
        }
        return total;
    }

    int m_guiTid;
    std::atomic<int> m_ownTid { 0 };
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
    std::thread m_thread;
};

} // namespace vexbench
