#pragma once

#include <IPlugin.h>
#include <VexPluginGlobal.h>

// The algo desk's plug-in: publishes the object through which the client creates the desk page.
class AlgodeskPlugin : public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "Algodesk.json")

public:
    bool initialize(const QStringList &arguments, QString *errorString, const QString &dllname) override;
    void extensionsInitialized() override;
};
