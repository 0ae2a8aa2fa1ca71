// Push schema of hvtradeapi ("trellon.transaction.push.proto"): the envelope and its execution, order,
// position, fund and credit pushes as byte images, fields the schema does not declare, hostile bodies, the
// descriptor facts the readers rely on, and the order push's credentials kept out of every log line.
#include "SchemaTestSupport.h"

class tst_PushSchema : public QObject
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

    void envelopeMergeAndClear();
    void mergeKeepsOrderStateAgainstDefault();
    void declarationsAsTheGatewaySends();
    void credentialsNeverLogged();
};

using namespace schematest;

void tst_PushSchema::registersEveryFile()
{
    checkAllFilesRegistered();
}

void tst_PushSchema::encode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("hex");

    const QString push = "push:TrellonTransactionPush";
    QTest::newRow("default envelope writes nothing") << push << QStringList{"messageType=0"} << QByteArray("");
    QTest::newRow("default execution writes nothing") << "push:ExecutionPush" << QStringList{"entrustNo=0"} << QByteArray("");
    QTest::newRow("type 1 with an empty execution") << push << QStringList{"messageType=1", "ExecutionPush={}"}
                                                    << QByteArray("08 01 12 00");
    QTest::newRow("an empty algo task is written too")
        << push << QStringList{"messageType=1", "ExecutionPush={}", "AlgoTaskPush={}"} << QByteArray("08 01 12 00 32 00");
    QTest::newRow("type -1 takes eleven bytes") << push << QStringList{"messageType=-1"}
                                                << QByteArray("08 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("every part in field order, lists in list order")
        << push
        << QStringList{"CustCreditInfoPush={}", "CreditContractInfoPush={}", "AlgoRunInfo={}", "FundPush={}",
                       "SharePush+={}", "EntrustPush+={}", "EntrustPush+={}", "EntrustPush[1].entrustNo=2",
                       "ExecutionPush={}", "AlgoTaskPush={}", "messageType=5"}
        << QByteArray("08 05 12 00 1A 00 1A 02 30 02 22 00 2A 00 32 00 3A 00 42 00 4A 00");

    QTest::newRow("execution: order number") << "push:ExecutionPush" << QStringList{"entrustNo=1"} << QByteArray("60 01");
    QTest::newRow("execution: deal price")
        << "push:ExecutionPush" << QStringList{"dealPrice=10.5"} << QByteArray("69 00 00 00 00 00 00 25 40");
    QTest::newRow("execution: deal time at 21, after the free 16 to 20")
        << "push:ExecutionPush" << QStringList{"dealTime=a"} << QByteArray("AA 01 01 61");
    QTest::newRow("execution: algo task number") << "push:ExecutionPush" << QStringList{"algoTaskNo=1"} << QByteArray("E0 03 01");
    QTest::newRow("execution: cash margin OPEN") << "push:ExecutionPush" << QStringList{"cashMargin=OPEN"} << QByteArray("E8 03 02");
    QTest::newRow("execution: negative index takes twelve bytes")
        << "push:ExecutionPush" << QStringList{"index=-1"} << QByteArray("B8 02 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("execution: asset property at 57")
        << "push:ExecutionPush" << QStringList{"assetProp=7"} << QByteArray("CA 03 01 37");

    QTest::newRow("order: order number") << "push:EntrustPush" << QStringList{"entrustNo=1"} << QByteArray("30 01");
    QTest::newRow("order: price")
        << "push:EntrustPush" << QStringList{"entrustPrice=10.5"} << QByteArray("21 00 00 00 00 00 00 25 40");
    QTest::newRow("order: negative reject code takes twelve bytes")
        << "push:EntrustPush" << QStringList{"rejectReasonCode=-1"} << QByteArray("B0 02 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("order: user and password last, under CA 04 and D2 04")
        << "push:EntrustPush" << QStringList{"password=p", "userInfo=u", "entrustNo=1"}
        << QByteArray("30 01 CA 04 01 75 D2 04 01 70");
    QTest::newRow("order: exec type at 57, asset property at 60")
        << "push:EntrustPush" << QStringList{"assetProp=7", "execType=2"} << QByteArray("C8 03 02 E2 03 01 37");
    QTest::newRow("order: capital ID of the seat") << "push:EntrustPush" << QStringList{"destPbuID=s"}
                                                   << QByteArray("A2 04 01 73");

    QTest::newRow("position: empty liability block") << "push:SharePush" << QStringList{"sharesLiabilityInfo={}"}
                                                     << QByteArray("BA 01 00");
    QTest::newRow("position: last_float_pl has a one-byte tag")
        << "push:SharePush" << QStringList{"last_float_pl=1"} << QByteArray("61 00 00 00 00 00 00 F0 3F");
    QTest::newRow("position: totalFloatingPl at 25")
        << "push:SharePush" << QStringList{"totalFloatingPl=1"} << QByteArray("C9 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("position: timestamp at 20") << "push:SharePush" << QStringList{"timestamp=1"} << QByteArray("A0 01 01");
    QTest::newRow("fund: empty credit block") << "push:FundPush" << QStringList{"creditBalanceInfo={}"} << QByteArray("92 01 00");
    QTest::newRow("fund: credit sell frozen at 22")
        << "push:FundPush" << QStringList{"creditSellFrozen=1"} << QByteArray("B1 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("fund: empty account still writes") << "push:FundPush" << QStringList{"currency=1", "fundAccount="}
                                                      << QByteArray("40 01");
    QTest::newRow("contract: empty contract") << "push:CreditContractInfoPush" << QStringList{"contractInfo={}"}
                                              << QByteArray("22 00");
    QTest::newRow("customer credit: timestamp") << "push:CustCreditInfoPush" << QStringList{"timestamp=1"} << QByteArray("50 01");
    QTest::newRow("customer credit: negative contract status takes eleven bytes")
        << "push:CustCreditInfoPush" << QStringList{"contractStatus=-1"} << QByteArray("20 FF FF FF FF FF FF FF FF FF 01");
}

void tst_PushSchema::encode()
{
    QFETCH(QString, type);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, hex);
    checkEncode(type, fields, hex);
}

void tst_PushSchema::reparse_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    const QString push = "push:TrellonTransactionPush";
    QTest::newRow("free field 16 of an execution is kept, written after 61")
        << "push:ExecutionPush" << QByteArray("80 01 01 E8 03 02 60 01") << QByteArray("60 01 E8 03 02 80 01 01");
    QTest::newRow("field 75 of an order is kept, written after the password")
        << "push:EntrustPush" << QByteArray("DA 04 01 61 D2 04 01 70") << QByteArray("D2 04 01 70 DA 04 01 61");
    QTest::newRow("an undeclared market survives") << "push:EntrustPush" << QByteArray("70 07") << QByteArray("70 07");
    QTest::newRow("an undeclared close-out state survives")
        << "push:CustCreditInfoPush" << QByteArray("30 05") << QByteArray("30 05");
    QTest::newRow("two executions merge into one")
        << push << QByteArray("12 02 60 05 12 04 D2 01 01 61") << QByteArray("12 06 60 05 D2 01 01 61");
    QTest::newRow("two credit blocks of one fund push merge")
        << "push:FundPush"
        << QByteArray("92 01 12 09 00 00 00 00 00 00 F0 3F 11 00 00 00 00 00 00 F0 3F"
                      "92 01 09 11 00 00 00 00 00 00 00 40")
        << QByteArray("92 01 12 09 00 00 00 00 00 00 F0 3F 11 00 00 00 00 00 00 00 40");
    QTest::newRow("interleaved orders and positions regroup, each list in arrival order")
        << push << QByteArray("22 00 1A 02 30 01 22 02 20 01 1A 00") << QByteArray("1A 02 30 01 1A 00 22 00 22 02 20 01");
    QTest::newRow("an undeclared envelope field is written after the parts")
        << push << QByteArray("50 01 2A 00 08 03") << QByteArray("08 03 2A 00 50 01");
    QTest::newRow("a known number with another wire type is kept aside")
        << push << QByteArray("0A 01 61 08 02") << QByteArray("08 02 0A 01 61");
}

void tst_PushSchema::reparse()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    checkReparse(type, input, output);
}

void tst_PushSchema::rejected_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");

    const QString push = "push:TrellonTransactionPush";
    QTest::newRow("invalid UTF-8 in the execution's deal time") << push << QByteArray("08 01 12 04 AA 01 01 FF");
    QTest::newRow("invalid UTF-8 in an order's security name") << push << QByteArray("08 02 1A 03 1A 01 FF");
    QTest::newRow("invalid UTF-8 in an order's password") << push << QByteArray("1A 04 D2 04 01 FF");
    QTest::newRow("invalid UTF-8 in the second order only") << push << QByteArray("1A 00 1A 03 12 01 FF");
    QTest::newRow("invalid UTF-8 inside the contract") << push << QByteArray("08 06 42 05 22 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 in a part no type takes") << push << QByteArray("32 03 1A 01 FF");
    QTest::newRow("truncated execution") << push << QByteArray("08 01 12 02 60");
    QTest::newRow("length past the end") << push << QByteArray("1A 05 30 01");
    QTest::newRow("truncated varint type") << push << QByteArray("08 FF");
}

