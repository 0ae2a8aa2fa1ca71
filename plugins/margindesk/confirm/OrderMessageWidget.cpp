/*
 * Shows a list of orders in a table and asks for confirmation before they are sent. Each
 * constructor builds the form first and then fills the model, and the commit slot reads the orders
 * back from that model. Commit, cancel and closeDialog end in the orderClose signal, which leaves
 * the release of the dialog to whoever listens.
 */
#include "OrderMessageWidget.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <OrderEntryKit.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace margindesk {

OrderMessageWidget::OrderMessageWidget(const QList<TSSingleEntrustField> &orders, QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_route(OrderRoute::live())
{
    buildForm();
    m_model.setEntrustList(orders);
}

OrderMessageWidget::OrderMessageWidget(
    const QList<TSSingleEntrustField> &orders, const QStringList &titles, QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_route(OrderRoute::live())
{
    buildForm();
    m_model.setEntrustList(orders);
    m_model.setHeaders(titles);
}

OrderMessageWidget::OrderMessageWidget(const QList<TSSingleEntrustField> &orders, bool confirmOnly, QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_confirmOnly(confirmOnly)
    , m_route(OrderRoute::live())
{
    buildForm();
    m_model.setEntrustList(orders);
}

OrderMessageWidget::~OrderMessageWidget() = default;

void OrderMessageWidget::buildForm()
{
    // The owner releases the dialog (deleteLater after close); deleting on close as well would free it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("OrderMessageWidget"));
    content->resize(950, 430);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("confirmTableView"));
    vexentry::styleConfirmTable(m_table);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *header = new HVHorizontalHeaderView(-1, m_table);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, Qt::AlignCenter);
    header->setColumnAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
    header->setColumnAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));
    m_table->setModel(&m_model);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(2, 140);
    m_table->setColumnWidth(4, 120);
    layout->addWidget(m_table);
    // No other statement here assigns m_commit and m_cancel, so the connections below have to stay
    // after this call.
    QWidget *bar = vexentry::confirmButtonBar(QStringLiteral("widget"), m_commit, m_cancel);
    bar->setParent(content);
    layout->addWidget(bar);
    setContentWidget(content);
    connect(m_commit, &QPushButton::clicked, this, &OrderMessageWidget::slotBtnCommitClicked);
    connect(m_cancel, &QPushButton::clicked, this, &OrderMessageWidget::orderClose);
}

void OrderMessageWidget::slotBtnCommitClicked()
{
    // A second click or key press after a commit must not send the same orders again.
    if (m_committed)
        return;
    const QList<TSSingleEntrustField> orders = m_model.entrustList();
    // In confirm-only mode nothing is sent from here; the dialog just closes.
    if (!m_confirmOnly)
        m_route.sendConfirmed(orders, QStringLiteral("信用交易"), parentWidget());
    // Set before the signal, so a listener that leads back into this slot returns at the check
    // above.
    m_committed = true;
    emit orderClose();
}

bool OrderMessageWidget::closeDialog()
{
    emit orderClose();
    return true;
}

void OrderMessageWidget::keyPressEvent(QKeyEvent *event)
{
    // The key path commits through the same slot as the button, so the m_committed check covers
    // both.
    vexentry::confirmationKey(
        event, m_commit, [this] { emit orderClose(); }, [this] { slotBtnCommitClicked(); });
}

void OrderMessageWidget::showEvent(QShowEvent *event)
{
    // Focus goes to the commit button at each show, not just the first.
    m_commit->setFocus();
    HVCommonDialog::showEvent(event);
}

} // namespace margindesk
