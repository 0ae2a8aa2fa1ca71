/*
 * Tests the widget that offers the algorithms shared by a list of accounts and builds an editor
 * row for each parameter of the chosen one. The definitions live in the VexBusinessData singleton,
 * which all tests share. The widget reads them, builds its rows from their JSON and returns the
 * current values as one text, with && between name and value and || between parameters. Order
 * matters: the retry test is the first slot because it needs an empty store.
 */
#include "AlgoTaskParamWidget.h"

#include "CommonFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTimeEdit>
#include <QtTest>

using fixtures::algoDef;

namespace {

// The two times feed the widget's start and end time and get no row of their own, so these four
// entries give two extra rows.
const QByteArray kTwapParams = R"([
    {"paramName":"PartRate","paramText":"参与率","parametersType":"Number","paramValue":"0.1"},
    {"paramName":"MinAmount","paramText":"最小金额数量","parametersType":"Number","paramValue":"100"},
    {"paramName":"timeStart","parametersType":"Time","paramValue":"09:30:00"},
    {"paramName":"timeEnd","parametersType":"Time","paramValue":"16:30:00"}])";

// Besides a plain flag, the entries hold an option code with a separator in it, a number given as
// a JSON number, a value holding both separators, an option range that is an object instead of an
// array, a time that is neither start nor end, and an unknown type.
const QByteArray kMixedParams = R"([
    {"paramName":"Aggr","paramText":"激进","parametersType":"Option","paramValue":"2",
     "paramRange":[{"optionCode":"1","optionDesc":"low"},{"optionCode":"2","optionDesc":"high"},
                   {"optionCode":"3&&x","optionDesc":"broken"}]},
    {"paramName":"Limit","paramText":"限价","parametersType":"Bool","paramValue":"true"},
    {"paramName":"NumAsJson","paramText":"数","parametersType":"Number","paramValue":5},
    {"paramName":"Odd","paramText":"x","parametersType":"Number","paramValue":"1||Evil&&2"},
    {"paramName":"Opt2","parametersType":"Option","paramRange":{"optionCode":"1"}},
    {"paramName":"Until","parametersType":"Time","paramValue":"14:00:00"},
    {"paramName":"Zeta","paramText":"z","parametersType":"Color","paramValue":"red"}])";

// Returns null when no label has this text, when the label is the last item of its layout, and
// when the item behind it is not a widget. The text must match exactly, including a line break put
// in for long labels.
QWidget *editorFor(AlgoTaskParamWidget &widget, const QString &labelText)
{
    for (QLabel *label : widget.findChildren<QLabel *>()) {
        if (label->text() != labelText)
            continue;
        QWidget *row = label->parentWidget();
        // The editor follows its label in the same row layout.
        for (QLayout *layout : row->findChildren<QLayout *>()) {
            // indexOf gives -1 for a layout that does not hold the label, so the search goes on to
            // the next layout.
            const int at = layout->indexOf(label);
            if (at >= 0)
                return at + 1 < layout->count() ? layout->itemAt(at + 1)->widget() : nullptr;
        }
    }
    return nullptr;
}

} // namespace

class tst_AlgoTaskParamWidget : public QObject
{
    Q_OBJECT

    void storeDefinitions();

private slots:
    void retriesUntilDefinitionsArriveThenStops();
    void init();
    void offersOnlyAlgorithmsCommonToEveryAccount_data();
    void offersOnlyAlgorithmsCommonToEveryAccount();
    void buildsRowsTimesHeightAndParamText();
    void editorsOfEachTypeAndHostileValues();
    void switchingBackRestoresTheLastValues();
    void badParameterJsonLeavesNoRows();
    void keepsTheChosenAlgorithmWhenStillOffered();
};

// QtTest calls this before each test function and again before each data row.
void tst_AlgoTaskParamWidget::init()
{
    // The retry test needs the store still empty; every later test gets the definitions.
    if (qstrcmp(QTest::currentTestFunction(), "retriesUntilDefinitionsArriveThenStops") != 0)
        storeDefinitions();
}

