#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QWriteLocker>

#include <algorithm>
#include <iterator>
#include <list>
#include <map>
#include <memory>

// Records of one account family, kept per account in groups of a fixed size so that a view can load a large
// book one group at a time. The newest records sit in the open group; when it fills up it is closed and never
// grows again, but its records can still be updated in place. No operation holds two of the family's locks at
// once (family, then account, then closed group, each released before the next is taken), so no reader of a
// closed group ever blocks a writer of the open group.
//
// Containers and groups are shared pointers: a reader that looked a container up keeps it alive even when
// clear() drops it meanwhile.

enum class StoreOutcome { Inserted, Updated, Kept };

template <typename Record> class PagedFamily
{
public:
    using RecordMap = QMap<QString, Record>;

    // groupSize 0: the open group never closes (the margin lists keep every record of an account together).
    explicit PagedFamily(int groupSize = 256)
        : m_groupSize(groupSize)
    {
    }

    PagedFamily(const PagedFamily &) = delete;
    PagedFamily &operator=(const PagedFamily &) = delete;

    // Stores `record` under `account`/`id`. A new id is inserted; for an id already held `merge(stored, incoming)`
    // updates the stored record in place and returns whether it counted as a change. `after(stored, outcome)`
    // runs while the lock that guards the stored record is still held, so follow-up bookkeeping (the unfinished
    // indexes) happens in the same order as the record updates themselves.
    template <typename Merge, typename After>
    StoreOutcome store(const QString &account, const QString &id, const Record &record, Merge merge, After after)
    {
        // A known account, the common case, needs the family lock only for reading.
        std::shared_ptr<AccountGroups> groups = find(account);
        if (!groups) {
            QWriteLocker familyLock(&m_lock);
            auto it = m_accounts.find(account);
            if (it == m_accounts.end()) {
                groups = std::make_shared<AccountGroups>();
                Record &stored = groups->open.insert(id, record).value();
                groups->where.insert(id, kOpenGroup);
                m_accounts.insert(account, groups);
                after(static_cast<const Record &>(stored), StoreOutcome::Inserted);
                return StoreOutcome::Inserted;
            }
            groups = it.value();
        }

        std::shared_ptr<RecordGroup> closed;
        {
            QWriteLocker accountLock(&groups->lock);
            const auto where = groups->where.constFind(id);
            const bool known = where != groups->where.constEnd();
            if (known && where.value() != kOpenGroup) {
                closed = groups->closed.value(where.value());
            } else {
                auto open = known ? groups->open.find(id) : groups->open.end();
                if (open != groups->open.end()) {
                    const StoreOutcome outcome
                        = merge(open.value(), record) ? StoreOutcome::Updated : StoreOutcome::Kept;
                    after(static_cast<const Record &>(open.value()), outcome);
                    return outcome;
                }
                Record &stored = groups->open.insert(id, record).value();
                groups->where.insert(id, kOpenGroup);
                after(static_cast<const Record &>(stored), StoreOutcome::Inserted);
                if (m_groupSize > 0 && groups->open.size() >= m_groupSize)
                    closeOpenGroup(*groups);
                return StoreOutcome::Inserted;
            }
        }

        if (!closed)
            return StoreOutcome::Kept;
        QWriteLocker groupLock(&closed->lock);
        auto it = closed->records.find(id);
        if (it == closed->records.end())
            return StoreOutcome::Kept;
        const StoreOutcome outcome = merge(it.value(), record) ? StoreOutcome::Updated : StoreOutcome::Kept;
        after(static_cast<const Record &>(it.value()), outcome);
        return outcome;
    }

    // Readable groups: the closed ones plus the open one when it holds anything; 0 for an unknown account.
    int groupCount(const QString &account) const
    {
        const auto groups = find(account);
        if (!groups)
            return 0;
        QReadLocker accountLock(&groups->lock);
        return groups->closed.size() + (groups->open.isEmpty() ? 0 : 1);
    }

    // Replaces `out` with group `group` in id order: 0..n-1 the closed groups, n the open one (even when empty).
    // Returns false, leaving `out` alone, for an unknown account or a number above n.
    bool groupData(const QString &account, unsigned int group, QList<Record> &out) const
    {
        const auto groups = find(account);
        if (!groups)
            return false;
        std::shared_ptr<RecordGroup> closed;
        {
            QReadLocker accountLock(&groups->lock);
            const unsigned int closedCount = static_cast<unsigned int>(groups->closed.size());
            if (group > closedCount)
                return false;
            if (group == closedCount) {
                out = groups->open.values();
                return true;
            }
            closed = groups->closed.at(static_cast<int>(group));
        }
        QReadLocker groupLock(&closed->lock);
        out = closed->records.values();
        return true;
    }

    int count(const QString &account) const
    {
        const auto groups = find(account);
        if (!groups)
            return 0;
        QReadLocker accountLock(&groups->lock);
        return groups->where.size();
    }

    // Ids of the open group in order, then the ids of every closed group in order.
    QStringList ids(const QString &account) const
    {
        const auto groups = find(account);
        if (!groups)
            return {};
        QStringList closed;
        QStringList result;
        {
            QReadLocker accountLock(&groups->lock);
            result = groups->open.keys();
            closed.reserve(groups->where.size() - groups->open.size());
            for (auto it = groups->where.cbegin(); it != groups->where.cend(); ++it) {
                if (it.value() != kOpenGroup)
                    closed.append(it.key());
            }
        }
        std::sort(closed.begin(), closed.end());
        result += closed;
        return result;
    }

    // Appends the open group's records, then those of closed groups 0, 1, ..., each in id order.
    void allRecords(const QString &account, QList<Record> &out) const
    {
        forEach(account, [&out](const Record &record) { out.append(record); });
    }

    // Calls `fn(record)` for every record of the account in the order of allRecords().
    template <typename Fn> void forEach(const QString &account, Fn fn) const
    {
        const auto groups = find(account);
        if (!groups)
            return;
        QList<std::shared_ptr<RecordGroup>> closed;
        {
            QReadLocker accountLock(&groups->lock);
            walk(groups->open, fn);
            closed = groups->closed;
        }
        for (const auto &group : closed) {
            QReadLocker groupLock(&group->lock);
            walk(group->records, fn);
        }
    }

    // Copies the record into `out` from the group that holds it.
    bool record(const QString &account, const QString &id, Record &out) const
    {
        const auto groups = find(account);
        if (!groups)
            return false;
        std::shared_ptr<RecordGroup> closed;
        {
            QReadLocker accountLock(&groups->lock);
            auto where = groups->where.constFind(id);
            if (where == groups->where.constEnd())
                return false;
            if (where.value() == kOpenGroup) {
                auto open = groups->open.constFind(id);
                if (open == groups->open.constEnd())
                    return false;
                out = open.value();
                return true;
            }
            closed = groups->closed.value(where.value());
        }
        if (!closed)
            return false;
        QReadLocker groupLock(&closed->lock);
        auto it = closed->records.constFind(id);
        if (it == closed->records.constEnd())
            return false;
        out = it.value();
        return true;
    }

    // Takes the record out of the account, wherever it sits; false when the account does not hold it. A closed
    // group it leaves stays closed and keeps its place, so the group numbers of the other records do not move.
    bool remove(const QString &account, const QString &id)
    {
        const auto groups = find(account);
        if (!groups)
            return false;
        std::shared_ptr<RecordGroup> closed;
        {
            QWriteLocker accountLock(&groups->lock);
            const auto where = groups->where.find(id);
            if (where == groups->where.end())
                return false;
            const int group = where.value();
            groups->where.erase(where);
            if (group == kOpenGroup)
                return groups->open.remove(id) > 0;
            closed = groups->closed.value(group);
        }
        if (!closed)
            return false;
        QWriteLocker groupLock(&closed->lock);
        return closed->records.remove(id) > 0;
    }

    bool hasAccount(const QString &account) const { return find(account) != nullptr; }

    // Empties the open group of a held account; the container itself stays.
    void clearOpenGroup(const QString &account)
    {
        const auto groups = find(account);
        if (!groups)
            return;
        QWriteLocker accountLock(&groups->lock);
        for (auto it = groups->open.cbegin(); it != groups->open.cend(); ++it)
            groups->where.remove(it.key());
        groups->open.clear();
    }

    // Drops every account container.
    void clear()
    {
        QMap<QString, std::shared_ptr<AccountGroups>> dropped;
        {
            QWriteLocker familyLock(&m_lock);
            dropped.swap(m_accounts);
        }
    }

    int accountCount() const
    {
        QReadLocker familyLock(&m_lock);
        return m_accounts.size();
    }

    // The accounts held, as their records were filed.
    QStringList accounts() const
    {
        QReadLocker familyLock(&m_lock);
        return m_accounts.keys();
    }

private:
    struct RecordGroup
    {
        mutable QReadWriteLock lock;
        RecordMap records;
    };

    // In `where`, the group of an id that sits in the open one.
    static constexpr int kOpenGroup = -1;

    struct AccountGroups
    {
        mutable QReadWriteLock lock;
        RecordMap open;
        // Every id of the account and its group (a closed group's number, or kOpenGroup): every store and look-up
        // of a record costs one hash look-up before the one group that holds it is searched.
        QHash<QString, int> where;
        QList<std::shared_ptr<RecordGroup>> closed;
    };

    // Calls fn for each record in id order, with the records a few steps ahead already on their way: the nodes
    // lie apart in memory, and a walk of a large book would otherwise wait on memory more than it works.
    template <typename Fn> static void walk(const RecordMap &records, Fn &fn)
    {
        constexpr int kAhead = 4;
        const auto end = records.cend();
        auto ahead = records.cbegin();
        for (int k = 0; k < kAhead && ahead != end; ++k, ++ahead)
            prefetch(ahead);
        for (auto it = records.cbegin(); it != end; ++it) {
            fn(it.value());
            // The node `ahead` steps to was fetched kAhead records ago.
            if (ahead != end) {
                prefetch(ahead);
                ++ahead;
            }
        }
    }
    static void prefetch(typename RecordMap::const_iterator at)
    {
        const char *bytes = reinterpret_cast<const char *>(&at.value());
        for (std::size_t offset = 0; offset < sizeof(Record); offset += 64)
            __builtin_prefetch(bytes + offset);
    }

    std::shared_ptr<AccountGroups> find(const QString &account) const
    {
        QReadLocker familyLock(&m_lock);
        return m_accounts.value(account);
    }

    // Runs under the account's write lock.
    static void closeOpenGroup(AccountGroups &groups)
    {
        auto full = std::make_shared<RecordGroup>();
        full->records.swap(groups.open);
        groups.closed.append(full);
        const int number = groups.closed.size() - 1;
        for (auto it = full->records.cbegin(); it != full->records.cend(); ++it)
            groups.where.insert(it.key(), number);
    }

    const int m_groupSize;
    mutable QReadWriteLock m_lock;
    QMap<QString, std::shared_ptr<AccountGroups>> m_accounts;
};

