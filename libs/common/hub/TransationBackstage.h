#pragma once

#include "VexCommonGlobal.h"

#include <TradeRecords.h>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class SecurityTools;
class TransationControllor;

// The process-wide hub of the trading views. It owns the views' bus endpoint with its ten update workers, the
// change and result signals the views connect to, the waits that turn an order or algo reply into a toast on
// the page that sent the request, the permitted functions of the login user, a per-account store of algo task
// run infos and the security look-up.
//
// Lives in the thread that first calls GetInstance() (the GUI thread). The change signals are emitted on the
// worker threads, the result signals on the bus dispatcher threads.
class VEXCOMMON_EXPORT TransationBackstage : public QObject
{
    Q_OBJECT

public:
    static TransationBackstage *GetInstance();

    // Creates and starts the endpoint and its workers on the first call; later calls return at once.
    void startTransationThreads();
    // Leaves the bus, stops the workers and the look-up thread. Runs on the application's aboutToQuit and from
    // the destructor; afterwards startTransationThreads() does nothing.
    void shutdown();
    SecurityTools *securityTools();
    // The endpoint, null before startTransationThreads().
    TransationControllor *controllor() const;

    // Waits for the reply carrying `orderNo`, whose result then shows as a toast on `widget`. Registered before
    // the request goes to the business logic, so that an answer given at once finds its wait.
    void registerWaitEntrust(const QString &orderNo, const QString &moduleName, QWidget *widget);
    void registerWaitAlgoTask(
        const QString &orderNo, const QString &operationName, const QString &moduleName, QWidget *widget);
    // The "sent" toast of a registered wait: for a request the session took, never for one it refused on the spot
    // (whose refusal then shows alone).
    void announceHandedOver(const QString &orderNo);
    // Runs `send` (a send of the business logic for the registered `orderNo`) and announces the request when the
    // session handed it over; returns whether it did.
    bool sendAwaited(const QString &orderNo, const std::function<void()> &send);
    // An algo task operation (启动, 停止, 暂停 by its operate type) under a wait on its client order number, told as
    // sent when handed over; its answer, a refusal on the spot included, shows on `widget`.
    bool sendAlgoOperation(const TSAlgoOperateFiled &request, const QString &moduleName, QWidget *widget);
    bool hasMenuRight(const QString &menuText);
    // Keys "fundAccount.entrustNo"; sums executed amount and quantity of the orders the store holds. False when
    // one of them was rejected for lack of funds or shares.
    bool getEntrustProgressByKeys(const QStringList &keys, double &amount, int &quantity);
    // The figures of one order: its amount and quantity added to the arguments; false when it was rejected for
    // lack of funds or shares.
    static bool entrustProgress(const TSEntrustEntityField &order, double &amount, int &quantity);

    void addAlgoTaskRunInfo(const QString &fundAccount, const QString &taskNo, const TSAlgoTaskEntityField &info);
    void addAlgoTaskRunInfos(
        const QString &fundAccount, const QString &taskNo, const QList<TSAlgoTaskEntityField> &infos);
    int getAlgoTaskRunInfoGroupCountByAccount(const QString &fundAccount);
    int getAlgoTaskRunInfoGroupDataByAccount(
        const QString &fundAccount, unsigned int index, QMap<QString, QList<TSAlgoTaskEntityField>> &out);
    int getAlgoTaskRunInfosById(const QString &fundAccount, const QString &taskNo, QList<TSAlgoTaskEntityField> &out);
    int getLastAlgoTaskRunInfoById(const QString &fundAccount, const QString &taskNo, TSAlgoTaskEntityField &out);

signals:
    // Every toast of a wait (sent, result), by the order number it is shown under; for the pages' tests.
    void toastShown(QString orderNo, QString title, QString content);
    void positionSourceDataChanged();
    void entrustSourceDataChanged();
    void dealSourceDataChanged();
    void omsPositionSourceDataChanged();
    void omsEntrustSourceDataChanged();
    void omsDealSourceDataChanged();
    void creditPositionSourceDataChanged();
    void creditEntrustSourceDataChanged();
    void creditDealSourceDataChanged();
    void algoTaskSourceDataChanged();
    void entrustUpdated(QString entrustId, double amount, int quantity, bool bIsAdequate);
    void repealResult(QVariantMap data);
    void omsRepealResult(QVariantMap data);
    void creditRepealResult(QVariantMap data);
    void algoTaskOptionResult(QVariantMap data);
    void quoteUpdated(QVariantMap data);
    void entrustFeeUpdated(QVariantMap data);
    void entrustResult(QVariantMap data);
    void algoTaskResult(QVariantMap data);
    void algoTaskRunInfoUpdated(QVariantMap data);
    void sigAlgoStrategyTypeFinished();

private slots:
    void slotEntrustResult(QVariantMap data);
    void slotAlgoTaskResult(QVariantMap data);

private:
    struct WaitTarget
    {
        QString moduleName;
        // A page may close before its reply; the toast then shows without an owner.
        QPointer<QWidget> widget;
    };
    void toast(const QString &orderNo, const WaitTarget &target, const QString &title, const QString &content);
    struct DataGroup;
    struct AccountGroupStore;

    TransationBackstage();
    ~TransationBackstage() override;

    AccountGroupStore *runInfoStore(const QString &fundAccount);
    template <typename Update>
    void writeRunInfo(
        const QString &fundAccount, const QString &taskNo, const QList<TSAlgoTaskEntityField> &fresh, Update update);
    bool findRunInfos(const QString &fundAccount, const QString &taskNo, QList<TSAlgoTaskEntityField> &out);

    SecurityTools *securityService = nullptr;
    TransationControllor *endpoint = nullptr;
    QMap<QString, WaitTarget> entrustWaits;
    QMap<QString, WaitTarget> algoTaskWaits;
    QMap<QString, QString> algoTaskOperationNames;
    QReadWriteLock runInfoLock;
    QMap<QString, AccountGroupStore *> runInfoStores;
    bool threadsStarted = false;
    bool shutDown = false;
    bool menuRightsLoaded = false;
    QMap<QString, int> menuRights;

    static TransationBackstage *m_pInstance;
    static QMutex m_mutex;

    class Garbo
    {
    public:
        ~Garbo();
    };
};