void tst_PushSchema::rejected()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    checkRejected(type, input);
}

void tst_PushSchema::envelopeMergeAndClear()
{
    // Merging appends the source's list elements and merges its single parts.
    const std::unique_ptr<gp::Message> target =
        build("push:TrellonTransactionPush", {"EntrustPush+={}", "EntrustPush[0].entrustNo=1", "FundPush={}", "FundPush.fundAccount=f"});
    target->MergeFrom(*build("push:TrellonTransactionPush",
                             {"EntrustPush+={}", "EntrustPush[0].entrustNo=2", "FundPush={}", "FundPush.currency=2"}));
    std::string wire;
    QVERIFY(target->SerializeToString(&wire));
    QCOMPARE(hexOf(wire), normalHex("1A 02 30 01 1A 02 30 02 2A 05 40 02 52 01 66"));

    // Clearing a position removes its liability block: absent again, read as the empty default.
    const std::unique_ptr<gp::Message> share = build("push:SharePush", {"sharesLiabilityInfo.realTimeQty=1"});
    const gp::FieldDescriptor *block = share->GetDescriptor()->FindFieldByName("sharesLiabilityInfo");
    QVERIFY(share->GetReflection()->HasField(*share, block));
    share->Clear();
    QVERIFY(!share->GetReflection()->HasField(*share, block));
    QCOMPARE(share->GetReflection()->GetMessage(*share, block).ByteSizeLong(), size_t(0));
}

