/*
 * Builds and sends the margin desk's queries, one fund account per request. Each send function
 * works inside guarded(), starts from a value-initialised request, lets fillCommon write the
 * shared part, adds its own fields where it has some and hands the request to VexBizLogic. The
 * send functions return nothing, so a caller cannot tell from them whether a query went out.
 */
#include "CreditQueries.h"

#include <RecordText.h>
#include <RecordTextQt.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <utility>

namespace margindesk {
namespace credit {

namespace {

// N is deduced from the array, so passing a pointer does not compile. The default limit of N - 1
// leaves one byte for a terminator, for example 31 for a char[32].
template <std::size_t N> void put(char (&member)[N], const QByteArray &text, std::size_t limit = N - 1)
{
    RecordText::fill(member, text.constData(), std::size_t(text.size()), limit);
}

// The pages query from slots and timers, also while no trade session is up (before the login, after the
// shutdown), when the business logic refuses with an exception: report it instead of ending the client.
template <typename Work> void guarded(const char *where, Work &&work)
{
    VexBizLogic::GetInstance()->guarded(where, std::forward<Work>(work));
}

} // namespace

QByteArray traderName()
{
    TSLoginParamField param {};
    VexBizLogic::GetInstance()->getUserParam(param);
    QByteArray name = RecordText::toByteArray(param.UserName);
    if (name.isEmpty()) {
        const TSTradingUserInfoField user = VexBusinessData::GetInstance()->GetLoginAccount();
        name = RecordText::toByteArray(user.UserName);
    }
    return name;
}

// A field that is not written here keeps the caller's value. With SeqId::None clientSeqId stays
// untouched and no sequence number is drawn, so `common` must come in initialised.
void fillCommon(
    TSCommonRequestParamsField &common, const QString &fundAccount, SeqId seqId, const QByteArray &assetProp)
{
    const QByteArray account = fundAccount.toUtf8();
    put(common.custId, account, 15);
    put(common.clientFeatureCode, VexBizLogic::GetInstance()->getClientFeatureCode().toUtf8(), 255);
    put(common.fundAccount, account, 63);
    put(common.traderName, traderName(), 63);
    put(common.assetProp, assetProp);
    if (seqId == SeqId::Fresh)
        put(common.clientSeqId, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()), 31);
    common.counterType = TSCounterTypeEnum(0);
}

void sendContractQuery(const QString &fundAccount, int creditIdentification)
{
    // The lambda captures by reference, so guarded() has to finish the work before this function
    // returns. The same holds for the senders below.
    guarded("credit::sendContractQuery", [&] {
        TSQueryCreditContractInfoField request {};
        fillCommon(request.requestParams, fundAccount);
        request.creditIdentification = TSCreditIdentificationEnum(creditIdentification);
        VexBizLogic::GetInstance()->sendQueryCreditContractInfoReq(request);
    });
}

void sendSubjectQuery(const QString &fundAccount)
{
    guarded("credit::sendSubjectQuery", [&] {
        TSQueryCreditSubjectsField request {};
        fillCommon(request.requestParams, fundAccount);
        VexBizLogic::GetInstance()->sendQueryCreditSubjectsReq(request);
    });
}

void sendLendingLimitQuery(const QString &fundAccount)
{
    guarded("credit::sendLendingLimitQuery", [&] {
        TSQueryMarginSecuritiesLendingMinLimitField request {};
        fillCommon(request.requestParams, fundAccount, SeqId::None);
        request.stockCreditType = TSStockCreditTypeEnum(2);
        VexBizLogic::GetInstance()->sendQueryMarginSecuritiesLendingMinLimitInfoReq(request);
    });
}

void sendCreditBalanceQuery(const QString &fundAccount)
{
    guarded("credit::sendCreditBalanceQuery", [&] {
        TSQueryBalanceField request {};
        fillCommon(request.requestParams, fundAccount, SeqId::Fresh, QByteArray());
        const TSTradingUserInfoField user = VexBusinessData::GetInstance()->GetLoginAccount();
        // fillCommon has already written traderName(), which prefers the login parameters. This
        // line replaces that with the name from the login account, so it must stay after the call.
        put(request.requestParams.traderName, RecordText::toByteArray(user.UserName), 63);
        VexBizLogic::GetInstance()->sendQueryCreditBalanceReq(request);
    });
}

} // namespace credit
} // namespace margindesk
