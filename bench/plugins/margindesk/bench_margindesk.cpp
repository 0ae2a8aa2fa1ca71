// The split of one order over the desk's credit accounts, as it runs on every keystroke of the quantity and on
// every price tick: over 500 accounts (goal: under 1 ms) and over 50 (the desk's usual size). Measured twice:
// the allocation alone over the desk's account rows, and the split table's whole reaction to a new quantity
// (allocation and the rewrite of the table's cells the user sees).

#include "BenchGui.h"

#include <ClientConfig.h>
#include <HVTableView.h>
#include <HVTableWidget.h>
#include <MargindeskBackstage.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <VexBusinessData.h>
#include <credit/CreditContractWidget.h>
#include <split/SplitAccountInfo.h>
#include <split/SplitOrderWidget.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

namespace {

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

QByteArray accountName(int i)
{
    return "C" + QByteArray::number(100000 + i);
}

// Accounts with varied maxima (a tenth of them too small to take part) and available amounts.
std::map<QString, margindesk::SplitAccountInfo> accounts(int count)
{
    QRandomGenerator random(7);
    std::map<QString, margindesk::SplitAccountInfo> rows;
    for (int i = 0; i < count; ++i) {
        margindesk::SplitAccountInfo info;
        setText(info.fundAccount.FundAccount, accountName(i));
        info.weight = 1 + int(random.bounded(20));
        info.creditBalance.NonLiquidAvailable = double(random.bounded(5000000));
        info.maxOrderQty = i % 10 == 0 ? 50 : 1000 + qint64(random.bounded(200000));
        rows[QString::fromLatin1(accountName(i))] = info;
    }
    return rows;
}

void allocation(benchmark::State &state)
{
    std::map<QString, margindesk::SplitAccountInfo> rows = accounts(int(state.range(0)));
    margindesk::SplitInputs inputs;
    inputs.securityId = QStringLiteral("600000.101");
    inputs.securityType = 2;
    inputs.marketCode = 101;
    inputs.price = 10.5;
    inputs.splitType = int(state.range(1));
    qint64 total = 1000000;
    for (auto _ : state) {
        // A new quantity each time, as typed.
        inputs.totalQty = double(total);
        total += 100;
        margindesk::allocateSplit(rows, inputs);
        benchmark::DoNotOptimize(rows.begin()->second.allocatedQty);
    }
    state.SetLabel(state.range(1) == 0 ? "even" : state.range(1) == 1 ? "by weight" : "by available");
}

void splitTableNewQuantity(benchmark::State &state)
{
    const int count = int(state.range(0));
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->ClearAll();
    for (int i = 0; i < count; ++i) {
        TSFundAccountField record {};
        setText(record.FundAccount, accountName(i));
        setText(record.AssetProp, "7");
        setText(record.ProductName, "产品" + QByteArray::number(i));
        store->AddFundAccount(record);
    }
    store->AddSecurityInfo({ [] {
        TSMdcSecurityInfoField info {};
        setText(info.StockCode, "600000");
        info.MarketCode = TSMarketCodeEnum(101);
        info.SecurityType = 2;
        return info;
    }() });
    // A code whose maxima are not queried, so that no request leaves the process; the maxima are set below as
    // the gateway would have answered them.
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("t0para/nhgdm"), QStringLiteral("600000"));
    }
    margindesk::SplitOrderWidget table;
    table.resize(1200, 600);
    table.show();
    table.setSecurityId(QStringLiteral("600000.101"));
    table.setRatioMode(false);
    const std::map<QString, margindesk::SplitAccountInfo> maxima = accounts(count);
    auto &rows = const_cast<std::map<QString, margindesk::SplitAccountInfo> &>(table.accounts());
    for (auto &entry : rows)
        entry.second.maxOrderQty = maxima.at(entry.first).maxOrderQty;
    table.setPrice(10.5);
    qint64 total = 1000000;
    for (auto _ : state) {
        total += 100;
        table.setOrderQty(total);
    }
    if (table.getAllocatedQty() <= 0)
        state.SkipWithError("nothing was allocated");
}

} // namespace

BENCHMARK(allocation)
    ->Args({ 500, 0 })
    ->Args({ 500, 1 })
    ->Args({ 500, 2 })
    ->Args({ 50, 0 })
    ->Args({ 50, 2 })
    ->Unit(benchmark::kMicrosecond);

