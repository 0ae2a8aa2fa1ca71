#pragma once

// What the day's download journals already say: per order and algo task the state last written, per execution
// that it was written. Filled from the files on disk, so a restarted client continues its journals instead of
// writing everything again; asked before every line.

#include <TradeRecords.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace filebasket {

struct DownloadRecordState
{
    QString fundAccount;
    QString id;
    int status = 0;
    int cumQty = 0;
};

class DownloadFileState
{
public:
    // States overwritten by a filter call, to give back when the lines could not be written.
    struct Undo
    {
        QList<std::pair<QString, std::optional<DownloadRecordState>>> entrusts;
        QStringList deals;
        QList<std::pair<QString, std::optional<DownloadRecordState>>> algos;
    };

    DownloadFileState() = default;
    static DownloadFileState *GetInstance();

    // Reads the files of `day` in `dir` for the accounts. When the directory or the day differs from the last
    // load, the remembered states are cleared first: a new day's journal starts empty. Always 1.
    int init(const QString &dir, const QStringList &fundAccounts, const QDate &day = QDate::currentDate());
    // True when the last load was of this directory and day.
    bool isLoaded(const QString &dir, const QDate &day) const;

    // The fund account is the account the lines are written for; it is also the key's account, as in the files.
    int filterEntrusts(const QString &fundAccount, const QList<TSEntrustEntityField> &in,
        QList<TSEntrustEntityField> &passed, Undo *undo = nullptr);
    bool checkEntrust(const QString &fundAccount, const TSEntrustEntityField &order, Undo *undo = nullptr);
    int filterDeals(const QString &fundAccount, const QList<TSExecutionEntityField> &in,
        QList<TSExecutionEntityField> &passed, Undo *undo = nullptr);
    bool checkDeal(const QString &fundAccount, const TSExecutionEntityField &deal, Undo *undo = nullptr);
    int filterAlgoStatuses(
        const QList<TSAlgoTaskEntityField> &in, QList<TSAlgoTaskEntityField> &passed, Undo *undo = nullptr);
    // Forgets what a filter call recorded: its lines never reached the file.
    void rollback(const Undo &undo);

    bool readEntrustFile(const QString &path, int accountType);
    bool readDealFile(const QString &path, int accountType);
    bool readAlgoStatusFile(const QString &path);

    static int compareEntrustStatus(const DownloadRecordState &stored, const DownloadRecordState &candidate);
    static int compareAlgoStatus(const DownloadRecordState &stored, const DownloadRecordState &candidate);

    std::optional<DownloadRecordState> entrustState(const QString &fundAccount, const QString &entrustNo) const;
    std::optional<DownloadRecordState> algoState(const QString &fundAccount, const QString &taskNo) const;
    bool hasDeal(const QString &fundAccount, const QString &dealNo) const;

private:
    void clear();

    mutable QMutex m_loadLock;
    QString m_dir;
    QDate m_day;
    bool m_loaded = false;

    mutable QMutex m_entrustLock;
    QHash<QString, DownloadRecordState> m_entrusts;
    mutable QMutex m_dealLock;
    QSet<QString> m_deals;
    mutable QMutex m_algoLock;
    QHash<QString, DownloadRecordState> m_algos;
};

} // namespace filebasket
