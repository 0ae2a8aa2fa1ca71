// The order-side send queues: batches per fund account in round-robin order, an account held by one sender passed
// by the others, file order per account with three senders on a loopback gateway, the algo requests built from
// the records, and a stop that lets the batch in hand go out to its end.

#include "FilebasketFixture.h"

#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <upload/EntrustOrderManager.h>

#include <QMap>
#include <QtTest>

using namespace filebasket;
using namespace fbtest;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

FileRequestRecord orderRecord(const QByteArray &account, quint64 number)
{
    FileRequestRecord record {};
    record.kind = FileKindOrder;
    TSSingleEntrustField &e = record.payload.entrust;
    setText(e.requestParams.fundAccount, account);
    setText(e.requestParams.clientSeqId, QByteArray::number(number));
    setText(e.kalOrderNo, QByteArray::number(number));
    setText(e.securityCode, "600000");
    e.marketCode = TSMarketCode_XSHG;
    e.side = TSSide_BUY;
    e.orderType = TSOrderType_LIMIT;
    e.entrustPrice = 10.5;
    e.entrustQuantity = 100;
    e.businessType = TSBusinessType_CASH_AUCTION;
    return record;
}

QStringList numbersOf(const QVector<FileRequestRecord> &batch)
{
    QStringList numbers;
    for (const FileRequestRecord &r : batch)
        numbers << textOf(r.payload.entrust.kalOrderNo);
    return numbers;
}

} // namespace

class tst_EntrustOrderManager : public QObject
{
    Q_OBJECT

    vextest::TradeGateway m_gateway { vextest::TradeGateway::Options { true, false } };
    int m_seen = 0;

private slots:
    void initTestCase()
    {
        seedStore();
        qputenv("SSL_CERT_FILE", m_gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(m_gateway.port()), QString());
        session->connect();
        QVERIFY(QTest::qWaitFor([&] { return session->GetConnectStatus(); }, 10000));
    }

    void roundRobinBatches()
    {
        EntrustOrderManager manager;
        QVector<FileRequestRecord> out;
        QVERIFY(!manager.takeBatch(out, nullptr));
        manager.enqueue({ orderRecord("A", 1), orderRecord("A", 2), orderRecord("B", 3) });
        manager.enqueue({ orderRecord("A", 4), orderRecord("C", 5) });
        QCOMPARE(manager.queuedCount(), 5);
        QString account;
        QVERIFY(manager.takeBatch(out, &account));
        QCOMPARE(account, QStringLiteral("A"));
        QCOMPARE(numbersOf(out), QStringList({ "1", "2", "4" }));

        // While A's batch is held, A's new backlog waits; B and C go first.
        manager.enqueue({ orderRecord("A", 6) });
        QVector<FileRequestRecord> second;
        QVERIFY(manager.takeBatch(second, &account));
        QCOMPARE(account, QStringLiteral("B"));
        manager.finishBatch("B");
        QVector<FileRequestRecord> third;
        QVERIFY(manager.takeBatch(third, &account));
        QCOMPARE(account, QStringLiteral("C"));
        manager.finishBatch("C");
        QVector<FileRequestRecord> none;
        QVERIFY(!manager.takeBatch(none, &account));
        manager.finishBatch("A");
        QVERIFY(manager.takeBatch(none, &account));
        QCOMPARE(account, QStringLiteral("A"));
        QCOMPARE(numbersOf(none), QStringList({ "6" }));
        manager.finishBatch("A");
        QCOMPARE(manager.queuedCount(), 0);
    }

