/*
 * These functions build the shared parts of a list view and carry out its header presses and
 * exports; they keep no state between calls. listColumn comes first, because it makes the bar that
 * the add functions fill, left to right in the order they are called. setUpFilters then takes the
 * code edit and account button those calls returned. For an export, the path from recordName is
 * offered through exportList to a callable, so a caller can put something else in the dialog's
 * place, and the outcome is announced separately by showRecordResult.
 */
#include "ListViewActions.h"

#include "DetailModel.h"
#include "LegacyBusinessData.h"
#include "MulAccountListDelegate.h"
#include "MulAccountListModel.h"
#include "VexLoadingWidget.h"

#include <HVToolTips.h>

#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace legacy {
namespace listview {

namespace {

// The fixed horizontal policy holds the caption at the width of its text when the bar is
// stretched.
QLabel *fixedLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

} // namespace

// The layout installs itself on the view, so the view must not have one yet. `bar` is written
// without a check and must point to a real variable.
QVBoxLayout *listColumn(QWidget *view, QHBoxLayout **bar)
{
    auto *vertical = new QVBoxLayout(view);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(10);
    vertical->setContentsMargins(10, 10, 10, 10);
    *bar = new QHBoxLayout;
    (*bar)->setObjectName(QStringLiteral("horizontalLayout_3"));
    (*bar)->setSpacing(20);
    // The bar was made without a parent; adding it here gives it to the column, which then owns
    // it.
    vertical->addLayout(*bar);
    return vertical;
}

QPushButton *addAccountFilter(QWidget *view, QHBoxLayout *bar, bool songFont)
{
    // No spacing is set on this inner box, so Qt lets it inherit the bar's, and the gap between
    // caption and button matches the gap between filters.
    auto *accountBox = new QHBoxLayout;
    accountBox->setObjectName(QStringLiteral("horizontalLayout"));
    accountBox->addWidget(fixedLabel(QStringLiteral("资金账户："), QStringLiteral("label_8"), view));
    auto *button = new QPushButton(QStringLiteral("选择账户"), view);
    button->setObjectName(QStringLiteral("btnFundAccount"));
    button->setFixedSize(180, 30);
    if (songFont) {
        // A default QFont starts from the application's font, so only the family changes here and
        // the size stays.
        QFont song;
        song.setFamily(QStringLiteral("宋体"));
        button->setFont(song);
    }
    accountBox->addWidget(button);
    bar->addLayout(accountBox);
    return button;
}

QLineEdit *addCodeFilter(QWidget *view, QHBoxLayout *bar)
{
    auto *codeBox = new QHBoxLayout;
    codeBox->setObjectName(QStringLiteral("horizontalLayout_2"));
    codeBox->addWidget(fixedLabel(QStringLiteral("证券代码："), QStringLiteral("label_19"), view));
    auto *edit = new QLineEdit(view);
    edit->setObjectName(QStringLiteral("lineEditSecurityCode"));
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    edit->setMinimumSize(176, 0);
    // Equal minimum and maximum widths pin the edit at 176 despite its expanding policy; the large
    // number is Qt's own limit for a widget's size, so the height stays free.
    edit->setMaximumSize(176, 16777215);
    codeBox->addWidget(edit);
    bar->addLayout(codeBox);
    return edit;
}

QPushButton *addExportButton(QWidget *view, QHBoxLayout *bar)
{
    auto *button = new QPushButton(QStringLiteral("导出"), view);
    button->setObjectName(QStringLiteral("btnRecord"));
    button->setFixedSize(80, 30);
    bar->addWidget(button);
    return button;
}

MulAccountListDelegate *setUpFilters(QWidget *view, VexLoadingWidget **loading, QLineEdit *code,
    QPushButton *accountButton, MulAccountListModel *accounts)
{
    *loading = new VexLoadingWidget(view);
    (*loading)->hide();
    (*loading)->setGeometry(view->geometry());
    // Empty text does not match but counts as intermediate, so the user can still clear the field;
    // QLineEdit just does not emit returnPressed for it.
    code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(\\d+)$")), view));
    // The model gets its accounts before the picker is set up over it. They are fetched once here,
    // so a later change in the store needs another setFundAccounts call.
    accounts->setFundAccounts(LegacyBusinessData::GetInstance()->GetFundAccounts());
    return initUIAccountComboBox(accountButton, accounts);
}

QTableView *addListTable(QWidget *view, QVBoxLayout *column, const QString &name)
{
    auto *table = new QTableView(view);
    table->setObjectName(name);
    table->setMinimumSize(100, 30);
    // With tracking on, the table gets mouse moves while no button is held, which hover effects
    // depend on.
    table->setMouseTracking(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setShowGrid(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setMinimumSectionSize(35);
    table->verticalHeader()->setDefaultSectionSize(35);
    column->addWidget(table);
    return table;
}

// The lambda captures nothing, so it can outlive the view that asked for it. Qt accepts a full
// path as the third argument and proposes its file name in the dialog.
SaveFileNameAsker fileDialogAsker()
{
    return [](QWidget *owner, const QString &caption, const QString &name, const QString &filter) {
        return QFileDialog::getSaveFileName(owner, caption, name, filter);
    };
}

QString recordName(const QString &prefix, const QDateTime &now)
{
    // The three-argument arg() substitutes in a single pass, so a percent sign in the desktop path
    // or the prefix is not taken for a placeholder. Hours are on the 24-hour clock: at 14:05:09
    // the name ends in "140509.csv".
    return QStringLiteral("%1/%2_%3.csv")
        .arg(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), prefix,
            now.toString(QStringLiteral("yyyyMMddhhmmss")));
}

void sortOnPress(QHeaderView *header, DetailModel *model, int column, bool sortable)
{
    // Leaving here keeps the rows in their present order, since the model is not touched.
    if (!sortable) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    // The order is read first and handed back unchanged: this function moves the indicator to the
    // pressed column but never flips the direction itself.
    const Qt::SortOrder order = header->sortIndicatorOrder();
    header->setSortIndicator(column, order);
    model->sortModelData(column, order);
}

// `ask` must hold a callable, as calling an empty std::function throws. Nothing is returned about
// the writing, so the caller has to learn the outcome elsewhere before it calls showRecordResult.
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

// `count` matters only on success, where 0 is still reported as a successful export of 0 rows.
void showRecordResult(QWidget *view, bool success, int count)
{
    if (success)
        showToast(view, QStringLiteral("导出成功！"), QStringLiteral("已导出%1条数据！").arg(count));
    else
        showToast(view, QStringLiteral("导出失败！"), QStringLiteral("无法生成文件！"));
}

} // namespace listview
} // namespace legacy
