// The two service schemas that hvmdapi compiles in but never uses ("MarketSubscribe.proto", "StockTrade.proto"),
// reached through the generated pool of a program that links hvmdapi alone: byte images of messages filled
// through reflection, fields the schemas do not declare, hostile bodies, and the descriptor facts peers rely on.
#include "SchemaTestSupport.h"

#include <cmath>

using namespace schematest;

namespace {

const QString kAlgo = "com.halvanesec.mdc.model.algodesk.";
const QString kTrade = "stockTrade.";

const gp::DescriptorPool *pool()
{
    return gp::DescriptorPool::generated_pool();
}

QStringList messageNames(const gp::FileDescriptor *file)
{
    QStringList names;
    for (int i = 0; i < file->message_type_count(); ++i)
        names << QString::fromStdString(file->message_type(i)->name());
    return names;
}

// "Name(Request) returns (stream Reply)" for each method of a service, in declaration order.
QStringList methods(const gp::ServiceDescriptor *service)
{
    QStringList out;
    for (int i = 0; i < service->method_count(); ++i) {
        const gp::MethodDescriptor *m = service->method(i);
        out << QString("%1(%2%3) returns (%4%5)")
                   .arg(QString::fromStdString(m->name()), m->client_streaming() ? "stream " : "",
                        QString::fromStdString(m->input_type()->full_name()), m->server_streaming() ? "stream " : "",
                        QString::fromStdString(m->output_type()->full_name()));
    }
    return out;
}

int rows(const gp::Message &msg, const char *field)
{
    return msg.GetReflection()->FieldSize(msg, msg.GetDescriptor()->FindFieldByName(field));
}

} // namespace

class tst_MdApiServiceSchemas : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void reparse_data();
    void reparse();
    void rejected_data();
    void rejected();
    void invalidUtf8IsWrittenNamedAndRefused_data();
    void invalidUtf8IsWrittenNamedAndRefused();

    void batchRowsMergeAndCopy();
    void marketSubscribeFile();
    void stockTradeFile();
};

