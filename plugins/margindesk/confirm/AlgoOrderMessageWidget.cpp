/*
 * Shows a list of algo tasks in a table and, once confirmed, hands them one by one to a
 * replaceable sender, which by default is the business logic. Commit, cancel, the keyboard and
 * closeDialog() all end in orderClose(), so the owner reads isCommitted() to tell a sent batch
 * from a cancelled one.
 */
#include "AlgoOrderMessageWidget.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <OrderEntryKit.h>
#include <VexBizLogic.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace margindesk {

AlgoOrderMessageWidget::AlgoOrderMessageWidget(const QList<TSAlgoTaskField> &tasks, QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_send([](const TSAlgoTaskField &task) { VexBizLogic::GetInstance()->sendAlgoTaskReq(task); })
{
    // The owner releases the dialog, so closing it must not delete it as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("AlgoOrderMessageWidget"));
    content->resize(1300, 400);
    content->setMinimumSize(1300, 400);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("AlgoConfirmTableView"));
    vexentry::styleConfirmTable(m_table);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *header = new HVHorizontalHeaderView(-1, m_table);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, Qt::AlignCenter);
    header->setColumnAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));
    m_table->setModel(&m_model);
    // Widths follow setModel(), since a header without a model has no sections to resize.
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(2, 80);
    m_table->setColumnWidth(7, 150);
    m_table->setColumnWidth(8, 150);
    layout->addWidget(m_table);
    // This call fills m_commit and m_cancel, which are null until then, so the shortcut and the
    // connections must come after it.
    QWidget *bar = vexentry::confirmButtonBar(QStringLiteral("orderOperatoreBtnWidget"), m_commit, m_cancel);
    bar->setParent(content);
    layout->addWidget(bar);
    m_commit->setShortcut(QKeySequence(QStringLiteral("Enter")));
    setContentWidget(content);
    connect(m_commit, &QPushButton::clicked, this, &AlgoOrderMessageWidget::slotBtnCommitClicked);
    connect(m_cancel, &QPushButton::clicked, this, &AlgoOrderMessageWidget::orderClose);
    m_model.setAlgoTaskList(tasks);
}

AlgoOrderMessageWidget::~AlgoOrderMessageWidget() = default;

void AlgoOrderMessageWidget::slotBtnCommitClicked()
{
    // The shortcut and the key handler may both see one Enter: the tasks leave once.
    if (m_committed)
        return;
    // Tasks go out in row order from a local list; an empty list sends nothing but still counts as
    // committed.
    const QList<TSAlgoTaskField> tasks = m_model.algoTaskList();
    for (const TSAlgoTaskField &task : tasks)
        m_send(task);
    // Set before the signal, so a directly connected slot already sees isCommitted() as true.
    m_committed = true;
    emit orderClose();
}

bool AlgoOrderMessageWidget::closeDialog()
{
    emit orderClose();
    return true;
}

void AlgoOrderMessageWidget::keyPressEvent(QKeyEvent *event)
{
    // Confirming by key goes through the button's slot and so shares its m_committed guard.
    vexentry::confirmationKey(
        event, m_commit, [this] { emit orderClose(); }, [this] { slotBtnCommitClicked(); });
}

void AlgoOrderMessageWidget::showEvent(QShowEvent *event)
{
    m_commit->setFocus();
    HVCommonDialog::showEvent(event);
}

} // namespace margindesk
