/*
 * Checks how PluginListMgr turns the JSON plug-in list into menu items, and what it reports and
 * keeps when the input is damaged. The load test feeds one JSON text per row to a new manager and
 * compares both the returned text, "1" for success or an error message, and the items then held.
 * The file test runs a good, a broken and a missing file through a single manager, so its steps
 * depend on their order.
 */
#include "startup/PluginListMgr.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_PluginListMgr : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void fileWithByteOrderMarkAndMissingFile();
};

void tst_PluginListMgr::load_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("items"); // "FuncID:Name:Caption:Parent" in ascending FuncID order

    // Items are listed out of order here, 102 before 101, to show that the manager returns them by
    // ascending FuncID. Each item's parent is the FuncID of the menu entry around it, and the
    // additional keys "Name" and "x" have no effect.
    QTest::newRow("two menus") << QByteArray(R"({"MenuList":[
            {"FuncID":100,"Caption":"交易","SubMenu":[{"FuncID":102,"Name":"Margindesk","Caption":"信用交易"},
                                                   {"FuncID":101,"Name":"Quickorder","Caption":"快手"}]},
            {"FuncID":200,"Caption":"资金","Name":"ignored","SubMenu":[{"FuncID":201,"Name":"Fundsdesk","Caption":"资金划转","x":1}]}]})")
                               << "1"
                               << "101:Quickorder:快手:100 102:Margindesk:信用交易:100 201:Fundsdesk:资金划转:200";
    QTest::newRow("empty submenu is accepted")
        << QByteArray(R"({"MenuList":[{"FuncID":1,"Caption":"a","SubMenu":[]}]})") << "1"
        << "";
    // FuncID is the key across all menus, not within one. The second item 5 replaces the first
    // entirely, parent included, which leaves "5:B:second:2".
    QTest::newRow("same FuncID twice: the later item wins")
        << QByteArray(R"({"MenuList":[{"FuncID":1,"Caption":"a","SubMenu":[{"FuncID":5,"Name":"A","Caption":"first"}]},
                                       {"FuncID":2,"Caption":"b","SubMenu":[{"FuncID":5,"Name":"B","Caption":"second"}]}]})")
        << "1"
        << "5:B:second:2";
    // Text is not converted to a number: "12" becomes 0, and the item is still stored under that
    // id with the result "1".
    QTest::newRow("FuncID given as text reads as 0") << QByteArray(
        R"({"MenuList":[{"FuncID":1,"Caption":"a","SubMenu":[{"FuncID":"12","Name":"A","Caption":"c"}]}]})")
                                                     << "1"
                                                     << "0:A:c:1";
    // An incomplete item is dropped silently and the result stays "1", unlike an incomplete menu
    // entry, which changes the result in the next row.
    QTest::newRow("item missing a key is skipped")
        << QByteArray(R"({"MenuList":[{"FuncID":1,"Caption":"a","SubMenu":[{"FuncID":5,"Caption":"no name"},
                                                                            {"FuncID":6,"Name":"A","Caption":"ok"}]}]})")
        << "1"
        << "6:A:ok:1";
    // An error result does not mean an empty list: item 5 is lost with its entry, yet item 6 from
    // the following entry is loaded.
    QTest::newRow("entry without Caption: reported, the next entry loads")
        << QByteArray(R"({"MenuList":[{"FuncID":1,"SubMenu":[{"FuncID":5,"Name":"A","Caption":"lost"}]},
                                       {"FuncID":2,"Caption":"b","SubMenu":[{"FuncID":6,"Name":"B","Caption":"kept"}]}]})")
        << "wrong json format for subMenu."
        << "6:B:kept:2";
    QTest::newRow("SubMenu that is not an array")
        << QByteArray(R"({"MenuList":[{"FuncID":1,"Caption":"a","SubMenu":{"FuncID":5}}]})")
        << "wrong json format for subMenu."
        << "";
    QTest::newRow("MenuList missing") << QByteArray(R"({"Menus":[]})") << "wrong json format for MenuList."
                                      << "";
    QTest::newRow("MenuList not an array") << QByteArray(R"({"MenuList":{}})") << "wrong json format for MenuList."
                                           << "";
    QTest::newRow("root is an array") << QByteArray("[1,2]") << "wrong json format for MenuList."
                                      << "";
    // The words after "error info:" are those of Qt's JSON parser, so this row and the next depend
    // on its wording.
    QTest::newRow("syntax error") << QByteArray(R"({"MenuList":[)")
                                  << "error in parsing config file. error info:unterminated array"
                                  << "";
    QTest::newRow("empty text") << QByteArray() << "error in parsing config file. error info:illegal value"
                                << "";
}

