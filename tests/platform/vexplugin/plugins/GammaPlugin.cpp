#include "JournalPlugin.h"

#include <PluginManager.h>

// Publishes an object, then refuses to start: the object must not stay findable.
class GammaPlugin : public JournalPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "gamma.json")

public:
    GammaPlugin()
        : JournalPlugin(QStringLiteral("Gamma"))
    {
    }

    bool initialize(const QStringList &arguments, QString *errorString, const QString &dllname) override
    {
        JournalPlugin::initialize(arguments, errorString, dllname);
        *errorString = QStringLiteral("gamma refuses to start");
        return false;
    }
};

#include "GammaPlugin.moc"
