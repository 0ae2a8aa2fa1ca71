// The cancel side: lines of cancel and margin cancel files, the request completed from the stored order, the
// cancel files claimed and read into rows, statistics and queued requests, the cancel senders taking one
// cancel per account in turn on a loopback gateway, and the row a cancel left unanswered gets at the next start.

#include "FilebasketFixture.h"

#include <FileCodes.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <upload/CancelFileValidator.h>
#include <upload/CancelResult.h>
#include <upload/EntrustDirScanner.h>
#include <upload/EntrustOrderManager.h>
#include <upload/FileOrderJournal.h>
#include <upload/FileOrderPipeline.h>
#include <upload/FileStatisticStore.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace filebasket;
using namespace fbtest;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

FileRequestRecord cancelRecord(const QByteArray &account, int number)
{
    FileRequestRecord record {};
    record.kind = CancelFileKindCancel;
    setText(record.payload.cancel.requestParams.fundAccount, account);
    setText(record.payload.cancel.kalOrderNo, QByteArray::number(number));
    setText(record.payload.cancel.origEntrustNo, "E" + QByteArray::number(number));
    return record;
}

// The cancel side's intake in temporary folders: statistics, result files and send queues of its own.
struct CancelDesk
{
    QTemporaryDir requests;
    QTemporaryDir replies;
    FileStatisticStore store;
    CancelResult results { &store };
    EntrustCancelOrderManager sender;

    bool open() { return results.open(replies.path()); }
    IntakeTargets targets(FileStatisticStore *statistics = nullptr)
    {
        IntakeTargets targets;
        targets.store = statistics ? statistics : &store;
        targets.cancelResults = &results;
        targets.sender = &sender;
        targets.today = [] { return QDate(2026, 12, 18); };
        targets.workers = 1;
        return targets;
    }
};

} // namespace

class tst_CancelIntake : public QObject
{
    Q_OBJECT

    vextest::TradeGateway m_gateway { vextest::TradeGateway::Options { true, false } };
    QFileInfo m_cancel { "/requests/cancel_demo_20261218093015123.csv" };
    QFileInfo m_margin { "/requests/margincancel_demo_20261218093015123.csv" };

private slots:
    void initTestCase()
    {
        seedStore();
        TSEntrustEntityField order {};
        setText(order.custId, kSpot); // the store keys orders by the fund account held here
        setText(order.entrustNo, "E900");
        setText(order.securityCode, "000001");
        order.marketCode = TSMarketCode_XSHE;
        order.side = TSSide_SELL;
        order.businessType = TSBusinessType_CASH_AUCTION;
        VexBusinessData::GetInstance()->AddKalOrder(order);
        // One the day's answers named under the account padded, as some gateways pad it.
        setText(order.custId, QByteArray(kSpot) + "  ");
        setText(order.entrustNo, "E902");
        VexBusinessData::GetInstance()->AddKalOrder(order);
    }

