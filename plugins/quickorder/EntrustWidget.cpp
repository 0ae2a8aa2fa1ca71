/*
 * Runs the desk's order panel: a buy and a sell column, the tables of open and finished orders,
 * the fund line and two pop-ups. Requests leave as signals to an AgwEntrust engine living in its
 * own thread, and its answers return as signals to slots here, so neither side calls the other
 * directly during normal work. The chosen fund account ties the parts together: the engine is told
 * of a change first and queried afterwards, and its account-changed signal empties the columns and
 * tables. Pushes from the signal hub and a two-second timer keep the pop-ups and the maximum
 * quantities current.
 */
#include "EntrustWidget.h"

#include "AgwEntrust.h"
#include "DealShowWidget.h"
#include "InfoShow.h"
#include "QuickorderSignalCenter.h"
#include "TradeConfirmForm.h"

#include <ClientConfig.h>
#include <MessageIdentifiers.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <SingleQuoteShow.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

EntrustWidget::EntrustWidget(QWidget *parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    tables = EntrustOrderTables(ui.tableWidget_entrust, ui.tableWidget_tran);

    // Qt style sheets can select by object name, so one rule reaches all four frames. The names
    // are no longer unique afterwards, and findChild() by name cannot tell these widgets apart.
    for (QFrame *f : { ui.frame_buyTitle, ui.frame_sellTitle, ui.frame_finishedTitle, ui.frame_unfinishedTitle })
        f->setObjectName(QStringLiteral("frameTitle"));
    for (QFrame *f : { ui.frame_buyInfo, ui.frame_sellInfo, ui.frame_finishedInfo, ui.frame_unfinishedInfo })
        f->setObjectName(QStringLiteral("frameContent"));
    for (QLabel *l :
        { ui.labelSecurityCode_buy, ui.labelSecurityCode_sell, ui.labelAvaliable_buy, ui.labelAvaliable_sell })
        l->setObjectName(QStringLiteral("labelT0Value"));

    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        // A missing entry or one that is no number also reads as 0 and so selects the standard
        // quote.
        useStandardQuote = settings.value(QStringLiteral("Login/quote"), 0).toInt() == 0;
    }

    ui.comboBox_fundAccountId->setView(new QListView(ui.comboBox_fundAccountId));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    setSizePolicy(policy);

    // The tables' viewports are listed besides the tables because an item view receives mouse
    // events on its viewport but key events on itself.
    for (QObject *watched : std::initializer_list<QObject *> { ui.lineEdit_zqdm, ui.lineEdit_zqdm2, ui.lineEdit_wtjg,
             ui.lineEdit_wtjg2, ui.lineEdit_wtsl, ui.lineEdit_wtsl2, ui.tableWidget_entrust, ui.tableWidget_tran,
             ui.tableWidget_entrust->viewport(), ui.tableWidget_tran->viewport(), ui.comboBox_fundAccountId,
             ui.radioButton_buy, ui.radioButton_marginBuy, ui.radioButton_repayBuy, ui.radioButton_sell,
             ui.radioButton_marginSell, ui.radioButton_repaySell })
        watched->installEventFilter(this);

    ui.tableWidget_entrust->setContextMenuPolicy(Qt::CustomContextMenu);
    tableMenu = new QMenu(ui.tableWidget_entrust);

    // A one-digit quantity is a valid order; the leading digit only keeps zeros out.
    const QRegularExpression quantity(QStringLiteral("^[1-9][0-9]*$"));
    ui.lineEdit_wtsl->setValidator(new QRegularExpressionValidator(quantity, ui.lineEdit_wtsl));
    ui.lineEdit_wtsl2->setValidator(new QRegularExpressionValidator(quantity, ui.lineEdit_wtsl2));
    // Needs a point and at least one decimal to be acceptable: "12" counts as unfinished, "12.3"
    // is complete, and a fifth decimal cannot be typed. Text set by code is not held back by a
    // validator.
    const QRegularExpression price(QStringLiteral("^[0-9]{1,12}[.][0-9]{1,4}$"));
    ui.lineEdit_wtjg->setValidator(new QRegularExpressionValidator(price, ui.lineEdit_wtjg));
    ui.lineEdit_wtjg2->setValidator(new QRegularExpressionValidator(price, ui.lineEdit_wtjg2));
    // The validator matches the whole text even without a leading ^, so letters before the digits
    // are refused too.
    const QRegularExpression code(QStringLiteral("[0-9]+$"));
    ui.lineEdit_zqdm->setValidator(new QRegularExpressionValidator(code, ui.lineEdit_zqdm));
    ui.lineEdit_zqdm2->setValidator(new QRegularExpressionValidator(code, ui.lineEdit_zqdm2));

    for (QLabel *l :
        { ui.labelSecurityCode_buy, ui.labelSecurityCode_sell, ui.labelAvaliable_buy, ui.labelAvaliable_sell }) {
        l->setFocusPolicy(Qt::NoFocus);
        l->setEnabled(false);
    }
    // Checked before the groups are connected below, so these first selections do not run the
    // toggle slots.
    ui.radioButton_buy->setChecked(true);
    ui.radioButton_sell->setChecked(true);

    // The ids run on across the two groups, 1 to 3 for buying and 4 to 6 for selling, so an id
    // alone tells the side. The groups have no parent and are freed in the destructor.
    buySideGroup = new QButtonGroup();
    buySideGroup->addButton(ui.radioButton_buy, 1);
    buySideGroup->addButton(ui.radioButton_marginBuy, 2);
    buySideGroup->addButton(ui.radioButton_repayBuy, 3);
    sellSideGroup = new QButtonGroup();
    sellSideGroup->addButton(ui.radioButton_sell, 4);
    sellSideGroup->addButton(ui.radioButton_marginSell, 5);
    sellSideGroup->addButton(ui.radioButton_repaySell, 6);
    connect(buySideGroup, &QButtonGroup::idToggled, this, &EntrustWidget::SlotBuyRadioButtonToggled);
    connect(sellSideGroup, &QButtonGroup::idToggled, this, &EntrustWidget::SlotSellRadioButtonToggled);

    // Tables: the open orders and the finished ones of this desk.
    tables.setUp();
    const QString labelColour
        = SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("MultiMarketShow_LABEL"));
    QList<QLabel *> coloured { ui.label_6, ui.label_fundName1, ui.label_fundName2, ui.label_fundName3, ui.label_shFund,
        ui.label_szFund, ui.label_fund3, ui.label_8, ui.label_9 };
    // Row 2 is left out, so its labels keep the colour they had.
    for (int row : { 0, 1, 3, 4, 5 })
        coloured << ui.buyRowLabels[row] << ui.sellRowLabels[row];
    for (QLabel *l : coloured) {
        // Changing a copy of the label's own palette keeps its other colours.
        QPalette palette = l->palette();
        palette.setColor(QPalette::All, QPalette::WindowText, QColor(labelColour));
        l->setPalette(palette);
    }

    // With an input method active, keystrokes could be composed into text instead of arriving as
    // plain key presses, which digits and hot keys depend on.
    for (QWidget *w : std::initializer_list<QWidget *> { ui.lineEdit_zqdm, ui.lineEdit_zqdm2, ui.lineEdit_wtjg,
             ui.lineEdit_wtjg2, ui.lineEdit_wtsl, ui.lineEdit_wtsl2, ui.tableWidget_entrust, ui.tableWidget_tran })
        w->setAttribute(Qt::WA_InputMethodEnabled, false);

    // The engine and its thread.
    worker = new AgwEntrust();
    workerThread = new QThread();
    worker->moveToThread(workerThread);
    // Deleted in its own thread once the loop has ended, so no slot of it runs on a freed object.
    connect(workerThread, &QThread::finished, worker, &QObject::deleteLater);
    // Arguments of signals that cross threads are copied through Qt's meta-type system, so the
    // type name is registered before the connections are used.
    qRegisterMetaType<int64_t>("int64_t");
    // The engine lives in another thread, so these connections are queued: an emit returns at
    // once, and the engine handles the requests in the order they were emitted. Code here must not
    // expect a result right after an emit.
    connect(this, &EntrustWidget::sig_SingleEntrustReq, worker, &AgwEntrust::SlotSingleEntrustReq);
    connect(this, &EntrustWidget::sig_cancelOrder, worker, &AgwEntrust::SlotCancelOrder);
    connect(this, &EntrustWidget::sig_cancelAllOrder, worker, &AgwEntrust::SlotCancelAllOrder);
    connect(this, &EntrustWidget::sig_reqMaxEntrust, worker, &AgwEntrust::SlotReqMaxEntrust);
    connect(this, &EntrustWidget::sig_queryFund, worker, &AgwEntrust::SlotFundUpdate);
    connect(this, &EntrustWidget::sig_changeFundAccountId, worker, &AgwEntrust::SlotChangeFundAccountId);
    connect(this, &EntrustWidget::sig_queryAllOrder, worker, &AgwEntrust::SlotQueryAllOrder);
    connect(this, &EntrustWidget::sig_agwNewTimer, worker, &AgwEntrust::SlotNewTimer);
    connect(worker, &AgwEntrust::sig_orderUpdate, this, &EntrustWidget::SlotTradePush);
    connect(worker, &AgwEntrust::sig_fundUpdate, this, &EntrustWidget::SlotFundUpdate);
    connect(worker, &AgwEntrust::sig_creditFundUpdate, this, &EntrustWidget::SlotCreditFundUpdate);
    // Another desk's orders add no rows here, but the cash and positions they move are this panel's maxima.
    connect(worker, &AgwEntrust::sig_fundPushed, this, [this] { refreshMaxQuantities(); });
    connect(worker, &AgwEntrust::sig_maxOrderUpdate, this, &EntrustWidget::SlotMaxOrderUpdated);
    connect(worker, &AgwEntrust::sig_maxOrderUnanswered, this, &EntrustWidget::SlotMaxOrderUnanswered);
    connect(worker, &AgwEntrust::sig_allOrderUpdate, this, &EntrustWidget::SlotAllOrderUpdate);
    connect(worker, &AgwEntrust::sig_accountChanged, this, &EntrustWidget::SlotAgwAccountChanged);
    workerThread->start();

    SecurityTools *lookUp = TransationBackstage::GetInstance()->securityTools();
    buySecurityTool = new SecurityTool(this);
    connect(buySecurityTool, &SecurityTool::securityChanged, this, &EntrustWidget::SlotSecurityIdBuyChanged);
    lookUp->setLineEditForSecurityCode(ui.lineEdit_zqdm, buySecurityTool);
    sellSecurityTool = new SecurityTool(this);
    connect(sellSecurityTool, &SecurityTool::securityChanged, this, &EntrustWidget::SlotSecurityIdSellChanged);
    lookUp->setLineEditForSecurityCode(ui.lineEdit_zqdm2, sellSecurityTool);
    // textEdited reports typing but not setText() or clear(), so code that fills or empties the
    // field does not come through onCodeEdited().
    connect(ui.lineEdit_zqdm, &QLineEdit::textEdited, this, [this](const QString &text) { onCodeEdited(0, text); });
    connect(ui.lineEdit_zqdm2, &QLineEdit::textEdited, this, [this](const QString &text) { onCodeEdited(1, text); });

    // Loaded before the first account request, so the parameters are in place by the time any
    // engine answer is handled.
    loadT0Params();
    ui.lineEdit_zqdm->setFocus();

    VexBusinessData *store = VexBusinessData::GetInstance();
    ui.comboBox_fundAccountId->addItems(store->GetFundAccounts());
    // Credit accounts follow the ordinary ones in the list.
    ui.comboBox_fundAccountId->addItems(store->GetCreditFundAccounts());
    fundAccount = ui.comboBox_fundAccountId->currentText();
    // The account goes out before the queries. As the engine takes requests in order, the orders
    // and funds asked for below belong to this account.
    emit sig_changeFundAccountId(fundAccount);
    updateAccountTypeView();
    emit sig_queryAllOrder();
    emit sig_queryFund();
    emit sig_agwNewTimer();

    refreshTimer = new QTimer(this);
    // The empty QOverload picks the versions without a map, which just refresh open pop-ups. The
    // hub's pushes further down use the versions with a map.
    connect(refreshTimer, &QTimer::timeout, this, QOverload<>::of(&EntrustWidget::SlotShareUpdateData));
    connect(refreshTimer, &QTimer::timeout, this, QOverload<>::of(&EntrustWidget::SlotDealUpdateData));
    refreshTimer->start(2000);

    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    connect(hub, &QuickorderSignalCenter::sig_shareUpdate, this,
        QOverload<QVariantMap>::of(&EntrustWidget::SlotShareUpdateData));
    connect(hub, &QuickorderSignalCenter::sig_quoteUpdate, this, &EntrustWidget::SlotUpdateQuoteInfo);
    connect(hub, &QuickorderSignalCenter::sig_tradePush, this,
        QOverload<QVariantMap>::of(&EntrustWidget::SlotDealUpdateData));
    connect(hub, &QuickorderSignalCenter::sig_T0ParamChanged, this, &EntrustWidget::SlotParamChanged);

    // The book of the chosen security beside the columns; the panel lays itself out in its host.
    quotePanel = new SingleQuoteShow(ui.widget_quote, QStringLiteral("Quickorder"));
}

