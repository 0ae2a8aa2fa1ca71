#pragma once

#include "VexCommonGlobal.h"

#include <RecordText.h>
#include <RecordTextQt.h>
#include <TradeRecords.h>

#include <QByteArray>
#include <QString>

class HVTableWidget;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QObject;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// Pieces shared by the desks' order split tables: the head row and table, the table's look, its cells, the weight
// editor and the maximum-quantity query of one account.
namespace vexentry {

// A record's fixed-width text member as UTF-8.
template <std::size_t N> QString memberText(const char (&member)[N])
{
    return RecordText::toQString(member);
}

// Fills a record's text member with `value` as UTF-8, at most `bound` bytes.
template <std::size_t N> void fillMember(char (&member)[N], const QString &value, std::size_t bound)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()), bound);
}

// The parts of a split table's frame, laid out top to bottom in `widget`: the head "widget_splitOrderHeader" with
// "分单方式", the split type combo "comboBox_splitOrderType", "全选" ("pushButton_selectAll") and
// "全不选" ("pushButton_unselectAll"); the table "tableWidget_splitOrder" below.
struct SplitTableFrame
{
    QHBoxLayout *headRow = nullptr;
    QComboBox *splitType = nullptr;
    QPushButton *selectAll = nullptr;
    QPushButton *unselectAll = nullptr;
    HVTableWidget *table = nullptr;
};
VEXCOMMON_EXPORT SplitTableFrame buildSplitTableFrame(QWidget *widget);
// The three ways of splitting in the split type combo: "平均分配", "交易权重", "可用比例".
VEXCOMMON_EXPORT void fillSplitTypes(QComboBox *combo);

// Turns the split table's ratio mode (the quantities taken from a share of each account's available quantity)
// on or off in `ratioMode`; the split type combo `splitType` shows only while it is off. False where it was so.
VEXCOMMON_EXPORT bool switchRatioMode(bool &ratioMode, bool on, QWidget *splitType);

// The look of a split table once its header is set: the common delegate showing the selected row, no row
// numbers, no editing, no grid, whole rows selected.
VEXCOMMON_EXPORT void styleSplitTable(QTableWidget *table);
// A new cell item of `text` (none where it is null) aligned as `alignment`, set at `row`, `column` of `table`.
VEXCOMMON_EXPORT QTableWidgetItem *putItem(
    QTableWidget *table, int row, int column, const QString &text, Qt::Alignment alignment);

// Opens the weight editor (digits only) on `row`, `column` of `table`, holding the cell's text, which leaves the
// cell meanwhile. The editor's object name is its row.
VEXCOMMON_EXPORT QLineEdit *openWeightEditor(QTableWidget *table, int row, int column);
// The row and weight of the finished weight editor `editor`: false where it is none or names no row below
// `rowCount`; a weight below 1 counts as 1.
VEXCOMMON_EXPORT bool finishedWeight(QObject *editor, int rowCount, int &row, int &weight);
// Takes the finished weight editor off `row`, `column` of `table`. `receiver` no longer hears it: editingFinished
// comes again when the focus leaves the editor on its way out.
VEXCOMMON_EXPORT void closeWeightEditor(QObject *editor, QObject *receiver, QTableWidget *table, int row, int column);

// A maximum-quantity query of `fundAccount` for `securityId` ("code.market") at `price`, a limit order, numbered
// `seq`: the account, the login user and the first stock account of the market filled in. Business type, side and
// asset property are the caller's.
VEXCOMMON_EXPORT TSQueryMaxOrderQtyField maxQtyQuery(
    quint64 seq, const QString &fundAccount, const QString &securityId, double price);

} // namespace vexentry
