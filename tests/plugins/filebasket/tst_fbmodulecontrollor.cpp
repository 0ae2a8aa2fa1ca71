// The desk's bus endpoint: each subscribed type reaches exactly one place, the direct hand-overs on the calling
// (bus) thread and everything else as one signal.

#include <FBModuleControllor.h>
#include <MessageIdentifiers.h>

#include <QSignalSpy>
#include <QtTest>

using namespace filebasket;

// Feeds the controller one bus type per data row and records where the payload comes out. Three
// places are plain callbacks handed over in Targets, the other eight are signals watched by spies,
// and both kinds write their name into one list that is compared with the row's target. A second
// test pins the size of the subscription list, so the routing rows and that list have to be
// changed together.
class tst_FBModuleControllor : public QObject
{
    Q_OBJECT

private slots:
    void routing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("event");
        QTest::addColumn<QString>("target");
        QTest::newRow("spot order update") << EVT_OMS_ENTRUST_UPDATED << true << "orderUpdate";
        QTest::newRow("credit order update") << EVT_CREDIT_ENTRUST_UPDATED << true << "orderUpdate";
        QTest::newRow("spot execution") << EVT_OMS_DEAL_UPDATED << true << "signalExecutionUpdated";
        QTest::newRow("credit execution") << EVT_CREDIT_DEAL_UPDATED << true << "signalExecutionUpdated";
        QTest::newRow("spot fund") << EVT_OMS_FUND_UPDATED << true << "signalFundUpdated";
        QTest::newRow("fund assets") << EVT_FUND_ASSETS_UPDATED << true << "signalFundUpdated";
        QTest::newRow("credit fund") << EVT_CREDIT_FUND_UPDATED << true << "signalFundUpdated";
        QTest::newRow("credit balance") << EVT_CREDIT_BALANCE_UPDATED << true << "signalFundUpdated";
        QTest::newRow("spot position") << EVT_OMS_POSITION_UPDATED << true << "signalPositionUpdated";
        QTest::newRow("credit position") << EVT_CREDIT_POSITION_UPDATED << true << "signalPositionUpdated";
        QTest::newRow("algo task") << EVT_ALGO_TASK_UPDATED << true << "signalAlgoTaskUpdated";
        QTest::newRow("lending limits") << EVT_MARGIN_LENDING_LIMIT_UPDATED << true << "signalQuotaReply";
        QTest::newRow("credit contracts") << EVT_CREDIT_CONTRACT_UPDATED << true << "signalContractReply";
        QTest::newRow("spot order reply") << MSG_OMS_ENTRUST_REPLY << false << "orderReply";
        QTest::newRow("credit order reply") << MSG_CREDIT_ENTRUST_REPLY << false << "orderReply";
        QTest::newRow("spot cancel reply") << MSG_OMS_CANCEL_REPLY << false << "cancelReply";
        QTest::newRow("credit cancel reply") << MSG_CREDIT_CANCEL_REPLY << false << "cancelReply";
        QTest::newRow("algo task reply") << MSG_ALGO_TASK_REPLY << false << "signalAlgoTaskReply";
        QTest::newRow("algo operate reply") << MSG_ALGO_OPERATE_REPLY << false << "signalAlgoOperateReply";
        // The appended character leaves a type that merely begins like a subscribed one. Matching
        // by prefix would send it to signalFundUpdated; the row expects it to reach nothing.
        QTest::newRow("an event not subscribed") << EVT_OMS_FUND_UPDATED + "9" << true << "";
        // EVT_OMS_ENTRUST_UPDATED reaches orderUpdate through ProcEvent, yet the same string given
        // to ProcMsg must be dropped. The two entry points therefore may not share one lookup by
        // type alone.
        QTest::newRow("an event type as a message") << EVT_OMS_ENTRUST_UPDATED << false << "";
    }
    void routing()
    {
        QFETCH(QString, type);
        QFETCH(bool, event);
        QFETCH(QString, target);
        QStringList reached;
        FBModuleControllor::Targets targets;
        const QVariantMap payload { { KEY_FUND_ACCOUNT, QStringLiteral("10880001") } };
        // The sinks hold reached by reference, so it is declared before the controller and
        // outlives it. A failing QCOMPARE returns from the lambda only, before the name is added,
        // so the target is then missing from the list as well.
        const auto sink = [&reached, payload](const char *name) {
            return [&reached, payload, name](const QVariantMap &map) {
                QCOMPARE(map, payload);
                reached << QLatin1String(name);
            };
        };
        targets.orderReply = sink("orderReply");
        targets.cancelReply = sink("cancelReply");
        targets.orderUpdate = sink("orderUpdate");
        FBModuleControllor controller(QStringLiteral("Filebasket"), targets);
        const QStringList signalNames { "signalExecutionUpdated", "signalFundUpdated", "signalPositionUpdated",
            "signalAlgoTaskReply", "signalAlgoTaskUpdated", "signalAlgoOperateReply", "signalContractReply",
            "signalQuotaReply" };
        // QSignalSpy is a QObject and cannot be copied or moved, hence the pointers. The index of
        // a spy is also the index of its name in signalNames, which the check below relies on.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const QString &name : signalNames) {
            // The lookup compares signature text such as signalFundUpdated(QVariantMap). A renamed
            // signal or another parameter list gives index -1 and an invalid spy that counts
            // nothing, so the row aiming at that signal fails.
            const QMetaMethod method = controller.metaObject()->method(
                controller.metaObject()->indexOfSignal(QMetaObject::normalizedSignature(
                    (name + "(QVariantMap)").toLatin1().constData())));
            spies.push_back(std::make_unique<QSignalSpy>(&controller, method));
        }
        QVariant data(payload);
        // No event loop runs between this call and the checks, so a delivery that was queued would
        // not be seen and its row would fail.
        if (event)
            controller.ProcEvent(QStringLiteral("bus"), QVariant(type), data);
        else
            controller.ProcMsg(QStringLiteral("bus"), QVariant(type), data);
        for (std::size_t i = 0; i < spies.size(); ++i) {
            if (spies[i]->count() > 0) {
                QCOMPARE(spies[i]->count(), 1);
                QCOMPARE(spies[i]->at(0).at(0).toMap(), payload);
                reached << signalNames.at(int(i));
            }
        }
        // Comparing the whole list catches a missing delivery, a wrong place and a second place at
        // once. A callback run twice shows up too, as its name is listed twice.
        QCOMPARE(reached, target.isEmpty() ? QStringList() : QStringList { target });
    }

    void everyRoutedTypeIsSubscribed()
    {
        QSet<QString> events;
        QSet<QString> messages;
        // The second member of a subscription is true for an event and false for a message. Sets
        // drop repeats, so with 19 entries in total, 13 and 6 distinct types leave no room for one
        // listed twice within its kind.
        for (const auto &type : FBModuleControllor::subscriptions())
            (type.second ? events : messages).insert(type.first);
        QCOMPARE(FBModuleControllor::subscriptions().size(), 19);
        QCOMPARE(events.size(), 13);
        QCOMPARE(messages.size(), 6);
        QVERIFY(events.contains(EVT_FUND_ASSETS_UPDATED) && messages.contains(MSG_ALGO_OPERATE_REPLY));
    }
};

QTEST_GUILESS_MAIN(tst_FBModuleControllor)
#include "tst_fbmodulecontrollor.moc"
