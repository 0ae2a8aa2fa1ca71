// The account data download measured on its real threads and files.
//
// Order updates to journal lines: 20 accounts receive order updates at the rate of 50,000 in five minutes (about
// 167 a second), each a new order, handed over as the bus thread does (onOrderStatusUpdated); a tail on the download
// directory (inotify) reads every line as it lands and takes the delay from the hand-over to the line on disk.
// The run lasts VEX_DOWNLOAD_BENCH_SECONDS (default 20; 300 for the whole five minutes). CPU is the process's, as a
// share of one core, feeding and tailing included.
//
// Resume start-up: the day's order, execution and algo status files of 100,000 lines each read back by init.
//
// Idle: the service with its writer thread, its five timers and its worker thread, one account selected for every
// kind, no update arriving.

#include "BenchLatency.h"

#include <FileOrderVocabulary.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <VexBusinessData.h>
#include <download/DownloadFileState.h>
#include <download/FileDownloadService.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace filebasket;
using Clock = std::chrono::steady_clock;

namespace {

// Taking the member by array reference lets a record's fixed-size text field be passed by name
// alone; a plain char pointer would not compile here. The length comes from the byte array, so
// nothing has to be measured again.
template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

// CPU seconds summed over all threads of the process, so the difference of two calls can exceed
// the wall time between them when several threads are busy.
double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Pads the index to four digits: 3 gives "10880003". The feeder, the account selection and the
// seeded store all build ids here, so they match.
QString account(int i)
{
    return QStringLiteral("1088%1").arg(i, 4, 10, QLatin1Char('0'));
}

void seedAccounts(int count)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    // The benchmarks share one process and one store, so each starts by clearing it: the
    // single-account runs must not inherit the 20 accounts seeded earlier.
    store->ClearAll();
    for (int i = 0; i < count; ++i) {
        TSFundAccountField record {};
        setText(record.FundAccount, account(i).toLatin1());
        setText(record.AssetProp, "0");
        store->AddFundAccount(record);
    }
}

// Reads every line appended to the directory's files and reports the order id of each.
class Tail
{
public:
    explicit Tail(const QString &dir)
        : m_dir(dir)
    {
        // Non-blocking matters: poll() drains the queue with repeated reads, and on a blocking
        // descriptor the read after the last event would hang.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_MODIFY | IN_CREATE);
    }
    ~Tail() { ::close(m_fd); }

