#pragma once

#include <IPlugin.h>
#include <VexPluginGlobal.h>

// The margin desk's plug-in: publishes the object through which the client creates the desk page.
class MargindeskPlugin : public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "Margindesk.json")

public:
    bool initialize(const QStringList &arguments, QString *errorString, const QString &dllname) override;
    void extensionsInitialized() override;
};
