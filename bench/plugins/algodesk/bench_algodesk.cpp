// The basket rows editor under load. A basket of 1,000 rows on the screen follows 1,000 quotes a second, each
// stored and announced on the desk's hub from another thread as the bus endpoint does (a figure of the page's own
// work on purpose: from the hub's signal to the repainted rows, which must repaint): the GUI thread's CPU time per
// quote (goal: under 20 µs). And loading an instance file of 5,000 lines into the shown table, from the file
// to the rows on the screen (goal: under 2 s).

#include "BenchGui.h"

#include <AlgodeskControllor.h>
#include <AlgodeskSignalCenter.h>
#include <ClientConfig.h>
#include <HVTableView.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <RecordText.h>
#include <VexBusinessData.h>
#include <entry/InstanceTradeOperatorWidget.h>
#include <entry/OperatorDetailModel.h>
#include <tasks/AlgoTaskManageModel.h>
#include <tasks/InstanceTradeManagerWidget.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int kSecurities = 5000;
QTemporaryDir *g_dir = nullptr;

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

QByteArray code(int i)
{
    return QByteArray::number(600000 + i);
}

QString key(int i)
{
    return QString::fromLatin1(code(i)) + QStringLiteral(".101");
}

void putQuote(int i, double last)
{
    VexStockQuote quote;
    quote.DataLevel = 2;
    quote.StockRecord.LastPx = last;
    quote.StockRecord.PreClosePx = 10.0;
    quote.StockRecord.UpperLimit = 11.0;
    quote.StockRecord.LowerLimit = 9.0;
    VexBusinessData::GetInstance()->UpdateStockQuote(key(i), quote);
}

void setUpStore()
{
    QList<TSMdcSecurityInfoField> list;
    for (int i = 0; i < kSecurities; ++i) {
        TSMdcSecurityInfoField info {};
        setText(info.StockCode, code(i));
        info.MarketCode = TSMarketCodeEnum(101);
        info.SecurityType = 2;
        setText(info.StockName, "证券" + QByteArray::number(i));
        list << info;
        putQuote(i, 10.0 + (i % 50) / 100.0);
    }
    VexBusinessData::GetInstance()->AddSecurityInfo(list);
}

