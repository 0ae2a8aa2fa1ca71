// The file upload page's full reload of its two statistics tables, as the page runs it every three seconds: the
// statistics store copied into the file and account models and the tables repainted, with 2,000 request files
// over 100 fund accounts (ten lines each, half of them answered). Measured on the GUI thread with the page shown:
// the reload's own time up to the repainted file table (the iteration time), and the longest time the thread
// could not serve a 1 ms heartbeat around it (longest_stall_ms over the iterations; the goal is under a frame of
// 16 ms). Between reloads either 20 lines of shown files are answered, or a new file arrives.

#include "BenchGui.h"

#include <RecordText.h>
#include <VexBusinessData.h>
#include <upload/FileOrderPipeline.h>
#include <upload/FileProcessForm.h>
#include <upload/FileStatisticStore.h>
#include <upload/StatisticsModels.h>

#include <QApplication>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <vector>

using namespace filebasket;

namespace {

constexpr int kFiles = 2000;
constexpr int kAccounts = 100;
constexpr int kLinesPerFile = 10;

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

QString accountOf(int n)
{
    return QString::number(10880000 + n % kAccounts);
}

// Adds one file of ten lines of an account and answers half of them; returns the ids of the other half.
QStringList addFile(FileStatisticStore &store, int f, int &seq)
{
    std::vector<FileRequestRecord> lines(kLinesPerFile);
    QList<FileRequestRecord *> records;
    const QByteArray account = accountOf(f).toLatin1();
    for (FileRequestRecord &r : lines) {
        std::memset(&r, 0, sizeof r);
        r.kind = FileKindOrder;
        setText(r.payload.entrust.requestParams.fundAccount, account);
        setText(r.payload.entrust.requestParams.clientSeqId, QByteArray::number(seq++));
        setText(r.payload.entrust.securityCode, "600036");
        r.payload.entrust.entrustQuantity = 100;
        records << &r;
    }
    store.AddOrderFile(QStringLiteral("order_bench_20261219%1").arg(f, 9, 10, QLatin1Char('0')), records);
    QStringList pending;
    for (int l = 0; l < kLinesPerFile; ++l) {
        const QString id = QString::number(seq - kLinesPerFile + l);
        if (l < kLinesPerFile / 2)
            store.OrderProcessed(0, QString::fromLatin1(account), id, FileKindOrder);
        else
            pending << id;
    }
    return pending;
}

QStringList fill(FileStatisticStore &store, int &seq)
{
    for (int a = 0; a < kAccounts; ++a) {
        TSFundAccountField record {};
        setText(record.FundAccount, accountOf(a).toLatin1());
        setText(record.AssetProp, a % 10 == 0 ? "7" : "0");
        VexBusinessData::GetInstance()->AddFundAccount(record);
    }
    QStringList pending;
    for (int f = 0; f < kFiles; ++f)
        pending += addFile(store, f, seq);
    return pending;
}

struct Page
{
    FileStatisticStore store;
    std::unique_ptr<FileProcessForm> form;
    int seq = 1;
    int files = kFiles;
    QStringList pending;

    Page()
    {
        pending = fill(store, seq);
        FileProcessForm::Parts parts;
        parts.store = &store;
        form = std::make_unique<FileProcessForm>(nullptr, parts);
        form->resize(1600, 1000);
        form->show();
        vexbench::runLoop(200);
    }
};

// Made by the first benchmark, gone before the application object.
std::unique_ptr<Page> g_page;

Page &page()
{
    if (!g_page)
        g_page = std::make_unique<Page>();
    return *g_page;
}

// One reload as the page runs it: `newFile` adds a file before it (the file table is then rebuilt), else 20 lines
// of files already shown are answered in between (their rows change in place).
void reloadStall(benchmark::State &state, bool newFile)
{
    Page &p = page();
    double longest = 0;
    qint64 callNs = 0;
    for (auto _ : state) {
        if (newFile) {
            p.pending += addFile(p.store, p.files++, p.seq);
        } else {
            for (int i = 0; i < 20 && !p.pending.isEmpty(); ++i) {
                const QString id = p.pending.takeLast(); // lines of the newest files, shown at the top
                p.store.OrderProcessed(0, accountOf((id.toInt() - 1) / kLinesPerFile), id, FileKindOrder);
            }
        }
        vexbench::StallProbe probe;
        probe.start();
        vexbench::runLoop(30);
        QElapsedTimer reload;
        reload.start();
        p.form->onRefreshDir();
        callNs += reload.nsecsElapsed();
        p.form->fileTable()->viewport()->repaint();
        const qint64 reloadNs = reload.nsecsElapsed();
        vexbench::runLoop(60);
        probe.stop();
        state.SetIterationTime(double(reloadNs) / 1e9);
        longest = std::max(longest, double(probe.longestNs) / 1e6);
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["reload_call_ms"] = double(callNs) / 1e6 / double(state.iterations());
    state.counters["rows"] = p.form->fileModel()->rowCount();
}

void BM_FullReloadStall(benchmark::State &state)
{
    reloadStall(state, false);
}
BENCHMARK(BM_FullReloadStall)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FullReloadStallNewFile(benchmark::State &state)
{
    reloadStall(state, true);
}
BENCHMARK(BM_FullReloadStallNewFile)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The parts of one reload: the store's copies alone, without the models and the tables.
void BM_StoreCopies(benchmark::State &state)
{
    Page &p = page();
    for (auto _ : state) {
        QList<FileStatistic> files;
        p.store.AllFileStatistics(files);
        QList<AccountStatisticRow> accounts;
        p.store.AllAccountStatistics(accounts);
        benchmark::DoNotOptimize(files.size() + accounts.size());
    }
}
BENCHMARK(BM_StoreCopies)->Unit(benchmark::kMillisecond);

// The store's copies put into models that no table shows.
void BM_ModelsWithoutTables(benchmark::State &state)
{
    Page &p = page();
    ProcessResultModel files;
    BillStatisticsModel accounts;
    for (auto _ : state) {
        QList<FileStatistic> fileRows;
        p.store.AllFileStatistics(fileRows);
        files.setRows(fileRows);
        QList<AccountStatisticRow> accountRows;
        p.store.AllAccountStatistics(accountRows);
        accounts.setRows(accountRows);
    }
}
BENCHMARK(BM_ModelsWithoutTables)->Unit(benchmark::kMillisecond);

// The page's reload call alone, nothing changed in the store and no repaint.
void BM_ReloadCallOnly(benchmark::State &state)
{
    Page &p = page();
    for (auto _ : state)
        p.form->onRefreshDir();
}
BENCHMARK(BM_ReloadCallOnly)->Unit(benchmark::kMillisecond);

// One repaint of the shown file table, nothing reloaded.
void BM_RepaintOnly(benchmark::State &state)
{
    Page &p = page();
    for (auto _ : state)
        p.form->fileTable()->viewport()->repaint();
}
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    const int status = vexbench::runSpecified(argc, argv);
    g_page.reset();
    return status;
}
