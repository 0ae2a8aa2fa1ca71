// The multi-account order entry's split of one buy over 50 spot accounts, as the trader sees it:
// - a keystroke in the quantity field to the split table repainted with the new allocation (goal under 16 ms);
// - Return in the quantity field to the confirmation of the 50 orders painted on the screen.
// Each is measured beside the same with a single account in the same run; the ratio of the medians says what the
// 49 further accounts cost. Maxima are computed from the accounts' funds, as the desk does for stocks.

#include "BenchLatency.h"
#include "BenchSession.h"

#include <VexBusinessData.h>
#include <confirm/OrderMessageWidget.h>
#include <entry/ParamSettingWidget1.h>
#include <entry/SingleTradeWidget.h>
#include <split/SplitOrderWidget.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTableWidget>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
using vexbench::setText;

void fillStore(int accounts)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->ClearAll();
    TSTradingUserInfoField user {};
    setText(user.UserName, "bench");
    store->SetLoginAccount(user);
    for (int i = 0; i < accounts; ++i) {
        const QByteArray account = "1089" + QByteArray::number(10000 + i);
        TSFundAccountField record {};
        setText(record.FundAccount, account);
        setText(record.AssetProp, "0");
        setText(record.ProductName, "产品" + QByteArray::number(i));
        store->AddFundAccount(record);
        VexKalFund fund {};
        setText(fund.fundAccount, account);
        fund.shAvailable = 1.0e7;
        fund.szAvailable = 1.0e7;
        fund.TotalAssets = 2.0e7;
        store->AddKalFund(fund);
    }
    TSMdcSecurityInfoField security {};
    setText(security.StockCode, "600000");
    setText(security.StockName, "浦发银行");
    security.MarketCode = TSMarketCodeEnum(101);
    security.SecurityType = 2;
    store->AddSecurityInfo({ security });
}

// A buy panel with the accounts of the store ticked, a security and a price.
struct Panel
{
    std::unique_ptr<multiacctdesk::SingleTradeWidget> page;
    QLineEdit *qty = nullptr;
    QTableWidget *table = nullptr;

    explicit Panel(int accounts)
    {
        fillStore(accounts);
        page = std::make_unique<multiacctdesk::SingleTradeWidget>();
        page->setSide(1);
        page->reloadFundAccounts();
        page->resize(700, 900);
        page->show();
        // The security as the look-up gives it, without the quote panel's subscription (no quote link here).
        page->slotSecurityIdChanged(QStringLiteral("600000.101"));
        auto *price = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_price"));
        price->setText(QStringLiteral("10.50"));
        page->slotPriceLineEditFinished();
        qty = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_orderQty"));
        table = page->findChild<QTableWidget *>(QStringLiteral("tableWidget_splitOrder"));
        qty->setFocus();
        vexbench::runLoop(200);
    }
};

std::vector<double> g_keyOneUs;
std::vector<double> g_returnOneUs;

// The typed total goes from 1,000 to 10,000 per key: every account's allocation changes.
void keystroke(benchmark::State &state, int accounts, std::vector<double> &delaysUs)
{
    Panel panel(accounts);
    for (auto _ : state) {
        state.PauseTiming();
        panel.qty->setText(QStringLiteral("1000"));
        panel.qty->end(false);
        QApplication::processEvents();
        state.ResumeTiming();
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
        QApplication::sendEvent(panel.qty, &press);
        panel.table->viewport()->repaint();
        delaysUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (panel.page->splitOrder()->totalAllocatedQty() != 10000) {
            state.SkipWithError("the total was not split");
            break;
        }
    }
}

void returnToConfirmation(benchmark::State &state, int accounts, std::vector<double> &delaysUs)
{
    Panel panel(accounts);
    panel.qty->setText(QStringLiteral("10000"));
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    QApplication::sendEvent(panel.qty, &digit); // typed: 100,000 over the accounts
    for (auto _ : state) {
        const auto start = Clock::now();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(panel.qty, &enter);
        QPointer<multiacctdesk::OrderMessageWidget> dialog = panel.page->orderDialog();
        if (!dialog || dialog->model()->rowCount() != accounts) {
            state.SkipWithError("no confirmation of every account");
            break;
        }
        while (!dialog->isVisible())
            QApplication::processEvents();
        dialog->repaint();
        delaysUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        state.PauseTiming();
        emit dialog->orderClose();
        while (dialog)
            QApplication::processEvents();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void ratioCounters(benchmark::State &state, const std::vector<double> &delaysUs, const std::vector<double> &oneUs)
{
    vexbench::setLatencyCounters(state, delaysUs);
    const double one = vexbench::percentile(oneUs, 0.5);
    if (one > 0)
        state.counters["ratio_p50"] = vexbench::percentile(delaysUs, 0.5) / one;
}

void keystrokeOne(benchmark::State &state)
{
    g_keyOneUs.clear();
    keystroke(state, 1, g_keyOneUs);
    vexbench::setLatencyCounters(state, g_keyOneUs);
}

void keystrokeFifty(benchmark::State &state)
{
    std::vector<double> delaysUs;
    keystroke(state, 50, delaysUs);
    ratioCounters(state, delaysUs, g_keyOneUs);
}

void returnOne(benchmark::State &state)
{
    g_returnOneUs.clear();
    returnToConfirmation(state, 1, g_returnOneUs);
    vexbench::setLatencyCounters(state, g_returnOneUs);
}

void returnFifty(benchmark::State &state)
{
    std::vector<double> delaysUs;
    returnToConfirmation(state, 50, delaysUs);
    ratioCounters(state, delaysUs, g_returnOneUs);
}

} // namespace

int main(int argc, char **argv)
{
    vexbench::Session session(argc, argv);
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Multiacctdesk/singleMode"), 0);
    }
    // The single-account baselines run first: the ratios read their medians.
    benchmark::RegisterBenchmark("splitKeystroke/oneAccount", keystrokeOne)
        ->Iterations(300)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("splitKeystroke/fiftyAccounts", keystrokeFifty)
        ->Iterations(300)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("returnToConfirmation/oneAccount", returnOne)
        ->Iterations(100)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("returnToConfirmation/fiftyAccounts", returnFifty)
        ->Iterations(100)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    return vexbench::runSpecified(argc, argv);
}
