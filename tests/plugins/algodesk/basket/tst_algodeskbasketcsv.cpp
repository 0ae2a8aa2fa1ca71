// The basket CSV files: the import rules with their report, the export bytes, a round trip, and the sample copy
// that never leaves the user without the old file.

#include <basket/BasketCsv.h>

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using algodesk::BasketImportReport;
using algodesk::SubjectInfo;
namespace csv = algodesk::BasketCsv;

namespace {

// The securities the tests' store would know, with their names.
bool known(const QString &key, QString *name)
{
    // The key is code and market together, because a code alone is ambiguous: 000001 is a bank in
    // market 102 and an index in 101.
    static const QMap<QString, QString> names { { "600000.101", "浦发银行" }, { "000001.102", "平安银行" },
        { "000001.101", "上证指数" }, { "600036.101", "招商银行" } };
    if (!names.contains(key))
        return false;
    *name = names.value(key);
    // `name` is written only for a known key; for an unknown one the caller's string stays as it
    // was.
    return true;
}

// qstrncpy() cuts a text that is too long and still ends it with a zero byte, so describe() can
// read the arrays as plain strings.
SubjectInfo row(const char *code, const char *name, int market, int qty, int weight)
{
    SubjectInfo r;
    qstrncpy(r.securityCode, code, sizeof r.securityCode);
    qstrncpy(r.securityName, name, sizeof r.securityName);
    r.market = market;
    r.basketQuantity = qty;
    r.weight = weight;
    r.checked = false;
    return r;
}

// Turns each row into one text, code.market name quantity weight, such as "600000.101 浦发银行 100 1",
// so that a failed comparison shows the whole row. The check mark is not in it; import() tests
// that apart.
QStringList describe(const QList<SubjectInfo> &rows)
{
    QStringList out;
    for (const SubjectInfo &r : rows) {
        out << QStringLiteral("%1.%2 %3 %4 %5")
                   .arg(QString::fromUtf8(r.securityCode))
                   .arg(r.market)
                   .arg(QString::fromUtf8(r.securityName))
                   .arg(r.basketQuantity)
                   .arg(r.weight);
    }
    return out;
}

} // namespace

// The tests take files as raw bytes through readRecords() and importRows(), with known() standing
// for the store, and compare the rows as describe() texts along with the report. The export test
// sends its own bytes back through the same path. The tests share no state and can run alone or in
// any order.
class tst_AlgodeskBasketCsv : public QObject
{
    Q_OBJECT

private slots:
    void import_data();
    void import();
    void reportText();
    void exportBytesAndRoundTrip();
    void sampleCopy();
};

void tst_AlgodeskBasketCsv::import_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("errorLines");
    QTest::addColumn<QString>("repeatedLines");

    const QByteArray header = csv::header().toUtf8() + "\n";
    // Code 1 is padded to 000001 and, in market 101, gets the index's name in place of the file's
    // x. An empty weight or an empty quantity counts as 0 as long as the other one is given.
    QTest::newRow("short code padded, name from the store")
        << header + "1,x,101,100,\n600000,,101,,5\n"
        << QStringList { "000001.101 上证指数 100 0", "600000.101 浦发银行 0 5" } << "0"
        << "0";
    QTest::newRow("UTF-8 byte-order mark and CRLF")
        << "\xEF\xBB\xBF" + csv::header().toUtf8() + "\r\n600000,a,101,100,1\r\n"
        << QStringList { "600000.101 浦发银行 100 1" } << "0"
        << "0";
    // import() passes on only bytes, without a codec name, so the reader has to find out the
    // encoding by itself.
    QTest::newRow("GBK file") << QTextCodec::codecForName("GBK")->fromUnicode(
        csv::header() + "\n600036,招商银行,101,200,2\n")
                              << QStringList { "600036.101 招商银行 200 2" } << "0"
                              << "0";
    QTest::newRow("UTF-16 with its mark")
        << QTextCodec::codecForName("UTF-16LE")->fromUnicode(QChar(0xFEFF) + csv::header() + "\n600036,x,101,200,2\n")
        << QStringList { "600036.101 招商银行 200 2" } << "0"
        << "0";
    QTest::newRow("empty lines are counted nowhere") << header + "\n600000,a,101,100,1\n\n"
                                                     << QStringList { "600000.101 浦发银行 100 1" } << "0"
                                                     << "0";
    QTest::newRow("hostile quantities and weights") << header
            + "600000,a,101,5.5,1\n600000,a,101,-1,1\n600000,a,101,0,0\n600000,a,101,0,\n600000,a,101,,0\n"
              "600000,a,101,,\n600000,a,101,abc,1\n600000,a,101,99999999999,1\n"
                                                    << QStringList() << "2,3,4,5,6,7,8,9"
                                                    << "0";
    // The last line has four fields and fails for lack of the fifth, while the trailing comma in
    // the first case makes an empty fifth field, which is accepted.
    QTest::newRow("unknown security and short lines") << header + "999999,a,101,100,1\n600000\n600000,a,101,100\n"
                                                      << QStringList() << "2,3,4"
                                                      << "0";
    QTest::newRow("repeated rows keep the first")
        << header + "600000,a,101,100,1\n000001,b,102,200,1\n600000,a,101,300,1\n"
        << QStringList { "600000.101 浦发银行 100 1", "000001.102 平安银行 200 1" } << "0"
        << "4";
    // The comma and the line break inside the quotes must split neither the field nor the record,
    // or the row after it would be read wrongly too.
    QTest::newRow("quoted name with a separator and a line break")
        << header + "600000,\"浦发,\n银行\",101,100,1\n000001,b,102,200,1\n"
        << QStringList { "600000.101 浦发银行 100 1", "000001.102 平安银行 200 1" } << "0"
        << "0";
}

