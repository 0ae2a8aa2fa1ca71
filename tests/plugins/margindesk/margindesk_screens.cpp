// Shows the margin desk's pieces as a trader sees them and saves pictures of them: the order split table over
// three credit accounts with a split in place, the parameter header in both modes, and both confirmations.
// Not a test: margindesk_screens <folder> [dark|light], under Xvfb.

#include "MargindeskFixture.h"

#include <AlgoOrderMessageWidget.h>
#include <MargindeskBackstage.h>
#include <MessageIdentifiers.h>
#include <OrderMessageWidget.h>
#include <ParamSettingWidget1.h>
#include <SkinChangeInterface.h>
#include <SplitOrderWidget.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace margindesk;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int skin = argc > 2 && QByteArray(argv[2]) == "light" ? 1 : 0;
    SkinChangeInterface::getInstance()->skinKind = skin;
    app.setStyleSheet(SkinChangeInterface::styleSheet(skin));
    const QString suffix = skin ? QStringLiteral("-light") : QString();
    QTemporaryDir dir;
    ClientConfig::setFilePath(dir.filePath(QStringLiteral("config.ini")));
    // Reverse repo codes are not queried: take 600000 among them, so that the picture needs no gateway.
    mdtest::writeSettings({ { QStringLiteral("t0para/nhgdm"), QStringLiteral("600000") } });
    mdtest::setUser("trader1");
    mdtest::addCreditAccount("98800001", "稳健一号", 1250000);
    mdtest::addCreditAccount("98800002", "成长二号", 830000.5);
    mdtest::addCreditAccount("98800003", "量化三号", -20000);
    mdtest::addSecurities();

    QWidget page;
    page.resize(1000, 420);
    auto *layout = new QVBoxLayout(&page);
    auto *header = new ParamSettingWidget1(&page);
    auto *table = new SplitOrderWidget(&page);
    layout->addWidget(header);
    layout->addWidget(table);
    page.show();
    header->setSecurityCode(QStringLiteral("600000"));
    header->setSecurity(QStringLiteral("600000.101"));
    table->setSecurityId(QStringLiteral("600000.101"));
    table->setSide(14);
    // Maxima as the gateway answers them.
    for (const auto &answer : { std::make_pair("98800001", 50000.0), std::make_pair("98800002", 700.0),
             std::make_pair("98800003", 80000.0) }) {
        auto &rows = const_cast<std::map<QString, SplitAccountInfo> &>(table->accounts());
        rows[QString::fromLatin1(answer.first)].maxOrderQty = qint64(answer.second);
    }
    table->setPrice(10.5);
    table->setOrderQty(3000);
    QApplication::processEvents();
    page.grab().save(out + QStringLiteral("/margindesk-split%1.png").arg(suffix));

    table->findChild<QComboBox *>(QStringLiteral("comboBox_splitOrderType"))->setCurrentIndex(2);
    header->setOfferType(12);
    QApplication::processEvents();
    page.grab().save(out + QStringLiteral("/margindesk-split-available%1.png").arg(suffix));

    std::vector<SplitAccountInfo> rows;
    table->getAllocatedAccounts(rows);
    QList<TSSingleEntrustField> orders;
    int n = 0;
    for (const SplitAccountInfo &row : rows) {
        TSSingleEntrustField o {};
        o.requestParams = {};
        mdtest::setText(o.requestParams.fundAccount, QByteArray(row.fundAccount.FundAccount));
        mdtest::setText(o.securityCode, "600000");
        mdtest::setText(o.kalOrderNo, QByteArray::number(++n));
        o.marketCode = TSMarketCodeEnum(101);
        o.side = TSSideEnum(14);
        o.entrustQuantity = double(row.allocatedQty);
        o.entrustPrice = 10.5;
        o.orderType = TSOrderTypeEnum(2);
        orders << o;
    }
    OrderMessageWidget confirm(orders, &page);
    confirm.show();
    QApplication::processEvents();
    confirm.grab().save(out + QStringLiteral("/margindesk-confirm%1.png").arg(suffix));
    confirm.close();

    QList<TSAlgoTaskField> tasks;
    for (const TSSingleEntrustField &o : orders) {
        TSAlgoTaskField t {};
        mdtest::setText(t.requestParams.fundAccount, QByteArray(o.requestParams.fundAccount));
        mdtest::setText(t.securityCode, "600000");
        mdtest::setText(t.strategyName, "TWAP");
        mdtest::setText(t.strategyParam, "participationRate&&0.2||limitPrice&&10.6");
        t.marketCode = TSMarketCodeEnum(101);
        t.side = TSSideEnum(14);
        t.entrustQuantity = o.entrustQuantity;
        t.timeStart = QDateTime(QDate::currentDate(), QTime(9, 30)).toSecsSinceEpoch();
        t.timeEnd = QDateTime(QDate::currentDate(), QTime(14, 57)).toSecsSinceEpoch();
        tasks << t;
    }
    AlgoOrderMessageWidget algo(tasks, &page);
    algo.show();
    QApplication::processEvents();
    algo.grab().save(out + QStringLiteral("/margindesk-algo-confirm%1.png").arg(suffix));
    algo.close();
    return 0;
}
