#pragma once

// The in-memory bookkeeping of the file-order pipeline: per request file its rows, successes, failures and
// progress; per fund account its order and cancel counters with a five-minute rate; per order or cancel row a
// detail that waits for its reply. The intakes register, the result writers and the form's reply slots answer,
// and the form reads copies. Every operation may be called from any thread.

#include "FileOrderRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>

namespace filebasket {

struct FileStatistic
{
    QString fileName;
    int fileType = 0; // 1 order (and margin order), 2 cancel (and margin cancel), 3 algo create, 4 algo command
    int totalCount = 0;
    QString startTime;
    QString endTime;
    int successCount = 0;
    int failCount = 0;
    // 0 not started, 1 finished, 2 running, 3 written to after it was taken: the trader must look at the file, so
    // the state stays while the counts and the progress go on.
    int status = 0;
    int progress = 0;
};

struct AccountStatisticRow
{
    QString fundAccount;
    int orderTotal = 0;
    int orderProcessed = 0;
    int cancelTotal = 0;
    int cancelProcessed = 0;
    QString updateTime;
    int ordersInFiveMinutes = 0;
    int cancelsInFiveMinutes = 0;
};

struct DetailInfo
{
    QString fileName;
    int rowKind = 0;
    QString fundAccount;
    quint64 clientOrderNo = 0;
    QString entrustNo;
    QString origEntrustNo;
    int errorCode = 0;
    QString errorText;
    QString securityCode;
    QString marketText;
    double orderQty = 0;
    double orderPrice = 0;
    QString sideText;
    qint64 entrustTime = 0;
    double dealQty = 0;
    double dealPrice = 0;
    QString statusText;
    QString priceTypeText;
    QString remark;
};

class FileStatisticStore
{
public:
    using Clock = std::function<QDateTime()>;

    static FileStatisticStore *GetInstance();

    // A store of its own (tests); an empty clock reads the wall clock.
    explicit FileStatisticStore(Clock clock = Clock());
    FileStatisticStore(const FileStatisticStore &) = delete;
    FileStatisticStore &operator=(const FileStatisticStore &) = delete;

    // Times in milliseconds since the epoch: kNow is the store's clock at the call, kUnknownTime a time nobody
    // recorded (shown as unknownTimeText()).
    static constexpr qint64 kNow = -2;
    static constexpr qint64 kUnknownTime = -1;
    static QString unknownTimeText();
    qint64 currentMSecs() const;

    // Told of every answer counted (not of the rejected lines), after its row was written, with the ids it was
    // counted under and the time it was stamped with: the pipeline journals it, so that a restart shows the time.
    // algo: the ids are the journal keys of the algo lines answered. Set before answers are counted.
    using AnswerRecorder = std::function<void(bool cancelSide, bool algo, const QVector<QString> &ids, qint64 msecs)>;
    void setAnswerRecorder(AnswerRecorder recorder);

    bool HasFile(const QString &fileName);
    // A second registration of a name keeps the first statistic, unless it continues the file (the intake hands a
    // long file over in parts, so that sending starts before the last line is read): then its lines add to it.
    // registeredAt stamps the part (its start time, its minute of the five-minute rate, its rejected lines).
    void AddOrderFile(const QString &fileName, const QList<FileRequestRecord *> &records, bool continuing = false,
        qint64 registeredAt = kNow);
    void AddCancelFile(const QString &fileName, const QList<FileRequestRecord *> &records, bool continuing = false,
        qint64 registeredAt = kNow);

