#pragma once

#include "VexCommonGlobal.h"

#include <DetailViewSupport.h>
#include <PositionDetailDataSet.h>
#include <TradeRecords.h>

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>

class QTimer;

// Worker of the position model: rebuilds the row keys ("account|account|account|code.market") and writes the
// CSV export. Its first task starts no earlier than half a second after it started.
class VEXCOMMON_EXPORT PositionModelThread : public DetailView::DetailModelWorker
{
    Q_OBJECT

public:
    enum TaskType { Export = 4 };

    explicit PositionModelThread(AbstractFilter *filter);
    ~PositionModelThread() override;

signals:
    void updateModel(QStringList keys);
    void recordResult(bool success, int count);

protected:
    void runTask(int type, const QVariantMap &params) override;

private:
    void reload();
    void exportRecords(const QString &fileName, int sortMode);

    int api;
    QStringList keys;
};

// Rows of the position view, ordered by fund account then security; the value columns are repainted every
// 100 ms so that they follow the quotes without a reload.
class VEXCOMMON_EXPORT PositionDetailModel : public DetailView::DetailTableModel
{
    Q_OBJECT

public:
    PositionDetailModel(AbstractFilter *filter, QObject *parent = nullptr);
    ~PositionDetailModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    bool isSortableColumn(int column);
    void record(const QString &fileName);
    PositionModelThread *workerThread() const;

    static bool readPosition(int api, const QStringList &parts, TSShareEntityField &out);
    static PositionDetailDataSet::Scheme schemeOfKind(int api);

public slots:
    void slotUpdateModel(QStringList keys);
    void slotQuoteUpdated();
    void slotUpdateModelBegin();
    void slotUpdateModelItem(QString key);
    void slotUpdateModelEnd();

private:
    bool validApi() const;

    QStringList keys;
    int sortMode = 0;
    PositionModelThread *worker = nullptr;
    int api = 0;
    int sortColumn = 1;
    QTimer *quoteTimer = nullptr;
    mutable bool recordStale = false;
    mutable TSShareEntityField m_record {};
    mutable QString m_recordKey;
    std::unique_ptr<DetailView::HubLink> m_hub;
};
