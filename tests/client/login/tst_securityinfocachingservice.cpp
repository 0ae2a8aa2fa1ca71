#include "login/SecurityInfoCachingService.h"

#include <RecordText.h>
#include <VexBusinessData.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <vector>

namespace {

TSMdcSecurityInfoField record(int type, int market, const char *code, const char *name, const char *pinyin = "")
{
    TSMdcSecurityInfoField r;
    std::memset(&r, 0, sizeof r);
    r.SecurityType = type;
    r.MarketCode = static_cast<TSMarketCodeEnum>(market);
    RecordText::fill(r.StockCode, code, std::strlen(code));
    RecordText::fill(r.StockName, name, std::strlen(name));
    RecordText::fill(r.PinYinSymbol, pinyin, std::strlen(pinyin));
    RecordText::fill(r.SecuritySubType, "A股", std::strlen("A股"));
    r.FinStatus = 1;
    r.SloStatus = 0;
    return r;
}

// A reply as the login service hands it over: its own new[] copy of the records.
TSQueryMdcSecurityInfoReplyField reply(const std::vector<TSMdcSecurityInfoField> &records)
{
    TSQueryMdcSecurityInfoReplyField r;
    std::memset(&r, 0, sizeof r);
    r.mdcSecurityInfo = const_cast<TSMdcSecurityInfoField *>(records.data());
    r.count = static_cast<int>(records.size());
    return SecurityInfoCachingService::copyReply(r);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QList<TSMdcSecurityInfoField> storedSecurities()
{
    QList<TSMdcSecurityInfoField> list;
    VexBusinessData::GetInstance()->GetSecurityInfo(list);
    return list;
}

} // namespace

class tst_SecurityInfoCachingService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTripWithCommasLineBreaksAndChinese();
    void oldFilesAndBadLines();
    void textCutOnCharacterBoundary();
    void nullRecordsGiveAnEmptyFile();
    void failuresEmitNothing();
    void damagedCacheIsSetAside_data();
    void damagedCacheIsSetAside();

private:
    QTemporaryDir m_dir;
};

void tst_SecurityInfoCachingService::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(m_dir.filePath(QStringLiteral("config/security_info.csv")));
}

void tst_SecurityInfoCachingService::roundTripWithCommasLineBreaksAndChinese()
{
    SecurityInfoCachingService service(m_dir.filePath(QStringLiteral("config/security_info.csv")));
    QSignalSpy written(&service, &SecurityInfoCachingService::sigSecurityInfoCachingSucceeded);
    const std::vector<TSMdcSecurityInfoField> records {
        record(1, 101, "000001", "上证指数"), // index: written, not loaded
        record(2, 101, "600000", "浦发银行", "PFYH"), record(2, 102, "000002", "万科,A"), // a comma
        record(3, 101, "510300", "沪深\n300ETF"), // a line break
        record(4, 102, "127045", "\"牧原\"转债"), // quotes
        record(7, 101, "10004321", "50ETF购"), // option: written, not loaded
    };
    service.onCachingSecurityInfo(reply(records));
    QCOMPARE(written.count(), 1);

    const QByteArray file = readAll(service.filePath());
    QVERIFY(file.startsWith(SecurityInfoCachingService::header().toUtf8() + '\n'));
    QVERIFY(file.contains("2,A股,102,000002,,\"万科,A\",1,0,,,\n"));
    QVERIFY(file.contains("\"\"\"牧原\"\"转债\""));
    QVERIFY(!file.startsWith("\xEF\xBB\xBF"));

    service.onReadSecurityInfo();
    QCOMPARE(storedSecurities().size(), 4);
    TSMdcSecurityInfoField out;
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("000002.102"), out), 1);
    QCOMPARE(QString::fromUtf8(out.StockName), QStringLiteral("万科,A"));
    QCOMPARE(QString::fromUtf8(out.SecuritySubType), QStringLiteral("A股"));
    QCOMPARE(out.FinStatus, 1);
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("510300.101"), out), 1);
    QCOMPARE(QString::fromUtf8(out.StockName), QStringLiteral("沪深\n300ETF"));
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("127045.102"), out), 1);
    QCOMPARE(QString::fromUtf8(out.StockName), QStringLiteral("\"牧原\"转债"));
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("600000.101"), out), 1);
    QCOMPARE(QString::fromUtf8(out.PinYinSymbol), QStringLiteral("PFYH"));
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("000001.101"), out), 0);
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("10004321.101"), out), 0);
}

// Files of earlier versions (never quoted) load as before; malformed lines are reported by number and skipped.
void tst_SecurityInfoCachingService::oldFilesAndBadLines()
{
    const QString path = m_dir.filePath(QStringLiteral("old.csv"));
    writeAll(path,
        SecurityInfoCachingService::header().toUtf8() + "\n" + "2,A股,101,600519,,贵州茅台,1,1,,,GZMT\n" // 1
            + "2,A股,102,000858,,五粮液,1,0,,\n" // 2: ten fields
            + "\n" // 3: empty line
            + "2,A股,102,000001,,平安银行,1,1,,,PAYH\n" // 4
            + "x,A股,101,600000,,浦发银行,a,b,,,PFYH"); // 5: no final line break, numbers not numbers
    SecurityInfoCachingService service(path);
    QTest::ignoreMessage(QtDebugMsg, "证券信息第 2 读取出错！");
    QTest::ignoreMessage(QtDebugMsg, "证券信息第 3 读取出错！");
    service.onReadSecurityInfo();

    TSMdcSecurityInfoField out;
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("600519.101"), out), 1);
    QCOMPARE(QString::fromUtf8(out.PinYinSymbol), QStringLiteral("GZMT"));
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("000001.102"), out), 1);
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("000858.102"), out), 0);
    // Type "x" reads as 0: not a stock, fund or bond.
    QCOMPARE(VexBusinessData::GetInstance()->GetSecurityInfoByID(QStringLiteral("600000.101"), out), 0);
}

