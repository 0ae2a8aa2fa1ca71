#include "CommonRecords.h"

#include <SecurityInfoDegelate.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

#include <QAbstractItemModelTester>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include <memory>

using namespace CommonRecords;

namespace {

// Offers no bonds.
class NoBonds : public SecurityTool
{
public:
    using SecurityTool::SecurityTool;
    bool filter(const TSMdcSecurityInfoField &record) const override { return record.SecurityType != 4; }
};

QList<TSMdcSecurityInfoField> fixture()
{
    QList<TSMdcSecurityInfoField> list;
    for (int i = 0; i < 25; ++i)
        list << security(QString::number(600000 + i), 101, 2, QStringLiteral("股票%1").arg(i));
    list[0] = security("600000", 101, 2, "浦发银行", "PFYH");
    list[20] = security("600020", 101, 2, "中青股份", "zqb");
    list << security("600036", 101, 2, "招商银行", "zsyh|zhaoshang")
         << security("601398", 101, 2, "工商银行", "gsyh|gsyx") << security("688001", 101, 2, "华兴源创", "hxyc")
         << security("000001", 102, 2, "平安银行", "payh") << security("510050", 101, 3, "上证50ETF", "szwsetf")
         << security("010107", 101, 4, "国债0107", "gz|zqa") << security("510300", 101, 3, "沪深300ETF", "300etf|hs300")
         << security("300750", 102, 2, "宁德时代", "ndsd|3007ndsd") << security("123456", 102, 3, "其他基金", "a||b|")
         << security("", 101, 2, "无代码", "wdm");
    return list;
}

} // namespace

class TestSecurityTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void indexWaitsForTheStore();

    void candidates_data();
    void candidates();

    void fourCharactersWithOneCandidatePickIt();
    void choosingACandidateShowsItsCode();
    void autoClearEmptiesTheEdit();
    void switchedOffEditKeepsItsText();
    void destroyedEditLeavesTheLookUp();

    void popupRows_data();
    void popupRows();
    void popupPaintsAndReportsPresses();

private:
    SecurityTools *tools = nullptr;
};

// The first function builds the look-up the others share; one run by itself builds it from the stored fixture.
void TestSecurityTools::init()
{
    if (tools || QByteArray(QTest::currentTestFunction()) == "indexWaitsForTheStore")
        return;
    VexBusinessData::GetInstance()->AddSecurityInfo(fixture());
    auto *lookUp = new SecurityTools(5, nullptr);
    QVERIFY(lookUp->wait(vextest::waitBound()));
    tools = lookUp;
}

void TestSecurityTools::indexWaitsForTheStore()
{
    auto *lookUp = new SecurityTools(5, nullptr);
    QSignalSpy finished(lookUp, &SecurityTools::sigSecurityInitFinished);
    QVERIFY(lookUp->candidates(QStringLiteral("60"), nullptr).isEmpty());
    QCOMPARE(finished.count(), 0);

    VexBusinessData::GetInstance()->AddSecurityInfo(fixture());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(lookUp->wait(vextest::waitBound()));
    QCOMPARE(lookUp->candidates(QStringLiteral("600000"), nullptr), QStringList { QStringLiteral("600000.101") });
    QCOMPARE(finished.count(), 1);
    tools = lookUp;
}

