#include "preoms/TransationSourceData.h"

#include "LegacyLifetime.h"
#include "SecurityTools.h"
#include "preoms/TransationControllor.h"

namespace TransationMoudle_PRE_OMS {

namespace {

std::atomic<TransationSourceData *> instance { nullptr };
legacy::NamespaceServices<TransationControllor> services;

} // namespace

// Frees the cache when the library is unloaded, after a last shutdown for a host that never quit an
// application object.
struct SourceDataOwner
{
    ~SourceDataOwner()
    {
        TransationSourceData::shutdown();
        delete instance.exchange(nullptr);
    }
};

namespace {
SourceDataOwner owner;
} // namespace

TransationSourceData *TransationSourceData::GetInstance()
{
    if (TransationSourceData *existing = instance.load(std::memory_order_acquire))
        return existing;
    QMutexLocker lock(&services.mutex);
    if (TransationSourceData *existing = instance.load(std::memory_order_acquire))
        return existing;
    auto *created = new TransationSourceData;
    // Stored before the endpoint starts: its workers reach the cache through GetInstance at once.
    instance.store(created, std::memory_order_release);
    services.start(QStringLiteral("TransationMoudle_PRE_OMS"), &TransationSourceData::shutdown);
    return created;
}

TransationSourceData *TransationSourceData::existing()
{
    return instance.load(std::memory_order_acquire);
}

TransationControllor *TransationSourceData::controllor() const
{
    return services.currentController();
}

SecurityTools *TransationSourceData::securityTools() const
{
    return services.currentTools();
}

void TransationSourceData::shutdown()
{
    services.stop();
}

} // namespace TransationMoudle_PRE_OMS
