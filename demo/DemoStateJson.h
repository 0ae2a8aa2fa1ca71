#pragma once

// How the demo market's state file writes and reads its records; private to the market's own sources.

#include "DemoMarket.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <limits>

namespace demo {
namespace statejson {

// The longest text a record keeps, and the longest parameter text of an algo task: the market refuses requests
// with longer ones, so that every record it writes reads back.
constexpr int kMaxText = 256;
constexpr int kMaxParams = 8192;

// Whole numbers go as text: a JSON number is a double and would round past 2^53.
inline QJsonValue num(qint64 value)
{
    return QString::number(value);
}

constexpr qint64 kAnyNum = std::numeric_limits<qint64>::min();
constexpr int kAnyInt = std::numeric_limits<int>::min();

// Reads the fields of one record; the first field that is missing or out of range clears `ok` and, when asked
// for, leaves its name in `bad`.
struct Reader
{
    const QJsonObject &o;
    bool &ok;
    QString *bad = nullptr;

    void fail(const char *name) const
    {
        if (ok && bad)
            *bad = QLatin1String(name);
        ok = false;
    }
    qint64 num(const char *name, qint64 min = 0) const
    {
        bool good = false;
        const qint64 v = o.value(QLatin1String(name)).toString().toLongLong(&good);
        if (!good || v < min)
            fail(name);
        return v;
    }
    int integer(const char *name, int min = 0) const
    {
        const qint64 v = num(name, min);
        if (v > 0x7fffffff)
            fail(name);
        return int(v);
    }
    QString text(const char *name, int maxSize = kMaxText) const
    {
        const QJsonValue v = o.value(QLatin1String(name));
        if (!v.isString() || v.toString().size() > maxSize)
            fail(name);
        return v.toString();
    }
    bool flag(const char *name) const
    {
        const QJsonValue v = o.value(QLatin1String(name));
        if (!v.isBool())
            fail(name);
        return v.toBool();
    }
};

} // namespace statejson

// Hands the journal what an operation changed when the operation ends; made right after the market's lock is
// taken, so that it ends before the lock is let go.
struct JournalScope
{
    DemoMarket &market;
    ~JournalScope() { market.journalChanges(); }
};

} // namespace demo
