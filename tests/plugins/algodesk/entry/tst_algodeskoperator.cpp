// The basket rows editor of the algo desk: instance-file loading, the hand-added security, deleting, exclusions,
// basket details and the order items of the checked rows, over the real store with its message boxes answered as
// a user would.

#include "AlgodeskFixture.h"

#include <AlgodeskSignalCenter.h>
#include <CommonInfo.h>
#include <GuiTestKit.h>
#include <HVCommonDialog.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <SecurityTool.h>
#include <entry/InstanceTradeOperatorWidget.h>
#include <entry/OperatorDetailModel.h>

#include <QCheckBox>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>

using algodesk::BasketEntrustItem;
using algodesk::InstanceFileReport;
using algodesk::InstanceTradeOperatorWidget;
using algodesk::OperatorDetailModel;
using algodesk::SubjectInfoTrade;

using guitest::answerNextBox;
using guitest::onNextModal;

namespace {

// Turns the row's securityCode field, read as UTF-8, into a QString, so that QCOMPARE compares
// text and prints both sides when they differ.
QString code(const SubjectInfoTrade &row)
{
    return QString::fromUtf8(row.securityCode);
}

} // namespace

// The page is rebuilt around each test and each data row, but the store behind it is shared by the
// whole process. Accounts, securities and quotes set in initTestCase() stay for the full run, so a
// test that changes one of those quotes has to put the old values back before it ends, as the
// tests on 601398 and 600036 do.
class tst_AlgodeskOperator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owned here from init() to cleanup(). page() and model() dereference it unchecked, so they
    // may be called only between those two.
    std::unique_ptr<InstanceTradeOperatorWidget> m_page;
    InstanceTradeOperatorWidget &page() { return *m_page; }
    OperatorDetailModel &model() { return *m_page->model(); }
    // Returns the full path of the written file, or an empty string when it could not be opened.
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Gives the page its rows directly through its details slot, without choosing a basket first.
    void loadBasket(const QList<SubjectInfoTrade> &rows);

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loader_data();
    void loader();
    void loaderRowFields();
    void loadSummaryShownAndUnreadableFileEmpty();
    void handAdd();
    void handAddRefusals_data();
    void handAddRefusals();
    void deleteAsksFirst();
    void basketDetailsResetExclusionsAndFollowPercentage();
    void headerFollowsRows();
    void entrustItemsCreditQuestion();
    void entrustItemsRefusals();
    void quotesFromTheBusThreadReachTheRows();
};

// WriteOnly truncates, so loader() can reuse the name load.csv for each data row. The QFile closes
// and flushes on return, before the caller hands the path to the page.
QString tst_AlgodeskOperator::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return file.fileName();
}

// The slot takes the keys and the rows as two parallel lists. Both are built from the same loop
// order, so key n belongs to row n.
void tst_AlgodeskOperator::loadBasket(const QList<SubjectInfoTrade> &rows)
{
    QStringList keys;
    for (const SubjectInfoTrade &row : rows)
        keys << row.key();
    page().slotPortfolioDetailsChanged(keys, QVariant::fromValue(rows));
}

void tst_AlgodeskOperator::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The type is registered by name so that it can travel in a QVariant or in a queued signal
    // argument.
    qRegisterMetaType<SubjectInfoTrade>("SubjectInfoTrade");
    // Fills the dictionary of side codes, which is empty until then.
    algodesk::CommonInfo::GetInstance()->init();
    adtest::addSecurities();
    // The numbers after the key are the security type, last price, previous close, limit-up price
    // and limit-down price. loaderRowFields() reads 12.0, 12.1 and 13.31 of 000001 back from its
    // row.
    adtest::putQuote(QStringLiteral("600000.101"), 2, 10.5, 10.0, 11.0, 9.0);
    adtest::putQuote(QStringLiteral("000001.102"), 2, 12.0, 12.1, 13.31, 10.89);
    adtest::putQuote(QStringLiteral("600036.101"), 2, 35.0, 34.0, 37.4, 30.6);
    adtest::putQuote(QStringLiteral("600519.101"), 2, 1500.0, 1490.0, 1639.0, 1341.0);
    adtest::putQuote(QStringLiteral("601398.101"), 2, 5.0, 5.0, 5.5, 4.5);
    adtest::putQuote(QStringLiteral("510300.101"), 3, 4.0, 4.0, 4.4, 3.6);
    // The braces zero the whole struct first, so the fields not set here hold zeros. The two
    // accounts differ in AssetProp, which decides whether getEntrustItems() asks about collateral.
    TSFundAccountField spot {};
    adtest::setText(spot.FundAccount, "S001");
    adtest::setText(spot.AssetProp, "0");
    TSFundAccountField credit {};
    adtest::setText(credit.FundAccount, "C001");
    adtest::setText(credit.AssetProp, "7");
    VexBusinessData::GetInstance()->AddFundAccounts({ spot, credit });
    // 600000 in market 101 is the one security entered as collateral. entrustItemsCreditQuestion()
    // counts on this: the other four of its five rows must come up in the question.
    TSSubjectInfoField collateral {};
    collateral.marketCode = TSMarketCodeEnum(101);
    adtest::setText(collateral.securityCode, "600000");
    VexBusinessData::GetInstance()->AddSubjectInfo({ collateral });
}

