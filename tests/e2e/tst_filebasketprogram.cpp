// The client program on the file-order desk end to end, offscreen: a copy of HalvaneKalDriven with the plug-ins,
// pointed at the demo gateway program, whose copied settings give the demo user the test's request, reply and download
// directories with the desk's auto-start on. It logs in from an owner-only file and starts the desk by itself; no
// key is typed. An order file and a cancel file dropped into the request directory become orders and a cancel in
// the demo market, answered in the reply directory, and the download directory fills with the account's files; an
// algo create file becomes an algo task.
// A margin order file opens a financing contract, which the restarted client downloads. Killed while a long file
// is being sent and started again, the client sends no line twice: each line has one result row and at most one
// order in the market. With the gateway stopped while a file is being sent and started again, every line of the file
// gets one true row once the client has logged in again by itself, and none reaches the market twice. Killed while
// a cancel file's answers come in, the restarted client tells each cancel truly whether its order was cancelled.

#include "ClientProgramFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

#include <algorithm>

#include <signal.h>

namespace {

const QString kAccount = QStringLiteral("10880001");
const QString kShanghai = QStringLiteral("A100000001");
const QString kOrderHeader = QStringLiteral("cust_id,fund_account_id,account_id,security_id,market_id,side,order_type,"
                                            "price,order_qty,min_qty,max_price_levels,time_in_force,client_order_id,"
                                            "business_type");
constexpr int kLongFileLines = 200;
constexpr qint64 kLongFileFirstId = 7200001;
constexpr int kLostLinkLines = 300;
constexpr qint64 kLostLinkFirstId = 7300001;

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// A request file's name: kind, a free part and the day with a time of 17 digits, as the pipeline takes them.
QString requestName(const char *kind, int number, const char *extension = "csv")
{
    return QStringLiteral("%1_e2e_%2%3.%4")
        .arg(QLatin1String(kind), today())
        .arg(number, 9, 10, QLatin1Char('0'))
        .arg(QLatin1String(extension));
}

// A buy of 600036 on the demo account, limit price, 100 shares.
QString buyLine(const QString &price, qint64 clientOrderId)
{
    return QStringLiteral("%1,%1,%2,600036,101,1,2,%3,100,,,,%4,").arg(kAccount, kShanghai, price).arg(clientOrderId);
}

} // namespace

