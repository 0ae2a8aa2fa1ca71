/*
 * Turns the stored algo tasks into table rows on a worker thread and shows them through a Qt
 * model. A notice from the signal center, a filter, a sort or a check becomes a queued command;
 * the worker runs it, changes its own key list and check values, and emits them with the row
 * edits. The model takes that delivery through a queued connection, applies the edits to its copy
 * and hands the old lists back to be freed. The row key, "t:sortkey|account|taskno", ties both
 * sides together: its text order is the row order, and the part after the first bar is the key of
 * the check values.
 */
#include "AlgoTaskManageModel.h"

#include "AlgodeskSignalCenter.h"

#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace algodesk {

namespace {

// Pads the time to nine characters, so 93000123 becomes 093000123. Text order then equals time
// order in the row keys, and the first six characters can be cut as hour, minute and second.
QString paddedTime(const TSAlgoTaskEntityField &task)
{
    return RecordText::toQString(task.entrustTime).rightJustified(9, QLatin1Char('0'));
}

QColor skin(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QString::fromLatin1(key)));
}

// Sides 1, 14 and 16 get the red colours in data(); any other side gets the green ones.
bool buying(int side)
{
    return side == 1 || side == 14 || side == 16;
}

} // namespace

void AlgoTaskManageFilter::setConditions(QString fundAccount, QString algoTaskNo, QString batchNo, QString securityCode)
{
    m_fundAccount = fundAccount;
    m_algoTaskNo = algoTaskNo;
    m_batchNo = batchNo;
    m_securityCode = securityCode;
}

// The conditions that are set must all hold. Task and batch numbers are matched as decimal text,
// so the condition 12 accepts task 5123.
bool AlgoTaskManageFilter::accepts(const TSAlgoTaskEntityField &task) const
{
    if (!m_fundAccount.isEmpty() && RecordText::toQString(task.fundAccount).indexOf(m_fundAccount) < 0)
        return false;
    if (!m_securityCode.isEmpty() && RecordText::toQString(task.securityCode).indexOf(m_securityCode) < 0)
        return false;
    if (!m_algoTaskNo.isEmpty() && QString::number(task.algoTaskNo).indexOf(m_algoTaskNo) < 0)
        return false;
    if (!m_batchNo.isEmpty() && QString::number(task.batchNo).indexOf(m_batchNo) < 0)
        return false;
    return true;
}

// The filter is borrowed, not owned: the worker reads it during rebuilds, so it must outlive this
// thread.
AlgoTaskModelThread::AlgoTaskModelThread(AlgoTaskManageFilter *f, int intervalMs)
    : interval(intervalMs)
    , filter(f)
{
}

AlgoTaskModelThread::~AlgoTaskModelThread()
{
    // The thread must have ended before its mutex, queues and lists are destroyed.
    stop();
}

void AlgoTaskModelThread::stop()
{
    {
        // Changed under the lock, so that the worker cannot test the flag, miss the wake-up and
        // then sleep on. A command already running is finished before wait() returns; those still
        // queued are dropped.
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
    }
    wake.notify_all();
    wait();
}

bool AlgoTaskModelThread::operable(int status)
{
    // A task with any other status gets the check value -1 in rebuildRows(), and the check
    // commands skip such rows.
    return status == 0 || status == 1 || status == 2 || status == 19 || status == 20;
}

void AlgoTaskModelThread::enqueueCommand(int code, QVariantMap payload)
{
    {
        QElapsedTimer held;
        std::lock_guard<std::mutex> lock(mutex);
        // Started once the lock is taken, so that the time spent waiting for it is not counted as
        // holding it.
        held.start();
        // The older command of the same code goes and the new one joins the end: Rebuild, RowCheck
        // plus a new Rebuild leaves RowCheck, Rebuild. Row checks and check-alls are not folded,
        // since each carries a change of its own.
        if (code == Rebuild || code == Filter || code == Sort) {
            // Walked from the end, so that a removal does not shift the entries still to be looked
            // at. Both lists must change together, because a command and its payload share an
            // index.
            for (int i = commands.size() - 1; i >= 0; --i) {
                if (commands.at(i) == code) {
                    commands.removeAt(i);
                    payloads.removeAt(i);
                }
            }
        }
        commands.append(code);
        payloads.append(payload);
        const qint64 us = held.nsecsElapsed() / 1000;
        if (us > m_longestHoldUs.load())
            m_longestHoldUs.store(us);
    }
    wake.notify_all();
}

