#pragma once

#include <QVector>

namespace legacy {

// What changed in the listed rows since a model's last look at the source data: the version the model saw, the
// version of the set its new rows index, and the source indexes among those rows whose record changed (or now
// names another record) in between.
struct RowChanges
{
    quint64 since = 0;
    quint64 version = 0;
    QVector<int> changed;
};

} // namespace legacy