// The algorithm and the side are set before a test loads rows, because rows take both from the
// page. Tests that expect TWAP or side 1 without setting them rely on these two lines.
void tst_AlgodeskOperator::init()
{
    m_page = std::make_unique<InstanceTradeOperatorWidget>();
    page().on_xuanzesuanfa_indexChanged(QStringLiteral("TWAP"));
    page().slotWeituofangxiangChanged(1);
    page().show();
}

// QtTest calls this after a failed test as well, so neither rows nor check states pass from one
// test or data row to the next.
void tst_AlgodeskOperator::cleanup()
{
    m_page.reset();
}

void tst_AlgodeskOperator::loader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("errorLines");
    QTest::addColumn<QString>("duplicateLines");

    const QByteArray header = "证券代码,市场,数量,方向,限价\n";
    // Code 1 becomes 000001, and a price left empty after its comma is accepted as no limit price,
    // which loaderRowFields() reads as 0.
    QTest::newRow("short code padded to six digits, empty price") << header + "1,102,100,1,\n"
                                                                  << QStringList { "000001.102" } << "0"
                                                                  << "0";
    // The Chinese header has other bytes in GBK than in UTF-8, while digits and commas are the
    // same in both. The entry must load whatever encoding the header came in.
    QTest::newRow("GBK file") << QTextCodec::codecForName("GBK")->fromUnicode(
        QStringLiteral("证券代码,市场,数量,方向,限价\n600000,101,200,2,10.5\n"))
                              << QStringList { "600000.101" } << "0"
                              << "0";
    // The last entry has an empty price right before its carriage return. A return left on the
    // line would make that price non-empty text and turn a good entry into an error.
    QTest::newRow("byte-order mark and CRLF") << "\xEF\xBB\xBF" + header + "600000,101,200,2,10.5\r\n1,102,100,1,\r\n"
                                              << QStringList { "600000.101", "000001.102" } << "0"
                                              << "0";
    // The first line is taken as the header and is not reported as a bad entry.
    QTest::newRow("only the header") << header << QStringList() << "0"
                                     << "0";
    QTest::newRow("blank lines are counted nowhere") << header + "\n600000,101,100,1,\n\n"
                                                     << QStringList { "600000.101" } << "0"
                                                     << "0";
    QTest::newRow("unknown security") << header + "999999,101,100,1,\n600000,101,100,1,\n"
                                      << QStringList { "600000.101" } << "2"
                                      << "0";
    QTest::newRow("dot in the quantity") << header + "600000,101,100.5,1,10\n"
                                         << QStringList() << "2"
                                         << "0";
    QTest::newRow("negative quantity") << header + "600000,101,-100,1,10\n"
                                       << QStringList() << "2"
                                       << "0";
    // 4294967396 is 2^32 + 100. Cut to 32 bits it would become a plausible 100, so the range has
    // to be checked before the number is narrowed.
    QTest::newRow("quantity past 32 bits") << header + "600000,101,4294967396,1,\n"
                                           << QStringList() << "2"
                                           << "0";
    // Side 3 is a number but has no entry in the side dictionary. A side must be a known code as
    // well as numeric.
    QTest::newRow("side 3") << header + "600000,101,100,3,10\n"
                            << QStringList() << "2"
                            << "0";
    QTest::newRow("side not a number") << header + "600000,101,100,x,10\n"
                                       << QStringList() << "2"
                                       << "0";
    // A lone dash is not the same as an empty price: the empty one loads, this one is an error.
    QTest::newRow("dash price") << header + "600000,101,100,1,-\n"
                                << QStringList() << "2"
                                << "0";
    QTest::newRow("letter O in the price") << header + "600000,101,100,1,1O.5\n"
                                           << QStringList() << "2"
                                           << "0";
    QTest::newRow("empty quantity") << header + "600000,101,,1,\n"
                                    << QStringList() << "2"
                                    << "0";
    QTest::newRow("short line") << header + "600000,101,100\n600036,101,100,1\n"
                                << QStringList() << "2,3"
                                << "0";
    QTest::newRow("no separator") << header + "600000\n"
                                  << QStringList() << "2"
                                  << "0";
    QTest::newRow("duplicate keeps the first")
        << header + "600000,101,100,1,\n000001,102,100,2,\n600000,101,300,2,\n600000,101,400,1,\n"
        << QStringList { "600000.101", "000001.102" } << "0"
        << "4,5";
    QTest::newRow("errors and duplicates together")
        << header + "600000,101,100,1,\n600000,101,1.5,1,\n600000,101,100,1,\n601398,101,100,16,\n"
        << QStringList { "600000.101", "601398.101" } << "3"
        << "4";
}

