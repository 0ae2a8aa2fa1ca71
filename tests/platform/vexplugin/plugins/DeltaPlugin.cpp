#include "JournalPlugin.h"

// A data symbol that no library defines: the dynamic loader refuses the file, as it would a plug-in built
// against another version of a library.
extern "C" int vex_test_symbol_nobody_defines;

class DeltaPlugin : public JournalPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "delta.json")

public:
    DeltaPlugin()
        : JournalPlugin(QStringLiteral("Delta"))
    {
        setProperty("value", vex_test_symbol_nobody_defines);
    }
};

#include "DeltaPlugin.moc"
