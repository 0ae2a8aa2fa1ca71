// Lines of order and margin order files against the store's accounts: headers, counts, empty columns, the order
// type mapping, account checks, client_order_id, number columns and sides; and the request an accepted line fills.

#include "FilebasketFixture.h"

#include <upload/OrderFileValidator.h>

#include <QtTest>

using namespace filebasket;
using namespace fbtest;

namespace {

// Field positions in a line, counted from 0. An order line ends at Biz (13), which makes 14
// fields; Asset (14) and Cash (15) exist in margin lines alone, so edits to orderFields() must not
// use them.
enum Col { Cust, Fund, Acc, Sec, Mkt, Side, Type, Price, Qty, MinQty, Levels, Tif, ClientId, Biz, Asset, Cash };

// A limit order that passes every check: type 2, price 10.5, quantity 100. The five empty fields
// at the end, min_qty to business_type, are optional. Rows below change one or a few fields of it,
// so a refusal can be put down to the edit.
QStringList orderFields()
{
    return { "C001", kSpot, kSpotShanghai, "600000", "101", "1", "2", "10.5", "100", "", "", "", "", "" };
}

// The margin counterpart: credit accounts, side B, and the same 14 columns followed by an empty
// asset_prop and cash_margin, 16 in all.
QStringList marginFields()
{
    return QStringList { "C003", kCredit, kCreditShanghai, "600000", "101", "B", "2", "10.5", "100", "", "", "", "",
        "" }
    + QStringList { "", "" };
}

using Edits = QList<QPair<int, QString>>;

// The list is taken by value, so the caller's base line stays as it was. Each index must exist in
// it, and nothing is quoted: a comma inside an edit would add a column.
QString lineWith(QStringList fields, const Edits &edits)
{
    for (const auto &edit : edits)
        fields[edit.first] = edit.second;
    return fields.join(QLatin1Char(','));
}

} // namespace

// Tests hand one line to checkOrderLine or checkMarginOrderLine and look at two outputs: the
// result row, which holds the full message, and the request record, which holds the payload and a
// bounded copy of that message. The last argument is the file kind, 1 for orders and 2 for margin
// orders.
class tst_OrderFileValidator : public QObject
{
    Q_OBJECT

    QFileInfo m_order { QStringLiteral("/requests/order_demo_1.csv") };
    QFileInfo m_margin { QStringLiteral("/requests/marginorder_demo_1.csv") };

private slots:
    // The account checks look into the store, so it must be filled before any line is checked.
    void initTestCase() { seedStore(); }

