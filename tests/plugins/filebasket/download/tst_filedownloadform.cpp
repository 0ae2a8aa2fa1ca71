// The download page driven as a user would: option buttons per account kind, the saved choices, start and stop with
// their checks and locks, the automatic start of the file-order page, the count chart and the update-time table.

#include "FilebasketFixture.h"

#include <ClientConfig.h>
#include <download/FileDownloadForm.h>
#include <download/FileDownloadService.h>
#include <download/FundAccountModel.h>

#include <qcustomplot.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace filebasket;
using namespace fbtest;

namespace {

constexpr const char *kShort = "123456";
constexpr const char *kLong = "123456789012";

} // namespace

class tst_FileDownloadForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_downloads;
    DownloadFileState m_state;
    std::unique_ptr<FileDownloadService> m_service;
    std::unique_ptr<FileDownloadForm> m_form;
    QStringList m_warnings;

    void setUser(const QByteArray &name)
    {
        TSTradingUserInfoField user {};
        setText(user.UserName, name);
        VexBusinessData::GetInstance()->SetLoginAccount(user);
    }
    QString group() const { return QStringLiteral("file_download_trader01/"); }
    void writeSetting(const QString &key, const QString &value)
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(group() + key, value);
    }
    QString readSetting(const QString &key) const
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        return settings.value(group() + key).toString();
    }
    void makeForm()
    {
        m_form.reset();
        m_form = std::make_unique<FileDownloadForm>(nullptr, m_service.get());
        m_form->setWarningHandler([this](const QString &text) { m_warnings << text; });
    }
    QPushButton *button(int index) const
    {
        return m_form->findChild<QPushButton *>(QStringLiteral("button_%1").arg(index));
    }
    QPushButton *start() const { return m_form->findChild<QPushButton *>(QStringLiteral("btnCommon1")); }
    QLineEdit *field(const char *name) const { return m_form->findChild<QLineEdit *>(QLatin1String(name)); }