    void lines_data()
    {
        QTest::addColumn<bool>("margin");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        const QString spot = kSpot;
        const QString credit = kCredit;
        QTest::newRow("cancel header") << false << 0 << "cust_id,fund_account_id,account_id,origOrdID,client_order_id"
                                       << QString();
        QTest::newRow("cancel header in a margin file")
            << true << 0 << "cust_id,fund_account_id,account_id,origOrdID,client_order_id"
            << "标题数量有误，应有6，实际为5";
        QTest::newRow("margin header, sixth name wrong")
            << true << 0 << "cust_id,fund_account_id,account_id,origOrdID,client_order_id,asset"
            << "标题有误，应为asset_prop，实际为asset";
        QTest::newRow("cancel line") << false << 1 << "C001," + spot + ",A1,E900," << QString();
        QTest::newRow("empty account_id at line 3") << false << 3 << "C001," + spot + ",,E900,"
                                                    << "第3行 account_id为空";
        QTest::newRow("six fields") << false << 1 << "C001," + spot + ",A1,E900,,"
                                    << "内容数量有误，应有5，实际为6";
        QTest::newRow("client_order_id abc")
            << false << 1 << "C001," + spot + ",A1,E900,abc"
            << "client_order_id应为不超过uint64(即18446744073709551616)的正整数。现在为：abc";
        QTest::newRow("NUL inside origOrdID") << false << 1 << "C001," + spot + QStringLiteral(",A1,E9\u00000,")
                                              << QStringLiteral("第1行 origOrdID含有无法按原样发送的字符：E9\\x000");
        QTest::newRow("foreign account") << false << 1 << "C001,555,A1,E900,"
                                         << "资金账户与用户登录不符，账号为555";
        QTest::newRow("credit account in a cancel file") << false << 1 << "C001," + credit + ",E1,E900,"
                                                         << "资金账户不是现货账户，账号为" + credit;
        QTest::newRow("margin cancel line") << true << 1 << "C003," + credit + ",E1,E77,55,7" << QString();
        QTest::newRow("margin asset_prop 0") << true << 1 << "C003," + credit + ",E1,E77,55,0"
                                             << "资产账户属性字段不正确:0";
        QTest::newRow("ordinary account in a margin file") << true << 1 << "C003," + spot + ",E1,E77,55,"
                                                           << "资金账户不是信用账户，账号为" + spot;
    }
    void lines()
    {
        QFETCH(bool, margin);
        QFETCH(int, index);
        QFETCH(QString, line);
        QFETCH(QString, message);
        CancelResultRecord result;
        FileRequestRecord record {};
        const bool accepted = margin ? checkMarginCancelLine(line, index, m_margin, result, record, 2)
                                     : checkCancelLine(line, index, m_cancel, result, record, 1);
        QCOMPARE(result.errorInfo, message);
        QCOMPARE(accepted, message.isEmpty());
        QCOMPARE(result.type, margin ? 7 : 0);
        QCOMPARE(record.kind, margin ? 2 : 1);
        QCOMPARE(result.errorCode, QStringLiteral("-1"));
    }

    void requestCompletedFromStoredOrder()
    {
        CancelResultRecord result;
        FileRequestRecord record {};
        QVERIFY(checkCancelLine(QStringLiteral("C001,%1,A1,E900,").arg(kSpot), 1, m_cancel, result, record, 1));
        const TSSingleCancellationField &c = record.payload.cancel;
        QCOMPARE(int(c.marketCode), 102);
        QCOMPARE(int(c.side), 2);
        QCOMPARE(int(c.businessType), 1);
        QCOMPARE(textOf(c.origEntrustNo), QStringLiteral("E900"));
        QCOMPARE(textOf(c.requestParams.assetProp), QStringLiteral("0"));
        QCOMPARE(textOf(c.requestParams.traderName), QString::fromLatin1(kTrader));
        QVERIFY(textOf(c.kalOrderNo).toULongLong() != 0);
        QVERIFY(textOf(c.kalOrderNo) != textOf(c.requestParams.clientSeqId));

        // An order filed under the account padded is the line's all the same.
        QVERIFY(checkCancelLine(QStringLiteral("C001,%1,A1,E902,").arg(kSpot), 1, m_cancel, result, record, 1));
        QCOMPARE(int(record.payload.cancel.marketCode), 102);
        QCOMPARE(int(record.payload.cancel.side), 2);
        QCOMPARE(int(record.payload.cancel.businessType), 1);

        // An order the store does not hold leaves market, side and business type at 0.
        QVERIFY(checkCancelLine(QStringLiteral("C001,%1,A1,E404,42").arg(kSpot), 1, m_cancel, result, record, 1));
        QCOMPARE(int(record.payload.cancel.marketCode), 0);
        QCOMPARE(textOf(record.payload.cancel.kalOrderNo), QStringLiteral("42"));
    }

