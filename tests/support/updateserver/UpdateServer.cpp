/*
 * Answers HTTP requests from one folder on a thread of its own, over TLS unless plain is set.
 * Listener accepts the connections, collects the request head and hands its first line to
 * Private::serve, which records it, looks up the switch set for that path and sends the file or
 * the requested misbehaviour. Callers and the server thread share the request lines and the
 * switches, so both are guarded by one mutex. start() has to succeed before port() is of use, and
 * the destructor closes the listener on the server thread before it joins that thread.
 */
#include "UpdateServer.h"

#include <TestPeer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <condition_variable>
#include <mutex>

namespace vextest {

namespace {

// How one request path misbehaves. value is a byte count for Cut and an interval in milliseconds
// for Trickle; location is read for Redirect alone.
struct Switch
{
    enum Kind { NotFound, Cut, Trickle, Stall, Redirect, NoLength } kind;
    qint64 value = 0;
    QByteArray location;
};

constexpr qint64 kChunk = 64 * 1024;

} // namespace

struct UpdateServer::Private
{
    Options options;
    QTemporaryDir dir;
    QByteArray caPem;
    QByteArray certPem;
    QByteArray keyPem;
    QString caFile;
    quint16 port = 0;

    // Guards requestLines and switches. The options and PEM data need no lock: they are written
    // before the thread starts. port is written while start() blocks on the server thread.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    QStringList requestLines;
    QHash<QString, Switch> switches;

    QThread thread;
    QTcpServer *listener = nullptr;

    // Drops trailing slashes and adds the leading one: "a/b/" gives "/a/b". An empty prefix, or
    // one of slashes alone, gives an empty string, so that paths can be appended directly.
    QString prefixPath() const
    {
        QString prefix = options.prefix;
        while (prefix.endsWith(QLatin1Char('/')))
            prefix.chop(1);
        return prefix.isEmpty() ? QString() : QLatin1Char('/') + prefix;
    }

    // The file a request path names, or empty.
    QString fileFor(const QString &target) const
    {
        const QString path = target.section(QLatin1Char('?'), 0, 0);
        const QString query = target.section(QLatin1Char('?'), 1);
        QString rest;
        if (!prefixPath().isEmpty()) {
            if (!path.startsWith(prefixPath() + QLatin1Char('/')))
                return QString();
            // The slash after the prefix stays in rest: with prefix "pfx", "/pfx/download" leaves
            // "/download".
            rest = path.mid(prefixPath().size());
        } else {
            rest = path;
        }
        // The description is asked for by query: "/download?filename=updateConfig.json" becomes
        // "/updateConfig.json" and then passes the same checks as a package path.
        if (rest == QLatin1String("/download"))
            rest = QLatin1Char('/') + QUrlQuery(query).queryItemValue(QStringLiteral("filename"));
        // An empty segment is refused as well as "..": "/download" without a filename turns into
        // "/", whose single segment is empty, and so ends as a 404.
        const QStringList segments = rest.mid(1).split(QLatin1Char('/'));
        if (!rest.startsWith(QLatin1Char('/')) || segments.contains(QStringLiteral(".."))
            || segments.contains(QString()) || rest.contains(QLatin1Char('\\')))
            return QString();
        const QString file = QDir(options.root).filePath(rest.mid(1));
        return QFileInfo(file).isFile() ? file : QString();
    }

