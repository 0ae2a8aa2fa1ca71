// The pipeline killed and started again. The pipeline runs in a child process (this program, started again with
// FB_CRASH_CHILD set) against the loopback trade gateway of the test; the child stops at a named point of its
// road, the test kills it with SIGKILL, starts it again and lets it finish. For every run no order reached the
// gateway twice, and every line of the request files has exactly one result row, which says truly whether the
// order was sent; a cancel's row says truly whether its order was cancelled.

#include "FilebasketFixture.h"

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
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace filebasket;
using namespace fbtest;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

const QString kDay = QStringLiteral("20260302");
constexpr int kRejectedEvery = 97; // every 97th line of a file has a bad price

// ---- The child ---------------------------------------------------------------------------------------------

// Hands the session's order and cancel replies to the result writers, as the desk does, and tells when a query
// page came.
class ChildBus : public IMsgProcInterface
{
public:
    ChildBus(OrderResult *results, CancelResult *cancelResults)
        : m_results(results)
        , m_cancelResults(cancelResults)
    {
        IMsgProcInterface::Reg(QStringLiteral("crash.child"), this);
        IMsgProcInterface::SubMsg(QStringLiteral("crash.child"), MSG_OMS_ENTRUST_REPLY, 1);
        IMsgProcInterface::SubMsg(QStringLiteral("crash.child"), MSG_OMS_CANCEL_REPLY, 1);
        IMsgProcInterface::SubMsg(QStringLiteral("crash.child"), MSG_ENTRUST_QUERY_PAGE_REPLY, 1);
    }
    ~ChildBus() override { IMsgProcInterface::UnReg(QStringLiteral("crash.child"), this); }

    void ProcMsg(const QString &, const QVariant &type, QVariant &record) override
    {
        if (type.toString() == MSG_OMS_ENTRUST_REPLY) {
            m_results->addOrderReply(record.toMap());
            return;
        }
        if (type.toString() == MSG_OMS_CANCEL_REPLY) {
            m_cancelResults->addCancelReply(record.toMap());
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pages = true;
        m_wake.notify_all();
    }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }

    bool waitForPage()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_wake.wait_for(lock, std::chrono::milliseconds(vextest::waitBound()), [this] { return m_pages; });
    }

private:
    OrderResult *m_results;
    CancelResult *m_cancelResults;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pages = false;
};

int dataRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return qMax(0, file.readAll().count('\n') - 1);
}

int runChild()
{
    const QString requests = qEnvironmentVariable("FB_REQUESTS");
    const QString replies = qEnvironmentVariable("FB_REPLIES");
    const QByteArray killPoint = qgetenv("FB_KILL_POINT");
    const int killAt = qEnvironmentVariableIntValue("FB_KILL_AT");
    const int expectedRows = qEnvironmentVariableIntValue("FB_ROWS");
    const QDate day = QDate::fromString(kDay, QStringLiteral("yyyyMMdd"));
    const qint64 noon = QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch();

    seedStore();
    qputenv("SSL_CERT_FILE", qgetenv("FB_CA"));
    VexBizLogic *session = VexBizLogic::GetInstance();
    session->init(QStringLiteral("127.0.0.1"), qEnvironmentVariable("FB_PORT"), QString());
    session->connect();
    if (!QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound()))
        return 3;

    FileStatisticStore store;
    OrderResult results(&store, [noon] { return noon; });
    CancelResult cancelResults(&store, [noon] { return noon; });
    FileOrderJournal journal([day] { return day; });
    EntrustOrderManager orderSender;
    EntrustCancelOrderManager cancelSender;
    IntakeTargets order;
    order.store = &store;
    order.results = &results;
    order.sender = &orderSender;
    order.today = [day] { return day; };
    order.workers = 2;
    IntakeTargets cancel = order;
    cancel.results = nullptr;
    cancel.cancelResults = &cancelResults;
    cancel.sender = &cancelSender;
    cancel.workers = 1;
    EntrustDirScanner orderScanner(order);
    EntrustCancelOrderDirScanner cancelScanner(cancel);
    FileOrderPipeline pipeline(FileOrderPipeline::Parts {
        &orderScanner, &orderSender, &results, &cancelScanner, &cancelSender, &cancelResults, &journal });
    ChildBus bus(&results, &cancelResults);

    std::atomic<int> seen { 0 };
    journal.setPointHook([&](const char *point) {
        if (killPoint != "any" && killPoint != point)
            return;
        if (++seen != killAt)
            return;
        std::printf("KILL %s\n", point);
        std::fflush(stdout);
        for (;;)
            ::pause(); // the test kills the process here
    });

    if (!pipeline.init(requests, 10, replies, 3, 1))
        return 4;
    if (qEnvironmentVariableIsSet("FB_RECOVER")) {
        // The initial query of the day's orders, then the journal.
        TSQueryEntrustField query {};
        setText(query.requestParams.fundAccount, kSpot);
        setText(query.requestParams.clientSeqId, "crash-query");
        session->sendQueryEntrustReq(query);
        if (!bus.waitForPage())
            return 5;
        const FileOrderPipeline::Recovery done = pipeline.recover();
        std::printf("RECOVERED %d %d %d %d\n", done.orders.rows, done.orders.notSent, done.orders.fromGateway,
            done.orders.unknown);
    }
    pipeline.startAll();
    pipeline.setPaused(false);
    const QString resultFile = qEnvironmentVariableIsSet("FB_CANCELS")
        ? cancelResults.filePath(CancelResult::CancelFile)
        : results.filePath(OrderResult::OrderFile);
    const bool finished = QTest::qWaitFor([&] { return dataRows(resultFile) >= expectedRows; }, vextest::waitBound());
    pipeline.stopAll();
    std::printf("DONE %d\n", dataRows(resultFile));
    std::fflush(stdout);
    return finished ? 0 : 6;
}

} // namespace

