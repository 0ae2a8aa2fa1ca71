#pragma once

#include <TradeRecords.h>

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

namespace vex {
class ISystemInfo;
}

namespace algodesk {

// One network interface as the terminal identification sees it.
struct InterfaceSummary
{
    bool valid = false;
    bool loopback = false;
    QString hardwareAddress;
};

// The hardware address of the first valid interface that is not a loopback and has one; empty when none has.
QString pickMacAddress(const QList<InterfaceSummary> &interfaces);
QString getMacAddress();
// The serial number of the system's disk, read once from the system and kept (empty when unknown).
QString getDiskSerialNumber();
// Where the disk serial comes from; a test hands in its own values. Forgets the kept serial.
void setSystemInfo(std::shared_ptr<vex::ISystemInfo> info);

// The two blocking basket queries of the basket worker: the basket list, which identifies the terminal, and the
// rows of one basket. Runs on the worker's thread, never on the GUI thread.
class PortfolioQueryHelper
{
public:
    static PortfolioQueryHelper *instance();

    // True on success, with the baskets appended to `out`; on failure the hub's showHint_management(0) and
    // `out` unchanged.
    bool queryPortfolioInfo(QList<TSPortfolioInfoField> &out);
    // Always true; the caller judges `reply` and releases its list (VexBizLogic::releaseLists).
    bool queryPortfolioDetail(TSPortfolioDetailParamField &request, TSPortfolioDetailReplyField &reply);
    // The basket list request as sent: user, terminal fields and the root of the basket tree.
    static void fillListRequest(TSPortfolioInfoParamField &request);

private:
    PortfolioQueryHelper() = default;
    static QMutex s_queryMutex;
    static QMutex s_detailMutex;
    static std::atomic<PortfolioQueryHelper *> s_instance;
};

} // namespace algodesk
