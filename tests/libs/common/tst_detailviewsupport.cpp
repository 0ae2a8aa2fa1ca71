/*
 * Checks three text helpers of the detail views with tables of input and expected output: cutting
 * a row key into its fields, writing a text as a CSV field and showing a numeric time. Each data
 * slot fills the rows, and the slot of the same name without the suffix runs once per row. The
 * rows share no state, so their order does not matter.
 */
#include <DetailViewSupport.h>

#include <QtTest>

using namespace DetailView;

class tst_DetailViewSupport : public QObject
{
    Q_OBJECT

private slots:
    void splitKey_data();
    void splitKey();
    void csvField_data();
    void csvField();
    void timeText_data();
    void timeText();
};

void tst_DetailViewSupport::splitKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("time key") << "t:093000000|1001|1001|E1" << 4 << QStringList { "t:093000000", "1001", "1001", "E1" };
    QTest::newRow("empty product name keeps its row")
        << "|1001|1001|E1" << 4 << QStringList { "", "1001", "1001", "E1" };
    // The fields are counted from the right. The key cuts into five pieces at its bars; the last
    // three are taken as they are, and what remains, "A|B", is the first field.
    QTest::newRow("product name holding a bar")
        << "A|B|1001|1001|E1" << 4 << QStringList { "A|B", "1001", "1001", "E1" };
    QTest::newRow("summary key") << "140000000t:1001|1001|1001|1|600000.101" << 5
                                 << QStringList { "140000000t:1001", "1001", "1001", "1", "600000.101" };
    QTest::newRow("too few fields") << "1001|1001|E1" << 4 << QStringList();
    // Only the first field may be empty. An empty later one makes the whole key invalid, which
    // shows as an empty list.
    QTest::newRow("empty record id") << "t:1|1001|1001|" << 4 << QStringList();
    QTest::newRow("empty account") << "t:1||1001|E1" << 4 << QStringList();
    QTest::newRow("empty key") << "" << 4 << QStringList();
    QTest::newRow("bars only") << "|||" << 4 << QStringList();
}

void tst_DetailViewSupport::splitKey()
{
    QFETCH(QString, key);
    QFETCH(int, parts);
    QFETCH(QStringList, expected);
    // The qualified name is needed: inside the class the plain name would find the test slot
    // itself.
    QCOMPARE(DetailView::splitKey(key, parts), expected);
}

void tst_DetailViewSupport::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain text") << "浦发银行"
                                << "浦发银行";
    // A leading minus alone does not make a formula. "-12.50" reads as a number and stays, while
    // "-2+3" further down gets the apostrophe.
    QTest::newRow("negative number stays a number") << "-12.50"
                                                    << "-12.50";
    QTest::newRow("ratio stays a number") << "-3.20%"
                                          << "-3.20%";
    QTest::newRow("code with leading zeros") << "000001"
                                             << "000001";
    QTest::newRow("time") << "09:30:15"
                          << "09:30:15";
    QTest::newRow("separator quoted") << "a,b"
                                      << "\"a,b\"";
    QTest::newRow("quote doubled") << "say \"hi\""
                                   << "\"say \"\"hi\"\"\"";
    QTest::newRow("line break quoted") << "a\nb"
                                       << "\"a\nb\"";
    QTest::newRow("carriage return quoted") << "a\rb"
                                            << "\"a\rb\"";
    QTest::newRow("formula") << "=SUM(A1:A9)"
                             << "'=SUM(A1:A9)";
    QTest::newRow("plus formula") << "+1+2"
                                  << "'+1+2";
    QTest::newRow("minus formula") << "-2+3"
                                   << "'-2+3";
    QTest::newRow("at formula") << "@cmd"
                                << "'@cmd";
    QTest::newRow("tab first") << "\tx"
                               << "'\tx";
    // Both rules meet here: the apostrophe goes before the equals sign, then the inner quotes are
    // doubled and the whole, apostrophe included, is put in quotes.
    QTest::newRow("formula with separator") << "=HYPERLINK(\"x\",\"y\")"
                                            << "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("dashes of an empty figure") << "--"
                                               << "--";
}

void tst_DetailViewSupport::csvField()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DetailView::csvField(text), expected);
}

void tst_DetailViewSupport::timeText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    // The value is hours, minutes, seconds and three digits of milliseconds. As a number it loses
    // its leading zero: 93015250 is read as 093015250, and the last three digits are dropped.
    QTest::newRow("eight digits") << 93015250 << "09:30:15";
    QTest::newRow("zero") << 0 << "00:00:00";
    QTest::newRow("nine digits") << 145959999 << "14:59:59";
}

void tst_DetailViewSupport::timeText()
{
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(DetailView::timeText(value), expected);
}

QTEST_GUILESS_MAIN(tst_DetailViewSupport)
#include "tst_detailviewsupport.moc"