void tst_MdApiServiceSchemas::encode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("hex");

    // Market subscription.
    QTest::newRow("default subscription request writes nothing") << kAlgo + "MarketSubscribeReq" << QStringList{}
                                                                 << QByteArray("");
    QTest::newRow("default subscription push writes nothing") << kAlgo + "MDGwSubscribePushReply" << QStringList{}
                                                              << QByteArray("");
    QTest::newRow("empty embedded gateway subscription is written")
        << kAlgo + "MarketSubscribeReq" << QStringList{"MDGwSubscribeReq={}"} << QByteArray("1A 00");
    QTest::newRow("one empty ips element is written") << kAlgo + "MarketSubscribeReq" << QStringList{"ips+="}
                                                      << QByteArray("22 00");
    QTest::newRow("request fields one to five in order")
        << kAlgo + "MarketSubscribeReq"
        << QStringList{"uuid=u", "ips+=h", "MDGwSubscribeReq.userId=a", "password=p", "userId=n"}
        << QByteArray("0A 01 6E 12 01 70 1A 03 0A 01 61 22 01 68 2A 01 75");
    QTest::newRow("replyType 1") << kAlgo + "MDGwSubscribePushReply" << QStringList{"replyType=1"}
                                 << QByteArray("08 01");
    QTest::newRow("replyType -1 takes eleven bytes") << kAlgo + "MDGwSubscribePushReply" << QStringList{"replyType=-1"}
                                                     << QByteArray("08 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("push carries a whole record")
        << kAlgo + "MDGwSubscribePushReply" << QStringList{"securityRecord.SecurityID=1"}
        << QByteArray("1A 04 9A 03 01 31");

    // Common parameters.
    QTest::newRow("default common request writes nothing") << kTrade + "CommonRequestParam" << QStringList{}
                                                           << QByteArray("");
    QTest::newRow("srcBranchNo abc") << kTrade + "CommonRequestParam" << QStringList{"srcBranchNo=abc"}
                                     << QByteArray("0A 03 61 62 63");
    QTest::newRow("counterType -1 takes eleven bytes") << kTrade + "CommonRequestParam" << QStringList{"counterType=-1"}
                                                       << QByteArray("18 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("errorCode 1") << kTrade + "CommonResponseReply" << QStringList{"errorCode=1"}
                                 << QByteArray("18 01");

    // Queries and cancellation.
    QTest::newRow("balance request custId AB") << kTrade + "QueryBalanceRequestParam" << QStringList{"custId=AB"}
                                               << QByteArray("1A 02 41 42");
    QTest::newRow("fundBalance 1.5") << kTrade + "QueryBalanceResponseReply" << QStringList{"fundBalance=1.5"}
                                     << QByteArray("11 00 00 00 00 00 00 F8 3F");
    QTest::newRow("buyNotTransferBalance is text under 8A 02")
        << kTrade + "QueryBalanceResponseReply" << QStringList{"buyNotTransferBalance=1"} << QByteArray("8A 02 01 31");
    QTest::newRow("a NaN balance is written") << kTrade + "QueryBalanceResponseReply"
                                              << QStringList{"fundBalance=nan"}
                                              << QByteArray("11 00 00 00 00 00 00 F8 7F");
    QTest::newRow("maxReturnNum \"0\" of the position query is text under 52")
        << kTrade + "StockQueryRequestParam" << QStringList{"maxReturnNum=0"} << QByteArray("52 01 30");
    QTest::newRow("empty maxReturnNum writes nothing") << kTrade + "StockQueryRequestParam"
                                                       << QStringList{"maxReturnNum="} << QByteArray("");
    QTest::newRow("maxReturnNum of the order search is a varint")
        << kTrade + "EntrustBatchSearchRequestParam" << QStringList{"maxReturnNum=10"} << QByteArray("40 0A");
    QTest::newRow("three positions, the middle one empty, in order")
        << kTrade + "StockQueryResponseReply"
        << QStringList{"InnerMarketInfos+={}", "InnerMarketInfos+={}", "InnerMarketInfos+={}",
                       "InnerMarketInfos[0].stockCode=1", "InnerMarketInfos[2].stockCode=3"}
        << QByteArray("22 03 1A 01 31 22 00 22 03 1A 01 33");
    QTest::newRow("totalBalance -1 takes ten bytes")
        << kTrade + "StockQueryResponseReply" << QStringList{"InnerCountResponseReply.totalBalance=-1"}
        << QByteArray("1A 0B 08 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("wasteFlag is field 20 under A2 01, after stockAccount")
        << kTrade + "EntrustBatchSearchRequestParam" << QStringList{"wasteFlag=w", "stockAccount=s"}
        << QByteArray("92 01 01 73 A2 01 01 77");
    QTest::newRow("revocableEntrustFlag -1 takes twelve bytes")
        << kTrade + "EntrustBatchSearchRequestParam" << QStringList{"revocableEntrustFlag=-1"}
        << QByteArray("88 01 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("voucherModel -1 takes twelve bytes") << kTrade + "Spx14InnerResponseReply"
                                                        << QStringList{"voucherModel=-1"}
                                                        << QByteArray("E8 01 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("withdrawStatus 82 02 and stockType DA 02 of an order row")
        << kTrade + "Spx14InnerResponseReply" << QStringList{"stockType=t", "withdrawStatus=w"}
        << QByteArray("82 02 01 77 DA 02 01 74");
    QTest::newRow("all-default order row is written") << kTrade + "EntrustBatchSearchResponseReply"
                                                      << QStringList{"entrustBatchList+={}"} << QByteArray("1A 00");
    QTest::newRow("all-default deal row is written") << kTrade + "BatchQueryTodayDealResponseReply"
                                                     << QStringList{"dealInfoList+={}"} << QByteArray("1A 00");
    QTest::newRow("empty common request asked for is written")
        << kTrade + "SingleCancellationRequestParam" << QStringList{"commonRequestParam={}"} << QByteArray("0A 00");
    QTest::newRow("cancellation reply without its common reply writes nothing")
        << kTrade + "SingleCancellationResponseReply" << QStringList{} << QByteArray("");

    // Logon and order entry.
    QTest::newRow("logon push replyType 2 alone") << kTrade + "LogonPushResponseReply" << QStringList{"replyType=2"}
                                                  << QByteArray("08 02");
    QTest::newRow("logon push with an empty logon reply")
        << kTrade + "LogonPushResponseReply" << QStringList{"logonRepsonseReply={}"} << QByteArray("12 00");
    QTest::newRow("market list between custAlertInfo and uuid")
        << kTrade + "LogonResponseReply"
        << QStringList{"uuid=x", "marketInfos+={}", "marketInfos+={}", "marketInfos[1].marketName=abc"}
        << QByteArray("F2 01 00 F2 01 05 12 03 61 62 63 FA 01 01 78");
    QTest::newRow("centralizedBackupDate 7A, alarmInfo 82 01")
        << kTrade + "LogonResponseReply" << QStringList{"alarmInfo=b", "centralizedBackupDate=a"}
        << QByteArray("7A 01 61 82 01 01 62");
    QTest::newRow("entrustAmount 100") << kTrade + "EntrustRequestParam" << QStringList{"entrustAmount=100"}
                                       << QByteArray("39 00 00 00 00 00 00 59 40");
    // Protocol Buffers 3.21 decides presence of a double by its bits: -0.0 travels, sign and all, where the
    // peers' older runtime wrote nothing. Whoever fills a request decides whether -0.0 may reach the wire.
    QTest::newRow("negative zero price is written with its sign")
        << kTrade + "EntrustRequestParam" << QStringList{"entrustAmount=100", "entrustPrice=-0"}
        << QByteArray("39 00 00 00 00 00 00 59 40 41 00 00 00 00 00 00 00 80");
    QTest::newRow("enrustNo -1 takes eleven bytes") << kTrade + "EntrustResponseReply" << QStringList{"enrustNo=-1"}
                                                    << QByteArray("10 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("all three replies of an order push, in field order")
        << kTrade + "EntrustPushResponseReply"
        << QStringList{"batchQueryTodayDealResponseReply={}", "entrustBatchSearchResponseReply={}",
                       "entrustResponseReply={}", "replyType=1"}
        << QByteArray("08 01 12 00 1A 00 22 00");
}

void tst_MdApiServiceSchemas::encode()
{
    QFETCH(QString, type);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, hex);
    checkEncode(type, fields, hex);
}

void tst_MdApiServiceSchemas::reparse_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("gateway reply read twice merges, its lists appended in order")
        << kAlgo + "MDGwSubscribePushReply" << QByteArray("12 07 0A 01 61 2A 02 08 01 12 08 10 05 2A 02 10 02 32 00")
        << QByteArray("12 0F 0A 01 61 10 05 2A 02 08 01 2A 02 10 02 32 00");
    QTest::newRow("counterType arriving length-delimited is kept, written after the known fields")
        << kTrade + "CommonRequestParam" << QByteArray("1A 01 78 22 01 75 0A 01 61")
        << QByteArray("0A 01 61 22 01 75 1A 01 78");
    QTest::newRow("errorDebugInfo read twice keeps the second")
        << kTrade + "CommonResponseReply" << QByteArray("22 01 61 22 01 62") << QByteArray("22 01 62");
    QTest::newRow("field 5 of the common reply is kept after field 4")
        << kTrade + "CommonResponseReply" << QByteArray("2A 01 7A 22 01 79") << QByteArray("22 01 79 2A 01 7A");
    QTest::newRow("varint field 10 of the position query is kept as unknown")
        << kTrade + "StockQueryRequestParam" << QByteArray("50 07 0A 00") << QByteArray("0A 00 50 07");
    QTest::newRow("field 19 of the order search is kept, written after field 20")
        << kTrade + "EntrustBatchSearchRequestParam" << QByteArray("9A 01 01 61 A2 01 01 62")
        << QByteArray("A2 01 01 62 9A 01 01 61");
    QTest::newRow("buyNotTransferBalance arriving as 64 bits is kept as unknown")
        << kTrade + "QueryBalanceResponseReply" << QByteArray("89 02 00 00 00 00 00 00 F0 3F")
        << QByteArray("89 02 00 00 00 00 00 00 F0 3F");
    QTest::newRow("an empty logon reply stays present") << kTrade + "LogonPushResponseReply" << QByteArray("12 00")
                                                        << QByteArray("12 00");
    QTest::newRow("order reply read twice holds both values")
        << kTrade + "EntrustPushResponseReply" << QByteArray("12 02 18 05 12 09 21 00 00 00 00 00 00 F8 3F")
        << QByteArray("12 0B 18 05 21 00 00 00 00 00 00 F8 3F");
    QTest::newRow("three replies of an order push arriving out of order")
        << kTrade + "EntrustPushResponseReply" << QByteArray("22 00 12 00 08 01 1A 00")
        << QByteArray("08 01 12 00 1A 00 22 00");
    QTest::newRow("Chinese text in a market row") << kTrade + "LogonResponseReply"
                                                  << QByteArray("F2 01 05 12 03 E6 B2 AA") << QByteArray("F2 01 05 12 03 E6 B2 AA");
}

void tst_MdApiServiceSchemas::reparse()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    checkReparse(type, input, output);
}

void tst_MdApiServiceSchemas::rejected_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("invalid UTF-8 inside the gateway subscription") << kAlgo + "MarketSubscribeReq"
                                                                   << QByteArray("1A 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 inside the pushed record") << kAlgo + "MDGwSubscribePushReply"
                                                            << QByteArray("1A 03 12 01 FF");
    QTest::newRow("invalid UTF-8 in an order row fails the order push")
        << kTrade + "EntrustPushResponseReply" << QByteArray("1A 05 1A 03 22 01 FF");
    QTest::newRow("invalid UTF-8 after a good deal row fails the reply")
        << kTrade + "BatchQueryTodayDealResponseReply" << QByteArray("1A 03 22 01 61 1A 03 22 01 FF");
    QTest::newRow("invalid UTF-8 in a market row fails the logon push")
        << kTrade + "LogonPushResponseReply" << QByteArray("12 06 F2 01 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 in a common reply fails the balance reply")
        << kTrade + "QueryBalanceResponseReply" << QByteArray("0A 03 12 01 FF");
    QTest::newRow("truncated logon reply") << kTrade + "LogonPushResponseReply" << QByteArray("12 05 08 01");
    QTest::newRow("double cut short") << kTrade + "EntrustRequestParam" << QByteArray("39 00 00 00 00");
}

void tst_MdApiServiceSchemas::rejected()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    checkRejected(type, input);
}

