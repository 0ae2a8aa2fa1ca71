#pragma once

#include "VexCommonGlobal.h"

#include <DetailViewSupport.h>

#include <QMap>
#include <QModelIndex>
#include <QVariantMap>
#include <QWidget>

class AbstractFilter;
class AbstractFilterBar;
class EntrustDetailModel;
class HVCommonDelegate;
class HVHorizontalHeaderView;
class QPushButton;
class QTimer;
class VexLoadingWidget;

// The order page of one account kind (1 ordinary, 2 credit, 3 both): a filter bar with the cancel, refresh and
// export buttons over the order table. Rows are picked by check box and cancelled in a batch, or one order is
// cancelled by a double click after confirmation; refresh asks the gateway for the orders again (at most once a
// second); export writes the rows as shown to a CSV file. Results are shown as toasts under the page's name.
class VEXCOMMON_EXPORT EntrustDetailWidget : public QWidget
{
    Q_OBJECT

public:
    EntrustDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent = nullptr);
    EntrustDetailWidget(const QString &name, int api, QWidget *parent = nullptr, bool allEtfCodes = false);
    EntrustDetailWidget(const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent = nullptr);
    EntrustDetailWidget(
        const QString &name, AbstractFilter *filter, QWidget *parent = nullptr, bool allEtfCodes = false);
    ~EntrustDetailWidget() override;

    bool setColumnVisible(int column, bool visible);

signals:
    void entrustUpdated();
    // Every toast the page raises, as it is raised.
    void toastShown(QString title, QString content);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The confirmation of a single cancel; true to cancel.
    virtual bool confirmCancel();
    // The file chosen in the save dialog; empty when the dialog was cancelled.
    virtual QString chooseExportFile(const QString &defaultPath);

private slots:
    void slotHeaderGlobalCheckstateChanged(int state);
    void slotFilterConditionsChanged();
    void slotBtnRepealClicked();
    void slotBeginLoad();
    void slotEndLoad();
    void slotIsHasCheckedItem(bool hasChecked);
    void slotRepealResult(int count);
    void slotHeaderSectionClicked(int column);
    void slotBtnRecordClicked();
    void slotRecordResult(bool success, int count);
    void slotRepealProgressChanged(QString batchId, QString clientSeqId, QString fundAccount, QString entrustId);
    void slotRepealResponsed(QVariantMap data);
    void slotOnTableViewItemClick(QModelIndex index);
    void slotQueryCounterEntrustUsable();
    void slotRefreshBtnClicked();

private:
    friend class tst_EntrustView;

    void construct(AbstractFilter *filter, bool ownsFilter, AbstractFilterBar *bar, bool allEtfCodes);
    void init(const QString &name);
    void toast(const QString &title, const QString &content, const QString &msgId = QString());

    DetailView::DetailForm form;
    int api = 0;
    AbstractFilter *filter = nullptr;
    bool ownsFilter = false;
    EntrustDetailModel *model = nullptr;
    HVHorizontalHeaderView *header = nullptr;
    HVCommonDelegate *delegate = nullptr;
    VexLoadingWidget *loadingOverlay = nullptr;
    AbstractFilterBar *bar = nullptr;
    QString moduleName;
    QMap<QString, QString> batchTexts;
    QMap<QString, QString> requestTexts;
    QMap<QString, QString> requestBatches;
    bool refreshAllowed = true;
    QTimer *refreshTimer = nullptr;
    QPushButton *btnRepeal = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnRecord = nullptr;
};
