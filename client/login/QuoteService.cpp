#include "QuoteService.h"

#include <VexBizLogic.h>
#include <VexQuoteLogic.h>

#include <cstring>

QuoteService::QuoteService(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<SMDLoginReq>("SMDLoginReq");
}

void QuoteService::initQuote(const QString &strQuoteIP, const QString &strQuotePort, const QString &strQuoteURL)
{
    VexBizLogic::GetInstance()->guarded("QuoteService::initQuote", [&] {
        VexQuoteLogic *quotes = VexQuoteLogic::GetInstance();
        quotes->init(strQuoteIP, strQuotePort, strQuoteURL);
        quotes->connect();
    });
}

void QuoteService::requestLogin(SMDLoginReq param)
{
    VexBizLogic::GetInstance()->guarded(
        "QuoteService::requestLogin", [&] { VexQuoteLogic::GetInstance()->sendLoginReq(param); });
    std::memset(param.password, 0, sizeof param.password);
}
