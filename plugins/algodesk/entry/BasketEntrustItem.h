#pragma once

#include <cstdint>

namespace algodesk {

// One row to order, handed from the basket rows editor to the instance order entry. Every byte of a new item is
// zero; texts are UTF-8 and always terminated.
struct BasketEntrustItem
{
    char fundAccount[64] = {};
    char securityCode[16] = {};
    char securityName[32] = {};
    int32_t market = 0;
    int32_t side = 0;
    uint32_t orderQuantity = 0;
    double limitPrice = 0;
    double lastPrice = 0;
    double entryUpperLimitPrice = 0;
    double entryLowerLimitPrice = 0;
    double preClosePrice = 0;
    char algoId[64] = {};
};

} // namespace algodesk
