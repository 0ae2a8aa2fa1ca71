#pragma once

#include <IPlugin.h>
#include <VexPluginGlobal.h>

// The file-order desk's plug-in: publishes the object through which the client creates the desk page.
class FilebasketPlugin : public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "Filebasket.json")

public:
    bool initialize(const QStringList &arguments, QString *errorString, const QString &dllname) override;
    void extensionsInitialized() override;
};
