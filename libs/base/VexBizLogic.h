#pragma once

#include "CTradeCenterSpi.h"
#include "CTradelink.h"
#include "RecordText.h"
#include "TradeRecords.h"

#include <RecordTextQt.h>

#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

Q_DECLARE_LOGGING_CATEGORY(vexBase)

Q_DECLARE_METATYPE(TSAlgoOperateReplyField)
Q_DECLARE_METATYPE(TSAlgoStrategyTypeField)
Q_DECLARE_METATYPE(TSBankAccountField)
Q_DECLARE_METATYPE(TSBankSecTransferRecordField)
Q_DECLARE_METATYPE(TSFundAccRelationField)
Q_DECLARE_METATYPE(TSTransferRecordField)

class CalculateTotalAssets;

// The process-wide trade session: owns the trade gateway client, receives its callbacks, stores every reply
// and push in VexBusinessData and then announces it on the bus. Pages, views and plug-ins reach the trade
// gateway only through this object.
//
// Threads: requests run on the caller's thread; callbacks arrive on the gateway client's dispatcher thread
// (onMessageNotify on the transport's notice thread). The virtual operations below are called across library
// borders in this order, so their order is part of the interface.
//
// The instance is never destroyed: threads that still hold it at exit keep a valid object. Call shutdown()
// before the process ends to release the gateway client and stop the session's threads.
class VexBizLogic : public CTradeCenterSpi
{
public:
    static VexBizLogic *GetInstance();

