// The order parameter panel: offer lists per market and type with the fallback to 指定价, the over-price row and
// its decimal truncation, modes and heights, the code editor's keys and first click, the single-account setting.

#include "MultiacctdeskFixture.h"

#include <AlgoTaskParamWidget.h>
#include <entry/ParamSettingWidget1.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace multiacctdesk;

namespace {

// Returns the stored record for an id such as "600000.101". The struct is cleared first, so
// whatever the lookup does not fill in reaches the panel as zeros and not as leftover stack bytes.
TSMdcSecurityInfoField infoOf(const QString &id)
{
    TSMdcSecurityInfoField info;
    std::memset(&info, 0, sizeof info);
    VexBusinessData::GetInstance()->GetSecurityInfoByID(id, info);
    return info;
}

// Finds the combo box by its object name. These names are a contract between the panel and the
// tests: after a rename findChild returns null, and the helpers here dereference it unchecked.
QComboBox *offers(ParamSettingWidget1 &panel)
{
    return panel.findChild<QComboBox *>("comboBox_commonOrderType");
}

// Reads the offer codes from the item data in display order, so a comparison checks both which
// offers are present and how they are sorted.
QList<int> codes(ParamSettingWidget1 &panel)
{
    QList<int> list;
    for (int i = 0; i < offers(panel)->count(); ++i)
        list << offers(panel)->itemData(i).toInt();
    return list;
}

} // namespace

// Each test builds its own panel, feeds it a security through infoOf() and then reads child
// widgets and signal spies. What the tests share is the process-wide security store and the
// settings file, both prepared once in initTestCase(). A test that changes the settings therefore
// has to restore them for those that follow.
class tst_MultiParamSettingWidget1 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The path is redirected before any panel exists, because singleModeSetting() writes to
        // and removes from whatever file ClientConfig names.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        VexBusinessData::GetInstance()->ClearAll();
        // A stock (type 2) on market 103, needed by the offerLists row which shows that the type
        // alone does not bring market offers.
        matest::addSecurities({ matest::security("430047", 103, 2, "北交所股") });
    }

    void freshPanel();
    void offerLists_data();
    void offerLists();
    void marketChangeFallsBackToLimit_data();
    void marketChangeFallsBackToLimit();
    void overPriceRowAndHeights();
    void overPriceIsCutOnItsDecimals_data();
    void overPriceIsCutOnItsDecimals();
    void codeEditorKeys_data();
    void codeEditorKeys();
    void firstClickKeepsTheSelection();
    void singleModeSetting_data();
    void singleModeSetting();
    void modesAndHeights();
};

void tst_MultiParamSettingWidget1::freshPanel()
{
    ParamSettingWidget1 panel;
    // Before any security is set the panel already offers the three codes that all markets share.
    QCOMPARE(codes(panel), (QList<int> { 2, 25, 12 }));
    QCOMPARE(offers(panel)->itemText(1), QStringLiteral("昨收价"));
    QCOMPARE(panel.offerType(), 2);
    QCOMPARE(panel.findChild<QLineEdit *>("lineEdit_commonOverPrice")->text(), QStringLiteral("0.000"));
    // The panel is never shown in this test, so isVisible() would be false for every child;
    // isHidden() tells whether the row itself was hidden.
    QVERIFY(panel.findChild<QLineEdit *>("lineEdit_commonOverPrice")->isHidden());
    QCOMPARE(panel.height(), 85);
    QCOMPARE(panel.modeType(), 1);
}

void tst_MultiParamSettingWidget1::offerLists_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<QList<int>>("expected");
    // The texts line up with the codes from the fourth on: for Shanghai the first text belongs to
    // code 11 and the last to code 9. An empty list means that only the codes are checked for that
    // row.
    QTest::addColumn<QStringList>("texts"); // of the market offers
    const QList<int> basic { 2, 25, 12 };
    QTest::newRow("Shanghai stock: seven")
        << "600000.101" << QList<int> { 2, 25, 12, 11, 10, 8, 9 }
        << QStringList { "对手方最优价格", "本方最优价格", "最优五档即时成交剩余撤销", "最优五档即时成交剩余限价" };
    QTest::newRow("Shanghai fund: seven") << "510300.101" << QList<int> { 2, 25, 12, 11, 10, 8, 9 } << QStringList {};
    QTest::newRow("Shenzhen fund: eight, 5 after 6")
        << "159915.102" << QList<int> { 2, 25, 12, 3, 4, 6, 5, 7 }
        << QStringList { "对手方最优价格", "本方最优价格", "最优五档即时成交剩余撤销", "即时成交剩余转撤销",
               "全额成交或撤销" };
    QTest::newRow("Shenzhen stock: eight") << "000001.102" << QList<int> { 2, 25, 12, 3, 4, 6, 5, 7 } << QStringList {};
    QTest::newRow("Shanghai bond: three") << "019666.101" << basic << QStringList {};
    QTest::newRow("index: three") << "000300.101" << basic << QStringList {};
    QTest::newRow("stock of another market: three") << "430047.103" << basic << QStringList {};
    QTest::newRow("unknown security: three") << "999999.101" << basic << QStringList {};
}

