/*
 * Builds protobuf messages in memory, runs them through the quotelink decoders and compares the
 * plain structs that come out with what was put in. Messages go in through decodeMessage, which
 * picks a decoder by message type, through single decoders such as decodeRecordPush, or through
 * the fill functions, which convert a record without the push filter. What the decoders deliver
 * lands in a RecordingQuoteSpi local to the test function, so no state passes between tests. The
 * member-by-member tests fill a message by reflection, append text lines from the struct to one
 * list and from the wire to another, and compare the lists at the end. Table-driven tests fetch
 * columns by name and type, so a change in a _data slot must be matched in its test.
 */
#include "KalMDGateway.pb.h"
#include "QuoteDecoders.h"
#include "RecordingQuoteSpi.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <QRegularExpression>
#include <QtTest>

#include <functional>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace model = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;
using quotelink::MDMessage;

namespace {

// Takes plain ints so that table rows can name enum values by number; the casts do no range check.
// As used below, record type 1 is a snapshot, 2 a transaction and 3 a commission. Only header
// fields are set, so a test that needs a stock, fund or bond block must add it to the returned
// record.
mdc::SecurityRecord makeRecord(int recordType, int level, int securityType, int source, const char *mdTime)
{
    mdc::SecurityRecord r;
    r.set_recordtype(static_cast<mdc::ERecordType>(recordType));
    r.set_datalevel(static_cast<mdc::EDataLevel>(level));
    r.set_securitytype(static_cast<mdc::ESecurityType>(securityType));
    r.set_securityidsource(static_cast<mdc::ESecurityIDSource>(source));
    r.set_securityid("600000");
    r.set_symbol("浦发银行");
    r.set_mdtime(mdTime);
    return r;
}

// Wraps a record in a push message by copying it, so the caller may go on changing its own record.
// The result code travels beside the record rather than in it; pushFilter sends 7 and finds it
// again as pushResult on the delivered snapshot.
MDMessage push(const mdc::SecurityRecord &record, quint32 ret = 0)
{
    MDMessage m;
    m.set_messagetype(model::MDRecordPushMsg);
    m.mutable_mdrecordpush()->mutable_result()->set_ret_value(ret);
    *m.mutable_mdrecordpush()->mutable_record() = record;
    return m;
}

// Puts the same quantities into the level and the matching total, so a test can see that the two
// are scaled by separate rules. With 1200, a Shenzhen bond must give 120 at the level but still
// 1200 as the total. The bid gets two order details and the ask one, which keeps the two sides
// from being mistaken for each other.
template <typename Wire> void addLevels(Wire *w, double bidQty, double askQty)
{
    auto *bid = w->add_buyentry();
    bid->set_price(10.5);
    bid->set_orderqty(bidQty);
    bid->add_buy1orderdetail(100);
    bid->add_buy1orderdetail(200);
    auto *ask = w->add_sellentry();
    ask->set_price(10.6);
    ask->set_orderqty(askQty);
    ask->add_sell1orderdetail(300);
    w->set_totalbidqty(bidQty);
    w->set_totalofferqty(askQty);
    w->set_totalvolumetrade(5000);
}

// The struct starts zeroed and at most size minus one bytes are copied, so the id keeps its
// terminating zero even when the given text is too long; it is then cut without notice.
SMDSecurityItem item(const char *id, int source, int filter)
{
    SMDSecurityItem it {};
    std::strncpy(it.security_id, id, sizeof it.security_id - 1);
    it.security_source = source;
    it.dataFilter = filter;
    return it;
}

// ---- Member-by-member comparison with the wire message --------------------------------------------

namespace pb = google::protobuf;

// Every scalar field of a wire message gets a value of its own, derived from the salt and the field
// number, so that a member filled from a neighbouring field (or not at all) cannot match.
void setDistinct(pb::Message &m, int salt)
{
    // Works through reflection, so a new numeric or string field in the wire message is filled
    // without a change here. With salt 2, field number 7 gets 2007.5 as a double, 2007 as an int32
    // and 3000002007 as a uint32. The values stay apart within a message as long as its field
    // numbers are unique, which protobuf guarantees.
    const pb::Descriptor *d = m.GetDescriptor();
    const pb::Reflection *r = m.GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
        const pb::FieldDescriptor *f = d->field(i);
        // Repeated fields have no single value to set. Callers add the levels, order details and
        // switches themselves.
        if (f->is_repeated())
            continue;
        const int v = salt * 1000 + f->number();
        switch (f->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_DOUBLE:
            r->SetDouble(&m, f, v + 0.5);
            break;
        case pb::FieldDescriptor::CPPTYPE_INT32:
            r->SetInt32(&m, f, v);
            break;
        case pb::FieldDescriptor::CPPTYPE_INT64:
            // Lies above the 32-bit range, so a member that passes through a 32-bit integer on the
            // way loses the high part and no longer matches. It is still far below 2^53, so the
            // double used for comparison holds it exactly.
            r->SetInt64(&m, f, (qint64(1) << 40) + v);
            break;
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            // Three billion is more than a signed 32-bit int can hold, so a decoder that goes
            // through a signed type shows up as a negative number.
            r->SetUInt32(&m, f, 3000000000u + static_cast<quint32>(v));
            break;
        case pb::FieldDescriptor::CPPTYPE_STRING:
            r->SetString(&m, f, f->name() + '-' + std::to_string(v));
            break;
        // Enum, bool and nested message fields fall through here untouched. A test must set enums
        // by hand and call this function again for a nested message, or those parts are compared
        // at their defaults only.
        default:
            break;
        }
    }
}

using Numbers = std::vector<std::pair<std::string, double>>;
using Texts = std::vector<std::pair<std::string, QByteArray>>;
// The member name becomes a string and later the key for looking up the wire field, so member and
// field must be spelled alike, including upper and lower case. The conversion to double lets
// members of different types share one list.
#define NUMBER(rec, name) Numbers::value_type(#name, double(rec.name))
// Copies the bytes out of the fixed-size member, using the length RecordText works out, so the
// list does not depend on the record's lifetime.
#define TEXT(rec, name) Texts::value_type(#name, QByteArray(rec.name, int(RecordText::length(rec.name))))

// Seventeen significant digits are enough to give two different finite doubles different texts, so
// comparing the lines is as strict as comparing the numbers bit for bit in ordinary cases.
QString show(double v)
{
    return QString::number(v, 'g', 17);
}

// "where.Name=value" for each member as the record holds it ...
QStringList held(const QString &where, const Numbers &numbers, const Texts &texts = {})
{
    QStringList out;
    for (const auto &n : numbers)
        out << where + '.' + QString::fromStdString(n.first) + '=' + show(n.second);
    // Latin-1 maps one byte to one character, so the line keeps the exact bytes even when they are
    // not valid UTF-8. The function expected converts the same way, and the two have to stay
    // alike.
    for (const auto &t : texts)
        out << where + '.' + QString::fromStdString(t.first) + '=' + QString::fromLatin1(t.second);
    return out;
}

// ... and as the same-named wire field says it should be: numbers divided where the unit changes,
// texts cut to the member's room.
QStringList expected(const QString &where, const pb::Message &wire, const Numbers &numbers,
    const std::vector<std::pair<std::string, double>> &divisors = {}, const Texts &texts = {},
    const std::vector<std::pair<std::string, int>> &rooms = {})
{
    // Only the names in numbers and texts are used here; the values in them come from the decoded
    // record and are ignored. That lets a caller pass the same list to held and expected, which
    // keeps the lines in the same order on both sides.
    const pb::Reflection *r = wire.GetReflection();
    QStringList out;
    for (const auto &n : numbers) {
        const pb::FieldDescriptor *f = wire.GetDescriptor()->FindFieldByName(n.first);
        // A name without a wire field yields this text instead of stopping the run. The comparison
        // then fails on a line that names the member.
        QString value = QStringLiteral("no such wire field");
        if (f) {
            double v = 0;
            switch (f->cpp_type()) {
            case pb::FieldDescriptor::CPPTYPE_DOUBLE:
                v = r->GetDouble(wire, f);
                break;
            case pb::FieldDescriptor::CPPTYPE_INT32:
                v = r->GetInt32(wire, f);
                break;
            case pb::FieldDescriptor::CPPTYPE_INT64:
                v = double(r->GetInt64(wire, f));
                break;
            case pb::FieldDescriptor::CPPTYPE_UINT32:
                v = r->GetUInt32(wire, f);
                break;
            case pb::FieldDescriptor::CPPTYPE_ENUM:
                v = r->GetEnumValue(wire, f);
                break;
            // A field of another kind, such as a bool, is compared as 0. Handling one needs a case
            // of its own here.
            default:
                break;
            }
            // The division is done on the double and the result is compared to the last digit. For
            // example 2012.5 with a divisor of 100 must come out as exactly 20.125. A decoder that
            // multiplied by 0.01 could differ in the last place and fail.
            for (const auto &d : divisors)
                v = d.first == n.first ? v / d.second : v;
            value = show(v);
        }
        out << where + '.' + QString::fromStdString(n.first) + '=' + value;
    }
    for (const auto &t : texts) {
        const pb::FieldDescriptor *f = wire.GetDescriptor()->FindFieldByName(t.first);
        QByteArray value("no such wire field");
        if (f) {
            // GetString requires a singular string field; protobuf aborts the program on a type
            // mismatch. TEXT therefore belongs only on members whose wire field is a string.
            value = QByteArray::fromStdString(r->GetString(wire, f));
            for (const auto &room : rooms)
                value = room.first == t.first ? value.left(room.second) : value;
            // The general limit of 63 bytes applies after any smaller room. This is a plain byte
            // cut, which suits the ASCII values written by setDistinct; cuts inside multi-byte
            // characters are covered by textIsCutOnCharacterBoundaries.
            value = value.left(63);
        }
        out << where + '.' + QString::fromStdString(t.first) + '=' + QString::fromLatin1(value);
    }
    return out;
}

