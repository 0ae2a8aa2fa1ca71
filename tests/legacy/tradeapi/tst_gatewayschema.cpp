// Gateway envelope of hvtradeapi ("KalApiGateway.proto"): byte images of envelopes the client sends and
// reads, the open message-type enumeration and its valid set, fields the envelope does not declare, hostile
// bodies at any depth, the carrying fields with their packages, and a round trip of every message type and
// every body.
#include "SchemaTestSupport.h"

#include <google/protobuf/util/message_differencer.h>

#include <typeinfo>

class tst_GatewaySchema : public QObject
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

    void validTypes_data();
    void validTypes();
    void typesInDeclarationOrder();
    void carryingFields();
    void shortNamesStayDistinct();
    void everyTypeAndBodyRoundTrips();
};

using namespace schematest;

namespace {

const gp::EnumDescriptor *messageTypes()
{
    return gp::DescriptorPool::generated_pool()->FindEnumTypeByName("com.halvanesec.trellon.kal.model.KalMessageType");
}

const QByteArray loginTerminal("0A 11 30 30 2D 31 31 2D 32 32 2D 33 33 2D 34 34 2D 35 35 12 08 31 30 2E 30 2E 30 2E 38"
                               "1A 06 31 2E 30 2E 31 32 38 03");

// Gives every singular field of `msg` a value other than its default, and every list one element.
void fill(gp::Message &msg)
{
    const gp::Descriptor *d = msg.GetDescriptor();
    const gp::Reflection *r = msg.GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
        const gp::FieldDescriptor *f = d->field(i);
        if (f->is_repeated()) {
            if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE)
                r->AddMessage(&msg, f);
            else if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING)
                r->AddString(&msg, f, "r");
            else if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_INT32)
                r->AddInt32(&msg, f, -1);
            continue;
        }
        switch (f->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_STRING: r->SetString(&msg, f, "\xE4\xB8\xAD" + f->name()); break;
        case gp::FieldDescriptor::CPPTYPE_INT32: r->SetInt32(&msg, f, -int(f->number())); break;
        case gp::FieldDescriptor::CPPTYPE_INT64: r->SetInt64(&msg, f, (qint64(1) << 40) + f->number()); break;
        case gp::FieldDescriptor::CPPTYPE_UINT32: r->SetUInt32(&msg, f, 0xFFFFFFFFu); break;
        case gp::FieldDescriptor::CPPTYPE_UINT64: r->SetUInt64(&msg, f, ~quint64(0)); break;
        case gp::FieldDescriptor::CPPTYPE_DOUBLE: r->SetDouble(&msg, f, f->number() + 0.25); break;
        case gp::FieldDescriptor::CPPTYPE_FLOAT: r->SetFloat(&msg, f, 0.5f); break;
        case gp::FieldDescriptor::CPPTYPE_BOOL: r->SetBool(&msg, f, true); break;
        case gp::FieldDescriptor::CPPTYPE_ENUM: r->SetEnumValue(&msg, f, f->enum_type()->value(f->enum_type()->value_count() - 1)->number()); break;
        case gp::FieldDescriptor::CPPTYPE_MESSAGE: r->MutableMessage(&msg, f); break;
        }
    }
}

} // namespace

void tst_GatewaySchema::registersEveryFile()
{
    checkAllFilesRegistered();
}

