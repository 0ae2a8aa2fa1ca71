// Wire schemas of the trade gateway: field tables, quoted byte vectors, unknown data and hostile input.

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QtTest>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <memory>
#include <string>

#include "algo.pb.h"
#include "common.pb.h"
#include "mgr/PortfolioManager.pb.h"
#include "trade.pb.h"

namespace gp = google::protobuf;
namespace model = com::halvanesec::trellon::plenwise::model;

namespace {

// Neither package name ends in a dot; the code that joins a type name to it supplies one.
const char kModelPackage[] = "com.halvanesec.trellon.plenwise.model";
const char kPortfolioPackage[] = "com.halvanesec.trellon.PortfolioManager.protobuf";

// Rows name types by their short name; "pm." selects the portfolio package, whose Reply and
// TerminalParam would otherwise be taken for the common ones.
std::unique_ptr<gp::Message> newMessage(const QString &name)
{
    // mid(2) drops "pm" but keeps the dot, so "pm.PortfolioInfo" adds ".PortfolioInfo" to the
    // portfolio package.
    std::string full = name.startsWith(QLatin1String("pm."))
        ? std::string(kPortfolioPackage) + name.mid(2).toStdString()
        : std::string(kModelPackage) + "." + name.toStdString();
    // The lookup gives null for an unknown name. Callers check the returned pointer, so a misspelt
    // type fails its own row instead of crashing the run.
    const gp::Descriptor *d = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(full);
    if (!d)
        return nullptr;
    // The prototype belongs to the factory and must not be changed or deleted. New() makes a
    // separate, empty message of the same type, which the caller owns.
    return std::unique_ptr<gp::Message>(gp::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// fromHex skips characters that are not hex digits, so the spaces in the rows do no harm. The size
// is passed along because wire data holds zero bytes, at which a plain C string would end.
std::string bytes(const QByteArray &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::string(raw.constData(), size_t(raw.size()));
}

// Gives the layout the rows use, such as "08 65 12 00", so that a failed comparison prints bytes
// that can be read against the row.
QByteArray hexOf(const std::string &s)
{
    return QByteArray(s.data(), int(s.size())).toHex(' ').toUpper();
}

// protobuf reports UTF-8 trouble through its log; the tests read what it wrote.
QMutex logMutex;
// Shared between captureLog, which appends, and LogCapture, which clears and reads it. Take
// logMutex for each access.
QStringList logLines;

// SetLogHandler takes a plain function pointer that carries no object, which is why the lines go
// to a file-level list and not to a member of LogCapture.
void captureLog(gp::LogLevel, const char *, int, const std::string &message)
{
    QMutexLocker lock(&logMutex);
    logLines << QString::fromStdString(message);
}

// Redirects protobuf's log for the life of the object. The handler is process-wide and a second
// object would clear the lines of the first, so keep one at a time and create it just before the
// call whose messages matter.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&logMutex);
        // Lines left by an earlier row would otherwise satisfy the search for a field name in this
        // one.
        logLines.clear();
        previous_ = gp::SetLogHandler(&captureLog);
    }
    // The failing QVERIFY macros return from the test slot early; restoring here covers that path
    // as well.
    ~LogCapture() { gp::SetLogHandler(previous_); }
    QString text() const
    {
        QMutexLocker lock(&logMutex);
        return logLines.join(QLatin1Char('\n'));
    }

private:
    gp::LogHandler *previous_ = nullptr;
};

// Names a field's type as the expected table writes it: "string" or "int32" for a scalar, the
// declared name for a message or enum, with "repeated " in front where it applies.
QString typeText(const gp::FieldDescriptor *f)
{
    QString t;
    if (f->is_repeated())
        t = QStringLiteral("repeated ");
    // A field has a message type, an enum type or neither, never both, so below a null m with a
    // non-null e means an enum.
    const gp::Descriptor *m = f->message_type();
    const gp::EnumDescriptor *e = f->enum_type();
    if (!m && !e)
        return t + QString::fromLatin1(f->type_name());
    const gp::FileDescriptor *typeFile = m ? m->file() : e->file();
    const std::string &shortName = m ? m->name() : e->name();
    const std::string &fullName = m ? m->full_name() : e->full_name();
    // A type from another package is written with its full name. Some short names exist in both
    // packages, and a field switched from one to the other would otherwise give the same line.
    const bool samePackage = typeFile->package() == f->file()->package();
    return t + QString::fromStdString(samePackage ? shortName : fullName);
}

// The generated pool rendered in the form of the expected table beside this test.
QStringList describe(const gp::FileDescriptor *file)
{
    // The order of the lines is part of the format, since the caller compares by position: file,
    // imports, optimize_for, messages with their fields, enums with their values, then services
    // with their methods.
    QStringList out;
    out << QStringLiteral("file %1 %2")
               .arg(QString::fromStdString(file->name()), QString::fromStdString(file->package()));
    for (int i = 0; i < file->dependency_count(); ++i)
        out << QStringLiteral("import ") + QString::fromStdString(file->dependency(i)->name());
    // has_optimize_for tells an option that is written out from one left unset, even when both
    // lead to the same generated code.
    out << (file->options().has_optimize_for() ? QStringLiteral("optimize_for ")
                + QString::fromStdString(gp::FileOptions::OptimizeMode_Name(file->options().optimize_for()))
                                               : QStringLiteral("optimize_for default"));
    for (int i = 0; i < file->message_type_count(); ++i) {
        const gp::Descriptor *m = file->message_type(i);
        out << QStringLiteral("message ") + QString::fromStdString(m->name());
        // field(j) follows the order of declaration, not of field numbers, so moving a field
        // inside its message changes the output although the wire format stays the same.
        for (int j = 0; j < m->field_count(); ++j) {
            const gp::FieldDescriptor *f = m->field(j);
            // The two leading spaces belong to the line and are compared too. The heartbeat's site
            // number, for example, gives "  kpmrSiteNo 5 string".
            out << QStringLiteral("  %1 %2 %3")
                       .arg(QString::fromStdString(f->name()))
                       .arg(f->number())
                       .arg(typeText(f));
        }
        // Nested types, oneofs and extensions would not show above; the protocol has none.
        if (m->nested_type_count() || m->enum_type_count() || m->oneof_decl_count() || m->extension_count())
            out << QStringLiteral("  (nested declarations)");
    }
    for (int i = 0; i < file->enum_type_count(); ++i) {
        const gp::EnumDescriptor *e = file->enum_type(i);
        out << QStringLiteral("enum ") + QString::fromStdString(e->name());
        // Both name and number are listed, so renaming a value shows up here even though the bytes
        // on the wire would not change.
        for (int j = 0; j < e->value_count(); ++j)
            out << QStringLiteral("  %1 %2")
                       .arg(QString::fromStdString(e->value(j)->name()))
                       .arg(e->value(j)->number());
    }
    for (int i = 0; i < file->service_count(); ++i) {
        const gp::ServiceDescriptor *s = file->service(i);
        out << QStringLiteral("service ") + QString::fromStdString(s->name());
        for (int j = 0; j < s->method_count(); ++j) {
            const gp::MethodDescriptor *md = s->method(j);
            out << QStringLiteral("  %1 %2 %3")
                       .arg(QString::fromStdString(md->name()), QString::fromStdString(md->input_type()->name()),
                           QString::fromStdString(md->output_type()->name()));
        }
    }
    return out;
}

// Returns the lines of one file from the table, its "file" line included. An unreadable table and
// a table without that file both give an empty list, which the caller reports as missing.
QStringList expectedSection(const QString &fileName)
{
    QFile f(QFINDTESTDATA("schema_fields.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList section;
    bool inside = false;
    // Text mode turns CRLF into a plain line feed, and empty lines are dropped, so neither line
    // endings nor blank separators in the table can shift the comparison.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Each "file" line switches the flag on or off, so a section ends where the next one
        // begins. Word 1, counted from zero, is the file name; the package after it plays no part
        // in the choice.
        if (line.startsWith(QLatin1String("file ")))
            inside = line.section(QLatin1Char(' '), 1, 1) == fileName;
        if (inside)
            section << line;
    }
    return section;
}

} // namespace

// The slots go from the schema to bytes written, bytes read, bytes refused and last the generated
// C++ calls. Most rows name their message type as text and work through reflection, so a new row
// needs no new test code. The slots share no state but the captured log lines.
class TestTradeProtos : public QObject
{
    Q_OBJECT

private slots:
    void schemaMatchesFieldTable_data();
    void schemaMatchesFieldTable();
    void encodesQuotedBytes_data();
    void encodesQuotedBytes();
    void decodesAndKeepsWhatItDoesNotKnow_data();
    void decodesAndKeepsWhatItDoesNotKnow();
    void rejectsHostileInput_data();
    void rejectsHostileInput();
    void writesInvalidUtf8NamingTheFieldOnly();
    void messageTypeValidity_data();
    void messageTypeValidity();
    void envelopeCopyIsDeep();
};

// The names are those under which the generated code registered each file. The lookup is by exact
// name, so the "mgr/" directory is part of the key.
void TestTradeProtos::schemaMatchesFieldTable_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("common types") << "common.proto";
    QTest::newRow("algo tasks and channels") << "algo.proto";
    QTest::newRow("portfolio manager") << "mgr/PortfolioManager.proto";
    QTest::newRow("trade envelope and bodies") << "trade.proto";
}

