/*
 * Runs a demo market behind a trade and a quote listener and carries its state from one run to the
 * next. start() loads the state file with its journal, opens a new journal, gets certificates if
 * TLS is on, opens both listeners and starts the threads last. The ticker steps the market and
 * publishes quotes; the saver commits the journal or writes snapshots. Both sleep on one condition
 * variable and end on one flag set by stop(). Snapshots go through save(), which drops journals
 * only after the state file is in place. stop() ends threads, then listeners, then saves what is
 * left.
 */
#include "DemoGateway.h"

#include "DemoJournal.h"
#include "DemoQuoteServer.h"
#include "DemoTradeServer.h"
#include "ServerCertificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace demo {

namespace {

const char *const kCaName = "demo-ca.pem";
const char *const kCertName = "demo-server.pem";
const char *const kKeyName = "demo-server.key";

// A missing or unreadable file comes back as an empty array, which usable() turns down, so new
// certificates get made.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A certificate that parses, names 127.0.0.1 through its CA chain and is good for at least another day.
bool usable(const QByteArray &certPem, const QByteArray &keyPem, const QByteArray &caPem)
{
    if (certPem.isEmpty() || keyPem.isEmpty() || caPem.isEmpty())
        return false;
    BIO *bio = BIO_new_mem_buf(certPem.constData(), certPem.size());
    X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    BIO *keyBio = BIO_new_mem_buf(keyPem.constData(), keyPem.size());
    EVP_PKEY *key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    // Text that does not parse leaves a null pointer. The key check catches a key and certificate
    // of two different makings, as a stop between the writes in ensureCertificates() would leave
    // them.
    bool ok = cert && key && X509_check_private_key(cert, key) == 1;
    if (ok) {
        time_t tomorrow = time(nullptr) + 24 * 3600;
        // X509_cmp_time() gives 1 when the expiry lies after the given moment, -1 when it does not
        // and 0 when it cannot be read, so only the first passes. With 25 hours left the
        // certificate is kept, with 23 it is made anew.
        ok = X509_cmp_time(X509_get0_notAfter(cert), &tomorrow) > 0;
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

// Written whole or not at all, and on the disk when this returns; the key never readable by others, not even for a
// moment.
bool writePrivate(const QString &path, const QByteArray &bytes)
{
    const QString temp = path + QStringLiteral(".new");
    const QByteArray name = QFile::encodeName(temp);
    // The mode given to open() counts only when the file is created. A ".new" file left by a kill
    // keeps its old mode, which is why fchmod() follows before the first byte is written.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    qint64 done = 0;
    // write() may take fewer bytes than asked, so the loop goes on from where the last call ended.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            ::close(fd);
            ::unlink(name.constData());
            return false;
        }
        done += n;
    }
    // The content must be on the disk before the rename. In the other order a crash could leave
    // the final name on a file whose bytes never arrived.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // rename() replaces the old file in one step, so a reader of the path finds the old content or
    // the new. On failure the old file is untouched and the temporary one goes.
    if (!synced || ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(name.constData());
        return false;
    }
    // The new name too: journal files are removed once the state they lead up to is in its place.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// Renames a file out of the way as "<name>.bad", in place of an earlier one.
void setAside(const QString &path)
{
    const QString aside = path + QStringLiteral(".bad");
    // QFile::rename() refuses to overwrite, so an earlier ".bad" has to go first.
    QFile::remove(aside);
    QFile::rename(path, aside);
}

bool writePublic(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(). A short write skips
    // the commit, and the destructor then discards the temporary file.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

bool DemoGateway::ensureCertificates(const QString &dir, QByteArray *certPem, QByteArray *keyPem, QString *error)
{
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        *error = QStringLiteral("data folder \"%1\" cannot be made").arg(dir);
        return false;
    }
    const QDir folder(dir);
    const QByteArray ca = readFile(folder.filePath(QLatin1String(kCaName)));
    *certPem = readFile(folder.filePath(QLatin1String(kCertName)));
    *keyPem = readFile(folder.filePath(QLatin1String(kKeyName)));
    // The three files are taken as a set: if one is missing or the pair does not match, all three
    // are made again, and clients need the new CA file.
    if (usable(*certPem, *keyPem, ca))
        return true;
    const vexgateway::ServerCertificates made
        = vexgateway::ServerCertificates::make(QStringLiteral("HalvaneKal demo CA"), { QStringLiteral("localhost") },
            { QStringLiteral("127.0.0.1") }, vexgateway::ServerCertificates::KeyKind::EcP256, 398);
    // The key first and the CA last: a CA file on disk always belongs to the certificate beside it.
    if (!writePrivate(folder.filePath(QLatin1String(kKeyName)), made.keyPem)
        || !writePublic(folder.filePath(QLatin1String(kCertName)), made.certPem)
        || !writePublic(folder.filePath(QLatin1String(kCaName)), made.caPem)) {
        *error = QStringLiteral("certificates cannot be written into \"%1\"").arg(dir);
        return false;
    }
    *certPem = made.certPem;
    *keyPem = made.keyPem;
    return true;
}

struct DemoGateway::Private
{
    explicit Private(const Options &o)
        : options(o)
        , market(o.market)
    {
    }

    Options options;
    // Members are destroyed in reverse order, so the journal and both servers declared below go
    // before the market they were given.
    DemoMarket market;
    std::unique_ptr<DemoJournal> journal;
    std::unique_ptr<DemoTradeServer> trade;
    std::unique_ptr<DemoQuoteServer> quote;
    QString caFile;
    // Atomic because the ticker adds to it while snapshotsSent() may be read from another thread.
    std::atomic<qint64> sent { 0 };

    // Guards `stopping`. Ticker and saver both wait on tickWake with this mutex, so one
    // notify_all() reaches both.
    std::mutex tickMutex;
    std::condition_variable tickWake;
    bool stopping = false;
    std::thread ticker;
    std::thread saver;
    // Held from taking a snapshot to the end of its write. The saver and a caller of saveState()
    // can meet here, and without it an older snapshot could be renamed over a newer one.
    std::mutex saveMutex;
    // The market revision that the state file holds; when it equals market.revision() there is
    // nothing new to write.
    quint64 savedRevision = 0;
    int stepsSinceAssets = 0;

    void step()
    {
        // Step first, publish second: the quotes sent below are read from the market after it has
        // moved.
        trade->apply([this] { return market.step(); });
        sent += quote->publish(market.quotes());
        // Holdings' worth moves with the walk: a figure a second is enough for the fund pop-up.
        if (++stepsSinceAssets >= std::max(1, int(options.stepsPerSecond))) {
            stepsSinceAssets = 0;
            trade->publishAssets();
        }
    }

    // A snapshot of the whole state; the journal files before it are dropped once it is on the disk.
    bool save()
    {
        if (options.stateFile.isEmpty())
            return false;
        std::lock_guard<std::mutex> lock(saveMutex);
        QDir().mkpath(QFileInfo(options.stateFile).absolutePath());
        quint64 revision = 0;
        quint64 lsn = 0;
        QByteArray state;
        // Revision, state, last line number and journal rotation are taken in one callback, so
        // that they all speak of the same moment.
        const auto take = [&] {
            revision = market.revision();
            state = market.saveState(&lsn);
            if (journal)
                journal->rotate();
        };
        // Before start() has made the trade server and after stop() has taken it down, this
        // gateway runs no listener or thread that could change the market, so the callback is run
        // directly.
        if (trade)
            trade->exclusive(take);
        else
            take();
        // On failure the old state file, its journals and savedRevision stay as they were: a
        // restart can still rebuild the state, and a later save still sees a difference.
        if (!writePrivate(options.stateFile, state)) {
            qWarning("demogateway: cannot write the market state into %s", qUtf8Printable(options.stateFile));
            return false;
        }
        // The revision of the snapshot, not the present one. If the snapshot was taken at 40 and a
        // change made it 41 during the write, 40 is kept here and the change still counts as
        // unsaved.
        savedRevision = revision;
        if (journal)
            journal->dropCovered(lsn);
        return true;
    }

    void setJournalsAside()
    {
        // A renamed file ends in "3.bad" rather than "3", so DemoJournal::files() no longer lists
        // it and its lines cannot be laid over a market started from the set-up.
        for (const QString &path : DemoJournal::files(options.stateFile))
            setAside(path);
    }

    void load()
    {
        QFile file(options.stateFile);
        if (!file.exists()) {
            // Nothing to lay them over: the first snapshot is written before any journal line.
            if (!DemoJournal::files(options.stateFile).isEmpty()) {
                qWarning(
                    "demogateway: journal of %s without the state file set aside", qUtf8Printable(options.stateFile));
                setJournalsAside();
            }
            return;
        }
        QString error;
        QStringList refused;
        const QString aside = options.stateFile + QStringLiteral(".bad");
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.read(512 * 1024 * 1024) : QByteArray();
        QString stopped;
        const quint64 after
            = QJsonDocument::fromJson(text).object().value(QStringLiteral("journalLsn")).toString().toULongLong();
        const QVector<QJsonObject> lines = DemoJournal::read(options.stateFile, after, &stopped);
        if (!stopped.isEmpty()) {
            qWarning("demogateway: market journal %s; what follows it is left out", qUtf8Printable(stopped));
            // Copied rather than renamed: the lines before the stop are still used below, and
            // openJournal() removes the originals once a snapshot holds them. QFile::copy() does
            // not overwrite, hence the remove.
            for (const QString &path : DemoJournal::files(options.stateFile)) {
                QFile::remove(path + QStringLiteral(".bad"));
                QFile::copy(path, path + QStringLiteral(".bad"));
            }
        }
        if (market.restoreState(text, lines, &error, &refused)) {
            file.close();
            savedRevision = market.revision();
            if (!refused.isEmpty()) {
                // The next save leaves the refused records out: the file as it was stays beside it.
                QFile::remove(aside);
                QFile::copy(options.stateFile, aside);
                for (const QString &why : qAsConst(refused))
                    qWarning(
                        "demogateway: market state %s: %s", qUtf8Printable(options.stateFile), qUtf8Printable(why));
                qWarning("demogateway: market state %s kept as it was in %s", qUtf8Printable(options.stateFile),
                    qUtf8Printable(aside));
            }
            return;
        }
        file.close();
        // State and journals are set aside together, since the journal lines only make sense on
        // top of the state they followed.
        setAside(options.stateFile);
        setJournalsAside();
        qWarning("demogateway: market state %s set aside as %s (%s); starting from the set-up",
            qUtf8Printable(options.stateFile), qUtf8Printable(aside), qUtf8Printable(error));
    }

    // Journal lines that no answer waited for (a fill while nobody is logged in) go to the disk here too; a journal
    // grown large is compacted into a snapshot. Without a journal, the state is written whole after changes.
    void runSaver()
    {
        // A delay of zero or less becomes 1 ms, so that the loop does not spin.
        const auto delay = std::chrono::milliseconds(std::max(1, options.stateSaveDelayMs));
        std::unique_lock<std::mutex> lock(tickMutex);
        // wait_for() returns the predicate's value: false after a plain timeout, which runs the
        // body, and true once stop() has set the flag. The mutex is released during the disk work
        // so that neither stop() nor the ticker waits for it.
        while (!tickWake.wait_for(lock, delay, [this] { return stopping; })) {
            lock.unlock();
            if (journal) {
                // Returns at once when every line is durable already, so an idle market costs no
                // write.
                journal->commit(journal->appended());
                if (journal->bytesSinceRotation() > options.journalCompactBytes)
                    save();
            } else if (market.revision() != savedRevision) {
                save();
            }
            lock.lock();
        }
    }

    // At start: what was loaded becomes the snapshot, the journals it holds go, and a new one takes the changes.
    void openJournal()
    {
        // `journal` is still null here, so this save neither rotates nor drops files; removeAll()
        // does that work. If the save fails, the old files must stay, as they hold changes the
        // state file lacks. Old files that cannot be removed do no harm to a later load, which
        // skips lines the snapshot holds.
        if (!save())
            qWarning("demogateway: the journals of %s are kept", qUtf8Printable(options.stateFile));
        else if (!DemoJournal::removeAll(options.stateFile))
            qWarning("demogateway: old journals of %s stay beside it", qUtf8Printable(options.stateFile));
        journal = std::make_unique<DemoJournal>(options.stateFile);
        QString error;
        // Resetting the pointer is what sends runSaver() into its other branch, where whole
        // snapshots follow changes.
        if (!journal->open(&error)) {
            qWarning("demogateway: %s; the state is written whole after changes", qUtf8Printable(error));
            journal.reset();
            return;
        }
        // Only now does the market get the journal, after the snapshot that its first line
        // follows.
        market.setJournal(journal.get());
    }

    void run()
    {
        using namespace std::chrono;
        // start() runs this thread only for a rate above zero, so the division holds. A rate of 3
        // gives a period of about 333 ms.
        const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / options.stepsPerSecond));
        auto next = steady_clock::now() + period;
        std::unique_lock<std::mutex> lock(tickMutex);
        while (!stopping) {
            // Waiting for a fixed point in time rather than for a length keeps the rate steady:
            // the time a step takes is not added to the period.
            if (tickWake.wait_until(lock, next, [this] { return stopping; }))
                break;
            lock.unlock();
            step();
            lock.lock();
            next += period;
            // Behind by more than a second (a stopped process, a slow machine): start afresh, not in a burst.
            const auto now = steady_clock::now();
            // At 3 steps per second, a process held for 5 seconds would otherwise run some 15
            // steps in a row.
            if (now - next > seconds(1))
                next = now + period;
        }
    }
};

