#pragma once

#include "TaskDispatcher.h"

// The quote client's single worker: decoded replies and pushes reach the callbacks one at a time, in
// arrival order.
class CDispatch : public vex::TaskDispatcher
{
public:
    CDispatch()
        : vex::TaskDispatcher("quotelink")
    {
    }
};
