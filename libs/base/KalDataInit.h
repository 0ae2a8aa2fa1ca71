#pragma once

#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <memory>

class QThread;
class QTimer;

// The post-login worker: sends each fund account's initial queries once its fund-account login succeeded and
// re-queries orders and executions every 60000 ms from the last paging position. Lives in a thread of its own.
class KalDataInit : public QObject
{
    Q_OBJECT

public:
    static KalDataInit *GetInstance();
    // Stops the worker's thread when the instance exists; the object itself stays.
    static void shutdownInstance();

    void setFundAccounts(QStringList accounts);
    void startDataInit();
    void reInitFundAccount(QString fundAccount);

    // Paging positions of the order and execution re-queries, by position key (fund account, or fund account,
    // "_" and market for partition type 2).
    QString entrustQuerySeqId(QString key);
    QString executionQuerySeqId(QString key);
    void setEntrustPosition(QString key, QString position);
    void setExecutionPosition(QString key, QString position);

signals:
    void fundAccountLogined(QString fundAccount);

public slots:
    void kalFundAccountInit(const QString &fundAccount);
    void CheckLostMsg();

private:
    KalDataInit();
    ~KalDataInit() override;

    QStringList fundAccounts;
    bool strategyTypeQueried = false;
    bool creditSubjectsQueried = false;
    QMap<QString, bool> initedAccounts;
    QMap<QString, QString> entrustPositions;
    QMap<QString, QString> executionPositions;
    QMap<QString, std::shared_ptr<QReadWriteLock>> entrustPositionLocks;
    QMap<QString, std::shared_ptr<QReadWriteLock>> executionPositionLocks;
    QMap<QString, QString> entrustQuerySeqIds;
    QMap<QString, QString> executionQuerySeqIds;
    QTimer *lostMsgTimer = nullptr;
    int checkRound = 0;
    bool strategyConfigQueried = false;
    QThread *workerThread = nullptr;
    QReadWriteLock mapLock; // guards the maps above against the dispatcher thread
};
