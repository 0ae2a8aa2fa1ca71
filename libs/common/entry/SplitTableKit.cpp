/*
 * Builds and serves the split table that spreads one order over several accounts.
 * buildSplitTableFrame lays out the head row and table, fillSplitTypes and styleSplitTable
 * complete them, and putItem fills the cells. A weight edit runs through three calls in order:
 * openWeightEditor, finishedWeight, closeWeightEditor, with the row carried in the editor's object
 * name. maxQtyQuery stands apart and prepares the request for one account from the business data
 * store.
 */
#include "SplitTableKit.h"

#include <HVCommonDelegate.h>
#include <HVTableWidget.h>
#include <VexBusinessData.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include <cstring>

namespace vexentry {

SplitTableFrame buildSplitTableFrame(QWidget *widget)
{
    // Holds plain pointers only: the widgets belong to their Qt parents under `widget`, so every
    // pointer here dangles once that is destroyed.
    SplitTableFrame f;
    auto *layout = new QVBoxLayout(widget);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget(widget);
    header->setObjectName(QStringLiteral("widget_splitOrderHeader"));
    header->setMinimumHeight(35);
    auto *outer = new QHBoxLayout(header);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; addLayout below hands it to `outer`.
    f.headRow = new QHBoxLayout();
    f.headRow->setObjectName(QStringLiteral("horizontalLayout"));
    outer->addLayout(f.headRow);
    auto *label = new QLabel(QStringLiteral("分单方式"), header);
    label->setObjectName(QStringLiteral("label_16"));
    label->setFixedWidth(70);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.splitType = new QComboBox(header);
    f.splitType->setObjectName(QStringLiteral("comboBox_splitOrderType"));
    f.splitType->setFixedWidth(120);
    f.splitType->setMinimumHeight(26);
    f.selectAll = new QPushButton(QStringLiteral("全选"), header);
    f.selectAll->setObjectName(QStringLiteral("pushButton_selectAll"));
    f.selectAll->setMinimumSize(60, 26);
    f.unselectAll = new QPushButton(QStringLiteral("全不选"), header);
    f.unselectAll->setObjectName(QStringLiteral("pushButton_unselectAll"));
    f.unselectAll->setFixedSize(60, 26);
    f.headRow->addWidget(label);
    f.headRow->addWidget(f.splitType);
    f.headRow->addWidget(f.selectAll);
    f.headRow->addWidget(f.unselectAll);
    // The stretch takes the spare width and keeps the controls to the left, so a widget appended
    // to headRow afterwards lands beyond it.
    f.headRow->addStretch(1);
    layout->addWidget(header);
    f.table = new HVTableWidget(widget);
    f.table->setObjectName(QStringLiteral("tableWidget_splitOrder"));
    f.table->setAlternatingRowColors(true);
    f.table->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(f.table);
    return f;
}

void fillSplitTypes(QComboBox *combo)
{
    combo->setView(new QListView(combo));
    // addItems appends, so a second call on the same combo would list the three entries twice.
    combo->addItems({ QStringLiteral("平均分配"), QStringLiteral("交易权重"), QStringLiteral("可用比例") });
}

bool switchRatioMode(bool &ratioMode, bool on, QWidget *splitType)
{
    if (on == ratioMode)
        return false;
    ratioMode = on;
    splitType->setVisible(!on);
    return true;
}

void styleSplitTable(QTableWidget *table)
{
    // setItemDelegate takes no ownership; the delegate is freed through its parent, the table.
    auto *delegate = new HVCommonDelegate(-1, table);
    delegate->setShowSelectItemColor(true);
    table->setItemDelegate(delegate);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

QTableWidgetItem *putItem(QTableWidget *table, int row, int column, const QString &text, Qt::Alignment alignment)
{
    // Only a null string leaves the item without text data; an empty but non-null one is stored as
    // text.
    auto *item = text.isNull() ? new QTableWidgetItem() : new QTableWidgetItem(text);
    item->setTextAlignment(int(alignment));
    // The table takes the item over and deletes the one that was in the cell before.
    table->setItem(row, column, item);
    return item;
}

QLineEdit *openWeightEditor(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    auto *editor = new QLineEdit(item ? item->text() : QString(), table);
    // Nine digits at most keep the weight within int: 999999999 converts without overflow in
    // finishedWeight. An empty edit passes too.
    editor->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^(\\d{0,9})$")), editor));
    // The row is fixed here as text and read back by finishedWeight, so rows must not shift while
    // the editor is open.
    editor->setObjectName(QString::number(row));
    if (item)
        item->setText(QString());
    table->setCellWidget(row, column, editor);
    return editor;
}

bool finishedWeight(QObject *editor, int rowCount, int &row, int &weight)
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return false;
    bool ok = false;
    row = edit->objectName().toInt(&ok);
    if (!ok || row < 0 || row >= rowCount)
        return false;
    // Empty text converts to 0 and becomes 1, as does "0"; "25" stays 25.
    weight = qMax(1, edit->text().toInt());
    return true;
}

void closeWeightEditor(QObject *editor, QObject *receiver, QTableWidget *table, int row, int column)
{
    QObject::disconnect(editor, nullptr, receiver, nullptr);
    // The old text went into the editor and is not put back here, so the caller sets the cell's
    // new text.
    table->removeCellWidget(row, column);
}

TSQueryMaxOrderQtyField maxQtyQuery(quint64 seq, const QString &fundAccount, const QString &securityId, double price)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSQueryMaxOrderQtyField query;
    // Zeroed first, so that members not filled below, including those left to the caller, read as
    // zero or as empty text.
    std::memset(&query, 0, sizeof query);
    TSCommonRequestParamsField &common = query.requestParams;
    fillMember(common.clientSeqId, QString::number(seq), 31);
    fillMember(common.custId, fundAccount, 15);
    fillMember(common.fundAccount, fundAccount, 63);
    fillMember(common.traderName, memberText(store->GetLoginAccount().UserName), 63);
    // "600000.1" gives market 1 from the part after the last dot; a suffix that is no number gives
    // 0.
    const int market = securityId.mid(securityId.lastIndexOf(QLatin1Char('.')) + 1).toInt();
    const QList<TSStockAccountField> stockAccounts = store->GetStockAccounts(fundAccount, market);
    // Without a stock account in that market the member stays empty and the query is returned all
    // the same.
    if (!stockAccounts.isEmpty())
        fillMember(common.stockAcc, memberText(stockAccounts.first().StockAccount), 63);
    query.marketCode = TSMarketCodeEnum(market);
    fillMember(query.securityCode, securityId.section(QLatin1Char('.'), 0, 0), 15);
    query.price = price;
    query.orderType = TSOrderTypeEnum(2);
    return query;
}

} // namespace vexentry
