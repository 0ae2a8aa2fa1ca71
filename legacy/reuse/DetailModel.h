#pragma once

#include "ModelTask.h"
#include "RowChanges.h"
#include "VexReuseGlobal.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <functional>

namespace legacy {

class DetailModel;

// The worker of a detail model. It lives on the model's thread and spends its whole life in slotThreadWork,
// taking the model's tasks one at a time, waiting on the queue while it is empty.
class VEXREUSE_EXPORT ModelRunnable : public QObject
{
    Q_OBJECT

public:
    explicit ModelRunnable(DetailModel *model);
    ~ModelRunnable() override;

    DetailModel *const model;

signals:
    // variant1 the row vector (QVector<int>); variant2 the order model's check states (QMap<QString, int>)
    void rowIndexChanged(QVariant variant1, QVariant variant2);

public slots:
    void slotThreadWork();
};

// What the order, execution and position models of both namespaces share: a row vector of indexes into the
// source data's list (no record copies: every painted cell reads its record afresh), a task queue served by a
// worker thread, sorting by the source data, and the CSV export.
//
// The worker keeps the newest state it produced (rows, sort column and order) under taskMutex and hands each
// state to the GUI thread through the queued rowIndexChanged; the GUI thread alone reads and replaces the rows
// the views see. A reload or filter request replaces queued reloads and filters only: a queued sort, export or
// other task survives it.
//
// A request (reload, filter, sort) ends in one model reset framed by beginLoading and endLoading. A refresh
// after the source data changed (a flood of order updates) changes the rows in place instead: the rows that left
// are removed, those that came are inserted and only the rows whose record changed are repainted, so the views
// keep their scroll position and the GUI thread never repaints the whole list for one changed order.
class VEXREUSE_EXPORT DetailModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // What tells the models apart: their headers, sortable columns, first sort column, export task and columns.
    struct Layout
    {
        QStringList headers;
        QVector<int> sortableColumns;
        int sortColumn = 0;
        int exportTask = 0;
        QVector<int> exportColumns;
        QVector<int> numericColumns; // exported as they stand: a leading "-" is a sign
    };

    ~DetailModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Queues a sort for a sortable column; other columns are ignored.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void updateModelData();
    // Queues a refresh after the source data changed, unless a reload or filter is queued already (it will read
    // the newest data).
    void refreshModelData();
    void filterModelData();
    void sortModelData(int column, Qt::SortOrder order);
    // Writes the rows in the view's order to a UTF-8 file; recordResult tells how it went.
    void record(const QString &fileName);

    // The types of the queued tasks, oldest first.
    QList<int> pendingTasks() const;
    // The sort column and order of the newest rows.
    int currentSortColumn() const;
    Qt::SortOrder currentSortOrder() const;
    QThread *workerThread() { return &workThread; }

signals:
    void beginLoading();
    void endLoading();
    void recordResult(bool success, int count);

public slots:
    void slotReadCacheStarted();
    virtual void slotSourceDataChanged();
    void slotUpdateModelData(QVariant variant);

protected:
    enum TaskType { ReloadTask = 1, FilterTask = 2, SortTask = 3 };

    DetailModel(const Layout &layout, QObject *parent);
    // The most derived constructor starts the worker once it is whole, and its destructor stops it first, so the
    // worker never calls into a part of the model that is not (or no longer) there. Both are idempotent.
    void startWorker();
    void stopWorker();

    // ---- What each model and namespace provides ------------------------------------------------------------
    // One cell of the record at the source index; invalid when the record cannot be read. Called on the GUI
    // thread and, for Qt::DisplayRole, by the export on the worker thread.
    virtual QVariant cellData(int sourceIndex, int viewRow, int column, int role) const = 0;
    // Worker thread: the accepted rows in the source data's order for the column, and those among them whose
    // record changed since changes.since.
    virtual void reloadRows(QVector<int> &rows, int sortColumn, RowChanges &changes) = 0;
    virtual void sortRows(QVector<int> &rows, int column) = 0;

    // ---- Worker thread -------------------------------------------------------------------------------------
    virtual void runTask(const ModelTask &task);
    // A refresh raises no loading sign and is shown in place.
    virtual void reload(bool refresh);
    virtual QVariant extraState(); // the second argument of rowIndexChanged
    void sortTask(const ModelTask &task);
    void exportTask(const QString &fileName);
    // With `inPlace`, the GUI thread changes its rows in place rather than resetting the model.
    void publishRows(const QVector<int> &rows, const QVariant &extra, const RowChanges *inPlace = nullptr);

    // ---- Any thread ----------------------------------------------------------------------------------------
    // Appends the task after removing the queued tasks of the given types.
    void post(const ModelTask &task, const QVector<int> &supersedes);
    static QString exportField(QString text, bool numeric);
    // Lets another thread drop the last reference: freeing a map of 100,000 keys is no work for the GUI thread.
    // Empties `garbage`.
    static void releaseElsewhere(QVariant &garbage);

    // ---- GUI thread ----------------------------------------------------------------------------------------
    virtual void applyUpdate(const QVariant &rows, const QVariant &extra, const RowChanges *inPlace);
    // Shows the rows in the order, in place when `inPlace` allows it, else in one reset; `swapExtra` replaces
    // the model's other state at the moment the rows are whole.
    void showRows(const QVector<int> &rows, Qt::SortOrder order, const RowChanges *inPlace,
        const std::function<void()> &swapExtra);
    // The source index shown in a view row, -1 when there is none.
    int sourceIndexAt(int viewRow) const;

    const Layout layout;
    QVector<int> rowIndexVec; // what the views show; GUI thread only
    Qt::SortOrder viewOrder = Qt::AscendingOrder; // the order of rowIndexVec; GUI thread only

    mutable QMutex taskMutex; // guards everything down to sortColumn
    QWaitCondition taskReady;
    QList<ModelTask> taskList;
    bool running = true;
    QVector<int> latestRows; // the worker's newest rows
    int sortOrder = Qt::AscendingOrder;
    int sortColumn = 0;
    quint64 shownVersion = 0; // worker thread: the source version of the newest rows
    // Worker thread: the rows of the last reload, with what they were made of, for the next refresh to start from.
    RowChanges reloadBase;

    // Worker thread: hands the last reload's rows to a refresh (`changes.since` set), and keeps the new ones.
    void offerBase(RowChanges &changes, bool refresh) const;
    void keepBase(const QVector<int> &rows, int column, const RowChanges &changes);

private:
    friend class ModelRunnable;
    struct Published
    {
        bool inPlace = false;
        RowChanges changes;
        QVariant rows; // the signal's own, held until the GUI thread is done with them
        QVariant extra;
    };

    bool takeTask(ModelTask &task);
    Published takePublished();
    bool replaceInPlace(const QVector<int> &rows, Qt::SortOrder order, const RowChanges &changes,
        const std::function<void()> &swapExtra);

    QList<Published> published; // under taskMutex: one per rowIndexChanged on its way, oldest first

    ModelRunnable *runnable = nullptr;
    QThread workThread;
    bool started = false;
    bool stopped = false;
};

} // namespace legacy
