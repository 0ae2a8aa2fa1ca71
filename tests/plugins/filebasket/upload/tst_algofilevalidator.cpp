// Algo create files (JSON) and algo command lines: keys, JSON types and ranges, accounts, empty arrays, default
// task names, client numbers, and the payload an accepted file or line fills.

#include "FilebasketFixture.h"

#include <upload/AlgoFileValidator.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace filebasket;
using namespace fbtest;

namespace {

// Builds the one valid TWAP request the create-file tests start from. createFile and
// acceptedFileFillsPayload send it through editedDocument with a single key changed or removed,
// defaultTaskNames strips its optional keys, and wrongKinds sends it whole under the wrong kind.
// The command-line tests need no document: they check single CSV lines against the tasks that
// initTestCase put in the store. Both paths end in an OrderResultRecord, which holds the message,
// and a FileRequestRecord, which holds the payload.
QJsonObject createDocument()
{
    QJsonObject account { { "cust_id", "C001" }, { "fund_account_id", kSpot }, { "asset_prop", "0" } };
    QJsonObject order { { "security_id", "600000" }, { "market_id", 101 }, { "side", "1" }, { "algo_qty", 1000 },
        { "order_type", 2 }, { "algo_price", 10.5 }, { "time_start", "09:30:00" }, { "time_end", "14:57:00" },
        { "part_rate", 0.1 }, { "min_amount", 0 }, { "algo_params", QJsonArray {} } };
    return QJsonObject { { "algo_name", "twap" }, { "accounts", QJsonArray { account } },
        { "orders", QJsonArray { order } }, { "task_name", "t1" }, { "create_and_run", true },
        { "task_client_no", "12345" } };
}

// "key" at the top, "accounts.key" or "orders.key" in element 0; an undefined value removes the key.
QByteArray editedDocument(const QString &path, const QJsonValue &value)
{
    QJsonObject top = createDocument();
    // "accounts.cust_id" splits into the array name and the key inside its first element. A path
    // without a dot stays whole and names a top-level key.
    const QStringList parts = path.split(QLatin1Char('.'));
    if (parts.size() == 1) {
        if (value.isUndefined())
            top.remove(path);
        else
            top.insert(path, value);
    } else {
        QJsonArray array = top.value(parts.at(0)).toArray();
        QJsonObject element = array.at(0).toObject();
        if (value.isUndefined())
            element.remove(parts.at(1));
        else
            element.insert(parts.at(1), value);
        // toArray() and toObject() return copies, so the changed element goes back into the array
        // and the array back into the top object. Without both steps the edit would be lost and
        // the row would test the unchanged document.
        array[0] = element;
        top.insert(parts.at(0), array);
    }
    return QJsonDocument(top).toJson();
}

// Seconds since the epoch for a wall-clock time on the current local date. Files carry times
// without a date, and the payload is expected to hold them as moments of today.
qint64 todayAt(const char *time)
{
    return QDateTime(QDate::currentDate(), QTime::fromString(QString::fromLatin1(time), "hh:mm:ss")).toSecsSinceEpoch();
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order declared, so they share
// one seeded store. A slot ending in _data supplies the rows for the slot of the same name without
// that ending.
class tst_AlgoFileValidator : public QObject
{
    Q_OBJECT

    QFileInfo m_create { QStringLiteral("/requests/algocreate_demo_1.json") };
    // Both paths serve as names: the content under test is handed over separately, so neither file
    // has to exist.
    QFileInfo m_cmd { QStringLiteral("/requests/algocmd_demo_1.csv") };

private slots:
    void initTestCase()
    {
        // The store is seeded before the tasks are added. Later rows rely on exactly these two:
        // 501 belongs to the spot account and 502 to the credit account, and together they make
        // the next TWAP task number 3.
        seedStore();
        addAlgoTask(kSpot, 501, "TWAP");
        addAlgoTask(kCredit, 502, "TWAP");
    }

    // Each row changes one key of the valid document and gives the complete message expected. An
    // empty message means the file must be accepted.
    void createFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        const QJsonValue none(QJsonValue::Undefined);
        // Message wording varies between keys, even in the case of "Key" and in the words before
        // the colon. This template fits only the rows that use it; algo_name and orders spell out
        // their own texts.
        const QString missing = QStringLiteral("Json Key错误: Json文件缺少key-[%1]!");
        // %1 is the value and %2 the key, though the key comes first in the text. So
        // range.arg("103", "market_id") gives the value first and the key second.
        const QString range = QStringLiteral("Json值错误: key-[%2]的值-[%1]超出取值范围!");
        // Writes the value that is already there, so this row sends the base document unchanged.
        QTest::newRow("accepted") << "task_name" << QJsonValue("t1") << QString();
        // The upper limit of 1 has a small tolerance: 1.0000005 passes, while 1.01 in a later row
        // is refused.
        QTest::newRow("part_rate 1.0000005 within tolerance")
            << "orders.part_rate" << QJsonValue(1.0000005) << QString();
        QTest::newRow("algo_name POV") << "algo_name" << QJsonValue("POV")
                                       << QStringLiteral("Json值错误: key-[algo_name]值不是有效的算法类型!");
        QTest::newRow("algo_name missing")
            << "algo_name" << none << QStringLiteral("Json key错误: Json文件缺少key-[algo_name]!");
        QTest::newRow("algo_name a number")
            << "algo_name" << QJsonValue(5) << QStringLiteral("Json值错误: Json文件key-[algo_name]需要string类型值!");
        QTest::newRow("algo_name empty") << "algo_name" << QJsonValue("")
                                         << QStringLiteral("Json值错误: key-[algo_name]值不能为空!");
        // An empty accounts array gets the message for a missing key, not one about its content.
        // Orders behaves alike, with its own wording.
        QTest::newRow("accounts empty") << "accounts" << QJsonValue(QJsonArray {}) << missing.arg("accounts");
        QTest::newRow("accounts an object") << "accounts" << QJsonValue(QJsonObject {})
                                            << QStringLiteral("Json值错误: Json文件key-[accounts]值需要array类型值!");
        QTest::newRow("accounts of strings")
            << "accounts" << QJsonValue(QJsonArray { "x" })
            << QStringLiteral("Json值错误: Json文件array-accounts[0]需要json项目类型值!");
        QTest::newRow("orders empty") << "orders" << QJsonValue(QJsonArray {})
                                      << QStringLiteral("Json错误: Json文件缺少key-[orders]!");
        QTest::newRow("orders missing") << "orders" << none << QStringLiteral("Json错误: Json文件缺少key-[orders]!");
        QTest::newRow("cust_id empty") << "accounts.cust_id" << QJsonValue("")
                                       << QStringLiteral("Json值错误: json文件key-[cust_id]的值不能为空!");
        QTest::newRow("foreign fund account")
            << "accounts.fund_account_id" << QJsonValue("555")
            << QStringLiteral("Json值错误: key-[fund_account_id]的值-[555]不在您的账户列表内!");
        // 7 is refused because it does not match the fund account, while 2 in the next row is
        // refused as out of range. The two messages come from different checks and must not be
        // merged.
        QTest::newRow("asset_prop 7 for an ordinary account")
            << "accounts.asset_prop" << QJsonValue("7")
            << QStringLiteral("Json值错误: key-[asset_prop]的值-[7]与资金账户不匹配!");
        QTest::newRow("asset_prop 2")
            << "accounts.asset_prop" << QJsonValue("2")
            << QStringLiteral("Json值错误: key-[asset_prop]的值-[2]超出取值范围!(目前算法仅支持现货和信用交易）");
        QTest::newRow("asset_prop empty counts as 0") << "accounts.asset_prop" << QJsonValue("") << QString();
        QTest::newRow("security_id a number")
            << "orders.security_id" << QJsonValue(600000)
            << QStringLiteral("Json值错误: Json文件key-[security_id]值需要string类型值!");
        // The message names -1 instead of 101.5, because a fraction does not convert to an integer
        // market number. The 103 row shows a whole number being quoted as it stands.
        QTest::newRow("market_id not whole") << "orders.market_id" << QJsonValue(101.5) << range.arg("-1", "market_id");
        QTest::newRow("market_id 103") << "orders.market_id" << QJsonValue(103) << range.arg("103", "market_id");
        QTest::newRow("side X") << "orders.side" << QJsonValue("X") << range.arg("X", "side");
        QTest::newRow("side empty") << "orders.side" << QJsonValue("")
                                    << QStringLiteral("Json值错误: key-[side]的值不可为空!");
        // Numbers in quotes are not converted: the string "1000" fails on its type before its
        // value counts.
        QTest::newRow("algo_qty a string") << "orders.algo_qty" << QJsonValue("1000")
                                           << QStringLiteral("Json值错误: Json文件key-[algo_qty]需要double类型值!");
        // Quantities appear in the message with three decimals, as does part_rate, whereas
        // order_type, algo_price and min_amount are quoted as plain whole numbers in these rows.
        QTest::newRow("algo_qty 0") << "orders.algo_qty" << QJsonValue(0) << range.arg("0.000", "algo_qty");
        QTest::newRow("algo_qty negative") << "orders.algo_qty" << QJsonValue(-5) << range.arg("-5.000", "algo_qty");
        QTest::newRow("order_type 3") << "orders.order_type" << QJsonValue(3) << range.arg("3", "order_type");
        // The base order has order_type 2, a limit task, which is why the price is required here
        // and may not be 0 in the next row.
        QTest::newRow("limit without algo_price") << "orders.algo_price" << none << missing.arg("algo_price");
        QTest::newRow("algo_price 0 for a limit task")
            << "orders.algo_price" << QJsonValue(0) << range.arg("0", "algo_price");
        // Times need the full hh:mm:ss form; 9:30 lacks the seconds.
        QTest::newRow("time_start 9:30") << "orders.time_start" << QJsonValue("9:30")
                                         << QStringLiteral("Json值错误: key-[time_start]的值-[9:30]非法!");
        QTest::newRow("time_end 25:00:00") << "orders.time_end" << QJsonValue("25:00:00")
                                           << QStringLiteral("Json值错误: key-[time_end]的值-[25:00:00]非法!");
        // Each time is checked by itself and the two are not compared, so an end of 09:00:00 with
        // a start of 09:30:00 is accepted.
        QTest::newRow("end before start passes") << "orders.time_end" << QJsonValue("09:00:00") << QString();
        QTest::newRow("part_rate 1.01") << "orders.part_rate" << QJsonValue(1.01) << range.arg("1.010", "part_rate");
        QTest::newRow("part_rate missing") << "orders.part_rate" << none << missing.arg("part_rate");
        QTest::newRow("min_amount negative") << "orders.min_amount" << QJsonValue(-1) << range.arg("-1", "min_amount");
        QTest::newRow("algo_params an object")
            << "orders.algo_params" << QJsonValue(QJsonObject {})
            << QStringLiteral("Json值错误: Json文件key-[algo_params]需要array类型值!");
        QTest::newRow("task_name a number")
            << "task_name" << QJsonValue(5) << QStringLiteral("Json值错误: Json文件key-[task_name]需要string类型值!");
        QTest::newRow("create_and_run a string")
            << "create_and_run" << QJsonValue("yes")
            << QStringLiteral("Json值错误: Json文件key-[create_and_run]需要bool类型值!");
        // Sent, a task that is to wait would start at once: the request has no field for the wish.
        QTest::newRow("create_and_run false")
            << "create_and_run" << QJsonValue(false)
            << QStringLiteral(
                   "Json值错误: key-[create_and_run]的值-[false]不受支持!（不支持只创建不启动的任务，未发送）");
        // Leaving the key out is allowed and counts as true, which defaultTaskNames checks in the
        // payload. Only an explicit false is refused.
        QTest::newRow("create_and_run absent") << "create_and_run" << none << QString();
    }
    void createFile()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        OrderResultRecord result;
        FileRequestRecord record {};
        // 3 is the request kind of a create file and comes back in record.kind; command lines use
        // 4. wrongKinds covers the two being swapped.
        const bool accepted = checkAlgoCreateFile(editedDocument(path, value), m_create, result, record, 3);
        // The text is compared before the verdict, so a failing row prints the message actually
        // produced rather than just true against false.
        QCOMPARE(result.errorInfo, message);
        QCOMPARE(accepted, message.isEmpty());
        // Type, file name and kind are expected on refused files too, so a refusal can still be
        // traced to its file. The name is the base name, without folder or extension.
        QCOMPARE(result.type, -1);
        QCOMPARE(result.fileName, QStringLiteral("algocreate_demo_1"));
        QCOMPARE(record.kind, 3);
        if (accepted) {
            QCOMPARE(result.clientOrderId, quint64(12345));
        } else {
            // The file's own number is read only after every check passed.
            QVERIFY(result.clientOrderId != 0);
            QVERIFY(result.clientOrderId != 12345);
            // The record keeps its error as raw UTF-8 bytes that may be shorter than the full
            // message, so it is compared as a prefix. Comparing bytes also works if the text ends
            // inside a multi-byte character.
            QVERIFY(message.toUtf8().startsWith(QByteArray(record.errorText)));
        }
    }

