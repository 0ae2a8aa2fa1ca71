#include "UpdaterVariant.h"

#include <atomic>

namespace updater {

namespace {
std::atomic<Variant> g_variant { Variant::Current };
} // namespace

Variant variant()
{
    return g_variant.load(std::memory_order_relaxed);
}

void setVariant(Variant variant)
{
    g_variant.store(variant, std::memory_order_relaxed);
}

} // namespace updater
