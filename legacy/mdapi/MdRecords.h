#pragma once

// Turns a pushed market-data record into the caller's snapshot or tick record. Every array the record points
// to lives in an Arrays, which the caller of these functions keeps until the callback has returned.

#include "CQuotelink.h"
#include "ReplyLimits.h"
#include "SecurityRecord.pb.h"

#include <vector>

namespace hvmdapi {

namespace model = com::halvanesec::mdc::model;

struct Arrays
{
    std::vector<SMDGwSwitch> switches;
    std::vector<SMDGwBidLevel> bids;
    std::vector<SMDGwAskLevel> asks;
    std::vector<double> details;
};

// False when the record's lists would expand past the limits (the push is then dropped whole).
bool withinLimits(const model::SecurityRecord &record, const vex::ReplyLimits &limits);

// `record` null: a push without a record (every field empty or zero).
void fillSnapshot(SMDGwSnapshotRecord &out, const model::SecurityRecord *record, uint32_t retValue, Arrays &arrays);
void fillTick(SMDGwTickRecord &out, const model::SecurityRecord &record, Arrays &arrays);

} // namespace hvmdapi
