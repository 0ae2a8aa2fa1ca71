/*
 * Registers the compiled-in resource collection once per process, even when threads race.
 */
#include "ClientResources.h"

#include <QtGlobal>

#include <mutex>

void ensureClientResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(client); });
}
