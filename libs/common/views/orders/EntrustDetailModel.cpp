/*
 * Shows orders as table rows while a worker thread does the heavy work. The worker walks the order
 * store, filters what it finds and builds an ascending list of unique text keys plus a map from
 * key to check state; both travel to the model through queued signals. The model keeps its own
 * copy of the two and reads an order from the store when a cell is asked for. Sorting, ticking,
 * cancelling and exporting are queued as worker tasks, so the worker's map stays the authority on
 * what is picked. Descending order exists just in the model, which mirrors row numbers.
 */
#include "EntrustDetailModel.h"

#include "EntrustDetailDataSet.h"

#include <AbstractFilter.h>
#include <MessageIdentifiers.h>
#include <TransationBackstage.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>
#include <VexCommonMetaTypes.h>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace DetailView;

namespace {

// An order in one of these states gets check state -1 in the worker: single ticks and select-all
// pass it by, and a batch cancel leaves it out because it takes rows with state 2.
bool isFinishedStatus(int status)
{
    return status == 8 || status == 9 || status == 14 || status == 17 || status == 18;
}

// Tells which of the two store families an account is read from. Kinds 1 and 2 settle it alone;
// otherwise membership in the ordinary account list decides. A caller that loops over many orders
// passes the list in, so that it is not fetched again for each of them.
bool isSpot(int api, const QString &account, const QStringList *spotAccounts)
{
    if (api == 1)
        return true;
    if (api == 2)
        return false;
    return spotAccounts ? spotAccounts->contains(account)
                        : VexBusinessData::GetInstance()->GetFundAccounts().contains(account);
}

} // namespace

// Looks an order up by a split row key. The parts are sort text, account, account and order
// number; the first serves the ordering of the rows and is not used here. With a wrong part count
// or kind the result is false and the output is left as the caller set it, so callers hand in a
// zeroed record.
bool EntrustDetailModel::readOrder(
    int api, const QStringList &parts, TSEntrustEntityField &out, const QStringList *spotAccounts)
{
    if (parts.size() != 4 || api < 1 || api > 3)
        return false;
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (isSpot(api, parts.at(1), spotAccounts))
        return store->GetKalOrderByOrderID(parts.at(2), parts.at(1), parts.at(3), out) != 0;
    return store->GetKalCreditOrderByOrderID(parts.at(2), parts.at(1), parts.at(3), out) != 0;
}

// ---- Worker -----------------------------------------------------------------------------------------------------

EntrustModelThread::EntrustModelThread(AbstractFilter *filter)
    : DetailModelWorker(filter)
    , api(filter->api())
{
}

// The stop belongs here and not in the base destructor: runTask is an override of this class, and
// once this destructor has finished a virtual call would no longer reach it.
EntrustModelThread::~EntrustModelThread()
{
    stop();
}

// Runs one queued task on the worker thread. The filter's conditions are replaced here too,
// between two reloads, so a walk never sees them change halfway. Tasks that alter the set or order
// of the rows end in a reload; ticks work on the existing map.
void EntrustModelThread::runTask(int type, const QVariantMap &params)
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
        // Two orderings exist: 1 sorts by insert time, and whatever else arrives, a missing value
        // included, falls back to 2, by product name.
        sortKind = params.value(QStringLiteral("sortColumn")).toInt() == 1 ? 1 : 2;
        reload();
        break;
    case CheckKey:
        applyCheckstateByKey(
            params.value(QStringLiteral("key")).toString(), params.value(QStringLiteral("state")).toInt());
        break;
    case CheckAll:
        applyGlobalCheckstate(params.value(QStringLiteral("state")).toInt());
        break;
    case Repeal:
        repealChecked(params);
        break;
    case Export:
        exportRecords(
            params.value(QStringLiteral("fileName")).toString(), params.value(QStringLiteral("sortMode")).toInt());
        break;
    default:
        break;
    }
}