    // ---- Callbacks of the trade gateway client, in the interface's order -------------------------------
    void onMessageNotify(const TSMessageNotifyField &notice) override;
    void onLoginReply(const TSLoginReplyField &reply) override;
    void onLogoutReply(const TSLogoutReplyField &reply) override;
    void onNoLoginReply(const TSNoLoginReplyField &reply) override;
    void onBizHeartbeatReply(const TSBizHeartbeatField &reply) override;
    void onQueryFuncListReply(const TSQueryFuncListReplyField &reply) override;
    void onTradingUserInfoUpdateReply(const TSTradingUserInfoUpdateReplyField &reply) override;
    void onValidateFundAccPwdReply(const TSValidateFundAccPwdReplyField &reply) override;
    void onFundAccLoginReply(const TSFundAccLoginReplyField &reply) override;
    void onNewSharesPurchaseReply(const TSNewSharesPurchaseReplyField &reply) override;
    void onQueryNewSharesMatchingNoReply(const TSQueryNewSharesMatchingNoReplyField &reply) override;
    void onQueryNewSharesWinningLotReply(const TSQueryNewSharesWinningLotReplyField &reply) override;
    void onQueryNewSharesInfoReply(const TSQueryNewSharesInfoReplyField &reply) override;
    void onQueryNewSharesPurchaseQuotaReply(const TSQueryNewSharesPurchaseQuotaReplyField &reply) override;
    void onSingleEntrustReply(const TSSingleEntrustReplyField &reply) override;
    void onSingleCancellationReply(const TSSingleCancellationReplyField &reply) override;
    void onQueryMDCSecurityInfoReply(const TSQueryMdcSecurityInfoReplyField &reply) override;
    void onQueryStrategyApiConfigReply(const TSQueryStrategyApiConfigReplyField &reply) override;
    void onQueryMaxOrderQtyReply(const TSQueryMaxOrderQtyReplyField &reply) override;
    void onQueryBalanceReply(const TSQueryBalanceReplyField &reply) override;
    void onQueryFundAssetsReply(const TSQueryFundAssetsReplyField &reply) override;
    void onQueryCreditBalanceReply(const TSQueryCreditBalanceReplyField &reply) override;
    void onQueryStockReply(const TSQueryStockReplyField &reply) override;
    void onQueryEntrustReply(const TSQueryEntrustReplyField &reply) override;
    void onQueryExecutionReply(const TSQueryExecutionReplyField &reply) override;
    void onQueryCounterEntrustReply(const TSQueryEntrustReplyField &reply) override;
    void onQueryCreditCashStockReply(const TSQueryStockReplyField &reply) override;
    void onQueryCreditSubjectsReply(const TSQueryCreditSubjectsReplyField &reply) override;
    void onQueryCustCreditInfoReply(const TSQueryCustCreditInfoReplyField &reply) override;
    void onQueryCreditContractInfoReply(const TSQueryCreditContractInfoReplyField &reply) override;
    void onQueryMarginSecuritiesLendingMinLimitInfoReply(
        const TSQueryMarginSecuritiesLendingMinLimitReplyField &reply) override;
    void onQueryFundAccRelationReply(const TSQueryFundAccRelationReplyField &reply) override;
    void onEntrustPush(const TSEntrustEntityField &order) override;
    void onExecutionPush(const TSExecutionEntityField &deal) override;
    void onFundPush(const TSFundEntityField &fund) override;
    void onSharePush(const TSShareEntityField &share) override;
    void onCashFundAssetPush(const TSCashFundAssetField &asset) override;
    void onCreditBalanceInfoPush(const TSCreditBalanceInfoField &info) override;
    void onAlgoTaskEntityPush(const TSAlgoTaskEntityField &task) override;
    void onAlgoTaskReply(const TSAlgoTaskReplyFiled &reply) override;
    void onAlgoOperateReply(const TSAlgoOperateReplyField &reply) override;
    void onQueryAlgoTaskReply(const TSQueryAlgoTaskReplyField &reply) override;
    void onQueryAlgoStrategyTypeReply(const TSQueryAlgoStrategyTypeReplyField &reply) override;
    void onPortfolioInfoReplyAdd(const TSPMReply &reply) override;
    void onPortfolioInfoReplyUpdate(const TSPMReply &reply) override;
    void onPortfolioInfoReplyDel(const TSPMReply &reply) override;
    void onPortfolioInfoReplyQuery(const TSPortfolioInfoReplyField &reply) override;
    void onPortfolioDetailReplyAdd(const TSPMReply &reply) override;
    void onPortfolioDetailReplyUpdate(const TSPMReply &reply) override;
    void onPortfolioDetailReplyDel(const TSPMReply &reply) override;
    void onPortfolioDetailReplyQuery(const TSPortfolioDetailReplyField &reply) override;
    void onPortfolioInstanceReplyAdd(const TSPortfolioInstanceReplyField &reply) override;
    void onPortfolioInstanceReplyUpdate(const TSPMReply &reply) override;
    void onPortfolioInstanceReplyQuery(const TSPortfolioInstanceReplyField &reply) override;
    void onBankSecTransferReply(const TSBankSecTransferReplyField &reply) override;
    void onBankSecTransferCustBankQueryReply(const TSBankSecTransferCustBankQueryReplyField &reply) override;
    void onBankSecTransferQueryReply(const TSBankSecTransferQueryReplyField &reply) override;
    void onTransferReply(const TSTransferReplyField &reply) override;
    void onTransferQueryReply(const TSTransferQueryReplyField &reply) override;
    // Hands on the bus posts the callbacks of this thread gathered (see postMsg).
    void onCallbacksIdle() override;

    // ---- Session ----------------------------------------------------------------------------------------
    // Once only: registers the callbacks, sets up the gateway client and starts the bus. An empty address or
    // port raises std::invalid_argument from the gateway client.
    virtual void init(const QString &address, const QString &port, const QString &ipLookupUrl);
    // Asks the gateway client to connect (reconnecting, TLS) unless connected; the outcome comes as a notice.
    virtual void connect();
    // Ends the session; init and connect may start a new one.
    virtual void destroy();

