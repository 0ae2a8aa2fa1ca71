/*
 * Builds the order parameter panel and keeps its offer type, over-price and height in step with
 * the security, the trade side and the mode. A change of security or side first rebuilds the offer
 * list in fillOfferTypes, then looks up the row of the current offer type, and finally runs
 * slotOfferTypeChanged, which settles the type and reports a change. The list order in
 * fillOfferTypes and the three maps filled in the constructor must agree. Other classes learn of
 * changes through signals, and the algo getters pass straight through to the embedded editor.
 */
#include "ParamSettingWidget1.h"

#include <AlgoTaskParamWidget.h>
#include <ClientConfig.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace margindesk {

namespace {

const char kStockOverPrice[] = "^((0|(1|([0-9]{1,11}))|([1-9]{1,12}))(\\.\\d{0,2})?)$";
const char kFundOverPrice[] = "^((0|(1|([0-9]{1,11}))|([1-9]{1,12}))(\\.\\d{0,3})?)$";

QLabel *rightLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

ParamSettingWidget1::ParamSettingWidget1(QWidget *parent)
    : QWidget(parent)
{
    // Zeroes type and market before fillOfferTypes reads them below; with no security loaded the
    // list then holds just its two basic entries.
    std::memset(&m_securityInfo, 0, sizeof m_securityInfo);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ParamSettingWidget1"));
    resize(423, 338);

    // 1. The form.
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    outer->setContentsMargins(0, 0, 0, 0);
    ui.widget_paramHeader = new QWidget(this);
    ui.widget_paramHeader->setObjectName(QStringLiteral("widget_paramHeader"));
    auto *headerLayout = new QHBoxLayout(ui.widget_paramHeader);
    headerLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    headerLayout->setSpacing(6);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *modeRow = new QHBoxLayout();
    modeRow->setObjectName(QStringLiteral("horizontalLayout"));
    modeRow->setSpacing(0);
    modeRow->setContentsMargins(-1, -1, 5, -1);
    headerLayout->addLayout(modeRow);
    ui.pushButton_common = new QPushButton(QStringLiteral("普通"), ui.widget_paramHeader);
    ui.pushButton_common->setObjectName(QStringLiteral("pushButton_common"));
    ui.pushButton_common->setFixedSize(60, 26);
    ui.pushButton_common->setCheckable(true);
    ui.pushButton_common->setChecked(true);
    ui.pushButton_intelligence = new QPushButton(QStringLiteral("算法"), ui.widget_paramHeader);
    ui.pushButton_intelligence->setObjectName(QStringLiteral("pushButton_intelligence"));
    ui.pushButton_intelligence->setFixedSize(60, 26);
    ui.pushButton_intelligence->setCheckable(true);
    ui.checkBox_singleMode = new QCheckBox(QStringLiteral("是否单账户模式"), ui.widget_paramHeader);
    ui.checkBox_singleMode->setObjectName(QStringLiteral("checkBox_singleMode"));
    modeRow->addWidget(ui.pushButton_common);
    modeRow->addWidget(ui.pushButton_intelligence);
    modeRow->addStretch(1);
    modeRow->addWidget(ui.checkBox_singleMode);
    outer->addWidget(ui.widget_paramHeader);

    auto *codeRow = new QHBoxLayout();
    codeRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    codeRow->setContentsMargins(-1, -1, -1, 0);
    ui.label = rightLabel(QStringLiteral("证券代码"), QStringLiteral("label"), this);
    ui.label->setFixedWidth(70);
    ui.lineEdit_securityId = new QLineEdit(this);
    ui.lineEdit_securityId->setObjectName(QStringLiteral("lineEdit_securityId"));
    codeRow->addWidget(ui.label);
    codeRow->addWidget(ui.lineEdit_securityId);
    outer->addLayout(codeRow);

    ui.stackedWidget = new QStackedWidget(this);
    ui.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    ui.page_common = new QWidget();
    ui.page_common->setObjectName(QStringLiteral("page_common"));
    auto *commonLayout = new QVBoxLayout(ui.page_common);
    commonLayout->setObjectName(QStringLiteral("verticalLayout"));
    commonLayout->setContentsMargins(0, 0, 0, 0);
    auto *commonInner = new QVBoxLayout();
    commonInner->setObjectName(QStringLiteral("verticalLayout_4"));
    commonInner->setContentsMargins(-1, -1, -1, 0);
    commonLayout->addLayout(commonInner);
    auto *offerRow = new QHBoxLayout();
    offerRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    ui.label_4 = rightLabel(QStringLiteral("报价方式"), QStringLiteral("label_4"), ui.page_common);
    ui.label_4->setFixedWidth(70);
    ui.comboBox_commonOrderType = new QComboBox(ui.page_common);
    ui.comboBox_commonOrderType->setObjectName(QStringLiteral("comboBox_commonOrderType"));
    offerRow->addWidget(ui.label_4);
    offerRow->addWidget(ui.comboBox_commonOrderType);
    auto *overRow = new QHBoxLayout();
    overRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    ui.label_2 = rightLabel(QStringLiteral("单笔超价"), QStringLiteral("label_2"), ui.page_common);
    ui.label_2->setFixedWidth(70);
    ui.label_2->setMaximumHeight(100);
    ui.lineEdit_commonOverPrice = new QLineEdit(ui.page_common);
    ui.lineEdit_commonOverPrice->setObjectName(QStringLiteral("lineEdit_commonOverPrice"));
    ui.label_3 = new QLabel(QStringLiteral("元"), ui.page_common);
    ui.label_3->setObjectName(QStringLiteral("label_3"));
    ui.label_3->setFixedWidth(20);
    overRow->addWidget(ui.label_2);
    overRow->addWidget(ui.lineEdit_commonOverPrice);
    overRow->addWidget(ui.label_3);
    commonInner->addLayout(offerRow);
    commonInner->addLayout(overRow);
    commonInner->addStretch(1);
    ui.page_intelligence = new QWidget();
    ui.page_intelligence->setObjectName(QStringLiteral("page_intelligence"));
    auto *algoLayout = new QVBoxLayout(ui.page_intelligence);
    algoLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    algoLayout->setContentsMargins(0, 0, 0, 0);
    ui.stackedWidget->addWidget(ui.page_common);
    ui.stackedWidget->addWidget(ui.page_intelligence);
    ui.stackedWidget->setCurrentIndex(0);
    outer->addWidget(ui.stackedWidget);

    // 2. The algo parameter editor.
    m_algoWidget = new AlgoTaskParamWidget(ui.page_intelligence);
    algoLayout->addWidget(m_algoWidget);

    // 3. Wiring.
    ui.comboBox_commonOrderType->setView(new QListView(ui.comboBox_commonOrderType));
    ui.lineEdit_securityId->installEventFilter(this);
    ui.lineEdit_commonOverPrice->installEventFilter(this);
    m_securityTool = new SecurityTool(this);
    connect(m_securityTool, &SecurityTool::securityChanged, this, &ParamSettingWidget1::securityCodeChanged);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(
        ui.lineEdit_securityId, m_securityTool);
    m_modeButtons = new QButtonGroup(this);
    m_modeButtons->setExclusive(true);
    m_modeButtons->addButton(ui.pushButton_common);
    m_modeButtons->addButton(ui.pushButton_intelligence);
    {
        // A stored value other than 0 ticks the box and locks it; a missing key, 0 or text that is
        // no number leaves it unticked and open to the user. This happens before stateChanged is
        // connected, so loading emits no sigIsSingleMode.
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        const QString key = QStringLiteral("Margindesk/singleMode");
        const bool single = settings.contains(key) && settings.value(key).toInt() != 0;
        ui.checkBox_singleMode->setChecked(single);
        ui.checkBox_singleMode->setEnabled(!single);
    }
    connect(ui.pushButton_common, &QPushButton::clicked, this, &ParamSettingWidget1::slotCommonBtnClicked);
    connect(ui.pushButton_intelligence, &QPushButton::clicked, this, &ParamSettingWidget1::slotIntelligenceBtnClicked);
    connect(ui.lineEdit_commonOverPrice, &QLineEdit::editingFinished, this,
        &ParamSettingWidget1::slotCommonOverPriceChanged);
    connect(m_algoWidget, &AlgoTaskParamWidget::sigWidgetHeightChanged, this,
        &ParamSettingWidget1::slotChangeWidgetHeight);
    connect(m_algoWidget, &AlgoTaskParamWidget::sigNoAlgoCode, this, &ParamSettingWidget1::slotNoAlgoCode);
    connect(ui.checkBox_singleMode, &QCheckBox::stateChanged, this, &ParamSettingWidget1::sigIsSingleMode);
    ui.lineEdit_commonOverPrice->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("^[0-9]{1,12}([.][0-9]{1,3})?$")), ui.lineEdit_commonOverPrice));
    fillOfferTypes();

    // 4. Position maps.
    m_shIndexByOfferType = { { 2, 0 }, { 12, 1 }, { 11, 2 }, { 10, 3 }, { 8, 4 }, { 9, 5 } };
    m_szIndexByOfferType = { { 2, 0 }, { 12, 1 }, { 3, 2 }, { 4, 3 }, { 6, 4 }, { 5, 5 }, { 7, 6 } };
    m_basicIndexByOfferType = { { 2, 0 }, { 12, 1 } };

    // 5.
    setOverPriceVisible(false);
    setFixedHeight(85);
}