// The members that stock, bond and fund blocks have in common, read by name so that one list
// serves all three. A member that is not listed here or in a blockMembers overload is never
// compared, so a new struct member has to be added by hand.
template <typename Block> Numbers levelMembers(const Block &b)
{
    return { NUMBER(b, TotalValueTrade), NUMBER(b, WeightedAvgBidPx), NUMBER(b, WithdrawSellMoney),
        NUMBER(b, TotalOfferQty), NUMBER(b, TotalBidNumber), NUMBER(b, TotalOfferNumber), NUMBER(b, WithdrawSellAmount),
        NUMBER(b, ClosePx), NUMBER(b, NumTrades), NUMBER(b, WeightedAvgOfferPx), NUMBER(b, WithdrawBuyNumber),
        NUMBER(b, UpperLimit), NUMBER(b, BidTradeMaxDuration), NUMBER(b, OfferTradeMaxDuration),
        NUMBER(b, NumBidOrders), NUMBER(b, TotalBidQty), NUMBER(b, WithdrawSellNumber), NUMBER(b, LowPx),
        NUMBER(b, LastPx), NUMBER(b, DiffPx1), NUMBER(b, DiffPx2), NUMBER(b, OpenPx), NUMBER(b, PreClosePx),
        NUMBER(b, HighPx), NUMBER(b, NumOfferOrders), NUMBER(b, LowerLimit), NUMBER(b, WithdrawBuyMoney),
        NUMBER(b, WithdrawBuyAmount), NUMBER(b, TotalVolumeTrade) };
}

// The blockMembers overloads add what is particular to a block type. The compiler picks one from
// the type compareBlock is given, so a further block type needs its own overload.
Numbers blockMembers(const SStockRecord &b)
{
    Numbers m = levelMembers(b);
    m.insert(m.end(), { NUMBER(b, PERatio1), NUMBER(b, PERatio2) });
    return m;
}

Numbers blockMembers(const SBondRecord &b)
{
    Numbers m = levelMembers(b);
    m.push_back(NUMBER(b, YieldToMaturity));
    return m;
}

Numbers blockMembers(const SFundRecord &b)
{
    Numbers m = levelMembers(b);
    m.insert(m.end(),
        { NUMBER(b, IOPV), NUMBER(b, PreIOPV), NUMBER(b, BuyNumber), NUMBER(b, BuyAmount), NUMBER(b, BuyMoney),
            NUMBER(b, SellNumber), NUMBER(b, SellAmount), NUMBER(b, SellMoney) });
    return m;
}

// Buy and sell entries differ in the name of one count member, hence two overloads. Of the members
// listed, compareBlock scales only OrderQty; prices and counts must arrive as sent.
Numbers entryMembers(const SBuyEntry &e)
{
    return { NUMBER(e, SeqNum), NUMBER(e, Price), NUMBER(e, OrderQty), NUMBER(e, Buy1NoOrders),
        NUMBER(e, NumberOfOrders) };
}

Numbers entryMembers(const SSellEntry &e)
{
    return { NUMBER(e, SeqNum), NUMBER(e, Price), NUMBER(e, OrderQty), NUMBER(e, NumberOfOrders),
        NUMBER(e, Sell1NoOrders) };
}

// Both overloads turn a list of order details into one comma-separated text, one for the struct's
// array and one for the wire's repeated field. An added, missing or reordered value changes the
// text, and an empty list gives an empty one. No divisor is applied, since details are delivered
// unscaled.
QString details(const StructArray<double> &held)
{
    QStringList out;
    for (double v : held)
        out << show(v);
    return out.join(QLatin1Char(','));
}

QString details(const pb::RepeatedField<double> &wire)
{
    QStringList out;
    for (double v : wire)
        out << show(v);
    return out.join(QLatin1Char(','));
}

// One block with its levels: what the record holds, and what the wire says.
template <typename Block, typename Wire>
void compareBlock(const QString &where, const Block &b, const Wire &w, double totalDivisor, double levelDivisor,
    QStringList &got, QStringList &want)
{
    // Results are appended to the two lists and not checked here. A QCOMPARE in a helper would
    // return from the helper alone and let the caller run on, whereas one comparison in the test
    // slot ends the test and points at the first differing line.
    const Numbers members = blockMembers(b);
    got << held(where, members);
    // Totals and levels take separate divisors because bonds scale only their levels: a Shenzhen
    // bond uses 1 for these three totals and 10 for the level quantities, while stock and fund use
    // 100 for both.
    want << expected(where, w, members,
        { { "TotalOfferQty", totalDivisor }, { "TotalBidQty", totalDivisor }, { "TotalVolumeTrade", totalDivisor } });
    // The level counts get a line of their own because the loops below stop at the shorter side.
    // Without it, a decoder that lost the last level would still pass.
    got << QStringLiteral("%1 levels=%2/%3").arg(where).arg(b.BuyEntry.size()).arg(b.SellEntry.size());
    want << QStringLiteral("%1 levels=%2/%3").arg(where).arg(w.buyentry_size()).arg(w.sellentry_size());
    // The smaller count keeps the index valid on both sides even when the decoder delivered too
    // few or too many levels.
    for (int i = 0; i < std::min<int>(b.BuyEntry.size(), w.buyentry_size()); ++i) {
        const QString at = QStringLiteral("%1.BuyEntry[%2]").arg(where).arg(i);
        got << held(at, entryMembers(b.BuyEntry[i])) << at + '=' + details(b.BuyEntry[i].Buy1OrderDetail);
        want << expected(at, w.buyentry(i), entryMembers(b.BuyEntry[i]), { { "OrderQty", levelDivisor } })
             << at + '=' + details(w.buyentry(i).buy1orderdetail());
    }
    for (int i = 0; i < std::min<int>(b.SellEntry.size(), w.sellentry_size()); ++i) {
        const QString at = QStringLiteral("%1.SellEntry[%2]").arg(where).arg(i);
        got << held(at, entryMembers(b.SellEntry[i])) << at + '=' + details(b.SellEntry[i].Sell1OrderDetail);
        want << expected(at, w.sellentry(i), entryMembers(b.SellEntry[i]), { { "OrderQty", levelDivisor } })
             << at + '=' + details(w.sellentry(i).sell1orderdetail());
    }
}

// The header members shared by SMDRecordHeader and the flat SMDSecurityRecord.
template <typename Header>
void compareHeader(const Header &h, const mdc::SecurityRecord &w, QStringList &got, QStringList &want)
{
    // Apart from the receive time, these are enums on the wire, which setDistinct leaves alone, so
    // the test has to give them values first. RecordType is not in the list; the tests that need
    // it check it separately.
    const Numbers numbers { NUMBER(h, ReceiveDateTime), NUMBER(h, DataLevel), NUMBER(h, DataSource),
        NUMBER(h, SecurityType), NUMBER(h, SecurityIDSource) };
    const Texts texts { TEXT(h, MDRecordID), TEXT(h, MDDate), TEXT(h, MDTime), TEXT(h, MDStreamID), TEXT(h, SecurityID),
        TEXT(h, Symbol), TEXT(h, SecuritySubType), TEXT(h, TradingPhaseCode), TEXT(h, KPMRSecurityID) };
    got << held(QStringLiteral("header"), numbers, texts);
    // The phase code is the one header text with less room than 63 bytes. A wire value beginning
    // with TradingPhaseCode is therefore expected to come out as just Tra.
    want << expected(QStringLiteral("header"), w, numbers, {}, texts, { { "TradingPhaseCode", 3 } });
    // One line per switch, in order, so a difference in count, order, key or value makes the lists
    // differ. The unary plus promotes a small integer or bool to int, so it is printed as a number
    // like the wire value.
    for (const SecuritySwitchEntry &s : h.SecuritySwitch)
        got << QStringLiteral("switch %1=%2").arg(+s.Key).arg(+s.Value);
    for (const mdc::SecuritySwitch &s : w.securityswitch())
        want << QStringLiteral("switch %1=%2").arg(s.key()).arg(s.value());
}

