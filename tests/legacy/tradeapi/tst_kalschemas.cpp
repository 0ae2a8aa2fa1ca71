// Order, credit and common schemas of hvtradeapi ("Kal.Common.proto", "Kal.Credit.proto", "Kal.Stock.proto"):
// byte images, fields the schemas do not declare, hostile bodies and the descriptor facts that peers rely on.
#include "SchemaTestSupport.h"

#include <cmath>

using namespace schematest;

class tst_KalSchemas : public QObject
{
    Q_OBJECT

private slots:
    void registersEveryFile();

    void encode_data();
    void encode();
    void reparse_data();
    void reparse();
    void rejected_data();
    void rejected();

    void mergeOfZeroNegativeZeroAndNan();
    void invalidUtf8IsWrittenAndNamed();
    void declarationOrder();
};

void tst_KalSchemas::registersEveryFile()
{
    checkAllFilesRegistered();
}

void tst_KalSchemas::encode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("all-zero credit balance writes nothing")
        << "kal:CreditBalanceInfo" << QStringList{"creditFundBalance=0", "unfilledCrdBuyAmt=0"} << QByteArray("");
    QTest::newRow("unfilledCrdBuyAmt takes the two-byte tag of field 36")
        << "kal:CreditBalanceInfo" << QStringList{"unfilledCrdBuyAmt=1.5"} << QByteArray("A1 02 00 00 00 00 00 00 F8 3F");
    QTest::newRow("successQuantity is a varint, frozenQuantity beside it a double")
        << "kal:EntrustResponse" << QStringList{"successQuantity=100", "frozenQuantity=1"}
        << QByteArray("50 64 59 00 00 00 00 00 00 F0 3F");
    QTest::newRow("cashMargin OPEN at field 16")
        << "kal:EntrustRequest" << QStringList{"cashMargin=OPEN"} << QByteArray("80 01 02");
    QTest::newRow("an undeclared side number is written as it is")
        << "kal:EntrustRequest" << QStringList{"side=77"} << QByteArray("40 4D");
    // Protocol Buffers 3.21 decides presence of a double by its bits: -0.0 travels, sign and all, where the
    // gateway's older runtime wrote nothing. Whoever fills a request decides whether -0.0 may reach the wire.
    QTest::newRow("negative zero price is written with its sign")
        << "kal:EntrustRequest" << QStringList{"entrustPrice=-0"} << QByteArray("29 00 00 00 00 00 00 00 80");
    QTest::newRow("NaN price is written")
        << "kal:EntrustRequest" << QStringList{"entrustPrice=nan"} << QByteArray("29 00 00 00 00 00 00 F8 7F");
    QTest::newRow("request block nested as field 1")
        << "kal:EntrustRequest" << QStringList{"requestParams.custId=c"} << QByteArray("0A 03 1A 01 63");
    QTest::newRow("credit order numbers its fields apart from the plain order")
        << "kal:CreditEntrustRequest" << QStringList{"businessType=MARGIN", "kalOrderNo=a"}
        << QByteArray("10 63 BA 01 01 61");
    QTest::newRow("order reply ordStatus at 17")
        << "kal:EntrustResponse" << QStringList{"ordStatus=FILLED"} << QByteArray("88 01 08");
    QTest::newRow("cancel reply ordStatus at 12")
        << "kal:SingleCancellationResponse" << QStringList{"ordStatus=FILLED"} << QByteArray("60 08");
    QTest::newRow("cancel by counter number only")
        << "kal:SingleCancellationRequest" << QStringList{"origEntrustNo=5", "kalOrderNo="} << QByteArray("10 05");
    QTest::newRow("cancel by both numbers")
        << "kal:SingleCancellationRequest" << QStringList{"origEntrustNo=5", "kalOrderNo=a"}
        << QByteArray("10 05 1A 01 61");
    QTest::newRow("negative errorCode takes ten bytes")
        << "kal:CommonResponseParams" << QStringList{"errorCode=-1"} << QByteArray("18 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("position list is packed")
        << "kal:QueryEntrustRequest" << QStringList{"position+=1", "position+=2", "position+=300"}
        << QByteArray("42 04 01 02 AC 02");
    QTest::newRow("negative position takes ten bytes inside the packed run")
        << "kal:QueryEntrustRequest" << QStringList{"position+=-1"} << QByteArray("42 0A FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("execution query position list is packed")
        << "kal:QueryExecutionRequest" << QStringList{"position+=5"} << QByteArray("42 01 05");
    QTest::newRow("dealTime (21) follows dealAmount (15)")
        << "kal:ExecutionResponse" << QStringList{"dealAmount=1", "dealTime=x"}
        << QByteArray("79 00 00 00 00 00 00 F0 3F AA 01 01 78");
    QTest::newRow("initLeavesValue is field 7, no field 6")
        << "kal:QueryBalanceResponse" << QStringList{"initLeavesValue=1"} << QByteArray("39 00 00 00 00 00 00 F0 3F");
    QTest::newRow("an empty credit block asked for is written")
        << "kal:QueryBalanceResponse" << QStringList{"creditBalanceInfo={}"} << QByteArray("7A 00");
    QTest::newRow("circulationType at field 59")
        << "kal:InnerEntrustResponse" << QStringList{"circulationType=NON_LIST"} << QByteArray("D8 03 02");
    QTest::newRow("entrustBsCategoryName1 takes a two-byte tag")
        << "kal:InnerEntrustResponse" << QStringList{"entrustBsCategoryName1=a"} << QByteArray("82 01 01 61");
    QTest::newRow("empty positions are written one by one")
        << "kal:QueryStockResponse" << QStringList{"innerQueryStockResponse+={}", "innerQueryStockResponse+={}"}
        << QByteArray("1A 00 1A 00");
    QTest::newRow("share liability block inside a position")
        << "kal:QueryStockResponse"
        << QStringList{"innerQueryStockResponse+={}", "innerQueryStockResponse[0].sharesLiabilityInfo.realTimeQty=1"}
        << QByteArray("1A 0C A2 01 09 29 00 00 00 00 00 00 F0 3F");
    QTest::newRow("recordNum is not tied to the list")
        << "kal:CreditContractInfoQueryResponse" << QStringList{"recordNum=5", "contractInfos+={}"}
        << QByteArray("10 05 1A 00");
}

void tst_KalSchemas::encode()
{
    QFETCH(QString, type);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, hex);
    checkEncode(type, fields, hex);
}

