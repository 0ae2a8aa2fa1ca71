// The desk as the client loads it: every built desk plug-in from the client's plug-in folder at once, this
// desk's metadata and published object, and each desk's page created from its own published meta-type id.

#include <PluginManager.h>
#include <PluginSpec.h>
#include <VexBaseWidgets.h>
#include <VexPluginGlobal.h>

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <memory>

class tst_AlgodeskPlugin : public QObject
{
    Q_OBJECT

private slots:
    void loadsBesideTheOtherDesks();
};

void tst_AlgodeskPlugin::loadsBesideTheOtherDesks()
{
    PluginManager manager;
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths({ QStringLiteral(VEX_CLIENT_PLUGIN_DIR) });
    PluginManager::loadPlugins();

    PluginSpec *spec = nullptr;
    QStringList names;
    for (PluginSpec *candidate : PluginManager::plugins()) {
        names << candidate->name();
        if (candidate->name() == QLatin1String("Algodesk"))
            spec = candidate;
    }
    QVERIFY2(spec, qPrintable(PluginManager::errorStrings().join(QLatin1Char('\n'))));
    QVERIFY2(names.contains(QStringLiteral("Multiacctdesk")), qPrintable(names.join(',')));
    QVERIFY(spec->plugin());
    QCOMPARE(spec->version(), QStringLiteral("1.0.0"));
    QCOMPARE(spec->vendor(), QStringLiteral("HalvaneSec"));

    // Each desk's page from its own metaId, both alive at once.
    const QList<QPair<QString, QString>> desks { { "Algodesk", "算法交易" }, { "Multiacctdesk", "多账户交易" } };
    std::vector<std::unique_ptr<VexBaseWidgets>> pages;
    for (const auto &desk : desks) {
        int published = 0;
        for (QObject *object : PluginManager::allObjects())
            published += object->objectName() == desk.first;
        QCOMPARE(published, 1);
        QObject *object = PluginManager::getObjectByName(desk.first);
        QVERIFY(object);
        QCOMPARE(object->property("id").toString(), desk.first);
        QVERIFY(object->property("dllname").toString().contains(desk.first));
        const int metaId = object->property("metaId").toInt();
        QCOMPARE(QMetaType::type(desk.first.toLatin1()), metaId);
        std::unique_ptr<VexBaseWidgets> page(static_cast<VexBaseWidgets *>(QMetaType::create(metaId)));
        QVERIFY(page);
        QCOMPARE(page->Title(), desk.second);
        // A user without fund accounts is told so in a modal box when a desk starts: close it as the user would.
        QTimer closer;
        closer.setInterval(2);
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start();
        page->Initialize();
        closer.stop();
        page->setPluginID(desk.first == "Algodesk" ? 104 : 103);
        pages.push_back(std::move(page));
    }
    QVERIFY(pages.front()->findChild<QWidget *>(QStringLiteral("AlgodeskWidget")));
    QVERIFY(pages.back()->findChild<QWidget *>(QStringLiteral("MulAccountTransWidget")));

    pages.clear();
    manager.shutdown();
}

QTEST_MAIN(tst_AlgodeskPlugin)
#include "tst_algodeskplugin.moc"
