// The request operations of CTradelinkImp: one record in, one KalMessage out.

#include "CTradelinkImp.h"

#include "IHvComModule.h"
#include "RecordText.h"
#include "TradeEnumConvert.h"
#include "TradelinkLog.h"
#include "algo.pb.h"
#include "mgr/PortfolioManager.pb.h"
#include "trade.pb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTime>

#include <stdexcept>

using namespace com::halvanesec::trellon::plenwise::model;
namespace pm = com::halvanesec::trellon::PortfolioManager::protobuf;

namespace {

template <std::size_t N> std::string w(const char (&member)[N])
{
    return RecordText::toStdString(member);
}

template <typename Enum> Enum e(int value)
{
    return static_cast<Enum>(value);
}

KalMessage envelopeOf(KalMessageType type)
{
    KalMessage envelope;
    envelope.set_messagetype(type);
    return envelope;
}

template <typename Terminal> void fillTerminal(Terminal &wire, const TSTerminalParamField &t)
{
    wire.set_macaddress(w(t.MacAddress));
    wire.set_ipaddress(w(t.IpAddress));
    wire.set_clientversion(w(t.ClientVersion));
    wire.set_disksequence(w(t.DiskSequence));
    wire.set_serverid(w(t.ServerId));
    wire.set_connectionid(w(t.ConnectionId));
    wire.set_clienttype(t.ClientType);
}

void fillUserParam(pm::UserParam &wire, const TSUserParamField &user)
{
    wire.set_username(w(user.UserName));
    wire.set_roletype(user.RoleType);
    // The portfolio manager's terminal has no feature code field.
    fillTerminal(*wire.mutable_termiparam(), user.TermiParam);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Session and account

void CTradelinkImp::sendLoginReq(const TSLoginParamField &record)
{
    const std::shared_ptr<IHvComModule> module = requireTransport();
    char macBuffer[15] = {};
    module->GetMac(macBuffer, sizeof macBuffer);
    const std::string mac(macBuffer, RecordText::length(macBuffer));
    qCDebug(lcTradelink).noquote() << "send login req, client mac: " + QString::fromLatin1(mac.c_str());

    QString reqAddress;
    {
        QMutexLocker lock(&m_mutex);
        reqAddress = m_reqAddress;
    }
    if (reqAddress.isEmpty())
        reqAddress = getReqAddress();

    const QString seed
        = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QDir::currentPath() + reqAddress;
    const QString clientId
        = QString::fromLatin1(QCryptographicHash::hash(seed.toLocal8Bit(), QCryptographicHash::Sha1).toHex());
    {
        QMutexLocker lock(&m_mutex);
        m_clientId = clientId;
    }
    qCDebug(lcTradelink).noquote() << "send login req, client id: " + clientId;

    char addressBuffer[16] = {};
    module->GetLocalAddress(addressBuffer);

    KalMessage envelope = envelopeOf(LoginMsg);
    LoginRequest *request = envelope.mutable_loginrequest();
    TerminalParam *terminal = request->mutable_termiparam();
    terminal->set_macaddress(mac);
    terminal->set_clfeaturecode(reqAddress.toStdString());
    terminal->set_ipaddress(std::string(addressBuffer, RecordText::length(addressBuffer)));
    terminal->set_clientversion(getClientVersion().toStdString());
    terminal->set_disksequence(w(record.TermiParam.DiskSequence));
    terminal->set_serverid(w(record.TermiParam.ServerId));
    terminal->set_connectionid(w(record.TermiParam.ConnectionId));
    terminal->set_clienttype(record.TermiParam.ClientType);
    request->set_username(w(record.UserName));
    request->set_password(m_cipher.encryptText(QByteArray::fromStdString(w(record.PassWord))).toStdString());
    request->set_logintype(record.LoginType);
    request->set_clientid(clientId.toStdString());
    send(envelope);
}

void CTradelinkImp::sendLogoutReq(const TSLogoutParamField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(LogoutMsg);
    LogoutRequest *request = envelope.mutable_logoutrequest();
    request->set_username(w(record.UserName));
    TerminalParam *terminal = request->mutable_termiparam();
    fillTerminal(*terminal, record.TermiParam);
    terminal->set_clfeaturecode(w(record.TermiParam.ClFeatureCode));
    terminal->set_clienttype(1);
    request->set_logintype(record.LoginType);
    send(envelope);
}

void CTradelinkImp::sendBizHeartBeatReq(const TSBizHeartbeatField &record)
{
    const std::shared_ptr<IHvComModule> module = requireTransport();
    if (m_heartbeats->beforeSend()) {
        // Connected, but the gateway no longer does its part: the lost-link road (code 1) takes over.
        qCWarning(lcTradelink) << "[tradelink]" << m_heartbeats->missLimit()
                               << "heartbeat(s) unanswered in a row, the link is treated as dropped";
        module->Disconnect();
        return;
    }
    KalMessage envelope = envelopeOf(BizHeartbeatMsg);
    BizHeartbeat *beat = envelope.mutable_bizheartbeat();
    beat->set_username(w(record.UserName));
    beat->set_ipaddress(w(record.ipAddress));
    beat->set_kpmrsiteno(record.kpmrSiteNo[0] ? w(record.kpmrSiteNo) : currentSiteCode().toStdString());
    QString clientId;
    {
        QMutexLocker lock(&m_mutex);
        clientId = m_clientId;
    }
    beat->set_clientid(clientId.toStdString());
    send(envelope);
}

void CTradelinkImp::sendFuncListReq(const TSQueryFuncListField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(FuncListQueryMsg);
    envelope.mutable_funclistqryrequest()->set_username(w(record.UserName));
    send(envelope);
}

void CTradelinkImp::sendMDCSecurityInfo(const TSQueryMdcSecurityInfoField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(MdcSecurityInfoQueryMsg);
    envelope.mutable_mdcsecurityinfoqryrequest()->set_username(w(record.UserName));
    send(envelope);
}

void CTradelinkImp::sendTradingUserInfoUpdateReq(const TSTradingUserInfoUpdateField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(TradingUserInfoUpdateMsg);
    TradingUserInfoUpdate *update = envelope.mutable_tradinguserinfoupdate();
    update->set_username(w(record.UserName));
    fillTerminal(*update->mutable_termiparam(), record.TermiParam);
    update->mutable_termiparam()->set_clfeaturecode(w(record.TermiParam.ClFeatureCode));
    const TSTradingUserInfoField &u = record.tradingUserInfo;
    TradingUserInfo *info = update->mutable_tradinguserinfo();
    info->set_username(w(u.UserName));
    info->set_password(m_cipher.encryptText(QByteArray::fromStdString(w(u.Password))).toStdString());
    info->set_validlogintimes(u.ValidLoginTimes);
    info->mutable_lockdate()->set_seconds(u.LockDate);
    info->mutable_lockdate()->set_nanos(0);
    info->set_employeename(w(u.EmployeeName));
    info->set_companyid(w(u.CompanyId));
    info->set_companyname(w(u.CompanyName));
    info->set_userlockstatus(u.UserLockStatus);
    info->set_userenablestatus(u.UserEnableStatus);
    info->set_remark(w(u.Remark));
    info->set_bindmac(w(u.BindMac));
    info->mutable_logintime()->set_seconds(u.LoginTime);
    info->mutable_logintime()->set_nanos(0);
    info->set_roleid(u.RoleID);
    info->set_rolename(w(u.roleName));
    info->set_roletype(u.RoleType);
    info->set_userid(u.UserID);
    send(envelope);
}

void CTradelinkImp::sendValidateFundAccPwdReq(const TSValidateFundAccPwdField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(ValidateFundAccPwdMsg);
    ValidateFundAccPwdRequest *request = envelope.mutable_validatefundaccpwdrequest();
    request->set_fundaccount(w(record.fundAccount));
    request->set_password(m_cipher.encryptText(QByteArray::fromStdString(w(record.password))).toStdString());
    request->set_username(w(record.userName));
    request->set_clientseqid(w(record.clientSeqId));
    request->set_token(w(record.token));
    send(envelope);
}

void CTradelinkImp::sendFundAccLoginReq(const TSFundAccLoginField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(FundAccLoginReqMsg);
    FundAccLoginRequest *request = envelope.mutable_fundaccloginrequest();
    request->set_username(w(record.UserName));
    request->set_fundaccount(w(record.FundAccount));
    const std::string password = w(record.PassWord);
    if (!password.empty())
        request->set_password(m_cipher.encryptText(QByteArray::fromStdString(password)).toStdString());
    TerminalParam *terminal = request->mutable_termiparam();
    fillTerminal(*terminal, record.TermiParam);
    terminal->set_clfeaturecode(getClientFeatureCode().toStdString());
    request->set_clientseqid(w(record.clientSeqId));
    request->set_countertype(e<CounterType>(convertCounterTypeToWire(record.counterType)));
    send(envelope);
}

void CTradelinkImp::sendQueryStrategyApiConfigReq(const TSQueryStrategyApiConfigField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(StrategyApiConfigQueryMsg);
    fillCommonRequestParams(
        *envelope.mutable_strategyapiconfigqryrequest()->mutable_requestparams(), record.requestParams);
    send(envelope);
}

void CTradelinkImp::sendQueryFundAccRelationReq(const TSQueryFundAccRelationField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryFundAccRelationRequestMsg);
    fillCommonRequestParams(
        *envelope.mutable_queryfundaccrelationrequest()->mutable_requestparams(), record.requestParams);
    send(envelope);
}

// ---------------------------------------------------------------------------------------------------
// Orders and queries

void CTradelinkImp::sendEntrustReq(const TSSingleEntrustField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(EntrustRequestMsg);
    EntrustRequest *request = envelope.mutable_entrustrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_initdate(record.initDate);
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_securitycode(w(record.securityCode));
    request->set_entrustprice(record.entrustPrice);
    request->set_entrustquantity(record.entrustQuantity);
    request->set_ordertype(e<OrderType>(convertOrderTypeToWire(record.orderType)));
    request->set_side(e<Side>(convertSide(record.side)));
    request->set_businesstype(e<BusinessType>(convertBusinessType(record.businessType)));
    request->set_timeinforce(w(record.timeInForce));
    request->set_stopprice(record.stopPrice);
    request->set_minqty(record.minQty);
    request->set_maxpricelevels(record.maxPriceLevels);
    request->set_ordersource(e<OrderSource>(convertOrderSourceToWire(record.orderSource)));
    request->set_kalorderno(w(record.kalOrderNo));
    request->set_algotaskno(record.algoTaskNo);
    request->set_remark(w(record.remark));
    request->set_stockcredittype(e<StockCreditType>(convertStockCreditType(record.stockCreditType)));
    send(envelope);
}

void CTradelinkImp::sendSingleCancellationReq(const TSSingleCancellationField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(SingleCancellationRequestMsg);
    SingleCancellationRequest *request = envelope.mutable_singlecancellationrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_origentrustno(w(record.origEntrustNo));
    request->set_remark(w(record.remark));
    request->set_kalorderno(w(record.kalOrderNo));
    request->set_businesstype(e<BusinessType>(convertBusinessType(record.businessType)));
    request->set_side(e<Side>(convertSide(record.side)));
    send(envelope);
}

void CTradelinkImp::sendQueryMaxOrderQtyReq(const TSQueryMaxOrderQtyField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(MaxOrderQtyQueryRequestMsg);
    MaxOrderQtyQueryRequest *request = envelope.mutable_maxorderqtyqueryreq();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_custid(w(record.custId));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_securitycode(w(record.securityCode));
    request->set_businesstype(e<BusinessType>(convertBusinessType(record.businessType)));
    request->set_side(e<Side>(convertSide(record.side)));
    request->set_price(record.price);
    request->set_ordertype(e<OrderType>(convertOrderTypeToWire(record.orderType)));
    request->set_stockcredittype(e<StockCreditType>(convertStockCreditType(record.stockCreditType)));
    send(envelope);
}

void CTradelinkImp::sendBalanceQryReq(const TSQueryBalanceField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryBalanceRequestMsg);
    QueryBalanceRequest *request = envelope.mutable_querybalancerequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_systemtype(record.SystemType);
    send(envelope);
}

