// The demo gateway program: a simulated market for trying the terminal without a broker's gateway.

#include "DemoGateway.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTextStream>

#include <csignal>
#include <pthread.h>

namespace {

// One buffered stream for the whole program. Text may stay in its buffer until flush(), so flush
// before waiting for long.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Writes *port only on success. Text that is empty, negative or not a number fails in toUInt; the
// range check stops 65536, which the cast would turn into 0. Zero itself is accepted and asks for
// a free port.
bool parsePort(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

} // namespace

// Reads the options, starts the gateway, prints where it listens, writes the files asked for, then
// sleeps until a stop signal. Returns 2 for a bad option value, 1 when a start-up step fails and 0
// after a normal stop. app.exec() is never called, so timers or queued slots placed on this thread
// would not run.
int main(int argc, char *argv[])
{
    // Stop signals are taken by this thread alone (sigwait below), never by the gateway's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // New threads inherit the mask of the thread that creates them, so this has to come before the
    // application object and the gateway. sigwait also needs the signals blocked: otherwise their
    // default action would end the process without gateway.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demogateway"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated market for the HalvaneKal terminal: trade and quote "
                                                    "gateways on 127.0.0.1 with a demo user."));
    parser.addHelpOption();
    const QCommandLineOption tradePort(QStringLiteral("trade-port"),
        QStringLiteral("Port of the trade gateway (0: any free port)."), QStringLiteral("port"),
        QStringLiteral("18092"));
    const QCommandLineOption quotePort(QStringLiteral("quote-port"),
        QStringLiteral("Port of the quote gateway (0: any free port)."), QStringLiteral("port"),
        QStringLiteral("7092"));
    const QCommandLineOption plain(QStringLiteral("plain"), QStringLiteral("Plain TCP instead of TLS."));
    // applicationDirPath() needs the application object, so the options are built after it.
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
        QStringLiteral("Folder of the certificates and the market's state (default: demo-data beside the program)."),
        QStringLiteral("dir"), QCoreApplication::applicationDirPath() + QStringLiteral("/demo-data"));
    const QCommandLineOption rate(QStringLiteral("rate"),
        QStringLiteral("Snapshots per second of each security (0.1 to 2000)."), QStringLiteral("n"),
        QStringLiteral("3"));
    // The default 0 means "not given": the seed already in the market options then stays in force,
    // so 0 cannot be chosen as a seed.
    const QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("Seed of the random walk."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Name of the demo user."),
        QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption readyFile(QStringLiteral("ready-file"),
        QStringLiteral("Once listening, write the ports and the CA file into this file (key=value lines)."),
        QStringLiteral("file"));
    const QCommandLineOption clientConfig(QStringLiteral("client-config"),
        QStringLiteral("Once listening, point this client settings file (config/config.ini) at the gateway; its "
                       "other keys stay."),
        QStringLiteral("file"));
    const QCommandLineOption fresh(QStringLiteral("fresh"),
        QStringLiteral("Start the market from its set-up, not from the state kept in the data folder "
                       "(demo-state.json)."));
    const QCommandLineOption stampSendClock(QStringLiteral("stamp-send-clock"),
        QStringLiteral("Stamp each pushed quote record with the monotonic clock of its sending (for measuring)."));
    const QCommandLineOption algoSlice(QStringLiteral("algo-slice-ms"),
        QStringLiteral("Milliseconds between two slices of an algo task (10 to 600000)."), QStringLiteral("ms"),
        QStringLiteral("15000"));
    parser.addOptions({ tradePort, quotePort, plain, dataDir, rate, seed, user, readyFile, clientConfig, fresh,
        stampSendClock, algoSlice });
    // Ends the process itself after --help or an unknown option, so the code below sees only
    // options that are defined above.
    parser.process(app);

    demo::DemoGateway::Options options;
    options.tls = !parser.isSet(plain);
    // The || stops at the first bad port, and one message covers both options.
    if (!parsePort(parser.value(tradePort), &options.tradePort)
        || !parsePort(parser.value(quotePort), &options.quotePort)) {
        qCritical("demogateway: a port is a number from 0 to 65535");
        return 2;
    }
    // Shared by the number checks below; each conversion sets it anew, so it must be tested before
    // the next one runs.
    bool ok = false;
    options.stepsPerSecond = parser.value(rate).toDouble(&ok);
    if (!ok || options.stepsPerSecond < 0.1 || options.stepsPerSecond > 2000) {
        qCritical("demogateway: --rate takes a number from 0.1 to 2000");
        return 2;
    }
    options.algo.sliceMs = parser.value(algoSlice).toInt(&ok);
    if (!ok || options.algo.sliceMs < 10 || options.algo.sliceMs > 600000) {
        qCritical("demogateway: --algo-slice-ms takes a number from 10 to 600000");
        return 2;
    }
    const uint seedValue = parser.value(seed).toUInt(&ok);
    if (!ok) {
        qCritical("demogateway: --seed takes a whole number");
        return 2;
    }
    if (seedValue != 0)
        options.market.seed = seedValue;
    // Made absolute here, so that the state file path built from it does not depend on a later
    // change of the working directory.
    options.dataDir = QDir(parser.value(dataDir)).absolutePath();
    options.user = parser.value(user);
    options.stateFile = QDir(options.dataDir).filePath(QStringLiteral("demo-state.json"));
    // Has to run before the gateway is built and started, so that the old state is gone by then.
    // If it cannot be removed the program gives up, rather than run on a state the user asked to
    // discard.
    if (parser.isSet(fresh) && !demo::DemoGateway::removeState(options.stateFile)) {
        qCritical("demogateway: cannot remove %s and its journal", qUtf8Printable(options.stateFile));
        return 1;
    }
    options.stampSendClock = parser.isSet(stampSendClock);
    // The demo password may be set through the environment, where other users cannot read it.
    const QByteArray password = qgetenv("DEMO_GATEWAY_PASSWORD");
    // An unset variable and an empty one look the same here: both keep the default password.
    if (!password.isEmpty())
        options.password = QString::fromUtf8(password);
    // So may the passwords of the bank transfers.
    const QByteArray bankPassword = qgetenv("DEMO_BANK_PASSWORD");
    if (!bankPassword.isEmpty())
        options.market.bankPassword = QString::fromUtf8(bankPassword);
    const QByteArray fundPassword = qgetenv("DEMO_FUND_PASSWORD");
    if (!fundPassword.isEmpty())
        options.market.fundPassword = QString::fromUtf8(fundPassword);

    demo::DemoGateway gateway(options);
    QString error;
    // The ports printed and written below are read back from the gateway, not from the options,
    // because an option of 0 leaves the real number open until listening has begun.
    if (!gateway.start(&error)) {
        qCritical("demogateway: %s", qUtf8Printable(error));
        return 1;
    }

    const QString mode = options.tls ? QStringLiteral("TLS") : QStringLiteral("plain");
    out() << "HalvaneKal demo gateway (simulated market)\n"
          << "  trade gateway  127.0.0.1:" << gateway.tradePort() << " (" << mode << ")\n"
          << "  quote gateway  127.0.0.1:" << gateway.quotePort() << " (" << mode << ")\n";
    if (options.tls)
        out() << "  CA certificate " << gateway.caFile() << "\n";
    // Tells where the password comes from, never the password itself, since this output may end up
    // in a log.
    out() << "  demo user      " << options.user << "\n"
          << "  password       "
          << (password.isEmpty() ? QStringLiteral("the demo default (README)")
                                 : QStringLiteral("set by DEMO_GATEWAY_PASSWORD (not shown)"))
          << "\n"
          << "  fund accounts  ";
    QStringList accounts;
    // The dereference relies on each id coming from the same market's own list.
    for (const QString &id : gateway.market().accountIds()) {
        const demo::Account a = *gateway.market().account(id);
        accounts << QStringLiteral("%1 %2").arg(id, a.name);
    }
    // One variable set is enough for the text to name the environment, even if the other password
    // is still the default. Amounts are whole thousandths of a yuan, so the division by 1000.0
    // turns 1500 into "1.50".
    out() << accounts.join(QStringLiteral(", ")) << "\n"
          << "  bank transfers bank and fund passwords "
          << (bankPassword.isEmpty() && fundPassword.isEmpty()
                     ? QStringLiteral("the demo defaults (docs/demo.md)")
                     : QStringLiteral("set by DEMO_BANK_PASSWORD / DEMO_FUND_PASSWORD (not shown)"))
          << " (every account); "
          << QString::number(demo::DemoMarket::kUnansweredAmount / 1000.0, 'f', 2) << " yuan gets no answer\n"
          << "  securities     " << gateway.market().securities().size() << ", " << options.stepsPerSecond
          << " snapshots a second each\n"
          << "Stop with Ctrl+C.\n";
    // The program is about to block in sigwait; without this the text could stay in the buffer
    // until it stops.
    out().flush();

    if (parser.isSet(clientConfig)) {
        const QString path = parser.value(clientConfig);
        // Creates the settings folder if it is not there yet. A failure is not tested here; it
        // shows in the settings status below.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSettings settings(path, QSettings::IniFormat);
        // Only these four keys are set. The ports are the real ones, so a client works with
        // --trade-port 0 as well.
        settings.setValue(QStringLiteral("Login/ip"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Login/port"), QString::number(gateway.tradePort()));
        settings.setValue(QStringLiteral("Quote/ip"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Quote/port"), QString::number(gateway.quotePort()));
        // Writes the file now instead of when `settings` is destroyed, so that the status tested
        // next covers the write.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            qCritical("demogateway: cannot write %s", qUtf8Printable(path));
            return 1;
        }
    }

    // Last: whoever waits for this file finds the client settings already written.
    if (parser.isSet(readyFile)) {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a script
        // polling for this name never reads half of it.
        QSaveFile file(parser.value(readyFile));
        // The path goes in last: each arg() call replaces the lowest marker left, and a "%2"
        // inside a folder name would otherwise be taken for one.
        const QByteArray text = QStringLiteral("trade_port=%1\nquote_port=%2\nca_file=%3\n")
                                    .arg(gateway.tradePort())
                                    .arg(gateway.quotePort())
                                    .arg(gateway.caFile())
                                    .toUtf8();
        // The order matters: commit() runs only after a complete write, and a short write leaves
        // the target file untouched.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            qCritical("demogateway: cannot write %s", qUtf8Printable(parser.value(readyFile)));
            return 1;
        }
    }

    int signal = 0;
    // A signal that arrived during start-up has stayed pending because it is blocked, so this
    // returns at once and the gateway still stops in order.
    sigwait(&stopSignals, &signal);
    out() << "demo gateway stopping (signal " << signal << ")\n";
    out().flush();
    // Runs as ordinary code on the main thread, not inside a signal handler, so the shutdown may
    // take locks, write files and wait for threads.
    gateway.stop();
    return 0;
}
