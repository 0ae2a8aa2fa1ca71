// Counter-call schema of hvtradeapi ("trellon.spx.proto"): byte images, fields the schema does not declare,
// hostile bodies, the file's message order and leading fields, the service catalogue, and the password that
// no log line may carry.
#include "SchemaTestSupport.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/unknown_field_set.h>

using namespace schematest;

class tst_SpxSchema : public QObject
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

    void fundInfoReadAsPartitionInfo();
    void messageOrderAndLeadingFields();
    void serviceCatalogue();
    void passwordNeverLogged();
};

void tst_SpxSchema::registersEveryFile()
{
    checkAllFilesRegistered();
}

void tst_SpxSchema::encode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("hex");

    const QByteArray minusOne = "FF FF FF FF FF FF FF FF FF 01";

    QTest::newRow("defaults write nothing") << "spx:Spx00014Reply" << QStringList{"error_code=0", "record_num=0"} << QByteArray("");
    QTest::newRow("stock-account query, return_amount only") << "spx:Hvs0000016Req" << QStringList{"return_amount=5"} << QByteArray("60 05");
    QTest::newRow("an empty parameter block asked for is written")
        << "spx:Hvs0000016Req" << QStringList{"common_req_params={}"} << QByteArray("0A 00");
    QTest::newRow("parameter block with the counter type")
        << "spx:Hvs0000016Req" << QStringList{"common_req_params.counter_type=1"} << QByteArray("0A 02 28 01");
    QTest::newRow("negative result code in ten bytes") << "spx:CommonResultParam" << QStringList{"error_code=-1"} << "08 " + minusOne;
    QTest::newRow("negative error_code of a counter reply") << "spx:Spx00051Reply" << QStringList{"error_code=-1"} << "08 " + minusOne;
    QTest::newRow("trade_account is field 8 of the result block")
        << "spx:CommonResultParam" << QStringList{"trade_account=a"} << QByteArray("42 01 61");
    QTest::newRow("stock account element starts at 4")
        << "spx:PackHvs0000016Inner" << QStringList{"market_code=1"} << QByteArray("22 01 31");
    QTest::newRow("an all-default element is written empty")
        << "spx:Spx00067Reply" << QStringList{"pack_inner_list+={}"} << QByteArray("42 00");
    QTest::newRow("purchase price") << "spx:PackSpx00392Inner" << QStringList{"purchase_price=1.5"}
                                    << QByteArray("21 00 00 00 00 00 00 F8 3F");
    QTest::newRow("purchase quota") << "spx:PackSpx00665Inner" << QStringList{"kcb_purchase_quota=1"}
                                    << QByteArray("31 00 00 00 00 00 00 F0 3F");
    QTest::newRow("negative partition id of a transfer in ten bytes")
        << "spx:TransferReq" << QStringList{"partition_id_from=-1"} << "30 " + minusOne;
    QTest::newRow("unsigned partition id never takes ten bytes")
        << "spx:FundInfo" << QStringList{"partition_id=4294967295"} << QByteArray("08 FF FF FF FF 0F");
    QTest::newRow("login reply puts cust_id, fund_account_id, trade_account at 5, 6, 7")
        << "spx:SpxLoginReply" << QStringList{"cust_id=c", "fund_account_id=f", "trade_account=t"}
        << QByteArray("2A 01 63 32 01 66 3A 01 74");
    QTest::newRow("fund query") << "spx:AllFundReq" << QStringList{"cust_id=c"} << QByteArray("22 01 63");
    QTest::newRow("partition query encodes as the fund query") << "spx:AllPartitionReq" << QStringList{"cust_id=c"} << QByteArray("22 01 63");
    QTest::newRow("order query price at 16") << "spx:Spx00014Req" << QStringList{"query_entrust_price=1"}
                                             << QByteArray("81 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("order query flag at 19") << "spx:Spx00014Req" << QStringList{"revocable_entrust_flag=1"} << QByteArray("98 01 01");
    QTest::newRow("order record fields 31, 32 and 39")
        << "spx:PackSpx00014Inner" << QStringList{"frozen_amount=1", "stock_ccount_t=a", "remark=a"}
        << QByteArray("F8 01 01 82 02 01 61 BA 02 01 61");
    QTest::newRow("the field named operator") << "spx:Rzrq00183Req" << QStringList{"operator=a"} << QByteArray("62 01 61");
    QTest::newRow("positions before totals, each its own field")
        << "spx:Spx00010Reply" << QStringList{"last_pack_spx00010_list+={}", "pack_spx00010_list+={}", "record_num=1"}
        << QByteArray("38 01 42 00 4A 00");
    QTest::newRow("record_num above 32 bits") << "spx:Spx00010Reply" << QStringList{"record_num=4294967296"}
                                               << QByteArray("38 80 80 80 80 10");
    QTest::newRow("position request flag at 16") << "spx:Spx00010Req" << QStringList{"is_return_total=a"} << QByteArray("82 01 01 61");
    QTest::newRow("position record field 36") << "spx:PackSpx00010Inner" << QStringList{"expected_interests=a"} << QByteArray("A2 02 01 61");
    QTest::newRow("negative payable_amount") << "spx:Spx00017Reply" << QStringList{"payable_amount=-1"} << "50 " + minusOne;
    QTest::newRow("security information fields 31, 32")
        << "spx:Spx00059Reply" << QStringList{"hierarchical_message=-1", "trade_sale_flag=1"} << "F8 01 " + minusOne + " 80 02 01";
    QTest::newRow("transfer record fields 16 and 18")
        << "spx:PackRzrq00185Inner" << QStringList{"entrust_date=a", "entrust_amount=-1"} << "82 01 01 61 90 01 " + minusOne;
}

