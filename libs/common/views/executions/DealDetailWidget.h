#pragma once

#include "VexCommonGlobal.h"

#include <DetailPage.h>

class AbstractFilter;
class AbstractFilterBar;
class DealDetailModel;

// The execution page of one account kind (0 older family, 1 ordinary, 2 credit, 3 both): a filter bar and the
// export button over the execution table, one row per execution or summed per account, side and security.
class VEXCOMMON_EXPORT DealDetailWidget : public DetailPage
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

protected:
    bool isSortableColumn(int column) override;
    QString exportDefaultPath() const override;
    void startExport(const QString &fileName) override;

private slots:
    void slotFilterConditionsChanged();
    void slotBeginLoad();
    void slotSummaryCheckBoxClicked();

private:
    friend class tst_DealView;

    void construct(AbstractFilter *filter, bool ownsFilter, AbstractFilterBar *bar, bool showSummary, bool tool);
    void init(const QString &name);

    int api = 0;
    AbstractFilter *filter = nullptr;
    bool ownsFilter = false;
    DealDetailModel *model = nullptr;
    AbstractFilterBar *bar = nullptr;
};
