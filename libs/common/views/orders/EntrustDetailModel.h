#pragma once

#include "VexCommonGlobal.h"

#include <DetailViewSupport.h>
#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// Worker of the order model: rebuilds the row keys with their check states from the store through the filter,
// applies picks, sends the cancels of picked or clicked orders and writes the CSV export, one task at a time.
// Its lists are touched only on its own thread; the model receives copies through queued signals.
class VEXCOMMON_EXPORT EntrustModelThread : public DetailView::DetailModelWorker
{
    Q_OBJECT

public:
    enum TaskType { CheckKey = 4, CheckAll = 5, Repeal = 6, Export = 7 };

    explicit EntrustModelThread(AbstractFilter *filter);
    ~EntrustModelThread() override;

signals:
    void updateModel(QStringList keys, QVariant checkState, bool hasChecked);
    void globalCheckstateChanged(int state);
    void repealReqResult(int count, QStringList keys, QVariant checkState, bool hasChecked);
    void recordResult(bool success, int count);
    // One cancel request about to be sent: the batch it belongs to, its client order number, the account and the
    // order. Told before the send, so that a refusal the session posts inside the send finds its request.
    void repealProgressChanged(QString batchId, QString clientSeqId, QString fundAccount, QString entrustId);
    // That request went out to the gateway; one refused on the spot is not told.
    void repealHandedOver(QString batchId, QString clientSeqId);

protected:
    void runTask(int type, const QVariantMap &params) override;

private:
    void reload();
    void applyCheckstateByKey(const QString &key, int state);
    void applyGlobalCheckstate(int state);
    void repealChecked(const QVariantMap &params);
    void exportRecords(const QString &fileName, int sortMode);
    void recount();
    int computeGlobalState() const;

    // One accepted order of a reload's walk, in walk order: what its key is made of, and whether it is finished.
    struct Walked
    {
        int account = 0; // index into the walk's accounts
        qint32 insertTime = 0;
        bool finished = false;
        int numberAt = 0; // its entrustNo's bytes in the walk's number buffer
        int numberSize = 0;
    };
    struct Walk
    {
        int sortKind = 0;
        QStringList accounts; // spot accounts, then credit ones, as walked
        QStringList products; // with sortKind 2: the product name of each account
        std::vector<Walked> orders;
        std::vector<char> numbers;
        std::vector<int> keyAt; // for each walked order, the index of its key in `keys`
        bool sameKeysAs(const Walk &other) const;
    };
    void rebuildKeys(Walk &walk, const QMap<QString, int> &previous);
    void refreshStates(const Walk &walk);

    int api;
    int sortKind = 1;
    int globalCheckState = 0;
    int checkCount = 0;
    QStringList keys;
    QMap<QString, int> checkStates;
    Walk lastWalk; // what `keys` were made of
};

// Rows of the order view: one key per order ("t:<time>|account|account|entrustNo", or the product name in
// front), a check state per key, and cells read by key from the store through the order data set.
class VEXCOMMON_EXPORT EntrustDetailModel : public DetailView::DetailTableModel
{
    Q_OBJECT

public:
    EntrustDetailModel(AbstractFilter *filter, QObject *parent = nullptr);
    // Shuts the hub out and stops the worker before anything else goes.
    ~EntrustDetailModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    bool isSortableColumn(int column);
    void setGlobalCheckstate(int state);
    void repealSelectedEntrusts();
    void repealClickedEntrusts(int row);
    void record(const QString &fileName);
    EntrustModelThread *workerThread() const;

    // One order of the view's kind from the store; kind 3 reads ordinary accounts with the spot functions and
    // every other account with the credit ones. `spotAccounts` may carry the spot list the caller already has.
    static bool readOrder(
        int api, const QStringList &keyParts, TSEntrustEntityField &out, const QStringList *spotAccounts = nullptr);

signals:
    void globalCheckstateChanged(int state);
    void isHasCheckedItem(bool hasChecked);
    void repealResult(int count);
    void repealProgressChanged(QString batchId, QString clientSeqId, QString fundAccount, QString entrustId);
    void repealHandedOver(QString batchId, QString clientSeqId);

public slots:
    void slotUpdateModel(QStringList keys, QVariant checkState, bool hasChecked);
    void slotRepealResult(int count, QStringList keys, QVariant checkState, bool hasChecked);
    void slotEntrustFeeUpdated(QVariantMap payload);

private:
    void setCheckstateByKey(const QString &key, int state);
    int keyIndex(int row) const;
    bool validApi() const;

    QStringList keys;
    QMap<QString, int> checkStates;
    int sortMode = 1;
    EntrustModelThread *worker = nullptr;
    int api = 0;
    int sortColumn = 12;
    mutable bool recordStale = false;
    // The record last read and its key: the many cell requests of one row cost one store read.
    mutable TSEntrustEntityField m_record {};
    mutable QString m_recordKey;
    std::unique_ptr<DetailView::HubLink> m_hub;
};