void TestSecurityTools::candidates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noBonds");
    QTest::addColumn<QStringList>("expected"); // empty with a count below: only the count and prefix are checked
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("prefix");

    QTest::newRow("two digits are capped at 20") << "60" << false << QStringList() << 20 << "60";
    QTest::newRow("one digit searches one bucket") << "6" << false << QStringList() << 20 << "60";
    QTest::newRow("five digits match the first five") << "60001" << false << QStringList() << 10 << "60001";
    QTest::newRow("six digits name one security") << "600000" << false << QStringList { "600000.101" } << 1 << "";
    QTest::newRow("digits fill up with pinyin, never twice")
        << "300" << false << QStringList { "300750.102", "300etf.510300.101" } << 2 << "";
    QTest::newRow("letters search pinyin only") << "pf" << false << QStringList { "pfyh.600000.101" } << 1 << "";
    QTest::newRow("upper case pinyin") << "PFY" << false << QStringList { "pfyh.600000.101" } << 1 << "";
    QTest::newRow("two alternatives are both indexed")
        << "zh" << false << QStringList { "zhaoshang.600036.101" } << 1 << "";
    QTest::newRow("a security with two matching pinyin strings once")
        << "gs" << false << QStringList { "gsyh.601398.101" } << 1 << "";
    QTest::newRow("stocks come first") << "zq" << false << QStringList { "zqb.600020.101", "zqa.010107.101" } << 2
                                       << "";
    QTest::newRow("policy rejects bonds found by pinyin") << "gz" << true << QStringList() << 0 << "";
    QTest::newRow("policy rejects bonds found by code") << "010107" << true << QStringList() << 0 << "";
    QTest::newRow("default policy offers bonds") << "gz" << false << QStringList { "gz.010107.101" } << 1 << "";
    QTest::newRow("empty pinyin alternatives leave the others")
        << "b" << false << QStringList { "b.123456.102" } << 1 << "";
    QTest::newRow("empty text") << "" << false << QStringList() << 0 << "";
    QTest::newRow("unknown prefix") << "99" << false << QStringList() << 0 << "";
}

void TestSecurityTools::candidates()
{
    QFETCH(QString, text);
    QFETCH(bool, noBonds);
    QFETCH(QStringList, expected);
    QFETCH(int, count);
    QFETCH(QString, prefix);
    QVERIFY(tools);

    NoBonds restrictive;
    SecurityTool open;
    const QStringList found = tools->candidates(text, noBonds ? &restrictive : &open);
    if (!expected.isEmpty())
        QCOMPARE(found, expected);
    QCOMPARE(found.size(), count);
    for (const QString &entry : found)
        QVERIFY2(entry.startsWith(prefix), qPrintable(entry));
}

