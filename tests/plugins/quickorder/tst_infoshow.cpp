// The order panel's pop-up frame (border band, Escape, window state, bond units) and the fund and position
// pop-up. Offscreen, with the real store and the settings file in a temporary folder.

#include "QuickorderFixture.h"

#include <ClientConfig.h>
#include <PopupFrame.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace qotest;

class tst_InfoShow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    void writeSettings(const QVariantMap &values)
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config/config.ini")));
        fillStore();
    }
    void init() { QFile::remove(ClientConfig::filePath()); }

    void borderZones_data();
    void borderZones();
    void bondUnitsAreWrittenWhenMissing();
    void bondQuantities_data();
    void bondQuantities();
    void escapeAsksAndNeverCloses();
    void normalStateReparentsToThePanel();
};

void tst_InfoShow::borderZones_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("edges");
    const QSize frame(600, 400);
    QTest::newRow("top-left") << QPoint(14, 14) << frame << int(Qt::LeftEdge | Qt::TopEdge);
    QTest::newRow("left below the corner") << QPoint(14, 20) << frame << int(Qt::LeftEdge);
    QTest::newRow("top-right") << QPoint(585, 0) << frame << int(Qt::RightEdge | Qt::TopEdge);
    QTest::newRow("bottom-left") << QPoint(0, 385) << frame << int(Qt::LeftEdge | Qt::BottomEdge);
    QTest::newRow("bottom-right") << QPoint(599, 399) << frame << int(Qt::RightEdge | Qt::BottomEdge);
    QTest::newRow("right") << QPoint(585, 200) << frame << int(Qt::RightEdge);
    QTest::newRow("top") << QPoint(300, 14) << frame << int(Qt::TopEdge);
    QTest::newRow("bottom") << QPoint(300, 385) << frame << int(Qt::BottomEdge);
    QTest::newRow("just inside left") << QPoint(15, 200) << frame << 0;
    QTest::newRow("just inside bottom-right") << QPoint(584, 384) << frame << 0;
    QTest::newRow("interior") << QPoint(300, 200) << frame << 0;
    // A frame narrower than two bands: the left edge wins over the right, the top over the bottom.
    QTest::newRow("tiny frame") << QPoint(10, 10) << QSize(20, 20) << int(Qt::LeftEdge | Qt::TopEdge);
}

void tst_InfoShow::borderZones()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(int, edges);
    QCOMPARE(int(PopupFrame::borderEdges(pos, size)), edges);
}

void tst_InfoShow::bondUnitsAreWrittenWhenMissing()
{
    const BondUnits units = BondUnits::load();
    QCOMPARE(units.huBondUnit, 0);
    QCOMPARE(units.shenBondUnit, 1);
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("t0para/huBondUnit")).toString(), QStringLiteral("0"));
    QCOMPARE(settings.value(QStringLiteral("t0para/shenBondUnit")).toString(), QStringLiteral("1"));

    // Stored values are kept, and one that is not a number reads as 0.
    writeSettings({ { QStringLiteral("t0para/huBondUnit"), 1 }, { QStringLiteral("t0para/shenBondUnit"), "x" } });
    const BondUnits read = BondUnits::load();
    QCOMPARE(read.huBondUnit, 1);
    QCOMPARE(read.shenBondUnit, 0);
}

void tst_InfoShow::bondQuantities_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("hu");
    QTest::addColumn<int>("shen");
    QTest::addColumn<qlonglong>("quantity");
    QTest::addColumn<qlonglong>("shown");
    QTest::newRow("Shanghai bond, counter unit") << "019666.101" << 0 << 1 << 12LL << 12LL;
    QTest::newRow("Shanghai bond, ten per unit") << "019666.101" << 1 << 1 << 12LL << 120LL;
    QTest::newRow("Shenzhen bond, counter unit") << "112233.102" << 0 << 1 << 15LL << 15LL;
    QTest::newRow("Shenzhen bond, a tenth") << "112233.102" << 0 << 0 << 15LL << 1LL;
    QTest::newRow("Shenzhen bond, a tenth, negative") << "112233.102" << 0 << 0 << -15LL << -1LL;
    QTest::newRow("stock untouched") << "600000.101" << 1 << 0 << 300LL << 300LL;
    QTest::newRow("unknown security untouched") << "999999.101" << 1 << 0 << 300LL << 300LL;
    QTest::newRow("key without market untouched") << "019666" << 1 << 0 << 300LL << 300LL;
}

void tst_InfoShow::bondQuantities()
{
    QFETCH(QString, key);
    QFETCH(int, hu);
    QFETCH(int, shen);
    QFETCH(qlonglong, quantity);
    QFETCH(qlonglong, shown);
    BondUnits units;
    units.huBondUnit = hu;
    units.shenBondUnit = shen;
    QCOMPARE(qlonglong(units.displayQuantity(key, quantity)), shown);
}

void tst_InfoShow::escapeAsksAndNeverCloses()
{
    QWidget panel;
    auto *frame = new PopupFrame(QStringLiteral("持仓"), &panel);
    QSignalSpy minimized(frame, &PopupFrame::sig_windowMinimized);
    QSignalSpy rejected(frame, &QDialog::rejected);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QTest::keyClick(frame, Qt::Key_Escape);
    QCOMPARE(minimized.count(), 1);
    QCOMPARE(rejected.count(), 0);
    QVERIFY(frame->isVisible());
    QTest::keyClick(frame, Qt::Key_Return);
    QVERIFY(frame->isVisible());
}

void tst_InfoShow::normalStateReparentsToThePanel()
{
    QWidget panel;
    auto *frame = new PopupFrame(QStringLiteral("持仓"), &panel);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    frame->setWindowState(Qt::WindowMinimized);
    frame->setWindowState(Qt::WindowNoState);
    QCOMPARE(frame->parentWidget(), &panel);
    QVERIFY(frame->isVisible());
    QVERIFY(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(frame->windowFlags().testFlag(Qt::Dialog));
}

QTEST_MAIN(tst_InfoShow)
#include "tst_infoshow.moc"
