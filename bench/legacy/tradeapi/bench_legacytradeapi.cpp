// The standalone trade client against its loopback gateway over TLS on 127.0.0.1:
//  - BM_Login50Accounts: one whole login (login, role, binding, and per bound account its trading, fund and stock
//    accounts: 153 round trips) with 50 bound accounts, from the call of login to its return.
//  - BM_IdleCpu: the process's CPU share while a client sits connected over TLS with nothing to receive.

#include "CTradelink.h"
#include "LegacyTradeGateway.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

using vextest::LegacyTradeGateway;

namespace {

using Clock = std::chrono::steady_clock;

class QuietSpi final : public CTradelinkSpi
{
public:
    bool waitConnected()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_connected; });
    }
    void onMessageNotify(TCMessageNotify *n) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connected = n->type == 0;
        m_cv.notify_all();
    }
    void onLogoutReply(TCLogoutReply *) override { }
    void onNoLoginReply() override { }
    void onQueryMDCSecurityInfoReply(TCMdcSecurityInfoReply *) override { }
    void onBizHeartbeatReply(TCBizHeartbeatReply *) override { }
    void onEntrustReply(TCEntrustReply *) override { }
    void onSingleCancellationReply(TCSingleCancellationReply *) override { }
    void onQueryFundReply(TCQueryFundReply *) override { }
    void onQueryStockReply(TCQueryStockReply *) override { }
    void onQueryEntrustReply(TCQueryEntrustReply *) override { }
    void onQueryExecutionReply(TCQueryExecutionReply *) override { }
    void onEntrustPush(TCEntrustPush *) override { }
    void onExecutionPush(TCExecutionPush *) override { }
    void onFundPush(TCFundPush *) override { }
    void onSharePush(TCSharePush *) override { }
    void onCreditEntrustReply(TCCreditEntrustReply *) override { }
    void onQueryCreditContractInfoReply(TCQueryCreditContractInfoReply *) override { }
    void onCreditContractInfoPush(TCCreditContractInfoPush *) override { }
    void onTransferQueryReply(TCTransferQueryReply *) override { }
    void onAllFundReply(TCAllFundReply *) override { }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_connected = false;
};

struct ApiDeleter
{
    void operator()(CTradelink *api) const { destroyTradeApi(api); }
};
using Api = std::unique_ptr<CTradelink, ApiDeleter>;

Api connectedClient(LegacyTradeGateway &gw, QuietSpi &spi)
{
    Api api(CTradelink::createTradeApi());
    TCTradeApiSettings settings {};
    std::strncpy(settings.caFile, gw.caFile().toLocal8Bit().constData(), sizeof settings.caFile - 1);
    setTradeApiSettings(api.get(), &settings);
    api->init("127.0.0.1", gw.port());
    api->registerSpi(&spi);
    api->connect(false, true);
    return spi.waitConnected() ? std::move(api) : nullptr;
}

void BM_Login50Accounts(benchmark::State &state)
{
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    QList<LegacyTradeGateway::Account> accounts;
    for (int i = 0; i < 50; ++i) {
        LegacyTradeGateway::Account a;
        a.tradingAccount = QString("T%1").arg(i, 3, 10, QChar('0'));
        a.fundAccount = QString("F%1").arg(i, 3, 10, QChar('0'));
        a.clientId = "C";
        a.stockAccounts = QStringList { "SH" + a.fundAccount, "SZ" + a.fundAccount };
        accounts << a;
    }
    gw.setAccounts(accounts);
    QuietSpi spi;
    Api api = connectedClient(gw, spi);
    if (!api) {
        state.SkipWithError("no connection to the loopback gateway");
        return;
    }
    TCLoginReq req {};
    std::strcpy(req.userName, "bench");
    std::strcpy(req.password, "123456");
    for (auto _ : state) {
        TCLoginAccountInfo out {};
        const int32_t rc = api->login(req, &out);
        if (rc != 0 || out.tradeAccountCount != 50 || out.tradeAccounts[49].stockAccountCount != 2) {
            state.SkipWithError("login failed");
            freeLoginAccountInfo(&out);
            break;
        }
        freeLoginAccountInfo(&out);
    }
}
BENCHMARK(BM_Login50Accounts)->Unit(benchmark::kMillisecond)->UseRealTime();

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_IdleCpu(benchmark::State &state)
{
    LegacyTradeGateway::Options options;
    options.tls = true;
    LegacyTradeGateway gw(options);
    QuietSpi spi;
    Api api = connectedClient(gw, spi);
    if (!api) {
        state.SkipWithError("no connection to the loopback gateway");
        return;
    }
    double share = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10)); // the idle period being measured
        share = (cpuSeconds() - cpuBefore) / std::chrono::duration<double>(Clock::now() - wallBefore).count();
    }
    state.counters["cpu_percent"] = 100.0 * share;
}
BENCHMARK(BM_IdleCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