    // ---- Blocking requests: send, then wait at most the bound for the reply --------------------------------
    // The reply is preset with result code 2 and a time-out text. At most one request of a kind is outstanding:
    // a second caller of the same kind waits until the first is done. Lists in a reply handed back here belong
    // to the caller; free them with releaseLists (or delete[]).
    virtual void LoginReq(const TSLoginParamField &request, TSLoginReplyField &reply);
    virtual void FuncListReq(const TSQueryFuncListField &request, TSQueryFuncListReplyField &reply);
    virtual void FunAccReq(const TSFundAccLoginField &request, TSFundAccLoginReplyField &reply);
    virtual void SecurityInfoReq(const TSQueryMdcSecurityInfoField &request, TSQueryMdcSecurityInfoReplyField &reply);
    virtual void traderUserUpdatingReq(
        const TSTradingUserInfoUpdateField &request, TSTradingUserInfoUpdateReplyField &reply);
    virtual void addPortfolioInfo(const TSPortfolioInfoParamField &request, TSPMReply &reply);
    virtual void updatePortfolioInfo(const TSPortfolioInfoParamField &request, TSPMReply &reply);
    virtual void delPortfolioInfo(const TSPortfolioInfoParamField &request, TSPMReply &reply);
    virtual void queryPortfolioInfo(const TSPortfolioInfoParamField &request, TSPortfolioInfoReplyField &reply);
    virtual void addPortfolioDetail(TSPortfolioDetailParamField &request, TSPMReply &reply);
    virtual void updatePortfolioDetail(TSPortfolioDetailParamField &request, TSPMReply &reply);
    virtual void delPortfolioDetail(TSPortfolioDetailParamField &request, TSPMReply &reply);
    virtual void queryPortfolioDetail(TSPortfolioDetailParamField &request, TSPortfolioDetailReplyField &reply);
    virtual void queryPortfolioInstance(TSPortfolioInstanceParamField &request, TSPortfolioInstanceReplyField &reply);
    // The login and the fund-account login of a session restored on a renewed link: as LoginReq and FunAccReq,
    // but the wait ends as soon as the trade link drops, and a request armed after the drop was noticed is not
    // sent; either way the reply keeps result code 2 with the text "交易网关断链，未收到应答！" and nothing is
    // stored. Compare linkDrops() before and after to tell a drop from a time-out.
    void LoginReqOnLink(const TSLoginParamField &request, TSLoginReplyField &reply);
    void FunAccReqOnLink(const TSFundAccLoginField &request, TSFundAccLoginReplyField &reply);

    // ---- Asynchronous requests: handed to the gateway client, answered later on the bus ---------------------
    // A request without a gateway connection (before init, after destroy) raises std::domain_error
    // "netHandle is nullptr" to the caller. One that the transport drops on a live link raises nothing: the requests
    // refused on a down link are answered refused the same way, with the reason, and the others are logged and
    // dropped, as on a down link; handsOver() tells either from a request handed over.
    virtual void sendLoginReq(const TSLoginParamField &request);
    virtual void sendLogoutReq(const TSLogoutParamField &request);
    virtual void sendBizHeartBeatReq(const TSBizHeartbeatField &request);
    virtual void sendFuncListReq(const TSQueryFuncListField &request);
    virtual void sendTradingUserInfoUpdateReq(const TSTradingUserInfoUpdateField &request);
    virtual void sendFundAccLoginReq(const TSFundAccLoginField &request);
    virtual void sendValidateFundAccPwdReq(const TSValidateFundAccPwdField &request);
    virtual void sendQueryStrategyApiConfigReq(const TSQueryStrategyApiConfigField &request);
    virtual void sendNewSharesMatchingNoReq(const TSQueryNewSharesMatchingNoField &request);
    virtual void sendNewSharesWinningLotReq(const TSQueryNewSharesWinningLotField &request);
    virtual void sendNewSharesPurchaseReq(const TSNewSharesPurchaseField &request);
    virtual void sendNewSharesInfoReq(const TSQueryNewSharesInfoField &request);
    virtual void sendNewSharesPurchaseQuotaReq(const TSQueryNewSharesPurchaseQuotaField &request);
    virtual void sendMDCSecurityInfo(const TSQueryMdcSecurityInfoField &request);
    virtual void sendQueryMaxOrderQtyReq(const TSQueryMaxOrderQtyField &request);
    // Completes the caller's record in place (account kind, client sequence id) and remembers the order or
    // cancel as pending until its reply or push announces it.
    virtual void sendEntrustReq(const TSSingleEntrustField &request);
    virtual void sendSingleCancellationReq(const TSSingleCancellationField &request);
    virtual void sendBalanceQryReq(const TSQueryBalanceField &request);
    virtual void sendFundAssetsQryReq(const TSQueryFundAssetsField &request);
    virtual void sendQueryCreditBalanceReq(const TSQueryBalanceField &request);
    virtual void sendQueryStockReq(const TSQueryStockField &request);
    virtual void sendQueryEntrustReq(const TSQueryEntrustField &request);
    virtual void sendQueryExecutionReq(const TSQueryExecutionField &request);
    virtual void sendQueryCounterEntrustReq(const TSQueryEntrustField &request);
    virtual void sendQueryCreditCashStockReq(const TSQueryStockField &request);
    virtual void sendQueryCreditSubjectsReq(const TSQueryCreditSubjectsField &request);
    virtual void sendQueryCustCreditInfoReq(const TSQueryCustCreditInfoField &request);
    virtual void sendQueryCreditContractInfoReq(const TSQueryCreditContractInfoField &request);
    virtual void sendQueryMarginSecuritiesLendingMinLimitInfoReq(
        const TSQueryMarginSecuritiesLendingMinLimitField &request);
    virtual void sendQueryFundAccRelationReq(const TSQueryFundAccRelationField &request);
    virtual void sendAlgoTaskReq(const TSAlgoTaskField &request);
    virtual void sendAlgoOperateReq(const TSAlgoOperateFiled &request);
    virtual void sendQueryAlgoTaskReq(const TSQueryAlgoTaskField &request);
    virtual void sendQueryAlgoStrategyTypeReq(const TSQueryAlgoStrategyTypeField &request);
    virtual void sendPortfolioInfoManagerReq(
        const TSPortfolioInfoParamField &request, TSProtfolioOperaterEnum operation);
    virtual void sendPortfolioDetailManagerReq(
        const TSPortfolioDetailParamField &request, TSProtfolioOperaterEnum operation);
    virtual void sendPortfolioInstanceManagerReq(
        const TSPortfolioInstanceParamField &request, TSProtfolioOperaterEnum operation);
    virtual void sendBankSecTransferReq(const TSBankSecTransferReqField &request);
    virtual void sendBankSecTransferCustBankQueryReq(const TSBankSecTransferCustBankQueryReqField &request);
    virtual void sendBankSecTransferQueryReq(const TSBankSecTransferQueryReqField &request);
    virtual void sendTransferReq(const TSTransferReqField &request);
    virtual void sendTransferQueryReq(const TSTransferQueryReqField &request);

