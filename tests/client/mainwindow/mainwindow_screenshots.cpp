// Pictures of the main window, its settings dialog and its two small windows after a real login against the
// loopback gateways. Run under a display (xvfb-run) with the output folder and the skin (dark or light):
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/asan/tests/mainwindow_screenshots docs/screenshots dark

#include "GatewayTrust.h"
#include "lock/ScreenLockService.h"
#include "login/LoginInputRules.h"
#include "login/UserLoginService.h"
#include "mainwindow/FundAccountCheckingView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PasswordChangingView.h"
#include "settings/SettingWidget.h"
#include "startup/ClientStartup.h"
#include "startup/PluginListMgr.h"

#include <ClientConfig.h>
#include <GuiTestKit.h>
#include <MessageIdentifiers.h>
#include <PluginManager.h>
#include <QuoteGateway.h>
#include <SkinChangeInterface.h>
#include <SqliteInterface.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexQuoteLogic.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdlib>

namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

const char kPluginList[] = R"({ "MenuList": [ { "FuncID": 100, "Name": "Trading", "Caption": "交易", "SubMenu": [
    { "FuncID": 101, "Name": "TabPages", "Caption": "Kalmora快手" },
    { "FuncID": 102, "Name": "TabPages", "Caption": "信用交易" },
    { "FuncID": 103, "Name": "TabPages", "Caption": "多账户交易" },
    { "FuncID": 104, "Name": "TabPages", "Caption": "算法交易" },
    { "FuncID": 107, "Name": "TabPages", "Caption": "文件组合交易" },
    { "FuncID": 108, "Name": "TabPages", "Caption": "资金划转" } ] } ] })";

