// The security look-up: loading off the GUI thread, candidates per typed prefix, the pre-selected single row,
// the views' policies, choosing a row, and the pop-up's rows.

#include "LegacyFakes.h"

#include <SecurityInfoDegelate.h>
#include <SecurityTool.h>
#include <SecurityTools.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStringListModel>
#include <QtTest>

using namespace reusetest;

namespace {

// Value-initialising info zeroes the whole record first, so fields not set here read as zero
// rather than garbage.
TCSecurityInfo security(const QByteArray &code, int market, int type, const QByteArray &name)
{
    TCSecurityInfo info {};
    legacy::setText(info.StockCode, code);
    legacy::setText(info.StockName, name);
    info.MarketCode = market;
    info.SecurityType = type;
    return info;
}

// Counts the look-ups it is asked about; optionally refuses funds.
class CountingTool : public SecurityTool
{
public:
    bool refuseFunds = false;
    mutable int asked = 0;
    bool filter(const TCSecurityInfo &info) const override
    {
        ++asked;
        return !(refuseFunds && info.SecurityType == 3);
    }
};

// Reads the completer's source model, the list the tools put there, not the completer's own
// filtered view of it. The cast is unchecked, so the shared completer's model has to stay a
// QStringListModel.
QStringList offered(SecurityTools &tools)
{
    return static_cast<QStringListModel *>(tools.sharedCompleter()->model())->stringList();
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so no index,
// text or policy flag carries over. The store starts empty; a test calls fill() when it wants
// securities, then waits for isIndexReady().
class tst_ReuseSecurityTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void offersNothingBeforeTheIndex();
    void candidatesByPrefix();
    void sixDigitsPreselectTheOnlyRow();
    void policyRemovesKnownSecuritiesOnly();
    void registeringTwiceConnectsOnce();
    void choosingARowLeavesTheCode();
    void activeSwitch();
    void popupRows_data();
    void popupRows();
    void resourcesComeWithTheLibrary();

private:
    void fill();
    FakeStore *store = nullptr;
    SecurityTools *tools = nullptr;
    QLineEdit *edit = nullptr;
    CountingTool *tool = nullptr;
};

void tst_ReuseSecurityTools::initTestCase()
{
    // The setting is static, so making it once here, before init() builds the first SecurityTools,
    // covers every test.
    SecurityTools::setRetryInterval(10);
}

// Leaves 34 records: 600000 to 600087 in steps of three at positions 0 to 29, then the fund 510300
// at 30, a bond, and two more stocks. 600036 is there twice, from the loop (i = 12) and as the
// last record. Other tests rely on both the positions and the duplicate.
void tst_ReuseSecurityTools::fill()
{
    store->change([&] {
        for (int i = 0; i < 30; ++i)
            store->securities << security(QByteArray::number(600000 + i * 3), 101, 2, "股票");
        store->securities << security("510300", 101, 3, "沪深300ETF") << security("019740", 101, 4, "国债")
                          << security("000001", 102, 2, "平安银行") << security("600036", 101, 2, "招商银行");
    });
}

void tst_ReuseSecurityTools::init()
{
    store = new FakeStore;
    tools = new SecurityTools;
    edit = new QLineEdit;
    tool = new CountingTool;
    tools->setLineEditForSecurityCode(edit, tool);
}

void tst_ReuseSecurityTools::cleanup()
{
    // The tools go first, while the line edit and the policy registered with them still exist.
    delete tools;
    delete edit;
    delete tool;
    delete store;
}

void tst_ReuseSecurityTools::offersNothingBeforeTheIndex()
{
    edit->setText(QStringLiteral("6"));
    QVERIFY(offered(*tools).isEmpty());
    fill();
    // QTRY_VERIFY keeps the event loop running while it waits, so the index can finish loading off
    // this thread; a plain QVERIFY would check once, too early.
    QTRY_VERIFY(tools->isIndexReady());
    // QLineEdit emits textChanged only when the text differs, so "6" has to be cleared before
    // setting it again can start a new look-up.
    edit->setText(QString());
    edit->setText(QStringLiteral("6"));
    // Of the 34 securities 31 start with 6, so a size of 20 shows the cap on the list.
    QCOMPARE(offered(*tools).size(), 20);
}

void tst_ReuseSecurityTools::candidatesByPrefix()
{
    fill();
    QTRY_VERIFY(tools->isIndexReady());
    edit->setText(QStringLiteral("60"));
    const QStringList sixty = offered(*tools);
    QCOMPARE(sixty.size(), 20);
    QCOMPARE(sixty.first(), QStringLiteral("600000.101"));
    QCOMPARE(sixty.at(19), QStringLiteral("600057.101")); // store order
    edit->setText(QStringLiteral("60003"));
    // The loop gives 600030, 600033, 600036 and 600039; the fifth entry is the second 600036
    // record. Duplicates are kept, in store order.
    QCOMPARE(offered(*tools), (QStringList { "600030.101", "600033.101", "600036.101", "600039.101", "600036.101" }));
    edit->setText(QStringLiteral("51"));
    QCOMPARE(offered(*tools), QStringList { "510300.101" });
    edit->setText(QStringLiteral("99"));
    QVERIFY(offered(*tools).isEmpty());
    // Only digits can be typed.
    edit->clear();
    // Key clicks pass through the line edit's input checks, which setText() skips, so only typing
    // can show that the letter and the dot are rejected.
    QTest::keyClicks(edit, QStringLiteral("6a."));
    QCOMPARE(edit->text(), QStringLiteral("6"));
}

void tst_ReuseSecurityTools::sixDigitsPreselectTheOnlyRow()
{
    fill();
    QTRY_VERIFY(tools->isIndexReady());
    // Going from five digits to six mimics typing the last digit of a full code, the step that has
    // to leave row 0 current in the pop-up.
    edit->setText(QStringLiteral("51030"));
    edit->setText(QStringLiteral("510300"));
    QCOMPARE(tools->sharedCompleter()->completionCount(), 1);
    QCOMPARE(tools->sharedCompleter()->popup()->currentIndex().row(), 0);
}

void tst_ReuseSecurityTools::policyRemovesKnownSecuritiesOnly()
{
    fill();
    QTRY_VERIFY(tools->isIndexReady());
    // The fund 510300 has type 3, the one type CountingTool refuses, and it is the only candidate
    // for "51".
    tool->refuseFunds = true;
    edit->setText(QStringLiteral("51"));
    QVERIFY(offered(*tools).isEmpty());
    // Once the store no longer knows the fund, the policy cannot judge it and it stays.
    store->change([&] { store->securities.removeAt(30); });
    // The text must differ from "51" to start another look-up. The candidate still comes from the
    // index, although position 30 of the store, the fund, is gone.
    edit->setText(QStringLiteral("510"));
    QCOMPARE(offered(*tools), QStringList { "510300.101" });
}

void tst_ReuseSecurityTools::registeringTwiceConnectsOnce()
{
    fill();
    QTRY_VERIFY(tools->isIndexReady());
    tools->setLineEditForSecurityCode(edit, tool);
    // Reset just before the edit: "000001" matches a single security, so one connection asks once,
    // while a second one would make the count 2.
    tool->asked = 0;
    edit->setText(QStringLiteral("000001"));
    QCOMPARE(tool->asked, 1);
}

void tst_ReuseSecurityTools::choosingARowLeavesTheCode()
{
    fill();
    QTRY_VERIFY(tools->isIndexReady());
    // The spy has to exist before the text is set, because it records only signals emitted after
    // its construction.
    QSignalSpy chosen(tool, &SecurityTool::securityChanged);
    tool->asked = 0;
    edit->setText(QStringLiteral("600036.101")); // what the completer writes
    QCOMPARE(edit->text(), QStringLiteral("600036"));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("600036.101"));
    QCOMPARE(tool->asked, 0); // writing the code back started no look-up
    // The silence applies only to writing the code back: the next edit by hand must ask the policy
    // again.
    edit->setText(QStringLiteral("60003"));
    QVERIFY(tool->asked > 0);
}