void AlgoTaskModelThread::discard(QStringList oldKeys, QMap<QString, int> checks)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        discardedKeys.append(std::move(oldKeys));
        discardedChecks.append(std::move(checks));
    }
    wake.notify_all();
}

void AlgoTaskModelThread::run()
{
    using Clock = std::chrono::steady_clock;
    // Set back by one interval, so that the first command runs without a wait.
    Clock::time_point last = Clock::now() - std::chrono::milliseconds(interval);
    std::unique_lock<std::mutex> lock(mutex);
    const auto freeDiscarded = [this, &lock] {
        if (discardedKeys.isEmpty() && discardedChecks.isEmpty())
            return;
        // Swapped out under the lock, which costs little, and freed after it is released, so that
        // a large list does not hold up enqueueCommand().
        QList<QStringList> keysGone;
        QList<QMap<QString, int>> checksGone;
        keysGone.swap(discardedKeys);
        checksGone.swap(discardedChecks);
        lock.unlock();
        keysGone.clear();
        checksGone.clear();
        lock.lock();
    };
    while (running) {
        wake.wait(lock, [this] { return !running || !commands.isEmpty() || !discardedKeys.isEmpty(); });
        if (!running)
            break;
        freeDiscarded();
        // The wake-up may have been for discarded lists alone.
        if (commands.isEmpty())
            continue;
        // Ends early only on a stop; otherwise it sleeps until one interval after the last command
        // began. The command is taken after this wait, so newer ones arriving meanwhile can still
        // replace it in the queue.
        if (wake.wait_until(lock, last + std::chrono::milliseconds(interval), [this] { return !running; }))
            break;
        last = Clock::now();
        const int code = commands.takeFirst();
        const QVariantMap payload = payloads.takeFirst();
        // The command runs without the lock. The keys, check values, sort column and filter it
        // works on are used on this thread alone, so they need none.
        lock.unlock();
        execute(code, payload);
        lock.lock();
    }
}

void AlgoTaskModelThread::execute(int code, const QVariantMap &payload)
{
    switch (code) {
    case Rebuild:
        rebuildRows();
        break;
    case Filter:
        // A name absent from the payload reads as an empty text and so clears that condition; a
        // filter command replaces all four.
        filter->setConditions(payload.value(QStringLiteral("fundAccount")).toString(),
            payload.value(QStringLiteral("algoTaskNo")).toString(), payload.value(QStringLiteral("batchNo")).toString(),
            payload.value(QStringLiteral("securityCode")).toString());
        rebuildRows();
        break;
    case Sort:
        sortColumn = payload.value(QStringLiteral("sortColumn")).toInt();
        rebuildRows();
        break;
    case RowCheck:
        applyRowCheckState(payload);
        break;
    case CheckAll:
        applyGlobalCheckState(payload);
        break;
    default:
        break;
    }
}

