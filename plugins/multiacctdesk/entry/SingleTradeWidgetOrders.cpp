// The Entrust action of the order entry: the checks, one record per allocated account, the confirmations and the
// algo task results.

#include "ParamSettingWidget1.h"
#include "SingleTradeWidget.h"
#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"
#include "split/SplitOrderWidget.h"

#include <HVMessageBox.h>
#include <MessageIdentifiers.h>
#include <OrderEntryKit.h>
#include <RecordTextQt.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDate>
#include <QLineEdit>

#include <cstring>

namespace multiacctdesk {

void SingleTradeWidget::showMessage(const QString &text)
{
    HVMessageBox::information(this, QStringLiteral("提示"), text, 3, 0);
}

// Takes one snapshot of the panel that validateOrder and validateAlgoOrder both judge. Quantity
// and price go over as raw text, so parsing is left to the check functions. securityInfo serves
// only as a yes or no here; the record it fills is dropped.
OrderInput SingleTradeWidget::orderInput() const
{
    OrderInput in;
    in.securityId = m_securityId;
    TSMdcSecurityInfoField info {};
    in.securityKnown = securityInfo(info);
    in.quantityText = m_qtyEdit->text();
    in.priceText = m_priceEdit->text();
    in.offerType = m_offerType;
    in.allocatedAccounts = m_split->allocatedAccountCount();
    in.algoStartTime = m_params->algoStartTime();
    in.algoEndTime = m_params->algoEndTime();
    return in;
}

// Collects what the records of one press have in common; the fund account, stock account, quantity
// and client sequence id are passed separately. Outside algo mode the algo fields and today keep
// the defaults of OrderContext.
OrderContext SingleTradeWidget::orderContext() const
{
    OrderContext ctx;
    ctx.securityId = m_securityId;
    ctx.panelSide = m_side;
    ctx.repo = isRepo();
    ctx.offerType = m_offerType;
    ctx.price = m_priceEdit->text().toDouble();
    VexBizLogic *logic = VexBizLogic::GetInstance();
    ctx.clientFeatureCode = logic->getClientFeatureCode();
    if (m_modeType == 2) {
        TSLoginParamField login;
        // Zeroed first, so that a field getUserParam leaves alone does not hold stack garbage when
        // UserName is read.
        std::memset(&login, 0, sizeof login);
        logic->getUserParam(login);
        ctx.traderName = RecordText::toQString(login.UserName);
        ctx.algoAgentCode = m_params->algoAgentCode();
        ctx.algoCode = m_params->algoCode();
        ctx.algoStartTime = m_params->algoStartTime();
        ctx.algoEndTime = m_params->algoEndTime();
        ctx.algoParamText = m_params->algoParamText();
        ctx.today = QDate::currentDate();
    } else {
        const TSTradingUserInfoField user = VexBusinessData::GetInstance()->GetLoginAccount();
        ctx.traderName = RecordText::toQString(user.UserName);
    }
    return ctx;
}

QString SingleTradeWidget::stockAccountOf(const QString &fundAccount) const
{
    // The market is the number behind the last dot: an id ending in ".1" gives 1. Without a dot
    // lastIndexOf returns -1, so mid(0) takes the whole id, and text that is not a number gives 0.
    const int market = m_securityId.mid(m_securityId.lastIndexOf(QLatin1Char('.')) + 1).toInt();
    const QList<TSStockAccountField> accounts = VexBusinessData::GetInstance()->GetStockAccounts(fundAccount, market);
    // An account with no stock account in this market yields a null string, and the record is
    // still built with it. With several, the first one counts.
    if (accounts.isEmpty())
        return QString();
    const TSStockAccountField &first = accounts.first();
    return RecordText::toQString(first.StockAccount);
}

int SingleTradeWidget::validateOrder()
{
    // The namespace has to be spelled out: inside the class the plain name finds this member,
    // which hides the free function. The same holds for the other wrappers below.
    return multiacctdesk::validateOrder(orderInput());
}

// Returns 0 when the input passes and -1 after telling the user, which is the value
// slotEntrustClicked tests. The focus goes to the edit that caused the refusal; codes outside the
// switch leave it where it was.
int SingleTradeWidget::checkOrderInput()
{
    const int code = validateOrder();
    if (code == CheckPassed)
        return 0;
    showMessage(orderCheckMessage(code));
    switch (code) {
    case CheckSecurity:
        m_params->focusSecurityEdit();
        break;
    case CheckQuantity:
        m_qtyEdit->setFocus(Qt::OtherFocusReason);
        break;
    case CheckPrice:
    case CheckProtectivePrice:
        m_priceEdit->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
    return -1;
}

int SingleTradeWidget::validateAlgoOrder()
{
    const OrderInput in = orderInput();
    const QString message = multiacctdesk::validateAlgoOrder(in);
    if (message.isEmpty())
        return 0;
    showMessage(message);
    // This check reports a text instead of a code, so the focus is chosen by comparing texts.
    // Messages for the allocation and the algo times move nothing, and whatever remains is taken
    // as a quantity problem. A new kind of message therefore needs its own branch here.
    if (message == orderCheckMessage(CheckSecurity))
        m_params->focusSecurityEdit();
    else if (message != orderCheckMessage(CheckAllocation) && message != algoTimeMessage())
        m_qtyEdit->setFocus(Qt::OtherFocusReason);
    return -1;
}

TSSingleEntrustField SingleTradeWidget::makeEntrustRecord(QString fundAccount, double quantity)
{
    return multiacctdesk::makeEntrustRecord(orderContext(), fundAccount, stockAccountOf(fundAccount), quantity,
        VexComUtils::GetInstance()->GetClientSeqID());
}

TSAlgoTaskField SingleTradeWidget::makeAlgoTaskRecord(QString fundAccount, double quantity, int batchNo)
{
    const TSAlgoTaskField task = multiacctdesk::makeAlgoTaskRecord(orderContext(), fundAccount,
        stockAccountOf(fundAccount), quantity, batchNo, VexComUtils::GetInstance()->GetClientSeqID());
    // Building a task also registers its order number as pending, before the confirmation opens,
    // so slotCreateAlgoInstanceResult can match the reply. Call this only for tasks that go into a
    // confirmation.
    m_pending.add(QString::fromLatin1(task.kalOrderNo));
    return task;
}

// Appends without clearing, so the caller passes an empty list. Each record draws its own client
// sequence id.
void SingleTradeWidget::buildOrderList(QList<TSSingleEntrustField> &orders)
{
    for (const SplitAccountRow &row : m_split->allocationRows())
        orders.append(makeEntrustRecord(QString::fromUtf8(row.fundAccount.FundAccount), double(row.allocatedQty)));
}

void SingleTradeWidget::buildAlgoTaskList(QList<TSAlgoTaskField> &tasks)
{
    // Read once ahead of the loop, so the tasks of one press share a batch number. Only the low 32
    // bits are kept: 0x100000005 becomes 5.
    const int batchNo = int(VexBusinessData::GetInstance()->getAlgoBatchNo() & 0xffffffffu);
    for (const SplitAccountRow &row : m_split->allocationRows())
        tasks.append(
            makeAlgoTaskRecord(QString::fromUtf8(row.fundAccount.FundAccount), double(row.allocatedQty), batchNo));
}

void SingleTradeWidget::slotEntrustClicked()
{
    // Orders go only for the security the code edit names.
    const QString typed = m_params->securityCodeText();
    if (vexentry::namesOtherSecurity(typed, m_securityId)) {
        showMessage(vexentry::wrongCodeMessage());
        m_params->focusSecurityEdit();
        return;
    }
    // Mode 1 sends plain orders and mode 2 algo tasks; with another value the press does nothing.
    if (m_modeType == 1) {
        if (checkOrderInput() == -1)
            return;
        QList<TSSingleEntrustField> orders;
        buildOrderList(orders);
        // One confirmation at a time: pressing again while it is open opens nothing more.
        if (m_orderDialog)
            return;
        vexentry::openConfirmation(
            m_orderDialog, new OrderMessageWidget(orders, this), this, &SingleTradeWidget::onOrderDialogClosed);
    } else if (m_modeType == 2) {
        if (m_params->algoCode().isEmpty()) {
            showMessage(QStringLiteral("请选择算法类型！"));
            return;
        }
        // This test has to stay ahead of buildAlgoTaskList. Building adds to m_pending, so a
        // second press would register numbers that the open confirmation does not cover and
        // overwrite m_algoDialogOrderNos.
        if (m_algoOrderDialog)
            return;
        if (validateAlgoOrder() == -1)
            return;
        // Marks where the new numbers start. With 3 pending and 2 accounts allocated, before is 3
        // and mid(3) returns the two just added, which relies on new numbers going to the end of
        // the list.
        const int before = m_pending.numbers().size();
        QList<TSAlgoTaskField> tasks;
        buildAlgoTaskList(tasks);
        m_algoDialogOrderNos = m_pending.numbers().mid(before);
        vexentry::openConfirmation(
            m_algoOrderDialog, new AlgoOrderMessageWidget(tasks, this), this, &SingleTradeWidget::onAlgoDialogClosed);
    }
}

void SingleTradeWidget::onOrderDialogClosed()
{
    // Only a committed confirmation moves the focus to the security edit for the next order;
    // otherwise it is left alone.
    if (vexentry::closeConfirmation(m_orderDialog) == vexentry::Confirmation::Committed)
        m_params->focusSecurityEdit();
}

void SingleTradeWidget::onAlgoDialogClosed()
{
    // The numbers kept in slotEntrustClicked limit the clean-up to the tasks of this confirmation;
    // earlier ones in m_pending may still await their result.
    vexentry::closeAlgoConfirmation(
        m_algoOrderDialog, m_algoDialogOrderNos, [this] { m_params->focusSecurityEdit(); },
        [this](const QStringList &orderNos) { m_pending.dropCancelled(orderNos); });
}

void SingleTradeWidget::slotCreateAlgoInstanceResult(QVariantMap data)
{
    // m_pending decides by order number and error code whether a failure is shown for this panel.
    // A missing error code reads as 0.
    if (m_pending.takeResult(data.value(KEY_ORDER_NO).toString(), data.value(KEY_ERROR_CODE).toInt()))
        vexentry::showAlgoInstanceFailure(this, QStringLiteral("现货交易"), data);
}

} // namespace multiacctdesk
