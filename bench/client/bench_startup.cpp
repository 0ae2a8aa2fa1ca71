// Start-up of the real client program against the demo gateway, as a trader meets it, from the milestones the
// client writes when HALVANEKAL_STARTUP_REPORT names a file (see client/startup/StartupReport.h).
// The client runs from a copy of its folder (its own settings and lock), offscreen, against a demogateway program
// started for the run (TLS). Every run is a new process; the first, which also writes the client's default settings,
// is not counted, so the figures are those of a warm disk cache.
// Trust, the argument of the start-up and login benchmarks (trust:0 / trust:1): 0, the demo CA alone through
// SSL_CERT_FILE; 1, the system's CA store as an installed client meets it (SSL_CERT_FILE unset, so OpenSSL's
// default bundle is read), the demo CA found beside it through SSL_CERT_DIR (a folder holding it under its subject
// hash, looked up only when the gateway's certificate is checked). The login is verified in both.
// "Process start" is the moment this benchmark starts the program (the report counts from the kernel's start time,
// whose 10 ms resolution is taken out; see startTimed).
//
// The yardsticks beside each run (built with this benchmark, started the same way, in turn with the client, one of
// each per iteration): bench_minimal_window, a QApplication with one plain QWidget of the login window's size; and
// bench_linked_window, the same window in a program linked with the libraries of the client's program, whose code
// it never calls: what loading those libraries alone costs in time and memory.
//
// BM_StartToLoginWindow: the shipped `HalvaneKal --quit-after-startup`, which ends once its login window is on the
//   screen. login_window_p50_ms / login_window_max_ms: process start -> login window exposed and
//   painted; minimal_window_p50_ms: the same for the bare window; start_ratio: the client's median over the bare
//   window's. client_main_p50_ms / minimal_main_p50_ms / linked_main_p50_ms: process start -> main() entered
//   (the loading and linking of the libraries and their static initialisers); linked_window_p50_ms: the linked
//   window painted; linked_ratio: its median over the bare window's, the part of start_ratio that the libraries
//   alone set.
// BM_LoginToMainWindowWithData: an unattended login as the demo user (HALVANEKAL_AUTOLOGIN_FILE), made by the
//   program of unattended runs, HalvaneKalDriven (the same client with its desk drivers, none of them asked for).
//   login_to_data_p50_ms / _max_ms: the login request -> the main window's desk painting the account's funds
//   from the gateway's reply; login_to_main_window_p50_ms: -> main window painted; logged_in_p50_ms: -> login
//   accepted; start_to_data_p50_ms: process start -> funds shown.
//   rss_after_login_p50_mb: the client's resident memory (VmRSS) when the funds are shown; minimal_window_rss_p50_mb:
//   the bare window's once it is painted; rss_ratio: the first over the second; linked_window_rss_p50_mb and
//   linked_rss_ratio: the linked window's, and it over the bare window's. libraries_after_login,
//   minimal_window_libraries and linked_window_libraries: the shared libraries mapped into each then (plug-ins and
//   Qt's own plug-ins included).
// BM_LoggedInClientCpu/<rate>: HalvaneKalDriven logged in as the demo user, its desk showing the funds, for 5 s while
//   the demo market moves at <rate> snapshots a second per security (0.1: a quiet market; 3: its default pace).
//   client_cpu_pct: the client's CPU time (all its threads) over those seconds, in per cent of one core;
//   one_1ms_loop_cpu_pct beside it: a thread of this process that only sleeps 1 ms at a time, the floor that a
//   1 ms polling loop costs on this machine.

#include "BenchLatency.h"

#include <benchmark/benchmark.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

QString binFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
}

// Resident memory of a running process in MB (VmRSS of /proc/<pid>/status); negative when it cannot be read.
double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').at(0).toDouble() / 1024.0;
    }
    return -1;
}

// Shared libraries mapped into a running process (distinct files of /proc/<pid>/maps named *.so or *.so.*).
double mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash);
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        if (name.endsWith(".so") || name.contains(".so."))
            files.insert(path);
    }
    return double(files.size());
}

