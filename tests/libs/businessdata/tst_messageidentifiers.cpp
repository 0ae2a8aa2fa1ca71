/*
 * Checks the text of message identifiers and payload field keys, string constants whose numbers
 * must follow from their place in the header. Two lists spell out that order, and the tests
 * recompute each entry from its position, so a constant that is changed, moved or doubled breaks a
 * comparison. One table cuts the identifier list into seven runs by prefix, first number, length
 * and offset. Another pins chosen constants to literal text, with no position arithmetic involved.
 * The last test puts the listed strings into sets to show that no two of them are equal.
 */
#include <MessageIdentifiers.h>

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Every identifier, in the order of the header: the seven runs one after the other.
const QStringList &allIdentifiers()
{
    // The tests work from positions: entry 12 is the ninth of run 2, which starts at entry 4 with
    // 205, so its text must end in 213. A constant added to a run goes in at its numeric place,
    // and the run's count, the offsets of the runs after it and the total of 147 have to change
    // with it. Swapping two entries fails even though the same strings are still present.
    static const QStringList list {
        EVT_FUND_UPDATED,
        EVT_POSITION_UPDATED,
        EVT_ENTRUST_UPDATED,
        EVT_DEAL_UPDATED,
        EVT_OMS_FUND_UPDATED,
        EVT_OMS_POSITION_UPDATED,
        EVT_OMS_ENTRUST_UPDATED,
        EVT_OMS_DEAL_UPDATED,
        EVT_ENTRUST_FEE_UPDATED,
        EVT_FUND_ASSETS_UPDATED,
        EVT_CREDIT_FUND_UPDATED,
        EVT_CREDIT_POSITION_UPDATED,
        EVT_CREDIT_ENTRUST_UPDATED,
        EVT_CREDIT_DEAL_UPDATED,
        EVT_CREDIT_BALANCE_UPDATED,
        EVT_ALGO_TASK_UPDATED,
        EVT_ALGO_TASK_RUN_INFO_UPDATED,
        EVT_CREDIT_CONTRACT_UPDATED,
        EVT_MARGIN_LENDING_LIMIT_UPDATED,
        EVT_KAL_INFO_UPDATE_220,
        EVT_CREDIT_SUBJECTS_UPDATED,
        EVT_TRADE_CONNECTION_STATUS,
        EVT_QUOTE_CONNECTION_STATUS,
        EVT_COMMON_12,
        EVT_KICKED_OFF,
        EVT_COMMON_14,
        EVT_COMMON_15,
        EVT_COMMON_16,
        EVT_COMMON_17,
        EVT_COMMON_18,
        EVT_COMMON_19,
        EVT_ALGO_PARAM_EDITED,
        QUOTE_SNAPSHOT_UPDATED,
        QUOTE_SNAPSHOT_PLUS_UPDATED,
        QUOTE_TICK_UPDATED,
        QUOTE_ISSUE_CONSTANT_REPLY,
        QUOTE_INFO_UPDATE_217,
        MSG_PUSH_401,
        MSG_PUSH_402,
        MSG_PUSH_403,
        MSG_PUSH_QUOTE,
        MSG_PUSH_TICK,
        MSG_PUSH_QZT_RECORD,
        MSG_ENTRUST_REPLY,
        MSG_CANCEL_REPLY,
        MSG_RESPONSE_303,
        MSG_RESPONSE_304,
        MSG_RESPONSE_305,
        MSG_RESPONSE_306,
        MSG_ENTRUST_QUERY_PAGE_REPLY,
        MSG_EXECUTION_QUERY_PAGE_REPLY,
        MSG_TRANSFER_REPLY,
        MSG_TRANSFER_QUERY_REPLY,
        MSG_RESPONSE_311,
        MSG_RESPONSE_312,
        MSG_RESPONSE_313,
        MSG_NEW_SHARES_INFO_REPLY,
        MSG_NEW_SHARES_QUOTA_REPLY,
        MSG_NEW_SHARES_PURCHASE_REPLY,
        MSG_NEW_SHARES_MATCHING_NO_REPLY,
        MSG_NEW_SHARES_WINNING_LOT_REPLY,
        MSG_RESPONSE_319,
        MSG_RESPONSE_320,
        MSG_RESPONSE_321,
        MSG_RESPONSE_322,
        MSG_FUND_ACC_RELATION_REPLY,
        MSG_RESPONSE_324,
        MSG_RESPONSE_325,
        MSG_RESPONSE_326,
        MSG_MAX_ORDER_QTY_REPLY,
        MSG_RESPONSE_328,
        MSG_RESPONSE_329,
        MSG_PRIVATE_CONTRACT_REPLY,
        MSG_BANK_TRANSFER_REPLY,
        MSG_BANK_TRANSFER_CUST_BANK_REPLY,
        MSG_BANK_TRANSFER_QUERY_REPLY,
        MSG_OMS_ENTRUST_REPLY,
        MSG_OMS_CANCEL_REPLY,
        MSG_BALANCE_QUERY_REPLY,
        MSG_STOCK_QUERY_REPLY,
        MSG_KAL_RESPONSE_1324,
        MSG_KAL_RESPONSE_1325,
        MSG_KAL_RESPONSE_1326,
        MSG_KAL_RESPONSE_1327,
        MSG_KAL_RESPONSE_1328,
        MSG_KAL_RESPONSE_1329,
        MSG_PRODUCT_COMMAND,
        MSG_ENTRUST_QUERY_REPLY,
        MSG_COUNTER_ENTRUST_QUERY_REPLY,
        MSG_CREDIT_CASH_STOCK_REPLY,
        MSG_EXECUTION_QUERY_REPLY,
        MSG_PORTFOLIO_INSTANCE_ADD_REPLY,
        MSG_KAL_RESPONSE_1336,
        MSG_PORTFOLIO_INSTANCE_UPDATE_REPLY,
        MSG_KAL_RESPONSE_1338,
        MSG_KAL_RESPONSE_1339,
        MSG_KAL_RESPONSE_1340,
        MSG_KAL_RESPONSE_1341,
        MSG_KAL_RESPONSE_1342,
        MSG_KAL_RESPONSE_1343,
        MSG_KAL_RESPONSE_1344,
        MSG_KAL_RESPONSE_1345,
        MSG_KAL_RESPONSE_1346,
        MSG_KAL_RESPONSE_1347,
        MSG_KAL_RESPONSE_1348,
        MSG_KAL_RESPONSE_1349,
        MSG_KAL_RESPONSE_1350,
        MSG_KAL_RESPONSE_1351,
        MSG_KAL_RESPONSE_1352,
        MSG_KAL_RESPONSE_1353,
        MSG_KAL_RESPONSE_1354,
        MSG_KAL_RESPONSE_1355,
        MSG_KAL_RESPONSE_1356,
        MSG_CREDIT_ENTRUST_REPLY,
        MSG_CREDIT_CANCEL_REPLY,
        MSG_MARGIN_ENTRUST_REPLY,
        MSG_CONTRACT_INFOS_QUERY_REPLY,
        MSG_KAL_RESPONSE_1361,
        MSG_KAL_RESPONSE_1362,
        MSG_ALGO_TASK_REPLY,
        MSG_ALGO_OPERATE_REPLY,
        MSG_ALGO_TASK_QUERY_REPLY,
        MSG_ALGO_TASK_RUN_INFO_REPLY,
        MSG_ALGO_STRATEGY_TYPE_REPLY,
        MSG_USER_ALGO_LIST_REPLY,
        MSG_LYNXO_AI_ONLINE_REPLY,
        MSG_LYNXO_RAISE_CUT_PRICE_REPLY,
        MSG_KAL_RESPONSE_1371,
        MSG_KAL_RESPONSE_1372,
        MSG_KAL_RESPONSE_1373,
        MSG_KAL_RESPONSE_1374,
        MSG_KAL_RESPONSE_1375,
        MSG_KAL_RESPONSE_1376,
        MSG_KAL_RESPONSE_1377,
        MSG_KAL_RESPONSE_1378,
        MSG_KAL_RESPONSE_1379,
        MSG_KAL_RESPONSE_1380,
        MSG_KAL_RESPONSE_1381,
        MSG_KAL_RESPONSE_1382,
        MSG_KAL_RESPONSE_1383,
        MSG_QZT_SUBSCRIBE_REPLY,
        MSG_KAL_RESPONSE_1385,
        MSG_KAL_RESPONSE_1386,
        MSG_KAL_RESPONSE_1387,
        MSG_FUND_ACC_LOGIN_REPLY,
        MSG_VALIDATE_FUND_ACC_PWD_REPLY,
        MSG_STRATEGY_API_CONFIG_REPLY,
    };
    // Built once, on the first call, and handed out by reference. Callers depend on this:
    // nothingCollides takes cbegin and cend from two separate calls, which have to be iterators of
    // the same list, and runsCountFromTheirFirstNumber holds a reference to an element across
    // several statements.
    return list;
}

