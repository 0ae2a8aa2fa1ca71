/*
 * Form for moving one security between a customer's ordinary account and credit account, with side
 * 22 as the transfer in and side 19 as the transfer out. Choosing a credit account, a security or
 * a side clears the quantities and then loads the available quantity, either straight from the
 * local store or through a query whose answer arrives later as a backstage signal. The transfer
 * button turns the form's state into one order record and hands it to a confirmation dialog. The
 * chosen security is held as a "code.market" key, and an empty key means that none is chosen. A
 * table under the form lists the credit accounts' balances and is refreshed by its own signal,
 * independently of the transfer.
 */
#include "SingleCollateralWidget.h"

#include "MargindeskBackstage.h"
#include "confirm/OrderMessageWidget.h"
#include "entry/MarginTradeWidget.h"

#include <ClientConfig.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableWidget.h>
#include <MessageIdentifiers.h>
#include <OrderEntryKit.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <SingleQuoteShow.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace margindesk {

namespace {

// Takes the member as an array reference, so its real size N is deduced and passed on together
// with the field's own bound. A plain char pointer does not compile here, which keeps a wrong size
// from slipping in.
template <std::size_t N> void fill(char (&member)[N], const QByteArray &bytes, std::size_t bound)
{
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()), bound);
}

QLabel *rowLabel(const QString &objectName, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setFixedWidth(70);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The label and fields are created without a parent. They get one when the row joins the rows
// layout, which is already installed on a widget, so nothing has to delete them separately.
QHBoxLayout *formRow(QVBoxLayout *rows, QLabel *label, QList<QWidget *> fields)
{
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    for (QWidget *field : fields) {
        field->setFixedHeight(26);
        row->addWidget(field);
    }
    rows->addLayout(row);
    return row;
}

QToolButton *stepButton(const QString &objectName, const QString &text, const char *icon)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(text);
    button->setFixedSize(26, 26);
    const QPixmap pixmap(QString::fromLatin1(icon));
    // The text set above stays on the button, so a missing image still leaves a readable "-" or
    // "+".
    if (!pixmap.isNull())
        button->setIcon(QIcon(pixmap.scaled(10, 10)));
    return button;
}

// Always two decimals, grouped afterwards: 1234.5 first becomes "1234.50". The grouping divides by
// splitUnit, so it must be at least 1; initWidget sees to that.
QString amountText(double value, int splitUnit)
{
    return VexComUtils::addSpaceToDoubleStr(QString::number(value, 'f', 2), splitUnit);
}

} // namespace

SingleCollateralWidget::SingleCollateralWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    initWidget();
}

// A confirmation may still be open when the form goes away, so it is deleted here; with none open
// the pointer is null and the delete does nothing.
SingleCollateralWidget::~SingleCollateralWidget()
{
    delete m_confirmDialog;
}

OrderMessageWidget *SingleCollateralWidget::confirmDialog() const
{
    return m_confirmDialog;
}

