// The basket manager and its tree delegate: the new-name generator, the rename checks, the open basket kept by
// name and id, and nothing saved or deleted while the open basket's rows are still on their way.

#include "AlgodeskFixture.h"

#include <AlgodeskSignalCenter.h>
#include <GuiTestKit.h>
#include <HVMessageBox.h>
#include <basket/AlgoDataManagementThread.h>
#include <basket/BasketInfoDelegate.h>
#include <basket/PortfolioManagement.h>
#include <basket/SubjectDetailsModel.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using algodesk::BasketInfoDelegate;
using algodesk::PortfolioManagement;
using algodesk::SubjectInfo;

using guitest::answerNextBox;

namespace {

// The empty braces zero the fields that the tests leave alone. The name goes in as UTF-8, so a
// Chinese character takes three bytes of the field.
TSPortfolioInfoField basket(const QByteArray &id, const QString &name)
{
    TSPortfolioInfoField b {};
    adtest::setText(b.PortfolioId, id);
    adtest::setText(b.portfolioName, name.toUtf8());
    return b;
}

// One row of a basket. qstrncpy cuts a value that is too long and still ends it with a zero;
// extraInfo carries the id of the basket that the row belongs to.
SubjectInfo subject(const char *code, int market, int qty, const QByteArray &basketId)
{
    SubjectInfo s;
    qstrncpy(s.securityCode, code, sizeof s.securityCode);
    qstrncpy(s.extraInfo, basketId.constData(), sizeof s.extraInfo);
    s.market = market;
    s.basketQuantity = qty;
    s.weight = 1;
    s.checked = false;
    return s;
}

} // namespace

// No worker or gateway runs here: the tests play their part. They hand the manager its list
// through slotBasketTreeChanged and its rows through slotBasketDetails, and spies on
// AlgodeskSignalCenter catch the reads and saves it asks for. The list has to come before
// openABasket, which is given only a name. A message box is answered by answerNextBox, which is
// set up before the call that opens the box.
class tst_AlgodeskBasketManager : public QObject
{
    Q_OBJECT

    // 21 characters, 63 bytes in UTF-8: more than the display field shows, all the gateway keeps.
    QString m_longName = QStringLiteral("一个名字很长超过二十个字符的篮子用于检验保存时的组合编号").left(21);

private slots:
    void initTestCase();
    void newBasketName_data();
    void newBasketName();
    void renameChecks_data();
    void renameChecks();
    void renameEditorCharacters();
    void nothingSavedWhileTheRowsAreOnTheirWay();
    void openBasketKeptByNameAndId();
};

void tst_AlgodeskBasketManager::initTestCase()
{
    adtest::addSecurities();
    algodesk::AlgoDataManagementThread::GetInstance(); // registers the row types
}

void tst_AlgodeskBasketManager::newBasketName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("proposed");
    // "蓝筹" lacks the "新建组合" prefix and does not count, so the highest number is 0 and the proposal
    // is 0 + 1.
    QTest::newRow("none yet") << QStringList { "蓝筹" } << "新建组合1";
    // The gap at 2 is not filled: the highest number is 3, so the proposal is 3 + 1 = 4.
    QTest::newRow("one above the highest") << QStringList { "新建组合1", "新建组合3", "蓝筹" } << "新建组合4";
    QTest::newRow("a tail that is no number counts as 0") << QStringList { "新建组合abc" } << "新建组合1";
}

void tst_AlgodeskBasketManager::newBasketName()
{
    QFETCH(QStringList, names);
    QFETCH(QString, proposed);
    QCOMPARE(PortfolioManagement::newBasketName(names), proposed);
}

void tst_AlgodeskBasketManager::renameChecks_data()
{
    QTest::addColumn<QString>("name");
    // What refusal() returns: an empty string for a name that may be used, "=" for a name that has
    // not changed, and otherwise the message for the user.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty") << ""
                           << "组合名字不能为空";
    QTest::newRow("another basket's name") << "乙"
                                           << "组合名字不能重复";
    QTest::newRow("its own name") << "甲"
                                  << "=";
    // The tree holds "ABC", so the search for a duplicate must be case-sensitive.
    QTest::newRow("differs in case only") << "abc"
                                          << "";
    // The character takes three bytes in UTF-8: 21 * 3 = 63, just within the limit. The limit
    // counts bytes, so the next row fails with only 22 characters.
    QTest::newRow("63 bytes fit") << QString(21, QChar(0x7EC4)) << "";
    QTest::newRow("64 bytes do not") << QString(21, QChar(0x7EC4)) + "a"
                                     << "组合名字过长，最多63字节";
}