void TestTradeProtos::schemaMatchesFieldTable()
{
    QFETCH(QString, fileName);
    // Touch a generated class so that the library and its registrations are surely loaded.
    QVERIFY(model::KalMessage::descriptor() != nullptr);

    const gp::FileDescriptor *file = gp::DescriptorPool::generated_pool()->FindFileByName(fileName.toStdString());
    QVERIFY2(file, qPrintable(fileName + " is not registered under that name"));
    // The byte rows rest on this: proto3 leaves out plain fields that are zero and keeps enum
    // numbers that have no name.
    QCOMPARE(file->syntax(), gp::FileDescriptor::SYNTAX_PROTO3);

    const QStringList expected = expectedSection(fileName);
    QVERIFY2(!expected.isEmpty(), "expected field table is missing");
    const QStringList actual = describe(file);
    // Stops at the end of the shorter list, so at() stays in range. Comparing line by line first
    // lets the failure show the first difference, not merely two unequal lengths.
    for (int i = 0; i < qMin(expected.size(), actual.size()); ++i) {
        if (expected.at(i) != actual.at(i))
            QFAIL(qPrintable(QStringLiteral("line %1: expected \"%2\", schema has \"%3\"")
                                 .arg(i + 1)
                                 .arg(expected.at(i), actual.at(i))));
    }
    // Catches the case the loop cannot see, where one list is the beginning of the other, as after
    // a declaration added at the end.
    QCOMPARE(actual.size(), expected.size());
}

