// Account-manager schema of hvtradeapi ("AccountManager.proto"): byte images of the requests the client
// builds and the replies it reads, the result code over its 64 bits, timestamps that stay absent, fields the
// schema does not declare, hostile bodies, the 68 messages and the 87 operations of the catalogue, and the
// passwords kept out of every log line.
#include "SchemaTestSupport.h"

#include <google/protobuf/descriptor.pb.h>

// A Qt Test object holding no state of its own. Qt runs the private slots in declaration order,
// and the table-driven ones hand each row to a shared check that reaches the message by name and
// reflection. The remaining slots read the descriptors or one message directly. The one thing
// shared between runs is the static line list of LogCapture, which is emptied each time a capture
// is constructed.
class tst_AccountSchema : public QObject
{
    Q_OBJECT

private slots:
    void registersEveryFile();

    // Qt pairs a slot with the one of the same name plus _data: the table is filled first, then
    // the test body runs once per row. Renaming one of the two without the other breaks the pair.
    void encode_data();
    void encode();
    void reparse_data();
    void reparse();
    void rejected_data();
    void rejected();

    void resultCodeOverAllBits();
    void unsetTimestampsStayAbsent();
    void mergeFieldByField();
    void messagesInDeclarationOrder();
    void serviceCatalogue();
    void passwordsNeverLogged_data();
    void passwordsNeverLogged();
};

using namespace schematest;

namespace {
// Hex text, not raw bytes, to be put behind a key. A negative int32 is sign-extended to 64 bits
// before it is written as a varint: nine bytes FF carry seven set bits each, 63 in all, and the
// final 01 carries the last one.
const QByteArray tenByteMinusOne("FF FF FF FF FF FF FF FF FF 01");
}

// Covers all the schema files of the library, not just the account-manager one. It comes first, so
// a file that failed to register is reported here before later slots fail on unknown messages.
void tst_AccountSchema::registersEveryFile()
{
    checkAllFilesRegistered();
}

