/*
 * Checks how vex::TerminalInfo gathers its values and joins them into one text. The format() rows
 * pass every value in, so only the cutting and joining is tested; the other tests let an object
 * read a fake transport, a JSON file in the current directory, an IP lookup callback or a fake
 * machine. Expected texts and sizes come from the paired _data functions, one run for each row.
 * Several tests depend on call order, because the object keeps what it has read until its source
 * is replaced.
 */
#include "FakeSystemInfo.h"
#include "TerminalInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstring>

using vex::TerminalInfo;
// Needed for Style to travel in a QVariant, which is how addColumn and QFETCH carry it; the macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(TerminalInfo::Style)

namespace {

// Records the thread that asks for the processor, the first of the slow values.
class ThreadRecordingSystemInfo : public vex::FakeSystemInfo
{
public:
    // Mutable because cpuId() is const. The pointer is only compared, never followed, so it may
    // outlive the thread it names.
    mutable QThread *cpuThread = nullptr;
    QString cpuId() const override
    {
        cpuThread = QThread::currentThread();
        return FakeSystemInfo::cpuId();
    }
};

// A transport as the clients see it: copies min(size, 240) bytes of its MAC list, as the real one does.
struct FakeTransport
{
    QByteArray macs;
    QByteArray local;
    quint16 port = 0;
    int macSize = 0;
    // The smallest of the three lengths wins: with a 93-byte list, a size of 65 copies 65 bytes
    // and a size of 64 copies 64. No terminating zero is added, so a full buffer has none.
    int GetAllMacs(char *out, int size)
    {
        macSize = size;
        std::memcpy(out, macs.constData(), std::min<int>({ size, 240, int(macs.size()) }));
        return macs.isEmpty() ? 0 : 1;
    }
    // Hands back the port but not the length of the address, and writes no terminating zero; the
    // reader finds the end only if the rest of its buffer was zero before the call.
    unsigned short GetLocalAddress(char *out)
    {
        std::memcpy(out, local.constData(), local.size());
        return port;
    }
};

} // namespace