// The block's own fields use the salt itself, the bids salt + 10 and + 11, the asks salt + 20 and
// + 21. For salt 2 that is 12, 13, 22 and 23, so swapped levels or swapped sides give wrong
// values. The order details follow the salt too: 2.5 and 3.5 on the first bid, 4.5 on the first
// ask.
template <typename Wire> void fillWireLevels(Wire *w, int salt)
{
    setDistinct(*w, salt);
    for (int i = 0; i < 2; ++i) {
        auto *bid = w->add_buyentry();
        setDistinct(*bid, salt + 10 + i);
        bid->add_buy1orderdetail(salt + 0.5 + i);
        bid->add_buy1orderdetail(salt + 1.5 + i);
        auto *ask = w->add_sellentry();
        setDistinct(*ask, salt + 20 + i);
        ask->add_sell1orderdetail(salt + 2.5 + i);
    }
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to get the rows
// for the slot of the same name. A new test must be declared here under private slots, or it is
// never run.
class tst_QuoteDecoders : public QObject
{
    Q_OBJECT

private slots:
    void itemRule_data();
    void itemRule();
    void keys_data();
    void keys();
    void malformedKeysAreRefused_data();
    void malformedKeysAreRefused();
    void timeGate_data();
    void timeGate();
    void snapshotUnits_data();
    void snapshotUnits();
    void pushFilter_data();
    void pushFilter();
    void tradeQtyUnits_data();
    void tradeQtyUnits();
    void everyMemberComesFromItsField_data();
    void everyMemberComesFromItsField();
    void everyReplyMemberComesFromItsField();
    void snapshotWithoutStockBlockIsZero();
    void textIsCutOnCharacterBoundaries_data();
    void textIsCutOnCharacterBoundaries();
    void recordsQueryReplyCopiesEveryRecord();
    void recordsQueryReplyWithoutRecords();
    void issueConstantsReply_data();
    void issueConstantsReply();
    void issueConstantAndQztRecords();
    void heartbeatReachesNoCallback();
    void decodersWithoutSpiDoNotCrash();
    void repliesPastTheLimitsAreRefused_data();
    void repliesPastTheLimitsAreRefused();
};

void tst_QuoteDecoders::itemRule_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("sentSource");
    QTest::addColumn<int>("sentFilter");
    // The filter in the caller's item after the call. It differs from sentFilter where the rule
    // only changes the wire: filter 5 goes out as 0 while the item still says 5. Filter 0 is the
    // opposite case, rewritten to 1 in both places.
    QTest::addColumn<int>("callerFilter");

    QTest::newRow("filter 0 is sent as 1 and rewritten") << 101 << 0 << 101 << 1 << 1;
    QTest::newRow("source 104 is sent as 0") << 104 << 1 << 0 << 1 << 1;
    // Known sources such as 101 pass through, anything else in these rows goes out as 0. A
    // negative number must not be mistaken for its positive counterpart.
    QTest::newRow("negative source is sent as 0") << -101 << 2 << 0 << 2 << 2;
    QTest::newRow("filter 5 is sent as 0, caller keeps 5") << 102 << 5 << 102 << 0 << 5;
    QTest::newRow("level-two-plus filter 8 stays") << 103 << 8 << 103 << 8 << 8;
    QTest::newRow("filter 9 stays") << 102 << 9 << 102 << 9 << 9;
    QTest::newRow("filter 3 stays") << 101 << 3 << 101 << 3 << 3;
    QTest::newRow("filter -1 is sent as 0") << 101 << -1 << 101 << 0 << -1;
}

void tst_QuoteDecoders::itemRule()
{
    QFETCH(int, source);
    QFETCH(int, filter);
    SMDSecurityItem it = item("000001", source, filter);
    model::SecurityInfo info;
    // Both arguments are changed: the wire info is filled in and the item's filter may be
    // rewritten. That is why the item is checked again after the call.
    quotelink::applyItemRule(it, info);
    QFETCH(int, sentSource);
    QFETCH(int, sentFilter);
    QFETCH(int, callerFilter);
    QCOMPARE(info.security_id(), std::string("000001"));
    QCOMPARE(static_cast<int>(info.security_source()), sentSource);
    QCOMPARE(static_cast<int>(info.datafilter()), sentFilter);
    QCOMPARE(int(it.dataFilter), callerFilter);
    // The rule leaves the subscribe type at its default, so setting it remains the caller's job.
    QCOMPARE(info.subscribetype(), 0u);
}

void tst_QuoteDecoders::keys_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("key");

    QTest::newRow("plain") << QByteArray("600000") << 101 << 1 << QStringLiteral("600000.101.1");
    QTest::newRow("filter 0 keys as 1") << QByteArray("000001") << 102 << 0 << QStringLiteral("000001.102.1");
    // The source is written as an unsigned 32-bit number, so -1 becomes 4294967295. Reading the
    // key must accept that large value and lead back to the same key.
    QTest::newRow("negative source is unsigned") << QByteArray("1") << -1 << 8 << QStringLiteral("1.4294967295.8");
    // The id may contain the separator itself, so the source and the filter have to be taken from
    // the end of the key: here 2, then 103, and what remains is a.b.c.
    QTest::newRow("id with dots") << QByteArray("a.b.c") << 103 << 2 << QStringLiteral("a.b.c.103.2");
    // The id holds text that QString::arg would treat as a placeholder. Building the key with
    // chained arg calls, id first, would put the source into the id.
    QTest::newRow("id with a placeholder") << QByteArray("x%2y") << 101 << 1 << QStringLiteral("x%2y.101.1");
    QTest::newRow("Latin-1 id") << QByteArray("\xe9t\xe9") << 101 << 1 << QStringLiteral("\u00e9t\u00e9.101.1");
}

void tst_QuoteDecoders::keys()
{
    QFETCH(QByteArray, id);
    QFETCH(int, source);
    QFETCH(int, filter);
    QFETCH(QString, key);
    SMDSecurityItem it = item(id.constData(), source, filter);
    if (it.dataFilter == 0)
        it.dataFilter = 1; // the subscription path rewrites before it keys
    QCOMPARE(quotelink::subscriptionKey(it), key);

    // The round trip matters as much as the text: the item rebuilt from the key must hold the same
    // id bytes and give the same key. Keying it again checks source and filter together, including
    // the source that was negative before.
    SMDSecurityItem back {};
    QVERIFY(quotelink::itemFromKey(key, back));
    QCOMPARE(QByteArray(back.security_id), id);
    QCOMPARE(quotelink::subscriptionKey(back), key);
}

void tst_QuoteDecoders::malformedKeysAreRefused_data()
{
    QTest::addColumn<QString>("key");
    // A key needs an id, a numeric source and a numeric filter. These rows leave out one or more
    // of the parts or put letters where a number belongs.
    QTest::newRow("empty") << QString();
    QTest::newRow("no dots") << QStringLiteral("600000");
    QTest::newRow("one dot") << QStringLiteral("600000.101");
    QTest::newRow("letters for the source") << QStringLiteral("600000.abc.1");
    QTest::newRow("letters for the filter") << QStringLiteral("600000.101.x");
}

void tst_QuoteDecoders::malformedKeysAreRefused()
{
    QFETCH(QString, key);
    SMDSecurityItem it {};
    QVERIFY(!quotelink::itemFromKey(key, it));
}