void tst_AlgodeskOperator::loader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, keys);
    QFETCH(QString, errorLines);
    QFETCH(QString, duplicateLines);

    loadBasket({ adtest::row("600519", 101, 100) }); // a file load replaces whatever was there
    // The report carries the bare file name without its folder, since that name goes into the
    // summary shown to the user.
    const InstanceFileReport report = page().loadInstanceFile(writeFile(QStringLiteral("load.csv"), bytes));
    QCOMPARE(report.fileName, QStringLiteral("load.csv"));
    // The keys are read by row number rather than looked up with record(), so a wrong order fails
    // too.
    QStringList loaded;
    for (int r = 0; r < model().rowCount(); ++r)
        loaded << model().index(r, 0).data(OperatorDetailModel::KeyRole).toString();
    QCOMPARE(loaded, keys);
    QCOMPARE(report.taken, keys.size());
    QCOMPARE(report.errorLines, errorLines);
    // The expected count is derived from the text: "0" gives 0, and "2,3" splits into two parts
    // and gives 2. A count that disagrees with its own list therefore fails.
    QCOMPARE(report.errors, errorLines == "0" ? 0 : errorLines.split(',').size());
    QCOMPARE(report.duplicateLines, duplicateLines);
    QCOMPARE(report.duplicates, duplicateLines == "0" ? 0 : duplicateLines.split(',').size());
    // Rows from a file start out checked.
    QCOMPARE(model().checkedCountValue(), keys.size());
}

void tst_AlgodeskOperator::loaderRowFields()
{
    // Replaces the TWAP set in init(), so the algoId checked below can only come from the choice
    // on the page at the time of loading.
    page().on_xuanzesuanfa_indexChanged(QStringLiteral("VWAP"));
    // The header here is just "h", so its wording does not matter. The last entry has a price of
    // .5, which must read as 0.5 without a leading zero.
    page().loadInstanceFile(
        writeFile(QStringLiteral("fields.csv"), "h\n1,102,100,1,\n600000,101,2300,14,10.25\n510300,101,500,2,.5\n"));
    QCOMPARE(model().rowCount(), 3);
    const SubjectInfoTrade a = model().record(QStringLiteral("000001.102"));
    QCOMPARE(code(a), QStringLiteral("000001"));
    QCOMPARE(QString::fromUtf8(a.securityName), QStringLiteral("平安银行"));
    QCOMPARE(a.market, 102);
    QCOMPARE(a.orderQuantity, uint64_t(100));
    QCOMPARE(a.side, 1);
    QCOMPARE(a.limitPrice, 0.0);
    QCOMPARE(QString::fromUtf8(a.algoId), QStringLiteral("VWAP"));
    // The file holds no market prices. These come from the quotes already in the store when the
    // rows are built.
    QCOMPARE(a.lastPrice, 12.0);
    QCOMPARE(a.preClosePrice, 12.1);
    QCOMPARE(a.entryUpperLimitPrice, 13.31);
    QVERIFY(a.checked);
    // The weight checked below is 2300 × 10.5 = 24150, using the last price. With the limit price
    // of 10.25 it would be 23575.
    const SubjectInfoTrade b = model().record(QStringLiteral("600000.101"));
    QCOMPARE(b.side, 14);
    QCOMPARE(b.limitPrice, 10.25);
    // The weights follow the quantities just loaded.
    QCOMPARE(b.weight, 2300 * 10.5 > 0 ? int(2300 * 10.5) : 0);
    QCOMPARE(model().record(QStringLiteral("510300.101")).limitPrice, 0.5);
}

