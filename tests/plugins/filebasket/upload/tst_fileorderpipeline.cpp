// The pipeline's control: init opens the result files of both sides (the cancel side only after the order side),
// start runs scanners, senders and writers of both sides against a loopback gateway, stop joins them, and a
// request directory that others may write draws a warning.

#include "FilebasketFixture.h"

#include <FileOrderVocabulary.h>
#include <IMsgProcInterface.h>
#include <MessageIdentifiers.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <upload/CancelResult.h>
#include <upload/EntrustDirScanner.h>
#include <upload/EntrustOrderManager.h>
#include <upload/FileOrderJournal.h>
#include <upload/FileOrderPipeline.h>
#include <upload/FileStatisticStore.h>
#include <upload/OrderFileValidator.h>
#include <upload/OrderResult.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filebasket;
using namespace fbtest;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// Hands the session's cancel replies to a cancel result writer, as the desk's controller does.
class CancelReplies : public IMsgProcInterface
{
public:
    explicit CancelReplies(CancelResult *results)
        : m_results(results)
    {
        IMsgProcInterface::Reg(QStringLiteral("pipeline.cancels"), this);
        IMsgProcInterface::SubMsg(QStringLiteral("pipeline.cancels"), MSG_OMS_CANCEL_REPLY, 1);
        IMsgProcInterface::SubMsg(QStringLiteral("pipeline.cancels"), MSG_CREDIT_CANCEL_REPLY, 1);
    }
    ~CancelReplies() override { IMsgProcInterface::UnReg(QStringLiteral("pipeline.cancels"), this); }
    void ProcMsg(const QString &, const QVariant &, QVariant &record) override
    {
        m_results.load()->addCancelReply(record.toMap());
    }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }

private:
    std::atomic<CancelResult *> m_results;
};

// Hands the session's order replies to an order result writer, as the desk's controller does.
class OrderReplies : public IMsgProcInterface
{
public:
    explicit OrderReplies(OrderResult *results)
        : m_results(results)
    {
        IMsgProcInterface::Reg(QStringLiteral("pipeline.orders"), this);
        IMsgProcInterface::SubMsg(QStringLiteral("pipeline.orders"), MSG_OMS_ENTRUST_REPLY, 1);
    }
    ~OrderReplies() override { IMsgProcInterface::UnReg(QStringLiteral("pipeline.orders"), this); }
    void ProcMsg(const QString &, const QVariant &, QVariant &record) override
    {
        m_results.load()->addOrderReply(record.toMap());
    }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }

private:
    std::atomic<OrderResult *> m_results;
};

// Holds the first thread that comes to it until letGo(), which also lets every later one pass. Edge-triggered: the
// thread inside waits for the generation to move past the one it came in with.
class OnceGate
{
public:
    void hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_armed)
            return;
        m_armed = false;
        m_inside = true;
        const int entered = m_generation;
        m_changed.wait(lock, [&] { return m_generation != entered; });
        m_inside = false;
    }
    void letGo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_armed = false;
            ++m_generation;
        }
        m_changed.notify_all();
    }
    bool holding() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inside;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_generation = 0;
    bool m_armed = true;
    bool m_inside = false;
};

// Counts the log's lines of rows a start wrote for the last run while it lives.
class InterruptedRunLog
{
public:
    InterruptedRunLog()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(&InterruptedRunLog::handle);
    }
    ~InterruptedRunLog() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.startsWith(QStringLiteral("上次运行结束前有")))
            ++s_count;
        if (s_previous)
            s_previous(type, context, text);
    }
    static std::atomic<int> s_count;
    static QtMessageHandler s_previous;
};
std::atomic<int> InterruptedRunLog::s_count { 0 };
QtMessageHandler InterruptedRunLog::s_previous = nullptr;

// The rows of result files, by their client_order_id (the fourth column), header lines left out.
QMap<QByteArray, int> rowsById(const QStringList &paths)
{
    QMap<QByteArray, int> rows;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(',');
            if (fields.size() > 3 && fields.first() != "file_name")
                ++rows[fields.at(3)];
        }
    }
    return rows;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file's whole content replaced, as someone (or a kill, or an older build) left it.
bool rewrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The start's recovery with the gateway holding none of the lines.
FileOrderPipeline::Recovery recoverHoldingNothing(FileOrderPipeline &pipeline)
{
    return pipeline.recover([](bool, int, const QString &, const QString &) { return QVector<GatewayHolding>(); });
}

// The client's next start: a pipeline of its own over the same directories and journal.
struct NextStart
{
    FileStatisticStore store;
    OrderResult orderResults { &store };
    CancelResult cancelResults { &store };
    EntrustOrderManager orderSender;
    EntrustCancelOrderManager cancelSender;
    std::unique_ptr<EntrustDirScanner> orderScanner;
    std::unique_ptr<EntrustCancelOrderDirScanner> cancelScanner;
    std::unique_ptr<FileOrderPipeline> pipeline;

    explicit NextStart(FileOrderJournal *journal)
    {
        IntakeTargets order;
        order.store = &store;
        order.results = &orderResults;
        order.sender = &orderSender;
        order.workers = 1;
        orderScanner = std::make_unique<EntrustDirScanner>(order);
        IntakeTargets cancel = order;
        cancel.results = nullptr;
        cancel.cancelResults = &cancelResults;
        cancel.sender = &cancelSender;
        cancelScanner = std::make_unique<EntrustCancelOrderDirScanner>(cancel);
        pipeline = std::make_unique<FileOrderPipeline>(FileOrderPipeline::Parts { orderScanner.get(), &orderSender,
            &orderResults, cancelScanner.get(), &cancelSender, &cancelResults, journal });
    }
    ~NextStart() { pipeline->stopAll(); }
};

// An algo create file of a TWAP buy on the ordinary account, named taskName; an undefined createAndRun leaves the
// key out.
QByteArray algoCreateFile(const QString &taskName, const QJsonValue &createAndRun)
{
    const QJsonObject account { { "cust_id", "C001" }, { "fund_account_id", kSpot }, { "asset_prop", "0" } };
    const QJsonObject order { { "security_id", "600000" }, { "market_id", 101 }, { "side", "1" }, { "algo_qty", 1000 },
        { "order_type", 2 }, { "algo_price", 10.5 }, { "time_start", "09:30:00" }, { "time_end", "14:57:00" },
        { "part_rate", 0.1 } };
    QJsonObject top { { "algo_name", "twap" }, { "accounts", QJsonArray { account } },
        { "orders", QJsonArray { order } }, { "task_name", taskName } };
    if (!createAndRun.isUndefined())
        top.insert("create_and_run", createAndRun);
    return QJsonDocument(top).toJson();
}

// A link in place of the file at path, to a file of the test's that must stay as it is.
QString linkInPlaceOf(const QString &path)
{
    const QString target = QFileInfo(path).absolutePath() + "/elsewhere.txt";
    QFile outside(target);
    if (!outside.open(QIODevice::WriteOnly) || outside.write("keep\n") != 5 || !QFile::remove(path)
        || !QFile::link(target, path))
        return QString();
    return target;
}

} // namespace

class tst_FileOrderPipeline : public QObject
{
    Q_OBJECT

