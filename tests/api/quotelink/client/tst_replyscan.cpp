// The scan of a received body against the reply limits, on the quote schema (whose records hold lists of levels
// that hold lists of numbers): which bodies it lets through as they are, which list a refusal names and how long,
// and what is left of a refused body to parse.

#include "CQuotelinkImp.h"
#include "IHvComModule.h"
#include "KalMDGateway.pb.h"
#include "ReplyScan.h"
#include "WireRecords.h"

#include <QtTest>

#include <google/protobuf/unknown_field_set.h>

#include <cstddef>
#include <functional>
#include <string>

namespace model = com::halvanesec::trellon::kal::model;
using MDMessage = model::MDMessage;

using BodyMaker = std::function<std::string()>;
Q_DECLARE_METATYPE(BodyMaker)

namespace {

// A records reply of `records` records, echoing user "u-1".
MDMessage recordsReply(int records)
{
    MDMessage m;
    m.set_messagetype(model::MDRecordsQueryReplyMsg);
    m.mutable_mdrecordsqueryreply()->mutable_result()->set_user_id("u-1");
    for (int i = 0; i < records; ++i)
        m.mutable_mdrecordsqueryreply()->add_record()->set_securityid("60000" + std::to_string(i % 10));
    return m;
}

void addLevels(MDMessage &m, int record, int levels, int details = 0)
{
    auto *stock = m.mutable_mdrecordsqueryreply()->mutable_record(record)->mutable_stockrecord();
    for (int i = 0; i < levels; ++i) {
        auto *entry = stock->add_buyentry();
        entry->set_price(10 + i);
        for (int k = 0; k < details; ++k)
            entry->add_buy1orderdetail(100 + k);
    }
}

std::string body(const MDMessage &m)
{
    return m.SerializeAsString();
}

const vex::ReplySchema &schema()
{
    static const vex::ReplySchema s(MDMessage::descriptor());
    return s;
}

vex::ReplyLimits limits(std::int64_t items, std::uint64_t bytes = vex::ReplyLimits().maxRecordBytes)
{
    vex::ReplyLimits l;
    l.maxListItems = items;
    l.maxRecordBytes = bytes;
    return l;
}

} // namespace

