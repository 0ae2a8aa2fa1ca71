/*
 * Supplies the rows of the algo task table in two halves that run on different threads. The worker
 * reads the tasks from the store, passes them through the filter and emits a sorted list of text
 * keys; the model takes that list over in its own thread and resets the view. A key has four parts
 * split by "|", and the model finds the record again from the last three, so both halves must
 * agree on this layout. Cell values are read from the store on demand, not carried in the keys.
 */
#include "AlgoTaskDetailModel.h"

#include "AlgoTaskDetailDataSet.h"

#include <AbstractFilter.h>
#include <RecordTextQt.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexCommonMetaTypes.h>

namespace {

} // namespace

// ---- Worker -----------------------------------------------------------------------------------------------------

AlgoTaskDetailModelThread::AlgoTaskDetailModelThread(AbstractFilter *filter)
    : DetailModelWorker(filter)
{
}

// Stopping has to happen here: after this body the key list is destroyed and a virtual call no
// longer reaches runTask of this class.
AlgoTaskDetailModelThread::~AlgoTaskDetailModelThread()
{
    stop();
}

void AlgoTaskDetailModelThread::runTask(int type, const QVariantMap &params)
{
    switch (type) {
    case Reload:
        reload();
        break;
    case Conditions:
        // Set here and not by the model, so that the filter changes on the thread that also runs
        // its row tests.
        filter->setFilterConditions(params.value(QStringLiteral("conditions")).toMap());
        reload();
        break;
    case Sort:
        // A missing parameter reads as false and selects ordering by account.
        sortByTime = params.value(QStringLiteral("sortColumn")).toBool() ? 1 : 0;
        reload();
        break;
    default:
        break;
    }
}

// Builds the complete key list anew for each task; nothing is patched into the previous one.
void AlgoTaskDetailModelThread::reload()
{
    keys.clear();
    VexBusinessData *store = VexBusinessData::GetInstance();
    QStringList accounts;
    const QString only = filter->currentFundAccount();
    // An account named by the filter replaces the whole choice by api and saves reading the
    // others.
    if (!only.isEmpty()) {
        accounts << only;
    } else {
        switch (filter->api()) {
        case 0:
        case 1:
            accounts = store->GetFundAccounts();
            break;
        case 2:
            accounts = store->GetCreditFundAccounts();
            break;
        case 3:
            accounts = store->GetAllFundAccounts();
            break;
        default:
            break;
        }
    }
    for (const QString &account : qAsConst(accounts)) {
        const QString tradeAccount = store->GetTradeAccountByFundAccount(account);
        const int pages = store->GetKalAlgoTaskGroupCountByAccount(tradeAccount, account);
        for (int page = 0; page < pages; ++page) {
            QList<TSAlgoTaskEntityField> tasks;
            // A page that cannot be read is left out, and the remaining pages still count.
            if (!store->GetKalAlgoTaskGroupDataByAccount(tradeAccount, account, unsigned(page), tasks))
                continue;
            for (const TSAlgoTaskEntityField &task : qAsConst(tasks)) {
                if (!filter->filterAcceptRows(QVariant::fromValue(task)))
                    continue;
                const QString taskNo = QString::number(int(task.algoTaskNo));
                // The first part exists for sorting alone. The "t:" keeps it non-empty when a task
                // has no entrust time, because the model drops empty parts when it splits and
                // rejects a key without exactly four.
                if (sortByTime)
                    keys << QStringLiteral("t:%1|%2|%3|%4")
                                .arg(RecordText::toLatin1String(task.entrustTime), account, tradeAccount, taskNo);
                else
                    keys << QStringLiteral("%1|%2|%3|%4").arg(account, account, tradeAccount, taskNo);
            }
        }
    }
    // Plain text order, ascending; the model turns the direction by mapping rows, so the worker
    // need not know it.
    keys.sort();
    emit updateModel(keys);
}

// ---- Model ------------------------------------------------------------------------------------------------------

AlgoTaskDetailModel::AlgoTaskDetailModel(AbstractFilter *filter, QObject *parent)
    : DetailView::DetailTableModel(parent)
    , api(filter->api())
{
    VexCommon::registerMetaTypes();
    worker = new AlgoTaskDetailModelThread(filter);
    tasks = worker;
    worker->start(QThread::InheritPriority);

    TransationBackstage *hub = TransationBackstage::GetInstance();
    // Runs on the hub's thread; it only queues a task. The link keeps it off a model being destroyed.
    m_hub = std::make_unique<DetailView::HubLink>([this] { slotSourceDataChanged(); });
    // This call arrives on the hub's thread, unlike the queued connections below, whose slots run
    // in the model's thread and may touch keys and reset the view.
    m_hub->connectSignal(hub, &TransationBackstage::algoTaskSourceDataChanged);
    connect(hub, &TransationBackstage::algoTaskRunInfoUpdated, this, &AlgoTaskDetailModel::slotAlgoTaskRunInfoUpdated,
        Qt::QueuedConnection);
    connect(worker, &AlgoTaskDetailModelThread::updateModel, this, &AlgoTaskDetailModel::slotUpdateModel,
        Qt::QueuedConnection);
    connect(worker, &AlgoTaskDetailModelThread::recordResult, this, &AlgoTaskDetailModel::recordResult,
        Qt::QueuedConnection);
    // Called last, so that a change reported as the threads start already finds its receivers.
    hub->startTransationThreads();
}

