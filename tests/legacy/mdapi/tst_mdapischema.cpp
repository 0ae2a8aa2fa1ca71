// The schemas hvmdapi compiles in, reached through the runtime's generated pool (the program links hvmdapi and
// names none of its classes): byte images from the gateway's side, the earlier record revision, and the
// declarations in their order.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <QtTest>

#include <memory>

namespace gp = google::protobuf;

namespace {

// The generated pool is filled by registration code that runs when the linked protobuf sources
// load. Types are therefore found by string at run time, and a renamed type shows up as a null
// lookup, not as a build error.
const gp::DescriptorPool *pool()
{
    return gp::DescriptorPool::generated_pool();
}

// Takes a fully qualified type name and returns an empty, mutable message owned by the caller, or
// null when the pool has no such type, so callers check before use.
std::unique_ptr<gp::Message> make(const char *name)
{
    const gp::Descriptor *type = pool()->FindMessageTypeByName(name);
    if (!type)
        return nullptr;
    // The prototype belongs to the factory and must not be changed or freed; New() gives a
    // separate heap instance that the unique_ptr can own.
    return std::unique_ptr<gp::Message>(gp::MessageFactory::generated_factory()->GetPrototype(type)->New());
}

// Yields upper-case pairs split by spaces, the form of the expected literals. The length is passed
// explicitly because serialized bytes may contain zeros.
QByteArray hex(const std::string &bytes)
{
    return QByteArray(bytes.data(), int(bytes.size())).toHex(' ').toUpper();
}

const char kGateway[] = "com.halvanesec.mdc.model.gateway.";
const char kModel[] = "com.halvanesec.mdc.model.";

} // namespace

// The slots share no state and build their own messages; the _data slot supplies rows to the test
// of the same name.
class tst_mdapischema : public QObject
{
    Q_OBJECT

private slots:
    void emptyLoginEnvelope();
    void subscribeType();
    void unknownFieldsOfTheEarlierRevision_data();
    void unknownFieldsOfTheEarlierRevision();
    void recordEnumerations();
    void gatewayFile();
};

void tst_mdapischema::emptyLoginEnvelope()
{
    auto envelope = make("com.halvanesec.mdc.model.gateway.MDMessage");
    QVERIFY(envelope);
    const gp::Reflection *r = envelope->GetReflection();
    const gp::Descriptor *d = envelope->GetDescriptor();
    r->SetEnumValue(envelope.get(), d->FindFieldByName("MessageType"), 301);
    // Asking for the mutable submessage marks it present even though nothing is set in it, which
    // is what puts a zero-length payload on the wire.
    r->MutableMessage(envelope.get(), d->FindFieldByName("MDGwLoginReq"));
    // 08 is field 1 as a varint, and AD 02 is 301 (45 + 2 * 128). AA 06 is the key 810, that is
    // field 101 with wire type 2, and 00 is its length.
    QCOMPARE(hex(envelope->SerializeAsString()), QByteArray("08 AD 02 AA 06 00"));
    QCOMPARE(d->FindFieldByName("MDLoginRequest")->number(), 2);
}

void tst_mdapischema::subscribeType()
{
    auto type = make("com.halvanesec.mdc.model.gateway.MDGwSubscribeType");
    QVERIFY(type);
    const gp::Reflection *r = type->GetReflection();
    const gp::Descriptor *d = type->GetDescriptor();
    r->SetEnumValue(type.get(), d->FindFieldByName("SecurityIDSource"), 102);
    r->SetEnumValue(type.get(), d->FindFieldByName("RecordType"), 1);
    r->SetEnumValue(type.get(), d->FindFieldByName("DataLevel"), 2);
    r->SetEnumValue(type.get(), d->FindFieldByName("SecurityType"), 2);
    // Keys 08, 10, 18 and 20 are fields 1 to 4 as varints, so the bytes pin the numbering as well
    // as the values; 66 is 102.
    QCOMPARE(hex(type->SerializeAsString()), QByteArray("08 66 10 01 18 02 20 02"));
}

void tst_mdapischema::unknownFieldsOfTheEarlierRevision_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QList<int>>("absent");

    // F0 01 is the key 240, or 30 * 8 with wire type 0, followed by the value 5.
    QTest::newRow("BizIndex of a transaction") << "TransactionRecord" << QByteArray("F0 01 05") << QList<int> { 30 };
    // Keys F8 01 (248) and 80 02 (256) give fields 31 and 32, with values 7 and 9.
    QTest::newRow("OrderNO and BizIndex of a commission")
        << "CommissionRecord" << QByteArray("F8 01 07 80 02 09") << QList<int> { 31, 32 };
}