bool save(QWidget *widget, const QString &path)
{
    guitest::settle(300);
    const bool ok = widget->grab().save(path);
    qInfo().noquote() << (ok ? "wrote" : "cannot write") << path;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QByteArray skinName = argc >= 3 ? QByteArray(argv[2]) : QByteArray();
    if (argc < 3 || (skinName != "dark" && skinName != "light")) {
        qCritical("usage: mainwindow_screenshots <folder> <dark|light>");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int skin = skinName == "dark" ? 0 : 1;
    const QString name = skin == 0 ? QStringLiteral("darkblue") : QStringLiteral("lightblue");
    QDir().mkpath(folder);
    SkinChangeInterface::getInstance()->skinKind = skin;
    app.setStyleSheet(ClientStartup::loadStyleSheets(ClientStartup::styleFolderFor(skin)));

    QTemporaryDir dir;
    ClientConfig::setFilePath(dir.filePath("config.ini"));
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        settings.setValue("Login/skin", skin == 0 ? ":/resource/qss/client.qss" : ":/resource/qss/skin_white.qss");
        settings.setValue("Login/defaultModule", 101);
    }
    vextest::TradeGateway trade { vextest::TradeGateway::Options { true, true } };
    vextest::QuoteGateway quote { vextest::QuoteGateway::Options { true, true } };
    clienttest::trustTestCas(dir.filePath("ca.pem"), { trade.caFile(), quote.caFile() });
    SqliteInterface::GetInstance()->setDatabasePath(dir.filePath("HalvaneKal.db"));
    SqliteInterface::GetInstance()->init();

    trade.setScript(pb::LoginMsg, [](const vextest::KalMessage &) {
        vextest::KalMessage reply;
        reply.set_messagetype(pb::LoginReplyMsg);
        pb::LoginReply *body = reply.mutable_loginreply();
        body->set_retcode(0);
        body->mutable_userinfo()->set_username("trader01");
        for (const char *account : { "100200300401", "100200300402" }) {
            pb::FundAccountInfo *info = body->add_fundaccounts();
            info->set_fundaccount(account);
            info->set_assetprop("0");
        }
        int order = 1;
        for (int id : { 101, 102, 103, 104, 107, 108 }) {
            pb::FuncList *func = body->add_funclist();
            func->set_funcid(id);
            func->set_order_no(order++);
        }
        return std::optional<vextest::KalMessage>(reply);
    });

    PluginManager manager;
    PluginManager::setPluginIID(QStringLiteral(VEX_PLUGIN_IID));
    PluginManager::setPluginPaths({ QStringLiteral(TAB_TEST_PLUGIN_DIR) });
    PluginManager::loadPlugins();
    PluginListMgr::GetInstance()->FillContentByJsonString(QString::fromUtf8(kPluginList));
    ScreenLockService::GetInstance()->setVersionInfo("v3.4.3", "修复委托列表排序\\n优化行情刷新");
    ScreenLockService::GetInstance()->setVersionInfo("v3.4.4", "新增自动重启\\n新增快手参数设置");

    // The login as the login window drives it: the service set up here, then run on its own thread.
    auto *service = new UserLoginService;
    service->initLogin(QStringLiteral("127.0.0.1"), QString::number(trade.port()), QString());
    service->connect();
    VexBizLogic::GetInstance()->SetTimeoutMilliseconds(3000);
    QThread worker;
    service->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, service, &QObject::deleteLater);
    worker.start();
    VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(quote.port()), QString());
    VexQuoteLogic::GetInstance()->connect();

    MainWindow *window = nullptr;
    QObject::connect(service, &UserLoginService::sigReplyLogin, &app,
        [&](bool ok, int, const QString &text, const QStringList &unchecked) {
            if (!ok) {
                qCritical().noquote() << "login failed:" << text;
                app.exit(1);
                return;
            }
            window = MainWindow::openAfterLogin(QStringLiteral("trader01"), unchecked);
            // Without a window manager nothing maximises; take the screen's work area as a maximised window would.
            window->setGeometry(window->screen()->availableGeometry().adjusted(0, 0, -320, -200));
            app.exit(0);
        });
    QTimer::singleShot(500, service, [service] {
        TSLoginParamField param = LoginInputRules::loginParam(
            QStringLiteral("trader01"), QStringLiteral("secret1"), 1, QDateTime::currentSecsSinceEpoch());
        service->requestLogin(param, TSLoginReplyField {});
    });
    QTimer::singleShot(20000, &app, [&app] { app.exit(3); });
    if (app.exec() != 0 || window == nullptr)
        return 1;

    QVariantMap notice { { KEY_RESULT_CODE, 0 }, { KEY_MONITOR_FLAG, 1 },
        { KEY_MONITOR_VALUE_A,
            QVariant::fromValue(QMap<qlonglong, QString> {
                { 1, "Lynxo: 600000 浦发银行 盘中异动，涨幅 3.2%" }, { 2, "Lynxo: 000001 平安银行 成交放量" } }) } };
    window->slotRecvLynxoAiOnline(notice);
    guitest::settle(2500); // the lamps follow the links on their 2 s timer
    bool ok = save(window, QStringLiteral("%1/mainwindow-%2.png").arg(folder, name));

    SettingWidget *settings = window->settingWidget();
    settings->reloadT0Params();
    settings->show();
    const char *pages[][2] = { { "btnSettingUser", "user" }, { "btnSettingLockScreen", "parameters" },
        { "btnT0ParamSet", "t0" }, { "btnSettingAbout", "about" } };
    for (const auto &page : pages) {
        settings->findChild<QPushButton *>(page[0])->click();
        ok &= save(settings, QStringLiteral("%1/settings-%2-%3.png").arg(folder, page[1], name));
    }
    settings->findChild<QPushButton *>("btnT0ParamSet")->click();
    settings->findChild<QStackedWidget *>("stackedWidget_T0Param")->setCurrentIndex(1);
    ok &= save(settings, QStringLiteral("%1/settings-t0work-%2.png").arg(folder, name));
    settings->hide();

    auto *password = new PasswordChangingView(window);
    password->show();
    ok &= save(password, QStringLiteral("%1/mainwindow-password-%2.png").arg(folder, name));
    password->close();
    auto *check = new FundAccountCheckingView(window);
    check->show();
    ok &= save(check, QStringLiteral("%1/mainwindow-fundcheck-%2.png").arg(folder, name));
    check->close();

    worker.quit();
    worker.wait();
    VexQuoteLogic::GetInstance()->destroy();
    VexBizLogic::GetInstance()->shutdown();
    manager.shutdown();
    std::_Exit(ok ? 0 : 1);
}