void tst_AlgodeskOperator::loadSummaryShownAndUnreadableFileEmpty()
{
    QString text;
    // The answer is set up before the call, because the box is modal and the slot does not come
    // back until it is answered.
    answerNextBox(1, &text);
    page().slotLoadCsvFile(
        writeFile(QStringLiteral("sum.csv"), "h\n600000,101,100,1,\n600000,101,100,3,\n600000,101,100,1,\n"));
    QCOMPARE(text,
        QStringLiteral("文件 sum.csv中，待导入证券条目3条，此次正确导入1条。另有错误条目1条(分别在3行)，"
                       "重复条目1条(分别在4行)。"));

    answerNextBox(1, &text);
    // A file that cannot be read still brings the summary, with zeros throughout, and still
    // replaces the table: the row of the load before it is gone afterwards.
    page().slotLoadCsvFile(m_dir.filePath(QStringLiteral("missing.csv")));
    QCOMPARE(text,
        QStringLiteral("文件 missing.csv中，待导入证券条目0条，此次正确导入0条。另有错误条目0条(分别在0行)，"
                       "重复条目0条(分别在0行)。"));
    QCOMPARE(model().rowCount(), 0);
}

void tst_AlgodeskOperator::handAdd()
{
    // Without a fund account the add button shows a message instead of the dialog, so the account
    // has to come first.
    page().on_zijinzhanghao_indexChanged(QStringLiteral("S001"));
    // Differs from the side set in init(), so the row's side is seen to follow the page.
    page().slotWeituofangxiangChanged(2);
    // Set up before the button slot is called. It runs while the dialog is open, plays the user
    // and ends by confirming.
    onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<HVCommonDialog *>(modal);
        QVERIFY(dialog);
        auto *price = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_price"));
        auto *validator = qobject_cast<const QDoubleValidator *>(price->validator());
        // validate() takes its text and position by non-const reference, so both need named
        // variables. Invalid means the line edit refuses the keystroke, while Intermediate would
        // let it in.
        QString negative = QStringLiteral("-1");
        int pos = 0;
        QCOMPARE(validator->validate(negative, pos), QValidator::Invalid);
        QString letters = QStringLiteral("1x");
        auto *quantity = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_quantity"));
        QCOMPARE(quantity->validator()->validate(letters, pos), QValidator::Invalid);
        // The price goes in before the security is picked, so that the check further down can tell
        // whether filling in the name and market wipes it.
        price->setText(QStringLiteral("10.23"));
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_code"))->setText(QStringLiteral("600000"));
        // Emitted by hand in place of a pick in the search tool. The name and the market text are
        // looked up from this key.
        emit dialog->findChild<SecurityTool *>()->securityChanged(QStringLiteral("600000.101"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_name"))->text(), QStringLiteral("浦发银行"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_market"))->text(), QStringLiteral("上海"));
        QCOMPARE(price->text(), QStringLiteral("10.23"));
        quantity->setText(QStringLiteral("300"));
        dialog->findChild<QPushButton *>(QStringLiteral("btnCommon1"))->click();
    });
    page().on_pushButton_zengjia_clicked();
    QCOMPARE(model().rowCount(), 1);
    const SubjectInfoTrade row = model().record(QStringLiteral("600000.101"));
    QCOMPARE(row.orderQuantity, uint64_t(300));
    // Exactly the price typed, not its single-precision neighbour 10.229999542.
    QCOMPARE(row.limitPrice, 10.23);
    // Neither the side nor the algorithm is entered in the dialog; the new row takes both from the
    // page.
    QCOMPARE(row.side, 2);
    QCOMPARE(QString::fromUtf8(row.algoId), QStringLiteral("TWAP"));
    QCOMPARE(QString::fromUtf8(row.securityName), QStringLiteral("浦发银行"));
}

