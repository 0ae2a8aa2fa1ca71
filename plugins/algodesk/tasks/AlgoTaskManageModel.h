#pragma once

#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <condition_variable>
#include <mutex>

namespace algodesk {

// The four conditions of the algo task table, each a case-sensitive part of its field; empty conditions accept
// every task. Read and set on the table's worker thread only.
class AlgoTaskManageFilter : public QObject
{
    Q_OBJECT

public:
    AlgoTaskManageFilter() = default;
    void setConditions(QString fundAccount, QString algoTaskNo, QString batchNo, QString securityCode);
    bool accepts(const TSAlgoTaskEntityField &task) const;

private:
    QString m_fundAccount;
    QString m_algoTaskNo;
    QString m_batchNo;
    QString m_securityCode;
};

enum AlgoTaskModelCommand { Rebuild = 1, Filter = 2, Sort = 3, RowCheck = 5, CheckAll = 6 };

// Orders, filters and checks the algo task rows off the GUI thread. Commands queue under a short lock and run one
// per interval; pending rebuilds, filters and sorts fold into the newest of each. The lock is held only to put or
// take a command, never while a rebuild reads the store, so neither the bus thread nor the GUI waits for one.
class AlgoTaskModelThread : public QThread
{
    Q_OBJECT

public:
    AlgoTaskModelThread(AlgoTaskManageFilter *filter, int intervalMs = 200);
    ~AlgoTaskModelThread() override;

    void enqueueCommand(int code, QVariantMap payload);
    // Takes a delivery the model no longer shows, to free it here: 100,000 keys and checks freed on the GUI thread
    // would stall the screen at every update.
    void discard(QStringList keys, QMap<QString, int> checks);
    void stop();
    int rebuilds() const { return m_rebuilds.load(); }
    // The longest time the command lock was held, in microseconds (for measurements).
    qint64 longestLockHoldUs() const { return m_longestHoldUs.load(); }

    static bool operable(int status);

    // How the rows changed from one delivered key list to the next (both sorted): an empty list when the same rows
    // stand, [kReset] when too much changed to move rows one run at a time, else the number R of removed runs, R
    // pairs (first, count) of indexes into the old list, then pairs (first, count) of inserted indexes into the new.
    static constexpr int kReset = -1;
    static QList<int> rowEdits(const QStringList &before, const QStringList &after);

signals:
    void updateModel(QStringList keys, QVariant checkState, QVariant edits);
    void globalCheckstateChanged(int state);

protected:
    void run() override;

private:
    void execute(int code, const QVariantMap &payload);
    void rebuildRows();
    void applyRowCheckState(const QVariantMap &payload);
    void applyGlobalCheckState(const QVariantMap &payload);
    void updateGlobalCheckState();

    std::mutex mutex;
    std::condition_variable wake;
    QList<int> commands;
    QList<QVariantMap> payloads;
    QList<QStringList> discardedKeys;
    QList<QMap<QString, int>> discardedChecks;
    bool running = true;
    int interval;
    AlgoTaskManageFilter *filter;
    int sortColumn = 0;
    QStringList keys;
    QStringList shownKeys; // the list last delivered, which the model holds once it took the delivery
    int globalState = 0;
    QMap<QString, int> checkStates;
    std::atomic<int> m_rebuilds { 0 };
    std::atomic<qint64> m_longestHoldUs { 0 };
};

// The algo tasks of all fund accounts as a table of 21 columns. It keeps row keys and check values only and
// reads each cell's task from the store; the worker delivers the keys with the rows' edits worked out.
class AlgoTaskManageModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    AlgoTaskManageModel(AlgoTaskManageFilter *filter, QObject *parent = nullptr, int intervalMs = 200);
    ~AlgoTaskManageModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void setFilterConditions(QVariantMap conditions);
    static bool isSortableColumn(int column) { return column == 5 || column == 11; }
    void setRowCheckState(int row, int state);
    void setGlobalCheckState(int state);
    QList<TSAlgoTaskEntityField> checkedTasks() const;
    // Whether checkedTasks() would return any task; cheap while nothing is checked.
    bool hasCheckedTasks() const;
    AlgoTaskModelThread *worker() const { return m_worker; }

signals:
    void globalCheckstateChanged(int state);
    void signalCheckMapUpdate();

public slots:
    void slotSourceDataChanged();
    // Takes a delivery of the worker: rows leave and come in place and the cells change, so that a view keeps its
    // scroll position and selection and repaints only what it shows.
    void slotUpdateModel(QStringList keys, QVariant checkState, QVariant edits = QVariant());

private:
    QStringList keys;
    QStringList headers;
    QMap<QString, int> checkStates;
    bool descending = false;
    int lastSortColumn = -1;
    AlgoTaskModelThread *m_worker = nullptr;
    mutable bool cacheDirty = false;
    mutable TSAlgoTaskEntityField cachedTask {};
};

} // namespace algodesk