void tst_MdApiServiceSchemas::invalidUtf8IsWrittenNamedAndRefused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("named");

    QTest::newRow("logon password") << kTrade + "LogonRequestParam" << "custPwd=%FF" << QByteArray("22 01 FF")
                                    << "stockTrade.LogonRequestParam.custPwd";
    QTest::newRow("order row of a search")
        << kTrade + "EntrustBatchSearchResponseReply" << "entrustBatchList+={}" << QByteArray("1A 03 22 01 FF")
        << "stockTrade.Spx14InnerResponseReply.stockName";
    QTest::newRow("subscription password") << kAlgo + "MarketSubscribeReq" << "password=%C0%80"
                                           << QByteArray("12 02 C0 80")
                                           << "com.halvanesec.mdc.model.algodesk.MarketSubscribeReq.password";
}

void tst_MdApiServiceSchemas::invalidUtf8IsWrittenNamedAndRefused()
{
    QFETCH(QString, type);
    QFETCH(QString, field);
    QFETCH(QByteArray, hex);
    QFETCH(QString, named);
    QStringList fields{field};
    if (field.startsWith("entrustBatchList"))
        fields << "entrustBatchList[0].stockName=%FF";
    const std::unique_ptr<gp::Message> msg = build(type, fields);
    QVERIFY(msg);

    LogCapture log;
    std::string wire;
    QVERIFY(msg->SerializeToString(&wire));
    QCOMPARE(hexOf(wire), normalHex(hex));
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().first().contains(named), qPrintable(log.lines().first()));

    const std::unique_ptr<gp::Message> back = newMessage(type);
    QVERIFY(!back->ParseFromString(wire));
}

