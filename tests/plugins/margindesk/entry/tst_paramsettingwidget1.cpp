// The order parameter header: offer types per market, side and security type, the over-price, modes and
// heights, the code field's keys and the single-account setting.

#include "MargindeskFixture.h"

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

#include <memory>

using namespace margindesk;

// Builds a real order header in each test, drives it through its setters, its child widgets and
// simulated input, then checks offer codes, heights, texts and signal counts. Widget state never
// carries from one test to the next, because each one makes its own header. The state they do
// share is the settings file in the temporary directory and the business data singleton, both
// prepared in initTestCase, which Qt Test runs before the other slots. Each slot ending in _data
// fills the rows for the slot of the same name, and QFETCH reads them by column name.
class tst_ParamSettingWidget1 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The lookup goes by object name, so this string must stay in step with the name the header
    // gives its combo box; findChild returns null when nothing matches.
    static QComboBox *offers(ParamSettingWidget1 &header)
    {
        return header.findChild<QComboBox *>("comboBox_commonOrderType");
    }
    // Reads the code stored behind each entry, in display order. Position and code differ: in the
    // Shanghai stock list position 2 holds code 11, so tests that pick by index rely on this
    // order.
    static QList<int> codes(ParamSettingWidget1 &header)
    {
        QList<int> list;
        for (int i = 0; i < offers(header)->count(); ++i)
            list << offers(header)->itemData(i).toInt();
        return list;
    }

private slots:
    void initTestCase()
    {
        // Comes before any header exists, since a header takes its single-account setting from
        // this file while it is being constructed.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        VexBusinessData::GetInstance()->ClearAll();
        // The first two arguments, joined by a dot, form the key given to setSecurity: 159919 and
        // 102 become "159919.102".
        mdtest::addSecurities(
            { mdtest::security("159919", 102, 3, "沪深300ETF深"), mdtest::security("900901", 101, 9, "其他") });
    }

    void freshHeader();
    void offerTypesPerSecurityAndSide_data();
    void offerTypesPerSecurityAndSide();
    void marketChangeFallsBackToLimit_data();
    void marketChangeFallsBackToLimit();
    void latestPriceShowsTheOverPrice();
    void overPriceIsCutOnItsDecimals_data();
    void overPriceIsCutOnItsDecimals();
    void sameSecurityTwiceDoesNothing();
    void codeFieldKeys_data();
    void codeFieldKeys();
    void singleModeSetting_data();
    void singleModeSetting();
    void modesAndHeights();
};

void tst_ParamSettingWidget1::freshHeader()
{
    ParamSettingWidget1 header;
    QCOMPARE(codes(header), (QList<int> { 2, 12 }));
    QCOMPARE(header.offerType(), 2);
    QCOMPARE(header.findChild<QLineEdit *>("lineEdit_commonOverPrice")->text(), QStringLiteral("0.000"));
    // isHidden is used because this header is never shown: isVisible would be false for every
    // child here and would prove nothing.
    QVERIFY(header.findChild<QLineEdit *>("lineEdit_commonOverPrice")->isHidden());
    QCOMPARE(header.height(), 85);
    QCOMPARE(header.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
    QVERIFY(header.findChild<QPushButton *>("pushButton_common")->isChecked());
    QCOMPARE(header.mode(), 1);
}

void tst_ParamSettingWidget1::offerTypesPerSecurityAndSide_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("side");
    QTest::addColumn<QList<int>>("expected");
    // Codes 2 and 12 head every expected list. The longer lists need both side 14 and a stock or
    // fund: 600000.101 offers six codes on side 14 but only these two on side 13.
    const QList<int> basic { 2, 12 };
    QTest::newRow("margin buy, Shanghai stock: six") << "600000.101" << 14 << QList<int> { 2, 12, 11, 10, 8, 9 };
    QTest::newRow("margin buy, Shanghai fund: six") << "510300.101" << 14 << QList<int> { 2, 12, 11, 10, 8, 9 };
    QTest::newRow("margin buy, Shenzhen stock: seven") << "000001.102" << 14 << QList<int> { 2, 12, 3, 4, 6, 5, 7 };
    QTest::newRow("margin buy, Shenzhen fund: seven") << "159919.102" << 14 << QList<int> { 2, 12, 3, 4, 6, 5, 7 };
    QTest::newRow("bond: two") << "019666.101" << 14 << basic;
    QTest::newRow("another security type: two") << "900901.101" << 14 << basic;
    QTest::newRow("short sell, Shanghai stock: two") << "600000.101" << 13 << basic;
    QTest::newRow("short sell, Shenzhen stock: two") << "000001.102" << 13 << basic;
}

void tst_ParamSettingWidget1::offerTypesPerSecurityAndSide()
{
    QFETCH(QString, security);
    QFETCH(int, side);
    QFETCH(QList<int>, expected);
    ParamSettingWidget1 header;
    // The side is set first, so the list checked is the one left by setSecurity with that side
    // already in place.
    header.setTradeSide(side);
    header.setSecurity(security);
    QCOMPARE(codes(header), expected);
    QCOMPARE(offers(header)->itemText(0), QStringLiteral("指定价"));
}