void tst_AlgodeskBasketManager::renameChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QStandardItemModel model;
    auto *root = new QStandardItem(QStringLiteral("我的组合"));
    model.appendRow(root);
    for (const char *n : { "甲", "乙", "ABC" })
        root->appendRow(new QStandardItem(QString::fromUtf8(n)));
    // The index is that of "甲", the basket being renamed. It lets the check tell the basket's own
    // name from the name of another row.
    QCOMPARE(BasketInfoDelegate::refusal(name, root->child(0)->index()), refusal);
}

void tst_AlgodeskBasketManager::renameEditorCharacters()
{
    QStandardItemModel model;
    auto *root = new QStandardItem(QStringLiteral("我的组合"));
    model.appendRow(root);
    root->appendRow(new QStandardItem(QStringLiteral("甲")));
    BasketInfoDelegate delegate;
    QWidget parent;
    QVERIFY(!delegate.createEditor(&parent, QStyleOptionViewItem(), root->index())); // the root is not renamed
    auto *edit
        = qobject_cast<QLineEdit *>(delegate.createEditor(&parent, QStyleOptionViewItem(), root->child(0)->index()));
    QVERIFY(edit);
    // validate() takes the text and the position by non-const reference. That is why a variable is
    // passed here and the loops copy their strings.
    int pos = 0;
    for (QString bad : { QStringLiteral("a b"), QStringLiteral("a,b"), QStringLiteral("a.b"), QStringLiteral("a-b"),
             QString(101, QLatin1Char('x')) })
        QCOMPARE(edit->validator()->validate(bad, pos), QValidator::Invalid);
    // The full-width comma is allowed although the ASCII one is not. The validator counts
    // characters, up to 100; the limit of 63 bytes is left to refusal(), so a text that is
    // acceptable here can still be refused there.
    for (QString good : { QStringLiteral("组合，一"), QStringLiteral("Basket_2"), QString(100, QLatin1Char('x')) })
        QCOMPARE(edit->validator()->validate(good, pos), QValidator::Acceptable);
    QSignalSpy renamed(&delegate, &BasketInfoDelegate::signalChangeBasketName);
    delegate.setModelData(edit, &model, root->child(0)->index()); // the old name: nothing
    QCOMPARE(renamed.count(), 0);
    edit->setText(QStringLiteral("丙"));
    delegate.setModelData(edit, &model, root->child(0)->index());
    QCOMPARE(renamed.count(), 1);
    // The tree item takes the new name at once, with nobody answering the signal.
    QCOMPARE(root->child(0)->text(), QStringLiteral("丙"));
}