void tst_AlgodeskBasketCsv::import()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QString, errorLines);
    QFETCH(QString, repeatedLines);
    const QList<QStringList> records = csv::readRecords(bytes);
    QVERIFY(!records.isEmpty());
    // The header record must come out without a byte-order mark or a carriage return, whatever the
    // encoding of the file.
    QCOMPARE(records.first().join(','), csv::header());
    BasketImportReport report;
    const QList<SubjectInfo> imported = csv::importRows(records, report, known);
    QCOMPARE(describe(imported), rows);
    QCOMPARE(report.imported, rows.size());
    QCOMPARE(report.errorLines, errorLines);
    QCOMPARE(report.repeatedLines, repeatedLines);
    // The count is derived from the list: "2,3,4" means 3 errors, while "0" means none and must
    // not be split into one entry.
    QCOMPARE(report.errors, errorLines == "0" ? 0 : errorLines.split(',').size());
    for (const SubjectInfo &r : imported)
        QVERIFY(!r.checked);
}

void tst_AlgodeskBasketCsv::reportText()
{
    BasketImportReport report;
    // Set before the import and expected in the summary after it, so importRows() has to leave the
    // file name alone.
    report.fileName = QStringLiteral("篮子.csv");
    csv::importRows(csv::readRecords(csv::header().toUtf8()
                        + "\n600000,a,101,100,1\n600000,a,101,1.5,1\n"
                          "600000,a,101,100,1\n"),
        report, known);
    QCOMPARE(report.summary(),
        QStringLiteral("文件 篮子.csv中，待导入证券条目3条，此次正确导入1条。另有错误条目1条(分别在3行)，"
                       "重复条目1条(分别在4行)。"));
}

void tst_AlgodeskBasketCsv::exportBytesAndRoundTrip()
{
    // The second name holds a comma, so the export has to quote it; quantity 0 with weight 7 is a
    // row the import accepts again.
    const QList<SubjectInfo> rows { row("600000", "浦发银行", 101, 1000, 3), row("000001", "平安,银行", 102, 0, 7) };
    QFile expected(QFINDTESTDATA("basket_export.csv"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv::exportBytes(rows);
    // Compared byte for byte, so encoding, quoting and line ends of the expected file all count;
    // an editor that changes its line ends breaks the test.
    QCOMPARE(bytes, expected.readAll());

    BasketImportReport report;
    const QList<SubjectInfo> again = csv::importRows(csv::readRecords(bytes), report, known);
    // The name comes back from the store; the rest as written.
    QCOMPARE(describe(again), QStringList({ "600000.101 浦发银行 1000 3", "000001.102 平安银行 0 7" }));
    QCOMPARE(report.errors, 0);
}

void tst_AlgodeskBasketCsv::sampleCopy()
{
    QTemporaryDir dir;
    const QString sample = dir.filePath("portfolioInfo.csv");
    const QString target = dir.filePath("mine.csv");
    QFile s(sample);
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write(csv::header().toUtf8() + "\n600000,a,101,100,1");
    s.close();
    QFile t(target);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("the user's old file");
    t.close();

    // The target exists already, and QFile::copy() alone refuses to overwrite a file, so
    // copySample() has to replace it. The header at the start then shows that the old text is
    // gone.
    QVERIFY(csv::copySample(sample, target));
    QVERIFY(t.open(QIODevice::ReadOnly));
    QVERIFY(t.readAll().startsWith(csv::header().toUtf8()));
    t.close();

    // A sample that cannot be read leaves the target as it was.
    QString error;
    QVERIFY(!csv::copySample(dir.filePath("missing.csv"), target, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(t.open(QIODevice::ReadOnly));
    QVERIFY(t.readAll().startsWith(csv::header().toUtf8()));
    // Closed each time, because the same QFile object is opened again and an open() on an open
    // file fails.
    t.close();
    // A target that cannot be written is reported.
    QVERIFY(!csv::copySample(sample, dir.filePath("no/such/folder/x.csv"), &error));
}

QTEST_GUILESS_MAIN(tst_AlgodeskBasketCsv)
#include "tst_algodeskbasketcsv.moc"