// A reload walks the store and filters every order; when the walk accepts the same orders in the same places
// with the same times and accounts, the keys are those of the last reload and only the check states are
// looked at again, which costs no key texts, no sort and no new map. Otherwise the keys are built anew.
void EntrustModelThread::reload()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString only = filter->currentFundAccount();
    QStringList spot;
    QStringList credit;
    if (api == 1) {
        spot = only.isEmpty() ? store->GetFundAccounts() : QStringList { only };
    } else if (api == 2) {
        credit = only.isEmpty() ? store->GetCreditFundAccounts() : QStringList { only };
    } else if (api == 3) {
        // Each account in the one family its cells are read from (readOrder): a chosen ordinary account walked
        // in the credit family too would give an order filed in both one row key, its state from the credit
        // record and its cells from the ordinary one, a cancelled order shown working.
        spot = store->GetFundAccounts();
        if (only.isEmpty()) {
            credit = store->GetCreditFundAccounts();
        } else if (spot.contains(only)) {
            spot = QStringList { only };
        } else {
            spot.clear();
            credit = QStringList { only };
        }
    }

    // The walk gathers compact entries instead of key texts, so that an unchanged result can be
    // recognised before a single key is built. The sizes of the last walk serve as a guess for the
    // memory to reserve.
    Walk walk;
    walk.sortKind = sortKind;
    walk.orders.reserve(lastWalk.orders.size());
    walk.numbers.reserve(lastWalk.numbers.size());
    const auto visit = [&](const QString &account, bool spotFunctions) {
        const int slot = walk.accounts.size();
        walk.accounts << account;
        // Product names are part of the key in this ordering alone. They are stored in step with
        // the accounts, so one slot number finds both, and a renamed product makes the walks
        // differ and forces new keys.
        if (sortKind == 2)
            walk.products << utf8(store->GetFundAccountById(account).ProductName);
        const int pages = spotFunctions ? store->GetKalNormalOrderGroupCountByAccount(account, account)
                                        : store->GetKalCreditNormalOrderGroupCountByAccount(account, account);
        for (int page = 0; page < pages; ++page) {
            QList<TSEntrustEntityField> orders;
            const int read = spotFunctions
                ? store->GetKalNormalOrderGroupDataByAccount(account, account, unsigned(page), orders)
                : store->GetKalCreditNormalOrderGroupDataByAccount(account, account, unsigned(page), orders);
            // A page that gives nothing is skipped and the walk goes on with the next one.
            if (!read)
                continue;
            for (const TSEntrustEntityField &order : qAsConst(orders)) {
                if (!filter->filterAcceptRows(QVariant::fromValue(order)))
                    continue;
                Walked walked;
                walked.account = slot;
                walked.insertTime = order.InsertTime;
                walked.finished = isFinishedStatus(int(order.ordStatus));
                // All order numbers share one byte buffer, and an entry remembers an offset and a
                // length. A pointer would dangle as soon as the buffer grows. With "77" and "1234"
                // stored in turn, the second entry has offset 2 and length 4.
                walked.numberAt = int(walk.numbers.size());
                // The length is bounded by the field size, so a number that fills the whole field
                // without a terminator is not read past its end.
                walked.numberSize = int(qstrnlen(order.entrustNo, sizeof order.entrustNo));
                walk.numbers.insert(walk.numbers.end(), order.entrustNo, order.entrustNo + walked.numberSize);
                walk.orders.push_back(walked);
            }
        }
    };
    for (const QString &account : qAsConst(spot))
        visit(account, true);
    for (const QString &account : qAsConst(credit))
        visit(account, false);

    // The finished flag is no part of this comparison: an order that has just been filled or
    // cancelled keeps its key, and refreshStates picks the change up. The key positions must be
    // moved over before lastWalk is replaced, since the new walk has none of its own yet.
    if (walk.sameKeysAs(lastWalk) && checkStates.size() == keys.size()) {
        walk.keyAt = std::move(lastWalk.keyAt);
        lastWalk = std::move(walk);
        refreshStates(lastWalk);
    } else {
        const QMap<QString, int> previous = checkStates;
        rebuildKeys(walk, previous);
        lastWalk = std::move(walk);
    }
    recount();
    emit updateModel(keys, QVariant::fromValue(checkStates), checkCount > 0);
}