// Every payload field key, in the order of the header.
const QStringList &allFieldKeys()
{
    // Entry i has to be the decimal text of 10005 + i, so KEY_RESULT_CODE at index 12 is "10017"
    // and the last entry, index 194, is "10199". Keys named after a bare number are listed as
    // well: without one of them, each later key would move down a position and no longer match its
    // number.
    static const QStringList list {
        KEY_FUND_ACCOUNT,
        KEY_RELATION_CUST_ID,
        KEY_FIELD_10007,
        KEY_ORDER_NO,
        KEY_ENTRUST_NO,
        KEY_DEAL_NO,
        KEY_FIELD_10011,
        KEY_RECORD_NUM,
        KEY_PAGE_NUMBER,
        KEY_PAGE_INDEX,
        KEY_MARKET_CODE,
        KEY_SECURITY_TYPE,
        KEY_RESULT_CODE,
        KEY_CLIENT_SEQ_ID,
        KEY_CLIENT_FEATURE_CODE,
        KEY_FIELD_10020,
        KEY_FIELD_10021,
        KEY_FIELD_10022,
        KEY_FIELD_10023,
        KEY_FIELD_10024,
        KEY_FIELD_10025,
        KEY_FIELD_10026,
        KEY_FIELD_10027,
        KEY_FIELD_10028,
        KEY_FIELD_10029,
        KEY_FIELD_10030,
        KEY_PARTITION_ID,
        KEY_PARTITION_TYPE,
        KEY_PARTITION_NAME,
        KEY_PARTITION_AVAILABLE,
        KEY_FIELD_10035,
        KEY_FIELD_10036,
        KEY_FIELD_10037,
        KEY_FIELD_10038,
        KEY_RESULT_TEXT,
        KEY_CONNECTED,
        KEY_ORDER_STATUS,
        KEY_FIELD_10042,
        KEY_QUOTA_CUST_ID,
        KEY_APP_QUOTA,
        KEY_FIELD_10045,
        KEY_SECURITY_CODE,
        KEY_FROM_PUSH,
        KEY_FIELD_10048,
        KEY_FIELD_10049,
        KEY_FIELD_10050,
        KEY_FIELD_10051,
        KEY_STOCK_ACCOUNT,
        KEY_REPLY_ENTRUST_NO,
        KEY_FIELD_10054,
        KEY_FIELD_10055,
        KEY_FIELD_10056,
        KEY_FIELD_10057,
        KEY_FIELD_10058,
        KEY_FIELD_10059,
        KEY_FIELD_10060,
        KEY_FIELD_10061,
        KEY_FIELD_10062,
        KEY_FIELD_10063,
        KEY_FIELD_10064,
        KEY_FIELD_10065,
        KEY_FIELD_10066,
        KEY_FIELD_10067,
        KEY_FIELD_10068,
        KEY_FIELD_10069,
        KEY_FIELD_10070,
        KEY_FIELD_10071,
        KEY_FIELD_10072,
        KEY_ERROR_CODE,
        KEY_STAR_QUOTA,
        KEY_FIELD_10075,
        KEY_FIELD_10076,
        KEY_FIELD_10077,
        KEY_FIELD_10078,
        KEY_FIELD_10079,
        KEY_FIELD_10080,
        KEY_FIELD_10081,
        KEY_INSTANCE_ID,
        KEY_FIELD_10083,
        KEY_FIELD_10084,
        KEY_ORDER_SOURCE,
        KEY_FIELD_10086,
        KEY_FIELD_10087,
        KEY_FIELD_10088,
        KEY_FIELD_10089,
        KEY_FIELD_10090,
        KEY_FIELD_10091,
        KEY_FIELD_10092,
        KEY_ERROR_MESSAGE,
        KEY_FIELD_10094,
        KEY_FIELD_10095,
        KEY_FIELD_10096,
        KEY_FIELD_10097,
        KEY_FIELD_10098,
        KEY_FIELD_10099,
        KEY_FIELD_10100,
        KEY_FIELD_10101,
        KEY_FIELD_10102,
        KEY_FIELD_10103,
        KEY_ASSET_PROP,
        KEY_CUST_ID,
        KEY_FIELD_10106,
        KEY_ENTRUST_NO_LIST,
        KEY_POSITION_KEY_LIST,
        KEY_ALGO_RECORD,
        KEY_ALGO_RECORD_NUM,
        KEY_LAST_INDEX,
        KEY_ALGO_TASK_NO,
        KEY_ALGO_TASK_NAME,
        KEY_ISSUE_LIST,
        KEY_FIELD_10115,
        KEY_FIELD_10116,
        KEY_FIELD_10117,
        KEY_FIELD_10118,
        KEY_RELATION_LIST,
        KEY_FIELD_10120,
        KEY_FIELD_10121,
        KEY_FIELD_10122,
        KEY_FIELD_10123,
        KEY_FIELD_10124,
        KEY_FIELD_10125,
        KEY_FIELD_10126,
        KEY_FIELD_10127,
        KEY_FIELD_10128,
        KEY_FIELD_10129,
        KEY_FIELD_10130,
        KEY_FIELD_10131,
        KEY_FIELD_10132,
        KEY_FIELD_10133,
        KEY_FIELD_10134,
        KEY_FIELD_10135,
        KEY_FIELD_10136,
        KEY_FIELD_10137,
        KEY_FIELD_10138,
        KEY_FIELD_10139,
        KEY_FIELD_10140,
        KEY_FIELD_10141,
        KEY_FIELD_10142,
        KEY_FIELD_10143,
        KEY_FIELD_10144,
        KEY_FIELD_10145,
        KEY_FIELD_10146,
        KEY_FIELD_10147,
        KEY_FIELD_10148,
        KEY_FIELD_10149,
        KEY_FIELD_10150,
        KEY_FIELD_10151,
        KEY_FIELD_10152,
        KEY_FIELD_10153,
        KEY_FIELD_10154,
        KEY_REJECT_REASON_CODE,
        KEY_REJECT_REASON,
        KEY_SYSTEM_TYPE,
        KEY_MONITOR_FLAG,
        KEY_MONITOR_LIST,
        KEY_MONITOR_VALUE_A,
        KEY_MONITOR_VALUE_B,
        KEY_MAX_ORDER_QTY,
        KEY_THEORETICAL_ORDER_QTY,
        KEY_TOTAL_ASSETS,
        KEY_MARKET_VALUE,
        KEY_CASH_ASSETS,
        KEY_FIELD_10167,
        KEY_FIELD_10168,
        KEY_FIELD_10169,
        KEY_FIELD_10170,
        KEY_FIELD_10171,
        KEY_FIELD_10172,
        KEY_FIELD_10173,
        KEY_FIELD_10174,
        KEY_FIELD_10175,
        KEY_FIELD_10176,
        KEY_FIELD_10177,
        KEY_FIELD_10178,
        KEY_FIELD_10179,
        KEY_FIELD_10180,
        KEY_FIELD_10181,
        KEY_FIELD_10182,
        KEY_FIELD_10183,
        KEY_FIELD_10184,
        KEY_QZT_RECORD_LIST,
        KEY_FIELD_10186,
        KEY_FIELD_10187,
        KEY_FIELD_10188,
        KEY_FIELD_10189,
        KEY_FIELD_10190,
        KEY_FIELD_10191,
        KEY_FIELD_10192,
        KEY_CREDIT_IDENTIFICATION,
        KEY_FIELD_10194,
        KEY_FIELD_10195,
        KEY_FIELD_10196,
        KEY_BANK_ACCOUNT_LIST,
        KEY_BANK_TRANSFER_RECORD_LIST,
        KEY_TRANSFER_RECORD_LIST,
    };
    return list;
}

} // namespace