QString writeInstanceFile(int lines)
{
    QByteArray bytes = "证券代码,市场,数量,方向,限价\n";
    for (int i = 0; i < lines; ++i)
        bytes += code(i) + ",101," + QByteArray::number(100 * (1 + i % 20)) + ",1," + (i % 3 ? "" : "10.05") + "\n";
    const QString path = g_dir->filePath(QStringLiteral("instance%1.csv").arg(lines));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

void BM_BasketFollowsQuotes(benchmark::State &state)
{
    const int rows = int(state.range(0));
    algodesk::InstanceTradeOperatorWidget page;
    page.resize(1400, 800);
    page.show();
    QList<algodesk::SubjectInfoTrade> subjects;
    QStringList keys;
    for (int i = 0; i < rows; ++i) {
        algodesk::SubjectInfoTrade row;
        algodesk::SubjectInfoTrade::setText(row.securityCode, sizeof(row.securityCode), code(i));
        row.market = 101;
        row.basketQuantity = 1000;
        row.weight = 1;
        subjects << row;
        keys << key(i);
    }
    page.slotPortfolioDetailsChanged(keys, QVariant::fromValue(subjects));
    vexbench::runLoop(300);
    // The quotes of the rows on the screen must repaint them, or the CPU time is that of work nobody sees.
    int paints = 0;
    vexbench::PaintWatch watch([&paints](QObject *) { ++paints; });
    QWidget *rowsOnScreen = page.tableView()->viewport();
    rowsOnScreen->installEventFilter(&watch);
    const int quotes = rows; // one a second for each row in turn: 1,000 a second for one second per round
    for (auto _ : state) {
        // The same second of event loop without quotes: what the loop itself costs is not the quotes' time.
        qint64 cpu = vexbench::threadCpuNs();
        vexbench::pacedPushes(state, quotes, 1000, [](int) {});
        const qint64 idleNs = vexbench::threadCpuNs() - cpu;
        paints = 0;
        cpu = vexbench::threadCpuNs();
        vexbench::pacedPushes(state, quotes, 1000, [rows](int n) {
            const int i = n % rows;
            putQuote(i, 10.0 + ((n * 7) % 100) / 100.0);
            QVariantMap data;
            data.insert(QStringLiteral("10004"), key(i));
            emit algodesk::AlgodeskSignalCenter::GetInstance()->signalQuoteUpdated(data);
        });
        const qint64 busyNs = vexbench::threadCpuNs() - cpu;
        state.counters["gui_us_per_quote"] = double(busyNs - idleNs) / 1000.0 / quotes;
        state.counters["idle_loop_ms"] = double(idleNs) / 1e6;
        state.counters["table_repaints"] = paints;
        if (paints == 0)
            state.SkipWithError("no row was repainted");
    }
    rowsOnScreen->removeEventFilter(&watch);
}
BENCHMARK(BM_BasketFollowsQuotes)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LoadInstanceFile(benchmark::State &state)
{
    const QString path = writeInstanceFile(int(state.range(0)));
    algodesk::InstanceTradeOperatorWidget page;
    page.resize(1400, 800);
    page.show();
    vexbench::runLoop(100);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const algodesk::InstanceFileReport report = page.loadInstanceFile(path);
        page.repaint();
        state.counters["load_ms"] = double(clock.nsecsElapsed()) / 1e6;
        if (report.taken != state.range(0)) {
            state.SkipWithError("not every line was taken");
            return;
        }
    }
}
BENCHMARK(BM_LoadInstanceFile)->Arg(kSecurities)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// 20 accounts with 5,000 algo tasks each in the task manager: how long one update takes from its announcement on
// the bus (a new task and a fill of another, stored as the business logic stores pushes before it announces them)
// through the desk's endpoint, the model's worker and the queued hand-over to the first paint of the rows after the
// model took it, unforced (update_to_screen_ms), the longest hold
// of the command lock (what the bus thread may wait), and the GUI thread's longest stall while the update is taken
// and painted, measured as the longest gap between two turns of its event loop (goal: under 16 ms).
void BM_TaskManager20x5000(benchmark::State &state)
{
    static bool filled = false;
    auto taskOf = [](int a, int n) {
        TSAlgoTaskEntityField t {};
        setText(t.fundAccount, "1088" + QByteArray::number(1000 + a));
        setText(t.custId, "1088" + QByteArray::number(1000 + a));
        setText(t.securityCode, code(n % kSecurities));
        setText(t.strategyName, "TWAP");
        setText(t.entrustTime, QByteArray::number(93000000 + n * 10));
        t.marketCode = TSMarketCodeEnum(101);
        t.side = TSSideEnum(1);
        t.algoTaskNo = a * 100000 + n + 1;
        t.taskStatus = TSAlgoTaskStatusEnum(n % 3 == 0 ? 8 : 2);
        t.entrustQuantity = 1000;
        return t;
    };
    if (!filled) {
        filled = true;
        QList<TSFundAccountField> accounts;
        for (int a = 0; a < 20; ++a) {
            TSFundAccountField f {};
            setText(f.FundAccount, "1088" + QByteArray::number(1000 + a));
            setText(f.AssetProp, "0");
            accounts << f;
        }
        VexBusinessData::GetInstance()->AddFundAccounts(accounts);
        for (int a = 0; a < 20; ++a) {
            for (int n = 0; n < 5000; ++n)
                VexBusinessData::GetInstance()->AddKalAlgTask(taskOf(a, n));
        }
    }
    // The desk's bus endpoint, as the desk registers it.
    algodesk::AlgodeskControllor endpoint(QStringLiteral("Algodesk"), nullptr);
    algodesk::InstanceTradeManagerWidget view;
    view.resize(1600, 800);
    view.show();
    algodesk::AlgoTaskManageModel *model = view.model();
    // The task table: the widest item view shown (the filter's combo boxes have views of their own).
    QWidget *rows = nullptr;
    for (QAbstractItemView *v : view.findChildren<QAbstractItemView *>())
        if (v->isVisible() && (!rows || v->viewport()->width() > rows->width()))
            rows = v->viewport();
    if (!rows) {
        state.SkipWithError("no task table");
        return;
    }
    // The view's own first rebuild and filter settle first.
    vexbench::runLoop(3000);
    double updateMs = 0;
    double stallMs = 0;
    int rounds = 0;
    static int next = 5000;
    for (auto _ : state) {
        // A new task of one account and a fill of another's running task, stored as the business logic stores pushes.
        const TSAlgoTaskEntityField added = taskOf(rounds % 20, next++);
        VexBusinessData::GetInstance()->AddKalAlgTask(added);
        TSAlgoTaskEntityField fill = taskOf((rounds + 7) % 20, 3 * rounds + 1);
        fill.cumQty = 100.0 * (rounds + 1);
        VexBusinessData::GetInstance()->AddKalAlgTask(fill);
        QEventLoop loop;
        QElapsedTimer clock;
        QElapsedTimer gap;
        double longestGap = 0;
        bool updated = false;
        bool painted = false;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longestGap = std::max(longestGap, double(gap.nsecsElapsed()) / 1e6);
            gap.restart();
        });
        QObject::connect(model, &algodesk::AlgoTaskManageModel::signalCheckMapUpdate, &loop, [&] { updated = true; });
        // The first paint of the rows after the model took the update puts it on the screen.
        vexbench::PaintWatch watch([&](QObject *) {
            if (!updated || painted)
                return;
            painted = true;
            updateMs += double(clock.nsecsElapsed()) / 1e6;
            // The turn that took the update and painted it ends here.
            longestGap = std::max(longestGap, double(gap.nsecsElapsed()) / 1e6);
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        rows->installEventFilter(&watch);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        clock.start();
        gap.start();
        tick.start();
        // One announcement per stored task, as the business logic posts them; the bus's dispatcher thread hands
        // them to the desk's endpoint, whose hub signal reaches the model's worker, whose result is queued to the
        // GUI thread.
        for (const TSAlgoTaskEntityField *task : std::initializer_list<const TSAlgoTaskEntityField *> { &added, &fill })
            MsgCenter::GetInstance()->AddEvent(QString::fromLatin1(task->fundAccount), EVT_ALGO_TASK_UPDATED,
                QVariantMap { { KEY_FUND_ACCOUNT, QString::fromLatin1(task->fundAccount) },
                    { KEY_ALGO_TASK_NO, task->algoTaskNo }, { KEY_MSG_TYPE, EVT_ALGO_TASK_UPDATED } });
        loop.exec();
        rows->removeEventFilter(&watch);
        if (!painted) {
            state.SkipWithError("the update was not painted");
            break;
        }
        stallMs = std::max(stallMs, longestGap);
        ++rounds;
        vexbench::runLoop(300);
    }
    state.counters["rows"] = model->rowCount();
    state.counters["update_to_screen_ms"] = updateMs / std::max(rounds, 1);
    state.counters["gui_stall_per_update_ms"] = stallMs;
    state.counters["longest_lock_hold_us"] = double(model->worker()->longestLockHoldUs());
}
BENCHMARK(BM_TaskManager20x5000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.info=false\ndefault.warning=false"));
    QTemporaryDir dir;
    g_dir = &dir;
    // Without a quote session each new row's subscription is refused with a warning; the rows still stand.
    ClientConfig::setFilePath(dir.filePath(QStringLiteral("config/config.ini")));
    setUpStore();
    MsgCenter::GetInstance()->Start();
    const int status = vexbench::runSpecified(argc, argv);
    MsgCenter::GetInstance()->Stop();
    return status;
}