DemoGateway::DemoGateway(const Options &options)
    : d(std::make_unique<Private>(options))
{
}

DemoGateway::~DemoGateway()
{
    // Both threads use Private, and destroying a joinable std::thread ends the program, so they
    // are joined before `d` goes.
    stop();
}

bool DemoGateway::start(QString *error)
{
    // If an earlier start() opened the journal but failed later, on a port for instance, the
    // market is already loaded and is not loaded over itself.
    if (!d->options.stateFile.isEmpty() && !d->journal) {
        d->load();
        d->openJournal();
    }
    QByteArray certPem, keyPem;
    if (d->options.tls) {
        if (!ensureCertificates(d->options.dataDir, &certPem, &keyPem, error))
            return false;
        d->caFile = QDir(d->options.dataDir).absoluteFilePath(QLatin1String(kCaName));
    }
    DemoTradeServer::Options trade;
    trade.port = d->options.tradePort;
    trade.tls = d->options.tls;
    trade.certPem = certPem;
    trade.keyPem = keyPem;
    trade.user = d->options.user;
    trade.password = d->options.password;
    trade.algo = d->options.algo;
    d->trade = std::make_unique<DemoTradeServer>(d->market, trade);
    if (!d->trade->isListening()) {
        *error = QStringLiteral("trade port %1 on 127.0.0.1 is not free").arg(d->options.tradePort);
        d->trade.reset();
        return false;
    }
    DemoQuoteServer::Options quote;
    quote.port = d->options.quotePort;
    quote.tls = d->options.tls;
    quote.certPem = certPem;
    quote.keyPem = keyPem;
    quote.stampSendClock = d->options.stampSendClock;
    quote.maxQueuedBytes = d->options.quoteMaxQueuedBytes;
    quote.stallCloseMs = d->options.quoteStallCloseMs;
    d->quote = std::make_unique<DemoQuoteServer>(d->market, quote);
    // Both servers are taken down, so a failed start leaves neither port open.
    if (!d->quote->isListening()) {
        *error = QStringLiteral("quote port %1 on 127.0.0.1 is not free").arg(d->options.quotePort);
        d->quote.reset();
        d->trade.reset();
        return false;
    }
    // The threads come last because step() uses both servers without a check. With a rate of 0
    // there is no ticker, and the market moves only through stepOnce(), moveTo() and what clients
    // do.
    if (d->options.stepsPerSecond > 0)
        d->ticker = std::thread([this] { d->run(); });
    if (!d->options.stateFile.isEmpty())
        d->saver = std::thread([this] { d->runSaver(); });
    return true;
}