// Qt Test runs the private slots as tests, in the order of their declaration. A slot whose name
// ends in _data is not a test of its own: it fills the table for the slot with the same name minus
// the suffix, which then runs once per row. The two names have to stay matched, or QFETCH finds no
// data to read.
class tst_MessageIdentifiers : public QObject
{
    Q_OBJECT

private slots:
    void runsCountFromTheirFirstNumber_data();
    void runsCountFromTheirFirstNumber();
    void workedValues_data();
    void workedValues();
    void fieldKeysCountFrom10005();
    void nothingCollides();
};

// The rows cover the identifier list without gap or overlap, because each offset is the previous
// offset plus the previous count: 0 + 4 = 4, 4 + 17 = 21, 21 + 11 = 32, 32 + 5 = 37, 37 + 6 = 43,
// 43 + 33 = 76, and 76 + 71 = 147 is the size of the list. A count set too low would not fail; it
// would leave the end of that run uncompared.
void tst_MessageIdentifiers::runsCountFromTheirFirstNumber_data()
{
    // The << chains below fill the columns in this order, and each value must have the type of its
    // column. String literals fit the QString columns because Qt Test stores a const char pointer
    // as a QString.
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("offset"); // position of the run's first constant in the header

    QTest::newRow("run 1 events INFO_UPDATE 201-204") << "VEX_COMMON_EVENTTYPE"
                                                      << "INFO_UPDATE" << 201 << 4 << 0;
    // Both ends of the range in the row name are included, so the count is 221 - 205 + 1 = 17.
    QTest::newRow("run 2 events KAL_INFO_UPDATE 205-221") << "VEX_COMMON_EVENTTYPE"
                                                          << "KAL_INFO_UPDATE" << 205 << 17 << 4;
    // The kind resembles the category here, so the two follow each other in the text, as in
    // VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_10.
    QTest::newRow("run 3 events VEX_COM_EVENTTYPE 10-20") << "VEX_COMMON_EVENTTYPE"
                                                          << "VEX_COM_EVENTTYPE" << 10 << 11 << 21;
    // Run 4 has the kind of run 1 and numbers that also occur in run 2, so neither the kind nor
    // the number is enough to tell two messages apart. Only the full text is.
    QTest::newRow("run 4 quotes INFO_UPDATE 213-217") << "VEX_COMMON_QUOTETYPE"
                                                      << "INFO_UPDATE" << 213 << 5 << 32;
    QTest::newRow("run 5 messages PUSH_MSG 401-406") << "VEX_COMMON_MSGTYPE"
                                                     << "PUSH_MSG" << 401 << 6 << 37;
    QTest::newRow("run 6 messages RESPONSE_RECEIVED 301-333") << "VEX_COMMON_MSGTYPE"
                                                              << "RESPONSE_RECEIVED" << 301 << 33 << 43;
    // The last number, 1390, belongs to entry 76 + 70 = 146, the final index of the list.
    QTest::newRow("run 7 messages KAL_RESPONSE_RECEIVED 1320-1390") << "VEX_COMMON_MSGTYPE"
                                                                    << "KAL_RESPONSE_RECEIVED" << 1320 << 71 << 76;
}