double bootClockMs()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Starts `process` and returns what to add to the milestones of its report to count from the moment it was started
// here: the report counts from the kernel's start time, which has the resolution of a clock tick (10 ms), and
// that alone would add 0-10 ms to every figure.
double startTimed(QProcess &process, const QString &program, const QStringList &arguments)
{
    const double before = bootClockMs();
    process.start(program, arguments);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The start time is the 22nd field, the 20th after the name.
    if (fields.size() < 20)
        return 0;
    // The client rounds it down to whole milliseconds, as done here.
    const double kernelStartMs = double(fields.at(19).toLongLong() * 1000 / sysconf(_SC_CLK_TCK));
    return kernelStartMs - before;
}

void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(5000);
}

// The milestones of a report file, by name (the first of each).
QHash<QString, double> readReport(const QString &path)
{
    QHash<QString, double> milestones;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return milestones;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        bool ok = false;
        const double ms = fields.at(0).toDouble(&ok);
        if (ok && fields.size() >= 2 && !milestones.contains(QString::fromUtf8(fields.at(1))))
            milestones.insert(QString::fromUtf8(fields.at(1)), ms);
    }
    return milestones;
}

// Where the client finds the trusted roots for the demo gateway's certificate.
enum class Trust { DemoCaOnly, SystemStore };

const char *trustLabel(Trust trust)
{
    return trust == Trust::DemoCaOnly ? "demo CA only (SSL_CERT_FILE)" : "system CA store, demo CA by SSL_CERT_DIR";
}