void AlgoTaskModelThread::rebuildRows()
{
    ++m_rebuilds;
    keys.clear();
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : store->GetAllFundAccounts()) {
        const QString trade = store->GetTradeAccountByFundAccount(account);
        const int groups = store->GetKalAlgoTaskGroupCountByAccount(trade, account);
        for (int g = 0; g < groups; ++g) {
            QList<TSAlgoTaskEntityField> list;
            if (!store->GetKalAlgoTaskGroupDataByAccount(account, account, unsigned(g), list))
                continue;
            for (const TSAlgoTaskEntityField &t : qAsConst(list)) {
                // A task filtered out here keeps the check value it had, so its check is back when
                // a later filter lets it through.
                if (filter && !filter->accepts(t))
                    continue;
                const QString sortKey = sortColumn == 5 ? account : paddedTime(t);
                // An example is "t:093000123|A1|77", or "t:A1|A1|77" when sorted by account. Rows
                // with equal sort keys and accounts follow the task number as text, which puts 10
                // before 9.
                keys << QStringLiteral("t:%1|%2|%3").arg(sortKey, account).arg(t.algoTaskNo);
                const QString checkKey = QStringLiteral("%1|%2").arg(account).arg(t.algoTaskNo);
                const bool canOperate = operable(int(t.taskStatus));
                auto it = checkStates.find(checkKey);
                // A known task keeps its check until its status no longer allows an operation. A
                // new one starts with the state of the header check, so it arrives checked while
                // that stands at 2.
                if (it != checkStates.end()) {
                    if (!canOperate)
                        *it = -1;
                } else {
                    checkStates.insert(checkKey, canOperate ? globalState : -1);
                }
            }
        }
    }
    // rowEdits() walks both lists as sorted ones, and the model relies on this ascending order as
    // well.
    keys.sort();
    const QList<int> edits = rowEdits(shownKeys, keys);
    shownKeys = keys;
    emit updateModel(keys, QVariant::fromValue(checkStates), QVariant::fromValue(edits));
    updateGlobalCheckState();
}

// Walks both sorted lists side by side: a key found only in the old one belongs to a removed run,
// a key found only in the new one to an inserted run. From a, b, c to a, c, d the result is 1, 1,
// 1, 2, 1: one removed run, one row from old index 1, then one row inserted at new index 2.
QList<int> AlgoTaskModelThread::rowEdits(const QStringList &before, const QStringList &after)
{
    // Beyond this many runs a reset costs the view less than moving rows run by run (a new sort or filter).
    constexpr int kMostRuns = 64;
    // Filling an empty table or emptying a full one is sent as a reset.
    if (before.isEmpty() != after.isEmpty())
        return { kReset };
    QList<int> removed;
    QList<int> inserted;
    int i = 0;
    int j = 0;
    while (i < before.size() || j < after.size()) {
        if (j >= after.size() || (i < before.size() && before.at(i) < after.at(j))) {
            const int first = i;
            while (i < before.size() && (j >= after.size() || before.at(i) < after.at(j)))
                ++i;
            removed << first << i - first;
        } else if (i >= before.size() || after.at(j) < before.at(i)) {
            const int first = j;
            while (j < after.size() && (i >= before.size() || after.at(j) < before.at(i)))
                ++j;
            inserted << first << j - first;
        } else {
            ++i;
            ++j;
        }
        // Tested after each run, so the walk stops at the 65th instead of comparing the rest of
        // two long lists.
        if ((removed.size() + inserted.size()) / 2 > kMostRuns)
            return { kReset };
    }
    if (removed.isEmpty() && inserted.isEmpty())
        return {};
    return QList<int> { removed.size() / 2 } + removed + inserted;
}

void AlgoTaskModelThread::applyRowCheckState(const QVariantMap &payload)
{
    const QString key = payload.value(QStringLiteral("key")).toString();
    // Cuts "t:093000123|A1|77" down to "A1|77", the key of the check values, which stays the same
    // under any sort column.
    const QString checkKey = key.mid(key.indexOf(QLatin1Char('|')) + 1);
    auto it = checkStates.find(checkKey);
    // The row was clicked on an earlier delivery; by now its task may have become inoperable, and
    // then the click is dropped.
    if (it == checkStates.end() || *it == -1)
        return;
    *it = payload.value(QStringLiteral("state")).toInt();
    // The empty edits tell the model that the same rows stand and only cells changed.
    emit updateModel(keys, QVariant::fromValue(checkStates), QVariant());
    updateGlobalCheckState();
}

