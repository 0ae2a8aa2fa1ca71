// The file-order pipeline's two roads measured here.
//
// The order-side result writer: 10,000 entrust replies handed over as the bus thread does, each turned into a row of
// the day's result file by the writer thread (statistics look-up, the row, the per-row flush). Rows per second and
// the delay from the hand-over to the row written; beside it, as the anchor, plain flushed line writes of rows of
// the same length to a file, in the same run.

#include "BenchLatency.h"

#include <IMsgProcInterface.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <upload/EntrustDirScanner.h>
#include <upload/EntrustOrderManager.h>
#include <upload/FileOrderJournal.h>
#include <upload/FileOrderPipeline.h>
#include <upload/FileStatisticStore.h>
#include <upload/OrderFileValidator.h>
#include <upload/OrderResult.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <QDate>
#include <QDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <time.h>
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

// The intake road: a file of 10,000 orders renamed into the request directory, found by the scanner's own timed
// scan (the shipped 100 ms), claimed, validated line by line, journalled (with its syncs), registered and sent by
// three senders through the business logic, until the 10,000th order is at the gateway on loopback. Beside it the same
// 10,000 orders sent straight through VexBizLogic::sendEntrustReq.
vextest::TradeGateway *g_gateway = nullptr;
namespace pb = com::halvanesec::trellon::plenwise::model;

const char *kStockAccount = "A100000001";
constexpr int kShippedInterval = 100;

void seedForOrders()
{
    seedAccount();
    TSStockAccountField account {};
    RecordText::fill(account.StockAccount, kStockAccount);
    RecordText::fill(account.FundAccount, kAccount);
    account.ExchangeType = 101;
    VexBusinessData::GetInstance()->AddStockAccounts(QString::fromLatin1(kAccount), &account, 1);
    TSTradingUserInfoField user {};
    RecordText::fill(user.UserName, "bench");
    VexBusinessData::GetInstance()->SetLoginAccount(user);
}

QByteArray orderFileText()
{
    QByteArray text = orderFileColumns().join(QLatin1Char(',')).toUtf8() + '\n';
    for (int i = 0; i < kReplies; ++i)
        text += QByteArray("C001,") + kAccount + ',' + kStockAccount + ",600000,101,1,2,10.5,100,,,,,\n";
    return text;
}

// The file road's parts, set up once per benchmark.
struct FileRoad
{
    QTemporaryDir requests;
    QTemporaryDir replies;
    FileStatisticStore store;
    OrderResult results { &store };
    FileOrderJournal journal;
    EntrustOrderManager sender;
    std::unique_ptr<EntrustDirScanner> scanner;
    QByteArray text = orderFileText();
    QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    int sequence = 0;

    FileRoad()
    {
        results.open(replies.path());
        journal.setRequestDir(requests.path());
        sender.setJournal(&journal, FileOrderJournal::OrderSide);
        sender.createThreads(3);
        sender.start();
        IntakeTargets targets;
        targets.store = &store;
        targets.results = &results;
        targets.sender = &sender;
        scanner = std::make_unique<EntrustDirScanner>(targets);
        scanner->setJournal(&journal);
        scanner->setRequestDir(requests.path());
        // The page's shipped settings: a timed scan every 100 ms.
        scanner->setInterval(kShippedInterval);
        scanner->setMode(1);
        scanner->setStopped(false);
        scanner->start();
        scanner->setPaused(false);
    }
    ~FileRoad()
    {
        scanner->stopScanning();
        sender.stop();
    }

    // Written and closed under a name the scanner ignores, as an outside program does before its rename.
    QString prepare()
    {
        const QString name = QStringLiteral("order_bench_%1%2.csv").arg(today).arg(++sequence, 9, 10, QLatin1Char('0'));
        QFile file(requests.filePath(QStringLiteral(".writing")));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        file.close();
        return name;
    }

    // From the rename into the request directory, which the running scanner finds by itself, to the last order at
    // the gateway.
    bool run(const QString &name)
    {
        const int before = g_gateway->receivedCount(pb::EntrustRequestMsg);
        QFile::rename(requests.filePath(QStringLiteral(".writing")), requests.filePath(name));
        return g_gateway->waitForMessage(pb::EntrustRequestMsg, before + kReplies, 60000).has_value();
    }
};

