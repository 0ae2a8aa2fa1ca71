// The margin order page's form, its settings and its wiring.

#include "MarginTradeWidget.h"

#include "MargindeskBackstage.h"
#include "ParamSettingWidget1.h"
#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"
#include "credit/CreditContractWidget.h"
#include "split/SplitOrderWidget.h"

#include <ClientConfig.h>
#include <OrderEntryKit.h>
#include <RecordTextQt.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <SingleQuoteShow.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <type_traits>

namespace margindesk {

namespace {

// Shared by both pages for every captioned row, so the captions line up on the right next to their
// fields. The alignment overrides whatever the caller set on the label; the row itself comes from
// captionRow.
QWidget *row(QWidget *parent, const QString &objectName, QLabel *caption, QList<QWidget *> widgets)
{
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return vexentry::captionRow(parent, objectName, caption, widgets);
}

// The label has no parent yet, so the caller must place it in a row or layout that takes it over.
// The price and maximum captions are also kept in members, because their text depends on the order
// being entered.
QLabel *caption(const QString &objectName, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    return label;
}

// Creates a parentless widget with an object name. The text is used only for types that show a
// fixed one, such as the refresh buttons and labels; for a combo box or line edit it is ignored,
// and an empty text leaves the widget as constructed.
template <class T> T *named(const QString &objectName, const QString &text = QString())
{
    auto *w = new T;
    w->setObjectName(objectName);
    // The branch has to be dropped at compile time: QComboBox has no setText, so with a plain if
    // the template would not compile for it.
    if constexpr (!std::is_same_v<T, QComboBox> && !std::is_same_v<T, QLineEdit>) {
        if (!text.isEmpty())
            w->setText(text);
    }
    return w;
}

} // namespace

QLabel *MarginTradeWidget::addUnitLabel(QLineEdit *edit, const QString &unit)
{
    return vexentry::addUnitLabel(edit, unit);
}

// Creates the widgets and fills the member pointers, but loads no data and connects no signals.
// initWidget does that and dereferences these pointers, so this has to run first.
void MarginTradeWidget::buildForm()
{
    setObjectName(QStringLiteral("MarginTradeWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(678, 743);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    layout->addWidget(m_splitter);

    m_paramStack = new QStackedWidget;
    m_paramStack->setObjectName(QStringLiteral("stackedWidget_param"));
    // The order of adding fixes the page numbers: 0 is the order page and 1 the cash repay page.
    // initWidget selects by number, so swapping these two lines would open the wrong page.
    m_paramStack->addWidget(buildOrderPage());
    m_paramStack->addWidget(buildRepayPage());
    // Same width as the lower stack below, so both halves of the vertical splitter form one
    // column.
    m_paramStack->setFixedWidth(552);
    m_splitter->addWidget(m_paramStack);

    m_lowerStack = new QStackedWidget;
    m_lowerStack->setObjectName(QStringLiteral("stackedWidget"));
    m_split = new SplitOrderWidget;
    m_split->setObjectName(QStringLiteral("page_splitOrder"));
    m_financing = new FinancingLiabilitiesWidget;
    m_financing->setObjectName(QStringLiteral("page_financingLiabilities"));
    m_marginDebt = new MarginDebtWidget;
    m_marginDebt->setObjectName(QStringLiteral("page_marginDebt"));
    // Page numbers again follow the order of adding: 0 split table, 1 financing liabilities, 2
    // margin debt. Insert a new page at the end, or the existing numbers shift.
    m_lowerStack->addWidget(m_split);
    m_lowerStack->addWidget(m_financing);
    m_lowerStack->addWidget(m_marginDebt);
    m_lowerStack->setFixedWidth(552);
    m_lowerStack->setMinimumHeight(150);
    m_splitter->addWidget(m_lowerStack);
    // Index 1 is the lower stack, so this must follow both addWidget calls on the splitter.
    // Without it the user could drag the lower part shut in spite of its minimum height of 150.
    m_splitter->setCollapsible(1, false);
}

// Builds a left column, 275 wide, with the header above the input rows, and beside it the quote
// column with the entrust button. The page is returned without a parent; the stacked widget takes
// ownership when buildForm adds it.
QWidget *MarginTradeWidget::buildOrderPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setSpacing(0);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    auto *left = new QWidget(page);
    left->setObjectName(QStringLiteral("frame_topLeft"));
    left->setFixedWidth(275);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    m_header = new ParamSettingWidget1(left);
    m_header->setObjectName(QStringLiteral("widget_setting"));
    m_header->setMinimumHeight(30);
    leftLayout->addWidget(m_header);

    auto *param = new QWidget(left);
    param->setObjectName(QStringLiteral("widget_param"));
    auto *rows = new QVBoxLayout(param);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);

    // Rows that are kept in a member can be hidden with caption and field in one call, as
    // initWidget does for the account and the position type. The maximum, quantity and estimate
    // rows have no such handle.
    m_securityEdit = named<QLineEdit>(QStringLiteral("lineEdit_securityCode"));
    m_securityRow = row(
        param, QStringLiteral("widget_securityCode"), caption(QStringLiteral("label"), "证券代码"), { m_securityEdit });
    rows->addWidget(m_securityRow);

    m_creditAccountCombo = named<QComboBox>(QStringLiteral("comboBox_creditFundAccount"));
    m_creditAccountRow = row(param, QStringLiteral("widget_creditFundAccount"),
        caption(QStringLiteral("label_3"), "资金账号"), { m_creditAccountCombo });
    rows->addWidget(m_creditAccountRow);

    m_stockCreditTypeCombo = named<QComboBox>(QStringLiteral("comboBox_stockCreditType"));
    m_stockCreditTypeRow = row(param, QStringLiteral("widget_stockCreditType"),
        caption(QStringLiteral("label_4"), "融券头寸"), { m_stockCreditTypeCombo });
    rows->addWidget(m_stockCreditTypeRow);

    m_needReturnEdit = named<QLineEdit>(QStringLiteral("lineEdit_needReturn"));
    m_needReturnRow = row(param, QStringLiteral("widget_needReturn"),
        caption(QStringLiteral("label_needRuturn"), "需还金额"), { m_needReturnEdit });
    rows->addWidget(m_needReturnRow);

    m_priceEdit = named<QLineEdit>(QStringLiteral("lineEdit_price"));
    // Fills the two button pointers, which are null until then. It has to come before the row is
    // built, because the widget list copies the pointers at that moment. The quantity and repay
    // amount rows depend on the same order.
    vexentry::stepButtons(QStringLiteral("price"), m_priceDown, m_priceUp);
    m_priceText = caption(QStringLiteral("label_priceText"), QStringLiteral("委托价格"));
    m_priceRow = row(param, QStringLiteral("widget_price"), m_priceText, { m_priceDown, m_priceEdit, m_priceUp });
    rows->addWidget(m_priceRow);

    m_maxQtyEdit = named<QLineEdit>(QStringLiteral("lineEdit_maxOrderQty"));
    m_refresh = named<QPushButton>(QStringLiteral("pushButton_refreshOrderQty"), QStringLiteral("刷新"));
    m_maxQtyText = caption(QStringLiteral("label_maxOrderQty"), QStringLiteral("最大可买"));
    rows->addWidget(row(param, QStringLiteral("widget_maxOrderQty"), m_maxQtyText, { m_maxQtyEdit, m_refresh }));

    m_ratioRow = row(param, QStringLiteral("widget_available"), caption(QStringLiteral("label_17"), "可用"),
        vexentry::ratioRadios());
    rows->addWidget(m_ratioRow);

    m_qtyEdit = named<QLineEdit>(QStringLiteral("lineEdit_orderQty"));
    vexentry::stepButtons(QStringLiteral("qty"), m_qtyDown, m_qtyUp);
    rows->addWidget(row(param, QStringLiteral("widget_orderQty"), caption(QStringLiteral("label_14"), "总量"),
        { m_qtyDown, m_qtyEdit, m_qtyUp }));
    m_chineseQty = named<QLabel>(QStringLiteral("label_chineseQty"));
    // This label sits in the layout without a caption, so the left margin indents its text past
    // the caption column.
    m_chineseQty->setContentsMargins(70, 0, 0, 0);
    rows->addWidget(m_chineseQty);
    m_estimate = named<QLabel>(QStringLiteral("label_estimateValue"), QStringLiteral("0.00元"));
    rows->addWidget(
        row(param, QStringLiteral("widget_estimate"), caption(QStringLiteral("label_5"), "预估金额"), { m_estimate }));
    leftLayout->addWidget(param);
    // Takes up the spare height, so the rows stay together at the top when the splitter makes the
    // page taller.
    leftLayout->addStretch();
    pageLayout->addWidget(left);

    // Sets m_quoteBox and m_entrust as a side effect. initWidget needs both: the box as the parent
    // of the quote panel, the button for its click connection and event filter.
    pageLayout->addWidget(vexentry::quoteColumn(page, m_quoteBox, m_entrust));
    return page;
}

// Builds the single form column of the cash repay page. Its fields are separate widgets from those
// of the order page, so account and amounts on the two pages do not share state through the form.
QWidget *MarginTradeWidget::buildRepayPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page_repayMoney"));
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QWidget(page);
    form->setObjectName(QStringLiteral("widget_repayMoney"));
    form->setFixedWidth(275);
    auto *rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(2);

