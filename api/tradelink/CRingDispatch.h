#pragma once

#include "ReplyHandlers.h"
#include "TaskDispatcher.h"

// Runs the trade client's reply and push handlers on one worker thread, one at a time, in arrival order.
class CRingDispatch : public vex::TaskDispatcher
{
public:
    CRingDispatch()
        : vex::TaskDispatcher("tradelink")
    {
        setIdleHook([] {
            if (CTradeCenterSpi *spi = tradelink::detail::registeredSpi())
                spi->onCallbacksIdle();
        });
    }
};