void tst_GatewaySchema::encode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("hex");

    const QString env = "kal:KalMessage";
    QTest::newRow("default envelope writes nothing") << env << QStringList{"MessageType=0"} << QByteArray("");
    QTest::newRow("heartbeat with an empty body") << env << QStringList{"MessageType=2022", "bizHeartbeat={}"}
                                                  << QByteArray("08 E6 0F 12 00");
    QTest::newRow("all-fund request, field 76 takes a two-byte tag")
        << env << QStringList{"MessageType=AllFundRequestMsg", "AllFundRequest={}"} << QByteArray("08 CB 13 E2 04 00");
    QTest::newRow("two bodies, lower field first")
        << env << QStringList{"TransferRequest={}", "LoginParam={}", "MessageType=LoginMsg"} << QByteArray("08 D2 0F 32 00 C2 04 00");
    QTest::newRow("login with its terminal")
        << env
        << QStringList{"MessageType=LoginMsg", "LoginParam.UserName=u", "LoginParam.TermiParam.MacAddress=00-11-22-33-44-55",
                       "LoginParam.TermiParam.IpAddress=10.0.0.8", "LoginParam.TermiParam.ClientVersion=1.0.12",
                       "LoginParam.TermiParam.ClientType=3"}
        << "08 D2 0F 32 2C 0A 01 75 1A 27 " + loginTerminal;
    QTest::newRow("security information: a user block in field 27")
        << env << QStringList{"MessageType=2025", "MdcSecurityInfoRequest.TermiParam.ClientType=3"}
        << QByteArray("08 E9 0F DA 01 04 1A 02 38 03");
    QTest::newRow("order request in field 35") << env << QStringList{"MessageType=3005", "EntrustRequest.securityCode=a"}
                                               << QByteArray("08 BD 17 9A 02 03 22 01 61");
    QTest::newRow("push envelope in field 57")
        << env << QStringList{"MessageType=TrellonTransactionPushMsg", "TrellonTransactionPush.messageType=2"}
        << QByteArray("08 BA 18 CA 03 02 08 02");
    QTest::newRow("no-login notice") << env << QStringList{"MessageType=NoLoginMsg", "NoLogin.reqMsgType=3005"}
                                     << QByteArray("08 BC 17 D2 03 03 18 BD 17");
    QTest::newRow("last field, 79") << env << QStringList{"AllPartitionReply={}"} << QByteArray("FA 04 00");
    QTest::newRow("probe: only a true flag is written") << env << QStringList{"kalProbe.isConnectOms=true"}
                                                        << QByteArray("1A 02 08 01");
    QTest::newRow("heartbeat fields in order")
        << "kal:BizHeartbeat" << QStringList{"kpmrSiteNo=k", "RetCode=-1", "UserName=u"}
        << QByteArray("0A 01 75 18 FF FF FF FF FF FF FF FF FF 01 2A 01 6B");
}

void tst_GatewaySchema::encode()
{
    QFETCH(QString, type);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, hex);
    checkEncode(type, fields, hex);
}

void tst_GatewaySchema::reparse_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    const QString env = "kal:KalMessage";
    QTest::newRow("zero bytes are the empty envelope") << env << QByteArray("") << QByteArray("");
    QTest::newRow("free field 4 is kept, written after the known fields")
        << env << QByteArray("22 01 61 08 E6 0F 12 00") << QByteArray("08 E6 0F 12 00 22 01 61");
    QTest::newRow("an undeclared type number parses") << env << QByteArray("08 8F 4E") << QByteArray("08 8F 4E");
    QTest::newRow("a negative type number parses") << env << QByteArray("08 FF FF FF FF FF FF FF FF FF 01")
                                                   << QByteArray("08 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("two no-login bodies merge, the later value wins")
        << env << QByteArray("D2 03 05 0A 01 61 10 01 D2 03 02 10 02") << QByteArray("D2 03 05 0A 01 61 10 02");
    QTest::newRow("a body with another wire type is kept aside")
        << env << QByteArray("10 01 08 02") << QByteArray("08 02 10 01");
    QTest::newRow("an unknown field deep in a body stays there")
        << env << QByteArray("3A 04 48 01 08 01") << QByteArray("3A 04 08 01 48 01");
}

void tst_GatewaySchema::reparse()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    checkReparse(type, input, output);
}

void tst_GatewaySchema::rejected_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");

    const QString env = "kal:KalMessage";
    QTest::newRow("invalid UTF-8 in the no-login user") << env << QByteArray("08 BC 17 D2 03 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 in the heartbeat") << env << QByteArray("12 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 in the logged-in user") << env << QByteArray("3A 05 1A 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 in an order reply's error text") << env << QByteArray("A2 02 05 0A 03 22 01 FF");
    QTest::newRow("invalid UTF-8 in a pushed order") << env << QByteArray("CA 03 05 1A 03 1A 01 FF");
    QTest::newRow("invalid UTF-8 in a transfer reply") << env << QByteArray("CA 04 03 12 01 FF");
    QTest::newRow("invalid UTF-8 in a body no type reads") << env << QByteArray("FA 04 03 12 01 FF");
    QTest::newRow("truncated body") << env << QByteArray("08 E6 0F 12 02 0A");
    QTest::newRow("truncated type") << env << QByteArray("08 E6");
    QTest::newRow("length past the end") << env << QByteArray("CA 03 7F 08 01");
}

void tst_GatewaySchema::rejected()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    checkRejected(type, input);
}

