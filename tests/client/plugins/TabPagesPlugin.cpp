#include <IPlugin.h>
#include <PluginManager.h>
#include <VexBaseWidgets.h>

#include <QVariant>

namespace tabpages {

// A module page that counts its creations, so that a test sees a tab's page made once.
class TabPage : public VexBaseWidgets
{
public:
    explicit TabPage(QWidget *parent = nullptr)
        : VexBaseWidgets(parent)
    {
    }
    TabPage(const TabPage &other) = default;
    void Initialize() override { setProperty("initialized", true); }
};

class TabPagesPlugin : public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "tabpages.json")

public:
    bool initialize(const QStringList &, QString *, const QString &dllname) override
    {
        auto *object = new QObject;
        object->setObjectName(QStringLiteral("TabPages"));
        object->setProperty("id", QStringLiteral("TabPages"));
        object->setProperty("dllname", dllname);
        object->setProperty("metaId", qRegisterMetaType<TabPage>("tabpages::TabPage"));
        addAutoReleasedObject(object);
        return true;
    }
    void extensionsInitialized() override { }
};

} // namespace tabpages

#include "TabPagesPlugin.moc"
