/*
 * Registers the page's meta-type and publishes an object whose metaId property carries the
 * resulting id, along with the page's name and the library name passed in.
 */
#include "FilebasketPlugin.h"

#include "Filebasket.h"

#include <QVariant>

bool FilebasketPlugin::initialize(const QStringList &, QString *, const QString &dllname)
{
    auto *published = new QObject();
    published->setObjectName(QStringLiteral("Filebasket"));
    published->setProperty("id", QStringLiteral("FilebasketPanel"));
    published->setProperty("dllname", dllname);
    published->setProperty("metaId", filebasket::Filebasket::registerPageType());
    addAutoReleasedObject(published);
    return true;
}

void FilebasketPlugin::extensionsInitialized() { }