// Each row gives a message type, the assignments to apply and the exact bytes expected.
// Assignments are often listed out of field order on purpose, because the writer sorts by field
// number whatever order the setters ran in. A key is the field number times 8 plus the wire type,
// so 1A is field 3 with a length in front.
void tst_AccountSchema::encode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("hex");

    // The total is 2+17 bytes for the MAC text, 2+8 for the IP text, 2+6 for the version and 2 for
    // the client type, which makes 39. The two literals meet without a space, which the hex reader
    // accepts.
    QTest::newRow("login terminal is exactly 39 bytes")
        << "am:TerminalParam"
        << QStringList{"ClientType=3", "ClientVersion=1.0.12", "IpAddress=10.0.0.8", "MacAddress=00-11-22-33-44-55"}
        << QByteArray("0A 11 30 30 2D 31 31 2D 32 32 2D 33 33 2D 34 34 2D 35 35 12 08 31 30 2E 30 2E 30 2E 38"
                      "1A 06 31 2E 30 2E 31 32 38 03");
    QTest::newRow("terminal without MAC and address")
        << "am:TerminalParam" << QStringList{"ClientVersion=1.0.12", "ClientType=3"} << QByteArray("1A 06 31 2E 30 2E 31 32 38 03");
    // The dotted path creates TermiParam on the way to ClientType, so the parent writes 1A 02
    // around the inner 38 03 although it has no other field set.
    QTest::newRow("security-information requester: client type alone")
        << "am:UserParam" << QStringList{"TermiParam.ClientType=3"} << QByteArray("1A 02 38 03");
    // An empty string equals the proto3 default and leaves no trace on the wire, while a
    // sub-message has presence: TermiParam={} is written as 1A 00.
    QTest::newRow("login without password writes no field 2")
        << "am:LoginParam" << QStringList{"UserName=u", "PassWord=", "TermiParam={}"} << QByteArray("0A 01 75 1A 00");
    // The requester comes first as field 1 with five bytes inside, then the empty role as 12 00,
    // then roleId as 18 07, the reverse of the order in which they are assigned.
    QTest::newRow("role request of the login: empty role still written")
        << "am:RoleParam" << QStringList{"roleId=7", "role={}", "userParam.RoleType=7", "userParam.UserName=u"}
        << QByteArray("0A 05 0A 01 75 10 07 12 00 18 07");
    QTest::newRow("negative role type in ten bytes") << "am:Role" << QStringList{"RoleType=-1"} << "18 " + tenByteMinusOne;

    // Field 15 is the last number whose key fits one byte: 15*8 is 120, or 78. LockDate is field 5
    // and so precedes it.
    QTest::newRow("user: lock date and status, one-byte keys")
        << "am:TradingUserInfo" << QStringList{"Status=1", "LockDate.seconds=1"} << QByteArray("2A 02 08 01 78 01");
    // From field 16 the key needs a second byte: 16*8 is 128, written 80 01. The last field here
    // is 30 with a length: 30*8+2 is 242, written F2 01.
    QTest::newRow("user: fields 16 to 30 take two-byte keys")
        << "am:TradingUserInfo"
        << QStringList{"RoleTypeStr=s", "HasTradingAccount=1", "LoginTime={}", "ExpireDate={}", "Remark=r", "UserLockStatus=1"}
        << QByteArray("80 01 01 92 01 01 72 B2 01 00 DA 01 00 E8 01 01 F2 01 01 73");

    // EnableStatus takes the number 1 here but the word true in TradingAccount below. The
    // assignment helper accepts only true or false for a bool, so the two rows also pin the
    // differing field types.
    QTest::newRow("fund account: two-byte keys from 16")
        << "am:FundAccount" << QStringList{"BranchCode=b", "HongkongFlag=true", "ClientId=c", "Type=t", "IsDelete=true", "EnableStatus=1"}
        << QByteArray("68 01 78 01 82 01 01 74 8A 01 01 63 90 01 01 9A 01 01 62");
    QTest::newRow("fund account: negative branch in ten bytes") << "am:FundAccount" << QStringList{"BranchNo=-1"}
                                                                << "10 " + tenByteMinusOne;
    QTest::newRow("trading account: enabled is a bool, sync status at 16")
        << "am:TradingAccount" << QStringList{"SyncStatus=1", "EnableStatus=true"} << QByteArray("70 01 80 01 01");
    QTest::newRow("company: negative type in ten bytes") << "am:Company" << QStringList{"Type=-1"} << "28 " + tenByteMinusOne;
    QTest::newRow("product: end text without start time") << "am:Product" << QStringList{"EndTime=e"} << QByteArray("42 01 65");
    QTest::newRow("fund-account request with an empty account") << "am:FundAccountParam" << QStringList{"fundAccount={}"}
                                                                << QByteArray("12 00");
    QTest::newRow("check: sequence number before the requester")
        << "am:FundAccountCheckParam" << QStringList{"userParam={}", "client_seq_id=1"} << QByteArray("08 01 12 00");
    QTest::newRow("personal check: requester last")
        << "am:PersonalFundAccountCheckParam" << QStringList{"userParam={}", "user_name=u"} << QByteArray("0A 01 75 1A 00");
    // An element has to be appended before it can be addressed by index, since the helper refuses
    // an index at or past the current size. The order of these assignments therefore matters,
    // unlike that of plain fields.
    QTest::newRow("account info: securities accounts in list order")
        << "am:FundAccountInfo"
        << QStringList{"StockAccount+={}", "StockAccount[0].StockAccount=a", "StockAccount+={}", "StockAccount[1].StockAccount=b"}
        << QByteArray("12 03 0A 01 61 12 03 0A 01 62");
    // Elements of a repeated message are written even when empty, so the first and third grants
    // stay as 12 00 and the second keeps its position.
    QTest::newRow("three grants, an empty one too")
        << "am:UserFuncsParam" << QStringList{"userFunc+={}", "userFunc+={}", "userFunc[1].FuncId=2", "userFunc+={}"}
        << QByteArray("12 00 12 02 10 02 12 00");

    // Zero is the default and is not written, so an explicit RetCode=0 and a reply without any
    // code give the same empty body.
    QTest::newRow("default reply writes nothing") << "am:Reply" << QStringList{"RetCode=0"} << QByteArray("");
    QTest::newRow("success") << "am:Reply" << QStringList{"RetCode=1"} << QByteArray("08 01");
    // 4294967297 is 2^32+1. The first byte 81 holds the 1, three bytes 80 hold empty groups of
    // seven bits, and the fifth group starts at bit 28, so bit 32 appears there as 10.
    QTest::newRow("1 plus 2^32 is another code") << "am:Reply" << QStringList{"RetCode=4294967297"} << QByteArray("08 81 80 80 80 10");
    QTest::newRow("negative code in ten bytes") << "am:Reply" << QStringList{"RetCode=-1"} << "08 " + tenByteMinusOne;
    QTest::newRow("login reply with user and structured error")
        << "am:LoginReply" << QStringList{"Code.Code=1", "userInfo.UserName=u", "RetCode=1"}
        << QByteArray("08 01 1A 03 0A 01 75 22 02 08 01");
    QTest::newRow("fund-account login reply: last time and terminal")
        << "am:LoginByFundAccountReply" << QStringList{"LastLoginTerminalParam={}", "LastLoginTime=1"} << QByteArray("28 01 32 00");
    QTest::newRow("an empty market is still one element") << "am:MarketTypeReply" << QStringList{"MarketType+={}"}
                                                           << QByteArray("1A 00");

    // Timestamps are sub-messages, so an empty one is still written, in contrast to the false
    // flags two rows further down, which vanish as defaults.
    QTest::newRow("risk: empty start and stop times are present")
        << "am:RiskSetting" << QStringList{"StopTime={}", "StartTime={}"} << QByteArray("5A 00 62 00");
    QTest::newRow("risk: creator at 16") << "am:RiskSetting" << QStringList{"CreatedBy=c"} << QByteArray("82 01 01 63");
    QTest::newRow("risk: false flags are not written") << "am:RiskSetting" << QStringList{"RiskStatus=false", "IsDeleted=false"}
                                                       << QByteArray("");
    QTest::newRow("flow control: negative threshold") << "am:TradeFlowControl" << QStringList{"Threshold=-1"}
                                                      << "18 " + tenByteMinusOne;
    // Field 17 as a varint has the key 17*8 = 136, written 88 01. The requester in the next row is
    // field 18 with a length, 18*8+2 = 146, written 92 01.
    QTest::newRow("export: user type at 17") << "am:UserBehaviorParam" << QStringList{"userType=1"} << QByteArray("88 01 01");
    QTest::newRow("export: empty requester at 18") << "am:UserBehaviorParam" << QStringList{"userParam={}"} << QByteArray("92 01 00");
    QTest::newRow("export: negative module") << "am:UserBehaviorParam" << QStringList{"moduleId=-1"} << "18 " + tenByteMinusOne;
    QTest::newRow("event: type alone") << "am:TrellonEvent" << QStringList{"messageType=5"} << QByteArray("08 05");
}