void tst_QuoteDecoders::timeGate_data()
{
    // The accepted form is nine digits, HHMMSSmmm, and the accepted span runs from 08:40:00.000 to
    // the end of the day. The rows sit on both sides of each edge, for example 083959999 against
    // 084000000.
    QTest::addColumn<QByteArray>("mdTime");
    QTest::addColumn<bool>("passes");
    QTest::newRow("09:30 passes") << QByteArray("093000000") << true;
    QTest::newRow("one ms before 08:40 is dropped") << QByteArray("083959999") << false;
    QTest::newRow("08:40:00.000 passes") << QByteArray("084000000") << true;
    QTest::newRow("last ms of the day passes") << QByteArray("235959999") << true;
    QTest::newRow("midnight is dropped") << QByteArray("000000000") << false;
    QTest::newRow("colon format is dropped") << QByteArray("09:30:00") << false;
    // Eight digits: read as a plain number this would look like 09:30, so the length has to be
    // checked as well as the value.
    QTest::newRow("missing leading zero is dropped") << QByteArray("93000000") << false;
    QTest::newRow("trailing digit is dropped") << QByteArray("0930000000") << false;
    QTest::newRow("hour 24 is dropped") << QByteArray("240000000") << false;
    QTest::newRow("minute 60 is dropped") << QByteArray("096000000") << false;
    QTest::newRow("second 60 is dropped") << QByteArray("093060000") << false;
    // Nine characters long, but the first is a sign. A number parser would accept it, so the gate
    // must insist on digits.
    QTest::newRow("sign is dropped") << QByteArray("+93000000") << false;
    QTest::newRow("empty is dropped") << QByteArray() << false;
}

void tst_QuoteDecoders::timeGate()
{
    QFETCH(QByteArray, mdTime);
    QFETCH(bool, passes);
    QCOMPARE(quotelink::passesTimeGate(mdTime.toStdString()), passes);

    // The same gate decides whether a level-two stock snapshot is delivered.
    RecordingQuoteSpi spi;
    // Type, level and security type are chosen so that the rest of the push filter lets the record
    // through. The time alone then decides whether a snapshot arrives.
    quotelink::decodeRecordPush(push(makeRecord(1, 2, 2, 101, mdTime.constData())), &spi);
    QCOMPARE(spi.snapshots.size(), passes ? std::size_t(1) : std::size_t(0));
}

void tst_QuoteDecoders::snapshotUnits_data()
{
    // All rows send the same input: 1200 bid, 300 asked and a volume of 5000. Divided by 100 that
    // gives 12, 3 and 50. The Shenzhen bond divides only the level quantities, giving 120 and 30,
    // and leaves the totals at 1200 and 5000.
    QTest::addColumn<int>("securityType");
    QTest::addColumn<int>("source");
    QTest::addColumn<double>("bidQty");
    QTest::addColumn<double>("askQty");
    QTest::addColumn<double>("totalBid");
    QTest::addColumn<double>("totalVolume");

    QTest::newRow("stock: levels and totals in lots of 100") << 2 << 101 << 12.0 << 3.0 << 12.0 << 50.0;
    QTest::newRow("fund: levels and totals in lots of 100") << 3 << 102 << 12.0 << 3.0 << 12.0 << 50.0;
    QTest::newRow("Shenzhen bond: levels divided by 10") << 4 << 102 << 120.0 << 30.0 << 1200.0 << 5000.0;
    QTest::newRow("Shanghai bond: as sent") << 4 << 101 << 1200.0 << 300.0 << 1200.0 << 5000.0;
}

void tst_QuoteDecoders::snapshotUnits()
{
    QFETCH(int, securityType);
    QFETCH(int, source);
    QFETCH(double, bidQty);
    QFETCH(double, askQty);
    QFETCH(double, totalBid);
    QFETCH(double, totalVolume);
    mdc::SecurityRecord r = makeRecord(1, 2, securityType, source, "093000000");
    // Only the block that belongs to the security type is filled, and the same block is checked
    // further down. The two chains of conditions have to stay in step.
    if (securityType == 2)
        addLevels(r.mutable_stockrecord(), 1200, 300);
    else if (securityType == 3)
        addLevels(r.mutable_fundrecord(), 1200, 300);
    else
        addLevels(r.mutable_bondrecord(), 1200, 300);

    SSnapshotRecord s {};
    quotelink::fillSnapshot(r, s);
    // A failing QCOMPARE returns from the lambda only, not from the test. The call to check is
    // therefore the last step, and nothing that relies on its success follows it.
    const auto check = [&](const auto &block) {
        QCOMPARE(block.BuyEntry.size(), 1);
        QCOMPARE(block.SellEntry.size(), 1);
        QCOMPARE(+block.BuyEntry[0].Price, 10.5);
        QCOMPARE(+block.BuyEntry[0].OrderQty, bidQty);
        QCOMPARE(+block.SellEntry[0].OrderQty, askQty);
        QCOMPARE(+block.TotalBidQty, totalBid);
        QCOMPARE(+block.TotalVolumeTrade, totalVolume);
        // Order details are copied unconverted.
        QCOMPARE(block.BuyEntry[0].Buy1OrderDetail.size(), 2);
        QCOMPARE(block.BuyEntry[0].Buy1OrderDetail[1], 200.0);
        QCOMPARE(block.SellEntry[0].Sell1OrderDetail.size(), 1);
        QCOMPARE(block.SellEntry[0].Sell1OrderDetail[0], 300.0);
    };
    if (securityType == 2)
        check(s.stock);
    else if (securityType == 3)
        check(s.fund);
    else
        check(s.bond);
}

void tst_QuoteDecoders::pushFilter_data()
{
    QTest::addColumn<int>("recordType");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("execType");
    QTest::addColumn<int>("snapshots");
    QTest::addColumn<int>("ticks");

    QTest::newRow("level-two snapshot is delivered") << 1 << 2 << 0 << 1 << 0;
    QTest::newRow("level-two-plus snapshot is delivered") << 1 << 3 << 0 << 1 << 0;
    // Snapshots need at least level two; a level of 1 or 0 stops them. Apart from the level this
    // row equals the first one, so nothing else can explain the different outcome.
    QTest::newRow("level-one snapshot is dropped") << 1 << 1 << 0 << 0 << 0;
    QTest::newRow("snapshot without a level is dropped") << 1 << 0 << 0 << 0 << 0;
    QTest::newRow("transaction is delivered") << 2 << 2 << 70 << 0 << 1;
    // Exec type 1 marks a cancellation and stops a transaction. The commission row below carries
    // the same value and is delivered, which shows that the check applies to record type 2 alone.
    QTest::newRow("cancelling transaction (exec 1) is dropped") << 2 << 2 << 1 << 0 << 0;
    QTest::newRow("commission is delivered whatever its exec type") << 3 << 2 << 1 << 0 << 1;
    QTest::newRow("index computation is dropped") << 4 << 2 << 0 << 0 << 0;
    // Record types the filter does not know are dropped quietly, with neither a snapshot nor a
    // tick.
    QTest::newRow("record type 0 is dropped") << 0 << 2 << 0 << 0 << 0;
    QTest::newRow("record type 99 is dropped") << 99 << 2 << 0 << 0 << 0;
}

void tst_QuoteDecoders::pushFilter()
{
    QFETCH(int, recordType);
    QFETCH(int, level);
    QFETCH(int, execType);
    QFETCH(int, snapshots);
    QFETCH(int, ticks);
    mdc::SecurityRecord r = makeRecord(recordType, level, 2, 101, "100000000");
    // Set for all rows, snapshots and commissions included, so the filter sees an exec type even
    // where it has to ignore it. The stock type and a time of 10:00 keep the other conditions
    // satisfied.
    r.mutable_transactionrecord()->set_exectype(execType);
    RecordingQuoteSpi spi;
    // Goes through decodeMessage and so covers the choice of decoder by message type too. The
    // result code 7 is unlike the default 0, so a value that was not passed on is noticed.
    quotelink::decodeMessage(push(r, 7), &spi);
    QCOMPARE(int(spi.snapshots.size()), snapshots);
    QCOMPARE(int(spi.ticks.size()), ticks);
    if (!spi.snapshots.empty())
        QCOMPARE(+spi.snapshots[0].pushResult, 7u);
    // Transactions and commissions reach the same callback, so the receiver can tell them apart
    // only by the record type kept in the tick.
    if (!spi.ticks.empty())
        QCOMPARE(+spi.ticks[0].RecordType, recordType);
}

void tst_QuoteDecoders::tradeQtyUnits_data()
{
    // Here both security type and market count. 500 for a stock becomes 5 and 30 for a Shenzhen
    // bond becomes 3, while the same 30 for a Shanghai bond or an index stays 30.
    QTest::addColumn<int>("securityType");
    QTest::addColumn<int>("source");
    QTest::addColumn<double>("sent");
    QTest::addColumn<double>("delivered");
    QTest::newRow("stock in lots") << 2 << 101 << 500.0 << 5.0;
    QTest::newRow("fund in lots") << 3 << 101 << 300.0 << 3.0;
    QTest::newRow("Shenzhen bond by 10") << 4 << 102 << 30.0 << 3.0;
    QTest::newRow("Shanghai bond as sent") << 4 << 101 << 30.0 << 30.0;
    QTest::newRow("index as sent") << 1 << 101 << 30.0 << 30.0;
}