    // A file of the day's journal registered again at start, with the times the journal kept: per record (in line
    // order) the time its part was registered and, when its row is on disk or was written now, its answer. A
    // rejected record (error text) is answered at its registration. The file starts at its earliest registration
    // and ends at its latest answer; a line counts in the five-minute rate at its registration, never at the
    // restart; accounts take their latest answer. Unknown times show as unknownTimeText(), and a file whose start
    // is unknown is listed by listedAt (its claim's place in the journal: before every file with a known start).
    // An answered order or cancel line's detail takes its answer as its row gives it (entrustNo, statusText,
    // errorText); the file's details list the rejected and answered lines by the time they were answered.
    struct RestoredLine
    {
        RestoredLine(
            qint64 registered = kUnknownTime, bool isAnswered = false, int code = 0, qint64 answerTime = kUnknownTime)
            : registeredAt(registered)
            , answered(isAnswered)
            , errorCode(code)
            , answeredAt(answerTime)
        {
        }
        qint64 registeredAt = kUnknownTime;
        bool answered = false;
        int errorCode = 0;
        qint64 answeredAt = kUnknownTime; // kNow: its row was written now, and the answer is recorded
        QString entrustNo;
        QString statusText;
        QString errorText;
    };
    void RestoreFile(const QString &fileName, bool cancelSide, const QList<FileRequestRecord *> &records,
        const QVector<RestoredLine> &lines, qint64 listedAt);
    QString FileNameOf(const QString &clientSeqId);
    // Counts an order-side answer; for an algo line, returns the key its line is journalled under (empty otherwise).
    QString OrderProcessed(int errorCode, const QString &fundAccount, const QString &clientSeqId, int kind);
    // The algo line (kind 3 or 4) an answer is for: the one whose request's sequence id it carries; where it carries
    // none (empty or 0), the first line still waiting for an answer under its task client number. Takes the line off
    // the waiting ones and returns its journal key (empty where none waits) and its file in fileName. An answer
    // carrying a sequence id that names no line still waiting (another's, or a line's answered already) is for none:
    // fileName empty, nothing to write or count. Without a sequence id and no line waiting, fileName is that of the
    // number (empty where none is known).
    QString TakeAlgoLine(int kind, const QString &taskClientNo, const QString &clientSeqId, QString *fileName);
    // Counts the answer of the algo line key (from TakeAlgoLine; empty: counted for the file alone) of fileName.
    void AlgoProcessed(
        int errorCode, const QString &fundAccount, const QString &key, const QString &fileName, int kind);
    // Counts a cancel line's answer. A line counts once however many answers it gets (the push that reports its
    // order cancelled announces it, and so does its reply): a later answer only puts the line among the successes or
    // the failures as it says, as a start counts the line by its latest row.
    void CancelProcessed(int errorCode, const QString &fundAccount, const QString &clientSeqId);
    // A batch of order-side answers (the replies of one write), counted as OrderProcessed would one by one, under
    // one lock and one time stamp.
    struct Answer
    {
        int errorCode = 0;
        QString fundAccount;
        QString clientSeqId;
        int kind = FileKindOrder;
    };
    void OrderAnswers(const QVector<Answer> &answers);
    // The files of several client sequence ids (empty where unknown), under one lock.
    QVector<QString> FileNamesOf(const QVector<QString> &clientSeqIds);
    // What an order-side reply names of its order: its values of KEY_ORDER_NO, KEY_FUND_ACCOUNT and
    // KEY_SECURITY_CODE (null where it has none), which must outlive the call.
    struct Naming
    {
        const QVariant *orderNo = nullptr;
        const QVariant *fundAccount = nullptr;
        const QVariant *securityCode = nullptr;
    };
    // The files of order-side replies (ids: their client sequence ids; named: what each names, in the same order),
    // under one lock: empty where the id is unknown, and where the reply names another order than the order line
    // sent under the id (by its client order number, account or security, compared as they mean: blanks at either
    // end and the suffix of the line's market left out; a field the reply leaves empty is not compared): an order
    // entered at another terminal under the same id.
    QVector<QString> AnsweredFilesOf(const QVector<QString> &ids, const QVector<Naming> &named);
    // The archived copy of a known file grew after it was read.
    void MarkChangedAfterTaken(const QString &fileName);
    void FinishDetail(const QString &key, const DetailInfo &reply);
    int GetFileStatistic(const QString &clientSeqId, FileStatistic &out);
    int GetAccountStatistic(const QString &fundAccount, AccountStatisticRow &out);
    void AllFileStatistics(QList<FileStatistic> &out);
    void AllAccountStatistics(QList<AccountStatisticRow> &out);
    void DetailsOf(const QString &fileName, QList<DetailInfo> &out);

    static QString detailKey(const QString &fundAccount, const QString &clientSeqId);
    // What a line's detail takes of its reply (an order's, or a cancel's).
    static DetailInfo replyDetail(const QVariantMap &reply, bool cancel);

private:
    struct AccountStatistic
    {
        QString fundAccount;
        int orderTotal = 0;
        int orderProcessed = 0;
        int cancelTotal = 0;
        int cancelProcessed = 0;
        QString updateTime;
        QMap<QString, int> ordersByMinute;
        QMap<QString, int> cancelsByMinute;
    };
    struct Delta
    {
        int success = 0;
        int fail = 0;
        int orderProcessed = 0;
        int cancelProcessed = 0;
    };
    enum class FileFamily { Order, Cancel, Other };

