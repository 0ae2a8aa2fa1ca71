/*
 * Shows a list of detail records in a read-only table inside a common dialog frame. The
 * constructor builds the table, puts file name and record count in the title, and sets starting
 * widths. The first show then widens columns whose text would not fit. Closing goes through
 * closeDialog, which also schedules the object's deletion, so a caller must not keep using the
 * pointer afterwards.
 */
#include "DetailInfoDialog.h"

#include "DetailDataModel.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace filebasket {

namespace {

// Counted in characters; a longer file name is cut in the title, not in the data.
constexpr int kTitleNameLength = 60;
constexpr int kFewRecords = 20;
// Room beside a text for the cell's margins.
constexpr int kPadding = 24;

} // namespace

DetailInfoDialog::DetailInfoDialog(const QList<DetailInfo> &records, QWidget *parent)
    : HVCommonDialog(QStringLiteral("文件详情"), true, parent)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("DetailInfoDialog"));
    content->resize(1193, 724);
    content->setMinimumSize(1059, 642);
    content->setWindowTitle(QStringLiteral("Dialog"));
    m_layout = new QVBoxLayout(content);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_table = new HVTableView(content);
    m_table->setObjectName(QStringLiteral("data_tableView"));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_layout->addWidget(m_table);
    setContentWidget(content);

    QString title = titleText();
    // The name is taken from the first record, so the title assumes that all records belong to one
    // file. The empty test is needed because first() must not be called on an empty list.
    if (!records.isEmpty())
        title = QStringLiteral("%1  %2%3")
                    .arg(title, QStringLiteral("文件名："), records.first().fileName.left(kTitleNameLength));
    // The arguments go in through one arg call, which replaces all markers at once. Chained calls
    // would treat a "%1" inside a file name as a marker.
    title = QStringLiteral("%1  %2%3%4")
                .arg(title, QStringLiteral("总计："), QString::number(records.size()), QStringLiteral("条"));
    setTitleText(title);

    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    // Set on the header before it is installed; the table takes ownership of it, hence the null
    // parent.
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));
    m_model = new DetailDataModel(records, this);
    // The columns exist only once the model is set, so the widths have to be assigned after this.
    m_table->setModel(m_model);
    m_table->setAlternatingRowColors(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // One entry for each of the model's columns; a new column needs a width here and a higher loop
    // limit. The sixth, the error text, is 85 wide for up to 20 records and 75 from 21 on.
    const int widths[]
        = { 60, 100, 65, 65, 60, records.size() <= kFewRecords ? 85 : 75, 70, 60, 50, 70, 70, 60, 70, 70, 70, 70, 75 };
    for (int c = 0; c < 17; ++c)
        m_table->setColumnWidth(c, widths[c]);
}

void DetailInfoDialog::showEvent(QShowEvent *event)
{
    HVCommonDialog::showEvent(event);
    // Widening happens at the first show alone, so widths the user has dragged since survive
    // hiding and showing again. Once is enough because the records do not change.
    if (m_widened)
        return;
    m_widened = true;
    // Never narrower than the heading or the widest cell, measured once the skin's fonts apply: an account or an
    // order number cut off reads as another.
    const QFontMetrics metrics = m_table->fontMetrics();
    const QFontMetrics headerMetrics = m_table->horizontalHeader()->fontMetrics();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // A heading 80 pixels wide needs 80 + 24 = 104, so a column that starts at 60 grows to
        // 104, while one already at 110 stays. Every row is measured, so the cost grows with the
        // number of records.
        int needed = headerMetrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + kPadding;
        for (int r = 0; r < m_model->rowCount(); ++r)
            needed = std::max(needed, metrics.horizontalAdvance(m_model->index(r, c).data().toString()) + kPadding);
        if (needed > m_table->columnWidth(c))
            m_table->setColumnWidth(c, needed);
    }
}

DetailInfoDialog::~DetailInfoDialog() = default;

bool DetailInfoDialog::closeDialog()
{
    close();
    // Deletion waits for the event loop, so the object still exists while the signal below is
    // delivered to directly connected receivers.
    deleteLater();
    emit signalWidgetClosed();
    return true;
}

} // namespace filebasket