// ---- The test ----------------------------------------------------------------------------------------------

class tst_FilebasketCrash : public QObject
{
    Q_OBJECT

    vextest::TradeGateway m_gateway { vextest::TradeGateway::Options { true, false } };
    std::mutex m_heldMutex;
    QStringList m_held; // client order numbers of the orders the gateway took, in arrival order
    struct HeldOrder
    {
        std::string clientOrderNo;
        std::string clientSeqId;
        std::string entrustNo;
        int status = 2;
        bool other = false; // placed by another terminal, not by the child
    };
    std::vector<HeldOrder> m_heldOrders; // the same, with the request's sequence id and the order's number
    QStringList m_cancelsTaken; // the order numbers cancels named, in arrival order
    bool m_silentOnRepeats = false; // no answer to an order whose client order number was taken before
    bool m_cancels = false; // the child waits for the rows of the cancel result file
    int m_answered = -1; // orders and cancels answered before the gateway goes silent (it still takes them); -1: all
    // How the day's order query pads its answers, as some gateways do: "number", "id", "account", "entrust" (the
    // order's number), "all" (the three first, and the security with its own market's suffix), "suffix" (the
    // security with another market's suffix); empty: as taken.
    QByteArray m_padding;

    struct Run
    {
        QString killedAt;
        QString recovered;
    };

