/*
 * Checks how the tabbed window turns granted functions, the plug-in list and saved settings into
 * tabs, and when it builds the page behind a tab. The plug-ins, the list, the user and one
 * security are loaded once into process-wide stores. Each test then grants functions and only
 * afterwards constructs its window, because the constructor already lays out the tabs and creates
 * the first pages. Other pages appear when their tab is activated or an auto-start setting asks
 * for them. The last tests send signals and key events between the window and its pages.
 */
#include "mainwindow/SliderWindow.h"
#include "startup/PluginListMgr.h"

#include <ClientConfig.h>
#include <PluginManager.h>
#include <VexBaseWidgets.h>
#include <VexBusinessData.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollArea>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// Function ids: 101, 103, 107 and 123 come from the page plug-in, 150 from one that publishes no page type,
// 160 names a plug-in that is not there; 170 is listed but never granted.
const char kPluginList[] = R"({ "MenuList": [ { "FuncID": 100, "Name": "Trading", "Caption": "交易", "SubMenu": [
    { "FuncID": 101, "Name": "TabPages", "Caption": "快手" },
    { "FuncID": 103, "Name": "TabPages", "Caption": "多账户" },
    { "FuncID": 107, "Name": "TabPages", "Caption": "文件" },
    { "FuncID": 123, "Name": "TabPages", "Caption": "算法" },
    { "FuncID": 150, "Name": "NotAPage", "Caption": "坏页" },
    { "FuncID": 160, "Name": "Missing", "Caption": "缺失" },
    { "FuncID": 170, "Name": "TabPages", "Caption": "未授权" } ] } ] })";

using Funcs = QList<QPair<int, int>>; // function id, order number
using Settings = QMap<QString, QVariant>;

// Call this before constructing the window. A new grant has to replace the previous one: the row
// without functions runs after rows that granted some and still expects no tabs.
void grant(const Funcs &funcs)
{
    QList<TSFuncField> list;
    for (const auto &f : funcs) {
        TSFuncField field {};
        field.FuncId = f.first;
        field.Order_No = f.second;
        list << field;
    }
    VexBusinessData::GetInstance()->AddUserFuncs(list);
}

// Read in tab order, so one comparison covers the number, the order and the text of the tabs.
QStringList captions(const SliderWindow &w)
{
    QStringList out;
    for (int i = 0; i < w.tabWidget()->count(); ++i)
        out << w.tabWidget()->tabText(i);
    return out;
}

// The ids are probed in a fixed ascending order, so expected lists must be written in that order
// as well. A tab whose page has not been created, or could not be, gives null and is left out.
QList<int> createdPages(const SliderWindow &w)
{
    QList<int> out;
    for (int id : { 101, 103, 107, 123, 150, 160 }) {
        if (w.page(id) != nullptr)
            out << id;
    }
    return out;
}

} // namespace

class tst_SliderWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Held by pointer so that it can be created after the config path is set and destroyed in
    // cleanupTestCase, ahead of the test object.
    std::unique_ptr<PluginManager> manager;

