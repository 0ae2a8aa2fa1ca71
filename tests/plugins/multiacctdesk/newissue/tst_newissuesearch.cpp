// The allotment-number and winning-lot query pages over the loopback gateway: the date checks in order, the
// three-way classification of the answers, blank rows when nothing is found, the limit of ten failure boxes, the
// rows' texts (exchange, account type, 63-byte cut, prices), an answer of an earlier cycle ignored, and a silent
// account ending the cycle by time-out with its name.

#include "MultiacctdeskFixture.h"

#include <HVMessageBox.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <newissue/DistributeNumberSearchForm.h>
#include <newissue/LottertSearchForm.h>
#include <newissue/NspModuleControllor.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace multiacctdesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// Closes every message box that opens while it lives, keeping their texts.
struct BoxCloser
{
    QStringList texts;
    QTimer timer;
    BoxCloser()
    {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QStringList parts;
            for (QLabel *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    parts << label->text();
            texts << parts.join(QLatin1Char('|'));
            box->close();
        });
        timer.start();
    }
};

// How one account answers: records, an empty answer, a refusal or silence.
enum class Answer { Records, Empty, Error, Silent };

QString cellsOf(const QStandardItemModel *model, int row)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << model->index(row, c).data().toString();
    return cells.join(QLatin1Char('|'));
}

} // namespace

class tst_NewIssueSearch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    matest::TradeLink m_link;
    std::unique_ptr<NspModuleControllor> m_nsp;
    QMap<QString, Answer> m_answers;

    static std::optional<vextest::KalMessage> matchingReply(const vextest::KalMessage &request, Answer answer)
    {
        if (answer == Answer::Silent)
            return std::nullopt;
        std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
        auto *m = reply->mutable_newsharesmatchingnoreply();
        m->mutable_responseparams()->set_fundaccount(request.newsharesmatchingnoquery().requestparams().fundaccount());
        if (answer == Answer::Error) {
            m->mutable_responseparams()->set_errorcode(2001);
            m->mutable_responseparams()->set_errormessage("柜台忙");
        } else if (answer == Answer::Records) {
            const struct
            {
                const char *code;
                int market;
            } items[] = { { "732001", 101 }, { "301001", 102 }, { "900001", 103 } };
            for (const auto &item : items) {
                auto *r = m->add_innersignitems();
                r->set_securitycode(item.code);
                r->set_securityname(std::string("新股") + item.code);
                r->set_signdate("20261215");
                r->set_startsignnumber("100012345");
                r->set_signnumbernum(12);
                r->set_marketcode(pb::MarketCode(item.market));
                r->set_stockaccount("A100000001");
            }
        }
        return reply;
    }

    void script()
    {
        m_link.gateway.setScript(pb::NewSharesMatchingNoQueryMsg, [this](const vextest::KalMessage &request) {
            const auto &q = request.newsharesmatchingnoquery();
            return matchingReply(
                request, m_answers.value(QString::fromStdString(q.requestparams().fundaccount()), Answer::Silent));
        });
        m_link.gateway.setScript(pb::NewSharesWinningLotQueryMsg, [this](const vextest::KalMessage &request) {
            const auto &q = request.newshareswinninglotquery();
            const QString account = QString::fromStdString(q.requestparams().fundaccount());
            const Answer answer = m_answers.value(account, Answer::Silent);
            if (answer == Answer::Silent)
                return std::optional<vextest::KalMessage>();
            std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
            auto *m = reply->mutable_newshareswinninglotreply();
            m->mutable_responseparams()->set_fundaccount(q.requestparams().fundaccount());
            if (answer != Answer::Records)
                return reply;
            auto *r = m->add_innerwinninglotitems();
            r->set_securitycode("732001");
            r->set_securityname(std::string(30, 'N') + "新股" + std::string(30, 'N'));
            r->set_date("20261216");
            r->set_deductiondate("20261217");
            r->set_stock_account("A1" + account.toStdString());
            r->set_marketcode(pb::MarketCode(101));
            r->set_biddnum(1000);
            r->set_optbusinessprice(account.endsWith('2') ? 0 : 12.345);
            return reply;
        });
    }

    template <typename Page> std::unique_ptr<Page> page()
    {
        auto form = std::make_unique<Page>();
        form->setReplyTimeout(vextest::waitBound()); // short only where a test means the time-out
        return form;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        MsgCenter::GetInstance()->Start();
        m_nsp = std::make_unique<NspModuleControllor>(QStringLiteral("NewSecuritiesPurchase"));
        m_nsp->init();
        script();
    }
    void init()
    {
        VexBusinessData::GetInstance()->ClearAll();
        matest::setUser("trader1");
        m_answers.clear();
    }
    void cleanupTestCase() { m_nsp.reset(); }

    void dateChecks_data();
    void dateChecks();
    void threeWayClassification();
    void nothingFoundGivesBlankRows();
    void tenFailureBoxesAtMost();
    void staleAnswerIgnored();
    void silentAccountEndsByTimeout();
    void winningLots();
};

