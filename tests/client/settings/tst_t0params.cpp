/*
 * Checks the two parameter pages, which keep hot keys, order defaults and a table of preset
 * securities under /t0para and /t0workpara in the config file. A test stores values or leaves the
 * file missing, builds a page, sends keys or calls slots, saves, and reads the file back. Edits
 * show a hot key as text while the file holds the page's own number for it, so both sides are
 * compared. Changes made in a page stay there until it is saved, and keys bind only in the hot-key
 * edit that has the focus, which is why the key tests call focus() first.
 */
#include "settings/T0ParamWidget.h"
#include "settings/T0WorkParamWidget.h"

#include <ClientConfig.h>
#include <VexBusinessData.h>

#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

namespace {

// Registers the two securities the table tests refer to; without them a stored code such as
// 600000.101 would have no name to show.
void addSecurities()
{
    QList<TSMdcSecurityInfoField> list;
    const char *securities[][2] = { { "600000", "浦发银行" }, { "600036", "招商银行" } };
    for (const auto &s : securities) {
        TSMdcSecurityInfoField info {};
        info.SecurityType = 2;
        // The same number follows the dot in the stored codes, so 600000 in this market is written
        // 600000.101.
        info.MarketCode = TSMarketCodeEnum(101);
        qstrncpy(info.StockCode, s[0], sizeof info.StockCode);
        qstrncpy(info.StockName, s[1], sizeof info.StockName);
        list << info;
    }
    VexBusinessData::GetInstance()->AddSecurityInfo(list);
}

// Gives the edit the keyboard focus as a click would.
void focus(QWidget *page, QLineEdit *edit)
{
    // An edit can hold the focus only in a shown, active window, so the page is shown and
    // activated before setFocus(). If the focus does not come within the macro's timeout, the test
    // is marked failed, but the return leaves just this helper and the caller runs on.
    page->show();
    page->activateWindow();
    QApplication::setActiveWindow(page);
    edit->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(edit->hasFocus());
}

// Gives the texts in the order of the names, so a page can be compared with one list. Each name
// must belong to a QLineEdit on the page, as the result of findChild() is used directly.
QStringList editTexts(QWidget *page, const QStringList &names)
{
    QStringList out;
    for (const QString &name : names)
        out << page->findChild<QLineEdit *>(name)->text();
    return out;
}

} // namespace

class tst_T0Params : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Each call opens the file anew, and a temporary passes on its change at the end of the
    // statement, so a value can be stored in one line before a page is built.
    static QSettings file() { return QSettings(ClientConfig::filePath(), QSettings::IniFormat); }

