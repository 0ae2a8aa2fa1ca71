// The inner pieces of hvtradeapi, compiled in: the machine facts and the terminal information string from a fake
// source, the conversion of received texts, the password cipher's known answers and the callback thread.

#include "CRingDispatch.h"
#include "EnumMapping.h"
#include "HvLogModule.h"
#include "MachineInfo.h"
#include "StringCipher.h"
#include "TextCodec.h"

#include <spdlog/sinks/ringbuffer_sink.h>

#include <QtTest>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

using namespace hvtradeapi;
using hvlegacy::StringCipher;

namespace {

class FakeFacts final : public IMachineFacts
{
public:
    std::string cpu = "BFEBFBFF000906EA";
    std::string disk = "S3Z9NB0K123456";
    std::string host = "desk-07";
    bool volumeOk = true;
    std::uint32_t volume = 169552957; // 0x0A1B2C3D
    bool rootOk = true;
    std::string fileSystem = "ext4";
    std::uint64_t bytes = 255980466176ull;
    bool throwing = false;
    mutable std::atomic<int> reads { 0 };

    std::string cpuId() const override { return count(cpu); }
    std::string diskSerial() const override { return count(disk); }
    std::string hostName() const override { return count(host); }
    bool volumeSerial(std::uint32_t &serial) const override
    {
        count(std::string());
        serial = volume;
        return volumeOk;
    }
    bool rootVolume(std::string &fs, std::uint64_t &total) const override
    {
        count(std::string());
        fs = fileSystem;
        total = bytes;
        return rootOk;
    }

private:
    std::string count(const std::string &value) const
    {
        ++reads;
        if (throwing)
            throw std::runtime_error("unreadable");
        return value;
    }
};

} // namespace

class tst_tradeapicore : public QObject
{
    Q_OBJECT

private slots:
    void machineFacts_data();
    void machineFacts();
    void terminalString();
    void collectedOnce();
    void conversion_data();
    void conversion();
    void conversionOnTwoThreads();
    void cipherKnownAnswers_data();
    void cipherKnownAnswers();
    void dispatcherSurvivesFailingTasks();
    void slowCallerLoggedOnce();
    void mapping_data();
    void mapping();
};

void tst_tradeapicore::machineFacts_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");

    QTest::newRow("cpu as read") << ""
                                 << "cpu"
                                 << "BFEBFBFF000906EA";
    QTest::newRow("cpu of 25 characters keeps 19") << "cpu25"
                                                   << "cpu"
                                                   << "ABCDEFGHIJKLMNOPQRS";
    QTest::newRow("unreadable cpu is NA") << "nocpu"
                                          << "cpu"
                                          << "NA";
    QTest::newRow("disk of 40 characters keeps 31") << "disk40"
                                                    << "disk" << QString(31, 'D');
    QTest::newRow("unreadable disk is NA") << "nodisk"
                                           << "disk"
                                           << "NA";
    QTest::newRow("host of 18 characters") << "host18"
                                           << "host" << QString(18, 'h');
    QTest::newRow("host of 19 characters is NA") << "host19"
                                                 << "host"
                                                 << "NA";
    QTest::newRow("volume without its leading zero") << ""
                                                     << "volume"
                                                     << "A1B2C3D";
    QTest::newRow("unreadable volume is NA") << "novolume"
                                             << "volume"
                                             << "NA";
    QTest::newRow("partition in whole gibibytes") << ""
                                                  << "partition"
                                                  << "^ext4^238GB";
    QTest::newRow("partition kept at 18 characters") << "longfs"
                                                     << "partition"
                                                     << "^fuse.sshfs^25000G";
    QTest::newRow("unreadable partition is NA") << "noroot"
                                                << "partition"
                                                << "NA";
    QTest::newRow("a throwing source gives NA everywhere") << "throw"
                                                           << "cpu"
                                                           << "NA";
    QTest::newRow("a throwing source gives NA for the disk") << "throw"
                                                             << "disk"
                                                             << "NA";
}

void tst_tradeapicore::machineFacts()
{
    QFETCH(QString, change);
    QFETCH(QString, field);
    QFETCH(QString, value);
    FakeFacts facts;
    if (change == "cpu25")
        facts.cpu = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    else if (change == "nocpu")
        facts.cpu.clear();
    else if (change == "disk40")
        facts.disk = std::string(40, 'D');
    else if (change == "nodisk")
        facts.disk.clear();
    else if (change == "host18")
        facts.host = std::string(18, 'h');
    else if (change == "host19")
        facts.host = std::string(19, 'h');
    else if (change == "novolume")
        facts.volumeOk = false;
    else if (change == "longfs") {
        facts.fileSystem = "fuse.sshfs";
        facts.bytes = 25000ull << 30;
    } else if (change == "noroot")
        facts.rootOk = false;
    else if (change == "throw")
        facts.throwing = true;
    const CMachineInfo info = CMachineInfo::collect(facts);
    const QMap<QString, QString> fields { { "cpu", info.cpuId }, { "disk", info.diskSerial }, { "host", info.hostName },
        { "volume", info.volumeSerial }, { "partition", info.partitionInfo } };
    QCOMPARE(fields.value(field), value);
}