    // ---- Not virtual -----------------------------------------------------------------------------------------
    // Releases the gateway client and stops the session's threads (valuation, post-login worker). Call once
    // before the process ends; the object stays valid for late callers, whose requests then fail.
    void shutdown();

    bool GetConnectStatus() const;
    // Whether a request handed over now goes out on a live trade link with a session on it; the requests that the
    // session refuses while the link is down (orders, cancels, transfers, subscriptions, ...) make this check.
    // False before init.
    bool isTradeLinkUp() const;
    // Runs `send` (a send of the session's, on the calling thread) and tells whether the session handed its
    // request over rather than refusing it on the spot with its refusal as the answer (the link down, or the
    // transport dropped it on a live link) or dropping it (a request the session does not refuse, dropped by the
    // transport), so that only the first is told as sent.
    static bool handsOver(const std::function<void()> &send);
    // The trade link dropped after a login and the session has not logged in on it again; orders are refused.
    bool needsLogin() const { return awaitingLogin.load(); }
    // How often the trade link has dropped since the start.
    quint64 linkDrops() const { return linkGeneration.load(); }
    // Blocking requests of the code (one whose reply echoes no id) that ended before their answer was read off the
    // current link: the next that many replies of the code read are theirs.
    int answersOwed(int code) const;
    // Bound of every blocking wait; 0 or a negative value changes nothing. Before any call the bound is 0 ms.
    void SetTimeoutSeconds(int seconds);
    void SetTimeoutMilliseconds(int milliseconds);
    // How much longer a blocking wait goes on past its bound once its reply has been read off the link while its
    // callback still waits behind the ones queued before it. 0 or less (the default): once more the bound. A wait on
    // the GUI thread has none: it ends at its bound.
    void SetReadReplyGraceMilliseconds(int milliseconds);

