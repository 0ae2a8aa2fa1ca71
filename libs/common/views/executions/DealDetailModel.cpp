/*
 * Feeds a table view with executions, singly or summed per account, side and security. A worker
 * thread walks the store, filters the executions and builds sorted text keys together with a map
 * of summed records. Both results reach the model through queued signals and are swapped in on its
 * own thread. Single rows hold only a key, and the record is read from the store when a cell is
 * asked for; summed rows come from the map. Source changes, new conditions and a change of sort
 * column all become worker tasks, while reversing the order or switching the display needs only a
 * model reset.
 */
#include "DealDetailModel.h"

#include <AbstractFilter.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexCommonMetaTypes.h>

#include <utility>

using namespace DetailView;

namespace {

// Kind 3 mixes both account types and starts from Kal; its credit rows are switched to the Credit
// scheme one by one where records are shown or exported.
DealDetailDataSet::Scheme schemeOfKind(int api)
{
    return api == 0 ? DealDetailDataSet::Org : api == 2 ? DealDetailDataSet::Credit : DealDetailDataSet::Kal;
}

int columnsOfKind(int api)
{
    if (api == 0)
        return DealDetailDataSet::OrgDataSet::Instance()->columnCount();
    if (api == 2)
        return DealDetailDataSet::CreditDataSet::Instance()->columnCount();
    return DealDetailDataSet::KalDataSet::Instance()->columnCount();
}

} // namespace

// Reads one execution from the parts of its key. Parts 1 to 3 are account, account and execution
// number in both key forms; part 0 is the time or the account again and is not used. Returns false
// for a short key, an unknown kind or a failed lookup.
bool DealDetailModel::readDeal(int api, const QStringList &parts, TSExecutionEntityField &out, const QStringList *spot)
{
    if (parts.size() < 4 || api < 0 || api > 3)
        return false;
    VexBusinessData *store = VexBusinessData::GetInstance();
    // Kind 3 has to work out the side of the store per account: one that is not among the ordinary
    // fund accounts is read as credit. Callers reading many records pass `spot`, so that the
    // account list is not fetched again for each of them.
    const bool credit = api == 2
        || (api == 3 && !(spot ? spot->contains(parts.at(1)) : store->GetFundAccounts().contains(parts.at(1))));
    if (credit)
        return store->GetKalCreditDealsByExcuteID(parts.at(2), parts.at(1), parts.at(3), out) != 0;
    return store->GetKalDealsByExcuteID(parts.at(2), parts.at(1), parts.at(3), out) != 0;
}

// ---- Worker -----------------------------------------------------------------------------------------------------

DealModelThread::DealModelThread(AbstractFilter *filter)
    : DetailModelWorker(filter)
    , api(filter->api())
{
}

DealModelThread::~DealModelThread()
{
    // Stopped here rather than left to the base class, because the tasks run code of this class,
    // which must still be whole while one is in progress.
    stop();
}

// Connected directly, so it runs inside the model's emit, and an export requested after the switch
// already sees the new type.
void DealModelThread::slotDisplayTypeChanged(int type)
{
    displayType = type;
}

// Sums executions into one record with a quantity-weighted average price: 100 at 10 and 300 at 12
// give 400 at 4600 / 400 = 11.5. The other fields come from the last execution in the list, so the
// latest time is handed back separately. An empty list gives a zeroed record.
TSExecutionEntityField DealModelThread::summarize(const QList<TSExecutionEntityField> &deals, qint32 *latestTime)
{
    TSExecutionEntityField out {};
    double quantity = 0;
    double amount = 0;
    qint32 latest = 0;
    for (const TSExecutionEntityField &deal : deals) {
        out = deal;
        quantity += deal.dealQuantity;
        amount += deal.dealPrice * deal.dealQuantity;
        latest = std::max(latest, deal.dealTime);
    }
    out.dealQuantity = quantity;
    // A group whose quantities cancel out (or are all zero) has no average price.
    out.dealPrice = quantity != 0 ? amount / quantity : 0;
    if (latestTime)
        *latestTime = latest;
    return out;
}