void tst_KalSchemas::reparse_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("free field 2 of the subjects query is kept, written last")
        << "kal:CreditSubjectsQueryRequest" << QByteArray("10 05 1A 01 61") << QByteArray("1A 01 61 10 05");
    QTest::newRow("free field 27 of the credit balance is kept")
        << "kal:CreditBalanceInfo" << QByteArray("D9 01 00 00 00 00 00 00 F0 3F 09 00 00 00 00 00 00 F0 3F")
        << QByteArray("09 00 00 00 00 00 00 F0 3F D9 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("free fields 1-4 of the share liability are kept")
        << "kal:SharesLiabilityInfo" << QByteArray("08 01 10 02 18 03 20 04 29 00 00 00 00 00 00 F0 3F")
        << QByteArray("29 00 00 00 00 00 00 F0 3F 08 01 10 02 18 03 20 04");
    QTest::newRow("free fields 16-20 of an execution are kept")
        << "kal:ExecutionResponse" << QByteArray("80 01 07 79 00 00 00 00 00 00 F0 3F")
        << QByteArray("79 00 00 00 00 00 00 F0 3F 80 01 07");
    QTest::newRow("free field 6 of the balance reply is kept")
        << "kal:QueryBalanceResponse" << QByteArray("31 00 00 00 00 00 00 F0 3F 39 00 00 00 00 00 00 F0 3F")
        << QByteArray("39 00 00 00 00 00 00 F0 3F 31 00 00 00 00 00 00 F0 3F");
    QTest::newRow("a known number with another wire type is kept as unknown")
        << "kal:EntrustRequest" << QByteArray("20 05") << QByteArray("20 05");
    QTest::newRow("packed and unpacked positions append in arrival order")
        << "kal:QueryEntrustRequest" << QByteArray("40 07 42 02 01 02 40 03") << QByteArray("42 04 07 01 02 03");
    QTest::newRow("execution query reads unpacked positions too")
        << "kal:QueryExecutionRequest" << QByteArray("40 09 42 01 08") << QByteArray("42 02 09 08");
    QTest::newRow("an undeclared side number survives")
        << "kal:EntrustRequest" << QByteArray("40 4D") << QByteArray("40 4D");
    QTest::newRow("an int32 read from a longer varint keeps its low 32 bits")
        << "kal:EntrustResponse" << QByteArray("50 85 80 80 80 10") << QByteArray("50 05");
    QTest::newRow("Chinese text in a nested order parses")
        << "kal:QueryEntrustResponse" << QByteArray("1A 05 1A 03 E4 B8 AD") << QByteArray("1A 05 1A 03 E4 B8 AD");
}

void tst_KalSchemas::reparse()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    checkReparse(type, input, output);
}