    // Runs on the server thread, once per request. The method is not looked at, and a request line
    // without a target ends as a 404 because fileFor() finds nothing for it.
    void serve(QSslSocket *socket, const QByteArray &requestLine)
    {
        const QString target = QString::fromUtf8(requestLine.split(' ').value(1));
        const QString path = target.section(QLatin1Char('?'), 0, 0);
        // These initial values have no effect; every test of sw.kind is joined with hasSwitch.
        Switch sw { Switch::Stall, -1, {} };
        bool hasSwitch = false;
        {
            // The switch is copied out under the lock, so a reply already under way keeps its
            // behaviour when a test changes or clears the switches. The request is recorded before
            // it is answered, so waitForRequests() can return before the client has its reply.
            std::lock_guard<std::mutex> lock(mutex);
            requestLines << QString::fromUtf8(requestLine);
            const auto found = switches.constFind(path);
            if (found != switches.cend()) {
                sw = found.value();
                hasSwitch = true;
            }
        }
        changed.notify_all();
        // Handled before the file lookup, so a redirected path needs no file behind it. The other
        // switches work on existing files; without one the answer is a 404.
        if (hasSwitch && sw.kind == Switch::Redirect) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + sw.location
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QString file = fileFor(target);
        if ((hasSwitch && sw.kind == Switch::NotFound) || file.isEmpty()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
            socket->disconnectFromHost();
            return;
        }
        // The socket owns the file, which is closed and freed with the connection.
        auto *source = new QFile(file, socket);
        if (!source->open(QIODevice::ReadOnly)) {
            socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        if (hasSwitch && sw.kind == Switch::NoLength)
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
        else
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                + QByteArray::number(source->size()) + "\r\nConnection: close\r\n\r\n");
        // The headers have promised a body that never comes. The connection stays open until the
        // client leaves or the listener is destroyed.
        if (hasSwitch && sw.kind == Switch::Stall)
            return;
        if (hasSwitch && sw.kind == Switch::Trickle) {
            // One byte per tick under the full Content-Length: 1000 bytes at an interval of 20
            // take about 20 seconds. The timer belongs to the socket and dies with it.
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, source, timer] {
                const QByteArray byte = source->read(1);
                if (byte.isEmpty()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(byte);
            });
            timer->start(int(sw.value));
            return;
        }
        // Whole, or cut after sw.value bytes: streamed a chunk at a time as the socket drains.
        auto *left = new qint64(hasSwitch && sw.kind == Switch::Cut ? qMin(sw.value, source->size()) : source->size());
        // The counter lives on the heap because the lambda below is copied into two connections,
        // and the copies must count down the same number.
        QObject::connect(socket, &QObject::destroyed, [left] { delete left; });
        const bool cut = hasSwitch && sw.kind == Switch::Cut;
        auto more = [socket, source, left, cut] {
            // Refills while less than 256 KiB is waiting in the plain and encrypted buffers
            // together, which keeps a large package from being loaded into memory whole.
            while (*left > 0 && socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * kChunk) {
                const QByteArray chunk = source->read(qMin(kChunk, *left));
                if (chunk.isEmpty())
                    break;
                *left -= chunk.size();
                socket->write(chunk);
            }
            // Closing waits until both buffers are empty, since abort() throws away unsent bytes.
            // With a cut at 10 on a 1000-byte file the client reads Content-Length 1000, gets 10
            // bytes and then loses the connection. A cut at or beyond the file size sends
            // everything but still ends in an abort.
            if (*left <= 0 && socket->bytesToWrite() + socket->encryptedBytesToWrite() == 0) {
                *left = -1;
                if (cut)
                    socket->abort();
                else
                    socket->disconnectFromHost();
            }
        };
        QObject::connect(socket, &QSslSocket::bytesWritten, socket, more);
        // Under TLS bytesWritten reports plaintext taken for encryption, and this signal reports
        // ciphertext written to the network; the last of the output may be announced by either.
        QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
        more();
    }
};

namespace {

// Lives on the server thread and is the parent of its sockets, so deleting it also ends
// connections that are stalled or trickling. It borrows the Private, which has to outlive it.
class Listener : public QTcpServer
{
public:
    explicit Listener(UpdateServer::Private *d)
        : d(d)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Collects the request head across several reads; it is shared with the readyRead handler
        // and freed with the socket.
        auto *buffer = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            if (buffer->contains("\r\n\r\n"))
                return; // one request per connection
            buffer->append(socket->readAll());
            // A TLS handshake or other bytes that are no HTTP request: answered as a plain server would.
            if (!buffer->isEmpty() && (buffer->at(0) < 'A' || buffer->at(0) > 'Z')) {
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                // Marks the connection as answered, so the check at the top of the handler ignores
                // whatever arrives later.
                buffer->append("\r\n\r\n");
                return;
            }
            // Bounds what a client can make the server collect; the limit applies even when the
            // end of the head is already in the buffer.
            if (buffer->size() > 64 * 1024) {
                socket->abort();
                return;
            }
            if (!buffer->contains("\r\n\r\n"))
                return;
            d->serve(socket, buffer->left(buffer->indexOf("\r\n")));
        });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (!d->options.plain) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setLocalCertificate(QSslCertificate(d->certPem));
            // The key algorithm has to agree with the Rsa2048 key kind requested in start().
            tls.setPrivateKey(QSslKey(d->keyPem, QSsl::Rsa));
            tls.setPeerVerifyMode(QSslSocket::VerifyNone);
            socket->setSslConfiguration(tls);
            socket->startServerEncryption();
        }
    }

