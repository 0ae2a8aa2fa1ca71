#include "lock/PasswordService.h"
#include "lock/ScreenLockDialog.h"
#include "lock/ScreenLockService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// The idle lock and its unlock dialog, offscreen, with the idle period shortened.
class TestScreenLockService : public QObject
{
    Q_OBJECT

    bool m_loggedIn = false;

    static ScreenLockService *service() { return ScreenLockService::GetInstance(); }

    // Locks at once (the conditions are met) and returns the dialog.
    ScreenLockDialog *lockNow()
    {
        m_loggedIn = true;
        service()->setLockScreen(true);
        service()->onTimeout();
        return service()->lockDialog();
    }

    static QLineEdit *field(ScreenLockDialog *dialog) { return dialog->findChild<QLineEdit *>("lineEdit"); }
    static bool errorShown(ScreenLockDialog *dialog)
    {
        return dialog->findChild<QLabel *>("label_errorTip")->isVisible()
            && dialog->findChild<QToolButton *>("toolButton_error")->isVisible();
    }

private slots:
    void initTestCase()
    {
        PasswordService::GetInstance()->setIterations(10);
        PasswordService::GetInstance()->setPassword(QStringLiteral("secret1"));
        service()->setLoggedInCheck([this] { return m_loggedIn; });
        QCOMPARE(service()->idleInterval(), 300000);
    }

    void cleanup()
    {
        service()->stopLock();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void locksOnlyWhenArmed_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("lockScreen");
        QTest::addColumn<bool>("locks");
        QTest::newRow("logged in, lock on") << true << true << true;
        QTest::newRow("no user logged in yet") << false << true << false;
        QTest::newRow("idle lock switched off") << true << false << false;
    }
    void locksOnlyWhenArmed()
    {
        QFETCH(bool, loggedIn);
        QFETCH(bool, lockScreen);
        QFETCH(bool, locks);
        m_loggedIn = loggedIn;
        service()->setLockScreen(lockScreen);
        service()->onTimeout();
        QCOMPARE(service()->isLocked(), locks);
        QCOMPARE(service()->lockDialog() != nullptr, locks);
        if (locks) {
            // A second timeout while locked opens no second dialog.
            ScreenLockDialog *first = service()->lockDialog();
            service()->onTimeout();
            QCOMPARE(service()->lockDialog(), first);
        }
    }

    // The real countdown locks after the idle period; input restarts it.
    void idlePeriodLocks()
    {
        m_loggedIn = true;
        service()->setLockScreen(true);
        service()->setIdleInterval(30);
        QSignalSpy locked(service(), &ScreenLockService::sigLocked);
        QTRY_COMPARE(locked.count(), 1);
        ScreenLockDialog *dialog = service()->lockDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        service()->setIdleInterval(300000);
    }

    void wrongThenRightPassword()
    {
        ScreenLockDialog *dialog = lockNow();
        QVERIFY(dialog);
        dialog->show();
        QLineEdit *edit = field(dialog);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(!errorShown(dialog));

        QTest::keyClicks(edit, QStringLiteral("wrong12"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        QTRY_VERIFY(errorShown(dialog));
        QVERIFY(service()->isLocked());
        // The error stays until the user types again.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QVERIFY(errorShown(dialog));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("secret1"));
        QVERIFY(!errorShown(dialog));

        QSignalSpy unlocked(service(), &ScreenLockService::sigUnlocked);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(unlocked.count(), 1);
        QVERIFY(!service()->isLocked());
        QVERIFY(!service()->lockDialog());
        // Armed again: the next idle period locks once more.
        QVERIFY(lockNow());
    }

    void escapeNeverCloses()
    {
        ScreenLockDialog *dialog = lockNow();
        dialog->show();
        QPushButton *ok = dialog->findChild<QPushButton *>("btnOK");
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->reject();
        dialog->close();
        QVERIFY(dialog->isVisible());
        QVERIFY(service()->isLocked());
    }

    void stopLockDisarmsUntilSwitchedOn()
    {
        QPointer<ScreenLockDialog> dialog = lockNow();
        service()->stopLock();
        QVERIFY(!service()->isLocked());
        QVERIFY(!service()->isLockScreen());
        QTRY_VERIFY(dialog.isNull());
        service()->onTimeout();
        QVERIFY(!service()->isLocked());
        // The settings page switching the lock on arms it again.
        service()->setLockScreen(true);
        service()->onTimeout();
        QVERIFY(service()->isLocked());
    }

    void latestVersionKey()
    {
        QCOMPARE(service()->latestVersionKey(), QString());
        service()->setVersionInfo(QStringLiteral("v3.9.0"), QStringLiteral("old"));
        service()->setVersionInfo(QStringLiteral("v3.10.0"), QStringLiteral("new"));
        service()->setVersionInfo(QStringLiteral("v3.9.0"), QStringLiteral("replaced"));
        // Text order, not version order.
        QCOMPARE(service()->latestVersionKey(), QStringLiteral("v3.9.0"));
        QMap<QString, QString> out;
        service()->versionInfos(out);
        QCOMPARE(out.value(QStringLiteral("v3.9.0")), QStringLiteral("replaced"));
        QCOMPARE(out.size(), 2);
    }
};

QTEST_MAIN(TestScreenLockService)
#include "tst_screenlockservice.moc"