void tst_KalSchemas::rejected_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("invalid UTF-8 in a listed order fails the reply")
        << "kal:QueryEntrustResponse" << QByteArray("1A 03 12 01 FF");
    QTest::newRow("invalid UTF-8 in the reply block fails the reply")
        << "kal:CreditEntrustResponse" << QByteArray("0A 03 22 01 FF");
    QTest::newRow("invalid UTF-8 after a good order fails the reply")
        << "kal:QueryEntrustResponse" << QByteArray("1A 03 12 01 61 1A 03 12 01 FF");
    QTest::newRow("overlong UTF-8 in the security code")
        << "kal:EntrustRequest" << QByteArray("22 02 C0 80");
    QTest::newRow("truncated credit block") << "kal:QueryBalanceResponse" << QByteArray("7A 05 09 00 00");
    QTest::newRow("element longer than the body") << "kal:QueryEntrustResponse" << QByteArray("1A 05 12 03");
    QTest::newRow("packed run cut inside a varint") << "kal:QueryEntrustRequest" << QByteArray("42 02 01 80");
}

void tst_KalSchemas::rejected()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    checkRejected(type, input);
}

void tst_KalSchemas::mergeOfZeroNegativeZeroAndNan()
{
    const std::unique_ptr<gp::Message> target = build("kal:EntrustRequest", {"entrustPrice=2"});
    const gp::FieldDescriptor *price = target->GetDescriptor()->FindFieldByName("entrustPrice");
    const gp::Reflection *r = target->GetReflection();

    target->MergeFrom(*build("kal:EntrustRequest", {"entrustPrice=0"}));
    QCOMPARE(r->GetDouble(*target, price), 2.0);

    // Like the writer, the merge goes by the bits: -0.0 replaces the price and still equals zero.
    target->MergeFrom(*build("kal:EntrustRequest", {"entrustPrice=-0"}));
    QVERIFY(std::signbit(r->GetDouble(*target, price)));
    QVERIFY(r->GetDouble(*target, price) == 0.0);

    target->MergeFrom(*build("kal:EntrustRequest", {"entrustPrice=nan"}));
    QVERIFY(std::isnan(r->GetDouble(*target, price)));
}

void tst_KalSchemas::invalidUtf8IsWrittenAndNamed()
{
    const std::unique_ptr<gp::Message> msg = build("kal:EntrustRequest", {"requestParams.custId=%FF"});
    LogCapture log;
    std::string wire;
    QVERIFY(msg->SerializeToString(&wire));
    QCOMPARE(hexOf(wire), normalHex("0A 03 1A 01 FF"));
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().contains("com.halvanesec.trellon.kal.model.CommonRequestParams.custId"),
             qPrintable(log.lines().first()));
}

void tst_KalSchemas::declarationOrder()
{
    const QString kal = "com.halvanesec.trellon.kal.model.";
    const QStringList side = enumValues((kal + "Side").toStdString());
    QCOMPARE(side.size(), 27);
    QCOMPARE(side.mid(0, 4), (QStringList{"INVALID_SIDE=0", "ALL_SIDE=99", "BUY=1", "SELL=2"}));
    QCOMPARE(side.last(), QString("SECURITIES_REPAY=25"));

    const QStringList market = enumValues((kal + "MarketCode").toStdString());
    QCOMPARE(market.size(), 13);
    QCOMPARE(market.mid(9), (QStringList{"SGG=10", "XSHG=101", "XSHE=102", "ALL_MARKET=100"}));

    QStringList business;
    for (const QString &v : enumValues((kal + "BusinessType").toStdString()))
        business << v.section('=', 1);
    QCOMPARE(business.join(' '), QString("0 1 2 13 15 20 22 12 17 97 99 100 101"));

    const gp::DescriptorPool *pool = gp::DescriptorPool::generated_pool();
    const gp::FileDescriptor *common = pool->FindFileByName("Kal.Common.proto");
    QCOMPARE(common->message_type_count(), 2);
    QCOMPARE(common->enum_type_count(), 21);
    QCOMPARE(pool->FindFileByName("Kal.Credit.proto")->message_type_count(), 12);
    QCOMPARE(pool->FindFileByName("Kal.Stock.proto")->message_type_count(), 18);
    for (const char *file : {"Kal.Common.proto", "Kal.Credit.proto", "Kal.Stock.proto"})
        QCOMPARE(pool->FindFileByName(file)->package(), std::string("com.halvanesec.trellon.kal.model"));

    // The short query is declared last; its element orders its fields apart from InnerEntrustResponse.
    const gp::Descriptor *shortOrder = pool->FindMessageTypeByName((kal + "InnerShortEntrustResponse").toStdString());
    QCOMPARE(shortOrder->index(), 17);
    QCOMPARE(shortOrder->field(1)->name(), std::string("ordStatus"));
}

QTEST_GUILESS_MAIN(tst_KalSchemas)
#include "tst_kalschemas.moc"
