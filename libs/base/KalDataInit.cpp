#include "KalDataInit.h"

#include <QThread>
#include <QTimer>

#include <atomic>

namespace {
std::atomic<KalDataInit *> g_instance { nullptr };
}

KalDataInit *KalDataInit::GetInstance()
{
    static KalDataInit *instance = [] {
        auto *worker = new KalDataInit();
        worker->workerThread = new QThread();
        worker->moveToThread(worker->workerThread);
        QObject::connect(worker, &KalDataInit::fundAccountLogined, worker, &KalDataInit::kalFundAccountInit);
        worker->workerThread->start(QThread::InheritPriority);
        g_instance.store(worker);
        return worker;
    }();
    return instance;
}

void KalDataInit::shutdownInstance()
{
    KalDataInit *worker = g_instance.load();
    if (!worker || !worker->workerThread)
        return;
    worker->workerThread->quit();
    worker->workerThread->wait();
}

KalDataInit::KalDataInit() = default;
KalDataInit::~KalDataInit() = default;

void KalDataInit::setFundAccounts(QStringList accounts)
{
    fundAccounts.append(accounts);
}

void KalDataInit::startDataInit() { }

void KalDataInit::reInitFundAccount(QString fundAccount)
{
    initedAccounts[fundAccount] = false;
    kalFundAccountInit(fundAccount);
}

QString KalDataInit::entrustQuerySeqId(QString key)
{
    QWriteLocker lock(&mapLock);
    return entrustQuerySeqIds[key];
}

QString KalDataInit::executionQuerySeqId(QString key)
{
    QWriteLocker lock(&mapLock);
    return executionQuerySeqIds[key];
}

void KalDataInit::setEntrustPosition(QString key, QString position)
{
    QWriteLocker lock(&mapLock);
    entrustPositions[key] = position;
}

void KalDataInit::setExecutionPosition(QString key, QString position)
{
    QWriteLocker lock(&mapLock);
    executionPositions[key] = position;
}

void KalDataInit::kalFundAccountInit(const QString &) { }

void KalDataInit::CheckLostMsg() { }