// Compares what the keys are made of, in walk order. This walk must not have key positions yet,
// while the other must have one for each of its orders; a walk that never went through rebuildKeys
// therefore matches only if both are empty. Lengths are compared before the bytes, which keeps
// memcmp inside both buffers.
bool EntrustModelThread::Walk::sameKeysAs(const Walk &other) const
{
    if (sortKind != other.sortKind || accounts != other.accounts || products != other.products
        || orders.size() != other.orders.size() || keyAt.size() != 0 || other.keyAt.size() != orders.size())
        return false;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const Walked &a = orders[i];
        const Walked &b = other.orders[i];
        if (a.account != b.account || a.insertTime != b.insertTime || a.numberSize != b.numberSize
            || std::memcmp(numbers.data() + a.numberAt, other.numbers.data() + b.numberAt, std::size_t(a.numberSize))
                != 0)
            return false;
    }
    return true;
}

// The same keys: each state follows its order's finished flag, the select-all state and the state it had.
// The map is written (and so copied from the one the model holds) only when a state changes.
void EntrustModelThread::refreshStates(const Walk &walk)
{
    // Iterating the map gives the states in ascending key order, the same order as the key list,
    // so a position from keyAt indexes this vector directly without a look-up by text.
    std::vector<int> states;
    states.reserve(std::size_t(checkStates.size()));
    for (int state : qAsConst(checkStates))
        states.push_back(state);
    std::vector<int> fresh(states);
    for (std::size_t i = 0; i < walk.orders.size(); ++i) {
        const std::size_t at = std::size_t(walk.keyAt[i]);
        // Several orders may share one key. The old state is read from the untouched copy, and the
        // last order in the walk wins, which matches the choice rebuildKeys makes.
        fresh[at] = walk.orders[i].finished ? -1 : (globalCheckState == 2 || states[at] == 2) ? 2 : 0;
    }
    if (fresh == states)
        return;
    std::size_t at = 0;
    for (auto it = checkStates.begin(); it != checkStates.end(); ++it, ++at)
        it.value() = fresh[at];
}