void tst_AlgoTaskParamWidget::storeDefinitions()
{
    // Account 1001 has TWAP and VWAP, 1002 has TWAP, and 1003 has POV with a parameter text that
    // is not valid JSON. The same four are added again for every test, and the lists below still
    // expect each code once.
    VexBusinessData::GetInstance()->AddAlgoInfo({ algoDef("TWAP", "1001", kTwapParams),
        algoDef("VWAP", "1001", kMixedParams), algoDef("TWAP", "1002", kTwapParams), algoDef("POV", "1003", "[") });
}

void tst_AlgoTaskParamWidget::offersOnlyAlgorithmsCommonToEveryAccount_data()
{
    QTest::addColumn<QStringList>("accounts");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("one account offers all of its codes") << QStringList { "1001" } << QStringList { "TWAP", "VWAP" };
    QTest::newRow("two accounts offer the common code") << QStringList { "1001", "1002" } << QStringList { "TWAP" };
    // The offer is an intersection, so one account without definitions removes the codes of 1001
    // as well.
    QTest::newRow("account without definitions") << QStringList { "1001", "9999" } << QStringList();
    QTest::newRow("no accounts") << QStringList() << QStringList();
}

void tst_AlgoTaskParamWidget::offersOnlyAlgorithmsCommonToEveryAccount()
{
    QFETCH(QStringList, accounts);
    QFETCH(QStringList, offered);

    AlgoTaskParamWidget widget;
    // Fills the widget first, so that the empty cases check that old content is cleared and not
    // merely that a new widget is empty.
    widget.setFundAccountList({ "1001" });
    QSignalSpy heights(&widget, &AlgoTaskParamWidget::sigWidgetHeightChanged);
    widget.setFundAccountList(accounts);

    auto *combo = widget.findChild<QComboBox *>("comboBox_algoName");
    QVERIFY(combo);
    QStringList codes;
    for (int i = 0; i < combo->count(); ++i)
        codes << combo->itemData(i).toString();
    QCOMPARE(codes, offered);
    if (offered.isEmpty()) {
        QCOMPARE(widget.getAlgoCode(), QString());
        QCOMPARE(widget.getAlgoName(), QString());
        QCOMPARE(widget.getWidgetHeight(), 96);
        QCOMPARE(widget.getExtraItemSize(), 0);
        QCOMPARE(widget.getAlgoStartTime(), QString("00:00:00"));
        QCOMPARE(widget.getParamText(), QString());
        // TWAP had the widget at 96 + 36 + 30 = 162, so falling back to 96 must be signalled;
        // last() needs at least one entry.
        QCOMPARE(heights.last().at(0).toInt(), 96);
    } else {
        QCOMPARE(combo->itemText(0), offered.first() + " agent");
        QCOMPARE(widget.getAlgoCode(), offered.first());
    }
}

void tst_AlgoTaskParamWidget::buildsRowsTimesHeightAndParamText()
{
    AlgoTaskParamWidget widget;
    QSignalSpy rows(&widget, &AlgoTaskParamWidget::sigExtraItemSizeChanged);
    QSignalSpy heights(&widget, &AlgoTaskParamWidget::sigWidgetHeightChanged);
    widget.setFundAccountList({ "1001", "1002" });

    QCOMPARE(widget.getAlgoCode(), QString("TWAP"));
    // One definition carries several texts: the code TWAP, the agent code AGTWAP, the name "desc
    // TWAP" and the combo entry "TWAP agent".
    QCOMPARE(widget.getAlgoAgentCode(), QString("AGTWAP"));
    QCOMPARE(widget.getAlgoName(), QString("desc TWAP"));
    QCOMPARE(widget.getAlgoStartTime(), QString("09:30:00"));
    QCOMPARE(widget.getAlgoEndTime(), QString("16:30:00"));
    QCOMPARE(widget.getExtraItemSize(), 2);
    // "最小金额数量" has six characters: split 3 + 3 over two lines, 36 pixels; "参与率" stays at 30.
    QCOMPARE(widget.getWidgetHeight(), 96 + 36 + 30);
    QCOMPARE(rows.last().at(0).toInt(), 2);
    QCOMPARE(heights.last().at(0).toInt(), 96 + 36 + 30);
    QVERIFY(editorFor(widget, "最小金\n额数量"));
    // Parameters are ordered by name: MinAmount comes first although the JSON lists PartRate
    // first.
    QCOMPARE(widget.getParamText(), QString("MinAmount&&100||PartRate&&0.1"));

    auto *rate = qobject_cast<QLineEdit *>(editorFor(widget, "参与率"));
    QVERIFY(rate);
    rate->clear();
    // The edit refuses the characters of both separators, so typed text cannot break the joined
    // parameter text apart.
    QTest::keyClicks(rate, "0.25&&x||y");
    QCOMPARE(rate->text(), QString("0.25"));
    QCOMPARE(widget.getParamText(), QString("MinAmount&&100||PartRate&&0.25"));
}