// The link closes first, since a late report from the hub would queue a task on a deleted worker.
// Deleting the worker waits for its running task, so the filter may be deleted once this returns.
AlgoTaskDetailModel::~AlgoTaskDetailModel()
{
    m_hub->close();
    delete worker;
}

AlgoTaskDetailModelThread *AlgoTaskDetailModel::workerThread() const
{
    return worker;
}

// Outside 0 to 3 the model shows no columns and no headers, and no column counts as sortable.
bool AlgoTaskDetailModel::validApi() const
{
    return api >= 0 && api <= 3;
}

int AlgoTaskDetailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : keys.size();
}

int AlgoTaskDetailModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !validApi())
        return 0;
    return AlgoTaskDetailDataSet::Instance()->columnCount();
}

QVariant AlgoTaskDetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Keys are kept ascending and a reversed view reads them from the end: with five keys, row 0
    // takes key 4 and row 4 takes key 0.
    const int at = reversed == 1 ? keys.size() - 1 - index.row() : index.row();
    if (at < 0 || at >= keys.size())
        return QVariant();
    const QStringList parts = keys.at(at).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return QVariant();
    const QString &fundAccount = parts.at(1);
    const QString &taskNo = parts.at(3);
    // A view asks for many roles and columns of one row in turn, so the last record is reused
    // while account and task number match. A failed lookup is not remembered as an answer: the
    // next call tries again.
    if (rereadPending || !m_recordValid || RecordText::toQString(m_record.fundAccount) != fundAccount
        || QString::number(int(m_record.algoTaskNo)) != taskNo) {
        m_record = TSAlgoTaskEntityField {};
        m_recordValid
            = VexBusinessData::GetInstance()->GetKalAlgTaskByTaskNo(parts.at(2), fundAccount, taskNo, m_record) != 0;
        rereadPending = false;
    }
    if (!m_recordValid)
        return QVariant();
    // Numbers the rows as displayed, whatever the sort direction.
    if (index.column() == AlgoTaskDetailDataSet::ColIndex && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return QString::number(index.row() + 1);
    return AlgoTaskDetailDataSet::data(m_record, index.column(), role);
}

bool AlgoTaskDetailModel::setData(const QModelIndex &index, const QVariant &, int)
{
    return index.isValid();
}

QVariant AlgoTaskDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !validApi())
        return QVariant();
    AlgoTaskDetailDataSet *set = AlgoTaskDetailDataSet::Instance();
    if (section < 0 || section >= set->columnCount())
        return QVariant();
    return set->headerAt(section);
}

void AlgoTaskDetailModel::sort(int column, Qt::SortOrder order)
{
    reversed = order == Qt::AscendingOrder ? 0 : 1;
    // The same column means that only the direction may have changed: the keys stay as they are
    // and a reset makes the view read them through the new mapping, without work for the worker.
    if (column == sortColumn) {
        beginResetModel();
        endResetModel();
        return;
    }
    sortColumn = column;
    QVariantMap params;
    // True selects keys led by the entrust time, false keys led by the account: a click on column
    // 5 sends false.
    if (validApi())
        params.insert(QStringLiteral("sortColumn"), column == AlgoTaskDetailDataSet::ColTaskNo);
    worker->addTask(AlgoTaskDetailModelThread::Sort, params);
    emit beginLoad();
}

bool AlgoTaskDetailModel::isSortableColumn(int column)
{
    return validApi() && AlgoTaskDetailDataSet::Instance()->isSortableColumn(column);
}

void AlgoTaskDetailModel::slotUpdateModel(QStringList newKeys)
{
    // A task can change while its key stays the same, so the cached record has to be read again
    // even if it still matches.
    rereadPending = true;
    beginResetModel();
    keys = newKeys;
    endResetModel();
    emit endLoad();
}

// Opens a reset that slotUpdateModelEnd closes. The keys may change only between the two, and each
// begin needs its end.
void AlgoTaskDetailModel::slotUpdateModelBegin()
{
    beginResetModel();
    keys.clear();
}

void AlgoTaskDetailModel::slotUpdateModelItem(QString key)
{
    keys.append(key);
}

void AlgoTaskDetailModel::slotUpdateModelEnd()
{
    endResetModel();
}

void AlgoTaskDetailModel::slotAlgoTaskRunInfoUpdated()
{
    // Without rows the last index would ask for row -1.
    if (keys.isEmpty())
        return;
    emit dataChanged(
        index(0, AlgoTaskDetailDataSet::ColRemark), index(keys.size() - 1, AlgoTaskDetailDataSet::ColRemark));
}
