// Algo schemas of hvtradeapi ("trellon.transaction.algo.proto" and "Kal.Algodesk.proto", which imports it):
// byte images, fields the schemas do not declare, hostile bodies and the names the descriptors keep.
#include "SchemaTestSupport.h"

using namespace schematest;

class tst_AlgoSchemas : public QObject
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

    void mergeKeepsStateAgainstDefault();
    void namesAsDeclared();
};

void tst_AlgoSchemas::registersEveryFile()
{
    checkAllFilesRegistered();
}

void tst_AlgoSchemas::encode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("hex");

    QTest::newRow("default task writes nothing") << "task:AlgoTaskEntity" << QStringList{"algoTaskNo=0"} << QByteArray("");
    QTest::newRow("task number") << "task:AlgoTaskEntity" << QStringList{"algoTaskNo=1"} << QByteArray("40 01");
    QTest::newRow("task state 19") << "task:AlgoTaskEntity" << QStringList{"taskStatus=TASK_SUSPEND"} << QByteArray("68 13");
    QTest::newRow("timeEnd takes a two-byte tag") << "task:AlgoTaskEntity" << QStringList{"timeEnd=1"} << QByteArray("80 01 01");
    QTest::newRow("strategyParam at 17")
        << "task:AlgoTaskEntity" << QStringList{"strategyParam=x"} << QByteArray("8A 01 01 78");
    QTest::newRow("lastPrice at 19, after the free 18")
        << "task:AlgoTaskEntity" << QStringList{"lastPrice=1"} << QByteArray("99 01 00 00 00 00 00 00 F0 3F");
    QTest::newRow("origTaskNo at 32") << "task:AlgoTaskEntity" << QStringList{"origTaskNo=1"} << QByteArray("80 02 01");
    QTest::newRow("negative position takes twelve bytes")
        << "task:AlgoTaskEntity" << QStringList{"position=-1"} << QByteArray("F8 01 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("run information") << "task:AlgoRunInfo" << QStringList{"AlgoTaskNo=1", "Time=2"} << QByteArray("08 01 18 02");
    QTest::newRow("run information with its instance")
        << "task:AlgoRunInfo" << QStringList{"AlgoTaskNo=1", "Time=2", "InstanceId=a"} << QByteArray("08 01 18 02 3A 01 61");
    QTest::newRow("task query positions are packed, negatives in ten bytes")
        << "algo:QueryAlgoTaskRequest" << QStringList{"position+=1", "position+=-1"}
        << QByteArray("4A 0B 01 FF FF FF FF FF FF FF FF FF 01");
    QTest::newRow("create and run, with the free 22 and 23 skipped")
        << "algo:AlgoTaskRequest" << QStringList{"createAndRun=true", "algoTaskName=a"} << QByteArray("C0 01 01 CA 01 01 61");
    QTest::newRow("task reply state at 15") << "algo:AlgoTaskResponse" << QStringList{"taskStatus=TASK_CANCELED"} << QByteArray("78 12");
    QTest::newRow("operation") << "algo:AlgoOperateRequest" << QStringList{"operateType=ALGO_SUSPEND_WITH_CHILD"} << QByteArray("20 06");
    QTest::newRow("task records of the query reply")
        << "algo:QueryAlgoTaskResponse" << QStringList{"innerAlgoTaskResponse+={}", "innerAlgoTaskResponse[0].algoTaskNo=1"}
        << QByteArray("22 02 40 01");
    QTest::newRow("run information inside its parameter")
        << "algo:AlgoRunInfoParam" << QStringList{"AlgoRunInfo.Time=2"} << QByteArray("12 02 18 02");
    QTest::newRow("terminal block of the user block")
        << "algo:UserParam" << QStringList{"TermiParam.ClientType=3"} << QByteArray("1A 02 38 03");
    QTest::newRow("strategy types travel in the field named AlgoRunInfo")
        << "algo:QueryAlgoStrategyTypeResponse" << QStringList{"AlgoRunInfo+={}", "AlgoRunInfo[0].Code=a"}
        << QByteArray("1A 03 0A 01 61");
}

void tst_AlgoSchemas::encode()
{
    QFETCH(QString, type);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, hex);
    checkEncode(type, fields, hex);
}