void AlgoTaskModelThread::applyGlobalCheckState(const QVariantMap &payload)
{
    globalState = payload.value(QStringLiteral("state")).toInt();
    // Sets the rows that pass the filter; checks of hidden tasks stay as they are.
    for (const QString &key : qAsConst(keys)) {
        auto it = checkStates.find(key.mid(key.indexOf(QLatin1Char('|')) + 1));
        if (it != checkStates.end() && *it != -1)
            *it = globalState;
    }
    emit updateModel(keys, QVariant::fromValue(checkStates), QVariant());
    // The chosen sort column stays: the rows keep the order the header shows.
    rebuildRows();
}

void AlgoTaskModelThread::updateGlobalCheckState()
{
    int c2 = 0;
    int cn = 0;
    int co = 0;
    for (int v : qAsConst(checkStates)) {
        if (v == 2)
            ++c2;
        else if (v == -1)
            ++cn;
        else
            ++co;
    }
    const int total = checkStates.size();
    // Rows at -1 count for neither side: 2, 2, -1 gives 2, while 2, 0, -1 gives 1. With no rows,
    // or only rows at -1, the first test already holds and the result is 0. Tasks hidden by the
    // filter are counted too.
    const int state = total == co + cn ? 0 : total == c2 + cn ? 2 : 1;
    globalState = state;
    emit globalCheckstateChanged(state);
}

AlgoTaskManageModel::AlgoTaskManageModel(AlgoTaskManageFilter *filter, QObject *parent, int intervalMs)
    : QAbstractTableModel(parent)
{
    qRegisterMetaType<QMap<QString, int>>("QMap<QString,int>");
    // The position in this list is the column number that data() and sort() go by, so a heading
    // put in between shifts their cases.
    headers << QString() << QStringLiteral("序号") << QStringLiteral("批号") << QStringLiteral("母单编号")
            << QStringLiteral("算法名称") << QStringLiteral("资金账户") << QStringLiteral("资产属性")
            << QStringLiteral("证券代码") << QStringLiteral("证券名称") << QStringLiteral("市场类别")
            << QStringLiteral("委托方向") << QStringLiteral("委托时间") << QStringLiteral("起止时间")
            << QStringLiteral("委托总量") << QStringLiteral("成交总量") << QStringLiteral("状态")
            << QStringLiteral("委托进度") << QStringLiteral("成交金额") << QStringLiteral("策略提示")
            << QStringLiteral("操作") << QString();
    m_worker = new AlgoTaskModelThread(filter, intervalMs);
    m_worker->start(QThread::InheritPriority);
    // Direct, so the slot runs on the thread that emits the notice. It may therefore do no more
    // than queue a command.
    connect(AlgodeskSignalCenter::GetInstance(), &AlgodeskSignalCenter::sigAlgoTaskUpdate, this,
        &AlgoTaskManageModel::slotSourceDataChanged, Qt::DirectConnection);
    // Queued, because the worker emits on its own thread while the keys and check values of the
    // model belong to the thread the model lives in.
    connect(
        m_worker, &AlgoTaskModelThread::updateModel, this, &AlgoTaskManageModel::slotUpdateModel, Qt::QueuedConnection);
    connect(m_worker, &AlgoTaskModelThread::globalCheckstateChanged, this,
        &AlgoTaskManageModel::globalCheckstateChanged, Qt::QueuedConnection);
}

AlgoTaskManageModel::~AlgoTaskManageModel()
{
    // Disconnected before the worker goes, since the direct slot uses it. Deleting the worker then
    // waits for its thread to end.
    disconnect(AlgodeskSignalCenter::GetInstance(), nullptr, this, nullptr);
    delete m_worker;
}

int AlgoTaskManageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : keys.size();
}

int AlgoTaskManageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

QVariant AlgoTaskManageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers.size())
        return headers.at(section);
    return {};
}

