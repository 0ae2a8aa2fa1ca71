/*
 * Builds the terminal's identity and runs the two blocking basket queries. queryPortfolioInfo
 * fills a request with the user, network address, disk serial and feature code, sends it through
 * VexBizLogic, copies the baskets out and releases the reply's list. queryPortfolioDetail passes
 * the caller's own request and reply straight through, so that list stays with the caller. Each
 * query holds its own mutex for the whole call, and a third mutex guards the cached disk serial.
 */
#include "PortfolioQueryHelper.h"

#include "AlgodeskSignalCenter.h"

#include <RecordText.h>
#include <RecordTextQt.h>
#include <SystemInfo.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QDateTime>
#include <QMutexLocker>
#include <QNetworkInterface>

#include <cstring>

namespace algodesk {

namespace {

// The mutex guards the other three fields. `read` is kept apart from `serial` because an empty
// serial is a valid answer: once asked for, it is not asked for again until setSystemInfo clears
// the flag.
struct DiskSerial
{
    QMutex mutex;
    std::shared_ptr<vex::ISystemInfo> source;
    bool read = false;
    QString serial;
};

// Never destroyed: the basket worker reads it on its own thread, and that thread is joined only when the worker's
// own static goes at exit, after a static made later than the worker (this one) would be gone.
DiskSerial &diskSerial()
{
    static DiskSerial *const value = new DiskSerial;
    return *value;
}

} // namespace

// Guards the creation in instance() as well as the list query. It is not recursive, and the
// failure hint is emitted while it is held, so a slot directly connected to showHint_management
// must not call queryPortfolioInfo.
QMutex PortfolioQueryHelper::s_queryMutex;
QMutex PortfolioQueryHelper::s_detailMutex;
std::atomic<PortfolioQueryHelper *> PortfolioQueryHelper::s_instance { nullptr };

QString pickMacAddress(const QList<InterfaceSummary> &interfaces)
{
    for (const InterfaceSummary &i : interfaces) {
        if (i.valid && !i.loopback && !i.hardwareAddress.isEmpty())
            return i.hardwareAddress;
    }
    return QString();
}

QString getMacAddress()
{
    QList<InterfaceSummary> list;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        list.append({ i.isValid(), bool(i.flags() & QNetworkInterface::IsLoopBack), i.hardwareAddress() });
    return pickMacAddress(list);
}

QString getDiskSerialNumber()
{
    DiskSerial &d = diskSerial();
    QMutexLocker lock(&d.mutex);
    if (!d.read) {
        if (!d.source)
            d.source = vex::createSystemInfo();
        d.serial = d.source ? d.source->diskSerialNumber().simplified() : QString();
        d.read = true;
    }
    return d.serial;
}

void setSystemInfo(std::shared_ptr<vex::ISystemInfo> info)
{
    DiskSerial &d = diskSerial();
    QMutexLocker lock(&d.mutex);
    d.source = std::move(info);
    d.read = false;
    d.serial.clear();
}

PortfolioQueryHelper *PortfolioQueryHelper::instance()
{
    PortfolioQueryHelper *helper = s_instance.load(std::memory_order_acquire);
    if (helper)
        return helper;
    QMutexLocker lock(&s_queryMutex);
    // Another thread may have created the helper while this one waited. The mutex already orders
    // this load, so relaxed is enough; the release store below pairs with the acquire load above,
    // which takes no lock.
    helper = s_instance.load(std::memory_order_relaxed);
    if (!helper) {
        helper = new PortfolioQueryHelper;
        s_instance.store(helper, std::memory_order_release);
    }
    return helper;
}

void PortfolioQueryHelper::fillListRequest(TSPortfolioInfoParamField &request)
{
    // Fields not set below go out as zero instead of leftover stack contents.
    std::memset(&request, 0, sizeof request);
    const TSTradingUserInfoField user = VexBusinessData::GetInstance()->GetLoginAccount();
    RecordText::fill(request.userParam.UserName, user.UserName, RecordText::length(user.UserName));
    TSTerminalParamField &terminal = request.userParam.TermiParam;
    const QByteArray mac = getMacAddress().toUtf8();
    RecordText::fill(terminal.MacAddress, mac.constData(), std::size_t(mac.size()));
    const QByteArray disk = getDiskSerialNumber().toUtf8();
    RecordText::fill(terminal.DiskSequence, disk.constData(), std::size_t(disk.size()));
    const QByteArray connection = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    RecordText::fill(terminal.ConnectionId, connection.constData(), std::size_t(connection.size()));
    terminal.ClientType = 1;
    const QByteArray feature = VexBizLogic::GetInstance()->getClientFeatureCode().toUtf8();
    RecordText::fill(terminal.ClFeatureCode, feature.constData(), std::size_t(feature.size()));
    RecordText::fill(request.portfolioInfo.parentId, "0");
    request.portfolioInfo.typeId = 1;
}

bool PortfolioQueryHelper::queryPortfolioInfo(QList<TSPortfolioInfoField> &out)
{
    QMutexLocker lock(&s_queryMutex);
    TSPortfolioInfoParamField request;
    fillListRequest(request);
    TSPortfolioInfoReplyField reply {};
    VexBizLogic::GetInstance()->queryPortfolioInfo(request, reply);
    const bool ok = reply.RetCode == 0;
    if (ok) {
        // The records are copied into `out` before releaseLists gives up the reply's list. A null
        // list adds nothing, whatever the count says.
        for (int i = 0; reply.portfolioInfo && i < reply.count; ++i)
            out.append(reply.portfolioInfo[i]);
    }
    VexBizLogic::releaseLists(reply);
    if (!ok)
        emit AlgodeskSignalCenter::GetInstance()->showHint_management(0);
    return ok;
}

bool PortfolioQueryHelper::queryPortfolioDetail(
    TSPortfolioDetailParamField &request, TSPortfolioDetailReplyField &reply)
{
    // A separate mutex, so the rows of a basket need not wait for a running list query.
    QMutexLocker lock(&s_detailMutex);
    VexBizLogic::GetInstance()->queryPortfolioDetail(request, reply);
    return true;
}

} // namespace algodesk