    void plainDecimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "100" << true << 100.0;
        QTest::newRow("fraction") << "10.25" << true << 10.25;
        QTest::newRow("plus sign") << "+7" << true << 7.0;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("zero") << "0" << true << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("point alone") << "." << false << 0.0;
        QTest::newRow("sign alone") << "+" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("minus") << "-1" << false << 0.0;
        QTest::newRow("exponent") << "1e3" << false << 0.0;
        QTest::newRow("blank around") << " 1" << false << 0.0;
        QTest::newRow("sign after digits") << "1+" << false << 0.0;
        // QChar::isDigit is true for such digits, so a check built on it would let this row and
        // the next one through.
        QTest::newRow("non-ASCII digit") << QString::fromUtf8("\xd9\xa3") << false << 0.0;
        QTest::newRow("full-width digit") << QString::fromUtf8("\xef\xbc\x91") << false << 0.0;
    }
    void plainDecimals()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QFETCH(double, value);
        // Starts at a value no row expects: on refusal the parser has to write 0, and one that
        // left its output alone would fail here.
        double parsed = -1;
        QCOMPARE(parseFileDecimal(text, &parsed), plain);
        QCOMPARE(parsed, value);
    }

    void headers_data()
    {
        QTest::addColumn<bool>("margin");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("message");
        const QString order = orderFileColumns().join(QLatin1Char(','));
        const QString margin = marginOrderFileColumns().join(QLatin1Char(','));
        QTest::newRow("order header accepted") << false << order << QString();
        QTest::newRow("margin header accepted") << true << margin << QString();
        // The count is still 14, so the names are compared in order. Both positions differ, but
        // the message names just the first: security_id expected, market_id found.
        QTest::newRow("two columns swapped: first difference named")
            << false << QString(order).replace("security_id,market_id", "market_id,security_id")
            << QStringLiteral("标题有误，应为security_id，实际为market_id");
        // The number of columns is checked before their names, so the message gives 16 against 14
        // and no column.
        QTest::newRow("order header in a margin file")
            << true << order << QStringLiteral("标题数量有误，应有16，实际为14");
        // The check does not strip the mark; it counts as part of the first name, so cust_id no
        // longer matches.
        QTest::newRow("header with a byte-order mark left on")
            << false << QStringLiteral("\uFEFF") + order
            << QStringLiteral("标题有误，应为cust_id，实际为\uFEFFcust_id");
        QTest::newRow("blank after a comma is not trimmed")
            << false << QString(order).replace(",side", ", side") << QStringLiteral("标题有误，应为side，实际为 side");
    }
    void headers()
    {
        QFETCH(bool, margin);
        QFETCH(QString, header);
        QFETCH(QString, message);
        OrderResultRecord result;
        FileRequestRecord record {};
        // Line number 0 selects the header check; the other tests pass 1 or more and get the check
        // of a content line.
        const bool accepted = margin ? checkMarginOrderLine(header, 0, m_margin, result, record, 2)
                                     : checkOrderLine(header, 0, m_order, result, record, 1);
        // In the data tables an empty message stands for acceptance.
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(result.errorInfo, message);
        QCOMPARE(result.fileName, margin ? QStringLiteral("marginorder_demo_1") : QStringLiteral("order_demo_1"));
        // The type, 7 for margin and 0 for ordinary orders, is set on refusal as well; it decides
        // which result file a row goes to.
        QCOMPARE(result.type, margin ? 7 : 0);
    }

    void orderLines_data()
    {
        // Edits are applied to orderFields(). The orderType column is the code expected in the
        // request, not the file's order_type; refused rows carry -1, which is never compared.
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("orderType");
        const QString account = QString::fromLatin1(kSpot);
        QTest::newRow("limit order") << Edits {} << QString() << 2;
        QTest::newRow("own best price U") << Edits { { Type, "U" } } << QString() << 9;
        // File type 1 is split up by other columns: one level gives 3, tif 3 gives 5, tif 3 with
        // five levels gives 6, and tif 3 with min_qty equal to the quantity gives 7.
        QTest::newRow("counterparty best: 1 with one level")
            << Edits { { Type, "1" }, { Levels, "1" } } << QString() << 3;
        // Market and stock account are changed together, so the line stays consistent and the
        // mapping alone is tested.
        QTest::newRow("ioc: 1, tif 3") << Edits { { Type, "1" }, { Tif, "3" }, { Mkt, "102" }, { Acc, kSpotShenzhen } }
                                       << QString() << 5;
        QTest::newRow("fok: min_qty equal to 300")
            << Edits { { Type, "1" }, { Tif, "3" }, { Qty, "300" }, { MinQty, "300" } } << QString() << 7;
        QTest::newRow("best five cancel") << Edits { { Type, "1" }, { Tif, "3" }, { Levels, "5" } } << QString() << 6;
        QTest::newRow("best five to limit: 11") << Edits { { Type, "11" }, { Levels, "5" } } << QString() << 8;
        // Without this rule the line would be a limit order with a tif and could fail the mapping,
        // as the row with tif 3 does.
        QTest::newRow("tif 0 counts as absent") << Edits { { Tif, "0" } } << QString() << 2;
        QTest::newRow("repo business type 2") << Edits { { Biz, "2" } } << QString() << 2;
        QTest::newRow("subscription side D is an order-file side") << Edits { { Side, "D" } } << QString() << 2;

        // The extra field is not in the edits: orderLines() recognises this row by its name and
        // appends a comma. Renaming the row here means renaming it there.
        QTest::newRow("15 fields") << Edits {} << QStringLiteral("第3行内容数量有误，应有14，实际为15") << -1;
        QTest::newRow("empty price") << Edits { { Price, "" } } << QStringLiteral("第3行 price为空") << -1;
        // Both cust_id and the quantity are empty; checking stops at the first empty column, so
        // only cust_id is named.
        QTest::newRow("empty cust_id first")
            << Edits { { Cust, "" }, { Qty, "" } } << QStringLiteral("第3行 cust_id为空") << -1;
        QTest::newRow("client_order_id 0") << Edits { { ClientId, "0" } }
                                           << QStringLiteral("client_order_id应为不超过uint64(即18446744073709551616)"
                                                             "的正整数。现在为：0")
                                           << -1;
        QTest::newRow("client_order_id abc") << Edits { { ClientId, "abc" } }
                                             << QStringLiteral("client_order_id应为不超过uint64(即1844674407370955161"
                                                               "6)的正整数。现在为：abc")
                                             << -1;
        // This is 2^64, one more than an unsigned 64-bit number holds. The largest id accepted is
        // 18446744073709551615, used in acceptedOrderFillsRequest().
        QTest::newRow("client_order_id beyond 64 bits")
            << Edits { { ClientId, "18446744073709551616" } }
            << QStringLiteral("client_order_id应为不超过uint64(即18446744073709551616)的正整数。现在为："
                              "18446744073709551616")
            << -1;
        // Read as UTF-8, GBK bytes arrive as U+FFFD; sent as single bytes they would become "?".
        QTest::newRow("GBK bytes in cust_id")
            << Edits { { Cust, QStringLiteral("\uFFFD\uFFFD01") } }
            << QStringLiteral("第3行 cust_id含有无法按原样发送的字符：\uFFFD\uFFFD01") << -1;
        QTest::newRow("Chinese cust_id") << Edits { { Cust, QStringLiteral("客户") } }
                                         << QStringLiteral("第3行 cust_id含有无法按原样发送的字符：客户") << -1;
        // The field is 6012, a NUL, then 00. Copied into a C string it would end at the NUL and
        // leave the code 6012. The message shows the NUL as \x00, so the text reads 6012\x0000.
        QTest::newRow("NUL inside security_id")
            << Edits { { Sec, QStringLiteral("6012\u000000") } }
            << QStringLiteral("第3行 security_id含有无法按原样发送的字符：6012\\x0000") << -1;
        // The letter would fit into one Latin-1 byte, yet it is refused.
        QTest::newRow("Latin-1 letter in account_id")
            << Edits { { Acc, QStringLiteral("A1\u00e9") } }
            << QStringLiteral("第3行 account_id含有无法按原样发送的字符：A1\u00e9") << -1;
        // Optional columns are checked for such characters too, and a control character appears in
        // the message as its escape, here \x09.
        QTest::newRow("tab in time_in_force")
            << Edits { { Tif, QStringLiteral("\t") } }
            << QStringLiteral("第3行 time_in_force含有无法按原样发送的字符：\\x09") << -1;
        QTest::newRow("foreign fund account")
            << Edits { { Fund, "555" } } << QStringLiteral("资金账户与用户登录不符，账号为555") << -1;
        // The stock account left in the line does not belong to this fund account either. The
        // message shows that the kind of the fund account is checked before the pairing.
        QTest::newRow("credit account in an order file")
            << Edits { { Fund, kCredit } } << QStringLiteral("资金账户不是现货账户，账号为") + kCredit << -1;
        QTest::newRow("stock account of another fund account")
            << Edits { { Acc, kCreditShanghai } }
            << QStringLiteral("股东账户: %1,与资金账户: %2 不匹配").arg(kCreditShanghai, account) << -1;
        // Reading the first character alone would take this for side 1, a buy the file did not ask
        // for.
        QTest::newRow("two-letter side") << Edits { { Side, "12" } } << QStringLiteral("side取值不在规定范围内12")
                                         << -1;
        QTest::newRow("unknown side X") << Edits { { Side, "X" } } << QStringLiteral("side取值不在规定范围内X") << -1;
        // The same line without tif is a plain limit order; a limit with tif 3 has no entry in the
        // mapping, and the tif is not silently dropped.
        QTest::newRow("limit with tif 3 fails the mapping")
            << Edits { { Tif, "3" } } << QStringLiteral("委托方式不在字典范围内，无法确定该委托为限价或市价委托。")
            << -1;
        QTest::newRow("market 103") << Edits { { Mkt, "103" } } << QStringLiteral("market_id取值不在规定范围内103")
                                    << -1;
        QTest::newRow("order type 9 not in the dictionary")
            << Edits { { Type, "9" } } << QStringLiteral("委托方式不在字典范围内，无法确定该委托为限价或市价委托。")
            << -1;
        QTest::newRow("quantity 0") << Edits { { Qty, "0" } } << QStringLiteral("order_qty取值不在规定范围内0") << -1;
        // Must not be read as 1 or cut short at the letter; the message repeats the text as it
        // stands in the file.
        QTest::newRow("quantity 1O0 with a letter O")
            << Edits { { Qty, "1O0" } } << QStringLiteral("order_qty取值不在规定范围内1O0") << -1;
        QTest::newRow("quantity nan") << Edits { { Qty, "nan" } } << QStringLiteral("order_qty取值不在规定范围内nan")
                                      << -1;
        QTest::newRow("quantity negative")
            << Edits { { Qty, "-100" } } << QStringLiteral("order_qty取值不在规定范围内-100") << -1;
        QTest::newRow("price 1O.5 with a letter O")
            << Edits { { Price, "1O.5" } } << QStringLiteral("price取值不在规定范围内1O.5") << -1;
        QTest::newRow("price inf") << Edits { { Price, "inf" } } << QStringLiteral("price取值不在规定范围内inf") << -1;
        QTest::newRow("price negative") << Edits { { Price, "-10.5" } }
                                        << QStringLiteral("price取值不在规定范围内-10.5") << -1;
        // Worth 10 to a general parser, but the file's numbers have to be plain decimals as in
        // plainDecimals().
        QTest::newRow("price with exponent")
            << Edits { { Price, "1e1" } } << QStringLiteral("price取值不在规定范围内1e1") << -1;
        // min_qty may be left empty, but once filled it has to be a number.
        QTest::newRow("min_qty not a number")
            << Edits { { MinQty, "x" } } << QStringLiteral("min_qty取值不在规定范围内x") << -1;
        // 100 is translated to 99 first, and 99 is not allowed in an order file. The message still
        // shows the file's own 100. A margin file accepts the same value.
        QTest::newRow("business type 100 becomes 99, refused")
            << Edits { { Biz, "100" } } << QStringLiteral("business_type取值不在规定范围内100") << -1;
    }
    void orderLines()
    {
        QFETCH(Edits, edits);
        QFETCH(QString, message);
        QFETCH(int, orderType);
        QString line = lineWith(orderFields(), edits);
        // A trailing comma adds one empty field, which makes 15.
        if (QByteArray(QTest::currentDataTag()) == "15 fields")
            line += QLatin1Char(',');
        OrderResultRecord result;
        FileRequestRecord record {};
        const bool accepted = checkOrderLine(line, 3, m_order, result, record, 1);
        QCOMPARE(result.errorInfo, message);
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(record.errorText[0] != 0, !message.isEmpty());
        // A prefix is all that can be asked for: the record's copy may be shorter than the
        // message, as recordCopyIsBounded() shows.
        QVERIFY(message.toUtf8().startsWith(QByteArray(record.errorText)));
        if (accepted) {
            QCOMPARE(record.kind, 1);
            QCOMPARE(int(record.payload.entrust.orderType), orderType);
        }
    }

    // A refused line's row carries what the line let us read, its own client_order_id above all, so that it can
    // be matched to its line; the desk books it under its account.
    void refusalRowsCarryTheirLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<quint64>("clientOrderId");
        QTest::addColumn<QString>("fundAccount");
        QTest::addColumn<QString>("securityCode");
        const QString spot = QString::fromLatin1(kSpot);
        // An id set in the line, so that a row carrying it can have got it from nowhere else.
        const Edits own { { ClientId, "4242" } };
        QTest::newRow("empty price") << lineWith(orderFields(), own + Edits { { Price, "" } }) << quint64(4242) << spot
                                     << "600000";
        // Checking stops at the very first column, yet the id, account and security further right
        // must still reach the row.
        QTest::newRow("empty cust_id") << lineWith(orderFields(), own + Edits { { Cust, "" } }) << quint64(4242) << spot
                                       << "600000";
        // The account is unknown to the store but is kept as written, so the row shows which one
        // was refused.
        QTest::newRow("foreign fund account")
            << lineWith(orderFields(), own + Edits { { Fund, "99999" } }) << quint64(4242) << "99999"
            << "600000";
        QTest::newRow("quantity 0") << lineWith(orderFields(), own + Edits { { Qty, "0" } }) << quint64(4242) << spot
                                    << "600000";
        // Text that is no number gives 0, not a part of it and not a substitute.
        QTest::newRow("client_order_id abc is not its number")
            << lineWith(orderFields(), { { ClientId, "abc" } }) << quint64(0) << spot << "600000";
        // An accepted line without an id gets a fresh number; a refused one must not, as the
        // number would match nothing in the file.
        QTest::newRow("no client_order_id: none made up")
            << lineWith(orderFields(), { { Qty, "0" } }) << quint64(0) << spot << "600000";
        // Splits into too few fields, so nothing is taken from it.
        QTest::newRow("empty line") << QString() << quint64(0) << QString() << QString();
    }
    void refusalRowsCarryTheirLine()
    {
        QFETCH(QString, line);
        QFETCH(quint64, clientOrderId);
        QFETCH(QString, fundAccount);
        QFETCH(QString, securityCode);
        OrderResultRecord result;
        FileRequestRecord record {};
        QVERIFY(!checkOrderLine(line, 3, m_order, result, record, 1));
        QCOMPARE(result.clientOrderId, clientOrderId);
        QCOMPARE(result.fundAccount, fundAccount);
        QCOMPARE(result.securityCode, securityCode);
        // 101 comes from the base line; an empty security code marks the empty-line row, where the
        // market stays 0.
        QCOMPARE(result.marketId, securityCode.isEmpty() ? 0 : 101);
        QCOMPARE(textOf(record.payload.entrust.requestParams.fundAccount), fundAccount);
        // The sequence id is given to refused lines as well, and is never 0.
        QVERIFY(textOf(record.payload.entrust.requestParams.clientSeqId).toULongLong() != 0);
    }

    // A line with a field missing or added has no column whose position is certain: its row takes none of them
    // (another column's text, or another line's id, would pose as its own), and the desk books it under no account.
    void wrongCountTakesNoColumn_data()
    {
        QTest::addColumn<bool>("margin");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        // Works on a copy; every field right of the removed one moves one place to the left.
        const auto without = [](QStringList fields, int column) {
            fields.removeAt(column);
            return fields.join(',');
        };
        QStringList order = orderFields();
        order[ClientId] = "4242";
        // Filled so that a shifted column would hold a believable number. Without min_qty this 1
        // moves from position 13 to 12, where client_order_id is read.
        order[Biz] = "1";
        QStringList margin = marginFields();
        margin[ClientId] = "4343";
        margin[Biz] = "1";
        margin[Asset] = "7";
        QTest::newRow("no min_qty: business_type 1 would be the id")
            << false << without(order, MinQty) << QStringLiteral("第3行内容数量有误，应有14，实际为13");
        QTest::newRow("no cust_id: the fund account would be the cust_id")
            << false << without(order, Cust) << QStringLiteral("第3行内容数量有误，应有14，实际为13");
        QStringList added = order;
        // The new number takes position 12 and pushes the real id 4242 to 13.
        added.insert(ClientId, "9999");
        QTest::newRow("a column added before the id: the added number would be the id")
            << false << added.join(',') << QStringLiteral("第3行内容数量有误，应有14，实际为15");
        QStringList next = order;
        next[ClientId] = "5151";
        // No line feed lies between the two, so the last field of the first and the first of the
        // second merge into 1C001: 14 + 14 - 1 = 27.
        QTest::newRow("two lines run together: the first line's id would stand")
            << false << order.join(',') + next.join(',') << QStringLiteral("第3行内容数量有误，应有14，实际为27");
        QTest::newRow("a cut line's tail: its fragments would be the accounts")
            << false << QStringLiteral("A100000001,1") << QStringLiteral("第3行内容数量有误，应有14，实际为2");
        QTest::newRow("margin line without min_qty: business_type would be the id")
            << true << without(margin, MinQty) << QStringLiteral("第3行内容数量有误，应有16，实际为15");
        // cash_margin is the last column, so its loss shifts nothing. The id is dropped all the
        // same, because the count alone cannot tell which column went missing.
        QTest::newRow("margin line without cash_margin: the id is where it was, still not certain")
            << true << without(margin, Cash) << QStringLiteral("第3行内容数量有误，应有16，实际为15");
    }
    void wrongCountTakesNoColumn()
    {
        QFETCH(bool, margin);
        QFETCH(QString, line);
        QFETCH(QString, message);
        OrderResultRecord result;
        FileRequestRecord record {};
        QVERIFY(margin ? !checkMarginOrderLine(line, 3, m_margin, result, record, 2)
                       : !checkOrderLine(line, 3, m_order, result, record, 1));
        QCOMPARE(result.errorInfo, message);
        QCOMPARE(result.clientOrderId, quint64(0));
        QCOMPARE(result.custId, QString());
        QCOMPARE(result.fundAccount, QString());
        QCOMPARE(result.securityCode, QString());
        QCOMPARE(result.marketId, 0);
        QCOMPARE(textOf(record.payload.entrust.requestParams.custId), QString());
        QCOMPARE(textOf(record.payload.entrust.requestParams.fundAccount), QString());
        // Still its own line on the desk.
        QVERIFY(textOf(record.payload.entrust.requestParams.clientSeqId).toULongLong() != 0);
    }

    void acceptedOrderFillsRequest()
    {
        OrderResultRecord result;
        FileRequestRecord record {};
        // The largest 64-bit id must come through digit for digit, which a detour over a double or
        // a signed number would spoil. business_type is left empty to show its default.
        QVERIFY(checkOrderLine(lineWith(orderFields(), { { ClientId, "18446744073709551615" }, { Biz, "" } }), 1,
            m_order, result, record, 1));
        const TSSingleEntrustField &req = record.payload.entrust;
        QCOMPARE(textOf(req.requestParams.custId), QStringLiteral("C001"));
        QCOMPARE(textOf(req.requestParams.fundAccount), QString::fromLatin1(kSpot));
        QCOMPARE(textOf(req.requestParams.stockAcc), QString::fromLatin1(kSpotShanghai));
        // Not a column of the file: the trader's name is added to the request by the check, as are
        // the asset property, sequence id and order source.
        QCOMPARE(textOf(req.requestParams.traderName), QString::fromLatin1(kTrader));
        QCOMPARE(textOf(req.requestParams.assetProp), QStringLiteral("0"));
        QVERIFY(textOf(req.requestParams.clientSeqId).toULongLong() != 0);
        QCOMPARE(textOf(req.securityCode), QStringLiteral("600000"));
        QCOMPARE(int(req.marketCode), 101);
        QCOMPARE(int(req.side), 1);
        QCOMPARE(double(req.entrustPrice), 10.5);
        QCOMPARE(double(req.entrustQuantity), 100.0);
        // The default for an empty business_type.
        QCOMPARE(int(req.businessType), 1);
        QCOMPARE(int(req.orderSource), 2);
        QCOMPARE(textOf(req.kalOrderNo), QStringLiteral("18446744073709551615"));
        QCOMPARE(result.custId, QStringLiteral("C001"));
        QCOMPARE(result.fundAccount, QString::fromLatin1(kSpot));
        QCOMPARE(result.securityCode, QStringLiteral("600000"));
        QCOMPARE(result.marketId, 101);
        // Acceptance does not clear the code; it stays at the -1 that a new row has, for no reply
        // has come yet.
        QCOMPARE(result.errorCode, -1);

        // Without client_order_id a fresh number, distinct from the sequence id.
        FileRequestRecord second {};
        QVERIFY(checkOrderLine(lineWith(orderFields(), {}), 2, m_order, result, second, 1));
        const QString fresh = textOf(second.payload.entrust.kalOrderNo);
        QVERIFY(fresh.toULongLong() != 0);
        // The two ids serve different lookups, so one number must not be used for both.
        QVERIFY(fresh != textOf(second.payload.entrust.requestParams.clientSeqId));
    }

    void marginLines_data()
    {
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("orderType");
        QTest::newRow("margin buy") << Edits {} << QString() << 2;
        QTest::newRow("asset_prop 7 and cash_margin 2") << Edits { { Asset, "7" }, { Cash, "2" } } << QString() << 2;
        // The translated value 99 is allowed here, unlike in an order file.
        QTest::newRow("business type 100 accepted as 99") << Edits { { Biz, "100" } } << QString() << 2;
        // Side T fixes the order type at 1, so the U, tif 3 and levels 7 beside it are not put
        // through the mapping that would otherwise judge them.
        QTest::newRow("side T is market whatever the columns")
            << Edits { { Side, "T" }, { Type, "U" }, { Tif, "3" }, { Levels, "7" } } << QString() << 1;
        // The order_type column is held to its known values before side T overrides it, hence a
        // message about order_type and not about the mapping.
        QTest::newRow("side T still needs a known order_type")
            << Edits { { Side, "T" }, { Type, "7" } } << QStringLiteral("order_type取值不在规定范围内7") << -1;
        QTest::newRow("side X refused") << Edits { { Side, "X" } } << QStringLiteral("side取值不在规定范围内X") << -1;
        // Order files accept D; the two kinds of file have separate lists of sides.
        QTest::newRow("side D not a margin side")
            << Edits { { Side, "D" } } << QStringLiteral("side取值不在规定范围内D") << -1;
        QTest::newRow("cash_margin 4") << Edits { { Asset, "7" }, { Cash, "4" } }
                                       << QStringLiteral("信用账户标识字段不正确：4") << -1;
        QTest::newRow("asset_prop 0") << Edits { { Asset, "0" } } << QStringLiteral("资产账户属性字段不正确：0") << -1;
        // Both accounts are replaced by a matching pair, so the refusal can only come from the
        // kind of account.
        QTest::newRow("ordinary account in a margin file")
            << Edits { { Fund, kSpot }, { Acc, kSpotShanghai } }
            << QStringLiteral("资金账户不是信用账户，账号为") + kSpot << -1;
        QTest::newRow("14 fields") << Edits {} << QStringLiteral("第1行内容数量有误，应有16，实际为14") << -1;
        QTest::newRow("business type 3") << Edits { { Biz, "3" } } << QStringLiteral("business_type取值不在规定范围内3")
                                         << -1;
        QTest::newRow("mapping after the side")
            << Edits { { Tif, "3" } } << QStringLiteral("委托方式不在字典范围内，无法确定该委托为限价或市价委托。")
            << -1;
        QTest::newRow("price nan") << Edits { { Price, "nan" } } << QStringLiteral("price取值不在规定范围内nan") << -1;
    }
    void marginLines()
    {
        QFETCH(Edits, edits);
        QFETCH(QString, message);
        QFETCH(int, orderType);
        QStringList fields = marginFields();
        // Drops asset_prop and cash_margin, which leaves the shape of an order line; the row is
        // found by its name, as in orderLines().
        if (QByteArray(QTest::currentDataTag()) == "14 fields")
            fields = fields.mid(0, 14);
        OrderResultRecord result;
        FileRequestRecord record {};
        const bool accepted = checkMarginOrderLine(lineWith(fields, edits), 1, m_margin, result, record, 2);
        QCOMPARE(result.errorInfo, message);
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(result.type, 7);
        if (accepted) {
            QCOMPARE(record.kind, 2);
            QCOMPARE(int(record.payload.entrust.orderType), orderType);
            // The credit value is filled in even when the column is empty, as it is in the base
            // line.
            QCOMPARE(textOf(record.payload.entrust.requestParams.assetProp), QStringLiteral("7"));
            // 1 comes from an empty column, 99 from the row with 100.
            QVERIFY(record.payload.entrust.businessType == 1 || record.payload.entrust.businessType == 99);
        }
    }

    // Both lines are valid in themselves. What is refused is the pairing of function and kind:
    // checkOrderLine takes kind 1 and checkMarginOrderLine kind 2, and the message names the kind
    // that was passed.
    void wrongKind()
    {
        OrderResultRecord result;
        FileRequestRecord record {};
        QVERIFY(!checkOrderLine(lineWith(orderFields(), {}), 1, m_order, result, record, 2));
        QCOMPARE(result.errorInfo, QStringLiteral("资金账户属性错误，filetype:2"));
        QVERIFY(!checkMarginOrderLine(lineWith(marginFields(), {}), 1, m_margin, result, record, 1));
        QCOMPARE(result.errorInfo, QStringLiteral("资金账户属性错误，filetype:1"));
    }

    // A long message is cut on a character boundary in the request's copy, and the record's old payload is not
    // carried into the next line.
    void recordCopyIsBounded()
    {
        OrderResultRecord result;
        FileRequestRecord record {};
        // Each of these characters takes three bytes in UTF-8, so the account alone is 180 bytes
        // and the message cannot fit into 127.
        const QString longAccount = QString(60, QChar(0x4E2D));
        QVERIFY(!checkOrderLine(lineWith(orderFields(), { { Fund, longAccount } }), 1, m_order, result, record, 1));
        // The result row keeps the whole message; only the copy in the request is cut.
        QVERIFY(result.errorInfo.endsWith(longAccount));
        // Built from a char pointer, so it reads up to the first NUL: the cut copy has to be
        // terminated.
        const QByteArray copy(record.errorText);
        QVERIFY(copy.size() <= 127);
        QVERIFY(result.errorInfo.toUtf8().startsWith(copy));
        // A character cut in half would decode to U+FFFD and come back as other bytes, so equality
        // proves that the cut fell between characters.
        QCOMPARE(QString::fromUtf8(copy).toUtf8(), copy);
    }
};

// No widgets are involved, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_OrderFileValidator)
#include "tst_orderfilevalidator.moc"