void tst_AlgoTaskParamWidget::editorsOfEachTypeAndHostileValues()
{
    AlgoTaskParamWidget widget;
    widget.setFundAccountList({ "1001" });
    auto *combo = widget.findChild<QComboBox *>("comboBox_algoName");
    combo->setCurrentIndex(combo->findData("VWAP"));
    QCOMPARE(widget.getAlgoCode(), QString("VWAP"));
    // All seven entries count, including the unknown type and the time named Until, since that is
    // not the start or end time.
    QCOMPARE(widget.getExtraItemSize(), 7);

    auto *option = qobject_cast<QComboBox *>(editorFor(widget, "激进"));
    QVERIFY(option);
    // The code holding a separator is not offered.
    QCOMPARE(option->count(), 2);
    // The definition's value "2" selects the matching code and not the first entry.
    QCOMPARE(option->currentData().toString(), QString("2"));
    auto *flag = qobject_cast<QCheckBox *>(editorFor(widget, "限价"));
    QVERIFY(flag && flag->isChecked());
    auto *number = qobject_cast<QLineEdit *>(editorFor(widget, "数"));
    // A value that is not a JSON string is not converted: the 5 leaves the edit empty.
    QVERIFY(number && number->text().isEmpty());
    auto *odd = qobject_cast<QLineEdit *>(editorFor(widget, "x"));
    // A value holding separators is dropped as a whole; it is not cut down to the leading 1.
    QVERIFY(odd && odd->text().isEmpty());
    QVERIFY(editorFor(widget, "z") == nullptr);

    // A parameter without a usable value keeps its name with nothing behind the &&, and a flag
    // given as "true" is written as 1.
    QCOMPARE(widget.getParamText(), QString("Aggr&&2||Limit&&1||NumAsJson&&||Odd&&||Opt2&&||Until&&14:00:00||Zeta&&"));
    flag->setChecked(false);
    QVERIFY(widget.getParamText().contains("Limit&&0"));
}

// One widget remembers the values for each algorithm, including the begin time, which lies outside
// the parameter rows. Editors are looked up again after each switch because the rows belong to the
// algorithm shown at that moment.
void tst_AlgoTaskParamWidget::switchingBackRestoresTheLastValues()
{
    AlgoTaskParamWidget widget;
    widget.setFundAccountList({ "1001" });
    auto *combo = widget.findChild<QComboBox *>("comboBox_algoName");
    QCOMPARE(widget.getAlgoCode(), QString("TWAP"));

    auto *rate = qobject_cast<QLineEdit *>(editorFor(widget, "参与率"));
    rate->setText("0.3");
    widget.findChild<QTimeEdit *>("timeEdit_beginTime")->setTime(QTime(10, 0, 0));

    combo->setCurrentIndex(combo->findData("VWAP"));
    auto *option = qobject_cast<QComboBox *>(editorFor(widget, "激进"));
    option->setCurrentIndex(option->findData("1"));
    qobject_cast<QCheckBox *>(editorFor(widget, "限价"))->setChecked(false);

    combo->setCurrentIndex(combo->findData("TWAP"));
    QCOMPARE(widget.getParamText(), QString("MinAmount&&100||PartRate&&0.3"));
    QCOMPARE(widget.getAlgoStartTime(), QString("10:00:00"));

    combo->setCurrentIndex(combo->findData("VWAP"));
    // Only the two changed parameters are compared; the test above covers the full text.
    QVERIFY(widget.getParamText().startsWith("Aggr&&1||Limit&&0||"));
}