void tst_AccountSchema::encode()
{
    QFETCH(QString, type);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, hex);
    // The macros inside the helper return from the helper alone, not from this slot, so the call
    // is the last statement and nothing here depends on its having passed.
    checkEncode(type, fields, hex);
}

// Inputs are byte strings that the generated writer would not produce itself: fields out of order,
// repeated, undeclared or with another wire type. The output column shows how parsing and writing
// bring them into order.
void tst_AccountSchema::reparse_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    // 48 is field 9 as a varint. It arrives first but is written last, because undeclared fields
    // follow the declared ones.
    QTest::newRow("field 9 of a reply is kept") << "am:Reply" << QByteArray("48 01 08 01") << QByteArray("08 01 48 01");
    QTest::newRow("free field 3 of the export reply is written after 5")
        << "am:ExportReply" << QByteArray("1A 01 61 08 01 22 00 2A 00") << QByteArray("08 01 22 00 2A 00 1A 01 61");
    // Fields 4 and 5 alternate in the input. Each list keeps its own arrival order, and the lists
    // are then written one after the other by field number.
    QTest::newRow("interleaved records and columns regroup in order")
        << "am:ExportReply" << QByteArray("2A 02 18 01 22 00 2A 00 22 02 0A 00") << QByteArray("22 00 22 02 0A 00 2A 02 18 01 2A 00");
    QTest::newRow("roles split by another field join in arrival order")
        << "am:RoleReply" << QByteArray("1A 02 08 01 08 01 1A 02 08 02") << QByteArray("08 01 1A 02 08 01 1A 02 08 02");
    // Field 1 takes the varint 08 02. The bytes 0A 01 61 carry the same number with a length in
    // front, which does not fit the declared type, so they are kept with the unknown fields and
    // written behind.
    QTest::newRow("a known number with another wire type is kept aside")
        << "am:MdcSecurityInfo" << QByteArray("08 02 0A 01 61") << QByteArray("08 02 0A 01 61");
    // The varint 85 80 80 80 10 is 2^32+5. An int32 drops everything above bit 31, leaving 5.
    // RetCode, an int64, keeps such high bits.
    QTest::newRow("an int32 keeps the low 32 bits of a wider varint")
        << "am:Role" << QByteArray("18 85 80 80 80 10") << QByteArray("18 05");
    QTest::newRow("a singular string sent twice keeps the last") << "am:Reply" << QByteArray("12 01 61 12 01 62") << QByteArray("12 01 62");
    // A singular sub-message sent twice is merged, not replaced: the first part brings seconds=1,
    // the second nanos=2, and the result holds both in four bytes. A string sent twice keeps just
    // the later text.
    QTest::newRow("two start times merge")
        << "am:RiskSetting" << QByteArray("5A 02 08 01 5A 02 10 02") << QByteArray("5A 04 08 01 10 02");
}

