#include "VexBizLogic.h"

#include <QtTest>

#include <cstring>

// Lifecycle and small services of the trade session.
class TestVexBizLogic : public QObject
{
    Q_OBJECT

private slots:
    void instanceIsProcessWide()
    {
        QVERIFY(VexBizLogic::GetInstance() != nullptr);
        QCOMPARE(VexBizLogic::GetInstance(), VexBizLogic::GetInstance());
        QVERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
    }

    void loginParamLosesItsPassword()
    {
        TSLoginParamField param {};
        std::strcpy(param.UserName, "trader01");
        std::strcpy(param.PassWord, "secret");
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->setUserParam(param);
        session->setLoginParam(param);

        TSLoginParamField user {};
        TSLoginParamField login {};
        session->getUserParam(user);
        session->getLoginParam(login);
        QCOMPARE(QByteArray(user.PassWord), QByteArray("secret"));
        QCOMPARE(QByteArray(login.UserName), QByteArray("trader01"));
        const TSLoginParamField zero {};
        QVERIFY(std::memcmp(login.PassWord, zero.PassWord, sizeof zero.PassWord) == 0);
    }

    void requestBeforeInitFails()
    {
        TSQueryFundAssetsField request {};
        QVERIFY_EXCEPTION_THROWN(VexBizLogic::GetInstance()->sendFundAssetsQryReq(request), std::domain_error);
    }
};

QTEST_GUILESS_MAIN(TestVexBizLogic)
#include "tst_vexbizlogic.moc"
