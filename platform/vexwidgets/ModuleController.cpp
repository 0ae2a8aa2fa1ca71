#include "ModuleController.h"

ModuleController::ModuleController(const QString &pluginId, QObject *parent)
    : IMsgProcInterface(parent)
    , m_pluginId(pluginId)
{
}

// A registration left behind is dropped by the IMsgProcInterface destructor.
ModuleController::~ModuleController() = default;

QString ModuleController::GetPluginID() const
{
    return m_pluginId;
}