class tst_ReplyScan : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data()
    {
        QTest::addColumn<BodyMaker>("make");
        QTest::addColumn<qint64>("items");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("asItIs");
        QTest::addColumn<QString>("refusal");
        const qint64 all = qint64(vex::ReplyLimits().maxRecordBytes);

        QTest::newRow("a list at the limit passes")
            << BodyMaker([] { return body(recordsReply(10)); }) << 10ll << all << true << QString();
        QTest::newRow("a list past the limit is named with its full length")
            << BodyMaker([] { return body(recordsReply(25)); }) << 10ll << all << false
            << "a list of 25 items, above the limit of 10";
        QTest::newRow("two occurrences of one reply are parsed as one list")
            << BodyMaker([] { return body(recordsReply(6)) + body(recordsReply(6)); }) << 10ll << all << false
            << "a list of 12 items, above the limit of 10";
        QTest::newRow("the levels of separate records are counted apart") << BodyMaker([] {
            MDMessage m = recordsReply(4);
            for (int r = 0; r < 4; ++r)
                addLevels(m, r, 8);
            return body(m);
        }) << 10ll << all << true << QString();
        QTest::newRow("the levels of one record past the limit") << BodyMaker([] {
            MDMessage m = recordsReply(2);
            addLevels(m, 1, 11);
            return body(m);
        }) << 10ll << all << false << "a list of 11 items, above the limit of 10";
        QTest::newRow("packed numbers count one by one") << BodyMaker([] {
            MDMessage m = recordsReply(1);
            addLevels(m, 0, 1, 11);
            return body(m);
        }) << 10ll << all << false << "a list of 11 items, above the limit of 10";
        QTest::newRow("the outermost list past the limit is named, as the decoders count") << BodyMaker([] {
            MDMessage m = recordsReply(15);
            addLevels(m, 0, 12);
            return body(m);
        }) << 10ll << all << false << "a list of 15 items, above the limit of 10";
        QTest::newRow("messages past the memory limit") << BodyMaker([] { return body(recordsReply(200)); }) << 1000ll
                                                        << 8192ll << false << "records of more than 8192 bytes";
        QTest::newRow("later occurrences of the reply past the memory limit keep the echo") << BodyMaker([] {
            MDMessage later;
            later.mutable_mdrecordsqueryreply();
            std::string b = body(recordsReply(200));
            for (int i = 0; i < 50; ++i)
                b += body(later);
            return b;
        }) << 1000ll << 8192ll << false << "records of more than 8192 bytes";
        QTest::newRow("undeclared fields past the limit are dropped, nothing refused") << BodyMaker([] {
            std::string b = body(recordsReply(1));
            for (int i = 0; i < 20; ++i)
                b += std::string("\xf8\x07\x00", 3); // field 127, a varint of 0: not in the schema
            return b;
        }) << 10ll << all << false << QString();
    }
    void verdicts()
    {
        QFETCH(BodyMaker, make);
        QFETCH(qint64, items);
        QFETCH(qint64, bytes);
        QFETCH(bool, asItIs);
        QFETCH(QString, refusal);
        const std::string b = make();
        vex::ReplyScan scan(schema(), limits(items, quint64(bytes)));
        QCOMPARE(scan.read(b.data(), int(b.size())), asItIs);
        QVERIFY(!scan.malformed());
        QCOMPARE(QString::fromStdString(scan.refusal()), refusal);
        if (asItIs)
            return;
        // What is left parses within the limits and keeps the reply's own part.
        const std::string left = scan.stripped(b.data(), int(b.size()));
        MDMessage parsed;
        QVERIFY(parsed.ParseFromString(left));
        QCOMPARE(int(parsed.messagetype()), int(model::MDRecordsQueryReplyMsg));
        QCOMPARE(QByteArray::fromStdString(parsed.mdrecordsqueryreply().result().user_id()), QByteArray("u-1"));
        QVERIFY(vex::ReplyScan(schema(), limits(items, quint64(bytes))).read(left.data(), int(left.size())));
        QCOMPARE(parsed.GetReflection()->GetUnknownFields(parsed).field_count(), 0);
    }

    // A body the parser would refuse is called malformed (and nothing of it is kept); one it accepts never is.
    void malformedBodies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const std::string whole = body(recordsReply(30));
        QTest::newRow("cut inside the list") << QByteArray::fromStdString(whole.substr(0, whole.size() - 3));
        QTest::newRow("a length past the end") << QByteArray::fromStdString(whole + std::string("\x3a\x7f", 2));
        QTest::newRow("a group that never closes") << QByteArray::fromStdString(whole + std::string("\xfb\x07", 2));
        QTest::newRow("an end of group outside any group")
            << QByteArray::fromStdString(whole + std::string("\xfc\x07", 2));
        // Tags the parser refuses, however it keeps the low 32 bits of a tag of five bytes.
        const std::string empty(1, '\0');
        QTest::newRow("a tag of six bytes")
            << QByteArray::fromStdString(whole + std::string("\xfa\x87\x80\x80\xf0\x00", 6) + empty);
        QTest::newRow("a tag of ten bytes")
            << QByteArray::fromStdString(whole + std::string("\xfa\x87\x80\x80\xf0\x80\x80\x80\x80\x00", 10) + empty);
        QTest::newRow("a tag of field 0") << QByteArray::fromStdString(whole + std::string("\x02\x00", 2));
        QTest::newRow("an over-long tag of field 0")
            << QByteArray::fromStdString(whole + vextest::wirerecords::overlongTag(0, 2) + empty);
        QTest::newRow("an over-long tag whose low 32 bits are 0")
            << QByteArray::fromStdString(whole + std::string("\x80\x80\x80\x80\x70", 5) + empty);
        QTest::newRow("an over-long tag of wire type 7")
            << QByteArray::fromStdString(whole + vextest::wirerecords::overlongTag(127, 7) + empty);
        QTest::newRow("an over-long end of group outside any group")
            << QByteArray::fromStdString(whole + vextest::wirerecords::overlongTag(127, 4));
        QTest::newRow("a group closed by the over-long end of another") << QByteArray::fromStdString(
            whole + vextest::wirerecords::overlongTag(127, 3) + vextest::wirerecords::overlongTag(126, 4));
        QTest::newRow("a length of six bytes")
            << QByteArray::fromStdString(whole + std::string("\xfa\x07\x80\x80\x80\x80\x80\x00", 8));
        MDMessage text = recordsReply(30);
        text.mutable_mdrecordsqueryreply()->mutable_record(29)->set_securityid(std::string("60\xff\xfe", 4));
        QTest::newRow("a text that is not UTF-8, in a record past the limit") << QByteArray::fromStdString(body(text));
    }
    void malformedBodies()
    {
        QFETCH(QByteArray, bytes);
        MDMessage parsed;
        QVERIFY(!parsed.ParseFromArray(bytes.constData(), bytes.size()));
        vex::ReplyScan scan(schema(), limits(10));
        QVERIFY(!scan.read(bytes.constData(), bytes.size()));
        QVERIFY(scan.malformed());
        QVERIFY(scan.stripped(bytes.constData(), bytes.size()).empty());
    }

    // A body too small to pass the limits is not read at all: the receive path of small frames stays as it was.
    void smallBodiesNeedNoScan()
    {
        const vex::ReplyLimits defaults;
        QVERIFY(!schema().needsScan(0, defaults));
        QVERIFY(!schema().needsScan(4096, defaults));
        QVERIFY(schema().needsScan(int(defaults.maxListItems) + 1, defaults));
        QVERIFY(schema().needsScan(11, limits(10)));
        // 200 empty records would pass 8 KiB once parsed: a body of 400 bytes is read.
        QVERIFY(schema().needsScan(400, limits(1000, 8192)));
    }

    // The receive path parses each body into an arena of its own, sized from the body or its scan. Every size a body
    // can give must keep the arena's blocks aligned, since the arena lays its destructor records from the end of a
    // block: bodies of many lengths and estimates are parsed whole, and the sizes checked for odd inputs.
    void framesParseIntoAlignedArenas()
    {
        // Bodies of 1,100 to 1,400 bytes, read as they are and (under tight limits) scanned first; texts past the
        // short-string buffer and fields of a newer schema make the arena keep destructors at the end of its blocks.
        for (const vex::ReplyLimits &rules : { vex::ReplyLimits(), limits(1000, 1 << 20) }) {
            for (int records = 100; records < 116; ++records) {
                MDMessage m = recordsReply(records);
                for (int i = 0; i < records % 7; ++i)
                    m.mutable_mdrecordsqueryreply()->mutable_record(i)->set_securityid(std::string(17 + i, 'x'));
                for (int i = 0; i < records; i += 3)
                    m.mutable_mdrecordsqueryreply()
                        ->mutable_record(i)
                        ->GetReflection()
                        ->MutableUnknownFields(m.mutable_mdrecordsqueryreply()->mutable_record(i))
                        ->AddVarint(9000 + i, i);
                std::string bytes = body(m);
                const tagRecDataMessage frame { &bytes[0], int32_t(bytes.size()), 0, 0 };
                vex::ReplyCheck check;
                const auto parsed = CQuotelinkImp::parseFrame(frame, rules, check);
                QVERIFY2(parsed, qPrintable(QString::number(records)));
                QCOMPARE(parsed->mdrecordsqueryreply().record_size(), records);
                QCOMPARE(parsed->mdrecordsqueryreply().result().user_id(), std::string("u-1"));
            }
        }
        for (int length : { 1, 1025, 1027, 4097, 40001 }) {
            for (std::uint64_t estimate : { 0ull, 1ull, 1027ull, 4098ull, 1000003ull }) {
                for (std::uint64_t root : { 1ull, 272ull, 697ull }) {
                    const auto options = vex::frameArena(length, estimate, root);
                    QVERIFY(options.start_block_size % alignof(std::max_align_t) == 0);
                    QVERIFY(options.max_block_size % alignof(std::max_align_t) == 0);
                    QVERIFY(options.start_block_size >= 256);
                }
            }
        }
    }
};

QTEST_APPLESS_MAIN(tst_ReplyScan)
#include "tst_replyscan.moc"
