// Takes pictures of the shared views in both skins, filled from the loopback gateways: the quote panels from
// quote gateway pushes, the algo pages from trade gateway pushes and replies. Run it under a real X server:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/asan/tests/pageshots docs/screenshots
//
// Writes quote-*.png, algo-*.png and tables-*.png into the folder given (default: the working directory).

#include "CommonFixtures.h"
#include "ReplyHarness.h"

#include <AlgoTaskDetailWidget.h>
#include <AlgoTaskParamCfgDialog.h>
#include <AlgoTaskParamWidget.h>
#include <CQuotelinkImp.h>
#include <ClientConfig.h>
#include <CommonQuotes.h>
#include <GuiTestKit.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <QuoteGateway.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <SingleQuoteShow.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexCommonMetaTypes.h>
#include <VexQuoteLogic.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>

namespace {

namespace mdc = com::halvanesec::mdc::model;

// Set once in main, before the first page is drawn; save and the look-up picture build their paths
// from it.
QString g_outDir;
// Counts pictures that could not be written or that lack their popup. A failure does not stop the
// run, so the remaining pictures are still made, and main turns a non-zero count into exit code 1.
int g_failures = 0;

// Runs the event loop in slices of up to 20 ms until the condition holds or the time is up. The
// condition is asked before the clock, so one that already holds returns without handling a single
// event. It must be free of side effects, as it is called again for the return value.
bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more instead of reporting the timeout, so a condition fulfilled by the very last
    // slice of events still counts as met.
    return done();
}

// Renders the widget with its children into a pixmap. Call it only after the event loop has run,
// since the picture shows whatever state the widget has reached by then.
void save(QWidget *widget, const QString &name)
{
    const QString path = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path)) {
        qWarning("could not write %s", qPrintable(path));
        ++g_failures;
        return;
    }
    qInfo("%s", qPrintable(path));
}

// A ten-level snapshot around `last`, as the quote gateway sends it.
mdc::SecurityRecord snapshot(const char *id, int market, double last, double preClose)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(static_cast<mdc::EDataLevel>(2));
    r.set_securitytype(mdc::Stock);
    // The market number is the suffix of the codes given to the panels: 101 for "600000.101", 102
    // for "000001.102". A record with another number would not belong to the code on display.
    r.set_securityidsource(static_cast<mdc::ESecurityIDSource>(market));
    r.set_securityid(id);
    r.set_symbol(id);
    r.set_mdtime("103015000");
    r.set_tradingphasecode("T1");
    auto *stock = r.mutable_stockrecord();
    stock->set_lastpx(last);
    stock->set_preclosepx(preClose);
    stock->set_openpx(preClose + 0.03);
    stock->set_highpx(last + 0.12);
    stock->set_lowpx(preClose - 0.08);
    // Ten percent either side of the previous close: 10.48 gives 11.528 and 9.432.
    stock->set_upperlimit(preClose * 1.1);
    stock->set_lowerlimit(preClose * 0.9);
    stock->set_totalvolumetrade(3218800);
    stock->set_totalvaluetrade(33456789.5);
    // Level i lies i + 1 cents from `last`: for 10.56 the sell side runs from 10.57 up to 10.66
    // and the buy side from 10.55 down to 10.46. The remainders make the quantities uneven but the
    // same on each run: sell starts 300, 1000, 600 and buy starts 500, 1000, 1500.
    for (int i = 0; i < 10; ++i) {
        auto *sell = stock->add_sellentry();
        sell->set_seqnum(i + 1);
        sell->set_price(last + 0.01 * (i + 1));
        sell->set_orderqty(100 * (3 + (i * 7) % 11));
        auto *buy = stock->add_buyentry();
        buy->set_seqnum(i + 1);
        buy->set_price(last - 0.01 * (i + 1));
        buy->set_orderqty(100 * (5 + (i * 5) % 13));
    }
    return r;
}

// One trade record for the tick list. `seq` serves both as the sequence number and as the second
// of the trade time, so it has to stay between 0 and 49 to give a valid time.
mdc::SecurityRecord tick(const char *id, int market, double price, double qty, int side, int seq)
{
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Transaction);
    r.set_securityidsource(static_cast<mdc::ESecurityIDSource>(market));
    r.set_securityid(id);
    r.set_symbol(id);
    // The seconds are padded to two digits to keep the nine-character form of the snapshot time:
    // seq 0 gives "103010000" and seq 11 gives "103021000".
    r.set_mdtime(QStringLiteral("1030%1").arg(10 + seq, 2, 10, QLatin1Char('0')).toStdString() + "000");
    auto *t = r.mutable_transactionrecord();
    t->set_tradeprice(price);
    t->set_tradeqty(qty);
    t->set_trademoney(price * qty);
    t->set_tradebsflag(side);
    t->set_exectype(70);
    t->set_applseqnum(seq);
    return r;
}