    QDateTime now() const;
    QString stamp(qint64 *msecs = nullptr) const;
    QString stampOf(qint64 msecs) const;
    qint64 timeOf(qint64 registeredAt) const { return registeredAt >= 0 ? registeredAt : currentMSecs(); }
    QString cutoffMinute() const;
    FileFamily familyOf(const QString &fileName) const;
    void AddAccountTotals(const QString &account, const AccountStatistic &tally, qint64 at);
    void AddFileStatistic(FileStatistic stat, const QString &fileName, const QList<FileRequestRecord *> &records,
        bool cancelSide, bool continuing, qint64 at);
    void record(bool cancelSide, bool algo, const QVector<QString> &ids, qint64 msecs);
    // A file's, resp. an account's, counts and times after an answer, under m_fileLock, resp. m_accountLock, held
    // by the caller.
    void ApplyFileDelta(const QString &name, const Delta &delta, const QString &when, qint64 ms);
    void ApplyAccountDelta(const QString &account, const Delta &delta, const QString &when);
    // An answer's counts for its file and its account; the caller holds m_idLock.
    void ApplyAnswerDeltas(const QString &fileName, const Delta &file, const QString &account, const Delta &processed,
        const QString &when, qint64 ms);
    // The texts the lines of a part mostly share (their account, the side's name), made once rather than per line.
    struct SharedTexts
    {
        QByteArray accountBytes;
        QString account;
        int side = -1;
        QString sideText;
        const QString &accountOf(const char *text, std::size_t width);
        const QString &sideTextOf(int side);
    };
    // A line rejected by validation: its row's error code and the validator's text.
    static DetailInfo rejectedDetail(const FileRequestRecord &record);
    static DetailInfo MakeDetail(const QString &fileName, FileFamily family, const FileRequestRecord &record,
        bool cancelSide, SharedTexts *shared = nullptr);
    void AddPendingDetail(
        const QString &key, const QString &fileName, const FileRequestRecord &record, bool cancelSide);
    AccountStatisticRow rowOf(const AccountStatistic &stat, const QString &cutoff) const;

    Clock m_clock;
    QMutex m_recorderMutex;
    AnswerRecorder m_recorder;
    mutable QMutex m_stampMutex;
    mutable qint64 m_stampSecond = -1;
    mutable QString m_stampText;
    // An algo answer's line: by the answered side (create or command) and the task client number, the journal keys
    // of the lines waiting for it, in registration order. A command may carry its task's number. keepAlgoKeys takes
    // (slot, key) pairs, the slot from algoSlot.
    void keepAlgoKeys(const QVector<QPair<QString, QString>> &keys);
    QString takeAlgoKey(int kind, const QString &taskClientNo);
    static QString algoSlot(bool command, const QString &taskClientNo);
    QMutex m_algoKeyMutex;
    QHash<QString, QList<QString>> m_algoKeys;
    QHash<QString, QString> m_algoSlotOf; // the slot of each key waiting
    QReadWriteLock m_idLock;
    QHash<QString, QString> m_fileNameById;
    // What an order line's reply must name, by the line's client sequence id (order and margin order lines), and
    // the line's file, so that its reply's file takes one look-up.
    struct OrderLine
    {
        bool hasOrderNo = false;
        quint64 orderNo = 0;
        int market = 0;
        QString fundAccount;
        QString securityCode;
        QString fileName;
    };
    static OrderLine orderLineOf(const TSSingleEntrustField &entrust, const QString &fundAccount,
        const QString &securityCode, const QString &fileName);
    static bool names(const OrderLine &line, const Naming &named);
    QHash<QString, OrderLine> m_orderLineById; // under m_idLock
    // How each cancel line answered or rejected was counted, by its client sequence id; under m_idLock.
    enum class CancelCount : char { Succeeded, Failed, Rejected };
    QHash<QString, CancelCount> m_cancelCounts;
    QReadWriteLock m_fileLock;
    QMap<QString, FileStatistic> m_files;
    QMultiMap<qint64, QString> m_filesByTime;
    QReadWriteLock m_accountLock;
    QMap<QString, AccountStatistic> m_accounts;
    QMutex m_pendingMutex;
    QHash<QString, DetailInfo> m_pendingDetails;
    QMutex m_detailMutex;
    QMap<QString, QList<DetailInfo>> m_finishedDetails;
};

} // namespace filebasket