// Runs one queued task on the worker thread. New conditions and a new sort order both need a full
// reload, because filtering and the key format are applied while the store is walked.
void DealModelThread::runTask(int type, const QVariantMap &params)
{
    switch (type) {
    case Reload:
        reload();
        break;
    case Conditions:
        filter->setFilterConditions(params.value(QStringLiteral("conditions")).toMap());
        reload();
        break;
    case Sort:
        // Despite its name the parameter is a flag: 1 for the time column, 0 for any other.
        sortByTime = params.value(QStringLiteral("sortColumn")).toInt();
        reload();
        break;
    case Export:
        exportRecords(
            params.value(QStringLiteral("fileName")).toString(), params.value(QStringLiteral("sortMode")).toInt());
        break;
    default:
        break;
    }
}

void DealModelThread::reload()
{
    keys.clear();
    groups.clear();
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString only = filter->currentFundAccount();
    const QStringList chosen = only.isEmpty() ? QStringList() : QStringList { only };
    QStringList spot;
    QStringList credit;
    // Kind 3 fills both lists. A chosen account then goes into both, so it is asked for through
    // the ordinary and the credit functions alike.
    if (api == 0 || api == 1 || api == 3)
        spot = only.isEmpty() ? store->GetFundAccounts() : chosen;
    if (api == 2 || api == 3)
        credit = only.isEmpty() ? store->GetCreditFundAccounts() : chosen;

    const auto walk = [&](const QString &account, bool creditFunctions) {
        const int pages = creditFunctions ? store->GetKalCreditDealGroupCountByAccount(account, account)
                                          : store->GetKalDealGroupCountByAccount(account, account);
        for (int page = 0; page < pages; ++page) {
            QList<TSExecutionEntityField> deals;
            const int read = creditFunctions
                ? store->GetKalCreditDealGroupDataByAccount(account, account, unsigned(page), deals)
                : store->GetKalDealGroupDataByAccount(account, account, unsigned(page), deals);
            // A page that cannot be read is skipped and the walk goes on with the next one.
            if (!read)
                continue;
            for (const TSExecutionEntityField &deal : qAsConst(deals)) {
                if (!filter->filterAcceptRows(QVariant::fromValue(deal)))
                    continue;
                const QString dealNo = utf8(deal.dealNo);
                const QString symbol = securityKey(deal.securityCode, sizeof deal.securityCode, int(deal.marketCode));
                const QString side = QString::number(int(deal.side));
                // The keys are sorted as text, so whatever comes first in them decides the order:
                // the time here, the account otherwise. The group key leaves the time out, since
                // executions of different times must fall into one group; its "t:" mark tells
                // `buildSummary` to put the time in front later.
                if (sortByTime) {
                    keys << QStringLiteral("t:%1|%2|%3|%4").arg(timeKey(deal.dealTime), account, account, dealNo);
                    groups[QStringLiteral("t:%1|%2|%3|%4|%5").arg(account, account, account, side, symbol)] << dealNo;
                } else {
                    keys << QStringLiteral("%1|%2|%3|%4").arg(account, account, account, dealNo);
                    groups[QStringLiteral("%1|%2|%3|%4|%5").arg(account, account, account, side, symbol)] << dealNo;
                }
            }
        }
    };
    for (const QString &account : qAsConst(spot))
        walk(account, false);
    for (const QString &account : qAsConst(credit))
        walk(account, true);
    // Always ascending; the model and the export turn the order round by counting from the end.
    keys.sort();
    // Both lists go out together, so that a switch of the display type finds the other one current.
    buildSummary();
    emit updateModel(keys);
    // Wrapped in a QVariant, which also selects the overload for the summary instead of the one
    // for the key list.
    emit updateModel(QVariant::fromValue(summary));
}

bool DealModelThread::readDeal(const QStringList &parts, TSExecutionEntityField &out, const QStringList &spot) const
{
    return DealDetailModel::readDeal(api, parts, out, &spot);
}