private:
    UpdateServer::Private *d;
};

} // namespace

UpdateServer::UpdateServer(const Options &options)
    : d(std::make_unique<Private>())
{
    d->options = options;
}

UpdateServer::~UpdateServer()
{
    // Null when start() was never called or failed to write the CA file. The thread is not running
    // then, and a blocking call to it would never return.
    if (d->listener) {
        QTcpServer *listener = d->listener;
        // Deleted on its own thread, with its connections, when that thread ends.
        QMetaObject::invokeMethod(
            listener,
            [listener] {
                listener->close();
                listener->deleteLater();
            },
            Qt::BlockingQueuedConnection);
        d->listener = nullptr;
    }
    d->thread.quit();
    d->thread.wait();
}

// Meant to be called once per object. When listening fails the thread keeps running until the
// destructor stops it.
bool UpdateServer::start()
{
    if (!d->options.plain) {
        const TestCertificates certs = TestCertificates::make(
            { QStringLiteral("localhost") }, { QStringLiteral("127.0.0.1") }, TestCertificates::KeyKind::Rsa2048);
        d->caPem = certs.caPem;
        d->certPem = certs.certPem;
        d->keyPem = certs.keyPem;
        d->caFile = d->dir.filePath(QStringLiteral("update-ca.pem"));
        QFile file(d->caFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(d->caPem) != d->caPem.size())
            return false;
    }
    d->thread.setObjectName(QStringLiteral("updateserver"));
    // Created without a parent, because an object that has one cannot be moved to another thread.
    d->listener = new Listener(d.get());
    d->listener->moveToThread(&d->thread);
    d->thread.start();
    bool listening = false;
    // Listening has to happen on the thread that will handle the connections. The blocking call
    // keeps the captured local alive and makes the port readable without a lock once start()
    // returns.
    QMetaObject::invokeMethod(
        d->listener,
        [this, &listening] {
            listening = d->listener->listen(QHostAddress::LocalHost, 0);
            d->port = d->listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

quint16 UpdateServer::port() const
{
    return d->port;
}

QByteArray UpdateServer::caPem() const
{
    return d->caPem;
}

QString UpdateServer::caFile() const
{
    return d->caFile;
}

QStringList UpdateServer::requestLines() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->requestLines;
}

// Counts all requests since the start, not since this call: after one earlier request, waiting for
// the next one takes a count of 2. clearSwitches() does not reset the count.
bool UpdateServer::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [&] { return d->requestLines.size() >= count; });
}

// As with the other setters, path is the full request path with prefix and without query, as
// pathFor() and descriptionPath() return it. A path holds one switch; a later setter replaces the
// earlier one.
void UpdateServer::setNotFound(const QString &path)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->switches.insert(path, { Switch::NotFound, 0, {} });
}

void UpdateServer::setCutAfter(const QString &path, qint64 bytes)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->switches.insert(path, { Switch::Cut, bytes, {} });
}

void UpdateServer::setTrickle(const QString &path, int intervalMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // At least 1 ms, since a zero interval would fire on every pass of the event loop.
    d->switches.insert(path, { Switch::Trickle, qMax(1, intervalMs), {} });
}

void UpdateServer::setStall(const QString &path)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->switches.insert(path, { Switch::Stall, 0, {} });
}

void UpdateServer::setNoLength(const QString &path)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->switches.insert(path, { Switch::NoLength, 0, {} });
}

void UpdateServer::setRedirect(const QString &path, const QByteArray &location)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->switches.insert(path, { Switch::Redirect, 0, location });
}

void UpdateServer::clearSwitches()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->switches.clear();
}

// Plain concatenation, so descriptionPath has to start with a slash: "/halvaneKal.zip" under
// prefix "pfx" gives "/pfx/halvaneKal.zip".
QString UpdateServer::pathFor(const QString &descriptionPath) const
{
    return d->prefixPath() + descriptionPath;
}

QString UpdateServer::descriptionPath() const
{
    return d->prefixPath() + QStringLiteral("/download");
}

} // namespace vextest
