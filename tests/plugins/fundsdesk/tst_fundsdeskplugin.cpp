// The desk as the client loads it: the plug-in from the client's plug-in folder, its published object and the
// page created from the published meta-type id.

#include <PluginManager.h>
#include <PluginSpec.h>
#include <VexBaseWidgets.h>
#include <VexPluginGlobal.h>

#include <QtTest>

#include <memory>

// Loads the plug-ins found in one folder, picks out the Fundsdesk one and checks its name, version
// and vendor. The published object is then looked up by name, and its metaId property leads to a
// page that QMetaType creates, which must hold the desk's widgets. Each step needs the one before
// it, and a failed check ends the test there.
class tst_FundsdeskPlugin : public QObject
{
    Q_OBJECT

private slots:
    void loadsAndBuildsThePage();
};

void tst_FundsdeskPlugin::loadsAndBuildsThePage()
{
    PluginManager manager;
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths({ QStringLiteral(VEX_CLIENT_PLUGIN_DIR) });
    PluginManager::loadPlugins();

    PluginSpec *spec = nullptr;
    for (PluginSpec *candidate : PluginManager::plugins())
        if (candidate->name() == QLatin1String("Fundsdesk"))
            spec = candidate;
    // Loader errors are joined into the failure text, and the return on failure keeps the lines
    // below from using a null spec.
    QVERIFY2(spec, qPrintable(PluginManager::errorStrings().join(QLatin1Char('\n'))));
    QVERIFY(spec->plugin());
    QCOMPARE(spec->version(), QStringLiteral("1.0.0"));
    QCOMPARE(spec->vendor(), QStringLiteral("HalvaneSec"));

    QObject *object = PluginManager::getObjectByName(QStringLiteral("Fundsdesk"));
    QVERIFY(object);
    QCOMPARE(object->property("id").toString(), QStringLiteral("Fundsdesk"));
    QVERIFY(object->property("dllname").toString().contains(QLatin1String("Fundsdesk")));
    const int metaId = object->property("metaId").toInt();
    QCOMPARE(QMetaType::type("Fundsdesk"), metaId);
    {
        // The caller owns what create() returns, so this block deletes the page before the manager
        // shuts down.
        std::unique_ptr<VexBaseWidgets> page(static_cast<VexBaseWidgets *>(QMetaType::create(metaId)));
        QVERIFY(page);
        page->Initialize();
        page->setPluginID(108);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("FundsdeskWidget")));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("BankTransferWidget")));
        QVERIFY(page->findChild<QObject *>(QStringLiteral("tableViewDetail")));
    }
    manager.shutdown();
}

QTEST_MAIN(tst_FundsdeskPlugin)
#include "tst_fundsdeskplugin.moc"
