#pragma once

#include <IPlugin.h>
#include <VexPluginGlobal.h>

// The multi-account desk's plug-in: publishes the object through which the client creates the desk page.
class MultiacctdeskPlugin : public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "Multiacctdesk.json")

public:
    bool initialize(const QStringList &arguments, QString *errorString, const QString &dllname) override;
    void extensionsInitialized() override;
};