void DemoGateway::stop()
{
    {
        // Set under the mutex: otherwise a thread that has just found the flag false, but is not
        // yet asleep, would miss the wake-up.
        std::lock_guard<std::mutex> lock(d->tickMutex);
        d->stopping = true;
    }
    d->tickWake.notify_all();
    // The ticker must be gone before the servers are reset, since it calls into them.
    if (d->ticker.joinable())
        d->ticker.join();
    if (d->saver.joinable())
        d->saver.join();
    // The listeners first, so that nothing changes the market after its last save.
    const bool started = d->trade != nullptr;
    d->quote.reset();
    d->trade.reset();
    if (started && d->journal)
        d->journal->commit(d->journal->appended());
    // Skips the write when the state file is up to date. `started` is false on a second call, such
    // as the destructor's after an explicit stop(), so nothing is saved or removed twice.
    const bool saved = started && (d->market.revision() == d->savedRevision || d->save());
    // Everything is in the snapshot: the journal has nothing left to tell.
    if (saved && d->journal) {
        // The market must let go of the pointer before the journal is destroyed. If the save
        // failed, the journal and its files stay, and the next start reads them.
        d->market.setJournal(nullptr);
        d->journal.reset();
        DemoJournal::removeAll(d->options.stateFile);
    }
}

