#pragma once

// The cache behind the older views, written once for both record families. Each namespace's
// TransationSourceData is this template over its family (oms/, preoms/).
//
// Each kind (positions, orders, executions) is held as an immutable snapshot: a list of records, the account
// index of each and the key of each. Snapshots share their unchanged records (see RecordSet), so a patch costs
// what it changes. A writer builds the next snapshot beside the current one and swaps the
// pointer under a short lock; a reader takes the pointer under the same lock and then reads without any, so
// no reader ever waits behind a refresh or sees one half done. Only one writer per kind works at a time.
//
// Every snapshot has a version one above the one it replaced, and every record the version of the snapshot in
// which it last changed, so that a model can repaint the rows that changed rather than all of them.

#include "FilterConditions.h"
#include "LegacyBusinessData.h"
#include "LegacyText.h"
#include "QuoteSubscription.h"
#include "RowChanges.h"

#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcReuseSource)

namespace legacy {

template <class Record> struct RecordSet
{
    struct Entry
    {
        std::shared_ptr<const Record> record;
        int accountIndex = -1; // index of the record's fund account in the store's list, or -1
        quint64 version = 0; // the version in which the record last changed or moved to this index
    };
    // Entries live in chunks that the sets share: a patch copies only the chunks it changes, and a chunk copy
    // shares its records, so an update costs its own record and never the whole set.
    using Chunk = std::vector<Entry>;
    static constexpr int kChunk = 256;

    std::vector<std::shared_ptr<const Chunk>> chunks;
    int count = 0;
    QMap<QString, int> keys; // key -> index; a key read twice names the later record
    QMap<QString, int> added; // keys patches appended since `keys` was last rebuilt (looked up first)
    QStringList accounts; // the store's fund accounts the account indexes were taken from; empty when unknown
    quint64 version = 0;

    int size() const { return count; }
    const Entry &entry(int i) const { return (*chunks[std::size_t(i / kChunk)])[std::size_t(i % kChunk)]; }
    const Record &record(int i) const { return *entry(i).record; }
    int indexOf(const QString &key) const
    {
        const auto fresh = added.constFind(key);
        if (fresh != added.constEnd())
            return fresh.value();
        const auto old = keys.constFind(key);
        return old == keys.constEnd() ? -1 : old.value();
    }
    // The entry at i for writing: its chunk is copied first unless this set alone holds it.
    Entry &writable(int i)
    {
        auto &chunk = chunks[std::size_t(i / kChunk)];
        if (chunk.use_count() != 1)
            chunk = std::make_shared<Chunk>(*chunk); // made writable: never a const object
        return const_cast<Chunk &>(*chunk)[std::size_t(i % kChunk)];
    }
    void append(Entry entry)
    {
        if (count % kChunk == 0) {
            auto fresh = std::make_shared<Chunk>();
            fresh->reserve(kChunk);
            chunks.push_back(std::move(fresh));
        } else if (chunks.back().use_count() != 1) {
            chunks.back() = std::make_shared<Chunk>(*chunks.back());
        }
        const_cast<Chunk &>(*chunks.back()).push_back(std::move(entry));
        ++count;
    }
};

template <class Record> class Snapshot
{
public:
    using Ptr = std::shared_ptr<const RecordSet<Record>>;

    Snapshot()
        : m_current(std::make_shared<const RecordSet<Record>>())
    {
    }
    Ptr get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_current;
    }
    void put(Ptr next)
    {
        QMutexLocker lock(&m_mutex);
        m_current.swap(next);
        // The old snapshot goes when `next` does, after the lock, or later with its last reader.
    }
    // Held by a writer for its whole read-modify-swap, so two writers of one kind never lose each other's work.
    QMutex &writer() { return m_writer; }

private:
    mutable QMutex m_mutex;
    Ptr m_current;
    QMutex m_writer;
};

// One record named by a bus payload: trade account, fund account and the record's own number or security.
struct RecordRef
{
    QString tradeAccount;
    QString fundAccount;
    QString id;
};

