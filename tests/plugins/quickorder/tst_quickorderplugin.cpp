// The desk as the client loads it: the plug-in from the client's plug-in folder, its published object and the
// page created from the published meta-type id.

#include <PluginManager.h>
#include <PluginSpec.h>
#include <VexBaseWidgets.h>
#include <VexPluginGlobal.h>

#include <QtTest>

#include <memory>

class tst_QuickorderPlugin : public QObject
{
    Q_OBJECT

private slots:
    void loadsAndBuildsThePage();
};

void tst_QuickorderPlugin::loadsAndBuildsThePage()
{
    PluginManager manager;
    // The plug-in id and the folder are set first because loadPlugins takes no arguments and
    // relies on both being in place.
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths({ QStringLiteral(VEX_CLIENT_PLUGIN_DIR) });
    PluginManager::loadPlugins();

    PluginSpec *spec = nullptr;
    for (PluginSpec *candidate : PluginManager::plugins())
        if (candidate->name() == QLatin1String("Quickorder"))
            spec = candidate;
    // spec stays null when no plug-in has the name; the failure text then carries the manager's
    // own load errors.
    QVERIFY2(spec, qPrintable(PluginManager::errorStrings().join(QLatin1Char('\n'))));
    QVERIFY(spec->plugin());
    QCOMPARE(spec->version(), QStringLiteral("1.0.0"));
    QCOMPARE(spec->vendor(), QStringLiteral("HalvaneSec"));

    // Each match adds 1. The lookup by name below returns a single object and could not reveal a
    // duplicate.
    int published = 0;
    for (QObject *object : PluginManager::allObjects())
        published += object->objectName() == QLatin1String("Quickorder");
    QCOMPARE(published, 1);
    QObject *object = PluginManager::getObjectByName(QStringLiteral("Quickorder"));
    QVERIFY(object);
    QCOMPARE(object->property("id").toString(), QStringLiteral("Quickorder"));
    QVERIFY(object->property("dllname").toString().contains(QLatin1String("Quickorder")));
    // A missing property reads as 0, and so does an unregistered type name; the null check on the
    // created page covers that case.
    const int metaId = object->property("metaId").toInt();
    QCOMPARE(QMetaType::type("Quickorder"), metaId);

    {
        // The page's code lives in the plug-in, so the page is destroyed at the end of this block,
        // before shutdown.
        std::unique_ptr<VexBaseWidgets> page(static_cast<VexBaseWidgets *>(QMetaType::create(metaId)));
        QVERIFY(page);
        QCOMPARE(page->Title(), QStringLiteral("Kalmora快手"));
        page->Initialize();
        page->setPluginID(101);
        // Found by object name, since this test includes none of the desk's own headers.
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("QuickorderWidget")));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("EntrustWidget")));
        QVERIFY(page->findChild<QObject *>(QStringLiteral("tableWidget_entrust")));
    }
    manager.shutdown();
}

QTEST_MAIN(tst_QuickorderPlugin)
#include "tst_quickorderplugin.moc"