void CTradelinkImp::sendQueryCreditBalanceReq(const TSQueryBalanceField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryCreditBalanceMsg);
    fillCommonRequestParams(*envelope.mutable_querycreditbalance()->mutable_requestparams(), record.requestParams);
    send(envelope);
}

void CTradelinkImp::sendFundAssetsQryReq(const TSQueryFundAssetsField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryFundAssetsRequestMsg);
    fillCommonRequestParams(*envelope.mutable_queryfundassetsrequest()->mutable_requestparams(), record.requestParams);
    send(envelope);
}

namespace {

void fillStockQuery(CTradelinkImp &client, QueryStockRequest &request, const TSQueryStockField &record)
{
    client.fillCommonRequestParams(*request.mutable_requestparams(), record.requestParams);
    request.set_securitycode(w(record.securityCode));
    request.set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
}

void fillEntrustQuery(CTradelinkImp &client, QueryEntrustRequest &request, const TSQueryEntrustField &record)
{
    client.fillCommonRequestParams(*request.mutable_requestparams(), record.requestParams);
    request.set_entrustno(w(record.entrustNo));
    request.set_securitycode(w(record.securityCode));
    request.set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request.set_ordstatus(e<OrderStatus>(convertOrderStatus(record.ordStatus)));
    PageParams *page = request.mutable_pageparams();
    page->set_index(w(record.index));
    page->set_number(record.number);
}

} // namespace