void tst_ParamSettingWidget1::marketChangeFallsBackToLimit_data()
{
    QTest::addColumn<QString>("next");
    QTest::newRow("Shanghai best price to a Shenzhen stock") << "000001.102";
    QTest::newRow("Shanghai best price to a Shanghai bond") << "019666.101";
}

void tst_ParamSettingWidget1::marketChangeFallsBackToLimit()
{
    QFETCH(QString, next);
    ParamSettingWidget1 header;
    header.setSecurity("600000.101");
    // The spy starts after the first security is loaded, so it counts only the choice made below
    // and the fallback.
    QSignalSpy offer(&header, &ParamSettingWidget1::sigCommonOfferTypeChange);
    // No side was set, so this also relies on a new header offering the long list; position 2 is
    // then code 11, which neither following security offers.
    offers(header)->setCurrentIndex(2);
    QCOMPARE(header.offerType(), 11);
    header.setSecurity(next);
    QCOMPARE(header.offerType(), 2);
    QCOMPARE(offers(header)->currentIndex(), 0);
    // One signal for choosing 11 and one for the fallback to 2, so listeners learn of the forced
    // change too.
    QCOMPARE(offer.size(), 2);
    QCOMPARE(offer.last().first().toInt(), 2);
}

void tst_ParamSettingWidget1::latestPriceShowsTheOverPrice()
{
    ParamSettingWidget1 header;
    // A child reports isVisible only once its window is shown, so the visibility checks below
    // depend on this.
    header.show();
    header.setSecurity("600000.101");
    QSignalSpy offer(&header, &ParamSettingWidget1::sigCommonOfferTypeChange);
    QSignalSpy over(&header, &ParamSettingWidget1::sigCommonOverPriceChange);
    auto *edit = header.findChild<QLineEdit *>("lineEdit_commonOverPrice");
    offers(header)->setCurrentIndex(1);
    QCOMPARE(offer.size(), 1);
    QCOMPARE(offer.last().first().toInt(), 12);
    QVERIFY(edit->isVisible());
    QCOMPARE(header.height(), 110);
    edit->setText("0.05");
    // setText does not emit editingFinished, which normally follows Enter or loss of focus, so the
    // test emits it by hand.
    emit edit->editingFinished();
    QCOMPARE(over.size(), 1);
    QCOMPARE(over.last().first().toDouble(), 0.05);

    // Choosing the same entry again says nothing.
    header.setOfferType(12);
    QCOMPARE(offer.size(), 1);

    offers(header)->setCurrentIndex(3);
    QCOMPARE(offer.last().first().toInt(), 10);
    QVERIFY(!edit->isVisible());
    // The 0.05 entered earlier no longer counts once the field is hidden, and the unchanged spy
    // count shows that no price signal announces this.
    QCOMPARE(header.overPrice(), 0.0);
    QCOMPARE(header.height(), 85);
    QCOMPARE(over.size(), 1);
}

void tst_ParamSettingWidget1::overPriceIsCutOnItsDecimals_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("emitted");
    // Cut, not rounded: 0.125 rounded to two decimals could give 0.13, while cutting gives 0.12.
    QTest::newRow("fund 0.125, then a stock: cut to 0.12") << "510300.101"
                                                           << "0.125"
                                                           << "600000.101"
                                                           << "0.12" << 0.12;
    // In binary floating point 0.29 * 100 falls just below 29, so cutting that product to a whole
    // number would give 28, hence 0.28.
    QTest::newRow("stock 0.29 stays 0.29 (the double made 0.28)") << "600000.101"
                                                                  << "0.29"
                                                                  << "000001.102"
                                                                  << "0.29" << 0.29;
    QTest::newRow("fund 0.579 to a bond keeps three decimals") << "510300.101"
                                                               << "0.579"
                                                               << "019666.101"
                                                               << "0.579" << 0.579;
}

void tst_ParamSettingWidget1::overPriceIsCutOnItsDecimals()
{
    QFETCH(QString, first);
    QFETCH(QString, typed);
    QFETCH(QString, next);
    QFETCH(QString, shown);
    QFETCH(double, emitted);
    ParamSettingWidget1 header;
    header.setSecurity(first);
    header.setOfferType(12);
    auto *edit = header.findChild<QLineEdit *>("lineEdit_commonOverPrice");
    edit->setText(typed);
    emit edit->editingFinished();
    // Created after the typed value was committed, so the single signal expected below comes from
    // the change of security. It is sent even in the rows where the value stays the same.
    QSignalSpy over(&header, &ParamSettingWidget1::sigCommonOverPriceChange);
    header.setSecurity(next);
    // Code 12 is in every list, so unlike code 11 it survives the change of security.
    QCOMPARE(header.offerType(), 12);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(over.size(), 1);
    QCOMPARE(over.last().first().toDouble(), emitted);
    QCOMPARE(ParamSettingWidget1::truncateDecimals(0.29, 2), 0.29);
    QCOMPARE(ParamSettingWidget1::truncateDecimals(1.999, 2), 1.99);
}

