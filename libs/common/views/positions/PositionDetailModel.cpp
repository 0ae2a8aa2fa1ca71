#include "PositionDetailModel.h"

#include <AbstractFilter.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexCommonMetaTypes.h>

#include <QTimer>

#include <utility>

using namespace DetailView;

PositionDetailDataSet::Scheme PositionDetailModel::schemeOfKind(int api)
{
    return api == 0 ? PositionDetailDataSet::Org
        : api == 2  ? PositionDetailDataSet::Credit
                    : PositionDetailDataSet::Kal;
}

bool PositionDetailModel::readPosition(int api, const QStringList &parts, TSShareEntityField &out)
{
    if (parts.size() != 4 || api < 0 || api > 3)
        return false;
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (api == 0)
        return store->GetPositionBySymbol(parts.at(2), parts.at(1), parts.at(3), out) != 0;
    return store->GetKalShareBySymbol(parts.at(1), parts.at(3), out) != 0;
}

// ---- Worker -----------------------------------------------------------------------------------------------------

PositionModelThread::PositionModelThread(AbstractFilter *filter)
    : DetailModelWorker(filter, 500)
    , api(filter->api())
{
}

PositionModelThread::~PositionModelThread()
{
    stop();
}

void PositionModelThread::runTask(int type, const QVariantMap &params)
{
    switch (type) {
    case Reload:
    case Sort:
        reload();
        break;
    case Conditions:
        filter->setFilterConditions(params.value(QStringLiteral("conditions")).toMap());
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

void PositionModelThread::reload()
{
    keys.clear();
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString only = filter->currentFundAccount();
    QStringList accounts;
    if (!only.isEmpty())
        accounts << only;
    else if (api == 0 || api == 1)
        accounts = store->GetFundAccounts();
    else if (api == 2)
        accounts = store->GetCreditFundAccounts();
    else if (api == 3)
        accounts = store->GetAllFundAccounts();
    if (api < 0 || api > 3)
        accounts.clear();
    for (const QString &account : qAsConst(accounts)) {
        const int pages = api == 0 ? store->GetPositionGroupCountByAccount(account, account)
                                   : store->GetKalShareGroupCountByAccount(account, account);
        for (int page = 0; page < pages; ++page) {
            QList<TSShareEntityField> shares;
            const int read = api == 0 ? store->GetPositionGroupDataByAccount(account, account, unsigned(page), shares)
                                      : store->GetKalShareGroupDataByAccount(account, account, unsigned(page), shares);
            if (!read)
                continue;
            for (const TSShareEntityField &share : qAsConst(shares)) {
                if (!filter->filterAcceptRows(QVariant::fromValue(share)))
                    continue;
                keys << QStringLiteral("%1|%2|%3|%4")
                            .arg(account, account, account,
                                securityKey(share.securityCode, sizeof share.securityCode, int(share.marketCode)));
            }
        }
    }
    keys.sort();
    emit updateModel(keys);
}

void PositionModelThread::exportRecords(const QString &fileName, int sortMode)
{
    if (api < 0 || api > 3)
        return;
    const PositionDetailDataSet::Scheme scheme = PositionDetailModel::schemeOfKind(api);
    const QStringList headers = PositionDetailDataSet::headerList(scheme);
    const int columns = headers.size();
    const int n = keys.size();
    const bool written = writeExport(
        fileName, headers.mid(0, columns - 1), n,
        [&](int j, QStringList &texts) {
            const QStringList parts = splitKey(keys.at(sortMode == 1 ? n - 1 - j : j), 4);
            if (parts.isEmpty())
                return false;
            TSShareEntityField record {};
            PositionDetailModel::readPosition(api, parts, record);
            for (int column = 1; column <= columns - 2; ++column)
                texts << PositionDetailDataSet::cell(scheme, record, column, Qt::DisplayRole).toString();
            return true;
        },
        api == 0);
    emit recordResult(written, written ? n : 0);
}

// ---- Model ------------------------------------------------------------------------------------------------------

PositionDetailModel::PositionDetailModel(AbstractFilter *filter, QObject *parent)
    : QAbstractTableModel(parent)
    , api(filter->api())
{
    VexCommon::registerMetaTypes();
    worker = new PositionModelThread(filter);
    worker->start(QThread::InheritPriority);
    m_hub = std::make_unique<HubLink>([this] { slotSourceDataChanged(); });
    TransationBackstage *hub = TransationBackstage::GetInstance();
    m_hub->connectByKind(hub, api, &TransationBackstage::positionSourceDataChanged,
        &TransationBackstage::omsPositionSourceDataChanged, &TransationBackstage::creditPositionSourceDataChanged);
    connect(
        worker, &PositionModelThread::updateModel, this, &PositionDetailModel::slotUpdateModel, Qt::QueuedConnection);
    connect(worker, &PositionModelThread::recordResult, this, &PositionDetailModel::recordResult, Qt::QueuedConnection);
    quoteTimer = new QTimer(this);
    quoteTimer->setInterval(100);
    connect(quoteTimer, &QTimer::timeout, this, &PositionDetailModel::slotQuoteUpdated);
    quoteTimer->start();
    hub->startTransationThreads();
}

PositionDetailModel::~PositionDetailModel()
{
    quoteTimer->stop();
    m_hub->close();
    delete worker;
}

PositionModelThread *PositionDetailModel::workerThread() const
{
    return worker;
}

bool PositionDetailModel::validApi() const
{
    return api >= 0 && api <= 3;
}

int PositionDetailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : keys.size();
}

int PositionDetailModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !validApi())
        return 0;
    return PositionDetailDataSet::headerList(schemeOfKind(api)).size();
}