class tst_FilebasketProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    QProcess m_client;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString requests() const { return path(QStringLiteral("requests")); }
    QString replies() const { return path(QStringLiteral("replies")); }
    QString downloads() const { return path(QStringLiteral("downloads")); }

    bool prepareClientFolder()
    {
        for (const QString &dir : { requests(), replies(), downloads() }) {
            // Only the user may write where orders come from.
            if (!QDir().mkpath(dir)
                || !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                return false;
        }
        const QVariantMap settings {
            { QStringLiteral("Login/defaultModule"), 107 },
            { QStringLiteral("file_upload_demo/request_dir"), requests() },
            { QStringLiteral("file_upload_demo/reply_dir"), replies() },
            { QStringLiteral("file_upload_demo/refresh_time"), QStringLiteral("100") },
            { QStringLiteral("file_upload_demo/refresh_mode"), QStringLiteral("1") },
            { QStringLiteral("file_upload_demo/auto_start"), QStringLiteral("1") },
            { QStringLiteral("file_download_demo/download_dir"), downloads() },
            { QStringLiteral("file_download_demo/refresh_time"), QStringLiteral("1000") },
            // Every file of the ordinary account and of the credit account.
            { QStringLiteral("file_download_demo/user_option"),
                QStringLiteral("10880001:0/1/2/3;98800004:0/1/2/3/4/5") },
        };
        return ::prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway, settings);
    }

    bool writeAutoLogin(const QString &file) { return writeOwnerOnly(file, "user=demo\npassword=demo123\n"); }

    bool startClient()
    {
        QFile::remove(path(QStringLiteral("report")));
        return ::startClient(m_client, path(QStringLiteral("bin")), m_gateway, path(QStringLiteral("autologin")),
            path(QStringLiteral("report")), QStringList());
    }

    void stopClient()
    {
        if (m_client.state() == QProcess::NotRunning)
            return;
        m_client.terminate();
        if (!m_client.waitForFinished(vextest::waitBound()))
            m_client.kill();
        m_client.waitForFinished(vextest::waitBound());
    }

    QString reached(const QString &name) const { return firstMilestone(path(QStringLiteral("report")), name); }

    // Written under a name the scanner ignores and renamed in, as outside programs should.
    static bool drop(const QString &dir, const QString &name, const QStringList &lines)
    {
        QFile file(dir + QStringLiteral("/.") + name + QStringLiteral(".part"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        file.close();
        return QFile::rename(file.fileName(), dir + QLatin1Char('/') + name);
    }

    // The rows of a reply file of today, split into fields, without the heading.
    QList<QStringList> rows(const QString &prefix) const
    {
        QFile file(replies() + QLatin1Char('/') + prefix + today() + QStringLiteral(".csv"));
        QList<QStringList> out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            if (!lines.at(i).isEmpty())
                out << QString::fromUtf8(lines.at(i)).split(QLatin1Char(','));
        }
        return out;
    }
    QList<QStringList> rowsOfFile(const QString &prefix, const QString &fileName) const
    {
        QList<QStringList> out;
        for (const QStringList &row : rows(prefix)) {
            if (!row.isEmpty() && (row.at(0) == fileName || row.at(0) == QFileInfo(fileName).completeBaseName()))
                out << row;
        }
        return out;
    }
    // The order result row of a client order id ("" when there is none).
    QStringList orderRow(qint64 clientOrderId) const
    {
        for (const QStringList &row : rows(QStringLiteral("orderresult"))) {
            if (row.size() > 6 && row.at(3) == QString::number(clientOrderId))
                return row;
        }
        return {};
    }

    // The market's orders of a range of client order ids, by id: how many times each reached it.
    QMap<qint64, int> marketOrders(qint64 first, int count) const
    {
        QMap<qint64, int> perLine;
        QFile state(path(QStringLiteral("demo-data/demo-state.json")));
        if (!state.open(QIODevice::ReadOnly))
            return perLine;
        for (const QJsonValue &order : QJsonDocument::fromJson(state.readAll()).object().value("orders").toArray()) {
            const qint64 id = order.toObject().value("kalOrderNo").toString().toLongLong();
            if (id >= first && id < first + count)
                ++perLine[id];
        }
        return perLine;
    }

    QByteArray downloaded(const QString &prefix) const
    {
        QByteArray all;
        for (const QString &name : QDir(downloads()).entryList({ prefix + QStringLiteral("*") }, QDir::Files)) {
            QFile file(downloads() + QLatin1Char('/') + name);
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_gateway.start());
        QVERIFY(prepareClientFolder());
        QVERIFY(writeAutoLogin(path(QStringLiteral("autologin"))));
        QVERIFY(startClient());
    }

    void cleanupTestCase()
    {
        QFile report(path(QStringLiteral("report")));
        if (report.open(QIODevice::ReadOnly))
            qInfo().noquote() << "the client's milestones:\n" + QString::fromUtf8(report.readAll());
        stopClient();
        m_gateway.stop();
    }

    void droppedFilesBecomeOrdersAndReplies()
    {
        QTRY_VERIFY(!reached(QStringLiteral("logged-in")).isNull());
        QTRY_COMPARE(reached(QStringLiteral("filebasket-started")), requests());

        // One order above the asks fills; one far below them rests, to be cancelled.
        const QString orders = requestName("order", 1);
        QVERIFY(drop(requests(), orders,
            { kOrderHeader, buyLine(QStringLiteral("38.00"), 7100001), buyLine(QStringLiteral("32.00"), 7100002) }));
        QTRY_VERIFY(!orderRow(7100001).isEmpty() && !orderRow(7100002).isEmpty());
        const QStringList filling = orderRow(7100001);
        const QStringList resting = orderRow(7100002);
        QCOMPARE(filling.at(2), kAccount);
        QCOMPARE(filling.at(9), QStringLiteral("0")); // error code
        const QString fillingNo = filling.at(6);
        const QString restingNo = resting.at(6);
        QVERIFY(!fillingNo.isEmpty() && !restingNo.isEmpty());
        // The source file moved into the day's archive.
        QTRY_VERIFY(QFile::exists(requests() + QStringLiteral("/sourcefiles/")
            + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + '/' + orders));

        // A margin buy on the credit account opens a financing contract in the market.
        const QString margin = requestName("marginorder", 1);
        QVERIFY(drop(requests(), margin,
            { kOrderHeader + QStringLiteral(",asset_prop,cash_margin"),
                QStringLiteral("98800004,98800004,E100000004,600036,101,B,2,38.00,100,,,,7100011,,7,") }));
        QTRY_COMPARE(rowsOfFile(QStringLiteral("margin_orderresult"), margin).size(), 1);
        QCOMPARE(rowsOfFile(QStringLiteral("margin_orderresult"), margin).first().at(9), QStringLiteral("0"));

        // An algo task (the demo user holds the algo right): its result row with the market's task number.
        const QString algo = requestName("algocreate", 5, "json");
        // A window within today: near midnight now + 30 min would wrap to before the start, which the market
        // refuses.
        const QTime now = QTime::currentTime();
        const QTime lastOfDay(23, 59, 59);
        const QTime start = std::min(now, lastOfDay.addSecs(-60));
        const QTime end = now.secsTo(lastOfDay) > 1800 ? now.addSecs(1800) : lastOfDay;
        const QJsonObject task { { "algo_name", "TWAP" },
            { "accounts",
                QJsonArray {
                    QJsonObject { { "cust_id", kAccount }, { "fund_account_id", kAccount }, { "asset_prop", "0" } } } },
            { "orders",
                QJsonArray { QJsonObject { { "security_id", "600036" }, { "market_id", 101 }, { "side", "1" },
                    { "algo_qty", 1000 }, { "order_type", 2 }, { "algo_price", 35.0 },
                    { "time_start", start.toString("hh:mm:ss") }, { "time_end", end.toString("hh:mm:ss") },
                    { "part_rate", 0.1 }, { "min_amount", 0 }, { "algo_params", QJsonArray {} } } } },
            { "task_name", "e2e" }, { "create_and_run", true }, { "task_client_no", "7100021" } };
        QFile algoFile(requests() + QStringLiteral("/.") + algo + QStringLiteral(".part"));
        QVERIFY(algoFile.open(QIODevice::WriteOnly));
        algoFile.write(QJsonDocument(task).toJson());
        algoFile.close();
        QVERIFY(QFile::rename(algoFile.fileName(), requests() + QLatin1Char('/') + algo));
        QTRY_COMPARE(rowsOfFile(QStringLiteral("algo_result"), algo).size(), 1);
        const QStringList algoRow = rowsOfFile(QStringLiteral("algo_result"), algo).first();
        QVERIFY2(algoRow.at(9) == QStringLiteral("0") && !algoRow.at(5).isEmpty(), qPrintable(algoRow.join(',')));

        const QString cancels = requestName("cancel", 1);
        QVERIFY(drop(requests(), cancels,
            { QStringLiteral("cust_id,fund_account_id,account_id,origOrdID,client_order_id"),
                QStringLiteral("%1,%1,%2,%3,7100003").arg(kAccount, kShanghai, restingNo) }));
        QTRY_COMPARE(rowsOfFile(QStringLiteral("cancelorderresult"), cancels).size(), 1);
        const QStringList cancelRow = rowsOfFile(QStringLiteral("cancelorderresult"), cancels).first();
        QCOMPARE(cancelRow.at(6), restingNo); // orig_order_id
        QCOMPARE(cancelRow.at(8), QStringLiteral("0")); // error code

        // The download directory follows the account: the filled order with its execution, funds and positions.
        QTRY_VERIFY(downloaded(QStringLiteral("execution_")).contains(fillingNo.toUtf8()));
        QTRY_VERIFY(downloaded(QStringLiteral("order_")).contains(restingNo.toUtf8()));
        QTRY_VERIFY(downloaded(QStringLiteral("fund_")).contains(kAccount.toUtf8()));
        QTRY_VERIFY(downloaded(QStringLiteral("position_")).contains(kAccount.toUtf8()));
        QTRY_VERIFY(downloaded(QStringLiteral("margin_fund_")).contains("98800004"));
        QTRY_VERIFY(downloaded(QStringLiteral("margin_position_")).contains("98800004"));
        QTRY_VERIFY(downloaded(QStringLiteral("margin_quota_")).contains("98800004"));
        qInfo() << "download files:" << QDir(downloads()).entryList(QDir::Files);
    }

    void lostGatewaySettlesEveryLine()
    {
        QStringList lines { kOrderHeader };
        for (int i = 0; i < kLostLinkLines; ++i)
            lines << buyLine(QStringLiteral("31.70"), kLostLinkFirstId + i);
        const QString name = requestName("order", 3);
        QVERIFY(drop(requests(), name, lines));
        // Killed as soon as the first answer of the file is written, and started again on the same ports: lines in
        // flight lose their answers, lines sent while it is down are refused at once.
        QTRY_VERIFY(!rowsOfFile(QStringLiteral("orderresult"), name).isEmpty());
        const int reloginsBefore = milestones(path(QStringLiteral("report")), QStringLiteral("relogin")).size();
        m_gateway.kill();
        const int beforeRestart = rowsOfFile(QStringLiteral("orderresult"), name).size();
        QVERIFY(m_gateway.start());

        // The client logs in again by itself and settles the rest against the market's orders: one row a line.
        QTRY_COMPARE(rowsOfFile(QStringLiteral("orderresult"), name).size(), kLostLinkLines);
        QCOMPARE(m_client.state(), QProcess::Running);
        qInfo() << "rows of the file before the gateway came back:" << beforeRestart;

        // The rows can all be in before the client has logged in again (lines sent while the link is down are
        // refused at once), and the re-login's milestone is written some time after the login itself: counted
        // before it is in, it would be taken below for the re-login after the next stop, and the next test would
        // send its file on a dead link. So the session is back from this restart before the market is stopped.
        QTRY_VERIFY(milestones(path(QStringLiteral("report")), QStringLiteral("relogin")).size() > reloginsBefore);

        // Read the market as it stands: stopped, it has written all it holds. The session is back at the first
        // re-login after this stop.
        const int reloginsAtStop = milestones(path(QStringLiteral("report")), QStringLiteral("relogin")).size();
        m_gateway.stop();
        const QMap<qint64, int> market = marketOrders(kLostLinkFirstId, kLostLinkLines);
        QVERIFY(m_gateway.start());
        QMap<qint64, int> rowsPerLine;
        QMap<QString, int> texts;
        for (const QStringList &row : rowsOfFile(QStringLiteral("orderresult"), name)) {
            const qint64 id = row.at(3).toLongLong();
            ++rowsPerLine[id];
            const QString line = row.join(QLatin1Char(','));
            QVERIFY2(market.value(id) <= 1, qPrintable(line + QStringLiteral(" reached the market twice")));
            if (row.at(9) == QLatin1String("0")) {
                // Answered: the market holds it under the number of the row.
                QVERIFY2(market.value(id) == 1 && !row.at(6).isEmpty(), qPrintable(line));
            } else {
                // Not sent: refused while the link was down, or never reached the market before the drop.
                QVERIFY2(market.value(id) == 0, qPrintable(line + QStringLiteral(" is in the market")));
                QVERIFY2(row.at(10) == QStringLiteral("未发送：交易网关未连接，委托未发送")
                        || row.at(10) == QStringLiteral("未发送：交易网关断链，柜台未收到该委托，不会自动重发"),
                    qPrintable(line));
            }
            ++texts[row.at(9) + QLatin1Char(' ') + row.value(10)];
        }
        QCOMPARE(rowsPerLine.size(), kLostLinkLines);
        qInfo() << "rows by result:" << texts;

        // The next tests need the session back.
        QTRY_VERIFY(milestones(path(QStringLiteral("report")), QStringLiteral("relogin")).size() > reloginsAtStop);
    }

    void killedWhileSendingSendsNothingTwice()
    {
        QStringList lines { kOrderHeader };
        for (int i = 0; i < kLongFileLines; ++i)
            lines << buyLine(QStringLiteral("31.70"), kLongFileFirstId + i);
        const QString name = requestName("order", 2);
        QVERIFY(drop(requests(), name, lines));
        // Killed as soon as the first answer of the file is written (the rest may be sent or not by then). A first
        // row that is no answer means the file met no session, and nothing here would test a kill while sending.
        QTRY_VERIFY(!rowsOfFile(QStringLiteral("orderresult"), name).isEmpty());
        const QStringList first = rowsOfFile(QStringLiteral("orderresult"), name).first();
        QVERIFY2(first.at(9) == QLatin1String("0"), qPrintable(first.join(',') + QStringLiteral(": no session")));
        ::kill(pid_t(m_client.processId()), SIGKILL);
        QVERIFY(m_client.waitForFinished(vextest::waitBound()));
        const int beforeRestart = rowsOfFile(QStringLiteral("orderresult"), name).size();

        QVERIFY(startClient());
        QTRY_VERIFY(!reached(QStringLiteral("filebasket-started")).isNull());
        // Every line gets exactly one result row: answered before the kill, answered after it, or told as not sent.
        QTRY_COMPARE(rowsOfFile(QStringLiteral("orderresult"), name).size(), kLongFileLines);
        // The restarted client's first queries bring the contract of the margin buy into its download file.
        QTRY_VERIFY(downloaded(QStringLiteral("margin_contractinfo_")).contains(",600036,"));
        QMap<QString, int> rowsPerLine;
        for (const QStringList &row : rowsOfFile(QStringLiteral("orderresult"), name))
            ++rowsPerLine[row.at(3)];
        QCOMPARE(rowsPerLine.size(), kLongFileLines);
        qInfo() << "rows of the long file before the restart:" << beforeRestart;

        // The market holds at most one order of each line.
        stopClient();
        m_gateway.stop();
        QFile state(path(QStringLiteral("demo-data/demo-state.json")));
        QVERIFY(state.open(QIODevice::ReadOnly));
        QMap<QString, int> ordersPerLine;
        for (const QJsonValue &order : QJsonDocument::fromJson(state.readAll()).object().value("orders").toArray()) {
            const qint64 id = order.toObject().value("kalOrderNo").toString().toLongLong();
            if (id >= kLongFileFirstId && id < kLongFileFirstId + kLongFileLines)
                ++ordersPerLine[QString::number(id)];
        }
        QVERIFY(!ordersPerLine.isEmpty());
        for (auto it = ordersPerLine.cbegin(); it != ordersPerLine.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key() + QStringLiteral(" sent %1 times").arg(it.value())));
    }

    // A market started again from its set-up no longer holds what the day traded: once the client has read it
    // again after its own re-login, the position the day bought has left its store, and so its position file.
    void restartedMarketLeavesNoStalePosition()
    {
        QVERIFY(m_gateway.start());
        QVERIFY(startClient());
        QTRY_VERIFY(!reached(QStringLiteral("filebasket-started")).isNull());
        const QString positions = QStringLiteral("position_") + kAccount;
        QTRY_VERIFY(downloaded(positions).contains(",600036,"));
        const int relogins = milestones(path(QStringLiteral("report")), QStringLiteral("relogin")).size();
        m_gateway.stop();
        m_gateway.extraArguments = QStringList { QStringLiteral("--fresh") };
        QVERIFY(m_gateway.start());
        m_gateway.extraArguments.clear();
        QTRY_COMPARE(milestones(path(QStringLiteral("report")), QStringLiteral("relogin")).size(), relogins + 1);
        QTRY_VERIFY(!downloaded(positions).contains(",600036,"));
        QVERIFY(downloaded(positions).contains(",600519,")); // what the set-up holds stays
        QCOMPARE(m_client.state(), QProcess::Running);
    }

    // Resting orders, then a cancel file with one cancel for each (half under their order's own client_order_id,
    // half under ids no order carries), and the client killed as the first cancel answers come in: after the
    // restart each cancel line has one row, and it says done exactly where the market cancelled its order.
    void killedWhileCancellingTellsEachCancelTruly()
    {
        constexpr int kOrders = 60;
        constexpr qint64 kFirstId = 7400001;
        QStringList orderLines { kOrderHeader };
        for (int i = 0; i < kOrders; ++i)
            orderLines << QStringLiteral("%1,%1,%2,510300,101,2,2,4.000,100,,,,%3,")
                              .arg(kAccount, kShanghai)
                              .arg(kFirstId + i);
        const QString orders = requestName("order", 4);
        QVERIFY(drop(requests(), orders, orderLines));
        QTRY_COMPARE(rowsOfFile(QStringLiteral("orderresult"), orders).size(), kOrders);
        QStringList cancelLines { QStringLiteral("cust_id,fund_account_id,account_id,origOrdID,client_order_id") };
        for (const QStringList &row : rowsOfFile(QStringLiteral("orderresult"), orders)) {
            QVERIFY2(row.at(9) == QLatin1String("0") && !row.at(6).isEmpty(), qPrintable(row.join(',')));
            const qint64 id = row.at(3).toLongLong();
            const qint64 cancelId = (id - kFirstId) % 2 == 0 ? id : id + 100000;
            cancelLines << QStringLiteral("%1,%1,%2,%3,%4").arg(kAccount, kShanghai, row.at(6)).arg(cancelId);
        }
        const QString cancels = requestName("cancel", 4);
        QVERIFY(drop(requests(), cancels, cancelLines));
        QTRY_VERIFY(!rowsOfFile(QStringLiteral("cancelorderresult"), cancels).isEmpty());
        ::kill(pid_t(m_client.processId()), SIGKILL);
        QVERIFY(m_client.waitForFinished(vextest::waitBound()));
        const int beforeRestart = rowsOfFile(QStringLiteral("cancelorderresult"), cancels).size();

        QVERIFY(startClient());
        QTRY_VERIFY(!reached(QStringLiteral("filebasket-started")).isNull());
        QTRY_COMPARE(rowsOfFile(QStringLiteral("cancelorderresult"), cancels).size(), kOrders);
        qInfo() << "cancel rows before the restart:" << beforeRestart;

        // The market as it stands: stopped, it has written all it holds. (The last test: nothing needs it later.)
        stopClient();
        m_gateway.stop();
        QHash<QString, int> statusOf; // the market's orders by number
        QFile state(path(QStringLiteral("demo-data/demo-state.json")));
        QVERIFY(state.open(QIODevice::ReadOnly));
        for (const QJsonValue &order : QJsonDocument::fromJson(state.readAll()).object().value("orders").toArray())
            statusOf.insert(
                order.toObject().value("entrustNo").toString(), order.toObject().value("status").toString().toInt());
        QSet<QString> named;
        for (const QStringList &row : rowsOfFile(QStringLiteral("cancelorderresult"), cancels)) {
            const QString line = row.join(QLatin1Char(','));
            QVERIFY2(!named.contains(row.at(6)), qPrintable(line + QStringLiteral(": a second row")));
            named.insert(row.at(6));
            const int status = statusOf.value(row.at(6), -1);
            const bool cancelled = status == 17 || status == 18;
            QVERIFY2((row.at(8) == QLatin1String("0")) == cancelled,
                qPrintable(line + QStringLiteral(", the order's status in the market: %1").arg(status)));
        }
        QCOMPARE(named.size(), kOrders);
    }
};

QTEST_GUILESS_MAIN(tst_FilebasketProgram)
#include "tst_filebasketprogram.moc"
