/*
 * Keeps the running counts of the upload page: per file and per fund account, how many lines were
 * registered and how many were answered, along with the finished detail rows. Registration
 * (AddOrderFile, AddCancelFile, or RestoreFile for lines known from the journal) maps a line's id
 * to its file and leaves its detail pending; the answer methods look the file up by that id, apply
 * a small delta to file and account, and report the answer to the recorder. Locks are nested in
 * one direction: m_idLock first, then m_fileLock, m_accountLock or the detail mutexes inside it.
 * The recorder is called after those locks are released. Lines must be registered before their
 * answers are counted, because completion is found by comparing the answered count with the file's
 * total.
 */
#include "FileStatisticStore.h"

#include "FileOrderJournal.h"

#include <AnswerFields.h>
#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <TradeApiConvert.h>

#include <QDebug>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace filebasket {

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
// Fixed width from year down to minute, so comparing two keys as text also compares them in time.
// The minute buckets rely on this for pruning and for lowerBound.
const QString kMinuteFormat = QStringLiteral("yyyyMMddhhmm");
// A file's status is 1 when every line is answered and 2 while answers are outstanding. This third
// value sticks: later answers and later parts update the counts but leave the status alone.
constexpr int kChangedAfterTaken = 3;

// Bounded by the field's width, so a field filled to its last byte without a terminating zero is
// still read correctly.
QString recordText(const char *text, std::size_t width)
{
    return QString::fromUtf8(text, int(strnlen(text, width)));
}

// The view borrows the string's buffer: it must not outlive the string or be used after the string
// changes.
std::u16string_view viewOf(const QString &text)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.constData()), std::size_t(text.size()));
}

// The text a reply's value holds, read in place when it is one (the session's replies carry texts); copy keeps a
// converted value for as long as the view is used.
std::u16string_view textOf(const QVariant &value, QString &copy)
{
    // The view points into the variant's own string, so the variant has to stay alive and
    // unchanged while the view is in use.
    if (value.userType() == QMetaType::QString)
        return viewOf(*static_cast<const QString *>(value.constData()));
    if (!value.isValid())
        return {};
    copy = value.toString();
    return viewOf(copy);
}

// The value of plain decimal digits, false for anything else or a value past 64 bits.
bool digitsOf(std::u16string_view text, quint64 &value)
{
    quint64 read = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        const quint64 digit = quint64(c - u'0');
        // Tests before multiplying, so the sum never wraps. With 1844674407370955161 read so far,
        // a further digit 5 gives exactly the 64-bit maximum and passes, while a 6 lowers the
        // limit to 1844674407370955160 and is refused.
        if (read > (std::numeric_limits<quint64>::max() - digit) / 10)
            return false;
        read = read * 10 + digit;
    }
    // Reached only when each character was a digit. An empty text also gets here and sets 0, but
    // returns false, so callers must look at the result and not at the value alone.
    value = read;
    return !text.empty();
}

// Text that is not a number gives 0, the same as a real zero. Where that difference matters, as in
// orderLineOf, the caller has to keep it separately.
quint64 unsignedOf(const QString &text)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    return ok ? value : 0;
}

// The same of a record's text, read in place when it is plain decimal digits (ids always are).
quint64 unsignedOf(const char *text, std::size_t width)
{
    std::uint64_t value = 0;
    return RecordText::plainDigits(text, width, value) ? value : unsignedOf(recordText(text, width));
}

} // namespace

FileStatisticStore *FileStatisticStore::GetInstance()
{
    static FileStatisticStore store;
    return &store;
}

// An empty clock means the system time. With a clock given, stamps, minute buckets and the
// five-minute cutoff all follow it.
FileStatisticStore::FileStatisticStore(Clock clock)
    : m_clock(std::move(clock))
{
}

// Joins account and sequence id, for example "1001" and "77" to "1001_77". Registration and
// FinishDetail must build the key from the same two texts, or the pending detail is not found.
QString FileStatisticStore::detailKey(const QString &fundAccount, const QString &clientSeqId)
{
    return fundAccount + QLatin1Char('_') + clientSeqId;
}

QDateTime FileStatisticStore::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