// Builds the key list, the state map and the position of each order's key in one pass over sorted
// indexes. For keys B, A, B in walk order the sorted indexes are 1, 0, 2, the list becomes A, B
// and keyAt becomes 1, 0, 1; the finished flag for B comes from index 2.
void EntrustModelThread::rebuildKeys(Walk &walk, const QMap<QString, int> &previous)
{
    const std::size_t n = walk.orders.size();
    QVector<QString> built;
    built.reserve(int(n));
    for (const Walked &order : walk.orders) {
        const QString account = walk.accounts.at(order.account);
        const QString entrustNo = QString::fromUtf8(walk.numbers.data() + order.numberAt, order.numberSize);
        // Account 1001 with order number 77 and product Alpha gives "Alpha|1001|1001|77". The four
        // texts go into one arg call, which fills the places in a single pass; chained calls would
        // treat a "%1" inside a product name as another place to fill.
        built << (walk.sortKind == 2
                ? QStringLiteral("%1|%2|%3|%4").arg(walk.products.at(order.account), account, account, entrustNo)
                : QStringLiteral("t:%1|%2|%3|%4").arg(timeKey(order.insertTime), account, account, entrustNo));
    }
    // Indexes are sorted instead of the texts, because the way back from a sorted key to its order
    // is needed for keyAt and for the finished flag.
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = int(i);
    // Equal keys keep their walk order, so the last of them gives the state, as a map insert would.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return built.at(a) < built.at(b); });

    QStringList fresh;
    fresh.reserve(int(n));
    QMap<QString, int> states;
    walk.keyAt.assign(n, 0);
    auto was = previous.constBegin();
    // Each round handles one run of equal keys, from j to last, and yields one row for it. All
    // orders of the run point to that row.
    for (std::size_t j = 0; j < n;) {
        const QString &key = built.at(order[j]);
        std::size_t last = j;
        while (last + 1 < n && built.at(order[last + 1]) == key)
            ++last;
        for (std::size_t k = j; k <= last; ++k)
            walk.keyAt[std::size_t(order[k])] = fresh.size();
        // Both lists ascend: the previous state is found by walking beside them.
        while (was != previous.constEnd() && was.key() < key)
            ++was;
        const bool known = was != previous.constEnd() && was.key() == key;
        int state = -1;
        if (!walk.orders[std::size_t(order[last])].finished)
            state = known && (globalCheckState == 2 || was.value() == 2) ? 2 : 0;
        fresh << key;
        // The keys arrive in ascending order, so the end is the right hint and the map need not
        // search for the place of each insert.
        states.insert(states.constEnd(), key, state);
        j = last + 1;
    }
    // The same rows keep the same list: the model sees at a glance that it only has to redraw them.
    if (fresh != keys)
        keys = fresh;
    checkStates = states;
}

void EntrustModelThread::recount()
{
    checkCount = 0;
    for (int state : qAsConst(checkStates))
        checkCount += state == 2 ? 1 : 0;
}

// Sums the rows up as 0 for none, 1 for some and 2 for all, leaving out those with state -1.
// States -1, 2, 2 give 2, and -1, 0, 2 give 1. The test for nothing but disabled rows has to come
// first: an empty table or one full of finished orders would otherwise satisfy the next test and
// count as fully picked.
int EntrustModelThread::computeGlobalState() const
{
    int disabled = 0;
    int checked = 0;
    for (int state : qAsConst(checkStates)) {
        disabled += state == -1 ? 1 : 0;
        checked += state == 2 ? 1 : 0;
    }
    const int total = checkStates.size();
    if (disabled == total)
        return 0;
    if (disabled + checked == total)
        return 2;
    if (checked == 0)
        return 0;
    return 1;
}

// Ticks or clears one row by key, not by row number, so rows that moved in the meantime do not
// matter. The select-all state is worked out again from the changed map: clearing one of three
// picked rows takes it from 2 to 1.
void EntrustModelThread::applyCheckstateByKey(const QString &key, int state)
{
    const auto it = checkStates.find(key);
    if (it == checkStates.end() || it.value() == -1)
        return;
    it.value() = state;
    recount();
    emit updateModel(keys, QVariant::fromValue(checkStates), checkCount > 0);
    globalCheckState = computeGlobalState();
    emit globalCheckstateChanged(globalCheckState);
}

// Remembers the state as well as applying it, because later reloads consult it when they work out
// the states of the rows.
void EntrustModelThread::applyGlobalCheckstate(int state)
{
    globalCheckState = state;
    for (auto it = checkStates.begin(); it != checkStates.end(); ++it) {
        if (it.value() != -1)
            it.value() = state;
    }
    recount();
    emit updateModel(keys, QVariant::fromValue(checkStates), checkCount > 0);
}