void tst_AlgodeskOperator::handAddRefusals_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    // The code and quantity stay empty because handAddRefusals() never reaches a dialog with this
    // row.
    QTest::newRow("no fund account opens no dialog")
        << QString() << QString() << QString() << QStringLiteral("请先选择资金账号!");
    QTest::newRow("unknown security") << "S001"
                                      << "999999"
                                      << "100" << QStringLiteral("证券输入有误！");
    // Again 2^32 + 100. The limit named in the message is the largest signed 32-bit number, and
    // the quantity is quoted as typed, not as its low 32 bits.
    QTest::newRow("quantity past 32 bits") << "S001"
                                           << "600000"
                                           << "4294967396" << QStringLiteral("委托数量4294967396超出上限2147483647！");
    QTest::newRow("already in the table") << "S001"
                                          << "600519"
                                          << "100" << QStringLiteral("当前组合中已包含该标的！");
}

void tst_AlgodeskOperator::handAddRefusals()
{
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    // This row is what the "already in the table" case collides with. It also makes the final
    // count 1, so a refusal that added or dropped a row would show.
    loadBasket({ adtest::row("600519", 101, 100) });
    page().on_zijinzhanghao_indexChanged(account);
    QString text;
    // Without an account the message box is the first modal window, so it is answered directly.
    // Otherwise the dialog comes first and the box opens on top of it.
    if (account.isEmpty()) {
        answerNextBox(1, &text);
    } else {
        onNextModal([code, quantity, &text](QWidget *modal) {
            auto *dialog = qobject_cast<HVCommonDialog *>(modal);
            QVERIFY(dialog);
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_code"))->setText(code);
            emit dialog->findChild<SecurityTool *>()->securityChanged(code + QStringLiteral(".101"));
            // setText() is not held back by the validator, so a quantity that could not be typed
            // still reaches the check made on confirming.
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_quantity"))->setText(quantity);
            // Set up inside the callback, just before the click, so that the answer goes to the
            // message box and not to the dialog already open. The text is captured by reference,
            // which holds because the callback runs while the button slot is still active.
            answerNextBox(1, &text);
            dialog->findChild<QPushButton *>(QStringLiteral("btnCommon1"))->click();
        });
    }
    page().on_pushButton_zengjia_clicked();
    QCOMPARE(text, message);
    QCOMPARE(model().rowCount(), 1);
}

void tst_AlgodeskOperator::deleteAsksFirst()
{
    QString text;
    page().model()->clearRows();
    answerNextBox(1, &text);
    page().on_pushButton_shanchu_clicked();
    QCOMPARE(text, QStringLiteral("未勾选标的，无法删除！"));

    loadBasket({ adtest::row("600000", 101, 100), adtest::row("600036", 101, 200) });
    // Leaves 600000 as the single checked row, the one to be deleted.
    model().setData(model().index(1, 0), false, OperatorDetailModel::CheckedRole);
    // In this question answer 2 keeps the rows and answer 3 below deletes them. The numbers mean
    // something else in the credit question, where 1 goes ahead.
    answerNextBox(2, &text);
    page().on_pushButton_shanchu_clicked();
    QCOMPARE(text, QStringLiteral("当前勾选的数据将被删除，请选择?"));
    QCOMPARE(model().rowCount(), 2);

    answerNextBox(3, nullptr);
    page().on_pushButton_shanchu_clicked();
    QCOMPARE(model().rowCount(), 1);
    QCOMPARE(model().index(0, 0).data(OperatorDetailModel::KeyRole).toString(), QStringLiteral("600036.101"));
}

