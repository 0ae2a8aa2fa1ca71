/*
 * Revalues the positions of every fund account at regular intervals on a separate thread and
 * stores the results. The constructor moves the worker to that thread and starts it through a
 * queued signal, so the timer is created there. Each tick reads an account's fund record and
 * positions from the shared store, prices them, and compares the sums with the stored ones. Only a
 * difference leads to a store update and an event for listeners. stop() ends the thread's loop and
 * waits for a running valuation to finish.
 */
#include "CalculateTotalAssets.h"

#include "MessageIdentifiers.h"
#include "MsgCenter.h"
#include "RecordText.h"
#include "VexBusinessData.h"

#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <RecordTextQt.h>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcValuation, "vex.base.valuation")

bool differs(double a, double b)
{
    // Amounts closer than 0.0001 count as equal, so rounding noise causes no update or event.
    return std::fabs(a - b) > 0.0001;
}

// The last price when there is one, else the previous close.
template <typename Block> double priceOf(const Block &block)
{
    const double last = block.LastPx;
    // With LastPx 0 and PreClosePx 10.5 the price is 10.5; a last price up to 0.00001 counts as
    // missing.
    return last - 0 > 0.00001 ? last : double(block.PreClosePx);
}

} // namespace

CalculateTotalAssets::CalculateTotalAssets(int intervalMilliseconds)
{
    valuationWorker = new TimerThread(intervalMilliseconds);
    valuationThread = new QThread();
    valuationThread->setObjectName(QStringLiteral("TotalAssets"));
    valuationWorker->moveToThread(valuationThread);
    connect(this, &CalculateTotalAssets::sigInitTimer, valuationWorker, &TimerThread::slotInit, Qt::QueuedConnection);
    // The worker goes with its thread: deleteLater runs on the worker thread before its loop ends.
    connect(valuationThread, &QThread::finished, valuationWorker, &QObject::deleteLater);
    valuationThread->start(QThread::InheritPriority);
    // The queued call waits until the thread's event loop runs, then executes slotInit() there.
    emit sigInitTimer();
}

CalculateTotalAssets::~CalculateTotalAssets()
{
    // The thread must have ended before it is deleted, as destroying a running QThread aborts the
    // program.
    stop();
    delete valuationThread;
}

void CalculateTotalAssets::stop()
{
    // Makes a second call harmless: the destructor calls stop() again after an explicit one.
    if (valuationThread && valuationThread->isRunning()) {
        valuationThread->quit();
        valuationThread->wait();
    }
}

// An interval of zero or less falls back to 3000 ms.
TimerThread::TimerThread(int intervalMilliseconds)
    : intervalMs(intervalMilliseconds > 0 ? intervalMilliseconds : 3000)
{
}

TimerThread::~TimerThread()
{
    // The timer has no parent, so it is deleted here. This runs on the worker thread, where a
    // QTimer has to be stopped.
    if (valuationTimer) {
        valuationTimer->stop();
        delete valuationTimer;
    }
}

void TimerThread::slotInit()
{
    // A repeated signal must not start a second timer.
    if (valuationTimer)
        return;
    valuationTimer = new QTimer();
    connect(valuationTimer, &QTimer::timeout, this, &TimerThread::slotCalMarketValue);
    valuationTimer->start(intervalMs);
    // Values once right away, so the first figures do not wait for a full interval.
    slotCalMarketValue();
}