    // Two order files: the client order number of line n of file f is f * 1000 + n.
    static QMap<QString, int> writeFiles(const QString &dir)
    {
        QMap<QString, int> files { { "order_a_" + kDay + "093000001.csv", 300 },
            { "order_b_" + kDay + "093000002.csv", 200 } };
        int f = 0;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            ++f;
            QByteArray text = orderFileColumns().join(',').toUtf8() + '\n';
            for (int n = 1; n <= it.value(); ++n) {
                const QByteArray price = n % kRejectedEvery == 0 ? "1O.5" : "10.5";
                text += QByteArray("C001,") + kSpot + ',' + kSpotShanghai + ",600000,101,1,2," + price + ",100,,,,"
                    + QByteArray::number(f * 1000 + n) + ",\n";
            }
            if (!putWhole(dir, it.key(), text))
                return {};
        }
        return files;
    }

    QProcess *startChild(
        const QString &requests, const QString &replies, const QByteArray &point, int at, bool recover, int rows)
    {
        auto *child = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FB_CRASH_CHILD", "1");
        env.insert("QT_LOGGING_RULES", "*.debug=false;*.info=false");
        env.insert("FB_PORT", QString::number(m_gateway.port()));
        env.insert("FB_CA", m_gateway.caFile());
        env.insert("FB_REQUESTS", requests);
        env.insert("FB_REPLIES", replies);
        env.insert("FB_KILL_POINT", QString::fromLatin1(point));
        env.insert("FB_KILL_AT", QString::number(at));
        env.insert("FB_ROWS", QString::number(rows));
        if (recover)
            env.insert("FB_RECOVER", "1");
        if (m_cancels)
            env.insert("FB_CANCELS", "1");
        child->setProcessEnvironment(env);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(), QStringList());
        return child;
    }

    // A first start killed once the gateway took what taken() waits for and resultFile holds answered rows, no
    // more: the rest of the lines are at the gateway, their answers not yet read.
    void killedWhileAnswering(const QString &requests, const QString &replies, int rows,
        const std::function<bool()> &taken, const QString &resultFile, int answered)
    {
        std::unique_ptr<QProcess> first(startChild(requests, replies, "none", 0, false, rows));
        QVERIFY(first->waitForStarted(vextest::waitBound()));
        QTRY_VERIFY(taken() && dataRows(resultFile) == answered);
        first->kill();
        QVERIFY(first->waitForFinished(vextest::waitBound()));
        QCOMPARE(dataRows(resultFile), answered);
    }

    // The next start, recovering the day: it must end by itself, cleanly.
    void recoveredToTheEnd(const QString &requests, const QString &replies, int rows)
    {
        std::unique_ptr<QProcess> second(startChild(requests, replies, "none", 0, true, rows));
        QVERIFY(second->waitForStarted(vextest::waitBound()));
        QVERIFY(second->waitForFinished(vextest::waitBound()));
        const QByteArray out = second->readAllStandardOutput();
        QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0, out.constData());
    }

    // The gateway's book emptied of the earlier runs, then holding count resting orders: client order numbers
    // clientBase + n, order numbers orderBase + n.
    void restingOrders(int count, int clientBase, int orderBase)
    {
        std::lock_guard<std::mutex> lock(m_heldMutex);
        m_held.clear();
        m_heldOrders.clear();
        m_cancelsTaken.clear();
        for (int n = 1; n <= count; ++n)
            m_heldOrders.push_back(
                { std::to_string(clientBase + n), "rest-" + std::to_string(n), std::to_string(orderBase + n) });
    }

    // A cancel file of count lines, line n naming the order orderBase + n under client order number clientBase + n.
    static QByteArray cancelsOf(int count, int orderBase, int clientBase)
    {
        QByteArray text = "cust_id,fund_account_id,account_id,origOrdID,client_order_id\n";
        for (int n = 1; n <= count; ++n)
            text += QByteArray("C001,") + kSpot + ',' + kSpotShanghai + ',' + QByteArray::number(orderBase + n) + ','
                + QByteArray::number(clientBase + n) + '\n';
        return text;
    }

    // A result file's rows after its header, each split into its fields; false if it cannot be read.
    static bool rowsIn(const QString &path, QList<QList<QByteArray>> &rows)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            if (!lines.at(i).isEmpty())
                rows.append(lines.at(i).split(','));
        }
        return true;
    }

    // A request file written under a hidden name and renamed in, as outside programs should: never read half.
    static bool putWhole(const QString &dir, const QString &name, const QByteArray &text)
    {
        QFile file(dir + "/." + name + ".part");
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(text);
        file.close();
        return QFile::rename(file.fileName(), dir + '/' + name);
    }

    // Runs the child until it stops at its kill point (then SIGKILL) or finishes; returns the point, or empty.
    static QString runUntilKilled(QProcess *child)
    {
        QByteArray out;
        while (child->state() != QProcess::NotRunning || child->bytesAvailable() > 0) {
            if (!child->waitForReadyRead(vextest::waitBound()) && child->state() == QProcess::NotRunning
                && !child->bytesAvailable())
                break;
            out += child->readAllStandardOutput();
            const int at = out.indexOf("KILL ");
            if (at >= 0 && out.indexOf('\n', at) > 0) {
                child->kill();
                child->waitForFinished(vextest::waitBound());
                return QString::fromLatin1(out.mid(at + 5, out.indexOf('\n', at) - at - 5));
            }
        }
        return QString();
    }

    void checkRun(const QString &replies, const QMap<QString, int> &files, const QString &label)
    {
        // Each order reached the gateway at most once.
        QStringList held;
        QHash<QString, QString> entrustOf; // the child's orders at the gateway, by client order number
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            held = m_held;
            for (const HeldOrder &order : m_heldOrders) {
                if (!order.other && !entrustOf.contains(QString::fromStdString(order.clientOrderNo)))
                    entrustOf.insert(
                        QString::fromStdString(order.clientOrderNo), QString::fromStdString(order.entrustNo));
            }
        }
        QSet<QString> heldSet;
        for (const QString &no : qAsConst(held)) {
            QVERIFY2(!heldSet.contains(no), qPrintable(label + ": order sent twice: " + no));
            heldSet.insert(no);
        }
        QFile result(replies + "/orderresult" + kDay + ".csv");
        QVERIFY2(result.open(QIODevice::ReadOnly), qPrintable(label));
        const QByteArray text = result.readAll();
        // Every row a whole line: a row torn by the kill is cut at the start, never glued to the next.
        QVERIFY2(text.endsWith('\n'), qPrintable(label + ": the last row has no line feed"));
        const QList<QByteArray> lines = text.split('\n');
        QHash<QString, QList<QList<QByteArray>>> rowsByLine; // "file#client order number"
        for (int i = 1; i < lines.size(); ++i) {
            if (lines.at(i).isEmpty())
                continue;
            const QList<QByteArray> fields = lines.at(i).split(',');
            QVERIFY2(fields.size() == 11, lines.at(i).constData());
            rowsByLine[QString::fromUtf8(fields.at(0)) + '#' + QString::fromUtf8(fields.at(3))].append(fields);
        }
        int f = 0;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            ++f;
            const QString base = QFileInfo(it.key()).completeBaseName();
            for (int n = 1; n <= it.value(); ++n) {
                const QString no = QString::number(f * 1000 + n);
                const auto rows = rowsByLine.value(base + '#' + no);
                QVERIFY2(rows.size() == 1,
                    qPrintable(QStringLiteral("%1: %2 line %3 has %4 rows").arg(label, base).arg(n).arg(rows.size())));
                const QList<QByteArray> &row = rows.first();
                if (n % kRejectedEvery == 0) {
                    // A rejected line's row carries its client order number.
                    QVERIFY2(row.at(9) == "-1" && row.at(10).startsWith("price"), row.join(',').constData());
                    continue;
                }
                const bool saysSent = row.at(9) == "0" && !row.at(6).isEmpty();
                QVERIFY2(saysSent == heldSet.contains(no),
                    qPrintable(QStringLiteral("%1: %2 line %3: row [%4], at the gateway: %5")
                                   .arg(label, base)
                                   .arg(n)
                                   .arg(QString::fromUtf8(row.join(',')))
                                   .arg(heldSet.contains(no))));
                if (saysSent)
                    QCOMPARE(QString::fromUtf8(row.at(6)), entrustOf.value(no));
            }
        }
    }

    // others: the gateway holds another terminal's order under each client order number of the files.
    // fragment: what a kill inside a row's write leaves after the result file's last line feed.
    void crashAndRecover(
        const QByteArray &point, int at, const QString &label, bool others = false, const QByteArray &fragment = {})
    {
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            m_held.clear();
            m_heldOrders.clear();
            for (int n = 1; others && n <= 300; ++n) {
                for (int f = 1; f <= 2; ++f) {
                    const std::string no = std::to_string(f * 1000 + n);
                    m_heldOrders.push_back({ no, "other-" + no, "F" + no, 2, true });
                }
            }
        }
        QTemporaryDir requests;
        QTemporaryDir replies;
        QFile::setPermissions(requests.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QMap<QString, int> files = writeFiles(requests.path());
        QVERIFY(!files.isEmpty());
        int rows = 0;
        for (int lines : files)
            rows += lines;

        QProcess *first = startChild(requests.path(), replies.path(), point, at, false, rows);
        QVERIFY(first->waitForStarted(vextest::waitBound()));
        const QString killedAt = runUntilKilled(first);
        if (killedAt.isEmpty()) {
            QCOMPARE(first->exitStatus(), QProcess::NormalExit);
            QCOMPARE(first->exitCode(), 0);
        }
        if (!fragment.isEmpty()) {
            QFile result(replies.path() + "/orderresult" + kDay + ".csv");
            QVERIFY(result.open(QIODevice::Append));
            QCOMPARE(result.write(fragment), qint64(fragment.size()));
        }
        QProcess *second = startChild(requests.path(), replies.path(), "none", 0, true, rows);
        QVERIFY(second->waitForStarted(vextest::waitBound()));
        QVERIFY2(second->waitForFinished(vextest::waitBound()), qPrintable(label));
        const QByteArray out = second->readAllStandardOutput();
        QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0,
            qPrintable(label + ": " + QString::fromLatin1(out)));
        checkRun(replies.path(), files, label + " killed at " + killedAt);
        // Nothing in the request directory is left for a later start to send.
        QCOMPARE(QDir(requests.path()).entryList(QStringList { "order_*" }, QDir::Files), QStringList());
        delete first;
        delete second;
    }