// Each row holds a type, its content in protobuf text format and the expected bytes. A tag is
// field number * 8 + wire type: 0 for a varint, 1 for eight fixed bytes, 2 for a length and data.
// Tags and numbers are varints, seven bits to a byte with the lowest group first, and the top bit
// says that another byte follows.
void TestTradeProtos::encodesQuotedBytes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("hex");

    // -1 is extended to 64 bits before it is written: nine bytes carry 63 bits and the tenth the
    // last one. The leading space lets the text follow a tag; it drops out when the hex is
    // decoded.
    const QByteArray ff = " FF FF FF FF FF FF FF FF FF 01";
    // 1.0 as a double is 3FF0000000000000, sent with the lowest byte first.
    const QByteArray one = " 00 00 00 00 00 00 F0 3F";

    // Envelope tags and type numbers.
    QTest::newRow("empty envelope is zero bytes") << "KalMessage"
                                                  << "MessageType: DefaultMessage" << QByteArray();
    // 08 is field 1 and 65 is 101, the message type. 12 03 opens field 2 with three bytes, in
    // which 0A 01 75 is field 1, length one, "u".
    QTest::newRow("heartbeat with user u")
        << "KalMessage"
        << "MessageType: BizHeartbeatMsg BizHeartbeat { UserName: \"u\" }" << QByteArray("08 65 12 03 0A 01 75");
    // A message field records whether it was set, so an empty body still costs a tag and a zero
    // length. That is how a reader tells it from an absent one.
    QTest::newRow("empty heartbeat body is still written")
        << "KalMessage"
        << "MessageType: BizHeartbeatMsg BizHeartbeat {}" << QByteArray("08 65 12 00");
    QTest::newRow("heartbeat with site HKb0") << "KalMessage"
                                              << "MessageType: BizHeartbeatMsg BizHeartbeat { kpmrSiteNo: \"HKb0\" }"
                                              << QByteArray("08 65 12 06 2A 04 48 4B 62 30");
    // E4 0F is 100 + 15 * 128 = 2020. BA 01 is 58 + 128 = 186 = 23 * 8 + 2, so the body sits in
    // field 23.
    QTest::newRow("function list query as 2020")
        << "KalMessage"
        << "MessageType: FuncListQueryMsg FuncListQryRequest {}" << QByteArray("08 E4 0F BA 01 00");
    // Lengths count the bytes of nested blocks too: the body's 06 covers 1A 02 38 01 for
    // TermiParam and 20 01 for LoginType.
    QTest::newRow("login as 2002") << "KalMessage"
                                   << "MessageType: LoginMsg LoginRequest { TermiParam { ClientType: 1 } LoginType: 1 }"
                                   << QByteArray("08 D2 0F 1A 06 1A 02 38 01 20 01");
    QTest::newRow("fund-account login as 2034")
        << "KalMessage"
        << "MessageType: FundAccLoginReqMsg FundAccLoginRequest {}" << QByteArray("08 F2 0F 4A 00");
    QTest::newRow("strategy configuration as 2038")
        << "KalMessage"
        << "MessageType: StrategyApiConfigQueryMsg StrategyApiConfigQryRequest { requestParams {} }"
        << QByteArray("08 F6 0F 7A 02 0A 00");
    QTest::newRow("security list query for ab")
        << "KalMessage"
        << "MessageType: MdcSecurityInfoQueryMsg MdcSecurityInfoQryRequest { UserName: \"ab\" }"
        << QByteArray("08 E9 0F 6A 04 0A 02 61 62");
    // No MessageType is given here, so it stays zero and is not written; the output starts with
    // the body. 9A 02 is 26 + 2 * 128 = 282 = 35 * 8 + 2.
    QTest::newRow("order request body in field 35") << "KalMessage"
                                                    << "EntrustRequest {}" << QByteArray("9A 02 00");
    QTest::newRow("push body in field 100") << "KalMessage"
                                            << "TrellonTransactionPush {}" << QByteArray("A2 06 00");
    // From field 2048 on a tag takes three bytes: A2 C4 01 is 34 + 68 * 128 + 16384 = 25122 = 3140
    // * 8 + 2.
    QTest::newRow("lending limit query in field 3140")
        << "KalMessage"
        << "MessageType: MarginSecuritiesLendingMinLimitQueryRequestMsg MarginSecuritiesLendingMinLimitQueryRequest "
           "{ requestParams {} stockCreditType: PRIVATE_CREDIT_TYPE }"
        << QByteArray("08 C4 18 A2 C4 01 04 0A 00 10 02");
    QTest::newRow("lending limit reply in field 3141")
        << "KalMessage"
        << "MarginSecuritiesLendingMinLimitQueryResponseMsg {}" << QByteArray("AA C4 01 00");
    QTest::newRow("order query as 3023")
        << "KalMessage"
        << "MessageType: QueryEntrustRequestMsg QueryEntrustRequest { requestParams {} pageParams {} }"
        << QByteArray("08 CF 17 AA 03 04 0A 00 6A 00");
    // Type 3029 shares its body field with type 3023 in the row above. The body alone therefore
    // does not tell the two queries apart; MessageType must be read as well.
    QTest::newRow("counter order query differs only in type")
        << "KalMessage"
        << "MessageType: QueryCounterEntrustRequestMessage QueryEntrustRequest { requestParams {} pageParams {} }"
        << QByteArray("08 D5 17 AA 03 04 0A 00 6A 00");
    QTest::newRow("subjects query as 3134")
        << "KalMessage"
        << "MessageType: CreditSubjectsQueryRequestMsg CreditSubjectsQueryRequest { requestParams {} }"
        << QByteArray("08 BE 18 EA 03 02 0A 00");
    QTest::newRow("credit terms query as 3136")
        << "KalMessage"
        << "MessageType: CustCreditInfoQueryRequestMsg CustCreditInfoQueryRequest { requestParams {} }"
        << QByteArray("08 C0 18 FA 03 02 0A 00");
    QTest::newRow("relations query as 3142")
        << "KalMessage"
        << "MessageType: QueryFundAccRelationRequestMsg QueryFundAccRelationRequest { requestParams {} }"
        << QByteArray("08 C6 18 9A 04 02 0A 00");
    QTest::newRow("financing contracts query as 3138")
        << "KalMessage"
        << "MessageType: CreditContractInfoQueryRequestMsg CreditContractInfoQueryRequest { requestParams {} "
           "creditIdentification: CREDIT_MARGIN }"
        << QByteArray("08 C2 18 8A 04 04 0A 00 20 01");
    QTest::newRow("allotment query as 2511")
        << "KalMessage"
        << "MessageType: NewSharesMatchingNoQueryMsg NewSharesMatchingNoQuery { requestParams {} custId: \"1001\" }"
        << QByteArray("08 CF 13 FA 0E 08 0A 00 12 04 31 30 30 31");
    // The body length 1C is 28: two bytes for the empty header, six for custId and ten for each
    // date.
    QTest::newRow("winning lot query as 2513 with dates")
        << "KalMessage"
        << "MessageType: NewSharesWinningLotQueryMsg NewSharesWinningLotQuery { requestParams {} custId: \"1001\" "
           "start_date: \"20240101\" end_date: \"20240131\" }"
        << QByteArray(
               "08 D1 13 8A 0F 1C 0A 00 12 04 31 30 30 31 42 08 32 30 32 34 30 31 30 31 4A 08 32 30 32 34 30 31 33 31");
    QTest::newRow("bank accounts query as 3468")
        << "KalMessage"
        << "MessageType: BankSecTransferCustBankQueryRequestMsg BankSecTransferCustBankQuery { requestParams {} }"
        << QByteArray("08 8C 1B B2 10 02 0A 00");
    QTest::newRow("bank transfers query as 3470")
        << "KalMessage"
        << "MessageType: BankSecTransferQueryMsg BankSecTransferQuery { requestParams {} }"
        << QByteArray("08 8E 1B C2 10 02 0A 00");
    QTest::newRow("allocations query as 2505")
        << "KalMessage"
        << "MessageType: TransferQueryRequestMsg TransferQueryRequest { requestParams {} }"
        << QByteArray("08 C9 13 E2 10 02 0A 00");
    QTest::newRow("allocation in field 266")
        << "KalMessage"
        << "MessageType: TransferRequestMsg TransferRequest {}" << QByteArray("08 C7 13 D2 10 00");
    // The text sets the query answer first, but the serializer goes by field number: A2 02 is
    // field 36 and B2 03 is field 54.
    QTest::newRow("several bodies go out in field order")
        << "KalMessage"
        << "MessageType: EntrustResponseMsg QueryEntrustResponse {} EntrustResponse {}"
        << QByteArray("08 BE 17 A2 02 00 B2 03 00");
    // 2^32 needs 33 bits and so five varint bytes, the last being 10 hex: 16 * 2^28 = 2^32. The
    // row holds only while RetCode is a 64-bit field.
    QTest::newRow("portfolio reply code beyond 32 bits")
        << "KalMessage"
        << "PortfolioReply { RetCode: 4294967296 }" << QByteArray("EA 12 06 08 80 80 80 80 10");
    QTest::newRow("basket add as 3202")
        << "KalMessage"
        << "MessageType: PortfolioInfoParamAddMsg PortfolioInfoParam { userParam { TermiParam {} } portfolioInfo {} }"
        << QByteArray("08 82 19 F2 12 06 0A 02 1A 00 12 00");

    // Headers, defaults and varints.
    QTest::newRow("empty request header is zero bytes") << "CommonRequestParams"
                                                        << "counterType: INVALID_TYPE" << QByteArray();
    QTest::newRow("empty request header still written") << "QueryStockRequest"
                                                        << "requestParams {}" << QByteArray("0A 00");
    // A count of zero leaves no trace on the wire, so the receiver cannot tell "zero returned"
    // from "not filled in".
    QTest::newRow("paging reply omits zero returnNum")
        << "PageRepParams"
        << "index: \"7\" number: 20 returnNum: 0" << QByteArray("0A 01 37 10 14");
    QTest::newRow("negative error code takes ten bytes") << "CommonResponseParams"
                                                         << "errorCode: -1" << QByteArray("18" + ff);
    QTest::newRow("negative login result takes ten bytes") << "LoginReply"
                                                           << "RetCode: -1" << QByteArray("08" + ff);
    // Field 15 is the last whose tag fits in one byte. These are fields 16, 28 and 31: 80 01 is
    // 128 = 16 * 8, and FA 01 is 250 = 31 * 8 + 2.
    QTest::newRow("two-byte tags in declaration order")
        << "TradingUserInfo"
        << "UserLockStatus: 1 RoleType: 4 roleName: \"ab\"" << QByteArray("80 01 01 E0 01 04 FA 01 02 61 62");
    QTest::newRow("empty times are still written")
        << "TradingUserInfoUpdate"
        << "TermiParam {} tradingUserInfo { LockDate {} LoginTime {} }" << QByteArray("12 00 1A 05 2A 00 DA 01 00");
    QTest::newRow("fund account branch and asset property")
        << "FundAccountInfo"
        << "BranchNo: 1001 AssetProp: \"7\" enableEntrustStatus: 1 enableAlgoStatus: 1"
        << QByteArray("10 E9 07 82 01 01 37 A8 01 01 B0 01 01");
    // The inner block is nine bytes long: four for the account "A1", three for the fund account
    // "9" and two for the exchange, where 65 is 101.
    QTest::newRow("fund-account login result") << "FundAccLoginResult"
                                               << "connectStatus: 1 StockAccount { StockAccount: \"A1\" FundAccount: "
                                                  "\"9\" ExchangeType: 101 } PartitionType: 2 "
                                                  "counterType: OST_CREDIT"
                                               << QByteArray("18 01 22 09 0A 02 41 31 12 01 39 18 65 30 02 48 07");
    QTest::newRow("booleans only when true")
        << "StrategyApiConfigQryReply"
        << "allowStrategyAccess: true tradeSpeedLimit: 100 isExists: true allowToken: true"
        << QByteArray("20 01 30 64 68 01 70 01");
    // SecurityType takes a bare number while MarketCode takes an enum name. On the wire both are
    // varints, so the difference lies in the schema and not in the bytes.
    QTest::newRow("security kind is a plain number") << "MdcSecurityInfo"
                                                     << "SecurityType: 3 MarketCode: XSHG" << QByteArray("08 03 18 65");

    // Orders, pushes and queries.
    QTest::newRow("zero order fields are not written")
        << "EntrustRequest"
        << "algoTaskNo: 0 maxPriceLevels: 0 stopPrice: 0" << QByteArray();
    // 100.0 is 4059000000000000, lowest byte first. The tag 31 is field 6 with wire type 1, eight
    // fixed bytes.
    QTest::newRow("quantity 100 as little-endian double")
        << "EntrustRequest"
        << "entrustQuantity: 100" << QByteArray("31 00 00 00 00 00 00 59 40");
    // NaN is not zero and so is not left out. It also never equals itself, so a check that
    // compared such messages by value would fail; encodesQuotedBytes compares bytes.
    QTest::newRow("NaN price is written") << "EntrustRequest"
                                          << "entrustPrice: nan" << QByteArray("29 00 00 00 00 00 00 F8 7F");
    // protobuf 3.21 compares the bit pattern, not the value: a negative zero goes on the wire.
    QTest::newRow("negative zero price is written by this runtime")
        << "EntrustRequest"
        << "entrustPrice: -0.0" << QByteArray("29 00 00 00 00 00 00 00 80");
    QTest::newRow("cancel side and business type tags")
        << "SingleCancellationRequest"
        << "side: BUY businessType: CASH_AUCTION" << QByteArray("D8 01 01 88 02 01");
    QTest::newRow("default quantity reply is zero bytes") << "MaxOrderQtyQueryReply"
                                                          << "" << QByteArray();
    QTest::newRow("order record high-numbered tags")
        << "EntrustEntity"
        << "side: BUY TradingDay: 1 InsertTime: 1" << QByteArray("88 02 01 F8 03 01 80 04 01");
    QTest::newRow("zero fill quantity is not written") << "ExecutionEntity"
                                                       << "dealQuantity: 0" << QByteArray();
    // fundAccount comes first in the text but has field number 100, so it follows totalAssets,
    // which is field 1.
    QTest::newRow("credit balance writes account last")
        << "CreditBalanceInfo"
        << "fundAccount: \"a\" totalAssets: 1" << QByteArray("09" + one + " A2 06 01 61");
    QTest::newRow("position cost after initial quantity")
        << "ShareEntity"
        << "PositionCost: 1 initialQuantity: 2" << QByteArray("69 00 00 00 00 00 00 00 40 71" + one);
    QTest::newRow("balance withdraw quotas after timestamp")
        << "QueryBalanceResponse"
        << "shwithdrawQuota: 1 timestamp: 1 frozenCash: 1" << QByteArray("59" + one + " 68 01 71" + one);
    // 6A is field 13, F8 01 is 248 = 31 * 8 and 88 02 is 264 = 33 * 8. The empty paging block
    // leads because its number is the lowest.
    QTest::newRow("status and side filters take two-byte tags")
        << "QueryEntrustRequest"
        << "ordStatus: PENDING_BIDDING side: BUY pageParams {}" << QByteArray("6A 00 F8 01 01 88 02 01");
    // index stays empty and is not written. 500 is F4 03, that is 116 + 3 * 128.
    QTest::newRow("page of 500 from the start") << "QueryEntrustRequest"
                                                << "pageParams { number: 500 }" << QByteArray("6A 03 10 F4 03");
    QTest::newRow("credit balance in field 15") << "QueryCreditBalanceResponse"
                                                << "creditBalanceInfo {}" << QByteArray("7A 00");
    QTest::newRow("relations list in field 2") << "QueryFundAccRelationResponse"
                                               << "fundRelations {}" << QByteArray("12 00");
    QTest::newRow("subjects list in field 3") << "CreditSubjectsQueryResponse"
                                              << "subjectInfoList {}" << QByteArray("1A 00");
    // IsGuarantee is set to false in the text and still sends nothing, the same as when it is not
    // mentioned.
    QTest::newRow("subject flags") << "SubjectInfo"
                                   << "IsCreditFund: true IsLiquid: true IsGuarantee: false"
                                   << QByteArray("20 01 38 01");
    QTest::newRow("contract timestamp and expiry tags")
        << "ContractInfo"
        << "expirationDate: 1 timestamp: 1" << QByteArray("60 01 E8 01 01");

    // New shares and transfers.
    QTest::newRow("subscription market, code and quantity")
        << "NewSharesPurchaseRequest"
        << "marketCode: XSHG securityCode: \"1\" entrustQuantity: 1000"
        << QByteArray("18 65 22 01 31 31 00 00 00 00 00 40 8F 40");
    QTest::newRow("subscription reply market and code")
        << "NewSharesPurchaseReply"
        << "marketCode: XSHE securityCode: \"1\"" << QByteArray("10 66 1A 01 31");
    QTest::newRow("new bond query kind") << "NewSharesInfoQuery"
                                         << "securityType: Bond" << QByteArray("30 04");
    QTest::newRow("issue items before their kind")
        << "NewSharesInfoReply"
        << "NewSharesInfoItem {} securityType: Bond" << QByteArray("22 00 28 04");
    QTest::newRow("quota customer before items")
        << "NewSharesPurchaseQuotaReply"
        << "cust_id: \"a\" PurchaseQuotaItems {}" << QByteArray("32 01 61 42 00");
    // The largest unsigned 32-bit number takes five bytes. In a signed 32-bit field the same bits
    // would be -1 and take ten.
    QTest::newRow("largest allotment count") << "NewSharesMatchingNoItem"
                                             << "signNumberNum: 4294967295" << QByteArray("38 FF FF FF FF 0F");
    // 08 in the fifth byte stands for 8 * 2^28 = 2^31, one more than a signed 32-bit field can
    // hold.
    QTest::newRow("winning count 2^31 stays positive") << "NewSharesWinningLotItem"
                                                       << "biddNum: 2147483648" << QByteArray("48 80 80 80 80 08");
    QTest::newRow("negative issue date") << "NewSharesInfoItem"
                                         << "IssueDate: -1" << QByteArray("20" + ff);
    // 10 02 is the direction in field 2. 5000.0 is 40B3880000000000, lowest byte first, after tag
    // 29 for field 5.
    QTest::newRow("bank transfer direction and amount")
        << "BankSecTransferRequest"
        << "transferCategory: Sec_To_Bank transferAmount: 5000" << QByteArray("10 02 29 00 00 00 00 00 88 B3 40");
    QTest::newRow("allocation direction, market and amount")
        << "TransferReq"
        << "TransferCategory: Minor_To_Central marketCode: XSHE transferAmount: 100"
        << QByteArray("10 04 18 66 21 00 00 00 00 00 00 59 40");
    QTest::newRow("bank transfer reply order number in field 4")
        << "BankSecTransferReply"
        << "responseParams {} kalOrderNo: \"15\"" << QByteArray("0A 00 22 02 31 35");
    QTest::newRow("allocation records in field 10") << "TransferQueryReply"
                                                    << "responseParams {} record {}" << QByteArray("0A 00 52 00");
    QTest::newRow("negative allocation error code") << "TransferRecord"
                                                    << "transferErrorCode: -1" << QByteArray("38" + ff);

    // Algo tasks and the two further channels.
    QTest::newRow("start request has no operation field")
        << "AlgoOperateRequest"
        << "requestParams {} algoTaskNo: 7 operateType: INVALID_MODIFY_TYPE" << QByteArray("0A 00 18 07");
    QTest::newRow("task request number tag") << "AlgoTaskRequest"
                                             << "kalOrderNo: \"1\"" << QByteArray("A2 01 01 31");
    QTest::newRow("task batch number tag") << "AlgoTaskEntity"
                                           << "batchNo: 1" << QByteArray("E8 02 01");
    // The tags 48, 52 and 58 are fields 9, 10 and 11, so the agent id falls between the other two
    // whatever the order in the text.
    QTest::newRow("agent id between side and task number")
        << "AlgoTaskResponse"
        << "side: BUY strategyAgentID: \"a\" algoTaskNo: 1" << QByteArray("48 01 52 01 61 58 01");
    QTest::newRow("task list without tasks") << "QueryAlgoTaskResponse"
                                             << "responseParams {}" << QByteArray("0A 00");
    QTest::newRow("algo login envelope") << "AlgoMessage"
                                         << "AlgoMessageType: AlgoLoginType AlgoLogin {}"
                                         << QByteArray("08 65 A2 06 00");
    QTest::newRow("child order body in field 1011") << "AlgoMessage"
                                                    << "AlgoChildOrderEntity {}" << QByteArray("9A 3F 00");
    // The text is shuffled on purpose to differ from the output, which runs through fields 1, 4,
    // 13, 18, 33 and 65.
    QTest::newRow("child order in field order")
        << "AlgoChildOrderEntity"
        << "CancelTime: 1 side: BUY marketCode: XSHG entrustPrice: 1 custId: \"a\" dealAmount: 1"
        << QByteArray("0A 01 61 21" + one + " 68 65 91 01" + one + " 88 02 01 88 04 01");
    // These bytes equal those of the algo login envelope above. The content does not say which
    // envelope it is, so the reader must know from the channel which type to parse.
    QTest::newRow("agent login envelope")
        << "AgentMessage"
        << "AgentMessageType: AgentLoginType AgentAlgoLogin {}" << QByteArray("08 65 A2 06 00");
    // FD 07 is 125 + 7 * 128 = 1021. The heartbeat body sits in field 2, far below the login body
    // in field 100.
    QTest::newRow("agent heartbeat in field 2")
        << "AgentMessage"
        << "AgentMessageType: AgentServiceHeartbeatType ServiceHeartbeatType {}" << QByteArray("08 FD 07 12 00");
    QTest::newRow("agent order state body") << "AgentMessage"
                                            << "AlgoAgentOrderState {}" << QByteArray("F2 06 00");
    // F3 07 is the type, 115 + 7 * 128 = 1011. 92 07 is 18 + 7 * 128 = 914 = 114 * 8 + 2, so the
    // body is field 114.
    QTest::newRow("agent balance query envelope")
        << "AgentMessage"
        << "AgentMessageType: AgentQueryBalanceRequestType AgentQueryBalanceRequest { requestSeqID: 5 }"
        << QByteArray("08 F3 07 92 07 02 08 05");
    QTest::newRow("negative agent login result") << "AgentAlgoLoginResponse"
                                                 << "RetCode: -1" << QByteArray("20" + ff);
    QTest::newRow("agent task record tags")
        << "AgentAlgoTaskEntity"
        << "timeEnd: 1 instanceStopTime: \"x\"" << QByteArray("80 01 01 DA 02 01 78");
    QTest::newRow("empty run statistics still written") << "AgentAlgoTaskState"
                                                        << "runStateInfo {}" << QByteArray("2A 00");
    QTest::newRow("agent order id") << "AgentAlgoOrderRequest"
                                    << "clOrdID: \"A1\"" << QByteArray("0A 02 41 31");
    QTest::newRow("highest agent order state tag") << "AlgoAgentOrderState"
                                                   << "ordRejReason: \"x\"" << QByteArray("7A 01 78");
    QTest::newRow("last position flag") << "AgentQueryStockResponse"
                                        << "isLast: true" << QByteArray("70 01");
    QTest::newRow("empty order record and last flag") << "AgentQueryOrderResponse"
                                                      << "orderState {} isLast: true" << QByteArray("2A 00 30 01");

    // Portfolio schema. There is no packable repeated field; repeated strings take one tag each.
    QTest::newRow("basket order kind tag") << "pm.PortfolioInstance"
                                           << "portfolioInstanceType: 1" << QByteArray("80 01 01");
    QTest::newRow("basket line batch tag") << "pm.PortfolioInstanceDetail"
                                           << "batchNo: 1" << QByteArray("80 01 01");
    QTest::newRow("negative basket side") << "pm.PortfolioInstanceDetail"
                                          << "side: -1" << QByteArray("38" + ff);
    // The order matters to the reader because elements of a repeated field carry no index, just
    // their place in the stream.
    QTest::newRow("repeated identifiers keep order")
        << "pm.PortfolioInstanceReply"
        << "instanceId: \"a\" instanceId: \"b\"" << QByteArray("22 01 61 22 01 62");
    QTest::newRow("all-default basket is zero bytes") << "pm.PortfolioInfo"
                                                      << "typeId: 0 parentId: \"\"" << QByteArray();
}