// Puts the PEM certificate `caFile` into `folder` under the name OpenSSL looks a CA up by (<subject hash>.0).
bool writeHashedCa(const QString &caFile, const QDir &folder)
{
    FILE *in = std::fopen(QFile::encodeName(caFile).constData(), "r");
    if (!in)
        return false;
    X509 *cert = PEM_read_X509(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    if (!cert)
        return false;
    int ok = 0;
    const unsigned long hash = X509_NAME_hash_ex(X509_get_subject_name(cert), nullptr, nullptr, &ok);
    X509_free(cert);
    return ok == 1 && QFile::copy(caFile, folder.filePath(QStringLiteral("%1.0").arg(hash, 8, 16, QLatin1Char('0'))));
}

// What a yardstick window's run measured.
struct WindowRun
{
    double mainMs = 0;
    double shownMs = 0;
    double rssMb = 0;
    double libraries = 0;
};

// A copy of the client's folder and a demo gateway for it.
class StartupRig
{
public:
    explicit StartupRig(Trust trust = Trust::DemoCaOnly)
        : m_trust(trust)
    {
    }

    bool start(QString *error, const QString &rate = QString())
    {
        const QDir bin(binFolder());
        if (!m_dir.isValid() || !QFile::exists(bin.filePath(QStringLiteral("HalvaneKal")))
            || !QFile::exists(bin.filePath(QStringLiteral("HalvaneKalDriven")))
            || !QFile::exists(bin.filePath(QStringLiteral("demogateway")))) {
            *error = QStringLiteral("HalvaneKal, HalvaneKalDriven or demogateway not built");
            return false;
        }
        const QDir folder(m_dir.path());
        folder.mkpath(QStringLiteral("plugins"));
        bool copied = QFile::copy(bin.filePath(QStringLiteral("HalvaneKal")), program())
            && QFile::copy(bin.filePath(QStringLiteral("HalvaneKalDriven")), drivenProgram())
            && QFile::copy(
                bin.filePath(QStringLiteral("pluginlist.json")), folder.filePath(QStringLiteral("pluginlist.json")));
        // The libraries linked, as the program finds them beside itself.
        for (const QString &library :
            bin.entryList({ QStringLiteral("lib*.so"), QStringLiteral("lib*.so.*") }, QDir::Files))
            copied = copied && QFile::link(bin.filePath(library), folder.filePath(library));
        for (const QString &plugin : QDir(bin.filePath(QStringLiteral("plugins"))).entryList(QDir::Files))
            copied = copied
                && QFile::copy(bin.filePath(QStringLiteral("plugins/") + plugin),
                    folder.filePath(QStringLiteral("plugins/") + plugin));
        if (!copied) {
            *error = QStringLiteral("cannot copy the client's folder");
            return false;
        }

        const QString ready = folder.filePath(QStringLiteral("ready"));
        m_gateway.setProcessChannelMode(QProcess::MergedChannels);
        m_gateway.setStandardOutputFile(QProcess::nullDevice());
        m_gateway.start(bin.filePath(QStringLiteral("demogateway")),
            QStringList { QStringLiteral("--data-dir"), folder.filePath(QStringLiteral("demo-data")),
                QStringLiteral("--trade-port"), QStringLiteral("0"), QStringLiteral("--quote-port"),
                QStringLiteral("0"), QStringLiteral("--ready-file"), ready }
                + (rate.isEmpty() ? QStringList() : QStringList { QStringLiteral("--rate"), rate }));
        for (int i = 0; i < 400 && !QFile::exists(ready) && m_gateway.state() != QProcess::NotRunning; ++i)
            m_gateway.waitForFinished(25);
        if (!QFile::exists(ready)) {
            *error = QStringLiteral("demogateway did not start");
            return false;
        }
        const QSettings written(ready, QSettings::IniFormat);

        // The client writes its default settings on its first start; the gateway's addresses then go into them.
        // "localhost" rather than the built-in 127.0.0.1, whose trade port the client pins to the usual one.
        if (runClient({ QStringLiteral("--quit-after-startup") }, {}, 20000) != 0) {
            *error = QStringLiteral("the client's first start failed");
            return false;
        }
        QSettings config(folder.filePath(QStringLiteral("config/config.ini")), QSettings::IniFormat);
        config.setValue(QStringLiteral("Login/ip"), QStringLiteral("localhost"));
        config.setValue(QStringLiteral("Login/port"), written.value(QStringLiteral("trade_port")).toString());
        config.setValue(QStringLiteral("Quote/ip"), QStringLiteral("127.0.0.1"));
        config.setValue(QStringLiteral("Quote/port"), written.value(QStringLiteral("quote_port")).toString());
        // Nothing listens there: the update check ends at once.
        config.setValue(QStringLiteral("Update/ip"), QStringLiteral("127.0.0.1"));
        config.setValue(QStringLiteral("Update/port"), QStringLiteral("1"));
        config.sync();
        m_caFile = written.value(QStringLiteral("ca_file")).toString();
        if (m_trust == Trust::SystemStore
            && (!folder.mkpath(QStringLiteral("trust"))
                || !writeHashedCa(m_caFile, QDir(folder.filePath(QStringLiteral("trust")))))) {
            *error = QStringLiteral("cannot put the demo CA into a certificate folder");
            return false;
        }

        QFile login(folder.filePath(QStringLiteral("autologin")));
        if (!login.open(QIODevice::WriteOnly) || !login.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
            || login.write("user=demo\npassword=demo123\n") <= 0) {
            *error = QStringLiteral("cannot write the login file");
            return false;
        }
        return true;
    }

    ~StartupRig()
    {
        m_gateway.terminate();
        if (!m_gateway.waitForFinished(5000))
            m_gateway.kill();
        m_gateway.waitForFinished(5000);
    }

    // The shipped client, and beside it the one that logs in by itself.
    QString program() const { return m_dir.filePath(QStringLiteral("HalvaneKal")); }
    QString drivenProgram() const { return m_dir.filePath(QStringLiteral("HalvaneKalDriven")); }

    // Runs the client (HalvaneKalDriven for an unattended login) until it ends or, with `until` given, until its
    // report holds that milestone (it is then stopped). Returns the exit code, or -1 when it had to be stopped before
    // reaching `until`.
    // `rssMb`, when given, receives the client's resident memory at the moment `until` was seen.
    int runClient(const QStringList &arguments, const QString &until, int timeoutMs, const QString &report = {},
        bool autoLogin = false, double *rssMb = nullptr, double *libraries = nullptr)
    {
        QProcessEnvironment env = clientEnvironment();
        if (!report.isEmpty())
            env.insert(QStringLiteral("HALVANEKAL_STARTUP_REPORT"), report);
        if (autoLogin)
            env.insert(QStringLiteral("HALVANEKAL_AUTOLOGIN_FILE"), m_dir.filePath(QStringLiteral("autologin")));
        QProcess client;
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.setStandardOutputFile(QProcess::nullDevice());
        m_startCorrection = startTimed(client, autoLogin ? drivenProgram() : program(), arguments);
        bool reached = false;
        for (int waited = 0; waited < timeoutMs && client.state() != QProcess::NotRunning; waited += 10) {
            client.waitForFinished(10);
            if (!until.isEmpty() && readReport(report).contains(until)) {
                reached = true;
                if (rssMb != nullptr)
                    *rssMb = residentMb(client.processId());
                if (libraries != nullptr)
                    *libraries = mappedLibraries(client.processId());
                break;
            }
        }
        if (client.state() != QProcess::NotRunning) {
            endProcess(client);
            return reached ? 0 : -1;
        }
        return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    }

    // A yardstick window (bench/yardsticks/<program>), started like the client: its process start -> main() entered
    // and -> painted, and its resident memory then.
    bool runWindow(const char *yardstick, const QString &report, WindowRun *result)
    {
        const QString program = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("yardsticks/") + QLatin1String(yardstick));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HALVANEKAL_STARTUP_REPORT"), report);
        QProcess window;
        window.setProcessEnvironment(env);
        window.setProcessChannelMode(QProcess::MergedChannels);
        window.setStandardOutputFile(QProcess::nullDevice());
        const double correction = startTimed(window, program, QStringList());
        bool shown = false;
        for (int waited = 0; waited < 20000 && window.state() != QProcess::NotRunning && !shown; waited += 10) {
            window.waitForFinished(10);
            const QHash<QString, double> milestones = readReport(report);
            if (milestones.contains(QStringLiteral("window-shown"))) {
                shown = true;
                result->mainMs = milestones.value(QStringLiteral("main-entered")) + correction;
                result->shownMs = milestones.value(QStringLiteral("window-shown")) + correction;
                result->rssMb = residentMb(window.processId());
                result->libraries = mappedLibraries(window.processId());
            }
        }
        endProcess(window);
        return shown && result->rssMb > 0;
    }

    // The CPU time, in per cent of one core, that the logged-in client spends over `ms` once its desk shows the
    // account's funds; negative when it did not get there.
    double loggedInCpuPct(const QString &report, int ms)
    {
        QProcessEnvironment env = clientEnvironment();
        env.insert(QStringLiteral("HALVANEKAL_STARTUP_REPORT"), report);
        env.insert(QStringLiteral("HALVANEKAL_AUTOLOGIN_FILE"), m_dir.filePath(QStringLiteral("autologin")));
        QProcess client;
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.setStandardOutputFile(QProcess::nullDevice());
        client.start(drivenProgram(), QStringList());
        bool shown = false;
        for (int waited = 0; waited < 30000 && client.state() != QProcess::NotRunning && !shown; waited += 10) {
            client.waitForFinished(10);
            shown = readReport(report).contains(QStringLiteral("main-window-data"));
        }
        double pct = -1;
        if (shown) {
            // Settle after the login's own work, then measure.
            client.waitForFinished(2000);
            const double before = cpuSeconds(client.processId());
            QElapsedTimer wall;
            wall.start();
            client.waitForFinished(ms);
            const double after = cpuSeconds(client.processId());
            if (before >= 0 && after >= 0)
                pct = 100.0 * (after - before) / (double(wall.nsecsElapsed()) / 1e9);
        }
        client.terminate();
        if (!client.waitForFinished(10000))
            client.kill();
        client.waitForFinished(5000);
        return pct;
    }

    // User and system time of a process, all threads, from /proc; negative when it cannot be read.
    static double cpuSeconds(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        // Fields after the command name in parentheses: utime and stime are the 12th and 13th of them.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        const double ticks = double(sysconf(_SC_CLK_TCK));
        return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
    }

    // For the last run of the client: what turns its milestones since the kernel's start time into milliseconds
    // since it was started here (see startTimed).
    double startCorrection() const { return m_startCorrection; }

    QString reportFile(int run) const { return m_dir.filePath(QStringLiteral("report-%1.txt").arg(run)); }

private:
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("SSL_CERT_FILE"));
        env.remove(QStringLiteral("SSL_CERT_DIR"));
        if (m_caFile.isEmpty())
            return env;
        if (m_trust == Trust::DemoCaOnly)
            env.insert(QStringLiteral("SSL_CERT_FILE"), m_caFile);
        else
            env.insert(QStringLiteral("SSL_CERT_DIR"), m_dir.filePath(QStringLiteral("trust")));
        return env;
    }

    Trust m_trust;
    QTemporaryDir m_dir;
    QProcess m_gateway;
    QString m_caFile;
    double m_startCorrection = 0;
};