void tst_MultiParamSettingWidget1::offerLists()
{
    QFETCH(QString, security);
    QFETCH(QList<int>, expected);
    QFETCH(QStringList, texts);
    ParamSettingWidget1 panel;
    panel.setSecurityInfo(infoOf(security));
    QCOMPARE(codes(panel), expected);
    QCOMPARE(offers(panel)->itemText(0), QStringLiteral("指定价"));
    // The three common offers occupy indexes 0 to 2, so the first market text is expected at index
    // 3.
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(offers(panel)->itemText(3 + i), texts.at(i));
}

void tst_MultiParamSettingWidget1::marketChangeFallsBackToLimit_data()
{
    QTest::addColumn<QString>("next");
    // The two targets differ in a way that matters: the Shenzhen list also has an item at index 3,
    // but with code 3, while the bond list ends at index 2. The fallback thus has to go by offer
    // code and not by position.
    QTest::newRow("Shanghai best price to a Shenzhen stock") << "000001.102";
    QTest::newRow("Shanghai best price to a Shanghai bond") << "019666.101";
}

void tst_MultiParamSettingWidget1::marketChangeFallsBackToLimit()
{
    QFETCH(QString, next);
    ParamSettingWidget1 panel;
    panel.setSecurityInfo(infoOf("600000.101"));
    // The spy starts after the first security is set, so it counts just two signals: the pick of
    // code 11 and the fallback to code 2.
    QSignalSpy offer(&panel, &ParamSettingWidget1::sigCommonOfferTypeChange);
    offers(panel)->setCurrentIndex(3);
    QCOMPARE(panel.offerType(), 11);
    panel.setSecurityInfo(infoOf(next));
    QCOMPARE(panel.offerType(), 2);
    QCOMPARE(offers(panel)->currentIndex(), 0);
    QCOMPARE(offer.size(), 2);
    QCOMPARE(offer.last().first().toInt(), 2);
}

void tst_MultiParamSettingWidget1::overPriceRowAndHeights()
{
    ParamSettingWidget1 panel;
    // The panel has to be on screen, since isVisible() on the edit is false as long as its window
    // is hidden.
    panel.show();
    panel.setSecurityInfo(infoOf("600000.101"));
    QSignalSpy offer(&panel, &ParamSettingWidget1::sigCommonOfferTypeChange);
    QSignalSpy over(&panel, &ParamSettingWidget1::sigCommonOverPriceChange);
    auto *edit = panel.findChild<QLineEdit *>("lineEdit_commonOverPrice");
    for (int index : { 1, 2 }) {
        offers(panel)->setCurrentIndex(index);
        QCOMPARE(offer.last().first().toInt(), index == 1 ? 25 : 12);
        QVERIFY(edit->isVisible());
        // The over-price row adds 25 to the base height of 85, and switching between the two
        // offers that use it keeps the height at 110.
        QCOMPARE(panel.height(), 110);
    }
    edit->setText("0.05");
    // setText() does not emit editingFinished, so the end of typing is signalled by hand; the
    // panel passes the value on from there.
    emit edit->editingFinished();
    QCOMPARE(over.size(), 1);
    QCOMPARE(over.last().first().toDouble(), 0.05);

    // The same offer type again says nothing.
    const int said = offer.size();
    // The loop ended on index 2, which is code 12, so this call changes nothing and must stay
    // silent.
    panel.setOfferType(12);
    QCOMPARE(offer.size(), said);

    offers(panel)->setCurrentIndex(3);
    QCOMPARE(offer.last().first().toInt(), 11);
    QVERIFY(!edit->isVisible());
    // The over-price reads 0 once a market offer is chosen, even though 0.05 was entered before. A
    // leftover value would otherwise be added to a price that has no such row on screen.
    QCOMPARE(panel.overPrice(), 0.0);
    QCOMPARE(panel.height(), 85);
    // An index that names no item is 指定价.
    panel.slotOfferTypeChanged(-1);
    QCOMPARE(panel.offerType(), 2);
}