void CTradelinkImp::sendQueryStockReq(const TSQueryStockField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryStockRequestMsg);
    fillStockQuery(*this, *envelope.mutable_querystockrequest(), record);
    send(envelope);
}

void CTradelinkImp::sendQueryCreditCashStockReq(const TSQueryStockField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryCreditCashStockRequestMessage);
    fillStockQuery(*this, *envelope.mutable_querystockrequest(), record);
    send(envelope);
}

void CTradelinkImp::sendQueryEntrustReq(const TSQueryEntrustField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryEntrustRequestMsg);
    fillEntrustQuery(*this, *envelope.mutable_queryentrustrequest(), record);
    send(envelope);
}

void CTradelinkImp::sendQueryCounterEntrustReq(const TSQueryEntrustField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryCounterEntrustRequestMessage);
    QueryEntrustRequest *request = envelope.mutable_queryentrustrequest();
    fillEntrustQuery(*this, *request, record);
    request->set_side(e<Side>(convertSide(record.side)));
    send(envelope);
}

void CTradelinkImp::sendQueryExecutionReq(const TSQueryExecutionField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryExecutionRequestMsg);
    QueryExecutionRequest *request = envelope.mutable_queryexecutionrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_securitycode(w(record.securityCode));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_algotaskno(record.algoTaskNo);
    PageParams *page = request->mutable_pageparams();
    page->set_index(w(record.index));
    page->set_number(record.number);
    send(envelope);
}