void tst_AccountSchema::reparse()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    checkReparse(type, input, output);
}

// Every input here must make the parser return false. The rows cover two kinds of failure: text
// that is not UTF-8, which proto3 string fields refuse at whatever depth they sit, and broken wire
// structure.
void tst_AccountSchema::rejected_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("invalid UTF-8 in the result text") << "am:Reply" << QByteArray("08 01 12 01 FF");
    QTest::newRow("invalid UTF-8 in the logged-in user") << "am:LoginReply" << QByteArray("08 01 1A 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 in a fund account's password") << "am:FundAccountReply" << QByteArray("1A 03 1A 01 FF");
    // The lengths nest exactly: field 18 holds five bytes, within them field 3 holds three, and
    // those are a one-byte string FF. The structure is sound, so the failure comes from the text
    // alone.
    QTest::newRow("invalid UTF-8 three blocks deep")
        << "am:UserBehaviorParam" << QByteArray("92 01 05 1A 03 0A 01 FF");
    // The first role is empty and valid, which shows that a later element can fail the whole
    // message.
    QTest::newRow("invalid UTF-8 in the second role only") << "am:RoleReply" << QByteArray("1A 00 1A 03 12 01 FF");
    // 81 has its continuation bit set and no byte follows it.
    QTest::newRow("truncated varint") << "am:Reply" << QByteArray("08 81");
    // The length announces four bytes and two remain.
    QTest::newRow("length past the end") << "am:RoleReply" << QByteArray("1A 04 08 01");
    // 0C is field 1 with wire type 4, the end of a group that was never opened.
    QTest::newRow("stray end-group tag") << "am:Reply" << QByteArray("08 01 0C");
}

void tst_AccountSchema::rejected()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    checkRejected(type, input);
}