void tst_ReuseSecurityTools::activeSwitch()
{
    fill();
    QTRY_VERIFY(tools->isIndexReady());
    tools->setLineEditForSecurityCodeActive(edit, false);
    // The completer's list was empty before this edit, so an empty list here means the inactive
    // line edit filled nothing in.
    edit->setText(QStringLiteral("51"));
    QVERIFY(offered(*tools).isEmpty());
    tools->setLineEditForSecurityCodeActive(edit, true);
    edit->setText(QStringLiteral("510"));
    QCOMPARE(offered(*tools), QStringList { "510300.101" });
    // This line edit was never registered. Switching it on must not register it, so its "60"
    // leaves the shared list as "510" filled it.
    QLineEdit stranger;
    tools->setLineEditForSecurityCodeActive(&stranger, true);
    stranger.setText(QStringLiteral("60"));
    QCOMPARE(offered(*tools), QStringList { "510300.101" });
}

void tst_ReuseSecurityTools::popupRows_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("tag");
    QTest::newRow("Shanghai stock") << "600036.101" << QStringLiteral("  沪A");
    QTest::newRow("Shenzhen stock") << "000001.102" << QStringLiteral("  深A");
    QTest::newRow("fund") << "510300.101" << QStringLiteral("基金");
    QTest::newRow("bond") << "019740.101" << QStringLiteral("债券");
    // No record has this id. The test starts from a zeroed TCSecurityInfo, and the expected tag is
    // empty.
    QTest::newRow("unknown security") << "123456.101" << QString();
}