bool AlgoTaskManageModel::setData(const QModelIndex &index, const QVariant &, int)
{
    // Stores nothing; checks are changed through setRowCheckState() and come back with a delivery.
    return index.isValid();
}

void AlgoTaskManageModel::slotSourceDataChanged()
{
    m_worker->enqueueCommand(Rebuild, {});
}

void AlgoTaskManageModel::setFilterConditions(QVariantMap conditions)
{
    m_worker->enqueueCommand(Filter, conditions);
}

void AlgoTaskManageModel::sort(int column, Qt::SortOrder order)
{
    descending = order == Qt::DescendingOrder;
    // The list is kept ascending and read from its end for descending order, so a new direction on
    // the same column needs a reset of the view but no work by the worker.
    if (column == lastSortColumn) {
        beginResetModel();
        endResetModel();
        return;
    }
    lastSortColumn = column;
    // The worker knows two orders: column 5 sorts by account, and any other column is sent as 11,
    // the entrust time.
    m_worker->enqueueCommand(Sort, { { QStringLiteral("sortColumn"), column == 5 ? 5 : 11 } });
}

void AlgoTaskManageModel::setRowCheckState(int row, int state)
{
    // Turns the shown row into a list index: with 10 rows in descending order, row 0 is index 9.
    // The key is sent rather than the row, as rows may have moved before the command runs.
    const int i = descending ? keys.size() - 1 - row : row;
    if (i < 0 || i >= keys.size())
        return;
    m_worker->enqueueCommand(RowCheck, { { QStringLiteral("key"), keys.at(i) }, { QStringLiteral("state"), state } });
}

void AlgoTaskManageModel::setGlobalCheckState(int state)
{
    m_worker->enqueueCommand(CheckAll, { { QStringLiteral("state"), state } });
}

QList<TSAlgoTaskEntityField> AlgoTaskManageModel::checkedTasks() const
{
    QList<TSAlgoTaskEntityField> tasks;
    for (const QString &key : keys) {
        const QStringList parts = key.split(QLatin1Char('|'));
        // Walks the keys of the shown rows, so a checked task that the filter hides is not
        // returned.
        if (parts.size() != 3 || checkStates.value(parts[1] + QLatin1Char('|') + parts[2], 0) != 2)
            continue;
        TSAlgoTaskEntityField task {};
        // The full task is read from the store now; one that the store no longer delivers is left
        // out.
        if (VexBusinessData::GetInstance()->GetKalAlgTaskByTaskNo(parts[1], parts[1], parts[2], task) == 1)
            tasks << task;
    }
    return tasks;
}

bool AlgoTaskManageModel::hasCheckedTasks() const
{
    // Every update asks this: with 100,000 rows, walking the rows when no check is set would stall the screen.
    if (std::none_of(checkStates.cbegin(), checkStates.cend(), [](int v) { return v == 2; }))
        return false;
    // The check found above may belong to a row hidden by the filter or to a task no longer
    // stored, so the full walk decides.
    return !checkedTasks().isEmpty();
}

