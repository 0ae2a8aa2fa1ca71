// The file upload page driven as a user would: per-user settings and their defaults, the checks of a start, stop
// after the request directory vanished, key-mode scans, the locks while running, and the algo replies' rows and
// counts.

#include "FilebasketFixture.h"

#include <ClientConfig.h>
#include <FileOrderVocabulary.h>
#include <KalDataInit.h>
#include <MessageIdentifiers.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>
#include <upload/CancelResult.h>
#include <upload/DetailDataModel.h>
#include <upload/DetailInfoDialog.h>
#include <upload/EntrustDirScanner.h>
#include <upload/EntrustOrderManager.h>
#include <upload/FileOrderJournal.h>
#include <upload/FileOrderPipeline.h>
#include <upload/FileProcessForm.h>
#include <upload/FileStatisticStore.h>
#include <upload/OrderFileValidator.h>
#include <upload/OrderResult.h>
#include <upload/StatisticsModels.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace filebasket;
using namespace fbtest;

namespace {

// A line of an order file of the ordinary account, as the intake hands it on: zeroed, then named by its id.
FileRequestRecord spotOrderLine(const char *clientSeqId)
{
    FileRequestRecord request;
    std::memset(&request, 0, sizeof request);
    // The kind says which part of the payload is filled: the order kind goes with payload.entrust
    // here, while the algo kinds further down go with payload.algo. Setting one without the other
    // would describe a line that does not exist.
    request.kind = FileKindOrder;
    setText(request.payload.entrust.requestParams.fundAccount, kSpot);
    setText(request.payload.entrust.requestParams.clientSeqId, clientSeqId);
    return request;
}

} // namespace