void CTradelinkImp::sendQueryCreditSubjectsReq(const TSQueryCreditSubjectsField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(CreditSubjectsQueryRequestMsg);
    CreditSubjectsQueryRequest *request = envelope.mutable_creditsubjectsqueryrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_securitycode(w(record.securityCode));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    send(envelope);
}

void CTradelinkImp::sendQueryCustCreditInfoReq(const TSQueryCustCreditInfoField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(CustCreditInfoQueryRequestMsg);
    fillCommonRequestParams(
        *envelope.mutable_custcreditinfoqueryrequest()->mutable_requestparams(), record.requestParams);
    send(envelope);
}

void CTradelinkImp::sendQueryCreditContractInfoReq(const TSQueryCreditContractInfoField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(CreditContractInfoQueryRequestMsg);
    CreditContractInfoQueryRequest *request = envelope.mutable_creditcontractinfoqueryrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_creditidentification(e<CreditIdentification>(convertStockCreditType(record.creditIdentification)));
    send(envelope);
}

void CTradelinkImp::sendQueryMarginSecuritiesLendingMinLimitInfoReq(
    const TSQueryMarginSecuritiesLendingMinLimitField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(MarginSecuritiesLendingMinLimitQueryRequestMsg);
    MarginSecuritiesLendingMinLimitQueryRequest *request
        = envelope.mutable_marginsecuritieslendingminlimitqueryrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_stockcredittype(e<StockCreditType>(convertStockCreditType(record.stockCreditType)));
    send(envelope);
}

// ---------------------------------------------------------------------------------------------------
// Algo tasks

void CTradelinkImp::sendAlgoTaskReq(const TSAlgoTaskField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(AlgoTaskRequestMsg);
    AlgoTaskRequest *request = envelope.mutable_algotaskrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_securitycode(w(record.securityCode));
    request->set_entrustprice(record.entrustPrice);
    request->set_entrustquantity(record.entrustQuantity);
    request->set_ordertype(e<OrderType>(convertOrderTypeToWire(record.orderType)));
    request->set_side(e<Side>(convertSide(record.side)));
    request->set_strategyagentid(w(record.strategyAgentID));
    request->set_strategyname(w(record.strategyName));
    request->set_timestart(record.timeStart);
    request->set_timeend(record.timeEnd);
    request->set_strategyparam(w(record.strategyParam));
    request->set_kalorderno(w(record.kalOrderNo));
    request->set_algotaskname(w(record.algoTaskName));
    request->set_batchno(record.batchNo);
    send(envelope);
}

