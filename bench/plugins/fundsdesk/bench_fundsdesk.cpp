// The bank transfer history with 10,000 records, from where the data enters to where the user sees it: the reply
// turned into rows and sorted newest first on a worker, swapped into the table and painted by the event loop
// ("history_reload", with the GUI thread's longest piece of work meanwhile, goal: under 16 ms), and the export
// of the table to a file with the longest stall of the GUI thread while it runs (goal: under 50 ms),
// "history_export". "allocation_reload": 10,000 allocation records handed to their table model, sorted newest first
// on the GUI thread as the model does, until the table has painted them (with the longest time the model took to
// take and sort them, longest_set_records_ms). The desk has no order path to measure.

#include "BenchGui.h"

#include <BankTransferDetailModel.h>
#include <BankTransferWidget.h>
#include <ClientConfig.h>
#include <FundTransferDetailModel.h>
#include <FundsdeskSignalCenter.h>
#include <HVToolTips.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kRecords = 10000;

// Quits a loop on the first paint of the watched widget once armed.
class PaintWatch : public QObject
{
public:
    QEventLoop *loop = nullptr;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (loop && event->type() == QEvent::Paint)
            loop->quit();
        return false;
    }
};

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

QList<TSBankSecTransferRecordField> history()
{
    QList<TSBankSecTransferRecordField> records;
    for (int i = 0; i < kRecords; ++i) {
        TSBankSecTransferRecordField r {};
        setText(r.custNo, "F100");
        setText(r.transferDate, QByteArray::number(20260101 + (i * 7) % 28));
        setText(r.transferTime, QByteArray::number(90000000 + (i * 7919) % 60000000).rightJustified(9, '0'));
        setText(r.BankCode, i % 3 ? "0102" : "0105");
        setText(r.BankName, "工商银行");
        setText(r.BankAccount, "6222020000880001");
        setText(r.serialNo, "B" + QByteArray::number(700000 + i));
        r.transferAmount = 100.0 + i;
        r.TransferCategory = TSTransferCategoryEnum(1 + i % 2);
        r.transferStatus = TSTransferStatusEnum(2);
        records.append(r);
    }
    return records;
}

QList<TSTransferRecordField> allocations()
{
    QList<TSTransferRecordField> records;
    for (int i = 0; i < kRecords; ++i) {
        TSTransferRecordField r {};
        setText(r.TransferDate, QByteArray::number(20260101 + (i * 7) % 28));
        setText(r.TransferTime, QByteArray::number(90000000 + (i * 7919) % 60000000).rightJustified(9, '0'));
        setText(r.serialNo, "T" + QByteArray::number(500000 + i));
        r.transferAmount = 100.0 + i;
        r.TransferCategory = TSTransferCategoryEnum(3 + i % 3);
        r.transferStatus = TSTransferStatusEnum(2);
        records.append(r);
    }
    return records;
}

struct Desk
{
    QTemporaryDir dir;
    std::unique_ptr<BankTransferWidget> page;
    QVariantMap reply;

    Desk()
    {
        // Each query and export raises a toast; short toasts keep the earlier ones from piling up on the screen,
        // which a trader exporting once never sees.
        HVToolTipsTiming quick;
        quick.slideMsPerSlot = 20;
        quick.fadeMs = 20;
        quick.tickMs = 2;
        HVToolTips::setTiming(quick);
        ClientConfig::setFilePath(dir.filePath(QStringLiteral("config.ini")));
        TSFundAccountField account {};
        setText(account.FundAccount, "F100");
        setText(account.AssetProp, "0");
        VexBusinessData::GetInstance()->AddFundAccount(account);
        VexBusinessData::GetInstance()->setFundAccountInfo(QStringLiteral("F100"), "0", TSCounterTypeEnum(7));
        page = std::make_unique<BankTransferWidget>();
        page->resize(1600, 800);
        page->show();
        reply = { { KEY_FUND_ACCOUNT, QStringLiteral("F100") }, { KEY_ERROR_CODE, 0 },
            { KEY_BANK_TRANSFER_RECORD_LIST, QVariant::fromValue(history()) } };
        vexbench::runLoop(50);
    }