void tst_AlgodeskOperator::basketDetailsResetExclusionsAndFollowPercentage()
{
    // 601398 stands at its limit-down price.
    adtest::putQuote(QStringLiteral("601398.101"), 2, 4.5, 5.0, 5.5, 4.5);
    loadBasket({ adtest::row("600000", 101, 50000), adtest::row("601398", 101, 1000) });
    auto *down = page().findChild<QCheckBox *>(QStringLiteral("checkBox_tichudieting"));
    // A real click toggles the box and sends its signals, as a user would. The last price of
    // 601398 equals its limit-down price of 4.5, so that row leaves the table.
    QTest::mouseClick(down, Qt::LeftButton);
    QVERIFY(down->isChecked());
    QCOMPARE(model().rowCount(), 1);

    // New basket details clear the exclusion along with the rows, so the same two rows are both
    // visible again.
    loadBasket({ adtest::row("600000", 101, 50000), adtest::row("601398", 101, 1000) });
    QVERIFY(!down->isChecked());
    QCOMPARE(model().rowCount(), 2);

    QSignalSpy totals(&page(), &InstanceTradeOperatorWidget::signalTotalAmount);
    // Mode 0 reads the text as a percentage of the basket quantity. 29% of 50000 is 14500; 29% of
    // 1000 is 290, cut to 200 because a buy goes in whole lots of 100.
    page().on_shuliang_Or_jineTextChanged(QStringLiteral("29"), 0);
    QCOMPARE(model().record(QStringLiteral("600000.101")).orderQuantity, uint64_t(14500));
    QCOMPARE(model().record(QStringLiteral("601398.101")).orderQuantity, uint64_t(200));
    QVERIFY(!totals.isEmpty());
    // The last signal counts, since one change may announce several totals. Expected is 152250 +
    // 900 = 153150.
    QCOMPARE(totals.last().at(0).toDouble(), 14500 * 10.5 + 200 * 4.5);

    // A basket choice empties the table at once.
    page().on_xuanzezuhe_indexChanged(QStringLiteral("篮子二"));
    QCOMPARE(model().rowCount(), 0);
    // Puts back the quote from initTestCase(). Later tests load 601398 too and expect it off its
    // limit and priced at 5.0.
    adtest::putQuote(QStringLiteral("601398.101"), 2, 5.0, 5.0, 5.5, 4.5);
}

void tst_AlgodeskOperator::headerFollowsRows()
{
    HVHorizontalHeaderView *header = page().header();
    // The header stands at checked even over an empty table. The states are numbered as in
    // Qt::CheckState: 0 unchecked, 1 partial, 2 checked.
    QCOMPARE(header->checkState(), 2);
    loadBasket({ adtest::row("600000", 101, 100), adtest::row("600036", 101, 200) });
    QCOMPARE(header->checkState(), 2);
    model().setData(model().index(0, 0), false, OperatorDetailModel::CheckedRole);
    QCOMPARE(header->checkState(), 1);
    // Imitates a click on the header: it is given state 0 and its signal is then emitted by hand,
    // which is how the rows learn of it.
    header->slotGlobalCheckstateChanged(0);
    emit header->globalCheckstateChanged(0);
    QCOMPARE(model().checkedRows().size(), 0);
}

void tst_AlgodeskOperator::entrustItemsCreditQuestion()
{
    page().on_zijinzhanghao_indexChanged(QStringLiteral("C001"));
    loadBasket({ adtest::row("600000", 101, 100), adtest::row("000001", 102, 100), adtest::row("600036", 101, 100),
        adtest::row("600519", 101, 100), adtest::row("601398", 101, 100) });
    // Gives the rows their order quantities: 100% of 100 is one whole lot each.
    page().on_shuliang_Or_jineTextChanged(QStringLiteral("100"), 0);

    QList<BasketEntrustItem> items;
    QString text;
    // Four rows are not collateral. The message names the first three and then gives the count,
    // and the market numbers 101 and 102 appear as SH and SZ.
    answerNextBox(2, &text);
    QVERIFY(!page().getEntrustItems(items));
    QCOMPARE(
        text, QStringLiteral("000001.SZ、600036.SH、600519.SH等4只标的非担保品，信用账户无法交易。是否确认提交？"));
    QVERIFY(items.isEmpty());

    // Going ahead submits the five checked rows, including those the question named; none are
    // dropped.
    answerNextBox(1, nullptr);
    QVERIFY(page().getEntrustItems(items));
    QCOMPARE(items.size(), 5);
    const BasketEntrustItem &first = items.first();
    QCOMPARE(QString::fromUtf8(first.fundAccount), QStringLiteral("C001"));
    QCOMPARE(QString::fromUtf8(first.securityCode), QStringLiteral("600000"));
    QCOMPARE(first.market, 101);
    QCOMPARE(first.side, 1);
    // The item holds a plain unsigned quantity where the row holds 64 bits. That is why
    // entrustItemsRefusals() expects large quantities to be turned down.
    QCOMPARE(first.orderQuantity, 100u);
    QCOMPARE(first.lastPrice, 10.5);
    // The item leaves its algorithm empty although the page has TWAP chosen.
    QCOMPARE(first.algoId[0], '\0');

    // Fewer than four: "这".
    model().setData(model().index(3, 0), false, OperatorDetailModel::CheckedRole);
    model().setData(model().index(4, 0), false, OperatorDetailModel::CheckedRole);
    answerNextBox(2, &text);
    QVERIFY(!page().getEntrustItems(items));
    QCOMPARE(text, QStringLiteral("000001.SZ、600036.SH这2只标的非担保品，信用账户无法交易。是否确认提交？"));

    // A spot account is never asked.
    page().on_zijinzhanghao_indexChanged(QStringLiteral("S001"));
    items.clear();
    // No answer is prepared here, because no box is expected. The three rows still checked are
    // 600000, 000001 and 600036.
    QVERIFY(page().getEntrustItems(items));
    QCOMPARE(items.size(), 3);
}

