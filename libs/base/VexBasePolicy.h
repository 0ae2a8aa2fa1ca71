#pragma once

// Price rule for orders on the STAR market: the limit of a 2 % band around the best opposite price of the
// stored level-two snapshot, and what the volume resting inside that band is worth at the order price.

#include <cstdint>

#pragma pack(push, 1)

struct PolicyStarMarketReq
{
    int32_t market; // market code of the quote key: 101, 102, 103
    char symbol[16]; // security code, NUL-terminated
    unsigned char isBuy; // non-zero: buy order
    double price; // order price
};

struct PolicyStarMarketResp
{
    double price; // band limit
    int32_t orderQty; // value of the volume inside the band at the order price
};

#pragma pack(pop)

class VexBasePolicy
{
public:
    static VexBasePolicy *GetInstance();

    VexBasePolicy() = default;
    VexBasePolicy(const VexBasePolicy &) = default;
    VexBasePolicy &operator=(const VexBasePolicy &) = default;

    // 1 and the result in `resp` when the store holds a snapshot of the security; 0 and `resp` untouched
    // for an empty symbol, an order price of 0 or a security without a stored snapshot.
    int getStarMarketPolicy(const PolicyStarMarketReq &req, PolicyStarMarketResp &resp);
};
