// The code tables of the result and download files, the request-file side table, and the header lines.

#include <FileCodes.h>
#include <FileOrderVocabulary.h>

#include <QtTest>

using namespace filebasket;

// Pins the values written to and read from the desk's files: order status, order type and side
// codes, and the header lines. Sides are checked in both directions, from number to file code and
// back through two parsers that accept different sets of codes. The expected tables are spelled
// out here, so changing a code means changing it in this test too.
class tst_FileCodes : public QObject
{
    Q_OBJECT

private slots:
    void orderStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<char>("execType");
        // Both tables are indexed by status and must keep 19 entries for the loop from 0 to 18.
        // Status 8, for example, gives file code 2 and exec type F, while status 4 has no file
        // code (-1) but still exec type 1.
        const int codes[] = { 9, 10, 0, 11, -1, -1, -1, 1, 2, 8, -1, -1, 12, -1, -1, -1, -1, 3, 4 };
        const char exec[] = "00011011F1111111144";
        for (int status = 0; status <= 18; ++status)
            QTest::addRow("status %d", status) << status << codes[status] << exec[status];
        // Outside 0 to 18 the pair must be -1 and '0', which shows that the value is range-checked
        // before any table lookup.
        QTest::newRow("unset -1") << -1 << -1 << '0';
        QTest::newRow("19 past the table") << 19 << -1 << '0';
        QTest::newRow("far negative") << -7 << -1 << '0';
    }
    void orderStatus()
    {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(char, execType);
        QCOMPARE(orderStatusToFileCode(status), code);
        QCOMPARE(orderStatusToExecType(status), execType);
    }

    void orderType()
    {
        // The position is the order type: 8 gives "11" and 9 gives "9", while 0, 4 and 11 give an
        // empty text. Several types share "1", so the type cannot be recovered from the code.
        const char *codes[] = { "", "1", "2", "1", "", "1", "1", "1", "11", "9", "1", "" };
        for (int type = 0; type <= 11; ++type)
            QCOMPARE(orderTypeToFileCode(type), QString::fromLatin1(codes[type]));
        QCOMPARE(orderTypeToFileCode(-1), QString());
    }

    void sides_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("marginFile");
        const struct
        {
            int side;
            const char *code;
            // Tells whether parseFileSide accepts the code as well; parseOrderFileSide has to
            // accept all of these rows.
            bool margin;
        } rows[] = { { 1, "1", true }, { 2, "2", true }, { 3, "3", true }, { 4, "4", true }, { 5, "5", false },
            { 6, "6", false }, { 9, "D", false }, { 10, "E", false }, { 11, "F", false }, { 12, "G", false },
            { 13, "S", true }, { 14, "B", true }, { 15, "N", true }, { 16, "U", true }, { 20, "T", true } };
        for (const auto &row : rows)
            QTest::addRow("side %d is %s", row.side, row.code)
                << row.side << QString::fromLatin1(row.code) << row.margin;
    }
    void sides()
    {
        QFETCH(int, side);
        QFETCH(QString, code);
        QFETCH(bool, marginFile);
        QCOMPARE(sideToFileCode(side), code);
        // Reading back must return the same side, so two sides may not share a code. Side 9 is
        // written as "D": parseOrderFileSide gives 9 again, but parseFileSide gives 0 because the
        // row is not marked for it.
        QCOMPARE(parseOrderFileSide(code), side);
        QCOMPARE(parseFileSide(code), marginFile ? side : 0);
    }

    void sidesWithoutCode()
    {
        // Sides without a code are written as "0", which both parsers read as 0, so side 7 does
        // not survive a round trip.
        for (int side : { 0, 7, 8, 17, 18, 19, 21, 99, -1 })
            QCOMPARE(sideToFileCode(side), QStringLiteral("0"));
        // Codes match exactly, with no trimming, case folding or number conversion. Read as a
        // number, "11" would pass for side 11, whose code is "F".
        for (const char *text : { "b", "s", " 1", "01", "", "11", "X", "0", "1 " }) {
            QCOMPARE(parseFileSide(QString::fromLatin1(text)), 0);
            QCOMPARE(parseOrderFileSide(QString::fromLatin1(text)), 0);
        }
    }

    void headerLines()
    {
        const QString headers[] = { HEADER_ORDER_RESULT, HEADER_MARGIN_ORDER_RESULT, HEADER_ALGO_RESULT,
            HEADER_ALGO_CMD_RESULT, HEADER_CANCEL_RESULT, HEADER_MARGIN_CANCEL_RESULT, HEADER_ORDER, HEADER_EXECUTION,
            HEADER_FUND, HEADER_POSITION, HEADER_MARGIN_ORDER, HEADER_MARGIN_EXECUTION, HEADER_MARGIN_FUND,
            HEADER_MARGIN_CONTRACT_INFO, HEADER_MARGIN_QUOTA, HEADER_MARGIN_POSITION, HEADER_ALGO_STATUS };
        // A header carries its own single line feed, so code that writes it must not add another.
        for (const QString &header : headers) {
            QVERIFY2(header.endsWith(QLatin1Char('\n')) && header.count(QLatin1Char('\n')) == 1, qPrintable(header));
            QVERIFY(!header.contains(QLatin1Char('\r')));
        }
        QCOMPARE(HEADER_MARGIN_POSITION, HEADER_POSITION);
        // The blank before business_type is part of the expected text here, while the margin
        // header has none; the two endings are not interchangeable.
        QVERIFY(HEADER_ORDER.endsWith(QLatin1String("exec_type, business_type\n")));
        QVERIFY(HEADER_MARGIN_ORDER.endsWith(QLatin1String("exec_type,business_type,client_order_id\n")));
        // Commas are one fewer than columns: 16 stand for 17 columns, and the 28 below for 29.
        QCOMPARE(HEADER_ALGO_STATUS.count(QLatin1Char(',')), 16);
        QCOMPARE(HEADER_MARGIN_CONTRACT_INFO.count(QLatin1Char(',')), 28);
    }
};

QTEST_GUILESS_MAIN(tst_FileCodes)
#include "tst_filecodes.moc"
