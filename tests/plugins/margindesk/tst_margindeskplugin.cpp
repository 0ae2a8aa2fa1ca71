// The desk as the client loads it: the plug-in from the client's plug-in folder, its metadata and published
// object, the page created from "metaId" alone, and the two contract seeds its Initialize sends, in order.

#include <Margindesk.h>
#include <MargindeskBackstage.h>
#include <MessageIdentifiers.h>
#include <PluginManager.h>
#include <PluginSpec.h>
#include <VexBaseWidgets.h>
#include <VexPluginGlobal.h>

#include <QtTest>

#include <memory>

class tst_MargindeskPlugin : public QObject
{
    Q_OBJECT

private slots:
    void pageFromMetaIdAndSeeds();
};

void tst_MargindeskPlugin::pageFromMetaIdAndSeeds()
{
    PluginManager manager;
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths({ QStringLiteral(VEX_CLIENT_PLUGIN_DIR) });
    PluginManager::loadPlugins();
    PluginSpec *spec = nullptr;
    for (PluginSpec *candidate : PluginManager::plugins()) {
        if (candidate->name() == QLatin1String("Margindesk"))
            spec = candidate;
    }
    QVERIFY2(spec, qPrintable(PluginManager::errorStrings().join(QLatin1Char('\n'))));
    QCOMPARE(spec->version(), QStringLiteral("1.0.0"));
    QCOMPARE(spec->vendor(), QStringLiteral("HalvaneSec"));

    QObject *object = PluginManager::getObjectByName(QStringLiteral("Margindesk"));
    QVERIFY(object);
    QCOMPARE(object->property("id").toString(), QStringLiteral("Margindesk"));
    QVERIFY(object->property("dllname").toString().contains(QStringLiteral("Margindesk")));
    const int metaId = object->property("metaId").toInt();
    QCOMPARE(QMetaType::type("Margindesk"), metaId);

    std::unique_ptr<VexBaseWidgets> page(static_cast<VexBaseWidgets *>(QMetaType::create(metaId)));
    QVERIFY(page);
    QVERIFY(!page->parent());
    QCOMPARE(page->Title(), QStringLiteral("信用交易"));
    QVERIFY(!page->findChild<QWidget *>(QStringLiteral("MargindeskWidget")));

    page->Initialize();
    page->setPluginID(102);
    QVERIFY(page->findChild<QWidget *>(QStringLiteral("MargindeskWidget")));
    QVERIFY(page->findChild<QWidget *>(QStringLiteral("widget_trade")));
    QVERIFY(page->findChild<QWidget *>(QStringLiteral("widget_leftGuide")));
    page.reset();
    manager.shutdown();

    // The plug-in keeps its own copy of the desk's singletons; the seeds are watched on the desk linked here.
    QList<int> seeds;
    auto *backstage = margindesk::MargindeskBackstage::GetInstance();
    const auto connection = QObject::connect(backstage, &margindesk::MargindeskBackstage::contractInfoUpdated,
        [&seeds](QVariantMap data) { seeds << data.value(KEY_CREDIT_IDENTIFICATION).toInt(); });
    margindesk::Margindesk desk;
    QVERIFY(!desk.desk());
    desk.Initialize();
    QObject::disconnect(connection);
    QCOMPARE(seeds, (QList<int> { 1, 2 }));
    QVERIFY(desk.desk());
}

QTEST_MAIN(tst_MargindeskPlugin)
#include "tst_margindeskplugin.moc"
