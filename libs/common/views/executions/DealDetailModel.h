#pragma once

#include "VexCommonGlobal.h"

#include <DealDetailDataSet.h>
#include <DetailViewSupport.h>
#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QMap>
#include <QMetaType>
#include <QStringList>

#include <atomic>
#include <memory>

using DealSummaryMap = QMap<QString, TSExecutionEntityField>;
Q_DECLARE_METATYPE(DealSummaryMap)

// Worker of the execution model: rebuilds the single-execution keys and the summary groups (per account, side
// and security, with summed quantity and quantity-weighted price) and writes the CSV export.
class VEXCOMMON_EXPORT DealModelThread : public DetailView::DetailModelWorker
{
    Q_OBJECT

public:
    enum TaskType { Export = 4 };

    explicit DealModelThread(AbstractFilter *filter);
    ~DealModelThread() override;

    // Sums a group: quantity summed, price weighted by quantity (0 when the quantities sum to 0), the other
    // fields those of the last execution.
    static TSExecutionEntityField summarize(const QList<TSExecutionEntityField> &deals, qint32 *latestTime = nullptr);

public slots:
    void slotDisplayTypeChanged(int type);

signals:
    void updateModel(QStringList keys);
    void updateModel(QVariant summary);
    void recordResult(bool success, int count);

protected:
    void runTask(int type, const QVariantMap &params) override;

private:
    void reload();
    void buildSummary();
    void exportRecords(const QString &fileName, int sortMode);
    bool readDeal(const QStringList &parts, TSExecutionEntityField &out, const QStringList &spot) const;

    int api;
    int sortByTime = 1;
    QStringList keys;
    QMap<QString, QStringList> groups;
    std::atomic<int> displayType { 0 };
    DealSummaryMap summary;
};

// Rows of the execution view: one key per execution ("t:<time>|account|account|dealNo"), or summary rows per
// account, side and security; cells are read by key from the store through the execution data set.
class VEXCOMMON_EXPORT DealDetailModel : public DetailView::DetailTableModel
{
    Q_OBJECT

public:
    DealDetailModel(AbstractFilter *filter, QObject *parent = nullptr);
    ~DealDetailModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    bool isSortableColumn(int column);
    void changeDisplayType();
    int displayType() const;
    void record(QString fileName);
    DealModelThread *workerThread() const;

    // One execution of the kind from the store (kind 3: spot functions for ordinary accounts, credit otherwise).
    static bool readDeal(int api, const QStringList &parts, TSExecutionEntityField &out, const QStringList *spot);

signals:
    void displayTypeChanged(int type);

public slots:
    void slotUpdateModel(QStringList keys);
    void slotUpdateModel(QVariant summary);
    void slotUpdateModelBegin();
    void slotUpdateModelItem(QString key);
    void slotUpdateModelEnd();

private:
    QVariant normalData(const QModelIndex &index, int role) const;
    QVariant sumData(const QModelIndex &index, int role) const;
    int keyIndex(int row, int size) const;
    bool validApi() const;

    QStringList keys;
    DealSummaryMap orgSummary;
    DealSummaryMap summary;
    QStringList summaryKeys;
    int sortMode = 1;
    DealModelThread *worker = nullptr;
    int api = 0;
    int sortColumn = 10;
    mutable bool recordStale = false;
    int m_displayType = 0;
    mutable TSExecutionEntityField m_record {};
    mutable QString m_recordKey;
    mutable DealDetailDataSet::Scheme m_recordScheme = DealDetailDataSet::Kal;
    std::unique_ptr<DetailView::HubLink> m_hub;
};
