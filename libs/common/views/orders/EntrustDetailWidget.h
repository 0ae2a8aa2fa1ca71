#pragma once

#include "VexCommonGlobal.h"

#include <DetailPage.h>

#include <QMap>
#include <QModelIndex>
#include <QVariantMap>

class AbstractFilter;
class AbstractFilterBar;
class EntrustDetailModel;
class QPushButton;
class QTimer;

// The order page of one account kind (1 ordinary, 2 credit, 3 both): a filter bar with the cancel, refresh and
// export buttons over the order table. Rows are picked by check box and cancelled in a batch, or one order is
// cancelled by a double click after confirmation; refresh asks the gateway for the orders again (at most once a
// second); export writes the rows as shown to a CSV file. Results are shown as toasts under the page's name.
class VEXCOMMON_EXPORT EntrustDetailWidget : public DetailPage
{
    Q_OBJECT

public:
    EntrustDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent = nullptr);
    EntrustDetailWidget(const QString &name, int api, QWidget *parent = nullptr, bool allEtfCodes = false);
    EntrustDetailWidget(const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent = nullptr);
    EntrustDetailWidget(
        const QString &name, AbstractFilter *filter, QWidget *parent = nullptr, bool allEtfCodes = false);
    ~EntrustDetailWidget() override;

signals:
    void entrustUpdated();

protected:
    // The confirmation of a single cancel; true to cancel.
    virtual bool confirmCancel();
    bool isSortableColumn(int column) override;
    QString exportDefaultPath() const override;
    void startExport(const QString &fileName) override;

private slots:
    void slotHeaderGlobalCheckstateChanged(int state);
    void slotFilterConditionsChanged();
    void slotBtnRepealClicked();
    void slotBeginLoad();
    void slotLoaded();
    void slotIsHasCheckedItem(bool hasChecked);
    void slotRepealResult(int count);
    void slotRepealProgressChanged(QString batchId, QString clientSeqId, QString fundAccount, QString entrustId);
    void slotRepealHandedOver(QString batchId, QString clientSeqId);
    void slotRepealResponsed(QVariantMap data);
    void slotOnTableViewItemClick(QModelIndex index);
    void slotQueryCounterEntrustUsable();
    void slotRefreshBtnClicked();

private:
    friend class tst_EntrustView;

    void construct(AbstractFilter *filter, bool ownsFilter, AbstractFilterBar *bar, bool allEtfCodes);
    void init(const QString &name);

    int api = 0;
    AbstractFilter *filter = nullptr;
    bool ownsFilter = false;
    EntrustDetailModel *model = nullptr;
    AbstractFilterBar *bar = nullptr;
    QMap<QString, QString> batchTexts;
    QMap<QString, QString> requestTexts;
    QMap<QString, QString> requestBatches;
    bool refreshAllowed = true;
    QTimer *refreshTimer = nullptr;
    QPushButton *btnRepeal = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnRecord = nullptr;
};