void tst_QuoteDecoders::tradeQtyUnits()
{
    QFETCH(int, securityType);
    QFETCH(int, source);
    QFETCH(double, sent);
    QFETCH(double, delivered);
    mdc::SecurityRecord r = makeRecord(2, 2, securityType, source, "100000000");
    r.mutable_transactionrecord()->set_tradeqty(sent);
    // The price is sent along to show that only the quantity is scaled. The exec type stays at its
    // default of 0, so the record is not taken for a cancellation.
    r.mutable_transactionrecord()->set_tradeprice(3.25);
    RecordingQuoteSpi spi;
    quotelink::decodeRecordPush(push(r), &spi);
    QCOMPARE(spi.ticks.size(), std::size_t(1));
    QCOMPARE(+spi.ticks[0].transaction.TradeQty, delivered);
    QCOMPARE(+spi.ticks[0].transaction.TradePrice, 3.25);
    QCOMPARE(+spi.ticks[0].header.SecurityIDSource, source);
}

void tst_QuoteDecoders::everyMemberComesFromItsField_data()
{
    QTest::addColumn<int>("securityType");
    QTest::addColumn<int>("source");
    QTest::addColumn<double>("bondLevelDivisor");
    QTest::addColumn<double>("tradeDivisor");

    // Stock and fund blocks are always in lots of 100; the bond levels depend on the market only, the
    // trade quantity on the security type and the market.
    QTest::newRow("stock of 101") << 2 << 101 << 1.0 << 100.0;
    // The wire record carries stock, bond and fund blocks at once, whatever its security type.
    // Source 102 therefore scales the bond levels by 10 even in this fund record, while its trade
    // quantity uses the fund's 100.
    QTest::newRow("fund of 102: bond levels of 102 by 10") << 3 << 102 << 10.0 << 100.0;
    QTest::newRow("bond of 102: levels and trade by 10") << 4 << 102 << 10.0 << 10.0;
    QTest::newRow("bond of 101: as sent") << 4 << 101 << 1.0 << 1.0;
    QTest::newRow("bond of 103: as sent") << 4 << 103 << 1.0 << 1.0;
    QTest::newRow("index of 102: trade as sent") << 1 << 102 << 10.0 << 1.0;
}

void tst_QuoteDecoders::everyMemberComesFromItsField()
{
    QFETCH(int, securityType);
    QFETCH(int, source);
    QFETCH(double, bondLevelDivisor);
    QFETCH(double, tradeDivisor);

    mdc::SecurityRecord w;
    setDistinct(w, 1);
    // setDistinct skips enums, so the five enum fields are set by hand. Left at their defaults,
    // they could not show whether they had been copied.
    w.set_recordtype(mdc::Snapshot);
    w.set_datalevel(mdc::LevelTwoPlus);
    w.set_datasource(mdc::XSHELevelTwo);
    w.set_securitytype(static_cast<mdc::ESecurityType>(securityType));
    w.set_securityidsource(static_cast<mdc::ESecurityIDSource>(source));
    // The keys are 40 and 41 with the values true and false, so swapped entries or a value that is
    // the same for both show up.
    for (int i = 0; i < 2; ++i) {
        auto *sw = w.add_securityswitch();
        sw->set_key(40 + i);
        sw->set_value(i == 0);
    }
    // Each block has a salt of its own, from 2 to 7, so a member filled from the same-named field
    // of another block gets a different number. All blocks are present regardless of the security
    // type.
    fillWireLevels(w.mutable_stockrecord(), 2);
    fillWireLevels(w.mutable_bondrecord(), 3);
    fillWireLevels(w.mutable_fundrecord(), 4);
    setDistinct(*w.mutable_indexrecord(), 5);
    setDistinct(*w.mutable_transactionrecord(), 6);
    setDistinct(*w.mutable_commissionrecord(), 7);

    QStringList want;
    QStringList got;
    // A null pointer means that the record under test lacks that part. The snapshot has only the
    // index, the tick only the trade and commission, and the query record all three.
    const auto compareRest = [&](const IndexQuoteFields *index, const TransactionFields *trade,
                                 const CommissionFields *commission) {
        if (index) {
            const IndexQuoteFields &x = *index;
            const Numbers n { NUMBER(x, TotalValueTrade), NUMBER(x, LowPx), NUMBER(x, LastPx), NUMBER(x, ClosePx),
                NUMBER(x, OpenPx), NUMBER(x, PreClosePx), NUMBER(x, HighPx) };
            got << held(QStringLiteral("index"), n);
            want << expected(QStringLiteral("index"), w.indexrecord(), n);
        }
        if (trade) {
            const TransactionFields &t = *trade;
            const Numbers n { NUMBER(t, ExecType), NUMBER(t, TradeChannel), NUMBER(t, TradeMoney),
                NUMBER(t, BidApplSeqNum), NUMBER(t, TradeBSFlag), NUMBER(t, OfferApplSeqNum), NUMBER(t, TradeQty),
                NUMBER(t, TradePrice), NUMBER(t, ApplSeqNum) };
            got << held(QStringLiteral("transaction"), n);
            want << expected(QStringLiteral("transaction"), w.transactionrecord(), n, { { "TradeQty", tradeDivisor } });
        }
        if (commission) {
            const CommissionFields &c = *commission;
            const Numbers n { NUMBER(c, Price), NUMBER(c, OrderQty), NUMBER(c, ApplSeqNum) };
            const Texts t { TEXT(c, Side), TEXT(c, OrdType) };
            got << held(QStringLiteral("commission"), n, t);
            want << expected(QStringLiteral("commission"), w.commissionrecord(), n, {}, t);
        }
    };

    // The snapshot: header, the three level blocks and the index.
    SSnapshotRecord snapshot {};
    // The fill function is called directly because the wire record's MDTime is text made from the
    // field name, which the time gate would drop on the push path.
    quotelink::fillSnapshot(w, snapshot);
    compareHeader(snapshot.header, w, got, want);
    compareBlock(QStringLiteral("stock"), snapshot.stock, w.stockrecord(), 100.0, 100.0, got, want);
    compareBlock(QStringLiteral("bond"), snapshot.bond, w.bondrecord(), 1.0, bondLevelDivisor, got, want);
    compareBlock(QStringLiteral("fund"), snapshot.fund, w.fundrecord(), 100.0, 100.0, got, want);
    compareRest(&snapshot.index, nullptr, nullptr);
    QCOMPARE(got, want);

    // The tick: its type, header, transaction and commission.
    got.clear();
    want.clear();
    w.set_recordtype(mdc::Transaction);
    SOnebyoneRecord tick {};
    quotelink::fillOnebyone(w, tick);
    QCOMPARE(+tick.RecordType, 2);
    compareHeader(tick.header, w, got, want);
    compareRest(nullptr, &tick.transaction, &tick.commission);
    QCOMPARE(got, want);

    // The records-query record: all of it, flat.
    got.clear();
    want.clear();
    // A commission by type, yet the query record must still hold the level blocks and the index.
    // Nothing is left out according to the record type, unlike a snapshot or tick, which carries
    // only its own parts.
    w.set_recordtype(mdc::Commission);
    SMDSecurityRecord query {};
    quotelink::fillQueryRecord(w, query);
    QCOMPARE(+query.RecordType, 3);
    compareHeader(query, w, got, want);
    compareBlock(QStringLiteral("stock"), query.stock, w.stockrecord(), 100.0, 100.0, got, want);
    compareBlock(QStringLiteral("bond"), query.bond, w.bondrecord(), 1.0, bondLevelDivisor, got, want);
    compareBlock(QStringLiteral("fund"), query.fund, w.fundrecord(), 100.0, 100.0, got, want);
    compareRest(&query.index, &query.transaction, &query.commission);
    QCOMPARE(got, want);
}

