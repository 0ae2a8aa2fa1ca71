#pragma once

#include <IPlugin.h>
#include <VexBaseWidgets.h>

#include <QCoreApplication>
#include <QVariant>

// A plug-in that notes each call of the manager in the application's "journal" property, so that the test can
// check the order of the calls across several plug-ins, and publishes one object as the desks do.
class JournalPlugin : public IPlugin
{
public:
    explicit JournalPlugin(const QString &name)
        : m_name(name)
    {
    }

    static void note(const QString &entry)
    {
        QStringList journal = qApp->property("journal").toStringList();
        journal << entry;
        qApp->setProperty("journal", journal);
    }

    bool initialize(const QStringList &, QString *, const QString &dllname) override
    {
        note(m_name + QLatin1String(":initialize"));
        auto *object = new QObject;
        object->setObjectName(m_name);
        object->setProperty("id", m_name);
        object->setProperty("dllname", dllname);
        QObject::connect(object, &QObject::destroyed, [name = m_name] { note(name + QLatin1String(":released")); });
        addAutoReleasedObject(object);
        return true;
    }
    void extensionsInitialized() override { note(m_name + QLatin1String(":extensionsInitialized")); }
    bool delayedInitialize() override
    {
        note(m_name + QLatin1String(":delayedInitialize"));
        return true;
    }
    void aboutToShutdown() override { note(m_name + QLatin1String(":aboutToShutdown")); }

protected:
    QString m_name;
};