void TestTradeProtos::encodesQuotedBytes()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QByteArray, hex);

    std::unique_ptr<gp::Message> built = newMessage(type);
    QVERIFY2(built, qPrintable("no message type " + type));
    // The text parser refuses names the schema does not have, so renaming a field breaks its rows
    // even though the bytes would be the same.
    QVERIFY2(gp::TextFormat::ParseFromString(text.toStdString(), built.get()), qPrintable(text));

    std::string wire;
    QVERIFY(built->SerializeToString(&wire));
    // Both sides go through hexOf, so a row's leading or missing spaces make no difference.
    QCOMPARE(hexOf(wire), hexOf(bytes(hex)));
    // The size is computed apart from the writing, and outer messages use it for their length
    // prefixes, so the two must agree.
    QCOMPARE(built->ByteSizeLong(), wire.size());

    // New() on the built message gives an empty one of the same type without naming that type
    // here. Writing the parsed message again must reproduce the bytes, which shows that reading
    // lost nothing.
    std::unique_ptr<gp::Message> parsed(built->New());
    QVERIFY(parsed->ParseFromString(wire));
    std::string again;
    QVERIFY(parsed->SerializeToString(&again));
    QCOMPARE(hexOf(again), hexOf(wire));
}

// These rows run the other way, from bytes to content. They cover data from a peer whose schema
// differs and encodings that are valid but not the ones this library writes.
void TestTradeProtos::decodesAndKeepsWhatItDoesNotKnow_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("known"); // what the declared fields read, in text form
    QTest::addColumn<bool>("sameBytes"); // re-serialising gives the input back

    QTest::newRow("zero bytes read as defaults") << "LoginReply" << QByteArray() << "" << true;
    // 5A is 11 * 8 + 2. A field number the type does not declare goes into the unknown field set
    // and is written back from there, so passing a message on does not strip it.
    QTest::newRow("undeclared header field 11 is kept")
        << "CommonRequestParams" << QByteArray("0A 01 61 5A 01 78") << "reqAddress: \"a\"" << true;
    // Field 1 is a string, yet 08 announces a varint. The value cannot go into the field, so it is
    // kept as unknown data and the string reads empty.
    QTest::newRow("declared field with another wire type is kept apart")
        << "CommonRequestParams" << QByteArray("08 05") << "" << true;
    // Enums in proto3 are open: a number without a name stays in the field and can be read. Code
    // that switches on such a value needs a branch for numbers it does not list.
    QTest::newRow("counter type 11 reads 11")
        << "CommonResponseParams" << QByteArray("70 0B") << "counterType: 11" << true;
    QTest::newRow("order status 5 reads 5") << "EntrustResponse" << QByteArray("88 01 05") << "ordStatus: 5" << true;
    QTest::newRow("push type 6 reads 6") << "TrellonTransactionPush" << QByteArray("08 06") << "messageType: 6" << true;
    QTest::newRow("task status 7 reads 7") << "AlgoTaskEntity" << QByteArray("58 07") << "taskStatus: 7" << true;
    QTest::newRow("agent message type 5 reads 5")
        << "AgentMessage" << QByteArray("08 05") << "AgentMessageType: 5" << true;
    QTest::newRow("envelope type 9999 parses") << "KalMessage" << QByteArray("08 8F 4E") << "MessageType: 9999" << true;
    QTest::newRow("negative envelope type parses")
        << "KalMessage" << QByteArray("08 FF FF FF FF FF FF FF FF FF 01") << "MessageType: -1" << true;
    QTest::newRow("envelope field 400 is kept")
        << "KalMessage" << QByteArray("08 65 82 19 00") << "MessageType: BizHeartbeatMsg" << true;
    // Unknown fields are written after the known ones. The input has field 14 before field 13,
    // which is the order that comes out, so the bytes match; the opposite order would not survive.
    QTest::newRow("task field 13 goes back after known fields")
        << "AlgoTaskEntity" << QByteArray("72 01 61 68 01") << "strategyName: \"a\"" << true;
    QTest::newRow("agent trade field 7 goes back after field 13")
        << "AlgoAgentTrade" << QByteArray("68 01 38 01") << "tradeTime: 1" << true;
    QTest::newRow("basket security field 1 reads as no data")
        << "pm.PortfolioDetail" << QByteArray("0A 01 78") << "" << true;
    // A field that is not repeated keeps its last value. Writing gives 0A 01 62 alone, hence false
    // for the byte check.
    QTest::newRow("last string wins") << "StockAccountInfo" << QByteArray("0A 01 61 0A 01 62") << "StockAccount: \"b\""
                                      << false;
    QTest::newRow("repeated records append in order") << "FuncListQryReply" << QByteArray("1A 02 08 01 1A 02 08 02")
                                                      << "Funcs { FuncId: 1 } Funcs { FuncId: 2 }" << true;
    // Repeated occurrences of a single message field are merged, not replaced: ClientType comes
    // from the first block and ServerId from the second. They go out as one block.
    QTest::newRow("two terminal blocks merge") << "LoginRequest" << QByteArray("1A 02 38 01 1A 03 2A 01 78")
                                               << "TermiParam { ClientType: 1 ServerId: \"x\" }" << false;
    // 02 is read as true and written back as 01, so the bytes differ although the value is the
    // same.
    QTest::newRow("any non-zero varint is true")
        << "SubjectInfo" << QByteArray("20 02") << "IsCreditFund: true" << false;
    // The type announces an order answer, but the body is field 54, the query answer. Parsing
    // succeeds, and a handler that reads EntrustResponse without asking whether it is present sees
    // only defaults.
    QTest::newRow("body in another field reads default order answer")
        << "KalMessage" << QByteArray("08 BE 17 B2 03 00") << "MessageType: EntrustResponseMsg QueryEntrustResponse {}"
        << true;
}

