#include "ListViewActions.h"

#include "DetailModel.h"

#include <HVToolTips.h>

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QStandardPaths>

namespace legacy {
namespace listview {

SaveFileNameAsker fileDialogAsker()
{
    return [](QWidget *owner, const QString &caption, const QString &name, const QString &filter) {
        return QFileDialog::getSaveFileName(owner, caption, name, filter);
    };
}

QString recordName(const QString &prefix, const QDateTime &now)
{
    return QStringLiteral("%1/%2_%3.csv")
        .arg(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), prefix,
            now.toString(QStringLiteral("yyyyMMddhhmmss")));
}

void sortOnPress(QHeaderView *header, DetailModel *model, int column, bool sortable)
{
    if (!sortable) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    const Qt::SortOrder order = header->sortIndicatorOrder();
    header->setSortIndicator(column, order);
    model->sortModelData(column, order);
}

void exportList(QWidget *view, const SaveFileNameAsker &ask, const QString &defaultName, DetailModel *model)
{
    const QString fileName = ask(view, QStringLiteral("保存"), defaultName, QStringLiteral("Files(*.csv)"));
    if (fileName.isEmpty())
        return;
    model->record(fileName);
}

void showToast(QWidget *view, const QString &heading, const QString &message)
{
    auto *toast = new HVToolTips(view, heading, message, QStringLiteral("知道了"), 5);
    toast->showToolTips(1);
}

void showRecordResult(QWidget *view, bool success, int count)
{
    if (success)
        showToast(view, QStringLiteral("导出成功！"), QStringLiteral("已导出%1条数据！").arg(count));
    else
        showToast(view, QStringLiteral("导出失败！"), QStringLiteral("无法生成文件！"));
}

} // namespace listview
} // namespace legacy
