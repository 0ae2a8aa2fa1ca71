#include "session/KickedOffDialog.h"
#include "session/LoginModuleControllor.h"
#include "session/StatusLabel.h"

#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <SkinChangeInterface.h>

#include <IMsgProcInterface.h>
#include <QPushButton>
#include <QtTest>

#include <atomic>

namespace {

class Witness : public IMsgProcInterface
{
public:
    std::atomic<int> seen { 0 };
    Witness()
    {
        Reg(QStringLiteral("tst.witness"), this);
        SubEvent(QStringLiteral("tst.witness"), EVT_KICKED_OFF, 1);
        SubEvent(QStringLiteral("tst.witness"), EVT_TRADE_CONNECTION_STATUS, 1);
    }
    ~Witness() override { UnReg(QStringLiteral("tst.witness"), this); }
    void ProcMsg(const QString &, const QVariant &, QVariant &) override { }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override { ++seen; }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }
};

} // namespace

// The client's bus endpoint over the real bus, and the kick-off notice and lamp widgets offscreen.
class TestLoginModuleControllor : public QObject
{
    Q_OBJECT

    static void postEvent(const QString &type, const QVariantMap &payload)
    {
        MsgCenter::GetInstance()->AddEvent(QStringLiteral("-1"), QVariant(type), QVariant(payload));
    }
    static void postMsg(const QString &type, const QVariantMap &payload)
    {
        MsgCenter::GetInstance()->AddMsg(QStringLiteral("-1"), QVariant(type), QVariant(payload));
    }

private slots:
    void initTestCase()
    {
        MsgCenter::GetInstance()->Start();
        LoginModuleControllor::GetInstance()->registerOnBus();
    }

    void busNoticesBecomeSignals_data()
    {
        QTest::addColumn<bool>("event");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariantMap>("payload");
        QTest::addColumn<QString>("signal");
        const QVariantMap none;
        QTest::newRow("kicked off elsewhere (-1)")
            << true << EVT_KICKED_OFF << QVariantMap { { KEY_RESULT_CODE, -1 } } << "kick";
        QTest::newRow("session unknown to the gateway (-99)")
            << true << EVT_KICKED_OFF << QVariantMap { { KEY_RESULT_CODE, -99 } } << "kick";
        QTest::newRow("kick-off code 0 is ignored")
            << true << EVT_KICKED_OFF << QVariantMap { { KEY_RESULT_CODE, 0 } } << "";
        QTest::newRow("kick-off without a code is ignored") << true << EVT_KICKED_OFF << none << "";
        QTest::newRow("trade link without the connected key") << true << EVT_TRADE_CONNECTION_STATUS << none << "trade";
        QTest::newRow("quote link") << true << EVT_QUOTE_CONNECTION_STATUS << QVariantMap { { KEY_CONNECTED, true } }
                                    << "quote";
        QTest::newRow("monitoring: AI online") << false << MSG_LYNXO_AI_ONLINE_REPLY << none << "ai";
        QTest::newRow("monitoring: raise and cut price") << false << MSG_LYNXO_RAISE_CUT_PRICE_REPLY << none << "price";
    }
    void busNoticesBecomeSignals()
    {
        QFETCH(bool, event);
        QFETCH(QString, type);
        QFETCH(QVariantMap, payload);
        QFETCH(QString, signal);
        LoginModuleControllor *endpoint = LoginModuleControllor::GetInstance();
        QSignalSpy kick(endpoint, &LoginModuleControllor::signalOnKickOff);
        QSignalSpy trade(endpoint, &LoginModuleControllor::signalTCConnectionStatusUpdated);
        QSignalSpy quote(endpoint, &LoginModuleControllor::signalQCConnectionStatusUpdated);
        QSignalSpy ai(endpoint, &LoginModuleControllor::signalLynxoAiOnlineReply);
        QSignalSpy price(endpoint, &LoginModuleControllor::signalLynxoRaiseCutPriceReply);
        const QMap<QString, QSignalSpy *> spies { { "kick", &kick }, { "trade", &trade }, { "quote", &quote },
            { "ai", &ai }, { "price", &price } };
        if (event)
            postEvent(type, payload);
        else
            postMsg(type, payload);
        // A marker behind the notice: once it is through, the notice was handled.
        postEvent(EVT_QUOTE_CONNECTION_STATUS, QVariantMap { { QStringLiteral("marker"), true } });
        QTRY_VERIFY(
            !quote.isEmpty() && quote.last().at(0).toMap().contains(QStringLiteral("marker")));
        for (auto it = spies.cbegin(); it != spies.cend(); ++it) {
            const int expected = (it.key() == signal ? 1 : 0) + (it.key() == QLatin1String("quote") ? 1 : 0);
            QCOMPARE(it.value()->count(), expected);
        }
        if (!signal.isEmpty())
            QCOMPARE(spies.value(signal)->first().at(0).toMap().value(KEY_RESULT_CODE), payload.value(KEY_RESULT_CODE));
    }

    void nothingAfterUnregistering()
    {
        LoginModuleControllor *endpoint = LoginModuleControllor::GetInstance();
        endpoint->unregisterFromBus();
        QSignalSpy trade(endpoint, &LoginModuleControllor::signalTCConnectionStatusUpdated);
        QSignalSpy kick(endpoint, &LoginModuleControllor::signalOnKickOff);
        // A second endpoint sees the same deliveries: once it has the last one, the bus is through.
        Witness witness;
        postEvent(EVT_KICKED_OFF, QVariantMap { { KEY_RESULT_CODE, -1 } });
        postEvent(EVT_TRADE_CONNECTION_STATUS, QVariantMap { { KEY_CONNECTED, true } });
        QTRY_COMPARE(witness.seen.load(), 2);
        QCOMPARE(trade.count(), 0);
        QCOMPARE(kick.count(), 0);
        endpoint->registerOnBus();
    }

    void kickedOffDialog()
    {
        KickedOffDialog dialog;
        QCOMPARE(dialog.size(), QSize(420, 260));
        QCOMPARE(dialog.tipText(), QStringLiteral("该用户在其它位置登陆！当前用户下线！"));
        dialog.setTipText(QStringLiteral("会话已失效"));
        QCOMPARE(dialog.tipText(), QStringLiteral("会话已失效"));
        dialog.show();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("btnOK"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
    }

    void statusLampPaintsItsStateAtOnce()
    {
        StatusLabel lamp;
        lamp.setText(QStringLiteral("text is not painted"));
        lamp.resize(10, 10);
        lamp.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lamp));
        const QColor ok(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("connectionOk")));
        const QColor no(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("connectionNo")));
        QVERIFY(ok.isValid() && no.isValid() && ok != no);
        lamp.setConnected(true);
        QVERIFY(lamp.isConnected());
        QImage image = lamp.grab().toImage();
        QCOMPARE(image.pixelColor(5, 5).rgb(), ok.rgb());
        QVERIFY(image.pixelColor(0, 0).rgb() != ok.rgb()); // outside the circle
        lamp.setConnected(false);
        image = lamp.grab().toImage();
        QCOMPARE(image.pixelColor(5, 5).rgb(), no.rgb());
    }
};

QTEST_MAIN(TestLoginModuleControllor)
#include "tst_loginmodulecontrollor.moc"