    m_repayAccountCombo = named<QComboBox>(QStringLiteral("comboBox_repayCreditFundAccount"));
    rows->addWidget(row(form, QStringLiteral("widget_repayFundAccount"), caption(QStringLiteral("label_2"), "资金账号"),
        { m_repayAccountCombo }));
    m_repayAvailableEdit = named<QLineEdit>(QStringLiteral("lineEdit_repayAvailable"));
    rows->addWidget(row(form, QStringLiteral("widget_directAvailable"),
        caption(QStringLiteral("label_repayAvailbale"), "可用资金"), { m_repayAvailableEdit }));
    m_directNeedReturnEdit = named<QLineEdit>(QStringLiteral("lineEdit_directNeedReturn"));
    m_refreshNeedRepay = named<QPushButton>(QStringLiteral("pushButton_refreshNeedRepay"), QStringLiteral("刷新"));
    rows->addWidget(row(form, QStringLiteral("widget_directNeedReturn"),
        caption(QStringLiteral("label_directNeedReturn"), "最大可还"), { m_directNeedReturnEdit, m_refreshNeedRepay }));
    m_repayMoneyEdit = named<QLineEdit>(QStringLiteral("lineEdit_repayMoney"));
    vexentry::stepButtons(QStringLiteral("repayMoney"), m_repayMoneyDown, m_repayMoneyUp);
    rows->addWidget(row(form, QStringLiteral("widget_repayMoneyRow"), caption(QStringLiteral("label_16"), "还款金额"),
        { m_repayMoneyDown, m_repayMoneyEdit, m_repayMoneyUp }));
    m_repayButton = named<QPushButton>(QStringLiteral("pushButton_repayMoney"), QStringLiteral("还款"));
    rows->addWidget(m_repayButton);
    rows->addStretch();
    pageLayout->addWidget(form);
    // Keeps the form, 275 wide, at the left of the wider page instead of letting the layout centre
    // or spread it.
    pageLayout->addStretch();
    return page;
}

