#pragma once

// Enumerated values between the caller's records and the wire: a value both sides know passes unchanged, every
// other value (negatives included) becomes 0, the none value of the wire.

#include <cstdint>

namespace hvtradeapi::mapping {

int32_t businessType(int32_t value);
int32_t market(int32_t value); // both directions: the same twelve values
int32_t orderType(int32_t value);
int32_t side(int32_t value);
int32_t orderStatus(int32_t value); // replies only
int32_t execType(int32_t value); // replies only
int32_t counterType(int32_t value); // replies only
int32_t threeValued(int32_t value); // cash/margin flag, currencies
int32_t twoValued(int32_t value);
int32_t flag(int32_t value);
// The order's cash/margin flag from its side: 13, 14 open (2); 15, 16, 20, 21 close (3); else none (0).
int32_t cashMarginOfSide(int32_t side);

} // namespace hvtradeapi::mapping