// Only creates and arranges the widgets. Settings, signals and data come in initWidget, which
// relies on every member set here, so the constructor must call this one first.
void SingleCollateralWidget::buildForm()
{
    setObjectName(QStringLiteral("SingleCollateralWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(620, 621);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    outer->addWidget(m_splitter);

    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("widget_top"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setSpacing(0);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *left = new QWidget(top);
    // initWidget finds this widget again by its object name and uses the result without a null
    // check, so the name must be the same in both places.
    left->setObjectName(QStringLiteral("widget_topLeft"));
    auto *rows = new QVBoxLayout(left);
    rows->setContentsMargins(0, 6, 0, 0);

    m_creditAccountCombo = new QComboBox;
    m_creditAccountCombo->setObjectName(QStringLiteral("comboBox_creditFundAccount"));
    formRow(rows, rowLabel(QStringLiteral("label"), QStringLiteral("信用账号")), { m_creditAccountCombo });
    m_fundAccountCombo = new QComboBox;
    m_fundAccountCombo->setObjectName(QStringLiteral("comboBox_fundAccount"));
    formRow(rows, rowLabel(QStringLiteral("label_2"), QStringLiteral("证券账号")), { m_fundAccountCombo });
    m_securityEdit = new QLineEdit;
    m_securityEdit->setObjectName(QStringLiteral("lineEdit_securityCode"));
    formRow(rows, rowLabel(QStringLiteral("label_7"), QStringLiteral("证券代码")), { m_securityEdit });
    m_availableEdit = new QLineEdit;
    m_availableEdit->setObjectName(QStringLiteral("lineEdit_availableQty"));
    formRow(rows, rowLabel(QStringLiteral("label_3"), QStringLiteral("可用数量")), { m_availableEdit });
    m_transferEdit = new QLineEdit;
    m_transferEdit->setObjectName(QStringLiteral("lineEdit_transferQty"));
    m_minusQty = stepButton(
        QStringLiteral("toolButton_minusQty"), QStringLiteral("-"), ":/resource/image/darkblue/icon-minimize.png");
    m_addQty = stepButton(
        QStringLiteral("toolButton_addQty"), QStringLiteral("+"), ":/resource/image/darkblue/icon-plus.png");
    formRow(rows, rowLabel(QStringLiteral("label_4"), QStringLiteral("划转数量")),
        { m_minusQty, m_transferEdit, m_addQty });
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 0, 6, 0);
    m_refresh = new QPushButton(QStringLiteral("刷新"));
    m_refresh->setObjectName(QStringLiteral("pushButton_refresh"));
    m_transfer = new QPushButton(QStringLiteral("划入"));
    m_transfer->setObjectName(QStringLiteral("pushButton_transfer"));
    for (QPushButton *button : { m_refresh, m_transfer }) {
        button->setMinimumSize(70, 26);
        buttons->addWidget(button);
    }
    rows->addLayout(buttons);
    rows->addStretch();
    topLayout->addWidget(left);

    auto *right = new QWidget(top);
    right->setObjectName(QStringLiteral("widget_topRight"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_quoteBox = new QWidget(right);
    m_quoteBox->setObjectName(QStringLiteral("widget_quote"));
    m_quoteBox->setMinimumSize(270, 300);
    m_quoteBox->setMaximumSize(300, 400);
    rightLayout->addWidget(m_quoteBox);
    rightLayout->addStretch();
    topLayout->addWidget(right);
    topLayout->addStretch();
    m_splitter->addWidget(top);

    m_fundTable = new HVTableWidget;
    m_fundTable->setObjectName(QStringLiteral("tableWidget_fund"));
    m_fundTable->setContextMenuPolicy(Qt::CustomContextMenu);
    m_splitter->addWidget(m_fundTable);
}

// The order matters: settings before the first quantity is shown, unit labels before a security
// can change them, table columns before rows, and the user-facing connections last.
void SingleCollateralWidget::initWidget()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    // A missing key is written to the file with its default, so the reads below find a value even
    // on the first start.
    if (!settings.contains(QStringLiteral("Login/isUseLocalCashPosition")))
        settings.setValue(QStringLiteral("Login/isUseLocalCashPosition"), 0);
    if (!settings.contains(QStringLiteral("Login/splitUnit")))
        settings.setValue(QStringLiteral("Login/splitUnit"), 4);
    m_useLocalCashPosition = settings.value(QStringLiteral("Login/isUseLocalCashPosition")).toInt() != 0;
    m_splitUnit = settings.value(QStringLiteral("Login/splitUnit")).toInt();
    // Text that is not a number reads as 0 and also ends up here, as does a negative entry; both
    // give groups of 4.
    if (m_splitUnit < 1) // the digit grouping divides by it
        m_splitUnit = 4;

    // Both fields only display: the ordinary account follows from the credit account, and the
    // available quantity comes from the store.
    m_fundAccountCombo->setEnabled(false);
    m_availableEdit->setEnabled(false);
    m_creditAccountCombo->setView(new QListView(m_creditAccountCombo));
    const QString buttonStyle
        = SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("pushButtonNormalStyle"));
    m_transfer->setStyleSheet(buttonStyle);
    m_refresh->setStyleSheet(buttonStyle);

    m_quotePanel = new SingleQuoteShow(m_quoteBox, QStringLiteral("Margindesk"));
    m_securityTool = new SecurityTool(this);
    connect(m_securityTool, &SecurityTool::securityChanged, m_quotePanel, &SingleQuoteShow::securityCodeChanged);
    connect(m_securityTool, &SecurityTool::securityChanged, this, &SingleCollateralWidget::slotSecurityIdChanged);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(m_securityEdit, m_securityTool);
    connect(m_securityEdit, &QLineEdit::textChanged, this, &SingleCollateralWidget::slotSecurityTextChanged);

    m_transferUnitLabel = MarginTradeWidget::addUnitLabel(m_transferEdit, QStringLiteral("股"));
    m_availableUnitLabel = MarginTradeWidget::addUnitLabel(m_availableEdit, QStringLiteral("股"));
    const QStringList credit = VexBusinessData::GetInstance()->GetCreditFundAccounts();
    m_creditAccountCombo->addItems(credit);
    if (!credit.isEmpty()) {
        m_creditAccountCombo->setCurrentIndex(0);
        // The combo's signal is not connected yet, so the slot is called by hand once to fill the
        // ordinary account. No security is chosen at this point, so no query goes out.
        slotComboCreditAccountChanged(0);
    }
    // These three calls depend on each other: the columns must exist before the cells, and the
    // account list before the rows that are built from it.
    initFundTable();
    loadCreditFunds();
    fillFundTable();

    qobject_cast<QWidget *>(m_quoteBox->parent())->setFixedWidth(270);
    findChild<QWidget *>(QStringLiteral("widget_topLeft"))->setFixedWidth(275);
    m_fundTable->setFixedWidth(552);
    QScreen *screen = QGuiApplication::primaryScreen();
    int height = screen ? screen->availableGeometry().height() : 0;
    // Without a usable screen height a 1080 pixel screen is assumed, which leads to the first
    // split below. On a real height of 768 the table gets 768 - 600 = 168 pixels, and at 700 the
    // lower limit of 120 applies instead of 100.
    if (height <= 0)
        height = 1080;
    if (height >= 900)
        m_splitter->setSizes({ 600, 368 });
    else
        m_splitter->setSizes({ 520, qMax(120, height - 600) }); // never a negative table height

    // Connected only after the combo has been filled, so that adding the accounts does not run the
    // slot in the middle of the set-up.
    connect(m_creditAccountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SingleCollateralWidget::slotComboCreditAccountChanged);
    connect(m_transferEdit, &QLineEdit::editingFinished, this, &SingleCollateralWidget::slotQtyLineEditFinished);
    connect(m_addQty, &QToolButton::clicked, this, &SingleCollateralWidget::slotAddQtyBtnClicked);
    connect(m_minusQty, &QToolButton::clicked, this, &SingleCollateralWidget::slotMinusQtyBtnClicked);
    connect(m_refresh, &QPushButton::clicked, this, &SingleCollateralWidget::slotRefreshBtnClicked);
    connect(m_transfer, &QPushButton::clicked, this, &SingleCollateralWidget::slotTransferBtnClicked);
    MargindeskBackstage *backstage = MargindeskBackstage::GetInstance();
    connect(backstage, &MargindeskBackstage::sigCreditCashPositionUpdate, this,
        &SingleCollateralWidget::slotCreditCashPositionChanged);
    connect(backstage, &MargindeskBackstage::creditFundUpdated, this, &SingleCollateralWidget::slotUpdateMarginFund);
    connect(backstage, &MargindeskBackstage::sigShareUpdate, this, &SingleCollateralWidget::slotShareRemoved);
}

// The side has to be stored before loadAvailableQty runs, because it decides which source is read.
// The reset comes in between, so the old side's figure is not left standing while a query is under
// way.
void SingleCollateralWidget::setTransferSide(int side)
{
    m_transferSide = side;
    resetQuantities();
    loadAvailableQty();
    if (side == 22)
        m_transfer->setText(QStringLiteral("划入"));
    else if (side == 19)
        m_transfer->setText(QStringLiteral("划出"));
}

// The index is ignored and the account is read from the combo's text. When an account has several
// related ordinary accounts the first one is used, since the disabled combo offers no way to pick
// another.
void SingleCollateralWidget::slotComboCreditAccountChanged(int index)
{
    Q_UNUSED(index)
    m_orderAccount = m_creditAccountCombo->currentText();
    m_fundAccountCombo->clear();
    QList<TSFundAccRelationField> relations;
    VexBusinessData::GetInstance()->GetFundAccRelationByFundAccount(m_orderAccount, relations);
    for (const TSFundAccRelationField &relation : qAsConst(relations))
        m_fundAccountCombo->addItem(RecordText::toQString(relation.RelativeFundAccount));
    // The placeholder is compared by its text in loadAvailableQty and showsCashPosition, so all
    // three must use the same word.
    if (relations.isEmpty())
        m_fundAccountCombo->addItem(QStringLiteral("无"));
    m_fundAccountCombo->setCurrentIndex(0);
    resetQuantities();
    loadAvailableQty();
}

// Accepts only keys of the form "code.market". A repeat of the current key is ignored, so a
// quantity already typed for that security is not wiped.
void SingleCollateralWidget::slotSecurityIdChanged(QString securityCode)
{
    if (!securityCode.contains(QLatin1Char('.')) || securityCode == m_securityKey)
        return;
    m_securityKey = securityCode;
    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(m_securityKey, info) != 1)
        return;
    resetQuantities();
    QString unit;
    int step = 0;
    // The type sets both the unit shown and the step of the plus and minus buttons. A type 4
    // security in market 101 counts in 手 by 1, while in other markets it counts in 张 by 10.
    switch (info.SecurityType) {
    case 2:
        unit = QStringLiteral("股"), step = 100;
        break;
    case 3:
        unit = QStringLiteral("份"), step = 100;
        break;
    case 4:
        if (m_securityKey.section(QLatin1Char('.'), 1) == QLatin1String("101"))
            unit = QStringLiteral("手"), step = 1;
        else
            unit = QStringLiteral("张"), step = 10;
        break;
    default:
        break;
    }
    if (step > 0) {
        m_transferUnitLabel->setText(unit);
        m_availableUnitLabel->setText(unit);
        m_qtyStep = step;
    }
    loadAvailableQty();
}

void SingleCollateralWidget::slotSecurityTextChanged(const QString &text)
{
    // A code the look-up does not know drops the security: no book or quantity of the last one stays.
    if (!vexentry::dropsSecurity(text, m_securityKey))
        return;
    // With the key empty, choosing the same security again passes the "same key" test in
    // slotSecurityIdChanged and loads it afresh.
    m_securityKey.clear();
    m_quotePanel->securityCodeChanged(text.trimmed() + QStringLiteral(".0"));
    m_quotePanel->clearUi();
    resetQuantities();
}

// Brings the form back to zero before a new account, security or side is loaded. setText does not
// emit editingFinished, so m_transferQty has to be cleared here along with the text.
void SingleCollateralWidget::resetQuantities()
{
    // Forgetting the query matters after a change of side: a late answer would otherwise replace a
    // transfer out's share quantity with a cash position quantity.
    m_pendingQueryId.reset();
    m_availableQty = 0;
    m_transferQty = 0;
    showAvailable();
    m_transferEdit->setText(QStringLiteral("0"));
}

void SingleCollateralWidget::showAvailable()
{
    m_availableEdit->setText(VexComUtils::addSpaceToIntStr(QString::number(m_availableQty), m_splitUnit));
}

// Chooses the source of the available quantity. A transfer out reads the credit account's shares
// from the store. A transfer in reads the ordinary account's shares only if the local setting is
// on and that account is among the store's fund accounts; otherwise it asks for the credit
// account's cash positions, and the figure changes when the answer arrives.
void SingleCollateralWidget::loadAvailableQty()
{
    if (m_transferSide == 22) {
        const QString ordinary = m_fundAccountCombo->currentText();
        if (ordinary == QStringLiteral("无")) {
            m_availableQty = 0;
            showAvailable();
        } else if (m_useLocalCashPosition && VexBusinessData::GetInstance()->GetFundAccounts().contains(ordinary)) {
            // The store answers at once, so the figure is current when this call returns, unlike
            // in the query branch.
            loadShareQty(ordinary);
        } else {
            queryCreditCashPosition(m_creditAccountCombo->currentText());
        }
    } else if (m_transferSide == 19) {
        loadShareQty(m_creditAccountCombo->currentText());
    }
}

// The credit account's own position shown for a transfer out is gone from the store: nothing is left to move.
void SingleCollateralWidget::slotShareRemoved(QVariantMap data)
{
    // Only removals matter here, and only for a transfer out, because a transfer in does not show
    // the credit account's own shares.
    if (m_transferSide != 19 || !data.value(KEY_REMOVED).toBool())
        return;
    // Rebuilds the key in the form m_securityKey uses, for example code "123456" and market "101"
    // give "123456.101".
    const QString symbol
        = data.value(KEY_SECURITY).toString() + QLatin1Char('.') + data.value(KEY_MARKET_CODE).toString();
    if (symbol != m_securityKey || data.value(KEY_FUND_ACCOUNT).toString() != m_creditAccountCombo->currentText())
        return;
    loadShareQty(m_creditAccountCombo->currentText());
}

// The available quantity shown comes from the credit account's cash positions (see loadAvailableQty).
bool SingleCollateralWidget::showsCashPosition() const
{
    if (m_transferSide != 22)
        return false;
    const QString ordinary = m_fundAccountCombo->currentText();
    return ordinary != QStringLiteral("无")
        && !(m_useLocalCashPosition && VexBusinessData::GetInstance()->GetFundAccounts().contains(ordinary));
}

void SingleCollateralWidget::loadShareQty(const QString &account)
{
    TSShareEntityField share {};
    // Zeroed before the look-up, so an empty account or a security that is not held shows 0 and
    // not the previous figure.
    m_availableQty = 0;
    if (!account.isEmpty() && VexBusinessData::GetInstance()->GetKalShareBySymbol(account, m_securityKey, share) == 1)
        m_availableQty = qint64(share.totalQuantity);
    showAvailable();
}

// Only sends the request. The quantity is set by slotCreditCashPositionChanged once an answer with
// the same sequence id arrives. Without a chosen security or a credit account nothing is sent and
// the shown figure is left alone.
void SingleCollateralWidget::queryCreditCashPosition(const QString &creditAccount)
{
    if (!m_securityKey.contains(QLatin1Char('.')) || creditAccount.isEmpty())
        return;
    TSQueryStockField query;
    // Zeroes the whole record first, so fields that are not filled below go out as zero and not as
    // leftover stack contents.
    std::memset(&query, 0, sizeof query);
    // Unsigned throughout: the ids use the whole 64 bits, and a reply carries the id as unsigned text.
    const quint64 seq = VexComUtils::GetInstance()->GetClientSeqID();
    fill(query.requestParams.clientSeqId, QByteArray::number(seq), 31);
    fill(query.requestParams.custId, creditAccount.toUtf8(), 15);
    fill(query.requestParams.traderName,
        RecordText::toByteArray(VexBusinessData::GetInstance()->GetLoginAccount().UserName), 63);
    fill(query.requestParams.fundAccount, creditAccount.toUtf8(), 63);
    fill(query.securityCode, m_securityKey.section(QLatin1Char('.'), 0, 0).toUtf8(), 15);
    query.marketCode = TSMarketCodeEnum(m_securityKey.section(QLatin1Char('.'), -1).toInt());
    VexBizLogic::GetInstance()->sendQueryCreditCashStockReq(query);
    // Replaces the id of any earlier query, so after two quick refreshes only the second answer
    // counts as the one waited for.
    m_pendingQueryId = seq;
}

// The signal reports that positions changed, but the quantity itself is read from the store. With
// id 42 pending, an answer for 42 reloads the figure, while one for 7, or one without a readable
// id, can only clear it.
void SingleCollateralWidget::slotCreditCashPositionChanged(QVariantMap data)
{
    bool ok = false;
    const quint64 seq = data.value(KEY_CLIENT_SEQ_ID).toString().toULongLong(&ok);
    const QString credit = m_creditAccountCombo->currentText();
    if (!ok || m_pendingQueryId != seq) {
        // Another query's answer (the login's) may have taken the shown cash position out: nothing is left.
        TSShareEntityField held {};
        if (showsCashPosition() && data.value(KEY_FUND_ACCOUNT).toString() == credit && m_availableQty != 0
            && VexBusinessData::GetInstance()->GetKalCreditCashPositionBySymbol(credit, m_securityKey, held) != 1) {
            m_availableQty = 0;
            showAvailable();
        }
        return;
    }
    TSShareEntityField share {};
    // A matching answer whose position is not in the store means nothing is held, so the figure
    // becomes 0. The id stays pending, so a further signal with the same id reads the store again.
    m_availableQty = 0;
    if (!credit.isEmpty()
        && VexBusinessData::GetInstance()->GetKalCreditCashPositionBySymbol(credit, m_securityKey, share) == 1)
        m_availableQty = qint64(share.totalQuantity);
    showAvailable();
}

void SingleCollateralWidget::showTransferQty()
{
    // Plain digits without grouping, unlike the available quantity, because
    // slotQtyLineEditFinished reads this text back with toLongLong, which does not accept grouped
    // digits.
    m_transferEdit->setText(QString::number(m_transferQty));
    // The focus with everything selected lets the user type over the number. If it is left as it
    // is, editingFinished reads the same value back.
    m_transferEdit->setFocus(Qt::OtherFocusReason);
    m_transferEdit->selectAll();
}

void SingleCollateralWidget::slotAddQtyBtnClicked()
{
    m_transferQty += m_qtyStep;
    showTransferQty();
}

void SingleCollateralWidget::slotMinusQtyBtnClicked()
{
    // Stops at zero: with a step of 100, a quantity of 250 goes to 150, 50 and then 0.
    m_transferQty = qMax<qint64>(0, m_transferQty - m_qtyStep);
    showTransferQty();
}

void SingleCollateralWidget::slotQtyLineEditFinished()
{
    bool ok = false;
    const qint64 qty = m_transferEdit->text().toLongLong(&ok);
    // Text that is not a whole number, such as "12a" or an empty edit, counts as 0. The edit keeps
    // the text as typed; only the member changes.
    m_transferQty = ok ? qty : 0;
}

void SingleCollateralWidget::slotRefreshBtnClicked()
{
    // The quantity to transfer is kept, unlike on a change of account or security. In the query
    // case the old available figure stays visible until the answer arrives.
    loadAvailableQty();
}

// Builds the order from the members and not from the edits, so the quantity is the last one taken
// over into m_transferQty. The caller must pass a zeroed record and have checked that the key
// holds a code and a market.
void SingleCollateralWidget::fillEntrust(TSSingleEntrustField &entrust)
{
    const QString code = m_securityKey.section(QLatin1Char('.'), 0, 0);
    const int market = m_securityKey.section(QLatin1Char('.'), -1).toInt();
    VexBusinessData *store = VexBusinessData::GetInstance();
    // m_orderAccount is the credit account for both directions; the side alone tells a transfer in
    // from a transfer out.
    const QByteArray account = m_orderAccount.toLocal8Bit();
    fill(entrust.requestParams.custId, account, 15);
    fill(entrust.requestParams.fundAccount, account, 63);
    const TSTradingUserInfoField user = store->GetLoginAccount();
    fill(entrust.requestParams.traderName, RecordText::toByteArray(user.UserName), 63);
    const QList<TSStockAccountField> stockAccounts = store->GetStockAccounts(m_orderAccount, market);
    // The first stock account for this market is used. If there is none, the field keeps the zeros
    // from the caller.
    if (!stockAccounts.isEmpty()) {
        const TSStockAccountField &first = stockAccounts.first();
        fill(entrust.requestParams.stockAcc, RecordText::toByteArray(first.StockAccount), 63);
    }
    entrust.marketCode = TSMarketCodeEnum(market);
    fill(entrust.securityCode, code.toUtf8(), 15);
    entrust.entrustQuantity = double(m_transferQty);
    entrust.orderType = TSOrderTypeEnum(1);
    entrust.side = TSSideEnum(m_transferSide);
    entrust.businessType = TSBusinessTypeEnum(99);
    // A fresh id is drawn on every call, so two orders built from the same form contents still
    // carry different numbers.
    fill(entrust.kalOrderNo, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()), 63);
}

