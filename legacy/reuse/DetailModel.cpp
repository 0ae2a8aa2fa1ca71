/*
 * Serves views a table whose rows are indexes into a source list, while one worker thread does the
 * reloading, sorting and exporting. Requests append tasks to taskList under taskMutex, and the
 * worker takes them in order, stores its result in latestRows and published, and emits a queued
 * signal. The GUI thread then takes the matching published entry and shows it, either by a reset
 * or by removing, inserting and repainting rows. Rows are stored in the sort column's own order,
 * and a descending view just reads them from the end.
 */
#include "DetailModel.h"

#include <QLoggingCategory>
#include <QSaveFile>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcReuseModel)

namespace legacy {

namespace {

// More separate runs of rows leaving or arriving than this, and one reset costs the views less.
constexpr int kMaxRuns = 32;
// More changed rows than this, and one repaint of what the view shows costs less than a signal per cell: a view
// drops the signal of a cell it does not show, but only after working out where the cell is, and a thousand
// changed orders a tick are twenty thousand such signals, while a screen holds some forty rows.
constexpr int kMaxRepaintRows = 64;

QVector<int> inViewOrder(const QVector<int> &rows, Qt::SortOrder order)
{
    if (order != Qt::DescendingOrder)
        return rows;
    return QVector<int>(rows.rbegin(), rows.rend());
}

// The positions in `values` (-1 skipped) of a longest strictly increasing subsequence.
std::vector<int> longestIncreasing(const std::vector<int> &values)
{
    // For values {2, 0, 1, 3}, 0 replaces 2 as the best run of length one, then 1 and 3 extend it,
    // so the positions kept are {1, 2, 3}.
    std::vector<int> tails; // tails[k]: position of the smallest last value of a run of length k + 1
    std::vector<int> before(values.size(), -1);
    for (int i = 0; i < int(values.size()); ++i) {
        if (values[std::size_t(i)] < 0)
            continue;
        // The values behind tails strictly increase, which is what makes a binary search valid. An
        // equal value replaces its peer rather than extending the run, so the result stays
        // strictly increasing.
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[std::size_t(i)],
            [&values](int position, int value) { return values[std::size_t(position)] < value; });
        if (at != tails.begin())
            before[std::size_t(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<int> kept(tails.size());
    // Each position knows its predecessor, so the run is read from its last element back and
    // filled in from the end. With no tails, k starts at -1 and the result is empty.
    for (int k = int(tails.size()) - 1, i = tails.empty() ? -1 : tails.back(); k >= 0; --k, i = before[std::size_t(i)])
        kept[std::size_t(k)] = i;
    return kept;
}

// The runs [first, last] of consecutive positions where `inside` is false.
template <class Inside> QVector<QPair<int, int>> runsOutside(int size, Inside inside)
{
    // With size 6 and only positions 0 and 3 inside, the runs are {1, 2} and {4, 5}.
    QVector<QPair<int, int>> runs;
    for (int i = 0; i < size; ++i) {
        if (inside(i))
            continue;
        if (!runs.isEmpty() && runs.last().second == i - 1)
            runs.last().second = i;
        else
            runs.append({ i, i });
    }
    return runs;
}

} // namespace

ModelRunnable::ModelRunnable(DetailModel *model)
    : model(model)
{
}

ModelRunnable::~ModelRunnable() = default;

// Holds the worker thread until takeTask returns false, so the thread's event loop handles nothing
// else in the meantime.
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

// The started flag is not cleared by stopWorker, so a stopped model cannot be started again.
void DetailModel::startWorker()
{
    if (started)
        return;
    started = true;
    runnable = new ModelRunnable(this);
    // The runnable is created without a parent, because moveToThread refuses an object that has
    // one; stopWorker deletes it instead.
    runnable->moveToThread(&workThread);
    connect(&workThread, &QThread::started, runnable, &ModelRunnable::slotThreadWork, Qt::QueuedConnection);
    connect(
        runnable, &ModelRunnable::rowIndexChanged, this,
        [this](const QVariant &rows, const QVariant &extra) {
            // Every publishRows appends one entry before its signal, and queued signals arrive in
            // order, so the oldest entry belongs to this signal.
            Published how = takePublished();
            applyUpdate(rows, extra, how.inPlace ? &how.changes : nullptr);
            releaseElsewhere(how.rows);
            releaseElsewhere(how.extra);
        },
        Qt::QueuedConnection);
    workThread.setObjectName(QStringLiteral("vexreuse-model"));
    workThread.start(QThread::InheritPriority);
}

// Lets the task in progress finish and leaves the queued ones unrun. The caller blocks until the
// thread has ended.
void DetailModel::stopWorker()
{
    if (!started || stopped)
        return;
    stopped = true;
    {
        // Clearing the flag under the mutex keeps the wake from falling between the worker's check
        // of running and its wait, which would leave it asleep and the wait below stuck.
        QMutexLocker lock(&taskMutex);
        running = false;
        taskReady.wakeAll();
    }
    // The event loop can act on quit only after slotThreadWork has returned, hence the wake comes
    // first.
    workThread.quit();
    workThread.wait();
    // The thread has ended, so nothing can run in the worker any more.
    delete runnable;
    runnable = nullptr;
}

bool DetailModel::takeTask(ModelTask &task)
{
    QMutexLocker lock(&taskMutex);
    // A wake is only a hint, so the condition is checked again after each one.
    while (running && taskList.isEmpty())
        taskReady.wait(&taskMutex);
    if (!running)
        return false;
    task = taskList.takeFirst();
    return true;
}

DetailModel::Published DetailModel::takePublished()
{
    QMutexLocker lock(&taskMutex);
    // With nothing published, the default entry has inPlace false, which leads to a reset.
    return published.isEmpty() ? Published {} : published.takeFirst();
}

// Removal and append happen under one lock, so the worker sees either the old queue or the new
// one. A queue of sort, reload, filter becomes sort, reload after updateModelData. A task the
// worker has already taken is not cancelled.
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
    // One column more than there are headers; headerData returns an invalid value for that last
    // one.
    return parent.isValid() ? 0 : layout.headers.size() + 1;
}

int DetailModel::sourceIndexAt(int viewRow) const
{
    const int size = rowIndexVec.size();
    // With five rows in descending order, view row 0 reads position 4 and view row 4 reads
    // position 0. A view row outside the list falls outside in either order and gives -1.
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

void DetailModel::refreshModelData()
{
    // The check and the append share one lock, and post is not used because it would lock the same
    // non-recursive mutex again. A burst of source changes thus leaves one queued reload; one
    // already running does not count, since it may have read the data before the latest change.
    QMutexLocker lock(&taskMutex);
    for (const ModelTask &queued : qAsConst(taskList)) {
        if (queued.type == ReloadTask || queued.type == FilterTask)
            return;
    }
    taskList.append({ ReloadTask, { { QStringLiteral("refresh"), true } } });
    taskReady.wakeOne();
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
    // Supersedes nothing, so every requested export runs, and it writes the rows as they stand
    // after the tasks queued before it.
    post({ layout.exportTask, { { QStringLiteral("fileName"), fileName } } }, {});
}

void DetailModel::slotReadCacheStarted()
{
    emit beginLoading();
}

void DetailModel::slotSourceDataChanged()
{
    refreshModelData();
}

void DetailModel::slotUpdateModelData(QVariant variant)
{
    // Without change information the rows are shown by a reset. latestRows is untouched, so a
    // later export or sort still works from the worker's own rows.
    applyUpdate(variant, QVariant(), nullptr);
}

// ---- Worker --------------------------------------------------------------------------------------------------

void DetailModel::runTask(const ModelTask &task)
{
    // Reload and filter do the same work, which is why either may replace the other in the queue.
    // The export number comes from the layout and is compared last, so it must differ from the
    // three fixed task types.
    if (task.type == ReloadTask || task.type == FilterTask)
        reload(task.params.value(QStringLiteral("refresh")).toBool());
    else if (task.type == SortTask)
        sortTask(task);
    else if (task.type == layout.exportTask)
        exportTask(task.params.value(QStringLiteral("fileName")).toString());
}

QVariant DetailModel::extraState()
{
    return QVariant();
}

void DetailModel::reload(bool refresh)
{
    if (!refresh)
        emit beginLoading();
    int column = 0;
    {
        // The lock covers only the copy, so the GUI thread can queue tasks during a long reload.
        // sortTask runs on this same thread and cannot change the column meanwhile.
        QMutexLocker lock(&taskMutex);
        column = sortColumn;
    }
    QVector<int> rows;
    RowChanges changes;
    // The order matters: offerBase fills in what reloadRows may start from, and keepBase then
    // stores the version and conditions found in changes after reloadRows.
    offerBase(changes, refresh);
    reloadRows(rows, column, changes);
    keepBase(rows, column, changes);
    publishRows(rows, extraState(), refresh ? &changes : nullptr);
}

void DetailModel::offerBase(RowChanges &changes, bool refresh) const
{
    changes.since = shownVersion;
    // A request (a new filter, the first load) walks everything: the host may have changed its filter.
    if (!refresh || !reloadBase.hasBase)
        return;
    changes.base = reloadBase.base;
    changes.baseColumn = reloadBase.baseColumn;
    changes.baseConditions = reloadBase.baseConditions;
    changes.hasBase = true;
}

void DetailModel::keepBase(const QVector<int> &rows, int column, const RowChanges &changes)
{
    shownVersion = changes.version;
    // Rows without conditions are not offered to the next refresh, which then has no base to start
    // from. The column is kept as well, because a sort changes sortColumn without touching this
    // base.
    reloadBase.hasBase = changes.hasConditions;
    reloadBase.base = rows;
    reloadBase.baseColumn = column;
    reloadBase.baseConditions = changes.conditions;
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
        // Any value other than descending counts as ascending.
        sortOrder = order == Qt::DescendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        // If column 3 is shown ascending and is requested descending, the same rows are published
        // again and only sortOrder differs.
        resort = column != sortColumn;
        if (resort)
            sortColumn = column;
    }
    // The same column again only reverses the view.
    if (resort)
        sortRows(rows, column);
    publishRows(rows, extraState());
}

void DetailModel::publishRows(const QVector<int> &rows, const QVariant &extra, const RowChanges *inPlace)
{
    {
        QMutexLocker lock(&taskMutex);
        latestRows = rows;
        // The entry must be in the list before the signal goes out, or the GUI thread could look
        // for it too early. The emit stays outside the lock because the receiver takes the same
        // mutex.
        published.append({ inPlace != nullptr, inPlace ? *inPlace : RowChanges {}, QVariant::fromValue(rows), extra });
    }
    emit runnable->rowIndexChanged(QVariant::fromValue(rows), extra);
}

void DetailModel::releaseElsewhere(QVariant &garbage)
{
    QVariant held;
    held.swap(garbage);
    // The swap has left the caller's variant invalid. The lambda is mutable so that it can drop
    // its copy on the pool thread.
    QThreadPool::globalInstance()->start(
        std::function<void()>([held = std::move(held)]() mutable { held = QVariant(); }));
}

// Fields are joined by commas without quoting, so a comma inside a text becomes a space. A text
// "-AB" is written as "'-AB", while "-5" in a numeric column keeps its plain sign.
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
        // Rows and order are copied under one lock so that they belong together; the file is then
        // written without holding up the GUI thread.
        QMutexLocker lock(&taskMutex);
        rows = latestRows;
        order = sortOrder;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file as it was.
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
        // Same mirroring as in sourceIndexAt, here applied to the worker's copy of the rows.
        const int position = order == Qt::DescendingOrder ? count - 1 - row : row;
        fields.clear();
        for (int column : layout.exportColumns) {
            fields << exportField(cellData(rows.at(position), row, column, Qt::DisplayRole).toString(),
                layout.numericColumns.contains(column));
        }
        out += fields.join(QLatin1Char(','));
        // The last row gets no line break; an export of no rows consists of the header line and
        // its break.
        if (row != count - 1)
            out += QLatin1Char('\n');
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(false);
    stream << out;
    // The stream has a buffer of its own, which must reach the file before the status is read and
    // the file committed.
    stream.flush();
    const bool written = stream.status() == QTextStream::Ok && file.commit();
    emit recordResult(written, written ? count : 0);
}

// ---- GUI thread ----------------------------------------------------------------------------------------------

void DetailModel::applyUpdate(const QVariant &rows, const QVariant &, const RowChanges *inPlace)
{
    Qt::SortOrder order = Qt::AscendingOrder;
    {
        // This is the newest order, which a later sort may have set after these rows were
        // published. replaceInPlace then refuses because the order differs from the view's, and
        // that sort's own rows follow in the next update.
        QMutexLocker lock(&taskMutex);
        order = Qt::SortOrder(sortOrder);
    }
    showRows(rows.value<QVector<int>>(), order, inPlace, [] {});
}

void DetailModel::showRows(
    const QVector<int> &rows, Qt::SortOrder order, const RowChanges *inPlace, const std::function<void()> &swapExtra)
{
    if (inPlace && replaceInPlace(rows, order, *inPlace, swapExtra))
        return;
    // A refresh that falls back to a reset has raised no loading sign until now.
    emit beginLoading();
    beginResetModel();
    rowIndexVec = rows;
    // Swapped inside the reset, so views that read again at its end find rows and extra state that
    // match.
    swapExtra();
    viewOrder = order;
    endResetModel();
    emit endLoading();
}

// The rows that keep their relative order stay where they are; the others leave and the new ones arrive in
// runs, and then the changed rows are repainted. False (nothing done) when a reset is the better way.
bool DetailModel::replaceInPlace(
    const QVector<int> &rows, Qt::SortOrder order, const RowChanges &changes, const std::function<void()> &swapExtra)
{
    // A reversed view moves nearly every row, and an empty side leaves nothing to keep, so these
    // go to a reset.
    if (order != viewOrder || rowIndexVec.isEmpty() || rows.isEmpty())
        return false;
    const QVector<int> before = inViewOrder(rowIndexVec, viewOrder);
    const QVector<int> after = inViewOrder(rows, order);
    // One more than the highest source index, used to size the lookup tables below. Those tables
    // hold one entry per source index, so an index is expected once per list.
    int top = 0;
    for (const QVector<int> *list : { &before, &after }) {
        for (int source : *list) {
            if (source < 0)
                return false;
            top = std::max(top, source + 1);
        }
    }
    std::vector<int> placeAfter(std::size_t(top), -1);
    for (int j = 0; j < after.size(); ++j)
        placeAfter[std::size_t(after.at(j))] = j;
    // The rows that stay: the common head and tail, and in between the longest run that keeps its order.
    const int shorter = std::min(before.size(), after.size());
    int head = 0;
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    // Limiting the tail to what the head left over keeps a row from being counted in both.
    int tail = 0;
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    std::vector<char> stays(std::size_t(top), 0);
    for (int i = 0; i < head; ++i)
        stays[std::size_t(before.at(i))] = 1;
    for (int i = before.size() - tail; i < before.size(); ++i)
        stays[std::size_t(before.at(i))] = 1;
    std::vector<int> middle;
    middle.reserve(std::size_t(before.size() - head - tail));
    // From {4, 7, 2, 9} to {4, 2, 7, 5, 9}, 4 is the head and 9 the tail, and the middle {7, 2}
    // maps to places {2, 1}. Only one of them can stay, here 2, so 7 leaves and arrives again.
    for (int i = head; i < before.size() - tail; ++i)
        middle.push_back(placeAfter[std::size_t(before.at(i))]);
    for (int at : longestIncreasing(middle))
        stays[std::size_t(before.at(head + at))] = 1;

    // In that example position 1 leaves and positions 2 to 3 arrive. The run limit is tested
    // before anything is modified, so returning false leaves the model untouched for the reset.
    const auto leaving = runsOutside(before.size(), [&](int i) { return stays[std::size_t(before.at(i))] != 0; });
    const auto arriving = runsOutside(after.size(), [&](int j) { return stays[std::size_t(after.at(j))] != 0; });
    if (leaving.size() + arriving.size() > kMaxRuns)
        return false;

    // While rows come and go the view order is the stored order.
    rowIndexVec = before;
    viewOrder = Qt::AscendingOrder;
    // Going from the last run to the first keeps the positions of the runs still to be removed
    // valid.
    for (int k = leaving.size() - 1; k >= 0; --k) {
        const auto run = leaving.at(k);
        beginRemoveRows(QModelIndex(), run.first, run.second);
        rowIndexVec.remove(run.first, run.second - run.first + 1);
        endRemoveRows();
    }
    // Arriving runs are given in final positions, so they go in from the top, when everything
    // above each of them is already in place.
    for (const auto &run : arriving) {
        beginInsertRows(QModelIndex(), run.first, run.second);
        rowIndexVec.insert(run.first, run.second - run.first + 1, 0);
        // The placeholder zeros are overwritten before endInsertRows, when views may start reading
        // the new rows.
        std::copy(after.begin() + run.first, after.begin() + run.second + 1, rowIndexVec.begin() + run.first);
        endInsertRows();
    }
    swapExtra();
    // Back to the stored order and the real view order together; each view row still shows the
    // same source index, so no signal is needed for the switch.
    rowIndexVec = rows;
    viewOrder = order;

    const int columns = columnCount();
    if (!leaving.isEmpty() || !arriving.isEmpty()) {
        // Rows moved: the row numbers below the first move change too, and the view repaints anyway.
        const int first = std::min(leaving.isEmpty() ? after.size() : leaving.first().first,
            arriving.isEmpty() ? after.size() : arriving.first().first);
        // If only the last of five rows left, the first move is at 4 while the last row is now 3,
        // so the start is pulled back to a row that exists.
        int from = std::min(first, after.size() - 1);
        // A changed row above the first move extends the repaint upwards. Sources that are not
        // among the new rows have no place and are skipped.
        for (int source : changes.changed) {
            if (source >= 0 && source < top && placeAfter[std::size_t(source)] >= 0)
                from = std::min(from, placeAfter[std::size_t(source)]);
        }
        emit dataChanged(index(from, 0), index(after.size() - 1, columns - 1));
        return true;
    }
    QVector<int> changedRows;
    for (int source : changes.changed) {
        if (source >= 0 && source < top && placeAfter[std::size_t(source)] >= 0)
            changedRows.append(placeAfter[std::size_t(source)]);
    }
    if (changedRows.size() > kMaxRepaintRows) {
        // The span runs from the lowest to the highest changed row, so unchanged rows between them
        // are covered too.
        const auto span = std::minmax_element(changedRows.cbegin(), changedRows.cend());
        emit dataChanged(index(*span.first, 0), index(*span.second, columns - 1));
        return true;
    }
    // One cell at a time: a view repaints just that cell, where a range repaints all it shows.
    for (int row : qAsConst(changedRows)) {
        for (int column = 0; column < columns; ++column) {
            const QModelIndex cell = index(row, column);
            emit dataChanged(cell, cell);
        }
    }
    return true;
}

} // namespace legacy
