/*
 * Publishes one object whose properties give the client the page's id, the library name passed in
 * and the meta-type id from which the page can be created.
 */
#include "AlgodeskPlugin.h"

#include "Algodesk.h"

#include <QVariant>

bool AlgodeskPlugin::initialize(const QStringList &, QString *, const QString &dllname)
{
    auto *published = new QObject();
    published->setObjectName(QStringLiteral("Algodesk"));
    published->setProperty("id", QStringLiteral("Algodesk"));
    published->setProperty("dllname", dllname);
    published->setProperty("metaId", algodesk::Algodesk::registerPageType());
    addAutoReleasedObject(published);
    return true;
}

void AlgodeskPlugin::extensionsInitialized() { }