void SingleCollateralWidget::slotTransferBtnClicked()
{
    // No order without an account and a chosen security: an empty key would send no code and market 0.
    if (m_orderAccount.isEmpty())
        return;
    // Nor for a security other than the one the code edit names.
    const QString typed = m_securityEdit->text();
    // Tested before the missing key, so that a mistyped code gets a message and puts the focus
    // back on the edit, while a form with no security chosen simply does nothing.
    if (vexentry::namesOtherSecurity(typed, m_securityKey)) {
        HVMessageBox::information(this, QStringLiteral("提示"), vexentry::wrongCodeMessage(), 3, 0);
        m_securityEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!m_securityKey.contains(QLatin1Char('.')))
        return;
    // One confirmation at a time: further clicks are ignored until onConfirmClosed has cleared the
    // pointer.
    if (m_confirmDialog)
        return;
    TSSingleEntrustField entrust;
    // fillEntrust sets only part of the record and may skip the stock account, so the rest has to
    // be zero beforehand.
    std::memset(&entrust, 0, sizeof entrust);
    fillEntrust(entrust);
    // The dialog is given a list holding a copy of the order as it stood at the click, so later
    // edits in the form do not alter what is being confirmed.
    m_confirmDialog = new OrderMessageWidget(QList<TSSingleEntrustField> { entrust }, this);
    // Queued: the dialog's notification returns before the dialog is closed and released.
    connect(m_confirmDialog, &OrderMessageWidget::orderClose, this, &SingleCollateralWidget::onConfirmClosed,
        Qt::QueuedConnection);
    m_confirmDialog->show();
}

