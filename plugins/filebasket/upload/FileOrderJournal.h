#pragma once

// The day's journal of the file-order pipeline, kept in the day's archive directory: each claimed file, each
// accepted request with its line and client order number (made durable before any of it can be sent), each batch a
// sender takes (durable before its first send) and each send. At start the pipeline reads it to give every
// accepted line its one result row, and never sends anything of it again.
//
// One record a line, fields separated by tabs, text fields percent-encoded:
//   C side file [at]     the file is claimed: written before it is renamed into the archive (a claim whose file
//                        is still in the request directory was cut short by a crash and is void)
//   P side file at       a part of the file was registered (taken in) at that time: the A records of the file that
//                        follow belong to it, and so do its rejected lines (a part of rejected lines only has no A)
//   A side file line key clientOrderNo kind    a request was accepted
//   R side file [bytes]  the file was read through and its rejected lines have their rows; bytes: how much of the
//                        archived copy was read (what its writer added later was not)
//   L side file bytes    the file was read through its first bytes, but not all rows of its rejected lines could
//                        be written yet (no R follows until a start writes them)
//   T side key [state at account task]    a sender took the request and is about to send it; an algo command
//                        adds its task's state as the day's data held it then (-1: not held), the time and the task
//                        (older journals have none of these: read as unknown)
//   S side key           the request was handed to the session
//   D side key at        the request's answer was counted at that time, after its row was written; these go to
//                        "fileanswers.log" beside the journal, unsynced, so that the journal's syncs (which wait
//                        in front of the sends) never carry them
//   W side key file errorCode row 2    the row the line was given is on disk (written to its result file, or
//                        kept back in the spill until it can be), in "fileanswers.log" too, written right after the
//                        row, for a reply's row and for one a start wrote (file: the index of its result file on its
//                        side). A start writes no row for a line that has one: the result files are appended to,
//                        and a row deleted from one, or a file moved away or emptied by someone, is not written
//                        again; the start writes only the rows a kill kept from being written. A line without one
//                        is judged by the rows on disk; so is one with a W record of older builds, which have no
//                        last field "2" and meant the line was answered, its row perhaps held in memory only (they
//                        read the first six fields alone, after a downgrade too)
//   G side file line rest    the row of a line its writer added to the file after it was read is on disk, in
//                        "fileanswers.log" too: a start writes it no row again (rest 1, of the rest of a line the
//                        reading cut, comes from older runs: the rest of such a line gets no row now)
// side is "o" (orders, margin orders, algo files) or "c" (cancels); at is milliseconds since the epoch. Journals
// written before the times were kept have no P or D records and claims without a time: their times read as
// unknown. A last line without its line feed is a record torn by a crash and is ignored; the next run ends it with
// the byte 0x18 and a line feed before its first record, and a line so ended is ignored too. Algo lines are keyed
// "a" and their own sequence number; older journals keyed them "t" and their task client number, written signed (a
// number above 2^63 as negative), and read back unsigned.

#include "FileOrderRecords.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>

namespace filebasket {

class FileOrderJournal
{
public:
    enum Side : char { OrderSide = 'o', CancelSide = 'c' };

    using Today = std::function<QDate()>;
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;
    static constexpr qint64 kUnknownTime = -1;
    // Told at each named point of the road ("claimed", "moved", "journalled", "rows", "batch", "sent", "marked"); the
    // crash tests stop the process there.
    using PointHook = std::function<void(const char *point)>;