// Pressing "删除" or "保存" while the opened basket's rows are still loading saved an empty table over it.
void tst_AlgodeskBasketManager::nothingSavedWhileTheRowsAreOnTheirWay()
{
    PortfolioManagement manager;
    manager.show();
    QSignalSpy saves(algodesk::AlgodeskSignalCenter::GetInstance(),
        &algodesk::AlgodeskSignalCenter::signalsendupdatePortfolioDetailReq);
    QSignalSpy reads(
        algodesk::AlgodeskSignalCenter::GetInstance(), &algodesk::AlgodeskSignalCenter::sigQueryPortfolioDetails);
    // This list ties names to ids. openABasket gets the name "甲" alone, and the id 1001 in the
    // read below can only come from here.
    manager.slotBasketTreeChanged(
        QVariant::fromValue(QList<TSPortfolioInfoField> { basket("1001", "甲"), basket("1002", "乙") }));
    manager.openABasket(QStringLiteral("甲"), QModelIndex());
    QCOMPARE(reads.count(), 1);
    QCOMPARE(reads.at(0), QVariantList({ "1001", 0 }));
    QVERIFY(manager.rowsPending());
    // The buttons are found by object name. After a rename in the form findChild gives null, and
    // the isEnabled() calls below would crash.
    auto *save = manager.findChild<QPushButton *>(QStringLiteral("pushButton_save_PM"));
    auto *deleteRows = manager.findChild<QPushButton *>(QStringLiteral("pushButton_delete_subject_PM"));
    QVERIFY(!save->isEnabled());
    QVERIFY(!deleteRows->isEnabled());
    // The slots are called directly because a disabled button passes no click on. The guard has to
    // hold in the slots too, not just in the look of the buttons.
    manager.changeBasketEditState();
    manager.on_pushBtn_delete_subject();
    manager.on_pushBtn_save();
    QCOMPARE(saves.count(), 0);

    manager.slotBasketDetails(QVariant::fromValue(
        QList<SubjectInfo> { subject("600000", 101, 100, "1001"), subject("000001", 102, 200, "1001") }));
    QVERIFY(!manager.rowsPending());
    QVERIFY(save->isEnabled());
    QVERIFY(deleteRows->isEnabled());
    // Checks the first row, 600000, so the deletion has to leave 000001 alone.
    manager.detailModel()->setData(
        manager.detailModel()->index(0, 0), true, algodesk::SubjectDetailsModel::CheckedRole);
    QString text;
    answerNextBox(3, &text);
    manager.on_pushBtn_delete_subject();
    QCOMPARE(text, QStringLiteral("是否删除选中标的？"));
    QCOMPARE(saves.count(), 1);
    // A deletion is saved at once, and the save carries the whole remaining table rather than the
    // removed row: of two rows one is left.
    const auto sent = saves.at(0).at(0).value<QList<SubjectInfo>>();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(QString::fromUtf8(sent.at(0).securityCode), QStringLiteral("000001"));
    QCOMPARE(saves.at(0).at(1).toString(), QStringLiteral("1001"));

    // Rows that cannot be read leave no basket open.
    answerNextBox(2, &text); // the deleted rows' save has not been answered: go on without saving again
    manager.openABasket(QStringLiteral("乙"), QModelIndex());
    QCOMPARE(text, QStringLiteral("是否保存当前打开的组合？"));
    QVERIFY(manager.rowsPending());
    // The worker gives this hint when the rows of a basket cannot be read. The wait has to end on
    // a failure as well as on an answer.
    emit algodesk::AlgodeskSignalCenter::GetInstance()->showHint_management(7);
    QVERIFY(!manager.basketOpened());
    QVERIFY(!manager.rowsPending());
}

// The display field shows 20 characters; the save uses the id kept for the opened basket.
void tst_AlgodeskBasketManager::openBasketKeptByNameAndId()
{
    PortfolioManagement manager;
    QSignalSpy saves(algodesk::AlgodeskSignalCenter::GetInstance(),
        &algodesk::AlgodeskSignalCenter::signalsendupdatePortfolioDetailReq);
    manager.slotBasketTreeChanged(QVariant::fromValue(QList<TSPortfolioInfoField> { basket("2001", m_longName) }));
    manager.openABasket(m_longName, QModelIndex());
    manager.slotBasketDetails(QVariant::fromValue(QList<SubjectInfo> { subject("600000", 101, 100, "2001") }));
    // The full 21 characters are kept, though the field below shows at most 20. A name taken back
    // from the field would match no basket in the list.
    QCOMPARE(manager.currentBasketName(), m_longName);
    QCOMPARE(manager.currentBasketId(), QStringLiteral("2001"));
    QVERIFY(manager.findChild<QLineEdit *>(QStringLiteral("lineEdit_basketname_PM"))->text().size() <= 20);
    manager.changeBasketEditState();
    answerNextBox(3, nullptr);
    manager.on_pushBtn_save();
    QCOMPARE(saves.count(), 1);
    QCOMPARE(saves.at(0).at(1).toString(), QStringLiteral("2001"));

    // An export writes the checked rows as they stand now.
    QTemporaryDir dir;
    manager.detailModel()->setCheckAll(true);
    // Changes the quantity from the 100 that was loaded to 900. The exported line must then end in
    // market 101, quantity 900 and weight 1.
    manager.detailModel()->setData(manager.detailModel()->index(0, 5), 900, Qt::EditRole);
    answerNextBox(1, nullptr);
    QVERIFY(manager.exportTo(dir.filePath("out.csv")));
    QFile out(dir.filePath("out.csv"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The file is read without the Text flag, so these are its last bytes: no line end follows the
    // last row.
    QVERIFY(out.readAll().endsWith(",101,900,1"));
}

// The moc output has to be included after the class, because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(tst_AlgodeskBasketManager)
#include "tst_algodeskbasketmanager.moc"
