/*
 * Lets a test act as the trading counter: specs become protobuf pushes, travel through the gateway
 * and the session, and are awaited in the store. A session must be started before anything is
 * pushed, because the waits end only when the store has the data. The free helpers add accounts,
 * empty the toast queue and read back model columns and files.
 */
#pragma once

// The process trade session connected to the loopback trade gateway (TLS with its test CA): the gateway pushes
// orders and executions, the session files them in the store and announces them on the bus, and the transaction
// hub tells the views. Cancels and queries the views send arrive at the gateway.

#include "CommonFixtures.h"
#include "TradeGateway.h"
#include "WaitBound.h"

#include <HVToolTips.h>
#include <HVToolTipsThread.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QtTest>

namespace viewtest {

namespace pb = com::halvanesec::trellon::plenwise::model;

// Text members are borrowed pointers, so they must stay valid until the push has been made and
// awaited; string literals do. Only the account and the order number lack a default.
struct OrderSpec
{
    const char *account;
    const char *entrustNo;
    int status = 2;
    int side = 1;
    int insertTime = 93000000;
    const char *code = "600000";
    int market = 101;
    double quantity = 1000;
    double price = 10.5;
    const char *remark = "";
    int orderType = 2;
};

struct DealSpec
{
    const char *account;
    const char *dealNo;
    const char *entrustNo;
    int side = 1;
    int dealTime = 93015000;
    double quantity = 100;
    double price = 10;
    const char *code = "600000";
    int market = 101;
};

class ViewSession
{
public:
    vextest::TradeGateway gateway { vextest::TradeGateway::Options { true, true } };

    // Returns true once the session reports a connection and false if the time limit runs out
    // first.
    bool start()
    {
        // The certificate path has to be in the environment before the session connects, so that
        // the TLS library can find the test CA when it checks the gateway.
        qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
        session->connect();
        return QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound());
    }

    static pb::EntrustEntity entrust(const OrderSpec &spec)
    {
        pb::EntrustEntity push;
        push.set_custid(spec.account);
        push.set_entrustno(spec.entrustNo);
        push.set_ordstatus(static_cast<pb::OrderStatus>(spec.status));
        push.set_side(static_cast<pb::Side>(spec.side));
        push.set_ordertype(static_cast<pb::OrderType>(spec.orderType));
        push.set_inserttime(spec.insertTime);
        push.set_securitycode(spec.code);
        push.set_marketcode(static_cast<pb::MarketCode>(spec.market));
        push.set_entrustquantity(spec.quantity);
        push.set_entrustprice(spec.price);
        push.set_ordrejreason(spec.remark);
        // The second order number is derived from the first, so E1 becomes KE1.
        push.set_kalorderno(std::string("K") + spec.entrustNo);
        return push;
    }

    // Pushes the orders and waits until the store holds the last one.
    bool pushOrders(const QList<OrderSpec> &orders)
    {
        for (const OrderSpec &spec : orders)
            gateway.pushEntrust(entrust(spec));
        // Only the last order is awaited, which relies on pushes being filed in the order they
        // were sent. The list must not be empty.
        const OrderSpec &last = orders.last();
        return QTest::qWaitFor(
            [&] {
                VexBusinessData *store = VexBusinessData::GetInstance();
                TSEntrustEntityField out {};
                const QString account = QString::fromUtf8(last.account);
                // The caller does not say which kind the account is, so the ordinary book is tried
                // first and then the credit one.
                const bool found = store->GetKalOrderByOrderID(account, account, QString::fromUtf8(last.entrustNo), out)
                    || store->GetKalCreditOrderByOrderID(account, account, QString::fromUtf8(last.entrustNo), out);
                // Finding the order is not enough: when a push updates an order already stored,
                // the old record would match at once, so the status must match too.
                return found && int(out.ordStatus) == last.status;
            },
            vextest::waitBound());
    }

    // Sends the executions and waits for the last one by its number alone, in the ordinary or the
    // credit book. The list must not be empty, and a last number that is already stored ends the
    // wait at once.
    bool pushDeals(const QList<DealSpec> &deals)
    {
        for (const DealSpec &spec : deals) {
            pb::ExecutionEntity push;
            push.set_custid(spec.account);
            push.set_dealno(spec.dealNo);
            push.set_entrustno(spec.entrustNo);
            push.set_side(static_cast<pb::Side>(spec.side));
            push.set_dealtime(spec.dealTime);
            push.set_dealquantity(spec.quantity);
            push.set_dealprice(spec.price);
            // The amount is not part of the spec: the defaults of 100 at 10 give 1000.
            push.set_dealamount(spec.quantity * spec.price);
            push.set_securitycode(spec.code);
            push.set_marketcode(static_cast<pb::MarketCode>(spec.market));
            gateway.pushExecution(push);
        }
        const DealSpec &last = deals.last();
        return QTest::qWaitFor(
            [&] {
                VexBusinessData *store = VexBusinessData::GetInstance();
                TSExecutionEntityField out {};
                const QString account = QString::fromUtf8(last.account);
                return store->GetKalDealsByExcuteID(account, account, QString::fromUtf8(last.dealNo), out)
                    || store->GetKalCreditDealsByExcuteID(account, account, QString::fromUtf8(last.dealNo), out);
            },
            vextest::waitBound());
    }
};

// A fund account in the store: kind "0" spot, "7" credit.
inline void addAccount(
    const QByteArray &account, const QByteArray &kind, const QByteArray &product = QByteArray(), int counterType = 5)
{
    TSFundAccountField field {};
    fixtures::setText(field.FundAccount, account);
    fixtures::setText(field.AssetProp, kind);
    fixtures::setText(field.ProductName, product);
    field.counterType = TSCounterTypeEnum(counterType);
    VexBusinessData::GetInstance()->AddFundAccount(field);
}

// Closes the toasts the pages raised: toasts left on screen would outlive the application object.
inline void drainToasts()
{
    HVToolTips::setTiming(HVToolTipsTiming { 1, 1, 1, 1 });
    HVToolTipsThread *queue = HVToolTipsThread::instance();
    // Each try closes whatever is on screen at that moment, so a toast raised by a command still
    // pending is caught by a later try. The queue counts as empty only when both toasts and
    // commands are gone.
    const auto drained = [queue] {
        for (HVToolTips *toast : queue->stackedToasts()) {
            if (toast)
                toast->slotUserForceClose();
        }
        return queue->stackedToasts().isEmpty() && queue->pendingCommands() == 0;
    };
    QTRY_VERIFY(drained());
    // Running the remaining events may raise further toasts, hence the second check before the
    // queue is stopped.
    QCoreApplication::processEvents();
    QTRY_VERIFY(drained());
    queue->stop();
}

// Reads the top-level rows of one column as text, in the model's current row order, which lets a
// test compare a whole column at once.
inline QStringList column(const QAbstractItemModel &model, int col, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, col), role).toString();
    return texts;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as a file without content.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace viewtest
