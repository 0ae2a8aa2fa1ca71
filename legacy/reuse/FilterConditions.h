#pragma once

#include "LegacyText.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

namespace legacy {

// What a detail filter lets through. Filters keep their conditions behind a lock and hand out copies, so the
// source data takes one copy when a reload starts and never reads conditions the GUI is replacing.
struct FilterConditions
{
    QStringList fundAccounts; // exact, case-sensitive; empty lets nothing through
    QString securityCode { QLatin1String("") }; // contained anywhere in the code; empty: any code
    bool revocable = false; // orders only: cancellable ones alone
};

inline bool operator==(const FilterConditions &a, const FilterConditions &b)
{
    return a.fundAccounts == b.fundAccounts && a.securityCode == b.securityCode && a.revocable == b.revocable;
}

template <class Record> bool acceptsAccountAndCode(const FilterConditions &conditions, const Record &record)
{
    if (!conditions.fundAccounts.contains(text(record.fundAccount)))
        return false;
    return conditions.securityCode.isEmpty() || text(record.securityCode).contains(conditions.securityCode);
}

// A copy of the conditions guarded by its own lock; what the concrete filters hold.
class GuardedConditions
{
public:
    FilterConditions get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_conditions;
    }
    template <class Change> void change(Change &&change)
    {
        QMutexLocker lock(&m_mutex);
        change(m_conditions);
    }
    void clear()
    {
        change([](FilterConditions &c) { c = FilterConditions(); });
    }

private:
    mutable QMutex m_mutex;
    FilterConditions m_conditions;
};

// The conditions of a concrete detail filter with their getters and setters, the same in both namespaces.
class AccountCodeConditions
{
public:
    QStringList getAcceptFundAccounts() const { return acceptConditions.get().fundAccounts; }
    void setAcceptFundAccounts(const QStringList &accounts)
    {
        acceptConditions.change([&](FilterConditions &c) { c.fundAccounts = accounts; });
    }
    QString getAcceptSecurityCode() const { return acceptConditions.get().securityCode; }
    void setAcceptSecurityCode(const QString &code)
    {
        acceptConditions.change([&](FilterConditions &c) { c.securityCode = code; });
    }
    FilterConditions conditions() const { return acceptConditions.get(); }

protected:
    AccountCodeConditions() = default;
    ~AccountCodeConditions() = default;

    GuardedConditions acceptConditions;
};

// The order filter's: also the cancellable orders alone.
class RevocableConditions : public AccountCodeConditions
{
public:
    bool getAcceptRevocable() const { return acceptConditions.get().revocable; }
    void setAcceptRevocable(bool revocable)
    {
        acceptConditions.change([&](FilterConditions &c) { c.revocable = revocable; });
    }

protected:
    RevocableConditions() = default;
    ~RevocableConditions() = default;
};

} // namespace legacy
