/*
 * Decides which orders, executions and algo task states still need a journal line, by comparing
 * each with the state remembered under an account and id key. init rebuilds that memory from the
 * day's files through the same compare functions the filters use, so replaying several lines of
 * one order ends at the state to continue from. A filter records the new state before its lines
 * are written and notes what it replaced in Undo; when the write fails, rollback puts that back.
 * Orders, deals and algo tasks have a lock each, and init holds the load lock around them, so code
 * holding one of the three must not ask for the load lock.
 */
#include "DownloadFileState.h"

#include "DownloadFormat.h"
#include "FileCodes.h"
#include "FileOrderVocabulary.h"

#include <RecordTextQt.h>
#include <VexBusinessData.h>

#include <QDebug>
#include <QFile>

namespace filebasket {

namespace {

// Readers, filters and lookups all build their keys here, so a state read from a file is found
// again when the live record arrives: account 1001 and id 77 give "1001_77".
QString key(const QString &fundAccount, const QString &id)
{
    return fundAccount + QLatin1Char('_') + id;
}

int truncatedQty(double value)
{
    // Written as a negation so that NaN, which fails both comparisons, also ends in 0. Converting
    // a double outside the int range is undefined in C++, so this test has to come before the
    // cast.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    // The fraction is dropped, not rounded: 99.9 becomes 99.
    return int(value);
}

// Reads a journal after its header; `take` gets the fields of each line. The file is read whole and split as bytes:
// a day's journal of 100,000 lines is read back at start.
template <typename Take> bool readLines(const QString &path, Take take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // The first line is the header. A file without any line break holds no records and still
    // counts as read.
    int at = data.indexOf('\n');
    if (at < 0)
        return true;
    ++at;
    QList<QByteArray> fields;
    while (at < data.size()) {
        int end = data.indexOf('\n', at);
        // A last line without a line break is handed over like the others.
        if (end < 0)
            end = data.size();
        int stop = end;
        while (stop > at && data.at(stop - 1) == '\r')
            --stop;
        fields.clear();
        int from = at;
        // The loop runs up to and including `stop`, so the last field is closed too: "a,b," gives
        // three fields, the last one empty, and an empty line gives one empty field.
        for (int i = at; i <= stop; ++i) {
            if (i == stop || data.at(i) == ',') {
                // fromRawData does not copy. The fields point into `data` and are valid only
                // during this call, so `take` must copy what it wants to keep, as toText does.
                fields.append(QByteArray::fromRawData(data.constData() + from, i - from));
                from = i + 1;
            }
        }
        take(stop - at, fields);
        at = end + 1;
    }
    return true;
}

// Text that is not a whole number gives 0, so a damaged status column is compared as status 0.
int toInt(const QByteArray &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString toText(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

DownloadFileState *DownloadFileState::GetInstance()
{
    static DownloadFileState instance;
    return &instance;
}

// The locks are taken one after another, never two at once. init calls this with the load lock
// already held, so it must not take that one itself.
void DownloadFileState::clear()
{
    {
        QMutexLocker lock(&m_entrustLock);
        m_entrusts.clear();
    }
    {
        QMutexLocker lock(&m_dealLock);
        m_deals.clear();
    }
    QMutexLocker lock(&m_algoLock);
    m_algos.clear();
}

bool DownloadFileState::isLoaded(const QString &dir, const QDate &day) const
{
    QMutexLocker lock(&m_loadLock);
    return m_loaded && m_dir == dir && m_day == day;
}

int DownloadFileState::init(const QString &dir, const QStringList &fundAccounts, const QDate &day)
{
    // Held for the whole load, so a writer asking isLoaded waits until the day's files are read.
    QMutexLocker loadLock(&m_loadLock);
    // A second load of the same directory and day keeps the states and merges the files into them;
    // the compare functions stop an older line from replacing a newer state.
    if (m_loaded && (m_dir != dir || m_day != day))
        clear();
    m_dir = dir;
    m_day = day;
    m_loaded = true;
    const QString date = day.toString(FMT_DAY);
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : fundAccounts) {
        // The account becomes part of the path below; a name holding a slash would lead to another
        // directory.
        if (!isSafeAccountName(account)) {
            qWarning().noquote() << "fund account not usable in a file name, skipped:" << account;
            continue;
        }
        const int type = store->GetFundAccountType(account);
        const bool spot = type == TSFundAccountType_SPOT;
        const QString orderPath = dir + QLatin1Char('/') + (spot ? FILE_ORDER : FILE_MARGIN_ORDER).arg(account, date);
        const QString dealPath
            = dir + QLatin1Char('/') + (spot ? FILE_EXECUTION : FILE_MARGIN_EXECUTION).arg(account, date);
        // A file that can't be opened is logged and the load goes on, because a day whose journal
        // is not yet begun has no file.
        if (!readEntrustFile(orderPath, type))
            qDebug().noquote() << "init entrust failed. filename: " << orderPath;
        if (!readDealFile(dealPath, type))
            qDebug().noquote() << "init deal failed. filename: " << dealPath;
    }
    // One algo file serves all accounts, so it is read once after the loop and the account is
    // taken from its lines.
    const QString algoPath = dir + QLatin1Char('/') + FILE_ALGO_STATUS.arg(date);
    if (!readAlgoStatusFile(algoPath))
        qDebug().noquote() << "init algo status failed. filename: " << algoPath;
    return 1;
}

bool DownloadFileState::readEntrustFile(const QString &path, int)
{
    QMutexLocker lock(&m_entrustLock);
    return readLines(path, [&](int, const QList<QByteArray> &f) {
        // Column 17 must exist, so blank or cut lines are skipped. Account, order number, status
        // and quantity sit in columns 1, 14, 9 and 11, and a change to the written column order
        // has to be repeated here.
        if (f.size() <= 17)
            return;
        DownloadRecordState state { toText(f[1]), toText(f[14]), toInt(f[9]), toInt(f[11]) };
        const QString k = key(state.fundAccount, state.id);
        auto it = m_entrusts.find(k);
        if (it == m_entrusts.end())
            m_entrusts.insert(k, state);
        else if (compareEntrustStatus(*it, state) == 1)
            *it = state;
    });
}

bool DownloadFileState::readDealFile(const QString &path, int)
{
    QMutexLocker lock(&m_dealLock);
    return readLines(path, [&](int, const QList<QByteArray> &f) {
        if (f.size() <= 16)
            return;
        m_deals.insert(key(toText(f[1]), toText(f[13])));
    });
}

bool DownloadFileState::readAlgoStatusFile(const QString &path)
{
    QMutexLocker lock(&m_algoLock);
    return readLines(path, [&](int length, const QList<QByteArray> &f) {
        // The length is counted without the line end; both tests must pass before column 11 is
        // touched.
        if (length < 16 || f.size() < 12)
            return;
        bool ok = false;
        // The quantity is parsed as a real number and then cut, so "1200.5" is remembered as 1200,
        // just as the filter cuts the live value.
        const double qty = f[11].trimmed().toDouble(&ok);
        DownloadRecordState state { toText(f[2]), toText(f[0]), toInt(f[5]), ok ? truncatedQty(qty) : 0 };
        const QString k = key(state.fundAccount, state.id);
        auto it = m_algos.find(k);
        if (it == m_algos.end())
            m_algos.insert(k, state);
        else if (compareAlgoStatus(*it, state) == 1)
            *it = state;
    });
}

// Returns 1 when the candidate should replace the stored state. Callers test for 1 alone, so 0 and
// -1 both keep what is stored. The order of the tests matters, since the earlier ones settle cases
// the later ones would answer differently.
int DownloadFileState::compareEntrustStatus(const DownloadRecordState &stored, const DownloadRecordState &candidate)
{
    const int S = stored.status;
    const int N = candidate.status;
    if (S == N) {
        // In these two statuses progress shows in the quantity: 300 after 200 is news, 200 after
        // 200 is not.
        if (N == 1 || N == 5)
            return candidate.cumQty > stored.cumQty ? 1 : -1;
        return 0;
    }
    // A stored 9 or 10 gives way to any other status, even 9 to 10, because this test comes before
    // the one that refuses them as candidates.
    if (S == 9 || S == 10)
        return 1;
    if (N == 9 || N == 10)
        return 0;
    // These stored statuses are final. Tested after the next condition, a stored 2 would wrongly
    // give way to a 4.
    if (S == 2 || S == 3 || S == 4 || S == 8)
        return 0;
    // Status 5 is accepted here but is missing from the final ones above, so an order can still go
    // from 5 to 2, 3, 4 or 8.
    if (N == 2 || N == 3 || N == 4 || N == 5 || N == 8)
        return 1;
    qDebug() << "srcEntrust.orderStatus: " << S << "dstEntrust.orderStatus: " << N;
    // What remains follows the number: 0 to 1 is accepted, 5 back to 1 is not.
    return S < N ? 1 : 0;
}

int DownloadFileState::compareAlgoStatus(const DownloadRecordState &stored, const DownloadRecordState &candidate)
{
    const int S = stored.status;
    const int N = candidate.status;
    const int s = stored.cumQty;
    const int n = candidate.cumQty;
    if (S == N) {
        if (N == 2 || N == 4 || N == 19 || N == 20)
            return n > s ? 1 : (n == s ? 0 : -1);
        return 0;
    }
    // A larger quantity wins whatever the statuses are; from here on the candidate's quantity is
    // equal or smaller.
    if (n > s)
        return 1;
    if (N == 8 || N == 9 || N == 14 || N == 18)
        return 1;
    // Status 2 may change to 19 or 20 and back again, so neither direction counts as a step
    // backwards.
    if (((S == 19 || S == 20) && N == 2) || (S == 2 && (N == 19 || N == 20)))
        return 1;
    // The rest is ranked 0, 1, 2, 4: a stored 2 gives way to 4 but not to 1. Any other stored
    // status stays.
    switch (S) {
    case 0:
        return 1;
    case 1:
        return N == 0 ? 0 : 1;
    case 2:
        return (N == 0 || N == 1) ? 0 : 1;
    case 4:
        return (N == 0 || N == 1 || N == 2) ? 0 : 1;
    default:
        return 0;
    }
}

int DownloadFileState::filterEntrusts(
    const QString &fundAccount, const QList<TSEntrustEntityField> &in, QList<TSEntrustEntityField> &passed, Undo *undo)
{
    // Held for the whole batch, so test and insert are one step and two threads can't both pass
    // the same order.
    QMutexLocker lock(&m_entrustLock);
    int result = 0;
    for (const TSEntrustEntityField &order : in) {
        DownloadRecordState state { fundAccount, RecordText::toLatin1String(order.entrustNo),
            orderStatusToFileCode(order.ordStatus), truncatedQty(order.cumQty) };
        const QString k = key(fundAccount, state.id);
        auto it = m_entrusts.find(k);
        // A repeat within the batch meets the state inserted a moment ago, so an unchanged second
        // copy is dropped.
        if (it != m_entrusts.end() && compareEntrustStatus(*it, state) != 1)
            continue;
        // Must run before the insert, while `it` still shows the old state. An empty optional
        // means the key was not known before.
        if (undo)
            undo->entrusts.append({ k, it == m_entrusts.end() ? std::nullopt : std::optional(*it) });
        m_entrusts.insert(k, state);
        passed.append(order);
        result = 1;
    }
    return result;
}

bool DownloadFileState::checkEntrust(const QString &fundAccount, const TSEntrustEntityField &order, Undo *undo)
{
    QList<TSEntrustEntityField> passed;
    return filterEntrusts(fundAccount, { order }, passed, undo) == 1;
}

int DownloadFileState::filterDeals(const QString &fundAccount, const QList<TSExecutionEntityField> &in,
    QList<TSExecutionEntityField> &passed, Undo *undo)
{
    QMutexLocker lock(&m_dealLock);
    int result = 0;
    for (const TSExecutionEntityField &deal : in) {
        const QString k = key(fundAccount, RecordText::toLatin1String(deal.dealNo));
        // An execution has no later states, so the first sighting passes and every repeat is
        // dropped.
        if (m_deals.contains(k))
            continue;
        m_deals.insert(k);
        if (undo)
            undo->deals.append(k);
        passed.append(deal);
        result = 1;
    }
    return result;
}

bool DownloadFileState::checkDeal(const QString &fundAccount, const TSExecutionEntityField &deal, Undo *undo)
{
    QList<TSExecutionEntityField> passed;
    return filterDeals(fundAccount, { deal }, passed, undo) == 1;
}

int DownloadFileState::filterAlgoStatuses(
    const QList<TSAlgoTaskEntityField> &in, QList<TSAlgoTaskEntityField> &passed, Undo *undo)
{
    QMutexLocker lock(&m_algoLock);
    int result = 0;
    for (const TSAlgoTaskEntityField &task : in) {
        // The account comes from the task itself, and the number is turned into decimal text to
        // match the id read from column 0.
        DownloadRecordState state { RecordText::toLatin1String(task.fundAccount), QString::number(task.algoTaskNo),
            int(task.taskStatus), truncatedQty(task.cumQty) };
        const QString k = key(state.fundAccount, state.id);
        auto it = m_algos.find(k);
        if (it != m_algos.end() && compareAlgoStatus(*it, state) != 1)
            continue;
        if (undo)
            undo->algos.append({ k, it == m_algos.end() ? std::nullopt : std::optional(*it) });
        m_algos.insert(k, state);
        passed.append(task);
        result = 1;
    }
    return result;
}

void DownloadFileState::rollback(const Undo &undo)
{
    {
        QMutexLocker lock(&m_entrustLock);
        // Newest entry first. If one batch moved an unknown order to status 1 and then 2, the
        // entries are "none" and "1"; going backwards restores 1 and then removes the key, while
        // going forwards would leave 1 behind.
        for (int i = undo.entrusts.size() - 1; i >= 0; --i) {
            const auto &entry = undo.entrusts[i];
            if (entry.second)
                m_entrusts.insert(entry.first, *entry.second);
            else
                m_entrusts.remove(entry.first);
        }
    }
    {
        QMutexLocker lock(&m_dealLock);
        for (const QString &k : undo.deals)
            m_deals.remove(k);
    }
    QMutexLocker lock(&m_algoLock);
    for (int i = undo.algos.size() - 1; i >= 0; --i) {
        const auto &entry = undo.algos[i];
        if (entry.second)
            m_algos.insert(entry.first, *entry.second);
        else
            m_algos.remove(entry.first);
    }
}

std::optional<DownloadRecordState> DownloadFileState::entrustState(
    const QString &fundAccount, const QString &entrustNo) const
{
    QMutexLocker lock(&m_entrustLock);
    auto it = m_entrusts.constFind(key(fundAccount, entrustNo));
    // The state is copied while the lock is held, so the caller may use it after another thread
    // changes the map.
    return it == m_entrusts.constEnd() ? std::nullopt : std::optional(*it);
}

std::optional<DownloadRecordState> DownloadFileState::algoState(const QString &fundAccount, const QString &taskNo) const
{
    QMutexLocker lock(&m_algoLock);
    auto it = m_algos.constFind(key(fundAccount, taskNo));
    return it == m_algos.constEnd() ? std::nullopt : std::optional(*it);
}

bool DownloadFileState::hasDeal(const QString &fundAccount, const QString &dealNo) const
{
    QMutexLocker lock(&m_dealLock);
    return m_deals.contains(key(fundAccount, dealNo));
}

} // namespace filebasket