// Rebuilds the text of each constant in a run from the row and compares it with the list. For run
// 6, i = 32 reads entry 43 + 32 = 75, MSG_BANK_TRANSFER_QUERY_REPLY, and expects
// VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_333. A failing QCOMPARE returns from the function, so a row
// reports its first mismatch only, while the other rows still run.
void tst_MessageIdentifiers::runsCountFromTheirFirstNumber()
{
    QFETCH(QString, category);
    QFETCH(QString, kind);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, offset);

    // Checked before any indexing, since QStringList::at requires a valid index and run 7 reads up
    // to entry 146.
    QCOMPARE(allIdentifiers().size(), 147);
    // Static, so one pattern object serves all rows. Digits may appear only in the final number,
    // and that number may not begin with 0: a text ending in _0205 would be refused.
    static const QRegularExpression shape(QStringLiteral("^[A-Z_]+_[1-9][0-9]*$"));
    for (int i = 0; i < count; ++i) {
        const QString &id = allIdentifiers().at(offset + i);
        // The arg call with two strings fills %1 and %2 in one pass; the next call then fills %3,
        // the lowest marker left.
        QCOMPARE(id, QStringLiteral("%1_%2_%3").arg(category, kind).arg(first + i));
        // The comparison above takes category and kind from the table, so a lower-case letter or
        // stray digit present in both the table and the header would get past it. The pattern does
        // not depend on the table.
        QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
    }
}