// Per account, the ids of its records that are not final yet, in the order they became known. A busy account
// holds tens of thousands of open orders, so membership is a hash look-up and removal unlinks one node instead of
// scanning the list.
template <typename Element> class UnfinishedIndex
{
public:
    // Removes `element` when `finished`, else appends it unless present.
    void update(const QString &account, const Element &element, bool finished)
    {
        QWriteLocker lock(&m_lock);
        Entries &entries = m_lists[account];
        auto it = entries.positions.find(element);
        if (finished) {
            if (it != entries.positions.end()) {
                entries.order.erase(it.value());
                entries.positions.erase(it);
            }
        } else if (it == entries.positions.end()) {
            entries.positions.insert(element, entries.order.insert(entries.order.end(), element));
        }
    }

    // Appends the account's list; false when the account has none (an empty list still counts).
    bool all(const QString &account, QList<Element> &out) const
    {
        QReadLocker lock(&m_lock);
        auto it = m_lists.find(account);
        if (it == m_lists.end())
            return false;
        for (const Element &element : it->second.order)
            out.append(element);
        return true;
    }

    // One page of the account's list, cycling: page `pageNo` modulo the number of pages. False for an unknown
    // account, an empty list or a page size of 0.
    bool page(const QString &account, unsigned int pageNo, unsigned int pageSize, QList<Element> &out) const
    {
        if (pageSize == 0)
            return false;
        QReadLocker lock(&m_lock);
        auto it = m_lists.find(account);
        if (it == m_lists.end() || it->second.order.empty())
            return false;
        const std::list<Element> &order = it->second.order;
        const std::size_t size = order.size();
        const std::size_t pages = (size + pageSize - 1) / pageSize;
        const std::size_t start = std::size_t(pageSize) * (std::size_t(pageNo) % pages);
        auto element = std::next(order.cbegin(), static_cast<std::ptrdiff_t>(start));
        for (std::size_t i = start; i < size && i < start + pageSize; ++i, ++element)
            out.append(*element);
        return true;
    }

private:
    struct Entries
    {
        std::list<Element> order;
        QHash<Element, typename std::list<Element>::iterator> positions;
    };

    mutable QReadWriteLock m_lock;
    // A std::map never copies its values behind our back, so the stored list iterators stay valid.
    std::map<QString, Entries> m_lists;
};
