// The order-side send queues: batches per fund account in round-robin order, an account held by one sender passed
// by the others, file order per account with three senders on a loopback gateway, the algo requests built from
// the records, a stop that lets the batch in hand go out to its end, and the batches an account queues while one
// goes out: each journalled as taken before its first send, in file order, without keeping another account waiting.

#include "FilebasketFixture.h"

#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <upload/EntrustOrderManager.h>
#include <upload/FileOrderJournal.h>

#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <mutex>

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

// Keeps what a sender hands over instead of sending it, and looks in the journal on disk at each send for the
// record that the request was taken.
class RecordingManager : public EntrustOrderManager
{
public:
    ~RecordingManager() override { stop(); }

    QString journalPath;
    std::function<void(int sends)> onSend;

    void send(const FileRequestRecord &record) override
    {
        const QString key = textOf(record.payload.entrust.requestParams.clientSeqId);
        QFile journal(journalPath);
        const bool taken
            = journal.open(QIODevice::ReadOnly) && journal.readAll().contains("T\to\t" + key.toUtf8() + '\n');
        int sends = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sent << key;
            if (!taken)
                m_untaken << key;
            sends = m_sent.size();
        }
        if (onSend)
            onSend(sends);
    }
    QStringList sent() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    QStringList untaken() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_untaken;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_sent;
    QStringList m_untaken;
};

QVector<FileRequestRecord> part(const QByteArray &account, int from, int to)
{
    QVector<FileRequestRecord> records;
    for (int n = from; n <= to; ++n)
        records << orderRecord(account, quint64(n));
    return records;
}

QStringList numbers(int from, int to)
{
    QStringList list;
    for (int n = from; n <= to; ++n)
        list << QString::number(n);
    return list;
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
        QVERIFY(QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound()));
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
        QVERIFY(m_gateway.waitForMessage(pb::EntrustRequestMsg, expected).has_value());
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
        a.clientSeqNo = 9000001;
        FileRequestRecord command = create;
        command.kind = FileKindAlgoCmd;
        command.payload.algo.origTaskNo = 501;
        command.payload.algo.opType = 5;
        command.payload.algo.taskClientNo = 4343;
        command.payload.algo.clientSeqNo = 9000002;
        FileRequestRecord odd = create;
        odd.kind = 5;
        setText(odd.payload.algo.fundAccount, "10880002");
        QTest::ignoreMessage(QtCriticalMsg, "entrust order filetype error:  5");
        manager.enqueue({ create, command, odd });
        manager.start();
        const auto task = m_gateway.waitForMessage(pb::AlgoTaskRequestMsg, 1);
        QVERIFY(task.has_value());
        const pb::AlgoTaskRequest &t = task->envelope.algotaskrequest();
        QCOMPARE(t.kalorderno(), std::string("4242"));
        // The line's own sequence number, which the answer carries back to it.
        QCOMPARE(t.requestparams().clientseqid(), std::string("9000001"));
        QCOMPARE(t.strategyname(), std::string("TWAP"));
        QCOMPARE(t.algotaskname(), std::string("TWAP_1_600000.101"));
        // The store keeps one stock account per market, so first and last are the same here.
        QCOMPARE(t.requestparams().stockacc(), std::string(kSpotShanghai));
        QCOMPARE(t.requestparams().fundaccount(), std::string(kSpot));
        const auto operate = m_gateway.waitForMessage(pb::AlgoOperateRequestMsg, 1);
        QVERIFY(operate.has_value());
        const pb::AlgoOperateRequest &o = operate->envelope.algooperaterequest();
        QCOMPARE(o.algotaskno(), 501);
        QCOMPARE(o.kalorderno(), std::string("4343"));
        QCOMPARE(o.requestparams().clientseqid(), std::string("9000002"));
        QCOMPARE(o.requestparams().stockacc(), std::string(kSpotShanghai));
        QTRY_COMPARE(manager.queuedCount(), 0);
        manager.stop();
    }

    // One sender. Account A's second part arrives while its first goes out, and B's file together with A's third
    // part while the second goes out: A's parts follow each other in file order, B is not kept waiting behind A's
    // third part, every request is sent once, and each only after the journal holds it as taken.
    void partsQueuedWhileABatchGoesOut()
    {
        QTemporaryDir dir;
        FileOrderJournal journal;
        journal.setRequestDir(dir.path());
        RecordingManager manager;
        manager.journalPath = journal.pathFor(journal.today());
        manager.setJournal(&journal, FileOrderJournal::OrderSide);
        manager.onSend = [&](int sends) {
            if (sends == 10)
                manager.enqueue(part("A", 101, 200));
            if (sends == 110) {
                manager.enqueue(part("B", 301, 310));
                manager.enqueue(part("A", 201, 250));
            }
        };
        manager.enqueue(part("A", 1, 100));
        manager.createThreads(1);
        manager.start();
        QTRY_COMPARE(manager.sent().size(), 260);
        manager.stop();
        QCOMPARE(manager.sent(), numbers(1, 200) + numbers(301, 310) + numbers(201, 250));
        QCOMPARE(manager.untaken(), QStringList());
        QCOMPARE(manager.queuedCount(), 0);
        QFile file(journal.pathFor(journal.today()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(text.count("T\to\t"), 260);
        QCOMPARE(text.count("S\to\t"), 260);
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
        QVERIFY(m_gateway.waitForMessage(pb::EntrustRequestMsg, m_seen + 1).has_value());
        manager.stop();
        QCOMPARE(manager.queuedCount(), 0);
        m_seen += 500;
        QVERIFY(m_gateway.waitForMessage(pb::EntrustRequestMsg, m_seen).has_value());
        QCOMPARE(m_gateway.receivedCount(pb::EntrustRequestMsg), m_seen);
    }
};

QTEST_GUILESS_MAIN(tst_EntrustOrderManager)
#include "tst_entrustordermanager.moc"