    void setUserParam(const TSLoginParamField &param);
    void getUserParam(TSLoginParamField &param) const;
    // The copy handed out has an all-zero password.
    void setLoginParam(const TSLoginParamField &param);
    void getLoginParam(TSLoginParamField &param) const;
    // The login type of the current login, without handing out the login record.
    int getLoginType() const;

    void getUserCfgInfo(QString &userName, QString &mac, QString &internetIp);
    QString getClientFeatureCode();
    QString getEncryt(QString text);
    QString getDecryt(QString text);
    QString getInternetIpAddress() const;

    // Settles the account's orders and cancels sent before the trade link last went down and still unanswered,
    // against the store once every page of the account's day has been read again: an order the gateway holds is
    // announced with its state, one it does not hold as not sent, a cancel by whether the order is cancelled.
    // Nothing is sent again. Called on the gateway client's dispatcher thread, like the replies it stands for.
    void settleInFlight(const QString &fundAccount);
    // After a complete read of the account's day (every page in): takes out of the store the account's open
    // orders that the read did not report (the counter order query's answers during the read count as
    // reported), and announces each removal on the order update event with KEY_REMOVED, so that no view keeps
    // showing as working an order the gateway no longer has (after a gateway restarted from its set-up, say).
    // Spared: finished orders (filled, refused, cancelled: the day's record), orders still waiting for their
    // answer, the placeholder numbers of requests answered here (negative), and an ordinary account's counter
    // orders (order source 11), which the paged read does not cover. Returns how many were removed.
    int dropUnreportedOrders(const QString &fundAccount, const QSet<QString> &reported);
    // After a successful answer to the account's login algo task query (its whole task list): settles the algo
    // tasks and algo commands sent on a link that dropped since and still unanswered. A task the gateway holds (by
    // its client order number) is answered with its state, one it does not hold as not sent; a command, whose
    // effect no read can show apart from the task's own state, as of unknown outcome. Nothing is sent again.
    void settleAlgoInFlight(const QString &fundAccount, const QList<TSAlgoTaskEntityField> &held);
    // The same for positions ("code.market"), after a successful answer to the login's position query; removals
    // go out on the position update event given (none when it is empty).
    void dropUnreportedPositions(const QString &fundAccount, const QSet<QString> &reported, const QString &event);

    // Post-login data initialisation.
    void InitAllBizData();
    void reInitFundAccount(QString fundAccount);

    // Blocking password check; waits for the reply like the other blocking requests.
    void FundAccValidatePwdReq(const TSValidateFundAccPwdField &request, TSValidateFundAccPwdReplyField &reply);

    // Frees the lists of a reply handed back by a blocking request and clears their pointers and counts.
    static void releaseLists(TSLoginReplyField &reply);
    static void releaseLists(TSQueryMdcSecurityInfoReplyField &reply);
    static void releaseLists(TSPortfolioInfoReplyField &reply);
    static void releaseLists(TSPortfolioDetailReplyField &reply);
    static void releaseLists(TSPortfolioInstanceReplyField &reply);

    // Failures at a thread or slot boundary (a gateway client exception, a handler fault) are reported here
    // instead of ending the client. The default reporter logs at critical level; the client installs one that
    // also tells the user. Safe to call from any thread.
    using FailureReporter = std::function<void(const QString &where, const QString &what)>;
    void setFailureReporter(FailureReporter reporter);
    void reportFailure(const QString &where, const QString &what);
    // Runs work, reporting any exception it raises; false when it raised one.
    template <typename Work> bool guarded(const char *where, Work &&work) noexcept;

    VexBizLogic(const VexBizLogic &) = delete;
    VexBizLogic &operator=(const VexBizLogic &) = delete;

protected:
    VexBizLogic();
    ~VexBizLogic();

    // An empty assetProp becomes "7" for a credit and "0" for a spot account; anything else leaves it.
    void fillAssetProp(char (&assetProp)[128], const char (&fundAccount)[64]);

