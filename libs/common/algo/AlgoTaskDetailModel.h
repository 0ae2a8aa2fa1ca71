#pragma once

#include <DetailViewSupport.h>

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantMap>

#include <TradeRecords.h>

#include <memory>

class AbstractFilter;

// Worker of one algo task model: builds the row keys (reading every account's tasks page by page through the
// filter) on the paced queue of the detail views.
class AlgoTaskDetailModelThread : public DetailView::DetailModelWorker
{
    Q_OBJECT

public:
    explicit AlgoTaskDetailModelThread(AbstractFilter *filter);
    // Stops the loop and waits for the running task to end.
    ~AlgoTaskDetailModelThread() override;

signals:
    void updateModel(QStringList keys);
    void recordResult(bool success, int count);

protected:
    void runTask(int type, const QVariantMap &params) override;

private:
    void reload();

    int sortByTime = 1;
    QStringList keys;
};

// Rows of the algo task view: one text key per visible task; each cell reads its record from the store when it
// is asked for. The hub reports changed tasks, the filter decides which become rows.
class AlgoTaskDetailModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    AlgoTaskDetailModel(AbstractFilter *filter, QObject *parent = nullptr);
    ~AlgoTaskDetailModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void setFilterConditions(QVariantMap conditions);
    bool isSortableColumn(int column);
    AlgoTaskDetailModelThread *workerThread() const;

signals:
    void beginLoad();
    void endLoad();
    void runnableTask(QVariantMap data);
    void recordResult(bool success, int count);

public slots:
    void slotUpdateData(int type);
    void slotSourceDataChanged();
    void slotUpdateModel(QStringList newKeys);
    void slotUpdateModelBegin();
    void slotUpdateModelItem(QString key);
    void slotUpdateModelEnd();
    void slotAlgoTaskRunInfoUpdated();

private:
    bool validApi() const;

    QStringList keys;
    int reversed = 1;
    AlgoTaskDetailModelThread *worker = nullptr;
    int api = 0;
    int sortColumn = 3;
    mutable bool rereadPending = false;
    // The record last read, shared by the cells of one row.
    mutable TSAlgoTaskEntityField m_record {};
    mutable bool m_recordValid = false;
    // The hub reaches the model on its own thread through this link, which the destructor closes first.
    std::unique_ptr<DetailView::HubLink> m_hub;
};
