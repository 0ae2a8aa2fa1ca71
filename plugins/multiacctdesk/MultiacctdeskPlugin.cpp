#include "MultiacctdeskPlugin.h"

#include "Multiacctdesk.h"

#include <QVariant>

bool MultiacctdeskPlugin::initialize(const QStringList &, QString *, const QString &dllname)
{
    auto *published = new QObject();
    published->setObjectName(QStringLiteral("Multiacctdesk"));
    published->setProperty("id", QStringLiteral("Multiacctdesk"));
    published->setProperty("dllname", dllname);
    published->setProperty("metaId", multiacctdesk::Multiacctdesk::registerPageType());
    addAutoReleasedObject(published);
    return true;
}

void MultiacctdeskPlugin::extensionsInitialized() { }