void TestTradeProtos::decodesAndKeepsWhatItDoesNotKnow()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, hex);
    QFETCH(QString, known);
    QFETCH(bool, sameBytes);

    std::unique_ptr<gp::Message> parsed = newMessage(type);
    QVERIFY(parsed);
    QVERIFY(parsed->ParseFromString(bytes(hex)));

    // This has to come before DiscardUnknownFields, which removes the very data whose return is
    // checked here.
    std::string again;
    QVERIFY(parsed->SerializeToString(&again));
    if (sameBytes)
        QCOMPARE(hexOf(again), hexOf(bytes(hex)));

    std::unique_ptr<gp::Message> expected(parsed->New());
    QVERIFY(gp::TextFormat::ParseFromString(known.toStdString(), expected.get()));
    // The expected text can name declared fields only, and the comparison takes unknown fields
    // into account. Without this call the rows with undeclared data would count as different.
    parsed->DiscardUnknownFields();
    QVERIFY2(gp::util::MessageDifferencer::Equals(*expected, *parsed), parsed->ShortDebugString().c_str());
}

// Two kinds of row: text that is not valid UTF-8, where the log must name the field, and broken
// wire structure, where namedField stays empty and the refusal alone is checked.
void TestTradeProtos::rejectsHostileInput_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("namedField"); // full field name the runtime reports, if any

    const QString m = QString::fromLatin1(kModelPackage) + QLatin1Char('.');
    // The byte C0 never occurs in valid UTF-8. 42 is field 8 with wire type 2, and 01 is its
    // length.
    QTest::newRow("lone C0 in the feature code")
        << "TerminalParam" << QByteArray("42 01 C0") << m + "TerminalParam.ClFeatureCode";
    // C0 80 spells U+0000 in two bytes; UTF-8 allows just the shortest form, a single zero byte.
    QTest::newRow("overlong encoding in the feature code")
        << "TerminalParam" << QByteArray("42 02 C0 80") << m + "TerminalParam.ClFeatureCode";
    // ED A0 80 would be U+D800, half of a UTF-16 pair, which UTF-8 may not encode.
    QTest::newRow("surrogate in the feature code")
        << "TerminalParam" << QByteArray("42 03 ED A0 80") << m + "TerminalParam.ClFeatureCode";
    // E4 opens a three-byte sequence, but the string ends after two bytes.
    QTest::newRow("truncated sequence in the feature code")
        << "TerminalParam" << QByteArray("42 02 E4 B8") << m + "TerminalParam.ClFeatureCode";
    // One bad string fails the whole envelope, so the valid message type in front of it is not
    // delivered as a success either.
    QTest::newRow("bad site number drops the heartbeat")
        << "KalMessage" << QByteArray("08 65 12 03 2A 01 C0") << m + "BizHeartbeat.kpmrSiteNo";
    // The reported name is that of the innermost message that declares the field, not the path
    // from the envelope down to it.
    QTest::newRow("bad name deep in a position reply")
        << "KalMessage" << QByteArray("08 CE 17 A2 03 05 1A 03 12 01 C0") << m + "InnerQueryStockResponse.securityName";
    QTest::newRow("bad security name in the security list")
        << "MdcSecurityInfoReply" << QByteArray("1A 03 32 01 C0") << m + "MdcSecurityInfo.StockName";
    QTest::newRow("bad bank name") << "BankSecTransferCustBankQueryReply" << QByteArray("12 03 12 01 C0")
                                   << m + "BankAccount.BankName";
    QTest::newRow("bad task remark") << "AlgoTaskEntity" << QByteArray("D2 02 01 C0") << m + "AlgoTaskEntity.remark";
    QTest::newRow("bad agent task remark")
        << "AgentMessage" << QByteArray("CA 06 03 22 01 C0") << m + "AgentAlgoTaskState.remark";
    QTest::newRow("bad basket security name")
        << "pm.PortfolioDetail" << QByteArray("22 01 C0")
        << QString::fromLatin1(kPortfolioPackage) + ".PortfolioDetail.SecurityName";
    QTest::newRow("truncated varint") << "KalMessage" << QByteArray("08") << QString();
    // Each FF has its top bit set and so promises another byte, but the input ends.
    QTest::newRow("truncated ten-byte varint") << "KalMessage" << QByteArray("08 FF FF FF") << QString();
    // The body claims five bytes and two are left.
    QTest::newRow("length past the end") << "KalMessage" << QByteArray("12 05 0A 01") << QString();
    QTest::newRow("truncated double") << "EntrustRequest" << QByteArray("29 00 00") << QString();
    // Field numbers start at 1, so a tag of zero is not valid.
    QTest::newRow("field number zero") << "KalMessage" << QByteArray("00 01") << QString();
    // 0F is field 1 with wire type 7. The format defines types 0 to 5.
    QTest::newRow("wire type 7") << "KalMessage" << QByteArray("0F 01") << QString();
    // 0C is field 1 with wire type 4, which closes a group that was never opened.
    QTest::newRow("end of group without start") << "KalMessage" << QByteArray("0C") << QString();
}

