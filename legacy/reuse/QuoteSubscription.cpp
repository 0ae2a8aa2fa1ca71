/*
 * Turns a list of security ids into one request and hands it to the installed sender, or to the
 * quote session when none is installed. The sender is shared state behind one mutex, which is held
 * only while the function is swapped or copied, so sending runs outside it.
 */
#include "QuoteSubscription.h"

#include "LegacyBusinessData.h"
#include "LegacyText.h"

#include <QuoteApiRecords.h>
#include <VexQuoteLogic.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <exception>
#include <vector>

Q_LOGGING_CATEGORY(lcReuseQuotes, "vexreuse.quotes")

namespace legacy {

namespace {

QMutex senderMutex;

// Read or written only with senderMutex held.
QuoteSender &sender()
{
    static QuoteSender installed;
    return installed;
}

bool sendToQuoteSession(const SMDSubscribeReq &request)
{
    try {
        VexQuoteLogic::GetInstance()->sendSubReq(request);
        return true;
    } catch (const std::exception &error) {
        qCDebug(lcReuseQuotes) << "quote session refused a subscription:" << error.what();
        return false;
    }
}

} // namespace

void setQuoteSender(QuoteSender next)
{
    QMutexLocker lock(&senderMutex);
    sender() = std::move(next);
}

bool subscribeQuotes(const QStringList &securityIds, int dataType)
{
    std::vector<SMDSecurityItem> items;
    items.reserve(static_cast<std::size_t>(securityIds.size()));
    for (const QString &id : securityIds) {
        SMDSecurityItem item {};
        const QStringList parts = id.split(QLatin1Char('.'));
        if (parts.size() >= 2) {
            setText(item.security_id, parts.at(0));
            item.security_source = parts.at(1).toInt();
        }
        item.dataFilter = dataType;
        items.push_back(item);
    }
    if (items.empty())
        return false;

    SMDSubscribeReq request {};
    request.count = static_cast<int32_t>(items.size());
    // The request merely points into the vector, which must stay alive and unresized until the
    // sender returns.
    request.items = items.data();
    copyText(request.userName, LegacyBusinessData::GetInstance()->GetLoginAccount().UserName);
    request.subscribeType = 1;

    // Copied under the lock and called after it, so a sender that itself calls setQuoteSender does
    // not deadlock on the non-recursive mutex.
    QuoteSender installed;
    {
        QMutexLocker lock(&senderMutex);
        installed = sender();
    }
    return installed ? installed(request) : sendToQuoteSession(request);
}

} // namespace legacy