    explicit FileOrderJournal(Today today = {}, Clock clock = {});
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
    // All accepted requests of one part of a file, registered at registeredAt, in one write, then synced.
    bool accepted(
        Side side, const QString &fileName, const QVector<Accepted> &requests, qint64 registeredAt = kUnknownTime);
    // A part of a file without accepted requests (its lines all rejected) was registered at registeredAt.
    bool registered(Side side, const QString &fileName, qint64 registeredAt);
    // The answers of these requests (the keys they are journalled under) were counted at answeredAt: into the
    // answers' file, not synced.
    bool answered(Side side, const QVector<QString> &keys, qint64 answeredAt);
    // answered() in the form the statistics store tells its answers (ids as it counts them; algo: the keys of the
    // lines); safe to call after the journal is gone, when it records nothing.
    using AnswerRecorder = std::function<void(bool cancelSide, bool algo, const QVector<QString> &ids, qint64 msecs)>;
    AnswerRecorder answerRecorder();
    // The row an answer was given in its result file (file: the file's index on the side).
    struct AnswerRow
    {
        QString key;
        int file = 0;
        int errorCode = 0;
        QByteArray row; // without its line feed
    };
    bool answerRows(Side side, const QVector<AnswerRow> &rows);
    // answerRows() for a result writer, safe to call after the journal is gone, when it records nothing.
    using AnswerRowRecorder = std::function<void(const QVector<AnswerRow> &rows)>;
    AnswerRowRecorder answerRowRecorder(Side side);
    // The rows of lines written into a file after it was read (each its line and whether it is a line's rest) are
    // on disk: into the answers' file, not synced.
    bool grownRows(Side side, const QString &fileName, const QVector<QPair<int, bool>> &lines);
    // bytes: how much of the archived copy was read (-1: not said).
    bool fileRead(Side side, const QString &fileName, qint64 bytes = -1);
    // Where a reading ended when its rows could not all be written, so that no R record can say it.
    bool readUpTo(Side side, const QString &fileName, qint64 bytes);
    // The batch a sender took, in one write, then synced.
    bool taking(Side side, const QVector<FileRequestRecord> &batch);
    // The state of an algo command's task as the day's data holds it (-1: not held); kept with the command when a
    // sender takes it, so that a start can tell whether the state the task is in came from the command. None: -1.
    using TaskStateLookup = std::function<int(const QString &fundAccount, qint64 taskNo)>;
    void setTaskStateLookup(TaskStateLookup lookup);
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
        qint64 registeredAt = kUnknownTime; // of its part
        // An algo command's: its task's state when it was taken (-1: unknown), when, and the task ("account/number";
        // empty where the journal does not say).
        int stateBefore = -1;
        qint64 takenAt = kUnknownTime;
        QString task;
    };
    struct File
    {
        QString name;
        bool read = false;
        QVector<int> requests; // indexes into Day::requests, in line order
        int sequence = 0; // of its claim among the day's claims of both sides
        qint64 claimedAt = kUnknownTime;
        qint64 lastPartAt = kUnknownTime; // registration of its last part
        // How many bytes of the archived copy its reading took in (-1: not recorded, as in older journals).
        qint64 readBytes = -1;
        // The lines written after the reading, and the rests of lines it cut, whose rows are on disk.
        QSet<int> grownRows;
        QSet<int> grownRests;
    };
    struct Day
    {
        bool exists = false;
        int tornBytes = 0; // of records torn by a crash, at the end or ended by a later run
        // Per side: files in claim order, requests in journal order.
        QMap<char, QVector<File>> files;
        QMap<char, QVector<Request>> requests;
        // Per side: key → when its answer was last counted.
        QMap<char, QHash<QString, qint64>> answeredAt;
        // Per side: key → the row its last answer was given.
        QMap<char, QHash<QString, AnswerRow>> answerRows;
    };
    static Day read(const QString &path);

private:
    struct Sink
    {
        int fd = -1;
        QDate day;
    };
    // answers: into the answers' file beside the journal.
    bool append(const QByteArray &bytes, bool sync, bool answers = false);
    bool openFor(Sink &sink, const QDate &day);
    static bool endTornTail(int fd);

    struct Link
    {
        std::mutex mutex;
        FileOrderJournal *journal = nullptr;
    };
    std::shared_ptr<Link> link();

    Today m_today;
    Clock m_clock;
    TaskStateLookup m_taskState;
    std::shared_ptr<Link> m_link;
    PointHook m_hook;
    mutable std::mutex m_mutex;
    QString m_requestDir;
    Sink m_records;
    Sink m_answers;
};

} // namespace filebasket