    // Input that fails before or during parsing. Only the start of each message is fixed, since
    // the rest may depend on the JSON parser.
    void hostileBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("cut off") << QByteArray("{\"algo_name\":") << QStringLiteral("Json文件错误: ");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("Json文件错误: ");
        // Valid JSON whose top level is not an object. It gets its own message, not a parser
        // error.
        QTest::newRow("an array") << QByteArray("[1,2]") << QStringLiteral("Json文件错误: 不是一个合法的json文件!");
        // The bytes FF and FE never occur in UTF-8. The short prefix accepts a refusal either by
        // the parser or by a later check of the value.
        QTest::newRow("not UTF-8") << QByteArray("{\"algo_name\":\"\xff\xfe\"}") << QStringLiteral("Json");
    }
    void hostileBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, prefix);
        OrderResultRecord result;
        FileRequestRecord record {};
        QVERIFY(!checkAlgoCreateFile(bytes, m_create, result, record, 3));
        QVERIFY2(result.errorInfo.startsWith(prefix), qPrintable(result.errorInfo));
    }

    void acceptedFileFillsPayload()
    {
        OrderResultRecord result;
        FileRequestRecord record {};
        // Order type 1 is a market task. The document still contains algo_price 10.5, so the zero
        // price expected below shows that the file's price is dropped.
        QVERIFY(checkAlgoCreateFile(editedDocument("orders.order_type", 1), m_create, result, record, 3));
        const FileAlgoRequest &algo = record.payload.algo;
        // The payload carries the algorithm name in upper case, while the result keeps the file's
        // own spelling, "twap".
        QCOMPARE(textOf(algo.algoName), QStringLiteral("TWAP"));
        QCOMPARE(result.algoName, QStringLiteral("twap"));
        QCOMPARE(textOf(algo.custId), QStringLiteral("C001"));
        QCOMPARE(textOf(algo.fundAccount), QString::fromLatin1(kSpot));
        QCOMPARE(textOf(algo.assetProp), QStringLiteral("0"));
        QCOMPARE(result.assetProp, QStringLiteral("0"));
        QCOMPARE(textOf(algo.securityId), QStringLiteral("600000"));
        QCOMPARE(algo.marketId, 101);
        QCOMPARE(algo.side, 1);
        QCOMPARE(algo.quantity, 1000.0);
        QCOMPARE(algo.orderType, 1);
        QCOMPARE(algo.price, 0.0); // a market task sends no price
        QCOMPARE(algo.startTime, todayAt("09:30:00"));
        QCOMPARE(algo.endTime, todayAt("14:57:00"));
        // The parameter text is built from the order's separate fields, as key&&value pairs joined
        // by ||. Times are epoch seconds and numbers have three decimals: 0.1 becomes 0.100 and 0
        // becomes 0.000. The order of the pairs is part of the expected text.
        QCOMPARE(textOf(algo.params),
            QStringLiteral("TimeStart&&%1||TimeEnd&&%2||PartRate&&0.100||MinAmount&&0.000")
                .arg(todayAt("09:30:00"))
                .arg(todayAt("14:57:00")));
        QCOMPARE(textOf(algo.taskName), QStringLiteral("t1"));
        QCOMPARE(algo.createAndRun, true);
        QCOMPARE(algo.taskClientNo, quint64(12345));
    }

    // The sample the demo guide offers (demo/) stays a file the desk takes: a TWAP buy of 1,000 600036 up to 36.00.
    void demoSampleIsAccepted()
    {
        // The macro must expand to a string literal holding the sample's path, because
        // QStringLiteral takes nothing else.
        QFile sample(QStringLiteral(VEX_DEMO_ALGO_SAMPLE));
        QVERIFY2(sample.open(QIODevice::ReadOnly), qPrintable(sample.fileName()));
        OrderResultRecord result;
        FileRequestRecord record {};
        QVERIFY2(checkAlgoCreateFile(sample.readAll(), QFileInfo(sample.fileName()), result, record, 3),
            qPrintable(result.errorInfo));
        const FileAlgoRequest &algo = record.payload.algo;
        QCOMPARE(textOf(algo.algoName), QStringLiteral("TWAP"));
        // The sample must name the fixture's spot account, so a change to kSpot needs the same
        // change in the sample file.
        QCOMPARE(textOf(algo.fundAccount), QString::fromLatin1(kSpot));
        QCOMPARE(textOf(algo.securityId), QStringLiteral("600036"));
        QCOMPARE(algo.marketId, 101);
        QCOMPARE(algo.side, 1);
        QCOMPARE(algo.quantity, 1000.0);
        QCOMPARE(algo.orderType, 2);
        QCOMPARE(algo.price, 36.0);
        QCOMPARE(algo.startTime, todayAt("09:30:00"));
        QCOMPARE(algo.endTime, todayAt("14:57:00"));
        QCOMPARE(algo.createAndRun, true);
    }

    void defaultTaskNames_data()
    {
        QTest::addColumn<QString>("algo");
        QTest::addColumn<QString>("security");
        QTest::addColumn<int>("market");
        QTest::addColumn<QString>("name");
        // The name is the upper-case algorithm, the next number for that algorithm, then security
        // and market. Tasks 501 and 502 are both TWAP, hence 3, although the file names only the
        // spot account. Files accepted by earlier slots do not raise the number, since checking a
        // file adds no task.
        QTest::newRow("third TWAP over both accounts") << "twap"
                                                       << "600000" << 101 << "TWAP_3_600000.101";
        // The store holds no VWAP task, so counting starts at 1: each algorithm is numbered
        // separately.
        QTest::newRow("first VWAP") << "VWAP"
                                    << "000001" << 102 << "VWAP_1_000001.102";
    }
    void defaultTaskNames()
    {
        QFETCH(QString, algo);
        QFETCH(QString, security);
        QFETCH(int, market);
        QFETCH(QString, name);
        QJsonObject top = createDocument();
        // All three keys are optional. With them gone, the name, the start flag and the client
        // number must come from the validator's defaults.
        top.remove("task_name");
        top.remove("create_and_run");
        top.remove("task_client_no");
        top.insert("algo_name", algo);
        QJsonArray orders = top.value("orders").toArray();
        QJsonObject order = orders.at(0).toObject();
        order.insert("security_id", security);
        order.insert("market_id", market);
        orders[0] = order;
        top.insert("orders", orders);
        OrderResultRecord result;
        FileRequestRecord record {};
        QVERIFY(checkAlgoCreateFile(QJsonDocument(top).toJson(), m_create, result, record, 3));
        QCOMPARE(textOf(record.payload.algo.taskName), name);
        QCOMPARE(record.payload.algo.createAndRun, true);
        // Without a number in the file, the payload takes the one generated for the result, so
        // request and reply can be matched.
        QCOMPARE(quint64(record.payload.algo.taskClientNo), result.clientOrderId);
    }

    void commandLines_data()
    {
        QTest::addColumn<int>("lineIndex");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        const QString spot = QString::fromLatin1(kSpot);
        QTest::newRow("header") << 0 << "cust_id,fund_account_id,orig_task_no,op_type,task_client_no" << QString();
        QTest::newRow("header of four") << 0 << "cust_id,fund_account_id,orig_task_no,op_type"
                                        << QStringLiteral("标题数量有误，应有5，实际为4");
        QTest::newRow("header misspelt") << 0 << "cust_id,fund_account,orig_task_no,op_type,task_client_no"
                                         << QStringLiteral("标题有误，应为fund_account_id，实际为fund_account");
        QTest::newRow("run task 501") << 2 << "C001," + spot + ",501,1,777" << QString();
        // cust_id and the client number may both be empty. The trailing comma matters, as it makes
        // the empty fifth field.
        QTest::newRow("no cust_id, no client number") << 2 << "," + spot + ",501,5," << QString();
        // The comma after 777 opens a sixth, empty field, and that alone gets the line refused.
        QTest::newRow("six fields") << 2 << "C001," + spot + ",501,1,777,"
                                    << QStringLiteral("第2行内容数量有误，应有5，实际为6");
        QTest::newRow("empty task number") << 2 << "C001," + spot + ",,1," << QStringLiteral("第2行 orig_task_no为空");
        QTest::newRow("foreign account") << 2 << "C001,555,501,1,"
                                         << QStringLiteral("资金账户与用户登录不符，账号为555");
        // Task 502 exists but belongs to the credit account. A task must be found under the
        // account named on the line, not just somewhere in the store.
        QTest::newRow("task of the other account")
            << 2 << "C001," + spot + ",502,3," << spot + QStringLiteral("资金账号下无此母单，错误母单编号为：502");
        // Together the op_type rows mark the limits: 0 and 6 pass, while -1, 7 and x are refused,
        // with the original text quoted in the message.
        QTest::newRow("op_type 7") << 2 << "C001," + spot + ",501,7,"
                                   << QStringLiteral("operate_type取值不在规定范围内7");
        QTest::newRow("op_type 0") << 2 << "C001," + spot + ",501,0," << QString();
        QTest::newRow("op_type 6") << 2 << "C001," + spot + ",501,6," << QString();
        QTest::newRow("op_type not a number")
            << 2 << "C001," + spot + ",501,x," << QStringLiteral("operate_type取值不在规定范围内x");
        QTest::newRow("op_type negative")
            << 2 << "C001," + spot + ",501,-1," << QStringLiteral("operate_type取值不在规定范围内-1");
        // An explicit 0 is an error, unlike an empty field, which gets a generated number.
        QTest::newRow("task_client_no 0") << 2 << "C001," + spot + ",501,1,0"
                                          << QStringLiteral("client_order_id应为不超过uint64(即18446744073709551616)"
                                                            "的正整数。现在为：0");
    }
    void commandLines()
    {
        QFETCH(int, lineIndex);
        QFETCH(QString, line);
        QFETCH(QString, message);
        OrderResultRecord result;
        FileRequestRecord record {};
        const bool accepted = checkAlgoCmdLine(line, lineIndex, m_cmd, result, record, 4);
        QCOMPARE(result.errorInfo, message);
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(result.type, -3);
        QCOMPARE(record.kind, 4);
        // Holds for refused lines as well, including the one whose own number is 0, so a result
        // can always be identified by a nonzero number.
        QVERIFY(result.clientOrderId != 0);
        // An accepted header has no task to act on, so the payload is checked for data lines only.
        if (accepted && lineIndex > 0) {
            const FileAlgoRequest &algo = record.payload.algo;
            QCOMPARE(algo.origTaskNo, int64_t(501));
            // None of these values is on the line. They come from stored task 501, so they must
            // agree with what addAlgoTask writes. Its start time is a fixed epoch second, not a
            // time of today.
            QCOMPARE(textOf(algo.algoName), QStringLiteral("TWAP"));
            QCOMPARE(textOf(algo.securityId), QStringLiteral("600000"));
            QCOMPARE(algo.marketId, 101);
            QCOMPARE(algo.price, 10.5);
            QCOMPARE(algo.quantity, 1000.0);
            QCOMPARE(algo.startTime, int64_t(1700000000));
            QVERIFY(textOf(algo.params).startsWith(QLatin1String("TimeStart&&1700000000")));
            QCOMPARE(quint64(algo.taskClientNo), result.clientOrderId);
            // The row with its own client number must keep 777; the other accepted rows only need
            // payload and result to agree.
            if (line.endsWith(QLatin1String(",777")))
                QCOMPARE(algo.taskClientNo, quint64(777));
        }
    }

    // Each checker refuses the other's kind. The document is otherwise valid, and the line "x"
    // would also fail on its field count, so the expected messages show that the kind is checked
    // first.
    void wrongKinds()
    {
        OrderResultRecord result;
        FileRequestRecord record {};
        QVERIFY(!checkAlgoCreateFile(QJsonDocument(createDocument()).toJson(), m_create, result, record, 4));
        QCOMPARE(result.errorInfo, QStringLiteral("文件类型错误，filetype:4"));
        // Uses the same result again, so the second call must replace the first message rather
        // than keep or extend it.
        QVERIFY(!checkAlgoCmdLine("x", 1, m_cmd, result, record, 3));
        QCOMPARE(result.errorInfo, QStringLiteral("文件类型错误，filetype:3"));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_AlgoFileValidator)
#include "tst_algofilevalidator.moc"