EntrustWidget::~EntrustWidget()
{
    if (worker) {
        // The stop is queued behind what the engine was already asked, so an order or a cancel-all requested just
        // before the desk closes still goes out; then wait, so the engine never dies in the middle of a request.
        QThread *thread = workerThread;
        // With the engine as context the lambda runs in the engine's thread, after the calls
        // already queued there.
        QMetaObject::invokeMethod(
            worker, [thread] { thread->quit(); }, Qt::QueuedConnection);
        // Blocks until the thread has ended. The engine has by then been deleted through the
        // finished connection, so its pointer is cleared below and not deleted again.
        workerThread->wait();
        delete workerThread;
        worker = nullptr;
    }
    delete quotePanel;
    // The tools are children of this panel, but a deleted child leaves its parent's list, so Qt
    // does not free them a second time.
    delete buySecurityTool;
    delete sellSecurityTool;
    delete buySideGroup;
    delete sellSideGroup;
}

// In this and the next three functions side 0 is the buy column and any other value the sell
// column.
QLineEdit *EntrustWidget::codeField(int side) const
{
    return side == 0 ? ui.lineEdit_zqdm : ui.lineEdit_zqdm2;
}

QLineEdit *EntrustWidget::priceField(int side) const
{
    return side == 0 ? ui.lineEdit_wtjg : ui.lineEdit_wtjg2;
}