void CTradelinkImp::sendAlgoOperateReq(const TSAlgoOperateFiled &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(AlgoOperateRequestMsg);
    AlgoOperateRequest *request = envelope.mutable_algooperaterequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_algotaskno(record.algoTaskNo);
    request->set_operatetype(e<AlgoOperateType>(convertAlgoOperateType(record.operateType)));
    request->set_entrustprice(record.entrustPrice);
    request->set_entrustquantity(record.entrustQuantity);
    request->set_timestart(record.timeStart);
    request->set_timeend(record.timeEnd);
    request->set_strategyparam(w(record.strategyParam));
    request->set_kalorderno(w(record.kalOrderNo));
    send(envelope);
}

void CTradelinkImp::sendQueryAlgoTaskReq(const TSQueryAlgoTaskField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryAlgoTaskRequestMsg);
    QueryAlgoTaskRequest *request = envelope.mutable_queryalgotaskrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_algotaskno(record.algoTaskNo);
    request->set_securitycode(w(record.securityCode));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_side(e<Side>(convertSide(record.side)));
    send(envelope);
}

void CTradelinkImp::sendQueryAlgoStrategyTypeReq(const TSQueryAlgoStrategyTypeField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(QueryAlgoStrategyTypeRequestMsg);
    QueryAlgoStrategyTypeRequest *request = envelope.mutable_queryalgostrategytyperequest();
    request->set_username(w(record.UserName));
    fillTerminal(*request->mutable_termiparam(), record.TermiParam);
    request->mutable_termiparam()->set_clfeaturecode(w(record.TermiParam.ClFeatureCode));
    send(envelope);
}

// ---------------------------------------------------------------------------------------------------
// Portfolio manager

void CTradelinkImp::sendPortfolioInfoManagerReq(
    const TSPortfolioInfoParamField &record, TSProtfolioOperaterEnum operation)
{
    requireTransport();
    static const KalMessageType types[] = { PortfolioInfoParamAddMsg, PortfolioInfoParamUpdateMsg,
        PortfolioInfoParamDelMsg, PortfolioInfoParamQueryMsg };
    if (operation < 0 || operation > 3)
        return;
    KalMessage envelope = envelopeOf(types[operation]);
    pm::PortfolioInfoParam *param = envelope.mutable_portfolioinfoparam();
    fillUserParam(*param->mutable_userparam(), record.userParam);
    pm::PortfolioInfo *info = param->mutable_portfolioinfo();
    info->set_portfolioid(w(record.portfolioInfo.PortfolioId));
    info->set_portfolioname(w(record.portfolioInfo.portfolioName));
    info->set_parentid(w(record.portfolioInfo.parentId));
    info->set_typeid_(record.portfolioInfo.typeId);
    info->set_moduleid(record.moduleId);
    info->set_remark(w(record.remark));
    param->set_portfolioid(w(record.PortfolioId));
    param->set_portfolioname(w(record.portfolioName));
    param->set_moduleid(record.moduleId);
    param->set_remark(w(record.remark));
    send(envelope);
}

void CTradelinkImp::sendPortfolioDetailManagerReq(
    const TSPortfolioDetailParamField &record, TSProtfolioOperaterEnum operation)
{
    requireTransport();
    static const KalMessageType types[] = { PortfolioDetailParamAddMsg, PortfolioDetailParamUpdateMsg,
        PortfolioDetailParamDelMsg, PortfolioDetailParamQueryMsg };
    if (operation < 0 || operation > 3)
        return;
    KalMessage envelope = envelopeOf(types[operation]);
    pm::PortfolioDetailParam *param = envelope.mutable_portfoliodetailparam();
    fillUserParam(*param->mutable_userparam(), record.userParam);
    param->set_portfolioid(w(record.portfolioId));
    param->set_portfolioname(w(record.portfolioName));
    for (int i = 0; record.portfolioDetail && i < record.portfolioDetailCount; ++i) {
        const TSPortfolioDetailField &item = record.portfolioDetail[i];
        pm::PortfolioDetail *detail = param->add_portfoliodetail();
        detail->set_portfolioid(w(item.portfolioId));
        detail->set_securityid(w(item.SecurityId));
        detail->set_securityname(w(item.SecurityName));
        detail->set_marketid(item.marketId);
        detail->set_qty(item.qty);
        detail->set_absoluteweight(item.absoluteWeight);
        detail->set_relativeweight(item.relativeWeight);
    }
    for (int i = 0; record.portfolioDetailId && i < record.portfolioDetailIdCount; ++i)
        param->add_portfoliodetailid(w(record.portfolioDetailId[i]));
    send(envelope);
}