void tst_QuoteDecoders::everyReplyMemberComesFromItsField()
{
    RecordingQuoteSpi spi;
    QStringList got;
    QStringList want;
    // The reply structs hold the common result's fields directly, while the wire keeps them in a
    // nested message. The lambda takes the reply itself but the nested wire message, and it is
    // generic so that it serves the different reply types.
    const auto commonResult = [&](const auto &r, const pb::Message &wire) {
        const Numbers n { NUMBER(r, ret_value) };
        const Texts t { TEXT(r, user_id), TEXT(r, err_message) };
        got << held(QStringLiteral("result"), n, t);
        want << expected(QStringLiteral("result"), wire, n, {}, t);
    };
    const auto issue = [&](const QString &where, const QCIssue &i, const pb::Message &wire) {
        const Numbers n { NUMBER(i, Price) };
        const Texts t { TEXT(i, SecurityID), TEXT(i, SecurityIDSource), TEXT(i, Symbol), TEXT(i, KPMRSecurityID),
            TEXT(i, MDDate) };
        got << held(where, n, t);
        want << expected(where, wire, n, {}, t);
    };

    MDMessage login;
    login.set_messagetype(model::MDLoginReplyMsg);
    setDistinct(*login.mutable_mdloginreply(), 1);
    // The nested result needs its own call, because setDistinct does not go into nested messages.
    // A different salt makes a mix-up between outer and inner fields visible.
    setDistinct(*login.mutable_mdloginreply()->mutable_result(), 2);
    quotelink::decodeMessage(login, &spi);
    // The size is checked before the first element is read, since QCOMPARE leaves the test on
    // failure. One recorder serves all messages here, so this also shows that the reply reached
    // its own callback once.
    QCOMPARE(spi.logins.size(), std::size_t(1));
    const SMDLoginReply &l = spi.logins[0];
    got << held(QStringLiteral("login"), { NUMBER(l, login_status) }, { TEXT(l, sys_date) });
    want << expected(
        QStringLiteral("login"), login.mdloginreply(), { NUMBER(l, login_status) }, {}, { TEXT(l, sys_date) });
    commonResult(l, login.mdloginreply().result());

    MDMessage sub;
    sub.set_messagetype(model::MDSubscribeReplyMsg);
    setDistinct(*sub.mutable_mdsubscribereply(), 3);
    setDistinct(*sub.mutable_mdsubscribereply()->mutable_result(), 4);
    quotelink::decodeMessage(sub, &spi);
    QCOMPARE(spi.subReplies.size(), std::size_t(1));
    const SMDSubscribeReply &r = spi.subReplies[0];
    got << held(QStringLiteral("subscribe"), {}, { TEXT(r, sys_date) });
    want << expected(QStringLiteral("subscribe"), sub.mdsubscribereply(), {}, {}, { TEXT(r, sys_date) });
    commonResult(r, sub.mdsubscribereply().result());

    MDMessage one;
    one.set_messagetype(model::QueryIssueConstantReplyMsg);
    auto *oneReply = one.mutable_queryissueconstantreply();
    // Three levels of nesting, three salts: the common result, the issue reply and the issue
    // inside it.
    setDistinct(*oneReply->mutable_commonresult(), 5);
    setDistinct(*oneReply->mutable_issuereply(), 6);
    setDistinct(*oneReply->mutable_issuereply()->mutable_issue(), 7);
    quotelink::decodeMessage(one, &spi);
    QCOMPARE(spi.issueReplies.size(), std::size_t(1));
    const QCQueryIssueConstantReply &o = spi.issueReplies[0];
    commonResult(o, oneReply->commonresult());
    got << held(QStringLiteral("issueReply"), { NUMBER(o, replyCode) }, { TEXT(o, errMsg) });
    want << expected(
        QStringLiteral("issueReply"), oneReply->issuereply(), { NUMBER(o, replyCode) }, {}, { TEXT(o, errMsg) });
    issue(QStringLiteral("issue"), o.issue, oneReply->issuereply().issue());

    MDMessage many;
    many.set_messagetype(model::QueryIssueConstantsReplyMsg);
    auto *manyReply = many.mutable_queryissueconstantsreply();
    setDistinct(*manyReply->mutable_commonresult(), 8);
    setDistinct(*manyReply->mutable_issuesreply(), 9);
    setDistinct(*manyReply->mutable_issuesreply()->add_issue(), 10);
    setDistinct(*manyReply->mutable_issuesreply()->add_issue(), 11);
    quotelink::decodeMessage(many, &spi);
    QCOMPARE(spi.issuesReplies.size(), std::size_t(1));
    const IssuesCopy &m = spi.issuesReplies[0];
    // The count is checked first, because the loop below runs only over the items that were copied
    // and would otherwise pass with none.
    QCOMPARE(m.count, 2);
    got << held(QStringLiteral("issuesReply"), { NUMBER(m, replyCode) });
    want << expected(QStringLiteral("issuesReply"), manyReply->issuesreply(), { NUMBER(m, replyCode) });
    for (int i = 0; i < int(m.items.size()); ++i)
        issue(QStringLiteral("issues[%1]").arg(i), m.items[std::size_t(i)], manyReply->issuesreply().issue(i));

    MDMessage qztSub;
    qztSub.set_messagetype(model::MDQZTSubscribeReplyMsg);
    setDistinct(*qztSub.mutable_mdqztsubscribereply()->mutable_result(), 12);
    quotelink::decodeMessage(qztSub, &spi);
    QCOMPARE(spi.qztReplies.size(), std::size_t(1));
    commonResult(spi.qztReplies[0], qztSub.mdqztsubscribereply().result());

    MDMessage qzt;
    qzt.set_messagetype(model::QZTSubscribeDataReplyMsg);
    auto *wire = qzt.mutable_qztsubscribedatareply()->mutable_qztsecurityrecord();
    setDistinct(*wire, 13);
    // The market code is an enum and therefore skipped by setDistinct. The decoded member holds
    // the number of the enum value, 102 for XSHE.
    wire->set_marketcode(model::XSHE);
    quotelink::decodeMessage(qzt, &spi);
    QCOMPARE(spi.qztRecords.size(), std::size_t(1));
    const QCMDQZTSecurityRecord &q = spi.qztRecords[0].record;
    const Numbers n { NUMBER(q, marketCode), NUMBER(q, increase), NUMBER(q, rateOfIncrease), NUMBER(q, lastPx),
        NUMBER(q, quoteChange), NUMBER(q, buyPrice), NUMBER(q, sellPrice), NUMBER(q, turnoverRate), NUMBER(q, peRatio),
        NUMBER(q, pbRatio) };
    const Texts t { TEXT(q, industrySector), TEXT(q, securityCode), TEXT(q, securityName), TEXT(q, dailylimitTime),
        TEXT(q, MDTime) };
    got << held(QStringLiteral("qzt"), n, t);
    want << expected(QStringLiteral("qzt"), *wire, n, {}, t);

    // One comparison for all replies. The line prefixes, such as login or issues[1], tell which
    // message a difference belongs to.
    QCOMPARE(got, want);
}

void tst_QuoteDecoders::snapshotWithoutStockBlockIsZero()
{
    // A stock record without its stock block is still delivered. The receiver gets a full snapshot
    // with a filled header, empty level lists and zero prices, so it cannot treat zero as a real
    // price.
    mdc::SecurityRecord r = makeRecord(1, 2, 2, 101, "093000000");
    RecordingQuoteSpi spi;
    quotelink::decodeRecordPush(push(r), &spi);
    QCOMPARE(spi.snapshots.size(), std::size_t(1));
    const SStockRecord &stock = spi.snapshots[0].stock;
    QVERIFY(stock.BuyEntry.isEmpty());
    QVERIFY(stock.SellEntry.isEmpty());
    QCOMPARE(+stock.LastPx, 0.0);
    QCOMPARE(+stock.TotalVolumeTrade, 0.0);
    QCOMPARE(QByteArray(spi.snapshots[0].header.SecurityID), QByteArray("600000"));
}

void tst_QuoteDecoders::textIsCutOnCharacterBoundaries_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("kept");

    const QByteArray hundred(100, 'e');
    QTest::newRow("100 ASCII characters keep 63") << hundred << hundred.left(63);
    QTest::newRow("63 ASCII characters are kept whole") << hundred.left(63) << hundred.left(63);
    QTest::newRow("empty stays empty") << QByteArray() << QByteArray();
    // "a" + 3-byte characters: byte 63 would fall inside the 21st character, which is left out.
    const QByteArray chinese = QByteArray("a") + QString(40, QChar(0x884c)).toUtf8();
    // One byte plus 20 characters of three bytes makes 61; a 21st would bring it to 64, past the
    // 63 allowed. Up to two bytes of room therefore stay unused.
    QTest::newRow("three-byte characters are never split") << chinese << chinese.left(61);
    const QByteArray pairs = QByteArray("ab") + QString(40, QChar(0xe9)).toUtf8();
    // Two bytes plus 30 characters of two bytes makes 62, and one more would give 64. The two
    // ASCII bytes in front make the running length even, so the odd limit of 63 falls inside a
    // character.
    QTest::newRow("two-byte characters are never split") << pairs << pairs.left(62);
}