void tst_MdApiServiceSchemas::batchRowsMergeAndCopy()
{
    const QString type = kTrade + "EntrustBatchSearchResponseReply";
    const std::unique_ptr<gp::Message> read = newMessage(type);
    QVERIFY(read->ParseFromString(bytes("1A 00")));
    QCOMPARE(rows(*read, "entrustBatchList"), 1);

    // Rows append in order; a non-zero recordNum of the source wins, a zero one does not.
    const std::unique_ptr<gp::Message> target =
        build(type, {"recordNum=2", "entrustBatchList+={}", "entrustBatchList[0].stockCode=a"});
    target->MergeFrom(*build(type, {"recordNum=0", "entrustBatchList+={}", "entrustBatchList[0].stockCode=b"}));
    target->MergeFrom(*build(type, {"recordNum=5"}));
    QCOMPARE(hexOf(target->SerializeAsString()), normalHex("10 05 1A 03 1A 01 61 1A 03 1A 01 62"));

    // A merged zero error code and empty text leave the target's as they were.
    const std::unique_ptr<gp::Message> common =
        build(kTrade + "CommonResponseReply", {"errorCode=7", "errorInfo=e"});
    common->MergeFrom(*build(kTrade + "CommonResponseReply", {"errorCode=0", "errorInfo="}));
    QCOMPARE(hexOf(common->SerializeAsString()), normalHex("12 01 65 18 07"));

    // Copying onto itself changes nothing; copying from another drops the rows and unknown fields first.
    const std::string before = target->SerializeAsString();
    target->CopyFrom(*target);
    QCOMPARE(hexOf(target->SerializeAsString()), hexOf(before));
    QVERIFY(target->ParseFromString(bytes("1A 00 20 09"))); // one row and an undeclared field 4
    target->CopyFrom(*build(type, {"recordNum=1"}));
    QCOMPARE(hexOf(target->SerializeAsString()), normalHex("10 01"));
}

