#pragma once

#include "VexCommonGlobal.h"

#include <TradeRecords.h>

#include <QList>
#include <QMetaType>

// Gateway records that the views carry inside a QVariant: rows handed to the filters, and the algo task
// records of the run-info payloads.
Q_DECLARE_METATYPE(TSEntrustEntityField)
Q_DECLARE_METATYPE(TSExecutionEntityField)
Q_DECLARE_METATYPE(TSShareEntityField)
Q_DECLARE_METATYPE(TSAlgoTaskEntityField)
Q_DECLARE_METATYPE(QList<TSAlgoTaskEntityField>)

namespace VexCommon {
// Registers the types above under their own names; safe to call repeatedly and from any thread.
VEXCOMMON_EXPORT void registerMetaTypes();
} // namespace VexCommon