// Nothing in these rows is computed from a position, so a mistake made alike in the list order and
// in the run table still shows up here. The rows favour the ends of runs and numbers that occur in
// more than one run.
void tst_MessageIdentifiers::workedValues_data()
{
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("text");

    QTest::newRow("run 2 starts at 205") << EVT_OMS_FUND_UPDATED << "VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_205";
    QTest::newRow("run 7 ends at 1390") << MSG_STRATEGY_API_CONFIG_REPLY
                                        << "VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1390";
    // EVT_KAL_INFO_UPDATE_220 is entry 19 and this constant entry 20, which gives 205 + 16 = 221.
    // If the entry for 220 were dropped, this one would slide into its place.
    QTest::newRow("unused 220 keeps its place before 221")
        << EVT_CREDIT_SUBJECTS_UPDATED << "VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_221";
    QTest::newRow("run 3 starts with two digits")
        << EVT_TRADE_CONNECTION_STATUS << "VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_10";
    QTest::newRow("run 3 ends at 20") << EVT_ALGO_PARAM_EDITED << "VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_20";
    QTest::newRow("credit order event is 213")
        << EVT_CREDIT_ENTRUST_UPDATED << "VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_213";
    // The same number as in the row before, yet a different string: code that looked only at the
    // digits at the end would take a quote for a credit order event.
    QTest::newRow("snapshot quote is also 213") << QUOTE_SNAPSHOT_UPDATED << "VEX_COMMON_QUOTETYPE_INFO_UPDATE_213";
    QTest::newRow("older fund event is 201") << EVT_FUND_UPDATED << "VEX_COMMON_EVENTTYPE_INFO_UPDATE_201";
    QTest::newRow("limit-up snatch push is 406") << MSG_PUSH_QZT_RECORD << "VEX_COMMON_MSGTYPE_PUSH_MSG_406";
    QTest::newRow("kick-off is 13") << EVT_KICKED_OFF << "VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_13";
    QTest::newRow("credit order reply is 1357")
        << MSG_CREDIT_ENTRUST_REPLY << "VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1357";
    QTest::newRow("bank transfer history reply is 333")
        << MSG_BANK_TRANSFER_QUERY_REPLY << "VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_333";

    // The keys 10001 to 10004 lie below the range of allFieldKeys, so they are checked by name,
    // here and in fieldKeysCountFrom10005.
    QTest::newRow("record key target") << KEY_TARGET << "10001";
    QTest::newRow("record key security") << KEY_SECURITY << "10004";
    QTest::newRow("first field key") << KEY_FUND_ACCOUNT << "10005";
    QTest::newRow("unused 10007 keeps its place before 10008") << KEY_ORDER_NO << "10008";
    QTest::newRow("result code") << KEY_RESULT_CODE << "10017";
    QTest::newRow("result text") << KEY_RESULT_TEXT << "10039";
    QTest::newRow("error code") << KEY_ERROR_CODE << "10073";
    QTest::newRow("error message") << KEY_ERROR_MESSAGE << "10093";
    QTest::newRow("algo task number") << KEY_ALGO_TASK_NO << "10112";
    QTest::newRow("last field key") << KEY_TRANSFER_RECORD_LIST << "10199";
    // These two constants repeat the text of a listed key. KEY_ISSUE_RECORD equals KEY_ISSUE_LIST,
    // entry 109, 10005 + 109 = 10114, and KEY_QZT_RECORD equals KEY_QZT_RECORD_LIST, entry 180,
    // 10005 + 180 = 10185. For that reason they cannot join allFieldKeys, where equal strings
    // would break both the count and the uniqueness check.
    QTest::newRow("issue record names the issue list key") << KEY_ISSUE_RECORD << "10114";
    QTest::newRow("snatch record names the snatch list key") << KEY_QZT_RECORD << "10185";
}