    vextest::TradeGateway m_gateway { vextest::TradeGateway::Options { true, false } };
    std::unique_ptr<QTemporaryDir> m_requests;
    std::unique_ptr<QTemporaryDir> m_replies;
    std::unique_ptr<FileStatisticStore> m_store;
    std::unique_ptr<OrderResult> m_orderResults;
    std::unique_ptr<CancelResult> m_cancelResults;
    std::unique_ptr<EntrustOrderManager> m_orderSender;
    std::unique_ptr<EntrustCancelOrderManager> m_cancelSender;
    std::unique_ptr<EntrustDirScanner> m_orderScanner;
    std::unique_ptr<EntrustCancelOrderDirScanner> m_cancelScanner;
    std::unique_ptr<FileOrderPipeline> m_pipeline;
    // The journal a test's own pipeline hands to the scanners and senders above: it goes after them, once their
    // threads are joined.
    std::unique_ptr<FileOrderJournal> m_journal;

    QString today() const { return QDate::currentDate().toString("yyyyMMdd"); }
    // The test's own parts, journalled in journal.
    FileOrderPipeline::Parts partsWith(FileOrderJournal *journal) const
    {
        return { m_orderScanner.get(), m_orderSender.get(), m_orderResults.get(), m_cancelScanner.get(),
            m_cancelSender.get(), m_cancelResults.get(), journal };
    }
    // The day's answers log beside the journal.
    QString answersLog() const
    {
        return m_requests->path() + "/sourcefiles/" + QDate::currentDate().toString("yyyy-MM-dd") + "/fileanswers.log";
    }
    // A cancel file (or an order file) of a line a number, from first to last, each line's order number its own.
    static QByteArray linesNumbered(bool cancels, int first, int last)
    {
        QByteArray text = cancels ? QByteArray("cust_id,fund_account_id,account_id,origOrdID,client_order_id\n")
                                  : (orderFileColumns().join(',') + '\n').toUtf8();
        for (int id = first; id <= last; ++id) {
            const QByteArray number = QByteArray::number(id);
            text += cancels
                ? "C001," + QByteArray(kSpot) + ",A1,E" + number + ',' + number + '\n'
                : "C001," + QByteArray(kSpot) + ',' + kSpotShanghai + ",600000,101,1,2,10.5,100,,,," + number + ",\n";
        }
        return text;
    }

    // The gateway's reply to a cancel request of an order "E<n>": taken (error code 0) under the cancel's own number
    // "7<n>", the account padded with a blank when asked.
    static vextest::KalMessage cancelTaken(const vextest::KalMessage &request, bool credit, bool padded)
    {
        const pb::SingleCancellationRequest &cancel = request.singlecancellationrequest();
        vextest::KalMessage reply = *vextest::TradeGateway::defaultReply(request);
        pb::SingleCancellationResponse *response = reply.mutable_singlecancellationresponse();
        pb::CommonResponseParams *params = response->mutable_responseparams();
        params->set_fundaccount(cancel.requestparams().fundaccount() + (padded ? " " : ""));
        params->set_assetprop(credit ? "7" : "0");
        params->set_errorcode(0);
        response->set_entrustno("7" + cancel.origentrustno().substr(1));
        response->set_origentrustno(cancel.origentrustno());
        response->set_kalorderno(cancel.kalorderno());
        return reply;
    }

