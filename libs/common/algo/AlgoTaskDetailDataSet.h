#pragma once

#include <TradeRecords.h>

#include <QMutex>
#include <QStringList>
#include <QVariant>

// Column catalogue of the algo task table: the nineteen headers, the sortable columns (3 and 5) and the value of
// any cell of a stored algo task for any role. The user roles of column 1 carry the state, fund account and
// task number behind the row buttons, that of column 13 the numbers behind the progress bar.
class AlgoTaskDetailDataSet
{
public:
    enum Column {
        ColIndex = 0,
        ColOperate = 1,
        ColBatchNo = 2,
        ColTaskNo = 3,
        ColStrategy = 4,
        ColFundAccount = 5,
        ColAccountKind = 6,
        ColSecurityCode = 7,
        ColSecurityName = 8,
        ColMarket = 9,
        ColSide = 10,
        ColEntrustQty = 11,
        ColCumQty = 12,
        ColProgress = 13,
        ColAmount = 14,
        ColStatus = 15,
        ColTimes = 16,
        ColParams = 17,
        ColRemark = 18
    };
    enum Role { StateRole = Qt::UserRole, FundAccountRole = Qt::UserRole + 1, TaskNoRole = Qt::UserRole + 2 };

    static AlgoTaskDetailDataSet *Instance();

    AlgoTaskDetailDataSet(const AlgoTaskDetailDataSet &other);
    AlgoTaskDetailDataSet &operator=(const AlgoTaskDetailDataSet &other);

    int columnCount() const;
    QString headerAt(int column) const;
    QStringList headers();
    bool isSortableColumn(int column);
    // Column widths of the algo task view.
    static int columnWidth(int column);

    static QVariant data(const TSAlgoTaskEntityField &record, int column, int role);

private:
    AlgoTaskDetailDataSet();

    QStringList m_headers;
};
