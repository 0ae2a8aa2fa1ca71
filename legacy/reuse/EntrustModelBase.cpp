/*
 * Keeps the tick state of each order consistent between the GUI thread, where single ticks are
 * made, and the worker, where reloads, check-all and repeals run. The views read checkStateMap,
 * while latestChecks is the newest state under taskMutex; a tick is written to both and to
 * tickLog. A worker task that rewrites the states copies latestChecks and clears the log, computes
 * without the lock, then lays the logged ticks over its result and publishes it. The GUI thread
 * finally swaps the newest states in together with the rows.
 */
#include "EntrustModelBase.h"

namespace legacy {

EntrustModelBase::EntrustModelBase(const Layout &layout, QObject *parent)
    : DetailModel(layout, parent)
{
}

EntrustModelBase::~EntrustModelBase() = default;

// A listed -1 always wins. Otherwise a header state of 0 or 2 is given to every listed order, so
// new orders arrive ticked under a ticked header. With header state 1 an order keeps its own
// state: one at 2 stays 2, while a new one, or one that was -1 and is now 0, becomes 0. Keys that
// are not listed keep their entries.
void EntrustModelBase::mergeCheckStates(QMap<QString, int> &states, const QMap<QString, int> &listed, int globalState)
{
    // A state that stays is not written: the map, shared with the views' copy, is copied only when one changes.
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
        const auto was = qAsConst(states).constFind(it.key());
        const bool known = was != states.constEnd();
        int state = 0;
        if (it.value() == -1)
            state = -1;
        else if (globalState == Qt::Unchecked || globalState == Qt::Checked)
            state = globalState;
        else
            state = known && was.value() != -1 ? was.value() : int(Qt::Unchecked);
        if (!known || was.value() != state)
            states.insert(it.key(), state);
    }
}

// Orders at -1 count neither for nor against: {-1, 2, 2} gives 2, {-1, 2, 0} gives 1 and {-1, 0,
// 0} gives 0.
int EntrustModelBase::headerState(const QMap<QString, int> &states)
{
    int blocked = 0;
    int checked = 0;
    for (int state : states) {
        if (state == -1)
            ++blocked;
        else if (state == Qt::Checked)
            ++checked;
    }
    const int all = states.size();
    // Must precede the next test: with no entries, or only -1 ones, that test would hold as well
    // and show a ticked header over nothing ticked.
    if (blocked == all)
        return Qt::Unchecked;
    if (blocked + checked == all)
        return Qt::Checked;
    if (checked == 0)
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

bool EntrustModelBase::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.model() != this)
        return false;
    const int source = sourceIndexAt(index.row());
    if (source < 0)
        return false;
    if (role != Qt::UserRole || index.column() != 0)
        return true;
    // The row shown is first mapped to its source record, as the states are kept per order key and
    // survive sorting and filtering.
    const QString key = keyAt(source);
    // An order that cannot be cancelled keeps its -1.
    const auto at = checkStateMap.constFind(key);
    if (key.isEmpty() || at == checkStateMap.constEnd() || at.value() == -1)
        return false;
    const int state = value.toInt();
    checkStateMap[key] = state;
    {
        // Stored and logged under one lock: latestChecks serves the next task, tickLog the one
        // that has already taken its copy.
        QMutexLocker lock(&taskMutex);
        latestChecks[key] = state;
        tickLog[key] = state;
    }
    emit dataChanged(index, index);
    // The header's state is recomputed on the worker and comes back later through stateChagned.
    updateGlobalCheckState();
    return true;
}

void EntrustModelBase::repealSelectEntrusts()
{
    post({ RepealTask, {} }, {});
}

void EntrustModelBase::slotCheckStateChagned(int state)
{
    post({ CheckAllTask, { { QStringLiteral("state"), state } } }, { CheckAllTask });
}

void EntrustModelBase::updateGlobalCheckState()
{
    post({ HeaderStateTask, {} }, { HeaderStateTask });
}

// Being virtual, this is also what runs when the source's signal is connected to the slot by its
// base class signature.
void EntrustModelBase::slotSourceDataChanged()
{
    refreshModelData();
    emit entrustUpdated();
}

void EntrustModelBase::slotUpdateModelData(QVariant variant1, QVariant variant2)
{
    applyUpdate(variant1, variant2, nullptr);
}

// ---- Worker --------------------------------------------------------------------------------------------------

void EntrustModelBase::runTask(const ModelTask &task)
{
    switch (task.type) {
    case CheckAllTask:
        checkAll(task.params.value(QStringLiteral("state")).toInt());
        break;
    case HeaderStateTask:
        recomputeHeader();
        break;
    case RepealTask:
        repeal();
        break;
    default:
        DetailModel::runTask(task);
        break;
    }
}