// Success is RetCode 1 over all 64 bits: a code whose low half is 1 arrives as a different number, an
// absent code reads 0, and a text beside 1 changes nothing in the shape.
void tst_AccountSchema::resultCodeOverAllBits()
{
    // Parses the bytes as a login reply and reads the code by reflection. A parse failure gives
    // -42, which none of the comparisons below expects, so it shows up as a mismatch and cannot
    // pass for a code of 0.
    auto retCode = [](const QByteArray &hex) {
        const std::unique_ptr<gp::Message> reply = newMessage("am:LoginReply");
        if (!reply->ParseFromString(bytes(hex)))
            return qint64(-42);
        return qint64(reply->GetReflection()->GetInt64(*reply, reply->GetDescriptor()->FindFieldByName("RetCode")));
    };
    QCOMPARE(retCode("08 01"), qint64(1));
    QCOMPARE(retCode("08 01 12 01 61"), qint64(1));
    QCOMPARE(retCode("08 81 80 80 80 10"), qint64(1) + (qint64(1) << 32));
    QCOMPARE(quint32(retCode("08 81 80 80 80 10")), quint32(1)); // a 32-bit reader would be fooled
    // An empty body parses without error and reads as 0, which is not success. The same holds
    // below when a user block is present but the code is missing.
    QCOMPARE(retCode(""), qint64(0));
    QCOMPARE(retCode("1A 00"), qint64(0));

    // The temporary message is gone after this statement, but the field descriptor belongs to the
    // generated pool and stays valid.
    const gp::FieldDescriptor *field = newMessage("am:StockAccountReply")->GetDescriptor()->FindFieldByName("RetCode");
    QCOMPARE(field->type(), gp::FieldDescriptor::TYPE_INT64);
    QCOMPARE(field->number(), 1);
}

// The input holds a user name and field 22 with length 0. Presence has to be asked with HasField,
// because an absent timestamp and an empty one read the same: both have zero seconds and zero
// nanos.
void tst_AccountSchema::unsetTimestampsStayAbsent()
{
    const std::unique_ptr<gp::Message> user = newMessage("am:TradingUserInfo");
    QVERIFY(user->ParseFromString(bytes("0A 01 75 B2 01 00")));
    const gp::Reflection *r = user->GetReflection();
    const gp::Descriptor *d = user->GetDescriptor();
    for (const char *name : {"LockDate", "LoginTime"}) {
        const gp::FieldDescriptor *f = d->FindFieldByName(name);
        QVERIFY2(!r->HasField(*user, f), name);
        // For an absent sub-message GetMessage returns the default instance, so it can be read
        // without a null check and without making the field present.
        QCOMPARE(r->GetMessage(*user, f).GetDescriptor()->full_name(), std::string("google.protobuf.Timestamp"));
        QCOMPARE(r->GetMessage(*user, f).ByteSizeLong(), size_t(0));
    }
    QVERIFY(r->HasField(*user, d->FindFieldByName("ExpireDate"))); // present, though all zero
    // Writing the message again after those reads gives the input bytes, so looking at the absent
    // timestamps has not added them.
    std::string wire;
    QVERIFY(user->SerializeToString(&wire));
    QCOMPARE(hexOf(wire), normalHex("0A 01 75 B2 01 00"));

    // The timestamp is the runtime's own well-known type, shared by every file that uses it.
    QCOMPARE(d->FindFieldByName("LockDate")->message_type(),
             gp::DescriptorPool::generated_pool()->FindMessageTypeByName("google.protobuf.Timestamp"));
}