qint64 FileStatisticStore::currentMSecs() const
{
    return m_clock ? m_clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

QString FileStatisticStore::unknownTimeText()
{
    return QStringLiteral("未知");
}

// Returns the text and, when asked, the number it was made from, so that what is displayed and
// what goes to the recorder are the same instant.
QString FileStatisticStore::stamp(qint64 *msecs) const
{
    const qint64 ms = currentMSecs();
    if (msecs)
        *msecs = ms;
    return stampOf(ms);
}

// The local time text of every answered row. Turning a time into local time asks the system's time-zone data
// each time; the text of the current second is kept and only the milliseconds are added per row.
QString FileStatisticStore::stampOf(qint64 ms) const
{
    // Negative times stand for an unknown time, which is why they get the placeholder text and not
    // a date before 1970.
    if (ms < 0)
        return unknownTimeText();
    const qint64 second = ms / 1000;
    QString text;
    {
        // Held just for the cached text. The copy taken inside the block lets the milliseconds be
        // appended without the lock.
        QMutexLocker lock(&m_stampMutex);
        if (second != m_stampSecond) {
            m_stampSecond = second;
            m_stampText
                = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss."));
        }
        text = m_stampText;
    }
    // Always three digits, so stamps stay comparable as text: 1234 ms is second 1 with 234 left,
    // written as 2, 3, 4; a remainder of 7 becomes 007.
    const int milli = int(ms % 1000);
    text += QLatin1Char(char('0' + milli / 100));
    text += QLatin1Char(char('0' + milli / 10 % 10));
    text += QLatin1Char(char('0' + milli % 10));
    return text;
}

// The oldest minute that still counts as recent. At 09:37:20 it is 09:32, and since whole minutes
// are kept, everything from 09:32:00 on is counted.
QString FileStatisticStore::cutoffMinute() const
{
    return now().addSecs(-300).toString(kMinuteFormat);
}

// Decided by the start of the name, case-sensitively, so the bare file name is needed and not a
// path. Names matching neither group, the empty name of an unknown id included, are Other;
// OrderProcessed takes that as the sign of an algo line.
FileStatisticStore::FileFamily FileStatisticStore::familyOf(const QString &fileName) const
{
    if (fileName.startsWith(QLatin1String("order")) || fileName.startsWith(QLatin1String("marginorder")))
        return FileFamily::Order;
    if (fileName.startsWith(QLatin1String("cancel")) || fileName.startsWith(QLatin1String("margincancel")))
        return FileFamily::Cancel;
    return FileFamily::Other;
}

bool FileStatisticStore::HasFile(const QString &fileName)
{
    QReadLocker lock(&m_fileLock);
    return m_files.contains(fileName);
}

void FileStatisticStore::setAnswerRecorder(AnswerRecorder recorder)
{
    // The recorder is also called under this mutex, so replacing it waits for a running call to
    // end. Once this returns, the previous recorder is no longer being called.
    QMutexLocker lock(&m_recorderMutex);
    m_recorder = std::move(recorder);
}

void FileStatisticStore::record(bool cancelSide, bool algo, const QVector<QString> &ids, qint64 msecs)
{
    if (ids.isEmpty())
        return;
    // Held during the call, which makes recorder calls run one at a time even when answers are
    // counted on several threads. Callers release the id, file and account locks first, so a slow
    // recorder does not block lookups.
    QMutexLocker lock(&m_recorderMutex);
    if (m_recorder)
        m_recorder(cancelSide, algo, ids, msecs);
}

void FileStatisticStore::AddOrderFile(
    const QString &fileName, const QList<FileRequestRecord *> &records, bool continuing, qint64 registeredAt)
{
    const qint64 at = timeOf(registeredAt);
    // The texts of each line are made before any lock is taken, and each map is then filled under one lock: a part
    // of a file is registered while its replies for earlier parts are being counted.
    struct Line
    {
        // For order lines the id is the client sequence id, for algo lines the task client number.
        QString id;
        QString key; // an order line's detail key, an algo line's journal key
        DetailInfo detail;
        bool rejected = false;
        bool algo = false;
        bool order = false;
        OrderLine names;
    };
    std::vector<Line> lines;
    lines.reserve(std::size_t(records.size()));
    // Caches the last account and side texts, so consecutive lines with the same account share one
    // string and are not converted again.
    SharedTexts shared;
    QMap<QString, AccountStatistic> tally;
    // The lines of a part mostly share one account.
    auto counts = tally.end();
    // Pairs of slot and journal key for the algo lines that still expect an answer. Rejected ones
    // are left out, otherwise they would take an answer meant for a later line with the same
    // number.
    QVector<QPair<QString, QString>> algoKeys;
    int fileType = 0;
    const FileFamily family = familyOf(fileName);
    for (const FileRequestRecord *record : records) {
        Line line;
        QString account;
        if (record->kind == FileKindOrder || record->kind == FileKindMarginOrder) {
            const TSSingleEntrustField &entrust = record->payload.entrust;
            line.id = recordText(entrust.requestParams.clientSeqId, sizeof entrust.requestParams.clientSeqId);
            account = shared.accountOf(entrust.requestParams.fundAccount, sizeof entrust.requestParams.fundAccount);
            // File types as set here and in AddCancelFile: 1 for orders, 2 for cancels, 3 for algo
            // creates, 4 for algo commands. A part without records leaves 0.
            fileType = 1;
            line.key = detailKey(account, line.id);
            line.detail = MakeDetail(fileName, family, *record, false, &shared);
            line.rejected = record->errorText[0] != 0;
            line.order = true;
            line.names = orderLineOf(entrust, account, line.detail.securityCode, fileName);
        } else {
            const FileAlgoRequest &algo = record->payload.algo;
            line.algo = true;
            line.id = QString::number(algo.taskClientNo);
            account = recordText(algo.fundAccount, sizeof algo.fundAccount);
            fileType = record->kind == FileKindAlgoCmd ? 4 : 3;
            if (record->errorText[0] == 0) {
                line.key = FileOrderJournal::keyOf(*record, FileOrderJournal::OrderSide);
                algoKeys.append({ algoSlot(record->kind == FileKindAlgoCmd, line.id), line.key });
            }
        }
        // Searches the map only when the account changes: with accounts A, A, B the second line
        // reuses the first one's entry. Inserting into the map does not invalidate the iterator
        // kept here.
        if (counts == tally.end() || counts.key() != account) {
            counts = tally.find(account);
            if (counts == tally.end()) {
                counts = tally.insert(account, AccountStatistic());
                counts->fundAccount = account;
            }
        }
        // An algo command is counted on the cancel side. Its answer must be counted there too, or
        // the account's processed figures would not match its totals.
        if (record->kind == FileKindAlgoCmd)
            ++counts->cancelTotal;
        else
            ++counts->orderTotal;
        lines.push_back(std::move(line));
    }
    // Done before m_idLock is taken: the algo key mutex is not held together with the other locks
    // anywhere in this store.
    keepAlgoKeys(algoKeys);
    {
        QWriteLocker lock(&m_idLock);
        // Grows the table once up front, so the inserts below do not rehash it repeatedly while
        // readers wait for the lock.
        m_fileNameById.reserve(m_fileNameById.size() + records.size());
        for (const Line &line : lines) {
            m_fileNameById.insert(line.id, fileName);
            // An algo line is found by its key too: its answer names its file by the line's own sequence number.
            if (line.algo && !line.key.isEmpty())
                m_fileNameById.insert(line.key, fileName);
            if (line.order)
                m_orderLineById.insert(line.id, line.names);
        }
    }
    {
        QMutexLocker lock(&m_pendingMutex);
        for (Line &line : lines) {
            if (!line.algo && !line.key.isEmpty())
                m_pendingDetails.insert(line.key, std::move(line.detail));
        }
    }
    // Must follow the filling of the pending details, since FinishDetail ignores a key that is not
    // pending. There is one entry in lines per record, so the same index serves both lists.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rejected)
            FinishDetail(lines[i].key, rejectedDetail(*records.at(int(i))));
    }
    for (auto it = tally.cbegin(); it != tally.cend(); ++it)
        AddAccountTotals(it.key(), it.value(), at);
    FileStatistic stat;
    stat.fileType = fileType;
    AddFileStatistic(stat, fileName, records, false, continuing, at);
}

