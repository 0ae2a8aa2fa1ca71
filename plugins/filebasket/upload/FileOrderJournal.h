#pragma once

// The day's journal of the file-order pipeline, kept in the day's archive directory: each claimed file, each
// accepted request with its line and client order number (made durable before any of it can be sent), each batch a
// sender takes (durable before its first send) and each send. At start the pipeline reads it to give every
// accepted line its one result row, and never sends anything of it again.
//
// One record a line, fields separated by tabs, text fields percent-encoded:
//   C side file          the file is claimed: written before it is renamed into the archive (a claim whose file
//                        is still in the request directory was cut short by a crash and is void)
//   A side file line key clientOrderNo kind    a request was accepted
//   R side file          the file was read through and its rejected lines have their rows
//   T side key           a sender took the request and is about to send it
//   S side key           the request was handed to the session
// side is "o" (orders, margin orders, algo files) or "c" (cancels). A last line without its line feed is a record
// torn by a crash and is ignored.

#include "FileOrderRecords.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <mutex>

namespace filebasket {

class FileOrderJournal
{
public:
    enum Side : char { OrderSide = 'o', CancelSide = 'c' };

    using Today = std::function<QDate()>;
    // Told at each named point of the road ("claimed", "moved", "journalled", "rows", "batch", "sent", "marked"); the
    // crash tests stop the process there.
    using PointHook = std::function<void(const char *point)>;

    explicit FileOrderJournal(Today today = {});
    ~FileOrderJournal();
    FileOrderJournal(const FileOrderJournal &) = delete;
    FileOrderJournal &operator=(const FileOrderJournal &) = delete;

    // The request directory; the journal lives in its "sourcefiles/<day>" directory.
    void setRequestDir(const QString &dir);
    QString pathFor(const QDate &day) const;
    QDate today() const { return m_today(); }
    void setPointHook(PointHook hook);
    void point(const char *name) const;

    // The key a request is journalled and marked under.
    static QString keyOf(const FileRequestRecord &record, Side side);
    static QString clientOrderNoOf(const FileRequestRecord &record, Side side);

    bool claimed(Side side, const QString &fileName);
    struct Accepted
    {
        int line;
        const FileRequestRecord *record;
    };
    // All accepted requests of one file in one write, then synced.
    bool accepted(Side side, const QString &fileName, const QVector<Accepted> &requests);
    bool fileRead(Side side, const QString &fileName);
    // The batch a sender took, in one write, then synced.
    bool taking(Side side, const QVector<FileRequestRecord> &batch);
    // Marks count requests of a batch from first as handed to the session, in one write.
    bool sent(Side side, const QVector<FileRequestRecord> &batch, int first, int count);

    // What a journal holds, per side.
    struct Request
    {
        QString file;
        int line = 0;
        QString key;
        QString clientOrderNo;
        int kind = 0;
        bool taken = false;
        bool sent = false;
    };
    struct File
    {
        QString name;
        bool read = false;
        QVector<int> requests; // indexes into Day::requests, in line order
    };
    struct Day
    {
        bool exists = false;
        int tornBytes = 0;
        // Per side: files in claim order, requests in journal order.
        QMap<char, QVector<File>> files;
        QMap<char, QVector<Request>> requests;
    };
    static Day read(const QString &path);

private:
    bool append(const QByteArray &bytes, bool sync);
    bool openFor(const QDate &day);

    Today m_today;
    PointHook m_hook;
    mutable std::mutex m_mutex;
    QString m_requestDir;
    QDate m_openDay;
    int m_fd = -1;
};

} // namespace filebasket
