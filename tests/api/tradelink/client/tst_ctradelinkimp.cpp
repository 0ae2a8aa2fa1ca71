#include "CTradelinkImp.h"
#include "FakeSystemInfo.h"
#include "RecordingSpi.h"
#include "StringCipher.h"
#include "TradeGateway.h"
#include "algo.pb.h"
#include "mgr/PortfolioManager.pb.h"
#include "trade.pb.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace com::halvanesec::trellon::plenwise::model;
namespace pm = com::halvanesec::trellon::PortfolioManager::protobuf;
using vextest::TradeGateway;

using Sender = std::function<void(CTradelink &)>;
using EnvelopeCheck = std::function<void(const KalMessage &)>;
Q_DECLARE_METATYPE(Sender)
Q_DECLARE_METATYPE(EnvelopeCheck)

namespace {

template <typename T>
T zero()
{
    T r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// One canned HTTP answer per connection, counting the requests: the internet-address service.
class FakeHttpServer : public QObject
{
public:
    explicit FakeHttpServer(QByteArray body) : m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + "/ip"; }
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_body;
};

[[maybe_unused]] std::shared_ptr<vex::FakeSystemInfo> fakeMachine()
{
    auto info = std::make_shared<vex::FakeSystemInfo>();
    info->cpu = QStringLiteral("BFEBFBFF000906EA BFEBFBFF000906EA");
    info->diskSerial = QStringLiteral("WD-WCC4E1234567");
    info->rootPath = QStringLiteral("C:/");
    info->fileSystemType = QStringLiteral("NTFS");
    info->totalBytes = qint64(237) * 1024 * 1024 * 1024 + 5;
    info->label = QStringLiteral("Data");
    info->serial = 0x5A3C91E7;
    info->host = QStringLiteral("DESKTOP-4F2K9QX");
    return info;
}

} // namespace

class tst_CTradelinkImp : public QObject
{
    Q_OBJECT

    RecordingSpi m_spi;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("vex.tradelink.debug=false")); }

    void requestsWithoutTransportRaise()
    {
        CTradelink *api = CTradelink::createTradeApi();
        auto expectNoHandle = [](const std::function<void()> &call) {
            try {
                call();
                QFAIL("no error");
            } catch (const std::domain_error &e) {
                QCOMPARE(QByteArray(e.what()), QByteArray("netHandle is nullptr"));
            }
        };
        expectNoHandle([&] { api->sendEntrustReq(zero<TSSingleEntrustField>()); });
        expectNoHandle([&] { api->sendLoginReq(zero<TSLoginParamField>()); });
        expectNoHandle([&] { api->connect(true, false); });
        expectNoHandle([&] { api->sendPortfolioInstanceManagerReq(zero<TSPortfolioInstanceParamField>(), TSProtfolioOperaterEnum(7)); });
        api->registerSpi(&m_spi);
        api->init("127.0.0.1", TradeGateway::replyTypeFor(0) + 1, "");
        api->release();
        expectNoHandle([&] { api->sendQueryEntrustReq(zero<TSQueryEntrustField>()); });
        expectNoHandle([&] { api->sendBizHeartBeatReq(zero<TSBizHeartbeatField>()); });
        api->release(); // twice is harmless
    }

    void argumentErrors()
    {
        CTradelink *api = CTradelink::createTradeApi();
        QVERIFY_EXCEPTION_THROWN(api->registerSpi(nullptr), std::invalid_argument);
        try {
            api->init(nullptr, 8000, "");
            QFAIL("no error");
        } catch (const std::invalid_argument &e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("invalid of argument : address or port"));
        }
        api->init("127.0.0.1", 0, ""); // port 0 is accepted
        api->release();
    }
};

QTEST_GUILESS_MAIN(tst_CTradelinkImp)
#include "tst_ctradelinkimp.moc"