void tst_AccountSchema::mergeFieldByField()
{
    // Both sides are built from the same type, which MergeFrom requires, and the result is
    // returned as hex text so that one comparison covers all fields.
    auto merged = [](const QString &type, const QStringList &target, const QStringList &source) {
        const std::unique_ptr<gp::Message> t = build(type, target);
        t->MergeFrom(*build(type, source));
        std::string wire;
        t->SerializeToString(&wire);
        return hexOf(wire);
    };
    // A source value of 0 or an empty string counts as unset and leaves the target alone:
    // RiskLevel stays 2 (48 02) and RiskName stays n, while RiskId=3 is added as 78 03. A merge
    // therefore cannot reset a field to its default.
    QCOMPARE(merged("am:RiskSetting", {"RiskLevel=2", "RiskName=n", "RiskStatus=true"}, {"RiskLevel=0", "RiskName=", "RiskId=3"}),
             normalHex("3A 01 6E 48 02 50 01 78 03"));
    QCOMPARE(merged("am:TradeFlowControlParam", {"fundAccount=f"}, {"TradeFlowControl.Threshold=5"}),
             normalHex("12 02 18 05 1A 01 66"));
    // The two halves of createdDate combine into 72 04 08 01 10 02. The source's userParam is
    // added beside it, and the userName of the target is kept.
    QCOMPARE(merged("am:UserBehaviorParam", {"userName=a", "createdDate.seconds=1"}, {"createdDate.nanos=2", "userParam.UserName=b"}),
             normalHex("0A 01 61 72 04 08 01 10 02 92 01 03 0A 01 62"));
    // Repeated fields are concatenated, not matched by index: element 0 of the source ends up as
    // the second element of the result.
    QCOMPARE(merged("am:UserBehaviorExportBatch", {"userBehaviorExport+={}"}, {"userBehaviorExport+={}", "userBehaviorExport[0].ParamKey=k"}),
             normalHex("0A 00 0A 03 0A 01 6B"));
}

// Pins the file's package, the absence of top-level enumerations, and the names and order of its
// messages. A message that is added, renamed or moved changes the joined list.
void tst_AccountSchema::messagesInDeclarationOrder()
{
    const gp::FileDescriptor *file = gp::DescriptorPool::generated_pool()->FindFileByName("AccountManager.proto");
    QVERIFY(file);
    QCOMPARE(file->package(), std::string("com.halvanesec.trellon.accountmgr.protobuf"));
    QCOMPARE(file->enum_type_count(), 0);
    QStringList names;
    for (int i = 0; i < file->message_type_count(); ++i)
        names << QString::fromStdString(file->message_type(i)->name());
    // The count is compared first, so a missing or extra message gives a short failure before the
    // long list is compared.
    QCOMPARE(names.size(), 68);
    QCOMPARE(names.join(' '),
             QString("Reply LoginReply RoleReply TradingUserReply CompanyReply CompanyTypeReply ProductReply ProductTypeReply "
                     "FundAccountReply ProductInfoSyncReply TradingAccountReply UserTradingAccountBindingReply FunctionListReply "
                     "UserFuncReply RoleFuncReply MdcSecurityInfoReply RiskSettingReply MarketTypeReply StockAccountReply "
                     "TradeFlowControlReply ErrorCode Param Company CompanyType Product FundAccount TradingAccount "
                     "TradingUserInfo RiskSetting StockAccount ProductType MdcSecurityInfo ProductInfoSync MarketType "
                     "UserTradingAccountBinding FuncList UserFunc RoleFunc TradeFlowControl LoginParam TerminalParam UserParam "
                     "Role RoleParam TradingUserInfoParam CompanyParam ProductParam FundAccountParam TradingAccountParam "
                     "FundAccountCheckParam PersonalFundAccountCheckParam UserTradingAccountBindingsParam UserFuncParam "
                     "UserFuncsParam RoleFuncParam RoleFuncsParam MdcSecurityInfoParam RiskSettingParam StockAccountParam "
                     "TradeFlowControlParam UserBehaviorParam ExcelFieldSetting UserBehaviorExport UserBehaviorExportBatch "
                     "ExportReply TrellonEvent FundAccountInfo LoginByFundAccountReply"));

    // Every reply opens with the result pair; ExportReply and the fund-account login reply too.
    for (int i = 0; i < file->message_type_count(); ++i) {
        // The index given to field() is the position in the declaration, not the field number, so
        // this checks which two fields are declared first.
        const gp::Descriptor *d = file->message_type(i);
        if (!QString::fromStdString(d->name()).endsWith("Reply"))
            continue;
        QCOMPARE(d->field(0)->name() + "/" + d->field(1)->name(), std::string("RetCode/RetErrorInfo"));
        QCOMPARE(d->field(0)->type(), gp::FieldDescriptor::TYPE_INT64);
    }
    // Spelling as the gateway has it, the password fields above all.
    QVERIFY(file->FindMessageTypeByName("LoginParam")->FindFieldByName("PassWord"));
    // Name lookup is case-sensitive: PassWord in the login request and Password in the user record
    // are different spellings, and both are needed as they stand.
    QVERIFY(file->FindMessageTypeByName("TradingUserInfo")->FindFieldByName("Password"));
    QVERIFY(file->FindMessageTypeByName("FuncList")->FindFieldByName("Func_of"));
    QCOMPARE(file->FindMessageTypeByName("FundAccountCheckParam")->FindFieldByName("userParam")->number(), 2);
    // Number 3 is free in this reply, which is why the reparse row above finds it among the
    // unknown fields.
    QVERIFY(!file->FindMessageTypeByName("ExportReply")->FindFieldByNumber(3));
}