// Builds one summed record per group by reading its executions again through their numbers.
// Executions that can no longer be read are left out of the sum.
void DealModelThread::buildSummary()
{
    summary.clear();
    const QStringList spot = VexBusinessData::GetInstance()->GetFundAccounts();
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
        const QStringList parts = splitKey(group.key(), 5);
        if (parts.isEmpty())
            continue;
        QList<TSExecutionEntityField> deals;
        for (const QString &dealNo : group.value()) {
            TSExecutionEntityField deal {};
            // Puts the first three group parts and an execution number together into the four-part
            // form that `readDeal` expects.
            if (readDeal({ parts.at(0), parts.at(1), parts.at(2), dealNo }, deal, spot))
                deals << deal;
        }
        qint32 latest = 0;
        const TSExecutionEntityField record = summarize(deals, &latest);
        // With time sorting the group's latest time goes in front, so groups are ordered by their
        // most recent execution.
        const QString key = group.key().startsWith(QLatin1String("t:")) ? timeKey(latest) + group.key() : group.key();
        summary.insert(key, record);
    }
}

// Writes the rows of the current display type to a file, in the order the view shows them.
void DealModelThread::exportRecords(const QString &fileName, int sortMode)
{
    const bool summed = displayType != 0;
    const DealDetailDataSet::Scheme kindScheme = schemeOfKind(api);
    const QStringList headers = DealDetailDataSet::headerList(kindScheme);
    // The empty last header is dropped, so the Org scheme writes 15 headers. The texts cover
    // columns 1 to 14, as `cell` has no text for the row number in column 0.
    const int columns = headers.size();
    // The summary rows go out in the order the view shows them, like the single executions.
    const QStringList order = summed ? summary.keys() : keys;
    const QStringList spot = VexBusinessData::GetInstance()->GetFundAccounts();
    const int n = order.size();
    const bool written = writeExport(
        fileName, headers.mid(0, columns - 1), n,
        [&](int j, QStringList &texts) {
            // Mirrors `keyIndex`: with 5 rows and descending order, row 0 takes key 4.
            const QString &key = order.at(sortMode == 1 ? n - 1 - j : j);
            TSExecutionEntityField record {};
            DealDetailDataSet::Scheme scheme = kindScheme;
            if (summed) {
                if (splitKey(key, 5).isEmpty())
                    return false;
                record = summary.value(key);
            } else {
                const QStringList parts = splitKey(key, 4);
                if (parts.isEmpty())
                    return false;
                readDeal(parts, record, spot);
                // Kind 3 picks the scheme per row, as `normalData` does. The Kal and Credit
                // headers are identical, so such rows fit under one header line.
                if (api == 3 && VexBusinessData::GetInstance()->GetFundAccountType(parts.at(1)) != 0)
                    scheme = DealDetailDataSet::Credit;
            }
            for (int column = 1; column <= columns - 2; ++column)
                texts << DealDetailDataSet::cell(scheme, record, column, Qt::DisplayRole, summed ? 1 : 0).toString();
            return true;
        },
        api == 0);
    // A failed export reports 0 rows, whatever the list held.
    emit recordResult(written, written ? n : 0);
}

// ---- Model ------------------------------------------------------------------------------------------------------

DealDetailModel::DealDetailModel(AbstractFilter *filter, QObject *parent)
    : QAbstractTableModel(parent)
    , api(filter->api())
{
    VexCommon::registerMetaTypes();
    worker = new DealModelThread(filter);
    worker->start(QThread::InheritPriority);
    sortColumn = api == 0 ? 9 : 10;
    m_hub = std::make_unique<HubLink>([this] { slotSourceDataChanged(); });
    TransationBackstage *hub = TransationBackstage::GetInstance();
    // Whichever notification applies to the kind, the handler is the same and queues a full
    // reload.
    m_hub->connectByKind(hub, api, &TransationBackstage::dealSourceDataChanged,
        &TransationBackstage::omsDealSourceDataChanged, &TransationBackstage::creditDealSourceDataChanged);
    // Queued, because the signals come from the worker thread while the model may only be changed
    // on its own.
    connect(worker, QOverload<QStringList>::of(&DealModelThread::updateModel), this,
        QOverload<QStringList>::of(&DealDetailModel::slotUpdateModel), Qt::QueuedConnection);
    connect(worker, QOverload<QVariant>::of(&DealModelThread::updateModel), this,
        QOverload<QVariant>::of(&DealDetailModel::slotUpdateModel), Qt::QueuedConnection);
    connect(worker, &DealModelThread::recordResult, this, &DealDetailModel::recordResult, Qt::QueuedConnection);
    connect(this, &DealDetailModel::displayTypeChanged, worker, &DealModelThread::slotDisplayTypeChanged,
        Qt::DirectConnection);
    // Started last, when the connections are in place, so that early notifications are not lost.
    hub->startTransationThreads();
}

