/*
 * Registers the record types once per process: the lambda initialises a function-local static, so
 * the first call runs it and concurrent callers wait until it finishes.
 */
#include "VexCommonMetaTypes.h"

namespace VexCommon {

void registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<TSEntrustEntityField>("TSEntrustEntityField");
        qRegisterMetaType<TSExecutionEntityField>("TSExecutionEntityField");
        qRegisterMetaType<TSShareEntityField>("TSShareEntityField");
        qRegisterMetaType<TSAlgoTaskEntityField>("TSAlgoTaskEntityField");
        qRegisterMetaType<QList<TSAlgoTaskEntityField>>("QList<TSAlgoTaskEntityField>");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace VexCommon