void tst_PushSchema::mergeKeepsOrderStateAgainstDefault()
{
    const std::unique_ptr<gp::Message> order = build("push:EntrustPush", {"ordStatus=FILLED", "ordRejReason=r"});
    order->MergeFrom(*build("push:EntrustPush", {"cumQty=100"}));
    std::string wire;
    QVERIFY(order->SerializeToString(&wire));
    QCOMPARE(hexOf(wire), normalHex("F8 01 08 99 02 00 00 00 00 00 00 59 40 BA 02 01 72"));
}

void tst_PushSchema::declarationsAsTheGatewaySends()
{
    const gp::DescriptorPool *pool = gp::DescriptorPool::generated_pool();
    const gp::FileDescriptor *file = pool->FindFileByName("trellon.transaction.push.proto");
    QVERIFY(file);
    QStringList shape;
    for (int i = 0; i < file->message_type_count(); ++i) {
        const gp::Descriptor *d = file->message_type(i);
        shape << QString("%1:%2..%3/%4")
                     .arg(QString::fromStdString(d->name()))
                     .arg(d->field(0)->number())
                     .arg(d->field(d->field_count() - 1)->number())
                     .arg(d->field_count());
    }
    QCOMPARE(shape.join(' '),
             QString("TrellonTransactionPush:1..9/9 ExecutionPush:1..61/56 EntrustPush:1..74/74 SharePush:1..25/25 "
                     "FundPush:1..22/22 CreditContractInfoPush:1..4/4 CustCreditInfoPush:1..10/10"));
    QCOMPARE(file->enum_type_count(), 0);
    QCOMPARE(file->service_count(), 0);

    const gp::Descriptor *execution = file->FindMessageTypeByName("ExecutionPush");
    for (int number = 16; number <= 20; ++number)
        QVERIFY(!execution->FindFieldByNumber(number));

    auto typeOf = [file](const char *message, const char *field) {
        const gp::FieldDescriptor *f = file->FindMessageTypeByName(message)->FindFieldByName(field);
        if (!f)
            return QString("missing");
        const std::string name = f->message_type() ? f->message_type()->full_name()
            : f->enum_type()                       ? f->enum_type()->full_name()
                                                   : f->type_name();
        return QString::fromStdString(name) + (f->is_repeated() ? "[]" : "");
    };
    QCOMPARE(typeOf("TrellonTransactionPush", "messageType"), QString("int32"));
    QCOMPARE(typeOf("TrellonTransactionPush", "EntrustPush"), QString("com.halvanesec.trellon.transaction.push.EntrustPush[]"));
    QCOMPARE(typeOf("TrellonTransactionPush", "SharePush"), QString("com.halvanesec.trellon.transaction.push.SharePush[]"));
    QCOMPARE(typeOf("TrellonTransactionPush", "AlgoTaskPush"), QString("com.halvanesec.trellon.transaction.algo.AlgoTaskEntity"));
    QCOMPARE(typeOf("TrellonTransactionPush", "AlgoRunInfo"), QString("com.halvanesec.trellon.transaction.algo.AlgoRunInfo"));
    QCOMPARE(typeOf("ExecutionPush", "cashMargin"), QString("com.halvanesec.trellon.kal.model.CashMargin"));
    QCOMPARE(typeOf("SharePush", "last_float_pl"), QString("double"));
    QCOMPARE(typeOf("SharePush", "sharesLiabilityInfo"), QString("com.halvanesec.trellon.kal.model.SharesLiabilityInfo"));
    QCOMPARE(typeOf("FundPush", "creditBalanceInfo"), QString("com.halvanesec.trellon.kal.model.CreditBalanceInfo"));
    QCOMPARE(typeOf("CreditContractInfoPush", "contractInfo"), QString("com.halvanesec.trellon.kal.model.ContractInfo"));
    QCOMPARE(typeOf("CustCreditInfoPush", "closeoutStatus"), QString("com.halvanesec.trellon.kal.model.CloseOutStatus"));

    // The account and order tail 40 to 56 is shared by execution and order pushes; 57 is not.
    const gp::Descriptor *order = file->FindMessageTypeByName("EntrustPush");
    for (int number = 40; number <= 56; ++number) {
        QCOMPARE(execution->FindFieldByNumber(number)->name(), order->FindFieldByNumber(number)->name());
        QCOMPARE(execution->FindFieldByNumber(number)->type(), order->FindFieldByNumber(number)->type());
    }
    QCOMPARE(execution->FindFieldByNumber(57)->name(), std::string("assetProp"));
    QCOMPARE(order->FindFieldByNumber(57)->name(), std::string("execType"));
    QCOMPARE(order->FindFieldByNumber(73)->name(), std::string("userInfo"));
    QCOMPARE(order->FindFieldByNumber(74)->name(), std::string("password"));
}