// Draws the ten-level panel and the single quote panel for one skin. Both get their code and are
// shown before any record is pushed, then the event loop runs to bring the pushes from the socket
// into the widgets. The gateway must already have its client connected.
void quotePages(vextest::QuoteGateway &gateway, const QString &skin)
{
    QWidget host;
    host.setWindowTitle(QStringLiteral("quote"));
    // The skin is part of the name, so the panels of the two rounds do not share one.
    auto *panel = new CommonQuotes(&host, QStringLiteral("shots-ten") + skin, QuotaCommon::QuotesAndOneByOne);
    QWidget singleHost;
    auto *single = new SingleQuoteShow(&singleHost, QStringLiteral("shots-five") + skin);
    panel->securityCodeChanged(QStringLiteral("600000.101"));
    single->securityCodeChanged(QStringLiteral("000001.102"));
    host.resize(380, 760);
    singleHost.resize(300, 420);
    host.show();
    singleHost.show();
    // Lets the panels act on their new codes before the records for those codes are sent.
    guitest::settle();

    gateway.pushRecord(snapshot("600000", 101, 10.56, 10.48));
    gateway.pushRecord(snapshot("000001", 102, 11.02, 11.25));
    // Twelve trades with prices cycling through 10.55, 10.56 and 10.57, quantities from 100 to
    // 500, and the side flag alternating between 83 for even and 66 for odd numbers, so both sides
    // appear in the list.
    for (int i = 0; i < 12; ++i)
        gateway.pushRecord(tick("600000", 101, 10.56 + 0.01 * ((i % 3) - 1), 100.0 * (1 + i % 5), i % 2 ? 66 : 83, i));
    guitest::settle(800);
    save(&host, QStringLiteral("quote-panel-") + skin);
    save(&singleHost, QStringLiteral("quote-single-") + skin);
    // Deleting a child takes it out of its parent's list, so the hosts, which are destroyed at the
    // end of the function, do not delete the panels a second time.
    delete panel;
    delete single;
}

// The parameter definition sent for both strategies. It has one or more entries of each type used
// here: Time, Number, Option with its list of choices, and Bool. It is kept as readable JSON;
// pushAlgoData escapes it before it goes into a message.
const char *kTwap = R"([
 {"paramName":"timeStart","paramText":"开始时间","parametersType":"Time","paramValue":"09:30:00"},
 {"paramName":"timeEnd","paramText":"结束时间","parametersType":"Time","paramValue":"14:57:00"},
 {"paramName":"PartRate","paramText":"参与率","parametersType":"Number","paramValue":"0.1"},
 {"paramName":"MinAmount","paramText":"最小金额","parametersType":"Number","paramValue":"100"},
 {"paramName":"Aggr","paramText":"激进程度","parametersType":"Option","paramValue":"2",
  "paramRange":[{"optionCode":"1","optionDesc":"低"},{"optionCode":"2","optionDesc":"中"},{"optionCode":"3","optionDesc":"高"}]},
 {"paramName":"Limit","paramText":"涨跌停不交易","parametersType":"Bool","paramValue":"true"}])";