private slots:
    void initTestCase()
    {
        ClientConfig::setFilePath(dir.filePath("config.ini"));
        manager = std::make_unique<PluginManager>();
        // loadPlugins() takes no arguments, so the interface id and the directory have to be set
        // before it runs.
        PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
        PluginManager::setPluginPaths({ QStringLiteral(TAB_TEST_PLUGIN_DIR) });
        PluginManager::loadPlugins();
        QCOMPARE(PluginListMgr::GetInstance()->FillContentByJsonString(QString::fromUtf8(kPluginList)), "1");
        TSTradingUserInfoField user {};
        // This name is part of a settings key further down, "file_upload_trader01/auto_start";
        // change both together. qstrncpy cuts at the array size and terminates the text.
        qstrncpy(user.UserName, "trader01", sizeof user.UserName);
        VexBusinessData::GetInstance()->SetLoginAccount(user);
        // With securities in the store the tabs never wait for the look-up: a wait here would exceed the
        // test's time limit.
        TSMdcSecurityInfoField security {};
        qstrncpy(security.StockCode, "600000", sizeof security.StockCode);
        qstrncpy(security.StockName, "浦发银行", sizeof security.StockName);
        security.MarketCode = TSMarketCodeEnum(101);
        security.SecurityType = 2;
        VexBusinessData::GetInstance()->AddSecurityInfo({ security });
        SliderWindow::setSecurityWaitMilliseconds(600000);
    }
    void cleanupTestCase()
    {
        manager->shutdown();
        manager.reset();
        ClientConfig::setFilePath(QString());
    }
    // Qt Test calls this before each data row too, so settings written for one row cannot reach
    // the next. A file that does not exist yet is no problem, as the result is ignored.
    void init() { QFile::remove(dir.filePath("config.ini")); }

    void tabsFollowTheUsersFunctions_data()
    {
        QTest::addColumn<Funcs>("funcs");
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("pages");

        // 101 has order 1 and 103 has order 2, so 101 comes first although it was granted second.
        // 999 would lead with order 0 but is not in the plug-in list, and 170 is listed but not
        // granted. Only the current tab gets its page.
        QTest::newRow("order number decides; unlisted function and ungranted entry get no tab") << Funcs { { 103, 2 },
            { 999, 0 }, { 101, 1 } } << Settings {} << QStringList { "快手", "多账户" } << 0 << QList<int> { 101 };
        // 103 sits at index 1 and is the only page created: being the first tab does not earn 101
        // a page when another one is current.
        QTest::newRow("the default module is current and created")
            << Funcs { { 101, 1 }, { 103, 2 } } << Settings { { "Login/defaultModule", 103 } }
            << QStringList { "快手", "多账户" } << 1 << QList<int> { 103 };
        QTest::newRow("a default module without a tab falls back to the first")
            << Funcs { { 101, 1 }, { 103, 2 } } << Settings { { "Login/defaultModule", 555 } }
            << QStringList { "快手", "多账户" } << 0 << QList<int> { 101 };
        // The current tab stays at 101; 107 gets its page in addition, without being shown.
        QTest::newRow("auto-start of 107 creates its page unseen")
            << Funcs { { 101, 1 }, { 107, 2 } } << Settings { { "file_upload_trader01/auto_start", 1 } }
            << QStringList { "快手", "文件" } << 0 << QList<int> { 101, 107 };
        QTest::newRow("auto-start of 123 creates its page unseen")
            << Funcs { { 101, 1 }, { 123, 2 } } << Settings { { "StrategeApi/autoStart", 1 } }
            << QStringList { "快手", "算法" } << 0 << QList<int> { 101, 123 };
        // -1 is the index QTabWidget reports when it has no tabs.
        QTest::newRow("no tabs, nothing current, no page")
            << Funcs {} << Settings {} << QStringList {} << -1 << QList<int> {};
        // The tab itself stays, with its caption, and is current; just the page behind it is null.
        // The next row expects the same for a plug-in that cannot be found.
        QTest::newRow("a published type that is no page leaves the tab empty")
            << Funcs { { 150, 1 } } << Settings {} << QStringList { "坏页" } << 0 << QList<int> {};
        QTest::newRow("a missing plug-in leaves the tab empty")
            << Funcs { { 160, 1 } } << Settings {} << QStringList { "缺失" } << 0 << QList<int> {};
    }
    void tabsFollowTheUsersFunctions()
    {
        QFETCH(Funcs, funcs);
        QFETCH(Settings, settings);
        QFETCH(QStringList, tabs);
        QFETCH(int, current);
        QFETCH(QList<int>, pages);
        {
            // The inner block matters: QSettings writes its changes when it is destroyed, so the
            // file is complete before the window reads it.
            QSettings file(ClientConfig::filePath(), QSettings::IniFormat);
            for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                file.setValue(it.key(), it.value());
        }
        grant(funcs);

        QElapsedTimer clock;
        clock.start();
        SliderWindow window;
        // The wait is set to 600000 ms, ten times this limit, so a window that waited cannot be
        // mistaken for one that was merely slow.
        QVERIFY2(clock.elapsed() < 60000, "waited for the security look-up although the store holds securities");
        QCOMPARE(captions(window), tabs);
        QCOMPARE(window.tabWidget()->currentIndex(), current);
        QCOMPARE(createdPages(window), pages);
        QSettings file(ClientConfig::filePath(), QSettings::IniFormat);
        // Some rows start without this key, so finding it shows that the window wrote it.
        QVERIFY(file.contains("Login/defaultModule"));
        // A created page must carry its id throughout: for 101 it is named pluginWidget101,
        // reports 101, has been initialised and sits in scrollArea101.
        for (int id : pages) {
            VexBaseWidgets *page = window.page(id);
            QCOMPARE(page->objectName(), QStringLiteral("pluginWidget%1").arg(id));
            QCOMPARE(page->pluginID(), id);
            QVERIFY(page->property("initialized").toBool());
            QCOMPARE(window.findChild<QScrollArea *>(QStringLiteral("scrollArea%1").arg(id))->widget(), page);
        }
    }

    void aTabsPageIsCreatedOnce()
    {
        grant({ { 101, 1 }, { 103, 2 } });
        SliderWindow window;
        QVERIFY(window.page(103) == nullptr);
        // Emits what a click on the second tab would. With these order numbers, index 1 is
        // function 103.
        emit window.tabWidget()->tabBar()->tabBarClicked(1);
        VexBaseWidgets *page = window.page(103);
        QVERIFY(page != nullptr);
        emit window.tabWidget()->tabBar()->tabBarClicked(1);
        window.onModuleChanged(1);
        // After two clicks and a direct call the pointer is unchanged, and the window holds two
        // pages in total, so no second copy was left behind.
        QCOMPARE(window.page(103), page);
        QCOMPARE(window.findChildren<VexBaseWidgets *>().size(), 2);
        // An empty tab is tried again on the next activation and stays empty.
        window.onModuleChanged(7);
    }

    void signalsTravelBetweenHostAndPages()
    {
        grant({ { 101, 1 }, { 103, 2 } });
        SliderWindow window;
        // Page 103 does not exist until its tab is activated; without this call there would be no
        // receiver to watch.
        window.onModuleChanged(1);
        VexBaseWidgets *first = window.page(101);
        VexBaseWidgets *second = window.page(103);
        QSignalSpy hotKeys(second, &VexBaseWidgets::signalHotKeyDown);
        QSignalSpy shutDown(first, &VexBaseWidgets::sigT0WorkShutDown);
        QSignalSpy received(second, &VexBaseWidgets::signalReceiveInfoFromModule);
        QSignalSpy openAccount(&window, &SliderWindow::sigOpenfundAccountLogin);

        emit window.sigFilebasket("F5");
        emit window.sigT0WorkShutDown();
        // The first argument is the receiver's function id as text. "103" is delivered, "10x3" is
        // not a number and 107 has no page, so the last two must vanish quietly and the receiver
        // counts one message.
        emit first->signalSendInfoToModule("103", "hello");
        emit first->signalSendInfoToModule("10x3", "not a number");
        emit first->signalSendInfoToModule("107", "no page there");
        emit first->sigOpenfundAccountLogin("100200300");

        QCOMPARE(hotKeys.size(), 1);
        QCOMPARE(hotKeys.at(0).at(0).toString(), QStringLiteral("F5"));
        QCOMPARE(shutDown.size(), 1);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("hello"));
        QCOMPARE(openAccount.size(), 1);
    }

    void aPageSwallowsOneShortcutOnly()
    {
        grant({ { 101, 1 } });
        SliderWindow window;
        VexBaseWidgets *page = window.page(101);
        int seen = 0;
        // The page answers while the window is still inside the filter call, so its request is
        // known before the filter returns. It asks for the first key only.
        connect(page, &VexBaseWidgets::sigKeyEvent, page, [&](QKeyEvent *) {
            if (++seen == 1)
                emit page->sigFilterShortKey();
        });
        QKeyEvent first(QEvent::ShortcutOverride, Qt::Key_F3, Qt::NoModifier);
        QKeyEvent second(QEvent::ShortcutOverride, Qt::Key_F3, Qt::NoModifier);
        // The filter is called directly, so its return value can be checked. The first event is
        // swallowed; the second must pass, as a request holds for one key and is not remembered.
        QVERIFY(window.eventFilter(window.tabWidget(), &first));
        QVERIFY(!window.eventFilter(window.tabWidget(), &second));
        // Both keys reached the page: swallowing the first did not stop the window from offering
        // it the second.
        QCOMPARE(seen, 2);
    }
};

QTEST_MAIN(tst_SliderWindow)
#include "tst_sliderwindow.moc"
