#pragma once

#include "FilterConditions.h"

#include <QVector>

namespace legacy {

// What changed in the listed rows since a model's last look at the source data: the version the model saw, the
// version of the set its new rows index, and the source indexes among those rows whose record changed (or now
// names another record) in between.
//
// A model may also hand in the rows it was given at `since` (`base`, with the sort column and the conditions they
// were made with): when the column and the conditions are the same and few records changed, the new rows are
// made from them by filtering and placing only the changed records, which gives the same rows as a whole walk.
struct RowChanges
{
    quint64 since = 0;
    quint64 version = 0;
    QVector<int> changed;

    QVector<int> base;
    int baseColumn = -1;
    bool hasBase = false;
    FilterConditions baseConditions;
    // Out: the conditions the rows were made with (unset for a filter of the host's own), and whether they were
    // made from `base`.
    FilterConditions conditions;
    bool hasConditions = false;
    bool derived = false;
};

} // namespace legacy
