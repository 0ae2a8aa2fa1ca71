/*
 * Two fixed descriptions let one base view serve as either the execution list or the position
 * list. Each call returns a fresh copy, so a caller may alter its form without affecting another
 * view.
 */
#include "ListViewWiring.h"

namespace legacy {

DetailViewBase::Form dealListForm()
{
    DetailViewBase::Form form;
    form.viewName = QStringLiteral("DealDetailWidget");
    form.size = QSize(802, 393);
    form.tableName = QStringLiteral("tableViewDeal");
    form.styleSheet = QStringLiteral(":/new/prefix1/qss/dealDetailWidget.qss");
    form.recordPrefix = QStringLiteral("deal");
    // Executions can be sorted by two columns, positions only by column 1.
    form.sortColumns = { 1, 9 };
    form.songFont = true;
    return form;
}

DetailViewBase::Form positionListForm()
{
    DetailViewBase::Form form;
    form.viewName = QStringLiteral("PositionDetailWidget");
    form.size = QSize(706, 320);
    form.tableName = QStringLiteral("tableViewPosition");
    form.styleSheet = QStringLiteral(":/new/prefix1/qss/positionDetailWidget.qss");
    form.recordPrefix = QStringLiteral("position");
    form.sortColumns = { 1 };
    form.songFont = false;
    return form;
}

} // namespace legacy