void tst_mdapischema::unknownFieldsOfTheEarlierRevision()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, wire);
    QFETCH(QList<int>, absent);
    auto record = make((QByteArray(kModel) + message.toLatin1()).constData());
    QVERIFY(record);
    for (int number : absent)
        QVERIFY(!record->GetDescriptor()->FindFieldByNumber(number));
    // fromHex skips the spaces, so one literal serves as both input and expected output.
    const QByteArray raw = QByteArray::fromHex(wire);
    QVERIFY(record->ParseFromArray(raw.constData(), raw.size()));
    QCOMPARE(record->GetReflection()->GetUnknownFields(*record).field_count(), absent.size());
    // The wire data holds no field the record knows, so the output consists of the preserved
    // unknown fields alone.
    QCOMPARE(hex(record->SerializeAsString()), wire); // kept and written back
}

void tst_mdapischema::recordEnumerations()
{
    const gp::EnumDescriptor *recordType = pool()->FindEnumTypeByName(std::string(kModel) + "ERecordType");
    QVERIFY(recordType);
    QCOMPARE(QString::fromStdString(recordType->FindValueByNumber(4)->name()), QString("KLine"));
    const gp::EnumDescriptor *securityType = pool()->FindEnumTypeByName(std::string(kModel) + "ESecurityType");
    QVERIFY(securityType);
    QVERIFY(!securityType->FindValueByNumber(12));
    // Thirteen values with 12 missing means the numbers are not a plain run from 0 to 12.
    QCOMPARE(securityType->value_count(), 13);
    QVERIFY(pool()->FindFileByName("SecurityRecord.proto"));
}

void tst_mdapischema::gatewayFile()
{
    const gp::FileDescriptor *file = pool()->FindFileByName("MDGateway.proto");
    QVERIFY(file);
    QCOMPARE(QString::fromStdString(file->package()), QString("com.halvanesec.mdc.model.gateway"));
    const QStringList messages { "MDMessage", "CommonParam", "CommonResult", "SecurityInfo", "MDRecordPush",
        "MDLoginReq", "MDLoginReply", "MDSubscribeReq", "MDSubscribeReply", "MDRecordsQueryReq", "MDRecordsQueryReply",
        "MDHeartbeat", "MDGwLoginReq", "TerminalParam", "MDGwLoginReply", "MDGwSubscribeType", "MDGwSubscribeReq",
        "MDGwSubscribeReply", "MDGwCancelSubscribeReq", "MDGwCancelSubscribeReply", "MDGwLogoutReq",
        "MDGwLogoutReply" };
    QStringList declared;
    for (int i = 0; i < file->message_type_count(); ++i)
        declared << QString::fromStdString(file->message_type(i)->name());
    // Compares order as well as content, so inserting, moving or renaming a top-level message
    // fails here.
    QCOMPARE(declared, messages);
    QCOMPARE(file->enum_type_count(), 1);
    const gp::EnumDescriptor *kinds = file->enum_type(0);
    QCOMPARE(kinds->value_count(), 17);
    QList<int> numbers;
    for (int i = 0; i < kinds->value_count(); ++i)
        numbers << kinds->value(i)->number();
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(
        numbers, (QList<int> { 0, 201, 202, 203, 204, 205, 206, 207, 208, 301, 302, 303, 304, 305, 306, 307, 308 }));
    QStringList imports;
    for (int i = 0; i < file->dependency_count(); ++i)
        imports << QString::fromStdString(file->dependency(i)->name());
    QCOMPARE(imports,
        (QStringList { "SecurityRecord.proto", "ESecurityType.proto", "ESecurityIDSource.proto", "ERecordType.proto",
            "EDataLevel.proto" }));
    QCOMPARE(file->service_count(), 0);
    // Payload fields follow the kinds only in part.
    const gp::Descriptor *envelope = file->FindMessageTypeByName("MDMessage");
    // Numbers don't follow declaration order either: MDRecordPush is declared before
    // MDRecordsQueryReq yet has 8 against 6.
    QCOMPARE(envelope->FindFieldByName("MDRecordPush")->number(), 8);
    QCOMPARE(envelope->FindFieldByName("MDRecordsQueryReq")->number(), 6);
    QCOMPARE(envelope->FindFieldByName("MDGwLogoutReply")->number(), 108);
}

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_mdapischema)
#include "tst_mdapischema.moc"
