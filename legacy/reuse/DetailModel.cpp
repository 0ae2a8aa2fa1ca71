#include "DetailModel.h"

#include <QLoggingCategory>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcReuseModel)

namespace legacy {

ModelRunnable::ModelRunnable(DetailModel *model)
    : model(model)
{
}

ModelRunnable::~ModelRunnable() = default;

void ModelRunnable::slotThreadWork()
{
    qCDebug(lcReuseModel) << "ModelRunnable: Thread is running!" << model->metaObject()->className();
    ModelTask task;
    while (model->takeTask(task))
        model->runTask(task);
}

DetailModel::DetailModel(const Layout &layout, QObject *parent)
    : QAbstractTableModel(parent)
    , layout(layout)
    , sortColumn(layout.sortColumn)
{
}

DetailModel::~DetailModel()
{
    stopWorker();
}

void DetailModel::startWorker()
{
    if (started)
        return;
    started = true;
    runnable = new ModelRunnable(this);
    runnable->moveToThread(&workThread);
    connect(&workThread, &QThread::started, runnable, &ModelRunnable::slotThreadWork, Qt::QueuedConnection);
    connect(
        runnable, &ModelRunnable::rowIndexChanged, this,
        [this](const QVariant &rows, const QVariant &extra) { applyUpdate(rows, extra); }, Qt::QueuedConnection);
    workThread.setObjectName(QStringLiteral("vexreuse-model"));
    workThread.start(QThread::InheritPriority);
}

void DetailModel::stopWorker()
{
    if (!started || stopped)
        return;
    stopped = true;
    {
        QMutexLocker lock(&taskMutex);
        running = false;
        taskReady.wakeAll();
    }
    workThread.quit();
    workThread.wait();
    // The thread has ended, so nothing can run in the worker any more.
    delete runnable;
    runnable = nullptr;
}

bool DetailModel::takeTask(ModelTask &task)
{
    QMutexLocker lock(&taskMutex);
    while (running && taskList.isEmpty())
        taskReady.wait(&taskMutex);
    if (!running)
        return false;
    task = taskList.takeFirst();
    return true;
}

void DetailModel::post(const ModelTask &task, const QVector<int> &supersedes)
{
    QMutexLocker lock(&taskMutex);
    if (!supersedes.isEmpty()) {
        taskList.erase(std::remove_if(taskList.begin(), taskList.end(),
                           [&](const ModelTask &queued) { return supersedes.contains(queued.type); }),
            taskList.end());
    }
    taskList.append(task);
    taskReady.wakeOne();
}

QList<int> DetailModel::pendingTasks() const
{
    QMutexLocker lock(&taskMutex);
    QList<int> types;
    for (const ModelTask &task : taskList)
        types << task.type;
    return types;
}

int DetailModel::currentSortColumn() const
{
    QMutexLocker lock(&taskMutex);
    return sortColumn;
}

Qt::SortOrder DetailModel::currentSortOrder() const
{
    QMutexLocker lock(&taskMutex);
    return Qt::SortOrder(sortOrder);
}

// ---- Queries -------------------------------------------------------------------------------------------------

int DetailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowIndexVec.size();
}

int DetailModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : layout.headers.size() + 1;
}

int DetailModel::sourceIndexAt(int viewRow) const
{
    const int size = rowIndexVec.size();
    const int position = viewOrder == Qt::DescendingOrder ? size - 1 - viewRow : viewRow;
    if (position < 0 || position >= size)
        return -1;
    return rowIndexVec.at(position);
}

QVariant DetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const int source = sourceIndexAt(index.row());
    if (source < 0)
        return QVariant();
    return cellData(source, index.row(), index.column(), role);
}

bool DetailModel::setData(const QModelIndex &index, const QVariant &, int)
{
    return index.isValid();
}

QVariant DetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= layout.headers.size())
        return QVariant();
    return layout.headers.at(section);
}

void DetailModel::sort(int column, Qt::SortOrder order)
{
    if (layout.sortableColumns.contains(column))
        sortModelData(column, order);
}

// ---- Requests ------------------------------------------------------------------------------------------------

void DetailModel::updateModelData()
{
    post({ ReloadTask, {} }, { ReloadTask, FilterTask });
}