// Walks the methods in declaration order and condenses their input types into runs, then checks
// the input and output of selected operations by name.
void tst_AccountSchema::serviceCatalogue()
{
    const gp::FileDescriptor *file = gp::DescriptorPool::generated_pool()->FindFileByName("AccountManager.proto");
    QCOMPARE(file->service_count(), 1);
    const gp::ServiceDescriptor *service = file->service(0);
    QCOMPARE(service->full_name(), std::string("com.halvanesec.trellon.accountmgr.protobuf.AccountManager"));
    QCOMPARE(service->method_count(), 87);
    int plain = 0;
    QStringList runs;
    for (int i = 0; i < service->method_count(); ++i) {
        const gp::MethodDescriptor *m = service->method(i);
        QVERIFY(!m->client_streaming() && !m->server_streaming());
        // The definition is copied into its proto form because has_options there tells whether
        // options were written in the schema. The options() accessor returns an object in either
        // case and cannot show that.
        gp::MethodDescriptorProto proto;
        m->CopyTo(&proto);
        QVERIFY2(proto.has_options(), m->name().c_str());
        QCOMPARE(m->input_type()->file(), file);
        QCOMPARE(m->output_type()->file(), file);
        // Adds 1 for each operation whose output is the bare Reply.
        plain += m->output_type()->name() == "Reply";
        const QString input = QString::fromStdString(m->input_type()->name());
        // Opens a new entry only when the input type changes, with the operation's position
        // counted from 1. LoginParam:1 followed by RoleParam:3 thus means that operations 1 and 2
        // take LoginParam. The colon in the comparison prevents a name that merely begins another
        // from matching it.
        if (runs.isEmpty() || !runs.last().startsWith(input + ':'))
            runs << input + ':' + QString::number(i + 1);
    }
    QCOMPARE(plain, 43);
    QCOMPARE(runs.join(' '),
             QString("LoginParam:1 RoleParam:3 TradingUserInfoParam:10 CompanyParam:17 ProductParam:22 FundAccountParam:28 "
                     "LoginParam:35 TradingAccountParam:37 UserTradingAccountBindingsParam:44 UserParam:48 UserFuncParam:49 "
                     "RoleFuncParam:50 UserFuncParam:51 UserFuncsParam:52 RoleFuncParam:53 RoleFuncsParam:54 "
                     "UserFuncParam:55 RoleFuncParam:56 UserParam:57 TradingUserInfoParam:59 ProductParam:60 UserParam:61 "
                     "MdcSecurityInfoParam:62 RiskSettingParam:63 FundAccountCheckParam:73 PersonalFundAccountCheckParam:74 "
                     "UserParam:75 TradingUserInfoParam:76 ProductParam:77 StockAccountParam:78 TradeFlowControlParam:80 "
                     "TradingUserInfoParam:84 UserBehaviorParam:85 TradingAccountParam:86 TradingUserInfoParam:87"));

    // An unknown operation gives an empty string, so a missing name fails the comparison instead
    // of dereferencing null.
    auto op = [service](const char *name) {
        const gp::MethodDescriptor *m = service->FindMethodByName(name);
        return m ? QString::fromStdString(m->input_type()->name() + " -> " + m->output_type()->name()) : QString();
    };
    // The runs above record inputs alone, so these lines pin the outputs as well. The two logins
    // share one input type and differ in their reply.
    QCOMPARE(op("login"), QString("LoginParam -> LoginReply"));
    QCOMPARE(op("loginByFundAccount"), QString("LoginParam -> LoginByFundAccountReply"));
    QCOMPARE(op("queryStockAccountByFundAccount"), QString("StockAccountParam -> StockAccountReply"));
    QCOMPARE(op("syncProduct"), QString("ProductParam -> ProductInfoSyncReply"));
    QCOMPARE(op("exportUserBehavior"), QString("UserBehaviorParam -> ExportReply"));
    QCOMPARE(op("queryMdcSecurityInfoById"), QString("MdcSecurityInfoParam -> MdcSecurityInfoReply"));
}