void tst_MdApiServiceSchemas::marketSubscribeFile()
{
    const gp::FileDescriptor *file = pool()->FindFileByName("MarketSubscribe.proto");
    QVERIFY(file);
    QCOMPARE(file->package(), std::string("com.halvanesec.mdc.model.algodesk"));
    QCOMPARE(file->syntax(), gp::FileDescriptor::SYNTAX_PROTO3);
    QCOMPARE(messageNames(file), (QStringList{"MarketSubscribeReq", "MDGwSubscribePushReply"}));
    QCOMPARE(file->enum_type_count(), 0);
    QCOMPARE(file->extension_count(), 0);
    QCOMPARE(file->dependency_count(), 2);
    QCOMPARE(file->dependency(0), pool()->FindFileByName("MDGateway.proto"));
    QCOMPARE(file->dependency(1), pool()->FindFileByName("SecurityRecord.proto"));

    const gp::Descriptor *request = file->message_type(0);
    QCOMPARE(request->FindFieldByNumber(3)->name(), std::string("MDGwSubscribeReq"));
    QCOMPARE(request->FindFieldByNumber(3)->message_type(),
             pool()->FindMessageTypeByName("com.halvanesec.mdc.model.gateway.MDGwSubscribeReq"));
    QVERIFY(request->FindFieldByName("ips")->is_repeated());
    const gp::Descriptor *push = file->message_type(1);
    QCOMPARE(push->FindFieldByNumber(2)->name(), std::string("mDGwSubscribeReply"));
    QCOMPARE(push->FindFieldByNumber(3)->message_type(),
             pool()->FindMessageTypeByName("com.halvanesec.mdc.model.SecurityRecord"));

    QCOMPARE(file->service_count(), 1);
    QCOMPARE(file->service(0)->full_name(), std::string("com.halvanesec.mdc.model.algodesk.MarketSubscribe"));
    QCOMPARE(methods(file->service(0)),
             QStringList{"MarketSubscribe(com.halvanesec.mdc.model.algodesk.MarketSubscribeReq) returns "
                         "(stream com.halvanesec.mdc.model.algodesk.MDGwSubscribePushReply)"});

    // Generated classes stand behind both messages, not dynamic stand-ins.
    for (int i = 0; i < file->message_type_count(); ++i) {
        const gp::Message *prototype = gp::MessageFactory::generated_factory()->GetPrototype(file->message_type(i));
        QVERIFY(prototype);
        QCOMPARE(prototype->GetDescriptor(), file->message_type(i));
    }
}