void tst_tradeapicore::terminalString()
{
    FakeFacts facts;
    const CMachineInfo info = CMachineInfo::collect(facts);
    QCOMPARE(QString::fromStdString(terminalInfo("10.1.2.3", 50123, "AA-BB-CC-DD-EE-FF", info)),
        QString("#HK03PC;IIP=10.1.2.3;IPORT=50123;LIP=10.1.2.3;MAC=AA-BB-CC-DD-EE-FF;HD=S3Z9NB0K123456;PCN=desk-07;"
                "CPU=BFEBFBFF000906EA;PI=^ext4^238GB;VOL=A1B2C3D@HVKTRADEAPI;V1.0.12"));
    // an address of more than 15 characters and a MAC list of more than 64 are cut
    const std::string macs = "00-11-22-33-44-55^66-77-88-99-AA-BB^CC-DD-EE-FF-00-11^22-33-44-55-66-77";
    const QString cut = QString::fromStdString(terminalInfo("192.168.100.2001", 1, macs, info));
    QVERIFY(cut.contains(";IIP=192.168.100.200;IPORT=1;LIP=192.168.100.200;"));
    QVERIFY(cut.contains(";MAC=" + QString::fromStdString(macs.substr(0, 64)) + ";HD="));
    // not connected: the places are empty but present; unreadable facts are NA
    FakeFacts broken;
    broken.throwing = true;
    QCOMPARE(QString::fromStdString(terminalInfo("", 0, "", CMachineInfo::collect(broken))),
        QString("#HK03PC;IIP=;IPORT=0;LIP=;MAC=;HD=NA;PCN=NA;CPU=NA;PI=NA;VOL=NA@HVKTRADEAPI;V1.0.12"));
}

void tst_tradeapicore::collectedOnce()
{
    FakeFacts first;
    FakeFacts second;
    second.host = "other";
    std::vector<std::thread> threads;
    std::atomic<const CMachineInfo *> seen[4] = {};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { seen[i] = &CMachineInfo::instance(&first); });
    for (std::thread &t : threads)
        t.join();
    const int reads = first.reads.load();
    QCOMPARE(reads, 5);
    for (auto &s : seen)
        QCOMPARE(s.load(), &CMachineInfo::instance());
    QCOMPARE(QString(CMachineInfo::instance(&second).hostName), QString("desk-07"));
    QCOMPARE(second.reads.load(), 0);
}

void tst_tradeapicore::conversion_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("codeset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("Chinese to GBK") << QString("资金不足").toUtf8() << "GBK"
                                    << QByteArray("\xd7\xca\xbd\xf0\xb2\xbb\xd7\xe3");
    QTest::newRow("UTF-8 locale keeps the text")
        << QString("资金不足").toUtf8() << "UTF-8" << QString("资金不足").toUtf8();
    QTest::newRow("C locale keeps the text")
        << QString("资金").toUtf8() << "ANSI_X3.4-1968" << QString("资金").toUtf8();
    QTest::newRow("a character GBK lacks becomes ?") << QString("a😀b").toUtf8() << "GBK" << QByteArray("a?b");
    QTest::newRow("bytes that are not UTF-8 are dropped") << QByteArray("a\xff\xfe"
                                                                        "b")
                                                          << "GBK" << QByteArray("ab");
    QTest::newRow("a cut sequence at the end is dropped") << QByteArray("ab\xe8\xb5") << "GBK" << QByteArray("ab");
    QTest::newRow("an unknown code set keeps the text") << QByteArray("abc") << "NO-SUCH-SET" << QByteArray("abc");
}

void tst_tradeapicore::conversion()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, codeset);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(toLocalCodepage(utf8.toStdString(), codeset.toStdString())), expected);
}

void tst_tradeapicore::conversionOnTwoThreads()
{
    const std::string text = QString("委托被拒绝：资金不足").repeated(50).toUtf8().toStdString();
    const std::string expected = toLocalCodepage(text, "GBK");
    QVERIFY(!expected.empty() && expected != text);
    auto run = [&] {
        for (int i = 0; i < 500; ++i) {
            if (toLocalCodepage(text, "GBK") != expected)
                return false;
        }
        return true;
    };
    std::future<bool> a = std::async(std::launch::async, run);
    std::future<bool> b = std::async(std::launch::async, run);
    QVERIFY(a.get());
    QVERIFY(b.get());
}

void tst_tradeapicore::cipherKnownAnswers_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("sealed");
    // The terminal's trade client gives the same answers.
    QTest::newRow("123456") << QByteArray("123456") << QByteArray("8Wk4+00z3T3rauBFptErpQ==");
}

