#include <SingleInstanceLock.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

// The child takes the lock, says so and waits to be killed.
static int runChild(const QString &path)
{
    vex::SingleInstanceLock lock(path);
    std::printf("%d\n", static_cast<int>(lock.tryLock()));
    std::fflush(stdout);
    std::getchar(); // blocks until the parent kills it or closes stdin
    return 0;
}

class tst_SingleInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void secondHolderRefusedUntilFirstIsKilled();
    void releaseLetsTheNextOneIn();
    void unavailableFolder();

private:
    QTemporaryDir m_dir;
};

void tst_SingleInstanceLock::secondHolderRefusedUntilFirstIsKilled()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("HalvaneKal.lock"));

    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEX_LOCK_CHILD"), path);
    first.setProcessEnvironment(env);
    first.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(first.waitForReadyRead(vextest::waitBound()));
    QCOMPARE(first.readLine().trimmed(), QByteArray::number(vex::SingleInstanceLock::Acquired));

    vex::SingleInstanceLock second(path);
    QCOMPARE(second.tryLock(), vex::SingleInstanceLock::HeldElsewhere);
    QVERIFY(!second.isLocked());

    // A killed holder leaves its file behind, but never its lock.
    first.kill();
    QVERIFY(first.waitForFinished(vextest::waitBound()));
    QVERIFY(QFile::exists(path));
    QCOMPARE(second.tryLock(), vex::SingleInstanceLock::Acquired);
    QVERIFY(second.isLocked());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
}

void tst_SingleInstanceLock::releaseLetsTheNextOneIn()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("release.lock"));
    vex::SingleInstanceLock first(path);
    vex::SingleInstanceLock second(path);
    QCOMPARE(first.tryLock(), vex::SingleInstanceLock::Acquired);
    QCOMPARE(first.tryLock(), vex::SingleInstanceLock::Acquired); // holding it already
    QCOMPARE(second.tryLock(), vex::SingleInstanceLock::HeldElsewhere);
    first.release();
    QVERIFY(!first.isLocked());
    QCOMPARE(second.tryLock(), vex::SingleInstanceLock::Acquired);
}

void tst_SingleInstanceLock::unavailableFolder()
{
    vex::SingleInstanceLock lock(QStringLiteral("/nonexistent/folder/HalvaneKal.lock"));
    QCOMPARE(lock.tryLock(), vex::SingleInstanceLock::Unavailable);
    QVERIFY(lock.errorString().contains(QLatin1String("/nonexistent/folder/HalvaneKal.lock")));
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("VEX_LOCK_CHILD"))
        return runChild(QString::fromLocal8Bit(qgetenv("VEX_LOCK_CHILD")));
    QCoreApplication app(argc, argv);
    tst_SingleInstanceLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstancelock.moc"
