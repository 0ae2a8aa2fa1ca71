// The margin order page's direct cash repay page, and the keys and focus of both pages.

#include "MarginTradeWidget.h"

#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"

#include <MessageIdentifiers.h>
#include <OrderEntryKit.h>
#include <VexBusinessData.h>
#include <VexBusinessRecords.h>
#include <VexComUtils.h>

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

namespace margindesk {

namespace {

double amountOf(QString text)
{
    return text.remove(QLatin1Char(' ')).toDouble();
}

} // namespace

// ---- Direct cash repay ----

void MarginTradeWidget::showRepayAccount()
{
    const QString account = m_repayAccountCombo->currentData().toString();
    // Without a selected account the page keeps what it shows, and no quantity query is sent.
    if (account.isEmpty() || m_repayAccountCombo->currentIndex() < 0)
        return;
    VexKalFund fund;
    std::memset(&fund, 0, sizeof fund);
    // Stays 0 unless the lookup returns 1, so a failed lookup shows 0.00 and not the previous
    // account's money.
    double available = 0;
    if (VexBusinessData::GetInstance()->GetKalFundByFundAccount(account, 0, fund) == 1)
        available = fund.available;
    m_repayAvailableEdit->setText(VexComUtils::addSpaceToDoubleStr(QString::number(available, 'f', 2), m_splitUnit));
    // A new account starts with a repayment of 0; slotUpdateFund, which refreshes the same
    // account, leaves the typed amount alone.
    m_repayMoneyEdit->setText(QStringLiteral("0"));
    queryMaxOrderQty(account);
}

void MarginTradeWidget::slotRepayFundAccountComboBoxIndexChanged(int index)
{
    // A combo box reports -1 when it has no current entry. Side 21 is direct repay; on the other
    // sides a change of this combo has no effect.
    if (index < 0 || m_tradeSide != 21)
        return;
    showRepayAccount();
}

void MarginTradeWidget::slotRefreshNeedRepayBtnClicked()
{
    queryMaxOrderQty(m_repayAccountCombo->currentData().toString());
}

void MarginTradeWidget::slotUpdateFund(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    // Updates for accounts other than the selected one are dropped. The message serves only as a
    // trigger: the amount shown is read again from VexBusinessData.
    if (account.isEmpty() || account != m_repayAccountCombo->currentData().toString())
        return;
    VexKalFund fund;
    std::memset(&fund, 0, sizeof fund);
    double available = 0;
    if (VexBusinessData::GetInstance()->GetKalFundByFundAccount(account, 0, fund) == 1)
        available = fund.available;
    m_repayAvailableEdit->setText(VexComUtils::addSpaceToDoubleStr(QString::number(available, 'f', 2), m_splitUnit));
}

void MarginTradeWidget::slotRepayMoneyUpBtnClicked()
{
    const double value = amountOf(m_repayMoneyEdit->text()) + 0.01;
    m_repayMoneyEdit->setText(VexComUtils::addSpaceToDoubleStr(QString::number(value, 'f', 2), m_splitUnit));
}

void MarginTradeWidget::slotRepayMoneyDownBtnClicked()
{
    double value = amountOf(m_repayMoneyEdit->text()) - 0.01;
    // Anything under half a cent becomes 0, which also absorbs binary rounding: 0.01 goes down to
    // 0, while 0.02 goes to 0.01 and stays.
    if (value <= -0.0001 || value < 0.005) // never -0.00
        value = 0;
    m_repayMoneyEdit->setText(VexComUtils::addSpaceToDoubleStr(QString::number(value, 'f', 2), m_splitUnit));
}

void MarginTradeWidget::slotRepayMoneyTextChanged(QString text)
{
    // Old spaces are removed first, so that the grouping is worked out afresh from the bare
    // digits.
    m_repayMoneyEdit->setText(VexComUtils::addSpaceToDoubleStr(text.remove(QLatin1Char(' ')), m_splitUnit));
}

void MarginTradeWidget::slotDirectRepayBtnClicked()
{
    if (!reportCheck(entrustInputCode(), false))
        return;
    // While a confirmation is open, another click or Enter must not open a second one for the same
    // repayment.
    if (m_orderDialog)
        return;
    MarginOrderInputs in = inputs();
    // The side is set to 21 here, whatever inputs() put there, and the request list holds just
    // this one repayment.
    in.tradeSide = 21;
    const QList<TSSingleEntrustField> requests { m_requests.buildRepayEntrustField(
        in, m_repayAccountCombo->currentData().toString(), amountOf(m_repayMoneyEdit->text())) };
    const QStringList titles { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("证券代码"),
        QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("委托方向"), QStringLiteral("还款金额"),
        QStringLiteral("委托价格"), QStringLiteral("报价类型"), QString() };
    vexentry::openConfirmation(
        m_orderDialog, new OrderMessageWidget(requests, titles, this), this, &MarginTradeWidget::onOrderDialogClosed);
}

// ---- Keys and focus ----

void MarginTradeWidget::moveFocus(QObject *from, bool forward)
{
    // Only the amount and the button take part on side 21. With two stops, forward and backward
    // lead to the same place, so the direction is not looked at.
    if (m_tradeSide == 21) {
        if (from == m_repayMoneyEdit)
            m_repayButton->setFocus(Qt::OtherFocusReason);
        else if (from == m_repayButton)
            m_repayMoneyEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Side 20 leaves the price edit out, so focus swaps between quantity and button.
    if (m_tradeSide == 20) {
        if (from == m_qtyEdit)
            m_entrust->setFocus(Qt::OtherFocusReason);
        else if (from == m_entrust)
            m_qtyEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The remaining sides have three stops, and here the direction matters.
    vexentry::moveFocusInRing({ m_priceEdit, m_qtyEdit, m_entrust }, from, forward);
}

bool MarginTradeWidget::eventFilter(QObject *watched, QEvent *event)
{
    const bool isEdit = watched == m_priceEdit || watched == m_qtyEdit || watched == m_repayMoneyEdit;
    // Runs ahead of the key handling for each filtered event. The cast to QLineEdit is made only
    // after the comparison with the three known edits; other objects pass nullptr.
    if (vexentry::selectOnFirstFocus(
            watched, event, isEdit ? static_cast<QLineEdit *>(watched) : nullptr, m_lastFocusIn, m_lastPressed))
        return true;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key is consumed even if moveFocus found nothing to do, so that Qt's own focus chain
        // does not move the focus a second time.
        if (key == Qt::Key_Tab || key == Qt::Key_Down) {
            moveFocus(watched, true);
            return true;
        }
        if (key == Qt::Key_Up) {
            moveFocus(watched, false);
            return true;
        }
        // Enter acts by side: 21 confirms the repayment, 20 submits from the quantity, and on the
        // others Enter in the price goes on to the quantity and submits only from there. It is
        // consumed in each case, so the focused button does not handle it again.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_tradeSide == 21) {
                if (watched == m_repayMoneyEdit || watched == m_repayButton)
                    slotDirectRepayBtnClicked();
            } else if (m_tradeSide == 20) {
                if (watched == m_qtyEdit || watched == m_entrust)
                    slotEntrustClicked();
            } else if (watched == m_priceEdit) {
                m_qtyEdit->setFocus(Qt::OtherFocusReason);
            } else if (watched == m_qtyEdit || watched == m_entrust) {
                slotEntrustClicked();
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace margindesk