private slots:
    void initTestCase() { ClientConfig::setFilePath(m_config.filePath("config.ini")); }
    void init()
    {
        seedStore();
        addFundAccount(kShort, "0");
        addFundAccount(kLong, "7");
        QFile::remove(ClientConfig::filePath());
        FileDownloadService::Options options;
        options.startWriterThread = false;
        options.startTimers = false;
        options.state = &m_state;
        m_service = std::make_unique<FileDownloadService>(options);
        m_warnings.clear();
    }
    void cleanup()
    {
        m_form.reset();
        m_service.reset();
    }

    // Ordinary accounts come first with four buttons; credit accounts have six.
    void buttonsFollowTheAccountKind()
    {
        makeForm();
        QCOMPARE(m_form->accounts(), (QStringList { kSpot, kShort, kLong, kCredit }));
        for (int p = 0; p < 4; ++p) {
            const bool credit = p >= 2;
            for (int k = 0; k < 6; ++k)
                QCOMPARE(button(6 * p + k) != nullptr, k < 4 || credit);
            QCOMPARE(m_form->accountKindOfButton(6 * p + 1), credit ? 1 : 0);
        }
        QCOMPARE(button(16)->text(), QStringLiteral("合约明细"));
        QCOMPARE(button(17)->text(), QStringLiteral("融券额度"));
        QCOMPARE(m_form->accountKindOfButton(-1), 2);
    }

    // Accounts of 6 and 12 characters come back exactly; positions an ordinary account has no button for are
    // dropped on reading and not written again.
    void savedChoicesRoundTrip()
    {
        writeSetting(
            "user_option", QStringLiteral("123456:0/2;123456789012:1/4/5;10880001:4/x;1234567890:3;%1:").arg(kCredit));
        writeSetting("download_dir", m_downloads.path());
        writeSetting("refresh_time", "500");
        makeForm();
        QCOMPARE(field("lineEdit_downloadDir")->text(), m_downloads.path());
        QCOMPARE(field("lineEdit_refreshTime")->text(), QStringLiteral("500"));
        const QMap<int, bool> states = m_form->optionStates();
        QList<int> selected;
        for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
            if (it.value())
                selected << it.key();
        }
        QCOMPARE(selected, (QList<int> { 0, 6, 8, 13, 16, 17 }));
        QSignalSpy options(m_form.get(), &FileDownloadForm::signalAccountOptionChanged);
        QTest::mouseClick(start(), Qt::LeftButton);
        QCOMPARE(start()->text(), QStringLiteral("停止"));
        QCOMPARE(readSetting("user_option"), QStringLiteral("10880001:0;123456:0/2;123456789012:1/4/5;98800003:"));
        QCOMPARE(options.count(), 1);
        const auto sent = options.at(0).at(0).value<AccountOptions>();
        QCOMPARE(sent.size(), 4);
        QVERIFY(sent.value(kLong).bQuota && sent.value(kLong).bContract && sent.value(kLong).bPosition);
        QVERIFY(!sent.value(kLong).bFund);
        QVERIFY(sent.value(kSpot).bFund && !sent.value(kSpot).bOrder);
        QCOMPARE(m_service->downloadDir(), m_downloads.path());
        QCOMPARE(m_service->refreshTime(), 500u);
    }

    // A user name with "/" or "\" keeps one flat group of its own.
    void userNameCannotNestGroups()
    {
        setUser("desk/ops\\1");
        makeForm();
        QTest::mouseClick(button(0), Qt::LeftButton);
        field("lineEdit_refreshTime")->setText("100");
        m_form->findChild<QLineEdit *>("lineEdit_downloadDir")->setText(m_downloads.path());
        QTest::mouseClick(start(), Qt::LeftButton);
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        QVERIFY(settings.childGroups().contains(QStringLiteral("file_download_desk%2Fops%5C1")));
        QVERIFY(!settings.childGroups().contains(QStringLiteral("file_download_desk")));
        QCOMPARE(settings.value("file_download_desk%2Fops%5C1/refresh_time").toString(), QStringLiteral("100"));
        setUser(kTrader);
    }

    void startChecks_data()
    {
        QTest::addColumn<bool>("withDir");
        QTest::addColumn<bool>("withOption");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("warning"); // empty: started
        QTest::newRow("no directory") << false << true << "100"
                                      << "请选择下载目录!";
        QTest::newRow("nothing chosen") << true << false << "100"
                                        << "请配置需下载的账号信息!";
        QTest::newRow("interval 9") << true << true << "9"
                                    << "时间间隔不低于10毫秒且不大于5分钟!";
        QTest::newRow("interval 300001") << true << true << "300001"
                                         << "时间间隔不低于10毫秒且不大于5分钟!";
        QTest::newRow("empty interval") << true << true << ""
                                        << "时间间隔不低于10毫秒且不大于5分钟!";
        QTest::newRow("interval 10") << true << true << "10"
                                     << "";
        QTest::newRow("interval 300000") << true << true << "300000"
                                         << "";
    }
    void startChecks()
    {
        QFETCH(bool, withDir);
        QFETCH(bool, withOption);
        QFETCH(QString, interval);
        QFETCH(QString, warning);
        makeForm();
        if (withDir)
            field("lineEdit_downloadDir")->setText(m_downloads.path());
        if (withOption)
            QTest::mouseClick(button(2), Qt::LeftButton);
        field("lineEdit_refreshTime")->setText(interval);
        QSignalSpy options(m_form.get(), &FileDownloadForm::signalAccountOptionChanged);
        QTest::mouseClick(start(), Qt::LeftButton);
        QCOMPARE(m_warnings.value(0), warning);
        QCOMPARE(options.count(), warning.isEmpty() ? 1 : 0);
        QCOMPARE(m_form->isRunning(), warning.isEmpty());
    }

    // While running every change is refused; a vanished directory does not keep the download running.
    void locksAndStopAfterTheDirectoryVanished()
    {
        auto dir = std::make_unique<QTemporaryDir>();
        makeForm();
        QTest::mouseClick(button(0), Qt::LeftButton);
        field("lineEdit_downloadDir")->setText(dir->path());
        field("lineEdit_refreshTime")->setText("100");
        QTest::mouseClick(start(), Qt::LeftButton);
        QVERIFY(m_form->isRunning());
        QTest::mouseClick(button(1), Qt::LeftButton);
        QVERIFY(!m_form->optionStates().value(1));
        auto *algo = m_form->findChild<QCheckBox *>("checkBox_algoStatus");
        const bool before = algo->isChecked();
        m_form->on_checkBox_algoStatus_clicked(); // the box already toggled by the click it answers
        QCOMPARE(algo->isChecked(), !before);
        QTest::mouseClick(field("lineEdit_refreshTime"), Qt::LeftButton);
        QCOMPARE(m_warnings,
            (QStringList { "启动后不可切换配置!", "启动后不可切换配置!", "启动后不可重新配置，请先停止!" }));

        dir.reset();
        QSignalSpy options(m_form.get(), &FileDownloadForm::signalAccountOptionChanged);
        QTest::mouseClick(start(), Qt::LeftButton);
        QVERIFY(!m_form->isRunning());
        QCOMPARE(options.count(), 1);
        const auto off = options.at(0).at(0).value<AccountOptions>();
        QCOMPARE(off.size(), 4);
        for (const FundAccountOptionData &o : off)
            QVERIFY(o == FundAccountOptionData());
        QTest::mouseClick(button(1), Qt::LeftButton);
        QVERIFY(m_form->optionStates().value(1));
    }

    void automaticStartAndStop()
    {
        makeForm();
        QTest::mouseClick(button(0), Qt::LeftButton);
        field("lineEdit_downloadDir")->setText(m_downloads.path());
        field("lineEdit_refreshTime")->setText("100");
        m_form->slotAutoDownloadIsChecked(true);
        QVERIFY(m_form->isRunning());
        m_form->slotAutoDownloadIsChecked(false);
        QVERIFY(!m_form->isRunning());
        // Started by hand: the file-order page's stop leaves it running.
        QTest::mouseClick(start(), Qt::LeftButton);
        m_form->slotAutoDownloadIsChecked(false);
        QVERIFY(m_form->isRunning());
        m_form->slotAutoDownloadIsChecked(true);
        m_form->slotAutoDownloadIsChecked(false);
        QVERIFY(m_form->isRunning());
    }

    // Minute 61 lands at x 61; minute 420 is not plotted; an update without the chart account changes nothing.
    void chartPoints()
    {
        makeForm();
        QCustomPlot *chart = m_form->chart();
        m_form->onOrderNumData({ { kSpot, { { 61, 3 }, { 420, 9 } } } });
        QCOMPARE(chart->graph(0)->dataCount(), 420);
        QCOMPARE(chart->graph(0)->data()->at(61)->value, 3.0);
        QCOMPARE(chart->graph(0)->data()->at(60)->value, 0.0);
        QCOMPARE(chart->graph(0)->data()->at(419)->key, 419.0);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("map order data error!$"));
        m_form->onDealNumData({ { kCredit, { { 5, 1 } } } });
        QCOMPARE(chart->graph(1)->dataCount(), 0);
    }

    void updateTimeTable()
    {
        makeForm();
        FundAccountModel *model = m_form->updateTimeModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->columnCount(), 7);
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("合约明细"));
        QCOMPARE(model->index(0, 5).data().toString(), QStringLiteral("00:00:00:000"));
        AccountInfoUpdateTime times;
        times.orderTime = QTime(9, 31, 2, 5);
        m_form->onAccountTimeInfoRefreshed({ { kShort, times } });
        QCOMPARE(model->index(0, 0).data().toString(), QString(kShort));
        QCOMPARE(model->index(1, 0).data().toString(), QString(kSpot));
        QCOMPARE(model->index(2, 0).data().toString(), QString(kLong));
        QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("09:31:02:005"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("00:00:00:000"));
        QCOMPARE(model->index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor("#FF964D"));
    }
};

QTEST_MAIN(tst_FileDownloadForm)
#include "tst_filedownloadform.moc"
