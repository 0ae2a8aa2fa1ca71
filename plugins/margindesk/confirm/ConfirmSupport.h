#pragma once

// The record text reader the desk's pages share.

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

} // namespace confirm
} // namespace margindesk