void DetailModel::filterModelData()
{
    post({ FilterTask, {} }, { ReloadTask, FilterTask });
}

void DetailModel::sortModelData(int column, Qt::SortOrder order)
{
    post({ SortTask, { { QStringLiteral("column"), column }, { QStringLiteral("order"), int(order) } } }, { SortTask });
}

void DetailModel::record(const QString &fileName)
{
    post({ layout.exportTask, { { QStringLiteral("fileName"), fileName } } }, {});
}

void DetailModel::slotReadCacheStarted()
{
    emit beginLoading();
}

void DetailModel::slotSourceDataChanged()
{
    updateModelData();
}

void DetailModel::slotUpdateModelData(QVariant variant)
{
    applyUpdate(variant, QVariant());
}

// ---- Worker --------------------------------------------------------------------------------------------------

void DetailModel::runTask(const ModelTask &task)
{
    if (task.type == ReloadTask || task.type == FilterTask)
        reload();
    else if (task.type == SortTask)
        sortTask(task);
    else if (task.type == layout.exportTask)
        exportTask(task.params.value(QStringLiteral("fileName")).toString());
}

QVariant DetailModel::extraState()
{
    return QVariant();
}

void DetailModel::reload()
{
    emit beginLoading();
    int column = 0;
    {
        QMutexLocker lock(&taskMutex);
        column = sortColumn;
    }
    QVector<int> rows;
    reloadRows(rows, column);
    publishRows(rows, extraState());
}

void DetailModel::sortTask(const ModelTask &task)
{
    emit beginLoading();
    const int column = task.params.value(QStringLiteral("column")).toInt();
    const int order = task.params.value(QStringLiteral("order")).toInt();
    QVector<int> rows;
    bool resort = false;
    {
        QMutexLocker lock(&taskMutex);
        rows = latestRows;
        sortOrder = order == Qt::DescendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        resort = column != sortColumn;
        if (resort)
            sortColumn = column;
    }
    // The same column again only reverses the view.
    if (resort)
        sortRows(rows, column);
    publishRows(rows, extraState());
}

void DetailModel::publishRows(const QVector<int> &rows, const QVariant &extra)
{
    {
        QMutexLocker lock(&taskMutex);
        latestRows = rows;
    }
    emit runnable->rowIndexChanged(QVariant::fromValue(rows), extra);
}

QString DetailModel::exportField(QString text, bool numeric)
{
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    // A line break inside a cell would split the row in two for every reader.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // A gateway text that a spreadsheet would run as a formula is kept as text.
    if (!numeric && !text.isEmpty()) {
        const QChar first = text.at(0);
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@'))
            text.prepend(QLatin1Char('\''));
    }
    return text;
}

void DetailModel::exportTask(const QString &fileName)
{
    QVector<int> rows;
    int order = Qt::AscendingOrder;
    {
        QMutexLocker lock(&taskMutex);
        rows = latestRows;
        order = sortOrder;
    }
    QSaveFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCDebug(lcReuseModel) << "DetailModel: cannot create" << fileName << file.errorString();
        emit recordResult(false, 0);
        return;
    }
    QStringList fields;
    for (int column : layout.exportColumns)
        fields << exportField(layout.headers.value(column), false);
    QString out = fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    const int count = rows.size();
    for (int row = 0; row < count; ++row) {
        const int position = order == Qt::DescendingOrder ? count - 1 - row : row;
        fields.clear();
        for (int column : layout.exportColumns) {
            fields << exportField(cellData(rows.at(position), row, column, Qt::DisplayRole).toString(),
                layout.numericColumns.contains(column));
        }
        out += fields.join(QLatin1Char(','));
        if (row != count - 1)
            out += QLatin1Char('\n');
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(false);
    stream << out;
    stream.flush();
    const bool written = stream.status() == QTextStream::Ok && file.commit();
    emit recordResult(written, written ? count : 0);
}

// ---- GUI thread ----------------------------------------------------------------------------------------------

void DetailModel::applyUpdate(const QVariant &rows, const QVariant &)
{
    emit beginLoading();
    beginResetModel();
    rowIndexVec = rows.value<QVector<int>>();
    {
        QMutexLocker lock(&taskMutex);
        viewOrder = Qt::SortOrder(sortOrder);
    }
    endResetModel();
    emit endLoading();
}

} // namespace legacy
