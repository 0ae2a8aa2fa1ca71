// The day's journal: what is written reads back per side, a torn last record and damaged lines are skipped, the
// file is the owner's only and never written through a link, and a new day starts a new file.

#include "FilebasketFixture.h"

#include <upload/FileOrderJournal.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace filebasket;
using namespace fbtest;

namespace {

FileRequestRecord entrust(const QByteArray &seqId, const QByteArray &orderNo)
{
    FileRequestRecord record {};
    record.kind = FileKindOrder;
    setText(record.payload.entrust.requestParams.clientSeqId, seqId);
    setText(record.payload.entrust.kalOrderNo, orderNo);
    return record;
}

FileRequestRecord cancel(const QByteArray &seqId, const QByteArray &orderNo)
{
    FileRequestRecord record {};
    record.kind = CancelFileKindCancel;
    setText(record.payload.cancel.requestParams.clientSeqId, seqId);
    setText(record.payload.cancel.kalOrderNo, orderNo);
    return record;
}

} // namespace

class tst_FileOrderJournal : public QObject
{
    Q_OBJECT

private slots:
    void readsBackWhatWasWritten()
    {
        QTemporaryDir dir;
        QDate day(2026, 3, 2);
        FileOrderJournal journal([&] { return day; });
        journal.setRequestDir(dir.path());
        QStringList points;
        journal.setPointHook([&](const char *point) { points << point; });

        const QString name = QStringLiteral("order_批量\t1_20260302093000001.csv");
        QVERIFY(journal.claimed(FileOrderJournal::OrderSide, name));
        const QVector<FileRequestRecord> orders { entrust("11", "901"), entrust("12", "902"), entrust("13", "903") };
        QVERIFY(journal.accepted(
            FileOrderJournal::OrderSide, name, { { 1, &orders[0] }, { 2, &orders[1] }, { 4, &orders[2] } }));
        QVERIFY(journal.fileRead(FileOrderJournal::OrderSide, name));
        QVERIFY(journal.taking(FileOrderJournal::OrderSide, orders.mid(0, 2)));
        QVERIFY(journal.sent(FileOrderJournal::OrderSide, orders, 0, 1));
        const QVector<FileRequestRecord> cancels { cancel("21", "951") };
        QVERIFY(journal.claimed(FileOrderJournal::CancelSide, "cancel_a_20260302093000002.csv"));
        QVERIFY(
            journal.accepted(FileOrderJournal::CancelSide, "cancel_a_20260302093000002.csv", { { 1, &cancels[0] } }));
        QCOMPARE(points, QStringList({ "claimed", "journalled", "batch", "marked", "claimed", "journalled" }));

        const QString path = journal.pathFor(day);
        QCOMPARE(path, dir.path() + "/sourcefiles/2026-03-02/filejournal.log");
        QCOMPARE(QFileInfo(path).permissions()
                & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFileDevice::Permissions());
        // A record torn by a crash, and lines no writer makes, are passed over.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write("A\to\tunknown_file.csv\t1\t99\t999\t1\nX\tq\n\n");
            file.write("S\to\t12");
        }
        const FileOrderJournal::Day read = FileOrderJournal::read(path);
        QVERIFY(read.exists);
        QCOMPARE(read.tornBytes, 6);
        const auto files = read.files.value(FileOrderJournal::OrderSide);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().name, name);
        QVERIFY(files.first().read);
        const auto requests = read.requests.value(FileOrderJournal::OrderSide);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(2).line, 4);
        QCOMPARE(requests.at(2).key, QStringLiteral("13"));
        QCOMPARE(requests.at(2).clientOrderNo, QStringLiteral("903"));
        QCOMPARE(requests.at(0).taken, true);
        QCOMPARE(requests.at(0).sent, true);
        QCOMPARE(requests.at(1).taken, true);
        QCOMPARE(requests.at(1).sent, false); // its mark was the torn record
        QCOMPARE(requests.at(2).taken, false);
        const auto cancelFiles = read.files.value(FileOrderJournal::CancelSide);
        QCOMPARE(cancelFiles.size(), 1);
        QVERIFY(!cancelFiles.first().read);
        QCOMPARE(read.requests.value(FileOrderJournal::CancelSide).first().clientOrderNo, QStringLiteral("951"));

        // The next day writes a file of its own.
        day = day.addDays(1);
        QVERIFY(journal.claimed(FileOrderJournal::OrderSide, "order_a_20260303093000001.csv"));
        QCOMPARE(FileOrderJournal::read(journal.pathFor(day)).files.value(FileOrderJournal::OrderSide).size(), 1);
    }

    void neverWritesThroughALink()
    {
        QTemporaryDir dir;
        const QDate day(2026, 3, 2);
        QVERIFY(QDir().mkpath(dir.path() + "/sourcefiles/2026-03-02"));
        const QString elsewhere = dir.path() + "/elsewhere.txt";
        QVERIFY(QFile::link(elsewhere, dir.path() + "/sourcefiles/2026-03-02/filejournal.log"));
        FileOrderJournal journal([&] { return day; });
        journal.setRequestDir(dir.path());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("文件委托日志打开失败"));
        QVERIFY(!journal.claimed(FileOrderJournal::OrderSide, "order_a_20260302093000001.csv"));
        QVERIFY(!QFileInfo::exists(elsewhere));
        QVERIFY(!FileOrderJournal::read(journal.pathFor(day)).exists);
    }
};

QTEST_GUILESS_MAIN(tst_FileOrderJournal)
#include "tst_fileorderjournal.moc"
