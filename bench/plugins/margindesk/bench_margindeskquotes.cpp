// The whole margin desk under a busy market: the module page as the client opens it (guide, collateral buy page
// on a security, detail tabs, fund panels) with both contract tabs opened (400 financing and 400 short-sell
// contracts over two credit accounts and 20 securities), while the quote gateway pushes 2,000 snapshots a second
// of those securities over loopback (socket, session, store, bus, the desk's endpoint and backstage, the pages'
// slots, the quote panel and the contract tables' market values). Measured: the GUI thread's busy share and its
// longest stall (goal: under 25 % and no stall over 16 ms), and the paints of the contract table in front that show
// a market value moved by the quotes (quote_paints; a run whose quotes never reach the screen fails).

#include "BenchQuotes.h"
#include "BenchSession.h"
#include "BenchTradeGateway.h"

#include <Margindesk.h>
#include <MargindeskWidget.h>
#include <MessageIdentifiers.h>
#include <VexBusinessData.h>
#include <collateral/SingleTradeWidget.h>
#include <credit/CreditContractWidget.h>
#include <entry/TradeWidget.h>

#include <QAbstractItemView>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace {

constexpr int kSecurities = 20;
constexpr int kContractsPerAccount = 200;
const QByteArray kAccounts[] = { "98800003", "98800004" };

vextest::QuoteGateway *g_quotes = nullptr;

using vexbench::setText;

QByteArray code(int n)
{
    return QByteArray::number(600000 + n * 3);
}

void fillStore()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSTradingUserInfoField user {};
    setText(user.UserName, "trader1");
    store->SetLoginAccount(user);
    QList<TSMdcSecurityInfoField> securities;
    for (int n = 0; n < kSecurities; ++n) {
        TSMdcSecurityInfoField info {};
        setText(info.StockCode, code(n));
        info.MarketCode = TSMarketCodeEnum(101);
        info.SecurityType = 2;
        setText(info.StockName, "证券" + QByteArray::number(n));
        securities << info;
    }
    store->AddSecurityInfo(securities);
    int serial = 0;
    for (const QByteArray &account : kAccounts) {
        TSFundAccountField record {};
        setText(record.FundAccount, account);
        setText(record.AssetProp, "7");
        setText(record.ProductName, "信用账户");
        store->AddFundAccount(record);
        TSStockAccountField stock {};
        setText(stock.StockAccount, "E" + account);
        setText(stock.FundAccount, account);
        stock.ExchangeType = 101;
        store->AddStockAccounts(QString::fromLatin1(account), &stock, 1);
        TSCreditBalanceInfoField balance {};
        setText(balance.fundAccount, account);
        balance.totalAssets = 1000000;
        balance.NonLiquidAvailable = 800000;
        balance.CreditAvailable = 2000000;
        store->AddKalCreditFund(balance);
        const QString name = QString::fromLatin1(account);
        for (int c = 0; c < kContractsPerAccount; ++c) {
            TSContractInfoField contract {};
            setText(contract.openingSerialNum, "K" + QByteArray::number(++serial));
            setText(contract.securityCode, code(c % kSecurities));
            contract.marketCode = TSMarketCodeEnum(101);
            contract.openingAmt = 10000 + c;
            contract.openingQty = 1000;
            contract.openingDate = 20261201;
            contract.expirationDate = 20270601;
            store->AddKalFContractInfo(name, name, contract);
            store->AddKalSContractInfo(name, name, contract);
        }
    }
}

void BM_DeskWithContractTabs(benchmark::State &state)
{
    const int snapshots = int(state.range(0));
    const int perSecond = int(state.range(1));
    margindesk::Margindesk page;
    page.Initialize();
    page.resize(1600, 900);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page)) {
        state.SkipWithError("the desk was not exposed");
        return;
    }
    margindesk::MargindeskWidget *desk = page.desk();
    // The collateral buy page follows the first security, as a trader's does.
    desk->trade()->buyPage()->selectSecurity(QString::fromLatin1(kAccounts[0]),
        QString::fromLatin1(code(0)) + QStringLiteral(".101"), QStringLiteral("买入"), 0);
    // Both contract tabs opened; the short-sell contracts stay in front.
    desk->tabs()->setCurrentIndex(3);
    vexbench::runLoop(300);
    desk->tabs()->setCurrentIndex(4);
    // The contract answers, as the business logic announces them once the contracts are stored.
    for (int kind : { 1, 2 })
        MsgCenter::GetInstance()->AddEvent(QStringLiteral("bench"), QVariant(EVT_CREDIT_CONTRACT_UPDATED),
            QVariant(QVariantMap { { KEY_CREDIT_IDENTIFICATION, kind } }));
    vexbench::runLoop(1500);
    if (!desk->financingView() || !desk->marginDebtView() || desk->marginDebtView()->model()->rowCount() == 0) {
        state.SkipWithError("the contract tabs were not built");
        return;
    }
    // The quotes must reach the screen: the short-sell contracts in front show their market value at the
    // newest price, so paints of that table showing a value other than the one before the quotes are counted.
    QAbstractItemView *contracts = nullptr;
    for (QAbstractItemView *v : desk->marginDebtView()->findChildren<QAbstractItemView *>())
        if (v->isVisible() && (!contracts || v->viewport()->width() > contracts->viewport()->width()))
            contracts = v;
    int valueColumn = -1;
    for (int c = 0; contracts && c < contracts->model()->columnCount(); ++c)
        if (contracts->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("融券负债市值"))
            valueColumn = c;
    if (valueColumn < 0) {
        state.SkipWithError("no market value column on the screen");
        return;
    }
    const auto shownValue = [&] {
        const int top = std::max(0, contracts->indexAt(QPoint(1, 1)).row());
        return contracts->model()->index(top, valueColumn).data().toString();
    };
    const QString before = shownValue();
    int quotePaints = 0;
    vexbench::PaintWatch watch([&](QObject *) { quotePaints += shownValue() != before ? 1 : 0; });
    contracts->viewport()->installEventFilter(&watch);
    for (auto _ : state) {
        vexbench::WorkProbe work;
        vexbench::measurePaced(state, snapshots, perSecond, 10000, 1000, [](int n) {
            g_quotes->pushRecord(vexbench::stockSnapshot(code(n % kSecurities).toStdString(), n / kSecurities));
        });
        state.counters["longest_work_ms"] = double(work.longestNs) / 1e6;
    }
    contracts->viewport()->removeEventFilter(&watch);
    state.counters["quote_paints"] = quotePaints;
    if (snapshots > 0 && quotePaints == 0)
        state.SkipWithError("no quote reached the screen");
    state.counters["contract_rows"]
        = double(desk->financingView()->model()->rowCount() + desk->marginDebtView()->model()->rowCount());
}
// The second run pushes nothing for as long: what the desk's own timers and the machine cost on their own.
BENCHMARK(BM_DeskWithContractTabs)
    ->Args({ 20000, 2000 })
    ->Args({ 0, 0 })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vexbench::Session session(argc, argv);
    fillStore();
    session.startBus();
    // The desk's queries go to a gateway that takes them and answers nothing.
    const auto trade = vexbench::connectTradeGateway();
    const auto quotes = vexbench::connectQuoteGateway();
    if (!trade || !quotes)
        return 1;
    g_quotes = quotes.get();
    vexbench::runLoop(500);
    return vexbench::runSpecified(argc, argv);
}
