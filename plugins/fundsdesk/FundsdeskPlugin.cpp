/*
 * Publishes one QObject whose properties describe the desk page; its metaId is the meta-type id
 * from which a page can be created by type.
 */
#include "FundsdeskPlugin.h"

#include "Fundsdesk.h"

#include <QVariant>

bool FundsdeskPlugin::initialize(const QStringList &, QString *, const QString &dllname)
{
    auto *published = new QObject();
    published->setObjectName(QStringLiteral("Fundsdesk"));
    published->setProperty("id", QStringLiteral("Fundsdesk"));
    published->setProperty("dllname", dllname);
    published->setProperty("metaId", Fundsdesk::registerPageType());
    addAutoReleasedObject(published);
    return true;
}

void FundsdeskPlugin::extensionsInitialized() { }