class tst_TerminalInfo : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreCutByStyle_data()
    {
        QTest::addColumn<TerminalInfo::Style>("style");
        QTest::addColumn<QString>("expected");
        // Each field keeps its tail: the 21-character address keeps 15, the 73 MAC characters keep
        // 64 (61 M and END), the 33-character host name keeps 20 and the 13-character volume keeps
        // 10. The site code passed in, AB12, is not used; HKb0 appears instead.
        QTest::newRow("quote keeps the last characters")
            << TerminalInfo::Style::Quote
            << QStringLiteral("#HKb0PC;IIP=:db8::1234:5678;IPORT=50123;MAC=") + QString(61, QLatin1Char('M'))
                + QStringLiteral("END;LIP=192.168.100.200;HD=NA;PCN=ost-name-of-the-desk;CPU=23456789ABCDEFGHIJKL;"
                                 "PI=未找到系统盘信息;VOL=EL12345678@HalvaneKal");
        // Same limits as above, counted from the front: the 17-character local address ends at
        // "100.2", and END falls off the MAC list. Here the AB12 passed in does appear.
        QTest::newRow("trade keeps the first characters and its site code")
            << TerminalInfo::Style::Trade
            << QStringLiteral("#AB12PC;IIP=xx2001:db8::123;IPORT=50123;MAC=") + QString(64, QLatin1Char('M'))
                + QStringLiteral(";LIP=ab192.168.100.2;HD=NA;PCN=a-very-long-host-nam;CPU=0123456789ABCDEFGHIJ;"
                                 "PI=未找到系统盘信息;VOL=LABEL12345@HalvaneKal");
    }
    void fieldsAreCutByStyle()
    {
        QFETCH(TerminalInfo::Style, style);
        QFETCH(QString, expected);
        TerminalInfo::Connection connection;
        connection.localPort = 50123;
        connection.macs = QString(70, QLatin1Char('M')) + QStringLiteral("END");
        connection.localIp = QStringLiteral("ab192.168.100.200");
        // Nothing is given for the HD field, which both styles write as NA rather than leaving it
        // empty.
        TerminalInfo::Machine machine;
        machine.hostName = QStringLiteral("a-very-long-host-name-of-the-desk");
        machine.cpuId = QStringLiteral("0123456789ABCDEFGHIJKL");
        machine.systemDisk = QStringLiteral("未找到系统盘信息");
        machine.volume = QStringLiteral("LABEL12345678");
        QCOMPARE(TerminalInfo::format(style, QStringLiteral("AB12"), QStringLiteral("xx2001:db8::1234:5678"),
                     connection, machine, QString()),
            expected);
    }

    void versionSuffixByStyle_data()
    {
        QTest::addColumn<TerminalInfo::Style>("style");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("ending");
        QTest::newRow("trade: first 10, upper case") << TerminalInfo::Style::Trade << QStringLiteral("v1.2.3-beta.45")
                                                     << QStringLiteral("@HalvaneKal;V1.2.3-BET");
        // The 19 characters of the version lose their first nine, so the cut falls inside "beta"
        // and leaves "eta.build7" before the change of case.
        QTest::newRow("quote: last 10, upper case")
            << TerminalInfo::Style::Quote << QStringLiteral("v2.0.15-beta.build7")
            << QStringLiteral("@HalvaneKal;ETA.BUILD7");
        // Shorter than ten characters, so it is taken whole.
        QTest::newRow("quote: a file without a version still gives v")
            << TerminalInfo::Style::Quote << QStringLiteral("v") << QStringLiteral("@HalvaneKal;V");
        // An empty version drops the separating semicolon too, not just the text after it.
        QTest::newRow("no version, no suffix")
            << TerminalInfo::Style::Trade << QString() << QStringLiteral("VOL=@HalvaneKal");
    }
    void versionSuffixByStyle()
    {
        QFETCH(TerminalInfo::Style, style);
        QFETCH(QString, version);
        QFETCH(QString, ending);
        const QString text = TerminalInfo::format(
            style, QStringLiteral("HKb0"), QString(), TerminalInfo::Connection(), TerminalInfo::Machine(), version);
        QVERIFY2(text.endsWith(ending), qPrintable(text));
    }

    void connectionAsTheTransportReportsIt_data()
    {
        QTest::addColumn<TerminalInfo::Style>("style");
        QTest::addColumn<QByteArray>("macs");
        QTest::addColumn<int>("macSize");
        QTest::addColumn<QString>("expected");
        // 13 + 80 = 93 bytes, longer than either buffer, so the buffer size decides what format()
        // gets to see.
        const QByteArray list = QByteArray("00155D01A2B3^") + QByteArray(80, 'A');
        QTest::newRow("trade: 65-byte buffer, first 64 kept")
            << TerminalInfo::Style::Trade << list << 65 << "MAC=" + QString::fromLatin1(list.left(64)) + ";";
        // The buffer cuts before the style does: keeping the last 64 of 64 bytes changes nothing,
        // so the result is the head of the list, not its tail.
        QTest::newRow("quote: 64-byte buffer, last 64 of it kept")
            << TerminalInfo::Style::Quote << list << 64 << "MAC=" + QString::fromLatin1(list.left(64)) + ";";
        QTest::newRow("unconnected: nothing reported")
            << TerminalInfo::Style::Trade << QByteArray() << 65 << QStringLiteral("IPORT=0;MAC=;LIP=;");
    }
    void connectionAsTheTransportReportsIt()
    {
        QFETCH(TerminalInfo::Style, style);
        QFETCH(QByteArray, macs);
        QFETCH(int, macSize);
        QFETCH(QString, expected);
        FakeTransport transport;
        transport.macs = macs;
        if (!macs.isEmpty()) {
            transport.local = "192.168.100.200";
            transport.port = 51234;
        }
        const TerminalInfo info(style);
        // FakeTransport has no base class, so readConnection has to work with a type that merely
        // offers these two calls.
        const TerminalInfo::Connection connection = info.readConnection(transport);
        // The buffer size is checked by itself because both connected rows end in the same MAC
        // text.
        QCOMPARE(transport.macSize, macSize);
        const QString text = TerminalInfo::format(
            style, QStringLiteral("HKb0"), QString(), connection, TerminalInfo::Machine(), QString());
        QVERIFY2(text.contains(expected), qPrintable(text));
        if (!macs.isEmpty())
            QVERIFY2(
                text.contains(QLatin1String("IPORT=51234;")) && text.contains(QLatin1String(";LIP=192.168.100.200;")),
                qPrintable(text));
    }

    void versionIsKeptOnceTheFileOpened()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString previous = QDir::currentPath();
        // The version file is looked up in the current directory, so the test moves into an empty
        // one where no such file exists yet.
        QVERIFY(QDir::setCurrent(dir.path()));
        TerminalInfo info(TerminalInfo::Style::Quote);
        const QString missing = info.clientVersion(); // not kept: the next call reads again
        QFile file(QStringLiteral("updateConfig.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"all":{"latest_version":"1.2.3"}})");
        file.close();
        const QString found = info.clientVersion();
        // With the file gone, the third call can return the version only from what the object
        // kept.
        QVERIFY(file.remove());
        const QString later = info.clientVersion();
        // The directory is restored before the three results are compared, since a failing
        // QCOMPARE returns from the test at once.
        QDir::setCurrent(previous);
        QCOMPARE(missing, QString());
        QCOMPARE(found, QStringLiteral("v1.2.3"));
        QCOMPARE(later, found);
    }

    void internetAddressIsKeptAndAFailureRemembered()
    {
        TerminalInfo info(TerminalInfo::Style::Trade);
        int asked = 0;
        QString answer;
        // Captures by reference, so later assignments to answer change what the next lookup
        // returns. An empty string stands for a failed lookup.
        info.setIpLookup([&](const QString &url) {
            ++asked;
            return url == QLatin1String("http://ip.test/") ? answer : QString();
        });
        QCOMPARE(info.internetAddress(), QString()); // no service: nothing asked
        QCOMPARE(asked, 0);

        // The flag decides the fate of an address already found: true forgets it and asks again,
        // false keeps it. A remembered failure is forgotten with false as well, as the steps below
        // show.
        info.setIpLookupUrl(QStringLiteral("http://ip.test/"), true);
        QCOMPARE(info.internetAddress(), QString());
        QCOMPARE(info.internetAddress(), QString());
        QCOMPARE(asked, 1); // the failure is remembered
        // The URL is the same as before; setting it again is enough to clear the failure.
        info.setIpLookupUrl(QStringLiteral("http://ip.test/"), false);
        QCOMPARE(info.internetAddress(), QString());
        QCOMPARE(asked, 2); // a new service forgets it
        // With a zero interval the failure just remembered expires at once; otherwise the next
        // call would return the empty result without asking.
        info.setIpLookupRetryInterval(std::chrono::milliseconds(0));
        answer = QStringLiteral("203.0.113.7");
        QCOMPARE(info.internetAddress(), answer);
        QCOMPARE(asked, 3); // asked again once the interval has passed

        // Differs from the address already held, so a lookup made too early would show in the
        // result as well as in the count.
        answer = QStringLiteral("198.51.100.1");
        info.setIpLookupUrl(QStringLiteral("http://ip.test/"), false);
        QCOMPARE(info.internetAddress(), QStringLiteral("203.0.113.7"));
        QCOMPARE(asked, 3); // a found address is kept
        info.setIpLookupUrl(QStringLiteral("http://ip.test/"), true);
        QCOMPARE(info.internetAddress(), answer);
        QCOMPARE(asked, 4);
    }

    void machineValuesAreReadOnceOffTheCallersThread()
    {
        auto first = std::make_shared<ThreadRecordingSystemInfo>();
        // Two processors on two lines: the line break and the spaces after it must shrink to one
        // space.
        first->cpu = QStringLiteral("BFEBFBFF000906EA\r\n  BFEBFBFF000906EA");
        first->label = QStringLiteral("Data");
        first->serial = 0x5A3C91E7;
        TerminalInfo info(TerminalInfo::Style::Trade);
        info.setSystemInfo(first);
        const TerminalInfo::Machine m = info.machine();
        // Taken between the two machine() calls; an unchanged count proves that the second was
        // answered from kept values.
        const int reads = first->reads.load();
        QCOMPARE(info.machine().cpuId, m.cpuId);
        QCOMPARE(first->reads.load(), reads);
        QVERIFY(first->cpuThread && first->cpuThread != QThread::currentThread());
        QCOMPARE(m.cpuId, QStringLiteral("BFEBFBFF000906EA BFEBFBFF000906EA"));
        QCOMPARE(m.systemDisk, QStringLiteral("C^NTFS^0G"));
        // Label and upper-case hex serial joined, 12 characters, so longer than the ten that
        // format() keeps.
        QCOMPARE(m.volume, QStringLiteral("Data5A3C91E7")); // cut by the style, not here

        auto second = std::make_shared<vex::FakeSystemInfo>();
        second->volumeValid = false;
        second->volumeQueryOk = false;
        // A new source must also discard the values kept from the first one, or the calls below
        // would still see its disk and volume.
        info.setSystemInfo(second);
        const TerminalInfo::Machine other = info.machine();
        QCOMPARE(other.systemDisk, QStringLiteral("未找到系统盘信息"));
        QCOMPARE(other.volume, QString());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_TerminalInfo)
#include "tst_terminalinfo.moc"