void FileStatisticStore::AddCancelFile(
    const QString &fileName, const QList<FileRequestRecord *> &records, bool continuing, qint64 registeredAt)
{
    const qint64 at = timeOf(registeredAt);
    QMap<QString, AccountStatistic> tally;
    {
        // One lock covers the whole part. The detail mutexes are taken inside it, which is the
        // nesting order RestoreFile uses as well.
        QWriteLocker lock(&m_idLock);
        for (const FileRequestRecord *record : records) {
            const TSSingleCancellationField &cancel = record->payload.cancel;
            const QString id = recordText(cancel.requestParams.clientSeqId, sizeof cancel.requestParams.clientSeqId);
            const QString account
                = recordText(cancel.requestParams.fundAccount, sizeof cancel.requestParams.fundAccount);
            m_fileNameById.insert(id, fileName);
            const QString key = detailKey(account, id);
            AddPendingDetail(key, fileName, *record, true);
            if (record->errorText[0]) {
                FinishDetail(key, rejectedDetail(*record));
                // Marks the line as already counted. CancelProcessed ignores a reply for such an
                // id, so the failure counted at registration is not counted again.
                m_cancelCounts.insert(id, CancelCount::Rejected);
            } else {
                // Forgets an outcome left from an earlier line with the same id, so the first
                // reply to this one counts as new and not as a repeat or a change.
                m_cancelCounts.remove(id);
            }
            AccountStatistic &counts = tally[account];
            counts.fundAccount = account;
            ++counts.cancelTotal;
        }
    }
    for (auto it = tally.cbegin(); it != tally.cend(); ++it)
        AddAccountTotals(it.key(), it.value(), at);
    FileStatistic stat;
    stat.fileType = 2;
    AddFileStatistic(stat, fileName, records, true, continuing, at);
}

// Adds one part's totals to the account. The tally arrives with empty minute maps, so a newly
// inserted account gets its bucket counts from the lines below, just like one that already exists.
void FileStatisticStore::AddAccountTotals(const QString &account, const AccountStatistic &tally, qint64 at)
{
    const QString minute = QDateTime::fromMSecsSinceEpoch(at).toString(kMinuteFormat);
    const QString cutoff = cutoffMinute();
    QWriteLocker lock(&m_accountLock);
    auto found = m_accounts.find(account);
    if (found == m_accounts.end()) {
        found = m_accounts.insert(account, tally);
    } else {
        found->orderTotal += tally.orderTotal;
        found->cancelTotal += tally.cancelTotal;
    }
    found->ordersByMinute[minute] += tally.orderTotal;
    found->cancelsByMinute[minute] += tally.cancelTotal;
    for (QMap<QString, int> *buckets : { &found->ordersByMinute, &found->cancelsByMinute }) {
        // Keys are sorted by time, so dropping from the front until the cutoff removes all that
        // have expired. This keeps the maps at a few entries per account however long the program
        // runs.
        while (!buckets->isEmpty() && buckets->firstKey() < cutoff)
            buckets->erase(buckets->begin());
    }
}

// Puts the file's row in place and then counts its rejected lines as failures. The order matters:
// the total has to be set first, because a file is complete when answered equals total. With three
// lines, all rejected, the third failure turns the row to status 1 and 100 %.
void FileStatisticStore::AddFileStatistic(FileStatistic stat, const QString &fileName,
    const QList<FileRequestRecord *> &records, bool cancelSide, bool continuing, qint64 at)
{
    const QString when = stampOf(at);
    stat.totalCount = records.size();
    stat.fileName = fileName;
    stat.startTime = when;
    stat.status = 2;
    {
        QWriteLocker lock(&m_fileLock);
        const auto found = m_files.find(fileName);
        if (found == m_files.end()) {
            m_files.insert(fileName, stat);
            m_filesByTime.insert(at, fileName);
        } else if (continuing) {
            // A further part raises the total, so a finished file can go back to waiting: 100 of
            // 100 answered plus a part of 50 gives 100 of 150, status 2 and 66 %. A known file
            // that is not continuing keeps its total.
            found->totalCount += stat.totalCount;
            const int answered = found->successCount + found->failCount;
            if (found->status != kChangedAfterTaken)
                found->status = answered == found->totalCount ? 1 : 2;
            // Widened to 64 bits before multiplying, since an int would overflow above 21,474,836
            // answered lines.
            found->progress = found->totalCount == 0 ? 0 : int(qint64(answered) * 100 / found->totalCount);
        }
    }
    const FileFamily family = familyOf(fileName);
    for (const FileRequestRecord *record : records) {
        if (!record->errorText[0])
            continue;
        const bool algo = !cancelSide && (record->kind == FileKindAlgoCreate || record->kind == FileKindAlgoCmd);
        QString account;
        if (algo) {
            account = recordText(record->payload.algo.fundAccount, sizeof record->payload.algo.fundAccount);
        } else {
            const TSCommonRequestParamsField &params
                = cancelSide ? record->payload.cancel.requestParams : record->payload.entrust.requestParams;
            account = recordText(params.fundAccount, sizeof params.fundAccount);
        }
        // A rejection uses the same deltas as a real answer, so file and account advance together
        // and no separate bookkeeping is needed.
        Delta file;
        file.fail = 1;
        Delta processed;
        // Processed on the side its registration counted it on: an algo command with the cancels.
        if (algo ? record->kind == FileKindAlgoCreate : family == FileFamily::Order)
            processed.orderProcessed = 1;
        else
            processed.cancelProcessed = 1;
        // A rejected line is answered when its part is registered.
        QWriteLocker lock(&m_idLock);
        ApplyAnswerDeltas(fileName, file, account, processed, when, at);
    }
}

namespace {

// The later of two stamps of the same format (text order is time order); a known time wins over an unknown one.
QString laterStamp(const QString &a, const QString &b)
{
    const QString unknown = FileStatisticStore::unknownTimeText();
    if (a.isEmpty() || a == unknown)
        return b.isEmpty() ? a : b;
    // When both times are unknown, the first branch has already returned, so a known time is never
    // replaced by the placeholder.
    if (b.isEmpty() || b == unknown)
        return a;
    return b > a ? b : a;
}

} // namespace

