#include "EnumMapping.h"

#include <algorithm>
#include <initializer_list>

namespace hvtradeapi::mapping {

namespace {

int32_t known(int32_t value, std::initializer_list<int32_t> values)
{
    return std::find(values.begin(), values.end(), value) != values.end() ? value : 0;
}

int32_t range(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high ? value : 0;
}

} // namespace

int32_t businessType(int32_t value)
{
    return known(value, { 1, 2, 12, 13, 15, 17, 20, 22, 97, 99, 100, 101 });
}

int32_t market(int32_t value)
{
    return known(value, { 1, 2, 3, 4, 5, 6, 8, 9, 10, 100, 101, 102 });
}

int32_t orderType(int32_t value)
{
    return range(value, 1, 10);
}

int32_t side(int32_t value)
{
    return value == 99 ? 99 : range(value, 1, 25);
}

int32_t orderStatus(int32_t value)
{
    return known(value, { 1, 2, 3, 5, 7, 8, 9, 12, 17, 18 });
}

int32_t execType(int32_t value)
{
    return known(value, { 1, 2, 3, 8, 9 });
}

int32_t counterType(int32_t value)
{
    return range(value, 1, 8);
}

int32_t threeValued(int32_t value)
{
    return range(value, 1, 3);
}

int32_t twoValued(int32_t value)
{
    return range(value, 1, 2);
}

int32_t flag(int32_t value)
{
    return value == 1 ? 1 : 0;
}

int32_t cashMarginOfSide(int32_t side)
{
    switch (side) {
    case 13:
    case 14:
        return threeValued(2);
    case 15:
    case 16:
    case 20:
    case 21:
        return threeValued(3);
    default:
        return 0;
    }
}

} // namespace hvtradeapi::mapping
