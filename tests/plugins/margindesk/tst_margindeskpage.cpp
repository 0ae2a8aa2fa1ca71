// The desk's page as the client starts it: the two contract seeds its Initialize sends, in order. How the client
// loads the plug-in and builds the page from its meta-type id is tested beside the other desks
// (tests/plugins/tst_deskplugins.cpp).

#include <Margindesk.h>
#include <MargindeskBackstage.h>
#include <MessageIdentifiers.h>

#include <QtTest>

class tst_MargindeskPage : public QObject
{
    Q_OBJECT

private slots:
    void initializeSeedsBothContractKinds();
};

void tst_MargindeskPage::initializeSeedsBothContractKinds()
{
    QList<int> seeds;
    auto *backstage = margindesk::MargindeskBackstage::GetInstance();
    const auto connection = QObject::connect(backstage, &margindesk::MargindeskBackstage::contractInfoUpdated,
        [&seeds](QVariantMap data) { seeds << data.value(KEY_CREDIT_IDENTIFICATION).toInt(); });
    margindesk::Margindesk desk;
    QVERIFY(!desk.desk());
    desk.Initialize();
    QObject::disconnect(connection);
    QCOMPARE(seeds, (QList<int> { 1, 2 }));
    QVERIFY(desk.desk());
}

QTEST_MAIN(tst_MargindeskPage)
#include "tst_margindeskpage.moc"