struct DirectRoad
{
    std::vector<TSSingleEntrustField> orders = std::vector<TSSingleEntrustField>(kReplies);

    DirectRoad()
    {
        for (int i = 0; i < kReplies; ++i) {
            TSSingleEntrustField &e = orders[std::size_t(i)];
            std::memset(&e, 0, sizeof e);
            RecordText::fill(e.requestParams.fundAccount, kAccount);
            RecordText::fill(e.requestParams.stockAcc, kStockAccount);
            RecordText::fill(e.securityCode, "600000");
            e.marketCode = TSMarketCode_XSHG;
            e.side = TSSide_BUY;
            e.orderType = TSOrderType_LIMIT;
            e.entrustPrice = 10.5;
            e.entrustQuantity = 100;
            e.businessType = TSBusinessType_CASH_AUCTION;
        }
    }

    bool run()
    {
        // Fresh ids each time, as the file road draws them.
        for (TSSingleEntrustField &order : orders)
            order.requestParams.clientSeqId[0] = '\0';
        const int before = g_gateway->receivedCount(pb::EntrustRequestMsg);
        for (const TSSingleEntrustField &order : orders)
            VexBizLogic::GetInstance()->sendEntrustReq(order);
        return g_gateway->waitForMessage(pb::EntrustRequestMsg, before + kReplies, 60000).has_value();
    }
};

void BM_OrderFileToGateway(benchmark::State &state)
{
    seedForOrders();
    FileRoad road;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = road.prepare();
        state.ResumeTiming();
        if (!road.run(name)) {
            state.SkipWithError("orders did not all arrive");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kReplies);
}
BENCHMARK(BM_OrderFileToGateway)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_DirectSendEntrust(benchmark::State &state)
{
    seedForOrders();
    DirectRoad road;
    for (auto _ : state) {
        if (!road.run()) {
            state.SkipWithError("orders did not all arrive");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kReplies);
}
BENCHMARK(BM_DirectSendEntrust)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The gateway of the ratio: silent while the clocks run, then it answers every order of the iteration as a gateway
// does (account and asset kind in the answer's common part), and the benchmark waits until the business logic has
// announced every answer. A gateway that never answered left every order in flight for the whole run, 20,000 more
// kept requests an iteration, and the roads then measured how the heap of the thread that sends grows.
class AnswersAfterTheClock : public IMsgProcInterface
{
public:
    AnswersAfterTheClock()
    {
        IMsgProcInterface::Reg(QStringLiteral("bench.answers"), this);
        IMsgProcInterface::SubMsg(QStringLiteral("bench.answers"), MSG_OMS_ENTRUST_REPLY, 1);
        g_gateway->setScript(
            pb::EntrustRequestMsg, [this](const vextest::KalMessage &request) -> std::optional<vextest::KalMessage> {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_unanswered.push_back(request);
                return std::nullopt;
            });
    }
    ~AnswersAfterTheClock() override
    {
        g_gateway->setScript(pb::EntrustRequestMsg, nullptr);
        IMsgProcInterface::UnReg(QStringLiteral("bench.answers"), this);
    }

    bool answerAll()
    {
        std::vector<vextest::KalMessage> requests;
        int before;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            requests.swap(m_unanswered);
            before = m_announced;
        }
        for (const vextest::KalMessage &request : requests) {
            std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
            if (!reply)
                return false;
            withAccount(*reply);
            g_gateway->send(*reply);
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::seconds(60), [&] { return m_announced >= before + int(requests.size()); });
    }

    void ProcMsg(const QString &, const QVariant &, QVariant &) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_announced;
        m_changed.notify_all();
    }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }

