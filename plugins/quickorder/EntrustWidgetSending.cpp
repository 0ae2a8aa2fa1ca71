// The order panel's sending road: the checks of a column's order, the confirmation that sends exactly what it
// showed, and the split into parts of at most "maxwtsl".

#include "EntrustWidget.h"

#include "TradeConfirmForm.h"

#include <ClientConfig.h>
#include <HVToolTips.h>

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

namespace {

const QString kSource = QStringLiteral("单股交易");
const QString kKind = QStringLiteral("提示");

} // namespace

void EntrustWidget::refuse(const QString &text)
{
    lastRefusal = text;
    // Read by unattended runs, which tell why the order they typed was not sent.
    setProperty("lastRefusal", text);
    qInfo().noquote() << "order refused:" << text;
    HVToolTips::popup1(this, kSource, kKind, text);
}

OrderTicket::Check EntrustWidget::checkTicket(int column, OrderTicket &ticket)
{
    OrderTicket::Inputs in;
    in.column = column;
    in.code = codeField(column)->text();
    in.price = priceField(column)->text();
    in.shownQuantity = quantityField(column)->text();
    in.maximumText = maxLabel(column)->text();
    in.maximumAnswered = maxAnswered[column];
    in.currentSecurity = currentSecurity;
    in.fundAccount = fundAccount;
    in.isReverseRepo = isReverseRepo;
    in.buySide = buySide;
    in.sellSide = sellSide;
    in.securityType = securityType;
    in.market = int(marketId);
    in.huBondUnit = huBondUnit;
    in.shenBondUnit = shenBondUnit;
    in.yxmmgp = yxmmgp;
    in.maxwtsl = maxwtsl;
    in.maxSplitCount = maxSplitCount;
    QString refusal;
    const OrderTicket::Check result = OrderTicket::check(in, ticket, refusal);
    if (result == OrderTicket::Check::Refused)
        refuse(refusal);
    return result;
}

void EntrustWidget::sendDecision(int column)
{
    // One confirmation at a time; its order is the one on screen.
    if (confirmForm)
        return;
    if (tradeTip == 1 && quantityField(column)->text().toLongLong() > 0) {
        OrderTicket ticket;
        const OrderTicket::Check result = checkTicket(column, ticket);
        if (result == OrderTicket::Check::Ready)
            openTradeConfirm(ticket);
        else if (result == OrderTicket::Check::NothingToSend)
            moveFocusAfterSend(column);
        return;
    }
    checkAndSendOrder(column);
}

void EntrustWidget::openTradeConfirm(const OrderTicket &ticket)
{
    confirmTicket = ticket;
    confirmForm = new TradeConfirmForm(this);
    connect(confirmForm, &TradeConfirmForm::sigSure, this, &EntrustWidget::slotTradeConfirm);
    connect(confirmForm, &TradeConfirmForm::sigCancle, this, &EntrustWidget::SlotDeleteTradeConfirm);
    connect(confirmForm, &TradeConfirmForm::sigCloseUi, this, &EntrustWidget::SlotDeleteTradeConfirm);
    confirmForm->setOrderInfo(ticket.side, ticket.code, ticket.fundAccount, ticket.shownQuantity, ticket.price);
    confirmForm->show();
}

void EntrustWidget::slotTradeConfirm(bool tipAgain, int buySellSide)
{
    if (!confirmForm)
        return;
    // Released after the dialog's own signal has returned.
    confirmForm->deleteLater();
    confirmForm = nullptr;
    tradeTip = tipAgain ? 1 : 0;
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("t0para/tradeTip"), tradeTip);
    settings.sync();
    buyPriceMemory = ui.lineEdit_wtjg->text().toDouble();
    sellPriceMemory = ui.lineEdit_wtjg2->text().toDouble();
    if (buySellSide == 1)
        ui.lineEdit_wtjg->setFocus(Qt::OtherFocusReason);
    else if (buySellSide == 0)
        ui.lineEdit_wtjg2->setFocus(Qt::OtherFocusReason);
    const OrderTicket ticket = confirmTicket;
    // The engine sends from the desk's account of the moment: an account or security switched while the dialog
    // was open would send something else than what was confirmed.
    const QString stale = ticket.staleReason(fundAccount, currentSecurity);
    if (!stale.isEmpty()) {
        refuse(stale);
        return;
    }
    emitOrder(ticket);
    moveFocusAfterSend(ticket.column);
}

void EntrustWidget::SlotDeleteTradeConfirm()
{
    if (!confirmForm)
        return;
    confirmForm->deleteLater();
    confirmForm = nullptr;
}

void EntrustWidget::checkAndSendOrder(int column)
{
    OrderTicket ticket;
    switch (checkTicket(column, ticket)) {
    case OrderTicket::Check::Incomplete:
    case OrderTicket::Check::Refused:
        return;
    case OrderTicket::Check::NothingToSend:
        break;
    case OrderTicket::Check::Ready:
        emitOrder(ticket);
        break;
    }
    moveFocusAfterSend(column);
}

void EntrustWidget::emitOrder(const OrderTicket &ticket)
{
    (ticket.column == 0 ? buyPriceMemory : sellPriceMemory) = ticket.price.toDouble();
    // The engine sends the parts in this order.
    for (qint64 part : ticket.parts(maxwtsl))
        emit sig_SingleEntrustReq(ticket.market, ticket.side, ticket.code, ticket.price, QString::number(part));
}

void EntrustWidget::moveFocusAfterSend(int column)
{
    const int other = column == 0 ? 1 : 0;
    priceField(other)->setFocus(Qt::OtherFocusReason);
    selectPricePart(other);
}
