#pragma once

// What the order list and the execution and position lists share: the column with its filter bar (account, code,
// export) over the table, the sort on a press of a header section, the export to a CSV file the user names and
// the notice that follows. Private to the library.

#include <QString>

#include <functional>

class MulAccountListDelegate;
class MulAccountListModel;
class QDateTime;
class QHBoxLayout;
class QHeaderView;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;
class VexLoadingWidget;

namespace legacy {

class DetailModel;

namespace listview {

// Asks where to save; an empty answer cancels.
using SaveFileNameAsker
    = std::function<QString(QWidget *parent, const QString &caption, const QString &name, const QString &filter)>;

// The view's column (margins of 10), with the filter bar (spacing 20) on top in `bar`.
QVBoxLayout *listColumn(QWidget *view, QHBoxLayout **bar);
// "资金账户：" and its account button, in 宋体 when `songFont`.
QPushButton *addAccountFilter(QWidget *view, QHBoxLayout *bar, bool songFont);
// "证券代码：" and its code edit.
QLineEdit *addCodeFilter(QWidget *view, QHBoxLayout *bar);
// "导出".
QPushButton *addExportButton(QWidget *view, QHBoxLayout *bar);
// The hidden loading overlay over the view; digits only in the code edit; the store's fund accounts in the
// picker of the account button, which is returned.
MulAccountListDelegate *setUpFilters(QWidget *view, VexLoadingWidget **loading, QLineEdit *code,
    QPushButton *accountButton, MulAccountListModel *accounts);
// The list below the bar: read-only, no selection, no grid, rows of 35 without a row header.
QTableView *addListTable(QWidget *view, QVBoxLayout *column, const QString &name);

// QFileDialog::getSaveFileName.
SaveFileNameAsker fileDialogAsker();

// "<desktop>/<prefix>_yyyyMMddhhmmss.csv" at the given local time.
QString recordName(const QString &prefix, const QDateTime &now);

// A press on `column`: the model sorts by it in the header's order when it is sortable; otherwise the header
// shows no sort indicator.
void sortOnPress(QHeaderView *header, DetailModel *model, int column, bool sortable);

// "导出": asks where to save under `defaultName`; the model writes the file unless the answer is empty.
void exportList(QWidget *view, const SaveFileNameAsker &ask, const QString &defaultName, DetailModel *model);

// A notice over the view that closes itself after five seconds.
void showToast(QWidget *view, const QString &heading, const QString &message);

// The notice after an export of `count` rows.
void showRecordResult(QWidget *view, bool success, int count);

} // namespace listview
} // namespace legacy