QLineEdit *EntrustWidget::quantityField(int side) const
{
    return side == 0 ? ui.lineEdit_wtsl : ui.lineEdit_wtsl2;
}

QLabel *EntrustWidget::maxLabel(int side) const
{
    return side == 0 ? ui.labelAvaliable_buy : ui.labelAvaliable_sell;
}

void EntrustWidget::loadT0Params()
{
    load();
}

// The parameters are loaded first because the tables and the conversion read the new units. The
// conversion must follow each load exactly once: it rescales the numbers on screen, and
// previousHuBondUnit stays different from huBondUnit until the next load, so a second call would
// rescale them again.
void EntrustWidget::SlotParamChanged()
{
    loadT0Params();
    refillTables();
    convertBondUnits();
    SlotShareUpdateData();
    if (confirmForm) {
        // Deleted later, so that a call still running inside the form can return first.
        confirmForm->deleteLater();
        confirmForm = nullptr;
    }
}

// Rescales what the columns show after the Shanghai bond unit has changed, and does nothing for
// other securities. Going from 0 to 1 turns a maximum of 12 into 120; going back turns 125 into
// 12, as whole division drops the rest.
void EntrustWidget::convertBondUnits()
{
    if (securityType != 4 || previousHuBondUnit == huBondUnit || marketId != 101)
        return;
    if (previousHuBondUnit == 0) {
        for (int side : { 0, 1 }) {
            // Widened before multiplying: 300000000 times 10 does not fit an int.
            quantityField(side)->setText(QString::number(qint64(quantityField(side)->text().toInt()) * 10));
            maxLabel(side)->setText(QString::number(qint64(maxLabel(side)->text().toInt()) * 10));
        }
        ui.label_buyPice->setText(QStringLiteral("张"));
        ui.label_sellPice->setText(QStringLiteral("张"));
    } else if (previousHuBondUnit == 1) {
        for (int side : { 0, 1 }) {
            const int quantity = quantityField(side)->text().toInt();
            // An empty field reads as 0 and is left empty.
            if (quantity > 0)
                quantityField(side)->setText(QString::number(quantity / 10));
            maxLabel(side)->setText(QString::number(maxLabel(side)->text().toInt() / 10));
        }
        ui.label_buyPice->setText(QStringLiteral("手"));
        ui.label_sellPice->setText(QStringLiteral("手"));
    }
}