// 20,000 financing contracts over 20 credit accounts, with quotes: the contract page as the user filters it by
// code and as its market-value timer fires.
void fillContracts()
{
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    VexBusinessData *store = VexBusinessData::GetInstance();
    QList<TSMdcSecurityInfoField> securities;
    for (int s = 0; s < 200; ++s) {
        TSMdcSecurityInfoField info {};
        setText(info.StockCode, QByteArray::number(600000 + s));
        info.MarketCode = TSMarketCodeEnum(101);
        info.SecurityType = 2;
        setText(info.StockName, "证券" + QByteArray::number(s));
        securities << info;
        VexStockQuote quote;
        quote.StockRecord.LastPx = 10 + s * 0.01;
        store->UpdateStockQuote(QStringLiteral("%1.101").arg(600000 + s), quote);
    }
    store->AddSecurityInfo(securities);
    for (int a = 0; a < 20; ++a) {
        const QByteArray account = "C" + QByteArray::number(800000 + a);
        TSFundAccountField record {};
        setText(record.FundAccount, account);
        setText(record.AssetProp, "7");
        store->AddFundAccount(record);
        for (int c = 0; c < 1000; ++c) {
            TSContractInfoField contract {};
            setText(contract.openingSerialNum, "K" + QByteArray::number(a * 1000 + c));
            setText(contract.securityCode, QByteArray::number(600000 + (a * 1000 + c) % 200));
            contract.marketCode = TSMarketCodeEnum(101);
            contract.openingAmt = 10000 + c;
            contract.openingQty = 1000;
            contract.repaidAmt = c % 3 ? 0 : 10000 + c;
            contract.openingDate = 20260105;
            contract.expirationDate = 20261231;
            store->AddKalFContractInfo(QString::fromLatin1(account), QString::fromLatin1(account), contract);
        }
    }
}

// The benchmark has no gateway: the page's first contract query (one per credit account the store already holds)
// is refused for want of a trade session and reported, off the clock, before the store is filled.
struct ContractPage
{
    static ContractPage &instance()
    {
        static ContractPage *view = new ContractPage;
        return *view;
    }

    ContractPage()
    {
        fillContracts();
        page.resize(1600, 900);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            qWarning("the contract page was not exposed");
        emit margindesk::MargindeskBackstage::GetInstance()->contractInfoUpdated(
            QVariantMap { { KEY_CREDIT_IDENTIFICATION, 1 } });
        table = page.findChild<HVTableView *>(QStringLiteral("tableView"));
        code = page.findChild<QLineEdit *>(QStringLiteral("lineEditSecurityCode"));
        table->viewport()->repaint();
    }
    margindesk::FinancingLiabilitiesWidget page; // built before the constructor fills the store
    HVTableView *table = nullptr;
    QLineEdit *code = nullptr;
};

// From a keystroke in the code filter to the repainted table, the mean of two: "0" after "600" narrows 20,000
// rows to 10,000, Backspace widens them again.
void contractCodeKeystroke(benchmark::State &state)
{
    ContractPage &view = ContractPage::instance();
    int narrowed = 0;
    int widened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.code->setText(QStringLiteral("600"));
        view.table->viewport()->repaint();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(view.code, Qt::Key_0);
        view.table->viewport()->repaint();
        narrowed = view.page.model()->rowCount();
        QTest::keyClick(view.code, Qt::Key_Backspace);
        view.table->viewport()->repaint();
        widened = view.page.model()->rowCount();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 2e9);
    }
    view.code->clear();
    state.counters["rows_after_0"] = narrowed;
    state.counters["rows_after_backspace"] = widened;
}

// The repaint of the visible page when the market-value timer fires (every cell of the column re-reads its quote).
void contractMarketValueTick(benchmark::State &state)
{
    ContractPage &view = ContractPage::instance();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(view.page.model(), "slotQuoteUpdated");
        view.table->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = view.page.model()->rowCount();
}

int main(int argc, char **argv)
{
    vexbench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ClientConfig::setFilePath(dir.filePath(QStringLiteral("config.ini")));
    benchmark::RegisterBenchmark("splitTableNewQuantity", splitTableNewQuantity)
        ->Arg(500)
        ->Arg(50)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("contractCodeKeystroke", contractCodeKeystroke)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("contractMarketValueTick", contractMarketValueTick)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
