#pragma once

#include "entry/SubjectInfoTrade.h"

#include <QMetaType>

#include <cstdint>

namespace algodesk {

// One security of a stored basket. Its fields are the leading fields of SubjectInfoTrade, in the same order;
// extraInfo holds the basket's id (empty in rows made on the client).
struct SubjectInfo
{
    char securityCode[16] = {};
    char securityName[32] = {};
    char extraInfo[32] = {};
    int32_t market = 0;
    int32_t basketQuantity = 0;
    int32_t weight = 0;
    double relativeWeight = 0;
    double preClosePrice = 0;
    double entryUpperLimitPrice = 0;
    double entryLowerLimitPrice = 0;
    double lastPrice = 0;
    double upperLimitPrice = 0;
    double lowerLimitPrice = 0;
    int32_t quoteStatusCode = 0;
    bool checked = true;

    // A fresh basket row holding this subject's fields; the row's own fields stay as a fresh row has them.
    SubjectInfoTrade toTrade() const;
};

} // namespace algodesk

Q_DECLARE_METATYPE(algodesk::SubjectInfo)