TimerThread::Valuation TimerThread::valuePositions(const QList<TSShareEntityField> &positions, bool agwCashCounter)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    Valuation value;
    for (const TSShareEntityField &position : positions) {
        const QString code = RecordText::toQString(position.securityCode);
        const int market = position.marketCode;
        const QString key = QStringLiteral("%1.%2").arg(code).arg(market);
        const double quantity = position.totalQuantity;

        if (agwCashCounter) {
            // These positions need no quote: a quantity of 5 gives 5 * 100 * 10 = 5000 here and 5
            // * 100 = 500 for the codes on 102.
            if (key == QLatin1String("RR888880.101") || key == QLatin1String("888880.101")) {
                value.bond += quantity * 100 * 10;
                continue;
            }
            if (key == QLatin1String("RR131990.102") || key == QLatin1String("131990.102")) {
                value.bond += quantity * 100;
                continue;
            }
        }
        TSMdcSecurityInfoField info {};
        // A position whose security is not in the store adds nothing to any sum.
        if (store->GetSecurityInfoByID(key, info) != 1)
            continue;
        switch (int(info.SecurityType)) {
        case 2: {
            VexStockQuote quote;
            // Without a quote the market value delivered with the position is used, as for bonds
            // and funds below.
            value.stock += store->GetStockQuote(key, quote) == 1 ? quantity * priceOf(quote.StockRecord)
                                                                 : double(position.marketValue);
            break;
        }
        case 4: {
            // This subtype is valued at 100 a unit whatever the quote: a quantity of 3 gives 3000
            // on market 101 and 300 elsewhere.
            if (RecordText::toStdString(info.SecuritySubType) == "05001") {
                value.bond += quantity * 100 * (market == 101 ? 10 : 1);
                break;
            }
            // The same factor of 10 applies to quoted bonds: 5 at 101.5 gives 5075 on market 101
            // and 507.5 elsewhere. The fallback market value is taken without it.
            VexBondQuote quote;
            if (store->GetBondQuote(key, quote) == 1)
                value.bond += quantity * priceOf(quote.BondRecord) * (market == 101 ? 10 : 1);
            else
                value.bond += position.marketValue;
            break;
        }
        case 3: {
            VexFundQuote quote;
            value.fund += store->GetFundQuote(key, quote) == 1 ? quantity * priceOf(quote.FundRecord)
                                                               : double(position.marketValue);
            break;
        }
        default:
            break;
        }
    }
    return value;
}

void TimerThread::slotCalMarketValue()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QStringList accounts = store->GetAllFundAccounts();
    for (const QString &account : accounts) {
        VexKalFund fund {};
        if (store->GetKalFundByFundAccount(account, 0, fund) != 1)
            continue;
        QList<TSShareEntityField> positions;
        store->GetKalShareByAccount(account, positions);
        // The AGW cash counter leaves the market value and total assets to the client.
        const bool agwCash = store->GetFundAccountById(account).counterType == TSCounterType_AGW_CASH;
        const Valuation value = valuePositions(positions, agwCash);
        const double total = value.total();

        // Only the fields written here are compared: the market value and total assets of other accounts belong
        // to the gateway, and comparing them would rewrite the record on every run.
        bool changed = differs(fund.StockMarketValue, value.stock) || differs(fund.BondMarketValue, value.bond)
            || differs(fund.FundMarketValue, value.fund);
        // For these accounts a changed balance alone is enough to update, because total assets are
        // the balance plus the positions.
        if (agwCash)
            changed
                = changed || differs(fund.MarketValue, total) || differs(fund.TotalAssets, fund.fundBalance + total);
        if (!changed)
            continue;
        // The store applies the values to the record as it stands now, so a newer balance is kept.
        VexKalFund stored {};
        if (store->UpdateKalFundMarketValues(account, 0, value.stock, value.bond, value.fund, agwCash, &stored) != 1)
            continue;
        qCDebug(lcValuation) << "valued" << account << "stock" << value.stock << "bond" << value.bond << "fund"
                             << value.fund;
        // The event carries the figures the store holds after the update, not those computed from
        // the earlier copy.
        QVariantMap payload;
        payload.insert(KEY_FUND_ACCOUNT, account);
        payload.insert(KEY_TOTAL_ASSETS, double(stored.TotalAssets));
        payload.insert(KEY_MARKET_VALUE, double(stored.MarketValue));
        payload.insert(KEY_CASH_ASSETS, double(stored.CashAssets));
        payload.insert(KEY_MSG_TYPE, EVT_FUND_ASSETS_UPDATED);
        MsgCenter::GetInstance()->AddEvent(account, QVariant(EVT_FUND_ASSETS_UPDATED), std::move(payload));
    }
}