// The valid set is exactly the declared values (KalMessageType_IsValid is generated from them).
void tst_GatewaySchema::validTypes_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("valid");

    const QList<QPair<int, bool>> cases = {
        {0, true},     {1, false},    {2001, false}, {2002, true},  {2037, true},  {2038, false}, {2500, false},
        {2501, true},  {2510, true},  {2511, false}, {3003, false}, {3004, true},  {3006, true},  {3007, false},
        {3012, false}, {3013, true},  {3014, true},  {3015, false}, {3018, false}, {3019, true},  {3030, true},
        {3031, false}, {3129, false}, {3130, true},  {3139, true},  {3140, false}, {9999, false}, {-1, false},
    };
    for (const auto &c : cases)
        QTest::addRow("%d", c.first) << c.first << c.second;
}

void tst_GatewaySchema::validTypes()
{
    QFETCH(int, number);
    QFETCH(bool, valid);
    QCOMPARE(messageTypes()->FindValueByNumber(number) != nullptr, valid);

    // Any number parses and comes back unchanged, valid or not.
    const std::unique_ptr<gp::Message> env = newMessage("kal:KalMessage");
    env->GetReflection()->SetEnumValue(env.get(), env->GetDescriptor()->FindFieldByName("MessageType"), number);
    std::string wire;
    QVERIFY(env->SerializeToString(&wire));
    const std::unique_ptr<gp::Message> back = newMessage("kal:KalMessage");
    QVERIFY(back->ParseFromString(wire));
    QCOMPARE(back->GetReflection()->GetEnumValue(*back, back->GetDescriptor()->FindFieldByName("MessageType")), number);
}

void tst_GatewaySchema::typesInDeclarationOrder()
{
    const gp::EnumDescriptor *types = messageTypes();
    QVERIFY(types);
    QCOMPARE(types->value_count(), 74);
    QStringList runs; // consecutive numbers as "first-last"
    for (int i = 0; i < types->value_count(); ++i) {
        const int n = types->value(i)->number();
        if (i > 0 && n == types->value(i - 1)->number() + 1)
            runs.last() = runs.last().section('-', 0, 0) + '-' + QString::number(n);
        else
            runs << QString::number(n);
    }
    QCOMPARE(runs.join(' '), QString("0 2002-2037 2501-2510 3004-3006 3013-3014 3019-3030 3130-3139"));
    const QStringList all = enumValues("com.halvanesec.trellon.kal.model.KalMessageType");
    for (const char *value : {"DefaultMessage=0", "BizHeartbeatMsg=2022", "ReplyMsg=2029", "UserBehaviorQueryMsg=2032",
                              "FundAccLogoutReplyMsg=2037", "AllFundRequestMsg=2507", "NoLoginMsg=3004",
                              "StockQueryRequestMsg=3021", "QueryExecutionPageResponseMsg=3030", "ProbeMsg=3131",
                              "CreditContractInfoQueryResponseMsg=3139"})
        QVERIFY2(all.contains(value), value);
}

void tst_GatewaySchema::carryingFields()
{
    const gp::FileDescriptor *file = gp::DescriptorPool::generated_pool()->FindFileByName("KalApiGateway.proto");
    QVERIFY(file);
    QStringList messages;
    for (int i = 0; i < file->message_type_count(); ++i)
        messages << QString::fromStdString(file->message_type(i)->name());
    QCOMPARE(messages.join(' '), QString("KalMessage BizHeartbeat KalProbe NoLogin"));

    const gp::Descriptor *env = file->message_type(0);
    QCOMPARE(env->field_count(), 62);
    QCOMPARE(env->field(0)->name(), std::string("MessageType"));
    QCOMPARE(env->field(0)->enum_type(), messageTypes());
    QList<int> free;
    for (int n = 1; n <= 79; ++n)
        if (!env->FindFieldByNumber(n))
            free << n;
    QCOMPARE(free, (QList<int>{4, 5, 33, 34, 37, 38, 39, 40, 41, 42, 45, 46, 47, 48, 67, 68, 69}));

    auto carried = [env](int number) {
        const gp::FieldDescriptor *f = env->FindFieldByNumber(number);
        return QString::fromStdString(f->name() + " " + f->message_type()->full_name());
    };
    const QString am = "com.halvanesec.trellon.accountmgr.protobuf.";
    QCOMPARE(carried(2), QString("bizHeartbeat com.halvanesec.trellon.kal.model.BizHeartbeat"));
    QCOMPARE(carried(8), "Reply " + am + "Reply");
    QCOMPARE(carried(23), "FunctionListParam " + am + "UserParam");
    QCOMPARE(carried(27), "MdcSecurityInfoRequest " + am + "UserParam");
    QCOMPARE(carried(28), "MdcSecurityInfoIdRequest " + am + "MdcSecurityInfoParam");
    QCOMPARE(carried(30), "TradingUserInfoUpdate " + am + "TradingUserInfoParam");
    QCOMPARE(carried(31), "TradingUserInfoQuery " + am + "TradingUserInfoParam");
    QCOMPARE(carried(32), "TradingUserInfoReply " + am + "TradingUserReply");
    QCOMPARE(carried(54), QString("QueryEntrustResponse com.halvanesec.trellon.kal.model.QueryEntrustResponse"));
    QCOMPARE(carried(57), QString("TrellonTransactionPush com.halvanesec.trellon.transaction.push.TrellonTransactionPush"));
    QCOMPARE(carried(58), QString("NoLogin com.halvanesec.trellon.kal.model.NoLogin"));
    QCOMPARE(carried(64), QString("CustCreditInfoQueryResponse com.halvanesec.trellon.kal.model.CustCreditInfoQueryResponse"));
    QCOMPARE(carried(70), QString("SpxLoginRequest com.halvanesec.trellon.SpxLoginReq"));
    QCOMPARE(carried(76), QString("AllFundRequest com.halvanesec.trellon.AllFundReq"));
    QCOMPARE(carried(79), QString("AllPartitionReply com.halvanesec.trellon.AllPartitionReply"));

    // An absent body reads as the default instance of its type.
    const std::unique_ptr<gp::Message> empty = newMessage("kal:KalMessage");
    for (int i = 1; i < env->field_count(); ++i) {
        const gp::FieldDescriptor *f = env->field(i);
        QVERIFY(!empty->GetReflection()->HasField(*empty, f));
        QCOMPARE(&empty->GetReflection()->GetMessage(*empty, f), gp::MessageFactory::generated_factory()->GetPrototype(f->message_type()));
    }
}