QVariant PositionDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    return PositionDetailDataSet::headerList(schemeOfKind(api)).at(section);
}

QVariant PositionDetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !validApi())
        return QVariant();
    const int at = sortMode == 1 ? keys.size() - 1 - index.row() : index.row();
    if (at < 0 || at >= keys.size())
        return QVariant();
    const QString &key = keys.at(at);
    if (recordStale || m_recordKey != key) {
        const QStringList parts = splitKey(key, 4);
        m_record = TSShareEntityField {};
        m_recordKey.clear();
        if (parts.isEmpty() || !readPosition(api, parts, m_record))
            return QVariant();
        m_recordKey = key;
        recordStale = false;
    }
    if (index.column() == 0 && role == Qt::DisplayRole)
        return index.row() + 1;
    return PositionDetailDataSet::cell(schemeOfKind(api), m_record, index.column(), role);
}

bool PositionDetailModel::setData(const QModelIndex &index, const QVariant &, int)
{
    return index.isValid();
}

void PositionDetailModel::sort(int column, Qt::SortOrder order)
{
    sortMode = order == Qt::DescendingOrder ? 1 : 0;
    if (column == sortColumn) {
        beginResetModel();
        endResetModel();
        return;
    }
    sortColumn = column;
    worker->addTask(PositionModelThread::Sort, { { QStringLiteral("sortColumn"), 0 } });
    emit beginLoad();
}

bool PositionDetailModel::isSortableColumn(int column)
{
    return validApi() && column == 1;
}

void PositionDetailModel::setFilterConditions(QVariantMap conditions)
{
    worker->addTask(PositionModelThread::Conditions, { { QStringLiteral("conditions"), QVariant(conditions) } });
    emit beginLoad();
}

void PositionDetailModel::record(const QString &fileName)
{
    worker->addTask(PositionModelThread::Export,
        { { QStringLiteral("fileName"), fileName }, { QStringLiteral("sortMode"), sortMode } });
}

void PositionDetailModel::slotSourceDataChanged()
{
    worker->addTask(PositionModelThread::Reload, {});
    emit beginLoad();
}

void PositionDetailModel::slotUpdateData(int)
{
    slotSourceDataChanged();
}

void PositionDetailModel::slotUpdateModel(QStringList newKeys)
{
    recordStale = true;
    beginResetModel();
    QStringList oldKeys = std::exchange(keys, newKeys);
    endResetModel();
    releaseElsewhere(std::move(oldKeys));
    emit endLoad();
}

void PositionDetailModel::slotQuoteUpdated()
{
    if (keys.isEmpty() || !validApi())
        return;
    const int first = api == 0 ? 9 : 10;
    // The priced cells are read again; the record of each row is re-read too, so stored changes show as well.
    recordStale = true;
    emit dataChanged(index(0, first), index(keys.size() - 1, first + 2), {});
}

void PositionDetailModel::slotUpdateModelBegin()
{
    beginResetModel();
    keys.clear();
}

void PositionDetailModel::slotUpdateModelItem(QString key)
{
    keys.append(key);
}

void PositionDetailModel::slotUpdateModelEnd()
{
    endResetModel();
}
