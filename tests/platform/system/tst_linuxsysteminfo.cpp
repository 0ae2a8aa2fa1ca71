#include "LinuxSystemInfo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using vex::LinuxSystemInfo;

class tst_LinuxSystemInfo : public QObject
{
    Q_OBJECT

private:
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void cpuIdIsSixteenHexDigits()
    {
        const QString id = LinuxSystemInfo().cpuId();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(id).hasMatch(), qPrintable(id));
    }

    void diskSerial_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sata serial of the device")
            << "sys/block/sda/device/serial" << QByteArray("WD-WCC4E1234567\n") << "WD-WCC4E1234567";
        QTest::newRow("nvme serial of the block")
            << "sys/block/nvme0n1/serial" << QByteArray("  S4EWNX0R123456   \n") << "S4EWNX0R123456";
        QTest::newRow("scsi page 80 skips its header")
            << "sys/block/sdb/device/vpd_pg80" << QByteArray("\x00\x80\x00\x0cQM00001", 12) << "QM00001";
        QTest::newRow("no serial anywhere") << "sys/block/sdc/device/model" << QByteArray("QEMU") << "";
    }
    void diskSerial()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        writeFile(dir.filePath(file), content);
        const QString disk = file.section(QLatin1Char('/'), 2, 2);
        LinuxSystemInfo info(dir.path());
        QCOMPARE(info.diskSerialOf(disk), expected);
    }

    void firstRealDiskWhenRootIsVirtual()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("sys/block/loop0/serial"), "LOOPSERIAL");
        writeFile(dir.filePath("sys/block/vda/serial"), "VIRTIO-1");
        writeFile(dir.filePath("sys/block/vdb/serial"), "VIRTIO-2");
        // The test tree has no /sys/dev entry for the real root device, so the fallback decides.
        QCOMPARE(LinuxSystemInfo(dir.path()).diskSerialNumber(), QStringLiteral("VIRTIO-1"));
    }

    void partitionMapsToItsDisk()
    {
        QTemporaryDir dir;
        const QString part = dir.filePath("sys/devices/pci0/block/sda/sda2");
        writeFile(part + "/partition", "2");
        writeFile(dir.filePath("sys/devices/pci0/block/sdb/size"), "1");
        QVERIFY(QDir().mkpath(dir.filePath("sys/dev/block")));
        QVERIFY(QFile::link(part, dir.filePath("sys/dev/block/8:2")));
        QVERIFY(QFile::link(dir.filePath("sys/devices/pci0/block/sdb"), dir.filePath("sys/dev/block/8:16")));
        LinuxSystemInfo info(dir.path());
        QCOMPARE(info.diskOfDevice(8, 2), QStringLiteral("sda"));
        QCOMPARE(info.diskOfDevice(8, 16), QStringLiteral("sdb"));
        QCOMPARE(info.diskOfDevice(9, 9), QString());
    }

    void rootVolumeAndItsQuery()
    {
        LinuxSystemInfo info;
        QString root, type;
        qint64 bytes = 0;
        QVERIFY(info.systemVolume(root, type, bytes));
        QCOMPARE(root, QStringLiteral("/"));
        QVERIFY(bytes > 0);
        QString label;
        quint32 serial = 0;
        QVERIFY(info.volumeInformation(QStringLiteral("/://"), label, serial));
        QVERIFY(!info.volumeInformation(QStringLiteral("/no/such/mount://"), label, serial));
    }
};

QTEST_GUILESS_MAIN(tst_LinuxSystemInfo)
#include "tst_linuxsysteminfo.moc"
