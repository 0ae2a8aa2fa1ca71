#pragma once

// What the order list and the execution and position lists do alike: sort on a press of a header section,
// export the list to a CSV file the user names, and the notice that follows. Private to the library.

#include <QString>

#include <functional>

class QDateTime;
class QHeaderView;
class QWidget;

namespace legacy {

class DetailModel;

namespace listview {

// Asks where to save; an empty answer cancels.
using SaveFileNameAsker
    = std::function<QString(QWidget *parent, const QString &caption, const QString &name, const QString &filter)>;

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