void tst_MultiParamSettingWidget1::overPriceIsCutOnItsDecimals_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("offerType");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("emitted");
    // The third decimal is dropped when a fund with three decimals gives way to a stock with two:
    // 0.125 becomes 0.12.
    QTest::newRow("昨收价, fund 0.125, then a stock: 0.12") << "510300.101" << 25 << "0.125"
                                                            << "600000.101"
                                                            << "0.12" << 0.12;
    // Cutting has to work on the decimal text. As a double, 0.29 * 100 is slightly below 29, so
    // truncating the product gives 28 and would turn 0.29 into 0.28.
    QTest::newRow("最新价, stock 0.29 stays 0.29 (the double gave 0.28)") << "600000.101" << 12 << "0.29"
                                                                          << "000001.102"
                                                                          << "0.29" << 0.29;
    QTest::newRow("fund 0.579 to a bond keeps three decimals") << "510300.101" << 12 << "0.579"
                                                               << "019666.101"
                                                               << "0.579" << 0.579;
    // Going from two decimals to three pads the text to 1.130 and leaves the value at 1.13.
    QTest::newRow("stock 1.13 to a fund") << "600000.101" << 25 << "1.13"
                                          << "159915.102"
                                          << "1.130" << 1.13;
}

void tst_MultiParamSettingWidget1::overPriceIsCutOnItsDecimals()
{
    QFETCH(QString, first);
    QFETCH(int, offerType);
    QFETCH(QString, typed);
    QFETCH(QString, next);
    QFETCH(QString, shown);
    QFETCH(double, emitted);
    ParamSettingWidget1 panel;
    // The first security decides how many decimals are in force while the text is typed; the
    // second one then triggers the cut.
    panel.setSecurityInfo(infoOf(first));
    panel.setOfferType(offerType);
    auto *edit = panel.findChild<QLineEdit *>("lineEdit_commonOverPrice");
    edit->setText(typed);
    emit edit->editingFinished();
    // Created after the typing, so the signal counted below comes from the change of security
    // alone.
    QSignalSpy over(&panel, &ParamSettingWidget1::sigCommonOverPriceChange);
    panel.setSecurityInfo(infoOf(next));
    // Codes 12 and 25 are in the list of every market, so the choice survives the change, unlike a
    // market offer.
    QCOMPARE(panel.offerType(), offerType);
    QCOMPARE(edit->text(), shown);
    // One signal is expected even where the number stays the same, as in the 0.29 and 1.13 rows.
    QCOMPARE(over.size(), 1);
    QCOMPARE(over.last().first().toDouble(), emitted);
}

void tst_MultiParamSettingWidget1::codeEditorKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("swallowed");
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << true;
    QTest::newRow("Up") << int(Qt::Key_Up) << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << true;
    QTest::newRow("a digit is typed") << int(Qt::Key_5) << false;
}

// A swallowed key is reported once through sigKeyChanged and leaves text and focus alone; any
// other key is ordinary typing and sends no signal.
void tst_MultiParamSettingWidget1::codeEditorKeys()
{
    QFETCH(int, key);
    QFETCH(bool, swallowed);
    ParamSettingWidget1 panel;
    panel.show();
    // Keyboard focus needs an active window, so the test waits for activation before it relies on
    // hasFocus().
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    panel.setSecurityCode("6000");
    auto *code = panel.findChild<QLineEdit *>("lineEdit_securityId");
    QTRY_VERIFY(code->hasFocus());
    QCOMPARE(code->selectedText(), QStringLiteral("6000"));
    // Setting the code leaves it fully selected. The cursor is moved to the end to drop that
    // selection, otherwise the digit would replace the text and give "5" instead of "60005".
    code->end(false);
    QSignalSpy keyed(&panel, &ParamSettingWidget1::sigKeyChanged);
    QTest::keyClick(code, Qt::Key(key));
    QCOMPARE(keyed.size(), swallowed ? 1 : 0);
    // Matters above all for Tab, which would normally move the focus to the next widget.
    QVERIFY(code->hasFocus());
    QCOMPARE(code->text(), swallowed ? QStringLiteral("6000") : QStringLiteral("60005"));
}

