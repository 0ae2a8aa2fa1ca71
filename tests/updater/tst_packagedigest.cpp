/*
 * Compares the incremental package digests with Qt's own MD5 and SHA-256 over the same chunks, and
 * checks how the chunk worker orders, stops and holds back work. A worker hands each chunk to a
 * callback, and drain() is called before the results are read. The last test blocks that callback
 * on a gate to make the queue fill up.
 */
#include "ChunkWorker.h"
#include "PackageDigest.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class tst_PackageDigest : public QObject
{
    Q_OBJECT

private slots:
    void digestsMatchQt_data();
    void digestsMatchQt();
    void resetDropsWhatWasAdded();
    void workerKeepsOrderAndStopsAtFailure();
    void workerWaitsWhenTheConsumerLags();
};

void tst_PackageDigest::digestsMatchQt_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("nothing") << QList<int> {};
    QTest::newRow("one byte") << QList<int> { 1 };
    // The running totals 3, 4099, 4100, 69635 and 69652 are never a multiple of 64, the block size
    // of both digests, so partial blocks must be carried from chunk to chunk.
    QTest::newRow("chunks of odd sizes") << QList<int> { 3, 4096, 1, 65535, 17 };
    // More than the workers hold at once, so that adding waits for them.
    QTest::newRow("40 MB in 1 MB chunks") << QVector<int>(40, 1024 * 1024).toList();
}

void tst_PackageDigest::digestsMatchQt()
{
    QFETCH(QList<int>, sizes);
    updater::PackageDigest digest;
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (const int size : sizes) {
        QByteArray chunk(size, Qt::Uninitialized);
        for (char &c : chunk)
            c = char(random.bounded(256));
        digest.addData(chunk);
        md5.addData(chunk);
        sha.addData(chunk);
    }
    QCOMPARE(digest.md5Hex(), md5.result().toHex());
    QCOMPARE(digest.sha256Hex(), sha.result().toHex());
    // Reading starts over: the digests of nothing.
    QCOMPARE(digest.md5Hex(), QCryptographicHash::hash({}, QCryptographicHash::Md5).toHex());
}

void tst_PackageDigest::resetDropsWhatWasAdded()
{
    updater::PackageDigest digest;
    // Some of these 30 MB may still be waiting when reset() is called; they must not reach the
    // next digest.
    for (int i = 0; i < 30; ++i)
        digest.addData(QByteArray(1024 * 1024, 'x'));
    digest.reset();
    digest.addData("abc");
    QCOMPARE(digest.md5Hex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    // Reading the MD5 does not clear the SHA-256, so without this reset the next value would cover
    // "abcabc".
    digest.reset();
    digest.addData("abc");
    QCOMPARE(digest.sha256Hex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void tst_PackageDigest::workerKeepsOrderAndStopsAtFailure()
{
    QByteArray seen;
    // The callback records the chunk before it gives its verdict, so "bad" itself still appears in
    // `seen`. `seen` is declared before the worker and therefore outlives it.
    updater::ChunkWorker worker([&seen](const QByteArray &chunk) {
        seen += chunk;
        return chunk != "bad";
    });
    for (const char *chunk : { "a", "b", "c" })
        worker.add(chunk);
    QVERIFY(worker.drain());
    QCOMPARE(seen, QByteArray("abc"));

    // After a failure nothing more reaches the consumer, until a restart.
    worker.add("bad");
    worker.add("d");
    QVERIFY(!worker.drain());
    QVERIFY(!worker.ok());
    worker.add("e");
    QVERIFY(!worker.drain());
    QCOMPARE(seen, QByteArray("abcbad"));
    worker.restart();
    worker.add("f");
    QVERIFY(worker.drain());
    QCOMPARE(seen, QByteArray("abcbadf"));
}

void tst_PackageDigest::workerWaitsWhenTheConsumerLags()
{
    std::mutex mutex;
    std::condition_variable gate;
    bool open = false;
    std::atomic<qint64> consumed { 0 };
    updater::ChunkWorker worker(
        [&](const QByteArray &chunk) {
            std::unique_lock<std::mutex> lock(mutex);
            gate.wait(lock, [&] { return open; });
            consumed += chunk.size();
            return true;
        },
        100);
    // 120 bytes wait while the consumer is held: the next chunk finds room only once the first is consumed.
    worker.add(QByteArray(60, 'a'));
    // Must return although 60 + 60 exceeds the limit of 100: a chunk is let in while less than the
    // limit is waiting. If it blocked here, nobody would open the gate.
    worker.add(QByteArray(60, 'b'));
    qint64 consumedWhenAdded = -1;
    // Runs on its own thread because this call blocks until the gate opens, and the gate is opened
    // below.
    std::thread adder([&] {
        worker.add(QByteArray(60, 'c'));
        consumedWhenAdded = consumed.load();
    });
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    gate.notify_all();
    // The join also makes the plain variable `consumedWhenAdded` readable here without a lock.
    adder.join();
    QVERIFY(consumedWhenAdded >= 60);
    QVERIFY(worker.drain());
    QCOMPARE(consumed.load(), qint64(180));
}

QTEST_GUILESS_MAIN(tst_PackageDigest)
#include "tst_packagedigest.moc"