    // Three senders, three accounts, records arriving in many small files: each account's orders reach the
    // gateway in file order, each exactly once.
    void fileOrderPerAccountWithThreeSenders()
    {
        EntrustOrderManager manager;
        manager.createThreads(3);
        manager.start();
        const QByteArray accounts[] = { "10880001", "10880002", "98800003" };
        const int perAccount = 120;
        for (int i = 0; i < perAccount; i += 4) {
            for (int a = 0; a < 3; ++a) {
                QVector<FileRequestRecord> file;
                for (int j = i; j < i + 4; ++j)
                    file << orderRecord(accounts[a], quint64(700000 + a * 1000 + j));
                manager.enqueue(file);
            }
        }
        const int expected = m_seen + 3 * perAccount;
        QVERIFY(m_gateway.waitForMessage(pb::EntrustRequestMsg, expected, 20000).has_value());
        manager.stop();
        QMap<QString, QList<int>> byAccount;
        QSet<QString> numbers;
        for (const vextest::ReceivedMessage &m : m_gateway.received()) {
            if (m.envelope.messagetype() != pb::EntrustRequestMsg)
                continue;
            const pb::EntrustRequest &r = m.envelope.entrustrequest();
            const QString number = QString::fromStdString(r.kalorderno());
            if (number.toInt() < 700000)
                continue;
            QVERIFY2(!numbers.contains(number), qPrintable(number + " sent twice"));
            numbers.insert(number);
            byAccount[QString::fromStdString(r.requestparams().fundaccount())] << number.toInt();
        }
        m_seen = expected;
        QCOMPARE(numbers.size(), 3 * perAccount);
        for (const QList<int> &sequence : byAccount) {
            QCOMPARE(sequence.size(), perAccount);
            QVERIFY(std::is_sorted(sequence.begin(), sequence.end()));
        }
    }

    void algoRequests()
    {
        EntrustOrderManager manager;
        manager.createThreads(1);
        FileRequestRecord create {};
        create.kind = FileKindAlgoCreate;
        FileAlgoRequest &a = create.payload.algo;
        setText(a.custId, "C001");
        setText(a.fundAccount, kSpot);
        setText(a.assetProp, "0");
        a.marketId = 101;
        setText(a.securityId, "600000");
        a.quantity = 1000;
        a.side = 1;
        a.orderType = 1;
        setText(a.algoName, "TWAP");
        setText(a.taskName, "TWAP_1_600000.101");
        setText(a.params, "TimeStart&&1||TimeEnd&&2||PartRate&&0.100||MinAmount&&0.000");
        a.taskClientNo = 4242;
        FileRequestRecord command = create;
        command.kind = FileKindAlgoCmd;
        command.payload.algo.origTaskNo = 501;
        command.payload.algo.opType = 5;
        command.payload.algo.taskClientNo = 4343;
        FileRequestRecord odd = create;
        odd.kind = 5;
        setText(odd.payload.algo.fundAccount, "10880002");
        QTest::ignoreMessage(QtCriticalMsg, "entrust order filetype error:  5");
        manager.enqueue({ create, command, odd });
        manager.start();
        const auto task = m_gateway.waitForMessage(pb::AlgoTaskRequestMsg, 1, 10000);
        QVERIFY(task.has_value());
        const pb::AlgoTaskRequest &t = task->envelope.algotaskrequest();
        QCOMPARE(t.kalorderno(), std::string("4242"));
        QCOMPARE(t.strategyname(), std::string("TWAP"));
        QCOMPARE(t.algotaskname(), std::string("TWAP_1_600000.101"));
        // The store keeps one stock account per market, so first and last are the same here.
        QCOMPARE(t.requestparams().stockacc(), std::string(kSpotShanghai));
        QCOMPARE(t.requestparams().fundaccount(), std::string(kSpot));
        const auto operate = m_gateway.waitForMessage(pb::AlgoOperateRequestMsg, 1, 10000);
        QVERIFY(operate.has_value());
        const pb::AlgoOperateRequest &o = operate->envelope.algooperaterequest();
        QCOMPARE(o.algotaskno(), 501);
        QCOMPARE(o.kalorderno(), std::string("4343"));
        QCOMPARE(o.requestparams().stockacc(), std::string(kSpotShanghai));
        QTRY_COMPARE(manager.queuedCount(), 0);
        manager.stop();
    }

    // A stop while a batch of 500 is in a sender's hands returns after all 500 were handed to the session.
    void stopLetsTheBatchFinish()
    {
        EntrustOrderManager manager;
        manager.createThreads(1);
        QVector<FileRequestRecord> file;
        for (int i = 0; i < 500; ++i)
            file << orderRecord(kSpot, quint64(800000 + i));
        manager.enqueue(file);
        manager.start();
        QVERIFY(m_gateway.waitForMessage(pb::EntrustRequestMsg, m_seen + 1, 10000).has_value());
        manager.stop();
        QCOMPARE(manager.queuedCount(), 0);
        m_seen += 500;
        QVERIFY(m_gateway.waitForMessage(pb::EntrustRequestMsg, m_seen, 20000).has_value());
        QCOMPARE(m_gateway.receivedCount(pb::EntrustRequestMsg), m_seen);
    }
};

QTEST_GUILESS_MAIN(tst_EntrustOrderManager)
#include "tst_entrustordermanager.moc"
