#pragma once

#include "VexCommonGlobal.h"

#include <DetailViewSupport.h>

#include <QWidget>

class AbstractFilter;
class AbstractFilterBar;
class DealDetailModel;
class HVCommonDelegate;
class HVHorizontalHeaderView;
class VexLoadingWidget;

// The execution page of one account kind (0 older family, 1 ordinary, 2 credit, 3 both): a filter bar and the
// export button over the execution table, one row per execution or summed per account, side and security.
class VEXCOMMON_EXPORT DealDetailWidget : public QWidget
{
    Q_OBJECT

public:
    DealDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent = nullptr);
    DealDetailWidget(
        const QString &name, int api, QWidget *parent = nullptr, bool showSummary = false, bool securityTool = false);
    DealDetailWidget(const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent = nullptr);
    DealDetailWidget(const QString &name, AbstractFilter *filter, QWidget *parent = nullptr, bool showSummary = false,
        bool securityTool = false);
    ~DealDetailWidget() override;

    bool setColumnVisible(int column, bool visible);

signals:
    void toastShown(QString title, QString content);

protected:
    void resizeEvent(QResizeEvent *event) override;
    virtual QString chooseExportFile(const QString &defaultPath);

private slots:
    void slotFilterConditionsChanged();
    void slotBeginLoad();
    void slotEndLoad();
    void slotHeaderSectionClicked(int column);
    void slotBtnRecordClicked();
    void slotSummaryCheckBoxClicked();
    void slotRecordResult(bool success, int count);

private:
    friend class tst_DealView;

    void construct(AbstractFilter *filter, bool ownsFilter, AbstractFilterBar *bar, bool showSummary, bool tool);
    void init(const QString &name);

    DetailView::DetailForm form;
    int api = 0;
    AbstractFilter *filter = nullptr;
    bool ownsFilter = false;
    DealDetailModel *model = nullptr;
    HVHorizontalHeaderView *header = nullptr;
    HVCommonDelegate *delegate = nullptr;
    VexLoadingWidget *loadingOverlay = nullptr;
    AbstractFilterBar *bar = nullptr;
    QString moduleName;
};
