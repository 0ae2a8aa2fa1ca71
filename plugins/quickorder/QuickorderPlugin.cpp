/*
 * Publishes a property object that tells the client the page's id, library name and meta-type id;
 * the page type is registered at that moment, and no page is built yet.
 */
#include "QuickorderPlugin.h"

#include "Quickorder.h"

#include <QVariant>

bool QuickorderPlugin::initialize(const QStringList &, QString *, const QString &dllname)
{
    auto *published = new QObject();
    published->setObjectName(QStringLiteral("Quickorder"));
    published->setProperty("id", QStringLiteral("Quickorder"));
    published->setProperty("dllname", dllname);
    published->setProperty("metaId", Quickorder::registerPageType());
    addAutoReleasedObject(published);
    return true;
}

void QuickorderPlugin::extensionsInitialized() { }