private:
    static void withAccount(vextest::KalMessage &reply)
    {
        using google::protobuf::FieldDescriptor;
        std::vector<const FieldDescriptor *> fields;
        reply.GetReflection()->ListFields(reply, &fields);
        for (const FieldDescriptor *field : fields) {
            if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
                continue;
            google::protobuf::Message *body = reply.GetReflection()->MutableMessage(&reply, field);
            const FieldDescriptor *params = body->GetDescriptor()->FindFieldByName("responseParams");
            if (!params)
                continue;
            google::protobuf::Message *common = body->GetReflection()->MutableMessage(body, params);
            const auto set = [common](const char *name, const std::string &value) {
                common->GetReflection()->SetString(common, common->GetDescriptor()->FindFieldByName(name), value);
            };
            set("fundAccount", kAccount);
            set("custId", "C001");
            set("assetProp", "0");
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<vextest::KalMessage> m_unanswered;
    int m_announced = 0;
};

// The goal's figure: the two roads taken in turn within each iteration, so that both see the same load of the
// machine; "ratio" is the file road's total time over the straight sends' total time.
void BM_OrderFileOverDirectRatio(benchmark::State &state)
{
    seedForOrders();
    FileRoad file;
    DirectRoad direct;
    AnswersAfterTheClock answers;
    double fileSeconds = 0;
    double directSeconds = 0;
    // Each road starts right after the answers to the road before it, so that neither meets a machine the other
    // left quieter.
    const auto answerAll = [&] {
        state.PauseTiming();
        const bool answered = answers.answerAll();
        state.ResumeTiming();
        if (!answered)
            state.SkipWithError("answers were not all announced");
        return answered;
    };
    for (auto _ : state) {
        const QString name = file.prepare();
        auto start = Clock::now();
        if (!direct.run()) {
            state.SkipWithError("orders did not all arrive");
            break;
        }
        directSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!answerAll())
            break;
        start = Clock::now();
        if (!file.run(name)) {
            state.SkipWithError("orders did not all arrive");
            break;
        }
        fileSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!answerAll())
            break;
    }
    state.counters["ratio"] = directSeconds > 0 ? fileSeconds / directSeconds : 0;
    state.counters["file_lines_per_s"] = fileSeconds > 0 ? double(state.iterations()) * kReplies / fileSeconds : 0;
    state.counters["direct_per_s"] = directSeconds > 0 ? double(state.iterations()) * kReplies / directSeconds : 0;
}
BENCHMARK(BM_OrderFileOverDirectRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

double idleCpuPercent(benchmark::State &state)
{
    double busy = 0;
    double wall = 0;
    for (auto _ : state) {
        timespec cpu0 {};
        timespec cpu1 {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        const auto start = Clock::now();
        // The measurement is of a process left alone: the bench thread waits without working.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        busy += double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
    }
    return wall > 0 ? 100.0 * busy / wall : 0;
}

// The anchor of the idle figure: the same process (session connected to the gateway on loopback) without the
// pipeline running.
void BM_IdleBaselineCpu(benchmark::State &state)
{
    state.counters["cpu_percent_of_a_core"] = idleCpuPercent(state);
}
BENCHMARK(BM_IdleBaselineCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The whole pipeline of both sides started on an empty request directory (scans every 100 ms): the CPU it takes
// while there is nothing to do, as a share of one core.
void BM_IdlePipelineCpu(benchmark::State &state)
{
    QTemporaryDir requests;
    QTemporaryDir replies;
    FileOrderPipeline *pipeline = FileOrderPipeline::getInstance();
    pipeline->init(requests.path(), 100, replies.path(), 3, 1);
    pipeline->startAll();
    pipeline->setPaused(false);
    const double percent = idleCpuPercent(state);
    pipeline->stopAll();
    state.counters["cpu_percent_of_a_core"] = percent;
}
BENCHMARK(BM_IdlePipelineCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The session's connection notices come on the bus: the benchmarks start once the trade link is up, as a
// test waits for it, not once the gateway has taken the connection (the client may be still shaking hands).
class TradeLinkWatch : public IMsgProcInterface
{
public:
    TradeLinkWatch()
    {
        IMsgProcInterface::Reg(QStringLiteral("bench.link"), this);
        IMsgProcInterface::SubEvent(QStringLiteral("bench.link"), EVT_TRADE_CONNECTION_STATUS, 1);
    }
    ~TradeLinkWatch() override { IMsgProcInterface::UnReg(QStringLiteral("bench.link"), this); }

    bool waitUntilUp(std::chrono::seconds bound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, bound, [] { return VexBizLogic::GetInstance()->isTradeLinkUp(); });
    }

    void ProcEvent(const QString &, const QVariant &, QVariant &) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.notify_all();
    }
    void ProcMsg(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    vextest::TradeGateway gateway(vextest::TradeGateway::Options { true, false });
    g_gateway = &gateway;
    qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
    VexBizLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
    TradeLinkWatch link;
    VexBizLogic::GetInstance()->connect();
    if (!link.waitUntilUp(std::chrono::seconds(30))) {
        std::fprintf(stderr, "the trade link did not come up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