void tst_MessageIdentifiers::workedValues()
{
    QFETCH(QString, constant);
    QFETCH(QString, text);
    QCOMPARE(constant, text);
}

void tst_MessageIdentifiers::fieldKeysCountFrom10005()
{
    // The loop below is bounded by the actual size, so it would not notice a key missing at the
    // end. The fixed count does: 195 keys starting at 10005 end at 10199.
    QCOMPARE(allFieldKeys().size(), 195);
    for (int i = 0; i < allFieldKeys().size(); ++i)
        QCOMPARE(allFieldKeys().at(i), QString::number(10005 + i));
    // Each braced list needs its own parentheses, because the preprocessor does not see braces as
    // grouping and would split the macro's arguments at the commas inside them.
    QCOMPARE((QStringList { KEY_TARGET, KEY_MSG_TYPE, KEY_IS_EVENT, KEY_SECURITY }),
        (QStringList { "10001", "10002", "10003", "10004" }));
}

// A set keeps one copy of equal strings, so a set as large as its input proves that all the inputs
// differ. That holds for the 147 identifiers and for the 4 + 195 = 199 keys.
void tst_MessageIdentifiers::nothingCollides()
{
    const QSet<QString> ids(allIdentifiers().cbegin(), allIdentifiers().cend());
    QCOMPARE(ids.size(), 147);

    QStringList keys { KEY_TARGET, KEY_MSG_TYPE, KEY_IS_EVENT, KEY_SECURITY };
    keys += allFieldKeys();
    const QSet<QString> keySet(keys.cbegin(), keys.cend());
    QCOMPARE(keySet.size(), 4 + 195);
    // Neither set shares a string with the other, so an identifier can never be mistaken for a
    // field key.
    QVERIFY(!ids.intersects(keySet));
}

// The guiless main runs the tests under a QCoreApplication, so no display is needed. As the
// Q_OBJECT class is declared in a .cpp, the moc output has to be included after it.
QTEST_GUILESS_MAIN(tst_MessageIdentifiers)
#include "tst_messageidentifiers.moc"