void tst_AlgoTaskParamWidget::badParameterJsonLeavesNoRows()
{
    AlgoTaskParamWidget widget;
    widget.setFundAccountList({ "1001" });
    const int height = widget.getWidgetHeight();
    QSignalSpy heights(&widget, &AlgoTaskParamWidget::sigWidgetHeightChanged);
    widget.setFundAccountList({ "1003" });
    QCOMPARE(widget.getAlgoCode(), QString("POV"));
    QCOMPARE(widget.getExtraItemSize(), 0);
    QCOMPARE(widget.getParamText(), QString());
    // The rows go, but the height of the previous algorithm stays and no signal is sent. An empty
    // offer behaves differently and falls back to 96.
    QCOMPARE(widget.getWidgetHeight(), height);
    QCOMPARE(heights.count(), 0);
}

void tst_AlgoTaskParamWidget::retriesUntilDefinitionsArriveThenStops()
{
    // Runs first: the store holds no definitions yet.
    AlgoTaskParamWidget tooLate;
    tooLate.setFundAccountList({ "1001" });
    // With nothing in the store, the widget starts a timer to ask again instead of giving up at
    // once.
    QVERIFY(tooLate.readAlgoInfoTimer && tooLate.readAlgoInfoTimer->isActive());
    tooLate.setRetryInterval(1);
    QTRY_VERIFY(!tooLate.readAlgoInfoTimer->isActive());
    // The counter runs down, and at 0 the timer stops for good.
    QCOMPARE(tooLate.readAlgoInfoTries, 0);

    AlgoTaskParamWidget waiting;
    waiting.setFundAccountList({ "1001" });
    waiting.setRetryInterval(5);
    // Waits until the counter is below 9, so that the definitions are stored while retries are
    // under way.
    QTRY_VERIFY(waiting.readAlgoInfoTries < 9);
    QCOMPARE(waiting.getAlgoCode(), QString());
    storeDefinitions();
    QTRY_COMPARE(waiting.getAlgoCode(), QString("TWAP"));
    QVERIFY(!waiting.readAlgoInfoTimer->isActive());
    // Tries left over show that the timer stopped because the definitions were found and not
    // because the retries ran out.
    QVERIFY(waiting.readAlgoInfoTries > 0);

    // The widget whose retries ran out never sees them.
    QCOMPARE(tooLate.getAlgoCode(), QString());
    QCOMPARE(tooLate.findChild<QComboBox *>("comboBox_algoName")->count(), 0);
}

void tst_AlgoTaskParamWidget::keepsTheChosenAlgorithmWhenStillOffered()
{
    AlgoTaskParamWidget widget;
    widget.setFundAccountList({ "1001" });
    auto *combo = widget.findChild<QComboBox *>("comboBox_algoName");
    combo->setCurrentIndex(combo->findData("VWAP"));
    // A repeated account does not change the intersection, so the choice stays.
    widget.setFundAccountList({ "1001", "1001" });
    QCOMPARE(widget.getAlgoCode(), QString("VWAP"));
    // Account 1002 lacks VWAP, so the choice has to move to the code that both accounts share.
    widget.setFundAccountList({ "1001", "1002" });
    QCOMPARE(widget.getAlgoCode(), QString("TWAP"));
}

QTEST_MAIN(tst_AlgoTaskParamWidget)
#include "tst_algotaskparamwidget.moc"