// The same short names live in several packages; each is a type of its own with its own class.
void tst_GatewaySchema::shortNamesStayDistinct()
{
    const QList<QPair<QString, QString>> pairs = {
        {"am:UserParam", "algo:UserParam"},
        {"am:TerminalParam", "algo:TerminalParam"},
        {"am:Reply", "algo:Reply"},
        {"kal:CommonRequestParams", "spx:CommonReqParams"},
    };
    for (const auto &pair : pairs) {
        const std::unique_ptr<gp::Message> a = newMessage(pair.first);
        const std::unique_ptr<gp::Message> b = newMessage(pair.second);
        QVERIFY2(a && b, qPrintable(pair.first));
        QVERIFY(a->GetDescriptor() != b->GetDescriptor());
        QVERIFY(a->GetDescriptor()->file() != b->GetDescriptor()->file());
        QVERIFY(typeid(*a) != typeid(*b));
    }
    QCOMPARE(newMessage("am:UserParam")->GetDescriptor()->file()->name(), std::string("AccountManager.proto"));
    QCOMPARE(newMessage("algo:UserParam")->GetDescriptor()->file()->name(), std::string("Kal.Algodesk.proto"));
}

// Every declared type and every body survives writing and reading back, in a program that holds nothing
// of the schemas but hvtradeapi.
void tst_GatewaySchema::everyTypeAndBodyRoundTrips()
{
    const gp::EnumDescriptor *types = messageTypes();
    const gp::Descriptor *env = newMessage("kal:KalMessage")->GetDescriptor();
    const int bodies = env->field_count() - 1;
    QVERIFY(types->value_count() >= bodies); // so that every body rides under some type
    for (int t = 0; t < types->value_count(); ++t) {
        const gp::FieldDescriptor *body = env->field(1 + t % bodies);
        const std::unique_ptr<gp::Message> sent = newMessage("kal:KalMessage");
        const gp::Reflection *r = sent->GetReflection();
        r->SetEnumValue(sent.get(), env->field(0), types->value(t)->number());
        fill(*r->MutableMessage(sent.get(), body));
        std::string wire;
        QVERIFY(sent->SerializeToString(&wire));
        const std::unique_ptr<gp::Message> back = newMessage("kal:KalMessage");
        QVERIFY2(back->ParseFromString(wire), body->name().c_str());
        QVERIFY2(gp::util::MessageDifferencer::Equals(*sent, *back), body->name().c_str());
        QVERIFY(back->GetReflection()->HasField(*back, body));
        std::string again;
        QVERIFY(back->SerializeToString(&again));
        QCOMPARE(hexOf(again), hexOf(wire));
        QCOMPARE(back->GetReflection()->GetEnumValue(*back, env->field(0)), types->value(t)->number());
    }
}

QTEST_GUILESS_MAIN(tst_GatewaySchema)
#include "tst_gatewayschema.moc"