void SingleCollateralWidget::onConfirmClosed()
{
    OrderMessageWidget *dialog = m_confirmDialog;
    if (!dialog)
        return;
    // Read before the dialog is closed and released. The result only decides whether the focus
    // goes back to the code edit for the next security.
    const bool committed = dialog->isCommitted();
    // Cleared before close, so a second queued notification finds no dialog and returns, and the
    // transfer button works again.
    m_confirmDialog = nullptr;
    dialog->close();
    dialog->deleteLater();
    if (committed)
        m_securityEdit->setFocus(Qt::OtherFocusReason);
}

// ---- The credit accounts' table ----

void SingleCollateralWidget::initFundTable()
{
    auto *header = new HVHorizontalHeaderView(-1, m_fundTable);
    header->setColumnAlignment(0, Qt::AlignCenter);
    // The columns must exist before the labels are set, because setHorizontalHeaderLabels fills
    // only existing columns.
    m_fundTable->setColumnCount(6);
    m_fundTable->setHorizontalHeader(header);
    auto *delegate = new HVCommonDelegate(-1, m_fundTable);
    delegate->setShowSelectItemColor(true);
    m_fundTable->setItemDelegate(delegate);
    m_fundTable->setAlternatingRowColors(true);
    m_fundTable->verticalHeader()->setVisible(false);
    m_fundTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fundTable->setShowGrid(false);
    header->setStretchLastSection(true);
    m_fundTable->setHorizontalHeaderLabels({ QStringLiteral("序号"), QStringLiteral("资金账户"),
        QStringLiteral("总资产"), QStringLiteral("非高流通可用"), QStringLiteral("可用保证金"), QString() });
    m_fundTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Five widths for six columns: the last, unlabelled one has none because the header stretches
    // it over the remaining space.
    const int widths[] = { 50, 120, 150, 150, 150 };
    for (int column = 0; column < 5; ++column)
        m_fundTable->setColumnWidth(column, widths[column]);
}