private slots:
    void initTestCase()
    {
        ClientConfig::setFilePath(dir.filePath("config.ini"));
        addSecurities();
    }
    void cleanupTestCase() { ClientConfig::setFilePath(QString()); }
    // With the file gone a page starts from its defaults, unless the test stores something first.
    void init() { QFile::remove(ClientConfig::filePath()); }

    // Building the page is enough to write the defaults; save is not called here.
    void quickDeskPageWritesItsDefaults()
    {
        T0ParamWidget page;
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        const QMap<QString, QString> expected { { "maxwtsl", "2000" }, { "zdsxjg", "0" }, { "yxmmgp", "1" },
            { "tradeTip", "1" }, { "cancelLock", "0" }, { "zdsxkwtsl", "1" }, { "swjgzjfswt", "1" },
            { "bljgxsws", "2" }, { "mrgdje", "0" }, { "mrgdsl", "500" }, { "mcgdsl", "500" }, { "stepprice", "0.01" },
            { "refreshFund", "5" }, { "switchUnfinishedTableAndBuySecurity", "50" }, { "huBondUnit", "0" },
            { "shenBondUnit", "1" }, { "mrgdslShen", "500" }, { "mcgdslShen", "500" } };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(settings.value("/t0para/" + it.key()).toString(), it.value());
        QVERIFY(settings.value("/t0para/nhgdm").toString().startsWith("204001,"));
        QVERIFY(!settings.contains("/t0para/securityBSInfo"));
        // The same defaults as the user sees them: refreshFund is stored as 5 and shown as F5, and
        // the price step 0.01 is shown with three decimals as 0.010.
        QCOMPARE(editTexts(&page,
                     { "lineEdit_refreshFund", "lineEdit_swapBuyAndSell", "lineEdit_checkOrder",
                         "lineEdit_cancelNewestOrder", "lineEdit_cancelAllOrder", "lineEdit_getSellInfo",
                         "lineEdit_getBuyInfo", "lineEdit_switchUnfinishedTableAndBuySecurityId",
                         "lineEdit_changeBuySide", "lineEdit_changeSellSide", "lineEdit_positionShow",
                         "lineEdit_showDeal", "mrje_textEdit", "priceStep_textEdit" }),
            (QStringList { "F5", "F9", "F6", "F3", "F4", "F2", "F1", "`", "Q", "W", "F10", "F11", "0.000", "0.010" }));
        // With no preset securities stored, the table is not shown at all.
        QVERIFY(page.settingTable()->isHidden());
    }

    // The action under test starts on F5, stored as 5, so a row expecting "F5" and 5 is a key that
    // changed nothing. The stored number is the page's own code and not Qt's key value: F7 is 7,
    // the digit 7 is 19 and A is 23.
    void quickDeskHotKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::newRow("Control+Q binds Ctrl + Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << "Ctrl + Q" << 79;
        QTest::newRow("Control+L binds Ctrl + L") << int(Qt::Key_L) << int(Qt::ControlModifier) << "Ctrl + L" << 80;
        QTest::newRow("Shift+Q binds nothing") << int(Qt::Key_Q) << int(Qt::ShiftModifier) << "F5" << 5;
        // Control+Q has a code of its own, 79, but Control+A has none and falls back to the plain
        // letter.
        QTest::newRow("Control+A binds A") << int(Qt::Key_A) << int(Qt::ControlModifier) << "A" << 23;
        QTest::newRow("F7 binds F7") << int(Qt::Key_F7) << 0 << "F7" << 7;
        // F9 is the default of the edit lineEdit_swapBuyAndSell, and a key serves one action at a
        // time.
        QTest::newRow("a key another action holds is refused") << int(Qt::Key_F9) << 0 << "F5" << 5;
        QTest::newRow("the action's own key is refused too") << int(Qt::Key_F5) << 0 << "F5" << 5;
        QTest::newRow("plus is swallowed") << int(Qt::Key_Plus) << 0 << "F5" << 5;
        QTest::newRow("a digit binds") << int(Qt::Key_7) << 0 << "7" << 19;
    }
    void quickDeskHotKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        T0ParamWidget page;
        auto *edit = page.findChild<QLineEdit *>("lineEdit_refreshFund");
        focus(&page, edit);
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->text(), shown);
        // The binding reaches the file only here; after a refused key the save writes the old 5
        // again.
        page.on_pushButton_save_clicked();
        QCOMPARE(file().value("/t0para/refreshFund").toInt(), stored);
    }

    void restoreWritesNothingUntilSaved()
    {
        file().setValue("/t0para/mrgdsl", 800);
        file().setValue("/t0para/refreshFund", 7);
        T0ParamWidget page;
        QCOMPARE(page.findChild<QLineEdit *>("lineEdit_refreshFund")->text(), QStringLiteral("F7"));
        // Restore changes just the edits: they show 500 and F5 while the file still holds 800 and
        // 7.
        page.on_pushButton_restore_clicked();
        QCOMPARE(page.findChild<QLineEdit *>("mrmrz_textEdit")->text(), QStringLiteral("500"));
        QCOMPARE(page.findChild<QLineEdit *>("lineEdit_refreshFund")->text(), QStringLiteral("F5"));
        QCOMPARE(file().value("/t0para/mrgdsl").toInt(), 800);
        // Reads the file again, which throws the unsaved defaults away.
        page.reloadParams();
        QCOMPARE(page.findChild<QLineEdit *>("mrmrz_textEdit")->text(), QStringLiteral("800"));
        QCOMPARE(page.findChild<QLineEdit *>("lineEdit_refreshFund")->text(), QStringLiteral("F7"));
        // Created after the first restore and the reload, so it counts the last two calls alone;
        // one signal for both means that restore does not announce a change.
        QSignalSpy saved(&page, &T0ParamWidget::sig_paramChanged);
        page.on_pushButton_restore_clicked();
        page.on_pushButton_save_clicked();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(file().value("/t0para/mrgdsl").toInt(), 500);
        QCOMPARE(file().value("/t0para/refreshFund").toInt(), 5);
    }

    void keysFromOtherFieldsBindNothing()
    {
        T0ParamWidget page;
        auto *hotKey = page.findChild<QLineEdit *>("lineEdit_refreshFund");
        // The hot-key edit has the focus first and then loses it, so a page that went on binding
        // to the last hot-key edit would be caught.
        focus(&page, hotKey);
        auto *quantity = page.findChild<QLineEdit *>("maxWtsl_textEdit");
        focus(&page, quantity);
        QTest::keyClick(quantity, Qt::Key_F7);
        QCOMPARE(hotKey->text(), QStringLiteral("F5"));
        // 7 is the code of F7, so this shows that no other action took the key either.
        QVERIFY(!page.bindings().contains(7));
    }

    void workPageBindsItsDefaultsWhenNothingIsStored()
    {
        T0WorkParamWidget page;
        QSignalSpy saved(&page, &T0WorkParamWidget::sig_T0WorkParamChanged);
        // Saving an untouched page writes the codes of its default keys, such as 1 for F1, and the
        // amount as the edit shows it, 0.000.
        page.slotPushButtonSaveClicked();
        QCOMPARE(saved.size(), 1);
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        QCOMPARE(settings.value("/t0workpara/buyDirection").toInt(), 1);
        QCOMPARE(settings.value("/t0workpara/addUi").toInt(), 81);
        QCOMPARE(settings.value("/t0workpara/tab").toInt(), 86);
        QCOMPARE(settings.value("/t0workpara/mrgdje").toString(), QStringLiteral("0.000"));
        QCOMPARE(settings.value("/t0workpara/mrgdslHU").toString(), QStringLiteral("500"));
    }

    // The edit starts on F1, so "F1" in the last column means that the key was not taken.
    void workPageHotKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown");
        // Another action holds this combination by default; workPageBindsControlKeysOnceFree()
        // frees it and then binds it here.
        QTest::newRow("Control+End is held by its default action")
            << int(Qt::Key_End) << int(Qt::ControlModifier) << "F1";
        QTest::newRow("End alone binds nothing") << int(Qt::Key_End) << 0 << "F1";
        QTest::newRow("Control+Shift+End binds nothing")
            << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::ShiftModifier) << "F1";
        // Differs from the quick desk page, where a digit can be bound.
        QTest::newRow("a digit is refused") << int(Qt::Key_5) << 0 << "F1";
        QTest::newRow("percent is refused") << int(Qt::Key_Percent) << 0 << "F1";
        QTest::newRow("equals does nothing") << int(Qt::Key_Equal) << 0 << "F1";
        QTest::newRow("F7 binds F7") << int(Qt::Key_F7) << 0 << "F7";
        QTest::newRow("Up is held by another action") << int(Qt::Key_Up) << 0 << "F1";
        QTest::newRow("Control+A binds A") << int(Qt::Key_A) << int(Qt::ControlModifier) << "A";
    }
    void workPageHotKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, shown);
        T0WorkParamWidget page;
        auto *edit = page.findChild<QLineEdit *>("lineEdit_buy");
        focus(&page, edit);
        QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->text(), shown);
        // Keys that bind nothing, Up among them, must not move the focus out of the edit.
        QVERIFY(edit->hasFocus());
    }

    void workPageBindsControlKeysOnceFree()
    {
        // A stored 0 means that the action has no key, unlike a missing entry, which gets the
        // default. Its edit is empty and Control+End becomes free.
        file().setValue("/t0workpara/showAllUi", 0);
        T0WorkParamWidget page;
        QCOMPARE(page.findChild<QLineEdit *>("lineEdit_hideAllUi")->text(), QString());
        auto *edit = page.findChild<QLineEdit *>("lineEdit_buy");
        focus(&page, edit);
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("Ctrl + End"));
        page.slotPushButtonSaveClicked();
        // The freed combination is now saved for the buy action as 83, and the 0 survives the save
        // instead of turning back into the default.
        QCOMPARE(file().value("/t0workpara/buyDirection").toInt(), 83);
        QCOMPARE(file().value("/t0workpara/showAllUi").toInt(), 0);
    }

    void workPageReloadDropsUnsavedKeys()
    {
        T0WorkParamWidget page;
        auto *edit = page.findChild<QLineEdit *>("lineEdit_buy");
        focus(&page, edit);
        QTest::keyClick(edit, Qt::Key_F7);
        QCOMPARE(edit->text(), QStringLiteral("F7"));
        page.reloadParams();
        QCOMPARE(edit->text(), QStringLiteral("F1"));
        // Saving after the reload shows that the binding itself was dropped and not just its text:
        // 1 is written, not 7.
        page.slotPushButtonSaveClicked();
        QCOMPARE(file().value("/t0workpara/buyDirection").toInt(), 1);
    }

    // An item has four fields joined by yxt and ends with two underscores: row and column, code
    // with market, quantity, and b for buy or s for sell. So 0:4yxt600036.101yxt200yxts is a sell
    // of 200 in row 0, column 4. An item with another field count or side is left out.
    void storedTableValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("items");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one buy and one sell") << "0:0yxt600000.101yxt300yxtb__0:4yxt600036.101yxt200yxts__" << 2;
        QTest::newRow("three fields are dropped") << "0:0yxt600000.101yxtb__" << 0;
        QTest::newRow("an unknown side is dropped") << "0:0yxt600000.101yxt300yxtx__" << 0;
        QTest::newRow("five fields are dropped") << "0:0yxt600000.101yxt300yxtbyxtb__" << 0;
        QTest::newRow("no trailing separator still counts") << "0:0yxt600000.101yxt300yxtb" << 1;
    }
    void storedTableValues()
    {
        QFETCH(QString, value);
        QFETCH(int, items);
        // The parser is static, so it is checked without a page or a config file.
        QCOMPARE(T0SettingPage::parseItems(value).size(), items);
    }

    void defaultsTablePacksAndChecksCodes()
    {
        // A buy item saved from row 5 is the first buy item: it shows in row 0.
        file().setValue("/t0para/securityBSInfo", "5:0yxt600000.101yxt300yxtb__");
        T0ParamWidget page;
        QTableWidget *table = page.settingTable();
        QCOMPARE(table->rowCount(), 1);
        // Looks the edit up on each call, so no pointer is kept across the save, which refills the
        // table. Columns 0 and 2 hold the buy code and quantity, 4 and 6 those of the sell side.
        auto cell = [table](int row, int column) { return qobject_cast<QLineEdit *>(table->cellWidget(row, column)); };
        QCOMPARE(cell(0, 0)->text(), QStringLiteral("浦发银行-101"));
        QCOMPARE(cell(0, 2)->text(), QStringLiteral("300"));

        page.onAddSettingRow();
        page.onAddSettingRow();
        // onSecurityCodeChange() puts the code into the cell that has the focus, so the cell is
        // focused before each call.
        focus(&page, cell(1, 0));
        page.onSecurityCodeChange("600000.101");
        QCOMPARE(cell(1, 0)->text(), QString()); // already in the buy column
        focus(&page, cell(1, 4));
        // Duplicates are checked per side: the code refused in the buy column is accepted in the
        // sell column.
        page.onSecurityCodeChange("600000.101");
        QCOMPARE(cell(1, 4)->text(), QStringLiteral("浦发银行-101"));
        cell(1, 6)->setText("100");
        // Typed but not picked: dropped on save.
        focus(&page, cell(2, 0));
        QTest::keyClicks(cell(2, 0), "600036");
        cell(2, 2)->setText("50");

        // Row 2 has a quantity but no picked security, so it is not written. The sell item is
        // stored with the row it had at the time of saving, 1:4, and moves to row 0 only in the
        // refilled table.
        page.on_pushButton_save_clicked();
        QCOMPARE(file().value("/t0para/securityBSInfo").toString(),
            QStringLiteral("0:0yxt600000.101yxt300yxtb__1:4yxt600000.101yxt100yxts__"));
        // The sell item moved up to row 0; row 2 was emptied by the refill.
        QCOMPARE(cell(0, 4)->text(), QStringLiteral("浦发银行-101"));
        QCOMPARE(cell(2, 0)->text(), QString());
    }

    void aHundredRowsAtMost()
    {
        T0WorkParamWidget page;
        // The table starts empty because nothing is stored, so the 101st call is the one that must
        // add no row.
        for (int i = 0; i < 101; ++i)
            page.onAddSettingRow();
        QCOMPARE(page.settingTable()->rowCount(), 100);
    }
};

// Creates the QApplication that the widgets and the focus handling need.
QTEST_MAIN(tst_T0Params)
#include "tst_t0params.moc"