void TestTradeProtos::rejectsHostileInput()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, hex);
    QFETCH(QString, namedField);

    std::unique_ptr<gp::Message> parsed = newMessage(type);
    QVERIFY(parsed);
    // Created after the message and just before the parse, so the log holds the lines of this
    // parse and no others.
    LogCapture log;
    QVERIFY(!parsed->ParseFromString(bytes(hex)));
    // The field name is searched for together with its quotes, so a longer name that merely
    // contains it does not pass.
    if (!namedField.isEmpty())
        QVERIFY2(log.text().contains(QLatin1Char('\'') + namedField + QLatin1Char('\'')), qPrintable(log.text()));
}

void TestTradeProtos::writesInvalidUtf8NamingTheFieldOnly()
{
    // Passwords travel in these fields: the complaint names the field and never shows the text.
    model::BankSecTransferRequest request;
    // The hex escape ends before "t", which is not a hex digit, so the string is six bytes with C0
    // as the fifth.
    request.set_fundpwd(std::string("s3cr\xC0t"));
    LogCapture log;
    std::string wire;
    // Writing is more lenient than reading: the same kind of text that makes a parse fail is only
    // logged here, and the bytes go out as they are. The return value does not reveal the problem.
    QVERIFY(request.SerializeToString(&wire));
    // 32 is field 6 with wire type 2, followed by the length of six and the text, C0 included.
    QCOMPARE(hexOf(wire), QByteArray("32 06 73 33 63 72 C0 74"));
    QVERIFY2(log.text().contains(QLatin1String(kModelPackage) + QLatin1String(".BankSecTransferRequest.fundPwd")),
        qPrintable(log.text()));
    // Searches the whole captured log for the readable start of the value, not just the line that
    // names the field.
    QVERIFY(!log.text().contains(QLatin1String("s3cr")));
}

