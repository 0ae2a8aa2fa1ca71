// The bank transfer history with 10,000 records, from where the data enters to where the user sees it:
// "history_reload" from the search button to the painted table, through the business logic, the trade gateway on
// loopback (TLS) answering with the 10,000 records, the session's decoding, the bus, the desk's endpoint, the rows
// built and sorted newest first on a worker and swapped into the table (with the GUI thread's longest stretch of work
// meanwhile, goal: under 16 ms); and the export of the table to a file with the longest stall of the GUI thread
// while it runs (goal: under 50 ms), "history_export". "allocation_modelToPaint", a figure of the table alone on
// purpose: 10,000 allocation records handed to their table model, sorted newest first on the GUI thread as the
// model does, until the table has painted them (with the longest time the model took to take and sort them,
// longest_set_records_ms). The desk has no order path to measure.

#include "BenchGui.h"
#include "BenchTradeGateway.h"

#include <BankTransferDetailModel.h>
#include <BankTransferWidget.h>
#include <ClientConfig.h>
#include <FundTransferDetailModel.h>
#include <FundsdeskControllor.h>
#include <FundsdeskSignalCenter.h>
#include <HVToolTips.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <RecordText.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

constexpr int kRecords = 10000;

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

// The gateway's answer to a history query: 10,000 transfers of the account.
pb::KalMessage historyReply()
{
    pb::KalMessage message;
    message.set_messagetype(pb::BankSecTransferQueryReplyMsg);
    auto *reply = message.mutable_banksectransferqueryreply();
    reply->mutable_responseparams()->set_fundaccount("F100");
    for (int i = 0; i < kRecords; ++i) {
        auto *r = reply->add_transferrecord();
        r->set_custno("F100");
        r->set_transferdate(std::to_string(20260101 + (i * 7) % 28));
        std::string time = std::to_string(90000000 + (i * 7919) % 60000000);
        r->set_transfertime(std::string(9 - std::min<std::size_t>(9, time.size()), '0') + time);
        r->set_bankcode(i % 3 ? "0102" : "0105");
        r->set_bankname("工商银行");
        r->set_bankaccount("6222020000880001");
        r->set_serialno("B" + std::to_string(700000 + i));
        r->set_transferamount(100.0 + i);
        r->set_transfercategory(pb::TransferCategory(1 + i % 2));
        r->set_transferstatus(pb::TransferStatus(2));
    }
    return message;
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
    std::unique_ptr<vextest::TradeGateway> gateway;
    std::unique_ptr<FundsdeskControllor> endpoint;
    std::unique_ptr<BankTransferWidget> page;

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
        MsgCenter::GetInstance()->Start();
        endpoint = std::make_unique<FundsdeskControllor>(QStringLiteral("Fundsdesk"));
        gateway = vexbench::connectTradeGateway();
        if (!gateway)
            return;
        // Built once; the gateway's thread answers each query with a copy under the query's sequence number.
        const auto reply = std::make_shared<const pb::KalMessage>(historyReply());
        gateway->setScript(pb::BankSecTransferQueryMsg, [reply](const pb::KalMessage &request) {
            std::optional<pb::KalMessage> answer = *reply;
            answer->mutable_banksectransferqueryreply()->mutable_responseparams()->set_clientseqid(
                request.banksectransferquery().requestparams().clientseqid());
            return answer;
        });
        page = std::make_unique<BankTransferWidget>();
        page->resize(1600, 800);
        page->show();
        vexbench::runLoop(500);
    }
    ~Desk()
    {
        page.reset();
        endpoint.reset();
        MsgCenter::GetInstance()->Stop();
    }

    // The search button, until the table holds the gateway's rows and has painted them; false when they did not
    // come.
    bool reload()
    {
        if (!page)
            return false;
        BankTransferDetailModel *model = page->historyModel();
        QWidget *table = page->findChild<QTableView *>(QStringLiteral("tableViewDetail"))->viewport();
        QEventLoop loop;
        bool filled = false;
        vexbench::PaintWatch watch([&](QObject *) {
            if (filled)
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        table->installEventFilter(&watch);
        const auto reset = QObject::connect(model, &QAbstractItemModel::modelReset, &loop,
            [&filled, model] { filled = model->rowCount() == kRecords; });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        QMetaObject::invokeMethod(page.get(), "on_searchBtn_clicked");
        loop.exec();
        QObject::disconnect(reset);
        table->removeEventFilter(&watch);
        return filled;
    }
};

std::unique_ptr<Desk> g_desk; // gone before the application

Desk &desk()
{
    if (!g_desk)
        g_desk = std::make_unique<Desk>();
    return *g_desk;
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

void allocation_modelToPaint(benchmark::State &state)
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
        QEventLoop loop;
        vexbench::PaintWatch watch([&loop](QObject *) { loop.quit(); });
        table.viewport()->installEventFilter(&watch);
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
BENCHMARK(allocation_modelToPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    // The desk's own work is measured, not the debug log lines of the session.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.info=false"));
    const int status = vexbench::runSpecified(argc, argv);
    g_desk.reset();
    return status;
}