ParamSettingWidget1::~ParamSettingWidget1() = default;

// Rebuilds the list for the loaded security and trade side. The entries of markets 101 and 102
// appear only for security types 2 and 3 and a side other than 13; otherwise the list has rows 0
// and 1 alone. The current offer type is not restored here, so callers select its row afterwards.
void ParamSettingWidget1::fillOfferTypes()
{
    QComboBox *list = ui.comboBox_commonOrderType;
    // clear and the first addItem can both emit currentIndexChanged; slotOfferTypeChanged would
    // answer with type 2 and lose the chosen type. The connection is made anew at the end, and
    // without this disconnect each rebuild would add another one.
    disconnect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &ParamSettingWidget1::slotOfferTypeChanged);
    list->clear();
    list->addItem(QStringLiteral("指定价"), 2);
    list->addItem(QStringLiteral("最新价"), 12);
    m_listMarket = 0;
    const int type = m_securityInfo.SecurityType;
    if (m_tradeSide != 13 && (type == 2 || type == 3)) {
        if (int(m_securityInfo.MarketCode) == 101) {
            list->addItem(QStringLiteral("对手方最优价格"), 11);
            list->addItem(QStringLiteral("本方最优价格"), 10);
            list->addItem(QStringLiteral("最优五档即时成交剩余撤销"), 8);
            list->addItem(QStringLiteral("最优五档即时成交剩余限价"), 9);
            m_listMarket = 101;
        } else if (int(m_securityInfo.MarketCode) == 102) {
            list->addItem(QStringLiteral("对手方最优价格"), 3);
            list->addItem(QStringLiteral("本方最优价格"), 4);
            list->addItem(QStringLiteral("最优五档即时成交剩余撤销"), 6);
            list->addItem(QStringLiteral("即时成交剩余转撤销"), 5);
            list->addItem(QStringLiteral("全额成交或撤销"), 7);
            m_listMarket = 102;
        }
    }
    connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ParamSettingWidget1::slotOfferTypeChanged);
}