// Rebuilds the counts, details and waiting algo lines of a file from what is known of each line.
// Everything is tallied locally under m_idLock and then merged into the file and account maps
// under their own locks. Lines answered without a recorded time are stamped now and passed to the
// recorder at the end.
void FileStatisticStore::RestoreFile(const QString &fileName, bool cancelSide,
    const QList<FileRequestRecord *> &records, const QVector<RestoredLine> &lines, qint64 listedAt)
{
    const qint64 nowMs = currentMSecs();
    // What this file adds to one account. Latest is the newest answer time; answered tells whether
    // there was an answer at all, since an answer may have an unknown time.
    struct Tally
    {
        AccountStatistic counts;
        qint64 latest = kUnknownTime;
        bool answered = false;
    };
    QMap<QString, Tally> tally;
    FileStatistic stat;
    stat.fileName = fileName;
    stat.totalCount = records.size();
    qint64 start = kUnknownTime;
    qint64 end = kUnknownTime;
    QVector<QString> answeredNow[2]; // order lines, algo lines
    QVector<QPair<QString, QString>> waiting; // algo lines without their answer
    // Details are collected first and finished after the loop, because they have to be listed by
    // answer time and not by line order.
    struct Finished
    {
        qint64 at;
        QString key;
        DetailInfo reply;
    };
    QVector<Finished> finished; // order and cancel lines answered or rejected
    {
        QWriteLocker lock(&m_idLock);
        for (int i = 0; i < records.size(); ++i) {
            const FileRequestRecord &record = *records.at(i);
            // The list of states may be shorter than the records. A line beyond its end gets a
            // default state.
            const RestoredLine line = i < lines.size() ? lines.at(i) : RestoredLine();
            const bool algo = !cancelSide && (record.kind == FileKindAlgoCreate || record.kind == FileKindAlgoCmd);
            // A refused create file was never registered in its session (only its row was written): nor now.
            if (algo && record.kind == FileKindAlgoCreate && record.errorText[0]) {
                // Taken out of the total as well, or the file could never reach answered equals
                // total.
                --stat.totalCount;
                continue;
            }
            QString id;
            QString account;
            if (algo) {
                id = QString::number(record.payload.algo.taskClientNo);
                account = recordText(record.payload.algo.fundAccount, sizeof record.payload.algo.fundAccount);
                stat.fileType = record.kind == FileKindAlgoCmd ? 4 : 3;
            } else {
                const TSCommonRequestParamsField &params
                    = cancelSide ? record.payload.cancel.requestParams : record.payload.entrust.requestParams;
                id = recordText(params.clientSeqId, sizeof params.clientSeqId);
                account = recordText(params.fundAccount, sizeof params.fundAccount);
                stat.fileType = cancelSide ? 2 : 1;
                if (!cancelSide) {
                    const TSSingleEntrustField &entrust = record.payload.entrust;
                    m_orderLineById.insert(id,
                        orderLineOf(
                            entrust, account, recordText(entrust.securityCode, sizeof entrust.securityCode), fileName));
                }
                const QString key = detailKey(account, id);
                // Registered as pending first even if the line is already answered, because
                // FinishDetail builds the finished row from the pending one.
                AddPendingDetail(key, fileName, record, cancelSide);
                // A reply after the start counts a cancel line as one answered in this run would.
                if (cancelSide) {
                    if (record.errorText[0])
                        m_cancelCounts.insert(id, CancelCount::Rejected);
                    else if (line.answered)
                        m_cancelCounts.insert(id, line.errorCode == 0 ? CancelCount::Succeeded : CancelCount::Failed);
                    else
                        m_cancelCounts.remove(id);
                }
                if (record.errorText[0]) {
                    // A rejected line was answered the moment it was registered, so its
                    // registration time decides its place in the list.
                    finished.append({ line.registeredAt, key, rejectedDetail(record) });
                } else if (line.answered) {
                    DetailInfo reply;
                    reply.entrustNo = line.entrustNo;
                    reply.statusText = line.statusText;
                    reply.errorCode = line.errorCode;
                    reply.errorText = line.errorText;
                    finished.append({ line.answeredAt == kNow ? nowMs : line.answeredAt, key, reply });
                }
            }
            m_fileNameById.insert(id, fileName);
            if (algo && !record.errorText[0])
                m_fileNameById.insert(FileOrderJournal::keyOf(record, FileOrderJournal::OrderSide), fileName);
            Tally &counts = tally[account];
            counts.counts.fundAccount = account;
            // Decides the account column for both total and processed. Using one flag for the two
            // keeps them on the same side.
            const bool cancelLike = cancelSide || record.kind == FileKindAlgoCmd;
            ++(cancelLike ? counts.counts.cancelTotal : counts.counts.orderTotal);
            if (line.registeredAt >= 0) {
                const QString minute = QDateTime::fromMSecsSinceEpoch(line.registeredAt).toString(kMinuteFormat);
                ++(cancelLike ? counts.counts.cancelsByMinute : counts.counts.ordersByMinute)[minute];
                // Keeps the earliest known registration. The first known time replaces the
                // negative unknown value, which qMin alone would keep.
                start = start < 0 ? line.registeredAt : qMin(start, line.registeredAt);
            }
            qint64 answeredAt = kUnknownTime;
            if (record.errorText[0]) {
                ++stat.failCount;
                answeredAt = line.registeredAt;
            } else if (line.answered) {
                ++(line.errorCode == 0 ? stat.successCount : stat.failCount);
                answeredAt = line.answeredAt == kNow ? nowMs : line.answeredAt;
                // Such an answer has no recorded time yet. It is remembered by key for algo lines
                // and by sequence id for the others, in separate lists because the recorder is
                // told which kind it gets.
                if (line.answeredAt == kNow)
                    answeredNow[algo ? 1 : 0].append(
                        algo ? FileOrderJournal::keyOf(record, FileOrderJournal::OrderSide) : id);
            } else {
                // Its answer may still come.
                if (algo)
                    waiting.append({ algoSlot(record.kind == FileKindAlgoCmd, id),
                        FileOrderJournal::keyOf(record, FileOrderJournal::OrderSide) });
                // Skips the processed counts below, so an unanswered line is part of the totals
                // only.
                continue;
            }
            ++(cancelLike ? counts.counts.cancelProcessed : counts.counts.orderProcessed);
            counts.answered = true;
            counts.latest = qMax(counts.latest, answeredAt);
            end = qMax(end, answeredAt);
        }
    }
    // In the order they were answered, as the details listed them before; unknown times first, in line order.
    std::stable_sort(
        finished.begin(), finished.end(), [](const Finished &a, const Finished &b) { return a.at < b.at; });
    for (const Finished &line : qAsConst(finished))
        FinishDetail(line.key, line.reply);
    // Puts the open algo lines back in line order, so answers that carry just a task client number
    // are matched first come, first served, as after a normal registration.
    keepAlgoKeys(waiting);
    const int answered = stat.successCount + stat.failCount;
    stat.startTime = stampOf(start);
    if (answered == stat.totalCount) {
        stat.status = 1;
        stat.progress = 100;
        stat.endTime = stampOf(end);
    } else {
        stat.status = 2;
        stat.progress = stat.totalCount == 0 ? 0 : int(qint64(answered) * 100 / stat.totalCount);
    }
    // Every line was a refused algo create, so the file gets no row. A file that really has no
    // records does not stop here.
    if (stat.totalCount == 0 && !records.isEmpty())
        return;
    {
        QWriteLocker lock(&m_fileLock);
        // A file already listed keeps its row and its place in the time order.
        if (!m_files.contains(fileName)) {
            m_files.insert(fileName, stat);
            // Listed by its first registration, or by the time the caller gives when no line has a
            // known one.
            m_filesByTime.insert(start >= 0 ? start : listedAt, fileName);
        }
    }
    {
        const QString cutoff = cutoffMinute();
        QWriteLocker lock(&m_accountLock);
        for (auto it = tally.cbegin(); it != tally.cend(); ++it) {
            const AccountStatistic &counts = it->counts;
            auto found = m_accounts.find(it.key());
            if (found == m_accounts.end()) {
                found = m_accounts.insert(it.key(), AccountStatistic());
                found->fundAccount = it.key();
            }
            found->orderTotal += counts.orderTotal;
            found->orderProcessed += counts.orderProcessed;
            found->cancelTotal += counts.cancelTotal;
            found->cancelProcessed += counts.cancelProcessed;
            // Files may be restored in any order, so the later stamp wins: an account last
            // answered at 10:05 in one file keeps that time when a file ending at 09:40 is merged
            // afterwards.
            if (it->answered)
                found->updateTime = laterStamp(found->updateTime, stampOf(it->latest));
            for (auto bucket = counts.ordersByMinute.cbegin(); bucket != counts.ordersByMinute.cend(); ++bucket)
                found->ordersByMinute[bucket.key()] += bucket.value();
            for (auto bucket = counts.cancelsByMinute.cbegin(); bucket != counts.cancelsByMinute.cend(); ++bucket)
                found->cancelsByMinute[bucket.key()] += bucket.value();
            // Restored lines can be hours old. Their minutes were just added, so anything before
            // the cutoff is dropped again here.
            for (QMap<QString, int> *buckets : { &found->ordersByMinute, &found->cancelsByMinute }) {
                while (!buckets->isEmpty() && buckets->firstKey() < cutoff)
                    buckets->erase(buckets->begin());
            }
        }
    }
    // Called with no other lock held. An empty list does not reach the recorder.
    record(cancelSide, false, answeredNow[0], nowMs);
    record(cancelSide, true, answeredNow[1], nowMs);
}