void CTradelinkImp::sendPortfolioInstanceManagerReq(
    const TSPortfolioInstanceParamField &record, TSProtfolioOperaterEnum operation)
{
    requireTransport();
    KalMessageType type;
    switch (operation) {
    case 0:
        type = PortfolioInstanceParamAddMsg;
        break;
    case 1:
        type = PortfolioInstanceParamUpdateMsg;
        break;
    case 3:
        type = PortfolioInstanceParamQueryMsg;
        break;
    default:
        return; // instances cannot be deleted
    }
    KalMessage envelope = envelopeOf(type);
    pm::PortfolioInstanceParam *param = envelope.mutable_portfolioinstanceparam();
    fillUserParam(*param->mutable_userparam(), record.userParam);
    for (int i = 0; record.portfolioInstance && i < record.portfolioInstanceCount; ++i) {
        const TSPortfolioInstanceField &item = record.portfolioInstance[i];
        pm::PortfolioInstance *instance = param->add_portfolioinstance();
        instance->set_portfolioinstanceid(w(item.portfolioInstanceId));
        instance->set_portfolioid(w(item.portfolioId));
        instance->set_portfolioname(w(item.portfolioName));
        instance->set_entrustway(w(item.entrustWay));
        instance->set_entrustamount(item.entrustAmount);
        instance->set_entrustbalance(item.entrustBalance);
        instance->set_dealamount(item.dealAmount);
        instance->set_dealbalance(item.dealBalance);
        instance->set_progress(item.progress);
        instance->set_remark(w(item.Remark));
        instance->set_fundaccount(w(item.fundAccount));
        instance->set_side(item.side);
        instance->set_supplyqty(item.supplyQty);
        instance->set_batchno(item.batchNo);
        instance->set_portfolioinstancetype(item.portfolioInstanceType);
        for (int j = 0; item.PortfolioInstanceDetail && j < item.count; ++j) {
            const TSPortfolioInstanceDetailField &line = item.PortfolioInstanceDetail[j];
            pm::PortfolioInstanceDetail *detail = instance->add_portfolioinstancedetail();
            detail->set_instanceid(w(line.instanceId));
            detail->set_portfolioid(w(line.portfolioId));
            detail->set_portfolioname(w(line.portfolioName));
            detail->set_entrustno(line.entrustNo);
            detail->set_securityid(w(line.securityId));
            detail->set_marketid(line.marketId);
            detail->set_side(line.side);
            detail->set_entrustprice(w(line.entrustPrice));
            detail->set_entrustamount(line.entrustAmount);
            detail->set_entrustbalance(line.entrustBalance);
            detail->set_dealamount(line.dealAmount);
            detail->set_dealbalance(line.dealBalance);
            detail->set_process(line.process);
            detail->set_remark(w(line.remark));
            detail->set_cumqty(line.cumQty);
            detail->set_batchno(line.batchNo);
        }
    }
    param->set_portfolioinstanceid(w(record.portfolioInstanceId));
    param->set_portfolioname(w(record.portfolioName));
    send(envelope);
}

// ---------------------------------------------------------------------------------------------------
// New shares

void CTradelinkImp::sendNewSharesPurchaseReq(const TSNewSharesPurchaseField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(NewSharesPurchaseRequestMsg);
    NewSharesPurchaseRequest *request = envelope.mutable_newsharespurchaserequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_custid(w(record.custId));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_securitycode(w(record.securityCode));
    request->set_entrustquantity(static_cast<double>(record.entrustQuantity));
    request->set_entrustprice(record.entrustPrice);
    request->set_kalorderno(w(record.kalOrderNo));
    request->set_remark(w(record.remark));
    send(envelope);
}