// Passwords ride in four account-manager messages. The only lines the runtime writes about a message
// name a field, never its value: when writing a bad text and when reading one back, also from inside the
// request or reply that carries the message.
void tst_AccountSchema::passwordsNeverLogged_data()
{
    // The third column is the full name expected in the log. It is that of the message declaring
    // the field, not of the outer request or reply: userInfo.Password of the login reply is
    // reported under TradingUserInfo.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QString>("field");

    // The helper percent-decodes string values, so %FF becomes one raw byte that is not UTF-8.
    // That byte is what makes the runtime write a log line.
    QTest::newRow("login password") << "am:LoginParam" << "PassWord=Sesame%FF"
                                    << "com.halvanesec.trellon.accountmgr.protobuf.LoginParam.PassWord";
    QTest::newRow("user password in the login reply")
        << "am:LoginReply" << "userInfo.Password=Sesame%FF" << "com.halvanesec.trellon.accountmgr.protobuf.TradingUserInfo.Password";
    QTest::newRow("fund-account password in its request")
        << "am:FundAccountParam" << "fundAccount.Password=Sesame%FF" << "com.halvanesec.trellon.accountmgr.protobuf.FundAccount.Password";
    QTest::newRow("customer password of the check")
        << "am:FundAccountCheckParam" << "cust_pwd=Sesame%FF" << "com.halvanesec.trellon.accountmgr.protobuf.FundAccountCheckParam.cust_pwd";
}

void tst_AccountSchema::passwordsNeverLogged()
{
    QFETCH(QString, type);
    QFETCH(QString, assignment);
    QFETCH(QString, field);

    // The message is built before the capture starts, so the capture covers just the writing and
    // the reading back.
    const std::unique_ptr<gp::Message> msg = build(type, {assignment});
    QVERIFY(msg);
    LogCapture log;
    std::string wire;
    // Writing bad text logs a line but still succeeds and yields the bytes. Reading the same bytes
    // back logs again and fails, hence the opposite expectation in the next check.
    QVERIFY(msg->SerializeToString(&wire));
    QVERIFY(!newMessage(type)->ParseFromString(wire));

    // One line from writing and one from reading. Without this count the loop below would pass on
    // an empty log.
    QCOMPARE(log.lines().size(), 2);
    for (const QString &line : log.lines()) {
        QVERIFY2(line.contains(field), qPrintable(line));
        // The readable part of the value is plain ASCII and would appear unchanged in a line that
        // quoted the value, even though the byte after it is invalid.
        QVERIFY2(!line.contains("Sesame"), qPrintable(line));
    }
}

// Generates a main with a QCoreApplication, so the program runs without a display. The moc include
// that follows is needed because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_AccountSchema)
#include "tst_accountschema.moc"
