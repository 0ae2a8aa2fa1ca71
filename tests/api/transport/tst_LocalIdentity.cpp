#include <LocalIdentity.h>

#include <QtTest>

using hvcom::InterfaceAddress;

Q_DECLARE_METATYPE(std::vector<hvcom::InterfaceAddress>)

namespace {

InterfaceAddress v4(const char *ip, unsigned char last, bool internal = false)
{
    InterfaceAddress entry;
    entry.ipv4 = ip;
    entry.internal = internal;
    entry.phys = { 0x00, 0x1a, 0x2b, 0xc3, 0xd4, last };
    return entry;
}

InterfaceAddress v6(unsigned char last)
{
    InterfaceAddress entry;
    entry.ipv6 = true;
    entry.phys = { 0x00, 0x1a, 0x2b, 0xc3, 0xd4, last };
    return entry;
}

QString digits(unsigned char last)
{
    return QStringLiteral("001A2BC3D4%1").arg(last, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class tst_LocalIdentity : public QObject
{
    Q_OBJECT

private slots:
    void identity_data();
    void identity();
    void listStopsBeforeTheFieldOverflows();
};

void tst_LocalIdentity::identity_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<std::vector<InterfaceAddress>>("entries");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("macList");

    QTest::newRow("only external interface carries the connection")
        << "192.168.1.20" << std::vector<InterfaceAddress> { v4("127.0.0.1", 1, true), v4("192.168.1.20", 0xab) }
        << digits(0xab) << digits(0xab);
    QTest::newRow("two interfaces listed A then B give B^A")
        << "10.0.0.5" << std::vector<InterfaceAddress> { v4("10.0.0.5", 0x0a), v4("172.16.0.9", 0x0b) } << digits(0x0a)
        << digits(0x0b) + "^" + digits(0x0a);
    QTest::newRow("loopback connection leaves the MAC empty")
        << "127.0.0.1" << std::vector<InterfaceAddress> { v4("127.0.0.1", 1, true), v4("192.168.1.20", 0x0c) }
        << QString() << digits(0x0c);
    QTest::newRow("IPv6 entries are skipped")
        << "10.0.0.5" << std::vector<InterfaceAddress> { v6(0x01), v4("10.0.0.5", 0x02), v6(0x03) } << digits(0x02)
        << digits(0x02);
    QTest::newRow("two IPv4 addresses on one interface list its MAC twice")
        << "10.0.0.5" << std::vector<InterfaceAddress> { v4("10.0.0.5", 0x0d), v4("10.0.0.6", 0x0d) } << digits(0x0d)
        << digits(0x0d) + "^" + digits(0x0d);
    QTest::newRow("no interfaces at all") << "10.0.0.5" << std::vector<InterfaceAddress> {} << QString() << QString();
}

void tst_LocalIdentity::identity()
{
    QFETCH(QString, local);
    QFETCH(std::vector<InterfaceAddress>, entries);
    QFETCH(QString, mac);
    QFETCH(QString, macList);

    const hvcom::LocalIdentity identity = hvcom::computeLocalIdentity(local.toStdString(), entries);
    QCOMPARE(QString::fromLatin1(identity.mac.data()), mac);
    QCOMPARE(QString::fromLatin1(identity.macList.data()), macList);
    // The fields stay zero-filled after the text, as the getters copy them raw.
    QCOMPARE(identity.mac.back(), '\0');
    QCOMPARE(identity.macList.back(), '\0');
}

void tst_LocalIdentity::listStopsBeforeTheFieldOverflows()
{
    std::vector<InterfaceAddress> entries;
    for (int i = 0; i < 21; ++i)
        entries.push_back(v4(qPrintable(QStringLiteral("10.0.0.%1").arg(i + 1)), static_cast<unsigned char>(i)));
    const hvcom::LocalIdentity identity = hvcom::computeLocalIdentity("10.0.0.1", entries);
    const QString list = QString::fromLatin1(identity.macList.data());
    QCOMPARE(list.size(), 233); // eighteen MACs and seventeen separators
    QVERIFY(list.startsWith(digits(20))); // walked from the last entry
    QVERIFY(list.endsWith(digits(3)));
    QCOMPARE(QString::fromLatin1(identity.mac.data()), digits(0)); // the carrying interface, even if not listed
}

QTEST_GUILESS_MAIN(tst_LocalIdentity)
#include "tst_LocalIdentity.moc"