void tst_ParamSettingWidget1::sameSecurityTwiceDoesNothing()
{
    ParamSettingWidget1 second;
    second.setSecurity("601112.101"); // unknown: remembered, nothing else
    QCOMPARE(codes(second).size(), 2);
    mdtest::addSecurities({ mdtest::security("159919", 102, 3, "沪深300ETF深"),
        mdtest::security("900901", 101, 9, "其他"), mdtest::security("601112", 101, 2, "后") });
    // The security now exists, but the key equals the remembered one, so the list stays at two
    // entries.
    second.setSecurity("601112.101");
    QCOMPARE(codes(second).size(), 2);
}

void tst_ParamSettingWidget1::codeFieldKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("swallowed");
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Tab stays") << int(Qt::Key_Tab) << true;
    QTest::newRow("Up") << int(Qt::Key_Up) << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << true;
    QTest::newRow("a digit is typed") << int(Qt::Key_5) << false;
}

void tst_ParamSettingWidget1::codeFieldKeys()
{
    QFETCH(int, key);
    QFETCH(bool, swallowed);
    ParamSettingWidget1 header;
    header.show();
    // A field gets keyboard focus only in an active window, and focus may arrive through the event
    // loop, hence the retrying check further down.
    QVERIFY(QTest::qWaitForWindowActive(&header, vextest::waitBound()));
    header.setSecurityCode("6000");
    header.focusSecurityCode();
    auto *code = header.findChild<QLineEdit *>("lineEdit_securityId");
    QTRY_VERIFY(code->hasFocus());
    // Puts the cursor at the end with nothing selected, so the digit is appended and gives "60005"
    // instead of replacing a selection.
    code->end(false);
    QSignalSpy keyed(&header, &ParamSettingWidget1::sigKeyChanged);
    QTest::keyClick(code, Qt::Key(key));
    QCOMPARE(keyed.size(), swallowed ? 1 : 0);
    // Matters most for Tab, which would normally move focus to the next widget.
    QCOMPARE(code->hasFocus(), true);
    QCOMPARE(code->text(), swallowed ? QStringLiteral("6000") : QStringLiteral("60005"));
}

void tst_ParamSettingWidget1::singleModeSetting_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("single");
    QTest::newRow("1: checked and locked") << QVariant(1) << true;
    QTest::newRow("0: free") << QVariant(0) << false;
    // An invalid QVariant stands for a missing key, which the test creates by removing the entry.
    QTest::newRow("absent: free") << QVariant() << false;
}

void tst_ParamSettingWidget1::singleModeSetting()
{
    QFETCH(QVariant, value);
    QFETCH(bool, single);
    {
        // The enclosing block destroys this object, which writes its changes out, before the
        // header reads the setting.
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        if (value.isValid())
            settings.setValue("Margindesk/singleMode", value);
        else
            settings.remove("Margindesk/singleMode");
    }
    ParamSettingWidget1 header;
    auto *box = header.findChild<QCheckBox *>("checkBox_singleMode");
    QCOMPARE(box->isChecked(), single);
    QCOMPARE(box->isEnabled(), !single);
    QSignalSpy mode(&header, &ParamSettingWidget1::sigIsSingleMode);
    // A disabled box ignores click(), so only the free rows can check the signal.
    if (!single) {
        box->click();
        QCOMPARE(mode.size(), 1);
        QCOMPARE(mode.last().first().toInt(), 2);
    }
    // Removes the key so that headers built by later tests start with the setting absent.
    QSettings(ClientConfig::filePath(), QSettings::IniFormat).remove("Margindesk/singleMode");
}

void tst_ParamSettingWidget1::modesAndHeights()
{
    ParamSettingWidget1 header;
    header.show();
    QSignalSpy mode(&header, &ParamSettingWidget1::sigModeTypeChanged);
    auto *algo = header.findChild<QPushButton *>("pushButton_intelligence");
    auto *common = header.findChild<QPushButton *>("pushButton_common");
    QTest::mouseClick(algo, Qt::LeftButton);
    QCOMPARE(mode.last().first().toInt(), 2);
    // On this page the height follows the algo widget plus a fixed 55, not the 85 or 110 of the
    // common page.
    QCOMPARE(header.height(), header.algoWidget()->getWidgetHeight() + 55);
    QCOMPARE(header.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 1);
    QTest::mouseClick(algo, Qt::LeftButton);
    // Clicking the mode already chosen signals again, unlike choosing the same offer type twice.
    QCOMPARE(mode.size(), 2);
    QTest::mouseClick(common, Qt::LeftButton);
    QCOMPARE(mode.last().first().toInt(), 1);
    QCOMPARE(header.height(), 85);
    // The common page grows by 25, from 85 to 110, to make room for the over-price field.
    header.setOfferType(12);
    QCOMPARE(header.height(), 110);
    QVERIFY(common->isChecked());
    QVERIFY(!algo->isChecked());
}

QTEST_MAIN(tst_ParamSettingWidget1)
#include "tst_paramsettingwidget1.moc"
