#pragma once

#include "DetailModel.h"

namespace legacy {

// The order model's own part, shared by both namespaces: one check box per cancellable order (-1 not
// cancellable, 0 unchecked, 2 checked, kept per order key "fundAccount.entrustNo"), the header's check box, and
// the repeal of the ticked orders. Tasks: 1 reload, 2 filter, 3 sort, 4 set every check box, 5 recompute the
// header's state, 6 repeal, 8 export.
//
// The worker keeps the newest check states under taskMutex; a tick set on the GUI thread goes there at once
// (and into a log of ticks that a running reload lays over its result), so no tick is lost to a reload that
// was under way.
class VEXREUSE_EXPORT EntrustModelBase : public DetailModel
{
    Q_OBJECT

public:
    ~EntrustModelBase() override;

    // Column 0 with Qt::UserRole stores one order's check state (false for an order at -1, which stays); any
    // other cell accepts and changes nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Cancels the ticked orders among the listed ones: repealSkipped (when some were left out), then
    // repealCount with the number of cancels that went out. Nothing is sent, nor signalled, when none is ticked.
    void repealSelectEntrusts();

    // The check states the views show (GUI thread).
    QMap<QString, int> checkStates() const { return checkStateMap; }

    // The header merge of a reload: the listed keys (0 or -1) over the states so far, with header state G.
    static void mergeCheckStates(QMap<QString, int> &states, const QMap<QString, int> &listed, int globalState);
    // The header's state over every entry: 0, 1 (some ticked) or 2 (every cancellable order ticked).
    static int headerState(const QMap<QString, int> &states);

signals:
    void stateChagned(int state);
    void entrustUpdated();
    // The number of ticked orders whose cancel went out.
    void repealCount(int count);
    // The number of ticked orders left out of a repeal: no stock account, no longer cancellable when the repeal
    // ran, or refused by the business logic.
    void repealSkipped(int count);

public slots:
    void slotCheckStateChagned(int state);
    void slotSourceDataChanged() override;
    void slotUpdateModelData(QVariant variant1, QVariant variant2);

protected:
    enum EntrustTask { CheckAllTask = 4, HeaderStateTask = 5, RepealTask = 6, ExportTask = 8 };

    struct RepealOutcome
    {
        int kept = 0; // ticked and listed
        int sent = 0;
    };

    EntrustModelBase(const Layout &layout, QObject *parent);

    // ---- What each namespace provides ----------------------------------------------------------------------
    virtual void reloadEntrusts(QVector<int> &rows, QMap<QString, int> &keys, int sortColumn, RowChanges &changes) = 0;
    // The order key of the record at the source index; empty when it cannot be read.
    virtual QString keyAt(int sourceIndex) const = 0;
    // Worker thread: sends the cancels of the ticked orders among the rows, in row order.
    virtual RepealOutcome repealOrders(const QVector<int> &rows, const QMap<QString, int> &states) = 0;

    void reloadRows(QVector<int> &rows, int sortColumn, RowChanges &changes) override;
    void runTask(const ModelTask &task) override;
    void reload(bool refresh) override;
    QVariant extraState() override;
    void applyUpdate(const QVariant &rows, const QVariant &extra, const RowChanges *inPlace) override;

    void updateGlobalCheckState();
    int checkStateOf(const QString &key) const { return checkStateMap.value(key, 0); }

    QMap<QString, int> checkStateMap; // what the views show; GUI thread only

private:
    void commitChecks(const QVector<int> *rows, QMap<QString, int> &states, const RowChanges *inPlace = nullptr);
    void checkAll(int state);
    void recomputeHeader();
    void repeal();

    QMap<QString, int> latestChecks; // under taskMutex
    QMap<QString, int> tickLog; // under taskMutex: ticks since the worker last copied latestChecks
    int globalCheckState = 0; // worker thread
};

} // namespace legacy
