#pragma once

// The demo gateway: the demo market, its trade and quote listeners on 127.0.0.1 and the ticker that
// moves the market at a set rate and publishes every step.
//
// TLS (the default) uses a CA and a server certificate for 127.0.0.1 and "localhost" kept in the data
// folder: "demo-ca.pem" (what a client trusts), "demo-server.pem" and "demo-server.key" (readable by the
// owner only). They are made on the first start, and again when they are unreadable or expire within a
// day; the CA's own key is never kept, so a new server certificate always comes with a new CA.
//
// With a state file the market keeps its accounts, the day's orders, executions, transfers and algo tasks and its
// numbering across restarts, as a broker's gateway does, even a kill: what it answered is on the disk first, and no
// number it handed out is handed out again. A client that comes back finds its open orders and can cancel them,
// and its running algo tasks go on working. A state file that cannot be read is set aside (".bad") and the market
// starts from its set-up; one with algo task records that cannot be taken loads without them, and a copy of it as
// it was is kept as ".bad".

#include "DemoAlgoTasks.h"
#include "DemoMarket.h"

#include <QString>

#include <atomic>
#include <memory>

namespace demo {

class DemoGateway
{
public:
    struct Options
    {
        bool tls = true;
        quint16 tradePort = 0; // 0: any free port
        quint16 quotePort = 0;
        QString dataDir; // required with TLS
        double stepsPerSecond = 3.0; // snapshots per second per security; 0: the market moves only when told
        QString user = QStringLiteral("demo");
        QString password = QStringLiteral("demo123");
        DemoMarket::Options market;
        DemoAlgoTasks::Options algo; // how algo tasks are sliced
        bool stampSendClock = false; // see DemoQuoteServer::Options
        // Back-pressure on slow quote readers; see DemoQuoteServer::Options.
        qint64 quoteMaxQueuedBytes = 4 * 1024 * 1024;
        int quoteStallCloseMs = 30000;
        // File the market's state is kept in across restarts (empty: none). Read at start with its journal (see
        // DemoJournal), whose lines are on the disk before the answers that tell of them go out; written whole (a
        // new file renamed over the old) at start, when the journal has grown past `journalCompactBytes`, and at stop.
        // Every `stateSaveDelayMs` the journal takes what no answer waited for.
        QString stateFile;
        int stateSaveDelayMs = 200;
        qint64 journalCompactBytes = 16 * 1024 * 1024;
    };

    explicit DemoGateway(const Options &options);
    ~DemoGateway();
    DemoGateway(const DemoGateway &) = delete;
    DemoGateway &operator=(const DemoGateway &) = delete;

    // Makes or loads the certificates, opens both listeners and starts the ticker. False with a reason
    // when something could not be done (then nothing listens).
    bool start(QString *error);
    void stop();

    quint16 tradePort() const;
    quint16 quotePort() const;
    QString caFile() const; // empty without TLS

    DemoMarket &market();
    // One step of the market with its pushes, as the ticker does it.
    void stepOnce();
    // Moves one security to a price and sends what follows (fills of resting orders, its snapshot, the accounts'
    // market value and total assets).
    void moveTo(int index, qint64 last);
    // Drops every client connection of both listeners.
    void dropConnections();

    qint64 snapshotsSent() const;
    // Writes the market's state into the state file now; false when there is none or it cannot be written.
    bool saveState();
    // Removes a state file and its journal, for a start from the set-up; false when something stays.
    static bool removeState(const QString &stateFile);

    // The certificate files in `dir`, made when missing, unreadable or about to expire. Returns false with a
    // reason when they can neither be read nor written.
    static bool ensureCertificates(const QString &dir, QByteArray *certPem, QByteArray *keyPem, QString *error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace demo
