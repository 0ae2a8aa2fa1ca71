// The desks as the client loads them: every built desk plug-in from the client's plug-in folder at once, each
// desk's metadata and published object, and each desk's page created from its own published meta-type id, the
// pages of all desks alive at once.

#include <ClientConfig.h>
#include <PluginManager.h>
#include <PluginSpec.h>
#include <VexBaseWidgets.h>
#include <VexPluginGlobal.h>

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

class tst_DeskPlugins : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    PluginManager m_manager;
    // Pages built by earlier rows, kept so that every desk's page lives beside the others.
    std::vector<std::unique_ptr<VexBaseWidgets>> m_pages;

private slots:
    void initTestCase();
    void desk_data();
    void desk();
    void cleanupTestCase();
};

void tst_DeskPlugins::initTestCase()
{
    ClientConfig::setFilePath(m_config.filePath(QStringLiteral("config.ini")));
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths({ QStringLiteral(VEX_CLIENT_PLUGIN_DIR) });
    PluginManager::loadPlugins();
}

void tst_DeskPlugins::desk_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title"); // none: the page has none
    QTest::addColumn<int>("pluginId");
    // What Initialize() builds; the first is absent before it where `builtLate` says so.
    QTest::addColumn<QStringList>("children");
    QTest::addColumn<bool>("builtLate");
    // The page's tabs in order, the current one first of all.
    QTest::addColumn<QStringList>("tabs");

    QTest::newRow("quick order") << "Quickorder"
                                 << "Quickorder"
                                 << "Kalmora快手" << 101
                                 << QStringList { "QuickorderWidget", "EntrustWidget", "tableWidget_entrust" } << false
                                 << QStringList();
    QTest::newRow("margin") << "Margindesk"
                            << "Margindesk"
                            << "信用交易" << 102
                            << QStringList { "MargindeskWidget", "widget_trade", "widget_leftGuide" } << true
                            << QStringList();
    QTest::newRow("multi-account") << "Multiacctdesk"
                                   << "Multiacctdesk"
                                   << "多账户交易" << 103
                                   << QStringList { "MulAccountTransWidget", "tableWidget_splitOrder",
                                          "comboBox_commonOrderType" }
                                   << false << QStringList();
    QTest::newRow("algo") << "Algodesk"
                          << "Algodesk"
                          << "算法交易" << 104 << QStringList { "AlgodeskWidget" } << false << QStringList();
    QTest::newRow("file order") << "Filebasket"
                                << "FilebasketPanel"
                                << "文件组合交易" << 107
                                << QStringList { "FilebasketPanel", "tab_fileUpload", "tab_fileDownLoad" } << true
                                << QStringList { "tab_fileDownLoad", "文件上传", "文件下载" };
    QTest::newRow("funds") << "Fundsdesk"
                           << "Fundsdesk"
                           << "" << 108 << QStringList { "FundsdeskWidget", "BankTransferWidget", "tableViewDetail" }
                           << false << QStringList();
}

void tst_DeskPlugins::desk()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(int, pluginId);
    QFETCH(QStringList, children);
    QFETCH(bool, builtLate);
    QFETCH(QStringList, tabs);

    PluginSpec *spec = nullptr;
    for (PluginSpec *candidate : PluginManager::plugins()) {
        if (candidate->name() == name)
            spec = candidate;
    }
    QVERIFY2(spec, qPrintable(PluginManager::errorStrings().join(QLatin1Char('\n'))));
    QVERIFY(spec->plugin());
    QCOMPARE(spec->version(), QStringLiteral("1.0.0"));
    QCOMPARE(spec->vendor(), QStringLiteral("HalvaneSec"));

    int published = 0;
    for (QObject *object : PluginManager::allObjects())
        published += object->objectName() == name;
    QCOMPARE(published, 1);
    QObject *object = PluginManager::getObjectByName(name);
    QVERIFY(object);
    QCOMPARE(object->property("id").toString(), id);
    QVERIFY(object->property("dllname").toString().contains(name));
    const int metaId = object->property("metaId").toInt();
    QCOMPARE(QMetaType::type(name.toLatin1()), metaId);

    std::unique_ptr<VexBaseWidgets> page(static_cast<VexBaseWidgets *>(QMetaType::create(metaId)));
    QVERIFY(page);
    QVERIFY(!page->parent());
    if (!title.isEmpty())
        QCOMPARE(page->Title(), title);
    if (builtLate)
        QVERIFY(!page->findChild<QObject *>(children.first()));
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
    page->setPluginID(pluginId);
    for (const QString &child : children)
        QVERIFY2(page->findChild<QObject *>(child), qPrintable(child));
    if (!tabs.isEmpty()) {
        auto *tabWidget = page->findChild<QTabWidget *>(QStringLiteral("ModuleTabWidget"));
        QVERIFY(tabWidget);
        QCOMPARE(tabWidget->count(), tabs.size() - 1);
        for (int i = 1; i < tabs.size(); ++i)
            QCOMPARE(tabWidget->tabText(i - 1), tabs.at(i));
        QCOMPARE(tabWidget->currentWidget()->objectName(), tabs.first());
    }
    m_pages.push_back(std::move(page));
    // Every page built so far is still there beside this one.
    for (const auto &earlier : m_pages)
        QVERIFY(earlier->findChild<QWidget *>());
}

void tst_DeskPlugins::cleanupTestCase()
{
    m_pages.clear();
    m_manager.shutdown();
}

QTEST_MAIN(tst_DeskPlugins)
#include "tst_deskplugins.moc"