void tst_AlgoSchemas::reparse_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("free field 18 of a task is kept, written after 45")
        << "task:AlgoTaskEntity" << QByteArray("90 01 05 EA 02 01 61") << QByteArray("EA 02 01 61 90 01 05");
    QTest::newRow("an undeclared task state survives") << "task:AlgoTaskEntity" << QByteArray("68 03") << QByteArray("68 03");
    QTest::newRow("a third field of Reply is kept")
        << "algo:Reply" << QByteArray("1A 01 61 08 01") << QByteArray("08 01 1A 01 61");
    QTest::newRow("free field 15 of the task request is kept")
        << "algo:AlgoTaskRequest" << QByteArray("78 01 CA 01 01 61") << QByteArray("CA 01 01 61 78 01");
    QTest::newRow("packed and unpacked positions append in arrival order")
        << "algo:QueryAlgoTaskRequest" << QByteArray("48 07 4A 02 01 02 48 03") << QByteArray("4A 04 07 01 02 03");
}

void tst_AlgoSchemas::reparse()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    checkReparse(type, input, output);
}

void tst_AlgoSchemas::rejected_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("invalid UTF-8 in a task record fails the query reply")
        << "algo:QueryAlgoTaskResponse" << QByteArray("22 04 CA 01 01 FF");
    QTest::newRow("invalid UTF-8 in a run record fails the reply") << "algo:QueryAlgoRunInfoReply" << QByteArray("1A 03 22 01 FF");
    QTest::newRow("invalid UTF-8 two blocks deep")
        << "algo:AlgoRunInfoParam" << QByteArray("0A 05 1A 03 0A 01 FF");
    QTest::newRow("truncated task record") << "algo:QueryAlgoTaskResponse" << QByteArray("22 04 40");
}

void tst_AlgoSchemas::rejected()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    checkRejected(type, input);
}

void tst_AlgoSchemas::mergeKeepsStateAgainstDefault()
{
    const std::unique_ptr<gp::Message> task = build("task:AlgoTaskEntity", {"taskStatus=TASK_RUNNING"});
    task->MergeFrom(*build("task:AlgoTaskEntity", {"taskStatus=TASK_CREATED", "cumQty=100"}));
    std::string wire;
    QVERIFY(task->SerializeToString(&wire));
    QCOMPARE(hexOf(wire), normalHex("68 02 B1 01 00 00 00 00 00 00 59 40"));
}

void tst_AlgoSchemas::namesAsDeclared()
{
    const gp::DescriptorPool *pool = gp::DescriptorPool::generated_pool();
    QCOMPARE(pool->FindFileByName("trellon.transaction.algo.proto")->message_type_count(), 2);
    QCOMPARE(pool->FindFileByName("Kal.Algodesk.proto")->message_type_count(), 14);

    auto fieldNames = [pool](const QString &type) {
        QStringList names;
        const gp::Descriptor *d = pool->FindMessageTypeByName(fullName(type));
        for (int i = 0; d && i < d->field_count(); ++i)
            names << QString::fromStdString(d->field(i)->name());
        return names.join(' ');
    };
    QCOMPARE(fieldNames("task:AlgoRunInfo"),
             QString("AlgoTaskNo traderName Time RunMessage fundAccount orderSource InstanceId subInstanceId"));
    QCOMPARE(fieldNames("algo:UserParam"), QString("UserName RoleType TermiParam"));
    QCOMPARE(fieldNames("algo:AlgoStrategyType"), QString("Code desc"));

    auto typeOf = [pool](const QString &type, const char *field) {
        const gp::FieldDescriptor *f = pool->FindMessageTypeByName(fullName(type))->FindFieldByName(field);
        return f && f->message_type() ? QString::fromStdString(f->message_type()->full_name()) : QString();
    };
    QCOMPARE(typeOf("algo:QueryAlgoStrategyTypeResponse", "AlgoRunInfo"),
             QString("com.halvanesec.trellon.kal.model.algo.AlgoStrategyType"));
    QCOMPARE(typeOf("algo:AlgoRunInfoParam", "AlgoRunInfo"), QString("com.halvanesec.trellon.transaction.algo.AlgoRunInfo"));
    QCOMPARE(typeOf("algo:QueryAlgoTaskResponse", "innerAlgoTaskResponse"),
             QString("com.halvanesec.trellon.transaction.algo.AlgoTaskEntity"));
    QCOMPARE(typeOf("algo:AlgoTaskRequest", "requestParams"), QString("com.halvanesec.trellon.kal.model.CommonRequestParams"));
}

QTEST_GUILESS_MAIN(tst_AlgoSchemas)
#include "tst_algoschemas.moc"