// The gateway puts the trader's user and password into every order push. The only lines the runtime
// writes about a message name the field, never its value: when writing a bad text and when reading one,
// also from inside the envelope and the gateway message around it.
void tst_PushSchema::credentialsNeverLogged()
{
    const std::unique_ptr<gp::Message> push =
        build("push:TrellonTransactionPush",
              {"messageType=2", "EntrustPush+={}", "EntrustPush[0].userInfo=Alice%FF", "EntrustPush[0].password=Sesame%FF"});
    LogCapture log;
    std::string wire;
    QVERIFY(push->SerializeToString(&wire));
    QVERIFY(!newMessage("push:TrellonTransactionPush")->ParseFromString(wire));
    std::string gateway;
    gateway += char(0xCA); // KalMessage field 57
    gateway += char(0x03);
    gateway += char(wire.size());
    gateway += wire;
    QVERIFY(!newMessage("kal:KalMessage")->ParseFromString(gateway));

    QVERIFY(log.lines().size() >= 3);
    for (const QString &line : log.lines()) {
        QVERIFY2(line.contains("com.halvanesec.trellon.transaction.push.EntrustPush.userInfo")
                     || line.contains("com.halvanesec.trellon.transaction.push.EntrustPush.password"),
                 qPrintable(line));
        QVERIFY2(!line.contains("Alice") && !line.contains("Sesame"), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(tst_PushSchema)
#include "tst_pushschema.moc"