    // ---- Publishing on the bus ------------------------------------------------------------------------------
    // Messages (families R, M) go by AddMsg, events (I, E, C) by AddEvent; the bus writes KEY_TARGET,
    // KEY_MSG_TYPE and KEY_IS_EVENT into the payload.
    // A payload moved in reaches the bus without a copy. On the gateway client's dispatcher thread the posts are
    // gathered and handed on in order, in runs, when its queue runs dry (onCallbacksIdle) or a run is full.
    static void postMsg(const QString &source, const QString &type, QVariantMap payload);
    static void postEvent(const QString &source, const QString &type, QVariantMap payload);
    // "0" for a spot, "7" for a credit account, "" for any other type.
    static QString assetPropText(TSFundAccountType type);

    // Text of a record member (UTF-8, up to its first NUL, never past its width).
    template <std::size_t N> static QString text(const char (&member)[N]) { return RecordText::toQString(member); }
    template <std::size_t N> static void fillText(char (&member)[N], const QString &value, std::size_t maxBytes = N - 1)
    {
        const QByteArray bytes = value.toUtf8();
        RecordText::fill(member, bytes.constData(), static_cast<std::size_t>(bytes.size()), maxBytes);
    }

    // Offers a fund record's time stamp to the store. A negative stamp is accepted without being recorded, so
    // a bad stamp from the gateway cannot block every later update of the account.
    static bool acceptFundTimestamp(const QString &fundAccount, int systemType, qint64 timestamp);

    // ---- Stored replies of the blocking requests (called by the reply callbacks) ----------------------------
    // Keep an own copy of the reply, lists included, under the reply code and wake the caller waiting for it.
    // Defined in StoredReplies.h (which says how each reply is copied); the reply callbacks include it.
    template <typename Reply> void storeReply(int code, const Reply &reply);

private:
    bool isSupportIPO(QString fundAccount);
    qint64 getUnsuccessEntrustNo();

    // Executed-amount reconciliation.
    bool updateEntrustAmount(TSEntrustEntityField &order);
    // account and entrustNo: the texts of order.custId and order.entrustNo.
    bool updateEntrustAmount(TSEntrustEntityField &order, const QString &account, const QString &entrustNo);
    void updateEntrustAmountByDeal(const TSExecutionEntityField &deal, TSFundAccountType type);

    // Blocking machinery: arms the wait of the code, sends, waits, copies the stored reply out.
    // take receives the stored copy (a holder of StoredReplies.h) when the reply arrived within the bound.
    // With endsWithLink, a drop of the trade link also ends the wait, without a reply.
    // With seqId (the request's client sequence id, for a reply that echoes it), only the reply of that id answers:
    // one of another id is neither exempt from the refusals for room nor kept as this wait's reply.
    // A wait whose request has gone out ends with a drop of the link it went out on, whatever endsWithLink says (the
    // answer would come on that connection only). A reply read off the link before the request went out (the late
    // answer to an earlier request of the code) is stored as any late reply, but never ends the wait; nor, for a reply
    // that echoes no id, does the next one read on the link while an earlier request of the code that ended before
    // its answer was read is owed it (owedAnswers).
    template <typename Reply, typename Send, typename Take>
    void blockingRequest(int code, Reply &reply, const char *timeoutText, Send &&send, Take &&take,
        bool endsWithLink = false, const std::string &seqId = std::string());
    // Wakes the waits that end with the link and every other whose request went out on it; called once the drop is
    // counted.
    void endWaitsOnDrop();
    void loginRequest(const TSLoginParamField &request, TSLoginReplyField &reply, bool endsWithLink);
    void fundAccLoginRequest(const TSFundAccLoginField &request, TSFundAccLoginReplyField &reply, bool endsWithLink);
    // Keeps copy as the stored reply of the code and wakes its waiting caller, unless the reply was read before that
    // caller's request went out (the late answer to an earlier request, kept as ever); waitMutex must be held.
    // The same, taking waitMutex itself.
    void keepReply(int code, std::shared_ptr<void> copy);
    void keepReplyLocked(int code, std::shared_ptr<void> copy);
    bool isWaitingLocked(int code) const;
    // Whether the reply being called back on this thread was read after the open wait of the code sent its request
    // (true too when either side has no read mark); waitMutex must be held.
    bool readAfterRequestLocked(int code) const;
    // Whether the reply being called back on this thread is the late answer of a request of the code that ended
    // before it was read (owedAnswers), which it then settles; waitMutex must be held.
    bool takesOwedAnswerLocked(int code);
    // Whether a reply echoing seqId answers the open wait of the code; waitMutex must be held. A reply of another id
    // than the waiting request's is logged and not taken (the late answer of a request that timed out). An empty
    // id on either side: any reply of the code answers.
    bool answersWaitLocked(int code, const char *seqId) const;