bool DemoGateway::removeState(const QString &stateFile)
{
    // Both removals are tried even if the first fails, and a state file that was never there
    // counts as removed.
    const bool journals = DemoJournal::removeAll(stateFile);
    return (QFile::remove(stateFile) || !QFile::exists(stateFile)) && journals;
}

bool DemoGateway::saveState()
{
    return d->save();
}

quint16 DemoGateway::tradePort() const
{
    return d->trade ? d->trade->port() : 0;
}

quint16 DemoGateway::quotePort() const
{
    return d->quote ? d->quote->port() : 0;
}

QString DemoGateway::caFile() const
{
    return d->caFile;
}

DemoMarket &DemoGateway::market()
{
    return d->market;
}

void DemoGateway::stepOnce()
{
    // Does nothing before a successful start() or after stop(), when the servers are missing.
    if (d->trade && d->quote)
        d->step();
}

void DemoGateway::moveTo(int index, qint64 last)
{
    if (!d->trade || !d->quote)
        return;
    // The same path as step(), but assets go out at once instead of waiting for the once-a-second
    // count.
    d->trade->apply([&] { return d->market.moveTo(index, last); });
    d->sent += d->quote->publish(d->market.quotes());
    d->trade->publishAssets();
}

void DemoGateway::dropConnections()
{
    if (d->trade)
        d->trade->dropConnections();
    if (d->quote)
        d->quote->dropConnections();
}

qint64 DemoGateway::snapshotsSent() const
{
    return d->sent.load();
}

} // namespace demo
