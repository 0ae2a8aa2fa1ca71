/*
 * Lists the orders in a table and, on commit, sends the list held by m_model through m_route. The
 * route starts as the live one, so a replacement has to be set before the user commits. Buttons,
 * keys and the title bar end in the same two paths, slotBtnCommitClicked() or a bare orderClose(),
 * and m_committed tells the opener which one was taken.
 */
#include "OrderMessageWidget.h"

#include "ConfirmSupport.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <OrderEntryKit.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace multiacctdesk {

OrderMessageWidget::OrderMessageWidget(const QList<TSSingleEntrustField> &orders, QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_route(OrderRoute::live())
{
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("OrderMessageWidget"));
    content->resize(950, 430);
    content->setStyleSheet(QString());
    auto *layout = new QVBoxLayout(content);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("confirmTableView"));
    confirm::styleTable(m_table);
    layout->addWidget(m_table);
    // Supplies both button pointers, which are null until now, so it has to come before the
    // connections and setFocus() below.
    QWidget *bar = vexentry::confirmButtonBar(QStringLiteral("widget"), m_commit, m_cancel);
    bar->setParent(content);
    layout->addWidget(bar);
    setContentWidget(content);

    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, Qt::AlignCenter);
    header->setColumnAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
    header->setColumnAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));

    m_committed = false;
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
    // The opener releases the dialog once (deleteLater after orderClose); deleting it on close as well would
    // free it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);

    // Column widths are kept by the header and ignored for columns it does not have yet, so the
    // new header and the model must both be in place before they are set.
    m_table->setModel(&m_model);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(2, 140);
    m_table->setColumnWidth(4, 120);
    connect(m_commit, &QPushButton::clicked, this, &OrderMessageWidget::slotBtnCommitClicked);
    connect(m_cancel, &QPushButton::clicked, this, &OrderMessageWidget::orderClose);
    m_commit->setFocus();
    m_model.setEntrustList(orders);
}

OrderMessageWidget::~OrderMessageWidget() = default;

void OrderMessageWidget::slotBtnCommitClicked()
{
    // A second Return or click before the opener closes the dialog sends nothing twice.
    if (m_committed)
        return;
    // Raised before sending, so a call that re-enters during the send stops at the check above,
    // and the opener already reads true when orderClose() arrives.
    m_committed = true;
    const QList<TSSingleEntrustField> orders = m_model.entrustList();
    m_route.sendConfirmed(orders, QStringLiteral("现货交易"), parentWidget());
    emit orderClose();
}

bool OrderMessageWidget::closeDialog()
{
    emit orderClose();
    return true;
}

void OrderMessageWidget::keyPressEvent(QKeyEvent *event)
{
    // Confirming by key runs the same slot as the button, so its guard against a second send
    // covers both.
    vexentry::confirmationKey(
        event, m_commit, [this] { emit orderClose(); }, [this] { slotBtnCommitClicked(); });
}

void OrderMessageWidget::showEvent(QShowEvent *event)
{
    m_commit->setFocus();
    HVCommonDialog::showEvent(event);
}

} // namespace multiacctdesk
