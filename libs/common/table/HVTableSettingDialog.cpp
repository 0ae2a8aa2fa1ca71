/*
 * Shows one table row per column of another table and reports which ones the user has unchecked.
 * The row number is the column index throughout: the constructor checks the boxes of columns
 * missing from hideColumns, and slotOkButtonClicked collects the unchecked rows in the same
 * numbering. The check boxes themselves hold the choice until OK; m_hideColumns keeps the initial
 * list and is not updated. Closing in another way emits no sigHideColumns.
 */
#include "HVTableSettingDialog.h"

#include "CheckBoxWidget.h"
#include "HVCommonDelegate.h"
#include "HVHorizontalHeaderView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

HVTableSettingDialog::HVTableSettingDialog(QStringList headers, QList<int> hideColumns, QWidget *parent)
    : HVCommonDialog(QStringLiteral("定制列"), true, parent)
    , ui(new Form)
{
    // Created without a parent; setContentWidget adds it to the layout of the base dialog, which
    // adopts it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("HVTableSettingDialog"));
    // Size and object name must be set before setContentWidget, which derives the dialog's own
    // from them.
    content->resize(416, 395);
    content->setWindowTitle(QStringLiteral("Form"));
    ui->verticalLayout = new QVBoxLayout(content);
    ui->horizontalLayout = new QHBoxLayout;
    // Keeps the style's default margins on three sides and drops only the bottom one, next to the
    // table.
    const QMargins margins = ui->horizontalLayout->contentsMargins();
    ui->horizontalLayout->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
    ui->pushButton_selectAll = new QPushButton(QStringLiteral("全选"), content);
    ui->pushButton_selectAll->setObjectName(QStringLiteral("pushButton_selectAll"));
    ui->pushButton_unSelectAll = new QPushButton(QStringLiteral("全不选"), content);
    ui->pushButton_unSelectAll->setObjectName(QStringLiteral("pushButton_unSelectAll"));
    ui->horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->tableWidget_visibleColumn = new QTableWidget(content);
    ui->tableWidget_visibleColumn->setObjectName(QStringLiteral("tableWidget_visibleColumn"));
    ui->hboxLayout = new QHBoxLayout;
    ui->hboxLayout->setSpacing(6);
    ui->hboxLayout->setContentsMargins(0, 0, 0, 0);
    ui->spacerItem = new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->pushButton_ok = new QPushButton(QStringLiteral("确定"), content);
    ui->pushButton_ok->setObjectName(QStringLiteral("pushButton_ok"));
    ui->pushButton_cancel = new QPushButton(QStringLiteral("取消"), content);
    ui->pushButton_cancel->setObjectName(QStringLiteral("pushButton_cancel"));
    for (QPushButton *button :
        { ui->pushButton_selectAll, ui->pushButton_unSelectAll, ui->pushButton_ok, ui->pushButton_cancel }) {
        button->setFixedWidth(70);
        button->setMinimumHeight(26);
    }
    ui->horizontalLayout->addWidget(ui->pushButton_selectAll);
    ui->horizontalLayout->addWidget(ui->pushButton_unSelectAll);
    ui->horizontalLayout->addItem(ui->horizontalSpacer);
    ui->verticalLayout->addLayout(ui->horizontalLayout);
    ui->verticalLayout->addWidget(ui->tableWidget_visibleColumn);
    ui->hboxLayout->addItem(ui->spacerItem);
    ui->hboxLayout->addWidget(ui->pushButton_ok);
    ui->hboxLayout->addWidget(ui->pushButton_cancel);
    ui->verticalLayout->addLayout(ui->hboxLayout);

    setContentWidget(content);
    // The dialog deletes itself once closed, so it has to be created with new, and a caller must
    // not use its pointer after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    m_headers = headers;
    m_hideColumns = hideColumns;

    QTableWidget *table = ui->tableWidget_visibleColumn;
    // Neither object gets a parent here. The table takes ownership of the header in
    // setHorizontalHeader, but setItemDelegate leaves the delegate with the caller, so the
    // destructor deletes it.
    m_header = new HVHorizontalHeaderView(-1, nullptr);
    m_header->setColumnAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    table->setHorizontalHeader(m_header);
    m_delegate = new HVCommonDelegate(-1, nullptr);
    m_delegate->setShowSelectItemColor(true);
    table->setItemDelegate(m_delegate);
    // The columns must exist before their labels and widths are set; the widths also go to the
    // header installed above, so it comes first.
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({ QStringLiteral("选择"), QStringLiteral("列名") });
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setColumnWidth(0, 50);
    table->setColumnWidth(1, 150);

    table->setRowCount(m_headers.size());
    for (int row = 0; row < m_headers.size(); ++row) {
        auto *checkItem = new QTableWidgetItem;
        checkItem->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, 0, checkItem);
        auto *box = new CheckBoxWidget(row, table);
        // With three headers and hideColumns holding 1, rows 0 and 2 start checked and row 1
        // unchecked. An index without a matching row has no effect and is missing from the list OK
        // reports.
        box->setChecked(!m_hideColumns.contains(row));
        // The table owns the cell widget from here on; setAllChecked and slotOkButtonClicked fetch
        // it again through cellWidget.
        table->setCellWidget(row, 0, box);
        auto *nameItem = new QTableWidgetItem(m_headers.at(row));
        nameItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        table->setItem(row, 1, nameItem);
    }

    connect(ui->pushButton_selectAll, &QPushButton::clicked, this, &HVTableSettingDialog::slotSelectAll);
    connect(ui->pushButton_unSelectAll, &QPushButton::clicked, this, &HVTableSettingDialog::slotUnSelectAll);
    connect(ui->pushButton_ok, &QPushButton::clicked, this, &HVTableSettingDialog::slotOkButtonClicked);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &HVTableSettingDialog::slotCancelBtnClicked);
}

HVTableSettingDialog::~HVTableSettingDialog()
{
    // The table takes its header along; the delegate it only borrowed goes after it.
    delete ui->tableWidget_visibleColumn;
    // Frees just this class's struct of pointers; the base class has its own ui and deletes it
    // separately. The layouts own the spacers.
    delete ui;
    delete m_delegate;
}

void HVTableSettingDialog::setAllChecked(bool checked)
{
    QTableWidget *table = ui->tableWidget_visibleColumn;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The cast gives null for a cell without a check box, and such a row is skipped.
        if (auto *box = qobject_cast<CheckBoxWidget *>(table->cellWidget(row, 0)))
            box->setChecked(checked);
    }
}

void HVTableSettingDialog::slotSelectAll()
{
    setAllChecked(true);
}

void HVTableSettingDialog::slotUnSelectAll()
{
    setAllChecked(false);
}

void HVTableSettingDialog::slotOkButtonClicked()
{
    QList<int> hidden;
    QTableWidget *table = ui->tableWidget_visibleColumn;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto *box = qobject_cast<CheckBoxWidget *>(table->cellWidget(row, 0));
        if (box && !box->isChecked())
            hidden.append(row);
    }
    // Emitted before close, while the dialog surely still exists. The list is in ascending order,
    // and it is sent even when empty, which means that no column is to be hidden.
    emit sigHideColumns(hidden);
    close();
}

void HVTableSettingDialog::slotCancelBtnClicked()
{
    // Closes without emitting sigHideColumns, so the changed boxes are simply dropped with the
    // dialog.
    close();
}