void tst_AlgodeskOperator::entrustItemsRefusals()
{
    page().on_zijinzhanghao_indexChanged(QStringLiteral("S001"));
    QList<BasketEntrustItem> items;
    QString text;
    answerNextBox(1, &text);
    QVERIFY(!page().getEntrustItems(items));
    QCOMPARE(text, QStringLiteral("未勾选标的，无法下单！"));

    // An amount that buys more than a task can carry is refused, not cut to its low 32 bits.
    loadBasket({ adtest::row("601398", 101, 100, 1), adtest::row("600000", 101, 100, 1) });
    // Mode 1 splits an amount by market value. 601398 counts 500 of 1550, so it gets about 32.3
    // billion, and at a price of 5 that buys about 6.45 billion units, past even the unsigned
    // 32-bit range.
    page().on_shuliang_Or_jineTextChanged(QStringLiteral("100000000000"), 1);
    // The row itself keeps the full number; the refusal comes later, when the order items are
    // built.
    QVERIFY(model().record(QStringLiteral("601398.101")).orderQuantity > OperatorDetailModel::MaxQuantity);
    answerNextBox(1, &text);
    QVERIFY(!page().getEntrustItems(items));
    QVERIFY2(text.contains(QStringLiteral("601398")) && text.contains(QStringLiteral("超出上限")), qPrintable(text));
    QVERIFY(items.isEmpty());
}

// The hub announces quotes on the bus's thread; a burst reaches the rows with the newest prices.
void tst_AlgodeskOperator::quotesFromTheBusThreadReachTheRows()
{
    loadBasket({ adtest::row("600036", 101, 100), adtest::row("600519", 101, 100) });
    // Each step stores the quote before announcing it, so whoever handles the signal finds at
    // least that price in the store. The last step sets 35.0 + 50/100 = 35.5.
    std::thread bus([] {
        for (int n = 1; n <= 50; ++n) {
            adtest::putQuote(QStringLiteral("600036.101"), 2, 35.0 + n / 100.0, 34.0, 37.4, 30.6);
            emit algodesk::AlgodeskSignalCenter::GetInstance()->signalQuoteUpdated(
                QVariantMap { { QStringLiteral("10004"), QStringLiteral("600036.101") } });
        }
    });
    // The thread has ended before the rows are checked, so nothing changes the store during the
    // comparison.
    bus.join();
    // The retry loop runs the event loop of the main thread, and calls queued from another thread
    // are delivered there. A plain QCOMPARE would look before any had arrived.
    QTRY_COMPARE(model().record(QStringLiteral("600036.101")).lastPrice, 35.5);
    QCOMPARE(model().record(QStringLiteral("600519.101")).lastPrice, 1500.0);
    // Restores the price from initTestCase() in the shared store.
    adtest::putQuote(QStringLiteral("600036.101"), 2, 35.0, 34.0, 37.4, 30.6);
}

QTEST_MAIN(tst_AlgodeskOperator)
#include "tst_algodeskoperator.moc"