// Fits the fund line and the side buttons to the account. The first two value labels serve both
// kinds: Shanghai and Shenzhen cash for an ordinary account, cash and margin for a credit one, as
// SlotFundUpdate() and SlotCreditFundUpdate() fill them.
void EntrustWidget::updateAccountTypeView()
{
    isCreditAccount = VexBusinessData::GetInstance()->GetFundAccountType(fundAccount) == TSFundAccountType(7);
    const QList<QRadioButton *> creditButtons { ui.radioButton_marginBuy, ui.radioButton_repayBuy,
        ui.radioButton_marginSell, ui.radioButton_repaySell };
    if (isCreditAccount) {
        ui.label_fundName3->setVisible(true);
        ui.label_fund3->setVisible(true);
        ui.label_fund3->setMinimumWidth(120);
        ui.label_fundName1->setText(QStringLiteral("可用资金："));
        ui.label_fundName2->setText(QStringLiteral("可用保证金："));
        ui.label_fundName3->setText(QStringLiteral("融券冻结金额："));
        for (QRadioButton *b : creditButtons)
            b->setEnabled(true);
    } else {
        ui.label_fundName3->setVisible(false);
        ui.label_fund3->setVisible(false);
        ui.label_fundName1->setText(QStringLiteral("上海可用资金："));
        ui.label_fundName2->setText(QStringLiteral("深圳可用资金："));
        // The plain sides are chosen before the credit buttons are disabled, so that a margin or
        // repay side picked under a credit account does not stay selected where it cannot be
        // changed by hand.
        ui.radioButton_buy->setChecked(true);
        ui.radioButton_sell->setChecked(true);
        for (QRadioButton *b : creditButtons)
            b->setEnabled(false);
    }
}