void tst_PluginListMgr::load()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, result);
    QFETCH(QString, items);

    PluginListMgr list;
    QCOMPARE(list.FillContentByJsonString(QString::fromUtf8(json)), result);
    QStringList actual;
    for (const PluginMenuItem &item : list.getMenuItems()) {
        // Builds the form used by the rows, such as "101:Quickorder:快手:100", so that one string
        // comparison covers the ids, names, captions, parents and order.
        actual << QStringLiteral("%1:%2:%3:%4").arg(item.FuncID).arg(item.Name, item.Caption).arg(item.ParentFuncID);
        QVERIFY(item.Reserved.isEmpty());
        // Looking an item up by its id must give the same entry as walking the list.
        QCOMPARE(list.getMenuItem(item.FuncID).Caption, item.Caption);
    }
    QCOMPARE(actual.join(QLatin1Char(' ')), items);
    QCOMPARE(list.getMenuItemIds().size(), list.getMenuItems().size());

    // No row uses 9999. An unknown id yields an item with empty texts and zeros, not an error.
    // Since 0 can also be the id of a stored item, as in the row with FuncID given as text, a
    // caller has to look at the name to tell the two apart.
    const PluginMenuItem none = list.getMenuItem(9999);
    QVERIFY(none.Name.isEmpty() && none.Caption.isEmpty());
    QCOMPARE(none.FuncID, 0);
    QCOMPARE(none.ParentFuncID, 0);
}

void tst_PluginListMgr::fileWithByteOrderMarkAndMissingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pluginlist.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The three escaped bytes are the UTF-8 byte order mark. The brace after them is not a
    // hexadecimal digit and so ends the last escape. The Chinese caption shows that the rest is
    // decoded as UTF-8.
    file.write("\xEF\xBB\xBF{\"MenuList\":[{\"FuncID\":1,\"Caption\":\"a\",\"SubMenu\":[{\"FuncID\":7,\"Name\":\"A\","
               "\"Caption\":\"文件\"}]}]}");
    // Closing flushes the buffered text, without which the manager could read an empty file.
    file.close();

    PluginListMgr list;
    QCOMPARE(list.FillContentByCfgFile(path), QStringLiteral("1"));
    QCOMPARE(list.getMenuItem(7).Caption, QStringLiteral("文件"));

    // A broken list is a warning naming the file and the fault: the main window would have no modules.
    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    QFile brokenFile(broken);
    QVERIFY(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write(R"({"MenuList":[{"FuncID":1,)");
    brokenFile.close();
    // The expectation must be registered before the call that logs. It also works as a check,
    // because Qt Test fails the test if no matching warning arrives.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^plug-in list .*broken\\.json not loaded in full: error in parsing config "
                                          "file\\. .*\\(at offset \\d+\\)$")));
    QVERIFY(list.FillContentByCfgFile(broken) != QStringLiteral("1"));

    const QString missing = dir.filePath(QStringLiteral("none.json"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^plug-in list not loaded.*none\\.json")));
    QCOMPARE(list.FillContentByCfgFile(missing), QStringLiteral("error in opening config file: ") + missing);
    // The one item is number 7 from the first load: neither the broken nor the missing file
    // cleared the list.
    QCOMPARE(list.getMenuItems().size(), 1); // what was loaded stays
}

// Creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(tst_PluginListMgr)
#include "tst_pluginlistmgr.moc"