void tst_SecurityInfoCachingService::textCutOnCharacterBoundary()
{
    QStringList fields { "2", "A股", "101", "6000001234567890123", "", QString(), "1", "1", "", "", "" };
    // 11 three-byte characters: 33 bytes, the name holds 31.
    fields[5] = QStringLiteral("一二三四五六七八九十百");
    const TSMdcSecurityInfoField r = SecurityInfoCachingService::fromFields(fields);
    QCOMPARE(QString::fromUtf8(r.StockName), QStringLiteral("一二三四五六七八九十")); // 30 bytes, no half character
    QCOMPARE(QByteArray(r.StockCode), QByteArray("600000123456789")); // 15 bytes
    QCOMPARE(r.StockName[31], '\0');

    // A field filled to its full width goes out and comes back unchanged.
    TSMdcSecurityInfoField full = record(2, 101, "123456789012345", "一二三四五六七八九十");
    const QList<QStringList> parsed = SecurityInfoCachingService::parseCsv(SecurityInfoCachingService::toCsvLine(full));
    QCOMPARE(parsed.size(), 1);
    const TSMdcSecurityInfoField back = SecurityInfoCachingService::fromFields(parsed.first());
    QCOMPARE(std::memcmp(&back, &full, sizeof full), 0);
}

void tst_SecurityInfoCachingService::nullRecordsGiveAnEmptyFile()
{
    SecurityInfoCachingService service(m_dir.filePath(QStringLiteral("config/security_info.csv")));
    QSignalSpy written(&service, &SecurityInfoCachingService::sigSecurityInfoCachingSucceeded);
    TSQueryMdcSecurityInfoReplyField empty;
    std::memset(&empty, 0, sizeof empty);
    service.onCachingSecurityInfo(empty);
    QCOMPARE(written.count(), 1);
    QVERIFY(QFile::exists(service.filePath()));
    QCOMPARE(QFileInfo(service.filePath()).size(), 0);
}

void tst_SecurityInfoCachingService::failuresEmitNothing()
{
    // The cache path is a folder: nothing can be written, yesterday's state stays.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    QVERIFY(QDir().mkpath(blocked));
    SecurityInfoCachingService service(blocked);
    QSignalSpy written(&service, &SecurityInfoCachingService::sigSecurityInfoCachingSucceeded);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("fail to (open|write) file:.*"));
    std::vector<TSMdcSecurityInfoField> one;
    one.push_back(record(2, 101, "600000", "浦发银行"));
    service.onCachingSecurityInfo(reply(one));
    QCOMPARE(written.count(), 0);

    SecurityInfoCachingService missing(m_dir.filePath(QStringLiteral("none.csv")));
    QTest::ignoreMessage(QtDebugMsg, "fail to open file: /config/security_info.csv");
    missing.onReadSecurityInfo();
}

void tst_SecurityInfoCachingService::damagedCacheIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why"); // empty: the file is used

    const QByteArray head = SecurityInfoCachingService::header().toUtf8() + '\n';
    const QByteArray line = "2,A股,101,600519,,贵州茅台,1,1,,,GZMT\n";
    QTest::newRow("whole") << head + line + line << "";
    QTest::newRow("bad line inside is skipped, as ever") << head + "2,A股,102\n" + line << "";
    QTest::newRow("old file without final line break") << head + line.left(line.size() - 1) << "";
    QTest::newRow("cut in its last line") << head + line + line.left(15) << "cut short in its last line";
    QTest::newRow("header only") << head << "no securities";
    QTest::newRow("garbage") << QByteArray("\x8f\x01\xff garbage\n", 13) << "NUL bytes";
    QTest::newRow("not UTF-8") << head + "2,A\xB9\xC9,101,600519,,x,1,1,,,G\n"
                               << "not UTF-8";
    QTest::newRow("cut in the header") << head.left(10) << "no header line";
}

void tst_SecurityInfoCachingService::damagedCacheIsSetAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("security_info.csv"));
    writeAll(path, content);
    if (!why.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^security cache .* cannot be read whole \\(%1\\); kept as .*damaged-")
                                   .arg(QRegularExpression::escape(why))));
    QCOMPARE(SecurityInfoCachingService::keepOnlyWholeCache(path), why.isEmpty());
    QCOMPARE(QFile::exists(path), why.isEmpty());
    const QStringList aside = QDir(dir.path()).entryList({ QStringLiteral("security_info.csv.damaged-*") });
    QCOMPARE(aside.size(), why.isEmpty() ? 0 : 1);
    if (!why.isEmpty())
        QCOMPARE(readAll(dir.filePath(aside.first())), content); // kept as it was, for a look
}

QTEST_GUILESS_MAIN(tst_SecurityInfoCachingService)
#include "tst_securityinfocachingservice.moc"