void AlgoTaskManageModel::slotUpdateModel(QStringList newKeys, QVariant checkState, QVariant edits)
{
    // A task can change while its key stays the same, so the cached copy must be read again after
    // each delivery.
    cacheDirty = true;
    // What this delivery replaces is freed on the worker's thread, not here.
    QStringList shownKeys = keys;
    QMap<QString, int> shownChecks = checkStates;
    checkStates = checkState.value<QMap<QString, int>>();
    const QList<int> runs = edits.value<QList<int>>();
    if (!runs.isEmpty() && runs.first() == AlgoTaskModelThread::kReset) {
        beginResetModel();
        keys = newKeys;
        endResetModel();
    } else {
        // Rows shown in descending order are the list read from its end. The last edit takes the delivered list
        // itself; only edits before it build the list in between.
        const int removedRuns = runs.value(0);
        const int edits = runs.isEmpty() ? 0 : (runs.size() - 1) / 2;
        int done = 0;
        // Removed from the last run to the first, since the indexes refer to the old list and an
        // earlier removal would shift the later ones.
        for (int r = removedRuns - 1; r >= 0; --r) {
            const int first = runs.value(1 + 2 * r);
            const int count = runs.value(2 + 2 * r);
            // In descending order a run is mirrored: of 5 rows, indexes 1 and 2 are shown as rows
            // 3 and 2, so the removal begins at row 5 - 1 - 2 = 2.
            const int row = descending ? keys.size() - first - count : first;
            beginRemoveRows(QModelIndex(), row, row + count - 1);
            if (++done == edits)
                keys = newKeys;
            else
                keys.erase(keys.begin() + first, keys.begin() + first + count);
            endRemoveRows();
        }
        // Inserted from the first run to the last, as these indexes refer to the new list: the
        // rows before a run are already in place when its turn comes.
        for (int k = 1 + 2 * removedRuns; k + 1 < runs.size(); k += 2) {
            const int first = runs.at(k);
            const int count = runs.at(k + 1);
            const int row = descending ? keys.size() - first : first;
            beginInsertRows(QModelIndex(), row, row + count - 1);
            if (++done == edits)
                keys = newKeys;
            else
                keys = keys.mid(0, first) + newKeys.mid(first, count) + keys.mid(first);
            endInsertRows();
        }
        keys = newKeys; // the same rows by now; this shares the delivered list
        if (!keys.isEmpty())
            emit dataChanged(index(0, 0), index(keys.size() - 1, columnCount() - 1));
    }
    m_worker->discard(std::move(shownKeys), std::move(shownChecks));
    emit signalCheckMapUpdate();
}