// Looks up the row by the list that was built, not by the security's market, since a side of 13 or
// another security type shortens the list. A type the list lacks gives row 0: type 8 in the list
// of market 102 becomes the first entry, type 2.
int ParamSettingWidget1::offerTypeIndex(int offerType) const
{
    const std::map<int, int> &map = m_listMarket == 101 ? m_shIndexByOfferType
        : m_listMarket == 102                           ? m_szIndexByOfferType
                                                        : m_basicIndexByOfferType;
    const auto found = map.find(offerType);
    return found == map.end() ? 0 : found->second;
}

// Goes by market alone. That is enough for the short list too, because rows 0 and 1 stand for
// types 2 and 12 in all three maps.
const std::map<int, int> &ParamSettingWidget1::currentIndexMap() const
{
    const int market = int(m_securityInfo.MarketCode);
    if (market == 101)
        return m_shIndexByOfferType;
    if (market == 102)
        return m_szIndexByOfferType;
    return m_basicIndexByOfferType;
}

// Finds the offer type whose row is index; an index without an entry, such as -1, gives type 2. It
// is called by the combo box and directly by the setters, so an unchanged type returns early and
// is reported once.
void ParamSettingWidget1::slotOfferTypeChanged(int index)
{
    int code = 2;
    for (const auto &entry : currentIndexMap()) {
        if (entry.second == index) {
            code = entry.first;
            break;
        }
    }
    if (code == m_offerType)
        return;
    m_offerType = code;
    if (index == 1) {
        setOverPriceVisible(true);
    } else {
        setOverPriceVisible(false);
        // The amount is dropped when the type is not 12, so going back to row 1 shows zero rather
        // than the earlier over-price.
        m_overPrice = 0.0;
    }
    updateHeight();
    emit sigCommonOfferTypeChange(m_offerType);
}

