#pragma once

// The account data download: keeps, per selected fund account, CSV files of orders, executions, funds, positions,
// credit contracts, lending quotas and algo task states current in one directory for outside tools.
//
// Threads: the order and execution journals are written by a writer thread of the service's own, every refresh
// interval; the other kinds by timers whose timeouts are delivered, queued, to the thread the service lives on
// (the download form's worker thread, see DownloadServiceThread). Update slots only append to a pending list
// under its own short lock, so the bus dispatcher may call onOrderStatusUpdated directly.

#include "DownloadFileState.h"
#include "DownloadTypes.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QTimer;
class QThread;

namespace filebasket {

class FileDownloadService : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Local date and time used for file names, the minute index and the update times.
        std::function<QDateTime()> clock;
        // Off in tests that drive the passes themselves through the slots.
        bool startWriterThread = true;
        bool startTimers = true;
        // The resume state; the process-wide one when null.
        DownloadFileState *state = nullptr;
    };

    FileDownloadService();
    explicit FileDownloadService(Options options);
    ~FileDownloadService() override;

    // The process-wide service, created on the first call.
    static FileDownloadService *GetInstance();

    void setDownloadDir(const QString &dir);
    QString downloadDir() const;
    // Period of the writer thread and of the fund/position timer; never below 10 ms. Call on the thread that
    // created the service (it owns the timers).
    void setOrderExcutionRefreshTime(unsigned int ms);
    unsigned int refreshTime() const { return m_refreshMs.load(); }
    QStringList getAccountList();
    QMap<int, int> getOrderNumData(const QString &fundAccount) const;
    QMap<int, int> getDealNumData(const QString &fundAccount) const;
    DownloadFileState *resumeState() const { return m_state; }

    // Stops the timers and joins the writer thread after its current pass; idempotent.
    void shutdown();
    bool writerThreadRunning() const { return m_writer.joinable(); }

public slots:
    void onOrderStatusUpdated(QVariantMap orderUpdate);
    void onExecutionUpdated(QVariantMap executionUpdate);
    void onFundUpdated(QVariantMap fundUpdate);
    void onPositionUpdated(QVariantMap positionUpdate);
    void onAccountOptionChanged(filebasket::AccountOptions map);
    void onAlgoStatusUpdate(QVariantMap algoStatus);
    void onContractUpdate(QVariantMap contract);
    void onQuotaUpdate(QVariantMap quota);
    // One order-and-execution pass on the calling thread; the writer thread runs the same pass.
    void onTimerOrderExcutionTimeout();
    void onTimerFundPositionTimeout();
    void onTimerBanlanceContractTimeout();
    void onTimerContractDetailTimeout();
    void onTimerUpdateAccountInfoTimeTimeout();
    void onTimerAlgoStatusTimeout();

signals:
    void signalOrderNumData(filebasket::MinuteCounts counts);
    void signalDealNumData(filebasket::MinuteCounts counts);
    void signalAccountTimeInfo(filebasket::AccountUpdateTimes times);

private:
    enum Kind { Fund, Position, Order, Execution, AlgoStatus, Contract, Quota, KindCount };
    struct Pending
    {
        QMutex lock;
        QList<QVariantMap> list;
    };
    struct Grouping
    {
        QList<QVariantMap> orders;
        QList<QVariantMap> executions;
        QList<QVariantMap> algos;
    };

    void append(Pending &pending, QVariantMap &&update);
    QList<QVariantMap> take(Pending &pending);
    void copyOptions(AccountOptions &options, QString &dir) const;
    QDateTime now() const;
    QString today() const;
    void stampTime(const QString &account, Kind kind);
    void ensureResumeState(const AccountOptions &options, const QString &dir);
    QString filePath(const QString &dir, const QString &pattern, const QString &account) const;

    void runOrderExecutionLoop();
    void orderExecutionPass();
    void updateOrder();
    void initEntrustOutput();
    void updateExecution();
    void initDealOutput();
    void updateNumData();
    void updateFund();
    void updatePosition();
    void updateContract();
    void updateQuota();
    void updateAlgoStatus();
    void initAlgoStatusOutput();
    void writeAlgoRows(const QList<TSAlgoTaskEntityField> &candidates, const QString &dir);
    void queryContractDetail(const QString &fundAccount);
    // Selection of a snapshot writer pass: accounts to write, or empty for an idle tick.
    QStringList snapshotSelection(Kind kind, Pending &pending, bool FundAccountOptionData::*flag);

    std::function<QDateTime()> m_clock;
    DownloadFileState *m_state = nullptr;

    mutable QMutex m_optionLock;
    AccountOptions m_options;
    QString m_dir;

    std::atomic<unsigned int> m_refreshMs { 0 };
    std::atomic<bool> m_reset[KindCount];
    std::atomic<bool> m_running { true };

    Pending m_pending[KindCount];
    Pending m_pendingContractOrders;

    QMutex m_groupingLock;
    QHash<QString, Grouping> m_grouping;

    mutable QMutex m_countLock;
    MinuteCounts m_orderCounts;
    MinuteCounts m_dealCounts;
    QMap<QString, int> m_newOrderCounts;
    QMap<QString, int> m_newDealCounts;
    int m_lastMinuteIndex = 0;

    QMutex m_timeLock;
    AccountUpdateTimes m_updateTimes;

    QStringList m_accounts;

    QTimer *m_fundPositionTimer = nullptr;
    QTimer *m_contractQuotaTimer = nullptr;
    QTimer *m_contractDetailTimer = nullptr;
    QTimer *m_updateTimeTimer = nullptr;
    QTimer *m_algoTimer = nullptr;

    std::thread m_writer;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    qint64 m_previousPassStart = 0;
};

// Gives the service a worker thread of its own for its slots, and takes it back when destroyed: the service is
// moved back to the thread that made this object, then the worker is quit and joined.
class DownloadServiceThread
{
public:
    explicit DownloadServiceThread(FileDownloadService *service);
    ~DownloadServiceThread();
    DownloadServiceThread(const DownloadServiceThread &) = delete;
    DownloadServiceThread &operator=(const DownloadServiceThread &) = delete;
    QThread *thread() const { return m_thread; }

private:
    FileDownloadService *m_service;
    QThread *m_home;
    QThread *m_thread;
};

} // namespace filebasket