QVariant AlgoTaskManageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int i = descending ? keys.size() - 1 - index.row() : index.row();
    if (i < 0 || i >= keys.size())
        return {};
    const QStringList parts = keys.at(i).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return {};
    // A view asks cell by cell, so one task is kept and reused for the cells of the same row;
    // another account or task number, or a new delivery, reads the store again.
    if (cacheDirty || RecordText::toQString(cachedTask.fundAccount) != parts[1]
        || QString::number(cachedTask.algoTaskNo) != parts[2]) {
        // Cleared before the read, so that no value of the previous row is left in it.
        cachedTask = TSAlgoTaskEntityField {};
        if (VexBusinessData::GetInstance()->GetKalAlgTaskByTaskNo(parts[1], parts[1], parts[2], cachedTask) != 1)
            return {};
    }
    cacheDirty = false;
    const TSAlgoTaskEntityField &t = cachedTask;
    const int column = index.column();
    const QString securityKey
        = QStringLiteral("%1.%2").arg(RecordText::toQString(t.securityCode)).arg(int(t.marketCode));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (column) {
        case 1:
            // Numbers follow the ascending list, so in descending order the top row bears the
            // highest one.
            return QString::number(i + 1);
        case 2:
            return QString::number(t.batchNo);
        case 3:
            return QString::number(t.algoTaskNo);
        case 4:
            return RecordText::toQString(t.strategyName);
        case 5:
            return RecordText::toQString(t.fundAccount);
        case 6: {
            const int type = VexBusinessData::GetInstance()->GetFundAccountType(RecordText::toQString(t.fundAccount));
            return type == 0 ? QStringLiteral("现货账户")
                : type == 7  ? QStringLiteral("信用账户")
                             : QStringLiteral("未知");
        }
        case 7:
            return RecordText::toQString(t.securityCode);
        case 8: {
            TSMdcSecurityInfoField info {};
            if (VexBusinessData::GetInstance()->GetSecurityInfoByID(securityKey, info) != 1)
                return {};
            return RecordText::toQString(info.StockName);
        }
        case 9:
            return TradeApiConvert::convertTSMarketCodeEnumToString(t.marketCode);
        case 10:
            return TradeApiConvert::convertTSSideEnumToString(t.side);
        case 11: {
            const QString p = paddedTime(t);
            return p.mid(0, 2) + QLatin1Char(':') + p.mid(2, 2) + QLatin1Char(':') + p.mid(4, 2);
        }
        case 12: {
            auto clock = [](qint64 s) {
                // A start or end of zero shows as an empty text instead of the epoch; other values
                // are seconds shown in local time.
                return s == 0 ? QString() : QDateTime::fromSecsSinceEpoch(s).toString(QStringLiteral("hh:mm:ss"));
            };
            return QStringLiteral("%1  -  %2").arg(clock(t.timeStart), clock(t.timeEnd));
        }
        case 13:
            return QString::number(t.entrustQuantity, 'f', 0) + QStringLiteral("  ");
        case 14:
            return QString::number(t.cumQty, 'f', 0) + QStringLiteral("  ");
        case 15:
            return TradeApiConvert::convertTSAlgoTaskStatusEnumToString(t.taskStatus);
        case 17: {
            // An average price that is not a number counts as zero, since it would otherwise turn
            // the amount into nan.
            double amount = std::isnan(t.avgPrice) ? 0 : t.avgPrice * t.cumQty;
            if (t.marketCode == 101) {
                TSMdcSecurityInfoField info {};
                // The factor needs both market 101 and security type 4: a price of 100.5 and a
                // quantity of 20 then give 20100.000 instead of 2010.000. Without the security
                // record the plain product stands.
                if (VexBusinessData::GetInstance()->GetSecurityInfoByID(securityKey, info) == 1
                    && info.SecurityType == 4)
                    amount *= 10;
            }
            return QString::asprintf("%.3f", amount);
        }
        case 18:
            return RecordText::toQString(t.remark);
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        // Qt alignment flags as sums: 128 centres vertically, with 4 for centred, 2 for right and
        // 1 for left.
        return column == 1 ? 132 : (column == 13 || column == 14 || column == 17) ? 130 : 129;
    case Qt::ForegroundRole:
        if (column == 5)
            return skin("OrderConfirmModel_pt_fa");
        if (column == 10)
            return skin(buying(t.side) ? "tableTextRed" : "tableTextGreen");
        if (column == 15) {
            switch (int(t.taskStatus)) {
            case 2:
                return skin("stateRunning");
            case 4:
                return skin("OrderConfirmModel_pt_fa");
            case 8:
                return skin("stateFinished");
            case 9:
            case 14:
            case 18:
                return skin("stateStop");
            case 19:
            case 20:
                return skin("statePause");
            default:
                return skin("stateInit");
            }
        }
        return skin("basicFontColor");
    case Qt::BackgroundRole:
        if (column == 10)
            return skin(buying(t.side) ? "tableCellBackgroundRed" : "tableCellBackgroundGreen");
        return {};
    case Qt::UserRole:
        // Handed out as the raw value, -1 included, so that the cell can tell a row that cannot be
        // checked from an unchecked one.
        if (column == 0)
            return checkStates.value(parts[1] + QLatin1Char('|') + parts[2], 0);
        if (column == 16) {
            // Copied first: the record is packed.
            const double max = t.entrustQuantity;
            const double value = t.cumQty;
            return QVariantMap { { QStringLiteral("min"), 0.0 }, { QStringLiteral("max"), max },
                { QStringLiteral("value"), value } };
        }
        // Column 19 gives out its task in three roles: the status here, the account and the task
        // number in the next two.
        if (column == 19)
            return int(t.taskStatus);
        return {};
    case Qt::UserRole + 1:
        return column == 19 ? QVariant(RecordText::toQString(t.fundAccount)) : QVariant();
    case Qt::UserRole + 2:
        return column == 19 ? QVariant(t.algoTaskNo) : QVariant();
    default:
        return {};
    }
}

} // namespace algodesk
