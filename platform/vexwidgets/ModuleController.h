#pragma once

#include "VexWidgetsGlobal.h"

#include <IMsgProcInterface.h>

#include <QString>

// Base of a module's bus endpoint: keeps the module id under which the endpoint registers and subscribes.
// Derived endpoints call Reg/Sub*/UnReg with GetPluginID() and implement the three handlers.
class VEXWIDGETS_EXPORT ModuleController : public IMsgProcInterface
{
    Q_OBJECT

public:
    ModuleController(const QString &pluginId, QObject *parent = nullptr);
    ~ModuleController() override;

    QString GetPluginID() const;

private:
    QString m_pluginId;
};