// An id that was never registered gives an empty name.
QString FileStatisticStore::FileNameOf(const QString &clientSeqId)
{
    QReadLocker lock(&m_idLock);
    return m_fileNameById.value(clientSeqId);
}

// The prefix separates commands from creates that use the same number: 42 becomes "c42" for a
// command and "n42" for a create, so neither takes the other's answer.
QString FileStatisticStore::algoSlot(bool command, const QString &taskClientNo)
{
    return (command ? QLatin1Char('c') : QLatin1Char('n')) + taskClientNo;
}

// Fills two maps that must stay in step: slot to the waiting keys in registration order, and key
// back to its slot. Several lines may share a task client number, hence a list per slot.
void FileStatisticStore::keepAlgoKeys(const QVector<QPair<QString, QString>> &keys)
{
    if (keys.isEmpty())
        return;
    QMutexLocker lock(&m_algoKeyMutex);
    for (const auto &slot : keys) {
        m_algoKeys[slot.first].append(slot.second);
        m_algoSlotOf.insert(slot.second, slot.first);
    }
}

QString FileStatisticStore::takeAlgoKey(int kind, const QString &taskClientNo)
{
    QMutexLocker lock(&m_algoKeyMutex);
    const auto found = m_algoKeys.find(algoSlot(kind == FileKindAlgoCmd, taskClientNo));
    if (found == m_algoKeys.end())
        return QString();
    // Takes the line that has waited longest. The list cannot be empty, because whoever removes
    // the last key also erases the slot; takeFirst depends on that.
    const QString key = found->takeFirst();
    if (found->isEmpty())
        m_algoKeys.erase(found);
    m_algoSlotOf.remove(key);
    return key;
}

// Finds the algo line an answer belongs to and takes it off the waiting list, so each line is
// answered once. Returns its key and sets the file name. With a sequence number of its own the
// answer is matched exactly; without one it goes to the first line waiting under the task client
// number.
QString FileStatisticStore::TakeAlgoLine(
    int kind, const QString &taskClientNo, const QString &clientSeqId, QString *fileName)
{
    fileName->clear();
    // A line sends its own sequence number (never 0). An answer that carries another one is not a line's of these
    // files: the hub's own, or another desk's or terminal's sharing the task client number. Only an answer without
    // one (older gateways) goes by the number.
    if (!clientSeqId.isEmpty() && clientSeqId != QLatin1String("0")) {
        // Has to equal the text FileOrderJournal::keyOf makes for the line, since both the waiting
        // list and the file name map are keyed by that.
        const QString own = QStringLiteral("a") + clientSeqId;
        bool taken = false;
        {
            QMutexLocker lock(&m_algoKeyMutex);
            const auto slot = m_algoSlotOf.find(own);
            if (slot != m_algoSlotOf.end()) {
                const auto waiting = m_algoKeys.find(*slot);
                if (waiting != m_algoKeys.end()) {
                    // Removed from wherever it stands in the list, as answers can arrive in
                    // another order than the lines. The remaining keys keep their order.
                    waiting->removeOne(own);
                    if (waiting->isEmpty())
                        m_algoKeys.erase(waiting);
                }
                m_algoSlotOf.erase(slot);
                taken = true;
            }
        }
        QReadLocker lock(&m_idLock);
        const QString name = m_fileNameById.value(own);
        // The key is not waiting. A known file name means the line was answered before; an unknown
        // one means it is no line of these files. Both return an empty key and an empty name.
        if (!taken) {
            if (!name.isEmpty())
                qInfo() << "algo answer again for line" << clientSeqId << "of" << name << "(task client number"
                        << taskClientNo << "): its row is written already";
            else
                qDebug() << "algo answer for sequence id" << clientSeqId << "is no file line's";
            return QString();
        }
        *fileName = name;
        return own;
    }
    // An empty key means nothing is waiting under the number. The file is then looked up by the
    // number itself, which gives the file that registered it last.
    const QString key = takeAlgoKey(kind, taskClientNo);
    QReadLocker lock(&m_idLock);
    *fileName = m_fileNameById.value(key.isEmpty() ? taskClientNo : key);
    if (fileName->isEmpty())
        *fileName = m_fileNameById.value(taskClientNo);
    return key;
}

// Counts an algo answer whose line was already looked up with TakeAlgoLine. With an empty key the
// answer is counted but not recorded, as there is no line to record it for.
void FileStatisticStore::AlgoProcessed(
    int errorCode, const QString &fundAccount, const QString &key, const QString &fileName, int kind)
{
    qint64 ms = 0;
    const QString when = stamp(&ms);
    {
        QWriteLocker lock(&m_idLock);
        Delta file;
        (errorCode == 0 ? file.success : file.fail) = 1;
        Delta processed;
        (kind == FileKindAlgoCmd ? processed.cancelProcessed : processed.orderProcessed) = 1;
        ApplyAnswerDeltas(fileName, file, fundAccount, processed, when, ms);
    }
    if (!key.isEmpty())
        record(false, true, { key }, ms);
}