void TestSecurityTools::fourCharactersWithOneCandidatePickIt()
{
    QLineEdit edit;
    SecurityTool policy;
    tools->setLineEditForSecurityCode(&edit, &policy);
    QAbstractItemModelTester tester(edit.completer()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&policy, &SecurityTool::securityChanged);
    QSignalSpy edited(&policy, &SecurityTool::securityEdited);
    edit.show();

    QTest::keyClicks(&edit, QStringLiteral("6000"));
    QCOMPARE(changed.count(), 0);
    QTest::keyClicks(&edit, QStringLiteral("00"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("600000.101"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("600000.101"));

    // Still the same single candidate: nothing new.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QStringLiteral("0"));
    QCOMPARE(changed.count(), 1);

    // Down to three characters forgets it, so typing it again reports it again.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QStringLiteral("000"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(edited.count(), 2);

    // Pinyin of four letters with one candidate picks it as well.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("zsyh"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(2).at(0).toString(), QStringLiteral("600036.101"));
    QCOMPARE(edit.text(), QStringLiteral("zsyh"));
}

void TestSecurityTools::choosingACandidateShowsItsCode()
{
    QLineEdit edit;
    SecurityTool policy;
    tools->setLineEditForSecurityCode(&edit, &policy);
    QSignalSpy changed(&policy, &SecurityTool::securityChanged);
    QSignalSpy edited(&policy, &SecurityTool::securityEdited);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("pf"));
    QCOMPARE(qobject_cast<QStringListModel *>(edit.completer()->model())->stringList(),
        QStringList { QStringLiteral("pfyh.600000.101") });

    emit edit.completer()->activated(QStringLiteral("pfyh.600000.101"));
    QCOMPARE(edit.text(), QStringLiteral("600000"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("600000.101"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("pfyh.600000.101"));
    emit edit.completer()->activated(QStringLiteral("pfyh.600000.101"));
    QCOMPARE(edited.count(), 1);

    // Finishing the edit with another text restores the chosen code.
    edit.setText(QStringLiteral("600001"));
    emit edit.editingFinished();
    QCOMPARE(edit.text(), QStringLiteral("600000"));
}

void TestSecurityTools::autoClearEmptiesTheEdit()
{
    QLineEdit edit;
    SecurityTool policy(true);
    tools->setLineEditForSecurityCode(&edit, &policy);
    QSignalSpy changed(&policy, &SecurityTool::securityChanged);
    emit edit.completer()->activated(QStringLiteral("000001.102"));
    QCOMPARE(edit.text(), QString());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("000001.102"));
}

void TestSecurityTools::switchedOffEditKeepsItsText()
{
    QLineEdit edit;
    SecurityTool policy;
    tools->setLineEditForSecurityCode(&edit, &policy);
    tools->setLineEditForSecurityCodeActive(&edit, false);
    edit.setText(QStringLiteral("600000.101"));
    QCOMPARE(edit.text(), QStringLiteral("600000.101"));
    tools->setLineEditForSecurityCodeActive(&edit, true);
    edit.setText(QStringLiteral("000001.102"));
    QCOMPARE(edit.text(), QStringLiteral("000001"));
}

void TestSecurityTools::destroyedEditLeavesTheLookUp()
{
    SecurityTool policy;
    auto *edit = new QLineEdit;
    tools->setLineEditForSecurityCode(edit, &policy);
    tools->setLineEditForSecurityCode(edit, &policy); // a second registration replaces the first
    QVERIFY(tools->isRegistered(edit));
    delete edit;
    QVERIFY(!tools->isRegistered(edit));

    // A policy that goes first leaves its edit working without it.
    QLineEdit survivor;
    auto *shortLived = new SecurityTool;
    tools->setLineEditForSecurityCode(&survivor, shortLived);
    delete shortLived;
    QTest::keyClicks(&survivor, QStringLiteral("600000"));
    QCOMPARE(qobject_cast<QStringListModel *>(survivor.completer()->model())->stringList().size(), 1);
}

void TestSecurityTools::popupRows_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("painted");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");

    QTest::newRow("Shanghai stock by pinyin") << "pfyh.600000.101" << true << "600000"
                                              << "浦发银行"
                                              << "沪A";
    QTest::newRow("Shenzhen stock") << "000001.102" << true << "000001"
                                    << "平安银行"
                                    << "深A";
    QTest::newRow("fund") << "510050.101" << true << "510050"
                          << "上证50ETF"
                          << "基金";
    QTest::newRow("bond") << "010107.101" << true << "010107"
                          << "国债0107"
                          << "债券";
    QTest::newRow("purchase code shows its fund") << "510051.101" << true << "510051"
                                                  << "上证50ETF"
                                                  << "基金";
    QTest::newRow("purchase code without fund stays blank") << "999991.101" << false << ""
                                                            << ""
                                                            << "";
    QTest::newRow("unknown code with its code only") << "999999.102" << true << "999999"
                                                     << ""
                                                     << "";
    QTest::newRow("no dot") << "600000" << false << ""
                            << ""
                            << "";
}

void TestSecurityTools::popupRows()
{
    QFETCH(QString, candidate);
    QFETCH(bool, painted);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, type);
    const SecurityInfoDegelate::RowText row = SecurityInfoDegelate::rowText(candidate);
    QCOMPARE(row.paint, painted);
    QCOMPARE(row.code, code);
    QCOMPARE(row.name, name);
    QCOMPARE(row.type, type);
}

void TestSecurityTools::popupPaintsAndReportsPresses()
{
    QStringListModel model({ QStringLiteral("pfyh.600000.101"), QStringLiteral("999991.101") });
    QListView view;
    SecurityInfoDegelate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(300, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.sizeHintForRow(0), 30);
    QVERIFY(!view.grab().isNull());

    QSignalSpy pressed(&delegate, &SecurityInfoDegelate::textChanged);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(0)).center());
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(0).toString(), QStringLiteral("pfyh.600000.101"));
}

QTEST_MAIN(TestSecurityTools)
#include "tst_securitytools.moc"
