#pragma once

#include <TradeRecords.h>

#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <vector>

struct SMDSecurityItem;
class QThread;

// Securities-lending limits of every credit account, keyed "fund account.code.market.credit type".
using MarginLimitTable = QMap<QString, TSMarginSecuritiesLendingMinLimitInfoField>;

namespace margindesk {

class MargindeskRunnable;

// The margin desk's signal hub. The desk's bus endpoint re-emits every delivery here, and the desk's widgets
// listen here instead of on the bus. One instance per process; it owns a worker on a thread of its own whose
// 200 ms tick turns bursts of contract and lending-limit updates into one refresh each.
class MargindeskBackstage : public QObject
{
    Q_OBJECT

public:
    // Safe from any thread; the first call starts the worker.
    static MargindeskBackstage *GetInstance();

    ~MargindeskBackstage() override;

    // Subscribes snapshot quotes for "code.market" texts. A text longer than 10 characters rejects the whole
    // batch (logged); a text without "." leaves a blank item. Safe from any thread.
    void subQuoteBySymbols(const QStringList &symbols);
    QStringList subscribedSymbols() const;

    // The items subQuoteBySymbols sends for the texts, and the texts it records; false (nothing to send) when a
    // text is too long, with the texts before it in accepted.
    static bool subscriptionItems(
        const QStringList &symbols, std::vector<SMDSecurityItem> &items, QStringList &accepted, QString &rejected);

    MargindeskRunnable *worker() const { return m_worker; }

signals:
    void fundUpdated(QVariantMap data);
    void creditFundUpdated(QVariantMap data);
    void sigShareUpdate(QVariantMap data);
    void stockQuoteUpdated(QVariantMap data);
    void entrustResult(QVariantMap data);
    void creditEntrustResult(QVariantMap data);
    void contractInfoUpdated(QVariantMap data);
    void financeContractInfosUpdated(QVariant data);
    void marginSymbolUpdate(QVariantMap data);
    void updateMarginSymbolModel(QVariant data);
    void subjectInfoUpdate(QVariantMap data);
    void updatePrivateContractRecord(QVariantMap data);
    void sigMaxOrderUpdate(QVariantMap data);
    void sigCreditCashPositionUpdate(QVariantMap data);
    void signalCreateAlgoInstanceResult(QVariantMap data);
    void sigReLogin(QString fundAccount);
    void sigQueryFund(QString fundAccount);
    void sigFundAccountLogin(QVariantMap data);

private:
    MargindeskBackstage();
    static void destroyAtExit();

    MargindeskRunnable *m_worker = nullptr;
    QThread *m_workerThread = nullptr;
    QStringList m_symbols;
    mutable QMutex m_subscriptionLock;

    static std::atomic<MargindeskBackstage *> s_instance;
    static QMutex s_creationLock;
};

// The backstage's worker, on its own thread. Its flags are touched only there (slots and timer).
class MargindeskRunnable : public QObject
{
    Q_OBJECT

public:
    // intervalMs 0 starts no timer (the tick is then driven by calling tick()).
    explicit MargindeskRunnable(int intervalMs = 200, QObject *parent = nullptr);
    ~MargindeskRunnable() override;

    // One timer tick: at most one financing refresh and one limit-table rebuild, whatever arrived since the last.
    void tick();

    // The limit table of every credit account, as the data store holds it.
    static MarginLimitTable buildLimitTable();

public slots:
    void slotContractInfoUpdated(QVariantMap data);
    void slotUpdateMarginSymbols();
    void slotCheckContractInfosHasChanged();
    void slotMarginSymbolUpdate();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool m_financingChanged = false;
    bool m_marginSymbolsDirty = true;
    int m_timerId = 0;
};

} // namespace margindesk

Q_DECLARE_METATYPE(TSMarginSecuritiesLendingMinLimitInfoField)
Q_DECLARE_METATYPE(MarginLimitTable)