// Counts one order answer and returns an empty text, or hands an algo answer on and returns the
// key of the line it took.
QString FileStatisticStore::OrderProcessed(
    int errorCode, const QString &fundAccount, const QString &clientSeqId, int kind)
{
    qint64 ms = 0;
    const QString when = stamp(&ms);
    bool algo = false;
    {
        // The block ends before the algo path starts: TakeAlgoLine and AlgoProcessed lock m_idLock
        // themselves and would wait forever if it were still held here.
        QWriteLocker lock(&m_idLock);
        const QString name = m_fileNameById.value(clientSeqId);
        algo = familyOf(name) == FileFamily::Other;
        if (!algo) {
            Delta file;
            (errorCode == 0 ? file.success : file.fail) = 1;
            Delta processed;
            (kind == FileKindAlgoCmd ? processed.cancelProcessed : processed.orderProcessed) = 1;
            ApplyAnswerDeltas(name, file, fundAccount, processed, when, ms);
        }
    }
    if (!algo) {
        record(false, false, { clientSeqId }, ms);
        return QString();
    }
    // An algo answer by its task client number alone: the first line waiting under it, in that line's file.
    QString fileName;
    const QString key = TakeAlgoLine(kind, clientSeqId, QString(), &fileName);
    AlgoProcessed(errorCode, fundAccount, key, fileName, kind);
    return key;
}

// A cancel line may be answered more than once, and the later outcome wins. The outcome counted
// last is kept per id, so a repeat changes nothing and a different result corrects the earlier
// count.
void FileStatisticStore::CancelProcessed(int errorCode, const QString &fundAccount, const QString &clientSeqId)
{
    qint64 ms = 0;
    const QString when = stamp(&ms);
    const CancelCount outcome = errorCode == 0 ? CancelCount::Succeeded : CancelCount::Failed;
    {
        QWriteLocker lock(&m_idLock);
        const QString name = m_fileNameById.value(clientSeqId);
        Delta file;
        Delta processed;
        const auto counted = m_cancelCounts.find(clientSeqId);
        if (counted == m_cancelCounts.end()) {
            m_cancelCounts.insert(clientSeqId, outcome);
            (errorCode == 0 ? file.success : file.fail) = 1;
            processed.cancelProcessed = 1;
        } else if (*counted == outcome || *counted == CancelCount::Rejected) {
            // Leaves before record, so a repeated reply adds no second entry.
            return;
        } else {
            // The line moves between the successes and the failures; the account's processed count stays.
            *counted = outcome;
            // A failure followed by a success gives success +1 and fail -1. The sum of answered
            // lines is unchanged, so the file's progress stays where it was.
            file.success = outcome == CancelCount::Succeeded ? 1 : -1;
            file.fail = -file.success;
        }
        ApplyAnswerDeltas(name, file, fundAccount, processed, when, ms);
    }
    record(true, false, { clientSeqId }, ms);
}

void FileStatisticStore::MarkChangedAfterTaken(const QString &fileName)
{
    QWriteLocker lock(&m_fileLock);
    const auto found = m_files.find(fileName);
    if (found != m_files.end())
        found->status = kChangedAfterTaken;
}

// Caller holds m_fileLock for writing. Adds the delta and works out status and progress anew, so
// both always follow from the counts.
void FileStatisticStore::ApplyFileDelta(const QString &name, const Delta &delta, const QString &when, qint64 ms)
{
    FileStatistic &stat = m_files[name];
    // An empty start time marks a row that the lookup above has just created. It is entered in the
    // time order once here, and without that AllFileStatistics would not list it.
    if (stat.startTime.isEmpty()) {
        stat.startTime = when;
        m_filesByTime.insert(ms, name);
    }
    stat.failCount += delta.fail;
    stat.successCount += delta.success;
    const int answered = stat.successCount + stat.failCount;
    const bool changed = stat.status == kChangedAfterTaken;
    if (answered == stat.totalCount) {
        stat.progress = 100;
        stat.status = changed ? kChangedAfterTaken : 1;
        // Set whenever an answer leaves the file complete, so a corrected cancel outcome moves the
        // end time to the later reply.
        stat.endTime = when;
    } else {
        stat.status = changed ? kChangedAfterTaken : 2;
        // In whole numbers: 29 of 100 is 29 %, where a floating-point quotient truncates to 28.
        stat.progress = stat.totalCount == 0 ? 0 : int(qint64(answered) * 100 / stat.totalCount);
    }
}

// Called with m_idLock held for writing, which keeps a file's and an account's change together
// against other answers. The file lock is released before the account lock is taken.
void FileStatisticStore::ApplyAnswerDeltas(const QString &fileName, const Delta &file, const QString &account,
    const Delta &processed, const QString &when, qint64 ms)
{
    {
        QWriteLocker files(&m_fileLock);
        ApplyFileDelta(fileName, file, when, ms);
    }
    QWriteLocker accounts(&m_accountLock);
    ApplyAccountDelta(account, processed, when);
}

// Caller holds m_accountLock for writing. An account not seen before is created here, with its
// totals left at their defaults.
void FileStatisticStore::ApplyAccountDelta(const QString &account, const Delta &delta, const QString &when)
{
    AccountStatistic &stat = m_accounts[account];
    stat.fundAccount = account;
    stat.updateTime = when;
    stat.cancelProcessed += delta.cancelProcessed;
    stat.orderProcessed += delta.orderProcessed;
}

// Counts a batch with one time stamp, one pass through each lock and one recorder call, where
// OrderProcessed would do all that per answer. It does not sort out algo answers, so the ids must
// be those of order lines.
void FileStatisticStore::OrderAnswers(const QVector<Answer> &answers)
{
    if (answers.isEmpty())
        return;
    qint64 ms = 0;
    const QString when = stamp(&ms);
    QVector<QString> ids;
    ids.reserve(answers.size());
    {
        QWriteLocker idLock(&m_idLock);
        {
            QWriteLocker lock(&m_fileLock);
            for (const Answer &answer : answers) {
                Delta file;
                (answer.errorCode == 0 ? file.success : file.fail) = 1;
                ApplyFileDelta(m_fileNameById.value(answer.clientSeqId), file, when, ms);
                ids.append(answer.clientSeqId);
            }
        }
        // An account's answers of the batch count once, as their sum.
        QHash<QString, Delta> byAccount;
        // With 200 answers for one account, this sums them to a single delta of 200 and the
        // account is updated once.
        for (const Answer &answer : answers) {
            Delta &processed = byAccount[answer.fundAccount];
            ++(answer.kind == FileKindAlgoCmd ? processed.cancelProcessed : processed.orderProcessed);
        }
        QWriteLocker lock(&m_accountLock);
        for (auto it = byAccount.cbegin(); it != byAccount.cend(); ++it)
            ApplyAccountDelta(it.key(), it.value(), when);
    }
    record(false, false, ids, ms);
}