// Sends a cancel request for each picked order, or for the one double-clicked. The clicked key is
// given state 2 so that it passes the same test as picked rows, whatever its own check state is.
void EntrustModelThread::repealChecked(const QVariantMap &params)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    const bool clicked = params.value(QStringLiteral("isClickedRepeal")).toBool();
    // A double click names the row the user saw; a reload since then may have moved the row numbers.
    const QMap<QString, int> targets
        = clicked ? QMap<QString, int> { { params.value(QStringLiteral("displayKey")).toString(), 2 } } : checkStates;
    const QStringList spot = store->GetFundAccounts();
    // One number marks the whole batch, and each order draws a further one for its request.
    // Progress signals carry both, so a receiver can group the requests and still tell them apart.
    const QString batchId = QString::number(VexComUtils::GetInstance()->GetClientSeqID());
    int sent = 0;
    for (auto it = targets.constBegin(); it != targets.constEnd(); ++it) {
        if (it.value() != 2)
            continue;
        const QStringList parts = splitKey(it.key(), 4);
        // The order is read again from the store, as the key holds no market, side or business
        // type. If it cannot be read, no request goes out for it.
        TSEntrustEntityField order {};
        if (!parts.isEmpty() && EntrustDetailModel::readOrder(api, parts, order, &spot)) {
            TSSingleCancellationField request;
            // Zeroing the whole structure first gives every field not set below a defined value,
            // such as the stock account when the customer has none in this market.
            std::memset(&request, 0, sizeof request);
            const QString account = utf8(order.custId);
            const QByteArray accountBytes = account.toUtf8();
            setText(request.requestParams.custId, accountBytes, 15);
            setText(request.requestParams.fundAccount, accountBytes, 63);
            setText(request.requestParams.assetProp, isSpot(api, account, &spot) ? "0" : "7");
            const TSTradingUserInfoField &user = store->GetLoginAccount();
            setText(request.requestParams.traderName, utf8(user.UserName).toUtf8(), 63);
            const QList<TSStockAccountField> stockAccounts = store->GetStockAccounts(account, int(order.marketCode));
            if (!stockAccounts.isEmpty())
                setText(request.requestParams.stockAcc, utf8(stockAccounts.first().StockAccount).toUtf8());
            request.marketCode = order.marketCode;
            request.businessType = order.businessType;
            request.side = order.side;
            setText(request.origEntrustNo, utf8(order.entrustNo).toUtf8(), 127);
            const QString sequence = QString::number(VexComUtils::GetInstance()->GetClientSeqID());
            setText(request.kalOrderNo, sequence.toUtf8(), 63);
            // The notice goes first: a refusal the session posts inside the send must find its request known.
            emit repealProgressChanged(batchId, sequence, account, utf8(order.entrustNo));
            // A cancel refused on the spot (link down) shows its refusal alone: only those handed over count, and
            // are told, as sent.
            if (VexBizLogic::handsOver(
                    [&request] { VexBizLogic::GetInstance()->sendSingleCancellationReq(request); })) {
                ++sent;
                emit repealHandedOver(batchId, sequence);
            }
        }
        // The row is unpicked whether or not its request went out, so the next batch does not take
        // it again. Writing here does not disturb the loop: targets is a separate map value, and
        // the shared data is copied on the first write.
        const auto own = checkStates.find(it.key());
        if (own != checkStates.end() && own.value() == 2)
            own.value() = 0;
    }
    recount();
    // Unpicked rows must not come back picked on the next reload through a select-all that no longer holds.
    const int global = computeGlobalState();
    if (global != globalCheckState) {
        globalCheckState = global;
        emit globalCheckstateChanged(globalCheckState);
    }
    // Either signal carries the current keys and states, so the model is brought up to date in
    // both cases; the second one also reports how many requests were handed over.
    if (sent == 0)
        emit updateModel(keys, QVariant::fromValue(checkStates), checkCount > 0);
    else
        emit repealReqResult(sent, keys, QVariant::fromValue(checkStates), checkCount > 0);
}