    // Writes a request file under another name and renames it in, as outside programs should.
    void renameIn(const QString &name, const QByteArray &text)
    {
        QFile file(m_requests->path() + "/." + name + ".part");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), qint64(text.size()));
        file.close();
        QVERIFY(QFile::rename(file.fileName(), m_requests->path() + '/' + name));
    }

    // One run of the journalled pipeline over a cancel file renamed in, stopped once the cancel result file's text
    // is answered(); resultFile: that file (the margin cancel result file for a margin cancel file).
    void runCancelFile(FileOrderJournal &journal, const QString &name, const QByteArray &text,
        const std::function<bool(const QByteArray &)> &answered, QString &resultFile)
    {
        FileOrderPipeline pipeline(partsWith(&journal));
        QVERIFY(pipeline.init(m_requests->path(), 10, m_replies->path(), 1, 1));
        CancelReplies replies(m_cancelResults.get());
        resultFile = m_cancelResults->filePath(
            name.startsWith("margincancel") ? CancelResult::MarginCancelFile : CancelResult::CancelFile);
        pipeline.startAll();
        pipeline.setPaused(false);
        renameIn(name, text);
        QTRY_VERIFY(answered(contentOf(resultFile)));
        pipeline.stopAll();
    }

    // The gateway answers every cancel that it holds no such order (2001, 委托不存在), but keeps silent on a
    // cancel of the order silentOn.
    void answerCancelsNotFound(const std::string &silentOn = std::string())
    {
        m_gateway.setScript(pb::SingleCancellationRequestMsg, [silentOn](const vextest::KalMessage &request) {
            if (!silentOn.empty() && request.singlecancellationrequest().origentrustno() == silentOn)
                return std::optional<vextest::KalMessage>();
            std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
            pb::CommonResponseParams *params = reply->mutable_singlecancellationresponse()->mutable_responseparams();
            params->set_fundaccount(request.singlecancellationrequest().requestparams().fundaccount());
            params->set_assetprop("0");
            reply->mutable_singlecancellationresponse()->set_origentrustno(
                request.singlecancellationrequest().origentrustno());
            reply->mutable_singlecancellationresponse()->set_kalorderno(
                request.singlecancellationrequest().kalorderno());
            params->set_errorcode(2001);
            params->set_errormessage("委托不存在");
            return reply;
        });
    }

    // The gateway answers every order with its number, but keeps silent on the order of client order number
    // silentOn.
    void answerOrders(const std::string &silentOn = std::string())
    {
        m_gateway.setScript(pb::EntrustRequestMsg, [silentOn](const vextest::KalMessage &request) {
            const pb::EntrustRequest &order = request.entrustrequest();
            if (!silentOn.empty() && order.kalorderno() == silentOn)
                return std::optional<vextest::KalMessage>();
            return std::optional<vextest::KalMessage>(
                vextest::TradeGateway::takenOrderReply(request, "E" + order.kalorderno()));
        });
    }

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
    void init()
    {
        m_requests = std::make_unique<QTemporaryDir>();
        m_replies = std::make_unique<QTemporaryDir>();
        m_journal = std::make_unique<FileOrderJournal>();
        QFile::setPermissions(m_requests->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_store = std::make_unique<FileStatisticStore>();
        m_orderResults = std::make_unique<OrderResult>(m_store.get());
        m_cancelResults = std::make_unique<CancelResult>(m_store.get());
        m_orderSender = std::make_unique<EntrustOrderManager>();
        m_cancelSender = std::make_unique<EntrustCancelOrderManager>();
        IntakeTargets order;
        order.store = m_store.get();
        order.results = m_orderResults.get();
        order.sender = m_orderSender.get();
        order.workers = 2;
        m_orderScanner = std::make_unique<EntrustDirScanner>(order);
        IntakeTargets cancel;
        cancel.store = m_store.get();
        cancel.cancelResults = m_cancelResults.get();
        cancel.sender = m_cancelSender.get();
        cancel.workers = 1;
        m_cancelScanner = std::make_unique<EntrustCancelOrderDirScanner>(cancel);
        m_pipeline
            = std::make_unique<FileOrderPipeline>(FileOrderPipeline::Parts { m_orderScanner.get(), m_orderSender.get(),
                m_orderResults.get(), m_cancelScanner.get(), m_cancelSender.get(), m_cancelResults.get() });
    }
    void cleanup()
    {
        m_pipeline->stopAll();
        m_pipeline.reset();
        m_cancelScanner.reset();
        m_orderScanner.reset();
        m_cancelSender.reset();
        m_orderSender.reset();
        m_cancelResults.reset();
        m_orderResults.reset();
        m_journal.reset();
    }

    void initFailsWithoutOrderResultFile()
    {
        const QString orderFile = m_replies->path() + "/orderresult" + today() + ".csv";
        QVERIFY(QDir().mkdir(orderFile));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("打开文件失败"));
        QVERIFY(!m_pipeline->init(m_requests->path(), 100, m_replies->path(), 3, 1));
        QVERIFY(!QFileInfo::exists(m_replies->path() + "/cancelorderresult" + today() + ".csv"));
    }

    // Another terminal stopped while it holds a result file's lock, or an outside program that keeps it: the desk
    // starts all the same, the rows of that file wait, and go in once, in order, when the lock is let go.
    void startsWhileAnotherHoldsAResultFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("request"); // "|" the day
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("order result file")
            << FILE_ORDER_RESULT << HEADER_ORDER_RESULT << "order_held_|100000011.csv"
            << (orderFileColumns().join(',') + "\nC001," + kSpot + "," + kSpotShanghai + ",600000,101,1,2,,100,,,,,\n")
                   .toUtf8();
        QTest::newRow("cancel result file")
            << FILE_CANCEL_RESULT << HEADER_CANCEL_RESULT << "cancel_held_|100000012.csv"
            << QByteArray("cust_id,fund_account_id,account_id,origOrdID,client_order_id\nC001,") + kSpot
                + ",A1,,4411\n";
        QTest::newRow("algo result file") << FILE_ALGO_RESULT << HEADER_ALGO_RESULT << "algocreate_held_|100000013.json"
                                          << algoCreateFile("held", QJsonValue(false));
    }
    void startsWhileAnotherHoldsAResultFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(QString, request);
        QFETCH(QByteArray, text);
        TSFuncField algo {};
        algo.FuncId = 260;
        VexBusinessData::GetInstance()->AddUserFuncs({ algo });
        // The file of an earlier run of the day, its lock held from outside.
        const QString path = m_replies->path() + '/' + file.arg(today());
        QVERIFY(rewrite(path, header.toUtf8()));
        // Taken once free: a writer of this terminal may be inside a write.
        OutsideLock holder;
        QTRY_VERIFY(holder.take(path));

        QVERIFY(m_pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
        m_pipeline->startAll();
        m_pipeline->setPaused(false);
        const QString name = QString(request).replace('|', today());
        const QByteArray base = QFileInfo(name).completeBaseName().toUtf8() + ',';
        renameIn(name, text);
        const auto withheld = [&] {
            QByteArray rows;
            for (int i = 0; i < 4; ++i)
                rows += m_orderResults->withheldRows(i);
            for (int i = 0; i < 2; ++i)
                rows += m_cancelResults->withheldRows(i);
            return rows;
        };
        QTRY_VERIFY(withheld().contains(base));
        QCOMPARE(contentOf(path), header.toUtf8());
        holder.release();
        QTRY_VERIFY(withheld().isEmpty());
        m_pipeline->stopAll();
        const QByteArray rows = contentOf(path);
        QVERIFY2(rows.startsWith(header.toUtf8()) && rows.count(base) == 1 && rows.count('\n') == 2, rows.constData());
    }

    void startRunsBothSides()
    {
        QVERIFY(m_pipeline->init(m_requests->path(), 10, m_replies->path(), 3, 1));
        const int orders = m_gateway.receivedCount(pb::EntrustRequestMsg);
        const int cancels = m_gateway.receivedCount(pb::SingleCancellationRequestMsg);
        m_pipeline->startAll();
        m_pipeline->setPaused(false);
        // Written under a name the scanner ignores, then renamed in, as outside programs should.
        const auto drop = [&](const QString &name, const QByteArray &text) {
            QFile file(m_requests->path() + "/." + name + ".part");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.close();
            QVERIFY(QFile::rename(file.fileName(), m_requests->path() + '/' + name));
        };
        drop("order_run_" + today() + "100000001.csv",
            (orderFileColumns().join(',') + "\nC001," + kSpot + "," + kSpotShanghai + ",600000,101,1,2,10.5,100,,,,,\n")
                .toUtf8());
        drop("cancel_run_" + today() + "100000002.csv",
            QByteArray("cust_id,fund_account_id,account_id,origOrdID,client_order_id\nC001,") + kSpot + ",A1,E900,\n");
        QVERIFY(m_gateway.waitForMessage(pb::EntrustRequestMsg, orders + 1).has_value());
        QVERIFY(m_gateway.waitForMessage(pb::SingleCancellationRequestMsg, cancels + 1).has_value());
        m_pipeline->stopAll();
        QVERIFY(m_orderScanner->isFinished());
        QVERIFY(m_cancelScanner->isFinished());
    }

    // A worker held after it handed its file's rows over and before the journal marks the file read: the stop
    // returns only once the file is read through, so that the journal (and whatever else the worker writes to) may
    // go when it has.
    void stopWaitsForTheFileInAWorkersHands()
    {
        const auto gate = std::make_shared<OnceGate>();
        const auto release = qScopeGuard([gate] { gate->letGo(); });
        m_journal->setPointHook([gate](const char *point) {
            if (qstrcmp(point, "rows") == 0)
                gate->hold();
        });
        FileOrderPipeline pipeline(partsWith(m_journal.get()));
        QVERIFY(pipeline.init(m_requests->path(), 10, m_replies->path(), 1, 1));
        pipeline.startAll();
        pipeline.setPaused(false);
        const QString name = "order_held_" + today() + "100000011.csv";
        QByteArray text = linesNumbered(false, 831, 831);
        text += QByteArray("C001,") + kSpot + ',' + kSpotShanghai + ",600000,101,1,2,1O.5,100,,,,832,\n";
        renameIn(name, text);
        QTRY_VERIFY(gate->holding());

        std::atomic<bool> stopped { false };
        std::thread stopper([&] {
            pipeline.stopAll();
            stopped = true;
        });
        // A check that the stop does not return while the worker is held: a short window.
        QTest::qWait(300);
        const bool returnedWhileHeld = stopped;
        gate->letGo();
        stopper.join();
        QVERIFY(!returnedWhileHeld);
        bool readThrough = false;
        for (const FileOrderJournal::File &file :
            FileOrderJournal::read(m_journal->pathFor(m_journal->today())).files.value(FileOrderJournal::OrderSide))
            readThrough = readThrough || (file.name == name && file.read);
        QVERIFY(readThrough);
        QVERIFY(contentOf(m_orderResults->filePath(OrderResult::OrderFile)).contains(",832,"));
    }

    // A request file swapped for a named pipe while it waits in the queue (the worker busy with the file before it):
    // the worker gives it its row as a file that cannot be read. Opened as it was, the pipe held the worker until
    // something wrote to it, and with the worker the stop, the exit, and each later start's recovery.
    void fileSwappedForAPipeGetsItsRow()
    {
        const auto gate = std::make_shared<OnceGate>();
        const auto release = qScopeGuard([gate] { gate->letGo(); });
        m_journal->setPointHook([gate](const char *point) {
            if (qstrcmp(point, "rows") == 0)
                gate->hold();
        });
        const QString second = "cancel_pipe_" + today() + "100000022.csv";
        const QString archived
            = m_requests->path() + "/sourcefiles/" + QDate::currentDate().toString("yyyy-MM-dd") + '/' + second;
        {
            FileOrderPipeline pipeline(partsWith(m_journal.get()));
            QVERIFY(pipeline.init(m_requests->path(), 10, m_replies->path(), 1, 1));
            pipeline.startAll();
            pipeline.setPaused(false);
            renameIn("cancel_first_" + today() + "100000021.csv", linesNumbered(true, 2101, 2101));
            QTRY_VERIFY(gate->holding());
            renameIn(second, linesNumbered(true, 2201, 2201));
            QTRY_COMPARE(m_cancelScanner->filesInWork(), 2);
            const QString path = m_requests->path() + '/' + second;
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR), 0);
            gate->letGo();
            std::atomic<bool> stopped { false };
            std::thread stopper([&] {
                pipeline.stopAll();
                stopped = true;
            });
            // Without the mend the worker waits in the pipe's open: a writer that comes and goes lets it go.
            const auto join = qScopeGuard([&] {
                while (!stopped) {
                    const int fd = ::open(QFile::encodeName(archived).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                    QThread::msleep(10);
                }
                stopper.join();
            });
            QTRY_VERIFY(stopped);
        }
        const QString resultFile = m_cancelResults->filePath(CancelResult::CancelFile);
        const auto unreadableRows = [&] {
            int rows = 0;
            for (const QByteArray &row : contentOf(resultFile).split('\n'))
                rows += row.startsWith(QFileInfo(second).completeBaseName().toUtf8() + ',')
                    && row.contains("文件无法正常打开");
            return rows;
        };
        QCOMPARE(unreadableRows(), 1);
        // The next start's recovery passes the pipe in the archive by, its row written once.
        NextStart next(m_journal.get());
        QVERIFY(next.pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
        recoverHoldingNothing(*next.pipeline);
        QCOMPARE(unreadableRows(), 1);
    }

    // A batch the journal refuses when a sender takes it is never sent, and each of its lines says so at once.
    void batchTheJournalRefusesGetsItsRows()
    {
        FileOrderJournal &journal = *m_journal;
        FileOrderPipeline pipeline(partsWith(&journal));
        QVERIFY(pipeline.init(m_requests->path(), 10, m_replies->path(), 2, 1));
        const QString name = "order_jr_" + today() + "100000003.csv";
        QFile file(m_requests->path() + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray text = orderFileColumns().join(',').toUtf8() + '\n';
        for (int n = 1; n <= 3; ++n)
            text += QByteArray("C001,") + kSpot + ',' + kSpotShanghai + ",600000,101,1,2,10.5,100,,,,"
                + QByteArray::number(700 + n) + ",\n";
        file.write(text);
        file.flush();
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        m_orderScanner->scanOnce();
        QTRY_COMPARE(m_orderScanner->filesInWork(), 0);
        // The requests are journalled; from now on the journal cannot be written.
        QTemporaryDir broken;
        QVERIFY(QDir().mkpath(
            broken.path() + "/sourcefiles/" + QDate::currentDate().toString("yyyy-MM-dd") + "/filejournal.log"));
        journal.setRequestDir(broken.path());
        const int orders = m_gateway.receivedCount(pb::EntrustRequestMsg);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("文件委托日志打开失败"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("本批"));
        m_orderSender->start();
        const auto written = [&] {
            QFile rows(m_orderResults->filePath(OrderResult::OrderFile));
            return rows.open(QIODevice::ReadOnly) ? rows.readAll() : QByteArray();
        };
        QTRY_COMPARE(written().count("未发送：文件委托日志写入失败"), 3);
        const QList<QByteArray> lines = written().split('\n');
        for (int n = 1; n <= 3; ++n)
            QVERIFY2(lines.at(n).contains("," + QByteArray::number(700 + n) + ",600000,"), lines.at(n).constData());
        QCOMPARE(m_gateway.receivedCount(pb::EntrustRequestMsg), orders);
        QList<FileStatistic> files;
        m_store->AllFileStatistics(files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().failCount, 3);
        pipeline.stopAll();
    }

    // A cancel answered while its result file is a link: the answer's row is written once the file can be written
    // again, while the pipeline runs or at its next start, and the next start writes no other row for the cancel.
    void cancelAnsweredWhileResultFileIsALink_data()
    {
        QTest::addColumn<bool>("restoredWhileRunning");
        QTest::newRow("file restored while running") << true;
        QTest::newRow("file restored after a stop") << false;
    }
    void cancelAnsweredWhileResultFileIsALink()
    {
        QFETCH(bool, restoredWhileRunning);
        answerCancelsNotFound();
        FileOrderJournal &journal = *m_journal;
        FileOrderPipeline pipeline(partsWith(&journal));
        QVERIFY(pipeline.init(m_requests->path(), 10, m_replies->path(), 2, 1));
        CancelReplies replies(m_cancelResults.get());
        const QString resultFile = m_cancelResults->filePath(CancelResult::CancelFile);
        const QString target = linkInPlaceOf(resultFile);
        QVERIFY(!target.isEmpty());

        const int cancels = m_gateway.receivedCount(pb::SingleCancellationRequestMsg);
        pipeline.startAll();
        pipeline.setPaused(false);
        renameIn("cancel_ln_" + today() + "100000004.csv",
            QByteArray("cust_id,fund_account_id,account_id,origOrdID,client_order_id\nC001,") + kSpot
                + ",A1,E901,4401\n");
        QVERIFY(m_gateway.waitForMessage(pb::SingleCancellationRequestMsg, cancels + 1).has_value());
        // Answered: counted on the desk, but no row through the link.
        const auto failed = [&] {
            QList<FileStatistic> files;
            m_store->AllFileStatistics(files);
            return files.size() == 1 && files.first().failCount == 1;
        };
        QTRY_VERIFY(failed());
        QCOMPARE(contentOf(target), QByteArray("keep\n"));
        QVERIFY(QFileInfo(resultFile).isSymLink());

        if (restoredWhileRunning) {
            QVERIFY(QFile::remove(resultFile));
            QTRY_VERIFY(contentOf(resultFile).contains("委托不存在"));
        }
        pipeline.stopAll();
        if (!restoredWhileRunning) {
            QCOMPARE(contentOf(target), QByteArray("keep\n"));
            QVERIFY(QFile::remove(resultFile));
        }

        NextStart next(&journal);
        FileOrderPipeline &restarted = *next.pipeline;
        QVERIFY(restarted.init(m_requests->path(), 10, m_replies->path(), 1, 1));
        const FileOrderPipeline::Recovery done = recoverHoldingNothing(restarted);
        QCOMPARE(done.cancels.files, 1);
        QCOMPARE(done.cancels.answered, 1);
        QCOMPARE(done.cancels.rows, 0);
        const QList<QByteArray> rows = contentOf(resultFile).split('\n');
        QCOMPARE(rows.size(), 3); // the header, the answer's row, and the end
        QVERIFY2(rows.at(1).contains(",2001,委托不存在"), rows.at(1).constData());
        QVERIFY(!contentOf(resultFile).contains("程序在发送时退出"));
        // Nothing waits any more.
        QCOMPARE(QDir(m_requests->path() + "/sourcefiles/" + QDate::currentDate().toString("yyyy-MM-dd"))
                     .entryList({ "withheld-*" }, QDir::Files),
            QStringList());
    }

    // A gateway that pads the account of a cancel's answer: the line gets its row while the pipeline runs, under the
    // account as it means, as a line answered plainly does.
    void cancelAnsweredUnderAPaddedAccountGetsItsRow()
    {
        // The first cancel the gateway takes is answered under the account padded, the next plainly: once the
        // plain answer's row is written, the padded one was handled before it.
        auto padded = std::make_shared<std::atomic<int>>(0); // the original order of the padded answer
        m_gateway.setScript(pb::SingleCancellationRequestMsg, [padded](const vextest::KalMessage &request) {
            const pb::SingleCancellationRequest &cancel = request.singlecancellationrequest();
            std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
            pb::CommonResponseParams *params = reply->mutable_singlecancellationresponse()->mutable_responseparams();
            const std::string &origin = cancel.origentrustno();
            int expected = 0;
            const bool pad = padded->compare_exchange_strong(expected, std::atoi(origin.c_str() + 1));
            params->set_fundaccount(cancel.requestparams().fundaccount() + (pad ? " " : ""));
            params->set_assetprop("0");
            reply->mutable_singlecancellationresponse()->set_origentrustno(cancel.origentrustno());
            reply->mutable_singlecancellationresponse()->set_kalorderno(cancel.kalorderno());
            params->set_errorcode(2001);
            params->set_errormessage("委托不存在");
            return reply;
        });
        const auto rowOf = [](const QByteArray &rows, int origin) {
            for (const QByteArray &row : rows.split('\n')) {
                if (row.contains(",E" + QByteArray::number(origin) + ","))
                    return row;
            }
            return QByteArray();
        };
        FileOrderJournal &journal = *m_journal;
        QString resultFile;
        runCancelFile(
            journal, "cancel_pad_" + today() + "100000010.csv",
            QByteArray("cust_id,fund_account_id,account_id,origOrdID,client_order_id\nC001,") + kSpot
                + ",A1,E921,4421\nC001," + kSpot + ",A1,E922,4422\n",
            [&](const QByteArray &rows) {
                const int first = padded->load();
                return first != 0 && !rowOf(rows, first == 921 ? 922 : 921).isEmpty();
            },
            resultFile);
        if (QTest::currentTestFailed())
            return;
        const QByteArray row = rowOf(contentOf(resultFile), padded->load());
        QVERIFY2(row.contains("," + QByteArray(kSpot) + ",") && row.contains(",2001,委托不存在"), row.constData());
        // Both lines counted as answered, the padded one under its file too.
        const auto failed = [&] {
            QList<FileStatistic> files;
            m_store->AllFileStatistics(files);
            return files.size() == 1 ? files.first().failCount : -1;
        };
        QTRY_COMPARE(failed(), 2);
    }

    // A cancel is answered twice when the push that reports its order cancelled overtakes its reply: the push
    // announces it, and so does the reply. Each answer gets its row, but the line counts once for its file and its
    // account, as a start counts it; a reply that comes first leaves the push nothing to announce.
    void cancelAnsweredByPushAndReplyCountsOnce_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("padded");
        QTest::addColumn<bool>("pushFirst");
        QTest::newRow("spot, push then reply") << false << false << true;
        QTest::newRow("spot, reply then push") << false << false << false;
        QTest::newRow("spot padded, push then reply") << false << true << true;
        QTest::newRow("credit, push then reply") << true << false << true;
        QTest::newRow("credit padded, push then reply") << true << true << true;
        QTest::newRow("credit padded, reply then push") << true << true << false;
    }
    void cancelAnsweredByPushAndReplyCountsOnce()
    {
        QFETCH(bool, credit);
        QFETCH(bool, padded);
        QFETCH(bool, pushFirst);
        m_gateway.setScript(
            pb::SingleCancellationRequestMsg, [this, credit, padded, pushFirst](const vextest::KalMessage &request) {
                const pb::SingleCancellationRequest &cancel = request.singlecancellationrequest();
                pb::EntrustEntity cancelled;
                cancelled.set_custid(cancel.requestparams().fundaccount() + (padded ? " " : ""));
                cancelled.set_entrustno(cancel.origentrustno());
                cancelled.set_ordstatus(pb::OrderStatus(TSOrderStatus_CANCELED));
                cancelled.set_entrustquantity(100);
                cancelled.set_leftqty(100);
                cancelled.set_marketcode(pb::XSHG);
                cancelled.set_securitycode("600000");
                cancelled.set_stockacc(credit ? kCreditShanghai : kSpotShanghai);
                const vextest::KalMessage reply = cancelTaken(request, credit, padded);
                if (pushFirst)
                    m_gateway.pushEntrust(cancelled);
                m_gateway.send(reply);
                if (!pushFirst)
                    m_gateway.pushEntrust(cancelled);
                return std::optional<vextest::KalMessage>();
            });
        static int run = 0;
        const int first = 1000 + 10 * ++run;
        const QByteArray account = credit ? kCredit : kSpot;
        QByteArray text = credit ? "cust_id,fund_account_id,account_id,origOrdID,client_order_id,asset_prop\n"
                                 : "cust_id,fund_account_id,account_id,origOrdID,client_order_id\n";
        QMap<QByteArray, int> rows;
        for (int id = first; id < first + 3; ++id) {
            const QByteArray number = QByteArray::number(id);
            text += "C001," + account + ",A1,E" + number + ',' + number + (credit ? ",7\n" : "\n");
            rows.insert(number, pushFirst ? 2 : 1);
        }
        const QString name
            = (credit ? "margincancel_twice_" : "cancel_twice_") + today() + QString::number(100000000 + run) + ".csv";
        FileOrderJournal &journal = *m_journal;
        QString resultFile;
        // Stopped once every answer has its row: the writer has counted them all.
        runCancelFile(
            journal, name, text, [&](const QByteArray &) { return rowsById({ resultFile }) == rows; }, resultFile);
        m_gateway.setScript(pb::SingleCancellationRequestMsg, &vextest::TradeGateway::defaultReply);
        if (QTest::currentTestFailed())
            return;
        if (pushFirst) {
            // The reply's row is the one with the cancel's own number and the gateway's error code.
            QStringList answers;
            for (const QByteArray &row : contentOf(resultFile).split('\n')) {
                const QList<QByteArray> fields = row.split(',');
                if (fields.size() > 8 && fields.at(3) == QByteArray::number(first))
                    answers << QString::fromUtf8(fields.at(4) + '/' + fields.at(8));
            }
            answers.sort();
            QCOMPARE(answers, QStringList({ "0/", "7" + QString::number(first) + "/0" }));
        }
        const auto countedOnce = [&](FileStatisticStore &store) {
            QList<FileStatistic> files;
            store.AllFileStatistics(files);
            QCOMPARE(files.size(), 1);
            QCOMPARE(files.first().successCount, 3);
            QCOMPARE(files.first().failCount, 0);
            QCOMPARE(files.first().progress, 100);
            QCOMPARE(files.first().status, 1);
            AccountStatisticRow counts;
            QCOMPARE(store.GetAccountStatistic(QString::fromLatin1(account), counts), 1);
            QCOMPARE(counts.cancelTotal, 3);
            QCOMPARE(counts.cancelProcessed, 3);
        };
        countedOnce(*m_store);
        if (QTest::currentTestFailed())
            return;
        NextStart next(&journal);
        QVERIFY(next.pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
        const FileOrderPipeline::Recovery done = recoverHoldingNothing(*next.pipeline);
        QCOMPARE(done.cancels.answered, 3);
        QCOMPARE(done.cancels.rows, 0);
        countedOnce(next.store);
    }

    // A cancel left unanswered at a stop is given its row by the next start (its outcome unknown, a failure); its
    // reply, arriving after the start, gets its row too, and its outcome replaces the start's: the line still counts
    // once, as the following start counts it.
    void cancelRepliedAfterAStartCountsOnce()
    {
        m_gateway.setScript(pb::SingleCancellationRequestMsg,
            [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
        FileOrderJournal &journal = *m_journal;
        QString resultFile;
        std::optional<vextest::ReceivedMessage> request;
        {
            FileOrderPipeline pipeline(partsWith(&journal));
            QVERIFY(pipeline.init(m_requests->path(), 10, m_replies->path(), 1, 1));
            resultFile = m_cancelResults->filePath(CancelResult::CancelFile);
            const int before = m_gateway.receivedCount(pb::SingleCancellationRequestMsg);
            pipeline.startAll();
            pipeline.setPaused(false);
            renameIn("cancel_late_" + today() + "100000011.csv", linesNumbered(true, 1001, 1001));
            request = m_gateway.waitForMessage(pb::SingleCancellationRequestMsg, before + 1);
            QVERIFY(request.has_value());
            pipeline.stopAll();
        }
        m_gateway.setScript(pb::SingleCancellationRequestMsg, &vextest::TradeGateway::defaultReply);
        const auto counts = [](FileStatisticStore &store, int success, int fail) {
            QList<FileStatistic> files;
            store.AllFileStatistics(files);
            QCOMPARE(files.size(), 1);
            QCOMPARE(files.first().successCount, success);
            QCOMPARE(files.first().failCount, fail);
            QCOMPARE(files.first().progress, 100);
            QCOMPARE(files.first().status, 1);
            AccountStatisticRow account;
            QCOMPARE(store.GetAccountStatistic(QString::fromLatin1(kSpot), account), 1);
            QCOMPARE(account.cancelProcessed, 1);
        };
        {
            NextStart next(&journal);
            QVERIFY(next.pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
            QCOMPARE(recoverHoldingNothing(*next.pipeline).cancels.rows, 1);
            counts(next.store, 0, 1);
            if (QTest::currentTestFailed())
                return;
            CancelReplies replies(&next.cancelResults);
            next.pipeline->startAll();
            m_gateway.send(cancelTaken(request->envelope, false, false));
            QTRY_COMPARE(rowsById({ resultFile }).value("1001"), 2);
            // Stopped: the writer has counted the reply.
            next.pipeline->stopAll();
            counts(next.store, 1, 0);
            if (QTest::currentTestFailed())
                return;
        }
        NextStart again(&journal);
        QVERIFY(again.pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
        QCOMPARE(recoverHoldingNothing(*again.pipeline).cancels.rows, 0);
        counts(again.store, 1, 0);
    }

    // A cancel's answer row that someone deleted from the result file after the client stopped (to take it, say):
    // the next start writes it no row again, not even one of unknown outcome, and the desk shows the line as that
    // row answered it.
    void answerRowDeletedBySomeoneElseIsNotWrittenAgain()
    {
        answerCancelsNotFound();
        FileOrderJournal &journal = *m_journal;
        QString resultFile;
        runCancelFile(
            journal, "cancel_del_" + today() + "100000006.csv",
            QByteArray("cust_id,fund_account_id,account_id,origOrdID,client_order_id\nC001,") + kSpot
                + ",A1,E902,4402\n",
            [](const QByteArray &rows) { return rows.contains("委托不存在"); }, resultFile);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(rewrite(resultFile, HEADER_CANCEL_RESULT.toUtf8()));

        NextStart next(&journal);
        QVERIFY(next.pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
        const FileOrderPipeline::Recovery done = recoverHoldingNothing(*next.pipeline);
        QCOMPARE(done.cancels.answered, 1);
        QCOMPARE(done.cancels.rows, 0);
        QCOMPARE(contentOf(resultFile), HEADER_CANCEL_RESULT.toUtf8());
        QList<FileStatistic> files;
        next.store.AllFileStatistics(files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().failCount, 1);
        // The line's detail is that of the row it was given.
        QList<DetailInfo> details;
        next.store.DetailsOf(files.first().fileName, details);
        QCOMPARE(details.size(), 1);
        QCOMPARE(details.first().errorCode, 2001);
        QVERIFY2(
            details.first().errorText.contains(QStringLiteral("委托不存在")), qPrintable(details.first().errorText));
    }

    // A kill that tore the last answer's row as it was written (its record in the answers log never written): the
    // next start cuts the fragment off and gives the line its whole row, once; no line holds two rows.
    void rowTornByAKillIsWrittenWholeOnce()
    {
        answerCancelsNotFound();
        FileOrderJournal &journal = *m_journal;
        QString resultFile;
        runCancelFile(
            journal, "cancel_torn_" + today() + "100000008.csv",
            QByteArray("cust_id,fund_account_id,account_id,origOrdID,client_order_id\nC001,") + kSpot
                + ",A1,E903,4403\nC001," + kSpot + ",A1,E904,4404\n",
            [](const QByteArray &rows) { return rows.count("委托不存在") == 2; }, resultFile);
        if (QTest::currentTestFailed())
            return;
        // The kill: the last row cut inside, and the answers log without its record.
        QByteArray rows = contentOf(resultFile);
        QVERIFY(rows.endsWith('\n'));
        const int last = rows.lastIndexOf('\n', rows.size() - 2) + 1;
        const QByteArray tornRow = rows.mid(last);
        QVERIFY(tornRow.contains(",4404,"));
        QVERIFY(QFile::resize(resultFile, last + 40));
        const QString answers = answersLog();
        QByteArray kept;
        for (const QByteArray &line : contentOf(answers).split('\n')) {
            if (!line.isEmpty() && !(line.startsWith("W\t") && line.contains(",4404,")))
                kept += line + '\n';
        }
        QVERIFY(rewrite(answers, kept));

        NextStart next(&journal);
        // A kill's fragment stays as it is: cut once it stayed so a moment, and the row written by the writer then.
        next.cancelResults.setTornTailSettle(50);
        QVERIFY(next.pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
        const FileOrderPipeline::Recovery done = recoverHoldingNothing(*next.pipeline);
        QCOMPARE(done.cancels.answered, 1);
        QCOMPARE(done.cancels.rows, 1);
        next.cancelResults.start();
        // The header, a row a line, and nothing after the last line feed.
        QTRY_COMPARE(contentOf(resultFile).split('\n').size(), 4);
        const QList<QByteArray> lines = contentOf(resultFile).split('\n');
        QCOMPARE(lines.at(0) + '\n', HEADER_CANCEL_RESULT.toUtf8());
        QCOMPARE(lines.last(), QByteArray());
        QCOMPARE(lines.at(1) + '\n', rows.left(last).mid(rows.indexOf('\n') + 1));
        const int columns = lines.at(0).count(',');
        QVERIFY2(lines.at(2).count(',') == columns && lines.at(2).contains(",4404,")
                && lines.at(2).startsWith(("cancel_torn_" + today() + "100000008,").toUtf8()),
            lines.at(2).constData());
    }

    // The intake's own rows (here of refused lines) made while the result file is a link wait as answers' rows
    // do: the client stopped short and started again with the file still a link writes no row of them twice, and
    // they land, in line order, once the file can be written.
    void intakeRowsWithheldWhileResultFileIsALink()
    {
        FileOrderJournal &journal = *m_journal;
        QString resultFile;
        const QString name = "order_ln_" + today() + "100000005.csv";
        const QString archive = m_requests->path() + "/sourcefiles/" + QDate::currentDate().toString("yyyy-MM-dd");
        QString target;
        {
            FileOrderPipeline pipeline(partsWith(&journal));
            QVERIFY(pipeline.init(m_requests->path(), 10, m_replies->path(), 1, 1));
            resultFile = m_orderResults->filePath(OrderResult::OrderFile);
            target = linkInPlaceOf(resultFile);
            QVERIFY(!target.isEmpty());
            pipeline.startAll();
            pipeline.setPaused(false);
            QByteArray text = (orderFileColumns().join(',') + '\n').toUtf8();
            for (const char *price : { "1O.5", "10,5" })
                text += QStringLiteral("C001,%1,%2,600000,101,1,2,%3,100,,,,,\n")
                            .arg(kSpot, kSpotShanghai, price)
                            .toUtf8();
            renameIn(name, text);
            const auto refused = [&] {
                QList<FileStatistic> files;
                m_store->AllFileStatistics(files);
                return files.size() == 1 && files.first().failCount == 2;
            };
            QTRY_VERIFY(refused());
            QTRY_VERIFY(!QDir(archive).entryList({ "withheld-*" }, QDir::Files).isEmpty());
            pipeline.stopAll();
        }
        QCOMPARE(contentOf(target), QByteArray("keep\n"));

        NextStart next(&journal);
        QVERIFY(!next.pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1)); // the link is refused
        const FileOrderPipeline::Recovery done = recoverHoldingNothing(*next.pipeline);
        QCOMPARE(done.orders.files, 1);
        QCOMPARE(done.orders.rows, 0);
        next.pipeline->startAll();
        QVERIFY(QFile::remove(resultFile));
        const auto rows = [&] { return contentOf(resultFile).split('\n'); };
        QTRY_COMPARE(rows().size(), 4); // the header, two rows, and the end
        QVERIFY2(rows().at(1).endsWith(",-1,price取值不在规定范围内1O.5") && rows().at(2).contains("第2行"),
            contentOf(resultFile).constData());
        QCOMPARE(contentOf(target), QByteArray("keep\n"));
        QTRY_VERIFY(QDir(archive).entryList({ "withheld-*" }, QDir::Files).isEmpty());
    }

    // Rows an outside program takes from a result file before each of three starts: by moving the file away or
    // renaming it, by emptying it in place after a copy (as log rotation's copy-and-truncate does), or by taking its
    // header line out. Every line keeps exactly one row in all the day's files together, an emptied file gets no
    // header, and a start after a stop with every line answered does not say the run was cut short. A line sent and
    // left unanswered at the stop (as a kill after the send leaves it) gets its one row at the first start.
    void rowsTakenAwayAreNotWrittenAgain_data()
    {
        QTest::addColumn<bool>("cancels");
        QTest::addColumn<QString>("takeAway");
        QTest::addColumn<bool>("unanswered");
        QTest::newRow("order file moved away") << false << "move" << false;
        QTest::newRow("order file moved away, a line unanswered") << false << "move" << true;
        QTest::newRow("order file renamed in place, a line unanswered") << false << "rename" << true;
        QTest::newRow("order file emptied in place") << false << "empty" << false;
        QTest::newRow("order file emptied in place, a line unanswered") << false << "empty" << true;
        QTest::newRow("order file without its header") << false << "header" << false;
        QTest::newRow("cancel file moved away") << true << "move" << false;
        QTest::newRow("cancel file moved away, a line unanswered") << true << "move" << true;
        QTest::newRow("cancel file emptied in place") << true << "empty" << false;
        QTest::newRow("cancel file without its header, a line unanswered") << true << "header" << true;
    }
    void rowsTakenAwayAreNotWrittenAgain()
    {
        QFETCH(bool, cancels);
        QFETCH(QString, takeAway);
        QFETCH(bool, unanswered);
        answerCancelsNotFound(cancels && unanswered ? "E803" : "");
        answerOrders(!cancels && unanswered ? "803" : "");
        FileOrderJournal &journal = *m_journal;
        QString resultFile;
        {
            FileOrderPipeline pipeline(partsWith(&journal));
            QVERIFY(pipeline.init(m_requests->path(), 10, m_replies->path(), 1, 1));
            OrderReplies orderReplies(m_orderResults.get());
            CancelReplies cancelReplies(m_cancelResults.get());
            resultFile = cancels ? m_cancelResults->filePath(CancelResult::CancelFile)
                                 : m_orderResults->filePath(OrderResult::OrderFile);
            const int type = cancels ? pb::SingleCancellationRequestMsg : pb::EntrustRequestMsg;
            const int before = m_gateway.receivedCount(type);
            pipeline.startAll();
            pipeline.setPaused(false);
            renameIn((cancels ? "cancel_take_" : "order_take_") + today() + "100000007.csv",
                linesNumbered(cancels, 801, 803));
            QVERIFY(m_gateway.waitForMessage(type, before + 3).has_value());
            QTRY_COMPARE(rowsById({ resultFile }).size(), unanswered ? 2 : 3);
            pipeline.stopAll();
        }
        const QString taken = m_replies->path() + "/taken";
        QVERIFY(QDir().mkpath(taken));
        QStringList files { resultFile };
        for (int start = 1; start <= 3; ++start) {
            const QString away = taken + '/' + QString::number(start) + ".csv";
            if (takeAway == "move" || takeAway == "rename") {
                const QString to = takeAway == "move" ? away : resultFile + '.' + QString::number(start);
                QVERIFY(QFile::rename(resultFile, to));
                files << to;
            } else if (takeAway == "empty") {
                QVERIFY(QFile::copy(resultFile, away));
                files << away;
                QVERIFY(QFile::resize(resultFile, 0));
            } else {
                QFile file(resultFile);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QByteArray rows = file.readAll();
                if (rows.startsWith("file_name,"))
                    rows.remove(0, rows.indexOf('\n') + 1);
                QVERIFY(file.resize(0));
                QCOMPARE(file.write(rows), qint64(rows.size()));
            }
            InterruptedRunLog log;
            NextStart next(&journal);
            QVERIFY(next.pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
            const FileOrderPipeline::Recovery done = recoverHoldingNothing(*next.pipeline);
            const int written = unanswered && start == 1 ? 1 : 0;
            QCOMPARE(done.orders.rows + done.cancels.rows, written);
            QCOMPARE(log.count(), written);
            const QMap<QByteArray, int> one { { "801", 1 }, { "802", 1 }, { "803", 1 } };
            QCOMPARE(rowsById(files), one);
            if (takeAway == "empty" || takeAway == "header")
                QVERIFY2(!contentOf(resultFile).contains("file_name"), contentOf(resultFile).constData());
            QList<FileStatistic> statistics;
            next.store.AllFileStatistics(statistics);
            QCOMPARE(statistics.size(), 1);
            QCOMPARE(statistics.first().successCount + statistics.first().failCount, 3);
        }
        m_gateway.setScript(pb::EntrustRequestMsg, &vextest::TradeGateway::defaultReply);
    }

    // An older build's journal, whose W records meant "answered" (the row perhaps held in memory only, as when the
    // result file and the spill could not be written), then a kill before the rows reached the disk: this build
    // judges such lines by the rows on disk, and gives each its one row.
    void olderJournalsAnswersAreJudgedByTheRowsOnDisk_data()
    {
        QTest::addColumn<bool>("cancels");
        QTest::newRow("order file") << false;
        QTest::newRow("cancel file") << true;
    }
    void olderJournalsAnswersAreJudgedByTheRowsOnDisk()
    {
        QFETCH(bool, cancels);
        answerCancelsNotFound();
        answerOrders();
        FileOrderJournal &journal = *m_journal;
        QString resultFile;
        {
            FileOrderPipeline pipeline(partsWith(&journal));
            QVERIFY(pipeline.init(m_requests->path(), 10, m_replies->path(), 1, 1));
            OrderReplies orderReplies(m_orderResults.get());
            CancelReplies cancelReplies(m_cancelResults.get());
            resultFile = cancels ? m_cancelResults->filePath(CancelResult::CancelFile)
                                 : m_orderResults->filePath(OrderResult::OrderFile);
            pipeline.startAll();
            pipeline.setPaused(false);
            renameIn(
                (cancels ? "cancel_old_" : "order_old_") + today() + "100000009.csv", linesNumbered(cancels, 811, 812));
            QTRY_COMPARE(rowsById({ resultFile }).size(), 2);
            pipeline.stopAll();
        }
        // The older build's: its answers recorded, their rows never on disk.
        QFile rows(resultFile);
        QVERIFY(rows.open(QIODevice::ReadWrite));
        QVERIFY(rows.resize(rows.readLine().size()));
        rows.close();
        const QString answers = answersLog();
        QByteArray older;
        int answered = 0;
        for (const QByteArray &line : contentOf(answers).split('\n')) {
            if (line.isEmpty())
                continue;
            QList<QByteArray> fields = line.split('\t');
            if (fields.first() == "W") {
                ++answered;
                fields = fields.mid(0, 6);
            }
            older += fields.join('\t') + '\n';
        }
        QCOMPARE(answered, 2);
        QVERIFY(rewrite(answers, older));

        NextStart next(&journal);
        QVERIFY(next.pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
        const FileOrderPipeline::Recovery done = recoverHoldingNothing(*next.pipeline);
        QCOMPARE(done.orders.rows + done.cancels.rows, 2);
        const QMap<QByteArray, int> one { { "811", 1 }, { "812", 1 } };
        QCOMPARE(rowsById({ resultFile }), one);
        m_gateway.setScript(pb::EntrustRequestMsg, &vextest::TradeGateway::defaultReply);
    }

    // A result file whose header line is gone is read as a file of the kind its name says, its first line a row;
    // a header is told by its text.
    void rowsOfFileWithoutHeader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("order file") << "orderresult20261218.csv"
                                    << QByteArray("order_a_1,C001,10880001,11,600000,101,E1,2,0,0,\n"
                                                  "order_a_1,C001,10880001,12,600000,101,E2,2,0,0,\n")
                                    << QStringList { "11", "12" };
        QTest::newRow("margin order file")
            << "margin_orderresult20261218.csv"
            << QByteArray("marginorder_a_1,C001,98800003,21,600000,101,E1,2,0,0,,7\n") << QStringList { "21" };
        QTest::newRow("cancel file") << "cancelorderresult20261218.csv"
                                     << QByteArray("cancel_a_1,C001,10880001,31,0,0,E9,,2001,委托不存在\n")
                                     << QStringList { "31" };
        QTest::newRow("margin cancel file")
            << "margin_cancelorderresult20261218.csv"
            << QByteArray("margincancel_a_1,C001,98800003,41,0,0,E9,,2001,委托不存在,7\n") << QStringList { "41" };
        QTest::newRow("algo file") << "algo_result20261218.csv"
                                   << QByteArray("algo_a_1,VWAP,C001,10880001,51,9,t,1,0,0,\n") << QStringList { "51" };
        QTest::newRow("with its header") << "orderresult20261218.csv"
                                         << (HEADER_ORDER_RESULT.toUtf8()
                                                + "order_a_1,C001,10880001,11,600000,101,E1,2,0,0,\n")
                                         << QStringList { "11" };
        QTest::newRow("a last line without its line feed is no row")
            << "orderresult20261218.csv"
            << QByteArray("order_a_1,C001,10880001,11,600000,101,E1,2,0,0,\norder_a_1,C001,10880001,12,600000,10")
            << QStringList { "11" };
        QTest::newRow("not a result file's name")
            << "rows.csv" << QByteArray("order_a_1,C001,10880001,11,600000,101,E1,2,0,0,\n") << QStringList {};
    }
    void rowsOfFileWithoutHeader()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, ids);
        const QString path = m_replies->path() + '/' + name;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), qint64(text.size()));
        file.close();
        QStringList found;
        for (const FileRows &rows : FileOrderPipeline::rowsOf({ path })) {
            for (auto id = rows.byId.cbegin(); id != rows.byId.cend(); ++id) {
                for (int i = 0; i < id.value().size(); ++i)
                    found << id.key();
            }
        }
        found.sort();
        QCOMPARE(found, ids);
    }

    // A create file that asks for a task that is not to run yet is refused with a row saying so, and the market sees
    // no request of it: the request cannot carry the wish, and the task would start at once. A file that runs, by
    // its word or by default, is sent. A file that runs comes after each, so that the market's first request after
    // the file is the file's own or that one's.
    void createFileThatMustNotRunReachesNoMarket_data()
    {
        QTest::addColumn<QJsonValue>("createAndRun");
        QTest::addColumn<bool>("sent");
        QTest::newRow("false: refused") << QJsonValue(false) << false;
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true;
    }
    void createFileThatMustNotRunReachesNoMarket()
    {
        QFETCH(QJsonValue, createAndRun);
        QFETCH(bool, sent);
        TSFuncField algo {};
        algo.FuncId = 260;
        VexBusinessData::GetInstance()->AddUserFuncs({ algo });
        QVERIFY(m_pipeline->init(m_requests->path(), 10, m_replies->path(), 1, 1));
        m_pipeline->startAll();
        m_pipeline->setPaused(false);
        const int before = m_gateway.receivedCount(pb::AlgoTaskRequestMsg);
        const QString name = "algocreate_run_" + today() + "100000007.json";
        renameIn(name, algoCreateFile("asked", createAndRun));
        const QString results = m_orderResults->filePath(OrderResult::AlgoFile);
        if (sent)
            QVERIFY(m_gateway.waitForMessage(pb::AlgoTaskRequestMsg, before + 1).has_value());
        else
            QTRY_VERIFY(contentOf(results).contains(QFileInfo(name).completeBaseName().toUtf8()));
        renameIn("algocreate_after_" + today() + "100000008.json",
            algoCreateFile("after", QJsonValue(QJsonValue::Undefined)));
        const int count = before + (sent ? 2 : 1);
        const std::optional<vextest::ReceivedMessage> last = m_gateway.waitForMessage(pb::AlgoTaskRequestMsg, count);
        QVERIFY2(last.has_value(), contentOf(results).constData());
        QCOMPARE(QString::fromStdString(last->envelope.algotaskrequest().algotaskname()), QStringLiteral("after"));
        QStringList names;
        for (int nth = before + 1; nth <= count; ++nth)
            names << QString::fromStdString(
                m_gateway.waitForMessage(pb::AlgoTaskRequestMsg, nth, 0)->envelope.algotaskrequest().algotaskname());
        QCOMPARE(names, sent ? QStringList({ "asked", "after" }) : QStringList({ "after" }));
        if (!sent) {
            QStringList row;
            for (const QByteArray &line : contentOf(results).split('\n')) {
                if (line.startsWith(QFileInfo(name).completeBaseName().toUtf8() + ','))
                    row = QString::fromUtf8(line).split(',');
            }
            QVERIFY(row.size() > 10);
            QCOMPARE(row.at(9), QStringLiteral("-1"));
            QCOMPARE(row.at(10),
                QStringLiteral(
                    "Json值错误: key-[create_and_run]的值-[false]不受支持!（不支持只创建不启动的任务，未发送）"));
        }
        m_pipeline->stopAll();
    }

    void sharedRequestDirectoryWarns()
    {
        QVERIFY(m_pipeline->init(m_requests->path(), 100, m_replies->path(), 1, 2));
        QVERIFY(!FileOrderPipeline::requestDirIsShared(m_requests->path()));
        QVERIFY(QFile::setPermissions(m_requests->path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup | QFile::ReadGroup
                | QFile::ExeGroup));
        QVERIFY(FileOrderPipeline::requestDirIsShared(m_requests->path()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("请求目录对其他用户可写"));
        m_pipeline->startAll();
    }
};

QTEST_GUILESS_MAIN(tst_FileOrderPipeline)
#include "tst_fileorderpipeline.moc"