void tst_ReuseSecurityTools::popupRows()
{
    QFETCH(QString, id);
    QFETCH(QString, tag);
    fill();
    TCSecurityInfo info {};
    store->GetSecurityInfoByID(id, info);
    QCOMPARE(SecurityInfoDegelate::tagOf(info.SecurityType, info.MarketCode), tag);

    QStringListModel model({ id });
    SecurityInfoDegelate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 30);
    option.state = QStyle::State_Selected;
    QImage image(200, 30, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is filled before anything is painted over it.
    image.fill(Qt::black);
    {
        // The inner scope ends the painter before the pixels are read. Pixel (199, 1) lies in the
        // last column of the 200 wide row, so the selection colour has to reach the right edge.
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    QCOMPARE(QColor(image.pixel(199, 1)), QColor(QStringLiteral("#4C4C8E")));
    QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), QSize(200, 30));
}

void tst_ReuseSecurityTools::resourcesComeWithTheLibrary()
{
    const QImage spinner(QStringLiteral(":/new/prefix1/images/busy3.png"));
    // An image that fails to load is null and has size 0 x 0, so each size check also proves that
    // the resource exists and decodes.
    QCOMPARE(spinner.size(), QSize(1181, 1181));
    QVERIFY(spinner.hasAlphaChannel());
    QCOMPARE(QImage(QStringLiteral(":/new/prefix1/images/busy.png")).size(), QSize(40, 40));
    QCOMPARE(QImage(QStringLiteral(":/new/prefix1/images/busy2.png")).size(), QSize(2000, 2000));
    for (const char *name : { "up_arrow.png", "down_arrow.png" })
        QVERIFY(!QImage(QStringLiteral(":/new/prefix1/images/") + QLatin1String(name)).isNull());
    for (const char *name : { "entrustDetailWidget", "dealDetailWidget", "positionDetailWidget", "quotesCommon_blue" })
        QVERIFY(QFile::exists(QStringLiteral(":/new/prefix1/qss/") + QLatin1String(name) + QStringLiteral(".qss")));
}

// QTEST_MAIN creates a QApplication, which the line edits and the completer's pop-up need as
// widgets.
QTEST_MAIN(tst_ReuseSecurityTools)
#include "tst_reusesecuritytools.moc"