// Writes the rows in the order the view shows them. The keys here ascend, so with five keys and
// sortMode 1 the first line comes from key 4 and the last from key 0. The key list belongs to this
// thread's tasks and does not change while the export runs.
void EntrustModelThread::exportRecords(const QString &fileName, int sortMode)
{
    // The range includes both end columns, hence the one added to the difference.
    const QStringList headers = EntrustDetailDataSet::headerList().mid(
        EntrustDetailDataSet::ColIndex, EntrustDetailDataSet::ColAccountKind - EntrustDetailDataSet::ColIndex + 1);
    const QStringList spot = VexBusinessData::GetInstance()->GetFundAccounts();
    const int n = keys.size();
    const bool written = writeExport(
        fileName, headers, n,
        [&](int j, QStringList &texts) {
            const QStringList parts = splitKey(keys.at(sortMode == 1 ? n - 1 - j : j), 4);
            if (parts.isEmpty())
                return false;
            TSEntrustEntityField order {};
            EntrustDetailModel::readOrder(api, parts, order, &spot);
            for (int column = EntrustDetailDataSet::ColProduct; column <= EntrustDetailDataSet::ColAccountKind;
                 ++column)
                texts << EntrustDetailDataSet::cell(order, column, Qt::DisplayRole).toString();
            return true;
        },
        false);
    emit recordResult(written, written ? n : 0);
}

// ---- Model ------------------------------------------------------------------------------------------------------

EntrustDetailModel::EntrustDetailModel(AbstractFilter *filter, QObject *parent)
    : DetailTableModel(parent)
    , api(filter->api())
{
    // Queued signals copy their arguments through Qt's meta-type system, so the types must be
    // registered before the connections below are made.
    VexCommon::registerMetaTypes();
    worker = new EntrustModelThread(filter);
    tasks = worker;
    worker->start(QThread::InheritPriority);
    m_hub = std::make_unique<HubLink>([this] { slotSourceDataChanged(); });
    TransationBackstage *hub = TransationBackstage::GetInstance();
    m_hub->connectByKind(hub, api, nullptr, &TransationBackstage::omsEntrustSourceDataChanged,
        &TransationBackstage::creditEntrustSourceDataChanged);
    // The worker emits from its own thread. Queued delivery runs the receiving slots in the
    // model's thread, where keys and checkStates may be changed and views told about it.
    connect(worker, &EntrustModelThread::globalCheckstateChanged, this, &EntrustDetailModel::globalCheckstateChanged,
        Qt::QueuedConnection);
    connect(worker, &EntrustModelThread::updateModel, this, &EntrustDetailModel::slotUpdateModel, Qt::QueuedConnection);
    connect(worker, &EntrustModelThread::repealReqResult, this, &EntrustDetailModel::slotRepealResult,
        Qt::QueuedConnection);
    connect(worker, &EntrustModelThread::recordResult, this, &EntrustDetailModel::recordResult, Qt::QueuedConnection);
    connect(worker, &EntrustModelThread::repealProgressChanged, this, &EntrustDetailModel::repealProgressChanged,
        Qt::QueuedConnection);
    connect(worker, &EntrustModelThread::repealHandedOver, this, &EntrustDetailModel::repealHandedOver,
        Qt::QueuedConnection);
    connect(hub, &TransationBackstage::entrustFeeUpdated, this, &EntrustDetailModel::slotEntrustFeeUpdated,
        Qt::QueuedConnection);
    // Started after the connections are in place, so that notices raised from here on find a
    // receiver.
    hub->startTransationThreads();
}

EntrustDetailModel::~EntrustDetailModel()
{
    // The link to the hub is closed before the worker goes, because its callback captures this
    // model and source notices lead to work for the worker.
    m_hub->close();
    delete worker;
}

EntrustModelThread *EntrustDetailModel::workerThread() const
{
    return worker;
}

bool EntrustDetailModel::validApi() const
{
    return api >= 1 && api <= 3;
}

// Translates a view row to a position in the ascending key list, or -1 if the row is outside it.
// With five keys and sortMode 1, row 0 maps to 4 and row 4 to 0, while row 5 gives -1. The
// mirroring is its own inverse, so the same formula leads from a position back to a row.
int EntrustDetailModel::keyIndex(int row) const
{
    const int at = sortMode == 1 ? keys.size() - 1 - row : row;
    return at >= 0 && at < keys.size() ? at : -1;
}

int EntrustDetailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : keys.size();
}

int EntrustDetailModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !validApi())
        return 0;
    return api == 2 ? EntrustDetailDataSet::CreditDataSet::Instance()->columnCount()
                    : EntrustDetailDataSet::KalDataSet::Instance()->columnCount();
}

QVariant EntrustDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    return api == 2 ? EntrustDetailDataSet::CreditDataSet::Instance()->headerAt(section)
                    : EntrustDetailDataSet::KalDataSet::Instance()->headerAt(section);
}

QVariant EntrustDetailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !validApi())
        return QVariant();
    const int at = keyIndex(index.row());
    if (at < 0)
        return QVariant();
    const QString &key = keys.at(at);
    // One record is cached, as views tend to ask for many cells of a row in turn. The key alone
    // cannot tell whether the cache is current, since an order changes while its key stays the
    // same; slotUpdateModel sets recordStale for that reason.
    if (recordStale || m_recordKey != key) {
        const QStringList parts = splitKey(key, 4);
        m_record = TSEntrustEntityField {};
        // Cleared before the read, so that a failed look-up leaves no key behind that would make
        // the emptied record pass for a valid one.
        m_recordKey.clear();
        if (parts.isEmpty() || !readOrder(api, parts, m_record))
            return QVariant();
        m_recordKey = key;
        recordStale = false;
    }
    // Numbers the rows as seen, from 1 at the top in either sort direction, so it uses the view
    // row and not the key position.
    if (index.column() == EntrustDetailDataSet::ColIndex && role == Qt::DisplayRole)
        return index.row() + 1;
    if (index.column() == EntrustDetailDataSet::ColCheck && role == Qt::UserRole) {
        const auto state = checkStates.constFind(key);
        return state == checkStates.constEnd() ? QVariant() : QVariant(state.value());
    }
    return api == 2 ? EntrustDetailDataSet::CreditDataSet::data(m_record, index.column(), role)
                    : EntrustDetailDataSet::KalDataSet::data(m_record, index.column(), role);
}

bool EntrustDetailModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const int at = keyIndex(index.row());
    if (at < 0)
        return false;
    const QString key = keys.at(at);
    const auto state = checkStates.find(key);
    if (state == checkStates.end())
        return false;
    if (role != Qt::UserRole || index.column() != EntrustDetailDataSet::ColCheck)
        return true;
    // The model's copy changes at once so that the box answers the click. The worker then gets the
    // same change, and the map it sends back replaces this copy.
    state.value() = value.toInt();
    emit dataChanged(index, index);
    setCheckstateByKey(key, value.toInt());
    return true;
}

// Changing the direction needs no worker: the keys stay ascending and a reset makes views ask
// again through keyIndex. Changing the column queues a new ordering, where the time column selects
// 1 and any other column selects 2.
void EntrustDetailModel::sort(int column, Qt::SortOrder order)
{
    sortMode = order == Qt::DescendingOrder ? 1 : 0;
    if (column == sortColumn) {
        beginResetModel();
        endResetModel();
        return;
    }
    sortColumn = column;
    worker->addTask(EntrustModelThread::Sort,
        { { QStringLiteral("sortColumn"), column == EntrustDetailDataSet::ColTime ? 1 : 2 } });
    emit beginLoad();
}

bool EntrustDetailModel::isSortableColumn(int column)
{
    return validApi() && EntrustDetailDataSet::sortable(column);
}

void EntrustDetailModel::setCheckstateByKey(const QString &key, int state)
{
    worker->addTask(
        EntrustModelThread::CheckKey, { { QStringLiteral("key"), key }, { QStringLiteral("state"), state } });
    emit beginLoad();
}

