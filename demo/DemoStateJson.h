#pragma once

// How the demo market's state file writes and reads its records; private to the market's own sources.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace demo {
namespace statejson {

// Whole numbers go as text: a JSON number is a double and would round past 2^53.
inline QJsonValue num(qint64 value)
{
    return QString::number(value);
}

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
    QString text(const char *name, int maxSize = 256) const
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
} // namespace demo
