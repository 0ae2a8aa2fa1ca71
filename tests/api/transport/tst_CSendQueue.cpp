/*
 * Checks that CSendQueue hands frames back in the order they went in and refuses one more when
 * full.
 */
#include <CSendQueue.h>

#include <QtTest>

class tst_CSendQueue : public QObject
{
    Q_OBJECT

private slots:
    void keepsOrderAcrossManyWraps();
    void fullAndClear();
};

void tst_CSendQueue::keepsOrderAcrossManyWraps()
{
    CSendQueue ring(3);
    int next = 0, expected = 0;
    // Varying fill levels take the counters around the ring many times.
    for (int round = 0; round < 500; ++round) {
        // Rounds push 1, 2 and 3 frames in turn into a ring of 3, so every third round fills it.
        for (int i = 0; i < 1 + round % 3; ++i)
            QVERIFY(ring.push(hvcom::Frame(1, char(next++))));
        hvcom::Frame frame;
        // Both counters are cut to char the same way, so the comparison still holds once they pass
        // 255.
        while (ring.pop(frame))
            QCOMPARE(frame.at(0), char(expected++));
    }
    QCOMPARE(expected, next);
}

void tst_CSendQueue::fullAndClear()
{
    CSendQueue ring;
    QCOMPARE(ring.capacity(), 1000);
    for (int i = 0; i < 1000; ++i)
        QVERIFY(ring.push(hvcom::Frame(8, 'x')));
    QVERIFY(ring.full());
    hvcom::Frame extra(4, 'y');
    QVERIFY(!ring.push(std::move(extra)));
    QCOMPARE(extra.size(), size_t(4)); // a refused frame stays with the caller
    QCOMPARE(ring.clear(), size_t(1000));
    QVERIFY(ring.empty());
    QVERIFY(ring.push(hvcom::Frame(1, 'z')));
    QCOMPARE(ring.size(), size_t(1));
}

QTEST_GUILESS_MAIN(tst_CSendQueue)
#include "tst_CSendQueue.moc"
