#pragma once

#include "LegacyRequests.h"
#include "VexReuseGlobal.h"

struct TSSingleCancellationField;

// The business logic as the older views ask for it: the two cancel operations of the earlier interface, carried
// out as today's single cancellations (VexBizLogic::sendSingleCancellationReq), one per order. The order's
// market, side and business type, which the older requests do not carry, come from today's store.
//
// Called from the order models' worker threads; the default object keeps no state of its own. A test puts a
// recorder behind the library with setInstance.
class VEXREUSE_EXPORT LegacyBizLogic
{
public:
    LegacyBizLogic() = default;
    virtual ~LegacyBizLogic();
    LegacyBizLogic(const LegacyBizLogic &) = delete;
    LegacyBizLogic &operator=(const LegacyBizLogic &) = delete;

    // The object installed with setInstance, else the adapter over today's business logic; never null.
    static LegacyBizLogic *GetInstance();
    // Installs an object for the whole process (nullptr: back to the adapter). Not owned.
    static void setInstance(LegacyBizLogic *logic);

    // True when the cancel went to the trade session; false when the store does not hold the order or the
    // session refused the request.
    virtual bool sendOmsCancelReq(const OmsCancelRequest &request);
    // Sends one cancel per record that is not all zero; returns how many went to the trade session.
    virtual int sendCancelListReq(const CancelRequestList &list);

    // Today's request for one older request; false when today's store does not hold the order.
    static bool singleCancellation(const OmsCancelRequest &request, TSSingleCancellationField &out);
    static bool singleCancellation(const CancelRequest &request, TSSingleCancellationField &out);
    static bool isEmpty(const CancelRequest &request);
};