// Draws the parameter form, the configuration dialog and the task table for one skin. The form and
// the table depend on what pushAlgoData has sent, so main calls this only after waiting for that
// data.
void algoPages(const QString &skin)
{
    AlgoTaskParamWidget params;
    // Account 1001 is the one both strategy definitions are sent for.
    params.setFundAccountList({ QStringLiteral("1001") });
    params.resize(420, params.getWidgetHeight() + 40);
    params.show();
    guitest::settle();
    save(&params, QStringLiteral("algo-params-") + skin);

    // The dialog takes its content from this map, not from the gateway. Each parameter is a nested
    // map with a value and a label, keyed by the parameter name under AlgoContent.
    const QMap<QString, QVariant> entry {
        { "AlgoContent",
            QVariantMap { { "TimeStart", QVariantMap { { "paramValue", "09:30:00" }, { "paramText", "开始时间" } } },
                { "TimeEnd", QVariantMap { { "paramValue", "14:57:00" }, { "paramText", "结束时间" } } },
                { "PartRate", QVariantMap { { "paramValue", "0.1" }, { "paramText", "参与率" } } },
                { "MinAmount", QVariantMap { { "paramValue", "100" }, { "paramText", "最小金额" } } } } },
        { "Remark", "尾盘加速" }, { "AlgoName", "TWAP" }
    };
    AlgoTaskParamCfgDialog dialog(entry, QString());
    dialog.show();
    guitest::settle();
    save(&dialog, QStringLiteral("algo-paramcfg-") + skin);
    dialog.close();

    AlgoTaskDetailWidget tasks(QStringLiteral("shots"), 3);
    tasks.resize(1500, 300);
    tasks.show();
    auto *table = tasks.findChild<HVTableView *>(QStringLiteral("tableViewTransation"));
    // Five rows are the five tasks of pushAlgoData, across accounts 1001, 1002 and 2001. A timeout
    // only logs the row count; the picture is still taken and the exit code does not change.
    if (!waitFor([table] { return table->model()->rowCount() == 5; }))
        qWarning("algo task view shows %d rows", table->model()->rowCount());
    guitest::settle();
    save(&tasks, QStringLiteral("algo-tasks-") + skin);
}