// Writes the field from m_overPrice on showing and hiding alike. setText raises no
// editingFinished, so this reports nothing to listeners.
void ParamSettingWidget1::setOverPriceVisible(bool visible)
{
    ui.label_2->setVisible(visible);
    ui.lineEdit_commonOverPrice->setVisible(visible);
    ui.label_3->setVisible(visible);
    ui.lineEdit_commonOverPrice->setText(QString::number(m_overPrice, 'f', m_pricePrecision));
}

// Ordinary mode is 85 high, or 110 when type 12 shows the over-price row. Algo mode adds 55 to the
// editor's height, so an editor of 200 gives 255.
void ParamSettingWidget1::updateHeight()
{
    if (m_mode == 1)
        setFixedHeight(m_offerType == 12 ? 110 : 85);
    else
        setFixedHeight(m_algoWidget->getWidgetHeight() + 55);
}

void ParamSettingWidget1::slotCommonBtnClicked()
{
    m_mode = 1;
    ui.stackedWidget->setCurrentIndex(0);
    updateHeight();
    emit sigModeTypeChanged(1);
}

void ParamSettingWidget1::slotIntelligenceBtnClicked()
{
    m_mode = 2;
    ui.stackedWidget->setCurrentIndex(1);
    updateHeight();
    emit sigModeTypeChanged(2);
}

void ParamSettingWidget1::slotCommonOverPriceChanged()
{
    bool ok = false;
    m_overPrice = ui.lineEdit_commonOverPrice->text().toDouble(&ok);
    if (!ok)
        m_overPrice = 0;
    emit sigCommonOverPriceChange(m_overPrice);
}

// The height passed in is ignored; updateHeight asks the editor itself, and only in algo mode, so
// a change in the hidden editor leaves the ordinary page alone.
void ParamSettingWidget1::slotChangeWidgetHeight(int)
{
    updateHeight();
}

void ParamSettingWidget1::slotNoAlgoCode()
{
    setFixedHeight(85);
}

// Cuts towards zero without rounding: 0.299 with two decimals becomes the text 0.29. Multiplying
// instead would turn 0.29 into 28.999999999999996 and then 0.28. A non-finite value gives 0.
double ParamSettingWidget1::truncateDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0;
    // The double nearest 0.29 lies a hair below it; cut the shortest decimal text that reads back as the
    // value, not the binary fraction, so that an over-price the user typed survives unchanged.
    const QString text = QString::number(value, 'g', 15);
    // Very small or very large values print with an exponent and have no plain decimals to cut in
    // the text, so they are truncated by arithmetic: 0.00001 with two decimals gives 0.
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        const double factor = std::pow(10.0, decimals);
        return std::trunc(value * factor) / factor;
    }
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return value;
    return text.left(decimals > 0 ? point + 1 + decimals : point).toDouble();
}

void ParamSettingWidget1::setSecurity(const QString &code)
{
    if (code == m_securityCode)
        return;
    m_securityCode = code;
    // Read into a local record, so a lookup that returns 0 leaves the earlier record, list and
    // precision in force.
    TSMdcSecurityInfoField record;
    std::memset(&record, 0, sizeof record);
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(code, record) == 0)
        return;
    m_securityInfo = record;
    fillOfferTypes();
    int decimals = 2;
    if (record.SecurityType == 2 || record.SecurityType == 3 || record.SecurityType == 4) {
        const bool stock = record.SecurityType == 2;
        // setValidator does not free the one it replaces, which would live on as a child of the
        // field.
        delete ui.lineEdit_commonOverPrice->validator();
        ui.lineEdit_commonOverPrice->setValidator(new QRegExpValidator(
            QRegExp(QString::fromLatin1(stock ? kStockOverPrice : kFundOverPrice)), ui.lineEdit_commonOverPrice));
        m_pricePrecision = stock ? 2 : 3;
        decimals = m_pricePrecision;
    }
    // The rebuilt list stands at row 0, so if the old type is missing, setCurrentIndex(0) emits
    // nothing. With type 8 and a move from market 101 to 102, only the direct call below changes
    // the type to 2 and reports it.
    const int index = offerTypeIndex(m_offerType);
    ui.comboBox_commonOrderType->setCurrentIndex(index);
    slotOfferTypeChanged(index);
    // Type 12 is in every list and survives the change, so slotOfferTypeChanged returned early and
    // left the field as it was. Going from a fund to a stock cuts 0.125 to 0.12; the value is read
    // back from the field so that number and text agree.
    if (m_offerType == 12) {
        m_overPrice = truncateDecimals(m_overPrice, decimals);
        ui.lineEdit_commonOverPrice->setText(QString::number(m_overPrice, 'f', m_pricePrecision));
        m_overPrice = ui.lineEdit_commonOverPrice->text().toDouble();
        emit sigCommonOverPriceChange(m_overPrice);
    }
}