    // Waits up to `ms` for changes and hands the order id (column 15) of each new line to `seen`.
    template <typename Seen> void poll(int ms, Seen seen)
    {
        pollfd p { m_fd, POLLIN, 0 };
        if (::poll(&p, 1, ms) <= 0)
            return;
        char buffer[64 * 1024];
        // The events serve only as a wake-up; their content is dropped and every file is checked
        // below. Draining comes before reading the files, so a line that lands in between leaves
        // its event queued and wakes the next call.
        while (::read(m_fd, buffer, sizeof buffer) > 0) { }
        // One time stands for the whole batch and is taken before the files are opened, so the
        // tail's own reading and parsing are not counted as delay.
        const auto now = Clock::now();
        for (const QString &name : QDir(m_dir).entryList(QDir::Files)) {
            QFile file(m_dir + QLatin1Char('/') + name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // A file seen for the first time gets offset 0, so lines written before the watch
            // existed are still picked up on the first wake-up.
            qint64 &offset = m_offsets[name];
            file.seek(offset);
            QByteArray data = file.readAll();
            const int end = data.lastIndexOf('\n');
            if (end < 0)
                continue;
            // Only whole lines are consumed. If the file ends in "...\n1088", those last four
            // bytes stay beyond the offset and are read again once their newline has arrived.
            data.truncate(end + 1);
            offset += data.size();
            for (const QByteArray &line : data.split('\n')) {
                const QList<QByteArray> fields = line.split(',');
                // The order id is E followed by the feeder's number, so "E42" reports 42. The
                // empty piece that split leaves after the final newline has one field and is
                // skipped here.
                if (fields.size() > 14 && fields[14].startsWith('E'))
                    seen(fields[14].mid(1).toInt(), now);
            }
        }
    }

private:
    QString m_dir;
    int m_fd = -1;
    std::map<QString, qint64> m_offsets;
};

void BM_OrderUpdatesToJournalLines(benchmark::State &state)
{
    constexpr int kAccounts = 20;
    const int seconds = qEnvironmentVariableIsSet("VEX_DOWNLOAD_BENCH_SECONDS")
        ? qEnvironmentVariableIntValue("VEX_DOWNLOAD_BENCH_SECONDS")
        : 20;
    // Keeps the rate fixed whatever the duration: 20 seconds give 50000 * 20 / 300 = 3333 updates.
    const int updates = 50000 * seconds / 300;
    for (auto _ : state) {
        seedAccounts(kAccounts);
        QTemporaryDir dir;
        // Declared before the service, which holds a pointer to it, so that it is destroyed after
        // the service. The same holds for the directory.
        DownloadFileState resume;
        FileDownloadService::Options options;
        options.state = &resume;
        options.startTimers = false;
        FileDownloadService service(options);
        service.setDownloadDir(dir.path());
        service.setOrderExcutionRefreshTime(10);
        AccountOptions selected;
        for (int i = 0; i < kAccounts; ++i) {
            FundAccountOptionData o;
            o.bOrder = true;
            selected.insert(account(i), o);
        }
        service.onAccountOptionChanged(selected);
        Tail tail(dir.path());
        // Let the initial write make the files before the clock starts.
        for (int i = 0; i < 20; ++i)
            tail.poll(20, [](int, Clock::time_point) {});

        // The braces still select the size constructor, because a time_point does not convert
        // implicitly from an integer.
        std::vector<Clock::time_point> sent { std::size_t(updates) };
        std::vector<double> delays;
        delays.reserve(std::size_t(updates));
        std::atomic<int> handed { 0 };
        const double cpu0 = processCpuSeconds();
        const auto start = Clock::now();
        // Sends the updates from a thread of its own, so that reading the files never holds back
        // the schedule.
        std::thread feeder([&] {
            VexBusinessData *store = VexBusinessData::GetInstance();
            const auto step = std::chrono::microseconds(seconds * 1000000LL / updates);
            for (int n = 0; n < updates; ++n) {
                // Each wake-up is computed from the common start, not from the previous one, so a
                // slow hand-over does not shift the later ones. For 20 seconds the step is 6000
                // microseconds.
                std::this_thread::sleep_until(start + step * n);
                const QString acc = account(n % kAccounts);
                TSEntrustEntityField o {};
                setText(o.custId, acc.toLatin1());
                setText(o.entrustNo, "E" + QByteArray::number(n));
                setText(o.securityCode, "600000");
                o.marketCode = TSMarketCode_XSHG;
                o.entrustQuantity = 100;
                o.entrustPrice = 10.5;
                o.ordStatus = TSOrderStatusEnum(2);
                // The order is stored before its notice goes out, since the notice carries only
                // keys and no price or quantity.
                store->AddKalOrder(o);
                sent[std::size_t(n)] = Clock::now();
                // Published after sent[n] is written and before the service is told. The reader's
                // acquire load therefore sees the time stamp, and a line can't turn up before its
                // number counts as handed over.
                handed.store(n + 1, std::memory_order_release);
                service.onOrderStatusUpdated({ { KEY_FUND_ACCOUNT, acc },
                    { KEY_ENTRUST_NO, QStringLiteral("E%1").arg(n) }, { KEY_ASSET_PROP, QStringLiteral("0") } });
            }
        });
        // Ten seconds of grace after the last update; if lines are still missing then, the run
        // ends and "lines" stays below "updates".
        const auto deadline = start + std::chrono::seconds(seconds + 10);
        while (int(delays.size()) < updates && Clock::now() < deadline) {
            tail.poll(100, [&](int n, Clock::time_point at) {
                if (n >= 0 && n < handed.load(std::memory_order_acquire))
                    delays.push_back(std::chrono::duration<double, std::micro>(at - sent[std::size_t(n)]).count());
            });
        }
        // The feeder uses this scope's locals by reference, so it must finish before the service
        // is shut down.
        feeder.join();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = processCpuSeconds() - cpu0;
        state.counters["lines"] = double(delays.size());
        state.counters["updates"] = double(updates);
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
        vexbench::setLatencyCounters(state, delays);
        service.shutdown();
    }
}
// One iteration, because its length is already set by the chosen number of seconds.
BENCHMARK(BM_OrderUpdatesToJournalLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ResumeStartup100kLines(benchmark::State &state)
{
    seedAccounts(1);
    QTemporaryDir dir;
    const QString acc = account(0);
    const QString day = QDate::currentDate().toString(FMT_DAY);
    QByteArray orders = HEADER_ORDER.toUtf8();
    QByteArray deals = HEADER_EXECUTION.toUtf8();
    QByteArray algos = HEADER_ALGO_STATUS.toUtf8();
    for (int n = 0; n < 100000; ++n) {
        const QByteArray id = QByteArray::number(n);
        // The id sits in column 15, as in the lines the tail reads. The deal line below refers to
        // the same order and adds its own id, D plus the number.
        orders += acc.toLatin1() + "," + acc.toLatin1() + ",A100000001,600000,101,2,100,1,93000000,2,0,100,10.5,10.5,E"
            + id + ",,F,1\n";
        deals += acc.toLatin1() + "," + acc.toLatin1() + ",A100000001,600000,101,E" + id
            + ",2,F,10.500,100,0,100,93000000,D" + id + ",10.500,100.000,1050.000,1,1\n";
        algos += id + "," + acc.toLatin1() + "," + acc.toLatin1() + ",VWAP,t,8,600000,101,1,2,100.000,100.000,0.000,,,"
            + "10.500,0\n";
    }
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        // The file is closed when the lambda returns, so all bytes are handed over before init
        // reads them.
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    write(FILE_ORDER.arg(acc, day), orders);
    write(FILE_EXECUTION.arg(acc, day), deals);
    write(FILE_ALGO_STATUS.arg(day), algos);
    for (auto _ : state) {
        // A new state in each iteration, so every pass loads all three files from nothing.
        DownloadFileState resume;
        resume.init(dir.path(), { acc });
        // D99999 is the last deal generated; using the answer keeps the compiler from discarding
        // the look-up.
        benchmark::DoNotOptimize(resume.hasDeal(acc, QStringLiteral("D99999")));
    }
}
BENCHMARK(BM_ResumeStartup100kLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_IdleServiceCpu(benchmark::State &state)
{
    seedAccounts(1);
    QTemporaryDir dir;
    DownloadFileState resume;
    FileDownloadService::Options options;
    options.state = &resume;
    FileDownloadService service(options);
    DownloadServiceThread worker(&service);
    service.setDownloadDir(dir.path());
    FundAccountOptionData all;
    all.bFund = all.bPosition = all.bOrder = all.bExecution = all.bAlgoStatus = all.bContract = all.bQuota = true;
    // Queued, so the slot runs in the thread the service belongs to. The extra parentheses stop
    // the macro from splitting the braced value at its comma.
    QMetaObject::invokeMethod(&service, "onAccountOptionChanged", Qt::QueuedConnection,
        Q_ARG(filebasket::AccountOptions, (AccountOptions { { account(0), all } })));
    // Half a second for the selection and its first writes, kept out of the idle figure.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    double busy = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        const auto start = Clock::now();
        // An event loop rather than a sleep, so this thread still handles its own events while it
        // waits. 0.03 CPU seconds in 3 seconds would read as 1 percent.
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        busy += processCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["cpu_percent_of_a_core"] = wall > 0 ? 100.0 * busy / wall : 0;
}
BENCHMARK(BM_IdleServiceCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the event loops and timers of the idle benchmark are used.
    QCoreApplication app(argc, argv);
    // Debug and info output is switched off so that logging does not add to the CPU and delay
    // figures.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