    // The page's query, then its reply as the hub hands it over, until the table holds the rows and has painted
    // them; false when they did not come.
    bool reload()
    {
        QMetaObject::invokeMethod(page.get(), "on_searchBtn_clicked");
        for (const qint64 id : page->pendingHistoryIds()) {
            reply.insert(KEY_CLIENT_SEQ_ID, QString::number(quint64(id)));
            emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(reply);
        }
        BankTransferDetailModel *model = page->historyModel();
        QWidget *table = page->findChild<QTableView *>(QStringLiteral("tableViewDetail"))->viewport();
        PaintWatch watch;
        table->installEventFilter(&watch);
        QEventLoop loop;
        QObject::connect(model, &QAbstractItemModel::modelReset, &loop, [&watch, &loop, model] {
            if (model->rowCount() == kRecords)
                watch.loop = &loop;
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        table->removeEventFilter(&watch);
        return model->rowCount() == kRecords;
    }
};

Desk &desk()
{
    static Desk instance;
    return instance;
}

void history_reload(benchmark::State &state)
{
    Desk &d = desk();
    qint64 longestWorkNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vexbench::runLoop(200);
        vexbench::WorkProbe probe;
        state.ResumeTiming();
        const bool loaded = d.reload();
        state.PauseTiming();
        vexbench::runLoop(2);
        longestWorkNs = std::max(longestWorkNs, probe.longestNs);
        state.ResumeTiming();
        if (!loaded)
            state.SkipWithError("the history was not loaded");
    }
    state.counters["longest_gui_work_ms"] = double(longestWorkNs) / 1e6;
    state.counters["rows"] = kRecords;
}

void history_export(benchmark::State &state)
{
    Desk &d = desk();
    if (d.page->historyModel()->rowCount() != kRecords && !d.reload()) {
        state.SkipWithError("the history was not loaded");
        return;
    }
    const QString file = d.dir.filePath(QStringLiteral("history.csv"));
    d.page->setExportFileChooser([file](const QString &) { return file; });
    qint64 longestStallNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vexbench::runLoop(200);
        state.ResumeTiming();
        bool finished = false;
        QObject::connect(d.page.get(), &BankTransferWidget::exportFinished, d.page.get(),
            [&finished](bool, const QString &) { finished = true; });
        // The GUI thread's longest time away from its event loop while the file is written.
        QElapsedTimer gap;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestStallNs = std::max(longestStallNs, gap.nsecsElapsed());
            gap.restart();
        });
        gap.start();
        tick.start();
        QMetaObject::invokeMethod(d.page.get(), "on_exportBtn_clicked");
        longestStallNs = std::max(longestStallNs, gap.nsecsElapsed());
        gap.restart();
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tick.stop();
        QObject::disconnect(d.page.get(), &BankTransferWidget::exportFinished, d.page.get(), nullptr);
    }
    state.counters["longest_gui_stall_ms"] = double(longestStallNs) / 1e6;
    state.counters["rows"] = kRecords;
}

void allocation_reload(benchmark::State &state)
{
    const QList<TSTransferRecordField> records = allocations();
    FundTransferDetailModel model;
    QTableView table;
    table.setModel(&model);
    table.resize(1600, 800);
    table.show();
    vexbench::runLoop(50);
    qint64 sortNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.clearRecords();
        vexbench::runLoop(50);
        PaintWatch watch;
        table.viewport()->installEventFilter(&watch);
        QEventLoop loop;
        watch.loop = &loop;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        state.ResumeTiming();
        QElapsedTimer sorting;
        sorting.start();
        model.setRecords(records);
        sortNs = std::max(sortNs, sorting.nsecsElapsed());
        loop.exec();
        state.PauseTiming();
        table.viewport()->removeEventFilter(&watch);
        state.ResumeTiming();
        if (model.rowCount() != kRecords)
            state.SkipWithError("the allocations were not loaded");
    }
    state.counters["longest_set_records_ms"] = double(sortNs) / 1e6;
    state.counters["rows"] = kRecords;
}

BENCHMARK(history_reload)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(history_export)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(allocation_reload)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    return vexbench::runSpecified(argc, argv);
}
