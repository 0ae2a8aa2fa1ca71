#pragma once

#include "../WaitBound.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A local update server: HTTPS on 127.0.0.1 (a throw-away CA and an RSA server key, since the updater asks for
// ECDHE-RSA suites only), or plain HTTP when asked. It serves one folder: "<prefix>/download?filename=<file>"
// answers <folder>/<file> (the update description), "<prefix>/<path>" answers <folder>/<path> (the packages).
// Every request line is recorded. Misbehaviour on request, per request path (without the query): 404, a body cut
// after N bytes, a trickle of one byte per interval, a stall after the headers, and a redirect to any Location
// (relative, another host, plain HTTP, a loop). The server runs on a thread of its own.
namespace vextest {

class UpdateServer
{
public:
    struct Options
    {
        QString root; // the folder served
        QString prefix; // Update/relativePath, without a leading "/"
        bool plain = false; // plain HTTP instead of HTTPS
    };

    explicit UpdateServer(const Options &options);
    ~UpdateServer();

    // Listens on 127.0.0.1, a port the system picks; false when that fails.
    bool start();
    quint16 port() const;
    // The CA that signed the server's certificate (PEM, and a file holding it); empty in plain mode.
    QByteArray caPem() const;
    QString caFile() const;

    // Request lines as received ("GET /p/download?filename=updateConfig.json HTTP/1.1"), in order.
    QStringList requestLines() const;
    // Waits up to timeoutMs for at least `count` requests.
    bool waitForRequests(int count, int timeoutMs = vextest::waitBound()) const;

    void setNotFound(const QString &path);
    void setCutAfter(const QString &path, qint64 bytes);
    void setTrickle(const QString &path, int intervalMs);
    void setStall(const QString &path);
    // The body without a Content-Length, ended by closing the connection.
    void setNoLength(const QString &path);
    void setRedirect(const QString &path, const QByteArray &location);
    void clearSwitches();

    // The request path of a description path or of the description itself, with the prefix.
    QString pathFor(const QString &descriptionPath) const;
    QString descriptionPath() const;

    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace vextest
