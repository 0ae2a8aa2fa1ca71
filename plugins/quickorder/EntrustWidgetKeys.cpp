// The order panel's keyboard: which keys the watched widgets hand to the panel, the hot keys of "t0para", Return
// walking price -> quantity -> send, the focus walk by Tab and the arrows, and the price steps.

#include "EntrustWidget.h"

#include <VexBizLogic.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

// Keys the entry fields never receive: in every watched widget they are hot keys or panel keys.
bool isPanelKey(int key)
{
    // For printable keys Qt uses the character code, and letters come as capitals, so 65 to 90
    // covers them with or without Shift. The gaps are deliberate: 46 (the point) and 48 to 57 (the
    // digits) fall outside, so prices, codes and quantities can be typed. Key_5 is 53 and stays
    // with the field; Key_A is 65 and goes to the panel.
    return (key >= 32 && key <= 45) || key == 47 || (key >= 58 && key <= 96) || (key >= 123 && key <= 126)
        || key == Qt::Key_Tab || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

// Returning true keeps the key from the watched widget; what is not claimed here goes on to the
// base filter. The tests run from panel keys, through configured hot keys outside the entry
// fields, to Return in the fields and the table that act on it.
bool EntrustWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Runs ahead of the key handling and for events of other types too, because an unrelated event
    // type has to reset focusCode.
    trackFocus(watched, event->type());
    // The press is not consumed: the menu runs to its end inside this call, and the table then
    // still receives the click.
    if (event->type() == QEvent::MouseButtonPress && watched == ui.tableWidget_entrust->viewport()
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        openOrderTableMenu(static_cast<QMouseEvent *>(event)->pos());
    if (event->type() == QEvent::KeyPress) {
        // Must be set before keyPressEvent is called below, since focusedIn falls back on it when
        // no widget of the panel has the focus.
        keyTarget = watched;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        const bool inCode = ui.lineEdit_zqdm->hasFocus() || ui.lineEdit_zqdm2->hasFocus() || watched == ui.lineEdit_zqdm
            || watched == ui.lineEdit_zqdm2;
        if (inCode && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // The code field and its look-up take Return; when it then reaches the panel it moves nothing.
            skipNextReturn = true;
        }
        const bool inPrice = ui.lineEdit_wtjg->hasFocus() || ui.lineEdit_wtjg2->hasFocus()
            || watched == ui.lineEdit_wtjg || watched == ui.lineEdit_wtjg2;
        // Right is taken over only in the price fields, where it can reselect the price part;
        // elsewhere it keeps its normal cursor movement.
        if (isPanelKey(key) || (key == Qt::Key_Right && inPrice)) {
            keyPressEvent(keyEvent);
            return true;
        }
        bool inEntry = inCode || inPrice;
        for (QLineEdit *field : entryFields())
            inEntry = inEntry || field->hasFocus() || field == watched;
        // Configured hot keys are claimed here only outside the six entry fields. A digit bound as
        // a hot key thus still types its digit in the quantity field, yet runs its action from the
        // order table.
        if (!inEntry && keyIndexByKeyCode.contains(key)) {
            keyPressEvent(keyEvent);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // These widgets never see Return themselves; it goes to returnKeyStep by way of
            // keyPressEvent. Any other watched widget keeps its own handling of the key.
            if (watched == ui.lineEdit_wtsl || watched == ui.lineEdit_wtsl2 || watched == ui.lineEdit_wtjg
                || watched == ui.lineEdit_wtjg2 || watched == ui.tableWidget_entrust) {
                keyPressEvent(keyEvent);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// focusCode remembers the last focus move, with one value for a field entered and another for the
// same field left. Leaving the buy price stores 0x44; if the next FocusIn is the buy price and
// still finds 0x44, the typed price stays. Had the buy quantity been visited in between, the code
// would be 0x66 and the price would be refreshed.
void EntrustWidget::trackFocus(QObject *watched, QEvent::Type type)
{
    // A field that gets the focus back with no other watched event in between (the window was only deactivated)
    // keeps what the trader typed.
    switch (type) {
    case QEvent::FocusIn:
        // Moving the focus withdraws a send that is still waiting for its maximum, so a late
        // answer cannot send an order the trader has walked away from.
        sendAfterMaxQuantity = false;
        if (watched == ui.lineEdit_wtjg) {
            if (focusCode != 0x44)
                refreshPriceOnFocus(0);
            focusCode = 0x33;
        } else if (watched == ui.lineEdit_wtjg2) {
            if (focusCode != 0xAA)
                refreshPriceOnFocus(1);
            focusCode = 0x99;
        } else if (watched == ui.lineEdit_wtsl) {
            // The query uses the price in the field, not the remembered one, as the trader may
            // have changed it. It is skipped on a direct return because the answer would overwrite
            // a quantity already typed.
            if (focusCode != 0x66)
                requestMaxQuantity(0, false);
            focusCode = 0x55;
        } else if (watched == ui.lineEdit_wtsl2) {
            if (focusCode != 0xCC)
                requestMaxQuantity(1, false);
            focusCode = 0xBB;
        } else if (watched == ui.lineEdit_zqdm || watched == ui.lineEdit_zqdm2) {
            focusCode = 0x11;
        }
        break;
    // Besides noting which field was left, this clears the current cell of a table that loses the
    // focus, so no row stays armed for Return. The order table is exempt while its menu is open,
    // since the menu itself can take the focus away.
    case QEvent::FocusOut:
        if (watched == ui.lineEdit_wtsl)
            focusCode = 0x66;
        else if (watched == ui.lineEdit_wtsl2)
            focusCode = 0xCC;
        else if (watched == ui.lineEdit_wtjg)
            focusCode = 0x44;
        else if (watched == ui.lineEdit_wtjg2)
            focusCode = 0xAA;
        else if (watched == ui.lineEdit_zqdm)
            focusCode = 0x22;
        else if (watched == ui.lineEdit_zqdm2)
            focusCode = 0x88;
        else if ((watched == ui.tableWidget_entrust && menuClosed) || watched == ui.tableWidget_tran)
            static_cast<QTableWidget *>(watched)->setCurrentCell(-1, -1);
        break;
    // These types leave focusCode as it is, so a click or a key between losing and regaining the
    // focus does not by itself cause a refresh.
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Resize:
        break;
    default:
        focusCode = 0;
        break;
    }
}

// Entering a price field replaces its text with the remembered quote price and asks the maximum at
// that price. The selection comes last because setting the text would drop it; with it, the next
// digit overwrites the selected part.
void EntrustWidget::refreshPriceOnFocus(int side)
{
    // No security chosen yet: nothing to take the price from.
    if ((side == 0 ? ui.labelSecurityCode_buy : ui.labelSecurityCode_sell)->text().isEmpty())
        return;
    fillPriceFromMemory(side);
    requestMaxQuantity(side, true);
    selectPricePart(side);
}

// The order is significant: focusNextEntry and focusPreviousEntry walk this list as a ring, buy
// column first. The filter also uses it to tell typing from hot keys, so a field left out would
// lose bound digits to the hot keys.
QList<QLineEdit *> EntrustWidget::entryFields() const
{
    return { ui.lineEdit_zqdm, ui.lineEdit_wtjg, ui.lineEdit_wtsl, ui.lineEdit_zqdm2, ui.lineEdit_wtjg2,
        ui.lineEdit_wtsl2 };
}

QWidget *EntrustWidget::focusedIn(QObject *watched) const
{
    // The watched widget stands for the focus when the panel is not on screen (key events sent straight to it).
    QWidget *focus = QApplication::focusWidget();
    // Focus in another window does not count. The result can be null; callers compare it with
    // known widgets, so null simply matches none of them.
    if (focus && (focus == this || isAncestorOf(focus)))
        return focus;
    return qobject_cast<QWidget *>(watched);
}

// Reached both from eventFilter and by Qt's normal delivery. The keys in the switch are fixed and
// return there, so a configured binding for one of them in keyIndexByKeyCode has no effect.
void EntrustWidget::keyPressEvent(QKeyEvent *event)
{
    QWidget *focus = focusedIn(keyTarget);
    const int key = event->key();
    // The keypad flag is masked out, so it cannot make a plain key look modified. Only L and Q
    // look at the modifiers: Shift+L, for example, is consumed and runs nothing.
    const Qt::KeyboardModifiers mods
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Outside the two price fields side is -1, and the price keys below are then swallowed without
    // effect.
    const int side = focus == ui.lineEdit_wtjg ? 0 : (focus == ui.lineEdit_wtjg2 ? 1 : -1);
    switch (key) {
    case Qt::Key_Space:
        // Space works as a quick backspace that ignores the cursor position: "10.25" becomes
        // "10.2". An empty text stays empty.
        if (side >= 0) {
            QString text = priceField(side)->text();
            text.chop(1);
            priceField(side)->setText(text);
        }
        return;
    case Qt::Key_Plus:
    // On layouts where plus and equals share a key, this makes the step work without Shift.
    case Qt::Key_Equal:
        if (side >= 0)
            stepPrice(priceField(side), +1);
        return;
    case Qt::Key_Minus:
        if (side >= 0)
            stepPrice(priceField(side), -1);
        return;
    case Qt::Key_Slash:
        cancelAllOrders();
        return;
    case Qt::Key_L:
        // 34 and 80 are indexes into hotKeyActions, not key codes or action numbers, so what L
        // does remains configurable. An index with no entry does nothing.
        if (mods == Qt::NoModifier)
            runHotKeyAction(34);
        else if (mods == Qt::ControlModifier)
            runHotKeyAction(80);
        return;
    case Qt::Key_Q:
        if (mods == Qt::NoModifier)
            runHotKeyAction(39);
        else if (mods == Qt::ControlModifier)
            runHotKeyAction(79);
        return;
    case Qt::Key_Tab:
        focusCycle(focus);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The flag is cleared as it is used, so exactly one Return is swallowed and the next one
        // acts again.
        if (skipNextReturn) {
            skipNextReturn = false;
            return;
        }
        returnKeyStep(focus);
        return;
    case Qt::Key_Up:
        focusPreviousEntry(focus);
        return;
    case Qt::Key_Down:
        focusNextEntry(focus);
        return;
    case Qt::Key_Right:
        if (side >= 0) {
            QLineEdit *field = priceField(side);
            // At the end of the text with nothing selected, Right selects the price part again;
            // before the end it moves one character and drops the selection. With the cursor at
            // the end of a selection it does nothing.
            if (field->cursorPosition() == field->text().size() && !field->hasSelectedText()) {
                const QPair<int, int> range = pricePartRange(field);
                field->setSelection(range.first, range.second);
            } else if (field->cursorPosition() < field->text().size()) {
                field->setCursorPosition(field->cursorPosition() + 1);
            }
        }
        return;
    default:
        break;
    }
    // Two look-ups lead to an action: key code to index here, then index to action number in
    // runHotKeyAction.
    const auto index = keyIndexByKeyCode.constFind(key);
    if (index != keyIndexByKeyCode.constEnd())
        runHotKeyAction(index.value());
}

// Changes the price by stepprice in the given direction, +1 or -1. Text that is not a finite
// number, or a step that is not positive, leaves the field untouched.
void EntrustWidget::stepPrice(QLineEdit *field, int direction)
{
    bool ok = false;
    const double price = field->text().toDouble(&ok);
    if (!ok || !std::isfinite(price) || !(stepprice > 0))
        return;
    // Prices keep the security's decimals; going down stops at the smallest tick, never at 0 or below.
    const double tick = std::pow(10.0, -priceDecimals);
    double next = price + direction * stepprice;
    if (direction < 0) {
        // Half a tick separates zero from the smallest price despite rounding. With two decimals
        // the tick is 0.01: from 0.03 a step of 0.05 down gives -0.02, lifted to 0.01, while 0.00
        // stays as it is.
        if (!(price > tick / 2))
            return;
        next = std::max(next, tick);
    }
    // The result is rounded to the security's decimals, so a finer step can vanish: 10.00 plus
    // 0.001 at two decimals is still "10.00".
    field->setText(QString::number(next, 'f', priceDecimals));
}

void EntrustWidget::returnKeyStep(QWidget *focus)
{
    if (focus == ui.lineEdit_zqdm || focus == ui.lineEdit_zqdm2) {
        ui.lineEdit_wtjg->setFocus(Qt::OtherFocusReason);
        selectPricePart(0);
    } else if (focus == ui.lineEdit_wtjg || focus == ui.lineEdit_wtjg2) {
        const int side = focus == ui.lineEdit_wtjg ? 0 : 1;
        // With this setting at 1, Return in the price sends without a stop in the quantity field;
        // otherwise it moves on to the quantity.
        if (swjgzjfswt == 1) {
            // The order leaves once the answer has filled the quantity. An answer that cannot come must not
            // swallow the key: with the link down or nothing to ask the send goes on at once, and when the engine
            // could not hand the query over or the link drops while it is out, on the engine's word. Its checks,
            // or the refusal of the link, then say what happened.
            if (VexBizLogic::GetInstance()->GetConnectStatus() && requestMaxQuantity(side, false))
                sendAfterMaxQuantity = true;
            else
                sendDecision(side);
        } else {
            // The result is ignored because the move to the quantity does not depend on it. If an
            // answer comes, showMaxQuantity fills the field and selects the proposal again.
            requestMaxQuantity(side, false);
            quantityField(side)->setFocus(Qt::OtherFocusReason);
            quantityField(side)->selectAll();
        }
    } else if (focus == ui.lineEdit_wtsl || focus == ui.lineEdit_wtsl2) {
        sendDecision(focus == ui.lineEdit_wtsl ? 0 : 1);
    } else if (focus == ui.tableWidget_entrust && ui.tableWidget_entrust->currentRow() >= 0) {
        cancelOrderAtRow(ui.tableWidget_entrust->currentRow());
    }
}

// Tab's ring adds the account box as a seventh stop; from there (6 + 1) % 7 leads back to the
// first code field. From a table, which is not in the ring, Tab leaves the focus where it is.
void EntrustWidget::focusCycle(QWidget *focus)
{
    const QList<QWidget *> cycle { ui.lineEdit_zqdm, ui.lineEdit_wtjg, ui.lineEdit_wtsl, ui.lineEdit_zqdm2,
        ui.lineEdit_wtjg2, ui.lineEdit_wtsl2, ui.comboBox_fundAccountId };
    const int at = cycle.indexOf(focus);
    if (at >= 0)
        cycle.at((at + 1) % cycle.size())->setFocus(Qt::OtherFocusReason);
}

// A line edit does not select its text by itself for OtherFocusReason. The selection has to follow
// setFocus, because trackFocus may rewrite the price when the focus arrives.
void EntrustWidget::focusEntry(QLineEdit *field)
{
    field->setFocus(Qt::OtherFocusReason);
    if (field == ui.lineEdit_wtjg)
        selectPricePart(0);
    else if (field == ui.lineEdit_wtjg2)
        selectPricePart(1);
    else
        field->selectAll();
}

// Wraps at both ends and accepts -1 for no current row. With three rows, down from row 2 or from
// none gives 0; up from row 0 or from none gives 2.
void EntrustWidget::stepRow(QTableWidget *table, int direction)
{
    const int rows = table->rowCount();
    if (rows == 0)
        return;
    int row = table->currentRow();
    if (direction > 0)
        row = row < 0 || row >= rows - 1 ? 0 : row + 1;
    else
        row = row <= 0 ? rows - 1 : row - 1;
    // Selecting the row also makes it current, and the current row is the one Return cancels.
    table->selectRow(row);
}

void EntrustWidget::stepAccount(int direction)
{
    QComboBox *box = ui.comboBox_fundAccountId;
    const int count = box->count();
    if (count == 0)
        return;
    int index = box->currentIndex();
    if (direction > 0)
        index = index < 0 || index >= count - 1 ? 0 : index + 1;
    else
        index = index <= 0 ? count - 1 : index - 1;
    // The box's own change signal carries the switch further. With a single account the index does
    // not change and no signal follows.
    box->setCurrentIndex(index);
}

// Down means the next field in the entry fields, the next row in a table and the next account in
// the account box. From anywhere else it goes to the first code field.
void EntrustWidget::focusNextEntry(QWidget *focus)
{
    const QList<QLineEdit *> order = entryFields();
    const int at = order.indexOf(qobject_cast<QLineEdit *>(focus));
    if (at >= 0)
        return focusEntry(order.at((at + 1) % order.size()));
    if (focus == ui.tableWidget_entrust || focus == ui.tableWidget_tran)
        return stepRow(static_cast<QTableWidget *>(focus), +1);
    if (focus == ui.comboBox_fundAccountId)
        return stepAccount(+1);
    focusEntry(ui.lineEdit_zqdm);
}

void EntrustWidget::focusPreviousEntry(QWidget *focus)
{
    const QList<QLineEdit *> order = entryFields();
    const int at = order.indexOf(qobject_cast<QLineEdit *>(focus));
    // The size is added before subtracting because % keeps a negative sign in C++: from the first
    // field, (0 + 6 - 1) % 6 gives 5, the last one.
    if (at >= 0)
        return focusEntry(order.at((at + order.size() - 1) % order.size()));
    if (focus == ui.tableWidget_entrust || focus == ui.tableWidget_tran)
        return stepRow(static_cast<QTableWidget *>(focus), -1);
    if (focus == ui.comboBox_fundAccountId)
        return stepAccount(-1);
    focusEntry(ui.lineEdit_zqdm);
}

// Maps the index to a configured action number and runs it on the panel. Indexes without an entry,
// and action numbers without a case, do nothing.
void EntrustWidget::runHotKeyAction(int index)
{
    const auto found = hotKeyActions.constFind(index);
    if (found == hotKeyActions.constEnd())
        return;
    QWidget *focus = focusedIn(keyTarget);
    switch (found.value()) {
    case 0:
        emit sig_queryFund();
        break;
    case 2: {
        // Switches between the two code fields: from the first to the second, and from any other
        // place to the first.
        QLineEdit *target = focus == ui.lineEdit_zqdm ? ui.lineEdit_zqdm2 : ui.lineEdit_zqdm;
        target->setFocus(Qt::OtherFocusReason);
        target->selectAll();
        break;
    }
    case 3:
        emit sig_queryAllOrder();
        break;
    case 4:
        // Row 0 is the top of the open orders; cancelOrderAtRow ignores the call when the table is
        // empty.
        cancelOrderAtRow(0);
        break;
    case 5:
        cancelAllOrders();
        break;
    case 8:
    case 9: {
        const int side = found.value() == 9 ? 0 : 1;
        // The price is filled explicitly because trackFocus refreshes only on a focus change: with
        // the cursor already in this field no FocusIn would come.
        fillPriceFromMemory(side);
        priceField(side)->setFocus(Qt::OtherFocusReason);
        selectPricePart(side);
        requestMaxQuantity(side, true);
        break;
    }
    case 13:
        if (focus == ui.tableWidget_entrust) {
            ui.lineEdit_zqdm->setFocus(Qt::OtherFocusReason);
        } else {
            ui.tableWidget_entrust->setFocus(Qt::OtherFocusReason);
            // A table that lost the focus has no current cell, so one is set again for Return and
            // the arrows to start from.
            if (ui.tableWidget_entrust->rowCount() > 0)
                ui.tableWidget_entrust->setCurrentCell(0, 0);
        }
        break;
    case 14:
    case 15: {
        if (!isCreditAccount)
            break;
        QButtonGroup *group = found.value() == 14 ? buySideGroup : sellSideGroup;
        const int first = found.value() == 14 ? 1 : 4;
        // Button ids run 1 to 3 for buying and 4 to 6 for selling. For first = 4 the walk is 4, 5,
        // 6, 4; with no button checked the id is -1 and the walk starts at first.
        const int next = group->checkedId() < first || group->checkedId() >= first + 2 ? first : group->checkedId() + 1;
        group->button(next)->setChecked(true);
        break;
    }
    case 16:
        openPositionPopup();
        break;
    case 17:
        openDealPopup();
        break;
    default:
        break;
    }
}

void EntrustWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs each time the panel is shown, so entry starts at the first code field again, wherever
    // the focus was before.
    ui.lineEdit_zqdm->setFocus(Qt::OtherFocusReason);
}
