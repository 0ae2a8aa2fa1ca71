#include <IPlugin.h>
#include <PluginManager.h>
#include <PluginSpec.h>
#include <VexBaseWidgets.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QStringList journal()
{
    return qApp->property("journal").toStringList();
}

PluginSpec *specNamed(const QString &name)
{
    const QList<PluginSpec *> specs = PluginManager::plugins();
    for (PluginSpec *spec : specs) {
        if (spec->name() == name)
            return spec;
    }
    return nullptr;
}

} // namespace

class tst_PluginManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadPublishAndShutDown();
    void failuresAreReportedByName();
    void withoutManagerNothingHappens();

private:
    // The test plug-ins plus a file that only looks like a library.
    QTemporaryDir m_junk;
};

void tst_PluginManager::init()
{
    qApp->setProperty("journal", QStringList());
    QVERIFY(m_junk.isValid());
    QFile junk(m_junk.filePath(QStringLiteral("libnotaplugin.so")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("this is not an ELF file");
}

void tst_PluginManager::loadPublishAndShutDown()
{
    auto manager = std::make_unique<PluginManager>();
    QCOMPARE(PluginManager::instance(), manager.get());
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths({ QStringLiteral(VEX_TEST_PLUGIN_DIR), m_junk.path() });
    PluginManager::loadPlugins();

    // The foreign plug-in and the junk file are not ours and leave no trace.
    QStringList names;
    for (const PluginSpec *spec : PluginManager::plugins())
        names << spec->name();
    QCOMPARE(names, (QStringList { "Beta", "Alpha", "Gamma", "Delta" }));

    // Beta comes first by file name but depends on Alpha: Alpha starts first and is wound up last. Gamma
    // refuses to start: what it published goes at once, and it gets no further calls.
    QCOMPARE(journal().mid(0, 6),
        (QStringList { "Alpha:initialize", "Gamma:initialize", "Gamma:released", "Beta:initialize",
            "Beta:extensionsInitialized", "Alpha:extensionsInitialized" }));
    QTRY_VERIFY(journal().contains("Beta:delayedInitialize"));
    QVERIFY(journal().contains("Alpha:delayedInitialize"));

    PluginSpec *alpha = specNamed(QStringLiteral("Alpha"));
    QVERIFY(alpha && alpha->plugin());
    QCOMPARE(alpha->state(), PluginSpec::Running);
    QCOMPARE(alpha->plugin()->pluginSpec(), alpha);
    QCOMPARE(alpha->version(), QStringLiteral("1.0.0"));
    QCOMPARE(alpha->vendor(), QStringLiteral("HalvaneSec"));
    QCOMPARE(specNamed(QStringLiteral("Beta"))->dependencies(), QStringList { "Alpha" });

    // The client's road to a page: published object by name, "metaId", a default-constructed page.
    QObject *published = PluginManager::getObjectByName(QStringLiteral("Alpha"));
    QVERIFY(published);
    QCOMPARE(published->property("dllname").toString(), alpha->fileName());
    QCOMPARE(alpha->fileName(), QStringLiteral("libtstplugin_2alpha.so"));
    const int metaId = published->property("metaId").toInt();
    std::unique_ptr<VexBaseWidgets> page(static_cast<VexBaseWidgets *>(QMetaType::create(metaId)));
    QVERIFY(page);
    page->Initialize();
    QCOMPARE(page->Title(), QStringLiteral("Alpha page"));
    QVERIFY(page->property("initialized").toBool());
    QVERIFY(!PluginManager::getObjectByName(QStringLiteral("Nobody")));

    qApp->setProperty("journal", QStringList());
    manager->shutdown();
    QCOMPARE(journal(),
        (QStringList { "Beta:aboutToShutdown", "Alpha:aboutToShutdown", "Beta:released", "Alpha:released" }));
    QVERIFY(!PluginManager::getObjectByName(QStringLiteral("Alpha")));
    QVERIFY(!alpha->plugin());
    QCOMPARE(alpha->state(), PluginSpec::Stopped);

    manager->shutdown(); // a second call does nothing
    manager.reset();
    QCOMPARE(journal().size(), 4);
    QVERIFY(!PluginManager::instance());
}

void tst_PluginManager::failuresAreReportedByName()
{
    PluginManager manager;
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths({ QStringLiteral(VEX_TEST_PLUGIN_DIR) });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("plug-in Delta .*failed: .*vex_test_symbol_nobody_defines"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("plug-in Gamma .*failed: gamma refuses to start"));
    PluginManager::loadPlugins();

    QVERIFY(PluginManager::hasError());
    const QStringList errors = PluginManager::errorStrings();
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors.at(0).startsWith(QLatin1String("Gamma: gamma refuses to start")));
    QVERIFY(errors.at(1).startsWith(QLatin1String("Delta: ")));

    // A failed plug-in has no instance, and what it published before failing is gone.
    for (const char *name : { "Gamma", "Delta" }) {
        PluginSpec *spec = specNamed(QLatin1String(name));
        QVERIFY(spec);
        QVERIFY(spec->hasError());
        QCOMPARE(spec->state(), PluginSpec::Failed);
        QVERIFY(!spec->plugin());
        QVERIFY(!PluginManager::getObjectByName(QLatin1String(name)));
    }
    QVERIFY(journal().contains("Gamma:released"));
    QVERIFY(!journal().contains("Gamma:extensionsInitialized"));

    // The others run regardless.
    QVERIFY(specNamed(QStringLiteral("Alpha"))->plugin());
    QVERIFY(PluginManager::getObjectByName(QStringLiteral("Beta")));

    // Loading again does nothing: no plug-in is initialised twice.
    const int calls = journal().count("Alpha:initialize");
    PluginManager::loadPlugins();
    QCOMPARE(journal().count("Alpha:initialize"), calls);
}

void tst_PluginManager::withoutManagerNothingHappens()
{
    QVERIFY(!PluginManager::instance());
    PluginManager::setPluginPaths({ QStringLiteral(VEX_TEST_PLUGIN_DIR) });
    PluginManager::loadPlugins();
    QVERIFY(PluginManager::plugins().isEmpty());
    QVERIFY(!PluginManager::hasError());
    QVERIFY(!PluginManager::getObjectByName(QStringLiteral("Alpha")));
    QVERIFY(journal().isEmpty());
}

QTEST_MAIN(tst_PluginManager)
#include "tst_pluginmanager.moc"
