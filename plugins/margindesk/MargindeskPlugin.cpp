/*
 * Publishes one auto-released QObject whose properties carry the page's id, the plug-in's library
 * name and the meta-type id that registering the desk page returns.
 */
#include "MargindeskPlugin.h"

#include "Margindesk.h"

#include <QVariant>

bool MargindeskPlugin::initialize(const QStringList &, QString *, const QString &dllname)
{
    auto *published = new QObject();
    published->setObjectName(QStringLiteral("Margindesk"));
    published->setProperty("id", QStringLiteral("Margindesk"));
    published->setProperty("dllname", dllname);
    published->setProperty("metaId", margindesk::Margindesk::registerPageType());
    addAutoReleasedObject(published);
    return true;
}

void MargindeskPlugin::extensionsInitialized() { }
