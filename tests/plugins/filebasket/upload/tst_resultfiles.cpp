// The order-side and cancel-side result files: exact header and row bytes, sanitised text fields, the writer
// threads, replies turned into rows, a deleted or moved file made again, Write before open, an unwritable file, a link
// in place of a result file, a full disk, two terminals writing one file, another program holding its lock or a writer
// that takes none, a header that goes in late, and the move to the new day's files at midnight.

#include "FilebasketFixture.h"

#include <FileOrderVocabulary.h>
#include <MessageIdentifiers.h>
#include <upload/CancelResult.h>
#include <upload/FileStatisticStore.h>
#include <upload/OrderResult.h>
#include <upload/ResultFiles.h>
#include <upload/ResultWriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace filebasket;
using namespace fbtest;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QVariantMap entrustReply(const QString &seq, const QString &account, int status, int errorCode = 0)
{
    return QVariantMap { { KEY_CLIENT_SEQ_ID, seq }, { KEY_FUND_ACCOUNT, account }, { KEY_ORDER_NO, 9001u },
        { KEY_ENTRUST_NO, "E55" }, { KEY_CUST_ID, "C001" }, { KEY_ERROR_CODE, errorCode },
        { KEY_ERROR_MESSAGE, errorCode ? "资金不足,请检查" : "" }, { KEY_ORDER_STATUS, status },
        { KEY_MARKET_CODE, 101 }, { KEY_SECURITY_CODE, "600000" } };
}

void registerOrder(FileStatisticStore &store, const QString &file, const QByteArray &account, const QByteArray &seq,
    bool cancel = false)
{
    FileRequestRecord record {};
    record.kind = 1;
    TSCommonRequestParamsField &params
        = cancel ? record.payload.cancel.requestParams : record.payload.entrust.requestParams;
    setText(params.fundAccount, account);
    setText(params.clientSeqId, seq);
    if (cancel)
        store.AddCancelFile(file, { &record });
    else
        store.AddOrderFile(file, { &record });
}

// A disk with room for so many bytes more: a write that does not fit writes what fits and the next fails with
// ENOSPC, as a full file system does. Negative: room for all.
struct Disk
{
    std::atomic<qint64> room { -1 };

    ResultFile::Writer writer()
    {
        return [this](int fd, const char *data, std::size_t size) -> ssize_t {
            const qint64 left = room.load();
            if (left == 0) {
                errno = ENOSPC;
                return -1;
            }
            const std::size_t fits = left < 0 ? size : std::min(size, std::size_t(left));
            const ssize_t written = ::write(fd, data, fits);
            if (written > 0 && left > 0)
                room -= written;
            return written;
        };
    }
};

// Closed until the test opens it; whether a thread waits at it can be asked.
class Gate
{
public:
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waiting = true;
        m_cond.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cond.notify_all();
    }
    bool holding() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting && !m_open;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_open = false;
    bool m_waiting = false;
};

// The monotonic milliseconds of the result files the tests make, moved by the tests.
std::atomic<qint64> g_ticks { 0 };

std::unique_ptr<ResultFileSet> resultSet(const QDate &day)
{
    auto set = std::make_unique<ResultFileSet>(std::vector<std::pair<QString, QString>> { { "r%1.csv", "h\n" } },
        [day] { return QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch(); });
    set->setTornTailTiming(ResultFile::kTornTailSettleMs, [] { return g_ticks.load(); });
    return set;
}

} // namespace

class tst_ResultFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QDate m_today { 2026, 12, 18 };
    std::unique_ptr<FileStatisticStore> m_store;
    std::unique_ptr<OrderResult> m_orders;
    std::unique_ptr<CancelResult> m_cancels;

    QString path(const QString &name, const QDate &day) const
    {
        return m_dir->path() + '/' + name.arg(day.toString("yyyyMMdd"));
    }
    QString path(const QString &name) const { return path(name, m_today); }