DealDetailModel::~DealDetailModel()
{
    // The link has to close before the worker goes, since a late notification would queue a task
    // on a deleted worker.
    m_hub->close();
    delete worker;
}

DealModelThread *DealDetailModel::workerThread() const
{
    return worker;
}

bool DealDetailModel::validApi() const
{
    return api >= 0 && api <= 3;
}

// Maps a view row to a position in the ascending key list. With 5 keys in descending order row 0
// gives 4 and row 4 gives 0; a row outside the list gives -1.
int DealDetailModel::keyIndex(int row, int size) const
{
    const int at = sortMode == 1 ? size - 1 - row : row;
    return at >= 0 && at < size ? at : -1;
}

int DealDetailModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_displayType == 0 ? keys.size() : summaryKeys.size();
}

int DealDetailModel::columnCount(const QModelIndex &parent) const
{
    // An unknown kind has no columns, which also makes `headerData` reject every section.
    return parent.isValid() || !validApi() ? 0 : columnsOfKind(api);
}

QVariant DealDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    return DealDetailDataSet::headerList(schemeOfKind(api)).at(section);
}

QVariant DealDetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !validApi())
        return QVariant();
    if (m_displayType == 0)
        return normalData(index, role);
    if (m_displayType == 1)
        return sumData(index, role);
    return QVariant();
}

QVariant DealDetailModel::normalData(const QModelIndex &index, int role) const
{
    const int at = keyIndex(index.row(), keys.size());
    if (at < 0)
        return QVariant();
    const QString &key = keys.at(at);
    // A view asks for many columns and roles of one row in succession, so the last record is kept.
    // It is read again when the key differs or when `recordStale` says that the data behind an
    // unchanged key may be new.
    if (recordStale || m_recordKey != key) {
        const QStringList parts = splitKey(key, 4);
        m_record = TSExecutionEntityField {};
        // Cleared before reading, so a failed read leaves no key behind that could pass for a
        // cached record.
        m_recordKey.clear();
        if (parts.isEmpty() || !readDeal(api, parts, m_record, nullptr))
            return QVariant();
        m_recordScheme = schemeOfKind(api);
        if (api == 3 && VexBusinessData::GetInstance()->GetFundAccountType(parts.at(1)) != 0)
            m_recordScheme = DealDetailDataSet::Credit;
        m_recordKey = key;
        recordStale = false;
    }
    // Counts view rows, not keys, so the numbering starts at 1 in either sort order.
    if (index.column() == 0 && role == Qt::DisplayRole)
        return index.row() + 1;
    return DealDetailDataSet::cell(m_recordScheme, m_record, index.column(), role, 0);
}

QVariant DealDetailModel::sumData(const QModelIndex &index, int role) const
{
    const int at = keyIndex(index.row(), summaryKeys.size());
    if (at < 0)
        return QVariant();
    const QString &key = summaryKeys.at(at);
    if (splitKey(key, 5).isEmpty())
        return QVariant();
    if (index.column() == 0 && role == Qt::DisplayRole)
        return index.row() + 1;
    // Kind 0 keeps its sums in a map of its own; `slotUpdateModel` makes the same choice when it
    // stores them.
    const DealSummaryMap &map = api == 0 ? orgSummary : summary;
    return DealDetailDataSet::cell(schemeOfKind(api), map.value(key), index.column(), role, m_displayType);
}