    void cancelFilesClaimedAndRead()
    {
        CancelDesk desk;
        QVERIFY(desk.open());
        const QTemporaryDir &requests = desk.requests;
        FileStatisticStore &store = desk.store;
        CancelResult &results = desk.results;
        EntrustCancelOrderManager &sender = desk.sender;
        EntrustCancelOrderDirScanner scanner(desk.targets());
        scanner.setRequestDir(requests.path());
        const auto drop = [&](const QString &name, const QByteArray &text) {
            QFile file(requests.path() + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.flush();
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        };
        drop("cancel_a_20261218100000001.csv",
            "cust_id,fund_account_id,account_id,origOrdID,client_order_id\n"
            "C001,10880001,A1,E900,\nC001,10880001,A1,,\n");
        drop("margincancel_b_20261218100000002.csv", "cust_id,fund_account_id,account_id,origOrdID,client_order_id\n");
        drop("order_c_20261218100000003.csv", "not a cancel file\n");
        scanner.scanOnce();
        QTRY_COMPARE(scanner.filesInWork(), 0);
        const QString archive = requests.path() + "/sourcefiles/2026-12-18/";
        QVERIFY(QFileInfo::exists(archive + "cancel_a_20261218100000001.csv"));
        QVERIFY(QFileInfo::exists(archive + "margincancel_b_20261218100000002.csv"));
        QVERIFY(QFileInfo::exists(requests.path() + "/order_c_20261218100000003.csv"));
        QCOMPARE(sender.queuedCount(), 1);
        QVERIFY(store.HasFile("cancel_a_20261218100000001"));
        QFile rows(results.filePath(CancelResult::CancelFile));
        QVERIFY(rows.open(QIODevice::ReadOnly));
        rows.readLine();
        QCOMPARE(rows.readAll(), QByteArray("cancel_a_20261218100000001,,,0,0,0,,,-1,第2行 origOrdID为空\n"));
        QFile marginRows(results.filePath(CancelResult::MarginCancelFile));
        QVERIFY(marginRows.open(QIODevice::ReadOnly));
        marginRows.readLine();
        QCOMPARE(marginRows.readAll(),
            QByteArray("margincancel_b_20261218100000002,,,0,0,0,,,-1,标题数量有误，应有6，实际为5,7\n"));
    }

    // A cancel file written in place by a writer that pauses: a pause inside the last column (client_order_id) or
    // before the line feed holds the file until the line is whole, so no cancel goes with a cut id; lines written
    // after the take get rows with the columns they let us read, however long the writer paused. The quiet times
    // are scaled down a tenth (0.2 s, and 1 s for a last line without its line feed), on a clock of the test's;
    // pause is where the writer stops in line 3: "id" after 270000 of 2700001503, "feed" before its line feed,
    // "line" after it.
    void cancelFileWrittenInPlace_data()
    {
        QTest::addColumn<QString>("pause");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QByteArray>("rows");
        const QStringList all { "2700001501", "2700001502", "2700001503", "2700001504" };
        QTest::newRow("a pause of 2.2 s inside client_order_id") << QString("id") << 220 << all << QByteArray();
        QTest::newRow("a pause of 3 s inside client_order_id") << QString("id") << 300 << all << QByteArray();
        QTest::newRow("a pause of 3.5 s inside client_order_id") << QString("id") << 350 << all << QByteArray();
        QTest::newRow("a pause of 3.5 s before the line feed") << QString("feed") << 350 << all << QByteArray();
        QTest::newRow("a pause of 3 s after a whole line: the rest refused, each row with its columns")
            << QString("line") << 300 << QStringList(all.mid(0, 3))
            << QByteArray("cancel_inplace_20261218100000040,C001,10880001,2700001504,0,0,E904,,-1,"
                          "第4行 文件被取走后仍在写入，该行未读取，未发送\n");
        QTest::newRow("a pause past the longer quiet time before the line feed: the line feed is no line")
            << QString("feed") << 1100 << QStringList(all.mid(0, 3))
            << QByteArray("cancel_inplace_20261218100000040,C001,10880001,2700001504,0,0,E904,,-1,"
                          "第4行 文件被取走后仍在写入，该行未读取，未发送\n");
        QTest::newRow(
            "a pause of 11.5 s inside client_order_id: the cut id read, its rest no row, the next line refused")
            << QString("id") << 11500 << QStringList { "2700001501", "2700001502", "270000" }
            << QByteArray("cancel_inplace_20261218100000040,C001,10880001,2700001504,0,0,E904,,-1,"
                          "第4行 文件被取走后仍在写入，该行未读取，未发送\n");
    }
    void cancelFileWrittenInPlace()
    {
        QFETCH(QString, pause);
        QFETCH(int, pauseMs);
        QFETCH(QStringList, sent);
        QFETCH(QByteArray, rows);
        CancelDesk desk;
        QVERIFY(desk.open());
        QTemporaryDir &requests = desk.requests;
        EntrustCancelOrderManager &sender = desk.sender;
        const qint64 epoch = QDateTime::currentMSecsSinceEpoch();
        std::atomic<qint64> now { epoch };
        IntakeTargets targets = desk.targets();
        targets.clock = [&now] { return qint64(now); };
        targets.quietMs = 200;
        targets.cutLineQuietMs = 1000;
        EntrustCancelOrderDirScanner scanner(targets);
        scanner.setRequestDir(requests.path());

        QByteArray text = "cust_id,fund_account_id,account_id,origOrdID,client_order_id\n";
        for (int k = 1; k <= 4; ++k)
            text += QStringLiteral("C001,%1,A1,E90%2,270000150%2\n").arg(kSpot).arg(k).toUtf8();
        const int line3 = text.indexOf("C001,10880001,A1,E903");
        const int line4 = text.indexOf("C001,10880001,A1,E904");
        const int cut = pause == "id" ? text.indexOf("270000", line3) + 6 : pause == "feed" ? line4 - 1 : line4;
        QFile writer(requests.path() + "/cancel_inplace_20261218100000040.csv");
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const auto write = [&](const QByteArray &bytes) {
            writer.write(bytes);
            writer.setFileTime(QDateTime::fromMSecsSinceEpoch(now), QFileDevice::FileModificationTime);
        };
        write(text.left(cut));
        QStringList ids;
        for (qint64 t = 0; t <= pauseMs + 2000; t += 10) {
            now = epoch + t;
            if (t == pauseMs)
                write(text.mid(cut)); // after the rename: into the archived copy
            scanner.scanOnce();
            QTRY_COMPARE(scanner.filesInWork(), 0);
            QVector<FileRequestRecord> one;
            QString account;
            while (sender.takeBatch(one, &account)) {
                for (const FileRequestRecord &record : qAsConst(one))
                    ids << textOf(record.payload.cancel.kalOrderNo);
                one.clear();
                sender.finishBatch(account);
            }
        }
        QCOMPARE(ids, sent);
        QFile written(desk.results.filePath(CancelResult::CancelFile));
        QVERIFY(written.open(QIODevice::ReadOnly));
        written.readLine();
        QCOMPARE(written.readAll(), rows);
    }

    // A cancel taken by a sender and never answered: at the next start its row says what became of the order it
    // names, as the gateway holds it now, under either convention of its client_order_id; done (error 0) only
    // where that order is cancelled. One never taken was never sent.
    void unansweredCancelJudgedByItsOrder_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("cancelId"); // "900": the order's own client_order_id
        QTest::addColumn<int>("status"); // of the named order at the gateway; -1: not there
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("text");
        const QString done = QStringLiteral("已撤销：程序在发送时退出，柜台查得原委托已撤销，请人工核对");
        const QString open
            = QStringLiteral("撤单未生效：程序在发送时退出，柜台查得原委托仍未撤销，请人工核对，不会自动重发");
        const QString pending
            = QStringLiteral("状态未知：程序在发送时退出，柜台查得原委托正在撤单，请人工核对，不会自动重发");
        const QString final = QStringLiteral(
            "撤单未生效：程序在发送时退出，柜台查得原委托已是最终状态，未被撤销，请人工核对，不会自动重发");
        const QString missing
            = QStringLiteral("状态未知：程序在发送时退出，柜台未查到原委托，请人工核对，不会自动重发");
        QTest::newRow("cancelled") << true << "4401" << 18 << QByteArray("0") << done;
        QTest::newRow("cancelled, under the order's own id") << true << "900" << 18 << QByteArray("0") << done;
        QTest::newRow("partly filled, the rest cancelled") << true << "4401" << 17 << QByteArray("0") << done;
        QTest::newRow("still open") << true << "4401" << 2 << QByteArray("-1") << open;
        QTest::newRow("still open, under the order's own id") << true << "900" << 2 << QByteArray("-1") << open;
        QTest::newRow("partly filled, still open") << true << "4401" << 7 << QByteArray("-1") << open;
        QTest::newRow("cancel pending") << true << "4401" << 4 << QByteArray("-1") << pending;
        QTest::newRow("filled") << true << "900" << 8 << QByteArray("-1") << final;
        QTest::newRow("rejected") << true << "4401" << 14 << QByteArray("-1") << final;
        QTest::newRow("not at the gateway") << true << "4401" << -1 << QByteArray("-1") << missing;
        QTest::newRow("never taken") << false << "900" << 18 << QByteArray("-1")
                                     << QStringLiteral("未发送：程序在发送前退出，请求未发出，不会自动重发");
    }
    void unansweredCancelJudgedByItsOrder()
    {
        QFETCH(bool, taken);
        QFETCH(QString, cancelId);
        QFETCH(int, status);
        QFETCH(QByteArray, code);
        QFETCH(QString, text);
        const QDate day(2026, 12, 18);
        CancelDesk desk;
        QVERIFY(desk.open());
        FileOrderJournal journal([day] { return day; });
        journal.setRequestDir(desk.requests.path());
        {
            EntrustCancelOrderDirScanner scanner(desk.targets());
            scanner.setRequestDir(desk.requests.path());
            scanner.setJournal(&journal);
            QFile file(desk.requests.path() + "/cancel_j_20261218100000001.csv");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("cust_id,fund_account_id,account_id,origOrdID,client_order_id\nC001," + QByteArray(kSpot)
                + ",A1,E900," + cancelId.toLatin1() + "\n");
            file.flush();
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
            file.close();
            scanner.scanOnce();
            QTRY_COMPARE(scanner.filesInWork(), 0);
        }
        QVector<FileRequestRecord> batch;
        QString account;
        QVERIFY(desk.sender.takeBatch(batch, &account));
        if (taken)
            QVERIFY(journal.taking(FileOrderJournal::CancelSide, batch));

        FileStatisticStore restartedStore;
        EntrustCancelOrderDirScanner restarted(desk.targets(&restartedStore));
        restarted.setRequestDir(desk.requests.path());
        const QString rowsPath = desk.results.filePath(CancelResult::CancelFile);
        restarted.recover(FileOrderJournal::read(journal.pathFor(day)), FileOrderPipeline::rowsOf({ rowsPath }),
            [&](bool cancelSide, int, const QString &fundAccount, const QString &no) {
                QVector<GatewayHolding> held;
                if (cancelSide && fundAccount == kSpot && no == "E900" && status >= 0) {
                    GatewayHolding order;
                    order.found = true;
                    order.entrustNo = "E900";
                    order.orderStatus = status;
                    held << order;
                }
                return held;
            });
        QFile rows(rowsPath);
        QVERIFY(rows.open(QIODevice::ReadOnly));
        rows.readLine();
        const QList<QByteArray> row = rows.readAll().trimmed().split(',');
        QCOMPARE(row.size(), 10);
        QCOMPARE(QString::fromUtf8(row.at(3)), cancelId);
        QCOMPARE(row.at(4), QByteArray("0")); // the cancel's own number is not known
        QCOMPARE(row.at(6), QByteArray("E900"));
        QCOMPARE(row.at(8), code);
        QCOMPARE(QString::fromUtf8(row.at(9)), text);
        if (taken && status >= 0)
            QCOMPARE(row.at(5).toInt(), orderStatusToFileCode(status));
    }

