#include <DisplayInfo.h>

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class tst_DisplayInfo : public QObject
{
    Q_OBJECT

private slots:
    void noDisplayToAsk();
    void sizeOfAVirtualScreen();
};

void tst_DisplayInfo::noDisplayToAsk()
{
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");

    qunsetenv("DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    QVERIFY(!vex::primaryScreenSize());
    qputenv("DISPLAY", ":12345"); // no such server
    QVERIFY(!vex::primaryScreenSize());
    qputenv("QT_QPA_PLATFORM", "offscreen"); // Qt will not draw on that display anyway
    QVERIFY(!vex::primaryScreenSize());

    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", platform);
}

// A virtual X server of 2560 by 1440, on a display number the server picks itself.
void tst_DisplayInfo::sizeOfAVirtualScreen()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    QProcess server;
    server.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("2560x1440x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    QVERIFY(server.waitForStarted(vextest::waitBound()));
    QTRY_VERIFY(server.canReadLine());
    const QByteArray number = server.readLine().trimmed();

    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("DISPLAY", ":" + number);
    qunsetenv("QT_QPA_PLATFORM");
    const std::optional<QSize> size = vex::primaryScreenSize();
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", platform);
    server.terminate();
    server.waitForFinished(vextest::waitBound());

    QVERIFY(size);
    QCOMPARE(*size, QSize(2560, 1440));
}

QTEST_GUILESS_MAIN(tst_DisplayInfo)
#include "tst_displayinfo.moc"