// The result has one entry per id in the same order, empty for unknown ids, so callers can pair
// the two lists by index.
QVector<QString> FileStatisticStore::FileNamesOf(const QVector<QString> &clientSeqIds)
{
    QVector<QString> names;
    names.reserve(clientSeqIds.size());
    QReadLocker lock(&m_idLock);
    for (const QString &id : clientSeqIds)
        names.append(m_fileNameById.value(id));
    return names;
}

FileStatisticStore::OrderLine FileStatisticStore::orderLineOf(const TSSingleEntrustField &entrust,
    const QString &fundAccount, const QString &securityCode, const QString &fileName)
{
    OrderLine line;
    // Kept apart from the number because an empty field also reads as 0; names compares order
    // numbers only when the line really had one.
    line.hasOrderNo = entrust.kalOrderNo[0] != '\0';
    line.orderNo = unsignedOf(entrust.kalOrderNo, sizeof entrust.kalOrderNo);
    line.market = int(entrust.marketCode);
    line.fundAccount = fundAccount;
    line.securityCode = securityCode;
    line.fileName = fileName;
    return line;
}

// Tells whether a reply fits the line registered under its id. A value the reply leaves out does
// not count against it; one that contradicts the line does.
bool FileStatisticStore::names(const OrderLine &line, const Naming &named)
{
    QString copies[3];
    if (line.hasOrderNo && named.orderNo) {
        const std::u16string_view orderNo = AnswerFields::trimmed(textOf(*named.orderNo, copies[0]));
        if (!orderNo.empty()) {
            quint64 value = 0;
            // Compared as numbers, so "0012" matches 12. A reply whose order number is not plain
            // digits is taken as naming another order.
            if (!digitsOf(orderNo, value) || value != line.orderNo)
                return false;
        }
    }
    // An order push names its account in 15 bytes.
    if (named.fundAccount
        && !AnswerFields::sameOrUnsaid(viewOf(line.fundAccount), textOf(*named.fundAccount, copies[1]), 15))
        return false;
    return !named.securityCode
        || AnswerFields::sameSecurityOrUnsaid(
            viewOf(line.securityCode), textOf(*named.securityCode, copies[2]), line.market);
}

// Gives the file per id, in the order of ids. An empty name means the id is unknown or the reply
// names a different order, and so has no row in any file.
QVector<QString> FileStatisticStore::AnsweredFilesOf(const QVector<QString> &ids, const QVector<Naming> &named)
{
    QVector<QString> files;
    files.reserve(ids.size());
    QReadLocker lock(&m_idLock);
    for (int i = 0; i < ids.size(); ++i) {
        const auto line = m_orderLineById.constFind(ids.at(i));
        // Ids without an order line, such as those of cancel or algo lines, have nothing to
        // compare with and get their file by id alone.
        if (line == m_orderLineById.cend()) {
            files.append(m_fileNameById.value(ids.at(i)));
            continue;
        }
        // The naming list may be shorter than the ids; an id without an entry is accepted
        // unchecked.
        if (i < named.size() && !names(*line, named.at(i))) {
            const auto told = [](const QVariant *value) { return value ? value->toString() : QString(); };
            qWarning().noquote() << "reply under the id of a line of" << line->fileName
                                 << "names another order, no row of it."
                                 << "clientSeqId:" << ids.at(i) << "orderNo:" << told(named.at(i).orderNo)
                                 << "fundAccount:" << told(named.at(i).fundAccount)
                                 << "security:" << told(named.at(i).securityCode);
            files.append(QString());
            continue;
        }
        files.append(line->fileName);
    }
    return files;
}

// Returns the cached text when the bytes are the same as last time. The reference shows the new
// account after a call with different bytes, so callers copy it if they keep it.
const QString &FileStatisticStore::SharedTexts::accountOf(const char *text, std::size_t width)
{
    const std::size_t length = strnlen(text, width);
    // The null test is needed for the first call: an empty account has length 0, which would
    // already match the empty cache.
    if (account.isNull() || std::size_t(accountBytes.size()) != length
        || std::memcmp(accountBytes.constData(), text, length) != 0) {
        accountBytes = QByteArray(text, int(length));
        account = QString::fromUtf8(accountBytes);
    }
    return account;
}

const QString &FileStatisticStore::SharedTexts::sideTextOf(int value)
{
    // The null test makes the first call convert even if its value happens to equal the initial
    // side.
    if (value != side || sideText.isNull()) {
        side = value;
        sideText = TradeApiConvert::convertTSSideEnumToString(TSSideEnum(value));
    }
    return sideText;
}

// Uses -1 so that the row reads as failed, since 0 means success throughout this store. There is
// no entrust number, and the error text is the record's own.
DetailInfo FileStatisticStore::rejectedDetail(const FileRequestRecord &record)
{
    DetailInfo rejected;
    rejected.errorCode = -1;
    rejected.errorText = recordText(record.errorText, sizeof record.errorText);
    return rejected;
}

DetailInfo FileStatisticStore::replyDetail(const QVariantMap &reply, bool cancel)
{
    DetailInfo detail;
    if (!cancel) {
        detail.entrustNo = reply.value(KEY_ENTRUST_NO).toString();
        detail.statusText = reply.value(KEY_ORDER_STATUS).toString();
        // An order reply without an error code counts as success. For a cancel reply the code and
        // text are set only if the code is present; otherwise DetailInfo's defaults stay.
        detail.errorCode = reply.value(KEY_ERROR_CODE, 0).toInt();
        detail.errorText = reply.value(KEY_ERROR_MESSAGE).toString();
    } else if (reply.contains(KEY_ERROR_CODE)) {
        detail.errorCode = reply.value(KEY_ERROR_CODE).toInt();
        detail.errorText = reply.value(KEY_ERROR_MESSAGE).toString();
    }
    return detail;
}