// The rows cover both ends of the range, gaps inside it and numbers outside it.
void TestTradeProtos::messageTypeValidity_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("valid");
    QTest::newRow("0 is a value") << 0 << true;
    QTest::newRow("heartbeat 101") << 101 << true;
    QTest::newRow("2026 is not a value") << 2026 << false;
    QTest::newRow("2027 answers 2025") << 2027 << true;
    QTest::newRow("2030 lies between values") << 2030 << false;
    QTest::newRow("3025 is unused") << 3025 << false;
    QTest::newRow("lending limit 3140") << 3140 << true;
    QTest::newRow("lending limit reply 3141") << 3141 << true;
    QTest::newRow("query by id 3210") << 3210 << true;
    // This row and the next mark the upper edge; a type added beyond it needs both changed.
    QTest::newRow("3471 is the last") << 3471 << true;
    QTest::newRow("3472 is above the last") << 3472 << false;
    QTest::newRow("9999 is not a value") << 9999 << false;
    QTest::newRow("negative numbers are not values") << -1 << false;
}

void TestTradeProtos::messageTypeValidity()
{
    QFETCH(int, number);
    QFETCH(bool, valid);
    // Parsing accepts any number, as the row for envelope type 9999 shows, so this call is what
    // tells a declared type from an undeclared one.
    QCOMPARE(model::KalMessageType_IsValid(number), valid);
    // Counts declared names. A type added or removed anywhere in the enum changes this number even
    // if no row above mentions it.
    QCOMPARE(model::KalMessageType_descriptor()->value_count(), 105);
}

