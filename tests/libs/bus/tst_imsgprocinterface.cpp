#include "BusFixture.h"

#include <QtTest>

// The endpoint base forwards to the process hub; these tests use that hub, each with ids and types of its own.
class tst_IMsgProcInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void forwardersReachTheProcessHub();
    void eventReachesOnlyProcEvent();
    void quoteCarriesTheSecurityKeyTwice();
    void endpointDestroyedAfterUnRegGetsNothing();
    void endpointDestroyedWhileRegisteredIsDropped();

private:
    MsgCenter *hub = nullptr;
};

void tst_IMsgProcInterface::initTestCase()
{
    hub = MsgCenter::GetInstance();
    QCOMPARE(MsgCenter::GetInstance(), hub);
    hub->Start();
}

void tst_IMsgProcInterface::forwardersReachTheProcessHub()
{
    Recorder endpoint;
    // Static and member call forms are the same operation.
    IMsgProcInterface::Reg(QStringLiteral("fwd"), &endpoint);
    endpoint.SubMsg(QStringLiteral("fwd"), QStringLiteral("FWD_MSG"), 1);
    IMsgProcInterface::SubEvent(QStringLiteral("fwd"), QStringLiteral("FWD_EVT"), 1);
    IMsgProcInterface::SubQuoteMsg(QStringLiteral("fwd"), QStringLiteral("FWD_QUOTE"), 1);

    QVariant record = QVariantMap { { QStringLiteral("10005"), QStringLiteral("F001") } };
    IMsgProcInterface::PubMsg(QStringLiteral("s"), QStringLiteral("FWD_MSG"), record);
    endpoint.PubEvent(QStringLiteral("s"), QStringLiteral("FWD_EVT"), record);
    IMsgProcInterface::PubQuoteMsg(QStringLiteral("s"), QStringLiteral("FWD_QUOTE"), record);

    const QList<Delivery> got = endpoint.deliveries();
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[0].handler, QStringLiteral("msg"));
    QCOMPARE(got[1].handler, QStringLiteral("event"));
    QCOMPARE(got[2].handler, QStringLiteral("quote"));
    for (const Delivery &d : got)
        QCOMPARE(d.thread, QThread::currentThread()); // Pub* bypass the queues

    IMsgProcInterface::UnReg(QStringLiteral("fwd"), &endpoint);
    IMsgProcInterface::PubMsg(QStringLiteral("s"), QStringLiteral("FWD_MSG"), record);
    QCOMPARE(endpoint.count(), 3);
}

void tst_IMsgProcInterface::eventReachesOnlyProcEvent()
{
    Recorder endpoint;
    Drain drain(*hub);
    IMsgProcInterface::Reg(QStringLiteral("both"), &endpoint);
    IMsgProcInterface::SubMsg(QStringLiteral("both"), QStringLiteral("BOTH_TYPE"), 1);
    IMsgProcInterface::SubEvent(QStringLiteral("both"), QStringLiteral("BOTH_TYPE"), 1);
    hub->AddEvent(QStringLiteral("s"), QStringLiteral("BOTH_TYPE"), QVariant());
    QVERIFY(drain.trade());
    const QList<Delivery> got = endpoint.deliveries();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].handler, QStringLiteral("event"));
    QCOMPARE(got[0].record.value(QStringLiteral("10003")).toInt(), 1);
    IMsgProcInterface::UnReg(QStringLiteral("both"), &endpoint);
}

void tst_IMsgProcInterface::quoteCarriesTheSecurityKeyTwice()
{
    Recorder endpoint;
    IMsgProcInterface::Reg(QStringLiteral("panel"), &endpoint);
    IMsgProcInterface::SubQuoteMsg(QStringLiteral("panel"), QStringLiteral("QUOTE_T"), 1);
    hub->AddQuoteMsg(QStringLiteral("600000.101"), QStringLiteral("QUOTE_T"), QVariantMap());
    QTRY_COMPARE(endpoint.count(), 1);
    const Delivery d = endpoint.deliveries().at(0);
    QCOMPARE(d.source, QStringLiteral("600000.101"));
    QCOMPARE(d.record.value(QStringLiteral("10004")).toString(), QStringLiteral("600000.101"));
    QCOMPARE(d.record.value(QStringLiteral("10002")).toString(), QStringLiteral("QUOTE_T"));
    QVERIFY(!d.record.contains(QStringLiteral("10001")));
    QVERIFY(!d.record.contains(QStringLiteral("10003")));
    IMsgProcInterface::UnReg(QStringLiteral("panel"), &endpoint);
}

void tst_IMsgProcInterface::endpointDestroyedAfterUnRegGetsNothing()
{
    Recorder witness;
    Drain drain(*hub);
    IMsgProcInterface::Reg(QStringLiteral("witness"), &witness);
    IMsgProcInterface::SubMsg(QStringLiteral("witness"), QStringLiteral("GONE_T"), 1);
    {
        Recorder page;
        IMsgProcInterface::Reg(QStringLiteral("page"), &page);
        IMsgProcInterface::SubMsg(QStringLiteral("page"), QStringLiteral("GONE_T"), 1);
        hub->AddMsg(QStringLiteral("s"), QStringLiteral("GONE_T"), QVariant());
        QVERIFY(drain.trade());
        QCOMPARE(page.count(), 1);
        IMsgProcInterface::SubMsg(QStringLiteral("page"), QStringLiteral("GONE_T"), 2);
        IMsgProcInterface::UnReg(QStringLiteral("page"), &page);
    }
    hub->AddMsg(QStringLiteral("s"), QStringLiteral("GONE_T"), QVariant());
    QVERIFY(drain.trade());
    QCOMPARE(witness.count(), 2);
    IMsgProcInterface::UnReg(QStringLiteral("witness"), &witness);
}

// An endpoint that forgets to unregister must not leave a dangling pointer in the registry.
void tst_IMsgProcInterface::endpointDestroyedWhileRegisteredIsDropped()
{
    Recorder witness;
    Drain drain(*hub);
    IMsgProcInterface::Reg(QStringLiteral("witness2"), &witness);
    IMsgProcInterface::SubEvent(QStringLiteral("witness2"), QStringLiteral("LEAK_T"), 1);
    Recorder replacement;
    {
        Recorder forgetful;
        IMsgProcInterface::Reg(QStringLiteral("forgetful"), &forgetful);
        IMsgProcInterface::Reg(QStringLiteral("forgetful-alias"), &forgetful);
        IMsgProcInterface::SubEvent(QStringLiteral("forgetful"), QStringLiteral("LEAK_T"), 1);
        IMsgProcInterface::SubEvent(QStringLiteral("forgetful-alias"), QStringLiteral("LEAK_T"), 1);
        IMsgProcInterface::Reg(QStringLiteral("kept"), &replacement);
        IMsgProcInterface::SubEvent(QStringLiteral("kept"), QStringLiteral("LEAK_T"), 1);
    }
    hub->AddEvent(QStringLiteral("s"), QStringLiteral("LEAK_T"), QVariant());
    QVERIFY(drain.trade());
    QCOMPARE(witness.count(), 1);
    QCOMPARE(replacement.count(), 1); // only the destroyed endpoint's entries went
    IMsgProcInterface::UnReg(QStringLiteral("witness2"), &witness);
    IMsgProcInterface::UnReg(QStringLiteral("kept"), &replacement);
}

QTEST_GUILESS_MAIN(tst_IMsgProcInterface)
#include "tst_imsgprocinterface.moc"