void tst_MdApiServiceSchemas::stockTradeFile()
{
    const gp::FileDescriptor *file = pool()->FindFileByName("StockTrade.proto");
    QVERIFY(file);
    QCOMPARE(file->package(), std::string("stockTrade"));
    QCOMPARE(file->syntax(), gp::FileDescriptor::SYNTAX_PROTO3);
    QCOMPARE(file->dependency_count(), 0);
    QCOMPARE(file->enum_type_count(), 0);
    QCOMPARE(messageNames(file),
             (QStringList{"LogonPushResponseReply", "EntrustPushResponseReply", "CommonRequestParam",
                          "CommonResponseReply", "LogonRequestParam", "LogonResponseReply", "EntrustRequestParam",
                          "EntrustResponseReply", "EntrustBatchSearchRequestParam", "EntrustBatchSearchResponseReply",
                          "SingleCancellationRequestParam", "SingleCancellationResponseReply",
                          "BatchQueryTodayDealRequestParam", "BatchQueryTodayDealResponseReply",
                          "QueryBalanceRequestParam", "QueryBalanceResponseReply", "StockQueryRequestParam",
                          "StockQueryResponseReply", "Spx10InnerCountResponseReply", "Spx10InnerResponseReply",
                          "Spx13InnerResponseReply", "Spx14InnerResponseReply", "Spx61InnerResponseReply"}));

    QCOMPARE(file->service_count(), 1);
    QCOMPARE(file->service(0)->full_name(), std::string("stockTrade.StockTrade"));
    QCOMPARE(methods(file->service(0)),
             (QStringList{
                 "Logon(stockTrade.LogonRequestParam) returns (stream stockTrade.LogonPushResponseReply)",
                 "Entrust(stockTrade.EntrustRequestParam) returns (stream stockTrade.EntrustPushResponseReply)",
                 "SingleCancellation(stockTrade.SingleCancellationRequestParam) returns "
                 "(stockTrade.SingleCancellationResponseReply)",
                 "QueryBalance(stockTrade.QueryBalanceRequestParam) returns (stockTrade.QueryBalanceResponseReply)",
                 "StockQuery(stockTrade.StockQueryRequestParam) returns (stockTrade.StockQueryResponseReply)"}));

    // Every request carries the common request as field 1, every reply the common reply; rows and wrappers
    // carry neither.
    int requests = 0;
    int replies = 0;
    for (int i = 0; i < file->message_type_count(); ++i) {
        const gp::Descriptor *m = file->message_type(i);
        const gp::FieldDescriptor *first = m->FindFieldByNumber(1);
        const QString name = QString::fromStdString(m->name());
        if (name.endsWith("RequestParam") && name != "CommonRequestParam") {
            ++requests;
            QCOMPARE(first->name(), std::string("commonRequestParam"));
            QCOMPARE(first->message_type()->full_name(), std::string("stockTrade.CommonRequestParam"));
        } else if (name.endsWith("ResponseReply") && !name.startsWith("Spx") && !name.contains("Push")
                   && name != "CommonResponseReply") {
            ++replies;
            QCOMPARE(first->name(), std::string("commonResponseReply"));
            QCOMPARE(first->message_type()->full_name(), std::string("stockTrade.CommonResponseReply"));
        } else {
            QVERIFY2(first->type() != gp::FieldDescriptor::TYPE_MESSAGE, m->name().c_str());
        }
    }
    QCOMPARE(requests, 7);
    QCOMPARE(replies, 7);

    // Names as the peers declare them, misspellings and gaps included.
    const auto field = [file](const char *message, int number) {
        return file->FindMessageTypeByName(message)->FindFieldByNumber(number);
    };
    QCOMPARE(field("LogonResponseReply", 24)->name(), std::string("customerStrongAauthFlag"));
    QCOMPARE(field("LogonPushResponseReply", 2)->name(), std::string("logonRepsonseReply"));
    QCOMPARE(field("EntrustResponseReply", 2)->name(), std::string("enrustNo"));
    QVERIFY(!field("EntrustBatchSearchRequestParam", 19));
    QCOMPARE(file->FindMessageTypeByName("Spx14InnerResponseReply")->field_count(), 43);
    QCOMPARE(file->FindMessageTypeByName("QueryBalanceResponseReply")->field_count(), 41);

    for (int i = 0; i < file->message_type_count(); ++i) {
        const gp::Message *prototype = gp::MessageFactory::generated_factory()->GetPrototype(file->message_type(i));
        QVERIFY(prototype);
        QCOMPARE(prototype->GetDescriptor(), file->message_type(i));
    }
}

QTEST_GUILESS_MAIN(tst_MdApiServiceSchemas)
#include "tst_mdapiserviceschemas.moc"