    // The start-up reads the order a cancel names from the day's orders the login stored: an ordinary account's for
    // a cancel file, a credit account's for a margin cancel file.
    void storedOrderOfACancel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("orderNo");
        QTest::addColumn<int>("status"); // -1: not found
        QTest::newRow("ordinary order") << int(CancelFileKindCancel) << QString(kSpot) << "E900" << 0;
        QTest::newRow("credit order") << int(CancelFileKindMarginCancel) << QString(kCredit) << "E901" << 18;
        QTest::newRow("no such order") << int(CancelFileKindCancel) << QString(kSpot) << "E404" << -1;
        QTest::newRow("another account's order") << int(CancelFileKindCancel) << QString(kSpot) << "E901" << -1;
        QTest::newRow("an ordinary order in a margin file")
            << int(CancelFileKindMarginCancel) << QString(kSpot) << "E900" << -1;
    }
    void storedOrderOfACancel()
    {
        QFETCH(int, kind);
        QFETCH(QString, account);
        QFETCH(QString, orderNo);
        QFETCH(int, status);
        TSEntrustEntityField credit {};
        setText(credit.custId, kCredit);
        setText(credit.entrustNo, "E901");
        setText(credit.kalOrderNo, "901");
        credit.ordStatus = TSOrderStatus_CANCELED;
        VexBusinessData::GetInstance()->AddKalCreditOrder(credit);
        const QVector<GatewayHolding> held = FileOrderPipeline::storedHolding(true, kind, account, orderNo);
        QCOMPARE(held.size(), status < 0 ? 0 : 1);
        if (status >= 0) {
            QVERIFY(held.first().found);
            QCOMPARE(held.first().entrustNo, orderNo);
            QCOMPARE(held.first().orderStatus, status);
        }
    }

    void sendersTakeOneCancelPerAccountInTurn()
    {
        qputenv("SSL_CERT_FILE", m_gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(m_gateway.port()), QString());
        session->connect();
        QVERIFY(QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound()));

        EntrustCancelOrderManager manager;
        QVector<FileRequestRecord> a;
        QVector<FileRequestRecord> b;
        for (int i = 0; i < 3; ++i) {
            a << cancelRecord("A", 100 + i);
            b << cancelRecord("B", 200 + i);
        }
        manager.enqueue(a);
        manager.enqueue(b);
        QStringList taken;
        QVector<FileRequestRecord> one;
        QString account;
        while (manager.takeBatch(one, &account)) {
            QCOMPARE(one.size(), 1);
            taken << textOf(one.at(0).payload.cancel.kalOrderNo);
            one.clear();
            manager.finishBatch(account);
        }
        QCOMPARE(taken, QStringList({ "100", "200", "101", "201", "102", "202" }));

        manager.enqueue(a);
        manager.createThreads(3);
        manager.start();
        QVERIFY(m_gateway.waitForMessage(pb::SingleCancellationRequestMsg, 3).has_value());
        manager.stop();
        QStringList sent;
        for (const vextest::ReceivedMessage &m : m_gateway.received()) {
            if (m.envelope.messagetype() == pb::SingleCancellationRequestMsg)
                sent << QString::fromStdString(m.envelope.singlecancellationrequest().kalorderno());
        }
        QCOMPARE(sent, QStringList({ "100", "101", "102" }));
    }
};

QTEST_GUILESS_MAIN(tst_CancelIntake)
#include "tst_cancelintake.moc"
