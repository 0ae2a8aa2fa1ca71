/*
 * Decodes a fixed-width char member as UTF-8, stopping at the first NUL or its size.
 */
#include "ConfirmSupport.h"

#include <cstring>

namespace margindesk {
namespace confirm {

QString text(const char *member, int size)
{
    return QString::fromUtf8(member, int(qstrnlen(member, uint(size))));
}

} // namespace confirm
} // namespace margindesk
