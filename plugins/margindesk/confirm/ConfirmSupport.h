#pragma once

// Pieces the two confirmation dialogs share.

#include <QString>
#include <cstddef>

namespace margindesk {
namespace confirm {

// A record's fixed-width text member as UTF-8.
QString text(const char *member, int size);
template <std::size_t N> QString text(const char (&member)[N])
{
    return text(member, int(N));
}

// The security name the store holds for "code.market", empty when it holds none.
QString securityName(const QString &code, int market);

} // namespace confirm
} // namespace margindesk
