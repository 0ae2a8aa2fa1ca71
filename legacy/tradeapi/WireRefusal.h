#pragma once

#include <string>

namespace hvtradeapi {

// Why the reply being decoded on this thread was refused on the wire; empty for a reply that passed. The
// decoders refuse such a reply whole with this reason, as they refuse a list past the limits.
const std::string &wireRefusal();
void setWireRefusal(std::string reason);

} // namespace hvtradeapi