void tst_QuoteDecoders::textIsCutOnCharacterBoundaries()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, kept);
    const std::string text(value.constData(), static_cast<std::size_t>(value.size()));

    // The same value is sent through the login reply, the snapshot header and the commission, so
    // the cutting rule is checked on several paths.
    MDMessage login;
    login.set_messagetype(model::MDLoginReplyMsg);
    login.mutable_mdloginreply()->mutable_result()->set_err_message(text);
    login.mutable_mdloginreply()->set_sys_date(text);
    RecordingQuoteSpi spi;
    quotelink::decodeLoginReply(login, &spi);
    QCOMPARE(spi.logins.size(), std::size_t(1));
    QCOMPARE(QByteArray(spi.logins[0].err_message), kept);
    QCOMPARE(QByteArray(spi.logins[0].sys_date), kept);

    mdc::SecurityRecord r = makeRecord(1, 2, 2, 101, "093000000");
    r.set_symbol(text);
    r.set_tradingphasecode(text);
    r.mutable_commissionrecord()->set_side(text);
    SSnapshotRecord s {};
    quotelink::fillSnapshot(r, s);
    QCOMPARE(QByteArray(s.header.Symbol), kept);
    // The phase code has room for 3 bytes only.
    QVERIFY(std::strlen(s.header.TradingPhaseCode) <= 3);
    // Decoding replaces a broken UTF-8 sequence with the replacement character, so encoding again
    // gives the same bytes only if no character was split. With the Chinese row, the first such
    // character would end at byte 4, so only the letter a fits.
    QVERIFY(QString::fromUtf8(s.header.TradingPhaseCode).toUtf8() == QByteArray(s.header.TradingPhaseCode));
    SOnebyoneRecord o {};
    r.set_recordtype(mdc::Commission);
    quotelink::fillOnebyone(r, o);
    QCOMPARE(QByteArray(o.commission.Side), kept);
}

void tst_QuoteDecoders::recordsQueryReplyCopiesEveryRecord()
{
    MDMessage m;
    m.set_messagetype(model::MDRecordsQueryReplyMsg);
    auto *reply = m.mutable_mdrecordsqueryreply();
    reply->mutable_result()->set_ret_value(1);
    reply->mutable_result()->set_user_id("u1");
    reply->mutable_result()->set_err_message(std::string(80, 'x'));
    // No time, level or type filter on query records.
    mdc::SecurityRecord stock = makeRecord(1, 1, 2, 101, "070000000");
    addLevels(stock.mutable_stockrecord(), 1200, 300);
    auto *sw = stock.add_securityswitch();
    sw->set_key(7);
    sw->set_value(true);
    *reply->add_record() = stock;
    // Record type 4, level 0 and an empty time are likewise no reason to drop a queried record.
    // The unit rules still apply: 600 becomes 6 at the level and a trade quantity of 300 becomes
    // 3.
    mdc::SecurityRecord fund = makeRecord(4, 0, 3, 102, "");
    addLevels(fund.mutable_fundrecord(), 600, 100);
    fund.mutable_transactionrecord()->set_tradeqty(300);
    *reply->add_record() = fund;

    RecordingQuoteSpi spi;
    quotelink::decodeMessage(m, &spi);
    QCOMPARE(spi.queryReplies.size(), std::size_t(1));
    const SMDRecordsQueryReply &r = spi.queryReplies[0];
    QCOMPARE(r.records.size(), 2);
    QCOMPARE(+r.ret_value, 1u);
    QCOMPARE(QByteArray(r.user_id), QByteArray("u1"));
    // 80 characters were sent and 63 are kept, the same limit as for the other texts.
    QCOMPARE(int(std::strlen(r.err_message)), 63);
    QCOMPARE(+r.records[0].SecurityType, 2);
    QCOMPARE(+r.records[0].stock.BuyEntry[0].OrderQty, 12.0);
    QCOMPARE(r.records[0].SecuritySwitch.size(), 1);
    QCOMPARE(+r.records[0].SecuritySwitch[0].Key, 7);
    QVERIFY(r.records[0].SecuritySwitch[0].Value);
    QCOMPARE(QByteArray(r.records[0].MDTime), QByteArray("070000000"));
    QCOMPARE(+r.records[1].RecordType, 4);
    QCOMPARE(+r.records[1].fund.BuyEntry[0].OrderQty, 6.0);
    QCOMPARE(+r.records[1].transaction.TradeQty, 3.0);
    QCOMPARE(+r.records[1].SecurityIDSource, 102);
}

void tst_QuoteDecoders::recordsQueryReplyWithoutRecords()
{
    MDMessage m;
    m.set_messagetype(model::MDRecordsQueryReplyMsg);
    // Calling the mutable accessor is enough to make the reply present but empty. The callback
    // must still come, because the receiver has no other sign that the query is finished; the list
    // then has count 0 and a null pointer.
    m.mutable_mdrecordsqueryreply();
    RecordingQuoteSpi spi;
    quotelink::decodeMessage(m, &spi);
    QCOMPARE(spi.queryReplies.size(), std::size_t(1));
    QCOMPARE(+spi.queryReplies[0].records.count, 0);
    QVERIFY(!spi.queryReplies[0].records.items);
}

void tst_QuoteDecoders::issueConstantsReply_data()
{
    QTest::addColumn<int>("issues");
    // The row with no issues makes sure that the callback and the reply code still arrive when
    // there is nothing to list.
    QTest::newRow("three issues") << 3;
    QTest::newRow("no issues") << 0;
}

void tst_QuoteDecoders::issueConstantsReply()
{
    QFETCH(int, issues);
    MDMessage m;
    m.set_messagetype(model::QueryIssueConstantsReplyMsg);
    auto *reply = m.mutable_queryissueconstantsreply()->mutable_issuesreply();
    reply->set_replycode(5);
    // Ids and prices change with the index, 600000 with 1.5 and 600001 with 2.5, so a decoder that
    // repeated or reordered items would fail. The 70-character symbol must be cut to 63 in the
    // list items too.
    for (int i = 0; i < issues; ++i) {
        auto *issue = reply->add_issue();
        issue->set_securityid(std::to_string(600000 + i));
        issue->set_securityidsource("101");
        issue->set_symbol(std::string(70, 's'));
        issue->set_price(1.5 + i);
    }
    RecordingQuoteSpi spi;
    quotelink::decodeMessage(m, &spi);
    QCOMPARE(spi.issuesReplies.size(), std::size_t(1));
    const IssuesCopy &copy = spi.issuesReplies[0];
    QCOMPARE(+copy.count, issues);
    QCOMPARE(+copy.replyCode, 5);
    QCOMPARE(int(copy.items.size()), issues);
    for (int i = 0; i < issues; ++i) {
        QCOMPARE(QByteArray(copy.items[i].SecurityID), QByteArray::number(600000 + i));
        QCOMPARE(int(std::strlen(copy.items[i].Symbol)), 63);
        QCOMPARE(+copy.items[i].Price, 1.5 + i);
    }
}

void tst_QuoteDecoders::issueConstantAndQztRecords()
{
    RecordingQuoteSpi spi;
    MDMessage issue;
    issue.set_messagetype(model::QueryIssueConstantReplyMsg);
    auto *ir = issue.mutable_queryissueconstantreply();
    ir->mutable_commonresult()->set_ret_value(1);
    // The negative code shows that the sign survives. It is kept apart from the common result's
    // ret_value, which is 1 here.
    ir->mutable_issuereply()->set_replycode(-3);
    ir->mutable_issuereply()->set_errmsg("not found");
    ir->mutable_issuereply()->mutable_issue()->set_kpmrsecurityid("600000.SH");
    quotelink::decodeMessage(issue, &spi);
    QCOMPARE(spi.issueReplies.size(), std::size_t(1));
    QCOMPARE(+spi.issueReplies[0].replyCode, -3);
    QCOMPARE(QByteArray(spi.issueReplies[0].errMsg), QByteArray("not found"));
    QCOMPARE(QByteArray(spi.issueReplies[0].issue.KPMRSecurityID), QByteArray("600000.SH"));

    MDMessage data;
    data.set_messagetype(model::QZTSubscribeDataReplyMsg);
    auto *q = data.mutable_qztsubscribedatareply()->mutable_qztsecurityrecord();
    q->set_securitycode("300750");
    q->set_marketcode(model::XSHE);
    q->set_lastpx(210.5);
    q->set_mdtime("093000000");
    quotelink::decodeMessage(data, &spi);
    QCOMPARE(spi.qztRecords.size(), std::size_t(1));
    QCOMPARE(QByteArray(spi.qztRecords[0].record.securityCode), QByteArray("300750"));
    // The enum arrives as its number, the same 102 used as a security source elsewhere in these
    // tests.
    QCOMPARE(+spi.qztRecords[0].record.marketCode, 102);
    QCOMPARE(+spi.qztRecords[0].record.lastPx, 210.5);

    MDMessage sub;
    sub.set_messagetype(model::MDQZTSubscribeReplyMsg);
    sub.mutable_mdqztsubscribereply()->mutable_result()->set_ret_value(9);
    quotelink::decodeMessage(sub, &spi);
    QCOMPARE(spi.qztReplies.size(), std::size_t(1));
    QCOMPARE(+spi.qztReplies[0].ret_value, 9u);
}