bool DealDetailModel::setData(const QModelIndex &index, const QVariant &, int)
{
    return index.isValid();
}

void DealDetailModel::sort(int column, Qt::SortOrder order)
{
    // Takes effect at once through `keyIndex`. On the same column a reset is therefore enough,
    // while a new column needs keys in another format from the worker.
    sortMode = order == Qt::DescendingOrder ? 1 : 0;
    if (column == sortColumn) {
        beginResetModel();
        endResetModel();
        return;
    }
    sortColumn = column;
    const int timeColumn = api == 0 ? 9 : 10;
    worker->addTask(DealModelThread::Sort, { { QStringLiteral("sortColumn"), column == timeColumn ? 1 : 0 } });
    emit beginLoad();
}

bool DealDetailModel::isSortableColumn(int column)
{
    if (api == 0)
        return DealDetailDataSet::OrgDataSet::Instance()->isSortableColumn(column);
    if (api == 1 || api == 3)
        return DealDetailDataSet::KalDataSet::Instance()->isSortableColumn(column);
    if (api == 2)
        return DealDetailDataSet::CreditDataSet::Instance()->isSortableColumn(column);
    return false;
}

void DealDetailModel::changeDisplayType()
{
    beginResetModel();
    // Forces the first single row shown after the switch to be read afresh.
    recordStale = true;
    m_displayType = m_displayType == 0 ? 1 : 0;
    endResetModel();
    // Both lists are already held, so the switch needs no load and can report its end immediately.
    emit endLoad();
    emit displayTypeChanged(m_displayType);
}

int DealDetailModel::displayType() const
{
    return m_displayType;
}

void DealDetailModel::setFilterConditions(QVariantMap conditions)
{
    // The conditions are applied on the worker between tasks, so they do not change under a reload
    // that is already running.
    worker->addTask(DealModelThread::Conditions, { { QStringLiteral("conditions"), QVariant(conditions) } });
    emit beginLoad();
}

void DealDetailModel::record(QString fileName)
{
    // The sort direction is fixed at the time of the request, whereas the display type is read
    // when the export runs.
    worker->addTask(DealModelThread::Export,
        { { QStringLiteral("fileName"), fileName }, { QStringLiteral("sortMode"), sortMode } });
}

void DealDetailModel::slotSourceDataChanged()
{
    worker->addTask(DealModelThread::Reload, {});
    emit beginLoad();
}

void DealDetailModel::slotUpdateData(int)
{
    slotSourceDataChanged();
}

void DealDetailModel::slotUpdateModel(QStringList newKeys)
{
    // The single rows are hidden in summary mode, so the keys are swapped without a reset and
    // without `endLoad`; the other overload sends that for the visible list.
    if (m_displayType != 0) {
        releaseElsewhere(std::exchange(keys, newKeys));
        return;
    }
    recordStale = true;
    beginResetModel();
    // The swap stays inside the reset, so the view never sees a row count that differs from the
    // keys. The old list is given away only afterwards.
    QStringList oldKeys = std::exchange(keys, newKeys);
    endResetModel();
    releaseElsewhere(std::move(oldKeys));
    emit endLoad();
}

void DealDetailModel::slotUpdateModel(QVariant map)
{
    const DealSummaryMap fresh = map.value<DealSummaryMap>();
    // Map and key list are replaced together in both branches, because `sumData` looks up each
    // row's key in the map.
    if (m_displayType != 1) {
        (api == 0 ? orgSummary : summary) = fresh;
        summaryKeys = fresh.keys();
        return;
    }
    recordStale = true;
    beginResetModel();
    (api == 0 ? orgSummary : summary) = fresh;
    summaryKeys = fresh.keys();
    endResetModel();
    emit endLoad();
}

// Opens a reset that `slotUpdateModelEnd` must close. Keys appended in between need no insert
// signals of their own.
void DealDetailModel::slotUpdateModelBegin()
{
    beginResetModel();
    keys.clear();
}

void DealDetailModel::slotUpdateModelItem(QString key)
{
    keys.append(key);
}

void DealDetailModel::slotUpdateModelEnd()
{
    endResetModel();
}
