#include <ModuleController.h>
#include <MsgCenter.h>

#include <QAtomicInt>
#include <QtTest>

namespace {

// An endpoint as the desks write them: registers and subscribes under its plug-in id in the constructor.
class DeskController : public ModuleController
{
    Q_OBJECT

public:
    DeskController(const QString &pluginId, QObject *parent)
        : ModuleController(pluginId, parent)
    {
        Reg(GetPluginID(), this);
        SubEvent(GetPluginID(), QStringLiteral("DESK_EVENT"), 1);
    }

    void ProcMsg(const QString &, const QVariant &, QVariant &) override { }
    void ProcEvent(const QString &, const QVariant &, QVariant &) override
    {
        hits.ref();
        emit signalEvent();
    }
    void ProcQuote(const QString &, const QVariant &, QVariant &) override { }

    QAtomicInt hits;

signals:
    void signalEvent();
};

} // namespace

class tst_ModuleController : public QObject
{
    Q_OBJECT

private slots:
    void keepsItsIdAndParent();
    void deliveriesReachTheGuiThreadQueued();
    void destroyedWithItsParentWithoutUnReg();
};

void tst_ModuleController::keepsItsIdAndParent()
{
    QObject page;
    auto *controller = new DeskController(QStringLiteral("Margindesk"), &page);
    QCOMPARE(controller->GetPluginID(), QStringLiteral("Margindesk"));
    QCOMPARE(controller->parent(), &page);
    QVERIFY(controller->inherits("IMsgProcInterface"));
    QCOMPARE(controller->metaObject()->superClass()->className(), "ModuleController");
    IMsgProcInterface::UnReg(controller->GetPluginID(), controller);
}

void tst_ModuleController::deliveriesReachTheGuiThreadQueued()
{
    DeskController controller(QStringLiteral("Quickorder"), nullptr);
    QThread *receivedOn = nullptr;
    QObject guiSide;
    connect(
        &controller, &DeskController::signalEvent, &guiSide, [&] { receivedOn = QThread::currentThread(); },
        Qt::QueuedConnection);
    MsgCenter::GetInstance()->Start();
    MsgCenter::GetInstance()->AddEvent(QStringLiteral("s"), QStringLiteral("DESK_EVENT"), QVariant());
    QTRY_VERIFY(receivedOn);
    QCOMPARE(receivedOn, QThread::currentThread());
    IMsgProcInterface::UnReg(controller.GetPluginID(), &controller);
}

// Some desks leave unregistering to the base: once the page (and with it the controller) is gone, posts of
// its types must reach nobody instead of a freed object.
void tst_ModuleController::destroyedWithItsParentWithoutUnReg()
{
    MsgCenter *hub = MsgCenter::GetInstance();
    hub->Start();
    auto *page = new QObject;
    auto *controller = new DeskController(QStringLiteral("NewSecuritiesPurchase"), page);
    hub->AddEvent(QStringLiteral("s"), QStringLiteral("DESK_EVENT"), QVariant());
    QTRY_COMPARE(controller->hits.loadRelaxed(), 1);
    delete page;

    DeskController witness(QStringLiteral("Witness"), nullptr);
    hub->AddEvent(QStringLiteral("s"), QStringLiteral("DESK_EVENT"), QVariant());
    QTRY_COMPARE(witness.hits.loadRelaxed(), 1);
    IMsgProcInterface::UnReg(witness.GetPluginID(), &witness);
}

QTEST_GUILESS_MAIN(tst_ModuleController)
#include "tst_modulecontroller.moc"