void tst_QuoteDecoders::heartbeatReachesNoCallback()
{
    MDMessage hb;
    hb.set_messagetype(model::MDHeartbeatMsg);
    hb.mutable_mdheartbeat()->mutable_param()->set_user_id("x");
    RecordingQuoteSpi spi;
    quotelink::decodeMessage(hb, &spi);
    QVERIFY(spi.logins.empty() && spi.subReplies.empty() && spi.snapshots.empty() && spi.notices.empty());
    // The heartbeat has a decoder although it triggers no callback, so hasDecoder says only that a
    // type is known, not that the receiver will hear of it. Request types and the task reply have
    // none.
    QVERIFY(quotelink::hasDecoder(model::MDHeartbeatMsg));
    QVERIFY(!quotelink::hasDecoder(model::MDSubscribeReqMsg));
    QVERIFY(!quotelink::hasDecoder(model::MDQueryTaskReplyMsg));
}

void tst_QuoteDecoders::decodersWithoutSpiDoNotCrash()
{
    // Both messages would be delivered if there were a receiver: the snapshot passes time, level
    // and type, and the reply holds an issue. There is nothing to compare; the test passes if the
    // calls return.
    mdc::SecurityRecord r = makeRecord(1, 2, 2, 101, "093000000");
    addLevels(r.mutable_stockrecord(), 100, 100);
    quotelink::decodeMessage(push(r), nullptr);
    MDMessage m;
    m.set_messagetype(model::QueryIssueConstantsReplyMsg);
    m.mutable_queryissueconstantsreply()->mutable_issuesreply()->add_issue();
    quotelink::decodeMessage(m, nullptr);
}

using MessageMaker = std::function<MDMessage()>;
// Qt Test keeps column values in QVariant-like storage, so a type of its own must be registered
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(MessageMaker)

// Limits here: 4 items a list, and 64 KiB of records unless the row says otherwise. A records reply past them reaches
// its callback with no records and the refusal; a push past them is dropped; the row below each limit passes.
void tst_QuoteDecoders::repliesPastTheLimitsAreRefused_data()
{
    QTest::addColumn<MessageMaker>("make");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<quint64>("maxBytes");
    const quint64 kBytes = 64 * 1024;

    auto records = [](int n, int levels) {
        // The values are captured by copy because the message is built only when the test slot
        // calls the maker, after this function has returned.
        return MessageMaker([n, levels] {
            MDMessage m;
            m.set_messagetype(model::MDRecordsQueryReplyMsg);
            // Result code 1 and a user id are set so that the test can see what a refusal replaces
            // and what it keeps: the code goes back to 0 while the user id stays.
            m.mutable_mdrecordsqueryreply()->mutable_result()->set_ret_value(1);
            m.mutable_mdrecordsqueryreply()->mutable_result()->set_user_id("u-1");
            for (int i = 0; i < n; ++i) {
                mdc::SecurityRecord *r = m.mutable_mdrecordsqueryreply()->add_record();
                for (int j = 0; j < levels; ++j)
                    r->mutable_stockrecord()->add_buyentry();
            }
            return m;
        });
    };
    QTest::newRow("records query of 4 records") << records(4, 0) << false << kBytes;
    // Empty records and levels take almost no room in the message but a full struct each once
    // decoded, so the limits must count items and not the size of the message.
    QTest::newRow("records query of 5 empty records") << records(5, 0) << true << kBytes;
    QTest::newRow("records query with 5 empty levels in a record") << records(1, 5) << true << kBytes;
    // Each list has exactly 4 items and so stays within the item limit. The byte limit is set one
    // below the size of 4 records and 16 buy entries together, so the bytes alone cause the
    // refusal.
    QTest::newRow("records query of 4 records of 4 levels past the bytes")
        << records(4, 4) << true << quint64(4 * sizeof(SMDSecurityRecord) + 16 * sizeof(SBuyEntry) - 1);

    auto issues = [](int n) {
        return MessageMaker([n] {
            MDMessage m;
            m.set_messagetype(model::QueryIssueConstantsReplyMsg);
            m.mutable_queryissueconstantsreply()->mutable_commonresult()->set_ret_value(1);
            m.mutable_queryissueconstantsreply()->mutable_commonresult()->set_user_id("u-1");
            for (int i = 0; i < n; ++i)
                m.mutable_queryissueconstantsreply()->mutable_issuesreply()->add_issue();
            return m;
        });
    };
    QTest::newRow("issue constants of 4 issues") << issues(4) << false << kBytes;
    QTest::newRow("issue constants of 5 empty issues") << issues(5) << true << kBytes;

    auto snapshot = [](int levels, int details) {
        return MessageMaker([levels, details] {
            // Valid time, level and type, so a missing snapshot can only come from the limits. The
            // ask side is used here, while the records rows use the bid side.
            mdc::SecurityRecord r = makeRecord(1, 2, 2, 101, "093000000");
            for (int j = 0; j < levels; ++j) {
                auto *level = r.mutable_stockrecord()->add_sellentry();
                for (int k = 0; k < details; ++k)
                    level->add_sell1orderdetail(1.0);
            }
            return push(r);
        });
    };
    QTest::newRow("snapshot push of 4 levels of 4 orders") << snapshot(4, 4) << false << kBytes;
    QTest::newRow("snapshot push of 5 empty levels") << snapshot(5, 0) << true << kBytes;
    // A single level but 5 orders in it: the item limit also holds for the innermost lists.
    QTest::newRow("snapshot push with 5 orders at a level") << snapshot(1, 5) << true << kBytes;
}

void tst_QuoteDecoders::repliesPastTheLimitsAreRefused()
{
    QFETCH(MessageMaker, make);
    QFETCH(bool, refused);
    QFETCH(quint64, maxBytes);
    vex::ReplyLimits limits;
    limits.maxListItems = 4;
    limits.maxRecordBytes = maxBytes;
    const MDMessage message = make();
    // Must be set up before decoding. Qt Test then hides the expected warning and also fails the
    // test if it never appears, so the log line is checked as part of the refusal.
    if (refused)
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[quotelink\\] reply %1 refused: ").arg(int(message.messagetype()))));
    RecordingQuoteSpi spi;
    quotelink::decodeMessage(message, &spi, limits);
    switch (message.messagetype()) {
    case model::MDRecordsQueryReplyMsg: {
        // Size 1 holds for both outcomes: a refused query is still answered, so the caller is not
        // left waiting. The refusal shows in the empty list, the code 0 and the fixed error text.
        QCOMPARE(spi.queryReplies.size(), std::size_t(1));
        const SMDRecordsQueryReply &r = spi.queryReplies[0];
        QCOMPARE(r.records.isEmpty(), refused);
        QCOMPARE(+r.ret_value, refused ? 0u : 1u);
        QCOMPARE(QByteArray(r.user_id), QByteArray("u-1"));
        QCOMPARE(QByteArray(r.err_message), refused ? QByteArray(vex::kReplyRefusedText) : QByteArray());
        break;
    }
    case model::QueryIssueConstantsReplyMsg: {
        QCOMPARE(spi.issuesReplies.size(), std::size_t(1));
        // Refused issue lists carry the refusal in replyCode. In the accepted row that field was
        // never set on the wire and is therefore 0.
        QCOMPARE(spi.issuesReplies[0].count, refused ? 0 : 4);
        QCOMPARE(spi.issuesReplies[0].replyCode, refused ? vex::kReplyRefusedCode : 0);
        break;
    }
    // Pushes have no one waiting for an answer, so a refused one leaves no trace with the receiver
    // beyond the missing snapshot.
    default:
        QCOMPARE(spi.snapshots.size(), std::size_t(refused ? 0 : 1));
        break;
    }
}

// Creates a QCoreApplication, so no display is needed. The moc include after it supplies the
// meta-object code for the Q_OBJECT class, which is defined in a source file and not in a header;
// without it the program does not link.
QTEST_GUILESS_MAIN(tst_QuoteDecoders)
#include "tst_quotedecoders.moc"
