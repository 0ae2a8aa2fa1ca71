#pragma once

// The machine facts behind the terminal information string, read once per process from files and system calls
// (never through a shell), and the string itself.

#include <cstdint>
#include <memory>
#include <string>

namespace hvtradeapi {

// Where the facts come from; an empty text or false means the fact could not be read.
class IMachineFacts
{
public:
    virtual ~IMachineFacts() = default;
    virtual std::string cpuId() const = 0;
    virtual std::string diskSerial() const = 0;
    virtual std::string hostName() const = 0;
    virtual bool volumeSerial(std::uint32_t &serial) const = 0;
    // File-system name and total bytes of the root file system.
    virtual bool rootVolume(std::string &fileSystem, std::uint64_t &totalBytes) const = 0;
};

// This machine: CPUID, /sys, statvfs and the mount table of the root file system, gethostname.
class LinuxMachineFacts final : public IMachineFacts
{
public:
    std::string cpuId() const override;
    std::string diskSerial() const override;
    std::string hostName() const override;
    bool volumeSerial(std::uint32_t &serial) const override;
    bool rootVolume(std::string &fileSystem, std::uint64_t &totalBytes) const override;
};

// The five facts, each cut to its field; "NA" for a fact that could not be read.
struct CMachineInfo
{
    char cpuId[20] = {};
    char diskSerial[32] = {};
    char hostName[20] = {};
    char volumeSerial[10] = {};
    char partitionInfo[20] = {};

    static CMachineInfo collect(const IMachineFacts &facts) noexcept;
    // The process-wide record, collected at the first call (from `source`, or this machine when null); callers
    // that come meanwhile wait for it. Later calls return the same record whatever they pass.
    static const CMachineInfo &instance(const IMachineFacts *source = nullptr);
};

// "#HK03PC;IIP=<ip>;IPORT=<port>;LIP=<ip>;MAC=<macs>;HD=..;PCN=..;CPU=..;PI=..;VOL=..@HVKTRADEAPI;V1.0.12": the
// local address cut at 15 characters, the MAC list at 64, at most 511 characters in all.
std::string terminalInfo(
    const std::string &localIp, unsigned port, const std::string &macs, const CMachineInfo &machine);

extern const char kClientVersion[];

} // namespace hvtradeapi