private slots:
    void initTestCase() { seedStore(); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_today = QDate(2026, 12, 18);
        m_store = std::make_unique<FileStatisticStore>();
        m_orders = std::make_unique<OrderResult>(
            m_store.get(), [this] { return QDateTime(m_today, QTime(12, 0)).toMSecsSinceEpoch(); });
        m_cancels = std::make_unique<CancelResult>(
            m_store.get(), [this] { return QDateTime(m_today, QTime(12, 0)).toMSecsSinceEpoch(); });
    }
    void cleanup()
    {
        m_orders.reset();
        m_cancels.reset();
    }

    void headersOnFirstOpenOnly()
    {
        QVERIFY(m_orders->open(m_dir->path()));
        QVERIFY(m_cancels->open(m_dir->path()));
        const QList<QPair<QString, QByteArray>> files {
            { "orderresult%1.csv",
                "file_name,cust_id,fund_account_id,client_order_id,security_id,market_id,order_id,order_status,"
                "exec_type,error_code,error_info\n" },
            { "margin_orderresult%1.csv",
                "file_name,cust_id,fund_account_id,client_order_id,security_id,market_id,order_id,order_status,"
                "exec_type,error_code,error_info,asset_prop\n" },
            { "algo_result%1.csv",
                "file_name,algo_name,cust_id,fund_account_id,task_client_id,task_no,task_name,task_status,"
                "asset_prop,error_code,error_info\n" },
            { "algo_cmdresult%1.csv",
                "file_name,algo_name,cust_id,fund_account_id,task_client_id,orig_task_no,asset_prop,error_code,"
                "error_info\n" },
            { "cancelorderresult%1.csv",
                "file_name,cust_id,fund_account_id,client_order_id,order_id,order_status,orig_order_id,exec_type,"
                "error_code,error_info\n" },
            { "margin_cancelorderresult%1.csv",
                "file_name,cust_id,fund_account_id,client_order_id,order_id,order_status,orig_order_id,exec_type,"
                "error_code,error_info,asset_prop\n" },
        };
        for (const auto &file : files) {
            QCOMPARE(contentOf(path(file.first)), file.second);
            QCOMPARE(QFile::permissions(path(file.first)),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        }

        // A second start on the same day appends without a new header.
        OrderResult again(m_store.get(), [this] { return QDateTime(m_today, QTime(12, 0)).toMSecsSinceEpoch(); });
        QVERIFY(again.open(m_dir->path()));
        OrderResultRecord row;
        row.fileName = "order_x_1";
        QVERIFY(again.Write(row));
        QCOMPARE(contentOf(path(FILE_ORDER_RESULT)), files.at(0).second + "order_x_1,,,0,,0,,0,,-1,\n");
    }

    // The one walk over a reply's sorted keys finds each wanted key wherever it sorts, skips the others, and
    // leaves the missing ones invalid.
    void replyFieldsWalk()
    {
        ReplyFields<4> fields(
            { QStringLiteral("30"), QStringLiteral("1"), QStringLiteral("300"), QStringLiteral("9") });
        const QVariantMap reply { { "0", "zero" }, { "1", "one" }, { "2", "two" }, { "300", "three hundred" },
            { "31", "other" }, { "9", "nine" } };
        fields.read(reply);
        QVERIFY(!fields.value(0).isValid());
        QCOMPARE(fields.value(1).toString(), QStringLiteral("one"));
        QCOMPARE(fields.value(2).toString(), QStringLiteral("three hundred"));
        QCOMPARE(fields.value(3).toString(), QStringLiteral("nine"));
        const QVariantMap onlyOne { { "30", 30 } };
        fields.read(onlyOne);
        QCOMPARE(fields.value(0).toInt(), 30);
        for (int i = 1; i < 4; ++i)
            QVERIFY(!fields.value(i).isValid());
        const QVariantMap empty;
        fields.read(empty);
        QVERIFY(!fields.value(0).isValid());
    }

    void rows_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("order") << 0 << FILE_ORDER_RESULT
                               << QByteArray("order_a b_1,C001,10880001,77,600000,101,E5,2,F,0,资金 不足  ok\n");
        QTest::newRow("margin order ends with 7")
            << 7 << FILE_MARGIN_ORDER_RESULT
            << QByteArray("order_a b_1,C001,98800003,77,600000,101,E5,2,F,0,资金 不足  ok,7\n");
        QTest::newRow("algo creation keeps its columns")
            << -1 << FILE_ALGO_RESULT
            << QByteArray("order_a b_1,TWAP,C001,10880001,77,E5,my task x,2,0,0,资金 不足  ok\n");
        QTest::newRow("algo command: asset_prop of the account")
            << -3 << FILE_ALGO_CMD_RESULT << QByteArray("order_a b_1,TWAP,C001,98800003,77,501,7,0,资金 不足  ok\n");
    }
    void rows()
    {
        QFETCH(int, type);
        QFETCH(QString, file);
        QFETCH(QByteArray, row);
        QVERIFY(m_orders->open(m_dir->path()));
        OrderResultRecord record;
        record.fileName = "order_a,b_1";
        record.clientOrderId = 77;
        record.custId = "C001";
        record.fundAccount = type == 7 || type == -3 ? kCredit : kSpot;
        record.securityCode = "600000";
        record.marketId = 101;
        record.orderId = "E5";
        record.status = 2;
        record.execType = "F";
        record.errorCode = 0;
        record.errorInfo = "资金,不足\r\nok";
        record.type = type;
        record.assetProp = "0";
        record.algoName = "TWAP";
        record.taskName = "my task\nx";
        record.origTaskNo = 501;
        QVERIFY(m_orders->Write(record));
        QFile header(path(file));
        QVERIFY(header.open(QIODevice::ReadOnly));
        header.readLine();
        QCOMPARE(header.readAll(), row);
    }

    void cancelRows()
    {
        QVERIFY(m_cancels->open(m_dir->path()));
        CancelResultRecord rejected;
        rejected.fileName = "cancel_a_1";
        rejected.errorInfo = "第2行 origOrdID为空,x";
        QVERIFY(m_cancels->Write(rejected));
        rejected.type = 7;
        QVERIFY(m_cancels->Write(rejected));
        rejected.type = 3;
        QVERIFY(!m_cancels->Write(rejected));
        QVERIFY(contentOf(path(FILE_CANCEL_RESULT)).endsWith("\ncancel_a_1,,,0,0,0,,,-1,第2行 origOrdID为空 x\n"));
        QVERIFY(
            contentOf(path(FILE_MARGIN_CANCEL_RESULT)).endsWith("\ncancel_a_1,,,0,0,0,,,-1,第2行 origOrdID为空 x,7\n"));
    }

    void writeBeforeOpen()
    {
        OrderResultRecord row;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("mFile or mCreditFile is null"));
        QVERIFY(!m_orders->Write(row));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("mFile or mCreditFile is null"));
        QVERIFY(!m_cancels->Write(CancelResultRecord()));
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    }

    void deletedFileIsMadeAgain()
    {
        QVERIFY(m_cancels->open(m_dir->path()));
        CancelResultRecord row;
        row.fileName = "cancel_b_1";
        row.type = 7;
        QVERIFY(m_cancels->Write(row));
        QVERIFY(QFile::remove(path(FILE_MARGIN_CANCEL_RESULT)));
        const QByteArray ordinary = contentOf(path(FILE_CANCEL_RESULT));
        QVERIFY(m_cancels->Write(row));
        QCOMPARE(contentOf(path(FILE_MARGIN_CANCEL_RESULT)),
            HEADER_MARGIN_CANCEL_RESULT.toUtf8() + "cancel_b_1,,,0,0,0,,,-1,,7\n");
        QCOMPARE(contentOf(path(FILE_CANCEL_RESULT)), ordinary);
    }

    // A result file an outside program moved into another folder or renamed in place keeps the rows written
    // before; the next rows go to a new file at the path, header first, and the log says so.
    void movedFileIsMadeAgain_data()
    {
        QTest::addColumn<QString>("movedTo");
        QTest::newRow("moved into another folder") << "taken/orderresult20261218.csv";
        QTest::newRow("renamed in place") << "orderresult20261218.csv.bak";
    }
    void movedFileIsMadeAgain()
    {
        QFETCH(QString, movedTo);
        QVERIFY(QDir(m_dir->path()).mkdir("taken"));
        const QString moved = m_dir->path() + '/' + movedTo;
        QVERIFY(m_orders->open(m_dir->path()));
        OrderResultRecord row;
        row.fileName = "order_m_1";
        QVERIFY(m_orders->Write(row));
        QVERIFY(QFile::rename(path(FILE_ORDER_RESULT), moved));
        row.fileName = "order_m_2";
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                "结果文件.*orderresult20261218.csv已被移走或改名，此后的结果写入该路径上重新打开的文件"));
        QVERIFY(m_orders->Write(row));
        row.fileName = "order_m_3";
        QVERIFY(m_orders->Write(row));
        QCOMPARE(contentOf(moved), HEADER_ORDER_RESULT.toUtf8() + "order_m_1,,,0,,0,,0,,-1,\n");
        QCOMPARE(contentOf(path(FILE_ORDER_RESULT)),
            HEADER_ORDER_RESULT.toUtf8() + "order_m_2,,,0,,0,,0,,-1,\norder_m_3,,,0,,0,,0,,-1,\n");
    }

    // A result file emptied in place by an outside program (log rotation's copy-and-truncate), while the terminal
    // runs or before it starts: later rows go to its start, with no header put in and no hole of NULs before them.
    void emptiedFileIsAppendedTo_data()
    {
        QTest::addColumn<bool>("cancelSide");
        QTest::addColumn<int>("type"); // the row's account type: 0 ordinary, 7 credit
        QTest::addColumn<bool>("whileOpen");
        QTest::newRow("order file, while open") << false << 0 << true;
        QTest::newRow("order file, before the start") << false << 0 << false;
        QTest::newRow("margin order file, before the start") << false << 7 << false;
        QTest::newRow("cancel file, while open") << true << 0 << true;
        QTest::newRow("cancel file, before the start") << true << 0 << false;
        QTest::newRow("margin cancel file, before the start") << true << 7 << false;
    }
    void emptiedFileIsAppendedTo()
    {
        QFETCH(bool, cancelSide);
        QFETCH(int, type);
        QFETCH(bool, whileOpen);
        const auto clock = [this] { return QDateTime(m_today, QTime(12, 0)).toMSecsSinceEpoch(); };
        std::unique_ptr<OrderResult> orders;
        std::unique_ptr<CancelResult> cancels;
        const auto open = [&] {
            orders.reset();
            cancels.reset();
            if (cancelSide)
                cancels = std::make_unique<CancelResult>(m_store.get(), clock);
            else
                orders = std::make_unique<OrderResult>(m_store.get(), clock);
            return cancelSide ? cancels->open(m_dir->path()) : orders->open(m_dir->path());
        };
        const auto write = [&](const QString &name) {
            if (cancelSide) {
                CancelResultRecord row;
                row.fileName = name;
                row.type = type;
                return cancels->Write(row);
            }
            OrderResultRecord row;
            row.fileName = name;
            row.type = type;
            return orders->Write(row);
        };
        const QString file = path(cancelSide ? (type ? FILE_MARGIN_CANCEL_RESULT : FILE_CANCEL_RESULT)
                                             : (type ? FILE_MARGIN_ORDER_RESULT : FILE_ORDER_RESULT));
        QVERIFY(open());
        QVERIFY(write("order_t_1"));
        QVERIFY(contentOf(file).contains("order_t_1,"));
        QVERIFY(QFile::resize(file, 0));
        if (!whileOpen)
            QVERIFY(open());
        QVERIFY(write("order_t_2"));
        QVERIFY(write("order_t_3"));
        const QByteArray after = contentOf(file);
        QVERIFY2(after.startsWith("order_t_2,"), after.constData());
        QCOMPARE(after.count('\n'), 2);
        QVERIFY(!after.contains('\0'));
    }

    // A row torn by a kill (the file's last line without its line feed) is cut off before the next row once it stayed
    // as it is for a while: every line stays one whole row; a torn header is written again whole.
    void tornLastRowIsCut_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after"); // once the row "b,2" is appended
        const QByteArray header = "x,y\n";
        QTest::newRow("a row torn after whole rows") << header + "a,1\nc,3" << header + "a,1\nb,2\n";
        QTest::newRow("the first row torn") << header + "c," << header + "b,2\n";
        QTest::newRow("the header torn") << QByteArray("x,") << header + "b,2\n";
        QTest::newRow("an emptied file's first row torn") << QByteArray("c,3") << QByteArray("b,2\n");
        QTest::newRow("whole rows are kept") << header + "a,1\n" << header + "a,1\nb,2\n";
        const QByteArray tooLong = header + QByteArray(70000, 'z');
        QTest::newRow("a last line far longer than a row is ended, not cut") << tooLong << tooLong + "\nb,2\n";
    }
    void tornLastRowIsCut()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString name = QStringLiteral("torn%1.csv");
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
        ResultFileSet files({ { name, QStringLiteral("x,y\n") } },
            [this] { return QDateTime(m_today, QTime(12, 0)).toMSecsSinceEpoch(); });
        files.setTornTailTiming(ResultFile::kTornTailSettleMs, [] { return g_ticks.load(); });
        QVERIFY(files.open(m_dir->path()));
        const bool torn = !before.endsWith('\n');
        QCOMPARE(files.append(0, "b,2\n", "test"), !torn);
        if (torn) {
            // Neither cut nor written on while another may still be writing the line.
            QCOMPARE(contentOf(path(name)), before);
            g_ticks += ResultFile::kTornTailSettleMs - 1;
            QVERIFY(!files.writeWithheld());
            QCOMPARE(contentOf(path(name)), before);
            ++g_ticks;
            QVERIFY(files.writeWithheld());
        }
        QCOMPARE(contentOf(path(name)), after);
    }

    // A directory in the file's place cannot be written: Write says so and keeps the row, which lands, ahead of the
    // next row, in a new file with its header once the way is clear.
    void unwritableFile()
    {
        QVERIFY(m_orders->open(m_dir->path()));
        QVERIFY(QFile::remove(path(FILE_ORDER_RESULT)));
        QVERIFY(QDir().mkdir(path(FILE_ORDER_RESULT)));
        OrderResultRecord row;
        row.fileName = "order_c_1";
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("打开文件失败"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("已保留"));
        QVERIFY(!m_orders->Write(row));
        QVERIFY(QDir().rmdir(path(FILE_ORDER_RESULT)));
        row.fileName = "order_c_2";
        QVERIFY(m_orders->Write(row));
        QCOMPARE(contentOf(path(FILE_ORDER_RESULT)),
            HEADER_ORDER_RESULT.toUtf8() + "order_c_1,,,0,,0,,0,,-1,\norder_c_2,,,0,,0,,0,,-1,\n");
    }

    void linkInPlaceOfResultFile()
    {
        const QString target = m_dir->path() + "/elsewhere.txt";
        QFile outside(target);
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("keep\n");
        outside.close();
        QVERIFY(QFile::link(target, path(FILE_ORDER_RESULT)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("打开文件失败"));
        QVERIFY(!m_orders->open(m_dir->path()));
        OrderResultRecord row;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("打开文件失败"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("已保留"));
        QVERIFY(!m_orders->Write(row));
        QCOMPARE(contentOf(target), QByteArray("keep\n"));

        // Swapped for a link while open: the row is refused, not written through the link.
        row.type = 7;
        QVERIFY(m_orders->Write(row));
        QVERIFY(QFile::remove(path(FILE_MARGIN_ORDER_RESULT)));
        QVERIFY(QFile::link(target, path(FILE_MARGIN_ORDER_RESULT)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("打开文件失败"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("已保留"));
        QVERIFY(!m_orders->Write(row));
        QCOMPARE(contentOf(target), QByteArray("keep\n"));
    }

    // A reply whose row cannot be written (the file replaced by a link) keeps its row: written, in its order and
    // before the next reply's, once the file can be written again; never through the link.
    void answerWithheldWhileFileIsALink()
    {
        QVERIFY(m_cancels->open(m_dir->path()));
        registerOrder(*m_store, "cancel_h_1", kSpot, "401", true);
        registerOrder(*m_store, "cancel_h_1", kSpot, "402", true);
        const QString target = m_dir->path() + "/elsewhere.txt";
        QFile outside(target);
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("keep\n");
        outside.close();
        QVERIFY(QFile::remove(path(FILE_CANCEL_RESULT)));
        QVERIFY(QFile::link(target, path(FILE_CANCEL_RESULT)));
        QVariantMap reply = entrustReply("401", kSpot, 9, 1);
        reply.insert(KEY_ERROR_MESSAGE, QStringLiteral("委托不存在"));
        m_cancels->addCancelReply(reply);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("已保留"));
        QVERIFY(m_cancels->dealCancelOrderResult());
        QCOMPARE(contentOf(target), QByteArray("keep\n"));
        // Still a link at the next reply: both wait.
        m_cancels->addCancelReply(entrustReply("402", kSpot, 18));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("已保留"));
        QVERIFY(m_cancels->dealCancelOrderResult());
        QCOMPARE(contentOf(target), QByteArray("keep\n"));

        QVERIFY(QFile::remove(path(FILE_CANCEL_RESULT)));
        m_cancels->addCancelReply(entrustReply("402", kSpot, 18));
        QVERIFY(m_cancels->dealCancelOrderResult());
        QCOMPARE(contentOf(path(FILE_CANCEL_RESULT)),
            HEADER_CANCEL_RESULT.toUtf8() + "cancel_h_1,C001,10880001,9001,0,8,E55,1,1,委托不存在\n"
                + "cancel_h_1,C001,10880001,9001,0,4,E55,4,0,\n" + "cancel_h_1,C001,10880001,9001,0,4,E55,4,0,\n");
        QCOMPARE(contentOf(target), QByteArray("keep\n"));
    }

    // Rows of the intake and of replies kept back while their files are links wait in the spill, a few of them in
    // memory: a kill loses none of them (nor does a line of the spill torn by it), and a row already in its file
    // when the kill came (the spill not yet cleared) is not written again. Each file's rows go in the order they
    // were made, before its next row.
    void withheldRowsSurviveAKill_data()
    {
        QTest::addColumn<int>("inMemory");
        QTest::addColumn<bool>("killedAfterWriting");
        QTest::newRow("killed while the file is a link") << 1000 << false;
        QTest::newRow("killed while the file is a link, two rows in memory") << 2 << false;
        QTest::newRow("killed once the rows were written, before the spill was cleared") << 1000 << true;
        QTest::newRow("killed once the rows were written, two rows in memory") << 2 << true;
    }
    void withheldRowsSurviveAKill()
    {
        QFETCH(int, inMemory);
        QFETCH(bool, killedAfterWriting);
        const QString spill = m_dir->path() + "/withheld.rows";
        const auto clock = [this] { return QDateTime(m_today, QTime(12, 0)).toMSecsSinceEpoch(); };
        const auto makeSet = [&] {
            auto set = std::make_unique<ResultFileSet>(
                std::vector<std::pair<QString, QString>> { { "r%1.csv", "h\n" }, { "s%1.csv", "g\n" } }, clock);
            set->setSpillPath(spill);
            set->setWithheldInMemory(inMemory);
            return set;
        };
        auto set = makeSet();
        QVERIFY(set->open(m_dir->path()));
        const QString file = path("r%1.csv");
        const QString other = path("s%1.csv");
        const QString target = m_dir->path() + "/elsewhere.txt";
        for (const QString &linked : { file, other }) {
            QVERIFY(QFile::remove(linked));
            QVERIFY(QFile::link(target, linked));
        }
        QByteArray expected = "h\n";
        for (int k = 1; k <= 4; ++k) {
            const QByteArray refused = "refused " + QByteArray::number(k) + "\n";
            const QByteArray replies = "reply " + QByteArray::number(k) + "a\nreply " + QByteArray::number(k) + "b\n";
            QVERIFY(!set->append(0, refused, "test"));
            QVERIFY(!set->appendRows(0, replies, "test"));
            QVERIFY(!set->append(1, "other\n", "test"));
            expected += refused + replies;
        }
        QCOMPARE(set->withheldRows(0), expected);
        QVERIFY(!QFileInfo::exists(target));
        if (killedAfterWriting) {
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::remove(other));
            const QByteArray kept = contentOf(spill);
            QVERIFY(set->writeWithheld());
            QCOMPARE(contentOf(file), expected);
            QVERIFY(!QFileInfo::exists(spill));
            set.reset();
            QFile restored(spill);
            QVERIFY(restored.open(QIODevice::WriteOnly));
            restored.write(kept);
        } else {
            set.reset();
            QFile torn(spill);
            QVERIFY(torn.open(QIODevice::Append));
            torn.write("0\treply 5 cut sho");
            torn.close();
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::remove(other));
        }
        set = makeSet();
        QVERIFY(set->open(m_dir->path()));
        QVERIFY(set->append(0, "after\n", "test"));
        QCOMPARE(contentOf(file), expected + "after\n");
        QCOMPARE(contentOf(other), QByteArray("g\nother\nother\nother\nother\n"));
        QVERIFY(!QFileInfo::exists(spill));
        QVERIFY(set->withheldRows(0).isEmpty());
    }

    // A full disk stops a write part-way: the rows that reached the file stay, the part of the next is cut off
    // at once, and only the rest waits; once space returns every row is in the file once, in its order.
    void fullDiskWritesEveryRowOnce_data()
    {
        QTest::addColumn<int>("room"); // bytes left after the header
        QTest::addColumn<QByteArray>("in"); // the rows in the file once the write failed
        QTest::addColumn<int>("roomAgain"); // for the next row; -1: space is back
        QTest::addColumn<QByteArray>("inAgain");
        QTest::newRow("full inside the batch's second row") << 6 << QByteArray("a,1\n") << -1 << QByteArray();
        QTest::newRow("full just after a row") << 8 << QByteArray("a,1\nb,2\n") << -1 << QByteArray();
        QTest::newRow("full again while the withheld rows go in")
            << 6 << QByteArray("a,1\n") << 6 << QByteArray("a,1\nb,2\n");
    }
    void fullDiskWritesEveryRowOnce()
    {
        QFETCH(int, room);
        QFETCH(QByteArray, in);
        QFETCH(int, roomAgain);
        QFETCH(QByteArray, inAgain);
        const QByteArray batch = "a,1\nb,2\nc,3\n";
        Disk disk;
        auto set = resultSet(m_today);
        set->setWriter(disk.writer());
        QVERIFY(set->open(m_dir->path()));
        const QString file = path("r%1.csv");
        disk.room = room;
        QVERIFY(!set->appendRows(0, batch, "test"));
        QCOMPARE(contentOf(file), "h\n" + in);
        QCOMPARE(set->withheldRows(0), "h\n" + batch.mid(in.size()));
        disk.room = roomAgain;
        if (roomAgain >= 0) {
            QVERIFY(!set->append(0, "d,4\n", "test"));
            QCOMPARE(contentOf(file), "h\n" + inAgain);
            QCOMPARE(set->withheldRows(0), "h\n" + batch.mid(inAgain.size()) + "d,4\n");
            disk.room = -1;
            QVERIFY(set->writeWithheld());
        } else {
            QVERIFY(set->append(0, "d,4\n", "test"));
        }
        QCOMPARE(contentOf(file), "h\n" + batch + "d,4\n");
        QVERIFY(set->withheldRows(0).isEmpty());
    }

    // Two terminals write one result file. A fragment one of them left (a kill inside a write, or its own write
    // that a full disk stopped) never gets the other's row glued to it: every row is one whole line, and each is
    // in the file once.
    void twoWritersNeverGlueToAFragment_data()
    {
        QTest::addColumn<bool>("killed"); // else the other's write failed part-way
        QTest::newRow("the other killed inside a write") << true;
        QTest::newRow("the other's write stopped by a full disk") << false;
    }
    void twoWritersNeverGlueToAFragment()
    {
        QFETCH(bool, killed);
        Disk disk;
        auto one = resultSet(m_today);
        auto other = resultSet(m_today);
        other->setWriter(disk.writer());
        QVERIFY(one->open(m_dir->path()));
        QVERIFY(other->open(m_dir->path()));
        const QString file = path("r%1.csv");
        QVERIFY(one->append(0, "a,1\n", "test"));
        QByteArray otherRows;
        if (killed) {
            QFile torn(file);
            QVERIFY(torn.open(QIODevice::Append));
            torn.write("b,1,cut");
        } else {
            disk.room = 6;
            QVERIFY(!other->appendRows(0, "b,1\nb,2\n", "test"));
            otherRows = "b,1\n";
        }
        if (killed) {
            // Kept back while the fragment may still be written on; cut once it stayed as it is.
            QVERIFY(!one->append(0, "a,2\n", "test"));
            QCOMPARE(contentOf(file), "h\na,1\nb,1,cut");
            g_ticks += ResultFile::kTornTailSettleMs;
            QVERIFY(one->writeWithheld());
        } else {
            QVERIFY(one->append(0, "a,2\n", "test"));
        }
        QCOMPARE(contentOf(file), "h\na,1\n" + otherRows + "a,2\n");
        disk.room = -1;
        QVERIFY(other->append(0, "b,3\n", "test"));
        QCOMPARE(contentOf(file), "h\na,1\n" + otherRows + "a,2\n" + (killed ? "" : "b,2\n") + "b,3\n");
    }

    // A terminal of an older build takes no lock, and its write of several rows grows the file a page at a time; so
    // does any writer where the file system has no such locks. A last line without its line feed may then still be
    // written on: it is never cut, nor is a row written after it, while it changes. The rows wait, and go in once it
    // ends with its line feed; none of the other's rows is lost.
    void plainAppenderBesideIsNeverCut_data()
    {
        QTest::addColumn<bool>("withLocks");
        QTest::newRow("this terminal takes the lock") << true;
        QTest::newRow("a file system without such locks") << false;
    }
    void plainAppenderBesideIsNeverCut()
    {
        QFETCH(bool, withLocks);
        auto set = resultSet(m_today);
        if (!withLocks) {
            set->setLocker([](int, int) {
                errno = ENOLCK;
                return -1;
            });
        }
        QVERIFY(set->open(m_dir->path()));
        const QString file = path("r%1.csv");
        const int plain = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(plain >= 0);
        const auto closePlain = qScopeGuard([plain] { ::close(plain); });
        const auto plainWrite = [plain](const QByteArray &part) {
            return ::write(plain, part.constData(), std::size_t(part.size())) == part.size();
        };
        QVERIFY(plainWrite("p,1\np,2\np,"));
        QVERIFY(!set->append(0, "a,1\n", "test"));
        QCOMPARE(contentOf(file), QByteArray("h\np,1\np,2\np,"));
        g_ticks += ResultFile::kTornTailSettleMs - 1;
        QVERIFY(!set->writeWithheld());
        // The batch goes on, not yet to its end: it changed, and is given the whole time again.
        QVERIFY(plainWrite("3\np,4\np"));
        QVERIFY(!set->writeWithheld());
        g_ticks += ResultFile::kTornTailSettleMs - 1;
        QVERIFY(!set->appendRows(0, "a,2\n", "test"));
        QCOMPARE(contentOf(file), QByteArray("h\np,1\np,2\np,3\np,4\np"));
        QVERIFY(plainWrite(",5\n"));
        QVERIFY(set->writeWithheld());
        QCOMPARE(contentOf(file), QByteArray("h\np,1\np,2\np,3\np,4\np,5\na,1\na,2\n"));
    }

    // A file left without its header line gets it before its first row once it can be written: a torn header cut
    // on a full disk, or a file made here while another held its lock (the other may write first; then no header).
    void headerGoesInLater_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else the lock held by another
        QTest::newRow("a torn header met at a start on a full disk") << true;
        QTest::newRow("a file made while another holds its lock") << false;
    }
    void headerGoesInLater()
    {
        QFETCH(bool, fullDisk);
        const QString name = QStringLiteral("headed%1.csv");
        const QString file = path(name);
        ResultFileSet set({ { name, QStringLiteral("x,y\n") } },
            [this] { return QDateTime(m_today, QTime(12, 0)).toMSecsSinceEpoch(); });
        set.setTornTailTiming(ResultFile::kTornTailSettleMs, [] { return g_ticks.load(); });
        Disk disk;
        set.setWriter(disk.writer());
        // The outside holder takes the lock of the file as soon as it is there, before this terminal's first try.
        OutsideLock holder;
        bool taken = false;
        if (fullDisk) {
            QFile torn(file);
            QVERIFY(torn.open(QIODevice::WriteOnly));
            torn.write("x,");
            torn.close();
            disk.room = 0;
        } else {
            set.setLocker([&](int fd, int operation) {
                if (!taken && (operation & LOCK_EX)) {
                    taken = true;
                    if (!holder.take(file))
                        qFatal("the outside holder could not take the lock");
                }
                return ::flock(fd, operation);
            });
        }
        QVERIFY(set.open(m_dir->path()));
        if (fullDisk)
            g_ticks += ResultFile::kTornTailSettleMs; // the torn header stayed as it is: a kill's
        else
            QVERIFY(holder.held());
        QVERIFY(!set.append(0, "b,2\n", "test"));
        QVERIFY(!contentOf(file).contains("b,2"));
        disk.room = -1;
        holder.release();
        QVERIFY(set.append(0, "c,3\n", "test"));
        QCOMPARE(contentOf(file), QByteArray("x,y\nb,2\nc,3\n"));
    }

    // While one terminal is inside its write, the other's row is kept back at once, not waited in: neither is cut
    // nor glued to the other, and the kept row goes in once, whole, after the first write ended.
    void writerInsideAWriteKeepsTheRowBack()
    {
        auto one = resultSet(m_today);
        auto other = resultSet(m_today);
        QVERIFY(one->open(m_dir->path()));
        QVERIFY(other->open(m_dir->path()));
        Gate gate;
        std::atomic<bool> first { true };
        one->setWriter([&](int fd, const char *data, std::size_t size) -> ssize_t {
            // The first three bytes of the row are in the file when the write is held.
            if (first.exchange(false)) {
                const ssize_t written = ::write(fd, data, std::min<std::size_t>(size, 3));
                gate.pass();
                return written;
            }
            return ::write(fd, data, size);
        });
        std::atomic<bool> oneWrote { false };
        std::atomic<bool> otherDone { false };
        std::atomic<bool> otherWrote { false };
        std::thread oneThread([&] { oneWrote = one->append(0, "a,held row\n", "test"); });
        std::thread otherThread;
        struct Join
        {
            Gate &gate;
            std::thread &a;
            std::thread &b;
            ~Join()
            {
                gate.open();
                if (a.joinable())
                    a.join();
                if (b.joinable())
                    b.join();
            }
        } join { gate, oneThread, otherThread };
        QTRY_VERIFY(gate.holding());
        const QString file = path("r%1.csv");
        QCOMPARE(contentOf(file), QByteArray("h\na,h"));
        otherThread = std::thread([&] {
            otherWrote = other->append(0, "b,1\n", "test");
            otherDone = true;
        });
        // Returns while the first write is still held.
        QTRY_VERIFY(otherDone);
        QVERIFY(gate.holding());
        QVERIFY(!otherWrote);
        QCOMPARE(contentOf(file), QByteArray("h\na,h"));
        QCOMPARE(other->withheldRows(0), QByteArray("h\nb,1\n"));
        gate.open();
        oneThread.join();
        QVERIFY(oneWrote);
        QVERIFY(other->writeWithheld());
        QVERIFY(other->writeWithheld());
        QVERIFY(other->withheldRows(0).isEmpty());
        QCOMPARE(contentOf(file), QByteArray("h\na,held row\nb,1\n"));
    }

    // An outside program takes the order file's lock and keeps it. A row the form writes on its own thread does not
    // wait for it: it is kept back, and the writer thread's retries put it in once the lock is let go, once.
    void fileLockedByAnotherKeepsTheRowBack()
    {
        QVERIFY(m_orders->open(m_dir->path()));
        registerOrder(*m_store, "order_l_1", kSpot, "401");
        m_orders->start();
        // The writer has written a batch and has no row left over: it waits for the next one.
        m_orders->addOrderReply(entrustReply("401", kSpot, 2));
        const QString file = path(FILE_ORDER_RESULT);
        QTRY_VERIFY(contentOf(file).contains("order_l_1"));
        const QByteArray before = contentOf(file);

        const int holder = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        struct Holder
        {
            int fd;
            std::thread worker;
            void release()
            {
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
            }
            ~Holder()
            {
                release();
                if (worker.joinable())
                    worker.join();
            }
        } hold { holder, {} };
        // The row is on the disk before the writer lets the lock go: the outside holder takes it once it is free.
        QTRY_VERIFY(::flock(holder, LOCK_EX | LOCK_NB) == 0);
        OrderResultRecord row;
        row.fileName = "order_l_2";
        std::atomic<bool> done { false };
        std::atomic<bool> written { true };
        hold.worker = std::thread([&] {
            written = m_orders->Write(row);
            done = true;
        });
        // Returns while the lock is still held.
        QTRY_VERIFY(done);
        QVERIFY(!written);
        QCOMPARE(contentOf(file), before);
        QCOMPARE(m_orders->withheldRows(OrderResult::OrderFile),
            HEADER_ORDER_RESULT.toUtf8() + "order_l_2,,,0,,0,,0,,-1,\n");
        hold.release();
        QTRY_VERIFY(m_orders->withheldRows(OrderResult::OrderFile).isEmpty());
        m_orders->stop();
        QCOMPARE(contentOf(file), before + "order_l_2,,,0,,0,,0,,-1,\n");
    }

    void midnightMovesToNewDay()
    {
        QVERIFY(m_orders->open(m_dir->path()));
        QVERIFY(m_cancels->open(m_dir->path()));
        OrderResultRecord row;
        row.fileName = "order_d_1";
        QVERIFY(m_orders->Write(row));
        const QDate yesterday = m_today;
        m_today = m_today.addDays(1);
        row.fileName = "order_d_2";
        QVERIFY(m_orders->Write(row));
        CancelResultRecord cancel;
        cancel.fileName = "cancel_d_2";
        QVERIFY(m_cancels->Write(cancel));
        QCOMPARE(
            contentOf(path(FILE_ORDER_RESULT, yesterday)), HEADER_ORDER_RESULT.toUtf8() + "order_d_1,,,0,,0,,0,,-1,\n");
        QCOMPARE(contentOf(path(FILE_ORDER_RESULT)), HEADER_ORDER_RESULT.toUtf8() + "order_d_2,,,0,,0,,0,,-1,\n");
        QCOMPARE(contentOf(path(FILE_ALGO_CMD_RESULT)), HEADER_ALGO_CMD_RESULT.toUtf8());
        QCOMPARE(contentOf(path(FILE_CANCEL_RESULT)), HEADER_CANCEL_RESULT.toUtf8() + "cancel_d_2,,,0,0,0,,,-1,\n");
    }

    void entrustReplies()
    {
        QVERIFY(m_orders->open(m_dir->path()));
        registerOrder(*m_store, "order_e_1", kSpot, "101");
        registerOrder(*m_store, "marginorder_e_1", kCredit, "102");
        QList<QVariantMap> heard;
        m_orders->setReplyListener([&](const QVariantMap &reply) { heard << reply; });
        m_orders->addOrderReply(entrustReply("101", kSpot, 8));
        m_orders->addOrderReply(entrustReply("102", kCredit, 18, 30001));
        m_orders->addOrderReply(entrustReply("999", kSpot, 8)); // not a file order
        m_orders->addOrderReply(entrustReply("101", "555", 8)); // no such account
        QCOMPARE(heard.size(), 4);
        QVERIFY(m_orders->dealOrderResult());
        QVERIFY(!m_orders->dealOrderResult());
        QCOMPARE(contentOf(path(FILE_ORDER_RESULT)),
            HEADER_ORDER_RESULT.toUtf8() + "order_e_1,C001,10880001,9001,600000,101,E55,2,F,0,\n");
        QCOMPARE(contentOf(path(FILE_MARGIN_ORDER_RESULT)),
            HEADER_MARGIN_ORDER_RESULT.toUtf8()
                + "marginorder_e_1,C001,98800003,9001,600000,101,E55,4,4,30001,资金不足 请检查,7\n");
        FileStatistic stat;
        QVERIFY(m_store->GetFileStatistic("101", stat));
        QCOMPARE(stat.successCount, 1);
        QVERIFY(m_store->GetFileStatistic("102", stat));
        QCOMPARE(stat.failCount, 1);
    }

    // Another terminal of the account sends under the same client sequence ids: a reply under a line's id that names
    // another order (client order number, account, security) is not the line's row, nor its answer. A field the
    // reply leaves out is not compared, and fields are compared as they mean: a gateway pads them with blanks or
    // writes the security with its market's suffix.
    void replyNamingAnotherOrder_data()
    {
        QTest::addColumn<QVariant>("orderNo");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("security");
        QTest::addColumn<bool>("written");

        QTest::newRow("the line's order") << QVariant(9001u) << QString(kSpot) << "600000" << true;
        QTest::newRow("another client order number") << QVariant(9002u) << QString(kSpot) << "600000" << false;
        QTest::newRow("a client order number that is no number")
            << QVariant("9001x") << QString(kSpot) << "600000" << false;
        QTest::newRow("another security") << QVariant(9001u) << QString(kSpot) << "000001" << false;
        QTest::newRow("another account") << QVariant(9001u) << QString(kCredit) << "600000" << false;
        QTest::newRow("without order number and security") << QVariant(QString()) << QString(kSpot) << "" << true;
        QTest::newRow("client order number and security padded")
            << QVariant(" 9001\t") << QString(kSpot) << "600000 " << true;
        QTest::newRow("the security with its market's suffix")
            << QVariant("9001") << QString(kSpot) << "600000.SH" << true;
        QTest::newRow("the suffix in lower case") << QVariant(9001u) << QString(kSpot) << "600000.sh" << true;
        QTest::newRow("the suffix of another market") << QVariant(9001u) << QString(kSpot) << "600000.SZ" << false;
        QTest::newRow("another client order number padded") << QVariant("9002 ") << QString(kSpot) << "600000" << false;
        QTest::newRow("the account padded") << QVariant(9001u) << QString(kSpot) + "  "
                                            << " 600000" << true;
        QTest::newRow("line ends after the security and the account") << QVariant(9001u) << QString(kSpot) + "\r"
                                                                      << "600000\r\n"
                                                                      << true;
    }

    void replyNamingAnotherOrder()
    {
        QFETCH(QVariant, orderNo);
        QFETCH(QString, account);
        QFETCH(QString, security);
        QFETCH(bool, written);

        QVERIFY(m_orders->open(m_dir->path()));
        FileRequestRecord line {};
        line.kind = FileKindOrder;
        setText(line.payload.entrust.requestParams.fundAccount, kSpot);
        setText(line.payload.entrust.requestParams.clientSeqId, "501");
        setText(line.payload.entrust.kalOrderNo, "9001");
        setText(line.payload.entrust.securityCode, "600000");
        line.payload.entrust.marketCode = TSMarketCode_XSHG;
        m_store->AddOrderFile("order_g_1", { &line });

        QVariantMap reply = entrustReply("501", account, 8);
        reply.insert(KEY_ORDER_NO, orderNo);
        reply.insert(KEY_SECURITY_CODE, security);
        m_orders->addOrderReply(reply);
        QVERIFY(m_orders->dealOrderResult());
        const QByteArray rows = contentOf(path(FILE_ORDER_RESULT)) + contentOf(path(FILE_MARGIN_ORDER_RESULT));
        QCOMPARE(rows.contains("order_g_1,"), written);
        // The row names the account and security as they mean, without a gateway's padding.
        if (written && !account.trimmed().isEmpty())
            QVERIFY2(rows.contains("," + QString(account).trimmed().toUtf8() + ","), rows.constData());
        QVERIFY2(!rows.contains(" 600000") && !rows.contains("600000 ") && !rows.contains('\r'), rows.constData());
        FileStatistic stat;
        QVERIFY(m_store->GetFileStatistic("501", stat));
        QCOMPARE(stat.successCount, written ? 1 : 0);
    }

    void cancelReplies()
    {
        QVERIFY(m_cancels->open(m_dir->path()));
        registerOrder(*m_store, "cancel_f_1", kSpot, "201", true);
        QVariantMap reply = entrustReply("201", kSpot, 18);
        reply.insert(KEY_ERROR_CODE, QString());
        reply.insert(KEY_REPLY_ENTRUST_NO, 8802u);
        m_cancels->addCancelReply(reply);
        QVERIFY(m_cancels->dealCancelOrderResult());
        QCOMPARE(contentOf(path(FILE_CANCEL_RESULT)),
            HEADER_CANCEL_RESULT.toUtf8() + "cancel_f_1,C001,10880001,9001,8802,4,E55,4,,\n");
        FileStatistic stat;
        QVERIFY(m_store->GetFileStatistic("201", stat));
        QCOMPARE(stat.successCount, 1);
    }

    // The writer threads write replies as they come and are joined at stop and at destruction.
    void writerThreads()
    {
        QVERIFY(m_orders->open(m_dir->path()));
        QVERIFY(m_cancels->open(m_dir->path()));
        registerOrder(*m_store, "order_g_1", kSpot, "301");
        registerOrder(*m_store, "cancel_g_1", kSpot, "302", true);
        m_orders->start();
        m_cancels->start();
        m_orders->addOrderReply(entrustReply("301", kSpot, 2));
        m_cancels->addCancelReply(entrustReply("302", kSpot, 18));
        QTRY_VERIFY(contentOf(path(FILE_ORDER_RESULT)).contains("order_g_1"));
        QTRY_VERIFY(contentOf(path(FILE_CANCEL_RESULT)).contains("cancel_g_1"));
        m_orders->stop();
        // Replies queued while stopped are written at the next start; the destructor joins a running writer.
        m_orders->addOrderReply(entrustReply("301", kSpot, 8));
        m_orders->start();
        QTRY_VERIFY(contentOf(path(FILE_ORDER_RESULT)).count('\n') == 3);
        m_orders.reset();
        m_cancels.reset();
    }
};

QTEST_GUILESS_MAIN(tst_ResultFiles)
#include "tst_resultfiles.moc"
