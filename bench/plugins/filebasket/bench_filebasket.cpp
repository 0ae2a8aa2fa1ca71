// The order-side result writer: 10,000 entrust replies handed over as the bus thread does, each turned into a row of
// the day's result file by the writer thread (statistics look-up, the row, the per-row flush). Rows per second and
// the delay from the hand-over to the row written; beside it, as the anchor, plain flushed line writes of rows of
// the same length to a file, in the same run.

#include "BenchLatency.h"

#include <FileStatisticStore.h>
#include <MessageIdentifiers.h>
#include <OrderResult.h>
#include <RecordText.h>
#include <VexBusinessData.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace filebasket;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kReplies = 10000;
const char *kAccount = "10880001";

void seedAccount()
{
    TSFundAccountField record {};
    RecordText::fill(record.FundAccount, kAccount);
    RecordText::fill(record.AssetProp, "0");
    VexBusinessData::GetInstance()->AddFundAccount(record);
}

QVariantMap replyFor(int id)
{
    return QVariantMap { { KEY_CLIENT_SEQ_ID, QString::number(id) }, { KEY_FUND_ACCOUNT, kAccount },
        { KEY_ORDER_NO, quint64(900000 + id) }, { KEY_ENTRUST_NO, QStringLiteral("E%1").arg(id) },
        { KEY_CUST_ID, "C001" }, { KEY_ERROR_CODE, 0 }, { KEY_ERROR_MESSAGE, QString() }, { KEY_ORDER_STATUS, 8 },
        { KEY_MARKET_CODE, 101 }, { KEY_SECURITY_CODE, "600000" } };
}

void BM_EntrustRepliesToResultRows(benchmark::State &state)
{
    seedAccount();
    QTemporaryDir dir;
    FileStatisticStore store;
    {
        std::vector<std::unique_ptr<FileRequestRecord>> owned;
        QList<FileRequestRecord *> records;
        for (int id = 1; id <= kReplies; ++id) {
            owned.push_back(std::make_unique<FileRequestRecord>());
            FileRequestRecord &r = *owned.back();
            std::memset(&r, 0, sizeof r);
            r.kind = FileKindOrder;
            RecordText::fill(r.payload.entrust.requestParams.fundAccount, kAccount);
            RecordText::fill(r.payload.entrust.requestParams.clientSeqId, QByteArray::number(id).toStdString());
            records.append(&r);
        }
        store.AddOrderFile(QStringLiteral("order_bench_1"), records);
    }
    OrderResult writer(&store);
    if (!writer.open(dir.path())) {
        state.SkipWithError("result files not opened");
        return;
    }
    std::vector<QVariantMap> replies;
    for (int id = 1; id <= kReplies; ++id)
        replies.push_back(replyFor(id));

    std::vector<Clock::time_point> handedOver(kReplies + 1);
    std::vector<Clock::time_point> written(kReplies + 1);
    std::mutex mutex;
    std::condition_variable allWritten;
    int count = 0;
    writer.setRowListener([&](const QString &seq, bool) {
        written[std::size_t(seq.toInt())] = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        if (++count == kReplies)
            allWritten.notify_one();
    });
    writer.start();

    std::vector<double> delays;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            count = 0;
        }
        for (int id = 1; id <= kReplies; ++id) {
            handedOver[std::size_t(id)] = Clock::now();
            writer.addOrderReply(replies[std::size_t(id - 1)]);
        }
        std::unique_lock<std::mutex> lock(mutex);
        allWritten.wait(lock, [&] { return count == kReplies; });
        lock.unlock();
        for (int id = 1; id <= kReplies; ++id)
            delays.push_back(
                std::chrono::duration<double, std::micro>(written[std::size_t(id)] - handedOver[std::size_t(id)])
                    .count());
    }
    writer.stop();
    state.SetItemsProcessed(state.iterations() * kReplies);
    vexbench::setLatencyCounters(state, delays);
}
BENCHMARK(BM_EntrustRepliesToResultRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PlainFlushedLineWrites(benchmark::State &state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plain.csv")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        state.SkipWithError("file not opened");
        return;
    }
    const QByteArray row
        = OrderResult::rowOf(OrderResultRecord { QStringLiteral("order_bench_1"), 900001, QStringLiteral("C001"),
                                 QString::fromLatin1(kAccount), QStringLiteral("600000"), 101, QStringLiteral("E1"), 2,
                                 QStringLiteral("F"), 0, QString(), 0, {}, {}, {}, 0 },
            0);
    for (auto _ : state) {
        for (int i = 0; i < kReplies; ++i) {
            file.write(row);
            file.flush();
        }
    }
    state.SetItemsProcessed(state.iterations() * kReplies);
}
BENCHMARK(BM_PlainFlushedLineWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
