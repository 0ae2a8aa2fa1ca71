#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <QWaitCondition>

#include <TradeRecords.h>

#include <memory>

class AbstractFilter;

// Worker of one algo task model: builds the row keys (reading every account's tasks page by page through the
// filter) from a small queue in which a newer task of a kind replaces the waiting one. It starts at most one
// task per pacing interval (200 ms), so bursts of change signals collapse into one reload.
class AlgoTaskDetailModelThread : public QThread
{
    Q_OBJECT

public:
    enum TaskType { Reload = 1, Conditions = 2, Sort = 3 };

    explicit AlgoTaskDetailModelThread(AbstractFilter *filter);
    // Stops the loop and waits for the running task to end.
    ~AlgoTaskDetailModelThread() override;

    void addTask(int type, QVariantMap params);
    void setPaceInterval(int msec);
    int pendingTasks();

signals:
    void updateModel(QStringList keys);
    void recordResult(bool success, int count);

protected:
    void run() override;

private:
    void runTask(int type, const QVariantMap &params);
    void reload();

    QList<int> taskTypes;
    QList<QVariantMap> taskParams;
    QMutex mutex;
    QWaitCondition wake;
    bool running = true;
    int paceMsec = 200;
    AbstractFilter *filter;
    int sortByTime = 1;
    QStringList keys;
};

// Rows of the algo task view: one text key per visible task; each cell reads its record from the store when it
// is asked for. The hub reports changed tasks, the filter decides which become rows.
class AlgoTaskDetailModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    AlgoTaskDetailModel(AbstractFilter *filter, QObject *parent = nullptr);
    ~AlgoTaskDetailModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void setFilterConditions(QVariantMap conditions);
    bool isSortableColumn(int column);
    AlgoTaskDetailModelThread *workerThread() const;

signals:
    void beginLoad();
    void endLoad();
    void runnableTask(QVariantMap data);
    void recordResult(bool success, int count);

public slots:
    void slotUpdateData(int type);
    void slotSourceDataChanged();
    void slotUpdateModel(QStringList newKeys);
    void slotUpdateModelBegin();
    void slotUpdateModelItem(QString key);
    void slotUpdateModelEnd();
    void slotAlgoTaskRunInfoUpdated();

private:
    struct HubGate;

    bool validApi() const;

    QStringList keys;
    int reversed = 1;
    AlgoTaskDetailModelThread *worker = nullptr;
    int api = 0;
    int sortColumn = 3;
    mutable bool rereadPending = false;
    // The record last read, shared by the cells of one row.
    mutable TSAlgoTaskEntityField m_record {};
    mutable bool m_recordValid = false;
    // The hub reaches the model on its own thread through this gate, which the destructor closes first.
    std::shared_ptr<HubGate> m_gate;
};