// A quantity as the views count it: truncated toward zero, within int (NaN counts 0).
inline int truncatedQuantity(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

inline int accountIndexOf(const QStringList &accounts, const QString &fundAccount)
{
    return accounts.indexOf(fundAccount);
}

// Family traits provide: Order, Deal, Position, the three filter types and the concrete filters, and
//   readOrders/readDeals/readPositions(store, tradeAccount, fundAccount, out)
//   visitOrders(store, tradeAccount, fundAccount, visit): readOrders one record at a time, visit(const Order &)
//   readOrder/readDeal/readPosition(store, tradeAccount, fundAccount, id, out) -> int
//   dealNo(deal) -> QString, dealIsNewer(a, b) -> bool, isCancellable(status), isFilled(status)
// Sorts are stable: rows with equal keys keep the source data's order, so a refresh moves only the rows whose
// key changed.
template <class Family> class SourceData
{
public:
    using Order = typename Family::Order;
    using Deal = typename Family::Deal;
    using Position = typename Family::Position;
    using AbstractEntrustFilter = typename Family::AbstractEntrustFilter;
    using AbstractDealFilter = typename Family::AbstractDealFilter;
    using AbstractPositionFilter = typename Family::AbstractPositionFilter;

    SourceData() = default;
    virtual ~SourceData() = default;
    SourceData(const SourceData &) = delete;
    SourceData &operator=(const SourceData &) = delete;

    // ---- Full reads (a worker thread) -----------------------------------------------------------------------

    void getPositionDataFromCache(QList<Position> &records, QVector<int> &indexes, QMap<QString, int> &keys)
    {
        readAll<Position>(records, indexes, keys,
            [](LegacyBusinessData *store, const QString &trade, const QString &fund, QList<Position> &out) {
                Family::readPositions(store, trade, fund, out);
            });
    }
    void getEntrustDataFromCache(QList<Order> &records, QVector<int> &indexes, QMap<QString, int> &keys)
    {
        readAll<Order>(records, indexes, keys,
            [](LegacyBusinessData *store, const QString &trade, const QString &fund, QList<Order> &out) {
                Family::readOrders(store, trade, fund, out);
            });
    }
    void getDealDataFromCache(QList<Deal> &records, QVector<int> &indexes, QMap<QString, int> &keys)
    {
        readAll<Deal>(records, indexes, keys,
            [](LegacyBusinessData *store, const QString &trade, const QString &fund, QList<Deal> &out) {
                Family::readDeals(store, trade, fund, out);
            });
    }

    void updatePosition(const QList<Position> &records, const QVector<int> &indexes, const QMap<QString, int> &keys)
    {
        replace(m_positions, records, indexes, keys);
    }
    void updateEntrust(const QList<Order> &records, const QVector<int> &indexes, const QMap<QString, int> &keys)
    {
        replace(m_entrusts, records, indexes, keys);
    }
    void updateDeal(const QList<Deal> &records, const QVector<int> &indexes, const QMap<QString, int> &keys)
    {
        replace(m_deals, records, indexes, keys);
    }

    // A full read and its replace in one, as the update workers do it: records that kept their index keep their
    // key, their copy and their version, so a reread costs the read and the records that changed rather than a
    // new key map. Orders are compared as the store hands them over, without a list of them. `records`
    // receives what the store gave; the forms without it return how many records it gave.
    void rereadPositions(QList<Position> &records)
    {
        reread<Position>(m_positions, &records,
            listVisit<Position>([](LegacyBusinessData *store, const QString &trade, const QString &fund,
                                    QList<Position> &out) { Family::readPositions(store, trade, fund, out); }));
    }
    void rereadEntrusts(QList<Order> &records) { reread<Order>(m_entrusts, &records, orderVisit()); }
    int rereadEntrusts() { return reread<Order>(m_entrusts, nullptr, orderVisit()); }
    int rereadDeals() { return reread<Deal>(m_deals, nullptr, dealVisit()); }

    // ---- Single records named by bus payloads (a worker thread) ---------------------------------------------
    // A record the store does not hold changes nothing.

    void updatePositionAfterSignal(const QString &tradeAccount, const QString &fundAccount, const QString &symbol)
    {
        updatePositionsAfterSignals({ RecordRef { tradeAccount, fundAccount, symbol } });
    }
    void updateEntrustAfterSignal(const QString &tradeAccount, const QString &fundAccount, const QString &entrustNo,
        const QString & = QString(), const QString & = QString())
    {
        updateEntrustsAfterSignals({ RecordRef { tradeAccount, fundAccount, entrustNo } });
    }
    void updateDealAfterSignal(const QString &tradeAccount, const QString &fundAccount, const QString &dealNo,
        const QString & = QString(), const QString & = QString())
    {
        updateDealsAfterSignals({ RecordRef { tradeAccount, fundAccount, dealNo } });
    }
    // A batch costs one copy of the set, however many records it names.
    void updatePositionsAfterSignals(const QVector<RecordRef> &refs)
    {
        patch<Position>(m_positions, refs, [](LegacyBusinessData *store, const RecordRef &ref, Position &out) {
            return Family::readPosition(store, ref.tradeAccount, ref.fundAccount, ref.id, out);
        });
    }
    void updateEntrustsAfterSignals(const QVector<RecordRef> &refs)
    {
        patch<Order>(m_entrusts, refs, [](LegacyBusinessData *store, const RecordRef &ref, Order &out) {
            return Family::readOrder(store, ref.tradeAccount, ref.fundAccount, ref.id, out);
        });
    }
    void updateDealsAfterSignals(const QVector<RecordRef> &refs)
    {
        patch<Deal>(m_deals, refs, [](LegacyBusinessData *store, const RecordRef &ref, Deal &out) {
            return Family::readDeal(store, ref.tradeAccount, ref.fundAccount, ref.id, out);
        });
    }

    // ---- Index reads (any thread; never wait) ---------------------------------------------------------------

    bool getPositionDataByIndex(int index, Position &record, int &accountIndex) const
    {
        return byIndex(m_positions, index, record, accountIndex);
    }
    bool getEntrustDataByIndex(int index, Order &record, int &accountIndex) const
    {
        return byIndex(m_entrusts, index, record, accountIndex);
    }
    bool getDealDataByIndex(int index, Deal &record, int &accountIndex) const
    {
        return byIndex(m_deals, index, record, accountIndex);
    }
    int positionCount() const { return m_positions.get()->size(); }
    int entrustCount() const { return m_entrusts.get()->size(); }
    int dealCount() const { return m_deals.get()->size(); }

    // ---- Model rows (a model's worker thread) ---------------------------------------------------------------
    // Rows index the set that was current when the call began; the filter's conditions are copied once.

    // With `changes`, also the listed rows whose record changed since changes->since (made from changes->base
    // when it allows, see RowChanges).
    void updatePositionModel(
        QVector<int> &rows, AbstractPositionFilter *filter, int sortColumn, RowChanges *changes = nullptr)
    {
        const auto set = m_positions.get();
        modelRows(rows, *set, acceptor<typename Family::PositionDetailFilter, Position>(filter, changes), nullptr,
            positionOrder(sortColumn), sortColumn, changes);
    }
    void updateEntrustModel(QVector<int> &rows, QMap<QString, int> &cancelStates, AbstractEntrustFilter *filter,
        int sortColumn, RowChanges *changes = nullptr)
    {
        const auto set = m_entrusts.get();
        modelRows(
            rows, *set, acceptor<typename Family::EntrustDetailFilter, Order>(filter, changes),
            [&](const Order &order) {
                const int status = order.ordStatus;
                const uint64_t entrustNo = order.entrustNo;
                cancelStates.insert(text(order.fundAccount) + QLatin1Char('.') + QString::number(entrustNo),
                    Family::isCancellable(status) ? 0 : -1);
            },
            entrustOrder(sortColumn), sortColumn, changes);
    }
    void updateDealModel(QVector<int> &rows, AbstractDealFilter *filter, int sortColumn, RowChanges *changes = nullptr)
    {
        const auto set = m_deals.get();
        modelRows(rows, *set, acceptor<typename Family::DealDetailFilter, Deal>(filter, changes), nullptr,
            dealOrder(sortColumn), sortColumn, changes);
    }
    void sortPositionModelData(QVector<int> &rows, int column)
    {
        sortRows(rows, *m_positions.get(), positionOrder(column));
    }
    void sortEntrustModelData(QVector<int> &rows, int column)
    {
        sortRows(rows, *m_entrusts.get(), entrustOrder(column));
    }
    void sortDealModelData(QVector<int> &rows, int column) { sortRows(rows, *m_deals.get(), dealOrder(column)); }

    // ---- Quote subscriptions (the position worker) ----------------------------------------------------------

    // Subscribes the securities of the positions not subscribed yet, in one request. A code longer than ten
    // characters is skipped alone; a security counts as subscribed only once its request went out.
    void subPositionQuotes(const QList<Position> &records)
    {
        QStringList fresh;
        {
            QMutexLocker lock(&m_symbolsMutex);
            for (const Position &record : records) {
                const QString code = text(record.securityCode);
                if (code.size() > 10) {
                    qCDebug(lcReuseSource)
                        << "TransationSourceData::subPositionQuotes: Get securityCode error!" << code;
                    continue;
                }
                const int market = static_cast<int>(record.marketCode);
                const QString symbol = code + QLatin1Char('.') + QString::number(market);
                if (m_subscribedSymbols.contains(symbol) || fresh.contains(symbol))
                    continue;
                qCDebug(lcReuseSource) << "TransationSourceData::subPositionQuotes: symbol =" << symbol;
                fresh.append(symbol);
            }
        }
        sendAndRemember(fresh);
    }
    // The same for one security id; a code part that no request item can hold (over 63 bytes) is not sent.
    void subPositionQuotes(const QString &symbol)
    {
        {
            QMutexLocker lock(&m_symbolsMutex);
            if (m_subscribedSymbols.contains(symbol))
                return;
        }
        qCDebug(lcReuseSource) << "TransationSourceData::subPositionQuotes: symbol =" << symbol;
        if (symbol.section(QLatin1Char('.'), 0, 0).toUtf8().size() > 63)
            return;
        sendAndRemember({ symbol });
    }
    QStringList subscribedSymbols() const
    {
        QMutexLocker lock(&m_symbolsMutex);
        QStringList out = m_subscribedSymbols.values();
        out.sort();
        return out;
    }

    // ---- Order progress (any thread) ------------------------------------------------------------------------

    // Sums the executed quantities of the orders "fundAccount.entrustNo" (a filled order counts its whole
    // quantity), truncated toward zero; false when one of them was refused for funds, shares or a closed
    // market. Ids that are not two parts, or orders the store does not hold, are skipped.
    bool getEntrustProgressByEntrustIds(const QStringList &ids, int &progress)
    {
        LegacyBusinessData *store = LegacyBusinessData::GetInstance();
        progress = 0;
        bool adequate = true;
        for (const QString &id : ids) {
            const QStringList parts = id.split(QLatin1Char('.'), Qt::SkipEmptyParts);
            if (parts.size() != 2)
                continue;
            const QString fundAccount = parts.at(0);
            Order order {};
            if (!Family::readOrder(
                    store, store->GetTradeAccountByFundAccount(fundAccount), fundAccount, parts.at(1), order))
                continue;
            const int status = order.ordStatus;
            const double quantity = order.entrustQuantity;
            const double executed = order.cumQty;
            progress = truncatedQuantity(double(progress) + (Family::isFilled(status) ? quantity : executed));
            const int reason = order.rejectReasonCode;
            if (reason == 27 || reason == 28 || reason == 56)
                adequate = false;
        }
        return adequate;
    }

    // Order key "tradeAccount.fundAccount.entrustNo"; execution and position keys likewise.
    static QString orderKey(const Order &order)
    {
        const uint64_t entrustNo = order.entrustNo;
        return text(order.tradeAccount) + QLatin1Char('.') + text(order.fundAccount) + QLatin1Char('.')
            + QString::number(entrustNo);
    }
    static QString dealKey(const Deal &deal)
    {
        return text(deal.tradeAccount) + QLatin1Char('.') + text(deal.fundAccount) + QLatin1Char('.')
            + Family::dealNo(deal);
    }
    static QString positionKey(const Position &position)
    {
        const int market = static_cast<int>(position.marketCode);
        return text(position.tradeAccount) + QLatin1Char('.') + text(position.fundAccount) + QLatin1Char('.')
            + text(position.securityCode) + QLatin1Char('.') + QString::number(market);
    }

private:
    enum class Rule { None, Account, TimeDescending };

    // Past this many keys added by patches, they join the main map (one copy of it, now and then).
    static constexpr int kMaxAdded = 1024;

    static QString keyOf(const Order &record) { return orderKey(record); }
    static QString keyOf(const Deal &record) { return dealKey(record); }
    static QString keyOf(const Position &record) { return positionKey(record); }

    template <class Record, class Reader>
    void readAll(QList<Record> &records, QVector<int> &indexes, QMap<QString, int> &keys, Reader read)
    {
        LegacyBusinessData *store = LegacyBusinessData::GetInstance();
        const QStringList accounts = store->GetFundAccounts();
        for (const QString &account : accounts)
            read(store, store->GetTradeAccountByFundAccount(account), account, records);
        indexes.reserve(records.size());
        for (int i = 0; i < records.size(); ++i) {
            const Record &record = records.at(i);
            indexes.append(accountIndexOf(accounts, text(record.fundAccount)));
            keys.insert(keyOf(record), i);
        }
    }

    // A record keeps its version, and its copy is shared, when the same key stood at the same index with the same
    // bytes.
    template <class Record>
    static void replace(Snapshot<Record> &slot, const QList<Record> &records, const QVector<int> &indexes,
        const QMap<QString, int> &keys)
    {
        static_assert(std::is_trivially_copyable<Record>::value, "records are compared by their bytes");
        QMutexLocker writer(&slot.writer());
        const auto current = slot.get();
        const int size = records.size();
        std::vector<int> previous(std::size_t(size), -1); // the index in `current` holding the same key, or -1
        // Both key maps are sorted: one walk side by side pairs the keys they share; the keys patches added
        // since the current map was built are looked up alone.
        auto old = current->keys.constBegin();
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
            const int at = it.value();
            if (current->added.isEmpty()) {
                while (old != current->keys.constEnd() && old.key() < it.key())
                    ++old;
                if (old == current->keys.constEnd())
                    break;
                if (old.key() != it.key())
                    continue;
            }
            if (at >= 0 && at < size)
                previous[std::size_t(at)] = current->added.isEmpty() ? old.value() : current->indexOf(it.key());
        }
        auto next = std::make_shared<RecordSet<Record>>();
        next->version = current->version + 1;
        next->keys = keys;
        next->chunks.reserve(std::size_t((size + RecordSet<Record>::kChunk - 1) / RecordSet<Record>::kChunk));
        for (int i = 0; i < size; ++i) {
            typename RecordSet<Record>::Entry entry;
            entry.accountIndex = i < indexes.size() ? indexes.at(i) : -1;
            entry.version = next->version;
            if (previous[std::size_t(i)] == i && i < current->size()) {
                const auto &was = current->entry(i);
                if (was.accountIndex == entry.accountIndex
                    && std::memcmp(&records.at(i), was.record.get(), sizeof(Record)) == 0) {
                    entry.record = was.record;
                    entry.version = was.version;
                }
            }
            if (!entry.record)
                entry.record = std::make_shared<const Record>(records.at(i));
            next->append(std::move(entry));
        }
        slot.put(std::move(next));
    }

    // The fields that make a record's key hold the same bytes (texts are zero-filled), or else the keys agree.
    static bool sameKey(const Order &a, const Order &b)
    {
        return (std::memcmp(a.tradeAccount, b.tradeAccount, sizeof a.tradeAccount) == 0
                   && std::memcmp(a.fundAccount, b.fundAccount, sizeof a.fundAccount) == 0
                   && a.entrustNo == b.entrustNo)
            || keyOf(a) == keyOf(b);
    }
    static bool sameKey(const Deal &a, const Deal &b)
    {
        return (std::memcmp(a.tradeAccount, b.tradeAccount, sizeof a.tradeAccount) == 0
                   && std::memcmp(a.fundAccount, b.fundAccount, sizeof a.fundAccount) == 0
                   && std::memcmp(a.dealNo, b.dealNo, sizeof a.dealNo) == 0)
            || keyOf(a) == keyOf(b);
    }
    static bool sameKey(const Position &a, const Position &b)
    {
        return (std::memcmp(a.tradeAccount, b.tradeAccount, sizeof a.tradeAccount) == 0
                   && std::memcmp(a.fundAccount, b.fundAccount, sizeof a.fundAccount) == 0
                   && std::memcmp(a.securityCode, b.securityCode, sizeof a.securityCode) == 0
                   && a.marketCode == b.marketCode)
            || keyOf(a) == keyOf(b);
    }

    // A whole read handed over one record at a time: visit(store, tradeAccount, fundAccount, sink) calls
    // sink(const Record &) for each record of the account, in the order of the list getter.
    template <class Record, class Reader> static auto listVisit(Reader read)
    {
        return [read](LegacyBusinessData *store, const QString &trade, const QString &fund, const auto &sink) {
            QList<Record> list;
            read(store, trade, fund, list);
            for (const Record &record : qAsConst(list))
                sink(record);
        };
    }
    static auto orderVisit()
    {
        return [](LegacyBusinessData *store, const QString &trade, const QString &fund, const auto &sink) {
            Family::visitOrders(store, trade, fund, sink);
        };
    }
    static auto dealVisit()
    {
        return listVisit<Deal>([](LegacyBusinessData *store, const QString &trade, const QString &fund,
                                   QList<Deal> &out) { Family::readDeals(store, trade, fund, out); });
    }

    // The next set from a whole read of the store, built against the current one as the records come. While
    // every record keeps the key of the record that stood at its index, the key map is shared and the records
    // beyond the old end join it as patches do; a chunk none of whose entries changed is shared as it is.
    // Otherwise the key map is built anew, as a full read does.
    template <class Record> class Rebuild
    {
    public:
        using Set = RecordSet<Record>;

        Rebuild(const Set &current, const QStringList &accounts)
            : m_current(current)
            , m_accounts(accounts)
            , m_old(current.size())
            , m_sameAccounts(!current.accounts.isEmpty() && current.accounts == accounts)
            , m_next(std::make_shared<Set>())
        {
            m_next->version = current.version + 1;
            m_next->accounts = accounts;
            m_next->chunks.reserve(std::size_t((m_old + Set::kChunk - 1) / Set::kChunk + 1));
            m_fresh.reserve(Set::kChunk);
        }

        // Record i of the read, i counting from 0 in the order they come.
        void add(const Record &record)
        {
            const int i = m_size++;
            typename Set::Entry entry;
            if (i < m_old) {
                const auto &was = m_current.entry(i);
                if (std::memcmp(&record, was.record.get(), sizeof(Record)) == 0) {
                    entry = was;
                    if (!m_sameAccounts) {
                        entry.accountIndex = accountIndexOf(m_accounts, text(record.fundAccount));
                        if (entry.accountIndex != was.accountIndex)
                            entry.version = m_next->version;
                    }
                    m_changed = m_changed || entry.version != was.version;
                    push(std::move(entry));
                    return;
                }
                m_keysKept = m_keysKept && sameKey(record, *was.record);
            }
            m_changed = true;
            entry.record = std::make_shared<const Record>(record);
            entry.accountIndex = accountIndexOf(m_accounts, text(record.fundAccount));
            entry.version = m_next->version;
            push(std::move(entry));
        }

        std::shared_ptr<Set> finish()
        {
            // A last chunk cut short is another chunk than the current one's unless both sets end there.
            if (!m_fresh.empty())
                flush(m_changed || m_size != m_old);
            Set &next = *m_next;
            if (m_keysKept && m_size >= m_old) {
                next.keys = m_current.keys;
                next.added = m_current.added;
                for (int i = m_old; i < m_size; ++i)
                    next.added.insert(keyOf(next.record(i)), i);
                if (next.added.size() > kMaxAdded) {
                    for (auto it = next.added.constBegin(); it != next.added.constEnd(); ++it)
                        next.keys.insert(it.key(), it.value());
                    next.added.clear();
                }
            } else {
                for (int i = 0; i < m_size; ++i)
                    next.keys.insert(keyOf(next.record(i)), i);
            }
            return std::move(m_next);
        }

    private:
        void push(typename Set::Entry entry)
        {
            m_fresh.push_back(std::move(entry));
            if (int(m_fresh.size()) == Set::kChunk)
                flush(m_changed || m_size > m_old);
        }
        void flush(bool changed)
        {
            const std::size_t at = m_next->chunks.size();
            const int count = int(m_fresh.size());
            if (!changed && at < m_current.chunks.size()) {
                m_next->chunks.push_back(m_current.chunks[at]);
            } else {
                auto chunk = std::make_shared<typename Set::Chunk>();
                chunk->reserve(Set::kChunk);
                for (auto &entry : m_fresh)
                    chunk->push_back(std::move(entry));
                m_next->chunks.push_back(std::move(chunk));
            }
            m_next->count += count;
            m_fresh.clear();
            m_changed = false;
        }

        const Set &m_current;
        const QStringList &m_accounts;
        const int m_old;
        const bool m_sameAccounts;
        std::shared_ptr<Set> m_next;
        std::vector<typename Set::Entry> m_fresh; // the entries of the chunk being built
        int m_size = 0;
        bool m_changed = false; // an entry of the chunk being built differs from the current one's
        bool m_keysKept = true;
    };

    // The store is read under the kind's writer lock, each record compared as it comes: no list of the whole read
    // is made unless `records` asks for one.
    template <class Record, class Visit> static int reread(Snapshot<Record> &slot, QList<Record> *records, Visit visit)
    {
        static_assert(std::is_trivially_copyable<Record>::value, "records are compared by their bytes");
        LegacyBusinessData *store = LegacyBusinessData::GetInstance();
        const QStringList accounts = store->GetFundAccounts();
        QMutexLocker writer(&slot.writer());
        const auto current = slot.get();
        Rebuild<Record> build(*current, accounts);
        const auto sink = [&](const Record &record) {
            if (records)
                records->append(record);
            build.add(record);
        };
        for (const QString &account : accounts) {
            const QString trade = store->GetTradeAccountByFundAccount(account);
            visit(store, trade, account, sink);
        }
        auto next = build.finish();
        const int read = next->size();
        slot.put(std::move(next));
        return read;
    }

    template <class Record, class Reader>
    static void patch(Snapshot<Record> &slot, const QVector<RecordRef> &refs, Reader read)
    {
        struct Found
        {
            QString key;
            QString fundAccount;
            Record record;
        };
        LegacyBusinessData *store = LegacyBusinessData::GetInstance();
        // The store is read before the writer lock; only the exchange happens under it.
        QVector<Found> found;
        found.reserve(refs.size());
        for (const RecordRef &ref : refs) {
            Found item { ref.tradeAccount + QLatin1Char('.') + ref.fundAccount + QLatin1Char('.') + ref.id,
                ref.fundAccount, Record {} };
            if (read(store, ref, item.record))
                found.append(item);
        }
        if (found.isEmpty())
            return;
        QStringList accounts;
        bool accountsRead = false;
        QMutexLocker writer(&slot.writer());
        // The copy shares every chunk and key map with the current set; what changes is copied on its own.
        auto next = std::make_shared<RecordSet<Record>>(*slot.get());
        ++next->version;
        for (const Found &item : qAsConst(found)) {
            const int at = next->indexOf(item.key);
            if (at >= 0 && at < next->size()) {
                auto &entry = next->writable(at);
                entry.record = std::make_shared<const Record>(item.record);
                entry.version = next->version;
                continue;
            }
            if (!accountsRead) {
                accounts = store->GetFundAccounts();
                accountsRead = true;
            }
            next->append({ std::make_shared<const Record>(item.record), accountIndexOf(accounts, item.fundAccount),
                next->version });
            next->added.insert(item.key, next->size() - 1);
        }
        if (next->added.size() > kMaxAdded) {
            for (auto it = next->added.constBegin(); it != next->added.constEnd(); ++it)
                next->keys.insert(it.key(), it.value());
            next->added.clear();
        }
        slot.put(std::move(next));
    }

    template <class Record>
    static bool byIndex(const Snapshot<Record> &slot, int index, Record &record, int &accountIndex)
    {
        const auto set = slot.get();
        if (index < 0 || index >= set->size())
            return false;
        const auto &entry = set->entry(index);
        record = *entry.record;
        accountIndex = entry.accountIndex;
        return true;
    }

    template <class Concrete, class Record, class Abstract>
    static std::function<bool(const Record &)> acceptor(Abstract *filter, RowChanges *changes)
    {
        if (changes)
            changes->hasConditions = false;
        if (!filter)
            return [](const Record &) { return true; };
        if (filter->metaObject() == &Concrete::staticMetaObject) {
            // Our own filter: one copy of its conditions serves the whole reload.
            const FilterConditions conditions = static_cast<Concrete *>(filter)->conditions();
            if (changes) {
                changes->conditions = conditions;
                changes->hasConditions = true;
            }
            return [conditions](const Record &record) { return Concrete::accepts(conditions, record); };
        }
        // A filter of the host's own: it guards its conditions itself, and may change them at any time.
        return [filter](const Record &record) { return filter->filterAcceptRow(record); };
    }

    template <class Record, class Accept, class Also>
    static void modelRows(QVector<int> &rows, const RecordSet<Record> &set, const Accept &accept, Also also, Rule rule,
        int column, RowChanges *changes)
    {
        if (derive(rows, set, accept, also, rule, column, changes))
            return;
        collect(rows, set, accept, also);
        sortRows(rows, set, rule);
        changedRows(rows, set, changes);
    }

    // The rows of the base with the changed records taken out, filtered again and put back in their places;
    // false when the base cannot serve (another column or other conditions, or so many changes that a whole
    // walk costs no more).
    template <class Record, class Accept, class Also>
    static bool derive(QVector<int> &rows, const RecordSet<Record> &set, const Accept &accept, Also also, Rule rule,
        int column, RowChanges *changes)
    {
        if (!changes || !changes->hasBase || !changes->hasConditions || changes->baseColumn != column
            || !(changes->baseConditions == changes->conditions) || changes->since == 0 || set.version < changes->since)
            return false;
        const int size = set.size();
        std::vector<char> dirty(std::size_t(size), 0);
        QVector<int> fresh;
        int dirtyCount = 0;
        int i = 0;
        for (const auto &chunk : set.chunks) {
            for (const auto &entry : *chunk) {
                if (entry.version > changes->since) {
                    dirty[std::size_t(i)] = 1;
                    if (++dirtyCount > size / 4 + 64)
                        return false;
                    const Record &record = *entry.record;
                    if (accept(record)) {
                        fresh.append(i);
                        if constexpr (!std::is_same<Also, std::nullptr_t>::value)
                            also(record);
                    }
                }
                ++i;
            }
        }
        sortRows(fresh, set, rule);
        // The whole walk sorts rows taken in index order with a stable sort: rows in (key, index) order.
        const auto before = [&](int a, int b) {
            if (rule == Rule::Account) {
                const int left = set.entry(a).accountIndex;
                const int right = set.entry(b).accountIndex;
                if (left != right)
                    return left < right;
            } else if (rule == Rule::TimeDescending) {
                if (newer(set.record(a), set.record(b)))
                    return true;
                if (newer(set.record(b), set.record(a)))
                    return false;
            }
            return a < b;
        };
        // The rows that stay keep their order, the order of their unchanged keys, so each changed row goes before
        // the first of them that sorts after it: found by halving, which reads a few records rather than all.
        std::vector<int> kept;
        kept.reserve(std::size_t(changes->base.size()));
        for (int row : qAsConst(changes->base)) {
            if (row >= 0 && row < size && !dirty[std::size_t(row)])
                kept.push_back(row);
        }
        rows.clear();
        rows.reserve(int(kept.size()) + fresh.size());
        auto from = kept.cbegin();
        for (int row : qAsConst(fresh)) {
            const auto at = std::upper_bound(from, kept.cend(), row, before);
            for (; from != at; ++from)
                rows.append(*from);
            rows.append(row);
        }
        for (; from != kept.cend(); ++from)
            rows.append(*from);
        changes->version = set.version;
        changes->changed = fresh;
        changes->derived = true;
        return true;
    }

    template <class Record, class Accept, class Also>
    static void collect(QVector<int> &rows, const RecordSet<Record> &set, const Accept &accept, Also also)
    {
        rows.clear();
        rows.reserve(set.size());
        for (int i = 0; i < set.size(); ++i) {
            const Record &record = set.record(i);
            if (!accept(record))
                continue;
            rows.append(i);
            if constexpr (!std::is_same<Also, std::nullptr_t>::value)
                also(record);
        }
    }

    template <class Record>
    static void changedRows(const QVector<int> &rows, const RecordSet<Record> &set, RowChanges *changes)
    {
        if (!changes)
            return;
        changes->version = set.version;
        changes->changed.clear();
        for (int row : rows) {
            if (row < 0 || row >= set.size() || set.entry(row).version > changes->since)
                changes->changed.append(row);
        }
    }

    static Rule positionOrder(int column) { return column == 1 ? Rule::Account : Rule::None; }
    static Rule entrustOrder(int column)
    {
        return column == 2 ? Rule::Account : column == 11 ? Rule::TimeDescending : Rule::None;
    }
    static Rule dealOrder(int column)
    {
        return column == 1 ? Rule::Account : column == 9 ? Rule::TimeDescending : Rule::None;
    }

    static bool newer(const Order &a, const Order &b)
    {
        const uint64_t left = a.transactTime;
        const uint64_t right = b.transactTime;
        return left > right;
    }
    static bool newer(const Deal &a, const Deal &b) { return Family::dealIsNewer(a, b); }
    static bool newer(const Position &, const Position &) { return false; }

    template <class Record> static void sortRows(QVector<int> &rows, const RecordSet<Record> &set, Rule rule)
    {
        const int size = set.size();
        const auto valid = [size](int row) { return row >= 0 && row < size; };
        if (rule == Rule::Account) {
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                if (!valid(a) || !valid(b))
                    return valid(b) && !valid(a);
                return set.entry(a).accountIndex < set.entry(b).accountIndex;
            });
        } else if (rule == Rule::TimeDescending) {
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                if (!valid(a) || !valid(b))
                    return valid(b) && !valid(a);
                return newer(set.record(a), set.record(b));
            });
        }
    }

    void sendAndRemember(const QStringList &fresh)
    {
        if (fresh.isEmpty() || !subscribeQuotes(fresh))
            return;
        QMutexLocker lock(&m_symbolsMutex);
        for (const QString &symbol : fresh)
            m_subscribedSymbols.insert(symbol);
    }

    Snapshot<Position> m_positions;
    Snapshot<Order> m_entrusts;
    Snapshot<Deal> m_deals;
    mutable QMutex m_symbolsMutex;
    QSet<QString> m_subscribedSymbols;
};

} // namespace legacy