void TestTradeProtos::envelopeCopyIsDeep()
{
    // The receive path hands each handler its own copy of the envelope.
    model::KalMessage original;
    original.set_messagetype(model::QueryEntrustResponseMsg);
    // mutable_ creates the body when it is absent and marks it as present; add_ appends an element
    // and returns a pointer that the message still owns.
    original.mutable_queryentrustresponse()->add_innerentrustresponse()->set_entrustno("E1");
    model::KalMessage copy(original);
    // Two changes follow the copy, one to the nested record and one that empties the whole
    // envelope. Had the copy shared its body, it would now read "E2" or have no record.
    original.mutable_queryentrustresponse()->mutable_innerentrustresponse(0)->set_entrustno("E2");
    original.Clear();
    QCOMPARE(copy.messagetype(), model::QueryEntrustResponseMsg);
    QCOMPARE(copy.queryentrustresponse().innerentrustresponse_size(), 1);
    QCOMPARE(
        QString::fromStdString(copy.queryentrustresponse().innerentrustresponse(0).entrustno()), QStringLiteral("E1"));
    // Clear() also removes the presence of message fields, so the original has no body at all
    // rather than an empty one.
    QVERIFY(!original.has_queryentrustresponse());
    // An absent body reads as the shared default instance.
    QCOMPARE(&copy.entrustresponse(), &model::EntrustResponse::default_instance());
}

// The main function made here starts a QCoreApplication, so no display is needed. The moc output
// has to be included below because the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestTradeProtos)
#include "tst_tradeprotos.moc"