void tst_MultiParamSettingWidget1::firstClickKeepsTheSelection()
{
    ParamSettingWidget1 panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    auto *code = panel.findChild<QLineEdit *>("lineEdit_securityId");
    auto *common = panel.findChild<QPushButton *>("pushButton_common");
    panel.setSecurityCode("600000");
    // Focus has to leave the editor first, because the rule concerns the click that brings it
    // back.
    common->setFocus();
    QTRY_VERIFY(!code->hasFocus());
    // The reason is passed explicitly so that the editor sees the focus arrive by mouse, as it
    // would with a real click.
    code->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(code, Qt::LeftButton, {}, QPoint(5, code->height() / 2));
    // A line edit normally clears its selection on a press. Here the first click after gaining
    // focus keeps the whole code selected, so that typing replaces it; the second click places the
    // cursor as usual.
    QCOMPARE(code->selectedText(), QStringLiteral("600000"));
    QTest::mouseClick(code, Qt::LeftButton, {}, QPoint(5, code->height() / 2));
    QVERIFY(code->selectedText().isEmpty());
}

void tst_MultiParamSettingWidget1::singleModeSetting_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("single");
    QTest::newRow("1: checked and locked") << QVariant(1) << true;
    QTest::newRow("0: free") << QVariant(0) << false;
    // An invalid QVariant stands for a missing key, which must behave like 0.
    QTest::newRow("absent: free") << QVariant() << false;
}

void tst_MultiParamSettingWidget1::singleModeSetting()
{
    QFETCH(QVariant, value);
    QFETCH(bool, single);
    {
        // The inner block ends before the panel is built, so the QSettings destructor has written
        // the value by the time the panel reads it.
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        if (value.isValid())
            settings.setValue("Multiacctdesk/singleMode", value);
        else
            settings.remove("Multiacctdesk/singleMode");
    }
    ParamSettingWidget1 panel;
    auto *box = panel.findChild<QCheckBox *>("checkBox_singleMode");
    QCOMPARE(box->isChecked(), single);
    // The setting does more than preset the box: with 1 the user cannot untick it either.
    QCOMPARE(box->isEnabled(), !single);
    QSignalSpy mode(&panel, &ParamSettingWidget1::sigIsSingleMode);
    // A disabled check box ignores click(), so the signal can only be tested when the box is free.
    if (!single) {
        box->click();
        QCOMPARE(mode.size(), 1);
        // A ticked box is reported as 2 and not as 1, so a receiver must not compare the argument
        // with 1.
        QCOMPARE(mode.last().first().toInt(), 2);
    }
    // The desk reads the setting and never writes it.
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    // Checked after the click above, so it also shows that ticking the box leaves the key as it
    // was: present for 0, absent for the invalid value.
    QCOMPARE(settings.contains("Multiacctdesk/singleMode"), value.isValid());
    // Removes the key so that later panels start without a single-account setting.
    settings.remove("Multiacctdesk/singleMode");
}

void tst_MultiParamSettingWidget1::modesAndHeights()
{
    ParamSettingWidget1 panel;
    panel.show();
    QSignalSpy mode(&panel, &ParamSettingWidget1::sigModeTypeChanged);
    auto *algo = panel.findChild<QPushButton *>("pushButton_intelligence");
    auto *common = panel.findChild<QPushButton *>("pushButton_common");
    QTest::mouseClick(algo, Qt::LeftButton);
    QCOMPARE(mode.last().first().toInt(), 2);
    // In algo mode the height follows the embedded widget plus 55, so it has to be asked for and
    // cannot be a constant like the 85 and 110 of common mode.
    QCOMPARE(panel.height(), panel.algoWidget()->getWidgetHeight() + 55);
    QCOMPARE(panel.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
    QTest::mouseClick(common, Qt::LeftButton);
    QCOMPARE(mode.last().first().toInt(), 1);
    // Coming back restores the base height, because the offer is still 2 and its over-price row
    // stays hidden.
    QCOMPARE(panel.height(), 85);
    panel.setOfferType(25);
    QCOMPARE(panel.height(), 110);
    QVERIFY(common->isChecked());
    QVERIFY(!algo->isChecked());
    panel.setAlgoButtonVisible(false);
    // isHidden() reads the button's own state, whatever its parents show.
    QVERIFY(algo->isHidden());
}

// Real widgets need a QApplication, which this macro creates, so the tests also need a platform
// that can show and activate windows.
QTEST_MAIN(tst_MultiParamSettingWidget1)
#include "tst_multiparamsettingwidget1.moc"