void tst_tradeapicore::cipherKnownAnswers()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, sealed);
    const StringCipher cipher;
    QCOMPARE(QByteArray::fromStdString(cipher.encryptText(plain.toStdString())), sealed);
    QCOMPARE(QByteArray::fromStdString(cipher.encryptText(plain.toStdString())), sealed);
    // a block-long text gets a whole block of padding
    QCOMPARE(cipher.encryptText("0123456789abcdef").size(), std::size_t(44));
}

void tst_tradeapicore::dispatcherSurvivesFailingTasks()
{
    CRingDispatch dispatch("test", 3);
    std::promise<std::thread::id> done;
    std::vector<int> order;
    dispatch.post([] { throw std::runtime_error("spiHanle is nullptr"); });
    dispatch.post([] { throw 42; });
    for (int i = 0; i < 5; ++i)
        dispatch.post([&order, i] { order.push_back(i); });
    dispatch.post([&done] { done.set_value(std::this_thread::get_id()); });
    std::future<std::thread::id> worker = done.get_future();
    QVERIFY(worker.wait_for(std::chrono::milliseconds(vextest::waitBound())) == std::future_status::ready);
    QVERIFY(worker.get() != std::this_thread::get_id());
    QCOMPARE(order, (std::vector<int> { 0, 1, 2, 3, 4 }));
}

void tst_tradeapicore::slowCallerLoggedOnce()
{
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
    HvLogModule::getInstance()->logger->sinks().push_back(sink);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> ran { 0 };
    {
        CRingDispatch dispatch("slow", 3);
        dispatch.post([gate] { gate.wait(); });
        for (int i = 0; i < 10; ++i)
            dispatch.post([&ran] { ++ran; });
        release.set_value();
        std::promise<void> done;
        dispatch.post([&done] { done.set_value(); });
        QVERIFY(
            done.get_future().wait_for(std::chrono::milliseconds(vextest::waitBound())) == std::future_status::ready);
    }
    QCOMPARE(ran.load(), 10); // nothing was dropped
    int lines = 0;
    for (const std::string &line : sink->last_formatted())
        lines += line.find("[slow]callback queue holds") != std::string::npos ? 1 : 0;
    QCOMPARE(lines, 1);
}

void tst_tradeapicore::mapping_data()
{
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");

    const struct
    {
        const char *name;
        std::vector<int> pass;
        std::vector<int> zero;
    } tables[] = {
        { "business", { 1, 2, 12, 13, 15, 17, 20, 22, 97, 99, 100, 101 }, { 3, 7, 98, 102, -1 } },
        { "market", { 1, 2, 3, 4, 5, 6, 8, 9, 10, 100, 101, 102 }, { 7, 11, 99, 103, -2 } },
        { "orderType", { 1, 5, 10 }, { 0, 11, -1 } },
        { "side", { 1, 13, 25, 99 }, { 26, 98, 100, -1 } },
        { "orderStatus", { 1, 2, 3, 5, 7, 8, 9, 12, 17, 18 }, { 4, 6, 10, 11, 13, 14, 15, 16, 19, -1 } },
        { "execType", { 1, 2, 3, 8, 9 }, { 4, 7, 10, -1 } },
        { "counterType", { 1, 8 }, { 9, -1 } },
        { "three", { 1, 2, 3 }, { 4, -1 } },
        { "two", { 1, 2 }, { 3, -1 } },
        { "flag", { 1 }, { 2, -1 } },
    };
    for (const auto &t : tables) {
        for (int v : t.pass)
            QTest::newRow(qPrintable(QString("%1 %2 passes").arg(t.name).arg(v))) << t.name << v << v;
        for (int v : t.zero)
            QTest::newRow(qPrintable(QString("%1 %2 gives 0").arg(t.name).arg(v))) << t.name << v << 0;
    }
    const std::pair<int, int> cash[]
        = { { 1, 0 }, { 13, 2 }, { 14, 2 }, { 15, 3 }, { 16, 3 }, { 20, 3 }, { 21, 3 }, { 17, 0 }, { -1, 0 } };
    for (const auto &c : cash)
        QTest::newRow(qPrintable(QString("cash/margin of side %1").arg(c.first))) << "cash" << c.first << c.second;
}

void tst_tradeapicore::mapping()
{
    QFETCH(QString, conversion);
    QFETCH(int, value);
    QFETCH(int, expected);
    const QMap<QString, int32_t (*)(int32_t)> conversions { { "business", &mapping::businessType },
        { "market", &mapping::market }, { "orderType", &mapping::orderType }, { "side", &mapping::side },
        { "orderStatus", &mapping::orderStatus }, { "execType", &mapping::execType },
        { "counterType", &mapping::counterType }, { "three", &mapping::threeValued }, { "two", &mapping::twoValued },
        { "flag", &mapping::flag }, { "cash", &mapping::cashMarginOfSide } };
    QCOMPARE(conversions.value(conversion)(value), expected);
}

QTEST_GUILESS_MAIN(tst_tradeapicore)
#include "tst_tradeapicore.moc"
