#pragma once

// Edits one field of a saved market state, as a damaged or hand-edited state file would have it.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace demotest {

// Walks down `path` ("array/index/field") and puts `value` in; an undefined value removes the field.
inline QJsonValue putAt(const QJsonValue &at, QStringList path, const QJsonValue &value)
{
    const QString head = path.takeFirst();
    if (at.isArray()) {
        QJsonArray array = at.toArray();
        array[head.toInt()] = path.isEmpty() ? value : putAt(array[head.toInt()], path, value);
        return array;
    }
    QJsonObject object = at.toObject();
    if (path.isEmpty() && value.isUndefined())
        object.remove(head);
    else
        object[head] = path.isEmpty() ? value : putAt(object[head], path, value);
    return object;
}

inline QByteArray edited(const QByteArray &state, const QString &path, const QJsonValue &value)
{
    const QJsonValue root = QJsonDocument::fromJson(state).object();
    return QJsonDocument(putAt(root, path.split(QLatin1Char('/')), value).toObject()).toJson();
}

} // namespace demotest