// Builds a line's detail before its answer is known. The order or cancel fields are read only when
// the caller's side and the file's family agree; otherwise just file name and row kind are set. A
// null shared converts the texts directly.
DetailInfo FileStatisticStore::MakeDetail(
    const QString &fileName, FileFamily family, const FileRequestRecord &record, bool cancelSide, SharedTexts *shared)
{
    DetailInfo detail;
    detail.fileName = fileName;
    detail.rowKind = record.kind;
    if (!cancelSide && family == FileFamily::Order) {
        const TSSingleEntrustField &entrust = record.payload.entrust;
        detail.priceTypeText = entrust.orderType == TSOrderType_LIMIT ? QStringLiteral("限价")
            : entrust.orderType == TSOrderType_NULL_TYPE              ? QStringLiteral("非法类型")
                                                                      : QStringLiteral("市价");
        detail.marketText
            = entrust.marketCode == TSMarketCode_XSHG ? QStringLiteral("上交所") : QStringLiteral("深交所");
        detail.fundAccount = shared
            ? shared->accountOf(entrust.requestParams.fundAccount, sizeof entrust.requestParams.fundAccount)
            : recordText(entrust.requestParams.fundAccount, sizeof entrust.requestParams.fundAccount);
        detail.clientOrderNo = unsignedOf(entrust.kalOrderNo, sizeof entrust.kalOrderNo);
        detail.securityCode = recordText(entrust.securityCode, sizeof entrust.securityCode);
        detail.orderQty = entrust.entrustQuantity;
        detail.orderPrice = entrust.entrustPrice;
        detail.sideText
            = shared ? shared->sideTextOf(entrust.side) : TradeApiConvert::convertTSSideEnumToString(entrust.side);
    } else if (cancelSide && family == FileFamily::Cancel) {
        const TSSingleCancellationField &cancel = record.payload.cancel;
        detail.fundAccount = recordText(cancel.requestParams.fundAccount, sizeof cancel.requestParams.fundAccount);
        detail.clientOrderNo = unsignedOf(cancel.kalOrderNo, sizeof cancel.kalOrderNo);
        detail.origEntrustNo = recordText(cancel.origEntrustNo, sizeof cancel.origEntrustNo);
    }
    return detail;
}

void FileStatisticStore::AddPendingDetail(
    const QString &key, const QString &fileName, const FileRequestRecord &record, bool cancelSide)
{
    const DetailInfo detail = MakeDetail(fileName, familyOf(fileName), record, cancelSide);
    QMutexLocker lock(&m_pendingMutex);
    // Replaces a detail still pending under the same key, so the latest registration is the one
    // that gets finished.
    m_pendingDetails.insert(key, detail);
}

// Moves a line from the pending to the finished details and adds the answer to it. The key is
// removed on the way, so a second answer finds nothing and the line is listed once, with its first
// answer.
void FileStatisticStore::FinishDetail(const QString &key, const DetailInfo &reply)
{
    DetailInfo detail;
    {
        QMutexLocker lock(&m_pendingMutex);
        const auto found = m_pendingDetails.constFind(key);
        if (found == m_pendingDetails.cend())
            return;
        detail = found.value();
        m_pendingDetails.remove(key);
    }
    detail.entrustNo = reply.entrustNo;
    detail.statusText = reply.statusText;
    detail.errorCode = reply.errorCode;
    detail.errorText = reply.errorText;
    detail.remark = reply.errorText;
    // Taken after the pending mutex is released, so the two are never held together.
    QMutexLocker lock(&m_detailMutex);
    m_finishedDetails[detail.fileName].append(detail);
}

// Returns 1 and fills out, or returns 0 and leaves out untouched, if either the id or its file is
// unknown. The id lock is released before the file lock is taken.
int FileStatisticStore::GetFileStatistic(const QString &clientSeqId, FileStatistic &out)
{
    QString name;
    {
        QReadLocker lock(&m_idLock);
        const auto found = m_fileNameById.constFind(clientSeqId);
        if (found == m_fileNameById.cend())
            return 0;
        name = found.value();
    }
    QReadLocker lock(&m_fileLock);
    const auto found = m_files.constFind(name);
    if (found == m_files.cend())
        return 0;
    out = found.value();
    return 1;
}

// Caller holds m_accountLock. The cutoff is passed in so that all rows of one listing cover the
// same window.
AccountStatisticRow FileStatisticStore::rowOf(const AccountStatistic &stat, const QString &cutoff) const
{
    AccountStatisticRow row;
    row.fundAccount = stat.fundAccount;
    row.orderTotal = stat.orderTotal;
    row.orderProcessed = stat.orderProcessed;
    row.cancelTotal = stat.cancelTotal;
    row.cancelProcessed = stat.cancelProcessed;
    row.updateTime = stat.updateTime;
    // Starts at the first minute not before the cutoff, so expired buckets that no registration
    // has pruned yet are skipped. With a cutoff of 0932 and buckets 0930: 4, 0932: 2 and 0936: 5,
    // the sum is 7.
    for (auto it = stat.ordersByMinute.lowerBound(cutoff); it != stat.ordersByMinute.cend(); ++it)
        row.ordersInFiveMinutes += it.value();
    for (auto it = stat.cancelsByMinute.lowerBound(cutoff); it != stat.cancelsByMinute.cend(); ++it)
        row.cancelsInFiveMinutes += it.value();
    return row;
}

int FileStatisticStore::GetAccountStatistic(const QString &fundAccount, AccountStatisticRow &out)
{
    const QString cutoff = cutoffMinute();
    QReadLocker lock(&m_accountLock);
    const auto found = m_accounts.constFind(fundAccount);
    if (found == m_accounts.cend())
        return 0;
    out = rowOf(found.value(), cutoff);
    return 1;
}

void FileStatisticStore::AllFileStatistics(QList<FileStatistic> &out)
{
    QReadLocker lock(&m_fileLock);
    // Among files of the same millisecond the later registration sits first in its range.
    auto it = m_filesByTime.cend();
    // Walks from the newest time to the oldest, emitting files of equal time as one group read
    // forwards. With A at 10 and B then C at 20, the group at 20 gives C, B and then A follows, so
    // the latest registration comes first throughout.
    while (it != m_filesByTime.cbegin()) {
        --it;
        const qint64 key = it.key();
        auto first = m_filesByTime.lowerBound(key);
        for (auto same = first; same != m_filesByTime.cend() && same.key() == key; ++same)
            out.append(m_files.value(same.value()));
        // Jumps to the start of the group just listed; the next step back lands on an older time,
        // so no file is listed twice.
        it = first;
    }
}

// Appends to the list without clearing it, like AllFileStatistics.
void FileStatisticStore::AllAccountStatistics(QList<AccountStatisticRow> &out)
{
    const QString cutoff = cutoffMinute();
    QReadLocker lock(&m_accountLock);
    for (const AccountStatistic &stat : m_accounts)
        out.append(rowOf(stat, cutoff));
}

void FileStatisticStore::DetailsOf(const QString &fileName, QList<DetailInfo> &out)
{
    QMutexLocker lock(&m_detailMutex);
    // Replaces the caller's list, unlike the two listings above. A file with no finished line
    // gives an empty list.
    out = m_finishedDetails.value(fileName);
}

} // namespace filebasket