// Before each test, init() builds the store, results, senders, scanners and pipeline anew, but no
// form. The test first writes the settings it needs and then calls makeForm() or makeReadyForm(),
// because the form takes up the stored settings when it is built. Warnings are collected in
// m_warnings, and the intake is watched through m_store.
class tst_FileProcessForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // The members from here to m_form stand in the order of their dependence. The results point to
    // the store, the scanners to store, results and sender, the pipeline to all of these but the
    // store, and the form to pipeline, store and results. They hold plain pointers to each other,
    // so a new member belongs after those it uses.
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
    std::unique_ptr<FileProcessForm> m_form;
    // Holds the texts passed to the warning handler since the last clear, in order. Comparing the
    // whole list therefore also proves that no second warning came.
    QStringList m_warnings;

    static QString today() { return QDate::currentDate().toString("yyyyMMdd"); }
    // The slash makes the user's name part of an INI section: group() + "request_dir" is the key
    // request_dir in the section file_upload_trader01.
    static QString group() { return QStringLiteral("file_upload_trader01/"); }
    void writeSetting(const QString &key, const QString &value)
    {
        // A settings object for this one call: it writes its changes out at the latest when it
        // goes out of scope, so a form built afterwards reads them.
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue(key, value);
    }
    QString readSetting(const QString &key) const
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        // A missing key gives an invalid value and so an empty string. Comparing with QString()
        // therefore serves as the check that nothing was stored.
        return settings.value(key).toString();
    }
    void makeForm()
    {
        // The old form has to be gone before the new one is built. With the assignment alone, the
        // new form would be constructed while the old one still lived on the same pipeline, and
        // the old one's destructor would then stop that pipeline under it.
        m_form.reset();
        m_form = std::make_unique<FileProcessForm>(nullptr,
            FileProcessForm::Parts { m_pipeline.get(), m_store.get(), m_orderResults.get(), m_cancelResults.get() });
        // Installed after construction, so the list receives what the form warns of from here on,
        // not during its constructor.
        m_form->setWarningHandler([this](const QString &text) { m_warnings << text; });
    }
    // A form whose directories are those of the test, interval mode at 20 ms.
    void makeReadyForm(const QString &mode = "1")
    {
        writeSetting(group() + "request_dir", m_requests->path());
        writeSetting(group() + "reply_dir", m_replies->path());
        // 20 ms lies inside the accepted range of 10 to 300000 ms that startChecks() tests at its
        // edges, and it keeps the waiting for a scan short.
        writeSetting(group() + "refresh_time", "20");
        // "1" selects the time interval and "2" the shortcut key;
        // defaultsAndGroupOfUserWithSlash() shows the "2" being stored for the key's radio button.
        writeSetting(group() + "refresh_mode", mode);
        makeForm();
    }
    // Finds a widget by its object name, at any depth below the form. An unknown name or a
    // different type gives null, which the callers dereference without a check, so renaming a
    // widget in the form means changing it here too.
    template <typename T> T *child(const char *name) const { return m_form->findChild<T *>(QLatin1String(name)); }
    // The same button starts and stops: a click while the form runs is the stop.
    QPushButton *start() const { return child<QPushButton>("btnCommon1"); }
    QLineEdit *interval() const { return child<QLineEdit>("lineEdit_refreshInterval"); }
    // Written under a name the scanner ignores, then renamed in, as outside programs should; its one line lacks the
    // price, so the intake counts it as rejected without anything sent.
    void dropRejectedOrderFile(const QString &name)
    {
        QFile file(m_requests->path() + "/." + name + ".part");
        // QVERIFY leaves this helper alone when it fails. The calling test is marked as failed but
        // runs on to its next statement.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The price is the empty field between 2 and 100. The line in
        // recoversOnceAfterEveryDayReadAndWritesNoRowTwice() has 10.5 in that place and is
        // otherwise built alike.
        file.write(
            (orderFileColumns().join(',') + "\nC001," + kSpot + "," + kSpotShanghai + ",600000,101,1,2,,100,,,,,\n")
                .toUtf8());
        // Finished a while ago, so that one scan takes it (a fresh file waits for a second look).
        file.flush();
        // The time is set after the flush, since text still in the buffer would be written at
        // close() and move the modification time back to now.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime));
        file.close();
        // Renaming inside one directory makes the final name appear with the whole content behind
        // it, so a scan cannot meet a half-written file under that name.
        QVERIFY(QFile::rename(file.fileName(), m_requests->path() + '/' + name));
    }
    // Whether the intake took the file in (its rejected line is counted in the store).
    bool takenIn(const QString &name) const
    {
        QList<FileStatistic> files;
        m_store->AllFileStatistics(files);
        // Compared without the suffix: for order_k1_20240305100000001.csv the store's name has to
        // begin with order_k1_20240305100000001. This matches whether or not the store keeps the
        // ".csv".
        return std::any_of(files.cbegin(), files.cend(),
            [&](const FileStatistic &f) { return f.fileName.startsWith(QFileInfo(name).completeBaseName()); });
    }
    void expectWarning(const QString &text)
    {
        // Exactly one warning must have come since the last clear. On a mismatch the list stays as
        // it is, so the checks after it see the unexpected text as well.
        QCOMPARE(m_warnings, QStringList { text });
        m_warnings.clear();
    }
    QByteArray replyFile(const char *prefix) const
    {
        // The name is prefix, date and suffix without a separator, such as
        // algo_result20240305.csv. A file that cannot be opened gives the same empty array as an
        // empty one.
        QFile file(m_replies->path() + '/' + prefix + today() + ".csv");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Runs once before all tests, so that no settings object of this test is opened on another
    // path than the temporary one.
    void initTestCase() { ClientConfig::setFilePath(m_config.filePath("config.ini")); }
    void init()
    {
        seedStore();
        // Settings outlive a form, so they are removed between tests. startChecks() depends on it
        // when it expects an empty request_dir after a refused start.
        QFile::remove(ClientConfig::filePath());
        m_warnings.clear();
        // Assigning a new directory object deletes the previous test's directory with its
        // contents, so files and archives do not carry over.
        m_requests = std::make_unique<QTemporaryDir>();
        m_replies = std::make_unique<QTemporaryDir>();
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
        order.workers = 1;
        m_orderScanner = std::make_unique<EntrustDirScanner>(order);
        // The cancel side fills cancelResults where the order side fills results. Both sides count
        // into the same store, which is how one account row can show orders and cancels together.
        IntakeTargets cancel;
        cancel.store = m_store.get();
        cancel.cancelResults = m_cancelResults.get();
        cancel.sender = m_cancelSender.get();
        cancel.workers = 1;
        m_cancelScanner = std::make_unique<EntrustCancelOrderDirScanner>(cancel);
        // Six parts are given here. The seventh, a journal, is passed in
        // recoversOnceAfterEveryDayReadAndWritesNoRowTwice() and keeps its default in the other
        // tests.
        m_pipeline
            = std::make_unique<FileOrderPipeline>(FileOrderPipeline::Parts { m_orderScanner.get(), m_orderSender.get(),
                m_orderResults.get(), m_cancelScanner.get(), m_cancelSender.get(), m_cancelResults.get() });
    }
    void cleanup()
    {
        m_form.reset(); // stops the pipeline it started
        // Taken down from user to used: the pipeline before the scanners, the scanners before the
        // senders and results they point to. The store is not reset here. The next init() replaces
        // it, when none of these objects is left to point to it.
        m_pipeline.reset();
        m_cancelScanner.reset();
        m_orderScanner.reset();
        m_cancelSender.reset();
        m_orderSender.reset();
        m_cancelResults.reset();
        m_orderResults.reset();
    }

    void defaultsAndGroupOfUserWithSlash()
    {
        TSTradingUserInfoField user {};
        // A slash separates groups in a QSettings key, so this name would split the user's group
        // in two if it were used as it is. The form is expected to write it as %2F.
        setText(user.UserName, "desk/a");
        // The login has to be set before makeForm(), since the form's settings group depends on
        // the user's name.
        VexBusinessData::GetInstance()->SetLoginAccount(user);
        makeForm();
        QCOMPARE(interval()->text(), QStringLiteral("100"));
        QCOMPARE(child<QLineEdit>("lineEdit_shortCut")->text(), QStringLiteral("F8"));
        QVERIFY(child<QRadioButton>("radioButton_timeInterval")->isChecked());
        QVERIFY(!start()->isEnabled() || start()->text() == QStringLiteral("启动"));

        child<QLineEdit>("lineEdit_requestBillDir")->setText(m_requests->path());
        child<QLineEdit>("lineEdit_replyBillDir")->setText(m_replies->path());
        child<QRadioButton>("radioButton_shortCutKey")->setChecked(true);
        child<QLineEdit>("lineEdit_shortCut")->setText("F9");
        start()->click();
        QCOMPARE(m_warnings, QStringList());
        QCOMPARE(readSetting("file_upload_desk%2Fa/refresh_mode"), QStringLiteral("2"));
        QCOMPARE(readSetting("file_upload_desk%2Fa/request_dir"), m_requests->path());
        // A key written with the raw slash would have added a second top-level group,
        // file_upload_desk, beside the encoded one, and the filter would find two.
        QVERIFY(QSettings(ClientConfig::filePath(), QSettings::IniFormat).childGroups().filter("desk").size() == 1);

        // The next login of the same user finds the choices again.
        start()->click();
        makeForm();
        QVERIFY(child<QRadioButton>("radioButton_shortCutKey")->isChecked());
        QCOMPARE(child<QLineEdit>("lineEdit_shortCut")->text(), QStringLiteral("F9"));
        QCOMPARE(child<QLineEdit>("lineEdit_replyBillDir")->text(), m_replies->path());
    }

    // The directory columns hold marks instead of paths: this function runs before init() creates
    // the temporary directories for a row, so startChecks() turns "req", "rep" and "gone" into
    // paths.
    void startChecks_data()
    {
        QTest::addColumn<QString>("requestDir");
        QTest::addColumn<QString>("replyDir");
        QTest::addColumn<bool>("keyMode");
        QTest::addColumn<QString>("intervalText");
        QTest::addColumn<QString>("warning");
        const QString badInterval = QStringLiteral("时间间隔不低于10毫秒且不大于5分钟!");
        // The limits themselves are accepted. 10 and 300000 ms (5 × 60 × 1000) start the form,
        // while 9 and 300001 bring the range warning.
        QTest::newRow("lowest interval") << "req"
                                         << "rep" << false << "10"
                                         << "";
        QTest::newRow("highest interval") << "req"
                                          << "rep" << false << "300000"
                                          << "";
        QTest::newRow("interval too short") << "req"
                                            << "rep" << false << "9" << badInterval;
        QTest::newRow("interval too long") << "req"
                                           << "rep" << false << "300001" << badInterval;
        QTest::newRow("interval not a number") << "req"
                                               << "rep" << false << "-5" << badInterval;
        // An empty field has a warning of its own, different from that of a number outside the
        // range.
        QTest::newRow("interval empty") << "req"
                                        << "rep" << false << "" << QStringLiteral("扫描时间为空!");
        // In key mode the empty interval is not checked, so the same text that is refused in the
        // row above lets the form start.
        QTest::newRow("key mode ignores interval") << "req"
                                                   << "rep" << true << ""
                                                   << "";
        QTest::newRow("no request directory") << ""
                                              << "rep" << false << "100" << QStringLiteral("报单目录出错!");
        QTest::newRow("request directory gone") << "gone"
                                                << "rep" << false << "100" << QStringLiteral("报单目录出错!");
        QTest::newRow("no reply directory") << "req"
                                            << "" << false << "100" << QStringLiteral("回报目录出错!");
    }
    void startChecks()
    {
        QFETCH(QString, requestDir);
        QFETCH(QString, replyDir);
        QFETCH(bool, keyMode);
        QFETCH(QString, intervalText);
        QFETCH(QString, warning);
        makeForm();
        // "gone" names a subdirectory that is not created, so the path is filled in but does not
        // exist. Any other mark, the empty one included, gives an empty path.
        const auto dir = [this](const QString &which) {
            return which == "req" ? m_requests->path()
                : which == "rep"  ? m_replies->path()
                : which == "gone" ? m_requests->path() + "/gone"
                                  : QString();
        };
        child<QLineEdit>("lineEdit_requestBillDir")->setText(dir(requestDir));
        child<QLineEdit>("lineEdit_replyBillDir")->setText(dir(replyDir));
        (keyMode ? child<QRadioButton>("radioButton_shortCutKey") : child<QRadioButton>("radioButton_timeInterval"))
            ->setChecked(true);
        interval()->setText(intervalText);
        start()->click();
        if (warning.isEmpty()) {
            QCOMPARE(m_warnings, QStringList());
            QVERIFY(m_form->isRunning());
            // An accepted start has created the archive directory by the time the click returns.
            QVERIFY(QFileInfo(m_requests->path() + "/sourcefiles").isDir());
        } else {
            QCOMPARE(m_warnings, QStringList { warning });
            QVERIFY(!m_form->isRunning());
            // A refused start must not count as a start: everStarted() stays false along with
            // isRunning().
            QVERIFY(!m_form->everStarted());
            QCOMPARE(readSetting(group() + "request_dir"), QString()); // nothing stored by a refused start
        }
    }

    // A running pipeline stops even when its request directory vanished meanwhile; the next start re-applies the
    // settings to the threads that are already running.
    void stopAfterRequestDirectoryVanished()
    {
        makeReadyForm();
        child<QCheckBox>("checkBox")->click();
        // The spy is attached after the box was ticked, so it records what start and stop send.
        // Each takeFirst() removes one signal: the start must have sent true first, and the next
        // one left must be the stop's false.
        QSignalSpy download(m_form.get(), &FileProcessForm::signalAutoDownloaIsChecked);
        start()->click();
        QVERIFY(m_form->isRunning());
        QCOMPARE(download.takeFirst().at(0).toBool(), true);

        const QString path = m_requests->path();
        QVERIFY(QDir(path).removeRecursively());
        // This click is a stop, so the check of the directories must not get in its way. The same
        // click one step later is a start and is refused for the missing directory.
        start()->click();
        QCOMPARE(m_warnings, QStringList());
        QVERIFY(!m_form->isRunning());
        QCOMPARE(download.takeFirst().at(0).toBool(), false);

        start()->click();
        QCOMPARE(m_warnings, QStringList { QStringLiteral("报单目录出错!") });
        // The same path is created again, because the form still holds it in its field.
        QVERIFY(QDir().mkpath(path));
        start()->click();
        QVERIFY(m_form->isRunning());
        QVERIFY(m_form->everStarted());
    }

    void keyModeScansOncePerTrigger()
    {
        makeReadyForm("2");
        child<QPushButton>("pushButton_requestOrder")->click();
        // takeFirst() also empties the list, so the comparison after the start shows that the
        // start itself warned of nothing.
        QCOMPARE(m_warnings.takeFirst(), QStringLiteral("请先启动!"));
        m_form->on_HotKeyDown("F6"); // learnt while stopped
        QCOMPARE(child<QLineEdit>("lineEdit_shortCut")->text(), QStringLiteral("F6"));
        start()->click();
        QCOMPARE(m_warnings, QStringList());

        const QString first = "order_k1_" + today() + "100000001.csv";
        dropRejectedOrderFile(first);
        child<QPushButton>("pushButton_requestOrder")->click();
        // The file is taken in away from this call, so the condition is polled while events are
        // processed.
        QTRY_VERIFY(takenIn(first));

        // The scan paused itself again: the next file waits for the hot key.
        const QString second = "order_k2_" + today() + "100000002.csv";
        dropRejectedOrderFile(second);
        m_form->on_HotKeyDown("F7"); // not the form's key
        m_form->on_HotKeyDown("F6");
        QTRY_VERIFY(takenIn(second));
    }

    void intervalModeRefusesManualScan()
    {
        makeReadyForm("1");
        start()->click();
        child<QPushButton>("pushButton_requestOrder")->click();
        QCOMPARE(m_warnings, QStringList { QStringLiteral("请选择按键报单并重新启动!") });
        const QString name = "order_i1_" + today() + "100000003.csv";
        dropRejectedOrderFile(name);
        // The manual scan was refused, and yet the file goes in: the interval scan picks it up
        // with no further trigger.
        QTRY_VERIFY(takenIn(name));
    }

    void settingsLockedWhileRunning()
    {
        makeReadyForm("1");
        start()->click();
        const QString locked = QStringLiteral("启动后不可重新配置，请先停止!");

        QTest::mouseClick(interval(), Qt::LeftButton);
        expectWarning(locked);
        QCOMPARE(start()->focusPolicy(), Qt::StrongFocus);
        // Real mouse events are sent here, in contrast to click(), so this covers the way a user's
        // press on a locked box is turned away. The box must stay unticked.
        QTest::mouseClick(child<QCheckBox>("checkBox_autoStart"), Qt::LeftButton);
        expectWarning(locked);
        QVERIFY(!child<QCheckBox>("checkBox_autoStart")->isChecked());

        // A change made by code reaches the form without mouse or keyboard events, and is warned
        // about just the same.
        interval()->setText("50");
        expectWarning(locked);
        // click() switches the button without mouse events, so the choice does change at first.
        // The form puts the interval mode back, possibly after this call has returned, hence the
        // wait below.
        child<QRadioButton>("radioButton_shortCutKey")->click();
        expectWarning(locked);
        QTRY_VERIFY(child<QRadioButton>("radioButton_timeInterval")->isChecked());
        m_form->on_pushButton_requestBillBrowser_clicked();
        expectWarning(QStringLiteral("启动后不可更改配置!"));

        start()->click();
        // Once stopped, the same kind of change goes through without a warning.
        interval()->setText("60");
        QCOMPARE(m_warnings, QStringList());
    }

    void autoStartFlags()
    {
        // Only auto_start is stored. The form must derive the download from it: the box is ticked,
        // cannot be changed, and auto_download is written as "1".
        writeSetting(group() + "auto_start", "1");
        makeForm();
        QVERIFY(m_form->autoStart());
        QVERIFY(m_form->autoDownload());
        QVERIFY(child<QCheckBox>("checkBox")->isChecked());
        QVERIFY(!child<QCheckBox>("checkBox")->isEnabled());
        QCOMPARE(readSetting(group() + "auto_download"), QStringLiteral("1"));

        // Giving up the automatic start frees the download box but leaves its tick. It takes a
        // click of its own to store "0". Both settings are stored at the click, without a start.
        child<QCheckBox>("checkBox_autoStart")->click();
        QVERIFY(child<QCheckBox>("checkBox")->isEnabled());
        QVERIFY(child<QCheckBox>("checkBox")->isChecked());
        QCOMPARE(readSetting(group() + "auto_start"), QStringLiteral("0"));
        child<QCheckBox>("checkBox")->click();
        QVERIFY(!m_form->autoDownload());
        QCOMPARE(readSetting(group() + "auto_download"), QStringLiteral("0"));
    }

    void downloadIntoRequestDirectoryWarns()
    {
        // The "/." spells the request directory differently, so comparing the two texts as they
        // stand would miss that they are the same place.
        writeSetting("file_download_trader01/download_dir", m_requests->path() + "/.");
        makeReadyForm();
        start()->click();
        QVERIFY(m_form->isRunning());
        // The size is checked first because first() must not be called on an empty list; a failed
        // QCOMPARE returns before it.
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY(m_warnings.first().contains(QStringLiteral("下载目录")));
    }

    // row is the text expected right after the file name, from the comma on. The first case ends
    // at ",501,", so its later columns are left open. The last three columns are counts: a refused
    // task still counts as a processed order, a refused command as a processed cancel.
    void algoReplies_data()
    {
        QTest::addColumn<bool>("operation");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<int>("success");
        QTest::addColumn<int>("orderProcessed");
        QTest::addColumn<int>("cancelProcessed");
        QTest::newRow("task created") << false << 0 << QByteArray(",TWAP,C001,10880001,7001,501,") << 1 << 1 << 0;
        QTest::newRow("task refused") << false << 2001 << QByteArray(",,C001,10880001,7001,501,,0,0,2001,参数错误") << 0
                                      << 1 << 0;
        QTest::newRow("command refused") << true << 2002 << QByteArray(",TWAP,C001,10880001,7001,501,0,2002,参数错误")
                                         << 0 << 0 << 1;
    }
    void algoReplies()
    {
        QFETCH(bool, operation);
        QFETCH(int, errorCode);
        QFETCH(QByteArray, row);
        QFETCH(int, success);
        QFETCH(int, orderProcessed);
        QFETCH(int, cancelProcessed);
        // The reply built below carries no algorithm name, so the TWAP expected in two of the rows
        // can come from this task alone.
        addAlgoTask(kSpot, 501, "TWAP");
        // The form is not started in this test, so the results are opened here to have a directory
        // to write to.
        QVERIFY(m_orderResults->open(m_replies->path()));
        FileRequestRecord request;
        std::memset(&request, 0, sizeof request);
        request.kind = operation ? FileKindAlgoCmd : FileKindAlgoCreate;
        // The record holds 7001 as a number and the reply names "7001" as text. This is how the
        // reply finds its line, so the file has to be in the store before the reply arrives.
        request.payload.algo.taskClientNo = 7001;
        setText(request.payload.algo.fundAccount, kSpot);
        const QString file = (operation ? "algocmd_a_" : "algo_a_") + today() + "1.csv";
        m_store->AddOrderFile(file, { &request });
        makeForm();

        QVariantMap reply { { KEY_ORDER_NO, "7001" }, { KEY_FUND_ACCOUNT, kSpot }, { KEY_CUST_ID, "C001" },
            { KEY_ALGO_TASK_NO, "501" } };
        // A reply without an error code stands for success, so the code and its text are added for
        // the refused cases alone.
        if (errorCode != 0) {
            reply.insert(KEY_ERROR_CODE, errorCode);
            reply.insert(KEY_ERROR_MESSAGE, QStringLiteral("参数错误"));
        }
        operation ? m_form->slotAlgoOperateReply(reply) : m_form->slotAlgoTaskReply(reply);
        // A reply that belongs to no file writes nothing.
        m_form->slotAlgoTaskReply({ { KEY_ORDER_NO, "9999" }, { KEY_FUND_ACCOUNT, kSpot } });

        const QByteArray rows = replyFile(operation ? "algo_cmdresult" : "algo_result");
        QCOMPARE(rows.count('\n'), 2); // heading and one row
        QVERIFY2(rows.contains(file.toUtf8() + row), rows.constData());
        FileStatistic stat;
        // The file's counts are looked up by the client number of its line, not by the file name.
        QVERIFY(m_store->GetFileStatistic("7001", stat));
        QCOMPARE(stat.successCount, success);
        // The file has a single line, which either succeeded or failed: 1 − 1 = 0 failures for the
        // created task, 1 − 0 = 1 for the refused ones.
        QCOMPARE(stat.failCount, 1 - success);
        AccountStatisticRow account;
        QVERIFY(m_store->GetAccountStatistic(kSpot, account));
        QCOMPARE(account.orderProcessed, orderProcessed);
        QCOMPARE(account.cancelProcessed, cancelProcessed);
    }

    // Algo answers come on the GUI thread while another holds the algo result file's lock (another terminal stopped
    // inside its write), and the writer thread retries the rows kept back meanwhile. No answer waits for the lock:
    // each tries it once at most and returns with its row kept back, and the rows go in once, in order, once the
    // lock is let go.
    void algoAnswersWhileAnotherHoldsTheLock()
    {
        addAlgoTask(kSpot, 501, "TWAP");
        QVERIFY(m_orderResults->open(m_replies->path()));
        const QString file = m_orderResults->filePath(OrderResult::AlgoFile);
        const QString name = "algo_h_" + today() + "1.csv";
        for (unsigned int client : { 7101u, 7102u }) {
            FileRequestRecord request;
            std::memset(&request, 0, sizeof request);
            request.kind = FileKindAlgoCreate;
            request.payload.algo.taskClientNo = client;
            setText(request.payload.algo.fundAccount, kSpot);
            m_store->AddOrderFile(name, { &request });
        }
        makeForm();
        const std::thread::id gui = std::this_thread::get_id();
        std::atomic<int> guiTries { 0 };
        // Counts attempts at the exclusive lock made on the GUI thread, then calls the real flock.
        // The bit test also catches LOCK_EX combined with LOCK_NB, and leaves out unlocking. The
        // writer thread's retries pass uncounted. It is set before start(), so that the writer
        // uses it from its first attempt.
        m_orderResults->setLocker([&](int fd, int operation) {
            if ((operation & LOCK_EX) && std::this_thread::get_id() == gui)
                ++guiTries;
            return ::flock(fd, operation);
        });
        m_orderResults->start();
        // Taken once free: a writer of this terminal may be inside a write.
        OutsideLock holder;
        QTRY_VERIFY(holder.take(file));
        // Taken while the lock is held, so the file cannot grow between this reading and the
        // comparison below. It already contains the heading, which is why exactly two new lines
        // are expected at the end.
        const QByteArray before = replyFile("algo_result");

        for (const char *client : { "7101", "7102" }) {
            // The difference is taken for each answer separately, so an answer that tried twice is
            // not hidden by one that did not try.
            const int tries = guiTries;
            m_form->slotAlgoTaskReply({ { KEY_ORDER_NO, client }, { KEY_FUND_ACCOUNT, kSpot }, { KEY_CUST_ID, "C001" },
                { KEY_ALGO_TASK_NO, "501" } });
            QVERIFY2(guiTries - tries <= 1, QByteArray::number(guiTries - tries).constData());
        }
        QCOMPARE(replyFile("algo_result"), before);
        QVERIFY(m_orderResults->withheldRows(OrderResult::AlgoFile).contains(",7102,"));
        holder.release();
        // No further answer arrives here, so the kept rows can go in only through the writer
        // thread's own retry.
        QTRY_VERIFY(m_orderResults->withheldRows(OrderResult::AlgoFile).isEmpty());
        m_orderResults->stop();
        // Cutting off the earlier content leaves what was written after the release. Two line ends
        // mean that neither row was lost or written twice.
        const QByteArray rows = replyFile("algo_result").mid(before.size());
        QCOMPARE(rows.count('\n'), 2);
        QVERIFY2(rows.indexOf(",7101,") >= 0 && rows.indexOf(",7101,") < rows.indexOf(",7102,"), rows.constData());
    }

    // A click on a file's details opens one dialog of the file's answered lines, completed from the data store's
    // copy of each order; a second click replaces it, closing it lets the form forget it.
    void detailsDialog()
    {
        FileRequestRecord request = spotOrderLine("5001");
        setText(request.payload.entrust.securityCode, "600000");
        request.payload.entrust.marketCode = TSMarketCode_XSHG;
        request.payload.entrust.orderType = TSOrderType_LIMIT;
        request.payload.entrust.entrustQuantity = 300;
        request.payload.entrust.side = TSSide_BUY;
        const QString file = "order_a_" + today() + "1.csv";
        m_store->AddOrderFile(file, { &request });
        // The answer ties the two sides together: the file's line is known by account and id 5001,
        // the order in the data store by E501. Without it the dialog could not get from the line
        // to the order.
        DetailInfo answer;
        answer.entrustNo = "E501";
        m_store->FinishDetail(FileStatisticStore::detailKey(kSpot, "5001"), answer);
        TSEntrustEntityField order {};
        setText(order.custId, kSpot);
        setText(order.entrustNo, "E501");
        setText(order.securityCode, "600000");
        order.marketCode = TSMarketCode_XSHG;
        order.orderType = TSOrderType_LIMIT;
        order.ordStatus = TSOrderStatus_PARTIAL_FILLED;
        order.cumQty = 200;
        order.dealPrice = 10.2;
        // The time is one number of hours, minutes, seconds and milliseconds: 145959123 is
        // 14:59:59.123, shown as 14:59:59 in column 12.
        order.InsertTime = 145959123;
        setText(order.ordRejReason, "部分成交");
        QVERIFY(VexBusinessData::GetInstance()->AddKalOrder(order));
        makeForm();

        m_form->slotOnItemClicked(QString());
        QVERIFY(!m_form->detailDialog());
        m_form->slotOnItemClicked(file);
        // A QPointer turns null when the dialog is deleted, which lets the test see the deletion
        // without touching a dead object.
        QPointer<DetailInfoDialog> first = m_form->detailDialog();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        const QAbstractItemModel *model = first->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("E501"));
        QCOMPARE(model->index(0, 6).data().toString(),
            TradeApiConvert::convertTSOrderStatusEnumToString(TSOrderStatus_PARTIAL_FILLED));
        QCOMPARE(model->index(0, 12).data().toString(), QStringLiteral("14:59:59"));
        QCOMPARE(model->index(0, 13).data().toDouble(), 200.0);
        QCOMPARE(model->index(0, 15).data().toString(), QStringLiteral("限价"));
        QCOMPARE(model->index(0, 16).data().toString(), QStringLiteral("部分成交"));

        m_form->slotOnItemClicked(file);
        // The replaced dialog may be deleted later, from the event loop, so this is waited for.
        // The form's own pointer is expected to have moved on at once.
        QTRY_VERIFY(first.isNull());
        QPointer<DetailInfoDialog> second = m_form->detailDialog();
        QVERIFY(second);
        second->closeDialog();
        QVERIFY(!m_form->detailDialog());
        QTRY_VERIFY(second.isNull());
    }

    // A start with three fund accounts whose day reads end one after the other: the form recovers once, after the
    // last of them, and a line whose answer's row (as the answers log recorded it) names another client_order_id
    // keeps that one row across three more starts, each after a kill.
    void recoversOnceAfterEveryDayReadAndWritesNoRowTwice()
    {
        QTemporaryDir requests;
        QTemporaryDir replies;
        QFile::setPermissions(requests.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString name = "order_a_" + today() + "100000001.csv";
        const QString base = QFileInfo(name).completeBaseName();
        // The archive has one directory a day, with dashes in the date, unlike the date inside the
        // file names. The file is put there because an earlier run had already taken it in.
        const QString archive = requests.path() + "/sourcefiles/" + QDate::currentDate().toString("yyyy-MM-dd");
        QVERIFY(QDir().mkpath(archive));
        {
            QFile file(archive + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write((orderFileColumns().join(',') + "\nC001," + kSpot + "," + kSpotShanghai
                + ",600000,101,1,2,10.5,100,,,,101,\n")
                           .toUtf8());
        }
        // The line was sent and answered before the kill, and its answer's row names another id (202).
        FileOrderJournal journal;
        journal.setRequestDir(requests.path());
        FileRequestRecord request = spotOrderLine("7101");
        setText(request.payload.entrust.kalOrderNo, "101");
        // The journal is filled in the order a line passes through a run: file claimed, line
        // accepted, file read, line taken for sending, sent, answered. A recovery then finds a
        // line that is finished and must not be sent or written again.
        QVERIFY(journal.claimed(FileOrderJournal::OrderSide, name));
        QVERIFY(journal.accepted(FileOrderJournal::OrderSide, name, { { 1, &request } }));
        QVERIFY(journal.fileRead(FileOrderJournal::OrderSide, name));
        QVERIFY(journal.taking(FileOrderJournal::OrderSide, { request }));
        QVERIFY(journal.sent(FileOrderJournal::OrderSide, { request }, 0, 1));
        // The same bytes go into the journal and the result file. The row names 202 while the line
        // has 101, so looking for the line's own id in the result file would not find it, and a
        // second row could follow.
        const QByteArray row = base.toUtf8() + ",C001," + kSpot + ",202,600000,101,E202,0,0,0,";
        QVERIFY(journal.answerRows(FileOrderJournal::OrderSide, { { "7101", OrderResult::OrderFile, 0, row } }));
        const QString resultFile = replies.path() + "/orderresult" + today() + ".csv";
        {
            QFile file(resultFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(HEADER_ORDER_RESULT.toUtf8() + row + '\n');
        }
        const auto rowsOfLine = [&] {
            QFile file(resultFile);
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            // Counts lines that begin with the file's name. The line end in front is part of the
            // pattern, so the first row counts because the heading ends with one. An unreadable
            // file gives -1, which cannot be taken for a file without rows.
            return int(file.readAll().count("\n" + base.toUtf8() + ","));
        };

        // A message handler is a plain function pointer, so the lambda cannot capture anything,
        // and what it uses has to be static.
        static int recoveries = 0;
        static QtMessageHandler previous = nullptr;
        recoveries = 0;
        // Counts recoveries by the beginning of the form's log message, so rewording that message
        // breaks this test. Everything is passed on to the previous handler, to keep the usual
        // test output.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.startsWith(QLatin1String("FileProcessForm recovered")))
                ++recoveries;
            previous(type, context, text);
        });
        // Three accounts mean three reads that end, so a form that recovered at each end would be
        // counted three times.
        const QList<QPair<QByteArray, QByteArray>> accounts { { kSpot, "0" }, { kCredit, "7" }, { "10880002", "0" } };
        writeSetting(group() + "request_dir", requests.path());
        writeSetting(group() + "reply_dir", replies.path());
        writeSetting(group() + "refresh_time", "20");
        // Key mode, so no scan starts by itself and the rows depend on the recovery.
        writeSetting(group() + "refresh_mode", "2");
        VexBusinessData *data = VexBusinessData::GetInstance();
        // Each pass builds new objects over the same directories and settings, as a program
        // started again would. The store begins empty, so what it knows afterwards came from the
        // files.
        for (int start = 1; start <= 3; ++start) {
            FileStatisticStore store;
            OrderResult orderResults(&store);
            CancelResult cancelResults(&store);
            EntrustOrderManager orderSender;
            EntrustCancelOrderManager cancelSender;
            IntakeTargets order;
            order.store = &store;
            order.results = &orderResults;
            order.sender = &orderSender;
            order.workers = 1;
            EntrustDirScanner orderScanner(order);
            IntakeTargets cancel;
            cancel.store = &store;
            cancel.cancelResults = &cancelResults;
            cancel.sender = &cancelSender;
            cancel.workers = 1;
            EntrustCancelOrderDirScanner cancelScanner(cancel);
            FileOrderJournal startJournal;
            FileOrderPipeline pipeline(FileOrderPipeline::Parts { &orderScanner, &orderSender, &orderResults,
                &cancelScanner, &cancelSender, &cancelResults, &startJournal });
            for (const auto &account : accounts) {
                addFundAccount(account.first, account.second);
                // The accounts are logged in while their day reads are still open, which is what
                // must hold the recovery back.
                data->setFundAccountLoginStatus(QString::fromLatin1(account.first), true, QString());
            }
            recoveries = 0;
            {
                FileProcessForm form(
                    nullptr, FileProcessForm::Parts { &pipeline, &store, &orderResults, &cancelResults });
                form.setWarningHandler([](const QString &) {});
                form.findChild<QPushButton *>("btnCommon1")->click();
                QVERIFY(form.isRunning());
                // Lets calls already queued run, so that the zero below means the form is waiting
                // and not merely that it had no chance to act.
                QCoreApplication::processEvents();
                QCOMPARE(recoveries, 0); // the day reads are not in
                // Each account's read ends on the session's thread, the last one before the form hears of any.
                for (const auto &account : accounts)
                    emit KalDataInit::GetInstance()->dayReadFinished(QString::fromLatin1(account.first));
                // Read in (as far as the form can tell: no account left whose read is open).
                for (const auto &account : accounts)
                    addFundAccount(account.first, account.second);
                // The scanner starts after the recovery, so its running tells that the wait is
                // over.
                QTRY_VERIFY(orderScanner.isRunning());
                QTest::qWait(50); // any call still queued
                QCOMPARE(recoveries, 1);
                // The new store can know the file only from the recovery. It is asked by the name
                // without its suffix.
                QVERIFY(store.HasFile(base));
            }
            // Checked after the form is gone, so rows written while it was closing are counted
            // too.
            QCOMPARE(rowsOfLine(), 1);
        }
        qInstallMessageHandler(previous);
    }

    // An answer whose account and id a gateway padded finishes its line's detail, and refreshes its account's row,
    // as the line and the account were counted.
    void paddedAnswerFinishesItsLine()
    {
        FileRequestRecord request = spotOrderLine("6001");
        const QString file = "order_p_" + today() + "1.csv";
        m_store->AddOrderFile(file, { &request });
        makeForm();
        QList<DetailInfo> details;
        m_store->DetailsOf(file, details);
        QVERIFY(details.isEmpty() || details.first().entrustNo.isEmpty()); // no answer yet

        m_form->on_orderReply({ { KEY_FUND_ACCOUNT, QString(kSpot) + "  " }, { KEY_CLIENT_SEQ_ID, " 6001\t" },
            { KEY_ENTRUST_NO, "E601" } });
        m_form->onRefreshStatistics();
        details.clear();
        m_store->DetailsOf(file, details);
        QCOMPARE(details.size(), 1);
        QCOMPARE(details.first().entrustNo, QStringLiteral("E601"));
        // An account counted under its padded name would show up as a second row.
        QCOMPARE(m_form->accountModel()->rowCount(), 1);
    }

    void burstOfRepliesIsOneRefresh()
    {
        makeForm();
        QVERIFY(m_orderResults->open(m_replies->path()));
        QSignalSpy files(m_form->fileModel(), &QAbstractItemModel::modelReset);
        QSignalSpy accounts(m_form->accountModel(), &QAbstractItemModel::modelReset);
        // With no reply waiting, a refresh does nothing: the counter stays at 0 and neither model
        // is reset, so a view keeps its selection and scroll position.
        m_form->onRefreshStatistics();
        QCOMPARE(m_form->refreshCount(), 0);
        QCOMPARE(files.count() + accounts.count(), 0);
        for (int i = 0; i < 500; ++i)
            m_orderResults->addOrderReply({ { KEY_FUND_ACCOUNT, kSpot }, { KEY_CLIENT_SEQ_ID, QString::number(i) } });
        // The replies are handed to the result objects directly, past the form, which learns of
        // them at the next refresh.
        m_cancelResults->addCancelReply({ { KEY_FUND_ACCOUNT, kSpot }, { KEY_CLIENT_SEQ_ID, "900" } });
        // Announced before the refresh. The test fails if exactly this message does not appear, so
        // it also checks the counts: ids 0 to 499 make 500 order replies, plus one cancel reply.
        QTest::ignoreMessage(QtDebugMsg,
            "FileProcessForm refresh statistic data: OrderReply.size() is 500; CancelOrderReply.size() is 1");
        m_form->onRefreshStatistics();
        QCOMPARE(m_form->refreshCount(), 1);
        QCOMPARE(files.count(), 1);
        QCOMPARE(accounts.count(), 1);
        // The refresh before has used up the waiting replies, so this one finds none and the
        // counter stays at 1.
        m_form->onRefreshStatistics();
        QCOMPARE(m_form->refreshCount(), 1);
    }
};

// Creates the application object that the widgets need and runs the tests. The class with Q_OBJECT
// stands in a .cpp file, so moc's output has to be included after it.
QTEST_MAIN(tst_FileProcessForm)
#include "tst_fileprocessform.moc"