void EntrustModelBase::reloadRows(QVector<int> &rows, int sortColumn, RowChanges &changes)
{
    // The keys are dropped: a caller of this wants the rows only, and the check states stay as
    // they are.
    QMap<QString, int> keys;
    reloadEntrusts(rows, keys, sortColumn, changes);
}

QVariant EntrustModelBase::extraState()
{
    QMutexLocker lock(&taskMutex);
    return QVariant::fromValue(latestChecks);
}

// Stores the states (and rows) as the newest, with the ticks made on the GUI thread since the copy laid over
// them; an order that turned non-cancellable stays at -1.
void EntrustModelBase::commitChecks(const QVector<int> *rows, QMap<QString, int> &states, const RowChanges *inPlace)
{
    // Overlay, clearing and storing share one lock, so a tick lands either in the log before it or
    // in the new latestChecks after it. For example, a task copies A = 0, the user ticks A, and
    // the log turns the result to A = 2. Logged orders no longer among the states are ignored.
    // Null rows mean that the last rows stay.
    QVector<int> published;
    {
        QMutexLocker lock(&taskMutex);
        for (auto it = tickLog.constBegin(); it != tickLog.constEnd(); ++it) {
            auto at = states.find(it.key());
            if (at != states.end() && at.value() != -1)
                at.value() = it.value();
        }
        tickLog.clear();
        latestChecks = states;
        published = rows ? *rows : latestRows;
    }
    publishRows(published, QVariant::fromValue(states), inPlace);
}

void EntrustModelBase::reload(bool refresh)
{
    if (!refresh)
        emit beginLoading();
    QMap<QString, int> states;
    int column = 0;
    {
        QMutexLocker lock(&taskMutex);
        states = latestChecks;
        // Ticks so far are already in the copy, so the log restarts in the same lock and holds
        // only later ones.
        tickLog.clear();
        column = sortColumn;
    }
    QVector<int> rows;
    QMap<QString, int> keys;
    RowChanges changes;
    offerBase(changes, refresh);
    // Rows made from the last ones list only the changed orders' keys: the others keep the states they have.
    reloadEntrusts(rows, keys, column, changes);
    keepBase(rows, column, changes);
    mergeCheckStates(states, keys, globalCheckState);
    commitChecks(&rows, states, refresh ? &changes : nullptr);
}

void EntrustModelBase::checkAll(int state)
{
    // Kept for later reloads, where mergeCheckStates gives this state to the orders listed then.
    globalCheckState = state;
    QMap<QString, int> states;
    {
        QMutexLocker lock(&taskMutex);
        states = latestChecks;
        // An older tick left in the log would be laid over the result: an order unticked before
        // the header was ticked would end up unticked again.
        tickLog.clear();
    }
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (it.value() != -1)
            it.value() = state;
    }
    // The header already shows the state: no stateChagned.
    commitChecks(nullptr, states);
}

void EntrustModelBase::recomputeHeader()
{
    QMap<QString, int> states;
    {
        QMutexLocker lock(&taskMutex);
        // The log is left alone because these states are only read and never written back.
        states = latestChecks;
    }
    globalCheckState = headerState(states);
    emit stateChagned(globalCheckState);
}

void EntrustModelBase::repeal()
{
    emit beginLoading();
    QVector<int> rows;
    QMap<QString, int> states;
    {
        // Rows and states are copied under one lock so that they belong together, and it is
        // released before the cancels go out, so ticking does not wait for them.
        QMutexLocker lock(&taskMutex);
        rows = latestRows;
        states = latestChecks;
    }
    const RepealOutcome outcome = repealOrders(rows, states);
    if (outcome.kept > 0) {
        // With three orders ticked and two sent, this emits repealSkipped(1) and then
        // repealCount(2). If all three are left out, repealCount(0) still follows.
        if (outcome.kept > outcome.sent)
            emit repealSkipped(outcome.kept - outcome.sent);
        emit repealCount(outcome.sent);
    }
    emit endLoading();
}

// ---- GUI thread ----------------------------------------------------------------------------------------------

void EntrustModelBase::applyUpdate(const QVariant &rows, const QVariant &, const RowChanges *inPlace)
{
    QMap<QString, int> checks;
    Qt::SortOrder order = Qt::AscendingOrder;
    {
        // The newest states: a tick made while this update was on its way is in them.
        QMutexLocker lock(&taskMutex);
        checks = latestChecks;
        order = Qt::SortOrder(sortOrder);
    }
    QMap<QString, int> old;
    // The states are exchanged inside the callback given to showRows, not before the call, so that
    // they change along with the rows.
    showRows(rows.value<QVector<int>>(), order, inPlace, [&] { old = std::exchange(checkStateMap, checks); });
    checks = {};
    QVariant garbage = QVariant::fromValue(old);
    // The maps are implicitly shared; emptying this one leaves garbage as the function's only hold
    // on the previous states when it is handed over.
    old = {};
    releaseElsewhere(garbage);
}

} // namespace legacy