void EntrustDetailModel::setGlobalCheckstate(int state)
{
    worker->addTask(EntrustModelThread::CheckAll, { { QStringLiteral("state"), state } });
    emit beginLoad();
}

void EntrustDetailModel::repealSelectedEntrusts()
{
    worker->addTask(EntrustModelThread::Repeal, {});
    emit beginLoad();
}

void EntrustDetailModel::repealClickedEntrusts(int row)
{
    const int at = keyIndex(row);
    if (at < 0)
        return;
    // The key is taken now, in the model's thread, so the task names the order that stood in this
    // row at the click.
    worker->addTask(EntrustModelThread::Repeal,
        { { QStringLiteral("isClickedRepeal"), true }, { QStringLiteral("entrustsRowIndex"), at },
            { QStringLiteral("displayKey"), keys.at(at) } });
    emit beginLoad();
}

// The direction travels with the task because the worker knows just the ascending list.
void EntrustDetailModel::record(const QString &fileName)
{
    worker->addTask(EntrustModelThread::Export,
        { { QStringLiteral("fileName"), fileName }, { QStringLiteral("sortMode"), sortMode } });
}

void EntrustDetailModel::slotUpdateModel(QStringList newKeys, QVariant checkState, bool hasChecked)
{
    recordStale = true;
    // The worker hands the same list again when its rows did not change (a cheap comparison then): the rows stay
    // in place, with their selection and scroll position, and only the cells are read again.
    if (newKeys == keys) {
        QMap<QString, int> oldStates = std::exchange(checkStates, checkState.value<QMap<QString, int>>());
        // An empty table has no last row, and the index built from row -1 would be invalid.
        if (!keys.isEmpty())
            emit dataChanged(index(0, 0), index(keys.size() - 1, columnCount() - 1));
        releaseElsewhere(std::move(newKeys), std::move(oldStates));
    } else {
        beginResetModel();
        // The old containers are swapped out and kept until after the reset, then handed to
        // releaseElsewhere, so that they are not destroyed between the begin and end calls.
        QStringList oldKeys = std::exchange(keys, newKeys);
        QMap<QString, int> oldStates = std::exchange(checkStates, checkState.value<QMap<QString, int>>());
        endResetModel();
        releaseElsewhere(std::move(oldKeys), std::move(oldStates));
    }
    emit endLoad();
    emit isHasCheckedItem(hasChecked);
}

void EntrustDetailModel::slotRepealResult(int count, QStringList newKeys, QVariant checkState, bool hasChecked)
{
    beginResetModel();
    QStringList oldKeys = std::exchange(keys, newKeys);
    QMap<QString, int> oldStates = std::exchange(checkStates, checkState.value<QMap<QString, int>>());
    endResetModel();
    releaseElsewhere(std::move(oldKeys), std::move(oldStates));
    emit endLoad();
    emit isHasCheckedItem(hasChecked);
    emit repealResult(count);
}

void EntrustDetailModel::slotEntrustFeeUpdated(QVariantMap payload)
{
    const QString account = payload.value(KEY_FUND_ACCOUNT).toString();
    const QString entrustNo = payload.value(KEY_ENTRUST_NO).toString();
    if (account.isEmpty() || entrustNo.isEmpty())
        return;
    // Matches the end of a key, which is alike in both orderings. Account 1001 and number 77 give
    // "|1001|1001|77"; the leading bar keeps an account such as 21001 from matching.
    const QString tail = QStringLiteral("|%1|%1|%2").arg(account, entrustNo);
    for (int at = 0; at < keys.size(); ++at) {
        if (!keys.at(at).endsWith(tail))
            continue;
        // The inverse of keyIndex: with five keys and sortMode 1, position 4 is row 0.
        const int row = sortMode == 1 ? keys.size() - 1 - at : at;
        const QModelIndex cell = index(row, EntrustDetailDataSet::ColFee);
        emit dataChanged(cell, cell);
        return;
    }
}