void tst_NewIssueSearch::dateChecks_data()
{
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("warning");
    QTest::newRow("start after end") << -3 << -5 << "起始日期不能晚于截止日期！";
    QTest::newRow("end after today") << -3 << 1 << "截止日期不能晚于当前日期！";
    QTest::newRow("both: the start check comes first") << 3 << 2 << "起始日期不能晚于截止日期！";
    QTest::newRow("one day, today: accepted") << 0 << 0 << "";
    QTest::newRow("a long range: accepted") << -400 << -1 << "";
}

void tst_NewIssueSearch::dateChecks()
{
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QString, warning);
    matest::addIpoAccount("10880001", "0");
    m_answers["10880001"] = Answer::Empty;
    auto form = page<DistributeNumberSearchForm>();
    const QDate today = QDate::currentDate();
    QCOMPARE(form->startDate(), today.addDays(-7).toString("yyyyMMdd"));
    QCOMPARE(form->endDate(), today.toString("yyyyMMdd"));
    form->findChild<QDateEdit *>("dateEdit_begin")->setDate(today.addDays(begin));
    form->findChild<QDateEdit *>("dateEdit_end")->setDate(today.addDays(end));
    const int sent = m_link.gateway.receivedCount(pb::NewSharesMatchingNoQueryMsg);
    BoxCloser boxes;
    QTest::mouseClick(form->findChild<QPushButton *>("pushButton_search_dns"), Qt::LeftButton);
    if (!warning.isEmpty()) {
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.first().contains(warning), qPrintable(boxes.texts.first()));
        QVERIFY(!form->waiting());
        QCOMPARE(form->startDate(), today.addDays(-7).toString("yyyyMMdd"));
        return;
    }
    const auto request = m_link.gateway.waitForMessage(pb::NewSharesMatchingNoQueryMsg, sent + 1);
    QVERIFY(request);
    const auto &q = request->envelope.newsharesmatchingnoquery();
    QCOMPARE(QString::fromStdString(q.startdate()), today.addDays(begin).toString("yyyyMMdd"));
    QCOMPARE(QString::fromStdString(q.enddate()), today.addDays(end).toString("yyyyMMdd"));
    QCOMPARE(QString::fromStdString(q.custid()), QStringLiteral("10880001"));
    QCOMPARE(QString::fromStdString(q.requestparams().assetprop()), QStringLiteral("0"));
    QTRY_VERIFY(!form->waiting());
}

void tst_NewIssueSearch::threeWayClassification()
{
    matest::addIpoAccount("10880001", "0");
    matest::addIpoAccount("98800003", "7");
    matest::addIpoAccount("10880002", "0");
    matest::addIpoAccount("10880004", "0", false); // not logged in: not asked
    m_answers = { { "10880001", Answer::Error }, { "98800003", Answer::Records }, { "10880002", Answer::Empty },
        { "10880004", Answer::Records } };
    BoxCloser boxes;
    auto form = page<DistributeNumberSearchForm>();
    const int sent = m_link.gateway.receivedCount(pb::NewSharesMatchingNoQueryMsg);
    form->refresh();
    QTRY_VERIFY(form->tableModel());
    QCOMPARE(m_link.gateway.receivedCount(pb::NewSharesMatchingNoQueryMsg), sent + 3);
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().contains(QStringLiteral("资金账户10880001查询配号失败!\n失败原因：柜台忙。")),
        qPrintable(boxes.texts.first()));
    QCOMPARE(form->resultText(), QStringLiteral("资金账户10880002无对应的查询信息"));
    const QStandardItemModel *model = form->tableModel();
    QCOMPARE(model->columnCount(), 9);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(cellsOf(model, 0),
        QStringLiteral("98800003|信用账户|新股732001|732001|20261215|100012345|12|上交所|A100000001"));
    QCOMPARE(model->index(1, 7).data().toString(), QStringLiteral("深交所"));
    QCOMPARE(model->index(2, 7).data().toString(), QString()); // market 103: no exchange
    QCOMPARE(model->index(0, 6).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(form->findChild<QPushButton *>("pushButton_update_dns")->isEnabled());
}

void tst_NewIssueSearch::nothingFoundGivesBlankRows()
{
    matest::addIpoAccount("10880001", "0");
    matest::addIpoAccount("10880002", "0");
    m_answers = { { "10880001", Answer::Empty }, { "10880002", Answer::Empty } };
    auto form = page<LottertSearchForm>();
    form->refresh();
    QTRY_VERIFY(form->tableModel());
    QCOMPARE(form->tableModel()->rowCount(), 3);
    QCOMPARE(form->tableModel()->columnCount(), 10);
    QCOMPARE(cellsOf(form->tableModel(), 0), QString(9, QLatin1Char('|')));
    QCOMPARE(form->resultText(), QStringLiteral("没有对应的查询信息"));
}

void tst_NewIssueSearch::tenFailureBoxesAtMost()
{
    for (int i = 1; i <= 12; ++i) {
        const QByteArray account = "108800" + QByteArray::number(10 + i);
        matest::addIpoAccount(account, "0");
        m_answers[QString::fromLatin1(account)] = Answer::Error;
    }
    BoxCloser boxes;
    auto form = page<DistributeNumberSearchForm>();
    form->refresh();
    QTRY_VERIFY(form->tableModel());
    QTRY_COMPARE(boxes.texts.size(), 10);
    QCOMPARE(form->resultText(), QStringLiteral("没有对应的查询信息"));
    QCOMPARE(form->tableModel()->rowCount(), 3);
}