void EntrustWidget::SlotFundUpdate(double sh, double sz)
{
    // An amount beyond 99999999999999 in either direction is shown as 0.000 rather than as a long
    // row of digits.
    auto bounded = [](double v) { return (v > 99999999999999.0 || v < -99999999999999.0) ? 0.0 : v; };
    ui.label_shFund->setText(QString::number(bounded(sh), 'f', 3));
    ui.label_szFund->setText(QString::number(bounded(sz), 'f', 3));
    // The cast gives null when no pop-up is open, and the update is then skipped.
    if (auto *popup = qobject_cast<InfoShow *>(positionPopup))
        popup->updateFundTable(fundAccount);
}

void EntrustWidget::SlotCreditFundUpdate(double available, double margin, double frozen)
{
    ui.label_shFund->setText(QString::number(available, 'f', 3));
    ui.label_szFund->setText(QString::number(margin, 'f', 3));
    ui.label_fund3->setText(QString::number(frozen, 'f', 3));
    if (auto *popup = qobject_cast<InfoShow *>(positionPopup))
        popup->updateFundTable(fundAccount);
}

void EntrustWidget::on_comboBox_fundAccountId_currentIndexChanged(int)
{
    // Same order as in the constructor: account first, queries after it. The columns are not
    // emptied here but in SlotAgwAccountChanged(), once the engine reports the change.
    fundAccount = ui.comboBox_fundAccountId->currentText();
    emit sig_changeFundAccountId(fundAccount);
    updateAccountTypeView();
    emit sig_queryAllOrder();
    emit sig_queryFund();
}

