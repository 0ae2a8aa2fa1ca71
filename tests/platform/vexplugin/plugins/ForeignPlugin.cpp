#include "JournalPlugin.h"

// Another program's plug-in in the same folder: another interface id, never loaded.
class ForeignPlugin : public JournalPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.SomethingElse" FILE "foreign.json")

public:
    ForeignPlugin()
        : JournalPlugin(QStringLiteral("Foreign"))
    {
    }
};

#include "ForeignPlugin.moc"
