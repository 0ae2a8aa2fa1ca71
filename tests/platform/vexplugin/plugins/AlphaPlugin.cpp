#include "JournalPlugin.h"

#include <PluginManager.h>

namespace alpha {

class AlphaPage : public VexBaseWidgets
{
public:
    explicit AlphaPage(QWidget *parent = nullptr)
        : VexBaseWidgets(parent)
    {
        SetTitle(QStringLiteral("Alpha page"));
    }
    AlphaPage(const AlphaPage &other) = default;
    void Initialize() override { setProperty("initialized", true); }
};

class AlphaPlugin : public JournalPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "alpha.json")

public:
    AlphaPlugin()
        : JournalPlugin(QStringLiteral("Alpha"))
    {
    }

    // Publishes the page type as the desks do: the client creates pages from "metaId" alone.
    bool initialize(const QStringList &arguments, QString *errorString, const QString &dllname) override
    {
        JournalPlugin::initialize(arguments, errorString, dllname);
        PluginManager::getObjectByName(m_name)->setProperty("metaId", qRegisterMetaType<AlphaPage>("AlphaPage"));
        return true;
    }
};

} // namespace alpha

#include "AlphaPlugin.moc"