// Appends one entry per credit account. The visible text is the product name, a blank and the
// account, for example "Alpha 1001", while the item data holds just "1001", so the account can be
// read without parsing a name that may itself contain blanks. The combo is not cleared first: a
// second call on the same one would duplicate the entries.
void MarginTradeWidget::fillCreditAccounts(QComboBox *combo)
{
    combo->setView(new QListView(combo));
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : store->GetCreditFundAccounts()) {
        const TSFundAccountField record = store->GetFundAccountById(account);
        combo->addItem(RecordText::toQString(record.ProductName) + QLatin1Char(' ') + account, account);
    }
}

// Loads settings and lists, then wires the page. It is meant to run once per page, since a repeat
// would add the accounts again and double the connections, making each click run its slot twice.
// The combos are filled and preset before their signals are connected, so the set-up does not
// trigger the slots.
void MarginTradeWidget::initWidget()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    // Writes the default into the configuration file when the key is absent, so the setting can be
    // found and edited there.
    if (!settings.contains(QStringLiteral("Login/splitUnit")))
        settings.setValue(QStringLiteral("Login/splitUnit"), 4);
    // The value is read as text and then converted, so something that is not a number becomes 0
    // and falls to the check below: "abc" and "-3" both end as 4, while "3" stays 3.
    m_splitUnit = settings.value(QStringLiteral("Login/splitUnit"), 4).toString().toInt();
    if (m_splitUnit <= 0) // a broken setting must not make the digit grouping loop or divide by zero
        m_splitUnit = 4;

    // These four fields only display figures set by the program, so they take no typing.
    m_maxQtyEdit->setEnabled(false);
    m_needReturnEdit->setEnabled(false);
    m_repayAvailableEdit->setEnabled(false);
    m_directNeedReturnEdit->setEnabled(false);

    fillCreditAccounts(m_creditAccountCombo);
    fillCreditAccounts(m_repayAccountCombo);

    m_stockCreditTypeCombo->setView(new QListView(m_stockCreditTypeCombo));
    // The item data is not the index: entry 0 carries 2 and entry 1 carries 1. Code that needs the
    // type has to read the data, not the position.
    m_stockCreditTypeCombo->addItem(QStringLiteral("私有头寸"), 2);
    m_stockCreditTypeCombo->addItem(QStringLiteral("公有头寸"), 1);
    m_stockCreditTypeCombo->setCurrentIndex(0);
    // The optional rows start hidden and both stacks on page 0, which gives a defined starting
    // layout before a side is applied.
    m_stockCreditTypeRow->hide();
    m_creditAccountRow->hide();
    m_paramStack->setCurrentIndex(0);
    m_lowerStack->setCurrentIndex(0);

    // The two quantity labels are kept so that their unit can be changed later; the money labels
    // below are not kept, as their unit stays the same.
    m_maxQtyUnitLabel = addUnitLabel(m_maxQtyEdit, QStringLiteral("股"));
    m_qtyUnitLabel = addUnitLabel(m_qtyEdit, QStringLiteral("股"));
    for (QLineEdit *edit : { m_needReturnEdit, m_repayAvailableEdit, m_directNeedReturnEdit, m_repayMoneyEdit })
        addUnitLabel(edit, QStringLiteral("元"));
    // Both buttons give up the names they were built with and share one, which is what a style
    // sheet selector by name matches. Looking them up by their earlier names fails from here on,
    // so use the member pointers.
    m_refresh->setObjectName(QStringLiteral("btnCommon"));
    m_refreshNeedRepay->setObjectName(QStringLiteral("btnCommon"));

    // The panel must exist before the security signals are connected to it further down, because a
    // connection to a null receiver fails with no more than a runtime warning.
    m_quotePanel = new SingleQuoteShow(m_quoteBox, QStringLiteral("Margindesk"));
    connect(m_quotePanel, &SingleQuoteShow::signalOnItemClicked, this, &MarginTradeWidget::slotOnQuotesCommonClicked);
    // The backstage is a single shared object that outlives any one connection made here. With
    // this page as the receiver, Qt drops the connections when the page is destroyed.
    MargindeskBackstage *backstage = MargindeskBackstage::GetInstance();
    connect(backstage, &MargindeskBackstage::stockQuoteUpdated, this, &MarginTradeWidget::slotQuoteUpdate);
    connect(backstage, &MargindeskBackstage::signalCreateAlgoInstanceResult, this,
        &MarginTradeWidget::slotCreateAlgoInstanceResult);
    connect(backstage, &MargindeskBackstage::sigMaxOrderUpdate, this, &MarginTradeWidget::slotMaxOrderUpdate);
    connect(backstage, &MargindeskBackstage::fundUpdated, this, &MarginTradeWidget::slotUpdateFund);
    connect(backstage, &MargindeskBackstage::creditFundUpdated, this, &MarginTradeWidget::slotUpdateMarginFund);

    m_securityTool = new SecurityTool(this);
    // For the page's own code edit, too, the panel is connected ahead of the page. Qt calls
    // directly connected slots in the order of connection, so reversing these two lines would let
    // the page read the price of the previous security.
    connect(m_securityTool, &SecurityTool::securityChanged, m_quotePanel, &SingleQuoteShow::securityCodeChanged);
    connect(m_securityTool, &SecurityTool::securityChanged, this, &MarginTradeWidget::slotSecurityIdChanged);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(m_securityEdit, m_securityTool);
    // The page's own edit and the one in the header feed the same two slots, one for text still
    // being typed and one for a chosen security, so the rest of the page need not know which was
    // used.
    connect(m_securityEdit, &QLineEdit::textChanged, this, &MarginTradeWidget::slotSecurityTextChanged);
    connect(m_header, &ParamSettingWidget1::securityTextChanged, this, &MarginTradeWidget::slotSecurityTextChanged);

    // The quote panel takes the new security first: the page's price is read from it.
    connect(m_header, &ParamSettingWidget1::securityCodeChanged, m_quotePanel, &SingleQuoteShow::securityCodeChanged);
    connect(m_header, &ParamSettingWidget1::securityCodeChanged, this, &MarginTradeWidget::slotSecurityIdChanged);
    connect(m_header, &ParamSettingWidget1::sigCommonOfferTypeChange, this, &MarginTradeWidget::slotOrderTypeChanged);
    connect(m_header, &ParamSettingWidget1::sigCommonOverPriceChange, this, &MarginTradeWidget::slotOverPriceChanged);
    connect(m_header, &ParamSettingWidget1::sigModeTypeChanged, this, &MarginTradeWidget::slotModelTypeChanged);
    connect(m_header, &ParamSettingWidget1::sigIsSingleMode, this, &MarginTradeWidget::slotSingleModeStateChanged);
    connect(m_header, &ParamSettingWidget1::sigKeyChanged, this, &MarginTradeWidget::slotSecurityLineEditEnterKey);
    connect(
        m_split, &SplitOrderWidget::sigMaxOrderQtyChanged, this, &MarginTradeWidget::slotSplitOrderMaxOrderQtyChanged);
    connect(m_split, &SplitOrderWidget::sigCheckedFundAccountChanged, this,
        &MarginTradeWidget::slotSplitOrderCheckFundAccoutChanged);

    // The radio buttons were created with the order page, so the form must be built before they
    // can be driven through this group.
    m_ratioButtons = vexentry::ratioGroup(this);
    connect(m_ratioButtons, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
        &MarginTradeWidget::slotAvailableRadioClicked);
    connect(m_entrust, &QPushButton::clicked, this, &MarginTradeWidget::slotEntrustClicked);
    connect(m_priceUp, &QToolButton::clicked, this, &MarginTradeWidget::slotPriceUpClicked);
    connect(m_priceDown, &QToolButton::clicked, this, &MarginTradeWidget::slotPriceDownClicked);
    connect(m_qtyUp, &QToolButton::clicked, this, &MarginTradeWidget::slotQtyUpClicked);
    connect(m_qtyDown, &QToolButton::clicked, this, &MarginTradeWidget::slotQtyDownClicked);
    connect(m_refresh, &QPushButton::clicked, this, &MarginTradeWidget::slotRefreshOrderQtyBtnClicked);
    // Finishing and typing are handled apart. editingFinished comes on Enter or when the focus
    // leaves, whereas textEdited comes with each change by the user but not with setText, so a
    // price or quantity written by the program is not mistaken for the user's own input.
    connect(m_priceEdit, &QLineEdit::editingFinished, this, &MarginTradeWidget::slotPriceLineEditFinished);
    connect(m_priceEdit, &QLineEdit::textEdited, this, &MarginTradeWidget::slotPriceLineEdit);
    connect(m_qtyEdit, &QLineEdit::textEdited, this, &MarginTradeWidget::slotQtyLineEditTextChanged);
    // The overload is named because currentIndexChanged exists in more than one form. The first
    // account is already current by now, so no signal announces it; the slot runs only from the
    // next change.
    connect(m_creditAccountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &MarginTradeWidget::slotCreditFundAccountComboCurrentIndexChanged);
    connect(m_stockCreditTypeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &MarginTradeWidget::slotStockCreditTypeComboCurrentIndexChanged);
    connect(m_repayButton, &QPushButton::clicked, this, &MarginTradeWidget::slotDirectRepayBtnClicked);
    connect(m_repayAccountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &MarginTradeWidget::slotRepayFundAccountComboBoxIndexChanged);
    connect(m_refreshNeedRepay, &QPushButton::clicked, this, &MarginTradeWidget::slotRefreshNeedRepayBtnClicked);
    connect(m_repayMoneyUp, &QToolButton::clicked, this, &MarginTradeWidget::slotRepayMoneyUpBtnClicked);
    connect(m_repayMoneyDown, &QToolButton::clicked, this, &MarginTradeWidget::slotRepayMoneyDownBtnClicked);
    connect(m_repayMoneyEdit, &QLineEdit::textEdited, this, &MarginTradeWidget::slotRepayMoneyTextChanged);

    vexentry::applyEntrySplitterSizes(m_splitter);

    // The page's eventFilter sees the events of just these five widgets. The list type is spelled
    // out because line edits and buttons have no common type the compiler could deduce by itself.
    for (QObject *watched :
        std::initializer_list<QObject *> { m_priceEdit, m_qtyEdit, m_entrust, m_repayMoneyEdit, m_repayButton })
        watched->installEventFilter(this);
    vexentry::setEntryValidators(m_qtyEdit, m_priceEdit, this);
    // Allows up to 20 digits or blanks, then optionally a point with at most two decimals: "12
    // 345.67" and ".5" pass, a third decimal or a minus sign cannot be typed. Empty text and a
    // lone point match as well, so passing the validator does not prove that there is an amount.
    m_repayMoneyEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^((([0-9]|[ ]){0,20})([.]([0-9]{0,2}))?)$")), this));

    m_financing->setSimpleMode(true);
    m_marginDebt->setSimpleMode(true);
    // Only a number other than 0 turns the mode on; a missing key, 0 or text that is not a number
    // leaves it off. This sets just the member and does not touch the header or the visible rows.
    const QString singleKey = QStringLiteral("Margindesk/singleMode");
    m_singleMode = settings.contains(singleKey) && settings.value(singleKey).toInt() != 0;
}

} // namespace margindesk