// Draws a table with the shared header and delegate, then the security look-up. The table is
// filled from a local model; the look-up searches the securities main has stored.
void tablePages(const QString &skin)
{
    // Declared before the page so that it is destroyed after it: the view inside the page uses the
    // model without owning it.
    QStandardItemModel model(6, 6);
    model.setHorizontalHeaderLabels({ QStringLiteral("选择"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
        QStringLiteral("委托数量"), QStringLiteral("成交进度"), QStringLiteral("委托价格") });
    const char *names[] = { "浦发银行", "平安银行", "招商银行", "工商银行", "宁德时代", "沪深300ETF" };
    const char *codes[] = { "600000", "000001", "600036", "601398", "300750", "510300" };
    for (int row = 0; row < 6; ++row) {
        // Rows 0 and 3 get 2, the others 0, so the first column shows both states.
        model.setData(model.index(row, 0), row % 3 == 0 ? 2 : 0, Qt::UserRole);
        model.setData(model.index(row, 1), QString::fromLatin1(codes[row]));
        model.setData(model.index(row, 2), QString::fromUtf8(names[row]));
        for (int column : { 1, 2 })
            model.setData(model.index(row, column), int(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
        model.setData(model.index(row, 3), QString::number(1000 * (row + 1)));
        model.setData(model.index(row, 3), int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
        // The value grows faster than the maximum, which fills the bar 15 percent further per row.
        // Row 2 has 900 of 3000, or 30 percent, and row 5 has 4500 of 6000, or 75 percent. The
        // product row * (row + 1) is even, so the division by 2 is exact.
        model.setData(model.index(row, 4),
            QVariantMap { { "min", 0 }, { "max", 1000 * (row + 1) }, { "value", 300 * row * (row + 1) / 2 } },
            Qt::UserRole);
        model.setData(model.index(row, 5), QString::number(10.5 + row * 3.21, 'f', 2));
        model.setData(model.index(row, 5), int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    }
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new HVTableView(&page);
    auto *header = new HVHorizontalHeaderView(0, view);
    // The header has to be in place before the calls on verticalHeader's counterpart further down,
    // which would otherwise set up the default header that this one replaces.
    view->setHorizontalHeader(header);
    view->setModel(&model);
    auto *delegate = new HVCommonDelegate(0, view);
    // Column 4 is the one whose user role holds the min, max and value map.
    delegate->setColumnShowProgress(4);
    view->setItemDelegate(delegate);
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setStretchLastSection(true);
    // Widths and selection need the columns and rows to exist, so both come after setModel; before
    // it they would have no effect.
    view->setColumnWidth(4, 200);
    // A selected row brings the skin's selection colours into the picture.
    view->selectRow(1);
    layout->addWidget(view);
    page.resize(820, 280);
    page.show();
    guitest::settle();
    save(&page, QStringLiteral("tables-view-") + skin);

    // The look-up: six candidates of "60" under an edit, edit and popup drawn into one picture.
    QWidget lookUpPage;
    auto *edit = new QLineEdit(&lookUpPage);
    edit->setGeometry(10, 10, 200, 26);
    SecurityTool policy;
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(edit, &policy);
    lookUpPage.resize(420, 240);
    lookUpPage.show();
    edit->setFocus();
    // Of the nine securities stored by main, six codes begin with "60": 600000, 600036, 601398,
    // 600519, 600028 and 600030.
    QTest::keyClicks(edit, QStringLiteral("60"));
    QAbstractItemView *popup = edit->completer()->popup();
    // The popup opens from the event loop, not inside keyClicks, so it has to be waited for. The
    // result is not needed here because visibility is checked again when drawing.
    waitFor([popup] { return popup->isVisible(); }, 2000);
    guitest::settle();
    QPixmap picture(lookUpPage.size());
    picture.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the pixmap before the
        // pixmap is saved.
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, lookUpPage.grab());
        // The popup is a window of its own, so grabbing the page does not include it. Its top left
        // corner is converted to screen coordinates and back into those of the page to put it
        // where the user would see it.
        if (popup->isVisible())
            painter.drawPixmap(lookUpPage.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        else
            ++g_failures;
    }
    const QString path = QDir(g_outDir).filePath(QStringLiteral("tables-lookup-") + skin + QStringLiteral(".png"));
    if (picture.save(path))
        qInfo("%s", qPrintable(path));
    else
        ++g_failures;
    popup->hide();
}

// Supplies the trade data for the algo pages by two routes: strategy definitions as the reply to a
// query, tasks as unrequested pushes. Both arrive asynchronously, so the function returns before
// the data is stored and the caller has to wait.
void pushAlgoData(replytest::Session &session)
{
    // The JSON ends up inside a double-quoted string of the message text, so its quotes need a
    // backslash and its line breaks become spaces. Without this the first quote in the JSON would
    // end the string.
    const QByteArray twap = QByteArray(kTwap).replace('"', "\\\"").replace('\n', ' ');
    // The reply is registered before the query is sent, so the gateway has it ready when the
    // request comes in.
    session.answer(3411,
        replytest::envelope(
            QByteArray("MessageType: QueryAlgoStrategyTypeResponseMsg QueryAlgoStrategyTypeResponse { "
                       "AlgoStrategyType { Code: 'TWAP' agentName: '时间加权' fundAccount: '1001' algoParam: \"")
                .append(twap)
                .append(
                    "\" } AlgoStrategyType { Code: 'VWAP' agentName: '成交量加权' fundAccount: '1001' algoParam: \"")
                .append(twap)
                .append("\" } }")
                .constData()));
    session.logic()->sendQueryAlgoStrategyTypeReq(TSQueryAlgoStrategyTypeField {});

    struct Task
    {
        const char *account;
        int number;
        int status;
        const char *code;
        const char *strategy;
        const char *time;
        double quantity;
        double filled;
    };
    // Three tasks belong to 1001 and one each to 1002 and 2001. Main waits for the three and
    // algoPages for all five rows, so both counts must follow a change here. The fills run from
    // nothing through partial to complete, and the statuses all differ.
    const Task tasks[] = { { "1001", 9, 2, "600000", "TWAP", "09:31:02", 10000, 4300 },
        { "1001", 10, 8, "000001", "VWAP", "09:30:11", 5000, 5000 },
        { "1002", 112, 19, "600036", "TWAP", "09:32:40", 20000, 2500 },
        { "2001", 1203, 1, "601398", "TWAP", "09:29:55", 8000, 0 },
        { "1001", 15, 18, "300750", "VWAP", "10:02:13", 300, 120 } };
    for (const Task &t : tasks) {
        // Each arg call fills the lowest marker left, at every place it occurs: %1 sets both
        // account fields, %2 both the task number and the order number. The values must therefore
        // stay in marker order and contain no percent sign. The first task gets leftQty 10000 -
        // 4300 = 5700, and side 1 because 9 is odd.
        const QByteArray text
            = QStringLiteral("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: "
                             "AlgoTaskEntityPush AlgoTaskEntity { fundAccount: '%1' custId: '%1' algoTaskNo: %2 "
                             "taskStatus: %3 securityCode: '%4' marketCode: %5 strategyName: '%6' entrustTime: '%7' "
                             "entrustQuantity: %8 cumQty: %9 leftQty: %10 side: %11 entrustPrice: 10.5 "
                             "avgPrice: 10.48 kalOrderNo: 'K%2' } }")
                  .arg(QLatin1String(t.account))
                  .arg(t.number)
                  .arg(t.status)
                  .arg(QLatin1String(t.code))
                  .arg(QLatin1String(t.code[0] == '6' ? "XSHG" : "XSHE"))
                  .arg(QLatin1String(t.strategy))
                  .arg(QLatin1String(t.time))
                  .arg(t.quantity)
                  .arg(t.filled)
                  .arg(t.quantity - t.filled)
                  .arg(t.number % 2 ? 1 : 2)
                  .toUtf8();
        session.gateway().send(replytest::envelope(text.constData()));
    }
}

} // namespace

// Prepares stores and threads, connects both gateways, then draws the pages once per skin. Exit
// codes: 0 for success, 1 for a failed picture, 2 if the quote interface is not the expected
// class, 3 if the quote client does not connect, 4 if the trade session is not up.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_outDir);
    QTemporaryDir config;
    // Points the configuration into a temporary folder before the other parts start, so the run
    // does not depend on the user's own settings. The folder is removed when main ends.
    ClientConfig::setFilePath(config.filePath(QStringLiteral("config/config.ini")));
    // Has to come before the threads start: signals queued between threads can only carry types
    // known to the meta-type system.
    VexCommon::registerMetaTypes();

    fixtures::addFundAccount("1001", "0");
    fixtures::addFundAccount("1002", "0");
    fixtures::addFundAccount("2001", "7");
    fixtures::setLoginUser("trader1");
    // Adds the pinyin initials to a fixture security, so that it can also be looked up by letters
    // such as "pfyh".
    auto withPinyin = [](const QByteArray &code, int market, int type, const QByteArray &name, const QByteArray &py) {
        TSMdcSecurityInfoField info = fixtures::security(code, market, type, name);
        fixtures::setText(info.PinYinSymbol, py);
        return info;
    };
    VexBusinessData::GetInstance()->AddSecurityInfo({ withPinyin("600000", 101, 2, "浦发银行", "pfyh"),
        withPinyin("600036", 101, 2, "招商银行", "zsyh"), withPinyin("601398", 101, 2, "工商银行", "gsyh"),
        withPinyin("600519", 101, 2, "贵州茅台", "gzmt"), withPinyin("600028", 101, 2, "中国石化", "zgsh"),
        withPinyin("600030", 101, 2, "中信证券", "zxzq"), withPinyin("000001", 102, 2, "平安银行", "payh"),
        withPinyin("300750", 102, 2, "宁德时代", "ndsd"), withPinyin("510300", 101, 3, "沪深300ETF", "hs300etf") });
    MsgCenter::GetInstance()->Start();
    TransationBackstage::GetInstance()->startTransationThreads();

    // The quote session on the loopback quote gateway, the trade session on the loopback trade gateway.
    vextest::QuoteGateway quoteGateway;
    // Switching TLS off is done through the concrete class, hence the cast; a null result means
    // another implementation is in use. The switch has to come before connect, which opens the
    // link to the loopback gateway.
    auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
    if (!link)
        return 2;
    link->setUseTls(false);
    VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(quoteGateway.port()), QString());
    VexQuoteLogic::GetInstance()->connect();
    if (!quoteGateway.waitForConnections(1))
        return 3;
    replytest::Session &trade = replytest::Session::instance();
    if (!trade.up())
        return 4;
    pushAlgoData(trade);
    // Waits for the three tasks of account 1001 and the two strategies, TWAP and VWAP. The result
    // is not checked: after five seconds the pages are drawn with what has arrived.
    waitFor([] {
        QList<TSAlgoTaskEntityField> tasks;
        VexBusinessData::GetInstance()->GetKalAlgTasksByAccount(QString(), QStringLiteral("1001"), tasks);
        QList<TSAlgoStrategyTypeField> algos;
        VexBusinessData::GetInstance()->GetAllAlgoInfos(algos);
        return tasks.size() == 3 && algos.size() == 2;
    });

    // The skin number and the style sheet are set together, before the pages are built. Each page
    // function creates its widgets anew, so none carries colours over from the previous skin.
    for (int kind : { 0, 1 }) {
        SkinChangeInterface::getInstance()->skinKind = kind;
        app.setStyleSheet(SkinChangeInterface::styleSheet(kind));
        const QString skin = kind == 0 ? QStringLiteral("dark") : QStringLiteral("light");
        quotePages(quoteGateway, skin);
        algoPages(skin);
        tablePages(skin);
    }
    // The trade session stops before the backstage threads are shut down, while both gateways
    // still exist.
    trade.stop();
    TransationBackstage::GetInstance()->shutdown();
    return g_failures == 0 ? 0 : 1;
}