// A side of 13 removes the market's own entries: type 8 then falls back to type 2, and
// slotOfferTypeChanged reports it.
void ParamSettingWidget1::setTradeSide(int side)
{
    m_tradeSide = side;
    fillOfferTypes();
    const int index = offerTypeIndex(m_offerType);
    ui.comboBox_commonOrderType->setCurrentIndex(index);
    slotOfferTypeChanged(index);
}

void ParamSettingWidget1::setOfferType(int offerType)
{
    const int index = offerTypeIndex(offerType);
    ui.comboBox_commonOrderType->setCurrentIndex(index);
    slotOfferTypeChanged(index);
}

QString ParamSettingWidget1::getSecurityCode() const
{
    return ui.lineEdit_securityId->text();
}

// Writes the field only; the record is loaded by setSecurity. The helper is made inactive around
// setText and must be switched on again, or it stays inactive for this field.
void ParamSettingWidget1::setSecurityCode(const QString &code)
{
    SecurityTools *tools = TransationBackstage::GetInstance()->securityTools();
    tools->setLineEditForSecurityCodeActive(ui.lineEdit_securityId, false);
    ui.lineEdit_securityId->setText(code);
    tools->setLineEditForSecurityCodeActive(ui.lineEdit_securityId, true);
}

void ParamSettingWidget1::setSecurityCodeAndFocus(const QString &code)
{
    setSecurityCode(code);
    ui.lineEdit_securityId->setFocus(Qt::OtherFocusReason);
    // Selects explicitly because a field that already has the focus gets no FocusIn, on which
    // eventFilter would select.
    ui.lineEdit_securityId->selectAll();
}

void ParamSettingWidget1::focusSecurityCode()
{
    ui.lineEdit_securityId->setFocus(Qt::OtherFocusReason);
}

void ParamSettingWidget1::setFundAccountList(QStringList accounts)
{
    m_algoWidget->setFundAccountList(accounts);
}

void ParamSettingWidget1::setAlgoButtonVisible(bool visible)
{
    ui.pushButton_intelligence->setVisible(visible);
}

void ParamSettingWidget1::setSingleModeVisible(bool visible)
{
    ui.checkBox_singleMode->setVisible(visible);
}

QString ParamSettingWidget1::getAlgoCode()
{
    return m_algoWidget->getAlgoCode();
}

QString ParamSettingWidget1::getAlgoAgentCode()
{
    return m_algoWidget->getAlgoAgentCode();
}

QString ParamSettingWidget1::getAlgoStartTime()
{
    return m_algoWidget->getAlgoStartTime();
}

QString ParamSettingWidget1::getAlgoEndTime()
{
    return m_algoWidget->getAlgoEndTime();
}

QString ParamSettingWidget1::getParamText()
{
    return m_algoWidget->getParamText();
}

bool ParamSettingWidget1::eventFilter(QObject *watched, QEvent *event)
{
    const bool isCode = watched == ui.lineEdit_securityId;
    const bool isOver = watched == ui.lineEdit_commonOverPrice;
    if (isCode || isOver) {
        auto *edit = static_cast<QLineEdit *>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            if (!edit->text().isEmpty() && watched != m_lastFocusedEdit)
                edit->selectAll();
            m_lastFocusedEdit = watched;
            break;
        case QEvent::MouseButtonPress:
            // The press that brings the focus arrives after FocusIn has selected the text, and
            // would clear the selection by placing the cursor. So the first press on a filled
            // field is swallowed and the second one gets through.
            if (!edit->text().isEmpty() && watched != m_lastPressedEdit) {
                m_lastPressedEdit = watched;
                return true;
            }
            m_lastPressedEdit = watched;
            break;
        case QEvent::FocusOut:
            // Leaving either field forgets both, so the next visit selects the text again.
            m_lastFocusedEdit = nullptr;
            m_lastPressedEdit = nullptr;
            break;
        case QEvent::KeyPress:
            if (isCode) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                // These keys are reported and withheld from the field, so Tab does not move the
                // focus and Enter does not raise editingFinished here; other keys pass.
                if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up
                    || key == Qt::Key_Down) {
                    emit sigKeyChanged();
                    return true;
                }
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace margindesk