void tst_NewIssueSearch::staleAnswerIgnored()
{
    matest::addIpoAccount("10880001", "0");
    auto form = page<DistributeNumberSearchForm>();
    // The first cycle's question goes unanswered until the second cycle has started.
    const int sent = m_link.gateway.receivedCount(pb::NewSharesMatchingNoQueryMsg);
    form->refresh();
    const auto first = m_link.gateway.waitForMessage(pb::NewSharesMatchingNoQueryMsg, sent + 1);
    QVERIFY(first);
    m_answers["10880001"] = Answer::Silent;
    QTest::mouseClick(form->findChild<QPushButton *>("pushButton_search_dns"), Qt::LeftButton);
    const auto second = m_link.gateway.waitForMessage(pb::NewSharesMatchingNoQueryMsg, sent + 2);
    QVERIFY(second);
    // The old cycle's empty answer arrives first, then this cycle's answer with records: the old one must not
    // complete this cycle with "nothing found".
    m_link.gateway.send(*matchingReply(first->envelope, Answer::Empty));
    m_link.gateway.send(*matchingReply(second->envelope, Answer::Records));
    QTRY_VERIFY(form->tableModel());
    QCOMPARE(form->tableModel()->rowCount(), 3);
    QCOMPARE(form->resultText(), QString());
}

void tst_NewIssueSearch::silentAccountEndsByTimeout()
{
    matest::addIpoAccount("10880001", "0");
    matest::addIpoAccount("10880002", "0");
    m_answers = { { "10880001", Answer::Records }, { "10880002", Answer::Silent } };
    auto form = page<DistributeNumberSearchForm>();
    form->refresh();
    // The time-out is meant for the silent account: it is made short once the other one's answer is in (a running
    // wait starts again with its new length).
    QTRY_COMPARE(form->pendingAccounts(), QStringList { "10880002" });
    form->setReplyTimeout(300);
    QTRY_VERIFY(form->tableModel());
    QVERIFY(!form->waiting());
    QCOMPARE(form->tableModel()->rowCount(), 3);
    QCOMPARE(form->resultText(), QStringLiteral("资金账户10880002查询超时，未收到应答"));
    QVERIFY(form->findChild<QPushButton *>("pushButton_update_dns")->isEnabled());

    // With nobody answering, the blank rows name the silent accounts too.
    m_answers.clear();
    form->refresh();
    QTRY_COMPARE(
        form->resultText(), QStringLiteral("没有对应的查询信息；资金账户10880001,10880002查询超时，未收到应答"));
    QCOMPARE(form->tableModel()->rowCount(), 3);
    QCOMPARE(cellsOf(form->tableModel(), 0), QString(8, QLatin1Char('|')));
}

void tst_NewIssueSearch::winningLots()
{
    matest::addIpoAccount("10880002", "0");
    matest::addIpoAccount("10880001", "0");
    m_answers = { { "10880001", Answer::Records }, { "10880002", Answer::Records } };
    auto form = page<LottertSearchForm>();
    const int sent = m_link.gateway.receivedCount(pb::NewSharesWinningLotQueryMsg);
    form->refresh();
    QTRY_VERIFY(form->tableModel());
    const auto request = m_link.gateway.waitForMessage(pb::NewSharesWinningLotQueryMsg, sent + 1);
    QVERIFY(request);
    QCOMPARE(QString::fromStdString(request->envelope.newshareswinninglotquery().start_date()),
        QDate::currentDate().addDays(-7).toString("yyyyMMdd"));
    const QStandardItemModel *model = form->tableModel();
    QCOMPARE(model->rowCount(), 2);
    // Grouped in the order of the subscription accounts; the name cut to 63 bytes on a character boundary.
    const QStringList accounts = VexBusinessData::GetInstance()->GetIPOFundAccounts();
    QCOMPARE(model->index(0, 0).data().toString(), accounts.at(0));
    QCOMPARE(model->index(1, 0).data().toString(), accounts.at(1));
    const QString name = model->index(0, 4).data().toString();
    QCOMPARE(name, QString(30, 'N') + QStringLiteral("新股") + QString(27, 'N'));
    QCOMPARE(name.toUtf8().size(), 63);
    QCOMPARE(model->index(0, 6).data().toString(), QStringLiteral("1000"));
    QCOMPARE(model->index(0, 7).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    const int zeroRow = accounts.at(0) == "10880002" ? 0 : 1;
    QCOMPARE(model->index(zeroRow, 7).data().toString(), QStringLiteral("0.00"));
    QCOMPARE(model->index(1 - zeroRow, 7).data().toString(), QStringLiteral("12.35"));
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("普通账户"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("20261216"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("20261217"));
}

QTEST_MAIN(tst_NewIssueSearch)
#include "tst_newissuesearch.moc"
