// The desk's page: the relays of the page (a hot key reaches the upload tab while the download tab is in front)
// and the auto-start at page creation, with the warning instead when the stored interval is invalid. How the
// client loads the plug-in and builds the page with its two tabs is tested beside the other desks
// (tests/plugins/tst_deskplugins.cpp).

#include "FilebasketFixture.h"

#include <ClientConfig.h>
#include <FBModuleControllor.h>
#include <Filebasket.h>
#include <FilebasketPanel.h>
#include <HVMessageBox.h>
#include <download/FileDownloadForm.h>
#include <upload/FileProcessForm.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace fbtest;

namespace {

// Closes the next message box and keeps its text.
void closeNextBox(QString *text)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("contentLabel")))
            *text = label->text();
        box->close();
    });
    timer->start();
}

} // namespace

class tst_FilebasketPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_requests;
    QTemporaryDir m_replies;

    void writeUploadGroup(const QString &interval, const QString &autoStart)
    {
        QFile::remove(ClientConfig::filePath());
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("file_upload_trader01"));
        settings.setValue(QStringLiteral("request_dir"), m_requests.path());
        settings.setValue(QStringLiteral("reply_dir"), m_replies.path());
        settings.setValue(QStringLiteral("refresh_time"), interval);
        settings.setValue(QStringLiteral("refresh_mode"), QStringLiteral("1"));
        settings.setValue(QStringLiteral("auto_start"), autoStart);
    }

private slots:
    void initTestCase()
    {
        ClientConfig::setFilePath(m_config.filePath(QStringLiteral("config.ini")));
        QFile::setPermissions(m_requests.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void init() { seedStore(); }

    // A hot key of the host reaches the upload tab behind the download tab; stopped, the form takes it as its key.
    void hotKeyReachesTheUploadTab()
    {
        QFile::remove(ClientConfig::filePath());
        filebasket::Filebasket page;
        page.Initialize();
        QLineEdit *hotKey = page.findChild<QLineEdit *>(QStringLiteral("lineEdit_shortCut"));
        QVERIFY(hotKey);
        QCOMPARE(hotKey->text(), QStringLiteral("F8"));
        QCOMPARE(page.panelWidget()->tabs()->currentIndex(), 1);
        emit page.signalHotKeyDown(QStringLiteral("F9"));
        QTRY_COMPARE(hotKey->text(), QStringLiteral("F9"));
    }

    // The controller's deliveries cross to the download tab, queued, through the panel.
    void deliveriesReachTheDownloadTab()
    {
        QFile::remove(ClientConfig::filePath());
        filebasket::Filebasket page;
        page.Initialize();
        auto *download = page.panelWidget()->downloadForm();
        QSignalSpy funds(download, &filebasket::FileDownloadForm::signalFundUpdated);
        QSignalSpy quotas(download, &filebasket::FileDownloadForm::signalQuotaUpdate);
        QSignalSpy algoReplies(page.panelWidget(), &filebasket::FilebasketPanel::signalAlgoTaskReply);
        const QVariantMap payload { { QStringLiteral("k"), 1 } };
        emit page.controllerObject()->signalFundUpdated(payload);
        emit page.controllerObject()->signalQuotaReply(payload);
        emit page.controllerObject()->signalAlgoTaskReply(payload);
        QCOMPARE(funds.count(), 0); // queued, not yet
        QTRY_COMPARE(funds.count(), 1);
        QTRY_COMPARE(quotas.count(), 1);
        QTRY_COMPARE(algoReplies.count(), 1);
        QCOMPARE(funds.at(0).at(0).toMap(), payload);
    }

    void autoStartAtPageCreation_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("autoStart");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("warning");
        QTest::newRow("stored auto-start starts without a click") << "50"
                                                                  << "1" << true << "";
        QTest::newRow("an invalid interval warns and stays stopped")
            << "5"
            << "1" << false << "时间间隔不低于10毫秒且不大于5分钟!";
        QTest::newRow("without auto-start nothing starts") << "50"
                                                           << "0" << false << "";
    }
    void autoStartAtPageCreation()
    {
        QFETCH(QString, interval);
        QFETCH(QString, autoStart);
        QFETCH(bool, running);
        QFETCH(QString, warning);
        writeUploadGroup(interval, autoStart);
        QString shown;
        if (!warning.isEmpty())
            closeNextBox(&shown);
        auto page = std::make_unique<filebasket::Filebasket>();
        page->Initialize();
        auto *start = page->findChild<QPushButton *>(QStringLiteral("btnCommon1"));
        QVERIFY(start);
        QCOMPARE(page->panelWidget()->uploadForm()->isRunning(), running);
        QCOMPARE(start->text(), running ? QStringLiteral("停止") : QStringLiteral("启动"));
        QCOMPARE(shown, warning);
        page.reset(); // stops what it started
    }
};

QTEST_MAIN(tst_FilebasketPage)
#include "tst_filebasketpage.moc"
