/*
 * Shows a list of algo tasks for confirmation and sends them when the user commits. The
 * constructor builds the window, filters the tasks and counts them, and the table's model then
 * holds exactly the tasks that a commit sends. The button, its shortcut and the Return key all end
 * in slotBtnCommitClicked, where a flag lets the sending happen once. Cancel, Escape and
 * closeDialog only emit orderClose, so isCommitted tells the receiver of that signal which way the
 * user left.
 */
#include "AlgoOrderMessageWidget.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace algodesk {

// Works in three stages: layout, table set-up, then filtering. The summary and the model are
// filled last, from the same pass over the tasks, so the numbers and the rows belong together.
AlgoOrderMessageWidget::AlgoOrderMessageWidget(const QList<TSAlgoTaskField> &tasks, const QString &fundAccount,
    QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_send([](const TSAlgoTaskField &task) { VexBizLogic::GetInstance()->sendAlgoTaskReq(task); })
{
    // The opener releases the dialog once; it is not deleted on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("AlgoOrderMessageWidget"));
    content->resize(1300, 400);
    content->setMinimumSize(1300, 400);
    auto *layout = new QVBoxLayout(content);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("AlgoConfirmTableView"));
    QFont font = m_table->font();
    font.setFamily(QStringLiteral("宋体"));
    m_table->setFont(font);
    m_table->setContextMenuPolicy(Qt::NoContextMenu);
    m_table->setFrameShadow(QFrame::Raised);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setMinimumSectionSize(35);
    m_table->verticalHeader()->setDefaultSectionSize(35);
    m_table->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_table);

    auto *bar = new QWidget(content);
    bar->setObjectName(QStringLiteral("orderOperatoreBtnWidget"));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    barLayout->setContentsMargins(10, 10, 10, 10);
    auto *summaryLayout = new QHBoxLayout();
    summaryLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    summaryLayout->setSpacing(6);
    auto *hint = new QLabel(QStringLiteral("提示:"), bar);
    hint->setObjectName(QStringLiteral("label_tishi"));
    m_summary = new QLabel(QStringLiteral("内容"), bar);
    m_summary->setObjectName(QStringLiteral("label_neirong"));
    summaryLayout->addWidget(hint);
    summaryLayout->addWidget(m_summary);
    barLayout->addLayout(summaryLayout);
    barLayout->addSpacerItem(new QSpacerItem(749, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setSpacing(20);
    m_commit = new QPushButton(QStringLiteral("确定"), bar);
    m_commit->setObjectName(QStringLiteral("btnCommon1"));
    m_cancel = new QPushButton(QStringLiteral("取消"), bar);
    m_cancel->setObjectName(QStringLiteral("btnCommon"));
    for (QPushButton *button : { m_commit, m_cancel }) {
        button->setFixedSize(58, 26);
        button->setCursor(Qt::PointingHandCursor);
        button->setContextMenuPolicy(Qt::NoContextMenu);
        // Return reaches the dialog, which commits only from the focused commit button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    barLayout->addLayout(buttons);
    layout->addWidget(bar);
    // In Qt the name Enter means the keypad key, while the main key is Return. That one has no
    // shortcut here and arrives in keyPressEvent.
    m_commit->setShortcut(QKeySequence(QStringLiteral("Enter")));
    setContentWidget(content);

    m_committed = false;
    m_buyCount = m_sellCount = m_totalCount = 0;
    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setObjectName(QStringLiteral("confirmHeader"));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, Qt::AlignCenter);
    header->setColumnAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
    m_table->setHorizontalHeader(header);
    // A view does not take ownership of its delegate, so the table is given as the parent to have
    // it deleted with the table.
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));
    m_table->setAlternatingRowColors(true);
    // The model goes in before the column widths, since the header has no sections to size until a
    // model supplies columns.
    m_table->setModel(&m_model);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(2, 80);
    m_table->setColumnWidth(7, 150);
    m_table->setColumnWidth(8, 150);
    header->setStretchLastSection(true);
    connect(m_commit, &QPushButton::clicked, this, &AlgoOrderMessageWidget::slotBtnCommitClicked);
    // The cancel click is connected straight to the signal, so nothing in this class changes on
    // cancel and m_committed stays false.
    connect(m_cancel, &QPushButton::clicked, this, &AlgoOrderMessageWidget::orderClose);

    const int accountType = int(VexBusinessData::GetInstance()->GetFundAccountType(fundAccount));
    // Taken before filtering, so the summary can show how many tasks were dropped. With account
    // type 0, five tasks made up of one with quantity 0, one with side 13, two with side 1 and one
    // with side 2 read as 5 given, 3 valid, 2 buys and 1 sell.
    m_totalCount = tasks.size();
    QList<TSAlgoTaskField> kept;
    for (const TSAlgoTaskField &task : tasks) {
        const double quantity = task.entrustQuantity;
        const int side = int(task.side);
        if (quantity == 0)
            continue;
        if (accountType == 0 && (side == 13 || side == 14 || side == 15 || side == 16))
            continue;
        // Sides 1, 14 and 16 count as buys, and 2, 13 and 15 as sells. With account type 0 only 1
        // and 2 get this far, because the test above has already dropped 13 to 16.
        if (side == 1 || side == 14 || side == 16)
            ++m_buyCount;
        else if (side == 2 || side == 13 || side == 15)
            ++m_sellCount;
        kept.append(task);
    }
    m_summary->setText(QStringLiteral("共%1笔委托，有效委托%2笔，买入%3笔，卖出%4笔")
                           .arg(m_totalCount)
                           .arg(m_buyCount + m_sellCount)
                           .arg(m_buyCount)
                           .arg(m_sellCount));
    m_model.setAlgoTaskList(kept);
}

AlgoOrderMessageWidget::~AlgoOrderMessageWidget() = default;

QString AlgoOrderMessageWidget::summary() const
{
    return m_summary->text();
}

void AlgoOrderMessageWidget::slotBtnCommitClicked()
{
    // The shortcut and the key handler may both see one Enter: the tasks leave once.
    if (m_committed)
        return;
    // Set before the first task is sent, so a second call that comes in while m_send runs returns
    // at once. It is also already true when orderClose reaches its receiver.
    m_committed = true;
    // A list of its own keeps the loop independent of the model while the sender runs.
    const QList<TSAlgoTaskField> tasks = m_model.algoTaskList();
    for (const TSAlgoTaskField &task : tasks)
        m_send(task);
    emit orderClose();
}

// Reports success without hiding the dialog; closing is left to the receiver of orderClose.
bool AlgoOrderMessageWidget::closeDialog()
{
    emit orderClose();
    return true;
}

// The base class handler is not called, so QDialog's own reaction to Escape, which would reject
// the dialog, does not take place. Keys other than these three do nothing here.
void AlgoOrderMessageWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit orderClose();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With the focus on the cancel button, Return sends nothing.
        if (m_commit->hasFocus() && m_commit->isEnabled())
            slotBtnCommitClicked();
    }
}

void AlgoOrderMessageWidget::showEvent(QShowEvent *event)
{
    // Puts the focus on commit at each showing, which is what lets Return confirm without a click
    // first.
    m_commit->setFocus();
    HVCommonDialog::showEvent(event);
}

} // namespace algodesk
