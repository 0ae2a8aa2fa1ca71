#include "JournalPlugin.h"

class BetaPlugin : public JournalPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "beta.json")

public:
    BetaPlugin()
        : JournalPlugin(QStringLiteral("Beta"))
    {
    }
};

#include "BetaPlugin.moc"