void CTradelinkImp::sendNewSharesMatchingNoReq(const TSQueryNewSharesMatchingNoField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(NewSharesMatchingNoQueryMsg);
    NewSharesMatchingNoQuery *request = envelope.mutable_newsharesmatchingnoquery();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_custid(w(record.custId));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.MarketCode)));
    request->set_startdate(w(record.startDate));
    request->set_enddate(w(record.endDate));
    send(envelope);
}

void CTradelinkImp::sendNewSharesWinningLotReq(const TSQueryNewSharesWinningLotField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(NewSharesWinningLotQueryMsg);
    NewSharesWinningLotQuery *request = envelope.mutable_newshareswinninglotquery();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_custid(w(record.custId));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.MarketCode)));
    request->set_start_date(w(record.start_date));
    request->set_end_date(w(record.end_date));
    send(envelope);
}

void CTradelinkImp::sendNewSharesInfoReq(const TSQueryNewSharesInfoField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(NewSharesInfoQueryMsg);
    NewSharesInfoQuery *request = envelope.mutable_newsharesinfoquery();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_cust_id(w(record.cust_id));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_securitycode(w(record.securityCode));
    request->set_issuedate(record.IssueDate);
    request->set_securitytype(e<SecurityType>(convertSecurityType(record.securityType)));
    send(envelope);
}

void CTradelinkImp::sendNewSharesPurchaseQuotaReq(const TSQueryNewSharesPurchaseQuotaField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(NewSharesPurchaseQuotaQueryMsg);
    NewSharesPurchaseQuotaQuery *request = envelope.mutable_newsharespurchasequotaquery();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_custid(w(record.custId));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    send(envelope);
}

// ---------------------------------------------------------------------------------------------------
// Transfers

void CTradelinkImp::sendBankSecTransferReq(const TSBankSecTransferReqField &record)
{
    requireTransport();
    bool tls;
    {
        QMutexLocker lock(&m_mutex);
        tls = m_tls;
    }
    // Bank and fund passwords travel as the caller gives them, so never over a plain connection.
    if (!tls && (record.fundPwd[0] || record.bankPwd[0]))
        throw std::domain_error("transfer with a password refused: the connection is not encrypted");
    KalMessage envelope = envelopeOf(BankSecTransferRequestMsg);
    BankSecTransferRequest *request = envelope.mutable_banksectransferrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_transfercategory(e<TransferCategory>(convertTransferCategoryToWire(record.transferCategory)));
    request->set_bankcode(w(record.bankCode));
    request->set_bankacc(w(record.bankAcc));
    request->set_transferamount(record.transferAmount);
    request->set_fundpwd(w(record.fundPwd));
    request->set_bankpwd(w(record.bankPwd));
    request->set_kalorderno(w(record.kalOrderNo));
    send(envelope);
}

void CTradelinkImp::sendBankSecTransferCustBankQueryReq(const TSBankSecTransferCustBankQueryReqField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(BankSecTransferCustBankQueryRequestMsg);
    fillCommonRequestParams(
        *envelope.mutable_banksectransfercustbankquery()->mutable_requestparams(), record.requestParams);
    send(envelope);
}

void CTradelinkImp::sendBankSecTransferQueryReq(const TSBankSecTransferQueryReqField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(BankSecTransferQueryMsg);
    fillCommonRequestParams(*envelope.mutable_banksectransferquery()->mutable_requestparams(), record.requestParams);
    send(envelope);
}

void CTradelinkImp::sendTransferReq(const TSTransferReqField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(TransferRequestMsg);
    TransferReq *request = envelope.mutable_transferrequest();
    fillCommonRequestParams(*request->mutable_requestparams(), record.requestParams);
    request->set_transfercategory(e<TransferCategory>(convertTransferCategoryToWire(record.TransferCategory)));
    request->set_marketcode(e<MarketCode>(convertMarketCodeToWire(record.marketCode)));
    request->set_transferamount(record.transferAmount);
    request->set_kalorderno(w(record.kalOrderNo));
    send(envelope);
}

void CTradelinkImp::sendTransferQueryReq(const TSTransferQueryReqField &record)
{
    requireTransport();
    KalMessage envelope = envelopeOf(TransferQueryRequestMsg);
    fillCommonRequestParams(*envelope.mutable_transferqueryrequest()->mutable_requestparams(), record.requestParams);
    send(envelope);
}