    // The gateway client; throws std::domain_error when it has no transport.
    CTradelink &api() const;
    // Whether a request handed to the gateway client now would go out on a live link with a session on it.
    // Requests that move money or orders check it and answer a down link themselves.
    bool linkUp() const;
    // linkUp() for a request about to go out; a refusal it leads to is counted for handsOver().
    bool handOver() const;
    // Whether the gateway client's connection is up, whether or not the session on it has logged in; false without a
    // transport.
    bool transportUp() const;
    // Runs send, the hand-over of a request to the gateway client; true when it was handed over. A request the
    // transport dropped on a live link (the gateway took no data for the transport's whole send wait) never reached
    // the gateway: it is logged and counted for handsOver() like a refusal on the spot, and false comes back, so
    // that the caller answers it refused or lets it go as on a down link. Any other failure of the client (no
    // transport: std::domain_error) passes to the caller.
    template <typename Send> bool deliver(Send &&send);
    static void noteNotSent(const CTradelinkNotSent &drop);
    // The hand-over of a request the session answers itself when it cannot go out (orders, cancels, algo tasks and
    // commands, subscriptions, transfers, the transfer history): while the link is down refuse gets
    // linkDownText(name) and nothing is sent; when the transport drops it, notSentText(name). what and the request's
    // client sequence id (read after send, which may fill it) go into the log. True when handed over.
    bool sendOrRefuse(const char *what, const TSCommonRequestParamsField &params, const QString &name,
        const std::function<void()> &send, const std::function<void(const QString &why)> &refuse);
    // The reply header of a request answered without the gateway: the request's ids, kLinkDownCode and the text.
    static TSCommonResponseParamsField refusalHeader(const TSCommonRequestParamsField &request, const QString &text);
    // Replies standing for a refusal of the request, as the gateway would give them; code: the error code told.
    static TSSingleEntrustReplyField refusedEntrust(
        const TSSingleEntrustField &request, const QString &why, int code = -1);
    static TSSingleCancellationReplyField refusedCancel(const TSSingleCancellationField &request, const QString &why);

    // Requests of the kinds below that went out on a live link and wait for their answer.
    enum class InFlightKind { AlgoTask, AlgoOperation, BankTransfer, Transfer };
    void forgetInFlight(InFlightKind kind, const QString &seqId);
    // Answers the account's transfers sent before the last drop and still unanswered: the gateway's transfer
    // records carry no client id, so whether one arrived cannot be read back; each ends as of unknown outcome.
    void settleTransfersInFlight(const QString &fundAccount, quint64 current);
    static TSAlgoTaskReplyFiled refusedAlgoTask(const TSAlgoTaskField &request, const QString &why, int code = -1);
    static TSAlgoOperateReplyField refusedAlgoOperation(
        const TSAlgoOperateFiled &request, const QString &why, int code);
    static TSBankSecTransferReplyField refusedBankTransfer(
        const TSBankSecTransferReqField &request, const QString &why, int code);
    static TSTransferReplyField refusedTransfer(const TSTransferReqField &request, const QString &why, int code);
    // Its account kind is filled in when the request left it empty, so that the failed subscription is listed
    // among the account's orders.
    TSNewSharesPurchaseReplyField refusedNewSharesPurchase(const TSNewSharesPurchaseField &request, const QString &why);

    // Order road helpers.
    void postOrderEvent(const TSEntrustEntityField &order, TSFundAccountType type, bool withSecurity);
    // account and entrustNo: the texts of order.custId and order.entrustNo.
    void postOrderEvent(const TSEntrustEntityField &order, TSFundAccountType type, bool withSecurity,
        const QString &account, const QString &entrustNo);
    // Stores the orders of an order or counter-order page; returns their entrust numbers in reply order.
    QStringList storeOrderPage(const TSQueryEntrustReplyField &reply, const QString &kind);