// Empties everything that belonged to the former account. With currentSecurity cleared, position
// pushes no longer ask for maxima until a security is chosen again, and maxAnswered marks both
// maxima as still unanswered.
void EntrustWidget::SlotAgwAccountChanged()
{
    currentSecurity.clear();
    for (int side : { 0, 1 }) {
        codeField(side)->clear();
        priceField(side)->clear();
        quantityField(side)->clear();
        maxLabel(side)->clear();
        maxAnswered[side] = false;
    }
    ui.labelSecurityCode_buy->clear();
    ui.labelSecurityCode_sell->clear();
    ui.label_buyPice->clear();
    ui.label_sellPice->clear();
    // Removing the rows this way keeps the columns and their headers.
    ui.tableWidget_entrust->setRowCount(0);
    ui.tableWidget_tran->setRowCount(0);
}

void EntrustWidget::SlotShareUpdateData(QVariantMap map)
{
    // Runs ahead of the filter below, so an open pop-up is refreshed even by a push for another
    // account or security.
    SlotShareUpdateData();
    // Only the shown security's position bounds what the columns may trade; the cash comes with the fund push.
    if (map.value(KEY_FUND_ACCOUNT).toString() != fundAccount || currentSecurity.isEmpty()
        || map.value(KEY_SECURITY).toString() != currentSecurity.section(QLatin1Char('.'), 0, 0)
        || map.value(KEY_MARKET_CODE).toUInt() != marketId)
        return;
    // A re-read that took the position out: the maxima shown are the counter's answers from before, so ask
    // again whatever the refresh setting.
    if (map.value(KEY_REMOVED).toBool()) {
        requestMaxQuantity(0, false, true);
        requestMaxQuantity(1, false, true);
        return;
    }
    // A position moved by a fill or a cancel, on this desk or another.
    refreshMaxQuantities();
}

void EntrustWidget::SlotShareUpdateData()
{
    // The pop-up follows the panel's account, also after an account change.
    if (auto *popup = qobject_cast<InfoShow *>(positionPopup))
        popup->updatePositionTable(fundAccount);
}

void EntrustWidget::openPositionPopup()
{
    // One pop-up at a time: the key brings an open one to the front.
    if (positionPopup) {
        positionPopup->raise();
        positionPopup->activateWindow();
        return;
    }
    auto *popup = new InfoShow(fundAccount, this);
    connect(popup, &InfoShow::sig_windowMinimized, this, &EntrustWidget::SlotClosePosition);
    connect(popup, &InfoShow::sig_windowClosed, this, &EntrustWidget::SlotClosePosition);
    // Stored before the window is shown, so a signal it sends while opening already finds it in
    // SlotClosePosition().
    positionPopup = popup;
    popup->showNormal();
}

// Minimising counts as closing. The pointer is cleared at once, so a second signal from the same
// window does nothing and the next key press builds a new one.
void EntrustWidget::SlotClosePosition()
{
    // Called from the pop-up's own signals: it is released once they have returned.
    if (positionPopup)
        positionPopup->deleteLater();
    positionPopup = nullptr;
}

// A pushed trade changes nothing here: an open deal pop-up is re-read by the two-second timer
// through the version without a map.
void EntrustWidget::SlotDealUpdateData(QVariantMap) { }

void EntrustWidget::SlotDealUpdateData()
{
    // Passes the panel's present account each time, so the pop-up follows an account change at the
    // next tick.
    if (auto *popup = qobject_cast<DealShowWidget *>(dealPopup))
        popup->updateDealTable(fundAccount);
}

void EntrustWidget::openDealPopup()
{
    // One deal pop-up per panel: the hot key brings an open one to the front.
    if (dealPopup) {
        dealPopup->raise();
        dealPopup->activateWindow();
        return;
    }
    auto *popup = new DealShowWidget(fundAccount, this);
    dealPopup = popup;
    connect(popup, &DealShowWidget::sig_windowMinimized, this, &EntrustWidget::SlotCloseDeal);
    connect(popup, &DealShowWidget::sig_windowClosed, this, &EntrustWidget::SlotCloseDeal);
    popup->showNormal();
}

// Works as SlotClosePosition() does: the window is released after its own signal has returned, and
// a repeated signal finds no pop-up and stops.
void EntrustWidget::SlotCloseDeal()
{
    if (!dealPopup)
        return;
    dealPopup->deleteLater();
    dealPopup = nullptr;
}