// Accounts are appended to m_fundRowAccounts, so this must run only once; a second call would list
// each account twice.
void SingleCollateralWidget::loadCreditFunds()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : store->GetCreditFundAccounts()) {
        TSCreditBalanceInfoField balance {};
        // An account without a balance in the store still gets an entry with zeros. It therefore
        // has a row, and slotUpdateMarginFund can find it when figures arrive.
        if (store->GetKalCreditFundByFundAccount(account, balance) != 1)
            balance = TSCreditBalanceInfoField {};
        m_creditFunds[account] = balance;
        m_fundRowAccounts << account;
    }
}

// Creates the cell items once. The row numbers are final here, while the account and the amounts
// are written by updateFundTable, which also handles later changes.
void SingleCollateralWidget::fillFundTable()
{
    m_fundTable->setRowCount(m_fundRowAccounts.size());
    for (int row = 0; row < m_fundRowAccounts.size(); ++row) {
        auto *index = new QTableWidgetItem(QString::number(row + 1));
        index->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        m_fundTable->setItem(row, 0, index);
        for (int column = 1; column <= 4; ++column) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(column == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            m_fundTable->setItem(row, column, item);
        }
    }
    updateFundTable();
}

// Writes into items that already exist and does not check them, so fillFundTable must have created
// a row for each entry of m_fundRowAccounts first.
void SingleCollateralWidget::updateFundTable()
{
    for (int row = 0; row < m_fundRowAccounts.size(); ++row) {
        const QString &account = m_fundRowAccounts.at(row);
        const TSCreditBalanceInfoField &balance = m_creditFunds[account];
        m_fundTable->item(row, 1)->setText(account);
        m_fundTable->item(row, 2)->setText(amountText(balance.totalAssets, m_splitUnit));
        m_fundTable->item(row, 3)->setText(amountText(balance.NonLiquidAvailable, m_splitUnit));
        m_fundTable->item(row, 4)->setText(amountText(balance.CreditAvailable, m_splitUnit));
    }
}

// The signal's data only names the account; the balance is read from the store. Accounts that were
// not loaded at the start are ignored, so the number of rows never changes here.
void SingleCollateralWidget::slotUpdateMarginFund(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    const auto found = m_creditFunds.find(account);
    if (found == m_creditFunds.end())
        return;
    TSCreditBalanceInfoField balance {};
    // If the store has no balance, the last known figures stay, in contrast to the first load,
    // where a missing balance becomes zeros.
    if (VexBusinessData::GetInstance()->GetKalCreditFundByFundAccount(account, balance) == 1)
        found->second = balance;
    updateFundTable();
}

} // namespace margindesk
