// Shows the algo desk's pieces as a trader sees them and saves pictures of them: the basket rows editor with a
// basket at 10 % and one row over its limit, the hand-add dialog, the desk's confirmation of the rows, the basket
// manager, the margin basket, the task manager, and the whole desk page with the basket's tasks running.
// Not a test: algodesk_screens <folder> [dark|light], under Xvfb. A message box that comes up is closed and named on
// the standard error, so that the program never waits for an answer nobody gives.

#include "AlgodeskFixture.h"

#include <AlgodeskWidget.h>
#include <ClientConfig.h>
#include <CommonInfo.h>
#include <HVCommonDialog.h>
#include <SkinChangeInterface.h>
#include <basket/AlgoDataManagementThread.h>
#include <basket/PortfolioManagement.h>
#include <basket/SecurityFilterWidget.h>
#include <basket/SubjectDetailsModel.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <entry/InstanceTradeOperatorWidget.h>
#include <entry/InstanceTradeWidget.h>
#include <tasks/AlgoTaskManageModel.h>
#include <tasks/InstanceTradeManagerWidget.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <iterator>
#include <utility>

using namespace algodesk;

// Builds each piece of the desk in turn, feeds it through the slots and store calls the client
// itself uses, lets Qt paint and saves a grab of it. The order counts: skin and store data come
// before the widgets that show them, and later parts reuse what earlier ones made. `rows` and
// `keys` fill the editor, the basket manager and the whole desk; `baskets` fills the manager's
// tree and the desk's combo box; `addTasks` numbers tasks on across both of its calls; `wait`
// serves the task manager and then the desk.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Only the exact word "light" gives skin 1; no second argument, or another word, leaves 0, the
    // dark one. The same number picks the style sheet and the ending of each picture's name, so
    // runs in both skins can share a folder.
    const int skin = argc > 2 && QByteArray(argv[2]) == "light" ? 1 : 0;
    SkinChangeInterface::getInstance()->skinKind = skin;
    app.setStyleSheet(SkinChangeInterface::styleSheet(skin));
    const QString suffix = skin ? QStringLiteral("-light") : QStringLiteral("-dark");
    // Boxes the desk raises (an account not logged in, a missing file) wait in an event loop of their own.
    QTimer boxes;
    // The timer lives in the main thread, so it goes on firing inside the nested event loop of a
    // modal box, while the call that raised the box has not returned yet.
    boxes.setInterval(200);
    QObject::connect(&boxes, &QTimer::timeout, [] {
        // Only a modal widget with this object name is closed. Another modal window is left alone,
        // since the code that opened it, such as the hand-add step below, has to end it.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QLatin1String("HVMessageBox"))
            return;
        auto *text = modal->findChild<QLabel *>(QStringLiteral("contentLabel"));
        qWarning().noquote() << "algodesk_screens: closed a box:" << (text ? text->text() : QString());
        // reject() ends a dialog's exec() with the Rejected result, so the waiting caller goes on
        // as after a refusal; a modal widget that is no QDialog can only be closed.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    boxes.start();
    QTemporaryDir dir;
    // The configuration path is moved into the temporary folder before CommonInfo and the widgets
    // are set up, and `dir` deletes that folder when main() returns.
    ClientConfig::setFilePath(dir.filePath(QStringLiteral("config.ini")));
    CommonInfo::GetInstance()->init();
    adtest::addSecurities();
    // After the key and the type come last price, previous close, upper and lower limit. The
    // limits lie 10 % around the close: 10.31 gives 11.34 and 9.28.
    adtest::putQuote(QStringLiteral("600000.101"), 2, 10.52, 10.31, 11.34, 9.28);
    adtest::putQuote(QStringLiteral("000001.102"), 2, 11.87, 12.02, 13.22, 10.82);
    adtest::putQuote(QStringLiteral("600036.101"), 2, 35.16, 34.80, 38.28, 31.32);
    adtest::putQuote(QStringLiteral("600519.101"), 2, 1523.5, 1490.0, 1639.0, 1341.0);
    // The last price equals the upper limit, 5.5 on a close of 5.0, so this security stands at its
    // limit in the pictures.
    adtest::putQuote(QStringLiteral("601398.101"), 2, 5.5, 5.0, 5.5, 4.5);
    // The fund needs its own quote type and store call: putQuote() tells only bonds, type 4, from
    // the rest and would file a fund as a stock.
    VexFundQuote fund;
    fund.DataLevel = 2;
    fund.FundRecord.LastPx = 3.912;
    fund.FundRecord.PreClosePx = 3.95;
    fund.FundRecord.UpperLimit = 4.345;
    fund.FundRecord.LowerLimit = 3.555;
    VexBusinessData::GetInstance()->UpdateFundQuote(QStringLiteral("510300.101"), fund);

    InstanceTradeOperatorWidget page;
    page.resize(1560, 330);
    // The four choices an order needs, account, algorithm, side and basket, are given by calling
    // the page's slots directly, as no order entry is connected to this page.
    page.on_zijinzhanghao_indexChanged(QStringLiteral("10880001"));
    page.on_xuanzesuanfa_indexChanged(QStringLiteral("TWAP"));
    page.slotWeituofangxiangChanged(1);
    page.on_xuanzezuhe_indexChanged(QStringLiteral("蓝筹组合"));
    // The last number of a row is quantity times last price, from the quotes above: 50000 * 10.52
    // = 526000 for 600000, and 100000 * 3.912 = 391200 for the fund. A changed quote or quantity
    // needs a new product here.
    QList<SubjectInfoTrade> rows { adtest::row("600000", 101, 50000, 526000), adtest::row("000001", 102, 30000, 356100),
        adtest::row("600036", 101, 12000, 421920), adtest::row("600519", 101, 300, 457050),
        adtest::row("601398", 101, 80000, 440000), adtest::row("510300", 101, 100000, 391200) };
    QStringList keys;
    // Matched to `rows` by position only. The loop runs over rows.size(), so a row added above
    // needs its name here at the same place, or the index runs past the array.
    const char *names[] = { "浦发银行", "平安银行", "招商银行", "贵州茅台", "工商银行", "沪深300ETF" };
    for (int i = 0; i < rows.size(); ++i) {
        SubjectInfoTrade::setText(rows[i].securityName, sizeof(rows[i].securityName), names[i]);
        keys << rows.at(i).key();
    }
    page.show();
    page.slotPortfolioDetailsChanged(keys, QVariant::fromValue(rows));
    page.on_shuliang_Or_jineTextChanged(QStringLiteral("10"), 0);
    // Row 4 is 601398 in the order passed above. Unchecked, it is missing from checkedRows(), and
    // so from the tasks built for the confirmation below.
    page.model()->setData(page.model()->index(4, 0), false, OperatorDetailModel::CheckedRole);
    // Layout and paint events wait in the queue after show() and the slot calls; they are
    // delivered here so that the grab shows the final state.
    QApplication::processEvents();
    page.grab().save(out + QStringLiteral("/algodesk-rows%1.png").arg(suffix));

    // Has to be set before the click below, which returns only once the dialog is closed. The shot
    // fires in the dialog's own event loop, fills the fields, takes the picture and ends the
    // dialog. The captured references hold, because main() is still inside that click.
    QTimer::singleShot(50, [&] {
        auto *dialog = qobject_cast<HVCommonDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The fields are found by object name and used without a null check, so these names must
        // follow the dialog's when it changes.
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_code"))->setText(QStringLiteral("601398"));
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_name"))->setText(QStringLiteral("工商银行"));
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_market"))->setText(QStringLiteral("上海"));
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_quantity"))->setText(QStringLiteral("2000"));
        QApplication::processEvents();
        dialog->grab().save(out + QStringLiteral("/algodesk-add%1.png").arg(suffix));
        dialog->reject();
    });
    page.on_pushButton_zengjia_clicked();

    QList<TSAlgoTaskField> tasks;
    // The confirmation gets its tasks from the editor's checked rows, with the order quantity the
    // model holds and not the basket quantity, so it has to come after the percentage and the
    // unchecking above.
    for (const SubjectInfoTrade &r : page.model()->checkedRows()) {
        // The braces zero the whole record; fields not set below stay zero or empty text.
        TSAlgoTaskField t {};
        adtest::setText(t.requestParams.fundAccount, "10880001");
        adtest::setText(t.securityCode, QByteArray(r.securityCode));
        adtest::setText(t.strategyName, "TWAP");
        adtest::setText(t.strategyParam, "participationRate&&0.2");
        t.marketCode = TSMarketCodeEnum(r.market);
        t.side = TSSideEnum(1);
        t.entrustQuantity = double(r.orderQuantity);
        // Both ends are local times of the current day, turned into seconds since the epoch, so
        // the window is one hour whenever the program runs.
        t.timeStart = QDateTime(QDate::currentDate(), QTime(9, 30)).toSecsSinceEpoch();
        t.timeEnd = QDateTime(QDate::currentDate(), QTime(10, 30)).toSecsSinceEpoch();
        tasks << t;
    }
    // Shown with show() and not exec(), so main() goes on to the grab. It is a child of `page` but
    // lives on the stack; declared later, it is destroyed first, and `page` does not delete it a
    // second time.
    AlgoOrderMessageWidget confirm(tasks, QStringLiteral("10880001"), &page);
    confirm.show();
    QApplication::processEvents();
    confirm.grab().save(out + QStringLiteral("/algodesk-confirm%1.png").arg(suffix));
    confirm.close();

    // The basket manager with a basket open and two rows checked.
    AlgoDataManagementThread::GetInstance();
    PortfolioManagement manager;
    manager.resize(1107, 520);
    manager.show();
    QList<TSPortfolioInfoField> baskets;
    for (const auto &b : { std::make_pair("1001", "演示组合"), std::make_pair("1002", "蓝筹组合"),
             std::make_pair("1003", "新建组合1") }) {
        TSPortfolioInfoField f {};
        adtest::setText(f.PortfolioId, b.first);
        adtest::setText(f.portfolioName, b.second);
        baskets << f;
    }
    manager.slotBasketTreeChanged(QVariant::fromValue(baskets));
    // The name must be one of the three handed to the tree just above.
    manager.openABasket(QStringLiteral("蓝筹组合"), QModelIndex());
    QList<SubjectInfo> subjects;
    for (int i = 0; i < rows.size(); ++i) {
        SubjectInfo s;
        // Copies the bytes in front of `checked` from one struct to the other. This holds only
        // while SubjectInfo and SubjectInfoTrade begin with the same members in the same order; a
        // member added before `checked` in one must be added in the other. `checked` itself lies
        // outside the copy and is set below.
        std::memcpy(static_cast<void *>(&s), static_cast<const void *>(&rows[i]), offsetof(SubjectInfo, checked));
        // Replaces the copied amount by small weights, 10, 15 up to 35. They sum to 135, so the
        // first row's share is 10 / 135, about 0.0741.
        s.weight = 10 + 5 * i;
        s.checked = false;
        subjects << s;
    }
    manager.slotBasketDetails(QVariant::fromValue(subjects));
    manager.detailModel()->setData(manager.detailModel()->index(1, 0), true, SubjectDetailsModel::CheckedRole);
    manager.detailModel()->setData(manager.detailModel()->index(3, 0), true, SubjectDetailsModel::CheckedRole);
    QApplication::processEvents();
    manager.grab().save(out + QStringLiteral("/algodesk-baskets%1.png").arg(suffix));

    // The margin basket proposal of a credit account.
    TSFundAccountField credit {};
    adtest::setText(credit.FundAccount, "20990001");
    adtest::setText(credit.AssetProp, "7");
    VexBusinessData::GetInstance()->AddFundAccounts({ credit });
    const std::pair<const char *, double> lendable[]
        = { { "600000", 12000 }, { "600036", 3500.6 }, { "601398", 50000 } };
    for (const auto &l : lendable) {
        TSMarginSecuritiesLendingMinLimitInfoField limit {};
        adtest::setText(limit.securityCode, l.first);
        limit.marketCode = TSMarketCodeEnum(101);
        // The reserve is added on top, so that volume less reserve is the number in the table:
        // 13000 - 1000 = 12000 for 600000. The 3500.6 brings in a quantity that is not whole.
        limit.volumn = l.second + 1000;
        limit.reserveVolumn = 1000;
        VexBusinessData::GetInstance()->AddKalCreditMarginLimitAmount("20990001", "20990001", limit);
    }
    SecurityFilterWidget margin(&manager);
    margin.show();
    // The calculation works on the limits stored above and comes before the check of row 0, which
    // needs a row to be there.
    margin.onBtnCalculateClick();
    margin.model()->setData(margin.model()->index(0, 0), true, SecurityFilterModel::CheckedRole);
    QApplication::processEvents();
    margin.grab().save(out + QStringLiteral("/algodesk-margin%1.png").arg(suffix));
    margin.close();

    // The algo task manager with tasks in every state.
    TSFundAccountField spot {};
    adtest::setText(spot.FundAccount, "10880001");
    adtest::setText(spot.AssetProp, "0");
    VexBusinessData::GetInstance()->AddFundAccounts({ spot, credit });
    struct Row
    {
        const char *code;
        int market;
        int status;
        double qty;
        double filled;
        int side;
    };
    // Fill and status have to fit each other, as both are shown: 1200 of 1200 for 600036, nothing
    // of 300 for 600519, a part for the others.
    const Row algoTasks[] = { { "600000", 101, 2, 5000, 2300, 1 }, { "000001", 102, 19, 3000, 1200, 1 },
        { "600036", 101, 8, 1200, 1200, 1 }, { "600519", 101, 0, 300, 0, 2 }, { "510300", 101, 9, 10000, 4100, 2 } };
    int number = 3001;
    // `number` is captured by reference, so the second call goes on where the first ended: 3001 to
    // 3005 here, 3006 and 3007 for the desk. No task number comes twice.
    const auto addTasks = [&number](const Row *first, const Row *last, double avgPrice) {
        for (const Row *r = first; r != last; ++r) {
            TSAlgoTaskEntityField t {};
            adtest::setText(t.fundAccount, "10880001");
            adtest::setText(t.custId, "10880001");
            adtest::setText(t.securityCode, r->code);
            adtest::setText(t.strategyName, "TWAP");
            // Taken before `number` is raised below, so the first task gets 93000000 and the third
            // 93200000; the times differ and rise with the task numbers.
            adtest::setText(t.entrustTime, QByteArray::number(93000000 + (number - 3001) * 100000));
            t.marketCode = TSMarketCodeEnum(r->market);
            t.side = TSSideEnum(r->side);
            t.algoTaskNo = number++;
            t.batchNo = 12;
            t.taskStatus = TSAlgoTaskStatusEnum(r->status);
            t.entrustQuantity = r->qty;
            t.cumQty = r->filled;
            t.avgPrice = avgPrice;
            t.timeStart = QDateTime(QDate::currentDate(), QTime(9, 30)).toSecsSinceEpoch();
            t.timeEnd = QDateTime(QDate::currentDate(), QTime(10, 30)).toSecsSinceEpoch();
            VexBusinessData::GetInstance()->AddKalAlgTask(t);
        }
    };
    addTasks(std::begin(algoTasks), std::end(algoTasks), 10.5);
    InstanceTradeManagerWidget taskView;
    taskView.resize(2250, 260);
    taskView.show();
    // The model reports its update by a signal that may come later, so a real event loop runs
    // until then; the single shot ends the wait after 3 s if no signal comes.
    QEventLoop wait;
    QObject::connect(taskView.model(), &AlgoTaskManageModel::signalCheckMapUpdate, &wait, &QEventLoop::quit);
    QTimer::singleShot(3000, &wait, &QEventLoop::quit);
    wait.exec();
    taskView.slotChangeTableState(0, 2);
    // Gives the view up to 900 ms to settle after the state change; the connection above can end
    // this wait earlier.
    QTimer::singleShot(900, &wait, &QEventLoop::quit);
    wait.exec();
    taskView.grab().save(out + QStringLiteral("/algodesk-tasks%1.png").arg(suffix));
    taskView.close();

    // The whole desk page after the demo basket went out at 10 % as buys: the rows in the editor, the tasks below,
    // some filling, one done, one paused.
    VexBusinessData::GetInstance()->setFundAccountLoginStatus(QStringLiteral("10880001"), true, QString());
    // 8000 is a tenth of the basket's 80000 for 601398, and 3200 of it is filled. These two join
    // the five tasks already in the store.
    const Row running[] = { { "601398", 101, 2, 8000, 3200, 1 }, { "600519", 101, 2, 100, 0, 1 } };
    addTasks(std::begin(running), std::end(running), 5.2);
    // The demo's TWAP as the gateway offers it to the account, with its window and two parameters.
    TSAlgoStrategyTypeField twap {};
    adtest::setText(twap.Code, "TWAP");
    adtest::setText(twap.desc, "时间加权平均");
    adtest::setText(twap.agentCode, "DEMO");
    adtest::setText(twap.agentName, "演示算法");
    adtest::setText(twap.fundAccount, "10880001");
    // The neighbouring literals join into one JSON array, so the commas and brackets at their ends
    // belong to the text. The option parameter spans two literals, and its value "0" is the code
    // of the first entry in its range.
    adtest::setText(twap.algoParam,
        R"json([{"paramName":"timeStart","paramText":"开始时间","parametersType":"Time","paramValue":"09:30:00"},)json"
        R"json({"paramName":"timeEnd","paramText":"结束时间","parametersType":"Time","paramValue":"14:57:00"},)json"
        R"json({"paramName":"limitAction","paramText":"涨跌停后","parametersType":"Option","paramValue":"0",)json"
        R"json("paramRange":[{"optionCode":"0","optionDesc":"继续交易"},{"optionCode":"1","optionDesc":"暂停交易"}]},)json"
        R"json({"paramName":"afterEnd","paramText":"过期后不交易","parametersType":"Bool","paramValue":"1"}])json");
    VexBusinessData::GetInstance()->AddAlgoInfo({ twap });
    AlgodeskWidget desk;
    desk.resize(1600, 1000);
    desk.show();
    // The steps from here build on each other: the load comes before the account is looked up in
    // its combo box, and the basket list is delivered before a basket is looked up. findText()
    // gives -1 for a missing text, which would leave the box without a choice.
    desk.initialLoad();
    auto *accounts = desk.orderEntry()->findChild<QComboBox *>(QStringLiteral("comboBox_zijinzhanghao"));
    accounts->setCurrentIndex(accounts->findText(QStringLiteral("10880001")));
    desk.orderEntry()->slotPortfolioInfoChanged(QVariant::fromValue(baskets));
    auto *basketBox = desk.orderEntry()->findChild<QComboBox *>(QStringLiteral("comboBox_xuanzezuhe"));
    {
        // Chosen as shown, without asking the gateway for its rows: they come below.
        const QSignalBlocker quiet(basketBox);
        basketBox->setCurrentIndex(basketBox->findText(QStringLiteral("蓝筹组合")));
    }
    desk.rowsEditor()->slotPortfolioDetailsChanged(keys, QVariant::fromValue(rows));
    // The percentage goes in through the order entry's own field here, where the first picture
    // called the editor's slot directly.
    desk.orderEntry()->findChild<QLineEdit *>(QStringLiteral("lineEdit_shuliang"))->setText(QStringLiteral("10"));
    desk.tabs()->setCurrentIndex(0);
    QObject::connect(desk.taskManager()->model(), &AlgoTaskManageModel::signalCheckMapUpdate, &wait, &QEventLoop::quit);
    QTimer::singleShot(3000, &wait, &QEventLoop::quit);
    wait.exec();
    QTimer::singleShot(600, &wait, &QEventLoop::quit);
    wait.exec();
    desk.grab().save(out + QStringLiteral("/algodesk-desk%1.png").arg(suffix));
    // No app.exec() is needed: events ran in processEvents(), the wait loops and the dialog, and
    // the program ends after the last picture.
    return 0;
}