void tst_SpxSchema::encode()
{
    QFETCH(QString, type);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, hex);
    checkEncode(type, fields, hex);
}

void tst_SpxSchema::reparse_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("free numbers of the stock-account request are kept")
        << "spx:Hvs0000016Req" << QByteArray("10 01 60 05 48 02") << QByteArray("60 05 10 01 48 02");
    QTest::newRow("free numbers of its reply are kept") << "spx:Hvs0000016Reply" << QByteArray("18 01 10 02") << QByteArray("10 02 18 01");
    QTest::newRow("free numbers 1-3 of its element are kept")
        << "spx:PackHvs0000016Inner" << QByteArray("0A 01 61 22 01 31") << QByteArray("22 01 31 0A 01 61");
    QTest::newRow("free numbers 6, 7 of the result block are kept")
        << "spx:CommonResultParam" << QByteArray("30 01 08 01") << QByteArray("08 01 30 01");
    QTest::newRow("a present empty block stays present") << "spx:Hvs0000016Req" << QByteArray("0A 00") << QByteArray("0A 00");
    QTest::newRow("a 32-bit contract number keeps its low 32 bits")
        << "spx:Spx00004Req" << QByteArray("30 FF FF FF FF 1F") << QByteArray("30 FF FF FF FF 0F");
    QTest::newRow("a 64-bit contract number is kept whole")
        << "spx:Spx00014Req" << QByteArray("40 FF FF FF FF 1F") << QByteArray("40 FF FF FF FF 1F");
    QTest::newRow("interleaved positions and totals go to their own lists")
        << "spx:Spx00010Reply" << QByteArray("4A 00 42 03 1A 01 61 4A 02 28 01")
        << QByteArray("42 03 1A 01 61 4A 00 4A 02 28 01");
}

void tst_SpxSchema::reparse()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    checkReparse(type, input, output);
}

void tst_SpxSchema::rejected_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("a bad record after a good one fails the order reply")
        << "spx:Spx00014Reply" << QByteArray("42 03 1A 01 61 42 03 1A 01 FF");
    QTest::newRow("invalid UTF-8 in the result block") << "spx:Hvs0000016Reply" << QByteArray("0A 03 12 01 FF");
    QTest::newRow("invalid UTF-8 in a margin transfer record") << "spx:Rzrq00185Reply" << QByteArray("42 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 in a transfer history record") << "spx:TransferQueryReply" << QByteArray("52 03 0A 01 FF");
    QTest::newRow("invalid UTF-8 in a partition name") << "spx:AllFundReply" << QByteArray("3A 03 1A 01 FF");
    QTest::newRow("truncated fund record") << "spx:AllFundReply" << QByteArray("3A 05 08 01");
}

void tst_SpxSchema::rejected()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    checkRejected(type, input);
}

void tst_SpxSchema::fundInfoReadAsPartitionInfo()
{
    const std::unique_ptr<gp::Message> fund = build("spx:FundInfo", {"partition_id=1", "partition_name=%E4%B8%AD", "avaiable=1.5"});
    std::string wire;
    QVERIFY(fund->SerializeToString(&wire));

    const std::unique_ptr<gp::Message> partition = newMessage("spx:PartitionInfo");
    QVERIFY(partition->ParseFromString(wire));
    const gp::UnknownFieldSet &unknown = partition->GetReflection()->GetUnknownFields(*partition);
    QCOMPARE(unknown.field_count(), 1);
    QCOMPARE(unknown.field(0).number(), 4);
    std::string again;
    QVERIFY(partition->SerializeToString(&again));
    QCOMPARE(hexOf(again), hexOf(wire));
}