    std::map<int, std::unique_ptr<QSemaphore>> replySemaphores;
    std::map<int, std::shared_ptr<void>> storedReplies; // holders of StoredReplies.h
    std::map<int, bool> waitingFlags;
    std::map<int, std::unique_ptr<QMutex>> kindMutexes; // one request of a kind at a time
    std::set<int> linkBoundCodes; // codes whose wait ends with the link; guarded by waitMutex
    std::map<int, std::string> awaitedSeqIds; // the client sequence id each open wait takes; guarded by waitMutex
    std::set<int> graceCodes; // codes waiting on past their bound for a reply read; guarded by waitMutex
    std::set<int> endedByDrop; // codes of the open waits the drop of the link ended; guarded by waitMutex
    // Requests of a code whose reply echoes no id that went out on the link and ended before their answer was read
    // off it: that many replies of the code read next on the link are theirs, not a later request's.
    struct OwedAnswers
    {
        quint64 link = 0; // linkGeneration they went out on
        int count = 0;
    };
    std::map<int, OwedAnswers> owedAnswers; // guarded by waitMutex
    // For each open wait, the replies read off the link before its request went out (CTradelinkReplyWait::readMark):
    // none of them answers it; guarded by waitMutex.
    std::map<int, quint64> awaitedReadMarks;
    mutable QMutex waitMutex;
    QMutex pendingMutex;
    QList<int> replyCodes;
    std::atomic<int> waitMilliseconds { 0 };
    std::atomic<int> readReplyGraceMilliseconds { 0 };
    CTradelink *tradeApi = nullptr;
    std::atomic<bool> inited { false };
    std::atomic<bool> connected { false };
    // Stepped by the dispatcher thread and by the threads of requests refused without the gateway.
    std::atomic<qint64> unsuccessEntrustNo { 0 };
    TSLoginParamField userParam {};
    TSLoginParamField loginParam {};
    mutable QMutex paramMutex;
    std::map<QString, std::map<QString, QString>> pendingCancels;
    std::set<QString> pendingEntrusts;
    // The requests behind the pending entries (by client sequence id) and the link they went out on, for the
    // settlement after a drop; guarded by pendingMutex.
    struct InFlightEntrust
    {
        quint64 link = 0;
        TSSingleEntrustField request {};
    };
    struct InFlightCancel
    {
        quint64 link = 0;
        TSSingleCancellationField request {};
    };
    std::map<QString, InFlightEntrust> inFlightEntrusts;
    std::map<QString, InFlightCancel> inFlightCancels;
    // Algo tasks, algo commands and transfers on their way, by client sequence id, with their link (a bank
    // transfer kept without its passwords); guarded by pendingMutex.
    template <typename Request> struct InFlightRequest
    {
        quint64 link = 0;
        Request request {};
    };
    std::map<QString, InFlightRequest<TSAlgoTaskField>> inFlightAlgoTasks;
    std::map<QString, InFlightRequest<TSAlgoOperateFiled>> inFlightAlgoOperations;
    std::map<QString, InFlightRequest<TSBankSecTransferReqField>> inFlightBankTransfers;
    std::map<QString, InFlightRequest<TSTransferReqField>> inFlightTransfers;
    std::atomic<quint64> linkGeneration { 0 }; // counts the drops of the trade link
    std::atomic<bool> loggedInOnce { false };
    std::atomic<bool> awaitingLogin { false }; // the link dropped after a login and has not been logged in again
    CalculateTotalAssets *assetCalculator = nullptr;
    QMutex reporterMutex;
    FailureReporter failureReporter;
    std::atomic<bool> shutDown { false };
};

template <typename Send> bool VexBizLogic::deliver(Send &&send)
{
    try {
        send();
        return true;
    } catch (const CTradelinkNotSent &drop) {
        noteNotSent(drop);
    }
    return false;
}

template <typename Work> bool VexBizLogic::guarded(const char *where, Work &&work) noexcept
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        reportFailure(QString::fromUtf8(where), QString::fromUtf8(e.what()));
    } catch (...) {
        reportFailure(QString::fromUtf8(where), QStringLiteral("unknown exception"));
    }
    return false;
}
