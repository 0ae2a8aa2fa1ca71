// The updater's download and installation, as a user's update meets them.
//
// BM_PackageDownload: a 200 MB package from the local update server over verified HTTPS (its CA trusted), from the
//   hand-over of the package list to the verified archive in download/ (written, synced, SHA-256 and MD5
//   checked). updater_MB_per_s beside curl_MB_per_s: curl fetching the same package from the same server into the
//   same folder in the same run; ratio = updater / curl. curl_synced_MB_per_s and ratio_synced: curl's file
//   also synced to the disk afterwards, as the updater syncs each archive before it takes its name.
// BM_Install5000Files: a package of 5,000 files (1 KiB each, in 50 folders) over a program folder holding the
//   previous version of each: unpacking into staging, the dated backups, every file placed by a synced rename,
//   the journal, download/ removed. install_ms per run.

#include "Installer.h"
#include "UpdateManager.h"
#include "UpdaterMessages.h"

#include <UpdateServer.h>

#include <benchmark/benchmark.h>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

constexpr qint64 kPackageBytes = 200LL * 1024 * 1024;

QString hex(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

void BM_PackageDownload(benchmark::State &state)
{
    QTemporaryDir served;
    QTemporaryDir install;
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    {
        QFile file(served.filePath(QStringLiteral("big.zip")));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the package");
            return;
        }
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(42);
        for (qint64 done = 0; done < kPackageBytes; done += chunk.size()) {
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
            md5.addData(chunk);
            sha.addData(chunk);
        }
    }
    vextest::UpdateServer updates({ served.path(), QStringLiteral("pfx"), false });
    if (!updates.start()) {
        state.SkipWithError("the update server does not start");
        return;
    }
    const QString url = QStringLiteral("https://127.0.0.1:%1/pfx/big.zip").arg(updates.port());
    UpdateManager manager;
    manager.setProgramDir(install.path());
    manager.setInstallEnabled(false);
    manager.setCaCertificates(QSslCertificate::fromData(updates.caPem()));
    const updater::UpdatePackage package { QStringLiteral("big"), QUrl(url), hex(md5.result()), hex(sha.result()) };

    double updaterSeconds = 0;
    double curlSeconds = 0;
    double curlSyncedSeconds = 0;
    for (auto _ : state) {
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&manager, &UpdateManager::sigAllDownloaded, &loop, [&] {
            ok = true;
            loop.quit();
        });
        QObject::connect(&manager, &UpdateManager::sigUpdateFailed, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        manager.setPackages({ package });
        loop.exec();
        updaterSeconds += clock.nsecsElapsed() / 1e9;
        if (!ok) {
            state.SkipWithError("the download failed");
            return;
        }

        state.PauseTiming();
        QProcess curl;
        curl.setProgram(QStringLiteral("curl"));
        curl.setArguments({ QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--cacert"),
            updates.caFile(), QStringLiteral("-o"), install.filePath(QStringLiteral("download/curl.zip")), url });
        clock.restart();
        curl.start();
        if (!curl.waitForFinished(600000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        curlSeconds += clock.nsecsElapsed() / 1e9;
        {
            // What the updater does besides: the last byte on the disk before the archive is used.
            QFile file(install.filePath(QStringLiteral("download/curl.zip")));
            file.open(QIODevice::ReadOnly);
            ::fsync(file.handle());
        }
        curlSyncedSeconds += clock.nsecsElapsed() / 1e9;
        QFile::remove(install.filePath(QStringLiteral("download/curl.zip")));
        // The last run's archive goes outside the clock: a user's download does not begin by deleting 200 MB.
        QFile::remove(install.filePath(QStringLiteral("download/big.zip")));
        state.ResumeTiming();
    }
    const double mb = double(kPackageBytes) / (1024 * 1024) * double(state.iterations());
    state.counters["updater_MB_per_s"] = mb / updaterSeconds;
    state.counters["curl_MB_per_s"] = mb / curlSeconds;
    state.counters["curl_synced_MB_per_s"] = mb / curlSyncedSeconds;
    state.counters["ratio"] = curlSeconds / updaterSeconds;
    state.counters["ratio_synced"] = curlSyncedSeconds / updaterSeconds;
}
BENCHMARK(BM_PackageDownload)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

QString fileName(int i)
{
    return QStringLiteral("lib%1/file%2.dat").arg(i % 50).arg(i);
}

bool writeFiles(const QString &root, const QByteArray &content)
{
    for (int i = 0; i < 5000; ++i) {
        const QString path = root + QLatin1Char('/') + fileName(i);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return true;
}

void BM_Install5000Files(benchmark::State &state)
{
    QTemporaryDir packages;
    const QString archive = packages.filePath(QStringLiteral("many.zip"));
    {
        QuaZip zip(archive);
        if (!zip.open(QuaZip::mdCreate)) {
            state.SkipWithError("cannot write the package");
            return;
        }
        const QByteArray content(1024, 'n');
        for (int i = 0; i < 5000; ++i) {
            QuaZipNewInfo info(fileName(i));
            info.externalAttr = 0100644u << 16;
            QuaZipFile file(&zip);
            file.open(QIODevice::WriteOnly, info);
            file.write(content);
            file.close();
        }
        zip.close();
    }
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir install;
        QDir(install.path()).mkpath(QStringLiteral("download"));
        const QString downloaded = install.filePath(QStringLiteral("download/many.zip"));
        if (!writeFiles(install.path(), QByteArray(1024, 'o')) || !QFile::copy(archive, downloaded)) {
            state.SkipWithError("cannot prepare the install");
            return;
        }
        updater::Installer installer(install.path());
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        const QString staged = installer.stage({ downloaded });
        const updater::Installer::Result result = installer.install(QDateTime::currentDateTime());
        totalMs += clock.nsecsElapsed() / 1e6;
        if (!staged.isEmpty() || !result.ok || result.files != 5000) {
            state.SkipWithError("the install failed");
            return;
        }
    }
    state.counters["install_ms"] = totalMs / double(state.iterations());
}
BENCHMARK(BM_Install5000Files)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    updater::setMessageHook([](const updater::MessageBoxRecord &box) { qWarning().noquote() << box.text; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