private slots:
    void initTestCase()
    {
        // The gateway answers each order with its number and keeps it, and answers the day's order query with
        // what it keeps.
        m_gateway.setScript(pb::EntrustRequestMsg, [this](const vextest::KalMessage &request) {
            const pb::EntrustRequest &order = request.entrustrequest();
            // The first order of a client order number is "E" and the number; a later one adds its sequence id.
            std::string entrustNo = "E" + order.kalorderno();
            {
                std::lock_guard<std::mutex> lock(m_heldMutex);
                const bool repeat = m_held.contains(QString::fromStdString(order.kalorderno()));
                if (repeat)
                    entrustNo += "-" + order.requestparams().clientseqid();
                m_held.append(QString::fromStdString(order.kalorderno()));
                m_heldOrders.push_back({ order.kalorderno(), order.requestparams().clientseqid(), entrustNo });
                if ((repeat && m_silentOnRepeats) || (m_answered >= 0 && m_held.size() > m_answered))
                    return std::optional<vextest::KalMessage>();
            }
            return std::optional<vextest::KalMessage>(vextest::TradeGateway::takenOrderReply(request, entrustNo));
        });
        m_gateway.setScript(pb::QueryEntrustRequestMsg, [this](const vextest::KalMessage &request) {
            const pb::QueryEntrustRequest &query = request.queryentrustrequest();
            vextest::KalMessage reply;
            reply.set_messagetype(pb::QueryEntrustResponseMsg);
            pb::QueryEntrustResponse *body = reply.mutable_queryentrustresponse();
            pb::CommonResponseParams *params = body->mutable_responseparams();
            params->set_clientseqid(query.requestparams().clientseqid());
            params->set_fundaccount(query.requestparams().fundaccount());
            params->set_tradeaccount(query.requestparams().fundaccount());
            params->set_assetprop("0");
            std::lock_guard<std::mutex> lock(m_heldMutex);
            const auto padded = [this](const char *field, const std::string &text) {
                return m_padding == field || (m_padding == "all" && std::strcmp(field, "entrust") != 0)
                    ? " " + text + "\t "
                    : text;
            };
            for (const HeldOrder &held : m_heldOrders) {
                pb::EntrustEntity *order = body->add_innerentrustresponse();
                order->set_custid(m_padding == "account" || m_padding == "all"
                        ? query.requestparams().fundaccount() + "  "
                        : query.requestparams().fundaccount());
                order->set_kalorderno(padded("number", held.clientOrderNo));
                order->set_entrustno(padded("entrust", held.entrustNo));
                order->set_sequenceno("S" + held.entrustNo);
                order->set_ordstatus(static_cast<pb::OrderStatus>(held.status));
                order->set_clientseqid(padded("id", held.clientSeqId));
                if (m_padding == "all" || m_padding == "suffix")
                    order->set_securitycode(m_padding == "all" ? "600000.SH\r" : "600000.SZ");
            }
            body->mutable_pageparams()->set_number(m_held.size() + 1);
            body->mutable_pageparams()->set_returnnum(m_held.size());
            return std::optional<vextest::KalMessage>(reply);
        });
        // A cancel of an open order cancels it; one of an order that is not open is refused.
        m_gateway.setScript(pb::SingleCancellationRequestMsg, [this](const vextest::KalMessage &request) {
            const pb::SingleCancellationRequest &cancel = request.singlecancellationrequest();
            std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
            pb::SingleCancellationResponse *body = reply->mutable_singlecancellationresponse();
            pb::CommonResponseParams *params = body->mutable_responseparams();
            params->set_fundaccount(cancel.requestparams().fundaccount());
            params->set_assetprop("0");
            body->set_origentrustno(cancel.origentrustno());
            body->set_kalorderno(cancel.kalorderno());
            std::lock_guard<std::mutex> lock(m_heldMutex);
            m_cancelsTaken.append(QString::fromStdString(cancel.origentrustno()));
            const auto order = std::find_if(m_heldOrders.begin(), m_heldOrders.end(),
                [&](const HeldOrder &held) { return held.entrustNo == cancel.origentrustno(); });
            if (order != m_heldOrders.end() && order->status == 2) {
                order->status = 18;
                body->set_entrustno(std::to_string(900000 + m_cancelsTaken.size()));
            } else {
                params->set_errorcode(-1);
                params->set_errormessage("委托不存在或不能撤单");
            }
            if (m_answered >= 0 && m_cancelsTaken.size() > m_answered)
                return std::optional<vextest::KalMessage>();
            return reply;
        });
    }

    void cleanup()
    {
        m_cancels = false;
        std::lock_guard<std::mutex> lock(m_heldMutex);
        m_answered = -1;
        m_padding.clear();
    }

    // others: a second terminal of the same user, whose files carry the same client_order_ids as the first one's
    // orders at the gateway; no row of its lines may name an order of the first terminal.
    void killedAtNamedPoint_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("others");
        QTest::addColumn<QByteArray>("fragment");
        QTest::newRow("after the first claim") << QByteArray("claimed") << 1 << false << QByteArray();
        QTest::newRow("after the second claim") << QByteArray("claimed") << 2 << false << QByteArray();
        QTest::newRow("after the first file is in the archive") << QByteArray("moved") << 1 << false << QByteArray();
        QTest::newRow("after the second file is in the archive") << QByteArray("moved") << 2 << false << QByteArray();
        QTest::newRow("after journalling the first part") << QByteArray("journalled") << 1 << false << QByteArray();
        QTest::newRow("after the rows of rejected lines, before the read mark")
            << QByteArray("rows") << 1 << false << QByteArray();
        QTest::newRow("after journalling a sender's batch") << QByteArray("batch") << 1 << false << QByteArray();
        QTest::newRow("halfway through a batch") << QByteArray("sent") << 64 << false << QByteArray();
        QTest::newRow("after a send, before its mark") << QByteArray("sent") << 300 << false << QByteArray();
        QTest::newRow("after a run of marks") << QByteArray("marked") << 1 << false << QByteArray();
        QTest::newRow("never: a clean run, then a start") << QByteArray("none") << 0 << false << QByteArray();
        QTest::newRow("another terminal's ids, after journalling a sender's batch")
            << QByteArray("batch") << 1 << true << QByteArray();
        QTest::newRow("another terminal's ids, halfway through a batch")
            << QByteArray("sent") << 64 << true << QByteArray();
        QTest::newRow("another terminal's ids, after a run of marks")
            << QByteArray("marked") << 1 << true << QByteArray();
        // A kill inside a row's write leaves its start after the last line feed.
        const QByteArray torn = "order_a_" + kDay.toUtf8() + "093000001,C001," + kSpot;
        QTest::newRow("a torn row left, after the first file is in the archive")
            << QByteArray("moved") << 1 << false << torn;
        QTest::newRow("a torn row left, after journalling the first part")
            << QByteArray("journalled") << 1 << false << torn;
        QTest::newRow("a torn row left, halfway through a batch") << QByteArray("sent") << 64 << false << torn;
    }
    void killedAtNamedPoint()
    {
        QFETCH(QByteArray, point);
        QFETCH(int, at);
        QFETCH(bool, others);
        QFETCH(QByteArray, fragment);
        crashAndRecover(point, at, QString::fromLatin1(QTest::currentDataTag()), others, fragment);
    }

    // Resting orders at the gateway, a cancel file with one cancel for each, and the client killed while the cancels
    // go out and their answers come in, then started again; several kill moments. Each cancel line has one row,
    // and it says done (error 0) exactly where its order is cancelled at the gateway, whether the cancel carries
    // its order's own client_order_id or one that no order carries.
    void cancelKilledWhileAnswersArrive_data()
    {
        QTest::addColumn<bool>("ordersOwnIds");
        QTest::newRow("cancel ids are their orders' own") << true;
        QTest::newRow("cancel ids that no order carries") << false;
    }
    void cancelKilledWhileAnswersArrive()
    {
        QFETCH(bool, ordersOwnIds);
        constexpr int kOrders = 300;
        m_cancels = true;
        // Cancels go out one at a time: at "batch" the last one is taken and not sent, at "sent" it is sent.
        const QVector<QPair<QByteArray, int>> kills { { "batch", 1 }, { "sent", 40 }, { "batch", 120 },
            { "sent", 250 } };
        for (const auto &kill : kills) {
            const QByteArray &point = kill.first;
            const int at = kill.second;
            const QString label = QStringLiteral("%1, killed at %2 %3")
                                      .arg(QString::fromLatin1(QTest::currentDataTag()), QString::fromLatin1(point))
                                      .arg(at);
            restingOrders(kOrders, 6000, 100000);
            QTemporaryDir requests;
            QTemporaryDir replies;
            QFile::setPermissions(requests.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            const QString name = "cancel_c_" + kDay + "093000003.csv";
            QVERIFY(putWhole(requests.path(), name, cancelsOf(kOrders, 100000, ordersOwnIds ? 6000 : 8000)));

            std::unique_ptr<QProcess> first(startChild(requests.path(), replies.path(), point, at, false, kOrders));
            QVERIFY(first->waitForStarted(vextest::waitBound()));
            QVERIFY2(!runUntilKilled(first.get()).isEmpty(), qPrintable(label));
            std::unique_ptr<QProcess> second(startChild(requests.path(), replies.path(), "none", 0, true, kOrders));
            QVERIFY(second->waitForStarted(vextest::waitBound()));
            QVERIFY2(second->waitForFinished(vextest::waitBound()), qPrintable(label));
            const QByteArray out = second->readAllStandardOutput();
            QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0,
                qPrintable(label + ": " + QString::fromLatin1(out)));

            QHash<QString, int> statusOf;
            {
                std::lock_guard<std::mutex> lock(m_heldMutex);
                QVERIFY2(QSet<QString>(m_cancelsTaken.cbegin(), m_cancelsTaken.cend()).size() == m_cancelsTaken.size(),
                    qPrintable(label + ": a cancel sent twice"));
                for (const HeldOrder &order : m_heldOrders)
                    statusOf.insert(QString::fromStdString(order.entrustNo), order.status);
            }
            QList<QList<QByteArray>> rows;
            QVERIFY2(rowsIn(replies.path() + "/cancelorderresult" + kDay + ".csv", rows), qPrintable(label));
            QHash<QString, QList<QByteArray>> rowOf; // by the order the cancel names
            for (const QList<QByteArray> &fields : qAsConst(rows)) {
                QVERIFY2(fields.size() == 10, fields.join(',').constData());
                const QString order = QString::fromUtf8(fields.at(6));
                QVERIFY2(!rowOf.contains(order), qPrintable(label + ": two rows: " + fields.join(',')));
                rowOf.insert(order, fields);
            }
            QCOMPARE(rowOf.size(), kOrders);
            for (auto it = rowOf.cbegin(); it != rowOf.cend(); ++it) {
                const bool cancelled = statusOf.value(it.key()) == 18;
                QVERIFY2((it.value().at(8) == "0") == cancelled,
                    qPrintable(QStringLiteral("%1: row [%2], the order cancelled at the gateway: %3")
                                   .arg(label, QString::fromUtf8(it.value().join(',')))
                                   .arg(cancelled)));
            }
        }
    }

    // One client_order_id on several lines, of one file and of two, and the client killed once the first order of
    // each id is answered while the gateway has the others' orders unanswered: at the next start each line's row
    // names its own order, found by its request's sequence id.
    void repeatedIdKilledBetweenAnswers()
    {
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            m_held.clear();
            m_heldOrders.clear();
            m_silentOnRepeats = true;
        }
        QTemporaryDir requests;
        QTemporaryDir replies;
        QFile::setPermissions(requests.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto line = [](const char *id) {
            return QByteArray("C001,") + kSpot + ',' + kSpotShanghai + ",600000,101,1,2,10.5,100,,,," + id + ",\n";
        };
        const QByteArray header = orderFileColumns().join(',').toUtf8() + '\n';
        const QMap<QString, QByteArray> files {
            { "order_a_" + kDay + "093000001.csv", header + line("5001") + line("5001") + line("5002") + line("5001") },
            { "order_b_" + kDay + "093000002.csv", header + line("5002") }
        };
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(putWhole(requests.path(), it.key(), it.value()));
        constexpr int kLines = 5;
        const QString resultFile = replies.path() + "/orderresult" + kDay + ".csv";
        const auto heldCount = [this] {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            return int(m_heldOrders.size());
        };

        // Killed between the answers: the two first orders answered, the three others at the gateway unanswered.
        killedWhileAnswering(
            requests.path(), replies.path(), kLines, [&] { return heldCount() == kLines; }, resultFile, 2);
        if (QTest::currentTestFailed())
            return;

        recoveredToTheEnd(requests.path(), replies.path(), kLines);
        if (QTest::currentTestFailed())
            return;
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            m_silentOnRepeats = false;
        }

        // Each line's request, by its sequence id, and the number the gateway gave its order.
        const FileOrderJournal::Day day = FileOrderJournal::read(requests.path() + "/sourcefiles/"
            + QDate::fromString(kDay, "yyyyMMdd").toString("yyyy-MM-dd") + "/filejournal.log");
        QHash<QString, QString> entrustOf;
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            QCOMPARE(int(m_heldOrders.size()), kLines); // nothing sent again
            for (const HeldOrder &held : m_heldOrders)
                entrustOf.insert(QString::fromStdString(held.clientSeqId), QString::fromStdString(held.entrustNo));
        }
        QMap<QString, QString> expected; // "file#entrust number" -> client order number
        for (const FileOrderJournal::Request &request : day.requests.value(FileOrderJournal::OrderSide))
            expected.insert(
                QFileInfo(request.file).completeBaseName() + '#' + entrustOf.value(request.key), request.clientOrderNo);
        QCOMPARE(expected.size(), kLines);
        QList<QList<QByteArray>> written;
        QVERIFY(rowsIn(resultFile, written));
        QMap<QString, QString> rows;
        for (const QList<QByteArray> &fields : qAsConst(written)) {
            QVERIFY2(fields.size() == 11 && fields.at(9) == "0", fields.join(',').constData());
            const QString key = QString::fromUtf8(fields.at(0) + '#' + fields.at(6));
            QVERIFY2(!rows.contains(key), fields.join(',').constData());
            rows.insert(key, QString::fromUtf8(fields.at(3)));
        }
        QCOMPARE(rows, expected);
    }

    // Orders the gateway took but never answered, and the client killed; at the start the day's query lists them
    // with their texts padded as some gateways pad them. Each line's row names its own order, as the live path
    // takes such answers; an order of the line's number and id whose security carries another market's suffix is
    // not taken for the line's: the line is told unknown.
    void paddedAnswersAtTheStart_data()
    {
        QTest::addColumn<QByteArray>("padding");
        QTest::addColumn<bool>("own"); // whether the recovered lines' rows name their orders
        QTest::newRow("client order number padded") << QByteArray("number") << true;
        QTest::newRow("client sequence id padded") << QByteArray("id") << true;
        QTest::newRow("account padded") << QByteArray("account") << true;
        QTest::newRow("all padded, the security with its market's suffix and a line end") << QByteArray("all") << true;
        QTest::newRow("the security with another market's suffix") << QByteArray("suffix") << false;
    }
    void paddedAnswersAtTheStart()
    {
        QFETCH(QByteArray, padding);
        QFETCH(bool, own);
        constexpr int kLines = 6;
        constexpr int kAnswered = 2;
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            m_held.clear();
            m_heldOrders.clear();
            m_answered = kAnswered;
        }
        QTemporaryDir requests;
        QTemporaryDir replies;
        QFile::setPermissions(requests.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString name = "order_p_" + kDay + "093000004.csv";
        QByteArray text = orderFileColumns().join(',').toUtf8() + '\n';
        for (int n = 1; n <= kLines; ++n)
            text += QByteArray("C001,") + kSpot + ',' + kSpotShanghai + ",600000,101,1,2,10.5,100,,,,"
                + QByteArray::number(7000 + n) + ",\n";
        QVERIFY(putWhole(requests.path(), name, text));
        const QString resultFile = replies.path() + "/orderresult" + kDay + ".csv";
        const auto heldCount = [this] {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            return int(m_heldOrders.size());
        };

        // Killed with every order at the gateway and only the first ones answered.
        killedWhileAnswering(
            requests.path(), replies.path(), kLines, [&] { return heldCount() == kLines; }, resultFile, kAnswered);
        if (QTest::currentTestFailed())
            return;
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            m_padding = padding;
        }
        recoveredToTheEnd(requests.path(), replies.path(), kLines);
        if (QTest::currentTestFailed())
            return;

        QHash<QString, QString> entrustOf; // by client order number
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            QCOMPARE(int(m_heldOrders.size()), kLines); // nothing sent again
            for (const HeldOrder &held : m_heldOrders)
                entrustOf.insert(QString::fromStdString(held.clientOrderNo), QString::fromStdString(held.entrustNo));
        }
        QList<QList<QByteArray>> rows;
        QVERIFY(rowsIn(resultFile, rows));
        QHash<QString, QList<QByteArray>> rowOf; // by client order number
        for (const QList<QByteArray> &fields : qAsConst(rows)) {
            QVERIFY2(fields.size() == 11, fields.join(',').constData());
            const QString no = QString::fromUtf8(fields.at(3));
            QVERIFY2(!rowOf.contains(no), fields.join(',').constData());
            rowOf.insert(no, fields);
        }
        QCOMPARE(rowOf.size(), kLines);
        int told = 0; // recovered lines whose rows say what the gateway holds
        for (int n = kAnswered + 1; n <= kLines; ++n) {
            const QString no = QString::number(7000 + n);
            const QList<QByteArray> &row = rowOf.value(no);
            const QString shown = QString::fromUtf8(row.join(','));
            if (own) {
                QVERIFY2(row.at(9) == "0" && QString::fromUtf8(row.at(6)) == entrustOf.value(no), qPrintable(shown));
            } else {
                QVERIFY2(row.at(9) == "-1" && QString::fromUtf8(row.at(10)).startsWith(QStringLiteral("状态未知"))
                        && (row.at(6).isEmpty() || row.at(6) == "0"),
                    qPrintable(shown));
            }
            ++told;
        }
        QCOMPARE(told, kLines - kAnswered);
    }

    // Resting orders, a cancel file naming them, and the gateway cancelling each but answering only the first
    // before the kill; at the start the day's query lists the orders padded. Each cancel's row says its order was
    // cancelled.
    void paddedAnswersOfCancelledOrdersAtTheStart_data()
    {
        QTest::addColumn<QByteArray>("padding");
        QTest::newRow("account padded") << QByteArray("account");
        QTest::newRow("the order's number padded") << QByteArray("entrust");
        QTest::newRow("all padded") << QByteArray("all");
    }
    void paddedAnswersOfCancelledOrdersAtTheStart()
    {
        QFETCH(QByteArray, padding);
        constexpr int kLines = 4;
        m_cancels = true;
        restingOrders(kLines, 6100, 200000);
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            m_answered = 1;
        }
        QTemporaryDir requests;
        QTemporaryDir replies;
        QFile::setPermissions(requests.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString name = "cancel_p_" + kDay + "093000005.csv";
        QVERIFY(putWhole(requests.path(), name, cancelsOf(kLines, 200000, 6100)));
        const QString resultFile = replies.path() + "/cancelorderresult" + kDay + ".csv";
        const auto cancelsTaken = [this] {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            return int(m_cancelsTaken.size());
        };

        killedWhileAnswering(
            requests.path(), replies.path(), kLines, [&] { return cancelsTaken() == kLines; }, resultFile, 1);
        if (QTest::currentTestFailed())
            return;
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            m_padding = padding;
        }
        recoveredToTheEnd(requests.path(), replies.path(), kLines);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cancelsTaken(), kLines); // nothing sent again

        QList<QList<QByteArray>> rows;
        QVERIFY(rowsIn(resultFile, rows));
        QSet<QString> named;
        for (const QList<QByteArray> &fields : qAsConst(rows)) {
            QVERIFY2(fields.size() == 10 && fields.at(8) == "0", fields.join(',').constData());
            named.insert(QString::fromUtf8(fields.at(6)));
        }
        QCOMPARE(named.size(), kLines);
    }

    // Seeded kill moments anywhere on the road; a failing seed is printed with the run.
    void killedAtSeededMoments()
    {
        const quint32 seed = qEnvironmentVariableIsSet("FB_SEED") ? quint32(qEnvironmentVariableIntValue("FB_SEED"))
                                                                  : QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int run = 0; run < 6; ++run) {
            const int at = 1 + int(random.bounded(560));
            crashAndRecover("any", at, QStringLiteral("seed %1 run %2 (any point #%3)").arg(seed).arg(run).arg(at));
            if (QTest::currentTestFailed())
                return;
        }
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("FB_CRASH_CHILD")) {
        QCoreApplication app(argc, argv);
        return runChild();
    }
    QCoreApplication app(argc, argv);
    tst_FilebasketCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filebasketcrash.moc"
