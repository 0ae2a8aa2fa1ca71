#include <IPlugin.h>
#include <PluginManager.h>

#include <QString>
#include <QVariant>

namespace notapage {

// Publishes a type id that names no page type: the host must not build a page from it.
class NotAPagePlugin : public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEX_PLUGIN_IID FILE "notapage.json")

public:
    bool initialize(const QStringList &, QString *, const QString &) override
    {
        auto *object = new QObject;
        object->setObjectName(QStringLiteral("NotAPage"));
        object->setProperty("metaId", int(QMetaType::QString));
        addAutoReleasedObject(object);
        return true;
    }
    void extensionsInitialized() override { }
};

} // namespace notapage

#include "NotAPagePlugin.moc"
