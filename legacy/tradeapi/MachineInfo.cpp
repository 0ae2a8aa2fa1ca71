#include "MachineInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace hvtradeapi {

const char kClientVersion[] = "1.0.12";

namespace {

std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string readSmallFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::string bytes(4096, '\0');
    in.read(&bytes[0], std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    return trimmed(bytes);
}

std::string serialOf(const std::string &blockName)
{
    const std::string base = "/sys/block/" + blockName;
    for (const char *file : { "/device/serial", "/serial", "/device/vpd_pg80" }) {
        std::string value = readSmallFile(base + file);
        if (std::strcmp(file, "/device/vpd_pg80") == 0)
            value = value.size() > 4 ? trimmed(value.substr(4)) : std::string(); // page header first
        if (!value.empty())
            return value;
    }
    return std::string();
}

bool isDiskName(const std::string &name)
{
    for (const char *prefix : { "loop", "ram", "zram", "dm-", "sr", "md", "nbd", "fd" }) {
        if (name.compare(0, std::strlen(prefix), prefix) == 0)
            return false;
    }
    return !name.empty() && name[0] != '.';
}

// The disk (not the partition) that holds the root file system, from /sys/dev/block/<major>:<minor>.
std::string rootDisk()
{
    struct stat st
    {
    };
    if (::stat("/", &st) != 0)
        return std::string();
    const std::string link
        = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    char resolved[4096];
    if (!::realpath(link.c_str(), resolved))
        return std::string();
    std::string path(resolved);
    struct stat partition
    {
    };
    if (::stat((path + "/partition").c_str(), &partition) == 0)
        path = path.substr(0, path.rfind('/'));
    return path.substr(path.rfind('/') + 1);
}

template <std::size_t N> void store(char (&field)[N], const std::string &value)
{
    const std::size_t n = std::min(value.size(), N - 1);
    std::memcpy(field, value.data(), n);
    std::memset(field + n, 0, N - n);
}

} // namespace

std::string LinuxMachineFacts::cpuId() const
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return std::string();
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
    return text;
#else
    std::istringstream info(readSmallFile("/proc/cpuinfo"));
    for (std::string line; std::getline(info, line);) {
        if (line.compare(0, 6, "Serial") == 0 && line.find(':') != std::string::npos)
            return trimmed(line.substr(line.find(':') + 1));
    }
    return std::string();
#endif
}

std::string LinuxMachineFacts::diskSerial() const
{
    const std::string disk = rootDisk();
    if (!disk.empty()) {
        const std::string serial = serialOf(disk);
        if (!serial.empty())
            return serial;
    }
    // Root on an overlay or a virtual device: the first real disk by name.
    std::vector<std::string> names;
    if (DIR *dir = ::opendir("/sys/block")) {
        while (const dirent *entry = ::readdir(dir))
            names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        if (!isDiskName(name))
            continue;
        const std::string serial = serialOf(name);
        if (!serial.empty())
            return serial;
    }
    return std::string();
}

std::string LinuxMachineFacts::hostName() const
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

bool LinuxMachineFacts::volumeSerial(std::uint32_t &serial) const
{
    struct statvfs vfs
    {
    };
    if (::statvfs("/", &vfs) != 0)
        return false;
    serial = static_cast<std::uint32_t>(vfs.f_fsid & 0xffffffffu);
    return true;
}

bool LinuxMachineFacts::rootVolume(std::string &fileSystem, std::uint64_t &totalBytes) const
{
    struct statvfs vfs
    {
    };
    if (::statvfs("/", &vfs) != 0)
        return false;
    totalBytes = std::uint64_t(vfs.f_blocks) * std::uint64_t(vfs.f_frsize);
    // The last entry mounted on "/" is the one in force.
    std::ifstream mounts("/proc/self/mounts");
    std::string type;
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string device, point, fs;
        if (fields >> device >> point >> fs && point == "/")
            type = fs;
    }
    if (type.empty())
        return false;
    fileSystem = type;
    return true;
}

CMachineInfo CMachineInfo::collect(const IMachineFacts &facts) noexcept
{
    CMachineInfo info;
    try {
        const std::string cpu = facts.cpuId();
        store(info.cpuId, cpu.empty() ? std::string("NA") : cpu);
    } catch (...) {
        store(info.cpuId, "NA");
    }
    try {
        // gethostname into 19 bytes fails for names of 19 characters or more.
        const std::string host = facts.hostName();
        store(info.hostName, host.empty() || host.size() > 18 ? std::string("NA") : host);
    } catch (...) {
        store(info.hostName, "NA");
    }
    try {
        std::uint32_t serial = 0;
        char hex[10] = "NA";
        if (facts.volumeSerial(serial))
            std::snprintf(hex, sizeof hex, "%X", serial);
        store(info.volumeSerial, hex);
        std::string fileSystem;
        std::uint64_t bytes = 0;
        if (facts.rootVolume(fileSystem, bytes)) {
            char text[64];
            std::snprintf(text, sizeof text, "^%s^%lluGB", fileSystem.c_str(),
                static_cast<unsigned long long>(bytes / 1073741824ull));
            store(info.partitionInfo, std::string(text).substr(0, 18));
        } else {
            store(info.partitionInfo, "NA");
        }
    } catch (...) {
        store(info.volumeSerial, "NA");
        store(info.partitionInfo, "NA");
    }
    try {
        const std::string disk = facts.diskSerial();
        store(info.diskSerial, disk.empty() ? std::string("NA") : disk);
    } catch (...) {
        store(info.diskSerial, "NA");
    }
    return info;
}

const CMachineInfo &CMachineInfo::instance(const IMachineFacts *source)
{
    static std::once_flag once;
    static CMachineInfo record;
    std::call_once(once, [source] {
        if (source) {
            record = collect(*source);
        } else {
            const LinuxMachineFacts machine;
            record = collect(machine);
        }
    });
    return record;
}

std::string terminalInfo(
    const std::string &localIp, unsigned port, const std::string &macs, const CMachineInfo &machine)
{
    const std::string ip = localIp.substr(0, std::min<std::size_t>(15, localIp.find('\0')));
    const std::string macList = macs.substr(0, std::min<std::size_t>(64, macs.find('\0')));
    char text[512];
    std::snprintf(text, sizeof text,
        "%s;IIP=%s;IPORT=%d;LIP=%s;MAC=%s;HD=%s;PCN=%s;CPU=%s;PI=%s;VOL=%s@HVKTRADEAPI;V%s", "#HK03PC", ip.c_str(),
        int(port & 0xffffu), ip.c_str(), macList.c_str(), machine.diskSerial, machine.hostName, machine.cpuId,
        machine.partitionInfo, machine.volumeSerial, kClientVersion);
    return text;
}

} // namespace hvtradeapi
