/*
 * Keeps one refusal reason for each thread, which stays until the next set replaces it.
 */
#include "WireRefusal.h"

#include <utility>

namespace hvtradeapi {

namespace {

thread_local std::string t_wireRefusal;

} // namespace

const std::string &wireRefusal()
{
    return t_wireRefusal;
}

void setWireRefusal(std::string reason)
{
    t_wireRefusal = std::move(reason);
}

} // namespace hvtradeapi