void setMsCounters(benchmark::State &state, const char *name, const std::vector<double> &ms)
{
    if (ms.empty())
        return;
    state.counters[std::string(name) + "_p50_ms"] = vexbench::percentile(ms, 0.50);
    state.counters[std::string(name) + "_max_ms"] = *std::max_element(ms.begin(), ms.end());
}

void BM_StartToLoginWindow(benchmark::State &state)
{
    const Trust trust = state.range(0) == 0 ? Trust::DemoCaOnly : Trust::SystemStore;
    state.SetLabel(trustLabel(trust));
    StartupRig rig(trust);
    QString error;
    if (!rig.start(&error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    std::vector<double> shown, clientMain, minimalShown, minimalMain, linkedShown, linkedMain;
    int run = 0;
    for (auto _ : state) {
        WindowRun bare;
        WindowRun linked;
        if (!rig.runWindow("bench_minimal_window", rig.reportFile(++run), &bare)
            || !rig.runWindow("bench_linked_window", rig.reportFile(++run), &linked)) {
            state.SkipWithError("a yardstick window did not show");
            return;
        }
        minimalShown.push_back(bare.shownMs);
        minimalMain.push_back(bare.mainMs);
        linkedShown.push_back(linked.shownMs);
        linkedMain.push_back(linked.mainMs);
        const QString report = rig.reportFile(++run);
        if (rig.runClient({ QStringLiteral("--quit-after-startup") }, {}, 20000, report) != 0) {
            state.SkipWithError("the client did not end by itself");
            return;
        }
        const QHash<QString, double> milestones = readReport(report);
        if (!milestones.contains(QStringLiteral("login-window-shown"))
            || !milestones.contains(QStringLiteral("main-entered"))) {
            state.SkipWithError("no login-window-shown or main-entered in the report");
            return;
        }
        shown.push_back(milestones.value(QStringLiteral("login-window-shown")) + rig.startCorrection());
        clientMain.push_back(milestones.value(QStringLiteral("main-entered")) + rig.startCorrection());
    }
    state.counters["runs"] = double(shown.size());
    setMsCounters(state, "login_window", shown);
    state.counters["client_main_p50_ms"] = vexbench::percentile(clientMain, 0.5);
    state.counters["minimal_window_p50_ms"] = vexbench::percentile(minimalShown, 0.5);
    state.counters["minimal_main_p50_ms"] = vexbench::percentile(minimalMain, 0.5);
    state.counters["linked_window_p50_ms"] = vexbench::percentile(linkedShown, 0.5);
    state.counters["linked_main_p50_ms"] = vexbench::percentile(linkedMain, 0.5);
    state.counters["start_ratio"] = vexbench::percentile(shown, 0.5) / vexbench::percentile(minimalShown, 0.5);
    state.counters["linked_ratio"] = vexbench::percentile(linkedShown, 0.5) / vexbench::percentile(minimalShown, 0.5);
}
BENCHMARK(BM_StartToLoginWindow)
    ->ArgName("trust")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoginToMainWindowWithData(benchmark::State &state)
{
    const Trust trust = state.range(0) == 0 ? Trust::DemoCaOnly : Trust::SystemStore;
    state.SetLabel(trustLabel(trust));
    StartupRig rig(trust);
    QString error;
    if (!rig.start(&error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    std::vector<double> toData, toWindow, toLoggedIn, startToData, loginWindow, rss, minimalRss, linkedRss;
    double clientLibraries = 0;
    double minimalLibraries = 0;
    double linkedLibraries = 0;
    int run = 0;
    for (auto _ : state) {
        WindowRun bare;
        WindowRun linked;
        if (!rig.runWindow("bench_minimal_window", rig.reportFile(++run), &bare)
            || !rig.runWindow("bench_linked_window", rig.reportFile(++run), &linked)) {
            state.SkipWithError("a yardstick window did not show");
            return;
        }
        minimalRss.push_back(bare.rssMb);
        minimalLibraries = bare.libraries;
        linkedRss.push_back(linked.rssMb);
        linkedLibraries = linked.libraries;
        const QString report = rig.reportFile(++run);
        double clientMb = -1;
        if (rig.runClient({}, QStringLiteral("main-window-data"), 30000, report, true, &clientMb, &clientLibraries) != 0
            || clientMb <= 0) {
            state.SkipWithError("the client did not show the main window with data");
            return;
        }
        const QHash<QString, double> m = readReport(report);
        const double sent = m.value(QStringLiteral("login-started"), -1);
        if (sent < 0 || !m.contains(QStringLiteral("logged-in")) || !m.contains(QStringLiteral("main-window-shown"))) {
            state.SkipWithError("milestones missing from the report");
            return;
        }
        const double data = m.value(QStringLiteral("main-window-data"));
        toData.push_back(data - sent);
        toWindow.push_back(m.value(QStringLiteral("main-window-shown")) - sent);
        toLoggedIn.push_back(m.value(QStringLiteral("logged-in")) - sent);
        startToData.push_back(data + rig.startCorrection());
        loginWindow.push_back(m.value(QStringLiteral("login-window-shown")) + rig.startCorrection());
        rss.push_back(clientMb);
    }
    state.counters["runs"] = double(toData.size());
    setMsCounters(state, "login_to_data", toData);
    state.counters["login_to_main_window_p50_ms"] = vexbench::percentile(toWindow, 0.5);
    state.counters["logged_in_p50_ms"] = vexbench::percentile(toLoggedIn, 0.5);
    state.counters["start_to_data_p50_ms"] = vexbench::percentile(startToData, 0.5);
    state.counters["login_window_p50_ms"] = vexbench::percentile(loginWindow, 0.5);
    state.counters["rss_after_login_p50_mb"] = vexbench::percentile(rss, 0.5);
    state.counters["minimal_window_rss_p50_mb"] = vexbench::percentile(minimalRss, 0.5);
    state.counters["rss_ratio"] = vexbench::percentile(rss, 0.5) / vexbench::percentile(minimalRss, 0.5);
    state.counters["linked_window_rss_p50_mb"] = vexbench::percentile(linkedRss, 0.5);
    state.counters["linked_rss_ratio"] = vexbench::percentile(linkedRss, 0.5) / vexbench::percentile(minimalRss, 0.5);
    state.counters["libraries_after_login"] = clientLibraries;
    state.counters["minimal_window_libraries"] = minimalLibraries;
    state.counters["linked_window_libraries"] = linkedLibraries;
}
BENCHMARK(BM_LoginToMainWindowWithData)
    ->ArgName("trust")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoggedInClientCpu(benchmark::State &state)
{
    StartupRig rig;
    QString error;
    const QString rate = state.range(0) == 0 ? QStringLiteral("0.1") : QString::number(state.range(0));
    if (!rig.start(&error, rate)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    double clientPct = -1;
    for (auto _ : state)
        clientPct = rig.loggedInCpuPct(rig.reportFile(100), 5000);
    if (clientPct < 0) {
        state.SkipWithError("the client did not show the main window with data");
        return;
    }
    // The floor beside it: one thread of this process that only polls every 1 ms.
    std::atomic<bool> stop { false };
    timespec before {};
    timespec after {};
    std::thread poller([&] {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        while (!stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    });
    std::this_thread::sleep_for(std::chrono::seconds(5));
    stop = true;
    poller.join();
    const double pollSeconds = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
    state.counters["client_cpu_pct"] = clientPct;
    state.counters["one_1ms_loop_cpu_pct"] = 100.0 * pollSeconds / 5.0;
    state.SetLabel(rate.toStdString() + " snapshots/s");
}
// 0: a quiet market (the gateway's slowest pace); 3: the demo market's default pace.
BENCHMARK(BM_LoggedInClientCpu)->Arg(0)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