void tst_SpxSchema::messageOrderAndLeadingFields()
{
    const gp::FileDescriptor *file = gp::DescriptorPool::generated_pool()->FindFileByName("trellon.spx.proto");
    QVERIFY(file);
    QCOMPARE(file->package(), std::string("com.halvanesec.trellon"));
    QCOMPARE(file->message_type_count(), 62);
    QCOMPARE(file->enum_type_count(), 0);
    QVERIFY(!file->options().has_optimize_for());

    // Position in the file, counted from 1.
    const QList<QPair<int, QString>> positions = {
        {1, "Hvs0000016Req"}, {5, "CommonResultParam"}, {6, "Spx00003Req"}, {10, "Spx00051Req"},
        {22, "Spx00014Req"}, {25, "SpxLoginReq"}, {38, "FundInfo"}, {39, "Spx00004Req"}, {41, "Rzrq00004Req"},
        {46, "LastPackSpx00010Inner"}, {47, "Rzrq00183Req"}, {58, "Rzrq00197Reply"}, {62, "Spx00059Reply"},
    };
    for (const auto &p : positions)
        QCOMPARE(QString::fromStdString(file->message_type(p.first - 1)->name()), p.second);

    const QStringList requestLead = {"client_seq_id", "client_feature_code", "trade_account", "cust_id"};
    const QStringList replyLead = {"error_code", "error_info", "client_seq_id", "client_feature_code", "trade_account", "cust_id"};
    int requests = 0;
    int replies = 0;
    for (int i = 0; i < file->message_type_count(); ++i) {
        const gp::Descriptor *d = file->message_type(i);
        const QString name = QString::fromStdString(d->name());
        QStringList lead;
        if (name.endsWith("Req") && name != "Hvs0000016Req") {
            lead = requestLead;
            ++requests;
        } else if (name.endsWith("Reply") && name != "Hvs0000016Reply" && name != "SpxLoginReply") {
            lead = replyLead;
            ++replies;
        }
        for (int k = 0; k < lead.size(); ++k) {
            QVERIFY2(d->field_count() > k, qPrintable(name));
            QCOMPARE(QString::fromStdString(d->field(k)->name()), lead.at(k));
            QCOMPARE(d->field(k)->number(), k + 1);
        }
    }
    QCOMPARE(requests, 22);
    QCOMPARE(replies, 21);

    for (const char *type : {"Rzrq00183Req", "Rzrq00184Req"}) {
        const gp::Descriptor *d = file->FindMessageTypeByName(type);
        QVERIFY(d->FindFieldByName("operator"));
        QCOMPARE(d->FindFieldByName("operator")->full_name(), "com.halvanesec.trellon." + std::string(type) + ".operator");
    }
}

void tst_SpxSchema::serviceCatalogue()
{
    const gp::FileDescriptor *file = gp::DescriptorPool::generated_pool()->FindFileByName("trellon.spx.proto");
    QCOMPARE(file->service_count(), 1);
    const gp::ServiceDescriptor *spx = gp::DescriptorPool::generated_pool()->FindServiceByName("com.halvanesec.trellon.Spx");
    QCOMPARE(spx, file->service(0));
    QStringList names;
    for (int i = 0; i < spx->method_count(); ++i) {
        const gp::MethodDescriptor *m = spx->method(i);
        names << QString::fromStdString(m->name());
        QVERIFY(!m->client_streaming());
        QVERIFY(!m->server_streaming());
        gp::MethodDescriptorProto proto;
        m->CopyTo(&proto);
        QVERIFY2(proto.has_options(), m->name().c_str()); // declared with an empty body
    }
    QCOMPARE(names.join(' '),
             QString("login rzrqLogin spx00051 spx00067 spx00003 spx00036 spx00392 spx00665 spx00014 queryAllPartition "
                     "queryAllFund transferFund queryTransferFund hvs0000016 rzrqHvs0000016 spx00004 rzrq00004 spx00010 "
                     "rzrq00183 rzrq00184 rzrq00185 rzrq00403 rzrq00197 spx00017 spx00059"));

    const auto same = [spx](const char *a, const char *b) {
        return spx->FindMethodByName(a)->input_type() == spx->FindMethodByName(b)->input_type()
            && spx->FindMethodByName(a)->output_type() == spx->FindMethodByName(b)->output_type();
    };
    QVERIFY(same("login", "rzrqLogin"));
    QVERIFY(same("hvs0000016", "rzrqHvs0000016"));
    QCOMPARE(spx->FindMethodByName("login")->input_type()->name(), std::string("SpxLoginReq"));
    QCOMPARE(spx->FindMethodByName("rzrq00184")->output_type()->name(), std::string("Rzrq00184Reply"));
}

// The counter password rides in SpxLoginReq. The only lines the runtime writes about a message name a
// field, never its value; this holds both when writing and when reading a bad password.
void tst_SpxSchema::passwordNeverLogged()
{
    const std::unique_ptr<gp::Message> login = build("spx:SpxLoginReq", {"cust_id=c", "cust_pwd=Sesame%FF"});
    LogCapture log;
    std::string wire;
    QVERIFY(login->SerializeToString(&wire));
    const std::unique_ptr<gp::Message> back = newMessage("spx:SpxLoginReq");
    QVERIFY(!back->ParseFromString(wire));

    QCOMPARE(log.lines().size(), 2);
    for (const QString &line : log.lines()) {
        QVERIFY2(line.contains("com.halvanesec.trellon.SpxLoginReq.cust_pwd"), qPrintable(line));
        QVERIFY2(!line.contains("Sesame"), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(tst_SpxSchema)
#include "tst_spxschema.moc"
